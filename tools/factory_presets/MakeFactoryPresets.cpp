// Writes the factory bank: every sound of FactorySounds.cpp as <folder>/<name>.qnp, each
// made from "Init" plus its own settings and saved by the processor's preset save, so the
// files have exactly the preset format.
// Usage: ravo-make-factory-presets <Init.qnp> <output folder>
#include "FactorySounds.h"
#include "core/PluginNotifications.h"
#include "core/RavoProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
// Applies one sound's settings; false (with a message) when a name or label is unknown.
bool applySound(RavoProcessor& processor, const ravo::factory::Sound& sound)
{
    for (const auto& setting : sound.settings)
    {
        auto* parameter = processor.getRavoParameters().find(setting.name);
        if (parameter == nullptr)
        {
            std::cerr << sound.name << ": no parameter named " << setting.name << "\n";
            return false;
        }
        auto value = setting.value;
        if (setting.label != nullptr)
        {
            auto* choice = dynamic_cast<vortel::VortelParameterChoice*>(parameter);
            if (choice == nullptr || !choice->choices.contains(setting.label))
            {
                std::cerr << sound.name << ": " << setting.name << " has no option " << setting.label << "\n";
                return false;
            }
            value = parameter->getValueForText(setting.label);
        }
        parameter->setValueNotifyingHost(value);
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: ravo-make-factory-presets <Init.qnp> <output folder>\n";
        return 2;
    }

    // A processor reads "Init.qnp" and the settings from the user's data folder: point it
    // at an empty one, so the files owe nothing to what this machine holds.
    const juce::TemporaryFile scratch;
    setenv("XDG_DATA_HOME", scratch.getFile().getFullPathName().toRawUTF8(), 1);

    // A tool fetches no notifications, whatever the settings name as server.
    vortel::PluginNotifications::switchOffInThisProcess();
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto here = juce::File::getCurrentWorkingDirectory();
    const auto init = here.getChildFile(argv[1]);
    const auto output = here.getChildFile(argv[2]);
    int result = 0;
    {
        RavoProcessor processor;
        for (const auto& sound : ravo::factory::factorySounds())
        {
            processor.loadPreset(init);
            if (!applySound(processor, sound))
            {
                result = 1;
                continue;
            }
            const auto file =
                output.getChildFile(sound.folder).getChildFile(juce::String(sound.name) + ".qnp");
            const auto error = processor.savePreset(file).message;
            if (error.isNotEmpty())
            {
                std::cerr << error << "\n";
                result = 1;
            }
        }
    }
    scratch.getFile().deleteRecursively();
    return result;
}
