// The distortion window through the virtual room, against closed-form
// answers of the loudspeaker's nonlinearity: two tones and the default
// multitone at both rates, the floor of a linear room, the run's order of
// completions and its noise pass, the level check, a close during a pass,
// the refusals of the two-tone preparation, and the export.

#include "acquisition/AudioModule.h"
#include "distortion/Products.h"
#include "distortion/ui/DistForm.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "platform/velk/Velk.h"
#include "platform/velk/VirtualRoom.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/Spectra.h"
#include "support/TestFiles.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Installs the Qt application these window tests need, deleted at exit.
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_distortion_window", ZylTest::AtExit::Delete);

using ZylTest::WaitFor;

// An anechoic room with 10 ms of delay, gains of 0.5, no noise and 100 frames of latency; a2 and
// a3 are the loudspeaker's second- and third-order terms, so the defaults give a linear room.
Velk::VirtualRoomSettings Room(double a2 = 0.0, double a3 = 0.0)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = 10.0;
    s.referenceGain = 0.5;
    s.microphoneGain = 0.5;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 100;
    s.loudspeakerA2 = a2;
    s.loudspeakerA3 = a3;
    return s;
}

double Db(double ratio)
{
    // Power ratio to dB; a ratio of 0 gives minus infinity.
    return 10.0 * std::log10(ratio);
}

// The amplitude of a tone in the stimulus, in units of 32768: its
// projection over the body of channel B.
double ToneAmplitude(const std::vector<std::int16_t>& x, float f, int rate)
{
    const double s = Distortion::PhaseStep(rate);
    double acc = 0.0;
    // Projects samples 20000 to 499999 onto sin(f s k); 2 acc / n is the sine's amplitude in
    // sample units, and dividing by 32768 puts it in full-scale units.
    const int from = 20000, to = 500000;
    for (int k = from; k < to; ++k)
        acc += x[static_cast<std::size_t>(k)] * std::sin(static_cast<double>(f) * s * k);
    return 2.0 * acc / (to - from) / 32768.0;
}

class DistortionWindow : public ::testing::Test {
protected:
    // Test mode is set before the room's settings are written so they land in the test folder;
    // faults, room, rate, busy flags and watchdog are reset so each test starts alike, and onLoad
    // runs before any test touches the window.
    void SetUp() override
    {
        // The room keeps its settings file in the test configuration folder.
        QStandardPaths::setTestModeEnabled(true);
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(Room());
        Module1::SampleFrequency = 48000;
        Module1::RecordBusy = Module1::PlayBusy = 0;
        AudioModule::SetWatchdogMargin(AudioModule::DefaultWatchdogMarginMs);
        w = new DistForm;
        w->onLoad();
    }
    // Waits for the run to end and lets pending events run before unloading and deleting the
    // window; w is null when the window already deleted itself after a close, and the busy flags
    // and cursor must be clear whatever the test did.
    void TearDown() override
    {
        EXPECT_TRUE(WaitFor([] { return AudioModule::CurrentRun() == 0; }));
        QCoreApplication::processEvents();
        if (w) {
            if (!w->isUnloaded())
                w->unloadNow();
            delete w.data();
        }
        EXPECT_EQ(Module1::RecordBusy, 0);
        EXPECT_EQ(Module1::PlayBusy, 0);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        Velk::SetVirtualRoomSettings(Room());
    }

    // Start, then wait until the window is ready for the next one.
    bool Run()
    {
        // Returns false if, in time, the window does not come back idle, with no current run, both
        // busy flags clear and Start enabled.
        w->Start()->click();
        return WaitFor([this] {
            return AudioModule::CurrentRun() == 0 && Module1::RecordBusy == 0 && Module1::PlayBusy == 0 &&
                   w->Start()->isEnabled();
        });
    }

    // Selects the two-tone type, then writes both tone boxes, which Start reads when clicked.
    void TwoTone(const char* f1, const char* f2)
    {
        w->TwinToneType()->click();
        w->Tone1()->setText(QString::fromLatin1(f1));
        w->Tone2()->setText(QString::fromLatin1(f2));
    }

    // Collects the messages the window shows and gives the answer set with answer; tests clear it
    // before the step they check.
    Zyl::RecordingMessages messages;
    // A QPointer, so it turns null when the window deletes itself after a close.
    QPointer<DistForm> w;
};

