#pragma once

#include <cmath>
#include <cstdint>

// Rounding used by every popup length and opacity: nearest whole number, ties to
// even. Layouts and fades meet many exact halves (112.5 twips, 76.5 of 255);
// ties to even rounds as many of them down as up, so edges and steps do not all
// drift the same way.
namespace popupmath {

inline std::int64_t roundHalfEven(double value)
{
    const double floorValue = std::floor(value);
    const double diff = value - floorValue;
    auto result = static_cast<std::int64_t>(floorValue);
    if (diff > 0.5 || (diff == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

// num / den rounded to nearest, ties to even, computed exactly on whole numbers so
// that values such as 30 % of 255 (76.5) do not drift on binary fractions.
inline std::int64_t divRoundHalfEven(std::int64_t num, std::int64_t den)
{
    if (den < 0) {
        num = -num;
        den = -den;
    }
    std::int64_t q = num / den;
    std::int64_t r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    const std::int64_t twice = 2 * r;
    if (twice > den || (twice == den && (q % 2) != 0))
        ++q;
    return q;
}

// `percent` % of `full`, rounded as above.
inline std::int64_t percentOf(std::int64_t full, std::int64_t percent)
{
    return divRoundHalfEven(full * percent, 100);
}

// Twips per pixel for a screen resolution in dots per inch.
inline double twipsPerPixel(double dotsPerInch)
{
    return dotsPerInch > 0 ? 1440.0 / dotsPerInch : 15.0;
}

} // namespace popupmath
