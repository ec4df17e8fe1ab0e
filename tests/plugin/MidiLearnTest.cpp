// MIDI learn through the audio block: learning, applying, forgetting, and the table's
// own rules.
#include "core/RavoProcessor.h"
#include "support/AllocationCounter.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// Position of the VCF frequency parameter in the host-order list; the first test asserts that this
// slot holds vcfFrequency, so a reordered list fails there before any MIDI check runs.
constexpr int vcfFrequencyIndex = 17;
constexpr int blockSize = 64;

class MidiLearn : public ::testing::Test
{
protected:
    MidiLearn()
    {
        // Every test in this fixture calls processBlock, so the processor is prepared here, before
        // any block, at the same block size as the audio buffer.
        processor.prepareToPlay(44100.0, blockSize);
        // Reserves room in the reused buffer before any test adds events.
        midi.ensureSize(1024);
    }

    // One block holding controller messages, each at its own sample position.
    void runBlock(std::initializer_list<std::pair<int, int>> controllers)
    {
        // The buffer is reused across calls, so each block starts empty and holds only the events
        // listed for it.
        midi.clear();
        int position = 0;
        // Events land at samples 0, 1, 2 and so on in list order, so "first controller of the
        // block" means the earliest entry in the list.
        for (const auto& [controller, value] : controllers)
            midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), position++);
        processor.processBlock(audio, midi);
    }

    void runBlockOfLength(int numSamples, int controller, int value)
    {
        // The jmax keeps a negative count from reaching the buffer size; a count of zero gives a
        // block with no samples for the empty-block case.
        juce::AudioBuffer<float> shortAudio(2, juce::jmax(numSamples, 0));
        midi.clear();
        midi.addEvent(juce::MidiMessage::controllerEvent(1, controller, value), 0);
        processor.processBlock(shortAudio, midi);
    }

    int hostIndexOf(const juce::RangedAudioParameter* parameter) const
    {
        const auto& all = processor.getRavoParameters().all;
        // Gives the parameter's position in the host-order list, which is the index the learn
        // table uses; a parameter that is not in the list gives all.size().
        return static_cast<int>(std::find(all.begin(), all.end(), parameter) - all.begin());
    }

    // Reads the normalised value, which is where a controller value v lands as v / 127.
    float vcfFrequency() const { return processor.getRavoParameters().vcfFrequency->getValue(); }

    RavoProcessor processor;
    juce::AudioBuffer<float> audio{2, blockSize};
    juce::MidiBuffer midi;
};

TEST_F(MidiLearn, LearnsTheControllerAndAppliesItsValueInTheSameBlock)
{
    ASSERT_EQ(processor.getRavoParameters().all[vcfFrequencyIndex],
              processor.getRavoParameters().vcfFrequency);
    processor.setMidiLearnParameterIndex(vcfFrequencyIndex);

    // Learning binds CC 74, clears the armed index to -1 and applies the same message, so 64
    // becomes 64 / 127 (about 0.504) in this one block.
    runBlock({{74, 64}});
    EXPECT_EQ(processor.getMidiLearnController(vcfFrequencyIndex), 74);
    EXPECT_EQ(processor.getMidiLearnParameterIndex(), -1);
    EXPECT_FLOAT_EQ(vcfFrequency(), 64.0f / 127.0f);

    // The ends of the controller range map exactly to 1 and 0.
    runBlock({{74, 127}});
    EXPECT_EQ(vcfFrequency(), 1.0f);
    runBlock({{74, 0}});
    EXPECT_EQ(vcfFrequency(), 0.0f);

    // Other controllers move nothing; every other entry stays unbound.
    runBlock({{75, 100}, {1, 100}});
    EXPECT_EQ(vcfFrequency(), 0.0f);
    // Only the armed parameter was bound; every other entry still reads -1.
    for (int i = 0; i < MidiLearnTable::size; ++i)
        if (i != vcfFrequencyIndex)
            EXPECT_EQ(processor.getMidiLearnController(i), -1) << i;
}

TEST_F(MidiLearn, LearningTakesOnlyTheFirstControllerOfTheBlock)
{
    processor.setMidiLearnParameterIndex(vcfFrequencyIndex);
    // CC 20 at sample 0 is learned; CC 21 at sample 1 neither binds nor moves the value, which
    // stays at 10 / 127.
    runBlock({{20, 10}, {21, 127}});
    EXPECT_EQ(processor.getMidiLearnController(vcfFrequencyIndex), 20);
    EXPECT_FLOAT_EQ(vcfFrequency(), 10.0f / 127.0f);
}

