// The bucket-brigade chorus: the delay sweep each mode and model produces (rate, range,
// stereo phase), heard as sidebands of a sine, the product configuration, the rate law,
// the output limit and the line's clock-following stages.
#include "effects/BbdChorus.h"
#include "effects/PinkNoise.h"
#include "support/AllocationCounter.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include <unistd.h>

namespace
{
constexpr double pi = 3.141592653589793;
constexpr double sampleRate = 48000.0;
constexpr double probeHz = 1000.0;
constexpr int window = 48; // one period of the probe: one delay reading per millisecond

void prepareForProduct(BbdChorus& chorus, double rate = sampleRate)
{
    chorus.prepare(rate, 512);
    chorus.configureForProduct(rate);
}

// The chorus delay of each channel over time, in seconds (up to a constant offset), read
// from the phase of a 1 kHz sine at its output, one reading per probe period.
struct DelayTrack
{
    std::vector<double> left, right;
};

DelayTrack trackDelay(BbdChorus& chorus, double seconds)
{
    const auto total = (int) (seconds * sampleRate) / window * window;
    DelayTrack track;
    double sinL = 0, cosL = 0, sinR = 0, cosR = 0;
    double lastL = 0, lastR = 0;
    double unwrapL = 0, unwrapR = 0;
    bool first = true;

    auto unwrap = [](double phase, double& last, double& accumulated, bool isFirst)
    {
        if (!isFirst)
        {
            auto d = phase - last;
            while (d > pi)
                d -= 2.0 * pi;
            while (d < -pi)
                d += 2.0 * pi;
            accumulated += d;
        }
        else
        {
            accumulated = phase;
        }
        last = phase;
        return accumulated;
    };

    for (int n = 0; n < total; ++n)
    {
        const auto phase = 2.0 * pi * probeHz * n / sampleRate;
        const auto x = (float) (0.25 * std::sin(phase));
        const auto yL = chorus.processSample(0, x);
        const auto yR = chorus.processSample(1, x);
        sinL += yL * std::sin(phase);
        cosL += yL * std::cos(phase);
        sinR += yR * std::sin(phase);
        cosR += yR * std::cos(phase);

        if ((n + 1) % window == 0)
        {
            // y ≈ a sin (ωn − φ): φ = atan2 (−Σ y cos, Σ y sin); delay = φ / ω.
            const auto phiL = unwrap(std::atan2(-cosL, sinL), lastL, unwrapL, first);
            const auto phiR = unwrap(std::atan2(-cosR, sinR), lastR, unwrapR, first);
            first = false;
            track.left.push_back(phiL / (2.0 * pi * probeHz));
            track.right.push_back(phiR / (2.0 * pi * probeHz));
            sinL = cosL = sinR = cosR = 0;
        }
    }
    return track;
}

struct Sweep
{
    double periodSeconds;
    double rangeSeconds;
};

// Period (from upward crossings of the mid level) and peak-to-peak range of a delay track,
// skipping its first readings while the filters settle.
Sweep measureSweep(const std::vector<double>& d, int skip)
{
    const auto [lo, hi] = std::minmax_element(d.begin() + skip, d.end());
    const auto mid = (*lo + *hi) / 2.0;
    std::vector<double> crossings;
    for (size_t i = (size_t) skip + 1; i < d.size(); ++i)
        if (d[i - 1] < mid && d[i] >= mid)
            crossings.push_back((double) (i - 1) + (mid - d[i - 1]) / (d[i] - d[i - 1]));

    const auto readingSeconds = window / sampleRate;
    const auto period = crossings.size() >= 2 ? (crossings.back() - crossings.front()) /
                                                    (double) (crossings.size() - 1) * readingSeconds
                                              : 0.0;
    return {period, *hi - *lo};
}

double correlation(const std::vector<double>& a, const std::vector<double>& b, int skip)
{
    double ma = 0, mb = 0;
    const auto n = (double) (a.size() - (size_t) skip);
    for (size_t i = (size_t) skip; i < a.size(); ++i)
    {
        ma += a[i];
        mb += b[i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = (size_t) skip; i < a.size(); ++i)
    {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    return ab / std::sqrt(aa * bb);
}

// The widths at which the line works out its controls: one clock at a time always, then
// every wider one this build and processor offer.
std::vector<int> controlWidths()
{
    std::vector<int> widths;
    for (int lanes = 1; lanes <= BbdLine::widestControlLanes(); lanes *= 2)
        widths.push_back(lanes);
    return widths;
}

// Puts the line's choice of width back as it was.
struct ScopedControlWidth
{
    const int lanes = BbdLine::controlLanes();
    ~ScopedControlWidth() { BbdLine::forTestsUseControlLanes(lanes); }
};

std::uint32_t bitsOf(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

struct SweepCase
{
    int mode, model;
    float rate;   // "Chorus Rate" 0..1
    double lfoHz; // expected sweep rate
    double minDelay, maxDelay;
    bool inPhase; // both channels sweep together, else half a turn apart
};
} // namespace

TEST(BbdChorus, EachModeAndModelSweepsTheDelayAtItsRateOverItsRange)
{
    const SweepCase cases[] = {
        // clang-format off
        {BbdChorus::modeI, BbdChorus::modelR6, 0.5f, 0.4, 0.00166, 0.00535, false},
        {BbdChorus::modeI, BbdChorus::modelR60, 0.5f, 0.513, 0.00166, 0.00535, false},
        {BbdChorus::modeII, BbdChorus::modelR6, 0.5f, 0.67, 0.00166, 0.00535, false},
        {BbdChorus::modeII, BbdChorus::modelR60, 0.5f, 0.863, 0.00166, 0.00535, false},
        {BbdChorus::modeIAndII, BbdChorus::modelR6, 0.5f, 8.06, 0.0033, 0.0037, true},
        {BbdChorus::modeIAndII, BbdChorus::modelR60, 0.5f, 9.75, 0.0033, 0.0037, true},
        {BbdChorus::modeI, BbdChorus::modelR6, 1.0f, 1.6, 0.00166, 0.00535, false},        // factor 4
        {BbdChorus::modeIAndII, BbdChorus::modelR60, 0.25f, 5.3625, 0.0033, 0.0037, true}, // factor 0.55
        // clang-format on
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " model " << c.model << " rate " << c.rate);
        BbdChorus chorus;
        prepareForProduct(chorus);
        chorus.setMode(c.mode);
        chorus.setModel(c.model);
        chorus.setRate(c.rate);
        chorus.reset();

        const auto seconds = std::max(1.0, 3.5 / c.lfoHz) + 0.1;
        const auto track = trackDelay(chorus, seconds);
        const auto skip = 100; // 100 ms
        const auto left = measureSweep(track.left, skip);
        const auto right = measureSweep(track.right, skip);

        EXPECT_NEAR(left.periodSeconds, 1.0 / c.lfoHz, 0.01 / c.lfoHz);
        EXPECT_NEAR(right.periodSeconds, 1.0 / c.lfoHz, 0.01 / c.lfoHz);
        // The reconstruction filter follows the clock, so its own small delay (tens of
        // microseconds) grows with the bucket delay and widens the measured sweep a little.
        EXPECT_NEAR(left.rangeSeconds, c.maxDelay - c.minDelay, 0.00005);
        EXPECT_NEAR(right.rangeSeconds, c.maxDelay - c.minDelay, 0.00005);

        const auto r = correlation(track.left, track.right, skip);
        if (c.inPhase)
            EXPECT_GT(r, 0.999);
        else
            EXPECT_LT(r, -0.9);
    }
}

TEST(BbdChorus, ModesShowSidebandsAtTheirModelsLfoRate)
{
    struct Case
    {
        int model;
        double lfoHz;
    };
    for (const auto& c : {Case{BbdChorus::modelR6, 8.06}, Case{BbdChorus::modelR60, 9.75}})
    {
        SCOPED_TRACE(testing::Message() << "model " << c.model);
        BbdChorus chorus;
        prepareForProduct(chorus);
        chorus.setMode(BbdChorus::modeIAndII);
        chorus.setModel(c.model);
        chorus.reset();

        constexpr int order = 17;
        constexpr int size = 1 << order;
        for (int n = 0; n < 4800; ++n)
            chorus.processSample(0, (float) (0.25 * std::sin(2.0 * pi * probeHz * n / sampleRate)));

        std::vector<float> spectrum((size_t) size * 2, 0.0f);
        for (int n = 0; n < size; ++n)
            spectrum[(size_t) n] = chorus.processSample(
                0, (float) (0.25 * std::sin(2.0 * pi * probeHz * (n + 4800) / sampleRate)));
        juce::dsp::WindowingFunction<float> hann((size_t) size, juce::dsp::WindowingFunction<float>::hann,
                                                 false);
        hann.multiplyWithWindowingTable(spectrum.data(), (size_t) size);
        juce::dsp::FFT(order).performFrequencyOnlyForwardTransform(spectrum.data());

        // Strongest component between 3 and 15 Hz above the carrier.
        const auto binHz = sampleRate / size;
        const auto from = (int) ((probeHz + 3.0) / binHz), to = (int) ((probeHz + 15.0) / binHz);
        int best = from;
        for (int k = from; k <= to; ++k)
            if (spectrum[(size_t) k] > spectrum[(size_t) best])
                best = k;

        EXPECT_NEAR(best * binHz - probeHz, c.lfoHz, 1.5 * binHz);
        const auto carrier = spectrum[(size_t) std::lround(probeHz / binHz)];
        EXPECT_GT(spectrum[(size_t) best], 0.3f * carrier); // a clearly audible modulation
    }
}

TEST(BbdChorus, ProductConfigurationHoldsAcrossResetAndSetsBothStageCounts)
{
    BbdChorus chorus;
    EXPECT_EQ(chorus.getStages(), 512);
    prepareForProduct(chorus);

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "after configuring" : "after reset");
        EXPECT_EQ(chorus.getStages(), 256);
        EXPECT_EQ(chorus.getLine().getStages(), 256);
        EXPECT_FLOAT_EQ(chorus.getStereoPhase(), 2.0f); // two quarter turns
        EXPECT_EQ(chorus.getDepth(), 0.5f);
        EXPECT_EQ(chorus.getOutputLowPass1().getCutoff(), 6020.0f);
        EXPECT_NEAR(chorus.getLine().getClock(), 256.0 / 0.0066, 1.0e-6);
        chorus.reset();
    }
}

