// Every tool window from every window that opens it, closed in both
// orders: the window before its opener, and the opener before the window.
// Modal dialogs run their real modal loop, and what closes them happens
// inside it, as a user's click would. Each case ends in the shutdown, and
// the next case opens the same pair again from fresh instances, so an
// opener or a window holding on to one that is gone shows up here (under
// the sanitizers as a report, otherwise as a crash).

#include "acquisition/ui/CDCalibrationForm.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "app/ORV_32.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "mixer/ui/Mixer.h"
#include "ui/VolumeControl.h"
#include "platform/velk/VirtualCard.h"
#include "support/DialogSeam.h"
#include "support/QtTestApp.h"
#include "ui/ToolWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_tool_window_openers", ZylTest::AtExit::Delete);

void Settle()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// One way of opening a window. `opener` names the tool window the command
// belongs to ("" for the frame); `open` runs the command and returns when
// it does (for a modal dialog: after its modal run).
struct Pair {
    const char* name;
    const char* opener;
    const char* window;
    bool modal;
    std::function<void(ORV_32&)> open;
};

RecPlayfrm* Acquisition()
{
    return Zyl::ToolWindows().get<RecPlayfrm>();
}

const std::vector<Pair>& Pairs()
{
    static const std::vector<Pair> pairs = {
        {"FrameNewMeasurement", "", "RecPlayfrm", false, [](ORV_32& f) { f.FFR_Click(); }},
        {"FrameDistortion", "", "DistForm", true, [](ORV_32& f) { f.Distortion_Click(); }},
        {"FrameToneGenerator", "", "ToneGenerator", true, [](ORV_32& f) { f.ToneGen_Click(); }},
        {"FrameAverage", "", "Average", false, [](ORV_32& f) { f.AverageMenu_Click(); }},
        {"FrameDeviceDesigner", "", "DeviceDesigner", false, [](ORV_32& f) { f.DevDesigner_Click(); }},
        {"FrameBufferSetting", "", "BufferSetting", true, [](ORV_32& f) { f.Buffer_Click(); }},
        {"AcquisitionMixer", "RecPlayfrm", "Mixer", false, [](ORV_32&) { Acquisition()->Advanced_Click(); }},
        {"AcquisitionNoiseShaping", "RecPlayfrm", "PSDForm", false, [](ORV_32&) { Acquisition()->Custom_Click(); }},
        {"AcquisitionSplCalibration", "RecPlayfrm", "SLPCalibrationForm", true,
         [](ORV_32&) { Acquisition()->SPLCal_Click(); }},
        {"AcquisitionTestCd", "RecPlayfrm", "CDCalibrationForm", false,
         [](ORV_32&) {
             Acquisition()->testCDBox()->setChecked(true);
             Acquisition()->TestCD_Click();
         }},
        {"MixerTools", "Mixer", "BufferSetting", true,
         [](ORV_32&) { Zyl::ToolWindows().get<Mixer>()->BufferSettingAccess_Click(); }},
        {"TestCdMixer", "CDCalibrationForm", "Mixer", false,
         [](ORV_32&) { Zyl::ToolWindows().get<CDCalibrationForm>()->Mixer_Click(); }},
    };
    return pairs;
}

enum class Order { WindowFirst, OpenerFirst };

struct Case {
    std::size_t pair;
    Order order;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info)
{
    return std::string(Pairs()[info.param.pair].name) +
           (info.param.order == Order::WindowFirst ? "_WindowFirst" : "_OpenerFirst");
}

class ToolWindowOpeners : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_start.isValid() && m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        m_previousDir = QDir::currentPath();
        QDir::setCurrent(m_start.path());
        Velk::SetVirtualCard({});
        // Real modal runs: each case ends its window's run itself.
        Zyl::Dialogs().modal = &Zyl::RunModalLoop;
        Module1::MixerQuestionAnswer = 6; // the panel, without the question
        Module1::RecordBusy = Module1::PlayBusy = 0;
        Zyl::SetVolumeControlSeams([](const QString&) { return QString(); }, [](const QString&) { return false; });
    }
    void TearDown() override
    {
        Zyl::ResetVolumeControlSeams();
        QDir::setCurrent(m_previousDir);
        Velk::SetVirtualCard({});
    }

    // Closes a tool window by its frame, as a user does (the mixer hides).
    static void CloseByFrame(const char* name)
    {
        if (ToolWindow* w = Zyl::ToolWindows().loaded(QString::fromLatin1(name)))
            w->close();
    }

    // The opener closed: a tool window by its frame, the frame by the shutdown.
    static void CloseOpener(ORV_32& frame, const Pair& p)
    {
        if (*p.opener)
            CloseByFrame(p.opener);
        else
            frame.close();
    }

    QTemporaryDir m_start;
    QTemporaryDir m_config;
    ZylTest::DialogSeamGuard m_dialogs;
    QString m_previousDir;
    Zyl::RecordingMessages m_messages;
};

TEST_P(ToolWindowOpeners, OpenAndCloseTwice)
{
    const Pair& p = Pairs()[GetParam().pair];
    const Order order = GetParam().order;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        for (int i = 0; i < 8; ++i)
            m_messages.answer(Zyl::MsgAnswer::Yes); // "Change/Update Custom Test Signal ?" and the like
        auto frame = std::make_unique<ORV_32>();
        frame->show();
        if (*p.opener) {
            QPointer<ToolWindow> opener = Zyl::ToolWindows().window(QString::fromLatin1(p.opener));
            ASSERT_TRUE(opener);
            opener->show();
        }
        Settle();
        const QString window = QString::fromLatin1(p.window);
        QPointer<ToolWindow> shown;
        // What closes the window (and, in the second order, its opener
        // before it) runs inside a modal dialog's loop, or after the
        // command for a modeless window.
        auto closeThem = [&] {
            shown = Zyl::ToolWindows().loaded(window);
            ASSERT_TRUE(shown) << "the command opened no window";
            EXPECT_TRUE(shown->isVisible());
            if (order == Order::OpenerFirst)
                CloseOpener(*frame, p);
            CloseByFrame(p.window);
        };
        // The command may let events through before its dialog's modal run
        // (the test signals are prepared first): wait for the dialog itself.
        QTimer waitForTheDialog;
        int tries = 0;
        QObject::connect(&waitForTheDialog, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal == Zyl::ToolWindows().loaded(window)) {
                waitForTheDialog.stop();
                closeThem();
            } else if (++tries > 500) {
                waitForTheDialog.stop();
                ADD_FAILURE() << "the dialog's modal run never came";
                if (modal)
                    modal->hide();
            }
        });
        if (p.modal)
            waitForTheDialog.start(10);
        p.open(*frame);
        if (!p.modal)
            closeThem();
        Settle();
        if (order == Order::WindowFirst)
            CloseOpener(*frame, p);
        Settle();
        if (shown) {
            EXPECT_FALSE(shown->isVisible());
        }
        // The frame still runs when one of its tool windows was the opener.
        if (frame->isVisible())
            frame->close();
        Settle();
        frame.reset();
        Settle();
        EXPECT_TRUE(shown.isNull()) << "the shutdown left the window behind";
    }
}

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (std::size_t i = 0; i < Pairs().size(); ++i)
        for (Order o : {Order::WindowFirst, Order::OpenerFirst})
            cases.push_back({i, o});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryOpener, ToolWindowOpeners, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
