// A measurement file with a value that is not finite in a stored float
// opens with finite curves in every view: drawn as stored, then
// recalculated and drawn again. One case per group of stored floats, in a
// full-range and a low-frequency window, and the same values put straight
// into a document, which the recalculations meet without the reader.
// Settings far outside every panel's range (slice spacings of 1e38, slice
// counts and delays at the ends of 32 bits) recalculate every view without
// leaving the integers (the sanitizer build aborts on an overflow) and are
// saved back as read.

#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "analysis/SyntheticMeasurement.h"
#include "document/CurveRecord.h"
#include "document/MeasurementFile.h"
#include "document/ViewTable.h"

#include <gtest/gtest.h>

#include "support/EveryView.h"
#include "support/QtTestApp.h"

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace {

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_damaged_file_views", ZylTest::AtExit::Delete);

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An SPL-calibrated, microphone-calibrated measurement whose stored sets
// hold the curves of every view, as a saved window's do.
std::unique_ptr<MeasurementDocument> savedMeasurement(int dsf)
{
    AnalysisTest::Synthetic s;
    s.dsf = dsf;
    s.rtSeconds = dsf > 1 ? 0.8 : 0.4;
    auto doc = AnalysisTest::calibratedDocument(s, 10);
    EXPECT_EQ(ZylTest::RecalculateAndDrawEveryView(*doc), "");
    return doc;
}

// Offsets in an encoded file of `doc`.
struct Layout {
    std::size_t six, waterfall, linearLevel0;
    Layout(const Zyl::Bytes& file, const MeasurementDocument& doc)
    {
        const std::size_t date = file.size() - doc.CreationDate.size();
        waterfall = date - 24;
        six = waterfall - 8 * 18 - 12 - 24;
        std::size_t pos = Zyl::MeasurementFixedHeadBytes;
        for (const CurveRecord& r : doc.ImpulseCurves)
            pos += Zyl::StoredCurveRecordSize(r);
        pos += Zyl::StoredCurveRecordSize(doc.LinearCurves[0]);
        linearLevel0 = pos + 12 + 2 + doc.LinearCurves[1].GateWindow.size() + 8;
    }
};

constexpr std::size_t kConfig = 352802;

struct Case {
    const char* group;
    int dsf;
    std::function<std::size_t(const Layout&)> at;
    float value;
};

TEST(DamagedFileViews, ANonFiniteStoredFloatLeavesEveryCurveFinite)
{
    const Case cases[] = {
        {"SPL level", 1, [](const Layout& l) { return l.six + 8; }, kNaN},
        {"low-frequency SPL level", 64, [](const Layout& l) { return l.six + 12; }, kNaN},
        {"SPL level, infinite", 1, [](const Layout& l) { return l.six + 8; }, kInf},
        {"linear gate time", 1, [](const Layout&) { return kConfig + 4 * 4; }, kNaN},
        {"low-frequency gate time", 64, [](const Layout&) { return kConfig + 4 * 22; }, -kInf},
        {"decay slice spacing", 1, [](const Layout&) { return kConfig + 4 * 10; }, kInf},
        {"psycho-acoustic gate time", 1, [](const Layout&) { return kConfig + 4 * 53; }, kNaN},
        {"shelf level", 1, [](const Layout&) { return kConfig + 4 * 58; }, kInf},
        {"calibration magnitude", 1, [](const Layout&) { return std::size_t{353074 + 4004 + 4 * 3}; }, kNaN},
        {"calibration frequency", 64, [](const Layout&) { return std::size_t{353074 + 4 * 2}; }, kInf},
        {"speed of sound", 1, [](const Layout&) { return std::size_t{365094}; }, kInf},
        {"stored curve level", 1, [](const Layout& l) { return l.linearLevel0; }, kNaN},
        {"waterfall gate time", 64, [](const Layout& l) { return l.waterfall; }, kNaN},
        {"waterfall time span", 1, [](const Layout& l) { return l.waterfall + 20; }, -kInf},
    };
    std::unique_ptr<MeasurementDocument> saved[2] = {savedMeasurement(1), savedMeasurement(64)};
    const Zyl::Bytes files[2] = {Zyl::EncodeMeasurementFile(*saved[0]), Zyl::EncodeMeasurementFile(*saved[1])};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const int k = c.dsf > 1 ? 1 : 0;
        Zyl::Bytes file = files[k];
        const std::size_t at = c.at(Layout(file, *saved[k]));
        std::memcpy(file.data() + at, &c.value, 4);
        auto doc = std::make_unique<MeasurementDocument>();
        const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(file, *doc);
        ASSERT_TRUE(r.ok);
        EXPECT_FALSE(r.notice.isEmpty());
        EXPECT_EQ(ZylTest::RecalculateAndDrawEveryView(*doc), "");
    }
}

