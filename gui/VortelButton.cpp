/*
 * An image button that works as a toggle bound to a parameter or as a push button, with a
 * right-click or Ctrl-click lock menu and a padlock icon. attachParameter makes a toggle that
 * takes its state from the parameter's normalised value. setupImageButton makes a push button that
 * shows its "on" picture from the press until a timer runs out after release. Both size the button
 * to its picture through setImageScale, which puts the padlock in the parent when there is one,
 * else in the button. paintButton chooses the picture from the toggle state alone.
 */
#include "gui/VortelButton.h"

#include "gui/GuiConstants.h"
#include "gui/LockMenuItems.h"

#include <cmath>

namespace vortel
{
namespace
{
// A dismissed menu returns 0, which matches none of these.
enum LockMenuResult
{
    lockResult = 1,
    unlockResult = 2,
    lockAllResult = 3,
    unlockAllResult = 4
};

// Only a first size: setImageScale then resizes the button to its picture.
constexpr int initialSize = 50;
constexpr int parameterNameLength = 50;
constexpr float wheelThreshold = 0.01f;
} // namespace

VortelButton::VortelButton() : juce::ImageButton(juce::String())
{
    lockIcon.setImage(lockMenu::padlockPicture(true), juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks(false, false);
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    lockMenu.setLookAndFeel(&getLookAndFeel());
}

VortelButton::~VortelButton()
{
    stopTimer();
}

void VortelButton::setButtonImages(const juce::Image& normal, const juce::Image& down)
{
    const auto none = juce::Colours::transparentBlack;
    // The hover picture is the normal one, so hovering changes nothing. With a hit-test threshold
    // of 0, the whole rectangle takes clicks, transparent pixels included.
    setImages(false, true, true, normal, 1.0f, none, normal, 1.0f, none, down, 1.0f, none, 0.0f);
    // Without a valid picture these stay 0, and setImageScale then gives the button zero size.
    imageWidth = normal.isValid() ? normal.getWidth() : 0;
    imageHeight = normal.isValid() ? normal.getHeight() : 0;
}

void VortelButton::attachParameter(juce::RangedAudioParameter* newParameter, const juce::Image& offImage,
                                   const juce::Image& onImage, int x, int y)
{
    setBounds(x, y, initialSize, initialSize);
    setButtonImages(offImage, onImage);
    setClickingTogglesState(true);
    setTriggeredOnMouseDown(true);

    parameter = newParameter;
    if (parameter != nullptr)
    {
        lockMenuEnabled = true;
        // The parameter's normalised value: anything above 0.5 is on.
        setToggleState(parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle(parameter->getName(parameterNameLength));
    }

    // Resizes to the picture divided by the scale: a 100 x 60 picture at scale 2 gives 50 x 30.
    setImageScale(imageScale);
    lockMenu.setLookAndFeel(&getLookAndFeel());
}

void VortelButton::setupImageButton(const juce::Image& normal, const juce::Image& down, int x, int y,
                                    juce::Button::Listener* listener)
{
    setBounds(x, y, initialSize, initialSize);
    setButtonImages(normal, down);
    if (listener != nullptr)
        addListener(listener);
    setTriggeredOnMouseDown(true);
    setClickingTogglesState(false);
}

void VortelButton::setImageScale(int scale)
{
    // A scale outside 1 to 3, 0 included, falls back to 1, so the division below never divides by
    // zero.
    imageScale = (scale >= 1 && scale <= 3) ? scale : 1;
    setBounds(getX(), getY(), imageWidth / imageScale, imageHeight / imageScale);

    // The padlock sits over the button in its parent, so it is not clipped by the picture.
    if (auto* parent = getParentComponent())
    {
        // Added hidden; the line at the end decides whether it shows.
        parent->addChildComponent(lockIcon);
        lockIcon.setBounds(getX() + lockMenu::iconInset, getY() + lockMenu::iconInset, lockMenu::iconSize,
                           lockMenu::iconSize);
    }
    else
    {
        addChildComponent(lockIcon);
        lockIcon.setBounds(lockMenu::iconInset, lockMenu::iconInset, lockMenu::iconSize, lockMenu::iconSize);
    }
    lockIcon.setVisible(showsLockIcon());
}

void VortelButton::addListeners(juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    addListener(buttonListener);
    addActionListener(actionListener);
}

void VortelButton::updateFromParameter()
{
    if (parameter != nullptr)
        setToggleState(parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void VortelButton::setModuleMenuMode()
{
    moduleMenuMode = true;
}

void VortelButton::setLeftHanded(bool shouldBeLeftHanded)
{
    leftHanded = shouldBeLeftHanded;
}

void VortelButton::setLocked(bool shouldBeLocked)
{
    locked = shouldBeLocked;
    lockIcon.setVisible(shouldBeLocked);
    // Keeps the padlock above the button among its siblings, without taking focus.
    lockIcon.toFront(false);
    // Re-applies showsLockIcon, so a hidden button or one without a lock menu hides the padlock
    // again right after it was shown.
    visibilityChanged();
}

juce::Image VortelButton::getCurrentImage() const
{
    return getToggleState() ? getDownImage() : getNormalImage();
}

juce::ModifierKeys VortelButton::liveModifiers() const
{
    auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    // In left-handed mode a right press reads as left. Any other state reads as right, so a left
    // press opens the lock menu.
    if (leftHanded)
    {
        if (mods.isRightButtonDown())
            mods = mods.withoutMouseButtons().withFlags(juce::ModifierKeys::leftButtonModifier);
        else
            mods = mods.withoutFlags(juce::ModifierKeys::leftButtonModifier)
                       .withFlags(juce::ModifierKeys::rightButtonModifier);
    }
    return mods;
}

void VortelButton::buildLockMenu()
{
    lockMenu.clear();
    lockMenu.setLookAndFeel(&getLookAndFeel());
    if (!lockMenuEnabled)
        return;

    // The menu's padlock takes the label text colour, so it follows the look and feel.
    const auto iconColour = findColour(juce::Label::textColourId);
    if (locked)
        lockMenu.addItem(juce::PopupMenu::Item(juce::translate(lockMenu::unlockText))
                             .setID(unlockResult)
                             .setImage(lockMenu::padlockMenuIcon(true, iconColour)));
    else
        lockMenu.addItem(juce::PopupMenu::Item(juce::translate(lockMenu::lockText))
                             .setID(lockResult)
                             .setImage(lockMenu::padlockMenuIcon(false, iconColour)));
    lockMenu.addSeparator();
    lockMenu.addItem(lockAllResult, juce::translate(lockMenu::lockAllText));
    lockMenu.addItem(unlockAllResult, juce::translate(lockMenu::unlockAllText));
}

void VortelButton::handleLockMenuResult(int result)
{
    lockMenu::dispatch(*this, result, lockResult);
}

void VortelButton::mouseDown(const juce::MouseEvent& event)
{
    const auto mods = liveModifiers();
    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (lockMenuEnabled)
        {
            buildLockMenu();
            juce::Component* anchor = this;
            // In module menu mode the menu is anchored to the grandparent instead of the button.
            if (moduleMenuMode && getParentComponent() != nullptr &&
                getParentComponent()->getParentComponent())
                anchor = getParentComponent()->getParentComponent();
            lockMenu.showMenuAsync(juce::PopupMenu::Options()
                                       .withTargetComponent(anchor)
                                       .withMousePosition()
                                       .withStandardItemHeight(menus::itemHeight),
                                   juce::ModalCallbackFunction::forComponent(
                                       +[](int result, VortelButton* button)
                                       {
                                           if (button != nullptr)
                                               button->handleLockMenuResult(result);
                                       },
                                       this));
        }
        return;
    }

    // A push button shows its "on" picture from the press on.
    if (!getClickingTogglesState())
        setToggleState(true, juce::dontSendNotification);
    // Clicking passes to the framework only when no lock menu was asked for.
    juce::ImageButton::mouseDown(event);
}

void VortelButton::mouseUp(const juce::MouseEvent& event)
{
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    // Only a push button's plain release starts the timer that ends its light.
    if (!(mods.isRightButtonDown() || mods.isCtrlDown()) && !getClickingTogglesState())
    {
        releasedAtMs = juce::Time::getMillisecondCounterHiRes();
        startTimer(litAfterReleaseMs);
    }
    juce::ImageButton::mouseUp(event);
}

void VortelButton::timerCallback()
{
    // The framework's timers may fire a little early (the timer thread counts from its
    // last wake-up, in whole milliseconds); the light stays on for the full time after the
    // release, so even a fraction of a millisecond left waits one more tick.
    const double remainingMs = releasedAtMs + litAfterReleaseMs - juce::Time::getMillisecondCounterHiRes();
    if (remainingMs > 0.0)
    {
        // 0.3 ms left waits 1 ms more, since ceil rounds up.
        startTimer(static_cast<int>(std::ceil(remainingMs)));
        return;
    }
    // Turned off without notification: the light is only a display.
    setToggleState(false, juce::dontSendNotification);
    stopTimer();
}

void VortelButton::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Up or left turns the button on, and down or right turns it off, with listeners told at once.
    // Movement within ±0.01, such as a deltaY of 0.005, does nothing.
    if (wheel.deltaY > wheelThreshold || wheel.deltaX < -wheelThreshold)
        setToggleState(true, juce::sendNotificationSync);
    else if (wheel.deltaY < -wheelThreshold || wheel.deltaX > wheelThreshold)
        setToggleState(false, juce::sendNotificationSync);
}

void VortelButton::visibilityChanged()
{
    juce::ImageButton::visibilityChanged();
    lockIcon.setVisible(showsLockIcon());
}

bool VortelButton::showsLockIcon() const
{
    // A button without a lock menu (the power button, locked so that the dice leaves it
    // alone) never shows the padlock: it could not be unlocked from there.
    return isVisible() && locked && lockMenuEnabled;
}

void VortelButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    lockMenu.setLookAndFeel(&getLookAndFeel());
}

bool VortelButton::keyPressed(const juce::KeyPress&)
{
    // Keys are never consumed, so they pass on to other components.
    return false;
}

void VortelButton::paintButton(juce::Graphics& g, bool, bool)
{
    // The framework's picture fitting (proportions kept, centred), with this button's
    // choice of picture: the "on" picture exactly while the toggle state is on.
    const auto image = getCurrentImage();
    if (!image.isValid())
        return;

    int w = getWidth(), h = getHeight();
    // A 40 x 20 picture (ratio 0.5) in 100 x 100 (ratio 1) keeps the full width: fittedH becomes
    // 50 and the picture is drawn at y 25.
    const float imageRatio = static_cast<float>(image.getHeight()) / static_cast<float>(image.getWidth());
    // jmax keeps a zero-width button from dividing by zero.
    const float boundsRatio = static_cast<float>(h) / static_cast<float>(juce::jmax(1, w));
    int fittedW = w, fittedH = h;
    if (imageRatio > boundsRatio)
        fittedW = juce::roundToInt(static_cast<float>(h) / imageRatio);
    else
        fittedH = juce::roundToInt(static_cast<float>(w) * imageRatio);

    // A copy, because drawImageButton takes a non-const pointer.
    auto picture = image;
    getLookAndFeel().drawImageButton(g, &picture, (w - fittedW) / 2, (h - fittedH) / 2, fittedW, fittedH,
                                     juce::Colours::transparentBlack, 1.0f, *this);
}
} // namespace vortel
