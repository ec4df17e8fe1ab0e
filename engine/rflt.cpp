/*
 * Runs a four-stage saturating ladder low-pass filter whose coefficient, feedback and output gain
 * glide each sample toward targets derived from cutoff and resonance through a tuned coefficient
 * table built once. process runs one filter over one chunk; processGroup and processGroupAndSum
 * run several filters side by side, as scalar lanes for small groups and as SSE vectors of four or
 * AVX2 vectors of eight lanes for larger ones when those paths are compiled in. The sum variants
 * also apply each filter's output ramp and add the results into a shared buffer. Every group path
 * loads filter state into lane arrays, precomputes the signal-independent values of the chunk,
 * runs the stage chain, then stores the state back. The vector paths count saturations that needed
 * the curves and return that count, which processGroupAndSum feeds to a SaturationHistory that
 * decides whether the curves are always computed.
 */
#include "engine/rflt.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#if RAVO_LADDER_AVX2
#include <immintrin.h>
#endif

namespace ravo
{
namespace
{
constexpr double pi = 3.14159265358979323846;
// Rate assumed by a new filter until setSampleRate is called.
constexpr float defaultSampleRate = 44100.0f;
constexpr float smoothingAt44k = 0.006f; // per-sample smoothing of the coefficients at 44.1 kHz
// Added by kick() to the first stage state and the stored previous input, so the filter does not
// start from an all-zero state after a rate change or a snap.
constexpr float kickAmount = 0.03125f;
// Scales cutoff / sampleRate to a table position: 1 kHz at 44.1 kHz gives 0.02268 * 1024 = 23.2.
constexpr float tableSteps = 1024.0f; // table entries per unit of normalised frequency
// Cutoffs above a quarter of the sample rate (11025 Hz at 44.1 kHz) use the coefficient at
// position 256.
constexpr float maxNormalisedCutoff = 0.25f;

// Each constructed filter starts from a slightly different coefficient, so that voices
// started together do not sound identical.
std::atomic<int> filtersConstructed{0};
// Filter number n starts from phase 1 + 0.5 n, so its first coefficient 0.04 + 0.015 sin(z) lies
// between 0.025 and 0.055.
constexpr double firstStartPhase = 1.0;
constexpr double startPhaseStep = 0.5;

// Coefficient at which four stages plus the one-sample feedback delay turn the phase by
// 180 degrees at normalised frequency w: the frequency at which the loop resonates.
double resonanceCoefficient(double w)
{
    // Normalised frequency turned into radians per sample.
    const double omega = 2.0 * pi * w;
    const double t = std::tan((pi - omega) / 4.0);
    // Worked number: at w = 0.25, omega = pi/2, t = tan(pi/8) = 0.41421, sin = 1 and cos = 0, so
    // the result is 0.58579; the tuning point at entry 256 (w = 256/1024) asks for 0.58543, a
    // ratio of 0.99938.
    return 1.0 - t / (std::sin(omega) + t * std::cos(omega));
}

// The voiced tuning: the analytic coefficient scaled by a correction measured at these
// entries. It leaves the top of the range within a fraction of a percent and lowers the
// bottom octaves by up to 6 %, where the saturating stages would otherwise ring sharp.
struct TuningPoint
{
    // Table position, that is normalised frequency times 1024.
    int entry;
    // Voiced coefficient wanted at that position; divided by the analytic one it gives the
    // correction ratio that is interpolated.
    double coefficient;
};
constexpr TuningPoint tuningPoints[] = {
    // clang-format off
    { 1, 0.0057399 },   { 2, 0.0116506 },   { 4, 0.0233742 },   { 8, 0.046254 },
    { 16, 0.0884889 },  { 32, 0.1629966 },  { 64, 0.279881 },   { 96, 0.3667194 },
    { 128, 0.433013 },  { 160, 0.4848406 }, { 192, 0.5259017 }, { 224, 0.5588889 },
    { 256, 0.5854255 },
    // clang-format on
};
// Number of tuning points, thirteen, used to size the interpolation arrays.
constexpr int tuningPointCount = int(sizeof(tuningPoints) / sizeof(tuningPoints[0]));

// Monotone cubic (Fritsch-Carlson) interpolation of the correction ratio over log2 of the
// entry: smooth, exact at the tuning points, without overshoot between them.
LadderFilter::CoefficientTable buildCoefficientTable()
{
    // Knots (x), ratios at the knots (y), and the Hermite tangents (slope) of the monotone cubic.
    double x[tuningPointCount], y[tuningPointCount], slope[tuningPointCount];
    double secant[tuningPointCount - 1];
    for (int k = 0; k < tuningPointCount; ++k)
    {
        // On log2 of the entry the points 1, 2, 4, 8, 16 become evenly spaced knots 0..4, and 256
        // becomes 8.
        x[k] = std::log2(double(tuningPoints[k].entry));
        // Ratio of the voiced to the analytic coefficient at the same normalised frequency, entry
        // / 1024.
        y[k] = tuningPoints[k].coefficient / resonanceCoefficient(tuningPoints[k].entry / 1024.0);
    }
    // Slope of the straight line between each pair of neighbouring knots.
    for (int k = 0; k + 1 < tuningPointCount; ++k)
        secant[k] = (y[k + 1] - y[k]) / (x[k + 1] - x[k]);

    // The end tangents take the one-sided secant, so the first and last segments start along their
    // chords.
    slope[0] = secant[0];
    slope[tuningPointCount - 1] = secant[tuningPointCount - 2];
    for (int k = 1; k + 1 < tuningPointCount; ++k)
    {
        // Where the secants change sign or one is zero the data has a local extreme or flat spot;
        // a zero tangent there keeps the curve from overshooting.
        if (secant[k - 1] * secant[k] <= 0.0)
        {
            slope[k] = 0.0;
            continue;
        }
        // Interval widths weight the neighbouring secants, the wider neighbouring interval
        // counting more.
        const double w1 = 2.0 * (x[k + 1] - x[k]) + (x[k] - x[k - 1]);
        const double w2 = (x[k + 1] - x[k]) + 2.0 * (x[k] - x[k - 1]);
        // Weighted harmonic mean of the two secants: it lies between them and has their sign,
        // which is what keeps each segment monotone.
        slope[k] = (w1 + w2) / (w1 / secant[k - 1] + w2 / secant[k]);
    }

    LadderFilter::CoefficientTable table{};
    // Entry 0 has no log2 knot; its coefficient is set to zero so a cutoff of 0 Hz gives a filter
    // that does not move.
    table[0] = 0.0f;
    // Entries only grow, so the segment index only walks forward and the whole table is built in
    // one pass.
    int segment = 0;
    for (int i = 1; i < LadderFilter::tableSize; ++i)
    {
        const double xi = std::log2(double(i));
        // Advances until the entry lies inside the segment's right knot; the index never passes
        // the last segment.
        while (segment + 2 < tuningPointCount && xi > x[segment + 1])
            ++segment;
        const double h = x[segment + 1] - x[segment];
        // Position of the entry within its segment, 0 at the left knot and 1 at the right.
        const double t = (xi - x[segment]) / h;
        const double t2 = t * t, t3 = t2 * t;
        // Cubic Hermite basis: at t = 0 this is y[segment], at t = 1 y[segment + 1], with the
        // tangents scaled by the segment width h.
        const double ratio = (2.0 * t3 - 3.0 * t2 + 1.0) * y[segment] +
                             (t3 - 2.0 * t2 + t) * h * slope[segment] +
                             (-2.0 * t3 + 3.0 * t2) * y[segment + 1] + (t3 - t2) * h * slope[segment + 1];
        // The interpolated ratio times the analytic coefficient at this entry gives the table
        // value.
        table[size_t(i)] = float(ratio * resonanceCoefficient(i / 1024.0));
    }
    return table;
}
} // namespace

const LadderFilter::CoefficientTable& LadderFilter::coefficientTable()
{
    // A function-local static is built once, on the first call, and its initialisation is
    // thread-safe under C++11.
    static const CoefficientTable table = buildCoefficientTable();
    return table;
}

LadderFilter::LadderFilter()
{
    coefficientTable(); // built here, never first on the audio thread
    // A new filter uses the default rate until setSampleRate is called.
    sampleRate = defaultSampleRate;
    invSampleRate = 1.0f / defaultSampleRate;
    smoothing = smoothingAt44k;
    // Initial targets: at 1 kHz a = 23.2 and k = 5.10, so feedback is 0 and gain 0.45 with zero
    // resonance.
    setCutoffAndResonance(1000.0f, 0.0f);

    // Each construction takes a distinct count; relaxed order is enough because only the count
    // itself is used.
    const double z =
        firstStartPhase + startPhaseStep * filtersConstructed.fetch_add(1, std::memory_order_relaxed);
    // Capped at the target so a new filter's coefficient never starts above it and only glides up
    // toward it.
    coefficient = std::min(float(0.04 + 0.015 * std::sin(z)), targetCoefficient);
    // Feedback and gain start at their targets, without a glide.
    feedback = targetFeedback;
    gain = targetGain;
}

void LadderFilter::setSampleRate(float sr)
{
    // Current values jump to the targets computed for the old rate before the rate changes, so no
    // glide carries over.
    feedback = targetFeedback;
    coefficient = targetCoefficient;
    gain = targetGain;
    sampleRate = sr;
    invSampleRate = 1.0f / sr;
    // Keeps the glide time in seconds constant: the per-sample step shrinks as the rate grows.
    smoothing = smoothingAt44k * defaultSampleRate / sr;
    // NaN compares unequal to everything, so the next setCutoffAndResonance recomputes targets for
    // the new rate even when its arguments are unchanged.
    targetsCutoffHz = std::numeric_limits<float>::quiet_NaN(); // other targets at another rate
    kick();
}

void LadderFilter::setCutoffAndResonance(float cutoffHz, float resonance)
{
    // A held note asks for the same values chunk after chunk: the targets stand.
    if (cutoffHz == targetsCutoffHz && resonance == targetsResonance)
        return;
    // Remembered so that repeated calls with the same values return early.
    targetsCutoffHz = cutoffHz;
    targetsResonance = resonance;

    // Normalised cutoff times 1024, clamped at 256: 5 kHz at 48 kHz gives 0.10417 * 1024 = 106.7.
    float a = std::min(maxNormalisedCutoff, cutoffHz / sampleRate) * tableSteps;
    if (!(a >= 0.0f)) // negative or NaN cutoff: the bottom of the table
        a = 0.0f;

    const auto& table = coefficientTable();
    // Truncation gives the lower table entry; the fraction a - index weights the next entry.
    const int index = int(a);
    // At or past the last entry the last value is used; otherwise the two neighbouring entries are
    // interpolated, e.g. a = 23.2 gives table[23] + 0.2 * (table[24] - table[23]).
    if (index >= tableSize - 1)
        targetCoefficient = table[tableSize - 1];
    else
        targetCoefficient =
            table[size_t(index)] + (table[size_t(index) + 1] - table[size_t(index)]) * (a - float(index));

    // The feedback scale rises with cutoff, from 4.4 at position 0 to 12.08 at position 256.
    const float k = 0.03f * a + 4.4f;
    // Zero resonance means no feedback, whatever the cutoff.
    targetFeedback = k * resonance;
    // The gain grows with the feedback: at 1 kHz and 44.1 kHz with resonance 1 it is 0.45 + 0.15 *
    // 5.10 = 1.21.
    targetGain = float(double(k) * double(resonance) * 0.15 + 0.45);
}

void LadderFilter::startNote() noexcept
{
    // The coefficient may only drop to the target on a new note; if it is below, it still glides
    // up during process.
    coefficient = std::min(coefficient, targetCoefficient);
    // Feedback and gain jump to their targets at the start of a note.
    feedback = targetFeedback;
    gain = targetGain;
}

void LadderFilter::snap() noexcept
{
    // All three values jump to their targets, then kick() offsets the state.
    feedback = targetFeedback;
    coefficient = targetCoefficient;
    gain = targetGain;
    kick();
}

void LadderFilter::kick() noexcept
{
    // Only the first stage and the input history move; the other stages follow through the chain.
    s1 += kickAmount;
    previousInput += kickAmount;
}

// in and out must each hold chunkSize samples. The targets set by setCutoffAndResonance are
// reached gradually over later chunks.
void LadderFilter::process(const float* in, float* out) noexcept
{
    // Work on locals so that the compiler keeps the whole state in registers.
    float fb = feedback, g = coefficient, outGain = gain;
    // Targets and smoothing stay fixed for the whole chunk.
    const float fbTarget = targetFeedback, gTarget = targetCoefficient, gainTarget = targetGain;
    const float k = smoothing;
    float y1 = s1, y2 = s2, y3 = s3, y4 = s4, previous = previousInput;

    for (int i = 0; i < chunkSize; ++i)
    {
        const float x = in[i];
        // One-pole glide of each value toward its target, one step per sample.
        fb += (fbTarget - fb) * k;
        g += (gTarget - g) * k;
        outGain += (gainTarget - outGain) * k;

        // The feedback uses y4 from the previous sample, the one-sample delay in the loop, and the
        // input enters as the sum of this and the previous sample.
        const float u = saturate(previous + x - fb * y4);
        previous = x;
        // The first three stages saturate; the fourth stays linear.
        y1 = saturate(y1 + (u - y1) * g);
        y2 = saturate(y2 + (y1 - y2) * g);
        y3 = saturate(y3 + (y2 - y3) * g);
        y4 = y4 + (y3 - y4) * g;
        // The output is the last stage scaled by the smoothed gain.
        out[i] = y4 * outGain;
    }

    // Everything carried in locals is written back so the next chunk continues from here.
    feedback = fb;
    coefficient = g;
    gain = outGain;
    s1 = y1;
    s2 = y2;
    s3 = y3;
    s4 = y4;
    previousInput = previous;
}

// The same arithmetic as process, in the same order. The values that do not depend on the
// signal (the smoothed feedback, coefficient and gain, and the input plus the previous
// input) are computed for the whole chunk first, the lanes side by side; the sample loop
// then carries only the four stage states of each lane.
// The values a group loop carries for each of its filters, one entry per lane; lanes
// without a filter hold zeros, a silent filter.
template <int lanes> struct LadderFilter::LaneStates
{
    // Zero-initialised, so lanes that load() does not fill behave as silent filters with zero
    // coefficients.
    alignas(16) float fb[lanes] = {}, g[lanes] = {}, outGain[lanes] = {};
    alignas(16) float fbTarget[lanes] = {}, gTarget[lanes] = {}, gainTarget[lanes] = {}, k[lanes] = {};
    alignas(16) float y1[lanes] = {}, y2[lanes] = {}, y3[lanes] = {}, y4[lanes] = {}, previous[lanes] = {};

    // Copies the first count filters into lanes 0..count-1; the other lanes keep their zeros.
    void load(LadderFilter* const* filters, int count) noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            const LadderFilter& f = *filters[j];
            fb[j] = f.feedback;
            g[j] = f.coefficient;
            outGain[j] = f.gain;
            fbTarget[j] = f.targetFeedback;
            gTarget[j] = f.targetCoefficient;
            gainTarget[j] = f.targetGain;
            k[j] = f.smoothing;
            y1[j] = f.s1;
            y2[j] = f.s2;
            y3[j] = f.s3;
            y4[j] = f.s4;
            previous[j] = f.previousInput;
        }
    }

    // Writes back only values that change during a chunk; targets and smoothing are unchanged and
    // stay as they are.
    void store(LadderFilter* const* filters, int count) const noexcept
    {
        for (int j = 0; j < count; ++j)
        {
            LadderFilter& f = *filters[j];
            f.feedback = fb[j];
            f.coefficient = g[j];
            f.gain = outGain[j];
            f.s1 = y1[j];
            f.s2 = y2[j];
            f.s3 = y3[j];
            f.s4 = y4[j];
            f.previousInput = previous[j];
        }
    }
};

