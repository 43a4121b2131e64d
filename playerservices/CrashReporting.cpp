/*
 * Adds the application's identity to crash reports and keeps reports of earlier crashes. Start-up
 * copies the identity strings into g_Identity while ordinary code may still allocate; the crash
 * callback later reads those pointers and appends them to the live report as a nested
 * protocol-buffers record. Since each nested message is preceded by its length, the record is
 * produced twice, first by a counting writer and then by one that writes to the file. On the next
 * start the pending report is copied into the crash reports folder and removed from the reporter.
 * Uncaught exceptions are logged and then passed to the handler that was there before.
 */
#include "playerservices/CrashReporting.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "platform/ios/Bundle.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/SystemLog.h"
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

const char* const kCrashReportEngineVersion = "5.1.3p2";

namespace
{
// Set once by InstallCrashCallback and only read by the crash callback.
struct CrashIdentity
{
    // Stops a second installation and lets the callback return early when nothing was recorded.
    bool installed = false;
    // The texts start as empty strings, not null, so a crash while InstallCrashCallback is still
    // filling them in gives strlen a valid pointer.
    const char* liveReportPath = "";
    const char* bundleIdentifier = "";
    const char* displayName = "";
    const char* bundleVersion = "";
    const char* engineVersion = kCrashReportEngineVersion;
};
CrashIdentity g_Identity;
ios::UncaughtExceptionHandler g_PreviousExceptionHandler = nullptr;

// Copies the text, final zero included, into memory that nothing here frees, so the pointer stays
// valid until a crash. If the allocation fails the result is the empty literal, which callers can
// use like any other text.
const char* KeepText(const std::string& s)
{
    char* copy = static_cast<char*>(QUARN_MALLOC(kMemString, s.size() + 1));
    if (copy == nullptr)
        return "";
    std::memcpy(copy, s.c_str(), s.size() + 1);
    return copy;
}

// Gives an empty string when there is no bundle or the key is missing.
std::string InfoString(const ios::Bundle* bundle, const char* key)
{
    const ios::Value* v = bundle ? bundle->ObjectForInfoDictionaryKey(key) : nullptr;
    return v ? v->StringValue() : std::string();
}

// Protocol-buffers writer over a file descriptor; with no descriptor it only
// counts, which sizes a nested message before it is written. Buffered in a
// fixed array: no heap, usable in a signal handler.
class WireWriter
{
public:
    explicit WireWriter(int fd) : m_Fd(fd) {}
    ~WireWriter() { Flush(); }

    size_t Count() const { return m_Count; }

