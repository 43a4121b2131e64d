#pragma once
// The managed stack-trace formatter the engine calls by name when it logs
// script messages and managed exceptions: the call stack of the running
// script as text, the text of an exception with its inner exceptions, and the
// clean-up of raw stack text before it reaches the log.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtStackTrace.h"
#include <cstdint>

namespace QuarnEngine
{
struct StackTraceUtilityStatics
{
    mrt::String* projectFolder; // "" until SetProjectFolder
};

struct StackTraceUtility : mrt::Object
{
    static void StaticConstructor();

    // Stores the source-folder prefix that file names are shown relative to.
    static void SetProjectFolder(mrt::String* folder);
    // The call stack of the caller, one line per frame, the frame of this
    // method itself skipped.
    static mrt::String* ExtractStackTrace();
    // Message, line break and stack trace of ExtractStringFromExceptionInternal.
    static mrt::String* ExtractStringFromException(mrt::Object* exception);
    // Message: the innermost exception's type name and message. Stack trace:
    // the innermost exception's trace, each outer exception introduced by
    // the rethrow line, then the current call stack. A null or non-exception
    // argument raises ArgumentException.
    static void ExtractStringFromExceptionInternal(mrt::Object* exception, mrt::String*& message,
                                                  mrt::String*& stackTrace);
    // Cleans raw stack text line by line; with stripEngineInternals the
    // frames of the runtime's own libraries and the engine's invocation
    // helpers are dropped.
    static mrt::String* PostprocessStacktrace(mrt::String* text, bool stripEngineInternals);
    // "Namespace.Class:Method(Type, Type)" per frame, with " (at file:line)"
    // for frames that know their source file; frames without a method or
    // declaring class give no line.
    static mrt::String* ExtractFormattedStackTrace(const mrt::StackFrame* frames, int32_t count);
    // A line of a frame of the runtime's libraries (one of six prefixes).
    static bool IsSystemStacktraceType(mrt::Object* line);
};

// Referenced by the registration of the internal calls, so that the class is
// linked wherever the natives are.
void LinkStackTraceUtility();
} // namespace QuarnEngine
