#include "gui/VortelBox.h"

#include "gui/LockMenuItems.h"

namespace vortel
{
namespace
{
enum LockMenuResult
{
    lockResult = 5,
    unlockResult = 6,
    lockAllResult = 7,
    unlockAllResult = 8
};

constexpr int boxHeight = 22;
constexpr int listPollMs = 100;
constexpr int afterListClosedMs = 50;

// The wheel moves the selection by one item per unit of accumulated movement; one unit
// of the framework's deltaY is this many units.
constexpr float wheelUnitsPerDelta = 5.0f;

juce::Image menuIcon(bool closed)
{
    const auto picture = lockMenu::padlockPicture(closed);
    return picture.isValid() ? picture.rescaled(lockMenu::iconSize, lockMenu::iconSize) : juce::Image();
}
} // namespace

VortelBox::VortelBox() : juce::ComboBox(juce::String())
{
    lockIcon.setImage(lockMenu::padlockPicture(true), juce::RectanglePlacement::centred);
    lockIcon.setBounds(lockMenu::iconInset, lockMenu::iconInset, lockMenu::iconSize, lockMenu::iconSize);
    lockIcon.setInterceptsMouseClicks(false, false);
    lockIcon.setAlwaysOnTop(true);
    addChildComponent(lockIcon);

    lockedIcon = menuIcon(true);
    unlockedIcon = menuIcon(false);
    lockMenu.setLookAndFeel(&getLookAndFeel());
}

VortelBox::~VortelBox()
{
    stopTimer(listOpenTimer);
    stopTimer(listClosedTimer);
}

void VortelBox::addItemWithImage(const juce::String& text, int itemId, const juce::Image& image)
{
    if (text.isNotEmpty() && itemId != 0)
        addItem(text, itemId);
    if (image.isValid())
        itemImages.add(image);
}

void VortelBox::clearItems()
{
    itemImages.clear();
    clear(juce::dontSendNotification);
}

void VortelBox::attachParameter(juce::RangedAudioParameter* newParameter, int x, int y, int width)
{
    parameter = newParameter;
    setBounds(x, y, width, boxHeight);
    setJustificationType(juce::Justification::centred);
    setScrollWheelEnabled(true);
    updateFromParameter();
    lockMenuEnabled = true;

    if (!itemImages.isEmpty())
    {
        useItemImages = true;
        addAndMakeVisible(itemImageView);
        itemImageView.setBounds(0, 0, width, boxHeight);
        itemImageView.setInterceptsMouseClicks(false, false);
        showSelectedImage();
        itemImageView.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    }

    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    lockMenu.setLookAndFeel(&getLookAndFeel());
}

void VortelBox::addListeners(juce::ComboBox::Listener* boxListener, juce::ActionListener* actionListener)
{
    addListener(boxListener);
    addActionListener(actionListener);
}

bool VortelBox::isHoldingSelection() const
{
    // Timer 0 is never started; it is checked so that any timer of the box holds it.
    return isTimerRunning(0) || isTimerRunning(listOpenTimer) || isTimerRunning(listClosedTimer) ||
           isPopupActive();
}

void VortelBox::updateFromParameter()
{
    if (parameter == nullptr || isHoldingSelection())
        return;

    const int index = juce::roundToInt(parameter->convertFrom0to1(parameter->getValue()));
    const int id = index + 1;
    if (getSelectedId() == id && lastAppliedId == id)
        return;

    lastAppliedId = id;
    setSelectedId(id, juce::dontSendNotification);
    if (useItemImages)
        showSelectedImage();
    repaint();
}

float VortelBox::getNormalisedValue() const
{
    if (parameter == nullptr)
        return 0.0f;
    const auto& range = parameter->getNormalisableRange();
    return range.convertTo0to1(range.snapToLegalValue(static_cast<float>(getSelectedId() - 1)));
}

void VortelBox::showSelectedImage()
{
    const int index = getSelectedItemIndex();
    itemImageView.setImage(juce::isPositiveAndBelow(index, itemImages.size()) ? itemImages[index]
                                                                              : juce::Image(),
                           juce::RectanglePlacement::centred);
}

void VortelBox::setLocked(bool shouldBeLocked)
{
    if (!lockMenuEnabled)
        return;
    locked = shouldBeLocked;
    randomLocked = shouldBeLocked;
    lockIcon.setVisible(shouldBeLocked);
    visibilityChanged();
}

void VortelBox::buildLockMenu()
{
    lockMenu.clear();
    lockMenu.setLookAndFeel(&getLookAndFeel());
    if (!lockMenuEnabled)
        return;

    juce::PopupMenu items;
    if (locked)
        items.addItem(unlockResult, lockMenu::unlockText, true, false, lockedIcon);
    else
        items.addItem(lockResult, lockMenu::lockText, true, false, unlockedIcon);
    items.addSeparator();
    items.addItem(lockAllResult, lockMenu::lockAllText);
    items.addItem(unlockAllResult, lockMenu::unlockAllText);
    lockMenu.addSubMenu(lockMenu::boxSubMenuText, items);
}

void VortelBox::dispatchLockAction(int result)
{
    lockMenu::dispatch(*this, result, lockResult, lockMenuEnabled);
}

void VortelBox::mouseDown(const juce::MouseEvent& event)
{
    // The live state, not the event's: the box ignores the left-handed setting.
    const auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();

    if (mods.isRightButtonDown() || mods.isCtrlDown())
    {
        if (lockMenuEnabled)
        {
            buildLockMenu();
            lockMenu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                                   juce::ModalCallbackFunction::forComponent(
                                       +[](int result, VortelBox* box)
                                       {
                                           if (box != nullptr)
                                               box->dispatchLockAction(result);
                                       },
                                       this));
        }
        return;
    }

