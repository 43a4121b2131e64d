// The Animator with scripts: root motion and "OnAnimatorMove", the built-in
// move, target matching, the IK callbacks of humanoid layers, state machine
// behaviours and clip events, and frames of the player loop.
#include "AnimatorTestSupport.h"
#include "animation/AnimationClip.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/engine/EngineClasses.h"
#include "shell/player/PlayerLoop.h"
#include "render/camera/CullResults.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/MeshRenderer.h"
#include "tests/support/LogCapture.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "files/FileSystem.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include "tests/scripting/MonoManagerTestSupport.h"
#include "tests/scripting/behaviour/BehaviourTestSupport.h"
#include "scene/ManagerContext.h"
#include "scripting/MonoManager.h"
#include <string>

namespace QE = QuarnEngine;
using namespace animatortest;
using bt::Record;
using bt::TakeEvents;
using gaitwork::float4;

namespace animatorscripts
{
// The script classes here turn engine callbacks into strings with Record, and the tests compare
// what TakeEvents returns, so call order and counts can be checked. The fixture builds a
// controller from a RigAsset, attaches an Animator to an object and steps it, either with Frame,
// which runs the controller step and then the output step, or with whole player loop steps.
// Scripts and controller edits come before the Animator is attached. Globals steer the built-in
// move receiver and the script that tries to destroy a renderer.
struct Mover : QE::MonoBehaviour
{
    void OnAnimatorMove() { Record("move"); }
};
MRT_CLASS(Mover, QE::MonoBehaviour, "Game.dll", "AnimatorTests", "Mover") { c.Method<&Mover::OnAnimatorMove>("OnAnimatorMove"); }

struct IKListener : QE::MonoBehaviour
{
    void OnAnimatorIK(int32_t layer) { Record("ik " + std::to_string(layer)); }
};
MRT_CLASS(IKListener, QE::MonoBehaviour, "Game.dll", "AnimatorTests", "IKListener")
{
    c.Method<&IKListener::OnAnimatorIK>("OnAnimatorIK");
}

struct Stepper : QE::MonoBehaviour
{
    // The value is the int parameter of the clip event, so the recorded text shows which event
    // made the call.
    void OnStep(int32_t value) { Record("step " + std::to_string(value)); }
};
MRT_CLASS(Stepper, QE::MonoBehaviour, "Game.dll", "AnimatorTests", "Stepper") { c.Method<&Stepper::OnStep>("OnStep"); }

struct StateWatcher : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator*, QE::AnimatorStateInfo info, int32_t layer)
    {
        // Records state and layer, so "enter 100 0" means that state 100 was entered on layer 0.
        Record("enter " + std::to_string(info.m_FullPath) + " " + std::to_string(layer));
    }
    void OnStateUpdate(QE::Animator*, QE::AnimatorStateInfo, int32_t) { Record("update"); }
};
MRT_CLASS(StateWatcher, QE::StateMachineBehaviour, "Game.dll", "AnimatorTests", "StateWatcher")
{
    c.Method<&StateWatcher::OnStateEnter>("OnStateEnter");
    c.Method<&StateWatcher::OnStateUpdate>("OnStateUpdate");
}

struct SharedWatcher : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator*, QE::AnimatorStateInfo, int32_t) { Record("shared enter"); }
};
MRT_CLASS(SharedWatcher, QE::StateMachineBehaviour, "Game.dll", "AnimatorTests", "SharedWatcher")
{
    c.Method<&SharedWatcher::OnStateEnter>("OnStateEnter");
    // This attribute is what sets the class apart from StateWatcher when an Animator binds its
    // behaviours.
    c.Attribute<QE::SharedBetweenAnimatorsAttribute>();
}

// Set just around the call under test and null otherwise, so that a Wreck call at another time is
// recorded but touches nothing.
Renderer* g_Wrecked = nullptr;
struct Wrecker : QE::MonoBehaviour
{
    void Wreck()
    {
        Record("wreck");
        if (g_Wrecked == nullptr)
            return;
        // The renderer is used again on the next line, so this call has to be refused. It is,
        // because the event runs inside the scene's became-visible report; from another place the
        // pointer could dangle.
        DestroyObjectWithChecks(g_Wrecked, false);
        g_Wrecked->SetEnabledFlag(false);
    }
};
MRT_CLASS(Wrecker, QE::MonoBehaviour, "Game.dll", "AnimatorTests", "Wrecker") { c.Method<&Wrecker::Wreck>("Wreck"); }

