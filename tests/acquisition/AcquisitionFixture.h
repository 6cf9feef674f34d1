/*
 * Provides a gtest fixture that builds a new frame over a virtual room and CD player set field by
 * field, plus helpers that pump events, close windows and find impulse peaks. SetUp enables
 * test-mode paths, points the config home at a temporary folder, routes dialogs so modals are
 * skipped and file questions cancelled, clears room faults, then creates the frame and writes the
 * Module1 globals. TearDown closes measurement windows without the save question before destroying
 * the frame, then pops any override cursor left behind.
 */
#pragma once
// The frame and the virtual room for the end-to-end tests of the
// calibrations, test-CD and sequential measurements: every room parameter
// a test relies on is set here or by the test, never taken from the
// default room.

#include "acquisition/AcquisitionState.h"
#include "acquisition/AudioModule.h"
#include "acquisition/ui/CDCalibrationForm.h"
#include "document/HandOver.h"
#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/VirtualRoom.h"
#include "support/DialogSeam.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace ZylTest {

// Pumps events in 5 ms slices until pred holds or the time runs out; the last pred() call counts a
// condition met right at expiry, so false means a real timeout.
template <class Pred>
bool WaitFor(Pred pred, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

// Closes every measurement window unasked, then the frame, and lets the
// windows they leave for deletion go.
inline void CloseFrame(std::unique_ptr<ORV_32>& frame)
{
    // windows() drops dead entries first, and closing without the question keeps a save dialog
    // from blocking the test.
    for (MainGraph* w : Module1::MeasurementWindows.windows())
        w->closeWithoutQuestion();
    QCoreApplication::processEvents();
    frame.reset();
    // Objects queued with deleteLater are not destroyed by processEvents alone, so the deferred
    // deletes are flushed before the last pass.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

inline bool AudioIdle()
{
    return Module1::RecordBusy == 0 && Module1::PlayBusy == 0;
}

// Every field is written so no test depends on the default room: silent, anechoic, linear, not
// real time. At 48000 Hz the default 10 ms delay is 480 samples.
inline Velk::VirtualRoomSettings QuietRoom(int latency, double delayMs = 10.0)
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.delayMs = delayMs;
    s.referenceGain = 0.5;
    s.microphoneGain = 0.5;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = latency;
    s.noiseSeed = 1;
    s.bandLimited = false;
    s.loudspeakerA2 = 0.0;
    s.loudspeakerA3 = 0.0;
    s.referenceNoiseSlope = 0.0;
    s.microphoneNoiseSlope = 0.0;
    s.order = Velk::VirtualRoomSettings::Order::PlayFirst;
    s.realTime = false;
    s.extraDelayMs = 0;
    return s;
}

inline Velk::VirtualCdPlayerSettings Player(double ppm)
{
    Velk::VirtualCdPlayerSettings p;
    // A fixed phase seed keeps the played track repeatable between runs.
    p.clockOffsetPpm = ppm;
    p.level = 0.5;
    p.phaseSeed = 7;
    return p;
}

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        // An ASSERT here ends SetUp early, before the frame is built.
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        Zyl::Dialogs().modal = &ZylTest::SkipModal;
        Zyl::Dialogs().file = &ZylTest::CancelFile;
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(QuietRoom(700));
        Velk::SetVirtualCdPlayerSettings(Player(0.0));
        Velk::CueTestCd(Velk::TestCdTrack::None, Velk::TestCdRoute::Direct);
        m_frame = std::make_unique<ORV_32>();
        Module1::StartDirectory = m_start.path();
        Module1::SampleFrequency = 48000;
        Module1::NewMeasurementConfig.TestSignalDistribution = 0;
        Module1::NewMeasurementConfig.FromCD = 0;
        Module1::NewMeasurementConfig.TwoChannel = 1;
        Module1::SPLCalibrated = 0;
        Module1::CDCalibrationLoaded = 0;
        Module1::DownSampleFactor = 1;
    }
    void TearDown() override
    {
        Velk::SetVirtualRoomFaults({});
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            w->closeWithoutQuestion();
        QCoreApplication::processEvents();
        m_frame.reset();
        QCoreApplication::processEvents();
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // File > New Measurement > Normal Transfer Function.
    RecPlayfrm* openAcquisition()
    {
        m_frame->FFR_Click();
        return Zyl::ToolWindows().get<RecPlayfrm>();
    }

    // Test CD ticked in the acquisition window and both calibration steps
    // recorded in the window it brings up; the acquisition window.
    RecPlayfrm* calibrateTestCd();

    // MeasurementWindowCount is the newest window's number; nullptr if that window has closed.
    MainGraph* lastWindow() const { return Module1::MeasurementWindows.item(Module1::MeasurementWindowCount); }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    ZylTest::DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
};

// Scans only the first n samples, which must not exceed x.size(); ties keep the earliest index,
// and n of 0 or 1 gives 0.
inline int PeakIndex(const std::vector<std::int16_t>& x, int n)
{
    int best = 0;
    for (int i = 1; i < n; ++i)
        if (std::abs(x[static_cast<std::size_t>(i)]) > std::abs(x[static_cast<std::size_t>(best)]))
            best = i;
    return best;
}

inline RecPlayfrm* FrameTest::calibrateTestCd()
{
    RecPlayfrm* rec = openAcquisition();
    rec->show();
    rec->testCDBox()->click();
    CDCalibrationForm* cd = Zyl::ToolWindows().get<CDCalibrationForm>();
    // Each calibration step must finish, with audio idle and the record button usable again,
    // before the next click.
    for (int step = 0; step < 2; ++step) {
        cd->recordButton()->click();
        EXPECT_TRUE(WaitFor([cd] { return AudioIdle() && cd->recordButton()->isEnabled(); }));
    }
    EXPECT_EQ(Module1::CDCalibrationLoaded, 1);
    return rec;
}

} // namespace ZylTest
