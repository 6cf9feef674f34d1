// Sequential measurements through the virtual room, as a user meets them:
// a measurement window, the sequential controller's one-shots and series
// into it, its test-CD takes; and the distance dialog and tone generator.

#include "AcquisitionFixture.h"

#include "acquisition/CdCalibration.h"
#include "acquisition/SequentialTakes.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/ui/MicSpeaker.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "acquisition/ui/SeqForm.h"
#include "acquisition/ui/ToneGenerator.h"
#include "acquisition/TestSignals.h"
#include "document/Messages.h"
#include "platform/velk/VirtualSoundLevelMeter.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <cmath>

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_sequential", ZylTest::AtExit::Delete);

namespace {

using ZylTest::WaitFor;

using ZylTest::PeakIndex;

bool zeroFrom(const std::vector<std::int16_t>& x, int from)
{
    return std::all_of(x.begin() + from, x.end(), [](std::int16_t v) { return v == 0; });
}

class Sequential : public ZylTest::FrameTest {
protected:
    MainGraph* measure(bool longSignal, bool low, int kind = 0)
    {
        Module1::NewMeasurementConfig.TestSignalDistribution = kind;
        RecPlayfrm* rec = openAcquisition();
        (longSignal ? rec->longButton() : rec->shortButton())->click();
        (low ? rec->lowFrequencyButton() : rec->fullRangeButton())->click();
        if (!rec->autoBox()->isChecked())
            rec->autoBox()->click();
        rec->startButton()->click();
        EXPECT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
        rec->hide();
        return lastWindow();
    }

    // The controller as the window's sequential command opens it.
    SeqForm* controller(MainGraph* w)
    {
        Module1::ActiveMeasurementWindow.set(w, w);
        SeqForm* seq = Zyl::ToolWindows().get<SeqForm>();
        seq->hide();
        seq->show();
        seq->stopTimer_Timer(); // the 3 s after loading
        return seq;
    }

    // Two measurement windows and a continuous series on the second, two
    // takes in; every take has noise of its own, so that any take shows in
    // the data. nullptr when that fails.
    SeqForm* seriesOnTheSecondOfTwo(MainGraph*& first, MainGraph*& second)
    {
        Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
        first = measure(false, false);
        second = measure(false, false);
        if (!first || !second || first == second)
            return nullptr;
        Velk::VirtualRoomSettings noisy = ZylTest::QuietRoom(700);
        noisy.microphoneNoiseRms = 20.0;
        Velk::SetVirtualRoomSettings(noisy);
        SeqForm* seq = controller(second);
        EXPECT_FALSE(seq->runsOnLabel()->isVisible());
        seq->startButton()->click();
        const bool running = WaitFor([seq] { return seq->processedTakes() >= 2; }) && seq->seriesRunning();
        return running ? seq : nullptr;
    }

