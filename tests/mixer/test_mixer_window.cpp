// The mixer window as a user meets it: on a scripted four-group card (the
// widgets, both directions of a slider, a change made elsewhere, a failed
// switch, the source option, quitting), and on the virtual room's card
// from the program's own commands, where the panel's settings are heard in
// the recordings.
//
// ZYL_GRAB=1 saves the panels to /tmp/zyl-grab/mixer-fake.png, mixer-virtual.png
// and, just after the virtual card is chosen and after a refresh,
// mixer-virtual-chosen.png and mixer-virtual-refreshed.png (support/Grab.h).

#include "mixer/ui/Mixer.h"

#include "acquisition/AudioModule.h"
#include "acquisition/ui/RecPlayfrm.h"
#include "app/ORV_32.h"
#include "document/Messages.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"
#include "ui/VolumeControl.h"
#include "platform/velk/VirtualCard.h"
#include "platform/velk/VirtualRoom.h"
#include "support/DialogSeam.h"
#include "support/MixerFixtures.h"
#include "support/QtTestApp.h"
#include "support/Grab.h"
#include "ui/ToolWindow.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStandardPaths>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

[[maybe_unused]] const auto* const kQtTestApp =
    ZylTest::QtTestApp::Install("test_mixer_window", ZylTest::AtExit::Delete);

namespace {

using namespace ZylMixer;
using namespace MixerTest;
using Call = FakeMixer::Call;

template <class Pred>
bool WaitFor(Pred pred, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!pred() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return pred();
}

void Settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void Grab(QWidget* w, const char* name)
{
    ZylTest::SaveGrab(w->grab(), QString::fromLatin1(name));
}

const Mixer::GroupWidgets& Widgets(const Mixer& m, Group g)
{
    return m.groupWidgets(g);
}

std::int32_t CardValue(MixerBackend& card, const MixerControlInfo& c, std::size_t item = 0)
{
    std::vector<std::int32_t> v;
    EXPECT_EQ(card.getControlValues(c.controlId, IsListControl(c.controlType) ? c.multipleItems : 0, v), 0);
    return item < v.size() ? v[item] : -1;
}

// The panel against the card itself, read straight from the back end:
// each slider and its read-out from its volume, each check box from its
// switch, each source option from its item of the list control.
void ExpectPanelShowsTheCard(const Mixer& mixer)
{
    MixerBackend& card = *mixer.backend();
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard, Group::RecMaster}) {
        const ControlGroup& cg = mixer.core()->panel().group(g);
        const Mixer::GroupWidgets& w = mixer.groupWidgets(g);
        ASSERT_EQ(w.sliders.size(), cg.volumes.size());
        ASSERT_EQ(w.levels.size(), cg.volumes.size());
        for (std::size_t i = 0; i < cg.volumes.size(); ++i) {
            const MixerControlInfo& c = cg.volumes[i].control;
            SCOPED_TRACE(c.name.toStdString());
            const std::int32_t v = CardValue(card, c);
            EXPECT_EQ(w.sliders[i]->value(), SliderFromVolume(c.minimum, c.maximum, v));
            const QString level =
                QString::number(std::lround(100.0 * (v - c.minimum) / (c.maximum - c.minimum))) + " %";
            EXPECT_EQ(w.levels[i]->text(), level);
            EXPECT_TRUE(w.levels[i]->isVisible());
            EXPECT_EQ(w.sliders[i]->toolTip(), c.name + ": " + level);
        }
        ASSERT_EQ(w.checks.size(), cg.switches.size());
        for (std::size_t i = 0; i < cg.switches.size(); ++i) {
            SCOPED_TRACE(cg.switches[i].control.name.toStdString());
            EXPECT_EQ(w.checks[i]->isChecked(), CardValue(card, cg.switches[i].control) != 0);
        }
        ASSERT_EQ(w.options.size(), cg.options.size());
        for (std::size_t k = 0; k < cg.options.size(); ++k) {
            SCOPED_TRACE(cg.options[k].caption.toStdString());
            const auto item = static_cast<std::size_t>(cg.options[k].source);
            EXPECT_EQ(w.options[k]->isChecked(), CardValue(card, cg.lists[0].control, item) == 1);
        }
    }
}

class MixerWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        QStandardPaths::setTestModeEnabled(true);
        ASSERT_TRUE(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        Soundcardused = -1;
    }
    void TearDown() override
    {
        Mixer::SetBackendFactory(nullptr);
        Settle();
    }
    QTemporaryDir m_config;
    Zyl::RecordingMessages m_messages;
};

TEST_F(MixerWindow, FourGroupCardFollowsTheCardBothWays)
{
    FakeMixer* fake = nullptr;
    Mixer::SetBackendFactory([&fake] {
        auto f = std::make_unique<FakeMixer>();
        f->addDevice(FourGroupCard("Sound Blaster"));
        f->addDevice(FourGroupCard("USB Headset"));
        fake = f.get();
        return f;
    });
    auto mixer = std::make_unique<Mixer>();
    mixer->onLoad();
    mixer->SetUp();
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(mixer->deviceOptions().size(), 2u);
    EXPECT_EQ(mixer->deviceOptions()[1]->toolTip(), "USB Headset");
    EXPECT_EQ(mixer->deviceOptions()[1]->x(), 1570 / 15);
    mixer->show();
    mixer->deviceOptions()[0]->click();
    Settle();
    EXPECT_EQ(Soundcardused, 0);

    // Every group has its widgets, each showing the walk's neutral state.
    const Mixer::GroupWidgets& recM = Widgets(*mixer, Group::RecMaster);
    const Mixer::GroupWidgets& playM = Widgets(*mixer, Group::PlayMaster);
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard, Group::RecMaster}) {
        SCOPED_TRACE(static_cast<int>(g));
        const Mixer::GroupWidgets& w = Widgets(*mixer, g);
        EXPECT_TRUE(w.frame->isVisible());
        ASSERT_EQ(w.sliders.size(), 1u);
        EXPECT_EQ(w.sliders[0]->value(), 100) << "volume at its minimum";
        for (QCheckBox* c : w.checks)
            EXPECT_TRUE(c->isChecked()) << "muted";
    }
    ASSERT_EQ(recM.labels.size(), 1u);
    EXPECT_EQ(recM.labels[0]->toolTip(), "Rec Level");
    ASSERT_EQ(recM.checks.size(), 1u);
    EXPECT_EQ(recM.checks[0]->toolTip(), "Rec Mute");
    ASSERT_EQ(recM.options.size(), 1u);
    EXPECT_EQ(recM.options[0]->toolTip(), "Line In");
    EXPECT_TRUE(recM.options[0]->isChecked());
    EXPECT_EQ(recM.frame->geometry(), QRect(50 / 15, 540 / 15, 2650 / 15, 1840 / 15));
    EXPECT_EQ(mixer->findChild<QPushButton*>("Help")->y(), 5760 / 15) << "the buttons stay where they were";

    // A slider writes dwMinimum plus the span: top 65535, middle 32768.
    fake->clearLog();
    recM.sliders[0]->setValue(0);
    EXPECT_EQ(fake->values(107), std::vector<std::int32_t>{65535});
    recM.sliders[0]->setValue(50);
    EXPECT_EQ(fake->values(107), std::vector<std::int32_t>{32768});
    Settle();
    EXPECT_EQ(recM.sliders[0]->value(), 50) << "its own change notified back";
    m_messages.clear();
    fake->fail(Call::SetValues, 107, MixerResult::InvalidControl);
    recM.sliders[0]->setValue(20);
    EXPECT_EQ(m_messages.texts(), (QStringList{"unknown error  923", "Error 923"}));
    fake->clearFailures();
    recM.sliders[0]->setValue(50);
    Grab(mixer.get(), "mixer-fake.png");

    // A change made elsewhere shows in every widget, and nothing is written.
    fake->clearLog();
    fake->externalChange(101, {16384});
    fake->externalChange(102, {0});
    fake->externalChange(109, {0, 1});
    Settle();
    EXPECT_EQ(playM.sliders[0]->value(), 75);
    EXPECT_FALSE(playM.checks[0]->isChecked());
    EXPECT_FALSE(recM.options[0]->isChecked());
    for (const FakeMixer::LogEntry& e : fake->log())
        EXPECT_NE(e.call, Call::SetValues) << e.id;

    // The source option selects its own line's item.
    recM.options[0]->click();
    EXPECT_EQ(fake->values(109), (std::vector<std::int32_t>{1, 0}));

    // A failed switch write is reported, and the box shows the card.
    m_messages.clear();
    fake->fail(Call::SetValues, 108, MixerResult::Error);
    recM.checks[0]->click();
    EXPECT_EQ(m_messages.texts(), (QStringList{"MMSYSERR_ERROR", "Error 9781"}));
    EXPECT_TRUE(recM.checks[0]->isChecked()) << "the card is still muted";
    fake->clearFailures();
    recM.checks[0]->click();
    EXPECT_EQ(fake->values(108), std::vector<std::int32_t>{0}) << "a click always writes";

    // Quitting gives the card back in save order, then closes it.
    m_messages.clear();
    fake->clearLog();
    fake->fail(Call::SetValues, 107, MixerResult::NoMemory);
    mixer->unloadNow();
    std::vector<std::uint32_t> sets;
    for (const FakeMixer::LogEntry& e : fake->log())
        if (e.call == Call::SetValues)
            sets.push_back(e.id);
    EXPECT_EQ(sets, (std::vector<std::uint32_t>{101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111}));
    EXPECT_EQ(fake->log().back().call, Call::Close);
    EXPECT_EQ(m_messages.texts(), (QStringList{"Unable to allocate resources. 7", "Error 7"}));
    EXPECT_EQ(fake->values(101), std::vector<std::int32_t>{50000});
    EXPECT_EQ(fake->values(104), std::vector<std::int32_t>{300}) << "the pan, saved with the rest";
    EXPECT_EQ(fake->values(109), (std::vector<std::int32_t>{0, 1}));
}

