// The view table: the rules a new row must keep so that every place that
// decides by the view code sees a consistent view, and the look-ups built
// on it for codes that are no view.

#include "document/MeasurementDocument.h"
#include "document/ViewRecord.h"
#include "document/ViewTable.h"
#include "support/ViewCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <span>
#include <string>

namespace {

using namespace Zyl;

TEST(ViewTable, EveryRowDescribesOneConsistentView)
{
    std::set<int> codes;
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        EXPECT_TRUE(codes.insert(v.code).second) << "code listed twice";
        ASSERT_NE(v.curves, nullptr) << "every view draws a set of the document";
        EXPECT_GE(v.record, 0);
        EXPECT_LT(v.record, kViewRecordCount);
        EXPECT_NE(v.helpContext, 0);
        if (v.limits.y == LimitY::Fixed) {
            EXPECT_LT(v.limits.lowerY, v.limits.upperY);
        }
    }
    // Each record belongs to exactly one flat view; the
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
    // And every view draws a set of its own.
    MeasurementDocument doc;
    std::set<const CurveRecord*> sets;
    for (const ViewInfo& v : kMeasurementViews) {
        const std::span<CurveRecord> set = v.curves(doc);
        ASSERT_FALSE(set.empty()) << v.code;
        EXPECT_TRUE(sets.insert(set.data()).second) << "set shared by view " << v.code;
    }
}

// A window starts each record from its flat view's row: captions, title,
// plot rectangle and a usable scale in both windows. The waterfalls start
// nothing of their own.
TEST(ViewTable, EveryRecordHasItsCaptionsAndDefaults)
{
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        const RecordDefaults& d = v.defaults;
        if (v.waterfall != ViewWaterfall::None) {
            EXPECT_EQ(d.title, nullptr);
            EXPECT_EQ(d.storedPlace, -1);
            continue;
        }
        ASSERT_NE(d.xCaption, nullptr);
        ASSERT_NE(d.yCaption, nullptr);
        ASSERT_NE(d.title, nullptr);
        EXPECT_GT(std::string(d.xCaption).size(), 0u);
        EXPECT_GT(std::string(d.yCaption).size(), 0u);
        EXPECT_GT(std::string(d.title).size(), 0u);
        EXPECT_LT(d.plotLeft, d.plotRight);
        EXPECT_LT(d.plotTop, d.plotBottom);
        for (const RecordScale& scale : {d.measurement, d.overlay}) {
            EXPECT_TRUE(scale.logX == 0 || scale.logX == -1);
            EXPECT_LT(scale.lowerX, scale.upperX);
            EXPECT_LT(scale.lowerY, scale.upperY);
        }
    }
}

// Files keep the stored records' axis groups in a fixed order; the count
// they keep is the table's, apart from the records a window holds.
TEST(ViewTable, StoredRecordsKeepTheFileLayout)
{
    EXPECT_EQ(kStoredViewRecordCount, 8) << "a file's 144 bytes of axis groups";
    const std::array<int, 8> order = {7, 5, 4, 3, 0, 1, 2, 6};
    EXPECT_EQ(kStoredViewOrder, order);
}

// The windows build their view entries and view buttons from these names:
// a name given to two views would leave one of them without its control.
TEST(ViewTable, EveryViewHasAnEntryAndAButtonOfItsOwn)
{
    std::set<std::string> names;
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        const ViewControls& c = v.controls;
        ASSERT_NE(c.entry, nullptr);
        ASSERT_NE(c.button, nullptr);
        EXPECT_TRUE(names.insert(c.entry).second) << c.entry;
        EXPECT_TRUE(names.insert(c.button).second) << c.button;
        ASSERT_NE(c.caption, nullptr);
        ASSERT_NE(c.tip, nullptr);
        ASSERT_NE(c.glyph, nullptr);
        EXPECT_GT(std::string(c.caption).size(), 0u);
        EXPECT_GT(std::string(c.tip).size(), 0u);
        EXPECT_GT(std::string(c.glyph).size(), 0u);
        EXPECT_GT(c.width, 0.0);
        EXPECT_GT(c.menuPlace, 0);
        EXPECT_GT(c.buttonPlace, 0);
    }
    EXPECT_STREQ(FindView(EnergyTimeView)->controls.entry, "EnergyTimeCurves");
    EXPECT_STREQ(FindView(EnergyTimeView)->controls.button, "ETCBut");
}

// A sequential take recomputes the curve set of the view shown: a view
// with a curve set of its own has an update, a waterfall none.
TEST(ViewTable, SequentialTakesRecomputeTheFlatViewsOnly)
{
    for (const ViewInfo& v : kMeasurementViews) {
        SCOPED_TRACE(v.code);
        EXPECT_EQ(v.waterfall != ViewWaterfall::None, v.sequentialUpdate == SequentialUpdate::None);
    }
}

TEST(ViewTable, CodesThatAreNoViewFindNothing)
{
    for (int code : ZylTest::NoViewCodes()) {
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
