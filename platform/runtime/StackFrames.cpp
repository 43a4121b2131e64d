// The per-thread managed call stack and the text of exception stack traces.
#include "platform/runtime/MrtStackTrace.h"
#include "platform/runtime/MrtInternal.h"
#include <cstring>

namespace mrt
{
namespace
{
struct FrameStack
{
    StackFrame frames[kMaxRecordedFrames];
    int32_t depth = 0;
};

thread_local FrameStack t_Frames;

void AppendTypeName(const Type* type, std::string& out)
{
    if (type == nullptr || type->klass == nullptr)
    {
        out += "?";
        return;
    }
    out += type->klass->name;
    if (type->kind == kTypeSzArray)
        out += "[]";
    if (type->byref)
        out += "&";
}
} // namespace

FrameScope::FrameScope(const MethodInfo* method, const char* file, int32_t line)
{
    FrameStack& s = t_Frames;
    if (s.depth < kMaxRecordedFrames)
        s.frames[s.depth] = StackFrame{method, file, line};
    ++s.depth;
}

FrameScope::~FrameScope() { --t_Frames.depth; }

int32_t StackDepth() { return t_Frames.depth; }

int32_t StackCapture(StackFrame* out, int32_t capacity, int32_t skip)
{
    const FrameStack& s = t_Frames;
    const int32_t recorded = s.depth < kMaxRecordedFrames ? s.depth : kMaxRecordedFrames;
    int32_t count = 0;
    for (int32_t i = recorded - 1 - (skip > 0 ? skip : 0); i >= 0 && count < capacity; --i)
        out[count++] = s.frames[i];
    return count;
}

std::string FormatStackFrames(const StackFrame* frames, int32_t count)
{
    std::string text;
    for (int32_t i = 0; i < count; ++i)
    {
        const MethodInfo* method = frames[i].method;
        if (method == nullptr || method->klass == nullptr)
            continue;
        if (!text.empty())
            text += "\n";
        text += "  at ";
        text += method->klass->fullName;
        text += ".";
        text += method->name;
        text += "(";
        for (uint8_t p = 0; p < method->parameterCount; ++p)
        {
            if (p > 0)
                text += ", ";
            AppendTypeName(method->parameters[p], text);
        }
        text += ")";
        if (frames[i].file != nullptr)
        {
            text += " in: ";
            text += frames[i].file;
            text += ":";
            text += std::to_string(frames[i].line);
        }
    }
    return text;
}

namespace detail
{
// Built without the attachment check, as exception objects are: the text is
// produced while an exception is being raised.
String* StringForException(const std::string& utf8)
{
    std::vector<char16_t> units(utf8.size() + 1);
    const size_t count = Utf8ToUtf16(utf8.data(), utf8.size(), units.data());
    String* s = detail::AllocateString(static_cast<int32_t>(count));
    if (s != nullptr && count > 0)
        std::memcpy(s->chars, units.data(), count * 2);
    return s;
}

void RecordStackTrace(Exception* exception)
{
    if (exception == nullptr || exception->stackTrace != nullptr || t_Frames.depth == 0)
        return;
    StackFrame frames[kMaxRecordedFrames];
    const int32_t count = StackCapture(frames, kMaxRecordedFrames, 0);
    exception->stackTrace = StringForException(FormatStackFrames(frames, count));
}
} // namespace detail

String* ExceptionText::ToString()
{
    std::string text = klass->fullName;
    std::string part;
    if (message != nullptr && message->length > 0)
    {
        part.resize(static_cast<size_t>(message->length) * 4);
        part.resize(Utf16ToUtf8(message->chars, static_cast<size_t>(message->length), part.data()));
        text += ": " + part;
    }
    if (stackTrace != nullptr && stackTrace->length > 0)
    {
        part.resize(static_cast<size_t>(stackTrace->length) * 4);
        part.resize(Utf16ToUtf8(stackTrace->chars, static_cast<size_t>(stackTrace->length), part.data()));
        text += "\n" + part;
    }
    return StringNew(text.c_str());
}
} // namespace mrt
