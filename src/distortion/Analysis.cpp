#include "distortion/Analysis.h"

#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include <algorithm>
#include <cmath>

namespace Distortion {

namespace {

constexpr float kProductNoiseScale = 8.0f; // 2^19 / 2^16
// Both floors are a power ratio of 1e-6: 100·sqrt(1e-6) = 0.1 % and 10·lg(1e-6) = -60 dB.
constexpr double kNoDistortionPercent = 0.1;
constexpr double kNoDistortionRatio = 0.000001;
constexpr float kZeroPowerDb = -300.0f;

QString numberText(float v)
{
    return QString::fromStdString(Zyl::NumberText(v));
}

float bandSum(std::span<const float> P, std::span<const float> N, std::int32_t centre, std::int32_t half,
              bool subtractNoise)
{
    double sum = 0.0;
    const auto last = static_cast<std::int32_t>(P.size()) - 1;
    // Bins outside 0..P.size()-1 are skipped, so a centre past the end gives 0. E.g. centre 1000,
    // half 2 sums bins 998..1002, and each of them rounds j / 8 to noise bin 125.
    for (std::int32_t j = std::max(0, centre - half); j <= std::min(last, centre + half); ++j) {
        double p = P[static_cast<std::size_t>(j)];
        if (subtractNoise && !N.empty()) {
            const std::int32_t n = std::min(Zyl::RoundHalfEven(j / 8.0), static_cast<std::int32_t>(N.size()) - 1);
            p -= kProductNoiseScale * N[static_cast<std::size_t>(n)];
        }
        sum += p;
    }
    // Only the total is floored at 0; single bins may go negative once the noise comes off.
    return static_cast<float>(std::max(0.0, sum));
}

// Cut toward zero to `decimals` places, as shown. The powers are 32-bit
// floats, so a ratio of exactly 1e-4 arrives as 0.99999998 %: a nudge of a
// few float steps away from zero keeps such values from losing a digit.
float cut(double v, int decimals)
{
    const double f = std::pow(10.0, decimals);
    const double scaled = v * f;
    // E.g. 0.99999998 to two places: 99.999998 plus a nudge of about 5e-5 truncates to 100, giving
    // 1.00 rather than 0.99; -33.9794 to one place gives -33.9.
    return static_cast<float>(std::trunc(scaled + std::copysign(std::abs(scaled) * 5e-7, scaled)) / f);
}

struct Shown {
    QString text;
    float value = 0.0f; // the shown (cut) value, or at the floor the uncut percent / the ratio
    bool floor = false;
};

// Percent works on the amplitude ratio sqrt(ratio), dB on the power ratio. The floor is tested
// before the log, so a ratio of 0 never reaches log10. E.g. ratio 4e-4 shows 2 % or -33.9 dB.
Shown show(double ratio, Unit unit)
{
    Shown s;
    if (unit == Unit::Percent) {
        const double percent = 100.0 * std::sqrt(std::max(0.0, ratio));
        s.floor = percent <= kNoDistortionPercent;
        s.value = s.floor ? static_cast<float>(percent) : cut(percent, 2);
        s.text = s.floor ? QStringLiteral("<0.1 ") : numberText(s.value);
    } else {
        s.floor = ratio <= kNoDistortionRatio;
        s.value = s.floor ? static_cast<float>(ratio) : cut(10.0 * std::log10(ratio), 1);
        s.text = s.floor ? QStringLiteral("<-60") : numberText(s.value);
    }
    return s;
}

QString resultLine(const char* name, const Shown& s, Unit unit, const QString& units)
{
    // A dB floor shows its floor text: the ratio would read as a level.
    const QString number = (s.floor && unit == Unit::Db) ? s.text : numberText(s.value);
    // E.g. a total at the dB floor reads "Total Distortion = <-60 dB Total".
    return QString::fromLatin1(name) + number + QLatin1Char(' ') + units;
}

std::vector<float> levels(std::span<const float> powers, float E, Unit unit)
{
    std::vector<float> out;
    out.reserve(powers.size());
    for (float p : powers) {
        // E.g. a power of E / 100 gives -20 dB or 10 %.
        if (unit == Unit::Db)
            out.push_back(p > 0.0f ? static_cast<float>(10.0 * std::log10(static_cast<double>(p) / E)) : kZeroPowerDb);
        else
            out.push_back(static_cast<float>(100.0 * std::sqrt(static_cast<double>(p) / E)));
    }
    return out;
}

} // namespace

bool LevelsAcceptable(std::span<const float> microphone)
{
    // An empty recording passes; a sample of exactly LevelLimit passes, and one just above it
    // fails.
    return std::none_of(microphone.begin(), microphone.end(), [](float v) { return std::abs(v) > LevelLimit; });
}

void WindowedPowerSpectrum(std::vector<float>& x, std::vector<float>& im, int order)
{
    if (order < 1 || order > 20)
        return;
    const std::size_t m = std::size_t{1} << order;
    // x keeps its samples and any tail beyond 2^order + 1, and grows with zeros if shorter; im is
    // zeroed entirely. Order 19 needs 524289 elements.
    x.resize(std::max(x.size(), m + 1), 0.0f);
    im.assign(std::max(im.size(), m + 1), 0.0f);
    // Dividing by m - 1 ends the cosine cycle at j = m - 1, so the weight at j = m is only
    // slightly above zero.
    const float s = static_cast<float>(2.0 * 3.14159265358979323846 / static_cast<double>(m - 1));
    for (std::size_t j = 0; j <= m; ++j)
        x[j] = static_cast<float>(x[j] * 0.5 * (1.0 - std::cos(static_cast<double>(j) * s)));
    Dovrin::fft(x.data(), im.data(), order);
    for (std::size_t j = 0; j <= m; ++j)
        x[j] = x[j] * x[j] + im[j] * im[j];
}

std::int32_t BandHalfWidth(std::int32_t sampleRate)
{
    const float r = static_cast<float>(static_cast<double>(MeasurementSamples) / sampleRate);
    // E.g. 96 kHz: r = 5.4613, and 5.4613 × 0.3986 / 2 = 1.088 gives half-width 1; at 22.05 kHz
    // the product is 4.739, giving half-width 5.
    return Zyl::RoundHalfEven(r * 0.3986 / 2.0);
}

std::int32_t CentreBin(float frequencyHz, std::int32_t sampleRate)
{
    const float r = static_cast<float>(static_cast<double>(MeasurementSamples) / sampleRate);
    // E.g. 1000 Hz at 48 kHz: r = 10.9227, bin 10923.
    return Zyl::RoundHalfEven(static_cast<double>(r) * frequencyHz);
}

BandPowers MeasureBands(std::span<const float> P, std::span<const float> N, std::int32_t sampleRate,
                        std::span<const float> excitation, std::span<const float> imd, std::span<const float> hd)
{
    BandPowers b;
    const std::int32_t half = BandHalfWidth(sampleRate);
    // A non-positive frequency adds a 0 entry instead of being dropped, so each output list stays
    // aligned with its input list; excitation bands keep their noise.
    auto measure = [&](std::span<const float> list, bool subtract, std::vector<float>& out, float& total) {
        double sum = 0.0;
        for (float f : list) {
            const float p = f > 0.0f ? bandSum(P, N, CentreBin(f, sampleRate), half, subtract) : 0.0f;
            out.push_back(p);
            sum += p;
        }
        total = static_cast<float>(sum);
    };
    measure(excitation, false, b.excitation, b.E);
    measure(imd, true, b.imd, b.I);
    measure(hd, true, b.hd, b.H);
    return b;
}

ResultTexts FormatResults(float E, float I, float H, Unit unit)
{
    ResultTexts r;
    const bool percent = unit == Unit::Percent;
    r.imdUnits = percent ? QStringLiteral("% IMD") : QStringLiteral("dB IMD");
    r.hdUnits = percent ? QStringLiteral("% HD") : QStringLiteral("dB HD");
    r.totUnits = percent ? QStringLiteral("% Tot") : QStringLiteral("dB Total");
    const double e = E;
    const Shown imd = show(I / e, unit);
    const Shown hd = show(H / e, unit);
    const Shown total = show((static_cast<double>(I) + H) / e, unit);
    r.imd = imd.text;
    r.hd = hd.text;
    r.total = total.text;
    r.IMDValue = imd.value;
    r.HDValue = hd.value;
    r.TotalValue = total.value;
    r.IMDResultLine = resultLine("IMD = ", imd, unit, r.imdUnits);
    r.HDResultLine = resultLine("HD = ", hd, unit, r.hdUnits);
    r.TotalResultLine = resultLine("Total Distortion = ", total, unit, r.totUnits);
    return r;
}

std::string DistortionExportText(const ExportInput& in)
{
    const bool db = in.unit == Unit::Db;
    const float E = in.powers ? in.powers->E : 0.0f;
    std::string text;
    auto line = [&text](const std::string& s) { text += s + "\r\n"; };
    auto rows = [&](std::span<const float> freqs, std::span<const float> powers) {
        // Without band powers, or with E not above 0, each level is written as 0. A row past the
        // end of the power list also gets 0, and only positive frequencies get a row.
        const std::vector<float> lv = E > 0.0f ? levels(powers, E, in.unit) : std::vector<float>(powers.size(), 0.0f);
        for (std::size_t i = 0; i < freqs.size(); ++i)
            if (freqs[i] > 0.0f)
                line(Zyl::NumberText(freqs[i]) + ",  " + Zyl::NumberText(i < lv.size() ? lv[i] : 0.0f));
    };
    static const std::vector<float> none;
    line("ZYL5.95 Distortion Output File");
    line("SPL Level =  " + in.splText.toStdString() + "dB");
    line(in.results.TotalResultLine.toStdString());
    line(in.results.IMDResultLine.toStdString());
    line(in.results.HDResultLine.toStdString());
    line(db ? "Excitation Frequency [Hz], Level [dB] " : "Excitation Frequency , Level (%) ");
    rows(in.excitation, in.powers ? std::span<const float>(in.powers->excitation) : std::span<const float>(none));
    line(db ? "Intermodulation Frequency [Hz], Level [dB] " : "Intermodulation Frequency [Hz], Level (%) ");
    rows(in.imd, in.powers ? std::span<const float>(in.powers->imd) : std::span<const float>(none));
    line(db ? "Harmonic Frequency [Hz], Level [dB] " : "Harmonic Frequency [Hz], Level (%) ");
    rows(in.hd, in.powers ? std::span<const float>(in.powers->hd) : std::span<const float>(none));
    return text;
}

} // namespace Distortion
