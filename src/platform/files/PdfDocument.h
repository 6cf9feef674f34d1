#pragma once
// A PDF document made in memory, never in a file: its bytes go to the safe
// writer (Files.h) like every other file the program writes, so a failed
// or killed print never truncates or tears the file it replaces. QtGui
// only (Qt's PDF engine), in a library of its own beside zyl_files.

#include <QByteArray>
#include <QPageLayout>
#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPainter;

namespace Files {

struct PdfPage {
    QPageLayout layout;
    int resolution = 1200; // dots per inch
    QString title;
    QString creator;
};

// Paints one page of `page`'s layout with `paint` (given the painter and
// the device, for its size) and returns the document's bytes; empty when
// the engine could not start. Judge the bytes with IsWholePdf: the
// engine's own answer says nothing of what it wrote.
QByteArray MakePdfDocument(const PdfPage& page, const std::function<void(QPainter&, QPagedPaintDevice&)>& paint);

// Whether `bytes` hold a whole PDF document: its header, and its end of
// file after the last object.
bool IsWholePdf(const QByteArray& bytes);

} // namespace Files
