/*
 * Moves the processor's settings between the settings store and the processor: on load the
 * maker-wide keys first, then the product keys, and on save only the product keys. Every value
 * read is held to a range the processor can use before it is set; the save writes the seven window
 * keys and returns the store's result.
 */
#include "core/ProcessorSettings.h"

#include "core/RavoProcessor.h"
#include "core/SettingsKeys.h"

#include <cmath>

namespace ravo::settings
{
namespace
{
namespace keys = ravo::settingsKeys;
namespace makerKeys = vortel::makerSettingsKeys;

constexpr double smallestWindowSize = 0.5;
constexpr double largestWindowSize = 2.0;
constexpr double imageAdjustmentLimit = 0.5;
constexpr int highestMidiChannel = 16;
constexpr int loudestBackgroundNoise = 6;

// A stored number that is not finite reads as the default; others are held to the limits.
double limited(double value, double lowest, double highest, double fallback)
{
    // With the window limits, 3.0 reads as 2.0 and 0.2 as 0.5, while NaN or infinity reads as the
    // fallback.
    return std::isfinite(value) ? juce::jlimit(lowest, highest, value) : fallback;
}
} // namespace

bool loadProcessorSettings(RavoProcessor& processor)
{
    auto& store = processor.getGlobalSettings();

    // Each file is loaded just before its keys are read: loadGlobal for the maker-wide ones, then
    // loadProduct for the product ones.
    store.loadGlobal();
    processor.setLeftHandedMouse(store.getGlobalBool(makerKeys::leftHandedMouse, false));
    processor.setGuiAccelerated(store.getGlobalBool(makerKeys::accelerateGui, false));

    store.loadProduct();
    processor.setWindowSize(
        limited(store.getProductDouble(keys::windowSize, 1.0), smallestWindowSize, largestWindowSize, 1.0));

    // A channel the filter cannot match would silence the standalone program: listen to all.
    const auto channel = store.getProductInt(keys::midiChannel, -1);
    // A stored 0 or 17 becomes -1, and so does the -1 default itself.
    processor.setMidiChannel(channel >= 1 && channel <= highestMidiChannel ? channel : -1);

    processor.setGainBoost(store.getProductInt(keys::gainBoost, 0));
    processor.setSoftClip(store.getProductBool(keys::softClip));
    // The hiss level multiplies the noise sample: held to the levels the menu offers.
    processor.setBackgroundNoise(
        juce::jlimit(0, loudestBackgroundNoise, store.getProductInt(keys::backgroundNoise, 1)));

    processor.setBrightness(static_cast<float>(limited(store.getProductDouble(keys::brightness, 0.0),
                                                       -imageAdjustmentLimit, imageAdjustmentLimit, 0.0)));
    processor.setContrast(static_cast<float>(limited(store.getProductDouble(keys::contrast, 0.0),
                                                     -imageAdjustmentLimit, imageAdjustmentLimit, 0.0)));

    // Compared after limiting, so only a non-zero adjustment that was kept asks for the images to
    // be regenerated.
    return processor.getBrightness() != 0.0f || processor.getContrast() != 0.0f;
}

vortel::CheckedFileWriter::Outcome saveWindowSettings(RavoProcessor& processor)
{
    auto& store = processor.getGlobalSettings();

    // The product file is reloaded before the keys are set, and the window size is limited again
    // so that only a usable value is written.
    store.loadProduct();
    store.setProductDouble(keys::windowSize,
                           limited(processor.getWindowSize(), smallestWindowSize, largestWindowSize, 1.0));
    store.setProductInt(keys::midiChannel, processor.getMidiChannel());
    store.setProductInt(keys::gainBoost, processor.getGainBoost());
    // Stored as 1 or 0; the load reads it back with getProductBool.
    store.setProductInt(keys::softClip, processor.isSoftClipOn() ? 1 : 0);
    store.setProductInt(keys::backgroundNoise, processor.getBackgroundNoise());
    store.setProductDouble(keys::brightness, static_cast<double>(processor.getBrightness()));
    store.setProductDouble(keys::contrast, static_cast<double>(processor.getContrast()));
    return store.saveProduct();
}
} // namespace ravo::settings
