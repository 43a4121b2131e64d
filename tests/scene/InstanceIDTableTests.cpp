/*
 * Drives InstanceIDTable and google::dense_hash_map through the same operations and requires equal
 * results, sizes, bucket counts and iteration order. Pair holds the two containers, Apply makes
 * one change to both and compares what they return, and ExpectSame compares their whole contents.
 * One test mixes operations at random from a fixed seed, and another repeats filling and erasing.
 * The last test uses the table alone to check that reserved room is enough.
 */
#include "scene/InstanceIDTable.h"
#include <gtest/gtest.h>
#include <sparsehash/dense_hash_map>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace
{
// The classic dense hash map with the same keys and hash: the table must put
// every entry where it puts it, grow and shrink at the same points to the same
// bucket counts, and so be walked in the same order.
typedef google::dense_hash_map<int, intptr_t, InstanceIDHash> ClassicMap;

struct Pair
{
    InstanceIDTable<intptr_t> table;
    ClassicMap classic;

    // Both get the same size hint, since bucket counts are compared from the start. dense_hash_map
    // needs its empty key before any insertion and its deleted key before any erasure. Those two
    // values can never be stored as IDs, and the tests' keys stay clear of them.
    explicit Pair(size_t expected) : table(expected), classic(expected)
    {
        classic.set_empty_key(kInstanceIDMapEmptyKey);
        classic.set_deleted_key(kInstanceIDMapDeletedKey);
    }
};

// Copies the entries in iteration order without sorting, so comparing two walks also compares
// where the entries were placed.
std::vector<std::pair<int, intptr_t>> Walk(const InstanceIDTable<intptr_t>& table)
{
    std::vector<std::pair<int, intptr_t>> entries;
    for (InstanceIDTable<intptr_t>::const_iterator it = table.begin(); it != table.end(); ++it)
        entries.emplace_back(it->first, it->second);
    return entries;
}

std::vector<std::pair<int, intptr_t>> Walk(const ClassicMap& map)
{
    std::vector<std::pair<int, intptr_t>> entries;
    for (ClassicMap::const_iterator it = map.begin(); it != map.end(); ++it)
        entries.emplace_back(it->first, it->second);
    return entries;
}

// Bucket counts are compared first, because a difference there would explain a different order.
// The walks cost time in proportion to the table, so callers run this at intervals and not after
// each step.
void ExpectSame(const Pair& pair, const std::string& where)
{
    ASSERT_EQ(pair.table.bucket_count(), pair.classic.bucket_count()) << where;
    ASSERT_EQ(pair.table.size(), pair.classic.size()) << where;
    ASSERT_EQ(pair.table.empty(), pair.classic.empty()) << where;
    ASSERT_EQ(Walk(pair.table), Walk(pair.classic)) << where;
}

// One step of a scenario: insert (or re-insert) an ID, erase one, or set a
// value through operator[].
enum Operation
{
    kInsert,
    kErase,
    kSubscript,
};

// The fatal assertions need a void function and return from this one only. A caller that must stop
// at the first difference has to check HasFatalFailure itself.
void Apply(Pair& pair, Operation operation, int key, intptr_t value, const std::string& where)
{
    switch (operation)
    {
        case kInsert:
        {
            const auto ours = pair.table.insert(std::make_pair(key, value));
            const auto theirs = pair.classic.insert(std::make_pair(key, value));
            ASSERT_EQ(ours.second, theirs.second) << where;
            ASSERT_EQ(ours.first->first, key) << where;
            // Inserting a key that is present keeps the old value and returns false, so the stored
            // value is compared with the other map's and not with the argument.
            ASSERT_EQ(ours.first->second, theirs.first->second) << where;
            break;
        }
        case kErase:
            ASSERT_EQ(pair.table.erase(key), pair.classic.erase(key)) << where;
            break;
        case kSubscript:
            // Unlike insert, this overwrites the value of a key that is present, and it adds a
            // missing key first.
            pair.table[key] = value;
            pair.classic[key] = value;
            break;
    }
}
} // namespace

