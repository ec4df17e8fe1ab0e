#pragma once

#include "effects/dsp/BiquadFilter.h"
#include "effects/dsp/OnePoleFilter.h"
#include "effects/dsp/SvfSection.h"

#include <array>
#include <cstddef>
#include <memory>

// A model of a bucket-brigade delay line of two channels: the delay is stages / (2 clock)
// seconds, and the output passes the reconstruction filter of a clocked line (an
// eighth-order Butterworth low-pass following the clock), a hold stage that imitates the
// line's sample-and-hold when the clock runs below the sample rate, a low shelf, and a
// soft limit. Per sample and channel: process (clock), read, then push the new input.
// Everything except prepare runs on the audio thread and allocates nothing.
class BbdLine final
{
public:
    static constexpr int numChannels = 2;
    // Room of the fractional delay line, enough for the longest delay at 192 kHz.
    static constexpr int delayCapacitySamples = 192002;
    // Stage count of the modelled line until told otherwise.
    static constexpr int defaultStages = 512;

    BbdLine();

    // Allocates at the new rate (construction already did at 44.1 kHz) and clears.
    void prepare(double newSampleRate);

    // Clears the delay line, the filters and the hold stage.
    void reset() noexcept;

    // The number of buckets: with the clock it sets the delay.
    void setStages(int newStages) noexcept
    {
        stages = newStages;
        delayPerPeriod = static_cast<double>(stages) * 0.5 * sampleRate;
    }
    int getStages() const noexcept { return stages; }

    // The bucket clock in Hz.
    void setClock(double clockHz) noexcept { clock = clockHz; }
    double getClock() const noexcept { return clock; }

    // Applies the clock to the next read of this channel: the delay time, the
    // reconstruction filter's cutoff and the hold length follow it.
    void process(int channel) noexcept;

    // What process sets for the current clock, split in two so that a block's clock
    // sweep can be worked out ahead of its audio: nextControl computes the values (it
    // touches nothing the audio path reads), apply sets them for the channel's next read.
    struct Control
    {
        float delaySamples = 1.0f;
        float filterCutoff = 0.0f;
        float g = 0.0f; // tan (π cutoff / sampleRate), the Butterworth sections' coefficient
        int holdLength = 1;
    };
    Control nextControl() noexcept;
    void apply(int channel, const Control& control) noexcept;

    // nextControl for each of count clocks (at most maxControls) in turn; the line's clock
    // is the last of them afterwards, as if each had been set in turn.
    static constexpr int maxControls = 128;
    void controlsFor(const double* clocks, Control* controls, int count) noexcept;

    // The delayed, filtered and limited sample of this channel.
    float read(int channel) noexcept;

    // Writes the channel's next input sample.
    void push(int channel, float x) noexcept
    {
        const auto c = static_cast<size_t>(channel);
        float* samples = ringOf(channel);
        const int position = writePosition[c];
        samples[position] = x;
        ringWritten = true;
        if (position < ringMirror)
            samples[position + ringFrames] = x;
        writePosition[c] = (position - 1) & ringMask;
    }

    // The faster form that the chorus runs by default. From the clock each channel gets
    // its own values, the sections' h included; the coefficient is worked out only when
    // the channel's cutoff moves. The tangent comes from a rational approximation
    // (within about 1e-15 of the library's) and the soft limit from a polynomial
    // arctangent (within about 2e-7 of the library's).
    struct alignas(16) LaneControl
    {
        float h[4] = {1.0f, 1.0f, 1.0f, 1.0f}; // first, so that it loads as one vector
        float g = 0.0f;
        float delaySamples = 1.0f;
        int holdLength = 1;
    };
    // The values of one channel for count clocks in Hz (at most maxLaneChunk) in turn, with
    // the cutoffs and clocks, so that the line's clock and cutoff can be set as each is used.
    static constexpr int maxLaneChunk = 16;
    struct LaneChunk
    {
        std::array<LaneControl, maxLaneChunk> controls{};
        std::array<double, maxLaneChunk> clocks{};
        std::array<float, maxLaneChunk> cutoffs{};
    };
    void laneControlsFor(int channel, const double* clocks, int count, LaneChunk& chunk) noexcept;
    // How many clocks laneControlsFor works out at once: 4 on a processor with AVX2, else 2
    // (1 where the build has no vectors). Every width computes the same values, bit for bit.
    static int widestControlLanes() noexcept;
    static int controlLanes() noexcept;
    // Tests only: sets the width laneControlsFor uses for every line, to compare each width
    // with the others. A width above the widest gives the widest.
    static void forTestsUseControlLanes(int lanes) noexcept;
    // What a sample of a chunk sets for the getters, as process would have.
    void noteControl(const LaneChunk& chunk, int entry) noexcept
    {
        clock = chunk.clocks[static_cast<size_t>(entry)];
        filterCutoff = chunk.cutoffs[static_cast<size_t>(entry)];
    }

