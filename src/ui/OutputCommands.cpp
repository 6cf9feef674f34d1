#include "ui/OutputCommands.h"

#include "document/Messages.h"
#include "document/Numbers.h"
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

bool PrintPicture(QPrinter& printer, const QPicture& picture)
{
    // Landscape whatever the dialog chose, as the page layout of the
    // picture (4 by 3) wants; the printer object lives for this job only,
    // so no setting outlasts it.
    printer.setPageOrientation(QPageLayout::Landscape);
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);

    const QString where =
        printer.outputFileName().isEmpty() ? printer.printerName() : QDir::toNativeSeparators(printer.outputFileName());
    const QString failed = QStringLiteral("Printing failed (%1); the print job was ended").arg(where);

    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowWarning(failed);
        return false;
    }
    const int w = printer.width();
    const int h = printer.height();
    const QRectF target(RoundHalfEven(0.1 * w), RoundHalfEven(0.1 * h), RoundHalfEven(0.8 * w), RoundHalfEven(0.8 * h));
    PlayPicture(painter, picture, target);
    const bool stateOk = printer.printerState() != QPrinter::Error;
    // Ending the painter ends the job in every case, so a failure never
    // leaves a half-spooled document behind.
    const bool ended = painter.end();
    if (!stateOk || !ended) {
        ShowWarning(failed);
        return false;
    }
    return true;
}

namespace {

// `setup` prepares the printer, the dialog seam's print set-up when empty.
bool PrintPrepared(const QPicture& picture, QWidget* parent, const PrinterSetup& setup)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!(setup ? setup(printer) : Dialogs().printer(parent, printer)))
        return false;
    return PrintPicture(printer, picture);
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
