/*
 * Renders a single page into a PDF held in memory, using a QPdfWriter on a QBuffer, and checks
 * whether a byte array holds a complete PDF.
 */
#include "platform/files/PdfDocument.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>

namespace Files {

QByteArray MakePdfDocument(const PdfPage& page, const std::function<void(QPainter&, QPagedPaintDevice&)>& paint)
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        // painter.end() finishes the document, and the inner block ends the writer's life before
        // pdf is returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(page.resolution);
        writer.setPageLayout(page.layout);
        writer.setTitle(page.title);
        writer.setCreator(page.creator);
        QPainter painter;
        // If the painter cannot start, paint is never called and the result is empty.
        if (!painter.begin(&writer))
            return {};
        paint(painter, writer);
        painter.end();
    }
    return pdf;
}

bool IsWholePdf(const QByteArray& bytes)
{
    if (!bytes.startsWith("%PDF-"))
        return false;
    // "%%EOF" and at most an end of line after it.
    QByteArrayView end(bytes);
    // Any number of trailing CR and LF bytes is removed first, so data ending in "%%EOF\r\n"
    // passes.
    while (!end.isEmpty() && (end.back() == '\n' || end.back() == '\r'))
        end.chop(1);
    return end.endsWith("%%EOF");
}

} // namespace Files
