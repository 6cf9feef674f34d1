// The main window: start-up with and without settings files, the shutdown
// and its files, the tool-window registry, the menus, help, overlays, the
// acquisition window's calibration loader and the mixer opener.

#include "ui/HelpWindow.h"
#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "ui/ToolWindow.h"
#include "app/ToolWindowList.h"
#include "ui/Windows.h"

#include "acquisition/ui/RecPlayfrm.h"
#include "analysis/ui/ImpulseControl.h"
#include "display/ui/DataExport.h"
#include "mixer/ui/Mixer.h"
#include "ui/VolumeControl.h"
#include "overlay/ui/OverlayGraph.h"

#include "document/BinaryIO.h"
#include "document/CalibrationFile.h"
#include "document/HandOver.h"
#include "document/MeasurementFile.h"
#include "document/MeasurementConfig.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/SettingsFiles.h"

#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"
#include "support/Grab.h"

#include <QApplication>
#include <QTextBrowser>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Zyl::Bytes;

namespace {

// Installs the shared Qt application for this test program during static initialisation, before
// any test builds a widget. The pointer is never read afterwards, which is why it carries the
// maybe_unused mark.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_frame", ZylTest::AtExit::Delete);

// Takes the place of the modal-dialog hook. It only shows the dialog and starts no nested event
// loop, so a command that opens a dialog returns at once instead of waiting for input.
void NoModal(QDialog* dialog)
{
    dialog->show();
}

using ZylTest::ReadAll;
using ZylTest::WriteRaw;

// A frame started in a fresh start directory with its own configuration
// folder, so no test sees another's files.
class Frame : public ::testing::Test {
protected:
    // Gives each test its own configuration folder (through XDG_CONFIG_HOME) and its own current
    // directory before any frame is built. The settings files one frame writes at shutdown can
    // then never be read by another test.
    void SetUp() override
    {
        ZylTest::QtTestApp::UseProgramNames();
        // A failed temporary directory would leave every later path pointing nowhere, so the test
        // stops here.
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        // Kept so TearDown can switch back before the temporary start directory is deleted along
        // with the fixture.
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        // Modal dialogs only show, and every file question is cancelled. Tests that need a real
        // file answer replace the file hook themselves.
        Zyl::Dialogs().modal = &NoModal;
        Zyl::Dialogs().file = &ZylTest::CancelFile;
    }
    void TearDown() override
    {
        // The frame is destroyed first, while the current directory is still the start folder, and
        // only then is the directory switched back.
        m_frame.reset();
        QDir::setCurrent(m_previousDir);
    }

    // The colour table lives under the per-user configuration folder and the sample-rate file in
    // the start directory. The tests read both back after a shutdown to see what it wrote.
    QString colourFolder() const { return m_config.filePath("ZYL/ZYL5"); }
    QString colourFile() const { return m_config.filePath("ZYL/ZYL5/ZYLUser.cfg"); }
    QString rateFile() const { return m_start.filePath("ZYLSampleRate.cfg"); }