// Stands for a physics body: takes over the built-in move when asked to.
bool g_HandleBuiltinMove = false;
// Counts the built-in moves sent, whether or not the handler takes them over.
int g_BuiltinMoves = 0;
void BuiltinMoveHandler(Object*, int, MessageData& data)
{
    ++g_BuiltinMoves;
    // The flag goes back to the sender through the message data. Left alone, the Animator writes
    // the move to its transform itself.
    if (g_HandleBuiltinMove)
        static_cast<AnimatorMoveBuiltinData*>(data.pointerValue)->handled = true;
}
} // namespace animatorscripts

namespace
{
using namespace animatorscripts;

class AnimatorScriptTest : public bt::BehaviourTest
{
protected:
    // The behaviour harness's set-up with the asset classes and the stand-in
    // receiver of the built-in move registered before the tables are built.
    void RegisterMoreClasses() override
    {
        RegisterAnimatorAssetClasses();
        BuildClassRegistry();
    }
    void RegisterMessageCallbacks() override
    {
        RegisterMessageCallback(ClassID::Animator, kAnimatorMoveBuiltin, &BuiltinMoveHandler, kMessageDataAnimatorMove);
    }
    void SetUp() override
    {
        bt::BehaviourTest::SetUp();
        // These globals outlive a test, so a value left by an earlier one would change how the
        // next one moves.
        g_HandleBuiltinMove = false;
        g_BuiltinMoves = 0;
    }

    Quarn::GameObject& Object(const char* name, Transform* parent = nullptr)
    {
        Quarn::GameObject& object = NewGameObject(name);
        if (parent != nullptr)
            object.GetTransformPtr()->SetParent(parent);
        return object;
    }
    RuntimeAnimatorController& Controller(RigAsset& asset)
    {
        RuntimeAnimatorController* controller = Produce<RuntimeAnimatorController>();
        Forget(controller);
        controller->SetConstants(asset.controller, &asset.bindings);
        return *controller;
    }
    Animator& Attach(Quarn::GameObject& object, RuntimeAnimatorController& controller, const gaitwork::AvatarConstant* avatar = nullptr)
    {
        // Without an avatar argument m_Avatar stays unset, which is how the generic rigs are made.
        // Avatar and controller are both assigned before AfterLoad, since the tests expect a bound
        // Animator on return.
        Animator& animator = *static_cast<Animator*>(::AddComponent(object, ClassID::Animator, nullptr, nullptr, nullptr));
        if (avatar != nullptr)
        {
            Avatar* asset = Produce<Avatar>();
            Forget(asset);
            asset->SetConstant(avatar);
            animator.m_Avatar = PPtr<Avatar>(asset);
        }
        animator.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
        animator.AfterLoad(0);
        return animator;
    }
    // A clip (named when a name is given) with an "OnStep" event at the time
    // with the int parameter, and a StateWatcher prototype on state 100 of
    // layer 0; the controller evaluates on the main thread. Answers the
    // prototype.
    MonoBehaviour* AddStepEventAndWatcher(RuntimeAnimatorController& controller, const char* clipName, float time,
                                          int parameter)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        Forget(clip);
        if (clipName != nullptr)
            clip->SetName(clipName);
        AnimationEvent event;
        event.time = time;
        event.functionName = "OnStep";
        event.intParameter = parameter;
        // The event is added before the clip's AfterLoad, so the clip is complete when the
        // controller gets it.
        clip->m_Events.push_back(event);
        clip->AfterLoad(0);
        controller.EditClips().push_back(PPtr<AnimationClip>(clip));
        QE::ScriptableObject* managed = QE::ScriptableObject::CreateInstance<StateWatcher>();
        // The controller lists native objects, so the native half of the new managed instance is
        // fetched through its cached pointer.
        MonoBehaviour* prototype = static_cast<MonoBehaviour*>(static_cast<::Object*>(managed->m_CachedPtr));
        Forget(prototype);
        controller.EditBehaviours().push_back(PPtr<MonoBehaviour>(prototype));
        // Ties state 100 of layer 0 to the single entry of m_Indices, which names behaviour 0.
        // That is the prototype just added only if the controller had no behaviours before, so
        // call this once on a fresh controller.
        controller.EditRangeMap().m_Ranges.push_back(BehaviourRange{100, 0, 0, 1});
        controller.EditRangeMap().m_Indices.push_back(0);
        controller.SetEvaluateOnWorker(false);
        // Comes after all the edits, so that users of the controller are told about the finished
        // set of clips and behaviours.
        controller.NotifyUsers();
        return prototype;
    }
    void Frame(double seconds = 0.1)
    {
        // The clock moves first and the time manager reads it next, so both Animator steps see the
        // new delta. The output step uses what the controller step evaluated and therefore comes
        // last.
        s_Now += seconds;
        m_Time->Update();
        AnimatorManager::Get()->UpdateFrameController();
        AnimatorManager::Get()->UpdateFrameOutput();
    }
    static RigDesc RootCurve()
    {
        RigDesc desc;
        // The curve is on the Animator's own object, so playing it moves the object itself without
        // any root motion.
        desc.transforms = {{"", 1, float4(0, 0, 0, 0), float4(2, 0, 0, 0)}};
        desc.clipLength = 100.0f;
        return desc;
    }
};
} // namespace

