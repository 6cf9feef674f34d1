#include "document/ui/MainGraph.h"

#include "ui/Dialogs.h"
#include "ui/FrameCommands.h"
#include "ui/GraphCommands.h"
#include "ui/WindowLifetime.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"
#include "analysis/CalibrationFromMeasurement.h"
#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "analysis/Waterfall.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/AudioModule.h"
#include "acquisition/SequentialTakes.h"
#include "acquisition/SplCalibration.h"
#include "document/Axes.h"
#include "ui/GraphCanvas.h"
#include "display/ShownView.h"
#include "display/WaterfallRenderer.h"
#include "document/CurveSets.h"
#include "document/HandOver.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/ViewTable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <vector>

namespace {

// Colour-table entries are 0x00BBGGRR.
QColor tableColour(std::int32_t entry)
{
    return QColor(entry & 0xFF, (entry >> 8) & 0xFF, (entry >> 16) & 0xFF);
}

std::uint32_t tableColourRgb(std::int32_t entry)
{
    return tableColour(entry).rgba();
}

const QString kSaveTitle = QStringLiteral("Save *.zyl File");
const QString kOpenTitle = QStringLiteral("Open *.zyl File");

} // namespace

MainGraph::MainGraph(QWidget* parent) : Zyl::GraphWindowWidget(parent), m_doc(std::make_unique<MeasurementDocument>())
{
    Zyl::SetDeleteOnClose(this);
    // A new measurement's made-up name is a file in the start folder that
    // Save writes to as it stands.
    m_ownFile = true;
    buildLayout();
    createCommands();
    createDeveloperCommand();
    Form_Load();
}

MainGraph::~MainGraph()
{
    // A window destroyed without a close (its parent went first) must not
    // leave the reference to it behind.
    Module1::ActiveMeasurementWindow.forget(this);
}

void MainGraph::buildLayout()
{
    m_menuBar = new QMenuBar(this);
    // The menus show in the frame's menu bar while this window is active
    // (ui/DocumentMenus.h), never inside the window. The plot is placed by
    // resizeEvent, which keeps its size below the minimum window sizes.
    m_menuBar->hide();

    m_plot = new GraphCanvas(this);
    // The canvas asks for the view whenever it draws, so a document
    // replaced after a refused file is never read through a stale pointer.
    m_plot->setViewSource([this] {
        MeasurementDocument& doc = document();
        // A waterfall has no two-dimensional record: without one, a frame
        // or curve redraw still pending from the view shown before can
        // never paint over the waterfall.
        const bool waterfall = Zyl::IsWaterfallView(doc.GraphShown);
        return Zyl::ShownView{waterfall ? nullptr : &doc.ShownViewRecord, doc.ShownCurves, doc.GraphShown,
                              doc.FormConfig.PsycOnOff};
    });
    // Draws the stored slices only: computing is LoadGraphics' and the
    // panels' part, so a repaint never calls the library.
    m_plot->setWaterfallDrawer([this](QPainter& painter, const QRect& area) {
        Zyl::PaintWaterfallView(painter, area, document(), Module1::ColourTable);
    });
}

void MainGraph::Form_Load()
{
    MeasurementDocument& doc = document();
    m_plot->stopCursorTimers();
    doc.FormSampleFrequency = 0;
    doc.fileOpenConst = 0;
    doc.SequentialTrue = 0;
    makeActive();
    doc.TDLFDone = 0;
    doc.TDCSDDone = 0;
    doc.ShownViewRecord.GridColour = tableColourRgb(Module1::ColourTable[2]);
    doc.ShownViewRecord.BackColour = tableColourRgb(Module1::ColourTable[1]);
    doc.ShownViewRecord.TextColour = 0xff000000u;
    SetUpGraphics();
}

void MainGraph::makeActive()
{
    Module1::ActiveMeasurementWindow.set(this, this);
    Module1::ActiveWindowCaption = windowTitle();
}

// --- creation ---------------------------------------------------------------

