#pragma once
// The mixer panel's logic without widgets: the device list, the walk that
// saves every control of the chosen card and sets it to a neutral start
// value, the restore that gives the card back as it was, the error reports,
// and the panel model (which saved control goes to which of the four
// groups, where each widget stands, what a widget writes and how it is
// refreshed). The window (mixer/ui/Mixer) creates widgets from the model
// and calls back here.
//
// Positions and sizes are in twips (15 to a pixel on screen).
//
// The saved states are written back when another device is chosen and when
// the window unloads at program end, so the card is left as it was found;
// a control whose read failed is saved with zeros but not written back.

#include "platform/mixer/MixerDevice.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ZylMixer {

// The wave device index every play and record preparation uses; -1 the
// default device. Mixer::Soundcardused is this variable.
inline std::int32_t Soundcardused = -1;

// One saved control (MixerControlState, without fixed
// capacities).
struct ControlRecord {
    MixerControlInfo control;
    std::vector<std::int32_t> values; // max(1, items) values as read; zeros after a failed read
    bool readOk = true;
    int lineComponentType = 0;
    int lineDestination = 0;
    int lineSource = 0;
};
using ControlTable = std::vector<ControlRecord>;

// The two boxes for a nonzero result at a call site: the result's text,
// then "Error " and the site. Empty for 0.
QStringList MixerErrorTexts(int result, int callSite);
// Shows them, one box each (no title of their own).
void ReportMixerError(int result, int callSite);

// The value a slider at `value` (range sliderMin..sliderMax, top end =
// sliderMin) writes to a control with these bounds: dwMinimum plus the
// span scaled, rounded half to even. The refresh's inverse: the slider
// value for a control value, clamped to the slider range; equal bounds
// give the top.
std::int32_t VolumeFromSlider(std::int32_t minimum, std::int32_t maximum, int value, int sliderMin = 0,
                              int sliderMax = 100);
int SliderFromVolume(std::int32_t minimum, std::int32_t maximum, std::int32_t volume, int sliderMin = 0,
                     int sliderMax = 100);
// What a slider at `value` reads as a level: the share of the control's
// span it sets, "0 %" at the bottom to "100 %" at the top.
QString SliderLevelText(int value, int sliderMin = 0, int sliderMax = 100);

// -- layout constants of the window's design, in twips --
namespace Twips {
inline constexpr int PerPixel = 15;
inline constexpr int DeviceOptionLeft = 120;
inline constexpr int DeviceOptionTop = 0;
inline constexpr int DeviceOptionWidth = 1450;
inline constexpr int DeviceOptionHeight = 490;
inline constexpr int LabelTop = 240;
inline constexpr int LabelHeight = 250;
inline constexpr int LabelWidth = 1200;
inline constexpr int OptionHeight = 500;
inline constexpr int OptionWidth = 1200;
inline constexpr int CheckHeight = 500;
inline constexpr int CheckWidth = 1200;
inline constexpr int SliderTop = 600;
inline constexpr int SliderHeight = 1090;
inline constexpr int SliderWidth = 640;
// The read-out of a slider's level, under it inside the frame.
inline constexpr int ValueHeight = 200;
inline constexpr int ButtonHeight = 370;
inline constexpr int WindowWidth = 5940;
inline constexpr int WindowHeight = 6600;
// Below the buttons: the room of the note that says the start state
// (StartStateNoteText), added to the design's height so that choosing a
// card never makes the window grow for it.
inline constexpr int NoteHeight = 900;
} // namespace Twips

struct Box {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

enum class Group { PlaySoundCard = 0, PlayMaster, RecSoundCard, RecMaster };
inline constexpr int GroupCount = 4;
QString GroupCaption(Group g);

// One framed group: its tables and its widgets (positions inside the
// frame). Label, slider and read-out i stand for volumes[i], check box i
// for switches[i]; option k selects item options[k].item of lists[0].
struct ControlGroup {
    ControlTable volumes;
    ControlTable switches;
    ControlTable lists;

    bool visible = false;
    Box frame; // left and top in the window
    std::vector<Box> labels;
    std::vector<Box> sliders;
    std::vector<Box> values; // each slider's level read-out
    std::vector<Box> checks;
    struct Option {
        Box box;
        QString caption; // the source line's name
        int source = 0;  // the source line it stands for; list item source + 1
    };
    std::vector<Option> options;
};

struct PanelModel {
    std::array<ControlGroup, GroupCount> groups;
    int width = Twips::WindowWidth;
    int height = Twips::WindowHeight;
    int buttonsTop = Twips::WindowHeight - 2 * (Twips::ButtonHeight + 50);
    bool built = false;

