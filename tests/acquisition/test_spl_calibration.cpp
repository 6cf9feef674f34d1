// SPL calibration through the virtual room and its sound-level meter, as
// a user meets it: the calibration window's recording, the meter's
// reading typed in, OK, and the SPL of the measurements that follow.

#include "AcquisitionFixture.h"

#include "acquisition/CdCalibration.h"
#include "acquisition/SplCalibration.h"
#include "acquisition/TestSignals.h"
#include "platform/dovrin/Dovrin.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/ui/SLPCalibrationForm.h"
#include "document/Messages.h"
#include "document/Numbers.h"
#include "platform/velk/VirtualSoundLevelMeter.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"

#include <QCheckBox>
#include <QLabel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

#include <cmath>

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_spl_calibration", ZylTest::AtExit::Delete);

namespace {

using ZylTest::WaitFor;

class Spl : public ZylTest::FrameTest {
protected:
    // The calibration window's recording; the meter's reading of it.
    double calibrationRecording(SLPCalibrationForm* spl)
    {
        spl->calibrationButton()->click();
        EXPECT_TRUE(WaitFor([spl] { return ZylTest::AudioIdle() && spl->calibrationButton()->isEnabled(); }));
        const Velk::SoundLevelMeterReading r = Velk::LastSoundLevelMeterReading();
        EXPECT_TRUE(r.valid);
        // The frame's status bar shows the meter.
        const QLabel* meter = m_frame->statusBar()->findChild<QLabel*>(QStringLiteral("SoundLevelMeter"));
        EXPECT_TRUE(meter && meter->text() == Velk::SoundLevelMeterText(r));
        return r.dbSpl;
    }

    // Calibrated at the meter's reading; returns it.
    double calibrate()
    {
        RecPlayfrm* rec = openAcquisition();
        rec->splCalButton()->click(); // prepares the signals; the window is opened by the test
        SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
        spl->show();
        const double x = calibrationRecording(spl);
        spl->levelBox()->setText(QString::number(x, 'g', 10));
        spl->OK_Click();
        EXPECT_EQ(Module1::SPLCalibrated, 1);
        EXPECT_EQ(Module1::NewMeasurementConfig.SPLCalibratedFlag, 1);
        EXPECT_EQ(rec->splCaption()->text(), QStringLiteral("SPL Calibrated"));
        return x;
    }

