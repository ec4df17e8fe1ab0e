/*
 * Maps the processor's parameters onto CLAP's params extension. The constructor gives each
 * parameter an entry with a stable id and a step count. Entries are kept in the processor's order
 * for index-based info queries, and in an id-sorted table for binary-search lookups. Values cross
 * between the processor's normalised 0..1 and CLAP's range (0..1 when continuous, 0..maximumStep
 * when stepped) through toClapValue and toNormalised. The mark functions only set atomic flags on
 * an entry and on the shared pending flag, and writePendingChanges later drains them into gesture
 * and value events on the host's output queue, so marking and writing can run on different
 * threads.
 */
#include "ClapParameters.h"

#include <algorithm>
#include <cmath>

namespace ravo::clap
{
namespace
{
// Steps above this count are a continuous travel for the host (the parameter classes
// report the largest int for continuous parameters).
constexpr int maximumSteppedCount = 1 << 16;

// The same 31-bit id a VST3 host sees for the parameter, so a project moved between the
// formats finds its automation under the same numbers.
clap_id idFromParameterId(const juce::String& parameterId)
{
    // The mask drops the sign bit of the hash, so ids lie between 0 and 0x7fffffff.
    return static_cast<clap_id>(parameterId.hashCode()) & 0x7fffffffu;
}

juce::String parameterIdOf(juce::AudioProcessorParameter& parameter)
{
    // A parameter without a string ID falls back to its index as text, so its id depends on its
    // position.
    if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*>(&parameter))
        return withId->paramID;
    return juce::String(parameter.getParameterIndex());
}

void copyText(const juce::String& text, char* destination, std::uint32_t capacity)
{
    // copyToUTF8's size counts the terminating zero; a zero capacity leaves the destination
    // untouched.
    if (capacity == 0)
        return;
    text.copyToUTF8(destination, capacity);
}

bool push(const clap_output_events_t* out, const clap_event_header_t& event) noexcept
{
    // A missing queue or try_push counts as a failed push. Every caller here ignores the result.
    return out != nullptr && out->try_push != nullptr && out->try_push(out, &event);
}

clap_event_header_t headerFor(std::uint32_t size, std::uint16_t type) noexcept
{
    // Every event is stamped at sample 0 of the block, with no flags.
    clap_event_header_t header{};
    header.size = size;
    header.time = 0;
    header.space_id = CLAP_CORE_EVENT_SPACE_ID;
    header.type = type;
    header.flags = 0;
    return header;
}
} // namespace

