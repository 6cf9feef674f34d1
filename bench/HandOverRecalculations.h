#pragma once
// The recalculations a new full-range measurement window runs after the
// hand-over, in the window's order, on the document alone (no widgets).

#include "analysis/Recalculate.h"
#include "document/MeasurementDocument.h"

inline void HandOverRecalculations(MeasurementDocument& doc)
{
    Analysis::RecalculateImpulse(doc);
    Analysis::RecalculatePhase(doc);
    Analysis::RecalculateCSD(doc);
    Analysis::RecalculateETC(doc);
    Analysis::RecalcLog(doc);
    Analysis::RecalculateLinearFrequency(doc);
    Analysis::RecalculateLF(doc);
    Analysis::RecalculateImpulse(doc);
}
