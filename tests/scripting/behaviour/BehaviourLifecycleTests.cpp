// The life cycle of script components in the frame loop: Awake, OnEnable,
// Start, FixedUpdate, Update, LateUpdate, OnDisable, OnDestroy.
#include "BehaviourTestSupport.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/CloneObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include "tests/support/ConsoleCapture.h"

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace lifecycle
{
struct Life : QE::MonoBehaviour
{
    void Awake() { Record("Awake"); }
    void OnEnable() { Record("OnEnable"); }
    void Start() { Record("Start"); }
    void FixedUpdate() { Record("FixedUpdate"); }
    void Update() { Record("Update"); }
    void LateUpdate() { Record("LateUpdate"); }
    void OnDisable() { Record("OnDisable"); }
    void OnDestroy() { Record("OnDestroy"); }
};
// Start but no per-frame callback: on no update list.
struct StartOnly : QE::MonoBehaviour
{
    void Main() { Record("Main"); }
    void Start() { Record("Start"); }
};
// Records the name of its game object on Update.
struct Named : QE::MonoBehaviour
{
    void Update() { Record(static_cast<::Object*>(m_CachedPtr)->GetName()); }
};
struct NamedToo : Named
{
};
// Destroys itself again from OnDestroy.
struct DestroysTwice : QE::MonoBehaviour
{
    void OnDestroy()
    {
        Record("OnDestroy");
        DestroyObjectWithChecks(static_cast<::Object*>(m_CachedPtr), false);
    }
};
// Destroys its own component from Awake, while the component is being added.
struct AwakeDestroysItself : QE::MonoBehaviour
{
    void Awake()
    {
        Record("Awake");
        DestroyObjectWithChecks(static_cast<::Object*>(m_CachedPtr), false);
    }
};
// Destroys another game object from Awake: objects leave the instance-ID map
// while the component is being added, the component itself stays.
struct AwakeDestroysAnother : QE::MonoBehaviour
{
    static inline ::Object* s_Victim = nullptr;
    void Awake()
    {
        Record("Awake");
        DestroyObjectWithChecks(s_Victim, false);
    }
};
struct AwakeThrows : QE::MonoBehaviour
{
    void Awake()
    {
        Record("Awake");
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "awake failed");
    }
    void OnEnable() { Record("OnEnable"); }
};
// A pool that fills itself with copies of a prefab in its Awake, as the
// game's object pool does, and records its frames.
struct Pool : QE::MonoBehaviour
{
    static inline ::Object* s_Prefab = nullptr;
    static inline std::vector<int> s_Copies;
    void Awake()
    {
        Record("Pool.Awake");
        for (int i = 0; i < 2; ++i)
        {
            QE::Object* copy = QE::Object::Instantiate(
                reinterpret_cast<QE::Object*>(GetOrCreateScriptingObject(s_Prefab)));
            Record(copy != nullptr ? "Pool.copy" : "Pool.no copy");
            if (copy != nullptr)
                s_Copies.push_back(static_cast<::Object*>(copy->m_CachedPtr)->GetInstanceID());
        }
        Record("Pool.filled");
    }
    void Update() { Record("Pool.Update"); }
};
// The pooled prefab's script, which throws from Awake (a reference its
// damaged data left empty).
struct Pooled : QE::MonoBehaviour
{
    void Awake()
    {
        Record("Pooled.Awake");
        mrt::RaiseNullReference();
    }
    void Update() { Record("Pooled.Update"); }
};
// Looks at its transform as scripts do, through the component and through
// its game object, then moves it.
struct TransformUser : QE::MonoBehaviour
{
    bool Look(const char* when)
    {
        const bool none = get_transform() == nullptr && get_gameObject()->get_transform() == nullptr;
        Record(std::string(when) + (none ? " without transform" : " with transform"));
        return none;
    }
    void Awake() { Look("Awake"); }
    void Update()
    {
        Look("Update");
        // The runtime's checked member access: a null transform raises its
        // null-reference error.
        auto* transform = get_transform();
        if (transform == nullptr)
            mrt::RaiseNullReference();
        transform->set_parent(nullptr);
        Record("Update moved");
    }
};
struct Asset : QE::ScriptableObject
{
    void Awake() { Record("Asset.Awake"); }
    void OnEnable() { Record("Asset.OnEnable"); }
    void OnDisable() { Record("Asset.OnDisable"); }
    void OnDestroy() { Record("Asset.OnDestroy"); }
};

