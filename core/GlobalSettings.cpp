/*
 * Maps the product and maker names onto a folder layout under the common documents folder and
 * holds two XML elements, the maker-wide and the product settings, each loaded lazily by global()
 * or product() through loadFile. loadFile reads with a size limit, sets aside a damaged or
 * oversized file, and records in a writable flag whether that file's name may be written over.
 * saveFile checks the flag before handing the element to CheckedFileWriter. Setters change only
 * the held element, so nothing reaches the disk until saveGlobal or saveProduct.
 */
#include "core/GlobalSettings.h"

#include "boundary/CheckedFileReader.h"
#include "boundary/CheckedFileWriter.h"
#include "boundary/SafeXml.h"
#include "core/SettingsKeys.h"
#include "core/UserFolders.h"

#include <algorithm>
#include <cerrno>
#include <iostream>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vortel
{
namespace
{
// The part of the presets path between the maker folder and the product name.
const char* const presetsSubfolder = "Presets";
// With the default names, the files are Quenlor.qns for the maker and RAVO.qns for the product.
const char* const settingsExtension = ".qns";
const char* const notificationsExtension = ".qnn";
// With the default names, the root tags are QUENLOR_GLOBAL_SETTINGS and RAVO_GLOBAL_SETTINGS.
const char* const rootTagSuffix = "_GLOBAL_SETTINGS";
const char* const notificationsServerVariable = "RAVO_NEWS_SERVER";
const char* const setAsideExtension = ".damaged";
constexpr int settingsLineWrap = 60;

// The element rebuilt with its attributes sorted by name, compared without regard to
// case; children and text are dropped. The reader takes no name twice.
std::unique_ptr<juce::XmlElement> sortedCopy(const juce::XmlElement& source)
{
    auto attributes = attributesOf(source);
    // stable_sort keeps names that differ only in case in their source order; example: b, A, a
    // becomes A, a, b.
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto& a, const auto& b) { return a.first.compareIgnoreCase(b.first) < 0; });
    return elementWithAttributes(source.getTagName(), attributes);
}

struct stat statusOf(const juce::File& file, bool& exists)
{
    struct stat info
    {
    };
    // Any stat failure other than ENOENT, such as denied search permission, counts as existing, so
    // loadFile does not take an unreachable file for a free name; info then stays zeroed and
    // S_ISREG is false.
    exists = ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 || errno != ENOENT;
    return info;
}
} // namespace

// Example: product "ravo x" becomes RAVOX and maker "Quen lor" becomes Quenlor; the maker keeps
// its case for paths.
GlobalSettings::GlobalSettings(const juce::String& product, const juce::String& maker)
    : productName(product.removeCharacters(" ").toUpperCase()), makerName(maker.removeCharacters(" "))
{
}

juce::File GlobalSettings::resolveFolder(const juce::File& folder)
{
    auto resolved = folder;
    // The link is replaced before the existence check, so a link to a missing folder has that
    // folder created.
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
    const auto documents = commonDocumentsFolder().getFullPathName();
    // With the default maker this is <documents>/Quenlor; every getter resolves its folder again
    // on each call, so a folder removed meanwhile is created anew.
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
    // By default Temp/News/RAVO.qnn under the base folder; getNewsFolder creates Temp and News on
    // the way.
    return getNewsFolder().getChildFile(productName + notificationsExtension);
}

