// Damaged files that the readers accept, through one view each. The input
// picks a file the program's writer made: a full-range or a low-frequency
// measurement (SPL and microphone calibrated, curves in every set), or one
// of two overlays (curves in every stored set); then a view; then a list of
// edits to the file's stored floats and settings: set a field's bits, set
// it to a float the views must survive (NaN, the infinities, the largest
// and smallest numbers, a denormal), to a float or an integer around the
// usual ranges. An accepted measurement file is opened as its window
// opens it: the view drawn as stored, then recalculated as its panel's
// Update does and drawn again offscreen through the renderer. An accepted
// overlay file holds finite numbers only; its view is drawn, and the
// view's analysis run with the overlay's settings as the next curve's
// would be. Every curve point must be finite, and the sanitizers see any
// integer leaving its range. One view an input keeps each input to a few
// milliseconds. A refused file is the fields targets' concern.
#include "FuzzOverlay.h"
#include "FuzzSupport.h"

#include "analysis/SyntheticMeasurement.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "support/EveryOverlayView.h"
#include "support/EveryView.h"

#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Messages the recalculations show (gate notices) are answered and dropped.
class QuietMessages final : public Zyl::MessageSink {
public:
    Zyl::MsgAnswer show(const Zyl::ShownMessage& message) override
    {
        return message.buttons == Zyl::MsgButtons::YesNo || message.buttons == Zyl::MsgButtons::YesNoCancel
                   ? Zyl::MsgAnswer::No
                   : Zyl::MsgAnswer::Ok;
    }
};

struct Base {
    Zyl::Bytes file;
    std::vector<std::size_t> fields; // offsets of 4-byte fields
};

// Gate time and the first levels and x values of curve 1 of each set
// whose records start at `pos` (moved past the set).
void addCurveFields(std::span<const CurveRecord> records, std::size_t& pos, std::vector<std::size_t>& fields)
{
    for (std::size_t i = 0; i < records.size(); ++i) {
        const std::size_t points = pos + 14 + records[i].GateWindow.size();
        if (i == 1) {
            fields.push_back(pos + 8);
            for (std::size_t j = 0; j < 4; ++j) {
                fields.push_back(points + 8 + 4 * j);
                fields.push_back(points + 8 + 4004 + 4 * j);
            }
        }
        pos += Zyl::StoredCurveRecordSize(records[i]);
    }
}

std::unique_ptr<MeasurementDocument> synthetic(int dsf)
{
    AnalysisTest::Synthetic s;
    s.dsf = dsf;
    s.rtSeconds = 0.5;
    return AnalysisTest::calibratedDocument(s, 8);
}

Base makeBase(int dsf)
{
    auto doc = synthetic(dsf);
    ZYL_FUZZ_CHECK(ZylTest::RecalculateAndDrawEveryView(*doc).empty());

    Base b;
    b.file = Zyl::EncodeMeasurementFile(*doc);
    // The settings block, the first calibration points of each array and
    // the count, distance, speed and delay.
    for (std::size_t k = 0; k < MeasurementConfig::FieldCount; ++k)
        b.fields.push_back(352802 + 4 * k);
    for (const std::size_t array : {353074u, 357078u, 361082u})
        for (std::size_t i = 0; i < 10; ++i)
            b.fields.push_back(array + 4 * i);
    for (std::size_t at = 365086; at < Zyl::MeasurementFixedHeadBytes; at += 4)
        b.fields.push_back(at);
    std::size_t pos = Zyl::MeasurementFixedHeadBytes;
    for (const std::span<const CurveRecord> set :
         {doc->ImpulseCurves.span(), doc->LinearCurves.span(), doc->LogCurves.span(), doc->LFCurves.span(),
          doc->RTCurves.span(), doc->ETCCurves.span(), doc->PhaseCurves.span(), doc->CSDCurves.span()})
        addCurveFields(set, pos, b.fields);
    // The rate to the waterfall settings.
    const std::size_t date = b.file.size() - doc->CreationDate.size();
    for (std::size_t at = date - 24 - 8 * 18 - 12 - 24; at < date; at += 4)
        b.fields.push_back(at);
    return b;
}

// An overlay of the program's writer: every field of its settings block and
// the floats of curve 1 of each stored set.
Base makeOverlayBase(int variant)
{
    auto doc = ZylFuzz::SeedOverlay(variant);
    Base b;
    b.file = Overlay::EncodeOverlayFile(*doc);
    for (std::size_t k = 0; k < MeasurementConfig::FieldCount; ++k)
        b.fields.push_back(4 * k);
    std::size_t pos = 276;
    for (int k = 0; k < Overlay::StoredCurveSets; ++k)
        addCurveFields(doc->OverlayCurves[static_cast<std::size_t>(k)].span(), pos, b.fields);
    return b;
}

