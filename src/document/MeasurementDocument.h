/*
 * Holds the state of one measurement window as MeasurementDocument and puts the graph-window
 * interface on top of it through MeasurementDocumentWindow. The document's accessors convert
 * between the stored types and the interface types. Whole-ms and whole-sample fields round a float
 * argument through Zyl::RoundHalfEven, text lines pass through Latin-1, and some numeric fields
 * are handed out as their number text. Each MeasurementDocumentWindow member calls the pure
 * virtual document() and forwards to the accessor of the same name, so the derived window decides
 * which document all of them touch. CurveSetOfView maps a view code to the span of curve records
 * that view draws.
 */
#pragma once
// The document of one measurement window: its settings, calibration table,
// impulse samples, curve sets, axis records, information lines and the few
// further fields a measurement file stores, plus the settings accessors of
// the graph-window interface with the logic behind them.
//
// A MainGraph owns one MeasurementDocument and implements GraphWindow /
// MeasurementGraphWindow by forwarding to it (MeasurementDocumentWindow
// below does the forwarding). The document knows nothing of widgets, the
// window collections, ActiveMeasurementWindow or drawing; it does not
// enable or disable controls.
//
// Fields carry the names the rest of the program uses for them. They are
// zero in a new document; a window fills them once, from a file
// (ReadMeasurementFile) or from a new measurement (LoadFromBuffers), and
// changes them afterwards through the setters, the recalculations and the
// sequential processing. Texts are std::string holding Latin-1 bytes, as
// stored in files; the accessors hand them out as QString.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <QString>

#include "document/BinaryIO.h"
#include "document/CurveRecord.h"
#include "document/GraphWindow.h"
#include "document/MeasurementConfig.h"
#include "document/Numbers.h"
#include "document/ViewRecord.h"

// All members are public, so file reading and processing write fields directly. The accessors
// exist to give the graph-window interface its names and conversions, and they do no range checks.
class MeasurementDocument {
public:
    // Samples 0..262144 of each impulse channel.
    static constexpr int SampleCount = 262145;
    // Information lines 0..10.
    static constexpr int InfoLineCount = 11;
    // Lines 0..8 are those the Properties window shows and gives back; its
    // text boxes hold 32767 characters each, so a longer line could be
    // neither seen there nor kept through an edit.
    static constexpr int ShownInfoLineCount = 9;
    static constexpr std::size_t InfoLineCapacity = 32767;
    // The longest creation date a measurement file ends in: a date and
    // time as text, in whatever form the program that wrote it used.
    static constexpr std::size_t CreationDateCapacity = 64;

    // Only the two impulse vectors are sized here. Every other member keeps its initializer:
    // numbers 0, texts empty.
    MeasurementDocument();

    // --- settings and calibration ---
    MeasurementConfig FormConfig;
    // Applied by the frequency views when FormConfig.MicCalibrated is 1.
    MicCalibrationTable FormMicCalibration;

    // --- impulse data, 16-bit samples 0..262144 ---
    std::vector<std::int16_t> SystemSamples;    // microphone
    std::vector<std::int16_t> ReferenceSamples; // loop-back reference

    std::int32_t FormSampleFrequency = 0;  // Hz, 44100 or 48000
    std::int32_t FormDownSampleFactor = 0; // 1 full range, 64 low frequency (50 from old files)
    // Because MLSLength is not stored, a window opened from a file holds 0 here until SetMLSLength
    // gives it a value.
    std::int32_t MLSLength = 0;            // test-signal period, samples; not stored
    std::int32_t FormSampleDelay = 0;      // microphone-to-reference delay, samples
    float MicSpkrDist = 0.0f;              // microphone-loudspeaker distance
    float SpeedOfSound = 0.0f;             // m/s
    std::int32_t FormSPLCalibrated = 0;    // 0/1
    float FormRefAverageSPL = 0.0f;        // dB, 1-10 kHz band
    float FormRefLowAverageSPL = 0.0f;     // dB, 100-150 Hz band

    // Reverberation view: 1 clarity, 2 definition, 3 RT/60, 4 RT/30, 5 RT/20.
    std::int32_t RTControlMode = 0;
    // Set as an integer through SetRTControlDefinition but handed out as text by
    // GetRTControlDefinitionTime; ClarityTime is handled the same way.
    std::int32_t DefinitionTime = 0; // ms
    std::int32_t ClarityTime = 0;    // ms

    // Waterfall settings (times in ms) and whether their slices are current.
    float LFTDGateTime = 0.0f;
    std::int32_t LFTDGateType = 0;
    float LFTDTimeSpan = 0.0f;
    float CSDTDGateTime = 0.0f;
    std::int32_t CSDTDGateType = 0;
    float CSDTDTimeSpan = 0.0f;
    // 0 after ReSetTDLFDone, and otherwise whatever SetTDLFDone stored. No check limits the value
    // to 0 or 1.
    std::int32_t TDLFDone = 0;
    std::int32_t TDCSDDone = 0;

    // Information lines shown with the graph (Latin-1 bytes). 0 and 8 are
    // free text, 9 and 10 only stored; the others FixFormInfo composes.
    std::array<std::string, InfoLineCount> FormInfo;
    // When the measurement was made (Latin-1 bytes), "dd/MM/yyyy HH:mm:ss"
    // for a new one; a file keeps whatever text it was given.
    std::string CreationDate;
    // Set by SetNewForm; nothing reads it.
    std::int32_t NewFormFlag = 0;

