// The three value displays a knob shows next to itself: the framework speech bubble,
// the fading value bubble and the value-entry bubble.
#include "gui/VortelKnob.h"

#include <cmath>

namespace vortel
{
namespace
{
constexpr int fadeMilliseconds = 300;
constexpr float bubbleCornerRadius = 7.0f;
constexpr int entryHeight = 28;
constexpr int entryMinimumWidth = 50;
// The width an entry needs beyond its text. The framework scrolls a one-line editor's
// text left until the caret at its end is 10 pixels inside the right edge; 4 more keep a
// typed text clear of the bubble's left outline.
constexpr int entryTextRoom = 14;
constexpr juce::uint32 entryTextColour = 0xff202020;

int textWidth(const juce::Font& font, const juce::String& text)
{
    return static_cast<int>(std::ceil(font.getStringWidthFloat(text)));
}

// Shows a hidden, fully transparent bubble and fades it in; a bubble already partly or
// fully shown is left as it is.
void fadeInFromTransparent(juce::Component& component, juce::ComponentAnimator& animator, float alpha)
{
    if (component.getAlpha() != 0.0f)
        return;
    component.setVisible(true);
    animator.animateComponent(&component, component.getBounds(), alpha, fadeMilliseconds, false, 1.0, 1.0);
}

// Fades a picture of the bubble out and hides the bubble itself at once; when the fade
// ends the bubble's alpha is 0, ready for the next fade in.
void fadeOutThroughProxy(juce::Component& component, juce::ComponentAnimator& animator)
{
    if (component.getAlpha() <= 0.0f || !component.isVisible())
        return;
    animator.animateComponent(&component, component.getBounds(), 0.0f, fadeMilliseconds, true, 1.0, 1.0);
    component.setVisible(false);
}

void paintBubbleShape(juce::Graphics& g, const juce::Component& owner, int width, int height)
{
    const auto area = juce::Rectangle<int>(1, 1, width - 2, height - 2).toFloat();
    g.setColour(owner.findColour(juce::BubbleComponent::backgroundColourId));
    g.fillRoundedRectangle(area, bubbleCornerRadius);
    g.setColour(owner.findColour(juce::BubbleComponent::outlineColourId));
    g.drawRoundedRectangle(area, bubbleCornerRadius, 1.0f);
}
} // namespace

//==============================================================================
VortelKnob::PopupDisplayComponent::PopupDisplayComponent(VortelKnob& ownerKnob, float maxAlphaToUse)
    : owner(ownerKnob), font(ownerKnob.getLookAndFeel().getSliderPopupFont(ownerKnob)),
      maxAlpha(maxAlphaToUse)
{
    setAlwaysOnTop(true);
    setAllowedPlacement(owner.getLookAndFeel().getSliderPopupPlacement(owner));
    setLookAndFeel(&owner.getLookAndFeel());
    setAlpha(maxAlpha);
}

VortelKnob::PopupDisplayComponent::~PopupDisplayComponent()
{
    setLookAndFeel(nullptr);
}

void VortelKnob::PopupDisplayComponent::updateText(const juce::String& newText)
{
    text = newText;
    setPosition(&owner, owner.bubbleDistance, owner.bubbleArrowLength);
    repaint();
}

void VortelKnob::PopupDisplayComponent::getContentSize(int& width, int& height)
{
    width = textWidth(font, text) + 18;
    height = static_cast<int>(font.getHeight() * 1.6f);
}

void VortelKnob::PopupDisplayComponent::paintContent(juce::Graphics& g, int width, int height)
{
    g.setFont(font);
    g.setColour(owner.findColour(juce::TooltipWindow::textColourId));
    g.drawFittedText(text, 0, 0, width, height, juce::Justification::centred, 1);
}

void VortelKnob::PopupDisplayComponent::timerCallback()
{
    stopTimer();
    // Deletes this bubble: nothing of it may be touched afterwards.
    owner.dismissPopupDisplay();
}

//==============================================================================
VortelKnob::VortelBubbleKnob::VortelBubbleKnob(VortelKnob& ownerKnob, float maxAlphaToUse)
    : owner(ownerKnob), font(ownerKnob.getLookAndFeel().getSliderPopupFont(ownerKnob)),
      maxAlpha(maxAlphaToUse)
{
    setAlwaysOnTop(true);
    setLookAndFeel(&owner.getLookAndFeel());
    setAlpha(0.0f);
    setVisible(false);
}

VortelKnob::VortelBubbleKnob::~VortelBubbleKnob()
{
    animator.cancelAllAnimations(false);
    setLookAndFeel(nullptr);
}

void VortelKnob::VortelBubbleKnob::setText(const juce::String& newText)
{
    animator.cancelAnimation(this, true);
    text = newText;

    const int tw = textWidth(font, text);
    const int x = owner.getX() + (owner.getWidth() - (tw + 20)) / 2 + static_cast<int>(owner.bubbleOffsetX);
    const int y = owner.getY() + owner.getHeight() + 5 + static_cast<int>(owner.bubbleOffsetY);
    setBounds(x, y, tw + 21, 3 + static_cast<int>(1.6f * font.getHeight()));
    repaint();
}

void VortelKnob::VortelBubbleKnob::fadeIn()
{
    stopTimer();
    fadeInFromTransparent(*this, animator, maxAlpha);
}

void VortelKnob::VortelBubbleKnob::timerCallback()
{
    stopTimer();
    fadeOutThroughProxy(*this, animator);
    stopTimer();
}

void VortelKnob::VortelBubbleKnob::paint(juce::Graphics& g)
{
    paintBubbleShape(g, owner, getWidth(), getHeight());
    g.setFont(font);
    g.setColour(owner.findColour(juce::TooltipWindow::textColourId));
    g.drawFittedText(text, 0, 0, getWidth(), getHeight(), juce::Justification::centred, 1);
}

//==============================================================================
VortelKnob::VortelBubbleEditValueKnob::VortelBubbleEditValueKnob(VortelKnob& ownerKnob, float maxAlphaToUse)
    : owner(ownerKnob), maxAlpha(maxAlphaToUse)
{
    setAlwaysOnTop(true);
    setLookAndFeel(&owner.getLookAndFeel());
    setAlpha(0.0f);
    setVisible(false);
    setWantsKeyboardFocus(true);

    addAndMakeVisible(editor);
    editor.setJustification(juce::Justification::centred);
    // The bubble draws the outline, and the editor's own is transparent: the framework's
    // side borders and left indent would only take width from the text. The top and
    // bottom keep theirs, so the text stays where it was.
    editor.setBorder(juce::BorderSize<int>(1, 0, 1, 0));
    editor.setIndents(0, editor.getTopIndent());
    editor.setFont(juce::Font(14.0f, juce::Font::plain));
    editor.setColour(juce::TextEditor::textColourId, juce::Colour(entryTextColour));
    editor.setText("0", false);
    editor.addListener(this);
    editor.setWantsKeyboardFocus(true);
}

VortelKnob::VortelBubbleEditValueKnob::~VortelBubbleEditValueKnob()
{
    editor.removeListener(this);
    animator.cancelAllAnimations(false);
    setLookAndFeel(nullptr);
}

void VortelKnob::VortelBubbleEditValueKnob::setText(const juce::String& newText)
{
    placeFor(newText);
    editor.setText(newText, false);
    repaint();
}

// Under the knob, centred on it: the knob's width (at least 50) or the width asked for,
// widened when the text would not show whole in it. The typeface is the platform's, so
// the text's width is known only here. It never leaves the component that holds it: a
// bubble that would cross an edge moves in, and one wider than the holder (a long text
// typed or pasted) is as wide as the holder, its editor scrolling the text.
void VortelKnob::VortelBubbleEditValueKnob::placeFor(const juce::String& text)
{
    const int knobWidth = owner.getWidth();
    const int fixedWidth =
        owner.editBubbleWidth > 0 ? owner.editBubbleWidth : juce::jmax(knobWidth, entryMinimumWidth);
    int w = juce::jmax(fixedWidth, textWidth(editor.getFont(), text) + entryTextRoom);
    int x = owner.getX() + static_cast<int>(owner.bubbleOffsetX) - (w - knobWidth) / 2;
    if (const auto* holder = getParentComponent())
    {
        w = juce::jmin(w, holder->getWidth());
        x = juce::jlimit(0, holder->getWidth() - w, x);
    }
    setBounds(x, owner.getY() + static_cast<int>(owner.bubbleOffsetY) + owner.getHeight() + 5, w,
              entryHeight);
    editor.setBounds(0, -2, w, entryHeight);

    // A fade-in still running would put back the bounds the bubble had when it began, and
    // leave the editor wider than its bubble: it goes on towards the new ones.
    if (isVisible() && animator.isAnimating(this))
        animator.animateComponent(this, getBounds(), maxAlpha, fadeMilliseconds, false, 1.0, 1.0);
}

void VortelKnob::VortelBubbleEditValueKnob::show()
{
    stopTimer();
    fadeInFromTransparent(*this, animator, maxAlpha);
}

void VortelKnob::VortelBubbleEditValueKnob::hide()
{
    stopTimer();
    fadeOutThroughProxy(*this, animator);
    stopTimer();
}

void VortelKnob::VortelBubbleEditValueKnob::timerCallback()
{
    hide();
    stopTimer();
}

// The one place in the toolkit that writes a parameter: a typed value is a complete
// change, so it goes to the host without a gesture. The knob follows on the window's
// next refresh.
void VortelKnob::VortelBubbleEditValueKnob::textEditorReturnKeyPressed(juce::TextEditor&)
{
    if (auto* edited = owner.getParameter())
    {
        const auto value = edited->getValueForText(editor.getText());
        edited->setValue(value);
        edited->sendValueChangedMessageToListeners(value);
        setText(edited->getText(edited->getValue(), entryTextLength));
    }
    if (editor.isShowing())
        editor.grabKeyboardFocus();
    editor.selectAll();
}

// A typed text widens the bubble as the shown one does.
void VortelKnob::VortelBubbleEditValueKnob::textEditorTextChanged(juce::TextEditor&)
{
    placeFor(editor.getText());
}

void VortelKnob::VortelBubbleEditValueKnob::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    startTimer(250);
}

void VortelKnob::VortelBubbleEditValueKnob::textEditorFocusLost(juce::TextEditor&)
{
    startTimer(500);
}

void VortelKnob::VortelBubbleEditValueKnob::paint(juce::Graphics& g)
{
    paintBubbleShape(g, owner, getWidth(), getHeight());
}
} // namespace vortel
