/*
 * Turns managed call stacks and exceptions into log text, and rewrites traces printed by the
 * runtime into the same style. Captured frames go through FormatFrames, whether they are the
 * calling thread's or an array handed in, while PostprocessStacktrace works on finished text line
 * by line. Both take the project folder out of file locations, so SetProjectFolder has to run
 * first for paths to come out relative. Text is built as std::string and becomes a managed string
 * only when it is returned.
 */
#include "scriptapi/app/StackTraceUtility.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingExceptions.h"
#include "scripting/ScriptingRuntime.h"
#include <cctype>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace
{
// These pieces make up a formatted frame: Namespace.Class:Method(Type, Type[]) (at file:line).
const char* const kLineBreak = "\n";
const char* const kNamespaceSeparator = ".";
const char* const kMemberSeparator = ":";
const char* const kOpening = "(";
const char* const kListSeparator = ", ";
const char* const kClosing = ")";
const char* const kLocationOpening = " (at ";
// Frames of the logging class itself carry no location.
const char* const kLocationlessClass = "Debug";
const char* const kLocationlessNamespace = "QuarnEngine";
const char* const kTypeMessageSeparator = ": ";
const char* const kRethrowPrefix = "Rethrown as ";

// Lines of the runtime's libraries.
const char* const kSystemPrefixes[6] = {"System.", "mscorlib.", "Microsoft.", "QuarnEngine.Internal.",
                                        "QuarnEngine.StackTraceUtility:", "QuarnEngine.UnhandledExceptionHandler:"};
// Post-processing texts.
const char* const kSkippedPrefix = "(wrapper ";
// When engine internals are stripped, the output ends at a line with this prefix; that line and
// all below it are dropped.
const char* const kStopPrefix = "QuarnEngine.SetupCoroutine:";
const char* const kSystemCutMarker = "(";
const char* const kSkippedTexts[3] = {"QuarnEngine.StackTraceUtility:ExtractStackTrace",
                                      "QuarnEngine.UnhandledExceptionHandler:PrintException",
                                      "QuarnEngine.UnhandledExceptionHandler:HandleUnhandledException"};
const char* const kGeneratedOpening = "<";
const char* const kGeneratedClosing = ">";
const char* const kCodeOffsetMarker = " <0x";
const char* const kFrameLinePrefix = "at ";
const char* const kRemovedText = "file://";
const char* const kRuntimeLocationMarker = " in: "; // five characters, as the runtime writes them

StackTraceUtilityStatics* Statics()
{
    return mrt::StaticFields<StackTraceUtilityStatics>(mrt::GetClass<StackTraceUtility>());
}

std::string ToCpp(mrt::String* s) { return s != nullptr ? ScriptingStringToCpp(s) : std::string(); }
mrt::String* ToManaged(const std::string& s) { return mrt::StringNewLen(s.data(), s.size()); }

std::string ProjectFolder() { return ToCpp(Statics()->projectFolder); }

// A string shorter than the prefix compares unequal, and an empty prefix matches everything.
bool StartsWith(const std::string& s, const char* prefix) { return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0; }

bool EndsWith(const std::string& s, const char* suffix)
{
    const size_t n = std::char_traits<char>::length(suffix);
    return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

// Also removes the carriage return that a split at line feeds leaves behind. The casts are needed
// because isspace is undefined for negative char values, which bytes of non-ASCII text can have.
std::string Trim(const std::string& s)
{
    size_t begin = 0;
    size_t end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

// An empty text would be found at every position and loop forever, hence the early return. The
// search resumes at the point of removal and does not look back, so taking "ab" out of "aabb"
// leaves "ab".
void RemoveAll(std::string& s, const std::string& text)
{
    if (text.empty())
        return;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at))
        s.erase(at, text.size());
}

// Prefixes ending in a dot cover a whole namespace, those ending in a colon a single class:
// "System.Int32:Parse" matches, "SystemInfo:Get" does not.
bool IsSystemLine(const std::string& line)
{
    for (const char* prefix : kSystemPrefixes)
        if (StartsWith(line, prefix))
            return true;
    return false;
}

// Writes the simple name without its namespace, for example "Int32[]" for an array; a type that is
// null or has no class is written as "Object".
void AppendTypeName(const mrt::Type* type, std::string& out)
{
    out += type != nullptr && type->klass != nullptr ? type->klass->name : "Object";
    if (type != nullptr && type->kind == mrt::kTypeSzArray)
        out += "[]";
}

// Writes one line per frame, each ended by a line break. Frames without a method or class are left
// out entirely, and a frame without a file gets no location.
std::string FormatFrames(const mrt::StackFrame* frames, int32_t count)
{
    const std::string folder = ProjectFolder();
    std::string text;
    text.reserve(255);
    for (int32_t i = 0; i < count; ++i)
    {
        const mrt::MethodInfo* method = frames[i].method;
        if (method == nullptr || method->klass == nullptr)
            continue;
        const mrt::Class* type = method->klass;
        const std::string ns = type->namespaze != nullptr ? type->namespaze : "";
        if (!ns.empty())
            text += ns + kNamespaceSeparator;
        text += type->name;
        text += kMemberSeparator;
        text += method->name;
        text += kOpening;
        for (uint8_t p = 0; p < method->parameterCount; ++p)
        {
            if (p > 0)
                text += kListSeparator;
            AppendTypeName(method->parameters[p], text);
        }
        text += kClosing;
        if (frames[i].file != nullptr)
        {
            // The line break has to be added here because continue skips the one at the end of the
            // loop.
            if (ns == kLocationlessNamespace && std::string(type->name) == kLocationlessClass)
            {
                text += kLineBreak;
                continue;
            }
            std::string file = frames[i].file;
            if (StartsWith(file, folder.c_str()))
                file.erase(0, folder.size());
            text += kLocationOpening + file + kMemberSeparator + std::to_string(frames[i].line) + kClosing;
        }
        text += kLineBreak;
    }
    return text;
}

// The call stack of the calling thread with `skip` innermost frames left out.
std::string CurrentStack(int32_t skip)
{
    std::vector<mrt::StackFrame> frames(mrt::kMaxRecordedFrames);
    const int32_t count = mrt::StackCapture(frames.data(), mrt::kMaxRecordedFrames, skip);
    return FormatFrames(frames.data(), count);
}

const mrt::MethodInfo* OwnMethod(const char* name)
{
    return mrt::ClassFindMethod(mrt::GetClass<StackTraceUtility>(), name, -1, 2);
}

// The frame of the named method of this class, when it is the innermost one
// (entered by the runtime for a call by name); a direct call from compiled
// code has none to skip.
int32_t OwnFrames(const char* name)
{
    mrt::StackFrame top{};
    if (mrt::StackCapture(&top, 1, 0) == 1 && top.method == OwnMethod(name))
        return 1;
    return 0;
}
} // namespace