TEST(BbdChorus, OutputLowPassesKeepBelowHalfTheRate)
{
    struct Case
    {
        double rate;
        float first, second; // effective corners of the two output low-passes
    };
    const Case cases[] = {
        // clang-format off
        {48000.0, 6020.0f, 14500.0f},
        {44100.0, 6020.0f, 14500.0f},
        {22050.0, 6020.0f, 11024.0f},
        {11025.0, 5511.5f, 5511.5f},
        // clang-format on
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz");
        BbdChorus chorus;
        prepareForProduct(chorus, c.rate);
        EXPECT_FLOAT_EQ(chorus.getOutputLowPass1().getEffectiveCutoff(), c.first);
        EXPECT_FLOAT_EQ(chorus.getOutputLowPass2().getEffectiveCutoff(), c.second);
    }
}

TEST(BbdChorus, RateParameterMapsToTheLfoRateFactor)
{
    BbdChorus chorus;
    const std::pair<float, float> cases[] = {
        {0.0f, 0.1f}, {0.25f, 0.55f}, {0.5f, 1.0f}, {0.75f, 2.5f}, {1.0f, 4.0f}};
    for (const auto& [v, factor] : cases)
    {
        chorus.setRate(v);
        EXPECT_FLOAT_EQ(chorus.getRateFactor(), factor) << v;
    }
    // The new rate is taken up at the next sample.
    chorus.setRate(1.0f);
    chorus.processSample(0, 0.0f);
    EXPECT_FLOAT_EQ(chorus.getLfoRate(), 1.6f);
}

