#pragma once
// The sequential one-shots: a short take of the sequential controller
// processed into the measurement window's own document instead of a new
// window. Full range (factor 1) and low frequency (factor 64) are each one
// call of ExtractImpulses: the full-range take drops 10000 microphone and
// 6000 reference samples (D = 4000), the low-frequency take uses the short
// low-frequency constants and their delay rule.
//
// A take works on copies and changes the document only when it has
// succeeded, so a refused take leaves the window's data and views as they
// were. What a take writes: the rate, both impulse arrays (0 above the
// impulse), the SPL fields and information line 4 (blanked first; filled
// when the program's calibration is in force), the delay on the first take
// of a sequence (SequentialDelaySet 0; 343 m/s; later takes keep it), the
// creation date and line 5, the MLS length by factor (32768 at 1, 1024 at
// 50 or 64, others kept), both 3-D flags 0, and the test-signal kind the
// take was played with. The window then runs its FixFormInfo.
//
// Plain core; user-interface thread (it reads the SPL state and
// SequentialDelaySet and sets SampleDelay to 0).

#include "acquisition/Extraction.h"
#include "acquisition/TestCdAnalysis.h"

#include <QDateTime>
#include <QString>

#include <cstdint>

class MeasurementDocument;

namespace Acquisition {

struct SequentialTake {
    const float* microphone = nullptr; // the recording, 16-bit units
    const float* reference = nullptr;
    std::int32_t frames = 0; // recorded frames
    std::int32_t sampleRate = 48000;
    std::int32_t signalType = 0; // the kind the take played
    SplCalibration spl;
    QDateTime now; // invalid: now
};

struct SequentialOutcome {
    bool ok = false;
    // The numbered message of a refused take ("error 3526", "error 3527",
    // "error 3529" in full range), empty when none.
    QString message;
};

// Full range (window factor 1) and low frequency (any other factor).
SequentialOutcome SequentialFullRangeTake(MeasurementDocument& doc, const SequentialTake& take);
SequentialOutcome SequentialLowFrequencyTake(MeasurementDocument& doc, const SequentialTake& take);

// A sequential test-CD take (record only) into a one-channel test-CD
// window: TestCdAnalysis from recorded frame 50, aligned at
// round(2205 / the window's factor), the reference left the shifted track;
// then the MLS length by factor and both 3-D flags 0. Messages: a
// two-channel window "Error: 7858", no calibration "A calibration file for
// wireless data transfer must be made before a measurement can be taken",
// an overflow "error 32498757340098314843"; the window is then unchanged.
SequentialOutcome SequentialTestCdTake(MeasurementDocument& doc, const float* microphone, std::int32_t frames,
                                       std::int32_t sampleRate, const CdCalibration& calibration, bool loaded);

// MLS length a take gives a window of this factor, or `current` for
// another factor.
std::int32_t SequentialMlsLength(std::int32_t factor, std::int32_t current);

} // namespace Acquisition
