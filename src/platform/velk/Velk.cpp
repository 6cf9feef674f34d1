/*
 * The process-wide audio engine behind the free Velk functions. A single Engine, created on first
 * use, holds the chosen back end, one playback half, one recording half and a call log. A run is
 * prepared half by half, and each half is checked for format, for a matching partner and by the
 * back end. Starting a half while the other is only prepared makes it wait, so the second start
 * launches both on one stream. The back end reports each finished half through a callback that
 * posts to the application's event loop, where completed() marks it finished, stops the device
 * once no half runs and calls the completion sink; a generation counter makes completions of an
 * aborted run stale.
 */
#include "platform/velk/Velk.h"

#include "platform/velk/Backend.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace Velk {

// The text is trimmed and lower-cased, so " Virtual " picks the virtual room. Anything other than
// "virtual" or "portaudio", the empty string included, picks PortAudio when it is usable and the
// virtual room otherwise.
BackendKind ChooseBackendKind(const QString& zylAudio, bool portAudioUsable)
{
    const QString choice = zylAudio.trimmed().toLower();
    if (choice == QLatin1String("virtual"))
        return BackendKind::VirtualRoom;
    if (choice == QLatin1String("portaudio"))
        return BackendKind::PortAudio;
    return portAudioUsable ? BackendKind::PortAudio : BackendKind::VirtualRoom;
}

namespace {

// Longest half the library accepts: two minutes at 48 kHz, well above the
// longest tone (20 s) and recording (5 s) the program makes.
constexpr int kMaxFrames = 120 * 48000;
// The call log keeps at most this many records; logged() drops the oldest beyond it.
constexpr std::size_t kLogLength = 1000;

// Stands in for PortAudio when ZYL_AUDIO=portaudio forces it but it could
// not start: every preparation fails with the reason.
class UnavailableBackend final : public Backend {
public:
    explicit UnavailableBackend(QString reason) : m_reason(std::move(reason)) {}
    // It reports PortAudio so that the forced choice shows in CurrentBackend and BackendName.
    // select() still retries PortAudio, because m_unavailable is set alongside it.
    BackendKind kind() const override { return BackendKind::PortAudio; }
    std::vector<DeviceInfo> devices() override { return {}; }
    Status checkOutput(int, int, int) override { return Status::failure(m_reason); }
    Status checkInput(int, int, int) override { return Status::failure(m_reason); }
    Status start(const RunSpec&, HalfDone, RunReport&) override { return Status::failure(m_reason); }
    void stop() override {}

private:
    QString m_reason;
};

// Prepared -> (start called) Started -> (device running) Running -> Finished.
// Started means waiting for the other half's start, so that both begin on
// one stream.
enum class HalfState { Idle, Prepared, Started, Running, Finished };

// device and sampleRate of a pending half bind its partner through checkPartner. count is the
// number of frames per channel.
struct HalfCommon {
    HalfState state = HalfState::Idle;
    ClientToken client = 0;
    int device = -1;
    int sampleRate = 0;
    int count = 0;
    // These are the halves that have not reached the device yet. A failed call and a back-end
    // switch release exactly these.
    bool pending() const { return state == HalfState::Prepared || state == HalfState::Started; }
};

struct OutputHalf : HalfCommon {
    std::vector<std::int16_t> first, second;
    // Assigning a default-constructed half resets it to Idle and frees both sample buffers.
    void release() { *this = OutputHalf(); }
};

struct InputHalf : HalfCommon {
    // Both buffers are sized to count when the half is prepared. The back end writes into them
    // through the pointers put in RunSpec, so they must not be reassigned while the half is
    // Running.
    std::vector<float> reference, microphone;
    void release() { *this = InputHalf(); }
};

const QString kBusy = QStringLiteral("The sound device is busy: the previous run is still playing or recording.");

class Engine {
public:
    ~Engine()
    {
        // The device is stopped if a run is still going when the static engine is destroyed.
        if (m_active && m_backend)
            m_backend->stop();
    }

