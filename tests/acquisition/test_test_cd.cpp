// Test-CD player calibration, its "*.cds" file and test-CD measurements,
// through the virtual CD player and room as a user meets them: the
// calibration window's two steps, Done, Open and Save, and the
// acquisition window's test-CD measurement into a new window.

#include "AcquisitionFixture.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/CdCalibration.h"
#include "acquisition/TestCdAnalysis.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "document/HandOver.h"
#include "document/Messages.h"
#include "platform/dovrin/Fft.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"
#include "support/WavFiles.h"
#include "support/Grab.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstring>

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_test_cd", ZylTest::AtExit::Delete);

namespace {

using ZylTest::WaitFor;

// A mono 32-bit float WAV at 44.1 kHz: the direct sound at 50 and a
// reflection of 0.5 220 samples later.
QString writeReflectionRoom(const QString& path)
{
    std::vector<float> h(600, 0.0f);
    h[50] = 1.0f;
    h[270] = 0.5f;
    EXPECT_TRUE(ZylTest::WriteFloatWav(path, 44100, {h}));
    return path;
}

// Root of the energy within +-4 samples of the largest magnitude in
// [from, to): a peak sample alone varies with the sub-sample phase.
std::pair<int, double> peakEnergy(const std::vector<std::int16_t>& x, int from, int to)
{
    int at = from;
    for (int i = from; i < to; ++i)
        if (std::abs(x[static_cast<std::size_t>(i)]) > std::abs(x[static_cast<std::size_t>(at)]))
            at = i;
    double e = 0.0;
    for (int i = at - 4; i <= at + 4; ++i)
        e += static_cast<double>(x[static_cast<std::size_t>(i)]) * x[static_cast<std::size_t>(i)];
    return {at, std::sqrt(e)};
}

class TestCd : public ZylTest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return s_chosen; };
        Acquisition::TestCdCompensationPeak = 30000.0f;
    }
    void TearDown() override
    {
        Acquisition::TestCdCompensationPeak = 30000.0f;
        FrameTest::TearDown();
    }

    static bool record(CDCalibrationForm* cd)
    {
        cd->recordButton()->click();
        return WaitFor([cd] { return ZylTest::AudioIdle() && cd->recordButton()->isEnabled(); });
    }

    // Both steps on the virtual player at `ppm` on a card at `rate`.
    CDCalibrationForm* calibrate(int rate, double ppm)
    {
        Module1::SampleFrequency = rate;
        Velk::SetVirtualCdPlayerSettings(ZylTest::Player(ppm));
        CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
        EXPECT_TRUE(record(cd));
        EXPECT_TRUE(record(cd));
        return cd;
    }

    // Test CD ticked, the calibration done in the window it brings up, then
    // a test-CD measurement with Auto.
    MainGraph* measureTestCd(int rate, double ppm, Zyl::RecordingMessages&)
    {
        RecPlayfrm* rec = openAcquisition();
        rec->show();
        rec->testCDBox()->click();
        CDCalibrationForm* cd = calibrate(rate, ppm);
        EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
        cd->OK_Click();
        EXPECT_TRUE(rec->isVisible());
        if (!rec->autoBox()->isChecked())
            rec->autoBox()->click();
        const int windows = Module1::MeasurementWindows.count();
        rec->startButton()->click();
        EXPECT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
        if (Module1::MeasurementWindows.count() != windows + 1)
            return nullptr;
        return lastWindow();
    }

    static inline QString s_chosen;
};

struct PilotCase {
    const char* name;
    int rate;
    double ppm;
    double pilot;
    const char* fsText;
};

class TestCdPilot : public TestCd, public ::testing::WithParamInterface<PilotCase> {};

