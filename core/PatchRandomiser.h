#pragma once

#include "core/RavoParameters.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ravo
{
// One control of the window that the dice may set: the parameter it is bound to and its
// lock flags as the window's lock menus left them.
struct RandomControl
{
    juce::RangedAudioParameter* parameter = nullptr;
    bool locked = false;
    // Knobs only: set together with `locked` by the lock menu; the named knobs' own
    // distributions (volume, age, chorus noise, echo and spring amounts) read this one.
    bool randomLocked = false;
};

// One value the dice chose, in the order the controls are to be set.
struct RandomChange
{
    enum class Target
    {
        knob,   // the knob at `control` of the knob list gets `value` as its slider value
        button, // the button at `control` of the button list is switched to `value` > 0.5
        choice  // an arpeggiator selector: `parameter` gets `value` directly
    };

    Target target;
    int control; // position in the knob or button list; -1 for a choice
    juce::RangedAudioParameter* parameter;
    float value; // normalised
};

// The dice of the top bar: new random values for most knobs and buttons of the panel in
// one go, with distributions of their own for the values that would otherwise make a
// patch unplayable. Locked controls, "Tune", "Hold" and the selector boxes are never
// chosen, and neither is the power button: "Lock All" and "Unlock All" reach it like any
// other button, so an unlocked power button is normal, and a dice press must never switch
// the synthesizer off. Message thread (it only reads the parameters).
class PatchRandomiser final
{
public:
    // The changes of one press, drawn from `random` in a fixed order, so a seeded
    // generator gives a repeatable patch. `knobs` and `buttons` are the window's control
    // lists in their order; controls without a parameter are skipped.
    static std::vector<RandomChange> choose(const RavoParameters& parameters,
                                            const std::vector<RandomControl>& knobs,
                                            const std::vector<RandomControl>& buttons, juce::Random& random);

    // Sets the chosen values on the parameters the way the window's listeners would
    // (knob values and selectors without a gesture, buttons inside one), skipping values
    // equal to the current one. For callers without a window; the window sets its controls.
    static void apply(const std::vector<RandomChange>& changes);

    // A draw in [0, 1) that is never 1, whatever the generator's rounding.
    static float nextUnitFloat(juce::Random& random) noexcept;

    // The plain knob draw lands on floor(r x knobSteps) / knobSteps: 0.00 to 0.99.
    static constexpr float knobSteps = 100.0f;
    static constexpr float volumeLowest = 0.33f;
    static constexpr float volumeSpan = 0.33f;
    static constexpr float ageScale = 0.75f;
    static constexpr float chorusNoiseScale = 0.25f;
    static constexpr float effectAmountScale = 0.5f;
};
} // namespace ravo