    static bool oneShot(SeqForm* seq)
    {
        const int before = seq->processedTakes();
        seq->oneShotButton()->click();
        return WaitFor([seq, before] {
            return seq->processedTakes() > before && ZylTest::AudioIdle() && seq->oneShotButton()->isEnabled();
        });
    }
};

// A full-range one-shot into a window of a long measurement: no new
// window, the impulse 50 ms in and nothing after one period, the take's
// MLS length and the room's delay; at every latency.
TEST_F(Sequential, FullRangeOneShotAtEveryLatency)
{
    for (const int latency : {0, 700, 3000}) {
        SCOPED_TRACE(latency);
        Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(latency));
        MainGraph* w = measure(true, false);
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->GetMLSLength(), 262144);
        SeqForm* seq = controller(w);
        const int windows = Module1::MeasurementWindows.count();
        Zyl::RecordingMessages messages;
        ASSERT_TRUE(oneShot(seq));
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
        EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
        const MeasurementDocument& doc = w->document();
        EXPECT_EQ(PeakIndex(doc.SystemSamples, 32768), 2400);
        EXPECT_EQ(PeakIndex(doc.ReferenceSamples, 32768), 2400);
        EXPECT_TRUE(zeroFrom(doc.SystemSamples, 32768));
        EXPECT_TRUE(zeroFrom(doc.ReferenceSamples, 32768));
        EXPECT_EQ(doc.MLSLength, 32768);
        EXPECT_EQ(doc.FormSampleDelay, 480);
        EXPECT_EQ(doc.SpeedOfSound, 343.0f);
        EXPECT_EQ(Module1::SampleDelay, 0);
        EXPECT_EQ(doc.TDLFDone, 0);
        EXPECT_EQ(doc.TDCSDDone, 0);
        EXPECT_EQ(doc.SequentialTrue, 1);
        EXPECT_EQ(doc.FormInfo[5].rfind("Created: ", 0), 0u);
        seq->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// In a continuous series the later takes keep the first take's delay,
// also when the room changes; Stop processes the take in flight and starts
// no other; the next start fixes the delay anew.
TEST_F(Sequential, SeriesKeepsItsDelayUntilTheNextStart)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
    MainGraph* w = measure(false, false);
    ASSERT_NE(w, nullptr);
    SeqForm* seq = controller(w);
    seq->startButton()->click();
    ASSERT_TRUE(WaitFor([seq] { return seq->processedTakes() >= 2; }));
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700, 20.0));
    const int changedAt = seq->processedTakes();
    ASSERT_TRUE(WaitFor([seq, changedAt] { return seq->processedTakes() >= changedAt + 2; }));
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(seq->grab(), QStringLiteral("seq-series.png"));
    EXPECT_FALSE(seq->oneShotButton()->isEnabled());
    seq->Stop_Click();
    const int atStop = seq->processedTakes();
    // The take in flight is processed, then the buttons come back.
    ASSERT_TRUE(WaitFor([seq] { return AudioModule::CurrentRun() == 0 && seq->oneShotButton()->isEnabled(); }));
    EXPECT_EQ(seq->processedTakes(), atStop + 1);
    EXPECT_EQ(w->document().FormSampleDelay, 480);
    EXPECT_TRUE(seq->stopTimer()->isActive());
    const int afterStop = seq->processedTakes();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(seq->processedTakes(), afterStop);

    seq->stopTimer_Timer();
    ASSERT_TRUE(oneShot(seq));
    EXPECT_EQ(w->document().FormSampleDelay, 960);
    EXPECT_EQ(PeakIndex(w->document().SystemSamples, 32768), 2400);
}

// A series belongs to the window it was started from: shown again while
// it runs, with another window active, the controller keeps its target and
// names it, and the takes go on into that window alone. Escape then closes
// the controller as its close box does: the series ends, the device and
// the pointer are free, and neither window changes after; the next
// controller, opened from the other window, targets that one.
TEST_F(Sequential, ASeriesStaysWithItsWindowAndEscapeEndsIt)
{
    MainGraph* first = nullptr;
    MainGraph* second = nullptr;
    QPointer<SeqForm> seq = seriesOnTheSecondOfTwo(first, second);
    ASSERT_TRUE(seq);
    const std::vector<std::int16_t> firstBefore = first->document().SystemSamples;

    seq->hide();
    Module1::ActiveMeasurementWindow.set(first, first);
    seq->show();
    EXPECT_EQ(seq->target(), static_cast<MeasurementGraphWindow*>(second));
    EXPECT_TRUE(seq->runsOnLabel()->isVisible());
    EXPECT_TRUE(seq->runsOnLabel()->text().contains(second->windowTitle())) << seq->runsOnLabel()->text().toStdString();
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(seq->grab(), QStringLiteral("seq-shown-again.png"));
    const int shownAt = seq->processedTakes();
    ASSERT_TRUE(WaitFor([&seq, shownAt] { return seq->processedTakes() >= shownAt + 2; }));
    EXPECT_EQ(first->document().SystemSamples, firstBefore) << "a take went into the other window";

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(seq.data(), &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seq.isNull() || (seq->isUnloaded() && !seq->isVisible()));
    EXPECT_EQ(Zyl::ToolWindows().loaded(QStringLiteral("SeqForm")), nullptr);
    ASSERT_TRUE(WaitFor([] { return ZylTest::AudioIdle(); }));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer outlived the series";
    const std::vector<std::int16_t> secondAfter = second->document().SystemSamples;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(ZylTest::AudioIdle());
    EXPECT_EQ(second->document().SystemSamples, secondAfter) << "the series ran on";
    EXPECT_EQ(first->document().SystemSamples, firstBefore);

    SeqForm* next = controller(first);
    EXPECT_EQ(next->target(), static_cast<MeasurementGraphWindow*>(first));
    EXPECT_FALSE(next->runsOnLabel()->isVisible());
    EXPECT_TRUE(next->startButton()->isEnabled());
    EXPECT_EQ(second->document().SystemSamples, secondAfter);
    EXPECT_EQ(first->document().SystemSamples, firstBefore);
}