// Step 1 reads the player's clock from the pilot; step 2 puts pilot and
// reference in force together.
TEST_P(TestCdPilot, CalibrationReadsThePlayersClock)
{
    const PilotCase c = GetParam();
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(3000));
    Zyl::RecordingMessages messages;
    Module1::SampleFrequency = c.rate;
    Velk::SetVirtualCdPlayerSettings(ZylTest::Player(c.ppm));
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    cd->show();
    ASSERT_TRUE(record(cd));
    EXPECT_EQ(AudioModule::RecordBufferDescriptor().frameCount, 5 * c.rate);
    // The player feeds the microphone input only.
    EXPECT_TRUE(std::all_of(Module1::ReferenceRecordBuffer.begin(), Module1::ReferenceRecordBuffer.begin() + 5 * c.rate,
                            [](float v) { return v == 0.0f; }));
    EXPECT_NEAR(cd->pendingPilotFrequency(), c.pilot, 0.02);
    EXPECT_EQ(cd->rateBox()->text(), QString::fromLatin1(c.fsText));
    EXPECT_EQ(cd->levelCaption()->text(), QStringLiteral("Level OK "));
    EXPECT_EQ(Module1::CDCalibrationLoaded, 0); // nothing in force yet
    EXPECT_EQ(cd->promptBox()->text(), QStringLiteral("Play Sweep or MLS Signal track on CD. Press Record"));
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(cd->grab(), QStringLiteral("cd-step1.png"));
    ASSERT_TRUE(record(cd));
    EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
    EXPECT_FLOAT_EQ(Module1::MeasuredPilotFrequency[0], cd->pendingPilotFrequency());
    EXPECT_EQ(cd->promptBox()->text(), QStringLiteral(" CD Player/ Sound Card calibration is complete "));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    if (std::getenv("ZYL_GRAB"))
        ZylTest::SaveGrab(cd->grab(), QStringLiteral("cd-complete.png"));
}

