// Animation events reach scripts: every script behaviour of the object whose
// class has the event's method is called, in component order, with the
// argument its one parameter asks for; other signatures are reported and not
// called; an enumerator result runs as a coroutine; an inactive object calls
// nothing; and objects cannot be destroyed immediately from a handler.
#include "CoreApiTestSupport.h"
#include "animation/Animation.h"
#include "animation/AnimationClip.h"
#include "animation/AnimationEvent.h"
#include "platform/runtime/MrtCoroutine.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/Object.h"
#include "render/camera/CullResults.h"
#include "render/camera/RendererScene.h"
#include "render/mesh/MeshRenderer.h"
#include "scene/Transform.h"
#include "shell/player/PlayerLoop.h"
#include "scriptapi/animation/AnimationBindings.h"
#include "scriptapi/app/Resources.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "tests/support/LogCapture.h"
#include <string>
#include <vector>

namespace QE = QuarnEngine;

namespace eventdispatch
{
enum class Gait : int32_t
{
    Walk = 0,
    Run = 1,
};
MRT_ENUM(Gait, "Game.dll", "EventDispatch", "Gait") {}

std::vector<std::string> g_EventCalls;
std::vector<QE::AnimationEvent*> g_ManagedEvents;
// The clip whose events a handler empties.
AnimationClip* g_ClearedClip = nullptr;
// The renderer a handler tries to destroy and switches off.
Renderer* g_Wrecked = nullptr;
// The clip a handler unloads (once).
AnimationClip* g_UnloadedClip = nullptr;

struct Listener : QE::MonoBehaviour
{
    int32_t tag;

    void Call(const std::string& what) { g_EventCalls.push_back(std::to_string(tag) + ":" + what); }
    void Step() { Call("Step"); }
    void OnInt(int32_t value) { Call("int " + std::to_string(value)); }
    void OnFloat(float value) { Call("float " + std::to_string(value)); }
    void OnText(mrt::String* text) { Call("string " + sat::Text(text)); }
    void OnGait(Gait gait) { Call("gait " + std::to_string(int(gait))); }
    void OnObject(QE::Object* object) { Call(object != nullptr ? "object" : "null object"); }
    void OnEvent(QE::AnimationEvent* event)
    {
        g_ManagedEvents.push_back(event);
        Call("event");
    }
    void OnTwo(int32_t, int32_t) { Call("two"); }
    void OnBool(bool) { Call("bool"); }
    void Clear(int32_t value)
    {
        Call("clear " + std::to_string(value));
        if (g_ClearedClip != nullptr)
            g_ClearedClip->m_Events.clear();
    }
    void Wreck()
    {
        Call("wreck");
        if (g_Wrecked == nullptr)
            return;
        DestroyObjectWithChecks(g_Wrecked, false);
        g_Wrecked->SetEnabledFlag(false);
    }
    void Guarded() { Call(IsImmediateDestroyForbidden() ? "forbidden" : "allowed"); }
    void Unload()
    {
        Call("unload");
        AnimationClip* clip = g_UnloadedClip;
        g_UnloadedClip = nullptr;
        if (clip != nullptr)
            QE::Resources::UnloadAsset(reinterpret_cast<QE::Object*>(GetOrCreateScriptingObject(clip)));
    }

    static mrt::Coroutine WalkBody(Listener* self)
    {
        self->Call("walk:0");
        co_yield nullptr;
        self->Call("walk:1");
    }
    mrt::corlib::IEnumerator* Walk() { return reinterpret_cast<mrt::corlib::IEnumerator*>(WalkBody(this).Get()); }
};
MRT_CLASS(Listener, QE::MonoBehaviour, "Game.dll", "EventDispatch", "Listener")
{
    c.Field("tag", &Listener::tag);
    c.Method<&Listener::Step>("Step");
    c.Method<&Listener::OnInt>("OnInt");
    c.Method<&Listener::OnFloat>("OnFloat");
    c.Method<&Listener::OnText>("OnText");
    c.Method<&Listener::OnGait>("OnGait");
    c.Method<&Listener::OnObject>("OnObject");
    c.Method<&Listener::OnEvent>("OnEvent");
    c.Method<&Listener::OnTwo>("OnTwo");
    c.Method<&Listener::OnBool>("OnBool");
    c.Method<&Listener::Guarded>("Guarded");
    c.Method<&Listener::Clear>("Clear");
    c.Method<&Listener::Wreck>("Wreck");
    c.Method<&Listener::Unload>("Unload");
    c.Method<&Listener::Walk>("Walk");
}

// A script without any of the methods.
struct Bystander : QE::MonoBehaviour
{
};
MRT_CLASS(Bystander, QE::MonoBehaviour, "Game.dll", "EventDispatch", "Bystander") {}
} // namespace eventdispatch

