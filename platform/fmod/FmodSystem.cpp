#include "platform/fmod/FmodInternal.h"
#include "platform/fmod/FmodTesting.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- memory
namespace
{
MEMORY_ALLOCCALLBACK g_Alloc = nullptr;
MEMORY_REALLOCCALLBACK g_Realloc = nullptr;
MEMORY_FREECALLBACK g_Free = nullptr;
std::atomic<int> g_LiveSystems{0};
} // namespace

void* Allocate(size_t size, MEMORY_TYPE type)
{
    if (size == 0)
        size = 1;
    if (g_Alloc != nullptr)
        return size > 0xFFFFFFFFu ? nullptr : g_Alloc(unsigned(size), type);
    return std::malloc(size);
}

void Free(void* pointer, MEMORY_TYPE type)
{
    if (pointer == nullptr)
        return;
    if (g_Free != nullptr)
        g_Free(pointer, type);
    else
        std::free(pointer);
}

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

// ---------------------------------------------------------------- host
namespace
{
std::mutex g_HostLock;
OUTPUTTYPE g_HostOutput = OUTPUTTYPE_DEVICE;
std::string g_HostWavPath;
double (*g_HostClock)(void*) = nullptr;
void* g_HostClockData = nullptr;
} // namespace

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
    static thread_local std::string copy;
    copy = g_HostWavPath;
    return copy.c_str();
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
    default: return 2;
    }
}

// ---------------------------------------------------------------- handles
// Channel handles: bits 4-11 the system's slot + 1, bits 12-27 the voice
// index, bits 28-63 the voice's generation. They point at nothing; the
// channel calls decode them.
namespace
{
const int kMaxSystems = 255;
std::atomic<SystemObject*> g_Systems[kMaxSystems];
const uint64_t kGenerationMask = (uint64_t(1) << 36) - 1;
} // namespace

SystemObject* SystemOf(System* system) { return static_cast<SystemObject*>(system); }

Channel* SystemObject::HandleOf(int index)
{
    const uint64_t value = ((voices[size_t(index)].generation & kGenerationMask) << 28) | (uint64_t(index) << 12) |
                           (uint64_t(slot + 1) << 4);
    return reinterpret_cast<Channel*>(uintptr_t(value));
}

namespace
{
Voice* ResolveChannel(const Channel* channel, SystemObject** system, RESULT* result)
{
    const uint64_t value = uint64_t(reinterpret_cast<uintptr_t>(channel));
    *result = ERR_INVALID_HANDLE;
    const int slot = int((value >> 4) & 0xFF) - 1;
    if (channel == nullptr || (value & 0xF) != 0 || slot < 0 || slot >= kMaxSystems)
        return nullptr;
    SystemObject* owner = g_Systems[slot].load(std::memory_order_acquire);
    if (owner == nullptr)
        return nullptr;
    const size_t index = size_t((value >> 12) & 0xFFFF);
    if (index >= owner->voices.size())
        return nullptr;
    Voice& voice = owner->voices[index];
    if (!voice.inUse || (voice.generation & kGenerationMask) != (value >> 28))
        return nullptr;
    *system = owner;
    *result = OK;
    return &voice;
}
} // namespace

Voice* SystemObject::Resolve(Channel* channel, RESULT* result)
{
    SystemObject* owner = nullptr;
    Voice* voice = ResolveChannel(channel, &owner, result);
    return owner == this ? voice : nullptr;
}

// ---------------------------------------------------------------- system

SystemObject::SystemObject()
{
    output = HostOutput();
    watchDevices = output == OUTPUTTYPE_DEVICE;
    std::strncpy(wavPath, HostWavPath(), sizeof(wavPath) - 1);
}

SystemObject::~SystemObject() { ShutDown(); }

void SystemObject::FreeVoice(Voice& voice)
{
    if (voice.sound != nullptr && voice.sound->stream)
        voice.sound->playingChannels--;
    if (voice.dsp != nullptr)
        voice.dsp->playingVoice = -1;
    const uint64_t generation = voice.generation + 1;
    voice = Voice();
    voice.generation = generation;
}

// Ends one voice now and delivers its end callback on this thread, with the
// lock released (the callback may call the kit and free its own records).
void SystemObject::EndVoiceNow(int index)
{
    CHANNEL_CALLBACK callback = nullptr;
    Channel* handle = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        Voice& voice = voices[size_t(index)];
        if (!voice.inUse || voice.endReported)
            return;
        voice.ended = true;
        voice.endReported = true;
        callback = voice.callback;
        handle = HandleOf(index);
    }
    if (callback != nullptr)
        callback(handle, CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    std::lock_guard<std::recursive_mutex> guard(lock);
    Voice& voice = voices[size_t(index)];
    if (voice.inUse && (voice.generation & kGenerationMask) == (uint64_t(uintptr_t(handle)) >> 28))
        FreeVoice(voice);
}

void SystemObject::DeliverEnds()
{
    Vec<int> ended;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (size_t i = 0; i < voices.size(); ++i)
            if (voices[i].inUse && voices[i].ended && !voices[i].endReported)
                ended.push_back(int(i));
    }
    for (int index : ended)
        EndVoiceNow(index);
}

void SystemObject::StopVoicesOf(SoundObject* sound, DspObject* dsp, GroupObject* group)
{
    Vec<int> matching;
    {
        std::lock_guard<std::recursive_mutex> guard(lock);
        for (size_t i = 0; i < voices.size(); ++i)
        {
            const Voice& voice = voices[i];
            if (!voice.inUse)
                continue;
            const bool ofSound = sound != nullptr &&
                                 (voice.sound == sound || (voice.sound != nullptr && voice.sound->parent == sound));
            if (ofSound || (dsp != nullptr && voice.dsp == dsp) || (group != nullptr && voice.group == group) ||
                (sound == nullptr && dsp == nullptr && group == nullptr))
                matching.push_back(int(i));
        }
    }
    for (int index : matching)
        EndVoiceNow(index);
}

RESULT SystemObject::StartVoice(Voice** out, int* index)
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (!voices[i].inUse)
        {
            Voice& voice = voices[i];
            const uint64_t generation = voice.generation;
            voice = Voice();
            voice.generation = generation;
            voice.inUse = true;
            voice.group = master;
            voice.startOrder = ++startCounter;
            int audible = 0;
            for (const Voice& other : voices)
                audible += other.inUse && other.audible && &other != &voice ? 1 : 0;
            voice.audible = audible < softwareChannels;
            *out = &voice;
            *index = int(i);
            return OK;
        }
    return ERR_CHANNEL_ALLOC;
}