MainGraph* MainGraph::AddMeasurementWindow(QMdiArea* area)
{
    Module1::MeasurementWindowCount += 1;
    const int number = Module1::MeasurementWindowCount;
    auto* window = new MainGraph;
    window->Index() = number;
    Module1::MeasurementWindows.add(number, window);
    if (area) {
        QMdiSubWindow* sub = Zyl::AddSubWindow(area, window);
        // Cascaded from the last window, so it never covers that one.
        Zyl::PlaceNewSubWindow(area, sub, sub->sizeHint());
        sub->hide();
        connect(sub, &QMdiSubWindow::windowStateChanged, window, [window](Qt::WindowStates, Qt::WindowStates now) {
            if (now & Qt::WindowActive)
                window->makeActive();
        });
    }
    return window;
}

MainGraph* MainGraph::OpenMeasurementFile(QMdiArea* area, const QString& path, bool byWindowCommand)
{
    MainGraph* window = AddMeasurementWindow(area);
    window->FileName() = path;
    if (!window->OpenFile(window->FileName()))
        return nullptr;
    window->setCaption(window->FileName());
    window->showWindow();
    window->saved() = -1;
    if (byWindowCommand)
        window->fileOpenConst() = 1;
    window->SetNewForm();
    // Against the window as its file left it, not as it showed.
    Zyl::KeepToolWindowsClear(window->subWindow());
    return window;
}

bool MainGraph::CloseAllForShutdown()
{
    const std::vector<MainGraph*> windows = Module1::MeasurementWindows.windows();
    return CloseAllAsked({windows.begin(), windows.end()});
}

void MainGraph::showWindow()
{
    if (QMdiSubWindow* sub = subWindow())
        sub->show();
    show();
}

void MainGraph::setCaption(const QString& caption)
{
    setWindowTitle(caption);
    if (Module1::ActiveMeasurementWindow.refersTo(this))
        Module1::ActiveWindowCaption = caption;
}

// --- file -------------------------------------------------------------------

bool MainGraph::OpenFile()
{
    return OpenFile(FileName());
}

bool MainGraph::OpenFile(const QString& path)
{
    Zyl::MeasurementReadOptions options;
    // A file of the earlier layout keeps no axis groups: its views start
    // from the window's defaults.
    options.setUpDefaultViews = [](ViewRecordArray& views) {
        ViewRecord shown;
        Zyl::SetUpGraphics(views, shown, Zyl::RT60Mode);
    };
    // The reader leaves the document untouched when it refuses the file, so
    // a refused file leaves nothing half-read behind.
    const Zyl::MeasurementReadResult result = Zyl::ReadMeasurementFile(path, document(), options);
    if (!result.ok) {
        Zyl::ShowNotice(result.message.isEmpty() ? Zyl::MeasurementFileError : result.message, result.cause);
        discardAfterFailedOpen();
        return false;
    }
    if (!result.notice.isEmpty())
        Zyl::ShowNotice(result.notice);
    // A file is never a new measurement: no sequential takes on it.
    const MeasurementConfig& config = document().FormConfig;
    m_commandState.rule(Zyl::Ruling::NotNewMeasurement);
    m_commandState.rule(Zyl::Ruling::OneChannelSamples, config.TwoChannel == 0);
    m_commandState.rule(Zyl::Ruling::DownSampledSamples, document().FormDownSampleFactor > 1);
    if (config.FileAverage == 1)
        m_commandState.sequentialShown = false;
    updateActions();
    RecalculateImpulse();
    GraphShown() = Zyl::ImpulseView;
    LoadGraphics();
    ReSetRTLimitsAndTitles();
    FixFormInfo();
    SetNewForm();
    saved() = -1;
    showWindow();
    return true;
}

void MainGraph::discardAfterFailedOpen()
{
    Module1::MeasurementWindows.remove(Index());
    Module1::ActiveMeasurementWindow.forget(this);
    m_doc = std::make_unique<MeasurementDocument>();
    m_closeAgreed = true;
    if (QMdiSubWindow* sub = subWindow()) {
        sub->hide();
        Zyl::DeleteLater(sub);
    } else {
        hide();
        Zyl::DeleteLater(this);
    }
}

void MainGraph::OpenTitle_Click()
{
    const QString path = Zyl::AskOpenFileName(this, kOpenTitle, FileName(), Zyl::MeasurementFileFilter);
    if (path.isEmpty())
        return;
    QMdiArea* area = nullptr;
    if (QMdiSubWindow* sub = subWindow())
        area = sub->mdiArea();
    OpenMeasurementFile(area, path, true);
}

