#pragma once
// The recalculations a new full-range measurement window runs after the
// hand-over, in the window's order, on the document alone (no widgets).

#include "analysis/Recalculate.h"
#include "document/MeasurementDocument.h"
#include "document/NewMeasurementRecalculations.h"

inline void HandOverRecalculations(MeasurementDocument& doc, Analysis::WorkArrays& work = Analysis::InterfaceWork())
{
    for (const Zyl::Recalculation r : Zyl::NewMeasurementRecalculations(false))
        Analysis::Recalculate(doc, work, r);
}
