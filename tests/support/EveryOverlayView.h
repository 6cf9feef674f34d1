#pragma once
// Every view of an overlay document loaded as its window loads it and drawn
// through the renderer into an offscreen image, with the promise the views
// make about what they draw: no curve point is a number that is not
// finite. And one view's analysis run with the overlay's own settings, as
// the next curve of the overlay meets them. Shared by the unit tests and
// the fuzz target that open damaged overlay files. Needs a
// QGuiApplication (fonts).

#include "analysis/WorkArrays.h"
#include "display/PlotSurface.h"
#include "display/ShownViewPicture.h"
#include "overlay/OverlayAnalysis.h"
#include "overlay/OverlayDocument.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayViews.h"

#include "support/EveryView.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <span>
#include <string>

namespace ZylTest {

// The view codes of the overlay window.
inline constexpr int kOverlayViewCodes[] = {1, 2, 3, 4, 6, 7};

// Loads and draws view `code` of `doc`; the first curve point that is not
// finite in the shown curves or the view's set, in words, or "".
inline std::string DrawOverlayView(Overlay::OverlayDocument& doc, int code)
{
    const std::string name = "overlay view " + std::to_string(code);
    doc.GraphShown = code;
    Overlay::LoadGraphics(doc);
    QImage image(400, 300, QImage::Format_RGB32);
    {
        QPainter painter(&image);
        Zyl::PainterSurface surface(painter, QSize(Zyl::PictureWidth, Zyl::PictureHeight), image.rect());
        Zyl::DrawShownViewPicture(surface, Zyl::OverlayPictureSourceOf(doc), Zyl::DefaultColourTable());
    }
    const int set = Overlay::CurveSetOfView(code);
    for (const std::string& bad :
         {FirstNonFinitePoint(doc.CurrentCurves, name + " shown"),
          set < 0 ? std::string() : FirstNonFinitePoint(doc.OverlayCurves[static_cast<std::size_t>(set)], name)})
        if (!bad.empty())
            return bad;
    return {};
}

inline std::string DrawEveryOverlayView(Overlay::OverlayDocument& doc)
{
    for (const int code : kOverlayViewCodes)
        if (std::string bad = DrawOverlayView(doc, code); !bad.empty())
            return bad;
    return {};
}

// Runs the analysis of view `code` with the overlay's settings as they
// stand on the impulse pair `system`, `reference` (441001 samples each) at
// `fs` and `dsf`, into a copy of the view's set, as the overlay's next
// curve would be made; the first curve point of that set that is not
// finite, in words, or "".
inline std::string AnalyseOverlayView(Overlay::OverlayDocument& doc, int code, std::span<const std::int16_t> system,
                                      std::span<const std::int16_t> reference, int fs, int dsf)
{
    const int setIndex = Overlay::CurveSetOfView(code);
    if (setIndex < 0)
        return {};
    OverlayCurveSet set = doc.OverlayCurves[static_cast<std::size_t>(setIndex)];
    Overlay::AnalysisInput in;
    in.system = system;
    in.reference = reference;
    in.config = &doc.OverlayConfig;
    in.fs = fs;
    in.dsf = dsf;
    in.measurement = std::clamp(set[0].CurveCount + 1, 1, Overlay::MaxCurves);
    in.earlierTitles = doc.OverlayCurves[Overlay::ImpulseSet].span();
    in.work = &Analysis::InterfaceWork();
    std::string logTitle;
    switch (setIndex) {
    case Overlay::ImpulseSet:
        Overlay::OverlayImpulse(in, set.span(), "next");
        break;
    case Overlay::LinearSet:
        Overlay::OverlayLinearFrequency(in, set.span(), "next");
        break;
    case Overlay::LogSet:
        Overlay::OverlayLog(in, set.span(), "next", logTitle);
        break;
    case Overlay::LowFrequencySet:
        Overlay::OverlayLF(in, set.span(), "next");
        break;
    case Overlay::EnergyTimeSet:
        Overlay::OverlayETC(in, set.span(), "next");
        break;
    case Overlay::PhaseSet:
        Overlay::OverlayPhase(in, set.span(), "next");
        break;
    default:
        break;
    }
    return FirstNonFinitePoint(set, "overlay view " + std::to_string(code) + " analysed");
}

} // namespace ZylTest
