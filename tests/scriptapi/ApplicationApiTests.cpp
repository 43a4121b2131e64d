/*
 * Drives the scripting Application API and its neighbours against real engine parts: the preload
 * manager, persistent manager, disk cache and device host. A fixture points the engine at a
 * temporary folder, and the tests write scene, bundle and texture files there, load them back
 * through script calls and check both the script wrappers and the native objects behind them.
 * Loads advance only while a test pumps the preload manager, so a test can stop one halfway.
 * Script log handlers append to one shared, locked list, which each expectation empties as it
 * reads. Much of the state is global to the process, so set-up and tear-down reset it in a fixed
 * order.
 */
#include "CoreApiTestSupport.h"
#include "tests/support/TestHost.h"
#include "core/device/DeviceIdentity.h"
#include "core/log/LogOutput.h"
#include "core/threads/Thread.h"
#include "core/threads/ThreadID.h"
#include "core/utility/PathNameUtility.h"
#include "files/AssetBundle.h"
#include "files/AssetBundleCreateRequest.h"
#include "files/AssetBundleLoading.h"
#include "files/BuildSettings.h"
#include "files/CacheManager.h"
#include "files/FileSystem.h"
#include "files/LoadSceneOperation.h"
#include "files/PreloadData.h"
#include "files/PreloadManager.h"
#include "files/ResourceManager.h"
#include "files/WWWCached.h"
#include "platform/ios/Application.h"
#include "platform/ios/Host.h"
#include "scene/ClassIDs.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/app/Resources.h"
#include "render/textures/Texture2D.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "input/InputManager.h"
#include "playerservices/LevelLoading.h"
#include "shell/player/PlayerLoop.h"
#include "tests/support/TempFolder.h"
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace QE = QuarnEngine;
using QE::Application;
using sat::Raised;
using sat::Str;
using sat::Text;
using sat::TypeOf;
using Exceptional = std::pair<std::string, std::string>;
using scenetest::ClearLog;
using scenetest::CountLog;
using scenetest::FindNamedObject;
using scenetest::TakeLog;

// ---------------------------------------------------------------------------
// Script log handlers: each records "<handler>:<condition>:<type>", marked
// "@worker" when it ran off the main thread.

namespace apptest
{
// Guards g_Heard, because handlers append from worker threads as well as from the main thread.
std::mutex g_HeardMutex;
std::vector<std::string> g_Heard;

// The entry is built before the lock is taken, so the lock covers only the append. The type is
// written as its number: a warning "x" heard by First on the main thread becomes "first:x:2".
void Record(const char* handler, mrt::String* condition, QE::LogType type)
{
    std::string entry = std::string(handler) + ":" + Text(condition) + ":" + std::to_string(int(type));
    if (!CurrentThreadIsMainThread())
        entry += "@worker";
    std::lock_guard<std::mutex> lock(g_HeardMutex);
    g_Heard.push_back(entry);
}

// Hands over what was heard since the last call and leaves the list empty. Comparing its result
// therefore also clears the way for the next expectation, and calling it twice for one entry gives
// an empty list the second time.
std::vector<std::string> TakeHeard()
{
    std::lock_guard<std::mutex> lock(g_HeardMutex);
    std::vector<std::string> heard;
    heard.swap(g_Heard);
    return heard;
}

// Managed class whose static methods serve as script log callbacks. They share one signature, and
// the second string that comes with an entry is ignored.
struct LogHandlers : mrt::Object
{
    static void First(mrt::String* condition, mrt::String*, QE::LogType type) { Record("first", condition, type); }
    static void Second(mrt::String* condition, mrt::String*, QE::LogType type) { Record("second", condition, type); }
    static void Any(mrt::String* condition, mrt::String*, QE::LogType type) { Record("any", condition, type); }
    static void Failing(mrt::String* condition, mrt::String*, QE::LogType type)
    {
        // Recorded before raising, so that a test can tell that the handler was reached although
        // it never returns normally.
        Record("failing", condition, type);
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "handler failed");
    }
};
// Handler() finds these methods by the names given here; a handler added to the struct but not
// listed cannot be turned into a delegate.
MRT_CLASS(LogHandlers, mrt::Object, "Game.dll", "Game", "LogHandlers")
{
    c.Method<&LogHandlers::First>("First");
    c.Method<&LogHandlers::Second>("Second");
    c.Method<&LogHandlers::Any>("Any");
    c.Method<&LogHandlers::Failing>("Failing");
}

// Makes a new delegate on every call. The tests remove handlers with a fresh Handler("First")
// rather than the one they added, so removal has to match delegates by their method and not by
// identity.
Application::LogCallback* Handler(const char* name)
{
    // The 3 is the parameter count: condition, second string and type.
    const mrt::MethodInfo* method = mrt::ClassFindMethod(mrt::GetClass<LogHandlers>(), name, 3, 0);
    // The target is null because the handlers are static methods.
    return static_cast<Application::LogCallback*>(
        mrt::DelegateNew(mrt::GetClass<Application::LogCallback>(), nullptr, method));
}

