// What the knob does with the mouse, the wheel and its context menu, and how it drives
// its value displays.
#include "gui/VortelKnob.h"

#include "gui/ActionMessages.h"
#include "gui/GuiConstants.h"
#include "gui/LockMenuItems.h"

#include <cmath>

namespace vortel
{
namespace
{

// The menu's answer, delivered only while the knob still exists.
void knobMenuFinished(int result, VortelKnob* knob)
{
    if (knob != nullptr)
    {
        // The flag is cleared before the result is handled, because by now the menu has closed
        // whatever item was chosen.
        knob->menuShowing = false;
        knob->handleKnobMenuResult(result);
    }
}
} // namespace

//==============================================================================
void VortelKnob::buildContextMenu()
{
    // The menu is rebuilt from the current flags and states on each right-click, so nothing from
    // an earlier build survives.
    contextMenu.clear();

    if (editValueEnabled)
    {
        contextMenu.addItem(editValueItem, juce::translate("Edit Value"));
        // The separator is added only when another section follows the edit item.
        if (midiLearnEnabled || lockMenuEnabled)
            contextMenu.addSeparator();
    }

    if (midiLearnEnabled)
    {
        juce::PopupMenu learnMenu;
        // The learn state decides the submenu: 0 offers Learn, 1 shows a greyed status line plus
        // Stop Learning, 2 offers removing the assigned controller; any other value leaves the
        // submenu empty.
        switch (midiLearnState)
        {
        case 0:
            learnMenu.addItem(learnItem, juce::translate("Learn..."));
            break;
        case 1:
            learnMenu.addItem(learnItem, juce::translate("Learning..."), false);
            learnMenu.addItem(stopLearningItem, juce::translate("Stop Learning"));
            break;
        case 2:
            // With controller 7 the label reads "Remove CC(7)".
            learnMenu.addItem(removeControllerItem,
                              juce::translate("Remove CC") + "(" + juce::String(midiLearnController) + ")");
            break;
        default:
            break;
        }
        contextMenu.addSubMenu(juce::translate("MIDI Learn"), learnMenu);
        contextMenu.addSeparator();
    }

    if (lockMenuEnabled)
    {
        const auto iconColour = findColour(juce::Label::textColourId);
        juce::PopupMenu lockItems;
        // The label and the item ID both follow the knob's current lock state, so choosing the
        // item toggles it.
        juce::PopupMenu::Item lockEntry(locked ? juce::translate(lockMenu::unlockText)
                                               : juce::translate(lockMenu::lockText));
        lockEntry.itemID = locked ? unlockItem : lockItem;
        // The padlock icon takes the label text colour, so it matches the menu text.
        lockEntry.image = lockMenu::padlockMenuIcon(locked, iconColour);
        lockItems.addItem(std::move(lockEntry));
        lockItems.addSeparator();
        lockItems.addItem(lockAllItem, juce::translate(lockMenu::lockAllText));
        lockItems.addItem(unlockAllItem, juce::translate(lockMenu::unlockAllText));
        contextMenu.addSubMenu(juce::translate(lockMenu::knobSubMenuText), lockItems);
    }
}

void VortelKnob::handleKnobMenuResult(int result)
{
    // A true return means the lock items took the result, and nothing else runs.
    if (lockMenu::dispatch(*this, result, lockItem))
        return;
    switch (result)
    {
    case learnItem:
        midiLearnState = 1;
        sendActionMessage(messages::midiLearning);
        break;
    case stopLearningItem:
        midiLearnState = 0;
        sendActionMessage(messages::midiLearnCancel);
        break;
    case removeControllerItem:
        midiLearnState = 0;
        // Besides resetting the state, the pending flag marks that a removal was requested before
        // the message is sent.
        midiLearnRemovePending = true;
        sendActionMessage(messages::removeMidiLearned);
        break;
    case editValueItem:
        openValueEntry();
        break;
    default:
        break;
    }
}

void VortelKnob::showContextMenu(juce::Point<int> screenPosition)
{
    juce::Component* target = this;
    // In module menu mode the menu targets the knob's grandparent, but only when both parent and
    // grandparent exist; otherwise it targets the knob.
    if (moduleMenuMode)
        if (auto* parent = getParentComponent(); parent != nullptr && parent->getParentComponent() != nullptr)
            target = parent->getParentComponent();

    // A 1 by 1 target area at the click point makes the menu open at the pointer rather than
    // beside the target component.
    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(target)
                             .withTargetScreenArea({screenPosition.x, screenPosition.y, 1, 1})
                             .withStandardItemHeight(menus::itemHeight);

    // The menu answers later; a knob deleted meanwhile (editor closed) gets nothing.
    // Joining a parent does not announce the parent's look-and-feel, so take the knob's
    // current one now: the menu then opens inside the editor, drawn by it.
    contextMenu.setLookAndFeel(&getLookAndFeel());
    menuShowing = true;
    // forComponent passes a null knob to the callback if the knob has been deleted before the menu
    // answers.
    contextMenu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(knobMenuFinished, this));
}

