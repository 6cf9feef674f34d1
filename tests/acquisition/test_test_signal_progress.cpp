/*
 * Drives the test-signal progress window through PrepareTestSignals and checks the shared Module1
 * state it leaves behind: the built kind, both SPL calibration flags and the caption hook. Every
 * test first calls app() so that one QApplication exists. The windows delete themselves once
 * closed, so each test processes events before it ends. The static splCaptionChanged hook is
 * shared by all tests, so the test that sets it resets it to null.
 */
#include "acquisition/ui/TestSignalProgress.h"
#include "platform/files/QtSettingsFolder.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Creates the QApplication on the first call and returns the same one after that. argc and argv
// are static because QApplication keeps references to them. The settings folder is constructed
// before the application, and the instance is never deleted, so it lives until the process exits.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_test_signal_progress";
    static char* argv[] = {name, nullptr};
    static const Files::QtSettingsFolder qtSettings; // as the program: Qt keeps nothing in the user's QtProject.conf
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

TEST(TestSignalProgress, RebuildEndsSplCalibrationAndReportsTheCaption)
{
    app();
    // Marks a kind other than 0 as built, so asking for kind 0 counts as a rebuild, and a rebuild
    // ends the SPL calibration.
    Module1::BuiltTestSignalType = 102;
    Module1::SPLCalibrated = 1;
    Module1::NewMeasurementConfig.SPLCalibratedFlag = 1;
    int captions = 0;
    // Counts caption changes; the rebuild reports state 0 exactly once.
    TestSignalProgress::splCaptionChanged = [&](std::int32_t state) {
        ++captions;
        EXPECT_EQ(state, 0);
    };
    auto* w = new TestSignalProgress;
    EXPECT_EQ(w->windowTitle(), "Test Signal Preparation");
    // Five steps, matching the last value the window's progress sequence reports.
    EXPECT_EQ(w->ProgressBar1()->maximum(), 5);
    EXPECT_TRUE(w->PrepareTestSignals(48000, 0));
    EXPECT_EQ(Module1::BuiltTestSignalType, 0);
    EXPECT_EQ(Module1::SPLCalibrated, 0);
    EXPECT_EQ(Module1::NewMeasurementConfig.SPLCalibratedFlag, 0);
    EXPECT_EQ(captions, 1);

    // The same kind again builds nothing and keeps a new calibration.
    Module1::SPLCalibrated = 1;
    // Kind 0 is now built, so this request succeeds without a rebuild and fires neither the
    // calibration reset nor the caption hook.
    auto* again = new TestSignalProgress;
    EXPECT_TRUE(again->PrepareTestSignals(48000, 0));
    EXPECT_EQ(Module1::SPLCalibrated, 1);
    EXPECT_EQ(captions, 1);
    QApplication::processEvents(); // the closed windows delete themselves
    TestSignalProgress::splCaptionChanged = nullptr;
}

TEST(TestSignalProgress, ATimerOrQueuedCallThatDeletesTheWindowDuringARebuildIsSafe)
{
    app();
    // What other code may have pending when a preparation starts: a timer
    // that closes the window for good and a queued call that deletes it.
    for (const bool queued : {false, true}) {
        SCOPED_TRACE(queued ? "queued call" : "timer");
        Module1::BuiltTestSignalType = 102; // a rebuild, with its progress steps
        // The QPointer turns null once the window is deleted, so the lambdas and the final isNull
        // check never touch a freed window.
        QPointer<TestSignalProgress> w = new TestSignalProgress;
        if (queued)
            QMetaObject::invokeMethod(
                qApp, [w] { delete w.data(); }, Qt::QueuedConnection);
        else
            QTimer::singleShot(0, qApp, [w] {
                if (w)
                    w->close();
            });
        // The timer or queued call is already pending here and can run during the rebuild's
        // progress steps; the preparation must still succeed and mark kind 1 built.
        EXPECT_TRUE(w->PrepareTestSignals(48000, 1));
        EXPECT_EQ(Module1::BuiltTestSignalType, 1);
        QCoreApplication::processEvents();
        // Sent explicitly so that a deleteLater from the closed window runs before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
    }
}

TEST(TestSignalProgress, UnknownKindIsRefusedWithAMessageAndChangesNothing)
{
    app();
    // Collects the message boxes the preparation shows, so they can be read back below.
    Zyl::RecordingMessages messages;
    const std::int32_t before = Module1::BuiltTestSignalType;
    auto* w = new TestSignalProgress;
    // Kind 7 is not a kind: the call returns false, shows exactly one warning and leaves the built
    // kind as it was.
    EXPECT_FALSE(w->PrepareTestSignals(48000, 7));
    EXPECT_EQ(Module1::BuiltTestSignalType, before);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
    QApplication::processEvents();
}

} // namespace
