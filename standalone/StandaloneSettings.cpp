#include "standalone/StandaloneSettings.h"

#include "boundary/CheckedFileWriter.h"
#include "standalone/StandaloneSettingsFile.h"

namespace vortel
{
namespace
{
constexpr const char* rootTag = "PROPERTIES";
constexpr const char* valueTag = "VALUE";
constexpr const char* nameAttribute = "name";
constexpr const char* valueAttribute = "val";
} // namespace

StandaloneSettings::StandaloneSettings(const juce::File& settingsFile)
    : StandaloneSettings(settingsFile, settingsFile == juce::File()
                                           ? nullptr
                                           : StandaloneSettingsFile::readUsable(settingsFile))
{
}

StandaloneSettings::StandaloneSettings(const juce::File& settingsFile, std::unique_ptr<juce::XmlElement> root)
    : file(settingsFile)
{
    if (file == juce::File())
        return;
    if (root == nullptr)
    {
        writesFile = !file.exists();
        return;
    }
    writesFile = true;

    // As the framework's loader reads them: a value held as an element is its text in one
    // line without a header; a value without a name is passed over.
    auto& values = getAllProperties();
    const auto oneLine = juce::XmlElement::TextFormat().singleLine().withoutHeader();
    for (const auto* entry : root->getChildWithTagNameIterator(valueTag))
    {
        const auto name = entry->getStringAttribute(nameAttribute);
        if (name.isEmpty())
            continue;
        const auto* element = entry->getFirstChildElement();
        values.set(name, element != nullptr ? element->toString(oneLine)
                                            : entry->getStringAttribute(valueAttribute));
    }
}

StandaloneSettings::~StandaloneSettings()
{
    stopTimer();
}

bool StandaloneSettings::needsToBeSaved() const
{
    const juce::ScopedLock held(getLock());
    return unsaved;
}

CheckedFileWriter::Outcome StandaloneSettings::saveIfNeeded()
{
    const juce::ScopedLock held(getLock());
    stopTimer();
    if (!unsaved || !writesFile)
        return {juce::Result::ok(), {}};

    juce::XmlElement document(rootTag);
    const auto& values = getAllProperties();
    const auto& keys = values.getAllKeys();
    const auto& texts = values.getAllValues();
    for (int i = 0; i < values.size(); ++i)
    {
        auto* entry = document.createNewChildElement(valueTag);
        entry->setAttribute(nameAttribute, keys[i]);
        if (auto element = StandaloneSettingsFile::valueAsElement(texts[i]))
            entry->addChildElement(element.release());
        else
            entry->setAttribute(valueAttribute, texts[i]);
    }

    // The folder is made on the first save, as the framework's properties file makes it.
    file.getParentDirectory().createDirectory();
    const auto written = CheckedFileWriter::write(file, document, {});
    if (written.wasOk())
        unsaved = false;
    return written;
}

void StandaloneSettings::propertyChanged()
{
    const juce::ScopedLock held(getLock());
    unsaved = true;
    if (writesFile)
        startTimer(saveDelayMs);
}

void StandaloneSettings::timerCallback()
{
    // A save that fails leaves the changes unsaved: the next change, or the quit, tries again.
    saveIfNeeded();
}
} // namespace vortel
