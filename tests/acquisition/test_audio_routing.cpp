// The audio routing: the table of what each completion clears, fetches and
// calls; the engine that applies it to runs through the virtual room; and
// the faults it mends (closed window, failed start, lost completion).

#include "acquisition/AudioModule.h"
#include "platform/files/QtSettingsFolder.h"
#include "acquisition/AudioRouting.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "acquisition/ui/SeqForm.h"
#include "acquisition/ui/ToneGenerator.h"
#include "distortion/ui/DistForm.h"
#include "distortion/ui/PSDForm.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Numbers.h"
#include "mixer/ui/Mixer.h"
#include "overlay/ui/OverlayUpdate.h"
#include "platform/velk/VirtualRoom.h"
#include "platform/velk/Velk.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace AudioModule;

namespace {

// The one QApplication shared by every test in the binary. App creates it on first use, and the
// environment's TearDown deletes it after the last test.
QApplication* g_app = nullptr;

// Global environment whose TearDown runs once, after every test has finished and each fixture has
// destroyed its windows, so the application is deleted last.
class AppEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        delete g_app;
        g_app = nullptr;
    }
};
// Registered during static initialisation; gtest takes ownership of the environment object, so it
// is never deleted here.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Creates the application only on the first call; later calls do nothing. argc and argv are static
// because QApplication keeps references to them for its whole lifetime.
void App()
{
    static int argc = 1;
    static char name[] = "test_audio_routing";
    static char* argv[] = {name, nullptr};
    if (!g_app) {
        // Must run before the QApplication exists, so that standard locations already point at the
        // test folders when anything first reads them.
        QStandardPaths::setTestModeEnabled(true); // never touch the user's VirtualRoom.ini
        static const Files::QtSettingsFolder
            qtSettings; // as the program: Qt keeps nothing in the user's QtProject.conf
        g_app = new QApplication(argc, argv);
    }
}

