/*
 * Drives a sound card mixer through a MixerBackend and lays out a four-group panel for it. SetUp
 * lists the devices once. Opening a device walks its destination and source lines, saving each
 * control's values and then forcing a start state: volumes at minimum, mutes on, other switches
 * off, first list item chosen, tone controls centred. BuildMixerPanel sorts the saved records into
 * play and record groups and computes their boxes. The Apply and Refresh methods write and read
 * single controls. RestoreAndCloseMixer writes the saved values back before closing.
 */
#include "mixer/MixerCore.h"

#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"

#include <algorithm>

namespace ZylMixer {

namespace {

// Mute is one of these, so code that treats Mute differently must test for it first.
bool IsSwitchControl(std::uint32_t t)
{
    using namespace ControlType;
    return t == Boolean || t == Button || t == Mono || t == Mute || t == OnOff;
}

// On opening, tone controls are set to their rounded midpoint: 0..65535 gives 32767.5, rounded
// half-even to 32768. BuildMixerPanel places none of them on the panel.
bool IsToneControl(std::uint32_t t)
{
    using namespace ControlType;
    return t == Bass || t == Treble || t == Fader || t == Equalizer || t == Slider || t == Pan;
}

// Number of items a list control carries per value. It is zero for any other type, and that zero
// is the item count the value calls pass.
int ItemsOf(const MixerControlInfo& c)
{
    return IsListControl(c.controlType) ? c.multipleItems : 0;
}

// Length of a value vector: a list's item count, otherwise one. A list that reports zero items
// still gets one entry.
std::size_t ValueCountOf(const MixerControlInfo& c)
{
    return static_cast<std::size_t>(std::max(1, ItemsOf(c)));
}

} // namespace

// Gives two notice lines for a nonzero result: a text for the code and "Error <callSite>". Codes
// 1, 9, 12 and 13 leave the site out of the first line, so only the second line names it.
QStringList MixerErrorTexts(int result, int callSite)
{
    if (result == 0)
        return {};
    const QString n = QString::number(callSite);
    QString text;
    switch (result) {
    case 1:
        text = QStringLiteral("MMSYSERR_ERROR");
        break;
    case 2:
        text = QStringLiteral("Invalid device identifier ") + n;
        break;
    case 3:
        text = QStringLiteral("Not enabled. ") + n;
        break;
    case 4:
        text = QStringLiteral("Allocated ") + n;
        break;
    case 5:
        text = QStringLiteral("The uMxId parameter specifies an invalid handle ") + n;
        break;
    case 6:
        text = QStringLiteral("No mixer device available for uMxId  ") + n;
        break;
    case 7:
        text = QStringLiteral("Unable to allocate resources. ") + n;
        break;
    case 8:
        text = QStringLiteral("Not supported. ") + n;
        break;
    case 9:
        text = QStringLiteral("Bad Error Number");
        break;
    case 10:
        text = QStringLiteral("One or more flags are invalid ") + n;
        break;
    case 11:
        text = QStringLiteral("One or more parameters are invalid. ") + n;
        break;
    case 12:
        text = QStringLiteral("MMSYSERR_HANDLEBUSY");
        break;
    case 13:
        text = QStringLiteral("MMSYSERR_INVALIDALIAS");
        break;
    default:
        text = QStringLiteral("unknown error  ") + n;
        break;
    }
    return {text, QStringLiteral("Error ") + n};
}

// A zero result shows nothing, so every backend call can be wrapped in this.
void ReportMixerError(int result, int callSite)
{
    for (const QString& t : MixerErrorTexts(result, callSite))
        Zyl::ShowNotice(t);
}

// The slider runs reversed: sliderMin is full volume and sliderMax is the minimum. With volume
// 0..65535 and slider 0..100, value 25 gives 0 + 65535 * 75 / 100 = 49151.25, which rounds to
// 49151. A slider with no range gives the maximum.
std::int32_t VolumeFromSlider(std::int32_t minimum, std::int32_t maximum, int value, int sliderMin, int sliderMax)
{
    if (sliderMax == sliderMin)
        return maximum;
    const double span = static_cast<double>(maximum) - minimum;
    return Zyl::RoundHalfEven(minimum + span * (sliderMax - value) / (sliderMax - sliderMin));
}

// Inverse of VolumeFromSlider, clamped to the slider range. 49151 on 0..65535 gives 100 * 16384 /
// 65535 = 25.0004, so slider 25. A control with no range reads as sliderMin, which is full volume.
int SliderFromVolume(std::int32_t minimum, std::int32_t maximum, std::int32_t volume, int sliderMin, int sliderMax)
{
    if (maximum == minimum)
        return sliderMin;
    const double v = static_cast<double>(sliderMax - sliderMin) * (static_cast<double>(maximum) - volume) /
                     (static_cast<double>(maximum) - minimum);
    return std::clamp(Zyl::RoundHalfEven(v), sliderMin, sliderMax);
}

// Percent of full volume on the reversed slider, after clamping. On 0..100, value 25 reads "75 %".
// On 0..1000, value 996 gives 0.4, which rounds to "0 %" and counts as silent in
// SilencingControls.
QString SliderLevelText(int value, int sliderMin, int sliderMax)
{
    const int percent = sliderMax == sliderMin
                            ? 100
                            : Zyl::RoundHalfEven(100.0 * (sliderMax - std::clamp(value, sliderMin, sliderMax)) /
                                                 (sliderMax - sliderMin));
    return QString::number(percent) + QStringLiteral(" %");
}

// A Group outside the four listed gives an empty caption.
QString GroupCaption(Group g)
{
    switch (g) {
    case Group::PlaySoundCard:
        return QStringLiteral("Play SoundCard");
    case Group::PlayMaster:
        return QStringLiteral("Play Master");
    case Group::RecSoundCard:
        return QStringLiteral("Rec SoundCard");
    case Group::RecMaster:
        return QStringLiteral("Rec Master");
    }
    return {};
}

MixerCore::MixerCore(MixerBackend& backend, MixerBackend::Notify notify)
    : m_backend(backend), m_notify(std::move(notify))
{}

// -- devices --

void MixerCore::SetUp()
{
    // Runs only once per core; a second call keeps the devices and options from the first.
    if (m_setUpDone)
        return;
    // A negative count from the backend is treated as no devices.
    const int n = std::max(0, m_backend.deviceCount());
    m_devices.assign(static_cast<std::size_t>(n), MixerCaps{});
    m_soundCardNumDevs = m_backend.waveInCount();
    // With fewer than two wave-in devices, no card is marked as used.
    if (m_soundCardNumDevs < 2)
        Soundcardused = -1;
    // Device options are filled only when the mixer and wave-in counts agree. Otherwise none is
    // added and the default mixer notice is shown.
    if (m_soundCardNumDevs == n) {
        for (int i = 0; i < n; ++i) {
            // A failed caps read is reported, but the entry is still used for the option's
            // caption.
            if (m_backend.getDevCaps(i, m_devices[static_cast<std::size_t>(i)]) != 0)
                Zyl::ShowNotice(QStringLiteral("error 5321"));
            // m_options must already hold a first entry: it is reused for device 0, and each
            // further device appends one.
            if (i > 0)
                m_options.push_back(DeviceOption{});
            DeviceOption& o = m_options[static_cast<std::size_t>(i)];
            o.visible = true;
            o.caption = m_devices[static_cast<std::size_t>(i)].name;
            // Options stand side by side, one box width apart, starting from the first. With width
            // 1500 and a first left of 100, device 2 sits at 3100.
            o.box.left = o.box.width * i + m_options[0].box.left;
        }
    } else {
        Zyl::ShowNotice(QStringLiteral("Error opening Mixer: Use Windows Default Mixer"));
        Soundcardused = -1;
    }
    m_setUpDone = true;
}

bool MixerCore::MixerSelect_Click(int index)
{
    // The previous device's saved controls are written back and the device is closed before the
    // new one opens, so its start state is not left on that card.
    if (m_setUpDone)
        RestoreAndCloseMixer();
    return OpenMixerDevice(index);
}

bool MixerCore::OpenMixerDevice(int mixerId)
{
    // A failed open is reported, but the walk over destinations still runs.
    ReportMixerError(call(m_backend.open(mixerId, m_notify)), 4652);
    bool waveOut = false;
    bool waveIn = false;
    // An id outside the listed devices walks no destinations, so no panel is built.
    const int destinations = mixerId >= 0 && mixerId < static_cast<int>(m_devices.size())
                                 ? m_devices[static_cast<std::size_t>(mixerId)].destinations
                                 : 0;
    for (int d = 0; d < destinations; ++d) {
        MixerLineInfo line;
        line.destination = d;
        ReportMixerError(call(m_backend.getDestinationLine(d, line)), 4656);
        // If several destinations have the same target, the last one wins.
        if (m_lastResult == 0) {
            if (line.targetType == Target::WaveOut) {
                m_waveOutDestination = d;
                waveOut = true;
            } else if (line.targetType == Target::WaveIn) {
                m_waveInDestination = d;
                waveIn = true;
            }
        }
        // Called even when the line read failed; SaveAndResetLineControls then returns early on
        // m_lastResult.
        SaveAndResetLineControls(line);
        // Source lines are walked only for a destination that was read successfully.
        const int connections = m_lastResult == 0 ? line.connections : 0;
        for (int s = 0; s < connections; ++s) {
            MixerLineInfo source = line;
            source.source = s;
            // Not reported: a failed source read only makes the next call skip that source's
            // controls through m_lastResult.
            call(m_backend.getSourceLine(d, s, source));
            SaveAndResetLineControls(source);
        }
    }
    // The panel needs both a playback and a recording destination.
    const bool built = waveOut && waveIn;
    if (built)
        BuildMixerPanel();
    else
        Zyl::ShowNotice(QStringLiteral("This sound card may not have the required capabiliy for ZYL software. "
                                       "Use the Windows default mixer if using this device."));
    // Another card: the next sequential take fixes its delay afresh.
    if (Soundcardused != mixerId)
        Module1::SequentialDelaySet = 0;
    // Recorded even when no panel was built.
    Soundcardused = mixerId;
    return built;
}

void MixerCore::SaveAndResetLineControls(const MixerLineInfo& line)
{
    // Skips lines without controls and lines whose read failed. The m_lastResult test assumes the
    // caller's line read was the last backend call.
    if (m_lastResult != 0 || line.controls < 1)
        return;
    std::vector<MixerControlInfo> controls;
    ReportMixerError(call(m_backend.getLineControls(line.lineId, controls)), 7787);
    if (m_lastResult != 0)
        return;
    // Each control is saved before it is set, so RestoreAndCloseMixer can return the card to its
    // earlier state. The start state keeps the card silent until volumes are raised and mutes
    // cleared.
    for (const MixerControlInfo& c : controls) {
        const std::uint32_t t = c.controlType;
        const std::size_t count = ValueCountOf(c);
        std::vector<std::int32_t> values(count, 0);
        // Reads the current values, pads or cuts them to the value count and saves them, then
        // returns whether the read worked. On failure it saves zeros marked as unread.
        auto read = [&](int site) {
            std::vector<std::int32_t> got;
            ReportMixerError(call(m_backend.getControlValues(c.controlId, ItemsOf(c), got)), site);
            const bool ok = m_lastResult == 0;
            if (ok) {
                got.resize(count, 0);
                values = got;
            }
            SaveControlState(line, c, values, ok);
            return ok;
        };
        // Writes v into every item of the control.
        auto set = [&](std::int32_t v, int site) {
            ReportMixerError(
                call(m_backend.setControlValues(c.controlId, ItemsOf(c), std::vector<std::int32_t>(count, v))), site);
        };
        // The tests run in this order because Mute is also a switch type; the switch test below
        // would turn it off instead of on.
        if (t == ControlType::Volume) {
            if (read(8472))
                set(c.minimum, 92345);
        } else if (t == ControlType::Mute) {
            if (read(843))
                set(1, 978);
        } else if (IsSwitchControl(t) || t == ControlType::Loudness || t == ControlType::StereoEnh) {
            if (read(843))
                set(0, 978);
        } else if (IsListControl(t)) {
            QStringList texts;
            ReportMixerError(call(m_backend.getListTexts(c.controlId, texts)), 102);
            // A list is saved whether or not its read worked, and its first item is selected even
            // after a failed read.
            read(103);
            // Selects the first item alone: {1, 0, 0} for three items.
            std::vector<std::int32_t> first(count, 0);
            first[0] = 1;
            ReportMixerError(call(m_backend.setControlValues(c.controlId, ItemsOf(c), first)), 103);
        } else if (IsToneControl(t)) {
            // Saved like the rest, so a device change and exit put them back.
            if (read(10432))
                set(Zyl::RoundHalfEven((static_cast<double>(c.minimum) + c.maximum) / 2.0), 151);
        }
    }
}

// Keeps the line's component type, destination and source with each control. BuildMixerPanel
// groups records by these, and BuildControlGroup uses them to pair switches with volumes.
void MixerCore::SaveControlState(const MixerLineInfo& line, const MixerControlInfo& control,
                                 std::vector<std::int32_t> values, bool readOk)
{
    ControlRecord r;
    r.control = control;
    r.values = std::move(values);
    r.readOk = readOk;
    r.lineComponentType = line.componentType;
    r.lineDestination = line.destination;
    r.lineSource = line.source;
    m_saved.push_back(std::move(r));
}

void MixerCore::RestoreAndCloseMixer()
{
    // Nothing can be written to a device that is not open (never opened,
    // or gone): the states are dropped with it.
    if (m_backend.isOpen()) {
        // Values are written back in the order they were saved. The call site is the record's
        // one-based position, so a notice names the record that failed.
        for (std::size_t i = 0; i < m_saved.size(); ++i) {
            const ControlRecord& r = m_saved[i];
            if (!r.readOk)
                continue; // its zeros were never the card's
            ReportMixerError(call(m_backend.setControlValues(r.control.controlId, ItemsOf(r.control), r.values)),
                             static_cast<int>(i + 1));
        }
    }
    // Cleared even when the card is not open, so a later device starts with no records.
    m_saved.clear();
    if (m_backend.isOpen())
        ReportMixerError(call(m_backend.close()), 4657);
}

// -- the panel --

void MixerCore::BuildMixerPanel()
{
    // Every group is reset first, because BuildControlGroup appends its boxes and records without
    // clearing them.
    for (ControlGroup& g : m_panel.groups)
        g = ControlGroup{};
    // Only volumes, switches and lists are kept. Tone, loudness and stereo controls stay saved but
    // get no widget.
    auto put = [](ControlGroup& g, const ControlRecord& r) {
        const std::uint32_t t = r.control.controlType;
        if (t == ControlType::Volume)
            g.volumes.push_back(r);
        else if (IsSwitchControl(t))
            g.switches.push_back(r);
        else if (IsListControl(t))
            g.lists.push_back(r);
    };
    for (const ControlRecord& r : m_saved) {
        const int c = r.lineComponentType;
        // Play Master takes the playback destination's own line, and Play SoundCard takes its
        // wave-out source.
        if (r.lineDestination == m_waveOutDestination) {
            if (c == Component::DstLine || c == Component::DstMonitor || c == Component::DstSpeakers)
                put(m_panel.group(Group::PlayMaster), r);
            else if (c == Component::SrcWaveOut)
                put(m_panel.group(Group::PlaySoundCard), r);
        }
        // Rec SoundCard takes line and digital sources, and Rec Master takes the recording
        // destination's own line. When both destinations are the same, each record is tested
        // against both.
        if (r.lineDestination == m_waveInDestination) {
            if (c == Component::SrcLine || c == Component::SrcDigital)
                put(m_panel.group(Group::RecSoundCard), r);
            else if (c == Component::DstWaveIn)
                put(m_panel.group(Group::RecMaster), r);
        }
    }
    // Sizes each group's frame; the layout below depends on these sizes.
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard, Group::RecMaster})
        BuildControlGroup(m_panel.group(g));

    ControlGroup& recM = m_panel.group(Group::RecMaster);
    ControlGroup& recSC = m_panel.group(Group::RecSoundCard);
    ControlGroup& playM = m_panel.group(Group::PlayMaster);
    ControlGroup& playSC = m_panel.group(Group::PlaySoundCard);
    // Record groups form the top row under the device options, and play groups form the row under
    // the taller record frame. Each right-hand group sits 100 past its left neighbour. With Rec
    // Master 1000 high and Rec SoundCard 1200, Play Master starts 1300 below Rec Master's top.
    recM.frame.left = 50;
    recM.frame.top = Twips::DeviceOptionTop + Twips::DeviceOptionHeight + 50;
    recSC.frame.top = recM.frame.top;
    recSC.frame.left = recM.frame.left + recM.frame.width + 100;
    playM.frame.left = 50;
    playM.frame.top = recM.frame.top + std::max(recM.frame.height, recSC.frame.height) + 100;
    playSC.frame.top = playM.frame.top;
    playSC.frame.left = playM.frame.left + playM.frame.width + 100;
    const int r = std::max(recM.frame.height, recSC.frame.height) + 50;
    const int p = playSC.frame.height > playM.frame.height ? playSC.frame.height : playM.frame.height + 50;
    // Leaves room for both rows and the device options above two rows of buttons.
    m_panel.buttonsTop = r + 50 + p + 50 + Twips::DeviceOptionHeight + 50;
    m_panel.height = m_panel.buttonsTop + 2 * (Twips::ButtonHeight + 50);
    // Wide enough for the wider left frame, the wider right frame and the margins.
    m_panel.width =
        std::max(recSC.frame.width, playSC.frame.width) + std::max(recM.frame.width, playM.frame.width) + 300;
    m_panel.built = true;
}

