// The noise-shaping window through the virtual room: the table it writes
// for white and coloured noise at both rates, the rebuild of the
// noise-shaped signals on every Create, Cancel, and the recordings Create
// refuses.

#include "acquisition/AudioModule.h"
#include "acquisition/TestSignals.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "acquisition/ui/TestSignalProgress.h"
#include "distortion/ui/PSDForm.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "platform/velk/VirtualRoom.h"
#include "support/QtTestApp.h"
#include "support/Spectra.h"

#include <QLabel>
#include <QPointer>
#include <QStandardPaths>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Drives the PSDForm noise-shaping window against the virtual room. The fixture builds a fresh
// window for each test with both busy flags at zero, the rate at 48000 and distribution 1, and it
// swaps the reset hook for a counter. The tests click Record, wait for Create to enable, then
// click Create or Cancel. They check the octave-band means of Module1::DistributionTable, the
// built signal type and the message boxes. TearDown waits for the audio run to end, then checks
// that RecordBusy is zero and no override cursor is left. The last test reaches the window through
// the acquisition window's tool registry instead.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_psd_form", ZylTest::AtExit::Delete);

// Every room built here is anechoic with the same delay, latency and 0.5 gains, so tests differ
// only in the two noise levels and the microphone noise slope. A slope of 0 gives the white-noise
// case.
Velk::VirtualRoomSettings Noise(double referenceRms, double microphoneRms, double microphoneSlope = 0.0)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 10.0;
    s.latencyFrames = 100;
    s.referenceGain = 0.5;
    s.microphoneGain = 0.5;
    s.referenceNoiseRms = referenceRms;
    s.microphoneNoiseRms = microphoneRms;
    s.microphoneNoiseSlope = microphoneSlope;
    return s;
}

// Reduces the table PSDForm writes to one mean per octave at the given rate. Tests compare these
// means to a flat level or fit a slope through them.
std::vector<double> OctaveBands(int rate)
{
    return ZylTest::OctaveBandMeans(Module1::DistributionTable, rate);
}

using ZylTest::WaitFor;

class PsdWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The room keeps its settings file in the test configuration folder.
        QStandardPaths::setTestModeEnabled(true);
        // Clears any faults an earlier test injected into the room.
        Velk::SetVirtualRoomFaults({});
        Module1::SampleFrequency = 48000;
        // Record is ignored while either flag is set (see RecordIsIgnoredWhileAnotherRunIsBusy),
        // so both start at zero.
        Module1::RecordBusy = Module1::PlayBusy = 0;
        Module1::NewMeasurementConfig.TestSignalDistribution = 1;
        resets = 0;
        // Stands in for the reset that Cancel and close trigger. It counts the calls and puts
        // distribution 1 back, so tests can check both the count and the restored kind. `resets`
        // is static so this captureless lambda can reach it.
        PSDForm::resetToLastTypeFromCustom = [] {
            ++resets;
            Module1::NewMeasurementConfig.TestSignalDistribution = 1;
        };
        PSDForm::prepareTestSignals = nullptr;
        // The window is loaded, set up, then shown. Tests call FormSetUp and show again before a
        // second recording, because Create hides the window.
        w = new PSDForm;
        w->onLoad();
        w->FormSetUp();
        w->show();
    }
    void TearDown() override
    {
        // Waits until no audio run is active, so the RecordBusy check below sees the state after
        // the run has finished.
        EXPECT_TRUE(WaitFor([] { return AudioModule::CurrentRun() == 0; }));
        // `w` is a QPointer, so it is null once the window has deleted itself (Cancel plus
        // deferred delete). Only a live window is unloaded and deleted here.
        if (w) {
            if (!w->isUnloaded())
                w->unloadNow();
            delete w.data();
        }
        PSDForm::resetToLastTypeFromCustom = nullptr;
        EXPECT_EQ(Module1::RecordBusy, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }

    // The flag and the status text are checked right after the click, while recording is still
    // under way. Create becoming enabled marks the end of the recording. WaitFor's result is
    // returned so callers can ASSERT on it.
    bool Record()
    {
        w->Record()->click();
        EXPECT_EQ(Module1::RecordBusy, 1);
        EXPECT_EQ(w->Text1()->text(), QStringLiteral("Recording environment noise"));
        return WaitFor([this] { return w->Create()->isEnabled(); });
    }

    static inline int resets = 0;
    // Captures the message boxes shown during the test. Tests compare texts() and preset replies
    // with answer().
    Zyl::RecordingMessages messages;
    QPointer<PSDForm> w;
};