// A bundle creation whose loader the test plays: it names the bundle once
// the bundle exists.
class BundleCreation : public ::AssetBundleCreateRequest
{
public:
    // Has no loading to do; the bundle arrives through Created() instead, when the test chooses.
    void PerformOnLoadingThread() override { m_Progress = 1.0f; }
    void Created(int32_t instanceID) { SetAssetBundleInstanceID(instanceID); }
};
} // namespace apptest

using apptest::Handler;
using apptest::TakeHeard;
using Heard = std::vector<std::string>;

namespace
{
// A fixed time for the cache, so that the time written into the bundle info and the time the cache
// reads agree however long the test takes.
int64_t CacheNow() { return 1700000000; }

// Produces an object in its default state. The name is set after the reset, which could otherwise
// overwrite it; a null name leaves the default in place.
Object* Make(int classID, const char* name = nullptr)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    object->ResetToDefaults();
    if (name != nullptr)
        object->SetName(name);
    return object;
}


// Runs the preload manager as the player loop would, until the test holds.
template<class Done>
bool PumpPreloading(Done done)
{
    // The number of rounds is bounded, so a load that never finishes makes the test fail instead
    // of hang. The sleep gives the loading thread time to work between updates.
    for (int i = 0; i < 2000; ++i)
    {
        if (done())
            return true;
        GetPreloadManager().UpdatePreloading();
        Thread::Sleep(0.001);
    }
    // Asked once more because the last update may have been the one that completed the load.
    return done();
}

::AsyncOperation* NativeOf(QE::AsyncOperation* operation)
{
    // Gives null both for a null wrapper and for one whose native operation has been released.
    return operation != nullptr ? static_cast<::AsyncOperation*>(operation->m_Ptr) : nullptr;
}

// The scripting API over the scene, files and preload manager: a build whose
// scene list is kScenes, the log forwarded to the script handlers.
class ApplicationApiTest : public sat::CoreApiTest
{
protected:
    // The file system has to exist before the current directory is set. That directory is the
    // temporary folder, so relative scene files such as "mainData" and "level0" are found there.
    // The handlers and the heard list are globals and may still hold entries from an earlier test.
    void SetUp() override
    {
        CoreApiTest::SetUp();
        CreateFileSystem();
        SetCurrentDirectory(m_Folder.Path());
        CreatePersistentManager();
        // -1 stands for no loaded scene; the scene load test relies on it to see that a held load
        // has not changed the level yet.
        ResetLoadedLevelState(-1);
        ResetLogHandlers();
        TakeHeard();
    }

    // Takes things down from the users to what they use: script operations, then the preload
    // manager and the cache, then bundles, the persistent manager, remaining game objects and
    // finally the file system.
    void TearDown() override
    {
        // Done first, so that messages logged during the rest of the tear-down no longer reach
        // script handlers.
        ResetLogHandlers();
        for (mrt::GCHandle handle : m_Operations)
        {
            QE::AsyncOperation* operation = static_cast<QE::AsyncOperation*>(mrt::GCHandleGetTarget(handle));
            // InternalDestroy raises an exception on a wrapper that was already released, and the
            // scene load test releases its own, so such wrappers are skipped.
            if (operation->m_Ptr != nullptr)
                operation->InternalDestroy();
            mrt::GCHandleFree(handle);
        }
        m_Operations.clear();
        CleanupPreloadManager();
        GetCacheManager().Shutdown();
        // The clock is a global function pointer; clearing it keeps the fixed time out of later
        // tests.
        SetCacheClock(nullptr);
        // Collected first and unloaded afterwards, because unloading with true destroys objects
        // and would change the map while it is being walked.
        std::vector<AssetBundle*> bundles;
        ForEachObjectInInstanceIDMap([&](Object* object) {
            if (object->GetClassID() == ClassID::AssetBundle)
                bundles.push_back(static_cast<AssetBundle*>(object));
        });
        for (AssetBundle* bundle : bundles)
            UnloadAssetBundle(bundle, true);
        CleanupPersistentManager();
        // Holds IDs instead of pointers: destroying one game object may take others with it, and
        // the new look-up below then skips those that are gone.
        std::vector<int> gameObjects;
        ForEachObjectInInstanceIDMap([&](Object* object) {
            if (object->IsDerivedFromClassID(ClassID::GameObject))
                gameObjects.push_back(object->GetInstanceID());
        });
        for (int id : gameObjects)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroyObjectWithChecks(object, false);
        ResetLoadedLevelState(-1);
        DestroyFileSystem();
        FileSystem::SetCurrentDirectory("");
        CoreApiTest::TearDown();
    }

    // Two places have to be cleared: the native callback that forwards entries to scripts, and the
    // static fields of the script class that hold the registered delegates.
    static void ResetLogHandlers()
    {
        SetLogMessageCallback(nullptr, false);
        QE::ApplicationStatics* s = mrt::StaticFields<QE::ApplicationStatics>(mrt::GetClass<Application>());
        *s = QE::ApplicationStatics();
    }

    // Keeps the handle so that the test releases its operation at the end.
    QE::AsyncOperation* Keep(QE::AsyncOperation* operation)
    {
        // Refused loads return null and pass straight through, so callers can wrap any load in
        // Keep() without checking first. For the others the handle keeps the wrapper from being
        // collected before TearDown reaches it.
        if (operation != nullptr)
            m_Operations.push_back(mrt::GCHandleNew(operation, false));
        return operation;
    }

