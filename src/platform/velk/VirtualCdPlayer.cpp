/*
 * Simulates a test-CD player whose line output a record-only run of the virtual room hears.
 * CueTestCd arms a track and route in one process-wide state. RenderCuedTestCd consumes that cue
 * and builds the line output with TestCdLineOutput, either an exactly computed pilot sine or a
 * resampled, cached sweep period. It then rounds the output to 16 bits and renders it as the first
 * output channel through the room's microphone path.
 */
#include "platform/velk/VirtualCdPlayer.h"

#include "platform/dovrin/TestCd.h"
#include "platform/velk/TestSignal.h"
#include "platform/files/IniSettings.h"
#include "platform/velk/VirtualRoom.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace Velk {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kTrackRate = 44100;
constexpr int kSweepPeriod = 32768;
constexpr double kPilotHz = 19000.0;

// The one player of the process: its settings, the pending cue that only RenderCuedTestCd clears,
// and a run counter that moves each run's start phase.
struct PlayerState {
    VirtualCdPlayerSettings settings;
    TestCdTrack cued = TestCdTrack::None;
    TestCdRoute route = TestCdRoute::Direct;
    std::uint64_t runs = 0;
};

PlayerState& state()
{
    static PlayerState s = [] {
        PlayerState p;
        p.settings = LoadVirtualCdPlayerSettings(VirtualRoomSettingsPath());
        return p;
    }();
    return s;
}

double clampOr(double v, double lo, double hi, double fallback)
{
    // NaN or infinite values take the fallback; finite ones are clamped, so 20000 ppm becomes
    // 10000.
    return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
}

// Pass to 20 kHz, stop from 24.1 kHz (the first image a 48 kHz card would
// fold below 20 kHz): cut-off at the track's Nyquist, 40 zero crossings.
const Dovrin::resampling::Kernel& trackKernel()
{
    static const Dovrin::resampling::Kernel kernel(40, 1.0, 8.6, 4096);
    return kernel;
}

} // namespace

VirtualCdPlayerSettings VirtualCdPlayerSettings::validated() const
{
    // d holds the defaults that non-finite values fall back to (0 ppm, level 0.5); phaseSeed
    // passes through unchanged.
    const VirtualCdPlayerSettings d;
    VirtualCdPlayerSettings v = *this;
    v.clockOffsetPpm = clampOr(clockOffsetPpm, -10000.0, 10000.0, d.clockOffsetPpm);
    v.level = clampOr(level, 0.0, 2.0, d.level);
    return v;
}

VirtualCdPlayerSettings LoadVirtualCdPlayerSettings(const QString& path)
{
    VirtualCdPlayerSettings p;
    // The room's file, within the room's bound (the room says why it is
    // refused).
    Files::IniSettings ini;
    if (!ReadVirtualRoomFile(path, &ini).isEmpty())
        return p;
    bool ok = false;
    const double ppm = ini.value(QStringLiteral("cdPlayer/clockOffsetPpm")).toDouble(&ok);
    if (ok)
        p.clockOffsetPpm = ppm;
    const double level = ini.value(QStringLiteral("cdPlayer/level")).toDouble(&ok);
    if (ok)
        p.level = level;
    const qlonglong seed = ini.value(QStringLiteral("cdPlayer/phaseSeed")).toLongLong(&ok);
    // An unreadable or negative seed keeps the default 1; a seed above 4294967295 wraps modulo
    // 2^32 in the conversion.
    if (ok && seed >= 0)
        p.phaseSeed = static_cast<std::uint32_t>(seed);
    return p.validated();
}

VirtualCdPlayerSettings CurrentVirtualCdPlayerSettings()
{
    return state().settings;
}
void SetVirtualCdPlayerSettings(const VirtualCdPlayerSettings& settings)
{
    state().settings = settings.validated();
}

void CueTestCd(TestCdTrack track, TestCdRoute route)
{
    state().cued = track;
    state().route = route;
}

const std::vector<std::int16_t>& TestCdSweepPeriod()
{
    static const std::vector<std::int16_t> period = [] {
        // -3 dB per octave: the exponential sweep's envelope is then
        // constant, as a test disc's track is mastered, so the level check
        // over any 4000 frames reads the same.
        std::vector<float> pink(16385, 0.0f);
        for (int i = 1; i <= 16384; ++i)
            pink[static_cast<std::size_t>(i)] = static_cast<float>(-10.0 * std::log10(static_cast<double>(i)));
        std::vector<std::int16_t> p(kSweepPeriod + 1, 0);
        BuildTestSignal(pink.data(), 16384, p.data(), kSweepPeriod, 15000, kTrackRate, 20.0f,
                        static_cast<float>(0.4999 * kTrackRate));
        p.resize(kSweepPeriod);
        return p;
    }();
    return period;
}

