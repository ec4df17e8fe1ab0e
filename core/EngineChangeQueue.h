#pragma once

#include <array>
#include <atomic>
#include <cstdint>

// Engine parameter changes from the parameters' change callback, whichever thread makes
// them (host automation, the editor, presets, MIDI learn on the audio thread), handed to
// the engine in arrival order. Any number of threads may push; one consumer at a time
// pops: the audio thread in its block, or a caller that holds processing (prepareToPlay,
// a state load under the callback lock). Lock-free and allocation-free: a bounded ring
// whose cells carry a sequence number, so a producer claims a cell with one
// compare-exchange.
class EngineChangeQueue final
{
public:
    static constexpr std::uint32_t capacity = 512; // a power of two

    struct Change
    {
        int index = 0;
        float value = 0.0f;
    };

    EngineChangeQueue() noexcept
    {
        for (std::uint32_t i = 0; i < capacity; ++i)
            cells[i].sequence.store(i, std::memory_order_relaxed);
    }

    // Any thread. False when the ring is full; the caller then keeps the change another way.
    bool push(int index, float value) noexcept
    {
        auto pos = enqueuePos.load(std::memory_order_relaxed);
        for (;;)
        {
            auto& cell = cells[pos & mask];
            const auto seq = cell.sequence.load(std::memory_order_acquire);
            const auto diff = static_cast<std::int32_t>(seq - pos);
            if (diff == 0)
            {
                if (enqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
                {
                    cell.change = {index, value};
                    cell.sequence.store(pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = enqueuePos.load(std::memory_order_relaxed);
            }
        }
    }

    // The one consumer. False when nothing is waiting.
    bool pop(Change& out) noexcept
    {
        auto& cell = cells[dequeuePos & mask];
        const auto seq = cell.sequence.load(std::memory_order_acquire);
        if (static_cast<std::int32_t>(seq - (dequeuePos + 1)) < 0)
            return false;
        out = cell.change;
        cell.sequence.store(dequeuePos + capacity, std::memory_order_release);
        ++dequeuePos;
        return true;
    }

private:
    static constexpr std::uint32_t mask = capacity - 1;

    struct Cell
    {
        std::atomic<std::uint32_t> sequence{0};
        Change change;
    };

    std::array<Cell, capacity> cells;
    alignas(64) std::atomic<std::uint32_t> enqueuePos{0};
    alignas(64) std::uint32_t dequeuePos = 0;
};
