#include "core/GlobalSettings.h"

#include "core/SafeXml.h"
#include "core/SettingsKeys.h"
#include "core/UserFolders.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
// The part of the presets path between the maker folder and the product name.
const char* const presetsSubfolder = "Presets";
const char* const settingsExtension = ".qns";
const char* const notificationsExtension = ".qnn";
const char* const rootTagSuffix = "_GLOBAL_SETTINGS";
const char* const notificationsServerVariable = "RAVO_NEWS_SERVER";
constexpr int settingsLineWrap = 60;

// The element rebuilt with its attributes sorted by name, compared without regard to
// case; children and text are dropped. A name given twice keeps its first place and its
// last value. Time grows as n log n in the number of attributes.
std::unique_ptr<juce::XmlElement> sortedCopy(const juce::XmlElement& source)
{
    std::vector<std::pair<juce::String, juce::String>> attributes;
    std::unordered_map<juce::String, size_t> places;
    for (auto& [name, value] : ravo::attributesOf(source))
    {
        const auto [place, isNew] = places.emplace(name, attributes.size());
        if (isNew)
            attributes.emplace_back(std::move(name), std::move(value));
        else
            attributes[place->second].second = std::move(value);
    }

    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.first.compareIgnoreCase(b.first) < 0; });
    return ravo::elementWithAttributes(source.getTagName(), attributes);
}
} // namespace

GlobalSettings::GlobalSettings(const juce::String& product, const juce::String& maker)
    : productName(product.removeCharacters(" ").toUpperCase()), makerName(maker.removeCharacters(" "))
{
}

juce::File GlobalSettings::resolveFolder(const juce::File& folder)
{
    auto resolved = folder;
    if (resolved.isSymbolicLink())
        resolved = resolved.getLinkedTarget();
    if (resolved.getFullPathName().isEmpty() || !resolved.exists())
        resolved.createDirectory();
    return resolved;
}

juce::XmlElement::TextFormat GlobalSettings::fileFormat()
{
    juce::XmlElement::TextFormat format;
    format.newLineChars = "\r\n";
    format.lineWrapLength = settingsLineWrap;
    return format;
}

juce::File GlobalSettings::getBaseFolder() const
{
    // Without a documents folder the path starts from an empty text, as the layout says.
    const auto documents = ravo::commonDocumentsFolder().getFullPathName();
    return resolveFolder(juce::File(documents + "/" + makerName));
}

juce::File GlobalSettings::getSettingsFolder() const
{
    return resolveFolder(getBaseFolder().getChildFile("Settings"));
}

juce::File GlobalSettings::getTempFolder() const
{
    return resolveFolder(getBaseFolder().getChildFile("Temp"));
}

juce::File GlobalSettings::getNewsFolder() const
{
    return resolveFolder(getTempFolder().getChildFile("News"));
}

juce::File GlobalSettings::getPresetsFolder() const
{
    return resolveFolder(getBaseFolder().getChildFile(presetsSubfolder).getChildFile(productName));
}

juce::File GlobalSettings::getGlobalSettingsFile() const
{
    return getSettingsFolder().getChildFile(makerName + settingsExtension);
}

juce::File GlobalSettings::getProductSettingsFile() const
{
    return getSettingsFolder().getChildFile(productName + settingsExtension);
}

juce::File GlobalSettings::getNotificationsCacheFile() const
{
    return getNewsFolder().getChildFile(productName + notificationsExtension);
}

juce::String GlobalSettings::getNotificationsServer()
{
    const auto stored = global().getStringAttribute(ravo::settingsKeys::notificationsServer).trim();
    if (stored.isNotEmpty())
        return stored;

    const auto fromEnvironment =
        juce::SystemStats::getEnvironmentVariable(notificationsServerVariable, {}).trim();
    if (fromEnvironment.isNotEmpty())
        return fromEnvironment;

    return defaultNotificationsServer;
}

void GlobalSettings::setNotificationsServer(const juce::String& address)
{
    if (address.trim().isEmpty())
        global().removeAttribute(ravo::settingsKeys::notificationsServer);
    else
        global().setAttribute(ravo::settingsKeys::notificationsServer, address.trim());
}

juce::String GlobalSettings::globalTag() const
{
    return makerName.toUpperCase() + rootTagSuffix;
}

juce::String GlobalSettings::productTag() const
{
    return productName + rootTagSuffix;
}

std::unique_ptr<juce::XmlElement> GlobalSettings::loadFile(const juce::File& file,
                                                           const juce::String& rootTag)
{
    // The first load on a machine leaves an empty file; its content comes with the first save.
    if (!file.existsAsFile())
        file.create();

    auto parsed = ravo::parseXmlFileSafely(file);
    if (parsed == nullptr)
        return std::make_unique<juce::XmlElement>(rootTag);
    return sortedCopy(*parsed);
}

bool GlobalSettings::saveFile(const juce::XmlElement& element, const juce::File& file)
{
    return element.writeTo(file, fileFormat());
}

juce::XmlElement* GlobalSettings::loadGlobal()
{
    globalXml = loadFile(getGlobalSettingsFile(), globalTag());
    return globalXml.get();
}

juce::XmlElement* GlobalSettings::loadProduct()
{
    productXml = loadFile(getProductSettingsFile(), productTag());
    return productXml.get();
}

juce::XmlElement& GlobalSettings::global()
{
    if (globalXml == nullptr)
        loadGlobal();
    return *globalXml;
}

juce::XmlElement& GlobalSettings::product()
{
    if (productXml == nullptr)
        loadProduct();
    return *productXml;
}

bool GlobalSettings::getGlobalBool(const juce::String& key, bool defaultValue)
{
    return global().getBoolAttribute(key, defaultValue);
}

void GlobalSettings::setGlobalInt(const juce::String& key, int value)
{
    global().setAttribute(key, value);
}

void GlobalSettings::saveGlobal()
{
    saveFile(global(), getGlobalSettingsFile());
}

bool GlobalSettings::getProductBool(const juce::String& key)
{
    return product().getBoolAttribute(key, false);
}

int GlobalSettings::getProductInt(const juce::String& key, int defaultValue)
{
    return ravo::intAttribute(product(), key, defaultValue);
}

double GlobalSettings::getProductDouble(const juce::String& key, double defaultValue)
{
    return product().getDoubleAttribute(key, defaultValue);
}

void GlobalSettings::setProductInt(const juce::String& key, int value)
{
    product().setAttribute(key, value);
}

void GlobalSettings::setProductDouble(const juce::String& key, double value)
{
    product().setAttribute(key, value);
}

bool GlobalSettings::saveProduct()
{
    return saveFile(product(), getProductSettingsFile());
}
