// The scripting manager and the run-on-load manager read from a "mainData"
// written at test time and loaded with the other global managers.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "files/FileSystem.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/GlobalManagerLoading.h"
#include "scene/ManagerContext.h"
#include "scriptapi/physics/PhysicsBindings.h"
#include "scripting/RuntimeInitializeOnLoadManager.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <set>

using namespace stt;

namespace boot
{
// The registered methods are static and have no object to record into, so they append their names
// here. The list is emptied before each test, and its order is the order in which the methods ran.
std::vector<std::string> g_Calls;

struct Boot : mrt::Object
{
    static void First() { g_Calls.push_back("First"); }
    static void Second() { g_Calls.push_back("Second"); }
    static void Engine() { g_Calls.push_back("Engine"); }
    static void WithArgument(int32_t) { g_Calls.push_back("WithArgument"); }
    static void Throws()
    {
        // Recorded before raising, so that the list shows the call was made even though it fails.
        g_Calls.push_back("Throws");
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "boot failed");
    }
};
MRT_CLASS(Boot, mrt::Object, "Game.dll", "Boot", "Boot")
{
    c.Method<&Boot::First>("First");
    c.Method<&Boot::Second>("Second");
    c.Method<&Boot::Engine>("Engine");
    c.Method<&Boot::WithArgument>("WithArgument");
    c.Method<&Boot::Throws>("Throws");
}
} // namespace boot

namespace
{
class ManagerLoading : public ScriptingTest
{
protected:
    // The manager table is emptied after the base fixture is up, so the managers found later are
    // those that the test itself makes or loads.
    void SetUp() override
    {
        ScriptingTest::SetUp();
        InitManagerClassIDs();
        ClearManagerTable();
        CreateFileSystem();
        CreatePersistentManager();
        boot::g_Calls.clear();
    }
    // Takes things down in a fixed order. The live objects are gathered first, destroyed once the
    // persistent manager is gone, and only then is the table emptied, so it does not go on
    // pointing at destroyed managers. The base fixture goes last.
    void TearDown() override
    {
        std::vector<Object*> objects;
        CollectObjectsOfClassVector(ClassID::Object, &objects, true);
        CleanupPersistentManager();
        for (Object* object : objects)
            DestroySingleObject(object);
        ClearManagerTable();
        DestroyFileSystem();
        ScriptingTest::TearDown();
    }

    // Writes the objects as "mainData" (local IDs 1, 2, ...) and destroys them.
    std::string WriteMainData(const std::vector<Object*>& objects)
    {
        SerializedFileWriter writer;
        // The position in the vector decides the local ID, so reordering the objects changes the
        // file.
        int64_t localID = 1;
        for (Object* object : objects)
            writer.AddObject(*object, localID++);
        const std::string path = m_Folder / "mainData";
        // EXPECT rather than ASSERT, because an ASSERT can only be used in a function that returns
        // void.
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        // The callers' pointers are dead from here on. With the table emptied too, a manager found
        // after loading can only have come from the file.
        for (Object* object : objects)
            DestroySingleObject(object);
        ClearManagerTable();
        return path;
    }

    // The cast is not checked, so T has to be the class that classID stands for. Defaults are set
    // before the caller fills in any fields.
    template<class T>
    static T* Make(int classID)
    {
        Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
        object->ResetToDefaults();
        return static_cast<T*>(object);
    }

    // Builds one manager that mixes good and bad entries. Class 0 can be found, class 1 does not
    // exist, and class 2 has namespace index 9 although only two namespaces are stored.
    static RuntimeInitializeOnLoadManager* MakeRunOnLoad()
    {
        RuntimeInitializeOnLoadManager* manager = Make<RuntimeInitializeOnLoadManager>(ClassID::RuntimeInitializeOnLoadManager);
        manager->m_AssemblyNames = {"Game.dll", "Other.dll"};
        manager->m_NamespaceNames = {"Boot", ""};
        RuntimeInitializeClassInfo bootClass;
        bootClass.m_ClassName = "Boot";
        bootClass.m_AssemblyNameIndex = 1; // found in another assembly than the stored one
        RuntimeInitializeClassInfo nowhere;
        nowhere.m_ClassName = "Nowhere";
        RuntimeInitializeClassInfo badNamespace = bootClass;
        badNamespace.m_NamespaceIndex = 9;
        manager->m_ClassInfos = {bootClass, nowhere, badNamespace};
        auto method = [](int32_t classIndex, const char* name, int32_t order) {
            RuntimeInitializeClassMethodInfo info;
            info.m_ClassIndex = classIndex;
            info.m_MethodName = name;
            info.m_OrderNumber = order;
            return info;
        };
        // Entries are referred to by position: 0 First, 1 Second, 2 Engine, 3 a class index out of
        // range, 4 the class Nowhere, 5 WithArgument, 6 Throws, 7 the bad namespace, 8 Missing.
        manager->m_ClassMethodInfos = {method(0, "First", 0),        method(0, "Second", 0), method(0, "Engine", 99),
                                       method(7, "First", 0),        method(1, "First", 0),  method(0, "WithArgument", 0),
                                       method(0, "Throws", 0),       method(2, "First", 0),  method(0, "Missing", 0)};
        manager->m_QuarnMethodExecutionOrders = {2};
        // The engine list runs before this one, so entry 2 gives Engine first. Then 1 and 1 run
        // Second twice, since duplicates are not merged; 42 and -1 match no entry; 3, 4 and 5 are
        // skipped; 6 runs Throws; 7 and 8 are skipped; and 0 runs First last. The positions in the
        // lists set the sequence.
        manager->m_MethodExecutionOrders = {1, 1, 42, -1, 3, 4, 5, 6, 7, 8, 0};
        return manager;
    }