void MainGraph::LoadFromBuffers()
{
    Zyl::NewMeasurementHandOver handOver;
    handOver.MicImpulse = Module1::MicImpulse;
    handOver.ReferenceImpulse = Module1::ReferenceImpulse;
    handOver.SampleDelay = Module1::SampleDelay;
    handOver.DownSampleFactor = Module1::DownSampleFactor;
    handOver.SPLCalibrated = Module1::SPLCalibrated;
    handOver.RefAverageSPL = Module1::RefAverageSPL;
    handOver.RefLowAverageSPL = Module1::RefLowAverageSPL;
    handOver.MicCalibration = &Module1::MicCalibration;
    handOver.NewMeasurementConfig = &Module1::NewMeasurementConfig;
    handOver.SampleFrequency = Module1::SampleFrequency;
    LoadFromBuffers(handOver);
}

void MainGraph::LoadFromBuffers(const Zyl::NewMeasurementHandOver& handOver)
{
    makeActive();
    Zyl::LoadFromBuffers(document(), handOver);
    m_commandState.rule(Zyl::Ruling::DownSampledSamples, document().FormDownSampleFactor > 1);
    updateActions();
}

void MainGraph::FixFormInfo()
{
    MeasurementDocument& doc = document();
    Zyl::FixFormInfo(doc, Module1::MicCalibrationPath);
    const bool lowFrequency = doc.FormDownSampleFactor > 1;
    const bool averaged = doc.FormConfig.FileAverage == 1;
    m_commandState.rule(Zyl::Ruling::DownSampled, lowFrequency);
    m_commandState.rule(Zyl::Ruling::AveragedDownSampled, averaged && lowFrequency);
    m_commandState.rule(Zyl::Ruling::Averaged, averaged);
    m_commandState.rule(Zyl::Ruling::OneChannel, doc.FormConfig.TwoChannel == 0);
    if (averaged) {
        m_commandState.sequentialShown = false;
        const Zyl::ViewInfo* shown = Zyl::FindView(doc.GraphShown);
        if (!shown || !shown->gatingWhenAveraged)
            m_commandState.gatingEnabled = false;
    }
    updateActions();
    update();
}

bool MainGraph::writeTo(const QString& path)
{
    Module1::FileSampleBuffer = Zyl::PackImpulseBlock(document());
    QString error;
    if (!Zyl::WriteMeasurementFile(document(), path, &error)) {
        Zyl::ShowWarning(tr("%1 could not be saved: %2").arg(path, error));
        return false;
    }
    saved() = -1;
    return true;
}

bool MainGraph::SaveTitle_Click()
{
    if (saved() != 0)
        return false;
    return SaveToOwnFile(
        FormFileName(), [this] { return SaveAsTitle_Click(); }, [this](const QString& path) { return writeTo(path); });
}

bool MainGraph::SaveAsTitle_Click()
{
    for (;;) {
        // Save As asks its own overwrite question; a second one from the
        // dialog would only repeat it.
        const QString path = Zyl::AskSaveFileName(this, kSaveTitle, FormFileName(), Zyl::MeasurementFileFilter);
        if (path.isEmpty())
            return false;
        Zyl::MsgAnswer answer = Zyl::MsgAnswer::Yes;
        if (Module1::FileExists(path))
            answer =
                Zyl::AskWarning(path + QStringLiteral(" Already Exists, Overwrite ?"), Zyl::MsgButtons::YesNoCancel);
        if (answer == Zyl::MsgAnswer::Cancel)
            continue;
        // A refused overwrite keeps the window's own paths: otherwise the
        // close question and File > Save would later target the very file
        // the user just protected.
        if (answer != Zyl::MsgAnswer::Yes)
            return false;
        if (!writeTo(path))
            return false;
        FileName() = path;
        FormFileName() = path;
        setCaption(path);
        return true;
    }
}

// --- closing ----------------------------------------------------------------