void StackTraceUtility::StaticConstructor() { Statics()->projectFolder = mrt::StringNew(""); }

// Null is accepted: it reads back as an empty folder, which turns the shortening of paths off.
void StackTraceUtility::SetProjectFolder(mrt::String* folder) { Statics()->projectFolder = folder; }

mrt::String* StackTraceUtility::ExtractStackTrace()
{
    return ToManaged(CurrentStack(OwnFrames("ExtractStackTrace")));
}

// Joins the two results of the internal method, message first. The argument checks are made there,
// so a null or foreign object raises the same exceptions here.
mrt::String* StackTraceUtility::ExtractStringFromException(mrt::Object* exception)
{
    mrt::String* message = nullptr;
    mrt::String* stackTrace = nullptr;
    ExtractStringFromExceptionInternal(exception, message, stackTrace);
    return ToManaged(ToCpp(message) + kLineBreak + ToCpp(stackTrace));
}

// Walks from the given exception to its innermost cause. The message returned is that of the
// innermost one, while the trace gathers every exception of the chain and ends with the current
// call stack. Both outputs are written last, so a failed argument check leaves them untouched.
void StackTraceUtility::ExtractStringFromExceptionInternal(mrt::Object* exceptionObject, mrt::String*& message,
                                                           mrt::String*& stackTrace)
{
    if (exceptionObject == nullptr)
        RaiseArgumentException("ExtractStringFromExceptionInternal called with null exception");
    // The cast below is unchecked, so this test must come before it.
    if (mrt::IsInstance(exceptionObject, mrt::GetClass<mrt::Exception>()) == nullptr)
        RaiseArgumentException("ExtractStringFromExceptionInternal called with an object that is not an exception");
    const int32_t ownFrames = OwnFrames("ExtractStringFromExceptionInternal");
    mrt::Exception* exception = static_cast<mrt::Exception*>(exceptionObject);
    std::string built;
    built.reserve(exception->stackTrace != nullptr ? 2 * static_cast<size_t>(exception->stackTrace->length) : 512);

    std::string messageText;
    std::string traceText;
    // Each inner trace is put in front of what was gathered so far. For A (trace TA) wrapping B
    // (trace TB), the first pass gives "Rethrown as A: a", then TA; the second puts TB above both
    // and leaves "B: b" as the message.
    for (mrt::Exception* e = exception; e != nullptr; e = e->innerException)
    {
        const std::string trace = ToCpp(e->stackTrace);
        traceText = traceText.empty() ? trace : trace + kLineBreak + traceText;
        std::string text = e->klass->name;
        const std::string own = ToCpp(e->message);
        // A message that is empty or only white space leaves the bare class name, without a
        // dangling separator.
        if (!Trim(own).empty())
            text += kTypeMessageSeparator + own;
        messageText = text;
        if (e->innerException != nullptr)
            traceText = kRethrowPrefix + text + kLineBreak + traceText;
    }
    built += traceText;
    built += kLineBreak;
    built += CurrentStack(ownFrames);
    message = ToManaged(messageText);
    stackTrace = ToManaged(built);
}

