// The averaging window in the program: opened by the frame's "&Average",
// files added through its (scripted) dialog, Done into an averaged
// measurement window whose views, name and information lines a user
// reads; its controls, messages and resets; and the acquisition's
// template and calibration left alone throughout.

#include "AveragingFixtures.h"

#include "acquisition/MeasurementHandOver.h"
#include "acquisition/AcquisitionState.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "overlay/ui/Average.h"
#include "platform/velk/VirtualRoom.h"
#include "ui/HelpWindow.h"
#include "ui/Windows.h"

#include "support/DialogSeam.h"
#include "support/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>

namespace {

// Built during static initialisation, so the application object exists before the first test makes
// a window; only that side effect is wanted, hence [[maybe_unused]].
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_average_window", ZylTest::AtExit::Delete);

// Paths that scriptedOpen hands out front first; add() appends one per click, and SetUp empties it
// so an answer a failed test left behind cannot feed the next test.
std::deque<QString> g_answers;

// Add File's dialog answers in order; every other file dialog is cancelled.
QString scriptedOpen(const Zyl::FileQuestion& question)
{
    // Only a dialog whose parent is an Average window gets an answer, and only while one is
    // queued; otherwise the empty string stands for a cancelled dialog, which is how
    // ControlsMessagesAndResets gets its "not added" message from a bare AddFile click.
    if (!qobject_cast<Average*>(question.parent) || g_answers.empty())
        return QString();
    QString a = g_answers.front();
    g_answers.pop_front();
    return a;
}

void flushDeletes()
{
    // Runs pending deleteLater deletions now, so a window closed just before is really gone when
    // the next step looks windows up.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Then delivers whatever else is queued, including events those deletions posted.
    QCoreApplication::processEvents();
}

// The curve of a set with that title; nullptr when there is none.
const CurveRecord* curveTitled(std::span<const CurveRecord> set, const std::string& title)
{
    // Element 0 carries the curve count and curves sit at 1..n; the loop is bounded by both the
    // count and the span size, so a count larger than the span never reads past its end, and an
    // empty span gives nullptr.
    const int n = set.empty() ? 0 : set[0].CurveCount;
    for (int i = 1; i <= n && i < static_cast<int>(set.size()); ++i)
        if (set[i].Title == title)
            return &set[i];
    return nullptr;
}

// The level at the point whose x lies nearest to x.
float levelAt(const CurveRecord& c, float x)
{
    // Linear search for the nearest x; the strict comparison keeps the earlier point on a tie, and
    // with PointCount 0 or 1 the result is Level[0]. Example: X = {0, 0.5, 1.0} and x = 1.0 pick
    // index 2.
    int best = 0;
    for (int i = 1; i < c.PointCount; ++i)
        if (std::fabs(c.X[i] - x) < std::fabs(c.X[best] - x))
            best = i;
    return c.Level[best];
}

class AverageWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        QStandardPaths::setTestModeEnabled(true);
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // The dialog seams are set before the frame is built, so no dialog from the frame's
        // construction blocks or asks a real user.
        Zyl::Dialogs().modal = &ZylTest::SkipModal;
        Zyl::Dialogs().file = &scriptedOpen;
        g_answers.clear();
        m_frame = std::make_unique<ORV_32>();
        // Fixtures and saved averages all land in the per-test start directory, which is where the
        // tests look for "Averaged file_ 7".
        Module1::StartDirectory = m_start.path();
        // With 6 here the tests expect the averaged file to carry number 7.
        Module1::NewTestNumber = 6;
        // A microphone calibration loaded in the acquisition window.
        Module1::MicCalibration = {};
        Module1::MicCalibration.PointCount = 3;
        Module1::MicCalibration.Frequency = {100.0f, 1000.0f, 10000.0f};
        Module1::MicCalibration.Magnitude = {1.0f, 0.0f, -2.0f};
        // Both snapshots are taken after the calibration is loaded, so expectSharedStateUntouched
        // compares against what the acquisition window really holds.
        m_templateBefore = Module1::NewMeasurementConfig.toBlock();
        m_calibrationBefore = Module1::MicCalibration;
    }
    void TearDown() override
    {
        // Closing without the question avoids a save prompt; the deletions are flushed before and
        // after the frame goes so nothing outlives it into the next test.
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            w->closeWithoutQuestion();
        flushDeletes();
        m_frame.reset();
        flushDeletes();
        // A busy cursor left by a test is reported, then every level is undone so it does not
        // carry into the next test.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        // The calibration lives in shared module state and would otherwise leak into the next
        // test.
        Module1::MicCalibration = {};
    }

    // The frame's File > New Measurement > Average.
    Average* open()
    {
        // The menu command shows or restarts the window; get then returns that same Average
        // instance.
        m_frame->AverageMenu_Click();
        return Zyl::ToolWindows().get<Average>();
    }

    QString fixture(const QString& name, const ZylTest::AveragingFixture& f = {})
    {
        return ZylTest::WriteAveragingFixture(QDir(m_start.path()), name, f);
    }

    void add(Average* average, const QString& path)
    {
        // Queued before the click so scriptedOpen returns exactly this path for the dialog the
        // click opens.
        g_answers.push_back(path);
        average->AddFile()->click();
    }

    MainGraph* averagedWindow()
    {
        // The window with the highest Index is taken as the newest; nullptr when no measurement
        // window is open.
        MainGraph* last = nullptr;
        for (MainGraph* w : Module1::MeasurementWindows.windows())
            if (!last || w->Index() > last->Index())
                last = w;
        return last;
    }

    void expectSharedStateUntouched()
    {
        // The template is compared as its byte block, so any changed field, used or not, fails the
        // check.
        EXPECT_EQ(Module1::NewMeasurementConfig.toBlock(), m_templateBefore);
        EXPECT_TRUE(Module1::MicCalibration == m_calibrationBefore);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    ZylTest::DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
    Zyl::Bytes m_templateBefore;
    MicCalibrationTable m_calibrationBefore;
};

