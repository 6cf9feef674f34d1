// The measurement window's menus, toolbar and the commands behind them:
// view switching, the panels of the views, the tool windows opened on this
// window, new measurements and overlays, help by view and the window
// arrangement.

#include "document/ui/MainGraph.h"

#include "ui/FrameCommands.h"
#include "ui/GraphCommands.h"
#include "ui/GraphWindowCommands.h"
#include "ui/ToolWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"

#include "analysis/AnalysisShared.h"
#include "analysis/Sequential.h"
#include "analysis/Waterfall.h"
#include "display/Exports.h"
#include "ui/GraphCanvas.h"
#include "ui/OutputCommands.h"
#include "display/ShownView.h"
#include "display/WaterfallRenderer.h"
#include "analysis/WorkArrays.h"
#include "document/CalibrationFile.h"
#include "document/ContextIDs.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QToolButton>

namespace {

using Zyl::Tool;

// Every modal showing in this file goes through here, so the shared modal loop of
// Zyl::GraphCommands runs each panel and tool window.
void RunModal(QWidget* window)
{
    Zyl::GraphCommands::RunModal(window);
}

// Shown by openViewPanel instead of a panel whose view row needs two channels when the window
// holds a one-channel measurement.
const QString kPhaseOneChannel = QStringLiteral("Phase measurements are not possible in single channel mode");
// Shown by Export_Click when the shown view is a waterfall, before anything is cleared or copied.
const QString kNoExport3D = QStringLiteral("Data cannot be exported from 3 D graphics");

} // namespace

// --- building ---------------------------------------------------------------

QAction* MainGraph::addCommand(const char* controlName, const QString& caption, void (MainGraph::*handler)())
{
    // A null handler leaves `run` empty, so the action is still created and named after its
    // control but carries no callable.
    std::function<void()> run;
    if (handler)
        run = [this, handler] { (this->*handler)(); };
    return m_commands->addCommand(controlName, caption, std::move(run));
}