    // The new frame is built before the one it replaces is destroyed by the assignment. Loops that
    // start several frames therefore reset m_frame themselves first.
    ORV_32& start()
    {
        m_frame = std::make_unique<ORV_32>();
        return *m_frame;
    }
    // An ASSERT inside a void helper returns only from the helper. If the folder cannot be made,
    // the write is skipped and the test carries on.
    void writeColourFile(const Bytes& b)
    {
        ASSERT_TRUE(QDir().mkpath(colourFolder()));
        WriteRaw(colourFile(), b);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    QString m_previousDir;
    ZylTest::DialogSeamGuard m_dialogs;
    // Declared last, so it would be destroyed before the directories and the dialog guard even
    // without TearDown.
    std::unique_ptr<ORV_32> m_frame;
};

} // namespace

TEST_F(Frame, StartUpAndShutdownWithMissingShortAndValidSettingsFiles)
{
    // The custom table differs from the defaults in three entries, so a frame that really read the
    // file ends up with a table unlike the default one.
    Zyl::ColourTableArray custom = Zyl::DefaultColourTable();
    custom[0] = 0x00102030;
    custom[1] = 0x00FFFFFF;
    custom[11] = 0x00010203;
    const Bytes customColours = Zyl::ColourFileBytes(custom);
    const Bytes defaultColours = Zyl::ColourFileBytes(Zyl::DefaultColourTable());

    // An empty optional means that file is absent for the case. The want fields give the values
    // expected after start-up and the exact bytes expected in both files after shutdown. The short
    // colour file and the seven-byte rate file are refused, so defaults load and are written back.
    // The rate file holding 96000 and 5000 is refused as a whole: both rate and buffer fall back,
    // and the fallback values are what shutdown writes.
    struct Case {
        const char* name;
        std::optional<Bytes> colours, rate;
        Zyl::ColourTableArray wantColours;
        std::int32_t wantRate, wantBuffer;
        Bytes wantColourFile, wantRateFile;
    } cases[] = {
        {"missing",
         {},
         {},
         Zyl::DefaultColourTable(),
         48000,
         32768,
         defaultColours,
         Zyl::SampleRateFileBytes({48000, 32768})},
        {"short", Bytes(customColours.begin(), customColours.end() - 1),
         Bytes{0x44, 0xac, 0x00, 0x00, 0x00, 0x20, 0x00}, Zyl::DefaultColourTable(), 48000, 32768, defaultColours,
         Zyl::SampleRateFileBytes({48000, 32768})},
        {"valid", customColours, Zyl::SampleRateFileBytes({44100, 8192}), custom, 44100, 8192, customColours,
         Zyl::SampleRateFileBytes({44100, 8192})},
        {"out of range", customColours, Zyl::SampleRateFileBytes({96000, 5000}), custom, 48000, 32768, customColours,
         Zyl::SampleRateFileBytes({48000, 32768})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case's shutdown wrote, so each case starts from its own
        // inputs only.
        QFile::remove(colourFile());
        QFile::remove(rateFile());
        if (c.colours)
            writeColourFile(*c.colours);
        if (c.rate)
            WriteRaw(rateFile(), *c.rate);
        // Fills the shared module state with values no start-up produces. Each expectation below
        // then proves the constructor set the value rather than inheriting it from the previous
        // case.
        Module1::ColourTable.fill(0x55);
        Module1::SampleFrequency = 1;
        Module1::BufferSize = 1;
        Module1::PolaritySign = -1;
        Module1::MeasurementWindowCount = 9;
        Module1::BuiltTestSignalType = 1;

        ORV_32& frame = start();
        EXPECT_TRUE(frame.windowTitle().startsWith("ZYL version 5.986 "));
        EXPECT_EQ(frame.pos(), QPoint(0, 0));
        EXPECT_EQ(Module1::ColourTable, c.wantColours);
        EXPECT_EQ(Module1::SampleFrequency, c.wantRate);
        EXPECT_EQ(Module1::BufferSize, c.wantBuffer);
        // These are reset to the same values in every case, whatever the files held.
        EXPECT_EQ(Module1::PolaritySign, 1);
        EXPECT_EQ(Module1::MeasurementWindowCount, 0);
        EXPECT_EQ(Module1::OverlayWindowCount, 0);
        EXPECT_EQ(Module1::NewOverlayCount, 0);
        EXPECT_EQ(Module1::BuiltTestSignalType, 102);
        EXPECT_EQ(Module1::NewMeasurementConfig.TestSignalDistribution, 0);
        // SetUp made the temporary start folder current, so the frame must have taken its start
        // directory from there.
        EXPECT_EQ(Module1::StartDirectory, QDir::currentPath());

        // The shutdown writes both files. The out-of-range case shows it writes the values in use
        // (48000 and 32768), not the bytes it was given.
        EXPECT_TRUE(frame.close());
        EXPECT_EQ(ReadAll(colourFile()), c.wantColourFile);
        EXPECT_EQ(ReadAll(rateFile()), c.wantRateFile);
        // Destroyed explicitly so the next case's frame is not built while this one still exists.
        m_frame.reset();
    }
}

TEST_F(Frame, ToolWindowsAreCreatedHiddenInOrderAndClosedInOrder)
{
    // Clears the log so it records only the windows created by this frame's start-up.
    Zyl::ToolWindows().clearCreationLog();
    ORV_32& frame = start();
    const QStringList startUp = Zyl::StartUpToolWindows();
    // Start-up creates exactly 22 tool windows, logged in the order StartUpToolWindows lists them.
    ASSERT_EQ(startUp.size(), 22);
    EXPECT_EQ(Zyl::ToolWindows().creationLog(), startUp);
    for (const QString& name : startUp) {
        ToolWindow* w = Zyl::ToolWindows().loaded(name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        EXPECT_FALSE(w->isVisible()) << name.toStdString();
        // Each registry name is also the class name of the window stored under it.
        EXPECT_EQ(QString::fromLatin1(w->metaObject()->className()), name);
    }
    EXPECT_EQ(Zyl::ToolWindows().loaded("CoOrdinates")->windowTitle(), "Co-Ordinate Axis Limits");
    EXPECT_EQ(Zyl::ToolWindows().loaded("RecPlayfrm")->pos(), QPoint(0, 0));
    EXPECT_EQ(Mixer::Soundcardused, -1);
    // loaded() only looks in the registry, while get<>() creates the window when it is missing.
    // DataExport is not a start-up window, so the first call finds nothing.
    EXPECT_EQ(Zyl::ToolWindows().loaded("DataExport"), nullptr) << "loads on first use";
    ASSERT_NE(Zyl::ToolWindows().get<DataExport>(), nullptr);

    QStringList destroyed;
    const QStringList all = startUp + QStringList{"DataExport"};
    // The connections are made before shutdown, so the order of destruction is recorded. Each
    // lambda keeps its own copy of the name, and the list it appends to outlives the close.
    for (const QString& name : all)
        QObject::connect(Zyl::ToolWindows().loaded(name), &QObject::destroyed,
                         [&destroyed, name] { destroyed.append(name); });
    EXPECT_TRUE(frame.close());
    // The expected order is the shutdown list filtered to the windows that exist here. Names in
    // that list that were never loaded cannot be destroyed, so they are dropped.
    QStringList expected;
    for (const QString& name : Zyl::ShutdownToolWindows())
        if (all.contains(name))
            expected.append(name);
    EXPECT_EQ(destroyed, expected);
    for (const QString& name : all)
        EXPECT_EQ(Zyl::ToolWindows().loaded(name), nullptr) << name.toStdString();
}

TEST_F(Frame, AClosedToolWindowIsCreatedAgainAndTheMixerOnlyHides)
{
    start();
    // A QPointer turns null when its object is deleted, so comparing it after the close below
    // never touches a dangling pointer.
    QPointer<ImpulseControl> first = Zyl::ToolWindows().get<ImpulseControl>();
    ASSERT_TRUE(first);
    first->show();
    // An ordinary tool window really closes: it leaves the registry, and the next get<>() builds a
    // fresh, hidden instance.
    EXPECT_TRUE(first->close());
    EXPECT_EQ(Zyl::ToolWindows().loaded("ImpulseControl"), nullptr);
    ImpulseControl* second = Zyl::ToolWindows().get<ImpulseControl>();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first.data());
    EXPECT_FALSE(second->isVisible());

    // Its load handler runs again on the new instance.
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    // Reopening RecPlayfrm sets TwoChannel back to 1. Clearing it first shows that the load
    // handler ran again on the new instance.
    Module1::NewMeasurementConfig.TwoChannel = 0;
    rec->close();
    Zyl::ToolWindows().get<RecPlayfrm>();
    EXPECT_EQ(Module1::NewMeasurementConfig.TwoChannel, 1);

    QPointer<Mixer> mixer = Zyl::ToolWindows().get<Mixer>();
    mixer->show();
    // Start-up leaves this at -1, so a 3 that survives shows the mixer was not loaded again.
    Mixer::Soundcardused = 3;
    // The mixer refuses the close (close returns false) and only hides. The registry keeps handing
    // out the same instance.
    EXPECT_FALSE(mixer->close());
    EXPECT_FALSE(mixer->isVisible());
    EXPECT_EQ(Zyl::ToolWindows().get<Mixer>(), mixer.data());
    EXPECT_EQ(Mixer::Soundcardused, 3) << "hiding is no reload";

    EXPECT_TRUE(m_frame->close());
    // Only the frame's shutdown destroys the mixer, which the QPointer then reports as null.
    EXPECT_TRUE(mixer.isNull()) << "the shutdown closes the mixer for good";
}

// Escape ends a tool window as a hide: it stays loaded (the same instance,
// no second load handler), for every window the frame defines whose close
// has no effect of its own; the mixer keeps its sound card. A window whose
// close stops a run, saves or puts something back is closed by Escape as
// by its close box.
TEST_F(Frame, EscapeHidesAToolWindowOrClosesItWhereItsCloseActs)
{
    start();
    const QStringList names = Zyl::ToolWindows().definedNames();
    // The registry defines more windows than the 22 created at start-up, and every one of them is
    // visited below.
    ASSERT_GE(names.size(), 29);
    Mixer::Soundcardused = 3;
    QStringList closed;
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // A QPointer, so a window that Escape deletes shows up as null instead of dangling.
        QPointer<ToolWindow> w = Zyl::ToolWindows().window(name);
        ASSERT_TRUE(w);
        w->show();
        // Lets the show settle. A window that hides itself straight away is skipped, because
        // Escape would have nothing to act on.
        QCoreApplication::processEvents();
        if (!w->isVisible())
            continue; // a window with nothing to act on hides itself at once
        // Escape goes where a user's key press would go: the focused child if there is one,
        // otherwise the window.
        QWidget* target = w->focusWidget() ? w->focusWidget() : w.data();
        // Asked before the key press, because the window may be gone afterwards.
        const bool closes = w->closesOnEscape();
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        // Calling processEvents outside a running event loop does not carry out deleteLater.
        // Posting the deferred deletions explicitly lets a closed window actually be destroyed, so
        // the checks below see it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        if (closes) {
            // A window that closes may be destroyed or only marked unloaded. Either way the
            // registry must stop handing it out.
            EXPECT_TRUE(w.isNull() || w->isUnloaded()) << "Escape only hid it";
            EXPECT_EQ(Zyl::ToolWindows().loaded(name), nullptr);
            closed.append(name);
            continue;
        }
        ASSERT_TRUE(w) << "Escape destroyed the window";
        EXPECT_FALSE(w->isVisible());
        EXPECT_FALSE(w->isUnloaded());
        EXPECT_EQ(Zyl::ToolWindows().loaded(name), w.data());
    }
    // Exactly these eight windows close on Escape, listed in the order definedNames returns them.
    EXPECT_EQ(closed, QStringList({"Average", "BufferSetting", "CDCalibrationForm", "ColorForm", "DistForm", "PSDForm",
                                   "PropertiesForm", "SeqForm"}));
    // The mixer was only hidden by Escape, so the card chosen before the loop is still in place.
    EXPECT_EQ(Mixer::Soundcardused, 3) << "the mixer was not created again";
}