    Status playOutPrep(ClientToken client, int device, int rate, const std::int16_t* first, const std::int16_t* second,
                       int count)
    {
        // ok and error stay empty here; logged() fills them from the outcome.
        CallRecord rec{CallRecord::Call::PlayOutPrep, client, device, rate, count, first, second, false, {}};
        return logged(rec, preparePlay(client, device, rate, first, second, count));
    }

    Status recInPrep(ClientToken client, int device, int rate, int count)
    {
        CallRecord rec{CallRecord::Call::RecInPrep, client, device, rate, count, nullptr, nullptr, false, {}};
        return logged(rec, prepareRecord(client, device, rate, count));
    }

    Status playOut()
    {
        CallRecord rec;
        rec.call = CallRecord::Call::PlayOut;
        // The recording half is playback's partner; the two strings only fill the error messages.
        return logged(rec, startHalf(m_out, m_in, QStringLiteral("playback"), QStringLiteral("PlayOutPrep")));
    }

    Status recIn()
    {
        CallRecord rec;
        rec.call = CallRecord::Call::RecIn;
        return logged(rec, startHalf(m_in, m_out, QStringLiteral("recording"), QStringLiteral("RecInPrep")));
    }

    Status getRecInData(float* reference, float* microphone, std::size_t capacity)
    {
        // A Running recording is refused separately from a missing one, so the caller can tell
        // "wait" from "nothing to fetch".
        if (m_in.state == HalfState::Running)
            return Status::failure(QStringLiteral("The recording is not complete yet."));
        if (m_in.state != HalfState::Finished)
            return Status::failure(QStringLiteral("There is no finished recording to fetch."));
        if (!reference || !microphone)
            return Status::failure(QStringLiteral("No buffer was given for the recording."));
        // capacity counts floats per channel. For example, a count of 240000 needs capacity of at
        // least 240000, and then 240000 floats are copied into each buffer.
        const auto n = static_cast<std::size_t>(m_in.count);
        if (n > capacity)
            return Status::failure(QStringLiteral("The recording of %1 samples does not fit a buffer of %2.")
                                       .arg(m_in.count)
                                       .arg(capacity));
        std::memcpy(reference, m_in.reference.data(), n * sizeof(float));
        std::memcpy(microphone, m_in.microphone.data(), n * sizeof(float));
        return Status::ok();
    }

    // This is non-zero from preparation on, including after the recording finished, until the half
    // is released.
    int recInCount() const { return m_in.state == HalfState::Idle ? 0 : m_in.count; }

    Status cleanPlayOut()
    {
        // Every state except Running is released. This frees a finished playback's buffers and
        // also drops a prepared half, or a started half still waiting for its partner.
        if (m_out.state == HalfState::Running)
            return Status::failure(QStringLiteral("The playback is still running."));
        m_out.release();
        return Status::ok();
    }

    Status cleanRecIn()
    {
        if (m_in.state == HalfState::Running)
            return Status::failure(QStringLiteral("The recording is still running."));
        m_in.release();
        return Status::ok();
    }

    void setSink(CompletionSink sink) { m_sink = std::move(sink); }
    // A started half waiting for its partner counts as active, because it has already claimed the
    // next run.
    bool active() const { return m_active || m_out.state == HalfState::Started || m_in.state == HalfState::Started; }

    void abortRun()
    {
        // The generation is bumped first, so a completion posted just before the stop is ignored
        // by completed().
        ++m_generation; // completions already posted for the run are now stale
        if (m_active) {
            m_backend->stop();
            m_active = false;
        }
        // Finished halves are kept, so a finished recording can still be fetched after the abort.
        if (m_out.state != HalfState::Finished)
            m_out.release();
        if (m_in.state != HalfState::Finished)
            m_in.release();
    }

    RunReport lastReport() const { return m_report; }

    std::vector<CallRecord> log() const { return {m_log.begin(), m_log.end()}; }
    void clearLog() { m_log.clear(); }

    BackendKind kind()
    {
        ensureBackend();
        return m_backend->kind();
    }

