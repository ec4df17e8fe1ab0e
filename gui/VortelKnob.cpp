#include "gui/VortelKnob.h"

#include "base/EmbeddedResources.h"
#include "gui/ActionMessages.h"

#include <cmath>

namespace vortel
{
namespace
{
constexpr int labelTimer = 0;
constexpr int labelHeight = 16;
constexpr int lockIconSize = 13;
constexpr int lockIconInset = 2;
constexpr int menuItemHeight = 24;
constexpr int maximumNameLength = 50;
constexpr int valueTextLength = 4;
constexpr int entryTextLength = 12;

juce::Image loadEmbeddedImage(const char* fileName)
{
    const auto resource = ravo::findEmbeddedResource(fileName);
    if (!resource.exists())
        return {};
    return juce::ImageCache::getFromMemory(resource.data, resource.size);
}

// A padlock icon for the lock menu, in the menu's text colour.
std::unique_ptr<juce::Drawable> makeMenuIcon(const char* fileName, juce::Colour colour)
{
    const auto resource = ravo::findEmbeddedResource(fileName);
    if (!resource.exists())
        return nullptr;
    auto icon = juce::Drawable::createFromImageData(resource.data, static_cast<size_t>(resource.size));
    if (icon != nullptr)
        icon->replaceColour(juce::Colours::black, colour);
    return icon;
}

// The slider step that lands on every value of the parameter: a discrete parameter's
// getNumSteps counts its values (three labels give 3), so n values sit 1 / (n - 1)
// apart on the normalised range; 1 / n would miss the middle ones.
double intervalFor(const juce::RangedAudioParameter& parameter)
{
    const auto steps = parameter.getNumSteps();
    if (parameter.isDiscrete() && steps >= 2)
        return 1.0 / (steps - 1);
    return 1.0 / juce::jmax(1, steps);
}

// The menu's answer, delivered only while the knob still exists.
void knobMenuFinished(int result, VortelKnob* knob)
{
    if (knob != nullptr)
        knob->handleKnobMenuResult(result);
}
} // namespace

VortelKnob::VortelKnob(const juce::String& knobName) : juce::Slider(knobName)
{
    contextMenu.setLookAndFeel(&getLookAndFeel());

    lockIcon.setImage(loadEmbeddedImage("lock.png"), juce::RectanglePlacement::centred);
    lockIcon.setInterceptsMouseClicks(false, false);
    lockIcon.setAlwaysOnTop(true);
    lockIcon.setVisible(false);

    valueLabel.setVisible(false);
}

VortelKnob::~VortelKnob()
{
    stopTimer(labelTimer);
    valueLabel.removeListener(this);
    valueLabel.removeMouseListener(this);
    // The bubbles live in another component; take them out before the knob's members go.
    popupDisplay.reset();
    bubble.reset();
    editBubble.reset();
}

//==============================================================================
void VortelKnob::attachParameter(juce::RangedAudioParameter* parameterToUse,
                                 const juce::Image& filmstripImage, int frameCount, int x, int y)
{
    if (parameterToUse != nullptr)
    {
        parameter = parameterToUse;
        parameterName = parameter->getName(maximumNameLength);
    }

    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);

    if (parameter != nullptr)
    {
        setRange(0.0, 1.0, intervalFor(*parameter));
        setValue(parameter->getValue(), juce::dontSendNotification);
        valueLabel.setText(getTextFromValue(getValue()), juce::dontSendNotification);
        setDoubleClickReturnValue(true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);
        if (bubbleMode != displayOnlyMode)
        {
            lockMenuEnabled = true;
            editValueEnabled = true;
            randomLockEnabled = true;
        }
        setTitle(parameterName);
    }
    else
    {
        setRange(0.0, 1.0, 0.001);
        setValue(0.5, juce::dontSendNotification);
        setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    }

    filmstrip = filmstripImage;
    numFrames = frameCount;
    frameHeight = frameCount > 0 ? filmstrip.getHeight() / frameCount : 0;
    frameWidth = filmstrip.getWidth();

    if (bubbleMode == labelMode)
        showValueLabel();
    else
        valueLabel.setVisible(false);
    repaint();

