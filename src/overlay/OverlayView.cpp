#include "overlay/OverlayView.h"

#include "document/Axes.h"
#include "document/CurveSets.h"

namespace Overlay {

namespace {

using Zyl::AxisLimitRule;
using Zyl::LimitLog;

const ViewRecord* shownRecord(const OverlayDocument& doc)
{
    const int code = doc.GraphShown;
    if (code >= 1 && code <= 7)
        return &doc.ViewRecords[static_cast<std::size_t>(code - 1)];
    if (code == 10 || code == 11)
        return &doc.ViewRecords[7];
    return nullptr;
}

void titleFromFlags(std::string& title, const MeasurementConfig& c,
                    std::initializer_list<std::pair<std::int32_t MeasurementConfig::*, const char*>> flags)
{
    for (const auto& [flag, text] : flags)
        if (c.*flag == 1)
            title = text;
}

} // namespace

void SetUpGraphics(OverlayDocument& doc)
{
    constexpr std::int16_t kLog = -1;
    constexpr std::int16_t kLinear = 0;
    static const Zyl::ViewRecordDefault table[] = {
        {0, kLinear, -2, 20, -100, 100, "Time (ms)", "Level (%)", "Impulse Response", 100, 1050, 1100, 100},
        {1, kLinear, 20, 20000, 70, 100, "Frequency (Hz)", "Level (dB)", "Linear Frequency Response", 100, 1050,
         1100, 100},
        {2, kLog, 20, 20000, 70, 100, "Frequency (Hz)", "Level (dB)", "Fractional Oct Response", 100, 1050, 1100,
         100},
        {3, kLinear, 20, 200, 70, 100, "Frequency (Hz)", "Level (dB)", "Low Frequency Response", 100, 1050, 1100,
         100},
        {4, kLog, 20, 20000, -50, 40, "Frequency (Hz)", "Time (ms)", "Reverberation Time", 150, 1050, 1100, 100},
        {5, kLinear, -50, 50, 70, 100, "Time (ms)", "Energy (dB)", "Energy Time Curves", 100, 1050, 1100, 100},
        {6, kLinear, 20, 20000, -180, 180, "Frequency (Hz)", "Phase (degrees)", "Loudspeaker Phase", 100, 1050,
         1100, 100},
        {7, kLinear, 200, 20000, 70, 100, "Frequency (Hz)", "Energy (dB)", "Cumulative Decay", 100, 1050, 1100,
         100},
    };
    Zyl::SetViewRecordDefaults(doc.ViewRecords, table);
    SetAllAxisLimits(doc, 20, 20000, 70, 100, true);
    doc.GraphShown = 1;
    Zyl::LoadViewScale(doc.ViewRecords[0], doc.CurrentView);
    Module1::ClearCurveRecords(doc.CurrentCurves, ShownCurveSet::LastIndex);
    Zyl::CopyCurveRecords(doc.FileImpulseCurves, doc.CurrentCurves);
}

bool LoadGraphics(OverlayDocument& doc)
{
    Module1::ClearCurveRecords(doc.CurrentCurves, ShownCurveSet::LastIndex);
    const int code = doc.GraphShown;
    const int k = CurveSetOfView(code);
    if (k < 0 || (code == 7 && doc.OverlayConfig.TwoChannel != 1))
        return false;
    const MeasurementConfig& c = doc.OverlayConfig;
    if (code == 6) {
        titleFromFlags(doc.ViewRecords[5].Title, c,
                       {{&MeasurementConfig::ETCFull, "Full Range ETC"},
                        {&MeasurementConfig::ETCOne, "Schroeder Integration"},
                        {&MeasurementConfig::ETCTwo, "500 Hz - 1 KHz ETC"},
                        {&MeasurementConfig::ETCThree, "1 KHz - 2 KHz ETC"},
                        {&MeasurementConfig::ETCFour, "2 KHz - 4 KHz ETC"},
                        {&MeasurementConfig::ETCFive, "4 KHz - 8 KHz ETC"}});
    }
    if (code == 3) {
        titleFromFlags(doc.ViewRecords[2].Title, c,
                       {{&MeasurementConfig::OneHalf, "1/2 Octave Frequency Response"},
                        {&MeasurementConfig::OneThird, "1/3 Octave Frequency Response"},
                        {&MeasurementConfig::OneForth, "1/4 Octave Frequency Response"},
                        {&MeasurementConfig::OneSixth, "1/6 Octave Frequency Response"},
                        {&MeasurementConfig::OneEight, "1/8 Octave Frequency Response"},
                        {&MeasurementConfig::OneTenth, "1/10 Octave Frequency Response"},
                        {&MeasurementConfig::OneTwelfth, "1/12 Octave Frequency Response"}});
    }
    Zyl::LoadViewScale(doc.ViewRecords[static_cast<std::size_t>(code - 1)], doc.CurrentView);
    Zyl::CopyCurveRecords(doc.OverlayCurves[static_cast<std::size_t>(k)], doc.CurrentCurves);
    return true;
}

void SetAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                   std::int32_t upperY, bool log)
{
    static const AxisLimitRule rules[] = {
        {7, 6, LimitLog::Given, true, -180, 180},  {6, 5, LimitLog::Linear, false, 0, 0},
        {4, 3, LimitLog::Linear, false, 0, 0},     {3, 2, LimitLog::Log, false, 0, 0},
        {2, 1, LimitLog::Given, false, 0, 0},      {1, 0, LimitLog::Linear, true, -100, 100},
        {10, 7, LimitLog::Linear, false, 0, 0},    {11, 7, LimitLog::Linear, false, 0, 0},
    };
    Zyl::ApplyAxisLimitRule(doc.ViewRecords, doc.CurrentView, rules, doc.GraphShown, lowerX, upperX, lowerY, upperY,
                            log);
}

void SetAllAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                      std::int32_t upperY, bool log)
{
    static const AxisLimitRule rules[] = {
        {7, 6, LimitLog::Given, true, -180, 180}, {6, 5, LimitLog::Linear, false, 0, 0},
        {5, 4, LimitLog::Log, false, 0, 0},       {4, 3, LimitLog::Linear, false, 0, 0},
        {3, 2, LimitLog::Given, false, 0, 0},     {2, 1, LimitLog::Given, false, 0, 0},
        {10, 7, LimitLog::Linear, false, 0, 0},   {11, 7, LimitLog::Linear, false, 0, 0},
    };
    Zyl::ApplyAxisLimitRule(doc.ViewRecords, doc.CurrentView, rules, doc.GraphShown, lowerX, upperX, lowerY, upperY,
                            log);
}

std::int32_t LowerX(const OverlayDocument& doc)
{
    const ViewRecord* r = shownRecord(doc);
    return r ? r->LowerX : 0;
}

std::int32_t UpperX(const OverlayDocument& doc)
{
    const ViewRecord* r = shownRecord(doc);
    return r ? r->UpperX : 0;
}

std::int32_t LowerY(const OverlayDocument& doc)
{
    if (doc.GraphShown == 7)
        return -180;
    const ViewRecord* r = shownRecord(doc);
    return r ? r->LowerY : 0;
}

std::int32_t UpperY(const OverlayDocument& doc)
{
    if (doc.GraphShown == 7)
        return 180;
    const ViewRecord* r = shownRecord(doc);
    return r ? r->UpperY : 0;
}

std::int16_t GetLog(const OverlayDocument& doc)
{
    const ViewRecord* r = shownRecord(doc);
    return r ? r->LogX : 0;
}

std::int32_t HelpContextOfView(std::int32_t graphShown)
{
    switch (graphShown) {
    case 1: return 640;
    case 2: return 710;
    case 3: return 810;
    case 4: return 720;
    case 6: return 500;
    case 7: return 760;
    default: return 0;
    }
}

} // namespace Overlay