    // One channel's read with its own values and the fast soft limit.
    float readLane(int channel, const LaneControl& control) noexcept
    {
        const auto c = static_cast<size_t>(channel);
        delaySamples[c] = control.delaySamples;
        holdLength[c] = control.holdLength;

        auto y = readDelayed(channel, control.delaySamples);
        y = butterworth[0].processLowPassWith(channel, y, control.g, control.h[0]);
        y = hold(channel, y);
        for (size_t i = 1; i < butterworth.size(); ++i)
            y = butterworth[i].processLowPassWith(channel, y, control.g, control.h[i]);
        y = shelf.processSample(channel, y);
        return fastSoftLimit(y);
    }

#if RAVO_STEREO_LANES
    // readLane for channel 0 and then channel 1, both at once.
    __m128 readLanePair(const LaneControl& left, const LaneControl& right) noexcept
    {
        delaySamples[0] = left.delaySamples;
        delaySamples[1] = right.delaySamples;
        holdLength[0] = left.holdLength;
        holdLength[1] = right.holdLength;

        const __m128 g = stereolanes::pair(left.g, right.g);
        const __m128 leftH = _mm_loadu_ps(left.h), rightH = _mm_loadu_ps(right.h);
        const __m128 low = _mm_unpacklo_ps(leftH, rightH);  // sections 0 and 1
        const __m128 high = _mm_unpackhi_ps(leftH, rightH); // sections 2 and 3
        const __m128 h[4] = {low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high)};

        __m128 y = readDelayedPair(left.delaySamples, right.delaySamples);
        y = butterworth[0].processLowPassPair(y, g, h[0]);
        y = stereolanes::pair(hold(0, stereolanes::left(y)), hold(1, stereolanes::right(y)));
        for (size_t i = 1; i < butterworth.size(); ++i)
            y = butterworth[i].processLowPassPair(y, g, h[i]);
        y = shelf.processPair(y);
        return fastSoftLimit(y);
    }
#endif

#if RAVO_STEREO_LANES
    // readLanePair for count samples (at most maxLaneChunk) whose inputs have all been
    // pushed already (pushPairs): the same results as reading each before its push, since
    // no tap of a delay of 2 samples or more reaches the newest input. Works stage by
    // stage, the filter sections a sample apart from each other, so that their chains
    // run side by side. Returns false, doing nothing, when a delay is below 2 samples.
    // left and right hold the count samples' values of channel 0 and channel 1.
    // With first and second given, each sample then passes those two filters (pairStep) as
    // it leaves the line, their chains running beside the sections'.
    bool readPairsAfterPush(const LaneControl* left, const LaneControl* right, int count, __m128* out,
                            OnePoleFilter* first = nullptr, OnePoleFilter* second = nullptr) noexcept;
    // readPairsAfterPush for a caller that has found readableAfterPush true already.
    void readReadablePairsAfterPush(const LaneControl* left, const LaneControl* right, int count, __m128* out,
                                    OnePoleFilter* first = nullptr, OnePoleFilter* second = nullptr) noexcept;
    static bool readableAfterPush(const LaneControl* left, const LaneControl* right, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            if (!(left[i].delaySamples >= 2.0f && right[i].delaySamples >= 2.0f))
                return false;
        return count <= maxLaneChunk;
    }
    // push for both channels of count samples (lane 0 channel 0, lane 1 channel 1).
    // The write positions are kept in locals meanwhile (stored back once), which the
    // samples' stores cannot reach.
    void pushPairs(const __m128* x, int count) noexcept
    {
        if (count <= 0)
            return;
        float* const left = ringOf(0);
        float* const right = ringOf(1);
        int leftPosition = writePosition[0], rightPosition = writePosition[1];
        for (int i = 0; i < count; ++i)
        {
            const float l = stereolanes::left(x[i]), r = stereolanes::right(x[i]);
            left[leftPosition] = l;
            if (leftPosition < ringMirror)
                left[leftPosition + ringFrames] = l;
            leftPosition = (leftPosition - 1) & ringMask;
            right[rightPosition] = r;
            if (rightPosition < ringMirror)
                right[rightPosition + ringFrames] = r;
            rightPosition = (rightPosition - 1) & ringMask;
        }
        writePosition[0] = leftPosition;
        writePosition[1] = rightPosition;
        ringWritten = true;
    }
