// The averaging core: reading the files, the refusal rules in their order,
// the impulse-length rules, what a refused or failing file leaves, the
// averaged measurement Done hands over, and the window creation's steps.

#include "AveragingFixtures.h"

#include "acquisition/MeasurementHandOver.h"
#include "analysis/WorkArrays.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "overlay/Averaging.h"
#include "support/StubMeasurementWindow.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

using Averaging::AveragingFile;
using Averaging::FileAverage;
using ZylTest::AveragingFixture;

class AveragingCore : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    AveragingFile file(const QString& name, const AveragingFixture& f)
    {
        AveragingFile out;
        EXPECT_TRUE(Averaging::ReadAveragingFile(ZylTest::WriteAveragingFixture(QDir(m_dir.path()), name, f), out));
        return out;
    }

    QTemporaryDir m_dir;
};

// Everything a refusal or a failure must leave as it was.
struct AverageState {
    float count;
    std::int32_t rate, factor, length;
    QStringList names;
    std::vector<float> sum;
    MeasurementConfig settings;
    MicCalibrationTable calibration;
    bool operator==(const AverageState&) const = default;
};

AverageState stateOf(const FileAverage& a)
{
    return {a.AveragedFileCount(),
            a.AverageSampleRate(),
            a.AverageDownSampleFactor(),
            a.AverageImpulseLength(),
            a.fileNames(),
            a.powerSum(),
            a.settings(),
            a.calibration()};
}

TEST_F(AveragingCore, ReadsThePrefixUpToTheSequentialFlagWithTheStoredValues)
{
    AveragingFixture f;
    f.rate = 0; // stored values are kept: the average applies its own rules
    f.downSampleFactor = 0;
    f.sequential = 0;
    const QDir dir(m_dir.path());
    const QString path = ZylTest::WriteAveragingFixture(dir, "a.zyl", f);
    AveragingFile full;
    ASSERT_TRUE(Averaging::ReadAveragingFile(path, full));
    EXPECT_EQ(full.sampleRate, 0);
    EXPECT_EQ(full.downSampleFactor, 0);
    EXPECT_EQ(full.sequential, 0);
    // The sample block is split at 154350 (the reference's first sample
    // stands there), and samples past the packed block are 0.
    EXPECT_EQ(full.system[2205], 20000);
    EXPECT_EQ(full.reference[2205], 30000);
    EXPECT_EQ(full.system[154350], full.reference[0]);
    EXPECT_EQ(full.system.size(), 262145u);
    EXPECT_EQ(full.reference[22051], 0);

    // Where the flag ends: the first byte in which a file with flag 1
    // differs, plus the flag's four bytes.
    f.sequential = 1;
    const Zyl::Bytes bytes = ZylTest::ReadAll(path);
    const Zyl::Bytes other = ZylTest::ReadAll(ZylTest::WriteAveragingFixture(dir, "b.zyl", f));
    ASSERT_EQ(bytes.size(), other.size());
    const auto differ = std::mismatch(bytes.begin(), bytes.end(), other.begin()).first - bytes.begin();
    const QString cut = dir.filePath("cut.zyl");
    ZylTest::WriteRaw(cut, Zyl::Bytes(bytes.begin(), bytes.begin() + differ + 4));
    AveragingFile fromCut;
    ASSERT_TRUE(Averaging::ReadAveragingFile(cut, fromCut));
    EXPECT_EQ(fromCut.sequential, 0);
    EXPECT_EQ(fromCut.system, full.system);

    ZylTest::WriteRaw(cut, Zyl::Bytes(bytes.begin(), bytes.begin() + 1000));
    EXPECT_FALSE(Averaging::ReadAveragingFile(cut, fromCut));
    EXPECT_FALSE(Averaging::ReadAveragingFile(dir.filePath("missing.zyl"), fromCut));
}

struct RefusalCase {
    const char* name;
    AveragingFixture later;
    QStringList messages;
};

class Refusals : public AveragingCore, public ::testing::WithParamInterface<RefusalCase> {};