// One parameter set per averaging case; name also becomes the test's name suffix.
struct AverageCase {
    const char* name;
    std::vector<double> echoes; // per file: the echo 1 ms after the peak
    double impulseAt1ms;        // the "System" impulse, peak 100
    double rippleDb;            // max - min of the linear view, 1 to 10 kHz
};

class AverageEndToEnd : public AverageWindowTest, public ::testing::WithParamInterface<AverageCase> {};

// A flat file A and B = A plus half of it 1 ms later: A + B has power
// 2 + 0.8 cos(2 pi f 1 ms), minimum-phase taps 1.3844 and 0.2889 (100 and
// 20.9), a ripple of 10 lg(2.8 / 1.2) = 3.68 dB; B + B keeps B's taps;
// A alone is one tap.
TEST_P(AverageEndToEnd, DoneOpensTheAveragedMeasurementWindow)
{
    const AverageCase& c = GetParam();
    Zyl::RecordingMessages messages;
    Average* average = open();
    ASSERT_NE(average, nullptr);
    EXPECT_EQ(average->windowTitle(), "ZYL File Averaging");
    // Files are named file1.zyl, file2.zyl and so on, one per echo gain, all in the start
    // directory.
    int n = 0;
    for (double g : c.echoes) {
        ZylTest::AveragingFixture f;
        f.echoGain = g;
        add(average, fixture(QStringLiteral("file%1.zyl").arg(++n), f));
    }
    // The count is kept as a float, so it is compared against a converted size.
    EXPECT_EQ(average->average().AveragedFileCount(), static_cast<float>(c.echoes.size()));
    average->DoneAverage()->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();

    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    const QString name = QDir(m_start.path()).filePath("Averaged file_ 7.AVG.zyl");
    EXPECT_EQ(w->FileName(), name);
    EXPECT_EQ(w->windowTitle(), name);
    EXPECT_EQ(w->GraphShown(), 3);
    EXPECT_EQ(w->SequentialTrue(), 0);
    const MeasurementDocument& doc = w->document();
    EXPECT_EQ(doc.FormConfig.NumberOfFiles, static_cast<int>(c.echoes.size()));
    EXPECT_EQ(doc.FormSampleFrequency, 48000);
    EXPECT_EQ(doc.FormSampleDelay, 0);
    EXPECT_EQ(doc.FormSPLCalibrated, 0);
    // The reference spike sits at 48000 × 0.05 = 2400 and comes through the average unchanged.
    EXPECT_EQ(doc.ReferenceSamples[2400], 30000);
    // The first file's calibration (none), not the acquisition's.
    EXPECT_EQ(doc.FormMicCalibration.PointCount, 0);

    // Curves are found by title, not by position, so the order of curves in the set does not
    // matter.
    const CurveRecord* impulse = curveTitled(doc.ImpulseCurves.span(), "System");
    ASSERT_NE(impulse, nullptr);
    EXPECT_NEAR(levelAt(*impulse, 0.0f), 100.0f, 0.5f);
    EXPECT_NEAR(levelAt(*impulse, 1.0f), c.impulseAt1ms, 1.0);

    const CurveRecord* linear = curveTitled(doc.LinearCurves.span(), "System");
    ASSERT_NE(linear, nullptr);
    // Seeds any in-range point replaces; with no point between 1 and 10 kHz, hi - lo would be -2e9
    // and the check fails.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < linear->PointCount; ++i)
        if (linear->X[i] >= 1000.0f && linear->X[i] <= 10000.0f) {
            lo = std::min(lo, linear->Level[i]);
            hi = std::max(hi, linear->Level[i]);
        }
    EXPECT_NEAR(hi - lo, c.rippleDb, 0.2);

    // The average restarted; nothing of the acquisition's changed.
    EXPECT_EQ(average->average().AveragedFileCount(), 0.0f);
    const std::vector<float>& sum = average->average().powerSum();
    EXPECT_TRUE(std::all_of(sum.begin(), sum.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(average->Combo1()->count(), 0);
    EXPECT_TRUE(average->Aperature()->isEnabled());
    expectSharedStateUntouched();

    // Grabs are saved only when the environment names a directory, and only for the A-and-B case.
    if (const QByteArray dir = qgetenv("ZYL_AVERAGE_PNG_DIR");
        !dir.isEmpty() && c.echoes.size() == 2 && c.echoes[0] == 0.0) {
        // In the MDI area the sub-window frame is grabbed, so the picture includes its title bar.
        QWidget* frame = w->subWindow() ? static_cast<QWidget*>(w->subWindow()) : w;
        frame->resize(frame->sizeHint());
        QCoreApplication::processEvents();
        frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("averaged_window.png"));
        w->ShowView(1, true);
        QCoreApplication::processEvents();
        frame->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("averaged_window_impulse.png"));
    }
}

