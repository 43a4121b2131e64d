#pragma once
// What the files of the kit's calls share (FmodSystem.cpp, FmodChannel.cpp,
// FmodChannelGroup.cpp, FmodDsp.cpp, Fmod3D.cpp, FmodReverb.cpp,
// FmodDevices.cpp, FmodHost.cpp, FmodTesting.cpp): the opening of each
// object's calls, resolving channel handles, making units and groups, the
// driver count, the memory callbacks and the vector helpers.
#include "platform/fmod/FmodInternal.h"
#include <atomic>
#include <cmath>
#include <mutex>

namespace FMOD
{
namespace kit
{
// The memory callbacks of Memory_Initialize (none: the C library's), and the
// systems alive, while which they may not change.
extern MEMORY_ALLOCCALLBACK g_Alloc;
extern MEMORY_REALLOCCALLBACK g_Realloc;
extern MEMORY_FREECALLBACK g_Free;
extern std::atomic<int> g_LiveSystems;

// The voice of a channel handle and its system; null with the error when the
// handle is not a live channel.
Voice* ResolveChannel(const Channel* channel, SystemObject** system, RESULT* result);

// A unit of the system's graph, and a group with its unit.
DspObject* MakeUnit(SystemObject* self, const char* name);
GroupObject* MakeGroup(SystemObject* self, const char* name);

// Drivers of the output: the WAV writer has its one, the no-sound output
// one; the sound card's are the devices that open.
int DriverCount(SystemObject* self);

inline float Length(const VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline VECTOR Sub(const VECTOR& a, const VECTOR& b) { return VECTOR{a.x - b.x, a.y - b.y, a.z - b.z}; }
inline float Dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline VECTOR Cross(const VECTOR& a, const VECTOR& b)
{
    return VECTOR{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
} // namespace kit
} // namespace FMOD

// The opening of the calls of each object: the injected failure, the object
// behind the handle and, but for the system's, the system's lock.
#define SYSTEM_BEGIN(name)                                                                                             \
    KIT_CALL(name);                                                                                                    \
    FMOD::kit::SystemObject* self = FMOD::kit::SystemOf(this)

#define CHANNEL_BEGIN(name)                                                                                            \
    KIT_CALL(name);                                                                                                    \
    FMOD::kit::SystemObject* system_ = nullptr;                                                                        \
    FMOD::RESULT result_ = FMOD::OK;                                                                                   \
    FMOD::kit::Voice* voice = FMOD::kit::ResolveChannel(this, &system_, &result_);                                     \
    if (voice == nullptr)                                                                                              \
        return result_;                                                                                                \
    std::lock_guard<std::recursive_mutex> guard_(system_->lock);                                                       \
    if (!voice->inUse)                                                                                                 \
        return FMOD::ERR_INVALID_HANDLE

#define GROUP_BEGIN(name)                                                                                              \
    KIT_CALL(name);                                                                                                    \
    FMOD::kit::GroupObject* self = FMOD::kit::Of(this);                                                                \
    std::lock_guard<std::recursive_mutex> guard_(self->system->lock)

#define DSP_BEGIN(name)                                                                                                \
    KIT_CALL(name);                                                                                                    \
    FMOD::kit::DspObject* self = FMOD::kit::Of(this);                                                                  \
    std::lock_guard<std::recursive_mutex> guard_(self->system->lock)
