#pragma once
// The repaint values every graph window shares, and the choice a plot
// picture's paint makes with them: a full repaint (background included)
// after the colours changed or the picture was resized, otherwise a
// frame-only one over what the picture already shows; nothing while the
// cursor is being moved, and the waterfall's own drawing on views 11 and
// 12. The colour dialog sets the values when it shows its colours; each
// paint resets them, so the first window to repaint after a colour change
// takes the full repaint and the others find nothing changed.

#include "document/Module1State.h"

#include <cstdint>

namespace Module1 {

// Colour-table entries 1 and 2 as the last paint saw them (0x00BBGGRR), and
// 1 when the colour dialog asks every window for a full repaint. All 0 at
// start, so the first paint is a full one.
extern std::int32_t LastBackColour;
extern std::int32_t LastGridColour;
extern std::int32_t ColoursChanged;

} // namespace Module1

namespace Zyl {

enum class PaintChoice {
    Skip,      // a cursor key or drag is active: draw nothing
    Full,      // DrawGraphFrame, PlotCurves, ShowCursorReadout
    FrameOnly, // RedrawGraphFrame, PlotCurves, ShowCursorReadout
    Waterfall, // the waterfall views draw themselves
};

// Decides one paint of a plot picture from the shared values above. Then,
// whatever the choice, resets them from `colours` and clears
// `fullRepaintPending`, as every paint does; ColoursChanged is cleared
// only when `clearsColoursChanged` (overlay windows leave it set, so every
// one of their paints stays full until a measurement window clears it).
PaintChoice TakePaintChoice(int graphShown, bool keyCursorActive, bool mouseCursorActive,
                            std::int32_t& fullRepaintPending, const ColourTableArray& colours,
                            bool clearsColoursChanged = true);

} // namespace Zyl