    Status select(BackendKind kind)
    {
        ensureBackend();
        if (m_active)
            return Status::failure(kBusy);
        // The same kind is a no-op unless PortAudio stands in as unavailable, in which case it is
        // tried again.
        if (m_backend->kind() == kind && !m_unavailable)
            return Status::ok();
        std::unique_ptr<Backend> next;
        Status status = Status::ok();
        if (kind == BackendKind::VirtualRoom)
            next = MakeVirtualRoomBackend();
        else
            next = MakePortAudioBackend(status);
        // If the new back end cannot be made, the current back end and its prepared halves are
        // kept.
        if (!next)
            return status;
        // Halves prepared against the old back end were checked against
        // its devices, so they cannot run on the new one.
        if (m_out.pending())
            m_out.release();
        if (m_in.pending())
            m_in.release();
        m_backend = std::move(next);
        m_unavailable = false;
        return Status::ok();
    }

    std::vector<DeviceInfo> devices()
    {
        ensureBackend();
        return m_backend->devices();
    }

    // Runs on the UI thread, posted by the back end's HalfDone.
    void completed(std::uint64_t generation, Half half)
    {
        // A completion from an earlier generation, or one arriving after the device was stopped,
        // is dropped.
        if (generation != m_generation || !m_active)
            return;
        // Both halves share HalfCommon, so the cast lets one reference name either of them.
        HalfCommon& h = half == Half::Play ? static_cast<HalfCommon&>(m_out) : m_in;
        if (h.state != HalfState::Running)
            return;
        h.state = HalfState::Finished;
        const ClientToken client = h.client;
        // The device is stopped only when neither half is still Running. For a play-and-record
        // run, the first completion just marks its own half finished.
        if (m_out.state != HalfState::Running && m_in.state != HalfState::Running) {
            // Release before dispatch, so the handler may start the next run.
            m_backend->stop();
            m_active = false;
        }
        // The sink is copied before the call, so a handler that replaces it does not destroy the
        // function being run.
        if (CompletionSink sink = m_sink)
            sink(client, half == Half::Play ? MM_WOM_DONE : MM_WIM_DATA);
    }

private:
    void ensureBackend()
    {
        if (m_backend)
            return;
        const QString env = qEnvironmentVariable("ZYL_AUDIO");
        // Only an explicit "virtual" gives the virtual room before any card is tried.
        if (ChooseBackendKind(env, true) == BackendKind::VirtualRoom) {
            m_backend = MakeVirtualRoomBackend();
            return;
        }
        Status status = Status::ok();
        std::unique_ptr<Backend> card = MakePortAudioBackend(status);
        // PortAudio counts as usable only if it started and lists at least one device. With no
        // setting and no devices, the virtual room is used. With "portaudio" forced, a card
        // without devices is still used, and a card that failed to start becomes an
        // UnavailableBackend carrying the reason.
        const bool usable = card && !card->devices().empty();
        if (ChooseBackendKind(env, usable) == BackendKind::VirtualRoom) {
            m_backend = MakeVirtualRoomBackend();
        } else if (card) {
            m_backend = std::move(card);
        } else {
            m_backend = std::make_unique<UnavailableBackend>(status.error());
            m_unavailable = true;
        }
    }

    // A caller abandons a run whose preparation or start failed, so its
    // halves go: otherwise a later record-only run would wait for a stale
    // prepared playback to start with it.
    Status logged(CallRecord rec, Status status)
    {
        if (!status.isOK()) {
            if (m_out.pending())
                m_out.release();
            if (m_in.pending())
                m_in.release();
        }
        // Failed calls are logged too, together with their error text.
        rec.ok = status.isOK();
        rec.error = status.error();
        m_log.push_back(std::move(rec));
        while (m_log.size() > kLogLength)
            m_log.pop_front();
        return status;
    }

    static Status checkFormat(int rate, int count)
    {
        // Only these two rates pass, so for example 96000 is refused. count must lie in
        // 1..kMaxFrames, which is 5,760,000.
        if (rate != 44100 && rate != 48000)
            return Status::failure(
                QStringLiteral("The sample rate %1 Hz is not supported; use 44100 or 48000 Hz.").arg(rate));
        if (count < 1 || count > kMaxFrames)
            return Status::failure(QStringLiteral("%1 samples cannot be played or recorded; the count must be 1 to %2.")
                                       .arg(count)
                                       .arg(kMaxFrames));
        return Status::ok();
    }

