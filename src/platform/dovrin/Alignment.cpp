// Impulse alignment: find the peak, rotate it to the pre-sample position.

#include "platform/dovrin/Dovrin.h"

#include <algorithm>

namespace Dovrin {

namespace {

// The peak is taken by magnitude so that a measurement of reversed polarity
// aligns on its (negative) direct sound; the first of equal peaks wins, so
// the result does not depend on how ties fall in the rotation.
void alignPeak(std::int16_t* data, std::int32_t n, std::int32_t pre, std::int32_t& position)
{
    position = 0;
    if (!data || n <= 0)
        return;
    int best = -1;
    std::int32_t at = 0;
    for (std::int32_t i = 0; i < n; ++i) {
        const int m = data[i] < 0 ? -static_cast<int>(data[i]) : data[i];
        if (m > best) {
            best = m;
            at = i;
        }
    }
    position = at;
    std::int64_t target = pre % n;
    if (target < 0)
        target += n;
    // After the rotation element `target` holds what was at `at`.
    std::int64_t shift = (static_cast<std::int64_t>(at) - target) % n;
    if (shift < 0)
        shift += n;
    std::rotate(data, data + shift, data + n);
}

} // namespace

void FindAndAlignImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre, std::int32_t& position, void* /*work*/)
{
    alignPeak(data, n, pre, position);
}

void FindAndAlignLowImpulse(std::int16_t* data, std::int32_t n, std::int32_t pre, std::int32_t& position)
{
    alignPeak(data, n, pre, position);
}

} // namespace Dovrin
