#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ios
{
// What the crash callback is told about the signal.
struct CrashSignalInfo
{
    int signalNumber;
    int code;
    uintptr_t faultAddress;
};

// Called inside the signal handler after the report has been written: only
// async-signal-safe calls are allowed there.
using CrashCallback = void (*)(const CrashSignalInfo* info, void* context);

struct CrashCallbacks
{
    uint32_t version;        // 0
    void* context;
    CrashCallback handleSignal;
};

// The crash reporter: catches fatal signals (segmentation and bus faults,
// illegal instructions, arithmetic faults, abort, trap, bad system calls),
// writes a report of the crash to the live report file with
// async-signal-safe calls only, runs the registered callback, and lets the
// process die of the signal. A live report found at the next start is the
// pending report. One per process.
class CrashReporter
{
public:
    static constexpr const char* kDataFolderName = "com.quarn.crashreporter.data";
    static constexpr const char* kLiveReportFileName = "live_report.plcrash";
    static constexpr const char* kReportFileExtension = "plcrash";
    static constexpr uint32_t kReportFormatVersion = 1;
    // More than any report the handler writes (its start-up part, the signal,
    // the time and a bounded call chain): a larger pending report is refused.
    static constexpr uint64_t kMaxReportBytes = 1024 * 1024;

    static CrashReporter& Shared();

    // <caches>/<data folder>/<bundle identifier, "/" replaced by "_">/<live
    // report file>, for the running host; empty when no host runs.
    std::string LiveReportPath() const;

    void SetCrashCallbacks(const CrashCallbacks* callbacks);
    // Installs the signal handlers for the running host; enabling again
    // (after a host restart) only refreshes the report's start-up part.
    bool Enable(std::string* error);
    bool IsEnabled() const;

    bool HasPendingCrashReport() const;
    // The pending report's bytes; refused when it is over kMaxReportBytes.
    bool LoadPendingCrashReport(std::string* data, std::string* error) const;
    bool PurgePendingCrashReport(std::string* error);
};

// A platform exception that reached the top of the stack uncaught.
struct Exception
{
    std::string name;
    std::string reason;
    std::vector<std::string> callStackSymbols;
};
using UncaughtExceptionHandler = void (*)(const Exception& exception);

// The handler called, before the process aborts, for an exception that no
// code caught. Null: none.
UncaughtExceptionHandler GetUncaughtExceptionHandler();
void SetUncaughtExceptionHandler(UncaughtExceptionHandler handler);
}
