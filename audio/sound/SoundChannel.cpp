/*
 * Keeps a main-thread record for each playing sound and steers an FMOD channel through it,
 * including the time before that channel exists. Without a kit channel, the parameter setters
 * store their value and mark it in a buffer; once SetFMODChannel attaches one, the marked values
 * are sent in a batch, followed by volume, pitch and pause state, which live outside the buffer.
 * From then on setters go straight to the kit, except that a seek the kit is not ready for stays
 * marked and Update tries it again. The kit's end callback finds the record through the channel's
 * user data and deletes it, so callers hold handles and not bare pointers.
 */
#include "audio/sound/SoundChannel.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "audio/sound/SoundManager.h"
#include "core/memory/MemoryMacros.h"
#include <cstring>

namespace
{
const char kChannelFile[] = "Runtime/Audio/sound/SoundChannel.cpp";

// Marks of the buffer.
enum : uint16_t
{
    // These marks live in changed1. Setting one is not enough to get a value sent: Apply returns
    // at once unless kPending in changed2 is set too, so a setter that buffers has to touch both
    // words.
    kPos = 1u << 0,
    kVel = 1u << 1,
    kOrientation = 1u << 2,
    kConeInside = 1u << 3,
    kConeOutside = 1u << 4,
    kConeVolume = 1u << 5,
    kDoppler = 1u << 6,
    kMinDist = 1u << 7,
    kMaxDist = 1u << 8,
    kPanLevel = 1u << 9,
    kSpread = 1u << 10,
    kGroup = 1u << 12,
};
// These marks live in changed2, a second word because all the marks together do not fit in 16
// bits. They start at bit 8, since bits 0 to 7 belong to the delay marks computed below. kPending
// means that something was buffered since the last Apply.
enum : uint16_t
{
    kPan = 1u << 8,
    kPositionPCM = 1u << 9,
    kPositionMS = 1u << 10,
    kPriority = 1u << 11,
    kReverb = 1u << 12,
    kMute = 1u << 13,
    kLoop = 1u << 14,
    kPending = 1u << 15,
};

// Each delay type has one mark for the high and one for the low half of its clock value. Type 1
// gives 0x0002 and 0x0020; type 3 gives 0x0008 and 0x0080, the last bit before kPan. A type of 4
// would run into the marks of other values, which is why setDelay checks the range first.
uint16_t DelayHiMark(int type) { return uint16_t(1u << type); }
uint16_t DelayLoMark(int type) { return uint16_t(1u << (4 + type)); }

// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float value) { return value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value); }
} // namespace

// Inside BUFFERED_SET, __LINE__ is the line where that macro is used, so a report points at the
// setter and not at the macro's definition.
#define CHECK(call, text) CheckKitResult((call), kChannelFile, __LINE__, text)

// ---------------------------------------------------------------- handles

SoundChannel SoundChannel::Create(const SoundHandle& sound, bool paused)
{
    // The raw pointer is not kept here. The record deletes itself from FMODChannelCallback once
    // its kit channel ends, so only the handle is given out.
    SoundChannelInstance* instance = QuarnNew<SoundChannelInstance>(kMemAudio, sound, paused);
    return instance->GetHandle();
}

// The thread is checked before the target is read: records are changed and deleted on the main
// thread without a lock, so a pointer fetched elsewhere could go stale while in use.
SoundChannelInstance* SoundChannel::operator->() const
{
    AssertMainThread("SoundChannelInstance *SoundChannel::operator->() const");
    return GetTarget();
}

// ---------------------------------------------------------------- the record

