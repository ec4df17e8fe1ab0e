/*
 * Keeps each parameter's controller binding in relaxed atomics and, in the audio thread's block
 * scan, turns controller messages into parameter values. set and get both check the position, so
 * applyControllers can store a learned binding through set, which turns any number outside 0 to
 * 127 into -1.
 */
#include "core/MidiLearnTable.h"

namespace
{
constexpr int highestController = 127;
constexpr float controllerScale = 1.0f / 127.0f;
} // namespace

void MidiLearnTable::set(int position, int controller) noexcept
{
    if (position < 0 || position >= size)
        return;
    const auto stored = controller >= 0 && controller <= highestController ? controller : none;
    controllers[static_cast<size_t>(position)].store(stored, std::memory_order_relaxed);
}

int MidiLearnTable::get(int position) const noexcept
{
    if (position < 0 || position >= size)
        return none;
    return controllers[static_cast<size_t>(position)].load(std::memory_order_relaxed);
}

void MidiLearnTable::clear() noexcept
{
    for (auto& entry : controllers)
        entry.store(none, std::memory_order_relaxed);
}

bool MidiLearnTable::applyControllers(
    const juce::MidiBuffer& midi, std::atomic<int>& learningIndex,
    const std::array<juce::RangedAudioParameter*, size>& parameters) noexcept
{
    bool learned = false;
    for (const auto event : midi)
    {
        // Only control-change messages, on any channel (status high nibble 0xB). Events shorter
        // than three bytes are skipped before data[1] and data[2] are read.
        if (event.numBytes < 3 || (event.data[0] & 0xf0) != 0xb0)
            continue;

        const int controller = event.data[1];
        const int value = event.data[2];

        // The exchange takes the pending request and clears it in one step, so only one message
        // can ever take a given request.
        const auto learning = learningIndex.exchange(none, std::memory_order_relaxed);
        if (learning != none)
        {
            set(learning, controller);
            learned = true;
        }

        // Value 64 gives 64 / 127 ≈ 0.504; jmin keeps any data byte above 127 at 1.
        const auto normalised = juce::jmin(1.0f, static_cast<float>(value) * controllerScale);
        for (int i = 0; i < size; ++i)
        {
            auto* parameter = parameters[static_cast<size_t>(i)];
            // The binding takes effect at once, so the message that was just learned also sets its
            // own parameter.
            if (parameter != nullptr && get(i) == controller)
                parameter->setValueNotifyingHost(normalised);
        }
    }
    return learned;
}
