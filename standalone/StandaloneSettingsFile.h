#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

namespace vortel
{
// Where the standalone program keeps its settings file, and how a damaged one is kept out
// of the way. The file is a framework properties file in XML named "RAVO.settings" in the
// maker's folder "Quenlor" of the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config), not loose in the home folder where the framework would put it.
struct StandaloneSettingsFile
{
    // The settings' format. A file that names another format was written by a version of
    // the program whose values this one cannot trust.
    static constexpr int formatVersion = 1;
    static constexpr const char* formatKey = "settingsFormat";

    // The options the application hands to its juce::ApplicationProperties.
    static juce::PropertiesFile::Options options(const juce::String& applicationName);

    // The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
    // ~/.config.
    static juce::File configFolder();

    // Whether these bytes are a settings file the program can open: a properties file in
    // XML that the guarded reader accepts, of this format or older. Any thread; never
    // blocks on its input.
    static bool isUsableContent(const void* data, size_t sizeInBytes);

    // The same for a file on disk; a missing, empty, oversized file or a folder is not.
    static bool isUsable(const juce::File& settingsFile);

    // What setAsideIfUnusable found and did.
    struct Outcome
    {
        // Where an unusable file was moved; none when the file was kept or could not be moved.
        juce::File movedTo;
        // The file is unusable and could not be moved (a read-only folder). It must reach
        // neither the framework's loader, which parses without our guards, nor a save that
        // would overwrite it: the program runs on settings held in memory only.
        bool leftInPlace = false;
    };

    // When the file exists but is not a properties file in XML (damaged, truncated, too
    // large, a folder) or names another format, renames it to "<name>.damaged" (or the
    // next free name beside it: "RAVO.settings2.damaged", ...) so that the program starts
    // on defaults and the old file can still be looked at; when it cannot be moved, leaves
    // it as it is and says so.
    static Outcome setAsideIfUnusable(const juce::File& settingsFile);

    // Settings that start empty and are never written anywhere, for a run whose settings
    // file is unusable and stays where it is.
    static std::unique_ptr<juce::PropertiesFile> inMemoryOnly(const juce::String& applicationName);
};
} // namespace vortel
