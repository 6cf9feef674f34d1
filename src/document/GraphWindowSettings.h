/*
 * Gives any graph-window base concrete overrides for the shared settings accessors, covering the
 * impulse through phase views, the octave flags, the energy-time curves, the impulse length and
 * the channel text. Each accessor goes through c() to the block that the derived class returns
 * from settingsBlock(). The derived class only has to name that block. Most accessors copy the
 * field straight across. Rounding happens only where the field and the argument differ in type,
 * and numeric text is built in one helper.
 */
#pragma once
// The settings accessors of the graph-window interface over one settings
// block, for a window whose accessors act on a block of their own choosing
// (the overlay window: the block of the measurement file added last). The
// conversions are those GraphWindow.h states: a float given to an integer
// field is rounded half to even; text results are plain number text.

#include "document/BinaryIO.h"
#include "document/GraphWindow.h"
#include "document/MeasurementConfig.h"
#include "document/Numbers.h"

// Base must declare every accessor below as a virtual with the same signature, or the override
// marks fail to compile. Making this a template lets the same bodies sit under GraphWindow or
// under one of its derived interfaces.
template <class Base>
class GraphWindowSettings : public Base {
public:
    // The block every accessor below reads and writes.
    virtual MeasurementConfig& settingsBlock() = 0;

