// The Animator's run-time state copied into one block, the recorder's ring
// of copies, seeking and playback.
#include "AnimatorTestSupport.h"
#include "animator/gaitwork/StateBlob.h"
#include "tests/support/LogCapture.h"
#include <cstring>

using namespace animatortest;
using namespace gaitwork;

namespace
{
// Each test steps a small generic Animator with Frame, then copies its AvatarMemory or lets the
// recorder keep copies and checks what a copy, a seek or a playback frame gives back. The binding
// set is the shared state: avatarMemory is the live state, and memorySize is above zero once that
// state is one block, as after MakeStateSingleBlock or a seek. A recorder needs SetCapacity before
// it can store frames. Frame times are sums of speed times delta and begin at 0 with the first
// recorded frame.
class RecordingTest : public AnimatorTest
{
protected:
    RigDesc Moving()
    {
        RigDesc desc;
        desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}};
        // State time counts in clip lengths, so 0.1 s at speed 1 moves it by 0.1 / 100 = 0.001 and
        // the short runs here stay far from the clip's end.
        desc.clipLength = 100.0f;
        return desc;
    }
    Animator& Make(RuntimeAnimatorController& controller)
    {
        Quarn::GameObject& skier = MakeObject("Skier");
        MakeObject("A", &TransformOf(skier));
        Animator& animator = AddAnimator(skier);
        // The child object and the controller are in place before AfterLoad, because the tests use
        // the binding set as soon as this helper returns.
        animator.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
        animator.AfterLoad(0);
        return animator;
    }
    static float OutputX(Animator& animator)
    {
        // Reads the evaluated value of the single animated transform from the output buffer, not
        // from the scene's Transform.
        return animator.GetBindingSet().output->m_DynamicValuesOutput->m_PositionValues.Get()[0].x;
    }
    static float StateTime(const AvatarMemory& memory)
    {
        return memory.m_ControllerMemory->m_StateMachineMemory[0]->m_CurrentStatePreviousTime;
    }
    memory::GaitworkAllocator m_Heap{kMemAnimation};
};
} // namespace

TEST(StateBlob, ZeroLayersAndNullPointeesWriteDistanceZeroAndReserveNothing)
{
    AvatarMemory avatar;
    ControllerMemory controller;
    // A value other than zero shows below that the controller's plain fields are copied, not just
    // cleared.
    controller.m_FirstEval = 2;
    avatar.m_ControllerMemory = &controller;
    memory::GaitworkAllocator heap(kMemAnimation);
    size_t size = 0;
    AvatarMemory* copy = CopyAvatarMemoryBlob(avatar, heap, size);
    ASSERT_NE(copy, nullptr);
    // Two structs and nothing more: the empty arrays take no space in the block.
    EXPECT_EQ(size, sizeof(AvatarMemory) + sizeof(ControllerMemory));
    const ControllerMemory* copied = copy->m_ControllerMemory.Get();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(copied) - reinterpret_cast<const uint8_t*>(copy), ptrdiff_t(sizeof(AvatarMemory)));
    EXPECT_EQ(copied->m_StateMachineMemory.GetOffset(), 0);
    EXPECT_EQ(copied->m_InteruptedTransitionsBlendingStateArray.GetOffset(), 0);
    EXPECT_EQ(copied->m_BlendingStateArray.GetOffset(), 0);
    EXPECT_EQ(copied->m_LayerWeights.GetOffset(), 0);
    EXPECT_EQ(copied->m_Values.GetOffset(), 0);
    EXPECT_EQ(copied->m_FirstEval, 2);
    // The pointer caches are written as 0.
    uint64_t cache = 1;
    // The variable starts as 1, so a 0 can come only from the copied bytes. An address left in a
    // cache would also make two copies of one state differ.
    std::memcpy(&cache, reinterpret_cast<const uint8_t*>(copy) + 8, 8);
    EXPECT_EQ(cache, 0u);
    heap.Deallocate(copy);
}

