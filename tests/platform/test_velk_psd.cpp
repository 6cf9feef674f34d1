// The audio library's power spectral density against white noise and a
// sine of known power; the virtual room's loudspeaker nonlinearity and its
// coloured noise.

#include "platform/velk/PowerSpectralDensity.h"
#include "platform/velk/VirtualRoom.h"
#include "support/Spectra.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kCount = 393216;

// 393216 = 24 × 16384 samples of signal in each test that builds one; every output vector holds
// kCount + 1 values.
std::vector<float> Psd(const std::vector<float>& x)
{
    // The buffer is pre-filled with 1.0, so any bin the call leaves unwritten still reads 1.0. The
    // tests expect bins 0 to 16384 (2^14 + 1 values, order 14) to be written and bin 16385 onward
    // to be untouched.
    std::vector<float> out(kCount + 1, 1.0f);
    Velk::PowerSpectralDensity(x.data(), static_cast<int>(x.size()), out.data(), 14, 200);
    return out;
}

using ZylTest::MeanPowerDb;

std::vector<double> OctaveBands(const std::vector<float>& db, int rate)
{
    return ZylTest::OctaveBandMeans(db, rate);
}

Velk::VirtualRoomSettings Silent()
{
    // No delay, latency or noise, unity gains and an anechoic room, so the tests can compare each
    // output sample with the input sample at the same index.
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 0.0;
    s.latencyFrames = 0;
    s.referenceGain = 1.0;
    s.microphoneGain = 1.0;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    return s;
}

} // namespace

TEST(PowerSpectralDensity, WhiteNoiseReadsItsPowerPerBin)
{
    std::mt19937 gen(7);
    std::normal_distribution<double> g(0.0, 100.0);
    std::vector<float> x(kCount);
    for (float& v : x)
        v = static_cast<float>(g(gen));
    const std::vector<float> db = Psd(x);
    // Gaussian noise with standard deviation 100 has power 10000 per sample. Spread over 16384
    // bins that is 10·log10(10000/16384) ≈ −2.14 dB per bin. The mean leaves out bin 0 and bin
    // 16384.
    EXPECT_NEAR(MeanPowerDb(db, 1, 16383), 10.0 * std::log10(100.0 * 100.0 / 16384.0), 0.1);
    EXPECT_EQ(db[16385], 1.0f) << "nothing past the last bin";
}

TEST(PowerSpectralDensity, SineSumsToHalfItsSquaredAmplitude)
{
    // At 2^14 + 1 bins the test places the sine at `bin` bins. 1000 lands on a bin, while 2345.5
    // lands halfway between two bins, so its power leaks into the neighbours.
    for (double bin : {1000.0, 2345.5}) {
        std::vector<float> x(kCount);
        for (int k = 0; k < kCount; ++k)
            x[static_cast<std::size_t>(k)] =
                static_cast<float>(5000.0 * std::sin(2.0 * M_PI * bin * k / 32768.0 + 0.3));
        const std::vector<float> db = Psd(x);
        // lround(2345.5) = 2346, and the seven bins 2343 to 2349 are summed to gather the leaked
        // power back.
        const int c = static_cast<int>(std::lround(bin));
        double sum = 0.0;
        for (int i = c - 3; i <= c + 3; ++i)
            sum += std::pow(10.0, db[static_cast<std::size_t>(i)] / 10.0);
        // A sine of amplitude 5000 has mean power 5000²/2 = 12.5e6, about 70.97 dB.
        EXPECT_NEAR(10.0 * std::log10(sum), 10.0 * std::log10(5000.0 * 5000.0 / 2.0), 0.1) << bin;
    }
}

TEST(PowerSpectralDensity, SilenceAndBadArgumentsStayFinite)
{
    std::vector<float> out(kCount + 1, 1.0f);
    const std::vector<float> zero(kCount, 0.0f);
    // All-zero input must read −200 at both ends of the written range rather than −inf or NaN.
    Velk::PowerSpectralDensity(zero.data(), kCount, out.data(), 14, 200);
    EXPECT_EQ(out[0], -200.0f);
    EXPECT_EQ(out[16384], -200.0f);
    std::fill(out.begin(), out.end(), 1.0f);
    Velk::PowerSpectralDensity(zero.data(), kCount, out.data(), 0, 200); // order refused
    // The refused call writes nothing, so out[0] keeps the 1.0 it was filled with.
    EXPECT_EQ(out[0], 1.0f);
    // A null, empty input still fills the bins with −200; out[100] is checked.
    Velk::PowerSpectralDensity(nullptr, 0, out.data(), 14, 200);
    EXPECT_EQ(out[100], -200.0f);
}

