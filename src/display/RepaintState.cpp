/*
 * Remembers, across all graph windows, the background and grid colours of the last paint and a
 * colours-changed flag, and turns them with the cursor state into one paint decision. Every call
 * then overwrites the saved colours and clears the caller's pending flag, so only the next call
 * sees a colour change as a change.
 */
#include "display/RepaintState.h"

#include "document/Axes.h"

namespace Module1 {

std::int32_t LastBackColour = 0;
std::int32_t LastGridColour = 0;
std::int32_t ColoursChanged = 0;

} // namespace Module1

namespace Zyl {

PaintChoice TakePaintChoice(int graphShown, bool keyCursorActive, bool mouseCursorActive,
                            std::int32_t& fullRepaintPending, const ColourTableArray& colours,
                            bool clearsColoursChanged)
{
    PaintChoice choice = PaintChoice::Skip;
    // Waterfall views are decided before the cursor test. A cursor move leaves Skip, yet still
    // reaches the resets below.
    if (IsWaterfallView(graphShown)) {
        choice = PaintChoice::Waterfall;
    } else if (!keyCursorActive && !mouseCursorActive) {
        const bool full = colours[1] != Module1::LastBackColour || fullRepaintPending == 1 ||
                          colours[2] != Module1::LastGridColour || Module1::ColoursChanged == 1;
        choice = full ? PaintChoice::Full : PaintChoice::FrameOnly;
    }
    if (clearsColoursChanged)
        Module1::ColoursChanged = 0;
    Module1::LastBackColour = colours[1];
    Module1::LastGridColour = colours[2];
    fullRepaintPending = 0;
    return choice;
}

} // namespace Zyl
