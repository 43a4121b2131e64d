// Channel records: parameters buffered until the kit channel exists and then
// sent in their fixed order while it is still paused, positions retried
// while the kit is not ready, the end callback, and null records.
#include <algorithm>
#include "SoundLayerSupport.h"
#include <functional>

using namespace audiotest;

namespace
{
class SoundChannelTest : public SoundLayerTest
{
protected:
    // A channel waiting on a clip whose sound opens in the background.
    SoundChannel WaitingChannel(AudioClip** clipOut = nullptr)
    {
        AudioClip* clip = ToneClip(1.0f, 0, true);
        clip->CreateSound();
        if (clipOut != nullptr)
            *clipOut = clip;
        return clip->CreateChannel(false, 0);
    }
    // Ends the wait: the kit's loader has opened the sound and an update
    // started the channel.
    void Load(AudioClip* clip)
    {
        WaitForKit(clip->m_Sound);
        Frame(0.0);
    }
};

// Parameters set while the sound loads are sent once, in their order, after
// the record attached itself and before volume, pitch and pause state: only
// then can the channel be heard. A field set twice sends its last value; a
// position in samples then in milliseconds sends only the milliseconds; a
// position without a velocity goes with a zero velocity.
TEST_F(SoundChannelTest, BufferedParametersAreSentOnceInOrderBeforeTheUnpause)
{
    AudioClip* clip = nullptr;
    SoundChannel channel = WaitingChannel(&clip);
    ASSERT_FALSE(channel.IsNull());
    const FMOD::VECTOR position{1, 2, 3}, orientation{0, 0, 1};
    FMOD::REVERB_CHANNELPROPERTIES reverb;
    reverb.Room = -100;
    FMOD::ChannelGroup* group = m_Audio->GetChannelGroup_FX_UseVolume();
    // Set in an order other than the sending one.
    EXPECT_EQ(channel.set3DSpread(90.0f), FMOD::OK);
    EXPECT_EQ(channel.set3DPanLevel(0.5f), FMOD::OK);
    EXPECT_EQ(channel.set3DMinMaxDistance(2.0f, 20.0f), FMOD::OK);
    EXPECT_EQ(channel.set3DDopplerLevel(2.0f), FMOD::OK);
    EXPECT_EQ(channel.set3DConeSettings(90.0f, 180.0f, 0.5f), FMOD::OK);
    EXPECT_EQ(channel.set3DConeOrientation(&orientation), FMOD::OK);
    EXPECT_EQ(channel.set3DAttributes(&position, nullptr), FMOD::OK);
    EXPECT_EQ(channel.setPan(-0.5f), FMOD::OK);
    EXPECT_EQ(channel.setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, 0, 900000), FMOD::OK);
    EXPECT_EQ(channel.setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 10), FMOD::OK);
    EXPECT_EQ(channel.setReverbProperties(&reverb), FMOD::OK);
    EXPECT_EQ(channel.setPriority(7), FMOD::OK);
    EXPECT_EQ(channel.setPriority(9), FMOD::OK);
    EXPECT_EQ(channel.setChannelGroup(group), FMOD::OK);
    EXPECT_EQ(channel.SetPositionPCM(4410), FMOD::OK);
    EXPECT_EQ(channel.SetPositionMS(200), FMOD::OK);
    EXPECT_EQ(channel.SetLoop(false), FMOD::OK);
    EXPECT_EQ(channel.setMute(true), FMOD::OK);
    channel->m_Volume = 0.25f;

    FMOD::Testing::RecordCalls(true);
    Load(clip);
    const std::vector<std::string> calls = ChannelCalls();
    const std::vector<std::string> expected = {
        "setUserData", "setCallback", "getFrequency", "setMute", "setMode", "setPosition", "setChannelGroup",
        "setPriority", "setReverbProperties", "setDelay", "setDelay", "setPan", "set3DAttributes",
        "set3DConeOrientation", "set3DConeSettings", "set3DDopplerLevel", "set3DMinMaxDistance", "set3DPanLevel",
        "set3DSpread", "setVolume", "setFrequency", "setPaused"};
    ASSERT_GE(calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(calls.begin(), calls.begin() + long(expected.size())), expected);

    FMOD::Channel* kit = channel->GetFMODChannel();
    ASSERT_NE(kit, nullptr);
    int priority = 0;
    kit->getPriority(&priority);
    EXPECT_EQ(priority, 9);
    unsigned milliseconds = 0;
    kit->getPosition(&milliseconds, FMOD::TIMEUNIT_MS);
    EXPECT_EQ(milliseconds, 200u);
    FMOD::VECTOR sentPosition, sentVelocity{9, 9, 9};
    kit->get3DAttributes(&sentPosition, &sentVelocity);
    EXPECT_EQ(sentPosition.y, 2.0f);
    EXPECT_EQ(sentVelocity.x, 0.0f);
    float volume = 0.0f;
    kit->getVolume(&volume);
    EXPECT_EQ(volume, 0.25f);
    unsigned hi = 1, lo = 0;
    kit->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    EXPECT_EQ(lo, 10u);

    // Nothing is sent twice (the kit's rolloff only reads the channel's user
    // data in the update).
    ChannelCalls();
    Frame(0.0);
    std::vector<std::string> sent = ChannelCalls();
    sent.erase(std::remove(sent.begin(), sent.end(), std::string("getUserData")), sent.end());
    EXPECT_TRUE(sent.empty());
    channel.setMute(false);
    EXPECT_EQ(ChannelCalls(), std::vector<std::string>{"setMute"});
}

