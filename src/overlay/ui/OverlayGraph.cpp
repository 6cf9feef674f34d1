/*
 * Provides an MDI graph window that overlays curves from several measurement and overlay files
 * held in one Overlay::OverlayDocument. The window builds a GraphCanvas that reads the document at
 * draw time, plus the frame menus and toolbar. Document work goes to Overlay:: free functions, and
 * after each one the window redraws through LoadGraphics and refreshes its buttons. The nested
 * Interface exposes the window and its document as a GraphWindowSettings, and makeActive places it
 * in Module1::ActiveMeasurementWindow before tool dialogs run modally. Each window is registered
 * in Module1::OverlayWindows under its OverlayIndex from creation until forgetMe. OverlayChanged
 * decides whether closing asks to save.
 */
#include "overlay/ui/OverlayGraph.h"

#include "display/ShownViewPicture.h"
#include "ui/Dialogs.h"
#include "ui/GraphCanvas.h"
#include "ui/OutputCommands.h"
#include "document/ContextIDs.h"
#include "document/CurveSets.h"
#include "document/HandOver.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Axes.h"
#include "document/GraphWindowSettings.h"
#include "overlay/OverlayView.h"
#include "overlay/ui/OverlayUpdate.h"
#include "overlay/ui/Overlayparms.h"
#include "ui/FrameCommands.h"
#include "ui/GraphCommands.h"
#include "ui/GraphWindowCommands.h"
#include "ui/ToolWindow.h"
#include "ui/WindowLifetime.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

#include <vector>

namespace {

using Zyl::Tool;

// Uses the description|pattern filter form that the other file dialogs in this file also use.
const QString kOlyFilter = QStringLiteral("Overlay files (*.oly)|*.oly");

void RunModal(QWidget* w)
{
    // Every modal tool dialog of this window goes through GraphCommands::RunModal.
    Zyl::GraphCommands::RunModal(w);
}

// A modal dialog brought to the front afterwards, for its next showing.
void RunModalRaised(ToolWindow* window)
{
    // Running the dialog modally may destroy it, so the QPointer is checked before the dialog is
    // raised. An unloaded dialog is left where it is.
    QPointer<ToolWindow> dialog = window;
    RunModal(dialog);
    if (dialog && !dialog->isUnloaded())
        dialog->raise();
}

std::uint32_t tableColourRgb(std::int32_t c)
{
    // Rearranges a table colour, which has red in the low byte, green in the middle byte and blue
    // in bits 16–23, into an opaque ARGB value. For example, 0x00FF8040 becomes 0xff4080FF.
    return 0xff000000u | (static_cast<std::uint32_t>(c & 0xff) << 16) | (static_cast<std::uint32_t>(c & 0xff00)) |
           (static_cast<std::uint32_t>(c >> 16) & 0xffu);
}

} // namespace

// The graph-window interface of an overlay window: the settings accessors
// act on the block of the measurement file added last, the rest forwards
// to the window and its document.
class OverlayGraph::Interface final : public GraphWindowSettings<OverlayGraphWindow> {
public:
    // Holds a reference to its window. The window owns the Interface through m_graph, so the
    // Interface never outlives the window.
    explicit Interface(OverlayGraph& w) : m_w(w) {}

    MeasurementConfig& settingsBlock() override { return doc().FileConfig; }

    std::int32_t& GraphShown() override { return doc().GraphShown; }
    QString& FileName() override { return doc().FileName; }
    std::int32_t& SequentialTrue() override { return doc().SequentialTrue; }
    std::int32_t& CurveCount() override { return doc().CurveCount; }
    std::int32_t& CreateCalibration() override { return doc().CreateCalibration; }
    std::int32_t& OverlayIndex() override { return doc().OverlayIndex; }

    // The acquisition's template, not any file's.
    std::int32_t FetchFormConfigTwoChannel() override { return Module1::NewMeasurementConfig.TwoChannel; }

