// The program's keys and fixed borders on a real X server with a window
// manager (Xvfb and openbox, started by the test, of the size
// ZYL_DESKTOP_SCREEN gives), typed and clicked through the display's own
// keyboard and mouse (XTest, with the server's key repeat): a held arrow
// key's pace, the frame's menu keys from a tool window, Escape during a
// sequential series, help above the frame after clicks into it, and the
// windows whose border the manager may neither resize nor maximise.

#include "app/ORV_32.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "acquisition/ui/SeqForm.h"
#include "acquisition/AudioModule.h"
#include "document/Module1State.h"
#include "document/ui/MainGraph.h"
#include "document/ui/PropertiesForm.h"
#include "platform/velk/VirtualRoom.h"
#include "ui/GraphCanvas.h"
#include "ui/HelpWindow.h"
#include "ui/ToolWindow.h"

#include "DesktopFrame.h"
#include "XDesktop.h"
#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

[[maybe_unused]] const auto* const kDesktop = ZylTest::XDesktop::Install();
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_desktop_keys", ZylTest::AtExit::Delete);

using ZylTest::Grab;
using ZylTest::ProcessCpuSeconds;
using ZylTest::Settle;
using ZylTest::WaitFor;
using ZylTest::WaitFramed;

// Makes `w` the active window, as a click on it would.
bool Activate(QWidget* w)
{
    w->activateWindow();
    w->raise();
    return WaitFor([w] { return w->isActiveWindow(); }, 5000);
}

// A program of the display's (xdotool, xprop): its exit code and output.
int RunProgram(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.start(program, args);
    // The event loop runs meanwhile: the program's keys reach the windows.
    if (!WaitFor([&p] { return p.state() == QProcess::NotRunning; }, 10000))
        p.kill();
    p.waitForFinished(1000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QString Property(const QWidget* w, const char* name)
{
    QString out;
    RunProgram(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w->winId()), QString::fromLatin1(name)},
               &out);
    return out;
}

// The manager's clients bottom to top (_NET_CLIENT_LIST_STACKING).
QList<WId> Stacking()
{
    QString out;
    RunProgram(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}, &out);
    QList<WId> ids;
    for (const QString& part : out.mid(out.indexOf(QLatin1Char('#')) + 1).split(QLatin1Char(','))) {
        bool ok = false;
        const WId id = part.trimmed().toULongLong(&ok, 0);
        if (ok)
            ids.append(id);
    }
    return ids;
}

// A click of the display's mouse at a global point.
void Click(const QPoint& at)
{
    EXPECT_EQ(
        RunProgram(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()),
                                               QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}),
        0);
}