namespace
{
// Whether a one-pole smoother x += (t - x) * k leaves x as it is, bit for bit. Each step
// computes the same function of the same three values, so when one step keeps x's bits
// every later one does too.
inline bool smootherRests(float x, float t, float k) noexcept
{
    // One step of the smoother, computed exactly as the processing loops compute it.
    const float next = x + (t - x) * k;
    std::uint32_t a, b;
    // The bits are compared instead of the values, so a NaN that stays the same NaN counts as
    // resting, which == would not report.
    std::memcpy(&a, &x, sizeof(a));
    std::memcpy(&b, &next, sizeof(b));
    return a == b;
}
} // namespace

// The filters, in and out arrays (or ramps and sum with ramps) must hold lanes entries; out is
// unused when withRamps is set and ramps and sum are unused otherwise.
template <int lanes, bool withRamps>
void LadderFilter::processLanes(LadderFilter* const* filters, const float* const* in, float* const* out,
                                OutputRamp* ramps, float rampSmoothing, float* sum) noexcept
{
    LaneStates<lanes> state;
    // All lanes are loaded, so every lane carries a real filter here.
    state.load(filters, lanes);
    auto& fb = state.fb;
    auto& g = state.g;
    auto& outGain = state.outGain;
    const auto& fbTarget = state.fbTarget;
    const auto& gTarget = state.gTarget;
    const auto& gainTarget = state.gainTarget;
    const auto& k = state.k;
    auto& y1 = state.y1;
    auto& y2 = state.y2;
    auto& y3 = state.y3;
    auto& y4 = state.y4;

    // The input sum of each sample (previous plus current input), which does not depend on the
    // stages.
    float drive[lanes][chunkSize];

    for (int j = 0; j < lanes; ++j)
    {
        // Each lane's input history runs through the chunk once and is stored for the next chunk.
        float previous = state.previous[j];
        for (int i = 0; i < chunkSize; ++i)
        {
            const float x = in[j][i];
            drive[j][i] = previous + x;
            previous = x;
        }
        state.previous[j] = previous;
    }

    // The output ramps do not depend on the filters: worked out first, they are applied
    // and summed inside the sample loop, off the filters' chains.
    float amps[withRamps ? chunkSize : 1][lanes];
    if constexpr (withRamps)
        for (int j = 0; j < lanes; ++j)
        {
            OutputRamp& ramp = ramps[j];
            float current = ramp.current;
            // A smoothed ramp already at its target holds one gain for the chunk, saving sixteen
            // multiply-adds.
            if (ramp.smoothed && smootherRests(current, ramp.target, rampSmoothing))
                for (int i = 0; i < chunkSize; ++i)
                    amps[i][j] = current;
            else if (ramp.smoothed)
                for (int i = 0; i < chunkSize; ++i)
                {
                    current += (ramp.target - current) * rampSmoothing;
                    amps[i][j] = current;
                }
            else
                for (int i = 0; i < chunkSize; ++i)
                {
                    current += ramp.step;
                    amps[i][j] = current;
                }
            // The ramp continues from its last sample next chunk.
            ramp.current = current;
        }

    // The sample loop, reading the smoothed feedback, coefficient and gain of sample i and
    // lane j through the given functions.
    const auto runStages = [&](auto feedbackAt, auto coefficientAt, auto gainAt)
    {
        for (int i = 0; i < chunkSize; ++i)
        {
            // With ramps the chunk's outputs are added to what sum already holds.
            [[maybe_unused]] float total = withRamps ? sum[i] : 0.0f;
            // Unrolled, so that the lanes' states stay in registers and their chains interleave.
#pragma GCC unroll 4
            for (int j = 0; j < lanes; ++j)
            {
                // The same stage arithmetic as process, lane by lane.
                const float c = coefficientAt(i, j);
                const float u = saturate(drive[j][i] - feedbackAt(i, j) * y4[j]);
                y1[j] = saturate(y1[j] + (u - y1[j]) * c);
                y2[j] = saturate(y2[j] + (y1[j] - y2[j]) * c);
                y3[j] = saturate(y3[j] + (y2[j] - y3[j]) * c);
                y4[j] = y4[j] + (y3[j] - y4[j]) * c;
                const float y = y4[j] * gainAt(i, j);
                if constexpr (withRamps)
                    total += y * amps[i][j];
                else
                    out[j][i] = y;
            }
            if constexpr (withRamps)
                sum[i] = total;
        }
        // Both the resting and the gliding path store the state through this call.
        state.store(filters, lanes);
    };

    // Once the smoothers have reached their targets they keep their values for the whole
    // chunk, and the sample loop reads them as constants.
    bool resting = true;
    for (int j = 0; j < lanes; ++j)
        resting = resting && smootherRests(fb[j], fbTarget[j], k[j]) &&
                  smootherRests(g[j], gTarget[j], k[j]) && smootherRests(outGain[j], gainTarget[j], k[j]);
    if (resting)
    {
        // Resting values are read straight from the lane arrays, with no per-sample tables.
        runStages([&fb](int, int j) { return fb[j]; }, [&g](int, int j) { return g[j]; },
                  [&outGain](int, int j) { return outGain[j]; });
        return;
    }

    alignas(16) float feedbacks[chunkSize][lanes];
    alignas(16) float coefficients[chunkSize][lanes];
    alignas(16) float gains[chunkSize][lanes];

    // The glides of every lane for the whole chunk, stored by sample so the stage loop only reads
    // them.
    for (int i = 0; i < chunkSize; ++i)
    {
#pragma GCC unroll 4
        for (int j = 0; j < lanes; ++j)
        {
            fb[j] += (fbTarget[j] - fb[j]) * k[j];
            g[j] += (gTarget[j] - g[j]) * k[j];
            outGain[j] += (gainTarget[j] - outGain[j]) * k[j];
            feedbacks[i][j] = fb[j];
            coefficients[i][j] = g[j];
            gains[i][j] = outGain[j];
        }
    }
    runStages([&feedbacks](int i, int j) { return feedbacks[i][j]; },
              [&coefficients](int i, int j) { return coefficients[i][j]; },
              [&gains](int i, int j) { return gains[i][j]; });
}