TEST_F(PsdWindow, WhiteNoiseOnBothInputsAtBothRates)
{
    // One window serves both rates. The show() at the end of each pass reopens it, because Create
    // hid it.
    for (int rate : {48000, 44100}) {
        Module1::SampleFrequency = rate;
        Velk::SetVirtualRoomSettings(Noise(100.0, 100.0));
        w->FormSetUp();
        ASSERT_TRUE(Record());
        EXPECT_EQ(w->Text1()->text(), QStringLiteral("Done: Click 'Create' to continue"));
        EXPECT_EQ(w->ProgressBar1()->value(), 0);
        w->Create()->click();
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 2);
        EXPECT_EQ(Module1::BuiltTestSignalType, 2);
        const double expected = 10.0 * std::log10(100.0 * 100.0 / 8192.0); // +0.87 dB
        // Every octave mean must lie within 0.3 dB of the same level, so the table is flat for
        // equal white noise. The rate is streamed into any failure message.
        for (double band : OctaveBands(rate))
            EXPECT_NEAR(band, expected, 0.3) << rate;
        EXPECT_TRUE(messages.shown().empty());
        w->show();
    }
    // Create never calls the reset hook, so the counter stays at zero across both passes.
    EXPECT_EQ(resets, 0) << "Create keeps the noise-shaped kind";
}

TEST_F(PsdWindow, ColouredNoiseAndASecondCreateRebuild)
{
    // No reference noise and a −3 microphone slope. The fitted slope per octave step must come out
    // at −3 within 0.1.
    Velk::SetVirtualRoomSettings(Noise(0.0, 100.0, -3.0));
    ASSERT_TRUE(Record());
    w->Create()->click();
    EXPECT_NEAR(ZylTest::SlopePerStep(OctaveBands(48000)), -3.0, 0.1);
    // A copy, so the signal built by the second Create can be compared with this one.
    const std::vector<std::int16_t> first = Module1::LongSignal;

    // Another colour: the table changes, and so do the type-2 signals.
    Velk::SetVirtualRoomSettings(Noise(0.0, 100.0, 3.0));
    w->FormSetUp();
    w->show();
    ASSERT_TRUE(Record());
    w->Create()->click();
    EXPECT_NEAR(ZylTest::SlopePerStep(OctaveBands(48000)), 3.0, 0.1);
    EXPECT_EQ(Module1::BuiltTestSignalType, 2);
    // A different LongSignal shows that the second Create rebuilt the type-2 signals rather than
    // keeping the first ones.
    EXPECT_NE(Module1::LongSignal, first);
}

TEST_F(PsdWindow, CancelAtOnceChangesNeitherTypeNorTable)
{
    const std::vector<float> table = Module1::DistributionTable;
    // Cancel before any recording. The window schedules its own deletion, and sending the
    // DeferredDelete events carries it out, so the QPointer becomes null.
    w->Concel()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // The reset hook ran exactly once and distribution 1 is back.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 1);
    EXPECT_EQ(Module1::DistributionTable, table);
}

TEST_F(PsdWindow, CreateRefusesARecordingThatIsNotItsOwnAtThisRate)
{
    Velk::SetVirtualRoomSettings(Noise(10.0, 10.0));
    const std::vector<float> table = Module1::DistributionTable;
    // Another window's recording in the shared buffers.
    ASSERT_NE(AudioModule::StartRecord(AudioModule::AudioClient::SLPCalibrationForm, -1, 48000, 4800,
                                       AudioModule::Busy::Record),
              0u);
    ASSERT_TRUE(WaitFor([] { return AudioModule::CurrentRun() == 0 && Module1::RecordBusy == 0; }));
    // Create is enabled by hand, because this window has made no recording of its own.
    w->Create()->setEnabled(true);
    w->Create()->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Error: 2386 Plaese Repeat PSD Measurement")});
    // A refused Create shows the error and disables Create again.
    EXPECT_FALSE(w->Create()->isEnabled());

    // Its own, but the rate changed since.
    ASSERT_TRUE(Record());
    // Changing the rate after the window's own recording makes Create refuse again. A second
    // message appears, the table is unchanged and the window stays open.
    Module1::SampleFrequency = 44100;
    w->Create()->click();
    EXPECT_EQ(messages.texts().size(), 2);
    EXPECT_EQ(Module1::DistributionTable, table);
    EXPECT_TRUE(w->isVisible());
}

TEST_F(PsdWindow, CloseDuringTheRecordingLeavesTheFlagsClear)
{
    Velk::VirtualRoomSettings s = Noise(10.0, 10.0);
    // The extra delay keeps the recording running while close() happens.
    s.extraDelayMs = 200;
    Velk::SetVirtualRoomSettings(s);
    w->Record()->click();
    EXPECT_EQ(Module1::RecordBusy, 1);
    // Closing mid-recording runs the reset hook once.
    w->close();
    EXPECT_EQ(resets, 1);
    ASSERT_TRUE(WaitFor([] { return AudioModule::CurrentRun() == 0; }));
    // Delivers the run's pending completion events, after which RecordBusy must be zero.
    QCoreApplication::processEvents();
    EXPECT_EQ(Module1::RecordBusy, 0);
}

