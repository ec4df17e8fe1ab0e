/*
 * Reports a 4/4 transport that is always playing, deriving every field from the sample position:
 * seconds from the rate, then quarter notes and tempo from the tempo map, then the bar.
 */
#include "tools/render/RenderPlayHead.h"

#include <cmath>

namespace ravo::render
{
void RenderPlayHead::prepare(double newSampleRate, const TempoMap& newTempo)
{
    sampleRate = newSampleRate;
    tempo = newTempo;
    samplePosition = 0;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> RenderPlayHead::getPosition() const
{
    const double seconds = static_cast<double>(samplePosition) / sampleRate;
    const double ppq = tempo.ppqAt(seconds);
    // At 120 bpm and 48000 Hz, sample 96000 is 2 s and ppq 4, so bar 1 whose start is ppq 4.
    const auto bar = static_cast<juce::int64>(std::floor(ppq / beatsPerBar));

    PositionInfo info;
    info.setTimeInSamples(samplePosition);
    info.setTimeInSeconds(seconds);
    info.setBpm(tempo.bpmAt(seconds));
    info.setPpqPosition(ppq);
    info.setTimeSignature(TimeSignature{beatsPerBar, 4});
    info.setBarCount(bar);
    info.setPpqPositionOfLastBarStart(static_cast<double>(bar * beatsPerBar));
    info.setIsPlaying(true);
    info.setIsRecording(false);
    info.setIsLooping(false);
    return info;
}
} // namespace ravo::render
