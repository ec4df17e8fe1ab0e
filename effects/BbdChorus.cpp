/*
 * A stereo bucket-brigade chorus: each channel's LFO sweeps the delay line's clock between two end
 * clocks set by the mode's delay range and the depth, with a high-pass and low-pass before the
 * line and two low-passes and a gain after it. There are two paths, chosen by exactFormulas. The
 * exact one computes every clock with the library power (nextControl, processAudio, sweepControls,
 * processBlock). The fast one works out a chunk of clocks ahead per channel with a series
 * (refillSweep, nextSweepEntry, processAudioFast, processBlockFast). Mode, model and rate setters
 * store atomics and raise changed; the audio side takes that up through nextMode, whose updateLfo
 * recomputes the LFO and empties both chunks. prepare sets the sample rate every rate-dependent
 * step reads.
 */
#include "effects/BbdChorus.h"

#include "effects/dsp/Circle.h"
#include "effects/dsp/EffectRamp.h"

#include <algorithm>
#include <cmath>

namespace
{
using circle::pi;
using circle::twoPi;

// Per mode: the LFO's base rate for each model, its shape, whether the right LFO is offset by the
// stereo phase, and the delay range in seconds the sweep spans.
struct ModeSettings
{
    float rateR6Hz;
    float rateR60Hz;
    bool sineShape;        // negative cosine, else triangle
    bool offsetRightPhase; // right LFO offset by the stereo phase, else in phase
    double minDelaySeconds;
    double maxDelaySeconds;
};

// Modes I, II and I+II.
constexpr ModeSettings modeTable[] = {
    // clang-format off
    {0.4f, 0.513f, false, true, 0.00166, 0.00535},
    {0.67f, 0.863f, false, true, 0.00166, 0.00535},
    {8.06f, 9.75f, true, false, 0.0033, 0.0037},
    // clang-format on
};

const ModeSettings& settingsFor(int mode) noexcept
{
    // An out-of-range mode reads the nearest row, so 5 gives I+II and -1 gives I.
    return modeTable[std::clamp(mode, 0, 2)];
}

// The upper end of the delay sweep for the mode and depth.
double topDelay(const ModeSettings& settings, float depth) noexcept
{
    const auto dMin = settings.minDelaySeconds;
    const auto dMax = settings.maxDelaySeconds;
    return dMin + (dMax - dMin) / 2.0 * static_cast<double>(depth) * 4.0;
}

// Turns a difference of base-ten exponents into the natural exponent expSeries takes.
constexpr double ln10 = 2.302585092994046;
// The fast formulas carry the power of ten through a chunk by exp x for |x| up to this;
// a larger step (a sweep far faster than any mode's) takes the library's power instead.
constexpr double seriesLimit = 0.0625;

// exp x for |x| <= seriesLimit: the Taylor series to x^6, within 7e-13 relative.
double expSeries(double x) noexcept
{
    // Horner form, innermost term first; the paired lanes in refillSweep evaluate the same
    // nesting.
    return 1.0 + x * (1.0 + x * (1.0 / 2.0 +
                                 x * (1.0 / 6.0 + x * (1.0 / 24.0 + x * (1.0 / 120.0 + x * (1.0 / 720.0))))));
}

double wrapPhase(double p) noexcept
{
    // fmod leaves a phase already in range unchanged, exactly; skip it there.
    if (p >= 0.0 && p < twoPi)
        return p;
    // The result lies in [0, 2π): -0.5 becomes 2π - 0.5.
    p = std::fmod(p, twoPi);
    return p < 0.0 ? p + twoPi : p;
}
} // namespace

BbdChorus::BbdChorus()
{
    // Amplitudes start at full, without a ramp, before the line and LFO are set up with the sample
    // rate the object holds before prepare.
    for (auto& a : amplitude)
        jumpTo(a, 1.0f);
    line.setStages(stages);
    updateLfo();
    resetState();
}