// --- closed forms ------------------------------------------------------------------

class ClosedForm : public DistortionWindow, public ::testing::WithParamInterface<int> {};

TEST_P(ClosedForm, TwoTonesThroughASecondOrderLoudspeaker)
{
    // Loaded at 48 kHz; the run at the parameter's rate rebuilds.
    Module1::SampleFrequency = GetParam();
    Velk::SetVirtualRoomSettings(Room(0.05));
    TwoTone("1000", "1300");
    ASSERT_TRUE(Run());
    // The window rebuilt its stimulus at the run's rate and analysed exactly once.
    EXPECT_EQ(w->builtRate(), GetParam());
    EXPECT_EQ(w->measurementPasses(), 1);
    // A is read back from the played channel B; at 48 kHz it is 0.19506.
    const double A = ToneAmplitude(w->PlayChannelB, 1000.0f, GetParam());
    if (GetParam() == 48000) {
        EXPECT_NEAR(A, 0.19506, 2e-4);
    }
    const auto& p = w->powers();
    // The checks treat the loudspeaker as x + a2 x^2: two tones of amplitude A give a sum and a
    // difference of a2 A^2 each and second harmonics of a2 A^2 / 2, so against the tones' power
    // IMD is (a2 A)^2, HD a quarter of that and the total 1.25 times it.
    const double a2A = 0.05 * A;
    EXPECT_NEAR(Db(p.I / p.E), Db(a2A * a2A), 0.1);                // IMD 100 a2 A %
    EXPECT_NEAR(Db(p.H / p.E), Db(a2A * a2A / 4.0), 0.1);          // HD 50 a2 A %
    EXPECT_NEAR(Db((p.I + p.H) / p.E), Db(1.25 * a2A * a2A), 0.1); // total 111.8 a2 A %
    EXPECT_EQ(w->IMDUnits()->text(), QStringLiteral("dB IMD"));
    EXPECT_TRUE(w->Export()->isEnabled());
    EXPECT_TRUE(w->AnalyzeBut()->isEnabled());
    if (GetParam() == 48000) {
        // At 48 kHz a2 A is 0.009753, so IMD is 20 log10(0.009753) = -40.22 dB, HD 6.02 dB lower
        // at -46.24 and the total 0.97 dB higher at -39.25, each cut to one decimal.
        EXPECT_EQ(w->IMD()->text(), QStringLiteral("-40.2"));
        EXPECT_EQ(w->HD()->text(), QStringLiteral("-46.2"));
        EXPECT_EQ(w->Total()->text(), QStringLiteral("-39.2"));
        w->Percent()->click(); // re-displayed, not re-analysed
        // In percent 100 a2 A is 0.975, cut to .97, and HD half of it, 0.488, cut to .48.
        EXPECT_EQ(w->IMD()->text(), QStringLiteral(" .97"));
        EXPECT_EQ(w->HD()->text(), QStringLiteral(" .48"));
        EXPECT_EQ(w->Total()->text(), QStringLiteral(" 1.08")); // 1.0898, cut
        EXPECT_EQ(w->TotUnits()->text(), QStringLiteral("% Tot"));
        EXPECT_EQ(w->measurementPasses(), 1);
    }
}

TEST_P(ClosedForm, TwoTonesThroughAThirdOrderLoudspeaker)
{
    Module1::SampleFrequency = GetParam();
    Velk::SetVirtualRoomSettings(Room(0.0, 0.1));
    TwoTone("1000", "1300");
    ASSERT_TRUE(Run());
    const double A = ToneAmplitude(w->PlayChannelB, 1000.0f, GetParam());
    // Under x + a3 x^3 each fundamental grows to A' = A (1 + 2.25 a3 A^2), each of the four
    // third-order intermodulation products is 0.75 a3 A^3 and each third harmonic 0.25 a3 A^3; a =
    // a3 A^3 / A' scales both.
    const double a = 0.1 * A * A * A / (A * (1.0 + 2.25 * 0.1 * A * A));
    const auto& p = w->powers();
    EXPECT_NEAR(Db(p.I / p.E), Db(1.125 * a * a), 0.1); // 106.1 a3 A^3 / A'
    EXPECT_NEAR(Db(p.H / p.E), Db(a * a / 16.0), 0.1);  // 25 a3 A^3 / A'
    // At 48 kHz, with A of 0.195, a is about 0.00377 and HD is a / 4, about -60.5 dB, under the
    // floor in both units; IMD in percent is 100 sqrt(1.125) a, 0.3999, cut to .39.
    EXPECT_EQ(w->HD()->text(), QStringLiteral("<-60"));
    w->Percent()->click();
    EXPECT_EQ(w->HD()->text(), QStringLiteral("<0.1 "));
    if (GetParam() == 48000) {
        EXPECT_EQ(w->IMD()->text(), QStringLiteral(" .39")); // 0.3999, cut
    }
}

