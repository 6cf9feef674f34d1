#pragma once
// The measurement window: the document window of one measurement inside the
// frame's QMdiArea. It owns a MeasurementDocument and offers it through the
// graph-window interface, asks before unsaved data is lost, and leaves
// MeasurementWindows (and ActiveMeasurementWindow) when it closes.
//
// Reading and writing the measurement file, the settings and the curve sets
// live in the document core; this class shows the dialogs and messages
// around them. It does not recompute or draw curves yet: the plot area
// paints the background colour only, and the recalculations are no-ops.
//
// The public variables of the interface are reference accessors:
// `w->FileName() = path`, `w->saved() = -1`.

#include "document/MeasurementDocument.h"

#include <QString>
#include <QWidget>

#include <memory>

class QAction;
class QCloseEvent;
class QMdiArea;
class QMdiSubWindow;
class QMenuBar;

class MainGraph : public QWidget, public MeasurementDocumentWindow {
    Q_OBJECT
public:
    explicit MainGraph(QWidget* parent = nullptr);
    ~MainGraph() override;

    // --- creation, used by the frame and by the windows' own commands ---

    // Creates a measurement window under the next window number
    // (MeasurementWindowCount + 1, stored in Index), adds it to `area` as a
    // sub-window, hidden until its creator shows it, and to
    // MeasurementWindows. `area` may be nullptr (a top-level window, as in
    // tests). Never returns nullptr.
    static MainGraph* AddMeasurementWindow(QMdiArea* area);

    // The whole open command: a new window for `path`, OpenFile, caption,
    // shown, saved, SetNewForm; fileOpenConst = 1 when `byWindowCommand`.
    // A file the reader refuses gives "Error 2951" and nullptr: the window
    // number stays used, but no window remains.
    static MainGraph* OpenMeasurementFile(QMdiArea* area, const QString& path,
                                          bool byWindowCommand = false);

    // The frame's shutdown over every measurement window: first each
    // unsaved one is asked (and saved on Yes); a Cancel, or a save that
    // failed, stops there and returns false with every window still open.
    // Otherwise all of them close and true is returned.
    static bool CloseAllForShutdown();

    // --- file dialogs ---
    enum class FileDialogKind {
        Open,         // "Open *.zyl File"
        Save,         // Save As: the program asks its own overwrite question
        SaveReplacing // the save offered on close: the dialog itself confirms
    };
    // Returns the chosen path, or an empty string when the user cancelled.
    // Replaceable so tests never block on a real dialog.
    using FileDialogFunction = QString (*)(QWidget* parent, FileDialogKind kind,
                                           const QString& title, const QString& preset);
    static FileDialogFunction fileDialog;
    static QString RunQtFileDialog(QWidget* parent, FileDialogKind kind, const QString& title,
                                   const QString& preset);

    // --- file and hand-over ---

    // Reads the file named by FileName() (OpenFile(FileName())).
    bool OpenFile();
    // Reads `path` into this fresh window and makes it visible. A file the
    // reader refuses (missing, short, bad count) shows "Error 2951" and
    // returns false; the window has then already left MeasurementWindows
    // and ActiveMeasurementWindow, holds none of the file, and deletes
    // itself from the event loop: callers must not show it.
    bool OpenFile(const QString& path) override;
    // The window's File > Open: opens the chosen file in a new window.
    void OpenTitle_Click();
    // Takes the new measurement left in the hand-over globals
    // (Module1::MicImpulse, ReferenceImpulse, SampleDelay, ...) and clears
    // the impulse buffers.
    void LoadFromBuffers() override;
    // Composes the information lines 1 to 7 and disables the views that do
    // not apply.
    void FixFormInfo() override;

    // File > Save: writes an unsaved window to FormFileName() after the
    // overwrite question. True when the file was written. A failed write
    // is reported and leaves the window unsaved.
    bool SaveTitle_Click();
    // File > Save As. True when the window was written under the chosen
    // path, which then becomes FileName(), FormFileName() and the caption.
    // A refused overwrite or a failed write keeps the old paths.
    bool SaveAsTitle_Click();

    // The close question. `frameClosing`: the frame is shutting down, where
    // a cancelled save dialog lets the window close unsaved. True when the
    // window may close; false keeps it (Cancel, or a write that failed).
    bool QueryUnload(bool frameClosing);
    // Closes the window (and its sub-window) without asking again.
    void closeWithoutQuestion();

    // Opens the control panel of the shown view when the view's curve set
    // is empty (element 0 has no curves).
    void ShowGraphControlPanel(std::span<const CurveRecord> curveSet);
    // Gate time of the shown view, ms (0 for the impulse and energy-time
    // views).
    float GetShownGateTime();

    QMdiSubWindow* subWindow() const;
    QWidget* Picture1() const;
    QMenuBar* menuBar() const { return m_menuBar; }
    QAction* openAction() const { return m_openAct; }
    QAction* closeAction() const { return m_closeAct; }
    QAction* saveAction() const { return m_saveAct; }
    QAction* saveAsAction() const { return m_saveAsAct; }
    QAction* exitAction() const { return m_exitAct; }

    // --- graph-window interface members this window implements ---
    MeasurementDocument& document() override { return *m_doc; }
    void SetAxisLimits(std::int32_t LowerX, std::int32_t UpperX, std::int32_t LowerY,
                       std::int32_t UpperY, bool Log) override;
    void LoadGraphics() override;
    void RefreshGraph() override;
    void SetUpGraphics() override;
    void focusPicture1() override;

    // Recalculations: each marks the window unsaved; the analyses that fill
    // the curve sets come with the analysis engine.
    void AlignImpulse(std::int32_t n) override;
    void ReversePhase() override;
    void SetLowConfiguration() override;
    void RecalculateImpulse() override;
    void RecalculateLinearFrequency() override;
    void RecalcLog() override;
    void RecalculateLF() override;
    void RecalculateRT() override;
    void RecalculateETC() override;
    void RecalculatePhase() override;
    void RecalculateCSD() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void createActions();
    void buildLayout();
    void Form_Load();
    void Form_Unload();
    void makeActive();
    void showWindow();
    void setCaption(const QString& caption);
    void discardAfterFailedOpen();
    // Packs the samples and writes the file; reports a failure itself.
    bool writeTo(const QString& path);

    std::unique_ptr<MeasurementDocument> m_doc;
    QMenuBar* m_menuBar = nullptr;
    QWidget* m_plot = nullptr;
    QAction* m_openAct = nullptr;
    QAction* m_closeAct = nullptr;
    QAction* m_saveAct = nullptr;
    QAction* m_saveAsAct = nullptr;
    QAction* m_exitAct = nullptr;
    // Set once the close was agreed (shutdown, failed open): closeEvent
    // then asks nothing.
    bool m_closeAgreed = false;
};