    // The nine info strings are the FormInfo entries 0 to 8. They are stored as 8-bit text in the
    // document and converted on every get and set.
    QString GetFormInfoOne() override { return info(0); }
    QString GetFormInfoTwo() override { return info(1); }
    QString GetFormInfoThree() override { return info(2); }
    QString GetForminfoFour() override { return info(3); }
    QString getFormInfoFive() override { return info(4); }
    QString GetFormInfoSix() override { return info(5); }
    QString GetFormInfoSeven() override { return info(6); }
    QString GetFormInfoEight() override { return info(7); }
    QString getForminfonine() override { return info(8); }
    void SetFormInfoOne(const QString& Dummy) override { setInfo(0, Dummy); }
    void SetFormInfoTwo(const QString& Dummy) override { setInfo(1, Dummy); }
    void SetFormInfoThree(const QString& Dummy) override { setInfo(2, Dummy); }
    void SetFormInfoFour(const QString& Dummy) override { setInfo(3, Dummy); }
    void SetFormInfoFive(const QString& Dummy) override { setInfo(4, Dummy); }
    void SetFormInfoSix(const QString& Dummy) override { setInfo(5, Dummy); }
    void SetFormInfoSeven(const QString& Dummy) override { setInfo(6, Dummy); }
    void SetFormInfoEight(const QString& Dummy) override { setInfo(7, Dummy); }
    void SetFormInfoNine(const QString& Dummy) override { setInfo(8, Dummy); }

    std::int32_t GetSampleFrequency() override { return doc().OverlaySampleFrequency; }
    void SetSampleFrequency(std::int32_t Dummy) override { doc().OverlaySampleFrequency = Dummy; }
    std::int32_t GetDownSampleFactor() override { return doc().OverlayDownSampleFactor; }
    void SetDownSampleFactor(std::int32_t Dummy) override { doc().OverlayDownSampleFactor = Dummy; }
    // The document keeps the delay in a non-float field. Setting it rounds through
    // Zyl::RoundHalfEven, so a fraction given here does not survive a get.
    float GetSampleDelay() override { return static_cast<float>(doc().OverlaySampleDelay); }
    void SetSampleDelay(float Dummy) override { doc().OverlaySampleDelay = Zyl::RoundHalfEven(Dummy); }
    float GetMicSpkrDist() override { return doc().OverlayMicSpkrDist; }
    void SetMicSpkrDist(float Dummy) override { doc().OverlayMicSpkrDist = Dummy; }
    float GetSpeedOfSound() override { return doc().OverlaySpeedOfSound; }
    void SetSpeedOfSound(float Dummy) override { doc().OverlaySpeedOfSound = Dummy; }
    std::int32_t GetGraphShown() override { return doc().GraphShown; }

    std::int32_t LowerX() override { return m_w.LowerX(); }
    std::int32_t UpperX() override { return m_w.UpperX(); }
    std::int32_t LowerY() override { return m_w.LowerY(); }
    std::int32_t UpperY() override { return m_w.UpperY(); }
    std::int16_t GetLog() override { return m_w.GetLog(); }
    void SetAxisLimits(std::int32_t lx, std::int32_t ux, std::int32_t ly, std::int32_t uy, bool log) override
    {
        m_w.SetAxisLimits(lx, ux, ly, uy, log);
    }
    void LoadGraphics() override { m_w.LoadGraphics(); }
    void RefreshGraph() override { m_w.RefreshGraph(); }
    void SetUpGraphics() override { m_w.SetUpGraphics(); }
    void SetNewForm() override { m_w.SetNewForm(); }
    void focusPicture1() override { m_w.focusPicture1(); }

