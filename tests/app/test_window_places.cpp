// Where the windows appear, on the 1400 x 1000 screen of a user: the
// frame's first place and the one it keeps between runs, the tool windows
// below the frame's menus, a new measurement in view of the acquisition
// window that made it, the graph windows' buttons at any width, and Step
// Window in the active window's own Window menu. Measurements are made in
// the virtual room; modal dialogs are shown and looked at, never run.
// ZYL_GRAB=1 saves pictures of the frame with its windows to /tmp/zyl-grab
// (support/Grab.h).

#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "ui/GraphCommands.h"
#include "ui/HelpWindow.h"
#include "ui/ToolWindow.h"
#include "ui/WindowPlacement.h"
#include "ui/Windows.h"

#include "acquisition/ui/RecPlayfrm.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "overlay/ui/OverlayGraph.h"
#include "platform/velk/VirtualRoom.h"

#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/FuzzFindings.h"
#include "support/MenuLookup.h"
#include "support/QtTestApp.h"
#include "support/TestFiles.h"
#include "support/Grab.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The offscreen platform's screen is 800 x 600 unless told otherwise; the
// user's screen is set before the application exists.
const bool kUserScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + ZYL_TEST_SCREEN_FILE);
    return true;
}();

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_window_places", ZylTest::AtExit::Delete);

using ZylTest::EntryNamed;
using ZylTest::WaitFor;

QRect Global(const QWidget* w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

QRect MenuBarOf(const ORV_32& frame)
{
    return Global(frame.menuBar());
}

// The shown windows the frame owns (tool windows, help) other than `except`.
QList<QWidget*> OwnedWindows(const ORV_32& frame)
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != &frame && w->parentWidget() == &frame && w->isVisible())
            out.append(w);
    return out;
}

// The screen below the frame's menu and tool bars: where a tool window
// goes when the frame's area has no room.
QRect BelowTheBars(const ORV_32& frame)
{
    const QRect screen = frame.screen()->availableGeometry();
    return QRect(QPoint(screen.left(), Zyl::ToolWindowArea(&frame).top()), screen.bottomRight());
}

// Pixels of `target` under any of `windows`, counted on a grid of 4 px.
double CoveredShare(const QRect& target, const QList<QWidget*>& windows)
{
    int covered = 0, all = 0;
    for (int y = target.top(); y <= target.bottom(); y += 4)
        for (int x = target.left(); x <= target.right(); x += 4) {
            ++all;
            for (const QWidget* w : windows)
                if (Global(w).contains(x, y)) {
                    ++covered;
                    break;
                }
        }
    return all ? double(covered) / all : 0.0;
}

// The screen as the user sees it: the frame's picture with the windows
// it owns painted over it where they are.
void Grab(const ORV_32& frame, const QString& name)
{
    if (!std::getenv("ZYL_GRAB"))
        return;
    QCoreApplication::processEvents();
    const QRect outer = frame.screen()->geometry();
    QImage shot(outer.size(), QImage::Format_RGB32);
    shot.fill(Qt::darkGray);
    QPainter p(&shot);
    p.drawPixmap(frame.geometry().topLeft() - outer.topLeft(), const_cast<ORV_32&>(frame).grab());
    for (QWidget* w : OwnedWindows(frame)) {
        const QRect r = w->frameGeometry().translated(-outer.topLeft());
        p.fillRect(r, QColor(60, 60, 140));
        p.drawPixmap(w->geometry().topLeft() - outer.topLeft(), w->grab());
    }
    p.end();
    ZylTest::SaveGrab(shot, QStringLiteral("%1.png").arg(name));
}

std::function<void(QDialog*)> g_duringModal;

class Places : public ::testing::Test {
protected:
    void SetUp() override
    {
        ZylTest::QtTestApp::UseProgramNames();
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        Zyl::Dialogs().modal = [](QDialog* d) {
            d->show();
            QCoreApplication::processEvents();
            if (g_duringModal)
                g_duringModal(d);
            d->hide();
        };
        Zyl::Dialogs().file = &ZylTest::CancelFile;
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
        g_duringModal = nullptr;
    }
    void TearDown() override
    {
        g_duringModal = nullptr;
        ZylTest::CloseFrame(m_frame);
        QDir::setCurrent(m_previousDir);
    }

    ORV_32& start()
    {
        m_frame = std::make_unique<ORV_32>();
        Module1::StartDirectory = m_start.path();
        Module1::SampleFrequency = 48000;
        m_frame->show();
        QCoreApplication::processEvents();
        return *m_frame;
    }

    // File > New Measurement > Normal Transfer Function, Start, Analyze:
    // the new window.
    MainGraph* measure()
    {
        m_frame->FFR_Click();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        if (!rec)
            return nullptr;
        QCoreApplication::processEvents();
        const int before = Module1::MeasurementWindowCount;
        rec->startButton()->click();
        if (!WaitFor([rec] { return rec->analyzeButton()->isEnabled(); }))
            return nullptr;
        rec->analyzeButton()->click();
        QCoreApplication::processEvents();
        return Module1::MeasurementWindowCount > before
                   ? Module1::MeasurementWindows.item(Module1::MeasurementWindowCount)
                   : nullptr;
    }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    QString m_previousDir;
    ZylTest::DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
};

// --- the frame -------------------------------------------------------------------

