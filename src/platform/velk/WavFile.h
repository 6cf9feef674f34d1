#pragma once
// Reading a measured room response from a WAV file, through libsndfile:
// every WAV variant it reads (RIFF, RIFX, RF64, the extensible header;
// 8 to 32-bit integer, float, double, the compressed codecs) as samples
// scaled to -1 .. 1 for integer data and as stored for floating-point data
// (a non-finite sample reads as 0).
//
// Bounds, whatever a header says: only a regular file is opened (a device
// or a pipe has no end to read to), of at most WavFileMaxBytes; one or two
// channels; 8000 to 384000 Hz; 1 sample to WavFileMaxSeconds per channel,
// counted while reading, not taken from the header.
//
// Not here: resampling, scaling to a level, the room's use of the paths.

#include "platform/velk/Velk.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Velk {

// Ten seconds of two 64-bit channels at the highest rate fit with room to
// spare; a larger file holds nothing the room would use.
inline constexpr qint64 WavFileMaxBytes = 64LL * 1024 * 1024;
inline constexpr int WavFileMaxSeconds = 10;

struct WavData {
    int rate = 0; // Hz
    // One vector a channel, all of the same length; left first.
    std::vector<std::vector<double>> channels;
};

// Reads `path`. On failure `out` is unchanged and the status names the file
// and the cause ("Virtual room: cannot use the response file <path>: ...").
Status ReadWavFile(const QString& path, WavData& out);
// The same for the bytes of a file already in memory; `name` stands for the
// file in the message.
Status DecodeWavFile(const QByteArray& bytes, WavData& out, const QString& name);

} // namespace Velk
