// The program on a real X server with a window manager (Xvfb and openbox,
// started by the test on a free display, of the size ZYL_DESKTOP_SCREEN
// gives): where every tool window and panel appears on its first and
// later showings, what an idle program costs, and a
// save through the real file dialog driven by typed keys. What offscreen
// tests cannot see: a window's frame and title bar exist only here, and
// only here does a paint lead to the next one.
// ZYL_GRAB=1 saves screenshots of the display to /tmp/zyl-grab (support/Grab.h).

#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "ui/FileDialogs.h"
#include "ui/HelpWindow.h"
#include "ui/ToolWindow.h"
#include "ui/WindowPlacement.h"

#include "acquisition/ui/RecPlayfrm.h"
#include "document/ViewTable.h"
#include "document/ui/PropertiesForm.h"
#include "overlay/ui/Average.h"
#include "ui/GraphWindowWidget.h"
#include "document/Module1State.h"
#include "overlay/ui/OverlayGraph.h"
#include "platform/velk/VirtualRoom.h"

#include "DesktopFrame.h"
#include "XDesktop.h"
#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"
#include "support/MenuLookup.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <iostream>
#include <map>
#include <set>

namespace {

// The desktop first: the application is made on it.
[[maybe_unused]] const auto* const kDesktop = ZylTest::XDesktop::Install();
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_desktop", ZylTest::AtExit::Delete);

using ZylTest::Framed;
using ZylTest::Grab;
using ZylTest::ProcessCpuSeconds;
using ZylTest::Settle;
using ZylTest::WaitFor;
using ZylTest::WaitFramed;

// A window's frame as its manager has it: the client area and the frame's
// margins (QWidget's own frame geometry may lag behind them for a while).
QRect Global(const QWidget* w)
{
    if (!w->isWindow())
        return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    const QWindow* handle = w->windowHandle();
    return handle && w->isVisible() ? w->geometry().marginsAdded(handle->frameMargins()) : w->frameGeometry();
}

// Keys typed on the real keyboard of the display, to the window that has
// the focus.
void Type(const QStringList& args)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

// What a modal run does in a test: looks at the dialog instead of running it.
std::function<void(QDialog*)> g_modal;

class Desktop : public ZylTest::DesktopFrame {
protected:
    void TearDown() override
    {
        g_modal = nullptr;
        DesktopFrame::TearDown();
    }

    QRect menuBar() const { return Global(m_frame->menuBar()); }

    // Help > Help Topics, once the manager has framed the help window.
    QWidget* showHelp()
    {
        m_frame->HelpTop_Click();
        QWidget* help = m_frame->helpWindow()->window();
        if (help)
            WaitFramed(help);
        return help;
    }

    // The shown windows the frame owns: the tool windows and help.
    QList<QWidget*> ownedWindows() const
    {
        QList<QWidget*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_frame.get() && w->parentWidget() == m_frame.get() && w->isVisible())
                out.append(w);
        return out;
    }
};

// What a tool window must leave in view: the frame's menu and tool bars;
// the window it serves, its title bar with its buttons, its cursor
// read-out (the plot's right 140 of 1200 units) and its plot; the acquisition window's
// title bar and buttons, unless it is the window looked at.
struct Clear {
    std::string what;
    QRect rect;
};