TEST_F(AnimatorScriptTest, OnAnimatorMoveTakesOverTheMoveAndTheAnimatorsOwnCurves)
{
    RigAsset asset(RootCurve());
    RuntimeAnimatorController& controller = Controller(asset);
    // Without a receiver the Animator's own curves move its object.
    Quarn::GameObject& plain = Object("Plain");
    Animator& animator = Attach(plain, controller);
    Frame();
    Frame();
    EXPECT_GT(plain.GetTransformPtr()->GetLocalPosition().x, 0.0f);
    EXPECT_EQ(animator.m_DeltaPosition, float4(0, 0, 0, 0)) << "no root motion: zero deltas";
    EXPECT_EQ(animator.m_Velocity, float4(0, 0, 0, 0));
    EXPECT_EQ(animator.GetBindingSet().output->m_MotionOutput, nullptr);
    // The curve drives x only here; the avatar transform follows the object.
    plain.GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
    Frame();
    EXPECT_EQ(animator.GetBindingSet().avatarMemory->m_AvatarX.t.x, plain.GetTransformPtr()->GetPosition().x);
    EXPECT_EQ(animator.GetBindingSet().avatarMemory->m_AvatarX.t.y, 0.0f) << "the root curve wrote y too";

    Quarn::GameObject& scripted = Object("Scripted");
    AddScript(scripted, mrt::GetClass<Mover>());
    Attach(scripted, controller);
    // Drops whatever was recorded while setting up, so the list below holds the two frames alone.
    TakeEvents();
    EXPECT_NE(scripted.GetSupportedMessages() & 0x40, 0u);
    Frame();
    Frame();
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"move", "move"}));
    // The same controller moved the plain object along x, so 0 here shows that the script's
    // callback also holds back the curves on the Animator's own object.
    EXPECT_EQ(scripted.GetTransformPtr()->GetLocalPosition().x, 0.0f);
}

TEST_F(AnimatorScriptTest, TheBuiltinMoveGoesToTheAvatarTransformUnlessAReceiverHandlesIt)
{
    RigDesc desc;
    // With root motion curves the rig has a motion output, which is null for the plain curve rig
    // of the test above.
    desc.rootMotionCurves = true;
    RigAsset asset(desc);
    RuntimeAnimatorController& controller = Controller(asset);
    Quarn::GameObject& object = Object("Skier");
    // This script has no OnAnimatorMove, so the move takes the built-in way and reaches the
    // registered handler.
    AddScript(object, mrt::GetClass<Stepper>());
    Animator& animator = Attach(object, controller);
    animator.m_ApplyRootMotion = true;
    Frame();
    ASSERT_NE(animator.GetBindingSet().output->m_MotionOutput, nullptr);
    // Taken after the first frame, so that moves sent by the frame itself do not count.
    const int before = g_BuiltinMoves;
    // The handled case has to run first: it expects x to be still 0, and the unhandled case leaves
    // the object at 3.
    for (bool handled : {true, false})
    {
        SCOPED_TRACE(handled);
        g_HandleBuiltinMove = handled;
        animator.GetBindingSet().avatarMemory->m_AvatarX.t = float4(3, 0, 0, 0);
        animator.ApplyRootMotion();
        EXPECT_EQ(object.GetTransformPtr()->GetPosition().x, handled ? 0.0f : 3.0f);
    }
    EXPECT_EQ(g_BuiltinMoves, before + 2);
    // Outside the root-motion phase the built-in move does nothing.
    animator.BuiltinMove();
    EXPECT_EQ(g_BuiltinMoves, before + 2);
}