    // A half waiting for its partner fixes device and rate for the stream.
    static Status checkPartner(const HalfCommon& other, int device, int rate)
    {
        // Only a pending partner binds device and rate. A Finished partner from an earlier run
        // does not.
        if (other.pending() && (other.device != device || other.sampleRate != rate))
            return Status::failure(
                QStringLiteral("Playback and recording of one run must use the same device and sample rate."));
        return Status::ok();
    }

    Status preparePlay(ClientToken client, int device, int rate, const std::int16_t* first, const std::int16_t* second,
                       int count)
    {
        ensureBackend();
        if (m_active)
            return Status::failure(kBusy);
        if (!first || !second)
            return Status::failure(QStringLiteral("No samples were given to play."));
        Status s = checkFormat(rate, count);
        if (s.isOK())
            s = checkPartner(m_in, device, rate);
        if (s.isOK())
            s = m_backend->checkOutput(device, rate, count);
        if (!s.isOK())
            return s;
        // Any earlier playback, pending or finished, is replaced. The samples are copied, so the
        // caller's buffers may go once this returns.
        m_out.release();
        m_out.state = HalfState::Prepared;
        m_out.client = client;
        m_out.device = device;
        m_out.sampleRate = rate;
        m_out.count = count;
        m_out.first.assign(first, first + count);
        m_out.second.assign(second, second + count);
        return Status::ok();
    }

    Status prepareRecord(ClientToken client, int device, int rate, int count)
    {
        ensureBackend();
        if (m_active)
            return Status::failure(kBusy);
        Status s = checkFormat(rate, count);
        if (s.isOK())
            s = checkPartner(m_out, device, rate);
        if (s.isOK())
            s = m_backend->checkInput(device, rate, count);
        if (!s.isOK())
            return s;
        m_in.release();
        m_in.state = HalfState::Prepared;
        m_in.client = client;
        m_in.device = device;
        m_in.sampleRate = rate;
        m_in.count = count;
        // The recording buffers start zeroed at the full count, before the back end writes into
        // them.
        m_in.reference.assign(static_cast<std::size_t>(count), 0.0f);
        m_in.microphone.assign(static_cast<std::size_t>(count), 0.0f);
        return Status::ok();
    }

    Status startHalf(HalfCommon& self, const HalfCommon& other, const QString& what, const QString& prep)
    {
        ensureBackend();
        if (m_active)
            return Status::failure(kBusy);
        if (self.state == HalfState::Started)
            return Status::failure(QStringLiteral("The %1 has already been started.").arg(what));
        if (self.state != HalfState::Prepared)
            return Status::failure(QStringLiteral("No %1 has been prepared (%2 first).").arg(what, prep));
        self.state = HalfState::Started;
        // For example, PlayOut with the recording prepared only marks playback Started and
        // returns. The later RecIn finds playback Started, not Prepared, and launches both. A
        // playback prepared alone launches at once.
        if (other.state == HalfState::Prepared)
            return Status::ok(); // the device starts with the other half
        return launch();
    }

