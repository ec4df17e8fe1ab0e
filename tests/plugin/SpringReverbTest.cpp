// The spring reverb: tone control, pre-delay, loading and reloading the response, its
// tail across reset, the squared mix law, long host blocks and its two worker threads.
#include "effects/SpringReverb.h"
#include "effects/dsp/EffectRamp.h"
#include "plugin/EffectTestSupport.h"
#include "support/AllocationCounter.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <set>
#include <string>

namespace
{
using ravo::test::EffectControls;
using ravo::test::StereoBuffer;

// Threads of this process. (The workers' name is longer than the 15 characters the
// system keeps, so they cannot be picked out by name.)
// The ids of this process's threads.
std::set<std::string> threadIds()
{
    std::set<std::string> ids;
    if (DIR* tasks = opendir("/proc/self/task"))
    {
        while (const dirent* entry = readdir(tasks))
            if (entry->d_name[0] != '.')
                ids.insert(entry->d_name);
        closedir(tasks);
    }
    return ids;
}

// How many of these threads still run once the kernel has removed the ones just joined,
// waiting for none past the limit of a hung test.
size_t threadsStillRunning(const std::set<std::string>& ids)
{
    const auto running = [&ids]
    {
        const auto now = threadIds();
        return static_cast<size_t>(
            std::count_if(ids.begin(), ids.end(), [&now](const auto& id) { return now.count(id) != 0; }));
    };
    const auto deadline = std::chrono::steady_clock::now() + ravo::test::hungTestLimit;
    auto count = running();
    while (count != 0 && std::chrono::steady_clock::now() < deadline)
    {
        juce::Thread::sleep(10);
        count = running();
    }
    return count;
}

std::vector<float> impulse(int numSamples)
{
    std::vector<float> x(static_cast<size_t>(numSamples), 0.0f);
    x[0] = 1.0f;
    return x;
}

// Wet gain and tone filters settled, so that outputs are comparable from the first sample.
void settle(SpringReverb& spring)
{
    jumpTo(spring.engine.wetGain, SpringReverb::engineWetGain);
    spring.reset();
}
} // namespace

TEST(SpringReverb, ConstructionSetsUpFor44k1AndTheFirstPrepareThereMakesThatResponse)
{
    SpringReverb spring;
    EXPECT_EQ(spring.engine.response, nullptr) << "nothing made before the host's rate is known";
    EXPECT_EQ(spring.engine.wetGain.target, SpringReverb::engineWetGain);
    EXPECT_EQ(spring.engine.wetGain.countdown, 441); // glides from 1 over the first blocks

    spring.prepare(44100.0, 512);
    EXPECT_TRUE(spring.engine.ready);
    ASSERT_NE(spring.engine.response, nullptr);
    EXPECT_EQ(spring.engine.response->processedBuffer.getNumSamples(), 264600);
    EXPECT_EQ(spring.engine.headBlockSize, 512);
    EXPECT_EQ(spring.engine.wetGain.countdown, 441) << "the glide from construction is kept";
}

TEST(SpringReverb, ToneSetsTheCutoffs)
{
    struct Case
    {
        float tone, lowPassHz, highPassHz;
    };
    const Case cases[] = {{0.0f, 1000.0f, 20.0f},
                          {0.25f, 10500.0f, 20.0f},
                          {0.5f, 20000.0f, 20.0f},
                          {0.75f, 20000.0f, 510.0f},
                          {1.0f, 20000.0f, 1000.0f}};

    SpringReverb spring;
    spring.prepare(48000.0, 512);
    for (const auto& c : cases)
    {
        spring.setTone(c.tone);
        spring.reset(); // ends the glides
        EXPECT_NEAR(spring.toneLowPass.getCutoff(), c.lowPassHz, 0.01f) << "tone " << c.tone;
        EXPECT_NEAR(spring.toneHighPass.getCutoff(), c.highPassHz, 0.01f) << "tone " << c.tone;
        EXPECT_EQ(spring.toneHighPass.getMode(), StateVariableFilter::highPass);
    }
}

TEST(SpringReverb, PreDelayDelaysByFractionalSamples)
{
    SpringReverb spring;
    spring.prepare(48000.0, 512);
    EXPECT_EQ(spring.preDelay.delay.steps, 4800);

    struct Case
    {
        float delay;
        int index;
        float first, second;
    };
    // The processor asks for v·0.5·rate samples: 500 ms at 48 kHz is 24000.
    const Case cases[] = {
        {0.0f, 0, 1.0f, 0.0f}, {2.5f, 2, 0.5f, 0.5f}, {1.0f * 0.5f * 48000.0f, 24000, 1.0f, 0.0f}};

    for (const auto& c : cases)
    {
        PreDelay delay;
        delay.delay.setTarget(c.delay);
        delay.delay.reset(48000.0, 0.1);
        auto left = impulse(24010), right = impulse(24010);
        delay.process(left.data(), right.data(), 24010);
        EXPECT_FLOAT_EQ(left[static_cast<size_t>(c.index)], c.first) << c.delay;
        EXPECT_FLOAT_EQ(right[static_cast<size_t>(c.index + 1)], c.second) << c.delay;
        EXPECT_FLOAT_EQ(ravo::test::peak(left, 0, left.size()), std::max(c.first, c.second));
    }
}

