// Script logging, the profiler query and the catcher of unhandled managed
// exceptions, seen through the engine's log output.
#include "CoreApiTestSupport.h"
#include "files/BuildSettings.h"
#include "platform/runtime/MrtStackTrace.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/app/Profiler.h"
#include "scriptapi/app/StackTraceUtility.h"
#include "scriptapi/app/UnhandledExceptionHandler.h"
#include "scripting/ScriptingExceptions.h"
#include <climits>
#include <csignal>
#include <mutex>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using QuarnEngine::Debug;
using QuarnEngine::UnhandledExceptionHandler;
using sat::Str;

namespace debugtest
{
// A script class whose Update logs, so that stack traces contain a frame from game code as well as
// from the logging class.
struct Player : mrt::Object
{
    static void Update() { Debug::Log(mrt::StringNew("moved")); }
};
MRT_CLASS(Player, mrt::Object, "Game.dll", "Game", "Player") { c.Method<&Player::Update>("Update"); }
} // namespace debugtest

namespace
{
// One log message as put together from two hooks: Preprocess supplies mode, file, line and
// instance ID, and Capture supplies message, stack trace and type.
struct Entry
{
    std::string message;
    std::string stackTrace;
    LogType type;
    int mode;
    std::string file;
    int line;
    int instanceID;
};

// Guards the entries and the pending one, because some tests log from a worker thread.
std::mutex s_Mutex;
std::vector<Entry> s_Entries;
// Carries the first hook's values over to the second. There is room for one message, so tests join
// their worker before they log again.
Entry s_Pending;
int s_TerminateRequests = 0;

// Records what LogOutput hands its hook, then lets the scripting bridge add
// the managed stack trace as the player does.
void Preprocess(const char* message, std::string& callbackTrace, std::string& consoleTrace, int errorNum,
                std::string& file, int* line, int mode, int instanceID)
{
    // Runs before the lock is taken, so the mutex is not held while managed code builds the trace.
    // File and line are passed by reference and are read afterwards, when the call may have
    // changed them.
    ExtractStackTraceForLog(message, callbackTrace, consoleTrace, errorNum, file, line, mode, instanceID);
    std::lock_guard<std::mutex> lock(s_Mutex);
    s_Pending = Entry{message, "", LogType_Log, mode, file, *line, instanceID};
}

void Capture(const char* message, const char* stackTrace, LogType type)
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    // Starts from the pending values and replaces what this hook knows better. While the
    // preprocess hook is unset, mode, file, line and ID are left over from an earlier message and
    // mean nothing.
    Entry entry = s_Pending;
    entry.message = message;
    entry.stackTrace = stackTrace;
    entry.type = type;
    s_Entries.push_back(entry);
}

// Hands out the entries and leaves the list empty, so each check sees just what was logged since
// the last call. Calling it without using the result clears the list.
std::vector<Entry> Take()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    std::vector<Entry> taken;
    taken.swap(s_Entries);
    return taken;
}

void CountTerminateRequest() { ++s_TerminateRequests; }

class DebugApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        // Must run first: it loads the assemblies and creates the scripting manager that is put
        // into the table next.
        CoreApiTest::SetUp();
        SetManagerInTable(kScriptingManagerSlot, m_Scripting);
        // The engine hands its project folder over once per process, at the
        // first post-processing; the tests' folder is set after that.
        std::string ignored;
        ScriptingPostprocessStackTrace("", ignored);
        QuarnEngine::StackTraceUtility::SetProjectFolder(Str("/proj/"));
        SetLogPreprocessCallback(&Preprocess);
        SetLogMessageCallback(&Capture, true);
        // Replaces the do-nothing terminator that the base fixture installed with one that counts.
        QuarnEngine::SetUnhandledExceptionTerminator(&CountTerminateRequest);
        s_TerminateRequests = 0;
        // Drops what was logged while the hooks were being set, so each test starts with an empty
        // list.
        Take();
    }
    void TearDown() override
    {
        // Null brings back the default, which ends the process, so the counting function is not
        // called after the test.
        QuarnEngine::SetUnhandledExceptionTerminator(nullptr);
        SetLogMessageCallback(nullptr, false);
        SetManagerInTable(kScriptingManagerSlot, nullptr);
        CoreApiTest::TearDown();
    }
};

