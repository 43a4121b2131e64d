#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include <optional>

namespace
{
struct ConsoleLine
{
    int level;
    std::string text;
};

std::mutex g_CaptureMutex;
std::vector<ConsoleLine> g_Console;
int g_ConsoleHookResult = 0;

int CaptureConsole(int level, const char* format, va_list args)
{
    char buffer[16384];
    vsnprintf(buffer, sizeof(buffer), format, args);
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Console.push_back({level, buffer});
    return g_ConsoleHookResult;
}

struct CallbackRecord
{
    std::string message;
    std::string stackTrace;
    LogType type;
};
std::vector<CallbackRecord> g_Callbacks;

void RecordCallback(const char* message, const char* stackTrace, LogType type)
{
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Callbacks.push_back({message, stackTrace, type});
}

class LogOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID(GetCurrentThreadID());
        ExecuteInitializeCallbacks();
        ClearLogOutputOnceSet();
        g_Console.clear();
        g_Callbacks.clear();
        g_ConsoleHookResult = 0;
        SetConsoleOutputHook(&CaptureConsole);
        SetLogMessageCallback(&RecordCallback, false);
    }
    void TearDown() override
    {
        SetConsoleOutputHook(nullptr);
        SetLogMessageCallback(nullptr, false);
        SetLogPreprocessCallback(nullptr);
    }
};

// The stack-trace hook of the tests: fixed traces, optionally another file and line.
std::string g_ConsoleTrace;
std::string g_CallbackTrace;
void FixedTraceHook(const char*, std::string& callbackTrace, std::string& consoleTrace, int, std::string& file,
                    int* line, int, int)
{
    callbackTrace = g_CallbackTrace;
    consoleTrace = g_ConsoleTrace;
    if (file == "rewrite")
    {
        file = "Assets/Script.cs";
        *line = 42;
    }
}
}

TEST_F(LogOutputTest, ConsoleEntryForms)
{
    struct Case
    {
        const char* message;
        int errorNum;
        const char* file;
        int line;
        const char* consoleTrace; // null: no stack-trace hook
        const char* expected;
    } cases[] = {
        {"Out of free touches!", 0, "", 150, nullptr, "Out of free touches!\n \n(Filename:  Line: 150)\n\n"},
        {"", 0, "", 0, nullptr, "\n \n(Filename:  Line: 0)\n\n"},
        {"100%d done", 0, "", 1, nullptr, "100%d done\n \n(Filename:  Line: 1)\n\n"},
        {"Bad thing", 7, "", 3, nullptr, "Bad thing\n \n(Error: 7 Filename:  Line: 3)\n\n"},
        {"Failed", 0, "src/a.cpp", 9, nullptr, "Failed\n \n(Filename: src/a.cpp Line: 9)\n\n"},
        {"Boom", 0, "", 5, "at A()\nat B()", "Boom\nat A()\nat B() \n(Filename:  Line: 5)\n\n"},
        {"Boom", -2, "", 5, "at A()", "Boom\nat A() \n(Error: -2 Filename:  Line: 5)\n\n"},
        {"Moved", 0, "rewrite", 1, "", "Moved\n \n(Filename: Assets/Script.cs Line: 42)\n\n"},
        // A text from a file never reaches the terminal as a control
        // sequence: control bytes but the line break and the tab, and the C1
        // controls of UTF-8, show as \xNN; other UTF-8 stays.
        {"name \x1b[2J\rAda\x07\x7f\xc2\x9b" "1m\tZo\xc3\xab", 0, "", 2, nullptr,
         "name \\x1B[2J\\x0DAda\\x07\\x7F\\xC2\\x9B1m\tZo\xc3\xab\n \n(Filename:  Line: 2)\n\n"},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        g_ConsoleTrace = c.consoleTrace ? c.consoleTrace : "";
        g_CallbackTrace = "callback trace";
        SetLogPreprocessCallback(c.consoleTrace ? &FixedTraceHook : nullptr);
        LogOutput(c.message, c.errorNum, c.file, c.line, LogModeError, 0, 0);
        ASSERT_EQ(g_Console.size(), 1u) << c.message;
        EXPECT_EQ(g_Console[0].text, c.expected) << c.message;
    }
}

