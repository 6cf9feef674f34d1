#include "ui/FileDialogs.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

namespace Zyl {

namespace {

// What the dialog shows: the part before the bar.
QString ShownFilter(const QString& filter)
{
    return filter.section(QLatin1Char('|'), 0, 0);
}

} // namespace

QString FilterExtension(const QString& filter)
{
    // The first "*.ext" whose extension is a plain name (no wildcard).
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9_]+)(?![A-Za-z0-9_*?]))"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithFilterExtension(const QString& path, const QString& filter)
{
    const QString extension = FilterExtension(filter);
    if (path.isEmpty() || extension.isEmpty())
        return path;
    // As Qt's dialog decides: a name with a dot has its extension.
    const QString name = QFileInfo(path).fileName();
    if (name.isEmpty() || name.contains(QLatin1Char('.')))
        return path;
    return path + QLatin1Char('.') + extension;
}

QString RunFileDialog(const FileQuestion& question)
{
    const QString& filter = question.filter;
    // A preset with a file name selects it, as in Qt's static dialogs.
    QFileDialog dialog(question.parent, question.title, question.preset, ShownFilter(filter));
    if (question.kind == FileDialogKind::Open) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        if (question.openCompletesName)
            dialog.setDefaultSuffix(FilterExtension(filter));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    }
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The dialog adds it itself, so that its overwrite question and its
    // list see the name that will be written.
    dialog.setDefaultSuffix(FilterExtension(filter));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, question.kind != FileDialogKind::SaveReplacing);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    // A native dialog may not have added it.
    return WithFilterExtension(dialog.selectedFiles().constFirst(), filter);
}

} // namespace Zyl
