#pragma once
// Managed exceptions in both directions: raising them from native code into
// the managed caller, and logging the ones that come back from managed code.
#include "scripting/ScriptingTypes.h"
#include <cstdarg>
#include <string>

// Filled from a managed exception.
struct ScriptingExceptionInfo
{
    std::string message;       // class name and message, as the managed helper produces them
    std::string stackTrace;    // post-processed
    std::string rawStackTrace; // as the managed helper returned it
    int errorNumber = 0;
    std::string file;
    int line = 0;
};

// The frames on which a script exception was logged (LogScriptingException),
// counted by the time manager's frame, and the first such exception: the
// message's first line and, for an object read from a file, its place
// there ("object 52 of the file 'level0'"; empty for another). A program
// running the engine tells from them at its end whether its scripts ran.
struct ScriptExceptionFrames
{
    int frames = 0;
    std::string first;
    std::string firstPlace;
};
ScriptExceptionFrames GetScriptExceptionFrames();
void ResetScriptExceptionFrames();

// Raising: none of these returns; the exception travels into the calling
// managed code. Messages are cut to 5119 characters.
[[noreturn]] void RaiseManagedExceptionV(const char* namespaze, const char* className, const char* format, va_list args);
[[noreturn]] void RaiseQuarnException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Raised by every internal call whose managed `this` has no native object.
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr wrapper);

template<class T>
inline T* CheckNotNullOrRaise(T* pointer)
{
    if (pointer == nullptr)
        RaiseNullReferenceException("(null)");
    return pointer;
}

template<class T>
inline T CheckNotNullOrRaiseValue(T value)
{
    if (value == 0)
        RaiseNullReferenceException("(null)");
    return value;
}

// Catching and logging.
void ScriptingExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info);
void ScriptingPostprocessStackTrace(const char* stackTrace, std::string& out);
// The engine log's stack-trace callback: attaches the current script stack
// trace to log messages made on the main thread.
void ExtractStackTraceForLog(const char* message, std::string& postprocessedStackTrace, std::string& rawStackTrace,
                             int errorNumber, std::string& file, int* line, int mode, int instanceID);
// One exception entry (mode 0x20104) in the engine log.
void LogScriptingException(ScriptingExceptionPtr exception, int instanceID, const char* prefix);

// Reporting an exception that an engine invocation caught: the domain's
// unhandled-exception handlers run while it is set on this thread, and the
// invocation then returns null to its caller, so the frame goes on and the
// handlers must not end the process.
bool IsReportingCaughtScriptException();
class CaughtScriptExceptionReportScope
{
public:
    CaughtScriptExceptionReportScope();
    ~CaughtScriptExceptionReportScope();
    CaughtScriptExceptionReportScope(const CaughtScriptExceptionReportScope&) = delete;
    CaughtScriptExceptionReportScope& operator=(const CaughtScriptExceptionReportScope&) = delete;

private:
    bool m_Previous;
};
