#include "ui/OutputCommands.h"

#include "document/Messages.h"
#include "document/Numbers.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace Zyl {

QString AskExportFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter)
{
    return AskSaveFileName(parent, title, preset, filter);
}

SaveFileChooser SaveFileChooserFor(QWidget* parent)
{
    return [parent](const QString& title, const QString& preset, const QString& filter) {
        return AskExportFileName(parent, title, preset, filter);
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

PrinterSetup InteractivePrinterSetup(QWidget* parent)
{
    return [parent](QPrinter& printer) {
        if (QPrinterInfo::availablePrinterNames().isEmpty()) {
            // No printer configured: the page goes to a PDF file instead.
            const QString path = AskSaveFileName(parent, QObject::tr("Print to PDF File"), QString(),
                                                 QObject::tr("PDF files (*.pdf)"), Confirm::ByDialog);
            if (path.isEmpty())
                return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(path);
            return true;
        }
        QPrintDialog dialog(&printer, parent);
        // One page, one copy: there is nothing to choose a range of.
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        return dialog.exec() == QDialog::Accepted;
    };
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

bool PrintShownView(MeasurementDocument& doc, QWidget* parent, const PrinterSetup& setup,
                    const ColourTableArray& colours, const WaterfallPictureDrawer& waterfall)
{
    const QPicture picture = RecordShownViewPicture(doc, colours, waterfall);
    QPrinter printer(QPrinter::HighResolution);
    const PrinterSetup& prepare = setup ? setup : InteractivePrinterSetup(parent);
    if (!prepare(printer))
        return false;
    return PrintPicture(printer, picture);
}

bool PrintShownView(const ViewPictureSource& source, QWidget* parent, const PrinterSetup& setup,
                    const ColourTableArray& colours)
{
    const QPicture picture = RecordShownViewPicture(source, colours);
    QPrinter printer(QPrinter::HighResolution);
    const PrinterSetup& prepare = setup ? setup : InteractivePrinterSetup(parent);
    if (!prepare(printer))
        return false;
    return PrintPicture(printer, picture);
}

} // namespace Zyl
