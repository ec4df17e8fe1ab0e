#include "standalone/StandaloneSettingsFile.h"

#include "core/SafeXml.h"

namespace vortel
{
namespace
{
constexpr const char* makerFolder = "Quenlor";
constexpr int saveDelayMs = 3000;

// The framework's loader writes each value's element back out as one line of text, and
// that writer dereferences a null line ending for an element that follows text inside the
// same element (it then indents, as if lines were wanted). No program of ours writes text
// and elements side by side, so such a file is damaged.
bool hasElementAfterText(const juce::XmlElement& element)
{
    bool lastWasText = false;
    for (const auto* child : element.getChildIterator())
    {
        if (child->isTextElement())
        {
            lastWasText = true;
            continue;
        }
        if (lastWasText || hasElementAfterText(*child))
            return true;
        lastWasText = false;
    }
    return false;
}
} // namespace

juce::File StandaloneSettingsFile::configFolder()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable("XDG_CONFIG_HOME", {});
    if (juce::File::isAbsolutePath(xdg))
        return juce::File(xdg);
    return juce::File("~/.config");
}

juce::PropertiesFile::Options StandaloneSettingsFile::options(const juce::String& applicationName)
{
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support/Quenlor";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = saveDelayMs;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    // The framework builds the Linux path as a child of the home folder; an absolute
    // folder name takes its place, which puts the file where the desktop expects it.
#if JUCE_LINUX || JUCE_BSD
    options.folderName = configFolder().getChildFile(makerFolder).getFullPathName();
#else
    options.folderName = makerFolder;
#endif
    return options;
}

bool StandaloneSettingsFile::isUsableContent(const void* data, size_t sizeInBytes)
{
    // Read through the guarded parser: the framework's own loader would hang for ever on
    // some damaged files (a processing instruction inside the element, followed by text).
    const auto root = ravo::parseXmlBytesSafely(data, sizeInBytes);
    if (root == nullptr || !root->hasTagName("PROPERTIES"))
        return false;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (hasElementAfterText(*value))
            return false;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == formatKey)
            return value->getStringAttribute("val").getIntValue() == formatVersion;

    // A file without the key predates it: its values are each checked where they are read.
    return true;
}

bool StandaloneSettingsFile::isUsable(const juce::File& settingsFile)
{
    const auto size = settingsFile.getSize();
    if (!settingsFile.existsAsFile() || size <= 0 || size > static_cast<juce::int64>(ravo::maximumXmlBytes))
        return false;

    juce::MemoryBlock bytes;
    return settingsFile.loadFileAsData(bytes) && isUsableContent(bytes.getData(), bytes.getSize());
}

StandaloneSettingsFile::Outcome StandaloneSettingsFile::setAsideIfUnusable(const juce::File& settingsFile)
{
    if (!settingsFile.exists() || isUsable(settingsFile))
        return {};

    const auto aside =
        settingsFile.getSiblingFile(settingsFile.getFileName() + ".damaged").getNonexistentSibling(false);
    if (settingsFile.moveFileTo(aside))
        return {aside, false};
    return {{}, true};
}

std::unique_ptr<juce::PropertiesFile>
StandaloneSettingsFile::inMemoryOnly(const juce::String& applicationName)
{
    // Without a file there is nothing to read, and a save has nowhere to go.
    auto memoryOptions = options(applicationName);
    memoryOptions.doNotSave = true;
    memoryOptions.millisecondsBeforeSaving = -1;
    return std::make_unique<juce::PropertiesFile>(juce::File(), memoryOptions);
}
} // namespace vortel