// Pumps events in slices of up to 5 ms until pred holds or ms (default 3000) elapses. Completions
// reach the routing as queued events, so they are only delivered while this loop processes events.
// pred is checked once more at the end, so a condition met on the last slice still counts.
template <class Pred>
bool WaitFor(Pred pred, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Runs five fixed rounds of event processing without waiting for any condition. It lets
// completions that were posted just as a run ended be routed before the test checks the calls.
void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Every handler call and failure callback of the recording windows, with
// the flags at the moment of the call; kept outside the windows so that it
// outlives a window closed mid-run.
struct Call {
    std::string name;
    // Snapshot of the four globals in Log's order: RecordBusy, PlayBusy, SequentialPlayDone,
    // SequentialRecordDone.
    AudioFlags flags;
};
// Cleared in SetUp and at the start of each test phase; tests compare its names in order of call.
std::vector<Call> g_calls;

// Only the names, in call order, so a whole sequence of calls can be compared with one vector.
std::vector<std::string> CallNames()
{
    std::vector<std::string> names;
    for (const Call& c : g_calls)
        names.push_back(c.name);
    return names;
}

// Appends the caller's name with the flags as they stand at that instant. Tests use this to see,
// for example, whether PlayBusy was already cleared when a recording handler ran.
void Log(const char* name)
{
    g_calls.push_back(
        {name, AudioFlags{Module1::RecordBusy, Module1::PlayBusy, SequentialPlayDone, SequentialRecordDone}});
}

// The real windows, with their handlers recording instead of doing nothing.
#define RECORD(Class, Member)                                                                                          \
    void Member() override                                                                                             \
    {                                                                                                                  \
        Log(#Class "." #Member);                                                                                       \
    }
// Overrides the failure callback, which a failed start or the watchdog calls, so that it logs like
// the handlers do.
#define RECORD_FAILURE(Class)                                                                                          \
    void audioRunFailed() override                                                                                     \
    {                                                                                                                  \
        Log(#Class ".audioRunFailed");                                                                                 \
    }

// Each struct overrides, through RECORD, every handler that the routing table can call for its
// window. An override that logs shows which entry was reached and what the flags were.
struct RecPlayRec : RecPlayfrm {
    RECORD(RecPlayfrm, MainWindowsPlayRecProc)
    RECORD(RecPlayfrm, MainLevelCheckProc)
    RECORD(RecPlayfrm, CDLevelCheck)
    RECORD(RecPlayfrm, CDProcessing)
    RECORD_FAILURE(RecPlayfrm)
};
struct SeqRec : SeqForm {
    RECORD(SeqForm, OneShotWinProc)
    RECORD(SeqForm, CDSequentialOneShot)
    RECORD_FAILURE(SeqForm)
};
struct SplRec : SLPCalibrationForm {
    RECORD(SLPCalibrationForm, SPLWindowProc)
    RECORD(SLPCalibrationForm, CDSPLLevelProcessing)
    RECORD_FAILURE(SLPCalibrationForm)
};
struct PsdRec : PSDForm {
    RECORD(PSDForm, CalculatePSD)
    RECORD_FAILURE(PSDForm)
};
struct CdRec : CDCalibrationForm {
    RECORD(CDCalibrationForm, CDCalibrationStartTest)
    RECORD(CDCalibrationForm, CDCalibrationLevelTest)
    RECORD_FAILURE(CDCalibrationForm)
};
struct DistRec : DistForm {
    RECORD(DistForm, ProcessNoise)
    RECORD(DistForm, ProcessDistortionData)
    RECORD_FAILURE(DistForm)
};
// Only the failure callback is recorded; no table row names a handler for the tone window.
struct ToneRec : ToneGenerator {
    RECORD_FAILURE(ToneGenerator)
};
struct OverlayRec : OverlayUpdate {
    RECORD(OverlayUpdate, ProcessRecIn)
    RECORD_FAILURE(OverlayUpdate)
};
// Its only entry is UpdateMixer, and it has no failure override.
struct MixerRec : Mixer {
    RECORD(Mixer, UpdateMixer)
};

// Loads the window as the program would. It returns a QPointer, so a window that is closed and
// deleted elsewhere leaves a null pointer rather than a dangling one.
template <class W>
QPointer<W> Load()
{
    auto* w = new W;
    w->onLoad();
    return w;
}

// A null pointer means the window is already gone, as after a close in the fault tests, so
// teardown skips it. Otherwise the window is unloaded first if it has not been, then deleted.
template <class W>
void Destroy(QPointer<W>& w)
{
    if (w) {
        if (!w->isUnloaded())
            w->unloadNow();
        delete w.data();
    }
}

// With both noise levels at zero the recording is exact, so
// FetchedRecordingAndItsDescriptorAreRight can compare it sample by sample. The gains are 0.5, the
// latency is 100 frames, and the 10 ms delay is 480 frames at Rate.
Velk::VirtualRoomSettings
ExactRoom(Velk::VirtualRoomSettings::Order order = Velk::VirtualRoomSettings::Order::PlayFirst)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 10.0;
    s.referenceGain = 0.5;
    s.microphoneGain = 0.5;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 100;
    s.order = order;
    return s;
}

constexpr int Rate = 48000;
// 4800 frames / 48000 Hz = 0.1 s.
constexpr int Frames = 4800; // 0.1 s

class AudioRoutingTest : public ::testing::Test {
protected:
    // Resets the faults, room, watchdog margin, busy flags and selectors before loading any
    // window, so each test starts from the same state whatever the last one left.
    void SetUp() override
    {
        App();
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(ExactRoom());
        SetWatchdogMargin(DefaultWatchdogMarginMs);
        Module1::RecordBusy = Module1::PlayBusy = 0;
        Module1::PendingAudioAction = 0;
        Module1::NewMeasurementConfig.FromCD = 0;
        rec = Load<RecPlayRec>();
        seq = Load<SeqRec>();
        spl = Load<SplRec>();
        psd = Load<PsdRec>();
        cd = Load<CdRec>();
        dist = Load<DistRec>();
        tone = Load<ToneRec>();
        overlay = Load<OverlayRec>();
        mixer = Load<MixerRec>();
        // The buffers hold Frames + 1 samples, and the loop below fills every one of them, index
        // Frames included.
        first.assign(Frames + 1, 0);
        second.assign(Frames + 1, 0);
        for (int i = 0; i <= Frames; ++i) {
            // Ramp wrapped into -10000..10000. At i = 1 it is 37 - 10000 = -9963; at i = 4800 it
            // is 177600 % 20001 - 10000 = 17592 - 10000 = 7592.
            first[static_cast<std::size_t>(i)] = static_cast<std::int16_t>((i * 37) % 20001 - 10000);
            // The | 1 makes every sample odd, so half of it always ends in .5. The reference check
            // at 0.5 gain therefore depends on half-to-even rounding at every sample. At i = 0:
            // -8000 | 1 = -7999.
            second[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(((i * 91) % 16001 - 8000) | 1);
        }
        // Anything logged while the windows were loading is dropped before the test body runs.
        g_calls.clear();
    }

    void TearDown() override
    {
        // Checked before anything is torn down, so a test that leaves a run going fails here
        // instead of leaking the run into the next test.
        EXPECT_TRUE(WaitFor([] { return CurrentRun() == 0; })) << "a run was left running";
        Settle();
        // Abort and release both buffers even after a clean end, so neither a held recording nor
        // an aborted run carries over to the next test.
        Velk::AbortRun();
        (void)Velk::CleanPlayOut();
        (void)Velk::CleanRecIn();
        // The windows go after the device is idle, so no completion can be routed to a window
        // while it is being deleted.
        Destroy(rec);
        Destroy(seq);
        Destroy(spl);
        Destroy(psd);
        Destroy(cd);
        Destroy(dist);
        Destroy(tone);
        Destroy(overlay);
        Destroy(mixer);
        Velk::SetVirtualRoomFaults({});
    }

    // Plays first and second on device -1 at Rate and records Frames. The fetched-recording test
    // shows first reaching the right input through the room and second reaching the left input by
    // loop-back. A return of 0 means the start failed.
    RunId PlayAndRecord(AudioClient client, Busy busy)
    {
        return StartPlayAndRecord(client, -1, Rate, first.data(), second.data(), Frames, busy);
    }

    // Waits for the run to end and for any queued completion to be routed.
    void Finish()
    {
        // A fatal assertion here only returns from Finish, not from the calling test, which goes
        // on with its own checks.
        ASSERT_TRUE(WaitFor([] { return CurrentRun() == 0; }));
        Settle();
    }

    // The same four flags in the same order as Log, so a snapshot from a handler call compares
    // directly with this.
    static AudioFlags Flags()
    {
        return AudioFlags{Module1::RecordBusy, Module1::PlayBusy, SequentialPlayDone, SequentialRecordDone};
    }

    // Collects the messages shown to the user; tests read them through texts() and shown().
    Zyl::RecordingMessages messages;
    QPointer<RecPlayRec> rec;
    QPointer<SeqRec> seq;
    QPointer<SplRec> spl;
    QPointer<PsdRec> psd;
    QPointer<CdRec> cd;
    QPointer<DistRec> dist;
    QPointer<ToneRec> tone;
    QPointer<OverlayRec> overlay;
    QPointer<MixerRec> mixer;
    std::vector<std::int16_t> first, second;
};

// --- the table itself ------------------------------------------------------

struct TableCase {
    const char* name;
    AudioClient client;
    int message;
    // Selector values that the routing reads; rows set one field through the lambdas below and
    // leave the rest at their defaults.
    AudioSelectors sel;
    // Flags as they stand when the completion arrives; after is what RouteMessage must return.
    AudioFlags before;
    // Whether the client window still exists; false stands for a window closed during its run.
    bool windowExists;
    AudioFlags after;
    // fetch copies the recording into the record buffers; cleanRecIn releases it from the device.
    bool fetch;
    bool cleanRecIn;
    AudioHandler call;
};

TEST(AudioRoutingTable, EachRowClearsFetchesAndCallsWhatItShould)
{
    using C = AudioClient;
    using H = AudioHandler;
    // Both busy flags set and the sequential handshake clear, the state right after a
    // play-and-record start.
    const AudioFlags both{1, 1, 0, 0};
    auto pending = [](std::int32_t code) {
        AudioSelectors s;
        s.PendingAudioAction = code;
        return s;
    };
    auto fromCD = [](std::int32_t v) {
        AudioSelectors s;
        s.FromCD = v;
        return s;
    };
    auto cdType = [](std::int32_t v) {
        AudioSelectors s;
        s.CDTestType = v;
        return s;
    };
    auto testType = [](std::int32_t v) {
        AudioSelectors s;
        s.TestType = v;
        return s;
    };
    auto duplex = [](std::int32_t v) {
        AudioSelectors s;
        s.SequentialFullDuplex = v;
        return s;
    };
    // Patterns the rows pin down. A playback completion clears PlayBusy and a recording clears
    // RecordBusy. In the sequential pair, the first completion sets its own done flag and the
    // second clears everything and calls OneShotWinProc. The distortion window never fetches, and
    // it releases its recording only when closed. A closed window still has its flags cleared but
    // gets no call. The tone window leaves RecordBusy set on a recording, the overlay leaves every
    // flag as it was, and mixer messages call UpdateMixer only for the mixer client.
    const TableCase cases[] = {
        {"acquisition playback",
         C::RecPlayfrm,
         MM_WOM_DONE,
         pending(32775),
         both,
         true,
         {1, 0, 0, 0},
         false,
         false,
         H::None},
        {"acquisition measurement",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(32775),
         both,
         true,
         {0, 1, 0, 0},
         true,
         true,
         H::MainWindowsPlayRecProc},
        {"acquisition level check",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(32770),
         both,
         true,
         {0, 1, 0, 0},
         true,
         true,
         H::MainLevelCheckProc},
        {"acquisition CD level check",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(32776),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::CDLevelCheck},
        {"acquisition CD measurement",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(32777),
         {},
         true,
         {},
         true,
         true,
         H::CDProcessing},
        {"acquisition before any run",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(0),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::None},
        {"acquisition closed",
         C::RecPlayfrm,
         MM_WIM_DATA,
         pending(32775),
         both,
         false,
         {0, 1, 0, 0},
         true,
         true,
         H::None},
        {"sequential play first", C::SeqForm, MM_WOM_DONE, duplex(1), both, true, {1, 0, 1, 0}, false, false, H::None},
        {"sequential play second",
         C::SeqForm,
         MM_WOM_DONE,
         duplex(1),
         {0, 1, 0, 1},
         true,
         {},
         false,
         false,
         H::OneShotWinProc},
        {"sequential record first", C::SeqForm, MM_WIM_DATA, duplex(1), both, true, {0, 1, 0, 1}, true, true, H::None},
        {"sequential record second",
         C::SeqForm,
         MM_WIM_DATA,
         duplex(1),
         {1, 0, 1, 0},
         true,
         {},
         true,
         true,
         H::OneShotWinProc},
        {"sequential record only",
         C::SeqForm,
         MM_WIM_DATA,
         duplex(0),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::CDSequentialOneShot},
        {"sequential closed half-way",
         C::SeqForm,
         MM_WOM_DONE,
         duplex(1),
         {0, 1, 0, 1},
         false,
         {},
         false,
         false,
         H::None},
        {"SPL calibration",
         C::SLPCalibrationForm,
         MM_WIM_DATA,
         fromCD(0),
         both,
         true,
         {0, 1, 0, 0},
         true,
         true,
         H::SPLWindowProc},
        {"SPL calibration test CD",
         C::SLPCalibrationForm,
         MM_WIM_DATA,
         fromCD(1),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::CDSPLLevelProcessing},
        {"SPL calibration playback",
         C::SLPCalibrationForm,
         MM_WOM_DONE,
         fromCD(0),
         both,
         true,
         {1, 0, 0, 0},
         false,
         false,
         H::None},
        {"noise shaping playback", C::PSDForm, MM_WOM_DONE, {}, {0, 1, 0, 0}, true, {}, false, false, H::None},
        {"noise shaping", C::PSDForm, MM_WIM_DATA, {}, {1, 0, 0, 0}, true, {}, true, true, H::CalculatePSD},
        {"CD calibration test",
         C::CDCalibrationForm,
         MM_WIM_DATA,
         cdType(2),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::CDCalibrationStartTest},
        {"CD calibration level",
         C::CDCalibrationForm,
         MM_WIM_DATA,
         cdType(1),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::CDCalibrationLevelTest},
        {"CD calibration no type",
         C::CDCalibrationForm,
         MM_WIM_DATA,
         cdType(0),
         {1, 0, 0, 0},
         true,
         {},
         true,
         true,
         H::None},
        {"distortion noise pass", C::DistForm, MM_WIM_DATA, testType(1), {}, true, {}, false, false, H::ProcessNoise},
        {"distortion record first",
         C::DistForm,
         MM_WIM_DATA,
         testType(2),
         both,
         true,
         {0, 1, 0, 0},
         false,
         false,
         H::None},
        {"distortion play second",
         C::DistForm,
         MM_WOM_DONE,
         testType(2),
         {0, 1, 0, 0},
         true,
         {},
         false,
         false,
         H::ProcessDistortionData},
        {"distortion play first",
         C::DistForm,
         MM_WOM_DONE,
         testType(2),
         both,
         true,
         {1, 0, 0, 0},
         false,
         false,
         H::None},
        {"distortion record second",
         C::DistForm,
         MM_WIM_DATA,
         testType(2),
         {1, 0, 0, 0},
         true,
         {},
         false,
         false,
         H::ProcessDistortionData},
        {"distortion closed", C::DistForm, MM_WIM_DATA, testType(2), {1, 0, 0, 0}, false, {}, false, true, H::None},
        {"tone playback", C::ToneGenerator, MM_WOM_DONE, {}, {0, 1, 0, 0}, true, {}, false, false, H::None},
        {"tone swallows a recording",
         C::ToneGenerator,
         MM_WIM_DATA,
         {},
         {1, 0, 0, 0},
         true,
         {1, 0, 0, 0},
         false,
         true,
         H::None},
        {"overlay playback", C::OverlayUpdate, MM_WOM_DONE, {}, both, true, both, false, false, H::None},
        {"overlay recording", C::OverlayUpdate, MM_WIM_DATA, {}, both, true, both, true, true, H::ProcessRecIn},
        {"mixer line change", C::Mixer, MM_MIXM_LINE_CHANGE, {}, both, true, both, false, false, H::UpdateMixer},
        {"mixer control change", C::Mixer, MM_MIXM_CONTROL_CHANGE, {}, both, true, both, false, false, H::UpdateMixer},
        {"mixer ignores a playback", C::Mixer, MM_WOM_DONE, {}, {}, true, {}, false, false, H::None},
        {"mixer change elsewhere", C::RecPlayfrm, MM_MIXM_CONTROL_CHANGE, pending(32775), both, true, both, false,
         false, H::None},
    };
    for (const TableCase& c : cases) {
        // Names the failing row in the output, since one test checks every row.
        SCOPED_TRACE(c.name);
        const RouteDecision d = RouteMessage(c.client, c.message, c.sel, c.before, c.windowExists);
        EXPECT_EQ(d.flags, c.after);
        EXPECT_EQ(d.fetch, c.fetch);
        EXPECT_EQ(d.cleanRecIn, c.cleanRecIn);
        // Every playback completion releases its half, whatever the window.
        EXPECT_EQ(d.cleanPlayOut, c.message == MM_WOM_DONE);
        // Handlers are compared by name, so a failure prints readable names instead of enum
        // values.
        EXPECT_STREQ(HandlerName(d.call), HandlerName(c.call));
    }
}

// As traced by the rows, the first bool marks the playback half as missing and the second the
// recording half. Row one clears PlayBusy alone. Row three clears only RecordBusy and leaves
// PlayBusy at 1. The sequential row also clears its done flag, and the overlay row keeps both
// flags, as its completions would.
TEST(AudioRoutingTable, AbandonedRunClearsOnlyWhatTheMissingHalvesWould)
{
    using C = AudioClient;
    EXPECT_EQ(AbandonRun(C::RecPlayfrm, true, false, {0, 1, 0, 0}), (AudioFlags{0, 0, 0, 0}));
    EXPECT_EQ(AbandonRun(C::SeqForm, true, false, {0, 1, 0, 1}), (AudioFlags{0, 0, 0, 0}));
    EXPECT_EQ(AbandonRun(C::RecPlayfrm, false, true, {1, 1, 0, 0}), (AudioFlags{0, 1, 0, 0}));
    EXPECT_EQ(AbandonRun(C::OverlayUpdate, true, true, {1, 1, 0, 0}), (AudioFlags{1, 1, 0, 0}));
}

// --- runs through the virtual room ------------------------------------------

TEST_F(AudioRoutingTest, BothCompletionsArriveOnceEachInEitherOrder)
{
    for (auto order : {Velk::VirtualRoomSettings::Order::PlayFirst, Velk::VirtualRoomSettings::Order::RecordFirst}) {
        const bool playFirst = order == Velk::VirtualRoomSettings::Order::PlayFirst;
        SCOPED_TRACE(playFirst ? "play first" : "record first");
        // The room delivers the two completions in the chosen order, so each check below runs
        // under both orders.
        Velk::SetVirtualRoomSettings(ExactRoom(order));

        g_calls.clear();
        Module1::PendingAudioAction = MeasurementAction;
        ASSERT_NE(PlayAndRecord(AudioClient::RecPlayfrm, Busy::Both), 0u);
        EXPECT_EQ(Module1::RecordBusy, 1);
        EXPECT_EQ(Module1::PlayBusy, 1);
        // Completions arrive only through the event loop, never inside StartPlayAndRecord itself.
        EXPECT_TRUE(g_calls.empty()) << "no completion inside the start";
        Finish();
        // Exactly one call: the playback completion calls no acquisition handler, and no
        // completion is routed twice.
        ASSERT_EQ(CallNames(), std::vector<std::string>{"RecPlayfrm.MainWindowsPlayRecProc"});
        // The playback's completion had cleared PlayBusy before the
        // recording's handler ran only when it came first.
        EXPECT_EQ(g_calls[0].flags.PlayBusy, playFirst ? 0 : 1);
        EXPECT_EQ(g_calls[0].flags.RecordBusy, 0);
        // Both completions ran, so both busy flags are back at zero.
        EXPECT_EQ(Flags(), AudioFlags{});

        // The sequential take and the distortion measurement wait for the
        // later of the two, whichever it is.
        g_calls.clear();
        // The routing reads these selectors from the window objects, so they are set on the
        // windows rather than passed in.
        seq->SequentialFullDuplex = 1;
        ASSERT_NE(PlayAndRecord(AudioClient::SeqForm, Busy::Both), 0u);
        Finish();
        // With TestType 2 the distortion routing neither fetches nor releases the recording (see
        // the table). The CleanRecIn at the end of the loop body releases it, so the next order
        // starts with no recording held.
        dist->TestType = 2;
        ASSERT_NE(PlayAndRecord(AudioClient::DistForm, Busy::Both), 0u);
        Finish();
        EXPECT_EQ(CallNames(), (std::vector<std::string>{"SeqForm.OneShotWinProc", "DistForm.ProcessDistortionData"}));
        // Each handler was called only after both halves had cleared their flags and the
        // handshake.
        for (const Call& c : g_calls)
            EXPECT_EQ(c.flags, AudioFlags{}) << c.name;
        EXPECT_EQ(Flags(), AudioFlags{});
        (void)Velk::CleanRecIn();
    }
}

// One run through the virtual room. kind picks the start function, busy says which flags the start
// sets, and calls is the expected handler sequence. fetches says whether the descriptor should
// name this run afterwards.
struct EngineRow {
    const char* name;
    AudioClient client;
    enum Kind { PlayRecord, RecordOnly, PlayOnly } kind;
    Busy busy;
    AudioSelectors sel;
    std::vector<std::string> calls;
    bool fetches;
};

TEST_F(AudioRoutingTest, EveryWindowGetsItsHandlerAndTheFlagsEndAtZero)
{
    // Selectors with one field set.
    auto setting = [](std::int32_t AudioSelectors::*field) {
        return [field](std::int32_t v) {
            AudioSelectors s;
            s.*field = v;
            return s;
        };
    };
    const auto pending = setting(&AudioSelectors::PendingAudioAction);
    const auto fromCD = setting(&AudioSelectors::FromCD);
    const auto cdType = setting(&AudioSelectors::CDTestType);
    const auto testType = setting(&AudioSelectors::TestType);
    const auto duplex = setting(&AudioSelectors::SequentialFullDuplex);
    using C = AudioClient;
    using R = EngineRow;
    // The busy argument matches what each table row expects before its completion. For example,
    // the CD measurement row starts with Busy::None because its routing row goes from {} to {}.
    const EngineRow rows[] = {
        {"measurement",
         C::RecPlayfrm,
         R::PlayRecord,
         Busy::Both,
         pending(32775),
         {"RecPlayfrm.MainWindowsPlayRecProc"},
         true},
        {"level check",
         C::RecPlayfrm,
         R::PlayRecord,
         Busy::Both,
         pending(32770),
         {"RecPlayfrm.MainLevelCheckProc"},
         true},
        {"CD level check",
         C::RecPlayfrm,
         R::RecordOnly,
         Busy::Record,
         pending(32776),
         {"RecPlayfrm.CDLevelCheck"},
         true},
        {"CD measurement", C::RecPlayfrm, R::RecordOnly, Busy::None, pending(32777), {"RecPlayfrm.CDProcessing"}, true},
        {"no pending action", C::RecPlayfrm, R::PlayRecord, Busy::Both, pending(0), {}, true},
        {"sequential full duplex", C::SeqForm, R::PlayRecord, Busy::Both, duplex(1), {"SeqForm.OneShotWinProc"}, true},
        {"sequential test CD",
         C::SeqForm,
         R::RecordOnly,
         Busy::Record,
         duplex(0),
         {"SeqForm.CDSequentialOneShot"},
         true},
        {"SPL calibration",
         C::SLPCalibrationForm,
         R::PlayRecord,
         Busy::Both,
         fromCD(0),
         {"SLPCalibrationForm.SPLWindowProc"},
         true},
        {"SPL calibration test CD",
         C::SLPCalibrationForm,
         R::RecordOnly,
         Busy::Record,
         fromCD(1),
         {"SLPCalibrationForm.CDSPLLevelProcessing"},
         true},
        {"noise shaping", C::PSDForm, R::RecordOnly, Busy::Record, {}, {"PSDForm.CalculatePSD"}, true},
        {"CD calibration test",
         C::CDCalibrationForm,
         R::RecordOnly,
         Busy::Record,
         cdType(2),
         {"CDCalibrationForm.CDCalibrationStartTest"},
         true},
        {"CD calibration level",
         C::CDCalibrationForm,
         R::RecordOnly,
         Busy::Record,
         cdType(1),
         {"CDCalibrationForm.CDCalibrationLevelTest"},
         true},
        {"distortion noise pass",
         C::DistForm,
         R::RecordOnly,
         Busy::None,
         testType(1),
         {"DistForm.ProcessNoise"},
         false},
        {"distortion measurement",
         C::DistForm,
         R::PlayRecord,
         Busy::Both,
         testType(2),
         {"DistForm.ProcessDistortionData"},
         false},
        {"tone", C::ToneGenerator, R::PlayOnly, Busy::Play, {}, {}, false},
        {"overlay measurement", C::OverlayUpdate, R::PlayRecord, Busy::None, {}, {"OverlayUpdate.ProcessRecIn"}, true},
    };
    for (const EngineRow& row : rows) {
        SCOPED_TRACE(row.name);
        g_calls.clear();
        // Each selector goes where the routing reads it: the two module globals and the fields of
        // the cd, distortion and sequential windows.
        Module1::PendingAudioAction = row.sel.PendingAudioAction;
        Module1::NewMeasurementConfig.FromCD = row.sel.FromCD;
        cd->CDTestType = row.sel.CDTestType;
        dist->TestType = row.sel.TestType;
        seq->SequentialFullDuplex = row.sel.SequentialFullDuplex;
        // The overlay measurement leaves the flags as they were.
        const bool overlayRow = row.client == C::OverlayUpdate;
        // The overlay run starts with Busy::None while both flags are already 1, so the checks at
        // the end show that its completions touched neither flag.
        if (overlayRow)
            Module1::RecordBusy = Module1::PlayBusy = 1;

        // Stays 0 only if a start failed; the ASSERT below stops the test before it waits on a run
        // that never began.
        RunId id = 0;
        switch (row.kind) {
        case R::PlayRecord:
            id = PlayAndRecord(row.client, row.busy);
            break;
        case R::RecordOnly:
            id = StartRecord(row.client, -1, Rate, Frames, row.busy);
            break;
        case R::PlayOnly:
            id = StartPlay(row.client, -1, Rate, first.data(), second.data(), Frames, row.busy);
            break;
        }
        ASSERT_NE(id, 0u);
        Finish();
        EXPECT_EQ(CallNames(), row.calls);
        EXPECT_EQ(Module1::RecordBusy, overlayRow ? 1 : 0);
        EXPECT_EQ(Module1::PlayBusy, overlayRow ? 1 : 0);
        // Reset here so the next row starts from zero whatever this row left.
        Module1::RecordBusy = Module1::PlayBusy = 0;
        // isFrom is true only when both the client and the run id match, so a descriptor left by
        // an earlier row cannot pass.
        EXPECT_EQ(RecordBufferDescriptor().isFrom(row.client, id), row.fetches);
        if (row.client == C::DistForm) {
            // The distortion window's recording waits for its own fetch.
            std::vector<float> ref(Frames), mic(Frames);
            EXPECT_TRUE(Velk::GetRecInData(ref.data(), mic.data(), Frames).isOK());
            EXPECT_TRUE(Velk::CleanRecIn().isOK());
        }
        EXPECT_EQ(Velk::RecInCount(), 0) << "the recording was released";
        EXPECT_FALSE(Velk::IsRunActive());
        // A successful run shows the user nothing.
        EXPECT_TRUE(messages.shown().empty());
    }
}

TEST_F(AudioRoutingTest, MixerChangesReachTheMixerWhileItIsHooked)
{
    // Mixer messages are queued; UpdateMixer runs only when events are processed.
    PostMixerMessage(MM_MIXM_LINE_CHANGE);
    PostMixerMessage(MM_MIXM_CONTROL_CHANGE);
    // Routed to the mixer client like the others, but MM_WOM_DONE calls no handler, so only two
    // calls are expected.
    PostMixerMessage(MM_WOM_DONE); // not a mixer message
    EXPECT_TRUE(g_calls.empty()) << "queued, not called at once";
    Settle();
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"Mixer.UpdateMixer", "Mixer.UpdateMixer"}));

    g_calls.clear();
    // Posted while the mixer exists, but delivered after it is gone: the queued change must be
    // dropped, not delivered to a deleted window.
    PostMixerMessage(MM_MIXM_CONTROL_CHANGE);
    Destroy(mixer);
    Settle();
    EXPECT_TRUE(g_calls.empty());
}

