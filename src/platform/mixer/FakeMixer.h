#pragma once
// A scripted mixer back end for tests: devices with a topology and values
// given by the test, counts that may disagree, a failure code on any chosen
// call, a log of every call with the values written, and changes made
// "elsewhere" that notify like a card's own.
//
// Unknown line or control ids give MIXERR_INVALLINE / MIXERR_INVALCONTROL,
// calls without an open device MMSYSERR_INVALHANDLE, a device number out of
// range MMSYSERR_BADDEVICEID. A set notifies MM_MIXM_CONTROL_CHANGE, as a
// card does.

#include "platform/mixer/MixerDevice.h"

#include <map>

namespace ZylMixer {

struct FakeControl {
    MixerControlInfo info;            // controlId 0: assigned by addDevice
    std::vector<std::int32_t> values; // sized max(1, multipleItems) by addDevice
    QStringList texts;                // item names of a list control
};

struct FakeLine {
    QString name;
    int componentType = 0;
    int targetType = Target::Undefined;
    std::vector<FakeControl> controls;
};

struct FakeDestination {
    FakeLine line;
    std::vector<FakeLine> sources;
};

struct FakeDevice {
    QString name;
    std::vector<FakeDestination> destinations;
};

class FakeMixer final : public MixerBackend {
public:
    enum class Call {
        DevCaps,
        Open,
        DestinationLine,
        SourceLine,
        LineControls,
        ListTexts,
        GetValues,
        SetValues,
        Close
    };
    struct LogEntry {
        Call call;
        std::uint32_t id = 0;             // device, line or control id; destination for line calls
        std::vector<std::int32_t> values; // written by a set
        int result = 0;
    };

    // Adds a device and gives its lines and controls ids: line ids from
    // 1 in walk order, control ids 100 * device + running number from 1
    // unless set. Returns the device number.
    int addDevice(FakeDevice device);
    // waveInGetNumDevs; -1 (the default) answers the device count.
    void setWaveInCount(int count) { m_waveIn = count; }

    // Every later call of this kind on this id (0: any id) fails with code.
    void fail(Call call, std::uint32_t id, int code) { m_failures[{call, id}] = code; }
    void clearFailures() { m_failures.clear(); }

    // A change made outside the program: the values change and the open
    // device notifies.
    void externalChange(std::uint32_t controlId, std::vector<std::int32_t> values);

    const std::vector<LogEntry>& log() const { return m_log; }
    void clearLog() { m_log.clear(); }
    // Current values of a control of any device (empty when unknown).
    std::vector<std::int32_t> values(std::uint32_t controlId) const;
    int openDevice() const { return m_open; }
    const FakeDevice& device(int id) const { return m_devices.at(static_cast<std::size_t>(id)); }

    int deviceCount() override { return static_cast<int>(m_devices.size()); }
    int waveInCount() override { return m_waveIn < 0 ? deviceCount() : m_waveIn; }
    int getDevCaps(int deviceId, MixerCaps& caps) override;
    int open(int deviceId, Notify notify) override;
    bool isOpen() const override { return m_open >= 0; }
    int getDestinationLine(int destination, MixerLineInfo& line) override;
    int getSourceLine(int destination, int source, MixerLineInfo& line) override;
    int getLineControls(std::uint32_t lineId, std::vector<MixerControlInfo>& controls) override;
    int getListTexts(std::uint32_t controlId, QStringList& texts) override;
    int getControlValues(std::uint32_t controlId, int items, std::vector<std::int32_t>& values) override;
    int setControlValues(std::uint32_t controlId, int items, const std::vector<std::int32_t>& values) override;
    int close() override;

private:
    int finish(Call call, std::uint32_t id, int result, std::vector<std::int32_t> values = {});
    int injected(Call call, std::uint32_t id) const;
    int lineCall(Call call, int destination, int source, MixerLineInfo& line); // source -1: the destination
    FakeControl* findControl(std::uint32_t controlId);
    const FakeLine* findLine(std::uint32_t lineId) const;
    MixerLineInfo lineInfo(const FakeLine& line, int destination, int source, std::uint32_t lineId,
                           int connections) const;

    std::vector<FakeDevice> m_devices;
    std::vector<std::vector<std::uint32_t>> m_lineIds; // per device, in walk order
    int m_waveIn = -1;
    int m_open = -1;
    Notify m_notify;
    std::map<std::pair<Call, std::uint32_t>, int> m_failures;
    std::vector<LogEntry> m_log;
};

} // namespace ZylMixer
