/*
 * Gives the program-wide Module1 variables their start values, and builds the default colour table
 * with entries 0 through 12. All of these are set at static initialisation; StartDirectory and
 * ActiveWindowCaption start empty, and ActiveMeasurementWindow refers to no window.
 */
#include "document/Module1State.h"

namespace Zyl {

ColourTableArray DefaultColourTable()
{
    // Blue sits in the third byte, so Rgb(0, 0, 255) is 0xFF0000; curve i is entry 2 + i.
    return {
        Rgb(0, 0, 0),       // 0 stored only
        Rgb(192, 192, 192), // 1 background
        Rgb(192, 192, 192), // 2 grid face
        Rgb(0, 0, 255),     // curve 1
        Rgb(0, 255, 0),     // curve 2
        Rgb(0, 255, 255),   // curve 3
        Rgb(255, 0, 0),     // curve 4
        Rgb(255, 0, 255),   // curve 5
        Rgb(255, 255, 0),   // curve 6
        Rgb(0, 0, 0),       // curve 7
        Rgb(128, 128, 128), // curve 8
        Rgb(255, 0, 0),     // curve 9
        Rgb(0, 0, 0),       // curve 10, not stored
    };
}

} // namespace Zyl

namespace Module1 {

Zyl::ColourTableArray ColourTable = Zyl::DefaultColourTable();
std::int32_t SampleFrequency = 48000;
std::int32_t BufferSize = 32768;
std::int32_t PolaritySign = 1;
std::int32_t BuiltTestSignalType = NoTestSignalBuilt;
QString StartDirectory;
std::int32_t MeasurementWindowCount = 0;
std::int32_t OverlayWindowCount = 0;
std::int32_t NewOverlayCount = 0;
std::int32_t NewTestNumber = 0;
std::int32_t SequentialDelaySet = 0;
std::int32_t StopSequential = 0;
Zyl::ActiveWindowReference ActiveMeasurementWindow;
QString ActiveWindowCaption;

} // namespace Module1
