// The overlay window in the frame: three measurement files read in the six
// views (grabbed to PNGs), saved and reopened, the command table of its
// menus and buttons (dialog, active window, change mark), the close
// question, and refused files.

#include "OverlayFixtures.h"

#include "app/ORV_32.h"
#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "display/ShownViewPicture.h"
#include "ui/GraphCanvas.h"
#include "ui/OutputCommands.h"
#include "ui/HelpWindow.h"
#include "document/ContextIDs.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "overlay/ui/OverlayGraph.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"
#include "ui/ToolWindow.h"
#include "ui/Windows.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QPrinter>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <memory>

namespace {

// Set up once at static initialization, before any test's SetUp builds widgets; the pointer itself
// is never read.
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_overlay_window", ZylTest::AtExit::Delete);

// Answers for file questions, handed out front first by NextPath, one per question. An empty queue
// yields an empty string, which the tests use as a cancelled dialog, as in the shutdown case and
// the unnamed-save test.
std::deque<QString> g_paths;
// Title of every file question asked, in order, so a test can check which dialog came up and how
// many times it came up.
QStringList g_dialogTitles;
// Object names of the modal dialogs passed to RecordModal, in order; the command table compares
// against these names.
std::vector<QString> g_modals;

// The title is recorded before the queue is checked, so a question answered with nothing still
// counts in g_dialogTitles.
QString NextPath(const Zyl::FileQuestion& question)
{
    g_dialogTitles << question.title;
    if (g_paths.empty())
        return QString();
    QString p = g_paths.front();
    g_paths.pop_front();
    return p;
}

// The dialog is shown and hidden at once, so it is built and displayed without any modal loop
// holding up the test.
void RecordModal(QDialog* dialog)
{
    g_modals.push_back(dialog->objectName());
    dialog->show();
    dialog->hide();
}

// Each test gets a fresh working directory and config directory, a newly built frame, and file,
// modal and printer seams routed to the recorders above.
class OverlayWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Both temporary directories must exist. A failing ASSERT in SetUp ends the test before
        // any widget is made.
        ASSERT_TRUE(m_dir.isValid() && m_config.isValid());
        // Settings written under the XDG config location land in the throwaway directory instead
        // of the user's.
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        // Relative names resolve inside the temporary directory. The close-question test relies on
        // this when it checks that the made-up overlay name was never written there. The previous
        // directory is restored in TearDown.
        QDir::setCurrent(m_dir.path());
        // Set before the frame is constructed, so any dialog shown while the frame is built goes
        // through RecordModal.
        Zyl::Dialogs().modal = &RecordModal;
        frame = new ORV_32;
        frame->resize(1300, 900);
        frame->show();
        // The printer seam answers false by default, so printing produces nothing unless a test
        // swaps it. The picture test does this, pointing the job at a PDF file.
        Zyl::Dialogs().file = &NextPath;
        Zyl::Dialogs().printer = [](QWidget*, Zyl::PrintJob&) { return false; };
        // Cleared after the frame is shown, so anything recorded during construction does not
        // count toward a test's expectations.
        g_paths.clear();
        g_dialogTitles.clear();
        g_modals.clear();
    }
    void TearDown() override
    {
        // Change marks are zeroed so that closing the frame does not put the save question to any
        // overlay. A changed overlay asks "Save … ?" when closed, as the close-question test
        // shows.
        for (OverlayGraph* w : Module1::OverlayWindows.windows())
            w->document().OverlayChanged = 0;
        frame->close();
        delete frame;
        // Flushes deleteLater so the closed windows are actually gone before the registry count is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        // The overlay registry must be empty here; otherwise the next test would start with
        // leftover windows.
        EXPECT_EQ(Module1::OverlayWindows.count(), 0);
        QDir::setCurrent(m_previousDir);
    }

    // Writes a measurement file into the test directory; the default Fixture gives the plain file.
    QString fixture(const QString& name, const OverlayTest::Fixture& f = {})
    {
        return OverlayTest::writeFixture(m_dir.path(), name, f);
    }

    // The new window is read from the registry at index OverlayWindowCount, the newest entry after
    // NewOverlay_Click. EXPECT is used instead of ASSERT because ASSERT cannot be used in a
    // function that returns a value.
    OverlayGraph* newOverlay()
    {
        frame->NewOverlay_Click();
        OverlayGraph* w = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
        EXPECT_NE(w, nullptr);
        return w;
    }

    // Three files: the default one, one with a 2.5 ms echo of negative amplitude, and one at 44.1
    // kHz with a 0.4 ms echo. Their titles are the file names without extension. Each AddCurveBut
    // takes one queued path. Because settings accessors act on the file added last, the third
    // file's 44100 is what GetSampleFrequency reports later.
    OverlayGraph* overlayOfThree()
    {
        OverlayGraph* w = newOverlay();
        OverlayTest::Fixture second;
        second.echoMs = 2.5;
        second.echoAmplitude = -9000;
        OverlayTest::Fixture third;
        third.fs = 44100;
        third.echoMs = 0.4;
        third.echoAmplitude = 6000;
        g_paths = {fixture("near wall.zyl"), fixture("far wall.zyl", second), fixture("corner.zyl", third)};
        for (int i = 0; i < 3; ++i)
            trigger(w, "AddCurveBut");
        EXPECT_EQ(w->CurveCount, 3);
        return w;
    }

    // Actions are looked up by object name. An ASSERT failure here only returns from this helper;
    // the failure is still recorded, and the test goes on.
    static void trigger(OverlayGraph* w, const char* control)
    {
        QAction* a = w->action(QString::fromLatin1(control));
        ASSERT_NE(a, nullptr) << control;
        a->trigger();
    }

    // Constructed before SetUp runs, which is why SetUp can check isValid right away.
    QTemporaryDir m_dir;
    QTemporaryDir m_config;
    ZylTest::DialogSeamGuard m_dialogs;
    QString m_previousDir;
    ORV_32* frame = nullptr;
    // Collects the text of every message shown and returns the answer scripted with answer().
    Zyl::RecordingMessages m_messages;
};

