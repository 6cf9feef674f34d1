/*
 * Turns a channel's recorded samples into the acquisition window's level read-out and trace.
 * ChannelPeak finds the largest magnitude within the run's frames, and PeakLevelDb converts it to
 * dB. Both reading builders share applyVerdict for the verdict, caption and colours, then format
 * their own box text. TraceSamples picks the spaced samples a trace draws.
 */
#include "acquisition/LevelMeter.h"

#include "document/Module1State.h"
#include "document/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Acquisition {

namespace {

void applyVerdict(LevelReading& r)
{
    const std::int32_t grey = Zyl::Rgb(192, 192, 192);
    // Exactly -15 dB still counts as OK. For example, peak 3000 gives about -14.0 dB (OK), and
    // peak 1500 gives -20 dB (Low).
    if (r.levelDb > 0.0f) {
        r.verdict = LevelVerdict::OverLoad;
        r.caption = QStringLiteral("Over Load !");
        r.boxColour = Zyl::Rgb(255, 0, 0);
        r.captionColour = Zyl::Rgb(255, 0, 0);
    } else if (r.levelDb >= -15.0f) {
        r.verdict = LevelVerdict::Ok;
        r.caption = QStringLiteral("Level OK ");
        r.boxColour = grey;
        r.captionColour = Zyl::Rgb(0, 255, 0);
    } else {
        r.verdict = LevelVerdict::Low;
        r.caption = QStringLiteral("Level Low");
        r.boxColour = grey;
        r.captionColour = Zyl::Rgb(255, 255, 255);
    }
}

} // namespace

float ChannelPeak(const float* samples, std::int32_t frames, std::int32_t first, std::int32_t last)
{
    first = std::max(first, 0);
    // For example, first -5 and last 100 with 50 frames scan 0 .. 49. If last ends below first,
    // the loop never runs and the peak stays 0.
    last = std::min(last, frames - 1);
    float peak = 0.0f;
    for (std::int32_t i = first; i <= last; ++i)
        peak = std::max(peak, std::fabs(samples[i]));
    return peak;
}

float PeakLevelDb(float peak)
{
    // The 0.00001 keeps the logarithm finite on silence: peak 0 gives about -183.5 dB instead of
    // minus infinity.
    return static_cast<float>(20.0 * std::log10((static_cast<double>(peak) + 0.00001) / 15000.0));
}

LevelReading TwoChannelReading(float peak, bool plainLowText)
{
    LevelReading r;
    r.levelDb = PeakLevelDb(peak);
    applyVerdict(r);
    // The level is cut toward zero, not rounded: -14.97 becomes -149.7, truncated to -149, giving
    // -14.9.
    const float cut = static_cast<float>(Zyl::Trunc(static_cast<double>(r.levelDb) * 10.0) / 10.0);
    // '.' in both forms, whatever the locale: the window shows one
    // separator, the one its boxes read.
    if (plainLowText && r.verdict == LevelVerdict::Low) {
        r.boxText = QString::fromLatin1(Zyl::PlainNumberText(cut));
    } else {
        r.boxText = QString::fromLatin1(Zyl::NumberText(cut));
    }
    return r;
}

LevelReading SingleChannelReading(float peak)
{
    LevelReading r;
    r.levelDb = PeakLevelDb(peak);
    applyVerdict(r);
    // Silence gives -183.52, which rounds to -184 and is shown as " - " with 184.
    const std::int32_t n = Zyl::RoundHalfEven(r.levelDb);
    if (r.levelDb > 0.0f)
        r.boxText = QStringLiteral(" + ") + QString::fromLatin1(Zyl::NumberText(n));
    else
        r.boxText = QStringLiteral(" - ") + QString::fromLatin1(Zyl::NumberText(n < 0 ? -n : n));
    return r;
}

std::vector<float> TraceSamples(const float* samples, std::int32_t frames, std::int32_t step, std::int32_t columns)
{
    std::vector<float> out;
    for (std::int32_t k = 0; k < columns; ++k) {
        // The product is taken in 64 bits so step times column cannot overflow before the bound
        // test. With step 4 and 10 frames, columns read indices 4 and 8, and 12 ends the loop.
        const std::int64_t i = static_cast<std::int64_t>(k + 1) * step;
        if (i >= frames)
            break;
        out.push_back(samples[i]);
    }
    return out;
}

} // namespace Acquisition
