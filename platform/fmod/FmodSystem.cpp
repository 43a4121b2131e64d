// The system object: channel handles, voices and their ends, choosing the
// audible voices, shutting down, System_Create, and the System calls of
// output, format, buffers, init, update and playing sounds and units.
// The devices, 3-D, groups and DSP units have files of their own.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
namespace kit
{
// Raised once System_Create has won a slot and lowered by System::release, so a failed creation is
// not counted.
std::atomic<int> g_LiveSystems{0};

// ---------------------------------------------------------------- handles
// Channel handles: bits 4-11 the system's slot + 1, bits 12-27 the voice
// index, bits 28-63 the voice's generation. They point at nothing; the
// channel calls decode them.
namespace
{
// The handle stores slot + 1 in eight bits, which leaves room for slots 0 to 254.
const int kMaxSystems = 255;
std::atomic<SystemObject*> g_Systems[kMaxSystems];
// Generations are cut to the 36 bits left above bit 27, so each comparison with a handle has to
// mask the voice's full counter in the same way.
const uint64_t kGenerationMask = (uint64_t(1) << 36) - 1;
} // namespace

SystemObject* SystemOf(System* system) { return static_cast<SystemObject*>(system); }

// Slot 0, voice 3, generation 2 gives 0x20003010. Storing slot + 1 keeps the value from being
// zero, so the first voice of the first system does not look like a null channel.
Channel* SystemObject::HandleOf(int index)
{
    const uint64_t value = ((voices[size_t(index)].generation & kGenerationMask) << 28) | (uint64_t(index) << 12) |
                           (uint64_t(slot + 1) << 4);
    return reinterpret_cast<Channel*>(uintptr_t(value));
}

// Turns a handle back into its voice without following it as a pointer. Each field is checked
// before it is used as an index, and the generation is compared last: a handle whose voice has
// been freed fails there even when the slot is playing something new. The result stays
// ERR_INVALID_HANDLE until all checks pass.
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

// The worker threads use this object, so they have to be joined before its members go. After an
// earlier close or release this returns at once.
SystemObject::~SystemObject() { ShutDown(); }

// Clears the slot for reuse. The links from the sound and the unit are undone first, because the
// reset wipes the pointers needed to reach them. A stream left with a raised playingChannels would
// be refused by playSound from then on. Raising the generation makes handles to the old voice stop
// resolving.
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
        // Marked under the lock before the callback runs, so a second call for this voice, even
        // one made from inside the callback, returns above and the end is reported once. The voice
        // stays in use meanwhile, so its handle still resolves in the callback.
        voice.endReported = true;
        callback = voice.callback;
        handle = HandleOf(index);
    }
    if (callback != nullptr)
        callback(handle, CHANNEL_CALLBACKTYPE_END, nullptr, nullptr);
    std::lock_guard<std::recursive_mutex> guard(lock);
    Voice& voice = voices[size_t(index)];
    // The lock was released for the callback, so the slot may hold another voice by now; it is
    // freed only if its generation still matches the handle.
    if (voice.inUse && (voice.generation & kGenerationMask) == (uint64_t(uintptr_t(handle)) >> 28))
        FreeVoice(voice);
}

