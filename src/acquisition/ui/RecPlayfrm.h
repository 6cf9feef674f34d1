#pragma once
// The acquisition window "Record/Play Test Signal": the choice of test
// signal, length, bandwidth and test CD, the level check and the
// measurement runs, the input levels and waveform traces, the analysis of
// the recording into a new measurement window, the SPL caption and the
// microphone calibration file.
//
// Runs and recordings. Every run starts through AudioModule's start
// helper; its completion comes back through the routing to
// MainLevelCheckProc, MainWindowsPlayRecProc, CDLevelCheck or CDProcessing.
// A measurement run remembers what it played (kind, length, bandwidth,
// rate, channel mode and, for the sweeps, the spectrum shape); the
// analyses run only on the recording of that very run and take those
// values from it, never from the controls at the time Analyze is pressed.
//
// While a run is in progress the start buttons and the length, bandwidth
// and test-signal groups are disabled. A card whose reported round trip is
// above 4000 frames is named once in the window and the status bar; a short
// full-range recording with more than 5000 frames of it is refused (Error
// 6492), as its reference window would be cut.
//
// The extraction and the hand-over are the plain core of
// acquisition/Extraction.h and MeasurementHandOver.h; this window adds
// the counters, the messages, the busy pointer and the buttons.
// User-interface thread only.

#include "acquisition/AudioModule.h"
#include "acquisition/Extraction.h"
#include "acquisition/MeasurementAnalysis.h"
#include "document/TestSignalKinds.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"
#include "ui/WindowInterfaces.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// A picture box that keeps its drawing: vertical lines in a logical space
// of 1000 units across and 66536 down (or as set; 0 at the top left); a
// sample s at column x is a black line from y = 32768 to 32768 - s. On the
// 66536-unit scale the zero line sits below the middle, and full scale
// stops short of the bottom edge; 65536 centres it.
class TracePicture : public QWidget {
public:
    explicit TracePicture(QWidget* parent = nullptr);
    // Logical width; lines beyond it fall outside the picture.
    void setHorizontalUnits(int units);
    // Logical height; the zero line is 32768 units down.
    void setVerticalUnits(int units);
    int verticalUnits() const { return m_heightUnits; }
    void clear();
    void drawSample(int column, float sample);
    int lineCount() const { return static_cast<int>(m_lines.size()); }
    // Column and sample of line i.
    std::pair<int, float> line(int i) const { return m_lines[static_cast<std::size_t>(i)]; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::pair<int, float>> m_lines;
    int m_widthUnits = 1000;
    int m_heightUnits = 66536;
};

class RecPlayfrm : public ToolWindow, public AudioModule::AudioClientWindow, public Zyl::AcquisitionWindow {
    Q_OBJECT
public:
    explicit RecPlayfrm(QWidget* parent = nullptr);

    // Selects the option of the current TestSignalDistribution, two-channel
    // full range, the default pointer, the channel captions, the SPL
    // caption and the name of a loaded calibration file; hooks the window.
    void onLoad() override;
    // Unhooks the window. The loaded microphone calibration stays for the
    // later measurements (and for the next instance of this window).
    void onUnload() override;

    // --- completion handlers (AudioModule routing) ---
    // After a measurement's recording (32775): levels, Analyze, captions,
    // the analysis with Auto ticked, the recorded trace.
    virtual void MainWindowsPlayRecProc();
    // After a level check's recording (32770): traces and levels.
    virtual void MainLevelCheckProc();
    // After a test-CD level check's recording (32776).
    virtual void CDLevelCheck();
    // After a test-CD measurement's recording (32777).
    virtual void CDProcessing();
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    // A start failed or the watchdog stopped the run: the start buttons
    // work again and the pointer is the default one.
    void audioRunFailed() override;

    // --- buttons ---
    void LevelCheck_Click();
    void StartTest_Click();
    void Analyze_Click();
    void SPLCal_Click();
    void Advanced_Click();
    void Command2_Click();
    void MLS_Click();
    void Sweep_Click();
    void Custom_Click();
    void Option1_Click();
    void Option2_Click();
    void TestCD_Click();
    void LongMLSBut_Click();
    void ShortMLSBut_Click();

