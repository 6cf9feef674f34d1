#pragma once
// The distortion window: two-tone and multitone harmonic and
// intermodulation distortion, with an optional background-noise pass,
// shown in percent or dB and exported per product.
//
// The window holds the stimulus, the recordings and the lists; the
// syntheses, lists, transforms, band powers, result texts and the export
// text are the distortion core's (distortion/Products.h, Analysis.h). A
// run goes through the audio engine: Start plays the stimulus on both
// outputs while recording 2^19 samples (after 65536 samples of noise
// alone when NR is ticked at Start), and ProcessDistortionData analyses
// after the later of the two completions. Closing the window during a
// pass ends the run's claim on the busy flags; the engine cleans up the
// device.

#include "acquisition/AudioModule.h"
#include "distortion/Analysis.h"
#include "distortion/Products.h"
#include "ui/BusyPointer.h"
#include "ui/ToolWindow.h"

#include <cstdint>
#include <optional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

class DistForm : public ToolWindow, public AudioModule::AudioClientWindow {
    Q_OBJECT
public:
    explicit DistForm(QWidget* parent = nullptr);
    ~DistForm() override;

    // Hooks the audio completions and builds the 16-tone multitone.
    void onLoad() override;
    void onUnload() override;
    // Its close ends a run and clears the results.
    bool closesOnEscape() const override { return true; }

    // The pass under way: 1 background noise, 2 measurement (stays 2).
    std::int32_t TestType = 0;

    // Audio completion handlers, called by the routing.
    // After the recording of the noise pass (TestType 1): fetches it and
    // starts the measurement pass.
    virtual void ProcessNoise();
    // After the later completion of a measurement (TestType 2); it
    // fetches the recording itself, checks its level and analyses.
    virtual void ProcessDistortionData();

    AudioModule::AudioSelectors audioSelectors() const override;
    void runAudioHandler(AudioModule::AudioHandler handler) override;
    void audioRunFailed() override;

    // Rebuilds the stimulus of the selected type now (channel A := B).
    void LoadTestTone();

    // The handlers of the controls.
    void Start_Click();
    void AnalyzeBut_Click();
    void Export_Click();

    // --- state, for the acquisition of results and for tests ---
    std::vector<float> ExcitationFrequencies, IMDFrequencies, HDFrequencies;
    std::vector<std::int16_t> PlayChannelA, PlayChannelB; // 0 .. 524288
    std::vector<float> ReferenceRecording, MicRecording;  // 0 .. 524288
    std::vector<float> NoiseReference, NoiseMic;          // 0 .. 65536
    std::int32_t FminIndex = 0, FmaxIndex = 15;
    std::int32_t TwoToneChanged = 0, MultiToneChanged = 0;
    float MinProductSpacing = 0.0f;
    const Distortion::BandPowers& powers() const { return m_powers; }
    const Distortion::ResultTexts& results() const { return m_results; }
    // The rate the stimulus was built at.
    std::int32_t builtRate() const { return m_builtRate; }
    // How many times the measurement pass was analysed (tests).
    int measurementPasses() const { return m_passes; }

