#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string_view>
#include <set>
#include <string_view>

namespace
{
// Hooks are installed and removed by their owners at any time while other
// threads report, so each is an atomic read once at the moment of use.
std::atomic<ConsoleOutputHook> s_ConsoleHook{nullptr};
std::atomic<LogMessageCallback> s_LogCallback{nullptr};
std::atomic<bool> s_ThreadedCallbacks{false};
std::atomic<LogPreprocessCallback> s_PreprocessHook{nullptr};
std::atomic<FILE*> s_OutputStream{nullptr};

// 1 while this thread is inside the stack-trace hook or the formatter; a
// report made from there (a callback or hook that logs) is dropped.
thread_local bool t_InsideLog = false;

// Allocator of the once-only set: nodes and texts under the utility label.
template<class T>
struct UtilityAllocator
{
    typedef T value_type;
    UtilityAllocator() = default;
    template<class U> UtilityAllocator(const UtilityAllocator<U>&) {}
    T* allocate(size_t count)
    {
        return static_cast<T*>(AllocateWithLabel(count * sizeof(T), alignof(T), kMemUtility, kAllocateOptionNone, "", __LINE__));
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemUtility); }
    template<class U> bool operator==(const UtilityAllocator<U>&) const { return true; }
    template<class U> bool operator!=(const UtilityAllocator<U>&) const { return false; }
};

typedef std::basic_string<char, std::char_traits<char>, UtilityAllocator<char>> UtilityString;

struct LogOnceEntry
{
    int instanceID;
    int mode;
    UtilityString message;
};

struct LogOnceKey
{
    int instanceID;
    int mode;
    std::string_view message;
};

// Instance ID, then mode, then the text as unsigned bytes (shorter first on a tie).
struct LogOnceLess
{
    typedef void is_transparent;
    static LogOnceKey Key(const LogOnceEntry& e) { return {e.instanceID, e.mode, std::string_view(e.message.data(), e.message.size())}; }
    static const LogOnceKey& Key(const LogOnceKey& k) { return k; }
    template<class A, class B>
    bool operator()(const A& a, const B& b) const
    {
        LogOnceKey x = Key(a), y = Key(b);
        if (x.instanceID != y.instanceID)
            return x.instanceID < y.instanceID;
        if (x.mode != y.mode)
            return x.mode < y.mode;
        // char_traits<char> compares as unsigned char.
        return x.message < y.message;
    }
};

typedef std::set<LogOnceEntry, LogOnceLess, UtilityAllocator<LogOnceEntry>> LogOnceSet;

// Created at the registry's initialise step, freed by its clean-up. Reports
// reach it from loading and worker threads, so every use holds the holder's lock.
LazyStaticObject<LogOnceSet> s_LogOnceSet(kMemUtility, "LogMessages", nullptr, kLazyCreateAtInitialize, 0);

LogType LogTypeFromMode(int mode)
{
    if (mode & 0x20000)
        return LogType_Exception;
    if (mode & 0x102951)
        return LogType_Error;
    if (mode & 0x200002)
        return LogType_Assert;
    if (mode & 0x1280)
        return LogType_Warning;
    return LogType_Log;
}

int ConsoleLevelFromMode(int mode)
{
    if (mode & 0x404)
        return 3;
    if (mode & 0x280)
        return 2;
    if (mode & 0x200002)
        return 1;
    return 0;
}

FILE* GetOutputStream()
{
    FILE* stream = s_OutputStream.load(std::memory_order_acquire);
    if (stream == nullptr)
    {
        stream = stdout;
        s_OutputStream.store(stream, std::memory_order_release);
    }
    return stream;
}

// The console writer shared by the log entries and PrintConsole.
void WriteConsoleV(int level, const char* format, va_list args)
{
    ConsoleOutputHook hook = s_ConsoleHook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        va_list copy;
        va_copy(copy, args);
        int result = hook(level, format, copy);
        va_end(copy);
        if (result == 0)
            return;
    }
    FILE* stream = GetOutputStream();
    if (stream == nullptr)
        return;
    vfprintf(stream, format, args);
    fflush(stream);
}