#if RAVO_LADDER_VECTORS
namespace
{
// The saturation on four lanes at once, each lane given exactly the value the scalar form
// gives: both curves are computed and masks, found alongside, pick.
inline __m128 saturateFourAlways(__m128 v) noexcept
{
    // Distances of the value from each knot, squared below for the parabolic soft segments.
    const __m128 du = _mm_sub_ps(v, _mm_set1_ps(LadderFilter::upperKnee));
    const __m128 dl = _mm_sub_ps(v, _mm_set1_ps(LadderFilter::lowerKnee));
    // Past the upper knee the value is bent down by the square of its excess times upperCurve.
    const __m128 upperSoft =
        _mm_sub_ps(v, _mm_mul_ps(_mm_mul_ps(du, du), _mm_set1_ps(LadderFilter::upperCurve)));
    const __m128 lowerSoft =
        _mm_sub_ps(v, _mm_mul_ps(_mm_mul_ps(dl, dl), _mm_set1_ps(LadderFilter::lowerCurve)));

    // NaN fails every compare and passes through, as in the scalar form.
    const __m128 aboveKnee = _mm_cmpgt_ps(v, _mm_set1_ps(LadderFilter::upperKnee));
    const __m128 aboveHard = _mm_cmpgt_ps(v, _mm_set1_ps(LadderFilter::upperHard));
    const __m128 belowKnee = _mm_cmplt_ps(v, _mm_set1_ps(LadderFilter::lowerKnee));
    const __m128 belowHard = _mm_cmplt_ps(v, _mm_set1_ps(LadderFilter::lowerHard));
    // Soft upper region: beyond the knee but not beyond the hard limit.
    const __m128 upperSoftMask = _mm_andnot_ps(aboveHard, aboveKnee);
    const __m128 lowerSoftMask = _mm_andnot_ps(belowHard, belowKnee);
    // Lanes inside both knees, which pass through unchanged.
    const __m128 throughMask =
        _mm_andnot_ps(_mm_or_ps(aboveKnee, belowKnee), _mm_castsi128_ps(_mm_set1_epi32(-1)));
    // Lanes beyond a hard limit take that limit's value.
    const __m128 limits = _mm_or_ps(_mm_and_ps(aboveHard, _mm_set1_ps(LadderFilter::upperLimit)),
                                    _mm_and_ps(belowHard, _mm_set1_ps(LadderFilter::lowerLimit)));
    const __m128 fixed = _mm_or_ps(limits, _mm_and_ps(throughMask, v));

    // The four masks are disjoint, so ORing the masked candidates leaves exactly one value per
    // lane.
    return _mm_or_ps(_mm_or_ps(_mm_and_ps(upperSoftMask, upperSoft), _mm_and_ps(lowerSoftMask, lowerSoft)),
                     fixed);
}

// Whether any of the four lanes lies beyond a knee (or is NaN): one test, off the chain.
inline bool anyBeyondKnee(__m128 v) noexcept
{
    // The test compares the magnitude with upperKnee; when -lowerKnee is at least upperKnee, a
    // magnitude within upperKnee also lies above lowerKnee, inside both knees.
    static_assert(-LadderFilter::lowerKnee >= LadderFilter::upperKnee,
                  "the test must stay inside both knees");
    // Clearing the sign bit gives each lane's magnitude.
    const __m128 magnitude = _mm_and_ps(v, _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff)));
    // Not-less-or-equal is also true for NaN, so a NaN lane counts as beyond a knee.
    return _mm_movemask_ps(_mm_cmpnle_ps(magnitude, _mm_set1_ps(LadderFilter::upperKnee))) != 0;
}

