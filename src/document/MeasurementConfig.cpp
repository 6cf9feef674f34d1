/*
 * Stores MeasurementConfig as a run of 4-byte fields and holds the settings template that new
 * measurement windows take over. writeBlock and readBlock each pass visitFields three callbacks:
 * one for int32 fields, one for floats, and one for raw reserved words. toBlock and fromBlock wrap
 * them with a fresh writer or reader. SetDefaultConfiguration runs SetSharedAnalysisDefaults first
 * and then sets the fields only it owns. GateTypeName turns a gate code into its window name.
 */
#include "document/MeasurementConfig.h"

#include <bit>

namespace {

// One list of the 68 fields in stored order serves the writer and the
// reader, so the two can never disagree about an offset.
template <typename Config, typename IntF, typename FloatF, typename RawF>
void visitFields(Config& c, IntF&& i, FloatF&& f, RawF&& raw)
{
    // The order of these calls is the stored order. A new field needs its call at its stored
    // position, and moving a call shifts the offset of every later field, so files already written
    // would no longer read back correctly.
    i(c.ImpulseResponseCheck);
    f(c.ImpulseGateTime);
    i(c.ImpulseGateType);
    i(c.LinearResponseCheck);
    f(c.LinearGateTime);
    i(c.LinearGateType);
    i(c.CSDCheck);
    f(c.CSDGateTime);
    i(c.CSDGateType);
    i(c.CSDNumSlices);
    f(c.CSDSliceSpacing);
    i(c.LogFreqCheck);
    i(c.LogGateTime);
    i(c.LogGateType);
    i(c.OneHalf);
    i(c.OneThird);
    i(c.OneForth);
    i(c.OneSixth);
    i(c.OneEight);
    i(c.OneTenth);
    i(c.OneTwelfth);
    i(c.LowFreqCheck);
    f(c.LowFreqGateTime);
    i(c.LowFreqGateType);
    i(c.LowFreqSliceNum);
    f(c.LowFreqSliceSpacing);
    i(c.RT60Check);
    i(c.RTStart);
    i(c.RTFinish);
    i(c.PhaseCheck);
    f(c.PhaseGateTime);
    i(c.PhaseGateType);
    i(c.Hilbert);
    i(c.NormalPhase);
    i(c.ImpulseLength);
    i(c.HarmonicDistortionChecked);
    i(c.ETCFull);
    i(c.ETCOne);
    i(c.ETCTwo);
    i(c.ETCThree);
    i(c.ETCFour);
    i(c.ETCFive);
    i(c.SPLCalibratedFlag);
    i(c.MicCalibrated);
    for (auto& r : c.Reserved44)
        raw(r);
    i(c.PsycOnOff);
    f(c.PsycLFResolution);
    raw(c.Reserved52);
    f(c.PsycGateTime);
    for (auto& r : c.Reserved54)
        raw(r);
    i(c.ShelfTime);
    f(c.ShelfLevel);
    i(c.TestSignalDistribution);
    f(c.Aperature);
    for (auto& r : c.Reserved61)
        raw(r);
    i(c.NumberOfFiles);
    i(c.FileAverage);
    f(c.AverageType);
    i(c.TwoChannel);
    i(c.FromCD);
}

} // namespace

void MeasurementConfig::writeBlock(Zyl::BinaryWriter& out) const
{
    // The raw callback reinterprets the unsigned bits as an int32 with bit_cast rather than
    // converting the value, so the four bytes written match the four bytes read.
    visitFields(
        *this, [&](const std::int32_t& v) { out.writeInt32(v); }, [&](const float& v) { out.writeFloat(v); },
        [&](const std::uint32_t& v) { out.writeInt32(std::bit_cast<std::int32_t>(v)); });
}

void MeasurementConfig::readBlock(Zyl::BinaryReader& in)
{
    // Each callback assigns, so every field is overwritten in the same order the writer used, and
    // no value from before the call survives.
    visitFields(
        *this, [&](std::int32_t& v) { v = in.readInt32(); }, [&](float& v) { v = in.readFloat(); },
        [&](std::uint32_t& v) { v = std::bit_cast<std::uint32_t>(in.readInt32()); });
}

Zyl::Bytes MeasurementConfig::toBlock() const
{
    Zyl::BinaryWriter out;
    writeBlock(out);
    return out.bytes();
}

MeasurementConfig MeasurementConfig::fromBlock(const Zyl::Bytes& block)
{
    Zyl::BinaryReader in(block);
    // c starts from the member initializers, so every field is zero until readBlock replaces it.
    MeasurementConfig c;
    c.readBlock(in);
    return c;
}

namespace Module1 {

// The template stays all zeros until SetDefaultConfiguration runs on it at start-up. A window
// created before then would take over zeroed settings.
MeasurementConfig NewMeasurementConfig;

void SetSharedAnalysisDefaults(MeasurementConfig& c)
{
    c.ImpulseResponseCheck = 1;
    c.ImpulseGateTime = 10.0f;
    c.ImpulseGateType = 5;
    c.LinearResponseCheck = 1;
    c.LinearGateTime = 5.0f;
    c.LinearGateType = 5;
    c.CSDCheck = 1;
    c.CSDGateTime = 3.0f;
    c.CSDGateType = 5;
    c.CSDNumSlices = 6;
    c.CSDSliceSpacing = 1.0f;
    c.LogFreqCheck = 1;
    c.LogGateType = 5;
    c.OneHalf = 0;
    c.OneThird = 1;
    c.OneForth = 0;
    c.OneSixth = 0;
    c.OneEight = 0;
    c.OneTenth = 0;
    // OneTwelfth is not part of the defaults: it keeps its value.
    c.LowFreqCheck = 1;
    c.LowFreqGateTime = 100.0f;
    c.LowFreqGateType = 5;
    c.LowFreqSliceNum = 1;
    c.LowFreqSliceSpacing = 80.0f;
    c.RT60Check = 1;
    c.RTStart = 50;
    c.RTFinish = 200;
    c.PhaseCheck = 1;
    c.PhaseGateType = 5;
    c.Hilbert = 1;
    c.NormalPhase = 0;
    c.ImpulseLength = 1000;
    c.HarmonicDistortionChecked = 1;
    c.ETCFull = 1;
    c.ETCOne = 0;
    c.ETCTwo = 0;
    c.ETCThree = 0;
    c.ETCFour = 0;
    c.ETCFive = 0;
    c.TwoChannel = 1;
}

void SetDefaultConfiguration(MeasurementConfig& c)
{
    // The shared part goes first. The lines after it add fields 12, 30, 51, 53, 57, 58, 60 and 64,
    // which the shared presets leave alone.
    SetSharedAnalysisDefaults(c);
    c.LogGateTime = 20;
    c.PhaseGateTime = 5.0f;
    c.PsycLFResolution = 0.75f;
    c.PsycGateTime = 5.0f;
    c.ShelfTime = 15;
    c.ShelfLevel = -10.0f;
    c.Aperature = 0.0f;
    c.FileAverage = 0;
}

} // namespace Module1

// A zero-initialized config holds gate type 0, which falls to the default branch. Code that shows
// these names must cope with the empty text.
const char* GateTypeName(std::int32_t gateType)
{
    switch (gateType) {
    case 1:
        return "Hamming";
    case 2:
        return "Hanning";
    case 3:
        return "Bartlett";
    case 4:
        return "Blackman";
    case 5:
        return "Blackman-Harris";
    case 6:
        return "Rectangular";
    default:
        return "";
    }
}