    MainGraph* measure(bool longSignal)
    {
        RecPlayfrm* rec = openAcquisition();
        (longSignal ? rec->longButton() : rec->shortButton())->click();
        rec->fullRangeButton()->click();
        if (!rec->autoBox()->isChecked())
            rec->autoBox()->click();
        rec->startButton()->click();
        EXPECT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
        return lastWindow();
    }
};

// First opening: the stored level 80 and OK disabled; OK's warnings in
// order for every missing part, and nothing stored.
TEST_F(Spl, OkWarningsInOrderAndNothingStored)
{
    const QString record = "Levels must be recorded from the microphone to calibrate for SPL - click on Calibrate";
    const QString number = "Must have numerical input for Calibration SPL: a number from 20 to 160 dB SPL, as a "
                           "sound-level meter shows";
    const QString incomplete = "Calibration of SPL is incomplete - SPL will not be measured";
    openAcquisition();
    Module1::CalibrationSPL = 0.0f;
    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    spl->show();
    EXPECT_EQ(spl->levelBox()->text(), QStringLiteral(" 80"));
    EXPECT_FALSE(spl->okButton()->isEnabled());

    const struct {
        bool recordFirst;
        const char* text;
        QStringList expected;
    } cases[] = {
        {false, "94", {record, incomplete}},
        {false, "loud", {record, number, incomplete}},
        {true, "loud", {number, incomplete}},
        {true, "", {number, incomplete}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Zyl::RecordingMessages messages;
        if (c.recordFirst)
            calibrationRecording(spl);
        else
            spl->Reset_Click();
        spl->levelBox()->setText(QString::fromLatin1(c.text));
        spl->OK_Click();
        EXPECT_EQ(messages.texts(), c.expected);
        for (const auto& m : messages.shown())
            EXPECT_EQ(m.title, Zyl::WarningTitle);
        EXPECT_EQ(Module1::SPLCalibrated, 0);
    }
    if (std::getenv("ZYL_GRAB")) {
        spl->levelBox()->setText(QStringLiteral(" 80"));
        ZylTest::SaveGrab(spl->grab(), QStringLiteral("spl-recorded.png"));
    }
}

// A reading no sound-level meter shows, or no finite number, is refused
// with its warning, and the calibration in force stays, levels and all;
// the ends of the range are readings.
TEST_F(Spl, ReadingsNoMeterShowsAreRefusedAndTheCalibrationStays)
{
    const QString number = "Must have numerical input for Calibration SPL: a number from 20 to 160 dB SPL, as a "
                           "sound-level meter shows";
    const double x = calibrate();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    spl->show();
    const float band = Module1::CalibrationBandLevel[0];
    const float low = Module1::CalibrationLowBandLevel[0];
    for (const char* typed :
         {"-20", "99999999", "19.9", "160.1", "0", "nan", "inf", "-inf", "1e308", "1e-320", "94 dB", "9,4", ""}) {
        SCOPED_TRACE(typed);
        Zyl::RecordingMessages messages;
        spl->levelBox()->setText(QString::fromLatin1(typed));
        spl->OK_Click();
        // One message: the calibration in force stays, so SPL is still measured.
        EXPECT_EQ(messages.texts(), QStringList{number});
        EXPECT_EQ(Module1::SPLCalibrated, 1);
        EXPECT_EQ(Module1::NewMeasurementConfig.SPLCalibratedFlag, 1);
        EXPECT_FLOAT_EQ(Module1::CalibrationSPL, static_cast<float>(x));
        EXPECT_EQ(Module1::CalibrationBandLevel[0], band);
        EXPECT_EQ(Module1::CalibrationLowBandLevel[0], low);
        EXPECT_EQ(rec->splCaption()->text(), QStringLiteral("SPL Calibrated"));
        EXPECT_TRUE(spl->isVisible());
    }
    for (const float reading : {20.0f, 160.0f}) {
        Zyl::RecordingMessages messages;
        spl->show();
        spl->levelBox()->setText(QString::number(reading));
        spl->OK_Click();
        EXPECT_TRUE(messages.texts().isEmpty());
        EXPECT_FLOAT_EQ(Module1::CalibrationSPL, reading);
    }
}

// Calibrated at the meter's reading, a short measurement at the same
// gains reads it back; a long one too (its length correction); a doubled
// microphone gain reads 6.02 dB more in both bands.
TEST_F(Spl, MeasurementsReadTheCalibratedLevel)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(3000));
    const double x = calibrate();
    MainGraph* shortWindow = measure(false);
    ASSERT_NE(shortWindow, nullptr);
    EXPECT_NEAR(shortWindow->document().FormRefAverageSPL, x, 0.05);
    EXPECT_EQ(shortWindow->document().FormSPLCalibrated, 1);
    const float lowAtGain = shortWindow->document().FormRefLowAverageSPL;
    MainGraph* longWindow = measure(true);
    ASSERT_NE(longWindow, nullptr);
    EXPECT_NEAR(longWindow->document().FormRefAverageSPL, x, 0.2);

    Velk::VirtualRoomSettings louder = ZylTest::QuietRoom(3000);
    louder.microphoneGain = 1.0;
    Velk::SetVirtualRoomSettings(louder);
    MainGraph* doubled = measure(false);
    ASSERT_NE(doubled, nullptr);
    EXPECT_NEAR(doubled->document().FormRefAverageSPL - x, 6.02, 0.05);
    EXPECT_NEAR(doubled->document().FormRefLowAverageSPL - lowAtGain, 6.02, 0.05);
}