class DesktopKeys : public ZylTest::DesktopFrame {
protected:
    // The window's border is the manager's to keep at its size: its size
    // hints say one size, the manager offers no resize or maximise, and a
    // resize asked through the X server leaves it as it was.
    void expectFixed(QWidget* w, const std::string& what)
    {
        SCOPED_TRACE(what);
        WaitFramed(w);
        const QSize size = w->size();
        const QString hints = Property(w, "WM_NORMAL_HINTS");
        const QString sizeText = QStringLiteral("%1 by %2").arg(size.width()).arg(size.height());
        EXPECT_TRUE(hints.contains(QStringLiteral("program specified minimum size: ") + sizeText))
            << hints.toStdString();
        EXPECT_TRUE(hints.contains(QStringLiteral("program specified maximum size: ") + sizeText))
            << hints.toStdString();
        const QString actions = Property(w, "_NET_WM_ALLOWED_ACTIONS");
        EXPECT_TRUE(actions.contains(QStringLiteral("_NET_WM_ACTION_MOVE"))) << actions.toStdString();
        for (const char* refused :
             {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
            EXPECT_FALSE(actions.contains(QString::fromLatin1(refused))) << refused << ": " << actions.toStdString();
        EXPECT_EQ(RunProgram(QStringLiteral("xdotool"),
                             {QStringLiteral("windowsize"), QString::number(w->winId()),
                              QString::number(size.width() + 300), QString::number(size.height() + 200)}),
                  0);
        Settle(400);
        EXPECT_EQ(w->size(), size) << "resized through the X server";
        w->showMaximized();
        Settle(400);
        EXPECT_EQ(w->size(), size) << "maximised";
        w->showNormal();
        Settle();
    }
};

// The right arrow held down on the display's keyboard for 2.5 s: the X
// server's own repeat, and the repeat as X delivers it to many programs, a
// release and at once a press of the same key, every 40 ms. The cursor
// keeps its pace from the first press, 20 pixels a second (50 in 2.5 s).
TEST_F(DesktopKeys, AHeldArrowKeyMovesTheCursorAtItsPace)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    ASSERT_TRUE(Activate(m_frame.get()));
    GraphCanvas* canvas = w->canvas();
    canvas->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(WaitFor([canvas] { return canvas->hasFocus(); }, 5000));

    // The press 5 ms after the release: too late for Qt to see the pair in
    // its queue and flag it as a repeat.
    QStringList releasedAndPressed{QStringLiteral("keydown"), QStringLiteral("Right")};
    for (int i = 0; i < 75; ++i)
        releasedAndPressed << QStringLiteral("sleep") << QStringLiteral("0.035") << QStringLiteral("keyup")
                           << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("Right")
                           << QStringLiteral("sleep") << QStringLiteral("0.005") << QStringLiteral("keydown")
                           << QStringLiteral("--delay") << QStringLiteral("0") << QStringLiteral("Right");
    releasedAndPressed << QStringLiteral("keyup") << QStringLiteral("Right");
    const struct {
        const char* name;
        QStringList keys;
    } cases[] = {
        {"the server's repeat",
         {QStringLiteral("keydown"), QStringLiteral("Right"), QStringLiteral("sleep"), QStringLiteral("2.5"),
          QStringLiteral("keyup"), QStringLiteral("Right")}},
        {"a release and a press every 40 ms", releasedAndPressed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const float start = canvas->cursor().state().CursorX;
        // Where the cursor is 2.5 s after xdotool starts (the first press
        // comes a little after that): still the slow phase.
        float at2500 = start;
        int ticks = 0;
        QTimer::singleShot(2500, Qt::PreciseTimer, canvas, [&] {
            at2500 = canvas->cursor().state().CursorX;
            ticks = canvas->cursor().state().CursorTicks;
        });
        ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), c.keys), 0);
        Settle(300);
        const float moved = at2500 - start;
        std::cout << c.name << " on " << ZylTest::XDesktop::screenSize() << ": the cursor moved " << moved
                  << " px in the first 2.5 s (" << ticks << " ticks)\n";
        EXPECT_GE(moved, 40.0f);
        EXPECT_EQ(canvas->cursor().state().KeyCursorActive, 0) << "the key's last release ends the key mode";
        // Back to the left end for the next case.
        canvas->cursor().state().CursorX = start;
    }
}

// Alt+F with the acquisition window active opens the frame's File menu, as
// it does from the frame; the acquisition window's own keys stay its own.
TEST_F(DesktopKeys, TheFramesMenuKeysWorkFromAToolWindow)
{
    SKIP_WITHOUT_DESKTOP();
    m_frame->FFR_Click();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    ASSERT_NE(rec, nullptr);
    WaitFramed(rec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        ASSERT_TRUE(Activate(rec));
        ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+f")}), 0);
        const bool opened = WaitFor(
            [] {
                const auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                return menu && menu->title() == QStringLiteral("&File");
            },
            5000);
        EXPECT_TRUE(opened) << "no File menu";
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        Settle();
    }
}

