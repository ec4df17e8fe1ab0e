// The effect order kept in one atomic word: slot access, whole-order snapshots, ids that
// name no effect, and no torn or lost update between the message thread and the audio thread.
#include "effects/ModuleOrder.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <limits>
#include <thread>

using Order = std::array<int, 4>;

TEST(ModuleOrder, StartsInDefaultOrderAndKeepsSlotsApart)
{
    ModuleOrder order;
    EXPECT_EQ(order.load(), (Order{0, 1, 2, 3}));

    order.set(0, 3);
    order.set(3, 0);
    EXPECT_EQ(order.load(), (Order{3, 1, 2, 0}));
    EXPECT_EQ(order.get(0), 3);
    EXPECT_EQ(order.get(2), 2);

    order.setAll(1, 1, 1, 1); // an id may fill several slots
    EXPECT_EQ(order.load(), (Order{1, 1, 1, 1}));

    order.setAll(Order{2, 0, 3, 1});
    EXPECT_EQ(order.load(), (Order{2, 0, 3, 1}));

    order.set(4, 0); // no such slot: ignored
    order.set(-1, 0);
    EXPECT_EQ(order.load(), (Order{2, 0, 3, 1}));
    EXPECT_EQ(order.get(7), -1);
}

// An id that names no effect runs nothing, whatever its low byte, and reads back as it
// was set, so that a state saves it unchanged.
TEST(ModuleOrder, IdsOutsideTheEffectsRunNothingAndAreKept)
{
    constexpr int lowest = std::numeric_limits<int>::min();
    constexpr int highest = std::numeric_limits<int>::max();
    const Order cases[]{{256, 257, 258, 259}, {-1, -256, lowest, highest}, {4, 255, 1027, -253}};
    for (const auto& ids : cases)
    {
        ModuleOrder order;
        order.setAll(ids);
        EXPECT_EQ(order.load(), (Order{-1, -1, -1, -1}));
        for (int slot = 0; slot < 4; ++slot)
            EXPECT_EQ(order.get(slot), ids[static_cast<size_t>(slot)]) << slot;

        for (int slot = 0; slot < 4; ++slot)
            order.set(slot, slot); // back to effects, one slot at a time
        EXPECT_EQ(order.load(), (Order{0, 1, 2, 3}));

        order.set(2, ids[2]);
        EXPECT_EQ(order.load(), (Order{0, 1, -1, 3}));
        EXPECT_EQ(order.get(2), ids[2]);
    }
}

TEST(ModuleOrderThreads, ReaderNeverSeesATornOrder)
{
    constexpr Order forward{0, 1, 2, 3};
    constexpr Order backward{3, 2, 1, 0};
    constexpr int writes = 200000;

    ModuleOrder order;
    std::atomic<bool> done{false};
    int torn = 0;

    std::thread reader(
        [&]
        {
            while (!done.load())
            {
                const auto seen = order.load();
                if (seen != forward && seen != backward)
                    ++torn;
            }
        });

    for (int i = 0; i < writes; ++i)
        order.setAll((i & 1) != 0 ? backward : forward);
    done.store(true);
    reader.join();

    EXPECT_EQ(torn, 0);
}

TEST(ModuleOrderThreads, SlotWritesFromTwoThreadsAreNotLost)
{
    constexpr int writes = 100000;
    ModuleOrder order;

    // Each thread owns one slot and ends on a known id; a read-modify-write that is not
    // atomic as a whole would let one thread overwrite the other's slot with a stale byte.
    std::thread first(
        [&]
        {
            for (int i = 0; i <= writes; ++i)
                order.set(0, i % 4);
        });
    std::thread last(
        [&]
        {
            for (int i = 0; i <= writes; ++i)
                order.set(3, (i + 1) % 4);
        });
    first.join();
    last.join();

    EXPECT_EQ(order.get(0), writes % 4);
    EXPECT_EQ(order.get(3), (writes + 1) % 4);
    EXPECT_EQ(order.get(1), 1);
    EXPECT_EQ(order.get(2), 2);
}
