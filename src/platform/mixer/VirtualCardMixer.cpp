/*
 * Presents the virtual room's card as a mixer back end: a fixed table of five lines and eight
 * controls answers the topology queries, and value reads and writes go to the Velk card state.
 * Every device number shares the same table and the same card state; only the names given by
 * getDevCaps differ. open must succeed before any line, control or value call, which otherwise
 * answer InvalidHandle. A successful set writes the whole state back and then notifies
 * MM_MIXM_CONTROL_CHANGE.
 */
#include "platform/mixer/VirtualCardMixer.h"

#include "platform/velk/Velk.h"
#include "platform/velk/VirtualCard.h"

#include <array>

namespace ZylMixer {

namespace {

using Velk::VirtualCardState;

// Ids run 1 to 8 in this order and 0 is unused, so Control() of an unknown id leaves controlType
// 0, which the value calls take as InvalidControl.
enum ControlId : std::uint32_t {
    MasterVolume = 1,
    MasterMute,
    PcmVolume,
    CaptureVolume,
    CaptureSwitch,
    CaptureSource,
    LineVolume,
    MicVolume
};

// One row of the topology: connections counts a destination's source rows, and controls lists ids
// in the order getLineControls returns them.
struct LineDef {
    std::uint32_t lineId;
    int destination;
    int source; // -1: the destination line itself
    const char* name;
    int componentType;
    int targetType;
    int connections;
    std::vector<std::uint32_t> controls;
};

// Built once on first call and shared by every instance; each lineId and each (destination,
// source) pair occurs once, so a search can stop at its first match.
const std::array<LineDef, 5>& Lines()
{
    static const std::array<LineDef, 5> lines{{
        {1, 0, -1, "Master", Component::DstSpeakers, Target::WaveOut, 1, {MasterVolume, MasterMute}},
        {2, 0, 0, "PCM", Component::SrcWaveOut, Target::Undefined, 0, {PcmVolume}},
        {3, 1, -1, "Capture", Component::DstWaveIn, Target::WaveIn, 2, {CaptureVolume, CaptureSwitch, CaptureSource}},
        {4, 1, 0, "Line", Component::SrcLine, Target::Undefined, 0, {LineVolume}},
        {5, 1, 1, "Mic", Component::SrcMicrophone, Target::Undefined, 0, {MicVolume}},
    }};
    return lines;
}

// Describes a control from its id alone; an id outside the enum comes back with controlType 0 and
// every other field zero, the callers' test for an unknown control.
MixerControlInfo Control(std::uint32_t id)
{
    MixerControlInfo c;
    c.controlId = id;
    // Each volume runs from 0 (the default minimum) to Full, with Full + 1 steps, one per integer
    // value.
    auto volume = [&](const char* name) {
        c.controlType = ControlType::Volume;
        c.name = c.shortName = QString::fromLatin1(name);
        c.maximum = VirtualCardState::Full;
        c.steps = VirtualCardState::Full + 1;
    };
    switch (id) {
    case MasterVolume:
        volume("Master");
        break;
    case PcmVolume:
        volume("PCM");
        break;
    case CaptureVolume:
        volume("Capture");
        break;
    case LineVolume:
        volume("Line");
        break;
    case MicVolume:
        volume("Mic");
        break;
    case MasterMute:
        c.controlType = ControlType::Mute;
        c.name = c.shortName = QStringLiteral("Mute");
        c.maximum = 1;
        c.steps = 2;
        break;
    case CaptureSwitch:
        c.controlType = ControlType::OnOff;
        c.name = c.shortName = QStringLiteral("Capture");
        c.maximum = 1;
        c.steps = 2;
        break;
    case CaptureSource:
        c.controlType = ControlType::Mux;
        c.name = c.shortName = QStringLiteral("Capture Source");
        // Two items, Line then Mic, in the same order as getListTexts and as the values; each item
        // is 0 or 1.
        c.multipleItems = 2;
        c.maximum = 1;
        c.steps = 2;
        break;
    default:
        break;
    }
    return c;
}

} // namespace

// The names are taken once here; deviceCount and getDevCaps use them as they were at construction.
VirtualCardMixer::VirtualCardMixer()
{
    for (const Velk::DeviceInfo& d : Velk::ListDevices())
        m_names.append(d.name);
}

int VirtualCardMixer::getDevCaps(int deviceId, MixerCaps& caps)
{
    if (deviceId < 0 || deviceId >= deviceCount())
        return MixerResult::BadDeviceId;
    caps.name = m_names[deviceId];
    caps.destinations = 2;
    return MixerResult::NoError;
}

int VirtualCardMixer::open(int deviceId, Notify notify)
{
    if (deviceId < 0 || deviceId >= deviceCount())
        return MixerResult::BadDeviceId;
    // Opening while a device is open only replaces the notify function, since all devices share
    // one state.
    m_open = true;
    m_notify = std::move(notify);
    return MixerResult::NoError;
}

// Looks for the exact (destination, source) pair; source -1 selects the destination row itself,
// reported as source 0. For example, (1, 1) finds "Mic" with lineId 5, while (0, 1) matches no row
// and gives InvalidLine.
int VirtualCardMixer::line(int destination, int source, MixerLineInfo& out) const
{
    if (!m_open)
        return MixerResult::InvalidHandle;
    for (const LineDef& l : Lines()) {
        if (l.destination != destination || l.source != source)
            continue;
        out.destination = destination;
        out.source = std::max(0, source);
        out.lineId = l.lineId;
        out.componentType = l.componentType;
        out.connections = l.connections;
        out.controls = static_cast<int>(l.controls.size());
        out.name = QString::fromLatin1(l.name);
        out.targetType = l.targetType;
        return MixerResult::NoError;
    }
    return MixerResult::InvalidLine;
}

int VirtualCardMixer::getDestinationLine(int destination, MixerLineInfo& out)
{
    return line(destination, -1, out);
}

int VirtualCardMixer::getSourceLine(int destination, int source, MixerLineInfo& out)
{
    // A negative source would otherwise match a destination row, so it is refused before the
    // search.
    return source < 0 ? MixerResult::InvalidLine : line(destination, source, out);
}

int VirtualCardMixer::getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls)
{
    if (!m_open)
        return MixerResult::InvalidHandle;
    for (const LineDef& l : Lines()) {
        if (l.lineId != lineId)
            continue;
        // The caller's vector is cleared only once the line is found, so on InvalidLine it is left
        // as it was.
        controls.clear();
        for (std::uint32_t id : l.controls)
            controls.push_back(Control(id));
        return MixerResult::NoError;
    }
    return MixerResult::InvalidLine;
}

