/*
 * Checks how animation clips are written, read back and measured. A clip is serialised to bytes,
 * sometimes altered at computed offsets, then read by the streaming reader, by the reader that
 * follows a type tree, or by both, and compared with its source. Further tests cover older stored
 * layouts, packed rotation curves, sizes larger than the data, and the time range computed on
 * load. The fixture's log counter ties these together: a good read must leave no out-of-bounds
 * report and a damaged one exactly one.
 */
#include "tests/support/LogCapture.h"
#include "AnimationTestSupport.h"
#include "animation/MuscleClipTransfer.h"
#include "animator/gaitwork/MuscleClip.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "serialize/DataFaults.h"
#include "tests/support/FileDataRead.h"
#include <cstring>
#include <limits>

using animtest::AnimationTest;
using namespace serializetest;

namespace
{
class AnimationClipTest : public AnimationTest
{
protected:
    // A clip with every kind of curve, events, bindings and bounds.
    AnimationClip* MakeFullClip()
    {
        // ExpectSameClip repeats many of these values as literals, so a change here usually needs
        // the same change there.
        AnimationClip* clip = Produce<AnimationClip>();
        clip->SetName("Skier/Tuck");
        clip->m_Legacy = true;
        clip->m_UseHighQualityCurve = false;
        clip->m_SampleRate = 30.0f;
        clip->m_WrapMode = kWrapModePingPong;
        QuaternionCurve rotation;
        rotation.path = "Hips";
        KeyframeTpl<Quaternionf> key;
        key.time = 0.5f;
        key.value = Quaternionf(0.0f, 0.6f, 0.0f, 0.8f);
        // The eight slope components all differ, so shifted or exchanged components cannot compare
        // equal.
        key.inSlope = Quaternionf(1.0f, 2.0f, 3.0f, 4.0f);
        key.outSlope = Quaternionf(5.0f, 6.0f, 7.0f, 8.0f);
        rotation.curve.AddKey(key);
        clip->m_RotationCurves.push_back(rotation);
        Vector3Curve position;
        position.path = "Hips/Spine";
        position.curve.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f(1.0f, 2.0f, 3.0f)));
        position.curve.AddKey(KeyframeTpl<Vector3f>(1.5f, Vector3f(4.0f, 5.0f, 6.0f)));
        position.curve.m_PostInfinity = kCurveWrapRepeat;
        clip->m_PositionCurves.push_back(position);
        Vector3Curve scale;
        scale.path = "Board";
        scale.curve.AddKey(KeyframeTpl<Vector3f>(0.25f, Vector3f(1.0f, 1.0f, 1.0f)));
        clip->m_ScaleCurves.push_back(scale);
        FloatCurve value;
        value.path = "Board";
        value.attribute = "m_Alpha";
        value.classID = 114;
        value.curve.AddKey(Keyframe(0.0f, 0.25f));
        clip->m_FloatCurves.push_back(value);
        PPtrCurve sprite;
        sprite.attribute = "m_Sprite";
        sprite.classID = 212;
        PPtrKeyframe spriteKey;
        spriteKey.time = 2.0f;
        sprite.curve.push_back(spriteKey);
        clip->m_PPtrCurves.push_back(sprite);
        clip->m_Bounds = AABB(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(0.5f, 0.5f, 0.5f));
        GenericBinding binding;
        // All four bytes differ, so a missed byte swap would show up as 0xEFBEADDE.
        binding.path = 0xDEADBEEF;
        binding.attribute = 2;
        binding.classID = 4;
        binding.customType = 7;
        binding.isPPtrCurve = 1;
        clip->m_ClipBindingConstant.genericBindings.push_back(binding);
        AnimationEvent event;
        event.time = 1.25f;
        event.functionName = "OnLand";
        event.data = "soft";
        event.floatParameter = 0.5f;
        event.intParameter = -3;
        event.messageOptions = 1;
        clip->m_Events.push_back(event);
        return clip;
    }

    // A failed ASSERT leaves only this function and the calling test goes on. The ASSERTs on sizes
    // stand before the indexing they protect, so a missing element fails the test instead of
    // reading past the end of a vector.
    static void ExpectSameClip(AnimationClip& read, AnimationClip& written)
    {
        EXPECT_STREQ(read.GetName(), written.GetName());
        EXPECT_EQ(read.m_Legacy, written.m_Legacy);
        EXPECT_EQ(read.m_UseHighQualityCurve, written.m_UseHighQualityCurve);
        EXPECT_EQ(read.m_SampleRate, written.m_SampleRate);
        EXPECT_EQ(read.m_WrapMode, written.m_WrapMode);
        ASSERT_EQ(read.m_RotationCurves.size(), 1u);
        EXPECT_EQ(read.m_RotationCurves[0].path, "Hips");
        ASSERT_EQ(read.m_RotationCurves[0].curve.GetKeyCount(), 1);
        // Compares the whole key byte by byte, time and slopes included, so even a rounding
        // difference fails.
        EXPECT_EQ(std::memcmp(&read.m_RotationCurves[0].curve.GetKey(0), &written.m_RotationCurves[0].curve.GetKey(0),
                              sizeof(KeyframeTpl<Quaternionf>)),
                  0);
        ASSERT_EQ(read.m_PositionCurves.size(), 1u);
        EXPECT_EQ(read.m_PositionCurves[0].path, "Hips/Spine");
        ASSERT_EQ(read.m_PositionCurves[0].curve.GetKeyCount(), 2);
        EXPECT_EQ(read.m_PositionCurves[0].curve.GetKey(1).value, Vector3f(4.0f, 5.0f, 6.0f));
        EXPECT_EQ(read.m_PositionCurves[0].curve.m_PostInfinity, int(kCurveWrapRepeat));
        ASSERT_EQ(read.m_ScaleCurves.size(), 1u);
        ASSERT_EQ(read.m_FloatCurves.size(), 1u);
        EXPECT_EQ(read.m_FloatCurves[0].attribute, "m_Alpha");
        EXPECT_EQ(read.m_FloatCurves[0].path, "Board");
        EXPECT_EQ(read.m_FloatCurves[0].classID, 114);
        EXPECT_EQ(read.m_FloatCurves[0].curve.GetKey(0).value, 0.25f);
        ASSERT_EQ(read.m_PPtrCurves.size(), 1u);
        EXPECT_EQ(read.m_PPtrCurves[0].attribute, "m_Sprite");
        EXPECT_EQ(read.m_PPtrCurves[0].classID, 212);
        ASSERT_EQ(read.m_PPtrCurves[0].curve.size(), 1u);
        EXPECT_EQ(read.m_PPtrCurves[0].curve[0].time, 2.0f);
        EXPECT_EQ(read.m_Bounds.m_Center, written.m_Bounds.m_Center);
        EXPECT_EQ(read.m_Bounds.m_Extent, written.m_Bounds.m_Extent);
        ASSERT_EQ(read.m_ClipBindingConstant.genericBindings.size(), 1u);
        const GenericBinding& binding = read.m_ClipBindingConstant.genericBindings[0];
        EXPECT_EQ(binding.path, 0xDEADBEEFu);
        EXPECT_EQ(binding.attribute, 2u);
        EXPECT_EQ(binding.classID, 4u);
        EXPECT_EQ(binding.customType, 7u);
        EXPECT_EQ(binding.isPPtrCurve, 1u);
        ASSERT_EQ(read.m_Events.size(), 1u);
        EXPECT_EQ(read.m_Events[0].time, 1.25f);
        EXPECT_EQ(read.m_Events[0].functionName, "OnLand");
        EXPECT_EQ(read.m_Events[0].data, "soft");
        EXPECT_EQ(read.m_Events[0].floatParameter, 0.5f);
        EXPECT_EQ(read.m_Events[0].intParameter, -3);
        EXPECT_EQ(read.m_Events[0].messageOptions, 1);
    }

    // Counts the logged out-of-bounds reports. The tests rely on every call starting afresh: the
    // damaged-data test expects 1 after each of two reads in a row, which holds only if taking the
    // log also empties it.
    static int CorruptionReports()
    {
        int count = 0;
        for (const scenetest::LogEntry& e : scenetest::TakeLog())
            if (e.message.find("[Position out of bounds!]") != std::string::npos)
                ++count;
        return count;
    }
};

