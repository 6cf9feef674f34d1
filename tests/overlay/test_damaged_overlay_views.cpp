// An overlay file with a value that is not finite in any stored float (the
// twelve floats of its settings block, a curve's level, x value or gate
// time in each stored set) opens with finite values in their place and a
// notice; every view is drawn with finite curves, the next curve of each
// view is analysed with the settings as read, and the file saved again
// reads with nothing more to replace.

#include "analysis/SyntheticMeasurement.h"
#include "document/Module1Services.h"
#include "overlay/OverlayDocument.h"

#include <gtest/gtest.h>

#include "support/EveryOverlayView.h"
#include "support/QtTestApp.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Held only for the side effect of Install, which runs during static initialisation before any
// test here; the pointer itself is never read, hence maybe_unused.
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_damaged_overlay_views", ZylTest::AtExit::Delete);

// Every case below runs three times: with NaN, with this value and with its negation. Each damage
// is therefore tried as a quiet NaN and as both infinities.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// An overlay as a saved window holds it: three curves of 40 points in every
// stored set but the reverberation one, the default settings.
std::unique_ptr<Overlay::OverlayDocument> savedOverlay()
{
    // Starts from default settings and set-up graphics, as a fresh window would, before any curve
    // is filled in.
    auto d = std::make_unique<Overlay::OverlayDocument>();
    Module1::SetDefaultConfiguration(d->OverlayConfig);
    Overlay::SetUpGraphics(*d);
    d->CurveCount = 3;
    for (int k = 0; k < Overlay::StoredCurveSets; ++k) {
        if (k == Overlay::ReverberationSet)
            continue;
        auto set = d->OverlayCurves[static_cast<std::size_t>(k)].span();
        // Record 0 of each set is its header and holds no points. Records 1..CurveCount are the
        // curves, so the loop runs CurveCount + 1 times.
        for (int i = 0; i <= d->CurveCount; ++i) {
            CurveRecord& r = set[static_cast<std::size_t>(i)];
            r.CurveCount = d->CurveCount;
            r.Slot = i;
            r.GateTime = 20.0f;
            r.PointCount = i == 0 ? 0 : 40;
            r.Title = "curve " + std::to_string(i);
            for (int j = 0; j < r.PointCount; ++j) {
                // Points sit at 20, 40, … 800 along x. The level cycles with j % 5, so record 2
                // holds 80 + 2 + 2 = 84 at point 7 and 83 at point 6.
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

TEST(DamagedOverlayViews, ANonFiniteStoredFloatIsReplacedWithANoticeAndLeavesEveryCurveFinite)
{
    struct Case {
        std::string place;
        std::function<void(Overlay::OverlayDocument&, float)> put;
        // Checks what took the value's place.
        std::function<bool(const Overlay::OverlayDocument&)> replaced;
        const char* noticePart;
    };
    std::vector<Case> cases;
    // Filled the same way savedOverlay fills its settings, so a replaced settings float must read
    // back exactly as the default it started from.
    MeasurementConfig defaults;
    Module1::SetDefaultConfiguration(defaults);
    for (std::size_t f = 0; f < std::size(kSettingsFloats); ++f) {
        const auto field = kSettingsFloats[f];
        // The pointer to member is captured by value, so each lambda pair writes and then checks
        // the same one of the twelve fields.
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
        // 83 and 140 are what point 6 of record 2 holds (80 + 2 + 6 % 5 and 20 × 7), while point 7
        // held 84 and 160. These cases therefore expect a damaged point to take the value of the
        // point before it. The empty reverberation record expects 0.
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
                         // Point 0 has no point before it, so this case expects it to take point
                         // 1's level instead.
                         const CurveRecord& r = d.OverlayCurves[Overlay::LinearSet][1];
                         return r.Level[0] == r.Level[1];
                     },
                     "curve value"});
    // The damaged gate time sits in the phase set's header record and is expected to read back as
    // 0, not as the 20 it was saved with.
    cases.push_back(
        {"gate time of a curve",
         [](Overlay::OverlayDocument& d, float v) { d.OverlayCurves[Overlay::PhaseSet][0].GateTime = v; },
         [](const Overlay::OverlayDocument& d) { return d.OverlayCurves[Overlay::PhaseSet][0].GateTime == 0.0f; },
         "curve value"});

    // The impulse pair the next curve of the overlay would be made from.
    AnalysisTest::Synthetic synthetic;
    synthetic.rtSeconds = 0.4;
    const auto measurement = AnalysisTest::calibratedDocument(synthetic, 10);
    // Both buffers hold SampleCount samples. The measurement's samples fill their start and the
    // rest stays zero.
    std::vector<std::int16_t> system(Overlay::SampleCount, 0), reference(Overlay::SampleCount, 0);
    std::copy(measurement->SystemSamples.begin(), measurement->SystemSamples.end(), system.begin());
    std::copy(measurement->ReferenceSamples.begin(), measurement->ReferenceSamples.end(), reference.begin());

    // Built once. Each run below damages its own copy, so no damage carries into the next case or
    // value.
    const auto saved = savedOverlay();
    for (const Case& c : cases)
        for (const float v : {kNaN, kInf, -kInf}) {
            SCOPED_TRACE(c.place + " " + std::to_string(v));
            auto damaged = std::make_unique<Overlay::OverlayDocument>(*saved);
            c.put(*damaged, v);
            // The damage travels through encoding and decoding, so it is the reader that must find
            // it and replace it.
            const Zyl::Bytes file = Overlay::EncodeOverlayFile(*damaged);
            auto doc = std::make_unique<Overlay::OverlayDocument>();
            const Overlay::OverlayReadResult r = Overlay::DecodeOverlayFile(file, *doc);
            // A non-finite float is no reason to refuse the file: the read must succeed.
            ASSERT_TRUE(r.ok);
            EXPECT_TRUE(r.notice.contains(QLatin1String(c.noticePart))) << r.notice.toStdString();
            EXPECT_TRUE(c.replaced(*doc));
            // Every float is checked, not only the damaged one, and every record of every set,
            // counted or not. A replacement that spreads damage elsewhere fails here too.
            for (const auto field : kSettingsFloats)
                EXPECT_TRUE(std::isfinite(doc->OverlayConfig.*field));
            for (int k = 0; k < Overlay::StoredCurveSets; ++k)
                for (const CurveRecord& rec : doc->OverlayCurves[static_cast<std::size_t>(k)]) {
                    EXPECT_TRUE(std::isfinite(rec.GateTime));
                    EXPECT_TRUE(
                        std::all_of(rec.Level.begin(), rec.Level.end(), [](float x) { return std::isfinite(x); }));
                    EXPECT_TRUE(std::all_of(rec.X.begin(), rec.X.end(), [](float x) { return std::isfinite(x); }));
                }
            // The test takes an empty string from the helper to mean that every view was drawn
            // without complaint.
            EXPECT_EQ(ZylTest::DrawEveryOverlayView(*doc), "");
            // The analyses run only for the settings cases; the curve cases are checked by drawing
            // alone.
            if (c.place.starts_with("settings")) {
                for (const int code : ZylTest::kOverlayViewCodes)
                    EXPECT_EQ(ZylTest::AnalyseOverlayView(*doc, code, system, reference, 44100, 1), "");
            }
            // Saved finite: read again, nothing more is replaced.
            const Zyl::Bytes written = Overlay::EncodeOverlayFile(*doc);
            // The second read must give no notice, and a third encoding must match the second byte
            // for byte, so the replacements are stable.
            auto again = std::make_unique<Overlay::OverlayDocument>();
            const Overlay::OverlayReadResult r2 = Overlay::DecodeOverlayFile(written, *again);
            ASSERT_TRUE(r2.ok);
            EXPECT_EQ(r2.notice, QString());
            EXPECT_EQ(Overlay::EncodeOverlayFile(*again), written);
        }
}

} // namespace