INSTANTIATE_TEST_SUITE_P(Cards, TestCdPilot,
                         ::testing::Values(PilotCase{"Plus300At48k", 48000, 300.0, 19005.70, "Fs= 48014 Hz"},
                                           PilotCase{"Minus200At44k", 44100, -200.0, 18996.20, "Fs= 44091 Hz"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A player too far off is refused at step 2 with the rate message, and the
// calibration in force stays whole; just inside the bound it is taken.
TEST_F(TestCd, RateBoundAndRefusedRecalibrationKeepTheOneInForce)
{
    CDCalibrationForm* cd = calibrate(44100, 4740.0);
    ASSERT_EQ(Module1::CDCalibrationLoaded, 1);
    const Acquisition::CdCalibration before = Acquisition::CurrentCdCalibration();
    EXPECT_NEAR(before.pilotFrequency, 19090.06, 0.05);

    // Recalibrating in a new window instance at +5500 ppm: refused.
    cd->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Zyl::RecordingMessages messages;
    cd = calibrate(44100, 5500.0);
    EXPECT_EQ(messages.texts(),
              QStringList{"Excessive sample rate error. Cannot calibrate. Check connections. Reset Calibration Form"});
    EXPECT_EQ(cd->ReferenceStepDone, 0);
    const Acquisition::CdCalibration after = Acquisition::CurrentCdCalibration();
    EXPECT_EQ(after.pilotFrequency, before.pilotFrequency);
    EXPECT_EQ(after.reference, before.reference);
    EXPECT_EQ(Module1::CDCalibrationLoaded, 1);

    // Done before step 2 says so and the window stays; closing it after
    // step 1 only unticks the acquisition window's Test CD box.
    messages.clear();
    cd->Reset_Click();
    cd->OK_Click();
    EXPECT_EQ(messages.texts(), QStringList{"CD Calibration is not complete. Press reset, or close window"});
}

// Closing the calibration window by its frame or by Escape brings the
// acquisition window back; unless both steps are done its Test CD box is
// unticked.
TEST_F(TestCd, CloseByFrameUnticksTestCdUnlessComplete)
{
    for (const auto& [complete, escape] : {std::pair{false, false}, {true, false}, {false, true}, {true, true}}) {
        SCOPED_TRACE(complete);
        SCOPED_TRACE(escape ? "Escape" : "close box");
        RecPlayfrm* rec = openAcquisition();
        rec->show();
        if (rec->testCDBox()->isChecked())
            rec->testCDBox()->click(); // left ticked by a complete calibration
        rec->testCDBox()->click();
        ASSERT_FALSE(rec->isVisible());
        CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
        if (complete)
            calibrate(48000, 0.0);
        else
            record(cd);
        if (escape) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(cd, &press);
        } else {
            cd->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(Zyl::ToolWindows().loaded(QStringLiteral("CDCalibrationForm")), nullptr);
        EXPECT_TRUE(rec->isVisible());
        EXPECT_EQ(rec->testCDBox()->isChecked(), complete);
        EXPECT_EQ(Module1::NewMeasurementConfig.FromCD, complete ? 1 : 0);
    }
}

// The calibration's trace spans its picture: the zero line in the middle,
// a full-scale sample either way from the middle to an edge (the
// acquisition window's pictures keep their own, taller scale).
TEST_F(TestCd, TheTraceSpansItsPicture)
{
    openAcquisition()->show();
    if (!Zyl::ToolWindows().get<RecPlayfrm>()->testCDBox()->isChecked())
        Zyl::ToolWindows().get<RecPlayfrm>()->testCDBox()->click();
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    ASSERT_TRUE(record(cd));
    TracePicture* picture = cd->picture();
    ASSERT_GT(picture->lineCount(), 0);
    EXPECT_EQ(picture->verticalUnits(), 65536);
    EXPECT_EQ(Zyl::ToolWindows().get<RecPlayfrm>()->picture(0)->verticalUnits(), 66536);

    TracePicture probe;
    probe.setHorizontalUnits(200);
    probe.setVerticalUnits(picture->verticalUnits());
    probe.resize(200, 200);
    probe.drawSample(20, 32767.0f);
    probe.drawSample(60, -32768.0f);
    const QImage image = probe.grab().toImage();
    const auto rows = [&image](int x) {
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 128) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        return std::pair{top, bottom};
    };
    EXPECT_EQ(rows(20), std::pair(0, 100));
    EXPECT_EQ(rows(60), std::pair(100, 199));
}

// "*.cds": Save writes the calibration in force byte for byte, Open reads
// it back; every unusable file is refused with a message and nothing
// changes.
TEST_F(TestCd, CdsRoundTripAndRefusals)
{
    calibrate(48000, 300.0);
    const Acquisition::CdCalibration inForce = Acquisition::CurrentCdCalibration();
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    Zyl::RecordingMessages messages;
    s_chosen = m_start.filePath("player.cds");
    cd->Save_Click();
    const Zyl::Bytes saved = ZylTest::ReadAll(s_chosen);
    ASSERT_EQ(saved.size(), 882006u);
    EXPECT_EQ(saved, Acquisition::EncodeCdsFile(inForce));
    float pilot;
    std::memcpy(&pilot, saved.data() + 882002, 4);
    EXPECT_EQ(pilot, inForce.pilotFrequency);
    EXPECT_EQ(static_cast<std::int16_t>(saved[2] | (saved[3] << 8)), inForce.reference[1]);

    Module1::CDCalibrationLoaded = 0;
    std::fill(Module1::CDReferenceSignal.begin(), Module1::CDReferenceSignal.end(), std::int16_t{0});
    cd->Open_Click();
    EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
    EXPECT_EQ(Acquisition::EncodeCdsFile(Acquisition::CurrentCdCalibration()), saved);
    EXPECT_EQ(cd->windowTitle(), s_chosen);
    EXPECT_TRUE(messages.texts().isEmpty());

    auto withPilot = [&](float f) {
        Zyl::Bytes b = saved;
        std::memcpy(b.data() + 882002, &f, 4);
        return b;
    };
    Zyl::Bytes silent = Acquisition::EncodeCdsFile(Acquisition::CdCalibration{});
    std::memcpy(silent.data() + 882002, &inForce.pilotFrequency, 4);
    const struct {
        const char* name;
        Zyl::Bytes bytes;
        QString cause;
    } bad[] = {
        {"short", Zyl::Bytes(saved.begin(), saved.end() - 1), "It has the wrong size: 882005 of 882006 bytes."},
        {"long",
         [&] {
             Zyl::Bytes b = saved;
             b.push_back(0);
             return b;
         }(),
         "It has the wrong size: 882007 of 882006 bytes."},
        {"zero pilot", withPilot(0.0f), "Its pilot frequency 0 Hz lies outside 0.5 % of 19000 Hz."},
        {"pilot above the bound", withPilot(19100.0f), "Its pilot frequency 19100 Hz lies outside 0.5 % of 19000 Hz."},
        {"pilot not finite", withPilot(std::nanf("")), "Its pilot frequency nan Hz lies outside 0.5 % of 19000 Hz."},
        {"silent reference", silent, "All its reference samples are 0."},
    };
    for (const auto& f : bad) {
        SCOPED_TRACE(f.name);
        s_chosen = m_start.filePath(QStringLiteral("bad.cds"));
        ZylTest::WriteRaw(s_chosen, f.bytes);
        messages.clear();
        cd->Open_Click();
        EXPECT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.details(), QStringList{f.cause});
        EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
        EXPECT_EQ(Acquisition::EncodeCdsFile(Acquisition::CurrentCdCalibration()), saved);
    }
    // Paths that hold no file say why too (every one used to give "could
    // not be read"); the 2 GB file is the wrong size and is not read.
    const std::vector<ZylTest::UnreadablePath> paths = ZylTest::MakeUnreadablePaths(m_start.path());
    const QStringList causes = {"it is not a regular file", "it is not a regular file",
                                "It has the wrong size: 2147483648 of 882006 bytes.",
                                "Too many levels of symbolic links"};
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(causes.size()));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].name);
        s_chosen = paths[i].path;
        messages.clear();
        cd->Open_Click();
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_TRUE(messages.details().value(0).endsWith(causes[static_cast<qsizetype>(i)]))
            << messages.details().value(0).toStdString();
        EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
    }

    // A save that cannot be written says so.
    messages.clear();
    s_chosen = m_start.filePath("missing-folder/player.cds");
    cd->Save_Click();
    EXPECT_EQ(messages.texts().size(), 1);
}