TEST_F(RecordingTest, AStateCopiesToTheSameBytesAndTooSmallABlockReportsTheSizeNeeded)
{
    RigAsset asset(Moving());
    Animator& animator = Make(MakeController(asset));
    Frame(0.1);
    Frame(0.1);
    const AvatarMemory& state = *animator.GetBindingSet().avatarMemory;
    size_t size = 0, again = 0;
    AvatarMemory* a = CopyAvatarMemoryBlob(state, m_Heap, size);
    AvatarMemory* b = CopyAvatarMemoryBlob(state, m_Heap, again);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(size, again);
    // The two blocks lie at different addresses, so equal bytes mean that no absolute address was
    // written and that the padding is the same in both.
    EXPECT_EQ(std::memcmp(a, b, size), 0);
    // A generic blending state has no human pose: distance 0.
    const BlendingState& blending = a->m_ControllerMemory->m_BlendingStateArray[0];
    EXPECT_EQ(blending.m_HumanPoseBlending.GetOffset(), 0);
    EXPECT_FALSE(blending.m_DynamicValuesBlending.IsNull());
    EXPECT_FLOAT_EQ(StateTime(*a), StateTime(state));
    EXPECT_GT(StateTime(*a), 0.0f);

    std::vector<uint8_t> place(size + 16);
    // Rounds up to the next multiple of 16. An address with remainder 8 skips 8 bytes; with
    // remainder 0 the outer modulo turns 16 into 0. At most 15 bytes are skipped, so size bytes
    // still fit in the size + 16 reserved.
    uint8_t* aligned = place.data() + (16 - reinterpret_cast<uintptr_t>(place.data()) % 16) % 16;
    {
        // One byte short: the copy fails with null but still reports the full size, so a caller
        // can allocate that much and call again.
        memory::InPlaceAllocator small(aligned, size - 1);
        size_t needed = 0;
        EXPECT_EQ(CopyAvatarMemoryBlob(state, small, needed), nullptr);
        EXPECT_EQ(needed, size);
    }
    {
        // An exact fit succeeds and starts at the first byte of the given memory, with the same
        // bytes as the heap copies.
        memory::InPlaceAllocator exact(aligned, size);
        size_t needed = 0;
        EXPECT_EQ(static_cast<void*>(CopyAvatarMemoryBlob(state, exact, needed)), static_cast<void*>(aligned));
        EXPECT_EQ(std::memcmp(aligned, a, size), 0);
    }
    m_Heap.Deallocate(a);
    m_Heap.Deallocate(b);
}

TEST_F(RecordingTest, AStateMovedAsBytesEvaluatesLikeTheOriginal)
{
    RigAsset asset(Moving());
    RuntimeAnimatorController& controller = MakeController(asset);
    Animator& moved = Make(controller);
    // The twin shares the controller and gets the same frames, so it shows what the moved state
    // should evaluate to.
    Animator& twin = Make(controller);
    Frame(0.1);
    Frame(0.1);
    // A plain memcpy can move the state only when all of it lies in one block of memorySize bytes.
    moved.MakeStateSingleBlock();
    AnimatorBindingSet& set = moved.GetBindingSet();
    ASSERT_GT(set.memorySize, 0u);
    void* elsewhere = m_Heap.Allocate(set.memorySize, 16);
    std::memcpy(elsewhere, set.avatarMemory, set.memorySize);
    // The old block is released before the next frame, so the evaluation has to work from the new
    // address alone. The set then holds the new block, and memorySize stays right because the size
    // is unchanged.
    m_Heap.Deallocate(set.avatarMemory);
    set.avatarMemory = static_cast<AvatarMemory*>(elsewhere);
    for (int i = 0; i < 3; ++i)
    {
        Frame(0.1);
        EXPECT_FLOAT_EQ(OutputX(moved), OutputX(twin)) << i;
        EXPECT_FLOAT_EQ(StateTime(*set.avatarMemory), StateTime(*twin.GetBindingSet().avatarMemory));
    }
    EXPECT_GT(OutputX(moved), 0.0f);
}