SoundChannelInstance::SoundChannelInstance(const SoundHandle& sound, bool paused)
    : m_Paused(paused), m_SoundHandle(sound), m_SoundNode(this), m_PendingNode(this), m_ManagerNode(this)
{
    // Zeroing clears both mark words, so nothing counts as waiting, and it sets what the getters
    // report before the first set: position 0 and delays of 0. It also makes the velocity zero for
    // a position that is buffered alone.
    std::memset(static_cast<void*>(&m_Buffer), 0, sizeof(m_Buffer));
    // The kit gets the address of this member as the channel's user data, and the callback finds
    // its way back to the record through it. The record must therefore stay at one address while a
    // kit channel is attached.
    m_UserData.SetOwner(this);
    m_WeakData = QuarnNew<SoundChannel::SharedData>(kMemAudio, this);
    // Without a sound manager the record is simply in no list; the destructor unlinks the node
    // either way.
    if (SoundManager* manager = GetSoundManagerPtr())
        manager->m_AllChannels.PushBack(m_ManagerNode);
}

SoundChannelInstance::~SoundChannelInstance()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_OwnerSource != nullptr)
    {
        // The source is told first, while the handle can still reach this record. The member is
        // cleared before the call, so anything the source does in return no longer sees itself as
        // the owner.
        const SoundChannel self = GetHandle();
        AudioSource* source = m_OwnerSource;
        m_OwnerSource = nullptr;
        source->OnChannelDestroyed(self);
    }
    m_SoundNode.RemoveFromList();
    m_PendingNode.RemoveFromList();
    m_ManagerNode.RemoveFromList();
    // The target is cleared before this record gives up its own reference, because handles may
    // keep the shared block alive for longer and must not find a deleted record through it.
    m_WeakData->ClearTarget();
    m_WeakData->Release();
    m_WeakData = nullptr;
    m_SoundHandle.Release();
}

// ---------------------------------------------------------------- setters

FMOD::RESULT SoundChannelInstance::set3DAttributes(const FMOD::VECTOR* pos, const FMOD::VECTOR* vel)
{
    QUARN_ASSERT_MAIN_THREAD();
    // A null pointer means that this half stays as it is: neither its stored value nor its mark is
    // touched. A call with only a velocity marks kVel alone.
    uint16_t marks = 0;
    if (pos != nullptr)
    {
        m_Buffer.pos = *pos;
        marks |= kPos;
    }
    if (vel != nullptr)
    {
        m_Buffer.vel = *vel;
        marks |= kVel;
    }
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.changed1 |= marks;
        m_Buffer.changed2 |= kPending;
        return FMOD::OK;
    }
    // The values go out directly now, so their marks are dropped and a later Apply does not send
    // them a second time.
    m_Buffer.changed1 &= uint16_t(~marks);
    const FMOD::RESULT result = m_FMODChannel->set3DAttributes(pos, vel);
    CHECK(result, "m_FMODChannel->set3DAttributes(pos, vel)");
    return result;
}

// The common pattern: store, then mark without a kit channel, or clear the
// marks and send with one.
#define BUFFERED_SET(marks1, marks2, store, send, text)                                                                \
    QUARN_ASSERT_MAIN_THREAD();                                                                                        \
    store;                                                                                                             \
    if (m_FMODChannel == nullptr)                                                                                      \
    {                                                                                                                  \
        m_Buffer.changed1 |= uint16_t(marks1);                                                                         \
        m_Buffer.changed2 |= uint16_t((marks2) | kPending);                                                            \
        return FMOD::OK;                                                                                               \
    }                                                                                                                  \
    m_Buffer.changed1 &= uint16_t(~(marks1));                                                                          \
    m_Buffer.changed2 &= uint16_t(~(marks2));                                                                          \
    const FMOD::RESULT result = (send);                                                                                \
    CHECK(result, text);                                                                                               \
    return result

FMOD::RESULT SoundChannelInstance::set3DConeOrientation(const FMOD::VECTOR* orientation)
{
    // BUFFERED_SET would dereference the pointer, so null is handled apart. It is passed on to a
    // kit channel; without one nothing is stored, and an orientation buffered earlier stays
    // marked.
    if (orientation == nullptr)
    {
        QUARN_ASSERT_MAIN_THREAD();
        return m_FMODChannel != nullptr ? m_FMODChannel->set3DConeOrientation(nullptr) : FMOD::RESULT(FMOD::OK);
    }
    // The macro returns on both of its paths, so code placed after it would not run. The store
    // happens even with a kit channel attached, which keeps the buffer equal to the last value
    // asked for, whatever the kit answered.
    BUFFERED_SET(kOrientation, 0, m_Buffer.orientation = *orientation,
                 m_FMODChannel->set3DConeOrientation(orientation), "m_FMODChannel->set3DConeOrientation(orientation)");
}

