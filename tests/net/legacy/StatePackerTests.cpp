// View IDs and their encodings, the batch allocator's owners, and the state
// packer's delta and plain forms.
#include "net/legacy/NetworkViewIDAllocator.h"
#include "net/legacy/StatePacker.h"
#include <gtest/gtest.h>

namespace
{
// The cases sit on both sides of each limit. A scene ID fits 16 bits up to level prefix 15 (4
// bits) and ID 1023 (10 bits), and 32 bits up to prefix 32767 and ID 16383. An allocated ID fits
// 16 bits up to 16383 (14 bits) and 32 bits up to 536870911 (29 bits).
TEST(NetworkViewIDTest, EncodingsTakeTheFormOfTheirRange)
{
    struct Case
    {
        NetworkViewID id;
        // Expected size in the stream; 0 means that the ID fits neither form and nothing is
        // written.
        unsigned int bits;
    };
    const Case cases[] = {
        {NetworkViewID::Scene(15, 1023), 16},
        {NetworkViewID::Scene(16, 5), 32},
        {NetworkViewID::Scene(32767, 16383), 32},
        {NetworkViewID::Scene(32768, 5), 0},
        {NetworkViewID::Scene(0, 20000), 0},
        {NetworkViewID::Allocated(16383), 16},
        {NetworkViewID::Allocated(16384), 32},
        {NetworkViewID::Allocated(536870911u), 32},
        {NetworkViewID::Allocated(536870912u), 0},
    };
    for (const Case& c : cases)
    {
        RakNet::BitStream stream;
        c.id.Write(stream);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), c.bits) << c.id.ToString();
        // With nothing written there is nothing to read back.
        if (c.bits == 0)
            continue;
        // Starts from an ID that is in none of the cases, so a read that left its target untouched
        // would fail the comparison.
        NetworkViewID read = NetworkViewID::Scene(9, 9);
        ASSERT_TRUE(read.Read(stream)) << c.id.ToString();
        EXPECT_EQ(read, c.id);
        // The read must take exactly the bits written, or the next value in a shared stream would
        // start at the wrong bit.
        EXPECT_EQ(stream.GetNumberOfUnreadBits(), 0u);
    }
}

TEST(NetworkViewIDTest, ReadingChecksTheBitsAndSkipsTheWideForm)
{
    // Fewer than 16 bits fail.
    RakNet::BitStream shortStream;
    shortStream.WriteBitsFromValue(0, 15);
    // The ID starts out assigned, so the check for an unassigned one shows that a failed read
    // clears the old value.
    NetworkViewID id = NetworkViewID::Allocated(3);
    EXPECT_FALSE(id.Read(shortStream));
    EXPECT_TRUE(id.IsUnassigned());

    // A 32-bit form cut after 16 bits fails.
    RakNet::BitStream cut;
    // The 3 and 13 bits make 16, enough to pass the first length check but half of what these
    // leading bits announce.
    cut.WriteBitsFromValue(0x5, 3);
    cut.WriteBitsFromValue(0, 13);
    EXPECT_FALSE(id.Read(cut));

    // The 64-bit form: only its kind bit (1 = allocated) is taken.
    RakNet::BitStream wide;
    wide.WriteBitsFromValue(0x7, 3);
    // The 3 and 61 bits are all ones, so the zero ID and zero prefix below can't have come from
    // the payload.
    wide.WriteBitsFromValue(0x1FFFFFFFFFFFFFFFull, 61);
    wide.WriteBitsFromValue(0x2A, 8);
    ASSERT_TRUE(id.Read(wide));
    EXPECT_EQ(id.kind, NetworkViewID::kAllocated);
    EXPECT_EQ(id.id, 0u);
    EXPECT_EQ(id.levelPrefix, 0u);
    // The marker byte comes out whole only if the read moved past exactly 64 bits.
    uint8_t after = 0;
    ASSERT_TRUE(wide.Read(after));
    EXPECT_EQ(after, 0x2A);

    EXPECT_EQ(NetworkViewID::Scene(3, 7).ToString(), "SceneID: 7 Level Prefix: 3");
    EXPECT_EQ(NetworkViewID::Allocated(51).ToString(), "AllocatedID: 51");
}

