#pragma once
// The sound-card mixer as the mixer panel sees it: devices, each with
// destination lines (one whose target is the wave-out device, one whose
// target is the wave-in device) that have source lines, and typed controls
// on every line. Every call returns a result code of the classic multimedia
// mixer interface (0 success, see MixerResult), so the panel can report
// failures with its own texts and call-site numbers.
//
// Values. A control carries one value per item: one for a single-value
// control, cMultipleItems for a list control (MUX and the like: 1 for each
// selected item, 0 otherwise). Channels are not modelled: a value applies
// to every channel, and a read returns the first channel's.
//
// Back ends follow the audio library's (see MakeMixerBackend): the ALSA
// simple mixer for real cards, the virtual card for the virtual room, and a
// scripted fake for tests. Mixer device n is wave device n of
// Velk::ListDevices().
//
// Threading: user-interface thread only. Change notifications are passed
// to the function given at open(), on that thread or any other (see the
// back end); the panel posts them on as queued events.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ZylMixer {

// Result codes (MMRESULT).
namespace MixerResult {
inline constexpr int NoError = 0;
inline constexpr int Error = 1;       // MMSYSERR_ERROR
inline constexpr int BadDeviceId = 2; // MMSYSERR_BADDEVICEID (also: the card has gone)
inline constexpr int NotEnabled = 3;
inline constexpr int Allocated = 4;     // in use elsewhere
inline constexpr int InvalidHandle = 5; // no device open
inline constexpr int NoDriver = 6;
inline constexpr int NoMemory = 7;
inline constexpr int NotSupported = 8;
inline constexpr int InvalidFlag = 10;
inline constexpr int InvalidParam = 11;
inline constexpr int InvalidLine = 1024;    // MIXERR_INVALLINE
inline constexpr int InvalidControl = 1025; // MIXERR_INVALCONTROL
inline constexpr int InvalidValue = 1026;   // MIXERR_INVALVALUE
} // namespace MixerResult

// Change notifications, as the mixer window receives them.
inline constexpr int MM_MIXM_LINE_CHANGE = 976;
inline constexpr int MM_MIXM_CONTROL_CHANGE = 977;

// Control types (MIXERCONTROL_CONTROLTYPE_*).
namespace ControlType {
inline constexpr std::uint32_t Fader = 0x50030000;
inline constexpr std::uint32_t Volume = 0x50030001;
inline constexpr std::uint32_t Bass = 0x50030002;
inline constexpr std::uint32_t Treble = 0x50030003;
inline constexpr std::uint32_t Equalizer = 0x50030004;
inline constexpr std::uint32_t Slider = 0x40020000;
inline constexpr std::uint32_t Pan = 0x40020001;
inline constexpr std::uint32_t Boolean = 0x20010000;
inline constexpr std::uint32_t OnOff = 0x20010001;
inline constexpr std::uint32_t Mute = 0x20010002;
inline constexpr std::uint32_t Mono = 0x20010003;
inline constexpr std::uint32_t Loudness = 0x20010004;
inline constexpr std::uint32_t StereoEnh = 0x20010005;
inline constexpr std::uint32_t Button = 0x21010000;
inline constexpr std::uint32_t SingleSelect = 0x70010000;
inline constexpr std::uint32_t Mux = 0x70010001;
inline constexpr std::uint32_t MultipleSelect = 0x71010000;
inline constexpr std::uint32_t Mixer = 0x71010001;
} // namespace ControlType

// A list control: one value per item.
bool IsListControl(std::uint32_t controlType);

// Line component types (MIXERLINE_COMPONENTTYPE_*).
namespace Component {
inline constexpr int DstLine = 2;
inline constexpr int DstMonitor = 3;
inline constexpr int DstSpeakers = 4;
inline constexpr int DstWaveIn = 7;
inline constexpr int SrcUndefined = 0x1000;
inline constexpr int SrcDigital = 0x1001;
inline constexpr int SrcLine = 0x1002;
inline constexpr int SrcMicrophone = 0x1003;
inline constexpr int SrcWaveOut = 0x1008;
} // namespace Component

// Line target types (MIXERLINE_TARGETTYPE_*).
namespace Target {
inline constexpr int Undefined = 0;
inline constexpr int WaveOut = 1;
inline constexpr int WaveIn = 2;
} // namespace Target

struct MixerCaps {
    QString name;         // szPname
    int destinations = 0; // cDestinations
};

struct MixerLineInfo {
    int destination = 0;
    int source = 0; // as given to the call; 0 for a destination line
    std::uint32_t lineId = 0;
    int componentType = 0;
    int connections = 0; // cConnections: source lines of a destination
    int controls = 0;    // cControls
    QString name;
    int targetType = Target::Undefined;
};

struct MixerControlInfo {
    std::uint32_t controlId = 0;
    std::uint32_t controlType = 0;
    std::uint32_t fdwControl = 0;
    int multipleItems = 0; // cMultipleItems: items of a list control, else 0
    QString shortName;
    QString name;
    std::int32_t minimum = 0; // Bounds: lMinimum / dwMinimum
    std::int32_t maximum = 0; // lMaximum / dwMaximum
    int steps = 0;            // Metrics.cSteps
};

class MixerBackend {
public:
    using Notify = std::function<void(int message)>;
    virtual ~MixerBackend() = default;

    // mixerGetNumDevs and waveInGetNumDevs.
    virtual int deviceCount() = 0;
    virtual int waveInCount() = 0;
    virtual int getDevCaps(int deviceId, MixerCaps& caps) = 0;

    // Opens a device; notify receives MM_MIXM_LINE_CHANGE and
    // MM_MIXM_CONTROL_CHANGE while it is open (also for this program's own
    // writes, as a card reports them). One device at a time: opening another
    // closes the first.
    virtual int open(int deviceId, Notify notify) = 0;
    virtual bool isOpen() const = 0;
    // Destination line d, or source s of destination d.
    virtual int getDestinationLine(int destination, MixerLineInfo& line) = 0;
    virtual int getSourceLine(int destination, int source, MixerLineInfo& line) = 0;
    // Every control of a line, in the device's order.
    virtual int getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) = 0;
    // The item names of a list control.
    virtual int getListTexts(std::uint32_t controlId, QStringList& texts) = 0;
    // items: 0 for a single-value control, else the item count; values gets
    // max(1, items) values.
    virtual int getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values) = 0;
    virtual int setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values) = 0;
    virtual int close() = 0;
};

// The back end that goes with the audio library's: the virtual card under
// the virtual room, ALSA under PortAudio.
std::unique_ptr<MixerBackend> MakeMixerBackend();

} // namespace ZylMixer
