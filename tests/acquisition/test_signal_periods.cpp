// Every kind's signals bit for bit: the eight play buffers and the work
// arrays a build leaves, the impulses and work arrays the deconvolution
// leaves for each variant, and the virtual room's recording peaks, at
// 44100 and 48000 Hz. The expected hashes were taken from the builders as
// they stood before the kinds shared one period builder, so a change to
// how any kind is built or rebuilt shows here. The sweeps go through the
// FFT library: a build with other FFT code paths may need new values.

#include "acquisition/Extraction.h"
#include "acquisition/TestSignals.h"

#include "document/HandOver.h"
#include "document/Module1State.h"
#include "document/TestSignalKinds.h"
#include "platform/velk/RoomLevel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

struct Hash {
    std::uint64_t value = 1469598103934665603ull;
    void add(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    template <typename T>
    void add(const std::vector<T>& v)
    {
        add(v.data(), v.size() * sizeof(T));
    }
};

// A made-up recorded noise for the noise-shaped kind, the same every run.
void writeNoiseShape()
{
    for (int i = 0; i <= Module1::DistributionTableBound; ++i)
        Module1::DistributionTable[static_cast<std::size_t>(i)] =
            static_cast<float>(-8.0 * std::log10(1.0 + i) + 3.0 * std::sin(i / 700.0));
}

std::uint64_t buildHash(std::int32_t kind, std::int32_t rate)
{
    Module1::BuiltTestSignalType = 102;
    std::fill(Module1::DistributionTable.begin(), Module1::DistributionTable.end(), 0.0f);
    if (kind == Zyl::NoiseShapedSweep)
        writeNoiseShape();
    EXPECT_EQ(Zyl::BuildTestSignals(rate, kind).outcome, Zyl::TestSignalOutcome::Built);
    Hash h;
    for (const auto* b :
         {&Module1::LongSignal, &Module1::LongSignalCopy, &Module1::ShortSignal, &Module1::ShortSignalCopy,
          &Module1::LongLowSignal, &Module1::LongLowSignalCopy, &Module1::ShortLowSignal, &Module1::ShortLowSignalCopy,
          &Module1::TwoPeriodSignal, &Module1::MLSWork})
        h.add(*b);
    h.add(Module1::DistributionTable);
    return h.value;
}

const std::vector<std::int16_t>& playBufferOf(Acquisition::Variant v)
{
    switch (v) {
    case Acquisition::Variant::LongFullRange:
        return Module1::LongSignal;
    case Acquisition::Variant::ShortFullRange:
        return Module1::ShortSignal;
    case Acquisition::Variant::LongLowFrequency:
        return Module1::LongLowSignal;
    case Acquisition::Variant::ShortLowFrequency:
        break;
    }
    return Module1::ShortLowSignal;
}

// The played buffer recorded as it was played (the reference) and two
// samples later at half the level (the microphone).
std::uint64_t extractionHash(std::int32_t kind, std::int32_t rate, Acquisition::Variant v)
{
    const std::vector<std::int16_t>& played = playBufferOf(v);
    const std::size_t n = Module1::LongSignalBound + 1;
    std::vector<float> mic(n, 0.0f), ref(n, 0.0f);
    for (std::size_t i = 0; i < played.size() && i < n; ++i) {
        ref[i] = played[i];
        if (i + 2 < n)
            mic[i + 2] = 0.5f * played[i];
    }
    Acquisition::ExtractionParameters p;
    p.variant = v;
    p.sampleRate = rate;
    p.signalType = kind;
    std::vector<std::int16_t> micImpulse(Module1::HandOverImpulseLength), refImpulse(Module1::HandOverImpulseLength);
    const Acquisition::ExtractionResult r =
        Acquisition::ExtractImpulses(mic.data(), ref.data(), p, micImpulse.data(), refImpulse.data());
    EXPECT_TRUE(r.ok());
    Hash h;
    h.add(micImpulse);
    h.add(refImpulse);
    h.add(Module1::TwoPeriodSignal);
    h.add(Module1::MLSWork);
    const std::int32_t positions[3] = {r.micPosition, r.referencePosition, r.sampleDelay};
    h.add(positions, sizeof positions);
    return h.value;
}

struct Expected {
    std::int32_t kind;
    std::int32_t rate;
    std::uint64_t build;
    std::uint64_t extraction[4]; // by variant
};

const Expected kExpected[] = {
    {Zyl::MaximumLengthSequence,
     44100,
     933378692829935277ull,
     {13581019566058109146ull, 17002392387617522082ull, 17494603912299374303ull, 2062036339339446987ull}},
    {Zyl::MaximumLengthSequence,
     48000,
     933378692829935277ull,
     {11701860409996423538ull, 5242042014412988498ull, 14789990921529968283ull, 15479392696919224108ull}},
    {Zyl::SweptSine,
     44100,
     14237685728456197187ull,
     {15424840411532628294ull, 6992250621988884226ull, 14180611274304840266ull, 2310672982489282167ull}},
    {Zyl::SweptSine,
     48000,
     840727457562086832ull,
     {13168570065502252923ull, 4005824873039688445ull, 15634519898711382494ull, 16357247812460644874ull}},
    {Zyl::NoiseShapedSweep,
     44100,
     3724590380273301539ull,
     {11116603241495039578ull, 9208161590428317287ull, 15879766342800581889ull, 11854780797456885229ull}},
    {Zyl::NoiseShapedSweep,
     48000,
     1131180583278359791ull,
     {942710354499237758ull, 12958308229139708747ull, 6963888378386424695ull, 239672884684601416ull}},
};

// Every kind of the kinds' table, at both rates: a kind added to the table
// fails here until its signals are recorded above.
TEST(SignalPeriods, EveryKindPlaysAndIsDeconvolvedAsBefore)
{
    for (const Zyl::TestSignalKindInfo& k : Zyl::kTestSignalKinds)
        for (const std::int32_t rate : {44100, 48000}) {
            const auto* found = std::find_if(std::begin(kExpected), std::end(kExpected),
                                             [&](const Expected& e) { return e.kind == k.code && e.rate == rate; });
            EXPECT_NE(found, std::end(kExpected)) << k.name << " at " << rate << " Hz has no recorded signals";
        }
    for (const Expected& e : kExpected) {
        SCOPED_TRACE(testing::Message() << "kind " << e.kind << " at " << e.rate << " Hz");
        EXPECT_EQ(buildHash(e.kind, e.rate), e.build);
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(extractionHash(e.kind, e.rate, static_cast<Acquisition::Variant>(v)), e.extraction[v])
                << "variant " << v;
    }
}

TEST(SignalPeriods, TheRoomLevelsByTheSameSignalsAsBefore)
{
    // Three taps, so the peaks are computed rather than taken from a lone
    // tap. The eight signals of the sequence and the pink sweep come first;
    // a kind added later only adds to them.
    const std::vector<double> h = {0.9, -0.3, 0.05};
    const std::uint64_t expected[2] = {202584545977470678ull, 10294924899061999157ull};
    const std::int32_t rates[2] = {44100, 48000};
    for (int i = 0; i < 2; ++i) {
        const auto peaks = Velk::TestSignalRecordingPeaks(h, rates[i]);
        ASSERT_GE(peaks.size(), 8u);
        Hash hash;
        hash.add(peaks.data(), 8 * sizeof(double));
        EXPECT_EQ(hash.value, expected[i]) << rates[i] << " Hz";
    }
}

} // namespace
