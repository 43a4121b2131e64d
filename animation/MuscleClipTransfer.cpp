/*
 * Converts a muscle clip constant to growable arrays for transfer and rebuilds it from them.
 * ToStored copies the small poses through the Out overloads and the counted arrays through Mirror.
 * FromStored runs the other way with In, CopyIn and Rebuild, taking new storage from the caller's
 * allocator. It calls EnsureClip before touching the clip part, because the curve data and the
 * value constants are written into records that must exist. Problems are collected as bits in one
 * mask, so a bad or failed part is left empty or trimmed while the remaining parts are still
 * filled.
 */
#include "animation/MuscleClipTransfer.h"
#include <cstring>
#include <new>

namespace muscleclipstore
{
using namespace gaitwork;

namespace
{
using muscleclipstore::In;
using muscleclipstore::Out;

// Fixed-capacity arrays: as many stored entries as the array holds; the
// others keep their values.
template<class T, class Container, size_t N>
void CopyIn(const Container& stored, T (&array)[N])
{
    // The smaller of the two sizes bounds the copy: 3 stored entries into an array of 5 leave the
    // last 2 as they were, and 7 stored entries lose the last 2.
    const size_t n = stored.size() < N ? stored.size() : N;
    for (size_t i = 0; i < n; ++i)
        array[i] = stored[i];
}

// Overloads declared in this inner namespace would hide the header's Out and In for vectors and
// transforms, so the using declarations above bring those back into view for the nested calls.
StoredHandPose Out(const HandPose& hand)
{
    StoredHandPose s;
    s.m_GrabX = Out(hand.m_GrabX);
    // Stores the whole array at its fixed capacity, so a mirror made here always fills the array
    // again on the way back.
    s.m_DoFArray.assign(hand.m_DoFArray, hand.m_DoFArray + kHandDoFCount);
    s.m_Override = hand.m_Override;
    s.m_CloseOpen = hand.m_CloseOpen;
    s.m_InOut = hand.m_InOut;
    s.m_Grab = hand.m_Grab;
    return s;
}

// Fills an existing pose rather than returning a new one, so that degrees of freedom missing from
// the stored array keep the values the pose already had.
void In(const StoredHandPose& s, HandPose& hand)
{
    hand.m_GrabX = In(s.m_GrabX);
    CopyIn(s.m_DoFArray, hand.m_DoFArray);
    hand.m_Override = s.m_Override;
    hand.m_CloseOpen = s.m_CloseOpen;
    hand.m_InOut = s.m_InOut;
    hand.m_Grab = s.m_Grab;
}

StoredHumanGoal Out(const HumanGoal& g)
{
    StoredHumanGoal s;
    s.m_X = Out(g.m_X);
    s.m_WeightT = g.m_WeightT;
    s.m_WeightR = g.m_WeightR;
    s.m_HintT = Out(g.m_HintT);
    s.m_HintWeightT = g.m_HintWeightT;
    return s;
}

// Returns by value, unlike the hand and body versions: a goal has no array that could be partly
// stored, so every field is replaced.
HumanGoal In(const StoredHumanGoal& s)
{
    HumanGoal g;
    g.m_X = In(s.m_X);
    g.m_WeightT = s.m_WeightT;
    g.m_WeightR = s.m_WeightR;
    g.m_HintT = In(s.m_HintT);
    g.m_HintWeightT = s.m_HintWeightT;
    return g;
}

StoredHumanPose Out(const HumanPose& pose)
{
    StoredHumanPose s;
    s.m_RootX = Out(pose.m_RootX);
    s.m_LookAtPosition = Out(pose.m_LookAtPosition);
    s.m_LookAtWeight = Out(pose.m_LookAtWeight);
    for (const HumanGoal& g : pose.m_GoalArray)
        s.m_GoalArray.push_back(Out(g));
    s.m_LeftHandPose = Out(pose.m_LeftHandPose);
    s.m_RightHandPose = Out(pose.m_RightHandPose);
    s.m_DoFArray.assign(pose.m_DoFArray, pose.m_DoFArray + kHumanMuscleCount);
    return s;
}

void In(const StoredHumanPose& s, HumanPose& pose)
{
    pose.m_RootX = In(s.m_RootX);
    pose.m_LookAtPosition = In(s.m_LookAtPosition);
    pose.m_LookAtWeight = In(s.m_LookAtWeight);
    // Bounded by both sizes: surplus stored goals are ignored, and goals without a stored entry
    // stay unchanged.
    for (size_t i = 0; i < s.m_GoalArray.size() && i < size_t(kHumanGoalCount); ++i)
        pose.m_GoalArray[i] = In(s.m_GoalArray[i]);
    In(s.m_LeftHandPose, pose.m_LeftHandPose);
    In(s.m_RightHandPose, pose.m_RightHandPose);
    CopyIn(s.m_DoFArray, pose.m_DoFArray);
}

// New storage for a counted array (null for 0); false when the allocator
// has none, and the count is then 0.
template<class T, class Container>
bool Rebuild(const Container& stored, uint32_t& count, OffsetPtr<T>& array, memory::Allocator& alloc)
{
    // This compares sizes alone. The block copy below also needs the same fields in the same
    // order, so a change to either struct must be made in both.
    static_assert(sizeof(T) == sizeof(stored[0]), "stored and constant elements share a layout");
    // Emptied before anything can fail, so an early return leaves a count of 0 with a null array,
    // never a count without storage behind it.
    count = 0;
    array.Set(nullptr);
    if (stored.empty())
        return true;
    // Three value constants of four 32-bit fields each, for example, ask for 3 * 16 = 48 bytes. An
    // alignment of 4 suits elements made of 32-bit numbers.
    T* storage = static_cast<T*>(alloc.Allocate(stored.size() * sizeof(T), 4));
    if (storage == nullptr)
        return false;
    std::memcpy(static_cast<void*>(storage), stored.data(), stored.size() * sizeof(T));
    array.Set(storage);
    // Set last, once the elements are in place.
    count = uint32_t(stored.size());
    return true;
}

template<class S>
void ResizeTo(std::vector<S>& v, size_t n) { v.resize(n); }
// The elements can stay uninitialized because Mirror, the caller, overwrites all of them straight
// away.
template<class S>
void ResizeTo(dynamic_array<S>& v, size_t n) { v.resize_uninitialized(n); }

template<class T, class Container>
void Mirror(const T* data, uint32_t count, Container& stored)
{
    static_assert(sizeof(T) == sizeof(stored[0]), "stored and constant elements share a layout");
    // A null array counts as empty whatever its count says, so the copy below never reads through
    // a null pointer.
    ResizeTo(stored, data != nullptr ? count : 0);
    if (!stored.empty())
        std::memcpy(static_cast<void*>(stored.data()), data, stored.size() * sizeof(T));
}

// Maps a value type to its slot group, 0 to 5, or -1 for a type without one. Bools and triggers
// share group 0, so their indices are counted together.
int KindOf(uint32_t type)
{
    switch (type)
    {
        case kBoolType:
        case kTriggerType: return 0;
        case kIntType: return 1;
        case kFloatType: return 2;
        case kPositionType: return 3;
        case kQuaternionType: return 4;
        case kScaleType: return 5;
        default: return -1;
    }
}
} // namespace

void ToStored(const ClipMuscleConstant& c, StoredClipMuscleConstant& s)
{
    s.m_DeltaPose = Out(c.m_DeltaPose);
    s.m_StartX = Out(c.m_StartX);
    s.m_LeftFootStartX = Out(c.m_LeftFootStartX);
    s.m_RightFootStartX = Out(c.m_RightFootStartX);
    s.m_AverageSpeed = Out(c.m_AverageSpeed);
    // Resets the clip part first: a mirror that is used again would otherwise keep the old curves
    // when the constant has no clip, or the old value constants when the clip has no binding.
    s.m_Clip = StoredOffsetPtr<StoredClip>();
    if (const Clip* clip = c.m_Clip.Get())
    {
        StoredClip& sc = s.m_Clip.data;
        Mirror(clip->m_StreamedClip.data.Get(), clip->m_StreamedClip.dataSize, sc.m_StreamedClip.data);
        sc.m_StreamedClip.curveCount = clip->m_StreamedClip.curveCount;
        sc.m_DenseClip.m_FrameCount = clip->m_DenseClip.m_FrameCount;
        sc.m_DenseClip.m_CurveCount = clip->m_DenseClip.m_CurveCount;
        sc.m_DenseClip.m_SampleRate = clip->m_DenseClip.m_SampleRate;
        sc.m_DenseClip.m_BeginTime = clip->m_DenseClip.m_BeginTime;
        Mirror(clip->m_DenseClip.m_SampleArray.Get(), clip->m_DenseClip.m_SampleArraySize, sc.m_DenseClip.m_SampleArray);
        Mirror(clip->m_ConstantClip.data.Get(), clip->m_ConstantClip.dataSize, sc.m_ConstantClip.data);
        if (const ValueArrayConstant* binding = clip->m_Binding.Get())
            Mirror(binding->m_ValueArray.Get(), binding->m_Count, sc.m_Binding.data.m_ValueArray);
    }
    s.m_StartTime = c.m_StartTime;
    s.m_StopTime = c.m_StopTime;
    s.m_OrientationOffsetY = c.m_OrientationOffsetY;
    s.m_Level = c.m_Level;
    s.m_CycleOffset = c.m_CycleOffset;
    s.m_AverageAngularSpeed = c.m_AverageAngularSpeed;
    s.m_IndexArray.assign(c.m_IndexArray, c.m_IndexArray + kMuscleCurveCount);
    Mirror(c.m_ValueArrayDelta.Get(), c.m_ValueArrayDeltaCount, s.m_ValueArrayDelta);
    s.m_Mirror = c.m_Mirror;
    s.m_LoopTime = c.m_LoopTime;
    s.m_LoopBlend = c.m_LoopBlend;
    s.m_LoopBlendOrientation = c.m_LoopBlendOrientation;
    s.m_LoopBlendPositionY = c.m_LoopBlendPositionY;
    s.m_LoopBlendPositionXZ = c.m_LoopBlendPositionXZ;
    s.m_KeepOriginalOrientation = c.m_KeepOriginalOrientation;
    s.m_KeepOriginalPositionY = c.m_KeepOriginalPositionY;
    s.m_KeepOriginalPositionXZ = c.m_KeepOriginalPositionXZ;
    s.m_HeightFromFeet = c.m_HeightFromFeet;
}

// Creates just what is missing and leaves existing records alone, so it can be called repeatedly.
// If the second allocation fails, the new Clip stays attached with a null binding, and a later
// call goes on from there.
bool EnsureClip(ClipMuscleConstant& c, memory::Allocator& alloc)
{
    if (c.m_Clip.IsNull())
    {
        void* block = alloc.Allocate(sizeof(Clip), 8);
        if (block == nullptr)
            return false;
        c.m_Clip.Set(new (block) Clip());
    }
    Clip& clip = *c.m_Clip;
    if (clip.m_Binding.IsNull())
    {
        void* block = alloc.Allocate(sizeof(ValueArrayConstant), 8);
        if (block == nullptr)
            return false;
        clip.m_Binding.Set(new (block) ValueArrayConstant());
    }
    return true;
}

int FromStored(const StoredClipMuscleConstant& s, ClipMuscleConstant& c, memory::Allocator& alloc)
{
    // Starts with no bits set; each failing step adds its own, so one result can report several
    // problems at once.
    int problems = kRebuildFine;
    In(s.m_DeltaPose, c.m_DeltaPose);
    c.m_StartX = In(s.m_StartX);
    c.m_LeftFootStartX = In(s.m_LeftFootStartX);
    c.m_RightFootStartX = In(s.m_RightFootStartX);
    c.m_AverageSpeed = In(s.m_AverageSpeed);
    c.m_StartTime = s.m_StartTime;
    c.m_StopTime = s.m_StopTime;
    c.m_OrientationOffsetY = s.m_OrientationOffsetY;
    c.m_Level = s.m_Level;
    c.m_CycleOffset = s.m_CycleOffset;
    c.m_AverageAngularSpeed = s.m_AverageAngularSpeed;
    CopyIn(s.m_IndexArray, c.m_IndexArray);
    if (!Rebuild(s.m_ValueArrayDelta, c.m_ValueArrayDeltaCount, c.m_ValueArrayDelta, alloc))
        problems |= kRebuildOutOfMemory;
    c.m_Mirror = s.m_Mirror;
    c.m_LoopTime = s.m_LoopTime;
    c.m_LoopBlend = s.m_LoopBlend;
    c.m_LoopBlendOrientation = s.m_LoopBlendOrientation;
    c.m_LoopBlendPositionY = s.m_LoopBlendPositionY;
    c.m_LoopBlendPositionXZ = s.m_LoopBlendPositionXZ;
    c.m_KeepOriginalOrientation = s.m_KeepOriginalOrientation;
    c.m_KeepOriginalPositionY = s.m_KeepOriginalPositionY;
    c.m_KeepOriginalPositionXZ = s.m_KeepOriginalPositionXZ;
    c.m_HeightFromFeet = s.m_HeightFromFeet;

    // Nothing below can be written without both records. The poses, times and flags above have
    // already been taken over when this returns.
    if (!EnsureClip(c, alloc))
        return problems | kRebuildOutOfMemory;
    Clip& clip = *c.m_Clip;
    const StoredClip& sc = s.m_Clip.data;
    const NumberArray<uint32_t>& words = sc.m_StreamedClip.data;
    // Every streamed curve needs a key of five words somewhere: a count past
    // that cannot be true (and would size the key cache from nothing).
    const bool countFits = sc.m_StreamedClip.curveCount <= words.size() / 5;
    // With 12 words, 12 / 5 = 2, so a count of 3 is refused. The count is tested first, and
    // CheckStreamedData does not run when it fails.
    if (countFits && CheckStreamedData(words.data(), uint32_t(words.size()), sc.m_StreamedClip.curveCount))
    {
        if (!Rebuild(words, clip.m_StreamedClip.dataSize, clip.m_StreamedClip.data, alloc))
            problems |= kRebuildOutOfMemory;
        // When words were stored but their storage could not be allocated, dataSize is 0 and the
        // curve count must drop to 0 with it. An empty word list passes the test above with a
        // count of 0 and keeps it.
        clip.m_StreamedClip.curveCount = clip.m_StreamedClip.dataSize != 0 || words.empty() ? sc.m_StreamedClip.curveCount : 0;
    }
    else
    {
        // A bad key would write outside the key cache: no streamed part.
        clip.m_StreamedClip.dataSize = 0;
        // Clears whatever the constant held before, so no earlier curves survive next to the
        // reported problem.
        clip.m_StreamedClip.data.Set(nullptr);
        clip.m_StreamedClip.curveCount = 0;
        problems |= kRebuildBadStreamedData;
    }
    clip.m_DenseClip.m_FrameCount = sc.m_DenseClip.m_FrameCount;
    clip.m_DenseClip.m_CurveCount = sc.m_DenseClip.m_CurveCount;
    clip.m_DenseClip.m_SampleRate = sc.m_DenseClip.m_SampleRate;
    clip.m_DenseClip.m_BeginTime = sc.m_DenseClip.m_BeginTime;
    if (!Rebuild(sc.m_DenseClip.m_SampleArray, clip.m_DenseClip.m_SampleArraySize, clip.m_DenseClip.m_SampleArray, alloc))
        problems |= kRebuildOutOfMemory;
    if (!Rebuild(sc.m_ConstantClip.data, clip.m_ConstantClip.dataSize, clip.m_ConstantClip.data, alloc))
        problems |= kRebuildOutOfMemory;

    // Value constants whose slot lies outside the values of their kind are
    // left out.
    const std::vector<StoredValueConstant>& values = sc.m_Binding.data.m_ValueArray;
    // One counter for each group KindOf can return; a new group there needs a larger array here.
    // Counting is a separate pass because an entry may refer to a slot whose group is completed
    // later in the list.
    uint32_t kindCount[6] = {};
    for (const StoredValueConstant& v : values)
        if (KindOf(v.m_Type) >= 0)
            ++kindCount[KindOf(v.m_Type)];
    std::vector<StoredValueConstant> kept;
    kept.reserve(values.size());
    for (const StoredValueConstant& v : values)
    {
        const int kind = KindOf(v.m_Type);
        // With two floats stored, float indices 0 and 1 pass and 2 is dropped. Types without a
        // group have no count to compare with and are kept as they are.
        if (kind >= 0 && v.m_Index >= kindCount[kind])
        {
            problems |= kRebuildBadValueConstant;
            continue;
        }
        kept.push_back(v);
    }
    ValueArrayConstant& binding = *clip.m_Binding;
    // Builds from the filtered list, so m_Count is the number of entries kept and can be lower
    // than the number stored.
    if (!Rebuild(kept, binding.m_Count, binding.m_ValueArray, alloc))
        problems |= kRebuildOutOfMemory;
    return problems;
}
} // namespace muscleclipstore
