// The editor and the audio thread: the processor plays on a thread of its own while the
// editor opens, is played with (knobs, levers, the keyboard, its refresh timer) and
// closes, again and again. ThreadSanitizer runs this suite.
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST(EditorThreads, ClosingTheEditorWhileThePluginPlaysIsClean)
{
    RavoProcessor processor;
    processor.setPlayConfigDetails(0, 2, 48000.0, 256);
    processor.prepareToPlay(48000.0, 256);

    std::atomic<bool> running{true};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(2, 256);
            juce::MidiBuffer midi;
            int n = 0;
            while (running.load())
            {
                midi.clear();
                if (n % 20 == 0)
                    midi.addEvent(juce::MidiMessage::noteOn(1, 48 + n % 24, (juce::uint8) 100), 0);
                if (n % 20 == 10)
                    midi.addEvent(juce::MidiMessage::allNotesOff(1), 0);
                buffer.clear();
                processor.processBlock(buffer, midi);
                blocks.fetch_add(1);
                ++n;
            }
        });
    // Ends the audio thread however the test ends, a failed assertion included.
    struct StopsAudio final
    {
        std::atomic<bool>& running;
        std::thread& thread;
        ~StopsAudio()
        {
            running.store(false);
            if (thread.joinable())
                thread.join();
        }
    } stopsAudio{running, audio};

    for (int round = 0; round < 4; ++round)
    {
        std::unique_ptr<RavoEditor> editor(dynamic_cast<RavoEditor*>(processor.createEditorIfNeeded()));
        ASSERT_NE(editor, nullptr);
        ravo::test::showOnDesktop(*editor);
        auto& window = editor->getPluginWindow();

        // Play with the panel while blocks run: a knob drag, the bend lever, a key.
        ravo::test::SyntheticMouse mouse;
        auto& knob = *window.getKnobList()[round];
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        mouse.down(knob, centre);
        mouse.dragTo(knob, centre + juce::Point<float>(0.0f, -40.0f));
        mouse.up(knob, centre + juce::Point<float>(0.0f, -40.0f));
        window.getBendLever().setValue(0.9, juce::sendNotificationSync);
        processor.getKeyboardState().noteOn(1, 60, 0.8f);
        const int before = blocks.load();
        ASSERT_TRUE(ravo::test::dispatchMessagesUntil([&] { return blocks.load() > before + 20; },
                                                      ravo::test::hungTestLimitMs))
            << "the audio thread stopped rendering blocks while the editor was open";
        processor.getKeyboardState().noteOff(1, 60, 0.0f);

        editor->removeFromDesktop();
        editor.reset();
        ravo::test::dispatchPendingMessages();
    }

    running.store(false);
    audio.join();
    processor.releaseResources();
    EXPECT_GT(blocks.load(), 0);
}
} // namespace
