/*
 * Binds a filmstrip rotary slider to a host parameter, draws the frame that matches its value, and
 * runs the value label, lock padlock and teardown of the knob's menu and bubbles. attachParameter
 * sets the range, value and menu switches from the parameter, slices the filmstrip into frames,
 * then calls layOut, which sizes the knob from one frame divided by imageScale. paint and
 * getFrameIndex read the same frame fields, so attachParameter must run before anything is drawn.
 * The label can be edited with a double click; labelTextChanged pushes typed text back through the
 * slider, and a 50 ms MultiTimer keeps the label current afterwards.
 */
#include "gui/VortelKnob.h"

#include "base/EmbeddedResources.h"

#include <cmath>

namespace vortel
{
namespace
{
constexpr int labelHeight = 16;
constexpr int lockIconSize = 13;
constexpr int lockIconInset = 2;
constexpr int maximumNameLength = 50;
constexpr int valueTextLength = 4;

juce::Image loadEmbeddedImage(const char* fileName)
{
    // A missing resource gives a null image, so the padlock shows nothing rather than failing.
    const auto resource = ravo::findEmbeddedResource(fileName);
    if (!resource.exists())
        return {};
    return juce::ImageCache::getFromMemory(resource.data, resource.size);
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

} // namespace

VortelKnob::VortelKnob(const juce::String& knobName) : juce::Slider(knobName)
{
    contextMenu.setLookAndFeel(&getLookAndFeel());

    lockIcon.setImage(loadEmbeddedImage("lock.png"), juce::RectanglePlacement::centred);
    // The padlock takes no clicks, so presses on it reach the knob beneath.
    lockIcon.setInterceptsMouseClicks(false, false);
    lockIcon.setAlwaysOnTop(true);
    lockIcon.setVisible(false);

    valueLabel.setVisible(false);
}

VortelKnob::~VortelKnob()
{
    stopTimer(labelTimer);
    // An open menu would stay modal, invisible, without its window: close it. Its answer
    // then finds the knob gone and does nothing.
    if (menuShowing)
        juce::PopupMenu::dismissAllActiveMenus();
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
    // A null argument keeps any parameter bound earlier; it does not unbind the knob.
    if (parameterToUse != nullptr)
    {
        parameter = parameterToUse;
        parameterName = parameter->getName(maximumNameLength);
    }

    setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);