void MixerCore::BuildControlGroup(ControlGroup& g)
{
    using namespace Twips;
    // Volumes set out the labels and sliders; the frame size is recomputed from zero on each call.
    const int nV = static_cast<int>(g.volumes.size());
    g.frame.width = g.frame.height = 0;
    g.visible = false;
    if (nV > 0) {
        g.visible = true;
        // Labels stand LabelWidth + 50 apart, starting at 50, and the frame width ends at the last
        // label's right edge plus 50. With LabelWidth 1000 and two volumes, labels sit at 50 and
        // 1100 and the frame is 2200 wide.
        for (int i = 1; i <= nV; ++i) {
            const Box label{(LabelWidth + 50) * (i - 1) + 50, LabelTop, LabelWidth, LabelHeight};
            g.labels.push_back(label);
            g.frame.width = label.left + 50 + LabelWidth + 50;
            g.frame.height = LabelHeight + 50 + SliderHeight + 50;
        }
        for (int i = 1; i <= nV; ++i) {
            const Box slider{50 + LabelWidth * (i - 1), LabelTop + LabelHeight + 50, SliderWidth, SliderHeight};
            g.sliders.push_back(slider);
            // In the room the frame leaves under the slider.
            g.values.push_back(Box{slider.left, slider.top + slider.height, SliderWidth, ValueHeight});
            // Replaces the height set by the label loop.
            g.frame.height = SliderTop + SliderHeight + 150;
        }
        // A switch is shown once for each volume control of its own line.
        ControlTable shown;
        // A switch whose line has no volume control is dropped here.
        for (const ControlRecord& b : g.switches)
            for (const ControlRecord& v : g.volumes)
                if (b.lineDestination == v.lineDestination && b.lineSource == v.lineSource)
                    shown.push_back(b);
        g.switches = std::move(shown);
        // Checks form a column to the right of the last slider, one under another.
        for (int i = 1; i <= static_cast<int>(g.switches.size()); ++i) {
            const Box box{LabelWidth * (nV - 1) + SliderWidth + 50,
                          (CheckHeight + 50) * (i - 1) + LabelTop + LabelHeight, CheckWidth, CheckHeight};
            g.checks.push_back(box);
            g.frame.height = std::max(g.frame.height, box.top + box.height + 50);
            g.frame.width = std::max(g.frame.width, box.left + 50 + box.width + 50);
        }
    } else if (!g.switches.empty()) {
        // Without volumes, every switch is kept without that filter.
        g.visible = true;
        for (int i = 1; i <= static_cast<int>(g.switches.size()); ++i) {
            const Box box{g.frame.width, (CheckHeight + 50) * (i - 1) + LabelTop + LabelHeight, CheckWidth,
                          CheckHeight};
            g.checks.push_back(box);
            g.frame.height = std::max(g.frame.height, box.top + box.height + 50);
            g.frame.width = box.left + 50 + box.width + 50;
        }
    }
    // Only a single list becomes source options.
    if (g.lists.size() == 1) {
        g.visible = true;
        const ControlRecord& list = g.lists[0];
        MixerLineInfo dest;
        ReportMixerError(call(m_backend.getDestinationLine(list.lineDestination, dest)), 4654);
        // Options are built only when the list has one item per source line of its destination, so
        // item h - 1 is taken as source h - 1.
        if (m_lastResult == 0 && list.control.multipleItems == dest.connections) {
            // Options start to the right of the label columns and below the check column.
            const int left = (LabelWidth + 50) * nV + 50;
            const int top = (CheckHeight + 50) * static_cast<int>(g.switches.size()) + LabelTop + LabelHeight;
            for (int h = 1; h <= list.control.multipleItems; ++h) {
                MixerLineInfo source;
                ReportMixerError(call(m_backend.getSourceLine(list.lineDestination, h - 1, source)), 4655);
                // A source that cannot be read gets no option, so its item cannot be chosen.
                if (m_lastResult != 0)
                    continue;
                // Only sources of the listed wave, line, digital and destination types become
                // options.
                const int c = source.componentType;
                if (c != Component::SrcWaveOut && c != Component::SrcLine && c != Component::SrcDigital &&
                    c != Component::DstWaveIn && c != Component::DstLine && c != Component::DstMonitor &&
                    c != Component::DstSpeakers)
                    continue;
                ControlGroup::Option o;
                // Options stand one under the other, as the check boxes do.
                o.box = Box{left, top + (OptionHeight + 50) * static_cast<int>(g.options.size()), OptionWidth,
                            OptionHeight};
                o.caption = source.name;
                // The 0-based list item this option selects; ApplySourceSelection and
                // RefreshControlGroup both read it.
                o.source = h - 1;
                g.frame.height = std::max(g.frame.height, o.box.top + 50 + o.box.height + 50);
                g.frame.width = std::max(g.frame.width, o.box.left + 50 + o.box.width + 100);
                g.options.push_back(std::move(o));
            }
        }
    } else if (g.lists.size() >= 2) {
        // With two or more lists no options are built, so ApplySourceSelection refuses every
        // option of this group.
        Zyl::ShowNotice(QStringLiteral("The ZYL mixer cannot load this sound card mixer due to complexity. "
                                       "Please use the sound card internal mixer."));
    }
}