namespace
{
float Length(const VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
VECTOR Sub(const VECTOR& a, const VECTOR& b) { return VECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
float Dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VECTOR Cross(const VECTOR& a, const VECTOR& b)
{
    return VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace

// 3-D gains, pans and doppler of every 3-D voice, on the owner's thread.
void SystemObject::Compute3D()
{
    const float speedOfSound = 340.0f * distanceFactor;
    for (size_t i = 0; i < voices.size(); ++i)
    {
        Voice& voice = voices[i];
        if (!voice.inUse || voice.ended || (voice.mode & _3D) == 0)
        {
            if (voice.inUse)
            {
                voice.gain3D = 1.0f;
                voice.pan3D = 0.0f;
                voice.azimuth3D = 0.0f;
                voice.doppler = 1.0f;
            }
            continue;
        }
        const VECTOR toSource = Sub(voice.position3D, listenerPosition);
        const float distance = Length(toSource);
        float gain = 1.0f;
        if (rolloff != nullptr)
            gain = rolloff(HandleOf(int(i)), distance);
        else
        {
            const float d = std::max(std::min(distance, voice.maxDistance), voice.minDistance);
            gain = d > voice.minDistance ? voice.minDistance / (voice.minDistance + rolloffScale * (d - voice.minDistance))
                                         : 1.0f;
        }
        if (!(gain >= 0.0f))
            gain = 0.0f;
        // The cone: full inside, the outside volume beyond, blended between.
        if (voice.coneInside < 360.0f || voice.coneOutside < 360.0f)
        {
            const float orientationLength = Length(voice.coneOrientation);
            if (orientationLength > 0.0f && distance > 0.0f)
            {
                const float cosine = -Dot(voice.coneOrientation, toSource) / (orientationLength * distance);
                const float angle = 2.0f * std::acos(Clamp(cosine, -1.0f, 1.0f)) * 57.29578f;
                float coneGain = 1.0f;
                if (angle >= voice.coneOutside)
                    coneGain = voice.coneOutsideVolume;
                else if (angle > voice.coneInside && voice.coneOutside > voice.coneInside)
                    coneGain = 1.0f + (voice.coneOutsideVolume - 1.0f) * (angle - voice.coneInside) /
                                          (voice.coneOutside - voice.coneInside);
                gain *= coneGain;
            }
        }
        voice.gain3D = gain;
        // Pan: the source's side in the listener's frame, narrowed by spread.
        float pan = 0.0f;
        voice.azimuth3D = 0.0f;
        if (distance > 0.0f)
        {
            const VECTOR right = Cross(listenerUp, listenerForward);
            const float rightLength = Length(right);
            if (rightLength > 0.0f)
                pan = Clamp(Dot(toSource, right) / (rightLength * distance), -1.0f, 1.0f);
            const float forwardLength = Length(listenerForward);
            const float side = rightLength > 0.0f ? Dot(toSource, right) / rightLength : 0.0f;
            const float ahead = forwardLength > 0.0f ? Dot(toSource, listenerForward) / forwardLength : 0.0f;
            if (side != 0.0f || ahead != 0.0f)
                voice.azimuth3D = float(std::atan2(double(side), double(ahead)) * 180.0 / 3.14159265358979);
        }
        voice.pan3D = pan * Clamp(1.0f - voice.spread / 180.0f, -1.0f, 1.0f);
        // Doppler: velocities along the line between listener and source.
        float doppler = 1.0f;
        const float scale = dopplerScale * voice.dopplerLevel;
        if (distance > 0.0f && scale != 0.0f && speedOfSound > 0.0f)
        {
            const VECTOR towardListener{-toSource.x / distance, -toSource.y / distance, -toSource.z / distance};
            const float sourceSpeed = Dot(voice.velocity3D, towardListener) * scale;
            const float listenerSpeed = -Dot(listenerVelocity, towardListener) * scale;
            const float denominator = std::max(speedOfSound - sourceSpeed, speedOfSound * 0.01f);
            doppler = std::max(speedOfSound + listenerSpeed, 0.0f) / denominator;
        }
        voice.doppler = doppler;
    }
}

// The audible voices: by priority (lower first), then audibility; the rest
// stay virtual and only advance.
void SystemObject::ChooseAudible()
{
    // The scratch list was sized at init: no allocation at each update.
    Vec<int>& live = audibleOrder;
    live.clear();
    for (size_t i = 0; i < voices.size(); ++i)
    {
        Voice& voice = voices[i];
        if (!voice.inUse || voice.ended)
            continue;
        float level = voice.mute ? 0.0f : voice.volume;
        for (GroupObject* group = voice.group; group != nullptr; group = group->parent)
            level *= group->mute ? 0.0f : group->volume;
        const float blend = (voice.mode & _3D) != 0 ? Clamp(voice.panLevel, 0.0f, 1.0f) : 0.0f;
        voice.audibility = level * ((1.0f - blend) + blend * voice.gain3D);
        live.push_back(int(i));
    }
    // Start orders are unique, so the order is total: a plain sort gives the
    // stable sort's result without the temporary buffer that one allocates.
    std::sort(live.begin(), live.end(), [&](int a, int b) {
        const Voice& x = voices[size_t(a)];
        const Voice& y = voices[size_t(b)];
        if (x.priority != y.priority)
            return x.priority < y.priority;
        if (x.audibility != y.audibility)
            return x.audibility > y.audibility;
        return x.startOrder < y.startOrder;
    });
    for (size_t n = 0; n < live.size(); ++n)
        voices[size_t(live[n])].audible = int(n) < softwareChannels;
}

void SystemObject::DetachDsp(DspObject* dsp)
{
    if (dsp->group != nullptr)
    {
        Vec<DspObject*>& chain = dsp->group->chain;
        chain.erase(std::remove(chain.begin(), chain.end(), dsp), chain.end());
        dsp->group = nullptr;
    }
    if (dsp->playingVoice >= 0)
    {
        Voice& voice = voices[size_t(dsp->playingVoice)];
        if (voice.dsp == dsp)
        {
            voice.dsp = nullptr;
            voice.ended = true;
        }
        dsp->playingVoice = -1;
    }
}

// The side connections into the unit (inputs) and from it into others
// (outputs); the chain stays.
void SystemObject::DropSideConnections(DspObject* dsp, bool inputs, bool outputs)
{
    if (inputs)
    {
        for (ConnectionObject* side : dsp->sideInputs)
            Delete(side, MEMORY_NORMAL);
        dsp->sideInputs.clear();
    }
    if (!outputs)
        return;
    for (DspObject* other : dsps)
        for (size_t i = 0; i < other->sideInputs.size();)
        {
            if (other->sideInputs[i]->input != dsp)
            {
                ++i;
                continue;
            }
            Delete(other->sideInputs[i], MEMORY_NORMAL);
            other->sideInputs.erase(other->sideInputs.begin() + long(i));
        }
}

void SystemObject::ReleaseDsp(DspObject* dsp)
{
    StopVoicesOf(nullptr, dsp, nullptr);
    {
        // Taking the lock waits for a block (and its read callbacks) in progress.
        std::lock_guard<std::recursive_mutex> guard(lock);
        DetachDsp(dsp);
        DropSideConnections(dsp, true, true);
        dsps.erase(std::remove(dsps.begin(), dsps.end(), dsp), dsps.end());
        // Channels that send into it send nowhere from now on.
        for (Voice& voice : voices)
            if (voice.reverb.ConnectionPoint == dsp)
                voice.reverb.ConnectionPoint = nullptr;
    }
    if (dsp->description.release != nullptr)
        dsp->description.release(&dsp->state);
    Delete(dsp->reverb, MEMORY_DSP_BUFFER);
    dsp->reverb = nullptr;
    Delete(dsp, MEMORY_DSP_BUFFER);
}

const std::vector<AlsaDevice>& SystemObject::Devices()
{
    if (!devicesKnown)
    {
        devices = ListAlsaDevices(useCandidates ? &candidates : nullptr);
        devicesKnown = true;
    }
    return devices;
}

// About once a second: a changed list of devices raises the device-list
// callback at this update.
void SystemObject::CheckDevices()
{
    if (!watchDevices && !useCandidates)
        return;
    const double now = HostTime();
    if (devicesKnown && now < nextDeviceCheck)
        return;
    nextDeviceCheck = now + 1.0;
    const bool known = devicesKnown;
    std::vector<AlsaDevice> found = ListAlsaDevices(useCandidates ? &candidates : nullptr);
    bool same = known && found.size() == devices.size();
    for (size_t i = 0; same && i < found.size(); ++i)
        same = found[i].name == devices[i].name && found[i].channels == devices[i].channels;
    devices = found;
    devicesKnown = true;
    if (known && !same)
        deviceListChanged = true;
}

// Feeds the card: one block of the mixer at a time, paced by the card (and
// by the clock when the device takes blocks faster than it plays them, as
// ALSA's "null" device does, or once the device is gone).
void SystemObject::WriterMain()
{
    const int channels = outputChannels.load();
    const uint32_t frames = bufferLength.load();
    std::vector<float> block(size_t(frames) * size_t(channels));
    const double blockSeconds = double(frames) / double(sampleRate.load());
    const double ahead = blockSeconds * double(std::max(bufferCount.load(), 2));
    const auto start = std::chrono::steady_clock::now();
    double written = 0.0;
    while (!writerQuit.load())
    {
        {
            std::lock_guard<std::recursive_mutex> state(lock);
            MixBlock(frames, block.data());
        }
        if (!deviceLost.load() && !alsa.Write(block.data(), frames))
            deviceLost = true;
        written += blockSeconds;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (written - elapsed > ahead)
            std::this_thread::sleep_for(std::chrono::duration<double>(written - elapsed - ahead));
    }
}

void SystemObject::ShutDown()
{
    if (!initialised)
        return;
    StopVoicesOf(nullptr, nullptr, nullptr);
    writerQuit = true;
    if (writerThread.joinable())
        writerThread.join();
    alsa.Close();
    // The threads end before the records they read go.
    {
        std::lock_guard<std::mutex> guard(mixerLock);
        mixerQuit = true;
    }
    mixerWake.notify_all();
    if (mixerThread.joinable())
        mixerThread.join();
    {
        std::lock_guard<std::mutex> guard(workLock);
        workQuit = true;
    }
    workWake.notify_all();
    streamWake.notify_all();
    if (loaderThread.joinable())
        loaderThread.join();
    if (streamThread.joinable())
        streamThread.join();
    while (!sounds.empty())
        ReleaseSound(sounds.back());
    while (!dsps.empty())
    {
        DspObject* dsp = dsps.back();
        if (dsp->isGroupUnit || dsp->isOutputUnit)
        {
            // Side connections into or out of a group's unit go with it.
            DropSideConnections(dsp, true, true);
            dsps.pop_back();
            Delete(dsp, MEMORY_DSP_BUFFER);
        }
        else
            ReleaseDsp(dsp);
    }
    for (GroupObject* group : groups)
        Delete(group, MEMORY_NORMAL);
    groups.clear();
    Delete(master, MEMORY_NORMAL);
    master = nullptr;
    outputUnit = nullptr;
    wav.Close();
    voices.clear();
    voices.shrink_to_fit();
    audibleOrder = Vec<int>();
    mixBuffer = decltype(mixBuffer)();
    voiceBuffer = decltype(voiceBuffer)();
    dspBuffer = decltype(dspBuffer)();
    initialised = false;
    mixerQuit = false;
    workQuit = false;
    writerQuit = false;
    deviceLost = false;
    clock = 0;
}
} // namespace kit

using namespace kit;

// ---------------------------------------------------------------- free functions

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree, MEMORY_TYPE)
{
    KIT_CALL("Memory_Initialize");
    if (g_LiveSystems.load() != 0)
        return ERR_INITIALIZED;
    if (poolmem != nullptr || poollen != 0)
        return ERR_UNSUPPORTED;  // our kit has no fixed pool
    if ((useralloc == nullptr) != (userfree == nullptr))
        return ERR_INVALID_PARAM;
    g_Alloc = useralloc;
    g_Realloc = userrealloc;
    g_Free = userfree;
    return OK;
}

RESULT System_Create(System** system)
{
    KIT_CALL("System_Create");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = nullptr;
    SystemObject* made = New<SystemObject>(MEMORY_NORMAL);
    if (made == nullptr)
        return ERR_MEMORY;
    for (int i = 0; i < kMaxSystems; ++i)
    {
        SystemObject* empty = nullptr;
        if (g_Systems[i].compare_exchange_strong(empty, made))
        {
            made->slot = i;
            break;
        }
    }
    if (made->slot < 0)
    {
        Delete(made, MEMORY_NORMAL);
        return ERR_MEMORY;
    }
    g_LiveSystems++;
    *system = made;
    return OK;
}

RESULT Debug_SetLevel(unsigned int level)
{
    KIT_CALL("Debug_SetLevel");
    return level == 0 ? OK : ERR_UNSUPPORTED;
}

RESULT Host_SetOutput(OUTPUTTYPE output, const char* wavPath)
{
    if (output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_WAVWRITER && output != OUTPUTTYPE_DEVICE &&
        output != OUTPUTTYPE_AUTODETECT)
        return ERR_INVALID_PARAM;
    if (output == OUTPUTTYPE_WAVWRITER && (wavPath == nullptr || *wavPath == 0))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::mutex> guard(g_HostLock);
    g_HostOutput = output == OUTPUTTYPE_AUTODETECT ? OUTPUTTYPE_DEVICE : output;
    g_HostWavPath = wavPath != nullptr ? wavPath : "";
    return OK;
}

RESULT Host_SetClock(double (*clock)(void*), void* userdata)
{
    std::lock_guard<std::mutex> guard(g_HostLock);
    g_HostClock = clock;
    g_HostClockData = userdata;
    return OK;
}

// ---------------------------------------------------------------- System

#define SYSTEM_BEGIN(name)                                                                                             \
    KIT_CALL(name);                                                                                                    \
    SystemObject* self = SystemOf(this)

RESULT System::release()
{
    SYSTEM_BEGIN("System::release");
    self->ShutDown();
    g_Systems[self->slot].store(nullptr);
    g_LiveSystems--;
    Delete(self, MEMORY_NORMAL);
    return OK;
}

RESULT System::setOutput(OUTPUTTYPE output)
{
    SYSTEM_BEGIN("System::setOutput");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_WAVWRITER && output != OUTPUTTYPE_DEVICE &&
        output != OUTPUTTYPE_AUTODETECT)
        return ERR_INVALID_PARAM;
    self->output = output == OUTPUTTYPE_AUTODETECT ? OUTPUTTYPE_DEVICE : output;
    return OK;
}

RESULT System::getOutput(OUTPUTTYPE* output)
{
    SYSTEM_BEGIN("System::getOutput");
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    *output = self->output;
    return OK;
}

namespace
{
// Drivers of the output: the WAV writer has its one, the no-sound output
// one; the sound card's are the devices that open.
int DriverCount(SystemObject* self)
{
    if (self->driverCountOverride >= 0)
        return self->driverCountOverride;
    return self->output == OUTPUTTYPE_DEVICE ? int(self->Devices().size()) : 1;
}

SPEAKERMODE ModeOfChannels(int channels)
{
    return channels >= 8 ? SPEAKERMODE_7POINT1
           : channels >= 6 ? SPEAKERMODE_5POINT1
           : channels == 5 ? SPEAKERMODE_SURROUND
           : channels == 4 ? SPEAKERMODE_QUAD
           : channels == 1 ? SPEAKERMODE_MONO
                           : SPEAKERMODE_STEREO;
}
} // namespace

RESULT System::getNumDrivers(int* count)
{
    SYSTEM_BEGIN("System::getNumDrivers");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = DriverCount(self);
    return OK;
}

RESULT System::getDriver(int* driver)
{
    SYSTEM_BEGIN("System::getDriver");
    if (driver == nullptr)
        return ERR_INVALID_PARAM;
    *driver = self->driver;
    return OK;
}

RESULT System::setDriver(int driver)
{
    SYSTEM_BEGIN("System::setDriver");
    if (driver < -1 || driver >= std::max(DriverCount(self), 1))
        return ERR_INVALID_PARAM;
    self->driver = driver < 0 ? 0 : driver;
    return OK;
}

RESULT System::getDriverCaps(int id, CAPS* caps, int* controlpaneloutputrate, SPEAKERMODE* controlpanelspeakermode)
{
    SYSTEM_BEGIN("System::getDriverCaps");
    if (id < 0 || id >= std::max(DriverCount(self), 1))
        return ERR_INVALID_PARAM;
    if (caps != nullptr)
        *caps = 0;
    if (controlpaneloutputrate != nullptr)
        *controlpaneloutputrate = 48000;
    if (controlpanelspeakermode != nullptr)
    {
        // The WAV writer's file takes any layout up to eight channels.
        const bool card = self->output == OUTPUTTYPE_DEVICE && size_t(id) < self->Devices().size();
        *controlpanelspeakermode = card ? ModeOfChannels(self->devices[size_t(id)].channels)
                                   : self->output == OUTPUTTYPE_WAVWRITER ? SPEAKERMODE_7POINT1
                                                                          : SPEAKERMODE_STEREO;
    }
    return OK;
}

RESULT System::setSpeakerMode(SPEAKERMODE mode)
{
    SYSTEM_BEGIN("System::setSpeakerMode");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (mode < SPEAKERMODE_RAW || mode > SPEAKERMODE_PROLOGIC)
        return ERR_INVALID_PARAM;
    self->speakerMode = mode;
    return OK;
}

RESULT System::getSpeakerMode(SPEAKERMODE* mode)
{
    SYSTEM_BEGIN("System::getSpeakerMode");
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = self->speakerMode;
    return OK;
}

RESULT System::setSoftwareFormat(int samplerate, SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                                 RESAMPLER resampler)
{
    SYSTEM_BEGIN("System::setSoftwareFormat");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (samplerate < 8000 || samplerate > 192000 || numoutputchannels < 0 || numoutputchannels > 8 ||
        maxinputchannels < 0 || maxinputchannels > 32 || (format != SOUND_FORMAT_NONE && format != SOUND_FORMAT_PCMFLOAT &&
                                                          format != SOUND_FORMAT_PCM16))
        return ERR_INVALID_PARAM;
    self->sampleRate = samplerate;
    self->requestedOutputChannels = numoutputchannels;
    self->maxInputChannels = maxinputchannels > 0 ? maxinputchannels : 8;
    self->resampler = resampler;
    return OK;
}

RESULT System::getSoftwareFormat(int* samplerate, SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                                 RESAMPLER* resampler, int* bits)
{
    // Reads only values fixed at init: no lock, so a DSP callback may ask.
    SYSTEM_BEGIN("System::getSoftwareFormat");
    if (samplerate != nullptr)
        *samplerate = self->sampleRate.load();
    if (format != nullptr)
        *format = SOUND_FORMAT_PCMFLOAT;
    if (numoutputchannels != nullptr)
        *numoutputchannels = self->initialised ? self->outputChannels.load()
                                               : (self->requestedOutputChannels > 0 ? self->requestedOutputChannels
                                                                                    : SpeakerChannels(self->speakerMode));
    if (maxinputchannels != nullptr)
        *maxinputchannels = self->maxInputChannels;
    if (resampler != nullptr)
        *resampler = self->resampler;
    if (bits != nullptr)
        *bits = 32;
    return OK;
}

RESULT System::setSoftwareChannels(int count)
{
    SYSTEM_BEGIN("System::setSoftwareChannels");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (count < 0 || count > 4096)
        return ERR_INVALID_PARAM;
    self->softwareChannels = count;
    return OK;
}

RESULT System::getSoftwareChannels(int* count)
{
    SYSTEM_BEGIN("System::getSoftwareChannels");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = self->softwareChannels;
    return OK;
}

RESULT System::setDSPBufferSize(unsigned int bufferlength, int numbuffers)
{
    SYSTEM_BEGIN("System::setDSPBufferSize");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (bufferlength < 16 || bufferlength > 16384 || numbuffers < 2 || numbuffers > 64)
        return ERR_INVALID_PARAM;
    self->bufferLength = bufferlength;
    self->bufferCount = numbuffers;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned int* bufferlength, int* numbuffers)
{
    SYSTEM_BEGIN("System::getDSPBufferSize");
    if (bufferlength != nullptr)
        *bufferlength = self->bufferLength.load();
    if (numbuffers != nullptr)
        *numbuffers = self->bufferCount.load();
    return OK;
}

RESULT System::setStreamBufferSize(unsigned int size, TIMEUNIT unit)
{
    SYSTEM_BEGIN("System::setStreamBufferSize");
    if (unit != TIMEUNIT_RAWBYTES || size < 1024 || size > (64u << 20))
        return ERR_INVALID_PARAM;
    self->streamBufferBytes = size;
    return OK;
}

RESULT System::setFileSystem(FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close, FILE_READCALLBACK read,
                             FILE_SEEKCALLBACK seek, FILE_ASYNCREADCALLBACK asyncread, FILE_ASYNCCANCELCALLBACK,
                             int)
{
    SYSTEM_BEGIN("System::setFileSystem");
    if (asyncread != nullptr)
        return ERR_UNSUPPORTED;
    // All four, or none (the C library's files).
    if ((open == nullptr) != (close == nullptr) || (open == nullptr) != (read == nullptr) ||
        (open == nullptr) != (seek == nullptr))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->fileOpen = open;
    self->fileClose = close;
    self->fileRead = read;
    self->fileSeek = seek;
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    SYSTEM_BEGIN("System::setCallback");
    self->systemCallback = callback;
    return OK;
}

RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    SYSTEM_BEGIN("System::set3DRolloffCallback");
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->rolloff = callback;
    return OK;
}