TEST(VirtualRoomNonlinearity, LoudspeakerDrivesTheMicrophonePathOnly)
{
    Velk::VirtualRoomSettings s = Silent();
    s.loudspeakerA2 = 0.5;
    s.loudspeakerA3 = -0.25;
    // With u = x/32768: 16384 gives 32768·(0.5 + 0.125 − 0.03125) = 19456. 32767 gives about
    // 32768·1.25, which is clamped to 32767. −32768 gives 32768·(−1 + 0.5 + 0.25) = −8192.
    const std::vector<std::int16_t> x{0, 16384, -16384, 32767, -32768};
    std::vector<float> ref(x.size()), mic(x.size());
    // The same samples feed both inputs, so any difference between ref and mic comes from the
    // loudspeaker terms alone.
    ASSERT_TRUE(Velk::RenderRoomRecording(s, 48000, x.data(), x.data(), static_cast<int>(x.size()), ref.data(),
                                          mic.data(), static_cast<int>(x.size()))
                    .isOK());
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double u = x[k] / 32768.0;
        const double driven = 32768.0 * (u + 0.5 * u * u - 0.25 * u * u * u);
        EXPECT_EQ(mic[k], std::clamp(std::nearbyint(driven), -32768.0, 32767.0)) << k;
        EXPECT_EQ(ref[k], x[k]) << "the loop-back stays linear";
    }
}

TEST(VirtualRoomNonlinearity, NoiseColourSlopesByOctaveAtTheSetRms)
{
    // Both rates are run so the octave slope is checked with the bands at either rate.
    for (int rate : {48000, 44100}) {
        Velk::VirtualRoomSettings s = Silent();
        s.microphoneNoiseRms = 100.0;
        s.microphoneNoiseSlope = -3.0;
        s.referenceNoiseRms = 100.0;
        std::vector<float> ref(kCount), mic(kCount);
        // Null inputs with zero frames leave only the generated noise in the kCount output frames.
        ASSERT_TRUE(Velk::RenderRoomRecording(s, rate, nullptr, nullptr, 0, ref.data(), mic.data(), kCount).isOK());
        double e = 0.0;
        for (float v : mic)
            e += static_cast<double>(v) * v;
        // The microphone RMS must land within 0.5 of the set 100 even with the slope applied.
        EXPECT_NEAR(std::sqrt(e / kCount), 100.0, 0.5);
        EXPECT_NEAR(ZylTest::SlopePerStep(OctaveBands(Psd(mic), rate)), -3.0, 0.1) << rate;
        // The reference noise keeps the default slope of 0, so its octave bands must stay flat.
        EXPECT_NEAR(ZylTest::SlopePerStep(OctaveBands(Psd(ref), rate)), 0.0, 0.1) << rate;
    }
}

TEST(VirtualRoomNonlinearity, SettingsKeepTheirKeysAndRanges)
{
    // The process id in the file name keeps concurrent runs from sharing one file.
    const QString path =
        QDir::temp().filePath(QStringLiteral("zyl_room_nonlinearity_%1.ini").arg(QCoreApplication::applicationPid()));
    Velk::VirtualRoomSettings s;
    s.loudspeakerA2 = 0.05;
    s.loudspeakerA3 = -0.1;
    s.referenceNoiseSlope = 3.0;
    s.microphoneNoiseSlope = -3.0;
    ASSERT_TRUE(Velk::SaveVirtualRoomSettings(s, path).isOK());
    const Velk::VirtualRoomSettings r = Velk::LoadVirtualRoomSettings(path);
    EXPECT_EQ(r.loudspeakerA2, 0.05);
    EXPECT_EQ(r.loudspeakerA3, -0.1);
    EXPECT_EQ(r.referenceNoiseSlope, 3.0);
    EXPECT_EQ(r.microphoneNoiseSlope, -3.0);
    // The file is removed before the validation checks, which work in memory.
    QFile::remove(path);

    s.loudspeakerA2 = 7.0;
    s.microphoneNoiseSlope = -40.0;
    s.referenceNoiseSlope = std::nan("");
    // validated() limits the values: 7 becomes 1.0, −40 becomes −12 and NaN becomes 0.0, as
    // checked below.
    const Velk::VirtualRoomSettings v = s.validated();
    EXPECT_EQ(v.loudspeakerA2, 1.0);
    EXPECT_EQ(v.microphoneNoiseSlope, -12.0);
    EXPECT_EQ(v.referenceNoiseSlope, 0.0);
    // The defaults leave the room linear and its noise white.
    const Velk::VirtualRoomSettings d;
    EXPECT_EQ(d.loudspeakerA2, 0.0);
    EXPECT_EQ(d.loudspeakerA3, 0.0);
    EXPECT_EQ(d.referenceNoiseSlope, 0.0);
    EXPECT_EQ(d.microphoneNoiseSlope, 0.0);
}