TEST(NetworkViewIDAllocatorTest, OwnersOnServerAndClient)
{
    NetworkViewIDAllocator server;
    // Batches hold 50 IDs: batch 0 covers 0 to 49 and batch 1 covers 50 to 99. ID 10 therefore
    // belongs to player 0 and ID 60 to player 7, while 100 lies in batch 2, which nobody has been
    // given.
    server.Initialize(50, 100, 0, 0);
    EXPECT_EQ(server.AllocateBatch(0), 0u);
    EXPECT_EQ(server.AllocateBatch(7), 1u);
    EXPECT_EQ(server.FindOwner(10, NetworkViewID::kAllocated), 0);
    EXPECT_EQ(server.FindOwner(60, NetworkViewID::kAllocated), 7);
    EXPECT_EQ(server.FindOwner(100, NetworkViewID::kAllocated), -1);
    // The kind decides before the number does: as an allocated ID 60 is player 7's, as a scene ID
    // it is player 0's.
    EXPECT_EQ(server.FindOwner(60, NetworkViewID::kScene), 0);

    NetworkViewIDAllocator client;
    client.Initialize(50, 100, 0, 7);
    // With no IDs in hand, a minimum of 100 takes two batches of 50. The second call asks for none
    // because the two outstanding requests already cover the minimum.
    EXPECT_EQ(client.RequestBatches(), 2);
    EXPECT_EQ(client.RequestBatches(), 0);
    // Batch 3 covers 150 to 199, and its receipt lowers the outstanding requests from 2 to 1.
    client.AddBatch(3);
    client.BatchReceived();
    EXPECT_EQ(client.GetOutstandingRequests(), 1);
    EXPECT_EQ(client.FindOwner(150, NetworkViewID::kAllocated), 7);
    EXPECT_EQ(client.FindOwner(199, NetworkViewID::kAllocated), 7);
    // A client knows its own batches, so an ID outside them is put down to player 0, where the
    // server answered -1.
    EXPECT_EQ(client.FindOwner(200, NetworkViewID::kAllocated), 0);
    EXPECT_EQ(client.FindOwner(5, NetworkViewID::kAllocated), 0);
    EXPECT_EQ(client.TakeID(), 150u);
    EXPECT_EQ(client.TakeID(), 151u);
    EXPECT_EQ(client.GetAvailableCount(), 48u);

    // ID 0 names no view and is skipped.
    NetworkViewIDAllocator first;
    first.Initialize(50, 100, 0, 0);
    // Of the 50 IDs in batch 0, one is skipped and one is taken, which leaves 48.
    first.AddOwnBatch(first.AllocateBatch(0));
    EXPECT_EQ(first.TakeID(), 1u);
    EXPECT_EQ(first.GetAvailableCount(), 48u);

    NetworkViewIDAllocator empty;
    // A batch size of 0 can't place an ID in a batch: the owner is -1 even for a client, and
    // TakeID answers 0, the ID that names no view.
    empty.Initialize(0, 100, 0, 1);
    EXPECT_EQ(empty.FindOwner(123, NetworkViewID::kAllocated), -1);
    EXPECT_EQ(empty.TakeID(), 0u);
}

// One send of a position through a delta packer against the base.
struct Delta
{
    // The state that the next send is compared with; it is empty before the first one.
    std::vector<char> base;

    RakNet::BitStream Send(Vector3f position, bool& changed)
    {
        RakNet::BitStream stream;
        std::vector<char> next;
        // The packer reads the old state through a pointer into base, so base is replaced after
        // Serialize and not before.
        StatePacker packer(stream, &next, base.data(), static_cast<int>(base.size()), false);
        packer.Serialize(position, 0.00001f);
        changed = packer.HasChanged();
        base = next;
        return stream;
    }
};

TEST(StatePackerTest, SlowDriftKeepsTheBaseUntilItExceedsTheTolerance)
{
    Delta sender;
    Delta receiver;
    bool changed = false;
    RakNet::BitStream first = sender.Send(Vector3f(1.0f, 2.0f, 3.0f), changed);
    EXPECT_TRUE(changed);
    {
        std::vector<char> next;
        StatePacker reader(first, &next, receiver.base.data(), static_cast<int>(receiver.base.size()), true);
        Vector3f read(0, 0, 0);
        reader.Serialize(read, 0.00001f);
        EXPECT_TRUE(reader.IsOk());
        EXPECT_EQ(read.x, 1.0f);
        EXPECT_EQ(read.z, 3.0f);
        receiver.base = next;
    }
    // The two bases must match byte for byte, since the receiver fills in values left out of a
    // delta from its own copy.
    EXPECT_EQ(receiver.base, sender.base);

    float x = 1.0f;
    int sends = 0;
    // Unchanged components cost one bit each, hence 3 bits. The base stays at 1.0 meanwhile; if it
    // followed x, each step of 0.000004 would stay below the tolerance and the drift would never
    // be sent.
    for (; sends < 10; ++sends)
    {
        x += 0.000004f;
        RakNet::BitStream stream = sender.Send(Vector3f(x, 2.0f, 3.0f), changed);
        if (changed)
            break;
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 3u);
    }
    // Drifts of 0.000004 add up past 0.00001 at the third send.
    EXPECT_EQ(sends, 2);
    float baseX = 0;
    // The state is a plain byte array with x first, so the float is copied out. It now holds the
    // new x.
    std::memcpy(&baseX, sender.base.data(), 4);
    EXPECT_EQ(baseX, x);
}