    void Byte(uint8_t b)
    {
        // Counted before the descriptor check, so that a counting pass and a writing pass over the
        // same fields reach the same number.
        ++m_Count;
        if (m_Fd < 0)
            return;
        if (m_Used == sizeof(m_Buffer))
            Flush();
        m_Buffer[m_Used++] = b;
    }
    void Varint(uint64_t v)
    {
        // Seven bits per byte, lowest first, with the top bit set on every byte but the last. 8002
        // (0x1F42) gives 0xC2 and then 0x3E.
        while (v >= 0x80) { Byte(uint8_t(v | 0x80)); v >>= 7; }
        Byte(uint8_t(v));
    }
    void String(uint32_t field, const char* s)
    {
        // The tag is the field number shifted left by three plus wire type 2, then come the length
        // and the bytes. Field 1 with "abc" becomes 0A 03 61 62 63, five bytes; an empty text
        // still writes its tag and a zero length.
        size_t n = std::strlen(s);
        Varint((uint64_t(field) << 3) | 2);
        Varint(n);
        for (size_t i = 0; i < n; ++i)
            Byte(uint8_t(s[i]));
    }
    void Flush()
    {
        size_t done = 0;
        // A partial write goes on from where it stopped and an interrupted one is repeated. Any
        // other error, or a write of nothing, ends the loop.
        while (m_Fd >= 0 && done < m_Used)
        {
            ssize_t n = write(m_Fd, m_Buffer + done, m_Used - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        // Reset after a failure too, because Byte relies on Flush to make room in the fixed array.
        m_Used = 0;
    }

private:
    int m_Fd;
    size_t m_Count = 0;
    uint8_t m_Buffer[256];
    size_t m_Used = 0;
};

void WriteApplicationMessage(WireWriter& w)
{
    w.String(1, g_Identity.bundleIdentifier);
    w.String(2, g_Identity.displayName);
    w.String(3, g_Identity.bundleVersion);
}

void WriteEngineMessage(WireWriter& w)
{
    w.String(1, g_Identity.engineVersion);
}

// The nested identity message: field 1 the application, field 2 the engine.
void WriteIdentityMessage(WireWriter& w)
{
    // The length has to stand before the message, so a counting writer runs over the same fields
    // first. Both passes must write identical fields, or a parser would lose its place in the
    // report.
    WireWriter app(-1);
    WriteApplicationMessage(app);
    w.Varint((1 << 3) | 2);
    w.Varint(app.Count());
    WriteApplicationMessage(w);

    WireWriter engine(-1);
    WriteEngineMessage(engine);
    w.Varint((2 << 3) | 2);
    w.Varint(engine.Count());
    WriteEngineMessage(w);
}

void WriteRaw(int fd, const char* text)
{
    ssize_t ignored = write(fd, text, std::strlen(text));
    (void)ignored;
}
}

std::string GetCrashReportsFolder()
{
    std::vector<std::string> caches = ios::SearchPathForDirectoriesInUserDomain(ios::SearchPathDirectory::Caches);
    if (caches.empty())
        return std::string();
    // A caches list without entries was answered above with an empty string.
    return caches.back() + "/CrashReports";
}

std::string GetLiveReportPath()
{
    std::vector<std::string> caches = ios::SearchPathForDirectoriesInUserDomain(ios::SearchPathDirectory::Caches);
    const ios::Bundle* bundle = ios::Bundle::Main();
    if (caches.empty() || bundle == nullptr)
        return std::string();
    // A slash in the identifier would split the folder name into two path components, so "a/b"
    // becomes "a_b".
    std::string id = bundle->BundleIdentifier();
    for (char& c : id)
        if (c == '/')
            c = '_';
    return caches.front() + "/" + ios::CrashReporter::kDataFolderName + "/" + id + "/" +
           ios::CrashReporter::kLiveReportFileName;
}

void InstallCrashCallback()
{
    if (g_Identity.installed)
    {
        ios::SystemLog("Crash callback already added!");
        return;
    }
    g_Identity.installed = true;
    g_Identity.liveReportPath = KeepText(GetLiveReportPath());
    // Static, so the address handed to the reporter remains valid after this function returns.
    static const ios::CrashCallbacks callbacks = {0, nullptr, OnCrashCallback};
    ios::CrashReporter::Shared().SetCrashCallbacks(&callbacks);
    const ios::Bundle* bundle = ios::Bundle::Main();
    g_Identity.bundleIdentifier = KeepText(bundle ? bundle->BundleIdentifier() : std::string());
    g_Identity.displayName = KeepText(InfoString(bundle, "CFBundleDisplayName"));
    g_Identity.bundleVersion = KeepText(InfoString(bundle, "CFBundleVersion"));
    g_Identity.engineVersion = kCrashReportEngineVersion;
}

void OnCrashCallback(const ios::CrashSignalInfo* info, void* context)
{
    (void)info;
    (void)context;
    if (!g_Identity.installed)
        return;
    // Without O_CREAT the open fails when there is no live report; the record is only added to an
    // existing file, at its end.
    int fd = open(g_Identity.liveReportPath, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0)
    {
        // The system log is not safe to use here; standard error is.
        WriteRaw(STDERR_FILENO, "Could not open the crashlog output file\n");
        return;
    }
    WireWriter size(-1);
    WriteIdentityMessage(size);
    {
        // The inner scope ends the writer before fsync and close. Its destructor flushes the last
        // buffered bytes, which need the descriptor still open.
        WireWriter out(fd);
        out.Varint(8002);  // field 1000, length-delimited
        out.Varint(size.Count());
        WriteIdentityMessage(out);
    }
    fsync(fd);
    close(fd);
}

void SetupCrashReporting()
{
    InstallCrashCallback();

    ios::CrashReporter& reporter = ios::CrashReporter::Shared();
    std::string error;
    if (reporter.Enable(&error))
        PrintConsole("CrashReporter: initialized");
    else
        ios::SystemLog("CrashReporter: could not enable crash reporter: %s", error.c_str());

    SavePendingCrashReport();

    // The earlier handler is read before ours replaces it, so that OnUncaughtException can call
    // it. This must run once: a second pass would find our own handler here, and it would then
    // call itself.
    g_PreviousExceptionHandler = ios::GetUncaughtExceptionHandler();
    ios::SetUncaughtExceptionHandler(OnUncaughtException);
}

void SavePendingCrashReport()
{
    ios::CrashReporter& reporter = ios::CrashReporter::Shared();
    std::string error;
    // The report stays pending if the folder cannot be made or the copy cannot be written, so a
    // later start can try again. It is purged after a successful copy, or when it cannot be
    // loaded.
    if (reporter.HasPendingCrashReport())
    {
        std::string folder = GetCrashReportsFolder();
        std::string data;
        // Reports are kept only where the home holds them: the device's file
        // layer makes and writes nothing through a link out of the home.
        if (!ios::CreateDirectory(folder, true, &error))
            PrintConsole("CrashReporter: could not create crash report directory: %s\n", error.c_str());
        else if (!reporter.LoadPendingCrashReport(&data, &error))
        {
            // A report that cannot be read now is not met again at every start.
            PrintConsole("CrashReporter: failed to load crash report data: %s\n", error.c_str());
            if (!reporter.PurgePendingCrashReport(&error))
                PrintConsole("CrashReporter: couldn't remove pending report: %s\n", error.c_str());
        }
        else
        {
            char name[64];
            // The name carries the current time in seconds, which is when the report is saved and
            // not when the crash happened.
            std::snprintf(name, sizeof(name), "crash-%llu.%s", (unsigned long long)std::time(nullptr),
                          ios::CrashReporter::kReportFileExtension);
            if (ios::WriteFileAtomically(folder + "/" + name, data, &error))
            {
                PrintConsole("CrashReporter: saved pending crash report.");
                if (!reporter.PurgePendingCrashReport(&error))
                    PrintConsole("CrashReporter: couldn't remove pending report: %s\n", error.c_str());
            }
            else
                PrintConsole("CrashReporter: couldn't save crash report.");
        }
    }
}

void OnUncaughtException(const ios::Exception& exception)
{
    std::string symbols;
    for (const std::string& s : exception.callStackSymbols)
        symbols += s + "\n";
    ios::SystemLog("Uncaught exception: %s: %s\n%s", exception.name.c_str(), exception.reason.c_str(), symbols.c_str());
    // Without an earlier handler the exception is just logged here.
    if (g_PreviousExceptionHandler != nullptr)
        g_PreviousExceptionHandler(exception);
}

void CrashNow()
{
    // Raises SIGABRT without running destructors or exit handlers.
    std::abort();
}
