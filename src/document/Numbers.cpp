#include "document/Numbers.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Zyl {

double RoundHalfEvenD(double x)
{
    // nearbyint follows the current rounding mode, which is never changed
    // in this program: round to nearest, ties to even.
    return std::nearbyint(x);
}

static std::int32_t saturate32(double r)
{
    if (std::isnan(r))
        return 0;
    if (r >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (r <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(r);
}

std::int32_t RoundHalfEven(double x)
{
    return saturate32(std::nearbyint(x));
}

std::int32_t Trunc(double x)
{
    return saturate32(std::trunc(x));
}

// %G-style text with `digits` significant digits, trailing zeros dropped,
// exponent written as E+07 / E-05.
static std::string gText(double v, int digits)
{
    if (std::isnan(v))
        return "0";
    if (std::isinf(v))
        v = v > 0 ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, v);
    std::string s(buf);
    // snprintf honours the C locale only: this program never calls
    // setlocale with a user locale for LC_NUMERIC, but be safe anyway.
    for (char& c : s)
        if (c == ',')
            c = '.';
    if (s == "-0")
        s = "0";
    return s;
}

static std::string signPlace(std::string s)
{
    bool neg = !s.empty() && s[0] == '-';
    if (neg)
        s.erase(0, 1);
    if (s.size() >= 2 && s[0] == '0' && s[1] == '.')
        s.erase(0, 1);
    return (neg ? "-" : " ") + s;
}

std::string NumberText(float v)
{
    return signPlace(gText(static_cast<double>(v), 7));
}
std::string NumberText(double v)
{
    return signPlace(gText(v, 15));
}
std::string NumberText(std::int32_t v)
{
    return (v < 0 ? "" : " ") + std::to_string(v);
}

std::string PlainNumberText(float v)
{
    return gText(static_cast<double>(v), 7);
}
std::string PlainNumberText(double v)
{
    return gText(v, 15);
}
std::string PlainNumberText(std::int32_t v)
{
    return std::to_string(v);
}

std::string FixedText(double v, int decimals)
{
    if (!std::isfinite(v))
        v = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    std::string s(buf);
    for (char& c : s)
        if (c == ',')
            c = '.';
    return s;
}

std::int16_t SaturateToInt16(double v, bool* clipped)
{
    double r = std::isnan(v) ? 0.0 : std::nearbyint(v);
    bool clip = false;
    if (r > 32767.0) {
        r = 32767.0;
        clip = true;
    } else if (r < -32768.0) {
        r = -32768.0;
        clip = true;
    }
    if (clipped)
        *clipped = clip;
    return static_cast<std::int16_t>(r);
}

} // namespace Zyl
