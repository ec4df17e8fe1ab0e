// The convolution engine: the embedded recording, normalisation, resampling to the host
// rate, partition sizes and the audio-thread process.
#include "effects/convolution/ConvolverEngine.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Fills every channel with one value, so each channel's energy is frames × value² and a resampled
// level can be checked against a flat line.
juce::AudioBuffer<float> constantResponse(int channels, int frames, float value)
{
    juce::AudioBuffer<float> buffer(channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(ch), value, frames);
    return buffer;
}

// A unit impulse on both channels at frame 0: convolving it gives back the processed response at
// the start of the block.
juce::AudioBuffer<float> impulseBlock(int frames)
{
    juce::AudioBuffer<float> buffer(2, frames);
    buffer.clear();
    buffer.setSample(0, 0, 1.0f);
    buffer.setSample(1, 0, 1.0f);
    return buffer;
}
} // namespace

TEST(ConvolverEngine, EmbeddedRecordingLoadsNormalisedAndUnresampledAt48k)
{
    vortel::ConvolverEngine engine;
    // A gain of -1 asks for the automatic gain, which the tests below bound and derive from
    // energy.
    engine.loadEmbeddedImpulseResponse(48000.0, 512, -1.0f);

    ASSERT_TRUE(engine.ready);
    ASSERT_NE(engine.response, nullptr);
    const auto file = vortel::ConvolverEngine::decodeEmbeddedRecording();
    EXPECT_EQ(file.sampleRate, 48000.0);
    EXPECT_EQ(file.bitsPerSample, 24u);
    ASSERT_EQ(file.samples.getNumChannels(), 2);
    ASSERT_EQ(file.samples.getNumSamples(), 288000);

    // Energies as read set the automatic gain: the left channel's 1/√E.
    double energy[2] = {0.0, 0.0};
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 288000; ++i)
            energy[ch] += std::pow(static_cast<double>(file.samples.getSample(ch, i)), 2.0);
    // 1/√18.42 ≈ 0.2330, the gain expected below. The louder left channel sets it for both
    // channels, since the right's 15.80 alone would give about 0.2516.
    EXPECT_NEAR(energy[0], 18.42, 0.01);
    EXPECT_NEAR(energy[1], 15.80, 0.01);

    // 48 kHz: the recording scaled by one gain for both channels, unresampled and with
    // nothing trimmed from the end.
    const auto& processed = engine.response->processedBuffer;
    ASSERT_EQ(processed.getNumSamples(), 288000);
    int probe = 0; // the loudest early sample, where the ratio is exact to float rounding
    // Searches the first 4800 frames (0.1 s at 48 kHz) for the largest magnitude, so the ratio
    // below never divides by a sample near zero.
    for (int i = 0; i < 4800; ++i)
        if (std::abs(file.samples.getSample(0, i)) > std::abs(file.samples.getSample(0, probe)))
            probe = i;
    const float gain = processed.getSample(0, probe) / file.samples.getSample(0, probe);
    EXPECT_NEAR(gain, 0.2330f, 0.0005f);
    EXPECT_FLOAT_EQ(processed.getSample(1, probe) / file.samples.getSample(1, probe), gain);
    // Every 997th frame, across the whole length, must equal the one gain times the source within
    // 1e-6.
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 288000; i += 997)
            ASSERT_NEAR(processed.getSample(ch, i), gain * file.samples.getSample(ch, i), 1e-6f);
    EXPECT_EQ(engine.left->irLength, 288000);
    EXPECT_EQ(engine.right->irLength, 288000);
}

TEST(ConvolverEngine, ResamplesToTheHostRateKeepingLoudness)
{
    struct Case
    {
        double hostRate;
        int frames;
        float scale;
    };
    // Frame counts follow the rate ratio: 288000 × 44100/48000 = 264600, and 288000 × 2 = 576000.
    // The level scales by 48000 / host rate, so the sum of the samples stays the same: at 96 kHz,
    // 288000 × 0.25 = 576000 × 0.125.
    const Case cases[] = {{44100.0, 264600, 48000.0f / 44100.0f}, {96000.0, 576000, 0.5f}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hostRate);
        vortel::ConvolverEngine engine;
        const auto response = constantResponse(2, 288000, 0.25f);
        engine.loadImpulseResponse(response, 48000.0, c.hostRate, 512, 1.0f);

        ASSERT_EQ(engine.response->processedBuffer.getNumSamples(), c.frames);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_NEAR(engine.response->processedBuffer.getSample(ch, c.frames / 2), 0.25f * c.scale, 1e-5f);
    }
}

TEST(ConvolverEngine, ExplicitGainIsAppliedUnclampedAndAutomaticGainIsBounded)
{
    vortel::ConvolverEngine engine;
    // 0.5 × 3 = 1.5: an explicit gain above the automatic bound of 2 is kept as given.
    engine.loadImpulseResponse(constantResponse(2, 100, 0.5f), 48000.0, 48000.0, 64, 3.0f);
    EXPECT_FLOAT_EQ(engine.response->processedBuffer.getSample(0, 10), 1.5f);

    // A very quiet response would need more than 2: clamped.
    engine.loadImpulseResponse(constantResponse(2, 100, 0.001f), 48000.0, 48000.0, 64, -1.0f);
    // Energy 100 × 0.001² = 1e-4 would call for a gain of 1/√1e-4 = 100. Clamped to 2, the value
    // 0.001 becomes 0.002.
    EXPECT_FLOAT_EQ(engine.response->processedBuffer.getSample(0, 10), 0.002f);

    // Energies 1 and 4: the louder channel's 1/√E = 0.5 scales both.
    auto uneven = constantResponse(2, 100, 0.1f);
    juce::FloatVectorOperations::fill(uneven.getWritePointer(1), 0.2f, 100);
    engine.loadImpulseResponse(uneven, 48000.0, 48000.0, 64, -1.0f);
    // One gain for both channels: 0.1 becomes 0.05 and 0.2 becomes 0.1.
    EXPECT_NEAR(engine.response->processedBuffer.getSample(0, 10), 0.05f, 1e-6f);
    EXPECT_NEAR(engine.response->processedBuffer.getSample(1, 10), 0.1f, 1e-6f);
}

