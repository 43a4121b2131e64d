// The stored form of a clip's muscle clip, alone and inside AnimationClip.
#include "AnimationTestSupport.h"
#include "animation/MuscleClipTransfer.h"
#include "animator/Animator.h"
#include "animator/gaitwork/MuscleClip.h"
#include "animator/gaitwork/NameHash.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <cstring>
#include <functional>
#include <new>

using animtest::AnimationTest;
using namespace serializetest;
using namespace gaitwork;
using muscleclipstore::StoredClipMuscleConstant;

namespace
{
// A constant in its own allocator, transferred as a whole object; edit
// changes the mirror before a write (to store what a writer of ours never
// would).
struct Holder
{
    // Declared before c, because the constructor takes c's memory from it. What a read builds goes
    // here too and is freed with it; no destructor of c runs.
    memory::ChainedAllocator alloc{4096};
    ClipMuscleConstant* c;
    // Stored as the version of the mirror, so a test can write data of an older form.
    int treeVersion = StoredClipMuscleConstant::kVersion;
    std::function<void(StoredClipMuscleConstant&)> edit;
    // Problem bits of the last read; 0 when nothing had to be left out.
    int problems = 0;

    // The constant holds float4 members, hence the alignment of 16.
    Holder() { c = new (alloc.Allocate(sizeof(ClipMuscleConstant), 16)) ClipMuscleConstant(); }
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The mirror is filled from c for reads too, so a field the data lacks keeps the value c
        // had. The edit must come after ToStored, which would otherwise write over it.
        StoredClipMuscleConstant s;
        muscleclipstore::ToStored(*c, s);
        s.m_TreeVersion = treeVersion;
        if (transfer.IsWriting() && edit)
            edit(s);
        s.Transfer(transfer);
        if (transfer.IsReading())
            problems = muscleclipstore::FromStored(s, *c, alloc);
    }
};

uint32_t Word(float f)
{
    uint32_t w;
    // Copies the bits, so 1.0f becomes 0x3F800000 rather than 1.
    std::memcpy(&w, &f, 4);
    return w;
}

// A constant with every part filled.
void Fill(Holder& h)
{
    ClipMuscleConstant& c = *h.c;
    c.m_DeltaPose.m_RootX.t = float4(1, 2, 3, 0);
    c.m_DeltaPose.m_GoalArray[3].m_HintWeightT = 0.25f;
    c.m_DeltaPose.m_RightHandPose.m_DoFArray[19] = -0.5f;
    c.m_DeltaPose.m_DoFArray[51] = 0.75f;
    c.m_StartX.q = float4(0, 0.6f, 0, 0.8f);
    c.m_AverageSpeed = float4(1.5f, 0, 2, 0);
    c.m_StartTime = 0.5f;
    c.m_StopTime = 2.5f;
    c.m_CycleOffset = 0.125f;
    c.m_AverageAngularSpeed = 0.3f;
    c.m_IndexArray[7] = 0;
    // The last of the 134 slots.
    c.m_IndexArray[133] = 2;
    c.m_LoopTime = true;
    c.m_HeightFromFeet = true;
    // Makes m_Clip and its binding, which are dereferenced below.
    muscleclipstore::EnsureClip(c, h.alloc);
    Clip& clip = *c.m_Clip;
    // One frame at time 0 with one key: curve 0 and the four floats 1 to 4. Then a frame at 1e30
    // without keys. That makes 3 + 4 + 2 = 9 words. The arrays in this function are static because
    // the constant still points at them after Fill returns, and const, so nothing may write
    // through those pointers.
    static const uint32_t words[] = {Word(0.0f), 1, 0, Word(1), Word(2), Word(3), Word(4), Word(1e30f), 0};
    clip.m_StreamedClip.dataSize = 9;
    clip.m_StreamedClip.data.Set(const_cast<uint32_t*>(words));
    clip.m_StreamedClip.curveCount = 1;
    static const float dense[] = {1, 2, 3, 4};
    clip.m_DenseClip.m_FrameCount = 2;
    clip.m_DenseClip.m_CurveCount = 2;
    clip.m_DenseClip.m_SampleRate = 30;
    clip.m_DenseClip.m_BeginTime = 0.5f;
    clip.m_DenseClip.m_SampleArraySize = 4;
    clip.m_DenseClip.m_SampleArray.Set(const_cast<float*>(dense));
    static const float constants[] = {9.0f};
    clip.m_ConstantClip.dataSize = 1;
    clip.m_ConstantClip.data.Set(const_cast<float*>(constants));
    // The last number counts within a type, so the position has index 0 although a float stands
    // before it.
    static const ValueConstant values[] = {{11, 22, kFloatType, 0}, {33, 44, kPositionType, 0}};
    clip.m_Binding->m_Count = 2;
    clip.m_Binding->m_ValueArray.Set(const_cast<ValueConstant*>(values));
    static const ValueDelta deltas[] = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // As many as the curves above: 1 streamed, 2 dense and 1 constant.
    c.m_ValueArrayDeltaCount = 4;
    c.m_ValueArrayDelta.Set(const_cast<ValueDelta*>(deltas));
}

