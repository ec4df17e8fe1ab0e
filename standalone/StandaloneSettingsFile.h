#pragma once

#include <juce_data_structures/juce_data_structures.h>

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

    // When the file exists but is not a properties file in XML (damaged, truncated, a
    // folder) or names another format, renames it to "<name>.damaged" (or the next free
    // name beside it) so that the program starts on defaults and the old file can still
    // be looked at. Returns the file it was moved to, or none when the file was kept.
    static juce::File setAsideIfUnusable(const juce::File& settingsFile);
};
} // namespace vortel
