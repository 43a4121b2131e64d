#pragma once
// Log lines of the game's services: built as UTF-8 text and written through
// the engine's script log (Debug), so they reach the same handlers as every
// other script message.
#include "core/log/LogOutput.h"
#include "game/services/SaveStream.h"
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
} // namespace Game