// One row per byte order: the name labels failures and the flags go to the writer.
struct ByteOrder
{
    const char* name;
    uint32_t flags;
};
const ByteOrder kByteOrders[] = {{"native", 0}, {"swapped", kTransferSwapEndianess}};

// The byte order reaches the reader as the template argument, so the swap bit is removed from the
// run-time flags and the choice is stated only once. With only that bit set, the flags passed on
// are 0.
template<bool kSwap>
size_t ReadInOrder(AnimationClip& clip, const Bytes& bytes, uint32_t flags)
{
    return ReadValue<kSwap>(clip, bytes, flags & ~uint32_t(kTransferSwapEndianess));
}

// Every byte order is written once and read twice, so both readers are judged on identical bytes.
TEST_F(AnimationClipTest, AClipRoundTripsThroughEveryReaderInBothByteOrders)
{
    AnimationClip* written = MakeFullClip();
    for (const ByteOrder& order : kByteOrders)
    {
        SCOPED_TRACE(order.name);
        const Bytes bytes = WriteValue(*written, order.flags);
        AnimationClip* streamed = Produce<AnimationClip>();
        // A template argument must be a compile-time constant, so the run-time flag picks between
        // two instantiations.
        const size_t end = order.flags != 0 ? ReadInOrder<true>(*streamed, bytes, order.flags)
                                            : ReadInOrder<false>(*streamed, bytes, order.flags);
        // Stopping exactly at the end shows that no field was skipped or read twice, which
        // comparing values alone could miss.
        EXPECT_EQ(end, bytes.size());
        ExpectSameClip(*streamed, *written);
        AnimationClip* safe = Produce<AnimationClip>();
        SafeReadValue(*safe, GenerateTree(*written), bytes, order.flags);
        ExpectSameClip(*safe, *written);
        // Covers both reads above, since the log has not been taken between them.
        EXPECT_EQ(CorruptionReports(), 0);
    }
    // The type tree names the clip's fields in stream order.
    const TypeTree tree = GenerateTree(*written);
    for (const char* field : {"m_Name", "m_Legacy", "m_Compressed", "m_RotationCurves", "m_CompressedRotationCurves",
                              "m_PPtrCurves", "m_Bounds", "m_MuscleClipSize", "m_MuscleClip", "m_ClipBindingConstant",
                              "m_Events"})
        EXPECT_TRUE(TypeTreeCursor(tree).FindChild(field).IsValid()) << field;
}