void ExpectSameConstant(const ClipMuscleConstant& a, const ClipMuscleConstant& b)
{
    // The arrays of a and b may lie at different addresses, so the structs can't be compared
    // directly; their written forms hold the contents instead of pointers.
    StoredClipMuscleConstant sa, sb;
    muscleclipstore::ToStored(a, sa);
    muscleclipstore::ToStored(b, sb);
    // Written the same way, the mirrors are the same bytes.
    const Bytes wa = WriteValue(sa), wb = WriteValue(sb);
    // Keeps the memcmp from running past the shorter buffer. A failure leaves this helper, not the
    // calling test.
    ASSERT_EQ(wa.size(), wb.size());
    EXPECT_EQ(std::memcmp(wa.data(), wb.data(), wa.size()), 0);
}

struct ByteOrder
{
    const char* name;
    uint32_t flags;
} const kOrders[] = {{"native", 0}, {"swapped", kTransferSwapEndianess}};

size_t ReadIn(Holder& h, const Bytes& bytes, uint32_t flags)
{
    // The swap is a template argument and must be known at compile time, so the run-time flag
    // picks between two instances.
    return flags != 0 ? ReadValue<true>(h, bytes, 0) : ReadValue<false>(h, bytes, 0);
}
} // namespace

TEST(MuscleClipStore, EveryBackEndRoundTrips)
{
    Holder written;
    Fill(written);
    for (const ByteOrder& order : kOrders)
    {
        SCOPED_TRACE(order.name);
        const Bytes bytes = WriteValue(written, order.flags);
        Holder streamed;
        EXPECT_EQ(ReadIn(streamed, bytes, order.flags), bytes.size());
        ExpectSameConstant(*streamed.c, *written.c);
        EXPECT_EQ(streamed.problems, 0);
        Holder safe;
        SafeReadValue(safe, GenerateTree(written), bytes, order.flags);
        ExpectSameConstant(*safe.c, *written.c);
        // What was read lives in the reader's allocator.
        EXPECT_NE(safe.c->m_Clip->m_StreamedClip.data.Get(), written.c->m_Clip->m_StreamedClip.data.Get());
    }
    // Big-endian data swaps each word of the streamed data as a whole.
    const Bytes native = WriteValue(written), swapped = WriteValue(written, kTransferSwapEndianess);
    // 896 + 144 + 16 = 1056, where the clip begins. The count of streamed words stands there,
    // followed by the words; 4 + 4 * 3 skips the count and three words to reach the fourth, 1.0f.
    const size_t clipStart = 896 + 3 * 48 + 16;
    uint32_t a, b;
    std::memcpy(&a, &native[clipStart + 4 + 4 * 3], 4);
    std::memcpy(&b, &swapped[clipStart + 4 + 4 * 3], 4);
    EXPECT_EQ(a, Word(1.0f));
    // 0x3F800000 turns into 0x0000803F. Times, counts and key values share the array, and swapping
    // whole words needs no knowledge of which is which.
    EXPECT_EQ(b, __builtin_bswap32(Word(1.0f)));
}