void WriteConsole(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void WriteConsole(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteConsoleV(level, format, args);
    va_end(args);
}



// The log's written entries. An entry the same as the one before it (a
// fault met on every frame) is written at most kWrittenCopies times in a row:
// the further copies are counted and one line gives their count when another
// entry, a console text or the process's end comes. An entry is written at
// most kWrittenCopiesInAll times in all, whatever comes between its copies. Past kLogByteLimit bytes of entries no further entry is
// written, so that a run of any length on any data writes a bounded log;
// console texts (the program's own lines, its last line among them) are
// still written. A new console hook or log callback starts afresh.
const size_t kLogByteLimit = size_t(32) << 20;
const unsigned kWrittenCopies = 3;
// An entry written this many times in all (faults met on every frame that
// alternate with others, which no run of copies catches) is then counted,
// not written: one line at the process's end gives the count. The texts are
// told apart by a hash, at most kCountedTexts of them.
const unsigned kWrittenCopiesInAll = 20;
const size_t kCountedTexts = 4096;
// A script exception is a failure met again and again in the same place (a
// behaviour that throws on every frame): its entry is written once, its
// second copy by a line that says its repeats are not written, and the
// further copies are counted, their count written at the process's end. The
// further reports of such a copy (the unhandled-exception handler's line)
// reach the callback only (ConsoleQuietScope).
thread_local bool t_LastScriptExceptionWasACopy = false;
thread_local int t_ConsoleQuiet = 0;

struct LogRepeats
{
    Mutex mutex;
    UtilityString last;
    int lastLevel = 0;
    int lastMode = 0;
    int lastInstanceID = 0;
    unsigned long long repeats = 0;  // copies of the last entry not written
    unsigned copies = 0;             // copies of the last entry written in a row
    size_t written = 0;
    unsigned long long dropped = 0;
    // Copies written of each entry, by its hash: an open-addressed table of
    // fixed size (no allocation while logging); a full table counts no more.
    struct Counted
    {
        size_t hash = 0;
        unsigned copies = 0;
    };
    Counted copiesInAll[kCountedTexts];
    size_t countedTexts = 0;
    unsigned long long beyondCopiesInAll = 0;  // copies not written past kWrittenCopiesInAll
    unsigned long long scriptExceptionCopies = 0;  // copies of script exceptions not written
    bool atExit = false;
};

// Never destroyed: reports may come while static objects go at exit.
LogRepeats& Repeats()
{
    static LogRepeats* repeats = new LogRepeats;
    return *repeats;
}

// With the lock held: the count of the copies of the last entry not written.
void WritePendingRepeats(LogRepeats& state)
{
    if (state.repeats == 0)
        return;
    WriteConsole(state.lastLevel, "(repeated %llu more times)\n", state.repeats);
    state.repeats = 0;
}

void WritePendingRepeatsAtExit()
{
    LogRepeats& state = Repeats();
    Mutex::AutoLock lock(state.mutex);
    WritePendingRepeats(state);
    if (state.beyondCopiesInAll != 0)
        WriteConsole(0, "%llu further copies of log entries written %u times were not written\n", state.beyondCopiesInAll,
                     kWrittenCopiesInAll);
    state.beyondCopiesInAll = 0;
    if (state.scriptExceptionCopies != 0)
        WriteConsole(0, "%llu further copies of script exceptions thrown again were not written\n",
                     state.scriptExceptionCopies);
    state.scriptExceptionCopies = 0;
    if (state.dropped != 0)
        WriteConsole(0, "%llu further log entries were not written\n", state.dropped);
    state.dropped = 0;
}

// With the lock held: the copies of the entry written so far, this one
// counted (0 when the table is full and the entry not in it). A kind of
// entry counted on its own (script exceptions) gives its salt.
unsigned CopiesInAll(LogRepeats& state, const std::string& entry, size_t salt = 0)
{
    size_t hash = std::hash<std::string_view>()(std::string_view(entry)) ^ salt;
    hash = hash == 0 ? 1 : hash;  // 0 marks a free slot
    for (size_t probe = 0; probe < kCountedTexts; ++probe)
    {
        LogRepeats::Counted& slot = state.copiesInAll[(hash + probe) % kCountedTexts];
        if (slot.hash == hash)
            return ++slot.copies;
        if (slot.hash == 0)
        {
            if (state.countedTexts * 4 >= kCountedTexts * 3)
                return 0;  // nearly full: new texts are not counted
            ++state.countedTexts;
            slot.hash = hash;
            return slot.copies = 1;
        }
    }
    return 0;
}

// The line that stands for the further copies of a script exception: its
// first line and the place its stack trace starts at.
std::string ScriptExceptionThrownAgain(const std::string& entry)
{
    const size_t end = entry.find('\n');
    const std::string first = entry.substr(0, end);
    std::string place;
    if (end != std::string::npos)
    {
        const size_t start = entry.find_first_not_of(' ', end + 1);
        const size_t stop = start == std::string::npos ? start : entry.find('\n', start);
        if (start != std::string::npos && entry.compare(start, 3, "at ") == 0)
        {
            place = entry.substr(start, stop - start);
            place.erase(place.find_last_not_of(' ') + 1);
            place = " (" + place + ")";
        }
    }
    return "The script exception \"" + first + "\"" + place + " is thrown again: its repeats are not written\n";
}

// An entry is a copy of the last when its text, level, mode and object are.
void WriteLogEntry(int level, int mode, int instanceID, const std::string& entry)
{
    if (t_ConsoleQuiet > 0)
        return;
    LogRepeats& state = Repeats();
    Mutex::AutoLock lock(state.mutex);
    if (!state.atExit)
    {
        state.atExit = true;
        std::atexit(&WritePendingRepeatsAtExit);
    }
    const bool scriptException = (mode & LogModeScriptException) != 0;
    unsigned copiesInAll = 0;
    if (scriptException)
    {
        // Counted apart from the same text in an entry of another kind.
        copiesInAll = CopiesInAll(state, entry, size_t(0x9e3779b97f4a7c15ull));
        t_LastScriptExceptionWasACopy = copiesInAll > 1;
        if (copiesInAll > 1)
        {
            WritePendingRepeats(state);
            state.last.clear();
            state.copies = 0;
            if (copiesInAll == 2)
                WriteConsole(level, "%s", ScriptExceptionThrownAgain(entry).c_str());
            else
                ++state.scriptExceptionCopies;
            return;
        }
    }
    if (level == state.lastLevel && mode == state.lastMode && instanceID == state.lastInstanceID &&
        std::string_view(state.last.data(), state.last.size()) == std::string_view(entry))
    {
        if (state.copies >= kWrittenCopies)
        {
            ++state.repeats;
            return;
        }
    }
    else
    {
        WritePendingRepeats(state);
        state.copies = 0;
    }
    ++state.copies;
    state.last.assign(entry.data(), entry.size());
    state.lastLevel = level;
    state.lastMode = mode;
    state.lastInstanceID = instanceID;
    if (!scriptException && CopiesInAll(state, entry) > kWrittenCopiesInAll)
    {
        ++state.beyondCopiesInAll;
        return;
    }
    if (state.written >= kLogByteLimit)
    {
        ++state.dropped;
        return;
    }
    state.written += entry.size();
    WriteConsole(level, "%s", entry.c_str());
    if (state.written >= kLogByteLimit)
        WriteConsole(0, "The log has reached %zu MB: further entries are counted, not written\n", kLogByteLimit >> 20);
}

// A console text ends a run of repeated entries: their count goes first.
void WritePendingRepeatsBeforeConsoleText()
{
    LogRepeats& state = Repeats();
    Mutex::AutoLock lock(state.mutex);
    WritePendingRepeats(state);
    state.last.clear();
    state.copies = 0;
}

// A new destination starts with no entry before it.
void ForgetLogRepeats()
{
    LogRepeats& state = Repeats();
    Mutex::AutoLock lock(state.mutex);
    state.last.clear();
    state.repeats = 0;
    state.copies = 0;
    state.written = 0;
    state.dropped = 0;
    for (LogRepeats::Counted& slot : state.copiesInAll)
        slot = LogRepeats::Counted();
    state.countedTexts = 0;
    state.beyondCopiesInAll = 0;
    state.scriptExceptionCopies = 0;
}
}