// m_commands must exist first, because addCommand, AddMenus, AddToolbar and updateActions all work
// through it.
void MainGraph::createCommands()
{
    m_commands = std::make_unique<Zyl::GraphCommands>(this, m_menuBar);
    Zyl::GraphWindowActions acts;
    // View entries switch without the toolbar's gating rule.
    acts.showView = [this](Zyl::ViewCode code, Zyl::ViewSwitch how) { ShowView(code, how == Zyl::ViewSwitch::Button); };
    acts.showWaterfall = [this](Zyl::ViewCode code) { ShowWaterfall(code); };
    // Turns a member-function pointer into a callable bound to this window, so every command slot
    // below can be filled the same way.
    auto run = [this](void (MainGraph::*f)()) { return [this, f] { (this->*f)(); }; };
    acts.axisLimits = run(&MainGraph::Horizontal_Click);
    acts.gating = run(&MainGraph::GatingBut_Click);
    acts.distance = run(&MainGraph::SpkrMicDist_Click);
    acts.colours = run(&MainGraph::Colors_Click);
    acts.print = run(&MainGraph::PrintGraph_Click);
    acts.properties = run(&MainGraph::PropertiesBut_Click);
    acts.newMeasurement = run(&MainGraph::NewMeasurement_Click);
    acts.sequential = run(&MainGraph::ShowSeqWindow_Click);
    acts.coOrdinates = run(&MainGraph::CoOrdinatesTitle_Click);
    acts.colourMenu = run(&MainGraph::ColoursTitle_Click);
    acts.open = run(&MainGraph::OpenTitle_Click);
    // The save commands return whether the file was written; the menu slot takes no result, so it
    // is dropped here.
    acts.save = [this] { SaveTitle_Click(); };
    acts.saveAs = [this] { SaveAsTitle_Click(); };
    acts.printView = run(&MainGraph::PrintView);
    acts.exportData = run(&MainGraph::Export_Click);
    acts.copy = run(&MainGraph::Copytitle_Click);
    acts.propertiesEntry = run(&MainGraph::Prop_Click);

    // The window's own entries.
    acts.ownFile = [this](QMenu* file) {
        // "ExportBode" runs ExportBode_Click, which exports with a fixed gate rather than asking
        // for one.
        file->addAction(addCommand("ExportBode", tr("Export &Bode Response"), &MainGraph::ExportBode_Click));
        file->addAction(addCommand("WriteAsWave", tr("&Write Impulse As *.pcm"), &MainGraph::WriteImpulseAsRawFile));
        file->addSeparator();
        file->addAction(addCommand("Prop", tr("&Properties"), &MainGraph::Prop_Click));
    };
    acts.ownEdit = [this](QMenu* edit) {
        // The same handler as File's "WriteAsWave", but under its own control name, so each menu
        // has a distinct, findable action.
        edit->addAction(addCommand("WriteWave", tr("&Write Impulse As *.pcm"), &MainGraph::WriteImpulseAsRawFile));
    };
    acts.ownView = [this](QMenu* view) {
        view->addAction(addCommand("MicrophoneSpeakDist", tr("&Microphone / Loudspeaker Distance"),
                                   &MainGraph::MicrophoneSpeakDist_Click));
        QMenu* waterfalls = view->addMenu(tr("&Waterfall Plots"));
        // The submenu's action gets a control name like every other command, so it can be looked
        // up by name.
        waterfalls->menuAction()->setObjectName(QStringLiteral("WFP"));
        Zyl::AddWaterfallEntries(*m_commands, waterfalls, [this](Zyl::ViewCode code) { ShowWaterfall(code); });
    };
    acts.ownTools = [this](QMenu* tools) {
        tools->addAction(addCommand("GatingTitle", tr("&Gating"), &MainGraph::ShowGatingPanel));
    };
    acts.newOverlay = [this] { NewOverlay_Click(); };
    acts.openOverlay = [this] { OpenOverlay_Click(); };
    acts.helpTopics = [this] { ShowViewHelp(GraphShown()); };

    // The area is passed as a callable, so it is looked up each time it is needed and follows a
    // later move into or out of an MDI area.
    m_frameCommands = Zyl::AddMenus(*m_commands, m_menuBar, this, Zyl::GraphWindow::Measurement, acts,
                                    [this] { return frameArea(); });
    // Looked up only after AddMenus has created the "SaveTitle" entry; until then saveAction()
    // returns nullptr.
    m_saveAct = action(QStringLiteral("SaveTitle"));

    // A view button runs the gating rule as part of its view switch; the
    // fractional-octave one enables gating.
    Zyl::AddToolbar(*m_commands, Zyl::GraphWindow::Measurement, acts);

    // Applies the enable state once, so the new menus and buttons start out matching
    // m_commandState.
    updateActions();
}

void MainGraph::updateActions()
{
    // Every enable change made in this file ends here; the kit reads the ruled-out controls and
    // the gating flag from m_commandState.
    Zyl::UpdateCommands(*m_commands, Zyl::GraphWindow::Measurement, m_commandState);
}

void MainGraph::applyGatingRule(bool enablesGating)
{
    // Only an averaged window (FileAverage == 1) follows the rule; any other window returns
    // without touching the enable state. In an averaged window, the fractional-octave button sets
    // gatingEnabled to true and every other toolbar command sets it to false.
    if (document().FormConfig.FileAverage != 1)
        return;
    m_commandState.gatingEnabled = enablesGating;
    updateActions();
}

// --- helpers ------------------------------------------------------------------

void MainGraph::makeActiveWithCaption()
{
    // Panels and dialogs read both the active window and its caption, so this is called before a
    // tool that shows or edits this window.
    Module1::ActiveMeasurementWindow.set(this, this);
    Module1::ActiveWindowCaption = windowTitle();
}

void MainGraph::showToolModal(QWidget* dialog)
{
    RunModal(dialog);
}