namespace
{
DspObject* MakeUnit(SystemObject* self, const char* name)
{
    DspObject* unit = New<DspObject>(MEMORY_DSP_BUFFER);
    if (unit == nullptr)
        return nullptr;
    unit->system = self;
    std::strncpy(unit->description.name, name, sizeof(unit->description.name) - 1);
    unit->state.instance = unit;
    // Room for a block of the widest input, and one more for side inputs.
    unit->scratch.resize(size_t(self->bufferLength.load()) *
                         size_t(std::max(self->outputChannels.load(), self->maxInputChannels)) * 2);
    self->dsps.push_back(unit);
    return unit;
}

GroupObject* MakeGroup(SystemObject* self, const char* name)
{
    GroupObject* group = New<GroupObject>(MEMORY_NORMAL);
    if (group == nullptr)
        return nullptr;
    group->system = self;
    std::strncpy(group->name, name != nullptr ? name : "", sizeof(group->name) - 1);
    group->unit = MakeUnit(self, "ChannelGroup");
    if (group->unit == nullptr)
    {
        Delete(group, MEMORY_NORMAL);
        return nullptr;
    }
    group->unit->isGroupUnit = true;
    group->unit->group = group;
    group->unit->scratch = decltype(group->unit->scratch)();
    group->buffer.resize(size_t(self->bufferLength.load()) * size_t(self->outputChannels.load()));
    return group;
}
} // namespace

