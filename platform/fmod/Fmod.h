#pragma once
// Our audio kit: a system object with a software mixer, sounds (PCM samples,
// raw PCM, streams, our sound-bank container, and WAV, MPEG and tracker files
// told apart by their first bytes), channels on virtual voices, a tree of
// channel groups with DSP chains, 3-D positioning with doppler, a 64-bit DSP
// clock, and the no-sound, WAV and sound-card (ALSA) outputs.
//
// Every call answers a result code, 0 for success. The owner calls the kit from
// one thread (the main thread); the kit runs a mixer thread (DSP read callbacks
// come there), a loader thread for non-blocking opens and a stream thread that
// fills the ring buffers of streams (memory and file callbacks may come on
// those two). Channel end callbacks and the 3-D rolloff callback come on the
// owner's thread, inside System::update or Channel::stop. Channels are handles:
// a handle carries its voice's generation and answers ERR_INVALID_HANDLE once
// the channel has ended and its end was reported.
// This library includes no engine header.
#include <cstdint>

namespace FMOD
{
typedef int RESULT;
enum : int
{
    OK = 0,
    ERR_CHANNEL_ALLOC = 10,
    ERR_DSP_CONNECTION = 14,
    ERR_DSP_NOTFOUND = 16,
    ERR_FILE_BAD = 19,
    ERR_FILE_COULDNOTSEEK = 20,
    ERR_FILE_EOF = 22,
    ERR_FILE_NOTFOUND = 23,
    ERR_FORMAT = 25,
    ERR_INITIALIZED = 32,
    ERR_INTERNAL = 33,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_MEMORY = 43,
    ERR_NET_SOCKET_ERROR = 51,
    ERR_NOTREADY = 54,
    ERR_OUTPUT_INIT = 60,
    ERR_UNINITIALIZED = 78,
    ERR_UNSUPPORTED = 80,
    ERR_LAST = 95,
};

// The kit's text for a result code ("Unknown error." past the table).
const char* ErrorString(RESULT result);

// ---------------------------------------------------------------- values

typedef uint32_t MODE;
enum : uint32_t
{
    DEFAULT = 0x00000000,
    LOOP_OFF = 0x00000001,
    LOOP_NORMAL = 0x00000002,
    LOOP_BIDI = 0x00000004,
    _2D = 0x00000008,
    _3D = 0x00000010,
    HARDWARE = 0x00000020,
    SOFTWARE = 0x00000040,
    CREATESTREAM = 0x00000080,
    CREATESAMPLE = 0x00000100,
    CREATECOMPRESSEDSAMPLE = 0x00000200,
    OPENUSER = 0x00000400,
    OPENMEMORY = 0x00000800,
    OPENRAW = 0x00001000,
    ACCURATETIME = 0x00004000,
    MPEGSEARCH = 0x00008000,
    NONBLOCKING = 0x00010000,
    IGNORETAGS = 0x02000000,
};

enum TIMEUNIT : uint32_t
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
    TIMEUNIT_PCMBYTES = 4,
    TIMEUNIT_RAWBYTES = 8,
};

enum DELAYTYPE
{
    DELAYTYPE_END_MS = 0,
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2,
    DELAYTYPE_DSPCLOCK_PAUSE = 3,
};

enum CHANNELINDEX : int
{
    CHANNEL_FREE = -1,
    CHANNEL_REUSE = -2,
};

enum CHANNEL_CALLBACKTYPE
{
    CHANNEL_CALLBACKTYPE_END = 0,
};

enum SYSTEM_CALLBACKTYPE
{
    SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED = 0,
};

enum OUTPUTTYPE
{
    OUTPUTTYPE_AUTODETECT = 0,
    OUTPUTTYPE_NOSOUND = 2,
    OUTPUTTYPE_WAVWRITER = 3,
    OUTPUTTYPE_DEVICE = 4,  // the sound card (ALSA)
};