bool MainGraph::QueryUnload(bool frameClosing)
{
    if (saved() != 0)
        return true;
    const Zyl::MsgAnswer answer =
        Zyl::AskWarning(QStringLiteral("Save ") + FileName() + QStringLiteral(" ?"), Zyl::MsgButtons::YesNoCancel);
    if (answer == Zyl::MsgAnswer::No)
        return true;
    if (answer != Zyl::MsgAnswer::Yes)
        return false;
    // The save offered on close asks nothing of its own, so the dialog is
    // the one place that can still warn before a file is replaced.
    const QString path = Zyl::AskSaveFileName(this, kSaveTitle, FileName(), Zyl::MeasurementFileFilter,
                                              Zyl::FileDialogKind::SaveReplacing);
    if (path.isEmpty())
        return frameClosing;
    // A failed write keeps the window with its data, during the shutdown
    // too (which then stops): losing a measurement silently is worse.
    if (!writeTo(path))
        return false;
    FileName() = path;
    document().ShownViewRecord.Metafile = 0;
    return true;
}

void MainGraph::windowClosed()
{
    Form_Unload();
}

void MainGraph::Form_Unload()
{
    Module1::MeasurementWindows.remove(Index());
    Module1::ActiveMeasurementWindow.forget(this);
}

// --- window events ------------------------------------------------------------

void MainGraph::windowActivated()
{
    makeActive();
}

void MainGraph::windowFocused()
{
    makeActive();
    if (Zyl::IsWaterfallView(GraphShown())) {
        LoadGraphics();
    } else {
        m_plot->repaintPicture();
        m_plot->redrawGraph();
    }
}

// --- views --------------------------------------------------------------------

void MainGraph::ShowGraphControlPanel(std::span<const CurveRecord> curveSet)
{
    Module1::ActiveWindowCaption = windowTitle();
    if (!curveSet.empty() && curveSet[0].CurveCount != 0)
        return;
    openViewPanel();
}

float MainGraph::GetShownGateTime()
{
    const MeasurementDocument& doc = document();
    const Zyl::ViewInfo* view = Zyl::FindView(GraphShown());
    switch (view ? view->gate : Zyl::ViewGate::None) {
    case Zyl::ViewGate::Linear:
        return doc.FormConfig.LinearGateTime;
    case Zyl::ViewGate::FractionalOctave:
        return static_cast<float>(doc.FormConfig.LogGateTime);
    case Zyl::ViewGate::LowFrequency:
        return doc.FormConfig.LowFreqGateTime;
    case Zyl::ViewGate::ReverberationEnd:
        return static_cast<float>(doc.FormConfig.RTFinish);
    case Zyl::ViewGate::Phase:
        return doc.FormConfig.PhaseGateTime;
    case Zyl::ViewGate::CumulativeDecay:
        return doc.FormConfig.CSDGateTime;
    case Zyl::ViewGate::HighFrequencyWaterfall:
        return doc.CSDTDGateTime;
    case Zyl::ViewGate::LowFrequencyWaterfall:
        return doc.LFTDGateTime;
    case Zyl::ViewGate::None:
        break;
    }
    return 0.0f;
}

void MainGraph::SetUpGraphics()
{
    MeasurementDocument& doc = document();
    Zyl::SetUpGraphics(doc.ViewRecords, doc.ShownViewRecord, doc.RTControlMode);
    GraphShown() = Zyl::ImpulseView;
    LoadGraphics();
}

void MainGraph::SetAxisLimits(std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY,
                              bool log)
{
    MeasurementDocument& doc = document();
    Zyl::SetAxisLimits(doc.ViewRecords, doc.ShownViewRecord, doc.GraphShown, doc.RTControlMode, lowerX, upperX, lowerY,
                       upperY, log);
}

void MainGraph::LoadGraphics()
{
    MeasurementDocument& doc = document();
    if (Zyl::LoadShownView(doc.ViewRecords, doc.ShownViewRecord, doc.GraphShown, CurveSetOfView(doc, doc.GraphShown),
                           doc.ShownCurves)) {
        // drawGraph prepares the record and the curves at once; the export
        // copy must hold what the drawing left in them.
        m_plot->drawGraph();
        Zyl::CopyCurveArray(doc.ShownCurves, Module1::ExportCurves);
    } else if (Zyl::IsWaterfallView(doc.GraphShown)) {
        m_plot->hideMarker();
        // A waterfall whose flag was cleared is computed from the current
        // data first; a set flag leaves the stored slices to be drawn.
        Analysis::RecalculateTDGraphics(doc, doc.GraphShown);
        m_plot->drawGraph();
    }
}

void MainGraph::RefreshGraph()
{
    MeasurementDocument& doc = document();
    Zyl::RefreshShownView(doc.ViewRecords, doc.ShownViewRecord, doc.GraphShown);
    m_plot->drawGraph();
}

