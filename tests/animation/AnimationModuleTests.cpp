// The animation module in the engine's start-up and frame loop: its module
// entries and interface object, the player-loop slots and network provider
// of the Animation class, the fixed and frame update lists, and the network
// state records.
#include "AnimationTestSupport.h"
#include "animation/AnimationModule.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "animator/Animator.h"
#include "animator/GaitworkAnimation.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "playerservices/ModuleInterfaces.h"
#include "tests/serialize/SerializeTestSupport.h"
#include <cmath>
#include <cstring>
#include <limits>

using animtest::AnimationTest;

namespace
{
class AnimationModuleTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Time = &InstallTimeManager();
    }

    Animation* MakeComponent(const char* name, std::initializer_list<AnimationClip*> clips, bool physics = false)
    {
        Quarn::GameObject& owner = CreateGameObjectWithComponents(name, "Transform", "Animation", nullptr);
        Animation* animation = owner.QueryComponent<Animation>();
        animation->m_AnimatePhysics = physics;
        for (AnimationClip* clip : clips)
            animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        owner.Activate();
        return animation;
    }

    TimeManager* m_Time = nullptr;
};

// The three entries go to the first free entries of groups 0, 1 and 2; the
// start publishes the interface object and the clean-up destroys and clears it.
TEST_F(AnimationModuleTest, TheModuleFillsTheFirstFreeEntriesAndOwnsTheInterfaceObject)
{
    ModuleCallbackTable& table = GetModuleCallbackTable();
    const ModuleCallbackTable saved = table;
    table = ModuleCallbackTable();
    ModuleCallback taken = &AnimationModule::EmptyStep;
    table.Group(kModuleStartupGroup)[0] = taken;
    RegisterModule_Animation();
    EXPECT_EQ(table.Group(kModuleStartupGroup)[1], &AnimationModule::Initialize);
    EXPECT_EQ(table.Group(kModuleSecondStartupGroup)[0], &AnimationModule::EmptyStep);
    EXPECT_EQ(table.Group(kModuleCleanupGroup)[0], &AnimationModule::Cleanup);
    EXPECT_EQ(table.Group(kModuleAfterStaticInitGroup)[0], nullptr);
    table = saved;

    ASSERT_EQ(GetIAnimation(), nullptr);
    AnimationModule::Initialize();
    IAnimation* animation = GetIAnimation();
    ASSERT_NE(dynamic_cast<GaitworkAnimation*>(animation), nullptr);
    EXPECT_EQ(GetAnimatedPoseJobFunction(), &Animator::ComputeAnimatedPose);
    AnimationModule::Cleanup();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetAnimatedPoseJobFunction(), nullptr);
}

// Class initialisation installs slots 13 and 14 and the network provider;
// class clean-up takes them away again.
TEST_F(AnimationModuleTest, TheClassInstallsTheLoopSlotsAndTheProvider)
{
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    EXPECT_EQ(loop.slots[13], &AnimationManager::UpdateEntry);
    EXPECT_EQ(loop.slots[14], &AnimationManager::UpdateEntry);
    EXPECT_NE(dynamic_cast<AnimationStateNetworkProvider*>(GetIAnimationStateNetworkProvider()), nullptr);
    Animation::CleanupClass();
    EXPECT_EQ(loop.slots[13], nullptr);
    EXPECT_EQ(loop.slots[14], nullptr);
    EXPECT_EQ(GetIAnimationStateNetworkProvider(), nullptr);
    EXPECT_EQ(AnimationManager::Get(), nullptr);
    Animation::InitializeClass();
    EXPECT_NE(AnimationManager::Get(), nullptr);
}

// A frame of three fixed steps: the fixed list runs in every step at its
// fixed time, the frame list once at the frame time, as the player loop
// calls slot 14.
TEST_F(AnimationModuleTest, FixedStepsStepThePhysicsListAndTheFrameStepsTheFrameList)
{
    AnimationClip* glide = MakeClip("Glide", 0.0f, 10.0f);
    Animation* physics = MakeComponent("Physics", {glide}, true);
    Animation* frame = MakeComponent("Frame", {glide});
    physics->Play("Glide", 0);
    frame->Play("Glide", 0);
    ASSERT_TRUE(physics->GetUpdateNode().IsInList());
    m_Time->SetFixedDeltaTime(0.02f);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The first frame's lone fixed step, then a frame of three.
    AdvanceFrame(*m_Time, 0.0);
    while (m_Time->StepFixedTime())
        loop.slots[14]();
    const double physicsStart = physics->GetState("Glide")->GetTime();
    const double frameStart = frame->GetState("Glide")->GetTime();
    const double fixedStart = m_Time->GetCurTime();
    AdvanceFrame(*m_Time, 0.061);
    std::vector<double> fixedTimes;
    while (m_Time->StepFixedTime())
    {
        fixedTimes.push_back(m_Time->GetCurTime());
        loop.slots[14]();
        // Each fixed step moves the physics state to that step's time.
        EXPECT_NEAR(physics->GetState("Glide")->GetTime() - physicsStart, m_Time->GetCurTime() - fixedStart, 1e-5);
        EXPECT_NEAR(frame->GetState("Glide")->GetTime(), frameStart, 1e-9);
    }
    ASSERT_EQ(fixedTimes.size(), 3u);
    EXPECT_NEAR(fixedTimes[2] - fixedStart, 0.06, 1e-4);
    loop.slots[14]();
    EXPECT_NEAR(frame->GetState("Glide")->GetTime() - frameStart, 0.061, 1e-4);
    EXPECT_NEAR(physics->GetState("Glide")->GetTime() - physicsStart, 0.06, 1e-4);
}