TEST_F(RecordingTest, ARingOfThreeKeepsTheLastThreeOfFiveFrames)
{
    RigAsset asset(Moving());
    Animator& animator = Make(MakeController(asset));
    Frame(0.1);
    AvatarPlayback recorder;
    recorder.SetCapacity(3);
    for (int i = 0; i < 5; ++i)
        recorder.RecordFrame(*animator.GetBindingSet().avatarMemory, 0.25f);
    // The five frames get the times 0, 0.25, 0.5, 0.75 and 1.0 and go to slots 0, 1, 2, 0, 1. The
    // oldest one left is therefore in slot 2 and the newest in slot 1.
    EXPECT_EQ(recorder.GetFirstIndex(), 2);
    EXPECT_EQ(recorder.GetLastIndex(), 1);
    EXPECT_EQ(recorder.GetCurrentIndex(), 1);
    ASSERT_EQ(recorder.GetFrames().size(), 3u);
    EXPECT_FLOAT_EQ(recorder.GetFrames()[2].time, 0.5f);
    EXPECT_FLOAT_EQ(recorder.GetFrames()[0].time, 0.75f);
    EXPECT_FLOAT_EQ(recorder.GetFrames()[1].time, 1.0f);
    float time = 0.0f;
    // Finds the latest frame at or before the time: 0.8 lies between 0.75 and 1.0 and gives 0.75.
    // The search also makes that frame the current one.
    EXPECT_EQ(recorder.FindFrame(0.8f, time), recorder.GetFrames()[0].state);
    EXPECT_FLOAT_EQ(time, 0.75f);
    EXPECT_FLOAT_EQ(recorder.CurrentFrameTime(), 0.75f);
    // Times outside the recorded range clamp to its ends: 0.1 gives the oldest frame, at 0.5, and
    // 9.0 the newest, at 1.0.
    EXPECT_EQ(recorder.FindFrame(0.1f, time), recorder.GetFrames()[2].state);
    EXPECT_EQ(recorder.FindFrame(9.0f, time), recorder.GetFrames()[1].state);
}