void BbdChorus::prepare(double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    line.prepare(sampleRate);
    for (auto* filter : {&inputHighPass, &inputLowPass, &outputLowPass1, &outputLowPass2})
        filter->setSampleRate(sampleRate);

    // Rounds the block up to a multiple of four, with four at the least: 513 gives 516, 0 gives 4.
    const auto roundedBlock = std::max(4, (blockSize + 3) / 4 * 4);
    workBuffer.setSize(numChannels, roundedBlock);

    // Both follow the new rate: updateLfo for the phase step, resetState for the noise ramp.
    updateLfo();
    resetState();
}

void BbdChorus::reset() noexcept
{
    updateLfo();
    resetState();
}

void BbdChorus::resetState() noexcept
{
    line.reset();
    for (auto* filter : {&inputHighPass, &inputLowPass, &outputLowPass1, &outputLowPass2})
        filter->reset();

    // Left starts at phase 0; the right is placed after it from the stereo phase, so a value of
    // 0.5 puts it π/2 ahead.
    phase.fill(0.0);
    for (auto& a : amplitude)
        jumpTo(a, 1.0f);
    if (settingsFor(mode.load(std::memory_order_relaxed)).offsetRightPhase)
        phase[1] = wrapPhase(phase[0] + stereoPhase * pi / 2.0);

    noiseLevel.reset(sampleRate, noiseRampSeconds);
    // The clock that gives initialDelaySeconds, since a line of n stages delays by n / (2 *
    // clock).
    line.setClock(stages / (2.0 * initialDelaySeconds));
    line.reset();
    // Empty chunks make the fast path refill at its next sample.
    for (auto& sweep : sweeps)
        sweep.next = sweep.size = 0;
}

void BbdChorus::configureForProduct(double newSampleRate) noexcept
{
    setStages(productStages);
    setStereoPhase(productStereoPhase);
    setDepth(productDepth);

    const auto halfRate = static_cast<float>(newSampleRate * 0.5);
    // The cutoff stays below half the sample rate: when half the rate is at or under the product
    // cutoff, 1 Hz below half the rate is used.
    setOutputLowPassCutoff(halfRate <= productOutputLowPassHz ? halfRate - 1.0f : productOutputLowPassHz);
}

void BbdChorus::setStages(int newStages) noexcept
{
    stages = newStages;
    line.setStages(newStages);
    // Keeps the delay at initialDelaySeconds whatever the new stage count.
    line.setClock(stages / (2.0 * initialDelaySeconds));
}

void BbdChorus::setMode(int newMode) noexcept
{
    mode.store(newMode, std::memory_order_relaxed);
    // The relaxed store comes first, so an audio thread that sees changed with acquire also reads
    // the new mode.
    changed.store(true);
}

void BbdChorus::setModel(int newModel) noexcept
{
    model.store(newModel, std::memory_order_relaxed);
    changed.store(true);
}

void BbdChorus::setRate(float v) noexcept
{
    // Maps 0..0.5 to a factor of 0.1..1 and 0.5..1 to 1..4, meeting at 1; 0.75 gives 1 + 6 * 0.25
    // = 2.5.
    const auto factor = v > 0.5f ? 1.0f + 2.0f * 3.0f * (v - 0.5f) : 0.1f + 2.0f * 0.9f * v;
    rateFactor.store(factor, std::memory_order_relaxed);
    changed.store(true);
}

void BbdChorus::setStereoPhase(float v) noexcept
{
    // Kept as twice the value and used as stereoPhase * π/2, so 1 puts the right LFO half a cycle
    // ahead; this setter recomputes at once rather than raising changed.
    stereoPhase = 2.0f * v;
    updateLfo();
}