// Hosts prepare again on every change of rate, block size or bypass; only a new rate makes
// the response again. A block size the response was not made for still plays it, with
// the sound of a response made for that size.
TEST(SpringReverb, PrepareRemakesTheResponseOnlyWhenTheRateChanges)
{
    SpringReverb spring;
    spring.prepare(48000.0, 512);
    const auto* loaded = spring.engine.left.get();
    EXPECT_EQ(spring.engine.response->processedBuffer.getNumSamples(), 288000);

    for (const int block : {512, 256, 2048, 64, 2048})
    {
        SCOPED_TRACE(block);
        spring.prepare(48000.0, block);
        EXPECT_EQ(spring.engine.left.get(), loaded);
        EXPECT_EQ(spring.engine.headBlockSize, 512);
        EXPECT_EQ(spring.scratch.getNumSamples(), block);
    }

    SpringReverb madeFor2048;
    madeFor2048.prepare(48000.0, 2048);
    constexpr int length = 3 * 8192;
    StereoBuffer kept(ravo::test::whiteNoise(0.5f, length, 14)), made(kept);
    for (auto* reverb : {&spring, &madeFor2048})
    {
        reverb->setTone(0.5f);
        settle(*reverb);
    }
    EffectControls keptControls(1.0f), madeControls(1.0f);
    ravo::test::renderBlocks(spring, kept, keptControls, 2048);
    ravo::test::renderBlocks(madeFor2048, made, madeControls, 2048);
    const double level = ravo::test::rms(made.left, 0, length);
    ASSERT_GT(level, 1e-3);
    for (size_t i = 0; i < length; ++i)
    {
        ASSERT_NEAR(kept.left[i], made.left[i], 1e-4 * level) << i;
        ASSERT_NEAR(kept.right[i], made.right[i], 1e-4 * level) << i;
    }

    spring.prepare(44100.0, 256);
    EXPECT_NE(spring.engine.left.get(), loaded);
    EXPECT_EQ(spring.engine.headBlockSize, 256);
    EXPECT_EQ(spring.engine.response->processedBuffer.getNumSamples(), 264600);
    EXPECT_EQ(spring.engine.wetGain.peek(), SpringReverb::engineWetGain); // a reload jumps
}

// The response construction put off is made by the first prepare at its rate, for that
// prepare's block size.
TEST(SpringReverb, FirstPrepareAtTheConstructionRateMakesTheResponseForItsBlockSize)
{
    SpringReverb spring;
    spring.prepare(44100.0, 128);
    ASSERT_NE(spring.engine.response, nullptr);
    EXPECT_TRUE(spring.engine.ready);
    EXPECT_EQ(spring.engine.headBlockSize, 128);
    EXPECT_EQ(spring.blockSize, 128.0);
}

TEST(SpringReverb, WetPathCarriesTheSpringAndSurvivesReset)
{
    constexpr int length = 48000;
    SpringReverb spring;
    spring.prepare(48000.0, 512);
    spring.setTone(0.5f);
    settle(spring);
    EffectControls wet(1.0f);

    StereoBuffer first(impulse(length));
    ravo::test::renderBlocks(spring, first, wet);
    // Fully wet: the impulse itself is gone, the response's level remains.
    const double level = ravo::test::rms(first.left, 0, length);
    EXPECT_GT(level, 1e-4);
    EXPECT_TRUE(ravo::test::allFinite(first.left) && ravo::test::allFinite(first.right));
    EXPECT_GT(ravo::test::rms(first.right, 0, length), 1e-4);

    // reset clears the tone filters only: the tail goes on.
    spring.reset();
    StereoBuffer silence(std::vector<float>(4800, 0.0f));
    ravo::test::renderBlocks(spring, silence, wet);
    EXPECT_GT(ravo::test::rms(silence.left, 0, 4800), 0.1 * ravo::test::rms(first.left, length - 4800, 4800));
}

