/*
 * Brings up the managed runtime, the engine's class registry and the scripting manager, and gives
 * the scripting tests managed classes and globals through which they see what the engine did.
 * ScriptingTest::SetUp calls StartScripting, which skips the stages already in place, and then
 * routes log output into g_Log. TearDown removes the log callbacks and puts the domain's
 * unhandled-exception handlers back. SetUp empties g_Log, but g_TerminateRequests and
 * g_ReceivedObject keep their values from test to test, so a test that reads those has to reset
 * them first.
 */
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "platform/runtime/MrtInternal.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "shell/player/RegisterAllClasses.h"
#include "tests/support/TempFolder.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingObjectWrapper.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include <cstdlib>
#include <map>
#include <unistd.h>

namespace stt
{
int g_TerminateRequests = 0;
mrt::Object* g_ReceivedObject = nullptr;
std::vector<LogEntry> g_Log;

namespace
{
struct GameList : mrt::Object {};
struct OtherNamespace : mrt::Object {};

void CountTerminateRequest() { ++g_TerminateRequests; }

void CaptureLog(const char* message, const char* stackTrace, LogType type)
{
    // The entry owns copies of both strings, so a test can read them after the logger's buffers
    // are gone.
    g_Log.push_back(LogEntry{message, stackTrace, static_cast<int>(type)});
}

// Static, so that the c_str() pointers given to InitializeScriptingRuntime stay valid after
// StartScripting returns.
std::string s_DataDirectory;
} // namespace

void Script::ThrowArgument()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "ArgumentException", "bad value");
}

void Script::ReceiveObject(mrt::Object* o) { g_ReceivedObject = o; }

void Script::Constructor()
{
    // With value 0 the constructor passes and leaves 5. With -1 it throws before the assignment,
    // so value stays -1.
    if (value < 0)
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "constructor failed");
    value = 5;
}


// Tests find these methods by their registered names: WrapperTests looks up "ReceiveObject" with
// one argument and invokes it.
MRT_CLASS(Script, mrt::Object, "Game.dll", "Game", "Script")
{
    c.Field("value", &Script::value);
    c.Method<&Script::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&Script::ThrowArgument>("ThrowArgument");
    c.Method<&Script::ReturnsTrue>("ReturnsTrue");
    c.Method<&Script::ReturnsNothing>("ReturnsNothing");
    c.Method<&Script::OneArgument>("OneArgument");
    c.Method<&Script::ReceiveObject>("ReceiveObject");
}

// A class named like the core list outside the core library, and an engine
// class name under a game namespace.
MRT_CLASS(GameList, mrt::Object, "Game.dll", "Game", "List`1") {}
MRT_CLASS(OtherNamespace, mrt::Object, "QuarnEngine.dll", "QuarnEngine.Internal", "Hidden") {}

MRT_LIST_INSTANCE(float)

std::string Utf8(ScriptingStringPtr s) { return s != nullptr ? ScriptingStringToCpp(s) : "<null>"; }