// index counts the group's volumes in panel order. The slider value passes through the reversed
// mapping before a single-value write.
int MixerCore::ApplyVolume(Group g, std::size_t index, int sliderValue)
{
    const ControlGroup& group = m_panel.group(g);
    // An unknown index writes nothing.
    if (index >= group.volumes.size())
        return MixerResult::InvalidControl;
    const MixerControlInfo& c = group.volumes[index].control;
    const std::int32_t v = VolumeFromSlider(c.minimum, c.maximum, sliderValue);
    ReportMixerError(call(m_backend.setControlValues(c.controlId, 0, {v})), 923);
    return m_lastResult;
}

int MixerCore::ApplySwitch(Group g, std::size_t index, bool checked)
{
    const ControlGroup& group = m_panel.group(g);
    if (index >= group.switches.size())
        return MixerResult::InvalidControl;
    const MixerControlInfo& c = group.switches[index].control;
    // Checked writes 1 and unchecked writes 0; for a Mute control, 1 means muted.
    ReportMixerError(call(m_backend.setControlValues(c.controlId, 0, {checked ? 1 : 0})), 9781);
    return m_lastResult;
}

int MixerCore::ApplySourceSelection(Group g, std::size_t option)
{
    const ControlGroup& group = m_panel.group(g);
    if (group.lists.empty() || option >= group.options.size())
        return MixerResult::InvalidControl;
    const MixerControlInfo& c = group.lists[0].control;
    // Option k selects the list item stored in source, not item k, because skipped sources leave
    // gaps.
    const int item = group.options[option].source; // 0-based item
    if (item < 0 || item >= c.multipleItems)
        return MixerResult::InvalidValue;
    // A one-hot value: three items with item 2 chosen gives {0, 0, 1}.
    std::vector<std::int32_t> values(ValueCountOf(c), 0);
    values[static_cast<std::size_t>(item)] = 1;
    ReportMixerError(call(m_backend.setControlValues(c.controlId, c.multipleItems, values)), 103);
    return m_lastResult;
}

