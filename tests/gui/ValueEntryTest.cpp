// The knobs' value entry in the real window: the widest text each parameter can show, shown
// by the entry or typed into it, is drawn whole inside the bubble at every window size.
// The entry's typeface is the platform's, so its width is measured, not assumed.
#include "gui/VortelKnob.h"
#include "support/EditorTestSupport.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace
{
using Entry = vortel::VortelKnob::VortelBubbleEditValueKnob;

void setEverySwitch(RavoProcessor& processor, bool on)
{
    for (auto* parameter : processor.getRavoParameters().all)
        if (parameter->isBoolean())
            parameter->setValueNotifyingHost(on ? 1.0f : 0.0f);
}

// The widest of the texts a parameter shows over its range, in the entry's font. A rate
// shows divisions or hertz after its sync switch, the LFO depth follows its range switch:
// the range is sampled with every switch off, then on.
juce::String widestText(RavoProcessor& processor, const juce::RangedAudioParameter& parameter,
                        const juce::Font& font)
{
    juce::String widest;
    for (const bool on : {false, true})
    {
        setEverySwitch(processor, on);
        for (int i = 0; i <= 2000; ++i)
        {
            const auto text = parameter.getText(static_cast<float>(i) / 2000.0f, 12);
            if (font.getStringWidthFloat(text) > font.getStringWidthFloat(widest))
                widest = text;
        }
    }
    setEverySwitch(processor, false);
    return widest;
}

// The entry's text as the editor lays it out (its scrolling included) lies inside the
// bubble, clear of its outline, and whole: as wide as the font measures it. The bubble
// itself lies inside the component that holds it.
::testing::AssertionResult showsWhole(const Entry& entry)
{
    const auto& editor = entry.editor;
    const auto text = editor.getText();
    const auto laidOut =
        entry.getLocalArea(&editor, editor.getTextBounds({0, text.length()}).getBounds().toFloat());
    const auto inside = entry.getLocalBounds().toFloat().reduced(2.0f);
    if (!inside.contains(laidOut) ||
        laidOut.getWidth() < std::floor(editor.getFont().getStringWidthFloat(text)))
        return ::testing::AssertionFailure() << "\"" << text << "\" laid out at " << laidOut.toString()
                                             << " in an entry of " << entry.getWidth();
    if (!entry.getParentComponent()->getLocalBounds().contains(entry.getBounds()))
        return ::testing::AssertionFailure()
               << "the entry " << entry.getBounds().toString() << " leaves its parent";
    return ::testing::AssertionSuccess();
}

// The first and last columns of an area holding pixels clearly darker than the bubble:
// the text's ink.
juce::Range<int> inkColumns(const juce::Image& image, juce::Rectangle<int> area)
{
    int first = -1, last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (const auto pixel = image.getPixelAt(x, y);
                pixel.getAlpha() > 128 && pixel.getBrightness() < 0.65f)
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return {first, last + 1};
}

// Drawn at the window's scale (without the selection's shade and the caret), the entry
// shows inside its outline as much ink as its text drawn alone in the entry's font on the
// bubble's colour.
::testing::AssertionResult drawsWhole(Entry& entry, float scale)
{
    auto& editor = entry.editor;
    const auto text = editor.getText();
    editor.setCaretVisible(false);
    editor.setHighlightedRegion({});
    const auto picture = entry.createComponentSnapshot(entry.getLocalBounds(), true, scale);
    editor.setCaretVisible(true);
    // The outline runs 1 pixel inside the edges, with corners of radius 7.
    const auto drawn =
        inkColumns(picture, picture.getBounds().reduced(static_cast<int>(std::ceil(3.0f * scale)),
                                                        static_cast<int>(std::ceil(4.0f * scale))));

    const auto font = editor.getFont();
    const int width = static_cast<int>(std::ceil((font.getStringWidthFloat(text) + 20.0f) * scale));
    juce::Image alone(juce::Image::ARGB, width, picture.getHeight(), true);
    {
        juce::Graphics g(alone);
        g.fillAll(entry.findColour(juce::BubbleComponent::backgroundColourId).withAlpha(1.0f));
        g.addTransform(juce::AffineTransform::scale(scale));
        g.setFont(font);
        g.setColour(editor.findColour(juce::TextEditor::textColourId));
        g.drawSingleLineText(text, 10, 18);
    }
    const auto expected = inkColumns(alone, alone.getBounds());
    if (drawn.isEmpty() || std::abs(drawn.getLength() - expected.getLength()) > 1)
        return ::testing::AssertionFailure()
               << "\"" << text << "\" shows " << drawn.getLength() << " columns of ink inside the outline, "
               << expected.getLength() << " drawn alone";
    return ::testing::AssertionSuccess();
}

void typeText(juce::Component& target, const juce::String& text)
{
    for (auto c : text)
        ravo::test::pressKey(target, juce::KeyPress(static_cast<int>(c), juce::ModifierKeys(), c));
}

TEST(ValueEntry, EveryParametersWidestTextShowsWholeTypedOrShownAtEveryWindowSize)
{
    for (const double scale : {0.5, 1.0, 2.0})
    {
        SCOPED_TRACE(testing::Message() << "window scale " << scale);
        ravo::test::OpenEditor open(scale);
        ravo::test::showOnDesktop(open.view());
        auto& window = open.window();

        // Typed: page by page, each entry opened as "Edit Value" opens it, on its knob's
        // own text, which the typing replaces.
        std::map<vortel::VortelKnob*, juce::String> widest;
        for (const int page : {0, 1, 2})
            for (const int envelope : {0, 1})
            {
                open.processor.setPanelPage(page);
                open.processor.setEnvelopePage(envelope);
                window.updatePageVisibility();
                window.updateEnvelopeCaption();
                for (auto* knob : window.getKnobList())
                {
                    auto* parameter = knob->getParameter();
                    if (parameter == nullptr || !knob->editValueEnabled || !knob->isShowing() ||
                        widest.count(knob) != 0)
                        continue;
                    SCOPED_TRACE(parameter->getName(50).toStdString());
                    knob->handleKnobMenuResult(vortel::VortelKnob::editValueItem);
                    ASSERT_NE(knob->editBubble, nullptr);
                    auto& entry = *knob->editBubble;
                    ASSERT_TRUE(entry.editor.hasKeyboardFocus(false));
                    const auto text = widestText(open.processor, *parameter, entry.editor.getFont());
                    widest[knob] = text;
                    typeText(entry.editor, text);
                    EXPECT_EQ(entry.editor.getText(), text);
                    // The editor tells its listeners of a change by a message of its own, so
                    // the bubble widens for a typed text once that message has come.
                    ravo::test::dispatchMessagesUntil([&] { return bool(showsWhole(entry)); },
                                                      ravo::test::hungTestLimitMs);
                    EXPECT_TRUE(showsWhole(entry));
                }
            }
        ASSERT_GT(widest.size(), 40u);

        // Shown: the entry opens on the text, selected, and draws it at the window's scale.
        for (const auto& [knob, text] : widest)
        {
            SCOPED_TRACE(knob->getParameter()->getName(50).toStdString());
            auto& entry = *knob->editBubble;
            entry.setText(text);
            entry.editor.selectAll();
            EXPECT_TRUE(showsWhole(entry));
            EXPECT_TRUE(drawsWhole(entry, static_cast<float>(scale)));
        }
    }
}

// However long a text is typed or pasted into it, the entry stays inside the component
// that holds it, near an edge or not: at most as wide as that component, its editor
// scrolling the text, and moved in from the edge it would cross.
TEST(ValueEntry, ALongPastedOrTypedTextKeepsTheEntryInsideItsHolder)
{
    ravo::test::OpenEditor open;
    ravo::test::showOnDesktop(open.view());
    const auto longText = juce::String::repeatedString("1234567890", 40);
    juce::SystemClipboard::copyTextToClipboard(longText);

    int tried = 0;
    for (auto* knob : open.window().getKnobList())
    {
        if (knob->getParameter() == nullptr || !knob->editValueEnabled || !knob->isShowing())
            continue;
        SCOPED_TRACE(knob->getParameter()->getName(50).toStdString());
        knob->handleKnobMenuResult(vortel::VortelKnob::editValueItem);
        ASSERT_NE(knob->editBubble, nullptr);
        auto& entry = *knob->editBubble;
        const auto inside = [&entry]
        { return entry.getParentComponent()->getLocalBounds().contains(entry.getBounds()); };

        // A paste, then a few more characters typed after it.
        entry.editor.paste();
        typeText(entry.editor, "55");
        ASSERT_TRUE(entry.editor.getText().startsWith(longText));
        // The editor tells of a change by a message of its own; the entry widens then.
        EXPECT_TRUE(ravo::test::dispatchMessagesUntil(
            [&] { return entry.getWidth() >= entry.getParentComponent()->getWidth() / 2; },
            ravo::test::hungTestLimitMs));
        EXPECT_TRUE(inside()) << entry.getBounds().toString();
        EXPECT_EQ(entry.editor.getWidth(), entry.getWidth());

        // A text that fits is shown whole again, still inside.
        entry.setText("0.5");
        EXPECT_TRUE(inside()) << entry.getBounds().toString();
        EXPECT_TRUE(showsWhole(entry));
        ++tried;
    }
    EXPECT_GT(tried, 20);
}
} // namespace