TEST(InstanceIDTable, PlacesGrowsAndShrinksAsTheClassicDenseHashMap)
{
    // Run-time IDs step down by two; loaded ones are small positive numbers.
    // Each scenario names its size hint, how many IDs it uses, and the share
    // (in percent) of erasures and of operator[] among its steps.
    struct Scenario
    {
        const char* name;
        size_t hint;
        int ids;
        int steps;
        int erasePercent;
        int subscriptPercent;
        bool runTimeIDs;
    };
    const Scenario scenarios[] = {
        {"growth from 32 buckets", 0, 5000, 5000, 0, 0, true},
        {"the registry's start-up size", kInstanceIDMapInitialBuckets, 3000, 6000, 30, 0, true},
        {"a collector-sized table", 2 * 700, 700, 4000, 40, 50, false},
        {"churn of few IDs", 0, 64, 20000, 45, 20, false},
        {"erasing more than inserting", 0, 4000, 30000, 60, 10, true},
    };
    for (const Scenario& scenario : scenarios)
    {
        // The generator is seeded anew for each scenario, so a failing step can be reproduced
        // whatever ran before it.
        std::mt19937 random(1234);
        Pair pair(scenario.hint);
        ExpectSame(pair, std::string(scenario.name) + ", new");
        for (int step = 0; step < scenario.steps; ++step)
        {
            const int index = int(random() % uint32_t(scenario.ids));
            // Index 0 gives -12 and index 1 gives -14 for run-time IDs, while loaded IDs run from
            // 1 to the number of IDs. Neither series reaches the reserved -1 and -2.
            const int key = scenario.runTimeIDs ? -12 - 2 * index : 1 + index;
            const int roll = int(random() % 100);
            // The roll from 0 to 99 falls into consecutive bands. With 40 and 50 percent, 0 to 39
            // erases, 40 to 89 uses operator[] and 90 to 99 inserts.
            const Operation operation = roll < scenario.erasePercent ? kErase
                                        : roll < scenario.erasePercent + scenario.subscriptPercent ? kSubscript
                                                                                                    : kInsert;
            const std::string where = std::string(scenario.name) + ", step " + std::to_string(step);
            Apply(pair, operation, key, intptr_t(step), where);
            // Of 4000 steps this compares in full after 0, 97, 194 and so on up to 3977, and after
            // the last one, 3999.
            if (step % 97 == 0 || step + 1 == scenario.steps)
                ExpectSame(pair, where);
            if (HasFatalFailure())
                return;
        }
        // Looks up every ID the scenario could have used, so that erased IDs and ones never
        // inserted must be missing from both.
        for (int index = 0; index < scenario.ids; ++index)
        {
            const int key = scenario.runTimeIDs ? -12 - 2 * index : 1 + index;
            const InstanceIDTable<intptr_t>::const_iterator ours = pair.table.find(key);
            const ClassicMap::const_iterator theirs = pair.classic.find(key);
            ASSERT_EQ(ours == pair.table.end(), theirs == pair.classic.end()) << scenario.name << ", key " << key;
            if (theirs != pair.classic.end())
            {
                EXPECT_EQ(ours->second, theirs->second) << scenario.name << ", key " << key;
            }
        }
    }
}

TEST(InstanceIDTable, AFullEraseShrinksOnTheNextInsertionAndGrowsBackTheSameWay)
{
    // The scene benchmarks' pattern: fill, erase everything, fill again.
    Pair pair(kInstanceIDMapInitialBuckets);
    for (int round = 0; round < 3; ++round)
    {
        const std::string where = "round " + std::to_string(round);
        for (int i = 0; i < 20002; ++i)
            Apply(pair, kInsert, -12 - 2 * (round * 20002 + i), i, where);
        ExpectSame(pair, where + ", filled");
        for (int i = 0; i < 20002; ++i)
            Apply(pair, kErase, -12 - 2 * (round * 20002 + i), 0, where);
        ExpectSame(pair, where + ", erased");
        EXPECT_EQ(pair.table.find(-12 - 2 * round * 20002), pair.table.end());
        // Erasing alone does not give buckets back; the next insertion does. This single key
        // brings the table down to 32 buckets and is erased again so that the next round starts
        // empty.
        Apply(pair, kInsert, 5, 5, where);
        ExpectSame(pair, where + ", shrunk");
        EXPECT_EQ(pair.table.bucket_count(), 32u) << where;
        Apply(pair, kErase, 5, 0, where);
    }
    EXPECT_EQ(pair.table.empty_key(), -1);
    EXPECT_EQ(pair.table.deleted_key(), -2);
}

TEST(InstanceIDTable, RoomMadeForNewKeysTakesThemWithoutAnotherRebuild)
{
    struct Case
    {
        const char* name;
        int liveBefore;   // keys inserted first
        int erasedBefore; // of them, erased again
        int reserved;     // room made for that many new keys
    };
    const Case cases[] = {
        {"empty table", 0, 0, 10001},  {"table with live keys", 1000, 0, 20002},
        {"emptied table", 5000, 5000, 10001}, {"half erased", 4000, 2000, 3000},
        {"no room asked", 10, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        InstanceIDTable<intptr_t> table;
        // Old keys are positive and even, new ones are negative from -10 down, so each reserved
        // key is really new.
        for (int i = 0; i < c.liveBefore; ++i)
            table[2 * i + 2] = i;
        for (int i = 0; i < c.erasedBefore; ++i)
            table.erase(2 * i + 2);
        table.ReserveFor(size_t(c.reserved));
        // Read after the reservation, which may itself rebuild the table. From here on no
        // insertion may change the count.
        const size_t buckets = table.bucket_count();
        for (int i = 0; i < c.reserved; ++i)
        {
            table[-10 - 2 * i] = intptr_t(i);
            ASSERT_EQ(table.bucket_count(), buckets) << "after " << i + 1 << " new keys";
        }
        // For "half erased" this is 4000 - 2000 + 3000 = 5000: erased keys do not count, though
        // they were in the table before the room was made.
        EXPECT_EQ(table.size(), size_t(c.liveBefore - c.erasedBefore + c.reserved));
        for (int i = 0; i < c.reserved; ++i)
            ASSERT_EQ(table.find(-10 - 2 * i)->second, intptr_t(i));
        // The surviving old keys must keep their values through a rebuild, and the erased ones
        // must not come back.
        for (int i = c.erasedBefore; i < c.liveBefore; ++i)
            ASSERT_EQ(table.find(2 * i + 2)->second, intptr_t(i));
        for (int i = 0; i < c.erasedBefore; ++i)
            ASSERT_EQ(table.find(2 * i + 2), table.end());
    }
}
