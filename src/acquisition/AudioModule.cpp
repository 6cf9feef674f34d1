/*
 * Implements the audio engine declared in AudioModule.h. A single Engine, reached through
 * engine(), starts runs through the Velk library and receives the library's completions through a
 * sink it installs on the first hook or start. Each completion is turned into an AudioFlags value
 * and passed to RouteMessage, and the resulting decision is applied whole. The busy flags live in
 * Module1 and the handshake flags live here; CurrentFlags and StoreFlags copy all four into and
 * out of that value. A run is tracked from its start until both its pending halves complete or the
 * watchdog gives it up, and the descriptor records which run last filled the record buffers.
 */
#include "acquisition/AudioModule.h"

#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "platform/clock/Clock.h"
#include "platform/velk/AudioLibraryLog.h"
#include "platform/velk/Velk.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <algorithm>
#include <array>

namespace Module1 {

// One element more than RecordBufferBound, so indices 0..RecordBufferBound are valid; fetch passes
// MicRecordBuffer's size as the capacity for both channels, so the two buffers must stay the same
// length.
std::vector<float> MicRecordBuffer(static_cast<std::size_t>(RecordBufferBound) + 1, 0.0f);
std::vector<float> ReferenceRecordBuffer(static_cast<std::size_t>(RecordBufferBound) + 1, 0.0f);
std::int32_t RecordBusy = 0;
std::int32_t PlayBusy = 0;
std::int32_t PendingAudioAction = 0;

} // namespace Module1

namespace AudioModule {

std::int32_t SequentialPlayDone = 0;
std::int32_t SequentialRecordDone = 0;

namespace {

// Gathers the four flags from their two namespaces into one value for RouteMessage and AbandonRun;
// StoreFlags writes all four back, so a decision replaces every flag, not only the ones it
// changed.
AudioFlags CurrentFlags()
{
    return AudioFlags{Module1::RecordBusy, Module1::PlayBusy, SequentialPlayDone, SequentialRecordDone};
}

void StoreFlags(const AudioFlags& f)
{
    Module1::RecordBusy = f.RecordBusy;
    Module1::PlayBusy = f.PlayBusy;
    SequentialPlayDone = f.SequentialPlayDone;
    SequentialRecordDone = f.SequentialRecordDone;
}

struct HookSlot {
    // QPointer becomes null when the QObject is destroyed, so hooked() stops returning a closed
    // window's handlers even if it never called Unhook.
    QPointer<QObject> window;
    AudioClientWindow* handlers = nullptr;
};

// The one run in progress, with id 0 meaning none; each pending flag starts as whether that half
// was started and is cleared by that half's completion.
struct Run {
    RunId id = 0;
    AudioClient client = AudioClient::RecPlayfrm;
    int device = -1;
    int sampleRate = 0;
    int recordCount = 0;
    bool playPending = false;   // MM_WOM_DONE still to come
    bool recordPending = false; // MM_WIM_DATA still to come
};

class Engine {
public:
    void hook(AudioClient client, QObject* window, AudioClientWindow* handlers)
    {
        ensureSink();
        HookSlot& slot = m_hooks[index(client)];
        slot.window = window;
        // Handlers are kept only together with a window that guards them; a null window leaves the
        // slot without handlers.
        slot.handlers = window ? handlers : nullptr;
    }

    void unhook(AudioClient client, const QObject* window)
    {
        HookSlot& slot = m_hooks[index(client)];
        // Only the window holding the slot may clear it, so a closing window cannot remove the
        // hook a newer window of the same client has put in.
        if (slot.window == window)
            slot = HookSlot();
    }

    AudioClientWindow* hooked(AudioClient client) const
    {
        const HookSlot& slot = m_hooks[index(client)];
        return slot.window ? slot.handlers : nullptr;
    }

