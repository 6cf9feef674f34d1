#pragma once
// The measurement window: the document window of one measurement inside the
// frame's QMdiArea. It owns a MeasurementDocument and offers it through the
// graph-window interface, asks before unsaved data is lost, and leaves
// MeasurementWindows (and ActiveMeasurementWindow) when it closes.
//
// Reading and writing the measurement file, the settings and the curve sets
// live in the document core, the analyses in the analysis engine and the
// drawing in the plot widget (GraphCanvas); this class shows the dialogs
// and messages around them and carries the window's menus and toolbar. The
// menus show in the frame's menu bar while the window is active.
//
// Commands. Every menu entry and toolbar button is a QAction named after
// its control (action("ImpulseBut"), action("GatingTitle")); a button's
// action also drives a QToolButton of the same name in the row below the
// plot. Most commands first make this window ActiveMeasurementWindow,
// because the panels and dialogs act on that window. Enable state comes
// from the kit's UpdateCommands (ui/GraphWindowCommands.h): controls that
// the kind of measurement rules out (low frequency, averaged, one channel)
// stay disabled once the window was filled, and in an averaged window the
// gating button and menu entry follow the last toolbar button used (only
// the fractional-octave one enables them).
//
// The public variables of the interface are reference accessors:
// `w->FileName() = path`, `w->saved() = -1`.

#include "analysis/AnalysisHooks.h"
#include "ui/WindowInterfaces.h"
#include "display/Exports.h"
#include "display/ShownViewPicture.h"
#include "distortion/Products.h"
#include "document/MeasurementDocument.h"
#include "ui/DocumentMenus.h"
#include "ui/GraphWindowCommands.h"
#include "ui/GraphWindowWidget.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <span>

class GraphCanvas;
namespace Zyl {
class FrameCommands;
class GraphCommands;
} // namespace Zyl
class QAction;
class QToolButton;
class QMdiArea;
class QPushButton;

class MainGraph : public Zyl::GraphWindowWidget, public MeasurementDocumentWindow, public PanelServices {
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
    static MainGraph* OpenMeasurementFile(QMdiArea* area, const QString& path, bool byWindowCommand = false);

    // The frame's shutdown over every measurement window: first each
    // unsaved one is asked (and saved on Yes); a Cancel, or a save that
    // failed, stops there and returns false with every window still open.
    // Otherwise all of them close and true is returned.
    static bool CloseAllForShutdown();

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
    // The same from an explicit hand-over; the globals are not touched.
    void LoadFromBuffers(const Zyl::NewMeasurementHandOver& handOver) override;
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

    // The close question (Zyl::GraphWindowWidget); false keeps the window
    // (Cancel, or a write that failed).
    bool QueryUnload(bool frameClosing) override;

    // Opens the control panel of the shown view when the view's curve set
    // is empty (element 0 has no curves).
    void ShowGraphControlPanel(std::span<const CurveRecord> curveSet);
    // Gate time of the shown view, ms (0 for the impulse and energy-time
    // views).
    float GetShownGateTime();

    // --- commands (menus and toolbar) ---

    // Switches the shown flat view as the view commands do: the
    // toolbar's gating rule when `fromButton`, this window active, the
    // working set emptied, the view loaded, and its panel opened when the
    // view has no curves yet.
    void ShowView(std::int32_t viewCode, bool fromButton);
    // The waterfall views: the gating rule (menu entries too),
    // this window active, GraphShown, the stored slices drawn (slices left
    // under a clear flag recomputed first), and the panel of an empty
    // waterfall. A first showing computes nothing.
    void ShowWaterfall(std::int32_t viewCode);
    // Tools > Gating: the panel of the shown view, modal.
    void ShowGatingPanel();
    // The sequential window, after the shown view's gate passed the
    // sequential limits.
    void ShowSequentialWindow();
    // Help > Help Topics: the help topic of a view code; other codes open
    // nothing.
    static void ShowViewHelp(std::int32_t graphShown);
    // Help context of a view, 0 for none.
    static std::int32_t HelpContextOfView(std::int32_t graphShown);