enum SPEAKERMODE
{
    SPEAKERMODE_RAW = 0,
    SPEAKERMODE_MONO = 1,
    SPEAKERMODE_STEREO = 2,
    SPEAKERMODE_QUAD = 3,
    SPEAKERMODE_SURROUND = 4,
    SPEAKERMODE_5POINT1 = 5,
    SPEAKERMODE_7POINT1 = 6,
    SPEAKERMODE_PROLOGIC = 7,
};

enum SOUND_FORMAT
{
    SOUND_FORMAT_NONE = 0,
    SOUND_FORMAT_PCM8 = 1,
    SOUND_FORMAT_PCM16 = 2,
    SOUND_FORMAT_PCM24 = 3,
    SOUND_FORMAT_PCM32 = 4,
    SOUND_FORMAT_PCMFLOAT = 5,
    SOUND_FORMAT_MPEG = 10,
};

enum SOUND_TYPE
{
    SOUND_TYPE_UNKNOWN = 0,
    SOUND_TYPE_FSB = 8,  // our sound-bank container
    SOUND_TYPE_IT = 10,
    SOUND_TYPE_MOD = 12,
    SOUND_TYPE_MPEG = 13,
    SOUND_TYPE_OGGVORBIS = 14,  // recognised, not decoded
    SOUND_TYPE_RAW = 16,
    SOUND_TYPE_S3M = 17,
    SOUND_TYPE_WAV = 20,
    SOUND_TYPE_XM = 21,
};

enum OPENSTATE
{
    OPENSTATE_READY = 0,
    OPENSTATE_LOADING = 1,
    OPENSTATE_ERROR = 2,
};

enum RESAMPLER
{
    RESAMPLER_NOINTERP = 0,
    RESAMPLER_LINEAR = 1,
    RESAMPLER_CUBIC = 2,
};

// Memory types of kit allocations (the low 16 bits).
typedef uint32_t MEMORY_TYPE;
enum : uint32_t
{
    MEMORY_NORMAL = 0x00000000,
    MEMORY_STREAM_FILE = 0x00000001,
    MEMORY_STREAM_DECODE = 0x00000002,
    MEMORY_SAMPLEDATA = 0x00000004,
    MEMORY_DSP_BUFFER = 0x00000008,
    MEMORY_ALL = 0xFFFFFFFF,
};

enum DSP_TYPE
{
    DSP_TYPE_UNKNOWN = 0,
    DSP_TYPE_MIXER = 1,       // passes its input through
    DSP_TYPE_OSCILLATOR = 2,  // a sine generator (parameter 0: rate in Hz)
    DSP_TYPE_SFXREVERB = 3,   // "SFX Reverb": a room reverb (parameters below)
};

// The parameters of a DSP_TYPE_SFXREVERB unit: what passes through it and
// what its room adds (millibels, -10000 silent), how long the room rings (the
// seconds to fall by 60 dB), and how much sooner the highs fall (the ratio
// of their decay to the decay). Channels send into the unit by their reverb
// properties besides whatever passes through it.
enum DSP_SFXREVERB
{
    DSP_SFXREVERB_DRYLEVEL = 0,      // -10000..0, default 0
    DSP_SFXREVERB_ROOM = 1,          // -10000..0, default -10000 (no room)
    DSP_SFXREVERB_DECAYTIME = 2,     // 0.1..20 s, default 1.49
    DSP_SFXREVERB_DECAYHFRATIO = 3,  // 0.1..2, default 0.83
};

typedef uint32_t CAPS;
typedef uint32_t INITFLAGS;
enum : uint32_t
{
    INIT_NORMAL = 0,
    INIT_ENABLE_PROFILE = 32,
};

struct VECTOR
{
    float x = 0, y = 0, z = 0;
};
typedef VECTOR Vector;

class System;
class Sound;
class Channel;
class ChannelGroup;
class DSP;
class DSPConnection;

// A channel's reverb send: its direct level (millibels, -10000..1000; -10000
// silences the direct path), its send level (millibels, -10000..1000) into
// the "SFX Reverb" unit ConnectionPoint (null: it sends nowhere), and flags
// the mixer does not read.
struct REVERB_CHANNELPROPERTIES
{
    int Direct = 0;
    int Room = 0;
    uint32_t Flags = 0;
    DSP* ConnectionPoint = nullptr;
};
static_assert(sizeof(REVERB_CHANNELPROPERTIES) == 24, "reverb channel properties are 24 bytes");

