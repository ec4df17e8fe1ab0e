#include "engine/ravo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ravo
{
namespace
{
// Oversampling brings the internal rate to at least this, within maxOversampling.
constexpr float minimumInternalRateHz = 170000.0f;

// Corner points of the cutoff scale: VCFFREQ 0, 1, ..., 10 in Hz. Each interval is
// divided into ten geometric steps.
constexpr double cutoffPointsHz[11] = {10.0,   20.0,   46.0,   107.0,   248.0,  574.0,
                                       1328.0, 3071.0, 7103.0, 16429.0, 38000.0};

// Glide time factor r for GLIDERATE 0..10: r(x) = 3^(x - 1) * 1e-6 s at the whole
// numbers 1..10 (so r(10) = 0.019683), flat at r(1) below 1, interpolated linearly in
// between. r * internalRate is the glide's sample count per note number, roughly.
constexpr float glideTimeTable[11] = {1.0e-6f,   1.0e-6f,   3.0e-6f,    9.0e-6f,    27.0e-6f,   81.0e-6f,
                                      243.0e-6f, 729.0e-6f, 2187.0e-6f, 6561.0e-6f, 19683.0e-6f};
constexpr float glideDistancePerChunk = 2.25f; // note numbers per chunk at r = 0
constexpr float glideSmoothingOffset = 3.0f;

// The engine high-pass: a one-pole low-pass subtracted from the input. Its pole at
// 48 kHz is base(h) = 0.9986 - 0.013 * (h^2 + h) for HPF h; raising it to 48000 / rate
// keeps the corner frequency the same at every internal rate.
constexpr double hpfReferenceRateHz = 48000.0;
constexpr double hpfBasePole = 0.9986;
constexpr double hpfPoleSlope = 0.013;

constexpr float volumeGainPerSquaredStep = 0.02f; // gain = VOLUME^2 * 0.02
constexpr float volumeRampPerChunk = 4.0f;        // volumeStep = 4 / controlRate
constexpr float preEmphasisGain = 1.58f;

constexpr double gateAttackSeconds = 0.00045;
constexpr double gateReleaseSeconds = 0.001475;
constexpr double smoothingHalfLifeSeconds = 0.002;

bool sameBits(float a, float b) noexcept
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace

SynthEngine::SynthEngine()
{
    for (int j = 0; j < maxVoices; ++j)
        chunkBufferPointers[j] = chunkBuffers[j];
    for (auto& voice : voices)
        voice.setParameters(params);

    buildCutoffTable();
    decimator.setFactor(2);
    reset(true);
    prepare(44100.0f);

    for (int i = 0; i < numEngineParameters; ++i)
        setParameter(i, parameterDefs[i].defaultValue);

    // Starts at half the target so that the first chunks ramp up rather than click.
    const float volume = params[EngineParam::volume];
    volumeGain = volume * volume * 0.01f;
    updateAgeVariations(params[EngineParam::age]);
}

void SynthEngine::prepare(float hostRate) noexcept
{
    if (!(hostRate > 0.0f))
        hostRate = 44100.0f;

    arpeggiator.setSampleRate(hostRate);

    oversampling = 1;
    for (float rate = hostRate; rate < minimumInternalRateHz && oversampling < maxOversampling; rate *= 2.0f)
        oversampling *= 2;

    internalRate = hostRate * static_cast<float>(oversampling);
    decimator.setFactor(oversampling);

    controlRate = internalRate / static_cast<float>(chunkSize);
    preEmphasisLast = 0.0f;
    steady.valid = false;
    volumeStep = volumeRampPerChunk / controlRate;
    smooth2ms = static_cast<float>(1.0 - std::exp2(-1.0 / (smoothingHalfLifeSeconds * internalRate)));
    outputPos = chunkSize;

    reset(true);

    lfo.prepare(internalRate);
    for (auto& voice : voices)
        voice.noise.prepare(internalRate);
    updateLfoRate();

    // Envelope 1 depends on the rate; the processor's full push after prepare does the rest.
    for (int i = EngineParam::envA; i <= EngineParam::envR; ++i)
        setParameter(i, params[i]);

    for (auto& voice : voices)
    {
        voice.filter.setSampleRate(internalRate);
        voice.oscillator.setSampleRate(internalRate);
        voice.setParameters(params);
    }

    hpfState = 0.0f;
    hpfRateRatio = static_cast<float>(hpfReferenceRateHz / internalRate);
    hpfParam = -1.0f;
    updateHighPass();

    const double chunk = static_cast<double>(chunkSize);
    gateAttack = static_cast<float>(1.0 - std::exp2(-chunk / (gateAttackSeconds * internalRate)));
    gateRelease = static_cast<float>(std::exp2(-chunk / (gateReleaseSeconds * internalRate)));
}

void SynthEngine::restartVoicesAsFirstBuilt() noexcept
{
    reset(true);
    for (int i = 0; i < maxVoices; ++i)
        voices[i].restartAsFirstBuilt(i);
}

void SynthEngine::reset(bool hard) noexcept
{
    heldNotes.clear();
    voicesMayBeActive = true;

    if (hard)
    {
        sustainedCount = 0;
        for (auto& voice : voices)
            voice.silence();
        return;
    }

    for (int i = 0; i < voiceCount; ++i)
        holdOrRelease(voices[i]);
}

void SynthEngine::renderMono(float* out, int n) noexcept
{
    while (n > 0)
    {
        if (outputPos >= chunkSize)
        {
            renderNextChunk(outputChunk);
            outputPos = 0;
        }
        const int count = std::min(n, chunkSize - outputPos);
        std::memcpy(out, outputChunk + outputPos, sizeof(float) * static_cast<size_t>(count));
        outputPos += count;
        out += count;
        n -= count;
    }
}

void SynthEngine::renderStereo(float* left, float* right, int n) noexcept
{
    while (n > 0)
    {
        if (outputPos >= chunkSize)
        {
            renderNextChunk(outputChunk);
            outputPos = 0;
        }
        const int count = std::min(n, chunkSize - outputPos);
        const size_t bytes = sizeof(float) * static_cast<size_t>(count);
        std::memcpy(left, outputChunk + outputPos, bytes);
        std::memcpy(right, outputChunk + outputPos, bytes);
        outputPos += count;
        left += count;
        right += count;
        n -= count;
    }
}

void SynthEngine::renderNextChunk(float* out) noexcept
{
    arpeggiator.tick();

    uint8_t msg[3];
    while (arpeggiator.popMessage(msg))
        handleMidiMessage(msg, false);

    if (restsThisChunk())
    {
        renderRestingChunk(out);
        return;
    }

    if (!voicesMayBeActive && soundingVoices == 0)
    {
        renderVoicelessChunk(out);
        return;
    }

    if (oversampling <= 1)
    {
        renderChunk(out);
        return;
    }

    // renderChunk's steps, with each chunk's output stage moved after the preparation of
    // the next chunk: that work does not wait on the filters, so it runs while their
    // chains finish. Every step sees the same values as in renderChunk.
    // The decimator takes each chunk as it is finished.
    decimator.start();
    prepareChunk();
    for (int k = 0; k < oversampling; ++k)
    {
        float* const chunk = oversampledBuffer + k * chunkSize;
        std::fill(chunk, chunk + chunkSize, 0.0f);
        const bool outputDone = filterChunk(chunk, k);
        finishChunkVoices();
        if (k + 1 < oversampling)
            prepareChunk();
        if (!outputDone)
        {
            finishChunkOutput(chunk);
            decimateChunk(k);
        }
    }
    decimator.finish(oversampledBuffer, out);
}

bool SynthEngine::restsThisChunk() const noexcept
{
    return !voicesMayBeActive && soundingVoices == 0 && hpfState == 0.0f && preEmphasisLast == 0.0f &&
           (oversampling <= 1 || decimator.isAtRest());
}

bool SynthEngine::repeatsThisChunk() const noexcept
{
    if (!steady.valid || voicesMayBeActive || soundingVoices != 0)
        return false;
    // A high-pass setting not yet taken may change the coefficient.
    if (!(params[EngineParam::hpf] == hpfParam) || hpfCoefficient != steady.coefficient ||
        volumeTarget() != steady.volumeTarget)
        return false;
    return sameBits(hpfState, steady.state) && sameBits(preEmphasisLast, steady.previous) &&
           sameBits(volumeGain, steady.gain) && (oversampling <= 1 || decimator.hasState(steady.decimator));
}

void SynthEngine::renderRestingChunk(float* out) noexcept
{
    // With no voice, each internal chunk's output is zeros before the output stage, which
    // at rest stays there and gives zeros; the decimator at rest turns zeros into zeros.
    advanceVoicelessChunk();
    chunkVoiceCount = 0;
    hpfState = 0.0f;
    preEmphasisLast = 0.0f;
    std::fill(out, out + chunkSize, 0.0f);
}

void SynthEngine::renderVoicelessChunk(float* out) noexcept
{
    // What comes out without voices depends only on the output stage's and the
    // decimator's state, the high-pass coefficient and the volume target: once a chunk
    // has left that state exactly as it found it, every chunk after it with the same
    // coefficient and target gives the same output and leaves the same state. Under
    // flush-to-zero a tail ends that way rather than at rest: the high-pass's decay step
    // falls below the smallest normal float while its state is still above it.
    if (repeatsThisChunk())
    {
        advanceVoicelessChunk();
        std::copy(steady.output, steady.output + chunkSize, out);
        return;
    }

    updateHighPass();
    const float state = hpfState;
    const float previous = preEmphasisLast;
    const float gain = volumeGain;
    const bool decimates = oversampling > 1;
    if (decimates)
    {
        steady.decimator = decimator.getState();
        // No voice sounds, so nothing waits on a filter, and the decimator takes the
        // whole input at once, which costs least when it is silent.
        for (int k = 0; k < oversampling; ++k)
            renderChunk(oversampledBuffer + k * chunkSize);
        decimator.process(oversampledBuffer, out);
    }
    else
    {
        renderChunk(out);
    }

    steady.valid = sameBits(hpfState, state) && sameBits(preEmphasisLast, previous) &&
                   sameBits(volumeGain, gain) && (!decimates || decimator.hasState(steady.decimator));
    if (steady.valid)
    {
        steady.coefficient = hpfCoefficient;
        steady.volumeTarget = volumeTarget();
        steady.state = state;
        steady.previous = previous;
        steady.gain = gain;
        std::copy(out, out + chunkSize, steady.output);
    }
}

void SynthEngine::advanceVoicelessChunk() noexcept
{
    // What renderChunk moves on without voices, in the same steps.
    updateHighPass();
    const float target = volumeTarget();
    float gain = volumeGain;
    if (glideCurrent == glideTarget && gain + (target - gain) * volumeStep == gain)
    {
        // The glide has arrived and the volume ramp no longer moves the gain: every chunk
        // takes the same steps, of which only the LFO's moves anything.
        beginChunk();
        lfo.advanceChunks(oversampling, paramInt[EngineParam::lfoSync] != 0);
        return;
    }
    for (int k = 0; k < oversampling; ++k)
    {
        beginChunk();
        endChunk();
        const float volumeDelta = (target - gain) * volumeStep;
        if (gain + volumeDelta != gain)
            for (int s = 0; s < chunkSize; ++s)
                gain += volumeDelta;
    }
    volumeGain = gain;
}

float SynthEngine::volumeTarget() const noexcept
{
    const float volume = params[EngineParam::volume];
    return volume * volume * volumeGainPerSquaredStep;
}

void SynthEngine::decimateChunk(int k) noexcept
{
    const int outputsPerChunk = chunkSize / oversampling;
    decimator.addOutputs(k * outputsPerChunk, outputsPerChunk, oversampledBuffer);
}

void SynthEngine::renderChunk(float* out) noexcept
{
    prepareChunk();
    std::fill(out, out + chunkSize, 0.0f);
    const bool outputDone = filterChunk(out, -1);
    finishChunkVoices();
    if (!outputDone)
        finishChunkOutput(out);
}

void SynthEngine::renderChunkReference(float* out) noexcept
{
    beginChunk();
    std::fill(out, out + chunkSize, 0.0f);

    for (int i = 0; i < voiceCount; ++i)
    {
        SynthVoice& voice = voices[i];
        if (voice.isActive() == 0)
            continue;

        renderVoice(voice);
        for (int s = 0; s < chunkSize; ++s)
            out[s] += voiceBuffer[s];
    }

    endChunk();
    finishChunkOutput(out);
}

void SynthEngine::beginChunk() noexcept
{
    if (glideCurrent != glideTarget && params[EngineParam::glideRate] > 0.0f)
    {
        const float step = glideStep();
        if (glideCurrent < glideTarget)
            glideCurrent = std::min(glideCurrent + step, glideTarget);
        else
            glideCurrent = std::max(glideCurrent - step, glideTarget);
    }
    else
    {
        glideCurrent = glideTarget;
    }

    lfoReadThisChunk = false;
    chunkModWheel = modWheel.load(std::memory_order_relaxed);
    chunkPitchBend = pitchBend.load(std::memory_order_relaxed);
}

void SynthEngine::endChunk() noexcept
{
    lfo.advance(paramInt[EngineParam::lfoSync] != 0);
}

bool SynthEngine::filterChunk(float* out, int decimatedChunk) noexcept
{
    if (chunkVoiceCount == 1)
    {
        // The output stage runs on each sample as the filter hands it over, and the
        // decimator on each output's inputs once they are there: their own chains follow
        // the filter's without holding it up. A chunk that starts at rest may turn out
        // silent, whose outputs are then rewritten: it is decimated after.
        OutputStage stage = startOutputStage();
        const bool startsAtRest = stage.atRest();
        const bool decimateInLoop = decimatedChunk >= 0 && !startsAtRest;
        const int lastInput = oversampling - 1;
        int nextOutput = decimatedChunk * (chunkSize / oversampling);
        std::uint32_t anyBits = 0;
        LadderFilter::processSingle(*chunkFilters[0], chunkBuffers[0], chunkRamps[0], smooth2ms, out,
                                    [&](int i, float total)
                                    {
                                        std::uint32_t bits;
                                        std::memcpy(&bits, &total, sizeof(bits));
                                        anyBits |= bits & 0x7fffffffu;
                                        out[i] = stage.process(total);
                                        if (decimateInLoop && (i & lastInput) == lastInput)
                                            decimator.addOutput(nextOutput++, out + i - lastInput);
                                    });
        // A silent chunk from rest ends as finishChunkOutput's silent path ends (whose
        // volume ramp gives what the sixteen steps above gave).
        if (startsAtRest && anyBits == 0)
        {
            std::fill(out, out + chunkSize, 0.0f);
            stage.state = 0.0f;
            stage.previous = 0.0f;
        }
        endOutputStage(stage);
        if (decimatedChunk >= 0 && !decimateInLoop)
            decimateChunk(decimatedChunk);
        return true;
    }

    // Groups of up to voiceGroupSize, summed in voice order as renderChunkReference does.
    for (int first = 0; first < chunkVoiceCount; first += voiceGroupSize)
        LadderFilter::processGroupAndSum(
            chunkFilters + first, std::min(voiceGroupSize, chunkVoiceCount - first),
            chunkBufferPointers + first, chunkRamps + first, smooth2ms, out, saturationHistory);
    return false;
}

float SynthEngine::OutputStage::process(float x) noexcept
{
    const float highPassed = x - state;
    state += coefficient * (x - state);
    gain += volumeDelta;
    const float y = (preEmphasisGain * highPassed - previous) * gain;
    previous = highPassed;
    return y;
}

SynthEngine::OutputStage SynthEngine::startOutputStage() noexcept
{
    updateHighPass();
    return {hpfCoefficient, hpfState, preEmphasisLast, volumeGain,
            (volumeTarget() - volumeGain) * volumeStep};
}

void SynthEngine::endOutputStage(const OutputStage& stage) noexcept
{
    hpfState = stage.state;
    preEmphasisLast = stage.previous;
    volumeGain = stage.gain;
}

void SynthEngine::finishChunkOutput(float* out) noexcept
{
    OutputStage stage = startOutputStage();

    // Silence in, with the high-pass and the pre-emphasis at rest, gives silence out:
    // only the volume ramp moves on.
    if (stage.atRest() && isSilent(out))
    {
        // At rest the step no longer moves the gain: when one addition leaves it as it
        // is, so do all sixteen, and the chain of additions is skipped.
        if (stage.gain + stage.volumeDelta != stage.gain)
            for (int s = 0; s < chunkSize; ++s)
                stage.gain += stage.volumeDelta;
        std::fill(out, out + chunkSize, 0.0f);
        stage.state = 0.0f;
        stage.previous = 0.0f;
    }
    else
    {
        for (int s = 0; s < chunkSize; ++s)
            out[s] = stage.process(out[s]);
    }
    endOutputStage(stage);
}

bool SynthEngine::isSilent(const float* chunk) noexcept
{
    std::uint32_t anyBits = 0;
    for (int s = 0; s < chunkSize; ++s)
    {
        std::uint32_t bits;
        std::memcpy(&bits, chunk + s, sizeof(bits));
        anyBits |= bits & 0x7fffffffu;
    }
    return anyBits == 0;
}

float SynthEngine::glideStep() const noexcept
{
    const float x = params[EngineParam::glideRate];
    float r;
    if (x >= 10.0f)
        r = glideTimeTable[10];
    else if (!(x > 0.0f))
        r = glideTimeTable[0];
    else
    {
        const int i = static_cast<int>(x);
        r = glideTimeTable[i] + (glideTimeTable[i + 1] - glideTimeTable[i]) * (x - static_cast<float>(i));
    }
    return glideDistancePerChunk / (r * internalRate + glideSmoothingOffset);
}

void SynthEngine::buildCutoffTable() noexcept
{
    for (int segment = 0; segment < 10; ++segment)
    {
        const double p = cutoffPointsHz[segment];
        const double g = std::pow(cutoffPointsHz[segment + 1] / p, 0.1);
        for (int j = 0; j < 10; ++j)
            cutoffTable[segment * 10 + j] = static_cast<float>(p * std::pow(g, j));
    }
    cutoffTable[100] = static_cast<float>(cutoffPointsHz[10]);
}

float SynthEngine::cutoffHz(float control) const noexcept
{
    const float x = 10.0f * control;
    if (!(x > 0.0f))
        return cutoffTable[0];
    if (x >= 100.0f)
        return cutoffTable[100];
    const int i = static_cast<int>(x);
    return cutoffTable[i] + (cutoffTable[i + 1] - cutoffTable[i]) * (x - static_cast<float>(i));
}

void SynthEngine::updateHighPass() noexcept
{
    const float h = params[EngineParam::hpf];
    if (h == hpfParam)
        return;

    hpfParam = h;
    const double hd = h;
    const float base = static_cast<float>(hpfBasePole - hpfPoleSlope * (hd * hd + hd));
    hpfCoefficient = 1.0f - std::pow(base, hpfRateRatio);
}
} // namespace ravo