// What reaches the recalculations without the reader (the acquisition's
// SPL levels, a settings template): an SPL level that is no finite number,
// or a finite one far outside any measurement, still gives finite curves.
TEST(DamagedFileViews, RecalculationsKeepCurvesFiniteForAnySplLevel)
{
    for (const int dsf : {1, 64})
        for (const float spl : {kNaN, kInf, -kInf, std::numeric_limits<float>::max()}) {
            SCOPED_TRACE(std::to_string(dsf) + " " + std::to_string(spl));
            auto doc = savedMeasurement(dsf);
            doc->FormRefAverageSPL = spl;
            doc->FormRefLowAverageSPL = spl;
            EXPECT_EQ(ZylTest::RecalculateAndDrawEveryView(*doc), "");
        }
}

// Settings a file may hold far outside the ranges of the panels that set
// them: every view is recalculated (the decay and low-frequency views by
// their panels' Update and the sequential update too) with finite curves
// and without an integer leaving its range, and a save writes the stored
// value back as it was read.
TEST(DamagedFileViews, SettingsOutsideEveryPanelsRangeRecalculateEveryViewAndAreKept)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr std::int32_t kMin32 = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax32 = std::numeric_limits<std::int32_t>::max();
    struct Case {
        const char* setting;
        int dsf;
        std::function<void(MeasurementDocument&)> put;
    };
    const Case cases[] = {
        {"decay slice spacing 1e38", 1, [](MeasurementDocument& d) { d.FormConfig.CSDSliceSpacing = 1e38f; }},
        {"decay slice spacing 3.4e38", 1, [](MeasurementDocument& d) { d.FormConfig.CSDSliceSpacing = 3.4e38f; }},
        {"decay slice spacing -1e38", 1, [](MeasurementDocument& d) { d.FormConfig.CSDSliceSpacing = -1e38f; }},
        {"decay slice spacing -max", 1, [](MeasurementDocument& d) { d.FormConfig.CSDSliceSpacing = -kMax; }},
        {"decay slice spacing 0", 1, [](MeasurementDocument& d) { d.FormConfig.CSDSliceSpacing = 0.0f; }},
        {"low-frequency slice spacing 1e38", 64,
         [](MeasurementDocument& d) { d.FormConfig.LowFreqSliceSpacing = 1e38f; }},
        {"low-frequency slice spacing -1e38", 1,
         [](MeasurementDocument& d) { d.FormConfig.LowFreqSliceSpacing = -1e38f; }},
        {"low-frequency slice spacing max", 64,
         [](MeasurementDocument& d) { d.FormConfig.LowFreqSliceSpacing = kMax; }},
        {"slice counts at the ends of 32 bits", 1,
         [](MeasurementDocument& d) {
             d.FormConfig.LowFreqSliceNum = kMin32;
             d.FormConfig.CSDNumSlices = kMax32;
         }},
        {"slice counts at the other ends", 64,
         [](MeasurementDocument& d) {
             d.FormConfig.LowFreqSliceNum = kMax32;
             d.FormConfig.CSDNumSlices = kMin32;
             d.FormConfig.LowFreqSliceSpacing = 1e38f;
         }},
        {"sample delay at the top of 32 bits", 1, [](MeasurementDocument& d) { d.FormSampleDelay = kMax32; }},
        {"sample delay at the bottom of 32 bits", 1, [](MeasurementDocument& d) { d.FormSampleDelay = kMin32; }},
    };
    std::unique_ptr<MeasurementDocument> saved[2] = {savedMeasurement(1), savedMeasurement(64)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        MeasurementDocument& from = *saved[c.dsf > 1 ? 1 : 0];
        auto damaged = std::make_unique<MeasurementDocument>(from);
        c.put(*damaged);
        const Zyl::Bytes file = Zyl::EncodeMeasurementFile(*damaged);
        auto doc = std::make_unique<MeasurementDocument>();
        const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(file, *doc);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(ZylTest::RecalculateAndDrawEveryView(*doc), "");
        // What the panels' Update and a sequential take recalculate.
        Analysis::AlignImpulse(*doc, 20);
        Analysis::AlignImpulse(*doc, -20);
        Analysis::AlignImpulse(*doc, -20);
        for (const int view : {Zyl::CumulativeDecayView, Zyl::LowFrequencyView}) {
            doc->GraphShown = view;
            Analysis::UpdateSequentialGraph(*doc);
            EXPECT_EQ(ZylTest::FirstNonFinitePoint(CurveSetOfView(*doc, view), "sequential"), "");
        }
        // Saved as read: only the shift the impulse panel applied is new.
        doc->FormSampleDelay = damaged->FormSampleDelay;
        EXPECT_EQ(doc->FormConfig, damaged->FormConfig);
    }
}

} // namespace
