// The measurement window as a document: opening, the information lines it
// shows, saving, the close question and the frame's shutdown. File dialogs
// are scripted and messages recorded, so nothing blocks.

#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "ui/ToolWindow.h"
#include "ui/WindowLifetime.h"
#include "ui/Windows.h"
#include "analysis/Recalculate.h"
#include "document/BinaryIO.h"
#include "document/HandOver.h"
#include "document/MeasurementFile.h"
#include "document/Messages.h"
#include "document/Module1Services.h"
#include "document/Module1State.h"

#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <limits>

using Zyl::MsgAnswer;

namespace {

[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_main_graph", ZylTest::AtExit::Delete);

// The scripted file dialog: answers in order, "" (cancel) when none is left.
struct DialogCall {
    Zyl::FileDialogKind kind;
    QString title;
    QString preset;
};
// Tests load this with brace lists such as {b}. One entry answers one dialog, and a second dialog
// in the same command finds the queue empty and is cancelled.
std::deque<QString> g_dialogAnswers;
// Never trimmed here. Tests that count calls clear it before the command they check.
std::vector<DialogCall> g_dialogCalls;

// Every call is recorded first, even one that gets no answer, so a cancelled dialog still counts
// in g_dialogCalls. Answers are taken front first; an empty string queued on purpose also comes
// back as a cancel.
QString scriptedDialog(const Zyl::FileQuestion& question)
{
    g_dialogCalls.push_back({question.kind, question.title, question.preset});
    if (g_dialogAnswers.empty())
        return QString();
    QString a = g_dialogAnswers.front();
    g_dialogAnswers.pop_front();
    return a;
}

// Closed windows are deleted through Qt's deferred deletion. Sending the posted DeferredDelete
// events runs those deletions now, and processEvents then handles anything the deletions posted.
// After this call, QPointer guards, window counts and top-level counts describe the closed state.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Reads a whole file so that saved copies can be compared byte for byte with the file they came
// from.
Zyl::Bytes fileBytes(const QString& path)
{
    Zyl::Bytes b;
    Zyl::ReadWholeFile(path, &b);
    return b;
}

class MainGraphTest : public ::testing::Test {
protected:
    // The ASSERT stops the test if the temporary directory could not be made. Installing
    // scriptedDialog keeps every file dialog from blocking, and resetting the module configuration
    // keeps one test's settings from reaching the next.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        Zyl::Dialogs().file = &scriptedDialog;
        g_dialogAnswers.clear();
        g_dialogCalls.clear();
        Module1::SetDefaultConfiguration();
        Module1::MicCalibrationPath.clear();
        // This is the baseline for TearDown's and the refusal test's leak checks. Windows opened
        // with a null parent are top-level widgets, so each one left behind raises this count.
        topLevelsBefore = QApplication::topLevelWidgets().size();
    }

    void TearDown() override
    {
        // saved() gives a reference. The tests use -1 for saved and 0 for changed: a freshly
        // opened file reads -1, and RecalculateImpulse sets 0. Setting -1 before closing each
        // window that is still open lets TearDown end without answers queued.
        for (MainGraph* w : Module1::MeasurementWindows.windows()) {
            w->saved() = -1;
            w->closeWithoutQuestion();
        }
        // Deletions must run before the two counts are checked; otherwise closed windows would
        // still be counted.
        flushDeletes();
        EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
        EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore) << "a window leaked";
    }

    // All files live in the per-test temporary directory, so tests never share or keep files.
    QString path(const QString& name) const { return dir.filePath(name); }

    // A measurement file as the core writes it, with its information lines
    // already as a window composes them, so reopening changes nothing.
    QString writeMeasurement(const QString& name, bool sequential = false)
    {
        // The document is built in memory, then written exactly as a window would save it.
        MeasurementDocument doc;
        doc.FormConfig = Module1::NewMeasurementConfig;
        doc.FormSampleFrequency = 48000;
        doc.FormDownSampleFactor = 1;
        doc.SequentialTrue = sequential ? 1 : 0;
        // A sequential file gets a different MLS length, so its bytes differ from a default
        // file's. SaveAsRefusedOverwriteKeepsFileAndPaths relies on that difference.
        doc.MLSLength = sequential ? 32768 : 262143;
        doc.RTControlMode = 3;
        doc.DefinitionTime = 50;
        doc.ClarityTime = 80;
        doc.SpeedOfSound = 343.0f;
        doc.FormSampleDelay = 17;
        doc.CreationDate = "12/03/2024 10:15:00";
        doc.FormInfo[0] = "Listening room, seat 2";
        doc.FormInfo[8] = "free text";
        // These are fixed sample patterns, not measured data. For example, i = 1 gives (37 % 2000)
        // - 1000 = -963, so system samples run from -1000 to 999, and the reference runs from 0 to
        // 299.
        for (int i = 0; i < 2000; ++i) {
            doc.SystemSamples[i] = static_cast<std::int16_t>((i * 37) % 2000 - 1000);
            doc.ReferenceSamples[i] = static_cast<std::int16_t>(i % 300);
        }
        // Slot 1 gets three points of its own, so the impulse curve sets are not empty when the
        // file is written.
        doc.ImpulseCurves[0].CurveCount = 1;
        doc.ImpulseCurves[1].CurveCount = 1;
        doc.ImpulseCurves[1].Slot = 1;
        doc.ImpulseCurves[1].PointCount = 3;
        doc.ImpulseCurves[1].Title = "Impulse";
        doc.ImpulseCurves[1].Level = {1.0f, 2.0f, 3.0f};
        const QString p = path(name);
        doc.FileName = p;
        // Opening recomputes the impulse view and the reverberation axes;
        // a file that already holds what they give reopens unchanged.
        Analysis::RecalculateImpulse(doc);
        Analysis::ReSetRTLimitsAndTitles(doc);
        // The document is marked saved before its lines are composed and it is written, so a
        // window opening it starts as saved.
        doc.saved = -1;
        Zyl::FixFormInfo(doc, QString());
        QString error;
        // EXPECT rather than ASSERT: a failed write is reported with its error text and the path
        // is still returned, so the later open fails visibly.
        EXPECT_TRUE(Zyl::WriteMeasurementFile(doc, p, &error)) << error.toStdString();
        return p;
    }