// Each stage checks for its own result, so a repeated call does just what is missing. When a test
// has dropped the manager, the next call builds a new one on the runtime and class registry that
// are already there.
void StartScripting()
{
    // As the player's start-up does first.
    SetMainThreadID(GetCurrentThreadID());
    if (!mrt::IsInitialized())
    {
        TempFolder folder;
        ASSERT_FALSE(folder.Path().empty());
        s_DataDirectory = folder.Path();
        // Written before the runtime starts, because the runtime is given this same folder.
        ASSERT_TRUE(mrt::WriteMetadataFile((s_DataDirectory + "/global-metadata.dat").c_str()));
        const char* args[] = {""};
        ASSERT_TRUE(InitializeScriptingRuntime(s_DataDirectory.c_str(), s_DataDirectory.c_str(), 1, args));
    }
    // The engine's catcher of unhandled exceptions ends the process on the
    // main thread; here that request is counted instead.
    QuarnEngine::SetUnhandledExceptionTerminator(&CountTerminateRequest);
    // The object registry with every engine class, as engine start-up has it
    // before the scripting manager maps class IDs to managed classes.
    ExecuteInitializeCallbacks();
    // Transform is the probe for the whole registry: once it is found, the classes are not
    // registered a second time.
    if (LookupClassInfo(ClassID::Transform) == nullptr)
    {
        RegisterAllClasses();
        BuildClassRegistry();
    }
    if (GetMonoManager() == nullptr)
    {
        MonoManager* manager = new MonoManager();
        // Besides the two assemblies that hold the test classes, the list has an empty name and
        // one under which nothing is registered here, so LoadAssemblies meets such entries too.
        manager->m_AssemblyNames = {"QuarnEngine.dll", "Game.dll", "", "Missing.dll"};
        manager->LoadAssemblies();
        ScriptingClassPtr utility = manager->FindClass("QuarnEngine.dll", "QuarnEngine", "StackTraceUtility");
        CommonScriptingClasses& common = manager->GetCommonClasses();
        // Just these four entries are filled in here. A test that needs more sets them itself, as
        // SendMessageValueTest::SetUp does for int32, single and systemObject.
        common.extractStackTrace = ScriptingClassFindMethod(utility, "ExtractStackTrace", -1, 0);
        common.extractStringFromExceptionInternal = ScriptingClassFindMethod(utility, "ExtractStringFromExceptionInternal", -1, 0);
        common.postprocessStacktrace = ScriptingClassFindMethod(utility, "PostprocessStacktrace", -1, 0);
        common.setProjectFolder = ScriptingClassFindMethod(utility, "SetProjectFolder", -1, 0);
        // Comes last, since the mapping needs both the class registry and the loaded assemblies.
        manager->RebuildClassIDToScriptingClass();
    }
}

void ScriptingTest::SetUp()
{
    // Taken before the start-up when the runtime runs already: a test that
    // replaced the scripting manager has the next start-up load the
    // assemblies again.
    const bool running = mrt::IsInitialized();
    if (running)
        SaveUnhandledHandlers();
    StartScripting();
    // On the first start there is no domain to read beforehand, so the handlers are saved
    // afterwards, with the catcher from that first load among them.
    if (!running)
        SaveUnhandledHandlers();
    // Drops what the previous test left. The callback goes in after start-up, so start-up messages
    // are not captured.
    g_Log.clear();
    SetLogMessageCallback(&CaptureLog, true);
}

void ScriptingTest::SaveUnhandledHandlers()
{
    if (mrt::Domain* domain = mrt::DomainGet())
    {
        // Handle 0 stands for an empty handler list. The flag is kept apart from it, because
        // "saved and empty" must still be restored while "no domain, nothing saved" must not.
        m_UnhandledHandlers = domain->unhandledHandlers != nullptr ? mrt::GCHandleNew(domain->unhandledHandlers, false) : 0;
        m_SavedUnhandledHandlers = true;
    }
}

void ScriptingTest::TearDown()
{
    SetLogMessageCallback(nullptr, false);
    SetLogPreprocessCallback(nullptr);
    // The target is read and stored in the domain before the handle is freed, so the list is held
    // by one or the other throughout.
    if (m_SavedUnhandledHandlers)
    {
        if (mrt::Domain* domain = mrt::DomainGet())
            domain->unhandledHandlers = static_cast<mrt::Delegate*>(mrt::GCHandleGetTarget(m_UnhandledHandlers));
        if (m_UnhandledHandlers != 0)
            mrt::GCHandleFree(m_UnhandledHandlers);
        m_UnhandledHandlers = 0;
        m_SavedUnhandledHandlers = false;
    }
}
} // namespace stt

// ---------------------------------------------------------------------------
// The engine objects of the tests.

Object* NewTestObject(int classID)
{
    // A failure is reported with its class ID, but null is still returned and the test goes on
    // with it.
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(object, nullptr) << "class " << classID;
    return object;
}

void DestroyTestObject(Object* object)
{
    DestroySingleObject(object);
}