    // --- public operations other windows call ---
    // Blanks both input-level boxes (" " on grey 192,192,192) and sets both
    // level captions to "Rec Level" in black.
    void ClearHeadRoom() override;
    // Back to the test-signal kind in force before the last PSD/Sweep
    // choice (the noise-shaping window was cancelled or closed).
    void ResetToLastTypeFromCustom();
    // Shows the progress window and has it prepare the test signals of the
    // current kind at SampleFrequency.
    void PrepareAllSignals() override;
    // Disables Analyze (another window's run overwrites the recording).
    void ResetAnalyze();
    // 0: red "SPL Not Calibrated"; 1: green "SPL Calibrated"; repainted at
    // once. Other values change nothing.
    void SetSPLCalibratedCaption(std::int32_t SPLCalibrate);
    // The same without the immediate repaint.
    void SetSPLCalibrated(std::int32_t SPLCalibrate);
    // Enables or disables Long and Low Freq and sets the channel mode for
    // the Test CD box's state.
    void FixFormForCD();
    // Unticks Test CD (running its click when it was ticked); FromCD := 0.
    void ResetTestCDBox();
    // A plain number text.
    QString GetTestSignalDistribution() const;

    // The test-CD analysis of this window's own test-CD recording into a
    // new measurement window "NewTest_ n.CD.zyl" at 44100 Hz
    // (acquisition/TestCdAnalysis.h); a missing calibration shows the
    // calibration window.
    void AnalyzeTestCDRecording();

    // The four analyses of a measurement recording into a new measurement
    // window: long or short signal, full range or low frequency. Analyze
    // and the completion with Auto ticked run the one of the recording's
    // own length and bandwidth; each refuses a recording not made for it.
    // The rules and the work are the acquisition core's
    // (acquisition/MeasurementAnalysis.h), its messages are shown here;
    // Failed (no message of its own) is left to the caller to report.
    using AnalysisOutcome = Acquisition::AnalysisStatus;
    AnalysisOutcome AnalyzeLongFullRange();
    AnalysisOutcome AnalyzeShortFullRange();
    AnalysisOutcome AnalyzeLongLowFrequency();
    AnalysisOutcome AnalyzeShortLowFrequency();

    // --- microphone calibration file ---
    // The open dialog, then LoadCalibrationFile with its messages. A
    // cancelled dialog changes nothing.
    void Calibration_Click();
    enum class CalibrationLoad { Loaded, TooShort, Failed };
    // Reads a "*.cal" file (Module1::ReadMicrophoneCalibrationFile: two
    // header lines, then rows "freq mag phase" with increasing positive
    // frequencies, at most as many as the table holds). Loaded:
    // MicCalibration holds the rows, MicCalibrated is 1, the path is kept
    // and its name shown. TooShort (fewer than two rows, "Calibration File
    // Input Error 1") and Failed (unreadable or a bad row, "Error Opening
    // Calibration File"): nothing changes, and the notice says why.
    CalibrationLoad LoadCalibrationFile(const QString& path);

