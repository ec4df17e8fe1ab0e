#include "core/ProcessorSettings.h"

#include "core/RavoProcessor.h"

#include <cmath>

namespace ravo::settings
{
namespace
{
constexpr double smallestWindowSize = 0.5;
constexpr double largestWindowSize = 2.0;
constexpr double imageAdjustmentLimit = 0.5;
constexpr int highestMidiChannel = 16;
constexpr int loudestBackgroundNoise = 6;

// A stored number that is not finite reads as the default; others are held to the limits.
double limited(double value, double lowest, double highest, double fallback)
{
    return std::isfinite(value) ? juce::jlimit(lowest, highest, value) : fallback;
}
} // namespace

bool loadProcessorSettings(RavoProcessor& processor)
{
    auto& store = processor.getGlobalSettings();

    store.loadGlobal();
    processor.setLeftHandedMouse(store.getGlobalBool("QN-LHMouse", false));
    processor.setGuiAccelerated(store.getGlobalBool("QN-AccelerateGUI", false));

    store.loadProduct();
    processor.setWindowSize(
        limited(store.getProductDouble("WindowSize", 1.0), smallestWindowSize, largestWindowSize, 1.0));

    // A channel the filter cannot match would silence the standalone program: listen to all.
    const auto channel = store.getProductInt("MIDIchannel", -1);
    processor.setMidiChannel(channel >= 1 && channel <= highestMidiChannel ? channel : -1);

    processor.setGainBoost(store.getProductInt("GainBoost", 0));
    processor.setSoftClip(store.getProductBool("SoftClip"));
    // The hiss level multiplies the noise sample: held to the levels the menu offers.
    processor.setBackgroundNoise(
        juce::jlimit(0, loudestBackgroundNoise, store.getProductInt("BackgroundNoise", 1)));

    processor.setBrightness(static_cast<float>(limited(store.getProductDouble("Brightness", 0.0),
                                                       -imageAdjustmentLimit, imageAdjustmentLimit, 0.0)));
    processor.setContrast(static_cast<float>(
        limited(store.getProductDouble("Contrast", 0.0), -imageAdjustmentLimit, imageAdjustmentLimit, 0.0)));

    return processor.getBrightness() != 0.0f || processor.getContrast() != 0.0f;
}

bool saveWindowSettings(RavoProcessor& processor)
{
    auto& store = processor.getGlobalSettings();

    store.loadProduct();
    store.setProductDouble("WindowSize",
                           limited(processor.getWindowSize(), smallestWindowSize, largestWindowSize, 1.0));
    store.setProductInt("MIDIchannel", processor.getMidiChannel());
    store.setProductInt("GainBoost", processor.getGainBoost());
    store.setProductInt("SoftClip", processor.isSoftClipOn() ? 1 : 0);
    store.setProductInt("BackgroundNoise", processor.getBackgroundNoise());
    store.setProductDouble("Brightness", static_cast<double>(processor.getBrightness()));
    store.setProductDouble("Contrast", static_cast<double>(processor.getContrast()));
    return store.saveProduct();
}
} // namespace ravo::settings