TEST(ConvolverEngine, BlockSizeChoosesThePartitions)
{
    struct Case
    {
        int blockSize, head, tail;
    };
    // The head partition is the block size rounded up to a power of two (480 gives 512). An
    // unknown size (-1) gives 128, and 0 or 1 gives 1. The tail stays 8192 until the head reaches
    // 8192, then it is twice the head.
    const Case cases[] = {{512, 512, 8192}, {480, 512, 8192}, {4096, 4096, 8192}, {8192, 8192, 16384},
                          {-1, 128, 8192},  {0, 1, 8192},     {1, 1, 8192}};
    const auto response = constantResponse(2, 64, 0.1f);

    for (const auto& c : cases)
    {
        vortel::ConvolverEngine engine;
        engine.loadImpulseResponse(response, 48000.0, 48000.0, c.blockSize, 1.0f);
        EXPECT_EQ(engine.headBlockSize, c.head) << "block " << c.blockSize;
        EXPECT_EQ(engine.tailBlockSize, c.tail) << "block " << c.blockSize;
        EXPECT_EQ(engine.left->headBlockSize, c.head) << "block " << c.blockSize;
        // The work buffer must hold at least one frame more than the block. For non-positive sizes
        // no bound is asserted.
        if (c.blockSize > 0)
            EXPECT_GE(engine.workBuffer.getNumSamples(), c.blockSize + 1);
    }
}

TEST(ConvolverEngine, MonoResponseFeedsBothChannels)
{
    juce::AudioBuffer<float> mono(1, 3);
    mono.setSample(0, 0, 0.5f);
    mono.setSample(0, 1, -0.25f);
    mono.setSample(0, 2, 0.125f);

    vortel::ConvolverEngine engine;
    // The single channel feeds both convolvers. The impulse therefore returns the three taps on
    // each output channel, followed by silence from frame 3 on.
    engine.loadImpulseResponse(mono, 48000.0, 48000.0, 16, 1.0f);
    ASSERT_TRUE(engine.ready);

    auto block = impulseBlock(16);
    engine.process(block, 16);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_NEAR(block.getSample(ch, 0), 0.5f, 1e-6f);
        EXPECT_NEAR(block.getSample(ch, 1), -0.25f, 1e-6f);
        EXPECT_NEAR(block.getSample(ch, 2), 0.125f, 1e-6f);
        EXPECT_NEAR(block.getSample(ch, 3), 0.0f, 1e-6f);
    }
}

TEST(ConvolverEngine, ProcessScalesByTheWetGainAndPassesThroughWithoutAResponse)
{
    vortel::ConvolverEngine engine;

    // Nothing loaded: the block stays as it came.
    auto untouched = impulseBlock(8);
    // With nothing loaded, process leaves the impulse at 1.
    engine.process(untouched, 8);
    EXPECT_EQ(untouched.getSample(0, 0), 1.0f);

    // A silent response: convolvers uninitialised, the input passes scaled by the wet gain.
    engine.loadImpulseResponse(constantResponse(2, 50, 0.0f), 48000.0, 48000.0, 8, 1.0f);
    ASSERT_TRUE(engine.ready);
    // The target is set before reset, and the test relies on this for the first sample to be
    // exactly 0.5, with no ramp from an earlier value.
    engine.wetGain.setTarget(0.5f);
    engine.wetGain.reset(48000.0, 0.01);
    auto passed = impulseBlock(8);
    engine.process(passed, 8);
    EXPECT_FLOAT_EQ(passed.getSample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(passed.getSample(1, 0), 0.5f);
}

TEST(ConvolverEngine, ProcessAllocatesNothingAndTakesLongBlocksInSlices)
{
    vortel::ConvolverEngine engine;
    juce::AudioBuffer<float> response(2, 20000);
    juce::Random random(4);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 20000; ++i)
            response.setSample(ch, i, (random.nextFloat() - 0.5f) * std::exp(-i / 4000.0f));
    engine.loadImpulseResponse(response, 48000.0, 48000.0, 64, 1.0f);

    // One block of 1000 against the same input in prepared-size blocks of 64.
    juce::AudioBuffer<float> input(2, 1000);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 1000; ++i)
            input.setSample(ch, i, random.nextFloat() - 0.5f);

    juce::AudioBuffer<float> whole(input);
    // Counts allocations only around one call of 1000 frames on an engine prepared for blocks of
    // 64; clean() must find none.
    ravo::test::AllocationCounter counter;
    counter.start();
    engine.process(whole, 1000);
    counter.stop();
    EXPECT_TRUE(counter.clean());

    vortel::ConvolverEngine twin;
    twin.loadImpulseResponse(response, 48000.0, 48000.0, 64, 1.0f);
    juce::AudioBuffer<float> slice(2, 64);
    // The twin takes the same input in slices of 64, the last one 1000 − 15 × 64 = 40 frames. Its
    // output must match the single call within 1e-6, so the engine's own slicing of a long block
    // changes nothing.
    for (int start = 0; start < 1000; start += 64)
    {
        const int n = std::min(64, 1000 - start);
        for (int ch = 0; ch < 2; ++ch)
            slice.copyFrom(ch, 0, input, ch, start, n);
        twin.process(slice, n);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(whole.getSample(ch, start + i), slice.getSample(ch, i), 1e-6f) << start + i;
    }
}
