// A measurement file with a value that is not finite in a stored float
// opens with finite curves in every view: drawn as stored, then
// recalculated and drawn again. One case per group of stored floats, in a
// full-range and a low-frequency window, and the same values put straight
// into a document, which the recalculations meet without the reader.
// Settings far outside every panel's range (slice spacings of 1e38, slice
// counts and delays at the ends of 32 bits) recalculate every view without
// leaving the integers (the sanitizer build aborts on an overflow) and are
// saved back as read. An overlay file with a value that is not finite in
// any stored float opens with finite curves and a notice, and the next
// curve of each view is analysed with finite settings.

#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "analysis/SyntheticMeasurement.h"
#include "document/CurveRecord.h"
#include "document/MeasurementFile.h"
#include "document/Module1Services.h"
#include "document/ViewTable.h"

#include <gtest/gtest.h>

#include "support/EveryOverlayView.h"
#include "support/EveryView.h"
#include "support/QtTestApp.h"

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>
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

// --- overlay files ---------------------------------------------------------

namespace {

// An overlay as a saved window holds it: three curves of 40 points in every
// stored set but the reverberation one, the default settings.
std::unique_ptr<Overlay::OverlayDocument> savedOverlay()
{
    auto d = std::make_unique<Overlay::OverlayDocument>();
    Module1::SetDefaultConfiguration(d->OverlayConfig);
    Overlay::SetUpGraphics(*d);
    d->CurveCount = 3;
    for (int k = 0; k < Overlay::StoredCurveSets; ++k) {
        if (k == Overlay::ReverberationSet)
            continue;
        auto set = d->OverlayCurves[static_cast<std::size_t>(k)].span();
        for (int i = 0; i <= d->CurveCount; ++i) {
            CurveRecord& r = set[static_cast<std::size_t>(i)];
            r.CurveCount = d->CurveCount;
            r.Slot = i;
            r.GateTime = 20.0f;
            r.PointCount = i == 0 ? 0 : 40;
            r.Title = "curve " + std::to_string(i);
            for (int j = 0; j < r.PointCount; ++j) {
                r.X[static_cast<std::size_t>(j)] = 20.0f * static_cast<float>(j + 1);
                r.Level[static_cast<std::size_t>(j)] = 80.0f + static_cast<float>(i + j % 5);
            }
        }
    }
    return d;
}

// The floats of the settings block.
constexpr float MeasurementConfig::*kSettingsFloats[] = {
    &MeasurementConfig::ImpulseGateTime, &MeasurementConfig::LinearGateTime,   &MeasurementConfig::CSDGateTime,
    &MeasurementConfig::CSDSliceSpacing, &MeasurementConfig::LowFreqGateTime,  &MeasurementConfig::LowFreqSliceSpacing,
    &MeasurementConfig::PhaseGateTime,   &MeasurementConfig::PsycLFResolution, &MeasurementConfig::PsycGateTime,
    &MeasurementConfig::ShelfLevel,      &MeasurementConfig::Aperature,        &MeasurementConfig::AverageType,
};

} // namespace

