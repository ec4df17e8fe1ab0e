#pragma once

// The one path from the panel's controls to their parameters, and the gesture rules the
// host hears them by. Message thread only.
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vortel
{
// Writes one parameter the ways a control may, shaped like the framework's parameter
// attachments: an edit in steps (begin, values, end), a complete edit as one gesture, or
// a value the host hears without a gesture. Unbound (null), it does nothing.
class ParameterBinding final
{
public:
    explicit ParameterBinding(juce::RangedAudioParameter* parameterToWrite) noexcept
        : parameter(parameterToWrite)
    {
    }

    // A drag: one gesture around all the values it sets.
    void beginGesture() const;
    void setValue(float normalised) const;
    void endGesture() const;

    // A click, a box choice or a label click that is a gesture of its own.
    void setValueAsCompleteGesture(float normalised) const;

    // A value set by a menu item, the dice or the effects master: no gesture.
    void setValueWithoutGesture(float normalised) const { setValue(normalised); }

private:
    juce::RangedAudioParameter* parameter;
};

// The listener of every parameter-bound knob, button and box: a knob drag is one
// gesture, a button click or a box choice is a gesture of its own, a box showing no
// choice writes nothing. Controls without a parameter are left to their other listeners.
class ControlBindings final : public juce::Slider::Listener,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener
{
public:
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void buttonClicked(juce::Button* button) override;
    void comboBoxChanged(juce::ComboBox* box) override;

    // Runs after a box change has reached its parameter (or a box without one changed):
    // the window lets the other boxes follow.
    std::function<void()> onBoxChanged;
};
} // namespace vortel
