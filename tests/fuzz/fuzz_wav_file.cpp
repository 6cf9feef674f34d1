// The measured room's WAV reader: a refusal leaves the data as it was and
// names its cause; an accepted file is within every bound the room relies
// on, whatever its header said.
#include "FuzzSupport.h"

#include "platform/velk/WavFile.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Velk::WavData w;
    w.rate = -1;
    const Velk::Status s = Velk::DecodeWavFile(bytes, w, QStringLiteral("fuzz.wav"));
    if (!s.isOK()) {
        ZYL_FUZZ_CHECK(w.rate == -1 && w.channels.empty());
        ZYL_FUZZ_CHECK(s.error().startsWith(QStringLiteral("Virtual room: cannot use the response file fuzz.wav: ")));
        return 0;
    }
    ZYL_FUZZ_CHECK(w.rate >= 8000 && w.rate <= 384000);
    ZYL_FUZZ_CHECK(w.channels.size() == 1 || w.channels.size() == 2);
    const std::size_t frames = w.channels[0].size();
    ZYL_FUZZ_CHECK(frames >= 1 &&
                   frames <= static_cast<std::size_t>(Velk::WavFileMaxSeconds) * static_cast<std::size_t>(w.rate));
    for (const auto& c : w.channels) {
        ZYL_FUZZ_CHECK(c.size() == frames);
        for (double v : c)
            ZYL_FUZZ_CHECK(std::isfinite(v));
    }
    return 0;
}