TEST_F(OverlayWindow, ThreeFilesInEveryViewAreDrawnAndGrabbed)
{
    OverlayGraph* w = overlayOfThree();
    // Only the first question is checked; the three AddCurveBut presses ask the same question each
    // time.
    EXPECT_EQ(g_dialogTitles.value(0), QStringLiteral("Add Overlay Measurement"));
    // The overlay sits inside an MDI subwindow. Resizing it gives every grab the same size.
    QMdiSubWindow* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->resize(900, 560);
    QCoreApplication::processEvents();
    // The PNGs go to a fixed folder under the system temp directory, not m_dir, so they outlive
    // the test for viewing.
    const QString out = QDir::temp().filePath(QStringLiteral("zyl_overlay"));
    QDir().mkpath(out);
    // code is the GraphShown value each button sets. Views 1 to 4, 6 and 7 are covered, so 5 never
    // occurs.
    struct View {
        const char* button;
        int code;
        int curves;
    };
    for (const View& v : {View{"ImpulseBut", 1, 3}, View{"LinFreqResp", 2, 3}, View{"LogFreqRespBut", 3, 3},
                          View{"LowFreqBut", 4, 3}, View{"ETCBut", 6, 3}, View{"SNBut", 7, 3}}) {
        SCOPED_TRACE(v.code);
        trigger(w, v.button);
        EXPECT_EQ(w->GraphShown, v.code);
        // Slot 0 of CurrentCurves carries the count, and curves start at slot 1, so slot 2 is the
        // second file added.
        EXPECT_EQ(w->document().CurrentCurves[0].CurveCount, v.curves);
        EXPECT_EQ(w->document().CurrentCurves[2].Title, "far wall");
        EXPECT_EQ(Module1::ExportCurves[0].CurveCount, v.curves);
        // Lets the view repaint before the grab, so each PNG shows the view just selected.
        QCoreApplication::processEvents();
        EXPECT_TRUE(sub->grab().save(QDir(out).filePath(QStringLiteral("overlay_view%1.png").arg(v.code))));
    }
    // In the frame, whose bar shows the overlay's menus.
    EXPECT_TRUE(frame->grab().save(QDir(out).filePath(QStringLiteral("overlay_frame.png"))));
}