namespace
{
using eventdispatch::g_EventCalls;
using eventdispatch::g_ManagedEvents;
using eventdispatch::Listener;
using EventCalls = std::vector<std::string>;

class AnimationEventDispatchTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        sat::CoreApiTest::SetUp();
        m_Scripting->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
        m_Scripting->LoadAssemblies();
        ::Animation::InitializeClass();
        m_Object = &CreateGameObjectWithComponents("Skier", "Transform", "Animation", nullptr);
        m_Object->Activate();
        m_Animation = m_Object->QueryComponent<::Animation>();
        m_First = AddListener(1);
        AddScript(mrt::GetClass<eventdispatch::Bystander>());
        m_Second = AddListener(2);
        m_Clip = Produce<AnimationClip>();
        m_Clip->SetName("walk");
        m_Clip->m_Legacy = true;
        m_Clip->AfterLoad(0);
        m_Animation->m_Animations.push_back(PPtr<AnimationClip>(m_Clip));
        m_State = m_Animation->GetState("walk");
        ASSERT_NE(m_State, nullptr);
        g_EventCalls.clear();
        g_ManagedEvents.clear();
    }
    void TearDown() override
    {
        ::Animation::CleanupClass();
        sat::CoreApiTest::TearDown();
    }

    MonoBehaviour* AddScript(ScriptingClassPtr klass)
    {
        std::string error;
        auto* behaviour =
            static_cast<MonoBehaviour*>(AddComponentWithScriptClass(*m_Object, ClassID::MonoBehaviour, klass, error));
        EXPECT_EQ(error, "");
        return behaviour;
    }
    MonoBehaviour* AddListener(int tag)
    {
        MonoBehaviour* behaviour = AddScript(mrt::GetClass<Listener>());
        reinterpret_cast<Listener*>(behaviour->GetInstance())->tag = tag;
        return behaviour;
    }

    AnimationEvent Event(const char* function)
    {
        AnimationEvent event;
        event.time = 0.25f;
        event.functionName = function;
        event.data = "powder";
        event.floatParameter = 2.5f;
        event.intParameter = 7;
        event.messageOptions = 3;
        return event;
    }
    bool Fire(AnimationEvent event) { return FireAnimationEvent(event, *m_Animation, m_State, nullptr, nullptr); }

    Quarn::GameObject* m_Object = nullptr;
    ::Animation* m_Animation = nullptr;
    MonoBehaviour* m_First = nullptr;
    MonoBehaviour* m_Second = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimationState* m_State = nullptr;
};

// Each parameter class gets its value; both behaviours are called in
// component order and the script without the method is skipped.
TEST_F(AnimationEventDispatchTest, EveryBehaviourWithTheMethodGetsTheArgumentItsParameterAsksFor)
{
    struct Case
    {
        const char* function;
        const char* call;
    };
    const Case cases[] = {
        {"Step", "Step"},          {"OnInt", "int 7"},          {"OnFloat", "float 2.500000"},
        {"OnText", "string powder"}, {"OnGait", "gait 7"},       {"OnObject", "null object"},
    };
    for (const Case& c : cases)
    {
        g_EventCalls.clear();
        EXPECT_TRUE(Fire(Event(c.function))) << c.function;
        EXPECT_EQ(g_EventCalls, (EventCalls{std::string("1:") + c.call, std::string("2:") + c.call})) << c.function;
    }
    // An object parameter receives the referenced object's wrapper.
    AnimationEvent withObject = Event("OnObject");
    withObject.objectReferenceParameter = PPtr<Object>(m_Clip);
    g_EventCalls.clear();
    Fire(withObject);
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:object", "2:object"}));
    // No method of that name anywhere: nothing is called and the answer is
    // still true.
    g_EventCalls.clear();
    EXPECT_TRUE(Fire(Event("Missing")));
    EXPECT_TRUE(g_EventCalls.empty());
}