// The shown buttons below a graph window's plot, global; empty for none.
QRect ButtonRow(const QWidget* graph)
{
    QRect row;
    for (const QToolButton* b : graph->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (b->isVisible())
            row |= Global(b);
    return row;
}

QList<Clear> MustStayClear(const ORV_32& frame, const QWidget* looked)
{
    QList<Clear> out{{"the menu bar", Global(frame.menuBar())}};
    for (const QToolBar* bar : frame.findChildren<QToolBar*>())
        if (bar->isVisible())
            out.append({"a tool bar", Global(bar)});
    if (const QMdiSubWindow* sub = frame.mdiArea()->currentSubWindow(); sub && sub->isVisible() && sub->widget()) {
        const QRect whole = Global(sub);
        const std::string name = sub->widget()->windowTitle().toStdString();
        out.append({"the title bar of " + name, QRect(whole.topLeft(), QSize(whole.width(), sub->widget()->y()))});
        if (const auto* graph = dynamic_cast<const Zyl::GraphWindowWidget*>(sub->widget())) {
            const QRect plot = Global(graph->Picture1());
            const int w = plot.width() * 140 / 1200;
            if (graph->Picture1()->isVisible()) {
                out.append({"the read-out of " + name, QRect(plot.right() + 1 - w, plot.top(), w, plot.height())});
                out.append({"the plot of " + name, plot});
            }
            const QRect row = ButtonRow(graph);
            if (!row.isEmpty())
                out.append({"the button row of " + name, row});
        }
    }
    const RecPlayfrm* rec = Zyl::ToolWindows().ifLoaded<RecPlayfrm>();
    if (rec && rec != looked && rec->isVisible()) {
        const QRect whole = Global(rec);
        out.append(
            {"the acquisition window's title bar", QRect(whole.topLeft(), QSize(whole.width(), rec->y() - whole.y()))});
        for (const QPushButton* b : rec->findChildren<QPushButton*>())
            if (b->isVisible())
                out.append({"the acquisition window's " + b->text().toStdString(), Global(b)});
    }
    return out;
}

// True when a window of frame size `size` fits somewhere on `screen`
// clear of every one of `keep`, tried on a grid of 8 px.
bool RoomClearOf(QSize size, const QRect& screen, const QList<Clear>& keep)
{
    for (int y = screen.top(); y + size.height() - 1 <= screen.bottom(); y += 8)
        for (int x = screen.left(); x + size.width() - 1 <= screen.right(); x += 8) {
            const QRect r(QPoint(x, y), size);
            if (std::none_of(keep.begin(), keep.end(), [&r](const Clear& c) { return r.intersects(c.rect); }))
                return true;
        }
    return false;
}

// Every tool window and panel on the desktop as the user opens them, after
// a measurement, an averaging, a new overlay and a long Properties line:
// each showing (the first and later ones) on the screen whole, clear of
// the frame's bars, of the window it serves and of the acquisition
// window's controls; the acquisition window clear of each new window,
// after four measurements and after Window > Cascade.
class Placement : public Desktop {
protected:
    void expectClear(const QWidget* w, const std::string& what)
    {
        // On a loaded desktop the manager may confirm another window's move
        // (or frame this one) only after the showing's place was chosen: the
        // rule looks again a little after the showing, and a window it moves
        // then is where the user finds it. So a window found over something
        // is judged where it rests once those looks are done.
        if (Covering(w))
            Settle(Zyl::ShowingSettledMs);
        const QRect r = Global(w);
        const std::string name = what + " (" + w->objectName().toStdString() + " \"" + w->windowTitle().toStdString() +
                                 "\") at " + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
                                 std::to_string(r.width()) + "x" + std::to_string(r.height());
        const QRect screen = w->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(r)) << name << " off the screen";
        const QList<Clear> keep = MustStayClear(*m_frame, w);
        // Where the screen below the frame's bars has no room for it, the
        // rule's least covering place is all there is.
        const QRect belowBars(QPoint(screen.left(), Zyl::ToolWindowArea(m_frame.get()).top()), screen.bottomRight());
        const bool room = RoomClearOf(r.size(), belowBars, keep);
        // Where only the plot leaves no room, a window covers the plot and
        // keeps off the served window's title bar, buttons and read-out.
        const bool roomBesidePlot = room || RoomClearOf(r.size(), belowBars, WithoutPlot(keep));
        for (const Clear& c : keep) {
            if (room || c.what == "the menu bar" || c.what == "a tool bar" ||
                (roomBesidePlot && !c.what.starts_with("the plot of"))) {
                EXPECT_FALSE(r.intersects(c.rect)) << name << " over " << c.what;
            }
        }
        if (!room) {
            ++m_noRoom;
            std::cout << "no room clear of what it serves" << (roomBesidePlot ? " but its plot" : "") << ": " << name;
            for (const Clear& c : keep)
                if (r.intersects(c.rect))
                    std::cout << "; over " << c.what;
            std::cout << "\n";
        }
        ++m_looked;
    }

    static QList<Clear> WithoutPlot(const QList<Clear>& keep)
    {
        QList<Clear> out;
        for (const Clear& c : keep)
            if (!c.what.starts_with("the plot of"))
                out.append(c);
        return out;
    }

    // True when `w` covers what it must leave in view, as expectClear judges.
    bool Covering(const QWidget* w) const
    {
        const QRect r = Global(w);
        const QRect screen = w->screen()->availableGeometry();
        const QList<Clear> keep = MustStayClear(*m_frame, w);
        const QRect belowBars(QPoint(screen.left(), Zyl::ToolWindowArea(m_frame.get()).top()), screen.bottomRight());
        const bool room = RoomClearOf(r.size(), belowBars, keep);
        const bool roomBesidePlot = room || RoomClearOf(r.size(), belowBars, WithoutPlot(keep));
        return !screen.contains(r) || std::any_of(keep.begin(), keep.end(), [&](const Clear& c) {
            return (room || c.what == "the menu bar" || c.what == "a tool bar" ||
                    (roomBesidePlot && !c.what.starts_with("the plot of"))) &&
                   r.intersects(c.rect);
        });
    }

    // Looks at a window just shown, once its manager has framed it.
    void look(QWidget* w)
    {
        WaitFramed(w);
        expectClear(w, m_state);
        m_seen.insert(w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
    }

    // The windows the frame owns that are shown, the acquisition window
    // aside: looked at and hidden.
    void lookAtShown()
    {
        for (QWidget* w : ownedWindows())
            if (w != Zyl::ToolWindows().ifLoaded<RecPlayfrm>()) {
                look(w);
                w->hide();
            }
    }

    // Every tool window and panel once: the panels from the measurement
    // window `w` (the gating panel of each view, beside its plot), the
    // dialogs by their commands, help, and every other window of the
    // registry shown as it is.
    void showEach(MainGraph* w, const std::string& state)
    {
        SCOPED_TRACE(state);
        m_state = state;
        m_seen.clear();
        g_modal = [this](QDialog* d) {
            d->show();
            look(d);
            d->hide();
        };
        Zyl::Dialogs().modal = [](QDialog* d) { g_modal(d); };
        if (w) {
            for (const Zyl::ViewInfo& view : Zyl::kMeasurementViews) {
                QAction* button = w->action(QString::fromLatin1(view.controls.button));
                ASSERT_NE(button, nullptr) << view.controls.button;
                button->setEnabled(true);
                button->trigger();
                w->action(QStringLiteral("GatingTitle"))->trigger();
                lookAtShown();
            }
            w->action(QStringLiteral("ImpulseBut"))->trigger();
            for (const char* control : {"Prop", "ShowSeqWindow", "Horizontal", "Colors", "SpkrMicDist", "BufferAdjust",
                                        "ToneGen", "Distortion", "Export", "DeviDesigner"}) {
                QAction* a = w->action(QString::fromLatin1(control));
                ASSERT_NE(a, nullptr) << control;
                a->setEnabled(true);
                a->trigger();
                lookAtShown();
            }
        }
        look(showHelp());
        m_frame->helpWindow()->window()->hide();
        for (const QString& name : Zyl::ToolWindows().definedNames()) {
            if (m_seen.count(name) || name == QLatin1String("RecPlayfrm"))
                continue;
            ToolWindow* t = Zyl::ToolWindows().window(name);
            t->show();
            Settle(30);
            if (t->isVisible()) { // one with nothing to act on hides itself
                look(t);
                t->hide();
            }
        }
        // The acquisition window itself, shown again.
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        rec->hide();
        m_frame->FFR_Click();
        look(rec);
    }

    // The acquisition window clear of the window just made current.
    void expectAcquisitionClear(const std::string& after)
    {
        Settle();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        ASSERT_TRUE(rec->isVisible()) << after;
        expectClear(rec, "the acquisition window after " + after);
    }

    std::string m_state;
    std::set<QString> m_seen;
    int m_looked = 0;
    int m_noRoom = 0;
};

TEST_F(Placement, EveryToolWindowAndPanelOnEveryShowingIsClearOfWhatItServes)
{
    SKIP_WITHOUT_DESKTOP();
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) -> QString {
        return question.parent && question.parent->property("zylAnswer").isValid()
                   ? question.parent->property("zylAnswer").toString()
                   : QString();
    };
    MainGraph* first = measure();
    ASSERT_NE(first, nullptr);
    expectAcquisitionClear("a measurement");
    Grab("desktop-measured");
    showEach(first, "first showing, after a measurement");
    showEach(first, "later showing, after a measurement");
    EXPECT_EQ(m_seen.size(), Zyl::ToolWindows().definedNames().size() + 1) << "every tool window and help";

    // File > Save, then File > New Measurement > Average of it twice, Done.
    first->subWindow()->raise();
    m_frame->mdiArea()->setActiveSubWindow(first->subWindow());
    ASSERT_TRUE(first->SaveTitle_Click());
    m_frame->AverageMenu_Click();
    Average* average = Zyl::ToolWindows().get<Average>();
    ASSERT_NE(average, nullptr);
    average->setProperty("zylAnswer", first->FormFileName());
    average->AddFile()->click();
    average->AddFile()->click();
    average->DoneAverage()->click();
    Settle();
    auto* averaged = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
    ASSERT_NE(averaged, first) << "no averaged window";
    ASSERT_EQ(m_frame->mdiArea()->currentSubWindow(), averaged->subWindow());
    expectAcquisitionClear("averaging's Done");
    Grab("desktop-averaged");
    showEach(averaged, "after an averaging");

    m_frame->NewOverlay_Click();
    expectAcquisitionClear("a new overlay");
    Grab("desktop-overlay");
    showEach(nullptr, "after a new overlay");

    // A 200-character line in the last Properties box, and Properties again.
    m_frame->mdiArea()->setActiveSubWindow(first->subWindow());
    g_modal = [](QDialog* d) {
        if (auto* p = qobject_cast<PropertiesForm*>(d)) {
            p->text(9)->setText(QString(200, QLatin1Char('x')));
            p->Close_Click();
        }
    };
    first->action(QStringLiteral("Prop"))->trigger();
    Settle();
    showEach(first, "after a long Properties line");
    Grab("desktop-long-line");

    for (int i = 2; i <= 4; ++i) {
        ASSERT_NE(measure(), nullptr) << "measurement " << i;
        expectAcquisitionClear("measurement " + std::to_string(i));
    }
    Grab("desktop-four-measured");
    m_frame->Arrange(0);
    expectAcquisitionClear("Window > Cascade");
    Grab("desktop-cascaded");
    m_frame->Arrange(1);
    Settle();
    Grab("desktop-tiled");
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    for (QMdiSubWindow* sub : m_frame->mdiArea()->subWindowList())
        EXPECT_FALSE(Global(sub).intersects(Global(rec))) << "the acquisition window over a tile";
    // The frame moved down and made narrow, its menu bar in two rows: the
    // shown tool windows keep below its bars.
    m_frame->move(m_frame->x(), m_frame->y() + 150);
    m_frame->resize(380, m_frame->height() - 150);
    Settle(400);
    Grab("desktop-frame-moved");
    for (const QWidget* t : ownedWindows())
        EXPECT_FALSE(Global(t).intersects(Global(m_frame->menuBar())))
            << t->windowTitle().toStdString() << " over the menu bar of a moved frame";
    std::cout << m_looked << " showings looked at on " << ZylTest::XDesktop::screenSize() << ", " << m_noRoom
              << " of them with no room clear of what they serve\n";
}

