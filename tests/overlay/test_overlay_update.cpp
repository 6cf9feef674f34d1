// Measuring into an overlay through the virtual room, end to end: the
// acquisition window measures the room and its file becomes an overlay's
// curve 1; "Add overlay curve from measurement" then measures the same room
// with the overlay's settings, and curve " 2" matches curve 1. Also the
// refusals of a start, Delete, and the curve browser on that overlay.

#include "acquisition/AudioModule.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "acquisition/TestSignals.h"
#include "document/CurveSets.h"
#include "document/HandOver.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "overlay/OverlayDocument.h"
#include "overlay/OverlayMeasurement.h"
#include "overlay/ui/OverlayGraph.h"
#include "overlay/ui/OverlayUpdate.h"
#include "overlay/ui/Overlayparms.h"
#include "platform/velk/Velk.h"
#include "platform/velk/VirtualRoom.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "ui/ToolWindow.h"
#include "ui/Windows.h"

#include <QAction>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// The variable exists only so that Install runs during static initialisation, before any fixture
// builds windows.
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_overlay_update", ZylTest::AtExit::Delete);

// Hook run while a modal dialog is open. Each test sets it just before triggering an action that
// opens a dialog, then resets it to nullptr so later dialogs close untouched.
std::function<void(QDialog*)> g_duringModal;
// Answer given to the overlay window's file question. overlayOfMeasuredFile sets it to the freshly
// written measurement file before AddCurveBut is triggered.
QString g_nextPath;

// Stands in for a blocking modal run, installed as the dialog seam in SetUp. The dialog is shown,
// the hook drives it synchronously, and it is hidden once the hook returns, so the action that
// opened it then carries on. With no hook the dialog is simply shown and hidden.
void RunModal(QDialog* dialog)
{
    dialog->show();
    if (g_duringModal)
        g_duringModal(dialog);
    dialog->hide();
}

// The overlay window's file dialogs choose g_nextPath; the measurement
// windows' are cancelled.
QString ChosenPath(const Zyl::FileQuestion& question)
{
    // The parent is tested with qobject_cast, so any other parent, including null, gets an empty
    // QString.
    return qobject_cast<OverlayGraph*>(question.parent) ? g_nextPath : QString();
}

