#pragma once
// Pieces of the analysis engine that every analysis of stored impulses
// shares: the measurement window's recalculations and the overlay's
// per-curve analyses. Plain functions over plain data; no window.

#include "document/MeasurementConfig.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Analysis {

// The library's level of no energy; what a non-finite level becomes.
inline constexpr float kFloorDb = -300.0f;

// The gate handed to the library: the analysis window starts `startSample`
// into the data, 2 ms before the peak, and must end by sample
// `lastSample`, so a gate from a file can never make the library reach
// past the samples. Shorter gates pass unchanged; a negative or non-finite
// gate gives 0; a rate of 0 or less leaves the gate as it is.
float LibraryGate(double gateMs, int startSample, int rateHz, int lastSample = 262144);

// Settings that become sample positions or counts, held to the range
// their panels offer, so that no value a file holds reaches the integer
// arithmetic outside it (the document keeps what was stored, and a save
// writes it back as read). Values inside the range pass unchanged; one
// that is no finite number gives the default of a new measurement.
// The decay panel's slice spacings run from 0.25 to 3 ms,
float HeldDecaySliceSpacing(float storedMs);
// the low-frequency panel's from 10 to 160 ms,
float HeldLowFrequencySliceSpacing(float storedMs);
// and a set holds curves 1..8, one a slice: a count below 0 computes none
// (0 is what the overlay's settings hold), one above 8 computes 8.
std::int32_t HeldSliceCount(std::int32_t stored);

// A reference response that reads the floor everywhere (y[0..n-1]) had no
// energy in its window (a one-channel low-frequency window's synthetic
// pulse lies beyond it); it is set flat (0 dB) so that it subtracts nothing
// instead of raising the curve by 300 dB.
void FlattenSilentReference(std::vector<float>& y, int n);

// The point count of a calibration table cut to 0..1001, so a count from a
// file never takes the calibration calls outside the table.
int CalibrationCount(const MicCalibrationTable& table);

// The octave fractions of the fractional-octave view in the order both
// windows compute them: the flag, the fraction f (32-bit float) and the
// curve title of the measurement window.
struct OctaveFraction {
    std::int32_t MeasurementConfig::*flag;
    float f;
    const char* title;
    const char* name; // "1/3", as notices write it
};
inline constexpr int kOctaveFractionCount = 7;
extern const OctaveFraction kOctaveFractions[kOctaveFractionCount];

// Shows the busy pointer through `busyPointer` for its lifetime (nothing
// when it is empty), also when an analysis ends by an exception.
class BusyPointer {
public:
    explicit BusyPointer(const std::function<void(bool)>& busyPointer) : m_busy(busyPointer)
    {
        if (m_busy)
            m_busy(true);
    }
    ~BusyPointer()
    {
        if (m_busy)
            m_busy(false);
    }
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

private:
    const std::function<void(bool)>& m_busy;
};

} // namespace Analysis
