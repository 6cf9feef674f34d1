#pragma once
// The program's file dialogs, the one place Qt's file dialog is built.
// The windows never call RunFileDialog themselves: they ask the dialog
// seam (ui/Dialogs.h), whose real answer it is, so a test can answer in
// its place. A name typed without an extension in a save dialog gets the
// one its filter names ("room1" in an overlay's Save As is written as
// "room1.oly"), and the open dialog of the same kind lists it again.
//
// Filters come as the program's windows write them, "Overlay files
// (*.oly)|*.oly", or as Qt's "zyl files (*.zyl)"; the part before the bar
// is what the dialog shows.

#include <QString>

class QWidget;

namespace Zyl {

// The measurement files' filter.
inline const QString MeasurementFileFilter = QStringLiteral("zyl files (*.zyl)");

// The extension a filter names, without the dot: "oly" for "Overlay files
// (*.oly)|*.oly"; empty for a filter of any file ("*.*", "*").
QString FilterExtension(const QString& filter);

// `path` with the filter's extension added when its file name has no dot;
// as it stands otherwise (an empty path included).
QString WithFilterExtension(const QString& path, const QString& filter);

enum class FileDialogKind {
    Open,         // an existing file
    Save,         // the caller's own writer asks before a file is replaced (or replaces without asking)
    SaveReplacing // the dialog asks, for a caller that cannot
};

// What a file dialog is asked.
struct FileQuestion {
    FileDialogKind kind = FileDialogKind::Open;
    QWidget* parent = nullptr;
    QString title;
    // Where the dialog starts: a folder, or a name or path it selects.
    QString preset;
    QString filter;
    // Open only: a name typed without an extension gets the filter's
    // (a save dialog always adds it).
    bool openCompletesName = false;
};

// Qt's dialog for `question`: the chosen path (a saved one with the
// filter's extension, WithFilterExtension), or empty when the user
// cancelled.
QString RunFileDialog(const FileQuestion& question);

} // namespace Zyl
