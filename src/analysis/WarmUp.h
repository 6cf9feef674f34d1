#pragma once
// What the program does at start-up so that its first measurement is
// analysed as quickly as the ones after it.

#include "analysis/WorkArrays.h"

#include <cstdint>

namespace Analysis {

// Runs the library's warm-up (Dovrin::WarmUp), then every view a new
// full-range measurement window computes (NewMeasurementRecalculations)
// and its reverberation view once on a synthetic room of each of
// Dovrin::kWarmUpLengths at rateHz, with
// `work`, and discards the results. The shared tables (transform plans,
// band weights) are made for every thread; what the analyses keep for
// their caller (pooled transforms, work buffers) goes into `work`, whose
// first touch of its arrays is done too. Meant for a thread of its own:
// the thread that analyses then takes `work` over (WorkArrays::swap)
// between its events. About 0.1 s of processor time; it changes nothing a
// window shows or stores. A rate that is not positive does nothing; short
// of memory it gives up quietly (each analysis then makes what it needs).
void WarmUp(std::int32_t rateHz, WorkArrays& work);
// The same with the interface thread's set, on that thread.
void WarmUp(std::int32_t rateHz);

} // namespace Analysis