// Two starts that used to leave the window without a way back: a level
// check the card refuses, and Record with both steps done.
TEST_F(TestCd, FailedLevelCheckAndCompleteRecordKeepTheButtons)
{
    CDCalibrationForm* cd = calibrate(48000, 0.0);
    Zyl::RecordingMessages messages;
    cd->recordButton()->click();
    EXPECT_TRUE(ZylTest::AudioIdle());
    EXPECT_TRUE(cd->recordButton()->isEnabled() && cd->levelButton()->isEnabled());
    Velk::VirtualRoomFaults faults;
    faults.failPrepare = true;
    Velk::SetVirtualRoomFaults(faults);
    cd->levelButton()->click();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("error 4298")));
    EXPECT_TRUE(ZylTest::AudioIdle());
    EXPECT_TRUE(cd->recordButton()->isEnabled() && cd->levelButton()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

struct MeasureCase {
    const char* name;
    int rate;
    double ppm;
};

class TestCdMeasure : public TestCd, public ::testing::WithParamInterface<MeasureCase> {};

// A test-CD measurement through a room with one reflection becomes a
// 44.1 kHz window with the direct sound 50 ms in and the reflection where
// and as strong as the room has it.
TEST_P(TestCdMeasure, ReflectionAtItsDelayAndLevel)
{
    const MeasureCase c = GetParam();
    Velk::VirtualRoomSettings room = ZylTest::QuietRoom(700);
    room.room = Velk::VirtualRoomSettings::Room::Measured;
    room.wavPath = writeReflectionRoom(m_start.filePath("reflection.wav"));
    Velk::SetVirtualRoomSettings(room);
    Zyl::RecordingMessages messages;
    MainGraph* w = measureTestCd(c.rate, c.ppm, messages);
    ASSERT_NE(w, nullptr) << messages.texts().join(" | ").toStdString();
    EXPECT_EQ(messages.texts(), QStringList{"Calibration completed"});
    EXPECT_EQ(w->FileName(),
              QDir(m_start.path()).filePath(QStringLiteral("NewTest_ %1.CD.zyl").arg(Module1::NewTestNumber)));
    EXPECT_EQ(w->GetSampleFrequency(), 44100);
    EXPECT_EQ(w->GetFormInfoTwo(), QStringLiteral("Test CD Measurement"));
    EXPECT_EQ(w->GetFromCD(), 1);
    EXPECT_EQ(w->SequentialTrue(), 1);
    EXPECT_EQ(w->GetSampleDelay(), 0.0f);
    const MeasurementDocument& doc = w->document();
    const auto direct = peakEnergy(doc.SystemSamples, 0, 32768);
    EXPECT_EQ(direct.first, 2205);
    const auto reflection = peakEnergy(doc.SystemSamples, 2205 + 100, 2205 + 400);
    EXPECT_NEAR(reflection.first, 2425, 1);
    EXPECT_NEAR(reflection.second / direct.second, 0.5, 0.03);
    // The synthetic reference at 50 ms of the window's 44.1 kHz.
    EXPECT_EQ(peakEnergy(doc.ReferenceSamples, 0, 32768).first, 2205);
}

INSTANTIATE_TEST_SUITE_P(Cards, TestCdMeasure,
                         ::testing::Values(MeasureCase{"Plus300At48k", 48000, 300.0},
                                           MeasureCase{"Minus200At44k", 44100, -200.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Anechoic: the compensated response is flat where the track has energy.
TEST_F(TestCd, AnechoicSpectrumIsFlat)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(3000));
    Zyl::RecordingMessages messages;
    MainGraph* w = measureTestCd(48000, 300.0, messages);
    ASSERT_NE(w, nullptr);
    Dovrin::fftw::RealFft t(32768);
    for (int i = 0; i < 32768; ++i)
        t.time()[i] = w->document().SystemSamples[static_cast<std::size_t>(i)];
    t.forward();
    double lo = 1e9, hi = -1e9, flo = 0, fhi = 0;
    for (int k = 0; k < t.bins(); ++k) {
        const double f = k * 44100.0 / 32768;
        if (f < 100.0 || f > 16000.0)
            continue;
        const double db = 10.0 * std::log10(std::norm(t.spectrum()[k]));
        if (db < lo)
            lo = db, flo = f;
        if (db > hi)
            hi = db, fhi = f;
    }
    EXPECT_LT(hi - lo, 0.6) << "lowest at " << flo << " Hz, highest at " << fhi << " Hz";
}

// No calibration, an overflowing compensation and a recording that is not
// this window's own test-CD run: one message each, no window.
TEST_F(TestCd, RefusalsMakeNoWindow)
{
    RecPlayfrm* rec = openAcquisition();
    rec->show();
    rec->testCDBox()->click();
    Zyl::ToolWindows().get<CDCalibrationForm>()->hide();
    rec->show();
    rec->autoBox()->click();
    const int windows = Module1::MeasurementWindows.count();
    auto run = [&](const QString& expected) {
        SCOPED_TRACE(expected.toStdString());
        Zyl::RecordingMessages messages;
        const int number = Module1::NewTestNumber;
        rec->startButton()->click();
        ASSERT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
        EXPECT_EQ(messages.texts(), QStringList{expected});
        EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
        EXPECT_EQ(Module1::NewTestNumber, number + 1);
    };
    run(QStringLiteral("A calibration file for wireless data transfer must be made before a measurement can be taken"));
    EXPECT_TRUE(Zyl::ToolWindows().get<CDCalibrationForm>()->isVisible());
    calibrate(48000, 0.0);
    Zyl::ToolWindows().get<CDCalibrationForm>()->hide();
    Acquisition::TestCdCompensationPeak = 40000.0f;
    run(QStringLiteral("error 3249"));
    Acquisition::TestCdCompensationPeak = 30000.0f;

    // The buffers now hold another window's recording.
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    cd->levelButton()->click();
    ASSERT_TRUE(WaitFor([cd] { return ZylTest::AudioIdle() && cd->levelButton()->isEnabled(); }));
    Zyl::RecordingMessages messages;
    rec->AnalyzeTestCDRecording();
    EXPECT_EQ(messages.texts(), QStringList{"You must record data before proceeding with analysis"});
    EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
}

} // namespace
