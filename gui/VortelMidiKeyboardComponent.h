#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>

namespace vortel
{
// The playable keyboard at the bottom of the editor. It plays into a keyboard state (the
// processor's, which the audio block merges into its MIDI) and shows every note that is
// down in it, whatever played it. It works like the framework's keyboard with its own
// key drawing, keeps computer-keyboard notes held when it loses focus, and releases the
// notes it is holding when it goes. Message thread; the state guards itself.
class VortelMidiKeyboardComponent final : public juce::KeyboardComponentBase,
                                          private juce::MidiKeyboardState::Listener,
                                          private juce::Timer
{
public:
    VortelMidiKeyboardComponent(juce::MidiKeyboardState& state,
                                Orientation keyboardOrientation = horizontalKeyboard);
    // Sends a note-off for every note this keyboard is still holding.
    ~VortelMidiKeyboardComponent() override;

    // Velocity of mouse and key notes (0 to 1), optionally scaled by the click position.
    void setVelocity(float velocity, bool useMousePositionForVelocity);
    // The channel (1 to 16) this keyboard plays on.
    void setMidiChannel(int midiChannelNumber);
    int getMidiChannel() const noexcept { return midiChannel; }
    // Which incoming channels (bit 0 = channel 1) light the keys.
    void setMidiChannelsToDisplay(int midiChannelMask);
    int getMidiChannelsToDisplay() const noexcept { return midiInChannelMask; }

    // Computer-keyboard mapping: a key plays this many semitones above the C of the
    // mapping octave.
    void clearKeyMappings();
    void setKeyPressForNote(const juce::KeyPress& key, int midiNoteOffsetFromC);
    void removeKeyPressForNote(int midiNoteOffsetFromC);
    void setKeyPressBaseOctave(int newOctaveNumber);
    int getKeyPressBaseOctave() const noexcept { return keyMappingOctave; }

    // Sends a note-off for every note this keyboard is holding (mouse or keys).
    void releaseHeldNotes();

    // The label of a white key: the note name with its octave on C keys, else nothing.
    juce::String getWhiteNoteText(int midiNoteNumber);
    // Whether a press or a drag onto a key plays it; a release on a key.
    bool mouseDownOnKey(int midiNoteNumber, const juce::MouseEvent& event);
    bool mouseDraggedToKey(int midiNoteNumber, const juce::MouseEvent& event);
    void mouseUpOnKey(int midiNoteNumber, const juce::MouseEvent& event);

    // Key drawing (also used by the snapshots).
    void drawWhiteNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour lineColour, juce::Colour textColour);
    void drawBlackNote(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area, bool isDown,
                       bool isOver, juce::Colour noteFillColour);
    void drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver, bool isButtonPressed,
                          bool movesOctavesUp) override;

    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    bool keyStateChanged(bool isKeyDown) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void focusLost(FocusChangeType cause) override;
    void colourChanged() override;
    void resized() override;

private:
    // The one-pixel black line along the top edge.
    struct BlackLine final : juce::Component
    {
        void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff000000)); }
    };

    void drawKeyboardBackground(juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawWhiteKey(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;
    void drawBlackKey(int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area) override;

    // Keyboard-state listener: any thread (the audio thread for incoming MIDI).
    void handleNoteOn(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff(juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber,
                       float velocity) override;
    void timerCallback() override;

    void updateNoteUnderMouse(const juce::MouseEvent& event, bool isDown);
    void updateNoteUnderMouse(juce::Point<float> position, bool isDown, int fingerNum);
    void repaintNote(int midiNoteNumber);

    juce::MidiKeyboardState& state;
    int midiChannel = 1, midiInChannelMask = 0xffff;
    int keyMappingOctave = 6;
    float velocity = 1.0f;
    bool useMousePositionForVelocity = true;

    juce::Array<int> mouseOverNotes, mouseDownNotes;
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    juce::BigInteger keysPressed, keysCurrentlyDrawnDown;
    std::atomic<bool> noPendingUpdates{true};

    BlackLine blackLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelMidiKeyboardComponent)
};
} // namespace vortel