TEST(FramePlace, FirstPlaceIsMostOfALargeScreenAndMaximizedOnASmallOne)
{
    const struct {
        const char* name;
        QRect available;
        QRect geometry;
        bool maximized;
    } cases[] = {
        {"1400 x 1000", QRect(0, 0, 1400, 1000), QRect(0, 0, 1260, 900), false},
        {"panel at the top", QRect(0, 40, 1920, 1040), QRect(0, 40, 1728, 936), false},
        {"second screen", QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1152, 921), false},
        {"small", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), true},
        {"too low", QRect(0, 0, 1280, 700), QRect(0, 0, 1280, 700), true},
    };
    for (const auto& c : cases) {
        const Zyl::FramePlace place = Zyl::FirstFramePlace(c.available);
        EXPECT_EQ(place.geometry, c.geometry) << c.name;
        EXPECT_EQ(place.maximized, c.maximized) << c.name;
    }

    const QList<QRect> screens = {QRect(0, 0, 1400, 1000), QRect(1400, 0, 1024, 768)};
    const struct {
        const char* name;
        QRect geometry;
        bool fits;
    } restores[] = {
        {"inside the first", QRect(100, 80, 900, 700), true},
        {"inside the second", QRect(1500, 50, 800, 600), true},
        {"across both", QRect(1000, 50, 800, 600), false},
        {"right of every screen", QRect(2500, 50, 800, 600), false},
        {"no room for the title bar", QRect(100, 10, 900, 700), false},
        {"taller than the screen", QRect(0, 30, 1400, 1000), false},
        {"nothing kept", QRect(), false},
        {"top at the least int", QRect(0, std::numeric_limits<int>::min(), 100, 100), false},
        {"bottom at the greatest int", QRect(0, std::numeric_limits<int>::max() - 100, 100, 100), false},
    };
    for (const auto& r : restores)
        EXPECT_EQ(Zyl::FitsOneScreen(r.geometry, screens, 24), r.fits) << r.name;
}

TEST_F(Places, FrameOpensAtMostOfTheScreenAndWhereItWasLeftWhileThatFits)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1400, 1000));
    {
        ORV_32& frame = start();
        EXPECT_FALSE(frame.isMaximized());
        EXPECT_EQ(frame.frameGeometry().topLeft(), screen.topLeft());
        EXPECT_TRUE(screen.contains(frame.frameGeometry()));
        EXPECT_EQ(frame.width(), 1260);
        EXPECT_GE(frame.frameGeometry().height(), 850);
        Grab(frame, "places-frame-first");
        // The user moves and sizes it; the shutdown keeps that.
        frame.setGeometry(100, 80, 900, 700);
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.close());
        m_frame.reset();
    }
    {
        ORV_32& frame = start();
        EXPECT_EQ(frame.geometry(), QRect(100, 80, 900, 700));
        EXPECT_FALSE(frame.isMaximized());
        frame.showMaximized();
        QCoreApplication::processEvents();
        EXPECT_TRUE(frame.close());
        m_frame.reset();
    }
    {
        ORV_32& frame = start();
        EXPECT_TRUE(frame.isMaximized()) << "the state is kept too";
        EXPECT_EQ(frame.normalGeometry(), QRect(100, 80, 900, 700));
        m_frame.reset();
    }
    // A place that no longer fits (a screen gone, a smaller one) is not
    // taken: the frame opens as on a first start.
    for (const QRect& gone : {QRect(1500, 80, 900, 700), QRect(0, 30, 1400, 1000)}) {
        {
            QSettings settings(ORV_32::placeFilePath(), QSettings::IniFormat);
            settings.setValue("Frame/Geometry", gone);
            settings.setValue("Frame/Maximized", false);
        }
        ORV_32& frame = start();
        EXPECT_EQ(frame.frameGeometry().topLeft(), screen.topLeft());
        EXPECT_EQ(frame.width(), 1260);
        EXPECT_TRUE(screen.contains(frame.frameGeometry()));
        m_frame.reset();
    }
    // Stored edges no int holds, or a top with no int above it for the
    // title bar: not taken either, and never computed with.
    for (const std::string text : ZylTest::FramePlacesBeyondAnInt) {
        SCOPED_TRACE(text);
        QFile::remove(ORV_32::placeFilePath());
        ZylTest::WriteRaw(ORV_32::placeFilePath(), Zyl::Bytes(text.begin(), text.end()));
        ORV_32& frame = start();
        EXPECT_EQ(frame.frameGeometry().topLeft(), screen.topLeft());
        EXPECT_EQ(frame.width(), 1260);
        EXPECT_TRUE(frame.close());
        m_frame.reset();
    }
}