// The window of a running series closes and the controller is shown again
// from another window before the take in flight completes: that take goes
// into no window, the series ends, and the other window keeps its
// measurement.
TEST_F(Sequential, ATakeWhoseWindowClosedGoesIntoNoOther)
{
    MainGraph* first = nullptr;
    MainGraph* second = nullptr;
    SeqForm* seq = seriesOnTheSecondOfTwo(first, second);
    ASSERT_NE(seq, nullptr);
    const std::vector<std::int16_t> firstBefore = first->document().SystemSamples;
    const int takes = seq->processedTakes();
    second->closeWithoutQuestion();
    Module1::ActiveMeasurementWindow.set(first, first);
    seq->hide();
    seq->show();
    EXPECT_EQ(seq->target(), static_cast<MeasurementGraphWindow*>(first));
    ASSERT_TRUE(WaitFor([seq] { return ZylTest::AudioIdle() && !seq->seriesRunning(); }));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(seq->processedTakes(), takes);
    EXPECT_EQ(first->document().SystemSamples, firstBefore) << "the closed window's take went into another";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A low-frequency one-shot: decimated impulse 50 ms in, 1024 points,
// the delay in samples of the decimated rate.
TEST_F(Sequential, LowFrequencyOneShot)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
    MainGraph* w = measure(false, true);
    ASSERT_NE(w, nullptr);
    SeqForm* seq = controller(w);
    ASSERT_TRUE(oneShot(seq));
    const MeasurementDocument& doc = w->document();
    EXPECT_EQ(PeakIndex(doc.SystemSamples, 1024), 38);
    EXPECT_TRUE(zeroFrom(doc.SystemSamples, 1024));
    EXPECT_EQ(doc.MLSLength, 1024);
    EXPECT_NEAR(doc.FormSampleDelay, 7.5, 1.0);
}

// Every pair of window kind and played kind: the take is deconvolved as
// the kind played and the window says so.
TEST_F(Sequential, TakeFollowsThePlayedKind)
{
    for (int i = 0; i <= Module1::DistributionTableBound; ++i)
        Module1::DistributionTable[static_cast<std::size_t>(i)] = -4.0f * std::log10(1.0f + static_cast<float>(i));
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
    for (int windowKind = 0; windowKind < 3; ++windowKind)
        for (int played = 0; played < 3; ++played) {
            SCOPED_TRACE(testing::Message() << windowKind << " -> " << played);
            MainGraph* w = measure(false, false, windowKind);
            ASSERT_NE(w, nullptr);
            ASSERT_EQ(w->document().FormConfig.TestSignalDistribution, windowKind);
            Module1::NewMeasurementConfig.TestSignalDistribution = played;
            SeqForm* seq = controller(w);
            ASSERT_TRUE(oneShot(seq));
            EXPECT_EQ(PeakIndex(w->document().SystemSamples, 32768), 2400);
            EXPECT_EQ(w->document().FormSampleDelay, 480);
            EXPECT_EQ(w->document().FormConfig.TestSignalDistribution, played);
            w->closeWithoutQuestion();
        }
}

// With the calibration in force both variants read the SPL the matching
// short measurement reads; without it the window says it is uncalibrated.
TEST_F(Sequential, OneShotSplMatchesTheShortMeasurement)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(3000));
    openAcquisition()->splCalButton()->click();
    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    spl->show();
    spl->calibrationButton()->click();
    ASSERT_TRUE(WaitFor([spl] { return ZylTest::AudioIdle() && spl->calibrationButton()->isEnabled(); }));
    spl->levelBox()->setText(QStringLiteral("94"));
    spl->OK_Click();
    ASSERT_EQ(Module1::SPLCalibrated, 1);
    for (const bool low : {false, true}) {
        SCOPED_TRACE(low);
        MainGraph* w = measure(!low, low); // a long full-range window; a short low-frequency one
        MainGraph* reference = measure(false, low);
        ASSERT_TRUE(w && reference);
        SeqForm* seq = controller(w);
        ASSERT_TRUE(oneShot(seq));
        const MeasurementDocument& d = w->document();
        EXPECT_EQ(d.FormSPLCalibrated, 1);
        EXPECT_EQ(d.FormInfo[4], "SPL Calibrated");
        EXPECT_NEAR(d.FormRefLowAverageSPL, reference->document().FormRefLowAverageSPL, 0.05);
        if (!low) {
            EXPECT_NEAR(d.FormRefAverageSPL, reference->document().FormRefAverageSPL, 0.05);
        }
    }
    Module1::SPLCalibrated = 0;
    MainGraph* w = lastWindow();
    ASSERT_TRUE(oneShot(controller(w)));
    EXPECT_EQ(w->document().FormSPLCalibrated, 0);
    EXPECT_EQ(w->document().FormInfo[4], "SPL Uncalibrated");
}