template <class Pred>
bool WaitFor(Pred pred, int ms = 20000)
{
    // Events are pumped in slices of at most 5 ms until the predicate holds or the deadline passes
    // (20000 ms by default). Queued run completions are only delivered because processEvents is
    // called here. The final pred() is re-evaluated, so a condition that turns true right at
    // expiry still counts.
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

Velk::VirtualRoomSettings room(bool anechoic)
{
    // Both room kinds share the same fixed parameters with no noise on either channel, so two runs
    // in the same room are expected to give matching curves. The flag only selects the Room kind.
    Velk::VirtualRoomSettings s;
    s.room = anechoic ? Velk::VirtualRoomSettings::Room::Anechoic : Velk::VirtualRoomSettings::Room::Synthetic;
    s.rt60Seconds = 0.5;
    s.delayMs = 10.0;
    s.referenceGain = 0.5;
    s.microphoneGain = 0.5;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 700;
    return s;
}

// One parameter row. name is both the file's base name and the gtest name, and longSignal/low
// choose the acquisition buttons and the expected test signal. impulseLength is the ImpulseLength
// the overlay should read from the file, and count is the frame count expected in the first two
// engine calls.
struct Case {
    const char* name;
    bool longSignal;
    bool low;
    int rate;
    bool anechoic;
    int impulseLength;
    int count;
};

class OverlayUpdateRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An ASSERT in SetUp aborts the test if either temporary directory could not be created.
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        // The config home points into the temporary directory before the frame is built, so
        // settings never touch the real user configuration.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        Zyl::Dialogs().modal = &RunModal;
        Zyl::Dialogs().file = &ChosenPath;
        g_duringModal = nullptr;
        Velk::SetVirtualRoomFaults({});
        m_frame = std::make_unique<ORV_32>();
        Module1::StartDirectory = m_start.path();
        // These Module1 values are globals shared by every test, so each test sets them again.
        Module1::NewMeasurementConfig.TestSignalDistribution = 0;
        Module1::NewMeasurementConfig.TwoChannel = 1;
        Module1::SPLCalibrated = 0;
    }
    void TearDown() override
    {
        g_duringModal = nullptr;
        Velk::SetVirtualRoomFaults({});
        // Measurement windows are closed without a question. OverlayChanged is cleared so no
        // overlay counts as changed when the frame is destroyed with it.
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            w->closeWithoutQuestion();
        for (OverlayGraph* o : Module1::OverlayWindows.windows())
            o->document().OverlayChanged = 0;
        // Events are flushed before and after the frame goes, so queued completions run while
        // their windows still exist.
        QCoreApplication::processEvents();
        m_frame.reset();
        QCoreApplication::processEvents();
        // A leftover override cursor fails the test, and is then popped so the next test starts
        // with the normal pointer.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // The acquisition window measures the room; its window is saved to a
    // file, which becomes curve 1 of a new overlay.
    OverlayGraph* overlayOfMeasuredFile(const Case& c)
    {
        // Room and rate are set before FFR_Click opens the acquisition window. On failure this
        // returns nullptr after an EXPECT has already recorded the problem.
        Velk::SetVirtualRoomSettings(room(c.anechoic));
        Module1::SampleFrequency = c.rate;
        m_frame->FFR_Click();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        EXPECT_NE(rec, nullptr);
        if (!rec)
            return nullptr;
        (c.longSignal ? rec->longButton() : rec->shortButton())->click();
        (c.low ? rec->lowFrequencyButton() : rec->fullRangeButton())->click();
        rec->startButton()->click();
        // The run counts as finished once Start is enabled again and RecordBusy is back to 0.
        EXPECT_TRUE(WaitFor([rec] { return rec->startButton()->isEnabled() && Module1::RecordBusy == 0; }));
        rec->analyzeButton()->click();
        // The newest measurement window sits at index MeasurementWindowCount.
        MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
        EXPECT_NE(w, nullptr);
        if (!w)
            return nullptr;
        // The file is named after the case, e.g. "LongFull48.zyl", inside the start directory.
        const QString path = QDir(m_start.path()).filePath(QStringLiteral("%1.zyl").arg(c.name));
        EXPECT_TRUE(Zyl::WriteMeasurementFile(w->document(), path));
        rec->hide();

        m_frame->NewOverlay_Click();
        OverlayGraph* o = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
        // Must be set before AddCurveBut triggers, because ChosenPath answers that file question
        // with it.
        g_nextPath = path;
        o->action("AddCurveBut")->trigger();
        EXPECT_EQ(o->CurveCount, 1);
        return o;
    }

    // "Add overlay curve from measurement", Start, and the run completed.
    void measureInto(OverlayGraph* o, const std::function<void(OverlayUpdate*)>& after = {})
    {
        // The lambda captures o, after and the fixture by reference. That is sound only because it
        // runs inside trigger() below and is reset right after. An ASSERT_NE inside the lambda
        // returns only from the lambda. The "before" screenshot is taken when ZYL_GRAB_OVERLAY is
        // set or m_grab is on, the "after" one only with m_grab.
        g_duringModal = [&](QDialog* d) {
            auto* u = qobject_cast<OverlayUpdate*>(d);
            ASSERT_NE(u, nullptr);
            if (std::getenv("ZYL_GRAB_OVERLAY") || m_grab)
                u->grab().save(QDir::temp().filePath("zyl_overlay/overlay_update_before.png"));
            const int before = o->CurveCount;
            u->startButton()->click();
            EXPECT_TRUE(WaitFor([&] { return u->startButton()->isEnabled(); }));
            // Exactly one curve must be added per completed run.
            EXPECT_EQ(o->CurveCount, before + 1);
            if (m_grab)
                u->grab().save(QDir::temp().filePath("zyl_overlay/overlay_update_after.png"));
            if (after)
                after(u);
        };
        o->action("MeasNewCurve")->trigger();
        g_duringModal = nullptr;
    }

    // m_config holds the config home; m_start is both the start directory and where measured files
    // are written.
    QTemporaryDir m_config;
    QTemporaryDir m_start;
    ZylTest::DialogSeamGuard m_dialogs;
    // Declared after the directories, so it is destroyed before them; TearDown already resets it
    // explicitly.
    std::unique_ptr<ORV_32> m_frame;
    bool m_grab = false;
};

