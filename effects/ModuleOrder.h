#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

// The order of the four effect slots, kept in one atomic 32-bit word (one byte per slot,
// slot 0 in the lowest byte) so that the message thread can change it while the audio
// thread takes a snapshot, and no reader ever sees half of an update. Effect ids: 0 echo,
// 1 drive, 2 phaser, 3 spring; slot 0 runs first. Any thread may call any member.
//
// A slot accepts any int. An id outside 0..3 names no effect: its byte in the word says
// so, and it runs nothing (the id's own low byte could name one: 256 the echo). The id
// itself is kept beside the word, so a state saves it back as it was read.
class ModuleOrder final
{
public:
    static constexpr int numSlots = 4;
    static constexpr int numEffects = 4; // ids 0..3
    static constexpr int noEffect = -1;  // what load gives for a slot whose id names no effect

    ModuleOrder() noexcept { setAll(0, 1, 2, 3); }

    // Puts an id into one slot.
    void set(int slot, int id) noexcept
    {
        if (slot < 0 || slot >= numSlots)
            return;
        keptIds[static_cast<std::size_t>(slot)].store(id, std::memory_order_relaxed);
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
        keptIds[0].store(a, std::memory_order_relaxed);
        keptIds[1].store(b, std::memory_order_relaxed);
        keptIds[2].store(c, std::memory_order_relaxed);
        keptIds[3].store(d, std::memory_order_relaxed);
        slots.store(toByte(a) | toByte(b) << 8 | toByte(c) << 16 | toByte(d) << 24,
                    std::memory_order_release);
    }

    void setAll(const std::array<int, numSlots>& order) noexcept
    {
        setAll(order[0], order[1], order[2], order[3]);
    }

    // The id in one slot as it was set, whatever its value (-1 for a slot outside 0..3):
    // what a state saves.
    int get(int slot) const noexcept
    {
        if (slot < 0 || slot >= numSlots)
            return -1;
        const auto running = idAt(slots.load(std::memory_order_acquire), slot);
        const auto kept = keptIds[static_cast<std::size_t>(slot)].load(std::memory_order_relaxed);
        // Two writers racing on one slot may leave the kept id and the word apart; the
        // word is what runs, so it wins.
        return effectOf(kept) == running ? kept : running;
    }

    // The effect each slot runs, all four read in one load: an id 0..3, or noEffect.
    std::array<int, numSlots> load() const noexcept
    {
        const auto word = slots.load(std::memory_order_acquire);
        return {idAt(word, 0), idAt(word, 1), idAt(word, 2), idAt(word, 3)};
    }

private:
    static constexpr std::uint32_t noEffectByte = 0xffu;

    static int effectOf(int id) noexcept { return id >= 0 && id < numEffects ? id : noEffect; }

    static std::uint32_t toByte(int id) noexcept
    {
        return id >= 0 && id < numEffects ? static_cast<std::uint32_t>(id) : noEffectByte;
    }

    static int idAt(std::uint32_t word, int slot) noexcept
    {
        const auto byte = (word >> (slot * 8)) & 0xffu;
        return byte == noEffectByte ? noEffect : static_cast<int>(byte);
    }

    std::atomic<std::uint32_t> slots{0};
    std::array<std::atomic<int>, numSlots> keptIds{}; // ids as set, for saving
};