    // The build settings with the scene list; "mainData" and "level0" (the
    // files of scenes 0 and 1) exist, "level1" (scene 2) does not.
    void InstallBuild()
    {
        // A scene's index is its position in this list. Scenes 0 and 3 have names that differ only
        // in case, and scene 1 has a dot in its folder name; the name look-up test depends on
        // both.
        BuildSettings* build = Produce<BuildSettings>();
        build->scenes = {"Assets/Scenes/Menu.scene", "Assets/v1.2/Slope One.level", "Assets/Scenes/Missing.scene",
                         "Assets/Other/menu.scene"};
        build->AfterLoad(0);
        SetManagerInTable(kBuildSettingsSlot, build);
        // Empty files are enough where only their existence is checked. A test that really loads
        // scene 1 has to write "level0" again afterwards.
        std::ofstream(m_Folder / "mainData") << "";
        std::ofstream(m_Folder / "level0") << "";
    }

    // Scene 1 as a loadable file: a game object "slope" with its transform,
    // and an empty preload table in its shared-asset file.
    void WriteSlopeScene()
    {
        // Call this after InstallBuild(), which truncates "level0" and would wipe out the scene
        // written here.
        Quarn::GameObject* root = static_cast<Quarn::GameObject*>(Make(ClassID::GameObject, "slope"));
        root->AttachComponent(*static_cast<Transform*>(Make(ClassID::Transform)));
        root->Activate();
        Object* preload = Make(ClassID::PreloadData);
        // The game object goes first and the transform second, so they get local IDs 1 and 2 in
        // the scene file.
        WriteObjects({root, root->QueryComponent<Transform>()}, m_Folder / "level0");
        WriteObjects({preload}, m_Folder / "sharedassets1.assets");
    }

    // Writes the objects (local IDs from 1) and destroys them.
    void WriteObjects(const std::vector<Object*>& objects, const std::string& path)
    {
        // After this call the pointers passed in are dangling. Destroying the originals means that
        // a later look-up by name or ID can only find an object that was loaded from the file.
        SerializedFileWriter writer;
        int64_t localID = 1;
        std::vector<int> ids;
        for (Object* object : objects)
        {
            // IDs follow the order of the list. A caller that needs a known ID relies on this, as
            // the bundle test does by putting the bundle first and the resource test by asking for
            // local ID 1.
            writer.AddObject(*object, localID++);
            ids.push_back(object->GetInstanceID());
        }
        EXPECT_TRUE(writer.WriteToFile(path.c_str()));
        // Game objects go first because their components belong to them. The second pass looks
        // each ID up again and destroys what is left, such as textures, preload data or the bundle
        // object.
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject))
                DestroyObjectWithChecks(object, false);
        for (int id : ids)
            if (Object* object = FindObjectInInstanceIDMap(id))
                DestroySingleObject(object);
    }

    // Current directory of the engine during a test; the scene, cache and resource files are
    // written below it.
    TempFolder m_Folder;
    // Handles made by Keep(); TearDown releases the native operation behind each one and then
    // frees the handle.
    std::vector<mrt::GCHandle> m_Operations;
};
} // namespace

// ---------------------------------------------------------------------------
// Registration

TEST_F(ScriptApiTest, EveryApplicationAndOperationCallResolvesByItsFullName)
{
// Resolves the script-side name through the registration table and compares the address with the
// native function. A call that is missing or bound to another function fails with its full name in
// the message.
#define CHECK_ICALL(native, name)                                                                                      \
    {                                                                                                                  \
        InternalCallSlot slot(name);                                                                                   \
        EXPECT_EQ(ResolveInternalCallSlot(slot), reinterpret_cast<void*>(&icall::native)) << name;                     \
    }
    // The two list macros supply the pairs, so a call added to either list is covered here without
    // further work.
    QUARN_APPLICATION_INTERNAL_CALLS(CHECK_ICALL)
    QUARN_ASYNC_OPERATION_INTERNAL_CALLS(CHECK_ICALL)
#undef CHECK_ICALL
}

TEST_F(ApplicationApiTest, TheEngineFindsTheManagedClassesAndTheLogEntryByName)
{
    const CommonScriptingClasses& common = m_Scripting->GetCommonClasses();
    EXPECT_FALSE(common.callLogCallback.IsNull());
    EXPECT_EQ(common.asyncOperation, mrt::GetClass<QE::AsyncOperation>());
    EXPECT_EQ(common.assetBundleRequest, mrt::GetClass<QE::AssetBundleRequest>());
    EXPECT_EQ(common.assetBundleCreateRequest, mrt::GetClass<QE::AssetBundleCreateRequest>());
    EXPECT_NE(mrt::ClassFindMethod(mrt::GetClass<QE::ResourceRequest>(), ".ctor", 0, 8), nullptr);
}

// ---------------------------------------------------------------------------
// Queries