// A place file that is too large (a sparse 2 GB one is refused by its
// size, never read) or broken, or a loop of links, is set aside with a
// message: the frame opens as on a first start. The shutdown then writes a
// good file in place of the large or broken one, and says why it cannot
// where the links loop.
TEST_F(Places, FrameFileTooLargeOrBrokenIsSetAsideWithAMessage)
{
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QString path = ORV_32::placeFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const struct {
        const char* name;
        std::function<void()> make;
        QString cause;
        bool rewritten;
    } cases[] = {
        {"a sparse file of 2 GB",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_EQ(::ftruncate(f.handle(), qint64{2} * 1024 * 1024 * 1024), 0);
         },
         QStringLiteral("Cannot read %1: it is larger than 262144 bytes").arg(path), true},
        {"broken text",
         [&] {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("[Frame]\nGeometry=@Rect(100 80 900 700)\n\x01\x02 not a key\n");
         },
         QStringLiteral("Cannot read %1: line 3 is neither a section, a key nor a comment").arg(path), true},
        {"a loop of links",
         [&] { ASSERT_EQ(::symlink(QFile::encodeName(path).constData(), QFile::encodeName(path).constData()), 0); },
         QStringLiteral("Cannot open %1: ").arg(path), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        c.make();
        Zyl::RecordingMessages messages;
        ORV_32& frame = start();
        EXPECT_EQ(frame.frameGeometry().topLeft(), screen.topLeft());
        EXPECT_EQ(frame.width(), 1260);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_TRUE(messages.texts()[0].startsWith("The frame's place is not used: " + c.cause))
            << messages.texts()[0].toStdString();
        EXPECT_TRUE(messages.texts()[0].endsWith(". The frame opens at its default place."));
        messages.clear();
        frame.setGeometry(100, 80, 900, 700);
        EXPECT_TRUE(frame.close());
        m_frame.reset();
        if (c.rewritten) {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
            EXPECT_LT(QFileInfo(path).size(), 200);
            EXPECT_EQ(start().geometry(), QRect(100, 80, 900, 700));
            m_frame.reset();
        } else {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_EQ(messages.texts()[0], "The frame's place could not be kept: Cannot write " + path +
                                               ": Too many levels of symbolic links");
            EXPECT_TRUE(QFileInfo(path).isSymLink());
        }
    }
    QFile::remove(path);
}

// A file that the start reads, but whose keys of others grow past the bound
// when written back (each space of a key as "%20"), is written with the
// frame's own keys alone: the next start reads it and opens where the frame
// was left, without a word.
TEST_F(Places, AFrameFileThatWouldGrowPastTheBoundKeepsTheFramesOwnKeys)
{
    const QString path = ORV_32::placeFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QByteArray text = "[Frame]\nGeometry=@Rect(0 0 10 10)\n[Other]\n";
    for (int i = 0; i < 7300; ++i)
        text += "k k k k k k k k k k " + QByteArray::number(i) + "=1\n";
    ASSERT_LT(text.size(), Files::SettingsFileLimit);
    ZylTest::WriteRaw(path, Zyl::Bytes(text.begin(), text.end()));
    for (const QRect& place : {QRect(100, 80, 900, 700), QRect(120, 90, 900, 700)}) {
        Zyl::RecordingMessages messages;
        ORV_32& frame = start();
        frame.setGeometry(place);
        EXPECT_TRUE(frame.close());
        m_frame.reset();
        EXPECT_LE(QFileInfo(path).size(), Files::SettingsFileLimit);
        EXPECT_EQ(start().geometry(), place);
        m_frame.reset();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    }
}

// The place is saved as every file is: through a chain of links to the
// file it ends at, keeping its mode (and its owner and group where the
// user may set them), and a write-protected one only when the user says
// so.
TEST_F(Places, SavingThePlaceKeepsTheFileItReplaces)
{
    const QString path = ORV_32::placeFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    const QString real = m_start.filePath("real-frame.ini");
    const QString middle = m_start.filePath("middle.ini");
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Frame]\nGeometry=@Rect(0 0 10 10)\n[Other]\nkept=yes\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(real).constData(), 1000, 1000), 0);
    }
    ASSERT_EQ(::symlink(QFile::encodeName(real).constData(), QFile::encodeName(middle).constData()), 0);
    QFile::remove(path);
    ASSERT_EQ(::symlink(QFile::encodeName(middle).constData(), QFile::encodeName(path).constData()), 0);

    {
        Zyl::RecordingMessages messages;
        ORV_32& frame = start();
        frame.setGeometry(100, 80, 900, 700);
        EXPECT_TRUE(frame.close());
        m_frame.reset();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join("; ").toStdString();
    }
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(QFileInfo(middle).isSymLink());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if (root) {
        EXPECT_EQ(st.st_uid, 1000u);
        EXPECT_EQ(st.st_gid, 1000u);
    }
    const Zyl::Bytes saved = ZylTest::ReadAll(real);
    EXPECT_EQ(std::string(saved.begin(), saved.end()),
              "[Frame]\nGeometry=@Rect(100 80 900 700)\nMaximized=false\n\n[Other]\nkept=yes\n");

    // Write-protected: the question, and No keeps the file as it was.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0444), 0);
    const Zyl::Bytes before = ZylTest::ReadAll(real);
    {
        Zyl::RecordingMessages messages;
        messages.answer(Zyl::MsgAnswer::No);
        ORV_32& frame = start();
        frame.setGeometry(120, 90, 900, 700);
        EXPECT_TRUE(frame.close()) << "a place not kept does not stop the shutdown";
        m_frame.reset();
        ASSERT_EQ(messages.texts().size(), 2);
        EXPECT_EQ(messages.texts()[0], path + " Is Write-Protected, Overwrite ?");
        EXPECT_EQ(messages.texts()[1],
                  "The frame's place could not be kept: Cannot write " + path + ": the file is write-protected");
    }
    EXPECT_EQ(ZylTest::ReadAll(real), before);
}

// --- tool windows ------------------------------------------------------------------