TEST_F(AudioRoutingTest, FetchedRecordingAndItsDescriptorAreRight)
{
    // Elements beyond the recorded count keep what they held.
    constexpr float Marker = 12345.0f;
    // Marks ten elements past the recorded count. After the run they prove the fetch wrote only
    // frameCount elements.
    for (int i = Frames; i < Frames + 10; ++i)
        Module1::MicRecordBuffer[static_cast<std::size_t>(i)] =
            Module1::ReferenceRecordBuffer[static_cast<std::size_t>(i)] = Marker;
    Module1::PendingAudioAction = MeasurementAction;
    const RunId id = PlayAndRecord(AudioClient::RecPlayfrm, Busy::Both);
    ASSERT_NE(id, 0u);
    Finish();

    const RecordingDescriptor& d = RecordBufferDescriptor();
    EXPECT_EQ(d.runId, id);
    EXPECT_EQ(d.client, AudioClient::RecPlayfrm);
    EXPECT_EQ(d.frameCount, Frames);
    EXPECT_EQ(d.sampleRate, Rate);
    EXPECT_EQ(d.device, -1);
    // A descriptor matches only the exact run and client, so a later run or another window cannot
    // take this recording for its own.
    EXPECT_FALSE(d.isFrom(AudioClient::RecPlayfrm, id + 1));
    EXPECT_FALSE(d.isFrom(AudioClient::SeqForm, id));

    // Left input: the loop-back of output 2 times its gain, behind the
    // latency. Right input: output 1 through the anechoic room, behind the
    // latency and the acoustic delay (10 ms).
    const auto room = ExactRoom();
    const int latency = room.latencyFrames;
    // 10 ms at 48000 Hz = 480 frames.
    const int acoustic = 480;
    int refWrong = 0, micWrong = 0;
    for (int i = 0; i < Frames; ++i) {
        const auto at = static_cast<std::size_t>(i);
        // Example: at i = 100, second[0] = -7999 and 0.5 * -7999 = -3999.5, which rounds
        // half-to-even to -4000. Every earlier sample is 0.
        const float ref = i < latency ? 0.0f
                                      : static_cast<float>(Zyl::RoundHalfEven(
                                            room.referenceGain * second[static_cast<std::size_t>(i - latency)]));
        // Example: at i = 580, first[0] = -10000 gives -5000. Before 580 (latency 100 + acoustic
        // 480) the input is silent.
        const float mic = i < latency + acoustic
                              ? 0.0f
                              : static_cast<float>(Zyl::RoundHalfEven(
                                    room.microphoneGain * first[static_cast<std::size_t>(i - latency - acoustic)]));
        // Counts mismatches instead of asserting per sample, so a shifted signal gives one failure
        // rather than thousands. The values are whole numbers, so exact float comparison holds.
        refWrong += Module1::ReferenceRecordBuffer[at] != ref;
        micWrong += Module1::MicRecordBuffer[at] != mic;
    }
    EXPECT_EQ(refWrong, 0);
    EXPECT_EQ(micWrong, 0);
    for (int i = Frames; i < Frames + 10; ++i) {
        EXPECT_EQ(Module1::MicRecordBuffer[static_cast<std::size_t>(i)], Marker);
        EXPECT_EQ(Module1::ReferenceRecordBuffer[static_cast<std::size_t>(i)], Marker);
    }
}

