#include "standalone/StandaloneSettingsFile.h"

#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"
#include "boundary/SafeXml.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vortel
{
namespace
{
constexpr const char* makerFolder = "Quenlor";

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
    auto root = parseXmlBytesSafely(data, sizeInBytes);
    if (root == nullptr || !root->hasTagName("PROPERTIES"))
        return nullptr;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == formatKey)
            return value->getStringAttribute("val").getIntValue() == formatVersion ? std::move(root)
                                                                                   : nullptr;

    // A file without the key predates it: its values are each checked where they are read.
    return root;
}

std::unique_ptr<juce::XmlElement> StandaloneSettingsFile::readUsable(const juce::File& settingsFile)
{
    juce::MemoryBlock bytes;
    if (CheckedFileReader::read(settingsFile, maximumXmlBytes, bytes).failed())
        return nullptr;
    return usableContent(bytes.getData(), bytes.getSize());
}

std::unique_ptr<juce::XmlElement> StandaloneSettingsFile::valueAsElement(const juce::String& value)
{
    // Only text that begins with markup can be an element: the framework's parser, which
    // used to decide, reads nothing from other text either.
    if (!value.trimStart().startsWithChar('<'))
        return nullptr;
    return parseXmlSafely(value);
}

StandaloneSettingsFile::Outcome StandaloneSettingsFile::setAsideIfUnusable(const juce::File& settingsFile)
{
    if (!settingsFile.exists())
        return {};
    if (auto content = readUsable(settingsFile))
        return {{}, false, std::move(content)};

    // Never over anything at a name, a link to nothing included: the same set-aside as the
    // maker-wide settings files'.
    const auto aside = CheckedFileWriter::setAside(settingsFile, ".damaged");
    if (aside != juce::File())
        return {aside, false, nullptr};
    return {{}, true, nullptr};
}
} // namespace vortel