TEST_F(Places, NoToolWindowCoversTheFramesMenuBar)
{
    ORV_32& frame = start();
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    const QRect bar = MenuBarOf(frame);
    ASSERT_FALSE(bar.isEmpty());
    std::map<QString, QRect> seen;
    g_duringModal = [&](QDialog* d) { seen[d->objectName()] = d->frameGeometry(); };

    // The commands the user reaches them by.
    auto trigger = [w](const char* control) {
        QAction* a = w->action(QString::fromLatin1(control));
        ASSERT_NE(a, nullptr) << control;
        a->setEnabled(true);
        a->trigger();
        QCoreApplication::processEvents();
    };
    for (const char* control : {"Prop", "ShowSeqWindow", "Horizontal", "Colors", "SpkrMicDist", "GatingTitle",
                                "BufferAdjust", "ToneGen", "Distortion", "Export"})
        trigger(control);
    for (const char* dialog : {"PropertiesForm", "SeqForm", "CoOrdinates", "ColorForm", "MicSpeaker", "ImpulseControl",
                               "BufferSetting", "ToneGenerator", "DistForm", "DataExport"}) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(seen.count(dialog));
        EXPECT_FALSE(seen[dialog].intersects(bar));
    }
    frame.FFR_Click();
    frame.HelpTop_Click();
    trigger("DeviDesigner");
    trigger("AverageMenue");
    QCoreApplication::processEvents();
    Grab(frame, "places-tool-windows");
    for (QWidget* shown : OwnedWindows(frame)) {
        SCOPED_TRACE(shown->objectName().toStdString() + " " + shown->windowTitle().toStdString());
        EXPECT_FALSE(Global(shown).intersects(bar));
        EXPECT_TRUE(BelowTheBars(frame).contains(Global(shown)));
        shown->hide();
    }
    ASSERT_NE(frame.helpWindow()->window(), nullptr);

    // Every tool window, however it is shown and wherever it was put
    // before: off the screen, over the menus.
    for (const QString& name : Zyl::ToolWindows().definedNames()) {
        SCOPED_TRACE(name.toStdString());
        ToolWindow* t = Zyl::ToolWindows().window(name);
        ASSERT_NE(t, nullptr);
        t->move(-400, -300);
        t->show();
        QCoreApplication::processEvents();
        if (!t->isVisible())
            continue; // nothing to act on: it hid itself
        EXPECT_FALSE(Global(t).intersects(bar));
        EXPECT_TRUE(BelowTheBars(frame).contains(Global(t)));
        t->hide();
    }
}

TEST_F(Places, ToolWindowsKeepBelowTheMenusOfAFrameElsewhere)
{
    ORV_32& frame = start();
    frame.setGeometry(300, 200, 1000, 750);
    QCoreApplication::processEvents();
    const QRect bar = MenuBarOf(frame);
    // The start-up's top left (the screen's) becomes the frame area's.
    for (const char* name : {"RecPlayfrm", "SeqForm", "SLPCalibrationForm", "PropertiesForm"}) {
        SCOPED_TRACE(name);
        ToolWindow* t = Zyl::ToolWindows().window(QString::fromLatin1(name));
        t->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(Global(t).intersects(bar));
        EXPECT_TRUE(Zyl::ToolWindowArea(&frame).contains(Global(t)));
        if (std::string(name) != "PropertiesForm") {
            EXPECT_EQ(Global(t).topLeft(), Zyl::ToolWindowArea(&frame).topLeft());
        }
        t->hide();
    }
    // A window the user moved keeps its place the next time, as far as
    // the frame's area allows.
    ToolWindow* rec = Zyl::ToolWindows().window(QStringLiteral("RecPlayfrm"));
    rec->show();
    rec->move(450, 400);
    rec->hide();
    rec->show();
    EXPECT_EQ(rec->pos(), QPoint(450, 400));
    rec->move(450, 0);
    rec->hide();
    rec->show();
    EXPECT_EQ(rec->pos(), QPoint(450, Zyl::ToolWindowArea(&frame).top()));
}

TEST_F(Places, PanelsOfASmallFrameOpenBesideThePlotClearOfTheMenus)
{
    ORV_32& frame = start();
    frame.setGeometry(0, 20, 700, 560);
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    Zyl::ToolWindows().get<RecPlayfrm>()->hide();
    w->subWindow()->setGeometry(0, 0, 360, 260);
    QCoreApplication::processEvents();
    const QRect plot = Global(w->Picture1());
    std::map<QString, QRect> seen;
    g_duringModal = [&](QDialog* d) { seen[d->objectName()] = d->frameGeometry(); };
    for (const char* control : {"Colors", "SpkrMicDist", "Horizontal", "GatingTitle"})
        w->action(QString::fromLatin1(control))->trigger();
    for (const char* dialog : {"ColorForm", "MicSpeaker", "CoOrdinates", "ImpulseControl"}) {
        SCOPED_TRACE(dialog);
        ASSERT_TRUE(seen.count(dialog));
        EXPECT_FALSE(seen[dialog].intersects(plot));
        EXPECT_FALSE(seen[dialog].intersects(MenuBarOf(frame)));
        EXPECT_GE(seen[dialog].top(), Zyl::ToolWindowArea(&frame).top());
    }
}