// The third argument names each instance after its case, e.g. Files/AverageEndToEnd.AandB.
INSTANTIATE_TEST_SUITE_P(Files, AverageEndToEnd,
                         ::testing::Values(AverageCase{"AandB", {0.0, 0.5}, 20.87, 3.68},
                                           AverageCase{"BandB", {0.5, 0.5}, 50.0, 9.54},
                                           AverageCase{"Aalone", {0.0}, 0.0, 0.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lines of an averaged window stay when it is saved and opened again.
TEST_F(AverageWindowTest, AveragedWindowKeepsItsLinesWhenSavedAndReopened)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    ZylTest::AveragingFixture b;
    b.echoGain = 0.5;
    add(average, fixture("a.zyl"));
    add(average, fixture("b.zyl", b));
    average->DoneAverage()->click();
    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    // The same three information lines are checked before saving and after reopening, so the file
    // format must carry them.
    auto expectLines = [](const MeasurementDocument& d) {
        EXPECT_EQ(d.FormInfo[1], "Frequency Domain Average");
        EXPECT_EQ(d.FormInfo[4], "Number Of Files:  2");
        EXPECT_EQ(d.FormInfo[6], "Aperature =  30 ms");
    };
    expectLines(w->document());
    ASSERT_TRUE(w->SaveTitle_Click());
    const QString path = w->FormFileName();
    w->closeWithoutQuestion();
    flushDeletes();

    // Reopened from the saved path alone, with no parent window.
    MainGraph* reopened = MainGraph::OpenMeasurementFile(nullptr, path);
    ASSERT_NE(reopened, nullptr);
    expectLines(reopened->document());
    EXPECT_EQ(reopened->document().FormConfig.FileAverage, 1);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

TEST_F(AverageWindowTest, LowFrequencyFilesGiveALowFrequencyAverage)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    ZylTest::AveragingFixture f;
    // With a factor of 64 the spike index is RoundHalfEven(48000 × 0.05 / 64) =
    // RoundHalfEven(37.5) = 38, which the checks below expect; a lag of 2 samples keeps the echo
    // close to it.
    f.downSampleFactor = 64;
    f.echoLagSamples = 2;
    add(average, fixture("low1.zyl", f));
    f.echoGain = 0.5;
    add(average, fixture("low2.zyl", f));
    average->DoneAverage()->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    // The low-frequency average gets ".LF" in its name.
    EXPECT_EQ(w->FileName(), QDir(m_start.path()).filePath("Averaged file_ 7.LF.AVG.zyl"));
    EXPECT_EQ(w->GraphShown(), 3);
    EXPECT_EQ(w->document().FormDownSampleFactor, 64);
    EXPECT_EQ(w->document().ReferenceSamples[38], 30000);
    EXPECT_EQ(w->document().SystemSamples[38], 30000);
}

// What the user meets in the window itself: the aperture box, a cancelled
// dialog, refusals, Done without files, Cancel and close.
TEST_F(AverageWindowTest, ControlsMessagesAndResets)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    // The slider starts at 3 with 30 ms shown; 30 shows 300 ms, ten milliseconds per step at these
    // two points.
    EXPECT_EQ(average->Text2()->text(), " 30");
    EXPECT_EQ(average->Aperature()->value(), 3);
    average->Aperature()->setValue(30);
    EXPECT_EQ(average->Text2()->text(), " 300");
    EXPECT_EQ(average->average().apertureTime(), 300.0f);

    // g_answers is empty here, so scriptedOpen cancels.
    average->AddFile()->click(); // the dialog is cancelled
    EXPECT_EQ(messages.texts(), QStringList{Averaging::NotAddedMessage});
    EXPECT_EQ(average->average().AveragedFileCount(), 0.0f);
    EXPECT_TRUE(average->AddFile()->isEnabled());
    messages.clear();

    average->DoneAverage()->click();
    EXPECT_EQ(messages.texts(), QStringList{Averaging::NoFilesMessage});
    messages.clear();

    add(average, fixture("a.zyl"));
    EXPECT_TRUE(messages.texts().isEmpty());
    // Once a file is in, the aperture can no longer change for this average.
    EXPECT_FALSE(average->Aperature()->isEnabled());
    EXPECT_EQ(average->Combo1()->currentText(), "a.zyl");
    ZylTest::AveragingFixture other;
    // Both the rate and the bandwidth differ; both refusals come in that order and the file is not
    // added.
    other.rate = 44100;
    other.downSampleFactor = 64;
    add(average, fixture("b.zyl", other));
    EXPECT_EQ(messages.texts(), QStringList({Averaging::SampleRateDiffersMessage, Averaging::BandwidthDiffersMessage}));
    EXPECT_EQ(average->Combo1()->count(), 1);
    EXPECT_EQ(average->average().AveragedFileCount(), 1.0f);
    // A refused file must not leave the busy cursor set.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // Command1 drops the files and restores the aperture to 30 ms.
    average->Command1()->click();
    EXPECT_EQ(average->average().AveragedFileCount(), 0.0f);
    EXPECT_TRUE(average->Aperature()->isEnabled());
    EXPECT_EQ(average->Text2()->text(), " 30");
    EXPECT_EQ(average->Combo1()->count(), 0);
    EXPECT_EQ(average->Combo1()->currentText(), " ");

    // Closed and opened again: a fresh window, reset by its load.
    add(average, fixture("a.zyl"));
    // Closing destroys the window once deletions are flushed, so open() builds a fresh one.
    average->close();
    flushDeletes();
    Average* again = open();
    EXPECT_EQ(again->average().AveragedFileCount(), 0.0f);
    EXPECT_EQ(again->Text2()->text(), " 30");

    // The frame's "&Average" on an open window restarts it too.
    add(again, fixture("a.zyl"));
    // The menu command on a window already open restarts its average.
    m_frame->AverageMenu_Click();
    EXPECT_EQ(again->average().AveragedFileCount(), 0.0f);
    expectSharedStateUntouched();

    again->Help()->click();
    ASSERT_NE(m_frame->helpWindow(), nullptr);
    EXPECT_EQ(m_frame->helpWindow()->shownTopic(), ":/help/topic1010.html");
}

// A window that cannot be made keeps the average for another Done.
TEST_F(AverageWindowTest, AFailedDoneKeepsTheAverage)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    add(average, fixture("a.zyl"));
    // The factory is saved, emptied so Done cannot make a window, then restored before the second
    // Done.
    const Acquisition::MeasurementWindowFactory factory = Acquisition::NewMeasurementWindows;
    Acquisition::NewMeasurementWindows = {};
    average->DoneAverage()->click();
    Acquisition::NewMeasurementWindows = factory;
    EXPECT_EQ(messages.texts(), QStringList{"error 789"});
    EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
    EXPECT_EQ(average->average().AveragedFileCount(), 1.0f);
    EXPECT_FALSE(average->Aperature()->isEnabled());
    messages.clear();
    // The retry still names the file 7, so the failed attempt used up no test number.
    average->DoneAverage()->click();
    EXPECT_TRUE(messages.texts().isEmpty());
    ASSERT_NE(averagedWindow(), nullptr);
    EXPECT_EQ(averagedWindow()->FileName().toStdString(),
              QDir(m_start.path()).filePath("Averaged file_ 7.AVG.zyl").toStdString());
}

