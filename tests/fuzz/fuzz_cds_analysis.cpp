// A CD calibration file through the test-CD analysis. The input builds the
// file: a pilot frequency around the accepted 0.5 % of 19000 Hz (2 bytes),
// the analysis's choices (1 byte: rate 44100 or 48000, analysis or
// sequential take, first frame), then edits of the reference track (4 bytes
// each: sample index, value). The file is written and read back as the
// calibration window reads it; what is accepted is played back as the
// recording of an ideal player and analysed. The analysis either refuses,
// writing nothing, or leaves three periods of a finite impulse and zeros
// behind them.
#include "FuzzSupport.h"

#include "acquisition/CdCalibration.h"
#include "acquisition/TestCdAnalysis.h"

#include <algorithm>
#include <vector>

namespace {

constexpr std::int16_t kSentinel = 0x5a5a;
constexpr int kFrames = 49153 + 50;
constexpr std::size_t kImpulse = 262145;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const std::vector<std::int16_t> track = ZylFuzz::CdTrack();
    static const std::vector<float> recording = [] {
        std::vector<float> r(kFrames);
        for (int i = 0; i < kFrames; ++i)
            r[static_cast<std::size_t>(i)] = static_cast<float>(track[static_cast<std::size_t>(i)]);
        return r;
    }();
    static Acquisition::CdCalibration file;
    static Acquisition::CdCalibration read;
    static std::vector<std::int16_t> system(kImpulse), reference(kImpulse);

    // The calibration the input describes, as bytes of a *.cds file.
    const int pilotStep = data[0] | (data[1] << 8);
    file.pilotFrequency = 19000.0f * (1.0f + (static_cast<float>(pilotStep) / 32767.5f - 1.0f) * 0.006f);
    std::copy(track.begin(), track.end(), file.reference.begin());
    for (std::size_t i = 3; i + 4 <= size; i += 4) {
        const std::size_t at = static_cast<std::size_t>(data[i] | (data[i + 1] << 8)) % 49153;
        file.reference[at] = static_cast<std::int16_t>(data[i + 2] | (data[i + 3] << 8));
    }
    const Zyl::Bytes bytes = Acquisition::EncodeCdsFile(file);
    QString cause;
    const Acquisition::CdsReadResult r = Acquisition::DecodeCdsFile(bytes, read, &cause);
    if (r != Acquisition::CdsReadResult::Ok) {
        ZYL_FUZZ_CHECK(
            !Acquisition::PilotRatioAcceptable(file.pilotFrequency) ||
            std::all_of(file.reference.begin(), file.reference.end(), [](std::int16_t v) { return v == 0; }));
        ZYL_FUZZ_CHECK(!cause.isEmpty());
        return 0;
    }
    ZYL_FUZZ_CHECK(read.reference == file.reference && read.pilotFrequency == file.pilotFrequency);

    Acquisition::TestCdParameters p;
    p.sampleRate = data[2] & 1 ? 48000 : 44100;
    p.newMeasurement = (data[2] & 2) == 0;
    p.firstFrame = data[2] & 4 ? 50 : 0;
    std::fill(system.begin(), system.end(), kSentinel);
    std::fill(reference.begin(), reference.end(), kSentinel);
    const Acquisition::TestCdResult result =
        Acquisition::ProcessTestCdRecording(recording.data(), kFrames, p, read, true, system.data(), reference.data());
    const auto untouched = [](const std::vector<std::int16_t>& a) {
        return std::all_of(a.begin(), a.end(), [](std::int16_t v) { return v == kSentinel; });
    };
    if (!result.ok()) {
        ZYL_FUZZ_CHECK(result.status == Acquisition::TestCdResult::Status::Overflow);
        ZYL_FUZZ_CHECK(untouched(system) && untouched(reference));
        return 0;
    }
    ZYL_FUZZ_CHECK(std::all_of(system.begin() + 98304, system.end(), [](std::int16_t v) { return v == 0; }));
    if (p.newMeasurement) {
        ZYL_FUZZ_CHECK(std::equal(system.begin(), system.begin() + 32768, system.begin() + 32768));
        ZYL_FUZZ_CHECK(std::equal(system.begin(), system.begin() + 32768, system.begin() + 65536));
        ZYL_FUZZ_CHECK(reference[2205] == 30000);
        ZYL_FUZZ_CHECK(std::count(reference.begin(), reference.end(), std::int16_t{0}) ==
                       static_cast<std::ptrdiff_t>(kImpulse - 1));
    } else {
        ZYL_FUZZ_CHECK(std::all_of(reference.begin() + 32769, reference.end(), [](std::int16_t v) { return v == 0; }));
    }
    return 0;
}
