#include "effects/dsp/BbdLine.h"

#include "effects/dsp/FloatTan.h"

#include <sys/mman.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
constexpr double pi = 3.141592653589793;

// Q of section i of an eighth-order Butterworth low-pass: 1 / (2 cos ((2i + 1) π / 16)).
float butterworthQ(int section)
{
    return static_cast<float>(1.0 / (2.0 * std::cos((2.0 * section + 1.0) * pi / 16.0)));
}

float* mapZeroedRing(size_t samples)
{
    void* pages =
        mmap(nullptr, samples * sizeof(float), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<float*>(pages);
}
} // namespace

void BbdLine::UnmapRing::operator()(float* samples) const noexcept
{
    munmap(samples, ringSamples * sizeof(float));
}

BbdLine::BbdLine() : ring(mapZeroedRing(ringSamples))
{
    for (int i = 0; i < static_cast<int>(butterworth.size()); ++i)
        butterworth[static_cast<size_t>(i)] = SvfSection(butterworthQ(i), SvfSection::lowPass);

    designShelf();
    reset();
}

void BbdLine::prepare(double newSampleRate)
{
    sampleRate = newSampleRate;
    setStages(stages);
    designShelf();
    reset();
}

void BbdLine::designShelf() noexcept
{
    shelf.designLowShelf(sampleRate, shelfFrequencyAt44k * sampleRate / 44100.0, shelfQ,
                         std::pow(10.0, -0.3));
}

void BbdLine::reset() noexcept
{
    if (ringWritten)
        std::fill_n(ring.get(), ringSamples, 0.0f);
    ringWritten = false;
    readPosition.fill(0);
    writePosition.fill(0);
    laneCutoff.fill(-1.0);
    for (auto& section : butterworth)
        section.reset();
    tangentCutoff = -1.0;
    sectionG = -1.0f;
    pairG[0] = pairG[1] = -1.0f;
    shelf.reset();
    holdCounter.fill(0);
    heldValue.fill(0.0f);
    holdLength.fill(1);
    delaySamples.fill(1.0f);
}

BbdLine::Control BbdLine::controlWithoutTangent(double clockHz, double& cutoff) const noexcept
{
    Control control;

    const auto delaySeconds = static_cast<double>(stages) / (2.0 * clockHz);
    const auto longestDelay = static_cast<double>(delayCapacitySamples - 1);
    control.delaySamples = static_cast<float>(std::clamp(delaySeconds * sampleRate, 1.0, longestDelay));

    const auto upperCutoff = maximumFilterCutoffRatio * sampleRate;
    cutoff = filterSpan > 0.0 ? std::clamp(clockHz * 0.5 * filterSpan, minimumFilterCutoffHz, upperCutoff)
                              : upperCutoff;
    control.filterCutoff = static_cast<float>(cutoff);

    // The line holds each bucket for sampleRate / clock samples when the clock is slower
    // than the sample rate.
    const auto ratio = clockHz < sampleRate ? sampleRate / clockHz : 1.0;
    control.holdLength =
        static_cast<int>(std::floor(std::clamp(ratio, 1.0, static_cast<double>(maximumHoldLength))));
    return control;
}

float BbdLine::tangentFor(double cutoff) noexcept
{
    // Often the cutoff sits at its upper limit, or stays on the value of the last sample.
    if (cutoff != tangentCutoff)
    {
        tangentCutoff = cutoff;
        tangent = floatTan(pi * cutoff / sampleRate);
    }
    return tangent;
}

BbdLine::Control BbdLine::nextControl() noexcept
{
    double cutoff = 0.0;
    auto control = controlWithoutTangent(clock, cutoff);
    control.g = tangentFor(cutoff);
    return control;
}

void BbdLine::controlsFor(const double* clocks, Control* controls, int count) noexcept
{
    if (count <= 0)
        return;

    // Two passes, each a loop of independent steps that the processor can overlap.
    double cutoffs[maxControls];
    for (int i = 0; i < count; ++i)
        controls[i] = controlWithoutTangent(clocks[i], cutoffs[i]);
    for (int i = 0; i < count; ++i)
        controls[i].g = tangentFor(cutoffs[i]);

    clock = clocks[count - 1];
}