    TempFolder m_Folder;
};

TEST_F(ManagerLoading, MainDataListingOurImagesResolvesEveryCommonClass)
{
    MonoManager* written = Make<MonoManager>(ClassID::MonoManager);
    written->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
    const std::string path = WriteMainData({written, MakeRunOnLoad()});

    // Drops what was logged while the file was being made, so the loop below sees only messages
    // from loading.
    g_Log.clear();
    EXPECT_EQ(PlayerLoadGlobalManagers(path.c_str()), "");
    MonoManager* manager = GetMonoManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_GT(manager->GetInstanceID(), 0) << "loaded from the file";
    EXPECT_EQ(manager->m_AssemblyNames, (std::vector<std::string>{"QuarnEngine.dll", "Game.dll"}));

    std::set<std::string> unresolvedMethodClasses;
    for (const LogEntry& entry : g_Log)
    {
        EXPECT_EQ(entry.message.find("Unable to find type"), std::string::npos) << entry.message;
        EXPECT_EQ(entry.message.find("couldn't be found"), std::string::npos) << entry.message;
        // Keeps what follows the last dot of the message. Without a dot, rfind gives npos, npos +
        // 1 wraps to 0 and the whole message is kept. Collecting into a set makes a failure list
        // each name once.
        const std::string prefix = "Unable to find method ";
        if (entry.message.compare(0, prefix.size(), prefix) == 0)
            unresolvedMethodClasses.insert(entry.message.substr(entry.message.rfind('.') + 1));
    }
    // The scripting API classes whose members are not built yet.
    EXPECT_EQ(unresolvedMethodClasses,
              (std::set<std::string>{}));

    const CommonScriptingClasses& common = manager->GetCommonClasses();
    EXPECT_EQ(common.engineObject, mrt::GetClass<QuarnEngine::Object>());
    EXPECT_EQ(common.systemObject, mrt::GetClass<mrt::Object>());
    EXPECT_NE(common.iEnumeratorMoveNext.method, nullptr);
    EXPECT_NE(common.onAfterDeserialize.method, nullptr);
    EXPECT_NE(common.serializePrivateVariables, nullptr);
    // The engine image is the assembly at index 0, so the order of the stored assembly names
    // matters.
    EXPECT_EQ(common.engineImage, manager->GetAssembly(0));
    ASSERT_NE(common.floatSingleArray, nullptr);
    EXPECT_EQ(common.floatSingleArray->elementClass, mrt::GetClass<float>());
    EXPECT_EQ(common.collider, mrt::GetClass<QuarnEngine::Collider>());
    EXPECT_EQ(manager->GetClassForClassID(ClassID::Camera), mrt::GetClass<QuarnEngine::Camera>());

    // Run once after the first scene.
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(GetRuntimeInitializeOnLoadManager());
    // The exact list also shows that loading ran none of these methods by itself; otherwise they
    // would appear twice.
    EXPECT_EQ(boot::g_Calls, (std::vector<std::string>{"Engine", "Second", "Second", "Throws", "First"}));
}

TEST_F(ManagerLoading, RunOnLoadSkipsBadEntriesWithWarningsAndKeepsGoing)
{
    MonoManager* scripting = Make<MonoManager>(ClassID::MonoManager);
    scripting->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll"};
    // This manager is built in memory and not read from a file, so its after-load step is called
    // by hand before any class is looked up.
    scripting->AfterLoad(0);
    RuntimeInitializeOnLoadManager* manager = MakeRunOnLoad();
    g_Log.clear();
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(manager);
    EXPECT_EQ(boot::g_Calls, (std::vector<std::string>{"Engine", "Second", "Second", "Throws", "First"}));

    std::vector<std::string> warnings;
    int exceptions = 0;
    for (const LogEntry& entry : g_Log)
    {
        if (entry.type == LogType_Warning)
            warnings.push_back(entry.message);
        else if (entry.type == LogType_Exception && entry.message.find("boot failed") != std::string::npos)
            ++exceptions; // the catcher of unhandled exceptions adds error entries of its own
    }
    // The exception is logged once and does not end the run: First comes after Throws in the calls
    // above.
    EXPECT_EQ(exceptions, 1);
    // Warnings come in list order. Entries 3 and 7 exist but hold a bad class or namespace index,
    // and get the same text as 42 and -1. Entry 4, whose class cannot be found, adds no warning.
    EXPECT_EQ(warnings, (std::vector<std::string>{
                            "Run-on-load entry 42 refers outside the stored lists and is skipped",
                            "Run-on-load entry -1 refers outside the stored lists and is skipped",
                            "Run-on-load entry 3 refers outside the stored lists and is skipped",
                            "Run-on-load method Boot.WithArgument takes parameters and is skipped",
                            "Run-on-load entry 7 refers outside the stored lists and is skipped",
                            "Run-on-load method Boot.Missing does not exist and is skipped",
                        }));

    // Entries that no order list names never run.
    boot::g_Calls.clear();
    // Only the order lists are emptied; the method entries are still there. A null manager is
    // accepted and runs nothing.
    manager->m_QuarnMethodExecutionOrders.clear();
    manager->m_MethodExecutionOrders.clear();
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(manager);
    RuntimeInitializeOnLoadManager::ExecuteInitializeOnLoad(nullptr);
    EXPECT_TRUE(boot::g_Calls.empty());
}
} // namespace