void BbdChorus::updateLfo() noexcept
{
    const auto& settings = settingsFor(mode.load(std::memory_order_relaxed));
    const auto baseRate =
        model.load(std::memory_order_relaxed) == modelR60 ? settings.rateR60Hz : settings.rateR6Hz;

    // Mode II on the R6 model with factor 1 at 48 kHz: 0.67 Hz, a step of 0.67 * 2π / 48000 ≈
    // 8.77e-5 rad.
    lfoRate = baseRate * rateFactor.load(std::memory_order_relaxed);
    lfoShape = settings.sineShape ? negativeCosine : triangle;
    lfoIncrement = lfoRate * twoPi / sampleRate;

    // The right phase is re-derived from the left at every update, so a new stereo phase or mode
    // moves it at once.
    if (settings.offsetRightPhase)
        phase[1] = wrapPhase(phase[0] + stereoPhase * pi / 2.0);
    else
        phase[1] = std::clamp(phase[0], 0.0, twoPi);

    // cos and sin of k steps, which let refillSweep rotate a chunk's start phase by addition:
    // -cos(ph + kδ) = -(cos ph cos kδ - sin ph sin kδ).
    for (size_t k = 0; k < stepCosine.size(); ++k)
    {
        stepCosine[k] = std::cos(static_cast<double>(k) * lfoIncrement);
        stepSine[k] = std::sin(static_cast<double>(k) * lfoIncrement);
    }
    // Chunks computed with the old rate are dropped; refills start from the phases reached.
    for (auto& sweep : sweeps)
        sweep.next = sweep.size = 0;
}

double BbdChorus::lfoShapeValue(double phi) const noexcept
{
    // The skew s maps [0, 2πs) onto [0, π) and the rest onto [π, 2π); with s = 0.25 a phase of π/2
    // becomes π, moving the peak to a quarter cycle.
    if (lfoSkew != 0.5f)
    {
        const auto s = static_cast<double>(lfoSkew);
        phi = phi < twoPi * s ? phi / (2.0 * s) : twoPi - (twoPi - phi) / (2.0 * (1.0 - s));
    }

    switch (lfoShape)
    {
    case negativeCosine:
        return -std::cos(phi);
    case triangle:
        // The triangle is -1 at 0, +1 at π and -1 again at 2π, the same extremes as the negative
        // cosine.
        return phi < pi ? 2.0 * phi / pi - 1.0 : 3.0 - 2.0 * phi / pi;
    case saw:
        return phi / pi - 1.0;
    case square:
        return phi < pi ? 1.0 : -1.0;
    default:
        return 0.0;
    }
}

float BbdChorus::nextLfoValue(int channel) noexcept
{
    const auto c = static_cast<size_t>(channel);
    // The value is taken at the current phase, then the phase advances one step; the amplitude
    // advances once per call as well.
    const double value = lfoShapeValue(phase[c]);
    phase[c] = wrapPhase(phase[c] + lfoIncrement);
    return static_cast<float>(value) * amplitude[c].next();
}

const BbdChorus::SweepEnds& BbdChorus::sweepEndsFor(double dMin, double dTop) noexcept
{
    // The sweep's end clocks and their logarithms change only with the mode, the depth
    // and the stage count, so they are kept between samples (the same values, computed
    // the same way, only less often).
    auto& ends = sweepEnds;
    // Recomputed only when an input differs; the longer delay dTop gives the slower clock cSlow =
    // n / (2 * dTop), and dMin gives cFast.
    if (dMin != ends.dMin || dTop != ends.dTop || stages != ends.stages)
    {
        const auto n = static_cast<double>(stages);
        ends.dMin = dMin;
        ends.dTop = dTop;
        ends.stages = stages;
        ends.cSlow = n / (2.0 * dTop);
        ends.cFast = n / (2.0 * dMin);
        ends.logFast = std::log10(ends.cFast);
        ends.logSlow = std::log10(ends.cSlow);
    }
    return ends;
}

double BbdChorus::clockFromSweep(double m, double logClock, double dMin, double dTop, double cSlow,
                                 double cFast) const noexcept
{
    const auto n = static_cast<double>(stages);
    const auto cLog = logClock;
    // The law blends three sweeps: 0 is linear in delay, 0.5 logarithmic in clock, 1 linear in
    // clock; 0.25 lies halfway between the linear-delay and logarithmic clocks.
    const auto p = static_cast<double>(sweepLaw);

    if (p <= 0.5)
    {
        const auto cLin = n / (2.0 * (dMin + (dTop - dMin) * m));
        return cLin + (cLog - cLin) * 2.0 * p;
    }

    const auto cLinClock = cFast + (cSlow - cFast) * m;
    return cLog + (cLinClock - cLog) * 2.0 * (p - 0.5);
}

