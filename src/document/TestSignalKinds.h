#pragma once
// The test-signal kinds by their codes, and one row per kind of everything
// the program decides by the code: how it is named to the user, how the
// information line states its period, whether it is a sweep (built from
// DistributionTable and deconvolved as a sweep) or a sequence (deconvolved
// by the Hadamard transform), and the level correction of its 100-150 Hz
// band. Adding a kind means adding its code and its row here.
//
// The codes are the values of TestSignalDistribution and BuiltTestSignalType
// and are stored in measurement, overlay and settings files, so they never
// change value. Plain data: no window, drawing or document is known here.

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
    // Built from the sweep's spectrum shape (and so for a rate and a
    // shape) and deconvolved as a sweep; otherwise a sequence.
    bool sweep;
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
    {MaximumLengthSequence, "MLS", "MLS", "MLS T = ", false, 17.0f},
    {SweptSine, "Sweep", "sweep", "Sweep T = ", true, 11.0f},
    {NoiseShapedSweep, "PSD/Sweep", "noise-shaped sweep", "PSD Opt T = ", true, std::nullopt},
}};

// The row of a code; nullptr for a code that is no kind.
constexpr const TestSignalKindInfo* FindTestSignalKind(std::int32_t code)
{
    for (const TestSignalKindInfo& k : kTestSignalKinds)
        if (k.code == code)
            return &k;
    return nullptr;
}

// True for the two sweep kinds (1, 2).
constexpr bool IsSweepKind(std::int32_t code)
{
    const TestSignalKindInfo* k = FindTestSignalKind(code);
    return k && k->sweep;
}

// The low-band correction of a code: none for the noise-shaped sweep and
// for a code that is no kind.
constexpr std::optional<float> LowBandCorrectionDb(std::int32_t code)
{
    const TestSignalKindInfo* k = FindTestSignalKind(code);
    return k ? k->lowBandCorrectionDb : std::nullopt;
}

} // namespace Zyl