// --- faults -----------------------------------------------------------------

bool AnyWindowOf(const char* className)
{
    // inherits goes by Qt class names, so it also finds the test subclasses of the named window.
    for (QWidget* w : QApplication::allWidgets())
        if (w->inherits(className))
            return true;
    return false;
}

TEST_F(AudioRoutingTest, WindowClosedDuringItsRunGetsNoCallAndTheFlagsClear)
{
    // Closed by the user (unload handler, deferred delete), or destroyed
    // without unloading.
    for (bool unload : {true, false}) {
        SCOPED_TRACE(unload ? "closed" : "destroyed");
        g_calls.clear();
        // Set before the loop's two runs so that the sequential run below takes its full-duplex
        // handshake.
        Module1::PendingAudioAction = MeasurementAction;
        seq->SequentialFullDuplex = 1;
        // Busy::None, as for the overlay run in EveryWindowGetsItsHandlerAndTheFlagsEndAtZero,
        // where the routing leaves the flags unchanged.
        ASSERT_NE(PlayAndRecord(AudioClient::OverlayUpdate, Busy::None), 0u);
        if (unload) {
            overlay->close();
            // Performs the deferred delete now, so the window is gone before the completion is
            // delivered.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        } else {
            delete overlay.data();
        }
        ASSERT_TRUE(overlay.isNull());
        Finish();
        EXPECT_TRUE(g_calls.empty());
        EXPECT_FALSE(AnyWindowOf("OverlayUpdate")) << "a late completion never creates a window";
        // Reloaded so the next iteration and TearDown find a live window.
        overlay = Load<OverlayRec>();

        // A sequential take whose window goes: the busy flags and the
        // handshake are clear for the next take.
        ASSERT_NE(PlayAndRecord(AudioClient::SeqForm, Busy::Both), 0u);
        if (unload)
            seq->close();
        else
            delete seq.data();
        Finish();
        EXPECT_TRUE(g_calls.empty());
        EXPECT_EQ(Flags(), AudioFlags{});
        EXPECT_EQ(Velk::RecInCount(), 0);
        // Flushes the deferred delete left by close before a new sequential window is loaded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        seq = Load<SeqRec>();
    }
}