TEST_P(ClosedForm, DefaultMultitoneThroughASecondOrderLoudspeaker)
{
    Module1::SampleFrequency = GetParam();
    Velk::SetVirtualRoomSettings(Room(0.05));
    ASSERT_TRUE(Run());
    // The tones' amplitudes: their weights times the stimulus scale.
    std::vector<float> work;
    std::vector<std::int16_t> out;
    const std::vector<float> tones(Distortion::MultiToneFrequencies.begin(), Distortion::MultiToneFrequencies.end());
    Distortion::SynthesizeMultiTone(tones, GetParam(), work, out);
    double peak = 0.0;
    for (float v : work)
        peak = std::max(peak, static_cast<double>(std::abs(v)));
    // Repeats the stimulus scaling: the shaped signal's peak is brought to 25000, and the floor of
    // 1 keeps the scale at 25000 for a peak below 1.
    const double scale = 25000.0 / std::max(peak, 1.0);
    std::vector<double> A;
    // e is the sum of squared amplitudes; the factor 1/2 of a sine's power is left out here and in
    // imd and hd alike, so it cancels in the ratios.
    double e = 0.0;
    for (float f : tones) {
        A.push_back(Distortion::ToneWeight(f) * scale / 32768.0);
        e += A.back() * A.back();
    }
    double imd = 0.0, hd = 0.0;
    for (std::size_t i = 0; i < A.size(); ++i) {
        for (std::size_t j = i + 1; j < A.size(); ++j) {
            // Each pair gives a sum and a difference of amplitude a2 Ai Aj, counted in [20, 20000)
            // Hz; each tone's second harmonic has a2 Ai^2 / 2 and counts below 20 kHz; this room
            // makes no other products.
            const double sum = tones[i] + tones[j], diff = tones[j] - tones[i];
            const double amp = std::pow(0.05 * A[i] * A[j], 2);
            imd += (sum >= 20 && sum < 20000 ? amp : 0.0) + (diff >= 20 && diff < 20000 ? amp : 0.0);
        }
        if (2.0 * tones[i] < 20000)
            hd += std::pow(0.05 * A[i] * A[i] / 2.0, 2);
    }
    const auto& p = w->powers();
    EXPECT_NEAR(Db(p.I / p.E), Db(imd / e), 0.1);
    EXPECT_NEAR(Db(p.H / p.E), Db(hd / e), 0.1);
    // The percent figures differ slightly between the rates and are held to within 1.2 % of
    // themselves.
    const double expectImd = GetParam() == 48000 ? 0.938 : 0.950;
    const double expectHd = GetParam() == 48000 ? 0.148 : 0.149;
    EXPECT_NEAR(100.0 * std::sqrt(p.I / p.E), expectImd, expectImd * 0.012);
    EXPECT_NEAR(100.0 * std::sqrt(p.H / p.E), expectHd, expectHd * 0.012);
}

// Every ClosedForm test runs at 48000 and at 44100 Hz.
INSTANTIATE_TEST_SUITE_P(Rates, ClosedForm, ::testing::Values(48000, 44100));

TEST_F(DistortionWindow, LinearRoomShowsTheFloorInBothUnits)
{
    // With a2 and a3 at 0 nothing rises above the floor, so all three results show <-60 in dB and
    // <0.1 in percent.
    TwoTone("1000", "1300");
    ASSERT_TRUE(Run());
    EXPECT_EQ(w->IMD()->text(), QStringLiteral("<-60"));
    EXPECT_EQ(w->HD()->text(), QStringLiteral("<-60"));
    EXPECT_EQ(w->Total()->text(), QStringLiteral("<-60"));
    EXPECT_EQ(w->results().IMDResultLine, QStringLiteral("IMD = <-60 dB IMD"));
    w->Percent()->click();
    EXPECT_EQ(w->IMD()->text(), QStringLiteral("<0.1 "));
    EXPECT_EQ(w->Total()->text(), QStringLiteral("<0.1 "));
}