    // --- controls ---
    QRadioButton* MultiToneType() const { return m_multi; }
    QRadioButton* TwinToneType() const { return m_twin; }
    QLineEdit* Tone1() const { return m_tone1; }
    QLineEdit* Tone2() const { return m_tone2; }
    QLineEdit* Level1() const { return m_level1; }
    QLineEdit* Level2() const { return m_level2; }
    QSlider* SliderFmin() const { return m_sliderFmin; }
    QSlider* SliderFmax() const { return m_sliderFmax; }
    QLineEdit* FminText() const { return m_fminText; }
    QLineEdit* FmaxText() const { return m_fmaxText; }
    QLineEdit* Fmin() const { return m_fmin; }
    QLineEdit* Fmax() const { return m_fmax; }
    QLineEdit* Order() const { return m_order; }
    QPushButton* Start() const { return m_start; }
    QPushButton* AnalyzeBut() const { return m_analyze; }
    QPushButton* Export() const { return m_export; }
    QCheckBox* NR() const { return m_nr; }
    QLineEdit* SPLLevel() const { return m_spl; }
    QLineEdit* IMD() const { return m_imd; }
    QLineEdit* HD() const { return m_hd; }
    QLineEdit* Total() const { return m_total; }
    QLabel* IMDUnits() const { return m_imdUnits; }
    QLabel* HDUnits() const { return m_hdUnits; }
    QLabel* TotUnits() const { return m_totUnits; }
    QRadioButton* Percent() const { return m_percent; }
    QRadioButton* dB() const { return m_db; }

private:
    enum class TwoToneOutcome { Built, Conflict, Refused };
    struct TwoToneInputs {
        float tone1, tone2;   // Hz
        float level1, level2; // dB
    };
    struct ListInputs {
        Distortion::ListSettings settings;
        float orderValue = 2.0f; // as typed, before rounding
    };

    void buildLayout();
    void InitializeMeasurement();
    void PrepareMultiTone();
    // The boxes of the two tones, then of the product lists, each refusal
    // one message naming its box (both tones are looked at); nothing when
    // a box refused.
    std::optional<TwoToneInputs> readTwoTone();
    std::optional<ListInputs> readListSettings();
    TwoToneOutcome PrepareTwoTone();
    // 1 when the two-tone stimulus had to be rebuilt and could not be.
    int RefreshTestTone();
    bool twoToneRebuild();
    void AnalyzeDistortion();
    void ShowDistortionResults();
    bool WriteDistortionExport(const QString& path);
    void MarkTwoToneChanged();
    void MarkMultiToneChanged();
    void EnableToneTypeControls();
    void sliderChanged(bool minimum, int position);
    void startMeasurementPass();
    void blankResults();
    void setBusyPointer(bool busy);
    Distortion::Unit unit() const;

    QRadioButton* m_multi = nullptr;
    QRadioButton* m_twin = nullptr;
    QGroupBox* m_frame4 = nullptr;
    QGroupBox* m_frame5 = nullptr;
    QLineEdit* m_tone1 = nullptr;
    QLineEdit* m_tone2 = nullptr;
    QLineEdit* m_level1 = nullptr;
    QLineEdit* m_level2 = nullptr;
    QList<QLabel*> m_twoToneLabels;   // Label8 .. Label14
    QList<QLabel*> m_multiToneLabels; // Label15 .. Label19
    QSlider* m_sliderFmin = nullptr;
    QSlider* m_sliderFmax = nullptr;
    QLineEdit* m_fminText = nullptr;
    QLineEdit* m_fmaxText = nullptr;
    QLineEdit* m_fmin = nullptr;
    QLineEdit* m_fmax = nullptr;
    QLineEdit* m_order = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_analyze = nullptr;
    QPushButton* m_export = nullptr;
    QCheckBox* m_nr = nullptr;
    QLineEdit* m_spl = nullptr;
    QLineEdit* m_imd = nullptr;
    QLineEdit* m_hd = nullptr;
    QLineEdit* m_total = nullptr;
    QLabel* m_imdUnits = nullptr;
    QLabel* m_hdUnits = nullptr;
    QLabel* m_totUnits = nullptr;
    QRadioButton* m_percent = nullptr;
    QRadioButton* m_db = nullptr;

    Distortion::BandPowers m_powers;
    Distortion::ResultTexts m_results;
    std::int32_t m_builtRate = 0;
    std::int32_t m_runRate = 48000; // the rate of the run being analysed
    bool m_noisePass = false;       // NR as ticked at Start
    bool m_runWithoutNoise = false; // the analysed run had no noise pass
    bool m_running = false;
    Zyl::BusyPointer m_busyPointer;
    int m_passes = 0;
};