// Returns nullopt when the read fails or returns nothing, so the caller can tell a failed read
// from a real position.
std::optional<int> MixerCore::readSlider(const ControlRecord& r)
{
    std::vector<std::int32_t> v;
    ReportMixerError(call(m_backend.getControlValues(r.control.controlId, 0, v)), 8473);
    if (m_lastResult != 0 || v.empty())
        return std::nullopt;
    return SliderFromVolume(r.control.minimum, r.control.maximum, v[0]);
}

std::optional<bool> MixerCore::readSwitch(const ControlRecord& r)
{
    std::vector<std::int32_t> v;
    ReportMixerError(call(m_backend.getControlValues(r.control.controlId, 0, v)), 843);
    if (m_lastResult != 0 || v.empty())
        return std::nullopt;
    // Any nonzero value counts as checked.
    return v[0] != 0;
}

GroupRefresh MixerCore::RefreshControlGroup(Group g)
{
    const ControlGroup& group = m_panel.group(g);
    GroupRefresh out;
    for (const ControlRecord& r : group.volumes)
        out.sliders.push_back(readSlider(r));
    for (const ControlRecord& r : group.switches)
        out.checks.push_back(readSwitch(r));
    // Options start as unknown; an option whose item lies outside the value count stays nullopt.
    out.options.assign(group.options.size(), std::nullopt);
    if (!group.lists.empty() && !group.options.empty()) {
        const MixerControlInfo& c = group.lists[0].control;
        std::vector<std::int32_t> v;
        ReportMixerError(call(m_backend.getControlValues(c.controlId, c.multipleItems, v)), 103);
        // As the card says; a failed read clears every option.
        v.resize(ValueCountOf(c), 0);
        if (m_lastResult != 0)
            std::fill(v.begin(), v.end(), 0);
        for (std::size_t k = 0; k < group.options.size(); ++k) {
            const int item = group.options[k].source;
            // Only an exact 1 marks an option as chosen.
            if (item >= 0 && item < static_cast<int>(v.size()))
                out.options[k] = v[static_cast<std::size_t>(item)] == 1;
        }
    }
    return out;
}

