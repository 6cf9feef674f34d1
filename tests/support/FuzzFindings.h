#pragma once
// Inputs the fuzzing found, each kept twice: as a small fixture of the
// unit test of its reader and as a seed of its fuzz target, so every run
// of the target starts from them.

#include <QByteArray>

#include <array>

namespace ZylTest {

// A 103-byte RF64 file on which libsndfile asks the WAV reader's seek for
// 2^63 - 7 bytes on from where it is.
inline QByteArray Rf64SeekPastTheEnd()
{
    return QByteArray::fromBase64(
        "UkY2NP////9XQVZFZHM2NBwAAABgAgACAAAAAPn///////9/QAAAAAAAAAAAAAAAZm10IigAAAD+/wEAQB8AAAD"
        "6AAAIAEAAFgBAAAQAAAADAAAAAAAQAIAAAKoAOZvxZGF0YQDgNg==");
}

// Settings files with a stored rectangle whose far edge (x + width - 1) no
// int holds, or whose top has no int above it for a title bar: the frame's
// place file and the room's, as found.
inline constexpr std::array<const char*, 2> FramePlacesBeyondAnInt = {
    "[Frame]\nGeometry=@Rect(2147483647 0 100 100)\n",
    "[Frame]\nGeometry=@Rect(0 -2147483648 100 100)\n",
};
inline constexpr const char* RoomRectangleBeyondAnInt = "[room]\nx=@Rect(2147483647 0 100 100)\n";

} // namespace ZylTest
