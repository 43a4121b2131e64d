#pragma once
// Our audio kit: a system object with its DSP clock, channel groups and
// channels, over the kit's no-sound output. The output mixes nothing: it keeps
// the clock and a record per channel, and a channel plays a stretch of silence
// of a given length at its pitch, looping or ending when the stretch has
// played. The clock moves only when the owner advances the output (the
// non-real-time form of the no-sound output), so runs repeat exactly.
// Every call answers a result code, 0 for success. Single-threaded: the owner
// calls everything from one thread. This library includes no engine header.
#include <cstdint>
#include <string>
#include <vector>

namespace FMOD
{
typedef int RESULT;
enum : int
{
    OK = 0,
    ERR_CHANNEL_ALLOC = 10,
    ERR_INVALID_HANDLE = 36,
    ERR_INVALID_PARAM = 37,
    ERR_NOT_READY = 54,
};

// The kit's text for a result code ("Unknown error." past the table).
const char* ErrorString(RESULT result);

// Kinds of DSP-clock delay of a channel.
enum DelayType
{
    DELAYTYPE_DSPCLOCK_START = 1,
    DELAYTYPE_DSPCLOCK_END = 2,
};

// Units of a channel position.
enum TimeUnit
{
    TIMEUNIT_MS = 1,
    TIMEUNIT_PCM = 2,
};

enum ChannelCallbackType
{
    CHANNEL_CALLBACKTYPE_END = 0,
};

class Channel;
class System;
typedef RESULT (*ChannelCallback)(Channel* channel, ChannelCallbackType type, void* userData);

struct Vector
{
    float x = 0, y = 0, z = 0;
};

class ChannelGroup
{
public:
    RESULT setVolume(float volume);
    RESULT getVolume(float* volume) const;
    // Moves the child group under this one.
    RESULT addGroup(ChannelGroup* child);
    RESULT getParentGroup(ChannelGroup** parent) const;
    RESULT getName(std::string* name) const;
    // Frees the group; its children and channels move to its parent.
    RESULT release();

private:
    friend class System;
    friend class Channel;
    ChannelGroup(System* system, const char* name) : m_System(system), m_Name(name) {}

    System* m_System;
    std::string m_Name;
    ChannelGroup* m_Parent = nullptr;
    float m_Volume = 1.0f;
};

// The parameters a channel keeps (the output applies none of them to sound).
struct ChannelParameters
{
    float volume = 1.0f;
    float pitch = 1.0f;
    float pan = 0.0f;
    int priority = 128;
    bool mute = false;
    bool loop = false;
    float minDistance = 1.0f;
    float maxDistance = 10000.0f;
    float dopplerLevel = 1.0f;
    float coneInsideAngle = 360.0f;
    float coneOutsideAngle = 360.0f;
    float coneOutsideVolume = 1.0f;
    float panLevel = 1.0f;
    float spread = 0.0f;
    Vector position;
    Vector velocity;
};

class Channel
{
public:
    // True until the channel has ended or was stopped (paused channels play).
    RESULT isPlaying(bool* playing) const;
    // Ends the channel now: the end callback runs before this returns.
    RESULT stop();
    RESULT setPaused(bool paused);
    RESULT getPaused(bool* paused) const;
    // Starts (or ends) the channel at a DSP clock; 0 removes the delay.
    RESULT setDelay(DelayType type, uint32_t clockHigh, uint32_t clockLow);
    RESULT getDelay(DelayType type, uint32_t* clockHigh, uint32_t* clockLow) const;
    RESULT setPosition(uint32_t position, TimeUnit unit);
    RESULT getPosition(uint32_t* position, TimeUnit unit) const;
    RESULT setChannelGroup(ChannelGroup* group);
    RESULT getChannelGroup(ChannelGroup** group) const;
    RESULT setCallback(ChannelCallback callback, void* userData);
    RESULT setUserData(void* userData);
    RESULT getUserData(void** userData) const;

    RESULT setVolume(float volume);
    RESULT setPitch(float pitch);
    RESULT setPan(float pan);
    RESULT setPriority(int priority);
    RESULT setMute(bool mute);
    RESULT setLoop(bool loop);
    RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    RESULT set3DDopplerLevel(float level);
    RESULT set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume);
    RESULT set3DPanLevel(float level);
    RESULT set3DSpread(float angle);
    RESULT set3DAttributes(const Vector* position, const Vector* velocity);
    // Every parameter as last set.
    RESULT getParameters(ChannelParameters* parameters) const;

private:
    friend class System;
    friend class ChannelGroup;
    Channel(System* system, double length, float frequency) : m_System(system), m_Length(length), m_Frequency(frequency) {}
    RESULT Check() const { return m_Ended ? ERR_INVALID_HANDLE : OK; }
    // Plays the clock span [from, to) of the output.
    void Advance(uint64_t from, uint64_t to, int rate);

    System* m_System;
    double m_Length;      // seconds of the stretch
    float m_Frequency;    // samples per second of the stretch
    double m_Position = 0; // seconds into the stretch
    bool m_Paused = false;
    bool m_Ended = false;
    bool m_EndReported = false;
    uint64_t m_StartClock = 0;
    uint64_t m_EndClock = 0;
    ChannelGroup* m_Group = nullptr;
    ChannelCallback m_Callback = nullptr;
    void* m_CallbackData = nullptr;
    void* m_UserData = nullptr;
    ChannelParameters m_Parameters;
};

class System
{
public:
    static RESULT create(System** system);
    // Starts the no-sound output at the sample rate (0 takes 44100) with at
    // most the given number of channels playing at once.
    RESULT init(int sampleRate, int maxChannels);
    // Stops every channel (their end callbacks run), frees everything.
    RESULT release();

    RESULT getDSPClock(uint32_t* clockHigh, uint32_t* clockLow) const;
    RESULT getSoftwareFormat(int* sampleRate) const;
    RESULT getMasterChannelGroup(ChannelGroup** group);
    RESULT createChannelGroup(const char* name, ChannelGroup** group);
    RESULT set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    RESULT set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                   const Vector* up);
    RESULT get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up) const;

    // A channel playing silence for lengthSeconds at frequency samples per
    // second, into the group (the master group for null). ERR_CHANNEL_ALLOC
    // when every channel is in use.
    RESULT playSilence(double lengthSeconds, float frequency, ChannelGroup* group, bool paused, Channel** channel);

    // The no-sound output plays the next span of time: the clock moves by
    // seconds x rate (whole samples, remainders carried) and every channel
    // plays its part of the span.
    RESULT advanceOutput(double seconds);
    // Runs the end callbacks of channels that ended, then frees them.
    RESULT update();

    int GetPlayingChannelCount() const;

private:
    System() = default;
    ~System();
    void FreeEndedChannels();

    friend class ChannelGroup;
    friend class Channel;
    bool m_Initialised = false;
    int m_SampleRate = 44100;
    int m_MaxChannels = 0;
    uint64_t m_Clock = 0;
    double m_SecondsPlayed = 0;
    float m_DopplerScale = 1.0f, m_DistanceFactor = 1.0f, m_RolloffScale = 1.0f;
    Vector m_ListenerPosition, m_ListenerVelocity, m_ListenerForward, m_ListenerUp;
    ChannelGroup* m_Master = nullptr;
    std::vector<ChannelGroup*> m_Groups;
    std::vector<Channel*> m_Channels;
};
} // namespace FMOD