// --- the run -------------------------------------------------------------------------

TEST_F(DistortionWindow, AnalysedOnceAfterTheSecondCompletionInEitherOrder)
{
    // Both completion orders of playback and recording must lead to exactly one analysis per run;
    // processEvents after Run gives a second, late analysis the chance to show.
    for (auto order : {Velk::VirtualRoomSettings::Order::PlayFirst, Velk::VirtualRoomSettings::Order::RecordFirst}) {
        Velk::VirtualRoomSettings s = Room(0.05);
        s.order = order;
        Velk::SetVirtualRoomSettings(s);
        const int before = w->measurementPasses();
        ASSERT_TRUE(Run());
        QCoreApplication::processEvents();
        EXPECT_EQ(w->measurementPasses(), before + 1);
        EXPECT_EQ(w->TestType, 2);
    }
}

TEST_F(DistortionWindow, NoisePassComesFirstAndKeepsExportOff)
{
    Velk::SetVirtualRoomSettings(Room(0.05));
    Velk::ClearCallLog();
    w->NR()->setChecked(true);
    w->Start()->click();
    w->NR()->setChecked(false); // latched at Start
    ASSERT_TRUE(WaitFor([this] { return AudioModule::CurrentRun() == 0 && w->Start()->isEnabled(); }));
    EXPECT_EQ(Velk::RecInCount(), 0) << "every recording was fetched and released";
    std::vector<std::pair<Velk::CallRecord::Call, int>> prepares;
    for (const auto& c : Velk::CallLog())
        if (c.call == Velk::CallRecord::Call::PlayOutPrep || c.call == Velk::CallRecord::Call::RecInPrep)
            prepares.emplace_back(c.call, c.count);
    using C = Velk::CallRecord::Call;
    // The noise recording of 65536 samples comes before the measurement's play and record of
    // 524288 each, eight times as long.
    EXPECT_EQ(prepares, (std::vector<std::pair<C, int>>{
                            {C::RecInPrep, 65536}, {C::PlayOutPrep, 524288}, {C::RecInPrep, 524288}}));
    // The run is analysed once and shows a result, but a run with the noise pass leaves Export
    // off.
    EXPECT_EQ(w->measurementPasses(), 1);
    EXPECT_FALSE(w->Export()->isEnabled());
    EXPECT_FALSE(w->IMD()->text().isEmpty());
}

TEST_F(DistortionWindow, LevelCheckBoundary)
{
    struct Case {
        double gain;
        bool warns;
    };
    // The stimulus peaks at 25000 and the anechoic microphone gets exactly
    // gain times the played sample.
    for (const Case c : {Case{16384.0 / 25000.0, false}, Case{16385.0 / 25000.0, true}}) {
        // A peak of 25000 times 16384/25000 reaches the microphone as exactly 16384, which passes;
        // one more gives 16385, which warns, so the limit is a peak above 16384.
        Velk::VirtualRoomSettings s = Room();
        s.microphoneGain = c.gain;
        Velk::SetVirtualRoomSettings(s);
        messages.clear();
        ASSERT_TRUE(Run());
        const bool warned = messages.texts().contains(
            QStringLiteral("Warning: Levels Excessive. Reduce input level recording and continue"));
        EXPECT_EQ(warned, c.warns) << c.gain;
        // A warned run disables Analyze and Export and shows no result.
        EXPECT_EQ(w->AnalyzeBut()->isEnabled(), !c.warns);
        EXPECT_EQ(w->Export()->isEnabled(), !c.warns);
        EXPECT_EQ(w->IMD()->text().isEmpty(), c.warns);
    }
    w->Percent()->click(); // nothing of the earlier run comes back
    EXPECT_TRUE(w->IMD()->text().isEmpty());
}

