#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vortel
{
// The editor's rotary control: a frame of a vertical filmstrip chosen by the value of one
// host parameter. It is a slider whose normalised value (0 to 1) the window turns into
// parameter changes and gestures through its Slider::Listener; the knob itself writes the
// parameter only from the value-entry bubble. Menu results leave as action messages
// (gui/ActionMessages.h). Message thread only.
class VortelKnob final : public juce::Slider,
                         public juce::ActionBroadcaster,
                         public juce::Label::Listener,
                         public juce::MultiTimer
{
public:
    class PopupDisplayComponent;
    class VortelBubbleKnob;
    class VortelBubbleEditValueKnob;

    // The value displays (bubbleMode).
    enum BubbleMode
    {
        labelMode = 0,       // a value label under the knob
        popupMode = 1,       // the framework speech bubble
        bubbleKnobMode = 2,  // the rounded bubble that fades in below the knob
        displayOnlyMode = 3, // disabled knob, no menu
        noDisplayMode = 4    // no bubble and no value entry
    };

    // The context menu's item ids.
    enum MenuItem
    {
        lockItem = 1,
        unlockItem = 2,
        lockAllItem = 3,
        unlockAllItem = 4,
        learnItem = 5,
        stopLearningItem = 6,
        removeControllerItem = 7,
        editValueItem = 8
    };

    explicit VortelKnob(const juce::String& knobName = {});
    ~VortelKnob() override;

    // Binds the knob to a parameter (or none: a plain 0 to 1 control), gives it its
    // filmstrip of frameCount frames and places it at (x, y).
    void attachParameter(juce::RangedAudioParameter* parameterToUse, const juce::Image& filmstripImage,
                         int frameCount, int x, int y);

    // The slider range; rangeSpan follows it.
    using juce::Slider::setRange;
    void setRange(double start, double end, double interval);

    // Divides the filmstrip's size when drawn and laid out (the editor passes 2), lays the
    // knob out again and places the lock icon over its top-left corner.
    void setImageScale(int scale);
    void setBubbleMode(int mode, juce::Component* parent);
    void setBubbleOffset(float x, float y);
    void setPopupPlacement(int placementFlags);
    void setBubbleAlpha(float alpha);
    void setModuleMenuMode();
    void enableMidiLearn();
    void setLeftHanded(bool flag);
    // A second parameter whose stored index chooses the frame (the selector switches).
    void setFrameSourceParameter(juce::RangedAudioParameter* parameterForFrames);
    void setLocked(bool flag);
    void addListeners(juce::Slider::Listener* sliderListener, juce::ActionListener* actionListener);
    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    // The window's refresh: shows the parameter's value unless a mouse button is down.
    void updateFromParameter();
    // The value label shows the slider's value text.
    void updateValueText();
    // The window's refresh, from the processor's MIDI-learn table: a controller number
    // (0 to 127) puts the knob into the assigned state showing it; -1 returns an assigned
    // knob to idle. A knob that is learning stays learning until a controller arrives.
    void showLearnedController(int controller);

    // Rebuilds the right-click menu from the menu switches and states.
    void buildContextMenu();
    // What a chosen context-menu item does; 0 (dismissed) does nothing.
    void handleKnobMenuResult(int result);
    const juce::PopupMenu& getContextMenu() const noexcept { return contextMenu; }

    // Opens the value-entry bubble with the parameter's text, selected, focused.
    void openValueEntry();

    // The frame painted for the current value.
    int getFrameIndex() const;

    juce::String getTextFromValue(double value) override;

    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint(juce::Graphics& g) override;

    void labelTextChanged(juce::Label* label) override;
    void editorShown(juce::Label* label, juce::TextEditor& editor) override;
    void editorHidden(juce::Label* label, juce::TextEditor& editor) override;
    void timerCallback(int timerID) override;

    // Lock and MIDI-learn state; the window and the randomiser read and write these.
    bool editValueEnabled = false;
    bool lockMenuEnabled = false;
    bool locked = false;
    bool randomLockEnabled = false;
    bool randomLocked = false;
    bool midiLearnEnabled = false;
    int midiLearnState = 0; // 0 idle, 1 learning, 2 assigned
    bool midiLearnRemovePending = false;
    int midiLearnController = -1;

    // Layout and display settings.
    juce::String parameterName;
    juce::Image filmstrip;
    int numFrames = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    double rangeSpan = 1.0;
    int imageScale = 1;
    float imageOffsetX = 0.0f;
    float labelX = 0.0f;
    float extraHeight = 10.0f;
    int bubbleMode = popupMode;
    float bubbleAlpha = 0.95f;
    int bubbleDistance = 10;
    int bubbleArrowLength = 15;
    float bubbleOffsetX = 0.0f;
    float bubbleOffsetY = 0.0f;
    int popupPlacement = 15;
    int editBubbleWidth = -1;
    int editorWidth = 70;
    bool mouseIsDown = false;
    bool moduleMenuMode = false;
    bool leftHanded = false;
    bool frameSourceEnabled = false;
    // The context menu is open (its answer has not arrived yet).
    bool menuShowing = false;

    // The value displays, made on first need and owned here.
    juce::Component* bubbleParent = nullptr;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<VortelBubbleKnob> bubble;
    std::unique_ptr<VortelBubbleEditValueKnob> editBubble;

    juce::Label valueLabel;
    juce::Font knobFont{"VortelKnob", "Regular", 14.0f};
    // The closed padlock shown over a locked knob, 13 by 13.
    juce::ImageComponent lockIcon;

private:
    friend class PopupDisplayComponent;

    // The MultiTimer id of the value label's refresh.
    static constexpr int labelTimer = 0;
    // How many characters of the value the text entry starts with.
    static constexpr int entryTextLength = 12;

    // The live mouse buttons and keys, with left and right swapped for the left-handed.
    juce::ModifierKeys liveModifiers() const;
    bool knobAndParentEnabled() const;
    void layOut(int x, int y);
    void showValueLabel();
    void placeLockIcon();
    void updateLockIconVisibility();
    // The framework's double-click action without its drag notification.
    void resetToDefault();
    void showPopupDisplay();
    void showValueBubble();
    VortelBubbleEditValueKnob& getEditBubble();
    void hideEditBubbleAfter(int milliseconds);
    void wheelStepDiscrete(const juce::MouseWheelDetails& wheel);
    bool wheelContinuous(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel);
    void showContextMenu(juce::Point<int> screenPosition);
    void dismissPopupDisplay();

    juce::RangedAudioParameter* parameter = nullptr;
    juce::RangedAudioParameter* frameSourceParameter = nullptr;
    juce::PopupMenu contextMenu;
    juce::Time lastWheelTime;
    bool labelBeingEdited = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelKnob)
};

