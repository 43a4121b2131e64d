#pragma once
// The managed call stack of each thread.
//
// Invoke enters one frame for every method it runs, and compiled code may
// enter its own (with the source file and line) through a FrameScope. Raise
// writes the frames into an exception that has no stack trace yet, one line
// per frame, innermost first: "  at Namespace.Class.Method(Int32, String)",
// followed by " in: file:line" when the frame knows its file.
#include "platform/runtime/Mrt.h"
#include <string>

namespace mrt
{
struct StackFrame
{
    const MethodInfo* method; // null for a frame without a method
    const char* file;         // null when unknown
    int32_t line;
};

// Frames deeper than this are counted but not recorded.
inline constexpr int32_t kMaxRecordedFrames = 256;

class FrameScope
{
public:
    explicit FrameScope(const MethodInfo* method, const char* file = nullptr, int32_t line = 0);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
};

// Number of frames of the calling thread (recorded or not).
int32_t StackDepth();
// Copies the recorded frames of the calling thread, innermost first, after
// skipping the `skip` innermost ones; answers the number copied.
int32_t StackCapture(StackFrame* out, int32_t capacity, int32_t skip);
// The frames in the exception stack-trace form described above.
std::string FormatStackFrames(const StackFrame* frames, int32_t count);

// System.Exception's text: "Namespace.Class: message" (the colon part only
// for a non-empty message), then a line break and the stack trace when there
// is one. The override of ToString for every exception.
struct ExceptionText : Exception
{
    String* ToString();
};
} // namespace mrt