// The saturation in either form, counting the calls that needed the curves. Skipping the
// curves when all four lanes lie between the knees saves their latency on the filters'
// chain, but the jump costs when its outcome keeps changing; computing them always costs
// the same every time.
template <bool always> inline __m128 saturateFour(__m128 v, int& curvesNeeded) noexcept
{
    // The test runs in both forms, so the count reported to the history is the same whichever form
    // is chosen.
    const bool beyond = anyBeyondKnee(v);
    curvesNeeded += beyond ? 1 : 0;
    if constexpr (always)
        return saturateFourAlways(v);
    else
        return RAVO_LIKELY(!beyond) ? v : saturateFourAlways(v);
}
} // namespace

// The same arithmetic as process, in the same order, on vectors of four filters: the
// signal-independent values for the whole chunk first, then the sample loop, whose
// vectors' chains are independent of each other and overlap. Lanes beyond count hold
// a silent filter whose results are dropped.
template <int vectors, bool withRamps, bool curvesAlways>
int LadderFilter::processVectors(LadderFilter* const* filters, int count, const float* const* in,
                                 float* const* out, OutputRamp* ramps, float rampSmoothing,
                                 float* sum) noexcept
{
    int curvesNeeded = 0;
    // Two or four vectors, eight or sixteen lanes.
    constexpr int lanes = 4 * vectors;
    LaneStates<lanes> state;
    // Only count filters are loaded; the remaining lanes stay silent.
    state.load(filters, count);
    auto& fb = state.fb;
    auto& g = state.g;
    auto& outGain = state.outGain;
    auto& y1 = state.y1;
    auto& y2 = state.y2;
    auto& y3 = state.y3;
    auto& y4 = state.y4;
    auto& previous = state.previous;
    // Zero ramp values for unused lanes give zero output there.
    alignas(16) float vca[lanes] = {}, vcaTarget[lanes] = {}, vcaStep[lanes] = {};
    // All-ones where a ramp is smoothed, zero where it steps, used as a select mask.
    alignas(16) std::uint32_t vcaSmoothed[lanes] = {};
    alignas(16) float result[chunkSize][lanes];
    __m128 input[chunkSize][vectors];

    static constexpr float silence[chunkSize] = {};
    const float* source[lanes];
    // Lanes past count read a static chunk of zeros, so all four rows of each transpose are
    // readable.
    for (int j = 0; j < lanes; ++j)
        source[j] = j < count ? in[j] : silence;

    for (int j = 0; j < count; ++j)
    {
        if constexpr (withRamps)
        {
            vca[j] = ramps[j].current;
            vcaTarget[j] = ramps[j].target;
            vcaStep[j] = ramps[j].step;
            vcaSmoothed[j] = ramps[j].smoothed ? 0xffffffffu : 0u;
        }
    }

    // The inputs, four samples of four filters at a time, turned so that one vector holds
    // one sample of four filters.
    for (int v = 0; v < vectors; ++v)
        for (int q = 0; q < chunkSize; q += 4)
        {
            // Each row is chunkSize samples of one filter, read four at a time; chunkSize must be
            // a multiple of four.
            __m128 r0 = _mm_loadu_ps(source[4 * v] + q);
            __m128 r1 = _mm_loadu_ps(source[4 * v + 1] + q);
            __m128 r2 = _mm_loadu_ps(source[4 * v + 2] + q);
            __m128 r3 = _mm_loadu_ps(source[4 * v + 3] + q);
            // After the transpose r0 holds sample q of the four filters, r1 sample q + 1, and so
            // on.
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            input[q][v] = r0;
            input[q + 1][v] = r1;
            input[q + 2][v] = r2;
            input[q + 3][v] = r3;
        }

    __m128 vfb[vectors], vg[vectors], vgain[vectors], fbT[vectors], gT[vectors], gainT[vectors], kv[vectors];
    __m128 s1[vectors], s2[vectors], s3[vectors], s4[vectors], last[vectors];
    __m128 amp[vectors], ampTarget[vectors], ampStep[vectors], ampSmoothed[vectors];
    const __m128 ampK = _mm_set1_ps(rampSmoothing);
    for (int v = 0; v < vectors; ++v)
    {
        vfb[v] = _mm_load_ps(fb + 4 * v);
        vg[v] = _mm_load_ps(g + 4 * v);
        vgain[v] = _mm_load_ps(outGain + 4 * v);
        kv[v] = _mm_load_ps(state.k + 4 * v);
        fbT[v] = _mm_load_ps(state.fbTarget + 4 * v);
        gT[v] = _mm_load_ps(state.gTarget + 4 * v);
        gainT[v] = _mm_load_ps(state.gainTarget + 4 * v);
        s1[v] = _mm_load_ps(y1 + 4 * v);
        s2[v] = _mm_load_ps(y2 + 4 * v);
        s3[v] = _mm_load_ps(y3 + 4 * v);
        s4[v] = _mm_load_ps(y4 + 4 * v);
        last[v] = _mm_load_ps(previous + 4 * v);
        amp[v] = _mm_load_ps(vca + 4 * v);
        ampTarget[v] = _mm_load_ps(vcaTarget + 4 * v);
        ampStep[v] = _mm_load_ps(vcaStep + 4 * v);
        // The integer mask is reinterpreted as floats for the bitwise select.
        ampSmoothed[v] = _mm_load_ps(reinterpret_cast<const float*>(vcaSmoothed + 4 * v));
    }

    // First the values that do not depend on the signal's path through the stages (the
    // smoothed coefficients and the input sum), all vectors side by side; then the stages.
    alignas(16) float drives[chunkSize][lanes];
    alignas(16) float feedbacks[chunkSize][lanes];
    alignas(16) float coefficients[chunkSize][lanes];
    alignas(16) float gains[chunkSize][lanes];
    // Glides and input sums for every sample and vector before the stage loop, off the stages'
    // chain.
    for (int i = 0; i < chunkSize; ++i)
    {
#pragma GCC unroll 4
        for (int v = 0; v < vectors; ++v)
        {
            vfb[v] = _mm_add_ps(vfb[v], _mm_mul_ps(_mm_sub_ps(fbT[v], vfb[v]), kv[v]));
            vg[v] = _mm_add_ps(vg[v], _mm_mul_ps(_mm_sub_ps(gT[v], vg[v]), kv[v]));
            vgain[v] = _mm_add_ps(vgain[v], _mm_mul_ps(_mm_sub_ps(gainT[v], vgain[v]), kv[v]));
            _mm_store_ps(feedbacks[i] + 4 * v, vfb[v]);
            _mm_store_ps(coefficients[i] + 4 * v, vg[v]);
            _mm_store_ps(gains[i] + 4 * v, vgain[v]);
            const __m128 x = input[i][v];
            _mm_store_ps(drives[i] + 4 * v, _mm_add_ps(last[v], x));
            // The current input becomes the previous one for the next sample's sum.
            last[v] = x;
        }
    }

    for (int i = 0; i < chunkSize; ++i)
    {
#pragma GCC unroll 4
        for (int v = 0; v < vectors; ++v)
        {
            const __m128 c = _mm_load_ps(coefficients[i] + 4 * v);
            // Input sum minus the feedback from the previous sample's fourth stage, then
            // saturated.
            const __m128 u =
                saturateFour<curvesAlways>(_mm_sub_ps(_mm_load_ps(drives[i] + 4 * v),
                                                      _mm_mul_ps(_mm_load_ps(feedbacks[i] + 4 * v), s4[v])),
                                           curvesNeeded);
            s1[v] = saturateFour<curvesAlways>(_mm_add_ps(s1[v], _mm_mul_ps(_mm_sub_ps(u, s1[v]), c)),
                                               curvesNeeded);
            s2[v] = saturateFour<curvesAlways>(_mm_add_ps(s2[v], _mm_mul_ps(_mm_sub_ps(s1[v], s2[v]), c)),
                                               curvesNeeded);
            s3[v] = saturateFour<curvesAlways>(_mm_add_ps(s3[v], _mm_mul_ps(_mm_sub_ps(s2[v], s3[v]), c)),
                                               curvesNeeded);
            // The fourth stage stays linear, as in process.
            s4[v] = _mm_add_ps(s4[v], _mm_mul_ps(_mm_sub_ps(s3[v], s4[v]), c));
            __m128 y = _mm_mul_ps(s4[v], _mm_load_ps(gains[i] + 4 * v));
            if constexpr (withRamps)
            {
                // Both ramp forms are computed and the mask picks one per lane, so there is no
                // branch in the loop.
                const __m128 smoothedNext =
                    _mm_add_ps(amp[v], _mm_mul_ps(_mm_sub_ps(ampTarget[v], amp[v]), ampK));
                const __m128 steppedNext = _mm_add_ps(amp[v], ampStep[v]);
                amp[v] = _mm_or_ps(_mm_and_ps(ampSmoothed[v], smoothedNext),
                                   _mm_andnot_ps(ampSmoothed[v], steppedNext));
                y = _mm_mul_ps(y, amp[v]);
            }
            // Results are stored by sample; later loops sum or transpose them per filter.
            _mm_store_ps(result[i] + 4 * v, y);
        }
    }

    // Vector state goes back to the lane arrays so store() can copy it to the filters.
    for (int v = 0; v < vectors; ++v)
    {
        _mm_store_ps(fb + 4 * v, vfb[v]);
        _mm_store_ps(g + 4 * v, vg[v]);
        _mm_store_ps(outGain + 4 * v, vgain[v]);
        _mm_store_ps(y1 + 4 * v, s1[v]);
        _mm_store_ps(y2 + 4 * v, s2[v]);
        _mm_store_ps(y3 + 4 * v, s3[v]);
        _mm_store_ps(y4 + 4 * v, s4[v]);
        _mm_store_ps(previous + 4 * v, last[v]);
        _mm_store_ps(vca + 4 * v, amp[v]);
    }

    if constexpr (withRamps)
    {
        // Only the first count lanes are added, dropping the silent ones.
        for (int i = 0; i < chunkSize; ++i)
        {
            float total = sum[i];
            for (int j = 0; j < count; ++j)
                total += result[i][j];
            sum[i] = total;
        }
    }
    else
    {
        // Turns the sample-major results back into one buffer per filter.
        for (int j = 0; j < count; ++j)
            for (int i = 0; i < chunkSize; ++i)
                out[j][i] = result[i][j];
    }

    state.store(filters, count);
    if constexpr (withRamps)
        for (int j = 0; j < count; ++j)
            ramps[j].current = vca[j];
    // Number of saturation calls that found a lane beyond a knee, for the history.
    return curvesNeeded;
}
#endif

