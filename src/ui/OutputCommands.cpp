#include "ui/OutputCommands.h"

#include "document/BinaryIO.h"
#include "document/Messages.h"
#include "document/Numbers.h"
#include "platform/files/PdfDocument.h"
#include "ui/Dialogs.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace Zyl {

SaveFileChooser SaveFileChooserFor(QWidget* parent)
{
    return [parent](const QString& title, const QString& preset, const QString& filter) {
        return AskSaveFileName(parent, title, preset, filter);
    };
}

void CopyShownViewToClipboard(MeasurementDocument& doc, const ColourTableArray& colours,
                              const WaterfallPictureDrawer& waterfall)
{
    CopyPictureToClipboard(RecordShownViewPicture(doc, colours, waterfall));
}

void CopyShownViewToClipboard(const ViewPictureSource& source, const ColourTableArray& colours)
{
    CopyPictureToClipboard(RecordShownViewPicture(source, colours));
}

void CopyPictureToClipboard(const QPicture& picture)
{
    auto* data = new QMimeData;
    data->setData(SvgMimeType, PictureToSvg(picture));
    data->setImageData(PictureToImage(picture));
    // The clipboard takes the data over.
    QGuiApplication::clipboard()->setMimeData(data);
}

namespace {

// The picture on the middle 80 % of the page the painter is on.
void PlayOnPage(QPainter& painter, const QPicture& picture, int w, int h)
{
    const QRectF target(RoundHalfEven(0.1 * w), RoundHalfEven(0.1 * h), RoundHalfEven(0.8 * w), RoundHalfEven(0.8 * h));
    PlayPicture(painter, picture, target);
}

// The page on a printer: the engine's own answer is all there is to judge.
bool PrintOnPrinter(QPrinter& printer, const QPicture& picture)
{
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    PlayOnPage(painter, picture, printer.width(), printer.height());
    const bool stateOk = printer.printerState() != QPrinter::Error;
    // Ending the painter ends the job in every case, so a failure never
    // leaves a half-spooled document behind.
    const bool ended = painter.end();
    return stateOk && ended;
}

// The page as a PDF document in memory, laid out as the printer would lay
// it out, then written by the safe writer; false with the cause.
bool PrintToFile(const QPrinter& printer, const QPicture& picture, const QString& file, QString* cause)
{
    const Files::PdfPage page{printer.pageLayout(), printer.resolution(), printer.docName(), printer.creator()};
    const QByteArray pdf = Files::MakePdfDocument(page, [&picture](QPainter& painter, QPagedPaintDevice& device) {
        PlayOnPage(painter, picture, device.width(), device.height());
    });
    if (pdf.isEmpty()) {
        *cause = QStringLiteral("the PDF document could not be started");
        return false;
    }
    if (!IsWholePdf(pdf)) {
        *cause = QStringLiteral("the PDF document came out incomplete (%1 bytes)").arg(pdf.size());
        return false;
    }
    QString error;
    if (SafeWriteFile(file, Bytes(pdf.begin(), pdf.end()), &error))
        return true;
    // The path is in the message already.
    *cause = Files::ErrorCause(error, file);
    return false;
}

} // namespace

bool PrintPicture(PrintJob& job, const QPicture& picture)
{
    QPrinter& printer = job.printer;
    // Landscape whatever the dialog chose, as the page layout of the
    // picture (4 by 3) wants; the printer object lives for this job only,
    // so no setting outlasts it.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);

    // Qt's own print dialog may send the page to a file as well ("Print to
    // File"): that file goes through the same door as the PDF file.
    const QString file = job.pdfFile.isEmpty() ? printer.outputFileName() : job.pdfFile;
    const QString where = file.isEmpty() ? printer.printerName() : QDir::toNativeSeparators(file);
    if (file.isEmpty()) {
        if (PrintOnPrinter(printer, picture))
            return true;
        ShowWarning(QStringLiteral("Printing failed (%1); the print job was ended").arg(where));
        return false;
    }
    QString cause;
    if (PrintToFile(printer, picture, file, &cause))
        return true;
    ShowWarning(QStringLiteral("Printing failed (%1): %2; the print job was ended").arg(where, cause));
    return false;
}

namespace {

// `setup` prepares the printer, the dialog seam's print set-up when empty.
bool PrintPrepared(const QPicture& picture, QWidget* parent, const PrinterSetup& setup)
{
    QPrinter printer(QPrinter::HighResolution);
    PrintJob job{printer};
    if (!(setup ? setup(job) : Dialogs().printer(parent, job)))
        return false;
    return PrintPicture(job, picture);
}

} // namespace

bool PrintShownView(MeasurementDocument& doc, QWidget* parent, const PrinterSetup& setup,
                    const ColourTableArray& colours, const WaterfallPictureDrawer& waterfall)
{
    return PrintPrepared(RecordShownViewPicture(doc, colours, waterfall), parent, setup);
}

bool PrintShownView(const ViewPictureSource& source, QWidget* parent, const PrinterSetup& setup,
                    const ColourTableArray& colours)
{
    return PrintPrepared(RecordShownViewPicture(source, colours), parent, setup);
}

} // namespace Zyl
