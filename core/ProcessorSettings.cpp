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
    auto& store = processor.globalSettings;

    store.loadGlobal();
    processor.leftHandedMouse = store.getGlobalBool("QN-LHMouse", false);
    processor.accelerateGui = store.getGlobalBool("QN-AccelerateGUI", false);

    store.loadProduct();
    processor.windowSize =
        limited(store.getProductDouble("WindowSize", 1.0), smallestWindowSize, largestWindowSize, 1.0);

    // A channel the filter cannot match would silence the standalone program: listen to all.
    const auto channel = store.getProductInt("MIDIchannel", -1);
    processor.midiChannel = channel >= 1 && channel <= highestMidiChannel ? channel : -1;

    processor.gainBoost = store.getProductInt("GainBoost", 0);
    processor.softClip = store.getProductBool("SoftClip");
    // The hiss level multiplies the noise sample: held to the levels the menu offers.
    processor.backgroundNoise =
        juce::jlimit(0, loudestBackgroundNoise, store.getProductInt("BackgroundNoise", 1));

    processor.brightness = static_cast<float>(
        limited(store.getProductDouble("Brightness", 0.0), -imageAdjustmentLimit, imageAdjustmentLimit, 0.0));
    processor.contrast = static_cast<float>(
        limited(store.getProductDouble("Contrast", 0.0), -imageAdjustmentLimit, imageAdjustmentLimit, 0.0));

    return processor.brightness != 0.0f || processor.contrast != 0.0f;
}

bool saveWindowSettings(RavoProcessor& processor)
{
    auto& store = processor.globalSettings;

    store.loadProduct();
    store.setProductDouble("WindowSize",
                           limited(processor.windowSize, smallestWindowSize, largestWindowSize, 1.0));
    store.setProductInt("MIDIchannel", processor.midiChannel.load());
    store.setProductInt("GainBoost", processor.gainBoost);
    store.setProductInt("SoftClip", processor.softClip.load() ? 1 : 0);
    store.setProductInt("BackgroundNoise", processor.backgroundNoise.load());
    store.setProductDouble("Brightness", static_cast<double>(processor.brightness));
    store.setProductDouble("Contrast", static_cast<double>(processor.contrast));
    return store.saveProduct();
}
} // namespace ravo::settings