// Components leaving or joining during a walk: one disabled by an event of
// a component stepped before it is not stepped; one enabled waits for the
// next pass; the order of joining holds from pass to pass.
TEST_F(AnimationModuleTest, TheWalkSkipsComponentsThatLeaveAndKeepsJoinersForTheNextPass)
{
    static Animation* s_Disable = nullptr;
    static Animation* s_Enable = nullptr;
    static std::vector<std::string> s_Order;
    SetAnimationEventDispatch([](AnimationEvent& event, Animation& component, AnimationState*) {
        s_Order.push_back(component.GetGameObjectPtr()->GetName());
        if (event.functionName == "OnStep")
        {
            if (s_Disable != nullptr)
                s_Disable->SetEnabled(false);
            if (s_Enable != nullptr)
                s_Enable->SetEnabled(true);
        }
        return true;
    });
    AnimationClip* signal = MakeClip("Signal", 0.0f, 10.0f, {0.1f, 0.2f, 0.3f, 0.4f});
    Animation* a = MakeComponent("A", {signal});
    Animation* b = MakeComponent("B", {signal});
    Animation* c = MakeComponent("C", {signal});
    Animation* late = MakeComponent("Late", {signal});
    for (Animation* component : {a, b, c, late})
        component->Play("Signal", 0);
    late->SetEnabled(false);
    s_Disable = b;
    s_Enable = late;
    s_Order.clear();
    AdvanceFrame(*m_Time, 0.15);
    AnimationManager::Get()->Update();
    // A's event disabled B and enabled Late; C still fires.
    EXPECT_EQ(s_Order, (std::vector<std::string>{"A", "C"}));
    EXPECT_NEAR(b->GetState("Signal")->GetTime(), 0.0, 1e-9);
    s_Disable = nullptr;
    s_Enable = nullptr;
    s_Order.clear();
    AdvanceFrame(*m_Time, 0.1);
    AnimationManager::Get()->Update();
    // Late joined the list while A was stepped, so it comes before C, which
    // went back into the list after A; it passes two events at once.
    EXPECT_EQ(s_Order, (std::vector<std::string>{"A", "Late", "Late", "C"}));
    s_Order.clear();
    AdvanceFrame(*m_Time, 0.1);
    AnimationManager::Get()->Update();
    EXPECT_EQ(s_Order, (std::vector<std::string>{"A", "Late", "C"}));
    SetAnimationEventDispatch(nullptr);
}

// The provider's records: enabled byte, weight and time; reading stops at
// the state count and skips non-finite records; enabling by a record starts
// the state's clock now, so its time does not jump at the next step.
TEST_F(AnimationModuleTest, NetworkRecordsWriteAndReadTheStates)
{
    Animation* animation = MakeComponent("Net", {MakeClip("Alpha", 0.0f, 10.0f), MakeClip("Beta", 0.0f, 10.0f)});
    IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetStateCount(*animation), 2);
    AnimationState* alpha = animation->GetState("Alpha");
    AnimationState* beta = animation->GetState("Beta");
    alpha->SetEnabled(true);
    alpha->SetWeight(0.75f);
    alpha->SetTime(1.5f);

    AnimationStateNetworkRecord written[2];
    std::memset(written, 0xAB, sizeof(written));
    provider->WriteStates(*animation, written, 2);
    const int alphaIndex = animation->GetStateAtIndex(0) == alpha ? 0 : 1;
    EXPECT_EQ(written[alphaIndex].enabled, 1);
    EXPECT_EQ(written[alphaIndex].unused[0], 0xAB);
    EXPECT_EQ(written[alphaIndex].weight, 0.75f);
    EXPECT_EQ(written[alphaIndex].time, 1.5f);
    EXPECT_EQ(written[1 - alphaIndex].enabled, 0);

    AdvanceFrame(*m_Time, 5.0);
    AnimationStateNetworkRecord incoming[3] = {};
    incoming[1 - alphaIndex] = {1, {}, 1.0f, 0.25f};
    incoming[alphaIndex] = {0, {}, std::numeric_limits<float>::quiet_NaN(), 9.0f};
    incoming[2] = {1, {}, 1.0f, 3.0f}; // beyond the states
    provider->ReadStates(*animation, incoming, 3);
    EXPECT_TRUE(beta->IsEnabled());
    EXPECT_EQ(beta->GetWeight(), 1.0f);
    EXPECT_NEAR(beta->GetTime(), 0.25, 1e-9);
    EXPECT_DOUBLE_EQ(beta->GetLastGlobalTime(), m_Time->GetCurTime());
    EXPECT_TRUE(alpha->IsEnabled()); // the non-finite record was ignored
    EXPECT_NEAR(alpha->GetTime(), 1.5, 1e-9);
    AdvanceFrame(*m_Time, 0.25);
    animation->UpdateAnimation(m_Time->GetCurTime());
    EXPECT_NEAR(beta->GetTime(), 0.5, 1e-6);
}
// Animation data of a version that called the physics flag by its old name.
struct StoredFixedRateAnimation
{
    bool playFixed = true;
    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(playFixed, "m_PlayFixedFrameRate");
    }
};

TEST_F(AnimationModuleTest, TheOldFixedFrameRateFlagReadsAsAnimatePhysics)
{
    using namespace serializetest;
    for (bool value : {true, false})
    {
        StoredFixedRateAnimation stored;
        stored.playFixed = value;
        Animation* read = Produce<Animation>();
        read->m_AnimatePhysics = !value;
        SafeReadValue(*read, GenerateTree(stored), WriteValue(stored));
        EXPECT_EQ(read->m_AnimatePhysics, value);
    }
}
} // namespace
