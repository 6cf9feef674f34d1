/*
 * Holds the list-control test and picks the mixer back end to match the audio library's current
 * back end.
 */
#include "platform/mixer/MixerDevice.h"

#include "platform/mixer/AlsaMixer.h"
#include "platform/mixer/VirtualCardMixer.h"
#include "platform/velk/Velk.h"

namespace ZylMixer {

// These four types carry one value per item; every other control type carries a single value.
bool IsListControl(std::uint32_t controlType)
{
    return controlType == ControlType::Mux || controlType == ControlType::Mixer ||
           controlType == ControlType::SingleSelect || controlType == ControlType::MultipleSelect;
}

// Under the virtual room this gives the virtual card; otherwise ALSA, given Velk's device names in
// order so mixer device n stays wave device n.
std::unique_ptr<MixerBackend> MakeMixerBackend()
{
    if (Velk::CurrentBackend() == Velk::BackendKind::VirtualRoom)
        return std::make_unique<VirtualCardMixer>();
    QStringList names;
    for (const Velk::DeviceInfo& d : Velk::ListDevices())
        names.append(d.name);
    return std::make_unique<AlsaMixer>(names);
}

} // namespace ZylMixer
