#pragma once
#include <cstdarg>

// Mode flags of an error report; callers combine them.
enum LogMode
{
    LogModeError = 0x1,
    LogModeAssert = 0x2,
    LogModeLog = 0x4,
    LogModeScriptError = 0x100,
    LogModeWarning = 0x200,
    LogModeScriptLog = 0x400,
    LogModeScriptDefinitionError = 0x800,
    LogModeFromScript = 0x4000,
    LogModeScriptException = 0x20000,
    LogModeNoStackTrace = 0x40000,
    LogModeScriptAssert = 0x200000,
    LogModeCriticalError = 0x8011,
};

// The single error-report entry: prints one console entry and hands the
// message to the installed log callback.
void LogOutput(const char* message, int errorNum, const char* file, int line, int mode,
               int instanceID, int identifier);

// printf-style console output.
void PrintConsole(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Formats a message and reports it through LogOutput with an empty file name
// and the given line (the player keeps line numbers, not file names).
void ReportError(int mode, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));
