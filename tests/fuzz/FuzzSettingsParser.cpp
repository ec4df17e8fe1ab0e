// Settings files: both files hold the input, then the store and the processor's settings
// load read them, and a save writes a file that parses again.
#include "boundary/SafeXml.h"
#include "core/GlobalSettings.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/RavoProcessorTestAccess.h"

#include <cmath>

// A window save adds seven keys; room for seven of this size is more than they take.
constexpr int windowKeys = 7;
constexpr int windowKeyBytes = 600;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ravo::fuzz::initialise();
    ravo::fuzz::processor();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static vortel::GlobalSettings store;
    auto& processor = ravo::fuzz::processor();

    ravo::fuzz::checkXmlReader(data, size);

    // Every input starts from a folder without the copies earlier inputs set aside: the
    // store stops setting files aside once a thousand names are taken, and then rightly
    // saves nothing over a file it did not read.
    const auto folder = store.getGlobalSettingsFile().getParentDirectory();
    for (const auto& aside : folder.findChildFiles(juce::File::findFiles, false, "*.damaged"))
        aside.deleteFile();

    if (!store.getProductSettingsFile().replaceWithData(data, size) ||
        !store.getGlobalSettingsFile().replaceWithData(data, size))
        return 0;

    store.loadGlobal();
    store.getGlobalBool("QN-pn1", true);
    store.loadProduct();
    store.getProductInt("GainBoost", 0);
    store.getProductDouble("WindowSize", 1.0);

    RavoProcessorTestAccess::loadGlobalSettings(processor);
    if (!(processor.getWindowSize() >= 0.5 && processor.getWindowSize() <= 2.0) ||
        !(std::abs(processor.getBrightness()) <= 0.5f && std::abs(processor.getContrast()) <= 0.5f) ||
        processor.getBackgroundNoise() < 0 || processor.getBackgroundNoise() > 6)
        __builtin_trap();
    const auto channel = processor.getMidiChannel();
    if (channel != -1 && (channel < 1 || channel > 16))
        __builtin_trap();

    if (processor.saveWindowSettings())
    {
        if (vortel::parseXmlFileSafely(store.getProductSettingsFile()) == nullptr)
            __builtin_trap();
        return 0;
    }
    // The one save that may fail: the file was taken, and with the window's keys the
    // reader would refuse it (too large, or too many attributes). It is then kept as it was.
    auto grown = vortel::parseXmlBytesSafely(data, size);
    if (grown == nullptr)
        __builtin_trap();
    for (int key = 0; key < windowKeys; ++key)
        grown->setAttribute("WindowKeyRoom" + juce::String(key),
                            juce::String::repeatedString("w", windowKeyBytes));
    juce::MemoryOutputStream written;
    grown->writeTo(written, vortel::GlobalSettings::fileFormat());
    juce::MemoryBlock kept;
    if (vortel::parseXmlBytesSafely(written.getData(), written.getDataSize()) != nullptr ||
        !store.getProductSettingsFile().loadFileAsData(kept) || kept != juce::MemoryBlock(data, size))
        __builtin_trap();
    return 0;
}
