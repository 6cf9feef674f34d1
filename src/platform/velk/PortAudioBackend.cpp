// The sound-card back end on PortAudio.
//
// Wave device n is the n-th device of the default host API that has at
// least two input and two output channels, in PortAudio's device order; it
// serves both directions, as a card's wave-in and wave-out devices of one
// number do. -1 is the host API's default input and output pair. A run that
// plays and records opens one full-duplex stream, so output and inputs
// share one clock; frames are interleaved left, right in both directions.

#include "platform/velk/AudioLibraryLog.h"
#include "platform/velk/Backend.h"

#include <portaudio.h>

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Velk {

namespace {

// Above this round trip the short runs' analysis margins get thin.
constexpr int kLatencyWarningFrames = 4000;

// Converts PortAudio's error text to a QString through the local 8-bit encoding.
QString paText(PaError err)
{
    return QString::fromLocal8Bit(Pa_GetErrorText(err));
}

// What the callback reads and writes; owned by the back end and only
// touched by the callback between start and stop.
struct StreamState {
    // A copy of the run spec; the callback reads the play buffers and writes the record buffers
    // through its pointers.
    RunSpec run;
    HalfDone done;
    // Counts every frame handed out, including the zeros that follow the end of play.
    long outFrames = 0;
    // Counts frames stored so far, never more than recordCount.
    long inFrames = 0;
    // Together with recordDone, makes each half's done() fire at most once.
    bool playDone = false;
    bool recordDone = false;
};

// Only copies samples and counts frames: no allocation of its own, no
// locks, no analysis. done() posts the completion on to the UI thread.
int streamCallback(const void* input, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* user)
{
    // user is the StreamState pointer that start() passed to Pa_OpenStream.
    auto* st = static_cast<StreamState*>(user);
    const RunSpec& r = st->run;
    const long n = static_cast<long>(frames);
    if (output) {
        auto* out = static_cast<std::int16_t*>(output);
        for (long i = 0; i < n; ++i) {
            const long k = st->outFrames + i;
            // Frames at or past playCount, or every frame when not playing, are sent as silence.
            const bool live = r.play && k < r.playCount;
            // The left output takes secondChannel and the right takes firstChannel.
            out[2 * i] = live ? r.secondChannel[k] : 0;    // left
            out[2 * i + 1] = live ? r.firstChannel[k] : 0; // right
        }
        st->outFrames += n;
        // Fires once, when the buffer holding the last play frame has been filled, which is before
        // that frame is heard.
        if (r.play && !st->playDone && st->outFrames >= r.playCount) {
            st->playDone = true;
            st->done(Half::Play);
        }
    }
    if (input && r.record && !st->recordDone) {
        const auto* in = static_cast<const std::int16_t*>(input);
        // Caps the copy to the room left in the record buffers, so a callback that goes past
        // recordCount writes nothing beyond them.
        const long take = std::min(n, r.recordCount - st->inFrames);
        for (long i = 0; i < take; ++i) {
            const long k = st->inFrames + i;
            r.channel2Reference[k] = in[2 * i];      // left: loop-back
            r.channel1Microphone[k] = in[2 * i + 1]; // right: microphone
        }
        st->inFrames += take;
        if (st->inFrames >= r.recordCount) {
            st->recordDone = true;
            st->done(Half::Record);
        }
    }
    // A half that was not requested counts as done, so the stream completes once every requested
    // half has finished.
    const bool finished = (!r.play || st->playDone) && (!r.record || st->recordDone);
    return finished ? paComplete : paContinue;
}

class PortAudioBackend final : public Backend {
public:
    // Closes any stream before Pa_Terminate, which balances the Pa_Initialize in
    // MakePortAudioBackend.
    ~PortAudioBackend() override
    {
        stop();
        Pa_Terminate();
    }

    BackendKind kind() const override { return BackendKind::PortAudio; }

    // Each DeviceInfo index is the device's position in the wave-device list, which is the number
    // the other methods take, not PortAudio's own device index.
    std::vector<DeviceInfo> devices() override
    {
        std::vector<DeviceInfo> list;
        const std::vector<PaDeviceIndex> ids = waveDevices();
        for (std::size_t n = 0; n < ids.size(); ++n) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(ids[n]);
            const PaHostApiInfo* api = Pa_GetHostApiInfo(info->hostApi);
            DeviceInfo d;
            d.index = static_cast<int>(n);
            d.name = QString::fromUtf8(info->name);
            d.hostApi = api ? QString::fromUtf8(api->name) : QString();
            d.maxInputChannels = info->maxInputChannels;
            d.maxOutputChannels = info->maxOutputChannels;
            d.defaultSampleRate = info->defaultSampleRate;
            list.push_back(d);
        }
        return list;
    }

    // The third argument is not used; the check is for two 16-bit channels at the given rate.
    Status checkOutput(int device, int rate, int) override
    {
        PaStreamParameters p;
        Status s = parameters(device, false, p);
        if (!s.isOK())
            return s;
        return formatSupported(device, nullptr, &p, rate);
    }

    Status checkInput(int device, int rate, int) override
    {
        PaStreamParameters p;
        Status s = parameters(device, true, p);
        if (!s.isOK())
            return s;
        return formatSupported(device, &p, nullptr, rate);
    }

    // Stops any earlier run first. Only the requested directions are resolved, and only those are
    // passed to Pa_OpenStream. The state stays in a local unique_ptr until the stream has started,
    // so every failure path frees it. The callback holds state.get(), so the state must outlive
    // the stream.
    Status start(const RunSpec& run, HalfDone done, RunReport& report) override
    {
        stop();
        PaStreamParameters in, out;
        if (run.record) {
            Status s = parameters(run.device, true, in);
            if (!s.isOK())
                return s;
        }
        if (run.play) {
            Status s = parameters(run.device, false, out);
            if (!s.isOK())
                return s;
        }
        auto state = std::make_unique<StreamState>();
        state->run = run;
        state->done = std::move(done);
        PaStream* stream = nullptr;
        PaError err = Pa_OpenStream(&stream, run.record ? &in : nullptr, run.play ? &out : nullptr, run.sampleRate,
                                    paFramesPerBufferUnspecified, paClipOff | paDitherOff, streamCallback, state.get());
        if (err != paNoError)
            return Status::failure(
                QStringLiteral("Could not open %1 for %2 at %3 Hz: %4")
                    .arg(deviceName(run.device), direction(run), QString::number(run.sampleRate), paText(err)));
        err = Pa_StartStream(stream);
        if (err != paNoError) {
            Pa_CloseStream(stream);
            return Status::failure(QStringLiteral("Could not start %1: %2").arg(deviceName(run.device), paText(err)));
        }
        m_stream = stream;
        m_state = std::move(state);

        // The report is reset only on success. Its latency is the sum of input and output latency
        // in seconds times the rate: 0.04 s at 48000 Hz gives 1920 frames.
        report = RunReport();
        if (const PaStreamInfo* info = Pa_GetStreamInfo(stream)) {
            report.latencyFrames =
                static_cast<int>(std::nearbyint((info->inputLatency + info->outputLatency) * run.sampleRate));
            // The warning applies only to runs that both play and record, since only they have a
            // round trip.
            if (run.play && run.record && report.latencyFrames > kLatencyWarningFrames)
                report.warning = QStringLiteral("%1 reports a round-trip latency of %2 frames (more than %3); "
                                                "short measurements may lose the start of the impulse.")
                                     .arg(deviceName(run.device))
                                     .arg(report.latencyFrames)
                                     .arg(kLatencyWarningFrames);
        }
        return Status::ok();
    }

    // Closes the stream before freeing the state, because the callback holds a pointer to that
    // state.
    void stop() override
    {
        if (m_stream) {
            // Abort rather than stop: after the last completion nothing is
            // left to drain, and on a watchdog abort nothing should play on.
            Pa_AbortStream(m_stream);
            Pa_CloseStream(m_stream);
            m_stream = nullptr;
        }
        m_state.reset();
    }

private:
    // Indices into PortAudio's device list, in its order and on the default host API only,
    // enumerated anew on each call. A failed default host API gives an empty list.
    static std::vector<PaDeviceIndex> waveDevices()
    {
        std::vector<PaDeviceIndex> ids;
        const PaHostApiIndex host = Pa_GetDefaultHostApi();
        if (host < 0)
            return ids;
        const PaDeviceIndex count = Pa_GetDeviceCount();
        for (PaDeviceIndex i = 0; i < count; ++i) {
            const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
            if (info && info->hostApi == host && info->maxInputChannels >= 2 && info->maxOutputChannels >= 2)
                ids.push_back(i);
        }
        return ids;
    }

    // Text for messages: -1 gets a fixed phrase, a number in range adds the device's name, and any
    // other number is shown bare.
    static QString deviceName(int device)
    {
        if (device == -1)
            return QStringLiteral("the default sound device");
        const std::vector<PaDeviceIndex> ids = waveDevices();
        if (device >= 0 && device < static_cast<int>(ids.size()))
            return QStringLiteral("wave device %1 (%2)")
                .arg(device)
                .arg(QString::fromUtf8(Pa_GetDeviceInfo(ids[static_cast<std::size_t>(device)])->name));
        return QStringLiteral("wave device %1").arg(device);
    }

    static QString direction(const RunSpec& run)
    {
        if (run.play && run.record)
            return QStringLiteral("playing and recording");
        return run.play ? QStringLiteral("playing") : QStringLiteral("recording");
    }

    // Fills p for two 16-bit channels at the device's default low latency. For -1, input and
    // output each use their own default device, and those are checked for two channels here
    // because they need not be in the wave-device list.
    static Status parameters(int device, bool input, PaStreamParameters& p)
    {
        PaDeviceIndex id = paNoDevice;
        if (device == -1) {
            id = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
            if (id == paNoDevice)
                return Status::failure(input ? QStringLiteral("There is no default sound input device.")
                                             : QStringLiteral("There is no default sound output device."));
        } else {
            const std::vector<PaDeviceIndex> ids = waveDevices();
            if (device < 0 || device >= static_cast<int>(ids.size()))
                return Status::failure(
                    QStringLiteral("There is no wave device %1: %2 sound device(s) can play and record.")
                        .arg(device)
                        .arg(ids.size()));
            id = ids[static_cast<std::size_t>(device)];
        }
        const PaDeviceInfo* info = Pa_GetDeviceInfo(id);
        if (!info)
            return Status::failure(QStringLiteral("%1 cannot be read.").arg(deviceName(device)));
        const int channels = input ? info->maxInputChannels : info->maxOutputChannels;
        if (channels < 2)
            return Status::failure(QStringLiteral("%1 (%2) has fewer than two %3 channels.")
                                       .arg(deviceName(device), QString::fromUtf8(info->name),
                                            input ? QStringLiteral("input") : QStringLiteral("output")));
        p.device = id;
        p.channelCount = 2;
        p.sampleFormat = paInt16;
        p.suggestedLatency = input ? info->defaultLowInputLatency : info->defaultLowOutputLatency;
        p.hostApiSpecificStreamInfo = nullptr;
        return Status::ok();
    }

    // Passes in or out as null for the unused direction; a non-null in makes the message say
    // "record".
    static Status formatSupported(int device, const PaStreamParameters* in, const PaStreamParameters* out, int rate)
    {
        const PaError err = Pa_IsFormatSupported(in, out, rate);
        if (err == paFormatIsSupported)
            return Status::ok();
        return Status::failure(QStringLiteral("%1 cannot %2 two 16-bit channels at %3 Hz: %4")
                                   .arg(deviceName(device), in ? QStringLiteral("record") : QStringLiteral("play"),
                                        QString::number(rate), paText(err)));
    }

    PaStream* m_stream = nullptr;
    std::unique_ptr<StreamState> m_state;
};

} // namespace

// On failure, sets status and returns null; otherwise returns a back end whose destructor calls
// Pa_Terminate.
std::unique_ptr<Backend> MakePortAudioBackend(Status& status)
{
    // PortAudio opens every ALSA and JACK device it knows while it starts;
    // on a machine without a card each refusal would be a line on stderr.
    RouteAudioLibraryMessages();
    const PaError err = Pa_Initialize();
    if (err != paNoError) {
        status = Status::failure(QStringLiteral("PortAudio could not start: %1").arg(paText(err)));
        return nullptr;
    }
    status = Status::ok();
    return std::make_unique<PortAudioBackend>();
}

} // namespace Velk