// Measured in the virtual room, saved, averaged: two anechoic measurements
// 6 dB apart are the same after the band normalisation, so the average is
// their own flat, one-tap response, whatever the sound card adds.
TEST_F(AverageWindowTest, MeasuredFilesFromTheVirtualRoomAverageToTheirResponse)
{
    Zyl::RecordingMessages messages;
    Module1::SampleFrequency = 48000;
    QStringList files;
    // Microphone gains of 0.5 and 0.25 make the two measurements 6 dB apart.
    for (double gain : {0.5, 0.25}) {
        Velk::VirtualRoomSettings room;
        room.room = Velk::VirtualRoomSettings::Room::Anechoic;
        room.delayMs = 10.0;
        room.microphoneGain = gain;
        room.referenceNoiseRms = 0.0;
        room.microphoneNoiseRms = 0.0;
        room.latencyFrames = 700;
        Velk::SetVirtualRoomSettings(room);
        m_frame->FFR_Click();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        ASSERT_NE(rec, nullptr);
        rec->shortButton()->click();
        rec->fullRangeButton()->click();
        rec->startButton()->click();
        // Waits up to 20 s for recording and playback to end and Analyze to become enabled.
        QDeadlineTimer deadline(20000);
        while (!(Module1::RecordBusy == 0 && Module1::PlayBusy == 0 && rec->analyzeButton()->isEnabled()) &&
               !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ASSERT_TRUE(rec->analyzeButton()->isEnabled());
        rec->analyzeButton()->click();
        // The analysed measurement is the newest window.
        MainGraph* measured = averagedWindow();
        ASSERT_NE(measured, nullptr);
        ASSERT_TRUE(measured->SaveTitle_Click());
        files << measured->FormFileName();
    }
    // Hidden so the averaging window is the one the user works with.
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    Average* average = open();
    for (const QString& f : files)
        add(average, f);
    EXPECT_EQ(average->average().AveragedFileCount(), 2.0f);
    average->DoneAverage()->click();
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->document().FormConfig.NumberOfFiles, 2);
    const CurveRecord* impulse = curveTitled(w->document().ImpulseCurves.span(), "System");
    ASSERT_NE(impulse, nullptr);
    EXPECT_NEAR(levelAt(*impulse, 0.0f), 100.0f, 0.5f);
    EXPECT_NEAR(levelAt(*impulse, 1.0f), 0.0f, 2.0f);
    const CurveRecord* linear = curveTitled(w->document().LinearCurves.span(), "System");
    ASSERT_NE(linear, nullptr);
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < linear->PointCount; ++i)
        if (linear->X[i] >= 200.0f && linear->X[i] <= 10000.0f) {
            lo = std::min(lo, linear->Level[i]);
            hi = std::max(hi, linear->Level[i]);
        }
    EXPECT_LT(hi - lo, 1.0f);
}

