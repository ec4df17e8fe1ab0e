/*
 * Turns mouse presses, drags and mapped computer keys into note-ons and note-offs on a shared
 * MidiKeyboardState, and draws every key with its own rounded shapes. Mouse notes are tracked per
 * input source in two parallel 32-slot arrays: the note under each finger and the note each finger
 * holds, with -1 meaning none. Computer-key notes are tracked in a 128-bit set, so
 * releaseHeldNotes can switch off exactly what this keyboard started. State callbacks only clear
 * an atomic flag. A 20 Hz timer on the message thread then compares the state with what is drawn
 * and repaints only the keys that changed.
 */
#include "gui/VortelMidiKeyboardComponent.h"

#include "gui/GuiConstants.h"

namespace vortel
{
namespace
{
// Used both as the fill of a pressed white key and as the inset of a pressed black key, and also
// registered as the key-down overlay colour.
constexpr juce::uint32 keyDownColour = 0xffffa500;
constexpr juce::uint32 whiteKeyColour = 0xffeeede2;
constexpr juce::uint32 scrollButtonColour = 0xd9555555;
constexpr juce::uint32 scrollArrowColour = 0xffffffff;
// The timer's polling rate, so a change in the state shows on screen at most about 50 ms later.
constexpr int repaintRateHz = 20;

// The computer keys that play the mapping octave, from its C upwards.
constexpr const char* keyMapping = "awsedftgyhujkolp;";

// The rectangle from (left, top) to (right, bottom) with its two bottom corners rounded:
// each corner a cubic curve whose control points lie 0.45 of the radius from the corner.
juce::Path keyShape(float left, float top, float right, float bottom, float rx, float ry)
{
    constexpr float handle = 0.45f;
    juce::Path path;
    path.startNewSubPath(left, top);
    path.lineTo(right, top);
    // The outline runs clockwise: along the top, down the right side to where the corner starts,
    // then around the corner. For example, with right 20, bottom 100 and radii 4, the side stops
    // at y 96 and the curve ends at (16, 100); closeSubPath draws the left side back up.
    path.lineTo(right, bottom - ry);
    path.cubicTo(right, bottom - ry * handle, right - rx * handle, bottom, right - rx, bottom);
    path.lineTo(left + rx, bottom);
    path.cubicTo(left + rx * handle, bottom, left, bottom - ry * handle, left, bottom - ry);
    path.closeSubPath();
    return path;
}
} // namespace

VortelMidiKeyboardComponent::VortelMidiKeyboardComponent(juce::MidiKeyboardState& stateToUse,
                                                         Orientation keyboardOrientation)
    : juce::KeyboardComponentBase(keyboardOrientation), state(stateToUse)
{
    // The state is held by reference and used again in the destructor, so it must outlive this
    // component.
    state.addListener(this);

    // Each character gets its index as the offset from C, with no modifier keys.
    int note = 0;
    for (const char* key = keyMapping; *key != 0; ++key)
        setKeyPressForNote(juce::KeyPress(*key, 0, 0), note++);

    // Each slot is indexed by the mouse source index; sources numbered 32 or above are ignored by
    // updateNoteUnderMouse.
    mouseOverNotes.insertMultiple(0, -1, 32);
    mouseDownNotes.insertMultiple(0, -1, 32);

    // Without focus, keyStateChanged and keyPressed never arrive, so the mapped keys would not
    // play.
    setWantsKeyboardFocus(true);
    startTimerHz(repaintRateHz);

    // Explicit colours go to this component only, and colourChanged then recomputes opacity and
    // repaints.
    setColour(juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour(keyDownColour));
    setColour(upDownButtonBackgroundColourId, juce::Colour(scrollButtonColour));
    setColour(upDownButtonArrowColourId, juce::Colour(scrollArrowColour));
    colourChanged();

    // The line is drawn over the keys' top edge; clicks there still play the key below.
    blackLine.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(blackLine);
}

VortelMidiKeyboardComponent::~VortelMidiKeyboardComponent()
{
    // The processor outlives its editor: a key still held here would sound on forever.
    releaseHeldNotes();
    // Note-offs are sent while the listener is still registered; those callbacks only clear the
    // update flag.
    state.removeListener(this);
}

void VortelMidiKeyboardComponent::setVelocity(float newVelocity, bool useMousePosition)
{
    velocity = newVelocity;
    useMousePositionForVelocity = useMousePosition;
}

void VortelMidiKeyboardComponent::setMidiChannel(int midiChannelNumber)
{
    // A channel change releases held notes first, so their note-offs go out on the channel they
    // were started on; sent on the new channel they would leave the old notes sounding.
    jassert(midiChannelNumber > 0 && midiChannelNumber <= 16);
    if (midiChannel != midiChannelNumber)
    {
        releaseHeldNotes();
        // Clamping still holds when assertions are off; for example, 20 becomes 16.
        midiChannel = juce::jlimit(1, 16, midiChannelNumber);
    }
}

void VortelMidiKeyboardComponent::setMidiChannelsToDisplay(int midiChannelMask)
{
    midiInChannelMask = midiChannelMask;
    // Forces the next timer tick to compare every visible key against the new mask.
    noPendingUpdates.store(false);
}

void VortelMidiKeyboardComponent::clearKeyMappings()
{
    // Once the mapping is cleared, keyStateChanged can no longer see those keys go up, so their
    // notes are released now.
    releaseHeldNotes();
    keyPressNotes.clear();
    keyPresses.clear();
}

void VortelMidiKeyboardComponent::setKeyPressForNote(const juce::KeyPress& key, int midiNoteOffsetFromC)
{
    // Removing first keeps one key per offset, so a new key replaces the old one. keyPressNotes
    // and keyPresses stay parallel, sharing each index.
    removeKeyPressForNote(midiNoteOffsetFromC);
    keyPressNotes.add(midiNoteOffsetFromC);
    keyPresses.add(key);
}

void VortelMidiKeyboardComponent::removeKeyPressForNote(int midiNoteOffsetFromC)
{
    // The loop walks backwards so that removing an entry does not shift the entries still to be
    // visited.
    for (int i = keyPressNotes.size(); --i >= 0;)
        if (keyPressNotes.getUnchecked(i) == midiNoteOffsetFromC)
        {
            keyPressNotes.remove(i);
            keyPresses.remove(i);
        }
}

void VortelMidiKeyboardComponent::setKeyPressBaseOctave(int newOctaveNumber)
{
    // A mapped key plays 12 * octave + offset; with the default 6, 'a' plays 72 and 'w' plays 73.
    jassert(newOctaveNumber >= 0 && newOctaveNumber <= 10);
    keyMappingOctave = newOctaveNumber;
}

void VortelMidiKeyboardComponent::releaseHeldNotes()
{
    // Only the notes this keyboard started: notes from incoming MIDI or another keyboard
    // on the same state are left alone.
    if (!keysPressed.isZero())
    {
        // This covers every MIDI note from 127 down to 0.
        for (int note = 128; --note >= 0;)
            if (keysPressed[note])
                state.noteOff(midiChannel, note, 0.0f);
        keysPressed.clear();
    }

    // Every finger slot loses both its held note and its hover note, so the next mouse event
    // starts from nothing.
    for (int finger = mouseDownNotes.size(); --finger >= 0;)
    {
        const int noteDown = mouseDownNotes.getUnchecked(finger);
        if (noteDown >= 0)
        {
            state.noteOff(midiChannel, noteDown, 0.0f);
            mouseDownNotes.set(finger, -1);
        }
        mouseOverNotes.set(finger, -1);
    }
}

void VortelMidiKeyboardComponent::updateNoteUnderMouse(const juce::MouseEvent& event, bool isDown)
{
    // The event's source index picks the finger slot, so each touch keeps its own note.
    updateNoteUnderMouse(event.getEventRelativeTo(this).position, isDown, event.source.getIndex());
}

void VortelMidiKeyboardComponent::updateNoteUnderMouse(juce::Point<float> position, bool isDown,
                                                       int fingerNum)
{
    if (!juce::isPositiveAndBelow(fingerNum, mouseOverNotes.size()))
        return;

    const auto noteInfo = getNoteAndVelocityAtPosition(position);
    const int newNote = noteInfo.note;
    const int oldNote = mouseOverNotes.getUnchecked(fingerNum);
    const int oldNoteDown = mouseDownNotes.getUnchecked(fingerNum);
    // With mouse-position velocity, the key's position velocity is scaled by the set value; for
    // example, 0.5 times 0.8 gives 0.4.
    const float eventVelocity = useMousePositionForVelocity ? noteInfo.velocity * velocity : velocity;

    // The old and new hover keys are both repainted, so the highlight moves; a -1 note fails the
    // range check in repaintNote.
    if (oldNote != newNote)
    {
        repaintNote(oldNote);
        repaintNote(newNote);
        mouseOverNotes.set(fingerNum, newNote);
    }

    if (isDown)
    {
        // Dragging from key to key moves this finger's note. The old note ends only if no other
        // finger holds it, and the new one starts only if no other finger already holds it; in
        // that case this finger is left holding nothing.
        if (newNote != oldNoteDown)
        {
            if (oldNoteDown >= 0)
            {
                mouseDownNotes.set(fingerNum, -1);
                // This is checked after the finger's own slot is cleared, so only other fingers
                // count.
                if (!mouseDownNotes.contains(oldNoteDown))
                    state.noteOff(midiChannel, oldNoteDown, eventVelocity);
            }
            if (newNote >= 0 && !mouseDownNotes.contains(newNote))
            {
                state.noteOn(midiChannel, newNote, eventVelocity);
                mouseDownNotes.set(fingerNum, newNote);
            }
        }
    }
    else if (oldNoteDown >= 0)
    {
        mouseDownNotes.set(fingerNum, -1);
        if (!mouseDownNotes.contains(oldNoteDown))
            state.noteOff(midiChannel, oldNoteDown, eventVelocity);
    }
}

void VortelMidiKeyboardComponent::repaintNote(int midiNoteNumber)
{
    if (getRangeStart() <= midiNoteNumber && midiNoteNumber <= getRangeEnd())
        repaint(getRectangleForKey(midiNoteNumber).getSmallestIntegerContainer());
}

void VortelMidiKeyboardComponent::mouseMove(const juce::MouseEvent& event)
{
    updateNoteUnderMouse(event, false);
}

void VortelMidiKeyboardComponent::mouseDrag(const juce::MouseEvent& event)
{
    // A drag that leaves the keys does nothing here, so the held note keeps sounding until the
    // next move, release or key drag.
    const int note = getNoteAndVelocityAtPosition(event.position).note;
    if (note >= 0 && mouseDraggedToKey(note, event))
        updateNoteUnderMouse(event, true);
}

void VortelMidiKeyboardComponent::mouseDown(const juce::MouseEvent& event)
{
    const int note = getNoteAndVelocityAtPosition(event.position).note;
    if (note >= 0 && mouseDownOnKey(note, event))
        updateNoteUnderMouse(event, true);
}

void VortelMidiKeyboardComponent::mouseUp(const juce::MouseEvent& event)
{
    // The note is released first, and only then is the hook for the key under the pointer called.
    updateNoteUnderMouse(event, false);
    const int note = getNoteAndVelocityAtPosition(event.position).note;
    if (note >= 0)
        mouseUpOnKey(note, event);
}

void VortelMidiKeyboardComponent::mouseEnter(const juce::MouseEvent& event)
{
    updateNoteUnderMouse(event, false);
}

void VortelMidiKeyboardComponent::mouseExit(const juce::MouseEvent& event)
{
    updateNoteUnderMouse(event, false);
}

bool VortelMidiKeyboardComponent::mouseDownOnKey(int, const juce::MouseEvent&)
{
    // Every press and drag on a key is accepted.
    return true;
}

bool VortelMidiKeyboardComponent::mouseDraggedToKey(int, const juce::MouseEvent&)
{
    return true;
}

void VortelMidiKeyboardComponent::mouseUpOnKey(int, const juce::MouseEvent&) {}

bool VortelMidiKeyboardComponent::keyStateChanged(bool)
{
    bool used = false;
    for (int i = keyPresses.size(); --i >= 0;)
    {
        // The note is recomputed on each pass, so a change of octave while a key is held makes its
        // release look for a different note.
        const int note = 12 * keyMappingOctave + keyPressNotes.getUnchecked(i);
        // Every mapped key is polled on any key change, so several keys going down or up in one
        // event are all handled.
        if (keyPresses.getReference(i).isCurrentlyDown())
        {
            if (!keysPressed[note])
            {
                keysPressed.setBit(note);
                state.noteOn(midiChannel, note, velocity);
                used = true;
            }
        }
        else if (keysPressed[note])
        {
            keysPressed.clearBit(note);
            state.noteOff(midiChannel, note, 0.0f);
            used = true;
        }
    }
    return used;
}

bool VortelMidiKeyboardComponent::keyPressed(const juce::KeyPress& key)
{
    // Mapped keys are reported as used, so their presses are not passed on to other components.
    return keyPresses.contains(key);
}

void VortelMidiKeyboardComponent::focusLost(FocusChangeType)
{
    // Notes held from the computer keyboard keep sounding until a key event finds their
    // key up.
}

void VortelMidiKeyboardComponent::colourChanged()
{
    // Opacity follows the white-note colour, even though the keys themselves are filled with
    // whiteKeyColour.
    setOpaque(findColour(juce::MidiKeyboardComponent::whiteNoteColourId).isOpaque());
    repaint();
}

void VortelMidiKeyboardComponent::resized()
{
    // The line is placed before the base class lays out the keys, and it stays on top as a child
    // component.
    blackLine.setBounds(0, 0, getWidth(), 1);
    juce::KeyboardComponentBase::resized();
}

juce::String VortelMidiKeyboardComponent::getWhiteNoteText(int midiNoteNumber)
{
    // Only C keys get a label: note 60 with middle C at octave 3 reads "C3".
    if (midiNoteNumber % 12 == 0)
        return juce::MidiMessage::getMidiNoteName(midiNoteNumber, true, true, getOctaveForMiddleC());
    return {};
}

void VortelMidiKeyboardComponent::drawKeyboardBackground(juce::Graphics& g, juce::Rectangle<float>)
{
    g.fillAll(juce::Colour(colours::windowBackground));
}

void VortelMidiKeyboardComponent::drawWhiteKey(int midiNoteNumber, juce::Graphics& g,
                                               juce::Rectangle<float> area)
{
    // Whether a key shows as down comes straight from the state through the display mask, not from
    // keysCurrentlyDrawnDown.
    drawWhiteNote(midiNoteNumber, g, area, state.isNoteOnForChannels(midiInChannelMask, midiNoteNumber),
                  mouseOverNotes.contains(midiNoteNumber),
                  findColour(juce::MidiKeyboardComponent::keySeparatorLineColourId),
                  findColour(juce::MidiKeyboardComponent::textLabelColourId));
}

void VortelMidiKeyboardComponent::drawBlackKey(int midiNoteNumber, juce::Graphics& g,
                                               juce::Rectangle<float> area)
{
    drawBlackNote(midiNoteNumber, g, area, state.isNoteOnForChannels(midiInChannelMask, midiNoteNumber),
                  mouseOverNotes.contains(midiNoteNumber),
                  findColour(juce::MidiKeyboardComponent::blackNoteColourId));
}

void VortelMidiKeyboardComponent::drawWhiteNote(int midiNoteNumber, juce::Graphics& g,
                                                juce::Rectangle<float> area, bool isDown, bool, juce::Colour,
                                                juce::Colour textColour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    // The corner radius is capped at 4 and at half the inset size: a 20-wide key gets 4, while a
    // 6-wide key gets 2.
    const float rx = juce::jmin((w - 2.0f) / 2.0f, 4.0f);
    const float ry = juce::jmin((h - 2.0f) / 2.0f, 4.0f);

    g.setColour(juce::Colour(isDown ? keyDownColour : whiteKeyColour));
    // The 1-pixel inset on every side leaves gaps where the background shows between keys.
    g.fillPath(keyShape(x + 1.0f, y + 1.0f, x + w - 1.0f, y + h - 1.0f, rx, ry));

    const auto text = getWhiteNoteText(midiNoteNumber);
    if (text.isNotEmpty())
    {
        g.setColour(textColour);
        // The label size is 0.9 of the key width, capped at 12; a 10-pixel key gets 9.
        g.setFont(juce::Font(juce::jmin(getKeyWidth() * 0.9f, 12.0f), juce::Font::plain));
        // jmax keeps the text area from going negative on very small keys.
        const juce::Rectangle<float> textArea(x + 1.0f, y, juce::jmax(0.0f, w - 1.0f),
                                              juce::jmax(0.0f, h - 2.0f));
        g.drawText(text, textArea, juce::Justification::centredBottom, false);
    }
}

void VortelMidiKeyboardComponent::drawBlackNote(int, juce::Graphics& g, juce::Rectangle<float> area,
                                                bool isDown, bool, juce::Colour noteFillColour)
{
    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();

    g.setColour(noteFillColour);
    // The black key is shifted down 1 pixel over its full width, so its bottom lies at y + 1 + h.
    g.fillPath(
        keyShape(x, y + 1.0f, x + w, y + 1.0f + h, juce::jmin(w / 2.0f, 4.0f), juce::jmin(h / 2.0f, 4.0f)));

    if (isDown)
    {
        g.setColour(juce::Colour(keyDownColour));
        // A pressed black key gets an inset of 2 pixels at the sides and 1 pixel at the bottom in
        // the key-down colour, with smaller corners capped at 3.
        g.fillPath(keyShape(x + 2.0f, y + 1.0f, x + w - 2.0f, y + h - 1.0f,
                            juce::jmin((w - 4.0f) / 2.0f, 3.0f), juce::jmin((h - 2.0f) / 2.0f, 3.0f)));
    }
}

void VortelMidiKeyboardComponent::drawUpDownButton(juce::Graphics& g, int width, int height, bool isMouseOver,
                                                   bool isButtonPressed, bool movesOctavesUp)
{
    constexpr float cornerSize = 4.0f;
    juce::Path background;
    // Both bottom corners are rounded, but only one top corner: the top-left for the up button and
    // the top-right for the down button.
    background.addRoundedRectangle(1.0f, 0.0f, static_cast<float>(width), static_cast<float>(height - 1),
                                   cornerSize, cornerSize, movesOctavesUp, !movesOctavesUp, true, true);
    g.setColour(findColour(upDownButtonBackgroundColourId));
    g.fillPath(background);

    // turn is a fraction of a full rotation applied to a right-pointing arrow; for example, 0.5
    // makes it point left.
    float turn = 0.0f;
    switch (getOrientation())
    {
    case horizontalKeyboard:
        turn = movesOctavesUp ? 0.0f : 0.5f;
        break;
    case verticalKeyboardFacingLeft:
        turn = movesOctavesUp ? 0.25f : 0.75f;
        break;
    case verticalKeyboardFacingRight:
        turn = movesOctavesUp ? 0.75f : 0.25f;
        break;
    default:
        break;
    }

    juce::Path arrow;
    arrow.addTriangle(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    arrow.applyTransform(
        juce::AffineTransform::rotation(juce::MathConstants<float>::twoPi * turn, 0.5f, 0.5f));

    // The arrow is fully opaque while pressed, 0.6 under the mouse, and 0.4 otherwise.
    g.setColour(findColour(upDownButtonArrowColourId)
                    .withAlpha(isButtonPressed ? 1.0f : (isMouseOver ? 0.6f : 0.4f)));
    // The arrow is scaled to fit inside a 1-pixel margin, keeping its proportions.
    g.fillPath(arrow, arrow.getTransformToScaleToFit(1.0f, 1.0f, static_cast<float>(width) - 2.0f,
                                                     static_cast<float>(height) - 2.0f, true));
}

void VortelMidiKeyboardComponent::handleNoteOn(juce::MidiKeyboardState*, int, int, float)
{
    // Only a flag is set here, which is a single atomic store on whatever thread calls; repainting
    // waits for the timer.
    noPendingUpdates.store(false);
}

void VortelMidiKeyboardComponent::handleNoteOff(juce::MidiKeyboardState*, int, int, float)
{
    noPendingUpdates.store(false);
}

void VortelMidiKeyboardComponent::timerCallback()
{
    // exchange returns the old value, and true means nothing has changed since the last tick.
    // Setting the flag before the scan means a change arriving mid-scan clears it again and is
    // caught on the next tick.
    if (noPendingUpdates.exchange(true))
        return;

    // Only the visible range is compared, so notes outside it keep their old drawn bits.
    for (int note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        const bool isOn = state.isNoteOnForChannels(midiInChannelMask, note);
        if (keysCurrentlyDrawnDown[note] != isOn)
        {
            keysCurrentlyDrawnDown.setBit(note, isOn);
            repaintNote(note);
        }
    }
}
} // namespace vortel
