#pragma once

#include <cmath>

// The output soft clipper: a rational approximation of tanh, odd, f(1) = 0.7618,
// tending to about ±1.00808 for very large inputs. Evaluated in double precision and
// rounded back to single, so the curve is the same on every platform.
inline float softClipSample(float sample) noexcept
{
    const double x = sample;
    const double ax = std::abs(x);
    const double x2 = x * x;
    const double numerator =
        x * (2.45550750702956 * (1.0 + ax) + (0.893229853513558 + 0.821226666969744 * ax) * x2);
    const double denominator =
        2.44506634652299 + (2.44506634652299 + x2) * std::abs(x + 0.814642734961073 * x * ax);
    return static_cast<float>(numerator / denominator);
}
