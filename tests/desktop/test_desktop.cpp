// The program on a real X server with a window manager (Xvfb and openbox,
// started by the test on a free display): where the tool windows appear
// on their first and later showings, what an idle program costs, and a
// save through the real file dialog driven by typed keys. What offscreen
// tests cannot see: a window's frame and title bar exist only here, and
// only here does a paint lead to the next one.
// ZYL_GRAB=1 saves screenshots of the display to /tmp (ImageMagick's import).

#include "document/ui/MainGraph.h"
#include "app/ORV_32.h"
#include "ui/FileDialogs.h"
#include "ui/HelpWindow.h"
#include "ui/ToolWindow.h"
#include "ui/WindowPlacement.h"

#include "acquisition/ui/RecPlayfrm.h"
#include "document/Module1State.h"
#include "overlay/ui/OverlayGraph.h"
#include "platform/velk/VirtualRoom.h"

#include "XDesktop.h"
#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <map>

namespace {

// The desktop first: the application is made on it.
[[maybe_unused]] const auto* const kDesktop = ZylTest::XDesktop::Install();
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_desktop", ZylTest::AtExit::Delete);

using ZylTest::WaitFor;

#define SKIP_WITHOUT_DESKTOP()                                                                                         \
    if (!ZylTest::XDesktop::skipReason().empty())                                                                      \
    GTEST_SKIP() << "no X server: " << ZylTest::XDesktop::skipReason()

QRect Global(const QWidget* w)
{
    return w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

// Lets the manager frame and place a window just shown, and Qt learn where.
// The event loop run for `ms`, asleep while nothing happens.
void Settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// True once `w` is on the screen inside its manager's frame.
bool Framed(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    return w->isVisible() && handle && handle->isExposed() && !handle->frameMargins().isNull();
}

void WaitFramed(const QWidget* w)
{
    EXPECT_TRUE(WaitFor([w] { return Framed(w); }, 5000)) << w->objectName().toStdString() << " never framed";
    Settle();
}

// Keys typed on the real keyboard of the display, to the window that has
// the focus.
void Type(const QStringList& args)
{
    EXPECT_EQ(QProcess::execute(QStringLiteral("xdotool"), args), 0) << args.join(' ').toStdString();
}

void Grab(const char* name)
{
    if (std::getenv("ZYL_GRAB"))
        QProcess::execute(QStringLiteral("import"), {"-window", "root", QStringLiteral("/tmp/%1.png").arg(name)});
}

double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What a modal run does in a test: looks at the dialog instead of running it.
std::function<void(QDialog*)> g_modal;

class Desktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ZylTest::XDesktop::skipReason().empty())
            return;
        ZylTest::QtTestApp::UseProgramNames();
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(ZylTest::QuietRoom(700));
        m_frame = std::make_unique<ORV_32>();
        Module1::StartDirectory = m_start.path();
        Module1::SampleFrequency = 48000;
        m_frame->show();
        WaitFramed(m_frame.get());
    }
    void TearDown() override
    {
        if (!m_frame)
            return;
        g_modal = nullptr;
        ZylTest::CloseFrame(m_frame);
        QDir::setCurrent(m_previousDir);
    }

    // File > New Measurement > Normal Transfer Function, Start, Analyze.
    MainGraph* measure()
    {
        m_frame->FFR_Click();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        if (!rec)
            return nullptr;
        WaitFramed(rec);
        const int before = Module1::MeasurementWindowCount;
        rec->startButton()->click();
        if (!WaitFor([rec] { return rec->analyzeButton()->isEnabled(); }))
            return nullptr;
        rec->analyzeButton()->click();
        if (Module1::MeasurementWindowCount == before)
            return nullptr;
        MainGraph* w = Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
        Settle();
        return w;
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

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    QString m_previousDir;
    ZylTest::DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
};

