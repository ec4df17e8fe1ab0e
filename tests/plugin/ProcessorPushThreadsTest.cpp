// Host automation on its own thread while the audio thread renders: the change
// callback's engine values must reach the engine through the block, never by touching
// voices or notes from the automation thread, and nothing may be lost.
#include "ProcessorTestSupport.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
namespace E = ravo::EngineParam;
using ravo::test::ProcessorRig;

// One long-lived thread that runs the jobs it is given, one at a time: a host's worker,
// which may render one block and change a parameter the next moment.
class Worker
{
public:
    Worker()
        : thread(
              [this]
              {
                  std::unique_lock<std::mutex> lock(mutex);
                  for (;;)
                  {
                      wake.wait(lock, [this] { return quit || job != nullptr; });
                      if (job == nullptr)
                          return;
                      lock.unlock();
                      job();
                      lock.lock();
                      job = nullptr;
                      wake.notify_all();
                  }
              })
    {
    }

    ~Worker()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            quit = true;
        }
        wake.notify_all();
        thread.join();
    }

    void start(std::function<void()> newJob)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        job = std::move(newJob);
        wake.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return job == nullptr; });
    }

    void run(std::function<void()> newJob)
    {
        start(std::move(newJob));
        wait();
    }

private:
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void()> job;
    bool quit = false;
    std::thread thread; // last: starts once the rest exists
};

struct LastValues
{
    int voices = 0, octave = 1, unison = 0, arpMode = 0;
    bool arpOn = false, hold = false, mono = false, legato = false;
    float age = 0.0f, vcfFrequency = 0.5f;
};

TEST(ProcessorPushThreads, AutomationDuringRenderingEndsWithTheLastValues)
{
    ProcessorRig rig(48000.0, 128);
    auto& proc = rig.proc();
    auto& p = rig.params();
    rig.setOn("Chorus I", true);
    rig.setOn("Echo Enable", true);
    rig.prepare();

    std::atomic<bool> rendering{true};
    LastValues last;

    // The automation thread: the host writing many parameters as fast as it can, among
    // them those whose engine values change voices and notes.
    std::thread automation(
        [&]
        {
            auto setIndex = [](vortel::VortelParameterChoice* c, int k)
            { c->setValueNotifyingHost(c->convertTo0to1(static_cast<float>(k))); };
            for (int i = 0; rendering.load() || i < 200; ++i)
            {
                last.voices = i % 27;
                last.octave = i % 3;
                last.unison = (i / 3) % 6;
                last.arpMode = (i / 5) % 4;
                last.arpOn = (i / 7) % 2 == 1;
                last.hold = (i / 11) % 2 == 1;
                last.mono = (i / 13) % 2 == 1;
                last.legato = (i / 17) % 2 == 1;
                last.age = static_cast<float>(i % 101) / 100.0f;
                last.vcfFrequency = static_cast<float>(i % 89) / 88.0f;

                setIndex(p.voices, last.voices);
                setIndex(p.octave, last.octave);
                setIndex(p.unisonAmount, last.unison);
                setIndex(p.arpeggiatorMode, last.arpMode);
                p.arpeggiatorEnable->setValueNotifyingHost(last.arpOn ? 1.0f : 0.0f);
                p.hold->setValueNotifyingHost(last.hold ? 1.0f : 0.0f);
                p.monophonic->setValueNotifyingHost(last.mono ? 1.0f : 0.0f);
                p.legato->setValueNotifyingHost(last.legato ? 1.0f : 0.0f);
                p.age->setValueNotifyingHost(last.age);
                p.vcfFrequency->setValueNotifyingHost(last.vcfFrequency);
                p.arpeggiatorRate->setValueNotifyingHost(static_cast<float>(i % 7) / 6.0f);
                if (i % 64 == 0)
                    std::this_thread::yield();
            }
        });

    // The audio thread: a few hundred blocks with keys going down and up.
    bool finite = true;
    float largest = 0.0f;
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 128);
            juce::MidiBuffer midi;
            for (int block = 0; block < 400; ++block)
            {
                const int key = 48 + (block % 24);
                if (block % 3 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) 100), block % 100);
                if (block % 3 == 2)
                    midi.addEvent(juce::MidiMessage::noteOff(1, key - 2), 5);
                proc.processBlock(buffer, midi);
                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        const float x = buffer.getSample(ch, i);
                        finite = finite && std::isfinite(x);
                        largest = std::max(largest, std::abs(x));
                    }
            }
            rendering = false;
        });

    audio.join();
    automation.join();
    EXPECT_TRUE(finite);
    EXPECT_LT(largest, 10.0f);

    // One more block takes whatever was still waiting.
    rig.renderBlock();
    const auto& params = rig.engine().params;
    EXPECT_EQ(params[62], static_cast<float>(last.voices + 6));
    EXPECT_EQ(params[36], static_cast<float>(last.octave));
    EXPECT_EQ(params[43], static_cast<float>(last.unison));
    static constexpr float arpModes[] = {3.0f, 0.0f, 1.0f, 2.0f};
    EXPECT_EQ(params[3], arpModes[last.arpMode]);
    EXPECT_EQ(params[2], last.arpOn ? 1.0f : 0.0f);
    EXPECT_EQ(params[1], last.hold ? 1.0f : 0.0f);
    EXPECT_EQ(params[42], last.mono ? 1.0f : 0.0f);
    EXPECT_EQ(params[61], last.legato ? 0.0f : 1.0f);
    EXPECT_NEAR(params[48], last.age * 10.0f, 1e-5f);
    EXPECT_NEAR(params[18], last.vcfFrequency * 10.0f, 1e-5f);
    EXPECT_EQ(rig.engine().voiceCount, last.voices + 6);
}
} // namespace

