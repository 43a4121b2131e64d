#include "AnimationTestSupport.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "tests/support/HeldBatchDelete.h"
#include <algorithm>

using animtest::AnimationTest;

namespace
{
class AnimationComponentTest : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Time = &InstallTimeManager();
        m_Owner = &CreateGameObjectWithComponents("Skier", "Transform", "Animation", nullptr);
        m_Animation = m_Owner->QueryComponent<Animation>();
    }

    void AddClips(std::initializer_list<AnimationClip*> clips)
    {
        for (AnimationClip* clip : clips)
            m_Animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
    }
    // Moves the engine clock in frames the time manager takes whole.
    void Advance(double seconds)
    {
        for (; seconds > 1e-9; seconds -= 0.25)
            AdvanceFrame(*m_Time, std::min(seconds, 0.25));
    }
    // Moves the clock and steps the component once at the new time.
    void Step(double seconds)
    {
        Advance(seconds);
        m_Animation->UpdateAnimation(m_Time->GetCurTime());
    }
    std::vector<std::string> StateNames()
    {
        std::vector<std::string> names;
        for (int i = 0; i < m_Animation->GetStateCount(); ++i)
            names.push_back(m_Animation->GetStateAtIndex(i)->GetName());
        return names;
    }

    TimeManager* m_Time = nullptr;
    Quarn::GameObject* m_Owner = nullptr;
    Animation* m_Animation = nullptr;
};

TEST_F(AnimationComponentTest, StatesComeFromTheLegacyClipsOfTheListWithOneWarningPerRefusedClip)
{
    EXPECT_EQ(m_Animation->GetStateCount(), 0); // an empty list builds nothing
    AnimationClip* wave = MakeClip("Wave", 0.0f, 1.0f);
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f, {}, false);
    m_Animation->m_Animations.push_back(PPtr<AnimationClip>());
    AddClips({walk, wave, wave});
    scenetest::ClearLog();
    EXPECT_EQ(StateNames(), (std::vector<std::string>{"Wave", "Wave"}));
    EXPECT_EQ(scenetest::CountLog("The AnimationClip 'Walk' used by the Animation component 'Skier' must be marked as Legacy."),
              1);
    // A state takes the clip's wrap mode, or the component's when the clip has none.
    EXPECT_EQ(m_Animation->GetStateAtIndex(0)->GetWrapMode(), kWrapModeDefault);
    // Built once: later list changes do not rebuild a list that has states.
    AnimationClip* run = MakeClip("Run", 0.0f, 1.0f);
    AddClips({run});
    EXPECT_EQ(m_Animation->GetStateCount(), 2);
    EXPECT_EQ(m_Animation->GetState("Run"), nullptr);
    EXPECT_EQ(m_Animation->GetStateWithClip(wave), m_Animation->GetState("Wave"));
}

TEST_F(AnimationComponentTest, TheDefaultClipPlaysAfterLoadOrIsReportedMissing)
{
    AnimationClip* wave = MakeClip("Wave", 0.0f, 1.0f);
    AnimationClip* jump = MakeClip("Jump", 0.0f, 1.0f);
    AddClips({wave});
    m_Animation->m_Animation = PPtr<AnimationClip>(jump);
    scenetest::ClearLog();
    m_Animation->AfterLoad(8);
    EXPECT_EQ(scenetest::CountLog("Default clip could not be found in attached animations list."), 1);
    EXPECT_FALSE(m_Animation->GetState("Wave")->IsEnabled());

    m_Animation->m_Animation = PPtr<AnimationClip>(wave);
    m_Animation->AfterLoad(0); // a plain load does not play
    EXPECT_FALSE(m_Animation->GetState("Wave")->IsEnabled());
    m_Animation->AfterLoad(8);
    EXPECT_TRUE(m_Animation->GetState("Wave")->IsEnabled());
    EXPECT_EQ(m_Animation->GetState("Wave")->GetWeight(), 1.0f);
}

