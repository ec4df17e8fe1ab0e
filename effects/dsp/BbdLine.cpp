#include "effects/dsp/BbdLine.h"

#include "effects/dsp/Circle.h"
#include "effects/dsp/FloatTan.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#if defined(__GNUC__) || defined(__clang__)
#define RAVO_FORCE_INLINE __attribute__((always_inline))
#else
#define RAVO_FORCE_INLINE
#endif

namespace
{
using circle::pi;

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

template <class Number>
RAVO_FORCE_INLINE inline BbdLine::ClockValues<Number>
BbdLine::ClockLaw::operator()(const Number& clockHz) const noexcept
{
    static_assert(filterSpan > 0.0, "the filter follows the clock");
    constexpr auto longestDelay = static_cast<double>(delayCapacitySamples - 1);
    constexpr auto longestHold = static_cast<double>(maximumHoldLength);

    ClockValues<Number> values;
    const Number period = 1.0 / clockHz;
    const Number delay = delayPerPeriod * period;
    values.delay = delay > 1.0 ? (delay < longestDelay ? delay : longestDelay) : 1.0;

    const Number cutoff = clockHz * 0.5 * filterSpan;
    values.cutoff = cutoff > minimumFilterCutoffHz ? (cutoff < upperCutoff ? cutoff : upperCutoff)
                                                   : minimumFilterCutoffHz;

    // The line holds each bucket for sampleRate / clock samples below the sample rate.
    const Number ratio = clockHz < sampleRate ? sampleRate * period : 1.0;
    values.hold = ratio >= longestHold ? longestHold : (ratio > 1.0 ? ratio : 1.0);
    return values;
}

BbdLine::Control BbdLine::controlWithoutTangent(double clockHz, double& cutoff) const noexcept
{
    const auto values = clockLaw()(clockHz);
    Control control;
    control.delaySamples = static_cast<float>(values.delay);
    cutoff = values.cutoff;
    control.filterCutoff = static_cast<float>(cutoff);
    control.holdLength = static_cast<int>(values.hold);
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

namespace
{
// Which widths this build and processor offer, and which one laneControlsFor uses.
int detectControlLanes() noexcept
{
#if RAVO_WIDE_LANES
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2") != 0)
        return 4;
#endif
    return RAVO_STEREO_LANES ? 2 : 1;
}

const int widestLanes = detectControlLanes();
std::atomic<int> lanesInUse{widestLanes};

// The control loops' numbers, lanes of them side by side in GCC's vector types, on which
// arithmetic and choices (mask ? a : b) read as on single numbers, each lane on its own.
template <int lanes> struct ControlLanes
{
    typedef double Doubles __attribute__((vector_size(8 * lanes)));
    typedef float Floats __attribute__((vector_size(4 * lanes)));
    typedef int Ints __attribute__((vector_size(4 * lanes)));
};

// The lanes of a and b taken in turn into both: a[0], b[0], a[1], b[1] and so on.
template <class Floats, class Both, size_t... lane>
RAVO_FORCE_INLINE inline void interleave(const Floats& a, const Floats& b, Both& both,
                                         std::index_sequence<lane...>) noexcept
{
    constexpr size_t lanes = sizeof(Floats) / sizeof(float);
    both = __builtin_shufflevector(a, b, (lane % 2 == 0 ? lane / 2 : lanes + lane / 2)...);
}
template <class Floats, class Both>
RAVO_FORCE_INLINE inline void interleave(const Floats& a, const Floats& b, Both& both) noexcept
{
    interleave(a, b, both, std::make_index_sequence<2 * sizeof(Floats) / sizeof(float)>());
}

// Whether every lane of a comparison's result is true, from the lanes' sign bits. The
// four-lane form only runs inlined into code compiled for AVX2.
template <class Mask> RAVO_FORCE_INLINE inline bool allLanes(const Mask& mask) noexcept
{
    using Doubles = typename ControlLanes<sizeof(Mask) / sizeof(double)>::Doubles;
    if constexpr (sizeof(Mask) == 32)
        return __builtin_ia32_movmskpd256(reinterpret_cast<Doubles>(mask)) == 15;
    else
        return _mm_movemask_pd(reinterpret_cast<__m128d>(mask)) == 3;
}
} // namespace

int BbdLine::widestControlLanes() noexcept
{
    return widestLanes;
}

void BbdLine::forTestsUseControlLanes(int lanes) noexcept
{
    lanesInUse.store(std::min(lanes >= 4 ? 4 : lanes >= 2 ? 2 : 1, widestLanes), std::memory_order_relaxed);
}

int BbdLine::controlLanes() noexcept
{
    return lanesInUse.load(std::memory_order_relaxed);
}

#if RAVO_STEREO_LANES
RAVO_FORCE_INLINE inline __m128 BbdLine::sectionK() const noexcept
{
    return _mm_setr_ps(butterworth[0].getK(), butterworth[1].getK(), butterworth[2].getK(),
                       butterworth[3].getK());
}

RAVO_FORCE_INLINE inline __m128 BbdLine::sectionH(float g, __m128 k) noexcept
{
    // Each lane as the scalar form computes a section's h.
    const __m128 laneG = _mm_set1_ps(g);
    const __m128 one = _mm_set1_ps(1.0f);
    return _mm_div_ps(one, _mm_add_ps(one, _mm_mul_ps(laneG, _mm_add_ps(laneG, k))));
}

template <int lanes>
RAVO_FORCE_INLINE inline int BbdLine::laneControlsAtOnce(const double* clocks, int k, int count,
                                                         LaneChunk& chunk,
                                                         LastCoefficients& carried) const noexcept
{
    using Doubles = typename ControlLanes<lanes>::Doubles;
    using Floats = typename ControlLanes<lanes>::Floats;
    using Ints = typename ControlLanes<lanes>::Ints;
    // Copies that the loop's stores cannot reach.
    const ClockLaw law = clockLaw();
    const __m128 sectionKs = sectionK();
    LastCoefficients last = carried;
    for (; k + lanes <= count; k += lanes)
    {
        Doubles clockHz;
        std::memcpy(&clockHz, clocks + k, sizeof(clockHz));
        const auto values = law(clockHz);
        const Floats delays = __builtin_convertvector(values.delay, Floats);
        const Ints holds = __builtin_convertvector(values.hold, Ints);
        const Floats cutoffs = __builtin_convertvector(values.cutoff, Floats);
        // Each lane's delay and hold side by side, as a control keeps them, stored at once.
        static_assert(offsetof(LaneControl, holdLength) ==
                          offsetof(LaneControl, delaySamples) + sizeof(float),
                      "a control keeps its hold after its delay");
        typename ControlLanes<2 * lanes>::Floats delaysAndHolds;
        interleave(delays, reinterpret_cast<Floats>(holds), delaysAndHolds);
        for (size_t lane = 0; lane < lanes; ++lane)
            std::memcpy(&chunk.controls[static_cast<size_t>(k) + lane].delaySamples,
                        reinterpret_cast<const char*>(&delaysAndHolds) + 2 * sizeof(float) * lane,
                        2 * sizeof(float));
        std::memcpy(chunk.cutoffs.data() + k, &cutoffs, sizeof(cutoffs));
        std::memcpy(chunk.clocks.data() + k, &clockHz, sizeof(clockHz));

        // Often every cutoff is the last one (at the upper limit): its coefficients stand.
        if (allLanes(values.cutoff == last.cutoff))
        {
            for (int lane = 0; lane < lanes; ++lane)
            {
                auto& control = chunk.controls[static_cast<size_t>(k + lane)];
                _mm_store_ps(control.h, last.h);
                control.g = last.g;
            }
            continue;
        }
        last.cutoff = values.cutoff[lanes - 1];

        // updateLaneCoefficients on every lane; a cutoff that did not move gives the very
        // values it gave before.
        const Doubles x = pi * values.cutoff / law.sampleRate;
        Doubles tangents;
        floattan::approximateTan(x, tangents);
        Floats g = __builtin_convertvector(tangents, Floats);
        const auto inRange = (x >= 0.0) & (x <= 1.55);
        if (!allLanes(inRange))
            for (int lane = 0; lane < lanes; ++lane)
                if (inRange[lane] == 0)
                    g[lane] = static_cast<float>(std::tan(x[lane]));
        for (int lane = 0; lane < lanes; ++lane)
        {
            auto& control = chunk.controls[static_cast<size_t>(k + lane)];
            last.h = sectionH(g[lane], sectionKs);
            _mm_store_ps(control.h, last.h);
            control.g = g[lane];
        }
        last.g = g[lanes - 1];
    }
    carried = last;
    return k;
}
#endif

#if RAVO_WIDE_LANES
int BbdLine::laneControlQuads(const double* clocks, int count, LaneChunk& chunk,
                              LastCoefficients& carried) const noexcept
{
    // The four-lane form on AVX2's wider vectors (no fused multiply-add: its single
    // rounding would change results).
    return laneControlsAtOnce<4>(clocks, 0, count, chunk, carried);
}
#endif

RAVO_WIDE_CLONES void BbdLine::laneControlsFor(int channel, const double* clocks, int count,
                                               LaneChunk& chunk) noexcept
{
    count = std::min(count, maxLaneChunk);
    const auto c = static_cast<size_t>(channel);
    int k = 0;
#if RAVO_STEREO_LANES
    // Several clocks at a time while there are enough of them, the rest one by one.
    const int lanes = controlLanes();
    if (lanes >= 2 && count >= 2)
    {
        LastCoefficients last{laneCutoff[c], laneCoefficients[c].g, _mm_loadu_ps(laneCoefficients[c].h)};
#if RAVO_WIDE_LANES
        if (lanes >= 4)
            k = laneControlQuads(clocks, count, chunk, last);
#endif
        k = laneControlsAtOnce<2>(clocks, k, count, chunk, last);
        // Where updateLaneCoefficients would have left the channel's coefficients.
        laneCutoff[c] = last.cutoff;
        laneCoefficients[c].g = last.g;
        _mm_storeu_ps(laneCoefficients[c].h, last.h);
    }
#endif
    const ClockLaw law = clockLaw();
    for (; k < count; ++k)
    {
        const auto entry = static_cast<size_t>(k);
        const auto values = law(clocks[k]);
        auto& control = chunk.controls[entry];
        control.delaySamples = static_cast<float>(values.delay);
        control.holdLength = static_cast<int>(values.hold);
        // Often the cutoff sits at its upper limit, or stays where it was.
        if (values.cutoff != laneCutoff[c])
            updateLaneCoefficients(channel, values.cutoff);
        const auto& coefficients = laneCoefficients[c];
        control.g = coefficients.g;
        for (size_t i = 0; i < 4; ++i)
            control.h[i] = coefficients.h[i];
        chunk.clocks[entry] = clocks[k];
        chunk.cutoffs[entry] = static_cast<float>(values.cutoff);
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
    _mm_storeu_ps(control.h, sectionH(control.g, sectionK()));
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

namespace
{
// SvfSection::lowPassStep with a k of each lane's own: the same operations in each lane.
inline __m128 lowPassStepWithK(__m128& s1, __m128& s2, __m128 x, __m128 k, __m128 g, __m128 h) noexcept
{
    const __m128 kPlusG = _mm_add_ps(k, g);
    const __m128 hp = _mm_mul_ps(_mm_sub_ps(_mm_sub_ps(x, _mm_mul_ps(kPlusG, s1)), s2), h);
    const __m128 bp = _mm_add_ps(_mm_mul_ps(g, hp), s1);
    s1 = _mm_add_ps(bp, _mm_mul_ps(g, hp));
    const __m128 lp = _mm_add_ps(_mm_mul_ps(g, bp), s2);
    s2 = _mm_add_ps(_mm_mul_ps(g, bp), lp);
    return lp;
}

inline __m128 pickLanes(__m128 mask, __m128 yes, __m128 no) noexcept
{
    return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
}
} // namespace

// Inlined by force into readPairsAfterPush, its one caller, whose AVX2 copy it then
// shares instead of reaching its own through a dispatching call at every pair.
RAVO_FORCE_INLINE inline __m128 BbdLine::readDelayedTwoPairs(const LaneControl& left,
                                                             const LaneControl& right,
                                                             const LaneControl& nextLeft,
                                                             const LaneControl& nextRight) noexcept
{
    // readDelayedPair for two samples, the second in lanes 2 and 3: tapsFor on all four
    // lanes at once (each lane's float and integer steps are tapsFor's own).
    constexpr auto longest = static_cast<float>(delayCapacitySamples - 1);
    const __m128 delays =
        _mm_setr_ps(left.delaySamples, right.delaySamples, nextLeft.delaySamples, nextRight.delaySamples);
    // d > 1 ? (d < longest ? d : longest) : 1, as max and min pick it for every number.
    const __m128 d = _mm_max_ps(_mm_min_ps(delays, _mm_set1_ps(longest)), _mm_set1_ps(1.0f));
    const __m128i whole = _mm_cvttps_epi32(d);
    const __m128 f = _mm_add_ps(_mm_sub_ps(d, _mm_cvtepi32_ps(whole)), _mm_set1_ps(1.0f));
    const int left0 = readPosition[0], right0 = readPosition[1];
    const __m128i reads = _mm_setr_epi32(left0, right0, (left0 - 1) & ringMask, (right0 - 1) & ringMask);
    readPosition[0] = (left0 - 2) & ringMask;
    readPosition[1] = (right0 - 2) & ringMask;
    const __m128i mask = _mm_set1_epi32(ringMask);
    const int stride = ringFrames + ringMirror;
    const __m128i positions =
        _mm_add_epi32(_mm_and_si128(_mm_add_epi32(reads, _mm_sub_epi32(whole, _mm_set1_epi32(1))), mask),
                      _mm_setr_epi32(0, stride, 0, stride));
    alignas(16) int at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), positions);
    const float* samples = ring.get();
    __m128 v1 = _mm_loadu_ps(samples + at[0]);
    __m128 v2 = _mm_loadu_ps(samples + at[1]);
    __m128 v3 = _mm_loadu_ps(samples + at[2]);
    __m128 v4 = _mm_loadu_ps(samples + at[3]);
    _MM_TRANSPOSE4_PS(v1, v2, v3, v4);
    return lagrange(v1, v2, v3, v4, f);
}

bool BbdLine::readPairsAfterPush(const LaneControl* lefts, const LaneControl* rights, int count, __m128* out,
                                 OnePoleFilter* first, OnePoleFilter* second) noexcept
{
    if (count <= 0)
        return true;
    if (!readableAfterPush(lefts, rights, count))
        return false;
    readReadablePairsAfterPush(lefts, rights, count, out, first, second);
    return true;
}

RAVO_WIDE_CLONES void BbdLine::readReadablePairsAfterPush(const LaneControl* lefts, const LaneControl* rights,
                                                          int count, __m128* out, OnePoleFilter* first,
                                                          OnePoleFilter* second) noexcept
{
    if (count <= 0)
        return;

    // The samples were pushed already: the read positions stand count samples behind the
    // write positions, as they would have before each push. Each sample's inputs and
    // coefficients, three empty entries before and after (lead = 3).
    constexpr int lead = 3;
    __m128 delayed[maxLaneChunk + 2 * lead], g[maxLaneChunk + 2 * lead];
    __m128 low[maxLaneChunk + 2 * lead], high[maxLaneChunk + 2 * lead]; // h of sections 0, 1 and 2, 3
    const __m128 zero = _mm_setzero_ps();
    for (int i = 0; i < lead; ++i)
    {
        delayed[i] = g[i] = low[i] = high[i] = zero;
        delayed[count + lead + i] = g[count + lead + i] = low[count + lead + i] = high[count + lead + i] =
            zero;
    }
    int i = 0;
    for (; i + 1 < count; i += 2)
    {
        const __m128 both = readDelayedTwoPairs(lefts[i], rights[i], lefts[i + 1], rights[i + 1]);
        delayed[lead + i] = both;
        delayed[lead + i + 1] = _mm_movehl_ps(both, both);
    }
    if (i < count)
        delayed[lead + i] = readDelayedPair(lefts[i].delaySamples, rights[i].delaySamples);
    for (i = 0; i < count; ++i)
    {
        g[lead + i] = stereolanes::pair(lefts[i].g, rights[i].g);
        const __m128 leftH = _mm_load_ps(lefts[i].h), rightH = _mm_load_ps(rights[i].h);
        low[lead + i] = _mm_unpacklo_ps(leftH, rightH);
        high[lead + i] = _mm_unpackhi_ps(leftH, rightH);
    }
    delaySamples[0] = lefts[count - 1].delaySamples;
    holdLength[0] = lefts[count - 1].holdLength;
    delaySamples[1] = rights[count - 1].delaySamples;
    holdLength[1] = rights[count - 1].holdLength;

    // The four sections in two vectors, each a sample behind the one before it: step t
    // runs section 0 on sample t and section 1 on sample t - 1 (lanes 0, 1 and 2, 3 of
    // the first), sections 2 and 3 on samples t - 2 and t - 3 (the second). A section
    // outside its samples keeps its state.
    const __m128 kFirst = _mm_setr_ps(butterworth[0].getK(), butterworth[0].getK(), butterworth[1].getK(),
                                      butterworth[1].getK());
    const __m128 kSecond = _mm_setr_ps(butterworth[2].getK(), butterworth[2].getK(), butterworth[3].getK(),
                                       butterworth[3].getK());
    const auto state0 = butterworth[0].loadPair(), state1 = butterworth[1].loadPair();
    const auto state2 = butterworth[2].loadPair(), state3 = butterworth[3].loadPair();
    __m128 firstS1 = _mm_movelh_ps(state0.s1, state1.s1), firstS2 = _mm_movelh_ps(state0.s2, state1.s2);
    __m128 secondS1 = _mm_movelh_ps(state2.s1, state3.s1), secondS2 = _mm_movelh_ps(state2.s2, state3.s2);

    __m128i counter = _mm_setr_epi32(holdCounter[0], holdCounter[1], 0, 0);
    __m128 held = stereolanes::load(heldValue.data());
    const __m128i one = _mm_set1_epi32(1);
    const __m128 all = _mm_castsi128_ps(_mm_set1_epi32(-1));
    const __m128 lowLanes = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, 0, 0));
    __m128 firstOut = zero, secondOut = zero;
    auto shelfState = shelf.loadPairs();
    const bool after = first != nullptr && second != nullptr;
    __m128 firstState = after ? first->loadPairState() : zero;
    __m128 secondState = after ? second->loadPairState() : zero;
    // The loop in four forms, chosen once: with or without the filters after it, and with
    // the hold stage or, when every sample of the stretch holds for one sample only,
    // without it (each sample then passes straight on and the counters end at zero).
    // The filters' and the shelf's settings are copied into locals, which the loop's
    // stores cannot reach, so that it need not read them again at every step.
    const BiquadFilter shelfCopy = shelf;
    __m128 waiting = zero; // a limiter's input waiting for the next one
    // (Inlined by force: a separate function would not get the AVX2 copy's instructions.)
    const auto run = [&](auto anyHold, auto withAfter, const OnePoleFilter* firstFilter,
                         const OnePoleFilter* secondFilter) RAVO_FORCE_INLINE
    {
        for (int t = 0; t < count + 3; ++t)
        {
            const int at = lead + t;
            const __m128 firstIn = _mm_movelh_ps(delayed[at], held);
            const __m128 secondIn = _mm_shuffle_ps(firstOut, secondOut, _MM_SHUFFLE(1, 0, 3, 2));
            const __m128 firstG = _mm_movelh_ps(g[at], g[at - 1]);
            const __m128 firstH = _mm_shuffle_ps(low[at], low[at - 1], _MM_SHUFFLE(3, 2, 1, 0));
            const __m128 secondG = _mm_movelh_ps(g[at - 2], g[at - 3]);
            const __m128 secondH = _mm_shuffle_ps(high[at - 2], high[at - 3], _MM_SHUFFLE(3, 2, 1, 0));
            if (t >= 3 && t < count)
            {
                firstOut = lowPassStepWithK(firstS1, firstS2, firstIn, kFirst, firstG, firstH);
                secondOut = lowPassStepWithK(secondS1, secondS2, secondIn, kSecond, secondG, secondH);
            }
            else
            {
                // Filling or draining: only the sections that have a sample move.
                const __m128 firstActive = t < count ? (t >= 1 ? all : lowLanes)
                                                     : (t <= count ? _mm_andnot_ps(lowLanes, all) : zero);
                const __m128 secondActive = t < 2   ? zero
                                            : t < 3 ? (t <= count + 1 ? lowLanes : zero)
                                                    : (t <= count + 1 ? all : _mm_andnot_ps(lowLanes, all));
                __m128 s1 = firstS1, s2 = firstS2;
                firstOut = lowPassStepWithK(s1, s2, firstIn, kFirst, firstG, firstH);
                firstS1 = pickLanes(firstActive, s1, firstS1);
                firstS2 = pickLanes(firstActive, s2, firstS2);
                s1 = secondS1;
                s2 = secondS2;
                secondOut = lowPassStepWithK(s1, s2, secondIn, kSecond, secondG, secondH);
                secondS1 = pickLanes(secondActive, s1, secondS1);
                secondS2 = pickLanes(secondActive, s2, secondS2);
            }
            if (t < count)
            {
                if constexpr (decltype(anyHold)::value)
                {
                    const __m128i length = _mm_setr_epi32(lefts[t].holdLength, rights[t].holdLength, 1, 1);
                    counter = _mm_add_epi32(counter, one);
                    const __m128i take =
                        _mm_andnot_si128(_mm_cmplt_epi32(counter, length), _mm_set1_epi32(-1));
                    counter = _mm_andnot_si128(take, counter);
                    held = pick(_mm_castsi128_ps(take), firstOut, held);
                }
                else
                    held = firstOut;
            }
            // The shelf on the sample that left the last section, its chain beside theirs.
            if (t >= 3)
            {
                const __m128 y = shelfCopy.pairStep(shelfState, _mm_movehl_ps(secondOut, secondOut));
                if constexpr (decltype(withAfter)::value)
                {
                    // The limit on two samples at once, in all four lanes (each lane's
                    // result is its own); the filters after it then take both in turn.
                    const int n = t - 3;
                    if ((n & 1) == 0)
                        waiting = y;
                    else
                    {
                        const __m128 both = fastSoftLimit(_mm_movelh_ps(waiting, y));
                        out[n - 1] =
                            secondFilter->pairStep(secondState, firstFilter->pairStep(firstState, both));
                        out[n] = secondFilter->pairStep(
                            secondState, firstFilter->pairStep(firstState, _mm_movehl_ps(both, both)));
                    }
                }
                else
                    out[t - 3] = y;
            }
        }
        if constexpr (decltype(withAfter)::value)
            if ((count & 1) != 0)
                out[count - 1] = secondFilter->pairStep(
                    secondState, firstFilter->pairStep(firstState, fastSoftLimit(waiting)));
        if constexpr (!decltype(anyHold)::value)
            counter = _mm_setzero_si128();
    };
    bool anyHold = false;
    for (i = 0; i < count; ++i)
        anyHold = anyHold || lefts[i].holdLength != 1 || rights[i].holdLength != 1;
    if (after)
    {
        const OnePoleFilter firstCopy = *first, secondCopy = *second;
        if (anyHold)
            run(std::true_type{}, std::true_type{}, &firstCopy, &secondCopy);
        else
            run(std::false_type{}, std::true_type{}, &firstCopy, &secondCopy);
    }
    else if (anyHold)
        run(std::true_type{}, std::false_type{}, nullptr, nullptr);
    else
        run(std::false_type{}, std::false_type{}, nullptr, nullptr);

    shelf.storePairs(shelfState);
    butterworth[0].storePair({firstS1, firstS2});
    butterworth[1].storePair({_mm_movehl_ps(firstS1, firstS1), _mm_movehl_ps(firstS2, firstS2)});
    butterworth[2].storePair({secondS1, secondS2});
    butterworth[3].storePair({_mm_movehl_ps(secondS1, secondS1), _mm_movehl_ps(secondS2, secondS2)});
    holdCounter[0] = _mm_cvtsi128_si32(counter);
    holdCounter[1] = _mm_cvtsi128_si32(_mm_shuffle_epi32(counter, 1));
    stereolanes::store(heldValue.data(), held);
    if (after)
    {
        first->storePairState(firstState);
        second->storePairState(secondState);
        return;
    }

    // The limit two samples at a time (each lane's result is its own).
    for (i = 0; i + 1 < count; i += 2)
    {
        const __m128 both = fastSoftLimit(_mm_movelh_ps(out[i], out[i + 1]));
        out[i] = both;
        out[i + 1] = _mm_movehl_ps(both, both);
    }
    if (i < count)
        out[i] = fastSoftLimit(out[i]);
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
