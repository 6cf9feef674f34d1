#pragma once
// The program's file dialogs. Every save dialog goes through
// AskSaveFileName, so a name typed without an extension gets the one its
// filter names ("room1" in an overlay's Save As is written as
// "room1.oly"), and the open dialog of the same kind lists it again.
//
// Filters come as the program's windows write them, "Overlay files
// (*.oly)|*.oly", or as Qt's "zyl files (*.zyl)"; the part before the bar
// is what the dialog shows.

#include <QString>

class QWidget;

namespace Zyl {

// The extension a filter names, without the dot: "oly" for "Overlay files
// (*.oly)|*.oly"; empty for a filter of any file ("*.*", "*").
QString FilterExtension(const QString& filter);

// `path` with the filter's extension added when its file name has no dot;
// as it stands otherwise (an empty path included).
QString WithFilterExtension(const QString& path, const QString& filter);

// Who asks before an existing file is replaced.
enum class Confirm {
    ByCaller, // the caller's own writer asks (or replaces without asking)
    ByDialog, // the dialog asks, for a caller that cannot
};

// The save dialog, started at `preset` (a name or a path); the chosen
// path with the filter's extension (WithFilterExtension), or empty when
// the user cancelled.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& preset, const QString& filter,
                        Confirm question = Confirm::ByCaller);

} // namespace Zyl