    labelX = 0.0f;
    extraHeight = bubbleMode == labelMode ? 10.0f : 0.0f;
    layOut(x, y);
}

void VortelKnob::setRange(double start, double end, double interval)
{
    juce::Slider::setRange(start, end, interval);
    rangeSpan = end - start;
}

void VortelKnob::setImageScale(int scale)
{
    imageScale = juce::jmax(1, scale);
    layOut(getX(), getY());
    placeLockIcon();
}

void VortelKnob::setBubbleMode(int mode, juce::Component* parent)
{
    bubbleMode = mode;
    switch (mode)
    {
    case labelMode:
        showValueLabel();
        valueLabel.setBounds(static_cast<int>(labelX),
                             static_cast<int>(static_cast<float>(frameHeight) + extraHeight), getWidth(),
                             labelHeight);
        break;
    case popupMode:
    case bubbleKnobMode:
        valueLabel.setVisible(false);
        bubbleParent = parent;
        bubbleDistance = 10;
        bubbleArrowLength = mode == popupMode ? 15 : -1;
        break;
    case displayOnlyMode:
        valueLabel.setVisible(false);
        bubbleParent = nullptr;
        setEnabled(false);
        break;
    case noDisplayMode:
        bubbleParent = nullptr;
        editValueEnabled = false;
        break;
    default:
        break;
    }
}

void VortelKnob::setBubbleOffset(float x, float y)
{
    bubbleOffsetX = x;
    bubbleOffsetY = y;
}

void VortelKnob::setPopupPlacement(int placementFlags)
{
    popupPlacement = placementFlags;
}

void VortelKnob::setBubbleAlpha(float alpha)
{
    bubbleAlpha = alpha;
}

void VortelKnob::setModuleMenuMode()
{
    moduleMenuMode = true;
}

void VortelKnob::enableMidiLearn()
{
    midiLearnEnabled = true;
}

void VortelKnob::setLeftHanded(bool flag)
{
    leftHanded = flag;
}

void VortelKnob::setFrameSourceParameter(juce::RangedAudioParameter* parameterForFrames)
{
    frameSourceParameter = parameterForFrames;
    frameSourceEnabled = true;
    repaint();
}

void VortelKnob::setLocked(bool flag)
{
    if (lockMenuEnabled)
    {
        locked = flag;
        randomLocked = flag;
        lockIcon.setVisible(flag);
        updateLockIconVisibility();
    }
    else
    {
        lockIcon.setVisible(false);
    }

    if (randomLockEnabled)
        randomLocked = flag;
}

void VortelKnob::addListeners(juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener)
{
    addListener(sliderListener);
    addActionListener(actionListener);
}

void VortelKnob::updateFromParameter()
{
    if (parameter == nullptr || mouseIsDown)
        return;

    const auto value = static_cast<double>(parameter->getValue());
    if (getValue() != value)
    {
        setValue(value, juce::dontSendNotification);
        updateValueText();
    }
}

void VortelKnob::updateValueText()
{
    valueLabel.setText(getTextFromValue(getValue()), juce::dontSendNotification);
}

void VortelKnob::showLearnedController(int controller)
{
    if (controller >= 0)
    {
        midiLearnState = 2;
        midiLearnController = controller;
    }
    else if (midiLearnState == 2)
    {
        midiLearnState = 0;
        midiLearnController = -1;
    }
}

juce::String VortelKnob::getTextFromValue(double value)
{
    if (parameter == nullptr)
        return "na";
    return parameter->getText(static_cast<float>(value), valueTextLength);
}

int VortelKnob::getFrameIndex() const
{
    if (numFrames <= 0)
        return 0;

    int frame = 0;
    if (frameSourceEnabled && frameSourceParameter != nullptr)
        frame = juce::roundToInt(frameSourceParameter->convertFrom0to1(frameSourceParameter->getValue()));
    else
        frame = static_cast<int>((getValue() - getMinimum()) / rangeSpan * (numFrames - 1));

    return juce::jlimit(0, numFrames - 1, frame);
}

