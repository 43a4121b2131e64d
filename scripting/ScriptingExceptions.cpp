/*
 * Raises managed exceptions from native code and turns caught ones into log entries. The raising
 * functions that take a format end in RaiseFromImage, which does not return. In the other
 * direction, LogScriptingException extracts message and stack trace through managed helpers, notes
 * the frame in a shared record and prints the entry. ExtractStackTraceForLog fetches a trace for
 * an ordinary log message and shares the post-processing step. A mutex guards the frame record,
 * while the flag for reports of caught exceptions belongs to each thread.
 */
#include "scripting/ScriptingExceptions.h"
#include "core/log/LogOutput.h"
#include "core/threads/ThreadID.h"
#include "scripting/MonoManager.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include "scripting/ScriptingRuntime.h"
#include "serialize/StoredValueChecks.h"
#include <cstdio>
#include <mutex>

namespace
{
const int kMessageBufferSize = 5120;

[[noreturn]] void RaiseFromImage(ScriptingImagePtr image, const char* namespaze, const char* className,
                                 const char* format, va_list args)
{
    // A plain array needs no destructor, which suits a function that is left through a raise.
    // Messages longer than 5119 characters are cut.
    char message[kMessageBufferSize];
    vsnprintf(message, sizeof(message), format, args);
    ScriptingExceptionPtr exception = mrt::ExceptionFromName(image, namespaze, className, message);
    if (exception == nullptr)
        // The class is missing from the image: raise the core exception so the
        // message still reaches the caller.
        exception = mrt::ExceptionFromName(mrt::GetCorlib(), "System", "Exception", message);
    mrt::Raise(exception);
}

// Serves static methods only, as the target object is null. A managed exception comes back through
// the pointer, so callers must test it before they use the result.
ScriptingObjectPtr InvokeStatic(ScriptingMethodPtr method, void** args, ScriptingExceptionPtr* exception)
{
    return RuntimeApiInvoke(method.method, nullptr, args, exception);
}
} // namespace

void RaiseManagedExceptionV(const char* namespaze, const char* className, const char* format, va_list args)
{
    RaiseFromImage(mrt::GetCorlib(), namespaze, className, format, args);
}

// Does not return, so callers such as InvokeDelayed can use it as a guard without a return after
// it. If the engine image lacks the class, RaiseFromImage falls back to the core exception.
void RaiseQuarnException(const char* format, ...)
{
    MonoManager* manager = GetMonoManager();
    ScriptingImagePtr engine = manager != nullptr ? manager->GetAssembly(0) : nullptr;
    if (engine == nullptr)
        // Before the scripting manager has loaded its assemblies: the engine's
        // own assembly by name.
        engine = mrt::ImageFromName("QuarnEngine.dll");
    va_list args;
    va_start(args, format);
    RaiseFromImage(engine, "QuarnEngine", "QuarnException", format, args);
}

void RaiseNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionV("System", "NullReferenceException", format, args);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionV("System", "ArgumentException", format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseManagedExceptionV("System.Security", "SecurityException", format, args);
}

void RaiseNullExceptionObject(ScriptingObjectPtr)
{
    // There is no text to format, so this raises directly with an empty message.
    mrt::Raise(mrt::ExceptionFromName(mrt::GetCorlib(), "System", "NullReferenceException", ""));
}

