#include "engine/HeldNoteStack.h"

namespace ravo
{
void HeldNoteStack::clear() noexcept
{
    length = 0;
    keys[0] = 0;
    keys[1] = 0;
}

void HeldNoteStack::remove(int key) noexcept
{
    key &= 127;
    keys[key >> 6] &= ~(uint64_t{1} << (key & 63));

    int kept = 0;
    for (int i = 0; i < length; ++i)
        if (order[i] != key)
            order[kept++] = order[i];
    length = kept;

    if (length == 0)
        clear();
}

void HeldNoteStack::push(int key) noexcept
{
    key &= 127;
    remove(key);
    keys[key >> 6] |= uint64_t{1} << (key & 63);
    order[length] = static_cast<uint8_t>(key);

    // With the list full a further key is only remembered in the bit set.
    if (length < maxLength)
        ++length;
}
} // namespace ravo
