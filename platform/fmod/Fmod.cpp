/*
 * Runs timed, silent channels against a clock counted in samples, and keeps the groups they belong
 * to as a tree of parent pointers. After System::init, advanceOutput moves the clock and passes
 * the stretch to Channel::Advance, which moves positions and marks channels ended. System::update
 * later reports those ends through callbacks and deletes the channels. Channel::stop ends and
 * reports at once but leaves the deletion to the next update. The system owns its channels and
 * groups, so their pointers die with it.
 */
#include "platform/fmod/Fmod.h"
#include <algorithm>
#include <cmath>

namespace FMOD
{
const char* ErrorString(RESULT result)
{
    switch (result)
    {
    case OK: return "No errors.";
    case ERR_CHANNEL_ALLOC: return "Error trying to allocate a channel. ";
    case ERR_INVALID_HANDLE: return "An invalid object handle was used. ";
    case ERR_INVALID_PARAM: return "An invalid parameter was passed to this function. ";
    case ERR_NOT_READY: return "Operation could not be performed because specified sound/DSP connection is not ready. ";
    default: return "Unknown error.";
    }
}

namespace
{
// The cast comes before the shift because shifting a 32-bit value by 32 is undefined. High 1 and
// low 5 give 4294967301.
uint64_t Join(uint32_t high, uint32_t low) { return (uint64_t(high) << 32) | low; }
void Split(uint64_t value, uint32_t* high, uint32_t* low)
{
    if (high != nullptr)
        *high = uint32_t(value >> 32);
    if (low != nullptr)
        *low = uint32_t(value);
}
} // namespace

// ---------------------------------------------------------------- groups

RESULT ChannelGroup::setVolume(float volume)
{
    m_Volume = volume;
    return OK;
}

RESULT ChannelGroup::getVolume(float* volume) const
{
    if (volume == nullptr)
        return ERR_INVALID_PARAM;
    *volume = m_Volume;
    return OK;
}

RESULT ChannelGroup::addGroup(ChannelGroup* child)
{
    // Self is tested here because the walk below starts at this group's parent. With A above B
    // above C, C.addGroup(A) climbs from B to A and is refused, which keeps the parent chain free
    // of cycles.
    if (child == nullptr || child == this || child == m_System->m_Master)
        return ERR_INVALID_PARAM;
    // A group never goes under one of its own descendants.
    for (ChannelGroup* up = m_Parent; up != nullptr; up = up->m_Parent)
        if (up == child)
            return ERR_INVALID_PARAM;
    child->m_Parent = this;
    return OK;
}

RESULT ChannelGroup::getParentGroup(ChannelGroup** parent) const
{
    if (parent == nullptr)
        return ERR_INVALID_PARAM;
    *parent = m_Parent;
    return OK;
}

RESULT ChannelGroup::getName(std::string* name) const
{
    if (name == nullptr)
        return ERR_INVALID_PARAM;
    *name = m_Name;
    return OK;
}

RESULT ChannelGroup::release()
{
    // The master group is the fallback for channels and the root for new groups, so it lives until
    // the system is destroyed.
    if (this == m_System->m_Master)
        return ERR_INVALID_PARAM;
    // Every pointer to this group is redirected before the delete: child groups take its parent,
    // and channels take the parent or, when there is none, the master.
    for (ChannelGroup* group : m_System->m_Groups)
        if (group->m_Parent == this)
            group->m_Parent = m_Parent;
    for (Channel* channel : m_System->m_Channels)
        if (channel->m_Group == this)
            channel->m_Group = m_Parent != nullptr ? m_Parent : m_System->m_Master;
    std::vector<ChannelGroup*>& groups = m_System->m_Groups;
    // Leaving the list first keeps the system's destructor from deleting the group a second time.
    groups.erase(std::remove(groups.begin(), groups.end(), this), groups.end());
    delete this;
    return OK;
}

// ---------------------------------------------------------------- channels

RESULT Channel::isPlaying(bool* playing) const
{
    // In the getters that end with Check, the output is written before the check, so it is filled
    // in even when the result is an error.
    if (playing == nullptr)
        return ERR_INVALID_PARAM;
    *playing = !m_Ended;
    return Check();
}

RESULT Channel::stop()
{
    if (RESULT result = Check())
        return result;
    // Both flags are set before the callback runs, so update will not report this end again. The
    // object itself stays allocated until update frees it, which lets the callback still use the
    // pointer.
    m_Ended = true;
    m_EndReported = true;
    if (m_Callback != nullptr)
        m_Callback(this, CHANNEL_CALLBACKTYPE_END, m_CallbackData);
    return OK;
}

RESULT Channel::setPaused(bool paused)
{
    // The new value is stored whatever Check answers; an error result does not mean the setting
    // was left alone. The other setters that finish with Check work the same way.
    m_Paused = paused;
    return Check();
}

RESULT Channel::getPaused(bool* paused) const
{
    if (paused == nullptr)
        return ERR_INVALID_PARAM;
    *paused = m_Paused;
    return Check();
}

RESULT Channel::setDelay(DelayType type, uint32_t clockHigh, uint32_t clockLow)
{
    // Any type other than the DSP-clock end sets the start clock. An end clock of 0 means no
    // scheduled end.
    if (RESULT result = Check())
        return result;
    (type == DELAYTYPE_DSPCLOCK_END ? m_EndClock : m_StartClock) = Join(clockHigh, clockLow);
    return OK;
}

RESULT Channel::getDelay(DelayType type, uint32_t* clockHigh, uint32_t* clockLow) const
{
    Split(type == DELAYTYPE_DSPCLOCK_END ? m_EndClock : m_StartClock, clockHigh, clockLow);
    return Check();
}

RESULT Channel::setPosition(uint32_t position, TimeUnit unit)
{
    if (RESULT result = Check())
        return result;
    // Positions are kept in seconds, and every unit but milliseconds counts as samples: 22050 at
    // 44100 Hz becomes 0.5. With a frequency of 0, a sample position falls back to the start.
    double seconds = 0.0;
    if (unit == TIMEUNIT_MS)
        seconds = position * 0.001;
    else if (m_Frequency > 0.0f)
        seconds = position / double(m_Frequency);
    // A position exactly at the length is accepted; one beyond it is refused and the old position
    // stays.
    if (seconds > m_Length)
        return ERR_INVALID_PARAM;
    m_Position = seconds;
    return OK;
}

RESULT Channel::getPosition(uint32_t* position, TimeUnit unit) const
{
    if (position == nullptr)
        return ERR_INVALID_PARAM;
    // The value is capped before the cast because converting a double beyond the 32-bit range is
    // undefined.
    const double value = unit == TIMEUNIT_MS ? m_Position * 1000.0 : m_Position * double(m_Frequency);
    *position = uint32_t(std::min(value, 4294967295.0));
    return Check();
}

RESULT Channel::setChannelGroup(ChannelGroup* group)
{
    // Null means the master group, so a channel can be detached from a group without knowing the
    // master.
    m_Group = group != nullptr ? group : m_System->m_Master;
    return Check();
}

RESULT Channel::getChannelGroup(ChannelGroup** group) const
{
    if (group == nullptr)
        return ERR_INVALID_PARAM;
    *group = m_Group;
    return Check();
}

RESULT Channel::setCallback(ChannelCallback callback, void* userData)
{
    m_Callback = callback;
    m_CallbackData = userData;
    return Check();
}

RESULT Channel::setUserData(void* userData)
{
    m_UserData = userData;
    return Check();
}

RESULT Channel::getUserData(void** userData) const
{
    if (userData == nullptr)
        return ERR_INVALID_PARAM;
    *userData = m_UserData;
    return Check();
}

RESULT Channel::setVolume(float volume)
{
    // Of the stored parameters, Advance reads just pitch and loop; getParameters hands back the
    // whole set.
    m_Parameters.volume = volume;
    return Check();
}
RESULT Channel::setPitch(float pitch)
{
    m_Parameters.pitch = pitch;
    return Check();
}
RESULT Channel::setPan(float pan)
{
    m_Parameters.pan = pan;
    return Check();
}
RESULT Channel::setPriority(int priority)
{
    m_Parameters.priority = priority;
    return Check();
}
RESULT Channel::setMute(bool mute)
{
    m_Parameters.mute = mute;
    return Check();
}
RESULT Channel::setLoop(bool loop)
{
    m_Parameters.loop = loop;
    return Check();
}
RESULT Channel::set3DMinMaxDistance(float minDistance, float maxDistance)
{
    m_Parameters.minDistance = minDistance;
    m_Parameters.maxDistance = maxDistance;
    return Check();
}
RESULT Channel::set3DDopplerLevel(float level)
{
    m_Parameters.dopplerLevel = level;
    return Check();
}
RESULT Channel::set3DConeSettings(float insideAngle, float outsideAngle, float outsideVolume)
{
    m_Parameters.coneInsideAngle = insideAngle;
    m_Parameters.coneOutsideAngle = outsideAngle;
    m_Parameters.coneOutsideVolume = outsideVolume;
    return Check();
}
RESULT Channel::set3DPanLevel(float level)
{
    m_Parameters.panLevel = level;
    return Check();
}
RESULT Channel::set3DSpread(float angle)
{
    m_Parameters.spread = angle;
    return Check();
}
RESULT Channel::set3DAttributes(const Vector* position, const Vector* velocity)
{
    // A null vector keeps the earlier value, so position and velocity can be updated separately.
    if (position != nullptr)
        m_Parameters.position = *position;
    if (velocity != nullptr)
        m_Parameters.velocity = *velocity;
    return Check();
}
RESULT Channel::getParameters(ChannelParameters* parameters) const
{
    if (parameters == nullptr)
        return ERR_INVALID_PARAM;
    *parameters = m_Parameters;
    return Check();
}

// Moves the channel over the clock stretch from..to, in samples at the given rate. It only marks
// an end and calls nothing back; update does the reporting.
void Channel::Advance(uint64_t from, uint64_t to, int rate)
{
    if (m_Ended || m_Paused)
        return;
    // A channel with an end delay ends at that clock.
    const uint64_t stop = m_EndClock != 0 ? std::min(to, m_EndClock) : to;
    // Only the part of the stretch between the start and end clocks counts. From 0 to 44100 with a
    // start clock of 22050 at rate 44100 is half a second, which at pitch 2 moves the position by
    // 1.0. The test below also keeps the unsigned subtraction from wrapping.
    const uint64_t start = std::max(from, m_StartClock);
    if (stop > start)
    {
        // Negative pitch plays the stretch backwards, at the same speed.
        m_Position += double(stop - start) / double(rate) * std::fabs(double(m_Parameters.pitch));
        if (m_Position >= m_Length)
        {
            // A loop keeps the overshoot: position 4.5 in a length of 2 wraps to 0.5. A zero
            // length ends even when looping, since fmod by 0 gives NaN.
            if (m_Parameters.loop && m_Length > 0.0)
                m_Position = std::fmod(m_Position, m_Length);
            else
            {
                m_Position = m_Length;
                m_Ended = true;
            }
        }
    }
    // Tested apart from the movement, so the channel ends even if its start clock was never
    // reached. An end clock that passes during a pause takes effect at the first advance after it.
    if (m_EndClock != 0 && to >= m_EndClock)
        m_Ended = true;
}

// ---------------------------------------------------------------- system

RESULT System::create(System** system)
{
    if (system == nullptr)
        return ERR_INVALID_PARAM;
    *system = new System();
    return OK;
}

System::~System()
{
    for (Channel* channel : m_Channels)
        delete channel;
    // The master is not in m_Groups, hence its own delete below.
    for (ChannelGroup* group : m_Groups)
        delete group;
    delete m_Master;
}

RESULT System::init(int sampleRate, int maxChannels)
{
    // A second init is refused, which would otherwise replace the master group while channels and
    // groups still point to it.
    if (m_Initialised || sampleRate < 0 || maxChannels <= 0)
        return ERR_INVALID_PARAM;
    m_SampleRate = sampleRate != 0 ? sampleRate : 44100;
    m_MaxChannels = maxChannels;
    m_Master = new ChannelGroup(this, "ChannelGroup");
    m_Initialised = true;
    return OK;
}

RESULT System::release()
{
    // Channels still playing end first, so their owners forget them.
    for (size_t i = 0; i < m_Channels.size(); ++i)
        if (!m_Channels[i]->m_Ended)
            m_Channels[i]->stop();
    delete this;
    return OK;
}

RESULT System::getDSPClock(uint32_t* clockHigh, uint32_t* clockLow) const
{
    Split(m_Clock, clockHigh, clockLow);
    return OK;
}

RESULT System::getSoftwareFormat(int* sampleRate) const
{
    if (sampleRate == nullptr)
        return ERR_INVALID_PARAM;
    *sampleRate = m_SampleRate;
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (group == nullptr || m_Master == nullptr)
        return ERR_INVALID_PARAM;
    *group = m_Master;
    return OK;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (group == nullptr || !m_Initialised)
        return ERR_INVALID_PARAM;
    // The new group belongs to the system, and its release or the system's destructor frees it.
    ChannelGroup* made = new ChannelGroup(this, name != nullptr ? name : "");
    made->m_Parent = m_Master;
    m_Groups.push_back(made);
    *group = made;
    return OK;
}

RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    if (!(distanceFactor > 0.0f))
        return ERR_INVALID_PARAM;
    m_DopplerScale = dopplerScale;
    m_DistanceFactor = distanceFactor;
    m_RolloffScale = rolloffScale;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity,
                                       const Vector* forward, const Vector* up)
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    if (position != nullptr)
        m_ListenerPosition = *position;
    if (velocity != nullptr)
        m_ListenerVelocity = *velocity;
    if (forward != nullptr)
        m_ListenerForward = *forward;
    if (up != nullptr)
        m_ListenerUp = *up;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward,
                                       Vector* up) const
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    if (position != nullptr)
        *position = m_ListenerPosition;
    if (velocity != nullptr)
        *velocity = m_ListenerVelocity;
    if (forward != nullptr)
        *forward = m_ListenerForward;
    if (up != nullptr)
        *up = m_ListenerUp;
    return OK;
}

