#pragma once
// Shared by the overlay fuzz targets and the seed writer: overlay
// documents the program's writer turns into seed files, and what the
// overlay file reader promises for one input.

#include "document/BinaryIO.h"
#include "overlay/OverlayDocument.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace ZylFuzz {

// Overlays that reach every part of the file: curves in every stored set
// (none, some and all eight), texts of several lengths, axis limits of
// their own. `variant` 0..SeedOverlayCount-1.
inline constexpr int SeedOverlayCount = 2;
std::unique_ptr<Overlay::OverlayDocument> SeedOverlay(int variant);

// Whether everything an overlay file stores, and what reading one sets,
// is the same in both.
bool SameOverlayStoredFields(const Overlay::OverlayDocument& a, const Overlay::OverlayDocument& b);

// A refused file leaves the overlay as it was and says why; an accepted
// one holds counts within their bounds and, written back, reads again to
// the same bytes.
void CheckOverlayFile(const Zyl::Bytes& data);

// An overlay file of the writer (SeedOverlay data[0] % SeedOverlayCount)
// with the edits of data[1..size) applied (see ApplyEdits); size >= 1.
// The buffer is kept between inputs.
const Zyl::Bytes& EditedOverlayFile(const std::uint8_t* data, std::size_t size);

} // namespace ZylFuzz