// Every reason that applies is shown, in the order calibration, average,
// rate, bandwidth; and a refused file leaves the average bit for bit.
TEST_P(Refusals, ShowEveryReasonInOrderAndChangeNothing)
{
    const RefusalCase& c = GetParam();
    FileAverage average;
    AveragingFixture first;
    first.calibrationPoints = 5;
    ASSERT_TRUE(average.add(file("first.zyl", first)).added);
    const AverageState before = stateOf(average);

    AveragingFixture later = c.later;
    later.sequential = 0; // would make the length 262143 if it counted
    const Averaging::AddResult r = average.add(file("later.zyl", later));
    EXPECT_FALSE(r.added);
    EXPECT_EQ(r.messages, c.messages);
    EXPECT_TRUE(stateOf(average) == before);
}

AveragingFixture calibrated(int points, float offset = 0.0f)
{
    AveragingFixture f;
    f.calibrationPoints = points;
    f.calibrationOffset = offset;
    return f;
}

AveragingFixture with(AveragingFixture f, int rate, int factor, int fileAverage)
{
    f.rate = rate;
    f.downSampleFactor = factor;
    f.fileAverage = fileAverage;
    return f;
}

INSTANTIATE_TEST_SUITE_P(
    LaterFile, Refusals,
    ::testing::Values(RefusalCase{"CalibrationPointCount", calibrated(4), {Averaging::CalibrationDiffersMessage}},
                      RefusalCase{"CalibrationValues", calibrated(5, 0.5f), {Averaging::CalibrationDiffersMessage}},
                      RefusalCase{"Averaged", with(calibrated(5), 48000, 1, 1), {Averaging::LaterFileAveragedMessage}},
                      RefusalCase{"Rate", with(calibrated(5), 44100, 1, 0), {Averaging::SampleRateDiffersMessage}},
                      RefusalCase{
                          "StoredRateZero", with(calibrated(5), 0, 1, 0), {Averaging::SampleRateDiffersMessage}},
                      RefusalCase{"Bandwidth", with(calibrated(5), 48000, 64, 0), {Averaging::BandwidthDiffersMessage}},
                      RefusalCase{"RateAndBandwidth",
                                  with(calibrated(5), 44100, 64, 0),
                                  {Averaging::SampleRateDiffersMessage, Averaging::BandwidthDiffersMessage}},
                      RefusalCase{"Everything",
                                  with(calibrated(0), 44100, 50, 1),
                                  {Averaging::CalibrationDiffersMessage, Averaging::LaterFileAveragedMessage,
                                   Averaging::SampleRateDiffersMessage, Averaging::BandwidthDiffersMessage}}),
    [](const auto& info) { return std::string(info.param.name); });

// Points 0..count-1 are compared, and nothing past them.
TEST(AveragingCalibration, ComparesTheCountAndTheValidPointsOnly)
{
    MicCalibrationTable a;
    a.PointCount = 3;
    a.Frequency = {100.0f, 1000.0f, 10000.0f};
    MicCalibrationTable b = a;
    b.Magnitude[3] = 5.0f; // past the last point
    EXPECT_TRUE(Averaging::SameCalibration(a, b));
    b.Phase[2] = 1.0f; // the last point
    EXPECT_FALSE(Averaging::SameCalibration(a, b));
    b = a;
    b.PointCount = 2;
    EXPECT_FALSE(Averaging::SameCalibration(a, b));
}

TEST_F(AveragingCore, FirstFileRulesAndTheirTexts)
{
    FileAverage average;
    AveragingFixture averaged;
    averaged.fileAverage = 1;
    const Averaging::AddResult r = average.add(file("avg.zyl", averaged));
    EXPECT_FALSE(r.added);
    EXPECT_EQ(r.messages, QStringList{Averaging::FirstFileAveragedMessage});
    EXPECT_EQ(average.AveragedFileCount(), 0.0f);

    // A first file without a stored rate and factor (0) gives 44100 and 1
    // for the average.
    AveragingFixture odd;
    odd.rate = 0;
    odd.downSampleFactor = 0;
    ASSERT_TRUE(average.add(file("odd.zyl", odd)).added);
    EXPECT_EQ(average.AverageSampleRate(), 44100);
    EXPECT_EQ(average.AverageDownSampleFactor(), 1);
    EXPECT_EQ(average.fileNames(), QStringList{"odd.zyl"});
}