std::array<GroupRefresh, GroupCount> MixerCore::UpdateMixer()
{
    // Default-constructed results hold empty lists for every group.
    std::array<GroupRefresh, GroupCount> out;
    // A card that is not open (gone, or closed) has nothing to read: the
    // widgets keep what they show rather than a report for each of them.
    if (!m_backend.isOpen())
        return out;
    for (Group g : {Group::PlaySoundCard, Group::RecSoundCard, Group::PlayMaster, Group::RecMaster})
        out[static_cast<std::size_t>(g)] = RefreshControlGroup(g);
    return out;
}

namespace {

// `text` with the silencing controls for its %1; empty without any.
QString SilencingNote(const QString& text, const QStringList& silencing)
{
    // An empty list gives an empty note.
    return silencing.isEmpty() ? QString() : text.arg(silencing.join(QStringLiteral(", ")));
}

} // namespace

QString StartStateNoteText(const QStringList& silencing)
{
    return SilencingNote(QStringLiteral("Choosing a card sets every volume to its minimum and every mute on, so a "
                                        "measurement records silence until they are raised. Silent now: %1."),
                         silencing);
}

QString SilentRecordingNoteText(const QStringList& silencing)
{
    return SilencingNote(QStringLiteral("The recording is silent: the card chosen in the mixer panel has %1. "
                                        "Choosing a card sets every volume to its minimum and every mute on; raise "
                                        "them under Mixer."),
                         silencing);
}