TEST(SpringReverb, MixFollowsTheSquaredLaw)
{
    constexpr int length = 4096;
    const auto input = ravo::test::whiteNoise(0.5f, length, 77);

    auto render = [&](float mixValue)
    {
        SpringReverb spring;
        spring.prepare(48000.0, 512);
        spring.setTone(0.3f);
        settle(spring);
        EffectControls controls(mixValue);
        StereoBuffer buffer(input);
        ravo::test::renderBlocks(spring, buffer, controls);
        return buffer;
    };

    const auto dryOnly = render(0.0f);
    const auto wetOnly = render(1.0f);
    const auto half = render(0.5f);

    for (size_t i = 0; i < length; ++i)
    {
        ASSERT_EQ(dryOnly.left[i], input[i]);
        ASSERT_NEAR(half.left[i], 0.25f * wetOnly.left[i] + 0.75f * input[i], 1e-6f) << i;
        ASSERT_NEAR(half.right[i], 0.25f * wetOnly.right[i] + 0.75f * input[i], 1e-6f) << i;
    }
}

TEST(SpringReverb, SwitchedOffLeavesTheBlockAndStateAlone)
{
    SpringReverb spring;
    spring.prepare(48000.0, 512);
    settle(spring);
    EffectControls off(1.0f, false);

    const auto input = ravo::test::whiteNoise(0.5f, 1024, 5);
    StereoBuffer buffer(input);
    const int writePosition = spring.preDelay.writePosition;
    ravo::test::renderBlocks(spring, buffer, off);

    EXPECT_EQ(buffer.left, input);
    EXPECT_EQ(spring.preDelay.writePosition, writePosition);
}

TEST(SpringReverb, HostBlockLongerThanPreparedIsTakenInSlices)
{
    // A host block beyond the prepared size used to overrun the scratch and work buffers.
    constexpr int length = 3000;
    const auto input = ravo::test::whiteNoise(0.5f, length, 9);

    SpringReverb slices, whole;
    for (auto* spring : {&slices, &whole})
    {
        spring->prepare(48000.0, 64);
        spring->setTone(0.7f);
        settle(*spring);
    }

    EffectControls slicesControls(0.8f), wholeControls(0.8f);
    StereoBuffer expected(input), actual(input);
    ravo::test::renderBlocks(slices, expected, slicesControls, 64);

    ravo::test::AllocationCounter counter;
    counter.start();
    whole.process(actual.left.data(), actual.right.data(), length, wholeControls.mix, wholeControls.enable);
    counter.stop();
    EXPECT_TRUE(counter.clean());

    EXPECT_EQ(whole.scratch.getNumSamples(), 64);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.right, expected.right);
}

TEST(SpringReverb, ProcessAllocatesNothing)
{
    SpringReverb spring;
    spring.prepare(48000.0, 256);
    spring.setTone(0.2f);
    spring.setPreDelay(1200.0f);
    EffectControls controls(0.6f);
    controls.enable.valueSmoother.setTarget(0.0f); // crossfading off while processing
    controls.enable.valueSmoother.setTarget(1.0f);

    StereoBuffer buffer(ravo::test::whiteNoise(0.5f, 20000, 3));
    ravo::test::AllocationCounter counter;
    counter.start();
    ravo::test::renderBlocks(spring, buffer, controls, 256);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";
}

TEST(SpringReverbThreads, ManyBlocksRunCleanAt64And512)
{
    for (const int block : {64, 512})
    {
        SCOPED_TRACE(block);
        SpringReverb spring;
        spring.prepare(48000.0, block);
        spring.setTone(0.4f);
        spring.setPreDelay(480.0f);
        EffectControls controls(0.7f);

        // Long enough for several tail jobs on both background threads.
        StereoBuffer buffer(ravo::test::whiteNoise(0.3f, 48000, 12));
        ravo::test::renderBlocks(spring, buffer, controls, block);
        EXPECT_TRUE(ravo::test::allFinite(buffer.left) && ravo::test::allFinite(buffer.right));
        EXPECT_GT(ravo::test::rms(buffer.left, 40000, 8000), 0.01);
    }
}

TEST(SpringReverbThreads, DestroyingTheSpringStopsBothBackgroundThreads)
{
    // A first spring built and destroyed lets any helper thread of the runtime (a
    // sanitizer's, the framework's) start before the threads are listed. Threads of the
    // runtime that end meanwhile do not count: only the threads the spring added do.
    {
        SpringReverb warmUp;
    }
    const auto before = threadIds();
    std::set<std::string> added;
    {
        SpringReverb spring;
        spring.prepare(96000.0, 128); // a reload replaces both threads
        for (const auto& id : threadIds())
            if (before.count(id) == 0)
                added.insert(id);
        EXPECT_EQ(added.size(), 2u);

        EffectControls controls(1.0f);
        StereoBuffer buffer(ravo::test::whiteNoise(0.3f, 20000, 1));
        ravo::test::renderBlocks(spring, buffer, controls, 128);
    }
    EXPECT_EQ(threadsStillRunning(added), 0u);
}