TEST_F(ApplicationApiTest, PlatformQueriesAndTheQuitRequest)
{
    EXPECT_FALSE(Application::get_isEditor());
    EXPECT_FALSE(Application::get_isWebPlayer());
    EXPECT_EQ(Application::get_platform(), QE::RuntimePlatform::IPhonePlayer);
    // Compiled scripts carry enum members as plain numbers, so the value matters as much as the
    // name.
    EXPECT_EQ(static_cast<int>(Application::get_platform()), 8);
    EXPECT_EQ(Text(Application::get_quarnVersion()), "5.1.3p2");
    EXPECT_EQ(Text(Application::get_streamingAssetsPath()), AppendPathName(Text(Application::get_dataPath()), "Raw"));
    EXPECT_EQ(GetLastPathNameComponent(Text(Application::get_dataPath())), "Data");

    Application::Quit(); // without an input manager nothing is asked
    // Quit only sets a flag on the input manager and does not end the process, which is why the
    // test can call it and carry on.
    InputManager* input = Produce<InputManager>();
    SetManagerInTable(kInputManagerSlot, input);
    EXPECT_FALSE(input->GetShouldQuit());
    Application::Quit();
    EXPECT_TRUE(input->GetShouldQuit());

    // The frame rate is global, so the earlier value is put back for the tests that follow.
    const int before = GetTargetFrameRate();
    Application::set_targetFrameRate(30);
    EXPECT_EQ(GetTargetFrameRate(), 30);
    SetTargetFrameRate(before);

    // The script enum is translated into the native priority numbers: High arrives as 4 and Normal
    // as 2.
    Application::set_backgroundLoadingPriority(QE::ThreadPriority::High);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 4);
    Application::set_backgroundLoadingPriority(QE::ThreadPriority::Normal);
    EXPECT_EQ(GetPreloadManager().GetThreadPriority(), 2);
}

TEST_F(ApplicationApiTest, FoldersAndURLsGoThroughTheDeviceHost)
{
    ios::HostOptions options = VirtualTimeHostOptions(m_Folder);
    std::string error;
    ASSERT_NE(ios::Host::Start(options, &error), nullptr) << error;
    // Shuts the host down on every way out, including an ASSERT that returns early. It is declared
    // after the start has been checked, so a host that failed to start is not shut down.
    struct HostStop
    {
        ~HostStop() { ios::Host::Shutdown(); }
    } stop;

    ASSERT_NE(GetAppBundlePath(), nullptr);
    EXPECT_EQ(Text(Application::get_dataPath()), AppendPathName(GetAppBundlePath(), "Data"));
    // The documents and caches folders exist once asked for.
    for (mrt::String* folder : {Application::get_persistentDataPath(), Application::get_temporaryCachePath()})
    {
        const std::string path = Text(folder);
        EXPECT_FALSE(path.empty());
        EXPECT_TRUE(std::filesystem::is_directory(path)) << path;
    }
    EXPECT_EQ(Text(Application::get_persistentDataPath()), GetDocumentsPath());

    // URLs reach the host, which opens absolute URLs only.
    ios::Application* app = ios::Application::Shared();
    ASSERT_NE(app, nullptr);
    // Each text is paired with whether it should be opened. The last one holds a null character,
    // so its length is given: 20 characters before it, the null itself and 8 after it make 29.
    // Without the length the string would end at the null and look like a valid address.
    const std::pair<std::string, bool> urls[] = {{"https://example.com/a?b=1", true},
                                                 {"mailto:someone@example.com", true},
                                                 {"open /Applications/Calculator.app", false},
                                                 {"$(touch pwned)", false},
                                                 {"", false},
                                                 {std::string("https://example.com/\0; rm -rf", 29), false}};
    for (const auto& url : urls)
    {
        const size_t before = app->OpenedURLs().size();
        // Built with an explicit length so that the null character and the text behind it reach
        // the call.
        Application::OpenURL(mrt::StringNewLen(url.first.data(), url.first.size()));
        // The list must grow by exactly one for an accepted address and stay as it is for a
        // refused one.
        ASSERT_EQ(app->OpenedURLs().size(), before + (url.second ? 1 : 0)) << url.first;
        if (url.second)
        {
            EXPECT_EQ(app->OpenedURLs().back(), url.first);
        }
    }
}

// ---------------------------------------------------------------------------
// Scene loading by name

