#pragma once

#include "base/LinearSmoother.h"
#include "effects/dsp/BbdLine.h"
#include "effects/dsp/MultiChannelSmoother.h"
#include "effects/dsp/OnePoleFilter.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>

// A stereo chorus on a bucket-brigade line whose clock an LFO sweeps, in three modes
// (I, II, I+II) and two models (R6, R60) that differ in LFO rates. processSample returns
// the wet sample of one channel; the wet/dry mix and the noise injection are the
// caller's. The mode, model and rate setters may run on another thread than
// processSample: they store plain values and raise an atomic flag that the audio thread
// picks up at its next sample. Everything else runs on the audio thread or in prepare.
class BbdChorus final
{
public:
    enum Mode
    {
        modeI = 0,
        modeII = 1,
        modeIAndII = 2
    };

    enum Model
    {
        modelR6 = 0,
        modelR60 = 1
    };

    static constexpr int numChannels = 2;

    BbdChorus();

    // Sets the rate everywhere, sizes the work buffer and clears the whole chorus.
    void prepare(double newSampleRate, int blockSize);

    // Clears the line, the filters and the LFO; the configuration is kept.
    void reset() noexcept;

    // This product's voicing, applied after every prepare: a 256-stage line, the right
    // LFO half a turn after the left, depth 0.5 and a darker third low-pass at 6020 Hz.
    void configureForProduct(double newSampleRate) noexcept;

    void setMode(int newMode) noexcept;
    void setModel(int newModel) noexcept;
    // "Chorus Rate" 0..1: the LFO rate factor, 0.1 at 0, 1 at 0.5, 4 at 1.
    void setRate(float v) noexcept;
    // Marks the LFO for recomputation at the next sample.
    void markChanged() noexcept { changed.store(true); }

    // Depth of the sweep: 0.5 spans the mode's whole delay range.
    void setDepth(float newDepth) noexcept { depth = newDepth; }
    // Offset of the right LFO in half turns (v = 1 gives π) and recomputes the LFO.
    void setStereoPhase(float v) noexcept;
    // Number of buckets of the line, on the chorus and its line together.
    void setStages(int newStages) noexcept;
    // Corner in Hz of the first output low-pass (the third one-pole of the chain).
    void setOutputLowPassCutoff(float hz) noexcept { outputLowPass1.setCutoff(hz); }

    // The chorus noise level that the parameter push sets and the audio block reads.
    void setNoiseLevel(float level) noexcept { noiseLevel.setTargetValue(level); }
    float getNextNoiseLevel(int channel) noexcept { return noiseLevel.getNextValue(channel); }

    // One wet sample of channel 0 or 1 for the input x.
    float processSample(int channel, float x) noexcept;

    // The wet samples of a block: the same, bit for bit, as processSample on channel 0
    // and then on channel 1 for each sample in turn. Inputs and outputs may be the same.
    void processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                      int numSamples) noexcept;
    // The exact formulas work through a block in slices of this many samples; the
    // processor hands the chorus slices of at most this length.
    static constexpr int blockSlice = 64;

    // The chorus computes its sweep in one of two ways. The exact formulas evaluate the
    // clock's power of ten, the line's tangent and the arctangent limit with the library
    // at every sample. The fast ones, used unless told otherwise, take the power of ten
    // and the LFO's cosine once per chunk of sweepChunk samples of a channel and carry
    // them through the chunk by short series (each within about 1e-12 of the exact
    // value), and let the line take its tangent and limit from approximations; what
    // they change in the output stays below -100 dB of the signal. Choose before
    // processing starts, not while a block runs.
    void setExactFormulas(bool exact) noexcept { exactFormulas = exact; }
    bool usesExactFormulas() const noexcept { return exactFormulas; }
    static constexpr int sweepChunk = 16;

    int getMode() const noexcept { return mode.load(std::memory_order_relaxed); }
    int getModel() const noexcept { return model.load(std::memory_order_relaxed); }
    int getStages() const noexcept { return stages; }
    float getRateFactor() const noexcept { return rateFactor.load(std::memory_order_relaxed); }
    // LFO rate in Hz in use (the mode's and model's rate times the rate factor).
    float getLfoRate() const noexcept { return lfoRate; }
    float getDepth() const noexcept { return depth; }
    float getStereoPhase() const noexcept { return stereoPhase; }
    const BbdLine& getLine() const noexcept { return line; }
    const OnePoleFilter& getOutputLowPass1() const noexcept { return outputLowPass1; }
    const OnePoleFilter& getOutputLowPass2() const noexcept { return outputLowPass2; }
    int getWorkBufferSize() const noexcept { return workBuffer.getNumSamples(); }

    // The product's configuration values.
    static constexpr int productStages = 256;
    static constexpr float productStereoPhase = 1.0f; // half a turn
    static constexpr float productDepth = 0.5f;
    static constexpr float productOutputLowPassHz = 6020.0f;

