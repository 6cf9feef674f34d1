/*
 * Prepares the overlay document's CurrentView and CurrentCurves for drawing by looking up the
 * shown view code in the overlay view table and using that entry's record index, curve set, limit
 * columns and flags. Every accessor and limit setter goes through the same lookup, so a code
 * without an entry yields 0, false or no change rather than an index. SetUpGraphics writes the
 * default records and sets GraphShown; LoadGraphics swaps in another view's record and curves.
 */
#include "overlay/OverlayView.h"

#include "document/Axes.h"
#include "document/CurveSets.h"
#include "overlay/OverlayViews.h"

namespace Overlay {

namespace {

// Record of the shown view, or null when the code has no entry or its entry has a negative record
// index; the accessors below turn null into 0.
const ViewRecord* shownRecord(const OverlayDocument& doc)
{
    const OverlayViewInfo* view = FindOverlayView(doc.GraphShown);
    if (!view || view->record < 0)
        return nullptr;
    return &doc.ViewRecords[static_cast<std::size_t>(view->record)];
}

// True only for an entry marked as having a full-turn y axis.
bool fullTurnY(const OverlayDocument& doc)
{
    const OverlayViewInfo* view = FindOverlayView(doc.GraphShown);
    return view && view->fullTurnY;
}

// Takes a pointer to one of the two limit columns of the view table, so both limit setters share
// this code; an entry without that column leaves the records alone.
void applyLimits(OverlayDocument& doc, std::optional<Zyl::ViewLimits> OverlayViewInfo::*table, std::int32_t lowerX,
                 std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log)
{
    const OverlayViewInfo* view = FindOverlayView(doc.GraphShown);
    if (!view || !(view->*table))
        return;
    // The overlay has no reverberation modes: its rules never ask for one.
    Zyl::ApplyViewLimits(doc.ViewRecords, doc.CurrentView, view->record, *(view->*table), 0, lowerX, upperX, lowerY,
                         upperY, log);
}

// Scans the flags in order and keeps the text of the last one equal to 1, so OneThird and OneSixth
// both set give the 1/6 title; with no flag set the title is unchanged.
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
    // The defaults are written first, then the limit rule is applied to the view GraphShown names
    // on entry, and only then is record 0 loaded into CurrentView.
    Zyl::SetViewRecordDefaults(doc.ViewRecords, Zyl::RecordDefaultsOf::Overlay);
    SetAllAxisLimits(doc, 20, 20000, 70, 100, true);
    doc.GraphShown = Zyl::ImpulseView;
    Zyl::LoadViewScale(doc.ViewRecords[Zyl::ImpulseRecord], doc.CurrentView);
    // Emptied first so records the copy leaves unfilled hold no curve of the view shown before.
    Module1::ClearCurveRecords(doc.CurrentCurves, ShownCurveSet::LastIndex);
    Zyl::CopyCurveRecords(doc.FileImpulseCurves, doc.CurrentCurves);
}

bool LoadGraphics(OverlayDocument& doc)
{
    Module1::ClearCurveRecords(doc.CurrentCurves, ShownCurveSet::LastIndex);
    const OverlayViewInfo* view = FindOverlayView(doc.GraphShown);
    // CurrentCurves is already empty here, so a refused code leaves nothing to draw while
    // CurrentView keeps the previous view.
    if (!view || view->curveSet < 0 || view->record < 0 || (view->needsTwoChannel && doc.OverlayConfig.TwoChannel != 1))
        return false;
    const int k = view->curveSet;
    const MeasurementConfig& c = doc.OverlayConfig;
    // Titles are rewritten in the view record on every load so the record loaded below carries the
    // current title.
    if (k == EnergyTimeSet) {
        titleFromFlags(doc.ViewRecords[Zyl::EnergyTimeRecord].Title, c,
                       {{&MeasurementConfig::ETCFull, "Full Range ETC"},
                        {&MeasurementConfig::ETCOne, "Schroeder Integration"},
                        {&MeasurementConfig::ETCTwo, "500 Hz - 1 KHz ETC"},
                        {&MeasurementConfig::ETCThree, "1 KHz - 2 KHz ETC"},
                        {&MeasurementConfig::ETCFour, "2 KHz - 4 KHz ETC"},
                        {&MeasurementConfig::ETCFive, "4 KHz - 8 KHz ETC"}});
    }
    if (k == LogSet) {
        titleFromFlags(doc.ViewRecords[Zyl::FractionalOctaveRecord].Title, c,
                       {{&MeasurementConfig::OneHalf, "1/2 Octave Frequency Response"},
                        {&MeasurementConfig::OneThird, "1/3 Octave Frequency Response"},
                        {&MeasurementConfig::OneForth, "1/4 Octave Frequency Response"},
                        {&MeasurementConfig::OneSixth, "1/6 Octave Frequency Response"},
                        {&MeasurementConfig::OneEight, "1/8 Octave Frequency Response"},
                        {&MeasurementConfig::OneTenth, "1/10 Octave Frequency Response"},
                        {&MeasurementConfig::OneTwelfth, "1/12 Octave Frequency Response"}});
    }
    // Record and curve set both come from the same table entry, but their indices need not be
    // equal.
    Zyl::LoadViewScale(doc.ViewRecords[static_cast<std::size_t>(view->record)], doc.CurrentView);
    Zyl::CopyCurveRecords(doc.OverlayCurves[static_cast<std::size_t>(k)], doc.CurrentCurves);
    return true;
}

// Uses the limits column; SetAllAxisLimits uses the allLimits column.
void SetAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                   std::int32_t upperY, bool log)
{
    applyLimits(doc, &OverlayViewInfo::limits, lowerX, upperX, lowerY, upperY, log);
}

void SetAllAxisLimits(OverlayDocument& doc, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
                      std::int32_t upperY, bool log)
{
    applyLimits(doc, &OverlayViewInfo::allLimits, lowerX, upperX, lowerY, upperY, log);
}

void RefreshView(OverlayDocument& doc)
{
    const OverlayViewInfo* view = FindOverlayView(doc.GraphShown);
    if (view && view->refreshReloadsRecord)
        Zyl::LoadViewScale(doc.ViewRecords[static_cast<std::size_t>(view->record)], doc.CurrentView);
}

// Reads the stored record of the shown view, not CurrentView.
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
    // Checked before the record so the phase view's y range stays -180..180 whatever its record
    // stores.
    if (fullTurnY(doc))
        return -180;
    const ViewRecord* r = shownRecord(doc);
    return r ? r->LowerY : 0;
}

std::int32_t UpperY(const OverlayDocument& doc)
{
    if (fullTurnY(doc))
        return 180;
    const ViewRecord* r = shownRecord(doc);
    return r ? r->UpperY : 0;
}

std::int16_t GetLog(const OverlayDocument& doc)
{
    const ViewRecord* r = shownRecord(doc);
    return r ? r->LogX : 0;
}

// 0 both for a code missing from the table and for an entry whose help context is 0.
std::int32_t HelpContextOfView(std::int32_t graphShown)
{
    const OverlayViewInfo* view = FindOverlayView(graphShown);
    return view ? view->helpContext : 0;
}

} // namespace Overlay
