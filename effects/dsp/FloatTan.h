#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

// float (std::tan (x)), for 0 <= x < π/2, without the library call on almost every
// argument. Filters whose cutoff moves every sample need the tangent in double precision
// and keep it in single precision; a rational approximation accurate to about 1e-15 finds
// that float directly. Only when the approximation lands so close to the midpoint between
// two floats that the library's own (sub-ulp) error could round the other way is the
// library asked, so the result is always exactly what the library gives.
namespace floattan
{
// Lambert's continued fraction for tan, cut after eight terms: tan x ≈ x N(x²) / D(x²),
// better than 1e-15 relative for |x| <= π/4. On a double or on each lane of a vector of
// them (GCC's vector types), with the same operations in the same order.
template <class Number>
inline void tanNearZero(const Number& x, Number& numerator, Number& denominator) noexcept
{
    const Number z = x * x;
    numerator = x * (2027025.0 + z * (-270270.0 + z * (6930.0 + z * -36.0)));
    denominator = 2027025.0 + z * (-945945.0 + z * (51975.0 + z * (-630.0 + z)));
}

// tan x for 0 <= x < π/2 to about 1e-15 relative: above π/4 through tan x = 1 / tan (π/2 - x).
// Each lane of a vector takes its own side, as a single number does.
template <class Number> inline void approximateTan(const Number& x, Number& tangent) noexcept
{
    constexpr double quarterPi = 0.78539816339744831;
    constexpr double halfPi = 1.5707963267948966;
    const auto nearZero = x <= quarterPi;
    Number numerator, denominator;
    tanNearZero<Number>(nearZero ? x : halfPi - x, numerator, denominator);
    tangent = (nearZero ? numerator : denominator) / (nearZero ? denominator : numerator);
}

inline double approximateTan(double x) noexcept
{
    double tangent;
    approximateTan(x, tangent);
    return tangent;
}

// How far from the approximation, relative to it, the library's value may lie: the
// approximation's error and the library's, with a wide margin.
constexpr double agreementMargin = 1e-12;
} // namespace floattan

inline float floatTan(double x) noexcept
{
    // The approximation is only trusted on its interval (1.55 < π/2 keeps the reduced
    // argument away from zero); anything else goes to the library.
    if (!(x >= 0.0 && x <= 1.55))
        return static_cast<float>(std::tan(x));

    const double t = floattan::approximateTan(x);
    const auto f = static_cast<float>(t);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof(bits));

    // A power of two has a finer spacing below it than above; infinities and NaN have
    // none: leave those to the library too.
    const std::uint32_t exponentBits = bits & 0x7f800000u;
    if ((bits & 0x007fffffu) != 0 && exponentBits != 0 && exponentBits != 0x7f800000u)
    {
        float power;
        std::memcpy(&power, &exponentBits, sizeof(power));
        const double halfSpacing = static_cast<double>(power) * 0x1p-24; // half a float ulp at f
        const double toMidpoint = halfSpacing - std::fabs(t - static_cast<double>(f));
        if (toMidpoint > t * floattan::agreementMargin)
            return f;
    }
    return static_cast<float>(std::tan(x));
}