double BbdChorus::clockFor(float modulation, double dMin, double dTop) noexcept
{
    const auto m = static_cast<double>(modulation);
    const auto& ends = sweepEndsFor(dMin, dTop);
    // Geometric interpolation between the end clocks: m = 0 gives cFast, the shortest delay, and m
    // = 1 gives cSlow.
    const auto cLog = std::pow(10.0, ends.logFast + (ends.logSlow - ends.logFast) * m);
    return clockFromSweep(m, cLog, dMin, dTop, ends.cSlow, ends.cFast);
}

BbdLine::Control BbdChorus::nextControl(int channel) noexcept
{
    const auto& settings = settingsFor(nextMode());
    const auto dMin = settings.minDelaySeconds;
    const auto dTop = topDelay(settings, depth);
    // An LFO value of -1..1 becomes a sweep position of 0..1.
    const auto m = nextLfoValue(channel) * 0.5f + 0.5f;
    line.setClock(clockFor(m, dMin, dTop));
    return line.nextControl();
}

int BbdChorus::nextMode() noexcept
{
    // A plain load first: the exchange is a locked instruction, too dear for every sample.
    if (changed.load(std::memory_order_acquire) && changed.exchange(false, std::memory_order_acq_rel))
        updateLfo();
    return mode.load(std::memory_order_relaxed);
}

void BbdChorus::sweepControls(int count, BbdLine::Control* controls) noexcept
{
    // nextControl for each sample and channel in turn, taken apart into loops whose steps
    // do not wait for each other: the LFO and the sweep's ends, the logarithmic clocks,
    // the clocks, and the line's values.
    constexpr int maxElements = blockSlice * numChannels;
    static_assert(maxElements <= BbdLine::maxControls, "the line works out a whole slice");
    // Elements interleave the channels per sample, left at even e and right at odd, matching the
    // [sample][channel] layout processBlock passes; count must not exceed blockSlice, the size of
    // the stack arrays.
    const int elements = count * numChannels;
    double m[maxElements], exponent[maxElements], clocks[maxElements];
    double dMin[maxElements], dTop[maxElements], cSlow[maxElements], cFast[maxElements];

    for (int e = 0; e < elements; ++e)
    {
        const auto& settings = settingsFor(nextMode());
        dMin[e] = settings.minDelaySeconds;
        dTop[e] = topDelay(settings, depth);
        m[e] = static_cast<double>(nextLfoValue(e % numChannels) * 0.5f + 0.5f);
        const auto& ends = sweepEndsFor(dMin[e], dTop[e]);
        exponent[e] = ends.logFast + (ends.logSlow - ends.logFast) * m[e];
        cSlow[e] = ends.cSlow;
        cFast[e] = ends.cFast;
    }

    // The powers come in a loop of their own, with nothing else waiting on them.
    for (int e = 0; e < elements; ++e)
        clocks[e] = std::pow(10.0, exponent[e]);

    for (int e = 0; e < elements; ++e)
        clocks[e] = clockFromSweep(m[e], clocks[e], dMin[e], dTop[e], cSlow[e], cFast[e]);

    line.controlsFor(clocks, controls, elements);
}

float BbdChorus::processAudio(int channel, float x, const BbdLine::Control& control) noexcept
{
    // The same input filtering as the fast path; the line's read comes before this sample's input
    // is pushed.
    const auto u = inputLowPass.processSample(channel, inputHighPass.processSample(channel, x));

    line.apply(channel, control);
    auto y = line.read(channel);

    y = outputLowPass2.processSample(channel, outputLowPass1.processSample(channel, y));
    y *= static_cast<float>(outputGain);

    // The push comes after the read, so the value read never includes this sample's input.
    line.push(channel, u);
    return y;
}