// A start while another run holds the device starts nothing and leaves
// both buttons off until 3 s after Stop; a window of another factor is
// refused with a message.
TEST_F(Sequential, BusyDeviceAndForeignFactor)
{
    Velk::VirtualRoomSettings slow = ZylTest::QuietRoom(700);
    MainGraph* w = measure(false, false);
    ASSERT_NE(w, nullptr);
    SeqForm* seq = controller(w);
    slow.extraDelayMs = 3000;
    Velk::SetVirtualRoomSettings(slow);
    ToneGenerator* tone = Zyl::ToolWindows().get<ToneGenerator>();
    tone->slider()->setValue(1);
    tone->start_Click();
    ASSERT_EQ(Module1::PlayBusy, 1);
    seq->oneShotButton()->click();
    EXPECT_FALSE(seq->oneShotButton()->isEnabled());
    EXPECT_FALSE(seq->startButton()->isEnabled());
    EXPECT_EQ(seq->processedTakes(), 0);
    seq->Stop_Click();
    EXPECT_TRUE(seq->stopTimer()->isActive());
    EXPECT_FALSE(seq->oneShotButton()->isEnabled());
    seq->stopTimer_Timer();
    EXPECT_TRUE(seq->oneShotButton()->isEnabled());
    ASSERT_TRUE(WaitFor([] { return ZylTest::AudioIdle(); }, 10000));
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));

    w->document().FormDownSampleFactor = 50;
    Zyl::RecordingMessages messages;
    seq->oneShotButton()->click();
    EXPECT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(ZylTest::AudioIdle());
    EXPECT_TRUE(seq->oneShotButton()->isEnabled());
}

// Test-CD takes into a test-CD window: nothing is processed before the
// first recording; a series ends at Stop and at the reverberation limit;
// without a calibration the first take says so once and ends it.
TEST_F(Sequential, TestCdSeries)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
    Module1::SampleFrequency = 44100;
    RecPlayfrm* rec = calibrateTestCd();
    ASSERT_EQ(Module1::CDCalibrationLoaded, 1);
    Zyl::RecordingMessages messages;
    Zyl::ToolWindows().get<CDCalibrationForm>()->OK_Click();
    rec->autoBox()->click();
    rec->startButton()->click();
    ASSERT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
    MainGraph* w = lastWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->GetFromCD(), 1);
    const std::vector<std::int16_t> before = w->document().SystemSamples;

    SeqForm* seq = controller(w);
    // Stale buffers: another window's recording is not processed.
    std::fill(Module1::MicRecordBuffer.begin(), Module1::MicRecordBuffer.end(), 30000.0f);
    messages.clear();
    seq->startButton()->click();
    EXPECT_EQ(seq->processedTakes(), 0);
    EXPECT_EQ(w->document().SystemSamples, before);
    ASSERT_TRUE(WaitFor([seq] { return seq->processedTakes() >= 1 && ZylTest::AudioIdle(); }));
    EXPECT_EQ(AudioModule::RecordBufferDescriptor().frameCount, 36045);
    EXPECT_EQ(PeakIndex(w->document().SystemSamples, 32768), 2205);
    seq->CDTimer_Timer();
    ASSERT_TRUE(WaitFor([seq] { return seq->processedTakes() >= 2 && ZylTest::AudioIdle(); }));
    seq->Stop_Click();
    EXPECT_FALSE(seq->cdTimer()->isActive());
    seq->stopTimer_Timer();
    EXPECT_TRUE(seq->oneShotButton()->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();

    // The reverberation view's limit stops the series at the next tick.
    seq->startButton()->click();
    ASSERT_TRUE(WaitFor([seq] { return seq->CDTakeProcessed == 1 && ZylTest::AudioIdle(); }));
    Module1::StopSequential = 1;
    seq->CDTimer_Timer();
    EXPECT_FALSE(seq->cdTimer()->isActive());
    EXPECT_EQ(seq->ContinuousRun, 0);
    EXPECT_TRUE(seq->oneShotButton()->isEnabled());

    // No calibration: one message, the series ends, the window unchanged.
    Module1::CDCalibrationLoaded = 0;
    const std::vector<std::int16_t> kept = w->document().SystemSamples;
    seq->startButton()->click();
    ASSERT_TRUE(WaitFor([seq] { return ZylTest::AudioIdle() && seq->oneShotButton()->isEnabled(); }));
    EXPECT_EQ(
        messages.texts(),
        QStringList{"A calibration file for wireless data transfer must be made before a measurement can be taken"});
    EXPECT_FALSE(seq->cdTimer()->isActive());
    EXPECT_EQ(w->document().SystemSamples, kept);
}