// A rate or factor that File > Open would replace is refused by Add File
// with the cause: taken as the first file, 15 Hz and a factor from garbage
// made the average refuse every normal file after it.
TEST_F(AveragingCore, AFileWithAnInvalidStoredRateOrFactorIsRefusedWithTheCause)
{
    struct Case {
        int rate, factor;
        const char* cause;
    };
    const Case cases[] = {
        {15, -1054867456, "The stored sample rate of 15 Hz is neither 44100 nor 48000 Hz."},
        {48000, 7, "The stored down-sample factor 7 is not 1, 50 or 64."},
    };
    for (const Case& c : cases) {
        AveragingFixture f;
        f.rate = c.rate;
        f.downSampleFactor = c.factor;
        const QString path = ZylTest::WriteAveragingFixture(QDir(m_dir.path()), "bad.zyl", f);
        AveragingFile out;
        QString cause;
        EXPECT_FALSE(Averaging::ReadAveragingFile(path, out, &cause)) << c.rate;
        EXPECT_EQ(cause.toStdString(), c.cause);
        EXPECT_TRUE(out.path.isEmpty());
    }
}

struct LengthCase {
    int factor;
    int firstFlag;
    int laterFlag; // -1: one file only
    int length;
};

TEST_F(AveragingCore, ImpulseLengthFollowsTheFileAddedLast)
{
    const LengthCase cases[] = {
        {1, 0, -1, 32768}, {1, 1, -1, 32768}, {64, 0, -1, 1024}, {50, 0, -1, 1024},
        {1, 1, 0, 262143}, {1, 0, 1, 32768},  {64, 1, 0, 4096},  {64, 0, 1, 1024},
    };
    for (const LengthCase& c : cases) {
        FileAverage average;
        AveragingFixture f;
        f.downSampleFactor = c.factor;
        f.sequential = c.firstFlag;
        ASSERT_TRUE(average.add(file("1.zyl", f)).added);
        if (c.laterFlag >= 0) {
            f.sequential = c.laterFlag;
            ASSERT_TRUE(average.add(file("2.zyl", f)).added);
        }
        EXPECT_EQ(average.AverageImpulseLength(), c.length) << c.factor << " " << c.firstFlag << " " << c.laterFlag;
    }
}

TEST_F(AveragingCore, AFileWithoutBandEnergyIsError3825AndNotCounted)
{
    FileAverage average;
    ASSERT_TRUE(average.add(file("a.zyl", {})).added);
    const AverageState before = stateOf(average);
    AveragingFixture silent;
    silent.silent = true;
    const Averaging::AddResult r = average.add(file("silent.zyl", silent));
    EXPECT_FALSE(r.added);
    EXPECT_EQ(r.messages, QStringList{"Error 3825"});
    EXPECT_TRUE(stateOf(average) == before);
    // Nor as a first file, single channel.
    FileAverage fresh;
    silent.twoChannel = 0;
    EXPECT_EQ(fresh.add(file("silent1.zyl", silent)).messages, QStringList{"Error 3825"});
    EXPECT_EQ(fresh.AveragedFileCount(), 0.0f);
}

// Done from first principles: A flat, B = A plus half of it 1 ms later,
// each at unit band energy; A + B has power 2 + 0.8 cos(2 pi f 1 ms), whose
// minimum-phase factor is 1.3844 + 0.2889 z^-48.
TEST_F(AveragingCore, DoneGivesTheMinimumPhaseAverageAndAnIdealReference)
{
    struct Case {
        const char* name;
        std::vector<double> echoes;
        double ratio;
    };
    const Case cases[] = {{"A+B", {0.0, 0.5}, 0.2889 / 1.3844}, {"B+B", {0.5, 0.5}, 0.5}, {"A", {0.0}, 0.0}};
    for (const Case& c : cases) {
        FileAverage average;
        int n = 0;
        for (double g : c.echoes) {
            AveragingFixture f;
            f.echoGain = g;
            ASSERT_TRUE(average.add(file(QString::number(++n) + ".zyl", f)).added);
        }
        const Averaging::DoneResult done = average.done();
        ASSERT_TRUE(done.measurement) << c.name;
        const Averaging::AveragedMeasurement& m = *done.measurement;
        EXPECT_EQ(m.MicImpulse[2400], 30000) << c.name;
        EXPECT_NEAR(m.MicImpulse[2448] / 30000.0, c.ratio, 0.01) << c.name;
        EXPECT_EQ(m.ReferenceImpulse[2400], 30000);
        int nonzero = 0;
        for (int i = 0; i < Averaging::ImpulseSamples; ++i)
            nonzero += m.ReferenceImpulse[i] != 0;
        EXPECT_EQ(nonzero, 1);
        for (int i = 131072; i < Averaging::ImpulseSamples; ++i)
            ASSERT_EQ(m.MicImpulse[i], 0) << i;
        EXPECT_EQ(m.config.NumberOfFiles, static_cast<int>(c.echoes.size()));
    }
}

