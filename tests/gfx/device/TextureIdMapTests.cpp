/*
 * Checks the hash map from texture ids to 64-bit native handles, first alone and then through the
 * device calls that use it. The map tests drive the table across its growth and shrink limits and
 * watch the bucket, live and deleted counts. Removal leaves a deleted mark that lookups must step
 * over, and rebuilding the table drops those marks. The last test covers the shared map returned
 * by GetTextureIdMap, which native texture registration writes to.
 */
#include "GfxTestHelpers.h"
#include "gfx/device/TextureIdMap.h"

TEST(TextureIdMap, GrowsAboveHalfAndShrinksBelowAFifth)
{
    InitializeMemoryLabelIDs();
    TextureIdMap map;
    EXPECT_EQ(map.GetBucketCount(), 32u);
    for (int key = 1; key <= 16; ++key)
        *map.InsertOrFind(key) = uint64_t(key) * 100;
    EXPECT_EQ(map.GetBucketCount(), 32u);   // exactly half
    *map.InsertOrFind(17) = 1700;
    // The 17th entry passes half of 32 and doubles the table.
    EXPECT_EQ(map.GetBucketCount(), 64u);
    for (int key = 18; key <= 200; ++key)
        *map.InsertOrFind(key) = uint64_t(key) * 100;
    EXPECT_EQ(map.GetCount(), 200u);
    // Doublings come at entries 33, 65 and 129, giving 128, 256 and 512 buckets. 200 entries stay
    // below half of 512.
    EXPECT_EQ(map.GetBucketCount(), 512u);
    for (int key = 1; key <= 200; ++key)
    {
        ASSERT_NE(map.Find(key), nullptr) << key;
        EXPECT_EQ(*map.Find(key), uint64_t(key) * 100);
    }

    // 103 live entries keep 512 buckets (103 * 5 >= 512); 102 are below a fifth.
    for (int key = 1; key <= 97; ++key)
        EXPECT_EQ(map.Remove(key), 1);
    EXPECT_EQ(map.GetBucketCount(), 512u);
    EXPECT_EQ(map.GetDeletedCount(), 97u);
    EXPECT_EQ(map.Remove(98), 1);
    // The 98th removal leaves 102 entries, and 102 * 5 = 510 is less than 512. The rebuild into
    // 256 buckets also discards the 97 marks gathered so far.
    EXPECT_EQ(map.GetBucketCount(), 256u);
    EXPECT_EQ(map.GetDeletedCount(), 0u);
    for (int key = 99; key <= 200; ++key)
        EXPECT_EQ(*map.Find(key), uint64_t(key) * 100);
    for (int key = 99; key <= 200; ++key)
        map.Remove(key);
    EXPECT_EQ(map.GetCount(), 0u);
    // Shrinking stops at 32 buckets even when the table is empty.
    EXPECT_EQ(map.GetBucketCount(), 32u);
}

TEST(TextureIdMap, DeletedKeysAreSkippedAndReused)
{
    InitializeMemoryLabelIDs();
    TextureIdMap map;
    for (int key = 0; key < 10; ++key)
        *map.InsertOrFind(key * 32) = key;   // keys that may share probe chains
    EXPECT_EQ(map.Remove(64), 1);
    // A second removal finds nothing and must not count another deleted bucket.
    EXPECT_EQ(map.Remove(64), 0);
    EXPECT_EQ(map.GetDeletedCount(), 1u);
    EXPECT_EQ(map.Find(64), nullptr);
    for (int key = 0; key < 10; ++key)
    {
        // Index 2 is key 64, removed above. The other keys must still be reachable even if their
        // probe chain passes through its bucket.
        if (key != 2)
        {
            EXPECT_EQ(*map.Find(key * 32), uint64_t(key));
        }
    }
    *map.InsertOrFind(64) = 77;
    EXPECT_EQ(*map.Find(64), 77u);
    EXPECT_EQ(map.GetCount(), 10u);
    EXPECT_EQ(map.Remove(12345), 0);

    // Many insert/remove rounds never let deleted buckets fill the table.
    for (int round = 0; round < 1000; ++round)
    {
        *map.InsertOrFind(100000 + round) = round;
        EXPECT_EQ(map.Remove(100000 + round), 1);
    }
    EXPECT_EQ(map.GetCount(), 10u);
    // Live and deleted buckets together stay within half the table, which keeps empty buckets
    // available to end a probe. With 10 live entries in 32 buckets, that allows at most 6 marks.
    EXPECT_LE((map.GetCount() + map.GetDeletedCount()) * 2, map.GetBucketCount());
}

TEST(TextureIdMap, ReservedKeysAreRefusedAndSwapExchanges)
{
    InitializeMemoryLabelIDs();
    LogCapture log;
    TextureIdMap a, b;
    EXPECT_EQ(a.InsertOrFind(TextureIdMap::kEmptyKey), nullptr);
    EXPECT_EQ(a.InsertOrFind(TextureIdMap::kDeletedKey), nullptr);
    // One report per refused insertion. Callers must therefore check for null before writing
    // through the returned pointer.
    EXPECT_EQ(log.reports.size(), 2u);
    EXPECT_EQ(a.Find(-1), nullptr);
    EXPECT_EQ(a.Remove(-2), 0);

    *a.InsertOrFind(5) = 50;
    a.Swap(b);
    EXPECT_EQ(a.Find(5), nullptr);
    EXPECT_EQ(*b.Find(5), 50u);
}

TEST(GfxDeviceTextureIds, IdsCountUpAndNativeTexturesMapThroughTheIdMap)
{
    // The counters are process-wide and never hand a number out twice: texture
    // ids start at 11, compute buffer ids at 1, and each call takes the next
    // number whatever ran before in this process.
    ScopedRecordingDevice device;
    const int texture = device->CreateTextureID().GetID();
    EXPECT_GE(texture, 11);
    EXPECT_EQ(device->CreateTextureID().GetID(), texture + 1);
    const int buffer = device->CreateComputeBufferID().GetID();
    EXPECT_GE(buffer, 1);
    EXPECT_EQ(device->CreateComputeBufferID().GetID(), buffer + 1);

    const TextureID id(500);
    // An id that was never registered reads as 0, the same result as after unregistering.
    EXPECT_EQ(device->GetNativeTextureID(id), 0u);
    device->RegisterNativeTexture(id, 0x1234);
    EXPECT_EQ(device->GetNativeTextureID(id), 0x1234u);
    // Registering an id again replaces its handle.
    device->RegisterNativeTexture(id, 0x5678);
    EXPECT_EQ(device->GetNativeTextureID(id), 0x5678u);
    device->UnregisterNativeTexture(id);
    EXPECT_EQ(device->GetNativeTextureID(id), 0u);
    // Unregistering removes the entry itself and does not merely store 0 in it.
    EXPECT_EQ(GetTextureIdMap().Find(500), nullptr);
}
