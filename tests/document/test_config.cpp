// Settings block, defaults, and the settings accessors of a measurement
// document as a window exposes them through the graph-window interface.

#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"

#include "support/StubMeasurementWindow.h"
#include "support/ViewCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

namespace {

// Tests MeasurementConfig's 272-byte block of 68 little-endian 32-bit words, and
// Module1::SetDefaultConfiguration. It also tests the GraphWindow and MeasurementGraphWindow
// accessors as served by a stub window that only holds a MeasurementDocument. wordAt rebuilds word
// k from the four bytes at offset 4k, so kDefaults can be checked word by word. The round-trip and
// short-read tests pin the block format, including reserved words. The accessor tests cover
// rounding, text formatting, twin setters, the information lines, the saved flag and which view
// record each view code reads.
std::uint32_t wordAt(const Zyl::Bytes& b, std::size_t offset)
{
    return std::uint32_t(b[offset]) | (std::uint32_t(b[offset + 1]) << 8) | (std::uint32_t(b[offset + 2]) << 16) |
           (std::uint32_t(b[offset + 3]) << 24);
}

// Holds one default value. `index` is the word index (byte offset 4·index). `isFloat` says whether
// `value` is stored as float bits or as an int32.
struct DefaultField {
    int index;
    bool isFloat;
    double value;
};

// Every field with its default; all others must be 0.
const DefaultField kDefaults[] = {
    {0, false, 1},    {1, true, 10.0},  {2, false, 5},   {3, false, 1},     {4, true, 5.0},    {5, false, 5},
    {6, false, 1},    {7, true, 3.0},   {8, false, 5},   {9, false, 6},     {10, true, 1.0},   {11, false, 1},
    {12, false, 20},  {13, false, 5},   {15, false, 1},  {21, false, 1},    {22, true, 100.0}, {23, false, 5},
    {24, false, 1},   {25, true, 80.0}, {26, false, 1},  {27, false, 50},   {28, false, 200},  {29, false, 1},
    {30, true, 5.0},  {31, false, 5},   {32, false, 1},  {34, false, 1000}, {35, false, 1},    {36, false, 1},
    {51, true, 0.75}, {53, true, 5.0},  {57, false, 15}, {58, true, -10.0}, {66, false, 1},
};

TEST(MeasurementConfigBlock, DefaultsSitAtTheirOffsetsIn272Bytes)
{
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    const Zyl::Bytes block = c.toBlock();
    // 68 words of 4 bytes each make 272.
    ASSERT_EQ(block.size(), 272u);

    // Zero-initialised, so every field missing from kDefaults must read 0.
    std::array<std::uint32_t, 68> expected{};
    // A float default is compared as the bit pattern of the float. An integer default goes through
    // int32, so a negative value becomes its two's-complement word.
    for (const DefaultField& f : kDefaults)
        expected[static_cast<std::size_t>(f.index)] =
            f.isFloat ? std::bit_cast<std::uint32_t>(static_cast<float>(f.value))
                      : static_cast<std::uint32_t>(static_cast<std::int32_t>(f.value));
    for (std::size_t k = 0; k < 68; ++k)
        EXPECT_EQ(wordAt(block, 4 * k), expected[k]) << "field " << k;

    // Spot checks in plain bytes: 10.0f is 00 00 20 41.
    EXPECT_EQ(block[4], 0x00);
    // Field 1 occupies bytes 4 to 7. 10.0f is 0x41200000, which little-endian gives 00 00 20 41.
    EXPECT_EQ(block[6], 0x20);
    EXPECT_EQ(block[7], 0x41);
}

TEST(MeasurementConfigBlock, DefaultsLeaveTheFieldsTheyDoNotOwn)
{
    // These fields are set before the call, and SetDefaultConfiguration must leave every one of
    // them as it was.
    MeasurementConfig c;
    c.OneTwelfth = 1;
    c.TestSignalDistribution = 2;
    c.MicCalibrated = 1;
    c.FromCD = 1;
    c.Reserved52 = 0xdeadbeef;
    Module1::SetDefaultConfiguration(c);
    EXPECT_EQ(c.OneTwelfth, 1);
    EXPECT_EQ(c.TestSignalDistribution, 2);
    EXPECT_EQ(c.MicCalibrated, 1);
    EXPECT_EQ(c.FromCD, 1);
    EXPECT_EQ(c.Reserved52, 0xdeadbeefu);
}

TEST(MeasurementConfigBlock, AnyBlockRoundTripsByteForByteReservedIncluded)
{
    // A fixed seed makes the 20 random blocks the same on every run.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 20; ++trial) {
        Zyl::Bytes block(272);
        for (auto& b : block)
            b = static_cast<std::uint8_t>(rng());
        // A signalling-NaN pattern in a float field must survive as well.
        const std::uint32_t nan = 0x7fa00001u;
        // The NaN pattern goes into field 1, a float field. The comparison below is on bytes, so
        // the pattern must be kept bit for bit.
        std::memcpy(&block[4], &nan, 4);
        const MeasurementConfig c = MeasurementConfig::fromBlock(block);
        EXPECT_EQ(c.toBlock(), block);
    }
    // The reserved words are the raw bytes at their offsets.
    Zyl::Bytes block(272, 0);
    // Word k sits at byte 4k. Byte 3 of word 52 reads as 0x22000000 in Reserved52. Byte 1 of word
    // 56, which is Reserved54[2], reads 0x3300. Word 62 is Reserved61[1], and word 44 is
    // Reserved44[0].
    block[44 * 4] = 0x11;
    block[52 * 4 + 3] = 0x22;
    block[56 * 4 + 1] = 0x33;
    block[62 * 4] = 0x44;
    const MeasurementConfig c = MeasurementConfig::fromBlock(block);
    EXPECT_EQ(c.Reserved44[0], 0x11u);
    EXPECT_EQ(c.Reserved52, 0x22000000u);
    EXPECT_EQ(c.Reserved54[2], 0x3300u);
    EXPECT_EQ(c.Reserved61[1], 0x44u);
}