TEST_F(LogOutputTest, StdoutReceivesTheEntryUnlessTheHookHandledIt)
{
    SetConsoleOutputHook(nullptr);
    testing::internal::CaptureStdout();
    LogOutput("to stdout", 0, "", 12, LogModeError, 0, 0);
    PrintConsole("plain %d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "to stdout\n \n(Filename:  Line: 12)\n\nplain 3\n");

    // A hook returning non-zero sees the text and lets it through.
    g_ConsoleHookResult = 1;
    SetConsoleOutputHook(&CaptureConsole);
    testing::internal::CaptureStdout();
    LogOutput("both", 0, "", 1, LogModeError, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "both\n \n(Filename:  Line: 1)\n\n");
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "both\n \n(Filename:  Line: 1)\n\n");

    // A hook returning 0 suppresses standard output.
    g_ConsoleHookResult = 0;
    testing::internal::CaptureStdout();
    LogOutput("hook only", 0, "", 1, LogModeError, 0, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(LogOutputTest, LogTypeAndConsoleLevelByMode)
{
    struct Case
    {
        int mode;
        LogType type;
        int level;
    } cases[] = {
        {LogModeError, LogType_Error, 0},
        {LogModeAssert, LogType_Assert, 1},
        {LogModeLog, LogType_Log, 3},
        {LogModeWarning, LogType_Warning, 2},
        {LogModeCriticalError, LogType_Error, 0},
        {0x4100, LogType_Error, 0},     // script error
        {0x4200, LogType_Warning, 2},   // script warning
        {0x4400, LogType_Log, 3},       // script log
        {0x204000, LogType_Assert, 1},  // script assert
        {0x20104, LogType_Exception, 3},// unhandled managed exception
        {0x804, LogType_Error, 3},      // script definition error
        {0x1000, LogType_Warning, 0},
        {0x40, LogType_Error, 0},
        {0, LogType_Log, 0},
    };
    g_CallbackTrace = "trace";
    g_ConsoleTrace = "";
    SetLogPreprocessCallback(&FixedTraceHook);
    for (const Case& c : cases)
    {
        g_Console.clear();
        g_Callbacks.clear();
        LogOutput("message", 0, "", 1, c.mode, 0, 0);
        ASSERT_EQ(g_Callbacks.size(), 1u) << std::hex << c.mode;
        EXPECT_EQ(g_Callbacks[0].type, c.type) << std::hex << c.mode;
        EXPECT_EQ(g_Callbacks[0].message, "message");
        EXPECT_EQ(g_Callbacks[0].stackTrace, "trace");
        ASSERT_EQ(g_Console.size(), 1u);
        EXPECT_EQ(g_Console[0].level, c.level) << std::hex << c.mode;
        EXPECT_EQ(g_Console[0].text, "message\n \n(Filename:  Line: 1)\n\n");
    }
}

TEST_F(LogOutputTest, PrintConsoleAndPrintConsoleLines)
{
    PrintConsole("%s=%d\n", "x", 4);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].level, kConsoleLevelPrint);
    EXPECT_EQ(g_Console[0].text, "x=4\n");

    std::string longLine(1024, 'q');
    struct Case
    {
        std::string text;
        int maximum;
        std::vector<std::string> expected;
    } cases[] = {
        {longLine, -1, {std::string(1023, 'q') + "\n", "q\n"}},
        {"a\r\n\r\nb", -1, {"a\n", "b\n"}},
        {"\n\r\nfirst\nsecond\n\n", -1, {"first\n", "second\n"}},
        {"abcdefg\nxy", 3, {"abc\n", "def\n", "g\n", "xy\n"}},
        {"", -1, {}},
    };
    for (const Case& c : cases)
    {
        g_Console.clear();
        PrintConsoleLines(c.text.c_str(), c.maximum);
        std::vector<std::string> printed;
        for (const ConsoleLine& line : g_Console)
        {
            EXPECT_EQ(line.level, kConsoleLevelPrint);
            printed.push_back(line.text);
        }
        EXPECT_EQ(printed, c.expected) << c.text.substr(0, 20);
    }
}