    // A frame on the screen, as the program shows it; the test deletes it.
    static ORV_32* shownFrame()
    {
        // Shown at 1000x700, the frame gives its MDI area room for two tiled windows, and
        // visibility checks inside it mean something.
        auto* frame = new ORV_32;
        frame->resize(1000, 700);
        frame->show();
        return frame;
    }

    MainGraph* openWindow(const QString& p)
    {
        // A null parent makes the window a top-level widget rather than a frame sub-window.
        MainGraph* w = MainGraph::OpenMeasurementFile(nullptr, p);
        EXPECT_NE(w, nullptr);
        return w;
    }

    QTemporaryDir dir;
    qsizetype topLevelsBefore = 0;
    ZylTest::DialogSeamGuard m_dialogs;
};

// --- opening ------------------------------------------------------------------

TEST_F(MainGraphTest, OpenedFileShowsItsInformationLinesAndJoinsTheCollection)
{
    const QString p = writeMeasurement("room.zyl");
    Zyl::RecordingMessages messages;
    MainGraph* w = openWindow(p);
    ASSERT_NE(w, nullptr);

    EXPECT_EQ(w->GetFormInfoOne(), "Listening room, seat 2");
    EXPECT_EQ(w->GetFormInfoTwo(), "Two Channel Measurement");
    EXPECT_EQ(w->GetForminfoFour(), "Fs = 48000 Hz");
    EXPECT_EQ(w->getFormInfoFive(), "SPL Uncalibrated");
    EXPECT_EQ(w->GetFormInfoSeven(), "File: room.zyl");
    // This matches the file's MLS length over its sample rate: 262143 / 48000 = 5.461 seconds,
    // shown to two decimals.
    EXPECT_EQ(w->GetFormInfoEight(), "MLS T =  5.46 sec");
    EXPECT_EQ(w->getForminfonine(), "free text");
    EXPECT_EQ(w->GetSampleFrequency(), 48000);
    EXPECT_EQ(w->GetSampleDelay(), 17.0f);
    EXPECT_EQ(w->FImpulseGateTime(), 10.0f);

    EXPECT_EQ(w->saved(), -1);
    EXPECT_EQ(w->FileName(), p);
    EXPECT_EQ(w->FormFileName(), p);
    EXPECT_EQ(w->windowTitle(), p);
    EXPECT_EQ(w->GraphShown(), 1);
    // 0 here for a window opened directly. The same field reads 1 for a window opened through
    // another window's Open command, as checked further down.
    EXPECT_EQ(w->fileOpenConst(), 0);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(Module1::MeasurementWindows.item(w->Index()), w);
    // The new window's number equals the running window counter, so the counter holds the last
    // number handed out.
    EXPECT_EQ(w->Index(), Module1::MeasurementWindowCount);
    EXPECT_EQ(Module1::ActiveMeasurementWindow.graph(), static_cast<GraphWindow*>(w));
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(MainGraphTest, WindowOpenCommandOpensTheChosenFileInANewWindow)
{
    const QString a = writeMeasurement("a.zyl");
    const QString b = writeMeasurement("b.zyl");
    MainGraph* first = openWindow(a);
    ASSERT_NE(first, nullptr);

    // One answer serves the Open dialog that OpenTitle_Click shows.
    g_dialogAnswers = {b};
    first->OpenTitle_Click();
    ASSERT_EQ(g_dialogCalls.size(), 1u);
    EXPECT_EQ(g_dialogCalls[0].kind, Zyl::FileDialogKind::Open);
    EXPECT_EQ(g_dialogCalls[0].title, "Open *.zyl File");
    // The dialog starts from the file of the window whose command was used.
    EXPECT_EQ(g_dialogCalls[0].preset, a);

    // The window opened by the command takes the next number after the first window's.
    MainGraph* second = Module1::MeasurementWindows.item(first->Index() + 1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->FileName(), b);
    EXPECT_EQ(second->fileOpenConst(), 1);
    EXPECT_EQ(second->GetFormInfoSeven(), "File: b.zyl");

    // A cancelled dialog opens nothing and uses no window number.
    const int count = Module1::MeasurementWindowCount;
    // The queue is empty now, so this dialog returns an empty string, which counts as a cancel.
    first->OpenTitle_Click();
    EXPECT_EQ(Module1::MeasurementWindowCount, count);
    EXPECT_EQ(Module1::MeasurementWindows.count(), 2);
}

// Every refused file: the message, no window left, nothing marked saved.
TEST_F(MainGraphTest, RefusedFileGivesError2951AndLeavesNoWindow)
{
    const QString good = writeMeasurement("good.zyl");
    const Zyl::Bytes whole = fileBytes(good);

    struct Case {
        const char* name;
        Zyl::Bytes bytes;
        bool create;
    };
    Zyl::Bytes badCount = whole;
    badCount[365102] = 99; // curve count of the impulse header record
    // The "missing" case writes no file. Every other case writes the given bytes: none at all, the
    // first 1000 bytes, the first 400000 bytes, or a whole file with one changed byte.
    std::vector<Case> cases = {
        {"missing", {}, false},
        {"empty", {}, true},
        {"inside the head", Zyl::Bytes(whole.begin(), whole.begin() + 1000), true},
        {"inside the curve sets", Zyl::Bytes(whole.begin(), whole.begin() + 400000), true},
        {"bad curve count", badCount, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file name comes from the case name with spaces replaced; for example, "inside the
        // head" becomes bad_inside_the_head.zyl.
        const QString p = path(QString("bad_%1.zyl").arg(QString(c.name).replace(' ', '_')));
        if (c.create) {
            ASSERT_TRUE(Zyl::SafeWriteFile(p, c.bytes));
        }
        Zyl::RecordingMessages messages;
        const int before = Module1::MeasurementWindowCount;
        MainGraph* w = MainGraph::OpenMeasurementFile(nullptr, p);
        EXPECT_EQ(w, nullptr);
        EXPECT_EQ(messages.texts(), QStringList{"Error 2951"});
        // A refused file still uses one window number, unlike a cancelled Open dialog, yet leaves
        // the collection empty and no active window.
        EXPECT_EQ(Module1::MeasurementWindowCount, before + 1);
        EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
        EXPECT_FALSE(Module1::ActiveMeasurementWindow);
        EXPECT_EQ(Module1::FileExists(p), c.create) << "opening must not create the file";
        flushDeletes();
        // The refused window's deletion, once flushed, leaves no extra top-level widget behind.
        EXPECT_EQ(QApplication::topLevelWidgets().size(), topLevelsBefore);
    }
}

// The box keeps its number and says below it what was wrong.
TEST_F(MainGraphTest, RefusedFileNamesItsCauseBelowTheNumber)
{
    const QString p = path("empty.zyl");
    ASSERT_TRUE(Zyl::SafeWriteFile(p, Zyl::Bytes{}));
    Zyl::RecordingMessages messages;
    EXPECT_EQ(MainGraph::OpenMeasurementFile(nullptr, p), nullptr);
    EXPECT_EQ(messages.texts(), QStringList{"Error 2951"});
    // The number stays the message text, and the cause is carried separately as its detail.
    EXPECT_EQ(messages.details(), QStringList{"The file is empty."});
    flushDeletes();
}

// A stored SPL level that is no finite number: the file opens, says on
// opening what it replaced, and the window's view draws finite curves.
TEST_F(MainGraphTest, ANonFiniteStoredValueOpensWithANotice)
{
    const QString good = writeMeasurement("calibrated.zyl");
    Zyl::Bytes bytes = fileBytes(good);
    // The SPL level lies 4 int32 + 2 floats + 3 int32 + 8 x 18 + 24 bytes
    // before the one-character-or-more date: found from the end.
    const std::size_t date = bytes.size() - std::string("12/03/2024 10:15:00").size();
    // With the terms added up, the offset is date - 204 + 8, that is 196 bytes before the date
    // string.
    const std::size_t spl = date - 24 - 8 * 18 - 12 - 24 + 8;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // memcpy writes the four bytes of a quiet NaN, in the host's float layout, over the stored
    // level.
    std::memcpy(bytes.data() + spl, &nan, 4);
    const QString p = path("nan_spl.zyl");
    ASSERT_TRUE(Zyl::SafeWriteFile(p, bytes));
    Zyl::RecordingMessages messages;
    MainGraph* w = MainGraph::OpenMeasurementFile(nullptr, p);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(messages.texts(),
              QStringList{"The SPL calibration level stored in the file is not a finite number; 0 dB is used."});
    // The window holds 0 dB in place of the NaN, as the notice above says.
    EXPECT_EQ(w->document().FormRefAverageSPL, 0.0f);
}

// --- saving -------------------------------------------------------------------

TEST_F(MainGraphTest, SaveAsAndSaveWriteTheSameBytesTheFileHeld)
{
    const QString a = writeMeasurement("orig.zyl");
    MainGraph* w = openWindow(a);
    ASSERT_NE(w, nullptr);
    Zyl::RecordingMessages messages;

    const QString b = path("copy.zyl");
    g_dialogAnswers = {b};
    // SaveAsTitle_Click returns true only when the file was written.
    EXPECT_TRUE(w->SaveAsTitle_Click());
    ASSERT_EQ(g_dialogCalls.size(), 1u);
    EXPECT_EQ(g_dialogCalls[0].title, "Save *.zyl File");
    EXPECT_EQ(g_dialogCalls[0].preset, a);
    // The copy is identical to the original because writeMeasurement already wrote the lines a
    // window composes.
    EXPECT_EQ(fileBytes(b), fileBytes(a));
    EXPECT_EQ(w->FileName(), b);
    EXPECT_EQ(w->FormFileName(), b);
    EXPECT_EQ(w->windowTitle(), b);
    EXPECT_EQ(Module1::FileSampleBuffer[154350], w->document().ReferenceSamples[0]);
    EXPECT_TRUE(messages.shown().empty()) << "a new file needs no overwrite question";

    // File > Save does nothing on a saved window, and after a change asks
    // before it replaces the file, then writes it unchanged.
    EXPECT_FALSE(w->SaveTitle_Click());
    w->RecalculateImpulse();
    EXPECT_EQ(w->saved(), 0);
    ASSERT_TRUE(QFile::remove(b));
    // The copy is replaced with ten zero bytes, so an existing file triggers the overwrite
    // question, and only a real rewrite can make the bytes equal again.
    ASSERT_TRUE(Zyl::SafeWriteFile(b, Zyl::Bytes(10, 0)));
    messages.answer(MsgAnswer::Yes);
    EXPECT_TRUE(w->SaveTitle_Click());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, b + " Already Exists, Overwrite ?");
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Warning);
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.x");
    // File > Save asks Yes/No, while Save As, further down, asks Yes/No/Cancel.
    EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::YesNo);
    EXPECT_EQ(fileBytes(b), fileBytes(a));
    EXPECT_EQ(w->saved(), -1);
    // The count is still the one call from the Save As above.
    EXPECT_EQ(g_dialogCalls.size(), 1u) << "File > Save shows no dialog";

    // Reopening the saved copy gives the same lines again.
    MainGraph* again = openWindow(b);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetFormInfoOne(), w->GetFormInfoOne());
    EXPECT_EQ(again->getFormInfoFive(), w->getFormInfoFive());
}