// "Error: 7858": a two-channel window is left alone.
TEST_F(Sequential, TestCdTakeRefusesATwoChannelWindow)
{
    MeasurementDocument doc;
    doc.FormConfig.TwoChannel = 1;
    doc.FormDownSampleFactor = 1;
    doc.SystemSamples.assign(MeasurementDocument::SampleCount, 7);
    std::vector<float> rec(60000, 100.0f);
    const auto out =
        Acquisition::SequentialTestCdTake(doc, rec.data(), 36045, 44100, Acquisition::CdCalibration{}, true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, QStringLiteral("Error: 7858"));
    EXPECT_EQ(doc.SystemSamples[100], 7);
}

struct DistanceCase {
    float delay;
    int rate, factor;
    float speed;
    const char *metres, *ms, *feet, *msAfterUpdate;
};

// The read-outs of the distance dialog, and what Update writes back.
TEST_F(Sequential, DistanceReadOuts)
{
    MainGraph* w = measure(false, false);
    ASSERT_NE(w, nullptr);
    MicSpeaker* dialog = Zyl::ToolWindows().get<MicSpeaker>();
    const DistanceCase cases[] = {
        {480, 48000, 1, 343.0f, "3.43", "10", "11.25", "10"},
        {500, 48000, 1, 343.0f, "3.572", "10.416", "11.719", "10.41"},
        {8, 48000, 64, 343.0f, "3.658", "10.666", "12", "10.66"},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.metres);
        w->SetSampleDelay(c.delay);
        w->SetSampleFrequency(c.rate);
        w->SetDownSampleFactor(c.factor);
        w->SetSpeedOfSound(c.speed);
        Module1::ActiveMeasurementWindow.set(w, w);
        dialog->hide();
        dialog->show();
        EXPECT_EQ(dialog->speedBox()->text(), QStringLiteral("343"));
        EXPECT_EQ(dialog->metresBox()->text(), QString::fromLatin1(c.metres));
        EXPECT_EQ(dialog->timeBox()->text(), QString::fromLatin1(c.ms));
        EXPECT_EQ(dialog->feetBox()->text(), QString::fromLatin1(c.feet));
        dialog->Update_Click();
        EXPECT_EQ(dialog->timeBox()->text(), QString::fromLatin1(c.msAfterUpdate));
        EXPECT_NEAR(w->GetMicSpkrDist(), QString::fromLatin1(c.metres).toFloat(), 0.001);
    }
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(dialog->grab(), QStringLiteral("distance.png"));

    // What the dialog shows reads back under a comma locale; a speed of 0
    // or a rate of 0 changes nothing.
    QLocale::setDefault(QLocale(QLocale::German));
    w->SetSampleDelay(480);
    w->SetSampleFrequency(48000);
    w->SetDownSampleFactor(1);
    w->SetSpeedOfSound(343.5f);
    dialog->Refresh();
    EXPECT_EQ(dialog->speedBox()->text(), QStringLiteral("343.5"));
    dialog->Update_Click();
    EXPECT_FLOAT_EQ(w->GetSpeedOfSound(), 343.5f);
    QLocale::setDefault(QLocale::c());

    // A speed that is no number above 0, or only begins with one, changes
    // nothing and says so once, naming the box.
    const float distance = w->GetMicSpkrDist();
    const QString metres = dialog->metresBox()->text();
    for (const QString& typed :
         {QStringLiteral("0 m/s"), QStringLiteral("0"), QStringLiteral("-343"), QStringLiteral("abc"),
          QStringLiteral(""), QStringLiteral("12abc"), QStringLiteral("1,000"), QStringLiteral("1e308"),
          QString(41, QLatin1Char('9')), QStringLiteral("nan"), QStringLiteral("inf"), QStringLiteral("1e-320"),
          QStringLiteral("1e-30"), QStringLiteral("99.9"), QStringLiteral("2000.5"), QStringLiteral("343,5")}) {
        SCOPED_TRACE(typed.toStdString());
        Zyl::RecordingMessages messages;
        dialog->speedBox()->setText(typed);
        dialog->Update_Click();
        EXPECT_EQ(messages.texts(),
                  QStringList{QStringLiteral("Speed Of Sound must be a number from 100 to 2000 m/s")});
        EXPECT_FLOAT_EQ(w->GetSpeedOfSound(), 343.5f);
        EXPECT_FLOAT_EQ(w->GetMicSpkrDist(), distance);
        EXPECT_EQ(dialog->metresBox()->text(), metres);
    }
    dialog->speedBox()->setText(QStringLiteral("1e3"));
    dialog->Update_Click();
    EXPECT_FLOAT_EQ(w->GetSpeedOfSound(), 1000.0f);
    EXPECT_EQ(dialog->metresBox()->text(), QStringLiteral("10"));

    w->SetSampleFrequency(0);
    dialog->Refresh();
    EXPECT_TRUE(dialog->metresBox()->text().isEmpty());
    dialog->speedBox()->setText(QStringLiteral("300"));
    dialog->Update_Click();
    EXPECT_FLOAT_EQ(w->GetSpeedOfSound(), 1000.0f);
}