    QString GetCurveCount() override { return m_w.GetCurveCount(); }
    QString GetTitle(std::int32_t CurveNo) override { return m_w.GetTitle(CurveNo); }
    std::int32_t GetImpulseLength() override { return doc().OverlayConfig.ImpulseLength; }
    QString GetTestSignalDistribution() override { return QString::number(doc().OverlayConfig.TestSignalDistribution); }
    QString GetFromTestCD() override { return QString::number(doc().FileConfig.FromCD); }
    void UpdateOverlay(std::int32_t CurveNo, const QString& Title, float LevelChange) override
    {
        m_w.UpdateOverlay(CurveNo, Title, LevelChange);
    }
    std::int32_t DeleteOverlayCurve(std::int32_t CurveNumber) override { return m_w.DeleteOverlayCurve(CurveNumber); }
    // Sets the flag that QueryUnload checks before asking to save.
    void markOverlayChanged() override { doc().OverlayChanged = 1; }
    void SetOverlayAverageSPL(float v) override { m_w.SetOverlayAverageSPL(v); }
    void SetOverlayLowAverageSPL(float v) override { m_w.SetOverlayLowAverageSPL(v); }
    void SetOverlaySPLCalibrated(std::int32_t v) override { m_w.SetOverlaySPLCalibrated(v); }
    bool AddNewMeasuredCurve() override { return m_w.AddNewMeasuredCurve(); }

private:
    Overlay::OverlayDocument& doc() { return m_w.document(); }
    QString info(int i) { return Zyl::FromLatin1(doc().FormInfo[static_cast<std::size_t>(i)]); }
    void setInfo(int i, const QString& text) { doc().FormInfo[static_cast<std::size_t>(i)] = Zyl::ToLatin1(text); }

    OverlayGraph& m_w;
};

// --- creation ---------------------------------------------------------------

OverlayGraph::OverlayGraph(QWidget* parent)
    : Zyl::GraphWindowWidget(parent), m_doc(std::make_unique<Overlay::OverlayDocument>()),
      GraphShown(m_doc->GraphShown), FileName(m_doc->FileName), SequentialTrue(m_doc->SequentialTrue),
      CurveCount(m_doc->CurveCount), CreateCalibration(m_doc->CreateCalibration), OverlayIndex(m_doc->OverlayIndex),
      m_graph(std::make_unique<Interface>(*this))
{
    // GraphShown, FileName and the other members initialized above are references into *m_doc, so
    // they depend on m_doc being constructed first. Delete-on-close destroys the window when it
    // closes, and the destructor unregisters it again.
    Zyl::SetDeleteOnClose(this);
    setWindowTitle(QStringLiteral("File Overlays"));
    setFocusPolicy(Qt::StrongFocus);

    // The menus show in the frame's menu bar while this window is active
    // (ui/DocumentMenus.h), never inside the window.
    m_menuBar = new QMenuBar(this);
    m_menuBar->hide();

    m_plot = new GraphCanvas(this);
    m_plot->setClearsColoursChanged(false);
    m_plot->setReadoutForm(Zyl::ReadoutForm::Overlay());
    // The canvas calls this lambda to learn what to draw. It reads the document at each call, so
    // it always reflects the current view and curves.
    m_plot->setViewSource([this] {
        Overlay::OverlayDocument& d = document();
        return Zyl::ShownView{&d.CurrentView, d.CurrentCurves, d.GraphShown, d.OverlayConfig.PsycOnOff};
    });
    // The commands must exist before Form_Load, because Form_Load ends with updateButtons, which
    // dereferences m_commands.
    createCommands();
    Form_Load();
}

OverlayGraph::~OverlayGraph()
{
    forgetMe();
}

void OverlayGraph::Form_Load()
{
    Overlay::OverlayDocument& d = document();
    // Starts the document with no curves, no sample frequency and no unsaved change. The view
    // colours come from entries 1 and 2 of the colour table, with black text.
    d.OverlayChanged = 0;
    d.CurveCount = 0;
    d.OverlaySampleFrequency = 0;
    d.SequentialTrue = 0;
    m_plot->stopCursorTimers();
    makeActive();
    d.CurrentView.BackColour = tableColourRgb(Module1::ColourTable[1]);
    d.CurrentView.GridColour = tableColourRgb(Module1::ColourTable[2]);
    d.CurrentView.TextColour = 0xff000000u;
    SetUpGraphics();
    updateButtons();
}

