#pragma once
// The script logging API: QuarnEngine.Debug writes a script's message to the
// engine's log with the mode of its level and the instance ID of an optional
// context object; the scripting bridge's log hook adds the managed call stack.
// One list gives both the full managed names the wrappers resolve and the
// registrations of the natives. Entries: native, full name.
#include "scriptapi/engine/EngineClasses.h"
#include "scriptapi/frame/BindingFrame.h"

#define QUARN_DEBUG_INTERNAL_CALLS(X)                                                                                  \
    X(Debug_Internal_Log, "QuarnEngine.Debug::Internal_Log(System.Int32,System.String,QuarnEngine.Object)")           \
    X(Debug_get_isDebugBuild, "QuarnEngine.Debug::get_isDebugBuild()")

namespace icall
{
void Debug_Internal_Log(int32_t level, mrt::String* message, QuarnEngine::Object* context);
int32_t Debug_get_isDebugBuild();
} // namespace icall

QUARN_DEBUG_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

namespace QuarnEngine
{
// Level codes of Internal_Log: 0 log, 1 warning, 2 error, any other an assert.
enum DebugLogLevel : int32_t
{
    kDebugLevelLog = 0,
    kDebugLevelWarning = 1,
    kDebugLevelError = 2,
};

// The text logged for a null message by Log and LogError.
inline constexpr const char* kDebugNullMessage = "Null";

struct Debug : mrt::Object
{
    static void Internal_Log(int32_t level, mrt::String* message, QuarnEngine::Object* context);
    static bool get_isDebugBuild();

    // The message's ToString(); a null message logs kDebugNullMessage.
    static void Log(mrt::Object* message);
    static void LogError(mrt::Object* message);
    // A null message raises NullReferenceException and logs nothing.
    static void LogWarning(mrt::Object* message);
    static void LogWarning(mrt::Object* message, QuarnEngine::Object* context);
};

// The log mode of a level code.
int DebugLogMode(int32_t level);
} // namespace QuarnEngine

// Registers every native of the list.
void RegisterDebugInternalCalls();