TEST(BbdChorus, FullScaleInputIsLimitedBeforeTheOutputGain)
{
    BbdChorus chorus;
    prepareForProduct(chorus);
    const auto outputGain = (float) std::pow(10.0, 0.15);
    float peak = 0.0f;
    for (int n = 0; n < 48000; ++n)
    {
        const auto x = (float) (100.0 * std::sin(2.0 * pi * 200.0 * n / sampleRate));
        for (int channel = 0; channel < 2; ++channel)
        {
            const auto y = chorus.processSample(channel, x);
            ASSERT_TRUE(std::isfinite(y));
            peak = std::max(peak, std::abs(y));
        }
    }
    EXPECT_LT(peak, outputGain);
    EXPECT_GT(peak, 0.9f * outputGain); // the limiter, not the filters, sets the ceiling
}

TEST(BbdChorus, LineFiltersAndHoldFollowTheClock)
{
    struct Case
    {
        double clock;
        float cutoff;
        int hold;
        float delaySamples;
    };
    // 256 stages at 48 kHz: delay = 256 / (2 clock); cutoff 0.675 clock within 20 .. 23520 Hz;
    // hold = floor (48000 / clock) within 1 .. 100 while the clock is below the rate.
    const Case cases[] = {
        {24000.0, 16200.0f, 2, 256.0f}, {38787.88, 23520.0f, 1, 158.4f}, {96000.0, 23520.0f, 1, 64.0f},
        {12000.0, 8100.0f, 4, 512.0f},  {20.0, 20.0f, 100, 192001.0f}, // 6.4 s would not fit: the longest
                                                                       // delay instead
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "clock " << c.clock);
        BbdLine line;
        line.prepare(sampleRate);
        line.setStages(256);
        line.setClock(c.clock);
        line.process(1);
        EXPECT_NEAR(line.getFilterCutoff(), c.cutoff, 0.01f * c.cutoff);
        EXPECT_EQ(line.getHoldLength(1), c.hold);
        EXPECT_NEAR(line.getDelaySamples(1), c.delaySamples, 0.01f);
    }
}