TEST_F(AnimationComponentTest, PlayStopsTheLayerOrEveryLayerAndKeepsARunningTime)
{
    AddClips({MakeClip("A", 0.0f, 4.0f), MakeClip("B", 0.0f, 4.0f), MakeClip("C", 0.0f, 4.0f)});
    m_Animation->GetState("C")->SetLayer(1);
    EXPECT_TRUE(m_Animation->Play("B", kPlayStopSameLayer));
    EXPECT_TRUE(m_Animation->Play("C", kPlayStopSameLayer));
    Step(0.5);
    EXPECT_TRUE(m_Animation->Play("A", kPlayStopSameLayer));
    AnimationState* a = m_Animation->GetState("A");
    AnimationState* b = m_Animation->GetState("B");
    AnimationState* c = m_Animation->GetState("C");
    EXPECT_TRUE(a->IsEnabled());
    EXPECT_FALSE(b->IsEnabled());
    EXPECT_EQ(b->GetWeight(), 0.0f);
    EXPECT_TRUE(c->IsEnabled());
    Step(0.5);
    m_Animation->Play("A", kPlayStopSameLayer);
    EXPECT_NEAR(a->GetTime(), 0.5, 1e-6); // already playing: goes on
    m_Animation->Play("B", kPlayStopAll);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(c->IsEnabled());
    EXPECT_TRUE(b->IsEnabled());
    // A name without a state is reported; Play still answers true.
    scenetest::ClearLog();
    EXPECT_TRUE(m_Animation->Play("Missing", kPlayStopSameLayer));
    EXPECT_EQ(scenetest::CountLog("The animation state Missing could not be played because it couldn't be found!\n"
                                  "Please attach an animation clip with the name 'Missing' or call this function "
                                  "only for existing animations."),
              1);
}

TEST_F(AnimationComponentTest, QueuedPlaysStartOneAfterAnotherAsTheRunningStatesEnd)
{
    AnimationClip* jump = MakeClip("Jump", 0.0f, 1.0f);
    jump->m_WrapMode = kWrapModeOnce;
    AddClips({jump, MakeClip("Land", 0.0f, 1.0f)});
    m_Animation->GetState("Land")->SetWrapMode(kWrapModeOnce);
    m_Animation->Play("Jump", kPlayStopSameLayer);
    m_Animation->Play("Land", kPlayQueued);
    m_Animation->Play("Land", kPlayQueued);
    EXPECT_EQ(StateNames().size(), 4u);
    EXPECT_EQ(m_Animation->GetPlayQueue().size(), 2u);
    AnimationState* first = m_Animation->GetPlayQueue()[0].state;
    AnimationState* second = m_Animation->GetPlayQueue()[1].state;
    EXPECT_EQ(first->GetName(), "Land - Queued Clone");
    EXPECT_EQ(second->GetName(), "Land - Queued Clone");
    EXPECT_EQ(first->GetParentName(), "Land");
    EXPECT_NE(first->GetFlags() & AnimationState::kIsClone, 0u);

    Step(0.5);
    EXPECT_FALSE(first->IsEnabled());
    Step(0.75); // the jump ends: the first clone starts, the second waits for it
    EXPECT_FALSE(m_Animation->GetState("Jump")->IsEnabled());
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    ASSERT_EQ(m_Animation->GetPlayQueue().size(), 1u);
    Step(1.25); // the first clone ends and is deleted; the second starts
    EXPECT_EQ(m_Animation->GetPlayQueue().size(), 0u);
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    EXPECT_TRUE(second->IsEnabled());
}

TEST_F(AnimationComponentTest, PlayingWithStopAllDropsEveryQueuedCloneWhichGoesInTheNextStep)
{
    AnimationClip* loop = MakeClip("Loop", 0.0f, 1.0f);
    loop->m_WrapMode = kWrapModeLoop;
    AddClips({loop, MakeClip("Land", 0.0f, 1.0f)});
    m_Animation->GetState("Land")->SetLayer(2);
    m_Animation->Play("Loop", kPlayStopSameLayer);
    m_Animation->Play("Loop", kPlayQueued);
    Step(5.0); // behind a looping state the entry waits
    EXPECT_EQ(m_Animation->GetPlayQueue().size(), 1u);
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    m_Animation->Play("Land", kPlayStopAll);
    EXPECT_TRUE(m_Animation->GetPlayQueue().empty());
    EXPECT_EQ(m_Animation->GetStateCount(), 3);
    Step(0.1);
    EXPECT_EQ(m_Animation->GetStateCount(), 2);
}