    // --- controls, for the frame and the tests ---
    // Channel 0: channel 1 (right, microphone); 1: channel 2 (left, reference).
    QLineEdit* levelBox(int channel) const { return m_head[static_cast<std::size_t>(channel)]; }
    QLabel* levelCaption(int channel) const { return m_text[static_cast<std::size_t>(channel)]; }
    QLabel* channelLabel(int channel) const { return m_label[static_cast<std::size_t>(channel)]; }
    TracePicture* picture(int channel) const { return m_picture[static_cast<std::size_t>(channel)]; }
    QRadioButton* testSignalOption(int distribution) const { return m_signal[static_cast<std::size_t>(distribution)]; }
    QLineEdit* calibrationName() const { return m_micCal; }
    QLabel* splCaption() const { return m_splCaption; }
    // The round-trip warning; hidden while the card's latency is harmless.
    QLabel* latencyNote() const { return m_latencyNote; }
    // After a run whose every channel reads "Level Low" while the mixer
    // panel's card is held silent: what holds it; hidden otherwise.
    QLabel* silenceNote() const { return m_silenceNote; }
    QPushButton* levelCheckButton() const { return m_levelCheck; }
    QPushButton* startButton() const { return m_startTest; }
    QPushButton* analyzeButton() const { return m_analyze; }
    QPushButton* splCalButton() const { return m_splCal; }
    QPushButton* mixerButton() const { return m_advanced; }
    QCheckBox* autoBox() const { return m_auto; }
    QCheckBox* testCDBox() const { return m_testCD; }
    QRadioButton* longButton() const { return m_long; }
    QRadioButton* shortButton() const { return m_short; }
    QRadioButton* fullRangeButton() const { return m_fullRange; }
    QRadioButton* lowFrequencyButton() const { return m_lowFrequency; }
    // The length, bandwidth and test-signal groups; disabled during a run.
    QGroupBox* choiceGroup(int i) const { return m_choices[static_cast<std::size_t>(i)]; }

    using MeasurementRun = Acquisition::MeasurementRun;

protected:
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void buildLayout();
    void setBusyPointer(bool busy);
    void setStartButtonsEnabled(bool enabled);
    void setChoicesEnabled(bool enabled);
    void noteLatency(std::int32_t latencyFrames);
    bool runBusy() const;
    void selectSignalOption(std::int32_t kind);
    // Asks the kind's question and changes to it; a kind whose shape the
    // noise-shaping window records is built from there.
    void chooseSignal(std::int32_t kind);
    void ShowCDCalibration();
    void ShowChannelCaptions();
    void ShowPlayingCaptions();
    void DrawLevelCheckTrace();
    void DrawRecordedTrace();
    void ShowRecordLevels();
    void StartLevelCheckPlayRecord();
    void StartMeasurementPlayRecord();
    void AnalyzeRecording();

    // One analysis of the measurement recording with its messages shown.
    AnalysisOutcome analyze(Acquisition::Variant variant);
    // The named analysis for the recording's own length and bandwidth.
    AnalysisOutcome analyzeRecordedVariant();

    QPushButton* m_levelCheck = nullptr;
    QPushButton* m_advanced = nullptr;
    QPushButton* m_startTest = nullptr;
    QPushButton* m_analyze = nullptr;
    QPushButton* m_help = nullptr;
    QPushButton* m_splCal = nullptr;
    QPushButton* m_calibration = nullptr;
    QPushButton* m_command2 = nullptr;
    QCheckBox* m_auto = nullptr;
    QCheckBox* m_testCD = nullptr;
    QRadioButton* m_long = nullptr;
    QRadioButton* m_short = nullptr;
    QRadioButton* m_fullRange = nullptr;
    QRadioButton* m_lowFrequency = nullptr;
    std::array<QRadioButton*, Zyl::kTestSignalKinds.size()> m_signal{};
    std::array<TracePicture*, 2> m_picture{};
    std::array<QLabel*, 2> m_label{};
    std::array<QLineEdit*, 2> m_head{};
    std::array<QLabel*, 2> m_text{};
    QLineEdit* m_micCal = nullptr;
    std::array<QGroupBox*, 3> m_choices{}; // length, bandwidth, test signal and Test CD
    QString m_calibrationCause;            // why the last LoadCalibrationFile refused its file
    QString m_calibrationNotice;           // what the last LoadCalibrationFile tells of a file it took
    QLabel* m_splCaption = nullptr;
    QLabel* m_latencyNote = nullptr;
    QLabel* m_silenceNote = nullptr;
    std::int32_t m_latencyTold = 0; // the round trip last told of, 0 none

    std::int32_t m_kindBeforeCustom = 0;
    Zyl::BusyPointer m_busyPointer;
    // What the last measurement run of this window played; runId 0 before
    // the first one.
    MeasurementRun m_measurement;
    AudioModule::RunId m_levelCheckRun = 0;
    // The last test-CD measurement recording and its rate.
    AudioModule::RunId m_cdRun = 0;
    std::int32_t m_cdRate = 0;
};
