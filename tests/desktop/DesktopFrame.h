#pragma once
// What the desktop tests share: the frame started as the program starts
// it, in folders of the test's own, on the desktop XDesktop runs; a wait
// for the window manager to frame a window; and a measurement made as a
// user makes one.

#include "acquisition/ui/RecPlayfrm.h"
#include "app/ORV_32.h"
#include "document/Module1State.h"
#include "document/ui/MainGraph.h"
#include "platform/velk/VirtualRoom.h"
#include "ui/ToolWindow.h"

#include "XDesktop.h"
#include "acquisition/AcquisitionFixture.h"
#include "support/DialogSeam.h"
#include "support/Grab.h"
#include "support/QtTestApp.h"

#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

// A desktop test runs only where the desktop could start.
#define SKIP_WITHOUT_DESKTOP()                                                                                         \
    if (!ZylTest::XDesktop::skipReason().empty())                                                                      \
    GTEST_SKIP() << "no X server: " << ZylTest::XDesktop::skipReason()

namespace ZylTest {

// Lets the manager frame and place a window just shown, and Qt learn where.
// The event loop run for `ms`, asleep while nothing happens.
inline void Settle(int ms = 150)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// True once `w` is on the screen inside its manager's frame.
inline bool Framed(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    return w->isVisible() && handle && handle->isExposed() && !handle->frameMargins().isNull();
}

// The processor time the test program has taken so far, in seconds.
inline double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// With ZYL_GRAB set, a screenshot of the whole display, named after the
// screen's size too.
inline void Grab(const char* name)
{
    if (!std::getenv("ZYL_GRAB"))
        return;
    QCoreApplication::processEvents();
    SaveGrab(QGuiApplication::primaryScreen()->grabWindow(0),
             QStringLiteral("%1-%2.png").arg(name, QString::fromStdString(XDesktop::screenSize())));
}

inline void WaitFramed(const QWidget* w)
{
    EXPECT_TRUE(WaitFor([w] { return Framed(w); }, 5000)) << w->objectName().toStdString() << " never framed";
    Settle();
}

// The frame shown and framed, its configuration and start folders the
// test's own, measuring a quiet virtual room at 48 kHz.
class DesktopFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!XDesktop::skipReason().empty())
            return;
        QtTestApp::UseProgramNames();
        ASSERT_TRUE(m_config.isValid() && m_start.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        Velk::SetVirtualRoomFaults({});
        Velk::SetVirtualRoomSettings(QuietRoom(700));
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
        CloseFrame(m_frame);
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
        Settle();
        return Module1::MeasurementWindows.item(Module1::MeasurementWindowCount);
    }

    QTemporaryDir m_config;
    QTemporaryDir m_start;
    QString m_previousDir;
    DialogSeamGuard m_dialogs;
    std::unique_ptr<ORV_32> m_frame;
};

} // namespace ZylTest