// An AnimationEvent parameter gets a new object per call, filled from the
// event, with the firing state and source 1.
TEST_F(AnimationEventDispatchTest, AnAnimationEventParameterIsANewObjectPerCallNamingTheState)
{
    Fire(Event("OnEvent"));
    ASSERT_EQ(g_ManagedEvents.size(), 2u);
    EXPECT_NE(g_ManagedEvents[0], g_ManagedEvents[1]);
    for (QE::AnimationEvent* event : g_ManagedEvents)
    {
        EXPECT_EQ(event->m_Time, 0.25f);
        EXPECT_EQ(sat::Text(event->m_FunctionName), "OnEvent");
        EXPECT_EQ(sat::Text(event->m_StringParameter), "powder");
        EXPECT_EQ(event->m_FloatParameter, 2.5f);
        EXPECT_EQ(event->m_IntParameter, 7);
        EXPECT_EQ(event->m_MessageOptions, 3);
        EXPECT_EQ(event->m_Source, 1);
        ASSERT_NE(event->m_StateSender, nullptr);
        EXPECT_EQ(event->m_StateSender, g_ManagedEvents[0]->m_StateSender);
        EXPECT_EQ(reinterpret_cast<QE::AnimationState*>(event->m_StateSender)->m_Ptr, m_State);
    }
    // Without a state and with animator clip information the source is 2.
    QE::AnimationEvent* managed =
        static_cast<QE::AnimationEvent*>(mrt::ObjectNew(mrt::GetClass<QE::AnimationEvent>()));
    AnimationEvent event = Event("OnEvent");
    AnimatorClipInfo info;
    info.clipInstanceID = m_Clip->GetInstanceID();
    info.weight = 0.5f;
    event.animatorClipInfo = &info;
    AnimationEvent::ToManaged(event, *managed);
    EXPECT_EQ(managed->m_Source, 2);
    EXPECT_EQ(managed->m_StateSender, nullptr);
    EXPECT_EQ(managed->m_AnimatorClipInfo.m_ClipInstanceID, m_Clip->GetInstanceID());
    EXPECT_EQ(managed->m_AnimatorClipInfo.m_Weight, 0.5f);
}

// Two parameters or a bool parameter: one report per behaviour and firing,
// and no call.
TEST_F(AnimationEventDispatchTest, UnsuitableSignaturesAreReportedAndNotCalled)
{
    for (const char* function : {"OnTwo", "OnBool"})
    {
        LogCapture log;
        g_EventCalls.clear();
        EXPECT_TRUE(Fire(Event(function)));
        EXPECT_TRUE(g_EventCalls.empty()) << function;
        const std::string expected = std::string("Failed to call AnimationEvent ") + function +
                                     " of class Listener.\nThe function must have either 0 or 1 parameters and the "
                                     "parameter can only be: string, float, int, enum, Object and AnimationEvent.";
        ASSERT_EQ(log.reports.size(), 2u) << function;
        for (const LogCapture::Report& report : log.reports)
            EXPECT_EQ(report.message, expected);
    }
}

// An enumerator result starts a coroutine; handlers run with immediate
// destruction forbidden, and the flag comes back afterwards; an inactive
// object calls nothing and answers false.
TEST_F(AnimationEventDispatchTest, CoroutinesStartDestructionIsGuardedAndInactiveObjectsCallNothing)
{
    Fire(Event("Walk"));
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:walk:0", "2:walk:0"}));

    g_EventCalls.clear();
    ASSERT_FALSE(IsImmediateDestroyForbidden());
    Fire(Event("Guarded"));
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:forbidden", "2:forbidden"}));
    EXPECT_FALSE(IsImmediateDestroyForbidden());

    g_EventCalls.clear();
    m_Object->Deactivate(Quarn::kNormalDeactivate);
    EXPECT_FALSE(Fire(Event("Step")));
    EXPECT_TRUE(g_EventCalls.empty());
}

