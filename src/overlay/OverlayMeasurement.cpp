/*
 * Maps an overlay's impulse length onto the extraction variant of its test signal by exact match;
 * lengths between the listed values match nothing.
 */
#include "overlay/OverlayMeasurement.h"

namespace Overlay {

std::optional<Acquisition::Variant> MeasurementVariant(std::int32_t impulseLength)
{
    using Acquisition::Variant;
    switch (impulseLength) {
    case 262144:
    case 262143:
        return Variant::LongFullRange;
    case 4096:
        return Variant::LongLowFrequency;
    case 32768:
        return Variant::ShortFullRange;
    case 1024:
        return Variant::ShortLowFrequency;
    default:
        return std::nullopt;
    }
}

} // namespace Overlay
