// Channel calls: a playing voice through its handle: stop, pause, volume,
// frequency, pan, priority, delays, position, group, mode and loops.
// The 3-D calls are in Fmod3D.cpp, the reverb send in FmodReverb.cpp.
#include "platform/fmod/FmodCalls.h"
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>

namespace FMOD
{
using namespace kit;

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

RESULT Channel::getAudibility(float* audibility)
{
    CHANNEL_BEGIN("Channel::getAudibility");
    if (audibility == nullptr)
        return ERR_INVALID_PARAM;
    *audibility = voice->audibility;
    return OK;
}
} // namespace FMOD