void VortelKnob::openValueEntry()
{
    auto& entry = getEditBubble();
    // With a parameter the text comes from the parameter, limited to entryTextLength characters;
    // without one it comes from the slider's own text conversion.
    entry.setText(parameter != nullptr ? parameter->getText(parameter->getValue(), entryTextLength)
                                       : getTextFromValue(getValue()));
    // show is called only when the bubble's current alpha does not exceed bubbleAlpha.
    if (bubbleAlpha >= entry.getAlpha())
        entry.show();
    entry.editor.selectAll();
    // Focus is requested only when the editor is actually on screen.
    if (entry.editor.isShowing())
        entry.editor.grabKeyboardFocus();
}

//==============================================================================
juce::ModifierKeys VortelKnob::liveModifiers() const
{
    auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    // Right-handed users get the real modifiers unchanged.
    if (!leftHanded)
        return mods;

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    // Left-handed mode swaps the buttons: a right press reads as left. Otherwise the left flag is
    // cleared and the right flag set, so a left press reads as right.
    if (mods.isRightButtonDown())
        return mods.withoutFlags(right).withFlags(left);
    return mods.withoutFlags(left).withFlags(right);
}

bool VortelKnob::knobAndParentEnabled() const
{
    const auto* parent = getParentComponent();
    // A knob without a parent counts as enabled if it is itself enabled.
    return isEnabled() && (parent == nullptr || parent->isEnabled());
}

void VortelKnob::mouseEnter(const juce::MouseEvent&)
{
    // In label mode the label timer starts 200 ms after the pointer enters.
    if (bubbleMode == labelMode)
        startTimer(labelTimer, 200);
    // The knob's name message is sent on each entry, whatever the display mode.
    sendActionMessage(messages::knobName);
}

void VortelKnob::mouseExit(const juce::MouseEvent&)
{
    // Leaving the knob starts a 500 ms timer on whichever display exists, or 450 ms on the label
    // timer unless the label is being edited.
    if (bubbleMode == popupMode && popupDisplay != nullptr)
        popupDisplay->startTimer(500);
    else if (bubbleMode == bubbleKnobMode && bubble != nullptr)
        bubble->startTimer(500);
    else if (bubbleMode == labelMode && !labelBeingEdited)
        startTimer(labelTimer, 450);
}

void VortelKnob::mouseDown(const juce::MouseEvent& e)
{
    // Set before any early return, so alt, shift and right clicks also count as the mouse being
    // down.
    mouseIsDown = true;
    const auto mods = liveModifiers();

    if (mods.isAltDown())
    {
        // The framework's own double-click action: inside a drag notification, so the
        // window opens and closes a gesture around the reset.
        if (knobAndParentEnabled())
            juce::Slider::mouseDoubleClick(e);
        // Returning here keeps the base class from starting a drag.
        return;
    }

    if (editValueEnabled && mods.isShiftDown())
    {
        openValueEntry();
        return;
    }

    // Right clicks never reach the base class, so they never move the value.
    if (mods.isRightButtonDown())
    {
        if (editValueEnabled || lockMenuEnabled || randomLockEnabled || midiLearnEnabled)
        {
            buildContextMenu();
            showContextMenu(e.getScreenPosition());
        }
        return;
    }

    // The edit bubble gets 250 ms in bubble mode and 150 ms otherwise before its timer fires.
    hideEditBubbleAfter(bubbleMode == bubbleKnobMode ? 250 : 150);
    // A popup display is made only when none exists; one that already exists keeps its state.
    if (bubbleMode == popupMode && popupDisplay == nullptr)
        showPopupDisplay();
    else if (bubbleMode == bubbleKnobMode)
        showValueBubble();

    juce::Slider::mouseDown(e);
}

