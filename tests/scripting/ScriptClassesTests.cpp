// The scripting manager's class tables, the script callback cache and script
// assets, over managed classes of a small game.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/MessageHandler.h"
#include "scriptapi/core/CoreClasses.h"
#include "scripting/MonoScript.h"
#include "scripting/MonoScriptCache.h"
#include <algorithm>
#include <thread>

using namespace stt;
namespace QE = QuarnEngine;

namespace game
{
// A behaviour with valid callbacks and messages.
struct Player : QE::MonoBehaviour
{
    void Update() {}
    void LateUpdate() {}
    void FixedUpdate() {}
    void OnEnable() {}
    // The IEnumerator return makes this a coroutine. The cache leaves kStart empty for it and
    // fills kCoroutineStart instead, which CallbackEntriesFollowTheirSignatureRules checks as a
    // pair.
    mrt::corlib::IEnumerator* Start() { return nullptr; }
    void Awake() {}
    void OnCollisionEnter() {}
    // Component is wider than the Collider that the message carries, so the entry is filled.
    // OnTriggerExit goes further and takes the root Object. Both show that a base class of the
    // message's parameter type is an acceptable parameter.
    void OnTriggerEnter(QE::Component*) {}
    void OnTriggerExit(mrt::Object*) {}
    void OnJointBreak(float) {}
    void OnAudioFilterRead(mrt::ArrayOf<float>*, int32_t) {}
    static void OnDestroy() {} // static methods are never cached
};
// Callbacks and messages with the wrong signatures.
struct Broken : QE::MonoBehaviour
{
    // The int32_t parameter is what rejects this one: the build reports "Update() can not take
    // parameters." and leaves kUpdate empty. The other methods of Broken break one rule each in
    // the same way, so the seven of them yield seven different reports. Adding a method here
    // changes the total that the test compares.
    void Update(int32_t) {}
    mrt::corlib::IEnumerator* LateUpdate() { return nullptr; }
    // One parameter too many: the filter callback must have exactly 2, as Player's version has.
    void OnAudioFilterRead(mrt::ArrayOf<float>*, int32_t, int32_t) {}
    void OnRenderImage(QE::RenderTexture*, int32_t) {}
    void OnCollisionExit(int32_t) {}
    // Two parameters fail on the count, whereas OnCollisionExit above has a permitted count and
    // fails on the type. The two cases lead to different report texts.
    void OnCollisionStay(int32_t, int32_t) {}
    void OnBeforeTransformParentChanged(int32_t) {}
};
// Overloads: the first declared of a name in the most derived class wins.
struct PlainFirst : QE::MonoBehaviour
{
    void Update() {}
    // Carries a different C++ name because registration passes a single member pointer, which an
    // overloaded name would leave ambiguous. MRT_CLASS registers it under the managed name
    // "Update", and that is where the overload comes into being.
    void UpdateWith(int32_t) {}
};
struct ParameterFirst : QE::MonoBehaviour
{
    void UpdateWith(int32_t) {}
    void Update() {}
};
struct Derived : Player
{
    void Update(int32_t) {} // hides Player.Update
};
struct Asset : QE::ScriptableObject {};
struct Machine : QE::StateMachineBehaviour
{
    void OnStateEnter(QE::Animator*, QE::AnimatorStateInfo, int32_t) {}
    // Lacks the AnimatorStateInfo that OnStateEnter has, so the cache is expected to fill
    // kOnStateEnter and leave kOnStateExit empty.
    void OnStateExit(QE::Animator*, int32_t) {}
};
// Nothing in the C++ type is abstract; the c.Abstract() call in its registration is what makes the
// cache classify it as kScriptTypeClassIsAbstract.
struct AbstractScript : QE::MonoBehaviour {};
struct Plain : mrt::Object {};
// Named like engine classes.
struct Camera : QE::MonoBehaviour {};
struct Transform : mrt::Object {};
// Registered below as System.String of Game.dll, so that a lookup by that exact assembly,
// namespace and name has two candidates: this class and the core library's string.
struct FakeString : mrt::Object {};

MRT_CLASS(Player, QE::MonoBehaviour, "Game.dll", "Game", "Player")
{
    c.Method<&Player::Update>("Update");
    c.Method<&Player::LateUpdate>("LateUpdate");
    c.Method<&Player::FixedUpdate>("FixedUpdate");
    c.Method<&Player::OnEnable>("OnEnable");
    c.Method<&Player::Start>("Start");
    c.Method<&Player::Awake>("Awake");
    c.Method<&Player::OnCollisionEnter>("OnCollisionEnter");
    c.Method<&Player::OnTriggerEnter>("OnTriggerEnter");
    c.Method<&Player::OnTriggerExit>("OnTriggerExit");
    c.Method<&Player::OnJointBreak>("OnJointBreak");
    c.Method<&Player::OnAudioFilterRead>("OnAudioFilterRead");
    // Registered although it is static, so that the empty kOnDestroy entry proves the method was
    // passed over and not merely absent from the class.
    c.Method<&Player::OnDestroy>("OnDestroy");
}
MRT_CLASS(Broken, QE::MonoBehaviour, "Game.dll", "Game", "Broken")
{
    c.Method<&Broken::Update>("Update");
    c.Method<&Broken::LateUpdate>("LateUpdate");
    c.Method<&Broken::OnAudioFilterRead>("OnAudioFilterRead");
    c.Method<&Broken::OnRenderImage>("OnRenderImage");
    c.Method<&Broken::OnCollisionExit>("OnCollisionExit");
    c.Method<&Broken::OnCollisionStay>("OnCollisionStay");
    c.Method<&Broken::OnBeforeTransformParentChanged>("OnBeforeTransformParentChanged");
}
MRT_CLASS(PlainFirst, QE::MonoBehaviour, "Game.dll", "Game", "PlainFirst")
{
    c.Method<&PlainFirst::Update>("Update");
    // The order of these two calls is the declaration order the cache sees. Here the version
    // without parameters comes first and wins. ParameterFirst registers the same pair the other
    // way round, gets an empty kUpdate entry and a report.
    c.Method<&PlainFirst::UpdateWith>("Update");
}
MRT_CLASS(ParameterFirst, QE::MonoBehaviour, "Game.dll", "Game", "ParameterFirst")
{
    c.Method<&ParameterFirst::UpdateWith>("Update");
    c.Method<&ParameterFirst::Update>("Update");
}
MRT_CLASS(Derived, Player, "Game.dll", "Game", "Derived") { c.Method<&Derived::Update>("Update"); }
MRT_CLASS(Asset, QE::ScriptableObject, "Game.dll", "Game", "Asset") {}
MRT_CLASS(Machine, QE::StateMachineBehaviour, "Game.dll", "Game", "Machine")
{
    c.Method<&Machine::OnStateEnter>("OnStateEnter");
    c.Method<&Machine::OnStateExit>("OnStateExit");
    // Read back through isSharedBetweenAnimators on the cache of this class.
    c.Attribute<QE::SharedBetweenAnimatorsAttribute>();
}
MRT_CLASS(AbstractScript, QE::MonoBehaviour, "Game.dll", "Game", "AbstractScript") { c.Abstract(); }
MRT_CLASS(Plain, mrt::Object, "Game.dll", "Game", "Plain") {}
MRT_CLASS(Camera, QE::MonoBehaviour, "Game.dll", "Game", "Camera") {}
MRT_CLASS(Transform, mrt::Object, "Game.dll", "Game", "Transform") {}
MRT_CLASS(FakeString, mrt::Object, "Game.dll", "System", "String") {}
} // namespace game

