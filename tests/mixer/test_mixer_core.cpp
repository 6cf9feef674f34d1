// The mixer core on the scripted fake: the device list, the walk's saves
// and resets, the restore, the error texts, the grouping into the panel's
// four groups and the slider arithmetic.

#include "mixer/MixerCore.h"

#include "document/Messages.h"
#include "document/Module1State.h"
#include "support/MixerFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace ZylMixer;
using namespace MixerTest;
using Call = FakeMixer::Call;

// Soundcardused is global state, so each test starts it at -1; DeviceListFollowsTheCounts shows
// SetUp may leave it as it was.
class Core : public ::testing::Test {
protected:
    void SetUp() override { Soundcardused = -1; }

    // The core is built on first use, so a test can add devices to m_fake before the core sees it.
    // Each notification value it reports, such as 977 on an external change, is appended to
    // m_notified.
    MixerCore& core()
    {
        if (!m_core)
            m_core = std::make_unique<MixerCore>(m_fake, [this](int m) { m_notified.push_back(m); });
        return *m_core;
    }
    // The ids written by SetValues, in call order. Tests use it to show a step wrote nothing, or
    // that a given control was never written.
    std::vector<std::uint32_t> setsLogged() const
    {
        std::vector<std::uint32_t> ids;
        for (const FakeMixer::LogEntry& e : m_fake.log())
            if (e.call == Call::SetValues)
                ids.push_back(e.id);
        return ids;
    }

    FakeMixer m_fake;
    // It is declared after m_fake, so the core is destroyed before the fake it was given.
    std::unique_ptr<MixerCore> m_core;
    std::vector<int> m_notified;
    Zyl::RecordingMessages m_messages;
};