void ScriptingExtractExceptionInfo(ScriptingExceptionPtr exception, ScriptingExceptionInfo& info)
{
    // Clears whatever a reused info still holds, so the early return below leaves empty fields and
    // not those of an earlier exception.
    info = ScriptingExceptionInfo();
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    MonoManager* manager = GetMonoManager();
    if (manager != nullptr && manager->GetCommonClasses().extractStringFromExceptionInternal)
    {
        // The exception object is passed as itself, while the two strings are outputs and go by
        // address for the managed helper to fill. Either may stay null and is checked before
        // conversion.
        void* args[3] = {exception, &message, &stackTrace};
        ScriptingExceptionPtr second = nullptr;
        InvokeStatic(manager->GetCommonClasses().extractStringFromExceptionInternal, args, &second);
        // The helper itself threw. This is logged as plain text, because LogScriptingException
        // would call back into this function and could fail the same way without end.
        if (second != nullptr)
        {
            std::string text = std::string("Couldn't extract exception string from exception (another exception of class '") +
                               ScriptingClassGetName(ScriptingObjectGetClass(second)) +
                               "' was thrown while processing the stack trace)";
            LogOutput(text.c_str(), 0, "", __LINE__, LogModeError, 0, 0);
            return;
        }
    }
    if (message != nullptr)
        info.message = ScriptingStringToCpp(message);
    if (stackTrace != nullptr)
        info.rawStackTrace = ScriptingStringToCpp(stackTrace);
    ScriptingPostprocessStackTrace(info.rawStackTrace.c_str(), info.stackTrace);
    // No source position is taken from the managed exception, so the file is a fixed text and the
    // line is -1.
    info.errorNumber = 0;
    info.file = "currently not available on aotrun";
    info.line = -1;
}