// The tone: both channels the same sine for the slider's seconds at the
// rate in force at Play; nothing for slider 0 or during playback, and
// nothing but a message for a frequency it does not take.
TEST_F(Sequential, ToneGenerator)
{
    Module1::SampleFrequency = 48000;
    ToneGenerator* tone = Zyl::ToolWindows().get<ToneGenerator>();
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(tone->grab(), QStringLiteral("tone.png"));
    Velk::ClearCallLog();
    tone->playButton()->click();
    EXPECT_EQ(Module1::PlayBusy, 1);
    std::vector<Velk::CallRecord> log = Velk::CallLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().call, Velk::CallRecord::Call::PlayOutPrep);
    EXPECT_EQ(log.front().count, 480000);
    const std::vector<std::int16_t> start{0, 863, 1724, 2579, 3425};
    EXPECT_EQ(std::vector<std::int16_t>(tone->ToneBuffers[0].begin(), tone->ToneBuffers[0].begin() + 5), start);
    EXPECT_EQ(tone->ToneBuffers[0], tone->ToneBuffers[1]);
    Velk::ClearCallLog();
    tone->playButton()->click(); // during playback
    EXPECT_TRUE(Velk::CallLog().empty());
    ASSERT_TRUE(WaitFor([] { return Module1::PlayBusy == 0; }));

    Zyl::RecordingMessages messages;
    tone->slider()->setValue(3);
    EXPECT_EQ(tone->timeBox()->text(), QStringLiteral("3"));
    Module1::SampleFrequency = 44100;
    Velk::ClearCallLog();
    tone->playButton()->click();
    ASSERT_FALSE(Velk::CallLog().empty());
    EXPECT_EQ(Velk::CallLog().front().count, 132300);
    ASSERT_TRUE(WaitFor([] { return Module1::PlayBusy == 0; }));

    tone->slider()->setValue(0);
    tone->frequencyBox()->setText(QStringLiteral("440"));
    Velk::ClearCallLog();
    tone->playButton()->click();
    EXPECT_TRUE(Velk::CallLog().empty());
    EXPECT_EQ(Module1::PlayBusy, 0);
    EXPECT_TRUE(messages.texts().isEmpty());

    // A frequency that is no number from 20 to 20000 Hz: one message
    // naming the box, and nothing plays.
    tone->slider()->setValue(3);
    for (const char* typed : {"1,5k", "high", "", "nan", "inf", "12abc", "19.9", "20001", "-440", "1e308"}) {
        SCOPED_TRACE(typed);
        messages.clear();
        tone->frequencyBox()->setText(QString::fromLatin1(typed));
        Velk::ClearCallLog();
        tone->playButton()->click();
        EXPECT_TRUE(Velk::CallLog().empty());
        EXPECT_EQ(Module1::PlayBusy, 0);
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Frequency must be a number from 20 to 20000 Hz")});
    }
}

} // namespace