TEST_F(MainGraphTest, SaveOfAChangedWindowWithoutAFileNameAsksForOne)
{
    const QString a = writeMeasurement("unnamed.zyl");
    MainGraph* w = openWindow(a);
    ASSERT_NE(w, nullptr);
    w->RecalculateImpulse();
    // FormFileName() returns a reference, so clearing it leaves the window without a file name.
    // With the answer queue empty, the Save dialog that follows is cancelled.
    w->FormFileName().clear();
    Zyl::RecordingMessages messages;
    EXPECT_FALSE(w->SaveTitle_Click()); // the dialog cancelled
    ASSERT_EQ(g_dialogCalls.size(), 1u);
    EXPECT_EQ(g_dialogCalls[0].title, "Save *.zyl File");
    EXPECT_TRUE(messages.shown().empty());
    const QString named = path("named.zyl");
    g_dialogAnswers = {named};
    EXPECT_TRUE(w->SaveTitle_Click());
    EXPECT_TRUE(messages.shown().empty());
    // Saving under the chosen name writes the same bytes and takes that name as the window's file.
    EXPECT_EQ(fileBytes(named), fileBytes(a));
    EXPECT_EQ(w->FormFileName(), named);
    EXPECT_EQ(w->saved(), -1);
}

TEST_F(MainGraphTest, SaveAsRefusedOverwriteKeepsFileAndPaths)
{
    const QString a = writeMeasurement("mine.zyl");
    // Written sequential, so its bytes differ from mine.zyl's. The equality checked after Yes can
    // then only come from the overwrite.
    const QString other = writeMeasurement("other.zyl", true);
    const Zyl::Bytes otherBefore = fileBytes(other);
    MainGraph* w = openWindow(a);
    ASSERT_NE(w, nullptr);
    w->RecalculateImpulse();
    Zyl::RecordingMessages messages;

    // No: nothing written, and the window still names its own file, so a
    // later close question or File > Save cannot reach the protected one.
    g_dialogAnswers = {other};
    messages.answer(MsgAnswer::No);
    // No refuses the overwrite: Save As returns false, the window keeps its own file, and it stays
    // marked changed.
    EXPECT_FALSE(w->SaveAsTitle_Click());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, other + " Already Exists, Overwrite ?");
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Warning);
    EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::YesNoCancel);
    EXPECT_EQ(fileBytes(other), otherBefore);
    EXPECT_EQ(w->FileName(), a);
    EXPECT_EQ(w->FormFileName(), a);
    EXPECT_EQ(w->windowTitle(), a);
    EXPECT_EQ(w->saved(), 0);

    // Cancel goes back to the dialog; cancelling that ends the command.
    messages.clear();
    g_dialogCalls.clear();
    g_dialogAnswers = {other};
    messages.answer(MsgAnswer::Cancel);
    EXPECT_FALSE(w->SaveAsTitle_Click());
    // Two dialogs: the first chooses the existing file, Cancel on the question reopens the dialog,
    // and that second dialog finds the queue empty and cancels.
    EXPECT_EQ(g_dialogCalls.size(), 2u);
    EXPECT_EQ(fileBytes(other), otherBefore);
    EXPECT_EQ(w->FormFileName(), a);

    // Yes replaces it.
    g_dialogAnswers = {other};
    messages.answer(MsgAnswer::Yes);
    EXPECT_TRUE(w->SaveAsTitle_Click());
    EXPECT_EQ(fileBytes(other), fileBytes(a));
    EXPECT_EQ(w->FileName(), other);
}