OverlayGraph* OverlayGraph::NewOverlay(QMdiArea* area)
{
    // NewOverlayCount numbers the default file name, and OverlayWindowCount is the registry key.
    // OpenOverlay raises only the second, so opening a file uses up no "NewOverlay n" number.
    Module1::NewOverlayCount += 1;
    Module1::OverlayWindowCount += 1;
    auto* overlay = new OverlayGraph;
    // The key is kept in OverlayIndex so that forgetMe can remove this entry later.
    Module1::OverlayWindows.add(Module1::OverlayWindowCount, overlay);
    overlay->OverlayIndex = Module1::OverlayWindowCount;
    // Without an MDI area the overlay becomes a top-level window.
    if (area) {
        QMdiSubWindow* sub = Zyl::AddSubWindow(area, overlay);
        Zyl::PlaceNewSubWindow(area, sub, sub->sizeHint());
        sub->show();
        sub->raise();
    } else {
        overlay->show();
        overlay->raise();
    }
    // For example, the third new overlay becomes "NewOverlay 3", with the caption "FileOverlay
    // NewOverlay 3".
    overlay->SetFileName();
    overlay->SetNewForm();
    return overlay;
}

OverlayGraph* OverlayGraph::OpenOverlay(QMdiArea* area)
{
    Module1::OverlayWindowCount += 1;
    auto* overlay = new OverlayGraph;
    Module1::OverlayWindows.add(Module1::OverlayWindowCount, overlay);
    overlay->OverlayIndex = Module1::OverlayWindowCount;
    if (area) {
        QMdiSubWindow* sub = Zyl::AddSubWindow(area, overlay);
        Zyl::PlaceNewSubWindow(area, sub, sub->sizeHint());
    }
    // OpenOverlaySub runs file dialogs and notices. If the window is destroyed meanwhile, the
    // guard makes this return null instead of a dangling pointer.
    QPointer<OverlayGraph> guard(overlay);
    overlay->OpenOverlaySub();
    return guard.data();
}

QMdiArea* OverlayGraph::frameArea() const
{
    // A top-level window has no subwindow and therefore no area, so new and opened overlays from
    // it also become top-level.
    if (QMdiSubWindow* sub = subWindow())
        return sub->mdiArea();
    return nullptr;
}

void OverlayGraph::forgetMe()
{
    // Runs from both windowClosed and the destructor. A window that was never registered, with
    // OverlayIndex 0, removes nothing from the registry.
    if (m_doc && m_doc->OverlayIndex > 0)
        Module1::OverlayWindows.remove(m_doc->OverlayIndex);
    Module1::ActiveMeasurementWindow.forget(this);
}

void OverlayGraph::makeActive()
{
    // Pairs this window with its Interface in the active-window slot. The tool dialogs run
    // afterwards act on that pair.
    Module1::ActiveMeasurementWindow.set(this, m_graph.get());
}

OverlayGraphWindow& OverlayGraph::graph()
{
    return *m_graph;
}

void OverlayGraph::makeActiveWithCaption()
{
    makeActive();
    Module1::ActiveWindowCaption = windowTitle();
}

void OverlayGraph::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    // The shared caption follows this window only while this window is the active one.
    if (Module1::ActiveMeasurementWindow.refersTo(this))
        Module1::ActiveWindowCaption = caption;
}

// --- commands ---------------------------------------------------------------