RESULT System::playSilence(double lengthSeconds, float frequency, ChannelGroup* group, bool paused, Channel** channel)
{
    if (channel == nullptr || !m_Initialised || !(lengthSeconds >= 0.0) || !(frequency >= 0.0f))
        return ERR_INVALID_PARAM;
    *channel = nullptr;
    // Channels that have ended but still await their report do not count against the limit. On
    // this failure the caller's pointer is already null, while a bad parameter leaves it
    // untouched.
    if (GetPlayingChannelCount() >= m_MaxChannels)
        return ERR_CHANNEL_ALLOC;
    Channel* made = new Channel(this, lengthSeconds, frequency);
    made->m_Group = group != nullptr ? group : m_Master;
    made->m_Paused = paused;
    m_Channels.push_back(made);
    *channel = made;
    return OK;
}

RESULT System::advanceOutput(double seconds)
{
    if (!(seconds >= 0.0))
        return ERR_INVALID_PARAM;
    // The clock is derived from the total time, so fractions of a sample are not lost. Steps of
    // 0.00001 s at 44100 Hz are 0.441 samples each; rounding every step down would never move the
    // clock, but after three steps the total gives 1.
    m_SecondsPlayed += seconds;
    const uint64_t from = m_Clock;
    const uint64_t to = uint64_t(m_SecondsPlayed * double(m_SampleRate));
    m_Clock = std::max(from, to);
    for (Channel* channel : m_Channels)
        channel->Advance(from, m_Clock, m_SampleRate);
    return OK;
}