void MainGraph::showModeless(QWidget* window)
{
    // A tool window that could not be found is ignored, so callers need not check.
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void MainGraph::placeBesidePlot(QWidget* dialog)
{
    Zyl::PlaceBeside(dialog, m_plot);
}

QMdiArea* MainGraph::frameArea() const
{
    // Inside an MDI area, that area is used; otherwise the frame's area callback if one is set,
    // else nullptr for a top-level window.
    if (QMdiSubWindow* sub = subWindow())
        return sub->mdiArea();
    return Zyl::Frame().area ? Zyl::Frame().area() : nullptr;
}

// --- views ----------------------------------------------------------------------

void MainGraph::ShowView(std::int32_t viewCode, bool fromButton)
{
    // Only toolbar buttons apply the gating rule here; an unknown code gives no view row and so
    // disables gating in an averaged window.
    if (fromButton) {
        const Zyl::ViewInfo* view = Zyl::FindView(viewCode);
        applyGatingRule(view && view->gatingWhenAveraged);
    }
    Module1::ActiveMeasurementWindow.set(this, this);
    // The working set's 10 records are emptied before LoadGraphics fills it for the new view.
    Module1::ClearCurveRecords(document().ShownCurves, 10);
    GraphShown() = viewCode;
    LoadGraphics();
    // The panel opens only when the new view's curve set has no curves in element 0.
    ShowGraphControlPanel(CurveSetOfView(document(), viewCode));
}

void MainGraph::ShowWaterfall(std::int32_t viewCode)
{
    // The waterfall commands run the gating rule from the menu too.
    applyGatingRule(false);
    Module1::ActiveMeasurementWindow.set(this, this);
    // Not LoadGraphics: that computes a waterfall whose flag is clear, and
    // the first showing of an empty waterfall must wait for its panel's
    // Update instead.
    const bool empty = Analysis::WaterfallViewCommand(document(), viewCode);
    // The marker is hidden before the redraw, so none from the previous view stays on the
    // waterfall.
    m_plot->hideMarker();
    m_plot->drawGraph();
    if (empty)
        ShowGraphControlPanel(CurveSetOfView(document(), viewCode));
}

void MainGraph::openViewPanel()
{
    // One test per view, in the view table's row order, not a single
    // look-up: a panel may change the shown view, and then the rows after
    // it see the new one. A panel's modal loop may also close this window.
    QPointer<MainGraph> self(this);
    // The panel may be deleted during its modal loop, so it is guarded, and the plot placement is
    // skipped once this window has gone.
    auto open = [&self](QWidget* panel) {
        QPointer<QWidget> guard(panel);
        if (!guard)
            return;
        if (self)
            self->placeBesidePlot(guard);
        RunModal(guard);
        // A panel still shown after its modal loop is brought to the front.
        if (guard && !guard->isHidden())
            guard->raise();
    };
    for (const Zyl::ViewInfo& view : Zyl::kMeasurementViews) {
        // Once this window is gone, no further row matches, so the loop runs out without touching
        // the document.
        if (!self || self->GraphShown() != view.code)
            continue;
        if (view.panelNeedsTwoChannel && document().FormConfig.TwoChannel != 1)
            Zyl::ShowWarning(kPhaseOneChannel);
        else
            open(Zyl::ToolWindows().window(QString::fromLatin1(view.panel)));
    }
}

void MainGraph::ShowGatingPanel()
{
    // The gating panel is the shown view's own panel, opened after this window is made active with
    // its caption.
    makeActiveWithCaption();
    openViewPanel();
}

void MainGraph::GatingBut_Click()
{
    Module1::ActiveWindowCaption = windowTitle();
    applyGatingRule(false);
    ShowGatingPanel();
}

void MainGraph::ShowSequentialWindow()
{
    // Every path runs the gating rule first, including a gate that is later refused.
    applyGatingRule(false);
    const MeasurementDocument& doc = document();
    const float g = GetShownGateTime();
    std::int32_t refused = 0;
    const Zyl::ViewInfo* view = Zyl::FindView(GraphShown());
    switch (view ? view->sequentialCheck : Zyl::SequentialCheck::None) {
    case Zyl::SequentialCheck::LowFrequencyWaterfall:
        // For a 100 ms gate, the checked time is 100 * 1.25 + 50 = 175 ms plus the document's
        // LFTDTimeSpan.
        refused = Analysis::CheckSequentialTDGateTime(g * 1.25f + 50.0f + doc.LFTDTimeSpan);
        break;
    case Zyl::SequentialCheck::LowFrequencySlices:
        // With a slice spacing of 10, 5 held slices and a 100 ms gate, this checks 10 * 4 + 125 +
        // 50 = 215.
        refused = Analysis::CheckSequentialGateTime(
            doc.FormConfig.LowFreqSliceSpacing *
                static_cast<float>(Analysis::HeldSliceCount(doc.FormConfig.LowFreqSliceNum) - 1) +
            g * 1.25f + 50.0f);
        break;
    case Zyl::SequentialCheck::ReverberationEnd:
        refused = Analysis::CheckSequentialGateTime(static_cast<float>(doc.FormConfig.RTFinish) + 50.0f);
        break;
    case Zyl::SequentialCheck::None:
        break;
    }
    // A non-zero result from either check means the time was refused, and the sequential window
    // stays closed.
    if (refused != 0)
        return;
    Module1::ActiveMeasurementWindow.set(this, this);
    showToolModal(Tool("SeqForm"));
}

void MainGraph::ShowSeqWindow_Click()
{
    ShowSequentialWindow();
}

std::int32_t MainGraph::HelpContextOfView(std::int32_t graphShown)
{
    const Zyl::ViewInfo* view = Zyl::FindView(graphShown);
    // A code with no view row has no help, and 0 is returned.
    return view ? view->helpContext : 0;
}

void MainGraph::ShowViewHelp(std::int32_t graphShown)
{
    // A context of 0 opens no help.
    if (const std::int32_t context = HelpContextOfView(graphShown))
        ContextIDs::ShowHelpContext(context);
}

// --- tool windows -----------------------------------------------------------------

void MainGraph::openCoOrdinates()
{
    ToolWindow* dialog = Tool("CoOrdinates");
    if (!dialog)
        return;
    QPointer<ToolWindow> guard(dialog);
    // The first showing opens beside the plot; later showings appear a
    // third of the way down the screen.
    const char* const reopened = "zylReopened";
    // The flag is a dynamic property kept on the dialog itself, so it persists across commands and
    // windows.
    if (!dialog->property(reopened).toBool())
        placeBesidePlot(dialog);
    showToolModal(dialog);
    // Once the dialog has closed, it is moved to a third of the screen height with its x position
    // kept, which sets where the next showing appears.
    if (guard) {
        // Falls back to the primary screen when the dialog has none; with no screen at all, it is
        // not moved.
        const QScreen* screen = guard->screen() ? guard->screen() : QGuiApplication::primaryScreen();
        if (screen)
            guard->move(guard->x(), screen->geometry().height() / 3);
        guard->setProperty(reopened, true);
    }
}

void MainGraph::Horizontal_Click()
{
    applyGatingRule(false);
    makeActiveWithCaption();
    openCoOrdinates();
}

void MainGraph::CoOrdinatesTitle_Click()
{
    // Acts on whichever window is active already.
    openCoOrdinates();
}

// Unlike PropertiesBut_Click, the menu entry skips the gating rule and FixFormInfo, and the dialog
// opens on the information lines as they stand.
void MainGraph::Prop_Click()
{
    makeActiveWithCaption();
    // The dialog edits the information lines: marked unsaved as by the
    // toolbar button, or the edits would close without a question.
    saved() = 0;
    showToolModal(Tool("PropertiesForm"));
}

void MainGraph::PropertiesBut_Click()
{
    applyGatingRule(false);
    makeActiveWithCaption();
    saved() = 0;
    // The information lines are composed afresh, so the dialog opens on current text.
    FixFormInfo();
    showToolModal(Tool("PropertiesForm"));
}

void MainGraph::ColoursTitle_Click()
{
    // Unlike Colors_Click, this does not make this window active, so the dialog acts on whichever
    // window is active already.
    ToolWindow* colours = Tool("ColorForm");
    placeBesidePlot(colours);
    showToolModal(colours);
}

void MainGraph::Colors_Click()
{
    applyGatingRule(false);
    Module1::ActiveMeasurementWindow.set(this, this);
    ToolWindow* colours = Tool("ColorForm");
    placeBesidePlot(colours);
    showToolModal(colours);
}

void MainGraph::MicrophoneSpeakDist_Click()
{
    Module1::ActiveMeasurementWindow.set(this, this);
    ToolWindow* distance = Tool("MicSpeaker");
    // One the user has open and placed stays where it is.
    if (distance && !distance->isVisible())
        placeBesidePlot(distance);
    showModeless(distance);
}

void MainGraph::SpkrMicDist_Click()
{
    applyGatingRule(false);
    makeActiveWithCaption();
    ToolWindow* distance = Tool("MicSpeaker");
    // The toolbar's version is modal and always placed beside the plot, unlike the View entry's
    // modeless one.
    placeBesidePlot(distance);
    showToolModal(distance);
}

void MainGraph::PrintGraph_Click()
{
    applyGatingRule(false);
    // The information lines are recomposed, so the printed picture carries current text.
    FixFormInfo();
    PrintView();
}

void MainGraph::NewMeasurement_Click()
{
    applyGatingRule(false);
    Module1::ActiveMeasurementWindow.set(this, this);
    // This window is made active first, so the acquisition window started here knows which window
    // it belongs to.
    Zyl::FrameCommands::ShowAcquisitionWindow(false);
}

void MainGraph::Export_Click()
{
    Module1::ActiveWindowCaption = windowTitle();
    if (Zyl::IsWaterfallView(GraphShown())) {
        Zyl::ShowWarning(kNoExport3D);
        return;
    }
    // The export set's 10 records are emptied and then filled with a copy of the shown curves, so
    // the exporter sees only this view.
    Module1::ClearCurveRecords(Module1::ExportCurves, 10);
    Module1::ActiveMeasurementWindow.set(this, this);
    Zyl::CopyCurveArray(document().ShownCurves, Module1::ExportCurves);
    ToolWindow* exporter = Tool("DataExport");
    placeBesidePlot(exporter);
    showToolModal(exporter);
}

void MainGraph::ExportBode_Click()
{
    // The menu entry exports with a fixed 500 ms gate and gate type 4.
    ExportBodeResponse(500.0f, 4);
}

void MainGraph::ExportBodeResponse(float gateTimeMs, std::int32_t gateType)
{
    // The calibration and work arrays of Module1 are passed as the export's buffers, so their
    // contents change during the export.
    Zyl::ExportTransferFunction(document(), gateTimeMs, gateType, exportChooser(),
                                {Module1::CalFileFrequency, Module1::CalFileMagnitude, Module1::CalFilePhase,
                                 Module1::WorkX2, Module1::WorkY2});
}

Zyl::WaterfallPictureDrawer MainGraph::waterfallPicture()
{
    // The drawer holds this window and reads its document only when drawing, so it must not be
    // called after the window is gone.
    return [this](Zyl::PlotSurface& surface, int viewCode) {
        MeasurementDocument& doc = document();
        Zyl::DrawWaterfallPicture(surface, doc, viewCode, Zyl::PictureParameters(doc, Module1::ColourTable));
    };
}

Zyl::SaveFileChooser MainGraph::exportChooser()
{
    // Both exports use the same chooser, which goes through this window's dialog seam.
    return Zyl::SaveFileChooserFor(this);
}

void MainGraph::PrintView()
{
    Module1::ActiveMeasurementWindow.set(this, this);
    // This window is made active before printing, so the shown view and this window's waterfall
    // drawer are the ones printed.
    Zyl::PrintShownView(document(), this, {}, Module1::ColourTable, waterfallPicture());
}

void MainGraph::Copytitle_Click()
{
    Module1::ActiveMeasurementWindow.set(this, this);
    // As with printing, the copied picture is the shown view of this window, drawn with the shared
    // colour table.
    Zyl::CopyShownViewToClipboard(document(), Module1::ColourTable, waterfallPicture());
}

void MainGraph::WriteImpulseAsRawFile()
{
    // This chooser leaves the overwrite question to the export, so the user
    // is asked once.
    Zyl::ExportImpulsePcm(document(), exportChooser());
}

// --- overlays ------------------------------------------------------------------

void MainGraph::NewOverlay_Click()
{
    // Any failure ends the command silently; what was done stays.
    try {
        // A frame without an overlay callback leaves the command doing nothing.
        if (Zyl::Frame().newOverlay)
            Zyl::Frame().newOverlay();
    } catch (...) {
    }
}

void MainGraph::OpenOverlay_Click()
{
    // As with a new overlay, a missing callback does nothing and any exception is swallowed.
    try {
        if (Zyl::Frame().openOverlay)
            Zyl::Frame().openOverlay();
    } catch (...) {
    }
}
