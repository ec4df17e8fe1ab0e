#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace ravo::render
{
// The command line of ravo-render, checked and with every default filled in.
struct RenderOptions
{
    // Limits that keep a typing slip from asking for an absurd rendering.
    static constexpr double minimumSampleRate = 8000.0;
    static constexpr double maximumSampleRate = 384000.0;
    static constexpr int maximumBlockSize = 65536;
    static constexpr double minimumBpm = 1.0;
    static constexpr double maximumBpm = 999.0;
    static constexpr double maximumSeconds = 3600.0;
    // Added to a MIDI file's or the demo phrase's length so the last notes can die away.
    static constexpr double releaseTailSeconds = 3.0;

    // No MIDI file: the built-in demo phrase plays.
    juce::File midiFile;
    bool hasMidiFile = false;
    juce::File outputFile;
    juce::File stateFile;
    bool hasStateFile = false;
    double sampleRate = 48000.0;
    int blockSize = 256;
    // Beats per minute; 0 when not given (the MIDI file's own tempo, else 120).
    double tempoBpm = 0.0;
    // Length in seconds; 0 when not given (the music's length plus the release tail).
    double seconds = 0.0;
    // Seed of the noise and effect generators; none: they start differently on every run.
    std::optional<juce::int64> randomSeed;
    bool showHelp = false;

    // Parses the arguments (without the program name). Relative paths are taken from
    // workingDirectory, which is also where the WAV goes by default: named after the MIDI
    // file, or "ravo-demo.wav". Options take their value as the next argument or after
    // "=". Returns an error text, empty on success.
    static juce::String parse(const juce::StringArray& arguments, const juce::File& workingDirectory,
                              RenderOptions& options);

    // The usage text printed by --help.
    static juce::String helpText();
};
} // namespace ravo::render