// Reset and a played calibration start end the calibration in the template
// of new measurements too; a failed start leaves no busy flag and the
// buttons usable.
TEST_F(Spl, ResetAndFailedStartLeaveTheWindowUsable)
{
    calibrate();
    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    spl->show();
    spl->Reset_Click();
    EXPECT_EQ(Module1::SPLCalibrated, 0);
    EXPECT_EQ(Module1::NewMeasurementConfig.SPLCalibratedFlag, 0);
    EXPECT_EQ(spl->recordedFlag(), 0);

    Velk::VirtualRoomFaults faults;
    faults.failPrepare = true;
    Velk::SetVirtualRoomFaults(faults);
    Zyl::RecordingMessages messages;
    spl->calibrationButton()->click();
    EXPECT_TRUE(messages.texts().contains(QStringLiteral("Error 3491")));
    EXPECT_TRUE(ZylTest::AudioIdle());
    EXPECT_TRUE(spl->calibrationButton()->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// The noise-shaped sweep's low band comes from the short signals, not
// from the recording (whose low band that signal hardly excites).
TEST_F(Spl, NoiseShapedLowBandFromTheSignals)
{
    for (int i = 0; i <= Module1::DistributionTableBound; ++i)
        Module1::DistributionTable[static_cast<std::size_t>(i)] = -3.0f * std::log10(1.0f + static_cast<float>(i));
    ASSERT_NE(Zyl::BuildTestSignals(48000, Zyl::NoiseShapedSweep).outcome, Zyl::TestSignalOutcome::Refused);
    std::vector<float> recording(49152);
    for (int i = 0; i < 49152; ++i)
        recording[static_cast<std::size_t>(i)] = 0.5f * Module1::ShortSignal[static_cast<std::size_t>(i)];
    Acquisition::StoreSplCalibration(recording.data(), 49152, 48000, Zyl::NoiseShapedSweep, 90.0f);
    float a[1], b[1], band[1];
    Dovrin::PeriodicEnergyDensity(Module1::ShortSignal.data(), 1000.0f, 10000.0f, 15, 48000, a, 2);
    Dovrin::PeriodicEnergyDensity(Module1::ShortLowSignal.data(), 100.0f, 150.0f, 15, 48000, b, 2);
    std::vector<std::int16_t> fromFrame10000(32768);
    for (int i = 0; i < 32768; ++i)
        fromFrame10000[static_cast<std::size_t>(i)] =
            Zyl::SaturateToInt16(recording[static_cast<std::size_t>(10000 + i)]);
    Dovrin::PeriodicEnergyDensity(fromFrame10000.data(), 1000.0f, 10000.0f, 15, 48000, band, 2);
    EXPECT_FLOAT_EQ(Module1::CalibrationBandLevel[0], band[0]);
    EXPECT_NEAR(Module1::CalibrationLowBandLevel[0], b[0] - a[0] + band[0] - 3.0f, 1e-3);
    EXPECT_FLOAT_EQ(Module1::CalibrationSPL, 90.0f);
    EXPECT_EQ(Module1::SPLCalibrated, 1);
}

// With a test CD the calibration only records what the player plays; a
// test-CD measurement at the same gains then reads the meter's level.
TEST_F(Spl, TestCdCalibrationAndMeasurement)
{
    Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
    Module1::SampleFrequency = 44100;
    RecPlayfrm* rec = calibrateTestCd();
    ASSERT_EQ(Module1::CDCalibrationLoaded, 1);
    Zyl::RecordingMessages messages;
    Zyl::ToolWindows().get<CDCalibrationForm>()->OK_Click();

    SLPCalibrationForm* spl = Zyl::ToolWindows().get<SLPCalibrationForm>();
    spl->show();
    const double x = calibrationRecording(spl);
    EXPECT_EQ(AudioModule::RecordBufferDescriptor().frameCount, 49152);
    spl->levelBox()->setText(QString::number(x, 'g', 10));
    spl->OK_Click();
    ASSERT_EQ(Module1::SPLCalibrated, 1);
    spl->hide();

    rec->show();
    if (!rec->autoBox()->isChecked())
        rec->autoBox()->click();
    const int windows = Module1::MeasurementWindows.count();
    rec->startButton()->click();
    ASSERT_TRUE(WaitFor([rec] { return ZylTest::AudioIdle() && rec->startButton()->isEnabled(); }));
    ASSERT_EQ(Module1::MeasurementWindows.count(), windows + 1) << messages.texts().join(" | ").toStdString();
    EXPECT_NEAR(lastWindow()->document().FormRefAverageSPL, x, 0.2);
}

} // namespace