//==============================================================================
void VortelKnob::buildContextMenu()
{
    contextMenu.clear();

    if (editValueEnabled)
    {
        contextMenu.addItem(editValueItem, juce::translate("Edit Value"));
        if (midiLearnEnabled || lockMenuEnabled)
            contextMenu.addSeparator();
    }

    if (midiLearnEnabled)
    {
        juce::PopupMenu learnMenu;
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
        juce::PopupMenu lockMenu;
        juce::PopupMenu::Item lockEntry(locked ? juce::translate("Unlock") : juce::translate("Lock"));
        lockEntry.itemID = locked ? unlockItem : lockItem;
        lockEntry.image = makeMenuIcon(locked ? "lock-solid.svg" : "unlock-solid.svg", iconColour);
        lockMenu.addItem(std::move(lockEntry));
        lockMenu.addSeparator();
        lockMenu.addItem(lockAllItem, juce::translate("Lock All"));
        lockMenu.addItem(unlockAllItem, juce::translate("Unlock All"));
        contextMenu.addSubMenu(juce::translate("Parameter Lock"), lockMenu);
    }
}

void VortelKnob::handleKnobMenuResult(int result)
{
    switch (result)
    {
    case lockItem:
        setLocked(true);
        sendActionMessage(messages::lockParameterUpdate);
        break;
    case unlockItem:
        setLocked(false);
        sendActionMessage(messages::lockParameterUpdate);
        break;
    case lockAllItem:
        sendActionMessage(messages::lockParameterAll);
        break;
    case unlockAllItem:
        sendActionMessage(messages::unlockParameterAll);
        break;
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
    if (moduleMenuMode)
        if (auto* parent = getParentComponent(); parent != nullptr && parent->getParentComponent() != nullptr)
            target = parent->getParentComponent();

    const auto options = juce::PopupMenu::Options()
                             .withTargetComponent(target)
                             .withTargetScreenArea({screenPosition.x, screenPosition.y, 1, 1})
                             .withStandardItemHeight(menuItemHeight);

    // The menu answers later; a knob deleted meanwhile (editor closed) gets nothing.
    contextMenu.showMenuAsync(options, juce::ModalCallbackFunction::forComponent(knobMenuFinished, this));
}

void VortelKnob::openValueEntry()
{
    auto& entry = getEditBubble();
    entry.setText(parameter != nullptr ? parameter->getText(parameter->getValue(), entryTextLength)
                                       : getTextFromValue(getValue()));
    if (bubbleAlpha >= entry.getAlpha())
        entry.show();
    entry.editor.selectAll();
    if (entry.editor.isShowing())
        entry.editor.grabKeyboardFocus();
}

//==============================================================================
juce::ModifierKeys VortelKnob::liveModifiers() const
{
    auto mods = juce::ModifierKeys::getCurrentModifiersRealtime();
    if (!leftHanded)
        return mods;

    constexpr int left = juce::ModifierKeys::leftButtonModifier;
    constexpr int right = juce::ModifierKeys::rightButtonModifier;
    if (mods.isRightButtonDown())
        return mods.withoutFlags(right).withFlags(left);
    return mods.withoutFlags(left).withFlags(right);
}

bool VortelKnob::knobAndParentEnabled() const
{
    const auto* parent = getParentComponent();
    return isEnabled() && (parent == nullptr || parent->isEnabled());
}

void VortelKnob::mouseEnter(const juce::MouseEvent&)
{
    if (bubbleMode == labelMode)
        startTimer(labelTimer, 200);
    sendActionMessage(messages::knobName);
}

void VortelKnob::mouseExit(const juce::MouseEvent&)
{
    if (bubbleMode == popupMode && popupDisplay != nullptr)
        popupDisplay->startTimer(500);
    else if (bubbleMode == bubbleKnobMode && bubble != nullptr)
        bubble->startTimer(500);
    else if (bubbleMode == labelMode && !labelBeingEdited)
        startTimer(labelTimer, 450);
}

void VortelKnob::mouseDown(const juce::MouseEvent& e)
{
    mouseIsDown = true;
    const auto mods = liveModifiers();

    if (mods.isAltDown())
    {
        // The framework's own double-click action: inside a drag notification, so the
        // window opens and closes a gesture around the reset.
        if (knobAndParentEnabled())
            juce::Slider::mouseDoubleClick(e);
        return;
    }

    if (editValueEnabled && mods.isShiftDown())
    {
        openValueEntry();
        return;
    }

    if (mods.isRightButtonDown())
    {
        if (editValueEnabled || lockMenuEnabled || randomLockEnabled || midiLearnEnabled)
        {
            buildContextMenu();
            showContextMenu(e.getScreenPosition());
        }
        return;
    }

    hideEditBubbleAfter(bubbleMode == bubbleKnobMode ? 250 : 150);
    if (bubbleMode == popupMode && popupDisplay == nullptr)
        showPopupDisplay();
    else if (bubbleMode == bubbleKnobMode)
        showValueBubble();

    juce::Slider::mouseDown(e);
}

void VortelKnob::mouseDrag(const juce::MouseEvent& e)
{
    mouseIsDown = true;
    if (knobAndParentEnabled())
        juce::Slider::mouseDrag(e);

    if (bubbleMode == labelMode)
    {
        updateValueText();
    }
    else if (bubbleMode == popupMode)
    {
        showPopupDisplay();
        popupDisplay->repaint();
    }
    else if (bubbleMode == bubbleKnobMode && !liveModifiers().isShiftDown())
    {
        hideEditBubbleAfter(150);
        showValueBubble();
    }

    if (editBubble != nullptr)
        editBubble->hide();
}

void VortelKnob::mouseUp(const juce::MouseEvent& e)
{
    mouseIsDown = false;
    if (bubbleMode == popupMode && popupDisplay != nullptr)
        popupDisplay->startTimer(500);
    else if (bubbleMode == bubbleKnobMode && bubble != nullptr)
        bubble->startTimer(500);

    juce::Slider::mouseUp(e);
}

void VortelKnob::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this && knobAndParentEnabled())
        resetToDefault();

    if (bubbleMode == bubbleKnobMode && bubble != nullptr)
    {
        bubble->setText(getTextFromValue(getValue()));
        if (bubbleAlpha > bubble->getAlpha())
            bubble->fadeIn();
        bubble->startTimer(600);
    }
}

