/*
 * Flattens the graph of an avatar memory into one byte vector, then copies that vector into a
 * single allocated block. The Visit overloads walk each structure field by field, and VisitPointer
 * recurses into a pointee before the next field of its owner is written. The BlobWriter's stack of
 * frames remembers where each unfinished structure stands, so the walk can return to the owner
 * after a pointee. Because the block is read back as the same structures, each Visit has to write
 * its fields in declaration order and at their own alignment. Links are stored as relative
 * distances, which stay valid when the block is moved as a whole.
 */
#include "animator/gaitwork/StateBlob.h"
#include "animator/gaitwork/Controller.h"
#include <cstring>

namespace gaitwork
{
namespace
{
// Rounds up to the next multiple; a value already aligned is unchanged. With alignment 16, 20
// gives 35 / 16 * 16 = 32. The alignment must not be 0, as it is the divisor.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}
} // namespace

// Drops the output and the frames of an earlier run, so a writer can be used again.
void BlobWriter::Init(uint32_t flags)
{
    m_Flags = flags;
    m_Output.clear();
    m_Frames.clear();
    m_ReserveNext = true;
}

void BlobWriter::Reserve(size_t size, const void* source, size_t alignment)
{
    const size_t start = AlignUp(m_Output.size(), alignment);
    // Frames hold offsets into the output instead of pointers, since the resize below may move the
    // buffer while outer frames are still open.
    m_Frames.push_back(Frame{start, 0, source, size});
    m_Output.resize(start + size, 0);
    m_ReserveNext = false;
}

void BlobWriter::Align(size_t alignment)
{
    // Aligns the position relative to the frame's start. This gives an aligned output offset
    // because the start was itself aligned in Reserve, as long as the alignment asked for here
    // divides the frame's.
    Frame& frame = m_Frames.back();
    frame.written = AlignUp(frame.written, alignment);
}

void BlobWriter::Write(const void* data, size_t size, size_t alignment)
{
    Align(alignment);
    Frame& frame = m_Frames.back();
    // The position must stay inside the frame's reserved bytes: the copy does not compare it with
    // the frame's size.
    std::memcpy(m_Output.data() + frame.start + frame.written, data, size);
    frame.written += size;
}

void BlobWriter::BeginOffsetPtr(bool hasPointee, size_t alignment)
{
    // The distance is measured from the field itself, so the position is aligned before the
    // field's offset is taken.
    Align(8);
    Frame& frame = m_Frames.back();
    const size_t field = frame.start + frame.written;
    int64_t distance = 0;
    // Predicts where the next Reserve will start, so that Reserve must follow with the same
    // alignment and nothing may grow the output in between. With the field at 8, 100 bytes of
    // output and alignment 16, the pointee will start at 112 and the distance is 104.
    if (hasPointee)
        distance = int64_t(AlignUp(m_Output.size(), alignment)) - int64_t(field);
    std::memcpy(m_Output.data() + field, &distance, sizeof(distance));
    // The cached-pointer slot after the distance stays 0.
    frame.written += 16;
    m_ReserveNext = hasPointee;
}

// Closes the innermost frame. The owner's frame is on top again with its position just past the
// pointer field, ready for the next field.
void BlobWriter::Pop()
{
    m_Frames.pop_back();
}

namespace
{
// Scalars and inline vectors: written as they are at their own alignment.
template<class T>
void Visit(BlobWriter& w, const T& value)
{
    w.Write(&value, sizeof(T), alignof(T));
}

template<class T>
void VisitPointer(BlobWriter& w, const OffsetPtr<T>& pointer, uint32_t count);

template<class T>
void Visit(BlobWriter& w, const OffsetPtr<T>& element)
{
    VisitPointer(w, element, 1);
}

// These overloads must be declared ahead of the templates that call Visit. Otherwise the calls
// would settle on the generic Visit, which copies a structure's raw bytes, including offset
// pointers whose distances are wrong at the new place.
void Visit(BlobWriter& w, const ValueArray& v);
void Visit(BlobWriter& w, const HumanGoal& v);
void Visit(BlobWriter& w, const HandPose& v);
void Visit(BlobWriter& w, const ValueArrayMask& v);
void Visit(BlobWriter& w, const RootMotionRecord& v);
void Visit(BlobWriter& w, const HumanPose& v);
void Visit(BlobWriter& w, const BlendingState& v);
void Visit(BlobWriter& w, const StateMachineMemory& v);
void Visit(BlobWriter& w, const ControllerMemory& v);

// An offset pointer and, when it has a pointee, count elements reserved at
// the end of the output and written depth-first before the next field. An
// empty array is written as a null pointer.
template<class T>
void VisitPointer(BlobWriter& w, const OffsetPtr<T>& pointer, uint32_t count)
{
    const T* source = pointer.Get();
    const bool has = source != nullptr && count > 0;
    w.BeginOffsetPtr(has, alignof(T));
    if (!has)
        return;
    // Uses the alignment given to BeginOffsetPtr, which makes the start equal to the distance just
    // written.
    w.Reserve(sizeof(T) * count, source, alignof(T));
    for (uint32_t i = 0; i < count; ++i)
    {
        // Each element starts at its own slot, past the previous one's tail padding.
        w.Align(alignof(T));
        // An element that holds pointers appends its pointees behind the whole array, so the
        // elements themselves stay contiguous.
        Visit(w, source[i]);
    }
    w.Pop();
}

// For arrays stored inside the structure: no new frame is opened, and the elements go into the
// owner's frame one after another.
template<class T, size_t N>
void VisitInline(BlobWriter& w, const T (&array)[N])
{
    for (size_t i = 0; i < N; ++i)
    {
        w.Align(alignof(T));
        Visit(w, array[i]);
    }
}

// Shared by value arrays and their masks, which have the same member names. Each count is written
// just before the pointer whose length it gives.
template<class A>
void VisitParts(BlobWriter& w, const A& v)
{
    Visit(w, v.m_BoolCount);
    VisitPointer(w, v.m_BoolValues, v.m_BoolCount);
    Visit(w, v.m_IntCount);
    VisitPointer(w, v.m_IntValues, v.m_IntCount);
    Visit(w, v.m_FloatCount);
    VisitPointer(w, v.m_FloatValues, v.m_FloatCount);
    Visit(w, v.m_PositionCount);
    VisitPointer(w, v.m_PositionValues, v.m_PositionCount);
    Visit(w, v.m_QuaternionCount);
    VisitPointer(w, v.m_QuaternionValues, v.m_QuaternionCount);
    Visit(w, v.m_ScaleCount);
    VisitPointer(w, v.m_ScaleValues, v.m_ScaleCount);
}

void Visit(BlobWriter& w, const ValueArray& v)
{
    VisitParts(w, v);
}

void Visit(BlobWriter& w, const ValueArrayMask& v)
{
    VisitParts(w, v);
}

void Visit(BlobWriter& w, const RootMotionRecord& v)
{
    Visit(w, v.m_DeltaTime);
    Visit(w, v.m_Velocity);
    Visit(w, v.m_AngularVelocity);
    Visit(w, v.m_PrevMotionX);
    Visit(w, v.m_MotionX);
    Visit(w, v.m_MotionStartX);
    Visit(w, v.m_MotionStopX);
    Visit(w, v.m_PrevRootX);
    Visit(w, v.m_PrevLeftFootX);
    Visit(w, v.m_PrevRightFootX);
    Visit(w, v.m_TargetX);
    Visit(w, v.m_GravityWeight);
    Visit(w, v.m_PivotXZWeight);
}

void Visit(BlobWriter& w, const HumanGoal& v)
{
    Visit(w, v.m_X);
    Visit(w, v.m_WeightT);
    Visit(w, v.m_WeightR);
    Visit(w, v.m_HintT);
    Visit(w, v.m_HintWeightT);
}

void Visit(BlobWriter& w, const HandPose& v)
{
    Visit(w, v.m_GrabX);
    VisitInline(w, v.m_DoFArray);
    Visit(w, v.m_Override);
    Visit(w, v.m_CloseOpen);
    Visit(w, v.m_InOut);
    Visit(w, v.m_Grab);
}

void Visit(BlobWriter& w, const HumanPose& v)
{
    Visit(w, v.m_RootX);
    Visit(w, v.m_LookAtPosition);
    Visit(w, v.m_LookAtWeight);
    VisitInline(w, v.m_GoalArray);
    // The fields of a nested structure go straight into this frame, so its start has to be aligned
    // here; its first field alone need not carry the structure's full alignment.
    w.Align(alignof(HandPose));
    Visit(w, v.m_LeftHandPose);
    w.Align(alignof(HandPose));
    Visit(w, v.m_RightHandPose);
    VisitInline(w, v.m_DoFArray);
}

void Visit(BlobWriter& w, const BlendingState& v)
{
    VisitPointer(w, v.m_DynamicValuesBlending, 1);
    VisitPointer(w, v.m_DynamicValuesBlendingMask, 1);
    VisitPointer(w, v.m_MotionBlending, 1);
    VisitPointer(w, v.m_HumanPoseBlending, 1);
    Visit(w, v.m_BlendFactor);
}

void Visit(BlobWriter& w, const StateMachineMemory& v)
{
    Visit(w, v.m_MotionSetCount);
    VisitPointer(w, v.m_MotionSetAutoWeightArray, v.m_MotionSetCount);
    Visit(w, v.m_CurrentStateIndex);
    Visit(w, v.m_NextStateIndex);
    Visit(w, v.m_ExitStateIndex);
    Visit(w, v.m_TransitionIndex);
    Visit(w, v.m_TransitionSourceStateIndex);
    Visit(w, v.m_TransitionType);
    Visit(w, v.m_CurrentStatePreviousTime);
    Visit(w, v.m_NextStatePreviousTime);
    Visit(w, v.m_CurrentStateDuration);
    Visit(w, v.m_NextStateDuration);
    Visit(w, v.m_ExitStateDuration);
    Visit(w, v.m_TransitionStartTime);
    Visit(w, v.m_TransitionTime);
    Visit(w, v.m_TransitionDuration);
    Visit(w, v.m_TransitionOffset);
    Visit(w, v.m_InInterruptedTransition);
    Visit(w, v.m_InTransition);
    Visit(w, v.m_InDynamicTransition);
    Visit(w, v.m_ActiveGotoState);
    Visit(w, v.m_FixedTransition);
}

void Visit(BlobWriter& w, const ControllerMemory& v)
{
    Visit(w, v.m_StateMachineCount);
    VisitPointer(w, v.m_StateMachineMemory, v.m_StateMachineCount);
    Visit(w, v.m_LayerCount);
    // One layer count gives the length of this array and of the two after it.
    VisitPointer(w, v.m_InteruptedTransitionsBlendingStateArray, v.m_LayerCount);
    VisitPointer(w, v.m_BlendingStateArray, v.m_LayerCount);
    VisitPointer(w, v.m_LayerWeights, v.m_LayerCount);
    VisitPointer(w, v.m_Values, 1);
    Visit(w, v.m_FirstEval);
}

void Visit(BlobWriter& w, const AvatarMemory& v)
{
    VisitPointer(w, v.m_ControllerMemory, 1);
    Visit(w, v.m_AvatarX);
    Visit(w, v.m_LeftFootX);
    Visit(w, v.m_RightFootX);
    Visit(w, v.m_Pivot);
    Visit(w, v.m_PivotWeight);
    Visit(w, v.m_FirstEval);
    Visit(w, v.m_SkeletonPoseOutputReady);
}
} // namespace

AvatarMemory* CopyAvatarMemoryBlob(const AvatarMemory& state, memory::Allocator& alloc, size_t& outSize)
{
    BlobWriter writer;
    writer.Init(0);
    // The first frame starts at offset 0, which is why the finished block can be returned as an
    // AvatarMemory.
    writer.Reserve(sizeof(AvatarMemory), &state, 16);
    writer.Align(16);
    Visit(writer, state);
    writer.Pop();
    const std::vector<uint8_t>& output = writer.GetOutput();
    // Set before the allocation so that the caller learns the size needed even when null is
    // returned.
    outSize = output.size();
    void* block = alloc.Allocate(output.size(), 16);
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, output.data(), output.size());
    return static_cast<AvatarMemory*>(block);
}
} // namespace gaitwork
