#pragma once

#include "ravo_clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>

namespace ravo::clap
{
// The host's transport as the play head the processor reads at the start of every block.
// Audio thread only: the process call sets it and moves it along as it splits the block.
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    // Takes the transport that holds from `startSample` of the host's block on (null: the
    // host reports none, and the processor keeps its own fallback tempo).
    void setTransport(const clap_event_transport_t* transport, double sampleRate,
                      std::uint32_t startSample) noexcept;

    // Places the reported position at `sample` of the host's block: a playing transport
    // has moved on by the samples since the transport's start.
    void moveTo(std::uint32_t sample) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    bool hasTransport = false;
    clap_event_transport_t transport{};
    double rate = 44100.0;
    std::uint32_t transportStart = 0;
    PositionInfo position;
};
} // namespace ravo::clap
