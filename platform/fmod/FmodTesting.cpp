// The kit's test interface (FmodTesting.h): faults on demand and the call
// log that every kit call checks through KIT_CALL, the driver count and
// device-list overrides, pumping the mixer, and resetting the memory callbacks.
#include "platform/fmod/FmodCalls.h"
#include "platform/fmod/FmodTesting.h"
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- test faults
namespace
{
std::mutex g_FaultLock;
std::atomic<int> g_FaultCount{0};
struct Fault
{
    RESULT result;
    int remaining;  // calls still to fail; -1 until cleared
};
std::map<std::string, Fault>& Faults()
{
    static std::map<std::string, Fault> faults;
    return faults;
}
} // namespace

namespace
{
// The call log of the tests: names of the calls made on the owner's thread
// while recording is on (the kit's own threads are left out).
std::atomic<bool> g_Recording{false};
std::thread::id g_RecordingThread;
std::vector<std::string>& CallLog()
{
    static std::vector<std::string> log;
    return log;
}
} // namespace

RESULT InjectedFailure(const char* call)
{
    if (g_Recording.load(std::memory_order_relaxed) && std::this_thread::get_id() == g_RecordingThread)
    {
        std::lock_guard<std::mutex> guard(g_FaultLock);
        CallLog().push_back(call);
    }
    if (g_FaultCount.load(std::memory_order_relaxed) == 0)
        return OK;
    std::lock_guard<std::mutex> guard(g_FaultLock);
    auto it = Faults().find(call);
    if (it == Faults().end())
        return OK;
    const RESULT result = it->second.result;
    if (it->second.remaining > 0 && --it->second.remaining == 0)
    {
        Faults().erase(it);
        g_FaultCount = int(Faults().size());
    }
    return result;
}
} // namespace kit

using namespace kit;

// ---------------------------------------------------------------- test interface

namespace Testing
{
void FailCall(const char* call, RESULT result) { FailCalls(call, result, -1); }

void FailCalls(const char* call, RESULT result, int count)
{
    std::lock_guard<std::mutex> guard(g_FaultLock);
    if (result == OK || count == 0)
        Faults().erase(call);
    else
        Faults()[call] = Fault{result, count};
    g_FaultCount = int(Faults().size());
}

void RecordCalls(bool record)
{
    std::lock_guard<std::mutex> guard(g_FaultLock);
    g_RecordingThread = std::this_thread::get_id();
    CallLog().clear();
    g_Recording = record;
}

std::vector<std::string> TakeCallLog()
{
    std::lock_guard<std::mutex> guard(g_FaultLock);
    std::vector<std::string> log;
    log.swap(CallLog());
    return log;
}

void ClearFailures()
{
    std::lock_guard<std::mutex> guard(g_FaultLock);
    Faults().clear();
    g_FaultCount = 0;
}

void SetDriverCount(System* system, int count) { SystemOf(system)->driverCountOverride = count; }

void RaiseDeviceListChanged(System* system) { SystemOf(system)->deviceListChanged = true; }

void SetAlsaDevices(System* system, const std::vector<std::string>* names)
{
    SystemObject* self = SystemOf(system);
    self->useCandidates = names != nullptr;
    self->candidates = names != nullptr ? *names : std::vector<std::string>();
}

bool WriterRunning(System* system) { return SystemOf(system)->writerThread.joinable(); }

RESULT Pump(System* system, unsigned frames, std::vector<float>* mixed)
{
    SystemObject* self = SystemOf(system);
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    if (mixed != nullptr)
        mixed->clear();
    self->Pump(frames, mixed);
    return OK;
}

uint64_t GetDSPClock(System* system) { return SystemOf(system)->clock.load(); }

bool OnMixerThread(System* system)
{
    SystemObject* self = SystemOf(system);
    std::lock_guard<std::mutex> guard(self->mixerLock);
    return std::this_thread::get_id() == self->mixerId;
}

void ResetMemoryCallbacks()
{
    g_Alloc = nullptr;
    g_Realloc = nullptr;
    g_Free = nullptr;
}
} // namespace Testing
} // namespace FMOD