TEST_F(OverlayWindow, SavedAndReopenedTheOverlayShowsTheSameCurves)
{
    OverlayGraph* w = overlayOfThree();
    const QString path = QDir(m_dir.path()).filePath("three.oly");
    g_paths = {path};
    // After Save As the caption is the bare path and the change mark is cleared.
    trigger(w, "SaveAsTitle");
    EXPECT_EQ(w->windowTitle(), path);
    EXPECT_EQ(w->document().OverlayChanged, 0);
    const Zyl::Bytes saved = ZylTest::ReadAll(path);
    ASSERT_FALSE(saved.empty());

    g_paths = {path};
    // A reopened overlay gets "File Overlays  " (two spaces) before its path, unlike the caption
    // Save As gives.
    frame->OpenOverlay_Click();
    OverlayGraph* back = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->windowTitle(), QStringLiteral("File Overlays  ") + path);
    EXPECT_EQ(back->CurveCount, 3);
    EXPECT_EQ(back->GraphShown, 1);
    EXPECT_EQ(back->document().CurrentCurves[0].CurveCount, 3);
    // Re-encoding the reopened document yields the saved bytes exactly, so a save and open round
    // trip loses nothing.
    EXPECT_EQ(Overlay::EncodeOverlayFile(back->document()), saved);

    // A damaged file in a fresh window: a message, the window stays empty.
    Zyl::Bytes cut = saved;
    // Truncated to 1000 bytes to give a file the decoder must refuse.
    cut.resize(1000);
    ZylTest::WriteRaw(QDir(m_dir.path()).filePath("cut.oly"), cut);
    m_messages.clear();
    g_paths = {QDir(m_dir.path()).filePath("cut.oly")};
    frame->OpenOverlay_Click();
    // A refused open still creates a window; it just holds no curves, and exactly one message
    // names the file.
    OverlayGraph* refused = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->CurveCount, 0);
    ASSERT_EQ(m_messages.shown().size(), 1u);
    EXPECT_TRUE(m_messages.texts()[0].contains("cut.oly"));

    // Stored floats that are no finite numbers: the file opens with finite
    // curves, and one notice says what was replaced.
    auto damaged = std::make_unique<Overlay::OverlayDocument>();
    // The good bytes are decoded into a separate document, which is then damaged and encoded
    // again, so the file is otherwise valid.
    ASSERT_TRUE(Overlay::DecodeOverlayFile(saved, *damaged).ok);
    // An infinite gate time in the overlay settings, plus a NaN at Level[3] of the second curve in
    // the linear set.
    damaged->OverlayConfig.LinearGateTime = std::numeric_limits<float>::infinity();
    damaged->OverlayCurves[Overlay::LinearSet][1].Level[3] = std::numeric_limits<float>::quiet_NaN();
    const QString nonFinite = QDir(m_dir.path()).filePath("non-finite.oly");
    ZylTest::WriteRaw(nonFinite, Overlay::EncodeOverlayFile(*damaged));
    m_messages.clear();
    g_paths = {nonFinite};
    frame->OpenOverlay_Click();
    OverlayGraph* opened = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->CurveCount, 3);
    EXPECT_TRUE(std::isfinite(opened->document().OverlayConfig.LinearGateTime));
    const CurveRecord& held = opened->document().OverlayCurves[Overlay::LinearSet][1];
    // The NaN is replaced by the value just before it, Level[2].
    EXPECT_EQ(held.Level[3], held.Level[2]);
    ASSERT_EQ(m_messages.shown().size(), 1u);
    // Both replacements are reported in the single message: the setting by name, and the curve
    // values by count.
    EXPECT_TRUE(m_messages.texts()[0].contains("linear gate time")) << m_messages.texts()[0].toStdString();
    EXPECT_TRUE(m_messages.texts()[0].contains("1 curve value stored")) << m_messages.texts()[0].toStdString();
}

namespace {

// Widget whose cursor RecordCursorModal samples.
QWidget* g_cursorWatched = nullptr;
Qt::CursorShape g_cursorDuringModal = Qt::ArrowCursor;

// The cursor is read while the dialog is up, before RecordModal shows and hides it.
void RecordCursorModal(QDialog* dialog)
{
    g_cursorDuringModal = g_cursorWatched->cursor().shape();
    RecordModal(dialog);
}

// Each entry becomes "objectName=text". Separators have neither, so they appear as "=", as the
// menu expectations show.
QStringList EntryNames(QMenu* menu)
{
    QStringList names;
    for (QAction* a : menu->actions())
        names << a->objectName() + QLatin1Char('=') + a->text();
    return names;
}

} // namespace

