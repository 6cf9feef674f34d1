/*
 * Builds seed measurement documents, checks what the measurement reader promises for one input,
 * and turns fuzz bytes into edits of files the writer made. SeedDocument feeds both the untouched
 * document of CheckMeasurementFile and makeMeasurementBase, which encodes it and records the byte
 * offsets of counts, settings and text lengths through AddCurveSetFields and AddTextFields.
 * ApplyEdits then changes the bytes at those offsets under a 7-byte script. Several functions keep
 * static buffers, so a returned reference holds only until the next call.
 */
#include "FuzzSupport.h"

#include "document/MeasurementFile.h"

#include <algorithm>
#include <array>
#include <string>

namespace ZylFuzz {

namespace {

// Fills records 0..n, where n is `curves` capped at the last index, and gives each of them
// CurveCount n. For example, curves 3 fills four records with CurveCount 3, and curves 0 still
// fills record 0.
template <typename Set>
void addCurves(Set& set, int curves, int points, const std::string& title)
{
    auto s = set.span();
    const int n = std::min<int>(curves, static_cast<int>(s.size()) - 1);
    for (int i = 0; i <= n; ++i) {
        CurveRecord& r = s[static_cast<std::size_t>(i)];
        r.CurveCount = n;
        r.Slot = i;
        r.GateTime = 1.5f * static_cast<float>(i);
        // Only slot 0 gets a non-empty window, so stored record sizes differ within a set;
        // AddCurveSetFields reads the window length for that reason.
        r.GateWindow = i == 0 ? "Blackman-Harris" : "";
        r.PointCount = points;
        r.Title = title + std::to_string(i);
        for (int j = 0; j < points; ++j) {
            r.X[static_cast<std::size_t>(j)] = 20.0f + static_cast<float>(j);
            r.Level[static_cast<std::size_t>(j)] = -0.25f * static_cast<float>(j);
        }
    }
}

} // namespace

// The three variants differ in calibration flag, table length (variant 2 fills it to Capacity),
// curve counts, point counts, text lengths, rate and down-sample factor.
std::unique_ptr<MeasurementDocument> SeedDocument(int variant)
{
    auto d = std::make_unique<MeasurementDocument>();
    Module1::SetDefaultConfiguration(d->FormConfig);
    d->FormConfig.MicCalibrated = variant == 1 ? 0 : 1;
    d->FormMicCalibration.PointCount = variant == 2 ? MicCalibrationTable::Capacity : 40;
    for (int i = 0; i < d->FormMicCalibration.PointCount; ++i)
        d->FormMicCalibration.Frequency[static_cast<std::size_t>(i)] = 500.0f + 10.0f * static_cast<float>(i);
    for (std::size_t i = 0; i < d->SystemSamples.size(); i += 97)
        d->SystemSamples[i] = static_cast<std::int16_t>(i % 30000);
    d->ReferenceSamples[2205] = 30000;
    // Point counts 100, 0 and 1001 for variants 0, 1 and 2; the CSD set gets half of that: 50, 0
    // and 500.
    const int points = variant == 0 ? 100 : variant == 1 ? 0 : 1001;
    addCurves(d->ImpulseCurves, 1 + variant, points, "impulse ");
    addCurves(d->LinearCurves, 2, points, "linear ");
    addCurves(d->LogCurves, 3 * variant, points, "third-octave ");
    addCurves(d->RTCurves, 1, 31, "RT ");
    addCurves(d->PhaseCurves, variant, points, "phase \xb0");
    addCurves(d->CSDCurves, 2, points / 2, "slice ");
    for (int i = 0; i < MeasurementDocument::InfoLineCount; ++i)
        d->FormInfo[static_cast<std::size_t>(i)] = std::string(static_cast<std::size_t>(i * variant), 'x');
    d->FormSampleFrequency = variant == 1 ? 44100 : 48000;
    d->FormDownSampleFactor = variant == 1 ? 64 : 1;
    d->SequentialTrue = variant == 2 ? 1 : 0;
    d->RTControlMode = 1 + variant;
    d->DefinitionTime = 50;
    d->ClarityTime = 80;
    // makeMeasurementBase finds the date by counting its length back from the end of the encoded
    // file, so its length decides that offset.
    d->CreationDate = variant == 0 ? "12/03/2024 10:11:12" : "x";
    return d;
}

namespace {

bool sameRecord(const CurveRecord& a, const CurveRecord& b)
{
    return a.CurveCount == b.CurveCount && a.Slot == b.Slot && a.GateTime == b.GateTime &&
           a.GateWindow == b.GateWindow && a.PointCount == b.PointCount && a.Reserved == b.Reserved &&
           a.Level == b.Level && a.X == b.X && a.Title == b.Title;
}

template <typename Set>
bool sameSet(const Set& a, const Set& b)
{
    return SameCurveSet(a.span(), b.span());
}

// Every stored field (a byte-wise check by encoding would cost a file's
// worth of writes on each refused input). Values, so no NaN may be in `b`.
bool sameStoredFields(const MeasurementDocument& a, const MeasurementDocument& b)
{
    // View records are compared by their encoded bytes rather than field by field.
    Zyl::BinaryWriter va, vb;
    Zyl::WriteAxisGroups(va, a.ViewRecords);
    Zyl::WriteAxisGroups(vb, b.ViewRecords);
    // saved and FormFileName are compared as well, because an accepted read changes them; a
    // refusal must leave them too.
    return a.FormConfig == b.FormConfig && a.FormMicCalibration == b.FormMicCalibration &&
           a.SystemSamples == b.SystemSamples && a.ReferenceSamples == b.ReferenceSamples &&
           a.FormSampleFrequency == b.FormSampleFrequency && a.FormDownSampleFactor == b.FormDownSampleFactor &&
           a.MLSLength == b.MLSLength && a.FormSampleDelay == b.FormSampleDelay && a.MicSpkrDist == b.MicSpkrDist &&
           a.SpeedOfSound == b.SpeedOfSound && a.FormSPLCalibrated == b.FormSPLCalibrated &&
           a.FormRefAverageSPL == b.FormRefAverageSPL && a.FormRefLowAverageSPL == b.FormRefLowAverageSPL &&
           a.RTControlMode == b.RTControlMode && a.DefinitionTime == b.DefinitionTime &&
           a.ClarityTime == b.ClarityTime && a.LFTDGateTime == b.LFTDGateTime && a.LFTDGateType == b.LFTDGateType &&
           a.LFTDTimeSpan == b.LFTDTimeSpan && a.CSDTDGateTime == b.CSDTDGateTime &&
           a.CSDTDGateType == b.CSDTDGateType && a.CSDTDTimeSpan == b.CSDTDTimeSpan && a.FormInfo == b.FormInfo &&
           a.CreationDate == b.CreationDate && a.SequentialTrue == b.SequentialTrue && a.saved == b.saved &&
           a.FormFileName == b.FormFileName && va.bytes() == vb.bytes() && sameSet(a.ImpulseCurves, b.ImpulseCurves) &&
           sameSet(a.LinearCurves, b.LinearCurves) && sameSet(a.LogCurves, b.LogCurves) &&
           sameSet(a.LFCurves, b.LFCurves) && sameSet(a.RTCurves, b.RTCurves) && sameSet(a.ETCCurves, b.ETCCurves) &&
           sameSet(a.PhaseCurves, b.PhaseCurves) && sameSet(a.CSDCurves, b.CSDCurves);
}

} // namespace

void CheckMeasurementFile(const Zyl::Bytes& data)
{
    // The document the input is read into, as it was before. Kept between
    // inputs so each one costs no new megabytes.
    static const std::unique_ptr<MeasurementDocument> pristine = [] {
        auto d = SeedDocument(0);
        d->FormFileName = "untouched.zyl";
        d->saved = 0;
        return d;
    }();
    // The reader writes into this copy directly; an accepted input restores it from pristine at
    // the end, while a refused one must already match pristine.
    static auto doc = std::make_unique<MeasurementDocument>(*pristine);
    static auto again = std::make_unique<MeasurementDocument>();
    static Zyl::Bytes written, rewritten;

    const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(data, *doc);
    if (!r.ok) {
        ZYL_FUZZ_CHECK(r.message == Zyl::MeasurementFileError);
        ZYL_FUZZ_CHECK(!r.cause.isEmpty());
        ZYL_FUZZ_CHECK(sameStoredFields(*doc, *pristine));
        return;
    }
    ZYL_FUZZ_CHECK(r.cause.isEmpty());
    // pristine holds saved 0, so an accepted read is seen to have set it.
    ZYL_FUZZ_CHECK(doc->saved == -1);
    ZYL_FUZZ_CHECK(doc->FormSampleFrequency == 44100 || doc->FormSampleFrequency == 48000);
    ZYL_FUZZ_CHECK(doc->FormDownSampleFactor == 1 || doc->FormDownSampleFactor == 50 ||
                   doc->FormDownSampleFactor == 64);
    ZYL_FUZZ_CHECK(doc->RTControlMode >= 1 && doc->RTControlMode <= 6);
    ZYL_FUZZ_CHECK(doc->FormMicCalibration.PointCount <= MicCalibrationTable::Capacity);

    // Written back and read again: the same fields, so the same bytes
    // (bytes, not values: a stored NaN is no value equal to itself).
    ZYL_FUZZ_CHECK(Zyl::EncodeMeasurementFile(*doc, written));
    const Zyl::MeasurementReadResult r2 = Zyl::DecodeMeasurementFile(written, *again);
    // The writer produces the current layout, so a file it wrote must not read as an earlier one.
    ZYL_FUZZ_CHECK(r2.ok && !r2.earlierLayout);
    // Encoding the re-read document must give the first encoding byte for byte.
    ZYL_FUZZ_CHECK(Zyl::EncodeMeasurementFile(*again, rewritten) && rewritten == written);
    *doc = *pristine;
}

bool SameCurveSet(std::span<const CurveRecord> a, std::span<const CurveRecord> b)
{
    // The four-iterator form of std::equal makes sets of different lengths unequal.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), sameRecord);
}

std::vector<std::int16_t> CdTrack()
{
    std::vector<std::int16_t> track(441001, 0);
    std::uint32_t state = 12345u;
    for (std::size_t i = 0; i < 32768; ++i) {
        // Linear congruential step from seed 12345; each sample is taken from the top 12 bits of
        // the state.
        state = state * 1664525u + 1013904223u;
        track[i] = static_cast<std::int16_t>(static_cast<int>(state >> 20) % 16000 - 8000);
    }
    // Sample i copies sample i % 32768, e.g. sample 32770 equals sample 2, which gives the period
    // of 32768.
    for (std::size_t i = 32768; i < track.size(); ++i)
        track[i] = track[i % 32768];
    return track;
}

// Offsets are relative to each record's start: CurveCount at pos, the window length at pos+12,
// PointCount after the window's bytes, the title length 8+8008 bytes past that. With
// "Blackman-Harris" (15 bytes), PointCount sits at pos+29. pos advances by the stored record size,
// so the next set starts at the right offset.
void AddCurveSetFields(std::span<const CurveRecord> set, std::size_t& pos, std::vector<EditField>& fields)
{
    for (const CurveRecord& r : set) {
        fields.push_back({pos, 4});      // CurveCount
        fields.push_back({pos + 12, 2}); // GateWindow length
        const std::size_t points = pos + 14 + r.GateWindow.size();
        fields.push_back({points, 4});            // PointCount
        fields.push_back({points + 8 + 8008, 2}); // Title length
        pos += Zyl::StoredCurveRecordSize(r);
    }
}

namespace {

// Writes v little-endian and stops at the file's end, so a field near a shortened end is only
// partly written.
void put(Zyl::Bytes& file, std::size_t at, int bytes, std::uint32_t v)
{
    for (int i = 0; i < bytes && at + static_cast<std::size_t>(i) < file.size(); ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

EditBase makeMeasurementBase(int variant)
{
    auto d = SeedDocument(variant);
    EditBase b;
    b.file = Zyl::EncodeMeasurementFile(*d);
    b.fields.push_back({365086, 4}); // calibration point count
    std::size_t pos = Zyl::MeasurementFixedHeadBytes;
    // pos walks the sets and texts in the order given here, so every offset depends on this order
    // matching the file's layout.
    AddCurveSetFields(d->ImpulseCurves, pos, b.fields);
    AddCurveSetFields(d->LinearCurves, pos, b.fields);
    AddCurveSetFields(d->LogCurves, pos, b.fields);
    AddCurveSetFields(d->LFCurves, pos, b.fields);
    AddCurveSetFields(d->RTCurves, pos, b.fields);
    AddCurveSetFields(d->ETCCurves, pos, b.fields);
    AddCurveSetFields(d->PhaseCurves, pos, b.fields);
    AddCurveSetFields(d->CSDCurves, pos, b.fields);
    AddTextFields(d->FormInfo, pos, b.fields);
    // Rate to the waterfall settings: 4-byte fields up to the date.
    const std::size_t date = b.file.size() - d->CreationDate.size();
    // Every 4-byte step between the end of the texts and the date becomes an editable field.
    for (; pos + 4 <= date; pos += 4)
        b.fields.push_back({pos, 4});
    b.fields.push_back({date, 4});
    return b;
}

} // namespace

// Trailing input of fewer than 7 bytes is ignored. Field offsets stay fixed, so after an insertion
// or deletion later edits hit shifted content. `fields` must not be empty, since the index is
// taken modulo its size.
void ApplyEdits(Zyl::Bytes& file, const std::vector<EditField>& fields, const std::uint8_t* data, std::size_t size)
{
    for (std::size_t i = 0; i + 7 <= size; i += 7) {
        const std::uint8_t op = data[i] % 5;
        const EditField& f = fields[(data[i + 1] | (data[i + 2] << 8)) % fields.size()];
        const std::uint32_t v = std::uint32_t(data[i + 3]) | (std::uint32_t(data[i + 4]) << 8) |
                                (std::uint32_t(data[i + 5]) << 16) | (std::uint32_t(data[i + 6]) << 24);
        // Earlier edits may have shortened the file, so the offset is clamped to its end.
        const std::size_t at = std::min(f.at, file.size());
        switch (op) {
        case 0:
            put(file, at, f.bytes, v);
            break;
        case 1:
            // v % 2100 - 16 spans -16..2083 in 32 bits; for v=0 it wraps to 0xFFFFFFF0, which
            // reads as -16 in a 4-byte field.
            put(file, at, f.bytes, (v % 2100) - 16);
            break; // around the bounds 0..1001, 0..8
        case 2:
            // Cuts to at + v % 64 bytes and never grows the file.
            file.resize(std::min(file.size(), at + v % 64));
            break;
        case 3:
            // Inserts 0..299 bytes of 'A'.
            file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), v % 300, std::uint8_t{'A'});
            break;
        case 4:
            // Deletes up to 299 bytes, clipped at the end of the file.
            file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                       file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + v % 300)));
            break;
        }
    }
}

// Each text is stored as a 2-byte length followed by its bytes, so pos moves by 2 + length.
void AddTextFields(std::span<const std::string> texts, std::size_t& pos, std::vector<EditField>& fields)
{
    for (const std::string& text : texts) {
        fields.push_back({pos, 2});
        pos += 2 + text.size();
    }
}

const Zyl::Bytes& EditedFile(const EditBase& base, const std::uint8_t* data, std::size_t size)
{
    // One buffer serves every base; the returned reference is overwritten on the next call.
    static Zyl::Bytes file;
    file = base.file;
    ApplyEdits(file, base.fields, data, size);
    return file;
}

const Zyl::Bytes& EditedMeasurementFile(const std::uint8_t* data, std::size_t size)
{
    // Built once on first use; one base for each of the three seed variants.
    static const std::array<EditBase, SeedDocumentCount> bases = {makeMeasurementBase(0), makeMeasurementBase(1),
                                                                  makeMeasurementBase(2)};
    // Reads data[0] and passes size - 1, so size must be at least 1.
    return EditedFile(bases[data[0] % SeedDocumentCount], data + 1, size - 1);
}

} // namespace ZylFuzz