MRT_CLASS(Life, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "Life")
{
    c.Method<&Life::Awake>("Awake");
    c.Method<&Life::OnEnable>("OnEnable");
    c.Method<&Life::Start>("Start");
    c.Method<&Life::FixedUpdate>("FixedUpdate");
    c.Method<&Life::Update>("Update");
    c.Method<&Life::LateUpdate>("LateUpdate");
    c.Method<&Life::OnDisable>("OnDisable");
    c.Method<&Life::OnDestroy>("OnDestroy");
}
MRT_CLASS(StartOnly, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "StartOnly")
{
    c.Method<&StartOnly::Main>("Main");
    c.Method<&StartOnly::Start>("Start");
}
MRT_CLASS(Named, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "Named") { c.Method<&Named::Update>("Update"); }
MRT_CLASS(NamedToo, Named, "Game.dll", "LifecycleTests", "NamedToo") { c.Method<&NamedToo::Update>("Update"); }
MRT_CLASS(DestroysTwice, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "DestroysTwice")
{
    c.Method<&DestroysTwice::OnDestroy>("OnDestroy");
}
MRT_CLASS(AwakeDestroysItself, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "AwakeDestroysItself")
{
    c.Method<&AwakeDestroysItself::Awake>("Awake");
}
MRT_CLASS(AwakeDestroysAnother, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "AwakeDestroysAnother")
{
    c.Method<&AwakeDestroysAnother::Awake>("Awake");
}
// Throws from every Update, in the same place (a reference its damaged data
// left empty).
struct UpdateThrows : QE::MonoBehaviour
{
    void Update()
    {
        Record("UpdateThrows.Update");
        mrt::RaiseNullReference();
    }
};
MRT_CLASS(UpdateThrows, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "UpdateThrows")
{
    c.Method<&UpdateThrows::Update>("Update");
}
MRT_CLASS(AwakeThrows, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "AwakeThrows")
{
    c.Method<&AwakeThrows::Awake>("Awake");
    c.Method<&AwakeThrows::OnEnable>("OnEnable");
}
MRT_CLASS(Pool, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "Pool")
{
    c.Method<&Pool::Awake>("Awake");
    c.Method<&Pool::Update>("Update");
}
MRT_CLASS(Pooled, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "Pooled")
{
    c.Method<&Pooled::Awake>("Awake");
    c.Method<&Pooled::Update>("Update");
}
MRT_CLASS(TransformUser, QE::MonoBehaviour, "Game.dll", "LifecycleTests", "TransformUser")
{
    c.Method<&TransformUser::Awake>("Awake");
    c.Method<&TransformUser::Update>("Update");
}
MRT_CLASS(Asset, QE::ScriptableObject, "Game.dll", "LifecycleTests", "Asset")
{
    c.Method<&Asset::Awake>("Awake");
    c.Method<&Asset::OnEnable>("OnEnable");
    c.Method<&Asset::OnDisable>("OnDisable");
    c.Method<&Asset::OnDestroy>("OnDestroy");
}
} // namespace lifecycle

namespace
{
using Events = std::vector<std::string>;

class LifecycleTest : public bt::BehaviourTest
{
};

TEST_F(LifecycleTest, CreatedInCodeRunsTheCallbacksInFrameOrder)
{
    Quarn::GameObject& gameObject = NewGameObject("Hero");
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<lifecycle::Life>());
    ASSERT_NE(behaviour, nullptr);
    ASSERT_TRUE(behaviour->HasInstance());
    EXPECT_EQ(TakeEvents(), (Events{"Awake", "OnEnable"}));

