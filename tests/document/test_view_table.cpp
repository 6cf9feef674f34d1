// The view table: the rules a new row must keep so that every place that
// decides by the view code sees a consistent view, and the look-ups built
// on it for codes that are no view.

#include "document/ViewRecord.h"
#include "document/ViewTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace Zyl;

TEST(ViewTable, EveryRowDescribesOneConsistentView)
{
    std::set<int> codes;
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        EXPECT_TRUE(codes.insert(v.code).second) << "code listed twice";
        // A view draws either a curve set of its own or a waterfall.
        EXPECT_NE(v.curves == ViewCurveSet::None, v.waterfall == ViewWaterfall::None);
        EXPECT_GE(v.record, 0);
        EXPECT_LT(v.record, kViewRecordCount);
        EXPECT_NE(v.helpContext, 0);
        if (v.limits.y == LimitY::Fixed) {
            EXPECT_LT(v.limits.lowerY, v.limits.upperY);
        }
    }
    // Each of the eight records belongs to exactly one flat view; the
    // waterfalls borrow the record of a flat one.
    std::set<int> flatRecords;
    for (const ViewInfo& v : kMeasurementViews) {
        if (v.waterfall == ViewWaterfall::None) {
            EXPECT_TRUE(flatRecords.insert(v.record).second) << v.code;
        }
    }
    EXPECT_EQ(flatRecords.size(), static_cast<std::size_t>(kViewRecordCount));
    for (const ViewInfo& v : kMeasurementViews) {
        if (v.waterfall != ViewWaterfall::None) {
            EXPECT_TRUE(flatRecords.count(v.record)) << v.code;
        }
    }
}

// The windows build their view entries and view buttons from these names:
// a name given to two views would leave one of them without its control.
TEST(ViewTable, EveryViewHasAnEntryAndAButtonOfItsOwn)
{
    std::set<std::string> names;
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        ASSERT_NE(v.entry, nullptr);
        ASSERT_NE(v.button, nullptr);
        EXPECT_TRUE(names.insert(v.entry).second) << v.entry;
        EXPECT_TRUE(names.insert(v.button).second) << v.button;
    }
    EXPECT_STREQ(FindView(EnergyTimeView)->entry, "EnergyTimeCurves");
    EXPECT_STREQ(FindView(EnergyTimeView)->button, "ETCBut");
}

// A sequential take recomputes the curve set of the view shown: a view
// with a curve set of its own has an update, a waterfall none.
TEST(ViewTable, SequentialTakesRecomputeTheFlatViewsOnly)
{
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        EXPECT_EQ(v.curves == ViewCurveSet::None, v.sequentialUpdate == SequentialUpdate::None);
    }
}

TEST(ViewTable, CodesThatAreNoViewFindNothing)
{
    for (int code : {-1, 0, 8, 9, 13, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FindView(code), nullptr);
        EXPECT_EQ(ViewRecordIndex(code), -1);
        EXPECT_FALSE(IsFlatView(code));
        EXPECT_FALSE(IsWaterfallView(code));
        EXPECT_EQ(WaterfallOf(code), ViewWaterfall::None);
    }
    EXPECT_EQ(WaterfallOf(HighFrequencyWaterfallView), ViewWaterfall::HighFrequency);
    EXPECT_EQ(WaterfallOf(LowFrequencyWaterfallView), ViewWaterfall::LowFrequency);
}

// The panel tests run in row order and a panel's recalculation may switch
// the view: the order of the rows is part of the behaviour.
TEST(ViewTable, PanelsAreTestedInTheirFixedOrder)
{
    const int order[] = {6, 10, 1, 2, 4, 5, 3, 7, 12, 11};
    ASSERT_EQ(std::size(order), kMeasurementViews.size());
    for (std::size_t i = 0; i < kMeasurementViews.size(); ++i)
        EXPECT_EQ(kMeasurementViews[i].code, order[i]) << i;
}

} // namespace
