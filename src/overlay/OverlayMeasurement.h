#pragma once
// What measuring into an overlay plays: the overlay's impulse length picks
// the test signal, its length and the extraction variant. Plain core.

#include "acquisition/Extraction.h"

#include <cstdint>
#include <optional>

namespace Overlay {

// 262144 long full range, 4096 long low frequency, 32768 short full
// range, 1024 short low frequency. 262143, the length averaged files of
// long measurements carry, counts as long full range. Any other length
// belongs to no test signal: nullopt.
std::optional<Acquisition::Variant> MeasurementVariant(std::int32_t impulseLength);

// The message a start shows for such a length.
inline constexpr const char* NoTestSignalMessage =
    "This overlay's impulse length belongs to no test signal: no measurement can be added to it.";
// The message of a start at eight curves.
inline constexpr const char* EightCurvesMessage = "Error: No more than eight curves can be added to one overlay";

} // namespace Overlay
