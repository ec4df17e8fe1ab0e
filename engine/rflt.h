#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define RAVO_LADDER_VECTORS 1
#else
#define RAVO_LADDER_VECTORS 0
#endif

// Eight-lane vectors where the processor has them (checked when the program starts);
// the four-lane code stays for the others.
#if RAVO_LADDER_VECTORS && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define RAVO_LADDER_AVX2 1
#else
#define RAVO_LADDER_AVX2 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define RAVO_LIKELY(condition) __builtin_expect(static_cast<bool>(condition), 1)
#else
#define RAVO_LIKELY(condition) (condition)
#endif

namespace ravo
{
// The resonant low-pass of one voice: four one-pole stages in series with the fourth
// stage fed back negatively to the input, an asymmetric quadratic saturation at the input
// and after each of the first three stages, and coefficients smoothed per sample so that
// per-chunk parameter changes do not click. Processes 16 samples per call.
class LadderFilter final
{
public:
    static constexpr int chunkSize = 16;  // samples per process call
    static constexpr int tableSize = 257; // coefficient table entries, cutoff 0..fs/4

    // Saturation shape: soft above the knee, flat beyond the hard point.
    static constexpr float upperKnee = 1.2f;
    static constexpr float upperLimit = 1.74f;
    static constexpr float upperHard = 2.28f;
    static constexpr float upperCurve = 0.46296298f; // 1 / (2 * (upperHard - upperKnee))
    static constexpr float lowerKnee = -1.3f;
    static constexpr float lowerLimit = -1.96f;
    static constexpr float lowerHard = -2.62f;
    static constexpr float lowerCurve = -0.37878782f; // 1 / (2 * (lowerHard - lowerKnee))

    // One-pole coefficient for cutoff i / 1024 of the sample rate, i = 0..256; built once
    // (thread-safe) on first use and shared.
    using CoefficientTable = std::array<float, tableSize>;
    static const CoefficientTable& coefficientTable();

    // The bits of upperKnee with the sign cleared: |v| <= upperKnee exactly when v's bits
    // with the sign cleared are at most these (NaN is above them).
    static constexpr std::uint32_t upperKneeMagnitudeBits = 0x3f99999au;

    // The asymmetric saturation applied at the input and after stages 1..3. Most samples
    // lie between the knees: one integer test, off the filter's chain of float operations,
    // lets them through on a path without a jump.
    static float saturate(float v) noexcept
    {
        static_assert(-lowerKnee >= upperKnee, "the quick test must stay inside both knees");
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof(bits));
        if (RAVO_LIKELY((bits & 0x7fffffffu) <= upperKneeMagnitudeBits))
            return v;
        if (v > upperKnee)
        {
            if (v > upperHard)
                return upperLimit;
            const float d = v - upperKnee;
            return v - d * d * upperCurve;
        }
        if (v < lowerKnee)
        {
            if (v < lowerHard)
                return lowerLimit;
            const float d = v - lowerKnee;
            return v - d * d * lowerCurve;
        }
        return v;
    }

    // 44.1 kHz, cutoff 1000 Hz, resonance 0, a small state offset and a per-instance
    // starting coefficient so that voices do not start identically.
    LadderFilter();

    // Jumps the smoothed values to their targets, stores the rate and kicks the state.
    void setSampleRate(float sr);
    // Sets the targets (cutoff in Hz, resonance 0..1); the smoothers reach them per sample.
    void setCutoffAndResonance(float cutoffHz, float resonance);
    // At a note start: the coefficient drops to its target if above it, feedback and gain jump.
    void startNote() noexcept;
    // Jumps all three smoothed values to their targets, then kicks the state.
    void snap() noexcept;
    // Adds a small disturbance from which resonance can build up.
    void kick() noexcept;

    // Filters 16 samples; in and out may be the same buffer.
    void process(const float* in, float* out) noexcept;

    // Most filters a group call runs side by side: up to 8 in two vectors of four lanes
    // and up to 16 in four, or in one and two vectors of eight lanes where the processor
    // has them; each vector's chain of stages waits on its own previous sample only.
    static constexpr int maxGroup = 16;
    // Groups up to this size run lane by lane, each lane's saturation taking its own
    // branch: few chains leave time for that, and a lane between the knees skips the
    // curve. Larger groups run four lanes to a vector, which computes both curves.
    static constexpr int largestScalarGroup = 4;