TEST(MuscleClipStore, FixedCapacityCountsAndEmptyArrays)
{
    // One count below the capacity of 134 and one above it.
    for (size_t stored : {size_t(100), size_t(200)})
    {
        SCOPED_TRACE(stored);
        Holder written;
        written.edit = [stored](StoredClipMuscleConstant& s) {
            s.m_IndexArray.clear();
            s.m_IndexArray.resize_initialized(stored, 5);
            s.m_ValueArrayDelta.clear();
        };
        const Bytes bytes = WriteValue(written);
        Holder read;
        // 77 marks the slots that the read doesn't touch.
        for (int32_t& index : read.c->m_IndexArray)
            index = 77;
        EXPECT_EQ(ReadValue<false>(read, bytes), bytes.size());
        EXPECT_EQ(read.c->m_IndexArray[99], 5);
        // With 100 stored, slots 0 to 99 become 5 and the rest keep 77. With 200, all 134 become 5
        // and the surplus is read past, as the end position above confirms.
        EXPECT_EQ(read.c->m_IndexArray[100], stored == 100 ? 77 : 5);
        EXPECT_EQ(read.c->m_IndexArray[133], stored == 100 ? 77 : 5);
        // A count of 0: a null array, written back as 0.
        EXPECT_EQ(read.c->m_ValueArrayDeltaCount, 0u);
        EXPECT_TRUE(read.c->m_ValueArrayDelta.IsNull());
        Holder safe;
        SafeReadValue(safe, GenerateTree(written), bytes);
        // This holder wasn't filled with 77, so the untouched slot shows its initial -1.
        EXPECT_EQ(safe.c->m_IndexArray[133], stored == 100 ? -1 : 5);
    }
    Holder empty;
    StoredClipMuscleConstant s;
    muscleclipstore::ToStored(*empty.c, s);
    EXPECT_TRUE(s.m_ValueArrayDelta.empty());
    // An unfilled constant still stores its full index array, while its delta array is empty.
    EXPECT_EQ(s.m_IndexArray.size(), 134u);
}

TEST(MuscleClipStore, ANullClipIsWrittenAsNineZeros)
{
    Holder h;
    ASSERT_TRUE(h.c->m_Clip.IsNull());
    // The writer of a clip gives the constant its empty Clip first.
    muscleclipstore::EnsureClip(*h.c, h.alloc);
    const Bytes bytes = WriteValue(h);
    const size_t clipStart = 896 + 3 * 48 + 16;
    // Nine words of 4 bytes: two for the streamed part, five for the dense, one for the constant
    // and one for the binding, all of them counts or numbers that start at 0.
    for (size_t i = 0; i < 36; ++i)
        EXPECT_EQ(bytes[clipStart + i], 0) << i;
    EXPECT_EQ(bytes[clipStart + 36], 0); // m_StartTime 0
    // After the 36 bytes of the clip and the 4 of m_StartTime comes m_StopTime, which starts out
    // as 1.
    float stop;
    std::memcpy(&stop, &bytes[clipStart + 40], 4);
    EXPECT_EQ(stop, 1.0f);
    ASSERT_FALSE(h.c->m_Clip.IsNull());
    EXPECT_FALSE(h.c->m_Clip->m_Binding.IsNull());
}

TEST(MuscleClipStore, VersionOneLoopsWhenItBlends)
{
    for (int version : {1, 2})
    {
        Holder written;
        written.c->m_LoopBlend = true;
        written.c->m_LoopTime = false;
        written.treeVersion = version;
        const Bytes bytes = WriteValue(written);
        Holder read;
        SafeReadValue(read, GenerateTree(written), bytes);
        // Version 1 data takes m_LoopTime from m_LoopBlend, so the stored false comes back as
        // true. Version 2 data keeps the false.
        EXPECT_EQ(read.c->m_LoopTime, version == 1) << version;
        EXPECT_TRUE(read.c->m_LoopBlend);
    }
    // A version-2 flag counts by its lowest bit: the ten flags and two fill
    // bytes end the constant, m_LoopTime second among them.
    for (uint8_t stored : {uint8_t(2), uint8_t(3)})
    {
        Holder written;
        Bytes bytes = WriteValue(written);
        // Twelve bytes end the constant, so the second flag sits at size - 12 + 1. The byte is
        // patched after writing because a bool can't hold 2 or 3. The value 2 is binary 10, lowest
        // bit 0, and reads as false; 3 is binary 11 and reads as true.
        bytes[bytes.size() - 11] = stored;
        Holder read;
        SafeReadValue(read, GenerateTree(written), bytes);
        EXPECT_EQ(read.c->m_LoopTime, stored == 3) << int(stored);
    }
}