void ScriptingPostprocessStackTrace(const char* stackTrace, std::string& out)
{
    // The project folder is handed over once per process. The exception it may
    // raise is logged after the once-block has finished: logging post-processes
    // a stack trace again, and must find the block done.
    static std::once_flag projectFolderOnce;
    // Only the call that runs the once-block can see this set; later calls find it null and skip
    // the logging.
    ScriptingExceptionPtr projectFolderException = nullptr;
    std::call_once(projectFolderOnce, [&projectFolderException] {
        MonoManager* manager = GetMonoManager();
        if (manager == nullptr || !manager->GetCommonClasses().setProjectFolder)
            return;
        void* args[1] = {ScriptingStringNew("AOTRUNTOBEIMPLEMENTED")};
        InvokeStatic(manager->GetCommonClasses().setProjectFolder, args, &projectFolderException);
    });
    if (projectFolderException != nullptr)
        LogScriptingException(projectFolderException, 0, "");

    MonoManager* manager = GetMonoManager();
    // When the helper is missing or throws, out keeps its previous content, so callers must pass a
    // string whose old value is acceptable as the result.
    if (manager == nullptr || !manager->GetCommonClasses().postprocessStacktrace)
        return;
    bool keepInternalFrames = true;
    // The string object is passed directly and the bool by its address, so the variable has to
    // live until the invoke returns.
    void* args[2] = {ScriptingStringNew(stackTrace != nullptr ? stackTrace : ""), &keepInternalFrames};
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeStatic(manager->GetCommonClasses().postprocessStacktrace, args, &exception);
    if (exception != nullptr)
    {
        // Goes straight to the console, since logging this exception would lead back into this
        // function.
        PrintConsole("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptingStringToCpp(static_cast<ScriptingStringPtr>(result));
}

void ExtractStackTraceForLog(const char*, std::string& postprocessedStackTrace, std::string& rawStackTrace, int,
                             std::string& file, int* line, int mode, int)
{
    // On any other thread both trace strings are left as the caller passed them.
    if (!CurrentThreadIsMainThread())
        return;
    // A thread unknown to the scripting runtime has no managed stack to read.
    if (ScriptingThreadCurrent() == nullptr || (mode & LogModeNoStackTrace))
        return;
    ScriptingClassPtr utility = ScriptingFindClass("QuarnEngine.dll", "QuarnEngine", "StackTraceUtility");
    if (utility == nullptr)
        return;
    ScriptingMethodPtr extract = ScriptingClassFindMethodAnyFlags(utility, "ExtractStackTrace", 0);
    if (!extract)
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeStatic(extract, nullptr, &exception);
    if (exception != nullptr)
    {
        PrintConsole("Failed to extract aotrun stacktrace from Log message\n");
        return;
    }
    rawStackTrace = ScriptingStringToCpp(static_cast<ScriptingStringPtr>(result));
    if (rawStackTrace.empty())
        return;
    if (!(mode & LogModeFromScript))
        rawStackTrace = rawStackTrace + "\n[" + file + " line " + std::to_string(*line) + "]";
    ScriptingPostprocessStackTrace(rawStackTrace.c_str(), postprocessedStackTrace);
}

namespace
{
// Guards the record and the last frame number together, since the decision to count a frame
// depends on both.
std::mutex s_ExceptionFramesMutex;
ScriptExceptionFrames s_ExceptionFrames;
int s_LastExceptionFrame = -1;

// Counts frames with exceptions, not exceptions: throws in frames 7, 7 and 9 give 2. Without a
// time manager the frame is taken as 0, so all of them fall into one frame.
void NoteExceptionFrame(const std::string& message, int instanceID)
{
    const Object* manager = GetManagerPtrFromTable(kTimeManagerSlot);
    const int frame = manager != nullptr ? static_cast<const TimeManager*>(manager)->GetFrameCount() : 0;
    std::lock_guard<std::mutex> lock(s_ExceptionFramesMutex);
    if (s_ExceptionFrames.frames == 0)
    {
        // Keeps the first line only. Without a newline, find gives npos and substr returns the
        // whole message.
        s_ExceptionFrames.first = message.substr(0, message.find('\n'));
        std::string path;
        int64_t object = 0;
        // The place stays empty when the ID has no stored origin.
        if (FindStoredPlace(instanceID, &path, &object))
            s_ExceptionFrames.firstPlace =
                "object " + std::to_string(static_cast<long long>(object)) + " of the file '" + path + "'";
    }
    if (frame != s_LastExceptionFrame || s_ExceptionFrames.frames == 0)
        ++s_ExceptionFrames.frames;
    s_LastExceptionFrame = frame;
}
} // namespace

// Returns a copy made under the lock, so the caller can read it while other threads go on logging.
ScriptExceptionFrames GetScriptExceptionFrames()
{
    std::lock_guard<std::mutex> lock(s_ExceptionFramesMutex);
    return s_ExceptionFrames;
}

// After this the next exception counts as the first again and fills in its message and place anew.
void ResetScriptExceptionFrames()
{
    std::lock_guard<std::mutex> lock(s_ExceptionFramesMutex);
    s_ExceptionFrames = ScriptExceptionFrames();
    s_LastExceptionFrame = -1;
}

void LogScriptingException(ScriptingExceptionPtr exception, int instanceID, const char* prefix)
{
    ScriptingExceptionInfo info;
    ScriptingExtractExceptionInfo(exception, info);
    // The prefix is joined before the frame is noted, so the recorded first message carries it as
    // well.
    if (prefix != nullptr && prefix[0] != '\0')
        info.message = prefix + info.message;
    NoteExceptionFrame(info.message, instanceID);
    FormatAndPrintLogEntry(info.message.c_str(), info.stackTrace.c_str(), info.rawStackTrace.c_str(), info.errorNumber,
                           info.file.c_str(), info.line, LogModeScriptException | LogModeScriptError | LogModeLog,
                           instanceID, 0);
}

namespace
{
// Kept per thread, so a scope opened on one thread does not mark exceptions reported by another.
thread_local bool t_ReportingCaughtException = false;
} // namespace

bool IsReportingCaughtScriptException() { return t_ReportingCaughtException; }

// Remembers the earlier value instead of assuming false, which makes scopes nest: when an inner
// one ends, the flag stays true until the outer one ends too.
CaughtScriptExceptionReportScope::CaughtScriptExceptionReportScope() : m_Previous(t_ReportingCaughtException)
{
    t_ReportingCaughtException = true;
}

CaughtScriptExceptionReportScope::~CaughtScriptExceptionReportScope() { t_ReportingCaughtException = m_Previous; }