RESULT System::init(int maxchannels, INITFLAGS flags, void*)
{
    SYSTEM_BEGIN("System::init");
    if (self->initialised)
        return ERR_INITIALIZED;
    if (maxchannels < 1 || maxchannels > 4095 || (flags & ~INIT_ENABLE_PROFILE) != 0)
        return ERR_INVALID_PARAM;
    if ((flags & INIT_ENABLE_PROFILE) != 0)
        return ERR_NET_SOCKET_ERROR;  // our kit has no profiler port to open
    if (self->output == OUTPUTTYPE_DEVICE && DriverCount(self) == 0)
        return ERR_OUTPUT_INIT;
    const int channels = self->requestedOutputChannels > 0 ? self->requestedOutputChannels
                                                           : SpeakerChannels(self->speakerMode);
    self->outputChannels = channels;
    self->maxVoices = maxchannels;
    if (self->output == OUTPUTTYPE_WAVWRITER && !self->wav.Open(self->wavPath, channels, self->sampleRate))
        return ERR_OUTPUT_INIT;
    if (self->output == OUTPUTTYPE_DEVICE)
    {
        const std::vector<AlsaDevice>& devices = self->Devices();
        const size_t driver = size_t(std::max(self->driver, 0));
        if (driver >= devices.size() ||
            !self->alsa.Open(devices[driver].name.c_str(), channels, self->sampleRate, self->bufferLength,
                             self->bufferCount))
            return ERR_OUTPUT_INIT;
    }
    try
    {
        self->voices.resize(size_t(maxchannels));
        self->audibleOrder.reserve(size_t(maxchannels));
        const size_t block = size_t(self->bufferLength) * size_t(std::max(channels, self->maxInputChannels));
        self->mixBuffer.resize(block);
        self->voiceBuffer.resize(block);
        self->dspBuffer.resize(block);
    }
    catch (const std::bad_alloc&)
    {
        self->wav.Close();
        self->alsa.Close();
        self->voices.clear();
        return ERR_MEMORY;
    }
    self->master = MakeGroup(self, "ChannelGroup");
    self->outputUnit = MakeUnit(self, "Output");
    if (self->master == nullptr || self->outputUnit == nullptr)
    {
        self->wav.Close();
        self->alsa.Close();
        return ERR_MEMORY;
    }
    self->outputUnit->isOutputUnit = true;
    self->outputUnit->scratch = decltype(self->outputUnit->scratch)();
    self->clock = 0;
    self->framesPlayed = 0;
    self->hostStart = HostTime();
    self->initialised = true;
    self->mixerThread = std::thread([self] { self->MixerMain(); });
    self->loaderThread = std::thread([self] { self->LoaderMain(); });
    self->streamThread = std::thread([self] { self->StreamMain(); });
    if (self->output == OUTPUTTYPE_DEVICE)
        self->writerThread = std::thread([self] { self->WriterMain(); });
    return OK;
}

RESULT System::close()
{
    SYSTEM_BEGIN("System::close");
    self->ShutDown();
    return OK;
}

RESULT System::update()
{
    SYSTEM_BEGIN("System::update");
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    self->AdvanceHostTime();
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        self->Compute3D();
        self->ChooseAudible();
    }
    self->CheckDevices();
    if (self->deviceListChanged)
    {
        self->deviceListChanged = false;
        if (self->systemCallback != nullptr)
            self->systemCallback(this, SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    }
    self->DeliverEnds();
    return OK;
}

RESULT System::getDSPClock(unsigned int* hi, unsigned int* lo)
{
    SYSTEM_BEGIN("System::getDSPClock");
    const uint64_t clock = self->clock.load();
    if (hi != nullptr)
        *hi = unsigned(clock >> 32);
    if (lo != nullptr)
        *lo = unsigned(clock);
    return OK;
}

RESULT System::getChannelsPlaying(int* channels)
{
    SYSTEM_BEGIN("System::getChannelsPlaying");
    if (channels == nullptr)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    int count = 0;
    for (const Voice& voice : self->voices)
        count += voice.inUse && !voice.ended ? 1 : 0;
    *channels = count;
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    SYSTEM_BEGIN("System::getMasterChannelGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    *group = self->master;
    return OK;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    SYSTEM_BEGIN("System::createChannelGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    GroupObject* made = MakeGroup(self, name);
    if (made == nullptr)
        return ERR_MEMORY;
    made->parent = self->master;
    self->master->children.push_back(made);
    self->groups.push_back(made);
    *group = made;
    return OK;
}

RESULT System::set3DSettings(float dopplerscale, float distancefactor, float rolloffscale)
{
    SYSTEM_BEGIN("System::set3DSettings");
    if (!(distancefactor > 0.0f) || !(dopplerscale >= 0.0f) || !(rolloffscale >= 0.0f))
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    self->dopplerScale = dopplerscale;
    self->distanceFactor = distancefactor;
    self->rolloffScale = rolloffscale;
    return OK;
}

RESULT System::get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale)
{
    SYSTEM_BEGIN("System::get3DSettings");
    if (dopplerscale != nullptr)
        *dopplerscale = self->dopplerScale;
    if (distancefactor != nullptr)
        *distancefactor = self->distanceFactor;
    if (rolloffscale != nullptr)
        *rolloffscale = self->rolloffScale;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                       const VECTOR* up)
{
    SYSTEM_BEGIN("System::set3DListenerAttributes");
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (pos != nullptr)
        self->listenerPosition = *pos;
    if (vel != nullptr)
        self->listenerVelocity = *vel;
    if (forward != nullptr)
        self->listenerForward = *forward;
    if (up != nullptr)
        self->listenerUp = *up;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* pos, VECTOR* vel, VECTOR* forward, VECTOR* up)
{
    SYSTEM_BEGIN("System::get3DListenerAttributes");
    if (listener != 0)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (pos != nullptr)
        *pos = self->listenerPosition;
    if (vel != nullptr)
        *vel = self->listenerVelocity;
    if (forward != nullptr)
        *forward = self->listenerForward;
    if (up != nullptr)
        *up = self->listenerUp;
    return OK;
}

RESULT System::playSound(CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel)
{
    SYSTEM_BEGIN("System::playSound");
    if (channel == nullptr)
        return ERR_INVALID_PARAM;
    *channel = nullptr;
    if (channelid != CHANNEL_FREE || sound == nullptr)
        return ERR_INVALID_PARAM;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    SoundObject* s = Of(sound);
    if (s->system != self)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    if (s->openState.load() == OPENSTATE_LOADING || (s->stream && s->playingChannels > 0))
        return ERR_NOTREADY;
    if (s->openState.load() == OPENSTATE_ERROR || !s->playable)
        return ERR_FORMAT;
    Voice* voice = nullptr;
    int index = 0;
    if (RESULT result = self->StartVoice(&voice, &index))
        return result;
    voice->sound = s;
    voice->frequency = s->frequency;
    voice->volume = s->volume;
    voice->pan = s->pan;
    voice->priority = s->priority;
    voice->mode = s->mode;
    voice->paused = paused;
    if (s->stream)
    {
        s->playingChannels++;
        StreamRing& ring = *s->ring;
        std::lock_guard<std::mutex> ringGuard(ring.lock);
        ring.loop = (s->mode & (LOOP_NORMAL | LOOP_BIDI)) != 0;
        ring.bidi = (s->mode & LOOP_BIDI) != 0;
        // A new play starts the sound from its beginning, forward.
        if (ring.next != 0 || ring.end != ring.begin || ring.begin != 0 || ring.backward || ring.bounce)
        {
            ring.backward = false;
            ring.bounce = false;
            ring.begin = ring.end = 0;
            ring.next = 0;
            ring.finished = false;
            ring.epoch++;
        }
        ring.changed.notify_all();
        self->streamWake.notify_all();
    }
    *channel = self->HandleOf(index);
    return OK;
}

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    SYSTEM_BEGIN("System::createDSP");
    if (dsp == nullptr || description == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    if (description->numparameters < 0 || (description->numparameters > 0 && description->paramdesc == nullptr))
        return ERR_INVALID_PARAM;
    DspObject* unit = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard(self->lock);
        unit = MakeUnit(self, "");
        if (unit == nullptr)
            return ERR_MEMORY;
        unit->description = *description;
        unit->userData = description->userdata;
        for (int i = 0; i < description->numparameters; ++i)
            unit->params.push_back(description->paramdesc[i].defaultval);
    }
    if (description->create != nullptr)
        if (RESULT result = description->create(&unit->state))
        {
            std::lock_guard<std::recursive_mutex> guard(self->lock);
            self->dsps.erase(std::remove(self->dsps.begin(), self->dsps.end(), unit), self->dsps.end());
            Delete(unit, MEMORY_DSP_BUFFER);
            return result;
        }
    *dsp = unit;
    return OK;
}