TEST(DamagedFileViews, AnOverlayWithANonFiniteStoredFloatOpensWithFiniteCurvesAndANotice)
{
    struct Case {
        std::string place;
        std::function<void(Overlay::OverlayDocument&, float)> put;
        // Checks what took the value's place.
        std::function<bool(const Overlay::OverlayDocument&)> replaced;
        const char* noticePart;
    };
    std::vector<Case> cases;
    MeasurementConfig defaults;
    Module1::SetDefaultConfiguration(defaults);
    for (std::size_t f = 0; f < std::size(kSettingsFloats); ++f) {
        const auto field = kSettingsFloats[f];
        cases.push_back(
            {"settings float " + std::to_string(f),
             [field](Overlay::OverlayDocument& d, float v) { d.OverlayConfig.*field = v; },
             [field, defaults](const Overlay::OverlayDocument& d) { return d.OverlayConfig.*field == defaults.*field; },
             "the default is used"});
    }
    for (int k = 0; k < Overlay::StoredCurveSets; ++k) {
        const auto set = static_cast<std::size_t>(k);
        // The reverberation set is stored empty: its damage lies past the count.
        const std::size_t j = k == Overlay::ReverberationSet ? 0 : 7;
        const float heldLevel = k == Overlay::ReverberationSet ? 0.0f : 83.0f;
        const float heldX = k == Overlay::ReverberationSet ? 0.0f : 20.0f * 7.0f;
        cases.push_back({"level in set " + std::to_string(k),
                         [set, j](Overlay::OverlayDocument& d, float v) { d.OverlayCurves[set][2].Level[j] = v; },
                         [set, j, heldLevel](const Overlay::OverlayDocument& d) {
                             return d.OverlayCurves[set][2].Level[j] == heldLevel;
                         },
                         "curve value"});
        cases.push_back(
            {"x value in set " + std::to_string(k),
             [set, j](Overlay::OverlayDocument& d, float v) { d.OverlayCurves[set][2].X[j] = v; },
             [set, j, heldX](const Overlay::OverlayDocument& d) { return d.OverlayCurves[set][2].X[j] == heldX; },
             "curve value"});
    }
    cases.push_back({"first level of a curve",
                     [](Overlay::OverlayDocument& d, float v) { d.OverlayCurves[Overlay::LinearSet][1].Level[0] = v; },
                     [](const Overlay::OverlayDocument& d) {
                         const CurveRecord& r = d.OverlayCurves[Overlay::LinearSet][1];
                         return r.Level[0] == r.Level[1];
                     },
                     "curve value"});
    cases.push_back(
        {"gate time of a curve",
         [](Overlay::OverlayDocument& d, float v) { d.OverlayCurves[Overlay::PhaseSet][0].GateTime = v; },
         [](const Overlay::OverlayDocument& d) { return d.OverlayCurves[Overlay::PhaseSet][0].GateTime == 0.0f; },
         "curve value"});

    // The impulse pair the next curve of the overlay would be made from.
    AnalysisTest::Synthetic synthetic;
    synthetic.rtSeconds = 0.4;
    const auto measurement = AnalysisTest::calibratedDocument(synthetic, 10);
    std::vector<std::int16_t> system(Overlay::SampleCount, 0), reference(Overlay::SampleCount, 0);
    std::copy(measurement->SystemSamples.begin(), measurement->SystemSamples.end(), system.begin());
    std::copy(measurement->ReferenceSamples.begin(), measurement->ReferenceSamples.end(), reference.begin());

    const auto saved = savedOverlay();
    for (const Case& c : cases)
        for (const float v : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(c.place + " " + std::to_string(v));
            auto damaged = std::make_unique<Overlay::OverlayDocument>(*saved);
            c.put(*damaged, v);
            const Zyl::Bytes file = Overlay::EncodeOverlayFile(*damaged);
            auto doc = std::make_unique<Overlay::OverlayDocument>();
            const Overlay::OverlayReadResult r = Overlay::DecodeOverlayFile(file, *doc);
            ASSERT_TRUE(r.ok);
            EXPECT_TRUE(r.notice.contains(QLatin1String(c.noticePart))) << r.notice.toStdString();
            EXPECT_TRUE(c.replaced(*doc));
            for (const auto field : kSettingsFloats)
                EXPECT_TRUE(std::isfinite(doc->OverlayConfig.*field));
            for (int k = 0; k < Overlay::StoredCurveSets; ++k)
                for (const CurveRecord& rec : doc->OverlayCurves[static_cast<std::size_t>(k)]) {
                    EXPECT_TRUE(std::isfinite(rec.GateTime));
                    EXPECT_TRUE(
                        std::all_of(rec.Level.begin(), rec.Level.end(), [](float x) { return std::isfinite(x); }));
                    EXPECT_TRUE(std::all_of(rec.X.begin(), rec.X.end(), [](float x) { return std::isfinite(x); }));
                }
            EXPECT_EQ(ZylTest::DrawEveryOverlayView(*doc), "");
            if (c.place.starts_with("settings")) {
                for (const int code : ZylTest::kOverlayViewCodes)
                    EXPECT_EQ(ZylTest::AnalyseOverlayView(*doc, code, system, reference, 44100, 1), "");
            }
            // Saved finite: read again, nothing more is replaced.
            const Zyl::Bytes written = Overlay::EncodeOverlayFile(*doc);
            auto again = std::make_unique<Overlay::OverlayDocument>();
            const Overlay::OverlayReadResult r2 = Overlay::DecodeOverlayFile(written, *again);
            ASSERT_TRUE(r2.ok);
            EXPECT_EQ(r2.notice, QString());
            EXPECT_EQ(Overlay::EncodeOverlayFile(*again), written);
        }
}

} // namespace
