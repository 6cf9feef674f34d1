#pragma once
// The test-signal kinds by their codes, and one row per kind of everything
// the program decides by the code: how it is named to the user, how the
// information line states its period, and the level correction of its
// 100-150 Hz band. How its period is built (a sweep from DistributionTable,
// deconvolved as a sweep, or a sequence, deconvolved by the Hadamard
// transform) is the row of the same code in the audio library's table
// (platform/velk/TestSignal.h), which the player, the deconvolution and
// the virtual room read alike. Adding a kind means adding its code and its
// row here and its row there.
//
// The codes are the values of TestSignalDistribution and BuiltTestSignalType
// and are stored in measurement, overlay and settings files, so they never
// change value. Plain data: no window, drawing or document is known here.

#include "platform/velk/TestSignal.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace Zyl {

// Test-signal kinds, the values of TestSignalDistribution.
enum TestSignalKind : std::int32_t {
    MaximumLengthSequence = 0,
    SweptSine = 1,
    NoiseShapedSweep = 2,
};

struct TestSignalKindInfo {
    TestSignalKind code;
    // The acquisition window's option for it.
    std::string_view option;
    // What the overlay measurement window says it will play.
    std::string_view name;
    // Information line 7 before the period: "MLS T = " and so on.
    std::string_view periodLead;
    // What the acquisition window asks before it changes to the kind.
    std::string_view question;
    // dB by which the 100-150 Hz band of the played signal lies above the
    // level its recording reads there: the SPL calibration adds it to the
    // low band, and a full-range low-frequency curve of a calibrated
    // window is placed that much above the window's low-band SPL. None for
    // the noise-shaped sweep, whose shape follows the recorded noise: its
    // calibration derives the low band from the signals themselves.
    std::optional<float> lowBandCorrectionDb;
};

// The kinds in code order: a kind's code is its row (and its option's
// place in the acquisition window).
inline constexpr std::array<TestSignalKindInfo, 3> kTestSignalKinds = {{
    {MaximumLengthSequence, "MLS", "MLS", "MLS T = ", "Change to MLS mode ?", 17.0f},
    {SweptSine, "Sweep", "sweep", "Sweep T = ", "Change to Sweep mode ?", 11.0f},
    {NoiseShapedSweep, "PSD/Sweep", "noise-shaped sweep", "PSD Opt T = ", "Change/Update Custom Test Signal ?",
     std::nullopt},
}};

// Every kind is built by the audio library's row of its code, in the same
// order.
static_assert([] {
    if (kTestSignalKinds.size() != Velk::kTestSignalDesigns.size())
        return false;
    for (std::size_t i = 0; i < kTestSignalKinds.size(); ++i)
        if (kTestSignalKinds[i].code != Velk::kTestSignalDesigns[i].code)
            return false;
    return true;
}());

// How the kind's period is built.
constexpr const Velk::TestSignalDesign& DesignOf(const TestSignalKindInfo& k)
{
    return Velk::kTestSignalDesigns[static_cast<std::size_t>(&k - kTestSignalKinds.data())];
}

// The row of a code; nullptr for a code that is no kind.
constexpr const TestSignalKindInfo* FindTestSignalKind(std::int32_t code)
{
    for (const TestSignalKindInfo& k : kTestSignalKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

// True for a kind of synthesised period, the sweeps: built for a rate and
// a spectrum shape and deconvolved by spectral division.
constexpr bool IsSweepKind(std::int32_t code)
{
    const TestSignalKindInfo* k = FindTestSignalKind(code);
    return k && DesignOf(*k).family != Velk::PeriodFamily::Sequence;
}

// The low-band correction of a code: none for the noise-shaped sweep and
// for a code that is no kind.
constexpr std::optional<float> LowBandCorrectionDb(std::int32_t code)
{
    const TestSignalKindInfo* k = FindTestSignalKind(code);
    return k ? k->lowBandCorrectionDb : std::nullopt;
}

} // namespace Zyl
