#pragma once
// The picture of a graph window's shown view, as Copy and Print hand it
// on: the view drawn by the graph renderer in its picture profile (1600
// x 1200 logical units, the 1200 x 1200 plot square white, the information
// lines in the strip right of it), built afresh from the document on every
// command, so it always shows what the window shows.
//
// The picture is drawn once into a QPicture; the clipboard's SVG and bitmap
// and the printed page are all played from it.
//
// The window's own view records are not changed: the drawing works on a
// copy of ShownViewRecord. The curves drawn are the document's ShownCurves
// (on a log axis the renderer lifts x values below 1 to 1 in them, as the
// screen drawing already did).

#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "document/Module1State.h"

#include <QByteArray>
#include <QImage>
#include <QPicture>

#include <functional>
#include <span>
#include <string>
#include <vector>

class MeasurementDocument;

namespace Zyl {

inline constexpr int PictureWidth = 1600;
inline constexpr int PictureHeight = 1200;

// The web-address caption at (800, 1160).
inline constexpr const char* PictureWebCaption = "https://zyl-acoustics.org";

// Draws a waterfall view into the picture's logical window; the
// picture adds the information lines after it.
using WaterfallPictureDrawer = std::function<void(PlotSurface& surface, int viewCode)>;

// What the picture of a window shows: its working record and curves, the
// view code, the PsycOnOff that decides the gate text, its information
// lines and the legend variant. The record is only read (the drawing works
// on a copy); the curves may get their log-axis lift, as on screen.
struct ViewPictureSource {
    const ViewRecord* record = nullptr; // the shown view's working record
    std::span<CurveRecord> curves;      // the shown curves
    std::int32_t graphShown = 0;
    std::int32_t psycOnOff = 0;
    std::vector<std::string> informationLines; // FormInfo 0..10
    // The overlay's legend: "Gate Window:" on the fractional-octave view too.
    bool gateWindowLabelOnView3 = false;
};
// The source of a measurement window's picture.
ViewPictureSource PictureSourceOf(MeasurementDocument& doc);
// The source of an overlay window's picture, from its document (an
// Overlay::OverlayDocument, taken by its members so that the display
// core needs no overlay header): its working record and curves, the
// view shown, its PsycOnOff and information lines, the overlay's legend.
template <typename OverlayDocument>
ViewPictureSource OverlayPictureSourceOf(OverlayDocument& d)
{
    ViewPictureSource s;
    s.record = &d.CurrentView;
    s.curves = d.CurrentCurves;
    s.graphShown = d.GraphShown;
    s.psycOnOff = d.OverlayConfig.PsycOnOff;
    s.informationLines.assign(d.FormInfo.begin(), d.FormInfo.end());
    s.gateWindowLabelOnView3 = true;
    return s;
}

// The renderer parameters of the picture: the picture profile with the web
// caption, the colours, the shown view's code, PsycOnOff and the
// information lines FormInfo 0..10.
RenderParameters PictureParameters(const ViewPictureSource& source, const ColourTableArray& colours);
RenderParameters PictureParameters(const MeasurementDocument& doc, const ColourTableArray& colours);

// The whole picture onto `surface`: for the two-dimensional views frame,
// curves, information lines, legend and gate text; for the waterfalls what
// `waterfall` draws (nothing when it is empty), then the information lines.
void DrawShownViewPicture(PlotSurface& surface, const ViewPictureSource& source, const ColourTableArray& colours,
                          const WaterfallPictureDrawer& waterfall = {});
void DrawShownViewPicture(PlotSurface& surface, MeasurementDocument& doc, const ColourTableArray& colours,
                          const WaterfallPictureDrawer& waterfall = {});

// The same recorded into a QPicture whose logical window is 0..1600 by
// 0..1200 (one logical unit a picture unit). The surface handed to
// `waterfall` is a WaterfallSurface (display/WaterfallRenderer.h), so the
// slices are recorded as polygons.
QPicture RecordShownViewPicture(const ViewPictureSource& source, const ColourTableArray& colours,
                                const WaterfallPictureDrawer& waterfall = {});
QPicture RecordShownViewPicture(MeasurementDocument& doc, const ColourTableArray& colours,
                                const WaterfallPictureDrawer& waterfall = {});

// Plays `picture` stretched onto `target` of the painter's device.
void PlayPicture(QPainter& painter, const QPicture& picture, const QRectF& target);

// The picture as an SVG document (view box 0 0 1600 1200, 160 x 120 mm) and
// as a 1600 x 1200 bitmap on white.
QByteArray PictureToSvg(const QPicture& picture);
QImage PictureToImage(const QPicture& picture);

} // namespace Zyl
