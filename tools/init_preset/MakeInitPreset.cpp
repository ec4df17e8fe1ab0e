// Writes the factory "Init" preset: the starting sound a new instance loads from the
// presets folder. Usage: ravo-make-init-preset <output .qnp file>
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
// A plain polyphonic saw: open filter with a little envelope of its own, a short release
// and the first chorus. Everything not listed keeps its coded default.
struct Setting
{
    const char* name;
    float value;       // normalised; ignored when label is set
    const char* label; // a choice label
};

const Setting initSound[] = {
    // clang-format off
    { "DCO Saw", 1.0f, nullptr },
    { "DCO Pulse", 0.0f, nullptr },
    { "Octave", 0.0f, "NORMAL" },
    { "Voices", 0.0f, "16" },
    { "Monophonic", 0.0f, nullptr },
    { "VCF Frequency", 0.78f, nullptr },
    { "VCF Resonance", 0.1f, nullptr },
    { "VCF Envelope", 0.18f, nullptr },
    { "VCF Envelope Source", 1.0f, nullptr },   // ENV2 shapes the filter
    { "VCF Keyboard Tracking", 0.5f, nullptr },
    { "ENV1 Attack", 0.05f, nullptr },          // about a millisecond: no click
    { "ENV1 Decay", 0.5f, nullptr },
    { "ENV1 Sustain", 1.0f, nullptr },
    { "ENV1 Release", 0.35f, nullptr },         // halves about every 50 ms
    { "ENV2 Attack", 0.0f, nullptr },
    { "ENV2 Decay", 0.45f, nullptr },
    { "ENV2 Sustain", 0.3f, nullptr },
    { "ENV2 Release", 0.35f, nullptr },
    { "Velocity", 0.25f, nullptr },
    { "Bend DCO", 2.0f / 12.0f, nullptr },      // two semitones
    { "Chorus I", 1.0f, nullptr },
    // clang-format on
};
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ravo-make-init-preset <output .qnp file>\n";
        return 2;
    }

    // A processor reads "Init.qnp" and the settings from the user's data folder: point it
    // at an empty one, so the new file owes nothing to what this machine holds.
    const juce::TemporaryFile scratch;
    setenv("XDG_DATA_HOME", scratch.getFile().getFullPathName().toRawUTF8(), 1);
    vortel::PluginNotifications::switchOffInThisProcess();

    const juce::ScopedJuceInitialiser_GUI juce;
    int result = 0;
    {
        RavoProcessor processor;
        for (const auto& setting : initSound)
        {
            auto* parameter = processor.getRavoParameters().find(setting.name);
            if (parameter == nullptr)
            {
                std::cerr << "no parameter named " << setting.name << "\n";
                return 1;
            }
            const auto value =
                setting.label != nullptr ? parameter->getValueForText(setting.label) : setting.value;
            parameter->setValueNotifyingHost(value);
        }

        const auto error =
            processor.savePreset(juce::File::getCurrentWorkingDirectory().getChildFile(argv[1])).message;
        if (error.isNotEmpty())
        {
            std::cerr << error << "\n";
            result = 1;
        }
    }
    scratch.getFile().deleteRecursively();
    return result;
}