TEST(MuscleClipStore, DamagedPartsAreLeftOut)
{
    Holder written;
    Fill(written);
    written.edit = [](StoredClipMuscleConstant& s) {
        s.m_Clip.data.m_StreamedClip.data[2] = 5; // a key of curve 5 of 1
        s.m_Clip.data.m_Binding.data.m_ValueArray[1].m_Index = 3; // one position only
    };
    const Bytes bytes = WriteValue(written);
    Holder read;
    // The parts are checked in FromStored, after the transfer, so the damage doesn't stop the read
    // from taking in all the bytes.
    EXPECT_EQ(ReadValue<false>(read, bytes), bytes.size());
    EXPECT_EQ(read.problems, muscleclipstore::kRebuildBadStreamedData | muscleclipstore::kRebuildBadValueConstant);
    const Clip& clip = *read.c->m_Clip;
    // One bad key costs the whole streamed part, while the dense part next to it is kept. In the
    // value array just the bad entry goes, and the count falls from 2 to 1.
    EXPECT_EQ(clip.m_StreamedClip.curveCount, 0u);
    EXPECT_TRUE(clip.m_StreamedClip.data.IsNull());
    EXPECT_EQ(clip.m_DenseClip.m_CurveCount, 2u);
    ASSERT_EQ(clip.m_Binding->m_Count, 1u);
    EXPECT_EQ(clip.m_Binding->m_ValueArray[0].m_ID, 11u);
}

namespace
{
// These tests make and read whole AnimationClip objects, which needs the animation test set-up;
// the MuscleClipStore tests get by with a bare Holder.
class MuscleClipOfAClip : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Animator::InitializeClass();
    }
};

// A clip as version 4 stored it: float curves, no muscle clip.
struct StoredVersion4Clip
{
    // The default; a test also stores 3 and 5 in the same form.
    int version = 4;
    AnimationVector<FloatCurve> curves{LabelledAllocator<FloatCurve>(kMemAnimation)};

    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(curves, "m_FloatCurves", 1);
        AABB bounds;
        transfer.Transfer(bounds, "m_Bounds");
    }
};

// The class matters: the renaming of old motion curves applies to Animator curves and leaves a
// Transform curve with the same attribute alone.
FloatCurve AnimatorCurve(const char* attribute)
{
    FloatCurve curve;
    curve.attribute = attribute;
    curve.classID = ClassID::Animator;
    curve.curve.AddKey(Keyframe(0.0f, 1.0f));
    return curve;
}
} // namespace

TEST_F(MuscleClipOfAClip, WritingMakesAndKeepsADefaultMuscleClip)
{
    AnimationClip* clip = MakeClip("Plain", 0.0f, 1.0f);
    EXPECT_EQ(clip->GetMuscleClip(), nullptr);
    // Without a muscle clip the getters answer zero or false instead of failing.
    EXPECT_EQ(clip->GetLength(), 0.0f);
    EXPECT_EQ(clip->GetAverageSpeed(), Vector3f(0, 0, 0));
    EXPECT_EQ(clip->GetApparentSpeed(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    // Writing has a side effect: it creates the missing muscle clip and leaves it on the clip.
    const Bytes bytes = WriteValue(*clip);
    ASSERT_NE(clip->GetMuscleClip(), nullptr);
    const ClipMuscleConstant* made = clip->GetMuscleClip();
    EXPECT_FALSE(made->m_Clip.IsNull());
    WriteValue(*clip);
    // The second write finds the constant and reuses it, so a pointer taken after the first write
    // stays good.
    EXPECT_EQ(clip->GetMuscleClip(), made);
    // m_MuscleClipSize 0 reserved no block: only the constant's own.
    EXPECT_EQ(clip->GetMuscleClipAllocator().GetBlockCount(), 1u);

    AnimationClip* read = Produce<AnimationClip>();
    EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
    ASSERT_NE(read->GetMuscleClip(), nullptr);
    EXPECT_EQ(read->GetMuscleClip()->m_StopTime, 1.0f);
    EXPECT_EQ(read->GetLength(), 1.0f);
    const dynamic_array<PPtr<AnimationClip>> clips = read->CollectClips();
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].GetInstanceID(), read->GetInstanceID());
}