void BbdLine::apply(int channel, const Control& control) noexcept
{
    const auto c = static_cast<size_t>(channel);
    delaySamples[c] = control.delaySamples;
    filterCutoff = control.filterCutoff;
    holdLength[c] = control.holdLength;
    // The two channels often share the coefficients: then they are already in place.
    if (control.g != sectionG)
    {
        sectionG = control.g;
        for (auto& section : butterworth)
            section.setG(control.g);
    }
}

void BbdLine::process(int channel) noexcept
{
    apply(channel, nextControl());
}

float BbdLine::softLimit(float x) noexcept
{
    return std::atan(x * inputScale) * outputScale;
}

float BbdLine::read(int channel) noexcept
{
    const auto c = static_cast<size_t>(channel);
    auto y = readDelayed(channel, delaySamples[c]);

    y = butterworth[0].processSample(channel, y);
    y = hold(channel, y);

    for (size_t i = 1; i < butterworth.size(); ++i)
        y = butterworth[i].processSample(channel, y);
    y = shelf.processSample(channel, y);

    return softLimit(y);
}

void BbdLine::laneControlsFor(int channel, const double* clocks, int count, LaneChunk& chunk) noexcept
{
    // laneControlFor's arithmetic, value by value, in loops without jumps.
    count = std::min(count, maxLaneChunk);
    const auto longestDelay = static_cast<double>(delayCapacitySamples - 1);
    const double upperCutoff = maximumFilterCutoffRatio * sampleRate;
    double cutoffs[maxLaneChunk], ratios[maxLaneChunk];
    float delays[maxLaneChunk];
    int k = 0;
#if RAVO_STEREO_LANES
    // Two clocks at a time: the same divisions, products and choices as the loop below.
    {
        const auto select = [](__m128d mask, __m128d yes, __m128d no)
        { return _mm_or_pd(_mm_and_pd(mask, yes), _mm_andnot_pd(mask, no)); };
        const __m128d one = _mm_set1_pd(1.0), longest = _mm_set1_pd(longestDelay);
        const __m128d perPeriod = _mm_set1_pd(delayPerPeriod), rate = _mm_set1_pd(sampleRate);
        const __m128d half = _mm_set1_pd(0.5), span = _mm_set1_pd(filterSpan);
        const __m128d lowest = _mm_set1_pd(minimumFilterCutoffHz), highest = _mm_set1_pd(upperCutoff);
        static_assert(filterSpan > 0.0, "the paired form follows the clock");
        for (; k + 1 < count; k += 2)
        {
            const __m128d clockHz = _mm_loadu_pd(clocks + k);
            const __m128d period = _mm_div_pd(one, clockHz);
            const __m128d delay = _mm_mul_pd(perPeriod, period);
            const __m128d held =
                select(_mm_cmpgt_pd(delay, one), select(_mm_cmplt_pd(delay, longest), delay, longest), one);
            const __m128 narrow = _mm_cvtpd_ps(held);
            delays[k] = _mm_cvtss_f32(narrow);
            delays[k + 1] = _mm_cvtss_f32(_mm_shuffle_ps(narrow, narrow, 1));
            const __m128d cutoff = _mm_mul_pd(_mm_mul_pd(clockHz, half), span);
            _mm_storeu_pd(cutoffs + k,
                          select(_mm_cmpgt_pd(cutoff, lowest),
                                 select(_mm_cmplt_pd(cutoff, highest), cutoff, highest), lowest));
            _mm_storeu_pd(ratios + k, select(_mm_cmplt_pd(clockHz, rate), _mm_mul_pd(rate, period), one));
        }
    }
#endif
    for (; k < count; ++k)
    {
        const double clockHz = clocks[k];
        const double period = 1.0 / clockHz;
        const double delay = delayPerPeriod * period;
        delays[k] = static_cast<float>(delay > 1.0 ? (delay < longestDelay ? delay : longestDelay) : 1.0);
        double cutoff = upperCutoff;
        if (filterSpan > 0.0)
        {
            cutoff = clockHz * 0.5 * filterSpan;
            cutoff = cutoff > minimumFilterCutoffHz ? (cutoff < upperCutoff ? cutoff : upperCutoff)
                                                    : minimumFilterCutoffHz;
        }
        cutoffs[k] = cutoff;
        ratios[k] = clockHz < sampleRate ? sampleRate * period : 1.0;
    }

    const auto c = static_cast<size_t>(channel);
    for (k = 0; k < count; ++k)
    {
        const auto entry = static_cast<size_t>(k);
        auto& control = chunk.controls[entry];
        control.delaySamples = delays[k];
        const double ratio = ratios[k];
        control.holdLength = ratio >= static_cast<double>(maximumHoldLength) ? maximumHoldLength
                             : ratio > 1.0                                   ? static_cast<int>(ratio)
                                                                             : 1;
        if (cutoffs[k] != laneCutoff[c])
            updateLaneCoefficients(channel, cutoffs[k]);
        const auto& coefficients = laneCoefficients[c];
        control.g = coefficients.g;
        for (size_t i = 0; i < 4; ++i)
            control.h[i] = coefficients.h[i];
        chunk.clocks[entry] = clocks[k];
        chunk.cutoffs[entry] = static_cast<float>(cutoffs[k]);
    }
    clock = clocks[count - 1];
    filterCutoff = chunk.cutoffs[static_cast<size_t>(count - 1)];
}

