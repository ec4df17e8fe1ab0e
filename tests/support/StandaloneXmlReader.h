#pragma once

#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSettingsFile.h"
#include "tests/support/XmlReaders.h"

// The standalone program's reader of its settings file, beside the plug-in's readers of
// XmlReaders.h, for the tests and the benchmark that give it hostile documents.
namespace ravo::test
{
// The program's way into its settings file written into the folder: the file set aside
// when unusable, else its content opened as the settings. Taken: opened, and saved to.
inline XmlReader standaloneXmlReader(const juce::File& folder)
{
    return {"standalone settings file", "PROPERTIES", "", vortel::maximumXmlBytes,
            [folder](const juce::String& document) -> XmlRead
            {
                const auto file = folder.getChildFile("hostile.settings");
                file.getParentDirectory().createDirectory();
                file.replaceWithData(document.toRawUTF8(), byteCountOf(document));
                return [file]
                {
                    auto found = vortel::StandaloneSettingsFile::setAsideIfUnusable(file);
                    // The next document is written at the same name: nothing is left to
                    // take the set-aside names.
                    if (found.movedTo != juce::File())
                        found.movedTo.deleteFile();
                    const bool usable = found.content != nullptr;
                    const vortel::StandaloneSettings settings(found.leftInPlace ? juce::File() : file,
                                                              std::move(found.content));
                    return usable && settings.savesToFile();
                };
            }};
}

// Writes the largest settings file of the program's, as the program writes it: the processor's largest state,
// the longest path and a device setup with sixteen MIDI inputs.
inline void writeLargestStandaloneSettings(RavoProcessor& processor, const juce::File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    vortel::StandaloneSettings settings(file);
    settings.setValue("filterState", largestState(processor).toBase64Encoding());
    settings.setValue("lastStateFile", longestPath());
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", "ALSA");
    setup.setAttribute("audioOutputDeviceName", "Built-in Audio Analog Stereo");
    for (int i = 0; i < 16; ++i)
    {
        auto* input = setup.createNewChildElement("MIDIINPUT");
        input->setAttribute("name", "USB MIDI Keyboard " + juce::String(i));
        input->setAttribute("identifier", "hw:" + juce::String(i) + ",0,0");
    }
    settings.setValue("audioSetup", &setup);
    settings.setValue(vortel::StandaloneSettingsFile::formatKey,
                      vortel::StandaloneSettingsFile::formatVersion);
    settings.saveIfNeeded();
}
} // namespace ravo::test
