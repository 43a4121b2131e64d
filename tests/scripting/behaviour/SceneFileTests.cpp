// Script components read from a serialized file run the same life cycle as
// ones created in code.
#include "BehaviourTestSupport.h"
#include "files/FileSystem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoScript.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "serialize/DataFaults.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/TempFolder.h"
#include <fstream>
#include <functional>
#include <iterator>

namespace QE = QuarnEngine;
using bt::Record;
using bt::TakeEvents;

namespace scenefile
{
// Each callback records its own name, so the recorded list shows both which callbacks ran and in
// what order. The struct declares no fields, so a stored component has nothing beyond the
// behaviour's own data.
struct Stored : QE::MonoBehaviour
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
// Scripts find the class by these registered strings, not by the C++ names: the C++ namespace is
// scenefile, the registered one SceneFileTests. The damage cases below change one of the strings
// at a time, so their expected log texts depend on them.
MRT_CLASS(Stored, QE::MonoBehaviour, "Game.dll", "SceneFileTests", "Stored")
{
    c.Method<&Stored::Awake>("Awake");
    c.Method<&Stored::OnEnable>("OnEnable");
    c.Method<&Stored::Start>("Start");
    c.Method<&Stored::FixedUpdate>("FixedUpdate");
    c.Method<&Stored::Update>("Update");
    c.Method<&Stored::LateUpdate>("LateUpdate");
    c.Method<&Stored::OnDisable>("OnDisable");
    c.Method<&Stored::OnDestroy>("OnDestroy");
}
} // namespace scenefile

namespace
{
using Events = std::vector<std::string>;

class SceneFileTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        // The managers are created on top of the base fixture, and TearDown takes them down before
        // the base fixture's own TearDown runs.
        BehaviourTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        // The IDs are copied out first, because destroying objects changes the map that is being
        // walked. Objects under zero or negative IDs are not collected here.
        std::vector<int> loaded;
        for (InstanceIDToObjectMap::iterator it = GetInstanceIDToObjectMap()->begin(); it != GetInstanceIDToObjectMap()->end();
             ++it)
            if (it->first > 0)
                loaded.push_back(it->first);
        CleanupPersistentManager();
        DestroyLoaded(loaded);
        DestroyFileSystem();
        BehaviourTest::TearDown();
    }

    // Destroys the objects of the IDs that are still there: game objects
    // first (with their components), then the rest.
    static void DestroyLoaded(const std::vector<int>& ids)
    {
        // Every ID is looked up again just before use, since destroying a game object also removes
        // its components. With the IDs of script, game object, transform and behaviour, this pass
        // destroys the last three and the second pass finds only the script.
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                if (object->IsDerivedFromClassID(ClassID::GameObject))
                    DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
    }

    TempFolder m_Folder;
};

TEST_F(SceneFileTest, LoadedBehaviourAwakesEnablesAndStartsInTheFrameLoop)
{
    // The scene: the script asset, then a game object with a transform and
    // the script component.
    MonoScript* script = MonoScript::CreateForClass(mrt::GetClass<scenefile::Stored>());
    ASSERT_NE(script, nullptr);
    Quarn::GameObject& gameObject = NewGameObject("Stored");
    MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<scenefile::Stored>());
    ASSERT_NE(behaviour, nullptr);
    // The link goes by instance ID. It must be set before writing, so that the file stores a
    // reference from the behaviour to the script asset.
    behaviour->SetScript(script->GetInstanceID(), nullptr);
    SerializedFileWriter writer;
    // The second argument is the object's ID within the file. The loaded IDs are expected in the
    // same order, so ids[0] is the script and ids[3] the behaviour.
    ASSERT_TRUE(writer.AddObject(*script, 1));
    ASSERT_TRUE(writer.AddObject(gameObject, 2));
    ASSERT_TRUE(writer.AddObject(*gameObject.GetTransformPtr(), 3));
    ASSERT_TRUE(writer.AddObject(*behaviour, 4));
    const std::string path = m_Folder / "scene";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    // The originals go before the load, so that whatever is found afterwards comes from the file.
    // Taking the events then drops those recorded while the scene was built and destroyed.
    DestroyNow(gameObject);
    DestroySingleObject(script);
    TakeEvents();

    // Read as a scene load reads it.
    const std::vector<int> ids = bt::LoadSceneFile(path);
    // This has to be a fatal check, because ids[3] and ids[0] are read below.
    ASSERT_EQ(ids.size(), 4u);
    MonoBehaviour* loaded = static_cast<MonoBehaviour*>(FindObjectInInstanceIDMap(ids[3]));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->HasInstance());
    // The reference stored as object 1 must have turned into the instance ID which that script got
    // in this load.
    EXPECT_EQ(loaded->GetScriptInstanceID(), ids[0]);
    ASSERT_NE(loaded->GetGameObjectPtr(), nullptr);
    EXPECT_TRUE(loaded->GetEnabled());
    EXPECT_TRUE(loaded->GetGameObjectPtr()->IsActiveInHierarchy());
    EXPECT_TRUE(loaded->IsAddedToManager());
    // Awake and OnEnable belong to the load itself: no frame has run yet, so Start must still be
    // missing from the list.
    EXPECT_EQ(TakeEvents(), (Events{"Awake", "OnEnable"}));
    RunFrame();
    // The first frame runs Start ahead of the update callbacks, and one RunFrame makes exactly one
    // FixedUpdate.
    EXPECT_EQ(TakeEvents(), (Events{"Start", "FixedUpdate", "Update", "LateUpdate"}));
    // Destroying the game object rather than the component must still end the behaviour's life in
    // order, OnDisable before OnDestroy.
    DestroyNow(*loaded->GetGameObjectPtr());
    EXPECT_EQ(TakeEvents(), (Events{"OnDisable", "OnDestroy"}));
}
} // namespace