#if RAVO_LADDER_AVX2
namespace
{
bool detectWideVectors() noexcept
{
    // __builtin_cpu_init must run before __builtin_cpu_supports when the query happens during
    // static initialisation, as it does here.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}

// Detected once while the program starts.
const bool wideVectorsPresent = detectWideVectors();
// Starts on wherever the processor supports AVX2; tests may switch it.
std::atomic<bool> wideVectorsInUse{wideVectorsPresent};

// saturateFourAlways on eight lanes.
__attribute__((target("avx2"))) inline __m256 saturateEightAlways(__m256 v) noexcept
{
    const __m256 du = _mm256_sub_ps(v, _mm256_set1_ps(LadderFilter::upperKnee));
    const __m256 dl = _mm256_sub_ps(v, _mm256_set1_ps(LadderFilter::lowerKnee));
    const __m256 upperSoft =
        _mm256_sub_ps(v, _mm256_mul_ps(_mm256_mul_ps(du, du), _mm256_set1_ps(LadderFilter::upperCurve)));
    const __m256 lowerSoft =
        _mm256_sub_ps(v, _mm256_mul_ps(_mm256_mul_ps(dl, dl), _mm256_set1_ps(LadderFilter::lowerCurve)));

    // The ordered, non-signalling compare is false for NaN, matching _mm_cmpgt_ps in the four-lane
    // form.
    const __m256 aboveKnee = _mm256_cmp_ps(v, _mm256_set1_ps(LadderFilter::upperKnee), _CMP_GT_OQ);
    const __m256 aboveHard = _mm256_cmp_ps(v, _mm256_set1_ps(LadderFilter::upperHard), _CMP_GT_OQ);
    const __m256 belowKnee = _mm256_cmp_ps(v, _mm256_set1_ps(LadderFilter::lowerKnee), _CMP_LT_OQ);
    const __m256 belowHard = _mm256_cmp_ps(v, _mm256_set1_ps(LadderFilter::lowerHard), _CMP_LT_OQ);
    const __m256 upperSoftMask = _mm256_andnot_ps(aboveHard, aboveKnee);
    const __m256 lowerSoftMask = _mm256_andnot_ps(belowHard, belowKnee);
    const __m256 throughMask =
        _mm256_andnot_ps(_mm256_or_ps(aboveKnee, belowKnee), _mm256_castsi256_ps(_mm256_set1_epi32(-1)));
    const __m256 limits = _mm256_or_ps(_mm256_and_ps(aboveHard, _mm256_set1_ps(LadderFilter::upperLimit)),
                                       _mm256_and_ps(belowHard, _mm256_set1_ps(LadderFilter::lowerLimit)));
    const __m256 fixed = _mm256_or_ps(limits, _mm256_and_ps(throughMask, v));
    return _mm256_or_ps(
        _mm256_or_ps(_mm256_and_ps(upperSoftMask, upperSoft), _mm256_and_ps(lowerSoftMask, lowerSoft)),
        fixed);
}

// anyBeyondKnee on eight lanes.
__attribute__((target("avx2"))) inline bool anyOfEightBeyondKnee(__m256 v) noexcept
{
    const __m256 magnitude = _mm256_and_ps(v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff)));
    // The unordered not-less-or-equal compare is true for NaN, matching _mm_cmpnle_ps.
    return _mm256_movemask_ps(
               _mm256_cmp_ps(magnitude, _mm256_set1_ps(LadderFilter::upperKnee), _CMP_NLE_UQ)) != 0;
}