std::vector<double> TestCdLineOutput(TestCdTrack track, const VirtualCdPlayerSettings& player, int cardRate,
                                     double startSeconds, long count, double level)
{
    // A negative count gives an empty vector; a card rate of zero or less, or no track, gives
    // count zeros.
    std::vector<double> out(static_cast<std::size_t>(std::max(0L, count)), 0.0);
    if (cardRate <= 0 || track == TestCdTrack::None)
        return out;
    const VirtualCdPlayerSettings p = player.validated();
    // Example: +100 ppm gives a speed of 1.0001, so the pilot reads 19001.9 Hz on the card.
    const double speed = 1.0 + p.clockOffsetPpm * 1e-6; // player seconds per card second
    if (track == TestCdTrack::Pilot) {
        const double amplitude = 15000.0 * level;
        for (long n = 0; n < count; ++n) {
            const double t = startSeconds + n * speed / cardRate;
            const double cycles = kPilotHz * t;
            // The whole cycles are dropped before sin, so its argument stays within one period; t
            // = 1 s gives 19000 cycles, fraction 0, sample 0.
            out[static_cast<std::size_t>(n)] = amplitude * std::sin(2.0 * kPi * (cycles - std::floor(cycles)));
        }
        return out;
    }
    const std::vector<std::int16_t>& period = TestCdSweepPeriod();
    const Dovrin::resampling::Kernel& kernel = trackKernel();
    // With a 48000 Hz card and no offset, this is 44100 / 48000 = 0.91875 track samples per card
    // sample.
    const double step = speed * kTrackRate / cardRate; // track samples per card sample
    const double start = std::fmod(startSeconds * kTrackRate, static_cast<double>(kSweepPeriod));
    for (long n = 0; n < count; ++n) {
        const double t = std::fmod(start + n * step, static_cast<double>(kSweepPeriod));
        out[static_cast<std::size_t>(n)] = level * kernel.at(period.data(), kSweepPeriod, t, true);
    }
    return out;
}

bool RenderCuedTestCd(const VirtualRoomSettings& roomSettings, int sampleRate, float* reference, float* microphone,
                      int recordCount, Status& status, std::uint32_t runNumber)
{
    PlayerState& st = state();
    if (st.cued == TestCdTrack::None)
        return false;
    const TestCdTrack track = st.cued;
    const TestCdRoute route = st.route;
    // The cue is cleared before anything can fail, so even a failed render uses it up.
    st.cued = TestCdTrack::None;
    const VirtualCdPlayerSettings player = st.settings;
    // The run counter makes each call's phase differ while phaseSeed keeps the sequence
    // repeatable; the phase is a start time of 0 .. 100 s of player time.
    std::mt19937 gen(player.phaseSeed * 2654435761u + static_cast<std::uint32_t>(++st.runs));
    const double phase = std::uniform_real_distribution<double>(0.0, 100.0)(gen);

    VirtualRoomSettings room = roomSettings.validated();
    double level = player.level;
    // Direct acts as a cable: anechoic, no delay and unity gain, so the microphone records the
    // line output at the player's level.
    if (route == TestCdRoute::Direct) {
        room.room = VirtualRoomSettings::Room::Anechoic;
        room.delayMs = 0.0;
        room.microphoneGain = 1.0;
    } else {
        level = 1.0;
    }
    RoomResponses responses;
    status = ComputeRoomResponses(room, sampleRate, responses);
    // Returns true with a failing status, so the caller reports the error instead of rendering an
    // ordinary run.
    if (!status.isOK())
        return true;
    // The room has heard the loop for longer than its response lasts:
    // render that much of it ahead of the first recorded frame.
    const long lead = static_cast<long>(responses.microphone.size());
    const long total = lead + recordCount;
    const std::vector<double> line = TestCdLineOutput(track, player, sampleRate, phase, total, level);
    std::vector<std::int16_t> first(static_cast<std::size_t>(total));
    // Each sample is rounded to nearest and saturated to the 16-bit range instead of wrapping.
    for (long i = 0; i < total; ++i)
        first[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(std::nearbyint(line[static_cast<std::size_t>(i)]), -32768.0, 32767.0));
    const std::vector<std::int16_t> silent(static_cast<std::size_t>(total), 0);
    // Recorded frame n is the room's output at n + lead - 1; the card's
    // latency does not apply to a source that never stops.
    room.latencyFrames = -static_cast<int>(lead - 1);
    // The unchecked render keeps this negative latency as set, even beyond the -48000 that
    // validation would clamp it to.
    status = RenderRoomRecordingUnchecked(room, sampleRate, first.data(), silent.data(), static_cast<int>(total),
                                          reference, microphone, recordCount, runNumber);
    return true;
}

} // namespace Velk