    // --- public variables of the window ---
    std::int32_t GraphShown = 0; // shown view code
    QString FileName;            // document path, the caption
    QString FormFileName;        // what File > Save writes to
    std::int32_t saved = 0;      // 0 unsaved changes, -1 after open and write
    std::int32_t fileOpenConst = 0;
    // Only SetSequentialTrue sets this in the code shown, and nothing here clears it again.
    std::int32_t SequentialTrue = 0;
    std::int32_t Index = 0;

    // --- curve sets ---
    ImpulseCurveSet ImpulseCurves;
    LinearCurveSet LinearCurves;
    LogCurveSet LogCurves;
    LFCurveSet LFCurves;
    RTCurveSet RTCurves;
    ETCCurveSet ETCCurves;
    PhaseCurveSet PhaseCurves;
    CSDCurveSet CSDCurves;
    // Both waterfall views use the same set type. CurveSetOfView gives their slices for view codes
    // 11 and 12.
    WaterfallCurveSet LFTDCurves;
    WaterfallCurveSet CSDTDCurves;
    ShownCurveSet ShownCurves;

    // --- axis records, one per two-dimensional view, and the shown one ---
    ViewRecordArray ViewRecords{};
    ViewRecord ShownViewRecord{};

    // ------------------------------------------------------------------
    // Settings accessors. Same names and conversions as GraphWindow and
    // MeasurementGraphWindow; none of them touches `saved`.
    std::int32_t FImpulseResponseCheck() const { return FormConfig.ImpulseResponseCheck; }
    // Setters like this one store the argument unchanged. A gate type of 9, for example, is kept,
    // and GateTypeName then gives "" for it.
    void SImpulseResponseCheck(std::int32_t Dummy) { FormConfig.ImpulseResponseCheck = Dummy; }
    float FImpulseGateTime() const { return FormConfig.ImpulseGateTime; }
    void SImpulseGateTime(float Dummy) { FormConfig.ImpulseGateTime = Dummy; }
    std::int32_t FImpulseGateType() const { return FormConfig.ImpulseGateType; }
    void SImpulseGateType(std::int32_t Dummy) { FormConfig.ImpulseGateType = Dummy; }
    std::int32_t FLinearResponseCheck() const { return FormConfig.LinearResponseCheck; }
    void SLinearResponseCheck(std::int32_t Dummy) { FormConfig.LinearResponseCheck = Dummy; }
    float FLinearGateTime() const { return FormConfig.LinearGateTime; }
    void SLinearGateTime(float Dummy) { FormConfig.LinearGateTime = Dummy; }
    std::int32_t FLinearGateType() const { return FormConfig.LinearGateType; }
    void SLinearGateType(std::int32_t Dummy) { FormConfig.LinearGateType = Dummy; }
    std::int32_t FCSDCheck() const { return FormConfig.CSDCheck; }
    void SCSDCheck(std::int32_t Dummy) { FormConfig.CSDCheck = Dummy; }
    float FCSDGateTime() const { return FormConfig.CSDGateTime; }
    void SCSDGateTime(float Dummy) { FormConfig.CSDGateTime = Dummy; }
    std::int32_t FCSDGateType() const { return FormConfig.CSDGateType; }
    // Unlike the other gate-type setters, this one takes a float and rounds it through
    // Zyl::RoundHalfEven before storing, so 4.7 becomes 5.
    void SCSDGateType(float Dummy) { FormConfig.CSDGateType = Zyl::RoundHalfEven(Dummy); }
    std::int32_t FCSDNumSlices() const { return FormConfig.CSDNumSlices; }
    void SCSDNumSlices(std::int32_t Dummy) { FormConfig.CSDNumSlices = Dummy; }
    float FCSDSliceSpacing() const { return FormConfig.CSDSliceSpacing; }
    void SCSDSliceSpacing(float Dummy) { FormConfig.CSDSliceSpacing = Dummy; }
    std::int32_t FlogFreqCheck() const { return FormConfig.LogFreqCheck; }
    void SlogFreqCheck(std::int32_t Dummy) { FormConfig.LogFreqCheck = Dummy; }
    // LogGateTime is stored as whole ms, so the getter widens it and the setter rounds. Setting
    // 20.4 reads back as 20.0.
    float FLogGateTime() const { return static_cast<float>(FormConfig.LogGateTime); }
    void SLogGateTime(float Dummy) { FormConfig.LogGateTime = Zyl::RoundHalfEven(Dummy); }
    // The gate type is set as a number but handed out as its number text, so code 5 comes back as
    // the text "5".
    QString FLogGateType() const { return Zyl::FromLatin1(Zyl::PlainNumberText(FormConfig.LogGateType)); }
    void SLogGateType(std::int32_t Dummy) { FormConfig.LogGateType = Dummy; }
    // OneHalf through OneTenth each have two setters, Set... and S..., and both write the same
    // field, so either name gives the same result.
    std::int32_t FOnehalf() const { return FormConfig.OneHalf; }
    void SetOneHalf(std::int32_t Dummy) { FormConfig.OneHalf = Dummy; }
    void SOnehalf(std::int32_t Dummy) { FormConfig.OneHalf = Dummy; }
    std::int32_t FOneThird() const { return FormConfig.OneThird; }
    void SetOneThird(std::int32_t Dummy) { FormConfig.OneThird = Dummy; }
    void SOneThird(std::int32_t Dummy) { FormConfig.OneThird = Dummy; }
    std::int32_t FOneForth() const { return FormConfig.OneForth; }
    void SetOneForth(std::int32_t Dummy) { FormConfig.OneForth = Dummy; }
    void SOneForth(std::int32_t Dummy) { FormConfig.OneForth = Dummy; }
    std::int32_t FOneSixth() const { return FormConfig.OneSixth; }
    void SetOneSixth(std::int32_t Dummy) { FormConfig.OneSixth = Dummy; }
    void SOneSixth(std::int32_t Dummy) { FormConfig.OneSixth = Dummy; }
    std::int32_t FOneEight() const { return FormConfig.OneEight; }
    void SetOneEight(std::int32_t Dummy) { FormConfig.OneEight = Dummy; }
    void SOneEight(std::int32_t Dummy) { FormConfig.OneEight = Dummy; }
    std::int32_t FOneTenth() const { return FormConfig.OneTenth; }
    void SetOneTenth(std::int32_t Dummy) { FormConfig.OneTenth = Dummy; }
    void SOneTenth(std::int32_t Dummy) { FormConfig.OneTenth = Dummy; }
    // OneTwelfth has only the Set... setter. The defaults leave it alone, so it keeps what the
    // file or the template gave.
    std::int32_t FOneTwelfth() const { return FormConfig.OneTwelfth; }
    void SetOneTwelfth(std::int32_t Dummy) { FormConfig.OneTwelfth = Dummy; }
    std::int32_t FLowFreqCheck() const { return FormConfig.LowFreqCheck; }
    void SLowFreqCheck(std::int32_t Dummy) { FormConfig.LowFreqCheck = Dummy; }
    float FLowFreqGateTime() const { return FormConfig.LowFreqGateTime; }
    void SLowFreqGateTime(float Dummy) { FormConfig.LowFreqGateTime = Dummy; }
    std::int32_t FLowFreqGateType() const { return FormConfig.LowFreqGateType; }
    void SLowFreqGateType(std::int32_t Dummy) { FormConfig.LowFreqGateType = Dummy; }
    std::int32_t FLowFreqSliceNum() const { return FormConfig.LowFreqSliceNum; }
    void SLowFreqSliceNum(std::int32_t Dummy) { FormConfig.LowFreqSliceNum = Dummy; }
    // The field is a float but the interface uses int. The getter rounds, so 80.6 reads as 81, and
    // the setter widens. A fractional spacing from a file is lost once it is written back through
    // the setter.
    std::int32_t FLowFreqSliceSpacing() const { return Zyl::RoundHalfEven(FormConfig.LowFreqSliceSpacing); }
    void SLowFreqSliceSpacing(std::int32_t Dummy) { FormConfig.LowFreqSliceSpacing = static_cast<float>(Dummy); }
    std::int32_t FRT60Check() const { return FormConfig.RT60Check; }
    void SRT60Check(std::int32_t Dummy) { FormConfig.RT60Check = Dummy; }
    // RTStart and RTFinish are whole ms behind a float interface. Setting 50.4 stores 50, and the
    // getter returns 50.0.
    float FRTStart() const { return static_cast<float>(FormConfig.RTStart); }
    void SRTStart(float Dummy) { FormConfig.RTStart = Zyl::RoundHalfEven(Dummy); }
    float FRTFinish() const { return static_cast<float>(FormConfig.RTFinish); }
    void SRTFinish(float Dummy) { FormConfig.RTFinish = Zyl::RoundHalfEven(Dummy); }
    std::int32_t FPhaseCheck() const { return FormConfig.PhaseCheck; }
    void SPhaseCheck(std::int32_t Dummy) { FormConfig.PhaseCheck = Dummy; }
    float FPhaseGateTime() const { return FormConfig.PhaseGateTime; }
    void SPhaseGateTime(float Dummy) { FormConfig.PhaseGateTime = Dummy; }
    std::int32_t FPhaseGateType() const { return FormConfig.PhaseGateType; }
    void SPhaseGateType(std::int32_t Dummy) { FormConfig.PhaseGateType = Dummy; }
    std::int32_t FHilbert() const { return FormConfig.Hilbert; }
    void SHilbert(std::int32_t Dummy) { FormConfig.Hilbert = Dummy; }
    std::int32_t FNormalPhase() const { return FormConfig.NormalPhase; }
    void SNormalPhase(std::int32_t Dummy) { FormConfig.NormalPhase = Dummy; }
    std::int32_t FHarmonicDistortionChecked() const { return FormConfig.HarmonicDistortionChecked; }
    void SHarmonicDistortionChecked(std::int32_t Dummy) { FormConfig.HarmonicDistortionChecked = Dummy; }
    std::int32_t FETCFull() const { return FormConfig.ETCFull; }
    void SetETCFull(std::int32_t Dummy) { FormConfig.ETCFull = Dummy; }
    std::int32_t FETCOne() const { return FormConfig.ETCOne; }
    void SetETCOne(std::int32_t Dummy) { FormConfig.ETCOne = Dummy; }
    std::int32_t FETCTwo() const { return FormConfig.ETCTwo; }
    void SetETCTwo(std::int32_t Dummy) { FormConfig.ETCTwo = Dummy; }
    std::int32_t FETCThree() const { return FormConfig.ETCThree; }
    void SetETCThree(std::int32_t Dummy) { FormConfig.ETCThree = Dummy; }
    std::int32_t FETCFour() const { return FormConfig.ETCFour; }
    void SetETCFour(std::int32_t Dummy) { FormConfig.ETCFour = Dummy; }
    std::int32_t FETCFive() const { return FormConfig.ETCFive; }
    void SetETCFive(std::int32_t Dummy) { FormConfig.ETCFive = Dummy; }
    // The two-channel flag is handed out as text, so 1 becomes "1". FetchFormConfigTwoChannel and
    // GetTwoChannel return the same field as a number.
    QString GetSequentialChannels() const { return Zyl::FromLatin1(Zyl::PlainNumberText(FormConfig.TwoChannel)); }
    std::int32_t GetSampleFrequency() const { return FormSampleFrequency; }
    void SetSampleFrequency(std::int32_t Dummy) { FormSampleFrequency = Dummy; }
    std::int32_t GetDownSampleFactor() const { return FormDownSampleFactor; }
    void SetDownSampleFactor(std::int32_t Dummy) { FormDownSampleFactor = Dummy; }
    // FormSampleDelay holds whole samples, so the setter rounds: 12.6 stores 13, and the getter
    // returns 13.0.
    float GetSampleDelay() const { return static_cast<float>(FormSampleDelay); }
    void SetSampleDelay(float Dummy) { FormSampleDelay = Zyl::RoundHalfEven(Dummy); }
    float GetMicSpkrDist() const { return MicSpkrDist; }
    void SetMicSpkrDist(float Dummy) { MicSpkrDist = Dummy; }
    float GetSpeedOfSound() const { return SpeedOfSound; }
    void SetSpeedOfSound(float Dummy) { SpeedOfSound = Dummy; }
    // Read-only here. The shown view changes through the GraphShown member or through the
    // reference that the window's GraphShown() returns.
    std::int32_t GetGraphShown() const { return GraphShown; }