FMOD::RESULT SoundChannelInstance::set3DConeSettings(float insideconeangle, float outsideconeangle, float outsidevolume)
{
    // The three values share one kit call, so their marks are set and cleared together. Apply
    // relies on this and tests kConeInside alone.
    BUFFERED_SET(kConeInside | kConeOutside | kConeVolume, 0,
                 (m_Buffer.insideconeangle = insideconeangle, m_Buffer.outsideconeangle = outsideconeangle,
                  m_Buffer.outsidevolume = outsidevolume),
                 m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume),
                 "m_FMODChannel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
}

FMOD::RESULT SoundChannelInstance::set3DDopplerLevel(float dopplerlevel)
{
    BUFFERED_SET(kDoppler, 0, m_Buffer.dopplerlevel = dopplerlevel, m_FMODChannel->set3DDopplerLevel(dopplerlevel),
                 "m_FMODChannel->set3DDopplerLevel(dopplerlevel)");
}

FMOD::RESULT SoundChannelInstance::set3DMinMaxDistance(float minDist, float maxDist)
{
    // Both marks change together; Apply looks at kMinDist alone and sends both distances.
    BUFFERED_SET(kMinDist | kMaxDist, 0, (m_Buffer.minDist = minDist, m_Buffer.maxDist = maxDist),
                 m_FMODChannel->set3DMinMaxDistance(minDist, maxDist),
                 "m_FMODChannel->set3DMinMaxDistance(minDist, maxDist)");
}

FMOD::RESULT SoundChannelInstance::set3DPanLevel(float panlevel)
{
    BUFFERED_SET(kPanLevel, 0, m_Buffer.panlevel = panlevel, m_FMODChannel->set3DPanLevel(Clamp01(panlevel)),
                 "m_FMODChannel->set3DPanLevel(clamp(panlevel, 0.0f, 1.0f))");
}

FMOD::RESULT SoundChannelInstance::set3DSpread(float spread)
{
    BUFFERED_SET(kSpread, 0, m_Buffer.spread = spread, m_FMODChannel->set3DSpread(spread),
                 "m_FMODChannel->set3DSpread(spread)");
}

FMOD::RESULT SoundChannelInstance::setChannelGroup(FMOD::ChannelGroup* group)
{
    // The buffer keeps the bare pointer until Apply sends it, so the group has to stay alive for
    // as long as the record waits for its kit channel.
    BUFFERED_SET(kGroup, 0, m_Buffer.group = group, m_FMODChannel->setChannelGroup(group),
                 "m_FMODChannel->setChannelGroup(group)");
}

FMOD::RESULT SoundChannelInstance::setDelay(FMOD::DELAYTYPE delaytype, uint32_t delayhi, uint32_t delaylo)
{
    QUARN_ASSERT_MAIN_THREAD();
    // Only the kit's four delay types have a place in the buffer.
    if (int(delaytype) < 0 || int(delaytype) > 3)
        return FMOD::ERR_INVALID_PARAM;
    // The range check has to come before this point, as type indexes the delay arrays and picks
    // the mark bits. For type 2 the marks are 0x0004 and 0x0040, and slot 2 of both arrays is
    // written.
    const int type = int(delaytype);
    BUFFERED_SET(0, DelayHiMark(type) | DelayLoMark(type),
                 (m_Buffer.delayhi[type] = delayhi, m_Buffer.delaylo[type] = delaylo),
                 m_FMODChannel->setDelay(delaytype, delayhi, delaylo),
                 "m_FMODChannel->setDelay(delaytype, delayhi, delaylo)");
}

FMOD::RESULT SoundChannelInstance::setMute(bool mute)
{
    BUFFERED_SET(0, kMute, m_Buffer.mute = mute, m_FMODChannel->setMute(mute), "m_FMODChannel->setMute(mute)");
}

