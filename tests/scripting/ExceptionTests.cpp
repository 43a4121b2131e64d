// Raising managed exceptions, logging the ones that come back, stack traces.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"

using namespace stt;

namespace
{
using Exceptions = ScriptingTest;

// Runs f as managed code would see it: a raised exception comes back here.
template<class F>
ScriptingExceptionPtr Raised(F f)
{
    try
    {
        f();
    }
    catch (const mrt::ManagedException& e)
    {
        return e.Get();
    }
    return nullptr;
}
} // namespace

TEST_F(Exceptions, ScriptExceptionIsLoggedOnceReportedAndTheCallReturnsNull)
{
    ScriptingInvocation invocation(ScriptingFindClass("", "Game", "Script"), "ThrowArgument");
    ASSERT_TRUE(invocation.method);
    invocation.contextInstanceID = 1234;
    const int reportsBefore = g_UnhandledReports;
    testing::internal::CaptureStdout();
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    const std::string console = testing::internal::GetCapturedStdout();

    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(invocation.lastException, exception);
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].message, "ArgumentException: bad value");
    EXPECT_EQ(g_Log[0].type, LogType_Exception); // mode 0x20104
    EXPECT_EQ(g_Log[0].stackTrace, "post:at Game.Script.Run ()");
    EXPECT_EQ(console,
              "ArgumentException: bad value\nat Game.Script.Run () \n(Filename: currently not available on aotrun Line: -1)\n\n");
    // The runtime's unhandled-exception event received it, and the caller goes on.
    EXPECT_EQ(g_UnhandledReports, reportsBefore + 1);
    EXPECT_EQ(g_LastUnhandled, exception);
    EXPECT_FALSE(invocation.InvokeReturningBool());
    EXPECT_EQ(g_Log.size(), 2u);
}

TEST_F(Exceptions, InvocationWithoutLoggingKeepsTheException)
{
    ScriptingInvocation invocation(ScriptingFindClass("", "Game", "Script"), "ThrowArgument");
    invocation.logsException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(invocation.lastException, exception);
    EXPECT_TRUE(g_Log.empty());
}

TEST_F(Exceptions, LogScriptingExceptionAddsThePrefixAndHandlesFailedExtraction)
{
    ScriptingExceptionPtr e = Raised([] { RaiseArgumentException("%s %d", "count", 3); });
    ASSERT_NE(e, nullptr);
    LogScriptingException(e, 7, "In OnGUI: ");
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].message, "In OnGUI: ArgumentException: count 3");

    // The extraction helper itself throws: an error entry, then an entry with an empty message.
    g_Log.clear();
    ScriptingExceptionPtr unextractable = Raised([] { RaiseNullReferenceException("unextractable"); });
    LogScriptingException(unextractable, 0, "");
    ASSERT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[0].message,
              "Couldn't extract exception string from exception (another exception of class 'InvalidOperationException' "
              "was thrown while processing the stack trace)");
    EXPECT_EQ(g_Log[0].type, LogType_Error);
    EXPECT_EQ(g_Log[1].message, "");
    EXPECT_EQ(g_Log[1].type, LogType_Exception);

    ScriptingExceptionInfo info;
    ScriptingExtractExceptionInfo(e, info);
    EXPECT_EQ(info.rawStackTrace, "at Game.Script.Run ()");
    EXPECT_EQ(info.stackTrace, "post:at Game.Script.Run ()");
    EXPECT_EQ(info.errorNumber, 0);
    EXPECT_EQ(info.file, "currently not available on aotrun");
    EXPECT_EQ(info.line, -1);
}

TEST_F(Exceptions, ProjectFolderIsSetOncePerProcessEvenWhenItThrows)
{
    const bool firstUse = g_ProjectFolderCalls == 0; // ctest runs each test in its own process
    g_ProjectFolderThrows = true;
    std::string out = "unchanged";
    ScriptingPostprocessStackTrace("trace", out);
    ScriptingPostprocessStackTrace("again", out);
    std::thread([&] {
        std::string other;
        ScriptingPostprocessStackTrace("elsewhere", other);
    }).join();
    EXPECT_EQ(g_ProjectFolderCalls, 1);
    EXPECT_EQ(out, "post:again");
    // Its exception was logged once.
    int entries = 0;
    for (const LogEntry& entry : g_Log)
        entries += entry.message == "ArgumentException: project folder";
    EXPECT_EQ(entries, firstUse ? 1 : 0);
    g_ProjectFolderThrows = false;
}

TEST_F(Exceptions, LogMessagesGetTheScriptStackTraceOnTheMainThreadOnly)
{
    SetLogPreprocessCallback(&ExtractStackTraceForLog);
    g_ScriptStackTrace = "at Game.Player.Update ()";
    struct Case
    {
        int mode;
        const char* expected;
    };
    const Case cases[] = {
        {LogModeError, "post:at Game.Player.Update ()\n[ line 12]"},
        {LogModeFromScript | LogModeScriptLog, "post:at Game.Player.Update ()"},
        {LogModeError | LogModeNoStackTrace, ""},
    };
    for (const Case& c : cases)
    {
        g_Log.clear();
        testing::internal::CaptureStdout();
        LogOutput("message", 0, "", 12, c.mode, 0, 0);
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(g_Log.size(), 1u);
        EXPECT_EQ(g_Log[0].stackTrace, c.expected) << c.mode;
    }
    g_Log.clear();
    std::thread([] {
        testing::internal::CaptureStdout();
        LogOutput("from a worker", 0, "", 1, LogModeError, 0, 0);
        testing::internal::GetCapturedStdout();
    }).join();
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].stackTrace, "");

    // An empty script trace adds nothing.
    g_ScriptStackTrace.clear();
    g_Log.clear();
    testing::internal::CaptureStdout();
    LogOutput("quiet", 0, "", 1, LogModeError, 0, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_Log[0].stackTrace, "");
    CleanupScriptingRuntime();
    EXPECT_EQ(GetLogPreprocessCallback(), nullptr);
}

TEST_F(Exceptions, RaisersFormatBoundedMessages)
{
    ScriptingExceptionPtr e = Raised([] { RaiseNullReferenceException("%s", std::string(6000, 'x').c_str()); });
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->klass->name, "NullReferenceException");
    EXPECT_EQ(e->message->length, 5119);

    e = Raised([] { RaiseSecurityException("denied %d", 5); });
    EXPECT_STREQ(e->klass->namespaze, "System.Security");
    EXPECT_EQ(Utf8(e->message), "denied 5");

    e = Raised([] { RaiseQuarnException("engine rule %s", "broken"); });
    EXPECT_EQ(e->klass, mrt::GetClass<QuarnException>());
    EXPECT_EQ(Utf8(e->message), "engine rule broken");

    e = Raised([] { RaiseNullExceptionObject(nullptr); });
    EXPECT_STREQ(e->klass->name, "NullReferenceException");
    EXPECT_EQ(Utf8(e->message), "");

    int value = 3;
    EXPECT_EQ(CheckNotNullOrRaise(&value), &value);
    EXPECT_EQ(CheckNotNullOrRaiseValue(17u), 17u);
    e = Raised([] { CheckNotNullOrRaise(static_cast<int*>(nullptr)); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Utf8(e->message), "(null)");
    e = Raised([] { CheckNotNullOrRaiseValue(0); });
    EXPECT_STREQ(e->klass->name, "NullReferenceException");
}
