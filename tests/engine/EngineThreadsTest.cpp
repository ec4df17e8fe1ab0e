#include "EngineTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ravo;
using namespace ravo::test;

// Engines built at the same time on several threads share the one set of oscillator,
// filter and decimator tables, which must be built exactly once.
TEST(EngineThreads, EnginesBuiltConcurrentlyRenderTheSameSound)
{
    constexpr int threads = 4;
    std::vector<std::vector<float>> outputs(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&outputs, t]
            {
                auto e = std::make_unique<SynthEngine>();
                for (auto& v : e->voices) // same starting phase everywhere
                    v.oscillator = BlepOscillator();
                e->prepare(48000.0f);
                e->setParameter(EngineParam::vcfFreq, 7.0f);
                noteOn(*e, 60);
                outputs[static_cast<size_t>(t)] = render(*e, 4800);
            });
    for (auto& w : workers)
        w.join();

    for (int t = 1; t < threads; ++t)
        EXPECT_EQ(outputs[static_cast<size_t>(t)], outputs[0]) << t;
    EXPECT_GT(peak(outputs[0]), 0.01f);
}

// The editor moves the performance wheels while the audio thread renders.
TEST(EngineThreads, WheelsWrittenFromAnotherThreadWhileRendering)
{
    auto e = makeEngine();
    e->setParameter(EngineParam::bendDco, 10.0f);
    e->setParameter(EngineParam::modVcf, 10.0f);
    noteOn(*e, 60);

    std::atomic<bool> done{false};
    std::thread editor(
        [&]
        {
            for (int i = 0; !done.load(); ++i)
            {
                e->pitchBend.store(static_cast<float>(i % 200) / 100.0f - 1.0f, std::memory_order_relaxed);
                e->modWheel.store(static_cast<float>(i % 128) / 128.0f, std::memory_order_relaxed);
            }
        });
    auto out = render(*e, 48000);
    done = true;
    editor.join();
    EXPECT_TRUE(allFinite(out));
}