TEST_F(Frame, MenusReadAsDesigned)
{
    ORV_32& frame = start();
    QStringList lines;
    // A std::function is used because the lambda calls itself for submenus. Separators read as a
    // dash, disabled items get "(off)", and each submenu level adds two spaces.
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& indent) {
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) {
                lines << indent + "-";
                continue;
            }
            lines << indent + a->text() + (a->isEnabled() ? "" : " (off)");
            if (a->menu())
                walk(a->menu(), indent + "  ");
        }
    };
    for (QAction* top : frame.menuBar()->actions()) {
        lines << top->text();
        walk(top->menu(), "  ");
    }
    // With no document open, every command that needs one is disabled, while the commands that
    // start or open something stay enabled.
    const QStringList expected = {"&File",
                                  "  &Open",
                                  "  &New Measurement",
                                  "    &Normal Transfer Function",
                                  "    &Distortion",
                                  "    &Tone Generator",
                                  "    &Average",
                                  "  Device Designer",
                                  "  &Close (off)",
                                  "  -",
                                  "  &Save (off)",
                                  "  S&ave As (off)",
                                  "  -",
                                  "  P&roperties (off)",
                                  "  -",
                                  "  &Print (off)",
                                  "  -",
                                  "  &Export (off)",
                                  "  -",
                                  "  &Exit",
                                  "  -",
                                  "O&verlay",
                                  "  &New",
                                  "  &Open",
                                  "&Edit",
                                  "  &Copy (off)",
                                  "&View",
                                  "&Tools",
                                  "  &Sound Card Buffer Setting",
                                  "&Graphics",
                                  "  &Co-Ordinates (off)",
                                  "  Colo&urs (off)",
                                  "&Window",
                                  "  &Step Window (off)",
                                  "  &Tile Horizontal (off)",
                                  "  T&ile Vertical (off)",
                                  "  &Cascade (off)",
                                  "&Help",
                                  "  &Help Topics"};
    EXPECT_EQ(lines, expected);

    // The status text is set before the window is shown, and the check confirms showing does not
    // replace it. The grab saves a picture for checking by eye.
    frame.setAudioStatus("Audio: virtual room");
    frame.show();
    QApplication::processEvents();
    ZylTest::SaveGrab(frame.grab(), "frame.png");
    EXPECT_EQ(frame.audioStatus(), "Audio: virtual room");
}