// Every tool window the user meets first, framed by the manager: on its
// first showing and on the next, its frame (title bar included) keeps off
// the frame's menu bar; a new measurement's title bar is in view.
TEST_F(Desktop, ToolWindowFramesKeepOffTheMenuBarOnEveryShowing)
{
    SKIP_WITHOUT_DESKTOP();
    const QRect bar = menuBar();
    ASSERT_FALSE(bar.isEmpty());
    std::map<QString, QList<QRect>> seen;
    const auto look = [&](QDialog* d) {
        d->show();
        WaitFramed(d);
        seen[d->objectName()].append(Global(d));
        d->hide();
        Settle(50);
    };
    g_modal = look;
    Zyl::Dialogs().modal = [](QDialog* d) { g_modal(d); };

    for (int showing = 1; showing <= 2; ++showing) {
        SCOPED_TRACE(showing == 1 ? "first showing" : "later showing");
        m_frame->FFR_Click();
        RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
        WaitFramed(rec);
        if (showing == 1)
            Grab("desktop-acquisition-first");
        EXPECT_FALSE(Global(rec).intersects(bar)) << "acquisition window";
        rec->SPLCal_Click();
        QWidget* help = showHelp();
        ASSERT_NE(help, nullptr);
        EXPECT_FALSE(Global(help).intersects(bar)) << "help";
        help->hide();
        rec->hide();
        Settle(50);
    }

    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    QMdiSubWindow* sub = w->subWindow();
    ASSERT_NE(sub, nullptr);
    const QRect whole = Global(sub);
    const QRect titleBar(whole.topLeft(), QSize(whole.width(), w->mapTo(sub, QPoint(0, 0)).y()));
    ASSERT_GT(titleBar.height(), 0);
    EXPECT_TRUE(Zyl::ToolWindowArea(m_frame.get()).contains(titleBar));
    for (QWidget* t : ownedWindows())
        EXPECT_FALSE(Global(t).intersects(titleBar)) << t->windowTitle().toStdString() << " on the title bar";
    Grab("desktop-measured");
    for (int showing = 1; showing <= 2; ++showing) {
        for (const char* control : {"Prop", "ShowSeqWindow"}) {
            QAction* a = w->action(QString::fromLatin1(control));
            ASSERT_NE(a, nullptr) << control;
            a->setEnabled(true);
            a->trigger();
            Settle(50);
        }
    }
    for (const char* name : {"SLPCalibrationForm", "PropertiesForm", "SeqForm"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(seen[name].size(), 2) << "shown twice";
        for (const QRect& r : seen[name])
            EXPECT_FALSE(r.intersects(bar)) << "frame at " << r.y() << ", menu bar to " << bar.bottom();
    }
}

// Tool windows open clear of the window they serve and of each other
// where the frame's area has room: the acquisition window off the new
// measurement, the averaging window off the acquisition window, the tone
// generator and the noise-shaping window off the acquisition window's
// buttons, help off every title bar; tiling leaves the acquisition window
// over no tile.
TEST_F(Desktop, ToolWindowsOpenClearOfWhatTheyServe)
{
    SKIP_WITHOUT_DESKTOP();
    std::map<QString, QRect> seen;
    g_modal = [&](QDialog* d) {
        d->show();
        WaitFramed(d);
        seen[d->objectName()] = Global(d);
        d->hide();
    };
    Zyl::Dialogs().modal = [](QDialog* d) { g_modal(d); };
    MainGraph* w = measure();
    ASSERT_NE(w, nullptr);
    const QRect measured = Global(w->subWindow());
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    const QRect acquisition = Global(rec);
    EXPECT_FALSE(acquisition.intersects(measured)) << "the acquisition window on the measurement";

    m_frame->AverageMenu_Click();
    ToolWindow* average = Zyl::ToolWindows().loaded(QStringLiteral("Average"));
    ASSERT_NE(average, nullptr);
    WaitFramed(average);
    Grab("desktop-average");
    EXPECT_FALSE(Global(average).intersects(acquisition)) << "averaging on the acquisition window";
    EXPECT_FALSE(Global(average).intersects(measured)) << "averaging on the measurement";
    average->hide();

    m_frame->ToneGen_Click();
    ASSERT_TRUE(seen.count(QStringLiteral("ToneGenerator")));
    EXPECT_FALSE(seen[QStringLiteral("ToneGenerator")].intersects(acquisition)) << "tone generator";
    ToolWindow* psd = Zyl::ToolWindows().window(QStringLiteral("PSDForm"));
    psd->show();
    WaitFramed(psd);
    Grab("desktop-noise-shaping");
    EXPECT_FALSE(Global(psd).intersects(acquisition)) << "noise shaping on the acquisition window";
    psd->hide();

    QWidget* help = showHelp();
    ASSERT_NE(help, nullptr);
    Grab("desktop-help");
    for (const QRect& r : {measured, acquisition}) {
        const QRect titleBar(r.topLeft(), QSize(r.width(), 30));
        EXPECT_FALSE(Global(help).intersects(titleBar)) << "help on a title bar";
    }
    help->hide();

    ASSERT_NE(measure(), nullptr);
    ASSERT_NE(measure(), nullptr);
    m_frame->Arrange(1);
    Settle();
    Grab("desktop-tiled");
    ASSERT_TRUE(rec->isVisible());
    for (QMdiSubWindow* sub : m_frame->mdiArea()->subWindowList())
        EXPECT_FALSE(Global(sub).intersects(Global(rec))) << "the acquisition window over a tile";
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
    EXPECT_LT(idleShare(2000), 0.05) << "of a core, the windows as they opened";
    Grab("desktop-idle");
    m_frame->Arrange(1);
    EXPECT_LT(idleShare(2000), 0.05) << "of a core, the windows tiled";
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

} // namespace