TEST_F(AudioRoutingTest, FailedStartRestoresTheFlagsAndTellsTheWindowAndTheUser)
{
    struct FailCase {
        const char* name;
        Velk::VirtualRoomFaults faults;
        const char* messagePart;
    };
    // Two fault kinds: one where preparing the run fails and one where starting it fails. Each
    // must leave the same state.
    Velk::VirtualRoomFaults prepare;
    prepare.failPrepare = true;
    Velk::VirtualRoomFaults start;
    start.failStart = true;
    for (const FailCase& c :
         {FailCase{"prepare", prepare, "could not be prepared"}, FailCase{"start", start, "failed to start"}}) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        messages.clear();
        Velk::SetVirtualRoomFaults(c.faults);
        // A failed start returns run id 0 and sets no busy flag.
        EXPECT_EQ(PlayAndRecord(AudioClient::SLPCalibrationForm, Busy::Both), 0u);
        EXPECT_EQ(StartRecord(AudioClient::CDCalibrationForm, -1, Rate, Frames, Busy::Record), 0u);
        EXPECT_EQ(Flags(), AudioFlags{});
        // The failure callbacks run inside the start calls, in the order the starts were made.
        EXPECT_EQ(CallNames(),
                  (std::vector<std::string>{"SLPCalibrationForm.audioRunFailed", "CDCalibrationForm.audioRunFailed"}));
        // One message per failed start; the first must name the stage that failed.
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_TRUE(messages.texts()[0].contains(QLatin1String(c.messagePart))) << messages.texts()[0].toStdString();
        Settle();
        // Events are processed again here, and still no completion follows a start that never ran.
        EXPECT_EQ(g_calls.size(), 2u) << "no completion follows a failed start";
        EXPECT_FALSE(Velk::IsRunActive());
    }

    // While another run holds the device: the flags of that run stay.
    Velk::SetVirtualRoomFaults({});
    g_calls.clear();
    messages.clear();
    Module1::PendingAudioAction = MeasurementAction;
    // This run holds the device while the next two starts are refused.
    ASSERT_NE(PlayAndRecord(AudioClient::RecPlayfrm, Busy::Both), 0u);
    EXPECT_EQ(StartPlay(AudioClient::ToneGenerator, -1, Rate, first.data(), second.data(), Frames, Busy::Play), 0u);
    EXPECT_EQ(PlayAndRecord(AudioClient::DistForm, Busy::Both), 0u);
    // The refused starts must not clear the flags set by the run that holds the device.
    EXPECT_EQ(Module1::RecordBusy, 1);
    EXPECT_EQ(Module1::PlayBusy, 1);
    ASSERT_EQ(messages.texts().size(), 2);
    EXPECT_TRUE(messages.texts()[0].contains(QLatin1String("busy")));
    Finish();
    // Both refusals are logged inside their start calls, before the held run's completion is
    // routed.
    EXPECT_EQ(CallNames(), (std::vector<std::string>{"ToneGenerator.audioRunFailed", "DistForm.audioRunFailed",
                                                     "RecPlayfrm.MainWindowsPlayRecProc"}));
    EXPECT_EQ(Flags(), AudioFlags{});
}