    // Filters 16 samples for each of count filters (1..maxGroup) in one sample loop. Each
    // filter computes exactly what process computes, but the filters' serial chains are
    // independent, so running them together lets the processor overlap them. in[j] and
    // out[j] may be the same buffer; different filters must use different buffers.
    // curvesAlways picks the form of the vector saturation (see SaturationHistory); both
    // give the same results.
    static void processGroup(LadderFilter* const* filters, int count, const float* const* in,
                             float* const* out, bool curvesAlways = false) noexcept;

    // Which form of saturation the vector loop uses. Testing four lanes at once for the
    // knees and skipping the curves when all lie between them takes the curves' latency
    // off the filters' chain, but costs when the test's outcome keeps changing; computing
    // the curves always costs the same every time. A caller keeps one history per sound:
    // each call records how often the curves were needed, and the next call computes them
    // always while that was most of the time.
    struct SaturationHistory
    {
        bool curvesAlways = false;

        void update(int curvesNeeded, int saturations) noexcept
        {
            curvesAlways = curvesNeeded * curvesAlwaysDenominator > saturations * curvesAlwaysNumerator;
        }
    };
    // The share of saturations needing the curves above which they are computed always.
    static constexpr int curvesAlwaysNumerator = 1;
    static constexpr int curvesAlwaysDenominator = 2;
    // Saturation tests per vector and call: four per sample (a test covers all the
    // vector's lanes).
    static constexpr int saturationsPerVector = 4 * chunkSize;

    // A gain applied to a filter's output, sample by sample: it moves from current
    // towards target either as a one-pole (current += (target - current) * smoothing) or
    // in equal steps (current += step), and each output sample is multiplied by it.
    struct OutputRamp
    {
        float current = 0.0f;
        float target = 0.0f;
        float step = 0.0f;
        bool smoothed = true;
    };

    // processGroup, then each filter's output ramp, then the outputs added to sum in
    // filter order (sum[i] += out0[i], then out1[i], ...). The vector form runs the ramps
    // inside the filters' sample loop, where their own serial chains cost nothing extra.
    // The results are the same, bit for bit, as those steps run one after the other;
    // ramps[j].current ends where the ramp ends.
    static void processGroupAndSum(LadderFilter* const* filters, int count, const float* const* in,
                                   OutputRamp* ramps, float rampSmoothing, float* sum,
                                   SaturationHistory& history) noexcept;

    // processGroupAndSum for one filter, all in one sample loop, handing each sample's
    // total (sum[i] plus the ramped output) to emit(i, total) rather than storing it. A
    // lone filter's chain leaves the processor idle most of each sample: the input sum,
    // the smoothers, the ramp and the caller's own per-sample work in emit cost nothing
    // there, while each instruction worked out before or after the loop adds to the
    // chunk's time. emit may write sum[i].
    template <class Emit>
    static void processSingle(LadderFilter& filter, const float* in, OutputRamp& ramp, float rampSmoothing,
                              const float* sum, Emit&& emit) noexcept
    {
        float fb = filter.feedback, g = filter.coefficient, outGain = filter.gain;
        const float fbTarget = filter.targetFeedback, gTarget = filter.targetCoefficient;
        const float gainTarget = filter.targetGain, k = filter.smoothing;
        float y1 = filter.s1, y2 = filter.s2, y3 = filter.s3, y4 = filter.s4;
        float previous = filter.previousInput;
        float amp = ramp.current;
        const float ampTarget = ramp.target, ampStep = ramp.step;
        const bool ampSmoothed = ramp.smoothed;

        // A smoother at rest keeps its bits at every step, so stepping it always gives
        // what reading it as a constant gives.
        for (int i = 0; i < chunkSize; ++i)
        {
            const float x = in[i];
            const float drive = previous + x;
            previous = x;
            fb += (fbTarget - fb) * k;
            g += (gTarget - g) * k;
            outGain += (gainTarget - outGain) * k;
            const float smoothedAmp = amp + (ampTarget - amp) * rampSmoothing;
            const float steppedAmp = amp + ampStep;
            amp = ampSmoothed ? smoothedAmp : steppedAmp;

            const float u = saturate(drive - fb * y4);
            y1 = saturate(y1 + (u - y1) * g);
            y2 = saturate(y2 + (y1 - y2) * g);
            y3 = saturate(y3 + (y2 - y3) * g);
            y4 = y4 + (y3 - y4) * g;
            emit(i, sum[i] + y4 * outGain * amp);
        }

        filter.feedback = fb;
        filter.coefficient = g;
        filter.gain = outGain;
        filter.s1 = y1;
        filter.s2 = y2;
        filter.s3 = y3;
        filter.s4 = y4;
        filter.previousInput = previous;
        ramp.current = amp;
    }