TEST_F(AnimatorScriptTest, ClipEventsAndStateBehavioursReachScriptsOnTheMainThread)
{
    RigAsset asset(RootCurve());
    RuntimeAnimatorController& controller = Controller(asset);
    // Two frames of 0.1 s carry the clip past 0.15 s once, so "step 4" is expected exactly once.
    MonoBehaviour* prototype = AddStepEventAndWatcher(controller, "Run", 0.15f, 4);

    Quarn::GameObject& object = Object("Skier");
    AddScript(object, mrt::GetClass<Stepper>());
    Animator& animator = Attach(object, controller);
    ASSERT_EQ(animator.GetBehaviours().size(), 1u);
    EXPECT_NE(animator.GetBehaviours()[0].GetInstanceID(), prototype->GetInstanceID()) << "each Animator has a clone";
    TakeEvents();
    Frame(0.1);
    Frame(0.1);
    const std::vector<std::string> events = TakeEvents();
    // Looks for the entries without regard to their order, since clip events and behaviour calls
    // share one list.
    EXPECT_NE(std::find(events.begin(), events.end(), "enter 100 0"), events.end());
    EXPECT_NE(std::find(events.begin(), events.end(), "update"), events.end());
    EXPECT_EQ(std::count(events.begin(), events.end(), "step 4"), 1);
    // Unbinding destroys the clones.
    const int clone = animator.GetBehaviours()[0].GetInstanceID();
    animator.ClearBindings();
    EXPECT_TRUE(animator.GetBehaviours().empty());
    EXPECT_EQ(FindObjectInInstanceIDMap(clone), nullptr);
}

TEST_F(AnimatorScriptTest, TheFourStepsRunAtTheirPlacesInThePlayerLoop)
{
    // Static, so that the lambdas below can reach it without a capture.
    static std::vector<int> trace;
    trace.clear();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The callback table is global. The whole table is saved here and put back right after the
    // step, so later tests run the real callbacks.
    PlayerLoopCallbacks saved = loop;
    loop.slots[2] = [] { trace.push_back(2); };
    loop.slots[3] = [] { trace.push_back(3); };
    loop.slots[4] = [] { trace.push_back(4); };
    loop.slots[5] = [] { trace.push_back(5); };
    loop.slots[14] = [] { trace.push_back(14); };
    s_Now += 0.02;
    QuarnPlayerLoopStep(true);
    loop = saved;
    // One step calls slot 14 twice, after slot 5 and again after slot 4. The replaced callbacks
    // only note their number, so this checks the order and not the work done there.
    EXPECT_EQ(trace, (std::vector<int>{5, 14, 2, 4, 14, 3}));
}

namespace
{
// A humanoid Animator of the test humanoid with the given layers; its clip
// drives no human curves, so the body stays in the default pose.
struct HumanoidRig
{
    explicit HumanoidRig(uint32_t layers, std::vector<bool> ikPass = {})
    {
        RigDesc desc;
        desc.layers = layers;
        desc.ikPass = std::move(ikPass);
        desc.clipLength = 10.0f;
        // The avatar constant comes from this asset's builder, so the asset is held next to it for
        // as long as the rig is in use.
        asset = std::make_unique<RigAsset>(desc);
        avatar = asset->builder.HumanoidAvatar();
    }
    std::unique_ptr<RigAsset> asset;
    const gaitwork::AvatarConstant* avatar = nullptr;
};
} // namespace