FMOD::RESULT SoundChannelInstance::setPan(float pan)
{
    BUFFERED_SET(0, kPan, m_Buffer.pan = pan, m_FMODChannel->setPan(pan), "m_FMODChannel->setPan(pan)");
}

FMOD::RESULT SoundChannelInstance::setPriority(int priority)
{
    BUFFERED_SET(0, kPriority, m_Buffer.priority = priority, m_FMODChannel->setPriority(priority),
                 "m_FMODChannel->setPriority(priority)");
}

FMOD::RESULT SoundChannelInstance::setReverbProperties(const FMOD::REVERB_CHANNELPROPERTIES* reverbproperties)
{
    if (reverbproperties == nullptr)
    {
        QUARN_ASSERT_MAIN_THREAD();
        return m_FMODChannel != nullptr ? m_FMODChannel->setReverbProperties(nullptr) : FMOD::RESULT(FMOD::OK);
    }
    BUFFERED_SET(0, kReverb, m_Buffer.reverbproperties = *reverbproperties,
                 m_FMODChannel->setReverbProperties(reverbproperties),
                 "m_FMODChannel->setReverbProperties(reverbproperties)");
}

FMOD::RESULT SoundChannelInstance::SetLoop(bool loop)
{
    BUFFERED_SET(0, kLoop, m_Buffer.loop = loop, m_FMODChannel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF),
                 "m_FMODChannel->setMode(loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF)");
}

// Returns OK in every case. A kit that is not ready leaves the request marked for Update, and
// other failures are reported through CHECK. The two units share one waiting request:
// SetPositionPCM(48000) followed by SetPositionMS(500) before a kit channel exists leaves only
// kPositionMS, so Apply seeks to 500 ms.
FMOD::RESULT SoundChannelInstance::SetPositionPCM(uint32_t samples)
{
    QUARN_ASSERT_MAIN_THREAD();
    m_Buffer.position_pcm = samples;
    // The newer request replaces one waiting in the other unit.
    m_Buffer.changed2 &= uint16_t(~(kPositionPCM | kPositionMS));
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.changed2 |= kPositionPCM | kPending;
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->setPosition(samples, FMOD::TIMEUNIT_PCM);
    if (result == FMOD::ERR_NOTREADY)
        m_Buffer.changed2 |= kPositionPCM | kPending;
    else
        CHECK(result, "result");
    return FMOD::OK;
}

// Takes the same path as SetPositionPCM, in milliseconds. Nothing converts between the units:
// before a kit channel exists, GetPositionPCM still returns the last request made in samples, not
// this one.
FMOD::RESULT SoundChannelInstance::SetPositionMS(uint32_t milliseconds)
{
    QUARN_ASSERT_MAIN_THREAD();
    m_Buffer.position_ms = milliseconds;
    m_Buffer.changed2 &= uint16_t(~(kPositionPCM | kPositionMS));
    if (m_FMODChannel == nullptr)
    {
        m_Buffer.changed2 |= kPositionMS | kPending;
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->setPosition(milliseconds, FMOD::TIMEUNIT_MS);
    if (result == FMOD::ERR_NOTREADY)
        m_Buffer.changed2 |= kPositionMS | kPending;
    else
        CHECK(result, "result");
    return FMOD::OK;
}

// ---------------------------------------------------------------- getters

FMOD::RESULT SoundChannelInstance::getDelay(FMOD::DELAYTYPE delaytype, uint32_t* delayhi, uint32_t* delaylo)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (int(delaytype) < 0 || int(delaytype) > 3)
        return FMOD::ERR_INVALID_PARAM;
    // The answer comes from the buffer even with a kit channel attached. That works because
    // setDelay stores before it sends, so this is the last delay asked for, or 0 if there was
    // none. Either pointer may be null.
    if (delayhi != nullptr)
        *delayhi = m_Buffer.delayhi[delaytype];
    if (delaylo != nullptr)
        *delaylo = m_Buffer.delaylo[delaytype];
    return FMOD::OK;
}

