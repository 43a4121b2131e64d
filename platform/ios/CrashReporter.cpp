#include "platform/ios/CrashReporter.h"
#include "platform/ios/FileManager.h"
#include "platform/ios/Host.h"
#include "platform/ios/ShownText.h"
#include "platform/ios/CrashReport.pb-c.h"
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <cerrno>
#include <mutex>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <typeinfo>
#include <ucontext.h>
#include <unistd.h>

extern char* program_invocation_short_name;

namespace ios
{
namespace
{
const int kSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP, SIGSYS};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);
constexpr size_t kMaxFrames = 64;
constexpr size_t kAltStackSize = 256 * 1024;

// Everything the signal handler reads is prepared beforehand: the path, the
// packed start-up part of the report and the callback. The handler only
// reads these, so it needs neither locks nor the heap.
struct CrashState
{
    char livePath[4096];
    uint8_t* header = nullptr;
    size_t headerSize = 0;
    CrashCallbacks callbacks = {0, nullptr, nullptr};
    bool enabled = false;
    struct sigaction previous[kSignalCount];
};
CrashState g_State;
std::mutex g_EnableLock;
volatile sig_atomic_t g_InHandler = 0;
std::atomic<UncaughtExceptionHandler> g_ExceptionHandler{nullptr};
std::terminate_handler g_PreviousTerminate = nullptr;

const char* SignalName(int signo)
{
    switch (signo)
    {
        case SIGSEGV: return "SIGSEGV";
        case SIGBUS: return "SIGBUS";
        case SIGILL: return "SIGILL";
        case SIGFPE: return "SIGFPE";
        case SIGABRT: return "SIGABRT";
        case SIGTRAP: return "SIGTRAP";
        case SIGSYS: return "SIGSYS";
        default: return "SIGNAL";
    }
}

// Protocol-buffers wire writing into a fixed buffer (signal-safe).
struct WireBuffer
{
    uint8_t data[2048];
    size_t size = 0;
    void Byte(uint8_t b) { if (size < sizeof(data)) data[size++] = b; }
    void Varint(uint64_t v)
    {
        while (v >= 0x80) { Byte(uint8_t(v | 0x80)); v >>= 7; }
        Byte(uint8_t(v));
    }
    void Tag(uint32_t field, uint32_t wire) { Varint((uint64_t(field) << 3) | wire); }
    void Bytes(const void* p, size_t n) { for (size_t i = 0; i < n; ++i) Byte(static_cast<const uint8_t*>(p)[i]); }
};

size_t VarintSize(uint64_t v)
{
    size_t n = 1;
    while (v >= 0x80) { v >>= 7; ++n; }
    return n;
}

void WriteAll(int fd, const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (size > 0)
    {
        ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= size_t(n);
    }
}