// A clip as versions 4 and 5 stored it: no legacy flag, the clip's kind
// instead, and the old name of the compression flag.
struct StoredOldClip
{
    // The defaults describe a version 5 clip of kind 1; the cases below override version,
    // storeType and animationType.
    int version = 5;
    // When false, the kind is absent from both the tree and the bytes, and animationType is not
    // used.
    bool storeType = true;
    int animationType = 1;
    bool useCompression = false;
    float sampleRate = 24.0f;

    // Carries the real clip's type name, so the generated tree presents this stand-alone struct as
    // an AnimationClip.
    static const char* GetTypeString() { return "AnimationClip"; }
    // The same function produces the type tree and the bytes, so the two agree on which fields
    // exist and in what order.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        std::string name = "Old";
        transfer.Transfer(name, "m_Name");
        transfer.Align();
        transfer.Transfer(useCompression, "m_UseCompression");
        // The flag takes one byte; the alignment pads it so that the float after it starts on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(sampleRate, "m_SampleRate");
        if (storeType)
            transfer.Transfer(animationType, "m_AnimationType");
    }
};

// An old clip has no legacy flag to read, so the expected flag is derived: kind 1 gives true, kind
// 2 gives false, and a clip without a stored kind counts as legacy. The version, 4 or 5, makes no
// difference to the outcome.
TEST_F(AnimationClipTest, OlderVersionsTakeTheLegacyFlagFromTheClipKind)
{
    const struct
    {
        int version;
        bool storeType;
        int animationType;
        bool legacy;
    } cases[] = {{5, false, 0, true}, {5, true, 1, true}, {5, true, 2, false}, {4, true, 2, false}, {4, false, 0, true}};
    for (const ByteOrder& order : kByteOrders)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(order.name) + " version " + std::to_string(c.version) + " type " +
                         std::to_string(c.animationType));
            StoredOldClip stored;
            stored.version = c.version;
            stored.storeType = c.storeType;
            stored.animationType = c.animationType;
            AnimationClip* clip = Produce<AnimationClip>();
            // Starts from the opposite of the expected value, so a reader that never sets the flag
            // fails the case.
            clip->m_Legacy = !c.legacy;
            // The stored layout differs from the current one, so the read goes through the old
            // clip's own tree, which matches fields by name.
            SafeReadValue(*clip, GenerateTree(stored), WriteValue(stored, order.flags), order.flags);
            EXPECT_EQ(clip->m_Legacy, c.legacy);
            EXPECT_STREQ(clip->GetName(), "Old");
            EXPECT_EQ(clip->m_SampleRate, 24.0f);
        }
    }
    // The stored compression flag under its old name.
    StoredOldClip compressed;
    // The other fields keep their defaults and no flags are passed, so only the renamed field is
    // under test.
    compressed.useCompression = true;
    AnimationClip* clip = Produce<AnimationClip>();
    SafeReadValue(*clip, GenerateTree(compressed), WriteValue(compressed));
    EXPECT_TRUE(clip->m_Compressed);
    // The current version keeps its stored flag.
    AnimationClip* current = MakeClip("Now", 0.0f, 1.0f, {}, false);
    AnimationClip* read = Produce<AnimationClip>();
    // Preset to true, so the false expected below has to come from the stored data.
    read->m_Legacy = true;
    SafeReadValue(*read, GenerateTree(*current), WriteValue(*current));
    EXPECT_FALSE(read->m_Legacy);
}

