// The animator manager's update pass: deltas, culling, the immediate update
// of an Animator that becomes visible, the job array and the worker threads.
#include "AnimatorTestSupport.h"
#include "animation/AnimationBindingCache.h"
#include "core/threads/JobScheduler.h"
#include "core/threads/ThreadID.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "render/mesh/MeshRenderer.h"
#include <atomic>
#include <mutex>
#include <set>

using namespace animatortest;
using gaitwork::float4;

namespace
{
class UpdatePassTest : public AnimatorTest
{
protected:
    // A's x starts at 0 and grows by 1 per second, so a 0.1 s frame moves it by 0.1. The 100 s
    // clip is far longer than the few frames a test runs, so x does not wrap and tests can compare
    // positions with a plain greater-than.
    RigDesc Moving()
    {
        RigDesc desc;
        desc.transforms = {{"A", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}};
        desc.clipLength = 100.0f;
        return desc;
    }
    // An Animator on a new "Skier" with child "A" (and a renderer on A when asked).
    Animator& Make(RuntimeAnimatorController& controller, bool renderer = false, int cullingMode = 0)
    {
        Quarn::GameObject& skier = MakeObject("Skier");
        Quarn::GameObject& a = MakeObject("A", &TransformOf(skier));
        if (renderer)
            m_Renderer = static_cast<Renderer*>(::AddComponent(a, ClassID::MeshRenderer, nullptr, nullptr, nullptr));
        // Each call overwrites m_A, so a test that needs the child of an earlier Animator must
        // copy the pointer before calling Make again.
        m_A = &TransformOf(a);
        Animator& animator = AddAnimator(skier);
        animator.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
        animator.m_CullingMode = cullingMode;
        // Controller and culling mode are written straight into the fields, so AfterLoad runs last
        // in order to find both in place.
        animator.AfterLoad(0);
        return animator;
    }
    Transform* m_A = nullptr;
    // Changes only when Make is asked for a renderer; otherwise it keeps the value of an earlier
    // call.
    Renderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(UpdatePassTest, TheFourStepsAreInstalledAndRemovedWithTheClass)
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (int slot = 2; slot <= 5; ++slot)
        EXPECT_NE(loop.slots[slot], nullptr) << slot;
    Animator::CleanupClass();
    for (int slot = 2; slot <= 5; ++slot)
        EXPECT_EQ(loop.slots[slot], nullptr) << slot;
    EXPECT_EQ(AnimatorManager::Get(), nullptr);
    // Puts the class state back, so that TearDown does not meet an Animator class that has already
    // been cleaned up.
    Animator::InitializeClass();
}

TEST_F(UpdatePassTest, UnscaledAnimatorsRunWhileTheGameIsPausedByTimeScale)
{
    RigAsset asset(Moving());
    RuntimeAnimatorController& controller = MakeController(asset);
    Animator& unscaled = Make(controller);
    Transform* unscaledA = m_A;
    unscaled.m_UpdateMode = Animator::kUpdateUnscaled;
    Animator& scaled = Make(controller);
    Transform* scaledA = m_A;
    Frame(0.1);
    Frame(0.1);
    const float unscaledBefore = unscaledA->GetLocalPosition().x;
    const float scaledBefore = scaledA->GetLocalPosition().x;
    EXPECT_GT(unscaledBefore, 0.0f);
    m_Time->SetTimeScale(0.0f);
    Frame(0.1);
    EXPECT_EQ(m_Time->GetDeltaTime(), 0.0f);
    // The scaled delta is 0 here, yet the pass must still be allowed to run, or the unscaled
    // Animator would stop together with the scaled one.
    EXPECT_TRUE(AnimatorManager::CanUpdate());
    EXPECT_NEAR(unscaledA->GetLocalPosition().x - unscaledBefore, 0.1f, 1e-4f);
    // The comparison is exact because a delta of 0 must leave the evaluated time, and with it the
    // position, unchanged.
    EXPECT_EQ(scaledA->GetLocalPosition().x, scaledBefore);
    (void)scaled;
}

TEST_F(UpdatePassTest, CulledAnimatorsSkipTheirStepsWhileInvisibleAndUpdateAtOnceWhenSeen)
{
    RigAsset asset(Moving());
    RuntimeAnimatorController& controller = MakeController(asset);
    for (int mode : {1, 2})
    {
        SCOPED_TRACE(mode);
        Animator& animator = Make(controller, true, mode);
        // The renderer reports that it is not seen.
        Animator::OnRendererEvent(&animator, m_Renderer, 1);
        ASSERT_FALSE(animator.IsVisible());
        gaitwork::ControllerMemory* memory = animator.GetBindingSet().avatarMemory->m_ControllerMemory.Get();
        // The first evaluation runs the controller, but nothing is written.
        Frame(0.1);
        EXPECT_EQ(memory->m_FirstEval, 2);
        EXPECT_EQ(m_A->GetLocalPosition().x, 0.0f);
        // While the Animator is invisible its transform stays at 0, so progress can only be seen
        // in the evaluated position held in the output buffer.
        const float evaluated = animator.GetBindingSet().output->m_DynamicValuesOutput->m_PositionValues.Get()[0].x;
        // After it, mode 2 stops evaluating, mode 1 keeps evaluating.
        animator.GetBindingSet().avatarMemory->m_FirstEval = false;
        Frame(0.1);
        const float later = animator.GetBindingSet().output->m_DynamicValuesOutput->m_PositionValues.Get()[0].x;
        // Both modes skip the transform write, but they differ in evaluation: mode 2 leaves the
        // buffer as it was, while mode 1 advances it by another frame.
        if (mode == 2)
            EXPECT_EQ(later, evaluated);
        else
            EXPECT_GT(later, evaluated);
        EXPECT_EQ(m_A->GetLocalPosition().x, 0.0f);
        // Seen by a camera: updated at once, before the next frame.
        Animator::OnRendererEvent(&animator, m_Renderer, 0);
        EXPECT_TRUE(animator.IsVisible());
        EXPECT_GT(m_A->GetLocalPosition().x, 0.0f);
        // Removes this round's objects before the next mode builds its own; memory, m_A and
        // m_Renderer must not be used past this point.
        DestroyObjectWithChecks(animator.GetGameObjectPtr(), true);
    }
}

TEST_F(UpdatePassTest, APassOverManyAnimatorsTakesItsJobArrayFromTheHeap)
{
    RigAsset asset(Moving());
    RuntimeAnimatorController& controller = MakeController(asset);
    for (int i = 0; i < 124; ++i)
        Make(controller);
    // The counter is a running total that may already be above zero, so the checks compare against
    // this starting value.
    const int before = AnimatorManager::GetHeapJobArrayCount();
    Frame(0.1);
    EXPECT_EQ(AnimatorManager::GetHeapJobArrayCount(), before) << "124 animators fit on the stack";
    for (int i = 0; i < 76; ++i)
        Make(controller);
    Frame(0.1);
    // 124 + 76 gives 200 Animators. Frame runs two passes, controller and output, and each takes
    // one heap array, hence the 2.
    EXPECT_EQ(AnimatorManager::GetHeapJobArrayCount(), before + 2) << "one heap array per pass of 200";
    EXPECT_GT(m_A->GetLocalPosition().x, 0.0f);
}

namespace
{
// A custom float binding that records the threads it is written from.
class ThreadRecordingBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override
    {
        // Should writes ever leave the main thread, several workers could insert at once. The lock
        // keeps the set intact, so the test then fails on its contents and not through a data
        // race.
        std::lock_guard<std::mutex> lock(m_Mutex);
        threads.insert(GetCurrentThreadID());
    }
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string&, bool, GenericBinding&) const override { return false; }
    int Bind(Object*, const GenericBinding&, BoundCurve&) const override { return 100002; }
    mutable std::set<ThreadID> threads;

private:
    mutable std::mutex m_Mutex;
};
} // namespace