namespace
{
int g_NestedCalls = 0;
void LoggingCallback(const char* message, const char* stackTrace, LogType type)
{
    ++g_NestedCalls;
    RecordCallback(message, stackTrace, type);
    LogOutput("inner from callback", 0, "", 2, LogModeError, 0, 0);
}

int LoggingConsoleHook(int level, const char* format, va_list args)
{
    ReportError(LogModeError, 3, "inner from console hook");
    return CaptureConsole(level, format, args);
}

void LoggingTraceHook(const char*, std::string&, std::string&, int, std::string&, int*, int, int)
{
    ++g_NestedCalls;
    LogOutput("inner from trace hook", 0, "", 4, LogModeError, 0, 0);
}
}

TEST_F(LogOutputTest, ReportsFromInsideTheLogCoreAreDropped)
{
    g_NestedCalls = 0;
    SetLogMessageCallback(&LoggingCallback, false);
    LogOutput("outer", 0, "", 1, LogModeError, 0, 0);
    EXPECT_EQ(g_NestedCalls, 1);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "outer\n \n(Filename:  Line: 1)\n\n");

    SetLogMessageCallback(&RecordCallback, false);
    SetConsoleOutputHook(&LoggingConsoleHook);
    g_Console.clear();
    g_Callbacks.clear();
    LogOutput("outer", 0, "", 1, LogModeError, 0, 0);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Callbacks.size(), 1u);

    SetConsoleOutputHook(&CaptureConsole);
    SetLogPreprocessCallback(&LoggingTraceHook);
    g_NestedCalls = 0;
    g_Console.clear();
    LogOutput("outer", 0, "", 1, LogModeError, 0, 0);
    EXPECT_EQ(g_NestedCalls, 1);
    ASSERT_EQ(g_Console.size(), 1u);
    EXPECT_EQ(g_Console[0].text, "outer\n \n(Filename:  Line: 1)\n\n");

    // The flag is per report: the next report goes through.
    SetLogPreprocessCallback(nullptr);
    LogOutput("next", 0, "", 1, LogModeError, 0, 0);
    EXPECT_EQ(g_Console.size(), 2u);
}

TEST_F(LogOutputTest, CallbackOffTheMainThreadOnlyWhenAllowed)
{
    std::thread([] { LogOutput("from worker", 0, "", 1, LogModeError, 0, 0); }).join();
    EXPECT_EQ(g_Console.size(), 1u);
    EXPECT_TRUE(g_Callbacks.empty());

    SetLogMessageCallback(&RecordCallback, true);
    std::thread([] { LogOutput("from worker", 0, "", 1, LogModeError, 0, 0); }).join();
    EXPECT_EQ(g_Console.size(), 2u);
    ASSERT_EQ(g_Callbacks.size(), 1u);
    EXPECT_EQ(g_Callbacks[0].message, "from worker");
}

TEST_F(LogOutputTest, LogOutputOnceReportsEachTripleOncePerClear)
{
    struct Step
    {
        const char* message;
        int mode;
        int instanceID;
        bool reported;
    } steps[] = {
        {"repeat", LogModeError, 10, true},
        {"repeat", LogModeError, 10, false},
        {"repeat", LogModeError, 11, true},   // another instance ID
        {"repeat", LogModeWarning, 10, true}, // another mode
        {"repeat!", LogModeError, 10, true},  // longer text
        {"repea", LogModeError, 10, true},    // shorter text
        {"repeat", LogModeError, 11, false},
    };
    for (const Step& s : steps)
    {
        size_t before = g_Console.size();
        LogOutputOnce(s.message, s.mode, s.instanceID);
        EXPECT_EQ(g_Console.size() - before, s.reported ? 1u : 0u) << s.message << " " << s.instanceID;
    }
    ASSERT_FALSE(g_Console.empty());
    EXPECT_EQ(g_Console[0].text, "repeat\n \n(Filename:  Line: 0)\n\n");

    ClearLogOutputOnceSet();
    size_t before = g_Console.size();
    LogOutputOnce("repeat", LogModeError, 10);
    EXPECT_EQ(g_Console.size() - before, 1u);
}

