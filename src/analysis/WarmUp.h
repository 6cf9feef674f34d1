#pragma once
// What the program does at start-up so that its first measurement is
// analysed as quickly as the ones after it.

#include <cstdint>

namespace Analysis {

// Runs every view a new full-range measurement window computes, and its
// reverberation view, once on a synthetic room of each of the lengths a
// measurement has (Dovrin::kWarmUpLengths) at rateHz, on the calling
// thread, and discards the results (about 55 ms once the library's own
// warm-up has run). The library's shared tables (transform
// plans, band weights) are best made first on a thread of their own
// (Dovrin::WarmUp); this call then makes what each analysing thread holds
// for itself (its transforms and work buffers) and first touches the
// analyses' work arrays. Call it on the thread that runs the analyses,
// between its events: it changes nothing a window shows or stores. A rate
// that is not positive does nothing.
void WarmUp(std::int32_t rateHz);

} // namespace Analysis