TEST_F(Frame, CancelledOpenCreatesNoWindow)
{
    ORV_32& frame = start();
    // The file hook from SetUp cancels, so Open must stop before it creates or counts any
    // measurement window.
    frame.Open_Click();
    EXPECT_EQ(Module1::MeasurementWindowCount, 0);
    EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
    EXPECT_TRUE(frame.mdiArea()->subWindowList().isEmpty());
}

TEST_F(Frame, OverlaysAreNumberedAndLeaveTheCollectionAndTheActiveReference)
{
    ORV_32& frame = start();
    // Keys count every overlay window, New and Open alike, while the title counts only New ones.
    // The third window is the second new overlay, so it is titled 2 but keyed and indexed 3.
    frame.NewOverlay_Click();
    frame.OpenOverlay_Click();
    frame.NewOverlay_Click();
    EXPECT_EQ(Module1::OverlayWindows.keys(), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Module1::OverlayWindows.item(1)->windowTitle(), "FileOverlay NewOverlay 1");
    EXPECT_EQ(Module1::OverlayWindows.item(3)->windowTitle(), "FileOverlay NewOverlay 2");
    EXPECT_EQ(Module1::OverlayWindows.item(3)->OverlayIndex, 3);

    OverlayGraph* second = Module1::OverlayWindows.item(2);
    // Overlay 2 becomes the active reference, so closing it must clear that reference as well as
    // its key.
    Module1::ActiveMeasurementWindow.set(second, nullptr);
    // The overlay sits inside an MDI sub-window. Closing that sub-window is what the user's close
    // box does.
    auto* sub = qobject_cast<QMdiSubWindow*>(second->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->close();
    EXPECT_EQ(Module1::ActiveMeasurementWindow.object(), nullptr);
    EXPECT_EQ(Module1::OverlayWindows.keys(), (QStringList{"1", "3"}));

    // The counter keeps growing after the close, so the next overlay gets 4 even though key 2 is
    // free.
    frame.NewOverlay_Click();
    EXPECT_EQ(Module1::OverlayWindows.keys(), (QStringList{"1", "3", "4"})) << "numbers are never reused";
    EXPECT_TRUE(frame.close());
    // The shutdown closes every overlay and leaves the collection empty.
    EXPECT_EQ(Module1::OverlayWindows.count(), 0);
}

// An overlay's File > Open marks the window it opens as opened from a
// file, as a measurement window's own File > Open does.
TEST_F(Frame, OverlayOpenMarksTheWindowOpenedFromAFile)
{
    ORV_32& frame = start();
    // A minimal document is written to disk, so the overlay's Open command has a real file to
    // read.
    MeasurementDocument doc;
    doc.FormConfig = Module1::NewMeasurementConfig;
    doc.FormSampleFrequency = 48000;
    doc.FormDownSampleFactor = 1;
    doc.MLSLength = 262143;
    doc.CreationDate = "12/03/2024 10:15:00";
    const QString path = m_start.filePath("room.zyl");
    QString error;
    ASSERT_TRUE(Zyl::WriteMeasurementFile(doc, path, &error)) << error.toStdString();
    // The hook lambda captures nothing, so the path travels through a static. std::exchange hands
    // it out once and leaves it empty, so any further file question gets an empty answer.
    static QString s_answer;
    s_answer = path;
    Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return std::exchange(s_answer, QString()); };
    frame.NewOverlay_Click();
    OverlayGraph* overlay = Module1::OverlayWindows.item(1);
    ASSERT_NE(overlay, nullptr);
    QAction* open = overlay->action(QStringLiteral("OpenTitle"));
    ASSERT_NE(open, nullptr);
    open->trigger();
    // The newest measurement window carries the highest number, which equals the window count.
    MainGraph* opened = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->FileName(), path);
    // These are the values a measurement window's own File > Open leaves, as the test's comment
    // above says it should.
    EXPECT_EQ(opened->fileOpenConst(), 1);
    EXPECT_EQ(opened->saved(), -1);
}

