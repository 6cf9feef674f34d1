#pragma once
// The analysis settings of one measurement (MeasurementConfig), the
// microphone calibration table a measurement carries (MicCalibrationTable),
// and the program-wide settings template Module1::NewMeasurementConfig that
// a new measurement window takes over.
//
// MeasurementConfig is stored as one 272-byte block of 68 four-byte fields
// (measurement and overlay files); it is written and read field by field,
// never by copying the struct. Reserved fields are kept as their raw bits
// so a block read and written again is byte for byte the same.
//
// Times are in ms. Gate types are the codes 1 "Hamming", 2 "Hanning",
// 3 "Bartlett", 4 "Blackman", 5 "Blackman-Harris", 6 "Rectangular".
// Flags marked "stored only" are saved and reachable through the
// graph-window accessors; no computation reads them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "document/BinaryIO.h"

// "Hamming", "Hanning", "Bartlett", "Blackman", "Blackman-Harris",
// "Rectangular" for gate types 1..6, "" for any other code.
const char* GateTypeName(std::int32_t gateType);

struct MeasurementConfig {
    // Size of the stored block: 68 fields of 4 bytes, no gaps.
    static constexpr std::size_t BlockSize = 272;
    static constexpr int FieldCount = 68;

    std::int32_t ImpulseResponseCheck = 0;      // 0  stored only
    float ImpulseGateTime = 0.0f;               // 1
    std::int32_t ImpulseGateType = 0;           // 2
    std::int32_t LinearResponseCheck = 0;       // 3  stored only
    float LinearGateTime = 0.0f;                // 4
    std::int32_t LinearGateType = 0;            // 5
    std::int32_t CSDCheck = 0;                  // 6  stored only
    float CSDGateTime = 0.0f;                   // 7
    std::int32_t CSDGateType = 0;               // 8
    std::int32_t CSDNumSlices = 0;              // 9
    float CSDSliceSpacing = 0.0f;               // 10
    std::int32_t LogFreqCheck = 0;              // 11 stored only
    std::int32_t LogGateTime = 0;               // 12 whole ms
    std::int32_t LogGateType = 0;               // 13
    std::int32_t OneHalf = 0;                   // 14 octave fractions computed (0/1)
    std::int32_t OneThird = 0;                  // 15
    std::int32_t OneForth = 0;                  // 16
    std::int32_t OneSixth = 0;                  // 17
    std::int32_t OneEight = 0;                  // 18
    std::int32_t OneTenth = 0;                  // 19
    std::int32_t OneTwelfth = 0;                // 20
    std::int32_t LowFreqCheck = 0;              // 21 stored only
    float LowFreqGateTime = 0.0f;               // 22
    std::int32_t LowFreqGateType = 0;           // 23
    std::int32_t LowFreqSliceNum = 0;           // 24
    float LowFreqSliceSpacing = 0.0f;           // 25
    std::int32_t RT60Check = 0;                 // 26 stored only
    std::int32_t RTStart = 0;                   // 27 start of the RT fit, ms
    std::int32_t RTFinish = 0;                  // 28 end of the RT fit, ms
    std::int32_t PhaseCheck = 0;                // 29 stored only
    float PhaseGateTime = 0.0f;                 // 30
    std::int32_t PhaseGateType = 0;             // 31
    std::int32_t Hilbert = 0;                   // 32 stored only
    std::int32_t NormalPhase = 0;               // 33 stored only
    std::int32_t ImpulseLength = 0;             // 34 points
    std::int32_t HarmonicDistortionChecked = 0; // 35 stored only
    std::int32_t ETCFull = 0;                   // 36 full-range energy-time curve
    std::int32_t ETCOne = 0;                    // 37 Schroeder integration
    std::int32_t ETCTwo = 0;                    // 38 500-1000 Hz
    std::int32_t ETCThree = 0;                  // 39 1000-2000 Hz
    std::int32_t ETCFour = 0;                   // 40 2000-4000 Hz
    std::int32_t ETCFive = 0;                   // 41 4000-8000 Hz
    std::int32_t SPLCalibratedFlag = 0;         // 42
    std::int32_t MicCalibrated = 0;             // 43
    std::array<std::uint32_t, 6> Reserved44{};  // 44-49 raw bits, carried unchanged
    std::int32_t PsycOnOff = 0;                 // 50
    float PsycLFResolution = 0.0f;              // 51 octaves
    std::uint32_t Reserved52 = 0;               // 52 raw bits
    float PsycGateTime = 0.0f;                  // 53
    std::array<std::uint32_t, 3> Reserved54{};  // 54-56 raw bits
    std::int32_t ShelfTime = 0;                 // 57
    float ShelfLevel = 0.0f;                    // 58 dB
    std::int32_t TestSignalDistribution = 0;    // 59 0 MLS, 1 sweep, 2 noise-shaped sweep
    float Aperature = 0.0f;                     // 60 aperture of an average, ms
    std::array<std::uint32_t, 2> Reserved61{};  // 61-62 raw bits
    std::int32_t NumberOfFiles = 0;             // 63 files in an average
    std::int32_t FileAverage = 0;               // 64 window holds an average
    float AverageType = 0.0f;                   // 65 0 = frequency-domain average
    std::int32_t TwoChannel = 0;                // 66 1 mic + loop-back reference
    std::int32_t FromCD = 0;                    // 67 measured with the test CD

    // Appends the 272-byte block.
    void writeBlock(Zyl::BinaryWriter& out) const;
    // Reads the 272-byte block; fields beyond the end of the data read as 0
    // (the reader's short flag tells). Every field is replaced.
    void readBlock(Zyl::BinaryReader& in);

    Zyl::Bytes toBlock() const;
    static MeasurementConfig fromBlock(const Zyl::Bytes& block);

    friend bool operator==(const MeasurementConfig&, const MeasurementConfig&) = default;
};

// A microphone calibration: points 0..PointCount-1 of the three arrays are
// valid (PointCount 0..1001).
struct MicCalibrationTable {
    static constexpr int Capacity = 1001;
    std::array<float, Capacity> Frequency{}; // Hz
    std::array<float, Capacity> Magnitude{}; // dB
    std::array<float, Capacity> Phase{};     // degrees
    std::int32_t PointCount = 0;

    friend bool operator==(const MicCalibrationTable&, const MicCalibrationTable&) = default;
};

namespace Module1 {

// The settings a new measurement window takes over (see
// MeasurementDocument::loadFromBuffers). Start-up fills it with
// SetDefaultConfiguration; the acquisition side keeps its test-signal type,
// channel, CD and calibration flags current; the averaging window reads a
// file's whole block into it.
extern MeasurementConfig NewMeasurementConfig;

// Writes the default analysis settings into `config` (NewMeasurementConfig
// once at start-up): fields 0-19, 21-41, 51, 53, 57, 58, 60, 64 and 66.
// Every other field keeps its value.
void SetDefaultConfiguration(MeasurementConfig& config = NewMeasurementConfig);
// The part of the defaults every preset shares: fields 0-11, 13-19, 21-29,
// 31-41 and 66. Every other field keeps its value.
void SetSharedAnalysisDefaults(MeasurementConfig& config);

} // namespace Module1