TEST(MeasurementConfigBlock, ShortDataReadsZerosAndFlagsIt)
{
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    Zyl::Bytes part = c.toBlock();
    // Only 8 bytes, that is two words, remain. Fields 0 and 1 read their defaults (1 and 10.0f).
    // ImpulseGateType reads 0 instead of 5, the 9 in TwoChannel is overwritten with 0, and
    // readPastEnd() reports the short read.
    part.resize(8);
    Zyl::BinaryReader in(part);
    MeasurementConfig r;
    r.TwoChannel = 9;
    r.readBlock(in);
    EXPECT_TRUE(in.readPastEnd());
    EXPECT_EQ(r.ImpulseResponseCheck, 1);
    EXPECT_EQ(r.ImpulseGateTime, 10.0f);
    EXPECT_EQ(r.ImpulseGateType, 0);
    EXPECT_EQ(r.TwoChannel, 0);
}

// A window whose document members come from MeasurementDocumentWindow and
// whose own members do nothing: the interface as other windows see it.
class DocumentOnlyWindow : public ZylTest::StubMeasurementWindow {
public:
    MeasurementDocument doc;
    MeasurementDocument& document() override { return doc; }
};

// Floats stored into integer fields round half to even. So 12.5 gives 12, 13.5 gives 14, 2.5 gives
// 2, 4.5 gives 4, 50.5 gives 50, 201.5 gives 202 and −3.5 gives −4. Reading the float field
// LowFreqSliceSpacing as an integer turns 80.5 into 80.
TEST(GraphWindowSettings, FloatsIntoIntegerFieldsRoundHalfToEven)
{
    DocumentOnlyWindow w;
    GraphWindow& g = w;
    g.SLogGateTime(12.5f);
    EXPECT_EQ(w.doc.FormConfig.LogGateTime, 12);
    g.SLogGateTime(13.5f);
    EXPECT_EQ(w.doc.FormConfig.LogGateTime, 14);
    EXPECT_EQ(g.FLogGateTime(), 14.0f);
    // SetLogGate writes the same LogGateTime field as SLogGateTime.
    w.SetLogGate(2.5f);
    EXPECT_EQ(g.FLogGateTime(), 2.0f);

    g.SCSDGateType(4.5f);
    EXPECT_EQ(g.FCSDGateType(), 4);
    g.SRTStart(50.5f);
    g.SRTFinish(201.5f);
    EXPECT_EQ(g.FRTStart(), 50.0f);
    EXPECT_EQ(g.FRTFinish(), 202.0f);
    // The sample delay lands in FormSampleDelay, not in FormConfig.
    g.SetSampleDelay(-3.5f);
    EXPECT_EQ(w.doc.FormSampleDelay, -4);
    EXPECT_EQ(g.GetSampleDelay(), -4.0f);

    w.doc.FormConfig.LowFreqSliceSpacing = 80.5f;
    EXPECT_EQ(g.FLowFreqSliceSpacing(), 80);
    g.SLowFreqSliceSpacing(120);
    EXPECT_EQ(w.doc.FormConfig.LowFreqSliceSpacing, 120.0f);
}

