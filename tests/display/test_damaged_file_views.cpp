// A measurement file with a value that is not finite in a stored float
// opens with finite curves in every view: drawn as stored, then
// recalculated and drawn again. One case per group of stored floats, in a
// full-range and a low-frequency window, and the same values put straight
// into a document, which the recalculations meet without the reader.

#include "analysis/SyntheticMeasurement.h"
#include "document/CurveRecord.h"
#include "document/MeasurementFile.h"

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

} // namespace