TEST_F(AveragingCore, TheReferenceSpikeSitsFiftyMillisecondsIn)
{
    struct Case {
        int rate, factor, spike;
    };
    for (const Case c : {Case{48000, 1, 2400}, Case{44100, 1, 2205}, Case{48000, 64, 38}, Case{44100, 64, 34},
                         Case{48000, 50, 48}, Case{44100, 50, 44}}) {
        FileAverage average;
        AveragingFixture f;
        f.rate = c.rate;
        f.downSampleFactor = c.factor;
        ASSERT_TRUE(average.add(file("f.zyl", f)).added);
        const Averaging::DoneResult done = average.done();
        ASSERT_TRUE(done.measurement);
        EXPECT_EQ(done.measurement->ReferenceImpulse[c.spike], 30000) << c.rate << "/" << c.factor;
        // The averaged impulse starts there too.
        EXPECT_EQ(done.measurement->MicImpulse[c.spike], 30000) << c.rate << "/" << c.factor;
    }
}

TEST_F(AveragingCore, DoneWithoutFilesAndTheAveragedFileSettings)
{
    FileAverage average;
    EXPECT_FALSE(average.done().measurement);
    EXPECT_EQ(average.done().message, Averaging::NoFilesMessage);

    AveragingFixture f;
    f.twoChannel = 0; // the one-channel branch levels the impulse instead
    f.calibrationPoints = 3;
    ASSERT_TRUE(average.add(file("one.zyl", f)).added);
    average.setApertureTime(120.0f); // fixed once files are in: the window disables the slider
    const Averaging::DoneResult done = average.done();
    ASSERT_TRUE(done.measurement);
    const MeasurementConfig& c = done.measurement->config;
    EXPECT_EQ(c.FileAverage, 1);
    EXPECT_EQ(c.TwoChannel, 1);
    EXPECT_EQ(c.PsycOnOff, 0);
    EXPECT_EQ(c.NumberOfFiles, 1);
    EXPECT_EQ(c.AverageType, 0.0f);
    EXPECT_EQ(c.ImpulseGateTime, 120.0f);
    EXPECT_EQ(c.PhaseGateTime, 120.0f);
    EXPECT_EQ(c.Aperature, 120.0f);
    EXPECT_EQ(c.LogGateTime, 120);
    EXPECT_EQ(c.LowFreqGateType, 5);
    EXPECT_EQ(c.OneThird, 1);
    EXPECT_EQ(c.OneHalf, 0);
    EXPECT_EQ(c.RTStart, 50);
    EXPECT_EQ(c.RTFinish, 200);
    EXPECT_EQ(c.ImpulseLength, 1000);
    EXPECT_EQ(c.NormalPhase, 1);
    EXPECT_EQ(c.LowFreqSliceSpacing, 80.0f);
    EXPECT_EQ(c.TestSignalDistribution, 0); // kept from the file
    EXPECT_EQ(done.measurement->calibration.PointCount, 3);
    EXPECT_EQ(done.measurement->impulseLength, 32768);
}

