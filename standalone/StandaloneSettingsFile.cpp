#include "standalone/StandaloneSettingsFile.h"

#include "core/CheckedFileReader.h"
#include "core/CheckedFileWriter.h"
#include "core/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vortel
{
namespace
{
constexpr const char* makerFolder = "Quenlor";

// The framework's writer dereferences a null line ending when it writes, as one line, an
// element that follows text inside the same element (it then indents, as if lines were
// wanted), and a stored value's element is written as one line when it is read. No
// program of ours writes text and elements side by side, so such a file is damaged, and
// such a value is kept as text.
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

juce::File StandaloneSettingsFile::defaultFile(const juce::String& applicationName)
{
    // Where the framework would put a properties file of this name for the user, but on
    // Linux in the configuration folder: an absolute folder name takes the place of the
    // framework's, which is a child of the home folder.
    juce::PropertiesFile::Options options;
    options.applicationName = applicationName;
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support/Quenlor";
    options.commonToAllUsers = false;
#if JUCE_LINUX || JUCE_BSD
    options.folderName = configFolder().getChildFile(makerFolder).getFullPathName();
#else
    options.folderName = makerFolder;
#endif
    return options.getDefaultFile();
}

std::unique_ptr<juce::XmlElement> StandaloneSettingsFile::usableContent(const void* data, size_t sizeInBytes)
{
    auto root = ravo::parseXmlBytesSafely(data, sizeInBytes);
    if (root == nullptr || !root->hasTagName("PROPERTIES"))
        return nullptr;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (hasElementAfterText(*value))
            return nullptr;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == formatKey)
            return value->getStringAttribute("val").getIntValue() == formatVersion ? std::move(root)
                                                                                   : nullptr;

    // A file without the key predates it: its values are each checked where they are read.
    return root;
}

bool StandaloneSettingsFile::isUsableContent(const void* data, size_t sizeInBytes)
{
    return usableContent(data, sizeInBytes) != nullptr;
}

std::unique_ptr<juce::XmlElement> StandaloneSettingsFile::readUsable(const juce::File& settingsFile)
{
    juce::MemoryBlock bytes;
    if (ravo::CheckedFileReader::read(settingsFile, ravo::maximumXmlBytes, bytes).failed())
        return nullptr;
    return usableContent(bytes.getData(), bytes.getSize());
}

bool StandaloneSettingsFile::isUsable(const juce::File& settingsFile)
{
    return readUsable(settingsFile) != nullptr;
}

std::unique_ptr<juce::XmlElement> StandaloneSettingsFile::valueAsElement(const juce::String& value)
{
    // Only text that begins with markup can be an element: the framework's parser, which
    // used to decide, reads nothing from other text either.
    if (!value.trimStart().startsWithChar('<'))
        return nullptr;
    auto element = ravo::parseXmlSafely(value);
    if (element == nullptr || hasElementAfterText(*element))
        return nullptr;
    return element;
}

StandaloneSettingsFile::Outcome StandaloneSettingsFile::setAsideIfUnusable(const juce::File& settingsFile)
{
    if (!settingsFile.exists() || isUsable(settingsFile))
        return {};

    // Never over anything at a name, a link to nothing included: the same set-aside as the
    // maker-wide settings files'.
    const auto aside = ravo::CheckedFileWriter::setAside(settingsFile, ".damaged");
    if (aside != juce::File())
        return {aside, false};
    return {{}, true};
}
} // namespace vortel
