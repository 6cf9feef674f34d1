// The program's keys and fixed borders on a real X server with a window
// manager (Xvfb and openbox, started by the test, of the size
// ZYL_DESKTOP_SCREEN gives), typed through the display's own keyboard
// (XTest, with the server's key repeat): a held arrow key's pace, the
// frame's menu keys from a tool window, and the windows whose border the
// manager may neither resize nor maximise.

#include "app/ORV_32.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "document/Module1State.h"
#include "document/ui/MainGraph.h"
#include "document/ui/PropertiesForm.h"
#include "platform/velk/VirtualRoom.h"
#include "ui/GraphCanvas.h"
#include "ui/ToolWindow.h"

#include "DesktopFrame.h"
#include "XDesktop.h"
#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>

namespace {

[[maybe_unused]] const auto* const kDesktop = ZylTest::XDesktop::Install();
[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_desktop_keys", ZylTest::AtExit::Delete);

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
}

} // namespace