// The average is its own: the acquisition's template, its calibration and
// the engine's work arrays neither feed nor receive it.
TEST_F(AveragingCore, SharedStateIsNeitherReadNorWritten)
{
    Module1::NewMeasurementConfig.TestSignalDistribution = 2;
    Module1::NewMeasurementConfig.TwoChannel = 0;
    Module1::MicCalibration.PointCount = 2;
    Module1::MicCalibration.Frequency[1] = 1000.0f;
    const Zyl::Bytes config = Module1::NewMeasurementConfig.toBlock();
    const MicCalibrationTable calibration = Module1::MicCalibration;

    FileAverage average;
    AveragingFixture b;
    b.echoGain = 0.5;
    ASSERT_TRUE(average.add(file("a.zyl", {})).added);
    // An analysis in another window between two adds.
    std::fill(Module1::WorkX.begin(), Module1::WorkX.end(), 1e6f);
    ASSERT_TRUE(average.add(file("b.zyl", b)).added);
    EXPECT_FALSE(average.add(file("c.zyl", with({}, 44100, 1, 0))).added);
    const Averaging::DoneResult done = average.done();
    average.reset();

    FileAverage undisturbed;
    ASSERT_TRUE(undisturbed.add(file("a.zyl", {})).added);
    ASSERT_TRUE(undisturbed.add(file("b.zyl", b)).added);
    EXPECT_EQ(undisturbed.done().measurement->MicImpulse, done.measurement->MicImpulse);

    EXPECT_EQ(Module1::NewMeasurementConfig.toBlock(), config);
    EXPECT_TRUE(Module1::MicCalibration == calibration);
    EXPECT_EQ(average.AveragedFileCount(), 0.0f);
    EXPECT_TRUE(std::all_of(average.powerSum().begin(), average.powerSum().end(), [](float v) { return v == 0.0f; }));
    Module1::MicCalibration = {};
}

// A window that records the creation steps and fails at one of them.
class StepWindow : public ZylTest::StubMeasurementWindow {
public:
    explicit StepWindow(QString failAt) : m_failAt(std::move(failAt)) {}
    MeasurementDocument& document() override { return m_doc; }

    void step(const char* name)
    {
        steps << QString::fromLatin1(name);
        if (m_failAt == QLatin1String(name))
            throw std::runtime_error(name);
    }
    void SetFormSampleFrequency(std::int32_t v) override
    {
        step("SetFormSampleFrequency");
        m_doc.FormSampleFrequency = v;
    }
    void SetDownSampleFactor(std::int32_t v) override
    {
        step("SetDownSampleFactor");
        m_doc.FormDownSampleFactor = v;
    }
    void SetMLSLength(std::int32_t) override { step("SetMLSLength"); }
    void LoadFromBuffers(const Zyl::NewMeasurementHandOver& h) override
    {
        step("LoadFromBuffers");
        Zyl::LoadFromBuffers(m_doc, h);
    }
    void RecalculateImpulse() override { step("RecalculateImpulse"); }
    void RecalculateCSD() override { step("RecalculateCSD"); }
    void RecalculateETC() override { step("RecalculateETC"); }
    void RecalculateLinearFrequency() override { step("RecalculateLinearFrequency"); }
    void RecalculateLF() override { step("RecalculateLF"); }
    void RecalcLog() override { step("RecalcLog"); }
    void RecalculatePhase() override { step("RecalculatePhase"); }
    void FixFormInfo() override { step("FixFormInfo"); }
    void LoadGraphics() override { step("LoadGraphics"); }
    void SetNewForm() override { step("SetNewForm"); }
    void SetSequentialTrue() override { step("SetSequentialTrue"); }

    QStringList steps;

private:
    QString m_failAt;
    MeasurementDocument m_doc;
};

class AveragedWindow : public AveragingCore {
protected:
    void SetUp() override
    {
        AveragingCore::SetUp();
        Module1::NewTestNumber = 6;
        Module1::MeasurementWindowCount = 3;
        Acquisition::NewMeasurementWindows.create = [this]() -> MeasurementGraphWindow* {
            if (m_failAt == "create")
                throw std::runtime_error("create");
            ++Module1::MeasurementWindowCount;
            m_window = std::make_unique<StepWindow>(m_failAt);
            return m_window.get();
        };
        Acquisition::NewMeasurementWindows.setCaption = [this](MeasurementGraphWindow*, const QString& c) {
            m_caption = c;
        };
        Acquisition::NewMeasurementWindows.show = [this](MeasurementGraphWindow*) { m_window->steps << "show"; };
        Acquisition::NewMeasurementWindows.discard = [this](MeasurementGraphWindow*) { m_discarded = true; };
    }
    void TearDown() override { Acquisition::NewMeasurementWindows = {}; }