// The pan level is stored as given: an attached channel receives it clamped,
// the buffer sends it as stored (the kit refuses 1.5, which is logged).
TEST_F(SoundChannelTest, PanLevelIsClampedOnlyWhenSentDirectly)
{
    AudioClip* clip = ToneClip(1.0f);
    SoundChannel live = clip->CreateChannel(true, 0);
    ASSERT_NE(live->GetFMODChannel(), nullptr);
    EXPECT_EQ(live.set3DPanLevel(1.5f), FMOD::OK);
    float level = 0.0f;
    live->GetFMODChannel()->get3DPanLevel(&level);
    EXPECT_EQ(level, 1.0f);
    EXPECT_EQ(live->GetBuffer().panlevel, 1.5f);

    AudioClip* later = nullptr;
    SoundChannel waiting = WaitingChannel(&later);
    waiting.set3DPanLevel(1.5f);
    scenetest::ClearLog();
    Load(later);
    ASSERT_NE(waiting->GetFMODChannel(), nullptr);
    int refused = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        refused += entry.message.find("Error executing channel->set3DPanLevel(panlevel) (") != std::string::npos;
    EXPECT_EQ(refused, 1);
}

// A position the kit refuses as not ready is kept and sent again in each
// update until the kit takes it; the setter answers 0 throughout.
TEST_F(SoundChannelTest, APositionRefusedAsNotReadyIsRetriedEachFrame)
{
    AudioClip* clip = ToneClip(1.0f);
    SoundChannel channel = clip->CreateChannel(true, 0);
    FMOD::Testing::FailCalls("Channel::setPosition", FMOD::ERR_NOTREADY, 2);
    scenetest::ClearLog();
    EXPECT_EQ(channel.SetPositionPCM(1000), FMOD::OK);
    unsigned position = 0;
    Frame(0.0);
    channel->GetFMODChannel()->getPosition(&position, FMOD::TIMEUNIT_PCM);
    EXPECT_EQ(position, 0u) << "refused twice";
    Frame(0.0);
    channel->GetFMODChannel()->getPosition(&position, FMOD::TIMEUNIT_PCM);
    EXPECT_EQ(position, 1000u);
    EXPECT_TRUE(scenetest::TakeLog().empty()) << "not ready is not an error";
}