RAVO_WIDE_CLONES void BbdChorus::refillSweep(int channel) noexcept
{
    const auto c = static_cast<size_t>(channel);
    // Fills the channel's chunk from its current phase without moving phase[c]; phaseAfter records
    // the phase after each entry for nextSweepEntry to apply as entries are taken.
    auto& sweep = sweeps[c];
    const auto& settings = settingsFor(mode.load(std::memory_order_relaxed));
    const auto dMin = settings.minDelaySeconds;
    const auto dTop = topDelay(settings, depth);
    const auto& ends = sweepEndsFor(dMin, dTop);
    const double logSpan = ends.logSlow - ends.logFast;

    // A ramping amplitude advances as each sample is taken: then one sample at a time.
    auto& amp = amplitude[c];
    // One entry per refill while the amplitude ramps, so amp.next advances once per sample taken;
    // otherwise the whole chunk uses amp.target without advancing it.
    const int count = amp.countdown > 0 ? 1 : sweepChunk;
    double values[sweepChunk];
    double ph = phase[c];
    if (lfoShape == negativeCosine && lfoSkew == 0.5f)
    {
        const double cosine = std::cos(ph), sine = std::sin(ph);
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        {
            // The rotation identity with the stepCosine and stepSine tables replaces a cosine per
            // entry; the phase is still stepped and wrapped to record phaseAfter.
            values[k] = -(cosine * stepCosine[k] - sine * stepSine[k]);
            ph = wrapPhase(ph + lfoIncrement);
            sweep.phaseAfter[k] = ph;
        }
    }
    else if (lfoShape == triangle && lfoSkew == 0.5f)
    {
        // Phases are collected first and the triangle's two slopes computed for each, so the
        // second loop only selects.
        double phases[sweepChunk];
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        {
            phases[k] = ph;
            ph = wrapPhase(ph + lfoIncrement);
            sweep.phaseAfter[k] = ph;
        }
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        {
            const double rising = 2.0 * phases[k] / pi - 1.0, falling = 3.0 - 2.0 * phases[k] / pi;
            values[k] = phases[k] < pi ? rising : falling;
        }
    }
    else
    {
        for (size_t k = 0; k < static_cast<size_t>(count); ++k)
        {
            values[k] = lfoShapeValue(ph);
            ph = wrapPhase(ph + lfoIncrement);
            sweep.phaseAfter[k] = ph;
        }
    }

    // The logarithmic sweep: 10^exponent at the chunk's start, then exp of the difference.
    double m[sweepChunk], clocks[sweepChunk];
    for (int k = 0; k < count; ++k)
    {
        const float gain = count == 1 ? amp.next() : amp.target;
        const float value = static_cast<float>(values[k]) * gain;
        m[k] = static_cast<double>(value * 0.5f + 0.5f);
    }
    // Only this entry uses the power; each later clock is firstClock * exp(ln10 * (its exponent -
    // firstExponent)), so an exponent 0.01 higher gives a step of about 0.023.
    const double firstExponent = ends.logFast + logSpan * m[0];
    const double firstClock = std::pow(10.0, firstExponent);
    clocks[0] = firstClock;
    double steps[sweepChunk];
    int k = 1;
#if RAVO_STEREO_LANES
    // Two entries at a time: the same products and sums, in the same order, as below.
    {
        const __m128d logFast = _mm_set1_pd(ends.logFast), span = _mm_set1_pd(logSpan);
        const __m128d first = _mm_set1_pd(firstExponent), scale = _mm_set1_pd(ln10);
        const __m128d start = _mm_set1_pd(firstClock), one = _mm_set1_pd(1.0);
        const __m128d c2 = _mm_set1_pd(1.0 / 2.0), c3 = _mm_set1_pd(1.0 / 6.0), c4 = _mm_set1_pd(1.0 / 24.0);
        const __m128d c5 = _mm_set1_pd(1.0 / 120.0), c6 = _mm_set1_pd(1.0 / 720.0);
        for (; k + 1 < count; k += 2)
        {
            const __m128d mk = _mm_loadu_pd(m + k);
            // Sum, difference and scale in the same order as the scalar loop below, so both give
            // the same steps.
            const __m128d x = _mm_mul_pd(_mm_sub_pd(_mm_add_pd(logFast, _mm_mul_pd(span, mk)), first), scale);
            _mm_storeu_pd(steps + k, x);
            __m128d e = _mm_add_pd(c5, _mm_mul_pd(x, c6));
            e = _mm_add_pd(c4, _mm_mul_pd(x, e));
            e = _mm_add_pd(c3, _mm_mul_pd(x, e));
            e = _mm_add_pd(c2, _mm_mul_pd(x, e));
            e = _mm_add_pd(one, _mm_mul_pd(x, e));
            e = _mm_add_pd(one, _mm_mul_pd(x, e));
            _mm_storeu_pd(clocks + k, _mm_mul_pd(start, e));
        }
    }
#endif
    for (; k < count; ++k)
    {
        steps[k] = (ends.logFast + logSpan * m[k] - firstExponent) * ln10;
        clocks[k] = firstClock * expSeries(steps[k]);
    }
    // Entries whose step exceeds seriesLimit, or is not a number, take the library's power; entry
    // 0 already did.
    for (k = 1; k < count; ++k)
        if (!(std::abs(steps[k]) <= seriesLimit))
            clocks[k] = std::pow(10.0, ends.logFast + logSpan * m[k]);
    // At the default law the blend gives the logarithmic clock itself.
    if (sweepLaw != 0.5f)
        for (k = 0; k < count; ++k)
            clocks[k] = clockFromSweep(m[k], clocks[k], dMin, dTop, ends.cSlow, ends.cFast);

    // The line turns the clocks into the chunk's lane controls; the chunk is then read from its
    // first entry.
    line.laneControlsFor(channel, clocks, count, sweep.chunk);
    sweep.next = 0;
    sweep.size = count;
}