TEST_F(AudioRoutingTest, WatchdogEndsARunWhoseCompletionIsLost)
{
    // A margin of 30 instead of DefaultWatchdogMarginMs makes each lost case end quickly; SetUp
    // restores the default for the next test.
    SetWatchdogMargin(30);
    struct LostCase {
        const char* name;
        bool losePlay;
        bool loseRecord;
        AudioClient client;
        std::vector<std::string> calls; // what runs before the watchdog
    };
    // The sequential and distortion handlers need both halves, so losing either half leaves only
    // the failure callback. The acquisition handler runs on the recording alone, so it runs before
    // the watchdog fires.
    const LostCase cases[] = {
        {"recording lost", false, true, AudioClient::RecPlayfrm, {"RecPlayfrm.audioRunFailed"}},
        // The recording's own handler has run; the take never completes.
        {"playback lost, acquisition",
         true,
         false,
         AudioClient::RecPlayfrm,
         {"RecPlayfrm.MainWindowsPlayRecProc", "RecPlayfrm.audioRunFailed"}},
        {"playback lost, sequential", true, false, AudioClient::SeqForm, {"SeqForm.audioRunFailed"}},
        {"both lost, distortion", true, true, AudioClient::DistForm, {"DistForm.audioRunFailed"}},
    };
    for (const LostCase& c : cases) {
        SCOPED_TRACE(c.name);
        g_calls.clear();
        messages.clear();
        Module1::PendingAudioAction = MeasurementAction;
        // Set so that every client in the table takes its two-half path.
        seq->SequentialFullDuplex = 1;
        dist->TestType = 2;
        Velk::VirtualRoomFaults faults;
        faults.losePlayCompletion = c.losePlay;
        faults.loseRecordCompletion = c.loseRecord;
        Velk::SetVirtualRoomFaults(faults);
        ASSERT_NE(PlayAndRecord(c.client, Busy::Both), 0u);
        Finish();
        // Checked after Finish, which waited for the run that the watchdog ended.
        EXPECT_EQ(CallNames(), c.calls);
        EXPECT_EQ(Flags(), AudioFlags{});
        EXPECT_FALSE(Velk::IsRunActive()) << "the device is released";
        EXPECT_EQ(Velk::RecInCount(), 0);
        // The watchdog shows exactly one message, its own.
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts()[0], WatchdogMessage());
    }

    // The device serves the next run normally.
    Velk::SetVirtualRoomFaults({});
    g_calls.clear();
    ASSERT_NE(PlayAndRecord(AudioClient::RecPlayfrm, Busy::Both), 0u);
    Finish();
    EXPECT_EQ(CallNames(), std::vector<std::string>{"RecPlayfrm.MainWindowsPlayRecProc"});
    EXPECT_EQ(Flags(), AudioFlags{});
}

TEST_F(AudioRoutingTest, StatusTextNamesTheVirtualRoom)
{
    // Sets the variable for the rest of the process; the expected text names it as the choice.
    qputenv("ZYL_AUDIO", "virtual");
    EXPECT_EQ(AudioStatusText(), QStringLiteral("Audio: Virtual loop-back room (chosen by ZYL_AUDIO)"));
    // The start-up line is that text, plus the audio libraries' count when they wrote any.
    EXPECT_TRUE(AudioStartLine().startsWith(AudioStatusText()));
}

} // namespace
