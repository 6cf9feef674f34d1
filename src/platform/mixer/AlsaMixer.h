#pragma once
// The mixer of a real sound card on ALSA's simple mixer (alsa-lib), mapped
// onto the line-and-control model of MixerDevice.h.
//
// Devices. Mixer device n is wave device n of the audio library's list
// (Velk::ListDevices()), so the number the user picks is the audio device's
// too. It attaches "hw:N" when that device's name holds "(hw:N," (as
// PortAudio names ALSA devices) and "default" otherwise. Both counts
// (mixer devices and wave-in devices) are the length of that list.
//
// Mapping (MapAlsaElements, a pure function of the element descriptions):
//  - Destination "playback" (speakers, wave-out target) when some element
//    has a playback volume or switch. Its own controls come from the master
//    element (the first present of Master, Speaker, Headphone, Front): its
//    playback volume as VOLUME with the raw range, its playback switch as
//    MUTE with the value inverted (ALSA's switch 1 is "on", MUTE 1 is
//    "muted"). Its sources are the other playback elements named in the
//    table PCM (wave-out source), Line (line), IEC958 (digital), Mic
//    (microphone), each with its playback volume and switch (MUTE).
//  - Destination "Capture" (wave-in target) when some element has a
//    capture volume or switch or is an enumerated capture element. Its own
//    controls: the Capture element's capture volume (VOLUME) and switch
//    (ONOFF), and the capture source as a MUX. The MUX is the enumerated
//    capture element (items in order; item h is source h - 1, each source
//    with the capture volume of the element of the same name), or else the
//    first group of exclusive capture switches (items the group's elements
//    in order, each source with that element's capture volume). With
//    neither, the sources are the capture elements named in the table,
//    each with its capture volume and switch (ONOFF).
//  - Destinations are numbered from 0 in that order (a capture-only card
//    has its wave-in destination at 0). Line and control ids count from 1
//    in walk order.
//
// Values: one per control. Volumes and switches are set on every channel
// (the *_all setters) and read on front left (which is also mono); an enum
// item is set on every channel. A MUX write selects the first item set to
// 1; for exclusive switches it turns that element's capture switch on.
//
// Notifications: the mixer's poll descriptors are watched by socket
// notifiers on the user-interface thread; snd_mixer_handle_events runs the
// element callbacks, which pass MM_MIXM_CONTROL_CHANGE on. A removed
// element or a failing handle_events (the card was unplugged) passes
// MM_MIXM_LINE_CHANGE once and closes the handle: the device is then no
// longer open and every later call returns 2 without touching ALSA.
//
// Errors: alsa-lib's negative errno values become result codes (-ENODEV,
// -ENOENT: 2; -EBUSY: 4; -ENOMEM: 7; -EINVAL: 11; anything else: 1).
// alsa-lib's own error lines go to the audio log (platform/velk/AudioLibraryLog.h).

#include "platform/mixer/MixerDevice.h"

#include <QObject>

namespace ZylMixer {

// What the mapping needs to know of one simple-mixer element.
struct AlsaElementDesc {
    QString name;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    long playbackMin = 0;
    long playbackMax = 0;
    bool captureVolume = false;
    bool captureSwitch = false;
    long captureMin = 0;
    long captureMax = 0;
    bool captureExclusive = false; // its capture switch belongs to a group
    int captureGroup = 0;
    bool enumerated = false;
    bool enumCapture = false;
    QStringList items; // enum item names
};

// How a mapped control reaches its element(s).
enum class AlsaAccess { PlaybackVolume, PlaybackMute, CaptureVolume, CaptureSwitch, EnumItem, ExclusiveGroup };

struct AlsaControlMap {
    MixerControlInfo info;
    AlsaAccess access = AlsaAccess::PlaybackVolume;
    std::vector<int> elements; // index into the descriptions; the group's in item order
};

struct AlsaLineMap {
    MixerLineInfo info;
    std::vector<AlsaControlMap> controls;
};

struct AlsaDestinationMap {
    AlsaLineMap line;
    std::vector<AlsaLineMap> sources;
};

struct AlsaCardMap {
    std::vector<AlsaDestinationMap> destinations;
};

AlsaCardMap MapAlsaElements(const std::vector<AlsaElementDesc>& elements);

// N of the first "(hw:N," in a device name, -1 when there is none.
int AlsaCardOfDeviceName(const QString& deviceName);
// "hw:N", or "default" when the name holds no card number.
QString AlsaMixerNameOf(const QString& deviceName);

// alsa-lib's negative errno as a result code (0 for err >= 0).
int MixerResultFromAlsa(int err);

// Opens the simple mixer on an ALSA name, loads and closes it: the result
// code of the first failing step, 0 when it would open.
int ProbeAlsaMixer(const QString& alsaName);

class AlsaMixer final : public QObject, public MixerBackend {
public:
    // deviceNames: the wave devices' names, in wave device order.
    explicit AlsaMixer(QStringList deviceNames);
    ~AlsaMixer() override;

    int deviceCount() override { return static_cast<int>(m_names.size()); }
    int waveInCount() override { return deviceCount(); }
    int getDevCaps(int deviceId, MixerCaps& caps) override;
    int open(int deviceId, Notify notify) override;
    bool isOpen() const override;
    int getDestinationLine(int destination, MixerLineInfo& line) override;
    int getSourceLine(int destination, int source, MixerLineInfo& line) override;
    int getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) override;
    int getListTexts(std::uint32_t controlId, QStringList& texts) override;
    int getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values) override;
    int setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values) override;
    int close() override;

    struct Impl;

private:
    QStringList m_names;
    Impl* m_impl;
};

} // namespace ZylMixer