    RunId start(AudioClient client, int device, int rate, const std::int16_t* first, const std::int16_t* second,
                int playCount, int recordCount, Busy busy)
    {
        ensureSink();
        // Saved before any flag is set, so a failed start can restore all four flags exactly as
        // they were, including those of another client's run.
        const AudioFlags before = CurrentFlags();
        if (busy == Busy::Record || busy == Busy::Both)
            Module1::RecordBusy = 1;
        if (busy == Busy::Play || busy == Busy::Both)
            Module1::PlayBusy = 1;
        // A take that was stopped half-way must not complete the next one.
        if (client == AudioClient::SeqForm) {
            SequentialPlayDone = 0;
            SequentialRecordDone = 0;
        }

        const bool play = playCount > 0;
        const bool record = recordCount > 0;
        // The id is taken even when the start then fails, so run numbers may skip; the id also
        // serves as the library's client token, which completed() compares to match completions to
        // this run.
        const RunId id = ++m_lastId;
        const auto token = static_cast<Velk::ClientToken>(id);
        Velk::Status s = Velk::Status::ok();
        if (!play && !record)
            s = Velk::Status::failure(QStringLiteral("There is nothing to play or record."));
        // Each step runs only if every step before it succeeded, and both halves are prepared
        // before either is started.
        if (s.isOK() && play)
            s = Velk::PlayOutPrep(token, device, rate, first, second, playCount);
        if (s.isOK() && record)
            s = Velk::RecInPrep(token, device, rate, recordCount);
        if (s.isOK() && play)
            s = Velk::PlayOut();
        if (s.isOK() && record)
            s = Velk::RecIn();

        if (!s.isOK()) {
            // The library has dropped the halves of the failed run and
            // posts nothing for it, so nobody else will clear these.
            StoreFlags(before);
            if (AudioClientWindow* w = hooked(client))
                w->audioRunFailed();
            Zyl::ShowNotice(s.error());
            return 0;
        }

        // Overwrites any earlier run; its pending flags say which halves were started, so
        // completed() waits for exactly those.
        m_run = Run{id, client, device, rate, recordCount, play, record};
        const int frames = std::max(playCount, recordCount);
        // Run length rounded up to whole milliseconds: 44100 frames at 44100 Hz give (44100000 +
        // 44099) / 44100 = 1000 ms, 44101 frames give 1001 ms; with the default margin the timeout
        // comes 3000 or 3001 ms after the start.
        const qint64 lengthMs = (static_cast<qint64>(frames) * 1000 + rate - 1) / rate;
        armWatchdog(static_cast<int>(lengthMs) + m_marginMs);
        return id;
    }

    // From the audio library, on the UI thread.
    void completed(Velk::ClientToken token, int message)
    {
        if (m_run.id == 0 || static_cast<RunId>(token) != m_run.id)
            return; // not a run of ours (or one already given up)
        // Copied before the pending flags change, so route() still has the run's count, rate and
        // device after m_run has been reset.
        const Run run = m_run;
        // Any message that is not MM_WOM_DONE selects recordPending here, but the next test
        // rejects messages that are neither completion.
        bool& pending = message == MM_WOM_DONE ? m_run.playPending : m_run.recordPending;
        if ((message != MM_WOM_DONE && message != MM_WIM_DATA) || !pending)
            return; // each half completes once
        pending = false;
        if (!m_run.playPending && !m_run.recordPending) {
            // The run is over before the handler runs, so that the handler
            // may start the next one.
            m_run = Run();
            stopWatchdog();
        }
        // The copy goes to route() whether or not the run is over, so the fetch is described with
        // the run's own count, rate and device.
        route(run.client, message, &run);
    }