// Playing a clip from a script and stepping the frame list fires the clip's
// events into the scripts through the installed dispatch.
TEST_F(AnimationEventDispatchTest, AStateThatPassesAnEventCallsTheScripts)
{
    FloatCurve curve;
    curve.path = "";
    curve.classID = ClassID::Transform;
    curve.attribute = "m_LocalPosition.x";
    curve.curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.curve.AddKey(Keyframe(1.0f, 4.0f));
    m_Clip->m_FloatCurves.push_back(curve);
    m_Clip->m_Events.push_back(Event("OnInt"));
    m_Clip->AfterLoad(0);
    ASSERT_TRUE(m_Animation->Play("walk", 0));
    m_Animation->UpdateAnimation(m_Time->GetCurTime() + 0.5);
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:int 7", "2:int 7"}));
}
// The clip's event pass between two play times, forward and backward,
// wrapped or not; the events name themselves by their int parameter.
class ClipEventPassTest : public AnimationEventDispatchTest
{
protected:
    void SetEvents(std::initializer_list<std::pair<float, int>> events)
    {
        m_Clip->m_Events.clear();
        for (const auto& [time, id] : events)
        {
            AnimationEvent event = Event("OnInt");
            event.time = time;
            event.intParameter = id;
            m_Clip->m_Events.push_back(event);
        }
    }
    // The ids the first listener received.
    std::vector<int> Pass(bool includeStart, bool reverse, float previous, float current)
    {
        g_EventCalls.clear();
        m_Clip->FireAnimationEvents(*m_Animation, nullptr, nullptr, includeStart, reverse, previous, current);
        std::vector<int> ids;
        for (const std::string& call : g_EventCalls)
            if (call.rfind("1:", 0) == 0)
                ids.push_back(std::stoi(call.substr(call.rfind(' ') + 1)));
        return ids;
    }
};

TEST_F(ClipEventPassTest, EventsFireBetweenThePlayTimesInPlayOrder)
{
    // Two events share 0.5; the others sit at 0.1, 0.9 and 1.0.
    SetEvents({{0.1f, 1}, {0.5f, 2}, {0.5f, 3}, {0.9f, 4}, {1.0f, 5}});
    struct Case
    {
        bool includeStart;
        bool reverse;
        float previous;
        float current;
        std::vector<int> fired;
    };
    const Case cases[] = {
        {false, false, 0.5f, 1.0f, {4, 5}},
        {true, false, 0.5f, 1.0f, {2, 3, 4, 5}},
        {false, true, 1.0f, 0.5f, {4, 3, 2}},
        {true, true, 1.0f, 0.5f, {5, 4, 3, 2}},
        {false, false, 0.9f, 0.1f, {5}},       // wrapped forward: after 0.9, then before 0.1
        {true, false, 0.9f, 0.1f, {5}},        // the start flag plays no part when wrapped
        {false, true, 0.1f, 0.9f, {5}},        // wrapped backward: before 0.1 (none), then after 0.9
        {false, false, 0.5f, 0.5f, {}},        // no time passed
        {false, false, 0.0f, 0.5f, {1, 2, 3}}, // same-time events in array order
    };
    for (const Case& c : cases)
        EXPECT_EQ(Pass(c.includeStart, c.reverse, c.previous, c.current), c.fired)
            << c.previous << " -> " << c.current << (c.reverse ? " reverse" : "") << (c.includeStart ? " start" : "");
    // Wrapped forward past events on both sides of the wrap.
    SetEvents({{0.05f, 1}, {0.95f, 2}});
    EXPECT_EQ(Pass(false, false, 0.9f, 0.1f), (std::vector<int>{2, 1}));
    EXPECT_EQ(Pass(false, true, 0.1f, 0.9f), (std::vector<int>{1, 2}));
}

