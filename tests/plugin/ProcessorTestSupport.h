#pragma once

// Shared helpers of the tests that drive the whole RavoProcessor: a processor with its
// buffers, parameters set by name as a host would set them, a scripted play head, block
// rendering with MIDI and the measurements the sound tests need.
#include "core/RavoProcessor.h"
#include "support/RavoProcessorTestAccess.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <vector>

namespace ravo::test
{
// A host transport: fixed tempo, a song position that moves on with every rendered block
// while playing, and an optional loop.
class ScriptedPlayHead final : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = true;
    bool looping = false;
    double loopStart = 0.0, loopEnd = 0.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm(bpm);
        info.setPpqPosition(ppq);
        info.setIsPlaying(playing);
        info.setIsLooping(looping);
        if (looping)
            info.setLoopPoints(LoopPoints{loopStart, loopEnd});
        return info;
    }

    void advance(int numSamples, double sampleRate)
    {
        if (!playing)
            return;
        ppq += numSamples / sampleRate * bpm / 60.0;
        if (looping && loopEnd > loopStart && ppq >= loopEnd)
            ppq -= loopEnd - loopStart;
    }
};

// One processor, prepared, with hiss off (so that silence is exact) and the plain patch
// most sound tests want: Octave NORMAL and polyphonic. Parameters are set through the
// host road (setValueNotifyingHost) and reach the engine at the next block.
class ProcessorRig
{
public:
    explicit ProcessorRig(double rate = 48000.0, int block = 256)
        : processor(std::make_unique<RavoProcessor>()), sampleRate(rate), blockSize(block), buffer(2, block)
    {
        processor->setBackgroundNoise(0);
        setIndex("Octave", 1);
        setOn("Monophonic", false);
        prepare();
    }

    RavoProcessor& proc() { return *processor; }
    const RavoParameters& params() { return processor->getRavoParameters(); }
    ravo::SynthEngine& engine() { return RavoProcessorTestAccess::engine(*processor); }

    // prepareToPlay again: snaps every smoother and ramp to the values set so far.
    void prepare() { processor->prepareToPlay(sampleRate, blockSize); }

    juce::RangedAudioParameter& parameter(const juce::String& name)
    {
        auto* p = processor->getRavoParameters().find(name);
        if (p == nullptr)
            ADD_FAILURE() << "no parameter named " << name;
        return *p;
    }

    void set(const juce::String& name, float normalised)
    {
        parameter(name).setValueNotifyingHost(normalised);
    }
    void setOn(const juce::String& name, bool on) { set(name, on ? 1.0f : 0.0f); }
    void setIndex(const juce::String& name, int index)
    {
        auto& p = parameter(name);
        set(name, p.convertTo0to1(static_cast<float>(index)));
    }

    void usePlayHead(ScriptedPlayHead& head)
    {
        playHead = &head;
        processor->setPlayHead(&head);
    }

    void noteOn(int note, int velocity = 100, int offset = 0)
    {
        midi.addEvent(juce::MidiMessage::noteOn(1, note, static_cast<juce::uint8>(velocity)), offset);
    }
    void noteOff(int note, int offset = 0) { midi.addEvent(juce::MidiMessage::noteOff(1, note), offset); }
    void controller(int number, int value, int offset = 0)
    {
        midi.addEvent(juce::MidiMessage::controllerEvent(1, number, value), offset);
    }

    // One block of n samples (at most the prepared size) with the MIDI queued so far.
    void renderBlock(int n)
    {
        buffer.setSize(2, n, false, false, true);
        processor->processBlock(buffer, midi);
        if (playHead != nullptr)
            playHead->advance(n, sampleRate);
    }
    void renderBlock() { renderBlock(blockSize); }

    // Renders numSamples in blocks and returns the left (and optionally right) channel.
    std::vector<float> render(int numSamples, std::vector<float>* right = nullptr)
    {
        std::vector<float> left;
        left.reserve(static_cast<size_t>(numSamples));
        if (right != nullptr)
            right->reserve(right->size() + static_cast<size_t>(numSamples));
        for (int done = 0; done < numSamples;)
        {
            const int n = std::min(blockSize, numSamples - done);
            renderBlock(n);
            left.insert(left.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + n);
            if (right != nullptr)
                right->insert(right->end(), buffer.getReadPointer(1), buffer.getReadPointer(1) + n);
            done += n;
        }
        return left;
    }

    int samples(double seconds) const { return static_cast<int>(std::lround(seconds * sampleRate)); }

