// The ALSA back end without a sound card: the element-to-model mapping on
// a table of cards (and what the panel makes of them), the device-name
// parse, the errno codes, and attaching a card that is not there.

#include "mixer/MixerCore.h"
#include "platform/mixer/AlsaMixer.h"
#include "platform/mixer/FakeMixer.h"

#include "document/Messages.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

namespace {

using namespace ZylMixer;

// Maps the component constants to the short words used in the model text; any other value prints
// as its decimal number, so an unexpected component still shows up readably in a failed
// comparison.
QString ComponentName(int c)
{
    switch (c) {
    case Component::DstSpeakers:
        return "speakers";
    case Component::DstWaveIn:
        return "wave-in";
    case Component::SrcWaveOut:
        return "wave";
    case Component::SrcLine:
        return "line";
    case Component::SrcDigital:
        return "digital";
    case Component::SrcMicrophone:
        return "mic";
    case Component::SrcUndefined:
        return "undefined";
    }
    return QString::number(c);
}

// One control as text. Volume shows its range, as in Volume "Master" 0..87, and Mux shows its item
// count. A type outside these four prints as its controlType in hex.
QString ControlText(const MixerControlInfo& c)
{
    switch (c.controlType) {
    case ControlType::Volume:
        return QString("Volume \"%1\" %2..%3").arg(c.name).arg(c.minimum).arg(c.maximum);
    case ControlType::Mute:
        return QString("Mute \"%1\"").arg(c.name);
    case ControlType::OnOff:
        return QString("OnOff \"%1\"").arg(c.name);
    case ControlType::Mux:
        return QString("Mux \"%1\" %2").arg(c.name).arg(c.multipleItems);
    }
    return QString::number(c.controlType, 16);
}

// The model as text, one line a line: what the walk will find.
QStringList Text(const AlsaCardMap& map)
{
    // Each line reads prefix "name" component, then " to wave-out" or " to wave-in" when a target
    // is set, then ": " and the controls joined by "; ". A line without controls therefore ends in
    // ": ", as the hda Mic source does.
    QStringList out;
    auto line = [&](const QString& prefix, const AlsaLineMap& l) {
        QStringList controls;
        for (const AlsaControlMap& c : l.controls)
            controls << ControlText(c.info);
        out << QString("%1 \"%2\" %3%4: %5")
                   .arg(prefix, l.info.name, ComponentName(l.info.componentType),
                        l.info.targetType == Target::WaveOut  ? " to wave-out"
                        : l.info.targetType == Target::WaveIn ? " to wave-in"
                                                              : "",
                        controls.join("; "));
    };
    // Each destination is followed by its own indented sources. This is the order in which the
    // expected model lists are written.
    for (const AlsaDestinationMap& d : map.destinations) {
        line(QString("dest %1").arg(d.line.info.destination), d.line);
        for (const AlsaLineMap& s : d.sources)
            line(QString("  src %1").arg(s.info.source), s);
    }
    return out;
}

// An element with only a name. Every capability field keeps its default, so Capture() can add just
// a capture side to it.
AlsaElementDesc Named(const char* name)
{
    AlsaElementDesc e;
    e.name = name;
    return e;
}
// A playback volume exists only when max > 0, and the switch is on unless it is turned off.
// Play("PCM", 255, false) therefore maps to a source with a volume but no Mute.
AlsaElementDesc Play(const char* name, long max, bool sw = true)
{
    AlsaElementDesc e;
    e.name = name;
    e.playbackVolume = max > 0;
    e.playbackMax = max;
    e.playbackSwitch = sw;
    return e;
}
// Adds a capture side to an element built by Play or Named. An exclusiveGroup of 0 means no group;
// any positive number makes the element a member of that exclusive capture group.
AlsaElementDesc Capture(AlsaElementDesc e, long max, bool sw = true, int exclusiveGroup = 0)
{
    e.captureVolume = max > 0;
    e.captureMax = max;
    e.captureSwitch = sw;
    e.captureExclusive = exclusiveGroup > 0;
    e.captureGroup = exclusiveGroup;
    return e;
}
// An enumerated capture element with its items. In the hda case, "Input Source" with two items
// becomes the capture destination's Mux "Input Source" 2.
AlsaElementDesc Enum(const char* name, QStringList items)
{
    AlsaElementDesc e;
    e.name = name;
    e.enumerated = e.enumCapture = true;
    e.items = std::move(items);
    return e;
}

// The mapped card as a scripted device, to see what the walk and the
// panel make of it.
FakeDevice AsDevice(const AlsaCardMap& map)
{
    // Only the names, types and control infos are copied; every control's values and the per-line
    // lists start empty.
    FakeDevice dev;
    dev.name = "mapped";
    auto line = [](const AlsaLineMap& l) {
        FakeLine f{l.info.name, l.info.componentType, l.info.targetType, {}};
        for (const AlsaControlMap& c : l.controls)
            f.controls.push_back(FakeControl{c.info, {}, {}});
        return f;
    };
    for (const AlsaDestinationMap& d : map.destinations) {
        FakeDestination fd{line(d.line), {}};
        for (const AlsaLineMap& s : d.sources)
            fd.sources.push_back(line(s));
        dev.destinations.push_back(fd);
    }
    return dev;
}

// One card: the elements given to MapAlsaElements, the expected model text, the messages from
// opening the card, and the expected captions of the Rec Master group's options.
struct CardCase {
    const char* name;
    std::vector<AlsaElementDesc> elements;
    QStringList model;
    QStringList messages; // opening it in the panel
    // Captions in the order that the panel's Rec Master options hold them.
    QStringList recMasterOptions;
};

class AlsaMapping : public ::testing::TestWithParam<CardCase> {};

// Checks the mapping twice: first as text, then by feeding the map through FakeMixer and
// MixerCore, as if the card were chosen in the panel.
TEST_P(AlsaMapping, CardBecomesTheModel)
{
    const CardCase& c = GetParam();
    const AlsaCardMap map = MapAlsaElements(c.elements);
    EXPECT_EQ(Text(map), c.model);

    FakeMixer fake;
    fake.addDevice(AsDevice(map));
    // The recorder is made before SetUp and the click, so its texts are the ones raised while
    // opening device 0.
    Zyl::RecordingMessages messages;
    MixerCore core(fake, {});
    core.SetUp();
    core.MixerSelect_Click(0);
    EXPECT_EQ(messages.texts(), c.messages);
    QStringList options;
    for (const ControlGroup::Option& o : core.panel().group(Group::RecMaster).options)
        options << o.caption;
    EXPECT_EQ(options, c.recMasterOptions);
}

// This must match the message the core raises, character for character; the playback-only case
// expects it.
const QString kCapability = "This sound card may not have the required capabiliy for ZYL software. Use the "
                            "Windows default mixer if using this device.";

// hda: PCM has no switch, so it has no Mute. Line is both a playback source and a capture source
// with a volume but no OnOff. The "Capture" element becomes the wave-in destination, and the enum
// becomes its Mux. Beep appears nowhere in the model. usb: with no "Capture" element, the wave-in
// destination is still named "Capture" but has no controls. exclusive: the three group-1 switches
// become one Mux "Capture Source" 3, and CD appears only as a capture source. playback only: there
// is one destination, and opening the card warns.
INSTANTIATE_TEST_SUITE_P(
    Cards, AlsaMapping,
    ::testing::Values(
        CardCase{"hda",
                 {Play("Master", 87), Play("PCM", 255, false), Capture(Play("Line", 31), 31, false), Play("Mic", 31),
                  Capture(Named("Capture"), 63), Enum("Input Source", {"Mic", "Line"}), Play("Beep", 15)},
                 {"dest 0 \"Master\" speakers to wave-out: Volume \"Master\" 0..87; Mute \"Master Mute\"",
                  "  src 0 \"PCM\" wave: Volume \"PCM\" 0..255",
                  "  src 1 \"Line\" line: Volume \"Line\" 0..31; Mute \"Line Mute\"",
                  "  src 2 \"Mic\" mic: Volume \"Mic\" 0..31; Mute \"Mic Mute\"",
                  "dest 1 \"Capture\" wave-in to wave-in: Volume \"Capture\" 0..63; OnOff \"Capture Switch\"; "
                  "Mux \"Input Source\" 2",
                  "  src 0 \"Mic\" mic: ", "  src 1 \"Line\" line: Volume \"Line\" 0..31"},
                 {},
                 {"Line"}},
        CardCase{"usb",
                 {Play("Speaker", 37), Capture(Named("Mic"), 16)},
                 {"dest 0 \"Speaker\" speakers to wave-out: Volume \"Speaker\" 0..37; Mute \"Speaker Mute\"",
                  "dest 1 \"Capture\" wave-in to wave-in: ",
                  "  src 0 \"Mic\" mic: Volume \"Mic\" 0..16; OnOff \"Mic Switch\""},
                 {},
                 {}},
        CardCase{"exclusive capture switches",
                 {Play("Master", 31), Capture(Play("Line", 31), 15, true, 1), Capture(Play("Mic", 31), 15, true, 1),
                  Capture(Named("CD"), 15, true, 1), Capture(Named("Capture"), 15)},
                 {"dest 0 \"Master\" speakers to wave-out: Volume \"Master\" 0..31; Mute \"Master Mute\"",
                  "  src 0 \"Line\" line: Volume \"Line\" 0..31; Mute \"Line Mute\"",
                  "  src 1 \"Mic\" mic: Volume \"Mic\" 0..31; Mute \"Mic Mute\"",
                  "dest 1 \"Capture\" wave-in to wave-in: Volume \"Capture\" 0..15; OnOff \"Capture Switch\"; "
                  "Mux \"Capture Source\" 3",
                  "  src 0 \"Line\" line: Volume \"Line\" 0..15", "  src 1 \"Mic\" mic: Volume \"Mic\" 0..15",
                  "  src 2 \"CD\" undefined: Volume \"CD\" 0..15"},
                 {},
                 {"Line"}},
        CardCase{"playback only",
                 {Play("Front", 64), Play("PCM", 255)},
                 {"dest 0 \"Front\" speakers to wave-out: Volume \"Front\" 0..64; Mute \"Front Mute\"",
                  "  src 0 \"PCM\" wave: Volume \"PCM\" 0..255; Mute \"PCM Mute\""},
                 {kCapability},
                 {}}),
    [](const ::testing::TestParamInfo<CardCase>& info) {
        // Test names may hold only letters, digits and underscores, so "playback only" becomes
        // "playback_only".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

// Line and Mic are in group 1 and Aux is in group 2. Only the first group, the one whose member
// comes first in element order, becomes the Mux. It covers elements 0 and 2, and its two members
// give the line two connections.
TEST(AlsaCaptureGroups, FirstGroupInElementOrder)
{
    const std::vector<AlsaElementDesc> e{Capture(Named("Line"), 15, true, 1), Capture(Named("Aux"), 15, true, 2),
                                         Capture(Named("Mic"), 15, true, 1)};
    const AlsaCardMap map = MapAlsaElements(e);
    ASSERT_EQ(map.destinations.size(), 1u) << "capture only: the wave-in destination is the first";
    // With no "Capture" element, the wave-in line has no volume, so its first control is the Mux.
    const AlsaControlMap& mux = map.destinations[0].line.controls.at(0);
    EXPECT_EQ(mux.access, AlsaAccess::ExclusiveGroup);
    EXPECT_EQ(mux.elements, (std::vector<int>{0, 2})) << "the first group, in element order";
    EXPECT_EQ(map.destinations[0].line.info.connections, 2);
}

// The card number is read from the first "(hw:N," in the name. "A (hw:1,0) then (hw:3,0)" gives 1.
// A bare "hw:1,0", a non-digit card or an unclosed parenthesis gives -1, and the mixer name falls
// back to "default".
TEST(AlsaDevices, NamesAndCodes)
{
    const struct {
        const char* name;
        int card;
        const char* alsa;
    } names[] = {
        {"HDA Intel PCH: ALC892 Analog (hw:0,0)", 0, "hw:0"},
        {"USB Audio CODEC: - (hw:2,0)", 2, "hw:2"},
        {"Card (hw:12,3)", 12, "hw:12"},
        {"A (hw:1,0) then (hw:3,0)", 1, "hw:1"},
        {"default", -1, "default"},
        {"pulse", -1, "default"},
        {"hw:1,0", -1, "default"},
        {"Bad (hw:x,0)", -1, "default"},
        {"Open (hw:4", -1, "default"},
    };
    for (const auto& n : names) {
        EXPECT_EQ(AlsaCardOfDeviceName(n.name), n.card) << n.name;
        EXPECT_EQ(AlsaMixerNameOf(n.name), n.alsa) << n.name;
    }
    // Zero and positive values map to 0. Each listed negative errno maps to its own code, and -EIO
    // falls through to 1.
    const struct {
        int err;
        int code;
    } codes[] = {{0, 0}, {5, 0}, {-ENODEV, 2}, {-ENOENT, 2}, {-EBUSY, 4}, {-ENOMEM, 7}, {-EINVAL, 11}, {-EIO, 1}};
    for (const auto& c : codes)
        EXPECT_EQ(MixerResultFromAlsa(c.err), c.code) << c.err;
}

// Runs f with stderr going to a file; returns what was written.
template <class F>
std::string Stderr(F f)
{
    // Stderr is flushed first so that earlier buffered output stays out of the file. Descriptor 2
    // is saved with dup and pointed at the temporary file for the length of f. It is then flushed
    // again, restored and the copy closed, and the file is read back from the start.
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    fflush(stderr);
    const int saved = dup(2);
    dup2(file.handle(), 2);
    f();
    fflush(stderr);
    dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return file.readAll().toStdString();
}

// Every call on a card that cannot be opened must return 2, including close() on a mixer that
// never opened, and nothing may reach stderr.
TEST(AlsaDevices, NoCardGivesCodeTwoSilently)
{
    // The results start at -1 so that a call that never ran cannot pass for a 2.
    int probe = -1;
    int caps = -1;
    int open = -1;
    int line = -1;
    const std::string written = Stderr([&] {
        probe = ProbeAlsaMixer("hw:0");
        // By the name parse above, this device name leads to mixer "hw:0", the same mixer the
        // probe tried.
        AlsaMixer mixer({"HDA Intel PCH: ALC892 Analog (hw:0,0)"});
        MixerCaps c;
        caps = mixer.getDevCaps(0, c);
        open = mixer.open(0, {});
        MixerLineInfo l;
        line = mixer.getDestinationLine(0, l);
        EXPECT_FALSE(mixer.isOpen());
        EXPECT_EQ(mixer.close(), 2);
    });
    EXPECT_EQ(probe, 2);
    EXPECT_EQ(caps, 2);
    EXPECT_EQ(open, 2);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(written, "");
}

} // namespace