// A frame shrunk to a strip (its area a sliver below the menus) with
// tool windows open: a modeless one shown, a modal one run, a new
// measurement made, the acquisition window shown again. Every window the
// frame owns stays whole on the screen below the bars.
TEST_F(Places, ToolWindowsStayBelowTheBarsOfAFrameShrunkToAStrip)
{
    ORV_32& frame = start();
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    std::string when;
    auto expectBelowBars = [&](const QWidget* shown) {
        SCOPED_TRACE(when + ": " + shown->objectName().toStdString());
        EXPECT_TRUE(BelowTheBars(frame).contains(Global(shown)));
    };
    auto expectAllBelowBars = [&](const char* now) {
        when = now;
        QCoreApplication::processEvents();
        for (QWidget* shown : OwnedWindows(frame))
            expectBelowBars(shown);
    };
    g_duringModal = [&](QDialog* d) { expectBelowBars(d); };
    frame.DevDesigner_Click();
    frame.resize(frame.screen()->availableGeometry().width() - 100, 8);
    expectAllBelowBars("the frame a strip");
    w->action(QStringLiteral("Prop"))->trigger();
    ToolWindow* properties = Zyl::ToolWindows().loaded(QStringLiteral("PropertiesForm"));
    ASSERT_NE(properties, nullptr);
    properties->show();
    expectAllBelowBars("properties shown");
    when = "distortion run";
    frame.Distortion_Click();
    expectAllBelowBars("distortion closed");
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    rec->resize(1275, 650);
    rec->hide();
    ASSERT_NE(measure(), nullptr);
    expectAllBelowBars("a new measurement");
    rec->hide();
    frame.resize(600, 8);
    frame.FFR_Click();
    expectAllBelowBars("the acquisition window again, narrower frame");
}

TEST(ToolWindowPlace, AsideAndInside)
{
    const QRect area(0, 20, 1000, 780);
    const QSize size(300, 200);
    const struct {
        const char* name;
        QRect target;
        std::optional<QPoint> at;
    } cases[] = {
        {"right", QRect(0, 20, 600, 400), QPoint(608, 20)},
        {"left", QRect(400, 100, 600, 400), QPoint(92, 100)},
        {"below", QRect(0, 20, 900, 400), QPoint(0, 428)},
        {"above", QRect(100, 500, 900, 300), QPoint(100, 292)},
        {"nowhere", QRect(50, 50, 900, 700), std::nullopt},
        {"level with a low target, inside", QRect(0, 700, 600, 100), QPoint(608, 600)},
    };
    for (const auto& c : cases) {
        const auto at = Zyl::AsidePosition(c.target, size, area);
        EXPECT_EQ(at, c.at) << c.name;
        if (at) {
            EXPECT_TRUE(area.contains(QRect(*at, size))) << c.name;
            EXPECT_FALSE(QRect(*at, size).intersects(c.target)) << c.name;
        }
    }
    EXPECT_EQ(Zyl::KeepInside(QRect(-10, 0, 300, 200), area), QRect(0, 20, 300, 200));
    EXPECT_EQ(Zyl::KeepInside(QRect(900, 700, 300, 200), area), QRect(700, 600, 300, 200));
    EXPECT_EQ(Zyl::KeepInside(QRect(50, 0, 1200, 900), area), QRect(0, 20, 1200, 900))
        << "too large: its title bar stays in reach";
}

// The rule's place for a 300 x 200 window in a 1000 x 780 area below the
// bars, with a wider screen below them to the right (1400 wide): where it
// was going when that covers nothing; else covering nothing, inside the
// area where it has room, else on the rest of the screen; where neither
// has room, off the parts that count most.
TEST(ToolWindowPlace, TheRuleTakesAFreePlaceElseTheLeastCovering)
{
    const QRect area(0, 20, 1000, 780);
    const QRect wider(0, 20, 1400, 780);
    const QSize size(300, 200);
    const QRect served(0, 20, 700, 500);
    const QRect acquisition(710, 20, 290, 300);
    const QRect titleBar(0, 20, 1000, 30);
    const QRect readout(600, 20, 400, 780);
    enum class Expect { AtWanted, FreeInArea, FreeOutsideArea, OffHeavyParts };
    const struct {
        const char* name;
        QPoint wanted;
        QList<Zyl::InView> keep;
        QRect wider;
        Expect expect;
    } cases[] = {
        {"where it was going", QPoint(400, 560), {{served, 4}}, area, Expect::AtWanted},
        {"off the served window", QPoint(300, 100), {{served, 4}}, area, Expect::FreeInArea},
        {"off the served and the acquisition window",
         QPoint(650, 60),
         {{served, 4}, {acquisition, 8}},
         area,
         Expect::FreeInArea},
        {"kept to the area", QPoint(-50, 900), {}, area, Expect::FreeInArea},
        {"the rest of the screen where the area has none",
         QPoint(100, 100),
         {{area, 4}},
         wider,
         Expect::FreeOutsideArea},
        {"no room anywhere", QPoint(100, 20), {{area, 4}, {titleBar, 50}, {readout, 50}}, area, Expect::OffHeavyParts},
    };
    for (const auto& c : cases) {
        const QRect r = Zyl::RulePlace(size, c.wanted, c.keep, area, c.wider);
        EXPECT_EQ(r.size(), size) << c.name;
        EXPECT_TRUE(c.wider.contains(r)) << c.name;
        switch (c.expect) {
        case Expect::AtWanted:
            EXPECT_EQ(r.topLeft(), c.wanted) << c.name;
            break;
        case Expect::FreeInArea:
            EXPECT_EQ(Zyl::CoverCost(r, c.keep), 0) << c.name;
            EXPECT_TRUE(area.contains(r)) << c.name;
            break;
        case Expect::FreeOutsideArea:
            EXPECT_EQ(Zyl::CoverCost(r, c.keep), 0) << c.name;
            break;
        case Expect::OffHeavyParts:
            EXPECT_FALSE(r.intersects(titleBar)) << c.name;
            EXPECT_FALSE(r.intersects(readout)) << c.name;
            break;
        }
    }
    // Of the free places, the nearest to where it was going: right of the
    // served window, level with it, not far below.
    EXPECT_EQ(Zyl::RulePlace(size, QPoint(500, 100), {{served, 4}}, area, area).topLeft().y(), 100);
    EXPECT_EQ(Zyl::RulePlace(QSize(1200, 900), QPoint(300, 300), {}, area, area).topLeft(), area.topLeft())
        << "too large: its title bar stays in reach";
}

