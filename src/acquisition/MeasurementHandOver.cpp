#include "acquisition/MeasurementHandOver.h"

#include "document/GraphWindow.h"
#include "document/HandOver.h"
#include "document/Module1State.h"

#include <exception>

namespace Acquisition {

namespace {

// The message a failure at the current step gives; set before each step.
struct Trap {
    QString message;
};

void fullRange(MeasurementGraphWindow* w, Variant v, const QString& name, std::int32_t rate,
               Trap& trap)
{
    const bool shortSignal = v == Variant::ShortFullRange;
    const std::int32_t m = ImpulseLength(v);
    w->Index() = Module1::MeasurementWindowCount;
    w->FileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(DownSampleFactorOf(v));
    w->SetMLSLength(m);
    w->SetImpulseLength(m);
    if (shortSignal)
        trap.message = QStringLiteral("Error 2487");
    w->LoadFromBuffers();
    if (shortSignal)
        trap.message = QStringLiteral("Error 2489");
    NewMeasurementWindows.setCaption(w, name);
    w->FormFileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(DownSampleFactorOf(v));
    w->RecalculateImpulse();
    w->RecalculatePhase();
    w->RecalculateCSD();
    w->RecalculateETC();
    w->RecalcLog();
    if (shortSignal)
        trap.message = QStringLiteral("Error 2490");
    w->RecalculateLinearFrequency();
    if (shortSignal)
        trap.message = QStringLiteral("Error 2491");
    w->RecalculateLF();
    w->RecalculateImpulse();
    w->FixFormInfo();
    NewMeasurementWindows.show(w);
    w->LoadGraphics();
    w->SetNewForm();
    if (shortSignal)
        w->SetSequentialTrue();
}

void lowFrequency(MeasurementGraphWindow* w, Variant v, const QString& name, std::int32_t rate)
{
    const std::int32_t m = ImpulseLength(v);
    w->Index() = Module1::MeasurementWindowCount;
    w->SetUpGraphics();
    w->FileName() = name;
    w->LoadFromBuffers();
    NewMeasurementWindows.setCaption(w, name);
    w->FormFileName() = name;
    w->SetLowConfiguration();
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(DownSampleFactorOf(v));
    w->SetMLSLength(m);
    w->SetImpulseLength(m);
    w->SetPhasegate(100.0f);
    w->SetLogGate(100.0f);
    w->RecalculateImpulse();
    w->RecalculatePhase();
    w->RecalculateETC();
    w->RecalcLog();
    w->RecalculateLF();
    w->FixFormInfo();
    NewMeasurementWindows.show(w);
    w->LoadGraphics();
    w->SetNewForm();
}

} // namespace

HandOverOutcome HandOverToNewWindow(Variant variant, const QString& name, std::int32_t sampleRate)
{
    HandOverOutcome out;
    Trap trap;
    if (variant == Variant::LongFullRange)
        trap.message = QStringLiteral("Error 1291");
    if (!NewMeasurementWindows.installed()) {
        out.failureMessage = trap.message;
        return out;
    }
    MeasurementGraphWindow* w = nullptr;
    try {
        w = NewMeasurementWindows.create();
        if (IsLowFrequency(variant))
            lowFrequency(w, variant, name, sampleRate);
        else
            fullRange(w, variant, name, sampleRate, trap);
    } catch (const std::exception&) {
        if (w)
            NewMeasurementWindows.discard(w);
        out.failureMessage = trap.message;
        return out;
    }
    out.window = w;
    return out;
}

} // namespace Acquisition
