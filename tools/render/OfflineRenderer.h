#pragma once

#include "tools/render/RenderPlayHead.h"
#include "tools/render/TempoMap.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <optional>

namespace ravo::render
{
// Plays timed MIDI through an audio processor offline, the way a host would: block by
// block at a fixed rate and block size, with a playing transport, every event handed to
// the block that contains its sample. Owns the processor (Ravo's own by default) and the
// play head. Everything runs on the calling thread, which is the message thread of the
// tool.
class OfflineRenderer final
{
public:
    struct Settings
    {
        double sampleRate = 48000.0;
        int blockSize = 256;
        // Seeds Ravo's noise and effect generators when given, so a render repeats exactly.
        std::optional<juce::int64> randomSeed;
    };

    // Called after each rendered stretch with the frames done so far and the total.
    using Progress = std::function<void(juce::int64 framesDone, juce::int64 framesTotal)>;

    // Renders through a new RavoProcessor.
    OfflineRenderer();
    // Renders through the given processor, which must produce one or two channels.
    explicit OfflineRenderer(std::unique_ptr<juce::AudioProcessor> processorToUse);
    ~OfflineRenderer();

    juce::AudioProcessor& getProcessor() noexcept { return *processor; }
    const RenderPlayHead& getPlayHead() const noexcept { return playHead; }

    // Loads a saved state or a preset into the processor; call before prepare. A file that
    // starts with "<" (after an optional byte-order mark and white space) is XML text and
    // goes to loadStateXml; anything else is a state block as hosts store it and goes to
    // setStateInformation unchanged. Returns an error text naming the file, empty on
    // success; Ravo's processor also refuses a file that holds no state of its own.
    juce::String loadStateFile(const juce::File& file);

    // Hands a preset or state element to the processor: Ravo's loads it as its preset menu
    // does (an element of another tag is an error), any other gets it wrapped the way hosts
    // receive the state (copyXmlToBinary) through setStateInformation.
    juce::String loadStateXml(const juce::XmlElement& state);

    // Prepares the processor and the play head for a rendering of `events` (timestamps in
    // seconds) at the given tempo, and reserves room for the busiest block's MIDI so that
    // render allocates nothing. Restarts at sample 0.
    void prepare(const Settings& settings, const TempoMap& tempo, const juce::MidiMessageSequence& events);

    // Renders the next destination.getNumSamples() frames of `events` into the first two
    // channels of destination (a mono processor's channel is copied to both), continuing
    // where the previous call stopped. Events at or beyond the end of the rendering are
    // never played; events before sample 0 play at sample 0.
    void render(const juce::MidiMessageSequence& events, juce::AudioBuffer<float>& destination);

    // Renders totalFrames frames of `events` in stretches of about a second and writes
    // them to a 24-bit stereo WAV file at the prepared rate, through a temporary file that
    // replaces the target only when whole. The target must be a free name or a regular file
    // (anything else is refused before rendering), and a failed write leaves it as it was;
    // or it is the program's standard output into a pipe, which takes the file as a stream
    // (isStandardOutputPipe). Returns an error text, empty on success.
    juce::String renderToWav(const juce::MidiMessageSequence& events, juce::int64 totalFrames,
                             const juce::File& file, const Progress& progress = {});

    // Writes a whole buffer (two channels) to a 24-bit stereo WAV file, as renderToWav does.
    static juce::String writeWav(const juce::AudioBuffer<float>& audio, double sampleRate,
                                 const juce::File& file);

    // Whether the name leads to this program's standard output and that is a pipe or a
    // socket (`--out /dev/stdout | player`): the WAV file then goes into it as a stream,
    // there being no file to replace, and the program's own words go to standard error.
    static bool isStandardOutputPipe(const juce::File& file);

    // Frames rendered since prepare.
    juce::int64 getRenderedFrames() const noexcept { return renderedFrames; }

private:
    juce::int64 sampleOf(double seconds) const noexcept;

    std::unique_ptr<juce::AudioProcessor> processor;
    RenderPlayHead playHead;
    Settings settings;
    juce::MidiBuffer blockMidi;
    juce::int64 renderedFrames = 0;
    int nextEvent = 0;
    bool prepared = false;
};
} // namespace ravo::render
