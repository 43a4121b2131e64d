#pragma once
// The recent warning and error lines of the engine's log, for the debug
// screen. Capturing starts when the lines are first read; plain log messages
// are not kept, and the oldest line goes when more than MaxLines are held.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/text/TextMeshBindings.h"

namespace Game
{
using TextList = mrt::corlib::List<mrt::String*>;

struct DebugConsoleStatics
{
    int32_t MaxLines;
    TextList* Lines;
    int64_t LastLogTime; // local date-time ticks
};

struct DebugConsole : mrt::Object
{
    static DebugConsoleStatics& Statics();
    static void StaticConstructor();

    static TextList* get_Lines() { return Statics().Lines; }
    static int64_t get_LastLogTime() { return Statics().LastLogTime; }
    // Writes the message to the engine's log.
    static void Log(mrt::String* message);
    // The build's platform number (asset packs compare it).
    static int32_t get_Platform() { return kPlatform; }
    static void OnLogMessage(mrt::String* message, mrt::String* stackTrace, QuarnEngine::LogType type);

    static constexpr int32_t kPlatform = 1;
};

// The width of a number in a text mesh: five character sizes per digit and
// half a digit more for every thousands group.
struct TextWidth : mrt::Object
{
    static float NumberWidth(QuarnEngine::TextMesh* mesh, int32_t value);
    // The decimal digits of a value; at least one (values of 0 or less).
    static int32_t DigitCount(int32_t value);
};
} // namespace Game
