/*
 * Gives the Qt dialogs that back the shared seam, and sends the open and save file questions
 * through it, so replacing one seam member changes what every caller gets. When no printer is
 * listed, the printer set-up itself asks for a PDF path through the seam.
 */
#include "ui/Dialogs.h"

#include <QColorDialog>
#include <QDialog>
#include <QObject>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace Zyl {

bool RunPrinterSetup(QWidget* parent, PrintJob& job)
{
    // pdfFile is set only when a path was chosen; on cancel the job is left unchanged.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        // No printer configured: the page goes to a PDF file instead.
        const QString path = AskSaveFileName(parent, QObject::tr("Print to PDF File"), QString(),
                                             QObject::tr("PDF files (*.pdf)"), FileDialogKind::SaveReplacing);
        if (path.isEmpty())
            return false;
        job.pdfFile = path;
        return true;
    }
    // The dialog edits the caller's printer in place through the job's reference, so an accepted
    // dialog leaves its choices there.
    QPrintDialog dialog(&job.printer, parent);
    // One page, one copy: there is nothing to choose a range of.
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QColor> RunColourDialog(QWidget* parent, const QColor& initial)
{
    const QColor c = QColorDialog::getColor(initial, parent);
    // getColor gives an invalid colour when cancelled, which becomes nullopt.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

void RunModalLoop(QDialog* dialog)
{
    dialog->exec();
}

DialogSeam& Dialogs()
{
    // Every window shares this one instance, so a member a test assigns stays in place until it is
    // put back.
    static DialogSeam seam;
    return seam;
}

FileQuestion OpenQuestion(QWidget* parent, const QString& title, const QString& preset, const QString& filter)
{
    FileQuestion question;
    question.parent = parent;
    question.title = title;
    question.preset = preset;
    question.filter = filter;
    return question;
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter)
{
    return Dialogs().file(OpenQuestion(parent, title, preset, filter));
}

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter,
                        FileDialogKind kind)
{
    // Same question as an open dialog; only the kind differs from what OpenQuestion leaves.
    FileQuestion question = OpenQuestion(parent, title, preset, filter);
    question.kind = kind;
    return Dialogs().file(question);
}

} // namespace Zyl