    // One fixed step per 0.02 s frame.
    RunFrame(0.02);
    EXPECT_EQ(TakeEvents(), (Events{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    RunFrame(0.02);
    EXPECT_EQ(TakeEvents(), (Events{"FixedUpdate", "Update", "LateUpdate"}));

    behaviour->SetEnabled(false);
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable"}));
    RunFrame(0.02);
    EXPECT_TRUE(TakeEvents().empty());
    // Re-enabling runs OnEnable again, never Awake or Start.
    behaviour->SetEnabled(true);
    RunFrame(0.02);
    EXPECT_EQ(TakeEvents(), (Events{"OnEnable", "FixedUpdate", "Update", "LateUpdate"}));

    DestroyNow(gameObject);
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable", "OnDestroy"}));
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(LifecycleTest, StartRunsAtTheNextDelayedCallPassOnceEvenWhenReEnabled)
{
    Quarn::GameObject& gameObject = NewGameObject("Starter");
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<lifecycle::StartOnly>());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_TRUE(TakeEvents().empty());
    // Disabling before the first frame cancels the pending call; enabling
    // schedules a new one.
    behaviour->SetEnabled(false);
    RunFrame();
    EXPECT_TRUE(TakeEvents().empty());
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Main", "Start"}));
    behaviour->SetEnabled(false);
    behaviour->SetEnabled(true);
    RunFrame();
    EXPECT_TRUE(TakeEvents().empty());
    DestroyNow(gameObject);
}

TEST_F(LifecycleTest, InactiveGameObjectGetsAwakeAndOnEnableWhenActivated)
{
    Quarn::GameObject& gameObject = NewGameObject("Sleeper");
    gameObject.SetActive(false);
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<lifecycle::Life>());
    ASSERT_NE(behaviour, nullptr);
    RunFrame();
    EXPECT_TRUE(TakeEvents().empty());
    gameObject.SetActive(true);
    EXPECT_EQ(TakeEvents(), (Events{"Awake", "OnEnable"}));
    // Deactivating runs OnDisable; destroying an inactive one runs OnDestroy only.
    gameObject.SetActive(false);
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable"}));
    DestroyNow(gameObject);
    EXPECT_EQ(TakeEvents(), (Events{"OnDestroy"}));
}

TEST_F(LifecycleTest, ExceptionInAwakeDisablesTheBehaviour)
{
    Quarn::GameObject& gameObject = NewGameObject("Faulty");
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<lifecycle::AwakeThrows>());
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"Awake"}));
    EXPECT_FALSE(behaviour->GetEnabled());
    EXPECT_FALSE(behaviour->IsAddedToManager());
    DestroyNow(gameObject);
}

// A behaviour that throws in the same place on every frame: the frames go
// on, the log callback gets the catcher's line for each throw, and the
// console writes the exception once (with the unhandled-exception catcher's
// line), then one line that says it is thrown again, and nothing more of it.
TEST_F(LifecycleTest, AnExceptionThrownOnEveryFrameIsWrittenToTheConsoleOnce)
{
    Quarn::GameObject& gameObject = NewGameObject("Thrower");
    ASSERT_NE(AddScript(gameObject, mrt::GetClass<lifecycle::UpdateThrows>()), nullptr);
    TakeEvents();
    scenetest::ClearLog();
    std::vector<std::string> written;
    const int kFrames = 6;
    {
        ConsoleCapture console;
        for (int i = 0; i < kFrames; ++i)
            RunFrame();
        written = console.texts;
    }
    EXPECT_EQ(TakeEvents(), Events(kFrames, "UpdateThrows.Update"));
    const std::string thrown = "NullReferenceException: Object reference not set to an instance of an object.";
    int reported = 0;
    std::string shown;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
    {
        reported += entry.message.rfind("Unhandled Exception: System." + thrown, 0) == 0 ? 1 : 0;
        shown += entry.message + "\n";
    }
    // (at least one catcher's line a frame: each test of this program
    // subscribes the catcher again)
    EXPECT_GE(reported, kFrames) << "the callback gets each\n" << shown;
    int exceptions = 0, notes = 0, caughtAfterNote = 0;
    for (const std::string& text : written)
    {
        exceptions += text.rfind(thrown + "\n", 0) == 0 ? 1 : 0;
        caughtAfterNote += notes > 0 && text.find("Unhandled Exception: ") != std::string::npos ? 1 : 0;
        notes += text == "The script exception \"" + thrown + "\" (at LifecycleTests.UpdateThrows.Update()) is thrown "
                         "again: its repeats are not written\n"
                     ? 1
                     : 0;
    }
    EXPECT_EQ(exceptions, 1);
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(caughtAfterNote, 0);
    DestroyNow(gameObject);
}