namespace
{
// A message as the console gets it: control bytes but for the line break and
// the tab, and the C1 controls of UTF-8 text (U+0080 to U+009F), show as
// \xNN, so that no text a message carries (a name from a file, a key of a
// save) reaches the terminal as a control sequence.
std::string WithoutControlSequences(const char* message)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (const char* p = message; *p != '\0'; ++p)
    {
        const unsigned char c = static_cast<unsigned char>(*p);
        const bool c1 = c == 0xC2 && static_cast<unsigned char>(p[1]) >= 0x80 && static_cast<unsigned char>(p[1]) <= 0x9F;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || c1)
        {
            const int bytes = c1 ? 2 : 1;
            for (int k = 0; k < bytes; ++k)
            {
                const unsigned char b = static_cast<unsigned char>(p[k]);
                text += "\\x";
                text += kHex[b >> 4];
                text += kHex[b & 15];
            }
            p += bytes - 1;
        }
        else
            text += char(c);
    }
    return text;
}
} // namespace

// consoleStackTrace may be null (no stack trace), which selects the forms
// without the line break before "(".
void FormatAndPrintLogEntry(const char* message, const char* callbackStackTrace, const char* consoleStackTrace,
                            int errorNum, const char* file, int line, int mode, int instanceID, int identifier)
{
    (void)identifier; // carried for the report's source, not interpreted here
    LogType type = LogTypeFromMode(mode);
    int level = ConsoleLevelFromMode(mode);

    if (t_InsideLog)
        return;
    t_InsideLog = true;

    LogMessageCallback callback = s_LogCallback.load(std::memory_order_acquire);
    if (callback != nullptr && (s_ThreadedCallbacks.load(std::memory_order_acquire) || CurrentThreadIsMainThread()))
        callback(message, callbackStackTrace, type);

    std::string text = WithoutControlSequences(message);
    if (consoleStackTrace != nullptr)
    {
        text += '\n';
        text += WithoutControlSequences(consoleStackTrace);
    }
    bool hasLineBreak = text.find('\n') != std::string::npos;

    std::string entry = text;
    entry += hasLineBreak ? " \n(" : " (";
    if (errorNum != 0)
        entry += "Error: " + std::to_string(errorNum) + " ";
    entry += "Filename: ";
    entry += file;
    entry += " Line: " + std::to_string(line) + ")\n";
    if (hasLineBreak)
        entry += '\n';
    WriteLogEntry(level, mode, instanceID, entry);

    t_InsideLog = false;
}

