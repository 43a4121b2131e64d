#pragma once
#include <cstdint>
#include <string>

namespace ios
{
// Hardware facts, as the system's information queries answer them.

// The hardware's machine identifier (the device profile's "device.machine");
// false when no host runs.
bool ReadMachineIdentifier(std::string* machine);
// The name of the local processor architecture (such as "x86_64"); false
// when the system gives none.
bool ReadArchitectureName(std::string* name);
// Processors online; 0 when the system cannot tell.
int ReadProcessorCount();
// Physical memory in bytes; false when the system cannot tell.
bool ReadPhysicalMemorySize(uint64_t* bytes);

// Virtual-memory page counts.
struct VMStatistics
{
    uint64_t freeCount = 0, activeCount = 0, inactiveCount = 0, wireCount = 0;
    uint64_t pageSize = 0;
};
bool ReadVMStatistics(VMStatistics* stats);

// Internet reachability flags.
enum : uint32_t
{
    kReachabilityFlagTransientConnection = 1u << 0,
    kReachabilityFlagReachable = 1u << 1,
    kReachabilityFlagConnectionRequired = 1u << 2,
    kReachabilityFlagIsWWAN = 1u << 18,
};
// Flags for reaching the internet at large (the zero address). The host
// answers what the injection API set, else reachable when an interface other
// than loopback is up and has an address. False when no host runs.
bool ReadReachabilityFlags(uint32_t* flags);
}
