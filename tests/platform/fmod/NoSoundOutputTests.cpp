/*
 * Tests a system that plays silent channels on a sample clock, which the tests move by hand
 * through advanceOutput. The fixture opens it at 1000 samples a second with two channels, so one
 * millisecond is one sample and expected positions can be worked out on paper. Advancing time and
 * reporting ends are separate steps: channels finish during advanceOutput, and update then calls
 * their callbacks, which Ends collects in order.
 */
#include "platform/fmod/Fmod.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{
// Its address is passed as user data, so it must outlive the channels that report to it.
struct Ends
{
    std::vector<FMOD::Channel*> channels;
    static FMOD::RESULT Record(FMOD::Channel* channel, FMOD::ChannelCallbackType, void* userData)
    {
        static_cast<Ends*>(userData)->channels.push_back(channel);
        return FMOD::OK;
    }
};

class NoSoundOutput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(FMOD::System::create(&m_System), FMOD::OK);
        ASSERT_EQ(m_System->init(1000, 2), FMOD::OK);
    }
    void TearDown() override { m_System->release(); }
    uint64_t Clock() const
    {
        uint32_t high = 0, low = 0;
        m_System->getDSPClock(&high, &low);
        return (uint64_t(high) << 32) | low;
    }
    FMOD::System* m_System = nullptr;
};

// The clock moves by whole samples with the remainders carried; channels
// play their stretch at their pitch from their start clock and report their
// end exactly once, at the next update.
TEST_F(NoSoundOutput, ChannelsPlayTheirStretchOnTheClock)
{
    // 3 * 0.4 = 1.2 samples give a clock of 1 with 0.2 carried; the next 0.8 completes the second
    // sample.
    for (int i = 0; i < 3; ++i)
        m_System->advanceOutput(0.0004);
    EXPECT_EQ(Clock(), 1u);
    m_System->advanceOutput(0.0008);
    EXPECT_EQ(Clock(), 2u);

    Ends ends;
    FMOD::Channel* fast = nullptr;
    FMOD::Channel* late = nullptr;
    ASSERT_EQ(m_System->playSilence(1.0, 1000.0f, nullptr, false, &fast), FMOD::OK);
    ASSERT_EQ(m_System->playSilence(0.5, 1000.0f, nullptr, true, &late), FMOD::OK);
    FMOD::Channel* third = nullptr;
    EXPECT_EQ(m_System->playSilence(1.0, 1000.0f, nullptr, false, &third), FMOD::ERR_CHANNEL_ALLOC);
    EXPECT_EQ(third, nullptr);
    // At twice the speed the 1000 samples last 500 clock ticks, from 2 to 502. The negative sign
    // doesn't lengthen the stretch.
    fast->setPitch(-2.0f);
    fast->setCallback(&Ends::Record, &ends);
    late->setCallback(&Ends::Record, &ends);
    // Set while the channel is paused, so it can't start early. It begins at tick 252 and has
    // played 250 of its 500 samples when the clock reaches 502.
    late->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 2 + 250);
    late->setPaused(false);

    m_System->advanceOutput(0.5);
    uint32_t position = 0;
    late->getPosition(&position, FMOD::TIMEUNIT_PCM);
    EXPECT_EQ(position, 250u);
    bool playing = false;
    fast->isPlaying(&playing);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(ends.channels.empty());
    m_System->update();
    EXPECT_EQ(ends.channels, std::vector<FMOD::Channel*>{fast});
    m_System->advanceOutput(0.25);
    m_System->update();
    // A second update with no time passed shows that an end isn't reported twice.
    m_System->update();
    EXPECT_EQ(ends.channels, (std::vector<FMOD::Channel*>{fast, late}));
    EXPECT_EQ(m_System->GetPlayingChannelCount(), 0);

    // Looping wraps; stop reports at once; release stops what still plays.
    FMOD::Channel* loop = nullptr;
    FMOD::Channel* stopped = nullptr;
    m_System->playSilence(0.1875, 1000.0f, nullptr, false, &loop);
    m_System->playSilence(1.0, 1000.0f, nullptr, false, &stopped);
    loop->setLoop(true);
    loop->setCallback(&Ends::Record, &ends);
    stopped->setCallback(&Ends::Record, &ends);
    m_System->advanceOutput(0.25);
    loop->getPosition(&position, FMOD::TIMEUNIT_MS);
    // 250 ms less one pass of 187.5 ms leaves 62.5, reported as whole milliseconds.
    EXPECT_EQ(position, 62u);
    EXPECT_EQ(stopped->stop(), FMOD::OK);
    EXPECT_EQ(ends.channels.back(), stopped);
    EXPECT_EQ(stopped->stop(), FMOD::ERR_INVALID_HANDLE);
    m_System->update();
    // The three are fast, late and stopped; update doesn't repeat the end that stop has already
    // reported.
    EXPECT_EQ(ends.channels.size(), 3u);
    EXPECT_EQ(loop->setPosition(200, FMOD::TIMEUNIT_MS), FMOD::ERR_INVALID_PARAM); // past the stretch
    m_System->release();
    EXPECT_EQ(ends.channels.back(), loop);
    // TearDown releases m_System, so it needs a new system in place of the one released here.
    ASSERT_EQ(FMOD::System::create(&m_System), FMOD::OK);
}

TEST_F(NoSoundOutput, GroupsFormATreeWithoutCycles)
{
    FMOD::ChannelGroup* master = nullptr;
    FMOD::ChannelGroup* a = nullptr;
    FMOD::ChannelGroup* b = nullptr;
    m_System->getMasterChannelGroup(&master);
    m_System->createChannelGroup("a", &a);
    m_System->createChannelGroup("b", &b);
    FMOD::ChannelGroup* parent = nullptr;
    a->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    EXPECT_EQ(a->addGroup(b), FMOD::OK);
    // The tree is now master, a, b. Putting a under b, under itself or above master would each
    // close a loop.
    EXPECT_EQ(b->addGroup(a), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(a->addGroup(a), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(a->addGroup(master), FMOD::ERR_INVALID_PARAM);

    // A released group hands its children and channels to its parent.
    FMOD::Channel* channel = nullptr;
    m_System->playSilence(1.0, 1000.0f, b, false, &channel);
    EXPECT_EQ(a->release(), FMOD::OK);
    b->getParentGroup(&parent);
    EXPECT_EQ(parent, master);
    // b moved up to master when a was released, so its channel now lands there too.
    EXPECT_EQ(b->release(), FMOD::OK);
    FMOD::ChannelGroup* group = nullptr;
    channel->getChannelGroup(&group);
    EXPECT_EQ(group, master);
    EXPECT_STREQ(FMOD::ErrorString(FMOD::ERR_CHANNEL_ALLOC), "Error trying to allocate a channel. ");
    EXPECT_STREQ(FMOD::ErrorString(96), "Unknown error.");
}
} // namespace
