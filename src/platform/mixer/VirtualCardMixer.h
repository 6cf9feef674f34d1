#pragma once
// The mixer of the virtual room's card (platform/velk/VirtualCard.h), one
// device per wave device of the virtual room:
//   destination 0 "Master" (speakers, wave-out): Master volume and "Mute";
//     source 0 "PCM" (wave-out source): PCM volume.
//   destination 1 "Capture" (wave-in): Capture volume, the Capture
//     switch (on-off) and the MUX "Capture Source" over Line and Mic;
//     source 0 "Line" (line source): Line volume;
//     source 1 "Mic" (microphone source, not wired): Mic volume.
// Volumes are 0 .. 65535, linear amplitude. Every set notifies
// MM_MIXM_CONTROL_CHANGE, as a card does; nothing else changes the card.

#include "platform/mixer/MixerDevice.h"

namespace ZylMixer {

class VirtualCardMixer final : public MixerBackend {
public:
    VirtualCardMixer();

    int deviceCount() override { return static_cast<int>(m_names.size()); }
    int waveInCount() override { return deviceCount(); }
    int getDevCaps(int deviceId, MixerCaps& caps) override;
    int open(int deviceId, Notify notify) override;
    bool isOpen() const override { return m_open; }
    int getDestinationLine(int destination, MixerLineInfo& line) override;
    int getSourceLine(int destination, int source, MixerLineInfo& line) override;
    int getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) override;
    int getListTexts(std::uint32_t controlId, QStringList& texts) override;
    int getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values) override;
    int setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values) override;
    int close() override;

private:
    int line(int destination, int source, MixerLineInfo& out) const;

    QStringList m_names;
    bool m_open = false;
    Notify m_notify;
};

} // namespace ZylMixer