// Judges from the shown states, not from a fresh read of the card. It reports volumes at "0 %",
// mutes that are on and Rec Master on/off switches that are off. Unknown states are skipped, and
// nothing is reported before the panel is built.
QStringList MixerCore::SilencingControls(const std::array<GroupRefresh, GroupCount>& shown) const
{
    QStringList out;
    if (!m_panel.built)
        return out;
    // The source chosen for recording: the option checked in either record
    // group stands for that record of Rec SoundCard's volumes.
    std::optional<std::size_t> chosenSource;
    // If several options are checked, the last one found wins, with Rec SoundCard read after Rec
    // Master.
    for (Group g : {Group::RecMaster, Group::RecSoundCard}) {
        const GroupRefresh& r = shown[static_cast<std::size_t>(g)];
        for (std::size_t k = 0; k < r.options.size(); ++k)
            if (r.options[k].value_or(false))
                chosenSource = k;
    }
    for (Group g : {Group::PlaySoundCard, Group::PlayMaster, Group::RecSoundCard, Group::RecMaster}) {
        const ControlGroup& group = m_panel.group(g);
        const GroupRefresh& r = shown[static_cast<std::size_t>(g)];
        for (std::size_t i = 0; i < group.volumes.size() && i < r.sliders.size(); ++i) {
            if (!r.sliders[i] || SliderLevelText(*r.sliders[i]) != QStringLiteral("0 %"))
                continue;
            // A Rec SoundCard volume counts only when it is the group's only volume or sits at the
            // chosen option's position, so a silent unused source is not reported.
            const bool counts = g != Group::RecSoundCard || group.volumes.size() == 1 || chosenSource == i;
            if (counts)
                out << group.volumes[i].control.name + QStringLiteral(" at 0 %");
        }
        for (std::size_t i = 0; i < group.switches.size() && i < r.checks.size(); ++i) {
            if (!r.checks[i])
                continue;
            const MixerControlInfo& c = group.switches[i].control;
            // A Mute switch silences when it is on; an OnOff switch counts only in Rec Master and
            // only when it is off.
            if (c.controlType == ControlType::Mute && *r.checks[i])
                out << c.name + QStringLiteral(" on");
            else if (g == Group::RecMaster && c.controlType == ControlType::OnOff && !*r.checks[i])
                out << c.name + QStringLiteral(" off");
        }
    }
    return out;
}

} // namespace ZylMixer