    // Applies one message's row; `run` is the run it belongs to, if any.
    void route(AudioClient client, int message, const Run* run)
    {
        AudioClientWindow* window = hooked(client);
        // Without a hooked window the selectors stay at their zero defaults; RouteMessage then
        // chooses no handler anyway, since windowExists is false.
        AudioSelectors sel = window ? window->audioSelectors() : AudioSelectors();
        // The two program-wide selectors are always taken from the program's state, whatever the
        // window returned for them.
        sel.PendingAudioAction = Module1::PendingAudioAction;
        sel.FromCD = Module1::NewMeasurementConfig.FromCD;
        const RouteDecision d = RouteMessage(client, message, sel, CurrentFlags(), window != nullptr);
        // Stored before any release, fetch or handler, so a handler already sees its busy flags
        // cleared and may start the next run.
        StoreFlags(d.flags);
        if (d.cleanPlayOut)
            release(Velk::CleanPlayOut(), "playback");
        // Mixer messages are routed with no run, so nothing is fetched for them.
        if (d.fetch && run)
            fetch(*run);
        // Comes after the fetch, so the recording is copied into the record buffers before the
        // library's recording is released.
        if (d.cleanRecIn)
            release(Velk::CleanRecIn(), "recording");
        if (d.call != AudioHandler::None && window)
            window->runAudioHandler(d.call);
    }

    void watchdogFired()
    {
        if (m_run.id == 0)
            return;
        // Cleared before the abort and the callbacks, so any completion of this run that still
        // arrives fails the id test in completed().
        const Run run = m_run;
        m_run = Run();
        Velk::AbortRun();
        // The copy's pending flags name the halves that never completed, and AbandonRun clears
        // only what those completions would have cleared.
        StoreFlags(AbandonRun(run.client, run.playPending, run.recordPending, CurrentFlags()));
        // The abort dropped the unfinished halves; a finished one still
        // held (the distortion window's recording) goes too, since nothing
        // of this run will be analysed.
        release(Velk::CleanPlayOut(), "playback");
        release(Velk::CleanRecIn(), "recording");
        if (AudioClientWindow* w = hooked(run.client))
            w->audioRunFailed();
        Zyl::ShowNotice(WatchdogMessage());
    }

    const RecordingDescriptor& descriptor() const { return m_descriptor; }
    RunId currentRun() const { return m_run.id; }
    AudioClient currentClient() const { return m_run.client; }
    void setMargin(int ms) { m_marginMs = std::max(0, ms); }

    // A function-local static, created on first use; the completion sink and the watchdog lambdas
    // reach the engine through it too.
    static Engine& instance()
    {
        static Engine engine;
        return engine;
    }

private:
    static std::size_t index(AudioClient c) { return static_cast<std::size_t>(c); }

    void ensureSink()
    {
        if (m_sinkInstalled)
            return;
        m_sinkInstalled = true;
        Velk::SetCompletionSink(
            [](Velk::ClientToken token, int message) { Engine::instance().completed(token, message); });
    }

    void fetch(const Run& run)
    {
        // Both channels are written from element 0; elements past the recorded count keep older
        // values.
        const Velk::Status s = Velk::GetRecInData(Module1::ReferenceRecordBuffer.data(),
                                                  Module1::MicRecordBuffer.data(), Module1::MicRecordBuffer.size());
        if (!s.isOK()) {
            // The buffers keep the older recording and its descriptor, so
            // a handler that checks the descriptor refuses them.
            qWarning("Audio routing: the recording could not be fetched: %s", qPrintable(s.error()));
            return;
        }
        // On success the descriptor names this run, so RecordingDescriptor::isFrom can tell this
        // recording from one an earlier run left in the buffers.
        m_descriptor = RecordingDescriptor{run.id, run.client, run.recordCount, run.sampleRate, run.device};
    }

    static void release(const Velk::Status& s, const char* what)
    {
        if (!s.isOK())
            qWarning("Audio routing: the %s could not be released: %s", what, qPrintable(s.error()));
    }

    void armWatchdog(int ms)
    {
        m_watchdog.setSingleShot(true);
        // Armed at each successful start; completed() stops it when the last pending half arrives,
        // and watchdogFired gives up any run still open.
        m_watchdog.onTimeout([] { Engine::instance().watchdogFired(); });
        m_watchdog.start(ms);
    }

    void stopWatchdog() { m_watchdog.stop(); }