// ---------------------------------------------------------------- callbacks

typedef void* (*MEMORY_ALLOCCALLBACK)(unsigned int size, MEMORY_TYPE type);
typedef void* (*MEMORY_REALLOCCALLBACK)(void* pointer, unsigned int size, MEMORY_TYPE type);
typedef void (*MEMORY_FREECALLBACK)(void* pointer, MEMORY_TYPE type);

// File callbacks. open answers the size and a handle; userdata starts as the
// extended info's user data (null for the system's callbacks) and what open
// leaves in it is handed to the other calls.
typedef RESULT (*FILE_OPENCALLBACK)(const char* name, int unicode, unsigned int* filesize, void** handle,
                                    void** userdata);
typedef RESULT (*FILE_CLOSECALLBACK)(void* handle, void* userdata);
typedef RESULT (*FILE_READCALLBACK)(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread,
                                    void* userdata);
typedef RESULT (*FILE_SEEKCALLBACK)(void* handle, unsigned int pos, void* userdata);
typedef RESULT (*FILE_ASYNCREADCALLBACK)(void* info, void* userdata);
typedef RESULT (*FILE_ASYNCCANCELCALLBACK)(void* handle, void* userdata);

typedef RESULT (*SYSTEM_CALLBACK)(System* system, SYSTEM_CALLBACKTYPE type, void* commanddata1, void* commanddata2);
typedef RESULT (*CHANNEL_CALLBACK)(Channel* channel, CHANNEL_CALLBACKTYPE type, void* commanddata1,
                                   void* commanddata2);
typedef float (*CB_3D_ROLLOFFCALLBACK)(Channel* channel, float distance);

// What a DSP callback receives: the unit and the plugin's own data.
struct DSP_STATE
{
    DSP* instance = nullptr;
    void* plugindata = nullptr;
    uint16_t speakermask = 0;
};

typedef RESULT (*DSP_CREATECALLBACK)(DSP_STATE* state);
typedef RESULT (*DSP_RELEASECALLBACK)(DSP_STATE* state);
typedef RESULT (*DSP_RESETCALLBACK)(DSP_STATE* state);
// The output already holds the input and has as many channels as it.
typedef RESULT (*DSP_READCALLBACK)(DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length,
                                   int inchannels, int outchannels);
typedef RESULT (*DSP_SETPOSITIONCALLBACK)(DSP_STATE* state, unsigned int position);
typedef RESULT (*DSP_SETPARAMCALLBACK)(DSP_STATE* state, int index, float value);
typedef RESULT (*DSP_GETPARAMCALLBACK)(DSP_STATE* state, int index, float* value, char* valuestr);

struct DSP_PARAMETERDESC
{
    float min = 0;
    float max = 0;
    float defaultval = 0;
    char name[16] = {};
    char label[16] = {};
    const char* description = nullptr;
};

struct DSP_DESCRIPTION
{
    char name[32] = {};
    unsigned int version = 0;
    int channels = 0;  // 0: as many as come in
    DSP_CREATECALLBACK create = nullptr;
    DSP_RELEASECALLBACK release = nullptr;
    DSP_RESETCALLBACK reset = nullptr;
    DSP_READCALLBACK read = nullptr;
    DSP_SETPOSITIONCALLBACK setposition = nullptr;
    int numparameters = 0;
    DSP_PARAMETERDESC* paramdesc = nullptr;
    DSP_SETPARAMCALLBACK setparameter = nullptr;
    DSP_GETPARAMCALLBACK getparameter = nullptr;
    void* userdata = nullptr;  // becomes the new unit's user data
};