TEST(BbdChorus, LaneControlsAreTheSameAtEveryWidthBitForBit)
{
    // Chunks of every length from 16 down to 1, so that each wider form leaves tails to the
    // narrower ones, of clocks that reach every limit of the law: delays beyond the line and
    // below a sample, cutoffs at both ends, holds of 1 to 100 samples, the clock at the rate
    // and at a hundredth of it, and stretches where the cutoff stays at its upper limit or
    // on one value, in all lanes or in some. Every width must give what the plain loop gives.
    const ScopedControlWidth restore;
    for (const double rate : {22050.0, 48000.0, 96000.0})
        for (const int stages : {256, 512})
        {
            std::vector<double> clocks;
            for (int i = 0; i < 600; ++i)
                clocks.push_back(10.0 * std::pow(2.0, 0.04 * i)); // 10 Hz to 170 MHz
            for (const double special : {rate, rate / 100.0, 0.5 * rate, 1.0e9, 1.0})
                clocks.insert(clocks.end(), 5, special);
            for (int i = 0; i < 40; ++i) // the upper limit in some lanes only
                clocks.push_back(i % 3 == 0 ? 0.2 * rate : 4.0 * rate);
            juce::Random random(stages);
            for (int i = 0; i < 400; ++i)
                clocks.push_back(rate * std::pow(10.0, random.nextDouble() * 3.0 - 2.0));

            std::vector<std::vector<std::uint32_t>> results;
            for (const int lanes : controlWidths())
            {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, " << stages << " stages, " << lanes << " lanes");
                BbdLine::forTestsUseControlLanes(lanes);
                ASSERT_EQ(BbdLine::controlLanes(), lanes);
                BbdLine line;
                line.prepare(rate);
                line.setStages(stages);
                std::vector<std::uint32_t> bits;
                for (size_t start = 0, round = 0; start < clocks.size(); ++round)
                {
                    const int count =
                        std::min(16 - static_cast<int>(round % 16), static_cast<int>(clocks.size() - start));
                    for (const int channel : {0, 1})
                    {
                        BbdLine::LaneChunk chunk;
                        line.laneControlsFor(channel, clocks.data() + start, count, chunk);
                        for (size_t i = 0; i < static_cast<size_t>(count); ++i)
                        {
                            const auto& control = chunk.controls[i];
                            for (const float h : control.h)
                                bits.push_back(bitsOf(h));
                            bits.push_back(bitsOf(control.g));
                            bits.push_back(bitsOf(control.delaySamples));
                            bits.push_back(static_cast<std::uint32_t>(control.holdLength));
                            bits.push_back(bitsOf(chunk.cutoffs[i]));
                            EXPECT_EQ(chunk.clocks[i], clocks[start + i]);
                        }
                        EXPECT_EQ(line.getClock(), clocks[start + static_cast<size_t>(count) - 1]);
                        bits.push_back(bitsOf(line.getFilterCutoff()));
                    }
                    start += static_cast<size_t>(count);
                }
                results.push_back(bits);
                ASSERT_EQ(results.back().size(), results.front().size());
                for (size_t i = 0; i < bits.size(); ++i)
                    ASSERT_EQ(results.back()[i], results.front()[i]) << "value " << i;
            }
        }
}