// A script exception while a pool fills itself in its Awake (the pooled
// prefab's script throws in its own Awake) is logged with its stack trace and
// reaches the unhandled-exception catcher; the inner invocation returns null,
// so the pool's Awake goes on, and the frames after it run, the copies'
// behaviours disabled. The process is never asked to end.
TEST_F(LifecycleTest, APooledPrefabWhoseScriptThrowsInAwakeLeavesTheFrameGoingOn)
{
    Quarn::GameObject& prefab = NewGameObject("Prefab");
    prefab.SetActive(false);
    ASSERT_NE(AddScript(prefab, mrt::GetClass<lifecycle::Pooled>()), nullptr);
    lifecycle::Pool::s_Prefab = &prefab;
    prefab.SetActive(true);
    // The prefab itself throws once when it wakes.
    EXPECT_EQ(TakeEvents(), (Events{"Pooled.Awake"}));
    scenetest::ClearLog();
    const int requestsBefore = stt::g_TerminateRequests;

    Quarn::GameObject& holder = NewGameObject("Pool");
    ASSERT_NE(AddScript(holder, mrt::GetClass<lifecycle::Pool>()), nullptr);
    EXPECT_EQ(TakeEvents(),
              (Events{"Pool.Awake", "Pooled.Awake", "Pool.copy", "Pooled.Awake", "Pool.copy", "Pool.filled"}));
    EXPECT_EQ(stt::g_TerminateRequests, requestsBefore);
    EXPECT_FALSE(IsReportingCaughtScriptException());
    // The catcher's entries, with the stack through the pool's Awake (at
    // least one per copy: each test of this program subscribes the catcher
    // again).
    EXPECT_GE(scenetest::CountLog("Unhandled Exception: System.NullReferenceException: Object reference not set to an "
                                  "instance of an object.\n  at LifecycleTests.Pooled.Awake()\n"
                                  "  at LifecycleTests.Pool.Awake()"),
              2);
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Pool.Update", "Pool.Update"}));
    EXPECT_EQ(stt::g_TerminateRequests, requestsBefore);

    lifecycle::Pool::s_Prefab = nullptr;
    for (int id : lifecycle::Pool::s_Copies)
        if (Object* copy = FindObjectInInstanceIDMap(id))
            DestroyNow(*static_cast<Quarn::GameObject*>(copy));
    lifecycle::Pool::s_Copies.clear();
    DestroyNow(prefab);
    DestroyNow(holder);
}

