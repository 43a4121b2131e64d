/*
 * Answers hardware questions from two sources: the running host gives the machine identifier and a
 * set reachability value, and the Linux system under the process gives the rest. The readers keep
 * no state and don't depend on each other. Those that return bool write their output only on the
 * way to true, so a failed call leaves the caller's value as it was.
 */
#include "platform/ios/SystemInfo.h"
#include "platform/ios/Host.h"
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace ios
{
bool ReadMachineIdentifier(std::string* machine)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return false;
    *machine = host->Profile().machine;
    return true;
}

bool ReadArchitectureName(std::string* name)
{
    struct utsname info;
    if (uname(&info) != 0 || info.machine[0] == '\0')
        return false;
    *name = info.machine;
    return true;
}

int ReadProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 0;
}

bool ReadPhysicalMemorySize(uint64_t* bytes)
{
    long pages = sysconf(_SC_PHYS_PAGES);
    long size = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || size <= 0)
        return false;
    *bytes = uint64_t(pages) * uint64_t(size);
    return true;
}

bool ReadVMStatistics(VMStatistics* stats)
{
    struct sysinfo info;
    long page = sysconf(_SC_PAGESIZE);
    if (sysinfo(&info) != 0 || page <= 0)
        return false;
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    // The system counts in units of mem_unit bytes, turned here into pages: 8192000 units of 1
    // byte with 4096-byte pages make 2000.
    uint64_t total = uint64_t(info.totalram) * unit / uint64_t(page);
    uint64_t free = uint64_t(info.freeram) * unit / uint64_t(page);
    uint64_t buffers = uint64_t(info.bufferram) * unit / uint64_t(page);
    stats->pageSize = uint64_t(page);
    stats->freeCount = free;
    stats->inactiveCount = buffers;
    // The test keeps the unsigned subtraction from wrapping: total 1000, free 300, buffers 100
    // gives 600, but free 950 with buffers 100 gives 0.
    stats->activeCount = total > free + buffers ? total - free - buffers : 0;
    stats->wireCount = 0;
    return true;
}

bool ReadReachabilityFlags(uint32_t* flags)
{
    Host* host = Host::Current();
    if (host == nullptr)
        return false;
    // A set value wins before the interfaces are looked at.
    if (host->ReachabilityOverride())
    {
        *flags = *host->ReachabilityOverride();
        return true;
    }
    struct ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool reachable = false;
    for (struct ifaddrs* i = list; i != nullptr; i = i->ifa_next)
    {
        if (i->ifa_addr == nullptr || (i->ifa_flags & IFF_LOOPBACK) || !(i->ifa_flags & IFF_UP) || !(i->ifa_flags & IFF_RUNNING))
            continue;
        if (i->ifa_addr->sa_family == AF_INET || i->ifa_addr->sa_family == AF_INET6)
        {
            reachable = true;
            // Leaves the loop rather than the function, so that the list is still freed below.
            break;
        }
    }
    freeifaddrs(list);
    *flags = reachable ? uint32_t(kReachabilityFlagReachable) : 0u;
    return true;
}
}