void OverlayGraph::createCommands()
{
    m_commands = std::make_unique<Zyl::GraphCommands>(this, m_menuBar);
    Zyl::GraphCommands& c = *m_commands;
    // Wraps a member function pointer in a callable with no arguments that is bound to this
    // window.
    auto run = [this](void (OverlayGraph::*f)()) { return [this, f] { (this->*f)(); }; };
    Zyl::GraphWindowActions acts;
    acts.showView = [this](Zyl::ViewCode code, Zyl::ViewSwitch how) {
        // EntryKeepingActive switches the view without making this window the active one.
        ShowView(code, how == Zyl::ViewSwitch::EntryKeepingActive);
    };
    acts.curveFromMeasurement = run(&OverlayGraph::MeasNewCurve_Click);
    acts.curveFromFile = run(&OverlayGraph::AddCurve_Click);
    acts.axisLimits = run(&OverlayGraph::Horizontal_Click);
    acts.gating = run(&OverlayGraph::GatingBut_Click);
    acts.colours = run(&OverlayGraph::Colors_Click);
    acts.print = run(&OverlayGraph::PrintView);
    acts.properties = run(&OverlayGraph::PropertiesBut_Click);
    acts.newMeasurement = run(&OverlayGraph::NewMeasurement_Click);
    acts.coOrdinates = run(&OverlayGraph::CoOrdinatesTitle_Click);
    acts.colourMenu = run(&OverlayGraph::ColoursTitle_Click);
    acts.open = run(&OverlayGraph::OpenTitle_Click);
    acts.save = [this] { SaveTitle_Click(); };
    acts.saveAs = [this] { SaveAsTitle_Click(); };
    acts.printView = run(&OverlayGraph::PrintView);
    acts.exportData = run(&OverlayGraph::Export_Click);
    acts.copy = run(&OverlayGraph::Copytitle_Click);
    acts.propertiesEntry = run(&OverlayGraph::PropertiesTitle_Click);
    // c refers to *m_commands, which lives as long as the window, so capturing it by reference is
    // valid for as long as the menu exists.
    acts.ownOverlay = [&c, run](QMenu* overlay) {
        overlay->addAction(c.addCommand("AddCurve", tr("&Add Curve"), run(&OverlayGraph::AddCurve_Click)));
    };
    acts.newOverlay = [this] { NewOverlay(frameArea()); };
    acts.openOverlay = [this] { OpenOverlay(frameArea()); };
    // The help context depends on the view shown when help is asked for, not the view shown when
    // the menus were built.
    acts.helpContext = [this] { return Overlay::HelpContextOfView(GraphShown); };

    m_frameCommands =
        Zyl::AddMenus(c, m_menuBar, this, Zyl::GraphWindow::Overlay, acts, [this] { return frameArea(); });
    // The toolbar, left to right, as designed.
    Zyl::AddToolbar(c, Zyl::GraphWindow::Overlay, acts);
}

void OverlayGraph::updateButtons()
{
    // The document keeps the view buttons off once a down-sampled or
    // one-channel file came in, and the measured curve on while it holds
    // one file only.
    const Overlay::OverlayButtons& b = document().Buttons;
    Zyl::GraphWindowState state;
    // A cleared document flag turns its ruling on. The down-sampled ruling applies when either the
    // linear-response flag or the ETC flag is off.
    state.rule(Zyl::Ruling::NoMeasuredCurve, !b.MeasNewCurve);
    state.rule(Zyl::Ruling::DownSampledSamples, !b.LinFreqResp || !b.ETCBut);
    state.rule(Zyl::Ruling::OneChannelSamples, !b.SNBut);
    Zyl::UpdateCommands(*m_commands, Zyl::GraphWindow::Overlay, state);
}

void OverlayGraph::ShowView(std::int32_t viewCode, bool keepActive)
{
    if (!keepActive)
        makeActive();
    // GraphShown refers to the document's field, so the new code is in place before LoadGraphics
    // reads it.
    GraphShown = viewCode;
    LoadGraphics();
}

void OverlayGraph::OpenTitle_Click()
{
    const QString path = Zyl::AskOpenFileName(this, QStringLiteral("Open *.zyl File"), FileName,
                                              QStringLiteral("zyl files (*.zyl)|*.zyl"));
    if (path.isEmpty())
        return;
    // The measurement window reports a file it refuses itself and leaves
    // no window behind.
    if (Zyl::Frame().openMeasurementFile)
        Zyl::Frame().openMeasurementFile(path);
}

void OverlayGraph::openCoOrdinates()
{
    // Tool can return null, for example when no such tool window exists, and the dialog pointer
    // can become null after RunModal.
    QPointer<ToolWindow> dialog = Tool("CoOrdinates");
    if (!dialog)
        return;
    RunModal(dialog);
    // Later showings appear a third of the way down, under their own
    // caption.
    if (dialog) {
        // Falls back to the primary screen. The x position is kept, and y becomes a third of the
        // screen height, for example 360 on a 1080-pixel screen.
        const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
        if (screen)
            dialog->move(dialog->x(), screen->geometry().height() / 3);
        dialog->setWindowTitle(QStringLiteral("Co Ordinate Axis Range Selection"));
        dialog->raise();
    }
}