TEST_F(AnimationComponentTest, SyncedLayerStatesShareNormalisedTimeAndSpeed)
{
    AnimationClip* walk = MakeClip("Walk", 0.0f, 1.0f);
    AnimationClip* run = MakeClip("Run", 0.0f, 2.0f);
    AnimationClip* pose = MakeClip("Pose", 0.0f, 0.0f);
    for (AnimationClip* clip : {walk, run, pose})
        clip->m_WrapMode = kWrapModeLoop;
    AddClips({walk, run, pose});
    for (const char* name : {"Walk", "Run", "Pose"})
    {
        AnimationState* state = m_Animation->GetState(name);
        state->SetEnabled(true);
        state->SetWeightImmediate(false, 1.0f);
    }
    m_Animation->m_SyncLayers.push_back(0);
    m_Animation->GetState("Walk")->SetTime(0.5f);
    m_Animation->SyncLayerTime(0);
    // Normalised time (0.5 + 0) / 2 and speed (1 + 0.5) / 2; the pose without
    // length is left out.
    EXPECT_FLOAT_EQ(float(m_Animation->GetState("Walk")->GetTime()), 0.25f);
    EXPECT_FLOAT_EQ(float(m_Animation->GetState("Run")->GetTime()), 0.5f);
    EXPECT_FLOAT_EQ(m_Animation->GetState("Walk")->GetEffectiveSpeed(), 0.75f);
    EXPECT_FLOAT_EQ(m_Animation->GetState("Run")->GetEffectiveSpeed(), 1.5f);
    EXPECT_EQ(m_Animation->GetState("Pose")->GetEffectiveSpeed(), 1.0f);
}

TEST_F(AnimationComponentTest, StatesAreSortedByLayerThenNameWhenSampled)
{
    AddClips({MakeClip("A", 0.0f, 1.0f), MakeClip("C", 0.0f, 1.0f), MakeClip("B", 0.0f, 1.0f)});
    m_Animation->GetState("A")->SetLayer(1);
    m_Animation->Play("C", kPlayStopAll);
    m_Animation->Sample();
    EXPECT_EQ(StateNames(), (std::vector<std::string>{"A", "C", "B"}));
    EXPECT_EQ(m_Animation->GetDirtyFlags() & Animation::kDirtyResort, 0u);
}

TEST_F(AnimationComponentTest, TheManagerStepsListedComponentsAndCullingFollowsTheRenderers)
{
    AnimationClip* wave = MakeClip("Wave", 0.0f, 10.0f);
    wave->m_WrapMode = kWrapModeLoop;
    AddClips({wave});
    m_Animation->Play("Wave", kPlayStopSameLayer);
    ASSERT_TRUE(m_Animation->GetUpdateNode().IsInList());
    Advance(0.5);
    AnimationManager::Get()->Update();
    EXPECT_NEAR(m_Animation->GetState("Wave")->GetTime(), 0.5, 1e-6);

    // Culled by an invisible renderer of the hierarchy: out of the lists.
    Quarn::GameObject& child = CreateGameObjectWithComponents("Board", "Transform", "MeshRenderer", nullptr);
    ASSERT_TRUE(child.GetTransformPtr()->SetParent(m_Owner->GetTransformPtr()));
    ASSERT_NE(child.QueryComponentByClass(ClassID::Renderer), nullptr);
    m_Animation->m_CullingType = Animation::kCullBasedOnRenderers;
    m_Animation->SetupCulling();
    EXPECT_EQ(m_Animation->GetCullingRendererCount(), 1);
    EXPECT_FALSE(m_Animation->IsVisible());
    EXPECT_FALSE(m_Animation->GetUpdateNode().IsInList());
    Advance(2.0);
    AnimationManager::Get()->Update();
    EXPECT_NEAR(m_Animation->GetState("Wave")->GetTime(), 0.5, 1e-6);
    // Becoming visible steps it at once over the whole culled interval.
    Object* renderer = child.QueryComponentByClass(ClassID::Renderer);
    renderer->InvokeEventCallbacks(0);
    EXPECT_TRUE(m_Animation->GetUpdateNode().IsInList());
    EXPECT_NEAR(m_Animation->GetState("Wave")->GetTime(), 2.5, 1e-6);
    // A destroyed renderer leaves the watch list.
    DestroyObjectWithChecks(renderer, true);
    EXPECT_EQ(m_Animation->GetCullingRendererCount(), 0);
}