// The text getters give plain numbers with no trailing zeros and a '.' as the decimal point, for
// example 90, 0.7 and 1.5.
TEST(GraphWindowSettings, TextGettersUsePlainNumbersWithAPoint)
{
    DocumentOnlyWindow w;
    MeasurementGraphWindow& g = w;
    w.doc.FormConfig.LogGateType = 5;
    w.doc.FormConfig.TwoChannel = 1;
    w.doc.DefinitionTime = 50;
    w.doc.ClarityTime = 80;
    g.SetLFTDGateTime(90.0f);
    g.SetLFTDGateType(1);
    g.SetLFTDTimeSpan(300.0f);
    g.SetCSDTDGateTime(0.7f);
    g.SetCSDTDGateType(4);
    g.SetCSDTDTimeSpan(1.5f);
    g.SetTDLFDone(1);
    EXPECT_EQ(g.FLogGateType(), "5");
    EXPECT_EQ(g.GetSequentialChannels(), "1");
    EXPECT_EQ(g.GetRTControlDefinitionTime(), "50");
    EXPECT_EQ(g.GetRTControlClarityTime(), "80");
    EXPECT_EQ(g.GetLFTDGateTime(), "90");
    EXPECT_EQ(g.GetLFTDGateType(), "1");
    EXPECT_EQ(g.GetLFTDTimeSpan(), "300");
    EXPECT_EQ(g.GetCSDTDGateTime(), "0.7");
    EXPECT_EQ(g.GetCSDTDGateType(), "4");
    EXPECT_EQ(g.GetCSDTDTimeSpan(), "1.5");
    EXPECT_EQ(g.GETTDLFDone(), "1");
    // ReSetTDLFDone puts the text back to "0".
    g.ReSetTDLFDone();
    EXPECT_EQ(g.GETTDLFDone(), "0");
}

// Each Set… and S… pair writes one field, so the later call wins. GetSampleFrequency returns the
// value from SetFormSampleFrequency, 44100.
TEST(GraphWindowSettings, TwinSettersWriteOneField)
{
    DocumentOnlyWindow w;
    MeasurementGraphWindow& g = w;
    g.SetOneHalf(1);
    EXPECT_EQ(g.FOnehalf(), 1);
    g.SOnehalf(0);
    EXPECT_EQ(g.FOnehalf(), 0);
    g.SOneForth(1);
    EXPECT_EQ(w.doc.FormConfig.OneForth, 1);
    g.SetOneTwelfth(1);
    EXPECT_EQ(w.doc.FormConfig.OneTwelfth, 1);
    g.SetImpulseLength(32768);
    EXPECT_EQ(g.FImpulseLength(), 32768);
    g.SImpulseLength(1000);
    EXPECT_EQ(w.doc.FormConfig.ImpulseLength, 1000);
    g.SetSampleFrequency(48000);
    g.SetFormSampleFrequency(44100);
    EXPECT_EQ(g.GetSampleFrequency(), 44100);
    g.SetPhasegate(100.0f);
    EXPECT_EQ(g.FPhaseGateTime(), 100.0f);
    g.SetETCFive(1);
    EXPECT_EQ(w.doc.FormConfig.ETCFive, 1);
    g.SetPsycOnOff(1);
    g.SetShelfLevel(-6.0f);
    EXPECT_EQ(w.doc.FormConfig.PsycOnOff, 1);
    EXPECT_EQ(g.FShelflevel(), -6.0f);
}