TEST_F(AnimatorScriptTest, AHumanoidGetsOneIKCallbackPerIKLayerAndOneWriteBackPerIKStage)
{
    // The IK pass is on for layer 1 alone, so a callback for layer 0 or 2 would show as an extra
    // entry.
    HumanoidRig rig(3, {false, true, false});
    RuntimeAnimatorController& controller = Controller(*rig.asset);
    Quarn::GameObject& object = Object("Skier");
    AddScript(object, mrt::GetClass<IKListener>());
    Animator& animator = Attach(object, controller, rig.avatar);
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_TRUE(animator.IsHumanoid());
    TakeEvents();
    // Read before two controller steps with no output step between them. The count must not move,
    // which shows that write-backs belong to the output step.
    const uint32_t before = animator.GetWriteBackCount();
    AnimatorManager::Get()->UpdateFrameController();
    s_Now += 0.1;
    m_Time->Update();
    AnimatorManager::Get()->UpdateFrameController();
    const uint32_t afterController = animator.GetWriteBackCount();
    EXPECT_EQ(afterController, before);
    AnimatorManager::Get()->UpdateFrameOutput();
    // The IK callback too is made in the output step, and once although the controller step ran
    // twice.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"ik 1"}));
    EXPECT_EQ(animator.GetWriteBackCount(), afterController + 2) << "after the base IK stage and after layer 1's";
}

TEST_F(AnimatorScriptTest, TargetMatchingCompletesAtItsEndTimeOrSnapsWhenItsStateIsLeft)
{
    HumanoidRig rig(1);
    RuntimeAnimatorController& controller = Controller(*rig.asset);
    Quarn::GameObject& object = Object("Skier");
    Animator& animator = Attach(object, controller, rig.avatar);
    animator.m_ApplyRootMotion = true;
    Frame();
    ASSERT_TRUE(animator.IsInitialized());
    ASSERT_NE(animator.GetBindingSet().output->m_MotionOutput, nullptr);
    struct Case
    {
        uint32_t state; // the playing state is 100
        float endTime;
    };
    // An end time at (or before) the state's time: done in one step. A state
    // that is not playing: interrupted, snapped at once.
    for (const Case& c : {Case{100, 0.0f}, Case{999, 5.0f}})
    {
        SCOPED_TRACE(c.state);
        // The target depends on the state, x = 104 for state 100 and 1003 for state 999, so the
        // second case cannot pass on the position left by the first.
        const Vector3f target(4.0f + float(c.state), 0.0f, 2.0f);
        animator.SetTarget(c.state, 0.0f, c.endTime, 0, target, Quaternionf{0, 0, 0, 1}, Vector3f(1, 1, 1), 1.0f);
        ASSERT_TRUE(animator.IsMatching());
        // One frame is enough for both cases. State 100 has already reached the end time 0, while
        // for state 999 the end time 5 is far off and the jump comes from the state not playing.
        Frame();
        EXPECT_FALSE(animator.IsMatching()) << "disarmed";
        const Vector3f at = object.GetTransformPtr()->GetPosition();
        EXPECT_NEAR(at.x, target.x, 1e-3f);
        EXPECT_NEAR(at.z, target.z, 1e-3f);
    }
}

