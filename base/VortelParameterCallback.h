#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace vortel
{
// The change callback every parameter calls after each setValue, on the thread that set
// the value: the parameter's name (at most 50 characters) and its new normalised value.
using ParameterChangeCallback = std::function<void(const juce::String& name, float normalisedValue)>;

// Cuts a parameter name to the length handed to the change callback.
inline juce::String callbackName(const juce::String& name)
{
    constexpr int maximumCallbackNameLength = 50;
    return name.substring(0, maximumCallbackNameLength);
}

// The identity a parameter is registered with: the ID is the name with every space
// removed ("LFO Rate" becomes "LFORate"), the version hint is kept.
inline juce::ParameterID parameterIdOf(const juce::ParameterID& nameAndVersion)
{
    return {nameAndVersion.getParamID().removeCharacters(" "), nameAndVersion.getVersionHint()};
}
} // namespace vortel