// The race a loaded desktop runs: the acquisition window's frame moves
// (its move confirmed late by the manager, or a command moving it) just
// after a tool window's showing chose its place, onto that place. Once
// the manager has framed the new window the rule looks again: the new
// window ends clear of the acquisition window's title bar and buttons.
TEST_F(Placement, AShowingPlacedAgainstAFrameThatMovedSinceEndsClearOfIt)
{
    SKIP_WITHOUT_DESKTOP();
    m_frame->FFR_Click();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    WaitFramed(rec);
    ToolWindow* cd = Zyl::ToolWindows().window(QStringLiteral("CDCalibrationForm"));
    ASSERT_NE(cd, nullptr);
    cd->show();
    const QPoint chosen = Zyl::FrameTopLeft(cd);
    rec->move(chosen + QPoint(40, 40));
    WaitFramed(cd);
    expectClear(cd, "a showing whose place the acquisition window took");
}

// An idle program with measurement and overlay windows open takes no
// processor time worth measuring: nothing paints unless something changed.
TEST_F(Desktop, AnIdleProgramTakesNoProcessorTime)
{
    SKIP_WITHOUT_DESKTOP();
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(measure(), nullptr) << "measurement " << i;
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    m_frame->NewOverlay_Click();
    m_frame->NewOverlay_Click();
    // The share of one core the process takes over `ms` of nothing.
    const auto idleShare = [](int ms) {
        Settle(1000);
        const double before = ProcessCpuSeconds();
        Settle(ms);
        return (ProcessCpuSeconds() - before) * 1000.0 / ms;
    };
    EXPECT_LT(idleShare(20000), 0.05) << "of a core over 20 s, the windows as they opened";
    Grab("desktop-idle");
    m_frame->Arrange(1);
    EXPECT_LT(idleShare(5000), 0.05) << "of a core, the windows tiled";
    Grab("desktop-idle-tiled");
}