TEST_F(ApplicationApiTest, LevelNamesResolveIgnoringCaseFoldersAndExtension)
{
    InstallBuild();
    // The message carries the name as the caller typed it and the index it resolved to, so each
    // refused case can be compared in full.
    const char kNotInBuild[] = "Level '%s' (%d) couldn't be loaded because it has not been added to the build "
                               "settings.\nTo add a level to the build settings use the menu File->Build Settings...";
    struct Case
    {
        const char* name;
        int index; // resolved scene; -1: refused
        // Index shown in the message. It differs from the field above when the name is in the list
        // but the file is absent: "missing" resolves to scene 2, is refused, and is reported as 2
        // and not as -1.
        int reportedIndex;
    };
    const Case cases[] = {
        {"Menu", 0, 0},
        {"menu", 0, 0},             // the first of two names that differ in case only
        {"MENU", 0, 0},
        {"slope one", 1, 1},        // folders with dots and the extension are ignored
        {"Menu.scene", -1, -1},     // the extension is not part of the name
        {"Scenes/Menu", -1, -1},    // nor is the folder
        {"Nowhere", -1, -1},
        {"", -1, -1},
        {"missing", -1, 2},         // listed, but its file is not there
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears earlier messages so that the count of 1 below belongs to this case alone.
        ClearLog();
        QE::AsyncOperation* operation = Keep(Application::LoadLevelAsync(Str(c.name)));
        if (c.index < 0)
        {
            EXPECT_EQ(operation, nullptr);
            char message[512];
            snprintf(message, sizeof(message), kNotInBuild, c.name, c.reportedIndex);
            EXPECT_EQ(CountLog(message), 1);
            continue;
        }
        ASSERT_NE(operation, nullptr);
        EXPECT_EQ(operation->klass, mrt::GetClass<QE::AsyncOperation>());
        LoadSceneOperation* load = static_cast<LoadSceneOperation*>(NativeOf(operation));
        EXPECT_EQ(load->GetLevelIndex(), c.index);
        // File numbers lag one behind scene indices: scene 0 is "mainData", scene 1 is "level0",
        // and scene 2 would be "level1".
        EXPECT_EQ(load->GetScenePath(), c.index == 0 ? "mainData" : "level0");
        EXPECT_EQ(load->GetLoadMode(), LoadSceneOperation::kLoadLevel);
        EXPECT_FALSE(load->RequiresImmediateCompletion());
        EXPECT_TRUE(TakeLog().empty());
    }

    // By index: outside the list is refused the same way; the flags reach the load.
    ClearLog();
    // The list has four scenes, so index 7 is out of range. With an index given, the name serves
    // only for the message.
    EXPECT_EQ(Application::LoadLevelAsync(Str("any"), 7, false, false), nullptr);
    EXPECT_EQ(CountLog("Level 'any' (7) couldn't be loaded because it has not been added to the build settings.\nTo "
                       "add a level to the build settings use the menu File->Build Settings..."),
              1);
    // The index decides and the empty name does not matter, although the same empty name without
    // an index was refused above. The first flag asks for an additive load, the second for one
    // that must complete at once.
    QE::AsyncOperation* additive = Keep(Application::LoadLevelAsync(Str(""), 1, true, true));
    ASSERT_NE(additive, nullptr);
    LoadSceneOperation* load = static_cast<LoadSceneOperation*>(NativeOf(additive));
    EXPECT_EQ(load->GetLoadMode(), LoadSceneOperation::kLoadAdditive);
    EXPECT_TRUE(load->RequiresImmediateCompletion());

    // LoadLevel drops its operation; a name no scene has is reported the same way.
    ClearLog();
    Application::LoadLevel(Str("nowhere at all"));
    EXPECT_EQ(CountLog("Level 'nowhere at all' (-1) couldn't be loaded because it has not been added to the build "
                       "settings.\nTo add a level to the build settings use the menu File->Build Settings..."),
              1);
    // Counts the entries of the list, including the scene whose file does not exist.
    EXPECT_EQ(Application::get_levelCount(), 4);
}

TEST_F(ApplicationApiTest, ASceneLoadWaitsForActivationThenReplacesTheScene)
{
    // The order matters: the scene written next replaces the empty "level0" made here.
    InstallBuild();
    WriteSlopeScene();
    QE::AsyncOperation* operation = Keep(Application::LoadLevelAsync(Str("SLOPE ONE")));
    ASSERT_NE(operation, nullptr);
    ::AsyncOperation* native = NativeOf(operation);
    EXPECT_FLOAT_EQ(operation->get_progress(), 0.0f);
    EXPECT_TRUE(native->GetAllowSceneActivation());
    // Set before the first pump, so that the load cannot reach activation while the flag is still
    // on.
    operation->set_allowSceneActivation(false);
    EXPECT_FALSE(native->GetAllowSceneActivation());

    // The background part finishes; the scene is neither integrated nor done.
    EXPECT_TRUE(PumpPreloading([&] { return operation->get_progress() >= 0.9f; }));
    // Extra updates give the manager ample chance to integrate the scene; progress that stays at
    // 0.9 shows that the flag is what holds it back.
    for (int i = 0; i < 20; ++i)
        GetPreloadManager().UpdatePreloading();
    EXPECT_FLOAT_EQ(operation->get_progress(), 0.9f);
    EXPECT_FALSE(native->IsDone());
    EXPECT_EQ(FindNamedObject(ClassID::GameObject, "slope"), nullptr);
    EXPECT_EQ(Application::get_loadedLevel(), -1);

    operation->set_allowSceneActivation(true);
    // Waits for the manager to have nothing queued, not just for the operation to be done, because
    // the reference count checked below requires that the manager has let go of it.
    EXPECT_TRUE(PumpPreloading([&] { return !GetPreloadManager().IsLoadingOrQueued(); }));
    EXPECT_TRUE(native->IsDone());
    EXPECT_FLOAT_EQ(operation->get_progress(), 1.0f);
    EXPECT_NE(FindNamedObject(ClassID::GameObject, "slope"), nullptr);
    EXPECT_EQ(Application::get_loadedLevel(), 1);
    EXPECT_EQ(Text(Application::get_loadedLevelName()), "Slope One");

    // The handle held the only reference left; it drops it once and then
    // refers to nothing.
    EXPECT_EQ(native->GetRefCount(), 1);
    operation->InternalDestroy();
    EXPECT_EQ(operation->m_Ptr, nullptr);
    // Exception class and message. A released wrapper and a null one passed straight to the native
    // call are expected to fail in the same way.
    const Exceptional getRef{"NullReferenceException", "GetRef"};
    EXPECT_EQ(Raised([&] { operation->InternalDestroy(); }), getRef);
    EXPECT_EQ(Raised([&] { operation->get_progress(); }), getRef);
    EXPECT_EQ(Raised([&] { operation->set_allowSceneActivation(true); }), getRef);
    EXPECT_EQ(Raised([&] { icall::AsyncOperation_get_progress(nullptr); }), getRef);
}

