#include "tools/render/DemoPhrase.h"

#include <array>

namespace ravo::render
{
namespace
{
struct DemoNote
{
    double startBeat;
    double lengthBeats;
    int key;
    int velocity;
};

constexpr int demoChannel = 1;
// Chords are released a little before the next bar so that each bar strikes anew.
constexpr double chordLengthBeats = 3.75;
// Melody notes sound for this share of their written length: a slightly detached line.
constexpr double melodyArticulation = 0.9;

struct DemoChord
{
    std::array<int, 4> keys;
    int velocity;
};

// One chord per bar, in bar order.
constexpr std::array<DemoChord, 8> chords{{
    // clang-format off
    { { 45, 52, 57, 60 }, 84 }, // Am: A2 E3 A3 C4
    { { 41, 48, 53, 57 }, 72 }, // F:  F2 C3 F3 A3
    { { 48, 52, 55, 60 }, 78 }, // C:  C3 E3 G3 C4
    { { 43, 50, 55, 59 }, 66 }, // G:  G2 D3 G3 B3
    { { 45, 52, 57, 60 }, 92 },
    { { 41, 48, 53, 57 }, 80 },
    { { 48, 52, 55, 60 }, 86 },
    { { 43, 50, 55, 59 }, 70 },
    // clang-format on
}};

constexpr std::array<DemoNote, 34> melody{{
    // Bar 1, Am
    // clang-format off
    { 0.0, 1.0, 76, 100 }, { 1.0, 0.5, 72, 82 }, { 1.5, 0.5, 74, 78 }, { 2.0, 2.0, 76, 96 },
    // Bar 2, F
    { 4.0, 1.0, 77, 104 }, { 5.0, 0.5, 76, 80 }, { 5.5, 0.5, 72, 76 }, { 6.0, 2.0, 69, 90 },
    // Bar 3, C
    { 8.0, 1.0, 67, 88 }, { 9.0, 1.0, 72, 94 }, { 10.0, 1.0, 76, 100 }, { 11.0, 1.0, 79, 110 },
    // Bar 4, G
    { 12.0, 1.0, 74, 98 }, { 13.0, 0.5, 71, 80 }, { 13.5, 0.5, 74, 84 }, { 14.0, 2.0, 79, 106 },
    // Bar 5, Am
    { 16.0, 1.0, 81, 118 }, { 17.0, 0.5, 79, 86 }, { 17.5, 0.5, 76, 82 }, { 18.0, 2.0, 72, 94 },
    // Bar 6, F
    { 20.0, 1.0, 81, 108 }, { 21.0, 1.0, 84, 120 }, { 22.0, 0.5, 81, 84 }, { 22.5, 0.5, 77, 78 },
    { 23.0, 1.0, 81, 96 },
    // Bar 7, C
    { 24.0, 1.5, 79, 112 }, { 25.5, 0.5, 76, 80 }, { 26.0, 1.0, 72, 90 }, { 27.0, 1.0, 76, 96 },
    // Bar 8, G, resolving to A
    { 28.0, 1.0, 74, 100 }, { 29.0, 1.0, 71, 88 }, { 30.0, 2.0, 69, 92 },
    // Two grace notes against the last chord, for more overlapping voices
    { 30.5, 1.5, 64, 60 }, { 31.0, 1.0, 62, 52 },
    // clang-format on
}};

void addNote(juce::MidiMessageSequence& sequence, double secondsPerBeat, const DemoNote& note)
{
    const auto velocity = static_cast<juce::uint8>(note.velocity);
    sequence.addEvent(juce::MidiMessage::noteOn(demoChannel, note.key, velocity),
                      note.startBeat * secondsPerBeat);
    sequence.addEvent(juce::MidiMessage::noteOff(demoChannel, note.key),
                      (note.startBeat + note.lengthBeats) * secondsPerBeat);
}
} // namespace

juce::MidiMessageSequence makeDemoPhrase(double bpm)
{
    const double secondsPerBeat = 60.0 / bpm;
    juce::MidiMessageSequence sequence;

    for (size_t bar = 0; bar < chords.size(); ++bar)
        for (const int key : chords[bar].keys)
            addNote(sequence, secondsPerBeat,
                    {static_cast<double>(bar) * 4.0, chordLengthBeats, key, chords[bar].velocity});

    for (const auto& note : melody)
        addNote(sequence, secondsPerBeat,
                {note.startBeat, note.lengthBeats * melodyArticulation, note.key, note.velocity});

    sequence.sort();
    sequence.updateMatchedPairs();
    return sequence;
}
} // namespace ravo::render