TEST_F(MainGraphTest, FailedSaveIsReportedAndKeepsTheWindowUnsaved)
{
    const QString a = writeMeasurement("keep.zyl");
    MainGraph* w = openWindow(a);
    ASSERT_NE(w, nullptr);
    w->RecalculateImpulse();
    const std::vector<std::int16_t> samples = w->document().SystemSamples;
    // The folder does not exist in the temporary directory, so any write to this path fails.
    const QString unwritable = path("no such folder/x.zyl");
    Zyl::RecordingMessages messages;

    w->FormFileName() = unwritable;
    EXPECT_FALSE(w->SaveTitle_Click());
    ASSERT_EQ(messages.shown().size(), 1u);
    // The failure message starts with the path that could not be written.
    EXPECT_TRUE(messages.shown()[0].text.startsWith(unwritable)) << messages.shown()[0].text.toStdString();
    EXPECT_EQ(w->saved(), 0);

    messages.clear();
    w->FormFileName() = a;
    g_dialogAnswers = {unwritable};
    EXPECT_FALSE(w->SaveAsTitle_Click());
    EXPECT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(w->FileName(), a);
    EXPECT_EQ(w->FormFileName(), a);
    EXPECT_EQ(w->saved(), 0);
    // A failed Save As leaves the samples, the file names and the window's place in the collection
    // untouched.
    EXPECT_EQ(w->document().SystemSamples, samples);
    EXPECT_EQ(Module1::MeasurementWindows.item(w->Index()), w);
}

