// Raising managed exceptions, logging the ones that come back, stack traces.
#include "ScriptingTestSupport.h"
#include "core/log/LogOutput.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingInvocation.h"
#include "platform/runtime/MrtStackTrace.h"
#include "scripting/MonoManager.h"
#include "tests/support/FreshProcess.h"

using namespace stt;

namespace
{
using Exceptions = ScriptingTest;

// Runs f as managed code would see it: a raised exception comes back here.
template<class F>
ScriptingExceptionPtr Raised(F f)
{
    // Yields null when f raises nothing. Exceptions of other C++ types are not caught and fail the
    // test.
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

TEST_F(Exceptions, ScriptExceptionIsLoggedReportedToTheCatcherAndTheMainThreadGoesOn)
{
    ScriptingInvocation invocation(ScriptingFindClass("", "Game", "Script"), "ThrowArgument");
    ASSERT_TRUE(invocation.method);
    invocation.contextInstanceID = 1234;
    // The counter is global, so the test compares with its value at the start and does not assume
    // zero.
    const int requestsBefore = g_TerminateRequests;
    testing::internal::CaptureStdout();
    ScriptingExceptionPtr exception = nullptr;
    // A raised exception makes the result null; it is handed over both through the out parameter
    // and in lastException.
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    const std::string console = testing::internal::GetCapturedStdout();

    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(invocation.lastException, exception);
    // The invocation's own entry, then the catcher's error entry.
    ASSERT_GE(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[0].message, "ArgumentException: bad value");
    EXPECT_EQ(g_Log[0].type, LogType_Exception); // mode 0x20104
    EXPECT_EQ(g_Log[0].stackTrace, "Game.Script.ThrowArgument()\n");
    // Searching backwards from position 0 is a prefix test: the output must begin with this text,
    // and whatever the catcher prints may follow.
    EXPECT_EQ(console.rfind("ArgumentException: bad value\n  at Game.Script.ThrowArgument()\n \n"
                            "(Filename: currently not available on aotrun Line: -1)\n\n",
                            0),
              0u)
        << console;
    // The catcher's entry names the class with its namespace and carries the stack in the message,
    // whereas the invocation's entry keeps the stack in a field of its own.
    EXPECT_EQ(g_Log[1].message, "Unhandled Exception: System.ArgumentException: bad value\n  at Game.Script.ThrowArgument()");
    EXPECT_EQ(g_Log[1].type, LogType_Error);
    // The invocation returned null to its caller: the catcher does not end
    // the process, even on the main thread.
    EXPECT_EQ(g_TerminateRequests, requestsBefore);
    // The mark must be down again once the invocation returns; the report made below, outside any
    // invocation, has to reach the terminate request.
    EXPECT_FALSE(IsReportingCaughtScriptException());

    // An exception reported outside any invocation still ends the main thread.
    mrt::ReportUnhandledException(exception);
    EXPECT_EQ(g_TerminateRequests, requestsBefore + 1);
}

TEST_F(Exceptions, InvocationWithoutLoggingKeepsTheException)
{
    ScriptingInvocation invocation(ScriptingFindClass("", "Game", "Script"), "ThrowArgument");
    // Turns off the invocation's own log entry only; the exception still reaches the out parameter
    // and lastException.
    invocation.logsException = false;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(invocation.Invoke(&exception), nullptr);
    EXPECT_NE(exception, nullptr);
    EXPECT_EQ(invocation.lastException, exception);
    // Only the catcher's entry.
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].message.rfind("Unhandled Exception: System.ArgumentException: bad value", 0), 0u);
}

TEST_F(Exceptions, LogScriptingExceptionAddsThePrefixAndHandlesFailedExtraction)
{
    ScriptingExceptionPtr e = Raised([] { RaiseArgumentException("%s %d", "count", 3); });
    ASSERT_NE(e, nullptr);
    testing::internal::CaptureStdout();
    LogScriptingException(e, 7, "In OnGUI: ");
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].message, "In OnGUI: ArgumentException: count 3");

    // Not an exception: the extraction raises, an error entry, then an entry with an empty message.
    g_Log.clear();
    // A managed string passed as an exception makes the extraction itself raise. That second
    // exception must be reported in the log and not escape to the caller.
    LogScriptingException(reinterpret_cast<ScriptingExceptionPtr>(mrt::StringNew("text")), 0, "");
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_Log.size(), 2u);
    EXPECT_EQ(g_Log[0].message,
              "Couldn't extract exception string from exception (another exception of class 'ArgumentException' "
              "was thrown while processing the stack trace)");
    EXPECT_EQ(g_Log[0].type, LogType_Error);
    EXPECT_EQ(g_Log[1].message, "");
    EXPECT_EQ(g_Log[1].type, LogType_Exception);

    ScriptingExceptionInfo info;
    ScriptingExtractExceptionInfo(e, info);
    EXPECT_EQ(info.message, "ArgumentException: count 3");
    // The raw trace is a lone line break, which processing reduces to an empty string.
    EXPECT_EQ(info.rawStackTrace, "\n"); // raised outside managed code: no frames
    EXPECT_EQ(info.stackTrace, "");
    EXPECT_EQ(info.errorNumber, 0);
    EXPECT_EQ(info.file, "currently not available on aotrun");
    EXPECT_EQ(info.line, -1);
}

