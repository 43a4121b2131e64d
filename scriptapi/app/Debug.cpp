// Natives of the script logging API, the managed Debug members that call
// them, and their registration.
#include "scriptapi/app/Debug.h"
#include "core/log/LogOutput.h"
#include "files/BuildSettings.h"
#include "platform/runtime/MrtRegistry.h"
#include "platform/runtime/MrtStackTrace.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingRuntime.h"
#include <string>

namespace
{
// The source file and line every script message reports.
const char* const kBindingsFile = "artifacts/generated/common/runtime/QuarnEngineDebugBindings.gen";
const int kBindingsLine = 65;

// Every mode carries LogModeFromScript, which keeps the log hook from
// appending the file and line to the managed stack trace.
const int kLevelModes[3] = {
    LogModeFromScript | LogModeScriptLog,
    LogModeFromScript | LogModeWarning,
    LogModeFromScript | LogModeScriptError,
};
const int kAssertMode = LogModeFromScript | LogModeScriptAssert;

const mrt::MethodInfo* DebugMethod(const char* name, int parameterCount)
{
    return mrt::ClassFindMethod(mrt::GetClass<QuarnEngine::Debug>(), name, parameterCount, 2);
}

// The message's text through its virtual ToString; a null message raises
// NullReferenceException, a null result is the empty string.
mrt::String* MessageText(mrt::Object* message)
{
    static const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    mrt::String* text = mrt::CallVirtual<mrt::String*>(toString, message);
    return text != nullptr ? text : mrt::StringNew("");
}

mrt::String* TextOrPlaceholder(mrt::Object* message)
{
    return message != nullptr ? MessageText(message) : mrt::StringNew(QuarnEngine::kDebugNullMessage);
}
} // namespace

namespace icall
{
void Debug_Internal_Log(int32_t level, mrt::String* message, QuarnEngine::Object* context)
{
    const std::string text = message != nullptr ? ScriptingStringToCpp(message) : std::string();
    const int instanceID = context != nullptr ? context->GetInstanceID() : 0;
    LogOutput(text.c_str(), 0, kBindingsFile, kBindingsLine, QuarnEngine::DebugLogMode(level), instanceID, 0);
}

int32_t Debug_get_isDebugBuild()
{
    // Without build settings (nothing loaded yet) the build is not reported as a debug build.
    BuildSettings* settings = GetBuildSettingsPtr();
    return ScriptingBool(settings != nullptr && settings->isDebugBuild);
}
} // namespace icall

namespace QuarnEngine
{
int DebugLogMode(int32_t level)
{
    // An unsigned test: negative codes fall to the assert mode as well.
    return static_cast<uint32_t>(level) <= 2u ? kLevelModes[level] : kAssertMode;
}

void Debug::Internal_Log(int32_t level, mrt::String* message, QuarnEngine::Object* context)
{
    QUARN_ICALL(Debug_Internal_Log)(level, message, context);
}

bool Debug::get_isDebugBuild() { return QUARN_ICALL(Debug_get_isDebugBuild)() != 0; }

void Debug::Log(mrt::Object* message)
{
    static const mrt::MethodInfo* self = DebugMethod("Log", 1);
    mrt::FrameScope frame(self);
    Internal_Log(kDebugLevelLog, TextOrPlaceholder(message), nullptr);
}

void Debug::LogError(mrt::Object* message)
{
    static const mrt::MethodInfo* self = DebugMethod("LogError", 1);
    mrt::FrameScope frame(self);
    Internal_Log(kDebugLevelError, TextOrPlaceholder(message), nullptr);
}

void Debug::LogWarning(mrt::Object* message)
{
    static const mrt::MethodInfo* self = DebugMethod("LogWarning", 1);
    mrt::FrameScope frame(self);
    Internal_Log(kDebugLevelWarning, MessageText(message), nullptr);
}

void Debug::LogWarning(mrt::Object* message, QuarnEngine::Object* context)
{
    static const mrt::MethodInfo* self = DebugMethod("LogWarning", 2);
    mrt::FrameScope frame(self);
    Internal_Log(kDebugLevelWarning, MessageText(message), context);
}

MRT_CLASS(Debug, mrt::Object, kQuarnEngineImage, "QuarnEngine", "Debug")
{
    c.Method<&Debug::Internal_Log>("Internal_Log", kManagedPrivate);
    c.Method<&Debug::get_isDebugBuild>("get_isDebugBuild", kManagedSpecial);
    c.Method<&Debug::Log>("Log");
    c.Method<&Debug::LogError>("LogError");
    c.Method<static_cast<void (*)(mrt::Object*)>(&Debug::LogWarning)>("LogWarning");
    c.Method<static_cast<void (*)(mrt::Object*, QuarnEngine::Object*)>(&Debug::LogWarning)>("LogWarning");
}
} // namespace QuarnEngine

void RegisterDebugInternalCalls() { QUARN_DEBUG_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
