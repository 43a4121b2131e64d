/*
 * Formats each message into a fixed buffer, writes it as one line to standard error and hands the
 * bare text to the hook, if one is set.
 */
#include "platform/ios/SystemLog.h"
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

extern char* program_invocation_short_name;

namespace ios
{
namespace
{
std::mutex g_HookLock;
std::function<void(const std::string&)> g_Hook;
}

void SetSystemLogHook(std::function<void(const std::string&)> hook)
{
    std::lock_guard<std::mutex> lock(g_HookLock);
    g_Hook = std::move(hook);
}

bool SystemLogWritesTo(int descriptor)
{
    struct stat log, other;
    if (fstat(fileno(stderr), &log) != 0 || fstat(descriptor, &other) != 0)
        return false;
    // Inode numbers are unique only within a device, so both must match.
    return log.st_dev == other.st_dev && log.st_ino == other.st_ino;
}

void SystemLog(const char* format, ...)
{
    char buffer[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buffer, sizeof(buffer), format, ap);
    va_end(ap);
    std::fprintf(stderr, "%s[%d] %s\n", program_invocation_short_name, int(getpid()), buffer);
    // The hook runs under this lock, so it must not call SystemLog or SetSystemLogHook.
    std::lock_guard<std::mutex> lock(g_HookLock);
    if (g_Hook)
        g_Hook(buffer);
}
}
