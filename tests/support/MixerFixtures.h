#pragma once
// Scripted cards for the mixer tests.

#include "platform/mixer/FakeMixer.h"

namespace MixerTest {

using namespace ZylMixer;

inline FakeControl Ctl(std::uint32_t type, const char* name, std::int32_t min, std::int32_t max,
                       std::vector<std::int32_t> values, int items = 0, QStringList texts = {})
{
    FakeControl c;
    c.info.controlType = type;
    c.info.name = c.info.shortName = QString::fromLatin1(name);
    c.info.minimum = min;
    c.info.maximum = max;
    c.info.multipleItems = items;
    c.values = std::move(values);
    c.texts = std::move(texts);
    return c;
}

inline FakeControl Volume(const char* name, std::int32_t v)
{
    return Ctl(ControlType::Volume, name, 0, 65535, {v});
}
inline FakeControl Mute(const char* name, std::int32_t v)
{
    return Ctl(ControlType::Mute, name, 0, 1, {v});
}

inline FakeLine Line(const char* name, int component, int target, std::vector<FakeControl> controls)
{
    return FakeLine{QString::fromLatin1(name), component, target, std::move(controls)};
}

// A card whose controls fill all four groups: speakers with a volume and a
// mute and a wave source with both; a recording destination with a
// volume, a mute and a MUX over Line and Microphone, each with a volume
// (only Line is a source the panel offers). Also a bass and a pan on the
// speakers, which the panel does not show.
inline FakeDevice FourGroupCard(const char* name)
{
    FakeDevice d;
    d.name = QString::fromLatin1(name);
    d.destinations.push_back(FakeDestination{
        Line("Speakers", Component::DstSpeakers, Target::WaveOut,
             {Volume("Speakers", 50000), Mute("Speakers Mute", 0), Ctl(ControlType::Bass, "Bass", 0, 65535, {1000}),
              Ctl(ControlType::Pan, "Pan", -32768, 32767, {300})}),
        {Line("Wave", Component::SrcWaveOut, Target::Undefined, {Volume("Wave", 40000), Mute("Wave Mute", 0)})}});
    d.destinations.push_back(FakeDestination{
        Line("Recording", Component::DstWaveIn, Target::WaveIn,
             {Volume("Rec Level", 30000), Mute("Rec Mute", 0),
              Ctl(ControlType::Mux, "Rec Source", 0, 1, {0, 1}, 2, {"Line In", "Microphone"})}),
        {Line("Line In", Component::SrcLine, Target::Undefined, {Volume("Line In", 20000)}),
         Line("Microphone", Component::SrcMicrophone, Target::Undefined, {Volume("Microphone", 10000)})}});
    return d;
}

} // namespace MixerTest
