#pragma once

#include "base/LinearSmoother.h"
#include "effects/convolution/Convolver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace vortel
{
// Holds the spring reverb's impulse response and convolves a stereo block with it.
// A load decodes the embedded recording, normalises it, resamples it to the host rate and
// partitions it into one Convolver per channel; loads run synchronously on the calling
// thread (processor construction or prepareToPlay), never while process runs.
// The timer, thread and broadcaster bases belong to a re-processing cycle that nothing in
// this product starts; the thread is only stopped on destruction.
class ConvolverEngine final : public juce::Timer, public juce::Thread, public juce::ChangeBroadcaster
{
public:
    ConvolverEngine();
    ~ConvolverEngine() override;

    // Loading thread: loads the embedded stereo spring recording for a host rate and block
    // size. gain > 0 scales the response by gain; −1 normalises it automatically.
    void loadEmbeddedImpulseResponse(double newHostSampleRate, int blockSize, float gain);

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

    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatReader> reader; // reader of the last load
    juce::AudioBuffer<float> fileBuffer;             // the decoded file
    juce::AudioBuffer<float> irBuffer;               // the response at the file's rate, normalised
    juce::AudioBuffer<float> processedBuffer;        // the response at the host's rate
    juce::AudioBuffer<float> workBuffer;             // convolution output of one block; never shrinks
    juce::LagrangeInterpolator leftInterpolator, rightInterpolator;
    std::unique_ptr<Convolver> left, right;
    LinearSmoother wetGain; // output scale
    int headBlockSize = 0;
    int tailBlockSize = 0;
    int minimumTailBlockSize = 8192;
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
    void resampleImpulseResponse();

    // How long a load waits for another one: this many waits of waitStepMs each.
    static constexpr int loadWaitCount = 15;
    static constexpr int loadWaitStepMs = 110;
    // Thread stop limit on destruction.
    static constexpr int threadStopTimeoutMs = 3000;
    // Ramp time of the wet gain.
    static constexpr double wetGainRampSeconds = 0.01;

    JUCE_DECLARE_NON_COPYABLE(ConvolverEngine)
};
} // namespace vortel
