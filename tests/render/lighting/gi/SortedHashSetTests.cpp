/*
 * Pins down the ordering of 128-bit keys and the containers built on it. Adding to a SortedHashSet
 * only marks it as changed; sorting, dropping duplicates and hashing happen when the content is
 * next looked at, and the tests follow the two flags that track this. Several tests therefore ask
 * for the hash first, to start from a settled set. SortedKeyVector is the contrast: it keeps its
 * order at every insertion.
 */
#include "render/lighting/gi/GIKeys.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// An element that carries data beside its key. Order, equality and hash look at the key alone; pad
// rounds the size up to 16 + 4 + 4 = 24 bytes.
struct KeyAndValue
{
    Hash128 key;
    int32_t value;
    int32_t pad;
};

Hash128 Key(uint64_t a, uint64_t b = 0) { return Hash128(a, b); }

// Takes the set by non-const reference because iterating may first sort it.
std::vector<Hash128> Keys(SortedHashSet<Hash128>& set)
{
    return std::vector<Hash128>(set.begin(), set.end());
}

TEST(GIKeys, OrderIsFirstWordThenSecondUnsigned)
{
    EXPECT_TRUE(GIKeyLess(Key(0, 1), Key(0, 0xFFFFFFFFFFFFFFFFull)));
    EXPECT_FALSE(GIKeyLess(Key(0, 0xFFFFFFFFFFFFFFFFull), Key(0, 1)));
    // The first word decides before the second is looked at, so a huge second word does not matter
    // here.
    EXPECT_TRUE(GIKeyLess(Key(1, 0xFFFFFFFFFFFFFFFFull), Key(2, 0)));
    EXPECT_TRUE(GIKeyLess(Key(0x7FFFFFFFFFFFFFFFull), Key(0x8000000000000000ull))) << "unsigned, not signed";

    SortedHashSet<Hash128> set;
    set.Add(Key(0, 0xFFFFFFFFFFFFFFFFull));
    set.Add(Key(0, 1));
    EXPECT_EQ(Keys(set), (std::vector<Hash128>{Key(0, 1), Key(0, 0xFFFFFFFFFFFFFFFFull)}));
}

TEST(SortedHashSet, AddingAKeyTwiceKeepsOne)
{
    SortedHashSet<KeyAndValue> set;
    set.Add(KeyAndValue{Key(5), 1, 0});
    set.Add(KeyAndValue{Key(3), 2, 0});
    set.Add(KeyAndValue{Key(5), 3, 0});
    EXPECT_TRUE(set.NeedsSort());
    std::vector<Hash128> keys;
    // Iterating triggers the pending sort, which also removes the second element with key 5. That
    // is why NeedsSort is false afterwards.
    for (const KeyAndValue& e : set)
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<Hash128>{Key(3), Key(5)}));
    EXPECT_FALSE(set.NeedsSort());
    EXPECT_TRUE(set.Contains(Key(5)));
    // Key 4 is absent, so Find gives the place where it would go: index 1, between 3 and 5.
    EXPECT_EQ(set.Find(Key(4)), 1u);
}

TEST(SortedHashSet, EraseKey)
{
    SortedHashSet<Hash128> set;
    for (uint64_t k : {4, 1, 3, 2})
        set.Add(Key(k));
    // Computing the hash sorts the set and clears both flags. Without this the checks after the
    // next erase could not tell whether the erase had set them.
    const Hash128 before = set.GetContentHash();
    ASSERT_FALSE(set.NeedsSort());
    ASSERT_FALSE(set.IsContentHashDirty());

    set.EraseKey(Key(9));
    EXPECT_EQ(set.size(), 4u);
    EXPECT_FALSE(set.NeedsSort()) << "an absent key changes no flag";
    EXPECT_FALSE(set.IsContentHashDirty());
    EXPECT_EQ(set.GetContentHash(), before);

    set.EraseKey(Key(2));
    EXPECT_TRUE(set.NeedsSort());
    EXPECT_TRUE(set.IsContentHashDirty());
    // Iteration sorts again after the erase and gives the remaining keys in order.
    EXPECT_EQ(Keys(set), (std::vector<Hash128>{Key(1), Key(3), Key(4)}));

    SortedHashSet<Hash128> one;
    one.Add(Key(7));
    EXPECT_NE(one.GetContentHash(), Hash128(0, 0));
    one.EraseKey(Key(7));
    EXPECT_TRUE(one.empty());
    // An empty set hashes to zero, also when it became empty by erasing.
    EXPECT_EQ(one.GetContentHash(), Hash128(0, 0));
}