    Averaging::AveragedMeasurement measurement(int factor)
    {
        FileAverage average;
        AveragingFixture f;
        f.downSampleFactor = factor;
        EXPECT_TRUE(average.add(file("a.zyl", f)).added);
        return *average.done().measurement;
    }

    QString m_failAt;
    std::unique_ptr<StepWindow> m_window;
    QString m_caption;
    bool m_discarded = false;
};

TEST_F(AveragedWindow, IsNamedNumberedAndFilledInTheOrderOfItsSteps)
{
    Averaging::AveragedMeasurement m = measurement(1);
    bool reset = false;
    const auto out = Averaging::CreateAveragedWindow(m, "/start", [&] { reset = true; });
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(reset);
    EXPECT_EQ(Module1::NewTestNumber, 7);
    EXPECT_EQ(m_window->Index(), 4);
    EXPECT_EQ(m_window->FileName(), "/start/Averaged file_ 7.AVG.zyl");
    EXPECT_EQ(m_window->FormFileName(), m_window->FileName());
    EXPECT_EQ(m_caption, m_window->FileName());
    EXPECT_EQ(m_window->steps,
              QStringList({"SetFormSampleFrequency", "SetDownSampleFactor", "SetMLSLength", "LoadFromBuffers",
                           "SetFormSampleFrequency", "SetDownSampleFactor", "RecalculateImpulse", "RecalculateCSD",
                           "RecalculateETC", "RecalculateLinearFrequency", "RecalculateLF", "RecalcLog", "FixFormInfo",
                           "show", "LoadGraphics"}));
    const MeasurementDocument& doc = m_window->document();
    EXPECT_EQ(doc.FormConfig.ImpulseLength, 32768);
    EXPECT_EQ(doc.FormSampleDelay, 0);
    EXPECT_EQ(doc.FormSPLCalibrated, 0);
    EXPECT_EQ(doc.ReferenceSamples[2400], 30000);

    Averaging::AveragedMeasurement low = measurement(64);
    ASSERT_TRUE(Averaging::CreateAveragedWindow(low, "/start", {}).ok());
    EXPECT_EQ(m_window->FileName(), "/start/Averaged file_ 8.LF.AVG.zyl");
    EXPECT_EQ(m_window->document().FormDownSampleFactor, 64);
}

TEST_F(AveragedWindow, AFailedStepDiscardsTheWindowWithItsMessage)
{
    const std::pair<const char*, const char*> cases[] = {
        {"create", "error 789"},          {"SetFormSampleFrequency", "error 790"}, {"SetDownSampleFactor", "error 791"},
        {"LoadFromBuffers", "error 796"}, {"RecalculateETC", "error 798"},         {"RecalcLog", "error 794"},
        {"FixFormInfo", "error 794"},     {"LoadGraphics", "error 799"},
    };
    for (const auto& [step, message] : cases) {
        m_failAt = QString::fromLatin1(step);
        m_discarded = false;
        m_window.reset();
        Averaging::AveragedMeasurement m = measurement(1);
        bool reset = false;
        const auto out = Averaging::CreateAveragedWindow(m, "/start", [&] { reset = true; });
        EXPECT_EQ(out.failureMessage, message) << step;
        EXPECT_EQ(out.window, nullptr) << step;
        EXPECT_EQ(m_discarded, m_window != nullptr) << step;
        EXPECT_FALSE(reset) << step;
    }
    Acquisition::NewMeasurementWindows = {};
    Averaging::AveragedMeasurement m = measurement(1);
    EXPECT_EQ(Averaging::CreateAveragedWindow(m, "/start", {}).failureMessage, "error 789");
}

} // namespace

// A refused file says why, for the message below "NOT added".
TEST(AveragingFileRead, ARefusalNamesTheReadersCause)
{
    QTemporaryDir dir;
    const QString cut = dir.filePath("cut.zyl");
    ZylTest::WriteRaw(cut, Zyl::Bytes(1000, 0));
    AveragingFile file;
    QString cause;
    EXPECT_FALSE(Averaging::ReadAveragingFile(cut, file, &cause));
    EXPECT_EQ(cause,
              "It is not a measurement file: 1000 bytes, fewer than the 365102 every measurement file starts with.");
}