// Overlay > Save As through Qt's own dialog, a name typed without its
// extension: the file gets ".oly", and Overlay > Open's list shows it.
TEST_F(Desktop, ASaveThroughTheFileDialogAddsTheExtension)
{
    SKIP_WITHOUT_DESKTOP();
    Zyl::Dialogs().file = [](const Zyl::FileQuestion& question) -> QString {
        if (question.kind == Zyl::FileDialogKind::Open) {
            QWidget* w = question.parent;
            w->setProperty("openFilter", question.filter);
            return QString();
        }
        return Zyl::RunFileDialog(question);
    };
    m_frame->NewOverlay_Click();
    Settle();
    auto* overlay = qobject_cast<OverlayGraph*>(m_frame->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(overlay, nullptr);

    bool typed = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (typed || !dialog || !Framed(dialog))
            return;
        dialog->activateWindow();
        if (!dialog->isActiveWindow())
            return;
        typed = true;
        Grab("desktop-save-dialog");
        Type({"key", "--delay", "40", "ctrl+a"});
        Type({"type", "--delay", "40", "room1"});
        Type({"key", "--delay", "40", "Return"});
    });
    driver.start(50);
    QTimer::singleShot(15000, [] {
        // A dialog nobody could type into ends the test rather than hang it.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    EXPECT_TRUE(overlay->SaveAsTitle_Click());
    driver.stop();
    EXPECT_TRUE(typed) << "the dialog never had the keyboard";
    const QString written = QDir(m_start.path()).filePath(QStringLiteral("room1.oly"));
    EXPECT_TRUE(QFile::exists(written)) << QDir(m_start.path()).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_FALSE(QFile::exists(QDir(m_start.path()).filePath(QStringLiteral("room1"))));

    m_frame->OpenOverlay_Click();
    Settle();
    QString asked;
    for (QWidget* w : QApplication::allWidgets())
        if (w->property("openFilter").isValid())
            asked = w->property("openFilter").toString();
    ASSERT_FALSE(asked.isEmpty()) << "Overlay > Open asked for no file";
    const QStringList listed =
        QDir(m_start.path()).entryList({QStringLiteral("*.") + Zyl::FilterExtension(asked)}, QDir::Files);
    EXPECT_TRUE(listed.contains(QStringLiteral("room1.oly"))) << asked.toStdString();
}

// --- tiles, the served window's buttons, the cascade, Properties' width --

// After each of seven measurements and after Overlay > Open the
// acquisition window keeps off the new window's title bar, read-out and
// button row (X/Y ... Ph, +M ... Col), covering its plot where nothing
// else has room.
TEST_F(Placement, TheAcquisitionWindowLeavesEachNewWindowsButtonsInView)
{
    SKIP_WITHOUT_DESKTOP();
    for (int i = 1; i <= 7; ++i) {
        ASSERT_NE(measure(), nullptr) << "measurement " << i;
        expectAcquisitionClear("measurement " + std::to_string(i));
    }
    Grab("desktop-seven-measured");
    // An older window brought forward from the Window menu.
    for (const int n : {1, 2}) {
        QMenu* menu = ZylTest::MenuTitled(m_frame->menuBar()->actions(), QStringLiteral("&Window"));
        ASSERT_NE(menu, nullptr);
        emit menu->aboutToShow();
        const QString prefix = QStringLiteral("&%1 ").arg(n);
        const auto entries = menu->actions();
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&prefix](const QAction* a) { return a->text().startsWith(prefix); });
        ASSERT_NE(entry, entries.end()) << "Window > " << n;
        (*entry)->trigger();
        ASSERT_EQ(m_frame->mdiArea()->currentSubWindow(), m_frame->mdiArea()->subWindowList().at(n - 1));
        expectAcquisitionClear("Window > " + std::to_string(n));
        Grab(n == 1 ? "desktop-window-1" : "desktop-window-2");
    }

    const QString path = QDir(m_start.path()).filePath(QStringLiteral("room.oly"));
    Zyl::Dialogs().file = [path](const Zyl::FileQuestion&) { return path; };
    m_frame->NewOverlay_Click();
    Settle();
    auto* made = qobject_cast<OverlayGraph*>(m_frame->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(made->SaveAsTitle_Click());
    ASSERT_TRUE(QFile::exists(path));
    m_frame->OpenOverlay_Click();
    Settle();
    auto* opened = qobject_cast<OverlayGraph*>(m_frame->mdiArea()->currentSubWindow()->widget());
    ASSERT_NE(opened, nullptr);
    ASSERT_NE(opened, made) << "Overlay > Open made no window";
    expectAcquisitionClear("Overlay > Open");
    Grab("desktop-overlay-opened");
}