void WriteCrashReport(int signo, siginfo_t* info, void* uc)
{
    // Never through a link: what stands at the report's place is the home's
    // own file or nothing.
    int fd = open(g_State.livePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return;
    if (g_State.header != nullptr)
        WriteAll(fd, g_State.header, g_State.headerSize);

    // Field 4: the signal.
    WireBuffer signal;
    signal.Tag(1, 0); signal.Varint(uint64_t(int64_t(signo)));
    signal.Tag(2, 0); signal.Varint(uint64_t(int64_t(info ? info->si_code : 0)));
    signal.Tag(3, 0); signal.Varint(uint64_t(uintptr_t(info ? info->si_addr : nullptr)));
    const char* name = SignalName(signo);
    signal.Tag(4, 2); signal.Varint(strlen(name)); signal.Bytes(name, strlen(name));

    WireBuffer out;
    out.Tag(4, 2); out.Varint(signal.size); out.Bytes(signal.data, signal.size);

    // Field 5: the time of the crash.
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    out.Tag(5, 0); out.Varint(uint64_t(now.tv_sec));

    // Field 6: the interrupted instruction, then the handler's call chain.
    uint64_t frames[kMaxFrames + 1];
    size_t count = 0;
#if defined(__x86_64__)
    if (uc != nullptr)
        frames[count++] = uint64_t(static_cast<ucontext_t*>(uc)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    if (uc != nullptr)
        frames[count++] = uint64_t(static_cast<ucontext_t*>(uc)->uc_mcontext.pc);
#else
    (void)uc;
#endif
    void* trace[kMaxFrames];
    int depth = backtrace(trace, int(kMaxFrames));
    for (int i = 0; i < depth && count < kMaxFrames + 1; ++i)
        frames[count++] = uint64_t(uintptr_t(trace[i]));
    size_t packed = 0;
    for (size_t i = 0; i < count; ++i)
        packed += VarintSize(frames[i]);
    out.Tag(6, 2); out.Varint(packed);
    for (size_t i = 0; i < count; ++i)
        out.Varint(frames[i]);

    WriteAll(fd, out.data, out.size);
    fsync(fd);
    close(fd);
}

void HandleSignal(int signo, siginfo_t* info, void* uc)
{
    if (g_InHandler == 0)
    {
        g_InHandler = 1;
        WriteCrashReport(signo, info, uc);
        if (g_State.callbacks.handleSignal != nullptr)
        {
            CrashSignalInfo crash = {signo, info ? info->si_code : 0, uintptr_t(info ? info->si_addr : nullptr)};
            g_State.callbacks.handleSignal(&crash, g_State.callbacks.context);
        }
    }
    // Die of the signal: the default action runs once this handler returns.
    struct sigaction dfl;
    memset(&dfl, 0, sizeof(dfl));
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    raise(signo);
}

void OnTerminate()
{
    UncaughtExceptionHandler handler = g_ExceptionHandler.load();
    std::exception_ptr current = std::current_exception();
    if (handler != nullptr && current)
    {
        Exception e;
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& ex)
        {
            int status = 0;
            char* demangled = abi::__cxa_demangle(typeid(ex).name(), nullptr, nullptr, &status);
            e.name = status == 0 && demangled ? demangled : typeid(ex).name();
            std::free(demangled);
            e.reason = ex.what();
        }
        catch (...)
        {
            e.name = "unknown exception";
        }
        void* trace[kMaxFrames];
        int depth = backtrace(trace, int(kMaxFrames));
        char** symbols = backtrace_symbols(trace, depth);
        for (int i = 0; symbols != nullptr && i < depth; ++i)
            e.callStackSymbols.push_back(symbols[i]);
        std::free(symbols);
        handler(e);
    }
    std::abort();
}

std::string ProcessPath()
{
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

// Packs the start-up part of the report (fields 1 to 3) with the generated
// protocol-buffers code.
bool PackHeader(Host& host, uint8_t** data, size_t* size)
{
    Quarn__Crash__CrashReport report = QUARN__CRASH__CRASH_REPORT__INIT;
    Quarn__Crash__ReportInfo info = QUARN__CRASH__REPORT_INFO__INIT;
    Quarn__Crash__SystemInfo system = QUARN__CRASH__SYSTEM_INFO__INIT;
    Quarn__Crash__ProcessInfo process = QUARN__CRASH__PROCESS_INFO__INIT;

    info.has_format_version = 1;
    info.format_version = CrashReporter::kReportFormatVersion;
    std::string osName = host.Profile().systemName, osVersion = host.Profile().systemVersion;
    std::string machine = host.Profile().machine, model = host.Profile().model;
    system.os_name = osName.data();
    system.os_version = osVersion.data();
    system.machine = machine.data();
    system.model = model.data();
    std::string name = program_invocation_short_name, path = ProcessPath();
    process.has_pid = 1;
    process.pid = uint32_t(getpid());
    process.name = name.data();
    process.path = path.data();
    process.has_start_time = 1;
    process.start_time = uint64_t(time(nullptr));

    report.report = &info;
    report.system = &system;
    report.process = &process;
    size_t n = quarn__crash__crash_report__get_packed_size(&report);
    uint8_t* buffer = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (buffer == nullptr)
        return false;
    quarn__crash__crash_report__pack(&report, buffer);
    *data = buffer;
    *size = n;
    return true;
}
}

CrashReporter& CrashReporter::Shared()
{
    static CrashReporter reporter;
    return reporter;
}

std::string CrashReporter::LiveReportPath() const
{
    Host* host = Host::Current();
    if (host == nullptr)
        return std::string();
    std::string bundle = host->MainBundle().BundleIdentifier();
    for (char& c : bundle)
        if (c == '/')
            c = '_';
    return host->CachesFolder() + "/" + kDataFolderName + "/" + bundle + "/" + kLiveReportFileName;
}

void CrashReporter::SetCrashCallbacks(const CrashCallbacks* callbacks)
{
    std::lock_guard<std::mutex> lock(g_EnableLock);
    g_State.callbacks = callbacks ? *callbacks : CrashCallbacks{0, nullptr, nullptr};
}

bool CrashReporter::Enable(std::string* error)
{
    std::lock_guard<std::mutex> lock(g_EnableLock);
    Host* host = Host::Current();
    if (host == nullptr)
    {
        if (error) *error = "no host is running";
        return false;
    }
    std::string path = LiveReportPath();
    if (path.size() >= sizeof(g_State.livePath))
    {
        if (error) *error = "live report path too long";
        return false;
    }
    std::string folder = path.substr(0, path.rfind('/'));
    // The report is written only where the home holds it: the file layer
    // makes no folder through a link out of the home.
    if (!CreateDirectory(folder, true, error))
        return false;
    uint8_t* header = nullptr;
    size_t headerSize = 0;
    if (!PackHeader(*host, &header, &headerSize))
    {
        if (error) *error = "out of memory";
        return false;
    }

    // Block the signals while the handler's data changes.
    sigset_t block, old;
    sigemptyset(&block);
    for (int s : kSignals)
        sigaddset(&block, s);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    std::memcpy(g_State.livePath, path.c_str(), path.size() + 1);
    uint8_t* oldHeader = g_State.header;
    g_State.header = header;
    g_State.headerSize = headerSize;
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    std::free(oldHeader);

    if (g_State.enabled)
        return true;

    // Warm up the unwinder now: its first use loads a library, which a
    // signal handler must not do.
    void* warm[4];
    backtrace(warm, 4);

    // An alternate stack lets the handler run after a stack overflow. It is
    // static storage: the handler stays installed for the rest of the process.
    alignas(16) static unsigned char s_AltStack[kAltStackSize];
    stack_t altStack;
    altStack.ss_sp = s_AltStack;
    altStack.ss_size = kAltStackSize;
    altStack.ss_flags = 0;
    sigaltstack(&altStack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = HandleSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i)
    {
        if (sigaction(kSignals[i], &action, &g_State.previous[i]) != 0)
        {
            if (error) *error = "cannot install the handler for " + std::string(SignalName(kSignals[i])) + ": " + SystemErrorText(errno);
            for (int j = 0; j < i; ++j)
                sigaction(kSignals[j], &g_State.previous[j], nullptr);
            return false;
        }
    }
    g_PreviousTerminate = std::set_terminate(OnTerminate);
    g_State.enabled = true;
    return true;
}

bool CrashReporter::IsEnabled() const
{
    std::lock_guard<std::mutex> lock(g_EnableLock);
    return g_State.enabled;
}

bool CrashReporter::HasPendingCrashReport() const
{
    std::string path = LiveReportPath();
    struct stat st;
    // A link counts as pending too, so that the load refuses it and it goes.
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
        return true;
    return S_ISREG(st.st_mode) && st.st_size > 0;
}

bool CrashReporter::LoadPendingCrashReport(std::string* data, std::string* error) const
{
    if (!HasPendingCrashReport())
    {
        if (error) *error = "no pending crash report";
        return false;
    }
    const std::string path = LiveReportPath();
    // The report is read only where the home holds it: no link (of the file
    // or of its folders) takes the read out of the home.
    Host* host = Host::Current();
    if (const std::string outside = OutsideFolderReason(path, host != nullptr ? host->DataHome() : std::string());
        !outside.empty())
    {
        if (error)
            *error = "the pending crash report is " + outside + ": it is not read";
        return false;
    }
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && uint64_t(st.st_size) > kMaxReportBytes)
    {
        if (error)
            *error = "the pending crash report is " + std::to_string(st.st_size) + " bytes, more than a report can be";
        return false;
    }
    return ReadFile(path, data, error);
}

bool CrashReporter::PurgePendingCrashReport(std::string* error)
{
    std::string path = LiveReportPath();
    if (path.empty())
    {
        if (error) *error = "no host is running";
        return false;
    }
    // What is removed is the home's own entry: a link there goes, not what
    // it names, and the file layer removes nothing through a folder linked
    // out of the home.
    return RemoveFile(path, error);
}

UncaughtExceptionHandler GetUncaughtExceptionHandler()
{
    return g_ExceptionHandler.load();
}

void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler)
{
    g_ExceptionHandler.store(handler);
}
}