#endif

    // The soft limit: atan (x π/2) 2/π.
    static float softLimit(float x) noexcept;

#if RAVO_STEREO_LANES
    // The soft limit from the polynomial arctangent, on every lane: the argument is
    // brought into |t| <= tan (π/8) through atan t = π/2 + atan (-1/t) above tan (3π/8)
    // and π/4 + atan ((t - 1) / (t + 1)) above tan (π/8), where a degree-9 odd
    // polynomial is within about 1e-7 of the arctangent. Small signals, the usual case,
    // need neither the division nor the choice: they give the same result without them.
    static __m128 fastSoftLimit(__m128 x) noexcept
    {
        const __m128 signMask = _mm_set1_ps(-0.0f);
        const __m128 v = _mm_mul_ps(x, _mm_set1_ps(inputScale));
        const __m128 a = _mm_andnot_ps(signMask, v);
        const __m128 lowerEdge = _mm_set1_ps(0.4142135623730950f);
        __m128 t = a, offset = _mm_setzero_ps();
        if (_mm_movemask_ps(_mm_cmpnle_ps(a, lowerEdge)) != 0)
        {
            const __m128 one = _mm_set1_ps(1.0f);
            const __m128 above = _mm_cmpgt_ps(a, _mm_set1_ps(2.414213562373095f));
            const __m128 middle = _mm_andnot_ps(above, _mm_cmpgt_ps(a, lowerEdge));
            const __m128 numerator = pick(above, _mm_set1_ps(-1.0f), pick(middle, _mm_sub_ps(a, one), a));
            const __m128 denominator = pick(above, a, pick(middle, _mm_add_ps(a, one), one));
            t = _mm_div_ps(numerator, denominator);
            offset = pick(above, _mm_set1_ps(1.5707963267948966f),
                          pick(middle, _mm_set1_ps(0.7853981633974483f), _mm_setzero_ps()));
        }
        const __m128 z = _mm_mul_ps(t, t);
        __m128 p = _mm_set1_ps(8.05374449538e-2f);
        p = _mm_sub_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.38776856032e-1f));
        p = _mm_add_ps(_mm_mul_ps(p, z), _mm_set1_ps(1.99777106478e-1f));
        p = _mm_sub_ps(_mm_mul_ps(p, z), _mm_set1_ps(3.33329491539e-1f));
        p = _mm_add_ps(_mm_mul_ps(_mm_mul_ps(p, z), t), t);
        const __m128 angle = _mm_or_ps(_mm_add_ps(offset, p), _mm_and_ps(v, signMask));
        return _mm_mul_ps(angle, _mm_set1_ps(outputScale));
    }
    static float fastSoftLimit(float x) noexcept
    {
        return _mm_cvtss_f32(fastSoftLimit(_mm_set_ss(x)));
    }
#else
    static float fastSoftLimit(float x) noexcept;
#endif

#if RAVO_STEREO_LANES
    // apply and read for channel 0 and then channel 1, both at once: lane 0 of the result
    // is channel 0's sample, lane 1 channel 1's. The sections' own coefficients are left
    // alone; settleCoefficients puts them where the scalar calls would have left them.
    __m128 readPair(const Control& left, const Control& right) noexcept;
    void settleCoefficients(float lastG) noexcept;
#endif

    // Delay in samples that the next read of the channel uses.
    float getDelaySamples(int channel) const noexcept
    {
        return delaySamples[static_cast<size_t>(channel)];
    }
    // Hold length in samples that the next read of the channel uses.
    int getHoldLength(int channel) const noexcept
    {
        return holdLength[static_cast<size_t>(channel)];
    }
    // Cutoff of the reconstruction filter in Hz, as last set.
    float getFilterCutoff() const noexcept
    {
        return filterCutoff;
    }