void MainGraph::focusPicture1()
{
    if (m_plot)
        m_plot->setFocus();
}

// --- analyses -----------------------------------------------------------------

Analysis::AnalysisHooks MainGraph::analysisHooks()
{
    Analysis::AnalysisHooks hooks;
    QPointer<MainGraph> self(this);
    hooks.loadGraphics = [self] {
        if (self)
            self->LoadGraphics();
    };
    hooks.busyPointer = [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    hooks.saveAs = [self](const QString& title, const QString& fileName, const QString& filter) {
        return Zyl::AskSaveFileName(self.data(), title, fileName, filter, Zyl::FileDialogKind::SaveReplacing);
    };
    return hooks;
}

void MainGraph::AlignImpulse(std::int32_t n)
{
    Analysis::AlignImpulse(document(), n);
}
void MainGraph::ReversePhase()
{
    Analysis::ReversePhase(document());
}
void MainGraph::SetLowConfiguration()
{
    Analysis::SetLowConfiguration(document().FormConfig);
}
void MainGraph::RecalculateImpulse()
{
    Analysis::RecalculateImpulse(document(), Analysis::InterfaceWork(), analysisHooks());
}
void MainGraph::RecalculateLinearFrequency()
{
    Analysis::RecalculateLinearFrequency(document());
}
void MainGraph::RecalcLog()
{
    Analysis::RecalcLog(document());
}
void MainGraph::RecalculateLF()
{
    Analysis::RecalculateLF(document());
}
void MainGraph::RecalculateRT()
{
    Analysis::RecalculateRT(document());
}
void MainGraph::RecalculateETC()
{
    Analysis::RecalculateETC(document());
}
void MainGraph::RecalculatePhase()
{
    Analysis::RecalculatePhase(document());
}
void MainGraph::RecalculateCSD()
{
    Analysis::RecalculateCSD(document());
}

bool MainGraph::sequentialTake(bool lowFrequency)
{
    Acquisition::SequentialTake t;
    t.microphone = Module1::MicRecordBuffer.data();
    t.reference = Module1::ReferenceRecordBuffer.data();
    t.frames = AudioModule::RecordBufferDescriptor().frameCount;
    t.sampleRate = Module1::SampleFrequency;
    t.signalType = Module1::NewMeasurementConfig.TestSignalDistribution;
    t.spl = Acquisition::SplCalibrationInForce();
    const Acquisition::SequentialOutcome out = lowFrequency ? Acquisition::SequentialLowFrequencyTake(document(), t)
                                                            : Acquisition::SequentialFullRangeTake(document(), t);
    unsetCursor();
    if (!out.ok) {
        Zyl::ShowNotice(out.message.isEmpty() ? QStringLiteral("error 3526") : out.message);
        return false;
    }
    saved() = 0;
    FixFormInfo();
    return true;
}

bool MainGraph::SequentialFHTForm()
{
    return sequentialTake(false);
}
bool MainGraph::SequentialLowFHTForm()
{
    return sequentialTake(true);
}

bool MainGraph::HalfDuplexFormCDProcessing()
{
    const Acquisition::SequentialOutcome out = Acquisition::SequentialTestCdTake(
        document(), Module1::MicRecordBuffer.data(), AudioModule::RecordBufferDescriptor().frameCount,
        Module1::SampleFrequency, Acquisition::CurrentCdCalibration(), Module1::CDCalibrationLoaded == 1);
    if (!out.ok) {
        Zyl::ShowNotice(out.message);
        return false;
    }
    saved() = 0;
    FixFormInfo();
    return true;
}

void MainGraph::UpdateSequentialGraph()
{
    Analysis::UpdateSequentialGraph(document(), analysisHooks());
}
void MainGraph::ClearNonSequential()
{
    Analysis::ClearNonSequential(document());
}

void MainGraph::CreateReferenceCalibrationFile()
{
    Analysis::CreateReferenceCalibrationFile(document(), analysisHooks());
}

void MainGraph::CreateSmoothedCalibrationFile()
{
    Analysis::CreateSmoothedCalibrationFile(document(), analysisHooks());
}

void MainGraph::ReSetRTLimitsAndTitles()
{
    Analysis::ReSetRTLimitsAndTitles(document(), analysisHooks());
}
