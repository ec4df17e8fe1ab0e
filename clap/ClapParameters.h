#pragma once

#include "ravo_clap_abi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ravo::clap
{
// The processor's host parameters as CLAP parameters. Each id is derived from the
// parameter's string ID (its name without spaces), so it stays the same whatever the
// order; continuous parameters travel as their normalised value (0 to 1), stepped ones
// as their step number (0 to steps - 1), which CLAP requires to be whole.
//
// It also collects the changes that the plug-in makes itself (the editor, presets, MIDI
// learn) for the host: any thread marks them, and one consumer at a time (the process
// call, or the parameter flush outside processing) turns them into output events.
class ClapParameters final
{
public:
    explicit ClapParameters(juce::AudioProcessor& processor);
    ~ClapParameters();

    std::uint32_t count() const noexcept { return static_cast<std::uint32_t>(entries.size()); }

    // Main thread.
    bool getInfo(std::uint32_t index, clap_param_info_t& info) const;
    bool getValue(clap_id id, double& value) const;
    bool valueToText(clap_id id, double value, char* text, std::uint32_t capacity) const;
    bool textToValue(clap_id id, const char* text, double& value) const;

    // A value event from the host, in the parameter's CLAP units. The parameter takes it
    // without notifying its listeners, so nothing is echoed back to the host. Any thread;
    // no allocation or lock.
    void applyHostValue(const clap_event_param_value_t& event) noexcept;

    // The plug-in's own changes, by host index. Any thread; no allocation or lock.
    void markValueChanged(int index) noexcept;
    void markGestureBegin(int index) noexcept;
    void markGestureEnd(int index) noexcept;
    bool hasPendingChanges() const noexcept { return pending.load(std::memory_order_acquire); }

    // Writes the marked changes as gesture and value events at sample 0. One caller at a
    // time: the audio thread in process, or the main thread in flush while inactive.
    void writePendingChanges(const clap_output_events_t* out) noexcept;

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        int maximumStep = 0; // 0: continuous

        std::atomic<bool> valueChanged{false};
        std::atomic<bool> gestureActive{false};
        std::atomic<int> gestureStarts{0};
        bool gestureReported = false; // consumer side only
    };

    const Entry* find(clap_id id) const noexcept;
    static double toClapValue(const Entry& entry, float normalised) noexcept;
    static float toNormalised(const Entry& entry, double value) noexcept;

    std::unique_ptr<Entry[]> storage;
    std::vector<Entry*> entries;
    std::vector<std::pair<clap_id, Entry*>> byId; // sorted by id
    std::atomic<bool> pending{false};
};
} // namespace ravo::clap