private:
    // The reconstruction filter's cutoff sits this factor above half the clock.
    static constexpr double filterSpan = 1.35;
    static constexpr double minimumFilterCutoffHz = 20.0;
    static constexpr double maximumFilterCutoffRatio = 0.49;
    static constexpr int maximumHoldLength = 100;
    // Low shelf: 3 Hz at 44.1 kHz (scaled with the rate), broad, 6 dB down below it.
    static constexpr double shelfFrequencyAt44k = 3.0;
    static constexpr double shelfQ = 0.1;
    static constexpr float inputScale = 1.5707963f;   // π/2: unit slope of the limiter at 0
    static constexpr float outputScale = 0.63661977f; // 2/π: output within ±1

    void designShelf() noexcept;
    // The clock law, written once for every form of the controls: for a clock in Hz, or for
    // each lane of a vector of clocks (GCC's vector types), the delay in samples, the
    // reconstruction filter's cutoff in Hz and the hold length, whose whole part is the
    // length in samples. A loop takes a copy of it, which its stores cannot reach.
    template <class Number> struct ClockValues
    {
        Number delay, cutoff, hold;
    };
    struct ClockLaw
    {
        double delayPerPeriod, sampleRate, upperCutoff;
        template <class Number> ClockValues<Number> operator()(const Number& clockHz) const noexcept;
    };
    ClockLaw clockLaw() const noexcept
    {
        return {delayPerPeriod, sampleRate, maximumFilterCutoffRatio * sampleRate};
    }
    // A control's values except the coefficient, and the cutoff it asks for.
    Control controlWithoutTangent(double clockHz, double& cutoff) const noexcept;
    // tan (π cutoff / sampleRate) in single precision, computed only when the cutoff moves.
    float tangentFor(double cutoff) noexcept;

    // Where a read of the channel finds its four taps, and the fraction between them;
    // moves the read position on. The delay is held to 1 .. delayCapacitySamples - 1.
    const float* tapsFor(int channel, float delayInSamples, float& fraction) noexcept
    {
        const auto c = static_cast<size_t>(channel);
        constexpr auto longest = static_cast<float>(delayCapacitySamples - 1);
        const float d = delayInSamples > 1.0f ? (delayInSamples < longest ? delayInSamples : longest) : 1.0f;
        // The framework's Lagrange reading: the integer part less one, the fraction plus one.
        auto delayInt = static_cast<int>(d);
        fraction = d - static_cast<float>(delayInt);
        fraction++;
        delayInt--;
        const float* taps = ringOf(channel) + ((readPosition[c] + delayInt) & ringMask);
        readPosition[c] = (readPosition[c] - 1) & ringMask;
        return taps;
    }

    // The delayed sample: third-order Lagrange interpolation between the four stored
    // samples around the delay, the framework's delay line's formula and reading (for
    // delays from 2 samples on, where no tap reaches the slot being written).
    float readDelayed(int channel, float delayInSamples) noexcept
    {
        float delayFrac;
        const float* taps = tapsFor(channel, delayInSamples, delayFrac);
        const auto d1 = delayFrac - 1.f;
        const auto d2 = delayFrac - 2.f;
        const auto d3 = delayFrac - 3.f;
        const auto c1 = -d1 * d2 * d3 / 6.f;
        const auto c2 = d2 * d3 * 0.5f;
        const auto c3 = -d1 * d3 * 0.5f;
        const auto c4 = d1 * d2 / 6.f;
        return taps[0] * c1 + delayFrac * (taps[1] * c2 + taps[2] * c3 + taps[3] * c4);
    }

#if RAVO_STEREO_LANES
    // readDelayed for channel 0 and channel 1 at once, each lane computing the same.
    __m128 readDelayedPair(float leftDelay, float rightDelay) noexcept
    {
        float leftFrac, rightFrac;
        const __m128 left = _mm_loadu_ps(tapsFor(0, leftDelay, leftFrac));
        const __m128 right = _mm_loadu_ps(tapsFor(1, rightDelay, rightFrac));
        const __m128 low = _mm_unpacklo_ps(left, right);  // taps 0 and 1 of both
        const __m128 high = _mm_unpackhi_ps(left, right); // taps 2 and 3 of both
        return lagrange(low, _mm_movehl_ps(low, low), high, _mm_movehl_ps(high, high),
                        stereolanes::pair(leftFrac, rightFrac));
    }

    // The Lagrange sum of readDelayed on every lane: taps v1 .. v4 at the fraction f.
    static __m128 lagrange(__m128 v1, __m128 v2, __m128 v3, __m128 v4, __m128 f) noexcept
    {
        const __m128 d1 = _mm_sub_ps(f, _mm_set1_ps(1.f));
        const __m128 d2 = _mm_sub_ps(f, _mm_set1_ps(2.f));
        const __m128 d3 = _mm_sub_ps(f, _mm_set1_ps(3.f));
        const __m128 minusD1 = _mm_xor_ps(d1, _mm_set1_ps(-0.0f));
        const __m128 c1 = _mm_div_ps(_mm_mul_ps(_mm_mul_ps(minusD1, d2), d3), _mm_set1_ps(6.f));
        const __m128 c2 = _mm_mul_ps(_mm_mul_ps(d2, d3), _mm_set1_ps(0.5f));
        const __m128 c3 = _mm_mul_ps(_mm_mul_ps(minusD1, d3), _mm_set1_ps(0.5f));
        const __m128 c4 = _mm_div_ps(_mm_mul_ps(d1, d2), _mm_set1_ps(6.f));
        const __m128 inner =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(v2, c2), _mm_mul_ps(v3, c3)), _mm_mul_ps(v4, c4));
        return _mm_add_ps(_mm_mul_ps(v1, c1), _mm_mul_ps(f, inner));
    }

    // readDelayedPair for two samples at once, the second sample's pair in lanes 2 and 3.
    __m128 readDelayedTwoPairs(const LaneControl& left, const LaneControl& right, const LaneControl& nextLeft,
                               const LaneControl& nextRight) noexcept;

    static __m128 pick(__m128 mask, __m128 yes, __m128 no) noexcept
    {
        return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no));
    }