namespace
{
// Which thread rendered the last block says nothing about the thread that changes a
// parameter next: the later change wins, whichever threads made the two.
TEST(ProcessorPushThreads, TheLaterChangeWinsWhicheverThreadsMadeThem)
{
    ProcessorRig rig;
    Worker worker;
    worker.run([&] { rig.renderBlock(); });

    rig.setIndex("Voices", 4);                          // the message thread: 10 voices
    worker.run([&] { rig.setIndex("Voices", 14); });    // then the worker: 20 voices
    worker.run([&] { rig.setOn("Monophonic", true); }); // and a second engine switch
    rig.setOn("Monophonic", false);

    rig.renderBlock();
    EXPECT_EQ(rig.engine().params[E::poly], 20.0f);
    EXPECT_EQ(rig.engine().voiceCount, 20);
    EXPECT_EQ(rig.engine().params[E::mode], 0.0f);
}

// A host moving processing between worker threads: while one worker renders a block,
// the worker that rendered the block before changes the parameters that restart voices
// and notes. Those changes wait for a block; none touches the engine while one renders
// (ThreadSanitizer watches for it), and the last values all arrive.
TEST(ProcessorPushThreads, ChangesRaceABlockRunningOnAnotherWorker)
{
    ProcessorRig rig(48000.0, 128);
    auto& p = rig.params();
    Worker first, second;
    Worker* renderer = &first;
    Worker* changer = &second;
    LastValues last;

    for (int round = 0; round < 60; ++round)
    {
        std::swap(renderer, changer);
        const int key = 48 + round % 24;
        renderer->start(
            [&rig, key]
            {
                rig.noteOn(key);
                rig.noteOff(key - 3, 40);
                rig.renderBlock();
                rig.renderBlock();
            });
        changer->run(
            [&, round]
            {
                auto setIndex = [](vortel::VortelParameterChoice* c, int k)
                { c->setValueNotifyingHost(c->convertTo0to1(static_cast<float>(k))); };
                for (int i = round * 10; i < round * 10 + 10; ++i)
                {
                    last.voices = i % 27;
                    last.unison = (i / 3) % 6;
                    last.hold = (i / 7) % 2 == 1;
                    last.mono = (i / 11) % 2 == 1;
                    last.arpOn = (i / 13) % 2 == 1;
                    setIndex(p.voices, last.voices);
                    setIndex(p.unisonAmount, last.unison);
                    p.hold->setValueNotifyingHost(last.hold ? 1.0f : 0.0f);
                    p.monophonic->setValueNotifyingHost(last.mono ? 1.0f : 0.0f);
                    p.arpeggiatorEnable->setValueNotifyingHost(last.arpOn ? 1.0f : 0.0f);
                }
            });
        renderer->wait();
    }

    rig.renderBlock();
    const auto& engine = rig.engine();
    EXPECT_EQ(engine.params[E::poly], static_cast<float>(last.voices + 6));
    EXPECT_EQ(engine.voiceCount, last.voices + 6);
    EXPECT_EQ(engine.params[E::unison], static_cast<float>(last.unison));
    EXPECT_EQ(engine.params[E::hold], last.hold ? 1.0f : 0.0f);
    EXPECT_EQ(engine.params[E::mode], last.mono ? 1.0f : 0.0f);
    EXPECT_EQ(engine.params[E::arpOn], last.arpOn ? 1.0f : 0.0f);
}
} // namespace
