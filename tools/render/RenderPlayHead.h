#pragma once

#include "tools/render/TempoMap.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace ravo::render
{
// The host transport of an offline rendering: always playing, in 4/4, following a tempo
// map from sample 0 on. The renderer moves it to each block's first sample before the
// processor runs the block; the processor reads it from the same thread.
class RenderPlayHead final : public juce::AudioPlayHead
{
public:
    RenderPlayHead() = default;

    // Sets the rate and the tempo map and goes back to sample 0. Copies the map.
    void prepare(double newSampleRate, const TempoMap& newTempo);

    // Moves the transport to a sample position from the start of the rendering.
    void setSamplePosition(juce::int64 sample) noexcept { samplePosition = sample; }
    juce::int64 getSamplePosition() const noexcept { return samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    static constexpr int beatsPerBar = 4;

    double sampleRate = 48000.0;
    TempoMap tempo;
    juce::int64 samplePosition = 0;
};
} // namespace ravo::render
