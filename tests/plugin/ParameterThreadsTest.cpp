// Automation on one thread while the audio thread runs blocks that read the value
// smoothers: setValue never touches a smoother, so the ThreadSanitizer job sees no race,
// and every smoothed value stays inside its parameter's range.
#include "plugin/ParameterTestProcessor.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
constexpr int threadsBlockSize = 64;

// One block's worth of the audio thread's parameter work. Returns false when a smoothed
// value left its range.
bool runBlock(RavoParameters& parameters)
{
    parameters.updateSmoothers();
    bool inRange = true;
    for (auto* p : parameters.all)
    {
        if (auto* f = dynamic_cast<vortel::VortelParameterFloat*>(p))
        {
            const auto& range = f->getNormalisableRange();
            for (int i = 0; i < threadsBlockSize; ++i)
            {
                const auto v = f->valueSmoother.next();
                inRange =
                    inRange && std::isfinite(v) && v >= range.start - 1.0e-3f && v <= range.end + 1.0e-3f;
            }
        }
        else if (auto* b = dynamic_cast<vortel::VortelParameterBool*>(p))
        {
            for (int i = 0; i < threadsBlockSize; ++i)
            {
                const auto v = b->valueSmoother.next();
                inRange = inRange && v >= 0.0f && v <= 1.0f;
            }
        }
    }
    return inRange;
}

TEST(ParameterThreads, AutomationWhileTheAudioThreadReadsSmoothers)
{
    ravo::test::ParameterTestProcessor processor;
    processor.createRavoParameters();
    auto& parameters = processor.parameters;
    parameters.prepareSmoothers(48000.0);

    std::atomic<bool> audioDone{false};
    std::atomic<bool> allInRange{true};

    std::thread audio(
        [&]
        {
            for (int block = 0; block < 400; ++block)
                if (!runBlock(parameters))
                    allInRange = false;
            audioDone = true;
        });

    juce::Random random(1234);
    int rounds = 0;
    while (!audioDone.load() || rounds < 50)
    {
        for (auto* p : parameters.all)
            p->setValue(random.nextFloat());
        ++rounds;
    }
    audio.join();

    EXPECT_TRUE(allInRange.load());
    EXPECT_GE(processor.changes.load(), 50 * RavoParameters::count);

    // After the last hand-over every smoother settles on its parameter's value.
    runBlock(parameters);
    for (int i = 0; i < 20; ++i)
        runBlock(parameters);
    EXPECT_EQ(parameters.vcfFrequency->valueSmoother.next(), parameters.vcfFrequency->get());
    EXPECT_EQ(parameters.echoEnable->valueSmoother.next(), parameters.echoEnable->getValue());
}

TEST(ParameterThreads, BlockHandOverAllocatesNothing)
{
    ravo::test::ParameterTestProcessor processor;
    processor.createRavoParameters();
    auto& parameters = processor.parameters;
    parameters.prepareSmoothers(44100.0);
    for (auto* p : parameters.all)
        p->setValue(0.8f);

    ravo::test::AllocationCounter counter;
    counter.start();
    parameters.updateSmoothers();
    float sum = 0.0f;
    for (int i = 0; i < threadsBlockSize; ++i)
        sum += parameters.volume->valueSmoother.next() + parameters.hold->valueSmoother.next();
    counter.stop();

    EXPECT_TRUE(counter.clean());
    EXPECT_GT(sum, 0.0f);
}
} // namespace