inline int BbdChorus::nextSweepEntry(int channel) noexcept
{
    // A change drops both channels' chunks (updateLfo): the next entries are worked out
    // afresh from the phases reached.
    if (changed.load(std::memory_order_acquire))
        nextMode();

    const auto c = static_cast<size_t>(channel);
    auto& sweep = sweeps[c];
    if (sweep.next >= sweep.size)
        refillSweep(channel);
    // Setting the phase from phaseAfter keeps phase[c] where the per-sample LFO would be after
    // this entry.
    const int entry = sweep.next++;
    phase[c] = sweep.phaseAfter[static_cast<size_t>(entry)];
    line.noteControl(sweep.chunk, entry);
    return entry;
}

float BbdChorus::processAudioFast(int channel, float x, const BbdLine::LaneControl& control) noexcept
{
    const auto u = inputLowPass.processSample(channel, inputHighPass.processSample(channel, x));
    // The lane control is read directly, with no apply step as in processAudio; the push still
    // follows the read.
    auto y = line.readLane(channel, control);
    y = outputLowPass2.processSample(channel, outputLowPass1.processSample(channel, y));
    y *= static_cast<float>(outputGain);
    line.push(channel, u);
    return y;
}

float BbdChorus::processSample(int channel, float x) noexcept
{
    // Each call takes one sample from one channel; both channels must be called for every sample,
    // left then right, to keep them in step.
    if (!exactFormulas)
    {
        const int entry = nextSweepEntry(channel);
        return processAudioFast(
            channel, x, sweeps[static_cast<size_t>(channel)].chunk.controls[static_cast<size_t>(entry)]);
    }
    return processAudio(channel, x, nextControl(channel));
}