void OverlayGraph::CoOrdinatesTitle_Click()
{
    openCoOrdinates();
}

void OverlayGraph::Horizontal_Click()
{
    makeActiveWithCaption();
    openCoOrdinates();
}

void OverlayGraph::GatingBut_Click()
{
    makeActive();
    // The dialog can close this window, so the changed flag is set only if the window survived. It
    // is set whatever was done in the dialog.
    QPointer<OverlayGraph> self(this);
    RunModal(Tool("Overlayparms"));
    if (self)
        document().OverlayChanged = 1;
}

void OverlayGraph::MeasNewCurve_Click()
{
    makeActive();
    RunModal(Tool("OverlayUpdate"));
}

void OverlayGraph::Colors_Click()
{
    makeActive();
    RunModalRaised(Tool("ColorForm"));
}

void OverlayGraph::ColoursTitle_Click()
{
    RunModalRaised(Tool("ColorForm"));
}

void OverlayGraph::PropertiesBut_Click()
{
    makeActive();
    // The toolbar Properties marks the overlay changed before the dialog opens. The menu entry
    // below does not.
    document().OverlayChanged = 1;
    Module1::ActiveWindowCaption = windowTitle();
    RunModal(Tool("PropertiesForm"));
}

void OverlayGraph::PropertiesTitle_Click()
{
    makeActiveWithCaption();
    RunModal(Tool("PropertiesForm"));
}

void OverlayGraph::NewMeasurement_Click()
{
    makeActive();
    Zyl::FrameCommands::ShowAcquisitionWindow(false);
}

void OverlayGraph::Export_Click()
{
    // Clears ten export records, then copies the current curves into them, so the exporter sees
    // only this window's curves.
    Module1::ClearCurveRecords(Module1::ExportCurves, 10);
    makeActive();
    Zyl::CopyCurveRecords(document().CurrentCurves, Module1::ExportCurves);
    RunModal(Tool("DataExport"));
}

Zyl::ViewPictureSource OverlayGraph::pictureSource()
{
    return Zyl::OverlayPictureSourceOf(document());
}

void OverlayGraph::Copytitle_Click()
{
    makeActive();
    Zyl::CopyShownViewToClipboard(pictureSource());
}

void OverlayGraph::PrintView()
{
    Zyl::PrintShownView(pictureSource(), this);
}

// --- the document's commands ---------------------------------------------------

void OverlayGraph::SetFileName()
{
    FileName = QStringLiteral("NewOverlay ") + QString::number(Module1::NewOverlayCount);
    setCaption(QStringLiteral("FileOverlay ") + FileName);
}

void OverlayGraph::OpenOverlaySub()
{
    if (QMdiSubWindow* sub = subWindow())
        sub->show();
    show();
    raise();
    // Draws the still-empty view so the window shows before the file dialog opens over it.
    LoadGraphics();
    // Its showing placed the tool windows against the window before its
    // view set its buttons; the file dialog opens over it as it is now.
    QPointer<OverlayGraph> alive(this);
    Zyl::KeepToolWindowsClear(subWindow());
    OpenOverlayFile();
    if (!alive)
        return;
    // And against the window as its file left it.
    Zyl::KeepToolWindowsClear(subWindow());
    // Cleared whether or not a file was read, so a freshly opened window never asks to be saved.
    document().OverlayChanged = 0;
}

void OverlayGraph::OpenOverlayFile()
{
    const QString path = Zyl::AskOpenFileName(this, QStringLiteral("Open Overlay File"), FileName, kOlyFilter);
    if (path.isEmpty())
        return;
    // A file that cannot be used leaves the window with what it held (a
    // fresh window stays empty).
    const Overlay::OverlayReadResult result = Overlay::ReadOverlayFile(path, document());
    if (!result.ok) {
        Zyl::ShowWarning(result.message, result.cause);
        return;
    }
    FileName = path;
    m_ownFile = true;
    setCaption(QStringLiteral("File Overlays  ") + path);
    LoadGraphics();
    if (!result.notice.isEmpty())
        Zyl::ShowNotice(result.notice);
}