    startTimer(listOpenTimer, listPollMs);
    juce::ComboBox::mouseDown(juce::MouseEvent(
        event.source, event.position, mods, event.pressure, event.orientation, event.rotation, event.tiltX,
        event.tiltY, event.eventComponent, event.originalComponent, event.eventTime, event.mouseDownPosition,
        event.mouseDownTime, event.getNumberOfClicks(), event.mouseWasDraggedSinceMouseDown()));
}

void VortelBox::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // The label takes the wheel first and hands it up to the box; the box also hears the
    // same event as the label's mouse listener. That copy is dropped, so the parent never
    // gets one movement twice.
    if (event.eventComponent != this && isParentOf(event.eventComponent))
        return;

    if (!isPopupActive() && wheelEnabled && event.eventComponent == this &&
        !juce::approximatelyEqual(wheel.deltaY, 0.0f))
    {
        // One step per whole unit of movement; what is left over is kept for the next
        // event, also when the direction changes, as the framework's own box does. So
        // the X11 notch of 50/256 (just under a unit) moves one item per notch after the
        // first, instead of one every second notch.
        wheelAccumulator += wheel.deltaY * wheelUnitsPerDelta;
        while (wheelAccumulator > 1.0f)
        {
            wheelAccumulator -= 1.0f;
            stepSelection(-1);
        }
        while (wheelAccumulator < -1.0f)
        {
            wheelAccumulator += 1.0f;
            stepSelection(1);
        }
    }
    else
    {
        juce::Component::mouseWheelMove(event, wheel);
    }

    if (useItemImages)
        showSelectedImage();
}

void VortelBox::setScrollWheelEnabled(bool enabled) noexcept
{
    wheelEnabled = enabled;
    juce::ComboBox::setScrollWheelEnabled(enabled);
}

void VortelBox::stepSelection(int delta)
{
    // The nearest enabled item in that direction; nothing past either end.
    for (int index = getSelectedItemIndex() + delta; juce::isPositiveAndBelow(index, getNumItems());
         index += delta)
    {
        if (isItemEnabled(getItemId(index)))
        {
            setSelectedItemIndex(index);
            return;
        }
    }
}

void VortelBox::visibilityChanged()
{
    juce::ComboBox::visibilityChanged();
    lockIcon.setVisible(isVisible() && locked);
}

juce::MouseCursor VortelBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void VortelBox::resized()
{
    if (useItemImages)
        itemImageView.setBounds(getLocalBounds());
    else
        juce::ComboBox::resized();
}

void VortelBox::timerCallback(int timerId)
{
    if (timerId == listOpenTimer)
    {
        if (isPopupActive())
            return;
        startTimer(listClosedTimer, afterListClosedMs);
    }
    stopTimer(timerId);
}
} // namespace vortel