#endif

    // The hold stage of one channel.
    float hold(int channel, float y) noexcept
    {
        const auto c = static_cast<size_t>(channel);
        if (++holdCounter[c] >= holdLength[c])
        {
            holdCounter[c] = 0;
            heldValue[c] = y;
        }
        return heldValue[c];
    }

    // The tangent and the sections' h for a channel's new cutoff.
    void updateLaneCoefficients(int channel, double cutoff) noexcept;
#if RAVO_STEREO_LANES
    // The four sections' k, and their h for a coefficient g.
    __m128 sectionK() const noexcept;
    static __m128 sectionH(float g, __m128 k) noexcept;
    // laneControlsFor from entry k on, lanes clocks at a time while that many are left;
    // carried holds the channel's last cutoff and its coefficients, as updateLaneCoefficients
    // would have left them. Returns the first entry not filled.
    struct LastCoefficients
    {
        double cutoff;
        float g;
        __m128 h;
    };
    template <int lanes>
    int laneControlsAtOnce(const double* clocks, int k, int count, LaneChunk& chunk,
                           LastCoefficients& carried) const noexcept;
#endif
#if RAVO_WIDE_LANES
    // laneControlsAtOnce on four lanes from the first entry on, compiled for AVX2.
    __attribute__((target("avx2"))) int laneControlQuads(const double* clocks, int count, LaneChunk& chunk,
                                                         LastCoefficients& carried) const noexcept;
#endif

    // The delay memory of each channel: a ring of a power of two, with its first three
    // samples repeated after its end so that four taps are always contiguous. Positions
    // move backwards, the framework's way.
    static constexpr int ringFrames = 1 << 18;
    static constexpr int ringMask = ringFrames - 1;
    static constexpr int ringMirror = 3;
    static_assert(ringFrames >= delayCapacitySamples + ringMirror, "the ring holds the longest delay");
    float* ringOf(int channel) noexcept
    {
        return ring.get() + static_cast<size_t>(channel) * (ringFrames + ringMirror);
    }
    static constexpr size_t ringSamples = static_cast<size_t>(numChannels) * (ringFrames + ringMirror);
    struct UnmapRing
    {
        void operator()(float* samples) const noexcept;
    };

    double sampleRate = 44100.0;
    int stages = defaultStages;
    double clock = 0.0;
    // Pages mapped for the ring alone, which the system hands out zeroed: they become
    // resident only as the line writes them (a new instance costs no time clearing them
    // and no memory until its chorus plays), and are cleared again only once written.
    // From the allocator they might come from its reused heap and need clearing.
    std::unique_ptr<float[], UnmapRing> ring;
    bool ringWritten = false;
    std::array<int, numChannels> readPosition{}, writePosition{};
    std::array<SvfSection, 4> butterworth;
    BiquadFilter shelf;
    float filterCutoff = 0.0f;
    double tangentCutoff = -1.0; // the cutoff the tangent was last computed for
    float tangent = 0.0f;
    float sectionG = -1.0f; // the coefficient the sections hold
    // Per-lane coefficients of the sections for readPair, and the gs they were made for.
    float pairG[numChannels] = {-1.0f, -1.0f};
    std::array<std::array<float, 4>, 4> pairH{};
    std::array<float, numChannels> delaySamples{};
    std::array<int, numChannels> holdLength{};
    std::array<int, numChannels> holdCounter{};
    std::array<float, numChannels> heldValue{};
    // The fast form's per-channel values and the cutoff their coefficients were made for.
    std::array<double, numChannels> laneCutoff{{-1.0, -1.0}};
    struct LaneCoefficients
    {
        float h[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        float g = 0.0f;
    };
    std::array<LaneCoefficients, numChannels> laneCoefficients{};
    double delayPerPeriod = defaultStages * 0.5 * 44100.0; // stages / 2 × sampleRate
};
