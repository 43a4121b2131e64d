#pragma once
#include "platform/ios/CrashReporter.h"
#include <string>

// The engine version written into every crash report.
extern const char* const kCrashReportEngineVersion;

// Start-up of crash reporting, run once from main before the application
// exists: registers the identity callback, enables the crash reporter, moves
// a report left by an earlier crash into the crash reports folder and
// installs the uncaught-exception handler.
void SetupCrashReporting();
// Moves a report left by an earlier crash (the pending report) into the crash
// reports folder; a pending report that cannot be read is removed, so that
// the next start does not meet it again.
void SavePendingCrashReport();
// Records the application's identity and registers OnCrashCallback.
void InstallCrashCallback();
// Runs inside the crash handler: appends the identity record (field 1000)
// to the live report with plain system calls only.
void OnCrashCallback(const ios::CrashSignalInfo* info, void* context);
// <caches>/CrashReports
std::string GetCrashReportsFolder();
// Where the crash reporter writes the report of a crash in progress.
std::string GetLiveReportPath();
void OnUncaughtException(const ios::Exception& exception);
// Ends the process at once by abnormal termination, so a report is written.
[[noreturn]] void CrashNow();
