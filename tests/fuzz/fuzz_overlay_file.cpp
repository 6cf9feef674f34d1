// The overlay file reader on raw bytes: any file a user might open as an
// overlay.
#include "FuzzOverlay.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZylFuzz::CheckOverlayFile(ZylFuzz::BytesOf(data, size));
    return 0;
}