// The overlay's new-measurement, overlay, buffer and help commands are the
// frame's shared set: the Part's names and captions, and each opens its tool
// window; the distortion's hourglass shows on the overlay window itself.
TEST_F(OverlayWindow, SharedFrameCommands)
{
    // The four entries of the New Measurement submenu, with the captions exactly as the program
    // spells them.
    OverlayGraph* w = newOverlay();
    ASSERT_NE(w->action("NewMeasurementTitle"), nullptr);
    EXPECT_EQ(EntryNames(w->action("NewMeasurementTitle")->menu()),
              QStringList({"FFR=&Normal Tranfer Function", "Distortion=&Distortion", "ToneGen=&Tone Generator",
                           "Average=&Average"}));
    for (const char* control : {"DeviDesigner", "NewOverlay", "OpenOverlay", "BufferAdjust", "HelpTopics"})
        EXPECT_NE(w->action(QString::fromLatin1(control)), nullptr) << control;
    EXPECT_EQ(w->action("DeviDesigner")->text(), "&Device Designer");

    // Modeless commands: loaded() gives an already built tool window or null. The window is hidden
    // first, so isVisible afterwards proves that the command showed it. None of these commands
    // goes through the modal seam.
    const struct {
        const char* control;
        const char* window;
    } modeless[] = {{"FFR", "RecPlayfrm"}, {"DeviDesigner", "DeviceDesigner"}, {"Average", "Average"}};
    for (const auto& c : modeless) {
        SCOPED_TRACE(c.control);
        if (ToolWindow* t = Zyl::ToolWindows().loaded(QString::fromLatin1(c.window)))
            t->hide();
        g_modals.clear();
        trigger(w, c.control);
        EXPECT_TRUE(g_modals.empty());
        ToolWindow* t = Zyl::ToolWindows().loaded(QString::fromLatin1(c.window));
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->isVisible());
        t->hide();
    }

    // The modal seam is swapped only for the Distortion command and restored right after, so later
    // triggers record normally. The wait cursor must be on during the dialog and off after it.
    g_cursorWatched = w;
    Zyl::Dialogs().modal = &RecordCursorModal;
    g_modals.clear();
    trigger(w, "Distortion");
    Zyl::Dialogs().modal = &RecordModal;
    EXPECT_EQ(g_modals, std::vector<QString>{"DistForm"});
    EXPECT_EQ(g_cursorDuringModal, Qt::WaitCursor);
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);

    // The overlay's own New command adds a window, just as the frame's does.
    const int before = Module1::OverlayWindows.count();
    trigger(w, "NewOverlay");
    EXPECT_EQ(Module1::OverlayWindows.count(), before + 1);
}

// The overlay's menu bar in order, each entry by name and caption; none of
// its entries carries a shortcut (Ctrl+O and Ctrl+S belong to the
// measurement window).
TEST_F(OverlayWindow, MenuBarInOrderWithoutShortcuts)
{
    OverlayGraph* w = newOverlay();
    const QList<QAction*> menus = w->menuBar()->actions();
    QStringList titles;
    for (QAction* m : menus)
        titles << m->text();
    // ASSERT, because the loop below indexes menus by position. Only the first six menus are
    // compared; Window and Help are not.
    ASSERT_EQ(titles, QStringList({"&File", "O&verlay", "&Edit", "&View", "&Tools", "&Graphics", "&Window", "&Help"}));
    const QStringList expected[] = {
        {"OpenTitle=&Open", "NewMeasurementTitle=&New Measurement", "DeviDesigner=&Device Designer",
         "CloseTitle=&Close", "=", "SaveTitle=&Save", "SaveAsTitle=S&ave As", "=", "PrintTitle=&Print",
         "Export=&Export Data", "=", "ExitTitle=&Exit"},
        {"NewOverlay=&New", "OpenOverlay=&Open", "AddCurve=&Add Curve"},
        {"Copytitle=&Copy"},
        {"ImpulseTitle=&Impulse Response", "LinearFrequencyResponse=&Linear Frequency Response",
         "EnergyTimeCurves=&ETC", "VoltageTitle=Low Frequency &Response",
         "ImpedanceTitle=Logarthmic &Frequency Response", "LoudspeakeTitle=&Loudspeaker Phase"},
        {"PropertiesTitle=&Properties", "BufferAdjust=&Sound Card Buffer Setting"},
        {"CoOrdinatesTitle=&Co-Ordinates", "ColoursTitle=Colo&urs"},
    };
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        SCOPED_TRACE(titles[i].toStdString());
        EXPECT_EQ(EntryNames(menus[i]->menu()), expected[i]);
        for (QAction* a : menus[i]->menu()->actions())
            EXPECT_TRUE(a->shortcut().isEmpty()) << a->objectName().toStdString();
    }
}

