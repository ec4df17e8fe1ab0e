/*
 * Polls the device manager's input level on a timer started at construction and repaints only when
 * the reading moves by more than the threshold. The painted value is the cube root of the last
 * kept level.
 */
#include "standalone/VortelSimpleDeviceManagerInputLevelMeter.h"

#include <cmath>

namespace vortel
{
namespace
{
constexpr int pollPeriodMs = 50;
constexpr float repaintThreshold = 0.005f;
} // namespace

VortelSimpleDeviceManagerInputLevelMeter::VortelSimpleDeviceManagerInputLevelMeter(
    juce::AudioDeviceManager& manager)
    : deviceManager(manager), inputLevelGetter(manager.getInputLevelGetter())
{
    startTimer(pollPeriodMs);
}

// Message thread.
void VortelSimpleDeviceManagerInputLevelMeter::timerCallback()
{
    if (!isShowing())
    {
        // Zeroed while hidden without a repaint, so the first poll after showing again compares
        // against 0 and repaints for any level above 0.005.
        level = 0.0f;
        return;
    }

    const auto newLevel = static_cast<float>(inputLevelGetter->getCurrentLevel());
    if (std::abs(level - newLevel) > repaintThreshold)
    {
        level = newLevel;
        repaint();
    }
}

// A level of exactly 0 gives log = -infinity and exp of that gives 0, so silence draws an empty
// meter.
void VortelSimpleDeviceManagerInputLevelMeter::paint(juce::Graphics& g)
{
    // The cube root lifts quiet levels into view.
    getLookAndFeel().drawLevelMeter(g, getWidth(), getHeight(), std::exp(std::log(level) / 3.0f));
}
} // namespace vortel
