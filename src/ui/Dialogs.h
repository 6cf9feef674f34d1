#pragma once
// The one seam every window asks for its dialogs: a file to open or save,
// the printer's set-up, a colour, and modal runs. By default each is Qt's own
// dialog; a test puts in an answer in one line,
//     Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return QString(); };
// and what it leaves alone stays the real dialog (tests/support/DialogSeam.h
// puts the seam back after a test).

#include "ui/FileDialogs.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QPrinter;
class QWidget;

namespace Zyl {

// One print job as its set-up leaves it: the printer as the dialog chose
// it, or, where no printer is configured, the PDF file the page goes to.
// The printer never writes that file itself: the page is made in memory
// and handed to the safe writer (ui/OutputCommands.h).
struct PrintJob {
    QPrinter& printer;
    QString pdfFile = {};
};

// Qt's print dialog, or, where no printer is configured, a save dialog
// for a PDF file the page goes to (asked through the seam). False when the
// user cancelled.
bool RunPrinterSetup(QWidget* parent, PrintJob& job);
// Qt's colour dialog, starting from `initial`; nullopt when cancelled.
std::optional<QColor> RunColourDialog(QWidget* parent, const QColor& initial);
// `dialog->exec()`.
void RunModalLoop(QDialog* dialog);

struct DialogSeam {
    // The chosen path, or empty when the user cancelled.
    std::function<QString(const FileQuestion& question)> file = &RunFileDialog;
    // Prepares the printer for one print job; false when cancelled.
    std::function<bool(QWidget* parent, PrintJob& job)> printer = &RunPrinterSetup;
    // The colour chosen starting from `initial`; nullopt when cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QColor& initial)> colour = &RunColourDialog;
    // Shows the dialog modally and returns when it hides or closes. The
    // windows reach it through GraphCommands::RunModal, which keeps runs
    // from nesting.
    std::function<void(QDialog* dialog)> modal = &RunModalLoop;
};

// The program's seam.
DialogSeam& Dialogs();

// The question of an open dialog.
FileQuestion OpenQuestion(QWidget* parent, const QString& title, const QString& preset, const QString& filter);

// The file questions the windows ask, through Dialogs().file.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter);
// `kind` Save or SaveReplacing.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter,
                        FileDialogKind kind = FileDialogKind::Save);

} // namespace Zyl