TEST(BbdChorus, SilenceStaysSilentAndProcessingAllocatesNothing)
{
    BbdChorus chorus;
    prepareForProduct(chorus);
    chorus.setMode(BbdChorus::modeIAndII);

    ravo::test::AllocationCounter counter;
    counter.start();
    float energy = 0.0f;
    for (int n = 0; n < 4096; ++n)
        for (int channel = 0; channel < 2; ++channel)
            energy += std::abs(chorus.processSample(channel, 0.0f));
    counter.stop();

    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";
    EXPECT_EQ(energy, 0.0f);
}

// The process's resident memory in megabytes.
double residentMegabytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

TEST(BbdChorus, ANewLineTouchesNoDelayMemoryAndAResetOneSoundsLikeANewOne)
{
    // Each line's delay memory is 2 MB; sixteen prepared and reset choruses that have not
    // played hold almost none of it.
    const double before = residentMegabytes();
    std::vector<std::unique_ptr<BbdChorus>> idle;
    for (int i = 0; i < 16; ++i)
    {
        idle.push_back(std::make_unique<BbdChorus>());
        prepareForProduct(*idle.back());
        idle.back()->reset();
    }
    EXPECT_LT(residentMegabytes() - before, 8.0) << "sixteen lines would make 32 MB resident if cleared";

    // A chorus that played and was reset has forgotten everything it held.
    BbdChorus played, fresh;
    for (auto* chorus : {&played, &fresh})
    {
        prepareForProduct(*chorus);
        chorus->setMode(BbdChorus::modeIAndII);
    }
    juce::Random random(3);
    for (int n = 0; n < 48000; ++n)
        for (int channel = 0; channel < 2; ++channel)
            played.processSample(channel, random.nextFloat() * 2.0f - 1.0f);
    played.reset();
    fresh.reset();
    for (int n = 0; n < 48000; ++n)
    {
        const float x = std::sin(0.01f * static_cast<float>(n));
        for (int channel = 0; channel < 2; ++channel)
            ASSERT_EQ(played.processSample(channel, x), fresh.processSample(channel, x)) << "sample " << n;
    }
}