// A waiting record is not playing (result 0) and reports its buffered
// position; delay types outside the kit's four are refused and not stored.
TEST_F(SoundChannelTest, AWaitingRecordAnswersFromItsBuffer)
{
    SoundChannel channel = WaitingChannel();
    bool playing = true;
    EXPECT_EQ(channel.isPlaying(&playing), FMOD::OK);
    EXPECT_FALSE(playing);
    uint32_t position = 7;
    EXPECT_EQ(channel.GetPositionPCM(&position), FMOD::OK);
    EXPECT_EQ(position, 0u);
    channel.SetPositionPCM(123);
    EXPECT_EQ(channel.GetPositionPCM(&position), FMOD::OK);
    EXPECT_EQ(position, 123u);
    EXPECT_EQ(channel.setDelay(FMOD::DELAYTYPE(4), 1, 2), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(channel.setDelay(FMOD::DELAYTYPE(-1), 1, 2), FMOD::ERR_INVALID_PARAM);
    uint32_t hi = 9, lo = 9;
    EXPECT_EQ(channel.getDelay(FMOD::DELAYTYPE(4), &hi, &lo), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(channel.setDelay(FMOD::DELAYTYPE_END_MS, 0, 500), FMOD::OK);
    EXPECT_EQ(channel.getDelay(FMOD::DELAYTYPE_END_MS, &hi, &lo), FMOD::OK);
    EXPECT_EQ(lo, 500u);
}

// A one-shot plays at the source's volume times its scale; the main channel
// at the source's volume alone.
TEST_F(SoundChannelTest, OneShotsScaleTheSourceVolume)
{
    AudioClip* clip = ToneClip(1.0f);
    AudioSource* source = MakeSource(clip);
    source->SetVolume(0.5f);
    source->Play(0.0);
    source->PlayOneShot(*clip, 0.8f);
    float main = 0.0f, shot = 0.0f;
    source->GetMainChannel()->getVolume(&main);
    EXPECT_EQ(main, 0.5f);
    FMOD::Channel* oneShot = nullptr;
    for (int i = 0; i < 4 && oneShot == nullptr; ++i)
    {
        FMOD::Channel* candidate = nullptr;
        source->GetDryGroup()->getChannel(i, &candidate);
        if (candidate != nullptr && candidate != source->GetMainChannel())
            oneShot = candidate;
    }
    ASSERT_NE(oneShot, nullptr);
    oneShot->getVolume(&shot);
    EXPECT_FLOAT_EQ(shot, 0.4f);
}

// The kit's end destroys the record: every handle reaches nothing, its
// source has forgotten it, and a sound nothing else refers to is disposed.
TEST_F(SoundChannelTest, TheEndCallbackDestroysTheRecordAndTellsTheSource)
{
    AudioClip* clip = ToneClip(0.1f);
    AudioSource* source = MakeSource(clip);
    source->PlayOneShot(*clip, 1.0f);
    ASSERT_EQ(source->GetOneShotCount(), 1);
    const int channels = Sounds().GetChannelCount();
    Frame(0.2);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_EQ(Sounds().GetChannelCount(), channels - 1);

    const StreamedResource tone = ToneResource("end.wav", 44100, 441);
    SoundHandle handle =
        Sounds().GetHandle(tone, 0, FMOD::SOFTWARE | FMOD::_3D | FMOD::CREATESAMPLE, 0, PPtr<SampleClip>(), false);
    SoundChannel channel = handle.CreateChannel(false);
    SoundHandleInstance* record = handle.GetTarget();
    handle.Release();
    ASSERT_FALSE(record->IsDisposed());
    channel->Stop();
    EXPECT_TRUE(channel.IsNull());
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 1);
}

// A channel refused as not ready on a loaded sound waits, is tried again in
// each update, and ends after two seconds of refusals.
TEST_F(SoundChannelTest, ADeferredStartIsRetriedForTwoSecondsThenEnds)
{
    static double s_Now = 100.0;
    SoundManager::SetWatchdogClock([] { return s_Now; });
    AudioClip* clip = ToneClip(1.0f);
    AudioSource* source = MakeSource(clip);
    clip->CreateSound();
    FMOD::Testing::FailCall("System::playSound", FMOD::ERR_NOTREADY);
    source->Play(0.0);
    ASSERT_FALSE(source->GetChannel().IsNull());
    EXPECT_TRUE(source->GetChannel()->IsWaiting());
    s_Now += 1.0;
    Frame(0.0);
    EXPECT_FALSE(source->GetChannel().IsNull()) << "still refused, still waiting";
    FMOD::Testing::ClearFailures();
    Frame(0.0);
    ASSERT_FALSE(source->GetChannel().IsNull());
    EXPECT_NE(source->GetMainChannel(), nullptr) << "started once the kit took it";

    FMOD::Testing::FailCall("System::playSound", FMOD::ERR_NOTREADY);
    source->Stop(true);
    source->Play(0.0);
    ASSERT_FALSE(source->GetChannel().IsNull());
    s_Now += 2.5;
    Frame(0.0);
    EXPECT_TRUE(source->GetChannel().IsNull()) << "given up: the source was told";
}

// Every setter and getter of a handle that reaches no record answers 36.
TEST_F(SoundChannelTest, NullRecordsAnswerInvalidHandle)
{
    AudioClip* clip = ToneClip(0.1f);
    SoundChannel ended = clip->CreateChannel(false, 0);
    ended->Stop();
    FMOD::VECTOR v;
    FMOD::REVERB_CHANNELPROPERTIES reverb;
    uint32_t u = 0;
    bool b = false;
    const std::vector<std::function<FMOD::RESULT(const SoundChannel&)>> operations = {
        [&](const SoundChannel& c) { return c.set3DAttributes(&v, &v); },
        [&](const SoundChannel& c) { return c.set3DConeOrientation(&v); },
        [&](const SoundChannel& c) { return c.set3DConeSettings(1, 2, 3); },
        [&](const SoundChannel& c) { return c.set3DDopplerLevel(1); },
        [&](const SoundChannel& c) { return c.set3DMinMaxDistance(1, 2); },
        [&](const SoundChannel& c) { return c.set3DPanLevel(1); },
        [&](const SoundChannel& c) { return c.set3DSpread(1); },
        [&](const SoundChannel& c) { return c.setChannelGroup(nullptr); },
        [&](const SoundChannel& c) { return c.setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 1); },
        [&](const SoundChannel& c) { return c.setMute(true); },
        [&](const SoundChannel& c) { return c.setPan(0); },
        [&](const SoundChannel& c) { return c.setPriority(1); },
        [&](const SoundChannel& c) { return c.setReverbProperties(&reverb); },
        [&](const SoundChannel& c) { return c.SetLoop(true); },
        [&](const SoundChannel& c) { return c.SetPositionPCM(1); },
        [&](const SoundChannel& c) { return c.SetPositionMS(1); },
        [&](const SoundChannel& c) { return c.getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &u, &u); },
        [&](const SoundChannel& c) { return c.getReverbProperties(&reverb); },
        [&](const SoundChannel& c) { return c.GetPositionPCM(&u); },
        [&](const SoundChannel& c) { return c.GetPositionMS(&u); },
        [&](const SoundChannel& c) { return c.isPlaying(&b); },
    };
    for (size_t i = 0; i < operations.size(); ++i)
    {
        EXPECT_EQ(operations[i](SoundChannel()), FMOD::ERR_INVALID_HANDLE) << i;
        EXPECT_EQ(operations[i](ended), FMOD::ERR_INVALID_HANDLE) << i;
    }
}
} // namespace