    // Information lines 0..8.
    QString GetFormInfoOne() const { return Zyl::FromLatin1(FormInfo[0]); }
    QString GetFormInfoTwo() const { return Zyl::FromLatin1(FormInfo[1]); }
    QString GetFormInfoThree() const { return Zyl::FromLatin1(FormInfo[2]); }
    QString GetForminfoFour() const { return Zyl::FromLatin1(FormInfo[3]); }
    QString getFormInfoFive() const { return Zyl::FromLatin1(FormInfo[4]); }
    QString GetFormInfoSix() const { return Zyl::FromLatin1(FormInfo[5]); }
    QString GetFormInfoSeven() const { return Zyl::FromLatin1(FormInfo[6]); }
    QString GetFormInfoEight() const { return Zyl::FromLatin1(FormInfo[7]); }
    QString getForminfonine() const { return Zyl::FromLatin1(FormInfo[8]); }
    // The setters replace the whole line with the bytes Zyl::ToLatin1 produces. No length is
    // checked here against InfoLineCapacity.
    void SetFormInfoOne(const QString& Dummy) { FormInfo[0] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoTwo(const QString& Dummy) { FormInfo[1] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoThree(const QString& Dummy) { FormInfo[2] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoFour(const QString& Dummy) { FormInfo[3] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoFive(const QString& Dummy) { FormInfo[4] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoSix(const QString& Dummy) { FormInfo[5] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoSeven(const QString& Dummy) { FormInfo[6] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoEight(const QString& Dummy) { FormInfo[7] = Zyl::ToLatin1(Dummy); }
    void SetFormInfoNine(const QString& Dummy) { FormInfo[8] = Zyl::ToLatin1(Dummy); }

    // Axis members: the record of the shown view (GraphShown). The phase
    // view's y range is always -180..180; a code without a record gives 0.
    std::int32_t LowerX() const;
    std::int32_t UpperX() const;
    std::int32_t LowerY() const;
    std::int32_t UpperY() const;
    std::int16_t GetLog() const;

    // Only sets the flag to 1. Nothing here resets it, and no computation shown depends on it.
    void SetNewForm() { NewFormFlag = 1; }
    void SetSequentialTrue() { SequentialTrue = 1; }

    // Measurement-window-only settings.
    std::int32_t FImpulseLength() const { return FormConfig.ImpulseLength; }
    // SetImpulseLength and SImpulseLength write the same field with no rounding or range check.
    void SetImpulseLength(std::int32_t Length) { FormConfig.ImpulseLength = Length; }
    void SImpulseLength(std::int32_t Dummy) { FormConfig.ImpulseLength = Dummy; }
    // Same effect as SLogGateTime: the float is rounded into whole ms, so 7.5 ms cannot be kept.
    void SetLogGate(float Dummy) { FormConfig.LogGateTime = Zyl::RoundHalfEven(Dummy); }
    // Same effect as SPhaseGateTime: PhaseGateTime is a float, so the value is stored unchanged.
    void SetPhasegate(float Dummy) { FormConfig.PhaseGateTime = Dummy; }
    std::int32_t FPsycOnOff() const { return FormConfig.PsycOnOff; }
    // PsycOnOff is stored as given. No check limits it to 0 or 1.
    void SetPsycOnOff(std::int32_t OnOfff) { FormConfig.PsycOnOff = OnOfff; }
    float FPsycLFResolution() const { return FormConfig.PsycLFResolution; }
    void SetPsycLFResolution(float LFResolution) { FormConfig.PsycLFResolution = LFResolution; }
    float FPsycGateTime() const { return FormConfig.PsycGateTime; }
    void SetPsycGateTime(float GateTime) { FormConfig.PsycGateTime = GateTime; }
    // ShelfTime stays an integer here, but ShelfLevel is a float in dB (default -10.0).
    std::int32_t FShelfTime() const { return FormConfig.ShelfTime; }
    void SetShelfTime(std::int32_t ShelfTime) { FormConfig.ShelfTime = ShelfTime; }
    float FShelflevel() const { return FormConfig.ShelfLevel; }
    void SetShelfLevel(float ShelfLevel) { FormConfig.ShelfLevel = ShelfLevel; }
    // FileAverage, TwoChannel and FromCD have no setter in this class. They change only when
    // FormConfig is replaced, for example from a file block or the template, or is written
    // directly.
    std::int32_t GetFileAverage() const { return FormConfig.FileAverage; }
    std::int32_t FetchFormConfigTwoChannel() const { return FormConfig.TwoChannel; }
    std::int32_t GetTwoChannel() const { return FormConfig.TwoChannel; }
    std::int32_t GetFromCD() const { return FormConfig.FromCD; }
    // SetFormSampleFrequency and SetSampleFrequency write the same field. The header's comment
    // expects 44100 or 48000, but nothing checks it.
    void SetFormSampleFrequency(std::int32_t Dummy) { FormSampleFrequency = Dummy; }
    std::int32_t GetMLSLength() const { return MLSLength; }
    void SetMLSLength(std::int32_t Length) { MLSLength = Length; }
    // The mode is stored unchecked, so a value outside 1..5 is kept as given.
    std::int32_t GetRTControl() const { return RTControlMode; }
    void SetRTControl(std::int32_t Dummy) { RTControlMode = Dummy; }
    QString GetRTControlDefinitionTime() const { return Zyl::FromLatin1(Zyl::PlainNumberText(DefinitionTime)); }
    void SetRTControlDefinition(std::int32_t Dummy) { DefinitionTime = Dummy; }
    QString GetRTControlClarityTime() const { return Zyl::FromLatin1(Zyl::PlainNumberText(ClarityTime)); }
    void SetRTControlClarity(std::int32_t Dummy) { ClarityTime = Dummy; }
    // The waterfall gate times and spans are floats handed out as number text through
    // Zyl::PlainNumberText, while their setters take numbers.
    QString GetLFTDGateTime() const { return Zyl::FromLatin1(Zyl::PlainNumberText(LFTDGateTime)); }
    void SetLFTDGateTime(float Dummy) { LFTDGateTime = Dummy; }
    QString GetLFTDGateType() const { return Zyl::FromLatin1(Zyl::PlainNumberText(LFTDGateType)); }
    void SetLFTDGateType(std::int32_t Dummy) { LFTDGateType = Dummy; }
    QString GetLFTDTimeSpan() const { return Zyl::FromLatin1(Zyl::PlainNumberText(LFTDTimeSpan)); }
    void SetLFTDTimeSpan(float Dummy) { LFTDTimeSpan = Dummy; }
    QString GetCSDTDGateTime() const { return Zyl::FromLatin1(Zyl::PlainNumberText(CSDTDGateTime)); }
    void SetCSDTDGateTime(float Dummy) { CSDTDGateTime = Dummy; }
    QString GetCSDTDGateType() const { return Zyl::FromLatin1(Zyl::PlainNumberText(CSDTDGateType)); }
    void SetCSDTDGateType(std::int32_t Dummy) { CSDTDGateType = Dummy; }
    QString GetCSDTDTimeSpan() const { return Zyl::FromLatin1(Zyl::PlainNumberText(CSDTDTimeSpan)); }
    void SetCSDTDTimeSpan(float Dummy) { CSDTDTimeSpan = Dummy; }
    // The LF waterfall flag is handed out as text, "0" after ReSetTDLFDone, while the CSD flag is
    // handed out as a number. Callers must compare them differently.
    QString GETTDLFDone() const { return Zyl::FromLatin1(Zyl::PlainNumberText(TDLFDone)); }
    void SetTDLFDone(std::int32_t Setting) { TDLFDone = Setting; }
    std::int32_t GetTDCSDDone() const { return TDCSDDone; }
    void SetTDCSDDone(std::int32_t Setting) { TDCSDDone = Setting; }
    // Resetting marks the slices as out of date without touching LFTDCurves. It changes only the
    // flag.
    void ReSetTDLFDone() { TDLFDone = 0; }
    void ReSetTDCSDDone() { TDCSDDone = 0; }

private:
    // The record of the shown view, or nullptr for a code without one.
    const ViewRecord* shownRecord() const;
};

// The curve set view `viewCode` draws (a waterfall's slices for 11 and
// 12); empty for an unknown code.
std::span<const CurveRecord> CurveSetOfView(const MeasurementDocument& doc, std::int32_t viewCode);
// Used by the const overload too, which casts away const and calls this one.
std::span<CurveRecord> CurveSetOfView(MeasurementDocument& doc, std::int32_t viewCode);

// Implements every member of MeasurementGraphWindow that is document data
// by forwarding to document(): the public variables, the settings
// accessors, the information lines, the axis getters, SetNewForm and
// SetSequentialTrue. A window class derives from it and adds what needs
// the window: drawing, SetAxisLimits, SetUpGraphics, the file commands and
// the recalculations.
class MeasurementDocumentWindow : public MeasurementGraphWindow {
public:
    // Every forwarding member calls this afresh. It must therefore return the same live document
    // for as long as the window is used, because the references that GraphShown(), FileName() and
    // the others return point into that document.
    virtual MeasurementDocument& document() = 0;

    // These members return references, so interface callers read and write the document field
    // itself. Assigning 3 to GraphShown(), for example, changes which record the axis getters use.
    std::int32_t& GraphShown() override { return document().GraphShown; }
    QString& FileName() override { return document().FileName; }
    std::int32_t& SequentialTrue() override { return document().SequentialTrue; }
    QString& FormFileName() override { return document().FormFileName; }
    std::int32_t& saved() override { return document().saved; }
    std::int32_t& fileOpenConst() override { return document().fileOpenConst; }
    std::int32_t& Index() override { return document().Index; }

    // The interface getters are not const, while the document's are, so these forwarders can call
    // them without change. Conversions and rounding happen only in the document.
    std::int32_t FImpulseResponseCheck() override { return document().FImpulseResponseCheck(); }
    void SImpulseResponseCheck(std::int32_t Dummy) override { document().SImpulseResponseCheck(Dummy); }
    float FImpulseGateTime() override { return document().FImpulseGateTime(); }
    void SImpulseGateTime(float Dummy) override { document().SImpulseGateTime(Dummy); }
    std::int32_t FImpulseGateType() override { return document().FImpulseGateType(); }
    void SImpulseGateType(std::int32_t Dummy) override { document().SImpulseGateType(Dummy); }
    std::int32_t FLinearResponseCheck() override { return document().FLinearResponseCheck(); }
    void SLinearResponseCheck(std::int32_t Dummy) override { document().SLinearResponseCheck(Dummy); }
    float FLinearGateTime() override { return document().FLinearGateTime(); }
    void SLinearGateTime(float Dummy) override { document().SLinearGateTime(Dummy); }
    std::int32_t FLinearGateType() override { return document().FLinearGateType(); }
    void SLinearGateType(std::int32_t Dummy) override { document().SLinearGateType(Dummy); }
    std::int32_t FCSDCheck() override { return document().FCSDCheck(); }
    void SCSDCheck(std::int32_t Dummy) override { document().SCSDCheck(Dummy); }
    float FCSDGateTime() override { return document().FCSDGateTime(); }
    void SCSDGateTime(float Dummy) override { document().SCSDGateTime(Dummy); }
    std::int32_t FCSDGateType() override { return document().FCSDGateType(); }
    // The interface passes a float here too. Rounding to a whole code happens in
    // MeasurementDocument::SCSDGateType.
    void SCSDGateType(float Dummy) override { document().SCSDGateType(Dummy); }
    std::int32_t FCSDNumSlices() override { return document().FCSDNumSlices(); }
    void SCSDNumSlices(std::int32_t Dummy) override { document().SCSDNumSlices(Dummy); }
    float FCSDSliceSpacing() override { return document().FCSDSliceSpacing(); }
    void SCSDSliceSpacing(float Dummy) override { document().SCSDSliceSpacing(Dummy); }
    std::int32_t FlogFreqCheck() override { return document().FlogFreqCheck(); }
    void SlogFreqCheck(std::int32_t Dummy) override { document().SlogFreqCheck(Dummy); }
    float FLogGateTime() override { return document().FLogGateTime(); }
    void SLogGateTime(float Dummy) override { document().SLogGateTime(Dummy); }
    // Returns the document's number text as is, so the interface caller gets "5" rather than the
    // code 5.
    QString FLogGateType() override { return document().FLogGateType(); }
    void SLogGateType(std::int32_t Dummy) override { document().SLogGateType(Dummy); }
    std::int32_t FOnehalf() override { return document().FOnehalf(); }
    void SetOneHalf(std::int32_t Dummy) override { document().SetOneHalf(Dummy); }
    void SOnehalf(std::int32_t Dummy) override { document().SOnehalf(Dummy); }
    std::int32_t FOneThird() override { return document().FOneThird(); }
    void SetOneThird(std::int32_t Dummy) override { document().SetOneThird(Dummy); }
    void SOneThird(std::int32_t Dummy) override { document().SOneThird(Dummy); }
    std::int32_t FOneForth() override { return document().FOneForth(); }
    void SetOneForth(std::int32_t Dummy) override { document().SetOneForth(Dummy); }
    void SOneForth(std::int32_t Dummy) override { document().SOneForth(Dummy); }
    std::int32_t FOneSixth() override { return document().FOneSixth(); }
    void SetOneSixth(std::int32_t Dummy) override { document().SetOneSixth(Dummy); }
    void SOneSixth(std::int32_t Dummy) override { document().SOneSixth(Dummy); }
    std::int32_t FOneEight() override { return document().FOneEight(); }
    void SetOneEight(std::int32_t Dummy) override { document().SetOneEight(Dummy); }
    void SOneEight(std::int32_t Dummy) override { document().SOneEight(Dummy); }
    std::int32_t FOneTenth() override { return document().FOneTenth(); }
    void SetOneTenth(std::int32_t Dummy) override { document().SetOneTenth(Dummy); }
    void SOneTenth(std::int32_t Dummy) override { document().SOneTenth(Dummy); }
    std::int32_t FOneTwelfth() override { return document().FOneTwelfth(); }
    void SetOneTwelfth(std::int32_t Dummy) override { document().SetOneTwelfth(Dummy); }
    std::int32_t FLowFreqCheck() override { return document().FLowFreqCheck(); }
    void SLowFreqCheck(std::int32_t Dummy) override { document().SLowFreqCheck(Dummy); }
    float FLowFreqGateTime() override { return document().FLowFreqGateTime(); }
    void SLowFreqGateTime(float Dummy) override { document().SLowFreqGateTime(Dummy); }
    std::int32_t FLowFreqGateType() override { return document().FLowFreqGateType(); }
    void SLowFreqGateType(std::int32_t Dummy) override { document().SLowFreqGateType(Dummy); }
    std::int32_t FLowFreqSliceNum() override { return document().FLowFreqSliceNum(); }
    void SLowFreqSliceNum(std::int32_t Dummy) override { document().SLowFreqSliceNum(Dummy); }
    // Int on the interface, float in storage. The rounding in the document's getter is what
    // callers see.
    std::int32_t FLowFreqSliceSpacing() override { return document().FLowFreqSliceSpacing(); }
    void SLowFreqSliceSpacing(std::int32_t Dummy) override { document().SLowFreqSliceSpacing(Dummy); }
    std::int32_t FRT60Check() override { return document().FRT60Check(); }
    void SRT60Check(std::int32_t Dummy) override { document().SRT60Check(Dummy); }
    float FRTStart() override { return document().FRTStart(); }
    void SRTStart(float Dummy) override { document().SRTStart(Dummy); }
    float FRTFinish() override { return document().FRTFinish(); }
    void SRTFinish(float Dummy) override { document().SRTFinish(Dummy); }
    std::int32_t FPhaseCheck() override { return document().FPhaseCheck(); }
    void SPhaseCheck(std::int32_t Dummy) override { document().SPhaseCheck(Dummy); }
    float FPhaseGateTime() override { return document().FPhaseGateTime(); }
    void SPhaseGateTime(float Dummy) override { document().SPhaseGateTime(Dummy); }
    std::int32_t FPhaseGateType() override { return document().FPhaseGateType(); }
    void SPhaseGateType(std::int32_t Dummy) override { document().SPhaseGateType(Dummy); }
    std::int32_t FHilbert() override { return document().FHilbert(); }
    void SHilbert(std::int32_t Dummy) override { document().SHilbert(Dummy); }
    std::int32_t FNormalPhase() override { return document().FNormalPhase(); }
    void SNormalPhase(std::int32_t Dummy) override { document().SNormalPhase(Dummy); }
    std::int32_t FHarmonicDistortionChecked() override { return document().FHarmonicDistortionChecked(); }
    void SHarmonicDistortionChecked(std::int32_t Dummy) override { document().SHarmonicDistortionChecked(Dummy); }
    std::int32_t FETCFull() override { return document().FETCFull(); }
    void SetETCFull(std::int32_t Dummy) override { document().SetETCFull(Dummy); }
    std::int32_t FETCOne() override { return document().FETCOne(); }
    void SetETCOne(std::int32_t Dummy) override { document().SetETCOne(Dummy); }
    std::int32_t FETCTwo() override { return document().FETCTwo(); }
    void SetETCTwo(std::int32_t Dummy) override { document().SetETCTwo(Dummy); }
    std::int32_t FETCThree() override { return document().FETCThree(); }
    void SetETCThree(std::int32_t Dummy) override { document().SetETCThree(Dummy); }
    std::int32_t FETCFour() override { return document().FETCFour(); }
    void SetETCFour(std::int32_t Dummy) override { document().SetETCFour(Dummy); }
    std::int32_t FETCFive() override { return document().FETCFive(); }
    void SetETCFive(std::int32_t Dummy) override { document().SetETCFive(Dummy); }
    // Text of the two-channel flag. GetTwoChannel further down gives the same value as a number.
    QString GetSequentialChannels() override { return document().GetSequentialChannels(); }
    std::int32_t GetSampleFrequency() override { return document().GetSampleFrequency(); }
    void SetSampleFrequency(std::int32_t Dummy) override { document().SetSampleFrequency(Dummy); }
    std::int32_t GetDownSampleFactor() override { return document().GetDownSampleFactor(); }
    void SetDownSampleFactor(std::int32_t Dummy) override { document().SetDownSampleFactor(Dummy); }
    // Returns the whole-sample delay as a float. A fraction passed to SetSampleDelay is rounded
    // before storing.
    float GetSampleDelay() override { return document().GetSampleDelay(); }
    void SetSampleDelay(float Dummy) override { document().SetSampleDelay(Dummy); }
    float GetMicSpkrDist() override { return document().GetMicSpkrDist(); }
    void SetMicSpkrDist(float Dummy) override { document().SetMicSpkrDist(Dummy); }
    float GetSpeedOfSound() override { return document().GetSpeedOfSound(); }
    void SetSpeedOfSound(float Dummy) override { document().SetSpeedOfSound(Dummy); }
    std::int32_t GetGraphShown() override { return document().GetGraphShown(); }

    QString GetFormInfoOne() override { return document().GetFormInfoOne(); }
    QString GetFormInfoTwo() override { return document().GetFormInfoTwo(); }
    QString GetFormInfoThree() override { return document().GetFormInfoThree(); }
    QString GetForminfoFour() override { return document().GetForminfoFour(); }
    QString getFormInfoFive() override { return document().getFormInfoFive(); }
    QString GetFormInfoSix() override { return document().GetFormInfoSix(); }
    QString GetFormInfoSeven() override { return document().GetFormInfoSeven(); }
    QString GetFormInfoEight() override { return document().GetFormInfoEight(); }
    QString getForminfonine() override { return document().getForminfonine(); }
    void SetFormInfoOne(const QString& Dummy) override { document().SetFormInfoOne(Dummy); }
    void SetFormInfoTwo(const QString& Dummy) override { document().SetFormInfoTwo(Dummy); }
    void SetFormInfoThree(const QString& Dummy) override { document().SetFormInfoThree(Dummy); }
    void SetFormInfoFour(const QString& Dummy) override { document().SetFormInfoFour(Dummy); }
    void SetFormInfoFive(const QString& Dummy) override { document().SetFormInfoFive(Dummy); }
    void SetFormInfoSix(const QString& Dummy) override { document().SetFormInfoSix(Dummy); }
    void SetFormInfoSeven(const QString& Dummy) override { document().SetFormInfoSeven(Dummy); }
    void SetFormInfoEight(const QString& Dummy) override { document().SetFormInfoEight(Dummy); }
    void SetFormInfoNine(const QString& Dummy) override { document().SetFormInfoNine(Dummy); }

    // The axis getters forward to the document, which looks up the record for the GraphShown in
    // effect at the moment of the call.
    std::int32_t LowerX() override { return document().LowerX(); }
    std::int32_t UpperX() override { return document().UpperX(); }
    std::int32_t LowerY() override { return document().LowerY(); }
    std::int32_t UpperY() override { return document().UpperY(); }
    std::int16_t GetLog() override { return document().GetLog(); }
    // Forwarded as well so the flag lives in the document. Nothing here reads it back.
    void SetNewForm() override { document().SetNewForm(); }
    void SetSequentialTrue() override { document().SetSequentialTrue(); }

    // Measurement-window-only settings. They forward like the ones above, each to the document
    // member of the same name.
    std::int32_t FImpulseLength() override { return document().FImpulseLength(); }
    void SetImpulseLength(std::int32_t Length) override { document().SetImpulseLength(Length); }
    void SImpulseLength(std::int32_t Dummy) override { document().SImpulseLength(Dummy); }
    void SetLogGate(float Dummy) override { document().SetLogGate(Dummy); }
    void SetPhasegate(float Dummy) override { document().SetPhasegate(Dummy); }
    std::int32_t FPsycOnOff() override { return document().FPsycOnOff(); }
    void SetPsycOnOff(std::int32_t OnOfff) override { document().SetPsycOnOff(OnOfff); }
    float FPsycLFResolution() override { return document().FPsycLFResolution(); }
    void SetPsycLFResolution(float LFResolution) override { document().SetPsycLFResolution(LFResolution); }
    float FPsycGateTime() override { return document().FPsycGateTime(); }
    void SetPsycGateTime(float GateTime) override { document().SetPsycGateTime(GateTime); }
    std::int32_t FShelfTime() override { return document().FShelfTime(); }
    void SetShelfTime(std::int32_t ShelfTime) override { document().SetShelfTime(ShelfTime); }
    float FShelflevel() override { return document().FShelflevel(); }
    void SetShelfLevel(float ShelfLevel) override { document().SetShelfLevel(ShelfLevel); }
    // FileAverage, TwoChannel and FromCD are reached only through getters here.
    std::int32_t GetFileAverage() override { return document().GetFileAverage(); }
    std::int32_t FetchFormConfigTwoChannel() override { return document().FetchFormConfigTwoChannel(); }
    std::int32_t GetTwoChannel() override { return document().GetTwoChannel(); }
    std::int32_t GetFromCD() override { return document().GetFromCD(); }
    void SetFormSampleFrequency(std::int32_t Dummy) override { document().SetFormSampleFrequency(Dummy); }
    std::int32_t GetMLSLength() override { return document().GetMLSLength(); }
    void SetMLSLength(std::int32_t Length) override { document().SetMLSLength(Length); }
    std::int32_t GetRTControl() override { return document().GetRTControl(); }
    void SetRTControl(std::int32_t Dummy) override { document().SetRTControl(Dummy); }
    // Definition and clarity times come back as text even though they are set as integers.
    QString GetRTControlDefinitionTime() override { return document().GetRTControlDefinitionTime(); }
    void SetRTControlDefinition(std::int32_t Dummy) override { document().SetRTControlDefinition(Dummy); }
    QString GetRTControlClarityTime() override { return document().GetRTControlClarityTime(); }
    void SetRTControlClarity(std::int32_t Dummy) override { document().SetRTControlClarity(Dummy); }
    QString GetLFTDGateTime() override { return document().GetLFTDGateTime(); }
    void SetLFTDGateTime(float Dummy) override { document().SetLFTDGateTime(Dummy); }
    QString GetLFTDGateType() override { return document().GetLFTDGateType(); }
    void SetLFTDGateType(std::int32_t Dummy) override { document().SetLFTDGateType(Dummy); }
    QString GetLFTDTimeSpan() override { return document().GetLFTDTimeSpan(); }
    void SetLFTDTimeSpan(float Dummy) override { document().SetLFTDTimeSpan(Dummy); }
    QString GetCSDTDGateTime() override { return document().GetCSDTDGateTime(); }
    void SetCSDTDGateTime(float Dummy) override { document().SetCSDTDGateTime(Dummy); }
    QString GetCSDTDGateType() override { return document().GetCSDTDGateType(); }
    void SetCSDTDGateType(std::int32_t Dummy) override { document().SetCSDTDGateType(Dummy); }
    QString GetCSDTDTimeSpan() override { return document().GetCSDTDTimeSpan(); }
    void SetCSDTDTimeSpan(float Dummy) override { document().SetCSDTDTimeSpan(Dummy); }
    // The LF flag is forwarded as text and the CSD flag as a number, as in the document.
    QString GETTDLFDone() override { return document().GETTDLFDone(); }
    void SetTDLFDone(std::int32_t Setting) override { document().SetTDLFDone(Setting); }
    std::int32_t GetTDCSDDone() override { return document().GetTDCSDDone(); }
    void SetTDCSDDone(std::int32_t Setting) override { document().SetTDCSDDone(Setting); }
    // The two resets only clear the document's flags. Recomputing the waterfall slices is left to
    // the window.
    void ReSetTDLFDone() override { document().ReSetTDLFDone(); }
    void ReSetTDCSDDone() override { document().ReSetTDCSDDone(); }
};