TEST_F(Frame, CancelledSaveQuestionStopsTheShutdownAfterTheColourFile)
{
    ORV_32& frame = start();
    MainGraph* w = MainGraph::AddMeasurementWindow(frame.mdiArea());
    w->FileName() = m_start.filePath("room.zyl");
    // A window with a file name and a saved flag of 0 makes the shutdown ask whether to save it.
    w->saved() = 0;
    Zyl::RecordingMessages messages;
    // Every later question is answered Cancel, which must stop the close, so close() returns
    // false.
    messages.answer(Zyl::MsgAnswer::Cancel);
    EXPECT_FALSE(frame.close());
    // The colour file, 48 bytes, is already written when the question is cancelled, so the
    // shutdown writes it before asking about documents.
    EXPECT_EQ(ReadAll(colourFile()).size(), 48u);
    ASSERT_FALSE(messages.texts().isEmpty());
    EXPECT_EQ(messages.texts().constFirst(), "Save " + m_start.filePath("room.zyl") + " ?");
    // The shutdown stopped before unloading anything, so the tool windows are all still
    // registered.
    EXPECT_NE(Zyl::ToolWindows().loaded("Mixer"), nullptr) << "nothing was unloaded";

    // Answering No lets the second close run to the end, and the unsaved window goes without being
    // saved.
    messages.answer(Zyl::MsgAnswer::No);
    EXPECT_TRUE(frame.close());
    EXPECT_EQ(Module1::MeasurementWindows.count(), 0);
}

TEST_F(Frame, AColourFileThatCannotBeWrittenIsReportedAndTheShutdownGoesOn)
{
    // A file where the configuration folder should be: the folder cannot
    // be made.
    ASSERT_TRUE(QDir().mkpath(m_config.filePath("ZYL")));
    // A one-byte file with the folder's name makes it impossible to create the folder, so the
    // colour file cannot be written.
    WriteRaw(colourFolder(), Bytes{1});
    ORV_32& frame = start();
    Zyl::RecordingMessages messages;
    EXPECT_TRUE(frame.close());
    // The two failures are reported separately, colours first, each as a message. Neither one ends
    // the shutdown.
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith("The colours could not be saved to "));
    EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
    // The frame's place has no folder either, and says so.
    EXPECT_EQ(messages.shown()[1].text,
              "The frame's place could not be kept: Cannot write " + ORV_32::placeFilePath() + ": Not a directory");
    // Eight bytes in the rate file show that the shutdown kept going after both failures.
    EXPECT_EQ(ReadAll(rateFile()).size(), 8u) << "the rest of the shutdown ran";
}