// A destroyed game object's animation is handed to the deleting thread once
// its states have left their clips' lists and its renderers their callbacks,
// on the destroying (main) thread: the main thread goes on with those clips
// and renderers (a clip deleted next walks its list) while the thread runs
// the destructors. The thread is held until the main thread has looked.
TEST_F(AnimationComponentTest, ADestroyedAnimationLeavesItsClipsAndRenderersBeforeTheDeletingThreadRuns)
{
    AnimationClip* wave = MakeClip("Wave", 0.0f, 10.0f);
    AddClips({wave});
    m_Animation->Play("Wave", kPlayStopSameLayer);
    Quarn::GameObject& child = CreateGameObjectWithComponents("Board", "Transform", "MeshRenderer", nullptr);
    ASSERT_TRUE(child.GetTransformPtr()->SetParent(m_Owner->GetTransformPtr()));
    Object* renderer = child.QueryComponentByClass(ClassID::Renderer);
    m_Animation->m_CullingType = Animation::kCullBasedOnRenderers;
    m_Animation->SetupCulling();
    ASSERT_EQ(m_Animation->GetCullingRendererCount(), 1);
    ASSERT_FALSE(wave->GetAttachedStates().IsEmpty());
    // The board leaves the hierarchy: it outlives the animation, which
    // still watches its renderer.
    child.GetTransformPtr()->SetParent(nullptr);
    ASSERT_EQ(m_Animation->GetCullingRendererCount(), 1);
    Animation* const animation = m_Animation;

    testsupport::HeldBatchDelete thread;
    DestroyObjectWithChecks(m_Owner, true);
    m_Owner = nullptr;
    m_Animation = nullptr;
    EXPECT_TRUE(wave->GetAttachedStates().IsEmpty());
    EXPECT_FALSE(renderer->HasEventCallback(&Animation::OnRendererEvent, animation));
    thread.Release();
}

// --- Stored form ---

// Animation data as older versions stored it.
struct StoredOldAnimation
{
    int version = 2;
    const char* visibilityName = "m_AnimateOnlyIfVisible";
    bool onlyIfVisible = true;

    static const char* GetTypeString() { return "Animation"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        int wrapMode = 2;
        transfer.Transfer(wrapMode, "m_WrapMode");
        if (visibilityName != nullptr)
            transfer.Transfer(onlyIfVisible, visibilityName);
    }
};

TEST_F(AnimationComponentTest, StoredCullingTypesAndOldVisibilityFlagsReadAsRendererCulling)
{
    using namespace serializetest;
    for (int stored : {0, 1, 2, 3})
    {
        Animation* written = Produce<Animation>();
        written->m_CullingType = stored;
        written->m_WrapMode = 4;
        written->m_Animations.push_back(PPtr<AnimationClip>(MakeClip("Wave", 0.0f, 1.0f)));
        const Bytes bytes = WriteValue(*written);
        Animation* read = Produce<Animation>();
        EXPECT_EQ(ReadValue<false>(*read, bytes), bytes.size());
        EXPECT_EQ(read->m_CullingType, stored == 0 ? 0 : 1) << stored;
        EXPECT_EQ(read->m_WrapMode, 4);
        EXPECT_EQ(read->m_Animations.size(), 1u);
        Animation* safe = Produce<Animation>();
        SafeReadValue(*safe, GenerateTree(*written), bytes);
        EXPECT_EQ(safe->m_CullingType, stored == 0 ? 0 : 1) << stored;
    }
    const struct
    {
        const char* name;
        bool value;
        int expected;
    } old[] = {{"m_AnimateOnlyIfVisible", true, 1},
               {"m_AnimateOnlyIfVisible", false, 0},
               {"m_AnimateIfVisible", true, 1},
               {nullptr, true, 0}};
    for (const auto& o : old)
    {
        StoredOldAnimation stored;
        stored.visibilityName = o.name;
        stored.onlyIfVisible = o.value;
        Animation* read = Produce<Animation>();
        read->m_CullingType = 3;
        SafeReadValue(*read, GenerateTree(stored), WriteValue(stored));
        EXPECT_EQ(read->m_CullingType, o.expected) << (o.name != nullptr ? o.name : "none");
        EXPECT_EQ(read->m_WrapMode, 2);
    }
}
} // namespace