    // The notes of the voices whose key (or pedal) still holds them, lowest first.
    std::vector<int> gatedNotes()
    {
        std::vector<int> notes;
        auto& e = engine();
        for (int i = 0; i < e.voiceCount; ++i)
            if (e.voices[i].gate > 0.0f && e.voices[i].env1.stage != ravo::EnvelopeStage::Idle)
                notes.push_back(e.voices[i].note);
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    std::unique_ptr<RavoProcessor> processor;
    double sampleRate;
    int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    ScriptedPlayHead* playHead = nullptr;
};

inline double rms(const float* x, size_t n)
{
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
        sum += static_cast<double>(x[i]) * x[i];
    return n == 0 ? 0.0 : std::sqrt(sum / static_cast<double>(n));
}

inline double rms(const std::vector<float>& x, size_t start = 0)
{
    return start >= x.size() ? 0.0 : rms(x.data() + start, x.size() - start);
}

inline double decibels(double ratio)
{
    return 20.0 * std::log10(ratio);
}

inline float largestStep(const std::vector<float>& x, size_t start, size_t end)
{
    float largest = 0.0f;
    for (size_t i = std::max<size_t>(start, 1); i < end && i < x.size(); ++i)
        largest = std::max(largest, std::abs(x[i] - x[i - 1]));
    return largest;
}

// The strongest spectral peak of x[start, start + length) between loHz and hiHz, from a
// Hann-windowed FFT with parabolic interpolation of the log magnitudes.
inline double spectralPeakHz(const std::vector<float>& x, size_t start, size_t length, double rate,
                             double loHz, double hiHz)
{
    constexpr int order = 17;
    constexpr size_t size = size_t{1} << order;
    length = std::min(length, size);
    std::vector<float> data(2 * size, 0.0f);
    for (size_t i = 0; i < length; ++i)
    {
        const double w = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        data[i] = static_cast<float>(w * x[start + i]);
    }
    juce::dsp::FFT fft(order);
    fft.performFrequencyOnlyForwardTransform(data.data(), true);

    const double binHz = rate / size;
    const auto lo = static_cast<size_t>(std::max(1.0, loHz / binHz));
    const auto hi = std::min(size / 2 - 2, static_cast<size_t>(hiHz / binHz));
    size_t best = lo;
    for (size_t k = lo; k <= hi; ++k)
        if (data[k] > data[best])
            best = k;
    const double a = std::log(data[best - 1] + 1e-30), b = std::log(data[best] + 1e-30),
                 c = std::log(data[best + 1] + 1e-30);
    const double denominator = a - 2.0 * b + c;
    const double offset = denominator == 0.0 ? 0.0 : 0.5 * (a - c) / denominator;
    return (static_cast<double>(best) + offset) * binHz;
}

// The phase of the component at hz over x[start, start + length), Hann-windowed.
inline double phaseAt(const std::vector<float>& x, double hz, size_t start, size_t length, double rate)
{
    std::complex<double> sum;
    const double w = 2.0 * juce::MathConstants<double>::pi * hz / rate;
    for (size_t i = 0; i < length; ++i)
    {
        const double window = 0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi * i / (length - 1));
        const double t = static_cast<double>(start + i);
        sum += window * x[start + i] * std::polar(1.0, -w * t);
    }
    return std::arg(sum);
}

// The fundamental of a steady periodic signal in x[start, end): a coarse FFT peak, then
// refined by how far the phase at that frequency moves between the first and last
// windows of the segment. Good to a small fraction of a cent over a second of signal.
inline double measureFrequency(const std::vector<float>& x, size_t start, size_t end, double rate,
                               double loHz = 20.0, double hiHz = 5000.0)
{
    const double coarse = spectralPeakHz(x, start, end - start, rate, loHz, hiHz);
    const auto window = static_cast<size_t>(rate * 0.1);
    const size_t lateStart = end - window;
    const double phase0 = phaseAt(x, coarse, start, window, rate);
    const double phase1 = phaseAt(x, coarse, lateStart, window, rate);
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;
    double drift = std::remainder(phase1 - phase0, twoPi);
    const double seconds = static_cast<double>(lateStart - start) / rate;
    return coarse + drift / (twoPi * seconds);
}

inline double cents(double hz, double reference)
{
    return 1200.0 * std::log2(hz / reference);
}

inline bool allSamplesFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

inline float peak(const std::vector<float>& x, size_t start = 0)
{
    float p = 0.0f;
    for (size_t i = start; i < x.size(); ++i)
        p = std::max(p, std::abs(x[i]));
    return p;
}
} // namespace ravo::test
