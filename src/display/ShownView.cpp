/*
 * Moves a stored view into the shown view's working state: its scale record into `shown` and a
 * copy of its curve set into the shown curves. Every call reads arrays the caller owns and writes
 * only into the caller's shown record and curves.
 */
#include "display/ShownView.h"

#include "document/CurveSets.h"

#include <algorithm>

namespace Zyl {

void CopyCurveArray(std::span<const CurveRecord> source, std::span<CurveRecord> destination)
{
    if (source.empty() || destination.empty())
        return;
    const std::int64_t lastIndex = static_cast<std::int64_t>(std::min(source.size(), destination.size())) - 1;
    // The header count comes from the set as stored; one beyond the arrays
    // must not walk off them.
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::int64_t>(source[0].CurveCount, lastIndex));
    if (n < 0)
        return;
    for (std::int32_t i = 0; i <= n; ++i) {
        const CurveRecord& from = source[static_cast<std::size_t>(i)];
        CurveRecord& to = destination[static_cast<std::size_t>(i)];
        to.CurveCount = n;
        to.Slot = from.Slot;
        to.PointCount = from.PointCount;
        to.Reserved = from.Reserved;
        to.Level = from.Level;
        to.X = from.X;
        to.Title = from.Title;
    }
    destination[0].GateTime = source[0].GateTime;
    destination[0].GateWindow = source[0].GateWindow;
}

bool LoadShownView(const ViewRecordArray& views, ViewRecord& shown, int graphShown,
                   std::span<const CurveRecord> viewSet, std::span<CurveRecord> shownCurves)
{
    // The emptying comes before the view test, so a waterfall or an unknown code still leaves
    // records 0..10 empty.
    Module1::ClearCurveRecords(shownCurves, 10);
    if (!IsFlatView(graphShown))
        return false;
    LoadViewScale(views[static_cast<std::size_t>(ViewRecordIndex(graphShown))], shown);
    CopyCurveArray(viewSet, shownCurves);
    return true;
}

void RefreshShownView(const ViewRecordArray& views, ViewRecord& shown, int graphShown)
{
    if (!IsFlatView(graphShown))
        return;
    LoadViewScale(views[static_cast<std::size_t>(ViewRecordIndex(graphShown))], shown);
}

} // namespace Zyl
