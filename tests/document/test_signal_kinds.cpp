// The test-signal kinds: the rules a new row must keep, and the look-ups
// for codes that are no kind (among them "nothing built").

#include "document/Module1State.h"
#include "document/TestSignalKinds.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace {

using namespace Zyl;

TEST(TestSignalKinds, EveryRowDescribesOneDistinctKind)
{
    std::set<std::string_view> options, names, leads, questions;
    for (std::size_t i = 0; i < kTestSignalKinds.size(); ++i) {
        const TestSignalKindInfo& k = kTestSignalKinds[i];
        const bool sweep = DesignOf(k).family != Velk::PeriodFamily::Sequence;
        SCOPED_TRACE(k.code);
        // The code indexes the row and the acquisition window's option.
        EXPECT_EQ(static_cast<std::size_t>(k.code), i);
        EXPECT_EQ(FindTestSignalKind(k.code), &k);
        EXPECT_TRUE(options.insert(k.option).second);
        EXPECT_TRUE(names.insert(k.name).second);
        EXPECT_TRUE(leads.insert(k.periodLead).second);
        EXPECT_TRUE(k.periodLead.ends_with(" T = "));
        EXPECT_TRUE(questions.insert(k.question).second);
        EXPECT_TRUE(k.question.ends_with(" ?"));
        EXPECT_EQ(DesignOf(k).code, k.code);
        // A kind without a fixed correction derives its low band from the
        // built signals' spectrum, which only a sweep's shape gives.
        if (!k.lowBandCorrectionDb) {
            EXPECT_TRUE(sweep);
        }
        EXPECT_EQ(LowBandCorrectionDb(k.code), k.lowBandCorrectionDb);
        EXPECT_EQ(IsSweepKind(k.code), sweep);
    }
}

TEST(TestSignalKinds, CodesThatAreNoKindFindNothing)
{
    const auto past = static_cast<std::int32_t>(kTestSignalKinds.size());
    for (std::int32_t code : {-1, past, past + 1, Module1::NoTestSignalBuilt}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(FindTestSignalKind(code), nullptr);
        EXPECT_FALSE(IsSweepKind(code));
        EXPECT_FALSE(LowBandCorrectionDb(code).has_value());
    }
}

} // namespace
