#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The selector for a list parameter: a combo box whose items are the parameter's labels,
// shown as text or as one picture per item, stepped by the wheel without wrapping and
// carrying a right-click lock menu. It never writes the parameter: its combo-box listener
// (the window) turns a new selection into a gesture, and the window's refresh pulls the
// parameter back through updateFromParameter. Message thread.
class VortelBox final : public juce::ComboBox, public juce::ActionBroadcaster, public juce::MultiTimer
{
public:
    VortelBox();
    ~VortelBox() override;

    // Adds an item (when the text is not empty and the id not 0) and, when valid, its
    // picture; pictures are kept in item order.
    void addItemWithImage(const juce::String& text, int itemId, const juce::Image& image);
    // Removes every item and picture, without notification.
    void clearItems();

    // Binds the parameter (never owned) and places the box at (x, y), width wide, 22 high.
    void attachParameter(juce::RangedAudioParameter* parameter, int x, int y, int width);
    void addListeners(juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener);

    // Shows the parameter's index, unless the list is open or has just closed.
    void updateFromParameter();
    // The selection as the parameter's normalised value; 0 without a parameter.
    float getNormalisedValue() const;
    // The bound parameter, or null.
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // Locks or unlocks the box (and its random lock) and shows or hides the padlock; does
    // nothing while the lock menu is disabled. The lock menu and "Lock All" use it.
    void setLocked(bool shouldBeLocked);
    // Carries out a lock-menu result (0 for a dismissed menu does nothing).
    void dispatchLockAction(int result);

    // The menu of the last right click, and the padlock over a locked box.
    const juce::PopupMenu& getLockMenu() const noexcept { return lockMenu; }
    const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }

    // Lets the wheel step the selection (attachParameter switches it on).
    void setScrollWheelEnabled(bool enabled) noexcept;

    // Read and written by the window and the randomiser.
    bool lockMenuEnabled = false;
    bool locked = false;
    bool randomLocked = false;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;
    void timerCallback(int timerId) override;

private:
    enum TimerIds
    {
        listOpenTimer = 1,
        listClosedTimer = 2
    };

    void buildLockMenu();
    // Selects the nearest enabled item delta items away, stopping at either end; the
    // listeners hear of it asynchronously.
    void stepSelection(int delta);
    void showSelectedImage();
    bool isHoldingSelection() const;

    juce::RangedAudioParameter* parameter = nullptr;
    juce::ImageComponent lockIcon;
    juce::Image lockedIcon, unlockedIcon;
    juce::PopupMenu lockMenu;
    juce::Array<juce::Image> itemImages;
    bool useItemImages = false;
    juce::ImageComponent itemImageView;
    int lastAppliedId = -1;
    bool wheelEnabled = false;
    // Wheel movement not yet turned into steps, in steps (five per unit of deltaY).
    float wheelAccumulator = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelBox)
};
} // namespace vortel
