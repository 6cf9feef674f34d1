// Damaged measurement files that the reader accepts, through every view.
// The input is a list of edits to the stored floats and settings of a
// full-range and a low-frequency measurement the program's writer made
// (SPL and microphone calibrated, curves in every set): set a field's
// bits, set it to a float the views must survive (NaN, the infinities,
// the largest and smallest numbers, a denormal), to a float or an integer
// around the usual ranges. An accepted file is opened as its window opens
// it: every view drawn as stored, then recalculated and drawn again
// offscreen through the renderer, and every curve point must be finite.
// A refused file is fuzz_measurement_fields' concern.
#include "FuzzSupport.h"

#include "analysis/SyntheticMeasurement.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "support/EveryView.h"

#include <QGuiApplication>

#include <array>
#include <bit>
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

Base makeBase(int dsf)
{
    AnalysisTest::Synthetic s;
    s.dsf = dsf;
    s.rtSeconds = 0.5;
    auto doc = AnalysisTest::calibratedDocument(s, 8);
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
    // Gate time and the first levels and x values of curve 1 of each set.
    std::size_t pos = Zyl::MeasurementFixedHeadBytes;
    auto set = [&](std::span<const CurveRecord> records) {
        for (std::size_t i = 0; i < records.size(); ++i) {
            const std::size_t points = pos + 14 + records[i].GateWindow.size();
            if (i == 1) {
                b.fields.push_back(pos + 8);
                for (std::size_t j = 0; j < 4; ++j) {
                    b.fields.push_back(points + 8 + 4 * j);
                    b.fields.push_back(points + 8 + 4004 + 4 * j);
                }
            }
            pos += Zyl::StoredCurveRecordSize(records[i]);
        }
    };
    set(doc->ImpulseCurves);
    set(doc->LinearCurves);
    set(doc->LogCurves);
    set(doc->LFCurves);
    set(doc->RTCurves);
    set(doc->ETCCurves);
    set(doc->PhaseCurves);
    set(doc->CSDCurves);
    // The rate to the waterfall settings.
    const std::size_t date = b.file.size() - doc->CreationDate.size();
    for (std::size_t at = date - 24 - 8 * 18 - 12 - 24; at < date; at += 4)
        b.fields.push_back(at);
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
    if (size < 1)
        return 0;
    static const std::array<Base, 2> bases = {makeBase(1), makeBase(64)};
    static Zyl::Bytes file;
    const Base& base = bases[data[0] % bases.size()];
    file = base.file;
    for (std::size_t i = 1; i + 7 <= size; i += 7) {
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
    auto doc = std::make_unique<MeasurementDocument>();
    const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(file, *doc);
    if (!r.ok)
        return 0;
    const std::string bad = ZylTest::RecalculateAndDrawEveryView(*doc);
    if (!bad.empty())
        std::fprintf(stderr, "not finite: %s\n", bad.c_str());
    ZYL_FUZZ_CHECK(bad.empty());
    return 0;
}