template <bool always>
__attribute__((target("avx2"))) inline __m256 saturateEight(__m256 v, int& curvesNeeded) noexcept
{
    const bool beyond = anyOfEightBeyondKnee(v);
    curvesNeeded += beyond ? 1 : 0;
    if constexpr (always)
        return saturateEightAlways(v);
    else
        return RAVO_LIKELY(!beyond) ? v : saturateEightAlways(v);
}
} // namespace

bool LadderFilter::wideVectorsAvailable() noexcept
{
    return wideVectorsPresent;
}

void LadderFilter::forTestsUseWideVectors(bool use) noexcept
{
    // Cannot be switched on where AVX2 is absent.
    wideVectorsInUse.store(use && wideVectorsPresent, std::memory_order_relaxed);
}

bool LadderFilter::usesWideVectors() noexcept
{
    return wideVectorsInUse.load(std::memory_order_relaxed);
}

// processVectors with eight lanes to a vector: the same operations in the same order on
// each lane. The output ramps, which do not depend on the filters, are worked out in the
// pass before the sample loop, which then carries only the stage states.
template <int vectors, bool withRamps, bool curvesAlways>
__attribute__((target("avx2"))) int LadderFilter::processWideVectors(LadderFilter* const* filters, int count,
                                                                     const float* const* in,
                                                                     float* const* out, OutputRamp* ramps,
                                                                     float rampSmoothing, float* sum) noexcept
{
    int curvesNeeded = 0;
    // One or two vectors, eight or sixteen lanes.
    constexpr int lanes = 8 * vectors;
    LaneStates<lanes> state;
    state.load(filters, count);
    alignas(32) float vca[lanes] = {}, vcaTarget[lanes] = {}, vcaStep[lanes] = {};
    alignas(32) std::uint32_t vcaSmoothed[lanes] = {};
    if constexpr (withRamps)
        for (int j = 0; j < count; ++j)
        {
            vca[j] = ramps[j].current;
            vcaTarget[j] = ramps[j].target;
            vcaStep[j] = ramps[j].step;
            vcaSmoothed[j] = ramps[j].smoothed ? 0xffffffffu : 0u;
        }

    // The inputs turned so that one row holds one sample of every lane.
    static constexpr float silence[chunkSize] = {};
    alignas(32) float inputs[chunkSize][lanes];
    // Inputs are transposed four filters at a time, each quad filling four columns of every sample
    // row.
    for (int quad = 0; quad < lanes / 4; ++quad)
    {
        const float* source[4];
        for (int r = 0; r < 4; ++r)
            source[r] = 4 * quad + r < count ? in[4 * quad + r] : silence;
        for (int q = 0; q < chunkSize; q += 4)
        {
            __m128 r0 = _mm_loadu_ps(source[0] + q);
            __m128 r1 = _mm_loadu_ps(source[1] + q);
            __m128 r2 = _mm_loadu_ps(source[2] + q);
            __m128 r3 = _mm_loadu_ps(source[3] + q);
            _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
            _mm_store_ps(inputs[q] + 4 * quad, r0);
            _mm_store_ps(inputs[q + 1] + 4 * quad, r1);
            _mm_store_ps(inputs[q + 2] + 4 * quad, r2);
            _mm_store_ps(inputs[q + 3] + 4 * quad, r3);
        }
    }

    // The signal-independent values of the chunk: smoothed coefficients, input sums and
    // the output ramps.
    alignas(32) float drives[chunkSize][lanes];
    alignas(32) float feedbacks[chunkSize][lanes];
    alignas(32) float coefficients[chunkSize][lanes];
    alignas(32) float gains[chunkSize][lanes];
    alignas(32) float amps[chunkSize][lanes];
    // Each vector runs its own sixteen glide steps in turn; within a lane the order matches
    // process.
    for (int v = 0; v < vectors; ++v)
    {
        const int o = 8 * v;
        __m256 vfb = _mm256_load_ps(state.fb + o), vg = _mm256_load_ps(state.g + o);
        __m256 vgain = _mm256_load_ps(state.outGain + o), last = _mm256_load_ps(state.previous + o);
        const __m256 kv = _mm256_load_ps(state.k + o);
        const __m256 fbT = _mm256_load_ps(state.fbTarget + o), gT = _mm256_load_ps(state.gTarget + o);
        const __m256 gainT = _mm256_load_ps(state.gainTarget + o);
        for (int i = 0; i < chunkSize; ++i)
        {
            vfb = _mm256_add_ps(vfb, _mm256_mul_ps(_mm256_sub_ps(fbT, vfb), kv));
            vg = _mm256_add_ps(vg, _mm256_mul_ps(_mm256_sub_ps(gT, vg), kv));
            vgain = _mm256_add_ps(vgain, _mm256_mul_ps(_mm256_sub_ps(gainT, vgain), kv));
            _mm256_store_ps(feedbacks[i] + o, vfb);
            _mm256_store_ps(coefficients[i] + o, vg);
            _mm256_store_ps(gains[i] + o, vgain);
            const __m256 x = _mm256_load_ps(inputs[i] + o);
            _mm256_store_ps(drives[i] + o, _mm256_add_ps(last, x));
            last = x;
        }
        // The glide and input history end values go back to the lane arrays for store().
        _mm256_store_ps(state.fb + o, vfb);
        _mm256_store_ps(state.g + o, vg);
        _mm256_store_ps(state.outGain + o, vgain);
        _mm256_store_ps(state.previous + o, last);

        if constexpr (withRamps)
        {
            __m256 amp = _mm256_load_ps(vca + o);
            const __m256 ampTarget = _mm256_load_ps(vcaTarget + o), ampStep = _mm256_load_ps(vcaStep + o);
            const __m256 ampSmoothed = _mm256_load_ps(reinterpret_cast<const float*>(vcaSmoothed + o));
            const __m256 ampK = _mm256_set1_ps(rampSmoothing);
            for (int i = 0; i < chunkSize; ++i)
            {
                const __m256 smoothedNext =
                    _mm256_add_ps(amp, _mm256_mul_ps(_mm256_sub_ps(ampTarget, amp), ampK));
                const __m256 steppedNext = _mm256_add_ps(amp, ampStep);
                // blendv takes the smoothed value where the mask's sign bit is set and the stepped
                // value elsewhere.
                amp = _mm256_blendv_ps(steppedNext, smoothedNext, ampSmoothed);
                _mm256_store_ps(amps[i] + o, amp);
            }
            // Kept so the ramps can continue from here next chunk.
            _mm256_store_ps(vca + o, amp);
        }
    }

    __m256 s1[vectors], s2[vectors], s3[vectors], s4[vectors];
    for (int v = 0; v < vectors; ++v)
    {
        s1[v] = _mm256_load_ps(state.y1 + 8 * v);
        s2[v] = _mm256_load_ps(state.y2 + 8 * v);
        s3[v] = _mm256_load_ps(state.y3 + 8 * v);
        s4[v] = _mm256_load_ps(state.y4 + 8 * v);
    }

    alignas(32) float result[chunkSize][lanes];
    // The stage loop reads only precomputed rows, carrying just the four stage states per vector.
    for (int i = 0; i < chunkSize; ++i)
    {
#pragma GCC unroll 2
        for (int v = 0; v < vectors; ++v)
        {
            const int o = 8 * v;
            const __m256 c = _mm256_load_ps(coefficients[i] + o);
            const __m256 u = saturateEight<curvesAlways>(
                _mm256_sub_ps(_mm256_load_ps(drives[i] + o),
                              _mm256_mul_ps(_mm256_load_ps(feedbacks[i] + o), s4[v])),
                curvesNeeded);
            // The same stage order as process, eight lanes at a time.
            s1[v] = saturateEight<curvesAlways>(
                _mm256_add_ps(s1[v], _mm256_mul_ps(_mm256_sub_ps(u, s1[v]), c)), curvesNeeded);
            s2[v] = saturateEight<curvesAlways>(
                _mm256_add_ps(s2[v], _mm256_mul_ps(_mm256_sub_ps(s1[v], s2[v]), c)), curvesNeeded);
            s3[v] = saturateEight<curvesAlways>(
                _mm256_add_ps(s3[v], _mm256_mul_ps(_mm256_sub_ps(s2[v], s3[v]), c)), curvesNeeded);
            s4[v] = _mm256_add_ps(s4[v], _mm256_mul_ps(_mm256_sub_ps(s3[v], s4[v]), c));
            __m256 y = _mm256_mul_ps(s4[v], _mm256_load_ps(gains[i] + o));
            if constexpr (withRamps)
                y = _mm256_mul_ps(y, _mm256_load_ps(amps[i] + o));
            _mm256_store_ps(result[i] + o, y);
        }
    }

    // The stage states go back to the lane arrays for store().
    for (int v = 0; v < vectors; ++v)
    {
        _mm256_store_ps(state.y1 + 8 * v, s1[v]);
        _mm256_store_ps(state.y2 + 8 * v, s2[v]);
        _mm256_store_ps(state.y3 + 8 * v, s3[v]);
        _mm256_store_ps(state.y4 + 8 * v, s4[v]);
    }

    if constexpr (withRamps)
    {
        for (int i = 0; i < chunkSize; ++i)
        {
            float total = sum[i];
            // Only real lanes are summed; silent lanes are dropped.
            for (int j = 0; j < count; ++j)
                total += result[i][j];
            sum[i] = total;
        }
        // Each ramp continues next chunk from its last sample.
        for (int j = 0; j < count; ++j)
            ramps[j].current = vca[j];
    }
    else
    {
        for (int j = 0; j < count; ++j)
            for (int i = 0; i < chunkSize; ++i)
                out[j][i] = result[i][j];
    }

    state.store(filters, count);
    return curvesNeeded;
}