// Every row starts with a second overlay active and the change mark cleared. activates then means
// the command made w the active window, and marksChanged means the command itself set the mark.
TEST_F(OverlayWindow, CommandTable)
{
    OverlayGraph* w = overlayOfThree();
    // The window used as the "other" active window in each row.
    frame->NewOverlay_Click();
    OverlayGraph* other = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
    struct Command {
        const char* control;
        const char* dialog; // "" none
        bool activates;
        bool marksChanged;
    };
    // The two Properties entries open the same form, but only the button marks the overlay
    // changed. The Co-Ordinates and Colours menu items open their dialogs without changing the
    // active window.
    const Command table[] = {
        {"Horizontal", "CoOrdinates", true, false},
        {"GatingBut", "Overlayparms", true, true},
        {"Colors", "ColorForm", true, false},
        {"PropertiesBut", "PropertiesForm", true, true},
        {"PropertiesTitle", "PropertiesForm", true, false},
        {"CoOrdinatesTitle", "CoOrdinates", false, false},
        {"ColoursTitle", "ColorForm", false, false},
        {"LoudspeakeTitle", "", false, false},
        {"SNBut", "", true, false},
        {"ImpulseTitle", "", true, false},
        {"Export", "DataExport", true, false},
        {"ToneGen", "ToneGenerator", false, false},
        {"BufferAdjust", "BufferSetting", false, false},
    };
    for (const Command& c : table) {
        SCOPED_TRACE(c.control);
        Module1::ActiveMeasurementWindow.set(other, &other->graph());
        w->document().OverlayChanged = 0;
        g_modals.clear();
        trigger(w, c.control);
        if (*c.dialog)
            EXPECT_EQ(g_modals, std::vector<QString>{QString::fromLatin1(c.dialog)});
        else
            EXPECT_TRUE(g_modals.empty());
        EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(c.activates ? w : other));
        // Exactly 1 when marked, not just nonzero.
        EXPECT_EQ(w->document().OverlayChanged, c.marksChanged ? 1 : 0);
    }
    // The phase menu item keeps the active window, yet shows the phase view.
    EXPECT_EQ(w->GraphShown, 1);
    // The settings accessors act on the file added last; the two-channel
    // question on the acquisition's template.
    OverlayGraphWindow& g = w->graph();
    // 44100 comes from corner.zyl, the third file added.
    EXPECT_EQ(g.GetSampleFrequency(), 44100);
    // The getter reads FileConfig. The setter writes FileConfig only, so OverlayConfig keeps its
    // 20 ms.
    EXPECT_EQ(g.FLinearGateTime(), 20.0f);
    g.SLinearGateTime(7.0f);
    EXPECT_EQ(w->document().FileConfig.LinearGateTime, 7.0f);
    EXPECT_EQ(w->document().OverlayConfig.LinearGateTime, 20.0f);
    // The two-channel answer comes from the new-measurement template, not from any overlay file.
    Module1::NewMeasurementConfig.TwoChannel = 0;
    EXPECT_EQ(g.FetchFormConfigTwoChannel(), 0);
    // The curve count is returned as text.
    EXPECT_EQ(g.GetCurveCount(), QStringLiteral("3"));
    EXPECT_EQ(g.GetTitle(1), QStringLiteral("near wall"));
    EXPECT_EQ(dynamic_cast<OverlayGraphWindow*>(Module1::ActiveMeasurementWindow.graph()) != nullptr, true);
}

TEST_F(OverlayWindow, ViewButtonsOfLowFrequencyAndOneChannelFilesStayDisabled)
{
    OverlayGraph* w = newOverlay();
    // With no file added there is nothing to measure anew, so the command starts disabled.
    EXPECT_FALSE(w->action("MeasNewCurve")->isEnabled());
    OverlayTest::Fixture low;
    // dsf 64 makes the low-frequency file. The mono file has twoChannel 0; full.zyl uses the
    // defaults.
    low.dsf = 64;
    OverlayTest::Fixture mono;
    mono.twoChannel = 0;
    g_paths = {fixture("low.zyl", low), fixture("mono.zyl", mono), fixture("full.zyl")};
    trigger(w, "AddCurve");
    EXPECT_TRUE(w->action("MeasNewCurve")->isEnabled());
    // With no active window, MeasNewCurve opens OverlayUpdate and makes this overlay the active
    // one.
    Module1::ActiveMeasurementWindow.clear();
    trigger(w, "MeasNewCurve");
    EXPECT_EQ(g_modals, std::vector<QString>{QStringLiteral("OverlayUpdate")});
    EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
    // After the low-frequency file, the linear and ETC views are disabled.
    EXPECT_FALSE(w->action("LinFreqResp")->isEnabled());
    EXPECT_FALSE(w->action("ETCBut")->isEnabled());
    trigger(w, "AddCurve");
    // The mono file turns MeasNewCurve off again and disables SN.
    EXPECT_FALSE(w->action("MeasNewCurve")->isEnabled());
    EXPECT_FALSE(w->action("SNBut")->isEnabled());
    trigger(w, "AddCurve");
    // Adding the full file enables nothing again: a view stays off once any file added lacks it.
    // Impulse stays on throughout.
    for (const char* c : {"LinFreqResp", "ETCBut", "SNBut"})
        EXPECT_FALSE(w->action(c)->isEnabled()) << c;
    EXPECT_TRUE(w->button("ImpulseBut")->isEnabled());
}