// Choosing a card keeps the window's size and its buttons under the
// pointer, and the panel shows the card control by control, after the
// choice and after every refresh, on the scripted card and on the virtual
// room's.
TEST_F(MixerWindow, PanelShowsTheCardAndKeepsItsSize)
{
    FakeMixer* fake = nullptr;
    Mixer::SetBackendFactory([&fake] {
        auto f = std::make_unique<FakeMixer>();
        f->addDevice(FourGroupCard("Sound Blaster"));
        fake = f.get();
        return f;
    });
    for (bool virtualCard : {false, true}) {
        SCOPED_TRACE(virtualCard ? "virtual card" : "scripted card");
        if (virtualCard)
            Mixer::SetBackendFactory(nullptr);
        Velk::SetVirtualCard({});
        auto mixer = std::make_unique<Mixer>();
        mixer->onLoad();
        mixer->SetUp();
        mixer->show();
        Settle();
        const QSize size = mixer->size();
        const QPoint help = mixer->findChild<QPushButton*>("Help")->pos();
        const QPoint tools = mixer->findChild<QPushButton*>("BufferSettingAccess")->pos();
        ASSERT_FALSE(mixer->deviceOptions().empty());
        mixer->deviceOptions()[0]->click();
        Settle();
        EXPECT_EQ(mixer->size(), size);
        EXPECT_EQ(mixer->findChild<QPushButton*>("Help")->pos(), help);
        EXPECT_EQ(mixer->findChild<QPushButton*>("BufferSettingAccess")->pos(), tools);
        ExpectPanelShowsTheCard(*mixer);
        if (virtualCard)
            Grab(mixer.get(), "mixer-virtual-chosen.png");

        // Changes made elsewhere, then the refresh.
        if (virtualCard) {
            Velk::VirtualCardState s = Velk::CurrentVirtualCard();
            s.master = 16384;
            s.masterMute = false;
            s.pcm = 65535;
            s.capture = 49151;
            s.captureOn = true;
            s.line = 32768;
            s.source = Velk::VirtualCardState::Source::Mic;
            Velk::SetVirtualCard(s);
            mixer->UpdateMixer();
        } else {
            fake->externalChange(101, {16384});
            fake->externalChange(102, {0});
            fake->externalChange(105, {65535});
            fake->externalChange(109, {0, 1});
            Settle();
        }
        ExpectPanelShowsTheCard(*mixer);
        const Mixer::GroupWidgets& playM = Widgets(*mixer, Group::PlayMaster);
        ASSERT_EQ(playM.levels.size(), 1u);
        EXPECT_EQ(playM.levels[0]->text(), "25 %");
        EXPECT_FALSE(playM.checks[0]->isChecked());
        if (virtualCard)
            Grab(mixer.get(), "mixer-virtual-refreshed.png");

        // The user's own slider move reads out at once.
        playM.sliders[0]->setValue(10);
        EXPECT_EQ(playM.levels[0]->text(), "90 %");
        Settle();
        ExpectPanelShowsTheCard(*mixer);
        mixer->unloadNow();
    }
    Velk::SetVirtualCard({});
}