// A compressed clip stores its rotation curves packed; every reader in both
// byte orders rebuilds them from the packed form. With the skip flag the
// packed array is left out and the stream stays in step.
TEST_F(AnimationClipTest, ACompressedClipRebuildsItsRotationCurvesFromThePackedForm)
{
    AnimationClip* written = MakeFullClip();
    // Set on an otherwise full clip, so curves and events follow the packed array in the stream
    // and reveal any misplaced read.
    written->m_Compressed = true;
    QuaternionCurve& rotation = written->m_RotationCurves[0];
    KeyframeTpl<Quaternionf> second;
    second.time = 1.25f;
    // A unit quaternion like the first key's, since 0.36 + 0.64 = 1, but about another axis, so
    // mixing up the two keys would be noticed.
    second.value = Quaternionf(0.6f, 0.0f, 0.0f, 0.8f);
    second.inSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    second.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
    rotation.curve.AddKey(second);
    // Shared by both readers. Times and values are compared within 0.01, because packing need not
    // restore them exactly. The position and event counts belong to other parts of the clip and
    // confirm that reading went on correctly around the packed curves.
    auto expectRotation = [&](AnimationClip& read) {
        EXPECT_TRUE(read.m_Compressed);
        ASSERT_EQ(read.m_RotationCurves.size(), 1u);
        EXPECT_EQ(read.m_RotationCurves[0].path, "Hips");
        const AnimationCurveQuat& keys = read.m_RotationCurves[0].curve;
        // Must hold before the loop indexes two keys. As in any lambda, a failed ASSERT returns
        // only from the lambda.
        ASSERT_EQ(keys.GetKeyCount(), 2);
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_NEAR(keys.GetKey(i).time, rotation.curve.GetKey(i).time, 0.01f);
            EXPECT_NEAR(keys.GetKey(i).value.x, rotation.curve.GetKey(i).value.x, 0.01f);
            EXPECT_NEAR(keys.GetKey(i).value.y, rotation.curve.GetKey(i).value.y, 0.01f);
            EXPECT_NEAR(keys.GetKey(i).value.w, rotation.curve.GetKey(i).value.w, 0.01f);
        }
        EXPECT_EQ(read.m_PositionCurves.size(), written->m_PositionCurves.size());
        EXPECT_EQ(read.m_Events.size(), written->m_Events.size());
    };
    for (const ByteOrder& order : kByteOrders)
    {
        SCOPED_TRACE(order.name);
        const Bytes bytes = WriteValue(*written, order.flags);
        AnimationClip* streamed = Produce<AnimationClip>();
        const size_t end = order.flags != 0 ? ReadInOrder<true>(*streamed, bytes, order.flags)
                                            : ReadInOrder<false>(*streamed, bytes, order.flags);
        // The packed array has to be consumed in full, or the end would fall short of or beyond
        // the last byte.
        EXPECT_EQ(end, bytes.size());
        expectRotation(*streamed);
        AnimationClip* safe = Produce<AnimationClip>();
        SafeReadValue(*safe, GenerateTree(*written), bytes, order.flags);
        expectRotation(*safe);
        EXPECT_EQ(CorruptionReports(), 0);
    }
    // The writer leaves the clip's own curves as they are.
    EXPECT_EQ(written->m_RotationCurves[0].curve.GetKey(0).value.y, 0.6f);

    const uint32_t skip = AnimationClip::kTransferSkipCompressedCurves;
    // Writer and reader must be given the same flag: the stream holds no sign that the array was
    // left out, so a reader without the flag would take the following bytes for it.
    const Bytes skipped = WriteValue(*written, skip);
    AnimationClip* read = Produce<AnimationClip>();
    EXPECT_EQ(ReadValue<false>(*read, skipped, skip), skipped.size());
    EXPECT_TRUE(read->m_Compressed);
    // The clip is still marked compressed, but with no packed data there is nothing to rebuild the
    // rotation curves from.
    EXPECT_TRUE(read->m_RotationCurves.empty());
    // The sample rate and the events would come out wrong if the reader had still looked for the
    // omitted array.
    EXPECT_EQ(read->m_SampleRate, written->m_SampleRate);
    EXPECT_EQ(read->m_Events.size(), written->m_Events.size());
    // The tree has to follow the flag too; without the flag it names this field, as the round-trip
    // test checks.
    EXPECT_FALSE(TypeTreeCursor(GenerateTree(*written, skip)).FindChild("m_CompressedRotationCurves").IsValid());
}