// Builds an exception from the System namespace by its short name. Chains are made from the inside
// out, as the inner one must exist first.
mrt::Exception* NewException(const char* name, const char* message, mrt::Exception* inner)
{
    mrt::Exception* e = mrt::ExceptionFromName(mrt::GetCorlib(), "System", name, message);
    e->innerException = inner;
    return e;
}
} // namespace

TEST_F(DebugApiTest, LevelCodesMapToTheirModesAndLogTypes)
{
    struct Case
    {
        int32_t level;
        int mode;
        LogType type;
    };
    // Levels 0, 1 and 2 have their own modes; other values, negative ones included, are treated as
    // an assert. INT_MIN checks that the mapping survives the extreme value.
    const Case cases[] = {
        {0, 0x4400, LogType_Log},       {1, 0x4200, LogType_Warning},    {2, 0x4100, LogType_Error},
        {3, 0x204000, LogType_Assert},  {-1, 0x204000, LogType_Assert}, {INT_MIN, 0x204000, LogType_Assert},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(QuarnEngine::DebugLogMode(c.level), c.mode) << c.level;
        Debug::Internal_Log(c.level, Str("text"), nullptr);
        const std::vector<Entry> log = Take();
        ASSERT_EQ(log.size(), 1u) << c.level;
        EXPECT_EQ(log[0].message, "text");
        EXPECT_EQ(log[0].mode, c.mode);
        EXPECT_EQ(log[0].type, c.type);
        // File and line are fixed values that name the binding, the same for each level, and do
        // not point to the calling script.
        EXPECT_EQ(log[0].file, "artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen");
        EXPECT_EQ(log[0].line, 65);
        EXPECT_EQ(log[0].instanceID, 0);
    }
}

TEST_F(DebugApiTest, ManagedMembersBuildTheTextAndLevel)
{
    struct Case
    {
        void (*log)(mrt::Object*);
        mrt::Object* message;
        const char* text;
        LogType type;
    };
    // Typed as a plain object, so the log call has to find out by itself that it holds a string.
    mrt::Object* boxed = mrt::StringNew("boxed text");
    const Case cases[] = {
        {&Debug::Log, Str("hello"), "hello", LogType_Log},
        {&Debug::Log, nullptr, QuarnEngine::kDebugNullMessage, LogType_Log},
        {&Debug::LogError, boxed, "boxed text", LogType_Error},
        {&Debug::LogError, nullptr, QuarnEngine::kDebugNullMessage, LogType_Error},
        {static_cast<void (*)(mrt::Object*)>(&Debug::LogWarning), Str("careful"), "careful", LogType_Warning},
    };
    for (const Case& c : cases)
    {
        c.log(c.message);
        const std::vector<Entry> log = Take();
        ASSERT_EQ(log.size(), 1u) << c.text;
        EXPECT_EQ(log[0].message, c.text);
        EXPECT_EQ(log[0].type, c.type);
    }
    // Any object's text is its ToString.
    Debug::Log(mrt::ObjectNew(mrt::GetClass<debugtest::Player>()));
    // This class has no ToString of its own, so the text is its full name with the namespace.
    EXPECT_EQ(Take().at(0).message, "Game.Player");

    // LogWarning refuses a null message in both forms and logs nothing.
    EXPECT_EQ(sat::RaisedClass([] { Debug::LogWarning(nullptr); }), "NullReferenceException");
    EXPECT_EQ(sat::RaisedClass([] { Debug::LogWarning(nullptr, nullptr); }), "NullReferenceException");
    EXPECT_TRUE(Take().empty());
}

