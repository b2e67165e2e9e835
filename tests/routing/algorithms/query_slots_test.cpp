#include "routing/algorithms/detail/query_slots.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>

using namespace HalvorineCore;

namespace {

struct Slot
    {
    int64_t id = 0;
    int visits = 0;
    };

// Queries of many sizes in turn, against a map: every id finds the slot it was given, which has
// kept its address and content while the table grew, and a query after a larger one starts
// empty. Ids are file positions, many sharing their low bits, and the 0 that damaged data gives.
TEST(QuerySlots, FindWhatWasAddedUntilCleared)
    {
    TQuerySlots<Slot> slots;
    std::mt19937_64 random(7);
    for (const unsigned size: { 3u, 1000u, 40u, 5000u, 0u, 129u })
        {
        SCOPED_TRACE(size);
        std::map<int64_t, Slot*> added;
        EXPECT_EQ(slots.Size(), 0u);
        for (unsigned i = 0; i < size; i++)
            {
            const int64_t id = i == 0 ? 0 : int64_t((random() % 100000) << 12);
            if (added.count(id))
                continue;
            ASSERT_EQ(slots.Find(id), nullptr);
            Slot& slot = slots.Add(id);
            EXPECT_EQ(slot.id, 0);
            EXPECT_EQ(slot.visits, 0);
            slot.id = id;
            added[id] = &slot;
            }
        EXPECT_EQ(slots.Size(), added.size());
        for (const auto& [id, slot]: added)
            {
            ASSERT_EQ(slots.Find(id), slot);
            EXPECT_EQ(slot->id, id);
            slot->visits++;
            }
        EXPECT_EQ(slots.Find(1), nullptr);
        slots.Clear();
        for (const auto& [id, slot]: added)
            ASSERT_EQ(slots.Find(id), nullptr);
        }
    }

} // namespace
