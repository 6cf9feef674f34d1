// The acquisition window end to end through the virtual room, as a user
// meets it: File > New Measurement > Normal Transfer Function, Start,
// Analyze (or Auto), and the new measurement window with its views. Also
// the faults the window mends: analyses only of its own recording, a
// changed noise shape, a failed start, a failed hand-over; the level
// check, the calibration file and the windows it opens.

#include "acquisition/AcquisitionState.h"
#include "platform/files/QtSettingsFolder.h"
#include "acquisition/AudioModule.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/MeasurementHandOver.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "acquisition/TestSignals.h"
#include "document/ui/MainGraph.h"
#include "document/ui/MeasurementWindowFactory.h"
#include "app/ORV_32.h"
#include "ui/Windows.h"
#include "distortion/ui/PSDForm.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "platform/velk/VirtualRoom.h"
#include "support/DialogSeam.h"
#include "support/Grab.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPointer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace {

QApplication* g_app = nullptr;

void App()
{
    static int argc = 1;
    static char name[] = "test_acquisition";
    static char* argv[] = {name, nullptr};
    if (!g_app) {
        QStandardPaths::setTestModeEnabled(true);
        static const Files::QtSettingsFolder
            qtSettings; // as the program: Qt keeps nothing in the user's QtProject.conf
        g_app = new QApplication(argc, argv);
    }
}

template <class Pred>
bool WaitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

void NoModal(QDialog*) {}

Velk::VirtualRoomSettings anechoic(int latency)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 10.0;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = latency;
    return s;
}

