/*
 * Routes changes from the panel's controls to their host parameters. ControlBindings casts the
 * control that fired to the project's knob, button or box type and wraps its parameter in a
 * ParameterBinding. That binding calls the parameter's gesture and notify methods, and does
 * nothing when the parameter is null.
 */
#include "gui/ParameterBinding.h"

#include "gui/VortelBox.h"
#include "gui/VortelButton.h"
#include "gui/VortelKnob.h"

namespace vortel
{
void ParameterBinding::beginGesture() const
{
    if (parameter != nullptr)
        parameter->beginChangeGesture();
}

void ParameterBinding::setValue(float normalised) const
{
    if (parameter != nullptr)
        parameter->setValueNotifyingHost(normalised);
}

void ParameterBinding::endGesture() const
{
    if (parameter != nullptr)
        parameter->endChangeGesture();
}

// Begin, set and end run in this order, so the host sees one complete gesture for the single
// value.
void ParameterBinding::setValueAsCompleteGesture(float normalised) const
{
    beginGesture();
    setValue(normalised);
    endGesture();
}

namespace
{
ParameterBinding bindingOf(juce::Slider* slider)
{
    // A slider that is not a VortelKnob gets an unbound binding, so its changes reach no
    // parameter.
    auto* knob = dynamic_cast<VortelKnob*>(slider);
    return ParameterBinding(knob != nullptr ? knob->getParameter() : nullptr);
}
} // namespace

void ControlBindings::sliderDragStarted(juce::Slider* slider)
{
    bindingOf(slider).beginGesture();
}

void ControlBindings::sliderValueChanged(juce::Slider* slider)
{
    // The slider's value is passed unchanged, so it reaches the parameter as a 0-to-1 value only
    // when the knob's range is 0 to 1.
    bindingOf(slider).setValue(static_cast<float>(slider->getValue()));
}

void ControlBindings::sliderDragEnded(juce::Slider* slider)
{
    bindingOf(slider).endGesture();
}

void ControlBindings::buttonClicked(juce::Button* button)
{
    if (auto* control = dynamic_cast<VortelButton*>(button))
        ParameterBinding(control->getParameter())
            .setValueAsCompleteGesture(button->getToggleState() ? 1.0f : 0.0f);
}

void ControlBindings::comboBoxChanged(juce::ComboBox* box)
{
    auto* control = dynamic_cast<VortelBox*>(box);
    if (control != nullptr && control->getParameter() != nullptr)
    {
        // Id 0 means the box shows no choice. Returning here writes nothing and also skips
        // onBoxChanged.
        if (control->getSelectedId() == 0)
            return;
        ParameterBinding(control->getParameter()).setValueAsCompleteGesture(control->getNormalisedValue());
    }
    // Also runs for boxes without a parameter and for non-VortelBox boxes.
    if (onBoxChanged)
        onBoxChanged();
}
} // namespace vortel
