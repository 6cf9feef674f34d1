/*
 * Fills a newly created measurement graph window with the impulse pair in the hand-over globals,
 * using one of three call sequences: full range, low frequency or test CD. Each public function
 * creates the window through the installed factory and runs its sequence inside a try block. On a
 * std::exception it discards the window and returns the message held in a Trap, which the sequence
 * updates before the steps that message belongs to. recalculate maps each Recalculation value from
 * NewMeasurementRecalculations to the window method computing that view, so that list decides
 * which views are computed and in what order.
 */
#include "acquisition/MeasurementHandOver.h"

#include "document/GraphWindow.h"
#include "document/HandOver.h"
#include "document/Module1State.h"
#include "document/NewMeasurementRecalculations.h"

#include <exception>

namespace Acquisition {

namespace {

// The message a failure at the current step gives; set before each step.
struct Trap {
    // Empty means the failing step has no message of its own.
    QString message;
};

void recalculate(MeasurementGraphWindow* w, Zyl::Recalculation which)
{
    using Zyl::Recalculation;
    switch (which) {
    case Recalculation::Impulse:
        w->RecalculateImpulse();
        break;
    case Recalculation::Phase:
        w->RecalculatePhase();
        break;
    case Recalculation::CumulativeDecay:
        w->RecalculateCSD();
        break;
    case Recalculation::EnergyTime:
        w->RecalculateETC();
        break;
    case Recalculation::FractionalOctave:
        w->RecalcLog();
        break;
    case Recalculation::Linear:
        w->RecalculateLinearFrequency();
        break;
    case Recalculation::LowFrequency:
        w->RecalculateLF();
        break;
    case Recalculation::Reverberation:
        w->RecalculateRT();
        break;
    }
}

void fullRange(MeasurementGraphWindow* w, Variant v, const QString& name, std::int32_t rate, Trap& trap)
{
    const bool shortSignal = v == Variant::ShortFullRange;
    const std::int32_t m = ImpulseLength(v);
    // Index takes the window count, which the factory has already raised for this window.
    w->Index() = Module1::MeasurementWindowCount;
    w->FileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(DownSampleFactorOf(v));
    w->SetMLSLength(m);
    w->SetImpulseLength(m);
    // Only the short variant sets messages here. The long one keeps the caller's "Error 1291"
    // throughout, and the short one fails with no message before LoadFromBuffers.
    if (shortSignal)
        trap.message = QStringLiteral("Error 2487");
    w->LoadFromBuffers();
    if (shortSignal)
        trap.message = QStringLiteral("Error 2489");
    NewMeasurementWindows.setCaption(w, name);
    w->FormFileName() = name;
    w->SetSampleFrequency(rate);
    w->SetDownSampleFactor(DownSampleFactorOf(v));
    for (const Zyl::Recalculation r : Zyl::NewMeasurementRecalculations(false)) {
        // Linear sets "Error 2490". From the low-frequency view on, "Error 2491" stays for every
        // later recalculation in the list.
        if (shortSignal && r == Zyl::Recalculation::Linear)
            trap.message = QStringLiteral("Error 2490");
        if (shortSignal && r == Zyl::Recalculation::LowFrequency)
            trap.message = QStringLiteral("Error 2491");
        recalculate(w, r);
    }
    w->FixFormInfo();
    NewMeasurementWindows.show(w);
    w->LoadGraphics();
    w->SetNewForm();
    // Sequential mode is set only for short full range, and only after SetNewForm.
    if (shortSignal)
        w->SetSequentialTrue();
}

void lowFrequency(MeasurementGraphWindow* w, Variant v, const QString& name, std::int32_t rate)
{
    const std::int32_t m = ImpulseLength(v);
    w->Index() = Module1::MeasurementWindowCount;
    // This sequence never touches a trap, so any failure in it comes back with an empty message
    // and is reported as Failed.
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
    // Both gates are set to 100 before the recalculations run.
    w->SetPhasegate(100.0f);
    w->SetLogGate(100.0f);
    for (const Zyl::Recalculation r : Zyl::NewMeasurementRecalculations(true))
        recalculate(w, r);
    w->FixFormInfo();
    NewMeasurementWindows.show(w);
    w->LoadGraphics();
    w->SetNewForm();
}

QString testCdMessage(Zyl::Recalculation which)
{
    using Zyl::Recalculation;
    switch (which) {
    case Recalculation::Impulse:
        return QStringLiteral("error 174");
    case Recalculation::Phase:
        return QStringLiteral("error 1745");
    case Recalculation::CumulativeDecay:
        return QStringLiteral("error 175");
    case Recalculation::EnergyTime:
        return QStringLiteral("error 176");
    case Recalculation::FractionalOctave:
        return QStringLiteral("error 177");
    // Linear, low frequency and any other view share one message.
    default:
        return QStringLiteral("error 1757");
    }
}

void testCd(MeasurementGraphWindow* w, const QString& name, Trap& trap, QString& second)
{
    constexpr std::int32_t rate = 44100;
    // This message covers every step up to the recalculations.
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
    // Filled only after the setup steps have passed, so a setup failure carries no second message.
    second = QStringLiteral("The signal may not have been recorded");
    // A message per view up to the fractional octave, one for the rest.
    bool rest = false;
    for (const Zyl::Recalculation r : Zyl::NewMeasurementRecalculations(false)) {
        if (!rest)
            trap.message = testCdMessage(r);
        // rest becomes true only after Linear's message is set, so Linear and every later view
        // report "error 1757".
        rest = rest || r == Zyl::Recalculation::Linear;
        recalculate(w, r);
    }
    w->LoadGraphics();
    w->SetNewForm();
    // Unlike the other two kinds, the window is made visible last, after LoadGraphics and
    // SetNewForm.
    NewMeasurementWindows.show(w);
}

} // namespace

HandOverOutcome HandOverTestCdToNewWindow(const QString& name)
{
    HandOverOutcome out;
    Trap trap;
    trap.message = QStringLiteral("error 1029");
    // Without a complete factory, no window is made and the outcome fails with "error 1029".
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
        // w stays null when create itself threw, in which case there is nothing to discard.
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
    // Only long full range carries a message from the start; short full range sets its own inside
    // fullRange, and low frequency has none.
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