// --- closing ------------------------------------------------------------------

TEST_F(MainGraphTest, CloseQuestionAnswers)
{
    struct Case {
        const char* name;
        MsgAnswer answer;
        const char* dialog; // file chosen in the save dialog; "" cancels
        bool closes;
        bool written;
    };
    // Only Yes with a written file, or No, lets the window close. A cancelled dialog, a failed
    // write or Cancel keeps it open and unsaved.
    const Case cases[] = {
        {"yes, saved", MsgAnswer::Yes, "saved.zyl", true, true},
        {"yes, dialog cancelled", MsgAnswer::Yes, "", false, false},
        {"yes, write failed", MsgAnswer::Yes, "missing dir/x.zyl", false, false},
        {"no", MsgAnswer::No, "", true, false},
        {"cancel", MsgAnswer::Cancel, "", false, false},
    };
    const QString a = writeMeasurement("close.zyl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MainGraph* w = openWindow(a);
        ASSERT_NE(w, nullptr);
        // The QPointer becomes null once the window is deleted, which tells a closed window from
        // an open one after flushDeletes.
        QPointer<MainGraph> guard(w);
        const int index = w->Index();
        w->RecalculateImpulse();

        Zyl::RecordingMessages messages;
        messages.answer(c.answer);
        // An empty dialog entry becomes a null QString, which the scripted dialog returns as a
        // cancel.
        const QString target = QString(c.dialog).isEmpty() ? QString() : path(c.dialog);
        g_dialogCalls.clear();
        g_dialogAnswers = {target};
        // QWidget::close returns whether the close was accepted, so it must match the case's
        // expectation.
        EXPECT_EQ(w->close(), c.closes);
        flushDeletes();

        ASSERT_FALSE(messages.shown().empty());
        EXPECT_EQ(messages.shown()[0].text, "Save " + a + " ?");
        EXPECT_EQ(messages.shown()[0].title, "ZYL5.x");
        EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::YesNoCancel);
        if (c.answer == MsgAnswer::Yes) {
            ASSERT_EQ(g_dialogCalls.size(), 1u);
            EXPECT_EQ(g_dialogCalls[0].title, "Save *.zyl File");
            EXPECT_EQ(g_dialogCalls[0].preset, a);
        }
        EXPECT_EQ(guard.isNull(), c.closes);
        // A closed window also frees its slot in the collection.
        EXPECT_EQ(Module1::MeasurementWindows.item(index) != nullptr, !c.closes);
        if (c.closes) {
            EXPECT_FALSE(Module1::ActiveMeasurementWindow) << "the active reference must not dangle";
        }
        if (!target.isEmpty()) {
            // File creation is checked only for cases that name a target.
            EXPECT_EQ(Module1::FileExists(target), c.written);
        }
        if (guard) {
            EXPECT_EQ(guard->saved(), 0);
            EXPECT_EQ(guard->FileName(), a);
            // Marking the window saved lets this cleanup close pass without a question.
            guard->saved() = -1;
            guard->close();
            flushDeletes();
        }
    }
}

