#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace ravo::render
{
// Length of the demo phrase in quarter notes: eight bars of 4/4.
constexpr double demoPhraseBeats = 32.0;

// The built-in demo phrase: Am - F - C - G twice, four-note chords held through each bar
// with a melody on top, velocities varied, so that up to seven voices sound at once.
// Timestamps in seconds at the given tempo, MIDI channel 1, note-offs matched.
juce::MidiMessageSequence makeDemoPhrase(double bpm);
} // namespace ravo::render