RAVO_WIDE_CLONES void BbdChorus::processBlockFast(const float* inLeft, const float* inRight, float* outLeft,
                                                  float* outRight, int numSamples) noexcept
{
#if RAVO_STEREO_LANES
    // Both channels side by side, a chunk at a time, stage by stage; each lane computes
    // what processAudioFast computes for its channel.
    // Stretches as long as both channels' chunks of the sweep run together (a change
    // raised on another thread is taken up at the next stretch).
    const __m128 gain = _mm_set1_ps(static_cast<float>(outputGain));
    for (int start = 0; start < numSamples;)
    {
        if (changed.load(std::memory_order_acquire))
            nextMode();
        for (int c = 0; c < numChannels; ++c)
            if (sweeps[static_cast<size_t>(c)].next >= sweeps[static_cast<size_t>(c)].size)
                refillSweep(c);
        auto& left = sweeps[0];
        auto& right = sweeps[1];
        // A stretch ends when either chunk runs out, so both chunks' entries stay aligned sample
        // by sample.
        const int count = std::min({numSamples - start, left.size - left.next, right.size - right.next});
        const auto* leftControls = left.chunk.controls.data() + left.next;
        const auto* rightControls = right.chunk.controls.data() + right.next;

        __m128 u[sweepChunk], y[sweepChunk];
        for (int i = 0; i < count; ++i)
            u[i] = stereolanes::pair(inLeft[start + i], inRight[start + i]);
        OnePoleFilter::processPairsThrough(inputHighPass, inputLowPass, u, u, count);
        // When BbdLine::readableAfterPush allows it, the whole stretch is pushed and then read in
        // one pass with the output filters; otherwise each sample is read before its push, as
        // processAudioFast does.
        if (BbdLine::readableAfterPush(leftControls, rightControls, count))
        {
            line.pushPairs(u, count);
            line.readReadablePairsAfterPush(leftControls, rightControls, count, y, &outputLowPass1,
                                            &outputLowPass2);
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                y[i] = line.readLanePair(leftControls[i], rightControls[i]);
                line.pushPairs(u + i, 1);
            }
            OnePoleFilter::processPairsThrough(outputLowPass1, outputLowPass2, y, y, count);
        }
        for (int i = 0; i < count; ++i)
        {
            const __m128 wet = _mm_mul_ps(y[i], gain);
            outLeft[start + i] = stereolanes::left(wet);
            outRight[start + i] = stereolanes::right(wet);
        }

        // The entries taken, as nextSweepEntry takes them one at a time.
        for (size_t c = 0; c < numChannels; ++c)
        {
            // next cannot pass size, since count was bounded by both chunks' remaining entries.
            sweeps[c].next += count;
            phase[c] = sweeps[c].phaseAfter[static_cast<size_t>(sweeps[c].next - 1)];
        }
        // Only the right chunk's last entry is noted, as the last of the per-sample calls, the
        // right channel's, would leave it.
        line.noteControl(right.chunk, right.next - 1);
        start += count;
    }
#else
    for (int i = 0; i < numSamples; ++i)
    {
        // Left then right per sample, the order processSample needs.
        outLeft[i] = processSample(0, inLeft[i]);
        outRight[i] = processSample(1, inRight[i]);
    }
#endif
}

void BbdChorus::processBlock(const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                             int numSamples) noexcept
{
    if (!exactFormulas)
    {
        processBlockFast(inLeft, inRight, outLeft, outRight, numSamples);
        return;
    }

    // The LFO, the clock and all that follows from it do not depend on the audio, so a
    // slice's worth is worked out first, in one tight loop, then the audio runs.
    for (int start = 0; start < numSamples; start += blockSlice)
    {
        const int count = std::min(blockSlice, numSamples - start);
        // controls[i][c] matches the interleaved order sweepControls writes.
        BbdLine::Control controls[blockSlice][numChannels];
        sweepControls(count, &controls[0][0]);

#if RAVO_STEREO_LANES
        // Both channels side by side; each computes what processAudio computes.
        const __m128 gain = _mm_set1_ps(static_cast<float>(outputGain));
        for (int i = 0; i < count; ++i)
        {
            const __m128 x = stereolanes::pair(inLeft[start + i], inRight[start + i]);
            const __m128 u = inputLowPass.processPair(inputHighPass.processPair(x));
            __m128 y = line.readPair(controls[i][0], controls[i][1]);
            y = _mm_mul_ps(outputLowPass2.processPair(outputLowPass1.processPair(y)), gain);
            outLeft[start + i] = stereolanes::left(y);
            outRight[start + i] = stereolanes::right(y);
            line.push(0, stereolanes::left(u));
            line.push(1, stereolanes::right(u));
        }
        // Passes the g of the slice's last control, the right channel's, the control processAudio
        // would have applied last.
        line.settleCoefficients(controls[count - 1][1].g);
#else
        for (int i = 0; i < count; ++i)
        {
            outLeft[start + i] = processAudio(0, inLeft[start + i], controls[i][0]);
            outRight[start + i] = processAudio(1, inRight[start + i], controls[i][1]);
        }
#endif
    }
}