// A handler that empties the event list ends the pass without reading past
// the list's end, in every direction.
TEST_F(ClipEventPassTest, AHandlerThatRemovesEventsEndsThePassSafely)
{
    eventdispatch::g_ClearedClip = m_Clip;
    for (bool reverse : {false, true})
        for (bool wrapped : {false, true})
        {
            m_Clip->m_Events.clear();
            for (int i = 0; i < 3; ++i)
            {
                AnimationEvent event = Event("Clear");
                event.time = 0.05f + 0.45f * float(i); // 0.05, 0.5, 0.95: every pass meets one
                event.intParameter = i;
                m_Clip->m_Events.push_back(event);
            }
            const float low = wrapped ? 0.9f : 0.0f;
            const float high = wrapped ? 0.1f : 1.0f;
            g_EventCalls.clear();
            m_Clip->FireAnimationEvents(*m_Animation, nullptr, nullptr, false, reverse, reverse ? high : low,
                                        reverse ? low : high);
            // Only the first behaviour's call ran before the list was gone
            // (the dispatch works on its own copy of the event).
            EXPECT_LE(g_EventCalls.size(), 2u) << reverse << wrapped;
            EXPECT_TRUE(m_Clip->m_Events.empty());
        }
    eventdispatch::g_ClearedClip = nullptr;
}
// A handler that unloads the playing clip (Resources.UnloadAsset) ends the
// event walk there: nothing after it fires, in the state's time update of
// every wrap mode (the second leg of a loop or ping-pong wrap included) and
// in the clip's own pass in every direction.
class ClipUnloadTest : public AnimationEventDispatchTest
{
protected:
    void TearDown() override
    {
        eventdispatch::g_UnloadedClip = nullptr;
        AnimationEventDispatchTest::TearDown();
    }
    // A loaded clip over (0, 1) whose events sit at the times; the one at
    // unloadAt unloads the clip, the others name themselves by their index.
    AnimationClip* ClipThatUnloadsAt(std::initializer_list<float> times, float unloadAt)
    {
        AnimationClip* clip = Produce<AnimationClip>();
        Forget(clip);
        clip->SetName("jump");
        clip->m_Legacy = true;
        int index = 0;
        for (float time : times)
        {
            AnimationEvent event = Event(time == unloadAt ? "Unload" : "OnInt");
            event.time = time;
            event.intParameter = index++;
            clip->m_Events.push_back(event);
        }
        clip->AfterLoad(0);
        eventdispatch::g_UnloadedClip = clip;
        return clip;
    }
    // The calls of the first listener only.
    static std::vector<std::string> FirstListenerCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& call : g_EventCalls)
            if (call.rfind("1:", 0) == 0)
                calls.push_back(call.substr(2));
        return calls;
    }
};

