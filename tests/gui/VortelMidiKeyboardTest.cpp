// The on-screen keyboard on the virtual display, playing into a real processor's
// keyboard state: computer keys held on the X server, mouse presses through the window.
#include "gui/VortelMidiKeyboardComponent.h"
#include "gui/XTestInput.h"
#include "support/GuiTestSupport.h"
#include "support/RavoProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace ravo::test;

class VortelMidiKeyboardTest : public ::testing::Test
{
protected:
    VortelMidiKeyboardTest()
    {
        // Mapped keys play only without modifiers.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        processor.prepareToPlay(48000.0, 256);
        panel.setSize(900, 200);
        showOnDesktop(panel);
        keyboard = std::make_unique<vortel::VortelMidiKeyboardComponent>(processor.getKeyboardState());
        // The editor's settings.
        keyboard->setKeyWidth(42.0f);
        keyboard->setScrollButtonWidth(14);
        keyboard->setBlackNoteLengthProportion(0.6f);
        keyboard->setBounds(10, 10, 840, 168);
        keyboard->setLowestVisibleKey(36);
        panel.addAndMakeVisible(*keyboard);
        keyboard->grabKeyboardFocus();
        focusServerWindow(panel.getPeer()->getNativeHandle());
        dispatchPendingMessages();
    }

    ~VortelMidiKeyboardTest() override { processor.releaseResources(); }

    juce::MidiKeyboardState& state() { return processor.getKeyboardState(); }

    // Runs one block and says whether a voice is holding the note.
    bool voiceHolds(int note)
    {
        juce::AudioBuffer<float> buffer(2, 256);
        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);
        for (const auto& voice : RavoProcessorTestAccess::engine(processor).voices)
            if (voice.note == note && voice.gate > 0.0f)
                return true;
        return false;
    }

    // What the next block takes from the keyboard state, as processBlock takes it:
    // "on"/"off", channel and note of each message.
    std::vector<std::string> nextBlockNotes()
    {
        juce::MidiBuffer midi;
        state().processNextMidiBuffer(midi, 0, 256, true);
        std::vector<std::string> notes;
        for (const auto event : midi)
        {
            const auto m = event.getMessage();
            if (m.isNoteOnOrOff())
                notes.push_back((m.isNoteOn() ? "on " : "off ") + std::to_string(m.getChannel()) + " " +
                                std::to_string(m.getNoteNumber()));
        }
        return notes;
    }

    // The centre of a white key's lower half, in the keyboard's coordinates.
    juce::Point<float> onWhiteKey(int note) const
    {
        return keyboard->getRectangleForKey(note).getCentre().withY(140.0f);
    }

    RavoProcessor processor;
    struct Panel final : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::black); }
    } panel;
    std::unique_ptr<vortel::VortelMidiKeyboardComponent> keyboard;
    SyntheticMouse mouse;
};

// The mapping's first key, "a", plays the C of octave 6: note 72, on channel 1.
TEST_F(VortelMidiKeyboardTest, ComputerKeyAPlaysNote72IntoTheProcessor)
{
    {
        HeldServerKey a('a');
        ASSERT_TRUE(a.isHeld());
        ASSERT_TRUE(
            dispatchMessagesUntil([this] { return state().isNoteOn(1, 72); }, ravo::test::hungTestLimitMs));
        EXPECT_TRUE(voiceHolds(72));
        for (int note = 0; note < 128; ++note)
            if (note != 72)
                EXPECT_FALSE(state().isNoteOnForChannels(0xffff, note)) << note;
    }
    ASSERT_TRUE(
        dispatchMessagesUntil([this] { return !state().isNoteOn(1, 72); }, ravo::test::hungTestLimitMs));
    EXPECT_FALSE(voiceHolds(72));
}

// Every C key, and no other white key, is labelled with its name and octave (middle C
// is C3); the keys are drawn as the reference picture shows, note 60 lit.
TEST_F(VortelMidiKeyboardTest, OnlyCKeysCarryLabels)
{
    for (int note = 0; note < 128; ++note)
    {
        const auto text = keyboard->getWhiteNoteText(note);
        EXPECT_EQ(text.isNotEmpty(), note % 12 == 0) << note;
    }
    EXPECT_EQ(keyboard->getWhiteNoteText(60), "C3");
    EXPECT_EQ(keyboard->getWhiteNoteText(36), "C1");

    state().noteOn(1, 60, 1.0f);
    state().noteOn(1, 61, 1.0f);
    ASSERT_TRUE(dispatchMessagesUntil(
        [this]
        {
            // The repaint timer runs at 20 Hz; a lit key shows within a couple of its ticks.
            const auto picture = snapshotOf(*keyboard);
            const auto key = keyboard->getRectangleForKey(60).getCentre().withY(150.0f).toInt();
            return picture.getPixelAt(key.x, key.y) == juce::Colour(0xffffa500);
        },
        ravo::test::hungTestLimitMs));
    EXPECT_TRUE(matchesReference(snapshotOf(*keyboard), "vortel-keyboard"));
    state().allNotesOff(1);
}

// Closing the keyboard lets go of the notes it holds (mouse and computer key) with
// note-offs the processor hears, and leaves notes that others play alone.
TEST_F(VortelMidiKeyboardTest, ClosingTheKeyboardReleasesItsHeldNotes)
{
    HeldServerKey a('a');
    ASSERT_TRUE(
        dispatchMessagesUntil([this] { return state().isNoteOn(1, 72); }, ravo::test::hungTestLimitMs));
    // A block runs after each input, as a running audio thread's would: the state keeps an
    // input for the next block only half a second, which a busy machine can take between
    // two inputs here.
    ASSERT_EQ(nextBlockNotes(), (std::vector<std::string>{"on 1 72"}));
    mouse.down(*keyboard, onWhiteKey(48));
    ASSERT_EQ(nextBlockNotes(), (std::vector<std::string>{"on 1 48"}));
    state().noteOn(2, 55, 0.8f); // from elsewhere: incoming MIDI on another channel
    ASSERT_EQ(nextBlockNotes(), (std::vector<std::string>{"on 2 55"}));

    keyboard.reset();

    EXPECT_FALSE(state().isNoteOn(1, 72));
    EXPECT_FALSE(state().isNoteOn(1, 48));
    EXPECT_TRUE(state().isNoteOn(2, 55));
    auto offs = nextBlockNotes();
    std::sort(offs.begin(), offs.end());
    EXPECT_EQ(offs, (std::vector<std::string>{"off 1 48", "off 1 72"}));
    mouse.up(panel, {100.0f, 150.0f});
}

// A note held with a computer key keeps sounding when the keyboard loses the focus.
TEST_F(VortelMidiKeyboardTest, HeldKeyOutlivesTheFocus)
{
    HeldServerKey a('a');
    ASSERT_TRUE(
        dispatchMessagesUntil([this] { return state().isNoteOn(1, 72); }, ravo::test::hungTestLimitMs));
    keyboard->giveAwayKeyboardFocus();
    dispatchPendingMessages();
    EXPECT_TRUE(state().isNoteOn(1, 72));
}
} // namespace