// Extended information for createSound. Every field is optional (0).
struct CREATESOUNDEXINFO
{
    int cbsize = 0;                  // sizeof(CREATESOUNDEXINFO)
    uint64_t length = 0;             // bytes of the file from the offset (0: to its end); the memory size with OPENMEMORY
    uint64_t fileoffset = 0;         // where in the file the data begins
    int numchannels = 0;             // raw PCM shape
    int defaultfrequency = 0;        // raw PCM shape, or the default of any sound
    SOUND_FORMAT format = SOUND_FORMAT_NONE;  // raw PCM shape
    unsigned int decodebuffersize = 0;        // stream ring length in PCM frames
    int initialsubsound = 0;
    int numsubsounds = 0;
    void* userdata = nullptr;        // the sound's user data, and the user file callbacks'
    SOUND_TYPE suggestedsoundtype = SOUND_TYPE_UNKNOWN;
    FILE_OPENCALLBACK useropen = nullptr;
    FILE_CLOSECALLBACK userclose = nullptr;
    FILE_READCALLBACK userread = nullptr;
    FILE_SEEKCALLBACK userseek = nullptr;
};

// ---------------------------------------------------------------- objects

class DSPConnection
{
public:
    RESULT setMix(float volume);
    RESULT getMix(float* volume);
    RESULT getInput(DSP** input);
    RESULT getOutput(DSP** output);

protected:
    DSPConnection() = default;
    ~DSPConnection() = default;
};

class DSP
{
public:
    // Takes the unit out of the mix; waits for a read callback in progress,
    // then runs the release callback and frees it.
    RESULT release();
    RESULT getSystemObject(System** system);
    RESULT setBypass(bool bypass);
    RESULT getBypass(bool* bypass);
    RESULT setActive(bool active);
    RESULT getActive(bool* active);
    RESULT reset();
    // Takes the unit out of whatever chain or channel it is in.
    RESULT remove();
    RESULT setParameter(int index, float value);
    RESULT getParameter(int index, float* value, char* valuestr, int valuestrlen);
    RESULT getNumParameters(int* count);
    RESULT getInfo(char* name, unsigned int* version, int* channels, int* configwidth, int* configheight);
    RESULT getNumInputs(int* count);
    RESULT getNumOutputs(int* count);
    RESULT getInput(int index, DSP** input, DSPConnection** connection);
    RESULT getOutput(int index, DSP** output, DSPConnection** connection);
    // A side input: the input unit's output is mixed into this unit's input.
    RESULT addInput(DSP* input, DSPConnection** connection);
    // Drops the side inputs and side outputs of the unit (the chain stays).
    RESULT disconnectAll(bool inputs, bool outputs);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

protected:
    DSP() = default;
    ~DSP() = default;
};

class Sound
{
public:
    RESULT release();
    RESULT getSystemObject(System** system);
    RESULT getLength(unsigned int* length, TIMEUNIT unit);
    RESULT getFormat(SOUND_TYPE* type, SOUND_FORMAT* format, int* channels, int* bits);
    RESULT getDefaults(float* frequency, float* volume, float* pan, int* priority);
    RESULT setDefaults(float frequency, float volume, float pan, int priority);
    RESULT getMode(MODE* mode);
    RESULT setMode(MODE mode);
    RESULT setLoopPoints(unsigned int start, TIMEUNIT startunit, unsigned int end, TIMEUNIT endunit);
    RESULT getLoopPoints(unsigned int* start, TIMEUNIT startunit, unsigned int* end, TIMEUNIT endunit);
    RESULT getNumSubSounds(int* count);
    RESULT getSubSound(int index, Sound** subsound);
    RESULT getOpenState(OPENSTATE* state, unsigned int* percentbuffered, bool* starving, bool* diskbusy);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);

protected:
    Sound() = default;
    ~Sound() = default;
};

class ChannelGroup
{
public:
    // Frees the group; its child groups and channels move to its parent.
    RESULT release();
    RESULT getSystemObject(System** system);
    // Moves the child group under this one (a group never goes under itself
    // or one of its descendants).
    RESULT addGroup(ChannelGroup* group);
    RESULT getNumGroups(int* count);
    RESULT getGroup(int index, ChannelGroup** group);
    RESULT getParentGroup(ChannelGroup** group);
    RESULT getName(char* name, int namelen);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setPitch(float pitch);
    RESULT getPitch(float* pitch);
    // A gain of the group besides its volume (0 or above).
    RESULT setMixerGain(float gain);
    RESULT getMixerGain(float* gain);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT stop();
    // Inserts the unit at the head of the group's chain (the last to process
    // the group's signal), taking it out of wherever it was.
    RESULT addDSP(DSP* dsp, DSPConnection** connection);
    RESULT getDSPHead(DSP** dsp);
    RESULT getNumChannels(int* count);
    RESULT getChannel(int index, Channel** channel);

protected:
    ChannelGroup() = default;
    ~ChannelGroup() = default;
};