RESULT System::update()
{
    // A callback may stop other channels; those report at once, so each
    // channel reports exactly one end.
    for (size_t i = 0; i < m_Channels.size(); ++i)
    {
        // The list is walked by index because a callback may start a channel, and the growing
        // vector would invalidate iterators.
        Channel* channel = m_Channels[i];
        if (channel->m_Ended && !channel->m_EndReported)
        {
            channel->m_EndReported = true;
            if (channel->m_Callback != nullptr)
                channel->m_Callback(channel, CHANNEL_CALLBACKTYPE_END, channel->m_CallbackData);
        }
    }
    // Deletion waits until the walk is over, so channel pointers stay valid throughout the
    // callbacks. Owners must drop theirs when the end is reported.
    FreeEndedChannels();
    return OK;
}

void System::FreeEndedChannels()
{
    std::vector<Channel*> kept;
    // Both flags are required: a channel that a callback let end without a report survives until a
    // later update. The remaining channels keep their order.
    for (Channel* channel : m_Channels)
        if (channel->m_Ended && channel->m_EndReported)
            delete channel;
        else
            kept.push_back(channel);
    m_Channels.swap(kept);
}

int System::GetPlayingChannelCount() const
{
    int count = 0;
    for (const Channel* channel : m_Channels)
        count += channel->m_Ended ? 0 : 1;
    return count;
}
} // namespace FMOD