TEST_F(MidiLearn, TwoParametersOnOneControllerBothFollowAndTheMessageStaysInTheStream)
{
    auto& volume = *processor.getRavoParameters().volume;
    // Both parameters share controller 1, the mod wheel.
    processor.setMidiLearnController(vcfFrequencyIndex, 1);
    processor.setMidiLearnController(hostIndexOf(&volume), 1);

    // The scan alone, to see the buffer it leaves for the engine.
    midi.clear();
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, 32), 5);
    const auto before = std::vector<juce::uint8>(midi.data.begin(), midi.data.end());
    // Calls the table scan directly, outside processBlock, so the buffer bytes can be compared
    // with what was there before the scan.
    RavoProcessorTestAccess::midiLearnTable(processor).applyControllers(
        midi, RavoProcessorTestAccess::midiLearnParameterIndex(processor), processor.getRavoParameters().all);
    // The scan only reads the buffer; the controller message stays for the engine.
    EXPECT_EQ(std::vector<juce::uint8>(midi.data.begin(), midi.data.end()), before);
    EXPECT_FLOAT_EQ(vcfFrequency(), 32.0f / 127.0f);
    EXPECT_FLOAT_EQ(volume.getValue(), 32.0f / 127.0f);

    runBlock({{1, 127}});
    EXPECT_EQ(vcfFrequency(), 1.0f);
    EXPECT_EQ(volume.getValue(), 1.0f);
    // After a full block the engine's mod wheel follows CC 1 at 127, so the learned binding does
    // not consume the message.
    EXPECT_GT(RavoProcessorTestAccess::engine(processor).modWheel.load(), 0.9f)
        << "the engine still receives the wheel";
}

TEST_F(MidiLearn, ForgettingStopsTheControllerAndBypassedBlocksStillLearn)
{
    processor.setMidiLearnController(vcfFrequencyIndex, 74);
    // Binding to -1 removes the binding, so CC 74 no longer moves the value.
    processor.setMidiLearnController(vcfFrequencyIndex, -1);
    const auto before = vcfFrequency();
    runBlock({{74, 3}});
    EXPECT_EQ(vcfFrequency(), before);

    // Even while bypassed, the block still learns the controller and applies its value.
    processor.setBypassed(true);
    processor.setMidiLearnParameterIndex(vcfFrequencyIndex);
    runBlock({{74, 127}});
    EXPECT_EQ(processor.getMidiLearnController(vcfFrequencyIndex), 74);
    EXPECT_EQ(vcfFrequency(), 1.0f);
}

TEST_F(MidiLearn, EmptyBlockLearnsNothing)
{
    processor.setMidiLearnParameterIndex(vcfFrequencyIndex);
    // A block of zero samples with CC 74 at sample 0.
    runBlockOfLength(0, 74, 127);
    // Nothing is learned and the index stays armed for a later block; the buffer is expected to be
    // empty after processBlock returns.
    EXPECT_EQ(processor.getMidiLearnParameterIndex(), vcfFrequencyIndex);
    EXPECT_EQ(processor.getMidiLearnController(vcfFrequencyIndex), -1);
    EXPECT_TRUE(midi.isEmpty());
}

TEST_F(MidiLearn, ScanAllocatesNothing)
{
    processor.setMidiLearnController(vcfFrequencyIndex, 74);
    // Arms parameter 3 while CC 74 is already bound to VCF frequency, so a single scan both learns
    // and applies over all 32 events.
    processor.setMidiLearnParameterIndex(3);
    midi.clear();
    for (int i = 0; i < 32; ++i)
        midi.addEvent(juce::MidiMessage::controllerEvent(1, 74, i * 4), i);

    ravo::test::AllocationCounter counter;
    // The counter brackets only the scan; the events were added before it started.
    counter.start();
    RavoProcessorTestAccess::midiLearnTable(processor).applyControllers(
        midi, RavoProcessorTestAccess::midiLearnParameterIndex(processor), processor.getRavoParameters().all);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";
    EXPECT_EQ(processor.getMidiLearnController(3), 74);
}