// The game's road: a scene file with an Animator and no controller loads in
// the player's reader, binds the default avatar and stays out of the lists
// while frames of the player loop run.
TEST_F(AnimatorScriptTest, AnAnimatorWithoutControllerLoadsFromASceneFileAndStaysOutOfTheLists)
{
    TempFolder folder;
    CreateFileSystem();
    CreatePersistentManager();
    Quarn::GameObject& written = Object("Skier");
    Quarn::GameObject& body = Object("Body", written.GetTransformPtr());
    ::AddComponent(written, ClassID::Animator, nullptr, nullptr, nullptr);
    ::AddComponent(body, ClassID::MeshRenderer, nullptr, nullptr, nullptr);
    static_cast<Animator*>(written.QueryComponentByClass(ClassID::Animator))->m_CullingMode = 1;
    SerializedFileWriter writer;
    int64_t localID = 1;
    for (Quarn::GameObject* go : {&written, &body})
    {
        // Local IDs run on from 1, with each object followed by its components, so references
        // between them can be resolved within the file.
        ASSERT_TRUE(writer.AddObject(*go, localID++));
        for (int i = 0; i < go->GetComponentCount(); ++i)
            ASSERT_TRUE(writer.AddObject(go->GetComponentAtIndex(i), localID++));
    }
    const std::string path = folder / "scene";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // The written objects are destroyed before loading, so what the test finds afterwards comes
    // from the file.
    DestroyNow(written);

    const std::vector<int> loaded = bt::LoadSceneFile(path);
    // Two game objects, two Transforms, the Animator and the MeshRenderer make six.
    ASSERT_EQ(loaded.size(), 6u);
    Animator* animator = nullptr;
    for (int id : loaded)
        if (::Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::Animator)
            animator = static_cast<Animator*>(object);
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->m_CullingMode, 1);
    EXPECT_TRUE(animator->GetGameObject().IsActiveInHierarchy());
    EXPECT_NE(animator->GetBindingSet().avatarMemory, nullptr) << "bound with the default avatar constant";
    EXPECT_TRUE(animator->GetBindingSet().ownsAvatarConstant);
    EXPECT_FALSE(animator->IsInitialized());
    // The renderer sits on the child object, so the Animator gathers renderers from its hierarchy
    // even without a controller.
    EXPECT_EQ(animator->GetRenderers().size(), 1u);
    for (int frame = 0; frame < 3; ++frame)
    {
        s_Now += 0.05;
        QuarnPlayerLoopStep(true);
    }
    // An index of -1 means that the Animator is in no list, so the loop frames above passed it by.
    EXPECT_EQ(animator->GetFrameListIndex(), -1);
    EXPECT_EQ(animator->GetPhysicsListIndex(), -1);
    EXPECT_TRUE(AnimatorManager::Get()->GetFrameList().empty());
    EXPECT_TRUE(AnimatorManager::Get()->GetPhysicsList().empty());
    // The loaded objects go first, then the persistent manager and last the file system, the
    // reverse of their creation.
    DestroyNow(animator->GetGameObject());
    CleanupPersistentManager();
    DestroyFileSystem();
}

// End to end on the player loop, with workers: a generic Animator moves its
// transforms, fires its clip's event and calls its state behaviour, and
// moves its object by its root curves; a humanoid one is evaluated, calls
// its IK callback and applies its root motion; every script call is made on
// the main thread.
TEST_F(AnimatorScriptTest, PlayerLoopFramesAnimateGenericAndHumanoidAnimators)
{
    // Being the first local, this is destroyed last, so the workers outlive the assets and rigs
    // below, also when an assertion leaves the test early.
    struct Workers
    {
        Workers() { CreateJobScheduler(2); }
        ~Workers() { DestroyJobScheduler(); }
    } workers;
    RigDesc desc;
    // The child rises along y and the Animator's own object moves along x, so the two checks below
    // cannot be met by the same curve.
    desc.transforms = {{"Pole", 1, float4(0, 0, 0, 0), float4(0, 3, 0, 0)}, {"", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}};
    desc.clipLength = 100.0f;
    RigAsset asset(desc);
    RuntimeAnimatorController& controller = Controller(asset);
    // This also keeps the generic controller's evaluation on the main thread. The humanoid's
    // controller keeps its default setting.
    AddStepEventAndWatcher(controller, nullptr, 0.05f, 9);

    Quarn::GameObject& skier = Object("Skier");
    Quarn::GameObject& pole = Object("Pole", skier.GetTransformPtr());
    AddScript(skier, mrt::GetClass<Stepper>());
    Attach(skier, controller);

    HumanoidRig rig(2, {true, false});
    RuntimeAnimatorController& humanController = Controller(*rig.asset);
    Quarn::GameObject& human = Object("Human");
    AddScript(human, mrt::GetClass<IKListener>());
    Animator& humanoid = Attach(human, humanController, rig.avatar);
    humanoid.m_ApplyRootMotion = true;
    TakeEvents();
    for (int frame = 0; frame < 6; ++frame)
    {
        // Six frames of 1/30 s make 0.2 s. The event at 0.05 s lies between the first frame's
        // 0.033 s and the second's 0.067 s, so it fires once in the run.
        s_Now += 1.0 / 30.0;
        QuarnPlayerLoopStep(true);
    }
    EXPECT_GT(pole.GetTransformPtr()->GetLocalPosition().y, 0.0f);
    EXPECT_GT(skier.GetTransformPtr()->GetLocalPosition().x, 0.0f);
    EXPECT_TRUE(humanoid.IsInitialized());
    const std::vector<std::string> events = TakeEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "step 9"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "enter 100 0"), 1);
    // The update and IK counts are lower bounds, since the first frames may enter the state or
    // start the evaluation without such a call. Event and enter counts are exact.
    EXPECT_GE(std::count(events.begin(), events.end(), "update"), 4);
    EXPECT_GE(std::count(events.begin(), events.end(), "ik 0"), 5);
    EXPECT_EQ(std::count(events.begin(), events.end(), "ik 1"), 0);
}