RESULT System::createDSPByType(DSP_TYPE type, DSP** dsp)
{
    SYSTEM_BEGIN("System::createDSPByType");
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    if (type != DSP_TYPE_MIXER && type != DSP_TYPE_OSCILLATOR && type != DSP_TYPE_SFXREVERB)
        return ERR_UNSUPPORTED;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    const char* name = type == DSP_TYPE_MIXER ? "Mixer" : type == DSP_TYPE_OSCILLATOR ? "Oscillator" : "SFX Reverb";
    DspObject* unit = MakeUnit(self, name);
    if (unit == nullptr)
        return ERR_MEMORY;
    unit->builtIn = type;
    if (type == DSP_TYPE_OSCILLATOR)
        unit->params.push_back(220.0f);
    if (type == DSP_TYPE_SFXREVERB)
    {
        static DSP_PARAMETERDESC parameters[4];
        static const bool described = [] {
            const struct
            {
                float min, max, defaultValue;
                const char *name, *label;
            } rows[4] = {{-10000.0f, 0.0f, 0.0f, "DryLevel", "mB"},
                         {-10000.0f, 0.0f, -10000.0f, "Room", "mB"},
                         {0.1f, 20.0f, 1.49f, "DecayTime", "s"},
                         {0.1f, 2.0f, 0.83f, "DecayHFRatio", ""}};
            for (int i = 0; i < 4; ++i)
            {
                parameters[i].min = rows[i].min;
                parameters[i].max = rows[i].max;
                parameters[i].defaultval = rows[i].defaultValue;
                std::strncpy(parameters[i].name, rows[i].name, sizeof(parameters[i].name) - 1);
                std::strncpy(parameters[i].label, rows[i].label, sizeof(parameters[i].label) - 1);
            }
            return true;
        }();
        (void)described;
        unit->description.numparameters = 4;
        unit->description.paramdesc = parameters;
        for (const DSP_PARAMETERDESC& parameter : parameters)
            unit->params.push_back(parameter.defaultval);
        unit->reverb = New<ReverbState>(MEMORY_DSP_BUFFER);
        bool made = unit->reverb != nullptr && unit->reverb->Make(self->sampleRate.load());
        if (made)
            try
            {
                unit->sends.assign(size_t(self->bufferLength.load()) * size_t(self->outputChannels.load()), 0.0f);
            }
            catch (const std::bad_alloc&)
            {
                made = false;
            }
        if (!made)
        {
            self->ReleaseDsp(unit);
            return ERR_MEMORY;
        }
    }
    *dsp = unit;
    return OK;
}

RESULT System::playDSP(CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel)
{
    SYSTEM_BEGIN("System::playDSP");
    if (channel == nullptr)
        return ERR_INVALID_PARAM;
    *channel = nullptr;
    if (channelid != CHANNEL_FREE || dsp == nullptr)
        return ERR_INVALID_PARAM;
    DspObject* unit = Of(dsp);
    if (unit->system != self || unit->isGroupUnit || unit->isOutputUnit)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    Voice* voice = nullptr;
    int index = 0;
    if (RESULT result = self->StartVoice(&voice, &index))
        return result;
    self->DetachDsp(unit);
    voice->dsp = unit;
    voice->frequency = float(self->sampleRate.load());
    voice->paused = paused;
    voice->mode = LOOP_OFF | _2D;
    unit->playingVoice = index;
    *channel = self->HandleOf(index);
    return OK;
}

// ---------------------------------------------------------------- Channel

#define CHANNEL_BEGIN(name)                                                                                            \
    KIT_CALL(name);                                                                                                    \
    SystemObject* system_ = nullptr;                                                                                   \
    RESULT result_ = OK;                                                                                               \
    Voice* voice = ResolveChannel(this, &system_, &result_);                                                           \
    if (voice == nullptr)                                                                                              \
        return result_;                                                                                                \
    std::lock_guard<std::recursive_mutex> guard_(system_->lock);                                                       \
    if (!voice->inUse)                                                                                                 \
        return ERR_INVALID_HANDLE

