#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// The order of the four effect slots, kept in one atomic 32-bit word (one byte per slot,
// slot 0 in the lowest byte) so that the message thread can change it while the audio
// thread takes a snapshot, and no reader ever sees half of an update. Effect ids: 0 echo,
// 1 drive, 2 phaser, 3 spring; slot 0 runs first. Any thread may call any member.
class ModuleOrder final
{
public:
    static constexpr int numSlots = 4;

    ModuleOrder() noexcept { setAll(0, 1, 2, 3); }

    // Puts an effect id (0..255 is kept; only 0..3 name an effect) into one slot.
    void set(int slot, int id) noexcept
    {
        if (slot < 0 || slot >= numSlots)
            return;
        const auto shift = static_cast<unsigned>(slot * 8);
        const auto mask = std::uint32_t{0xffu} << shift;
        auto word = slots.load(std::memory_order_relaxed);
        while (!slots.compare_exchange_weak(word, (word & ~mask) | (toByte(id) << shift),
                                            std::memory_order_release, std::memory_order_relaxed))
        {
        }
    }

    // Replaces the whole order in one store.
    void setAll(int a, int b, int c, int d) noexcept
    {
        slots.store(toByte(a) | toByte(b) << 8 | toByte(c) << 16 | toByte(d) << 24,
                    std::memory_order_release);
    }

    void setAll(const std::array<int, numSlots>& order) noexcept
    {
        setAll(order[0], order[1], order[2], order[3]);
    }

    // The id in one slot (-1 for a slot outside 0..3).
    int get(int slot) const noexcept
    {
        if (slot < 0 || slot >= numSlots)
            return -1;
        return idAt(slots.load(std::memory_order_acquire), slot);
    }

    // All four slots, read in one load.
    std::array<int, numSlots> load() const noexcept
    {
        const auto word = slots.load(std::memory_order_acquire);
        return {idAt(word, 0), idAt(word, 1), idAt(word, 2), idAt(word, 3)};
    }

private:
    static std::uint32_t toByte(int id) noexcept { return static_cast<std::uint32_t>(id) & 0xffu; }

    static int idAt(std::uint32_t word, int slot) noexcept
    {
        return static_cast<int>((word >> (slot * 8)) & 0xffu);
    }

    std::atomic<std::uint32_t> slots{0};
};