void VortelKnob::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (bubbleMode == labelMode)
        updateValueText();

    if (parameter != nullptr && parameter->isDiscrete())
        wheelStepDiscrete(wheel);
    else if (!(knobAndParentEnabled() && wheelContinuous(e, wheel)))
        juce::Component::mouseWheelMove(e, wheel);

    if (bubbleMode == popupMode)
    {
        const bool existed = popupDisplay != nullptr;
        showPopupDisplay();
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
    const auto steps = parameter->getNumSteps();
    if (steps < 2)
        return;

    const double step = 1.0 / (steps - 1);
    double delta = wheel.deltaY > 0.0f ? step : -step;
    if (wheel.isReversed)
        delta = -delta;

    auto newValue = std::round((getValue() + delta) / step) * step;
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
    if (!isScrollWheelEnabled())
        return false;

    if (e.eventTime == lastWheelTime)
        return true;
    lastWheelTime = e.eventTime;

    if (getMaximum() <= getMinimum() || e.mods.isAnyMouseButtonDown())
        return true;

    const auto value = getValue();
    const auto amount = (std::abs(wheel.deltaX) > std::abs(wheel.deltaY) ? -wheel.deltaX : wheel.deltaY) *
                        (wheel.isReversed ? -1.0f : 1.0f);
    auto newPosition = valueToProportionOfLength(value) + amount * 0.15;
    newPosition = getRotaryParameters().stopAtEnd ? juce::jlimit(0.0, 1.0, newPosition)
                                                  : newPosition - std::floor(newPosition);
    const auto delta = proportionOfLengthToValue(newPosition) - value;
    if (delta != 0.0)
    {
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
    if (isDoubleClickReturnEnabled() && target >= getMinimum() && target <= getMaximum())
        setValue(target, juce::sendNotificationSync);
}

//==============================================================================
void VortelKnob::showPopupDisplay()
{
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
    if (isNew || bubbleAlpha > bubble->getAlpha())
        bubble->fadeIn();
}

VortelKnob::VortelBubbleEditValueKnob& VortelKnob::getEditBubble()
{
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
    if (editBubble != nullptr)
        editBubble->startTimer(milliseconds);
}

//==============================================================================
void VortelKnob::layOut(int x, int y)
{
    if (bubbleMode == labelMode)
    {
        setBounds(
            x, y, frameWidth / imageScale,
            static_cast<int>(
                (extraHeight + static_cast<float>(frameHeight)) / static_cast<float>(imageScale) + 16.0f));
        valueLabel.setBounds(static_cast<int>(labelX), (frameHeight + 6) / imageScale, getWidth(),
                             labelHeight);
    }
    else
    {
        const auto scaled = [this](int size)
        { return static_cast<int>(std::lround(static_cast<double>(size) / imageScale)); };
        setBounds(x, y, scaled(frameWidth), scaled(frameHeight));
    }
}

void VortelKnob::showValueLabel()
{
    addAndMakeVisible(valueLabel);
    valueLabel.setFont(knobFont);
    valueLabel.setJustificationType(juce::Justification::centred);
    valueLabel.setText(parameterName, juce::dontSendNotification);
    valueLabel.setEditable(false, true);
    valueLabel.removeListener(this);
    valueLabel.addListener(this);
    valueLabel.removeMouseListener(this);
    valueLabel.addMouseListener(this, true);
}

void VortelKnob::placeLockIcon()
{
    if (auto* parent = getParentComponent())
    {
        parent->addChildComponent(lockIcon);
        lockIcon.setBounds(getX() + lockIconInset, getY() + lockIconInset, lockIconSize, lockIconSize);
    }
    else
    {
        addChildComponent(lockIcon);
        lockIcon.setBounds(lockIconInset, lockIconInset, lockIconSize, lockIconSize);
    }
    lockIcon.setInterceptsMouseClicks(false, false);
    lockIcon.setAlwaysOnTop(true);
    lockIcon.setVisible(false);
}

void VortelKnob::updateLockIconVisibility()
{
    lockIcon.setVisible(isVisible() && locked);
}

void VortelKnob::visibilityChanged()
{
    updateLockIconVisibility();
}

void VortelKnob::lookAndFeelChanged()
{
    juce::Slider::lookAndFeelChanged();
    contextMenu.setLookAndFeel(&getLookAndFeel());
}

void VortelKnob::paint(juce::Graphics& g)
{
    if (!filmstrip.isValid() || numFrames <= 0 || frameWidth <= 0 || frameHeight <= 0)
        return;

    const int w = frameWidth / imageScale;
    const int h = frameHeight / imageScale;
    const int x = static_cast<int>(imageOffsetX);
    if (!g.clipRegionIntersects({x, 0, w, h}))
        return;

    const int frame = getFrameIndex();
    g.drawImage(filmstrip, x, 0, w, h, 0, frame * frameHeight, frameWidth, frameHeight);
}

//==============================================================================
void VortelKnob::labelTextChanged(juce::Label* label)
{
    if (label != &valueLabel)
        return;

    const auto value = parameter != nullptr ? parameter->getValueForText(label->getText()) : 0.0f;
    setValue(value, juce::sendNotificationSync);
    updateValueText();
}

void VortelKnob::editorShown(juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    labelBeingEdited = true;
    valueLabel.setBounds(static_cast<int>(labelX) + getWidth() / 2 - editorWidth / 2,
                         (frameHeight + 6) / imageScale, getWidth(), labelHeight);
}

void VortelKnob::editorHidden(juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    labelBeingEdited = false;
    valueLabel.setTopLeftPosition(static_cast<int>(labelX), valueLabel.getY());
    startTimer(labelTimer, 50);
}

void VortelKnob::timerCallback(int timerID)
{
    if (timerID != labelTimer)
        return;

    if (labelBeingEdited || valueLabel.isBeingEdited())
    {
        stopTimer(labelTimer);
        return;
    }

    if (isMouseButtonDown() || valueLabel.isMouseOver(true))
        updateValueText();
    else
        stopTimer(labelTimer);
}
} // namespace vortel