    // The impulse and linear-view accessors store and return their fields with no conversion. The
    // same holds for every accessor below unless its own comment says otherwise.
    std::int32_t FImpulseResponseCheck() override { return c().ImpulseResponseCheck; }
    void SImpulseResponseCheck(std::int32_t Dummy) override { c().ImpulseResponseCheck = Dummy; }
    float FImpulseGateTime() override { return c().ImpulseGateTime; }
    void SImpulseGateTime(float Dummy) override { c().ImpulseGateTime = Dummy; }
    std::int32_t FImpulseGateType() override { return c().ImpulseGateType; }
    void SImpulseGateType(std::int32_t Dummy) override { c().ImpulseGateType = Dummy; }
    std::int32_t FLinearResponseCheck() override { return c().LinearResponseCheck; }
    void SLinearResponseCheck(std::int32_t Dummy) override { c().LinearResponseCheck = Dummy; }
    float FLinearGateTime() override { return c().LinearGateTime; }
    void SLinearGateTime(float Dummy) override { c().LinearGateTime = Dummy; }
    std::int32_t FLinearGateType() override { return c().LinearGateType; }
    void SLinearGateType(std::int32_t Dummy) override { c().LinearGateType = Dummy; }
    std::int32_t FCSDCheck() override { return c().CSDCheck; }
    void SCSDCheck(std::int32_t Dummy) override { c().CSDCheck = Dummy; }
    float FCSDGateTime() override { return c().CSDGateTime; }
    void SCSDGateTime(float Dummy) override { c().CSDGateTime = Dummy; }
    std::int32_t FCSDGateType() override { return c().CSDGateType; }
    // The argument is a float but the field is an integer, so it is rounded half to even: 2.5 is
    // stored as 2 and 3.5 as 4.
    void SCSDGateType(float Dummy) override { c().CSDGateType = Zyl::RoundHalfEven(Dummy); }
    std::int32_t FCSDNumSlices() override { return c().CSDNumSlices; }
    void SCSDNumSlices(std::int32_t Dummy) override { c().CSDNumSlices = Dummy; }
    float FCSDSliceSpacing() override { return c().CSDSliceSpacing; }
    void SCSDSliceSpacing(float Dummy) override { c().CSDSliceSpacing = Dummy; }
    std::int32_t FlogFreqCheck() override { return c().LogFreqCheck; }
    void SlogFreqCheck(std::int32_t Dummy) override { c().LogFreqCheck = Dummy; }
    // LogGateTime is an integer field, so the getter returns a whole number as a float. A value
    // set with SLogGateTime(12.5) is stored as 12 and read back as 12.0.
    float FLogGateTime() override { return static_cast<float>(c().LogGateTime); }
    void SLogGateTime(float Dummy) override { c().LogGateTime = Zyl::RoundHalfEven(Dummy); }
    // The gate-type code is returned as plain number text, so code 3 gives "3".
    QString FLogGateType() override { return text(c().LogGateType); }
    void SLogGateType(std::int32_t Dummy) override { c().LogGateType = Dummy; }
    // Each Set/S pair below writes the same field, so either name may be used. OneTwelfth has only
    // the Set form.
    std::int32_t FOnehalf() override { return c().OneHalf; }
    void SetOneHalf(std::int32_t Dummy) override { c().OneHalf = Dummy; }
    void SOnehalf(std::int32_t Dummy) override { c().OneHalf = Dummy; }
    std::int32_t FOneThird() override { return c().OneThird; }
    void SetOneThird(std::int32_t Dummy) override { c().OneThird = Dummy; }
    void SOneThird(std::int32_t Dummy) override { c().OneThird = Dummy; }
    std::int32_t FOneForth() override { return c().OneForth; }
    void SetOneForth(std::int32_t Dummy) override { c().OneForth = Dummy; }
    void SOneForth(std::int32_t Dummy) override { c().OneForth = Dummy; }
    std::int32_t FOneSixth() override { return c().OneSixth; }
    void SetOneSixth(std::int32_t Dummy) override { c().OneSixth = Dummy; }
    void SOneSixth(std::int32_t Dummy) override { c().OneSixth = Dummy; }
    std::int32_t FOneEight() override { return c().OneEight; }
    void SetOneEight(std::int32_t Dummy) override { c().OneEight = Dummy; }
    void SOneEight(std::int32_t Dummy) override { c().OneEight = Dummy; }
    std::int32_t FOneTenth() override { return c().OneTenth; }
    void SetOneTenth(std::int32_t Dummy) override { c().OneTenth = Dummy; }
    void SOneTenth(std::int32_t Dummy) override { c().OneTenth = Dummy; }
    std::int32_t FOneTwelfth() override { return c().OneTwelfth; }
    void SetOneTwelfth(std::int32_t Dummy) override { c().OneTwelfth = Dummy; }
    std::int32_t FLowFreqCheck() override { return c().LowFreqCheck; }
    void SLowFreqCheck(std::int32_t Dummy) override { c().LowFreqCheck = Dummy; }
    float FLowFreqGateTime() override { return c().LowFreqGateTime; }
    void SLowFreqGateTime(float Dummy) override { c().LowFreqGateTime = Dummy; }
    std::int32_t FLowFreqGateType() override { return c().LowFreqGateType; }
    void SLowFreqGateType(std::int32_t Dummy) override { c().LowFreqGateType = Dummy; }
    std::int32_t FLowFreqSliceNum() override { return c().LowFreqSliceNum; }
    void SLowFreqSliceNum(std::int32_t Dummy) override { c().LowFreqSliceNum = Dummy; }
    // Here the field is a float and the interface is an integer, the reverse of the other cases.
    // The getter rounds a stored 12.5 to 12. The setter stores its integer exactly as a float.
    std::int32_t FLowFreqSliceSpacing() override { return Zyl::RoundHalfEven(c().LowFreqSliceSpacing); }
    void SLowFreqSliceSpacing(std::int32_t Dummy) override { c().LowFreqSliceSpacing = static_cast<float>(Dummy); }
    std::int32_t FRT60Check() override { return c().RT60Check; }
    void SRT60Check(std::int32_t Dummy) override { c().RT60Check = Dummy; }
    // RTStart and RTFinish are integer fields. The getters widen them to float, and the setters
    // round half to even, so 10.5 ms is stored as 10.
    float FRTStart() override { return static_cast<float>(c().RTStart); }
    void SRTStart(float Dummy) override { c().RTStart = Zyl::RoundHalfEven(Dummy); }
    float FRTFinish() override { return static_cast<float>(c().RTFinish); }
    void SRTFinish(float Dummy) override { c().RTFinish = Zyl::RoundHalfEven(Dummy); }
    std::int32_t FPhaseCheck() override { return c().PhaseCheck; }
    void SPhaseCheck(std::int32_t Dummy) override { c().PhaseCheck = Dummy; }
    float FPhaseGateTime() override { return c().PhaseGateTime; }
    void SPhaseGateTime(float Dummy) override { c().PhaseGateTime = Dummy; }
    std::int32_t FPhaseGateType() override { return c().PhaseGateType; }
    void SPhaseGateType(std::int32_t Dummy) override { c().PhaseGateType = Dummy; }
    std::int32_t FHilbert() override { return c().Hilbert; }
    void SHilbert(std::int32_t Dummy) override { c().Hilbert = Dummy; }
    std::int32_t FNormalPhase() override { return c().NormalPhase; }
    void SNormalPhase(std::int32_t Dummy) override { c().NormalPhase = Dummy; }
    // This flag is only stored and read back here. The energy-time flags that follow are likewise
    // plain copies.
    std::int32_t FHarmonicDistortionChecked() override { return c().HarmonicDistortionChecked; }
    void SHarmonicDistortionChecked(std::int32_t Dummy) override { c().HarmonicDistortionChecked = Dummy; }
    std::int32_t FETCFull() override { return c().ETCFull; }
    std::int32_t FETCOne() override { return c().ETCOne; }
    std::int32_t FETCTwo() override { return c().ETCTwo; }
    std::int32_t FETCThree() override { return c().ETCThree; }
    std::int32_t FETCFour() override { return c().ETCFour; }
    std::int32_t FETCFive() override { return c().ETCFive; }
    void SetETCFull(std::int32_t Dummy) override { c().ETCFull = Dummy; }
    void SetETCOne(std::int32_t Dummy) override { c().ETCOne = Dummy; }
    void SetETCTwo(std::int32_t Dummy) override { c().ETCTwo = Dummy; }
    void SetETCThree(std::int32_t Dummy) override { c().ETCThree = Dummy; }
    void SetETCFour(std::int32_t Dummy) override { c().ETCFour = Dummy; }
    void SetETCFive(std::int32_t Dummy) override { c().ETCFive = Dummy; }
    std::int32_t FImpulseLength() override { return c().ImpulseLength; }
    void SImpulseLength(std::int32_t Dummy) override { c().ImpulseLength = Dummy; }
    // SetLogGate writes LogGateTime with the same rounding as SLogGateTime. SetPhasegate writes
    // PhaseGateTime unrounded, just like SPhaseGateTime.
    void SetLogGate(float Dummy) override { c().LogGateTime = Zyl::RoundHalfEven(Dummy); }
    void SetPhasegate(float Dummy) override { c().PhaseGateTime = Dummy; }
    // Returns the TwoChannel flag as text, for example "1", through the same helper as
    // FLogGateType.
    QString GetSequentialChannels() override { return text(c().TwoChannel); }

private:
    // The block is fetched again on every access and never cached. A derived class that switches
    // to another block, such as the block of a newly added file, therefore redirects every later
    // call at once.
    MeasurementConfig& c() { return settingsBlock(); }
    // The result of Zyl::PlainNumberText goes through Zyl::FromLatin1, which maps each byte to one
    // character. The text therefore has no leading blank and uses '.' for decimals.
    static QString text(std::int32_t v) { return Zyl::FromLatin1(Zyl::PlainNumberText(v)); }
};
