#pragma once
// Every view of a measurement document recalculated as its window does and
// drawn through the renderer into an offscreen image, with the one promise
// the views make about what they draw: no curve point is a number that is
// not finite. Shared by the unit tests and the fuzz target that open
// damaged files. Needs a QGuiApplication (fonts).

#include "analysis/Recalculate.h"
#include "analysis/Waterfall.h"
#include "display/PlotSurface.h"
#include "display/ShownView.h"
#include "display/ShownViewPicture.h"
#include "display/WaterfallRenderer.h"
#include "document/MeasurementDocument.h"
#include "document/NewMeasurementRecalculations.h"
#include "document/ViewTable.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

namespace ZylTest {

// The first point of curves 0..count of `set` that is not finite, in words
// ("linear: curve 1 point 17 level nan"), or "".
inline std::string FirstNonFinitePoint(std::span<const CurveRecord> set, const std::string& name)
{
    if (set.empty())
        return {};
    const int count = std::clamp(set[0].CurveCount, 0, static_cast<int>(set.size()) - 1);
    for (int i = 0; i <= count; ++i) {
        const CurveRecord& r = set[static_cast<std::size_t>(i)];
        const int n = std::clamp(r.PointCount, 0, CurvePointCapacity);
        for (int j = 0; j < n; ++j) {
            const float level = r.Level[static_cast<std::size_t>(j)];
            const float x = r.X[static_cast<std::size_t>(j)];
            if (!std::isfinite(level) || !std::isfinite(x))
                return name + ": curve " + std::to_string(i) + " point " + std::to_string(j) + " level " +
                       std::to_string(level) + " x " + std::to_string(x);
        }
    }
    return {};
}

// Shows and draws view `view` into `image`, from what the document holds
// (a waterfall whose flag is clear is computed first, as its window does).
// The first curve point that is not finite, in words, or "" when every one
// is. A low-frequency window offers no high-frequency waterfall: nothing
// is drawn for it there.
inline std::string DrawView(MeasurementDocument& doc, const Zyl::ViewInfo& view, QImage& image)
{
    const std::string name = "view " + std::to_string(view.code);
    const bool lowFrequency = doc.FormDownSampleFactor > 1;
    doc.GraphShown = view.code;
    if (Zyl::IsWaterfallView(view.code)) {
        if (lowFrequency && Zyl::WaterfallOf(view.code) == Zyl::ViewWaterfall::HighFrequency)
            return {};
        Analysis::RecalculateTDGraphics(doc, view.code);
    } else {
        Zyl::LoadShownView(doc.ViewRecords, doc.ShownViewRecord, view.code, CurveSetOfView(doc, view.code),
                           doc.ShownCurves);
    }
    {
        const Zyl::ColourTableArray colours = Zyl::DefaultColourTable();
        QPainter painter(&image);
        Zyl::PainterSurface surface(painter, QSize(Zyl::PictureWidth, Zyl::PictureHeight), image.rect());
        Zyl::DrawShownViewPicture(surface, doc, colours, [&](Zyl::PlotSurface& s, int code) {
            Zyl::DrawWaterfallPicture(s, doc, code, Zyl::PictureParameters(doc, colours));
        });
    }
    for (const std::string& bad :
         {FirstNonFinitePoint(doc.ShownCurves, name + " shown"), FirstNonFinitePoint(doc.LFTDCurves, name + " LFTD"),
          FirstNonFinitePoint(doc.CSDTDCurves, name + " CSDTD"),
          FirstNonFinitePoint(CurveSetOfView(doc, view.code), name)})
        if (!bad.empty())
            return bad;
    return {};
}

// Every view drawn as DrawView draws it; what it says first, or "".
inline std::string DrawEveryView(MeasurementDocument& doc)
{
    QImage image(400, 300, QImage::Format_RGB32);
    for (const Zyl::ViewInfo& view : Zyl::kMeasurementViews)
        if (std::string bad = DrawView(doc, view, image); !bad.empty())
            return bad;
    return {};
}

// A file just opened, as its window meets it: every view drawn from the
// curves it was stored with (the window recalculates only the impulse
// view on opening), then every view the window offers recalculated (a
// low-frequency window has no linear, decay or reverberation view) and
// drawn again. What DrawEveryView says first, or "".
inline std::string RecalculateAndDrawEveryView(MeasurementDocument& doc)
{
    if (std::string bad = DrawEveryView(doc); !bad.empty())
        return "as stored, " + bad;
    const bool lowFrequency = doc.FormDownSampleFactor > 1;
    Analysis::WorkArrays& work = Analysis::InterfaceWork();
    for (const Zyl::Recalculation which : Zyl::NewMeasurementRecalculations(lowFrequency))
        Analysis::Recalculate(doc, work, which);
    if (!lowFrequency)
        Analysis::Recalculate(doc, work, Zyl::Recalculation::Reverberation);
    // The waterfalls are computed again from the new data.
    doc.LFTDCurves[0].CurveCount = 0;
    doc.CSDTDCurves[0].CurveCount = 0;
    if (std::string bad = DrawEveryView(doc); !bad.empty())
        return "recalculated, " + bad;
    return {};
}

// One view of a file just opened, as its window meets it: drawn from the
// curves it was stored with, then recalculated as its panel's Update does
// and drawn again (a waterfall, which a file does not store, is computed
// from the stored impulse and drawn once).
// `step` picks the view: 0..7 a recalculation and its view, 8 and 9 the
// low- and high-frequency waterfalls; a view the window does not offer
// (a low-frequency window has no linear, decay, reverberation or
// high-frequency waterfall view) is drawn as stored only. What DrawView
// says first, or "".
inline std::string RecalculateAndDrawView(MeasurementDocument& doc, int step)
{
    using Zyl::Recalculation;
    struct Step {
        Recalculation which;
        int code;
        bool fullRangeOnly;
    };
    static constexpr std::array<Step, 8> kSteps = {{
        {Recalculation::Impulse, Zyl::ImpulseView, false},
        {Recalculation::Linear, Zyl::LinearView, true},
        {Recalculation::FractionalOctave, Zyl::FractionalOctaveView, false},
        {Recalculation::LowFrequency, Zyl::LowFrequencyView, false},
        {Recalculation::Reverberation, Zyl::ReverberationView, true},
        {Recalculation::EnergyTime, Zyl::EnergyTimeView, false},
        {Recalculation::Phase, Zyl::PhaseView, false},
        {Recalculation::CumulativeDecay, Zyl::CumulativeDecayView, true},
    }};
    const bool lowFrequency = doc.FormDownSampleFactor > 1;
    const bool waterfall = step >= static_cast<int>(kSteps.size());
    const int code = waterfall ? (step == 8 ? Zyl::LowFrequencyWaterfallView : Zyl::HighFrequencyWaterfallView)
                               : kSteps[static_cast<std::size_t>(step)].code;
    const Zyl::ViewInfo* view = Zyl::FindView(code);
    if (!view)
        return {};
    QImage image(400, 300, QImage::Format_RGB32);
    if (std::string bad = DrawView(doc, *view, image); !bad.empty())
        return (waterfall ? "computed, " : "as stored, ") + bad;
    if (waterfall)
        return {};
    const Step& s = kSteps[static_cast<std::size_t>(step)];
    if (s.fullRangeOnly && lowFrequency)
        return {};
    Analysis::Recalculate(doc, Analysis::InterfaceWork(), s.which);
    if (std::string bad = DrawView(doc, *view, image); !bad.empty())
        return "recalculated, " + bad;
    return {};
}

} // namespace ZylTest
