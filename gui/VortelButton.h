#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace vortel
{
// The two-picture switch. Bound to a two-state parameter it is a toggle that flips on the
// press; unbound it is a push button lit while pressed and for 80 ms after release. It
// shows its "on" picture while its toggle state is on, switches with the wheel, ignores
// the keyboard and carries a right-click lock menu. It never writes the parameter: its
// button listener (the window) does, inside a gesture. Message thread.
class VortelButton final : public juce::ImageButton, public juce::ActionBroadcaster, public juce::Timer
{
public:
    VortelButton();
    ~VortelButton() override;

    // The normal picture (also shown under the mouse) and the picture while on.
    void setButtonImages(const juce::Image& normal, const juce::Image& down);
    // A toggle bound to the parameter (or, with none, an unbound toggle) at (x, y).
    void attachParameter(juce::RangedAudioParameter* parameter, const juce::Image& offImage,
                         const juce::Image& onImage, int x, int y);
    // A push button at (x, y) that clicks on the press and lights up for a moment.
    void setupImageButton(const juce::Image& normal, const juce::Image& down, int x, int y,
                          juce::Button::Listener* listener = nullptr);
    // Lays the button out at its pictures' size divided by the scale (1, 2 or 3; anything
    // else counts as 1), and places the padlock over its top-left corner.
    void setImageScale(int scale);
    void addListeners(juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    // Shows the parameter's state, without notification.
    void updateFromParameter();
    // The bound parameter, or null.
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // Anchors the lock menu on the button's grandparent (a button inside an inner panel).
    void setModuleMenuMode();
    // Swaps the left and right mouse buttons.
    void setLeftHanded(bool shouldBeLeftHanded);
    // Locks or unlocks the button and shows or hides the padlock.
    void setLocked(bool shouldBeLocked);
    // Carries out a lock-menu result (0 for a dismissed menu does nothing).
    void handleLockMenuResult(int result);

    // The picture shown now: the "on" picture while the toggle state is on.
    juce::Image getCurrentImage() const;
    int getImageScale() const noexcept { return imageScale; }

    // The menu of the last right click, and the padlock over a locked button.
    const juce::PopupMenu& getLockMenu() const noexcept { return lockMenu; }
    const juce::ImageComponent& getLockIcon() const noexcept { return lockIcon; }

    // Read by the window; locked is also written by it.
    bool lockMenuEnabled = false;
    bool locked = false;

    // How long an unbound button stays lit after its release.
    static constexpr int litAfterReleaseMs = 80;

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed(const juce::KeyPress& key) override;
    void timerCallback() override;

protected:
    void paintButton(juce::Graphics& g, bool shouldDrawButtonAsHighlighted,
                     bool shouldDrawButtonAsDown) override;

private:
    void buildLockMenu();
    juce::ModifierKeys liveModifiers() const;
    bool showsLockIcon() const;

    juce::RangedAudioParameter* parameter = nullptr;
    int imageScale = 1;
    int imageWidth = 1, imageHeight = 1;
    bool moduleMenuMode = false;
    bool leftHanded = false;
    juce::ImageComponent lockIcon;
    juce::PopupMenu lockMenu;
    // When the push button was last released (millisecond counter).
    double releasedAtMs = 0.0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelButton)
};
} // namespace vortel
