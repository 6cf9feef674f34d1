#pragma once
// The data side of the overlay window's drawing: its default view records,
// which record and curve set each view code shows (by the overlay's view
// table, overlay/OverlayViews.h), the view titles taken from the overlay's
// settings, and the two axis-limit members with their tables. The drawing itself is the graph renderer's (display/);
// this file only prepares CurrentView and CurrentCurves of the document.

#include "overlay/OverlayDocument.h"

#include <cstdint>

namespace Overlay {

// The default records of every view with a record of its own, SetAllAxisLimits(20, 20000, 70,
// 100, log) on the view shown now, then the impulse view: GraphShown ImpulseView,
// record 0 in CurrentView and the impulse curves of the file read last in
// CurrentCurves.
void SetUpGraphics(OverlayDocument& doc);

// Prepares the shown view (LoadGraphics): CurrentCurves emptied; for codes
// 1, 2, 3, 4, 6 and 7 (7 only with TwoChannel 1 in OverlayConfig) the
// energy-time or fractional-octave title set from the flags, the record
// loaded into CurrentView and the view's set copied into CurrentCurves.
// False when the code shows nothing (CurrentView then keeps the last view).
bool LoadGraphics(OverlayDocument& doc);

// Limit changes of the shown view's record, each by its own column of the
// overlay's view table (overlay/OverlayViews.h), loaded into CurrentView;
// nothing drawn. A view without an entry changes nothing.
void SetAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                   std::int32_t upperY, bool log);
void SetAllAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                      std::int32_t upperY, bool log);

// Before a redraw after a change of limits: the shown view's record into
// CurrentView for the flat views from the impulse to the phase view; other
// codes keep it. Curves not reloaded.
void RefreshView(OverlayDocument& doc);

// The shown view's record: each flat view its own (the impulse to the
// phase view records 0..6, cumulative decay 7), the high-frequency
// waterfall the cumulative decay's; the phase view reads -180..180 for y;
// other codes give 0.
std::int32_t LowerX(const OverlayDocument& doc);
std::int32_t UpperX(const OverlayDocument& doc);
std::int32_t LowerY(const OverlayDocument& doc);
std::int32_t UpperY(const OverlayDocument& doc);
std::int16_t GetLog(const OverlayDocument& doc);

// Help context of a view of the overlay, 0 for none.
std::int32_t HelpContextOfView(std::int32_t graphShown);

} // namespace Overlay
