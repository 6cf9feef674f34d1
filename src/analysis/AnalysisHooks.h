#pragma once
// What the analyses need of the window they run for, beyond its document:
// redrawing, the busy pointer and the save dialog. The analyses have no
// widgets; MainGraph fills these with its own members. Every hook may be
// left empty: an empty loadGraphics or busyPointer does nothing, an empty
// saveAs counts as a cancelled dialog.

#include <QString>

#include <functional>

namespace Analysis {

struct AnalysisHooks {
    // The window's LoadGraphics: copies the shown view into the working
    // copies and draws them.
    std::function<void()> loadGraphics;
    // true: show the hourglass pointer; false: restore the default one.
    std::function<void(bool busy)> busyPointer;
    // The window's save dialog (title, preset file name, filter in the form
    // "calibration file (*.cal)|*.cal"); returns the chosen path unchanged,
    // or an empty string when the user cancelled.
    std::function<QString(const QString& title, const QString& fileName, const QString& filter)> saveAs;

    void LoadGraphics() const
    {
        if (loadGraphics)
            loadGraphics();
    }
};

} // namespace Analysis