namespace
{
class ScriptClasses : public ScriptingTest
{
protected:
    void SetUp() override
    {
        ScriptingTest::SetUp();
        // The dispatch table is global and is built when there is none yet, so a later test finds
        // the existing one. MessageEntry depends on it and would dereference null without this
        // step.
        if (GetMessageDispatchTable() == nullptr)
        {
            CreateMessageDispatchTable();
            BuildMessageDispatchTables();
        }
        GetMonoManager()->ResolveCommonClasses();
        // Cleared last, after the setup steps that may log, because several tests require the log
        // to be empty or to hold an exact number of reports.
        g_Log.clear();
    }

    static MonoManager& Manager() { return *GetMonoManager(); }

    // Translates a message name into its index in a cache's method table. The built-in callbacks
    // take the first kScriptCallbackCount entries and the messages follow in dispatch table order,
    // so message 2 sits at kScriptCallbackCount + 2. An unknown name records a failure without
    // stopping the test and yields -1.
    static int MessageEntry(const char* name)
    {
        MessageHandler* table = GetMessageDispatchTable();
        for (int i = 0; i < table->GetMessageCount(); ++i)
            if (std::string(GetMessageName(i)) == name)
                return kScriptCallbackCount + i;
        ADD_FAILURE() << name;
        return -1;
    }

    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const LogEntry& entry : g_Log)
            messages.push_back(entry.message);
        return messages;
    }
};