TEST(SortedHashSet, ContentHashCountsKeysOnly)
{
    SortedHashSet<KeyAndValue> a;
    SortedHashSet<KeyAndValue> b;
    SortedHashSet<Hash128> c;
    for (uint64_t k : {1, 2, 3})
        a.Add(KeyAndValue{Key(k, k), 100, 0});
    for (uint64_t k : {3, 1, 2})
        b.Add(KeyAndValue{Key(k, k), static_cast<int32_t>(k), 0});
    // Same keys in another order, with 2 added twice and another element type. The duplicate must
    // be gone before hashing, or c would differ from a.
    for (uint64_t k : {2, 3, 1, 2})
        c.Add(Key(k, k));
    EXPECT_EQ(a.GetContentHash(), b.GetContentHash());
    EXPECT_TRUE(a.ContentEquals(c));

    // The hash is the chained SpookyHash of the sorted keys.
    uint64_t h1 = 0, h2 = 0;
    for (uint64_t k : {1, 2, 3})
    {
        Hash128 key = Key(k, k);
        // h1 and h2 are both input and output: each key is hashed with the previous result as its
        // seed, starting from zero. The result thus depends on the order, so the set must be
        // sorted first.
        SpookyHash128(key.hashData.bytes, 16, &h1, &h2);
    }
    EXPECT_EQ(c.GetContentHash(), Hash128(h1, h2));
    b.Add(KeyAndValue{Key(4), 0, 0});
    EXPECT_FALSE(a.ContentEquals(b));
}

// Diff reports what must be added to and removed from this set to reach the wanted one, and
// returns the total. In the last case {1,3,5,7} against {2,3,6,7,8} adds 2, 6, 8 and removes 1, 5,
// so it returns 5; both lists come out sorted.
TEST(SortedHashSet, Diff)
{
    struct Case
    {
        std::vector<uint64_t> mine, wanted, add, remove;
    };
    const Case cases[] = {
        {{1, 2, 3}, {3, 2, 1}, {}, {}},
        {{}, {5, 1, 3}, {1, 3, 5}, {}},
        {{4, 2}, {}, {}, {2, 4}},
        {{1, 3, 5, 7}, {2, 3, 6, 7, 8}, {2, 6, 8}, {1, 5}},
    };
    for (const Case& c : cases)
    {
        SortedHashSet<KeyAndValue> mine;
        SortedHashSet<Hash128> wanted;
        for (uint64_t k : c.mine)
            mine.Add(KeyAndValue{Key(k), static_cast<int32_t>(k), 0});
        for (uint64_t k : c.wanted)
            wanted.Add(Key(k));
        SortedHashSetDiff<Hash128, KeyAndValue> diff;
        EXPECT_EQ(mine.Diff(wanted, diff), c.add.size() + c.remove.size());
        std::vector<uint64_t> added, removed;
        for (const Hash128& h : diff.toAdd)
            added.push_back(h.hashData.u64[0]);
        for (const KeyAndValue& e : diff.toRemove)
        {
            removed.push_back(e.key.hashData.u64[0]);
            EXPECT_EQ(e.value, static_cast<int32_t>(e.key.hashData.u64[0])) << "whole elements of this set";
        }
        EXPECT_EQ(added, c.add);
        EXPECT_EQ(removed, c.remove);
    }
}

TEST(SortedHashSet, ClearMarksTheSetChanged)
{
    SortedHashSet<Hash128> set;
    set.Add(Key(1));
    // Settles the set, so that the flags seen below come from Clear.
    set.GetContentHash();
    set.Clear();
    EXPECT_TRUE(set.empty());
    EXPECT_TRUE(set.NeedsSort());
    EXPECT_TRUE(set.IsContentHashDirty());
    EXPECT_EQ(set.GetContentHash(), Hash128(0, 0));
}

// The result is the index of the key and whether it was inserted. Inserting 5, 1, 3 gives indices
// 0, 0, 1; a second 5 is found at 2 and not added, while (5, 1) differs in its second word and
// goes to 3.
TEST(SortedKeyVector, InsertSortedUniqueKey)
{
    SortedKeyVector keys = MakeSortedKeyVector();
    EXPECT_EQ(InsertSortedUniqueKey(keys, Key(5)), std::make_pair(size_t(0), true));
    EXPECT_EQ(InsertSortedUniqueKey(keys, Key(1)), std::make_pair(size_t(0), true));
    EXPECT_EQ(InsertSortedUniqueKey(keys, Key(3)), std::make_pair(size_t(1), true));
    EXPECT_EQ(InsertSortedUniqueKey(keys, Key(5)), std::make_pair(size_t(2), false));
    EXPECT_EQ(InsertSortedUniqueKey(keys, Key(5, 1)), std::make_pair(size_t(3), true));
    EXPECT_EQ(std::vector<Hash128>(keys.begin(), keys.end()),
              (std::vector<Hash128>{Key(1), Key(3), Key(5), Key(5, 1)}));
    // The storage must stay 16-byte aligned, also after the insertions.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(keys.begin()) % 16, 0u);
}
} // namespace