    ControlGroup& group(Group g) { return groups[static_cast<std::size_t>(g)]; }
    const ControlGroup& group(Group g) const { return groups[static_cast<std::size_t>(g)]; }
};

// A refresh of one group: the value each widget should show, nullopt where
// the read failed and the widget keeps what it shows.
struct GroupRefresh {
    std::vector<std::optional<int>> sliders;
    std::vector<std::optional<bool>> checks;
    std::vector<std::optional<bool>> options;
};

// The panel's note while controls keep the card silent: choosing a card
// leaves every volume at its minimum and every mute on (the walk's start
// state), so a measurement records silence until they are raised; then
// the controls that do it. Empty for an empty list.
QString StartStateNoteText(const QStringList& silencing);
// The acquisition window's note after a run that recorded silence while
// those controls keep the card silent. Empty for an empty list.
QString SilentRecordingNoteText(const QStringList& silencing);

// The device side and the panel model of one mixer window.
class MixerCore {
public:
    // notify: where the open device's change notifications go (the program
    // posts them to the window through the audio routing).
    MixerCore(MixerBackend& backend, MixerBackend::Notify notify);

    struct DeviceOption {
        QString caption = QStringLiteral("MixerSelect");
        Box box{Twips::DeviceOptionLeft, Twips::DeviceOptionTop, Twips::DeviceOptionWidth, Twips::DeviceOptionHeight};
        bool visible = false;
    };

    // Lists the devices as options, once.
    void SetUp();
    bool setUpDone() const { return m_setUpDone; }
    int SoundCardNumDevs() const { return m_soundCardNumDevs; }
    // Element 0 always exists (the design's option, hidden until listed).
    const std::vector<DeviceOption>& deviceOptions() const { return m_options; }

    // A device option was clicked: the open device gets its saved states
    // back and is closed, then `index` is opened and walked. True when the
    // panel was rebuilt.
    bool MixerSelect_Click(int index);
    // Opens and walks a device, then builds the panel when it has both a
    // wave-out and a wave-in destination. True when it did.
    bool OpenMixerDevice(int mixerId);
    // Writes every saved state back in saving order and closes the device
    // (when one is open). At program end too.
    void RestoreAndCloseMixer();

    const ControlTable& savedControls() const { return m_saved; }

    // -- the panel --
    const PanelModel& panel() const { return m_panel; }
    // Sorts the saved controls into the groups, builds each group and lays
    // out the window.
    void BuildMixerPanel();

    // Widget handlers; each returns the set's result (also reported).
    int ApplyVolume(Group g, std::size_t index, int sliderValue);
    int ApplySwitch(Group g, std::size_t index, bool checked);
    int ApplySourceSelection(Group g, std::size_t option);

    // Reads every widget's control (the twelve refreshes: Play SoundCard,
    // Rec SoundCard, Play Master, Rec Master, each volumes, switches, list);
    // writes nothing. Nothing is read while no device is open.
    std::array<GroupRefresh, GroupCount> UpdateMixer();
    // One group's refresh.
    GroupRefresh RefreshControlGroup(Group g);

    // What keeps the card silent as `shown` (a refresh of every group)
    // has it, in the panel's order, e.g. "Master at 0 %", "Mute on",
    // "Capture off": a play volume or the record master's volume at its
    // minimum, the record source volume of the chosen source (or of the
    // only source) at its minimum, any mute on, the record master's on-off
    // switch off. Empty when nothing does, or while no panel is built.
    QStringList SilencingControls(const std::array<GroupRefresh, GroupCount>& shown) const;

private:
    int call(int result) { return m_lastResult = result; }
    void SaveAndResetLineControls(const MixerLineInfo& line);
    void SaveControlState(const MixerLineInfo& line, const MixerControlInfo& control, std::vector<std::int32_t> values,
                          bool readOk);
    void BuildControlGroup(ControlGroup& g);
    std::optional<int> readSlider(const ControlRecord& r);
    std::optional<bool> readSwitch(const ControlRecord& r);

    MixerBackend& m_backend;
    MixerBackend::Notify m_notify;
    bool m_setUpDone = false;
    int m_soundCardNumDevs = 0;
    std::vector<MixerCaps> m_devices;
    std::vector<DeviceOption> m_options{DeviceOption{}};
    int m_lastResult = 0;
    int m_waveOutDestination = 0;
    int m_waveInDestination = 0;
    ControlTable m_saved;
    PanelModel m_panel;
};

} // namespace ZylMixer