FMOD::RESULT SoundChannelInstance::getReverbProperties(FMOD::REVERB_CHANNELPROPERTIES* reverbproperties)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (reverbproperties == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    *reverbproperties = m_Buffer.reverbproperties;
    // Without a kit channel the buffered copy just made is the answer. With one, the kit is asked
    // to fill the same struct.
    if (m_FMODChannel == nullptr)
        return FMOD::OK;
    const FMOD::RESULT result = m_FMODChannel->getReverbProperties(reverbproperties);
    CHECK(result, "m_FMODChannel->getReverbProperties(reverbproperties)");
    return result;
}

FMOD::RESULT SoundChannelInstance::GetPositionPCM(uint32_t* position_pcm)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (position_pcm == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    // Before a kit channel exists, the position is the one requested for the start, 0 if none was.
    if (m_FMODChannel == nullptr)
    {
        *position_pcm = m_Buffer.position_pcm;
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->getPosition(position_pcm, FMOD::TIMEUNIT_PCM);
    CHECK(result, "m_FMODChannel->getPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    return result;
}

FMOD::RESULT SoundChannelInstance::GetPositionMS(uint32_t* position_ms)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (position_ms == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    if (m_FMODChannel == nullptr)
    {
        *position_ms = m_Buffer.position_ms;
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->getPosition(position_ms, FMOD::TIMEUNIT_MS);
    CHECK(result, "m_FMODChannel->getPosition(position_ms, FMOD_TIMEUNIT_MS)");
    return result;
}

FMOD::RESULT SoundChannelInstance::isPlaying(bool* playing)
{
    QUARN_ASSERT_MAIN_THREAD();
    if (playing == nullptr)
        return FMOD::ERR_INVALID_PARAM;
    // A record still waiting for its kit channel reports false, so false here does not mean that
    // the sound has ended.
    if (m_FMODChannel == nullptr)
    {
        *playing = false;
        return FMOD::OK;
    }
    const FMOD::RESULT result = m_FMODChannel->isPlaying(playing);
    CHECK(result, "m_FMODChannel->isPlaying(playing)");
    return result;
}

// ---------------------------------------------------------------- the kit channel

void SoundChannelInstance::SetFMODChannel(FMOD::Channel* fmodchannel)
{
    QUARN_ASSERT_MAIN_THREAD();
    m_FMODChannel = fmodchannel;
    // Null only detaches: the callback is not touched and no start is noted.
    if (fmodchannel == nullptr)
        return;
    // Counterpart of NoteChannelEnded in the callback. It runs for each non-null channel set here,
    // so attaching one twice would note two starts.
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->NoteChannelStarted();
    // The user data goes in before the callback, so that a callback can find its owner from the
    // first call on.
    CHECK(fmodchannel->setUserData(&m_UserData), "fmodchannel->setUserData(&m_UserData)");
    CHECK(fmodchannel->setCallback(&FMODChannelCallback), "fmodchannel->setCallback(FMODChannelCallback)");
    // Has to come before the buffered parameters are applied, because UpdatePitch multiplies by
    // this frequency.
    CHECK(fmodchannel->getFrequency(&m_BaseFrequency), "fmodchannel->getFrequency(&m_BaseFrequency)");
    ApplyBufferedParameters();
}

void SoundChannelInstance::ApplyBufferedParameters()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    // The pause state comes last, so that a channel held paused until now starts with its
    // position, group, volume and pitch already in place. Volume, pitch and pause have no marks;
    // they are read from the record's members and sent on each call.
    m_Buffer.Apply(m_FMODChannel);
    UpdateVolume();
    UpdatePitch();
    UpdatePauseState();
}

#define SEND(call, text) CheckKitResult((call), kChannelFile, __LINE__, text)

void SoundChannelInstance::ParameterBuffer::Apply(FMOD::Channel* channel)
{
    // With nothing buffered since the last run this is the whole call, so calling it again costs
    // little and does not resend old values.
    if ((changed2 & kPending) == 0)
        return;
    changed2 &= uint16_t(~kPending);
    if (changed2 & kMute)
        SEND(channel->setMute(mute), "channel->setMute(mute)");
    if (changed2 & kLoop)
        channel->setMode(loop ? FMOD::LOOP_NORMAL : FMOD::LOOP_OFF);
    // At most one of the two position marks is set, because both position setters clear the pair
    // before marking their own. The order of these two seeks therefore does not matter.
    if (changed2 & kPositionPCM)
        SEND(channel->setPosition(position_pcm, FMOD::TIMEUNIT_PCM), "channel->setPosition(position_pcm, FMOD_TIMEUNIT_PCM)");
    if (changed2 & kPositionMS)
        SEND(channel->setPosition(position_ms, FMOD::TIMEUNIT_MS), "channel->setPosition(position_ms, FMOD_TIMEUNIT_MS)");
    if (changed1 & kGroup)
        SEND(channel->setChannelGroup(group), "channel->setChannelGroup(group)");
    if (changed2 & kPriority)
        SEND(channel->setPriority(priority), "channel->setPriority(priority)");
    if (changed2 & kReverb)
        SEND(channel->setReverbProperties(&reverbproperties), "channel->setReverbProperties(&reverbproperties)");
    // Indexed by delay type. Slot 0 is null because the loop below starts at the DSP clock types
    // and does not reach it.
    static const char* const kDelayTexts[4] = {
        nullptr,
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, delayhi[FMOD_DELAYTYPE_DSPCLOCK_START], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_START])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, delayhi[FMOD_DELAYTYPE_DSPCLOCK_END], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_END])",
        "channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, delayhi[FMOD_DELAYTYPE_DSPCLOCK_PAUSE], "
        "delaylo[FMOD_DELAYTYPE_DSPCLOCK_PAUSE])",
    };
    for (int type = FMOD::DELAYTYPE_DSPCLOCK_START; type <= FMOD::DELAYTYPE_DSPCLOCK_PAUSE; ++type)
        if (changed2 & DelayHiMark(type))
        {
            SEND(channel->setDelay(FMOD::DELAYTYPE(type), delayhi[type], delaylo[type]), kDelayTexts[type]);
            // The setter marks both halves together, so testing the high mark is enough, and both
            // are cleared here.
            changed2 &= uint16_t(~(DelayHiMark(type) | DelayLoMark(type)));
        }
    if (changed2 & kPan)
        SEND(channel->setPan(pan), "channel->setPan(pan)");
    if (changed1 & kPos)
    {
        // Both vectors are sent even if only the position was marked; the velocity is then
        // whatever the buffer holds, zero if none was set.
        SEND(channel->set3DAttributes(&pos, &vel), "channel->set3DAttributes(&pos, &vel)");
        // kVel survives the final mask of this function, so it has to be cleared here once the
        // velocity is sent. Otherwise it would still look as if it were waiting.
        changed1 &= uint16_t(~(kPos | kVel));
    }
    if (changed1 & kOrientation)
        SEND(channel->set3DConeOrientation(&orientation), "channel->set3DConeOrientation(&orientation)");
    // set3DConeSettings sets all three cone marks at once, so this one stands for them.
    if (changed1 & kConeInside)
        SEND(channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume),
             "channel->set3DConeSettings(insideconeangle, outsideconeangle, outsidevolume)");
    if (changed1 & kDoppler)
        SEND(channel->set3DDopplerLevel(dopplerlevel), "channel->set3DDopplerLevel(dopplerlevel)");
    if (changed1 & kMinDist)
        SEND(channel->set3DMinMaxDistance(minDist, maxDist), "channel->set3DMinMaxDistance(minDist, maxDist)");
    if (changed1 & kPanLevel)
        SEND(channel->set3DPanLevel(panlevel), "channel->set3DPanLevel(panlevel)");
    if (changed1 & kSpread)
        SEND(channel->set3DSpread(spread), "channel->set3DSpread(spread)");
    // Every mark is cleared, sent or not; a velocity without a position stays
    // unsent, and the millisecond end delay (type 0) is never sent.
    changed1 &= uint16_t(kVel);
    // The mask is 0x0011, the two marks of delay type 0. With changed2 at 0x2111 (mute, pan and a
    // type 0 delay), 0x0011 remains.
    changed2 &= uint16_t(DelayHiMark(0) | DelayLoMark(0));
}