TEST_F(DebugApiTest, AWarningCarriesItsContextsInstanceID)
{
    Quarn::GameObject* go = Produce<Quarn::GameObject>();
    auto* wrapper = reinterpret_cast<QuarnEngine::Object*>(GetOrCreateScriptingObject(go));
    ASSERT_NE(wrapper, nullptr);
    Debug::LogWarning(Str("with context"), wrapper);
    Debug::LogWarning(Str("without"));
    const std::vector<Entry> log = Take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].instanceID, go->GetInstanceID());
    // Zero also stands for no context, so the comparison above would prove nothing if the object's
    // own ID were 0.
    EXPECT_NE(log[0].instanceID, 0);
    EXPECT_EQ(log[1].instanceID, 0);
}

TEST_F(DebugApiTest, MainThreadEntriesCarryTheScriptStackAndWorkerEntriesNone)
{
    const mrt::MethodInfo* update = mrt::ClassFindMethod(mrt::GetClass<debugtest::Player>(), "Update", 0, 0);
    mrt::FrameScope caller(update, "/proj/Player.cpp", 14);
    Debug::Log(Str("hi"));
    std::vector<Entry> log = Take();
    ASSERT_EQ(log.size(), 1u);
    // The formatter's own frame is gone; the logging class shows no location.
    EXPECT_EQ(log[0].stackTrace, "QuarnEngine.Debug:Log(Object)\nGame.Player:Update() (at Player.cpp:14)\n");

    // Called by the engine: the frames come from the runtime.
    mrt::Exception* thrown = nullptr;
    // Update appears twice in the trace: once for this call, without a location, and once for the
    // frame set up above.
    mrt::Invoke(update, nullptr, nullptr, &thrown);
    ASSERT_EQ(thrown, nullptr);
    log = Take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "moved");
    EXPECT_EQ(log[0].stackTrace,
              "QuarnEngine.Debug:Log(Object)\nGame.Player:Update()\nGame.Player:Update() (at Player.cpp:14)\n");

    std::thread([] {
        // A thread must be attached to the runtime before it creates managed strings, and it is
        // detached before it ends.
        mrt::ManagedThread* attached = mrt::ThreadAttach(mrt::DomainGet());
        Debug::LogError(mrt::StringNew("from a worker"));
        mrt::ThreadDetach(attached);
    }).join();
    log = Take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "from a worker");
    EXPECT_EQ(log[0].stackTrace, "");
}

TEST_F(DebugApiTest, DebugBuildFlagComesFromTheBuildSettings)
{
    EXPECT_FALSE(Debug::get_isDebugBuild()); // nothing loaded
    BuildSettings* settings = Produce<BuildSettings>();
    SetManagerInTable(kBuildSettingsSlot, settings);
    // The flag is changed on the same settings object, so the second round fails if the first
    // answer was cached.
    for (bool flag : {true, false})
    {
        settings->isDebugBuild = flag;
        EXPECT_EQ(Debug::get_isDebugBuild(), flag);
    }
    // Empties the slot again, so the settings are not found after this test.
    SetManagerInTable(kBuildSettingsSlot, nullptr);
}

TEST_F(DebugApiTest, RuntimeMemorySizeIsZeroForEveryObject)
{
    Quarn::GameObject* go = Produce<Quarn::GameObject>();
    // A null object is accepted and gives 0 as well, without an exception.
    EXPECT_EQ(QuarnEngine::Profiler::GetRuntimeMemorySize(nullptr), 0);
    EXPECT_EQ(QuarnEngine::Profiler::GetRuntimeMemorySize(
                  reinterpret_cast<QuarnEngine::Object*>(GetOrCreateScriptingObject(go))),
              0);
}

