// The tables that depend only on the rate and block size (the spring's prepared response,
// the transforms' tables) are made once and shared: instances at several rates loading at
// once on several threads share them, sound exactly as an instance with tables of its own,
// and go on sounding when the instances they were shared with are gone.
#include "effects/convolution/ConvolverEngine.h"
#include "effects/convolution/OouraFFT.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace
{
struct Setting
{
    double rate;
    int block;
};

constexpr int renderedSamples = 40000; // past the second tail block of every setting below

// Noise bursts through the engine in blocks of the setting's size.
juce::AudioBuffer<float> render(vortel::ConvolverEngine& engine, int block)
{
    juce::AudioBuffer<float> out(2, renderedSamples);
    juce::Random random(31);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < renderedSamples; ++i)
            out.setSample(ch, i, i % 9000 < 300 ? random.nextFloat() - 0.5f : 0.0f);

    juce::AudioBuffer<float> slice(2, block);
    for (int start = 0; start < renderedSamples; start += block)
    {
        const int n = std::min(block, renderedSamples - start);
        for (int ch = 0; ch < 2; ++ch)
            slice.copyFrom(ch, 0, out, ch, start, n);
        engine.process(slice, n);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom(ch, start, slice, ch, 0, n);
    }
    return out;
}

bool identical(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < renderedSamples; ++i)
            if (a.getSample(ch, i) != b.getSample(ch, i))
                return false;
    return true;
}

TEST(SharedTablesThreads, InstancesAtSeveralRatesShareTablesAndSoundAsWithTablesOfTheirOwn)
{
    const Setting settings[] = {{44100.0, 512}, {48000.0, 256}, {96000.0, 128}};
    const auto recording = vortel::ConvolverEngine::decodeEmbeddedRecording();
    ASSERT_EQ(recording.samples.getNumChannels(), 2);

    // What each setting sounds like from an engine that made its tables alone.
    std::vector<juce::AudioBuffer<float>> expected;
    for (const auto& s : settings)
    {
        vortel::ConvolverEngine alone;
        alone.loadImpulseResponse(recording.samples, recording.sampleRate, s.rate, s.block, -1.0f);
        ASSERT_TRUE(alone.ready);
        expected.push_back(render(alone, s.block));
    }

    // Two engines per setting load and play at once, each on its own thread.
    constexpr int perSetting = 2;
    std::vector<std::unique_ptr<vortel::ConvolverEngine>> engines;
    for (std::size_t i = 0; i < std::size(settings) * perSetting; ++i)
        engines.push_back(std::make_unique<vortel::ConvolverEngine>());

    std::vector<int> sameSound(engines.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < engines.size(); ++i)
        threads.emplace_back(
            [&, i]
            {
                const auto& s = settings[i % std::size(settings)];
                engines[i]->loadEmbeddedImpulseResponse(s.rate, s.block, -1.0f);
                sameSound[i] = engines[i]->ready &&
                               identical(render(*engines[i], s.block), expected[i % std::size(settings)]);
            });
    for (auto& t : threads)
        t.join();

    for (std::size_t i = 0; i < engines.size(); ++i)
        EXPECT_TRUE(sameSound[i]) << "engine " << i << " at " << settings[i % std::size(settings)].rate;

    // One response per setting, held by both of its engines.
    for (std::size_t s = 0; s < std::size(settings); ++s)
    {
        EXPECT_EQ(engines[s]->response, engines[s + std::size(settings)]->response) << settings[s].rate;
        for (std::size_t other = s + 1; other < std::size(settings); ++other)
            EXPECT_NE(engines[s]->response, engines[other]->response);
    }

    // The first engine of each setting goes, on several threads at once; the second
    // keeps the shared tables and sounds as before, from its start.
    threads.clear();
    for (std::size_t s = 0; s < std::size(settings); ++s)
        threads.emplace_back([&, s] { engines[s].reset(); });
    for (auto& t : threads)
        t.join();

    threads.clear();
    std::vector<int> stillSame(std::size(settings), 0);
    for (std::size_t s = 0; s < std::size(settings); ++s)
        threads.emplace_back(
            [&, s]
            {
                auto& engine = *engines[s + std::size(settings)];
                // A reload of the same setting finds the living tables and restarts the
                // convolution from silence.
                engine.loadEmbeddedImpulseResponse(settings[s].rate, settings[s].block, -1.0f);
                stillSame[s] = identical(render(engine, settings[s].block), expected[s]);
            });
    for (auto& t : threads)
        t.join();
    for (std::size_t s = 0; s < std::size(settings); ++s)
        EXPECT_TRUE(stillSame[s]) << settings[s].rate;
}

TEST(SharedTablesThreads, TransformTablesAreSharedPerLengthAndRemadeOnceNobodyHoldsThem)
{
    std::shared_ptr<const vortel::details::OouraFFT::Tables> seen[4];
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&seen, i]
                             { seen[i] = vortel::details::OouraFFT::tablesFor(i < 2 ? 1024 : 2048); });
    for (auto& t : threads)
        t.join();

    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[2], seen[3]);
    EXPECT_NE(seen[0], seen[2]);
    EXPECT_EQ(seen[0]->w.size(), 512u);

    // Remade alike once every holder has gone.
    const auto twiddles = seen[0]->w;
    for (auto& s : seen)
        s.reset();
    const auto remade = vortel::details::OouraFFT::tablesFor(1024);
    EXPECT_EQ(remade->w, twiddles);
}
} // namespace
