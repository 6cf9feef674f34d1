#pragma once
// Shared by the fuzz targets and the seed writer: the check that stops a
// run on a broken promise, and the documents the program's own writer
// turns into seed files.

#include "document/BinaryIO.h"
#include "document/MeasurementDocument.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct CurveRecord;

// A promise of the reader under test that did not hold: libFuzzer keeps the
// input that got here as a finding.
#define ZYL_FUZZ_CHECK(cond)                                                                                           \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #cond);                            \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)

namespace ZylFuzz {

// The input as the readers take it, in a buffer kept between inputs: a
// fresh megabyte each time would cost more than most readings.
inline const Zyl::Bytes& BytesOf(const std::uint8_t* data, std::size_t size)
{
    static Zyl::Bytes kept;
    kept.assign(data, data + size);
    return kept;
}

// Documents that reach every part of the measurement file: curves in every
// set (0, some and the most points), texts of several lengths, settings
// that the reader replaces. `variant` 0..SeedDocumentCount-1.
inline constexpr int SeedDocumentCount = 3;
std::unique_ptr<MeasurementDocument> SeedDocument(int variant);

// Everything the measurement reader promises for one input: a refusal
// leaves the document as it was and names a cause; an accepted file
// written back reads again to the same bytes.
void CheckMeasurementFile(const Zyl::Bytes& data);

// --- structure-aware inputs: edits to files the program's writers made ---

// A field an edit may hit: a count or setting (4 bytes) or a text length
// (2 bytes), at its offset in the writer's file.
struct EditField {
    std::size_t at;
    int bytes;
};

// The fields of one stored curve set whose records start at `pos` (moved
// past the set): curve count, gate-window length, point count, title length.
void AddCurveSetFields(std::span<const CurveRecord> set, std::size_t& pos, std::vector<EditField>& fields);

// A file of a writer and the fields edits may hit in it.
struct EditBase {
    Zyl::Bytes file;
    std::vector<EditField> fields;
};

// The fields of stored texts (16-bit length and the bytes) from `pos` on
// (moved past them).
void AddTextFields(std::span<const std::string> texts, std::size_t& pos, std::vector<EditField>& fields);

// base.file with the edits of data[0..size) applied (ApplyEdits), in a
// buffer kept between inputs.
const Zyl::Bytes& EditedFile(const EditBase& base, const std::uint8_t* data, std::size_t size);

// Applies an edit script to `file`: edits of 7 bytes each (operation,
// field in 16 bits, value in 32 bits) that set a field, set it to a
// number around the bounds 0..1001 and 0..8, cut the file there, or insert
// or delete bytes there.
void ApplyEdits(Zyl::Bytes& file, const std::vector<EditField>& fields, const std::uint8_t* data, std::size_t size);

// Whether two curve sets hold the same records, field for field.
bool SameCurveSet(std::span<const CurveRecord> a, std::span<const CurveRecord> b);

// A measurement file of the writer (SeedDocument data[0] % SeedDocumentCount)
// with the edits of data[1..size) applied; size >= 1. The buffer is kept
// between inputs.
const Zyl::Bytes& EditedMeasurementFile(const std::uint8_t* data, std::size_t size);

// A test-CD track as the calibration records it: 441001 samples of a
// pseudo-random sequence of period 32768 (energy in every bin, so the
// compensation against it is exact), the same on every call.
std::vector<std::int16_t> CdTrack();

} // namespace ZylFuzz