// ---------------------------------------------------------------------------
// Log handlers

TEST_F(ApplicationApiTest, LogEntriesReachTheHandlersAsTheirTypeMainThreadListFirst)
{
    // The two kinds are registered alternately on purpose. The expected order is first, second,
    // any, which shows that the whole main-thread list runs before the any-thread list and that
    // registration order counts only within a list.
    Application::add_logMessageReceived(Handler("First"));
    Application::add_logMessageReceivedThreaded(Handler("Any"));
    Application::add_logMessageReceived(Handler("Second"));
    struct Case
    {
        int mode;
        int type;
    };
    const Case cases[] = {{LogModeError, 0}, {LogModeAssert, 1}, {LogModeWarning, 2}, {LogModeLog, 3},
                          {LogModeScriptException, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        ReportError(c.mode, 0, "entry");
        const std::string suffix = ":entry:" + std::to_string(c.type);
        EXPECT_EQ(TakeHeard(), (Heard{"first" + suffix, "second" + suffix, "any" + suffix}));
    }

    // Another thread's entry reaches only the any-thread handlers, on that thread.
    std::thread worker([] { ReportError(LogModeWarning, 0, "from worker"); });
    // Joining before the read guarantees that the worker's entry has been recorded.
    worker.join();
    EXPECT_EQ(TakeHeard(), (Heard{"any:from worker:2@worker"}));

    // Removing every handler leaves the forwarder installed with nothing to call.
    Application::remove_logMessageReceived(Handler("First"));
    Application::remove_logMessageReceived(Handler("Second"));
    Application::remove_logMessageReceivedThreaded(Handler("Any"));
    ReportError(LogModeLog, 0, "unheard");
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(ApplicationApiTest, MainThreadHandlersAloneDoNotHearOtherThreads)
{
    Application::add_logMessageReceived(Handler("First"));
    std::thread worker([] { ReportError(LogModeLog, 0, "from worker"); });
    worker.join();
    // The worker's entry is not kept for the main thread either: the next expectation sees "on
    // main" and nothing before it.
    EXPECT_TRUE(TakeHeard().empty());
    ReportError(LogModeLog, 0, "on main");
    EXPECT_EQ(TakeHeard(), (Heard{"first:on main:3"}));

    // The first any-thread handler switches threaded delivery on; a later
    // main-thread handler keeps it on.
    Application::add_logMessageReceivedThreaded(Handler("Any"));
    Application::add_logMessageReceived(Handler("Second"));
    std::thread second([] { ReportError(LogModeLog, 0, "later"); });
    second.join();
    // Neither First nor Second appears, since main-thread handlers stay silent for another
    // thread's entry even when threaded delivery is on.
    EXPECT_EQ(TakeHeard(), (Heard{"any:later:3@worker"}));
}

TEST_F(ApplicationApiTest, RegisterLogCallbackKeepsOnlyTheLastHandler)
{
    Application::RegisterLogCallback(Handler("First"));
    Application::RegisterLogCallback(Handler("Second"));
    ReportError(LogModeLog, 0, "one");
    // The second registration replaced the first; with the add calls both handlers would have been
    // heard.
    EXPECT_EQ(TakeHeard(), (Heard{"second:one:3"}));

    Application::RegisterLogCallback(Handler("Any"), true);
    std::thread worker([] { ReportError(LogModeLog, 0, "two"); });
    worker.join();
    ReportError(LogModeLog, 0, "three");
    // The worker is joined before the main thread logs, which fixes the order. "three" appears
    // once, so a handler registered as threaded is not called a second time for main-thread
    // entries.
    EXPECT_EQ(TakeHeard(), (Heard{"any:two:3@worker", "any:three:3"}));

    // Registering null removes the current handler and puts nothing in its place.
    Application::RegisterLogCallback(nullptr);
    ReportError(LogModeLog, 0, "four");
    EXPECT_TRUE(TakeHeard().empty());
}

TEST_F(ApplicationApiTest, AFailingHandlerEndsTheCallButNotTheEntry)
{
    Application::add_logMessageReceived(Handler("Failing"));
    // Stands behind the failing handler in the same list, while Any is in the other list. Neither
    // hears the entry, so the exception ends the whole round of calls.
    Application::add_logMessageReceived(Handler("First"));
    Application::add_logMessageReceivedThreaded(Handler("Any"));
    // Drops earlier console lines so that front() below is the entry under test.
    TakeConsole();
    ReportError(LogModeWarning, 0, "still printed");
    EXPECT_EQ(TakeHeard(), (Heard{"failing:still printed:2"}));
    const std::vector<std::string> console = TakeConsole();
    ASSERT_FALSE(console.empty());
    // A prefix test: rfind at position 0 can only match at the start, and the console line may
    // carry more text after the message.
    EXPECT_EQ(console.front().rfind("still printed", 0), 0u) << console.front();
    // The next entry is handled as before.
    Application::CallLogCallback(Str("direct"), Str(""), QE::LogType::Log, false);
    // The false passed above marks the entry as not coming from the main thread, so First and
    // Failing are skipped. It has no "@worker" mark because the call really runs on the main
    // thread.
    EXPECT_EQ(TakeHeard(), (Heard{"any:direct:3"}));
}

// ---------------------------------------------------------------------------
// Asset bundles

TEST_F(ApplicationApiTest, ABundleFromTheDiskCacheLoadsItsAssetsThroughTheApi)
{
    // The bundle in the disk cache: the bundle object, then three game
    // objects with their transforms.
    SetCacheClock(&CacheNow);
    GetCacheManager().Setup(m_Folder / "cache");
    // The cache has a thread of its own; its work has to settle before the test asks for the
    // current cache and puts files into it.
    WaitForBundleCacheThread();
    const std::string url = "http://host/bundles/textures.bundle";
    const Hash128 version(7, 0);
    const std::string folder = GetCacheManager().GetCurrentCache()->GetFolderPath(Cache::GetBundleKey(url, version), true);
    ASSERT_FALSE(folder.empty());
    {
        // The block limits these pointers to the time when they are valid, since WriteObjects
        // destroys the objects.
        AssetBundle* bundle = static_cast<AssetBundle*>(Make(ClassID::AssetBundle));
        bundle->m_AssetBundleName = "textures";
        bundle->m_RuntimeCompatibility = 1;
        std::vector<Object*> objects = {bundle};
        // Two entries share one container path, which makes "hero mask" a sub-asset of hero.fbx;
        // the sub-asset look-up further down expects both.
        const std::pair<const char*, const char*> assets[] = {
            {"assets/models/hero.fbx", "hero"}, {"assets/models/hero.fbx", "hero mask"},
            {"assets/models/villain.fbx", "villain"}};
        for (const auto& asset : assets)
        {
            Quarn::GameObject* gameObject = static_cast<Quarn::GameObject*>(Make(ClassID::GameObject, asset.second));
            Transform* transform = static_cast<Transform*>(Make(ClassID::Transform));
            gameObject->AttachComponent(*transform);
            AssetInfo info;
            // Taken before the two pushes below, so it points at the asset's own pair in the
            // preload table. With two entries for each asset the indices come out as 0, 2 and 4.
            info.preloadIndex = int32_t(bundle->m_PreloadTable.size());
            info.preloadSize = 2;
            info.asset = PPtr<Object>(gameObject->GetInstanceID());
            bundle->m_PreloadTable.push_back(info.asset);
            bundle->m_PreloadTable.push_back(PPtr<Object>(transform->GetInstanceID()));
            bundle->AddContainerEntry(asset.first, info);
            objects.push_back(gameObject);
            objects.push_back(transform);
        }
        // The file name has to match the one listed in the bundle info written next.
        WriteObjects(objects, AppendPathName(folder, "CAB-cached"));
        WriteBundleInfo(folder, {"CAB-cached"}, CacheNow());
    }
    AsyncCachedQuarnWebStream* load = QueueCachedBundleLoad(url, version, 0);
    EXPECT_TRUE(PumpPreloading([&] { return load->IsDone(); }));
    EXPECT_EQ(load->GetError(), "");
    // Read before Release(), because the operation may be gone once the test gives up its
    // reference.
    const int32_t bundleID = load->GetAssetBundleInstanceID();
    load->Release();
    ASSERT_NE(bundleID, 0);

    // The request hands the bundle to scripts once it exists.
    apptest::BundleCreation* creation = new apptest::BundleCreation();
    QE::AssetBundleCreateRequest* request = static_cast<QE::AssetBundleCreateRequest*>(
        Keep(NewAsyncOperationWrapper(mrt::GetClass<QE::AssetBundleCreateRequest>(), creation)));
    ASSERT_NE(request, nullptr);
    // No bundle instance ID has been set yet, so the request answers null and does not raise.
    EXPECT_EQ(request->get_assetBundle(), nullptr);
    EXPECT_TRUE(creation->GetEnableCompatibilityChecks());
    request->DisableCompatibilityChecks();
    EXPECT_FALSE(creation->GetEnableCompatibilityChecks());
    request->set_allowSceneActivation(false); // only scene loads keep the flag
    EXPECT_TRUE(creation->GetAllowSceneActivation());
    // Plays the part of the loader: from here on the request can find the bundle by its ID.
    creation->Created(bundleID);
    QE::AssetBundle* bundle = request->get_assetBundle();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(bundle->GetInstanceID(), bundleID);
    EXPECT_EQ(bundle->klass, mrt::GetClass<QE::AssetBundle>());

    // Look-ups by name and type.
    mrt::SystemType* anything = TypeOf<QE::Object>();
    QE::Object* hero = bundle->LoadAsset(Str("hero"), anything);
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(Text(hero->get_name()), "hero");
    // The asset exists but is a game object, so the type filter leaves nothing. The result is null
    // and not an exception.
    EXPECT_EQ(bundle->LoadAsset(Str("villain"), TypeOf<QE::Texture>()), nullptr);
    mrt::ArrayOf<QE::Object*>* both = bundle->LoadAssetWithSubAssets_Internal(Str("hero"), anything);
    ASSERT_EQ(both->Length(), 2);
    EXPECT_EQ(Text(both->Items()[0]->get_name()), "hero");
    EXPECT_EQ(Text(both->Items()[1]->get_name()), "hero mask");
    // An unknown name gives an empty array, where the single look-up gives null.
    mrt::ArrayOf<QE::Object*>* none = bundle->LoadAssetWithSubAssets_Internal(Str("nothing"), anything);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->Length(), 0);

    struct Refused
    {
        const char* name;
        bool withType;
        const char* exception;
    };
    const Refused refused[] = {{nullptr, true, "ArgumentNullException"},
                               {"", false, "ArgumentException"}, // the empty name is checked before the type
                               {"hero", false, "ArgumentNullException"}};
    for (const Refused& r : refused)
        EXPECT_EQ(Raised([&] { bundle->LoadAsset(Str(r.name), r.withType ? anything : nullptr); }).first, r.exception)
            << (r.name != nullptr ? r.name : "null");

    // A request for one asset of the bundle.
    QE::AssetBundleRequest* assetRequest =
        static_cast<QE::AssetBundleRequest*>(mrt::ObjectNew(mrt::GetClass<QE::AssetBundleRequest>()));
    // The request was created without a bundle, so there is nothing to search yet.
    EXPECT_EQ(Raised([&] { assetRequest->get_asset(); }).first, "NullReferenceException");
    assetRequest->m_AssetBundle = bundle;
    assetRequest->m_Path = Str("villain");
    assetRequest->m_Type = anything;
    // No native operation stands behind this request; the asset is looked up from the three fields
    // just filled in.
    ASSERT_NE(assetRequest->get_asset(), nullptr);
    EXPECT_EQ(Text(assetRequest->get_asset()->get_name()), "villain");
    EXPECT_EQ(assetRequest->get_allAssets()->Length(), 1);

    // Unloading the bundle alone keeps its loaded objects; the wrapper is dead.
    bundle->Unload(false);
    EXPECT_EQ(Raised([&] { bundle->LoadAsset(Str("hero"), anything); }), (Exceptional{"NullReferenceException", ""}));
    EXPECT_EQ(Raised([&] { bundle->Unload(true); }).first, "NullReferenceException");
    EXPECT_NE(FindNamedObject(ClassID::GameObject, "hero"), nullptr);
    // The request still has the old ID, but no bundle answers to it any more, so it is back to
    // null.
    EXPECT_EQ(request->get_assetBundle(), nullptr);
}

TEST_F(ApplicationApiTest, AnUnloadedResourceFromAFileLoadsAgain)
{
    // A picture in a resource file, as the built-in asset packs keep theirs.
    Texture2D* written = static_cast<Texture2D*>(Make(ClassID::Texture2D, "Help Page 1"));
    const std::string path = m_Folder / "resources.assets";
    // Also destroys the texture, so the first load below has to read it from the file.
    WriteObjects({written}, path);
    // The texture was the only object written, so its local ID is 1. This yields the ID under
    // which the file's object will appear once loaded.
    const int id = GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), 1);
    ResourceManager* resources = static_cast<ResourceManager*>(Make(ClassID::ResourceManager));
    // The key is in lower case while the request below uses capitals, so the look-up has to ignore
    // case.
    resources->SetContainer({{"helppages/low/help page 1", PPtr<Object>(id)}});
    SetManagerInTable(kResourceManagerSlot, resources);

    mrt::String* resourcePath = Str("HelpPages/Low/Help Page 1");
    // Several rounds show that unloading leaves the link between ID and file intact: each load
    // returns the same ID again.
    for (int round = 0; round < 3; ++round)
    {
        QE::Object* picture = QE::Resources::Load(resourcePath, TypeOf<QE::Texture2D>());
        ASSERT_NE(picture, nullptr) << "load " << round;
        EXPECT_EQ(picture->GetInstanceID(), id);
        EXPECT_EQ(Text(picture->get_name()), "Help Page 1");
        QE::Resources::UnloadAsset(picture);
        // The object has to be gone from memory, while the check that follows confirms that it can
        // still be loaded from its file.
        EXPECT_EQ(FindObjectInInstanceIDMap(id), nullptr) << "unload " << round;
        EXPECT_TRUE(GetPersistentManager()->CanLoadObject(id));
    }
    EXPECT_TRUE(TakeLog().empty());
    // The slot is emptied before the manager is destroyed, so the table never points at a dead
    // object.
    SetManagerInTable(kResourceManagerSlot, nullptr);
    DestroySingleObject(resources);
}
