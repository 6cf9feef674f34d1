#pragma once
// Calibration tables read against frequency, and phase unwrapping.
// Internal to the signal-processing library.

#include <cstdint>
#include <limits>
#include <vector>

namespace Dovrin::tables {

// A (frequency, value) table interpolated linearly in log frequency, end
// values held outside. Built from caller arrays: rows whose frequency is not
// positive or not finite, whose value is not finite or beyond +-`limit`, or
// whose frequency does not rise above the previous kept row are skipped, so
// a table padded with zeros or out of order never divides by a zero span.
// With `unwrapDegrees` the kept values are unwrapped (period 360) before
// interpolation.
class LogFrequencyTable {
public:
    LogFrequencyTable(const float* hz, const float* values, std::int32_t count, bool unwrapDegrees,
                      double limit = std::numeric_limits<double>::infinity());
    bool empty() const { return m_logHz.empty(); }
    // Interpolated value at f Hz; f not positive reads the first row.
    double at(double hz) const;

private:
    std::vector<double> m_logHz;
    std::vector<double> m_values;
};

// Unwraps degrees in place: each step between neighbours is brought into
// (-180, 180] by whole turns.
void unwrapDegrees(std::vector<double>& degrees);

// Wraps degrees to (-180, 180].
double wrapDegrees(double degrees);

} // namespace Dovrin::tables