void OverlayGraph::AddCurve_Click()
{
    const QString path = Zyl::AskOpenFileName(this, QStringLiteral("Add Overlay Measurement"), QString(),
                                              QStringLiteral("overlay files (*.zyl)|*.zyl"));
    AddOverlayFile(path);
}

Overlay::AddHooks OverlayGraph::addHooks()
{
    Overlay::AddHooks hooks;
    // Qt override cursors stack, so each busy(true) from the add routines must be matched by a
    // busy(false).
    hooks.busyPointer = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return hooks;
}

void OverlayGraph::AddOverlayFile(const QString& path)
{
    showAddResult(Overlay::AddOverlayFile(document(), path, addHooks()));
}

bool OverlayGraph::AddNewMeasuredCurve()
{
    const Overlay::AddOutcome outcome =
        Overlay::AddNewMeasuredCurve(document(), Module1::MicImpulse, Module1::ReferenceImpulse, addHooks());
    showAddResult(outcome);
    return outcome == Overlay::AddOutcome::Added;
}

void OverlayGraph::showAddResult(Overlay::AddOutcome outcome)
{
    // Buttons are refreshed after every outcome. Only an added curve redraws the window and shows
    // it.
    updateButtons();
    if (outcome != Overlay::AddOutcome::Added)
        return;
    // Any exception from drawing or showing ends here as a notice and goes no further.
    try {
        LoadGraphics();
        if (QMdiSubWindow* sub = subWindow())
            sub->show();
        show();
    } catch (...) {
        Zyl::ShowNotice(QStringLiteral("error 2237"));
    }
}

bool OverlayGraph::writeTo(const QString& path)
{
    QString error;
    if (Overlay::WriteOverlayFile(document(), path, &error))
        return true;
    Zyl::ShowWarning(QStringLiteral("The overlay could not be saved to ") + path + QStringLiteral(": ") + error);
    return false;
}

bool OverlayGraph::SaveTitle_Click()
{
    // A window with no file (a new overlay, an Open cancelled or refused)
    // asks for one.
    return SaveToOwnFile(
        FileName, [this] { return SaveAsTitle_Click(); }, [this](const QString& path) { return writeTo(path); });
}

bool OverlayGraph::SaveAsTitle_Click()
{
    // Cancel at the overwrite question asks for a name again, and No ends without saving. FileName
    // takes the chosen path before that question, so it keeps the new path even after No or a
    // failed write.
    for (;;) {
        const QString path = Zyl::AskSaveFileName(this, QStringLiteral("Save Overlay"), FileName, kOlyFilter);
        if (path.isEmpty())
            return false;
        FileName = path;
        if (Module1::FileExists(path)) {
            const Zyl::MsgAnswer a =
                Zyl::AskWarning(path + QStringLiteral(" Already Exists, Overwrite ?"), Zyl::MsgButtons::YesNoCancel);
            if (a == Zyl::MsgAnswer::Cancel)
                continue;
            if (a != Zyl::MsgAnswer::Yes)
                return false;
        }
        if (!writeTo(path))
            return false;
        m_ownFile = true;
        setCaption(FileName);
        return true;
    }
}

bool OverlayGraph::QueryUnload(bool frameClosing)
{
    // Only the value 1 counts as an unsaved change; any other value lets the close go ahead
    // without asking.
    if (document().OverlayChanged != 1)
        return true;
    const Zyl::MsgAnswer answer =
        Zyl::AskWarning(QStringLiteral("Save ") + FileName + QStringLiteral(" ?"), Zyl::MsgButtons::YesNoCancel);
    if (answer == Zyl::MsgAnswer::No)
        return true;
    if (answer != Zyl::MsgAnswer::Yes)
        return false;
    // The dialog confirms an overwrite itself: the close never replaces a
    // file unasked.
    const QString path = Zyl::AskSaveFileName(this, QStringLiteral("Save Overlay"), FileName, kOlyFilter,
                                              Zyl::FileDialogKind::SaveReplacing);
    // Cancelling the save dialog lets a frame shutdown go on closing this window. An ordinary
    // close keeps the window open.
    if (path.isEmpty())
        return frameClosing;
    if (!writeTo(path))
        return false;
    FileName = path;
    document().CurrentView.Metafile = 0;
    return true;
}