TEST(StatePackerTest, BoolsCostOneBitAndChangesAreMarked)
{
    std::vector<char> base;
    {
        RakNet::BitStream stream;
        // Without an old state the first value counts as changed.
        StatePacker packer(stream, &base, nullptr, 0, false);
        bool on = true;
        packer.Serialize(on);
        EXPECT_TRUE(packer.HasChanged());
    }
    ASSERT_EQ(base.size(), 1u);
    struct Case
    {
        bool value;
        bool changed;
    };
    // Both cases compare with the same base, which holds true, as next is not copied back into it.
    for (const Case& c : {Case{true, false}, Case{false, true}})
    {
        RakNet::BitStream stream;
        std::vector<char> next;
        StatePacker packer(stream, &next, base.data(), static_cast<int>(base.size()), false);
        bool value = c.value;
        packer.Serialize(value);
        EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u);
        EXPECT_EQ(packer.HasChanged(), c.changed);
    }
}

TEST(StatePackerTest, DeltaAndPlainRoundTripEveryKind)
{
    std::vector<char> old;
    {
        RakNet::BitStream stream;
        StatePacker packer(stream, &old, nullptr, 0, false);
        uint8_t b = 4;
        int32_t i = -9;
        NetworkViewID id = NetworkViewID::Allocated(77);
        packer.Serialize(b);
        packer.Serialize(i);
        packer.Serialize(id);
    }
    // One byte, four bytes for the integer and twelve for the view ID.
    ASSERT_EQ(old.size(), 17u);

    // Delta against the old state: unchanged values are one bit each.
    RakNet::BitStream stream;
    std::vector<char> written;
    {
        StatePacker packer(stream, &written, old.data(), static_cast<int>(old.size()), false);
        uint8_t b = 4;
        int32_t i = 12;
        NetworkViewID id = NetworkViewID::Allocated(77);
        packer.Serialize(b);
        packer.Serialize(i);
        packer.Serialize(id);
        EXPECT_TRUE(packer.HasChanged());
    }
    // The byte and the view ID cost their flag bit; the integer costs its flag and 32 bits.
    EXPECT_EQ(stream.GetNumberOfBitsUsed(), 1u + 33u + 1u);
    std::vector<char> read;
    // The reader gets the same old state as the writer. Its variables start at other values, so 4
    // and 77 must come from that state.
    StatePacker reader(stream, &read, old.data(), static_cast<int>(old.size()), true);
    uint8_t b = 0;
    int32_t i = 0;
    NetworkViewID id;
    reader.Serialize(b);
    reader.Serialize(i);
    reader.Serialize(id);
    EXPECT_TRUE(reader.IsOk());
    EXPECT_EQ(b, 4);
    EXPECT_EQ(i, 12);
    EXPECT_EQ(id, NetworkViewID::Allocated(77));
    EXPECT_EQ(read, written);
    // Past the end the old value is kept and the packer is no longer ok.
    int32_t extra = 5;
    // Both the stream and the 17 old bytes are used up, and the variable comes back as 0, not 5.
    reader.Serialize(extra);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(extra, 0);

    // Plain form: values as they are, always changed.
    RakNet::BitStream plain;
    {
        // Without a state vector the tolerance of 1.0 has no effect: one float and four quaternion
        // components take 5 x 32 = 160 bits.
        StatePacker packer(plain, false);
        float f = 2.5f;
        Quaternionf q(0, 0, 0, 1);
        packer.Serialize(f, 1.0f);
        packer.Serialize(q, 1.0f);
        EXPECT_TRUE(packer.HasChanged());
    }
    EXPECT_EQ(plain.GetNumberOfBitsUsed(), 160u);
    StatePacker plainReader(plain, true);
    float f = 0;
    // Each component differs from the one sent, so a component left unread would show.
    Quaternionf q(1, 1, 1, 0);
    plainReader.Serialize(f, 1.0f);
    plainReader.Serialize(q, 1.0f);
    EXPECT_TRUE(plainReader.IsOk());
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    char bytes[2];
    EXPECT_FALSE(plainReader.SerializeBytes(bytes, 2));
    EXPECT_FALSE(plainReader.IsOk());
}
} // namespace