void BbdLine::updateLaneCoefficients(int channel, double cutoff) noexcept
{
    const auto c = static_cast<size_t>(channel);
    laneCutoff[c] = cutoff;
    auto& control = laneCoefficients[c];
    const auto x = pi * cutoff / sampleRate;
    control.g = x >= 0.0 && x <= 1.55 ? static_cast<float>(floattan::approximateTan(x))
                                      : static_cast<float>(std::tan(x));
#if RAVO_STEREO_LANES
    // The four sections' h at once, each lane as the scalar form computes it.
    const __m128 g = _mm_set1_ps(control.g);
    const __m128 k = _mm_setr_ps(butterworth[0].getK(), butterworth[1].getK(), butterworth[2].getK(),
                                 butterworth[3].getK());
    const __m128 one = _mm_set1_ps(1.0f);
    _mm_storeu_ps(control.h, _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(g, _mm_add_ps(g, k)))));
#else
    for (size_t i = 0; i < butterworth.size(); ++i)
        control.h[i] = 1.0f / (1.0f + control.g * (control.g + butterworth[i].getK()));
#endif
}

#if !RAVO_STEREO_LANES
float BbdLine::fastSoftLimit(float x) noexcept
{
    const float v = x * inputScale;
    const float a = std::fabs(v);
    float t = a, offset = 0.0f;
    if (a > 2.414213562373095f)
    {
        t = -1.0f / a;
        offset = 1.5707963267948966f;
    }
    else if (a > 0.4142135623730950f)
    {
        t = (a - 1.0f) / (a + 1.0f);
        offset = 0.7853981633974483f;
    }
    const float z = t * t;
    const float p =
        (((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z - 3.33329491539e-1f) * z *
            t +
        t;
    return std::copysign(offset + p, v) * outputScale;
}
#endif

#if RAVO_STEREO_LANES
__m128 BbdLine::readPair(const Control& left, const Control& right) noexcept
{
    delaySamples[0] = left.delaySamples;
    holdLength[0] = left.holdLength;
    delaySamples[1] = right.delaySamples;
    holdLength[1] = right.holdLength;
    filterCutoff = right.filterCutoff;

    const __m128 g = stereolanes::pair(left.g, right.g);
    if (left.g != pairG[0] || right.g != pairG[1])
    {
        pairG[0] = left.g;
        pairG[1] = right.g;
        for (size_t i = 0; i < butterworth.size(); ++i)
            _mm_storeu_ps(pairH[i].data(), butterworth[i].hFor(g));
    }

    __m128 y = stereolanes::pair(readDelayed(0, delaySamples[0]), readDelayed(1, delaySamples[1]));
    y = butterworth[0].processLowPassPair(y, g, _mm_loadu_ps(pairH[0].data()));
    y = stereolanes::pair(hold(0, stereolanes::left(y)), hold(1, stereolanes::right(y)));
    for (size_t i = 1; i < butterworth.size(); ++i)
        y = butterworth[i].processLowPassPair(y, g, _mm_loadu_ps(pairH[i].data()));
    y = shelf.processPair(y);

    return stereolanes::pair(softLimit(stereolanes::left(y)), softLimit(stereolanes::right(y)));
}

bool BbdLine::readPairsAfterPush(const LaneControl* lefts, const LaneControl* rights, int count,
                                 __m128* out) noexcept
{
    if (count <= 0)
        return true;
    if (!readableAfterPush(lefts, rights, count))
        return false;

    // The samples were pushed already: the read positions stand count samples behind the
    // write positions, as they would have before each push.
    __m128 delayed[maxLaneChunk], g[maxLaneChunk], h[4][maxLaneChunk];
    for (int i = 0; i < count; ++i)
    {
        const auto& left = lefts[i];
        const auto& right = rights[i];
        delayed[i] = readDelayedPair(left.delaySamples, right.delaySamples);
        g[i] = stereolanes::pair(left.g, right.g);
        const __m128 leftH = _mm_loadu_ps(left.h), rightH = _mm_loadu_ps(right.h);
        const __m128 low = _mm_unpacklo_ps(leftH, rightH);
        const __m128 high = _mm_unpackhi_ps(leftH, rightH);
        h[0][i] = low;
        h[1][i] = _mm_movehl_ps(low, low);
        h[2][i] = high;
        h[3][i] = _mm_movehl_ps(high, high);
    }
    delaySamples[0] = lefts[count - 1].delaySamples;
    holdLength[0] = lefts[count - 1].holdLength;
    delaySamples[1] = rights[count - 1].delaySamples;
    holdLength[1] = rights[count - 1].holdLength;

    // The four sections and the hold, section s working on sample t - s.
    SvfSection::PairState states[4];
    for (size_t s = 0; s < 4; ++s)
        states[s] = butterworth[s].loadPair();
    __m128i counter = _mm_setr_epi32(holdCounter[0], holdCounter[1], 0, 0);
    __m128 held = stereolanes::load(heldValue.data());
    const __m128i one = _mm_set1_epi32(1);
    __m128 stage[3][maxLaneChunk];
    for (int t = 0; t < count + 3; ++t)
    {
        if (t < count)
        {
            const __m128 y = butterworth[0].lowPassStep(states[0], delayed[t], g[t], h[0][t]);
            const __m128i length = _mm_setr_epi32(lefts[t].holdLength, rights[t].holdLength, 1, 1);
            counter = _mm_add_epi32(counter, one);
            const __m128i take = _mm_andnot_si128(_mm_cmplt_epi32(counter, length), _mm_set1_epi32(-1));
            counter = _mm_andnot_si128(take, counter);
            held = pick(_mm_castsi128_ps(take), y, held);
            stage[0][t] = held;
        }
        for (int s = 1; s < 4; ++s)
        {
            const int i = t - s;
            if (i < 0 || i >= count)
                continue;
            const __m128 y =
                butterworth[static_cast<size_t>(s)].lowPassStep(states[s], stage[s - 1][i], g[i], h[s][i]);
            if (s < 3)
                stage[s][i] = y;
            else
                out[i] = y;
        }
    }
    for (size_t s = 0; s < 4; ++s)
        butterworth[s].storePair(states[s]);
    holdCounter[0] = _mm_cvtsi128_si32(counter);
    holdCounter[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(counter, 1));
    stereolanes::store(heldValue.data(), held);

    shelf.processPairs(out, out, count);
    for (int i = 0; i < count; ++i)
        out[i] = fastSoftLimit(out[i]);
    return true;
}

void BbdLine::settleCoefficients(float lastG) noexcept
{
    if (lastG != sectionG)
    {
        sectionG = lastG;
        for (auto& section : butterworth)
            section.setG(lastG);
    }
}
#endif