class OverlayUpdateEndToEnd : public OverlayUpdateRun, public ::testing::WithParamInterface<Case> {};

TEST_P(OverlayUpdateEndToEnd, TheMeasuredCurveMatchesTheFilesCurve)
{
    const Case c = GetParam();
    // Screenshots are taken only for the LongFull48 row.
    m_grab = std::string(c.name) == "LongFull48";
    QDir().mkpath(QDir::temp().filePath("zyl_overlay"));
    OverlayGraph* o = overlayOfMeasuredFile(c);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->document().OverlayConfig.ImpulseLength, c.impulseLength);
    // The log is cleared so that log[0] is the first engine call of the overlay's own run.
    Velk::ClearCallLog();
    const std::int32_t busyRecord = Module1::RecordBusy;
    measureInto(o);
    ASSERT_EQ(o->CurveCount, 2);
    // The overlay run leaves RecordBusy as it found it.
    EXPECT_EQ(Module1::RecordBusy, busyRecord);

    // The run: the pair of the length, its count and the overlay's rate.
    const std::vector<Velk::CallRecord> log = Velk::CallLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0].call, Velk::CallRecord::Call::PlayOutPrep);
    EXPECT_EQ(log[0].count, c.count);
    EXPECT_EQ(log[0].sampleRate, c.rate);
    // The engine must be handed the very buffer of the module signal matching the case's length
    // and range; pointers are compared, not contents.
    const std::int16_t* second = c.longSignal ? (c.low ? Module1::LongLowSignal.data() : Module1::LongSignal.data())
                                              : (c.low ? Module1::ShortLowSignal.data() : Module1::ShortSignal.data());
    EXPECT_EQ(log[0].secondChannel, second);
    EXPECT_EQ(log[1].call, Velk::CallRecord::Call::RecInPrep);
    EXPECT_EQ(log[1].count, c.count);

    // The measured curve lands at index 2 both in the set matching the range and in set 0, titled
    // " 2".
    const int set = c.low ? Overlay::LowFrequencySet : Overlay::LinearSet;
    const auto& curves = o->document().OverlayCurves[static_cast<std::size_t>(set)];
    EXPECT_EQ(curves[2].Title, " 2");
    EXPECT_EQ(o->document().OverlayCurves[0][2].Title, " 2");
    const double lo = c.low ? 20.0 : 200.0;
    const double hi = c.low ? (c.rate == 48000 ? 150.0 : 137.8) : 10000.0;
    const CurveRecord& file = curves[1];
    const CurveRecord& measured = curves[2];
    int compared = 0;
    // Only indices present in both curves and inside [lo, hi] are compared. X must match exactly
    // (ASSERT_FLOAT_EQ ends the test at the first mismatch), and the level must be within 0.5,
    // with x printed on failure. Requiring more than 10 compared points keeps an empty band from
    // passing.
    for (int i = 0; i < std::min(file.PointCount, measured.PointCount); ++i) {
        const double x = file.X[static_cast<std::size_t>(i)];
        if (x < lo || x > hi)
            continue;
        ASSERT_FLOAT_EQ(measured.X[static_cast<std::size_t>(i)], file.X[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(measured.Level[static_cast<std::size_t>(i)], file.Level[static_cast<std::size_t>(i)], 0.5) << x;
        ++compared;
    }
    EXPECT_GT(compared, 10);
}

// Each row fixes length, range, rate and room, for example ShortLow48 expects ImpulseLength 1024
// and 98304 frames. The lambda turns each row's name into the test name.
INSTANTIATE_TEST_SUITE_P(Lengths, OverlayUpdateEndToEnd,
                         ::testing::Values(Case{"LongFull48", true, false, 48000, false, 262144, 393216},
                                           Case{"ShortFull48", false, false, 48000, true, 32768, 49152},
                                           Case{"LongLow48", true, true, 48000, false, 4096, 393216},
                                           Case{"ShortLow48", false, true, 48000, true, 1024, 98304},
                                           Case{"LongFull44", true, false, 44100, true, 262144, 393216},
                                           Case{"ShortFull44", false, false, 44100, false, 32768, 49152},
                                           Case{"LongLow44", true, true, 44100, true, 4096, 393216},
                                           Case{"ShortLow44", false, true, 44100, false, 1024, 98304}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST_F(OverlayUpdateRun, RefusedStartsChangeNothingAndDeleteRemovesTheNewCurveOnce)
{
    // Named "Short", so it writes Short.zyl.
    const Case c{"Short", false, false, 48000, true, 32768, 49152};
    OverlayGraph* o = overlayOfMeasuredFile(c);
    ASSERT_NE(o, nullptr);
    Zyl::RecordingMessages messages;

    // A device held by another run: the engine refuses, the window is ready
    // again, no flag of the other run changes.
    g_duringModal = [&](QDialog* d) {
        auto* u = qobject_cast<OverlayUpdate*>(d);
        ASSERT_NE(u, nullptr);
        // Delete stays disabled until this dialog has measured a curve.
        EXPECT_FALSE(u->deleteButton()->isEnabled());
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        ASSERT_NE(rec, nullptr);
        // The acquisition run holds the device: RecordBusy is already 1 because its completion is
        // still queued. The overlay start is then refused with a message, no new curve number, and
        // both busy flags untouched.
        rec->startButton()->click(); // its completion is still queued
        ASSERT_EQ(Module1::RecordBusy, 1);
        messages.clear();
        u->startButton()->click();
        EXPECT_TRUE(u->startButton()->isEnabled());
        EXPECT_EQ(u->NewCurveNumber(), 0);
        EXPECT_EQ(Module1::RecordBusy, 1);
        EXPECT_EQ(Module1::PlayBusy, 1);
        EXPECT_FALSE(messages.texts().isEmpty());
        EXPECT_EQ(o->CurveCount, 1);
        // The held run must finish before the pointer is checked and the failing-preparation case
        // begins.
        ASSERT_TRUE(WaitFor([] { return Module1::RecordBusy == 0 && Module1::PlayBusy == 0; }));
        ASSERT_TRUE(WaitFor([rec] { return rec->startButton()->isEnabled(); }));
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the refused start restored the pointer";

        // A failing preparation: the same.
        Velk::VirtualRoomFaults faults;
        faults.failPrepare = true;
        Velk::SetVirtualRoomFaults(faults);
        messages.clear();
        u->startButton()->click();
        EXPECT_TRUE(u->startButton()->isEnabled());
        EXPECT_FALSE(messages.texts().isEmpty());
        Velk::SetVirtualRoomFaults({});

        // A completed run enables Delete, which removes curve 2 once.
        u->startButton()->click();
        ASSERT_TRUE(WaitFor([&] { return u->startButton()->isEnabled(); }));
        EXPECT_EQ(o->CurveCount, 2);
        EXPECT_EQ(u->NewCurveNumber(), 2);
        ASSERT_TRUE(u->deleteButton()->isEnabled());
        u->deleteButton()->click();
        EXPECT_EQ(o->CurveCount, 1);
        EXPECT_FALSE(u->deleteButton()->isEnabled());
        u->Delete_Click();
        EXPECT_EQ(o->CurveCount, 1);
    };
    o->action("MeasNewCurve")->trigger();

    // An impulse length no test signal has.
    o->document().OverlayConfig.ImpulseLength = 5000;
    messages.clear();
    g_duringModal = [&](QDialog* d) {
        auto* u = qobject_cast<OverlayUpdate*>(d);
        u->startButton()->click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(Overlay::NoTestSignalMessage)});
        EXPECT_TRUE(u->startButton()->isEnabled());
    };
    o->action("MeasNewCurve")->trigger();

    // Eight curves: the message, nothing starts; a test-CD overlay: nothing.
    o->document().OverlayConfig.ImpulseLength = 32768;
    // The count is forced to 8 without adding curves; the start must stop before any engine call.
    o->CurveCount = 8;
    messages.clear();
    g_duringModal = [&](QDialog* d) {
        auto* u = qobject_cast<OverlayUpdate*>(d);
        Velk::ClearCallLog();
        u->startButton()->click();
        EXPECT_EQ(messages.texts(), QStringList{QString::fromLatin1(Overlay::EightCurvesMessage)});
        EXPECT_TRUE(Velk::CallLog().empty());
        EXPECT_EQ(u->NewCurveNumber(), 0);
    };
    // QAction::trigger does nothing on a disabled action, so it is enabled explicitly.
    o->action("MeasNewCurve")->setEnabled(true);
    o->action("MeasNewCurve")->trigger();
    o->CurveCount = 1;
    // With FromCD set, a start produces neither a message nor an engine call.
    o->document().FileConfig.FromCD = 1;
    messages.clear();
    g_duringModal = [&](QDialog* d) {
        auto* u = qobject_cast<OverlayUpdate*>(d);
        Velk::ClearCallLog();
        u->startButton()->click();
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_TRUE(Velk::CallLog().empty());
    };
    o->action("MeasNewCurve")->trigger();
    g_duringModal = nullptr;
}

TEST_F(OverlayUpdateRun, TheCurveBrowserStepsShiftsAndDeletes)
{
    const Case c{"Short", false, false, 48000, true, 32768, 49152};
    OverlayGraph* o = overlayOfMeasuredFile(c);
    ASSERT_NE(o, nullptr);
    measureInto(o);
    measureInto(o);
    ASSERT_EQ(o->CurveCount, 3);
    o->action("LinFreqResp")->trigger();
    // Point 100 of curve 3 is recorded in the linear and the impulse set; OverlayChanged is
    // cleared so the final check shows that the browser's edits set it.
    const float before = o->document().OverlayCurves[Overlay::LinearSet][3].Level[100];
    const float impulseBefore = o->document().OverlayCurves[Overlay::ImpulseSet][3].Level[100];
    o->document().OverlayChanged = 0;
    g_duringModal = [&](QDialog* d) {
        auto* b = qobject_cast<Overlayparms*>(d);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->CurrentCurve(), 3);
        EXPECT_EQ(b->titleBox()->text(), QStringLiteral(" 3"));
        // The browser opens on the last curve; Forward there stays at 3, and four Backs from 3
        // stop at 0.
        b->Forward_Click();
        EXPECT_EQ(b->CurrentCurve(), 3);
        for (int i = 0; i < 4; ++i)
            b->Back_Click();
        EXPECT_EQ(b->CurrentCurve(), 0);
        b->Update_Click(); // curve 0: nothing
        for (int i = 0; i < 3; ++i)
            b->Forward_Click();
        // Slider 5 shows " .5". Two Update clicks at that setting are expected to raise the linear
        // level by 1.0 in total, while the impulse set keeps its level and takes the title.
        b->slider()->setValue(5);
        EXPECT_EQ(b->splBox()->text(), QStringLiteral(" .5"));
        b->titleBox()->setText(QStringLiteral("third"));
        b->Update_Click();
        b->Update_Click();
        EXPECT_EQ(b->CurrentCurve(), 3) << "its own Update reloads nothing";
        EXPECT_EQ(b->slider()->value(), 5);
        b->grab().save(QDir::temp().filePath("zyl_overlay/overlayparms.png"));
        b->Back_Click();
        // Deleting curve 2 shifts curve 3 into its slot, so the browser then shows curve 2 titled
        // "third".
        b->Delete_Click();
        EXPECT_EQ(b->CurrentCurve(), 2);
        EXPECT_EQ(b->titleBox()->text(), QStringLiteral("third"));
        b->Close_Click();
    };
    QDir().mkpath(QDir::temp().filePath("zyl_overlay"));
    // Opens the Overlayparms dialog the hook expects.
    o->action("GatingBut")->trigger();
    g_duringModal = nullptr;
    const auto& d = o->document();
    EXPECT_EQ(o->CurveCount, 2);
    EXPECT_NEAR(d.OverlayCurves[Overlay::LinearSet][2].Level[100] - before, 1.0f, 1e-4);
    EXPECT_FLOAT_EQ(d.OverlayCurves[Overlay::ImpulseSet][2].Level[100], impulseBefore);
    EXPECT_EQ(d.OverlayCurves[Overlay::ImpulseSet][2].Title, "third");
    EXPECT_EQ(d.OverlayChanged, 1);
}

} // namespace