TEST_F(RecordingTest, RecordingSeekingRewindingAndPlayback)
{
    RigAsset asset(Moving());
    Animator& animator = Make(MakeController(asset));
    // With capacity 0 the recorder still stores frames, and all four recorded below are kept.
    animator.GetRecorder().SetCapacity(0);
    animator.SetRecorderMode(Animator::kRecorderRecording);
    animator.m_Speed = 2.0f;
    for (int i = 0; i < 4; ++i)
        Frame(0.1);
    const AvatarPlayback& recorder = animator.GetRecorder();
    ASSERT_EQ(recorder.GetFrames().size(), 4u);
    EXPECT_FLOAT_EQ(recorder.GetFrames()[3].time, 0.6f) << "speed x delta per frame";
    const float firstStateTime = StateTime(*recorder.GetFrames()[0].state);
    const float lastStateTime = StateTime(*recorder.GetFrames()[3].state);
    ASSERT_LT(firstStateTime, lastStateTime);

    struct Case
    {
        float t;
        int frame;
        // Frames lie at 0, 0.2, 0.4 and 0.6. The remainder is the wanted time less the frame's
        // time: 0.3 - 0.2 = 0.1, 2.0 - 0.6 = 1.4, and -0.5 - 0 = -0.5 before the first frame.
        float remainder;
    } cases[] = {{-0.5f, 0, -0.5f}, {0.3f, 1, 0.1f}, {2.0f, 3, 1.4f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        animator.SeekPlayback(c.t);
        EXPECT_EQ(recorder.GetCurrentIndex(), c.frame);
        EXPECT_NEAR(animator.GetPlaybackRemainder(), c.remainder, 1e-5f);
        EXPECT_FLOAT_EQ(animator.GetPlaybackTime(), c.t);
        EXPECT_FLOAT_EQ(StateTime(*animator.GetBindingSet().avatarMemory),
                        StateTime(*recorder.GetFrames()[size_t(c.frame)].state));
        EXPECT_GT(animator.GetBindingSet().memorySize, 0u);
    }

    // A negative speed while recording seeks backwards instead of evaluating
    // forwards, and records nothing.
    animator.SeekPlayback(0.6f);
    // A frame now moves the playback time by -2 * 0.1 = -0.2: from 0.6 to 0.4, which is frame 2,
    // then to 0.2, which is frame 1.
    animator.m_Speed = -2.0f;
    Frame(0.1);
    EXPECT_EQ(recorder.GetCurrentIndex(), 2);
    EXPECT_EQ(recorder.GetFrames().size(), 4u);
    Frame(0.1);
    EXPECT_EQ(recorder.GetCurrentIndex(), 1);

    // Playback: the remainder is the next delta, then 0.
    animator.m_Speed = 1.0f;
    animator.SetRecorderMode(Animator::kRecorderPlayback);
    // Lands on the frame at 0.4 with 0.05 left over, which the next evaluation uses up in place of
    // the 0.1 s of real time.
    animator.SeekPlayback(0.45f);
    const float before = StateTime(*animator.GetBindingSet().avatarMemory);
    Frame(0.1);
    EXPECT_NEAR(animator.GetBindingSet().input->m_DeltaTime, 0.05f, 1e-5f);
    EXPECT_NEAR(StateTime(*animator.GetBindingSet().avatarMemory) - before, 0.05f / 100.0f, 1e-5f);
    Frame(0.1);
    EXPECT_EQ(animator.GetBindingSet().input->m_DeltaTime, 0.0f);
    EXPECT_EQ(recorder.GetFrames().size(), 4u);
}

TEST_F(RecordingTest, WithoutPreparedStorageEachRecordingAttemptLogsAndRecordsNothing)
{
    RigAsset asset(Moving());
    Animator& animator = Make(MakeController(asset));
    // SetCapacity is not called here, which is the one difference from the recording test above.
    animator.SetRecorderMode(Animator::kRecorderRecording);
    LogCapture log;
    Frame(0.1);
    Frame(0.1);
    int failures = 0;
    for (const LogCapture::Report& report : log.reports)
        if (report.message == "Could not record Animator. Frame allocation has failed.")
            ++failures;
    EXPECT_EQ(failures, 2);
    EXPECT_EQ(animator.GetRecorder().GetFirstIndex(), -1);
    EXPECT_TRUE(animator.GetRecorder().GetFrames().empty());
    // A seek without frames zeroes the playback time and remainder.
    animator.SeekPlayback(1.0f);
    EXPECT_EQ(animator.GetPlaybackTime(), 0.0f);
    EXPECT_EQ(animator.GetPlaybackRemainder(), 0.0f);
    // Still 0, so the failed seek did not put a restored block in place of the live state.
    EXPECT_EQ(animator.GetBindingSet().memorySize, 0u);
}

TEST_F(RecordingTest, InPlaybackTheTransformComesFromTheRestoredState)
{
    RigAsset asset(Moving());
    Animator& animator = Make(MakeController(asset));
    animator.m_ApplyRootMotion = true;
    Transform& skier = TransformOf(animator.GetGameObject());
    Frame(0.1);
    animator.GetRecorder().SetCapacity(2);
    // The position is written straight into the state and recorded, so 4 can come back later only
    // through the recorded copy.
    animator.GetBindingSet().avatarMemory->m_AvatarX.t = float4(4, 0, 0, 0);
    animator.GetRecorder().RecordFrame(*animator.GetBindingSet().avatarMemory, 0.0f);
    // Moved away (which the state follows), then the recorded state restored.
    skier.SetPosition(Vector3f(1, 0, 0));
    ASSERT_FLOAT_EQ(animator.GetBindingSet().avatarMemory->m_AvatarX.t.x, 1.0f);
    animator.SetRecorderMode(Animator::kRecorderPlayback);
    // The single frame has time 0, so the remainder is 0 and the next frame adds no motion to the
    // restored position.
    animator.SeekPlayback(0.0f);
    Frame(0.1);
    EXPECT_FLOAT_EQ(skier.GetPosition().x, 4.0f);
    EXPECT_FLOAT_EQ(animator.GetBindingSet().avatarMemory->m_AvatarX.t.x, 4.0f);
}
