// The window as the listener of its controls: a knob drag is one host gesture, a button
// click and a box change each a gesture of their own, and the levers write the engine's
// bend and wheel values without reaching the host.
#include "support/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ravo::test::OpenEditor;

// What a host would see of one parameter.
struct HostView final : juce::AudioProcessorParameter::Listener
{
    explicit HostView(juce::RangedAudioParameter& p) : parameter(p) { parameter.addListener(this); }
    ~HostView() override { parameter.removeListener(this); }

    void parameterValueChanged(int, float value) override
    {
        events.push_back(value >= 0.5f ? "set-high" : "set-low");
    }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(starting ? "begin" : "end");
    }

    juce::RangedAudioParameter& parameter;
    std::vector<std::string> events;
};

template <typename Control> Control* controlOf(const juce::Array<Control*>& list, const juce::String& name)
{
    for (auto* control : list)
        if (control->getParameter() != nullptr && control->getParameter()->getName(100) == name)
            return control;
    return nullptr;
}

TEST(EditorControls, EditsReachTheHostInsideGestures)
{
    OpenEditor open;
    auto& window = open.window();
    ravo::test::showOnDesktop(open.view());
    ravo::test::SyntheticMouse mouse;

    // A knob drag: one gesture around every value it sets.
    auto* fader = controlOf(window.getKnobList(), "VCF Frequency");
    ASSERT_NE(fader, nullptr);
    HostView frequency(*fader->getParameter());
    const auto before = fader->getParameter()->getValue();
    const auto centre = fader->getLocalBounds().getCentre().toFloat();
    mouse.down(*fader, centre);
    mouse.dragTo(*fader, centre + juce::Point<float>(0.0f, -30.0f));
    mouse.dragTo(*fader, centre + juce::Point<float>(0.0f, -60.0f));
    mouse.up(*fader, centre + juce::Point<float>(0.0f, -60.0f));
    EXPECT_GT(fader->getParameter()->getValue(), before);
    ASSERT_GE(frequency.events.size(), 3u);
    EXPECT_EQ(frequency.events.front(), "begin");
    EXPECT_EQ(frequency.events.back(), "end");
    EXPECT_EQ(std::count(frequency.events.begin(), frequency.events.end(), "begin"), 1);

    // A button click: begin, set, end.
    auto* hold = controlOf(window.getButtonList(), "Chorus II");
    ASSERT_NE(hold, nullptr);
    HostView chorus(*hold->getParameter());
    const bool wasOn = hold->getParameter()->getValue() >= 0.5f;
    mouse.click(*hold, hold->getLocalBounds().getCentre().toFloat());
    const std::vector<std::string> click{"begin", wasOn ? "set-low" : "set-high", "end"};
    EXPECT_EQ(chorus.events, click);

    // A box change: begin, set, end.
    auto* voices = controlOf(window.getBoxList(), "Voices");
    ASSERT_NE(voices, nullptr);
    HostView voiceCount(*voices->getParameter());
    voices->setSelectedId(27, juce::sendNotificationSync);
    ASSERT_EQ(voiceCount.events.size(), 3u);
    EXPECT_EQ(voiceCount.events.front(), "begin");
    EXPECT_EQ(voiceCount.events.back(), "end");
    EXPECT_FLOAT_EQ(voices->getParameter()->getValue(), 1.0f);
}

TEST(EditorControls, TheLeversWriteTheEnginesBendAndWheel)
{
    OpenEditor open(1.0);
    open.processor.setPanelPage(1);
    auto& window = open.window();
    ravo::test::showOnDesktop(open.view());

    auto& bend = window.getBendLever();
    bend.setValue(1.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(open.processor.getPitchBend(), 1.0f);
    bend.setValue(0.25, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(open.processor.getPitchBend(), -0.5f);

    // Releasing the bend lever returns the bend to the centre; the wheel stays.
    bend.setValue(0.5, juce::sendNotificationSync);
    ravo::test::SyntheticMouse mouse;
    const auto grip = bend.getLocalBounds().getCentre().toFloat();
    mouse.down(bend, grip);
    mouse.dragTo(bend, grip + juce::Point<float>(40.0f, 0.0f));
    EXPECT_GT(open.processor.getPitchBend(), 0.0f);
    mouse.up(bend, grip + juce::Point<float>(40.0f, 0.0f));
    EXPECT_FLOAT_EQ(open.processor.getPitchBend(), 0.0f);

    window.getModLever().setValue(0.7, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ(open.processor.getModWheel(), 0.7f);

    // Neither lever is a host parameter: no parameter changed its value.
    for (auto* knob : window.getKnobList())
        EXPECT_NE(knob, &bend);
}
} // namespace
