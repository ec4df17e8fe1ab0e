#pragma once

// π and 2π in double precision, for the coefficient and phase formulas of the effects.
namespace circle
{
inline constexpr double pi = 3.141592653589793;
inline constexpr double twoPi = 2.0 * pi;
} // namespace circle
