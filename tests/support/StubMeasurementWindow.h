#pragma once
// A measurement window for tests without a screen: the document members
// forward to a document as in every window (MeasurementDocumentWindow),
// and the members that would need a real window or recording do nothing.
// A test derives from it, supplies document() and overrides the members
// it wants to watch.

#include "document/MeasurementDocument.h"

#include <QString>

#include <cstdint>

namespace ZylTest {

class StubMeasurementWindow : public MeasurementDocumentWindow {
public:
    void SetAxisLimits(std::int32_t, std::int32_t, std::int32_t, std::int32_t, bool) override {}
    void LoadGraphics() override {}
    void RefreshGraph() override {}
    void SetUpGraphics() override {}
    void focusPicture1() override {}
    bool OpenFile(const QString&) override { return false; }
    void LoadFromBuffers() override {}
    void LoadFromBuffers(const Zyl::NewMeasurementHandOver&) override {}
    void FixFormInfo() override {}
    void AlignImpulse(std::int32_t) override {}
    void ReversePhase() override {}
    void SetLowConfiguration() override {}
    void RecalculateImpulse() override {}
    void RecalculateLinearFrequency() override {}
    void RecalcLog() override {}
    void RecalculateLF() override {}
    void RecalculateRT() override {}
    void RecalculateETC() override {}
    void RecalculatePhase() override {}
    void RecalculateCSD() override {}
};

} // namespace ZylTest