// The mixer, the Device Designer, the averaging and the distance windows
// open before a new measurement, then an older window brought forward:
// the window in front keeps its title bar and button row clear of every
// tool window, and none of these covers another's title bar or buttons.
TEST_F(Placement, ToolWindowsOpenBeforeANewMeasurementLeaveItAndOneAnotherInView)
{
    SKIP_WITHOUT_DESKTOP();
    Zyl::Dialogs().modal = [](QDialog* d) { d->show(); };
    MainGraph* first = measure();
    ASSERT_NE(first, nullptr);
    Zyl::ToolWindows().window(QStringLiteral("Mixer"))->show();
    first->action(QStringLiteral("DeviDesigner"))->trigger();
    m_frame->AverageMenu_Click();
    first->action(QStringLiteral("SpkrMicDist"))->trigger();
    for (QWidget* w : ownedWindows())
        WaitFramed(w);
    ASSERT_EQ(ownedWindows().size(), 5) << "the acquisition window and four more";
    // The window in front's title bar and buttons always; another tool
    // window's title bar and buttons wherever the screen below the frame's
    // bars has room for the window clear of all of them.
    const auto expectApart = [this](const std::string& after) {
        Settle(Zyl::ShowingSettledMs);
        const QMdiSubWindow* sub = m_frame->mdiArea()->currentSubWindow();
        ASSERT_NE(sub, nullptr);
        const auto* graph = dynamic_cast<const Zyl::GraphWindowWidget*>(sub->widget());
        ASSERT_NE(graph, nullptr);
        const QList<Clear> served{{"the title bar of " + graph->windowTitle().toStdString(),
                                   QRect(Global(sub).topLeft(), QSize(sub->width(), graph->y()))},
                                  {"the button row of " + graph->windowTitle().toStdString(), ButtonRow(graph)}};
        std::map<const QWidget*, QList<Clear>> parts;
        for (const QWidget* w : ownedWindows()) {
            const QRect r = Global(w);
            const std::string name = w->windowTitle().toStdString();
            parts[w].append({"the title bar of " + name, QRect(r.topLeft(), QSize(r.width(), w->y() - r.y()))});
            for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
                if (b->isVisible())
                    parts[w].append({"the " + b->text().toStdString() + " button of " + name, Global(b)});
        }
        const QRect screen = m_frame->screen()->availableGeometry();
        const QRect belowBars(QPoint(screen.left(), Zyl::ToolWindowArea(m_frame.get()).top()), screen.bottomRight());
        for (const QWidget* w : ownedWindows()) {
            const QRect r = Global(w);
            const std::string name = w->windowTitle().toStdString() + " after " + after;
            EXPECT_TRUE(screen.contains(r)) << name << " off the screen";
            for (const Clear& c : served)
                EXPECT_FALSE(r.intersects(c.rect)) << name << " over " << c.what;
            QList<Clear> others = served;
            for (const auto& [other, its] : parts)
                if (other != w)
                    others.append(its);
            const bool room = RoomClearOf(r.size(), belowBars, others);
            for (const Clear& c : others)
                if (r.intersects(c.rect)) {
                    if (room)
                        ADD_FAILURE() << name << " over " << c.what << " with room clear of them all";
                    else
                        std::cout << "no room clear of the others: " << name << " over " << c.what << "\n";
                }
        }
    };
    ASSERT_NE(measure(), nullptr);
    expectApart("a new measurement");
    Grab("desktop-tool-windows-measured");
    m_frame->mdiArea()->setActiveSubWindow(first->subWindow());
    expectApart("the first window brought forward");
    Grab("desktop-tool-windows-first");
}

