#pragma once
// The kit's inner records behind the public handles of Fmod.h.
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodAlsa.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodSoundBank.h"
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace FMOD
{
namespace kit
{
// ---------------------------------------------------------------- memory
// Every allocation of the kit goes through the memory callbacks with its type.
void* Allocate(size_t size, MEMORY_TYPE type);
void Free(void* pointer, MEMORY_TYPE type);

template <class T, MEMORY_TYPE Type = MEMORY_NORMAL>
struct Allocator
{
    typedef T value_type;
    Allocator() = default;
    template <class U>
    Allocator(const Allocator<U, Type>&)
    {
    }
    T* allocate(size_t n)
    {
        void* p = Allocate(n * sizeof(T), Type);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { Free(p, Type); }
    template <class U>
    struct rebind
    {
        typedef Allocator<U, Type> other;
    };
    bool operator==(const Allocator&) const { return true; }
    bool operator!=(const Allocator&) const { return false; }
};
template <class T, MEMORY_TYPE Type = MEMORY_NORMAL>
using Vec = std::vector<T, Allocator<T, Type>>;

// Objects of the kit: nullptr when the allocation callback refuses.
template <class T, class... A>
T* New(MEMORY_TYPE type, A&&... args)
{
    void* p = Allocate(sizeof(T), type);
    return p != nullptr ? new (p) T(static_cast<A&&>(args)...) : nullptr;
}
template <class T>
void Delete(T* object, MEMORY_TYPE type)
{
    if (object == nullptr)
        return;
    object->~T();
    Free(object, type);
}

// ---------------------------------------------------------------- test faults
// A call made to fail through the test interface answers that result.
RESULT InjectedFailure(const char* call);
#define KIT_CALL(name)                                                                                                 \
    do                                                                                                                 \
    {                                                                                                                  \
        if (RESULT injected_ = ::FMOD::kit::InjectedFailure(name))                                                     \
            return injected_;                                                                                          \
    } while (0)

struct SystemObject;
struct SoundObject;
struct GroupObject;
struct DspObject;

// ---------------------------------------------------------------- files
// A byte source for a sound: the user callbacks of the extended info, the
// system's file callbacks, the C library's files, or memory. Shared by a
// container and its sub-sounds; reads are serialised.
struct Reader
{
    ~Reader();
    RESULT Open(const char* name, MODE mode, const CREATESOUNDEXINFO* exinfo, const SystemObject& system);
    // Reads exactly count bytes at the offset (relative to the data start).
    RESULT ReadAt(uint64_t offset, void* buffer, size_t count);
    // Reads up to count bytes: got is short at the end of what the file has
    // (a download read as far as it came); other failures are answered.
    RESULT ReadSome(uint64_t offset, void* buffer, size_t count, size_t* got);
    uint64_t Size() const { return size; }

    std::mutex lock;
    FILE_OPENCALLBACK open = nullptr;
    FILE_CLOSECALLBACK close = nullptr;
    FILE_READCALLBACK read = nullptr;
    FILE_SEEKCALLBACK seek = nullptr;
    void* handle = nullptr;
    void* userdata = nullptr;
    FILE* file = nullptr;
    const uint8_t* memory = nullptr;
    bool opened = false;
    uint64_t base = 0;  // the data's offset in the file
    uint64_t size = 0;  // bytes of data from the base
    uint64_t cursor = UINT64_MAX;
};

// ---------------------------------------------------------------- sounds
struct StreamRing
{
    Vec<float, MEMORY_STREAM_DECODE> samples;  // capacity x channels
    Vec<uint32_t, MEMORY_STREAM_DECODE> source; // the source frame of each ring frame
    Vec<uint8_t, MEMORY_STREAM_FILE> fileBuffer;
    uint32_t capacity = 0;
    uint64_t begin = 0;   // timeline frame held at the ring's oldest slot
    uint64_t end = 0;     // one past the newest decoded timeline frame
    uint32_t next = 0;    // next source frame to decode
    bool finished = false;  // the source ended without looping
    bool failed = false;
    bool loop = false;
    // Filled from the back: the channel plays the stream at a negative pitch.
    bool backward = false;
    // A bidirectional loop, and its phase: the fill runs against the pitch's
    // direction while it bounces back from a loop point.
    bool bidi = false;
    bool bounce = false;
    // Since when the reader has answered not ready (stream thread only).
    std::chrono::steady_clock::time_point notReadySince;
    uint64_t epoch = 0;  // moves at every seek: a fill begun before it is dropped
    std::mutex lock;
    std::condition_variable changed;
};

struct SoundObject : public Sound
{
    SystemObject* system = nullptr;
    MODE mode = 0;
    SOUND_TYPE type = SOUND_TYPE_UNKNOWN;
    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    int channels = 0;
    float frequency = 48000.0f, volume = 1.0f, pan = 0.0f;
    int priority = 128;
    uint32_t frames = 0;
    uint32_t loopStart = 0, loopEnd = 0;  // loop end inclusive
    void* userData = nullptr;
    std::atomic<int> openState{OPENSTATE_LOADING};
    bool stream = false;
    bool isSubSound = false;
    bool playable = true;  // false for a container with sub-sounds
    SoundObject* parent = nullptr;
    Vec<SoundObject*> subSounds;
    Reader* reader = nullptr;  // owned by the top sound
    uint64_t dataOffset = 0;   // of this sound's PCM in the reader
    Vec<float, MEMORY_SAMPLEDATA> pcm;  // decoded samples (not for streams)
    StreamRing* ring = nullptr;
    Decoder* decoder = nullptr;  // of a decoded stream; used on the stream thread
    int playingChannels = 0;   // streams play on one channel at a time
    // For the loader: what to open.
    Vec<char> name;
    CREATESOUNDEXINFO exinfo;
    bool hasExinfo = false;
};

// ---------------------------------------------------------------- DSP
// The delay lines of an "SFX Reverb" unit: per channel, parallel combs with
// damped feedback, then allpasses in series (FmodMixer.cpp).
struct ReverbState
{
    static constexpr int kChannels = 8, kCombs = 4, kAllpasses = 2;
    struct Line
    {
        uint32_t offset = 0, length = 0, at = 0;
        float low = 0.0f;  // the comb's damping state
    };
    Line combs[kChannels][kCombs];
    Line allpasses[kChannels][kAllpasses];
    Vec<float, MEMORY_DSP_BUFFER> samples;
    int rate = 48000;
    bool Make(int rate);
};
void RunReverb(DspObject* unit, float* buffer, uint32_t frames, int channels);

struct ConnectionObject : public DSPConnection
{
    DspObject* input = nullptr;
    DspObject* output = nullptr;
    float mix = 1.0f;
};

struct DspObject : public DSP
{
    SystemObject* system = nullptr;
    DSP_DESCRIPTION description;
    DSP_STATE state;
    DSP_TYPE builtIn = DSP_TYPE_UNKNOWN;
    bool bypass = false;
    bool active = true;
    void* userData = nullptr;
    GroupObject* group = nullptr;  // the chain it sits in
    bool isGroupUnit = false;      // a group's own unit (its head when the chain is empty)
    bool isOutputUnit = false;
    int playingVoice = -1;         // the voice it is the source of
    Vec<float> params;
    Vec<ConnectionObject*> sideInputs;  // units mixed into this unit's input
    Vec<float, MEMORY_DSP_BUFFER> scratch;
    // Its connection to the next unit down its chain (getOutput 0): the mix
    // scales what leaves the unit that way.
    ConnectionObject chainOutput;
    // A unit that feeds a side connection keeps its output of the block
    // (taken before its chain connection's mix), stamped with the block's
    // clock: a later unit of the same block mixes that copy in, in place of
    // processing the unit a second time.
    bool feedsSide = false;
    uint64_t sideOutputClock = ~uint64_t(0);
    Vec<float, MEMORY_DSP_BUFFER> sideOutput;
    double phase = 0.0;  // the oscillator's
    // A reverb's lines, and what channels send into it during a block.
    ReverbState* reverb = nullptr;
    Vec<float, MEMORY_DSP_BUFFER> sends;
};

// ---------------------------------------------------------------- groups
struct GroupObject : public ChannelGroup
{
    SystemObject* system = nullptr;
    char name[64] = {};
    GroupObject* parent = nullptr;
    Vec<GroupObject*> children;
    Vec<DspObject*> chain;  // chain[0] is the head: the last to process
    DspObject* unit = nullptr;
    float volume = 1.0f, pitch = 1.0f;
    // A gain of its own besides the volume (a mixer's fader), applied where
    // the volume is.
    float mixerGain = 1.0f;
    bool mute = false, paused = false;
    Vec<float, MEMORY_DSP_BUFFER> buffer;
};

// ---------------------------------------------------------------- voices
struct Voice
{
    uint64_t generation = 1;
    bool inUse = false;
    bool ended = false;        // set by the mixer or by stop
    bool endReported = false;  // the end callback was (being) delivered
    SoundObject* sound = nullptr;
    DspObject* dsp = nullptr;
    GroupObject* group = nullptr;
    uint64_t startOrder = 0;
    double position = 0.0;  // source frames (timeline frames for streams)
    float frequency = 48000.0f;
    float volume = 1.0f, pan = 0.0f;
    int priority = 128;
    bool paused = false, mute = false;
    MODE mode = LOOP_OFF;
    int loopCount = -1;
    // A bidirectional loop's phase: true while it runs back towards the
    // loop's start (against the sign of its pitch).
    bool backward = false;
    uint64_t delayStart = 0, delayEnd = 0, delayPause = 0;
    uint64_t endMsClock = 0;  // the end-in-ms delay, as a clock
    unsigned int endMs = 0;
    CHANNEL_CALLBACK callback = nullptr;
    void* userData = nullptr;
    VECTOR position3D, velocity3D, coneOrientation{0, 0, 1};
    float minDistance = 1.0f, maxDistance = 10000.0f;
    float coneInside = 360.0f, coneOutside = 360.0f, coneOutsideVolume = 1.0f;
    float dopplerLevel = 1.0f, panLevel = 1.0f, spread = 0.0f;
    REVERB_CHANNELPROPERTIES reverb;
    // Computed by update on the owner's thread.
    float gain3D = 1.0f, pan3D = 0.0f, doppler = 1.0f;
    // Where the source is around the listener (degrees clockwise from ahead,
    // -180..180), for outputs of more than two speakers.
    float azimuth3D = 0.0f;
    float audibility = 1.0f;
    bool audible = true;
    // Cubic history for streams and the previous gains for a click-free start.
    uint64_t streamTimeline = 0;
};

// ---------------------------------------------------------------- outputs
// The WAV file output: 16-bit PCM at the mixer's rate and channel count. A
// write that fails (a full disk) stops the file where its last whole frame
// ends, with a header that says so, and is told to the host once (see
// Host_GetWavOutputResult); the mix goes on.
struct WavWriter
{
    FILE* file = nullptr;
    uint64_t frames = 0;          // the frames the file holds
    uint64_t framesInHeader = 0;  // the frames the header's sizes say
    Vec<uint8_t, MEMORY_DSP_BUFFER> pcm;  // a block's samples as stored
    int channels = 2, rate = 48000;
    bool failed = false;
    char path[1024] = {};
    bool Open(const char* path, int channels, int rate);
    void Write(const float* samples, uint32_t frames);
    void Close();

private:
    void Fail(int error);
};

// ---------------------------------------------------------------- system
struct SystemObject : public System
{
    SystemObject();
    ~SystemObject();

    // Lock of the state the mixer reads: the owner takes it per call, the
    // mixer per block. Recursive: kit calls from callbacks that run under it.
    std::recursive_mutex lock;

    bool initialised = false;
    OUTPUTTYPE output = OUTPUTTYPE_AUTODETECT;
    char wavPath[1024] = {};
    int driver = 0;
    int driverCountOverride = -1;
    SPEAKERMODE speakerMode = SPEAKERMODE_STEREO;
    std::atomic<int> sampleRate{48000};
    std::atomic<int> outputChannels{2};
    int requestedOutputChannels = 0;
    int maxInputChannels = 8;
    RESAMPLER resampler = RESAMPLER_CUBIC;
    std::atomic<unsigned> bufferLength{1024};
    std::atomic<int> bufferCount{4};
    int softwareChannels = 32;
    unsigned streamBufferBytes = 16384;
    int maxVoices = 0;
    FILE_OPENCALLBACK fileOpen = nullptr;
    FILE_CLOSECALLBACK fileClose = nullptr;
    FILE_READCALLBACK fileRead = nullptr;
    FILE_SEEKCALLBACK fileSeek = nullptr;
    SYSTEM_CALLBACK systemCallback = nullptr;
    CB_3D_ROLLOFFCALLBACK rolloff = nullptr;
    bool deviceListChanged = false;

    // The sound card: the devices that opened at the last look (once a
    // second in update, for systems made for the device output), the one
    // open, and the writer thread that feeds it the mixer's blocks.
    bool watchDevices = false;
    bool devicesKnown = false;
    double nextDeviceCheck = 0.0;
    std::vector<AlsaDevice> devices;
    bool useCandidates = false;
    std::vector<std::string> candidates;  // test devices in place of the cards
    AlsaOutput alsa;
    std::string playingOn;  // the device open, by name
    std::string lastSaid;   // the last line said about the device
    bool lossReported = false;
    std::thread writerThread;
    std::atomic<bool> writerQuit{false};
    std::atomic<bool> deviceLost{false};

    float dopplerScale = 1.0f, distanceFactor = 1.0f, rolloffScale = 1.0f;
    VECTOR listenerPosition, listenerVelocity, listenerForward{0, 0, 1}, listenerUp{0, 1, 0};

    std::atomic<uint64_t> clock{0};
    double hostStart = 0.0;
    uint64_t framesPlayed = 0;  // of the host's time, since init
    uint64_t startCounter = 0;

    GroupObject* master = nullptr;
    DspObject* outputUnit = nullptr;
    Vec<GroupObject*> groups;
    Vec<SoundObject*> sounds;
    Vec<DspObject*> dsps;
    Vec<Voice> voices;
    Vec<int> audibleOrder;
    Vec<float, MEMORY_DSP_BUFFER> mixBuffer;
    Vec<float, MEMORY_DSP_BUFFER> voiceBuffer;
    Vec<float, MEMORY_DSP_BUFFER> dspBuffer;
    WavWriter wav;

    // The mixer thread: it mixes what it is asked to.
    std::thread mixerThread;
    std::mutex pumpLock;  // one request at a time, whoever pumps
    std::mutex mixerLock;
    std::condition_variable mixerWake, mixerDone;
    uint64_t mixRequested = 0, mixCompleted = 0;
    uint32_t mixFrames = 0;
    std::vector<float>* mixCapture = nullptr;
    bool mixerQuit = false;
    std::thread::id mixerId;

    // The loader and the stream threads.
    std::thread loaderThread, streamThread;
    std::mutex workLock;
    std::condition_variable workWake, streamWake;
    Vec<SoundObject*> loadQueue;
    Vec<SoundObject*> streams;
    SoundObject* filling = nullptr;
    SoundObject* loading = nullptr;
    std::condition_variable loadDone;
    bool workQuit = false;

    // Registered slot for channel handles.
    int slot = -1;

    // Helpers (FmodSystem.cpp).
    Voice* Resolve(Channel* channel, RESULT* result);
    Channel* HandleOf(int index);
    void FreeVoice(Voice& voice);
    void EndVoiceNow(int index);
    void DeliverEnds();
    void Compute3D();
    void ChooseAudible();
    void StopVoicesOf(SoundObject* sound, DspObject* dsp, GroupObject* group);
    RESULT StartVoice(Voice** out, int* index);
    void DetachDsp(DspObject* dsp);
    void DropSideConnections(DspObject* dsp, bool inputs, bool outputs);
    void ReleaseDsp(DspObject* dsp);
    void ReleaseSound(SoundObject* sound);
    void ShutDown();
    // Mixer (FmodMixer.cpp): mixes frames into out (interleaved), or only
    // advances the voices when out is null; called with the lock held.
    void MixBlock(uint32_t frames, float* out);
    void Pump(uint32_t frames, std::vector<float>* capture);
    void AdvanceHostTime();
    void MixerMain();
    void WriterMain();
    const std::vector<AlsaDevice>& Devices();
    void CheckDevices();
    // Opens the sound card on the device of that index, else on the others
    // in list order, and starts the writer; says which device plays, or why
    // none opened, when that changed.
    bool OpenDevice(size_t first);
    void StopWriter();
    void SayOnce(const std::string& line);
    // Sounds (FmodSound.cpp).
    RESULT OpenSound(SoundObject* sound);
    RESULT OpenAs(SoundObject* sound, SOUND_TYPE type);
    void LoaderMain();
    void StreamMain();
    bool FillStream(SoundObject* sound);
    bool FillDecoded(SoundObject* sound, uint64_t epoch, uint64_t end, uint32_t next, bool loop, uint32_t room,
                     uint32_t last);
    bool FillBackward(SoundObject* sound, uint64_t epoch, uint64_t end, uint32_t next, bool loop, uint32_t room);
    void WaitForStream(SoundObject* sound, uint64_t frame);
};

SystemObject* SystemOf(System* system);
inline SoundObject* Of(Sound* s) { return static_cast<SoundObject*>(s); }
inline GroupObject* Of(ChannelGroup* g) { return static_cast<GroupObject*>(g); }
inline DspObject* Of(DSP* d) { return static_cast<DspObject*>(d); }
inline ConnectionObject* Of(DSPConnection* c) { return static_cast<ConnectionObject*>(c); }

// Host settings.
double HostTime();
OUTPUTTYPE HostOutput();
const char* HostWavPath();
// What the WAV writers tell the host: a file opened, one closed, and the
// first fault of any (its reason).
void HostWavOpened();
void HostWavClosed();
void HostWavFailed(const std::string& reason);
// A line of the kit's own for the host's log (standard error without one).
void HostSay(const char* line);

// PCM of a format into floats.
int BytesPerSample(SOUND_FORMAT format);
void Decode(SOUND_FORMAT format, const uint8_t* in, float* out, size_t samples);

// The number of output channels of a speaker mode.
int SpeakerChannels(SPEAKERMODE mode);
} // namespace kit
} // namespace FMOD