    // Advances a ramp over 16 samples of buffer, multiplying each.
    static void applyRamp(OutputRamp& ramp, float rampSmoothing, float* buffer) noexcept;

    // Whether groups run on eight-lane vectors: on by default where the processor has
    // them. Both widths compute the same values, bit for bit.
    static bool wideVectorsAvailable() noexcept;
    static bool usesWideVectors() noexcept;
    // Tests only: switches the eight-lane vectors off, or back on where the processor has
    // them, to compare both widths.
    static void forTestsUseWideVectors(bool use) noexcept;

    float getFeedback() const noexcept { return feedback; }
    float getCoefficient() const noexcept { return coefficient; }
    float getGain() const noexcept { return gain; }
    float getTargetFeedback() const noexcept { return targetFeedback; }
    float getTargetCoefficient() const noexcept { return targetCoefficient; }
    float getTargetGain() const noexcept { return targetGain; }

private:
    template <int lanes> struct LaneStates;
    // With ramps, each output is multiplied by its ramp and the outputs are added to sum
    // in filter order; without, the outputs go to out.
    template <int lanes, bool withRamps>
    static void processLanes(LadderFilter* const* filters, const float* const* in, float* const* out,
                             OutputRamp* ramps, float rampSmoothing, float* sum) noexcept;
    static void processGroupScalar(LadderFilter* const* filters, int count, const float* const* in,
                                   float* const* out) noexcept;
    static void processGroupAndSumScalar(LadderFilter* const* filters, int count, const float* const* in,
                                         OutputRamp* ramps, float rampSmoothing, float* sum) noexcept;

#if RAVO_LADDER_AVX2
    // processVectors on vectors of eight lanes.
    template <int vectors, bool withRamps, bool curvesAlways>
    __attribute__((target("avx2"))) static int
    processWideVectors(LadderFilter* const* filters, int count, const float* const* in, float* const* out,
                       OutputRamp* ramps, float rampSmoothing, float* sum) noexcept;
    // The group call on eight-lane vectors, for groups of 5..16; returns the saturations
    // that needed the curves, and how many there were.
    static int processWide(LadderFilter* const* filters, int count, const float* const* in, float* const* out,
                           OutputRamp* ramps, float rampSmoothing, float* sum, bool curvesAlways,
                           int& saturations) noexcept;
#endif
#if RAVO_LADDER_VECTORS
    // With ramps, the ramped outputs are added to sum; without, the outputs go to out.
    // Returns how many of its saturations needed the curves.
    template <int vectors, bool withRamps, bool curvesAlways>
    static int processVectors(LadderFilter* const* filters, int count, const float* const* in,
                              float* const* out, OutputRamp* ramps, float rampSmoothing, float* sum) noexcept;
#endif

    float s1 = 0.5f, s2 = -0.25f, s3 = 0.125f, s4 = -0.0625f;
    float previousInput = 0.03125f;
    float smoothing = 0.006f;
    float feedback = 0.0f, coefficient = 0.0f, gain = 0.0f;
    float targetFeedback = 0.0f, targetCoefficient = 0.0f, targetGain = 0.0f;
    float sampleRate = 44100.0f;
    float invSampleRate = 1.0f / 44100.0f;
    // The arguments the targets were last computed from (NaN: none).
    float targetsCutoffHz = std::numeric_limits<float>::quiet_NaN();
    float targetsResonance = std::numeric_limits<float>::quiet_NaN();
};
} // namespace ravo