// The acquisition window and Properties keep the size their controls ask
// for: Properties at each showing, after a long line and after short ones.
TEST_F(DesktopKeys, FixedBordersCannotBeResizedOrMaximised)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    expectFixed(Zyl::ToolWindows().get<RecPlayfrm>(), "the acquisition window");

    auto* properties = qobject_cast<PropertiesForm*>(Zyl::ToolWindows().window(QStringLiteral("PropertiesForm")));
    ASSERT_NE(properties, nullptr);
    properties->show();
    expectFixed(properties, "Properties, first showing");
    properties->text(8)->setText(QString(120, QLatin1Char('x')));
    properties->Close_Click();
    properties->show();
    expectFixed(properties, "Properties after a long line");
    properties->text(8)->setText(QStringLiteral("short"));
    properties->Close_Click();
    properties->show();
    expectFixed(properties, "Properties after short lines");
    properties->hide();

    // The overlay's curve browser and the noise-shaping window.
    m_frame->NewOverlay_Click();
    Settle();
    for (const char* name : {"Overlayparms", "PSDForm"}) {
        ToolWindow* tool = Zyl::ToolWindows().window(QString::fromLatin1(name));
        ASSERT_NE(tool, nullptr) << name;
        tool->show();
        expectFixed(tool, tool->windowTitle().toStdString());
        EXPECT_EQ(tool->minimumSize(), tool->maximumSize()) << name;
        tool->hide();
    }
}

