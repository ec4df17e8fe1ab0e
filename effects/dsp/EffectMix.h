#pragma once

#include "base/LinearSmoother.h"
#include "base/VortelParameterBool.h"
#include "base/VortelParameterFloat.h"

#include <utility>

// What every effect does with its mix and enable parameters, written once. An effect's
// process(left, right, numSamples, mix, enable) hands its wet computation to
// effectmix::process, which runs on the audio thread, allocates nothing and reads and
// advances the two parameters' value smoothers once per sample.
//
//     void Drive::process (float* left, float* right, int numSamples,
//                          vortel::VortelParameterFloat& mix, vortel::VortelParameterBool& enable)
//     {
//         effectmix::process (left, right, numSamples, mix, enable, effectmix::MixLaw::linear,
//                             [this] (int, effectmix::StereoSample dry) { return wetFor (dry); });
//     }
//
// An effect that computes its wet signal for the whole block first calls isRunning, then
// its block computation, then mixBlock with a function reading its wet buffer at index i.
namespace effectmix
{
// How a mix value m (0..1) splits into a wet and a dry gain.
enum class MixLaw
{
    linear,  // wet m, dry 1 - m (drive)
    boosted, // both at full level around the middle, each falling as 1.8 m towards its end (echo, phaser)
    squared  // wet m², dry 1 - m² (spring reverb)
};

// Where the boosted law reaches full level on each side, and its slope below that.
constexpr float boostedCentre = 0.5f;
constexpr float boostedSlope = 1.8f;

struct MixGains
{
    float wet;
    float dry;
};

struct StereoSample
{
    float left;
    float right;
};

// The gains for mix value m. For the squared law the wet gain is m times mCurrent, the
// mix smoother's current value after the step; the two are equal but the product is kept
// in that form.
inline MixGains gains(MixLaw law, float m, float mCurrent) noexcept
{
    switch (law)
    {
    case MixLaw::boosted:
        return {m >= boostedCentre ? 1.0f : boostedSlope * m,
                m <= boostedCentre ? 1.0f : boostedSlope * (1.0f - m)};
    case MixLaw::squared:
    {
        const auto wet = m * mCurrent;
        return {wet, 1.0f - wet};
    }
    case MixLaw::linear:
    default:
        return {m, 1.0f - m};
    }
}

inline MixGains gains(MixLaw law, float m) noexcept
{
    return gains(law, m, m);
}

// True when the enable smoother is idle at off: the effect must not run at all, and the
// block keeps the signal it came with.
inline bool isSwitchedOff(const LinearSmoother& enable) noexcept
{
    return enable.countdown <= 0 && enable.current <= 0.0f;
}

// Start of an effect's block: hands both smoothers the parameters' current values (a
// repeated hand-over in the same block changes nothing) and tells whether the effect runs.
inline bool isRunning(vortel::VortelParameterFloat& mix, vortel::VortelParameterBool& enable) noexcept
{
    mix.updateSmoother();
    enable.updateSmoother();
    return !isSwitchedOff(enable.valueSmoother);
}

// The mixing loop over a block, in place. wetFor (int i, StereoSample dry) returns the
// effect's wet pair for sample i. Fully on, each channel becomes wet·w + dry·d; while the
// enable smoother ramps, that result is crossfaded with the dry signal by its value.
template <typename WetFunction>
void mixBlock(float* left, float* right, int numSamples, LinearSmoother& mixSmoother,
              LinearSmoother& enableSmoother, MixLaw law, WetFunction&& wetFor) noexcept
{
    const bool ramping = enableSmoother.countdown > 0;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto m = mixSmoother.next();
        const auto e = ramping ? enableSmoother.next() : 1.0f;
        const StereoSample dry{left[i], right[i]};
        const StereoSample wet = wetFor(i, dry);
        const auto g = gains(law, m, mixSmoother.current);

        const auto yLeft = g.wet * wet.left + g.dry * dry.left;
        const auto yRight = g.wet * wet.right + g.dry * dry.right;

        if (ramping)
        {
            left[i] = dry.left * (1.0f - e) + yLeft * e;
            right[i] = dry.right * (1.0f - e) + yRight * e;
        }
        else
        {
            left[i] = yLeft;
            right[i] = yRight;
        }
    }
}

// The whole contract for effects that compute their wet samples one pair at a time.
template <typename WetFunction>
void process(float* left, float* right, int numSamples, vortel::VortelParameterFloat& mix,
             vortel::VortelParameterBool& enable, MixLaw law, WetFunction&& wetFor) noexcept
{
    if (!isRunning(mix, enable))
        return;

    mixBlock(left, right, numSamples, mix.valueSmoother, enable.valueSmoother, law,
             std::forward<WetFunction>(wetFor));
}
} // namespace effectmix