// Passing null ramps selects plain output into out; otherwise outputs are scaled and summed into
// sum. saturations receives saturationsPerVector times the number of vectors used, for the
// history.
int LadderFilter::processWide(LadderFilter* const* filters, int count, const float* const* in,
                              float* const* out, OutputRamp* ramps, float rampSmoothing, float* sum,
                              bool curvesAlways, int& saturations) noexcept
{
    const bool withRamps = ramps != nullptr;
    // Up to eight filters fit one vector of eight lanes; larger groups, up to sixteen, take two.
    if (count <= 8)
    {
        saturations = saturationsPerVector;
        if (withRamps)
            return curvesAlways
                       ? processWideVectors<1, true, true>(filters, count, in, out, ramps, rampSmoothing, sum)
                       : processWideVectors<1, true, false>(filters, count, in, out, ramps, rampSmoothing,
                                                            sum);
        return curvesAlways
                   ? processWideVectors<1, false, true>(filters, count, in, out, ramps, rampSmoothing, sum)
                   : processWideVectors<1, false, false>(filters, count, in, out, ramps, rampSmoothing, sum);
    }
    saturations = 2 * saturationsPerVector;
    if (withRamps)
        return curvesAlways
                   ? processWideVectors<2, true, true>(filters, count, in, out, ramps, rampSmoothing, sum)
                   : processWideVectors<2, true, false>(filters, count, in, out, ramps, rampSmoothing, sum);
    return curvesAlways
               ? processWideVectors<2, false, true>(filters, count, in, out, ramps, rampSmoothing, sum)
               : processWideVectors<2, false, false>(filters, count, in, out, ramps, rampSmoothing, sum);
}
#else
bool LadderFilter::wideVectorsAvailable() noexcept
{
    return false;
}

// Without AVX2 there is nothing to switch.
void LadderFilter::forTestsUseWideVectors(bool) noexcept {}

bool LadderFilter::usesWideVectors() noexcept
{
    return false;
}
#endif