ClapParameters::ClapParameters(juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    // All entries live in one array sized once, so the pointers in entries and byId, and the
    // cookies handed to the host, stay valid for this object's life.
    storage = std::make_unique<Entry[]>(static_cast<size_t>(parameters.size()));
    entries.reserve(static_cast<size_t>(parameters.size()));
    byId.reserve(static_cast<size_t>(parameters.size()));

    for (int i = 0; i < parameters.size(); ++i)
    {
        auto& entry = storage[static_cast<size_t>(i)];
        auto* parameter = parameters[i];
        entry.parameter = parameter;

        const int steps = parameter->getNumSteps();
        // Only discrete or boolean parameters with 2 to 65536 steps are stepped: a 5-step choice
        // gets maximumStep 4. Any other parameter leaves maximumStep as it is, and 0 there means
        // continuous.
        if ((parameter->isDiscrete() || parameter->isBoolean()) && steps >= 2 && steps <= maximumSteppedCount)
            entry.maximumStep = steps - 1;

        // Two string IDs that hash alike would share a number: the later one moves on to
        // the next free number, which the fixed host order keeps the same in every run.
        auto id = idFromParameterId(parameterIdOf(*parameter));
        // A linear search over the ids given so far, which makes construction quadratic in the
        // parameter count. Lookups after construction use the sorted table.
        const auto taken = [this](clap_id candidate)
        {
            return std::any_of(byId.begin(), byId.end(),
                               [candidate](const auto& p) { return p.first == candidate; });
        };
        while (taken(id))
            id = (id + 1) & 0x7fffffffu;
        entry.id = id;

        entries.push_back(&entry);
        byId.emplace_back(id, &entry);
    }

    // Sorted once, after every id is fixed, so that find can binary-search.
    std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

ClapParameters::~ClapParameters() = default;

const ClapParameters::Entry* ClapParameters::find(clap_id id) const noexcept
{
    const auto it = std::lower_bound(byId.begin(), byId.end(), id,
                                     [](const auto& pair, clap_id wanted) { return pair.first < wanted; });
    // lower_bound lands on the first id not below the one asked for; it is a match only if equal.
    return it != byId.end() && it->first == id ? it->second : nullptr;
}

double ClapParameters::toClapValue(const Entry& entry, float normalised) noexcept
{
    // Clamped before stepping: with maximumStep 4, normalised 0.6 gives round(2.4) = 2, while a
    // continuous parameter returns 0.6 itself.
    const double clamped = juce::jlimit(0.0, 1.0, static_cast<double>(normalised));
    if (entry.maximumStep == 0)
        return clamped;
    return std::round(clamped * entry.maximumStep);
}

float ClapParameters::toNormalised(const Entry& entry, double value) noexcept
{
    // NaN and infinities read as 0. With maximumStep 4, the value 2.6 rounds to 3, stays within
    // 0..4, and gives 0.75.
    if (!std::isfinite(value))
        value = 0.0;
    if (entry.maximumStep == 0)
        return static_cast<float>(juce::jlimit(0.0, 1.0, value));
    const double step = juce::jlimit(0.0, static_cast<double>(entry.maximumStep), std::round(value));
    return static_cast<float>(step / entry.maximumStep);
}

bool ClapParameters::getInfo(std::uint32_t index, clap_param_info_t& info) const
{
    // The index follows the processor's parameter order, not the id order.
    if (index >= count())
        return false;

    const auto& entry = *entries[index];
    auto& parameter = *entry.parameter;
    info = clap_param_info_t{};
    info.id = entry.id;
    info.flags = 0;
    if (parameter.isAutomatable())
        info.flags |= CLAP_PARAM_IS_AUTOMATABLE;
    if (entry.maximumStep > 0)
        info.flags |= CLAP_PARAM_IS_STEPPED;
    // The cookie is this entry. applyHostValue checks the entry's id before using it, and the
    // const_cast is needed only because the field is a non-const pointer.
    info.cookie = const_cast<Entry*>(&entry);
    // The name is cut one short of the buffer so that the terminating zero fits. The module path
    // is left empty.
    copyText(parameter.getName(CLAP_NAME_SIZE - 1), info.name, CLAP_NAME_SIZE);
    info.module[0] = '\0';
    info.min_value = 0.0;
    info.max_value = entry.maximumStep > 0 ? entry.maximumStep : 1.0;
    info.default_value = toClapValue(entry, parameter.getDefaultValue());
    return true;
}

bool ClapParameters::getValue(clap_id id, double& value) const
{
    const auto* entry = find(id);
    if (entry == nullptr)
        return false;
    value = toClapValue(*entry, entry->parameter->getValue());
    return true;
}

bool ClapParameters::valueToText(clap_id id, double value, char* text, std::uint32_t capacity) const
{
    const auto* entry = find(id);
    if (entry == nullptr || text == nullptr || capacity == 0)
        return false;
    // At most 1024 characters, and one fewer than the capacity so the terminating zero fits.
    const auto maximumLength = static_cast<int>(std::min<std::uint32_t>(capacity - 1, 1024));
    copyText(entry->parameter->getText(toNormalised(*entry, value), maximumLength), text, capacity);
    return true;
}

bool ClapParameters::textToValue(clap_id id, const char* text, double& value) const
{
    const auto* entry = find(id);
    if (entry == nullptr || text == nullptr)
        return false;
    // getValueForText gives a normalised value, which is converted to the host's range, e.g. to a
    // step number for a stepped parameter.
    value = toClapValue(*entry, entry->parameter->getValueForText(juce::String::fromUTF8(text)));
    return true;
}

void ClapParameters::applyHostValue(const clap_event_param_value_t& event) noexcept
{
    // The cookie the host repeats is our entry; without it the id is looked up (a binary
    // search over a table built at construction: no allocation).
    const auto* entry = static_cast<const Entry*>(event.cookie);
    // A cookie whose entry does not carry the event's id is set aside, and the id lookup decides.
    if (entry == nullptr || entry->id != event.param_id)
        entry = find(event.param_id);
    if (entry != nullptr)
        entry->parameter->setValue(toNormalised(*entry, event.value));
}

void ClapParameters::markValueChanged(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    // The entry's flag is stored before pending, so a writer whose exchange sees pending also sees
    // the flag.
    entries[static_cast<size_t>(index)]->valueChanged.store(true, std::memory_order_release);
    pending.store(true, std::memory_order_release);
}

void ClapParameters::markGestureBegin(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    auto& entry = *entries[static_cast<size_t>(index)];
    entry.gestureActive.store(true, std::memory_order_release);
    // Counting begins means that a begin and an end that both fall between two writes still
    // produce a begin/end pair.
    entry.gestureStarts.fetch_add(1, std::memory_order_acq_rel);
    pending.store(true, std::memory_order_release);
}

void ClapParameters::markGestureEnd(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return;
    entries[static_cast<size_t>(index)]->gestureActive.store(false, std::memory_order_release);
    pending.store(true, std::memory_order_release);
}

void ClapParameters::writePendingChanges(const clap_output_events_t* out) noexcept
{
    // pending is cleared before the loop, so a mark made during the loop sets it again and is
    // written on the next call.
    if (!pending.exchange(false, std::memory_order_acq_rel))
        return;

    for (auto* entry : entries)
    {
        const int starts = entry->gestureStarts.exchange(0, std::memory_order_acq_rel);
        const bool changed = entry->valueChanged.exchange(false, std::memory_order_acq_rel);
        const bool active = entry->gestureActive.load(std::memory_order_acquire);

        clap_event_param_gesture_t gesture{};
        gesture.param_id = entry->id;

        // A gesture the host still sees open while a newer one began: close the old one first.
        if (starts > 0 && entry->gestureReported)
        {
            gesture.header = headerFor(sizeof(gesture), CLAP_EVENT_PARAM_GESTURE_END);
            push(out, gesture.header);
            entry->gestureReported = false;
        }
        // Opens a gesture for a new begin, or for one still held that the host has not yet been
        // told of.
        if (!entry->gestureReported && (starts > 0 || active))
        {
            gesture.header = headerFor(sizeof(gesture), CLAP_EVENT_PARAM_GESTURE_BEGIN);
            push(out, gesture.header);
            entry->gestureReported = true;
        }
        if (changed)
        {
            clap_event_param_value_t value{};
            value.header = headerFor(sizeof(value), CLAP_EVENT_PARAM_VALUE);
            value.param_id = entry->id;
            value.cookie = entry;
            value.note_id = -1;
            value.port_index = -1;
            value.channel = -1;
            value.key = -1;
            // The value is read at write time, so several changes between writes give one event
            // carrying the latest value.
            value.value = toClapValue(*entry, entry->parameter->getValue());
            push(out, value.header);
        }
        // Closes the gesture once it is no longer held, so a gesture begun and ended since the
        // last call gives begin, value and end in a single call.
        if (entry->gestureReported && !active)
        {
            gesture.header = headerFor(sizeof(gesture), CLAP_EVENT_PARAM_GESTURE_END);
            push(out, gesture.header);
            entry->gestureReported = false;
        }
    }
}
} // namespace ravo::clap
