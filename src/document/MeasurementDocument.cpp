/*
 * Holds the out-of-line parts of MeasurementDocument: its constructor, the axis getters, which
 * read the ViewRecord that Zyl::ViewRecordIndex picks for GraphShown, and CurveSetOfView, which
 * asks Zyl::FindView for the view's curve accessor.
 */
#include "document/MeasurementDocument.h"

#include "document/ViewTable.h"

// Both channels get SampleCount zeroed samples, so indexes 0..262144 are valid from the moment of
// construction.
MeasurementDocument::MeasurementDocument() : SystemSamples(SampleCount, 0), ReferenceSamples(SampleCount, 0) {}

const ViewRecord* MeasurementDocument::shownRecord() const
{
    // A negative index means the shown code has no axis record, and every getter then falls back
    // to 0.
    const int index = Zyl::ViewRecordIndex(GraphShown);
    if (index < 0)
        return nullptr;
    return &ViewRecords[static_cast<std::size_t>(index)];
}

std::int32_t MeasurementDocument::LowerX() const
{
    const ViewRecord* r = shownRecord();
    return r ? r->LowerX : 0;
}

std::int32_t MeasurementDocument::UpperX() const
{
    const ViewRecord* r = shownRecord();
    return r ? r->UpperX : 0;
}

// The phase view always spans a full turn; the axis-limits dialog offers no
// other y range for it.
std::int32_t MeasurementDocument::LowerY() const
{
    if (const Zyl::ViewInfo* view = Zyl::FindView(GraphShown); view && view->fullTurnY)
        return -180;
    const ViewRecord* r = shownRecord();
    return r ? r->LowerY : 0;
}

std::int32_t MeasurementDocument::UpperY() const
{
    if (const Zyl::ViewInfo* view = Zyl::FindView(GraphShown); view && view->fullTurnY)
        return 180;
    const ViewRecord* r = shownRecord();
    return r ? r->UpperY : 0;
}

std::int16_t MeasurementDocument::GetLog() const
{
    const ViewRecord* r = shownRecord();
    return r ? r->LogX : std::int16_t{0};
}

std::span<const CurveRecord> CurveSetOfView(const MeasurementDocument& doc, std::int32_t viewCode)
{
    // The accessors only pick a member; they change nothing.
    return CurveSetOfView(const_cast<MeasurementDocument&>(doc), viewCode);
}

std::span<CurveRecord> CurveSetOfView(MeasurementDocument& doc, std::int32_t viewCode)
{
    const Zyl::ViewInfo* view = Zyl::FindView(viewCode);
    // An unknown code gives an empty span, so callers that loop over it do nothing rather than
    // fail.
    return view ? view->curves(doc) : std::span<CurveRecord>{};
}