// SetFormInfoOne writes FormInfo[0] and SetFormInfoNine writes FormInfo[8]. Latin-1 characters are
// stored as their single bytes and read back unchanged.
TEST(GraphWindowSettings, InformationLinesMapOneToLineZeroAndKeepLatin1Bytes)
{
    DocumentOnlyWindow w;
    GraphWindow& g = w;
    g.SetFormInfoOne("first");
    g.SetFormInfoNine(QString::fromLatin1("Mess\xe9 \xb0"));
    EXPECT_EQ(w.doc.FormInfo[0], "first");
    EXPECT_EQ(w.doc.FormInfo[8], "Mess\xe9 \xb0");
    EXPECT_EQ(g.getForminfonine(), QString::fromLatin1("Mess\xe9 \xb0"));
    w.doc.FormInfo[3] = "four";
    w.doc.FormInfo[4] = "five";
    EXPECT_EQ(g.GetForminfoFour(), "four");
    EXPECT_EQ(g.getFormInfoFive(), "five");
}

// Checked from both a 0 start and a −1 start: after every setter and reset below, saved() still
// holds its start value.
TEST(GraphWindowSettings, NoSetterTouchesSaved)
{
    DocumentOnlyWindow w;
    MeasurementGraphWindow& g = w;
    for (std::int32_t start : {0, -1}) {
        w.saved() = start;
        g.SImpulseResponseCheck(1);
        g.SImpulseGateTime(3);
        g.SImpulseGateType(2);
        g.SLinearResponseCheck(1);
        g.SLinearGateTime(3);
        g.SLinearGateType(2);
        g.SCSDCheck(1);
        g.SCSDGateTime(3);
        g.SCSDGateType(2);
        g.SCSDNumSlices(4);
        g.SCSDSliceSpacing(1);
        g.SlogFreqCheck(1);
        g.SLogGateTime(3);
        g.SLogGateType(2);
        g.SetOneHalf(1);
        g.SOnehalf(1);
        g.SetOneThird(1);
        g.SOneThird(1);
        g.SetOneForth(1);
        g.SOneForth(1);
        g.SetOneSixth(1);
        g.SOneSixth(1);
        g.SetOneEight(1);
        g.SOneEight(1);
        g.SetOneTenth(1);
        g.SOneTenth(1);
        g.SetOneTwelfth(1);
        g.SLowFreqCheck(1);
        g.SLowFreqGateTime(3);
        g.SLowFreqGateType(2);
        g.SLowFreqSliceNum(2);
        g.SLowFreqSliceSpacing(3);
        g.SRT60Check(1);
        g.SRTStart(3);
        g.SRTFinish(4);
        g.SPhaseCheck(1);
        g.SPhaseGateTime(3);
        g.SPhaseGateType(2);
        g.SHilbert(1);
        g.SNormalPhase(1);
        g.SHarmonicDistortionChecked(1);
        g.SetETCFull(1);
        g.SetETCOne(1);
        g.SetETCTwo(1);
        g.SetETCThree(1);
        g.SetETCFour(1);
        g.SetETCFive(1);
        g.SetFormInfoOne("a");
        g.SetFormInfoTwo("a");
        g.SetFormInfoThree("a");
        g.SetFormInfoFour("a");
        g.SetFormInfoFive("a");
        g.SetFormInfoSix("a");
        g.SetFormInfoSeven("a");
        g.SetFormInfoEight("a");
        g.SetFormInfoNine("a");
        g.SetSampleFrequency(48000);
        g.SetDownSampleFactor(64);
        g.SetSampleDelay(3);
        g.SetMicSpkrDist(1);
        g.SetSpeedOfSound(340);
        g.SetImpulseLength(1);
        g.SImpulseLength(1);
        g.SetLogGate(3);
        g.SetPhasegate(3);
        g.SetPsycOnOff(1);
        g.SetPsycLFResolution(1);
        g.SetPsycGateTime(1);
        g.SetShelfTime(1);
        g.SetShelfLevel(1);
        g.SetFormSampleFrequency(44100);
        g.SetMLSLength(5);
        g.SetRTControl(4);
        g.SetRTControlDefinition(40);
        g.SetRTControlClarity(60);
        g.SetLFTDGateTime(1);
        g.SetLFTDGateType(1);
        g.SetLFTDTimeSpan(1);
        g.SetCSDTDGateTime(1);
        g.SetCSDTDGateType(1);
        g.SetCSDTDTimeSpan(1);
        g.SetTDLFDone(1);
        g.ReSetTDLFDone();
        g.SetTDCSDDone(1);
        g.ReSetTDCSDDone();
        g.SetNewForm();
        g.SetSequentialTrue();
        EXPECT_EQ(w.saved(), start);
    }
}