    // The picture of the shown view on the printer or the clipboard, and
    // the raw-impulse and transfer-function exports.
    void PrintView();
    void Copytitle_Click();
    void WriteImpulseAsRawFile();
    void ExportBodeResponse(float gateTimeMs, std::int32_t gateType);
    // What the picture of the waterfall views draws: this window's waterfall.
    Zyl::WaterfallPictureDrawer waterfallPicture();

    QAction* saveAction() const { return m_saveAct; }

    // --- graph-window interface members this window implements ---
    MeasurementDocument& document() override { return *m_doc; }
    void SetAxisLimits(std::int32_t LowerX, std::int32_t UpperX, std::int32_t LowerY, std::int32_t UpperY,
                       bool Log) override;
    void LoadGraphics() override;
    void RefreshGraph() override;
    void SetUpGraphics() override;
    void focusPicture1() override;

    // Recalculations through the analysis engine (analysis/Recalculate.h):
    // each marks the window unsaved and fills its view's curve set; none
    // redraws.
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

    // Sequential takes (acquisition/SequentialTakes.h), messages shown here.
    bool SequentialFHTForm() override;
    bool SequentialLowFHTForm() override;
    bool HalfDuplexFormCDProcessing() override;
    void UpdateSequentialGraph() override;
    void ClearNonSequential() override;

    // PanelServices
    void CreateReferenceCalibrationFile() override;
    void CreateSmoothedCalibrationFile() override;
    void ReSetRTLimitsAndTitles() override;

    // What the analyses need of this window: redraw, busy pointer, the
    // save dialog.
    Analysis::AnalysisHooks analysisHooks();

    // The developer command on the invisible button "Command1": searches a
    // multitone set whose products lie more than 0.45 Hz apart and writes
    // it to "aaaaaTestExcitationFrequencies.txt" in the user's home folder.
    // The generator (the program's own when null) and the draw limit are
    // replaceable for tests.
    void Command1_Click();
    QPushButton* Command1() const { return m_command1; }
    static inline Distortion::UniformGenerator* searchGenerator = nullptr;
    static inline std::int32_t searchDrawLimit = Distortion::SearchDrawLimit;

protected:
    void windowClosed() override;
    void windowActivated() override;
    void windowFocused() override;

private:
    void createCommands();
    QAction* addCommand(const char* controlName, const QString& caption, void (MainGraph::*handler)());
    void updateActions();
    bool sequentialTake(bool lowFrequency);
    // Before every toolbar command: in an averaged window the gating
    // controls follow `enablesGating`.
    void applyGatingRule(bool enablesGating);
    void makeActiveWithCaption();
    void showToolModal(QWidget* dialog);
    void showModeless(QWidget* window);
    // Moves a dialog that edits this window's plot beside the plot.
    void placeBesidePlot(QWidget* dialog);
    // The command of each control.
    void Horizontal_Click();
    void GatingBut_Click();
    void SpkrMicDist_Click();
    void Colors_Click();
    void PrintGraph_Click();
    void PropertiesBut_Click();
    void NewMeasurement_Click();
    void ShowSeqWindow_Click();
    void Prop_Click();
    void NewOverlay_Click();
    void OpenOverlay_Click();
    void ColoursTitle_Click();
    void CoOrdinatesTitle_Click();
    void MicrophoneSpeakDist_Click();
    void Export_Click();
    void ExportBode_Click();
    // The panel of the shown view, modal; each test reads GraphShown
    // afresh after the panel before it has closed.
    void openViewPanel();
    void openCoOrdinates();
    QMdiArea* frameArea() const;
    void buildLayout();
    void Form_Load();
    void Form_Unload();
    void makeActive();
    void showWindow();
    void setCaption(const QString& caption);
    void discardAfterFailedOpen();
    // The exports' file chooser, through the dialog seam.
    Zyl::SaveFileChooser exportChooser();
    // Packs the samples and writes the file; reports a failure itself.
    bool writeTo(const QString& path);

    std::unique_ptr<MeasurementDocument> m_doc;
    // What the kind of measurement rules out (never enabled again), the
    // gating rule and the sequential button.
    Zyl::GraphWindowState m_commandState;
    std::unique_ptr<Zyl::FrameCommands> m_frameCommands;
    QAction* m_saveAct = nullptr;
    QPushButton* m_command1 = nullptr;
    void createDeveloperCommand();
};