template<class T>
ScriptingClassPtr Class() { return mrt::GetClass<T>(); }

TEST_F(ScriptClasses, ClassTableAnswersForEveryClassIDAndOnlyInside)
{
    struct Case
    {
        int classID;
        ScriptingClassPtr expected;
    };
    // Covers three kinds of ID: classes with a managed counterpart, classes that must fall back to
    // a managed base, and IDs outside the table. The table size itself is the first index past the
    // end, and -1 is the last one before the start.
    const Case cases[] = {
        {ClassID::Object, Class<QE::Object>()},
        {ClassID::Camera, Class<QE::Camera>()},
        {ClassID::MonoBehaviour, Class<QE::MonoBehaviour>()},
        {ClassID::Texture3D, Class<QE::Texture>()},     // nearest managed base
        {ClassID::Cubemap, Class<QE::Texture2D>()},
        {ClassID::Transform, Class<QE::Transform>()},   // the game's "Transform" is not the engine's
        {ClassID::TimeManager, nullptr}, // the base walk stops before Object
        {-1, nullptr},
        {Manager().GetClassTableSize(), nullptr},
        {5000, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Manager().GetClassForClassID(c.classID), c.expected) << c.classID;
}

TEST_F(ScriptClasses, ManagedClassesMapBackToEngineClassIDs)
{
    struct Case
    {
        ScriptingClassPtr klass;
        // Exact match only: ScriptableObject and the game's classes have no engine class of their
        // own and give -1.
        int exact;  // ClassIDForManagedClass
        // Walks up to a base class where the exact lookup fails. Player thus gives MonoBehaviour
        // through its base, while the game's Transform, which derives straight from the managed
        // Object, gives -1 despite its name.
        int script; // ScriptClassToEngineClassID
    };
    const Case cases[] = {
        {Class<QE::Texture>(), ClassID::Texture, ClassID::Texture},
        {Class<QE::Component>(), ClassID::Component, ClassID::Component},
        {Class<QE::MonoBehaviour>(), ClassID::MonoBehaviour, ClassID::MonoBehaviour},
        {Class<QE::ScriptableObject>(), -1, ClassID::MonoBehaviour},
        {Class<game::Player>(), -1, ClassID::MonoBehaviour},
        {Class<game::Derived>(), -1, ClassID::MonoBehaviour},
        {Class<game::Asset>(), -1, ClassID::MonoBehaviour},
        {Class<game::Camera>(), -1, ClassID::MonoBehaviour}, // shares a name with an engine class: skipped
        {Class<game::Transform>(), -1, -1},
        {Class<mrt::Object>(), -1, -1},
        {nullptr, -1, -1},
    };
    for (const Case& c : cases)
    {
        // The last case has a null class, whose name can't be read for the failure text.
        const char* name = c.klass != nullptr ? c.klass->name : "null";
        EXPECT_EQ(ClassIDForManagedClass(c.klass), c.exact) << name;
        EXPECT_EQ(ScriptClassToEngineClassID(c.klass), c.script) << name;
    }
    // The comparison looks at the first member of the entries alone, so entries with equal first
    // members would still pass as sorted.
    const std::vector<MonoManager::EngineClassEntry>& map = Manager().GetEngineClassMap();
    EXPECT_TRUE(std::is_sorted(map.begin(), map.end(),
                               [](const auto& a, const auto& b) { return a.first < b.first; }));
}

TEST_F(ScriptClasses, FindClassPrefersTheCoreLibraryAndAssemblyIndicesTakeTheFirst)
{
    EXPECT_EQ(Manager().FindClass("Game.dll", "System", "String"), Class<mrt::String>());
    // No class is registered under this assembly name, yet Player is found: a wrong assembly name
    // doesn't prevent a match on namespace and class name.
    EXPECT_EQ(Manager().FindClass("Anything.dll", "Game", "Player"), Class<game::Player>());
    EXPECT_EQ(Manager().FindClass("Game.dll", "Game", "Nothing"), nullptr);

    MonoManager manager;
    // Index 1 and index 2 name the same assembly with and without the extension, and index 3 names
    // one that doesn't load. The checks below rely on these positions.
    manager.m_AssemblyNames = {"QuarnEngine.dll", "Game.dll", "Game", "Missing.dll"};
    manager.LoadAssemblies();
    // Must hold before the next comparison, which would also pass if both entries were null.
    ASSERT_NE(manager.GetAssembly(1), nullptr);
    EXPECT_EQ(manager.GetAssembly(2), manager.GetAssembly(1)) << "with or without the extension";
    EXPECT_EQ(manager.GetAssembly(3), nullptr);
    // Indices 1 and 2 share this assembly, and the search answers with the first of them.
    EXPECT_EQ(manager.GetAssemblyIndex(manager.GetAssembly(1)), 1);
    // Null is looked up like another value: the slot of the assembly that didn't load holds null,
    // so its index 3 comes back.
    EXPECT_EQ(manager.GetAssemblyIndex(nullptr), 3);
    EXPECT_EQ(manager.GetAssembly(4), nullptr);
    // The fixture's manager goes back into its slot.
}

TEST_F(ScriptClasses, CallbackEntriesFollowTheirSignatureRules)
{
    // The arguments 0 and nullptr build the cache without an owning script. The checks then read
    // one entry for each method of Player, plus kGUI and OnTransformChanged, which it doesn't
    // declare.
    MonoScriptCache* player = BuildScriptMethodCache(Class<game::Player>(), 0, nullptr);
    EXPECT_EQ(player->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    for (int index : {kUpdate, kLateUpdate, kFixedUpdate, kAwake, kAddToManager})
        EXPECT_TRUE(player->GetMethod(index)) << index;
    EXPECT_FALSE(player->GetMethod(kStart)) << "a coroutine Start is left to entry 10";
    EXPECT_TRUE(player->GetMethod(kCoroutineStart));
    EXPECT_TRUE(player->GetMethod(kAudioFilterRead));
    EXPECT_FALSE(player->GetMethod(kOnDestroy)) << "static";
    EXPECT_FALSE(player->GetMethod(kGUI));
    EXPECT_TRUE(player->GetMethod(MessageEntry("OnCollisionEnter"))) << "no parameter";
    EXPECT_TRUE(player->GetMethod(MessageEntry("OnTriggerEnter"))) << "Component is a base of Collider";
    EXPECT_TRUE(player->GetMethod(MessageEntry("OnTriggerExit"))) << "System.Object";
    EXPECT_TRUE(player->GetMethod(MessageEntry("OnJointBreak"))) << "float message";
    EXPECT_FALSE(player->GetMethod(MessageEntry("OnTransformChanged"))) << "not sent to scripts";
    // Skipping a static method or routing a coroutine Start to its own entry is normal and must
    // not be reported.
    EXPECT_TRUE(g_Log.empty());

    MonoScriptCache* broken = BuildScriptMethodCache(Class<game::Broken>(), 0, nullptr);
    // The int casts give the braced list one element type. Enumerators next to the ints from
    // MessageEntry would leave the loop without a type to deduce.
    for (int index : {int(kUpdate), int(kLateUpdate), int(kAudioFilterRead), int(kRenderImageFilter),
                      MessageEntry("OnCollisionExit"), MessageEntry("OnCollisionStay"),
                      MessageEntry("OnBeforeTransformParentChanged")})
        EXPECT_FALSE(broken->GetMethod(index)) << index;
    // Compared character by character, spacing and line breaks included. The callbacks name the
    // class in their report, whereas the message reports further down don't.
    const std::vector<std::string> expected = {
        "Script error (Broken): Update() can not take parameters.",
        "Script error (Broken): LateUpdate() can not be a coroutine.",
        "Script error(Broken): OnRenderImage.\nThe function parameters have to be of type: RenderTexture and "
        "RenderTexture.\nThe function will be ignored.",
        "Script error (Broken): OnAudioFilterRead.\nThe function must have exactly 2 parameters.\nThe function will "
        "be ignored.",
    };
    std::vector<std::string> messages = Messages();
    // Searches the whole log for the text, so the order in which the build reports its findings is
    // left open.
    for (const std::string& text : expected)
        EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << text;
    const std::vector<std::string> messageReports = {
        "Script error: OnCollisionExit\nThis message parameter has to be of type: Collision\nThe message will be "
        "ignored.",
        "Script error: OnCollisionStay\nThe message must have 0 or 1 parameters.\nThe message will be ignored.",
        "Script error: OnBeforeTransformParentChanged\nThe message may not have any parameters.\nThe message will be "
        "ignored.",
    };
    for (const std::string& text : messageReports)
        EXPECT_NE(std::find(messages.begin(), messages.end(), text), messages.end()) << text;
    // 4 callback reports and 3 message reports make 7, one for each method of Broken. With the
    // searches above, this rules out duplicates and extra lines.
    EXPECT_EQ(messages.size(), expected.size() + messageReports.size());

    // A script without a class serves as the owner for the second build. The log is cleared after
    // creating it, so that a report from the creation can't be mistaken for one from the build.
    MonoScript* owner = MonoScript::CreateForClass(nullptr);
    g_Log.clear();
    MonoScriptCache* again = BuildScriptMethodCache(Class<game::Broken>(), 0, owner);
    EXPECT_EQ(again, broken) << "built once per class";
    EXPECT_TRUE(g_Log.empty());
    DestroyTestObject(owner);
}

TEST_F(ScriptClasses, OverloadsAndHiddenMethods)
{
    EXPECT_TRUE(BuildScriptMethodCache(Class<game::PlainFirst>(), 0, nullptr)->GetMethod(kUpdate));
    EXPECT_TRUE(g_Log.empty());
    EXPECT_FALSE(BuildScriptMethodCache(Class<game::ParameterFirst>(), 0, nullptr)->GetMethod(kUpdate));
    // The search by name stops at the most derived class that declares it. Derived's Update has
    // the wrong signature, and the valid Player.Update is not used in its place. Awake, which
    // Derived doesn't declare, still comes from Player.
    MonoScriptCache* derived = BuildScriptMethodCache(Class<game::Derived>(), 0, nullptr);
    EXPECT_FALSE(derived->GetMethod(kUpdate)) << "the derived class's Update takes a parameter";
    EXPECT_TRUE(derived->GetMethod(kAwake)) << "inherited";
    EXPECT_EQ(Messages(), (std::vector<std::string>{"Script error (ParameterFirst): Update() can not take parameters.",
                                                    "Script error (Derived): Update() can not take parameters."}));
}

TEST_F(ScriptClasses, ScriptTypesAndStateMachineFlags)
{
    struct Case
    {
        ScriptingClassPtr klass;
        int type;
    };
    // Asset and Machine derive from ScriptableObject and share one type. The generic list
    // definition counts as abstract, a class outside the script bases as not derived, and null as
    // a missing script.
    const Case cases[] = {
        {Class<game::Asset>(), kScriptTypeScriptableObjectDerived},
        {Class<game::Machine>(), kScriptTypeScriptableObjectDerived},
        {Class<game::AbstractScript>(), kScriptTypeClassIsAbstract},
        {Class<game::Plain>(), kScriptTypeClassNotDerived},
        {Class<mrt::corlib::ListDefinition>(), kScriptTypeClassIsAbstract},
        {nullptr, kScriptTypeScriptMissing},
    };
    for (const Case& c : cases)
    {
        MonoScriptCache* cache = BuildScriptMethodCache(c.klass, 0, nullptr);
        EXPECT_EQ(cache->GetScriptType(), c.type) << GetScriptClassKey(c.klass);
        // An unusable script still gets a cache object, so callers can ask it for its type, but
        // its method table stays empty.
        if (!IsValidScriptType(c.type))
        {
            EXPECT_TRUE(cache->methods.empty());
        }
    }
    // Null has a key of its own, which is also why the loop above can print the key of the null
    // case.
    EXPECT_EQ(GetScriptClassKey(nullptr), "ClassNotFound");
    EXPECT_EQ(GetScriptClassKey(Class<game::Player>()), "Game.dll:Game:Player");

    MonoScriptCache* machine = BuildScriptMethodCache(Class<game::Machine>(), 0, nullptr);
    EXPECT_TRUE(machine->isStateMachineBehaviour);
    EXPECT_TRUE(machine->isSharedBetweenAnimators);
    EXPECT_TRUE(machine->GetMethod(kOnStateEnter));
    EXPECT_FALSE(machine->GetMethod(kOnStateExit));
    // An empty class name is replaced by 'Unknown' in the text. A valid script type, as in the
    // next check, produces no message at all.
    EXPECT_EQ(FormatScriptTypeMessage(kScriptTypeClassIsAbstract, ""),
              "The class named 'Unknown' is abstract. The script class can't be abstract!");
    EXPECT_EQ(FormatScriptTypeMessage(kScriptTypeMonoBehaviourDerived, "Player"), "");
}

TEST_F(ScriptClasses, MurmurHashOfTheClassKey)
{
    // Reference values of MurmurHash2 (32-bit) with seed 0.
    EXPECT_EQ(ComputeMurmurHash2("", 0, 0), 0u);
    // One byte goes through the tail handling of the hash, while the four bytes of "abcd" form
    // exactly one full block. Together they cover both paths.
    EXPECT_EQ(ComputeMurmurHash2("a", 1, 0), 0x92685f5eu);
    EXPECT_EQ(ComputeMurmurHash2("abcd", 4, 0), 0x26873021u);
    EXPECT_EQ(GetScriptClassKeyHash(Class<game::Player>()), 0x101e20eau) << "\"Game.dll:Game:Player\", seed 0xD00DD00D";
}

TEST_F(ScriptClasses, ScriptsShareOneCacheFreedWithTheLastHolder)
{
    MonoScript* first = MonoScript::CreateForClass(Class<game::Player>());
    MonoScript* second = MonoScript::CreateForClass(Class<game::Player>());
    ASSERT_NE(first->GetScriptCache(), nullptr);
    EXPECT_EQ(first->GetScriptCache(), second->GetScriptCache());
    // The table holds a reference of its own besides those of the scripts, so one script alone
    // would give 2. The cache goes away when the last script lets go, not when the count reaches
    // zero by the scripts' references alone.
    EXPECT_EQ(first->GetScriptCache()->GetReferenceCount(), 3) << "the table and two scripts";
    EXPECT_EQ(first->GetScriptType(), kScriptTypeMonoBehaviourDerived);
    EXPECT_EQ(first->GetClass(), Class<game::Player>());
    // Copied while the cache exists: the last lookup needs the hash after the cache is gone.
    const uint32_t hash = first->GetScriptCache()->keyHash;
    DestroyTestObject(first);
    EXPECT_EQ(Manager().FindScriptCache(hash), second->GetScriptCache());
    DestroyTestObject(second);
    EXPECT_EQ(Manager().FindScriptCache(hash), nullptr);
}

TEST_F(ScriptClasses, LoadingAndMainThreadTakeCachesUnderOneLock)
{
    // Scripts of one class resolve and release on two threads at once; the
    // count ends where it began and the table keeps no freed cache.
    MonoScript* keeper = MonoScript::CreateForClass(Class<game::Asset>());
    std::vector<MonoScript*> scripts;
    for (int i = 0; i < 8; ++i)
        scripts.push_back(MonoScript::CreateForClass(Class<game::Asset>()));
    MonoScriptCache* shared = keeper->GetScriptCache();
    // By the counting of the previous test this is 10: the table, the keeper and eight scripts.
    const int count = shared->GetReferenceCount();
    // Steps by 2 from its start, so the worker takes scripts 1, 3, 5, 7 and the main thread 0, 2,
    // 4, 6. No script is touched by both threads; what they share is the cache and its table.
    auto churn = [&](int first) {
        for (int round = 0; round < 200; ++round)
            for (int i = first; i < 8; i += 2)
            {
                scripts[size_t(i)]->SetClass(nullptr);
                scripts[size_t(i)]->SetClass(Class<game::Asset>());
            }
    };
    std::thread worker([&] { churn(1); });
    churn(0);
    // The join must come before the count is read, since the worker changes it until it ends.
    worker.join();
    EXPECT_EQ(shared->GetReferenceCount(), count);
    EXPECT_EQ(Manager().FindScriptCache(shared->keyHash), shared);
    for (MonoScript* script : scripts)
        DestroyTestObject(script);
    DestroyTestObject(keeper);
}

TEST_F(ScriptClasses, ScriptTableFindsByNameAndClassAndDropsDeadEntries)
{
    MonoScript* first = MonoScript::CreateForClass(Class<game::Asset>());
    MonoScript* second = MonoScript::CreateForClass(Class<game::Asset>());
    EXPECT_EQ(first->GetAssemblyName(), "Game.dll");
    EXPECT_EQ(first->GetFullName(), "Game.Asset");
    // With two live scripts of one class the lookup gives the one with the lower instance ID. The
    // test computes it, because creation order need not follow the IDs.
    EXPECT_EQ(Manager().FindScriptByClass(Class<game::Asset>()), std::min(first, second, [](MonoScript* a, MonoScript* b) {
        return a->GetInstanceID() < b->GetInstanceID();
    }));
    EXPECT_EQ(Manager().FindScriptByClass(nullptr), nullptr);
    const size_t size = Manager().GetScripts().size();
    MonoScript* lower = first->GetInstanceID() < second->GetInstanceID() ? first : second;
    MonoScript* higher = lower == first ? second : first;
    // Destroys the script that lookups preferred, so the next search by name has to pass over it
    // and reach the other one.
    DestroyTestObject(lower);
    EXPECT_EQ(Manager().FindScriptByClassName("Asset"), higher);
    // Measured after the lookup, so the check holds whether destruction or the search removes the
    // entry.
    EXPECT_EQ(Manager().GetScripts().size(), size - 1) << "the dead entry is gone";
    DestroyTestObject(higher);
    EXPECT_EQ(Manager().FindScriptByClassName("Asset"), nullptr);
}

TEST_F(ScriptClasses, ScriptResolvedOnTheLoadingThreadIsNotResolvedAgain)
{
    MonoScript* script = static_cast<MonoScript*>(NewTestObject(ClassID::MonoScript));
    script->Init("", "Player", "Game", "Game.dll", false);
    // Init stores the names alone; the class is resolved by the load steps that follow.
    EXPECT_EQ(script->GetScriptType(), kScriptTypeNotInitialized);
    // Joined at once, so the worker's step has ended before the main thread looks at the script.
    std::thread([&] { script->AfterLoadOnWorker(); }).join();
    MonoScriptCache* cache = script->GetScriptCache();
    ASSERT_NE(cache, nullptr);
    const int count = cache->GetReferenceCount();
    // A second resolution would show up as another cache or a changed reference count, and both
    // are compared with the values taken before this call.
    script->AfterLoad(2);
    EXPECT_EQ(script->GetScriptCache(), cache);
    EXPECT_EQ(cache->GetReferenceCount(), count);

    MonoScript* missing = static_cast<MonoScript*>(NewTestObject(ClassID::MonoScript));
    missing->Init("", "Gone", "", "Game.dll", false);
    missing->AfterLoad(0);
    EXPECT_EQ(missing->GetScriptType(), kScriptTypeScriptMissing);
    // With an empty namespace the full name is the bare class name, without a leading dot.
    EXPECT_EQ(missing->GetFullName(), "Gone");
    DestroyTestObject(missing);
    DestroyTestObject(script);
}
} // namespace