// File > Properties, Tools > Properties and the toolbar's information
// button each open the dialog that edits the information lines, and each
// marks the window unsaved, so its close asks before the edits are lost.
TEST_F(MainGraphTest, PropertyCommandsMarkTheWindowUnsaved)
{
    const QString a = writeMeasurement("props.zyl");
    // SkipModal replaces the modal run, so the properties dialog does not block.
    Zyl::Dialogs().modal = &ZylTest::SkipModal;
    const char* commands[] = {"Prop", "PropertiesTitle", "PropertiesBut"};
    for (const char* command : commands) {
        SCOPED_TRACE(command);
        MainGraph* w = openWindow(a);
        ASSERT_NE(w, nullptr);
        // A freshly opened window must start saved, or the check after the command would prove
        // nothing.
        ASSERT_NE(w->saved(), 0);
        // Each command name is looked up as an action first and then as a button. One of the two
        // must exist.
        QAction* action = w->findChild<QAction*>(QString::fromLatin1(command));
        QAbstractButton* button = w->findChild<QAbstractButton*>(QString::fromLatin1(command));
        ASSERT_TRUE(action || button);
        if (action)
            action->trigger();
        else
            button->click();
        EXPECT_EQ(w->saved(), 0);

        Zyl::RecordingMessages messages;
        messages.answer(MsgAnswer::Cancel);
        // Cancel keeps the window open, which shows that the command left it marked changed.
        EXPECT_FALSE(w->close());
        ASSERT_EQ(messages.shown().size(), 1u);
        EXPECT_EQ(messages.shown()[0].text, "Save " + a + " ?");
        w->saved() = -1;
        w->close();
        flushDeletes();
    }
}

TEST_F(MainGraphTest, SavedWindowClosesWithoutQuestion)
{
    MainGraph* w = openWindow(writeMeasurement("quiet.zyl"));
    ASSERT_NE(w, nullptr);
    Zyl::RecordingMessages messages;
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(messages.shown().empty());
}

TEST_F(MainGraphTest, ShutdownAsksEveryWindowAndStopsOnCancelOrFailedWrite)
{
    const QString a = writeMeasurement("one.zyl");
    const QString b = writeMeasurement("two.zyl");
    // Each window is made unsaved at once, so shutdown asks about every one.
    auto openUnsaved = [&](const QString& p) {
        MainGraph* w = openWindow(p);
        w->RecalculateImpulse();
        return QPointer<MainGraph>(w);
    };

    {
        SCOPED_TRACE("cancel at the second question");
        QPointer<MainGraph> w1 = openUnsaved(a), w2 = openUnsaved(b);
        Zyl::RecordingMessages messages;
        // Answers are used in the order the questions come: No for the first window, Cancel for
        // the second.
        messages.answer(MsgAnswer::No);
        messages.answer(MsgAnswer::Cancel);
        EXPECT_FALSE(MainGraph::CloseAllForShutdown());
        flushDeletes();
        EXPECT_TRUE(w1 && w2) << "no window closes when one refuses";
        EXPECT_EQ(Module1::MeasurementWindows.count(), 2);
        w1->closeWithoutQuestion();
        w2->closeWithoutQuestion();
        flushDeletes();
    }
    {
        SCOPED_TRACE("a failed write stops the shutdown");
        QPointer<MainGraph> w1 = openUnsaved(a);
        Zyl::RecordingMessages messages;
        messages.answer(MsgAnswer::Yes);
        // Yes leads to the save dialog, which chooses a path in a missing folder, so the write
        // fails.
        g_dialogAnswers = {path("missing dir/x.zyl")};
        EXPECT_FALSE(MainGraph::CloseAllForShutdown());
        flushDeletes();
        ASSERT_TRUE(w1);
        EXPECT_EQ(messages.shown().size(), 2u) << "question, then the failure";
        EXPECT_EQ(w1->saved(), 0);
        w1->closeWithoutQuestion();
        flushDeletes();
    }
    {
        SCOPED_TRACE("a cancelled save dialog closes unsaved, the shutdown goes on");
        QPointer<MainGraph> w1 = openUnsaved(a), w2 = openUnsaved(b);
        const Zyl::Bytes before = fileBytes(a);
        Zyl::RecordingMessages messages;
        messages.answer(MsgAnswer::Yes); // then the dialog is cancelled
        messages.answer(MsgAnswer::No);
        // The shutdown succeeds: the first window closes without being written, and the second is
        // answered No.
        EXPECT_TRUE(MainGraph::CloseAllForShutdown());
        flushDeletes();
        EXPECT_FALSE(w1);
        EXPECT_FALSE(w2);
        EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
        EXPECT_EQ(fileBytes(a), before);
        EXPECT_EQ(messages.shown().size(), 2u);
    }
}

// --- views --------------------------------------------------------------------

TEST_F(MainGraphTest, EmptyPhaseViewOfOneChannelWindowWarnsInsteadOfAPanel)
{
    MainGraph* w = openWindow(writeMeasurement("phase.zyl"));
    ASSERT_NE(w, nullptr);
    // The caption is set so the check below can see that it was passed on as ActiveWindowCaption.
    w->setWindowTitle("caption");
    Zyl::RecordingMessages messages;
    w->GraphShown() = 7;

    // Clearing TwoChannel makes the window one-channel before the empty phase view is asked for.
    w->document().FormConfig.TwoChannel = 0;
    w->ShowGraphControlPanel(w->document().PhaseCurves);
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text, "Phase measurements are not possible in single channel mode");
    // This box's title differs from the "ZYL5.x" used by the save questions.
    EXPECT_EQ(messages.shown()[0].title, "ZYL5.xxx");
    EXPECT_EQ(Module1::ActiveWindowCaption, "caption");

    // A view that already holds curves opens nothing and says nothing.
    messages.clear();
    w->document().PhaseCurves[0].CurveCount = 1;
    w->ShowGraphControlPanel(w->document().PhaseCurves);
    EXPECT_TRUE(messages.shown().empty());
}