void SoundChannelInstance::UpdateVolume()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    // The one-shot volume scales the record's own: 0.5 with a one-shot volume of 0.8 is sent as
    // 0.4. Without the one-shot flag the factor is ignored.
    const float mixVolume = m_IsOneShot ? m_Volume * m_OneShotVolume : m_Volume;
    CHECK(m_FMODChannel->setVolume(mixVolume), "m_FMODChannel->setVolume(mixVolume)");
}

void SoundChannelInstance::UpdatePitch()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    // Pitch is a factor on the frequency read when the kit channel was attached, not on the
    // current one, so repeated calls do not build up. A pitch of 1.5 on 44100 Hz always sends
    // 66150 Hz.
    CHECK(m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency), "m_FMODChannel->setFrequency(m_Pitch * m_BaseFrequency)");
}

void SoundChannelInstance::UpdatePauseState()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    const bool paused = m_Paused;
    CHECK(m_FMODChannel->setPaused(paused), "m_FMODChannel->setPaused(paused)");
}

void SoundChannelInstance::Stop()
{
    QUARN_ASSERT_MAIN_THREAD();
    // A record in the pending list takes the stop as a flag, since it may have no kit channel to
    // stop yet. The flag is set before the kit call below, as this record may not exist after it.
    if (m_PendingNode.IsInList())
        m_StopRequested = true;
    // Stopping an FMOD channel can raise its end callback within the call, and that callback
    // deletes this record. No member may be used after this line, and callers should not use the
    // record either.
    if (m_FMODChannel != nullptr)
        CHECK(m_FMODChannel->stop(), "m_FMODChannel->stop()");
}

