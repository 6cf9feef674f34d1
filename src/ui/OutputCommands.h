#pragma once
// Copy and Print of a measurement window's shown view, and the file
// chooser the exports ask through. The one widget-side file of the output
// commands: the picture itself is display/ShownViewPicture.h, the export
// files display/Exports.h.
//
// Both commands build the picture afresh from the document; making the
// window ActiveMeasurementWindow first is the caller's part.

#include "platform/files/PdfDocument.h"
#include "display/Exports.h"
#include "display/ShownViewPicture.h"
#include "document/Module1State.h"

#include <QString>

#include <functional>

class MeasurementDocument;
class QPrinter;
class QWidget;

namespace Zyl {

struct PrintJob;

// MIME type of the clipboard's vector form.
inline const QString SvgMimeType = QStringLiteral("image/svg+xml");

// The save dialog for the exports, through the dialog seam; `filter` as
// "Text files (*.txt)|*.txt". It asks no overwrite question of its own:
// the exports ask theirs.
SaveFileChooser SaveFileChooserFor(QWidget* parent);

// Puts the picture of the shown view on the clipboard, as SVG
// ("image/svg+xml") and as a 1600 x 1200 bitmap. Nothing is reported.
void CopyShownViewToClipboard(MeasurementDocument& doc, const ColourTableArray& colours = Module1::ColourTable,
                              const WaterfallPictureDrawer& waterfall = {});
void CopyShownViewToClipboard(const ViewPictureSource& source, const ColourTableArray& colours = Module1::ColourTable);
// A recorded picture on the clipboard, as SVG and as the bitmap.
void CopyPictureToClipboard(const QPicture& picture);

// Prepares the printer (or the PDF file) for one job; false when the user
// cancelled.
using PrinterSetup = std::function<bool(PrintJob& job)>;

// Prints `picture` on one page of a prepared printer: landscape, high
// resolution, one copy, the picture stretched onto the middle 80 % of the
// printable area. A job that cannot be started or finished is ended and
// reported ("ZYL5.xxx"); returns false then.
//
// A page for a file (the job's PDF file, or the file Qt's own print dialog
// chose to print to) is made in memory and written by the safe writer as
// every save is: a failed or killed print leaves the old file byte for
// byte, a chain of links is printed through to the file it ends at, a
// write-protected file is asked about first, and a failure says its cause
// ("Printing failed (<path>): No space left on device; ..."). The bytes are
// judged, not the PDF engine's answer: a document that is empty, does not
// start as a PDF or has no end of file ("%%EOF") is never written.
bool PrintPicture(PrintJob& job, const QPicture& picture);

// Whether bytes hold a whole PDF document (the file layer's judge).
using Files::IsWholePdf;

// File > Print: builds the picture, runs `setup` (the dialog seam's print
// set-up, Dialogs().printer, when empty) and prints. False when cancelled or failed.
bool PrintShownView(MeasurementDocument& doc, QWidget* parent, const PrinterSetup& setup = {},
                    const ColourTableArray& colours = Module1::ColourTable,
                    const WaterfallPictureDrawer& waterfall = {});
bool PrintShownView(const ViewPictureSource& source, QWidget* parent, const PrinterSetup& setup = {},
                    const ColourTableArray& colours = Module1::ColourTable);

} // namespace Zyl
