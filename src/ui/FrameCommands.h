#pragma once
// The commands the frame, the measurement windows and the overlay windows
// share: File > New Measurement (transfer function, distortion, tone
// generator, averaging) and the device designer, Overlay > New and Open,
// Tools > Sound Card Buffer Setting and Help > Help Topics. Built here once
// for all three; the tool windows they open are reached through the
// registry by name, so no window folder needs another's headers.
//
// Where the three owners differ (a caption, a control name, whether the
// buffer dialog is raised after it closed) the rule is in one table in
// FrameCommands.cpp; what only the owner knows (its overlay commands, its
// help topic) it hands in. Modal dialogs run through the kit's runner
// (GraphCommands::RunModal).

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QMdiArea;
class QMenu;
class QMenuBar;
class QWidget;

namespace Zyl {

// What the frame does for the document windows; installed by the frame,
// empty without one.
struct FrameServices {
    // The frame's window area.
    std::function<QMdiArea*()> area;
    // A window's File > Open of a measurement file: a new measurement
    // window marked as opened from a file (fileOpenConst 1), which reports
    // a file it refuses itself.
    std::function<void(const QString& path)> openMeasurementFile;
    // The Window menu's arrangements: 0 cascade, 1 one above another,
    // 2 side by side.
    std::function<void(int arrangement)> arrange;
    // A measurement window's Overlay > New and Open: an overlay window in
    // the frame's area; the one opened from a file is marked new.
    std::function<void()> newOverlay;
    std::function<void()> openOverlay;
};
FrameServices& Frame();

class FrameCommands {
public:
    enum class Owner { Frame, MeasurementWindow, OverlayWindow };

    // Makes the QAction of a control, child of the owner, running handler.
    using CommandMaker =
        std::function<QAction*(const char* controlName, const QString& caption, std::function<void()> handler)>;

    struct OwnCommands {
        // Empty: a plain action, child of the owner widget.
        CommandMaker make;
        std::function<void()> newOverlay;
        std::function<void()> openOverlay;
        // The Help Topics context; 0 opens nothing.
        std::function<std::int32_t()> helpContext;
        // Help Topics run by the window itself, in place of helpContext.
        std::function<void()> helpTopics;
    };

    FrameCommands(QWidget* owner, Owner kind, OwnCommands own);

    // File > New Measurement with its four entries (the submenu is returned),
    // then the device designer after it in `file`.
    QMenu* addNewMeasurement(QMenu* file);
    void addOverlayCommands(QMenu* overlay);
    QAction* addBufferSetting(QMenu* tools);
    QMenu* addHelpMenu(QMenuBar* bar);

    // The acquisition window: head room cleared, the test signals
    // prepared, then shown modeless in front.
    void newTransferFunction();
    // The same for the graph windows' New Measurement button, which leaves
    // the signals to the acquisition's Start (it prepares them when their
    // kind changed).
    static void ShowAcquisitionWindow(bool prepareSignals);
    // The distortion window modal, the hourglass on the owner meanwhile.
    void distortion();
    void toneGenerator();
    void average();
    void deviceDesigner();
    void bufferSetting();
    void newOverlay();
    void openOverlay();
    void helpTopics();

private:
    QAction* add(QMenu* menu, const char* controlName, const QString& caption, void (FrameCommands::*handler)());

    QPointer<QWidget> m_owner;
    Owner m_kind;
    OwnCommands m_own;
};

} // namespace Zyl