private:
    enum LfoShape
    {
        negativeCosine = 0,
        triangle = 1,
        saw = 2,
        square = 3
    };

    void updateLfo() noexcept;
    void resetState() noexcept;
    float nextLfoValue(int channel) noexcept;
    double clockFor(float modulation, double dMin, double dTop) noexcept;
    // A sample of a channel in two halves: the LFO and the line's clock-dependent values,
    // then the audio through the line.
    BbdLine::Control nextControl(int channel) noexcept;
    float processAudio(int channel, float x, const BbdLine::Control& control) noexcept;
    // nextControl for count samples of both channels, into controls[2 i + channel].
    void sweepControls(int count, BbdLine::Control* controls) noexcept;
    // Picks up a raised change flag, then gives the mode in use.
    int nextMode() noexcept;

    // The fast formulas (see setExactFormulas). Each channel works out a chunk of its
    // sweep ahead, from the LFO phase it has reached: the clocks and the line's values
    // for sweepChunk samples (one, while the channel's LFO amplitude ramps). A sample
    // takes the next entry; a mode, model or rate change drops what is left of both
    // chunks, so that it takes effect at the next sample as before (processBlock looks
    // for a change at the start of each stretch of up to sweepChunk samples, so one
    // raised on another thread meanwhile waits that long at most).
    struct ChannelSweep
    {
        int next = 0, size = 0;
        std::array<double, sweepChunk> phaseAfter{};
        BbdLine::LaneChunk chunk;
    };
    std::array<ChannelSweep, numChannels> sweeps{};
    // The entry of the channel's next sample.
    int nextSweepEntry(int channel) noexcept;
    void refillSweep(int channel) noexcept;
    // The LFO shape's value at a phase (before the amplitude).
    double lfoShapeValue(double phi) const noexcept;
    float processAudioFast(int channel, float x, const BbdLine::LaneControl& control) noexcept;
    void processBlockFast(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                          int numSamples) noexcept;
    // cos and sin of k LFO steps, k = 0 .. sweepChunk - 1: the cosine shape through a
    // chunk from the chunk's start by the angle-sum rule.
    std::array<double, sweepChunk> stepCosine{}, stepSine{};
    bool exactFormulas = false;

    struct SweepEnds
    {
        double dMin = -1.0, dTop = -1.0;
        int stages = -1;
        double cSlow = 0.0, cFast = 0.0, logFast = 0.0, logSlow = 0.0;
    };
    SweepEnds sweepEnds;
    const SweepEnds& sweepEndsFor(double dMin, double dTop) noexcept;
    // The clock for the modulation m (0..1), given the logarithmic sweep's clock.
    double clockFromSweep(double m, double logClock, double dMin, double dTop, double cSlow,
                          double cFast) const noexcept;

    // The clock at the centre of the range, 3.3 ms of delay, used before the first sample.
    static constexpr double initialDelaySeconds = 0.0066 / 2.0;
    static constexpr double outputGain = 1.4125375446227544; // 10^0.15
    static constexpr double noiseRampSeconds = 0.05;

    // LFO
    double sampleRate = 44100.0;
    float lfoRate = 0.4f; // Hz
    float lfoSkew = 0.5f; // 0.5 is symmetric
    int lfoShape = triangle;
    double lfoIncrement = 0.0;
    std::array<double, numChannels> phase{};
    std::array<LinearSmoother, numChannels> amplitude{};

    BbdLine line;
    OnePoleFilter inputHighPass{OnePoleFilter::highPass, 15.915494f};
    OnePoleFilter inputLowPass{OnePoleFilter::lowPass, 7234.3154f};
    OnePoleFilter outputLowPass1{OnePoleFilter::lowPass, 18000.0f};
    OnePoleFilter outputLowPass2{OnePoleFilter::lowPass, 14500.0f};
    MultiChannelSmoother<numChannels> noiseLevel;
    juce::AudioBuffer<float> workBuffer;

    int stages = BbdLine::defaultStages;
    // Written by the setters on any thread, read by the audio thread.
    std::atomic<int> mode{modeI};
    std::atomic<int> model{modelR6};
    std::atomic<float> rateFactor{1.0f};
    // 0.5 sweeps the clock exponentially; below blends towards a sweep linear in delay,
    // above towards one linear in clock.
    float sweepLaw = 0.5f;
    float stereoPhase = 1.0f; // right LFO offset in quarter turns
    float depth = 0.5f;
    std::atomic<bool> changed{false};
};
