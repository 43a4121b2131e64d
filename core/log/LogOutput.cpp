#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include <atomic>
#include <cstdio>

namespace
{
std::atomic<LogStackTraceCallback> s_StackTraceCallback{nullptr};
std::atomic<LogMessageCallback> s_MessageCallback{nullptr};
std::atomic<bool> s_ThreadedCallbacks{false};
thread_local bool t_InFormatter = false;
}

LogType LogTypeForMode(int mode)
{
    if (mode & 0x20000)
        return LogTypeException;
    if (mode & 0x102951)
        return LogTypeError;
    if (mode & 0x200002)
        return LogTypeAssert;
    if (mode & 0x1280)
        return LogTypeWarning;
    return LogTypeLog;
}

void SetLogPreprocessCallback(LogStackTraceCallback callback) { s_StackTraceCallback.store(callback); }
LogStackTraceCallback GetLogPreprocessCallback() { return s_StackTraceCallback.load(); }

void SetLogMessageCallback(LogMessageCallback callback, bool allowThreaded)
{
    s_MessageCallback.store(callback);
    s_ThreadedCallbacks.store(allowThreaded);
}

void FormatAndPrintLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                            int errorNum, const char* file, int line, int mode, int instanceID, int identifier,
                            int extra)
{
    (void)instanceID; (void)identifier; (void)extra;
    // A report made from inside the formatter (a callback that logs) is dropped.
    if (t_InFormatter)
        return;
    t_InFormatter = true;
    const char* text = message != nullptr ? message : "";
    LogMessageCallback callback = s_MessageCallback.load();
    if (callback != nullptr && (s_ThreadedCallbacks.load() || CurrentThreadIsMainThread()))
        callback(text, callbackStackTrace != nullptr ? callbackStackTrace : "", LogTypeForMode(mode));
    std::string consoleText = text;
    if (consoleStackTrace != nullptr)
    {
        consoleText += '\n';
        consoleText += consoleStackTrace;
    }
    const bool multiLine = consoleText.find('\n') != std::string::npos;
    const char* f = file != nullptr ? file : "";
    if (errorNum != 0)
        PrintConsole(multiLine ? "%s \n(Error: %i Filename: %s Line: %i)\n\n" : "%s (Error: %i Filename: %s Line: %i)\n",
                     consoleText.c_str(), errorNum, f, line);
    else
        PrintConsole(multiLine ? "%s \n(Filename: %s Line: %i)\n\n" : "%s (Filename: %s Line: %i)\n",
                     consoleText.c_str(), f, line);
    t_InFormatter = false;
}

void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier)
{
    std::string callbackTrace, consoleTrace;
    std::string fileText = file != nullptr ? file : "";
    LogStackTraceCallback hook = s_StackTraceCallback.load();
    if (hook != nullptr)
        hook(message != nullptr ? message : "", callbackTrace, consoleTrace, errorNum, fileText, line, mode, instanceID);
    FormatAndPrintLogEntry(message, callbackTrace.c_str(), consoleTrace.c_str(), errorNum, fileText.c_str(), line, mode,
                           instanceID, identifier, 0);
}

void PrintConsole(const char* format, ...)
{
    va_list ap;
    va_start(ap, format);
    vprintf(format, ap);
    va_end(ap);
    fflush(stdout);
}

void ReportError(int mode, int line, const char* format, ...)
{
    char buffer[10240];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    LogOutput(buffer, 0, "", line, mode, 0, 0);
}