// Escape on the display's keyboard during a continuous series on one
// measurement window ends the series as the sequential window's close
// does: within 2 s the program is idle, the device free for the
// acquisition window's Start and no busy pointer left. Seq on the other
// window then opens a controller of that window's, and neither window's
// measurement changes while it is open or after.
TEST_F(DesktopKeys, EscapeEndsASeriesAndTheNextSeqServesItsOwnWindow)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* first = measure();
    MainGraph* second = measure();
    ASSERT_TRUE(first && second);
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    rec->hide();
    // Noise of its own in every take, so that any take shows in the data.
    Velk::VirtualRoomSettings noisy = ZylTest::QuietRoom(700);
    noisy.microphoneNoiseRms = 20.0;
    Velk::SetVirtualRoomSettings(noisy);
    const auto samples = [](MainGraph* w) { return w->document().SystemSamples; };
    const std::vector<std::int16_t> firstBefore = samples(first);

    // Inside the controller's modal run: Continuous, a few takes, Escape.
    QElapsedTimer sinceEscape;
    QTimer::singleShot(0, [&] {
        SeqForm* seq = Zyl::ToolWindows().ifLoaded<SeqForm>();
        ASSERT_NE(seq, nullptr);
        WaitFramed(seq);
        seq->startButton()->click();
        ASSERT_TRUE(WaitFor([seq] { return seq->processedTakes() >= 3; }));
        Grab("seq-series");
        ASSERT_TRUE(Activate(seq));
        ASSERT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        sinceEscape.start();
    });
    second->ShowSequentialWindow();
    ASSERT_TRUE(sinceEscape.isValid()) << "the series never reached its Escape";
    const ToolWindow* shown = Zyl::ToolWindows().loaded(QStringLiteral("SeqForm"));
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_TRUE(WaitFor([] { return ZylTest::AudioIdle() && AudioModule::CurrentRun() == 0; }, 2000))
        << "the device is still busy";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer outlived the series";
    Settle(static_cast<int>(std::max<qint64>(0, 1000 - sinceEscape.elapsed())));
    const std::vector<std::int16_t> secondAfter = samples(second);
    const double before = ProcessCpuSeconds();
    Settle(1000);
    const double share = ProcessCpuSeconds() - before;
    std::cout << "from 1 to 2 s after Escape on " << ZylTest::XDesktop::screenSize() << " the program took "
              << share * 100.0 << " % of a core\n";
    EXPECT_LT(share, 0.10);
    EXPECT_EQ(samples(second), secondAfter) << "the series ran on";
    EXPECT_EQ(samples(first), firstBefore);

    rec->show();
    WaitFramed(rec);
    rec->startButton()->click();
    EXPECT_TRUE(Module1::RecordBusy != 0 || AudioModule::CurrentRun() != 0) << "Start was refused";
    EXPECT_TRUE(WaitFor([] { return ZylTest::AudioIdle(); }));
    rec->hide();

    // Seq on the other window: its own controller, the other window left.
    bool looked = false;
    QTimer::singleShot(0, [&] {
        SeqForm* seq = Zyl::ToolWindows().ifLoaded<SeqForm>();
        ASSERT_NE(seq, nullptr);
        WaitFramed(seq);
        EXPECT_EQ(seq->target(), static_cast<MeasurementGraphWindow*>(first));
        EXPECT_TRUE(seq->startButton()->isEnabled());
        EXPECT_FALSE(seq->runsOnLabel()->isVisible());
        Settle(300);
        Grab("seq-next");
        EXPECT_EQ(samples(first), firstBefore);
        EXPECT_EQ(samples(second), secondAfter);
        looked = true;
        ASSERT_TRUE(Activate(seq));
        EXPECT_EQ(RunProgram(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Escape")}), 0);
        if (seq->isVisible()) // Escape did not come through: end the run anyway
            seq->close();
    });
    first->ShowSequentialWindow();
    EXPECT_TRUE(looked);
    Settle();
    EXPECT_EQ(samples(first), firstBefore);
    EXPECT_EQ(samples(second), secondAfter);
}

// Help stays above the frame: a click into a measurement window's plot
// and one into the frame's empty area raise the frame, and help with it.
TEST_F(DesktopKeys, HelpStaysAboveTheFrameAfterClicksIntoIt)
{
    SKIP_WITHOUT_DESKTOP();
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    m_frame->HelpTop_Click();
    QWidget* help = m_frame->helpWindow()->window();
    ASSERT_NE(help, nullptr);
    WaitFramed(help);

    // A point of the frame's area that no window covers.
    auto* area = m_frame->findChild<QMdiArea*>();
    ASSERT_NE(area, nullptr);
    QList<QRect> covered;
    for (QMdiSubWindow* sub : area->subWindowList())
        if (sub->isVisible())
            covered.append(QRect(sub->mapToGlobal(QPoint(0, 0)), sub->size()));
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != m_frame.get() && top->isVisible())
            covered.append(top->frameGeometry().adjusted(-10, -10, 10, 10));
    const QRect areaRect(area->mapToGlobal(QPoint(0, 0)), area->size());
    QPoint empty;
    for (int y = areaRect.bottom() - 12; y > areaRect.top() && empty.isNull(); y -= 16)
        for (int x = areaRect.left() + 12; x < areaRect.right() && empty.isNull(); x += 16)
            if (std::none_of(covered.begin(), covered.end(), [x, y](const QRect& r) { return r.contains(x, y); }))
                empty = QPoint(x, y);
    ASSERT_FALSE(empty.isNull()) << "the frame's area has no empty place";

    const QPoint plot = w->canvas()->mapToGlobal(w->canvas()->rect().center());
    const struct {
        const char* what;
        QPoint at;
        const char* grab;
    } clicks[] = {{"a click into the plot", plot, "help-after-plot-click"},
                  {"a click into the frame's empty area", empty, "help-after-frame-click"}};
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        Click(c.at);
        Settle(400);
        Grab(c.grab);
        const QList<WId> order = Stacking();
        const auto frameAt = order.indexOf(m_frame->winId());
        const auto helpAt = order.indexOf(help->winId());
        ASSERT_GE(frameAt, 0);
        ASSERT_GE(helpAt, 0);
        EXPECT_GT(helpAt, frameAt) << "help went behind the frame";
        EXPECT_TRUE(help->isVisible() && !help->isMinimized());
    }
}

} // namespace
