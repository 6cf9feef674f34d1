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

// A promise of the reader under test that did not hold: libFuzzer keeps the
// input that got here as a finding.
#define ZYL_FUZZ_CHECK(cond)                                                                 \
    do {                                                                                     \
        if (!(cond)) {                                                                       \
            std::fprintf(stderr, "%s:%d: promise broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                    \
        }                                                                                    \
    } while (0)

namespace ZylFuzz {

inline Zyl::Bytes BytesOf(const std::uint8_t* data, std::size_t size)
{
    return Zyl::Bytes(data, data + size);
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

} // namespace ZylFuzz