int VirtualCardMixer::getListTexts(std::uint32_t controlId, QStringList& texts)
{
    if (!m_open)
        return MixerResult::InvalidHandle;
    if (controlId != CaptureSource)
        return MixerResult::InvalidControl;
    // Item 0 is Line and item 1 is Mic, matching the MUX values.
    texts = {QStringLiteral("Line"), QStringLiteral("Mic")};
    return MixerResult::NoError;
}

int VirtualCardMixer::getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values)
{
    if (!m_open)
        return MixerResult::InvalidHandle;
    const MixerControlInfo c = Control(controlId);
    if (c.controlType == 0)
        return MixerResult::InvalidControl;
    // items must equal the control's item count: 0 for single-value controls, 2 for Capture
    // Source; anything else is refused before the card is read.
    if (items != c.multipleItems)
        return MixerResult::InvalidParam;
    // The state is read fresh on each call, so a value always reflects the latest SetVirtualCard.
    const VirtualCardState s = Velk::CurrentVirtualCard();
    switch (controlId) {
    case MasterVolume:
        values = {s.master};
        break;
    case MasterMute:
        values = {s.masterMute ? 1 : 0};
        break;
    case PcmVolume:
        values = {s.pcm};
        break;
    case CaptureVolume:
        values = {s.capture};
        break;
    case CaptureSwitch:
        values = {s.captureOn ? 1 : 0};
        break;
    case LineVolume:
        values = {s.line};
        break;
    case MicVolume:
        values = {s.mic};
        break;
    case CaptureSource:
        // With the source at Line this gives {1, 0}, at Mic {0, 1}; any other source reads as {0,
        // 0}.
        values = {s.source == VirtualCardState::Source::Line ? 1 : 0,
                  s.source == VirtualCardState::Source::Mic ? 1 : 0};
        break;
    default:
        break;
    }
    return MixerResult::NoError;
}

int VirtualCardMixer::setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values)
{
    if (!m_open)
        return MixerResult::InvalidHandle;
    const MixerControlInfo c = Control(controlId);
    if (c.controlType == 0)
        return MixerResult::InvalidControl;
    // values must hold at least max(1, items) entries, so the values[1] read for the MUX stays
    // within the vector.
    if (items != c.multipleItems || values.size() < static_cast<std::size_t>(std::max(1, items)))
        return MixerResult::InvalidParam;
    // Read-modify-write: the whole state is read, one field changed, and all of it written back.
    VirtualCardState s = Velk::CurrentVirtualCard();
    const std::int32_t v = values[0];
    // Only volumes are range checked; a value above Full on a volume gives InvalidValue and
    // nothing is written, while any nonzero value on Mute or the Capture switch means on.
    if (c.controlType == ControlType::Volume && (v < c.minimum || v > c.maximum))
        return MixerResult::InvalidValue;
    switch (controlId) {
    case MasterVolume:
        s.master = v;
        break;
    case MasterMute:
        s.masterMute = v != 0;
        break;
    case PcmVolume:
        s.pcm = v;
        break;
    case CaptureVolume:
        s.capture = v;
        break;
    case CaptureSwitch:
        s.captureOn = v != 0;
        break;
    case LineVolume:
        s.line = v;
        break;
    case MicVolume:
        s.mic = v;
        break;
    case CaptureSource:
        // One source at a time: the first item set wins; none set keeps the source.
        if (values[0] == 1)
            s.source = VirtualCardState::Source::Line;
        else if (values[1] == 1)
            s.source = VirtualCardState::Source::Mic;
        break;
    default:
        break;
    }
    // Written and notified even when the MUX values select neither item, so every successful set
    // reports a change.
    Velk::SetVirtualCard(s);
    // The notify function may be empty when open was given none.
    if (m_notify)
        m_notify(MM_MIXM_CONTROL_CHANGE);
    return MixerResult::NoError;
}

int VirtualCardMixer::close()
{
    // Closing a mixer that is not open answers InvalidHandle.
    if (!m_open)
        return MixerResult::InvalidHandle;
    m_open = false;
    m_notify = nullptr;
    return MixerResult::NoError;
}

} // namespace ZylMixer