// Rotation curves that start before time 0 are reported once per
// compression, with the clip's name.
TEST_F(AnimationClipTest, CompressingCurvesThatStartAtNegativeTimesReportsOnce)
{
    AnimationClip* clip = MakeFullClip();
    clip->SetName("Backflip");
    // Two offending curves are needed to tell one report per compression from one per curve. The
    // clip's own Hips curve starts at 0.5 and gives no cause for a report.
    for (int i = 0; i < 2; ++i)
    {
        QuaternionCurve early;
        early.path = i == 0 ? "Arm" : "Leg";
        KeyframeTpl<Quaternionf> key;
        key.time = -0.5f;
        key.value = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
        key.inSlope = key.outSlope = Quaternionf(0.0f, 0.0f, 0.0f, 0.0f);
        early.curve.AddKey(key);
        clip->m_RotationCurves.push_back(early);
    }
    // Starts capturing only after the clip is built, just ahead of the compression under test.
    LogCapture log;
    AnimationVector<CompressedAnimationCurve> packed{LabelledAllocator<CompressedAnimationCurve>(kMemTempAlloc)};
    clip->CompressRotationCurves(packed);
    // All three curves are packed, Hips, Arm and Leg: the negative times cause a warning and do
    // not drop a curve.
    EXPECT_EQ(packed.size(), 3u);
    // Guards the access to the first report below.
    ASSERT_EQ(log.reports.size(), 1u);
    EXPECT_EQ(log.reports[0].message,
              "Animation Clip Backflip contains negative time keys. This may cause your animation to look wrong, as "
              "negative time keys are not supported in compressed animation clips!");
}