    Status launch()
    {
        // On failure, started halves go back to Prepared. logged() then releases them, because the
        // status is a failure.
        auto revert = [this] {
            if (m_out.state == HalfState::Started)
                m_out.state = HalfState::Prepared;
            if (m_in.state == HalfState::Started)
                m_in.state = HalfState::Prepared;
        };
        // Completions are delivered through the application's event loop, so without an
        // application no run may start.
        if (!QCoreApplication::instance()) {
            revert();
            return Status::failure(QStringLiteral("Audio needs a running application event loop."));
        }
        RunSpec spec;
        if (m_out.state == HalfState::Started) {
            spec.play = true;
            spec.device = m_out.device;
            spec.sampleRate = m_out.sampleRate;
            spec.firstChannel = m_out.first.data();
            spec.secondChannel = m_out.second.data();
            spec.playCount = m_out.count;
        }
        if (m_in.state == HalfState::Started) {
            spec.record = true;
            // When both halves start, this overwrites playback's device and rate with the same
            // values, which checkPartner already made equal.
            spec.device = m_in.device;
            spec.sampleRate = m_in.sampleRate;
            spec.channel2Reference = m_in.reference.data();
            spec.channel1Microphone = m_in.microphone.data();
            spec.recordCount = m_in.count;
        }
        // Each launch gets its own generation, and that value is captured by the callback.
        const std::uint64_t generation = ++m_generation;
        // The callback only posts the completion to the UI thread. If the application has gone,
        // the completion is dropped.
        HalfDone done = [generation](Half half) {
            QCoreApplication* app = QCoreApplication::instance();
            if (!app)
                return;
            QMetaObject::invokeMethod(
                app, [generation, half] { engine().completed(generation, half); }, Qt::QueuedConnection);
        };
        RunReport report;
        Status s = m_backend->start(spec, std::move(done), report);
        if (!s.isOK()) {
            revert();
            return s;
        }
        // Halves move to Running only after the back end has started, so a failed start leaves no
        // half Running.
        if (m_out.state == HalfState::Started)
            m_out.state = HalfState::Running;
        if (m_in.state == HalfState::Started)
            m_in.state = HalfState::Running;
        m_active = true;
        // The report is kept only for a run that started; the warning is also printed.
        m_report = report;
        if (!report.warning.isEmpty())
            qWarning("%s", qPrintable(report.warning));
        return Status::ok();
    }

public:
    static Engine& engine()
    {
        // A function-local static is constructed once, on first use, and C++ makes that
        // construction thread-safe.
        static Engine instance;
        return instance;
    }

private:
    std::unique_ptr<Backend> m_backend;
    bool m_unavailable = false;
    OutputHalf m_out;
    InputHalf m_in;
    bool m_active = false;
    std::uint64_t m_generation = 0;
    CompletionSink m_sink;
    RunReport m_report;
    std::deque<CallRecord> m_log;
};

Engine& engine()
{
    // Gives code in this file, such as the posted completion lambda, access to the single engine
    // instance.
    return Engine::engine();
}

} // namespace

Status PlayOutPrep(ClientToken client, int device, int sampleRate, const std::int16_t* firstChannel,
                   const std::int16_t* secondChannel, int count)
{
    return engine().playOutPrep(client, device, sampleRate, firstChannel, secondChannel, count);
}

Status RecInPrep(ClientToken client, int device, int sampleRate, int count)
{
    return engine().recInPrep(client, device, sampleRate, count);
}

Status PlayOut()
{
    return engine().playOut();
}
Status RecIn()
{
    return engine().recIn();
}

Status GetRecInData(float* channel2Reference, float* channel1Microphone, std::size_t capacity)
{
    return engine().getRecInData(channel2Reference, channel1Microphone, capacity);
}

int RecInCount()
{
    return engine().recInCount();
}
Status CleanPlayOut()
{
    return engine().cleanPlayOut();
}
Status CleanRecIn()
{
    return engine().cleanRecIn();
}
void SetCompletionSink(CompletionSink sink)
{
    engine().setSink(std::move(sink));
}
bool IsRunActive()
{
    return engine().active();
}
void AbortRun()
{
    engine().abortRun();
}
RunReport LastRunReport()
{
    return engine().lastReport();
}
std::vector<CallRecord> CallLog()
{
    return engine().log();
}
void ClearCallLog()
{
    engine().clearLog();
}
BackendKind CurrentBackend()
{
    return engine().kind();
}

QString BackendName()
{
    // Any kind other than PortAudio is named as the virtual room. Asking the name creates the back
    // end if none exists yet.
    return CurrentBackend() == BackendKind::PortAudio ? QStringLiteral("PortAudio")
                                                      : QStringLiteral("Virtual loop-back room");
}

Status SelectBackend(BackendKind kind)
{
    return engine().select(kind);
}
std::vector<DeviceInfo> ListDevices()
{
    return engine().devices();
}

} // namespace Velk