RESULT Channel::getSystemObject(System** system)
{
    CHANNEL_BEGIN("Channel::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = system_;
    return OK;
}

RESULT Channel::stop()
{
    KIT_CALL("Channel::stop");
    SystemObject* system = nullptr;
    RESULT result = OK;
    Voice* voice = ResolveChannel(this, &system, &result);
    if (voice == nullptr)
        return result;
    system->EndVoiceNow(int(voice - system->voices.data()));
    return OK;
}

RESULT Channel::isPlaying(bool* playing)
{
    CHANNEL_BEGIN("Channel::isPlaying");
    if (playing == nullptr)
        return ERR_INVALID_PARAM;
    *playing = !voice->ended;
    return OK;
}

RESULT Channel::isVirtual(bool* isvirtual)
{
    CHANNEL_BEGIN("Channel::isVirtual");
    if (isvirtual == nullptr)
        return ERR_INVALID_PARAM;
    *isvirtual = !voice->audible;
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    CHANNEL_BEGIN("Channel::setPaused");
    voice->paused = paused;
    if (!paused)
        voice->delayPause = 0;
    return OK;
}

RESULT Channel::getPaused(bool* paused)
{
    CHANNEL_BEGIN("Channel::getPaused");
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = voice->paused;
    return OK;
}

RESULT Channel::setVolume(float volume)
{
    CHANNEL_BEGIN("Channel::setVolume");
    if (!(volume == volume))
        return ERR_INVALID_PARAM;
    voice->volume = Clamp(volume, 0.0f, 1.0f);
    return OK;
}

RESULT Channel::getVolume(float* volume)
{
    CHANNEL_BEGIN("Channel::getVolume");
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = voice->volume;
    return OK;
}

RESULT Channel::setFrequency(float frequency)
{
    CHANNEL_BEGIN("Channel::setFrequency");
    if (!std::isfinite(frequency))
        return ERR_INVALID_PARAM;
    voice->frequency = frequency;
    // A stream turns: the ring is filled again from the frame the channel is
    // at, in the new direction.
    if (voice->sound != nullptr && voice->sound->stream && voice->sound->ring != nullptr)
    {
        StreamRing& ring = *voice->sound->ring;
        std::lock_guard<std::mutex> ringGuard(ring.lock);
        if ((frequency < 0.0f) != ring.backward)
        {
            const uint64_t t = uint64_t(voice->position);
            const uint32_t at = t >= ring.begin && t < ring.end ? ring.source[size_t(t % ring.capacity)] : ring.next;
            ring.backward = frequency < 0.0f;
            ring.begin = ring.end;
            ring.next = at;
            ring.finished = false;
            ring.epoch++;
            voice->position = double(ring.end);
            ring.changed.notify_all();
            system_->streamWake.notify_all();
        }
    }
    return OK;
}

RESULT Channel::getFrequency(float* frequency)
{
    CHANNEL_BEGIN("Channel::getFrequency");
    if (frequency == nullptr)
        return ERR_INVALID_PARAM;
    *frequency = voice->frequency;
    return OK;
}

RESULT Channel::setPan(float pan)
{
    CHANNEL_BEGIN("Channel::setPan");
    if (!(pan == pan))
        return ERR_INVALID_PARAM;
    voice->pan = Clamp(pan, -1.0f, 1.0f);
    return OK;
}

RESULT Channel::getPan(float* pan)
{
    CHANNEL_BEGIN("Channel::getPan");
    if (pan == nullptr)
        return ERR_INVALID_PARAM;
    *pan = voice->pan;
    return OK;
}

RESULT Channel::setMute(bool mute)
{
    CHANNEL_BEGIN("Channel::setMute");
    voice->mute = mute;
    return OK;
}

RESULT Channel::getMute(bool* mute)
{
    CHANNEL_BEGIN("Channel::getMute");
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    *mute = voice->mute;
    return OK;
}

RESULT Channel::setPriority(int priority)
{
    CHANNEL_BEGIN("Channel::setPriority");
    if (priority < 0 || priority > 256)
        return ERR_INVALID_PARAM;
    voice->priority = priority;
    return OK;
}

RESULT Channel::getPriority(int* priority)
{
    CHANNEL_BEGIN("Channel::getPriority");
    if (priority == nullptr)
        return ERR_INVALID_PARAM;
    *priority = voice->priority;
    return OK;
}

RESULT Channel::setDelay(DELAYTYPE type, unsigned int delayhi, unsigned int delaylo)
{
    CHANNEL_BEGIN("Channel::setDelay");
    const uint64_t value = (uint64_t(delayhi) << 32) | delaylo;
    switch (type)
    {
    case DELAYTYPE_END_MS:
        voice->endMs = delaylo;
        voice->endMsClock = delaylo == 0 ? 0
                                         : system_->clock.load() +
                                               uint64_t(double(delaylo) * 0.001 * double(system_->sampleRate.load()));
        return OK;
    case DELAYTYPE_DSPCLOCK_START: voice->delayStart = value; return OK;
    case DELAYTYPE_DSPCLOCK_END: voice->delayEnd = value; return OK;
    case DELAYTYPE_DSPCLOCK_PAUSE: voice->delayPause = value; return OK;
    default: return ERR_INVALID_PARAM;
    }
}

RESULT Channel::getDelay(DELAYTYPE type, unsigned int* delayhi, unsigned int* delaylo)
{
    CHANNEL_BEGIN("Channel::getDelay");
    uint64_t value = 0;
    switch (type)
    {
    case DELAYTYPE_END_MS: value = voice->endMs; break;
    case DELAYTYPE_DSPCLOCK_START: value = voice->delayStart; break;
    case DELAYTYPE_DSPCLOCK_END: value = voice->delayEnd; break;
    case DELAYTYPE_DSPCLOCK_PAUSE: value = voice->delayPause; break;
    default: return ERR_INVALID_PARAM;
    }
    if (delayhi != nullptr)
        *delayhi = unsigned(value >> 32);
    if (delaylo != nullptr)
        *delaylo = unsigned(value);
    return OK;
}

namespace
{
// Length of a voice's source in frames and its rate.
double SourceFrames(const Voice& voice)
{
    if (voice.sound != nullptr)
        return double(voice.sound->frames);
    return 0.0;
}
double SourceRate(const Voice& voice)
{
    if (voice.sound != nullptr)
        return double(voice.sound->frequency);
    return double(voice.frequency);
}
} // namespace

RESULT Channel::setPosition(unsigned int position, TIMEUNIT unit)
{
    CHANNEL_BEGIN("Channel::setPosition");
    if (voice->dsp != nullptr)
        return ERR_UNSUPPORTED;
    double frame = 0.0;
    if (unit == TIMEUNIT_PCM)
        frame = position;
    else if (unit == TIMEUNIT_MS)
        frame = std::floor(double(position) * 0.001 * SourceRate(*voice));
    else
        return ERR_INVALID_PARAM;
    if (frame > SourceFrames(*voice))
        return ERR_INVALID_PARAM;
    SoundObject* sound = voice->sound;
    if (sound != nullptr && sound->stream)
    {
        StreamRing& ring = *sound->ring;
        std::lock_guard<std::mutex> ringGuard(ring.lock);
        ring.begin = ring.end;
        ring.next = uint32_t(frame);
        ring.finished = false;
        ring.bounce = false;
        ring.epoch++;
        voice->position = double(ring.end);
        ring.changed.notify_all();
        system_->streamWake.notify_all();
        return OK;
    }
    voice->position = frame;
    return OK;
}

RESULT Channel::getPosition(unsigned int* position, TIMEUNIT unit)
{
    CHANNEL_BEGIN("Channel::getPosition");
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    double frame = voice->position;
    SoundObject* sound = voice->sound;
    if (sound != nullptr && sound->stream)
    {
        StreamRing& ring = *sound->ring;
        std::lock_guard<std::mutex> ringGuard(ring.lock);
        const uint64_t t = uint64_t(voice->position);
        frame = t >= ring.begin && t < ring.end ? double(ring.source[size_t(t % ring.capacity)]) : double(ring.next);
    }
    if (unit == TIMEUNIT_PCM)
        *position = unsigned(std::min(frame, 4294967295.0));
    else if (unit == TIMEUNIT_MS)
    {
        const double rate = SourceRate(*voice);
        *position = rate > 0.0 ? unsigned(std::min(frame * 1000.0 / rate, 4294967295.0)) : 0u;
    }
    else
        return ERR_INVALID_PARAM;
    return OK;
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    CHANNEL_BEGIN("Channel::setChannelGroup");
    GroupObject* target = group != nullptr ? Of(group) : system_->master;
    if (target->system != system_)
        return ERR_INVALID_HANDLE;
    voice->group = target;
    return OK;
}

RESULT Channel::getChannelGroup(ChannelGroup** group)
{
    CHANNEL_BEGIN("Channel::getChannelGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = voice->group;
    return OK;
}

RESULT Channel::setCallback(CHANNEL_CALLBACK callback)
{
    CHANNEL_BEGIN("Channel::setCallback");
    voice->callback = callback;
    return OK;
}

RESULT Channel::setUserData(void* userdata)
{
    CHANNEL_BEGIN("Channel::setUserData");
    voice->userData = userdata;
    return OK;
}

RESULT Channel::getUserData(void** userdata)
{
    CHANNEL_BEGIN("Channel::getUserData");
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = voice->userData;
    return OK;
}

RESULT Channel::setMode(MODE mode)
{
    CHANNEL_BEGIN("Channel::setMode");
    const MODE loops = LOOP_OFF | LOOP_NORMAL | LOOP_BIDI;
    const MODE dimensions = _2D | _3D;
    if ((mode & ~(loops | dimensions | HARDWARE | SOFTWARE)) != 0)
        return ERR_INVALID_PARAM;
    const MODE loop = mode & loops;
    if ((loop & (loop - 1)) != 0)
        return ERR_INVALID_PARAM;
    MODE next = voice->mode;
    if (loop != 0)
        next = (next & ~loops) | loop;
    if ((mode & dimensions) != 0)
        next = (next & ~dimensions) | (mode & dimensions);
    voice->mode = next;
    if (voice->sound != nullptr && voice->sound->stream)
    {
        std::lock_guard<std::mutex> ringGuard(voice->sound->ring->lock);
        voice->sound->ring->loop = (next & (LOOP_NORMAL | LOOP_BIDI)) != 0;
        voice->sound->ring->bidi = (next & LOOP_BIDI) != 0;
    }
    return OK;
}

RESULT Channel::getMode(MODE* mode)
{
    CHANNEL_BEGIN("Channel::getMode");
    if (mode == nullptr)
        return ERR_INVALID_PARAM;
    *mode = voice->mode;
    return OK;
}

RESULT Channel::setLoopCount(int loopcount)
{
    CHANNEL_BEGIN("Channel::setLoopCount");
    if (loopcount < -1)
        return ERR_INVALID_PARAM;
    voice->loopCount = loopcount;
    return OK;
}

RESULT Channel::getCurrentSound(Sound** sound)
{
    CHANNEL_BEGIN("Channel::getCurrentSound");
    if (sound == nullptr)
        return ERR_INVALID_PARAM;
    *sound = voice->sound;
    return OK;
}

RESULT Channel::getIndex(int* index)
{
    CHANNEL_BEGIN("Channel::getIndex");
    if (index == nullptr)
        return ERR_INVALID_PARAM;
    *index = int(voice - system_->voices.data());
    return OK;
}

RESULT Channel::set3DAttributes(const VECTOR* pos, const VECTOR* vel)
{
    CHANNEL_BEGIN("Channel::set3DAttributes");
    if (pos != nullptr)
        voice->position3D = *pos;
    if (vel != nullptr)
        voice->velocity3D = *vel;
    return OK;
}

RESULT Channel::get3DAttributes(VECTOR* pos, VECTOR* vel)
{
    CHANNEL_BEGIN("Channel::get3DAttributes");
    if (pos != nullptr)
        *pos = voice->position3D;
    if (vel != nullptr)
        *vel = voice->velocity3D;
    return OK;
}

RESULT Channel::set3DMinMaxDistance(float mindistance, float maxdistance)
{
    CHANNEL_BEGIN("Channel::set3DMinMaxDistance");
    if (!(mindistance >= 0.0f) || !(maxdistance >= 0.0f))
        return ERR_INVALID_PARAM;
    voice->minDistance = mindistance;
    voice->maxDistance = maxdistance;  // kept as given, even below the minimum
    return OK;
}

RESULT Channel::get3DMinMaxDistance(float* mindistance, float* maxdistance)
{
    CHANNEL_BEGIN("Channel::get3DMinMaxDistance");
    if (mindistance != nullptr)
        *mindistance = voice->minDistance;
    if (maxdistance != nullptr)
        *maxdistance = voice->maxDistance;
    return OK;
}

RESULT Channel::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    CHANNEL_BEGIN("Channel::set3DConeSettings");
    if (!(insideconeangle >= 0.0f) || !(outsideconeangle >= 0.0f) || !(outsidevolume >= 0.0f))
        return ERR_INVALID_PARAM;
    voice->coneInside = std::min(insideconeangle, 360.0f);
    voice->coneOutside = std::min(std::max(outsideconeangle, voice->coneInside), 360.0f);
    voice->coneOutsideVolume = std::min(outsidevolume, 1.0f);
    return OK;
}

RESULT Channel::set3DConeOrientation(const VECTOR* orientation)
{
    CHANNEL_BEGIN("Channel::set3DConeOrientation");
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    voice->coneOrientation = *orientation;
    return OK;
}

RESULT Channel::get3DConeOrientation(VECTOR* orientation)
{
    CHANNEL_BEGIN("Channel::get3DConeOrientation");
    if (orientation == nullptr)
        return ERR_INVALID_PARAM;
    *orientation = voice->coneOrientation;
    return OK;
}

RESULT Channel::set3DDopplerLevel(float level)
{
    CHANNEL_BEGIN("Channel::set3DDopplerLevel");
    if (!(level >= 0.0f))
        return ERR_INVALID_PARAM;
    voice->dopplerLevel = std::min(level, 5.0f);
    return OK;
}

RESULT Channel::get3DDopplerLevel(float* level)
{
    CHANNEL_BEGIN("Channel::get3DDopplerLevel");
    if (level == nullptr)
        return ERR_INVALID_PARAM;
    *level = voice->dopplerLevel;
    return OK;
}

RESULT Channel::set3DPanLevel(float level)
{
    CHANNEL_BEGIN("Channel::set3DPanLevel");
    if (!(level >= 0.0f && level <= 1.0f))
        return ERR_INVALID_PARAM;
    voice->panLevel = level;
    return OK;
}

RESULT Channel::get3DPanLevel(float* level)
{
    CHANNEL_BEGIN("Channel::get3DPanLevel");
    if (level == nullptr)
        return ERR_INVALID_PARAM;
    *level = voice->panLevel;
    return OK;
}

RESULT Channel::set3DSpread(float angle)
{
    CHANNEL_BEGIN("Channel::set3DSpread");
    if (!(angle >= 0.0f && angle <= 360.0f))
        return ERR_INVALID_PARAM;
    voice->spread = angle;
    return OK;
}

RESULT Channel::get3DSpread(float* angle)
{
    CHANNEL_BEGIN("Channel::get3DSpread");
    if (angle == nullptr)
        return ERR_INVALID_PARAM;
    *angle = voice->spread;
    return OK;
}

RESULT Channel::setReverbProperties(const REVERB_CHANNELPROPERTIES* properties)
{
    CHANNEL_BEGIN("Channel::setReverbProperties");
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    // The send goes into a reverb unit of this system, or nowhere.
    if (properties->ConnectionPoint != nullptr)
    {
        DspObject* unit = Of(properties->ConnectionPoint);
        if (std::find(system_->dsps.begin(), system_->dsps.end(), unit) == system_->dsps.end() ||
            unit->builtIn != DSP_TYPE_SFXREVERB)
            return ERR_INVALID_PARAM;
    }
    voice->reverb = *properties;
    voice->reverb.Direct = std::max(-10000, std::min(voice->reverb.Direct, 1000));
    voice->reverb.Room = std::max(-10000, std::min(voice->reverb.Room, 1000));
    return OK;
}

RESULT Channel::getReverbProperties(REVERB_CHANNELPROPERTIES* properties)
{
    CHANNEL_BEGIN("Channel::getReverbProperties");
    if (properties == nullptr)
        return ERR_INVALID_PARAM;
    *properties = voice->reverb;
    return OK;
}

RESULT Channel::getAudibility(float* audibility)
{
    CHANNEL_BEGIN("Channel::getAudibility");
    if (audibility == nullptr)
        return ERR_INVALID_PARAM;
    *audibility = voice->audibility;
    return OK;
}

// ---------------------------------------------------------------- ChannelGroup

#define GROUP_BEGIN(name)                                                                                              \
    KIT_CALL(name);                                                                                                    \
    GroupObject* self = Of(this);                                                                                      \
    std::lock_guard<std::recursive_mutex> guard_(self->system->lock)

RESULT ChannelGroup::release()
{
    KIT_CALL("ChannelGroup::release");
    GroupObject* self = Of(this);
    SystemObject* system = self->system;
    if (self == system->master)
        return ERR_INVALID_PARAM;
    std::lock_guard<std::recursive_mutex> guard(system->lock);
    GroupObject* parent = self->parent != nullptr ? self->parent : system->master;
    for (GroupObject* child : self->children)
    {
        child->parent = parent;
        parent->children.push_back(child);
    }
    if (self->parent != nullptr)
    {
        Vec<GroupObject*>& siblings = self->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), self), siblings.end());
    }
    for (Voice& voice : system->voices)
        if (voice.inUse && voice.group == self)
            voice.group = parent;
    // Units of its chain leave the mix; they stay alive for their owners.
    for (DspObject* dsp : self->chain)
        dsp->group = nullptr;
    // Side connections into or out of the group's unit end with it, so no
    // other unit keeps a connection to a freed unit.
    system->DropSideConnections(self->unit, true, true);
    Vec<DspObject*>& dsps = system->dsps;
    dsps.erase(std::remove(dsps.begin(), dsps.end(), self->unit), dsps.end());
    Delete(self->unit, MEMORY_DSP_BUFFER);
    Vec<GroupObject*>& groups = system->groups;
    groups.erase(std::remove(groups.begin(), groups.end(), self), groups.end());
    Delete(self, MEMORY_NORMAL);
    return OK;
}