TEST_F(AnimationClipTest, ACompressedClipStoredWithoutItsPackedCurvesStaysInStep)
{
    AnimationClip* written = MakeClip("Packed", 0.0f, 1.0f);
    // Four characters keep the name at 4 + 4 bytes with no padding; another length could move
    // every offset used below.
    written->SetName("Pack");
    written->m_FloatCurves.clear();
    written->m_SampleRate = 12.0f;
    Bytes bytes = WriteValue(*written);
    // Name (4 + 4 bytes), legacy, compressed, quality, align, then the two
    // rotation arrays: mark the clip compressed and drop the packed array, as
    // a writer with the skip flag stores it.
    bytes[9] = 1;
    // After the name, byte 8 is the legacy flag, 9 the compressed flag, 10 the quality flag and 11
    // padding. Bytes 12 to 15 hold the count of the empty rotation array and 16 to 19 that of the
    // empty packed array, the four bytes removed here.
    bytes.erase(bytes.begin() + 16, bytes.begin() + 20);
    AnimationClip* read = Produce<AnimationClip>();
    EXPECT_EQ(ReadValue<false>(*read, bytes, AnimationClip::kTransferSkipCompressedCurves), bytes.size());
    EXPECT_TRUE(read->m_Compressed);
    // This field comes after the removed bytes, so a reader four bytes out of step would not find
    // 12.
    EXPECT_EQ(read->m_SampleRate, 12.0f);
    EXPECT_TRUE(read->m_RotationCurves.empty());
    EXPECT_EQ(CorruptionReports(), 0);
}

// Damages one size field at a time and expects each reader to report it once and to leave the clip
// with no muscle clip size and no events.
TEST_F(AnimationClipTest, CountsAndTheMuscleClipSizeThatDoNotFitTheDataFailTheRead)
{
    AnimationClip* written = MakeClip("Short", 0.0f, 1.0f);
    written->m_FloatCurves.clear();
    const Bytes bytes = WriteValue(*written);
    // The tail: m_MuscleClipSize, the muscle clip (a default one), the two
    // binding arrays, the events.
    gaitwork::ClipMuscleConstant fresh;
    muscleclipstore::StoredClipMuscleConstant defaultStored;
    muscleclipstore::ToStored(fresh, defaultStored);
    // Counted from the end: four bytes each for the size field itself, the two binding counts and
    // the event count make 16, plus the default muscle clip. This holds only while the bindings
    // and events are empty, so giving the clip either would move the offset.
    const size_t muscleSize = bytes.size() - 16 - WriteValue(defaultStored).size();
    // With no events the count is the last four bytes of the stream.
    const size_t eventCount = bytes.size() - 4;
    for (size_t offset : {muscleSize, eventCount})
    {
        Bytes damaged = bytes;
        // Far more than the data holds, yet still positive when taken as a signed 32-bit number,
        // so a test for negative sizes alone would not catch it.
        const uint32_t huge = 0x7FFFFFF0u;
        // Copied in native order, which matches bytes written without the swap flag.
        std::memcpy(&damaged[offset], &huge, 4);
        AnimationClip* read = Produce<AnimationClip>();
        ReadValue<false>(*read, damaged);
        // Taking the count here also clears the log, so the tree-based read below is counted
        // separately.
        EXPECT_EQ(CorruptionReports(), 1) << offset;
        EXPECT_EQ(read->m_MuscleClipSize, 0u);
        EXPECT_TRUE(read->m_Events.empty());
        AnimationClip* safe = Produce<AnimationClip>();
        SafeReadValue(*safe, GenerateTree(*written), damaged);
        EXPECT_EQ(CorruptionReports(), 1) << offset;
        EXPECT_EQ(safe->m_MuscleClipSize, 0u);
        EXPECT_TRUE(safe->m_Events.empty());
    }
}

