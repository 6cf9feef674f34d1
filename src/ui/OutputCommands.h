#pragma once
// Copy and Print of a measurement window's shown view, and the file
// chooser the exports ask through. The one widget-side file of the output
// commands: the picture itself is display/ShownViewPicture.h, the export
// files display/Exports.h.
//
// Both commands build the picture afresh from the document; making the
// window ActiveMeasurementWindow first is the caller's part.

#include "display/Exports.h"
#include "display/ShownViewPicture.h"
#include "document/Module1State.h"

#include <QString>

#include <functional>

class MeasurementDocument;
class QPrinter;
class QWidget;

namespace Zyl {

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

// Prepares the printer for one job; false when the user cancelled.
using PrinterSetup = std::function<bool(QPrinter& printer)>;

// Prints `picture` on one page of a prepared printer: landscape, high
// resolution, one copy, the picture stretched onto the middle 80 % of the
// printable area. A job that cannot be started or finished is ended and
// reported ("ZYL5.xxx"); returns false then.
bool PrintPicture(QPrinter& printer, const QPicture& picture);

// File > Print: builds the picture, runs `setup` (the dialog seam's print
// set-up, Dialogs().printer, when empty) and prints. False when cancelled or failed.
bool PrintShownView(MeasurementDocument& doc, QWidget* parent, const PrinterSetup& setup = {},
                    const ColourTableArray& colours = Module1::ColourTable,
                    const WaterfallPictureDrawer& waterfall = {});
bool PrintShownView(const ViewPictureSource& source, QWidget* parent, const PrinterSetup& setup = {},
                    const ColourTableArray& colours = Module1::ColourTable);

} // namespace Zyl