// A recording that holds none of the tones, after a run that did: no
// results, and no export, which could only repeat the earlier run's levels.
TEST_F(DistortionWindow, ASilentRecordingShowsAndExportsNothing)
{
    // A first run with distortion gives results and Export, so the silent run after it must be the
    // one that clears them.
    Velk::SetVirtualRoomSettings(Room(0.05));
    ASSERT_TRUE(Run());
    ASSERT_TRUE(w->Export()->isEnabled());
    ASSERT_FALSE(w->Total()->text().isEmpty());
    Velk::VirtualRoomSettings silent = Room();
    silent.microphoneGain = 0.0;
    Velk::SetVirtualRoomSettings(silent);
    messages.clear();
    ASSERT_TRUE(Run());
    // No tone reached the microphone, so E is 0; the results are blanked and Export is off, while
    // Analyze stays on and no message appears.
    EXPECT_EQ(w->powers().E, 0.0f);
    EXPECT_TRUE(w->Total()->text().isEmpty());
    EXPECT_TRUE(w->IMD()->text().isEmpty());
    EXPECT_TRUE(w->HD()->text().isEmpty());
    EXPECT_FALSE(w->Export()->isEnabled());
    EXPECT_TRUE(w->AnalyzeBut()->isEnabled());
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();
}

