#pragma once

#include "boundary/CheckedFileWriter.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace vortel
{
// The store of the persistent settings and of the maker's folder layout on disk. It keeps
// two XML settings files in the maker folder's "Settings" folder: one shared by all of
// the maker's products and one for this product. Every owner of settings holds its own
// store; each load reads the disk anew and each save writes the whole file, so the last
// save wins. A file the reader refuses (damaged, or of a shape we do not take) is moved
// aside as "<name>.damaged" before anything is written at its name, and said so on
// standard error; a file that was not read is never written over. Every failed save is
// said on standard error too, and its result says it in words for the person, whom the
// editor tells. No lock: use a store on one thread at a time.
class GlobalSettings final
{
public:
    // Loads nothing; spaces are removed from both names and the product is capitalised.
    explicit GlobalSettings(const juce::String& product = "RAVO", const juce::String& maker = "Quenlor");

    // Re-reads the maker-wide file (created empty when missing) and returns the element.
    juce::XmlElement* loadGlobal();
    // Re-reads the product file (created empty when missing) and returns the element.
    juce::XmlElement* loadProduct();

    bool getGlobalBool(const juce::String& key, bool defaultValue);
    // Held in memory until saveGlobal.
    void setGlobalInt(const juce::String& key, int value);
    // Writes the held maker-wide element. A failure is said on standard error, and the
    // result holds the file and the cause in words fit to show the person; an inPlace one
    // wrote the file, which a power loss may still undo.
    CheckedFileWriter::Outcome saveGlobal();

    // False when absent.
    bool getProductBool(const juce::String& key);
    int getProductInt(const juce::String& key, int defaultValue);
    double getProductDouble(const juce::String& key, double defaultValue);
    // Held in memory until saveProduct.
    void setProductInt(const juce::String& key, int value);
    void setProductDouble(const juce::String& key, double value);
    // Writes the held product element; a failure as saveGlobal's.
    CheckedFileWriter::Outcome saveProduct();

    // Folders of the layout; each exists afterwards when it can be created.
    juce::File getBaseFolder() const;
    juce::File getSettingsFolder() const;
    juce::File getTempFolder() const;
    juce::File getNewsFolder() const;
    juce::File getPresetsFolder() const;

    juce::File getGlobalSettingsFile() const;
    juce::File getProductSettingsFile() const;
    juce::File getNotificationsCacheFile() const;

    // Where the notifications file is fetched from: the maker-wide "QN-NewsServer" when
    // the user set it, else the environment's RAVO_NEWS_SERVER (test and staging runs),
    // else the maker's HTTPS server. The fetch accepts http and https addresses only, so
    // any other text (such as "off", which the offline tools use) fetches nothing.
    juce::String getNotificationsServer();
    // Held in memory until saveGlobal; an empty text returns to the default.
    void setNotificationsServer(const juce::String& address);

    static constexpr const char* defaultNotificationsServer = "https://news.quenlor.com/";

    const juce::String& getProductName() const noexcept { return productName; }
    const juce::String& getMakerName() const noexcept { return makerName; }

    // The folder rule: a symbolic link is replaced by its target; a path that names
    // nothing is created as a folder with its parents.
    static juce::File resolveFolder(const juce::File& folder);

    // How every settings file is written: standard declaration, line wrap 60, "\r\n".
    static juce::XmlElement::TextFormat fileFormat();

private:
    juce::String productName;
    juce::String makerName;
    std::unique_ptr<juce::XmlElement> productXml;
    std::unique_ptr<juce::XmlElement> globalXml;
    // Whether what lies at each file's name was read (or set aside) at the last load, and
    // may therefore be replaced.
    bool productWritable = false;
    bool globalWritable = false;

    juce::String globalTag() const;
    juce::String productTag() const;
    juce::XmlElement& global();
    juce::XmlElement& product();

    std::unique_ptr<juce::XmlElement> loadFile(const juce::File& file, const juce::String& rootTag,
                                               bool& writable) const;
    CheckedFileWriter::Outcome saveFile(const juce::XmlElement& element, const juce::File& file,
                                        bool writable) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GlobalSettings)
};
} // namespace vortel