TEST_F(LogOutputTest, ConcurrentReportsAndHookChanges)
{
    // Worker threads report once-only messages while the main thread swaps
    // the hooks; the message they share is printed once.
    std::atomic<int> sharedReports{0};
    static std::atomic<int>* counter;
    counter = &sharedReports;
    struct Hook
    {
        static int Count(int, const char* format, va_list args)
        {
            char buffer[256];
            vsnprintf(buffer, sizeof(buffer), format, args);
            if (std::string(buffer).rfind("shared", 0) == 0)
                counter->fetch_add(1);
            return 0;
        }
    };
    SetConsoleOutputHook(&Hook::Count);
    SetLogMessageCallback(&RecordCallback, true);

    const int kThreads = 4, kReports = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kReports; ++i)
            {
                LogOutputOnce("shared", LogModeWarning, 1);
                std::string own = "own " + std::to_string(t) + " " + std::to_string(i % 50);
                LogOutputOnce(own.c_str(), LogModeWarning, t);
            }
        });
    for (int i = 0; i < 100; ++i)
    {
        SetLogMessageCallback(i % 2 ? &RecordCallback : nullptr, true);
        SetLogPreprocessCallback(i % 3 ? &FixedTraceHook : nullptr);
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(sharedReports.load(), 1);
    SetConsoleOutputHook(&CaptureConsole);
}