TEST(BbdChorus, BlockProcessingMatchesSampleBySampleBitForBit)
{
    // Block sizes around the internal slice size (and one shorter than the stages of the
    // pipelined path), every mode and model, a rate change between blocks, and the rates
    // where the line's cutoff and hold limits take turns.
    const int blockSizes[] = {1, 5, 63, 64, 65, 200, 1024};
    constexpr int numSizes = static_cast<int>(std::size(blockSizes));
    const double rates[] = {22050.0, 48000.0, 96000.0};
    for (const double rate : rates)
        for (int mode = 0; mode < 3; ++mode)
        {
            BbdChorus byBlock, bySample;
            for (auto* chorus : {&byBlock, &bySample})
            {
                prepareForProduct(*chorus, rate);
                chorus->setMode(mode);
                chorus->setModel(mode == 1 ? BbdChorus::modelR60 : BbdChorus::modelR6);
            }

            juce::Random random(mode + 7);
            std::vector<float> inLeft(1024), inRight(1024), outLeft(1024), outRight(1024);
            ravo::test::AllocationCounter counter;
            for (int round = 0; round < 2 * numSizes; ++round)
            {
                const int n = blockSizes[round % numSizes];
                for (int i = 0; i < n; ++i)
                {
                    inLeft[(size_t) i] = random.nextFloat() * 2.0f - 1.0f;
                    inRight[(size_t) i] = std::sin(0.01f * (float) (round * 1024 + i));
                }
                if (round == numSizes)
                    for (auto* chorus : {&byBlock, &bySample})
                        chorus->setRate(0.9f);

                counter.start();
                byBlock.processBlock(inLeft.data(), inRight.data(), outLeft.data(), outRight.data(), n);
                counter.stop();
                for (int i = 0; i < n; ++i)
                {
                    const float left = bySample.processSample(0, inLeft[(size_t) i]);
                    const float right = bySample.processSample(1, inRight[(size_t) i]);
                    ASSERT_EQ(left, outLeft[(size_t) i])
                        << rate << " Hz, mode " << mode << ", round " << round << ", sample " << i;
                    ASSERT_EQ(right, outRight[(size_t) i])
                        << rate << " Hz, mode " << mode << ", round " << round << ", sample " << i;
                }
            }
            EXPECT_TRUE(counter.clean());
            EXPECT_EQ(byBlock.getLine().getClock(), bySample.getLine().getClock());
            EXPECT_EQ(byBlock.getLine().getFilterCutoff(), bySample.getLine().getFilterCutoff());
        }
}

TEST(BbdChorus, FastFormulasStayWithin100DbOfTheExactOnes)
{
    // Ten seconds through every mode and model, the rate moved between them, of hiss, a
    // gliding tone and full-scale bursts that drive the limit, through a chorus on the
    // fast formulas and one on the exact ones: in every stretch the difference stays
    // below -100 dB of the wet signal.
    struct Stretch
    {
        int mode, model;
        float rate;
    };
    const Stretch stretches[] = {
        // clang-format off
        {BbdChorus::modeI, BbdChorus::modelR6, 0.5f},     {BbdChorus::modeI, BbdChorus::modelR60, 1.0f},
        {BbdChorus::modeII, BbdChorus::modelR6, 0.25f},   {BbdChorus::modeII, BbdChorus::modelR60, 0.75f},
        {BbdChorus::modeIAndII, BbdChorus::modelR6, 1.0f}, {BbdChorus::modeIAndII, BbdChorus::modelR60, 0.5f},
        // clang-format on
    };
    constexpr int stretchCount = static_cast<int>(std::size(stretches));
    constexpr int block = 256;

    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        BbdChorus fast, exact;
        for (auto* chorus : {&fast, &exact})
            prepareForProduct(*chorus, rate);
        exact.setExactFormulas(true);
        ASSERT_FALSE(fast.usesExactFormulas());

        PinkNoise hiss;
        hiss.setSeed(5);
        const int stretchBlocks = static_cast<int>(10.0 * rate / block) / stretchCount;
        std::vector<float> in(block), fastL(block), fastR(block), exactL(block), exactR(block);
        double phase = 0.0;
        int n = 0;
        for (int s = 0; s < stretchCount; ++s)
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, mode " << stretches[s].mode << ", model "
                                            << stretches[s].model << ", rate " << stretches[s].rate);
            for (auto* chorus : {&fast, &exact})
            {
                chorus->setMode(stretches[s].mode);
                chorus->setModel(stretches[s].model);
                chorus->setRate(stretches[s].rate);
            }

            double signal = 0.0, difference = 0.0;
            for (int b = 0; b < stretchBlocks; ++b)
            {
                hiss.fill(in.data(), block);
                for (int i = 0; i < block; ++i, ++n)
                {
                    const double seconds = n / rate;
                    phase += 2.0 * pi * (300.0 + 150.0 * seconds * seconds) / rate;
                    const bool burst = b % 200 < 10;
                    in[(size_t) i] =
                        in[(size_t) i] * 0.01f + (float) ((burst ? 3.0 : 0.25) * std::sin(phase));
                }
                fast.processBlock(in.data(), in.data(), fastL.data(), fastR.data(), block);
                exact.processBlock(in.data(), in.data(), exactL.data(), exactR.data(), block);
                for (size_t i = 0; i < (size_t) block; ++i)
                {
                    signal += (double) exactL[i] * exactL[i] + (double) exactR[i] * exactR[i];
                    const double dl = (double) fastL[i] - exactL[i], dr = (double) fastR[i] - exactR[i];
                    difference += dl * dl + dr * dr;
                }
            }
            ASSERT_GT(signal, 0.0);
            const double db = 10.0 * std::log10(difference / signal + 1e-300);
            EXPECT_LT(db, -100.0);
            std::printf("    %g Hz, mode %d, model %d, rate %.2f: difference %.1f dB\n", rate,
                        stretches[s].mode, stretches[s].model, (double) stretches[s].rate, db);
        }
    }
}

