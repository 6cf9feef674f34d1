#include "display/ShownViewPicture.h"

#include "document/Axes.h"
#include "display/WaterfallRenderer.h"
#include "document/MeasurementDocument.h"

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>

namespace Zyl {

ViewPictureSource PictureSourceOf(MeasurementDocument& doc)
{
    ViewPictureSource source;
    source.record = &doc.ShownViewRecord;
    source.curves = doc.ShownCurves;
    source.graphShown = doc.GraphShown;
    source.psycOnOff = doc.FPsycOnOff();
    source.informationLines.assign(doc.FormInfo.begin(), doc.FormInfo.end());
    return source;
}

RenderParameters PictureParameters(const ViewPictureSource& source, const ColourTableArray& colours)
{
    RenderParameters params;
    params.profile = RenderProfile::Picture();
    params.profile.webCaption = PictureWebCaption;
    params.profile.longGateWindowLabelOnView3 = source.gateWindowLabelOnView3;
    params.colours = colours;
    params.graphShown = source.graphShown;
    params.psycOnOff = source.psycOnOff;
    params.informationLines = source.informationLines;
    return params;
}

RenderParameters PictureParameters(const MeasurementDocument& doc, const ColourTableArray& colours)
{
    return PictureParameters(PictureSourceOf(const_cast<MeasurementDocument&>(doc)), colours);
}

void DrawShownViewPicture(PlotSurface& surface, const ViewPictureSource& source, const ColourTableArray& colours,
                          const WaterfallPictureDrawer& waterfall)
{
    const RenderParameters params = PictureParameters(source, colours);
    GraphRenderer renderer(surface, params);
    if (IsWaterfallView(source.graphShown) || !source.record) {
        if (waterfall && source.graphShown != 0)
            waterfall(surface, source.graphShown);
        renderer.DrawInformationLines();
        return;
    }
    // A record of its own, so the window's lists and mapping stay those of
    // the screen drawing.
    ViewRecord plot{};
    LoadViewScale(*source.record, plot);
    renderer.DrawView(plot, source.curves);
}

void DrawShownViewPicture(PlotSurface& surface, MeasurementDocument& doc, const ColourTableArray& colours,
                          const WaterfallPictureDrawer& waterfall)
{
    DrawShownViewPicture(surface, PictureSourceOf(doc), colours, waterfall);
}

QPicture RecordShownViewPicture(const ViewPictureSource& source, const ColourTableArray& colours,
                                const WaterfallPictureDrawer& waterfall)
{
    QPicture picture;
    const QRect window(0, 0, PictureWidth, PictureHeight);
    {
        QPainter painter(&picture);
        // A surface with polygons, so a waterfall's slices reach the
        // clipboard and the printer as filled polygons rather than as the
        // column-by-column fill a plain surface needs.
        WaterfallPainterSurface surface(painter, window.size(), window);
        DrawShownViewPicture(surface, source, colours, waterfall);
    }
    // The strip right of the plot square is not painted, yet belongs to
    // the picture: whoever plays it maps the whole 1600 x 1200.
    picture.setBoundingRect(window);
    return picture;
}

QPicture RecordShownViewPicture(MeasurementDocument& doc, const ColourTableArray& colours,
                                const WaterfallPictureDrawer& waterfall)
{
    return RecordShownViewPicture(PictureSourceOf(doc), colours, waterfall);
}

void PlayPicture(QPainter& painter, const QPicture& picture, const QRectF& target)
{
    // A QPicture replays at its own resolution: on a device of another
    // resolution (a printer, the SVG) Qt enlarges it by the ratio of the
    // two. The target is given in device units, so that ratio is undone.
    qreal dpiX = 1.0;
    qreal dpiY = 1.0;
    if (const QPaintDevice* device = painter.device()) {
        if (device->logicalDpiX() > 0 && device->logicalDpiY() > 0) {
            dpiX = static_cast<qreal>(picture.logicalDpiX()) / device->logicalDpiX();
            dpiY = static_cast<qreal>(picture.logicalDpiY()) / device->logicalDpiY();
        }
    }
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(dpiX * target.width() / PictureWidth, dpiY * target.height() / PictureHeight);
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

QByteArray PictureToSvg(const QPicture& picture)
{
    QByteArray svg;
    QBuffer buffer(&svg);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    // 254 units an inch: the picture pastes 160 x 120 mm large.
    generator.setResolution(254);
    generator.setSize(QSize(PictureWidth, PictureHeight));
    generator.setViewBox(QRect(0, 0, PictureWidth, PictureHeight));
    generator.setTitle(QStringLiteral("ZYL graph"));
    {
        QPainter painter(&generator);
        PlayPicture(painter, picture, QRectF(0, 0, PictureWidth, PictureHeight));
    }
    return svg;
}

QImage PictureToImage(const QPicture& picture)
{
    QImage image(PictureWidth, PictureHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    PlayPicture(painter, picture, QRectF(0, 0, PictureWidth, PictureHeight));
    return image;
}

} // namespace Zyl
