#pragma once

#include <cstdint>

namespace ravo
{
// The keys held down on the keyboard, in the order they were pressed, plus a bit set
// for quick membership tests. Fixed size; nothing allocates.
class HeldNoteStack final
{
public:
    // The most recently pressed key still held, or -1 when none is.
    int lastNote() const noexcept { return length > 0 ? order[length - 1] : -1; }

    bool isHeld(int key) const noexcept
    {
        key &= 127;
        return ((keys[key >> 6] >> (key & 63)) & 1u) != 0;
    }

    void clear() noexcept;
    // Forgets every occurrence of the key.
    void remove(int key) noexcept;
    // Records the key as the latest one pressed (moving it to the end if already held).
    void push(int key) noexcept;

    static constexpr int maxLength = 127;

    int length = 0;
    uint64_t keys[2] = {0, 0};
    uint8_t order[128] = {};
};
} // namespace ravo
