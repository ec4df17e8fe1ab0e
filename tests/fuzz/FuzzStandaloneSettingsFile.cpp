// The standalone program's settings file: the input is the file the program finds at start,
// and goes through the same check (kept, or moved aside whole); a kept file then opens as
// the program's properties, and a file moved aside holds the bytes it held before.
#include "standalone/StandaloneSettings.h"
#include "standalone/StandaloneSettingsFile.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ravo::fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using vortel::StandaloneSettingsFile;
    ravo::fuzz::checkXmlReader(data, size);
    const auto folder = ravo::fuzz::dataFolder().getChildFile("config/Quenlor");
    const auto file = folder.getChildFile("RAVO.settings");
    if (!folder.createDirectory() || !file.deleteFile())
        return 0;
    {
        // Written through a stream so that an empty input leaves an empty file, as a crash
        // during a save would, rather than no file at all.
        juce::FileOutputStream out(file);
        if (!out.openedOk() || !out.write(data, size))
            return 0;
    }

    // The folder is writable: an unusable file is always moved.
    auto found = StandaloneSettingsFile::setAsideIfUnusable(file);
    if (found.leftInPlace)
        __builtin_trap();
    if (const auto& aside = found.movedTo; aside != juce::File())
    {
        juce::MemoryBlock moved;
        if (file.exists() || !aside.loadFileAsData(moved) || moved != juce::MemoryBlock(data, size))
            __builtin_trap();
        aside.deleteFile();
        return 0;
    }

    // Kept: the program opens it as its settings, marks the format it writes and saves
    // (a change to a key of its own makes sure that it does); what it saved opens again,
    // with the same values.
    if (!file.existsAsFile() || found.content == nullptr)
        __builtin_trap();
    vortel::StandaloneSettings settings(file, std::move(found.content));
    settings.setValue(StandaloneSettingsFile::formatKey, StandaloneSettingsFile::formatVersion);
    settings.setValue("lastStateFile", settings.getValue("lastStateFile") + "/");
    if (!settings.savesToFile() || settings.saveIfNeeded().failed() ||
        StandaloneSettingsFile::setAsideIfUnusable(file).movedTo != juce::File())
        __builtin_trap();
    vortel::StandaloneSettings reopened(file);
    if (!reopened.savesToFile() || !(reopened.getAllProperties() == settings.getAllProperties()))
        __builtin_trap();
    return 0;
}