RESULT ChannelGroup::getSystemObject(System** system)
{
    GROUP_BEGIN("ChannelGroup::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = self->system;
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* group)
{
    GROUP_BEGIN("ChannelGroup::addGroup");
    GroupObject* child = group != nullptr ? Of(group) : nullptr;
    if (child == nullptr || child == self || child == self->system->master || child->system != self->system)
        return ERR_INVALID_PARAM;
    for (GroupObject* up = self->parent; up != nullptr; up = up->parent)
        if (up == child)
            return ERR_INVALID_PARAM;
    if (child->parent != nullptr)
    {
        Vec<GroupObject*>& siblings = child->parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    child->parent = self;
    self->children.push_back(child);
    return OK;
}

RESULT ChannelGroup::getNumGroups(int* count)
{
    GROUP_BEGIN("ChannelGroup::getNumGroups");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(self->children.size());
    return OK;
}

RESULT ChannelGroup::getGroup(int index, ChannelGroup** group)
{
    GROUP_BEGIN("ChannelGroup::getGroup");
    if (group == nullptr || index < 0 || size_t(index) >= self->children.size())
        return ERR_INVALID_PARAM;
    *group = self->children[size_t(index)];
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** group)
{
    GROUP_BEGIN("ChannelGroup::getParentGroup");
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = self->parent;
    return OK;
}

RESULT ChannelGroup::getName(char* name, int namelen)
{
    GROUP_BEGIN("ChannelGroup::getName");
    if (name == nullptr || namelen < 1)
        return ERR_INVALID_PARAM;
    std::strncpy(name, self->name, size_t(namelen) - 1);
    name[namelen - 1] = 0;
    return OK;
}

RESULT ChannelGroup::setVolume(float volume)
{
    GROUP_BEGIN("ChannelGroup::setVolume");
    if (!(volume >= 0.0f))
        return ERR_INVALID_PARAM;
    self->volume = volume;
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume)
{
    GROUP_BEGIN("ChannelGroup::getVolume");
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = self->volume;
    return OK;
}

RESULT ChannelGroup::setPitch(float pitch)
{
    GROUP_BEGIN("ChannelGroup::setPitch");
    if (!(pitch >= 0.0f) || !std::isfinite(pitch))
        return ERR_INVALID_PARAM;
    self->pitch = pitch;
    return OK;
}

RESULT ChannelGroup::setMixerGain(float gain)
{
    GROUP_BEGIN("ChannelGroup::setMixerGain");
    if (!(gain >= 0.0f) || !std::isfinite(gain))
        return ERR_INVALID_PARAM;
    self->mixerGain = gain;
    return OK;
}

RESULT ChannelGroup::getMixerGain(float* gain)
{
    GROUP_BEGIN("ChannelGroup::getMixerGain");
    if (gain == nullptr)
        return ERR_INVALID_PARAM;
    *gain = self->mixerGain;
    return OK;
}

RESULT ChannelGroup::getPitch(float* pitch)
{
    GROUP_BEGIN("ChannelGroup::getPitch");
    if (pitch == nullptr)
        return ERR_INVALID_PARAM;
    *pitch = self->pitch;
    return OK;
}

RESULT ChannelGroup::setMute(bool mute)
{
    GROUP_BEGIN("ChannelGroup::setMute");
    self->mute = mute;
    return OK;
}

RESULT ChannelGroup::getMute(bool* mute)
{
    GROUP_BEGIN("ChannelGroup::getMute");
    if (mute == nullptr)
        return ERR_INVALID_PARAM;
    *mute = self->mute;
    return OK;
}

RESULT ChannelGroup::setPaused(bool paused)
{
    GROUP_BEGIN("ChannelGroup::setPaused");
    self->paused = paused;
    return OK;
}

RESULT ChannelGroup::getPaused(bool* paused)
{
    GROUP_BEGIN("ChannelGroup::getPaused");
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = self->paused;
    return OK;
}

RESULT ChannelGroup::stop()
{
    KIT_CALL("ChannelGroup::stop");
    GroupObject* self = Of(this);
    // Every channel of the group and of the groups below it.
    Vec<GroupObject*> tree;
    tree.push_back(self);
    {
        std::lock_guard<std::recursive_mutex> guard(self->system->lock);
        for (size_t i = 0; i < tree.size(); ++i)
            for (GroupObject* child : tree[i]->children)
                tree.push_back(child);
    }
    for (GroupObject* group : tree)
        self->system->StopVoicesOf(nullptr, nullptr, group);
    return OK;
}

RESULT ChannelGroup::addDSP(DSP* dsp, DSPConnection** connection)
{
    GROUP_BEGIN("ChannelGroup::addDSP");
    if (connection != nullptr)
        *connection = nullptr;
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    DspObject* unit = Of(dsp);
    if (unit->system != self->system || unit->isGroupUnit || unit->isOutputUnit)
        return ERR_INVALID_HANDLE;
    self->system->DetachDsp(unit);
    self->chain.insert(self->chain.begin(), unit);
    unit->group = self;
    return OK;
}

RESULT ChannelGroup::getDSPHead(DSP** dsp)
{
    GROUP_BEGIN("ChannelGroup::getDSPHead");
    if (dsp == nullptr)
        return ERR_INVALID_PARAM;
    *dsp = self->chain.empty() ? self->unit : self->chain.front();
    return OK;
}

RESULT ChannelGroup::getNumChannels(int* count)
{
    GROUP_BEGIN("ChannelGroup::getNumChannels");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    int n = 0;
    for (const Voice& voice : self->system->voices)
        n += voice.inUse && voice.group == self ? 1 : 0;
    *count = n;
    return OK;
}

RESULT ChannelGroup::getChannel(int index, Channel** channel)
{
    GROUP_BEGIN("ChannelGroup::getChannel");
    if (channel == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    int n = 0;
    for (size_t i = 0; i < self->system->voices.size(); ++i)
        if (self->system->voices[i].inUse && self->system->voices[i].group == self && n++ == index)
        {
            *channel = self->system->HandleOf(int(i));
            return OK;
        }
    return ERR_INVALID_PARAM;
}

// ---------------------------------------------------------------- DSP

#define DSP_BEGIN(name)                                                                                                \
    KIT_CALL(name);                                                                                                    \
    DspObject* self = Of(this);                                                                                        \
    std::lock_guard<std::recursive_mutex> guard_(self->system->lock)

RESULT DSP::release()
{
    KIT_CALL("DSP::release");
    DspObject* self = Of(this);
    if (self->isGroupUnit || self->isOutputUnit)
        return ERR_INVALID_PARAM;
    self->system->ReleaseDsp(self);
    return OK;
}

RESULT DSP::getSystemObject(System** system)
{
    KIT_CALL("DSP::getSystemObject");
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = Of(this)->system;
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    DSP_BEGIN("DSP::setBypass");
    self->bypass = bypass;
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    DSP_BEGIN("DSP::getBypass");
    if (bypass == nullptr)
        return ERR_INVALID_PARAM;
    *bypass = self->bypass;
    return OK;
}

RESULT DSP::setActive(bool active)
{
    DSP_BEGIN("DSP::setActive");
    self->active = active;
    return OK;
}

RESULT DSP::getActive(bool* active)
{
    DSP_BEGIN("DSP::getActive");
    if (active == nullptr)
        return ERR_INVALID_PARAM;
    *active = self->active;
    return OK;
}

RESULT DSP::reset()
{
    DSP_BEGIN("DSP::reset");
    self->phase = 0.0;
    if (self->reverb != nullptr)
    {
        // The room falls silent at once (under the lock the mixer takes per
        // block).
        ReverbState& reverb = *self->reverb;
        std::fill(reverb.samples.begin(), reverb.samples.end(), 0.0f);
        for (auto& lines : reverb.combs)
            for (ReverbState::Line& line : lines)
                line.low = 0.0f;
    }
    return self->description.reset != nullptr ? self->description.reset(&self->state) : OK;
}

RESULT DSP::remove()
{
    DSP_BEGIN("DSP::remove");
    if (self->isGroupUnit || self->isOutputUnit)
        return ERR_INVALID_PARAM;
    self->system->DetachDsp(self);
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    DSP_BEGIN("DSP::setParameter");
    if (index < 0 || size_t(index) >= self->params.size())
        return ERR_INVALID_PARAM;
    if (self->description.numparameters > 0)
    {
        const DSP_PARAMETERDESC& desc = self->description.paramdesc[index];
        value = Clamp(value, desc.min, desc.max);
    }
    self->params[size_t(index)] = value;
    return self->description.setparameter != nullptr ? self->description.setparameter(&self->state, index, value) : OK;
}

RESULT DSP::getParameter(int index, float* value, char* valuestr, int valuestrlen)
{
    DSP_BEGIN("DSP::getParameter");
    if (index < 0 || size_t(index) >= self->params.size())
        return ERR_INVALID_PARAM;
    float v = self->params[size_t(index)];
    char text[32] = {};
    if (self->description.getparameter != nullptr)
        if (RESULT result = self->description.getparameter(&self->state, index, &v, text))
            return result;
    if (value != nullptr)
        *value = v;
    if (valuestr != nullptr && valuestrlen > 0)
    {
        if (text[0] == 0)
            std::snprintf(text, sizeof(text), "%.2f", double(v));
        std::strncpy(valuestr, text, size_t(valuestrlen) - 1);
        valuestr[valuestrlen - 1] = 0;
    }
    return OK;
}

RESULT DSP::getNumParameters(int* count)
{
    DSP_BEGIN("DSP::getNumParameters");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    *count = int(self->params.size());
    return OK;
}

RESULT DSP::getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight)
{
    DSP_BEGIN("DSP::getInfo");
    if (name != nullptr)
    {
        std::memcpy(name, self->description.name, 32);
        name[31] = 0;
    }
    if (version != nullptr)
        *version = self->description.version;
    if (channels != nullptr)
        *channels = self->description.channels;
    if (configwidth != nullptr)
        *configwidth = 0;
    if (configheight != nullptr)
        *configheight = 0;
    return OK;
}

namespace
{
// The chain order: a group's chain units from its head down, then its own
// unit; the input of a group's own unit is nothing, the output of a group's
// head is its parent's own unit (the system's output unit for the master).
DspObject* ChainInput(DspObject* unit)
{
    GroupObject* group = unit->group;
    if (group == nullptr || unit->isGroupUnit)
        return nullptr;
    for (size_t i = 0; i < group->chain.size(); ++i)
        if (group->chain[i] == unit)
            return i + 1 < group->chain.size() ? group->chain[i + 1] : group->unit;
    return nullptr;
}

DspObject* ChainOutput(DspObject* unit)
{
    GroupObject* group = unit->group;
    if (group == nullptr)
        return nullptr;
    if (unit->isGroupUnit && !group->chain.empty())
        return group->chain.back();
    for (size_t i = 0; i < group->chain.size(); ++i)
        if (group->chain[i] == unit && i > 0)
            return group->chain[i - 1];
    // The head of the group.
    return group->parent != nullptr ? group->parent->unit : group->system->outputUnit;
}
} // namespace

RESULT DSP::getNumInputs(int* count)
{
    DSP_BEGIN("DSP::getNumInputs");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    int n = int(self->sideInputs.size());
    if (self->isOutputUnit)
        n += 1;
    else if (self->isGroupUnit)
        n += int(self->group->children.size());
    else
        n += ChainInput(self) != nullptr ? 1 : 0;
    *count = n;
    return OK;
}

RESULT DSP::getNumOutputs(int* count)
{
    DSP_BEGIN("DSP::getNumOutputs");
    if (count == nullptr)
        return ERR_INVALID_PARAM;
    int n = ChainOutput(self) != nullptr ? 1 : 0;
    for (DspObject* other : self->system->dsps)
        for (ConnectionObject* connection : other->sideInputs)
            n += connection->input == self ? 1 : 0;
    *count = n;
    return OK;
}

RESULT DSP::getInput(int index, DSP** input, DSPConnection** connection)
{
    DSP_BEGIN("DSP::getInput");
    if (input == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    if (connection != nullptr)
        *connection = nullptr;
    Vec<DspObject*> inputs;
    if (self->isOutputUnit)
    {
        GroupObject* master = self->system->master;
        inputs.push_back(master->chain.empty() ? master->unit : master->chain.front());
    }
    else if (self->isGroupUnit)
        for (GroupObject* child : self->group->children)
            inputs.push_back(child->chain.empty() ? child->unit : child->chain.front());
    else if (DspObject* chained = ChainInput(self))
        inputs.push_back(chained);
    const size_t mainInputs = inputs.size();
    for (ConnectionObject* side : self->sideInputs)
        inputs.push_back(side->input);
    if (size_t(index) >= inputs.size())
        return ERR_INVALID_PARAM;
    *input = inputs[size_t(index)];
    if (connection != nullptr && size_t(index) >= mainInputs)
        *connection = self->sideInputs[size_t(index) - mainInputs];
    return OK;
}

RESULT DSP::getOutput(int index, DSP** output, DSPConnection** connection)
{
    DSP_BEGIN("DSP::getOutput");
    if (output == nullptr || index < 0)
        return ERR_INVALID_PARAM;
    if (connection != nullptr)
        *connection = nullptr;
    int n = 0;
    if (DspObject* chained = ChainOutput(self))
        if (n++ == index)
        {
            *output = chained;
            // Units in a chain hand out their chain connection; a group's own
            // unit feeds its chain (or its parent) at the group's volume.
            if (connection != nullptr && !self->isGroupUnit && self->group != nullptr)
            {
                self->chainOutput.input = self;
                self->chainOutput.output = chained;
                *connection = &self->chainOutput;
            }
            return OK;
        }
    for (DspObject* other : self->system->dsps)
        for (ConnectionObject* side : other->sideInputs)
            if (side->input == self && n++ == index)
            {
                *output = other;
                if (connection != nullptr)
                    *connection = side;
                return OK;
            }
    return ERR_INVALID_PARAM;
}

RESULT DSP::addInput(DSP* input, DSPConnection** connection)
{
    DSP_BEGIN("DSP::addInput");
    if (connection != nullptr)
        *connection = nullptr;
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    DspObject* source = Of(input);
    if (source == self || source->system != self->system || source->isOutputUnit)
        return ERR_DSP_CONNECTION;
    // A side input is processed on its own (from silence, or its group's
    // signal for a group unit); it must not already lead to this unit.
    for (ConnectionObject* side : source->sideInputs)
        if (side->input == self)
            return ERR_DSP_CONNECTION;
    ConnectionObject* made = New<ConnectionObject>(MEMORY_NORMAL);
    if (made == nullptr)
        return ERR_MEMORY;
    made->input = source;
    made->output = self;
    self->sideInputs.push_back(made);
    source->feedsSide = true;
    if (connection != nullptr)
        *connection = made;
    return OK;
}

RESULT DSP::disconnectAll(bool inputs, bool outputs)
{
    DSP_BEGIN("DSP::disconnectAll");
    self->system->DropSideConnections(self, inputs, outputs);
    return OK;
}

RESULT DSP::setUserData(void* userdata)
{
    // No lock: read callbacks on the mixer thread use it while it mixes.
    KIT_CALL("DSP::setUserData");
    Of(this)->userData = userdata;
    return OK;
}

RESULT DSP::getUserData(void** userdata)
{
    KIT_CALL("DSP::getUserData");
    if (userdata == nullptr)
        return ERR_INVALID_PARAM;
    *userdata = Of(this)->userData;
    return OK;
}

// ---------------------------------------------------------------- DSPConnection

RESULT DSPConnection::setMix(float volume)
{
    KIT_CALL("DSPConnection::setMix");
    if (!(volume >= 0.0f))
        return ERR_INVALID_PARAM;
    ConnectionObject* self = Of(this);
    std::lock_guard<std::recursive_mutex> guard(self->output->system->lock);
    self->mix = volume;
    return OK;
}

RESULT DSPConnection::getMix(float* volume)
{
    KIT_CALL("DSPConnection::getMix");
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = Of(this)->mix;
    return OK;
}

RESULT DSPConnection::getInput(DSP** input)
{
    KIT_CALL("DSPConnection::getInput");
    if (input == nullptr)
        return ERR_INVALID_PARAM;
    *input = Of(this)->input;
    return OK;
}

RESULT DSPConnection::getOutput(DSP** output)
{
    KIT_CALL("DSPConnection::getOutput");
    if (output == nullptr)
        return ERR_INVALID_PARAM;
    *output = Of(this)->output;
    return OK;
}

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