void SystemObject::DeliverEnds()
{
    // Indices are gathered first and handled after the guard is gone. The mutex is recursive, so
    // EndVoiceNow releasing its own hold would not free it if this function still held one, and
    // callbacks would run locked.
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

// Ends each voice that matches any of the given objects; three nulls mean every voice in use,
// which is how ShutDown calls it. A sound also matches voices playing its direct sub-sounds,
// through their parent pointer. As in DeliverEnds, the callbacks run after the scan's lock is
// released.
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

// Takes the first free slot and never steals a playing voice, so a full table gives
// ERR_CHANNEL_ALLOC. The caller must hold the lock, as playSound and playDSP do, until the voice
// is filled in.
RESULT SystemObject::StartVoice(Voice** out, int* index)
{
    for (size_t i = 0; i < voices.size(); ++i)
        if (!voices[i].inUse)
        {
            Voice& voice = voices[i];
            // The generation is carried over the reset; losing it would let old handles to this
            // slot match again.
            const uint64_t generation = voice.generation;
            voice = Voice();
            voice.generation = generation;
            voice.inUse = true;
            voice.group = master;
            voice.startOrder = ++startCounter;
            int audible = 0;
            for (const Voice& other : voices)
                audible += other.inUse && other.audible && &other != &voice ? 1 : 0;
            // A provisional choice, so that a new voice need not wait for the next update to be
            // heard. With softwareChannels at 2 and two other voices audible it starts virtual
            // whatever its priority, and ChooseAudible ranks it properly later.
            voice.audible = audible < softwareChannels;
            *out = &voice;
            *index = int(i);
            return OK;
        }
    return ERR_CHANNEL_ALLOC;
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
        // Volumes multiply up the whole chain of groups, and one mute anywhere makes the level 0.
        // A muted voice still takes part in the ranking, so it can hold a place through its
        // priority.
        float level = voice.mute ? 0.0f : voice.volume;
        for (GroupObject* group = voice.group; group != nullptr; group = group->parent)
            level *= group->mute ? 0.0f : group->volume;
        const float blend = (voice.mode & _3D) != 0 ? Clamp(voice.panLevel, 0.0f, 1.0f) : 0.0f;
        // Blends between the flat level and the 3-D one. A level of 0.25 with panLevel 0.5 and
        // gain3D 0.4 gives 0.25 x (0.5 + 0.2) = 0.175; a voice without the 3-D mode has blend 0
        // and keeps its full level.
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
    // With softwareChannels at 2 and priorities 10, 128 and 128, the first voice is audible
    // together with the louder of the other two, or the older one if they are equally loud.
    for (size_t n = 0; n < live.size(); ++n)
        voices[size_t(live[n])].audible = int(n) < softwareChannels;
}

// Takes down what init built and leaves the object ready for another init, with its settings kept.
// It does nothing if init has not succeeded. The order matters: voices end first, while the sounds
// and units they name still exist, then the threads are joined, and only then are sounds, units,
// groups and buffers freed.
void SystemObject::ShutDown()
{
    if (!initialised)
        return;
    StopVoicesOf(nullptr, nullptr, nullptr);
    // The writer is joined before the device is closed, so the device does not disappear under a
    // running thread.
    writerQuit = true;
    if (writerThread.joinable())
        writerThread.join();
    alsa.Close();
    playingOn.clear();
    // The threads end before the records they read go.
    {
        std::lock_guard<std::mutex> guard(mixerLock);
        // Setting the flag under the mutex means a thread that tests it under the same mutex
        // cannot miss the wake-up between its test and its sleep.
        mixerQuit = true;
    }
    mixerWake.notify_all();
    if (mixerThread.joinable())
        mixerThread.join();
    {
        std::lock_guard<std::mutex> guard(workLock);
        // One flag stops both the loader and the stream thread, so both conditions are notified
        // before either join.
        workQuit = true;
    }
    workWake.notify_all();
    streamWake.notify_all();
    if (loaderThread.joinable())
        loaderThread.join();
    if (streamThread.joinable())
        streamThread.join();
    // Taking the last entry afresh each time stays correct if one release removes several sounds
    // from the list. The loop ends only because ReleaseSound takes its sound off.
    while (!sounds.empty())
        ReleaseSound(sounds.back());
    while (!dsps.empty())
    {
        DspObject* dsp = dsps.back();
        // Units made for groups and for the output are the system's own, so they are unlinked and
        // deleted here; the rest go through the ordinary release.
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
    // The master is deleted apart from the list, so it must not also be an entry of groups.
    Delete(master, MEMORY_NORMAL);
    master = nullptr;
    outputUnit = nullptr;
    wav.Close();
    voices.clear();
    voices.shrink_to_fit();
    // Assigning an empty list gives the memory back, which clear alone would not do.
    audibleOrder = Vec<int>();
    mixBuffer = decltype(mixBuffer)();
    voiceBuffer = decltype(voiceBuffer)();
    dspBuffer = decltype(dspBuffer)();
    initialised = false;
    // The quit flags must be down again before another init starts its threads, or those threads
    // would find themselves told to stop.
    mixerQuit = false;
    workQuit = false;
    writerQuit = false;
    deviceLost = false;
    lossReported = false;
    clock = 0;
}
} // namespace kit

using namespace kit;

// ---------------------------------------------------------------- free functions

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
        // Reset on each pass because a failed exchange writes the slot's current owner into it.
        // The exchange claims a slot atomically, so two threads creating systems at once cannot
        // take the same one.
        SystemObject* empty = nullptr;
        if (g_Systems[i].compare_exchange_strong(empty, made))
        {
            made->slot = i;
            break;
        }
    }
    // No slot was free: 255 systems already exist. The new object is dropped, since its channels
    // could not be given handles.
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
    // Level 0 is the one setting accepted; there is no debug output to turn on.
    return level == 0 ? OK : ERR_UNSUPPORTED;
}

// ---------------------------------------------------------------- System

RESULT System::release()
{
    SYSTEM_BEGIN("System::release");
    // Shut down while the slot is still registered, so that end callbacks fired from here can
    // still resolve their channel handles. The slot is emptied before the object is deleted, after
    // which old handles find no owner.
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
    // Autodetect is settled here, so getOutput reports the device type rather than what was asked
    // for.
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
    // Zero is kept as it is and means that init derives the count from the speaker mode. A zero
    // for input channels is replaced at once by 8. The sample format is checked but not stored, as
    // getSoftwareFormat reports float whatever was passed.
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
    // Zero is allowed and makes all voices virtual, because no rank is below it in ChooseAudible.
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
    // Together with the limit of 32 input channels this bounds each of the buffers sized in init
    // to 16384 x 32 = 524288 elements.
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
    // Sizes are taken in raw bytes only, from 1 KiB to 64 MiB. Unlike the mixing format, this may
    // be changed after init.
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
    // The four pointers change under one lock, so code that reads them under it gets a matching
    // set.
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
    // Null turns notifications off, since update tests the pointer before calling it.
    self->systemCallback = callback;
    return OK;
}

