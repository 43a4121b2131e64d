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

// The type handed to the log callback.
enum LogType
{
    LogTypeError = 0,
    LogTypeAssert = 1,
    LogTypeWarning = 2,
    LogTypeLog = 3,
    LogTypeException = 4,
};

LogType LogTypeForMode(int mode);

// The single error-report entry: runs the stack-trace hook (when installed),
// then prints one console entry and hands the message to the log callback.
void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier);

// The printing stage of LogOutput without the stack-trace hook. Either stack
// trace may be null (none); mode flag 0x20000 makes the entry an exception entry.
void FormatAndPrintLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                            int errorNum, const char* file, int line, int mode, int instanceID, int identifier,
                            int extra);

// Stack-trace hook: (message, stack trace for the callback (out), stack trace
// for the console (out), error number, file (in/out), line (in/out), mode,
// instance ID).
typedef void (*LogStackTraceCallback)(const char* message, std::string& callbackStackTrace,
                                      std::string& consoleStackTrace, int errorNum, std::string& file, int& line,
                                      int mode, int instanceID);
// Installs (or removes, with null) the single stack-trace hook.
void SetLogPreprocessCallback(LogStackTraceCallback callback);
inline void SetLogStackTraceCallback(LogStackTraceCallback callback) { SetLogPreprocessCallback(callback); }
LogStackTraceCallback GetLogPreprocessCallback();

// Log callback: (message, stack trace, log type); called on the main thread,
// and on other threads only when threaded callbacks are allowed.
typedef void (*LogMessageCallback)(const char* message, const char* stackTrace, LogType type);
void SetLogMessageCallback(LogMessageCallback callback, bool allowThreaded);

// printf-style console output.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a message and reports it through LogOutput with an empty file name
// and the given line (the player keeps line numbers, not file names).
void ReportError(int mode, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
