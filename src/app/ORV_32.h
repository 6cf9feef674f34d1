#pragma once
// The main window: a multiple-document frame that owns the measurement and
// overlay windows and the tool windows.
//
// Constructing it runs the start-up sequence (MDIForm_Load): default
// settings, colour table, help, counters, the tool windows created hidden
// in their order, and the sample-rate settings. Closing it runs the
// shutdown: the colour file is written (a failure is reported and the
// shutdown goes on), every document window is asked whether to save (a
// Cancel keeps the frame open), then the tool windows are closed in their
// order.
//
// Menus: while a measurement or overlay window is active, the menu bar
// shows that window's menus (ui/DocumentMenus.h), otherwise the frame's.
//
// Not owned here: the documents' data and files (MainGraph and the
// document core), the settings files' layout (document/SettingsFiles.h).

#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;

namespace Zyl {
class FrameCommands;
class HelpWindow;
} // namespace Zyl

class ORV_32 : public QMainWindow {
    Q_OBJECT
public:
    explicit ORV_32(QWidget* parent = nullptr);
    ~ORV_32() override;

    // "ZYL version 5.986 " followed by the project's web address.
    static QString mainCaption();
    // The one frame of the program (nullptr before it exists and after it
    // is gone).
    static ORV_32* instance();

    QMdiArea* mdiArea() const { return m_mdi; }
    // Arranges the shown child windows: 0 cascade, 1 one above another, 2
    // side by side.
    void Arrange(int arrangement);
    // Window > Step Window: activates the next child window.
    void StepWindow_Click();

    // The file that keeps the frame's geometry and maximized state between
    // runs (in the user's configuration folder).
    static QString placeFilePath();
    // Start-up: the place the last run left while it still fits one of
    // the screens; otherwise the primary screen's top left at most of its
    // available area, maximized on a small screen (ui/WindowPlacement.h).
    void restorePlace();
    // Shutdown: keeps the geometry (the normal one of a maximized frame)
    // and whether the frame is maximized.
    void savePlace();

    // The audio back end's state, shown in the status bar.
    void setAudioStatus(const QString& text);
    QString audioStatus() const;

    // --- start-up and shutdown ---
    void MDIForm_Load();
    // The first step of a close request: writes the colour file. Never
    // stops the close; a failed write is reported.
    void MDIForm_QueryUnload();
    // Asks every document window to close; false when one refused.
    bool CloseDocumentWindows();
    // The last step: help closed, tool windows closed in order, released.
    void MDIForm_Unload();

    // --- menu commands ---
    void Open_Click();
    void FFR_Click();
    void Distortion_Click();
    void ToneGen_Click();
    void AverageMenu_Click();
    void DevDesigner_Click();
    void ExitTitle_Click();
    void NewOverlay_Click();
    void OpenOverlay_Click();
    void Buffer_Click();
    void HelpTop_Click();

    Zyl::HelpWindow* helpWindow() const { return m_help.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void createMenus();
    void createStatusBar();
    QAction* addItem(QMenu* menu, const QString& caption, bool enabled, void (ORV_32::*handler)() = nullptr);
    void subWindowActivated(QMdiSubWindow* sub);
    // The menu bar shows the menus of `sub`'s window (ui/DocumentMenus.h),
    // or the frame's own for nullptr or a window without menus.
    void showMenusOf(QMdiSubWindow* sub);
    void menuOwnerGone();
    // Window menu: enabled by the windows open, then their list.
    void updateWindowMenu();
    bool eventFilter(QObject* watched, QEvent* event) override;

    QMdiArea* m_mdi;
    // The frame's own menus, and the window whose menus the bar shows.
    QList<QAction*> m_frameMenus;
    QPointer<QMdiSubWindow> m_menuOwner;
    // The shown window's menu bar, held as a QObject: the event filter
    // compares it with objects that are being destroyed, when it is no
    // longer a QMenuBar.
    QPointer<QObject> m_documentBar;
    QMenu* m_windowMenu = nullptr;
    QAction* m_stepWindow = nullptr;
    QList<QAction*> m_arrangeActions;
    // Context of the connections to the windows' destruction: destroyed
    // with the frame's members, before the area deletes its windows.
    std::unique_ptr<QObject> m_windowWatch = std::make_unique<QObject>();
    QLabel* m_audioStatus = nullptr;
    std::unique_ptr<Zyl::HelpWindow> m_help;
    std::unique_ptr<Zyl::FrameCommands> m_commands;
    bool m_unloaded = false;
};