void VortelKnob::mouseDrag(const juce::MouseEvent& e)
{
    mouseIsDown = true;
    // A disabled knob or parent does not move, but the displays below still update.
    if (knobAndParentEnabled())
        juce::Slider::mouseDrag(e);

    if (bubbleMode == labelMode)
    {
        updateValueText();
    }
    else if (bubbleMode == popupMode)
    {
        showPopupDisplay();
        // showPopupDisplay has just made sure the display exists, so the pointer is not null here.
        popupDisplay->repaint();
    }
    else if (bubbleMode == bubbleKnobMode && !liveModifiers().isShiftDown())
    {
        hideEditBubbleAfter(150);
        showValueBubble();
    }

    // Any drag hides the edit bubble.
    if (editBubble != nullptr)
        editBubble->hide();
}

void VortelKnob::mouseUp(const juce::MouseEvent& e)
{
    mouseIsDown = false;
    // Releasing the mouse starts the 500 ms timer on the popup or bubble, if one exists.
    if (bubbleMode == popupMode && popupDisplay != nullptr)
        popupDisplay->startTimer(500);
    else if (bubbleMode == bubbleKnobMode && bubble != nullptr)
        bubble->startTimer(500);

    juce::Slider::mouseUp(e);
}

void VortelKnob::mouseDoubleClick(const juce::MouseEvent& e)
{
    // The reset happens only when the event belongs to the knob itself.
    if (e.eventComponent == this && knobAndParentEnabled())
        resetToDefault();

    if (bubbleMode == bubbleKnobMode && bubble != nullptr)
    {
        bubble->setText(getTextFromValue(getValue()));
        // The bubble fades in only if it is fainter than bubbleAlpha, and is then held for another
        // 600 ms.
        if (bubbleAlpha > bubble->getAlpha())
            bubble->fadeIn();
        bubble->startTimer(600);
    }
}

void VortelKnob::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (bubbleMode == labelMode)
        updateValueText();

    // Discrete parameters move exactly one step per wheel event, regardless of how far the wheel
    // moved.
    if (parameter != nullptr && parameter->isDiscrete())
        wheelStepDiscrete(wheel);
    else if (!(knobAndParentEnabled() && wheelContinuous(e, wheel)))
        juce::Component::mouseWheelMove(e, wheel);

    if (bubbleMode == popupMode)
    {
        const bool existed = popupDisplay != nullptr;
        showPopupDisplay();
        // Only a display that existed before this event gets its timer restarted; a newly made one
        // is left alone.
        if (existed)
            popupDisplay->startTimer(500);
    }
    else if (bubbleMode == bubbleKnobMode)
    {
        hideEditBubbleAfter(150);
        const bool existed = bubble != nullptr;
        showValueBubble();
        if (existed)
            bubble->startTimer(600);
    }
}

void VortelKnob::wheelStepDiscrete(const juce::MouseWheelDetails& wheel)
{
    // With fewer than two steps there is nothing to move between, and the wheel does nothing.
    const auto steps = parameter->getNumSteps();
    if (steps < 2)
        return;

    // With 5 steps the step is 0.25.
    const double step = 1.0 / (steps - 1);
    // Any deltaY that is not positive, including zero from a sideways scroll, steps down.
    double delta = wheel.deltaY > 0.0f ? step : -step;
    if (wheel.isReversed)
        delta = -delta;

    // Rounding snaps onto the step grid. With a 0 to 1 range and 5 steps, 0.5 plus 0.25 gives
    // 0.75.
    auto newValue = std::round((getValue() + delta) / step) * step;
    // Moving past either end wraps around: in that range, 1.0 plus 0.25 gives 1.25, which becomes
    // the minimum.
    if (newValue > getMaximum())
        newValue = getMinimum();
    else if (newValue < getMinimum())
        newValue = getMaximum();

    setValue(newValue, juce::sendNotificationAsync);
    updateValueText();
}

