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

void testCd(MeasurementGraphWindow* w, const QString& name, Trap& trap, QString& second)
{
    constexpr std::int32_t rate = 44100;
    trap.message = QStringLiteral("error 1029");
    w->Index() = Module1::MeasurementWindowCount;
    w->FileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(1);
    w->SetMLSLength(32768);
    w->SetImpulseLength(32768);
    w->LoadFromBuffers();
    NewMeasurementWindows.setCaption(w, name);
    w->FormFileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(1);
    w->FixFormInfo();
    w->SetSequentialTrue();
    second = QStringLiteral("The signal may not have been recorded");
    trap.message = QStringLiteral("error 174");
    w->RecalculateImpulse();
    trap.message = QStringLiteral("error 1745");
    w->RecalculatePhase();
    trap.message = QStringLiteral("error 175");
    w->RecalculateCSD();
    trap.message = QStringLiteral("error 176");
    w->RecalculateETC();
    trap.message = QStringLiteral("error 177");
    w->RecalcLog();
    trap.message = QStringLiteral("error 1757");
    w->RecalculateLinearFrequency();
    w->RecalculateLF();
    w->RecalculateImpulse();
    w->LoadGraphics();
    w->SetNewForm();
    NewMeasurementWindows.show(w);
}

} // namespace

HandOverOutcome HandOverTestCdToNewWindow(const QString& name)
{
    HandOverOutcome out;
    Trap trap;
    trap.message = QStringLiteral("error 1029");
    if (!NewMeasurementWindows.installed()) {
        out.failureMessage = trap.message;
        return out;
    }
    MeasurementGraphWindow* w = nullptr;
    QString second;
    try {
        w = NewMeasurementWindows.create();
        testCd(w, name, trap, second);
    } catch (const std::exception&) {
        if (w)
            NewMeasurementWindows.discard(w);
        out.failureMessage = trap.message;
        out.secondMessage = second;
        return out;
    }
    out.window = w;
    return out;
}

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