TEST_F(OverlayWindow, TheCloseQuestionSavesAsksOrStays)
{
    OverlayGraph* w = overlayOfThree();
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    // Cancel on the save question keeps the subwindow open.
    m_messages.answer(Zyl::MsgAnswer::Cancel);
    EXPECT_FALSE(sub->close());
    EXPECT_EQ(m_messages.texts().value(0), QStringLiteral("Save ") + w->FileName + QStringLiteral(" ?"));

    const QString path = QDir(m_dir.path()).filePath("closing.oly");
    g_paths = {path};
    // Yes asks for a name with "Save Overlay"; the written file is larger than an empty overlay
    // because it holds three curves.
    m_messages.answer(Zyl::MsgAnswer::Yes);
    g_dialogTitles.clear();
    EXPECT_TRUE(sub->close());
    EXPECT_EQ(g_dialogTitles, QStringList{QStringLiteral("Save Overlay")});
    EXPECT_EQ(ZylTest::ReadAll(path).size() > Overlay::EmptyOverlayFileBytes, true);

    // File > Save of a new overlay: the name the program gave it is no
    // file, so Save asks for one as Save As does, starting from that name.
    // A name typed without its extension is saved as an overlay file, which
    // Overlay > Open lists; from then on Save writes there, asking before
    // it replaces it.
    OverlayGraph* n = newOverlay();
    const QString madeUp = n->FileName;
    ASSERT_TRUE(madeUp.startsWith(QStringLiteral("NewOverlay ")));
    // Static, because the seam takes a lambda without captures, which can only reach static or
    // global names.
    static Zyl::FileQuestion asked;
    static QString answer;
    answer = QDir(m_dir.path()).filePath("room");
    // Answered as Qt's dialog does, which completes a name by its filter.
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) {
        asked = question;
        // Appends the filter's extension, so "room" becomes room.oly.
        return Zyl::WithFilterExtension(answer, question.filter);
    };
    trigger(n, "SaveTitle");
    EXPECT_EQ(asked.title, QStringLiteral("Save Overlay"));
    EXPECT_EQ(asked.preset, madeUp);
    const QString saved = QDir(m_dir.path()).filePath("room.oly");
    // The new overlay has no curves, so it is written at the empty-file size.
    EXPECT_EQ(ZylTest::ReadAll(saved).size(), Overlay::EmptyOverlayFileBytes);
    EXPECT_FALSE(QFile::exists(QDir(m_dir.path()).filePath(madeUp)));
    EXPECT_EQ(n->FileName, saved);
    EXPECT_EQ(n->windowTitle(), saved);
    // Cleared before Overlay > Open; only the question Open asks is examined.
    answer.clear();
    frame->OpenOverlay_Click();
    EXPECT_EQ(asked.title, QStringLiteral("Open Overlay File"));
    EXPECT_TRUE(QDir(m_dir.path())
                    .entryList({QStringLiteral("*.") + Zyl::FilterExtension(asked.filter)})
                    .contains(QStringLiteral("room.oly")));
    asked = {};
    m_messages.clear();
    // Once the window has its file, Save asks only about overwriting. No leaves the file as it
    // was.
    m_messages.answer(Zyl::MsgAnswer::No);
    trigger(n, "SaveTitle");
    EXPECT_TRUE(asked.title.isEmpty()) << "no dialog once the window has its file";
    EXPECT_EQ(m_messages.texts().value(0), saved + QStringLiteral(" Already Exists, Overwrite ?"));
    // Back to the queued answers for the rest of the test.
    Zyl::Dialogs().file = &NextPath;

    // Save As onto an existing file: Cancel asks for a name again, No
    // writes nothing and keeps the caption.
    const QString other = QDir(m_dir.path()).filePath("other.oly");
    // Cancel on the overwrite question for closing.oly asks again, which takes other.oly. Two
    // questions are asked in total, and other.oly is written and becomes the caption.
    g_paths = {path, other};
    g_dialogTitles.clear();
    m_messages.clear();
    m_messages.answer(Zyl::MsgAnswer::Cancel);
    trigger(n, "SaveAsTitle");
    EXPECT_EQ(g_dialogTitles.size(), 2);
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(n->windowTitle(), other);
    // No on overwriting closing.oly leaves its bytes and the caption other.oly unchanged.
    g_paths = {path};
    m_messages.answer(Zyl::MsgAnswer::No);
    const auto before = ZylTest::ReadAll(path);
    trigger(n, "SaveAsTitle");
    EXPECT_EQ(ZylTest::ReadAll(path), before);
    EXPECT_EQ(n->windowTitle(), other);

    // At shutdown a cancelled save dialog closes the overlay unsaved.
    n->document().OverlayChanged = 1;
    g_paths.clear();
    m_messages.answer(Zyl::MsgAnswer::Yes);
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(Module1::OverlayWindows.count(), 0);
}