TEST_F(ClipUnloadTest, AStateStopsFiringWhenAHandlerUnloadsItsClip)
{
    struct Case
    {
        const char* what;
        int wrapMode;
        float speed;
        float time;
        float unloadAt;
    };
    // Events at 0, 0.5 and 1 (indices 0, 1, 2); the update steps 0.2 s. The
    // wraps unload in their first leg, before the second leg would read the
    // clip's events.
    const Case cases[] = {
        {"default", kWrapModeDefault, 1.0f, 0.4f, 0.5f},
        {"once", kWrapModeOnce, 1.0f, 0.4f, 0.5f},
        {"clamp forever", kWrapModeClampForever, 1.0f, 0.4f, 0.5f},
        {"loop forward, at the stop", kWrapModeLoop, 1.0f, 0.9f, 1.0f},
        {"loop backward, at the start", kWrapModeLoop, -1.0f, 0.1f, 0.0f},
        {"ping-pong bounce at the stop", kWrapModePingPong, 1.0f, 0.9f, 1.0f},
        {"ping-pong bounce at the start", kWrapModePingPong, 1.0f, 1.9f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AnimationClip* clip = ClipThatUnloadsAt({0.0f, 0.5f, 1.0f}, c.unloadAt);
        const int clipID = clip->GetInstanceID();
        AnimationState state;
        state.Init("jump", clip, c.wrapMode, false, 0.0);
        state.SetEnabled(true);
        state.SetWeightImmediate(false, 1.0f);
        state.SetSpeed(c.speed);
        state.SetTime(c.time);
        g_EventCalls.clear();
        state.UpdateTime(*m_Animation, 0.2);
        EXPECT_EQ(FindObjectInInstanceIDMap(clipID), nullptr);
        EXPECT_EQ(state.GetClip(), nullptr);
        EXPECT_EQ(FirstListenerCalls(), (std::vector<std::string>{"unload"}));
        // The cursor stays on the event that unloaded the clip.
        EXPECT_EQ(state.GetEventCursor(), int(c.unloadAt * 2.0f));
        // Later updates play on without a clip and fire nothing.
        g_EventCalls.clear();
        state.UpdateTime(*m_Animation, 0.4);
        EXPECT_TRUE(g_EventCalls.empty());
    }
}

TEST_F(ClipUnloadTest, TheClipsPassEndsWhenAHandlerUnloadsTheClip)
{
    struct Case
    {
        bool reverse;
        float previous, current;
        std::vector<std::string> fired;
    };
    // Events at 0.05, 0.5 (unloads) and 0.95: every pass meets an event
    // after the unloading one.
    const Case cases[] = {
        {false, 0.0f, 1.0f, {"int 0", "unload"}},
        {false, 0.4f, 0.1f, {"unload"}}, // wrapped: after 0.4, then before 0.1
        {true, 1.0f, 0.0f, {"int 2", "unload"}},
        {true, 0.6f, 0.9f, {"unload"}}, // wrapped: before 0.6, then after 0.9
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.previous) + " -> " + std::to_string(c.current));
        AnimationClip* clip = ClipThatUnloadsAt({0.05f, 0.5f, 0.95f}, 0.5f);
        const int clipID = clip->GetInstanceID();
        g_EventCalls.clear();
        clip->FireAnimationEvents(*m_Animation, nullptr, nullptr, false, c.reverse, c.previous, c.current);
        EXPECT_EQ(FindObjectInInstanceIDMap(clipID), nullptr);
        EXPECT_EQ(FirstListenerCalls(), c.fired);
    }
}
// End to end: the script side plays "walk" through the internal call, and
// frames of the player loop move the bound transform along the clip and
// fire the clip's event into both scripts, once.
TEST_F(AnimationEventDispatchTest, PlayerLoopFramesMoveTheTransformAndFireTheClipEvents)
{
    FloatCurve x;
    x.path = "";
    x.classID = ClassID::Transform;
    x.attribute = "m_LocalPosition.x";
    // A straight line: both keys slope 4.
    for (float t : {0.0f, 1.0f})
    {
        Keyframe key(t, 4.0f * t);
        key.inSlope = key.outSlope = 4.0f;
        x.curve.AddKey(key);
    }
    m_Clip->m_FloatCurves.push_back(x);
    AnimationEvent step = Event("OnInt");
    step.time = 0.1f;
    m_Clip->m_Events.push_back(step);
    m_Clip->m_WrapMode = kWrapModeClampForever;
    m_Clip->AfterLoad(0);

    QE::Animation* animation = WrapperOf<QE::Animation>(m_Animation);
    ASSERT_NE(animation, nullptr);
    ASSERT_TRUE(animation->Play(sat::Str("walk")));
    Transform& transform = *m_Object->GetTransformPtr();
    float previous = transform.GetLocalPosition().x;
    for (int frame = 0; frame < 10; ++frame)
    {
        s_Now += 0.05;
        QuarnPlayerLoopStep(true);
        const float now = transform.GetLocalPosition().x;
        EXPECT_GT(now, previous) << frame;
        previous = now;
    }
    EXPECT_NEAR(previous, 4.0f * float(m_State->GetTime()), 1e-3f);
    EXPECT_GT(m_State->GetTime(), 0.3);
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:int 7", "2:int 7"}));
}
// The catch-up step of a culled component runs inside the renderer scene's
// became-visible report. A script reached from it cannot destroy a renderer
// immediately, and the renderer it switches off leaves the scene only when
// the camera step ends, so the report's walk over the slots stays intact.
TEST_F(AnimationEventDispatchTest, AScriptReachedFromTheBecameVisibleReportLeavesTheSceneWalkIntact)
{
    Quarn::GameObject& board = CreateGameObjectWithComponents("Board", "Transform", "MeshRenderer", nullptr);
    ASSERT_TRUE(board.GetTransformPtr()->SetParent(m_Object->GetTransformPtr()));
    Quarn::GameObject& flag = CreateGameObjectWithComponents("Flag", "Transform", "MeshRenderer", nullptr);
    flag.Activate();
    MeshRenderer* watched = board.QueryComponent<MeshRenderer>();
    MeshRenderer* other = flag.QueryComponent<MeshRenderer>();
    UpdateAllRenderers();
    RendererScene& scene = GetRendererScene();
    ASSERT_TRUE(watched->IsInScene());
    ASSERT_TRUE(other->IsInScene());
    const size_t slots = scene.GetRendererCount();

    AnimationEvent wreck = Event("Wreck");
    wreck.time = 0.1f;
    m_Clip->m_Events.push_back(wreck);
    m_Clip->m_WrapMode = kWrapModeClampForever;
    m_Clip->AfterLoad(0);
    m_Animation->m_CullingType = ::Animation::kCullBasedOnRenderers;
    m_Animation->SetupCulling();
    ASSERT_FALSE(m_Animation->IsVisible());
    ASSERT_TRUE(m_Animation->Play("walk", 0));
    s_Now += 0.25;
    m_Time->Update();

    eventdispatch::g_Wrecked = other;
    int handles[2] = {watched->GetSceneHandle(), other->GetSceneHandle()};
    CullingOutput seen;
    seen.lists[kRendererListDynamic].indices = handles;
    seen.lists[kRendererListDynamic].count = 2;
    LogCapture log;
    scene.NotifyBecameVisible(seen);
    eventdispatch::g_Wrecked = nullptr;
    EXPECT_TRUE(m_Animation->IsVisible());
    EXPECT_EQ(g_EventCalls, (EventCalls{"1:wreck", "2:wreck"}));
    int refused = 0;
    for (const LogCapture::Report& report : log.reports)
        refused += report.message.find("Destroying components immediately is not permitted") == 0 ? 1 : 0;
    EXPECT_EQ(refused, 2);
    // Still there, and still in its slot until the camera step ends.
    EXPECT_EQ(FindObjectInInstanceIDMap(other->GetInstanceID()), other);
    EXPECT_EQ(scene.GetRendererCount(), slots);
    scene.EndCameraRender();
    EXPECT_FALSE(other->IsInScene());
    EXPECT_TRUE(watched->IsInScene());
}
// Under the player loop the fixed list is stepped at the fixed steps' times
// and the frame list at the frame's time.
TEST_F(AnimationEventDispatchTest, PlayerLoopStepsTheFixedListAtFixedTimesAndTheFrameListAtTheFrameTime)
{
    m_Clip->m_WrapMode = kWrapModeClampForever;
    m_Clip->AfterLoad(0);
    Quarn::GameObject& body = CreateGameObjectWithComponents("Body", "Transform", "Animation", nullptr);
    ::Animation* physics = body.QueryComponent<::Animation>();
    physics->m_AnimatePhysics = true;
    physics->m_Animations.push_back(PPtr<AnimationClip>(m_Clip));
    body.Activate();
    ASSERT_TRUE(physics->Play("walk", 0));
    ASSERT_TRUE(m_Animation->Play("walk", 0));
    ASSERT_NE(AnimationManager::Get(), nullptr);
    m_Time->SetFixedDeltaTime(0.02f);
    s_Now += 0.02;
    QuarnPlayerLoopStep(true);
    const double physicsStart = physics->GetState("walk")->GetTime();
    const double frameStart = m_State->GetTime();
    const double fixedStart = m_Time->GetFixedTime().m_CurFrameTime;
    const double frameTimeStart = m_Time->GetCurTime();
    s_Now += 0.061;
    QuarnPlayerLoopStep(true);
    EXPECT_NEAR(m_Time->GetFixedTime().m_CurFrameTime - fixedStart, 0.06, 1e-4);
    EXPECT_NEAR(physics->GetState("walk")->GetTime() - physicsStart, m_Time->GetFixedTime().m_CurFrameTime - fixedStart, 1e-5);
    EXPECT_NEAR(m_State->GetTime() - frameStart, m_Time->GetCurTime() - frameTimeStart, 1e-5);
    EXPECT_NEAR(m_State->GetTime() - frameStart, 0.061, 1e-4);
    DestroyObjectWithChecks(&body, true);
}
} // namespace
