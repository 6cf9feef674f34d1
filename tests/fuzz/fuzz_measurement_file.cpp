// The measurement file reader on raw bytes: any file a user might open.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ZylFuzz::CheckMeasurementFile(ZylFuzz::BytesOf(data, size));
    return 0;
}
