#pragma once

#include "base/LinearSmoother.h"

// Sets a ramp to x at once, ending any glide: the next value read is x.
inline void jumpTo(LinearSmoother& ramp, float x) noexcept
{
    ramp.target = x;
    ramp.current = x;
    ramp.countdown = -1;
}
