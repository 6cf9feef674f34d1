/*
 * An in-memory MixerBackend whose devices are registered with addDevice, which gives each line and
 * control its id and sizes each control's values. Later calls look lines and controls up in that
 * state. Each backend call first asks injected for a scripted failure code and ends in finish,
 * which logs the call, id, values and result. open records the device and its notify callback, and
 * the line, control and value calls return InvalidHandle until then. close forgets both.
 * setControlValues and externalChange pass MM_MIXM_CONTROL_CHANGE to the stored callback.
 */
#include "platform/mixer/FakeMixer.h"

namespace ZylMixer {

namespace {

// Line ids are 1000 * (device + 1) + the line's place in walk order, so
// they are unique across devices.
std::uint32_t LineId(int device, int place)
{
    return static_cast<std::uint32_t>(1000 * (device + 1) + place + 1);
}

} // namespace

// The device's id is its index in m_devices. Lines are visited destination line first, then its
// sources, which is the walk order that lineCall's place arithmetic and findLine rely on.
int FakeMixer::addDevice(FakeDevice device)
{
    const int id = static_cast<int>(m_devices.size());
    std::uint32_t next = 1;
    std::vector<std::uint32_t> lineIds;
    auto prepare = [&](FakeLine& line) {
        lineIds.push_back(LineId(id, static_cast<int>(lineIds.size())));
        for (FakeControl& c : line.controls) {
            // A controlId of 0 means "assign one": 100 * (id + 1) + next, with next counting from
            // 1 per device, so device 0's first assigned control is 101. Preset nonzero ids are
            // kept.
            if (c.info.controlId == 0)
                c.info.controlId = static_cast<std::uint32_t>(100 * (id + 1)) + next++;
            // A control with multipleItems 0 or negative still holds one value. New slots are 0,
            // and values already given are kept up to the new length.
            c.values.resize(static_cast<std::size_t>(std::max(1, c.info.multipleItems)), 0);
        }
    };
    for (FakeDestination& d : device.destinations) {
        prepare(d.line);
        for (FakeLine& s : d.sources)
            prepare(s);
    }
    m_devices.push_back(std::move(device));
    m_lineIds.push_back(std::move(lineIds));
    return id;
}

// An entry for the exact id wins. Otherwise an entry with id 0 applies to every id of that call.
// No entry gives 0, meaning no failure.
int FakeMixer::injected(Call call, std::uint32_t id) const
{
    auto it = m_failures.find({call, id});
    if (it == m_failures.end())
        it = m_failures.find({call, 0});
    return it == m_failures.end() ? 0 : it->second;
}

// Failures are logged too. values is empty except for set calls.
int FakeMixer::finish(Call call, std::uint32_t id, int result, std::vector<std::int32_t> values)
{
    m_log.push_back(LogEntry{call, id, std::move(values), result});
    return result;
}

// The search covers every registered device, not only the open one, in walk order. The first match
// wins, so a duplicated preset id resolves to the earliest control.
FakeControl* FakeMixer::findControl(std::uint32_t controlId)
{
    for (FakeDevice& dev : m_devices)
        for (FakeDestination& d : dev.destinations) {
            for (FakeControl& c : d.line.controls)
                if (c.info.controlId == controlId)
                    return &c;
            for (FakeLine& s : d.sources)
                for (FakeControl& c : s.controls)
                    if (c.info.controlId == controlId)
                        return &c;
        }
    return nullptr;
}

// The search is limited to the open device. ids is indexed with the same walk order that addDevice
// used to build it.
const FakeLine* FakeMixer::findLine(std::uint32_t lineId) const
{
    if (m_open < 0)
        return nullptr;
    const FakeDevice& dev = m_devices[static_cast<std::size_t>(m_open)];
    const std::vector<std::uint32_t>& ids = m_lineIds[static_cast<std::size_t>(m_open)];
    std::size_t place = 0;
    for (const FakeDestination& d : dev.destinations) {
        if (ids[place++] == lineId)
            return &d.line;
        for (const FakeLine& s : d.sources)
            if (ids[place++] == lineId)
                return &s;
    }
    return nullptr;
}

MixerLineInfo FakeMixer::lineInfo(const FakeLine& line, int destination, int source, std::uint32_t lineId,
                                  int connections) const
{
    MixerLineInfo info;
    info.destination = destination;
    info.source = source;
    info.lineId = lineId;
    info.componentType = line.componentType;
    info.connections = connections;
    info.controls = static_cast<int>(line.controls.size());
    info.name = line.name;
    info.targetType = line.targetType;
    return info;
}

// Values are readable whether or not a device is open. An unknown id gives an empty vector.
std::vector<std::int32_t> FakeMixer::values(std::uint32_t controlId) const
{
    FakeControl* c = const_cast<FakeMixer*>(this)->findControl(controlId);
    return c ? c->values : std::vector<std::int32_t>{};
}

// The new values are padded with 0 or cut to the control's size. The notification goes out
// whenever a device is open, even for an unknown controlId.
void FakeMixer::externalChange(std::uint32_t controlId, std::vector<std::int32_t> values)
{
    if (FakeControl* c = findControl(controlId)) {
        values.resize(c->values.size(), 0);
        c->values = std::move(values);
    }
    if (m_open >= 0 && m_notify)
        m_notify(MM_MIXM_CONTROL_CHANGE);
}

int FakeMixer::getDevCaps(int deviceId, MixerCaps& caps)
{
    const auto id = static_cast<std::uint32_t>(deviceId);
    if (const int code = injected(Call::DevCaps, id))
        return finish(Call::DevCaps, id, code);
    if (deviceId < 0 || deviceId >= deviceCount())
        return finish(Call::DevCaps, id, MixerResult::BadDeviceId);
    const FakeDevice& d = m_devices[static_cast<std::size_t>(deviceId)];
    caps.name = d.name;
    caps.destinations = static_cast<int>(d.destinations.size());
    return finish(Call::DevCaps, id, MixerResult::NoError);
}

int FakeMixer::open(int deviceId, Notify notify)
{
    const auto id = static_cast<std::uint32_t>(deviceId);
    if (const int code = injected(Call::Open, id))
        return finish(Call::Open, id, code);
    if (deviceId < 0 || deviceId >= deviceCount())
        return finish(Call::Open, id, MixerResult::BadDeviceId);
    m_open = deviceId;
    m_notify = std::move(notify);
    return finish(Call::Open, id, MixerResult::NoError);
}

int FakeMixer::getDestinationLine(int destination, MixerLineInfo& line)
{
    return lineCall(Call::DestinationLine, destination, -1, line);
}

int FakeMixer::getSourceLine(int destination, int source, MixerLineInfo& line)
{
    // A negative source is refused here because lineCall uses -1 to mean the destination line
    // itself. The refusal is still logged under the destination as id.
    return source < 0 ? finish(Call::SourceLine, static_cast<std::uint32_t>(destination), MixerResult::InvalidLine)
                      : lineCall(Call::SourceLine, destination, source, line);
}

int FakeMixer::lineCall(Call call, int destination, int source, MixerLineInfo& line)
{
    const auto id = static_cast<std::uint32_t>(destination);
    if (const int code = injected(call, id))
        return finish(call, id, code);
    if (m_open < 0)
        return finish(call, id, MixerResult::InvalidHandle);
    const FakeDevice& dev = m_devices[static_cast<std::size_t>(m_open)];
    if (destination < 0 || destination >= static_cast<int>(dev.destinations.size()))
        return finish(call, id, MixerResult::InvalidLine);
    const FakeDestination& dst = dev.destinations[static_cast<std::size_t>(destination)];
    if (source >= static_cast<int>(dst.sources.size()))
        return finish(call, id, MixerResult::InvalidLine);
    // Lines are numbered in walk order: each destination, then its sources.
    std::size_t place = 0;
    // For example, destination 1, source 0, with 2 sources under destination 0: place = (1 + 2) +
    // 1 = 4. Source -1 gives 3, the destination line.
    for (int d = 0; d < destination; ++d)
        place += 1 + dev.destinations[static_cast<std::size_t>(d)].sources.size();
    place += static_cast<std::size_t>(source + 1);
    const std::uint32_t lineId = m_lineIds[static_cast<std::size_t>(m_open)][place];
    // A destination line reports source 0 and its source count as connections. A source line
    // reports 0 connections.
    if (source < 0)
        line = lineInfo(dst.line, destination, 0, lineId, static_cast<int>(dst.sources.size()));
    else
        line = lineInfo(dst.sources[static_cast<std::size_t>(source)], destination, source, lineId, 0);
    return finish(call, id, MixerResult::NoError);
}

int FakeMixer::getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls)
{
    if (const int code = injected(Call::LineControls, lineId))
        return finish(Call::LineControls, lineId, code);
    if (m_open < 0)
        return finish(Call::LineControls, lineId, MixerResult::InvalidHandle);
    const FakeLine* line = findLine(lineId);
    if (!line)
        return finish(Call::LineControls, lineId, MixerResult::InvalidLine);
    controls.clear();
    for (const FakeControl& c : line->controls)
        controls.push_back(c.info);
    return finish(Call::LineControls, lineId, MixerResult::NoError);
}