// Each count from 1 to 16 maps to a processLanes instance with that many lanes; any other count
// produces no output.
void LadderFilter::processGroupScalar(LadderFilter* const* filters, int count, const float* const* in,
                                      float* const* out) noexcept
{
    switch (count)
    {
    case 1:
        processLanes<1, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 2:
        processLanes<2, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 3:
        processLanes<3, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 4:
        processLanes<4, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 5:
        processLanes<5, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 6:
        processLanes<6, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 7:
        processLanes<7, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 8:
        processLanes<8, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 9:
        processLanes<9, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 10:
        processLanes<10, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 11:
        processLanes<11, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 12:
        processLanes<12, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 13:
        processLanes<13, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 14:
        processLanes<14, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 15:
        processLanes<15, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    case 16:
        processLanes<16, false>(filters, in, out, nullptr, 0.0f, nullptr);
        break;
    default:
        break;
    }
}

void LadderFilter::processGroup(LadderFilter* const* filters, int count, const float* const* in,
                                float* const* out, bool curvesAlways) noexcept
{
#if RAVO_LADDER_VECTORS
    // An empty or negative group does nothing.
    if (count <= 0)
        return;
    // Small groups stay scalar; eight-lane and sixteen-lane vectors cover every size up to
    // maxGroup.
    static_assert(largestScalarGroup >= 4 && maxGroup <= 16, "two or four vectors take the larger groups");
    // Groups up to largestScalarGroup run as scalar lanes.
    if (count <= largestScalarGroup)
        processGroupScalar(filters, count, in, out);
#if RAVO_LADDER_AVX2
    else if (count <= maxGroup && usesWideVectors())
    {
        int saturations = 0;
        // Plain output needs no history, so the count is discarded.
        processWide(filters, count, in, out, nullptr, 0.0f, nullptr, curvesAlways, saturations);
    }
#endif
    else if (count <= 8 && curvesAlways)
        processVectors<2, false, true>(filters, count, in, out, nullptr, 0.0f, nullptr);
    else if (count <= 8)
        processVectors<2, false, false>(filters, count, in, out, nullptr, 0.0f, nullptr);
    else if (count <= maxGroup && curvesAlways)
        processVectors<4, false, true>(filters, count, in, out, nullptr, 0.0f, nullptr);
    else if (count <= maxGroup)
        processVectors<4, false, false>(filters, count, in, out, nullptr, 0.0f, nullptr);
#else
    (void) curvesAlways;
    // Without vectors every group runs as scalar lanes.
    processGroupScalar(filters, count, in, out);
#endif
}

// The same three ramp forms as processLanes, applied in place to one filter's finished chunk.
void LadderFilter::applyRamp(OutputRamp& ramp, float rampSmoothing, float* buffer) noexcept
{
    float current = ramp.current;
    // A smoothed ramp at its target scales the whole chunk by one constant gain.
    if (ramp.smoothed && smootherRests(current, ramp.target, rampSmoothing))
    {
        // At its target: the gain stands for the whole chunk.
        for (int i = 0; i < chunkSize; ++i)
            buffer[i] *= current;
    }
    else if (ramp.smoothed)
    {
        for (int i = 0; i < chunkSize; ++i)
        {
            current += (ramp.target - current) * rampSmoothing;
            buffer[i] *= current;
        }
    }
    else
    {
        for (int i = 0; i < chunkSize; ++i)
        {
            current += ramp.step;
            buffer[i] *= current;
        }
    }
    // Saved so the next chunk continues from the last sample.
    ramp.current = current;
}

void LadderFilter::processGroupAndSumScalar(LadderFilter* const* filters, int count, const float* const* in,
                                            OutputRamp* ramps, float rampSmoothing, float* sum) noexcept
{
    switch (count)
    {
    // Up to four filters have the ramp and sum fused into the stage loop.
    case 1:
        processLanes<1, true>(filters, in, nullptr, ramps, rampSmoothing, sum);
        return;
    case 2:
        processLanes<2, true>(filters, in, nullptr, ramps, rampSmoothing, sum);
        return;
    case 3:
        processLanes<3, true>(filters, in, nullptr, ramps, rampSmoothing, sum);
        return;
    case 4:
        processLanes<4, true>(filters, in, nullptr, ramps, rampSmoothing, sum);
        return;
    default:
        break;
    }
    // Every pointer set, whatever the count: the group call's cases each read as many as
    // they have filters, and the compiler cannot tell which case a count takes.
    float buffers[maxGroup][chunkSize];
    float* out[maxGroup];
    for (int j = 0; j < maxGroup; ++j)
        out[j] = buffers[j];
    // Larger groups filter into local buffers first; ramps and summing follow per filter.
    processGroupScalar(filters, count, in, out);
    // Each filter's buffer is scaled by its own ramp and then added into sum.
    for (int j = 0; j < count && j < maxGroup; ++j)
    {
        applyRamp(ramps[j], rampSmoothing, buffers[j]);
        for (int i = 0; i < chunkSize; ++i)
            sum[i] += buffers[j][i];
    }
}

void LadderFilter::processGroupAndSum(LadderFilter* const* filters, int count, const float* const* in,
                                      OutputRamp* ramps, float rampSmoothing, float* sum,
                                      SaturationHistory& history) noexcept
{
    // A single filter goes through processSingle; the callback stores each sample's running total
    // into sum.
    if (count == 1)
    {
        processSingle(*filters[0], in[0], ramps[0], rampSmoothing, sum,
                      [sum](int i, float total) { sum[i] = total; });
        return;
    }
#if RAVO_LADDER_VECTORS
    // An empty or negative group leaves sum untouched.
    if (count <= 0)
        return;
    if (count <= largestScalarGroup)
    {
        processGroupAndSumScalar(filters, count, in, ramps, rampSmoothing, sum);
        return;
    }
    // Groups larger than maxGroup leave sum untouched.
    if (count > maxGroup)
        return;
#if RAVO_LADDER_AVX2
    if (usesWideVectors())
    {
        int saturations = 0;
        // The history chooses the saturation form and is updated with this chunk's count against
        // the number of saturation calls made.
        const int curvesNeeded = processWide(filters, count, in, nullptr, ramps, rampSmoothing, sum,
                                             history.curvesAlways, saturations);
        history.update(curvesNeeded, saturations);
        return;
    }
#endif
    // Up to eight filters run as two vectors of four lanes.
    if (count <= 8)
    {
        const int curvesNeeded =
            history.curvesAlways
                ? processVectors<2, true, true>(filters, count, in, nullptr, ramps, rampSmoothing, sum)
                : processVectors<2, true, false>(filters, count, in, nullptr, ramps, rampSmoothing, sum);
        // Two vectors make twice the per-vector saturation calls.
        history.update(curvesNeeded, 2 * saturationsPerVector);
        return;
    }
    // Nine to sixteen filters run as four vectors of four lanes.
    const int curvesNeeded =
        history.curvesAlways
            ? processVectors<4, true, true>(filters, count, in, nullptr, ramps, rampSmoothing, sum)
            : processVectors<4, true, false>(filters, count, in, nullptr, ramps, rampSmoothing, sum);
    history.update(curvesNeeded, 4 * saturationsPerVector);
#else
    (void) history;
    // Without vectors the scalar paths do both the filtering and the summing.
    processGroupAndSumScalar(filters, count, in, ramps, rampSmoothing, sum);
#endif
}
} // namespace ravo
