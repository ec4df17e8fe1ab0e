/*
 * Each row gives one host parameter's name, its kind, its version number, its normalised default,
 * its step count and the text shown at that default. The rows sit in host order, so row i
 * describes the parameter at index i, and inserting or moving a row shifts every later index. The
 * table is kept by hand apart from the code that creates the parameters, so a change to a
 * parameter's name, steps, default or display format must be made here as well, or the checks made
 * against this table fail.
 */
#pragma once

// Ravo's 83 host parameters as hosts see them, written out independently of the table
// that creates them: the unit tests and the hosting test both check against it.
#include <limits>
#include <vector>

namespace ravo::test
{
// The step count for parameters that have no discrete steps: an int's largest value rather than a
// real count, and every 'F' row uses it.
inline constexpr int continuousSteps = std::numeric_limits<int>::max();

// One parameter's expected form, a plain aggregate, so each row below is brace-initialised in
// field order.
struct Expected
{
    // Each name in the table is distinct and is written in full, with its spaces, such as
    // "Arpeggiator Bar Reset".
    const char* name;
    // In the rows, kind and steps go together: every 'B' row has 2 steps, every 'C' row has
    // between 3 and 27, and every 'F' row has continuousSteps.
    char kind; // 'F', 'B' or 'C'
    // Every Drive and Phaser row has 2, and every other row has 1.
    int version;
    // Lies in 0..1 in every row, and is exactly 0 or 1 in every 'B' and 'C' row, while 'F' rows
    // also use values in between, such as 0.66 or 0.15.
    float defaultValue; // normalised
    // For a 'C' row this is the number of choices, for example 6 for "LFO Wave" and 27 for
    // "Voices".
    int steps;
    // The exact text shown at the default, unit included, for example "1.62Hz" for LFO Rate at
    // 0.5. Forms differ between rows ("0 st" for Tune, "0.0st" for Bend DCO), so it must be
    // compared character for character.
    const char* defaultText;
};

// The host order, written out independently of the table that creates it.
inline const std::vector<Expected> expectedParameters{
    // clang-format off
    { "LFO Rate", 'F', 1, 0.5f, continuousSteps, "1.62Hz" },
    { "LFO Wave", 'C', 1, 0.0f, 6, "SINE" },
    { "LFO Sync", 'B', 1, 0.0f, 2, "off" },
    { "LFO Delay", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "LFO Trigger Mode", 'C', 1, 0.0f, 3, "MOD WHEEL" },
    { "LFO Trigger", 'B', 1, 0.0f, 2, "off" },
    { "DCO LFO", 'F', 1, 0.0f, continuousSteps, "0.0st" },
    { "DCO LFO Extended", 'B', 1, 0.0f, 2, "off" },
    { "DCO PWM", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "DCO Modulation", 'C', 1, 1.0f, 4, "LFO" },
    { "DCO Pulse", 'B', 1, 1.0f, 2, "on" },
    { "DCO Saw", 'B', 1, 1.0f, 2, "on" },
    { "DCO Suboscillator", 'B', 1, 0.0f, 2, "off" },
    { "DCO Suboscillator Octave", 'C', 1, 0.0f, 3, "-12" },
    { "DCO Suboscillator Volume", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "DCO Noise", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "Highpass", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "VCF Frequency", 'F', 1, 0.66f, continuousSteps, "66%" },
    { "VCF Resonance", 'F', 1, 0.1f, continuousSteps, "10%" },
    { "VCF Envelope Mode", 'B', 1, 0.0f, 2, "POSITIVE" },
    { "VCF Envelope Source", 'B', 1, 0.0f, 2, "ENV1" },
    { "VCF Envelope", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "VCF LFO", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "VCF Keyboard Tracking", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "VCF Velocity", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "VCA Mode", 'B', 1, 0.0f, 2, "ENVELOPE" },
    { "VCA Level", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Velocity", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "ENV1 Attack", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "ENV1 Decay", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "ENV1 Sustain", 'F', 1, 1.0f, continuousSteps, "100%" },
    { "ENV1 Release", 'F', 1, 0.1f, continuousSteps, "10%" },
    { "ENV2 Attack", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "ENV2 Decay", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "ENV2 Sustain", 'F', 1, 1.0f, continuousSteps, "100%" },
    { "ENV2 Release", 'F', 1, 0.1f, continuousSteps, "10%" },
    { "Glide Legato", 'B', 1, 0.0f, 2, "ALWAYS" },
    { "Glide", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "Chorus I", 'B', 1, 0.0f, 2, "off" },
    { "Chorus II", 'B', 1, 0.0f, 2, "off" },
    { "Chorus Rate", 'F', 1, 0.5f, continuousSteps, "1.00x" },
    { "Chorus Noise", 'F', 1, 0.15f, continuousSteps, "15%" },
    { "Chorus Model", 'B', 1, 0.0f, 2, "R6" },
    { "Drive Amount", 'F', 2, 0.5f, continuousSteps, "50%" },
    { "Drive Mix", 'F', 2, 0.5f, continuousSteps, "50%" },
    { "Drive Tone", 'F', 2, 1.0f, continuousSteps, "100%" },
    { "Drive Enable", 'B', 2, 0.0f, 2, "off" },
    { "Echo Rate", 'F', 1, 0.5f, continuousSteps, "1/8" },
    { "Echo Feedback", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Echo Mix", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Echo Sync", 'B', 1, 1.0f, 2, "on" },
    { "Echo Enable", 'B', 1, 0.0f, 2, "off" },
    { "Spring PreDelay", 'F', 1, 0.0f, continuousSteps, "0 ms" },
    { "Spring Tone", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Spring Mix", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Spring Enable", 'B', 1, 0.0f, 2, "off" },
    { "Phaser Rate", 'F', 2, 0.5f, continuousSteps, "0.45Hz" },
    { "Phaser Feedback", 'F', 2, 0.5f, continuousSteps, "off" },
    { "Phaser Mix", 'F', 2, 0.5f, continuousSteps, "50%" },
    { "Phaser Enable", 'B', 2, 0.0f, 2, "off" },
    { "Arpeggiator Mode", 'C', 1, 1.0f, 4, "UP" },
    { "Arpeggiator Range", 'C', 1, 1.0f, 4, "1 OCT" },
    { "Arpeggiator Bar Reset", 'C', 1, 1.0f, 4, "OFF" },
    { "Arpeggiator Rate", 'F', 1, 0.5f, continuousSteps, "1/4" },
    { "Arpeggiator Sync", 'B', 1, 1.0f, 2, "on" },
    { "Arpeggiator Enable", 'B', 1, 0.0f, 2, "off" },
    { "Arpeggiator Note Order", 'C', 1, 0.0f, 3, "CHORD" },
    { "Arpeggiator Velocity", 'B', 1, 0.0f, 2, "EACH" },
    { "Bend DCO", 'F', 1, 0.0f, continuousSteps, "0.0st" },
    { "Bend VCF", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "Mod DCO", 'F', 1, 0.5f, continuousSteps, "0.0st" },
    { "Mod VCF", 'F', 1, 0.5f, continuousSteps, "0.0%" },
    { "Hold", 'B', 1, 0.0f, 2, "off" },
    { "Volume", 'F', 1, 0.5f, continuousSteps, "50%" },
    { "Tune", 'F', 1, 0.5f, continuousSteps, "0 st" },
    { "Octave", 'C', 1, 0.0f, 3, "DOWN" },
    { "Voices", 'C', 1, 0.0f, 27, "6" },
    { "Age", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "Monophonic", 'B', 1, 1.0f, 2, "on" },
    { "Legato", 'B', 1, 0.0f, 2, "off" },
    { "Unison Fat", 'F', 1, 0.0f, continuousSteps, "0%" },
    { "Unison Amount", 'C', 1, 0.0f, 6, "1" },
    { "Bypass", 'B', 1, 1.0f, 2, "on" },
    // clang-format on
};
} // namespace ravo::test