void SoundChannelInstance::Update()
{
    QUARN_ASSERT_MAIN_THREAD();
    if (m_FMODChannel == nullptr)
        return;
    // Retries a seek that was left marked when the kit was not ready. The mark is dropped only on
    // OK, so any other answer means another try on the next Update, without a report. Other
    // parameters need no retry here, as their setters send at once when a kit channel exists.
    if ((m_Buffer.changed2 & kPositionPCM) && m_FMODChannel->setPosition(m_Buffer.position_pcm, FMOD::TIMEUNIT_PCM) == FMOD::OK)
        m_Buffer.changed2 &= uint16_t(~kPositionPCM);
    if ((m_Buffer.changed2 & kPositionMS) && m_FMODChannel->setPosition(m_Buffer.position_ms, FMOD::TIMEUNIT_MS) == FMOD::OK)
        m_Buffer.changed2 &= uint16_t(~kPositionMS);
}

FMOD::RESULT SoundChannelInstance::FMODChannelCallback(FMOD::Channel* fmodchannel, FMOD::CHANNEL_CALLBACKTYPE type,
                                                       void*, void*)
{
    QUARN_ASSERT_MAIN_THREAD();
    void* userData = nullptr;
    CHECK(fmodchannel->getUserData(&userData), "fmodchannel->getUserData ((void**)&userData)");
    SoundChannelInstance* owner = SoundUserDataGeneric::OwnerOf<SoundChannelInstance>(userData);
    // Other callback types also arrive here and are ignored; only the end of the channel ends the
    // record's life.
    if (owner == nullptr || type != FMOD::CHANNEL_CALLBACKTYPE_END)
        return FMOD::OK;
    // The user data points into the record about to be deleted, so the kit channel must let go of
    // it first.
    CHECK(fmodchannel->setUserData(nullptr), "fmodchannel->setUserData(NULL)");
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->NoteChannelEnded();
    // The destructor tells the owning source and unlinks the record from its lists. From here on
    // owner must not be used, nor any pointer to the record obtained earlier.
    QuarnDelete(owner, kMemAudio);
    return FMOD::OK;
}
