#pragma once

// What the parameter controls' tests share: a real processor whose parameters the
// controls are bound to, a panel on the virtual display that holds the controls (and
// their menus), the editor window's listeners (its own bindings write the parameters),
// and a recorder of what the host hears from one parameter.
#include "core/RavoProcessor.h"
#include "gui/ParameterBinding.h"
#include "gui/VortelBox.h"
#include "gui/VortelButton.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ravo::test
{
// How many menus are open: each open menu window is modal.
inline int openMenus()
{
    return juce::Component::getNumCurrentlyModalComponents();
}

// The window's listeners: every click and box change counted, then handed to the
// window's own bindings, which write the parameters; the action messages collected.
struct WindowStandIn final : juce::Button::Listener, juce::ComboBox::Listener, juce::ActionListener
{
    void buttonClicked(juce::Button* button) override
    {
        ++clicks;
        bindings.buttonClicked(button);
    }

    void comboBoxChanged(juce::ComboBox* comboBox) override
    {
        ++boxChanges;
        bindings.comboBoxChanged(comboBox);
    }

    void actionListenerCallback(const juce::String& message) override { messages.add(message); }

    vortel::ControlBindings bindings;
    int clicks = 0;
    int boxChanges = 0;
    juce::StringArray messages;
};

// What the host hears from one parameter, in order: "begin", "value <v>", "end".
class HostRecorder final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit HostRecorder(juce::AudioProcessorParameter& watched) : parameter(watched)
    {
        parameter.addListener(this);
    }
    ~HostRecorder() override { parameter.removeListener(this); }

    std::vector<std::string> events;

private:
    void parameterValueChanged(int, float value) override
    {
        events.push_back("value " + juce::String(value, 3).toStdString());
    }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
};

// A plain panel on the desktop drawn by the processor's look-and-feel, as the editor's
// window is; it counts the wheel events that its children hand up.
struct TestPanel final : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(0xff3a3a3a)); }
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

class ControlTest : public ::testing::Test
{
protected:
    ControlTest()
    {
        panel.setLookAndFeel(&processor.getLookAndFeel());
        panel.setSize(400, 300);
        showOnDesktop(panel);
    }

    ~ControlTest() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        dispatchPendingMessages();
        panel.setLookAndFeel(nullptr);
        // A synthetic ctrl-click leaves ctrl in the framework's modifier state.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
    }

    const RavoParameters& parameters() const { return processor.getRavoParameters(); }

    RavoProcessor processor;
    TestPanel panel;
    WindowStandIn window;
    SyntheticMouse mouse;
};
} // namespace ravo::test