// The rule run again where it put a window leaves it there: on crowded
// screens of title bars, buttons and tool windows, no place it weighs from
// its own choice covers less. A rule that stops at its first look leaves
// a window a few pixels from a place that clears a button row, and the
// next look (a window brought forward) moves it for no reason a user sees.
TEST(ToolWindowPlace, TheRulesPlaceIsOneItKeeps)
{
    const QRect area(0, 40, 1400, 900);
    const QRect wider(0, 40, 1400, 960);
    std::uint32_t state = 12345;
    const auto next = [&state](int below) {
        state = state * 1664525u + 1013904223u;
        return static_cast<int>((state >> 8) % static_cast<std::uint32_t>(below));
    };
    int crowded = 0;
    for (int layout = 0; layout < 100; ++layout) {
        QList<Zyl::InView> keep;
        for (int i = 0, n = 3 + next(40); i < n; ++i) {
            const QRect r(next(1300), 40 + next(850), 16 + next(i % 2 ? 600 : 40), 16 + next(i % 2 ? 500 : 30));
            keep.append({r, qint64(1) + next(5000)});
        }
        const QSize size(200 + next(500), 150 + next(450));
        const QPoint wanted(next(1200), 40 + next(800));
        const QRect r = Zyl::RulePlace(size, wanted, keep, area, wider);
        const qint64 cost = Zyl::CoverCost(r, keep);
        crowded += cost > 0 ? 1 : 0;
        EXPECT_EQ(Zyl::CoverCost(Zyl::RulePlace(size, r.topLeft(), keep, area, wider), keep), cost)
            << "layout " << layout;
    }
    EXPECT_GT(crowded, 10) << "the layouts leave the rule no free place often enough to judge it";
}