TEST_F(Exceptions, ProjectFolderIsSetOncePerProcess)
{
    // The folder is handed over once per process, so an earlier test could already have done it; a
    // new process makes the first call here the real first. That call strips the initial folder,
    // leaving /src/a.cpp:3. The test then stores /other directly, and the second call turns
    // /other/b.cpp:4 into /b.cpp:4, which shows that it did not write the initial folder back.
    QUARN_EXPECT_IN_A_FRESH_PROCESS({
        std::string out;
        ScriptingPostprocessStackTrace("at Game.A.B() in: AOTRUNTOBEIMPLEMENTED/src/a.cpp:3", out);
        EXPECT_EQ(out, "Game.A.B() (at /src/a.cpp:3)\n");
        // A folder stored later stays: the hand-over is not repeated.
        MonoManager* manager = GetMonoManager();
        void* args[1] = {mrt::StringNew("/other")};
        ScriptingExceptionPtr exception = nullptr;
        mrt::Invoke(manager->GetCommonClasses().setProjectFolder.method, nullptr, args, &exception);
        ASSERT_EQ(exception, nullptr);
        ScriptingPostprocessStackTrace("at Game.A.B() in: /other/b.cpp:4", out);
        EXPECT_EQ(out, "Game.A.B() (at /b.cpp:4)\n");
    });
}

TEST_F(Exceptions, LogMessagesGetTheScriptStackTraceOnTheMainThreadOnly)
{
    SetLogPreprocessCallback(&ExtractStackTraceForLog);
    const mrt::MethodInfo* update = mrt::ClassFindMethod(mrt::GetClass<Script>(), "ReturnsNothing", 0, 0);
    // Puts a managed frame on this thread's stack until the test ends, giving the traces below a
    // method, file and line to show.
    mrt::FrameScope frame(update, "Player.cpp", 7);
    struct Case
    {
        int mode;
        const char* expected;
    };
    // The error mode appends the line passed to LogOutput, 12, after the script frames; the script
    // log mode leaves it out, and the no-trace flag suppresses the whole trace even for an error.
    const Case cases[] = {
        {LogModeError, "Game.Script:ReturnsNothing() (at Player.cpp:7)\n[ line 12]\n"},
        {LogModeFromScript | LogModeScriptLog, "Game.Script:ReturnsNothing() (at Player.cpp:7)\n"},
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
    // The mode is the one that gave a trace above, and the main thread's frame is still in place,
    // so the empty result is due to the thread. The join makes the entry complete before g_Log is
    // read.
    std::thread([] {
        testing::internal::CaptureStdout();
        LogOutput("from a worker", 0, "", 1, LogModeError, 0, 0);
        testing::internal::GetCapturedStdout();
    }).join();
    ASSERT_EQ(g_Log.size(), 1u);
    EXPECT_EQ(g_Log[0].stackTrace, "");
    // Cleanup must also take the callback out, or later log calls would still run it after the
    // scripting runtime is gone.
    CleanupScriptingRuntime();
    EXPECT_EQ(GetLogPreprocessCallback(), nullptr);
}

TEST_F(Exceptions, RaisersFormatBoundedMessages)
{
    ScriptingExceptionPtr e = Raised([] { RaiseNullReferenceException("%s", std::string(6000, 'x').c_str()); });
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->klass->name, "NullReferenceException");
    // The 6000 characters are cut to 5119, which with a terminator makes 5120. Longer messages are
    // shortened and still raised.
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
    // A valid pointer is returned unchanged, so the check can be used inside an expression. The
    // value variant does the same for handles and treats 0 as null.
    EXPECT_EQ(CheckNotNullOrRaise(&value), &value);
    EXPECT_EQ(CheckNotNullOrRaiseValue(17u), 17u);
    e = Raised([] { CheckNotNullOrRaise(static_cast<int*>(nullptr)); });
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Utf8(e->message), "(null)");
    e = Raised([] { CheckNotNullOrRaiseValue(0); });
    EXPECT_STREQ(e->klass->name, "NullReferenceException");
}
