#pragma once

#include "base/LinearSmoother.h"
#include "effects/convolution/Convolver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <memory>
#include <optional>

namespace vortel
{
// The response made ready for one host rate and block size: normalised, resampled to the
// host rate and partitioned per channel. Never changed once made, so every engine loaded
// with the same inputs shares one.
struct LoadedResponse
{
    juce::AudioBuffer<float> processedBuffer; // the response at the host's rate
    std::shared_ptr<const DoubleConvolver::Partitions> left, right;
    int headBlockSize = 0;
    int tailBlockSize = 0;
    int channelCount = 0;
    int irLength = 0; // frames at the file's rate
    double fileSampleRate = 0.0;
    double hostSampleRate = 0.0;
};

// The embedded spring recording as read from its file.
struct EmbeddedRecording
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
    unsigned int bitsPerSample = 0;
};

// Holds the spring reverb's impulse response and convolves a stereo block with it.
// A load takes the response made ready for the host rate and block size (the embedded
// recording's is made once per process for each rate, block size and gain, and shared by
// every engine while any holds it) and gives each channel a Convolver of its own; loads
// run synchronously on the calling thread (processor construction or prepareToPlay),
// never while process runs.
// The timer, thread and broadcaster bases belong to a re-processing cycle that nothing in
// this product starts; the thread is only stopped on destruction, without a time limit.
class ConvolverEngine final : public juce::Timer, public juce::Thread, public juce::ChangeBroadcaster
{
public:
    ConvolverEngine();
    ~ConvolverEngine() override;

    // Loading thread: loads the embedded stereo spring recording for a host rate and block
    // size. gain > 0 scales the response by gain; −1 normalises it automatically.
    void loadEmbeddedImpulseResponse(double newHostSampleRate, int blockSize, float gain);

    // Loading thread: as loadEmbeddedImpulseResponse, but the response is made and taken
    // only by the next finishPendingLoad, unless another load replaces it first. The wet
    // gain is re-timed for the rate at once. Making the response is most of what an
    // instance costs to create; a host prepares at its own rate before it plays, so a
    // response made for a rate that the host never uses would be thrown away unheard.
    void loadEmbeddedImpulseResponseLater(double newHostSampleRate, int blockSize, float gain);

    // Loading thread: makes and takes the response put off by
    // loadEmbeddedImpulseResponseLater, for blocks of blockSize, without touching the wet
    // gain. False, doing nothing, when none is pending.
    bool finishPendingLoad(int blockSize);

    // Any thread: the embedded recording's response for these inputs, made on first use
    // and shared while anyone holds it; none when the recording cannot be read.
    static std::shared_ptr<const LoadedResponse> embeddedResponse(double hostSampleRate, int blockSize,
                                                                  float gain);

    // Any thread: the embedded recording decoded; no channels when it cannot be read.
    static EmbeddedRecording decodeEmbeddedRecording();

    // Any thread: a response in buffer (one or two channels) at fileSampleRate, made
    // ready for a host rate and block size with a gain as for the loads.
    static std::shared_ptr<const LoadedResponse> makeResponse(const juce::AudioBuffer<float>& buffer,
                                                              double fileSampleRate, double hostSampleRate,
                                                              int blockSize, float gain);

    // Loading thread: loads a response held in buffer (one or two channels) recorded at
    // newFileSampleRate.
    void loadImpulseResponse(const juce::AudioBuffer<float>& buffer, double newFileSampleRate,
                             double newHostSampleRate, int blockSize, float gain);

    // True when no load is in progress; otherwise waits up to 15 × 110 ms for it to end.
    bool waitWhileLoading();

    // Audio thread: convolves the first numSamples frames of a two-channel buffer in place
    // and scales them by the wet gain. Leaves the buffer untouched while nothing is loaded.
    void process(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

    void timerCallback() override;
    void run() override;

    std::shared_ptr<const LoadedResponse> response; // of the last load
    juce::AudioBuffer<float> workBuffer;            // convolution output of one block; never shrinks
    std::unique_ptr<Convolver> left, right;
    LinearSmoother wetGain; // output scale
    int headBlockSize = 0;
    int tailBlockSize = 0;
    static constexpr int minimumTailBlockSize = 8192;
    int channelCount = 0;
    int irLength = 0; // frames at the file's rate
    double fileSampleRate = 0.0;
    double hostSampleRate = 0.0;
    bool loading = false;
    bool ready = false;

    // Bounds of the automatic gain.
    static constexpr float minimumAutoGain = 0.005f;
    static constexpr float maximumAutoGain = 2.0f;

private:
    // Loading thread: takes a ready response (none: the load failed); re-times the wet
    // gain for its rate unless told not to.
    void use(std::shared_ptr<const LoadedResponse> ready, int blockSize, bool retimeWetGain = true);

    // A load put off until the next finishPendingLoad.
    struct PendingLoad
    {
        double hostSampleRate;
        int blockSize;
        float gain;
    };
    std::optional<PendingLoad> pendingLoad;

    // How long a load waits for another one: this many waits of waitStepMs each.
    static constexpr int loadWaitCount = 15;
    static constexpr int loadWaitStepMs = 110;
    // Ramp time of the wet gain.
    static constexpr double wetGainRampSeconds = 0.01;

    JUCE_DECLARE_NON_COPYABLE(ConvolverEngine)
};
} // namespace vortel