int peakIndex(const std::vector<std::int16_t>& x, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(x[static_cast<std::size_t>(i)]) > std::abs(x[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

class Acquire : public ::testing::Test {
protected:
    void SetUp() override
    {
        App();
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        Zyl::Dialogs().modal = &NoModal;
        Zyl::Dialogs().file = &ZylTest::CancelFile;
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(anechoic(700));
        m_frame = std::make_unique<ORV_32>();
        Module1::StartDirectory = m_start.path();
        Module1::SampleFrequency = 48000;
        Module1::NewMeasurementConfig.TestSignalDistribution = 0;
    }
    void TearDown() override
    {
        Velk::SetVirtualRoomFaults({});
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            w->closeWithoutQuestion();
        QCoreApplication::processEvents();
        m_frame.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // File > New Measurement > Normal Transfer Function.
    RecPlayfrm* open()
    {
        m_frame->FFR_Click();
        return Zyl::ToolWindows().get<RecPlayfrm>();
    }

    static void choose(RecPlayfrm* rec, bool longSignal, bool low)
    {
        (longSignal ? rec->longButton() : rec->shortButton())->click();
        (low ? rec->lowFrequencyButton() : rec->fullRangeButton())->click();
    }

    // Start, then wait for the completion to have been handled.
    static bool record(RecPlayfrm* rec)
    {
        rec->startButton()->click();
        return WaitFor([] { return Module1::RecordBusy == 0 && Module1::PlayBusy == 0; }) &&
               WaitFor([rec] { return rec->startButton()->isEnabled(); });
    }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    ZylTest::DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
};

struct EndToEndCase {
    const char* name;
    bool longSignal;
    bool low;
    int kind;
    int rate;
    int latency;
    bool autoAnalyze;
};

class AcquireEndToEnd : public Acquire, public ::testing::WithParamInterface<EndToEndCase> {};

// A measurement becomes a window named as a new test, with both impulses
// `pre` samples in, the acoustic delay, and the views of its kind filled.
TEST_P(AcquireEndToEnd, MeasurementBecomesAFilledWindow)
{
    const EndToEndCase c = GetParam();
    Velk::SetVirtualRoomSettings(anechoic(c.latency));
    Module1::SampleFrequency = c.rate;
    Module1::NewMeasurementConfig.TestSignalDistribution = c.kind;
    RecPlayfrm* rec = open();
    ASSERT_NE(rec, nullptr);
    EXPECT_FALSE(rec->autoBox()->isChecked());
    EXPECT_FALSE(rec->analyzeButton()->isEnabled());
    choose(rec, c.longSignal, c.low);
    if (c.autoAnalyze)
        rec->autoBox()->click();
    Zyl::RecordingMessages messages;
    const int before = Module1::MeasurementWindows.count();
    ASSERT_TRUE(record(rec));
    if (!c.autoAnalyze) {
        ASSERT_TRUE(rec->analyzeButton()->isEnabled());
        rec->analyzeButton()->click();
    }
    EXPECT_FALSE(rec->analyzeButton()->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    ASSERT_EQ(Module1::MeasurementWindows.count(), before + 1);
    MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isHidden());

    const QString name =
        QDir(m_start.path())
            .filePath(QStringLiteral("NewTest_ %1%2").arg(Module1::NewTestNumber).arg(c.low ? ".LF.zyl" : ".zyl"));
    EXPECT_EQ(w->FileName(), name);
    EXPECT_EQ(w->FormFileName(), name);
    EXPECT_EQ(w->windowTitle(), name);

    MeasurementDocument& doc = w->document();
    const int factor = c.low ? 64 : 1;
    const int m = c.low ? (c.longSignal ? 4096 : 1024) : (c.longSignal ? 262144 : 32768);
    const int pre = Zyl::RoundHalfEven(c.rate * 0.05 / factor);
    EXPECT_EQ(doc.GetDownSampleFactor(), factor);
    EXPECT_EQ(doc.GetSampleFrequency(), c.rate);
    EXPECT_EQ(doc.MLSLength, m);
    EXPECT_EQ(peakIndex(doc.SystemSamples, m), pre);
    EXPECT_EQ(peakIndex(doc.ReferenceSamples, m), pre);
    const int acoustic = Zyl::RoundHalfEven(0.01 * c.rate);
    if (c.low)
        EXPECT_NEAR(doc.FormSampleDelay, acoustic / 64.0, c.rate == 48000 ? 1.0 : 1.5);
    else
        EXPECT_EQ(doc.FormSampleDelay, acoustic);
    EXPECT_EQ(doc.SequentialTrue, !c.low && !c.longSignal ? 1 : 0);
    EXPECT_EQ(doc.GraphShown, c.low ? 4 : 1); // low frequency ends on its own view

    EXPECT_GT(doc.ImpulseCurves[0].CurveCount, 0);
    EXPECT_GT(doc.PhaseCurves[0].CurveCount, 0);
    EXPECT_GT(doc.ETCCurves[0].CurveCount, 0);
    EXPECT_GT(doc.LogCurves[0].CurveCount, 0);
    EXPECT_GT(doc.LFCurves[0].CurveCount, 0);
    EXPECT_EQ(doc.CSDCurves[0].CurveCount > 0, !c.low);
    EXPECT_EQ(doc.LinearCurves[0].CurveCount > 0, !c.low);
    // The hand-over globals are empty again.
    EXPECT_EQ(Module1::MicImpulse[static_cast<std::size_t>(pre)], 0);

    if (std::getenv("ZYL_GRAB") && c.longSignal && !c.low && c.kind == 0) {
        m_frame->resize(1100, 800);
        m_frame->show();
        if (QMdiSubWindow* sub = w->subWindow())
            sub->showMaximized();
        QCoreApplication::processEvents();
        w->LoadGraphics();
        QCoreApplication::processEvents();
        ZylTest::SaveGrab(m_frame->grab(), QStringLiteral("acquire-window.png"));
        m_frame->hide();
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, AcquireEndToEnd,
                         ::testing::Values(EndToEndCase{"LongFullMls", true, false, 0, 48000, 700, false},
                                           EndToEndCase{"ShortFullSweepAuto", false, false, 1, 48000, 3000, true},
                                           EndToEndCase{"LongLowSweep", true, true, 1, 48000, 0, false},
                                           EndToEndCase{"ShortLowMls44k", false, true, 0, 44100, 700, true}),
                         [](const ::testing::TestParamInfo<EndToEndCase>& info) {
                             return std::string(info.param.name);
                         });

// During a run the length, bandwidth and test-signal groups are disabled,
// so no choice shows that the next Start would not use; Escape then only
// hides the window: it stays loaded, takes its completion and restores the
// pointer, and the groups come back with the buttons.
TEST_F(Acquire, ChoicesWaitForTheRunAndEscapeKeepsTheRun)
{
    Velk::VirtualRoomSettings room = anechoic(700);
    room.extraDelayMs = 150;
    Velk::SetVirtualRoomSettings(room);
    RecPlayfrm* rec = open();
    ASSERT_NE(rec, nullptr);
    QPointer<RecPlayfrm> guard(rec);
    rec->show();
    for (int g = 0; g < 3; ++g)
        EXPECT_TRUE(rec->choiceGroup(g)->isEnabled()) << g;

    rec->startButton()->click();
    ASSERT_NE(Module1::RecordBusy, 0);
    for (int g = 0; g < 3; ++g)
        EXPECT_FALSE(rec->choiceGroup(g)->isEnabled()) << g;
    EXPECT_NE(QApplication::overrideCursor(), nullptr);
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(rec->grab(), QStringLiteral("acquisition-running.png"));

    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(rec, &press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(guard) << "Escape destroyed the window during its run";
    EXPECT_FALSE(rec->isVisible());
    EXPECT_EQ(Zyl::ToolWindows().loaded("RecPlayfrm"), rec);

    ASSERT_TRUE(WaitFor([rec] { return rec->startButton()->isEnabled(); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the wait cursor outlived the run";
    EXPECT_TRUE(rec->analyzeButton()->isEnabled());
    for (int g = 0; g < 3; ++g)
        EXPECT_TRUE(rec->choiceGroup(g)->isEnabled()) << g;
}

// The default room measured with the default choices (short MLS): both
// inputs read "Level OK " at full range and at low frequency, and the
// system impulse, full range and low frequency, peaks at 25 to 60 % of the
// scale the views draw samples on (30000 shows as 99.9). A long low-frequency measurement,
// viewed with a gate long enough to resolve modes, shows the room's 42 Hz
// mode as its strongest resonance.
TEST_F(Acquire, DefaultRoomLooksLikeARoom)
{
    Velk::SetVirtualRoomSettings(Velk::VirtualRoomSettings{});
    RecPlayfrm* rec = open();
    ASSERT_NE(rec, nullptr);
    rec->autoBox()->click();
    const struct {
        const char* name;
        bool longSignal, low;
    } runs[] = {
        {"short full range", false, false}, {"short low frequency", false, true}, {"long low frequency", true, true}};
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        choose(rec, r.longSignal, r.low);
        Zyl::RecordingMessages messages;
        ASSERT_TRUE(record(rec));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(rec->levelCaption(ch)->text(), QStringLiteral("Level OK ")) << "channel " << ch;
        MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
        ASSERT_NE(w, nullptr);
        MeasurementDocument& doc = w->document();
        const int length = r.low ? (r.longSignal ? 4096 : 1024) : 32768;
        const double peak =
            std::abs(doc.SystemSamples[static_cast<std::size_t>(peakIndex(doc.SystemSamples, length))]) / 30000.0;
        EXPECT_GE(peak, 0.25);
        EXPECT_LE(peak, 0.60);
        if (r.low && r.longSignal) {
            w->SLowFreqGateTime(2000.0f);
            w->RecalculateLF();
            const CurveRecord& c = doc.LFCurves[1];
            int best = 0;
            for (int i = 0; i < c.PointCount; ++i)
                if (c.X[static_cast<std::size_t>(i)] >= 20.0f && c.X[static_cast<std::size_t>(i)] <= 120.0f &&
                    c.Level[static_cast<std::size_t>(i)] > c.Level[static_cast<std::size_t>(best)])
                    best = i;
            EXPECT_NEAR(c.X[static_cast<std::size_t>(best)], 42.0, 0.5);
        }
        if (std::getenv("ZYL_GRAB") && !r.longSignal) {
            m_frame->resize(1100, 800);
            m_frame->show();
            if (QMdiSubWindow* sub = w->subWindow())
                sub->showMaximized();
            w->RecalculateImpulse();
            w->LoadGraphics();
            QCoreApplication::processEvents();
            ZylTest::SaveGrab(m_frame->grab(), QStringLiteral("default-room-%1.png").arg(r.low ? "lf" : "full"));
            m_frame->hide();
        }
    }
}

// A round trip the short full-range measurement cannot absorb, set through
// the virtual room's latency: the user is told once, in words, in the
// window and the status bar; past the 5000-frame margin the short
// measurement is refused with a numbered message and nothing is analysed,
// while a long one still measures.
TEST_F(Acquire, LatencyPastTheShortMeasurementsMarginIsToldAndRefused)
{
    Velk::SetVirtualRoomSettings(anechoic(6000));
    RecPlayfrm* rec = open();
    ASSERT_NE(rec, nullptr);
    rec->autoBox()->click();
    choose(rec, false, false);
    EXPECT_TRUE(rec->latencyNote()->isHidden());
    Zyl::RecordingMessages messages;
    const int before = Module1::MeasurementWindows.count();
    ASSERT_TRUE(record(rec));
    EXPECT_FALSE(rec->latencyNote()->isHidden());
    EXPECT_TRUE(rec->latencyNote()->text().contains(QStringLiteral("6000 frames")))
        << rec->latencyNote()->text().toStdString();
    EXPECT_EQ(m_frame->statusBar()->currentMessage(), rec->latencyNote()->text());
    ASSERT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(messages.texts()[0].startsWith(QStringLiteral("Error 6492"))) << messages.texts()[0].toStdString();
    EXPECT_EQ(Module1::MeasurementWindows.count(), before) << "a cut impulse was analysed";
    if (std::getenv("ZYL_GRAB")) {
        rec->show();
        ZylTest::SaveGrab(rec->grab(), QStringLiteral("acquisition-latency.png"));
    }

    // Told once: the next run with the same card says nothing new.
    m_frame->statusBar()->clearMessage();
    messages.clear();
    choose(rec, true, false);
    ASSERT_TRUE(record(rec));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    EXPECT_TRUE(m_frame->statusBar()->currentMessage().isEmpty());
    EXPECT_EQ(Module1::MeasurementWindows.count(), before + 1) << "a long measurement has room for the latency";

    // Within the warning's 4000 frames: no note.
    Velk::SetVirtualRoomSettings(anechoic(3000));
    choose(rec, false, false);
    ASSERT_TRUE(record(rec));
    EXPECT_TRUE(rec->latencyNote()->isHidden());
    EXPECT_EQ(Module1::MeasurementWindows.count(), before + 2);
}

// Analyze works on the recording's own length and bandwidth, whatever the
// controls say now; without a recording of this window's measurement
// (after a level check) it refuses.
TEST_F(Acquire, AnalyzeFollowsTheRecordingNotTheControls)
{
    RecPlayfrm* rec = open();
    choose(rec, false, false);
    ASSERT_TRUE(record(rec));
    choose(rec, true, true); // changed after the run
    Zyl::RecordingMessages messages;
    rec->analyzeButton()->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document().MLSLength, 32768);
    EXPECT_EQ(w->document().GetDownSampleFactor(), 1);
    EXPECT_TRUE(w->FileName().endsWith(".zyl") && !w->FileName().endsWith(".LF.zyl"));

    // A level check overwrites the recording: Analyze stays off, and an
    // analysis asked for anyway is refused.
    rec->levelCheckButton()->click();
    ASSERT_TRUE(WaitFor([rec] { return rec->levelCheckButton()->isEnabled() && Module1::RecordBusy == 0; }));
    EXPECT_FALSE(rec->analyzeButton()->isEnabled());
    const int windows = Module1::MeasurementWindows.count();
    const int number = Module1::NewTestNumber;
    rec->Analyze_Click();
    EXPECT_EQ(messages.texts(), QStringList{"You must record data before proceeding with analysis"});
    EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
    EXPECT_EQ(Module1::NewTestNumber, number + 1); // a refused analysis uses a number
}

// The four analyses by their names: each makes the window of its own
// length and bandwidth from a recording made for it, and refuses a
// recording of another kind without making a window.
TEST_F(Acquire, EachNamedAnalysisTakesOnlyItsOwnRecording)
{
    using Op = RecPlayfrm::AnalysisOutcome (RecPlayfrm::*)();
    struct Case {
        const char* name;
        bool longSignal;
        bool low;
        Op op;
        std::int32_t mlsLength;
        const char* ending;
    };
    const Case cases[] = {
        {"AnalyzeLongFullRange", true, false, &RecPlayfrm::AnalyzeLongFullRange, 262144, "zyl"},
        {"AnalyzeShortFullRange", false, false, &RecPlayfrm::AnalyzeShortFullRange, 32768, "zyl"},
        {"AnalyzeLongLowFrequency", true, true, &RecPlayfrm::AnalyzeLongLowFrequency, 4096, ".LF.zyl"},
        {"AnalyzeShortLowFrequency", false, true, &RecPlayfrm::AnalyzeShortLowFrequency, 1024, ".LF.zyl"},
    };
    RecPlayfrm* rec = open();
    for (const Case& own : cases) {
        SCOPED_TRACE(own.name);
        choose(rec, own.longSignal, own.low);
        ASSERT_TRUE(record(rec));
        Zyl::RecordingMessages messages;
        for (const Case& other : cases) {
            if (other.op == own.op)
                continue;
            const int windows = Module1::MeasurementWindows.count();
            Module1::RecordingAvailable = 1;
            EXPECT_EQ((rec->*other.op)(), RecPlayfrm::AnalysisOutcome::Refused) << other.name;
            EXPECT_EQ(Module1::MeasurementWindows.count(), windows) << other.name;
        }
        EXPECT_TRUE(messages.texts().contains(Acquisition::NoRecordingMessage()));
        Module1::RecordingAvailable = 1;
        ASSERT_EQ((rec->*own.op)(), RecPlayfrm::AnalysisOutcome::Done);
        MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->document().MLSLength, own.mlsLength);
        EXPECT_TRUE(w->FileName().endsWith(QLatin1String(own.ending)));
        EXPECT_EQ(w->FileName().endsWith(QLatin1String(".LF.zyl")), own.low);
    }
}

// A noise-shaped recording is refused once the spectrum shape it was
// played with has changed, since its reference could not be rebuilt.
TEST_F(Acquire, NoiseShapedRecordingRefusedAfterShapeChanged)
{
    for (int i = 0; i <= Module1::DistributionTableBound; ++i)
        Module1::DistributionTable[static_cast<std::size_t>(i)] = -3.0f * std::log10(1.0f + static_cast<float>(i));
    ASSERT_NE(Zyl::BuildTestSignals(48000, Zyl::NoiseShapedSweep).outcome, Zyl::TestSignalOutcome::Refused);
    Module1::NewMeasurementConfig.TestSignalDistribution = Zyl::NoiseShapedSweep;
    RecPlayfrm* rec = open();
    choose(rec, false, false);
    ASSERT_TRUE(record(rec));
    Module1::DistributionTable[200] += 6.0f;
    Zyl::RecordingMessages messages;
    const int windows = Module1::MeasurementWindows.count();
    rec->analyzeButton()->click();
    EXPECT_EQ(messages.texts(), QStringList{"You must record data before proceeding with analysis"});
    EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
}

// A start the audio library refuses leaves no busy flag, the buttons
// usable and the default pointer.
TEST_F(Acquire, FailedStartLeavesTheWindowUsable)
{
    RecPlayfrm* rec = open();
    Velk::VirtualRoomFaults faults;
    faults.failPrepare = true;
    Velk::SetVirtualRoomFaults(faults);
    Zyl::RecordingMessages messages;
    for (QPushButton* b : {rec->startButton(), rec->levelCheckButton()}) {
        b->click();
        EXPECT_EQ(Module1::RecordBusy, 0);
        EXPECT_EQ(Module1::PlayBusy, 0);
        EXPECT_TRUE(rec->startButton()->isEnabled());
        EXPECT_TRUE(rec->levelCheckButton()->isEnabled());
        EXPECT_TRUE(rec->splCalButton()->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(messages.shown().size(), 2u);
    Velk::SetVirtualRoomFaults({});
    EXPECT_TRUE(record(rec));
}

// A hand-over that fails takes its half-made window away again, without
// a save question, and shows the step's message; a failure inside an
// analysis that has no message of its own gets the caller's.
TEST_F(Acquire, FailedHandOverRemovesTheWindow)
{
    RecPlayfrm* rec = open();
    struct Case {
        bool longSignal, low;
        const char* message;
    } cases[] = {{false, false, "Error 2489"}, {true, false, "Error 1291"}, {false, true, "Error 6490"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        choose(rec, c.longSignal, c.low);
        ASSERT_TRUE(record(rec));
        Acquisition::MeasurementWindowFactory f = Zyl::MainGraphWindowFactory(nullptr);
        f.setCaption = [](MeasurementGraphWindow*, const QString&) { throw std::runtime_error("caption"); };
        Acquisition::NewMeasurementWindows = f;
        const int windows = Module1::MeasurementWindows.count();
        Zyl::RecordingMessages messages; // answers Cancel to a save question
        rec->analyzeButton()->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
        EXPECT_FALSE(Module1::ActiveMeasurementWindow);
        Acquisition::NewMeasurementWindows = Zyl::MainGraphWindowFactory(nullptr);
    }
}

// A level check shows the levels of both channels and their traces, and
// leaves Analyze off.
TEST_F(Acquire, LevelCheckShowsLevelsAndTraces)
{
    RecPlayfrm* rec = open();
    rec->resize(760, 430);
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(rec->grab(), QStringLiteral("acquire-before.png"));
    rec->levelCheckButton()->click();
    ASSERT_TRUE(WaitFor([rec] { return rec->levelCheckButton()->isEnabled() && Module1::RecordBusy == 0; }));
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(rec->levelCaption(c)->text(), QStringLiteral("Level OK "));
        EXPECT_EQ(rec->levelBox(c)->text(), QStringLiteral("-6"));
        EXPECT_EQ(rec->picture(c)->lineCount(), 999);
    }
    EXPECT_EQ(rec->channelLabel(0)->text(), QStringLiteral("Channel 1 (Right) Microphone Input"));
    EXPECT_EQ(rec->channelLabel(1)->text(), QStringLiteral("Channel 2 (Left) SoundCard Input"));
    EXPECT_FALSE(rec->analyzeButton()->isEnabled());
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(rec->grab(), QStringLiteral("acquire-after.png"));
}

// The calibration file: a cancelled dialog and a refused file change
// nothing; the loaded file survives the window's close and the next
// window names it.
TEST_F(Acquire, CalibrationFileSurvivesAndRefusalsChangeNothing)
{
    RecPlayfrm* rec = open();
    const QString good = m_start.filePath("mic.cal");
    {
        QFile f(good);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mic\r\nFreq Mag Phase\r\n100 0,5 -1\r\n1000 1.0 0\r\n");
    }
    static QString chosen;
    Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return chosen; };
    Zyl::RecordingMessages messages;
    chosen = good;
    rec->Calibration_Click();
    ASSERT_EQ(Module1::MicCalibration.PointCount, 2);
    EXPECT_EQ(rec->calibrationName()->text(), QStringLiteral("mic.cal"));

    const QString headerOnly = m_start.filePath("header.cal");
    {
        QFile f(headerOnly);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mic\r\nFreq Mag Phase\r\n");
    }
    for (const QString& path : {QString(), headerOnly, m_start.filePath("missing.cal")}) {
        chosen = path;
        rec->Calibration_Click();
        EXPECT_EQ(Module1::MicCalibration.PointCount, 2);
        EXPECT_FLOAT_EQ(Module1::MicCalibration.Magnitude[0], 0.5f);
        EXPECT_EQ(Module1::NewMeasurementConfig.MicCalibrated, 1);
        EXPECT_EQ(Module1::MicCalibrationPath, good);
        EXPECT_EQ(rec->calibrationName()->text(), QStringLiteral("mic.cal"));
    }
    EXPECT_EQ(messages.texts(), (QStringList{"Calibration File Input Error 1", "Error Opening Calibration File"}));
    ASSERT_EQ(messages.details().size(), 2);
    EXPECT_EQ(messages.details()[0], "The file holds no calibration rows after its two header lines.");
    EXPECT_TRUE(messages.details()[1].endsWith("No such file or directory")) << messages.details()[1].toStdString();

    // Frequencies that fall are refused with the line that breaks the order.
    const QString falling = m_start.filePath("falling.cal");
    {
        QFile f(falling);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mic\r\nFreq Mag Phase\r\n1000 0 0\r\n900 1 0\r\n");
    }
    messages.clear();
    chosen = falling;
    rec->Calibration_Click();
    EXPECT_EQ(messages.texts(), QStringList{"Error Opening Calibration File"});
    EXPECT_EQ(messages.details(),
              QStringList{"Line 4: the frequency 900 Hz is not above the 1000 Hz of the row before it."});
    EXPECT_EQ(Module1::MicCalibrationPath, good);
    EXPECT_EQ(Module1::MicCalibration.PointCount, 2);

    // More rows than the table holds: the first ones are taken, and the
    // user is told where the calibration ends.
    const QString long1500 = m_start.filePath("long.cal");
    {
        QFile f(long1500);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mic\r\nFreq Mag Phase\r\n");
        for (int i = 0; i < 1500; ++i)
            f.write(QByteArray::number(20 + 13 * i) + " 0 0\r\n");
    }
    messages.clear();
    chosen = long1500;
    rec->Calibration_Click();
    EXPECT_EQ(messages.texts(),
              QStringList{"The calibration file holds 1500 rows; only the first 1001, up to 13020 Hz, were loaded."});
    EXPECT_EQ(Module1::MicCalibration.PointCount, 1001);
    EXPECT_EQ(Module1::MicCalibrationPath, long1500);
    chosen = good;
    rec->Calibration_Click();
    ASSERT_EQ(Module1::MicCalibration.PointCount, 2);

    rec->close();
    QCoreApplication::processEvents();
    EXPECT_EQ(Module1::MicCalibration.PointCount, 2);
    RecPlayfrm* again = open();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->calibrationName()->text(), QStringLiteral("mic.cal"));
}

// Test signal questions and the SPL caption; the test-CD calibration and
// noise-shaping windows lead back.
TEST_F(Acquire, OptionsAndTheirWindowsLeadBack)
{
    RecPlayfrm* rec = open();
    Zyl::RecordingMessages messages;
    messages.answer(Zyl::MsgAnswer::No);
    rec->testSignalOption(1)->click();
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 0);
    EXPECT_TRUE(rec->testSignalOption(0)->isChecked());
    EXPECT_FALSE(rec->testSignalOption(1)->isChecked());

    Module1::SPLCalibrated = 1;
    rec->SetSPLCalibratedCaption(1);
    EXPECT_EQ(rec->splCaption()->text(), QStringLiteral("SPL Calibrated"));
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(1)->click();
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 1);
    EXPECT_EQ(Module1::BuiltTestSignalType, 1);
    EXPECT_EQ(rec->splCaption()->text(), QStringLiteral("SPL Not Calibrated"));
    EXPECT_EQ(Module1::SPLCalibrated, 0);
    EXPECT_EQ(messages.texts(), (QStringList{"Change to Sweep mode ?", "Change to Sweep mode ?"}));

    // PSD/Sweep, then the noise-shaping window closed: back to Sweep.
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(2)->click();
    PSDForm* psd = Zyl::ToolWindows().ifLoaded<PSDForm>();
    ASSERT_NE(psd, nullptr);
    psd->close();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 1);
    EXPECT_TRUE(rec->testSignalOption(1)->isChecked());

    // Test CD: Short and Full Range, one channel, the calibration window in
    // front; its close brings this window back with the box unticked.
    rec->show();
    rec->testCDBox()->click();
    EXPECT_TRUE(rec->shortButton()->isChecked());
    EXPECT_FALSE(rec->longButton()->isEnabled());
    EXPECT_FALSE(rec->lowFrequencyButton()->isEnabled());
    EXPECT_EQ(Module1::NewMeasurementConfig.TwoChannel, 0);
    EXPECT_FALSE(rec->isVisible());
    CDCalibrationForm* cd = Zyl::ToolWindows().ifLoaded<CDCalibrationForm>();
    ASSERT_NE(cd, nullptr);
    cd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(rec->isVisible());
    EXPECT_FALSE(rec->testCDBox()->isChecked());
    EXPECT_TRUE(rec->longButton()->isEnabled());
    EXPECT_EQ(Module1::NewMeasurementConfig.TwoChannel, 1);
    EXPECT_EQ(Module1::NewMeasurementConfig.FromCD, 0);

    // The SPL calibration opens; the test-CD analysis without a test-CD
    // recording of this window refuses.
    static int modal = 0;
    Zyl::Dialogs().modal = [](QDialog* d) { modal += qobject_cast<SLPCalibrationForm*>(d) ? 1 : 0; };
    rec->splCalButton()->click();
    EXPECT_EQ(modal, 1);
    messages.clear();
    rec->AnalyzeTestCDRecording();
    EXPECT_EQ(messages.texts(), QStringList{"You must record data before proceeding with analysis"});
    EXPECT_TRUE(rec->startButton()->isEnabled());
}

} // namespace