class Channel
{
public:
    RESULT getSystemObject(System** system);
    // Ends the channel now; its end callback runs before this returns.
    RESULT stop();
    // Playing until the channel has ended (a paused or virtual one plays).
    RESULT isPlaying(bool* playing);
    RESULT isVirtual(bool* isvirtual);
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused);
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume);
    RESULT setFrequency(float frequency);
    RESULT getFrequency(float* frequency);
    RESULT setPan(float pan);
    RESULT getPan(float* pan);
    RESULT setMute(bool mute);
    RESULT getMute(bool* mute);
    RESULT setPriority(int priority);
    RESULT getPriority(int* priority);
    // A start, end or pause at a DSP clock (0 removes it); the end-in-ms type
    // ends the channel that many milliseconds of output after the call.
    RESULT setDelay(DELAYTYPE type, unsigned int delayhi, unsigned int delaylo);
    RESULT getDelay(DELAYTYPE type, unsigned int* delayhi, unsigned int* delaylo);
    RESULT setPosition(unsigned int position, TIMEUNIT unit);
    RESULT getPosition(unsigned int* position, TIMEUNIT unit);
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group);
    RESULT setCallback(CHANNEL_CALLBACK callback);
    RESULT setUserData(void* userdata);
    RESULT getUserData(void** userdata);
    RESULT setMode(MODE mode);
    RESULT getMode(MODE* mode);
    RESULT setLoopCount(int loopcount);
    RESULT getCurrentSound(Sound** sound);
    RESULT getIndex(int* index);
    RESULT set3DAttributes(const VECTOR* pos, const VECTOR* vel);
    RESULT get3DAttributes(VECTOR* pos, VECTOR* vel);
    RESULT set3DMinMaxDistance(float mindistance, float maxdistance);
    RESULT get3DMinMaxDistance(float* mindistance, float* maxdistance);
    RESULT set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume);
    RESULT set3DConeOrientation(const VECTOR* orientation);
    RESULT get3DConeOrientation(VECTOR* orientation);
    RESULT set3DDopplerLevel(float level);
    RESULT get3DDopplerLevel(float* level);
    RESULT set3DPanLevel(float level);
    RESULT get3DPanLevel(float* level);
    RESULT set3DSpread(float angle);
    RESULT get3DSpread(float* angle);
    RESULT setReverbProperties(const REVERB_CHANNELPROPERTIES* properties);
    RESULT getReverbProperties(REVERB_CHANNELPROPERTIES* properties);
    // The 3-D gain and doppler factor computed at the last update.
    RESULT getAudibility(float* audibility);

protected:
    Channel() = default;
    ~Channel() = default;
};

class System
{
public:
    RESULT release();