TEST_F(OverlayWindow, ThePictureCarriesTheOverlaysLegendAndIsTheSameAtEverySize)
{
    using Kind = Zyl::RecordingSurface::Kind;
    OverlayGraph* w = overlayOfThree();
    w->document().FormInfo[9] = "Info nine";
    struct View {
        const char* button;
        bool psycho;
        // With nullptr, the loop instead checks that no "Gate Time: 20 ms" text is drawn.
        const char* gate; // nullptr: no gate lines
    };
    for (const View& v :
         {View{"LinFreqResp", false, "Gate Window:Rectangular"},
          View{"LogFreqRespBut", false, "Gate Window:Rectangular"}, View{"LogFreqRespBut", true, nullptr},
          View{"ETCBut", false, nullptr}, View{"SNBut", false, "Gate Window:Rectangular"}}) {
        SCOPED_TRACE(std::string(v.button) + (v.psycho ? " psycho" : ""));
        w->document().OverlayConfig.PsycOnOff = v.psycho ? 1 : 0;
        trigger(w, v.button);
        Zyl::RecordingSurface surface;
        Zyl::DrawShownViewPicture(surface, w->pictureSource(), Module1::ColourTable);
        for (int i = 1; i <= 10; ++i) {
            const std::string line = w->document().FormInfo[static_cast<std::size_t>(i)];
            if (line.find_first_not_of(' ') == std::string::npos)
                continue;
            const auto* item = surface.findText(line);
            ASSERT_NE(item, nullptr) << line;
            EXPECT_EQ(item->points[0], QPoint(1210, 220 + 50 * i));
        }
        const auto* first = surface.findText("near wall");
        const auto* second = surface.findText("far wall");
        const auto* third = surface.findText("corner");
        ASSERT_TRUE(first && second && third);
        // The first two titles share the column at x 100 (y 5 and 35); the third starts the next
        // column at x 300.
        EXPECT_EQ(first->points[0], QPoint(100, 5));
        EXPECT_EQ(second->points[0], QPoint(100, 35));
        EXPECT_EQ(third->points[0], QPoint(300, 5));
        if (v.gate)
            EXPECT_NE(surface.findText(v.gate), nullptr);
        else
            EXPECT_EQ(surface.findText("Gate Time: 20 ms"), nullptr);
        // One polyline per curve, three in all.
        EXPECT_EQ(surface.itemsOf(Kind::Polyline).size(), 3u);
    }
    w->document().OverlayConfig.PsycOnOff = 0;

    // Edit > Copy: SVG and bitmap, the same whatever the window's size.
    trigger(w, "LinFreqResp");
    // The clipboard is cleared first, so data left from an earlier copy cannot pass the checks.
    auto copied = [&] {
        QGuiApplication::clipboard()->clear();
        trigger(w, "Copytitle");
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        EXPECT_TRUE(data && data->hasFormat(Zyl::SvgMimeType) && data->hasImage());
        return std::make_pair(data->data(Zyl::SvgMimeType), qvariant_cast<QImage>(data->imageData()));
    };
    const auto [svg, image] = copied();
    EXPECT_TRUE(svg.contains("near wall"));
    // The bitmap has a fixed 1600×1200 size. After resizing the subwindow, both formats must come
    // out identical.
    EXPECT_EQ(image.size(), QSize(1600, 1200));
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    sub->resize(500, 330);
    QCoreApplication::processEvents();
    const auto [svg2, image2] = copied();
    EXPECT_EQ(image2, image);
    EXPECT_EQ(svg2, svg);

    // File > Print to a PDF file, its page rendered to look at.
    const QString out = QDir::temp().filePath(QStringLiteral("zyl_overlay"));
    QDir().mkpath(out);
    // Static for the same reason as above: the printer seam lambda has no captures.
    static QString pdf;
    pdf = QDir(out).filePath("overlay_print.pdf");
    // Removed first, so the exists check below proves this print wrote the file.
    QFile::remove(pdf);
    Zyl::Dialogs().printer = [](QWidget*, Zyl::PrintJob& job) {
        job.pdfFile = pdf;
        return true;
    };
    trigger(w, "PrintTitle");
    ASSERT_TRUE(QFile::exists(pdf));
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // The skip comes after the PDF check, so only the rendering to PNG is optional.
    if (pdftoppm.isEmpty())
        GTEST_SKIP() << "pdftoppm (poppler-utils) missing: page not rendered";
    EXPECT_EQ(
        QProcess::execute(pdftoppm, {"-png", "-r", "50", "-singlefile", pdf, QDir(out).filePath("overlay_print")}), 0);
}