// Window > Tile both ways with the acquisition window open, 4 and 5
// windows (and 6 on the smaller screen): each window's plot shown, at
// least 120 x 60, with its button row inside the tile.
TEST_F(Desktop, TilesHoldTheirPlotsAndButtonRows)
{
    SKIP_WITHOUT_DESKTOP();
    const auto expectInside = [this](const std::string& how) {
        for (QMdiSubWindow* sub : m_frame->mdiArea()->subWindowList()) {
            const auto* graph = dynamic_cast<const Zyl::GraphWindowWidget*>(sub->widget());
            ASSERT_NE(graph, nullptr);
            const QRect inner = Global(graph) & Global(sub);
            const QRect rect = Global(sub);
            const std::string name = graph->windowTitle().toStdString() + " after " + how + ", tile " +
                                     std::to_string(rect.width()) + "x" + std::to_string(rect.height());
            EXPECT_TRUE(graph->Picture1()->isVisible()) << "no plot in " << name;
            const QRect plot = Global(graph->Picture1());
            EXPECT_TRUE(inner.contains(plot)) << "the plot of " << name;
            EXPECT_GE(plot.width(), Zyl::UsablePlot.width()) << name;
            EXPECT_GE(plot.height(), Zyl::UsablePlot.height()) << name;
            const QRect row = ButtonRow(graph);
            EXPECT_FALSE(row.isEmpty()) << "no buttons in " << name;
            EXPECT_TRUE(inner.contains(row)) << "the button row of " << name;
            // The bar keeps the file's name where the path is too long for it.
            const QString file = QFileInfo(graph->windowTitle()).fileName();
            EXPECT_TRUE(sub->windowTitle().endsWith(file)) << sub->windowTitle().toStdString() << " in " << name;
            EXPECT_TRUE(QFileInfo(graph->windowTitle()).isAbsolute()) << "the window's caption stays whole";
        }
    };
    const int most = ZylTest::XDesktop::screenSize() == "1400x1000" ? 6 : 5;
    for (int windows = 1; windows <= most; ++windows) {
        ASSERT_NE(measure(), nullptr) << "measurement " << windows;
        if (windows < 4)
            continue;
        ASSERT_TRUE(Zyl::ToolWindows().get<RecPlayfrm>()->isVisible());
        const std::string count = std::to_string(windows) + " windows";
        m_frame->Arrange(1);
        Settle();
        expectInside("Tile Vertically, " + count);
        Grab(("desktop-tiled-vertically-" + std::to_string(windows)).c_str());
        m_frame->Arrange(2);
        Settle();
        expectInside("Tile Horizontally, " + count);
        Grab(("desktop-tiled-horizontally-" + std::to_string(windows)).c_str());
    }
}