TEST(BbdChorus, FastFormulasKeepTheirRecordedOutputBitForBit)
{
    // The fast formulas' output is a fixed function of the input: work that only makes
    // them cheaper must leave every bit of it. Each rate runs every mode and model with
    // the rate moved between them, the amplitude ramps of a mode change included, on
    // hiss and a tone with full-scale bursts; a digest of the output's bits is compared
    // with the one recorded.
    struct Recorded
    {
        double rate;
        std::uint64_t digest;
    };
    const Recorded recorded[] = {
        {44100.0, 0xfd5fb0f5bcf90d72ull},
        {48000.0, 0xccf6551337cfdb6eull},
        {96000.0, 0xf671566031afb816ull},
    };
    constexpr int block = 256;
    // Every width of the line's control loops gives the recorded output.
    const ScopedControlWidth restore;
    for (const int lanes : controlWidths())
        for (const auto& r : recorded)
        {
            BbdLine::forTestsUseControlLanes(lanes);
            BbdChorus chorus;
            prepareForProduct(chorus, r.rate);
            PinkNoise hiss;
            hiss.setSeed(11);
            std::vector<float> in(block), outL(block), outR(block);
            std::uint64_t digest = 0xcbf29ce484222325ull;
            int n = 0;
            for (int stretch = 0; stretch < 12; ++stretch)
            {
                chorus.setMode(stretch % 3);
                chorus.setModel((stretch / 3) % 2);
                chorus.setRate(0.15f * (float) (stretch % 7));
                for (int b = 0; b < 40; ++b)
                {
                    hiss.fill(in.data(), block);
                    for (int i = 0; i < block; ++i, ++n)
                        in[(size_t) i] =
                            in[(size_t) i] * 0.05f +
                            (float) ((b % 13 < 2 ? 2.5 : 0.3) * std::sin(0.037 * n + 1e-6 * n * n));
                    // Uneven slices, as a host may hand them.
                    const int split = 17 + 11 * (b % 5);
                    chorus.processBlock(in.data(), in.data(), outL.data(), outR.data(), split);
                    chorus.processBlock(in.data() + split, in.data() + split, outL.data() + split,
                                        outR.data() + split, block - split);
                    for (size_t i = 0; i < (size_t) block; ++i)
                        for (const float v : {outL[i], outR[i]})
                        {
                            std::uint32_t bits;
                            std::memcpy(&bits, &v, sizeof(bits));
                            digest = (digest ^ bits) * 0x100000001b3ull;
                        }
                }
            }
            std::printf("    %g Hz, %d lanes: digest 0x%016llxull\n", r.rate, lanes,
                        (unsigned long long) digest);
            EXPECT_EQ(digest, r.digest) << r.rate << " Hz, " << lanes << " lanes";
        }
}

TEST(BbdChorus, FastSoftLimitFollowsTheArctangent)
{
    // The polynomial arctangent against the library's over the whole range, small
    // signals, both knees of its reduction and far into the limit.
    double worst = 0.0;
    for (int i = -200000; i <= 200000; ++i)
    {
        const float x = (float) i * 1.0e-4f * (float) std::abs(i) * 1.0e-3f; // up to ±2000, dense near 0
        const float exact = BbdLine::softLimit(x);
        const float fast = BbdLine::fastSoftLimit(x);
        ASSERT_EQ(std::signbit(fast), std::signbit(exact)) << x;
        worst = std::max(worst, std::abs((double) fast - exact) / std::max(std::abs((double) exact), 1e-30));
    }
    EXPECT_LT(worst, 3.0e-7);
}