// A window made low (a tile) keeps its plot and button row inside it: the
// plot shrinks with it, and one too low for a plot above the row leaves it
// out whole.
TEST_F(MainGraphTest, PlotShrinksWithALowWindowOrIsLeftOut)
{
    MainGraph* w = openWindow(writeMeasurement("size.zyl"));
    ASSERT_NE(w, nullptr);
    struct Case {
        QSize window;
        QRect plot; // empty: left out
    };
    // In each kept case the plot is the window less 10 pixels in width and less 40 in height; for
    // example, 300x80 gives 290x40. At 79 high the plot would be only 39 high and is left out, as
    // it is in the 40-pixel-wide window.
    for (const Case& c : {Case{{400, 300}, {5, 2, 390, 260}}, Case{{300, 90}, {5, 2, 290, 50}},
                          Case{{300, 80}, {5, 2, 290, 40}}, Case{{300, 79}, {}}, Case{{40, 200}, {}}}) {
        w->resize(c.window);
        // Processing events lets the layout follow the resize before any geometry is read.
        QCoreApplication::processEvents();
        SCOPED_TRACE(std::to_string(c.window.width()) + "x" + std::to_string(c.window.height()));
        EXPECT_EQ(w->Picture1()->isVisible(), !c.plot.isEmpty());
        if (!c.plot.isEmpty()) {
            EXPECT_EQ(w->Picture1()->geometry(), c.plot);
        }
        // The row, or in a narrow window the overflow button alone.
        QRect row;
        // The row is the union of the visible direct-child tool buttons, whatever their number.
        for (const QToolButton* b : w->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
            if (b->isVisible())
                row |= b->geometry();
        EXPECT_FALSE(row.isEmpty());
        EXPECT_TRUE(w->rect().contains(row)) << "the button row inside the window";
    }
}

// --- hand-over ----------------------------------------------------------------

TEST_F(MainGraphTest, LoadFromBuffersTakesTheImpulsesOverAndClearsThem)
{
    // The globals are set up as a one-channel recording would leave them before the hand-over.
    Module1::NewMeasurementConfig.TwoChannel = 0;
    Module1::SampleFrequency = 48000;
    Module1::SampleDelay = 12;
    Module1::DownSampleFactor = 1;
    Module1::MicImpulse[0] = 111;
    Module1::MicImpulse[262144] = -5;
    Module1::ReferenceImpulse[10] = 77;

    // The window starts without a file, and LoadFromBuffers then fills its document from the
    // shared buffers.
    MainGraph* w = MainGraph::AddMeasurementWindow(nullptr);
    w->LoadFromBuffers();
    const MeasurementDocument& doc = w->document();
    EXPECT_EQ(doc.SystemSamples[0], 111);
    EXPECT_EQ(doc.SystemSamples[262144], -5);
    // The take-over clears the shared buffers, so the same impulses cannot be loaded into a second
    // window.
    EXPECT_EQ(Module1::MicImpulse[0], 0);
    EXPECT_EQ(Module1::MicImpulse[262144], 0);
    EXPECT_EQ(Module1::ReferenceImpulse[10], 0);
    // One channel: the reference is a single pulse 50 ms in.
    EXPECT_EQ(doc.ReferenceSamples[2400], 30000);
    // The value put into the shared reference buffer is not used in one-channel mode.
    EXPECT_EQ(doc.ReferenceSamples[10], 0);
    EXPECT_EQ(w->GetSampleDelay(), 12.0f);
    EXPECT_EQ(w->GetRTControl(), 3);
    EXPECT_TRUE(w->GetFormInfoSix().startsWith("Created: "));
    EXPECT_EQ(Module1::ActiveMeasurementWindow.graph(), static_cast<GraphWindow*>(w));

    // After a file name is given, FixFormInfo composes the lines again, so line seven names that
    // file.
    w->FileName() = path("NewTest_ 1.zyl");
    w->FixFormInfo();
    EXPECT_EQ(w->GetFormInfoTwo(), "One Channel Measurement");
    EXPECT_EQ(w->GetFormInfoSeven(), "File: NewTest_ 1.zyl");
    // The channel setting is put back, and the window is marked saved so TearDown can close it
    // without a question.
    Module1::NewMeasurementConfig.TwoChannel = 1;
    w->saved() = -1;
}

// --- in the frame ---------------------------------------------------------------

TEST_F(MainGraphTest, TwoWindowsInTheFrame)
{
    ORV_32* frame = shownFrame();
    // With the MDI area as parent, each window opens as a sub-window of the frame.
    MainGraph* w1 = MainGraph::OpenMeasurementFile(frame->mdiArea(), writeMeasurement("left.zyl"));
    MainGraph* w2 = MainGraph::OpenMeasurementFile(frame->mdiArea(), writeMeasurement("right.zyl"));
    ASSERT_NE(w1, nullptr);
    ASSERT_NE(w2, nullptr);
    frame->mdiArea()->tileSubWindows();
    QCoreApplication::processEvents();
    EXPECT_EQ(frame->mdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(w1->subWindow()->windowTitle(), w1->FileName());

    // Activating a window makes it the one the panels act on.
    frame->mdiArea()->setActiveSubWindow(w1->subWindow());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w1));
    frame->mdiArea()->setActiveSubWindow(w2->subWindow());
    QCoreApplication::processEvents();
    EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w2));

    // Takes an image of the frame with both windows tiled and hands it to the test support under
    // the name graph.png.
    ZylTest::SaveGrab(frame->grab(), "graph.png");

    // Closing the sub-window closes the window and empties the reference.
    w2->subWindow()->close();
    flushDeletes();
    EXPECT_EQ(Module1::MeasurementWindows.count(), 1);
    EXPECT_FALSE(Module1::ActiveMeasurementWindow.refersTo(w2));
    w1->closeWithoutQuestion();
    flushDeletes();
    // Both sub-windows must be gone before the frame is deleted.
    EXPECT_TRUE(frame->mdiArea()->subWindowList().isEmpty());
    delete frame;
    flushDeletes();
}

