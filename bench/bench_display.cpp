// Drawing costs of the graph display. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./bench_display

#include "display/ShownViewPicture.h"
#include "display/WaterfallRenderer.h"
#include "document/MeasurementDocument.h"
#include "document/Module1State.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <string>

namespace {

// A window whose low-frequency waterfall holds 35 slices of 1000 points: a
// resonance peak decaying 1 dB per slice over a falling floor, on the
// default 20..200 Hz axis (about 120 points of each slice inside it) or on
// a 0..1500 Hz axis (all of them).
MeasurementDocument& waterfallDocument(int upperX)
{
    static MeasurementDocument doc;
    doc.GraphShown = 12;
    ViewRecord& r = doc.ViewRecords[3];
    r.LowerX = upperX > 1000 ? 0 : 20;
    r.UpperX = upperX;
    r.LowerY = 50;
    r.UpperY = 100;
    r.XCaption = "Frequency (Hz)";
    r.YCaption = "Level (dB)";
    r.Title = "Low Frequency Response";
    doc.LFTDTimeSpan = 300.0f;
    doc.LFTDGateTime = 90.0f;
    doc.LFTDGateType = 1;
    doc.LFTDCurves[0].CurveCount = 35;
    for (int k = 1; k <= 35; ++k) {
        CurveRecord& c = doc.LFTDCurves[static_cast<std::size_t>(k)];
        c.Slot = k;
        c.PointCount = 1000;
        for (int i = 0; i < 1000; ++i) {
            const float f = 1.4648f * static_cast<float>(i);
            const float peak = 30.0f / (1.0f + std::pow((f - 100.0f) / 8.0f, 2.0f));
            c.X[static_cast<std::size_t>(i)] = f;
            c.Level[static_cast<std::size_t>(i)] = 70.0f + peak - static_cast<float>(k) - 0.01f * f;
        }
    }
    return doc;
}

void BM_WaterfallScreen35Slices(benchmark::State& state)
{
    const MeasurementDocument& doc = waterfallDocument(static_cast<int>(state.range(0)));
    const Zyl::ColourTableArray colours = Zyl::DefaultColourTable();
    QImage image(900, 700, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&image);
        Zyl::PaintWaterfallView(painter, image.rect(), doc, colours);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_WaterfallScreen35Slices)->Arg(200)->Arg(1500)->Unit(benchmark::kMillisecond);

// Edit > Copy of a view whose information lines are long: the picture
// recorded, then its SVG and bitmap for the clipboard (Print plays the same
// picture). Argument 0: one line of 75 KB, as the rest of a foreign file
// once came in as the date; 1: every line as long as a file can bring it
// (lines 0..8 held to 32767 characters, 9 and 10 of 65535).
void BM_CopyPictureWithLongInformationLines(benchmark::State& state)
{
    static MeasurementDocument doc;
    doc.GraphShown = 1;
    std::string words;
    for (int i = 0; words.size() < 75000; ++i)
        words += "word" + std::to_string(i % 1000) + ' ';
    for (std::size_t i = 0; i < doc.FormInfo.size(); ++i)
        doc.FormInfo[i] = state.range(0) == 0 ? (i == 5 ? words.substr(0, 75000) : std::string("line"))
                                              : words.substr(0, i < 9 ? 32767 : 65535);
    const Zyl::ColourTableArray colours = Zyl::DefaultColourTable();
    for (auto _ : state) {
        const QPicture picture = Zyl::RecordShownViewPicture(doc, colours);
        benchmark::DoNotOptimize(Zyl::PictureToSvg(picture).size());
        benchmark::DoNotOptimize(Zyl::PictureToImage(picture).constBits());
    }
}
BENCHMARK(BM_CopyPictureWithLongInformationLines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
