/*
 * Turns a one-channel test-CD recording into system and reference impulse arrays of 262145
 * samples. ProcessTestCdRecording checks the calibration and rate, then copies the recording from
 * firstFrame into scratch buffers and optionally measures SPL. It resamples for the pilot
 * frequency and to 44100 Hz, shifts, and compensates one period against the calibration reference.
 * The output arrays are written only if no compensated value leaves the int16 range. NewTestCdName
 * builds the file path for a new test.
 */
#include "acquisition/TestCdAnalysis.h"

#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/TestCd.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace Acquisition {

namespace {

constexpr int kPeriod = 32768;
constexpr int kConverted = 49152; // frames converted, elements 0..49152
constexpr int kResampled = 50000;
constexpr int kShift = 25;
constexpr int kPeriodStart = 64;
constexpr int kImpulseLast = 262144;

// Example: calibrationSPL 94, measured 60 and calibration 55 give 94 + 60 - 55 = 99.
float referred(float calibrationSPL, float measured, float calibration)
{
    return calibrationSPL + measured - calibration;
}

} // namespace

TestCdResult ProcessTestCdRecording(const float* recording, std::int32_t frames, const TestCdParameters& p,
                                    const CdCalibration& calibration, bool loaded, std::int16_t* system,
                                    std::int16_t* reference)
{
    TestCdResult r;
    if (!loaded) {
        r.status = TestCdResult::Status::NoCalibration;
        return r;
    }
    // Any rate other than 44100 or 48000 is refused before the recording is read.
    if (p.sampleRate != 44100 && p.sampleRate != 48000) {
        r.status = TestCdResult::Status::BadRate;
        return r;
    }
    // Work on copies: the window's arrays change only once the take fits.
    std::vector<std::int16_t> mic(kResampled + 1, 0);
    std::vector<std::int16_t> ref(kResampled + 1, 0);
    // Copies 49153 elements (0..kConverted inclusive), so calibration.reference must hold at least
    // that many. Recorded frames past the end become 0.
    for (int i = 0; i <= kConverted; ++i) {
        const int k = i + p.firstFrame;
        mic[static_cast<std::size_t>(i)] = k < frames ? Zyl::SaturateToInt16(recording[k]) : std::int16_t{0};
        ref[static_cast<std::size_t>(i)] = calibration.reference[static_cast<std::size_t>(i)];
    }
    // SPL is measured only for a new measurement with a calibration in force, and before
    // resampling changes the samples.
    if (p.newMeasurement && p.spl.calibrated) {
        float band[1] = {0.0f};
        float low[1] = {0.0f};
        Dovrin::PeriodicEnergyDensity(mic.data(), 1000.0f, 10000.0f, 15, p.sampleRate, band, 0);
        Dovrin::PeriodicEnergyDensity(mic.data(), 100.0f, 150.0f, 15, p.sampleRate, low, 0);
        r.averageSPL = referred(p.spl.calibrationSPL, band[0], p.spl.calibrationBandLevel);
        r.lowAverageSPL = referred(p.spl.calibrationSPL, low[0], p.spl.calibrationLowBandLevel);
        r.averageSplSet = r.lowAverageSplSet = true;
    }
    Dovrin::ReSample(mic.data(), NominalPilotHz, calibration.pilotFrequency, p.sampleRate, kResampled, 25);
    // A 48000 Hz take is brought to 44100 Hz, so every later step runs at 44100.
    if (p.sampleRate == 48000)
        Dovrin::ReSample(mic.data(), 48000.0f, 44100.0f, 44100, kResampled, 25);
    // The whole stretch moves, not only one period's worth: the period
    // compensated below starts kPeriodStart in and ends past 32768.
    for (std::vector<std::int16_t>* a : {&mic, &ref}) {
        // Drops the first 25 samples of each buffer and zero-fills the last 25.
        std::copy(a->begin() + kShift, a->end(), a->begin());
        std::fill(a->end() - kShift, a->end(), std::int16_t{0});
    }

    std::vector<float> work(kPeriod + 1, 0.0f);
    Dovrin::CompensatePeriod(mic.data() + kPeriodStart, ref.data() + kPeriodStart, 15, work.data(), kPeriod + 1,
                             p.compensationPeak, 44100, 0.05f);
    // The negated test also catches NaN, since any comparison with NaN is false.
    for (float v : work)
        if (!(std::abs(v) <= 32767.0f)) {
            r.status = TestCdResult::Status::Overflow;
            return r;
        }

    std::fill(system, system + kImpulseLast + 1, std::int16_t{0});
    // Three copies of the compensated period fill indices 0..98303; the rest of the array stays 0.
    for (int period = 0; period < 3; ++period)
        for (int j = 0; j < kPeriod; ++j)
            system[period * kPeriod + j] = Zyl::SaturateToInt16(work[static_cast<std::size_t>(j)]);
    std::fill(reference, reference + kImpulseLast + 1, std::int16_t{0});
    // A new measurement's reference is a single 30000 spike at index 2205. Otherwise it is the
    // first 32769 samples of the shifted calibration track.
    if (p.newMeasurement)
        reference[2205] = 30000;
    else
        std::copy(ref.begin(), ref.begin() + kPeriod + 1, reference);
    // Alignment and noise removal act on the first period. Only for a new measurement is that
    // period then copied over the other two.
    Dovrin::FindAndAlignCDImpulse(system, kPeriod, p.alignOffset);
    Dovrin::RemovePreExcitationNoise(system, 50.0f, 44100);
    if (p.newMeasurement)
        for (int period = 1; period < 3; ++period)
            std::copy(system, system + kPeriod, system + period * kPeriod);
    return r;
}

QString NewTestCdName(const QString& startDirectory, std::int32_t testNumber)
{
    // Joins startDirectory with "NewTest_", the number's text and ".CD.zyl".
    return QDir(startDirectory)
        .filePath(QStringLiteral("NewTest_") + QString::fromLatin1(Zyl::NumberText(testNumber)) +
                  QStringLiteral(".CD.zyl"));
}

} // namespace Acquisition
