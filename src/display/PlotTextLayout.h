#pragma once
// Where the screen renderer puts its texts on a plot too small to show
// them as designed (tiled windows, a window made small): each text at the
// least readable size (ReadableFont) or left out whole, never cut by the
// window's edge, over the plot, over an axis tick or on another text.
// Fewer texts that read beat all of them squeezed or piled up.
//
// Where the designed font still reads (compact() false) nothing here is
// used and every text keeps its designed place; the picture, which has no
// least size, always does.
//
// Texts are offered in order of importance and each takes the first of
// its places that is free, so the same record and curve set always give
// the same layout: the legend redrawn alone (the cursor's ticks) lands
// where the full drawing put it, as long as it is laid after the same
// frame texts (LayHeaderNeighbours).

#include "display/PlotSurface.h"
#include "document/Axes.h"
#include "document/ViewRecord.h"

#include <optional>
#include <string>
#include <vector>

namespace Zyl {

// A text with the place and font it is drawn with.
struct LaidText {
    QPoint topLeft;
    std::string text;
    TextFont font;
    QRgb colour = kBlack;
};

class PlotTextLayout {
public:
    // The target's scale comes from `surface`; `minimumPixels` is the
    // profile's least text height (0: the designed places always hold).
    PlotTextLayout(const PlotSurface& surface, int minimumPixels, QSize logicalWindow);

    // True where `design` would not read: texts go through the lay...
    // calls below instead of their designed places.
    bool compact(const TextFont& design) const;

    // Frame texts: the y labels (right-aligned at the ticks, centred on
    // their grid lines), the title (centred over the plot, just above it),
    // the x labels under their ticks, the x caption and the upward y
    // caption. `layHeaderNeighbours` lays the first two only: what the
    // legend must keep clear of, from the record alone.
    void layHeaderNeighbours(const ViewRecord& record, const TextFont& design);
    // True where a row of x numbers fits under the plot only in the room
    // its ticks take (a plot a few ticks' length from the window's foot):
    // the ticks are left out and the numbers stand just under the plot.
    bool xTicksGiveWay(const ViewRecord& record, const TextFont& design) const;
    void layXAxisTexts(const ViewRecord& record, const std::vector<XMark>& marks, const TextFont& design,
                       const TextFont& yCaptionDesign);

    // A text of the band above the plot (legend row, gate line) at its
    // designed corner when that is free, else the first free place in its
    // designed row, then in the rows from the top down: after a text
    // already laid (leftmost first) or against the window's right edge,
    // the edge first for a text designed in the right half.
    void layInHeader(QPoint designed, const std::string& text, const TextFont& design, QRgb colour,
                     const ViewRecord& record);

    // What was laid, in order.
    const std::vector<LaidText>& texts() const { return m_texts; }

private:
    struct Region {
        double left, top, right, bottom; // logical units
    };
    TextFont readable(const TextFont& design) const;
    double widthOf(const std::string& text, const TextFont& font) const;
    // The device box of a text with its top-left corner at `at`.
    QRectF deviceBox(QPointF at, double width, const TextFont& font) const;
    // Lays `text` at the first of `candidates` whose box lies inside
    // `region` and off every laid box; false when none is.
    bool layAt(const std::vector<QPointF>& candidates, const std::string& text, const TextFont& font, QRgb colour,
               const Region& region);
    Region headerBand(const ViewRecord& record) const;

    const PlotSurface& m_surface;
    int m_minimumPixels;
    QSize m_window;
    double m_sx;
    double m_sy;
    std::vector<LaidText> m_texts;
    std::vector<QRectF> m_boxes;
};

} // namespace Zyl
