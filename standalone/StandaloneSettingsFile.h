#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace vortel
{
// Where the standalone program keeps its settings file, which files it takes, and how a
// damaged one is kept out of the way. The file is in the framework's properties form in
// XML, named "RAVO.settings", in the maker's folder "Quenlor" of the user's configuration
// folder ($XDG_CONFIG_HOME, else ~/.config), not loose in the home folder where the
// framework would put it. StandaloneSettings reads and writes it.
struct StandaloneSettingsFile
{
    // The settings' format. A file that names another format was written by a version of
    // the program whose values this one cannot trust.
    static constexpr int formatVersion = 1;
    static constexpr const char* formatKey = "settingsFormat";

    // The program's settings file.
    static juce::File defaultFile(const juce::String& applicationName);

    // The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
    // ~/.config.
    static juce::File configFolder();

    // The root element of these bytes when they are a settings file the program can open:
    // a properties file in XML that the guarded reader accepts whole, of this format or
    // older; else nullptr. Any thread; never blocks on its input.
    static std::unique_ptr<juce::XmlElement> usableContent(const void* data, size_t sizeInBytes);

    // The same for a file on disk, read whole through the checked reader: a missing, empty
    // or oversized file, a folder, a FIFO or a device is not.
    static std::unique_ptr<juce::XmlElement> readUsable(const juce::File& settingsFile);

    // The element a stored value holds, read by the guarded reader, or nullptr when the
    // value is no element the file can hold as one (most values: numbers, paths, the
    // state's text). A value is kept in the file as its element when it has one.
    static std::unique_ptr<juce::XmlElement> valueAsElement(const juce::String& value);

    // What setAsideIfUnusable found and did.
    struct Outcome
    {
        // Where an unusable file was moved; none when the file was kept or could not be moved.
        juce::File movedTo;
        // The file is unusable and could not be moved (a read-only folder). It must be
        // neither read nor written over: the program runs on settings held in memory only.
        bool leftInPlace = false;
        // The file's root element when the file is usable (readUsable), so that the
        // program opens its settings without reading the file again; else none.
        std::unique_ptr<juce::XmlElement> content;
    };

    // When the file exists but is not a properties file in XML (damaged, truncated, too
    // large, a folder) or names another format, renames it to "<name>.damaged" (or the
    // next free name beside it: "RAVO.settings2.damaged", ...) so that the program starts
    // on defaults and the old file can still be looked at; when it cannot be moved, leaves
    // it as it is and says so.
    static Outcome setAsideIfUnusable(const juce::File& settingsFile);
};
} // namespace vortel
