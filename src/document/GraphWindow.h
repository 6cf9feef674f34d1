#pragma once
// The graph-window interface: what panels, dialogs and the acquisition,
// averaging and overlay windows may call on a measurement window
// (MainGraph) or an overlay window (OverlayGraph).
//
// GraphWindow holds the members both kinds of window offer. The members
// only a measurement window has are on MeasurementGraphWindow; callers that
// need them use dynamic_cast<MeasurementGraphWindow*> and do nothing when
// the cast gives nullptr (the window is an overlay).
//
// Text is QString throughout. Texts that are stored in files (information
// lines) are Latin-1 in the file; the document keeps their bytes, and the
// interface converts with Zyl::FromLatin1 / Zyl::ToLatin1, which maps every
// byte one to one, so nothing is lost on the way.
//
// Conventions of the accessors:
//  - Getters return the field in its own type unless the comment says
//    otherwise; setters store their argument unchanged unless it says so.
//  - A float given to an integer field is rounded half to even (12.5 -> 12,
//    13.5 -> 14).
//  - Text results are the plain number text: no leading blank, '.' as the
//    decimal separator.
//  - No setter changes `saved`; the recalculations the callers run next
//    set it to 0.
//  - Setters do not validate: the panels check values before they call.
//
// The "public variables" of the windows are reference accessors, so
// `w->GraphShown() = 1` writes the window's own field.
//
// No Qt widget types appear here; the window classes are widgets, the
// interface is not.

#include <cstdint>

#include <QString>

namespace Zyl {
struct NewMeasurementHandOver;
}

class GraphWindow {
public:
    virtual ~GraphWindow() = default;

    // --- public variables ---
    // Code of the shown view: 1 impulse, 2 linear, 3 fractional octave,
    // 4 low frequency, 5 reverberation, 6 energy-time, 7 phase,
    // 10 cumulative decay, 11 and 12 the waterfalls.
    virtual std::int32_t& GraphShown() = 0;
    // Path of the document file, shown as the window caption.
    virtual QString& FileName() = 0;
    // 1 for a short (sequential) full-range measurement.
    virtual std::int32_t& SequentialTrue() = 0;

    // --- impulse view ---
    virtual std::int32_t FImpulseResponseCheck() = 0;
    virtual void SImpulseResponseCheck(std::int32_t Dummy) = 0;
    virtual float FImpulseGateTime() = 0;
    virtual void SImpulseGateTime(float Dummy) = 0;
    virtual std::int32_t FImpulseGateType() = 0;
    virtual void SImpulseGateType(std::int32_t Dummy) = 0;

    // --- linear frequency view ---
    virtual std::int32_t FLinearResponseCheck() = 0;
    virtual void SLinearResponseCheck(std::int32_t Dummy) = 0;
    virtual float FLinearGateTime() = 0;
    virtual void SLinearGateTime(float Dummy) = 0;
    virtual std::int32_t FLinearGateType() = 0;
    virtual void SLinearGateType(std::int32_t Dummy) = 0;

    // --- cumulative decay ---
    virtual std::int32_t FCSDCheck() = 0;
    virtual void SCSDCheck(std::int32_t Dummy) = 0;
    virtual float FCSDGateTime() = 0;
    virtual void SCSDGateTime(float Dummy) = 0;
    virtual std::int32_t FCSDGateType() = 0;
    virtual void SCSDGateType(float Dummy) = 0; // rounded
    virtual std::int32_t FCSDNumSlices() = 0;
    virtual void SCSDNumSlices(std::int32_t Dummy) = 0;
    virtual float FCSDSliceSpacing() = 0;
    virtual void SCSDSliceSpacing(float Dummy) = 0;