// Learned controllers on parameters whose engine values are sent at the moment they
// change: the values go through the same queue as every other change and reach the
// engine in the same block, before its notes, and the block allocates nothing doing it.
TEST_F(MidiLearn, LearnedEngineSwitchesReachTheEngineInTheSameBlockWithoutAllocating)
{
    auto& p = processor.getRavoParameters();
    auto& engine = RavoProcessorTestAccess::engine(processor);
    processor.setMidiLearnController(hostIndexOf(p.voices), 20);
    processor.setMidiLearnController(hostIndexOf(p.hold), 21);
    // An empty block first, so the measured block below is not the first one processed.
    runBlock({});

    midi.clear();
    // Both controllers sit at sample 0 ahead of the note-on at the same sample, and the note-off
    // comes at sample 8, inside the same 64-sample block.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 20, 0), 0);
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 21, 127), 0);
    midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
    midi.addEvent(juce::MidiMessage::noteOff(1, 60), 8);

    ravo::test::AllocationCounter counter;
    counter.start();
    // The whole block is measured, including the parameter changes that the learned controllers
    // send to the engine.
    processor.processBlock(audio, midi);
    counter.stop();
    EXPECT_TRUE(counter.clean()) << counter.allocations() << " allocations";

    // CC 20 at 0 sets the voices parameter to its lowest normalised value, which the engine is
    // expected to read as a poly setting of 6 with 6 voices.
    EXPECT_EQ(engine.params[ravo::EngineParam::poly], 6.0f);
    EXPECT_EQ(engine.voiceCount, 6);
    EXPECT_EQ(engine.params[ravo::EngineParam::hold], 1.0f);
    EXPECT_TRUE(engine.sustainOn) << "Hold was on before the key went up";
    // Because hold was already on at the note-off, the released note counts as sustained.
    EXPECT_EQ(engine.sustainedCount, 1);
}

TEST(MidiLearnTableRules, PositionsOutsideTheTableAndNonControllersChangeNothing)
{
    MidiLearnTable table;
    // Positions outside 0 to size - 1 are ignored on set and read back as -1.
    table.set(-1, 10);
    table.set(MidiLearnTable::size, 10);
    EXPECT_EQ(table.get(-1), -1);
    EXPECT_EQ(table.get(MidiLearnTable::size), -1);

    table.set(4, 127);
    EXPECT_EQ(table.get(4), 127);
    // 128 is not a controller number, so this set leaves the entry reading -1 instead of keeping
    // 127.
    table.set(4, 128);
    EXPECT_EQ(table.get(4), -1);
    table.set(5, 0);
    // clear() resets every entry to -1.
    table.clear();
    EXPECT_EQ(table.get(5), -1);
}

// The editor binds and forgets on the message thread while the audio thread learns and
// applies in its blocks.
TEST(MidiLearnThreads, EditorAndAudioThreadShareTheTable)
{
    RavoProcessor processor;
    processor.prepareToPlay(44100.0, blockSize);
    std::atomic<bool> running{true};

    std::thread audioThread(
        [&]
        {
            juce::AudioBuffer<float> audio(2, blockSize);
            juce::MidiBuffer midi;
            // The audio thread runs 2000 blocks, each with one controller from 0 to 3 at sample 0,
            // while the loop below keeps arming, binding and unbinding.
            for (int block = 0; block < 2000; ++block)
            {
                midi.clear();
                midi.addEvent(juce::MidiMessage::controllerEvent(1, block % 4, block % 128), 0);
                processor.processBlock(audio, midi);
            }
            running = false;
        });

    // The message thread walks every table position until the audio thread finishes, arming one
    // position and binding or unbinding two others in each pass.
    for (int i = 0; running; i = (i + 1) % MidiLearnTable::size)
    {
        processor.setMidiLearnParameterIndex(i);
        processor.setMidiLearnController((i + 7) % MidiLearnTable::size, i % 4);
        processor.setMidiLearnController((i + 3) % MidiLearnTable::size, -1);
        std::this_thread::yield();
    }
    audioThread.join();

    // The final check only asks that every entry reads -1 or higher.
    for (int i = 0; i < MidiLearnTable::size; ++i)
        EXPECT_GE(processor.getMidiLearnController(i), -1);
}
} // namespace
