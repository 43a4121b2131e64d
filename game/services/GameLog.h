#pragma once
// Log lines of the game's services: built as UTF-8 text and written through
// the engine's script log (Debug), so they reach the same handlers as every
// other script message.
#include "core/log/LogOutput.h"
#include "game/services/SaveStream.h"
#include "platform/ios/ShownText.h"
#include "scriptapi/app/Debug.h"
#include <string>

namespace Game
{
inline mrt::String* ManagedText(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

inline void LogInfo(const std::string& line) { QuarnEngine::Debug::Log(ManagedText(line)); }
inline void LogWarning(const std::string& line) { QuarnEngine::Debug::LogWarning(ManagedText(line)); }
inline void LogError(const std::string& line) { QuarnEngine::Debug::LogError(ManagedText(line)); }

// An expected failure of the file system (a full or read-only data home, a
// folder where a file should be): an error line like LogError's, without the
// managed call stack, which says nothing about the failure's cause.
inline void LogFileError(const std::string& line)
{
    LogOutput(line.c_str(), 0, "", 0, QuarnEngine::DebugLogMode(QuarnEngine::kDebugLevelError) | LogModeNoStackTrace, 0,
              0);
}
// The same at the level of a plain log line.
inline void LogFileInfo(const std::string& line)
{
    LogOutput(line.c_str(), 0, "", 0, QuarnEngine::DebugLogMode(QuarnEngine::kDebugLevelLog) | LogModeNoStackTrace, 0, 0);
}

// The name of an engine object as UTF-8 (empty for none or a destroyed one).
inline std::string ObjectName(QuarnEngine::Object* object)
{
    return QuarnEngine::Object::op_Implicit(object) ? ToUtf8(object->get_name()) : std::string();
}

// A text from outside the code (a name or key of a save, the defaults or a
// Data file, a file's name, a service's message) as a log line carries it:
// in the shown form of outside text, so that it cannot break the line or
// forge another. Empty for none.
inline std::string ShownName(mrt::String* text) { return ios::ShownText(ToUtf8(text), true); }
inline std::string ShownObjectName(QuarnEngine::Object* object) { return ios::ShownText(ObjectName(object), true); }
// The same for a longer outside text that is only of use whole (a path, an
// error message of a service or a file): cut far later.
inline std::string ShownMessage(mrt::String* text)
{
    return ios::ShownText(ToUtf8(text), true, ios::kShownPathLength);
}
} // namespace Game
