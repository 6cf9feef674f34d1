#pragma once
// The play pair the run control plays for each variant, for tests that
// render a run without the acquisition window.

#include "acquisition/Extraction.h"
#include "acquisition/TestSignals.h"

#include <cstdint>

namespace ZylTest {

inline void PlayBuffers(Acquisition::Variant v, const std::int16_t*& first, const std::int16_t*& second)
{
    using namespace Module1;
    using Acquisition::Variant;
    switch (v) {
    case Variant::LongFullRange:
        first = LongSignalCopy.data(), second = LongSignal.data();
        break;
    case Variant::ShortFullRange:
        first = ShortSignalCopy.data(), second = ShortSignal.data();
        break;
    case Variant::LongLowFrequency:
        first = LongLowSignalCopy.data(), second = LongLowSignal.data();
        break;
    case Variant::ShortLowFrequency:
        first = ShortLowSignalCopy.data(), second = ShortLowSignal.data();
        break;
    }
}

} // namespace ZylTest