void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier)
{
    if (t_InsideLog)
        return;
    if (message == nullptr)
        message = "";
    if (file == nullptr)
        file = "";

    std::string callbackStackTrace;
    std::string consoleStackTrace;
    std::string fileString;
    LogPreprocessCallback hook = s_PreprocessHook.load(std::memory_order_acquire);
    if (hook != nullptr)
    {
        fileString = file;
        t_InsideLog = true;
        hook(message, callbackStackTrace, consoleStackTrace, errorNum, fileString, &line, mode, instanceID);
        t_InsideLog = false;
        file = fileString.c_str();
    }
    FormatAndPrintLogEntry(message, callbackStackTrace.c_str(), consoleStackTrace.c_str(), errorNum, file, line, mode,
                           instanceID, identifier);
}

void LogOutputOnce(const char* message, int mode, int instanceID)
{
    if (message == nullptr)
        message = "";
    {
        Mutex::AutoLock lock(s_LogOnceSet.GetMutex());
        LogOnceSet* set = s_LogOnceSet.Get();
        if (set != nullptr)
        {
            LogOnceKey key = {instanceID, mode, std::string_view(message)};
            if (set->find(key) != set->end())
                return;
            set->insert(LogOnceEntry{instanceID, mode, UtilityString(message)});
        }
    }
    LogOutput(message, 0, "", 0, mode, instanceID, 0);
}

void ClearLogOutputOnceSet()
{
    Mutex::AutoLock lock(s_LogOnceSet.GetMutex());
    if (LogOnceSet* set = s_LogOnceSet.Get())
        set->clear();
}

bool LastScriptExceptionWasACopy() { return t_LastScriptExceptionWasACopy; }

ConsoleQuietScope::ConsoleQuietScope() { ++t_ConsoleQuiet; }
ConsoleQuietScope::~ConsoleQuietScope() { --t_ConsoleQuiet; }

void FlushLogOutput()
{
    WritePendingRepeatsAtExit();
}

void PrintConsole(const char* format, ...)
{
    WritePendingRepeatsBeforeConsoleText();
    va_list args;
    va_start(args, format);
    WriteConsoleV(kConsoleLevelPrint, format, args);
    va_end(args);
}

void PrintConsoleLines(const char* text, int maximumLineLength)
{
    if (text == nullptr)
        return;
    // -1 means 1023; a maximum below 1 would never make progress, so it means 1023 too.
    size_t maximum = maximumLineLength < 1 ? 1023 : (size_t)maximumLineLength;
    const char* p = text;
    while (*p == '\n' || *p == '\r')
        ++p;
    std::string piece;
    while (*p != '\0')
    {
        size_t length = 0;
        while (p[length] != '\0' && p[length] != '\n' && p[length] != '\r')
            ++length;
        bool cut = length > maximum;
        if (cut)
            length = maximum;
        piece.assign(p, length);
        PrintConsole("%s\n", piece.c_str());
        p += length;
        if (!cut)
        {
            while (*p == '\n' || *p == '\r')
                ++p;
        }
    }
}

void SetConsoleOutputHook(ConsoleOutputHook hook)
{
    WritePendingRepeatsBeforeConsoleText();
    s_ConsoleHook.store(hook, std::memory_order_release);
    ForgetLogRepeats();
}

void SetLogMessageCallback(LogMessageCallback callback, bool allowThreadedCallbacks)
{
    WritePendingRepeatsBeforeConsoleText();
    ForgetLogRepeats();
    s_ThreadedCallbacks.store(allowThreadedCallbacks, std::memory_order_release);
    s_LogCallback.store(callback, std::memory_order_release);
}

void SetLogPreprocessCallback(LogPreprocessCallback hook)
{
    s_PreprocessHook.store(hook, std::memory_order_release);
}

LogPreprocessCallback GetLogPreprocessCallback()
{
    return s_PreprocessHook.load(std::memory_order_acquire);
}

void ReportError(int mode, int line, const char* format, ...)
{
    char buffer[10240];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    LogOutput(buffer, 0, "", line, mode, 0, 0);
}