TEST_F(MuscleClipOfAClip, AMuscleClipTravelsWithItsClip)
{
    AnimationClip* clip = MakeClip("Run", 0.0f, 1.0f, {}, false);
    Holder source;
    Fill(source);
    const Bytes constantBytes = WriteValue(source);
    // Give the clip the constant by reading it into its muscle clip.
    ASSERT_NE(clip->CreateMuscleClip(), nullptr);
    {
        MemoryCacheReader reader(constantBytes);
        StreamReadVisitor transfer(0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&reader, 0, constantBytes.size());
        StoredClipMuscleConstant s;
        s.Transfer(transfer);
        // Building into the clip's own allocator ties the arrays to the clip, not to source or to
        // the mirror, which ends with this block.
        muscleclipstore::FromStored(s, *clip->GetMuscleClip(), clip->GetMuscleClipAllocator());
    }
    clip->m_MuscleClipSize = 1024;
    EXPECT_FLOAT_EQ(clip->GetLength(), 2.0f);
    EXPECT_FLOAT_EQ(clip->GetAverageAngularSpeed(), 0.3f);
    EXPECT_EQ(clip->GetAverageSpeed(), Vector3f(1.5f, 0, 2));
    // The speed (1.5, 0, 2) has length sqrt(2.25 + 4) = 2.5. Half the angular speed of 0.3 is
    // 0.15, so the factor is 1 + 0.0225 and the result 2.55625.
    EXPECT_FLOAT_EQ(clip->GetApparentSpeed(), 2.5f * (1.0f + 0.15f * 0.15f));
    EXPECT_TRUE(clip->IsLooping());
    for (const ByteOrder& order : kOrders)
    {
        SCOPED_TRACE(order.name);
        const Bytes bytes = WriteValue(*clip, order.flags);
        AnimationClip* streamed = Produce<AnimationClip>();
        const size_t end = order.flags != 0 ? ReadValue<true>(*streamed, bytes, 0) : ReadValue<false>(*streamed, bytes, 0);
        EXPECT_EQ(end, bytes.size());
        ASSERT_NE(streamed->GetMuscleClip(), nullptr);
        ExpectSameConstant(*streamed->GetMuscleClip(), *clip->GetMuscleClip());
        EXPECT_EQ(streamed->m_MuscleClipSize, 1024u);
        EXPECT_EQ(streamed->m_Events.size(), clip->m_Events.size());
        AnimationClip* safe = Produce<AnimationClip>();
        SafeReadValue(*safe, GenerateTree(*clip), bytes, order.flags);
        ExpectSameConstant(*safe->GetMuscleClip(), *clip->GetMuscleClip());
        EXPECT_FALSE(safe->m_Legacy);
    }
}

TEST_F(MuscleClipOfAClip, TheSafeReadDerivesBindingsFromTheValues)
{
    AnimationClip* clip = MakeClip("Bound", 0.0f, 1.0f, {}, false);
    // Written for its side effect: without it GetMuscleClip would still be null.
    WriteValue(*clip);
    ClipMuscleConstant& c = *clip->GetMuscleClip();
    const uint32_t px = NameHash("PositionX");
    // Static, as the clip keeps pointing at the array, and not const, as the loop fills in a hash
    // computed at run time. The three entries with one ID are the lanes of one position; the
    // fourth is a lone float.
    static ValueConstant values[] = {{0xABCDu, 0, kPositionType, 0}, {0xABCDu, 0, kPositionType, 0}, {0xABCDu, 0, kPositionType, 0},
                                     {0x1234u, 0, kFloatType, 0}};
    for (int i = 0; i < 3; ++i)
        values[i].m_TypeID = px;
    values[1].m_Type = values[2].m_Type = 5; // the triple's other lanes carry no storage of their own
    c.m_Clip->m_Binding->m_Count = 4;
    c.m_Clip->m_Binding->m_ValueArray.Set(values);
    GenericBinding stored;
    // A path that none of the values has, so the stored binding can be told from the derived ones.
    stored.path = 7;
    clip->m_ClipBindingConstant.genericBindings.push_back(stored);
    const Bytes bytes = WriteValue(*clip);

    AnimationClip* safe = Produce<AnimationClip>();
    SafeReadValue(*safe, GenerateTree(*clip), bytes);
    const auto& bindings = safe->m_ClipBindingConstant.genericBindings;
    // One stored binding, then one for the whole triple and one for the float. The position gives
    // its ID as the path, with Transform as the class; the float gives its ID as the attribute,
    // with path 0 and Animator as the class.
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].path, 7u);
    EXPECT_EQ(bindings[1].path, 0xABCDu);
    EXPECT_EQ(bindings[1].attribute, 1u);
    EXPECT_EQ(bindings[1].classID, uint16_t(ClassID::Transform));
    EXPECT_EQ(bindings[2].path, 0u);
    EXPECT_EQ(bindings[2].attribute, 0x1234u);
    EXPECT_EQ(bindings[2].classID, uint16_t(ClassID::Animator));
    // The streamed read takes the stored bindings only.
    AnimationClip* streamed = Produce<AnimationClip>();
    ReadValue<false>(*streamed, bytes);
    EXPECT_EQ(streamed->m_ClipBindingConstant.genericBindings.size(), 1u);
}

