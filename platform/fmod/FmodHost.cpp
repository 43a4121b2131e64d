// What the kit takes from its host: the memory callbacks of
// Memory_Initialize, the output and WAV path, the log and the host clock.
#include "platform/fmod/FmodCalls.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- memory
MEMORY_ALLOCCALLBACK g_Alloc = nullptr;
MEMORY_REALLOCCALLBACK g_Realloc = nullptr;
MEMORY_FREECALLBACK g_Free = nullptr;

void* Allocate(size_t size, MEMORY_TYPE type)
{
    // A zero-byte request asks for one byte, so a null result means refusal and
    // Allocator::allocate can throw on it.
    if (size == 0)
        size = 1;
    // The callback takes its size as unsigned, so a larger request is refused before the cast
    // could cut it: 0x100000010 would otherwise ask for 16 bytes.
    if (g_Alloc != nullptr)
        return size > 0xFFFFFFFFu ? nullptr : g_Alloc(unsigned(size), type);
    return std::malloc(size);
}

void Free(void* pointer, MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    // The callback is looked up at the time of the free, not of the allocation, so a block must be
    // freed under the same callbacks that made it.
    if (g_Free != nullptr)
        g_Free(pointer, type);
    else
        std::free(pointer);
}

// ---------------------------------------------------------------- host
namespace
{
// Guards the host settings and WAV counts below; it is not recursive, so no host callback may run
// while it is held.
std::mutex g_HostLock;
OUTPUTTYPE g_HostOutput = OUTPUTTYPE_DEVICE;
std::string g_HostWavPath;
// The WAV files since the output was set: opened, still open, the first fault.
int g_WavFilesOpened = 0;
int g_WavFilesOpen = 0;
std::string g_WavFault;
double (*g_HostClock)(void*) = nullptr;
void* g_HostClockData = nullptr;
void (*g_HostLog)(void*, const char*) = nullptr;
void* g_HostLogData = nullptr;
} // namespace

void HostSay(const char* line)
{
    void (*log)(void*, const char*) = nullptr;
    void* data = nullptr;
    {
        // Function and data are copied as a pair and the lock is dropped before the call, so a log
        // callback may itself call Host_SetLog without deadlock.
        std::lock_guard<std::mutex> guard(g_HostLock);
        log = g_HostLog;
        data = g_HostLogData;
    }
    if (log != nullptr)
        log(data, line);
    else
        std::fprintf(stderr, "%s\n", line);
}

double HostTime()
{
    double (*clock)(void*) = nullptr;
    void* data = nullptr;
    {
        std::lock_guard<std::mutex> guard(g_HostLock);
        clock = g_HostClock;
        data = g_HostClockData;
    }
    if (clock != nullptr)
        return clock(data);
    // The origin is arbitrary: AdvanceHostTime uses only the difference from hostStart, in
    // seconds.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

OUTPUTTYPE HostOutput()
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    return g_HostOutput;
}

const char* HostWavPath()
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    // Each thread has its own copy, so the pointer outlives a later Host_SetOutput but changes at
    // this thread's next call.
    static thread_local std::string copy;
    copy = g_HostWavPath;
    return copy.c_str();
}

void HostWavOpened()
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    ++g_WavFilesOpened;
    ++g_WavFilesOpen;
}

void HostWavClosed()
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    // Host_SetOutput zeroes the count even if a writer still has its file open; that writer's
    // later close must not take it to -1.
    if (g_WavFilesOpen > 0)
        --g_WavFilesOpen;
}

void HostWavFailed(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    if (g_WavFault.empty())
        g_WavFault = reason;
}

int SpeakerChannels(SPEAKERMODE mode)
{
    switch (mode)
    {
    case SPEAKERMODE_MONO: return 1;
    case SPEAKERMODE_QUAD: return 4;
    case SPEAKERMODE_SURROUND: return 5;
    case SPEAKERMODE_5POINT1: return 6;
    case SPEAKERMODE_7POINT1: return 8;
    // Stereo and every mode not listed count as two channels.
    default: return 2;
    }
}
} // namespace kit

using namespace kit;

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree, MEMORY_TYPE)
{
    KIT_CALL("Memory_Initialize");
    // Free reads the current callback, so the set may not change while a system is live.
    if (g_LiveSystems.load() != 0)
        return ERR_INITIALIZED;
    if (poolmem != nullptr || poollen != 0)
        return ERR_UNSUPPORTED;  // our kit has no fixed pool
    // Both or neither: a lone allocation callback would have its blocks handed to std::free. Null
    // for both returns to the C heap.
    if ((useralloc == nullptr) != (userfree == nullptr))
        return ERR_INVALID_PARAM;
    g_Alloc = useralloc;
    g_Realloc = userrealloc;
    g_Free = userfree;
    return OK;
}

RESULT Host_SetOutput(OUTPUTTYPE output, const char* wavPath)
{
    if (output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_WAVWRITER && output != OUTPUTTYPE_DEVICE &&
        output != OUTPUTTYPE_AUTODETECT)
        return ERR_INVALID_PARAM;
    if (output == OUTPUTTYPE_WAVWRITER && (wavPath == nullptr || *wavPath == 0))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(g_HostLock);
    // Autodetect is stored as the device output, so HostOutput never answers it.
    g_HostOutput = output == OUTPUTTYPE_AUTODETECT ? OUTPUTTYPE_DEVICE : output;
    g_HostWavPath = wavPath != nullptr ? wavPath : "";
    g_WavFilesOpened = 0;
    g_WavFilesOpen = 0;
    g_WavFault.clear();
    return OK;
}

RESULT Host_GetWavOutputResult(char* reason, int reasonSize)
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    std::string text;
    RESULT result = OK;
    // A fault outranks the counts, even once the file is closed. One file opened and closed
    // without fault gives 1 and 0, hence OK.
    if (!g_WavFault.empty())
    {
        text = g_WavFault;
        result = ERR_FILE_BAD;
    }
    else if (g_WavFilesOpened == 0)
    {
        text = "the audio output never opened the file";
        result = ERR_NOTREADY;
    }
    else if (g_WavFilesOpen > 0)
    {
        text = "the audio output still has the file open";
        result = ERR_NOTREADY;
    }
    // Written on success too, as an empty string; longer text is cut to reasonSize - 1 characters
    // and terminated.
    if (reason != nullptr && reasonSize > 0)
        std::snprintf(reason, size_t(reasonSize), "%s", text.c_str());
    return result;
}

RESULT Host_SetLog(void (*log)(void*, const char*), void* userdata)
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    // Null brings back standard error.
    g_HostLog = log;
    g_HostLogData = userdata;
    return OK;
}

RESULT Host_SetClock(double (*clock)(void*), void* userdata)
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    // The clock must answer in seconds; null returns to the steady clock.
    g_HostClock = clock;
    g_HostClockData = userdata;
    return OK;
}
} // namespace FMOD