TEST_F(DebugApiTest, TheEngineFindsEveryFormatterMethodAndTheCatcher)
{
    // The hook calls the formatter methods that are being looked up again here, so it is taken out
    // for the duration.
    SetLogPreprocessCallback(nullptr);
    m_Scripting->ResolveCommonClasses();
    // Checks that the lookup logged no complaint about the formatter class. Just the message text
    // is used, since the other fields are not filled without the hook.
    for (const Entry& e : Take())
        EXPECT_EQ(e.message.find("StackTraceUtility"), std::string::npos) << e.message;
    SetLogPreprocessCallback(&Preprocess);
    const CommonScriptingClasses& common = m_Scripting->GetCommonClasses();
    EXPECT_TRUE(common.extractStackTrace);
    EXPECT_TRUE(common.extractStringFromExceptionInternal);
    EXPECT_TRUE(common.postprocessStacktrace);
    EXPECT_TRUE(common.setProjectFolder);

    // The catcher was subscribed when the assemblies were loaded.
    mrt::ReportUnhandledException(NewException("InvalidOperationException", "lost", nullptr));
    const std::vector<Entry> log = Take();
    ASSERT_GE(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Unhandled Exception: System.InvalidOperationException: lost");
    EXPECT_GE(s_TerminateRequests, 1);
}

TEST_F(DebugApiTest, AnUnhandledChainIsLoggedOutermostFirstAndEndsOnlyTheMainThread)
{
    mrt::Exception* innermost = NewException("InvalidOperationException", "innermost", nullptr);
    mrt::Exception* inner = NewException("ArgumentException", "inner", innermost);
    mrt::Exception* outer = NewException("Exception", "outer", inner);
    // Just the outermost exception gets a stack trace. It follows its message after a line break,
    // while the inner ones end with their message.
    outer->stackTrace = Str("  at Game.Player.Update()");
    auto* args = static_cast<mrt::corlib::UnhandledExceptionEventArgs*>(
        mrt::ObjectNew(mrt::GetClass<mrt::corlib::UnhandledExceptionEventArgs>()));
    args->exception = outer;
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, args);
    std::vector<Entry> log = Take();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].message, "Unhandled Exception: System.Exception: outer\n  at Game.Player.Update()");
    EXPECT_EQ(log[1].message, "Inner Exception: System.ArgumentException: inner");
    EXPECT_EQ(log[2].message, "Inner Exception: System.InvalidOperationException: innermost");
    for (const Entry& e : log)
        EXPECT_EQ(e.type, LogType_Error);
    // Three messages were logged, but the end of the process is requested once for the whole
    // chain.
    EXPECT_EQ(s_TerminateRequests, 1);

    // Not an exception: nothing logged, and the main thread still ends.
    args->exception = Str("not an exception");
    UnhandledExceptionHandler::HandleUnhandledException(nullptr, args);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(s_TerminateRequests, 2);

    // A worker's exception is only logged.
    args->exception = innermost;
    // The same handler runs on another thread. The message appears, and the count stays at 2 from
    // the main thread's calls.
    std::thread([args] {
        mrt::ManagedThread* attached = mrt::ThreadAttach(mrt::DomainGet());
        UnhandledExceptionHandler::HandleUnhandledException(nullptr, args);
        mrt::ThreadDetach(attached);
    }).join();
    log = Take();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Unhandled Exception: System.InvalidOperationException: innermost");
    EXPECT_EQ(s_TerminateRequests, 2);
}

TEST_F(DebugApiTest, TheNativeHandlerAbortsTheProcessOnTheMainThread)
{
    // The counting terminator would return, so the default has to be active for the process to
    // end.
    QuarnEngine::SetUnhandledExceptionTerminator(nullptr);
    // The abort has to hit a process of its own. The child's only thread is a copy of the main
    // thread, so the handler takes its main-thread path there.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        icall::UnhandledExceptionHandler_NativeUnhandledExceptionHandler();
        // Reached only if the handler returns. The child then ends normally and the signal check
        // below fails. Using _exit skips the exit handlers copied from the parent.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // This must hold before the signal number is read, as WTERMSIG has a meaning only for a
    // process ended by a signal.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGABRT);

    // Elsewhere it returns.
    std::thread([] { icall::UnhandledExceptionHandler_NativeUnhandledExceptionHandler(); }).join();
}
