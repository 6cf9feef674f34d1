#include "platform/velk/VirtualRoom.h"

#include "platform/clock/Clock.h"
#include "platform/dovrin/Fft.h"
#include "platform/files/Files.h"
#include "platform/files/IniSettings.h"
#include "platform/velk/Backend.h"
#include "platform/velk/VirtualCard.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/RoomLevel.h"
#include "platform/velk/VirtualRoomNonlinearity.h"
#include "platform/velk/VirtualSoundLevelMeter.h"
#include "platform/velk/WavFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>

namespace Velk {

namespace {

constexpr double kPi = 3.14159265358979323846;

double clampOr(double v, double lo, double hi, double fallback)
{
    if (!std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

// Rounds halves to even (the default floating-point rounding mode) and
// saturates, as the card's converter does; never wraps.
float toSample(double v)
{
    const double r = std::nearbyint(v);
    if (r > 32767.0)
        return 32767.0f;
    if (r < -32768.0)
        return -32768.0f;
    return static_cast<float>(r);
}

int samplesAt(double ms, int rate)
{
    return static_cast<int>(std::nearbyint(ms * rate / 1000.0));
}

// Gaussian numbers from mt19937, whose output sequence the standard fixes,
// so a seed gives the same noise with every standard library.
class Gaussian {
public:
    explicit Gaussian(std::uint32_t seed) : m_gen(seed) {}
    double next()
    {
        if (m_haveSpare) {
            m_haveSpare = false;
            return m_spare;
        }
        double u1 = 0.0;
        do {
            u1 = (m_gen() + 0.5) / 4294967296.0;
        } while (u1 <= 0.0);
        const double u2 = (m_gen() + 0.5) / 4294967296.0;
        const double r = std::sqrt(-2.0 * std::log(u1));
        m_spare = r * std::sin(2.0 * kPi * u2);
        m_haveSpare = true;
        return r * std::cos(2.0 * kPi * u2);
    }

private:
    std::mt19937 m_gen;
    double m_spare = 0.0;
    bool m_haveSpare = false;
};

// -- measured responses --

// Band-limited resampling by windowed-sinc interpolation (Blackman window,
// 32 zero crossings each side), the cut-off lowered when rate goes down so
// nothing aliases. Keeps a tap's time position: sample k at inRate lands at
// k * outRate / inRate.
std::vector<double> resample(const std::vector<double>& in, int inRate, int outRate)
{
    if (inRate == outRate || in.empty())
        return in;
    const double ratio = static_cast<double>(outRate) / inRate;
    const double cutoff = std::min(1.0, ratio);
    const double halfWidth = 32.0 / cutoff; // in input samples
    const auto outLen = static_cast<std::size_t>(std::ceil((static_cast<double>(in.size()) + halfWidth) * ratio));
    std::vector<double> out(outLen, 0.0);
    const auto inLen = static_cast<long>(in.size());
    for (std::size_t n = 0; n < outLen; ++n) {
        const double t = n / ratio;
        const long lo = std::max(0L, static_cast<long>(std::ceil(t - halfWidth)));
        const long hi = std::min(inLen - 1, static_cast<long>(std::floor(t + halfWidth)));
        double acc = 0.0;
        for (long k = lo; k <= hi; ++k) {
            const double x = t - k;
            const double arg = cutoff * x;
            const double sinc = std::abs(arg) < 1e-12 ? 1.0 : std::sin(kPi * arg) / (kPi * arg);
            const double w = 0.42 + 0.5 * std::cos(kPi * x / halfWidth) + 0.08 * std::cos(2.0 * kPi * x / halfWidth);
            acc += in[static_cast<std::size_t>(k)] * cutoff * sinc * w;
        }
        out[n] = acc;
    }
    return out;
}

// -- responses --

// The expected peak of a full-scale noise-like signal played through h.
double expectedPeak(const std::vector<double>& h)
{
    double peak = 0.0, energy = 0.0;
    for (double v : h) {
        peak = std::max(peak, std::abs(v));
        energy += v * v;
    }
    return std::sqrt(peak * peak + 16.0 * std::max(0.0, energy - peak * peak));
}

void scaleBy(std::vector<double>& h, double k)
{
    for (double& v : h)
        v *= k;
}

void scaleToLevel(std::vector<double>& h, double gain)
{
    const double expected = expectedPeak(h);
    scaleBy(h, expected > 0.0 ? gain / expected : 0.0);
}

// A measured path to its gain x 15000 for the loudest test signal it
// records (a lone tap of 1 keeps exactly the gain).
void scaleToRecordedLevel(std::vector<double>& h, double gain, int rate)
{
    const double loudest = LoudestTestSignalRecording(h, rate);
    scaleBy(h, loudest > 0.0 ? gain * 15000.0 / loudest : 0.0);
}

// A measured channel to a peak of 1: files store responses at any level.
void scaleToPeak(std::vector<double>& h)
{
    double peak = 0.0;
    for (double v : h)
        peak = std::max(peak, std::abs(v));
    if (peak > 0.0)
        scaleBy(h, 1.0 / peak);
}

struct Reflection {
    double ms, gain;
};
constexpr Reflection kReflections[] = {{2.9, 0.45}, {5.3, -0.38}, {8.1, 0.30}, {12.7, -0.22}, {17.6, 0.16}};

// Energy of the reflections and of the nominal tail, re the direct sound's.
double unscaledReverberantEnergy(double rt60Seconds)
{
    double e = 8.0 * rt60Seconds;
    for (const Reflection& r : kReflections)
        e += r.gain * r.gain;
    return e;
}

// The response with the direct sound at a whole sample; `fraction` gets the
// rest of the acoustic delay, by which the scaled response is delayed
// afterwards (after the level, which an interpolation kernel's spread would
// otherwise lower as if it were reverberant energy). A delay within 1e-6
// samples of a whole one is that one, so whole-sample rooms stay exact.
std::vector<double> synthetic(const VirtualRoomSettings& s, int rate, double& fraction)
{
    const double exact = s.delayMs * rate / 1000.0;
    double whole = std::floor(exact);
    fraction = exact - whole;
    if (fraction < 1e-6 || fraction > 1.0 - 1e-6) {
        whole = std::nearbyint(exact);
        fraction = 0.0;
    }
    const int direct = static_cast<int>(whole);
    if (s.room == VirtualRoomSettings::Room::Anechoic) {
        std::vector<double> h(static_cast<std::size_t>(direct) + 1, 0.0);
        h.back() = 1.0;
        return h;
    }
    const int tailEnd = direct + static_cast<int>(std::ceil(s.rt60Seconds * rate));
    std::vector<double> h(static_cast<std::size_t>(tailEnd) + 1, 0.0);
    h[static_cast<std::size_t>(direct)] = 1.0;
    // The reverberant part, reflections and tail, scaled as a whole to the
    // direct-to-reverberant ratio; unscaled, the tail carries 8 x RT60(s)
    // times the direct sound's energy.
    const double reverberant =
        std::sqrt(std::pow(10.0, -s.directToReverberantDb / 10.0) / unscaledReverberantEnergy(s.rt60Seconds));
    // Tail: energy 8 x RT60 times the direct sound's, which needs a start
    // amplitude a with a^2 * rate * RT60 / (2 * 6.9078) = 8 * RT60.
    const double decay = 6.907755 / s.rt60Seconds; // amplitude falls 60 dB over RT60
    const double a = reverberant * std::sqrt(8.0 * 2.0 * 6.907755 / rate);
    Gaussian g(0x5EED5EEDu); // the room itself is fixed; only the noise seed varies
    for (int n = direct + samplesAt(3.0, rate); n <= tailEnd; ++n) {
        const double t = static_cast<double>(n - direct) / rate;
        h[static_cast<std::size_t>(n)] += a * std::exp(-decay * t) * g.next();
    }
    for (const Reflection& r : kReflections) {
        const int n = direct + samplesAt(r.ms, rate);
        if (n <= tailEnd)
            h[static_cast<std::size_t>(n)] += reverberant * r.gain;
    }
    AddRoomModes(h, direct, s.modes, rate);
    return h;
}

// The synthetic or anechoic microphone path before its level: the room,
// then the band limit of the loudspeaker and microphone.
std::vector<double> syntheticPath(const VirtualRoomSettings& s, int rate, double& fraction)
{
    std::vector<double> h = synthetic(s, rate, fraction);
    if (s.bandLimited)
        ApplyBandLimit(h, s.highPassHz, s.lowPassHz, rate);
    return h;
}

bool sameRoom(const VirtualRoomSettings& a, const VirtualRoomSettings& b)
{
    return a.room == b.room && a.rt60Seconds == b.rt60Seconds && a.delayMs == b.delayMs &&
           a.referenceGain == b.referenceGain && a.microphoneGain == b.microphoneGain && a.wavPath == b.wavPath &&
           a.directToReverberantDb == b.directToReverberantDb && a.modes == b.modes && a.bandLimited == b.bandLimited &&
           a.highPassHz == b.highPassHz && a.lowPassHz == b.lowPassHz;
}

// -- convolution --

// z[k] += sum_j h[j] x[k - j] for k < zLen. Sparse responses (a gain, the
// anechoic room) are applied tap by tap, which is exact; dense ones by
// overlap-add FFT, so a long run with a seconds-long tail stays fast.
template <class Sample>
void convolve(const Sample* x, int n, const std::vector<double>& h, std::vector<double>& z)
{
    const auto zLen = static_cast<long>(z.size());
    std::vector<std::pair<long, double>> taps;
    for (std::size_t j = 0; j < h.size() && taps.size() <= 64; ++j)
        if (h[j] != 0.0)
            taps.emplace_back(static_cast<long>(j), h[j]);
    if (taps.size() <= 64) {
        for (const auto& [j, v] : taps) {
            const long end = std::min(zLen, n + j);
            for (long k = j; k < end; ++k)
                z[static_cast<std::size_t>(k)] += v * x[k - j];
        }
        return;
    }
    const int m = static_cast<int>(h.size());
    const int size = Dovrin::fftw::nextPowerOfTwo(std::max(4096, 4 * m));
    const int block = size - m + 1;
    Dovrin::fftw::RealFft fft(size);
    std::fill(fft.time(), fft.time() + size, 0.0);
    std::copy(h.begin(), h.end(), fft.time());
    fft.forward();
    std::vector<Dovrin::fftw::Complex> response(fft.spectrum(), fft.spectrum() + fft.bins());
    const double scale = 1.0 / size;
    for (long start = 0; start < n && start < zLen; start += block) {
        const long len = std::min<long>(block, n - start);
        double* t = fft.time();
        for (long i = 0; i < len; ++i)
            t[i] = x[start + i];
        std::fill(t + len, t + size, 0.0);
        fft.forward();
        Dovrin::fftw::Complex* s = fft.spectrum();
        for (int k = 0; k < fft.bins(); ++k)
            s[k] *= response[static_cast<std::size_t>(k)] * scale;
        fft.inverse();
        const long end = std::min<long>(zLen, start + size);
        for (long k = start; k < end; ++k)
            z[static_cast<std::size_t>(k)] += t[k - start];
    }
}

// -- state shared by the back end and the settings functions --

struct RoomState {
    VirtualRoomSettings settings;
    VirtualRoomFaults faults;
    // Last computed responses, reused while the room and rate stay.
    bool cached = false;
    VirtualRoomSettings cachedSettings;
    int cachedRate = 0;
    QDateTime cachedWavTime;
    RoomResponses cachedResponses;
    std::uint32_t runs = 0; // runs started, for the noise of seed 0
    // Where this program run's run numbers start (noise seed 0).
    std::uint32_t runBase = 0;
    // The settings file of this program run, and its stamp when last read.
    QString path;
    QDateTime fileTime;
    qint64 fileSize = -1;
};

QString roomLogLine(const VirtualRoomSettings& s, std::uint32_t runBase, const QString& path);

// The file's stamp changed (or it appeared) since it was last read.
bool takeFileChange(RoomState& st)
{
    const QFileInfo file(st.path);
    if (!file.isFile())
        return false;
    const QDateTime time = file.lastModified();
    if (time == st.fileTime && file.size() == st.fileSize)
        return false;
    st.fileTime = time;
    st.fileSize = file.size();
    return true;
}

void warnBadKey(const QString& path, const QString& key, bool kept)
{
    qWarning("Virtual room: in %s the value of %s cannot be used; %s", qPrintable(QDir::toNativeSeparators(path)),
             qPrintable(key), kept ? "the room keeps its last good settings." : "the room uses its default there.");
}

RoomState& roomState()
{
    static RoomState state = [] {
        RoomState s;
        s.path = VirtualRoomSettingsPath();
        s.runBase = DrawProgramRunNumberBase();
        QString bad, refused;
        s.settings = LoadVirtualRoomSettings(s.path, &bad, &refused);
        if (!refused.isEmpty())
            qWarning("Virtual room: %s The room uses its defaults.", qPrintable(refused));
        if (!bad.isEmpty())
            warnBadKey(s.path, bad, false);
        if (Files::NoFileAt(s.path)) {
            // Leave a file the user can edit; one that cannot be written
            // (a read-only or full disk, a file in a folder's place) is
            // told where the room's other warnings go.
            const Status saved = SaveVirtualRoomSettings(s.settings, s.path);
            if (!saved.isOK())
                qWarning("Virtual room: %s The room uses its defaults.", qPrintable(saved.error()));
        }
        (void)takeFileChange(s);
        qInfo("%s", qPrintable(roomLogLine(s.settings, s.runBase, s.path)));
        return s;
    }();
    return state;
}

// At the start of each run: an edited settings file takes effect (unless a
// value in it is bad: then the last good settings stay).
void followSettingsFile()
{
    RoomState& st = roomState();
    if (!takeFileChange(st))
        return;
    QString bad, refused;
    const VirtualRoomSettings s = LoadVirtualRoomSettings(st.path, &bad, &refused);
    if (!refused.isEmpty()) {
        qWarning("Virtual room: %s The room keeps its last good settings.", qPrintable(refused));
        return;
    }
    if (!bad.isEmpty()) {
        warnBadKey(st.path, bad, true);
        return;
    }
    st.settings = s;
    SetVirtualCdPlayerSettings(LoadVirtualCdPlayerSettings(st.path)); // its keys are in the same file
    qInfo("%s", qPrintable(roomLogLine(st.settings, st.runBase, st.path)));
}

Status cachedResponses(const VirtualRoomSettings& s, int rate, const RoomResponses*& out)
{
    RoomState& st = roomState();
    const QDateTime wavTime =
        s.room == VirtualRoomSettings::Room::Measured ? QFileInfo(s.wavPath).lastModified() : QDateTime();
    if (!(st.cached && st.cachedRate == rate && sameRoom(st.cachedSettings, s) && st.cachedWavTime == wavTime)) {
        st.cached = false;
        RoomResponses r;
        Status status = ComputeRoomResponses(s, rate, r);
        if (!status.isOK())
            return status;
        st.cachedResponses = std::move(r);
        st.cachedSettings = s;
        st.cachedRate = rate;
        st.cachedWavTime = wavTime;
        st.cached = true;
    }
    out = &st.cachedResponses;
    return Status::ok();
}

Status render(const VirtualRoomSettings& s, const RoomResponses& r, int rate, const std::int16_t* first,
              const std::int16_t* second, int playCount, float* reference, float* microphone, int recordCount,
              std::uint32_t runNumber, const VirtualCardGains& card = {})
{
    // The card's gains are exactly 1 in its start state, so they change no
    // bit of a recording then.
    const double signalGain = card.play * card.signal;
    // Recorded sample k + latency is convolution output k.
    const long latency = s.latencyFrames;
    const long needed = std::max(0L, static_cast<long>(recordCount) - latency);
    auto path = [&](const auto* x, const std::vector<double>& h, double noiseRms, double noiseSlope, std::uint32_t seed,
                    float* dest) {
        const long full = playCount > 0 ? playCount + static_cast<long>(h.size()) - 1 : 0;
        std::vector<double> z(static_cast<std::size_t>(std::min(needed, full)), 0.0);
        if (playCount > 0 && x)
            convolve(x, playCount, h, z);
        if (dest == microphone)
            ObserveMicrophonePath(z, latency, recordCount, signalGain);
        Gaussian noise(seed);
        const std::vector<double> coloured =
            RoomDetail::IsWhiteNoise(noiseSlope)
                ? std::vector<double>()
                : RoomDetail::ColouredNoise(seed, noiseRms, noiseSlope, rate, recordCount);
        for (long n = 0; n < recordCount; ++n) {
            const long k = n - latency;
            double v = k >= 0 && k < static_cast<long>(z.size()) ? z[static_cast<std::size_t>(k)] : 0.0;
            v *= signalGain;
            if (!coloured.empty())
                v += coloured[static_cast<std::size_t>(n)];
            else if (noiseRms > 0.0)
                v += noiseRms * noise.next();
            dest[n] = toSample(v * card.record);
        }
    };
    // Distinct streams per input from one seed.
    const std::uint32_t seed = RunNoiseSeed(s.noiseSeed, runNumber);
    path(second, r.reference, s.referenceNoiseRms, s.referenceNoiseSlope, seed * 2u + 1u, reference);
    if (RoomDetail::IsLinearLoudspeaker(s) || playCount <= 0 || !first) {
        path(first, r.microphone, s.microphoneNoiseRms, s.microphoneNoiseSlope, seed * 2u + 2u, microphone);
    } else {
        const std::vector<double> driven = RoomDetail::DriveLoudspeaker(s, first, playCount);
        path(driven.data(), r.microphone, s.microphoneNoiseRms, s.microphoneNoiseSlope, seed * 2u + 2u, microphone);
    }
    return Status::ok();
}

// -- the back end --

class VirtualRoomBackend final : public Backend {
public:
    BackendKind kind() const override { return BackendKind::VirtualRoom; }

    std::vector<DeviceInfo> devices() override
    {
        DeviceInfo d;
        d.index = 0;
        d.name = QStringLiteral("Virtual loop-back room");
        d.hostApi = QStringLiteral("Virtual");
        d.maxInputChannels = 2;
        d.maxOutputChannels = 2;
        d.defaultSampleRate = 48000.0;
        return {d};
    }

    Status checkOutput(int device, int rate, int) override { return check(device, rate); }
    Status checkInput(int device, int rate, int) override { return check(device, rate); }

    Status start(const RunSpec& run, HalfDone done, RunReport& report) override
    {
        followSettingsFile();
        RoomState& st = roomState();
        if (st.faults.failStart)
            return Status::failure(
                QStringLiteral("Virtual loop-back room: the device failed to start (injected fault)."));
        const VirtualRoomSettings s = st.settings.validated();
        const RoomResponses* r = nullptr;
        Status status = cachedResponses(s, run.sampleRate, r);
        if (!status.isOK())
            return status;
        const std::uint32_t runNumber = st.runBase + ++st.runs;
        Status cd = Status::ok();
        if (run.record && !run.play &&
            RenderCuedTestCd(s, run.sampleRate, run.channel2Reference, run.channel1Microphone, run.recordCount, cd,
                             runNumber)) {
            if (!cd.isOK())
                return cd;
        } else if (run.record) {
            render(s, *r, run.sampleRate, run.play ? run.firstChannel : nullptr, run.play ? run.secondChannel : nullptr,
                   run.play ? run.playCount : 0, run.channel2Reference, run.channel1Microphone, run.recordCount,
                   runNumber, GainsOf(CurrentVirtualCard()));
        }
        report.latencyFrames = s.latencyFrames;
        report.warning.clear();

        std::vector<Half> halves;
        const bool play = run.play && !st.faults.losePlayCompletion;
        const bool record = run.record && !st.faults.loseRecordCompletion;
        if (s.order == VirtualRoomSettings::Order::PlayFirst) {
            if (play)
                halves.push_back(Half::Play);
            if (record)
                halves.push_back(Half::Record);
        } else {
            if (record)
                halves.push_back(Half::Record);
            if (play)
                halves.push_back(Half::Play);
        }
        int delayMs = s.extraDelayMs;
        if (s.realTime) {
            const double frames =
                std::max(run.play ? run.playCount : 0, run.record ? run.recordCount + std::max(0, s.latencyFrames) : 0);
            delayMs += static_cast<int>(std::ceil(frames * 1000.0 / run.sampleRate));
        }
        m_alive = std::make_shared<bool>(true);
        std::weak_ptr<bool> alive = m_alive;
        // Both halves from one timer, so their order is the one chosen.
        Zyl::ClockTimer::singleShot(delayMs, QCoreApplication::instance(), [alive, halves, done] {
            for (Half h : halves) {
                auto flag = alive.lock();
                if (!flag || !*flag)
                    return;
                done(h);
            }
        });
        return Status::ok();
    }

    void stop() override
    {
        if (m_alive)
            *m_alive = false;
        m_alive.reset();
    }

private:
    static Status check(int device, int rate)
    {
        followSettingsFile();
        RoomState& st = roomState();
        if (st.faults.failPrepare)
            return Status::failure(
                QStringLiteral("Virtual loop-back room: the device could not be prepared (injected fault)."));
        if (device != -1 && device != 0)
            return Status::failure(
                QStringLiteral("There is no wave device %1: the virtual loop-back room has only device 0.")
                    .arg(device));
        // A response file that cannot be read fails here, not at the start.
        const RoomResponses* r = nullptr;
        return cachedResponses(st.settings.validated(), rate, r);
    }

    std::shared_ptr<bool> m_alive;
};

const char* roomName(VirtualRoomSettings::Room room)
{
    switch (room) {
    case VirtualRoomSettings::Room::Anechoic:
        return "anechoic";
    case VirtualRoomSettings::Room::Measured:
        return "measured";
    case VirtualRoomSettings::Room::Synthetic:
        break;
    }
    return "synthetic";
}

QString roomLogLine(const VirtualRoomSettings& s, std::uint32_t runBase, const QString& path)
{
    QString room = QString::fromLatin1(roomName(s.room)) + QStringLiteral(" room");
    if (s.room == VirtualRoomSettings::Room::Measured)
        room += QStringLiteral(" (%1)").arg(QDir::toNativeSeparators(s.wavPath));
    const QString noise =
        s.noiseSeed == 0
            ? QStringLiteral("noise seed 0: a new realisation every run, this program run's runs numbered from %1")
                  .arg(static_cast<std::uint32_t>(runBase + 1u))
            : QStringLiteral("noise seed %1: one realisation, repeated").arg(s.noiseSeed);
    return QStringLiteral("Virtual room: %1, settings from %2; %3.").arg(room, QDir::toNativeSeparators(path), noise);
}

// Modes in the settings file: "frequency Hz:T60 s:level dB" each, separated
// by blanks ("42:0.6:12 57:0.45:9"); an empty text is a room without modes.
QStringList modeEntries(const QVariant& value)
{
    // An unquoted text with commas comes back as a list.
    const QString text =
        value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(' ')) : value.toString();
    return text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

// Entries that do not read as three numbers are skipped.
std::vector<RoomMode> parseModes(const QVariant& value)
{
    std::vector<RoomMode> modes;
    for (const QString& entry : modeEntries(value)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        if (parts.size() != 3)
            continue;
        bool ok[3] = {false, false, false};
        RoomMode m;
        m.frequencyHz = parts[0].toDouble(&ok[0]);
        m.decaySeconds = parts[1].toDouble(&ok[1]);
        m.levelDb = parts[2].toDouble(&ok[2]);
        if (ok[0] && ok[1] && ok[2])
            modes.push_back(m);
    }
    return modes;
}

QString modesText(const std::vector<RoomMode>& modes)
{
    QStringList entries;
    for (const RoomMode& m : modes)
        entries.append(QStringLiteral("%1:%2:%3").arg(m.frequencyHz).arg(m.decaySeconds).arg(m.levelDb));
    return entries.join(QLatin1Char(' '));
}

} // namespace

double UnscaledDirectToReverberantDb(double rt60Seconds)
{
    return -10.0 * std::log10(unscaledReverberantEnergy(rt60Seconds));
}

VirtualRoomSettings VirtualRoomSettings::validated() const
{
    const VirtualRoomSettings d;
    VirtualRoomSettings v = *this;
    v.rt60Seconds = clampOr(rt60Seconds, 0.05, 3.0, d.rt60Seconds);
    v.delayMs = clampOr(delayMs, 0.0, 200.0, d.delayMs);
    v.directToReverberantDb = clampOr(directToReverberantDb, -30.0, 40.0, d.directToReverberantDb);
    if (v.modes.size() > 8)
        v.modes.resize(8);
    for (RoomMode& m : v.modes) {
        const RoomMode dm;
        m.frequencyHz = clampOr(m.frequencyHz, 10.0, 500.0, dm.frequencyHz);
        m.decaySeconds = clampOr(m.decaySeconds, 0.05, 5.0, dm.decaySeconds);
        m.levelDb = clampOr(m.levelDb, -40.0, 30.0, dm.levelDb);
    }
    v.highPassHz = clampOr(highPassHz, 0.0, 1000.0, d.highPassHz);
    v.lowPassHz = clampOr(lowPassHz, 1000.0, 96000.0, d.lowPassHz);
    v.referenceGain = clampOr(referenceGain, 0.0, 4.0, d.referenceGain);
    v.microphoneGain = clampOr(microphoneGain, 0.0, 4.0, d.microphoneGain);
    v.referenceNoiseRms = clampOr(referenceNoiseRms, 0.0, 10000.0, d.referenceNoiseRms);
    v.microphoneNoiseRms = clampOr(microphoneNoiseRms, 0.0, 10000.0, d.microphoneNoiseRms);
    v.latencyFrames = std::clamp(latencyFrames, -48000, 48000);
    v.loudspeakerA2 = clampOr(loudspeakerA2, -1.0, 1.0, d.loudspeakerA2);
    v.loudspeakerA3 = clampOr(loudspeakerA3, -1.0, 1.0, d.loudspeakerA3);
    v.referenceNoiseSlope = clampOr(referenceNoiseSlope, -12.0, 12.0, d.referenceNoiseSlope);
    v.microphoneNoiseSlope = clampOr(microphoneNoiseSlope, -12.0, 12.0, d.microphoneNoiseSlope);
    v.extraDelayMs = std::clamp(extraDelayMs, 0, 10000);
    return v;
}

QString VirtualRoomSettingsPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("VirtualRoom.ini"));
}

QString ReadVirtualRoomFile(const QString& path, Files::IniSettings* ini)
{
    *ini = Files::IniSettings();
    if (Files::NoFileAt(path))
        return {};
    const QFileInfo info(path);
    const QString name = QDir::toNativeSeparators(path);
    // A device or a pipe in its place would be read without end. A loop of
    // links, or a folder that may not be searched, cannot even be looked
    // at: the reader below says why.
    if (info.exists() && !info.isFile())
        return QStringLiteral("The virtual room settings file %1 is not a regular file.").arg(name);
    if (info.size() > VirtualRoomFileLimit)
        return QStringLiteral("The virtual room settings file %1 holds %2 bytes, more than the %3 a settings file may "
                              "hold.")
            .arg(name)
            .arg(info.size())
            .arg(VirtualRoomFileLimit);
    // The reader every other file goes through, within the same bound: one
    // that cannot be opened, or grew past the bound, is refused with its
    // cause too.
    Files::Bytes bytes;
    QString error;
    if (!Files::ReadWholeFile(path, &bytes, &error, VirtualRoomFileLimit))
        return QStringLiteral("The virtual room settings cannot be read. %1.").arg(error);
    // A line that is no key is passed over, as an editor's stray line
    // always was: every key still present is judged on its own.
    ini->parse(bytes);
    return {};
}

QString VirtualRoomFileRefusal(const QString& path)
{
    Files::IniSettings ini;
    return ReadVirtualRoomFile(path, &ini);
}

VirtualRoomSettings LoadVirtualRoomSettings(const QString& path, QString* badKey, QString* refusal)
{
    VirtualRoomSettings s;
    if (badKey)
        badKey->clear();
    Files::IniSettings ini;
    const QString refused = ReadVirtualRoomFile(path, &ini);
    if (refusal)
        *refusal = refused;
    if (!refused.isEmpty())
        return s;
    // The first key present whose value is not usable as it stands.
    auto bad = [&](const char* key) {
        if (badKey && badKey->isEmpty())
            *badKey = QLatin1String(key);
    };
    auto present = [&](const char* key) { return ini.contains(QLatin1String(key)); };
    auto number = [&](const char* key, double fallback) {
        bool ok = false;
        const double v = ini.value(QLatin1String(key)).toDouble(&ok);
        if (present(key) && !(ok && std::isfinite(v)))
            bad(key);
        return ok ? v : fallback;
    };
    auto integer = [&](const char* key, int fallback) {
        bool ok = false;
        const double v = ini.value(QLatin1String(key)).toDouble(&ok);
        if (!ok || !std::isfinite(v) || std::abs(v) > 1e9) {
            if (present(key))
                bad(key);
            return fallback;
        }
        return static_cast<int>(std::nearbyint(v));
    };
    auto flag = [&](const char* key, bool fallback) {
        const QString text = ini.value(QLatin1String(key)).toString().trimmed().toLower();
        if (present(key) && text != QLatin1String("true") && text != QLatin1String("false") &&
            text != QLatin1String("1") && text != QLatin1String("0"))
            bad(key);
        return ini.value(QLatin1String(key), fallback).toBool();
    };
    const QString room = ini.value(QStringLiteral("room")).toString().trimmed().toLower();
    if (room == QLatin1String("anechoic"))
        s.room = VirtualRoomSettings::Room::Anechoic;
    else if (room == QLatin1String("measured"))
        s.room = VirtualRoomSettings::Room::Measured;
    else if (present("room") && room != QLatin1String("synthetic"))
        bad("room");
    s.rt60Seconds = number("rt60Seconds", s.rt60Seconds);
    s.delayMs = number("delayMs", s.delayMs);
    s.directToReverberantDb = number("directToReverberantDb", s.directToReverberantDb);
    if (present("modes")) {
        const QVariant value = ini.value(QStringLiteral("modes"));
        s.modes = parseModes(value);
        if (static_cast<qsizetype>(s.modes.size()) != modeEntries(value).size())
            bad("modes");
    }
    s.bandLimited = flag("bandLimited", s.bandLimited);
    s.highPassHz = number("highPassHz", s.highPassHz);
    s.lowPassHz = number("lowPassHz", s.lowPassHz);
    s.referenceGain = number("referenceGain", s.referenceGain);
    s.microphoneGain = number("microphoneGain", s.microphoneGain);
    s.referenceNoiseRms = number("referenceNoiseRms", s.referenceNoiseRms);
    s.microphoneNoiseRms = number("microphoneNoiseRms", s.microphoneNoiseRms);
    // The seed is a 32-bit unsigned number: one above 2^31 must come back
    // as it was saved, not as the default.
    const double seed = number("noiseSeed", s.noiseSeed);
    if (std::isfinite(seed) && seed <= 4294967295.0)
        s.noiseSeed = static_cast<std::uint32_t>(std::max(0.0, std::nearbyint(seed)));
    if (present("noiseSeed") && !(seed >= 0.0 && seed <= 4294967295.0 && seed == std::nearbyint(seed)))
        bad("noiseSeed");
    s.latencyFrames = integer("latencyFrames", s.latencyFrames);
    const QString order = ini.value(QStringLiteral("completionOrder")).toString().trimmed().toLower();
    if (order == QLatin1String("record-first"))
        s.order = VirtualRoomSettings::Order::RecordFirst;
    else if (present("completionOrder") && order != QLatin1String("play-first"))
        bad("completionOrder");
    s.realTime = flag("realTime", false);
    s.extraDelayMs = integer("extraDelayMs", s.extraDelayMs);
    s.wavPath = ini.value(QStringLiteral("wavFile")).toString();
    s.loudspeakerA2 = number("loudspeakerA2", s.loudspeakerA2);
    s.loudspeakerA3 = number("loudspeakerA3", s.loudspeakerA3);
    s.referenceNoiseSlope = number("referenceNoiseSlope", s.referenceNoiseSlope);
    s.microphoneNoiseSlope = number("microphoneNoiseSlope", s.microphoneNoiseSlope);
    const VirtualRoomSettings v = s.validated();
    // Out of its range: the first key, in the file's order, that the
    // validation changed.
    if (badKey && badKey->isEmpty()) {
        const struct {
            const char* key;
            bool changed;
        } ranges[] = {
            {"rt60Seconds", v.rt60Seconds != s.rt60Seconds},
            {"delayMs", v.delayMs != s.delayMs},
            {"directToReverberantDb", v.directToReverberantDb != s.directToReverberantDb},
            {"modes", !(v.modes == s.modes)},
            {"highPassHz", v.highPassHz != s.highPassHz},
            {"lowPassHz", v.lowPassHz != s.lowPassHz},
            {"referenceGain", v.referenceGain != s.referenceGain},
            {"microphoneGain", v.microphoneGain != s.microphoneGain},
            {"referenceNoiseRms", v.referenceNoiseRms != s.referenceNoiseRms},
            {"microphoneNoiseRms", v.microphoneNoiseRms != s.microphoneNoiseRms},
            {"latencyFrames", v.latencyFrames != s.latencyFrames},
            {"extraDelayMs", v.extraDelayMs != s.extraDelayMs},
            {"loudspeakerA2", v.loudspeakerA2 != s.loudspeakerA2},
            {"loudspeakerA3", v.loudspeakerA3 != s.loudspeakerA3},
            {"referenceNoiseSlope", v.referenceNoiseSlope != s.referenceNoiseSlope},
            {"microphoneNoiseSlope", v.microphoneNoiseSlope != s.microphoneNoiseSlope},
        };
        for (const auto& r : ranges)
            if (r.changed) {
                bad(r.key);
                break;
            }
    }
    return v;
}

Status SaveVirtualRoomSettings(const VirtualRoomSettings& settings, const QString& path)
{
    const VirtualRoomSettings s = settings.validated();
    auto failed = [&](const QString& cause) {
        return Status::failure(QStringLiteral("The virtual room settings could not be written to %1: %2.")
                                   .arg(QDir::toNativeSeparators(path), cause));
    };
    // The text QSettings would write, made in memory and saved by the one
    // safe writer: through links to the real file, its mode, owner and
    // group kept, a full disk leaving the old file whole, and every failure
    // with its cause.
    Files::IniSettings ini;
    // The test-CD player keeps its own keys in the same file.
    const VirtualCdPlayerSettings player = CurrentVirtualCdPlayerSettings();
    ini.setValue(QStringLiteral("cdPlayer/clockOffsetPpm"), player.clockOffsetPpm);
    ini.setValue(QStringLiteral("cdPlayer/level"), player.level);
    ini.setValue(QStringLiteral("cdPlayer/phaseSeed"), static_cast<qlonglong>(player.phaseSeed));
    ini.setValue(QStringLiteral("room"), QString::fromLatin1(roomName(s.room)));
    ini.setValue(QStringLiteral("rt60Seconds"), s.rt60Seconds);
    ini.setValue(QStringLiteral("delayMs"), s.delayMs);
    ini.setValue(QStringLiteral("directToReverberantDb"), s.directToReverberantDb);
    ini.setValue(QStringLiteral("modes"), modesText(s.modes));
    ini.setValue(QStringLiteral("bandLimited"), s.bandLimited);
    ini.setValue(QStringLiteral("highPassHz"), s.highPassHz);
    ini.setValue(QStringLiteral("lowPassHz"), s.lowPassHz);
    ini.setValue(QStringLiteral("referenceGain"), s.referenceGain);
    ini.setValue(QStringLiteral("microphoneGain"), s.microphoneGain);
    ini.setValue(QStringLiteral("referenceNoiseRms"), s.referenceNoiseRms);
    ini.setValue(QStringLiteral("microphoneNoiseRms"), s.microphoneNoiseRms);
    ini.setValue(QStringLiteral("noiseSeed"), static_cast<qlonglong>(s.noiseSeed));
    ini.setValue(QStringLiteral("latencyFrames"), s.latencyFrames);
    ini.setValue(QStringLiteral("completionOrder"), s.order == VirtualRoomSettings::Order::RecordFirst
                                                        ? QStringLiteral("record-first")
                                                        : QStringLiteral("play-first"));
    ini.setValue(QStringLiteral("realTime"), s.realTime);
    ini.setValue(QStringLiteral("extraDelayMs"), s.extraDelayMs);
    ini.setValue(QStringLiteral("wavFile"), s.wavPath);
    ini.setValue(QStringLiteral("loudspeakerA2"), s.loudspeakerA2);
    ini.setValue(QStringLiteral("loudspeakerA3"), s.loudspeakerA3);
    ini.setValue(QStringLiteral("referenceNoiseSlope"), s.referenceNoiseSlope);
    ini.setValue(QStringLiteral("microphoneNoiseSlope"), s.microphoneNoiseSlope);
    QString error;
    // Nobody to ask here: the room writes only a file that is missing, and
    // a caller that replaces one keeps its permissions.
    if (!Files::WriteSettingsFile(path, ini, &error, [](const QString&, const QString&) { return true; })) {
        return failed(Files::ErrorCause(error, path));
    }
    return Status::ok();
}

VirtualRoomSettings CurrentVirtualRoomSettings()
{
    return roomState().settings;
}
void SetVirtualRoomSettings(const VirtualRoomSettings& settings)
{
    roomState().settings = settings.validated();
}
void SetVirtualRoomFaults(const VirtualRoomFaults& faults)
{
    roomState().faults = faults;
}

Status ComputeRoomResponses(const VirtualRoomSettings& settings, int sampleRate, RoomResponses& out)
{
    const VirtualRoomSettings s = settings.validated();
    if (sampleRate < 8000 || sampleRate > 384000)
        return Status::failure(QStringLiteral("Virtual room: the sample rate %1 Hz is out of range.").arg(sampleRate));
    std::vector<double> reference{1.0};
    std::vector<double> microphone;
    if (s.room == VirtualRoomSettings::Room::Measured) {
        if (s.wavPath.isEmpty())
            return Status::failure(QStringLiteral("Virtual room: the measured room needs a response file (wavFile)."));
        WavData wav;
        Status status = ReadWavFile(s.wavPath, wav);
        if (!status.isOK())
            return status;
        if (wav.channels.size() == 2) {
            reference = resample(wav.channels[0], wav.rate, sampleRate);
            microphone = resample(wav.channels[1], wav.rate, sampleRate);
        } else {
            microphone = resample(wav.channels[0], wav.rate, sampleRate);
        }
        // To a peak of 1 after reading, then each path scaled by what it
        // will record: the loudest of the program's test signals through it
        // lands at its gain x 15000, as a noise-like signal through the
        // synthetic room does, however reverberant or resonant the file.
        scaleToPeak(reference);
        scaleToPeak(microphone);
        if (s.bandLimited)
            ApplyBandLimit(microphone, s.highPassHz, s.lowPassHz, sampleRate);
        scaleToRecordedLevel(reference, s.referenceGain, sampleRate);
        scaleToRecordedLevel(microphone, s.microphoneGain, sampleRate);
    } else {
        double fraction = 0.0;
        microphone = syntheticPath(s, sampleRate, fraction);
        scaleToLevel(reference, s.referenceGain);
        scaleToLevel(microphone, s.microphoneGain);
        DelayByFraction(microphone, fraction);
    }
    out.reference = std::move(reference);
    out.microphone = std::move(microphone);
    return Status::ok();
}

Status RenderRoomRecording(const VirtualRoomSettings& settings, int sampleRate, const std::int16_t* firstChannel,
                           const std::int16_t* secondChannel, int playCount, float* channel2Reference,
                           float* channel1Microphone, int recordCount, std::uint32_t runNumber)
{
    if (recordCount < 0 || playCount < 0 || (recordCount > 0 && (!channel2Reference || !channel1Microphone)) ||
        (playCount > 0 && (!firstChannel || !secondChannel)))
        return Status::failure(QStringLiteral("Virtual room: bad buffers or counts."));
    const VirtualRoomSettings s = settings.validated();
    RoomResponses r;
    Status status = ComputeRoomResponses(s, sampleRate, r);
    if (!status.isOK())
        return status;
    return render(s, r, sampleRate, firstChannel, secondChannel, playCount, channel2Reference, channel1Microphone,
                  recordCount, runNumber);
}

Status RenderRoomRecordingUnchecked(const VirtualRoomSettings& settings, int sampleRate,
                                    const std::int16_t* firstChannel, const std::int16_t* secondChannel, int playCount,
                                    float* channel2Reference, float* channel1Microphone, int recordCount,
                                    std::uint32_t runNumber)
{
    RoomResponses r;
    Status status = ComputeRoomResponses(settings, sampleRate, r);
    if (!status.isOK())
        return status;
    VirtualRoomSettings s = settings.validated();
    s.latencyFrames = settings.latencyFrames;
    return render(s, r, sampleRate, firstChannel, secondChannel, playCount, channel2Reference, channel1Microphone,
                  recordCount, runNumber);
}

std::unique_ptr<Backend> MakeVirtualRoomBackend()
{
    return std::make_unique<VirtualRoomBackend>();
}

} // namespace Velk