// An entry the same as the one before it (a fault met on every frame) is
// written three times in a row at most, and its further copies are counted:
// the count is written when another entry or a console text comes. The
// callback still gets every report.
TEST_F(LogOutputTest, AnEntryRepeatedIsWrittenOnceWithItsCount)
{
    const struct
    {
        const char* what;
        void (*report)();
        std::vector<std::string> console;
    } cases[] = {
        {"a thousand copies, then another entry",
         [] {
             for (int i = 0; i < 1000; ++i)
                 LogOutput("the time step must be greater than zero", 0, "", 7, LogModeError, 0, 0);
             LogOutput("other", 0, "", 8, LogModeError, 0, 0);
         },
         {"the time step must be greater than zero\n \n(Filename:  Line: 7)\n\n",
          "the time step must be greater than zero\n \n(Filename:  Line: 7)\n\n",
          "the time step must be greater than zero\n \n(Filename:  Line: 7)\n\n", "(repeated 997 more times)\n",
          "other\n \n(Filename:  Line: 8)\n\n"}},
        {"copies, then a console text",
         [] {
             for (int i = 0; i < 5; ++i)
                 ReportError(LogModeError, 0, "again");
             PrintConsole("last line\n");
             ReportError(LogModeError, 0, "again");
         },
         {"again\n \n(Filename:  Line: 0)\n\n", "again\n \n(Filename:  Line: 0)\n\n",
          "again\n \n(Filename:  Line: 0)\n\n", "(repeated 2 more times)\n", "last line\n",
          "again\n \n(Filename:  Line: 0)\n\n"}},
        {"the same text at another line, of another mode or object, or with another number",
         [] {
             LogOutput("same", 0, "", 1, LogModeError, 0, 0);
             LogOutput("same", 0, "", 2, LogModeError, 0, 0);
             LogOutput("same", 0, "", 2, LogModeCriticalError, 0, 0);
             LogOutput("same", 0, "", 2, LogModeCriticalError, 9, 0);
             LogOutput("same", 5, "", 2, LogModeCriticalError, 9, 0);
         },
         {"same\n \n(Filename:  Line: 1)\n\n", "same\n \n(Filename:  Line: 2)\n\n", "same\n \n(Filename:  Line: 2)\n\n",
          "same\n \n(Filename:  Line: 2)\n\n", "same\n \n(Error: 5 Filename:  Line: 2)\n\n"}},
        // A script exception thrown in the same place on every frame, and
        // the handler's line that follows each: both are written once, a
        // line says the exception is thrown again, and its further copies
        // are counted. Another exception, or one from another place, is an
        // entry of its own.
        {"a script exception thrown on every frame",
         [] {
             const int mode = LogModeScriptException | LogModeScriptError | LogModeLog;
             for (int i = 0; i < 50; ++i)
             {
                 FormatAndPrintLogEntry("NullReferenceException: none", "", "  at Thrower.Update()\n", 0, "here", -1, mode,
                                        0, 0);
                 std::optional<ConsoleQuietScope> quiet;
                 if (LastScriptExceptionWasACopy())
                     quiet.emplace();
                 ReportError(LogModeError, 0, "Unhandled Exception: none");
             }
             FormatAndPrintLogEntry("NullReferenceException: none", "", "  at Thrower.Start()\n", 0, "here", -1, mode, 0, 0);
             EXPECT_FALSE(LastScriptExceptionWasACopy());
             FlushLogOutput();
         },
         {"NullReferenceException: none\n  at Thrower.Update()\n \n(Filename: here Line: -1)\n\n",
          "Unhandled Exception: none\n \n(Filename:  Line: 0)\n\n",
          "The script exception \"NullReferenceException: none\" (at Thrower.Update()) is thrown again: its repeats are "
          "not written\n",
          "NullReferenceException: none\n  at Thrower.Start()\n \n(Filename: here Line: -1)\n\n",
          "48 further copies of script exceptions thrown again were not written\n"}},
        // Alternating entries met on every frame (an exception and its
        // stack's line): each is written 20 times in all, then counted.
        {"alternating entries fifty times",
         [] {
             for (int i = 0; i < 50; ++i)
             {
                 ReportError(LogModeError, 0, "a");
                 ReportError(LogModeError, 0, "b");
             }
         },
         [] {
             std::vector<std::string> twenty;
             for (int i = 0; i < 20; ++i)
             {
                 twenty.push_back("a\n \n(Filename:  Line: 0)\n\n");
                 twenty.push_back("b\n \n(Filename:  Line: 0)\n\n");
             }
             return twenty;
         }()},
        {"alternating entries",
         [] {
             for (int i = 0; i < 2; ++i)
             {
                 ReportError(LogModeError, 0, "a");
                 ReportError(LogModeError, 0, "b");
             }
         },
         {"a\n \n(Filename:  Line: 0)\n\n", "b\n \n(Filename:  Line: 0)\n\n", "a\n \n(Filename:  Line: 0)\n\n",
          "b\n \n(Filename:  Line: 0)\n\n"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetConsoleOutputHook(&CaptureConsole);  // a new hook starts afresh
        g_Console.clear();
        g_Callbacks.clear();
        c.report();
        PrintConsole("end\n");
        std::vector<std::string> console;
        for (const ConsoleLine& line : g_Console)
            console.push_back(line.text);
        std::vector<std::string> expected = c.console;
        expected.push_back("end\n");
        EXPECT_EQ(console, expected);
    }
    EXPECT_EQ(g_Callbacks.size(), 4u) << "the callback gets each report";
    // Exactly three copies need no count.
    g_Console.clear();
    for (int i = 0; i < 3; ++i)
        ReportError(LogModeError, 0, "thrice");
    PrintConsole("end\n");
    EXPECT_EQ(g_Console.size(), 4u);
    g_Callbacks.clear();
    for (int i = 0; i < 5; ++i)
        ReportError(LogModeError, 0, "each");
    EXPECT_EQ(g_Callbacks.size(), 5u);
}

// Past 32 MB of entries nothing more is written but one line that says so;
// the console texts (a program's last line) still are.
TEST_F(LogOutputTest, TheLogIsBoundedWhateverARunReports)
{
    SetConsoleOutputHook(&CaptureConsole);
    SetLogMessageCallback(nullptr, false);
    g_Console.clear();
    const std::string filler(8000, 'x');
    size_t written = 0;
    for (int i = 0; i < 6000; ++i)
        ReportError(LogModeError, 0, "%d %s", i, filler.c_str());
    PrintConsole("the last line\n");
    int limitLines = 0;
    for (const ConsoleLine& line : g_Console)
    {
        written += line.text.size();
        if (line.text.rfind("The log has reached 32 MB", 0) == 0)
            ++limitLines;
    }
    EXPECT_EQ(limitLines, 1);
    EXPECT_LT(written, size_t(33) << 20);
    EXPECT_GT(written, size_t(31) << 20);
    ASSERT_FALSE(g_Console.empty());
    EXPECT_EQ(g_Console.back().text, "the last line\n");
    SetConsoleOutputHook(&CaptureConsole);
}
