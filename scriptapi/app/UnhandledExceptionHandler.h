#pragma once
// The engine's catcher of managed exceptions no script handled: it logs the
// exception and each of its inner exceptions as errors, then ends the
// process when the exception happened on the main thread, unless an engine
// invocation caught it (that invocation returns null and the frame goes on).
// Entries: native, full name.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_UNHANDLED_EXCEPTION_INTERNAL_CALLS(X)                                                                    \
    X(UnhandledExceptionHandler_NativeUnhandledExceptionHandler,                                                       \
      "QuarnEngine.UnhandledExceptionHandler::NativeUnhandledExceptionHandler()")

namespace icall
{
void UnhandledExceptionHandler_NativeUnhandledExceptionHandler();
} // namespace icall

QUARN_UNHANDLED_EXCEPTION_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

namespace QuarnEngine
{
// Titles of the log entries of an unhandled exception and of its inner ones.
inline constexpr const char* kUnhandledExceptionTitle = "Unhandled Exception: ";
inline constexpr const char* kInnerExceptionTitle = "Inner Exception: ";

struct UnhandledExceptionHandler : mrt::Object
{
    // Subscribes HandleUnhandledException to the domain's unhandled-exception
    // event.
    static void RegisterUECatcher();
    static void HandleUnhandledException(mrt::Object* sender, mrt::corlib::UnhandledExceptionEventArgs* args);
    // One error entry per exception of the chain, outermost first.
    static void PrintException(mrt::String* title, mrt::Exception* exception);
    static void NativeUnhandledExceptionHandler();
    void Constructor() {}
};

// What the native handler does on the main thread: CrashNow (null), or the
// given function, which tests use to observe the end of the process.
using UnhandledExceptionTerminator = void (*)();
void SetUnhandledExceptionTerminator(UnhandledExceptionTerminator terminator);
} // namespace QuarnEngine

void RegisterUnhandledExceptionInternalCalls();