// An older window brought in front, Window > Cascade, then a new
// measurement: it continues the cascade from the window in front, whose
// title bar stays in view.
TEST_F(Desktop, ANewWindowAfterCascadeLeavesTheFrontTitleBarInView)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* first = measure();
    ASSERT_NE(first, nullptr);
    for (int i = 2; i <= 3; ++i)
        ASSERT_NE(measure(), nullptr) << "measurement " << i;
    m_frame->mdiArea()->setActiveSubWindow(first->subWindow());
    m_frame->Arrange(0);
    Settle();
    QMdiSubWindow* front = m_frame->mdiArea()->currentSubWindow();
    ASSERT_EQ(front, first->subWindow());
    const QRect title(Global(front).topLeft(), QSize(front->width(), first->y()));
    MainGraph* next = measure();
    ASSERT_NE(next, nullptr);
    Grab("desktop-cascade-then-new");
    const QRect made = Global(next->subWindow());
    EXPECT_FALSE(made.intersects(title)) << "the new window at " << made.x() << "," << made.y()
                                         << " over the title bar of the one in front at " << title.x() << ","
                                         << title.y();
    EXPECT_GT(made.top(), title.top()) << "the cascade goes on below the window in front";
}

// Properties on a window with short lines after a 200-character line on
// another: as wide as on its first showing, and the long line's showing on
// the screen whole.
TEST_F(Desktop, PropertiesFollowsTheWidthOfItsLinesAtEachShowing)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* longer = measure();
    MainGraph* shorter = measure();
    ASSERT_TRUE(longer && shorter);
    int width = 0;
    std::function<void(PropertiesForm*)> use;
    Zyl::Dialogs().modal = [&](QDialog* d) {
        auto* p = qobject_cast<PropertiesForm*>(d);
        ASSERT_NE(p, nullptr);
        d->show();
        WaitFramed(d);
        // The window's own width: the manager's frame round it is the same
        // at every showing, and Qt may learn of its new size a little late.
        width = d->width();
        EXPECT_TRUE(d->screen()->availableGeometry().contains(Global(d))) << "Properties " << width << " wide";
        if (use)
            use(p);
        p->Close_Click();
    };
    const auto showOn = [this](MainGraph* w) {
        m_frame->mdiArea()->setActiveSubWindow(w->subWindow());
        Settle(50);
        w->action(QStringLiteral("Prop"))->trigger();
        Settle(50);
    };
    showOn(shorter);
    const int fresh = width;
    use = [](PropertiesForm* p) { p->text(9)->setText(QString(200, QLatin1Char('x'))); };
    showOn(longer);
    use = nullptr;
    showOn(longer);
    const int wide = width;
    Grab("desktop-properties-long");
    showOn(shorter);
    Grab("desktop-properties-short");
    EXPECT_GT(wide, fresh) << "the long line widens it";
    EXPECT_EQ(width, fresh) << "after a long line on another window; " << wide << " with it";
}

} // namespace
