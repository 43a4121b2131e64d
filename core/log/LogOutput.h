#pragma once
#include <cstdarg>
#include <string>

// Mode flags of an error report; callers combine them.
enum LogMode
{
    LogModeError = 0x1,
    LogModeAssert = 0x2,
    LogModeLog = 0x4,
    LogModeScriptError = 0x100,
    LogModeWarning = 0x200,
    LogModeScriptLog = 0x400,
    LogModeScriptDefinitionError = 0x800,
    LogModeFromScript = 0x4000,
    LogModeScriptException = 0x20000,
    LogModeNoStackTrace = 0x40000,
    LogModeScriptAssert = 0x200000,
    LogModeCriticalError = 0x8011,
};

// The kind of a report as the log callback sees it.
enum LogType
{
    LogType_Error = 0,
    LogType_Assert = 1,
    LogType_Warning = 2,
    LogType_Log = 3,
    LogType_Exception = 4,
};

// Console level handed to the console hook by PrintConsole.
enum { kConsoleLevelPrint = 5 };

// Console hook: gets every console text as (console level, format, arguments).
// Returning 0 means the hook handled the text and nothing more is printed.
typedef int (*ConsoleOutputHook)(int level, const char* format, va_list args);

// Log callback: (message, stack trace, log type) of every report.
typedef void (*LogMessageCallback)(const char* message, const char* stackTrace, LogType type);

// Stack-trace hook: fills the stack traces for the callback and the console
// and may change the file and line of the report.
typedef void (*LogPreprocessCallback)(const char* message, std::string& callbackStackTrace,
                                      std::string& consoleStackTrace, int errorNum, std::string& file,
                                      int* line, int mode, int instanceID);

// The single error-report entry: prints one console entry and hands the
// message to the installed log callback. Callable from any thread; a report
// made from inside a log callback or hook on the same thread is dropped.
void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier);

// Reports (message, mode, instance ID) through LogOutput only the first time
// the triple is seen since the last ClearLogOutputOnceSet.
void LogOutputOnce(const char* message, int mode, int instanceID);
void ClearLogOutputOnceSet();

// An entry the same as the one before it is written once; the count of its
// copies is written when another entry or a console text comes, or here (a
// program's end, before lines it writes past the log). The process's exit
// writes what is still counted.
void FlushLogOutput();

// A script exception's entry (LogModeScriptException) is written to the
// console once: its second copy is written as a line that says it is thrown
// again, its further copies are counted, and the count is written at the
// process's end; the callback gets every one. Whether the last such entry
// made on this thread was a copy the console left out:
bool LastScriptExceptionWasACopy();
// While one lives on this thread, the entries made reach the callback and
// not the console: further reports of a failure whose copy the console left
// out (the unhandled-exception handler's line for it).
class ConsoleQuietScope
{
public:
    ConsoleQuietScope();
    ~ConsoleQuietScope();
    ConsoleQuietScope(const ConsoleQuietScope&) = delete;
    ConsoleQuietScope& operator=(const ConsoleQuietScope&) = delete;
};

// printf-style console output at console level 5.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Prints a multi-line text one line per console message; lines longer than
// maximumLineLength (1023 for -1) are cut into pieces; empty lines are skipped.
void PrintConsoleLines(const char* text, int maximumLineLength);

// Install (or remove with null) the hooks. Each is read once at the moment of use.
void SetConsoleOutputHook(ConsoleOutputHook hook);
void SetLogMessageCallback(LogMessageCallback callback, bool allowThreadedCallbacks);
void SetLogPreprocessCallback(LogPreprocessCallback hook);
LogPreprocessCallback GetLogPreprocessCallback();

// The formatter behind LogOutput, for callers that already hold both stack
// traces (managed exceptions): callback, console text and console form.
// consoleStackTrace may be null, which selects the forms without a line break.
void FormatAndPrintLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                            int errorNum, const char* file, int line, int mode, int instanceID, int identifier);

// Formats a message and reports it through LogOutput with an empty file name
// and the given line (the player keeps line numbers, not file names).
void ReportError(int mode, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
