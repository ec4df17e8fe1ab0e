// The window's listeners: the two levers written into the engine, and the controls'
// action messages (locks and MIDI learn). Parameter writes go through the window's
// ControlBindings. Everything here runs on the message thread.
#include "core/RavoProcessor.h"
#include "editor/RavoPluginWindow.h"
#include "gui/ActionMessages.h"

namespace
{
namespace messages = vortel::messages;

juce::String lockNameOf(const juce::RangedAudioParameter& parameter)
{
    return parameter.getName(50);
}
} // namespace

// A click on the window itself closes the open value-entry bubbles a moment later.
void RavoPluginWindow::mouseDown(const juce::MouseEvent&)
{
    for (auto* knob : knobList)
        if (knob->editBubble != nullptr)
            knob->editBubble->startTimer(100);
}

// The levers write the engine; the bend springs back to the middle on release.
void RavoPluginWindow::sliderValueChanged(juce::Slider* slider)
{
    const auto value = static_cast<float>(slider->getValue());
    if (slider == bendLever)
        processor->setPitchBend(value * 2.0f - 1.0f);
    else if (slider == modLever)
        processor->setModWheel(value);
}

void RavoPluginWindow::sliderDragEnded(juce::Slider* slider)
{
    if (slider == bendLever)
        processor->setPitchBend(0.0f);
}

void RavoPluginWindow::actionListenerCallback(const juce::String& message)
{
    if (message == messages::lockParameterUpdate)
    {
        updateLockedParameterList();
    }
    else if (message == messages::lockParameterAll || message == messages::unlockParameterAll)
    {
        const bool lock = message == messages::lockParameterAll;
        for (auto* knob : knobList)
            knob->setLocked(lock);
        for (auto* button : buttonList)
            button->setLocked(lock);
        for (auto* box : boxList)
            box->setLocked(lock);
        updateLockedParameterList();
    }
    else if (message == messages::midiLearning)
    {
        // When several knobs are learning, the last one in the list wins.
        const auto& all = processor->getParameters();
        for (auto* knob : knobList)
            if (knob->midiLearnState == 1)
                processor->requestMidiLearning(
                    knob->getParameter() != nullptr ? all.indexOf(knob->getParameter()) : -1);
    }
    else if (message == messages::midiLearnCancel)
    {
        processor->setMidiLearnParameterIndex(-1);
    }
    else if (message == messages::removeMidiLearned)
    {
        const auto& all = processor->getParameters();
        bool forgotten = false;
        for (auto* knob : knobList)
            if (knob->midiLearnRemovePending)
            {
                if (knob->getParameter() != nullptr)
                {
                    const auto index = all.indexOf(knob->getParameter());
                    forgotten = forgotten || processor->getMidiLearnController(index) != -1;
                    processor->setMidiLearnController(index, -1);
                }
                knob->midiLearnRemovePending = false;
                knob->midiLearnController = -1;
            }
        if (forgotten)
            processor->announceStateEdit();
    }
    // The knobs' hover message (messages::knobName) and anything else need no answer.
}

// Locked names in the order knobs, buttons, boxes; the setter writes the list and its
// "|"-joined text together. The audio thread never reads either. A changed list is a
// change of the saved state, which the host hears of.
void RavoPluginWindow::updateLockedParameterList()
{
    juce::StringArray names;
    auto addLocked = [&names](const auto& controls)
    {
        for (auto* control : controls)
            if (control->getParameter() != nullptr && control->locked)
                names.add(lockNameOf(*control->getParameter()));
    };
    addLocked(knobList);
    addLocked(buttonList);
    addLocked(boxList);
    const auto before = processor->getParameterLockText();
    processor->setLockedParameters(names);
    if (processor->getParameterLockText() != before)
        processor->announceStateEdit();
}
