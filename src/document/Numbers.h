#pragma once
// Number conversions shared by every subsystem: the one rounding rule, the
// two number-to-text forms, and saturation to 16-bit samples.

#include <cstdint>
#include <string>

namespace Zyl {

// Nearest integer, exact halves to the even one (2.5 -> 2, 3.5 -> 4),
// as every conversion of a computed value to an integer does here. Values
// beyond the 32-bit range saturate; NaN gives 0.
std::int32_t RoundHalfEven(double x);
// The same rounding with no range cut, for positions in long buffers.
double RoundHalfEvenD(double x);

// Drops the fraction (toward zero); saturates like RoundHalfEven.
std::int32_t Trunc(double x);

// Sign-place number text used in labels, titles, captions, names and text
// boxes: a blank before a value that is not negative, '-' otherwise, '.' as
// the decimal separator whatever the locale, no 0 before the point when
// |v| < 1, and at most 7 significant digits for a 32-bit float (15 for a
// double); scientific form as "1E-05" / "1.234568E+07" outside 1e-4..1e7.
//   70 -> " 70", 0.25 -> " .25", -0.25 -> "-.25", 1.5 -> " 1.5"
std::string NumberText(float v);
std::string NumberText(double v);
std::string NumberText(std::int32_t v);

// Plain form returned by the text getters of the settings interface:
// no leading blank, the 0 before the point kept, '.' as the separator.
//   0.25 -> "0.25", 70 -> "70", -1.5 -> "-1.5"
std::string PlainNumberText(float v);
std::string PlainNumberText(double v);
std::string PlainNumberText(std::int32_t v);

// Fixed pattern such as "###0.000": at least one integer digit and exactly
// `decimals` decimals, '.' as the separator.
std::string FixedText(double v, int decimals);

// Conversion to a 16-bit sample that never wraps: round half to even, then
// clamp to -32768..32767. *clipped (when given) is set if clamping happened.
std::int16_t SaturateToInt16(double v, bool* clipped = nullptr);

} // namespace Zyl