// A measurement window's "&Average" restarts and shows the window as well.
TEST_F(AverageWindowTest, MeasurementWindowsAverageCommandRestartsIt)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    add(average, fixture("a.zyl"));
    average->DoneAverage()->click();
    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    // A file added after Done, which the measurement window's command below must discard.
    add(average, fixture("a.zyl"));
    average->hide();
    // The action name is looked up exactly as the window defines it.
    ASSERT_NE(w->action("AverageMenue"), nullptr);
    w->action("AverageMenue")->trigger();
    EXPECT_TRUE(average->isVisible());
    EXPECT_EQ(average->average().AveragedFileCount(), 0.0f);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();
}

// Opening, adding, refusing, Done and Cancel leave the acquisition's
// template and its loaded calibration byte for byte.
TEST_F(AverageWindowTest, TheAcquisitionsTemplateAndCalibrationStay)
{
    Zyl::RecordingMessages messages;
    Average* average = open();
    expectSharedStateUntouched();
    ZylTest::AveragingFixture calibrated;
    // Four calibration points on a single-channel file; the next file, without calibration, is
    // refused.
    calibrated.calibrationPoints = 4;
    calibrated.twoChannel = 0;
    add(average, fixture("cal.zyl", calibrated));
    expectSharedStateUntouched();
    add(average, fixture("plain.zyl")); // another calibration: refused
    EXPECT_EQ(messages.texts(), QStringList{Averaging::CalibrationDiffersMessage});
    expectSharedStateUntouched();
    average->DoneAverage()->click();
    expectSharedStateUntouched();
    MainGraph* w = averagedWindow();
    ASSERT_NE(w, nullptr);
    // The new window has the first file's calibration.
    EXPECT_EQ(w->document().FormMicCalibration.PointCount, 4);
    average->Command1()->click();
    expectSharedStateUntouched();

    if (const QByteArray dir = qgetenv("ZYL_AVERAGE_PNG_DIR"); !dir.isEmpty()) {
        add(average, fixture("cal.zyl", calibrated));
        ZylTest::AveragingFixture second = calibrated;
        second.echoGain = 0.5;
        add(average, fixture("second file.zyl", second));
        average->show();
        QCoreApplication::processEvents();
        average->grab().save(QDir(QString::fromLocal8Bit(dir)).filePath("averaging_window.png"));
    }
}

} // namespace