// The framework slider's wheel step (0.15 of the travel per unit, at least one interval,
// stopping at the ends), set directly: the framework wraps it in a drag notification,
// which would reach the host as a change gesture.
bool VortelKnob::wheelContinuous(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Returning false lets the caller pass the event to the parent.
    if (!isScrollWheelEnabled())
        return false;

    // A second delivery of an event with the same timestamp is swallowed without moving the knob.
    if (e.eventTime == lastWheelTime)
        return true;
    lastWheelTime = e.eventTime;

    // An empty range, or any mouse button held, consumes the event without a change.
    if (getMaximum() <= getMinimum() || e.mods.isAnyMouseButtonDown())
        return true;

    const auto value = getValue();
    // Whichever axis moved more wins; horizontal movement is negated, and a reversed wheel flips
    // the sign again.
    const auto amount = (std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) *
                        (wheel.isReversed ? -1.0f : 1.0f);
    auto newPosition = valueToProportionOfLength(value) + amount * 0.15;
    // With stop-at-end the position is clamped; otherwise it wraps, so 1.1 becomes 0.1.
    newPosition = getRotaryParameters().stopAtEnd ? juce::jlimit(0.0, 1.0, newPosition)
                                                  : newPosition - std::floor(newPosition);
    const auto delta = proportionOfLengthToValue(newPosition) - value;
    if (delta != 0.0)
    {
        // A move smaller than one interval is widened to a full interval in the same direction.
        // With interval 1, a delta of 0.3 moves 1.
        const auto newValue = value + juce::jmax(getInterval(), std::abs(delta)) * (delta < 0.0 ? -1.0 : 1.0);
        setValue(snapValue(newValue, juce::Slider::notDragging), juce::sendNotificationSync);
    }
    return true;
}

// The double-click value, set directly: the framework's double-click wraps it in a drag
// notification, which would reach the host as a change gesture.
void VortelKnob::resetToDefault()
{
    const auto target = getDoubleClickReturnValue();
    // The value is set only if double-click return is enabled and its target lies within the
    // current range.
    if (isDoubleClickReturnEnabled() && target >= getMinimum() && target <= getMaximum())
        setValue(target, juce::sendNotificationSync);
}

//==============================================================================
void VortelKnob::showPopupDisplay()
{
    // The display is made and attached once; every call after that only refreshes its text.
    if (popupDisplay == nullptr)
    {
        popupDisplay = std::make_unique<PopupDisplayComponent>(*this, bubbleAlpha);
        popupDisplay->setAllowedPlacement(popupPlacement);
        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent(*popupDisplay);
        popupDisplay->setVisible(true);
    }
    popupDisplay->updateText(getTextFromValue(getValue()));
}

void VortelKnob::dismissPopupDisplay()
{
    // Destroying the display also takes it off its parent component.
    popupDisplay.reset();
}

void VortelKnob::showValueBubble()
{
    const bool isNew = bubble == nullptr;
    if (isNew)
    {
        bubble = std::make_unique<VortelBubbleKnob>(*this, bubbleAlpha);
        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent(*bubble);
    }

    bubble->setText(getTextFromValue(getValue()));
    // A new bubble always fades in; an existing one fades in only when it is fainter than
    // bubbleAlpha.
    if (isNew || bubbleAlpha > bubble->getAlpha())
        bubble->fadeIn();
}

VortelKnob::VortelBubbleEditValueKnob& VortelKnob::getEditBubble()
{
    // The edit bubble is made on first use and attached to bubbleParent when there is one.
    if (editBubble == nullptr)
    {
        editBubble = std::make_unique<VortelBubbleEditValueKnob>(*this, bubbleAlpha);
        if (bubbleParent != nullptr)
            bubbleParent->addChildComponent(*editBubble);
    }
    return *editBubble;
}

void VortelKnob::hideEditBubbleAfter(int milliseconds)
{
    // Does nothing until the edit bubble has been made.
    if (editBubble != nullptr)
        editBubble->startTimer(milliseconds);
}
} // namespace vortel