// Record i gets the values 10i+1 to 10i+4, with LogX set to −1 for odd i. The numbers a view
// returns therefore reveal which record it read.
TEST(GraphWindowAxes, ViewCodesReadTheirRecord)
{
    DocumentOnlyWindow w;
    for (int i = 0; i < kViewRecordCount; ++i) {
        ViewRecord& r = w.doc.ViewRecords[static_cast<std::size_t>(i)];
        r.LogX = (i % 2) ? -1 : 0;
        r.LowerX = 10 * i + 1;
        r.UpperX = 10 * i + 2;
        r.LowerY = 10 * i + 3;
        r.UpperY = 10 * i + 4;
    }
    struct Case {
        int view;
        int record; // -1: no record
    };
    // The two low-frequency views share record 3, and cumulative decay and the high-frequency
    // waterfall share record 7. Record 6 is read only by the phase view below.
    std::vector<Case> cases = {{Zyl::ImpulseView, 0},
                               {Zyl::LinearView, 1},
                               {Zyl::FractionalOctaveView, 2},
                               {Zyl::LowFrequencyView, 3},
                               {Zyl::LowFrequencyWaterfallView, 3},
                               {Zyl::ReverberationView, 4},
                               {Zyl::EnergyTimeView, 5},
                               {Zyl::CumulativeDecayView, 7},
                               {Zyl::HighFrequencyWaterfallView, 7}};
    // Every view has its case; the phase view's is below.
    for (const int code : ZylTest::ViewCodes())
        EXPECT_TRUE(code == Zyl::PhaseView ||
                    std::any_of(cases.begin(), cases.end(), [code](const Case& c) { return c.view == code; }))
            << "view " << code << " has no case";
    // Codes without a view are added only after the coverage check. For these, all five getters
    // must return 0.
    for (const int code : ZylTest::NoViewCodes())
        cases.push_back({code, -1});
    for (const Case& c : cases) {
        w.GraphShown() = c.view;
        if (c.record < 0) {
            EXPECT_EQ(w.LowerX(), 0) << c.view;
            EXPECT_EQ(w.UpperX(), 0) << c.view;
            EXPECT_EQ(w.LowerY(), 0) << c.view;
            EXPECT_EQ(w.UpperY(), 0) << c.view;
            EXPECT_EQ(w.GetLog(), 0) << c.view;
            continue;
        }
        EXPECT_EQ(w.LowerX(), 10 * c.record + 1) << c.view;
        EXPECT_EQ(w.UpperX(), 10 * c.record + 2) << c.view;
        EXPECT_EQ(w.LowerY(), 10 * c.record + 3) << c.view;
        EXPECT_EQ(w.UpperY(), 10 * c.record + 4) << c.view;
        EXPECT_EQ(w.GetLog(), (c.record % 2) ? -1 : 0) << c.view;
    }
    // The phase view keeps its x limits but always spans -180..180.
    w.GraphShown() = Zyl::PhaseView;
    // 61 is 10·6 + 1, so the phase view takes its x limits from record 6. Its y span is fixed at
    // −180 to 180.
    EXPECT_EQ(w.LowerX(), 61);
    EXPECT_EQ(w.LowerY(), -180);
    EXPECT_EQ(w.UpperY(), 180);
}

TEST(GraphWindowInterface, MeasurementMembersAreReachedByCast)
{
    DocumentOnlyWindow w;
    GraphWindow* g = &w;
    // The measurement-only members are reached through dynamic_cast, which succeeds because the
    // stub derives from MeasurementGraphWindow.
    auto* m = dynamic_cast<MeasurementGraphWindow*>(g);
    ASSERT_NE(m, nullptr);
    m->SetMLSLength(32768);
    EXPECT_EQ(w.doc.MLSLength, 32768);
    // FileName() returns a reference, so assigning to it writes the document's FileName.
    g->FileName() = "x.zyl";
    EXPECT_EQ(w.doc.FileName, "x.zyl");
}

} // namespace
