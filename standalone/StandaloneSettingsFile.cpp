#include "standalone/StandaloneSettingsFile.h"

namespace vortel
{
namespace
{
constexpr const char* makerFolder = "Quenlor";
constexpr int saveDelayMs = 3000;

bool isUsable(const juce::File& file)
{
    if (file.isDirectory())
        return false;

    juce::XmlDocument document(file);
    const auto root = document.getDocumentElementIfTagMatches("PROPERTIES");
    if (root == nullptr)
        return false;

    for (const auto* value : root->getChildWithTagNameIterator("VALUE"))
        if (value->getStringAttribute("name") == StandaloneSettingsFile::formatKey)
            return value->getStringAttribute("val").getIntValue() == StandaloneSettingsFile::formatVersion;

    // A file without the key predates it: its values are each checked where they are read.
    return true;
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

juce::File StandaloneSettingsFile::setAsideIfUnusable(const juce::File& settingsFile)
{
    if (!settingsFile.exists() || isUsable(settingsFile))
        return {};

    const auto aside =
        settingsFile.getSiblingFile(settingsFile.getFileName() + ".damaged").getNonexistentSibling(false);
    if (settingsFile.moveFileTo(aside))
        return aside;

    // It cannot be moved (a read-only folder): the program still starts, on defaults, and
    // the framework leaves a file it cannot parse unread.
    return {};
}
} // namespace vortel