TEST_F(OverlayWindow, EightCurvesMakeFourLegendColumnsInTheirColours)
{
    OverlayGraph* w = newOverlay();
    const QString file = fixture("room.zyl");
    // The same file added eight times gives eight curves titled "room".
    for (int i = 0; i < 8; ++i) {
        g_paths = {file};
        trigger(w, "AddCurveBut");
    }
    ASSERT_EQ(w->CurveCount, 8);
    trigger(w, "LinFreqResp");
    Zyl::RecordingSurface surface;
    Zyl::RenderParameters params;
    params.colours = Module1::ColourTable;
    // The renderer is driven directly with view 2 rather than through the window's picture.
    params.graphShown = 2;
    Zyl::GraphRenderer renderer(surface, params);
    renderer.DrawLegend(w->document().CurrentCurves);
    int titles = 0;
    for (const auto& item : surface.itemsOf(Zyl::RecordingSurface::Kind::Text)) {
        if (item.text != "room")
            continue;
        ++titles;
        const int i = titles;
        // Two titles per column, 200 apart. For i=1: (100, 5); i=2: (100, 40); i=3: (300, 5); i=8:
        // (700, 40).
        EXPECT_EQ(item.points[0], QPoint(200 * ((i + 1) / 2) - 100, i % 2 == 1 ? 5 : 40)) << i;
        // Curve i takes ColourTable entry i + 2, so curve 1 uses entry 3.
        EXPECT_EQ(item.colour, Zyl::TableColour(Module1::ColourTable[static_cast<std::size_t>(i + 2)])) << i;
    }
    EXPECT_EQ(titles, 8);
}

// Records each context ID asked for; close does nothing.
class RecordingHelp : public ContextIDs::HelpViewer {
public:
    void showContext(std::int32_t context) override { contexts.push_back(context); }
    void close() override {}
    std::vector<std::int32_t> contexts;
};

TEST_F(OverlayWindow, SaveOfAnOverlayWithoutAFileAsksForAName)
{
    // Overlay > Open cancelled, and Overlay > Open of a damaged file: a
    // window without a file.
    const QString damaged = QDir(m_dir.path()).filePath("damaged.oly");
    // 100 bytes of value 7, which the overlay decoder refuses.
    ZylTest::WriteRaw(damaged, Zyl::Bytes(100, 7));
    // An empty answer cancels the Open. Either way a window without a file is left.
    for (const QString& opened : {QString(), damaged}) {
        SCOPED_TRACE(opened.toStdString());
        g_paths = {opened};
        frame->OpenOverlay_Click();
        OverlayGraph* w = Module1::OverlayWindows.item(Module1::OverlayWindowCount);
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->FileName.trimmed().isEmpty());
        m_messages.clear();
        // Cancelled: nothing written, nothing said.
        g_dialogTitles.clear();
        // The queue was used up by Open, so this Save question is cancelled.
        trigger(w, "SaveTitle");
        EXPECT_EQ(g_dialogTitles, QStringList{QStringLiteral("Save Overlay")});
        EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('\n').toStdString();
        // A name given: written there, and the window takes it.
        const QString path = QDir(m_dir.path()).filePath(opened.isEmpty() ? "named.oly" : "named again.oly");
        g_paths = {path};
        trigger(w, "SaveTitle");
        EXPECT_TRUE(m_messages.texts().isEmpty()) << m_messages.texts().join('\n').toStdString();
        // The overlay holds no curves, so the file has the empty size.
        EXPECT_EQ(ZylTest::ReadAll(path).size(), Overlay::EmptyOverlayFileBytes);
        EXPECT_EQ(w->FileName, path);
        EXPECT_EQ(w->windowTitle(), path);
    }
}

TEST_F(OverlayWindow, HelpByViewAndFileOpenOfARefusedFile)
{
    OverlayGraph* w = newOverlay();
    RecordingHelp help;
    // Each view code maps to one help context: 1→640, 2→710, 3→810, 4→720, 6→500, 7→760.
    ContextIDs::SetHelpViewer(&help);
    for (int code : {1, 2, 3, 4, 6, 7}) {
        w->ShowView(code);
        trigger(w, "HelpTopics");
    }
    // Restored before the check, so no viewer pointer to the local object outlives this scope.
    ContextIDs::SetHelpViewer(frame->helpWindow());
    EXPECT_EQ(help.contexts, (std::vector<std::int32_t>{640, 710, 810, 720, 500, 760}));

    // A file the measurement reader refuses: its message, and no window.
    const QString bad = QDir(m_dir.path()).filePath("bad.zyl");
    // The measurement reader refuses these 100 bytes with "Error 2951".
    ZylTest::WriteRaw(bad, Zyl::Bytes(100, 7));
    const int windows = Module1::MeasurementWindows.count();
    g_paths = {bad};
    trigger(w, "OpenTitle");
    // Flushes deleteLater, so any window discarded during the refused open is gone before
    // counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_messages.texts().value(0), QStringLiteral("Error 2951"));
    EXPECT_EQ(Module1::MeasurementWindows.count(), windows);
    // A good one opens in a measurement window.
    g_paths = {fixture("good.zyl")};
    trigger(w, "OpenTitle");
    EXPECT_EQ(Module1::MeasurementWindows.count(), windows + 1);
}

} // namespace