// The update of an Animator that becomes visible runs inside the renderer
// scene's became-visible report. A clip event reached from it cannot destroy
// a renderer immediately, and the renderer it switches off leaves the scene
// only when the camera step ends, so the report's walk stays intact.
TEST_F(AnimatorScriptTest, AnEventOfTheBecameVisibleUpdateLeavesTheSceneWalkIntact)
{
    RigDesc desc;
    desc.transforms = {{"Board", 1, float4(0, 0, 0, 0), float4(1, 0, 0, 0)}};
    desc.clipLength = 100.0f;
    RigAsset asset(desc);
    RuntimeAnimatorController& controller = Controller(asset);
    AnimationClip* clip = Produce<AnimationClip>();
    Forget(clip);
    AnimationEvent event;
    event.time = 0.05f;
    event.functionName = "Wreck";
    clip->m_Events.push_back(event);
    clip->AfterLoad(0);
    controller.EditClips().push_back(PPtr<AnimationClip>(clip));

    Quarn::GameObject& skier = Object("Skier");
    Quarn::GameObject& board = Object("Board", skier.GetTransformPtr());
    ::AddComponent(board, ClassID::MeshRenderer, nullptr, nullptr, nullptr);
    Quarn::GameObject& flag = Object("Flag");
    ::AddComponent(flag, ClassID::MeshRenderer, nullptr, nullptr, nullptr);
    AddScript(skier, mrt::GetClass<Wrecker>());
    // Attach is not used here because the culling mode has to be set before AfterLoad.
    Animator& animator = *static_cast<Animator*>(::AddComponent(skier, ClassID::Animator, nullptr, nullptr, nullptr));
    animator.m_CullingMode = Animator::kCullAll;
    animator.m_Controller = PPtr<RuntimeAnimatorController>(&controller);
    animator.AfterLoad(0);
    // The board's renderer is below the Animator and decides its visibility. The flag's renderer
    // has nothing to do with it and is the one the event goes for.
    MeshRenderer* watched = board.QueryComponent<MeshRenderer>();
    MeshRenderer* other = flag.QueryComponent<MeshRenderer>();
    UpdateAllRenderers();
    RendererScene& scene = GetRendererScene();
    ASSERT_TRUE(watched->IsInScene());
    ASSERT_TRUE(other->IsInScene());
    // Tells the Animator that its renderer has gone out of view, so that the later report is a
    // change to visible and triggers an update.
    Animator::OnRendererEvent(&animator, watched, 1);
    ASSERT_FALSE(animator.IsVisible());
    const size_t slots = scene.GetRendererCount();
    // Time moves on while the Animator is hidden and not stepped, so the update made on becoming
    // visible covers 0.1 s and crosses the event at 0.05 s.
    s_Now += 0.1;
    m_Time->Update();
    TakeEvents();

    g_Wrecked = other;
    // The watched renderer comes first, so the event fires while the walk still has the other one
    // ahead of it. That is when removing it from the scene would disturb the walk.
    int handles[2] = {watched->GetSceneHandle(), other->GetSceneHandle()};
    CullingOutput seen;
    seen.lists[kRendererListDynamic].indices = handles;
    seen.lists[kRendererListDynamic].count = 2;
    LogCapture log;
    scene.NotifyBecameVisible(seen);
    // Cleared at once, so that a later Wreck call finds no target.
    g_Wrecked = nullptr;
    EXPECT_TRUE(animator.IsVisible());
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"wreck"}));
    EXPECT_GT(board.GetTransformPtr()->GetLocalPosition().x, 0.0f) << "updated at once";
    int refused = 0;
    for (const LogCapture::Report& report : log.reports)
        refused += report.message.find("Destroying components immediately is not permitted") == 0 ? 1 : 0;
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(FindObjectInInstanceIDMap(other->GetInstanceID()), other);
    // The count is the same as before the report, so switching the renderer off took no slot away
    // during the walk.
    EXPECT_EQ(scene.GetRendererCount(), slots);
    // The removal put off during the report happens here. The watched renderer was not switched
    // off and stays.
    scene.EndCameraRender();
    EXPECT_FALSE(other->IsInScene());
    EXPECT_TRUE(watched->IsInScene());
}

