/*
 * Reads measurement files and folds their power spectra into a running sum, then turns that sum
 * into an averaged measurement window. ReadAveragingFile fills an AveragingFile from one reused
 * document. FileAverage::add checks each file against the first one accepted and computes its
 * spectrum through filePower into a copy of the sum. It commits count, sum, names and settings
 * together, and only after every check passes. done converts the sum into a 16-bit impulse pair
 * with averaged-file settings. CreateAveragedWindow loads that pair into a new window, with a step
 * string recording which stage threw.
 */
#include "overlay/Averaging.h"

#include "acquisition/Extraction.h"
#include "acquisition/MeasurementHandOver.h"
#include "document/GraphWindow.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>

namespace Averaging {

namespace {

// The peak every file's impulse is levelled or compensated to, and where it
// lies: the acquisition's 50 ms.
constexpr float kFilePeak = 30000.0f;
// Passed as the pre-time to TimeDomainCompensation; done places the reference spike at the same
// 0.05 s, for example sample 2205 at 44100 Hz and factor 1.
constexpr float kPreSeconds = 0.05f;
// Samples of the band-energy normalisation (elements 0..32768 are scaled).
constexpr int kBandSamples = 32768;

// Used after accumulation and after each transform; a single NaN or infinity rejects the whole
// vector.
bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

} // namespace

bool ReadAveragingFile(const QString& path, AveragingFile& file, QString* cause)
{
    // Kept from one add to the next: a document holds megabytes that would
    // otherwise be allocated and cleared again for every file.
    static const auto kept = std::make_unique<MeasurementDocument>();
    MeasurementDocument& doc = *kept;
    Zyl::MeasurementReadOptions options;
    // Only the part up to the sequential flag is read, which is all an AveragingFile takes.
    options.stopAfterSequentialFlag = true;
    const Zyl::MeasurementReadResult read = Zyl::ReadMeasurementFile(path, doc, options);
    // On failure `file` is left as it was, and the cause is written only when a pointer was given.
    if (!read.ok) {
        if (cause)
            *cause = read.cause;
        return false;
    }
    file.path = path;
    file.config = doc.FormConfig;
    file.calibration = doc.FormMicCalibration;
    // The destination is always ImpulseSamples long: a shorter source is padded with zeros and a
    // longer one is cut. For example, 22051 reference samples fill elements 0..22050 and the rest
    // stay 0.
    auto copy = [](const std::vector<std::int16_t>& from, std::vector<std::int16_t>& to) {
        to.assign(ImpulseSamples, 0);
        std::copy_n(from.begin(), std::min<std::size_t>(from.size(), ImpulseSamples), to.begin());
    };
    copy(doc.SystemSamples, file.system);
    copy(doc.ReferenceSamples, file.reference);
    file.sampleRate = doc.FormSampleFrequency;
    file.downSampleFactor = doc.FormDownSampleFactor;
    file.sequential = doc.SequentialTrue;
    return true;
}

bool SameCalibration(const MicCalibrationTable& a, const MicCalibrationTable& b)
{
    if (a.PointCount != b.PointCount)
        return false;
    // The counts are already equal here; the clamp keeps the loop inside the arrays when that
    // count is negative or above Capacity, and a negative count compares as equal with no points.
    const int n = std::clamp(a.PointCount, 0, MicCalibrationTable::Capacity);
    for (int i = 0; i < n; ++i)
        if (a.Frequency[i] != b.Frequency[i] || a.Magnitude[i] != b.Magnitude[i] || a.Phase[i] != b.Phase[i])
            return false;
    return true;
}

void SetConfigurationAperature(MeasurementConfig& c, float a)
{
    constexpr std::int32_t blackmanHarris = 5;
    c.ImpulseResponseCheck = c.LinearResponseCheck = c.CSDCheck = c.LogFreqCheck = 1;
    c.LowFreqCheck = c.RT60Check = c.PhaseCheck = c.HarmonicDistortionChecked = 1;
    c.ImpulseGateTime = c.LinearGateTime = c.CSDGateTime = a;
    c.LowFreqGateTime = c.PhaseGateTime = c.Aperature = a;
    // LogGateTime takes the aperture rounded to a whole number.
    c.LogGateTime = Zyl::RoundHalfEven(a);
    c.ImpulseGateType = c.LinearGateType = c.CSDGateType = blackmanHarris;
    c.LogGateType = c.LowFreqGateType = c.PhaseGateType = blackmanHarris;
    c.CSDNumSlices = 1;
    c.CSDSliceSpacing = 1.0f;
    c.OneHalf = c.OneForth = c.OneSixth = c.OneEight = c.OneTenth = 0;
    c.OneThird = 1;
    c.LowFreqSliceNum = 1;
    c.LowFreqSliceSpacing = 80.0f;
    c.RTStart = 50;
    c.RTFinish = 200;
    c.Hilbert = 0;
    c.NormalPhase = 1;
    c.ImpulseLength = 1000;
    c.ETCFull = 1;
    c.ETCOne = c.ETCTwo = c.ETCThree = c.ETCFour = c.ETCFive = 0;
    c.FileAverage = 1;
    c.TwoChannel = 1;
}

FileAverage::FileAverage()
{
    reset();
}

void FileAverage::reset()
{
    // The rate, factor, impulse length and sequential flag keep their old values, but a count of 0
    // makes the next add recompute all of them as for a first file.
    m_count = 0.0f;
    m_sum.assign(PowerBins, 0.0f);
    m_calibration = MicCalibrationTable{};
    m_names.clear();
    // Only AverageType and FileAverage are set; every other field of the settings is kept.
    m_config.AverageType = 0.0f;
    m_config.FileAverage = 1;
    m_apertureMs = DefaultApertureMs;
}

std::int32_t FileAverage::rate() const
{
    // The max keeps a stored factor of 0 from dividing by zero; 44100 Hz at factor 1 gives 44100,
    // and 48000 Hz at factor 50 gives 960.
    return Zyl::RoundHalfEven(static_cast<double>(m_sampleRate) / std::max(m_downSampleFactor, 1));
}

AddResult FileAverage::add(const AveragingFile& file)
{
    AddResult result;
    const bool first = m_count <= 0.0f;
    std::int32_t factor = m_downSampleFactor;
    std::int32_t sampleRate = m_sampleRate;
    // These start from the current average, so a later file whose sequential flag is neither 0 nor
    // 1 keeps the current impulse length.
    std::int32_t length = m_impulseLength;
    if (first) {
        // An invalid stored factor falls back to 1 and an invalid rate to 44100; the length is
        // 32768 at full range and 1024 otherwise.
        factor = Zyl::ValidStoredDownSampleFactor(file.downSampleFactor) ? file.downSampleFactor : 1;
        length = factor == 1 ? 32768 : 1024;
        sampleRate = Zyl::ValidStoredSampleRate(file.sampleRate) ? file.sampleRate : 44100;
        if (file.config.FileAverage == 1)
            result.messages << FirstFileAveragedMessage;
    } else {
        // The file added last decides, a long one included (262143, not
        // 262144, as averaged files always had it).
        if (file.sequential == 0)
            length = factor == 1 ? 262143 : 4096;
        else if (file.sequential == 1)
            length = factor == 1 ? 32768 : 1024;
        // Every mismatch with the first file is collected, so one refusal can show several
        // messages; rate and factor are compared with the values the first file settled on.
        if (!SameCalibration(file.calibration, m_calibration))
            result.messages << CalibrationDiffersMessage;
        if (file.config.FileAverage == 1)
            result.messages << LaterFileAveragedMessage;
        if (file.sampleRate != m_sampleRate)
            result.messages << SampleRateDiffersMessage;
        if (file.downSampleFactor != m_downSampleFactor)
            result.messages << BandwidthDiffersMessage;
    }
    // Any message refuses the file before the spectrum is computed, and no state has changed yet.
    if (!result.messages.isEmpty())
        return result;

    std::vector<float> power;
    const QString failure = filePower(file, sampleRate, factor, power);
    if (!failure.isEmpty()) {
        result.messages << failure;
        return result;
    }
    // The sum is built in a copy, so a non-finite result leaves m_sum untouched.
    std::vector<float> sum(m_sum);
    for (int i = 0; i < PowerBins; ++i)
        sum[i] += power[i];
    if (!allFinite(sum)) {
        result.messages << QStringLiteral("Error 3829");
        return result;
    }

    // Calibration, rate and factor are fixed by the first file alone; length, sequential flag and
    // settings follow each accepted file.
    if (first) {
        m_calibration = file.calibration;
        m_sampleRate = sampleRate;
        m_downSampleFactor = factor;
    }
    m_impulseLength = length;
    m_sequential = file.sequential;
    m_config = file.config;
    m_config.AverageType = 0.0f;
    // The stored aperture is the one in force now, not the file's own.
    m_config.Aperature = m_apertureMs;
    m_sum = std::move(sum);
    m_count += 1.0f;
    m_names << modGetFNam::GetFileName(file.path);
    result.added = true;
    return result;
}

QString FileAverage::filePower(const AveragingFile& file, std::int32_t sampleRate, std::int32_t factor,
                               std::vector<float>& power) const
{
    // The step names the stage reached; a thrown exception or a failed finite check returns that
    // stage's string.
    QString step = QStringLiteral("Error 3825");
    try {
        // The rate after down-sampling, for example 48000 / 50 = 960 Hz.
        const std::int32_t r = Zyl::RoundHalfEven(static_cast<double>(sampleRate) / factor);
        // Files from ReadAveragingFile are always ImpulseSamples long, so only vectors built
        // elsewhere can be refused here.
        if (file.system.size() < static_cast<std::size_t>(PowerBins) ||
            file.reference.size() < static_cast<std::size_t>(PowerBins))
            return step;
        std::vector<float> work(PowerBins, 0.0f);
        if (file.config.TwoChannel == 1) {
            Dovrin::TimeDomainCompensation(file.system.data(), file.reference.data(), PowerBins, work.data(), PowerBins,
                                           kFilePeak, r, kPreSeconds);
        } else {
            std::copy_n(file.system.begin(), PowerBins, work.begin());
            Dovrin::ScalarArrayLevelAdjust(work.data(), static_cast<std::int32_t>(kFilePeak),
                                           static_cast<float>(PowerBins));
        }
        float high = 0.0f;
        float low = 0.0f;
        // `high` receives the full-range band's energy and `low` the low-frequency band's; the
        // factor below picks which one normalises.
        Dovrin::OverloadEnergyDensity(work.data(), 1000.0f, 10000.0f, 100.0f, 150.0f, kBandSamples, sampleRate, factor,
                                      &high, &low);
        const float band = factor == 1 ? high : low;
        // A file without energy in its band cannot be normalised: 1 / 0
        // would put infinities into the sum without any fault.
        if (!(band > 0.0f) || !std::isfinite(band))
            return step;
        const float scale = 1.0f / band;
        // The bound is inclusive, so elements 0..32768 (32769 values) are scaled and the rest of
        // `work` stays as it was.
        for (int i = 0; i <= kBandSamples; ++i)
            work[i] *= scale;
        // The second argument is round(sampleRate × 0.048 / factor), 2117 at 44100 Hz and factor
        // 1.
        Dovrin::RemoveImpulseNoise(work.data(), Zyl::RoundHalfEven(sampleRate * 0.048 / factor), m_apertureMs, 5, r,
                                   PowerBins);

        step = QStringLiteral("Error 3826");
        // The input is real, so the imaginary part starts at zero.
        std::vector<float> imaginary(PowerBins, 0.0f);
        step = QStringLiteral("Error 3827");
        // An in-place transform of 2^PowerOrder points, which is exactly PowerBins.
        Dovrin::fft(work.data(), imaginary.data(), PowerOrder);
        if (!allFinite(work) || !allFinite(imaginary))
            return step;
        step = QStringLiteral("Error 3828");
        Dovrin::Power(work.data(), imaginary.data(), PowerBins);
        if (!allFinite(work))
            return step;
        // `power` is assigned only on success; on any failure the caller's vector is left as it
        // was.
        power = std::move(work);
        return {};
    } catch (const std::exception&) {
        return step;
    }
}

DoneResult FileAverage::done() const
{
    DoneResult result;
    if (m_count <= 0.0f) {
        result.message = NoFilesMessage;
        return result;
    }
    QString step = QStringLiteral("Error 2009");
    try {
        AveragedMeasurement m;
        m.ReferenceImpulse.assign(ImpulseSamples, 0);
        m.MicImpulse.assign(ImpulseSamples, 0);

        step = QStringLiteral("Error 2010");
        std::vector<float> impulse(PowerBins, 0.0f);
        // The impulse is built at the down-sampled rate that rate() gives.
        Dovrin::MinimumPhaseImpulseFromPower(m_sum.data(), impulse.data(), PowerOrder, rate(), m_apertureMs);
        for (int i = 0; i < PowerBins; ++i) {
            const double v = impulse[i];
            // Each sample must be finite and must round into the 16-bit range; one bad sample
            // fails the whole result with "Error 2010". Elements from PowerBins on stay 0.
            if (!std::isfinite(v) || Zyl::RoundHalfEvenD(v) < -32768.0 || Zyl::RoundHalfEvenD(v) > 32767.0) {
                result.message = step;
                return result;
            }
            m.MicImpulse[i] = static_cast<std::int16_t>(Zyl::RoundHalfEven(v));
        }
        // For example, 48000 Hz at factor 50 gives index 48; the clamp keeps any index inside the
        // array.
        const std::int32_t spike = Zyl::RoundHalfEven(m_sampleRate * 0.05 / std::max(m_downSampleFactor, 1));
        m.ReferenceImpulse[static_cast<std::size_t>(std::clamp(spike, 0, ImpulseSamples - 1))] = 30000;

        m.config = m_config;
        // The count is stored as a float and is rounded here.
        m.config.NumberOfFiles = Zyl::RoundHalfEven(m_count);
        m.config.FileAverage = 1;
        m.config.PsycOnOff = 0;
        // Applied after the copy, so the averaged-file fields override those of the last file.
        SetConfigurationAperature(m.config, m_apertureMs);
        m.calibration = m_calibration;
        m.sampleRate = m_sampleRate;
        m.downSampleFactor = m_downSampleFactor;
        m.impulseLength = m_impulseLength;
        result.measurement = std::move(m);
    } catch (const std::exception&) {
        // Clearing the measurement ensures a failed result never carries a half-built one.
        result.measurement.reset();
        result.message = step;
    }
    return result;
}

AveragedWindowOutcome CreateAveragedWindow(AveragedMeasurement& m, const QString& startDirectory,
                                           const std::function<void()>& reset)
{
    using Acquisition::NewMeasurementWindows;
    AveragedWindowOutcome out;
    // As in filePower, each stage sets its string before it runs, and the catch reports the last
    // one set.
    QString step = QStringLiteral("error 789");
    MeasurementGraphWindow* w = nullptr;
    try {
        // Without installed window factories this throws, so the failure is reported as "error
        // 789".
        if (!NewMeasurementWindows.installed())
            throw std::runtime_error("no measurement windows");
        Module1::NewTestNumber += 1;
        w = NewMeasurementWindows.create();

        step = QStringLiteral("error 795");
        // The new window's index is the current MeasurementWindowCount.
        w->Index() = Module1::MeasurementWindowCount;

        step = QStringLiteral("error 792");
        const QString name = Acquisition::MeasurementName(
            startDirectory, QStringLiteral("Averaged file_"), Module1::NewTestNumber,
            m.downSampleFactor == 1 ? QStringLiteral(".AVG.zyl") : QStringLiteral(".LF.AVG.zyl"));
        w->FileName() = name;

        step = QStringLiteral("error 790");
        w->SetFormSampleFrequency(m.sampleRate);
        step = QStringLiteral("error 791");
        w->SetDownSampleFactor(m.downSampleFactor);

        step = QStringLiteral("error 796");
        w->SetMLSLength(m.impulseLength);
        w->SetImpulseLength(m.impulseLength);
        Zyl::NewMeasurementHandOver handOver;
        handOver.MicImpulse = m.MicImpulse;
        handOver.ReferenceImpulse = m.ReferenceImpulse;
        handOver.SampleDelay = 0;
        handOver.DownSampleFactor = m.downSampleFactor;
        handOver.SPLCalibrated = 0;
        // The hand-over points at m's calibration and settings rather than holding copies, so m
        // must stay alive through LoadFromBuffers.
        handOver.MicCalibration = &m.calibration;
        handOver.NewMeasurementConfig = &m.config;
        handOver.SampleFrequency = m.sampleRate;
        w->LoadFromBuffers(handOver);

        step = QStringLiteral("error 797");
        NewMeasurementWindows.setCaption(w, name);
        w->FormFileName() = name;
        w->SetFormSampleFrequency(m.sampleRate);
        w->SetDownSampleFactor(m.downSampleFactor);

        step = QStringLiteral("error 798");
        w->RecalculateImpulse();
        w->RecalculateCSD();
        w->RecalculateETC();

        step = QStringLiteral("error 794");
        w->RecalculateLinearFrequency();
        w->RecalculateLF();
        w->RecalcLog();
        w->FixFormInfo();
        NewMeasurementWindows.show(w);

        step = QStringLiteral("error 799");
        w->LoadGraphics();
    } catch (const std::exception&) {
        // Only a window that was actually created is discarded.
        if (w)
            NewMeasurementWindows.discard(w);
        out.failureMessage = step;
        return out;
    }
    // The window is handed out before `reset` runs; a failing reset gives "error 801" while the
    // window stays open and out.window stays set.
    out.window = w;
    try {
        if (reset)
            reset();
    } catch (const std::exception&) {
        out.failureMessage = QStringLiteral("error 801");
    }
    return out;
}

} // namespace Averaging