    // --- fractional octave ---
    virtual std::int32_t FlogFreqCheck() = 0;
    virtual void SlogFreqCheck(std::int32_t Dummy) = 0;
    virtual float FLogGateTime() = 0;           // whole ms as a float
    virtual void SLogGateTime(float Dummy) = 0; // rounded
    virtual QString FLogGateType() = 0;         // the code as text
    virtual void SLogGateType(std::int32_t Dummy) = 0;
    // Octave-fraction flags (0/1). SetOneX and SOneX write the same field.
    virtual std::int32_t FOnehalf() = 0;
    virtual void SetOneHalf(std::int32_t Dummy) = 0;
    virtual void SOnehalf(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneThird() = 0;
    virtual void SetOneThird(std::int32_t Dummy) = 0;
    virtual void SOneThird(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneForth() = 0;
    virtual void SetOneForth(std::int32_t Dummy) = 0;
    virtual void SOneForth(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneSixth() = 0;
    virtual void SetOneSixth(std::int32_t Dummy) = 0;
    virtual void SOneSixth(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneEight() = 0;
    virtual void SetOneEight(std::int32_t Dummy) = 0;
    virtual void SOneEight(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneTenth() = 0;
    virtual void SetOneTenth(std::int32_t Dummy) = 0;
    virtual void SOneTenth(std::int32_t Dummy) = 0;
    virtual std::int32_t FOneTwelfth() = 0;
    virtual void SetOneTwelfth(std::int32_t Dummy) = 0; // the only setter

    // --- low frequency ---
    virtual std::int32_t FLowFreqCheck() = 0;
    virtual void SLowFreqCheck(std::int32_t Dummy) = 0;
    virtual float FLowFreqGateTime() = 0;
    virtual void SLowFreqGateTime(float Dummy) = 0;
    virtual std::int32_t FLowFreqGateType() = 0;
    virtual void SLowFreqGateType(std::int32_t Dummy) = 0;
    virtual std::int32_t FLowFreqSliceNum() = 0;
    virtual void SLowFreqSliceNum(std::int32_t Dummy) = 0;
    virtual std::int32_t FLowFreqSliceSpacing() = 0;           // float field, rounded
    virtual void SLowFreqSliceSpacing(std::int32_t Dummy) = 0; // stored as float

    // --- reverberation ---
    virtual std::int32_t FRT60Check() = 0;
    virtual void SRT60Check(std::int32_t Dummy) = 0;
    virtual float FRTStart() = 0;           // ms, exact
    virtual void SRTStart(float Dummy) = 0; // rounded
    virtual float FRTFinish() = 0;
    virtual void SRTFinish(float Dummy) = 0;

    // --- phase ---
    virtual std::int32_t FPhaseCheck() = 0;
    virtual void SPhaseCheck(std::int32_t Dummy) = 0;
    virtual float FPhaseGateTime() = 0;
    virtual void SPhaseGateTime(float Dummy) = 0;
    virtual std::int32_t FPhaseGateType() = 0;
    virtual void SPhaseGateType(std::int32_t Dummy) = 0;
    virtual std::int32_t FHilbert() = 0;
    virtual void SHilbert(std::int32_t Dummy) = 0;
    virtual std::int32_t FNormalPhase() = 0;
    virtual void SNormalPhase(std::int32_t Dummy) = 0;

    // --- impulse length and the two gate setters of the hand-over ---
    virtual std::int32_t FImpulseLength() = 0;
    virtual void SImpulseLength(std::int32_t Dummy) = 0;
    virtual void SetLogGate(float Dummy) = 0; // rounded, like SLogGateTime
    virtual void SetPhasegate(float Dummy) = 0;
    // TwoChannel of the window's own settings (measurement window) or of
    // the acquisition's template NewMeasurementConfig (overlay).
    virtual std::int32_t FetchFormConfigTwoChannel() = 0;

    // --- stored-only flag and energy-time curves ---
    virtual std::int32_t FHarmonicDistortionChecked() = 0;
    virtual void SHarmonicDistortionChecked(std::int32_t Dummy) = 0;
    virtual std::int32_t FETCFull() = 0;
    virtual std::int32_t FETCOne() = 0;
    virtual std::int32_t FETCTwo() = 0;
    virtual std::int32_t FETCThree() = 0;
    virtual std::int32_t FETCFour() = 0;
    virtual std::int32_t FETCFive() = 0;
    virtual void SetETCFull(std::int32_t Dummy) = 0;
    virtual void SetETCOne(std::int32_t Dummy) = 0;
    virtual void SetETCTwo(std::int32_t Dummy) = 0;
    virtual void SetETCThree(std::int32_t Dummy) = 0;
    virtual void SetETCFour(std::int32_t Dummy) = 0;
    virtual void SetETCFive(std::int32_t Dummy) = 0;

    // --- information lines 0..8 ---
    virtual QString GetFormInfoOne() = 0;
    virtual QString GetFormInfoTwo() = 0;
    virtual QString GetFormInfoThree() = 0;
    virtual QString GetForminfoFour() = 0;
    virtual QString getFormInfoFive() = 0;
    virtual QString GetFormInfoSix() = 0;
    virtual QString GetFormInfoSeven() = 0;
    virtual QString GetFormInfoEight() = 0;
    virtual QString getForminfonine() = 0;
    virtual void SetFormInfoOne(const QString& Dummy) = 0;
    virtual void SetFormInfoTwo(const QString& Dummy) = 0;
    virtual void SetFormInfoThree(const QString& Dummy) = 0;
    virtual void SetFormInfoFour(const QString& Dummy) = 0;
    virtual void SetFormInfoFive(const QString& Dummy) = 0;
    virtual void SetFormInfoSix(const QString& Dummy) = 0;
    virtual void SetFormInfoSeven(const QString& Dummy) = 0;
    virtual void SetFormInfoEight(const QString& Dummy) = 0;
    virtual void SetFormInfoNine(const QString& Dummy) = 0;

    // --- measurement set-up ---
    virtual QString GetSequentialChannels() = 0;   // TwoChannel flag as text
    virtual std::int32_t GetSampleFrequency() = 0; // Hz
    virtual void SetSampleFrequency(std::int32_t Dummy) = 0;
    virtual std::int32_t GetDownSampleFactor() = 0; // 1 full range, 64 (or 50) low frequency
    virtual void SetDownSampleFactor(std::int32_t Dummy) = 0;
    virtual float GetSampleDelay() = 0;           // samples, exact
    virtual void SetSampleDelay(float Dummy) = 0; // rounded
    virtual float GetMicSpkrDist() = 0;
    virtual void SetMicSpkrDist(float Dummy) = 0;
    virtual float GetSpeedOfSound() = 0; // m/s
    virtual void SetSpeedOfSound(float Dummy) = 0;
    virtual std::int32_t GetGraphShown() = 0;

    // --- axis members: the record of the shown view ---
    // LowerX..UpperY give the limits, GetLog the log-x flag (-1 log, 0
    // linear). In the phase view LowerY is -180 and UpperY 180 whatever
    // the record holds; a view code without a record (0, 8, 9, ...) gives 0.
    virtual std::int32_t LowerX() = 0;
    virtual std::int32_t UpperX() = 0;
    virtual std::int32_t LowerY() = 0;
    virtual std::int32_t UpperY() = 0;
    virtual std::int16_t GetLog() = 0;
    // Stores the limits into the shown view's record and makes it the
    // working copy; draws nothing.
    virtual void SetAxisLimits(std::int32_t LowerX, std::int32_t UpperX, std::int32_t LowerY, std::int32_t UpperY,
                               bool Log) = 0;

    // --- display ---
    // Copies the shown view's record and curves into the working copies
    // and draws them.
    virtual void LoadGraphics() = 0;
    // Redraws the working copies with the shown view's record; no
    // recomputation.
    virtual void RefreshGraph() = 0;
    // Every view record to its defaults.
    virtual void SetUpGraphics() = 0;
    // Marks the window as newly set up (NewFormFlag = 1 in a measurement
    // window).
    virtual void SetNewForm() = 0;
    // Gives the plot area the keyboard focus (dialogs do so when they close).
    virtual void focusPicture1() = 0;
};

// Members only a measurement window (MainGraph) has.
class MeasurementGraphWindow : public GraphWindow {
public:
    // --- public variables ---
    // The name File > Save writes to.
    virtual QString& FormFileName() = 0;
    // 0 = unsaved changes; -1 after opening and after every write.
    virtual std::int32_t& saved() = 0;
    // 1 when opened by the window's own Open command; nothing reads it.
    virtual std::int32_t& fileOpenConst() = 0;
    // The window's key in MeasurementWindows.
    virtual std::int32_t& Index() = 0;

    // --- settings a measurement window alone has ---
    virtual void SetImpulseLength(std::int32_t Length) = 0;

    virtual std::int32_t FPsycOnOff() = 0;
    virtual void SetPsycOnOff(std::int32_t OnOfff) = 0;
    virtual float FPsycLFResolution() = 0; // octaves
    virtual void SetPsycLFResolution(float LFResolution) = 0;
    virtual float FPsycGateTime() = 0;
    virtual void SetPsycGateTime(float GateTime) = 0;
    virtual std::int32_t FShelfTime() = 0;
    virtual void SetShelfTime(std::int32_t ShelfTime) = 0;
    virtual float FShelflevel() = 0; // dB
    virtual void SetShelfLevel(float ShelfLevel) = 0;

    virtual std::int32_t GetFileAverage() = 0;
    virtual std::int32_t GetTwoChannel() = 0;
    virtual std::int32_t GetFromCD() = 0;
    virtual void SetFormSampleFrequency(std::int32_t Dummy) = 0;
    virtual std::int32_t GetMLSLength() = 0; // test-signal period, samples
    virtual void SetMLSLength(std::int32_t Length) = 0;

    // RT view mode: 1 clarity, 2 definition, 3 RT/60, 4 RT/30, 5 RT/20.
    virtual std::int32_t GetRTControl() = 0;
    virtual void SetRTControl(std::int32_t Dummy) = 0;
    virtual QString GetRTControlDefinitionTime() = 0; // ms as text
    virtual void SetRTControlDefinition(std::int32_t Dummy) = 0;
    virtual QString GetRTControlClarityTime() = 0; // ms as text
    virtual void SetRTControlClarity(std::int32_t Dummy) = 0;

    // Waterfall settings; the getters return text.
    virtual QString GetLFTDGateTime() = 0;
    virtual QString GetLFTDGateType() = 0;
    virtual QString GetLFTDTimeSpan() = 0;
    virtual void SetLFTDGateTime(float Dummy) = 0;
    virtual void SetLFTDGateType(std::int32_t Dummy) = 0;
    virtual void SetLFTDTimeSpan(float Dummy) = 0;
    virtual QString GetCSDTDGateTime() = 0;
    virtual QString GetCSDTDGateType() = 0;
    virtual QString GetCSDTDTimeSpan() = 0;
    virtual void SetCSDTDGateTime(float Dummy) = 0;
    virtual void SetCSDTDGateType(std::int32_t Dummy) = 0;
    virtual void SetCSDTDTimeSpan(float Dummy) = 0;
    virtual QString GETTDLFDone() = 0; // the flag as text
    virtual void SetTDLFDone(std::int32_t Setting) = 0;
    virtual void ReSetTDLFDone() = 0; // sets 0
    virtual std::int32_t GetTDCSDDone() = 0;
    virtual void SetTDCSDDone(std::int32_t Setting) = 0;
    virtual void ReSetTDCSDDone() = 0; // sets 0

    // --- file and new-measurement hand-over ---
    // Reads a measurement file into this (fresh, hidden) window and shows
    // it. False when the file was refused; the window then shows the
    // message and holds no part of the file.
    virtual bool OpenFile(const QString& path) = 0;
    // Fills a fresh window from the hand-over globals of the acquisition.
    virtual void LoadFromBuffers() = 0;
    // The same from an explicit hand-over (the averaging window's own
    // impulse pair, settings and calibration), leaving the globals alone.
    virtual void LoadFromBuffers(const Zyl::NewMeasurementHandOver& handOver) = 0;
    // Composes the information lines and disables the views that do not
    // apply.
    virtual void FixFormInfo() = 0;

    // --- samples and recalculations ---
    virtual void SetSequentialTrue() = 0;
    virtual void AlignImpulse(std::int32_t n) = 0; // shift in samples
    virtual void ReversePhase() = 0;
    virtual void SetLowConfiguration() = 0;
    virtual void RecalculateImpulse() = 0;
    virtual void RecalculateLinearFrequency() = 0;
    virtual void RecalcLog() = 0;
    virtual void RecalculateLF() = 0;
    virtual void RecalculateRT() = 0;
    virtual void RecalculateETC() = 0;
    virtual void RecalculatePhase() = 0;
    virtual void RecalculateCSD() = 0;

    // --- sequential takes (the sequential controller) ---
    // Each processes the take now in the recording buffers into this
    // window (full range, low frequency, test CD). False: the take was
    // refused or failed, its one message has been shown, and the window's
    // data and views are as they were. A window that takes no sequential
    // data refuses silently.
    virtual bool SequentialFHTForm() { return false; }
    virtual bool SequentialLowFHTForm() { return false; }
    virtual bool HalfDuplexFormCDProcessing() { return false; }
    // After a processed take: the shown view recomputed under the
    // sequential limits, then every other view emptied.
    virtual void UpdateSequentialGraph() {}
    virtual void ClearNonSequential() {}
};

// Members only an overlay window (OverlayGraph) has. Callers reach them by
// dynamic_cast<OverlayGraphWindow*> and do nothing when the window is a
// measurement window.
class OverlayGraphWindow : public GraphWindow {
public:
    // --- public variables ---
    virtual std::int32_t& CurveCount() = 0;        // 0..8
    virtual std::int32_t& CreateCalibration() = 0; // nothing reads it
    virtual std::int32_t& OverlayIndex() = 0;      // key in OverlayWindows

    // The curve count as plain number text.
    virtual QString GetCurveCount() = 0;
    // Title of record CurveNo (0..8) of the shown view's set; "" otherwise.
    virtual QString GetTitle(std::int32_t CurveNo) = 0;
    // Of the overlay's own settings: ImpulseLength, and the test-signal
    // type as text; FromCD of the file added last as text.
    virtual std::int32_t GetImpulseLength() = 0;
    virtual QString GetTestSignalDistribution() = 0;
    virtual QString GetFromTestCD() = 0;

    // Curve browser: shift and retitle, delete (1 when removed), and the
    // change mark it leaves when it closes.
    virtual void UpdateOverlay(std::int32_t CurveNo, const QString& Title, float LevelChange) = 0;
    virtual std::int32_t DeleteOverlayCurve(std::int32_t CurveNumber) = 0;
    virtual void markOverlayChanged() = 0;

    // Overlay measurement: the SPL state of the next curve, then the
    // measurement left in the hand-over buffers (Module1::MicImpulse and
    // ReferenceImpulse) as the next curve. False when nothing was added.
    virtual void SetOverlayAverageSPL(float AverageSPLVal) = 0;
    virtual void SetOverlayLowAverageSPL(float LowAverageSPLVal) = 0;
    virtual void SetOverlaySPLCalibrated(std::int32_t SPLCalibrated) = 0;
    virtual bool AddNewMeasuredCurve() = 0;
};