TEST_F(PsdWindow, RecordIsIgnoredWhileAnotherRunIsBusy)
{
    // Another run is marked as playing, so Record must start nothing and leave the status text at
    // "Not Recording".
    Module1::PlayBusy = 1;
    w->Record()->click();
    EXPECT_EQ(AudioModule::CurrentRun(), 0u);
    EXPECT_EQ(w->Text1()->text(), QStringLiteral("Not Recording"));
    // Cleared so the flag does not reach later tests.
    Module1::PlayBusy = 0;
}

// The acquisition window's PSD/Sweep choice: it sets the window up and
// shows it; Create keeps the noise-shaped kind, Cancel goes back. Once the
// noise-shaping window is gone (or the other kinds are built) nothing
// plays, and the acquisition window's captions name its channels again.
TEST(PsdFromAcquisition, CreateKeepsTheKindAndCancelPutsBackTheOneBefore)
{
    // No fixture here, so the test sets the room, rate and distribution itself.
    QStandardPaths::setTestModeEnabled(true);
    Velk::SetVirtualRoomSettings(Noise(10.0, 10.0));
    Module1::SampleFrequency = 48000;
    Module1::NewMeasurementConfig.TestSignalDistribution = 1;
    Zyl::ToolWindowRegistry& tools = Zyl::ToolWindows();
    // Registers the factories. get() creates RecPlayfrm, while ifLoaded() returns only a window
    // that already exists, or null.
    tools.define(QStringLiteral("RecPlayfrm"), [](QWidget* p) { return new RecPlayfrm(p); });
    tools.define(QStringLiteral("PSDForm"), [](QWidget* p) { return new PSDForm(p); });
    tools.define(QStringLiteral("TestSignalProgress"), [](QWidget* p) { return new TestSignalProgress(p); });
    Zyl::RecordingMessages messages;
    RecPlayfrm* rec = tools.get<RecPlayfrm>();
    ASSERT_NE(rec, nullptr);

    const QStringList channels = {QStringLiteral("Channel 1 (Right) Microphone Input"),
                                  QStringLiteral("Channel 2 (Left) SoundCard Input")};
    auto captions = [rec] { return QStringList{rec->channelLabel(0)->text(), rec->channelLabel(1)->text()}; };
    EXPECT_EQ(captions(), channels);
    // Presets the Yes reply to the question that choosing a test-signal option asks. Each later
    // option click is preceded by a fresh Yes.
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(2)->click();
    PSDForm* psd = tools.ifLoaded<PSDForm>();
    ASSERT_NE(psd, nullptr);
    EXPECT_TRUE(psd->isVisible());
    EXPECT_FALSE(psd->Create()->isEnabled());
    EXPECT_EQ(psd->Text1()->text(), QStringLiteral("Not Recording"));
    psd->Record()->click();
    ASSERT_TRUE(WaitFor([psd] { return psd->Create()->isEnabled(); }));
    psd->Create()->click();
    EXPECT_FALSE(psd->isVisible());
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 2);
    EXPECT_EQ(Module1::BuiltTestSignalType, 2);
    EXPECT_TRUE(rec->testSignalOption(2)->isChecked());
    EXPECT_EQ(captions(), channels) << "after Create nothing plays";

    // Sweep, then PSD/Sweep again and Cancel: back to Sweep.
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(1)->click();
    EXPECT_EQ(captions(), channels) << "the sweep is built and nothing plays";
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(2)->click();
    // Choosing PSD/Sweep again reuses the same PSDForm rather than creating a second one.
    ASSERT_EQ(tools.ifLoaded<PSDForm>(), psd);
    EXPECT_FALSE(psd->Create()->isEnabled()) << "set up afresh";
    psd->Concel()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cancel restores the previous kind: distribution 1, with option 1 checked again.
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 1);
    EXPECT_TRUE(rec->testSignalOption(1)->isChecked());
    EXPECT_EQ(captions(), channels) << "after Cancel nothing plays";

    // Escape closes it as Cancel and its close box do: back to Sweep.
    messages.answer(Zyl::MsgAnswer::Yes);
    rec->testSignalOption(2)->click();
    psd = tools.ifLoaded<PSDForm>();
    ASSERT_NE(psd, nullptr);
    EXPECT_TRUE(psd->isVisible());
    // reject() is what Escape triggers. After the deferred delete, the registry no longer holds a
    // PSDForm.
    psd->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tools.ifLoaded<PSDForm>(), nullptr);
    EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 1);
    EXPECT_TRUE(rec->testSignalOption(1)->isChecked());
    EXPECT_EQ(captions(), channels) << "after Escape nothing plays";
    // Removes the factories and both static hooks so nothing from this test reaches later ones.
    tools.undefineAll();
    PSDForm::resetToLastTypeFromCustom = nullptr;
    PSDForm::prepareTestSignals = nullptr;
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

} // namespace
