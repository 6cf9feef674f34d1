#pragma once
// The program-wide work arrays of the analyses: x values and levels a
// library call fills before they are copied into Module1::CurveBuffer.
// One set for all windows; what they hold is valid only until the next
// recalculation of any window (everything runs on the UI thread, so two
// recalculations never interleave).

#include <vector>

namespace Module1 {

// Elements 0..262144.
inline constexpr int WorkBound = 262144;
// Elements 0..32768: the second curve, usually the reference channel.
inline constexpr int Work2Bound = 32768;

extern std::vector<float> WorkX;
extern std::vector<float> WorkY;
extern std::vector<float> WorkX2;
extern std::vector<float> WorkY2;

// Sets the four arrays to 0 at 0..lastIndex (every recalculation does so
// at 0..1000 before its first library call).
void ClearWorkArrays(int lastIndex = 1000);

} // namespace Module1
