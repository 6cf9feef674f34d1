// The overlay file reader, structure-aware: an overlay file is half a
// megabyte of curve points steered by a few counts and text lengths, so the
// input is a list of edits (see ApplyEdits) to the curve counts, text
// lengths, point counts, settings and axis groups of files the program's
// own writer made.
#include "FuzzOverlay.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ZylFuzz::CheckOverlayFile(ZylFuzz::EditedOverlayFile(data, size));
    return 0;
}