// Where Window > Tile puts the tiles, on areas of the two screens' frames
// with the tool windows where users leave them: beside the tool windows in
// the part that suits the direction while each tile there keeps its plot,
// else in one line over the whole area, else in a grid; no tile overlaps
// another or leaves the area, and each holds the least tile where any
// layout can.
TEST(TilePlace, TilesGoWhereTheirDirectionKeepsThePlots)
{
    const QRect large(0, 0, 1728, 908); // a 1920 x 1080 screen's frame
    const QRect small(0, 0, 1260, 800); // a 1400 x 1000 screen's
    const QSize least(138, 132);
    const QRect lowRight(880, 540, 840, 360); // the acquisition window
    const QRect middle(300, 100, 700, 600);   // a large one in the middle
    using D = Zyl::TileDirection;
    enum class Expect { Beside, WholeLine, Grid };
    const struct {
        const char* name;
        QRect all;
        QList<QRect> tools;
        int count;
        D direction;
        Expect expect;
        int lines; // the grid's columns or rows
    } cases[] = {
        {"nothing open: one line", large, {}, 5, D::OneAboveAnother, Expect::WholeLine, 1},
        {"one above another: the tall strip left of it", large, {lowRight}, 5, D::OneAboveAnother, Expect::Beside, 1},
        {"side by side: the wide strip above it", large, {lowRight}, 5, D::SideBySide, Expect::Beside, 1},
        {"six one above another beside it",
         small,
         {QRect(700, 420, 520, 360)},
         6,
         D::OneAboveAnother,
         Expect::Beside,
         1},
        {"a sliver beside a large one: the whole area", small, {middle}, 6, D::OneAboveAnother, Expect::WholeLine, 1},
        {"too many for a line: two columns", small, {lowRight}, 10, D::OneAboveAnother, Expect::Grid, 2},
        {"too narrow side by side: two rows", small, {}, 10, D::SideBySide, Expect::Grid, 2},
        {"two tool windows: the part left by both",
         large,
         {lowRight, QRect(880, 0, 400, 300)},
         5,
         D::OneAboveAnother,
         Expect::Beside,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRect> tiles = Zyl::TileRects(c.all, c.tools, c.count, c.direction, least);
        ASSERT_EQ(tiles.size(), c.count);
        QSet<int> lines;
        bool anyOverTools = false;
        for (qsizetype i = 0; i < tiles.size(); ++i) {
            const QRect& t = tiles[i];
            EXPECT_TRUE(c.all.contains(t)) << i;
            EXPECT_GE(t.width(), least.width()) << i;
            EXPECT_GE(t.height(), least.height()) << i;
            for (qsizetype j = 0; j < i; ++j)
                EXPECT_FALSE(t.intersects(tiles[j])) << i << " over " << j;
            anyOverTools |=
                std::any_of(c.tools.begin(), c.tools.end(), [&t](const QRect& r) { return t.intersects(r); });
            lines.insert(c.direction == D::OneAboveAnother ? t.left() : t.top());
        }
        EXPECT_EQ(lines.size(), c.lines);
        EXPECT_EQ(anyOverTools, c.expect != Expect::Beside && !c.tools.isEmpty());
        if (c.expect == Expect::WholeLine) {
            QRect covered;
            for (const QRect& t : tiles)
                covered |= t;
            // All of it, but for the pixels the tiles' one size leaves over.
            EXPECT_EQ(covered.topLeft(), c.all.topLeft());
            EXPECT_GT(covered.width(), c.all.width() - c.count);
            EXPECT_GT(covered.height(), c.all.height() - c.count);
        }
    }
    // Each direction takes its own strip beside the acquisition window.
    const QList<QRect> tall = Zyl::TileRects(large, {lowRight}, 5, D::OneAboveAnother, least);
    EXPECT_EQ(tall.first().top(), 0);
    EXPECT_GT(tall.last().bottom(), lowRight.top()) << "down past the acquisition window's top";
    EXPECT_LT(tall.first().right(), lowRight.left());
    const QList<QRect> wide = Zyl::TileRects(large, {lowRight}, 5, D::SideBySide, least);
    EXPECT_GT(wide.last().right(), lowRight.left()) << "on past the acquisition window's left";
    EXPECT_LT(wide.first().bottom(), lowRight.top());
    // No layout holds them: still every tile, in the area, none overlapping.
    const QList<QRect> crowded = Zyl::TileRects(small, {}, 60, D::OneAboveAnother, least);
    ASSERT_EQ(crowded.size(), 60);
    for (const QRect& t : crowded)
        EXPECT_TRUE(small.contains(t) && !t.isEmpty());
    EXPECT_TRUE(Zyl::TileRects(small, {}, 0, D::SideBySide, least).isEmpty());
}

// A tile too narrow for its window's whole path shows the file's name at
// the end of its title bar, and the whole path again once wide; the
// window's own caption stays whole throughout.
TEST_F(Places, ANarrowTileKeepsTheFilesNameInItsTitle)
{
    ORV_32& frame = start();
    MainGraph* w = MainGraph::AddMeasurementWindow(frame.mdiArea());
    const QString path = QStringLiteral("/home/user/measurements/living room/2026-12-18 evening/NewTest_ 12.zyl");
    w->setWindowTitle(path);
    QMdiSubWindow* sub = w->subWindow();
    sub->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(sub->windowTitle(), path);
    sub->resize(Zyl::LeastTile({sub}).width(), 300);
    Zyl::KeepNameInTitle(sub);
    EXPECT_TRUE(sub->windowTitle().endsWith(QStringLiteral("NewTest_ 12.zyl"))) << sub->windowTitle().toStdString();
    EXPECT_LT(sub->windowTitle().size(), path.size());
    EXPECT_EQ(w->windowTitle(), path);
    sub->resize(1200, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(sub->windowTitle(), path) << "wide again";
}

// --- a new measurement ---------------------------------------------------------------

TEST_F(Places, ANewMeasurementIsActiveAndInViewOfTheAcquisitionWindow)
{
    ORV_32& frame = start();
    QList<MainGraph*> made;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        MainGraph* w = measure();
        ASSERT_NE(w, nullptr);
        made.append(w);
        QMdiSubWindow* sub = w->subWindow();
        ASSERT_NE(sub, nullptr);
        EXPECT_TRUE(sub->isVisible());
        EXPECT_EQ(frame.mdiArea()->activeSubWindow(), sub);
        EXPECT_TRUE(Module1::ActiveMeasurementWindow.refersTo(w));
        EXPECT_EQ(frame.menuBar()->actions(), w->menuBar()->actions()) << "the frame's bar has its menus";
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        EXPECT_TRUE(rec->isVisible()) << "the acquisition window stays open for the next measurement";
        const QRect whole = Global(sub);
        const QRect titleBar(whole.topLeft(), QSize(whole.width(), w->geometry().top()));
        ASSERT_GT(titleBar.height(), 0);
        EXPECT_EQ(CoveredShare(titleBar, OwnedWindows(frame)), 0.0);
        EXPECT_LT(CoveredShare(whole, OwnedWindows(frame)), 0.1);
        EXPECT_FALSE(Global(rec).intersects(MenuBarOf(frame)));
        if (i == 0)
            Grab(frame, "places-after-analyze");
    }
    // File > Save from the frame's bar reaches the new window, no dialog.
    QAction* save = EntryNamed(ZylTest::MenuTitled(frame.menuBar()->actions(), "&File"), "&Save");
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_TRUE(QFile::exists(made.last()->FormFileName()));
    EXPECT_EQ(made.last()->saved(), -1);
    Grab(frame, "places-three-measured");
}

// --- the buttons ---------------------------------------------------------------------

// Every button of `commands` is whole inside `window` or reached through
// its overflow menu, once.
void ExpectEveryCommandInReach(QWidget* window, const QList<QToolButton*>& buttons, QToolButton* more)
{
    const QRect inside = window->rect();
    QList<QAction*> overflow;
    if (more && more->isVisibleTo(window)) {
        EXPECT_TRUE(inside.contains(more->geometry()));
        overflow = more->menu()->actions();
    }
    for (QToolButton* b : buttons) {
        SCOPED_TRACE(b->objectName().toStdString());
        const bool shown = b->isVisibleTo(window);
        const bool listed = overflow.contains(b->defaultAction());
        if (b->objectName() == "ShowSeqWindow" && !shown && !listed)
            continue; // withheld by the kind of measurement
        EXPECT_NE(shown, listed) << "in the row or in the menu, once";
        if (shown) {
            EXPECT_TRUE(inside.contains(b->geometry()));
        }
    }
}

TEST_F(Places, ThreeTiledWindowsKeepEveryCommandInReach)
{
    ORV_32& frame = start();
    frame.resize(1300, frame.height());
    QCoreApplication::processEvents();
    QList<MainGraph*> windows;
    for (int i = 0; i < 3; ++i) {
        MainGraph* w = MainGraph::AddMeasurementWindow(frame.mdiArea());
        w->subWindow()->show();
        windows.append(w);
    }
    QCoreApplication::processEvents();
    for (MainGraph* w : windows) {
        ASSERT_NE(w->button("ImpulseBut"), nullptr);
        EXPECT_FALSE(w->findChild<QToolButton*>("MoreButtons") &&
                     w->findChild<QToolButton*>("MoreButtons")->isVisibleTo(w))
            << "at its designed width the row is whole";
    }
    // Window > Tile Horizontally of the active window's menu: side by side.
    QAction* tile = EntryNamed(ZylTest::MenuTitled(frame.menuBar()->actions(), "&Window"), "&Tile Horizontally");
    ASSERT_NE(tile, nullptr);
    tile->trigger();
    QCoreApplication::processEvents();
    for (MainGraph* w : windows) {
        SCOPED_TRACE(w->Index());
        ASSERT_LT(w->width(), 450);
        QList<QToolButton*> buttons;
        for (const char* name : {"Horizontal", "GatingBut", "ImpulseBut", "LinFreqResp", "LowFreqBut", "LFTD",
                                 "RT60But", "ETCBut", "SpkrMicDist", "LogFreqRespBut", "SNBut", "CSDButton", "CSDTD",
                                 "Colors", "PrintGraph", "PropertiesBut", "NewMeasurement", "ShowSeqWindow"})
            buttons.append(w->button(QString::fromLatin1(name)));
        auto* more = w->findChild<QToolButton*>("MoreButtons");
        ASSERT_NE(more, nullptr);
        EXPECT_TRUE(more->isVisibleTo(w));
        ExpectEveryCommandInReach(w, buttons, more);
        // A command in the menu runs as its button does.
        QAction* newMeasurement = w->action("NewMeasurement");
        ASSERT_TRUE(more->menu()->actions().contains(newMeasurement));
    }
    Grab(frame, "places-three-tiled");
    if (std::getenv("ZYL_GRAB")) {
        QMenu* menu = windows[0]->findChild<QToolButton*>("MoreButtons")->menu();
        menu->popup(QPoint(0, 0));
        QCoreApplication::processEvents();
        ZylTest::SaveGrab(menu->grab(), QStringLiteral("places-overflow-menu.png"));
        menu->hide();
    }

    // The overlay window's row, tiled with them.
    OverlayGraph* overlay = OverlayGraph::NewOverlay(frame.mdiArea());
    ASSERT_NE(overlay, nullptr);
    QCoreApplication::processEvents();
    frame.Arrange(2);
    QCoreApplication::processEvents();
    ASSERT_LT(overlay->width(), 350);
    QList<QToolButton*> overlayButtons = overlay->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
    QToolButton* more = overlay->findChild<QToolButton*>("MoreButtons");
    ASSERT_NE(more, nullptr);
    overlayButtons.removeAll(more);
    ASSERT_EQ(overlayButtons.size(), 14);
    ExpectEveryCommandInReach(overlay, overlayButtons, more);
    // Wide again: the row is whole, the overflow button gone.
    overlay->subWindow()->showMaximized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(more->isVisibleTo(overlay));
    for (QToolButton* b : overlayButtons)
        EXPECT_TRUE(b->isVisibleTo(overlay)) << b->objectName().toStdString();
    overlay->subWindow()->showNormal();
    Grab(frame, "places-four-tiled");
}

// --- Step Window -----------------------------------------------------------------------

TEST_F(Places, StepWindowFromTheActiveWindowsMenu)
{
    ORV_32& frame = start();
    auto stepEntry = [&frame]() -> QAction* {
        QMenu* menu = ZylTest::MenuTitled(frame.menuBar()->actions(), "&Window");
        if (!menu)
            return nullptr;
        emit menu->aboutToShow();
        return EntryNamed(menu, "&Step Window");
    };
    MainGraph* a = MainGraph::AddMeasurementWindow(frame.mdiArea());
    a->subWindow()->show();
    frame.mdiArea()->setActiveSubWindow(a->subWindow());
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.menuBar()->actions(), a->menuBar()->actions()) << "the active window's menus";
    QAction* step = stepEntry();
    ASSERT_NE(step, nullptr);
    EXPECT_FALSE(step->isEnabled()) << "one window: nowhere to step";

    MainGraph* b = MainGraph::AddMeasurementWindow(frame.mdiArea());
    b->subWindow()->show();
    OverlayGraph* c = OverlayGraph::NewOverlay(frame.mdiArea());
    ASSERT_NE(c, nullptr);
    frame.mdiArea()->setActiveSubWindow(a->subWindow());
    QCoreApplication::processEvents();
    QList<QMdiSubWindow*> visited;
    for (int i = 0; i < 3; ++i) {
        step = stepEntry();
        ASSERT_NE(step, nullptr);
        EXPECT_TRUE(step->isEnabled());
        step->trigger();
        QCoreApplication::processEvents();
        visited.append(frame.mdiArea()->activeSubWindow());
    }
    EXPECT_EQ(QSet<QMdiSubWindow*>(visited.begin(), visited.end()).size(), 3) << "every window in turn";
    EXPECT_EQ(visited.last(), a->subWindow()) << "and round to the first";
    // The overlay's own Window menu has it too.
    frame.mdiArea()->setActiveSubWindow(c->subWindow());
    QCoreApplication::processEvents();
    ASSERT_EQ(frame.menuBar()->actions(), c->menuBar()->actions());
    step = stepEntry();
    ASSERT_NE(step, nullptr);
    EXPECT_TRUE(step->isEnabled());
}

} // namespace
