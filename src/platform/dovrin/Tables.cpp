/*
 * Keeps calibration tables as log-frequency keys with values, read by linear interpolation, and
 * converts phase in degrees between wrapped and continuous forms; the constructor filters rows and
 * may unwrap them, and at() searches the sorted keys.
 */
#include "platform/dovrin/Tables.h"

#include <algorithm>
#include <cmath>

namespace Dovrin::tables {

LogFrequencyTable::LogFrequencyTable(const float* hz, const float* values, std::int32_t count, bool unwrap,
                                     double limit)
{
    if (!hz || !values || count <= 0)
        return;
    double last = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        const double f = hz[i];
        const double v = values[i];
        // The negated comparison also drops NaN frequencies; last starts at 0, so the first kept
        // row only has to be positive.
        if (!(f > 0.0) || !std::isfinite(f) || !std::isfinite(v) || std::abs(v) > limit || f <= last)
            continue;
        last = f;
        m_logHz.push_back(std::log(f));
        m_values.push_back(v);
    }
    if (unwrap)
        unwrapDegrees(m_values);
}

double LogFrequencyTable::at(double hz) const
{
    if (m_logHz.empty())
        return 0.0;
    if (!(hz > 0.0) || !std::isfinite(hz))
        return m_values.front();
    const double l = std::log(hz);
    if (l <= m_logHz.front())
        return m_values.front();
    if (l >= m_logHz.back())
        return m_values.back();
    // l lies strictly inside the keys here, so k is at least 1 and below the size.
    const auto it = std::upper_bound(m_logHz.begin(), m_logHz.end(), l);
    const std::size_t k = static_cast<std::size_t>(it - m_logHz.begin());
    const double u = (l - m_logHz[k - 1]) / (m_logHz[k] - m_logHz[k - 1]);
    return m_values[k - 1] + u * (m_values[k] - m_values[k - 1]);
}

void unwrapDegrees(std::vector<double>& degrees)
{
    double offset = 0.0;
    for (std::size_t i = 1; i < degrees.size(); ++i) {
        const double raw = degrees[i] + offset;
        const double step = raw - degrees[i - 1];
        // Example: 170 then -170 gives step -340, turns = ceil(-1.44) = -1, so 360 is added and
        // the value becomes 190.
        const double turns = std::ceil((step - 180.0) / 360.0);
        offset -= 360.0 * turns;
        degrees[i] = raw - 360.0 * turns;
    }
}

double wrapDegrees(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    double w = std::fmod(degrees, 360.0);
    if (w > 180.0)
        w -= 360.0;
    else if (w <= -180.0)
        w += 360.0;
    return w;
}

} // namespace Dovrin::tables