TEST_F(DistortionWindow, CloseDuringEitherPassLeavesTheFlagsClear)
{
    for (bool noisePass : {true, false}) {
        // The extra 300 ms keeps the run going while the window closes, in the noise pass and in
        // the measurement pass alike.
        Velk::VirtualRoomSettings s = Room();
        s.extraDelayMs = 300;
        Velk::SetVirtualRoomSettings(s);
        w->NR()->setChecked(noisePass);
        w->Start()->click();
        EXPECT_EQ(Module1::PlayBusy, 1);
        w->close();
        ASSERT_TRUE(WaitFor([] { return AudioModule::CurrentRun() == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(Module1::RecordBusy, 0) << noisePass;
        EXPECT_EQ(Module1::PlayBusy, 0) << noisePass;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // Posting the deferred deletes lets the window delete itself and the QPointer go null; a
        // fresh window replaces it for the next round and for TearDown.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        w = new DistForm;
        w->onLoad();
    }
}

TEST_F(DistortionWindow, FailedStartRestoresStartAndPointer)
{
    // failPrepare makes the room's prepare fail during the click itself; the faults are cleared at
    // once so nothing after the click meets them.
    Velk::VirtualRoomFaults f;
    f.failPrepare = true;
    Velk::SetVirtualRoomFaults(f);
    w->Start()->click();
    Velk::SetVirtualRoomFaults({});
    // Start comes back enabled, the busy flag and the pointer are restored, and exactly one
    // message reports the failure.
    EXPECT_TRUE(w->Start()->isEnabled());
    EXPECT_EQ(Module1::PlayBusy, 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// --- the two-tone preparation ---------------------------------------------------------

TEST_F(DistortionWindow, TwoToneRefusalsAndConflict)
{
    // Each case is refused before any run: out-of-range tones give one message per tone, order 10
    // gives the order message, and the spacing conflicts of the core tests give the conflict
    // message.
    const QString conflict = QStringLiteral(
        "Error: These frequency values will not work at the specified Order of Products. Lower the Order of "
        "Products or change the value of Tone 1 OR Tone 2 slightly");
    struct Case {
        const char* f1;
        const char* f2;
        const char* order;
        QStringList shown;
        bool silent;
    };
    const Case cases[] = {
        {"25000", "1300", "2", {QStringLiteral("Tone 1 must be between 2 Hz and 20000 Hz")}, false},
        {"1",
         "30000",
         "2",
         {QStringLiteral("Tone 1 must be between 2 Hz and 20000 Hz"),
          QStringLiteral("Tone 2 must be between 2 Hz and 20000 Hz")},
         false},
        {"1000", "1300", "10", {QStringLiteral("Order must be between 1 and 9")}, false},
        {"1000", "1000.2", "2", {conflict}, true},
        {"1000", "2000", "1", {conflict}, true},
    };
    // The two-tone type is selected once; the loop only rewrites the three boxes.
    TwoTone("1000", "1300");
    for (const Case& c : cases) {
        w->Tone1()->setText(QString::fromLatin1(c.f1));
        w->Tone2()->setText(QString::fromLatin1(c.f2));
        w->Order()->setText(QString::fromLatin1(c.order));
        messages.clear();
        Velk::ClearCallLog();
        w->Start()->click();
        EXPECT_EQ(messages.texts(), c.shown) << c.f1 << "/" << c.f2;
        // TwoToneChanged stays 1 after every refusal.
        EXPECT_EQ(w->TwoToneChanged, 1);
        EXPECT_TRUE(Velk::CallLog().empty()) << "no run starts";
        EXPECT_TRUE(w->Start()->isEnabled());
        // Only a conflict leaves channel A all zeros; a range or order refusal leaves the samples
        // it held before.
        const bool silent =
            std::all_of(w->PlayChannelA.begin(), w->PlayChannelA.end(), [](std::int16_t v) { return v == 0; });
        EXPECT_EQ(silent, c.silent);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Every box Start reads, refused: one message naming the box and what it
// takes, and nothing started. Multitone reads the product band and the
// order (the analysis would refuse them only after the recording).
TEST_F(DistortionWindow, RefusedBoxesGiveOneMessageAndStartNothing)
{
    const QString nonNumeric = QStringLiteral("Error: Input value is non numeric");
    const QString tone1 = QStringLiteral("Tone 1 must be between 2 Hz and 20000 Hz");
    const QString tone2 = QStringLiteral("Tone 2 must be between 2 Hz and 20000 Hz");
    const QString level1 = QStringLiteral("Level 1 must be a number from -20 to 20 dB");
    const QString level2 = QStringLiteral("Level 2 must be a number from -20 to 20 dB");
    // One lower limit in both lines: the 2 Hz the band is checked at.
    const QString band = QStringLiteral(" Distortion product frequency must be between 2 Hz and 20000 Hz");
    const QString fmin = QStringLiteral("F min must be a number from 2 to 20000 Hz");
    const QString fmax = QStringLiteral("F max must be a number from 2 to 20000 Hz");
    const QString order = QStringLiteral("Order must be between 1 and 9");
    using Box = QLineEdit* (DistForm::*)() const;
    // box is the accessor of the line edit under test; shown is the message text and detail its
    // added explanation, empty when there is none.
    struct Case {
        bool twoTone;
        Box box;
        const char* text;
        QString shown, detail;
    } cases[] = {
        {true, &DistForm::Tone1, "abc", nonNumeric, tone1},
        {true, &DistForm::Tone1, "nan", nonNumeric, tone1},
        {true, &DistForm::Tone1, "-5", tone1, {}},
        {true, &DistForm::Tone1, "1,000", nonNumeric,
         tone1 + QStringLiteral("\nThe decimal point is '.', and no number holds a ','.")},
        {true, &DistForm::Tone2, "inf", nonNumeric, tone2},
        {true, &DistForm::Tone2, "1300Hz", nonNumeric, tone2},
        {true, &DistForm::Level1, "nan", nonNumeric, level1},
        {true, &DistForm::Level1, "-inf", nonNumeric, level1},
        {true, &DistForm::Level2, "1e308", level2, {}},
        {true, &DistForm::Level2, "-25", level2, {}},
        {true, &DistForm::Order, "abc", nonNumeric, order},
        {true, &DistForm::Order, "9.5", order, {}},
        {true, &DistForm::Order, "2.5", order, QStringLiteral("Order takes whole numbers only.")},
        {false, &DistForm::Order, "1e-3", order, {}},
        {true, &DistForm::Fmin, "abc", nonNumeric, fmin},
        {false, &DistForm::Fmin, "abc", nonNumeric, fmin},
        {false, &DistForm::Fmin, "1", band, fmin},
        {false, &DistForm::Fmin, "NaN", nonNumeric, fmin},
        {false, &DistForm::Fmax, "1e400", nonNumeric, fmax},
        {false, &DistForm::Fmax, "1e-320", band, fmax},
        {false, &DistForm::Fmax, "12abc", nonNumeric, fmax},
        {false, &DistForm::Order, "0", order, {}},
        {false, &DistForm::Order, "", nonNumeric, order},
    };
    // Text that does not parse, such as nan, inf, a comma, a unit, an empty box or 1e400, which
    // overflows, gives the non-numeric message; numbers outside the range, such as -5, 1e308 or
    // 1e-320, give the range message; 2.5 for Order gets a note on whole numbers, while 9.5 gets
    // none.
    for (const Case& c : cases) {
        QLineEdit* box = (w.data()->*c.box)();
        SCOPED_TRACE(box->objectName().toStdString() + " " + c.text);
        // Two-tone cases rewrite both tones first, so only the box under test is wrong.
        if (c.twoTone)
            TwoTone("1000", "1300");
        else
            w->MultiToneType()->click();
        const QString before = box->text();
        box->setText(QString::fromLatin1(c.text));
        messages.clear();
        Velk::ClearCallLog();
        w->Start()->click();
        ASSERT_EQ(messages.shown().size(), 1u) << messages.texts().join(" | ").toStdString();
        EXPECT_EQ(messages.shown()[0].text, c.shown);
        EXPECT_EQ(messages.shown()[0].detail, c.detail);
        EXPECT_TRUE(Velk::CallLog().empty()) << "no run starts";
        EXPECT_EQ(Module1::PlayBusy, 0);
        EXPECT_EQ(Module1::RecordBusy, 0);
        EXPECT_TRUE(w->Start()->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        // The box gets its text back so the next case sees only its own change.
        box->setText(before);
    }
    // The band's ends each taken, but the wrong way round: its own message.
    w->Fmin()->setText(QStringLiteral("15000"));
    w->Fmax()->setText(QStringLiteral("1000"));
    messages.clear();
    w->Start()->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Error: Maximum frequency must be larger than or equal to "
                                                           "minimum frequency for distortion products")});
}

// A refused Start, or Analyze, leaves everything the window showed: the
// results of the run before, their units and the buttons' states.
TEST_F(DistortionWindow, RefusedStartAndAnalyzeChangeNothingShown)
{
    // A snapshot of every result text and unit, the three buttons' states and E, compared as a
    // whole by the defaulted ==.
    Velk::SetVirtualRoomSettings(Room(0.05));
    struct Shown {
        QString imd, hd, total, imdUnits, hdUnits, totUnits;
        bool analyze, exportOn, start;
        float E;
        bool operator==(const Shown&) const = default;
    };
    const auto shown = [this] {
        return Shown{
            w->IMD()->text(),        w->HD()->text(),       w->Total()->text(),           w->IMDUnits()->text(),
            w->HDUnits()->text(),    w->TotUnits()->text(), w->AnalyzeBut()->isEnabled(), w->Export()->isEnabled(),
            w->Start()->isEnabled(), w->powers().E};
    };
    // Multitone: the band's boxes are read by the analysis only.
    ASSERT_TRUE(Run());
    ASSERT_FALSE(w->Total()->text().isEmpty());
    w->Percent()->click();
    const Shown multi = shown();
    // A nan in Fmin, Fmax or Order is refused by Start and again by Analyze, two messages, yet
    // nothing shown changes, the percent units included.
    for (QLineEdit* box : {w->Fmin(), w->Fmax(), w->Order()}) {
        const QString before = box->text();
        box->setText(QStringLiteral("nan"));
        messages.clear();
        Velk::ClearCallLog();
        w->Start()->click();
        w->AnalyzeBut()->click();
        EXPECT_EQ(messages.shown().size(), 2u) << box->objectName().toStdString();
        EXPECT_TRUE(Velk::CallLog().empty());
        EXPECT_TRUE(shown() == multi) << box->objectName().toStdString();
        box->setText(before);
    }

    // Two tones: a tone's change blanks IMD and HD (the results are of the
    // other tone); the refused Start leaves what remained.
    TwoTone("1000", "1300");
    ASSERT_TRUE(Run());
    // The snapshot is taken after the typing, which itself blanks IMD and HD; -5 is refused as out
    // of range and nan as non-numeric, one message each.
    for (const char* typed : {"-5", "nan"}) {
        w->Tone1()->setText(QString::fromLatin1(typed));
        const Shown before = shown();
        EXPECT_FALSE(before.total.isEmpty());
        messages.clear();
        w->Start()->click();
        EXPECT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(shown() == before) << typed;
    }
}

TEST_F(DistortionWindow, MultitoneRangeAndTypeSwitch)
{
    // The default is the sixteen-tone multitone starting at 20 Hz, the same samples on both
    // channels, with Order disabled.
    EXPECT_EQ(w->ExcitationFrequencies.size(), 16u);
    EXPECT_EQ(w->FminText()->text(), QStringLiteral(" 20"));
    EXPECT_EQ(w->PlayChannelA, w->PlayChannelB);
    EXPECT_FALSE(w->Order()->isEnabled());
    // Slider position 15 sets Fmin to 20674.94 Hz, the sixteenth table entry, and Start refuses;
    // position 14 runs with the last two entries.
    w->SliderFmin()->setValue(15);
    EXPECT_EQ(w->FminText()->text(), QStringLiteral("20674.94"));
    EXPECT_EQ(w->MultiToneChanged, 1);
    w->Start()->click();
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Error: Fmax must be larger than Fmin")});
    w->SliderFmin()->setValue(14);
    ASSERT_TRUE(Run());
    EXPECT_EQ(w->ExcitationFrequencies, (std::vector<float>{12330.74f, 20674.94f}));
    // The run clears MultiToneChanged; switching to two tones enables Order and disables the
    // slider.
    EXPECT_EQ(w->MultiToneChanged, 0);
    w->TwinToneType()->click();
    EXPECT_TRUE(w->Order()->isEnabled());
    EXPECT_FALSE(w->SliderFmin()->isEnabled());
}

// --- export -----------------------------------------------------------------------------

TEST_F(DistortionWindow, ExportWritesTheRowsOfThisAnalysis)
{
    Velk::SetVirtualRoomSettings(Room(0.05));
    TwoTone("1000", "1300");
    ASSERT_TRUE(Run());
    QTemporaryDir dir;
    // chosen is static so that the captureless lambda can read it; the lambda also checks the
    // dialog's title, preset name and filter.
    static QString chosen;
    ZylTest::DialogSeamGuard dialogs;
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) {
        EXPECT_EQ(question.title, QStringLiteral("Save *.txt File"));
        EXPECT_EQ(question.preset, QStringLiteral("DistortionProductsOutput"));
        EXPECT_EQ(question.filter, QStringLiteral("distortion export files (*.txt)|*.txt"));
        return chosen;
    };
    chosen = dir.filePath(QStringLiteral("out.txt"));
    // Yes answers the save question that the export asks before writing.
    messages.answer(Zyl::MsgAnswer::Yes);
    w->Export()->click();
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, QStringLiteral("Save DistortionProductsOutput.txt ?"));
    EXPECT_EQ(messages.shown()[0].title, Zyl::QuestionTitle);
    const Zyl::Bytes bytes = ZylTest::ReadAll(chosen);
    const std::string text(bytes.begin(), bytes.end());
    // The file opens with the same figures the window showed at 48 kHz: -39.2, -40.2 and -46.2 dB.
    EXPECT_EQ(
        text.find("ZYL5.95 Distortion Output File\r\nSPL Level =  ??dB\r\nTotal Distortion = -39.2 dB Total\r\n"
                  "IMD = -40.2 dB IMD\r\nHD = -46.2 dB HD\r\nExcitation Frequency [Hz], Level [dB] \r\n 1000,  -3.0"),
        0u)
        << text;
    // Each of the two second-order products holds half the IMD power.
    EXPECT_NE(text.find("\r\n 300,  -43.2"), std::string::npos);
    // 2600 Hz, twice 1300, likewise holds half the HD power, 3 dB under -46.2.
    EXPECT_NE(text.find("\r\n 2600,  -49.2"), std::string::npos);
    EXPECT_EQ(text.find('"'), std::string::npos);

    // A cancelled dialog is silent; a failed write says so.
    messages.clear();
    // An empty choice ends the export after its question with no further message; a folder that
    // does not exist makes the write fail, adding question and error, three messages since the
    // clear.
    chosen.clear();
    messages.answer(Zyl::MsgAnswer::Yes);
    w->Export()->click();
    EXPECT_EQ(messages.shown().size(), 1u);
    chosen = dir.filePath(QStringLiteral("missing/out.txt"));
    messages.answer(Zyl::MsgAnswer::Yes);
    w->Export()->click();
    ASSERT_EQ(messages.shown().size(), 3u);
    EXPECT_TRUE(messages.shown()[2].text.startsWith(QStringLiteral("The distortion products could not be written")));
}

} // namespace