// Checks the arguments, opens the output, reserves memory, makes the master group and output unit,
// and starts the threads last. Failures up to that point leave initialised false, so the other
// calls keep treating the system as not started.
RESULT System::init(int maxchannels, INITFLAGS flags, void*)
{
    SYSTEM_BEGIN("System::init");
    if (self->initialised)
        return ERR_INITIALIZED;
    // The limit of 4095 voices keeps each index well within the 16 bits a channel handle gives it.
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
    {
        self->SayOnce(std::string("Audio output: cannot write the WAV file ") + self->wavPath + ": " +
                      std::strerror(errno));
        return ERR_OUTPUT_INIT;
    }
    // A negative driver number selects the first device.
    if (self->output == OUTPUTTYPE_DEVICE && !self->OpenDevice(size_t(std::max(self->driver, 0))))
        return ERR_OUTPUT_INIT;
    try
    {
        // The voice table gets its full size here, so starting a voice later does not move the
        // others and pointers into the table stay good until ShutDown clears it.
        self->voices.resize(size_t(maxchannels));
        self->audibleOrder.reserve(size_t(maxchannels));
        // One block has to fit the wider of the two sides: 1024 frames with 2 output and 8 input
        // channels need 8192 elements, not 2048.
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
    // The threads start once the buffers, the master group and the output unit are in place, as
    // they may run at once. Only device output gets a writer thread.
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
    // The object and its slot survive, so the same system can be initialised again; release is
    // what removes it.
    self->ShutDown();
    return OK;
}

// The regular tick for the caller's thread. Positions are computed before voices are ranked, under
// a single lock, so the ranking uses this tick's 3-D values. Device and end callbacks come
// afterwards without that lock, and a voice that has ended keeps its slot until DeliverEnds at the
// bottom.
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
        // Lowered before the callback, so a change noticed while it runs is kept for the next
        // update.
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
    // Read once, so both halves come from the same moment: 0x100000005 gives hi 1 and lo 5. Two
    // reads could straddle a carry.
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
    // Paused and virtual voices count as playing; one that has ended but awaits its callback does
    // not.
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
    // The master group exists only between init and shutdown, so a pointer obtained here must not
    // be kept past close.
    if (!self->initialised)
        return ERR_UNINITIALIZED;
    *group = self->master;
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
    // A stream has one ring and one read position, so it can feed a single voice at a time. It
    // becomes playable again when FreeVoice lowers the counter.
    if (s->openState.load() == OPENSTATE_LOADING || (s->stream && s->playingChannels > 0))
        return ERR_NOTREADY;
    if (s->openState.load() == OPENSTATE_ERROR || !s->playable)
        return ERR_FORMAT;
    Voice* voice = nullptr;
    int index = 0;
    if (RESULT result = self->StartVoice(&voice, &index))
        return result;
    // The sound's defaults are copied into the voice at the start, which lets each channel be
    // adjusted on its own.
    voice->sound = s;
    voice->frequency = s->frequency;
    voice->volume = s->volume;
    voice->pan = s->pan;
    voice->priority = s->priority;
    voice->mode = s->mode;
    voice->paused = paused;
    if (s->stream)
    {
        // Matched by the decrement in FreeVoice. The ring's lock is taken while the system lock is
        // held, so other code needing both must take them in this order.
        s->playingChannels++;
        StreamRing& ring = *s->ring;
        std::lock_guard<std::mutex> ringGuard(ring.lock);
        // A two-way loop counts as a loop as well, so it sets both flags.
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
        // Wakes whoever waits on the ring, and then the stream thread, as the ring may now be
        // empty or loop differently.
        ring.changed.notify_all();
        self->streamWake.notify_all();
    }
    *channel = self->HandleOf(index);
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
    // Units belonging to a group or to the output have a fixed place in the mix, so they cannot be
    // played as a source.
    if (unit->system != self || unit->isGroupUnit || unit->isOutputUnit)
        return ERR_INVALID_HANDLE;
    std::lock_guard<std::recursive_mutex> guard(self->lock);
    Voice* voice = nullptr;
    int index = 0;
    if (RESULT result = self->StartVoice(&voice, &index))
        return result;
    // Detached only after a voice was obtained, so a full voice table leaves the unit's
    // connections untouched.
    self->DetachDsp(unit);
    voice->dsp = unit;
    // The unit is given the mixer's own rate as its frequency, as it has no recorded rate to
    // convert from.
    voice->frequency = float(self->sampleRate.load());
    voice->paused = paused;
    voice->mode = LOOP_OFF | _2D;
    // The link back to the voice, by index; FreeVoice sets it to -1 when the voice goes.
    unit->playingVoice = index;
    *channel = self->HandleOf(index);
    return OK;
}
} // namespace FMOD