// The framework speech bubble with the value text (bubbleMode 1).
class VortelKnob::PopupDisplayComponent final : public juce::BubbleComponent, public juce::Timer
{
public:
    PopupDisplayComponent(VortelKnob& ownerKnob, float maxAlphaToUse);
    ~PopupDisplayComponent() override;

    void updateText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    // The hide timer: the knob deletes this bubble.
    void timerCallback() override;

private:
    VortelKnob& owner;
    juce::Font font;
    juce::String text;
    float maxAlpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PopupDisplayComponent)
};

// The rounded value bubble that fades in below the knob (bubbleMode 2).
class VortelKnob::VortelBubbleKnob final : public juce::Component, public juce::Timer
{
public:
    VortelBubbleKnob(VortelKnob& ownerKnob, float maxAlphaToUse);
    ~VortelBubbleKnob() override;

    // Ends any fade at once, stores the text and places the bubble under the knob.
    void setText(const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }
    // Fades in over 300 ms, only from fully transparent.
    void fadeIn();

    void paint(juce::Graphics& g) override;
    // The hide timer: fades out over 300 ms.
    void timerCallback() override;

private:
    juce::ComponentAnimator animator;
    VortelKnob& owner;
    juce::Font font;
    juce::String text;
    float maxAlpha;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelBubbleKnob)
};

// The bubble with a one-line editor in which the user types a value for the knob's
// parameter (shift-click or "Edit Value").
class VortelKnob::VortelBubbleEditValueKnob final : public juce::Component,
                                                    public juce::Timer,
                                                    public juce::TextEditor::Listener
{
public:
    VortelBubbleEditValueKnob(VortelKnob& ownerKnob, float maxAlphaToUse);
    ~VortelBubbleEditValueKnob() override;

    // Places the bubble under the knob, wide enough for the text, and shows the text in
    // its editor.
    void setText(const juce::String& newText);
    void show();
    void hide();

    void paint(juce::Graphics& g) override;
    void timerCallback() override;
    void textEditorTextChanged(juce::TextEditor& textEditor) override;
    void textEditorReturnKeyPressed(juce::TextEditor& textEditor) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& textEditor) override;
    void textEditorFocusLost(juce::TextEditor& textEditor) override;

    juce::TextEditor editor;

private:
    void placeFor(const juce::String& text);

    VortelKnob& owner;
    float maxAlpha;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VortelBubbleEditValueKnob)
};
} // namespace vortel