TEST_F(Frame, HelpShowsATopicForEveryContextAndClosesAtShutdown)
{
    const int contexts[] = {10,  420, 430, 440, 460, 470, 480, 500, 520,  530,  540,  560,  640,  710,  720,
                            730, 760, 770, 810, 940, 950, 970, 980, 1000, 1010, 1040, 1070, 1110, 1150, 1160};
    // Every listed context number maps to a topic, and a number not in the list maps to none.
    for (int c : contexts)
        EXPECT_FALSE(Zyl::HelpWindow::TopicFor(c).isEmpty()) << c;
    EXPECT_TRUE(Zyl::HelpWindow::TopicFor(12345).isEmpty());

    ORV_32& frame = start();
    ContextIDs::ShowHelpContext(730);
    Zyl::HelpWindow* help = frame.helpWindow();
    ASSERT_NE(help->window(), nullptr);
    EXPECT_TRUE(help->window()->isVisible());
    // Context 730 opens the topic0730.html help page from the resources, and the help window is
    // visible.
    EXPECT_EQ(help->shownTopic(), ":/help/topic0730.html");
    ContextIDs::ShowHelpContext(12345);
    // An unknown context does not leave the viewer empty. It falls back to the same topic the Help
    // Topics command shows.
    EXPECT_EQ(help->shownTopic(), ":/help/topic0010.html") << "unknown numbers show the contents";
    frame.HelpTop_Click();
    EXPECT_EQ(help->shownTopic(), ":/help/topic0010.html");
    // Escape in the text closes it, as it ends every tool window.
    QPointer<QWidget> viewer = help->window();
    // Escape is sent to the text browser, where a user's key press would land, rather than to the
    // window itself.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(help->browser(), &escape);
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
    // After Escape the help can be shown again, and it comes back visible.
    ContextIDs::ShowHelpContext(730);
    viewer = help->window();
    ASSERT_TRUE(viewer && viewer->isVisible());
    // The shutdown hides or destroys the viewer that is still open.
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

TEST_F(Frame, MenuCommandsShowTheirToolWindows)
{
    ORV_32& frame = start();
    frame.FFR_Click();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    EXPECT_TRUE(rec->isVisible());
    // Showing the acquisition window runs its load handler, which fills in these labels.
    EXPECT_EQ(rec->levelBox(0)->text(), " ");
    EXPECT_EQ(rec->levelCaption(1)->text(), "Rec Level");
    frame.DevDesigner_Click();
    EXPECT_TRUE(Zyl::ToolWindows().loaded("DeviceDesigner")->isVisible());
    frame.AverageMenu_Click();
    EXPECT_TRUE(Zyl::ToolWindows().loaded("Average")->isVisible());
    frame.Buffer_Click();
    EXPECT_TRUE(Zyl::ToolWindows().loaded("BufferSetting")->isVisible());
    frame.ToneGen_Click();
    EXPECT_TRUE(Zyl::ToolWindows().loaded("ToneGenerator")->isVisible());
    frame.Distortion_Click();
    // Distortion sets an override cursor while it works. By the time the call returns, that cursor
    // must be gone.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass ends with the dialog";
    EXPECT_TRUE(frame.close());
}

namespace {

// These are globals because the modal hook receives only the dialog, so the widget to watch and
// the cursor seen must live outside it.
QWidget* g_busyWatched = nullptr;
Qt::CursorShape g_busyDuringModal = Qt::ArrowCursor;

// Records the frame's cursor at the moment the modal dialog would open, then shows the dialog as
// NoModal does.
void BusyModal(QDialog* dialog)
{
    g_busyDuringModal = g_busyWatched->cursor().shape();
    NoModal(dialog);
}

} // namespace

// The frame's distortion command shows the hourglass on the frame itself,
// as the measurement and overlay windows show it on theirs.
TEST_F(Frame, DistortionShowsTheHourglassOnTheFrame)
{
    ORV_32& frame = start();
    g_busyWatched = &frame;
    // The hook is swapped only around this one command and restored at once.
    Zyl::Dialogs().modal = &BusyModal;
    frame.Distortion_Click();
    Zyl::Dialogs().modal = &NoModal;
    // The wait cursor was on the frame while the dialog opened, and the normal cursor is back once
    // the command returns.
    EXPECT_EQ(g_busyDuringModal, Qt::WaitCursor);
    EXPECT_EQ(frame.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(Zyl::ToolWindows().loaded("DistForm")->isVisible());
    EXPECT_TRUE(frame.close());
}

namespace {

// want is the result LoadCalibrationFile must return. count is the point count expected when the
// file loads.
struct CalibrationCase {
    const char* name;
    std::string text;
    RecPlayfrm::CalibrationLoad want;
    int count;
};

// Builds two header lines, then n CRLF rows of "100+i 0.5 -1.25". For example, Rows(2) gives rows
// 100 and 101.
std::string Rows(int n, const char* sep = " ")
{
    std::string s = "header one\r\nheader two\r\n";
    for (int i = 0; i < n; ++i)
        s += std::to_string(100 + i) + sep + "0.5" + sep + "-1.25\r\n";
    return s;
}

} // namespace

TEST_F(Frame, CalibrationLoaderReadsEveryFileTheWriterMakes)
{
    start();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();

    // A full microphone file from the writer itself: 1000 rows.
    std::vector<float> f(1001), m(1001), p(1001);
    // Frequencies run 501, 520, 539 and on to 19501 at j = 1000. Magnitudes cycle through 0 to 6
    // and phases through 0 to -4.
    for (int j = 0; j <= 1000; ++j) {
        f[static_cast<std::size_t>(j)] = 501.0f + 19.0f * static_cast<float>(j);
        m[static_cast<std::size_t>(j)] = static_cast<float>(j % 7);
        p[static_cast<std::size_t>(j)] = -static_cast<float>(j % 5);
    }
    const std::string written = Module1::CalibrationFileText(Module1::CalibrationFileKind::Microphone, f, m, p, {});

    // Decimal commas are accepted. A file with no data rows, or with a single line, is too short.
    // A number starting with a bare dot fails. A file with more rows than the table fills it, so
    // 1005 rows give 1001 points.
    const CalibrationCase cases[] = {
        {"writer, 1000 rows", written, RecPlayfrm::CalibrationLoad::Loaded, 1000},
        {"three rows", Rows(3), RecPlayfrm::CalibrationLoad::Loaded, 3},
        {"decimal commas", "a\r\nb\r\n1000,5 -0,25 12,0\r\n2000,5 0,5 1,0\r\n", RecPlayfrm::CalibrationLoad::Loaded, 2},
        {"header only", Rows(0), RecPlayfrm::CalibrationLoad::TooShort, 0},
        {"more rows than the table", Rows(1005), RecPlayfrm::CalibrationLoad::Loaded, 1001},
        {"one line", "header only\r\n", RecPlayfrm::CalibrationLoad::TooShort, 0},
        {"bad number", "a\r\nb\r\n.5 1 2\r\n", RecPlayfrm::CalibrationLoad::Failed, 0},
    };
    for (const CalibrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_start.filePath("mic.cal");
        WriteRaw(path, Bytes(c.text.begin(), c.text.end()));
        // Index 1000 is seeded with a stale point. A load that ends short of the table must clear
        // it, and a refused file must leave it alone.
        Module1::MicCalibration.Frequency[1000] = 99.0f; // a stale point from an earlier file
        // A snapshot, so a refused file can be shown to leave the point count and the calibrated
        // flag exactly as they were.
        const std::int32_t countBefore = Module1::MicCalibration.PointCount;
        const std::int32_t flagBefore = Module1::NewMeasurementConfig.MicCalibrated;
        EXPECT_EQ(rec->LoadCalibrationFile(path), c.want);
        if (c.want == RecPlayfrm::CalibrationLoad::Loaded) {
            EXPECT_EQ(Module1::MicCalibration.PointCount, c.count);
            EXPECT_EQ(Module1::NewMeasurementConfig.MicCalibrated, 1);
            // Only a file that does not reach index 1000 is expected to have cleared the stale
            // point.
            if (c.count < 1001) {
                EXPECT_EQ(Module1::MicCalibration.Frequency[1000], 0.0f);
            }
        } else {
            // A refused file leaves the loaded calibration as it was.
            EXPECT_EQ(Module1::MicCalibration.PointCount, countBefore);
            EXPECT_EQ(Module1::NewMeasurementConfig.MicCalibrated, flagBefore);
            EXPECT_EQ(Module1::MicCalibration.Frequency[1000], 99.0f);
        }
    }
    WriteRaw(m_start.filePath("mic.cal"), [] {
        const std::string s = Rows(2);
        return Bytes(s.begin(), s.end());
    }());
    ASSERT_EQ(rec->LoadCalibrationFile(m_start.filePath("mic.cal")), RecPlayfrm::CalibrationLoad::Loaded);
    // Rows(2) writes 100 and 101, and storage starts at index 0. Index 1 therefore holds the
    // second data row: 101, 0.5 and -1.25.
    EXPECT_FLOAT_EQ(Module1::MicCalibration.Frequency[1], 101.0f);
    EXPECT_FLOAT_EQ(Module1::MicCalibration.Magnitude[1], 0.5f);
    EXPECT_FLOAT_EQ(Module1::MicCalibration.Phase[1], -1.25f);
    EXPECT_EQ(rec->calibrationName()->text(), "mic.cal");
    EXPECT_EQ(Module1::MicCalibrationPath, m_start.filePath("mic.cal"));

    // The messages of the command, and a cancelled dialog that does nothing.
    Zyl::RecordingMessages messages;
    // The hook lambda cannot capture, so the chosen name is kept in a static. An empty name acts
    // as a cancelled dialog: no message appears and the calibration stays as loaded.
    static QString chosen;
    Zyl::Dialogs().file = [](const Zyl::FileQuestion&) { return chosen; };
    chosen.clear();
    rec->Calibration_Click();
    EXPECT_TRUE(messages.shown().empty());
    EXPECT_EQ(Module1::MicCalibration.PointCount, 2);
    // A two-line file is too short and gives the first message. The missing file gives the second,
    // and both keep the two points loaded before.
    chosen = m_start.filePath("short.cal");
    WriteRaw(chosen, Bytes{'x', '\n'});
    rec->Calibration_Click();
    chosen = m_start.filePath("missing.cal");
    rec->Calibration_Click();
    EXPECT_EQ(messages.texts(), (QStringList{"Calibration File Input Error 1", "Error Opening Calibration File"}));

    // Closing the window keeps the loaded calibration for the next one.
    rec->close();
    // Closing the acquisition window leaves the calibration in the shared module state, ready for
    // the next instance.
    EXPECT_EQ(Module1::MicCalibration.PointCount, 2);
    EXPECT_EQ(Module1::NewMeasurementConfig.MicCalibrated, 1);
}

TEST_F(Frame, MixerQuestionAndVolumeControl)
{
    start();
    QStringList started;
    // The finder knows only "kmix", and the starter records each program it is asked to start and
    // reports success.
    Zyl::SetVolumeControlSeams(
        [](const QString& program) { return program == "kmix" ? QString("/usr/bin/kmix") : QString(); },
        [&started](const QString& exe) {
            started << exe;
            return true;
        });
    // 0 lets the mixer question be asked. The test sets it again before each run that must ask.
    Module1::MixerQuestionAnswer = 0;
    Zyl::RecordingMessages messages;

    // Cancel answers nothing: no answer is stored and no program starts.
    messages.answer(Zyl::MsgAnswer::Cancel);
    Module1::OpenMixer();
    EXPECT_EQ(Module1::MixerQuestionAnswer, 0);
    EXPECT_TRUE(started.isEmpty());

    // No resets the sound card to -1 and SequentialDelaySet to 0, then starts the program the
    // finder returned.
    messages.answer(Zyl::MsgAnswer::No);
    Mixer::Soundcardused = 2;
    Module1::SequentialDelaySet = 1;
    Module1::OpenMixer();
    EXPECT_EQ(Mixer::Soundcardused, -1);
    EXPECT_EQ(Module1::SequentialDelaySet, 0);
    EXPECT_EQ(started, QStringList{"/usr/bin/kmix"});
    // Only two questions appear over the three calls: the cancelled one and the one answered No.
    Module1::OpenMixer(); // remembered: no second question
    ASSERT_EQ(messages.shown().size(), 2u);
    EXPECT_EQ(messages.shown()[0].text, "Test the new ZYL Beta Mixer ?");
    EXPECT_EQ(messages.shown()[0].title, "New ZYL Beta Test Mixer");
    EXPECT_EQ(messages.shown()[0].buttons, Zyl::MsgButtons::YesNoCancel);

    // Resetting the stored answer makes the question come back. Yes opens the mixer tool window
    // instead of a program.
    Module1::MixerQuestionAnswer = 0;
    messages.answer(Zyl::MsgAnswer::Yes);
    Module1::OpenMixer();
    EXPECT_TRUE(Zyl::ToolWindows().get<Mixer>()->isVisible());

    // No known program: the user is told, nothing is started.
    Zyl::SetVolumeControlSeams([](const QString&) { return QString(); },
                               [&started](const QString& exe) {
                                   started << exe;
                                   return true;
                               });
    // With a finder that returns nothing, the default-mixer command starts nothing, tells the
    // user, and hides the mixer.
    messages.clear();
    started.clear();
    Zyl::ToolWindows().get<Mixer>()->DefaultMixer_Click();
    EXPECT_TRUE(started.isEmpty());
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_TRUE(messages.shown()[0].text.startsWith("No volume control program was found."));
    EXPECT_FALSE(Zyl::ToolWindows().get<Mixer>()->isVisible());
    // Restores the real seams and clears the stored answer, so later tests start with the question
    // unasked.
    Zyl::ResetVolumeControlSeams();
    Module1::MixerQuestionAnswer = 0;
}