// A pool whose prefab is its own game object: each copy's Awake would copy
// the original again, while its copy is still being made, without end. The
// copy made from within a copy of the same object is refused with a line,
// and each Awake goes on without it.
TEST_F(LifecycleTest, ACopyAskedForWhileACopyOfTheSameObjectIsBeingMadeIsRefused)
{
    Quarn::GameObject& holder = NewGameObject("Pool");
    holder.SetActive(false);
    ASSERT_NE(AddScript(holder, mrt::GetClass<lifecycle::Pool>()), nullptr);
    lifecycle::Pool::s_Prefab = &holder;
    scenetest::ClearLog();
    holder.SetActive(true);
    // The holder's own Awake copies it twice; each copy's Awake is refused
    // both of its copies of the holder, whose copy is being made.
    EXPECT_EQ(TakeEvents(), (Events{"Pool.Awake", "Pool.Awake", "Pool.no copy", "Pool.no copy", "Pool.filled", "Pool.copy",
                                    "Pool.Awake", "Pool.no copy", "Pool.no copy", "Pool.filled", "Pool.copy", "Pool.filled"}));
    EXPECT_EQ(scenetest::CountLog("Instantiate of 'Pool' while a copy of it is being made is refused: the copy would copy "
                                  "itself again without end"),
              4);
    lifecycle::Pool::s_Prefab = nullptr;
    for (int id : lifecycle::Pool::s_Copies)
        if (Object* copy = FindObjectInInstanceIDMap(id))
            DestroyNow(*static_cast<Quarn::GameObject*>(copy));
    lifecycle::Pool::s_Copies.clear();
    DestroyNow(holder);
}

// A game object that a damaged file left without its transform: a script's
// transform is null (never the script itself, or another component, taken
// for a transform), using it raises a null reference exception that ends
// the callback, and the frames go on.
TEST_F(LifecycleTest, AScriptOnAGameObjectWithoutItsTransformSeesNoTransform)
{
    Quarn::GameObject& gameObject = NewGameObject("Loose");
    Transform* transform = gameObject.GetTransformPtr();
    ASSERT_NE(transform, nullptr);
    gameObject.GetComponentContainerInternal().clear();
    transform->SetGameObjectInternal(nullptr);
    DestroySingleObject(transform);
    const int requestsBefore = stt::g_TerminateRequests;

    ASSERT_NE(AddScript(gameObject, mrt::GetClass<lifecycle::TransformUser>()), nullptr);
    EXPECT_EQ(gameObject.GetTransformPtr(), nullptr);
    RunFrame();
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Awake without transform", "Update without transform", "Update without transform"}));
    EXPECT_EQ(stt::g_TerminateRequests, requestsBefore);
    DestroyNow(gameObject);
}

