/*
 * Checks channel behaviour from the caller's side: when end callbacks arrive, what a handle
 * answers once its channel has ended, and which voices are heard when there are more than can be
 * mixed. The tests start sounds of constant level through the fixture, pump the mixer by a set
 * number of frames and call update themselves, so both the moment of each callback and the mixed
 * value can be predicted. Owner keeps its counts in statics, which the callback test resets before
 * use.
 */
#include "KitTestSupport.h"
#include <functional>
#include <thread>

namespace
{
using kittest::KitTest;

// An engine-side record that owns a channel and is deleted by the channel's
// end callback, as the engine's channel records are.
struct Owner
{
    FMOD::Channel* channel = nullptr;
    // Static, because each record is deleted in its own callback while the results are read
    // afterwards.
    static std::vector<std::thread::id> threads;
    static int ended;
    static FMOD::RESULT Ended(FMOD::Channel* channel, FMOD::CHANNEL_CALLBACKTYPE type, void*, void*)
    {
        void* data = nullptr;
        EXPECT_EQ(channel->getUserData(&data), FMOD::OK);
        EXPECT_EQ(type, FMOD::CHANNEL_CALLBACKTYPE_END);
        threads.push_back(std::this_thread::get_id());
        ++ended;
        Owner* owner = static_cast<Owner*>(data);
        // Cleared before the delete, so the channel is not left holding a pointer to a freed
        // record.
        EXPECT_EQ(channel->setUserData(nullptr), FMOD::OK);
        delete owner;
        return FMOD::OK;
    }
};
std::vector<std::thread::id> Owner::threads;
int Owner::ended = 0;

// Attaches a new Owner to the channel and returns the same channel. The record belongs to the
// callback from here on: nothing else deletes it, so the channel has to end for it to be freed.
// The user data is set before the callback, which reads it as soon as it runs.
FMOD::Channel* Own(FMOD::Channel* channel)
{
    Owner* owner = new Owner;
    owner->channel = channel;
    channel->setUserData(owner);
    channel->setCallback(&Owner::Ended);
    return channel;
}

// End callbacks come on the calling thread: inside update after the sound
// ended, inside stop before it returns; the callback deletes its record.
TEST_F(KitTest, EndCallbacksComeInsideUpdateAndStop)
{
    Owner::threads.clear();
    Owner::ended = 0;
    FMOD::Sound* sound = Raw(std::vector<float>(300, 0.5f), 1, 48000);
    FMOD::Channel* finishing = Own(Play(sound));
    FMOD::Channel* stopped = Own(Play(sound));
    // Runs 100 frames past the end of the 300-frame sound, so both channels have played out before
    // either callback is due.
    Pump(400);
    EXPECT_EQ(Owner::ended, 0);  // not from the mixer thread
    bool playing = true;
    ASSERT_EQ(finishing->isPlaying(&playing), FMOD::OK);
    EXPECT_FALSE(playing);
    ASSERT_EQ(stopped->stop(), FMOD::OK);
    // Only the stopped channel has reported so far; the finished one waits for update, which
    // brings the count to 2.
    EXPECT_EQ(Owner::ended, 1);
    ASSERT_EQ(system->update(), FMOD::OK);
    EXPECT_EQ(Owner::ended, 2);
    for (std::thread::id id : Owner::threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    // Ended channels are stale handles.
    EXPECT_EQ(finishing->stop(), FMOD::ERR_INVALID_HANDLE);
    EXPECT_EQ(stopped->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
    // Releasing a sound ends its channels, with their callbacks.
    Own(Play(sound));
    ASSERT_EQ(sound->release(), FMOD::OK);
    EXPECT_EQ(Owner::ended, 3);
}

// Every channel call on a stale handle answers 36, also once the voice
// plays a new channel.
TEST_F(KitTest, StaleChannelsAnswerInvalidHandle)
{
    FMOD::Sound* sound = Raw(std::vector<float>(100, 0.5f), 1, 48000);
    FMOD::Channel* stale = Play(sound);
    ASSERT_EQ(stale->stop(), FMOD::OK);
    FMOD::Channel* fresh = Play(sound);
    // The two handles must differ even if the new channel took over the old one's voice, or stale
    // calls would reach the new sound.
    EXPECT_NE(fresh, stale);
    bool flag = false;
    float value = 0.0f;
    unsigned hi = 0, lo = 0, position = 0;
    void* data = nullptr;
    FMOD::ChannelGroup* group = nullptr;
    FMOD::VECTOR vector;
    FMOD::REVERB_CHANNELPROPERTIES reverb;
    // The lambdas capture by reference, so the locals above serve as their output arguments and
    // must outlive the list.
    const std::vector<std::function<FMOD::RESULT()>> calls = {
        [&] { return stale->stop(); },
        [&] { return stale->isPlaying(&flag); },
        [&] { return stale->setPaused(false); },
        [&] { return stale->getPaused(&flag); },
        [&] { return stale->setVolume(1.0f); },
        [&] { return stale->setFrequency(100.0f); },
        [&] { return stale->getFrequency(&value); },
        [&] { return stale->setPan(0.0f); },
        [&] { return stale->setMute(true); },
        [&] { return stale->setPriority(1); },
        [&] { return stale->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 1); },
        [&] { return stale->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo); },
        [&] { return stale->setPosition(0, FMOD::TIMEUNIT_PCM); },
        [&] { return stale->getPosition(&position, FMOD::TIMEUNIT_MS); },
        [&] { return stale->setChannelGroup(nullptr); },
        [&] { return stale->getChannelGroup(&group); },
        [&] { return stale->setCallback(nullptr); },
        [&] { return stale->setUserData(nullptr); },
        [&] { return stale->getUserData(&data); },
        [&] { return stale->setMode(FMOD::LOOP_NORMAL); },
        [&] { return stale->set3DAttributes(&vector, &vector); },
        [&] { return stale->set3DMinMaxDistance(1.0f, 2.0f); },
        [&] { return stale->set3DConeSettings(360.0f, 360.0f, 1.0f); },
        [&] { return stale->set3DConeOrientation(&vector); },
        [&] { return stale->set3DDopplerLevel(1.0f); },
        [&] { return stale->set3DPanLevel(1.0f); },
        [&] { return stale->set3DSpread(0.0f); },
        [&] { return stale->setReverbProperties(&reverb); },
        [&] { return stale->getReverbProperties(&reverb); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), FMOD::ERR_INVALID_HANDLE) << "call " << i;
    // The stale calls included a stop, a mute and a callback change; the new channel must still
    // answer as a valid one.
    EXPECT_EQ(fresh->isPlaying(&flag), FMOD::OK);
}

// Fixture with room for four playing channels but just two mixed ones, set up through the
// Configure hook.
class FourVoices : public KitTest
{
protected:
    void Configure() override
    {
        virtualVoices = 4;
        system->setSoftwareChannels(2);
    }
};

// Four virtual voices, two audible: all four play, the two of highest
// priority are heard, the others advance silently; a fifth play answers 10.
TEST_F(FourVoices, OnlyTheMostImportantVoicesAreHeard)
{
    // Each level is ten times the one before, so the mixed sum shows which voices are in it. A
    // lower priority number matters more: voices 3 and 1, with 0 and 10, win over 128 and 200.
    const float levels[4] = {0.001f, 0.01f, 0.1f, 1.0f};
    const int priorities[4] = {200, 10, 128, 0};
    FMOD::Channel* channels[4];
    for (int i = 0; i < 4; ++i)
    {
        // Started paused, so that no voice advances before its priority is set and it is released.
        channels[i] = Play(Raw(std::vector<float>(48000, levels[i]), 1, 48000), true);
        channels[i]->setPriority(priorities[i]);
        channels[i]->setPaused(false);
    }
    FMOD::Channel* fifth = nullptr;
    EXPECT_EQ(system->playSound(FMOD::CHANNEL_FREE, Raw(std::vector<float>(10, 1.0f), 1, 48000), false, &fifth),
              FMOD::ERR_CHANNEL_ALLOC);
    EXPECT_EQ(fifth, nullptr);
    system->update();
    const std::vector<float> mixed = Pump(1000);
    // The sum of the two winners, 0.01 + 1.0 = 1.01; voice 2 is louder than voice 1 yet stays out,
    // so priority decides and not level.
    EXPECT_FLOAT_EQ(mixed[0], levels[1] + levels[3]);
    for (int i = 0; i < 4; ++i)
    {
        bool isVirtual = false, playing = false;
        unsigned position = 0;
        ASSERT_EQ(channels[i]->isVirtual(&isVirtual), FMOD::OK);
        EXPECT_EQ(isVirtual, i == 0 || i == 2) << i;
        ASSERT_EQ(channels[i]->isPlaying(&playing), FMOD::OK);
        EXPECT_TRUE(playing);
        ASSERT_EQ(channels[i]->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
        // Silent voices must have moved on by the full 1000 frames too, so that one brought in
        // later continues at the right place.
        EXPECT_EQ(position, 1000u);
    }
    int count = 0;
    system->getChannelsPlaying(&count);
    EXPECT_EQ(count, 4);
    // Raising a virtual voice's priority brings it in at the next update.
    channels[0]->setPriority(1);
    system->update();
    // Voice 0, now at priority 1, takes the place of voice 1 at 10, while voice 3 at 0 stays:
    // 0.001 + 1.0 = 1.001.
    EXPECT_FLOAT_EQ(Pump(10)[0], levels[0] + levels[3]);
}
} // namespace
