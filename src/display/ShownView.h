#pragma once
// The data side of putting a view on screen: copying a set into the working set of the shown view, and loading the
// shown view's axis state and curves before the window repaints. Drawing
// and the refresh of the export copy after it are the window's.

#include "document/Axes.h"
#include "document/CurveRecord.h"

#include <span>

namespace Zyl {

// Copies the curves 0..n of `source`, n being its header's CurveCount:
// each copied record gets CurveCount n and the source record's Slot,
// PointCount, Reserved, levels, x values and Title; the header alone also
// gets GateTime and GateWindow. n < 0 copies nothing; records above n in
// the destination are not touched. A count larger than either set holds
// (a damaged file) is cut to the smaller set's last index, and that cut
// count is what the copies carry.
void CopyCurveArray(std::span<const CurveRecord> source, std::span<CurveRecord> destination);

// Before a view is drawn: empties records 0..10 of `shownCurves`, then,
// for the flat views, copies the view's record into `shown`
// (ShownViewRecord) and `viewSet` (the view's curve set, CurveSetOfView
// in document/MeasurementDocument.h) into `shownCurves`. Returns true for those views: the window then draws
// the frame and curves and afterwards copies `shownCurves` into the export
// set. False for the waterfalls and unknown codes, where only the emptying
// happens.
bool LoadShownView(const ViewRecordArray& views, ViewRecord& shown, int graphShown,
                   std::span<const CurveRecord> viewSet, std::span<CurveRecord> shownCurves);

// Before a redraw after a change of limits: for the flat views
// copies the view's record into `shown`; other codes keep it.
// The curves are not reloaded.
void RefreshShownView(const ViewRecordArray& views, ViewRecord& shown, int graphShown);

} // namespace Zyl