// Read from a data file, the size past the data is named with the file, the
// object and the field, the one fault of the file.
TEST_F(AnimationClipTest, AMuscleClipSizePastTheDataIsNamedAsTheFieldOfItsFile)
{
    AnimationClip* written = MakeClip("Short", 0.0f, 1.0f);
    written->m_FloatCurves.clear();
    const Bytes bytes = WriteValue(*written);
    gaitwork::ClipMuscleConstant fresh;
    muscleclipstore::StoredClipMuscleConstant defaultStored;
    muscleclipstore::ToStored(fresh, defaultStored);
    const size_t muscleSize = bytes.size() - 16 - WriteValue(defaultStored).size();
    // The largest 32-bit value would wrap if it were added to a 32-bit position. The size of the
    // whole image is a closer miss: the field lies well inside the data, so fewer bytes than that
    // remain after it.
    for (uint32_t size : {0xFFFFFFFFu, uint32_t(bytes.size())})
    {
        SCOPED_TRACE(size);
        // A separate copy for each size, so the undamaged bytes serve both rounds.
        dynamic_array<uint8_t> image(kMemTempAlloc);
        image.assign(bytes.data(), bytes.data() + bytes.size());
        std::memcpy(&image[muscleSize], &size, 4);
        // Faults are kept outside the clip, so they are cleared first; otherwise the first fault
        // might stem from an earlier read.
        ResetDataFaults();
        AnimationClip* read = Produce<AnimationClip>();
        testsupport::ReadObjectAsFileData(*read, image, 0, "sharedassets1.assets");
        EXPECT_EQ(read->m_MuscleClipSize, 0u);
        // There must be a fault before the first one is looked at.
        ASSERT_GE(GetDataFaultCount(), 1u);
        // Searching backwards from position 0 can match only at the very start, so this tests for
        // a prefix. The text after "more than the " is left open, as it depends on how much data
        // remains.
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field m_MuscleClipSize, the size " +
                                                std::to_string(size) + ", more than the ",
                                            0),
                  0u)
            << GetFirstDataFault();
        // Drops the reports this read logged, so that they do not reach a later count.
        scenetest::TakeLog();
        ResetDataFaults();
    }
}

// The range is a pair of first and last time, computed by AfterLoad and kept until the next one.
TEST_F(AnimationClipTest, TheRangeCoversCurvesReferenceKeysAndEvents)
{
    AnimationClip* clip = Produce<AnimationClip>();
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 0.0f)); // never loaded
    clip->AfterLoad(0);
    EXPECT_EQ(clip->GetRange(), std::make_pair(0.0f, 1.0f)); // nothing in it

    PPtrCurve curve;
    PPtrKeyframe key;
    key.time = 2.0f;
    curve.curve.push_back(key);
    clip->m_PPtrCurves.push_back(curve);
    clip->AfterLoad(0);
    // The last reference key is held for one sample: at the clip's initial 60 samples per second,
    // a single key at 2 gives 2 to 2 + 1/60.
    EXPECT_EQ(clip->GetRange(), std::make_pair(2.0f, 2.0f + 1.0f / 60.0f));
    // Without a sample rate the last key adds nothing.
    clip->m_SampleRate = 0.0f;
    // A rate of 0 has no sample length, and dividing by it would make the end infinite.
    clip->AfterLoad(0);
    EXPECT_EQ(clip->GetRange(), std::make_pair(2.0f, 2.0f));

    AnimationClip* curves = MakeClip("Curves", -0.5f, 1.5f, {0.25f, 3.0f});
    // The curve supplies the start, -0.5, and the event at 3 extends the end past the curve's 1.5.
    EXPECT_EQ(curves->GetRange(), std::make_pair(-0.5f, 3.0f));
    // Cached until the next load.
    curves->m_Events.clear();
    EXPECT_EQ(curves->GetRange(), std::make_pair(-0.5f, 3.0f));
    curves->AfterLoad(0);
    // With the events gone, the recomputed end falls back to the curve's last key.
    EXPECT_EQ(curves->GetRange(), std::make_pair(-0.5f, 1.5f));
}
} // namespace
