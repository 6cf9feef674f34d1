#pragma once
// WAV files for the tests that point the virtual room at a measured response.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace ZylTest {

// A 32-bit float WAV file at `rate`, the channels interleaved, left first; a
// channel shorter than the others is padded with zeros. False when it cannot
// be written whole.
inline bool WriteFloatWav(const QString& path, int rate, const std::vector<std::vector<float>>& channels)
{
    const auto ch = static_cast<std::uint32_t>(channels.size());
    std::size_t frames = 0;
    for (const auto& c : channels)
        frames = std::max(frames, c.size());
    QByteArray out;
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char(v >> (8 * i)));
    };
    auto u16 = [&](std::uint32_t v) {
        for (int i = 0; i < 2; ++i)
            out.append(char(v >> (8 * i)));
    };
    const auto bytes = static_cast<std::uint32_t>(frames * ch * 4);
    out.append("RIFF", 4);
    u32(36 + bytes);
    out.append("WAVEfmt ", 8);
    u32(16);
    u16(3);
    u16(ch);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate) * ch * 4);
    u16(ch * 4);
    u16(32);
    out.append("data", 4);
    u32(bytes);
    for (std::size_t i = 0; i < frames; ++i)
        for (const auto& c : channels) {
            const float v = i < c.size() ? c[i] : 0.0f;
            std::uint32_t bits = 0;
            std::memcpy(&bits, &v, 4);
            u32(bits);
        }
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out) == out.size();
}

} // namespace ZylTest