TEST_F(MuscleClipOfAClip, OldMotionCurvesOfClipsThatAreNotHumanBecomeRootCurves)
{
    // The field expected is the first curve's name after reading. Renaming needs a version of 4 or
    // lower and a clip without human curves: the first two cases meet both conditions, the third
    // is human, and the fourth is too new.
    struct Case
    {
        int version;
        bool human;
        const char* expected;
    } cases[] = {{4, false, "RootQ.w"}, {3, false, "RootQ.w"}, {4, true, "MotionQ.w"}, {5, false, "MotionQ.w"}};
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.version);
        StoredVersion4Clip old;
        old.version = k.version;
        old.curves.push_back(AnimatorCurve("MotionQ.w"));
        old.curves.push_back(AnimatorCurve("MotionT.x"));
        if (k.human)
            old.curves.push_back(AnimatorCurve("LeftFootT.x"));
        // The same attribute on Transform, whose name must survive in all four cases. It is pushed
        // last, so back() finds it whether there are three curves or four.
        FloatCurve other = AnimatorCurve("MotionQ.w");
        other.classID = ClassID::Transform;
        old.curves.push_back(other);
        AnimationClip* read = Produce<AnimationClip>();
        SafeReadValue(*read, GenerateTree(old), WriteValue(old));
        ASSERT_GE(read->m_FloatCurves.size(), 3u);
        EXPECT_EQ(read->m_FloatCurves[0].attribute, k.expected);
        EXPECT_EQ(read->m_FloatCurves[1].attribute, k.human || k.version > 4 ? "MotionT.x" : "RootT.x");
        EXPECT_EQ(read->m_FloatCurves.back().attribute, "MotionQ.w");
        // The old data held no muscle clip, so the read itself has to supply one.
        EXPECT_NE(read->GetMuscleClip(), nullptr);
    }
    // The current version keeps its names.
    AnimationClip* now = Produce<AnimationClip>();
    // This clip has no human curve either, so the version alone keeps the name.
    now->m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
    AnimationClip* read = Produce<AnimationClip>();
    SafeReadValue(*read, GenerateTree(*now), WriteValue(*now));
    EXPECT_EQ(read->m_FloatCurves[0].attribute, "MotionQ.w");
}

TEST(MuscleClipStore, TheTypeTreeNamesTheStoredForm)
{
    Holder h;
    const TypeTree tree = GenerateTree(h);
    const TypeTreeCursor root(tree);
    EXPECT_EQ(root.GetNode().m_Version, 2);
    // Dotted paths through the tree. A container has its elements under Array.data, and an
    // OffsetPtr has its target in place under data.
    struct Node
    {
        const char* path;
        const char* type;
    } nodes[] = {
        {"m_DeltaPose", "HumanPose"},
        {"m_DeltaPose.m_GoalArray", "staticvector"},
        {"m_DeltaPose.m_GoalArray.Array.data", "HumanGoal"},
        {"m_DeltaPose.m_LeftHandPose.m_DoFArray", "staticvector"},
        {"m_StartX.q.w", "float"},
        {"m_Clip", "OffsetPtr"},
        {"m_Clip.data", "Clip"},
        {"m_Clip.data.m_StreamedClip.data", "vector"},
        {"m_Clip.data.m_DenseClip.m_SampleArray", "vector"},
        {"m_Clip.data.m_Binding.data", "ValueArrayConstant"},
        {"m_Clip.data.m_Binding.data.m_ValueArray.Array.data", "ValueConstant"},
        {"m_IndexArray", "staticvector"},
        {"m_ValueArrayDelta", "vector"},
        {"m_ValueArrayDelta.Array.data", "ValueDelta"},
        {"m_HeightFromFeet", "bool"},
    };
    for (const Node& n : nodes)
    {
        const TypeTreeCursor c = root.FindChild(n.path);
        // A path that isn't found must stop the test before Type() is asked of an invalid cursor.
        ASSERT_TRUE(c.IsValid()) << n.path;
        EXPECT_STREQ(c.Type(), n.type) << n.path;
    }
    // Type-tree generation reads no constant and allocates nothing.
    EXPECT_TRUE(h.c->m_Clip.IsNull());
}