int FakeMixer::getListTexts(std::uint32_t controlId, QStringList& texts)
{
    if (const int code = injected(Call::ListTexts, controlId))
        return finish(Call::ListTexts, controlId, code);
    if (m_open < 0)
        return finish(Call::ListTexts, controlId, MixerResult::InvalidHandle);
    const FakeControl* c = findControl(controlId);
    if (!c)
        return finish(Call::ListTexts, controlId, MixerResult::InvalidControl);
    texts = c->texts;
    return finish(Call::ListTexts, controlId, MixerResult::NoError);
}

int FakeMixer::getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values)
{
    if (const int code = injected(Call::GetValues, controlId))
        return finish(Call::GetValues, controlId, code);
    if (m_open < 0)
        return finish(Call::GetValues, controlId, MixerResult::InvalidHandle);
    const FakeControl* c = findControl(controlId);
    if (!c)
        return finish(Call::GetValues, controlId, MixerResult::InvalidControl);
    // items must equal multipleItems exactly, so a control declared with 0 items is read with
    // items 0 but yields one value.
    if (items != c->info.multipleItems)
        return finish(Call::GetValues, controlId, MixerResult::InvalidParam);
    values = c->values;
    return finish(Call::GetValues, controlId, MixerResult::NoError);
}

int FakeMixer::setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values)
{
    if (const int code = injected(Call::SetValues, controlId))
        return finish(Call::SetValues, controlId, code, values);
    if (m_open < 0)
        return finish(Call::SetValues, controlId, MixerResult::InvalidHandle, values);
    FakeControl* c = findControl(controlId);
    if (!c)
        return finish(Call::SetValues, controlId, MixerResult::InvalidControl, values);
    // Longer value vectors are accepted. Only the first values.size() of the control's own count
    // are copied.
    if (items != c->info.multipleItems || values.size() < c->values.size())
        return finish(Call::SetValues, controlId, MixerResult::InvalidParam, values);
    std::copy_n(values.begin(), c->values.size(), c->values.begin());
    // The success is logged before the callback runs, so a callback that inspects the log already
    // sees this call.
    finish(Call::SetValues, controlId, MixerResult::NoError, values);
    if (m_notify)
        m_notify(MM_MIXM_CONTROL_CHANGE);
    return MixerResult::NoError;
}

int FakeMixer::close()
{
    // Close is logged under id 0 when it fails. A successful close logs the id of the device it
    // closed.
    if (const int code = injected(Call::Close, 0))
        return finish(Call::Close, 0, code);
    if (m_open < 0)
        return finish(Call::Close, 0, MixerResult::InvalidHandle);
    const auto id = static_cast<std::uint32_t>(m_open);
    m_open = -1;
    m_notify = nullptr;
    return finish(Call::Close, id, MixerResult::NoError);
}

} // namespace ZylMixer