    if (parameter != nullptr)
    {
        // This calls the class's own setRange, which also updates rangeSpan for getFrameIndex; a
        // discrete three-value parameter gets a step of 0.5.
        setRange(0.0, 1.0, intervalFor(*parameter));
        setValue(parameter->getValue(), juce::dontSendNotification);
        valueLabel.setText(getTextFromValue(getValue()), juce::dontSendNotification);
        setDoubleClickReturnValue(true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);
        // The menu and value-entry switches are turned on only here, so
        // setBubbleMode(displayOnlyMode) must come before this call to keep them off.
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
    // Frames are stacked vertically: a 3200-pixel strip of 64 frames gives 50-pixel frames. Zero
    // frames gives height 0, and paint then draws nothing.
    frameHeight = frameCount > 0 ? filmstrip.getHeight() / frameCount : 0;
    frameWidth = filmstrip.getWidth();

    if (bubbleMode == labelMode)
        showValueLabel();
    else
        valueLabel.setVisible(false);
    repaint();

    labelX = 0.0f;
    extraHeight = bubbleMode == labelMode ? 10.0f : 0.0f;
    // layOut reads bubbleMode, extraHeight and the frame size, so these are set first.
    layOut(x, y);
}

void VortelKnob::setRange(double start, double end, double interval)
{
    juce::Slider::setRange(start, end, interval);
    rangeSpan = end - start;
}

void VortelKnob::setImageScale(int scale)
{
    // A scale below 1 becomes 1, which keeps the divisions in layOut and paint away from zero.
    imageScale = juce::jmax(1, scale);
    layOut(getX(), getY());
    // The padlock is placed after layOut because it copies the knob's new position.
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
        // This arrow length goes to BubbleComponent::setPosition in
        // PopupDisplayComponent::updateText; -1 is stored for the fading bubble.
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
    // Without the lock menu, locked keeps its old value and the padlock stays hidden; randomLocked
    // can still follow the flag below.
    if (lockMenuEnabled)
    {
        locked = flag;
        randomLocked = flag;
        lockIcon.setVisible(flag);
        // The padlock stays hidden while the knob itself is invisible.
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
    // While a mouse button is down the user's drag wins, so the host value does not pull the knob
    // from under the pointer.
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
    // The value is normalised 0 to 1, and the text is cut to valueTextLength characters.
    return parameter->getText(static_cast<float>(value), valueTextLength);
}

int VortelKnob::getFrameIndex() const
{
    if (numFrames <= 0)
        return 0;

    int frame = 0;
    // A frame-source parameter's denormalised value, rounded, is the frame: normalised 0.5 on a 0
    // to 4 range gives frame 2.
    if (frameSourceEnabled && frameSourceParameter != nullptr)
        frame = juce::roundToInt(frameSourceParameter->convertFrom0to1(frameSourceParameter->getValue()));
    else
        frame = static_cast<int>((getValue() - getMinimum()) / rangeSpan * (numFrames - 1));

    // Both paths are clamped, so a bad source value never reads outside the filmstrip.
    return juce::jlimit(0, numFrames - 1, frame);
}

//==============================================================================
void VortelKnob::layOut(int x, int y)
{
    if (bubbleMode == labelMode)
    {
        // Label mode adds extraHeight and 16 pixels for the label: a 100-pixel frame at scale 2
        // gives (10 + 100) / 2 + 16 = 71.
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
    // The label shows the parameter's name until updateValueText replaces it.
    valueLabel.setText(parameterName, juce::dontSendNotification);
    valueLabel.setEditable(false, true);
    // Removing before adding keeps repeated calls from registering the knob twice; the mouse
    // listener also gets the label's child events.
    valueLabel.removeListener(this);
    valueLabel.addListener(this);
    valueLabel.removeMouseListener(this);
    valueLabel.addMouseListener(this, true);
}

void VortelKnob::placeLockIcon()
{
    if (auto* parent = getParentComponent())
    {
        // In the parent the padlock is a sibling drawn over the knob, so its bounds are in parent
        // coordinates at the knob's top-left.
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
    // The source rectangle is the chosen frame's row in the strip, scaled down to the knob's drawn
    // size.
    g.drawImage(filmstrip, x, 0, w, h, 0, frame * frameHeight, frameWidth, frameHeight);
}

//==============================================================================
void VortelKnob::labelTextChanged(juce::Label* label)
{
    if (label != &valueLabel)
        return;

    // An unbound knob falls back to 0; the synchronous notification lets the window's slider
    // listener write the parsed value at once.
    const auto value = parameter != nullptr ? parameter->getValueForText(label->getText()) : 0.0f;
    setValue(value, juce::sendNotificationSync);
    updateValueText();
}

void VortelKnob::editorShown(juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    labelBeingEdited = true;
    // The label is moved so that a text box editorWidth wide sits centred under the knob.
    valueLabel.setBounds(static_cast<int>(labelX) + getWidth() / 2 - editorWidth / 2,
                         (frameHeight + 6) / imageScale, getWidth(), labelHeight);
}

void VortelKnob::editorHidden(juce::Label* label, juce::TextEditor&)
{
    if (label != &valueLabel)
        return;

    labelBeingEdited = false;
    valueLabel.setTopLeftPosition(static_cast<int>(labelX), valueLabel.getY());
    // After editing ends, the label keeps refreshing every 50 ms while the pointer is pressed or
    // over it.
    startTimer(labelTimer, 50);
}

void VortelKnob::timerCallback(int timerID)
{
    if (timerID != labelTimer)
        return;

    // The refresh stops while the label is being edited, so it never overwrites typed text.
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