// The device cases: options side by side with the names; the counts that
// disagree; one device offered but not chosen until clicked.
TEST_F(Core, DeviceListFollowsTheCounts)
{
    struct Case {
        const char* name;
        int devices;
        int waveIn;
        QStringList messages;
        std::vector<int> lefts; // of the visible options
    };
    // Visible options start at lefts of 120 and 1570 twips. When the wave-in and mixer counts
    // disagree, an error is shown and no option is visible. With no devices, nothing is shown at
    // all.
    const Case cases[] = {
        {"two and two", 2, 2, {}, {120, 1570}},
        {"three wave-in, two mixers", 2, 3, {"Error opening Mixer: Use Windows Default Mixer"}, {}},
        {"one and one", 1, 1, {}, {120}},
        {"none", 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a fresh fake and core, because SetUp acts only once per core.
        m_fake = FakeMixer{};
        m_core.reset();
        m_messages.clear();
        for (int i = 0; i < c.devices; ++i)
            m_fake.addDevice(FourGroupCard(i == 0 ? "Card A" : "Card B"));
        m_fake.setWaveInCount(c.waveIn);
        // Soundcardused is set to 5 to see whether SetUp clears it. It stays 5 only when at least
        // two wave-in devices match the mixer count, so "two and two" keeps 5 while "one and one"
        // and "three wave-in, two mixers" give -1.
        Soundcardused = 5;
        core().SetUp();
        core().SetUp(); // once only
        EXPECT_EQ(m_messages.texts(), c.messages);
        std::vector<int> lefts;
        for (const MixerCore::DeviceOption& o : core().deviceOptions())
            if (o.visible)
                lefts.push_back(o.box.left);
        EXPECT_EQ(lefts, c.lefts);
        // With no visible option, the first option keeps its caption "MixerSelect" instead of a
        // card name.
        if (c.lefts.empty())
            EXPECT_EQ(core().deviceOptions()[0].caption, "MixerSelect");
        else
            EXPECT_EQ(core().deviceOptions()[0].caption, "Card A");
        EXPECT_EQ(Soundcardused, c.waveIn < 2 || c.waveIn != c.devices ? -1 : 5);
    }

    // Two and two: clicking the second opens mixer 1, a change of card.
    m_fake = FakeMixer{};
    m_core.reset();
    m_fake.addDevice(FourGroupCard("Card A"));
    m_fake.addDevice(FourGroupCard("Card B"));
    core().SetUp();
    EXPECT_EQ(core().deviceOptions()[1].caption, "Card B");
    // The delay flag is set to 1 to see whether the click clears it.
    Module1::SequentialDelaySet = 1;
    EXPECT_TRUE(core().MixerSelect_Click(1));
    EXPECT_EQ(Soundcardused, 1);
    EXPECT_EQ(m_fake.openDevice(), 1);
    EXPECT_EQ(Module1::SequentialDelaySet, 0) << "another card: the delay is found afresh";
    Module1::SequentialDelaySet = 1;
    core().MixerSelect_Click(1);
    EXPECT_EQ(Module1::SequentialDelaySet, 1) << "the same card again";
}

// Every control type's reset, as a table; tone and pan controls are saved
// too, and a control whose read failed is saved as zeros and not set.
TEST_F(Core, WalkSavesAndResetsByControlType)
{
    struct Case {
        const char* name;
        FakeControl control;
        std::vector<std::int32_t> afterWalk;
    };
    // Controls get ids from 101 in table order. Pan on -32768..32767 has the middle -0.5, which
    // rounds to 0. Bass on 0..65535 has the middle 32767.5, which rounds to the even 32768. The
    // Mux moves to its first item, so {0, 0, 1} becomes {1, 0, 0}.
    const Case cases[] = {
        {"volume to its minimum", Ctl(ControlType::Volume, "V", 0, 65535, {40000}), {0}},
        {"volume with a negative minimum", Ctl(ControlType::Volume, "V2", -100, 100, {5}), {-100}},
        {"mute on", Ctl(ControlType::Mute, "M", 0, 1, {0}), {1}},
        {"on-off off", Ctl(ControlType::OnOff, "O", 0, 1, {1}), {0}},
        {"loudness off", Ctl(ControlType::Loudness, "L", 0, 1, {1}), {0}},
        {"mux to its first item", Ctl(ControlType::Mux, "X", 0, 1, {0, 0, 1}, 3), {1, 0, 0}},
        {"pan to the middle", Ctl(ControlType::Pan, "P", -32768, 32767, {1000}), {0}},
        {"bass to the middle, half to even", Ctl(ControlType::Bass, "B", 0, 65535, {7}), {32768}},
        {"unknown type untouched", Ctl(0x10010000, "U", 0, 10, {3}), {3}},
    };
    // One speakers destination carries every control under test. The controlless wave-in
    // destination is needed so the card opens without the capability warning.
    FakeDevice d;
    d.name = "Walk";
    FakeDestination out{Line("Out", Component::DstSpeakers, Target::WaveOut, {}), {}};
    for (const Case& c : cases)
        out.line.controls.push_back(c.control);
    // One more volume, whose read fails.
    out.line.controls.push_back(Ctl(ControlType::Volume, "Failing", 0, 65535, {999}));
    d.destinations.push_back(out);
    d.destinations.push_back(FakeDestination{Line("In", Component::DstWaveIn, Target::WaveIn, {}), {}});
    m_fake.addDevice(d);
    // The control after the nine table entries, numbered 101 + 9 = 110.
    const std::uint32_t failing = 101 + static_cast<std::uint32_t>(std::size(cases));
    // Every GetValues on that control fails. The walk reports it with site number 8472 and leaves
    // the control's values unchanged.
    m_fake.fail(Call::GetValues, failing, MixerResult::InvalidControl);

    core().SetUp();
    EXPECT_TRUE(core().MixerSelect_Click(0));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(m_fake.values(101 + static_cast<std::uint32_t>(i)), cases[i].afterWalk);
    }
    EXPECT_EQ(m_fake.values(failing), std::vector<std::int32_t>{999}) << "a failed read skips the reset";
    EXPECT_EQ(m_messages.texts(), (QStringList{"unknown error  8472", "Error 8472"}));

    // Saved: all but the unknown type, the failed one with zeros.
    const ControlTable& saved = core().savedControls();
    // Nine cases, minus the unknown type, plus the failing volume, gives nine records. The unknown
    // type is the last case, so indexes 0 to 7 still line up with the table.
    ASSERT_EQ(saved.size(), std::size(cases) - 1 + 1);
    EXPECT_EQ(saved[0].values, std::vector<std::int32_t>{40000});
    EXPECT_EQ(saved[5].values, (std::vector<std::int32_t>{0, 0, 1}));
    EXPECT_EQ(saved[6].values, std::vector<std::int32_t>{1000});
    EXPECT_FALSE(saved.back().readOk);
    EXPECT_EQ(saved.back().values, std::vector<std::int32_t>{0});

    // Back as it was, the failed one not written with its zeros, then closed.
    m_fake.clearLog();
    core().RestoreAndCloseMixer();
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(m_fake.values(101 + static_cast<std::uint32_t>(i)), cases[i].control.values) << cases[i].name;
    EXPECT_EQ(m_fake.values(failing), std::vector<std::int32_t>{999});
    const std::vector<std::uint32_t> sets = setsLogged();
    EXPECT_EQ(std::count(sets.begin(), sets.end(), failing), 0);
    EXPECT_EQ(m_fake.log().back().call, Call::Close);
    EXPECT_FALSE(m_fake.isOpen());
    EXPECT_TRUE(core().savedControls().empty());

    // A device not open is not closed again.
    m_fake.clearLog();
    // A second restore finds nothing open and nothing saved, so it makes no call at all.
    core().RestoreAndCloseMixer();
    EXPECT_TRUE(m_fake.log().empty());
}