    // One slot per AudioClient, indexed by its enumerator value, so AudioClientCount must equal
    // the number of enumerators.
    std::array<HookSlot, AudioClientCount> m_hooks{};
    Run m_run;
    RunId m_lastId = 0;
    RecordingDescriptor m_descriptor;
    Zyl::ClockTimer m_watchdog;
    int m_marginMs = DefaultWatchdogMarginMs;
    // Set on the first hook or start, so the completion sink is installed only once.
    bool m_sinkInstalled = false;
};

Engine& engine()
{
    return Engine::instance();
}

} // namespace

const RecordingDescriptor& RecordBufferDescriptor()
{
    return engine().descriptor();
}

void Hook(AudioClient client, QObject* window, AudioClientWindow* handlers)
{
    engine().hook(client, window, handlers);
}

void Unhook(AudioClient client, const QObject* window)
{
    engine().unhook(client, window);
}

RunId StartPlayAndRecord(AudioClient client, int device, int sampleRate, const std::int16_t* firstChannel,
                         const std::int16_t* secondChannel, int count, Busy busy)
{
    // The same count for both halves, so the run's length for the watchdog is that count.
    return engine().start(client, device, sampleRate, firstChannel, secondChannel, count, count, busy);
}

RunId StartRecord(AudioClient client, int device, int sampleRate, int count, Busy busy)
{
    return engine().start(client, device, sampleRate, nullptr, nullptr, 0, count, busy);
}

RunId StartPlay(AudioClient client, int device, int sampleRate, const std::int16_t* firstChannel,
                const std::int16_t* secondChannel, int count, Busy busy)
{
    return engine().start(client, device, sampleRate, firstChannel, secondChannel, count, 0, busy);
}

RunId CurrentRun()
{
    return engine().currentRun();
}
int LastRunLatencyFrames()
{
    // Taken from the library's report; the engine keeps no latency of its own.
    return Velk::LastRunReport().latencyFrames;
}
AudioClient CurrentRunClient()
{
    return engine().currentClient();
}

void SetWatchdogMargin(int milliseconds)
{
    engine().setMargin(milliseconds);
}

QString WatchdogMessage()
{
    return QStringLiteral("The sound card did not finish playing or recording in time, so the run "
                          "was stopped. Nothing was analysed; check the sound card and start again.");
}

void PostMixerMessage(int message)
{
    QCoreApplication* app = QCoreApplication::instance();
    // Returns without routing when no application object exists yet or the message is not a mixer
    // change.
    if (!app || (message != MM_MIXM_LINE_CHANGE && message != MM_MIXM_CONTROL_CHANGE))
        return;
    // Queued to the application object, so route() runs later on that object's thread, not on the
    // calling thread.
    QMetaObject::invokeMethod(
        app, [message] { engine().route(AudioClient::Mixer, message, nullptr); }, Qt::QueuedConnection);
}

QString AudioStatusText()
{
    const QString name = Velk::BackendName();
    if (Velk::CurrentBackend() == Velk::BackendKind::VirtualRoom) {
        // For the virtual back end, tells a user choice (ZYL_AUDIO equal to virtual in any case,
        // spaces trimmed) apart from the fallback taken when no card was found.
        const bool chosen =
            qEnvironmentVariable("ZYL_AUDIO").trimmed().compare(QLatin1String("virtual"), Qt::CaseInsensitive) == 0;
        return QStringLiteral("Audio: %1 (%2)")
            .arg(name, chosen ? QStringLiteral("chosen by ZYL_AUDIO") : QStringLiteral("no sound card found"));
    }
    if (Velk::ListDevices().empty())
        return QStringLiteral("Audio: %1 (no usable sound card)").arg(name);
    return QStringLiteral("Audio: %1").arg(name);
}

QString AudioStartLine()
{
    const QString status = AudioStatusText();
    const QString note = Velk::AudioLibraryMessageNote();
    // The library note is joined with a semicolon only when it is not empty.
    return note.isEmpty() ? status : status + QStringLiteral("; ") + note;
}

void LogAudioInUse()
{
    // A static initialised by a lambda, so the line is logged on the first call only; C++ makes
    // that initialisation thread-safe.
    static const bool said = [] {
        qInfo("%s", qPrintable(AudioStartLine()));
        return true;
    }();
    (void)said;
}

} // namespace AudioModule