    // Before init.
    RESULT setOutput(OUTPUTTYPE output);
    RESULT getOutput(OUTPUTTYPE* output);
    RESULT getNumDrivers(int* count);
    RESULT getDriver(int* driver);
    RESULT setDriver(int driver);
    RESULT getDriverCaps(int id, CAPS* caps, int* controlpaneloutputrate, SPEAKERMODE* controlpanelspeakermode);
    RESULT setSpeakerMode(SPEAKERMODE mode);
    RESULT getSpeakerMode(SPEAKERMODE* mode);
    RESULT setSoftwareFormat(int samplerate, SOUND_FORMAT format, int numoutputchannels, int maxinputchannels,
                             RESAMPLER resampler);
    RESULT getSoftwareFormat(int* samplerate, SOUND_FORMAT* format, int* numoutputchannels, int* maxinputchannels,
                             RESAMPLER* resampler, int* bits);
    RESULT setSoftwareChannels(int count);
    RESULT getSoftwareChannels(int* count);
    RESULT setDSPBufferSize(unsigned int bufferlength, int numbuffers);
    RESULT getDSPBufferSize(unsigned int* bufferlength, int* numbuffers);
    RESULT setStreamBufferSize(unsigned int size, TIMEUNIT unit);
    RESULT setFileSystem(FILE_OPENCALLBACK open, FILE_CLOSECALLBACK close, FILE_READCALLBACK read,
                         FILE_SEEKCALLBACK seek, FILE_ASYNCREADCALLBACK asyncread,
                         FILE_ASYNCCANCELCALLBACK asynccancel, int blockalign);
    RESULT setCallback(SYSTEM_CALLBACK callback);
    RESULT set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback);

    // Starts the output with that many virtual voices.
    RESULT init(int maxchannels, INITFLAGS flags, void* extradriverdata);
    // Stops every channel, frees sounds, groups and units, stops the output;
    // the object stays for a new init.
    RESULT close();
    // On the owner's thread: 3-D gains (with the rolloff callback), the
    // audible voices, the output's time, device-list changes and the end
    // callbacks of channels that ended.
    RESULT update();

    RESULT getDSPClock(unsigned int* hi, unsigned int* lo);
    RESULT getChannelsPlaying(int* channels);
    RESULT getMasterChannelGroup(ChannelGroup** group);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    RESULT set3DSettings(float dopplerscale, float distancefactor, float rolloffscale);
    RESULT get3DSettings(float* dopplerscale, float* distancefactor, float* rolloffscale);
    RESULT set3DListenerAttributes(int listener, const VECTOR* pos, const VECTOR* vel, const VECTOR* forward,
                                   const VECTOR* up);
    RESULT get3DListenerAttributes(int listener, VECTOR* pos, VECTOR* vel, VECTOR* forward, VECTOR* up);

    RESULT createSound(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT createStream(const char* nameOrData, MODE mode, CREATESOUNDEXINFO* exinfo, Sound** sound);
    RESULT playSound(CHANNELINDEX channelid, Sound* sound, bool paused, Channel** channel);
    RESULT createDSP(const DSP_DESCRIPTION* description, DSP** dsp);
    RESULT createDSPByType(DSP_TYPE type, DSP** dsp);
    // A channel whose source is the unit (a generator: its read gets silence).
    RESULT playDSP(CHANNELINDEX channelid, DSP* dsp, bool paused, Channel** channel);


protected:
    System() = default;
    ~System() = default;
};

RESULT Memory_Initialize(void* poolmem, int poollen, MEMORY_ALLOCCALLBACK useralloc,
                         MEMORY_REALLOCCALLBACK userrealloc, MEMORY_FREECALLBACK userfree,
                         MEMORY_TYPE memtypeflags);
RESULT System_Create(System** system);
// The debug level of the kit's own log; ours has none, so any level other
// than 0 answers ERR_UNSUPPORTED.
RESULT Debug_SetLevel(unsigned int level);

// ---------------------------------------------------------------- the host
// What the program hands the kit before a system starts. The output a new
// system takes (the device unless set; the WAV writer writes wavPath), and the
// clock the no-sound and WAV outputs follow: seconds of the host's time (the
// frame's unscaled time). Without a clock they follow the monotonic clock.
RESULT Host_SetOutput(OUTPUTTYPE output, const char* wavPath);
// What became of the WAV files written since the output was set: OK once
// each one opened, took every frame mixed and closed; ERR_FILE_BAD when one
// could not be opened or written (the first such fault's reason, naming the
// file and the system's error); ERR_NOTREADY while one is still open or when
// none was opened. The reason (empty for OK) goes into the buffer.
RESULT Host_GetWavOutputResult(char* reason, int reasonSize);
RESULT Host_SetClock(double (*clock)(void* userdata), void* userdata);
// Where the kit's own lines go (which sound device plays, why none opened):
// null sends them to standard error.
RESULT Host_SetLog(void (*log)(void* userdata, const char* line), void* userdata);
} // namespace FMOD