// A window can be closed while a modal run started from its own menu is
// under way (a recording's hand-over, a key the frame still takes). The
// entry's handler and the menu are still on the stack below that run, so
// the window, its sub-window and its menus outlive the run and go once the
// program's own loop is back.
TEST_F(MainGraphTest, AWindowClosedInsideItsOwnModalRunOutlivesTheRun)
{
    ORV_32* frame = shownFrame();
    QPointer<MainGraph> w = MainGraph::OpenMeasurementFile(frame->mdiArea(), writeMeasurement("closing.zyl"));
    ASSERT_NE(w, nullptr);
    QPointer<QMdiSubWindow> sub = w->subWindow();
    QPointer<QAction> properties = w->findChild<QAction*>(QStringLiteral("PropertiesTitle"));
    ASSERT_TRUE(sub && properties);

    // What follows the window (a panel serving it) sees it go at its close.
    bool gone = false;
    Zyl::GoneWatch watch;
    // The watch is tied to w and to the frame, and its callback runs when w goes.
    watch.watch(w, frame, [&] { gone = true; });

    bool ranModal = false;
    bool goneInsideRun = false;
    // This replaces the modal run with a nested event loop. A zero timer closes the window inside
    // it, and a 30 ms timer ends it.
    Zyl::Dialogs().modal = [&](QDialog*) {
        ranModal = true;
        QEventLoop run;
        QTimer::singleShot(0, &run, [&] {
            w->saved() = -1;
            w->closeWithoutQuestion();
        });
        QTimer::singleShot(30, &run, &QEventLoop::quit);
        run.exec();
        // Records whether the watch fired while the nested run was still going.
        goneInsideRun = gone;
    };
    // As in the program, the entry is chosen from inside its event loop.
    QEventLoop program;
    bool aliveAfterRun = false;
    // The property entry is triggered from inside a running loop, just as the frame triggers it.
    // Once trigger returns, the window, its sub-window and the action must all still exist.
    QTimer::singleShot(0, &program, [&] {
        properties->trigger();
        aliveAfterRun = w && sub && properties;
        QTimer::singleShot(30, &program, &QEventLoop::quit);
    });
    program.exec();
    EXPECT_TRUE(ranModal);
    EXPECT_TRUE(aliveAfterRun) << "the window went inside the modal run";
    EXPECT_TRUE(goneInsideRun) << "the window's close was not seen until its deletion";
    flushDeletes();
    EXPECT_FALSE(w);
    EXPECT_FALSE(sub);
    // After the flush, no deletion is left waiting.
    EXPECT_EQ(Zyl::WaitingDeletes(), 0);
    EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
    delete frame;
    flushDeletes();
}

// The distance dialog follows the active window; with the last document
// window closed it has nothing to show and hides.
TEST_F(MainGraphTest, TheDistanceDialogHidesWithTheLastDocumentWindow)
{
    ORV_32* frame = shownFrame();
    MainGraph* w1 = MainGraph::OpenMeasurementFile(frame->mdiArea(), writeMeasurement("one.zyl"));
    MainGraph* w2 = MainGraph::OpenMeasurementFile(frame->mdiArea(), writeMeasurement("two.zyl"));
    ASSERT_TRUE(w1 && w2);
    frame->mdiArea()->setActiveSubWindow(w2->subWindow());
    QCoreApplication::processEvents();
    // The tool window is found by its name, and the guard notices if it is deleted.
    QPointer<ToolWindow> distance = Zyl::Tool("MicSpeaker");
    ASSERT_NE(distance, nullptr);
    distance->show();
    QCoreApplication::processEvents();

    // Closing one of two windows must leave the dialog showing.
    w2->closeWithoutQuestion();
    flushDeletes();
    EXPECT_TRUE(distance && distance->isVisible()) << "hid with a window still open";
    // At the close, before Qt gets to deleting the window.
    w1->closeWithoutQuestion();
    EXPECT_TRUE(distance && distance->isHidden());
    flushDeletes();
    delete frame;
    flushDeletes();
}

} // namespace
