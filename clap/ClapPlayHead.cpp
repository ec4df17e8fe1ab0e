/*
 * Turns the host's CLAP transport into the position the processor reads through its play head.
 * setTransport keeps a copy of the transport, the sample rate and the block sample from which that
 * transport holds, and computes the position at once. moveTo rebuilds the position for a later
 * sample of the same block: while playing, the beat and seconds positions advance by the time
 * elapsed since the transport's start. getPosition hands back that position, or nothing when the
 * host gave no transport.
 */
#include "ClapPlayHead.h"

#include <cmath>

namespace ravo::clap
{
namespace
{
double beatsFromFixed(clap_beattime beats) noexcept
{
    // CLAP beat times are fixed point: a value of twice the factor reads as 2.0 beats.
    return static_cast<double>(beats) / static_cast<double>(CLAP_BEATTIME_FACTOR);
}

double secondsFromFixed(clap_sectime seconds) noexcept
{
    return static_cast<double>(seconds) / static_cast<double>(CLAP_SECTIME_FACTOR);
}
} // namespace

void ClapPlayHead::setTransport(const clap_event_transport_t* newTransport, double sampleRate,
                                std::uint32_t startSample) noexcept
{
    hasTransport = newTransport != nullptr;
    if (hasTransport)
        transport = *newTransport;
    // A zero or negative rate falls back to a default so moveTo never divides by zero.
    rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    transportStart = startSample;
    moveTo(startSample);
}

void ClapPlayHead::moveTo(std::uint32_t sample) noexcept
{
    if (!hasTransport)
        return;

    const auto flags = transport.flags;
    const bool playing = (flags & CLAP_TRANSPORT_IS_PLAYING) != 0;
    // At 48000 Hz, a transport holding from sample 0 and a slice starting at sample 480 give 0.01
    // s; a stopped transport, or a sample not after its start, gives 0.
    const double elapsedSeconds =
        playing && sample > transportStart ? static_cast<double>(sample - transportStart) / rate : 0.0;

    PositionInfo info;
    info.setIsPlaying(playing);
    info.setIsRecording((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    const bool hasTempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) != 0;
    if (hasTempo)
        info.setBpm(transport.tempo);

    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0)
        info.setTimeSignature(TimeSignature{transport.tsig_num, transport.tsig_denom});

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        // Without a tempo the beat position cannot advance, so it stays at the host's song
        // position.
        const double beatsPerSecond = hasTempo ? transport.tempo / 60.0 : 0.0;
        info.setPpqPosition(beatsFromFixed(transport.song_pos_beats) + elapsedSeconds * beatsPerSecond);
        info.setPpqPositionOfLastBarStart(beatsFromFixed(transport.bar_start));
        info.setBarCount(transport.bar_number);
        info.setLoopPoints(
            LoopPoints{beatsFromFixed(transport.loop_start_beats), beatsFromFixed(transport.loop_end_beats)});
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const double seconds = secondsFromFixed(transport.song_pos_seconds) + elapsedSeconds;
        info.setTimeInSeconds(seconds);
        // For example, 1.5 s at 48000 Hz gives 72000 samples.
        info.setTimeInSamples(static_cast<std::int64_t>(std::llround(seconds * rate)));
    }

    position = info;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    // An empty optional tells the processor the host reports no position.
    if (!hasTransport)
        return {};
    return position;
}
} // namespace ravo::clap