// A device change writes every saved state back in saving order, each
// failure reported with the record's number, then closes the first device.
TEST_F(Core, DeviceChangeRestoresInSaveOrderThenCloses)
{
    // FourGroupCard saves eleven records, as the ASSERT below confirms. The seventh record's
    // SetValues is made to fail. The messages then carry the number 7, and control 107 keeps the
    // reset value from the walk.
    m_fake.addDevice(FourGroupCard("A"));
    m_fake.addDevice(FourGroupCard("B"));
    core().SetUp();
    core().MixerSelect_Click(0);
    const std::vector<std::uint32_t> order = [&] {
        std::vector<std::uint32_t> ids;
        for (const ControlRecord& r : core().savedControls())
            ids.push_back(r.control.controlId);
        return ids;
    }();
    ASSERT_EQ(order.size(), 11u);
    m_fake.clearLog();
    m_messages.clear();
    m_fake.fail(Call::SetValues, order[6], MixerResult::Allocated);
    core().MixerSelect_Click(1);
    std::vector<std::uint32_t> restored;
    std::size_t closeAt = 0;
    // The SetValues calls are collected only up to the first Close, so the writes that opening
    // device B makes are not counted.
    for (std::size_t i = 0; i < m_fake.log().size(); ++i) {
        const FakeMixer::LogEntry& e = m_fake.log()[i];
        if (e.call == Call::Close) {
            closeAt = i;
            break;
        }
        if (e.call == Call::SetValues)
            restored.push_back(e.id);
    }
    EXPECT_EQ(restored, order);
    EXPECT_EQ(m_fake.log()[closeAt].id, 0u) << "device A closed";
    EXPECT_EQ(m_fake.log()[closeAt + 1].call, Call::Open);
    ASSERT_GE(m_messages.texts().size(), 2);
    EXPECT_EQ(m_messages.texts().mid(0, 2), (QStringList{"Allocated 7", "Error 7"}));
    EXPECT_EQ(m_fake.values(101), std::vector<std::int32_t>{50000}) << "A's speakers back";
    EXPECT_EQ(m_fake.values(107), std::vector<std::int32_t>{0}) << "the failed restore";
}