// Behaviours whose class is marked as shared between Animators are used as
// they are; the others are cloned per Animator and destroyed on unbinding.
TEST_F(AnimatorScriptTest, SharedBehavioursAreNotCloned)
{
    RigAsset asset(RootCurve());
    RuntimeAnimatorController& controller = Controller(asset);
    MonoBehaviour* prototypes[2];
    int index = 0;
    // The shared one is made first, so index 0 is the shared behaviour and index 1 the one to be
    // cloned, both in the controller and in the Animator's list.
    QE::ScriptableObject* made[2] = {QE::ScriptableObject::CreateInstance<SharedWatcher>(),
                                     QE::ScriptableObject::CreateInstance<StateWatcher>()};
    for (QE::ScriptableObject* managed : made)
    {
        prototypes[index] = static_cast<MonoBehaviour*>(static_cast<::Object*>(managed->m_CachedPtr));
        Forget(prototypes[index]);
        controller.EditBehaviours().push_back(PPtr<MonoBehaviour>(prototypes[index]));
        ++index;
    }
    // No state range is added, so the behaviours are bound but belong to no state; the test is
    // about binding and unbinding alone.
    controller.NotifyUsers();
    Quarn::GameObject& object = Object("Skier");
    Animator& animator = Attach(object, controller);
    ASSERT_EQ(animator.GetBehaviours().size(), 2u);
    EXPECT_EQ(animator.GetBehaviours()[0].GetInstanceID(), prototypes[0]->GetInstanceID());
    EXPECT_NE(animator.GetBehaviours()[1].GetInstanceID(), prototypes[1]->GetInstanceID());
    animator.ClearBindings();
    // The Animator holds the controller's own object here, not a clone. Destroying it on unbinding
    // would take it from the controller and from other Animators.
    EXPECT_EQ(FindObjectInInstanceIDMap(prototypes[0]->GetInstanceID()), prototypes[0]) << "a shared one stays";
}

// An object-reference curve into a script field stores only objects of the
// field's engine class; any other object stores null.
TEST_F(AnimatorScriptTest, ObjectReferenceWritesKeepTheFieldsClass)
{
    Quarn::GameObject& object = Object("Skier");
    ScriptingObjectPtr field = nullptr;
    BoundCurve record;
    record.customType = kBoundCurveObjectReference;
    // The curve is bound by hand to a local variable that stands in for the script field, so no
    // Animator or clip is needed.
    record.targetPtr = &field;
    // For this kind of curve the attribute holds the class that the field accepts.
    record.attribute = uint32_t(ClassID::Transform);
    // The result says whether the field changed: true for the first write, false for the same
    // object again, and true when a wrong class turns the stored transform into null.
    EXPECT_TRUE(AnimatorBinder::WriteObjectReference(record, object.GetTransformPtr()->GetInstanceID()));
    EXPECT_EQ(field, GetOrCreateScriptingObject(object.GetTransformPtr()));
    EXPECT_EQ(AnimatorBinder::ReadObjectReference(record), object.GetTransformPtr()->GetInstanceID());
    EXPECT_FALSE(AnimatorBinder::WriteObjectReference(record, object.GetTransformPtr()->GetInstanceID()));
    EXPECT_TRUE(AnimatorBinder::WriteObjectReference(record, object.GetInstanceID())) << "a game object is no transform";
    EXPECT_EQ(field, nullptr);
    // A null field reads back as instance ID 0.
    EXPECT_EQ(AnimatorBinder::ReadObjectReference(record), 0);
}
