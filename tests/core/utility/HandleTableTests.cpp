/*
 * Checks a table that hands out slots as 32-bit handles made of an index and a generation. Freeing
 * a slot puts its index up for reuse, and the generation rises with reuse, so an old handle no
 * longer matches. The tests follow single slots through these steps, offer handles that must be
 * refused, and end with the generation wrap and the release of all slots.
 */
#include "core/memory/MemoryLabels.h"
#include "core/utility/HandleTable.h"
#include <algorithm>
#include <gtest/gtest.h>

namespace
{
uint32_t Handle(uint32_t index, uint32_t generation)
{
    // The index fills the low 24 bits and the generation the top 8, so index 1 with generation 2
    // is 0x02000001.
    return index | (generation << 24);
}
}

class HandleTableTest : public ::testing::Test
{
protected:
    // The label IDs are set up before a test body constructs a table with kMemDefault.
    void SetUp() override { InitializeMemoryLabelIDs(); }
};

TEST_F(HandleTableTest, FreedSlotsAreReusedWithANewGeneration)
{
    HandleTable table(kMemDefault);
    EXPECT_EQ(table.GetSlotCount(), 1u) << "slot 0 is reserved";
    const uint32_t first = table.Allocate();
    EXPECT_EQ(first, Handle(1, 1));
    EXPECT_EQ(table.Allocate(), Handle(2, 1));
    EXPECT_TRUE(table.IsValid(first));

    EXPECT_TRUE(table.Free(first));
    EXPECT_FALSE(table.IsValid(first));
    const uint32_t reused = table.Allocate();
    EXPECT_EQ(reused, Handle(1, 2));
    EXPECT_FALSE(table.IsValid(first)) << "the old handle of index 1 stays invalid";
    EXPECT_TRUE(table.IsValid(reused));

    EXPECT_EQ(table.AllocateIndex(), 3u);
    EXPECT_EQ(table.AllocateIndex(), 4u);
    EXPECT_TRUE(table.FreeIndex(3));
    EXPECT_TRUE(table.FreeIndex(2));
    // The slot freed last is reused first: 2 comes back before 3. With both taken again, the table
    // grows to index 5.
    EXPECT_EQ(table.AllocateIndex(), 2u);
    EXPECT_EQ(table.AllocateIndex(), 3u);
    EXPECT_EQ(table.AllocateIndex(), 5u);
}

TEST_F(HandleTableTest, InvalidHandlesAreRefused)
{
    HandleTable table(kMemDefault);
    const uint32_t a = table.Allocate();
    const uint32_t b = table.Allocate();
    // Slots 1 and 2 are in use, so index 3 is the first one past the end. Index 0 is refused with
    // any of the generations tried, and the rest lie far out of range.
    for (uint32_t handle : {0u, 0xFFFFFFu, Handle(0, 1), Handle(0, 0xFF), Handle(3, 1), Handle(0x7FFFFF, 1), 0xFFFFFFFFu})
    {
        EXPECT_FALSE(table.IsValid(handle)) << std::hex << handle;
        EXPECT_FALSE(table.Free(handle)) << std::hex << handle;
    }
    EXPECT_FALSE(table.FreeIndex(0));
    EXPECT_FALSE(table.FreeIndex(99));

    // A double free would put the slot on the free list twice and hand the
    // same index out to two owners.
    EXPECT_TRUE(table.Free(a));
    EXPECT_FALSE(table.Free(a));
    // Freeing by index has no generation to compare, so it must notice by itself that slot 1 is
    // already free.
    EXPECT_FALSE(table.FreeIndex(1));
    const uint32_t c = table.Allocate();
    const uint32_t d = table.Allocate();
    EXPECT_NE(HandleTable::IndexOf(c), HandleTable::IndexOf(d));
    EXPECT_TRUE(table.IsValid(b));
    EXPECT_TRUE(table.IsValid(c));
    EXPECT_TRUE(table.IsValid(d));
}

TEST_F(HandleTableTest, GenerationsWrapAndFreeAllFreesOnlySlotsInUse)
{
    HandleTable table(kMemDefault);
    uint32_t handle = table.Allocate();
    // The first handle has generation 1. After 254 rounds it is 255, and the last round takes it
    // to 0.
    for (int i = 0; i < 255; ++i)
    {
        ASSERT_TRUE(table.Free(handle));
        handle = table.Allocate();
    }
    EXPECT_EQ(handle, Handle(1, 0)) << "generation 255 wraps to 0";
    EXPECT_TRUE(table.IsValid(handle));

    const uint32_t two = table.Allocate();
    const uint32_t three = table.Allocate();
    // Freed beforehand, so that FreeAll meets a slot that is already on the free list and must not
    // add it again.
    table.Free(two);
    table.FreeAll();
    EXPECT_FALSE(table.IsValid(handle));
    EXPECT_FALSE(table.IsValid(three));
    // Every index comes back once, none twice.
    uint32_t indexes[3] = {table.AllocateIndex(), table.AllocateIndex(), table.AllocateIndex()};
    // Sorted because the order in which FreeAll returns the slots is not part of the test.
    std::sort(indexes, indexes + 3);
    EXPECT_EQ(indexes[0], 1u);
    EXPECT_EQ(indexes[1], 2u);
    EXPECT_EQ(indexes[2], 3u);
    // A new index shows that the free list held exactly the three slots and is now empty.
    EXPECT_EQ(table.AllocateIndex(), 4u);
}