// A result of 0 gives no text. Any other result gives its own text followed by "Error <site>", and
// a result not in the table gives "unknown error" with the site.
TEST(MixerErrors, TextsByResult)
{
    struct Case {
        int result;
        int site;
        QStringList texts;
    };
    const Case cases[] = {
        {0, 4652, {}},
        {1, 5, {"MMSYSERR_ERROR", "Error 5"}},
        {2, 4652, {"Invalid device identifier 4652", "Error 4652"}},
        {6, 12, {"No mixer device available for uMxId  12", "Error 12"}},
        {11, 923, {"One or more parameters are invalid. 923", "Error 923"}},
        {13, 1, {"MMSYSERR_INVALIDALIAS", "Error 1"}},
        {1025, 923, {"unknown error  923", "Error 923"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MixerErrorTexts(c.result, c.site), c.texts) << c.result;
}

// The slider runs upside down: 0 gives the maximum and 100 the minimum. On 0..65535, slider 50
// gives 32767.5, which becomes 32768. Back the other way, volume 16384 gives (65535 - 16384) /
// 65535 × 100 = 75. When min equals max, the result is that value.
TEST(MixerSliders, BothWays)
{
    struct Case {
        std::int32_t min, max;
        int slider;
        std::int32_t volume;
    };
    const Case toVolume[] = {
        {0, 65535, 0, 65535}, {0, 65535, 50, 32768},  {0, 65535, 100, 0}, {-100, 100, 0, 100},
        {-100, 100, 50, 0},   {-100, 100, 100, -100}, {5, 5, 30, 5},
    };
    for (const Case& c : toVolume)
        EXPECT_EQ(VolumeFromSlider(c.min, c.max, c.slider), c.volume) << c.min << ".." << c.max << " at " << c.slider;
    const Case toSlider[] = {
        {0, 65535, 75, 16384}, {0, 65535, 0, 65535}, {0, 65535, 100, 0},
        {-100, 100, 50, 0},    {5, 5, 0, 5},         {0, 100, 100, -20}, // out of range clamps
    };
    for (const Case& c : toSlider)
        EXPECT_EQ(SliderFromVolume(c.min, c.max, c.volume), c.slider) << c.min << ".." << c.max << " of " << c.volume;
}

// Rec Master: one slider, the mute beside it, an option for Line only;
// Rec SoundCard: Line's slider; the play groups likewise; the bass and pan
// are not shown. Then the layout in twips.
TEST_F(Core, GroupsFollowDestinationsAndLineTypes)
{
    m_fake.addDevice(FourGroupCard("A"));
    core().SetUp();
    ASSERT_TRUE(core().MixerSelect_Click(0));
    const PanelModel& p = core().panel();
    auto names = [](const ControlTable& t) {
        QStringList n;
        for (const ControlRecord& r : t)
            n << r.control.name;
        return n;
    };
    const ControlGroup& recM = p.group(Group::RecMaster);
    EXPECT_EQ(names(recM.volumes), QStringList{"Rec Level"});
    EXPECT_EQ(names(recM.switches), QStringList{"Rec Mute"});
    ASSERT_EQ(recM.options.size(), 1u);
    EXPECT_EQ(recM.options[0].caption, "Line In");
    EXPECT_EQ(recM.options[0].source, 0);
    EXPECT_EQ(names(p.group(Group::RecSoundCard).volumes), QStringList{"Line In"});
    EXPECT_EQ(names(p.group(Group::PlayMaster).volumes), QStringList{"Speakers"});
    EXPECT_EQ(names(p.group(Group::PlayMaster).switches), QStringList{"Speakers Mute"});
    EXPECT_EQ(names(p.group(Group::PlaySoundCard).volumes), QStringList{"Wave"});
    EXPECT_TRUE(m_messages.texts().isEmpty());

    // Label 50, slider below it, the check box one column right of the
    // slider, the option right of the labels and below the check box.
    EXPECT_EQ(recM.labels[0].left, 50);
    EXPECT_EQ(recM.sliders[0].top, 540);
    EXPECT_EQ(recM.checks[0].left, 690);
    EXPECT_EQ(recM.checks[0].top, 490);
    EXPECT_EQ(recM.options[0].box.left, 1300);
    EXPECT_EQ(recM.options[0].box.top, 1040);
    EXPECT_EQ(recM.frame.height, 1840);
    EXPECT_EQ(recM.frame.width, 2650);
    EXPECT_EQ(recM.frame.top, 540);
    // The group's left edge is the 50 margin, plus Rec Master's width of 2650, plus a 100 gap
    // between columns.
    EXPECT_EQ(p.group(Group::RecSoundCard).frame.left, 50 + 2650 + 100);
    EXPECT_EQ(p.group(Group::PlayMaster).frame.top, 540 + 1840 + 100);
    EXPECT_EQ(p.buttonsTop, 1890 + 50 + 1890 + 50 + 490 + 50);
    EXPECT_EQ(p.height, p.buttonsTop + 2 * 420);

    // The source option selects its own line's item.
    m_fake.clearLog();
    // Line is the only option, at source 0, so its item is set. Control 109 goes from its walk
    // state to {1, 0}, and a return of 0 means success.
    EXPECT_EQ(core().ApplySourceSelection(Group::RecMaster, 0), 0);
    EXPECT_EQ(m_fake.values(109), (std::vector<std::int32_t>{1, 0}));
}

// An option stands for its own source line, also when the sources with
// options and those with volumes differ (CD has no volume here).
TEST_F(Core, SourceOptionsStandForTheirOwnLines)
{
    // CD has no volume, yet it still gets an option. Choosing option 1 must set CD's own Mux item,
    // the second of three, and the refresh then shows that option checked.
    FakeDevice d;
    d.name = "Three inputs";
    d.destinations.push_back(FakeDestination{Line("Out", Component::DstSpeakers, Target::WaveOut, {}), {}});
    d.destinations.push_back(FakeDestination{
        Line("In", Component::DstWaveIn, Target::WaveIn, {Ctl(ControlType::Mux, "Source", 0, 1, {1, 0, 0}, 3)}),
        {Line("Line", Component::SrcLine, Target::Undefined, {Volume("Line", 100)}),
         Line("CD", Component::SrcDigital, Target::Undefined, {}),
         Line("Mic", Component::SrcMicrophone, Target::Undefined, {Volume("Mic", 100)})}});
    m_fake.addDevice(d);
    core().SetUp();
    ASSERT_TRUE(core().MixerSelect_Click(0));
    const ControlGroup& recM = core().panel().group(Group::RecMaster);
    ASSERT_EQ(recM.options.size(), 2u);
    EXPECT_EQ(recM.options[1].caption, "CD");
    EXPECT_EQ(core().ApplySourceSelection(Group::RecMaster, 1), 0);
    EXPECT_EQ(m_fake.values(101), (std::vector<std::int32_t>{0, 1, 0}));
    const GroupRefresh r = core().RefreshControlGroup(Group::RecMaster);
    EXPECT_EQ(r.options, (std::vector<std::optional<bool>>{false, true}));
}

TEST_F(Core, EmptyGroupsStayHiddenAndTwoListsAreTooComplex)
{
    // Two Mux controls on the wave-in line raise the complexity message and give no options. The
    // other three groups are hidden with a width of 0, but the gaps around them are kept.
    FakeDevice d;
    d.name = "Lists";
    d.destinations.push_back(FakeDestination{Line("Out", Component::DstSpeakers, Target::WaveOut, {}), {}});
    d.destinations.push_back(FakeDestination{
        Line("In", Component::DstWaveIn, Target::WaveIn,
             {Ctl(ControlType::Mux, "One", 0, 1, {1, 0}, 2), Ctl(ControlType::Mux, "Two", 0, 1, {1, 0}, 2)}),
        {Line("Line", Component::SrcLine, Target::Undefined, {}),
         Line("CD", Component::SrcDigital, Target::Undefined, {})}});
    m_fake.addDevice(d);
    core().SetUp();
    ASSERT_TRUE(core().MixerSelect_Click(0));
    EXPECT_EQ(m_messages.texts(), QStringList{"The ZYL mixer cannot load this sound card mixer due to complexity. "
                                              "Please use the sound card internal mixer."});
    const PanelModel& p = core().panel();
    EXPECT_TRUE(p.group(Group::RecMaster).options.empty());
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard}) {
        EXPECT_FALSE(p.group(g).visible);
        EXPECT_EQ(p.group(g).frame.width, 0);
    }
    // The gaps stay reserved: 100 between the rows, 50 below.
    EXPECT_EQ(p.group(Group::PlayMaster).frame.top, 540 + 0 + 100);
    EXPECT_EQ(p.width, 0 + 0 + 300);
}