TEST_F(LifecycleTest, ScriptableObjectsAwakeAndEnableWithoutManagers)
{
    MonoBehaviour* asset = Produce<MonoBehaviour>();
    asset->SetClassAndInstance(mrt::GetClass<lifecycle::Asset>(), nullptr);
    asset->ResetToDefaults();
    asset->AfterLoad(4);
    EXPECT_EQ(TakeEvents(), (Events{"Asset.Awake", "Asset.OnEnable"}));
    EXPECT_FALSE(asset->IsAddedToManager());
    asset->BeforeDestroy();
    EXPECT_EQ(TakeEvents(), (Events{"Asset.OnDisable", "Asset.OnDestroy"}));
    // A second destruction step is refused.
    asset->BeforeDestroy();
    EXPECT_EQ(scenetest::CountLog(
                  "DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour"),
              1);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(LifecycleTest, ExecutionOrderOfScriptsSetsTheUpdateOrder)
{
    MonoScript* early = MonoScript::CreateForClass(mrt::GetClass<lifecycle::Named>());
    ASSERT_NE(early, nullptr);
    early->SetExecutionOrder(-5);
    GetMonoManager()->RegisterScript(early);
    Quarn::GameObject& first = NewGameObject("First");
    Quarn::GameObject& second = NewGameObject("Second");
    // A class without a script asset runs in queue 0, after the -5 one.
    MonoBehaviour* plain = AddScript(first, mrt::GetClass<lifecycle::NamedToo>());
    MonoBehaviour* ordered = AddScript(second, mrt::GetClass<lifecycle::Named>());
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(ordered, nullptr);
    EXPECT_EQ(ordered->GetScriptInstanceID(), early->GetInstanceID());
    EXPECT_EQ(plain->GetScriptInstanceID(), 0);
    RunFrame();
    EXPECT_EQ(TakeEvents(), (Events{"Second", "First"}));
    DestroyNow(first);
    DestroyNow(second);
}
TEST_F(LifecycleTest, ACloneGetsAnInstanceOfItsOwn)
{
    Quarn::GameObject& original = NewGameObject("Original");
    MonoBehaviour* behaviour = AddScript(original, mrt::GetClass<lifecycle::Life>());
    ASSERT_NE(behaviour, nullptr);
    TakeEvents();
    Object* clone = CloneObject(original);
    ASSERT_NE(clone, nullptr);
    Quarn::GameObject& twin = *static_cast<Quarn::GameObject*>(clone);
    MonoBehaviour* copy = static_cast<MonoBehaviour*>(twin.QueryComponentByClass(ClassID::MonoBehaviour));
    ASSERT_NE(copy, nullptr);
    ASSERT_TRUE(copy->HasInstance());
    EXPECT_NE(copy->GetInstance(), behaviour->GetInstance());
    EXPECT_EQ(ScriptingObjectGetClass(copy->GetInstance()), mrt::GetClass<lifecycle::Life>());
    EXPECT_EQ(TakeEvents(), (Events{"Awake", "OnEnable"}));
    DestroyNow(twin);
    DestroyNow(original);
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable", "OnDestroy", "OnDisable", "OnDestroy"}));
}
TEST_F(LifecycleTest, AddingAScriptAnswersNullOnlyWhenTheScriptIsDestroyedWhileBeingAdded)
{
    Quarn::GameObject& gameObject = NewGameObject("Adder");
    EXPECT_EQ(AddScript(gameObject, mrt::GetClass<lifecycle::AwakeDestroysItself>()), nullptr);
    EXPECT_EQ(TakeEvents(), (Events{"Awake"}));
    EXPECT_EQ(gameObject.GetComponentCount(), 1);

    Quarn::GameObject& victim = NewGameObject("Victim");
    const int victimID = victim.GetInstanceID();
    lifecycle::AwakeDestroysAnother::s_Victim = &victim;
    MonoBehaviour* survivor = AddScript(gameObject, mrt::GetClass<lifecycle::AwakeDestroysAnother>());
    lifecycle::AwakeDestroysAnother::s_Victim = nullptr;
    EXPECT_EQ(TakeEvents(), (Events{"Awake"}));
    EXPECT_EQ(FindObjectInInstanceIDMap(victimID), nullptr);
    ASSERT_NE(survivor, nullptr);
    EXPECT_EQ(FindObjectInInstanceIDMap(survivor->GetInstanceID()), survivor);
    EXPECT_EQ(gameObject.GetComponentCount(), 2);
    DestroyNow(gameObject);
    TakeEvents();
}

TEST_F(LifecycleTest, ScriptsAreAddedByClassNameAndRefuseASecondDestruction)
{
    MonoScript* script = MonoScript::CreateForClass(mrt::GetClass<lifecycle::DestroysTwice>());
    ASSERT_NE(script, nullptr);
    GetMonoManager()->RegisterScript(script);
    Quarn::GameObject& gameObject = NewGameObject("Twice");
    std::string error;
    Quarn::Component* added = AddComponentByName(gameObject, "DestroysTwice", &error);
    ASSERT_NE(added, nullptr) << error;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(added);
    EXPECT_EQ(behaviour->GetScriptInstanceID(), script->GetInstanceID());
    EXPECT_EQ(ScriptingObjectGetClass(behaviour->GetInstance()), mrt::GetClass<lifecycle::DestroysTwice>());

    const int id = behaviour->GetInstanceID();
    DestroyObjectWithChecks(behaviour, false);
    EXPECT_EQ(TakeEvents(), (Events{"OnDestroy"}));
    EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr);
    EXPECT_EQ(scenetest::CountLog("Destroying object multiple times. Don't use DestroyImmediate on the same object in "
                                  "OnDisable or OnDestroy."),
              1);
    EXPECT_EQ(AddComponentByName(gameObject, "NoSuchScript", &error), nullptr);
    EXPECT_EQ(error, "Can't add component because class 'NoSuchScript' doesn't exist!");
    DestroyNow(gameObject);
}
} // namespace