juce::String GlobalSettings::getNotificationsServer()
{
    // Trimmed, so a stored value of only spaces falls through to the environment and then to the
    // default.
    const auto stored = global().getStringAttribute(makerSettingsKeys::notificationsServer).trim();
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
    // A text of only spaces also removes the attribute rather than storing an empty one.
    if (address.trim().isEmpty())
        global().removeAttribute(makerSettingsKeys::notificationsServer);
    else
        global().setAttribute(makerSettingsKeys::notificationsServer, address.trim());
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
                                                           const juce::String& rootTag, bool& writable) const
{
    // The first load on a machine leaves an empty file; its content comes with the first save.
    // Only at a free name: through a link to nothing, it would create the file the link
    // names, wherever that is.
    CheckedFileWriter::createEmptyIfFree(file);

    // The file is shared with the maker's other products: what is not read is not replaced.
    writable = false;
    juce::MemoryBlock bytes;
    // The read is limited to maximumXmlBytes; a larger file fails here and is judged by its size
    // below.
    const auto read = CheckedFileReader::read(file, maximumXmlBytes, bytes);
    if (read.wasOk())
    {
        writable = true;
        if (bytes.isEmpty())
            return std::make_unique<juce::XmlElement>(rootTag);
        if (auto parsed = parseXmlBytesSafely(bytes.getData(), bytes.getSize()))
            return sortedCopy(*parsed);
        // Read but not parsed, so it is treated as damaged and set aside below before anything may
        // be written.
        writable = false;
    }

    bool exists = false;
    // Checked after the read because the file may have vanished or changed between the two.
    const auto info = statusOf(file, exists);
    const auto name = file.getFullPathName().toStdString();
    if (!exists)
    {
        // Gone since it was created: nothing is there to lose.
        writable = true;
    }
    else if (read.wasOk() || (S_ISREG(info.st_mode) && info.st_size > static_cast<off_t>(maximumXmlBytes)))
    {
        // Damaged, or larger than any settings file: moved aside, its values not used. The
        // maker's other products may be setting the same file aside at the same time.
        const auto aside = CheckedFileWriter::setAside(file, setAsideExtension);
        // An empty File means the move failed; only after a move is the name freed, an empty file
        // made and writing allowed.
        if (aside != juce::File())
        {
            std::cerr << productName << ": the settings file " << name
                      << " could not be used; it was moved to " << aside.getFullPathName().toStdString()
                      << "; these settings start from their defaults\n";
            CheckedFileWriter::createEmptyIfFree(file);
            writable = true;
        }
        else
        {
            std::cerr << productName << ": the settings file " << name
                      << " could not be used, nor moved aside; it is kept as it is, and these settings start "
                         "from their defaults and are not saved\n";
        }
    }
    else
    {
        // Any other read failure, such as denied permission, leaves writable false, so saveFile
        // refuses this file until a later load reads it.
        std::cerr << productName << ": " << read.getErrorMessage()
                  << " These settings start from their defaults "
                  << "and are not saved there.\n";
    }
    // Every path that does not return an empty or parsed file gives a fresh rootTag element, so
    // these settings start from defaults.
    return std::make_unique<juce::XmlElement>(rootTag);
}

CheckedFileWriter::Outcome GlobalSettings::saveFile(const juce::XmlElement& element, const juce::File& file,
                                                    bool writable) const
{
    // Refused before any write, so unread content survives; the second text is the cause without
    // the file name.
    if (!writable)
    {
        std::cerr << productName << ": the settings were not saved: " << file.getFullPathName()
                  << " was not read, and is not written over\n";
        return {juce::Result::fail(
                    "\"" + file.getFullPathName() +
                    "\" could not be read when the settings were loaded, so it is not written over."),
                "it could not be read when the settings were loaded, so it is not written over."};
    }
    const auto result = CheckedFileWriter::write(file, element, fileFormat());
    // inPlace is tested first: such an outcome did write the file, so it is reported as saved with
    // its message.
    if (result.inPlace)
        std::cerr << productName << ": the settings were saved, but a power loss could still undo the save: "
                  << result.getErrorMessage() << "\n";
    else if (result.failed())
        std::cerr << productName << ": the settings were not saved: " << result.getErrorMessage() << "\n";
    return result;
}

juce::XmlElement* GlobalSettings::loadGlobal()
{
    // Assigning destroys the element held before, so a pointer from an earlier load must not be
    // used after this.
    globalXml = loadFile(getGlobalSettingsFile(), globalTag(), globalWritable);
    return globalXml.get();
}

juce::XmlElement* GlobalSettings::loadProduct()
{
    productXml = loadFile(getProductSettingsFile(), productTag(), productWritable);
    return productXml.get();
}

juce::XmlElement& GlobalSettings::global()
{
    // Loaded on first use, so a getter or setter called before any load reads the file first.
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

CheckedFileWriter::Outcome GlobalSettings::saveGlobal()
{
    // Goes through global(), so a save before any load first reads the file and writes back what
    // was read or defaulted.
    const auto& element = global();
    return saveFile(element, getGlobalSettingsFile(), globalWritable);
}

bool GlobalSettings::getProductBool(const juce::String& key)
{
    return product().getBoolAttribute(key, false);
}

int GlobalSettings::getProductInt(const juce::String& key, int defaultValue)
{
    return intAttribute(product(), key, defaultValue);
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

CheckedFileWriter::Outcome GlobalSettings::saveProduct()
{
    const auto& element = product();
    return saveFile(element, getProductSettingsFile(), productWritable);
}
} // namespace vortel