bool OverlayGraph::CloseAllForShutdown()
{
    // The list is copied first because each window that closes removes itself from the registry.
    const std::vector<OverlayGraph*> windows = Module1::OverlayWindows.windows();
    return CloseAllAsked({windows.begin(), windows.end()});
}

// --- editing through the interface ------------------------------------------------

QString OverlayGraph::GetCurveCount() const
{
    return QString::number(m_doc->CurveCount);
}

QString OverlayGraph::GetTitle(std::int32_t CurveNo) const
{
    return Zyl::FromLatin1(Overlay::GetTitle(*m_doc, CurveNo));
}

void OverlayGraph::UpdateOverlay(std::int32_t CurveNo, const QString& Title, float LevelChange)
{
    // The redraw happens only when the document reports that it changed.
    if (Overlay::UpdateOverlay(document(), CurveNo, Zyl::ToLatin1(Title), LevelChange))
        LoadGraphics();
}

std::int32_t OverlayGraph::DeleteOverlayCurve(std::int32_t CurveNumber)
{
    const std::int32_t result = Overlay::DeleteOverlayCurve(document(), CurveNumber);
    // 1 means a curve was deleted, so the window redraws. Any other code goes back to the caller
    // unchanged.
    if (result == 1)
        LoadGraphics();
    return result;
}

// --- display ------------------------------------------------------------------

std::int32_t OverlayGraph::LowerX()
{
    return Overlay::LowerX(document());
}
std::int32_t OverlayGraph::UpperX()
{
    return Overlay::UpperX(document());
}
std::int32_t OverlayGraph::LowerY()
{
    return Overlay::LowerY(document());
}
std::int32_t OverlayGraph::UpperY()
{
    return Overlay::UpperY(document());
}
std::int16_t OverlayGraph::GetLog()
{
    return Overlay::GetLog(document());
}

void OverlayGraph::SetAxisLimits(std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY,
                                 bool log)
{
    Overlay::SetAxisLimits(document(), lowerX, upperX, lowerY, upperY, log);
}

void OverlayGraph::SetAllAxisLimits(std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY,
                                    bool log)
{
    Overlay::SetAllAxisLimits(document(), lowerX, upperX, lowerY, upperY, log);
}

void OverlayGraph::LoadGraphics()
{
    // Both branches redraw the canvas. Only a successful load also copies the new curves to the
    // export records.
    if (Overlay::LoadGraphics(document())) {
        m_plot->drawGraph();
        Zyl::CopyCurveRecords(document().CurrentCurves, Module1::ExportCurves);
    } else {
        m_plot->drawGraph();
    }
}

void OverlayGraph::RefreshGraph()
{
    Overlay::OverlayDocument& d = document();
    // The marker is hidden before the view is reloaded, so it is not left over a curve that may
    // have moved.
    m_plot->hideMarker();
    Overlay::RefreshView(d);
    m_plot->drawGraph();
}

void OverlayGraph::SetUpGraphics()
{
    Overlay::SetUpGraphics(document());
    m_plot->drawGraph();
}

void OverlayGraph::focusPicture1()
{
    // The null check covers a call made before the canvas exists.
    if (m_plot)
        m_plot->setFocus();
}

// --- window events --------------------------------------------------------------

void OverlayGraph::windowClosed()
{
    // Unregisters as soon as the window closes. The destructor calls forgetMe again later.
    forgetMe();
}

void OverlayGraph::plotPlaced()
{
    m_plot->hideMarker();
}

void OverlayGraph::windowActivated()
{
    makeActiveWithCaption();
}

void OverlayGraph::windowFocused()
{
    // On focus the picture is repainted first and then the graph is redrawn.
    m_plot->repaintPicture();
    m_plot->redrawGraph();
}