// The path a user takes to the sample-rate dialog from the acquisition
// window: Mixer, Yes, Tools, then OK in the real modal run. The dialog
// outlives its run (hidden, still loaded, the same one next time); closed
// by its frame during the run it is gone afterwards, and Tools opens a
// fresh one. The mixer stays on screen throughout.
TEST_F(MixerWindow, ToolsFromTheAcquisitionWindowsMixerEndsInOkOrFrameClose)
{
    // OK writes the sample-rate file into the start directory.
    QTemporaryDir start;
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(start.path());
    Velk::SetVirtualCard({});
    ZylTest::DialogSeamGuard dialogs;
    Zyl::Dialogs().modal = &Zyl::RunModalLoop;
    auto frame = std::make_unique<ORV_32>();
    frame->FFR_Click();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    ASSERT_NE(rec, nullptr);
    Module1::MixerQuestionAnswer = 0;
    m_messages.answer(Zyl::MsgAnswer::Yes);
    rec->mixerButton()->click();
    QPointer<Mixer> mixer = Zyl::ToolWindows().ifLoaded<Mixer>();
    ASSERT_TRUE(mixer && mixer->isVisible());
    m_messages.clear();
    auto* tools = mixer->findChild<QPushButton*>("BufferSettingAccess");
    ASSERT_NE(tools, nullptr);

    // Run inside the dialog's modal loop once it is up.
    auto duringTheRun = [](std::function<void(ToolWindow*)> act) {
        QTimer::singleShot(0, [act] {
            ToolWindow* d = Zyl::ToolWindows().loaded(QStringLiteral("BufferSetting"));
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(d->isVisible());
            act(d);
        });
    };
    QPointer<ToolWindow> first;
    duringTheRun([&first](ToolWindow* d) {
        first = d;
        d->findChild<QPushButton*>("Command1")->click();
    });
    tools->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(first) << "OK destroyed the dialog";
    EXPECT_FALSE(first->isVisible());
    EXPECT_EQ(Zyl::ToolWindows().loaded(QStringLiteral("BufferSetting")), first.data());
    EXPECT_TRUE(mixer && mixer->isVisible());

    duringTheRun([&first](ToolWindow* d) {
        EXPECT_EQ(d, first.data()) << "the same dialog, still loaded";
        d->close();
    });
    tools->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull()) << "closed by its frame: unloaded and destroyed";
    EXPECT_EQ(Zyl::ToolWindows().loaded(QStringLiteral("BufferSetting")), nullptr);

    duringTheRun([&first](ToolWindow* d) {
        EXPECT_NE(d, nullptr);
        d->findChild<QPushButton*>("Command1")->click();
    });
    tools->click();
    EXPECT_TRUE(mixer && mixer->isVisible());
    EXPECT_TRUE(m_messages.shown().empty()) << m_messages.texts().join('|').toStdString();
    EXPECT_TRUE(frame->close());
    frame.reset();
    EXPECT_TRUE(QFile::exists(start.filePath("ZYLSampleRate.cfg")));
    QDir::setCurrent(previousDir);
    Velk::SetVirtualCard({});
}