// With workers, the property writes stay on the main thread while nested
// Animators (sharing transforms) are written one after the other.
TEST_F(UpdatePassTest, PropertyWritesRunOnTheMainThreadAndNestedAnimatorsStillAnimate)
{
    // A local object, so the scheduler is destroyed however the test body ends. Being declared
    // first it is destroyed last, after the binding and the asset that jobs may use.
    struct Workers
    {
        Workers() { CreateJobScheduler(3); }
        ~Workers() { DestroyJobScheduler(); }
    } workers;
    ThreadRecordingBinding binding;
    // The curve description below carries the same class and the same 21, which routes its float
    // writes to this binding.
    GetAnimationBindingCache()->AddBinding(ClassID::Renderer, 21, &binding);
    RigDesc desc = Moving();
    desc.floats = {{"A", ClassID::Renderer, "material._Glow", 1.0f, 1.0f, 21}};
    RigAsset asset(desc);
    RuntimeAnimatorController& controller = MakeController(asset);
    std::vector<Transform*> moved;
    for (int i = 0; i < 8; ++i)
    {
        Make(controller, true);
        moved.push_back(m_A);
    }
    // An Animator below another one's object.
    Quarn::GameObject& inner = MakeObject("Inner", moved[0]);
    // The child is again called "A", so the shared controller's path resolves below Inner just as
    // it does below a Skier.
    Quarn::GameObject& innerA = MakeObject("A", &TransformOf(inner));
    Animator& nested = AddAnimator(inner);
    nested.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    nested.AfterLoad(0);
    for (int frame = 0; frame < 3; ++frame)
        Frame(0.1);
    for (Transform* a : moved)
        EXPECT_GT(a->GetLocalPosition().x, 0.0f);
    EXPECT_GT(TransformOf(innerA).GetLocalPosition().x, 0.0f);
    // Comparing the whole set also catches a binding that was never written to, since the set
    // would then be empty.
    EXPECT_EQ(binding.threads, (std::set<ThreadID>{GetMainThreadID()}));
    // The cache was given the address of a local variable, so the entry has to be cleared before
    // the binding goes out of scope.
    GetAnimationBindingCache()->AddBinding(ClassID::Renderer, 21, nullptr);
}