constexpr std::array<float, 10> kHardFloats = {
    std::numeric_limits<float>::quiet_NaN(),
    std::numeric_limits<float>::infinity(),
    -std::numeric_limits<float>::infinity(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::numeric_limits<float>::denorm_min(),
    1e30f,
    -1e30f,
    0.0f,
    -0.0f,
};

void put(Zyl::Bytes& file, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i)
        file[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The edits of data[0..size), 7 bytes each, applied to a copy of the base.
const Zyl::Bytes& editedFile(const Base& base, const std::uint8_t* data, std::size_t size)
{
    static Zyl::Bytes file;
    file = base.file;
    for (std::size_t i = 0; i + 7 <= size; i += 7) {
        const std::size_t at = base.fields[(data[i + 1] | (data[i + 2] << 8)) % base.fields.size()];
        const std::uint32_t v = std::uint32_t(data[i + 3]) | (std::uint32_t(data[i + 4]) << 8) |
                                (std::uint32_t(data[i + 5]) << 16) | (std::uint32_t(data[i + 6]) << 24);
        switch (data[i] % 4) {
        case 0:
            put(file, at, v);
            break;
        case 1:
            put(file, at, std::bit_cast<std::uint32_t>(kHardFloats[v % kHardFloats.size()]));
            break;
        case 2: // a float around the times and levels a window holds
            put(file, at, std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<int>(v % 4000) - 1000) / 4.0f));
            break;
        case 3: // an integer around the counts, codes and times
            put(file, at, static_cast<std::uint32_t>(static_cast<int>(v % 1100) - 50));
            break;
        }
    }
    return file;
}

void measurementView(const Base& base, int step, const std::uint8_t* edits, std::size_t size)
{
    static auto doc = std::make_unique<MeasurementDocument>();
    const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(editedFile(base, edits, size), *doc);
    if (!r.ok)
        return;
    doc->TDLFDone = 0;
    doc->TDCSDDone = 0;
    const std::string bad = ZylTest::RecalculateAndDrawView(*doc, step);
    if (!bad.empty())
        std::fprintf(stderr, "not finite: %s\n", bad.c_str());
    ZYL_FUZZ_CHECK(bad.empty());
}

bool finite(std::span<const float> values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The impulse pair an overlay's next curve is made from, 441001 samples.
struct Pair {
    std::vector<std::int16_t> system, reference;
    int dsf = 1;
};

Pair pairOf(int dsf)
{
    const auto doc = synthetic(dsf);
    Pair p;
    p.system.assign(Overlay::SampleCount, 0);
    p.reference.assign(Overlay::SampleCount, 0);
    std::copy(doc->SystemSamples.begin(), doc->SystemSamples.end(), p.system.begin());
    std::copy(doc->ReferenceSamples.begin(), doc->ReferenceSamples.end(), p.reference.begin());
    p.dsf = dsf;
    return p;
}

void overlayView(const Base& base, const Pair& pair, int code, const std::uint8_t* edits, std::size_t size)
{
    static auto doc = std::make_unique<Overlay::OverlayDocument>();
    const Overlay::OverlayReadResult r = Overlay::DecodeOverlayFile(editedFile(base, edits, size), *doc);
    if (!r.ok)
        return;
    const MeasurementConfig& c = doc->OverlayConfig;
    for (const float v : {c.ImpulseGateTime, c.LinearGateTime, c.CSDGateTime, c.CSDSliceSpacing, c.LowFreqGateTime,
                          c.LowFreqSliceSpacing, c.PhaseGateTime, c.PsycLFResolution, c.PsycGateTime, c.ShelfLevel,
                          c.Aperature, c.AverageType})
        ZYL_FUZZ_CHECK(std::isfinite(v));
    for (int k = 0; k < Overlay::StoredCurveSets; ++k)
        for (const CurveRecord& rec : doc->OverlayCurves[static_cast<std::size_t>(k)])
            ZYL_FUZZ_CHECK(std::isfinite(rec.GateTime) && finite(rec.Level) && finite(rec.X));
    std::string bad = ZylTest::DrawOverlayView(*doc, code);
    if (bad.empty())
        bad = ZylTest::AnalyseOverlayView(*doc, code, pair.system, pair.reference, 44100, pair.dsf);
    if (!bad.empty())
        std::fprintf(stderr, "not finite: %s\n", bad.c_str());
    ZYL_FUZZ_CHECK(bad.empty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    static QuietMessages messages;
    Zyl::SetMessageSink(&messages);
    Module1::SetDefaultConfiguration();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    static const std::array<Base, 2> measurements = {makeBase(1), makeBase(64)};
    static const std::array<Base, 2> overlays = {makeOverlayBase(0), makeOverlayBase(1)};
    static const std::array<Pair, 2> pairs = {pairOf(1), pairOf(64)};
    // data[0]: the file (two measurements, two overlays, each overlay's next
    // curve at full rate or down-sampled); data[1]: the view.
    const int file = data[0] % 6;
    if (file < 2) {
        measurementView(measurements[static_cast<std::size_t>(file)], data[1] % 10, data + 2, size - 2);
    } else {
        const int code = ZylTest::kOverlayViewCodes[data[1] % std::size(ZylTest::kOverlayViewCodes)];
        overlayView(overlays[static_cast<std::size_t>(file % 2)], pairs[static_cast<std::size_t>((file - 2) / 2)], code,
                    data + 2, size - 2);
    }
    return 0;
}
