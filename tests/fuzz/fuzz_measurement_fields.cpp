// The measurement file reader, structure-aware. A file is 800 KB of which
// nearly all is samples and curve levels, so random bytes rarely reach the
// counts and texts that steer the reader. Here the input is a list of
// edits to the counts, text lengths and settings of files the program's
// own writer made: set a field, set it to a small number, cut the file
// there, or insert or delete bytes there.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    ZylFuzz::CheckMeasurementFile(ZylFuzz::EditedMeasurementFile(data, size));
    return 0;
}