// The launcher starts no second copy while the first runs.
TEST_F(MixerWindow, VolumeControlStartsOnce)
{
    int started = 0;
    bool running = false;
    Zyl::SetVolumeControlSeams([](const QString& p) { return p == "pavucontrol" ? "/usr/bin/pavucontrol" : QString(); },
                               [&](const QString&) { return running = true, ++started; }, [&] { return running; });
    EXPECT_TRUE(Zyl::RaiseVolumeControl());
    EXPECT_TRUE(Zyl::RaiseVolumeControl());
    EXPECT_EQ(started, 1);
    running = false; // the user closed it
    EXPECT_TRUE(Zyl::RaiseVolumeControl());
    EXPECT_EQ(started, 2);
    Zyl::ResetVolumeControlSeams();
}

double RmsDb(const std::vector<float>& x)
{
    double e = 0.0;
    for (float v : x)
        e += static_cast<double>(v) * v;
    return 10.0 * std::log10(e / static_cast<double>(x.size()));
}

// From the program's own commands on the virtual room's card: choosing it
// makes 0 the device of every run; the walk silences the card; at the top
// it is transparent; Master at 50 is half the amplitude; quitting leaves
// the card as it started.
TEST_F(MixerWindow, VirtualCardActsOnTheRoom)
{
    Velk::SetVirtualCard({});
    Velk::VirtualRoomSettings room;
    room.room = Velk::VirtualRoomSettings::Room::Anechoic;
    room.delayMs = 10.0;
    room.referenceGain = room.microphoneGain = 0.5;
    room.referenceNoiseRms = room.microphoneNoiseRms = 2.0;
    // One noise realisation for every run, so two recordings compare sample by sample.
    room.noiseSeed = 12345;
    room.latencyFrames = 128;
    Velk::SetVirtualRoomFaults({});
    Velk::SetVirtualRoomSettings(room);
    ZylTest::DialogSeamGuard dialogs;
    Zyl::Dialogs().modal = &ZylTest::SkipModal;
    auto frame = std::make_unique<ORV_32>();
    Module1::SampleFrequency = 48000;
    Module1::NewMeasurementConfig.TestSignalDistribution = 0;
    frame->FFR_Click();
    RecPlayfrm* rec = Zyl::ToolWindows().get<RecPlayfrm>();
    ASSERT_NE(rec, nullptr);
    constexpr int N = 49152;
    auto levelCheck = [rec] {
        rec->levelCheckButton()->click();
        EXPECT_TRUE(WaitFor([rec] { return rec->levelCheckButton()->isEnabled() && Module1::RecordBusy == 0; }));
        return std::array<std::vector<float>, 2>{
            std::vector<float>(Module1::MicRecordBuffer.begin(), Module1::MicRecordBuffer.begin() + N),
            std::vector<float>(Module1::ReferenceRecordBuffer.begin(), Module1::ReferenceRecordBuffer.begin() + N)};
    };
    const auto without = levelCheck();
    ASSERT_GT(RmsDb(without[0]), 60.0);

    Module1::MixerQuestionAnswer = 0;
    m_messages.answer(Zyl::MsgAnswer::Yes);
    Module1::OpenMixer();
    Mixer* mixer = Zyl::ToolWindows().get<Mixer>();
    ASSERT_TRUE(mixer->isVisible());
    ASSERT_EQ(mixer->deviceOptions().size(), 1u);
    EXPECT_EQ(mixer->deviceOptions()[0]->toolTip(), "Virtual loop-back room");
    EXPECT_EQ(Soundcardused, -1) << "one device: not chosen until clicked";
    mixer->deviceOptions()[0]->click();
    Settle();
    EXPECT_EQ(Soundcardused, 0);

    Velk::ClearCallLog();
    const auto silenced = levelCheck();
    std::vector<int> devices;
    for (const Velk::CallRecord& c : Velk::CallLog())
        if (c.call == Velk::CallRecord::Call::PlayOutPrep || c.call == Velk::CallRecord::Call::RecInPrep)
            devices.push_back(c.device);
    EXPECT_EQ(devices, (std::vector<int>{0, 0}));
    for (const auto& ch : silenced)
        EXPECT_TRUE(std::all_of(ch.begin(), ch.end(), [](float v) { return v == 0.0f; }));
    // The start state says itself: in the panel, and in the level check
    // that recorded the silence.
    const QStringList startState = {"PCM at 0 %",  "Master at 0 %",  "Mute on",
                                    "Line at 0 %", "Capture at 0 %", "Capture off"};
    EXPECT_EQ(mixer->silencingControls(), startState);
    EXPECT_TRUE(mixer->startStateNote()->isVisible());
    EXPECT_EQ(mixer->startStateNote()->text(), ZylMixer::StartStateNoteText(startState));
    EXPECT_TRUE(mixer->startStateNote()->text().startsWith(
        "Choosing a card sets every volume to its minimum and every mute on"));
    EXPECT_TRUE(rec->silenceNote()->isVisible());
    EXPECT_EQ(rec->silenceNote()->text(), ZylMixer::SilentRecordingNoteText(startState));
    EXPECT_TRUE(rec->silenceNote()->text().contains("PCM at 0 %, Master at 0 %, Mute on"));
    Grab(mixer, "mixer-start-state.png");

    // Every volume at the top, mute off, capture on, Line chosen.
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard, Group::RecMaster}) {
        for (QSlider* s : Widgets(*mixer, g).sliders)
            s->setValue(0);
    }
    const Mixer::GroupWidgets& playM = Widgets(*mixer, Group::PlayMaster);
    const Mixer::GroupWidgets& recM = Widgets(*mixer, Group::RecMaster);
    ASSERT_EQ(playM.checks.size(), 1u);
    ASSERT_EQ(recM.checks.size(), 1u);
    ASSERT_EQ(recM.options.size(), 1u);
    EXPECT_EQ(recM.options[0]->toolTip(), "Line");
    EXPECT_TRUE(playM.checks[0]->isChecked()) << "the walk muted Master";
    playM.checks[0]->click();
    EXPECT_FALSE(recM.checks[0]->isChecked()) << "the walk turned capture off";
    recM.checks[0]->click();
    recM.options[0]->click();
    Settle();
    Grab(mixer, "mixer-virtual.png");
    const auto atTop = levelCheck();
    EXPECT_EQ(atTop[0], without[0]);
    EXPECT_EQ(atTop[1], without[1]);
    EXPECT_TRUE(mixer->silencingControls().isEmpty());
    EXPECT_FALSE(mixer->startStateNote()->isVisible());
    EXPECT_FALSE(rec->silenceNote()->isVisible());

    // Master at 50: 32768/65535 of the amplitude on both inputs.
    playM.sliders[0]->setValue(50);
    EXPECT_EQ(Velk::CurrentVirtualCard().master, 32768);
    const auto half = levelCheck();
    for (int c = 0; c < 2; ++c)
        EXPECT_NEAR(RmsDb(half[c]) - RmsDb(without[c]), 20.0 * std::log10(32768.0 / 65535.0), 0.01) << c;
    EXPECT_NEAR(RmsDb(half[0]) - RmsDb(without[0]), -6.02, 0.01);

    // The capture source on the unwired Mic: the room's noise alone.
    Velk::VirtualCardState mic = Velk::CurrentVirtualCard();
    mic.source = Velk::VirtualCardState::Source::Mic;
    Velk::SetVirtualCard(mic);
    const auto unwired = levelCheck();
    EXPECT_LT(RmsDb(unwired[0]), 10.0);

    EXPECT_TRUE(frame->close());
    const Velk::VirtualCardState s = Velk::CurrentVirtualCard();
    const Velk::VirtualCardState start;
    EXPECT_EQ(s.master, start.master);
    EXPECT_EQ(s.pcm, start.pcm);
    EXPECT_EQ(s.masterMute, start.masterMute);
    EXPECT_EQ(s.capture, start.capture);
    EXPECT_EQ(s.captureOn, start.captureOn);
    EXPECT_EQ(s.source, start.source);
    EXPECT_EQ(s.line, start.line);
    EXPECT_EQ(s.mic, start.mic);
    frame.reset();
    Velk::SetVirtualCard({});
}

} // namespace
