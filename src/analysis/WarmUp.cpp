/*
 * Runs the analyses once on synthetic measurements, so that the library's tables and the work
 * set's buffers already exist before a real take arrives. WarmUp primes the library under the work
 * set's workspace. Then, for each warm-up length, it builds a two-channel document and runs the
 * new-window recalculations plus reverberation on it, and the document is discarded.
 */
#include "analysis/WarmUp.h"

#include "analysis/Recalculate.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "document/NewMeasurementRecalculations.h"
#include "platform/dovrin/Dovrin.h"

#include <cmath>
#include <memory>
#include <new>
#include <vector>

namespace Analysis {

namespace {

void warmUp(std::int32_t rateHz, std::int32_t length, WorkArrays& work)
{
    std::vector<std::int16_t> mic = Dovrin::WarmUpRoom(rateHz, length);
    std::vector<std::int16_t> ref(mic.size(), 0);
    // The reference is one impulse 50 ms in: at 48000 Hz the value 30000 sits at sample 2400.
    ref[static_cast<std::size_t>(std::lround(0.05 * rateHz))] = 30000;
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    // Two channels, so the reference-subtraction paths are run too.
    c.TwoChannel = 1;
    const auto doc = Zyl::NewMeasurementDocument(mic, ref, c, rateHz);

    for (const Zyl::Recalculation r : Zyl::NewMeasurementRecalculations(false))
        Recalculate(*doc, work, r);
    Recalculate(*doc, work, Zyl::Recalculation::Reverberation);
}

} // namespace

void WarmUp(std::int32_t rateHz, WorkArrays& work)
{
    if (rateHz <= 0)
        return;
    // Short of memory, each analysis makes what it needs when it runs, as
    // it would without a warm-up; start-up must not fail for it.
    try {
        {
            const Dovrin::Workspace::Use library(work.Library);
            Dovrin::WarmUp(rateHz);
        }
        for (const std::int32_t length : Dovrin::kWarmUpLengths)
            warmUp(rateHz, length, work);
    } catch (const std::bad_alloc&) {
    }
}

void WarmUp(std::int32_t rateHz)
{
    WarmUp(rateHz, InterfaceWork());
}

} // namespace Analysis
