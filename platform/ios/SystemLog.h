#pragma once
#include <functional>
#include <string>

namespace ios
{
// The device's system log: one line per message on standard error, prefixed
// with the program name and process ID. A hook (tests) sees every message.
void SystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetSystemLogHook(std::function<void(const std::string&)> hook);
// True when the system log's lines end up where the given descriptor writes:
// the same terminal, pipe or file as standard error.
bool SystemLogWritesTo(int descriptor);
}
