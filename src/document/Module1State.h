#pragma once
// Program-wide state the frame owns and initialises at start-up: the
// colour table, the acquisition rate and buffer setting, the polarity
// factor, the start directory, the window counters and the active-window
// reference. Plain data with QtCore at most.
//
// Not here: the window collections (ui/Windows.h, they hold widgets), the
// settings template NewMeasurementConfig (document/MeasurementConfig.h) and
// the files these values are kept in (document/SettingsFiles.h).

#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>

class GraphWindow;

namespace Zyl {

// Colours are 0x00BBGGRR: red in the low byte, green in the second, blue in
// the third.
constexpr std::int32_t Rgb(int r, int g, int b)
{
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}

// Entries 0..12: 1 background, 2 grid face, 2 + i curve i (i = 1..10);
// entry 0 is kept and stored but drawn nowhere; entry 12 is not stored.
using ColourTableArray = std::array<std::int32_t, 13>;

// The table a first start uses (entries 0 and 12 black).
ColourTableArray DefaultColourTable();

// A guarded reference to the window the panels act on. It never dangles:
// it reads as empty once the window object is destroyed, and a window that
// closes calls forget() so it is empty even while the object is being torn
// down. An overlay that does not offer the graph-window interface can be
// active with graph() == nullptr.
class ActiveWindowReference {
public:
    void set(QObject* window, GraphWindow* graph)
    {
        m_object = window;
        m_graph = window ? graph : nullptr;
    }
    void clear() { set(nullptr, nullptr); }
    // Empties the reference when it refers to `window`.
    void forget(const QObject* window)
    {
        if (m_object == window)
            clear();
    }

    GraphWindow* graph() const { return m_object ? m_graph : nullptr; }
    QObject* object() const { return m_object.data(); }
    bool refersTo(const QObject* window) const { return window && m_object == window; }

    GraphWindow* operator->() const { return graph(); }
    explicit operator bool() const { return graph() != nullptr; }

private:
    QPointer<QObject> m_object;
    GraphWindow* m_graph = nullptr;
};

} // namespace Zyl

namespace Module1 {

// Drawing colours, see Zyl::ColourTableArray.
extern Zyl::ColourTableArray ColourTable;

// Play and record rate, Hz: 44100 or 48000.
extern std::int32_t SampleFrequency;
// Sound-card buffer setting, samples: 4096..32768 in steps of 4096. Kept
// in the sample-rate file; no play or record call passes it.
extern std::int32_t BufferSize;
// +1 or -1, flipped by the polarity reversal.
extern std::int32_t PolaritySign;
// Test-signal kind the play buffers hold; 102 means none built yet.
extern std::int32_t BuiltTestSignalType;
constexpr std::int32_t NoTestSignalBuilt = 102;

// The directory the program started in: folder of the sample-rate file and
// of the names of new measurements.
extern QString StartDirectory;

// Running numbers; they only grow within a run. The window counters give
// the keys of MeasurementWindows and OverlayWindows; NewOverlayCount names
// unnamed overlays, NewTestNumber new measurements.
extern std::int32_t MeasurementWindowCount;
extern std::int32_t OverlayWindowCount;
extern std::int32_t NewOverlayCount;
extern std::int32_t NewTestNumber;

// 1 once a sequential take has fixed the window's microphone-to-reference
// delay; 0 makes the next one determine it afresh.
extern std::int32_t SequentialDelaySet;
// 1 asks a running sequence to stop starting takes.
extern std::int32_t StopSequential;

// The measurement or overlay window the user last acted on, and its
// caption (a path; dialogs show its file-name part).
extern Zyl::ActiveWindowReference ActiveMeasurementWindow;
extern QString ActiveWindowCaption;

} // namespace Module1