// Cleans a printed trace for display. Lines are first split and trimmed, since the filter for
// system lines has to look one line ahead; the lines kept are then rewritten one at a time. Null
// gives an empty string.
mrt::String* StackTraceUtility::PostprocessStacktrace(mrt::String* text, bool stripEngineInternals)
{
    if (text == nullptr)
        return mrt::StringNew("");
    const std::string input = ToCpp(text);
    std::vector<std::string> lines;
    for (size_t begin = 0;;)
    {
        // The piece after the last line feed is stored as well, so "a\nb\n" gives "a", "b" and an
        // empty line, which the loop below skips.
        const size_t end = input.find('\n', begin);
        lines.push_back(Trim(input.substr(begin, end == std::string::npos ? std::string::npos : end - begin)));
        if (end == std::string::npos)
            break;
        begin = end + 1;
    }
    const std::string folder = ProjectFolder();
    std::string out;
    out.reserve(input.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        std::string line = lines[i];
        if (line.empty() || line[0] == '\n' || StartsWith(line, kSkippedPrefix))
            continue;
        if (stripEngineInternals)
        {
            if (StartsWith(line, kStopPrefix))
                break;
            // Of a run of system lines only the last is kept, cut at its parenthesis:
            // "System.A:X()", "System.B:Y()", "Game:Run()" becomes "System.B:Y", "Game:Run()". The
            // very last line has no successor to compare with and stays whole.
            if (i + 1 < lines.size() && IsSystemLine(line))
            {
                if (IsSystemLine(lines[i + 1]))
                    continue;
                const size_t cut = line.find(kSystemCutMarker);
                if (cut != std::string::npos)
                    line.erase(cut);
            }
        }
        // These lines are dropped whether or not engine internals are stripped. The texts end
        // before the parenthesis, so the cut above does not hide them.
        bool skipped = false;
        for (const char* skippedText : kSkippedTexts)
            skipped = skipped || line.find(skippedText) != std::string::npos;
        if (skipped ||
            (stripEngineInternals && StartsWith(line, kGeneratedOpening) && EndsWith(line, kGeneratedClosing)))
            continue;
        if (StartsWith(line, kFrameLinePrefix))
            line.erase(0, 3);
        // Removes the code offset up to its closing bracket: "A.B () <0x00012> in: a.cs:7" becomes
        // "A.B () in: a.cs:7". Without a closing bracket the line is left alone.
        const size_t marker = line.find(kCodeOffsetMarker);
        if (marker != std::string::npos)
        {
            const size_t close = line.find(kGeneratedClosing, marker);
            if (close != std::string::npos)
                line.erase(marker, close - marker + 1);
        }
        // An empty project folder removes nothing.
        RemoveAll(line, kRemovedText);
        // Done before the backslashes are turned, so the folder must be spelled with the
        // separators the trace itself uses.
        RemoveAll(line, folder);
        for (char& c : line)
            if (c == '\\')
                c = '/';
        // The last marker is taken, and everything after it counts as the location: "A.B () in:
        // a.cs:7" becomes "A.B () (at a.cs:7)".
        const size_t location = line.rfind(kRuntimeLocationMarker);
        if (location != std::string::npos)
        {
            // The count must stay equal to the length of kRuntimeLocationMarker.
            line.replace(location, 5, kLocationOpening);
            line += kClosing;
        }
        out += line;
        out += kLineBreak;
    }
    return ToManaged(out);
}

// For native callers that already hold captured frames; it is not among the methods registered for
// managed code below.
mrt::String* StackTraceUtility::ExtractFormattedStackTrace(const mrt::StackFrame* frames, int32_t count)
{
    return ToManaged(FormatFrames(frames, count));
}

// Takes any object: null or something other than a string gives false and raises nothing. The
// class test also makes the cast below valid.
bool StackTraceUtility::IsSystemStacktraceType(mrt::Object* line)
{
    if (line == nullptr || line->klass != mrt::GetClass<mrt::String>())
        return false;
    return IsSystemLine(ToCpp(static_cast<mrt::String*>(line)));
}

MRT_CLASS(StackTraceUtility, mrt::Object, kQuarnEngineImage, "QuarnEngine", "StackTraceUtility")
{
    c.StaticField("projectFolder", &StackTraceUtilityStatics::projectFolder, mrt::kFieldPrivate);
    c.StaticConstructor<&StackTraceUtility::StaticConstructor>();
    c.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder");
    // OwnFrames looks methods up by name, so this name and that of
    // ExtractStringFromExceptionInternal must match the texts passed to it; otherwise the
    // utility's own frame is no longer recognised and shows up in the trace.
    c.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    c.Method<&StackTraceUtility::ExtractStringFromException>("ExtractStringFromException");
    c.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal");
    c.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace");
    c.Method<&StackTraceUtility::IsSystemStacktraceType>("IsSystemStacktraceType");
}

// Does nothing when run; a call from another unit makes the linker take this object file out of a
// static library, and the class description above with it.
void LinkStackTraceUtility() {}
} // namespace QuarnEngine