TEST_F(Core, CardWithoutWaveInKeepsThePanel)
{
    // Card B loses its last destination, the wave-in. Choosing it returns false and shows the
    // capability message. Soundcardused still becomes 1, the panel keeps card A's groups, and B's
    // six controls are saved and reset anyway.
    m_fake.addDevice(FourGroupCard("A"));
    FakeDevice playOnly = FourGroupCard("B");
    playOnly.destinations.pop_back();
    m_fake.addDevice(playOnly);
    core().SetUp();
    ASSERT_TRUE(core().MixerSelect_Click(0));
    const std::size_t before = core().panel().group(Group::RecMaster).volumes.size();
    m_messages.clear();
    EXPECT_FALSE(core().MixerSelect_Click(1));
    EXPECT_EQ(m_messages.texts(), QStringList{"This sound card may not have the required capabiliy for ZYL "
                                              "software. Use the Windows default mixer if using this device."});
    EXPECT_EQ(Soundcardused, 1);
    EXPECT_EQ(core().panel().group(Group::RecMaster).volumes.size(), before);
    EXPECT_EQ(core().savedControls().size(), 6u) << "its controls were saved and reset all the same";
}

// The refresh reads and never writes; a change elsewhere shows in it.
TEST_F(Core, RefreshReadsWithoutWriting)
{
    // Each external change makes the core report 977. Volume 16384 refreshes as slider 75, as in
    // MixerSliders. The cleared check box and Line's cleared option follow the new values of 108
    // and 109, and the refresh logs no SetValues.
    m_fake.addDevice(FourGroupCard("A"));
    core().SetUp();
    core().MixerSelect_Click(0);
    m_fake.clearLog();
    m_notified.clear();
    m_fake.externalChange(101, {16384});
    m_fake.externalChange(108, {0});
    m_fake.externalChange(109, {0, 1});
    EXPECT_EQ(m_notified, (std::vector<int>{977, 977, 977}));
    const auto r = core().UpdateMixer();
    EXPECT_EQ(r[static_cast<std::size_t>(Group::PlayMaster)].sliders[0], 75);
    EXPECT_EQ(r[static_cast<std::size_t>(Group::RecMaster)].checks[0], false);
    EXPECT_EQ(r[static_cast<std::size_t>(Group::RecMaster)].options[0], false) << "Mic chosen: Line's option clear";
    EXPECT_TRUE(setsLogged().empty());
}

} // namespace