namespace
{
// A scene file whose references resolve to nothing, made by the writer and
// damaged as a file of the data may be: each is named as damage of the file
// that holds it, with the object and what it lacks; the whole file is not.
struct DeadReference
{
    // Label for SCOPED_TRACE, which tells the failing case; the checks do not use it.
    const char* what;
    // Changes the scene before it is written (the script, the behaviour).
    std::function<void(MonoScript&, MonoBehaviour&)> beforeWriting;
    // Changes the written file's bytes.
    std::function<void(std::string&)> afterWriting;
    // Texts that lines of the log hold, each after "The file '<path>' has ".
    std::vector<std::string> named;
};

// Replaces the only place of the bytes in the file; fails when there is not one.
void ReplaceOnly(std::string& bytes, const std::string& from, const std::string& to)
{
    // The bytes must occur exactly once, or the damage could land in a different place than the
    // case describes. A failed ASSERT leaves only this function, with the bytes unchanged.
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << "not in the file";
    ASSERT_EQ(bytes.find(from, at + 1), std::string::npos) << "more than once in the file";
    // Callers pass a replacement of the same length (12 bytes for 12, 8 for 8), so that everything
    // behind it keeps its offset in the file.
    bytes.replace(at, from.size(), to);
}
} // namespace

TEST_F(SceneFileTest, EachReferenceOfAFileThatResolvesToNothingIsNamedWithTheObjectAndWhatItLacks)
{
    // A null function skips that step, and an empty list of texts means that the load must report
    // no fault at all. That holds for the undamaged file and for the assembly named 'Game', which
    // has to resolve just as 'Game.dll' does.
    const std::vector<DeadReference> cases = {
        {"a whole file", nullptr, nullptr, {}},
        {"a script naming a class the code does not have",
         [](MonoScript& script, MonoBehaviour&) { script.Init("", "Gone", "SceneFileTests", "Game.dll", false); },
         nullptr,
         {"has in object 1, field m_ClassName, the class 'SceneFileTests.Gone' of 'Game.dll', which the game's code does "
          "not have",
          "has in object 4, field m_Script, the script '' (object 1 of '",
          "'), whose class 'SceneFileTests.Gone' of 'Game.dll' the game's code does not have: the behaviour runs no "
          "script"}},
        {"a script naming an assembly the game does not have",
         [](MonoScript& script, MonoBehaviour&) { script.Init("", "Stored", "SceneFileTests", "Gone.dll", false); },
         nullptr,
         {"has in object 1, field m_AssemblyName, the assembly 'Gone.dll', which the game does not have: the script names "
          "no class of its code",
          "has in object 4, field m_Script, the script '' (object 1 of '",
          "'), whose assembly 'Gone.dll' the game does not have: the behaviour runs no script"}},
        {"a script naming another assembly of the game, which does not hold its class",
         [](MonoScript& script, MonoBehaviour&) { script.Init("", "Stored", "SceneFileTests", "QuarnEngine.dll", false); },
         nullptr,
         {"has in object 1, field m_ClassName, the class 'SceneFileTests.Stored' of 'QuarnEngine.dll', which the game's "
          "code does not have"}},
        {"a script naming its assembly without the extension",
         [](MonoScript& script, MonoBehaviour&) { script.Init("", "Stored", "SceneFileTests", "Game", false); },
         nullptr, {}},
        {"the script's class name renamed in its type tree", nullptr,
         [](std::string& bytes) { ReplaceOnly(bytes, std::string("m_ClassName\0", 12), std::string("m\x89" "ClassName\0", 12)); },
         {"has in object 1, field m_ClassName, no place in its stored layout, though that layout is of the version (4) "
          "that holds the field (a name in the type tree is damaged): it reads as its default",
          "has in object 4, field m_Script, the script '' (object 1 of '", "'), which names no class: the behaviour runs "
                                                                            "no script"}},
        {"a behaviour without its script", [](MonoScript&, MonoBehaviour& behaviour) { behaviour.SetScript(0, nullptr); },
         nullptr, {"has in object 4, field m_Script, no script: the behaviour runs no script"}},
        {"an object whose class ID names no class",
         nullptr,
         // The transform's entry of the object table: type 4, class 4, no script.
         [](std::string& bytes) {
             // The lengths are given because the bytes contain zeros, at which a plain C string
             // would end. Only two bytes change: 0x0f and 0x27, low byte first, make 0x270f =
             // 9999, the class ID in the expected text.
             ReplaceOnly(bytes, std::string("\x04\x00\x00\x00\x04\x00\xff\xff", 8),
                         std::string("\x04\x00\x00\x00\x0f\x27\xff\xff", 8));
         },
         {"has object 3 of the class ID 9999, which names no class of the engine: it is not loaded"}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const DeadReference& c = cases[i];
        SCOPED_TRACE(c.what);
        MonoScript* script = MonoScript::CreateForClass(mrt::GetClass<scenefile::Stored>());
        ASSERT_NE(script, nullptr);
        Quarn::GameObject& gameObject = NewGameObject("Stored");
        MonoBehaviour* behaviour = AddScript(gameObject, mrt::GetClass<scenefile::Stored>());
        ASSERT_NE(behaviour, nullptr);
        behaviour->SetScript(script->GetInstanceID(), nullptr);
        // Runs after SetScript, so that a case can take the link away again, and before the
        // objects are handed to the writer.
        if (c.beforeWriting)
            c.beforeWriting(*script, *behaviour);
        SerializedFileWriter writer;
        ASSERT_TRUE(writer.AddObject(*script, 1));
        ASSERT_TRUE(writer.AddObject(gameObject, 2));
        ASSERT_TRUE(writer.AddObject(*gameObject.GetTransformPtr(), 3));
        ASSERT_TRUE(writer.AddObject(*behaviour, 4));
        // Each case gets its own file (scene0, scene1 and so on), so a path in a message belongs
        // to one case only.
        const std::string path = m_Folder / ("scene" + std::to_string(i));
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        DestroyNow(gameObject);
        DestroySingleObject(script);
        if (c.afterWriting)
        {
            // Binary mode on both sides keeps the bytes exact, and the input is closed before the
            // same path is opened for writing.
            std::ifstream in(path, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            c.afterWriting(bytes);
            // The temporary stream is destroyed at the end of this statement, which flushes and
            // closes the file before it is loaded.
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        }
        // Events, log and faults are cleared directly before the load, so that what is checked
        // below comes from the load alone.
        TakeEvents();
        scenetest::TakeLog();
        ResetDataFaults();

        const std::vector<int> ids = bt::LoadSceneFile(path);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        // The whole log, printed with a failed check to show what was reported instead.
        std::string shown;
        for (const scenetest::LogEntry& entry : log)
            shown += entry.message + "\n";
        // Where a message contains the file's path in its middle, the case lists the text before
        // and after it as two entries. Each entry needs some matching line; they are not required
        // to share one.
        for (const std::string& text : c.named)
        {
            bool found = false;
            // rfind with position 0 tests for a prefix: the line must start with this file's path,
            // so a message about another file does not count.
            for (const scenetest::LogEntry& entry : log)
                found = found || (entry.message.rfind("The file '" + path + "' ", 0) == 0 &&
                                  entry.message.find(text) != std::string::npos);
            EXPECT_TRUE(found) << text << "\n" << shown;
        }
        // For a damaged file only the start of the first fault is checked, since the number of
        // faults differs by case. The fault text begins with a small "the", the log line with a
        // capital.
        if (c.named.empty())
            EXPECT_EQ(GetDataFaultCount(), 0u) << GetFirstDataFault() << "\n" << shown;
        else
            EXPECT_EQ(GetFirstDataFault().rfind("the file '" + path + "' has ", 0), 0u) << GetFirstDataFault();
        // Leaves neither objects nor expected faults behind for the next case.
        DestroyLoaded(ids);
        ResetDataFaults();
    }
}
