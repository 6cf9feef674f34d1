// The microphone calibration reader: a refused file leaves the loaded
// table as it was; an accepted table is one a measurement can use, and its
// rows written in the file's own form read back to the same points.
#include "FuzzSupport.h"

#include "document/CalibrationFile.h"
#include "document/TextZones.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static MicCalibrationTable loaded = [] {
        MicCalibrationTable t;
        t.PointCount = 3;
        t.Frequency = {};
        t.Frequency[0] = 100.0f;
        t.Frequency[1] = 200.0f;
        t.Frequency[2] = 400.0f;
        return t;
    }();
    MicCalibrationTable table = loaded;
    const Module1::CalibrationReadResult r =
        Module1::ParseMicrophoneCalibrationFile(ZylFuzz::BytesOf(data, size), table);
    if (r.status != Module1::CalibrationReadStatus::Read) {
        ZYL_FUZZ_CHECK(table == loaded);
        ZYL_FUZZ_CHECK(!r.cause.isEmpty());
        return 0;
    }
    ZYL_FUZZ_CHECK(r.cause.isEmpty());
    ZYL_FUZZ_CHECK(table.PointCount >= 2 && table.PointCount <= MicCalibrationTable::Capacity);
    // Rows at least a few thousandths apart, the first above one, survive
    // the file's three decimals (0.0004 Hz would be written "0.000").
    bool spaced = table.Frequency[0] >= 0.001f;
    for (int i = 0; i < table.PointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ZYL_FUZZ_CHECK(std::isfinite(table.Frequency[k]) && std::isfinite(table.Magnitude[k]) &&
                       std::isfinite(table.Phase[k]));
        ZYL_FUZZ_CHECK(table.Frequency[k] > 0.0f);
        if (i > 0) {
            ZYL_FUZZ_CHECK(table.Frequency[k] > table.Frequency[k - 1]);
            const float gap = table.Frequency[k] - table.Frequency[k - 1];
            spaced = spaced && gap > 0.004f && gap > table.Frequency[k] * 1e-5f;
        }
    }
    for (std::size_t k = static_cast<std::size_t>(table.PointCount); k < table.Frequency.size(); ++k)
        ZYL_FUZZ_CHECK(table.Frequency[k] == 0.0f && table.Magnitude[k] == 0.0f && table.Phase[k] == 0.0f);

    const std::string crlf(Zyl::CrLf);
    std::string text = Module1::CalibrationHeaderLine1(Module1::CalibrationFileKind::Microphone) + crlf +
                       Module1::CalibrationHeaderLine2(Module1::CalibrationFileKind::Microphone) + crlf;
    for (int i = 0; i < table.PointCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        text += Module1::CalibrationRowText(table.Frequency[k], table.Magnitude[k], table.Phase[k]) + crlf;
    }
    MicCalibrationTable back;
    const auto r2 = Module1::ParseMicrophoneCalibrationFile(Zyl::Bytes(text.begin(), text.end()), back);
    if (!spaced)
        return 0;
    ZYL_FUZZ_CHECK(r2.status == Module1::CalibrationReadStatus::Read);
    ZYL_FUZZ_CHECK(back.PointCount == table.PointCount);
    const auto close = [](float a, float b) {
        return std::abs(a - b) <= 0.0006f + 1e-6f * std::max(std::abs(a), std::abs(b));
    };
    for (std::size_t k = 0; k < static_cast<std::size_t>(table.PointCount); ++k)
        ZYL_FUZZ_CHECK(close(back.Frequency[k], table.Frequency[k]) && close(back.Magnitude[k], table.Magnitude[k]) &&
                       close(back.Phase[k], table.Phase[k]));
    return 0;
}
