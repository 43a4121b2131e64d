#include "KitTestSupport.h"
#include <cmath>
#include <thread>

namespace
{
using kittest::KitTest;

struct Rolloff
{
    static std::vector<float> distances;
    static int offThread;
    static std::thread::id owner;
    static float Half(FMOD::Channel*, float distance)
    {
        distances.push_back(distance);
        if (std::this_thread::get_id() != owner)
            offThread++;
        return 0.5f;
    }
};
std::vector<float> Rolloff::distances;
int Rolloff::offThread = 0;
std::thread::id Rolloff::owner;

// The rolloff callback runs inside update on the owner's thread with each
// 3-D channel's distance; its gain applies by the pan level, and the pan
// goes from the 2-D pan (level 0) to the 3-D one (level 1).
TEST_F(KitTest, RolloffAndPanLevelBlend)
{
    Rolloff::distances.clear();
    Rolloff::owner = std::this_thread::get_id();
    ASSERT_EQ(system->set3DRolloffCallback(&Rolloff::Half), FMOD::OK);
    const FMOD::VECTOR forward{0, 0, 1}, up{0, 1, 0}, origin{0, 0, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &origin, &origin, &forward, &up), FMOD::OK);
    FMOD::Sound* sound = Raw(std::vector<float>(48000, 1.0f), 1, 48000, FMOD::_3D);
    FMOD::Sound* flat = Raw(std::vector<float>(48000, 1.0f), 1, 48000);
    FMOD::Channel* channel = Play(sound, true);
    FMOD::Channel* other = Play(flat, true);
    const FMOD::VECTOR right{5, 0, 0};
    channel->set3DAttributes(&right, nullptr);
    channel->setPan(-1.0f);
    other->setPaused(false);
    system->update();
    // Only the 3-D channel is asked about, with its distance.
    ASSERT_EQ(Rolloff::distances.size(), 1u);
    EXPECT_FLOAT_EQ(Rolloff::distances[0], 5.0f);
    EXPECT_EQ(Rolloff::offThread, 0);
    other->stop();
    channel->setPaused(false);

    struct Case
    {
        float level, left, right;
    } cases[] = {
        {0.0f, 1.0f, 0.0f},  // the 2-D pan: hard left, no attenuation
        {1.0f, 0.0f, 0.5f},  // the 3-D pan: the source is to the right, at the rolloff's gain
        {0.5f, 0.75f, 0.75f},  // halfway: centred, at 0.5 + 0.5 x 0.5
    };
    for (const Case& c : cases)
    {
        ASSERT_EQ(channel->set3DPanLevel(c.level), FMOD::OK);
        system->update();
        const std::vector<float> mixed = Pump(4);
        EXPECT_NEAR(mixed[0], c.left, 1e-5) << c.level;
        EXPECT_NEAR(mixed[1], c.right, 1e-5) << c.level;
    }
    EXPECT_EQ(channel->set3DPanLevel(1.5f), FMOD::ERR_INVALID_PARAM);
}

// A source approaching at 34 units a second with doppler level 1 plays at
// 340 / 306 of its pitch; a receding one at 340 / 374.
TEST_F(KitTest, DopplerShiftsThePitch)
{
    const FMOD::VECTOR forward{0, 0, 1}, up{0, 1, 0}, origin{0, 0, 0};
    system->set3DListenerAttributes(0, &origin, &origin, &forward, &up);
    ASSERT_EQ(system->set3DSettings(1.0f, 1.0f, 1.0f), FMOD::OK);
    std::vector<float> ramp;
    for (int i = 0; i < 48000; ++i)
        ramp.push_back(float(i));
    FMOD::Channel* channel = Play(Raw(ramp, 1, 48000, FMOD::_3D), true);
    channel->set3DMinMaxDistance(100.0f, 1000.0f);
    const FMOD::VECTOR place{0, 0, 10};
    // Frames of the sound played in 1000 output frames from its start.
    const auto played = [&] {
        channel->setPosition(0, FMOD::TIMEUNIT_PCM);
        channel->setPaused(false);
        system->update();
        Pump(1000);
        channel->setPaused(true);
        unsigned position = 0;
        channel->getPosition(&position, FMOD::TIMEUNIT_PCM);
        return double(position);
    };
    for (const auto& c : {std::pair<float, double>(-34.0f, 340.0 / 306.0), std::pair<float, double>(34.0f, 340.0 / 374.0)})
    {
        const FMOD::VECTOR velocity{0, 0, c.first};
        channel->set3DAttributes(&place, &velocity);
        EXPECT_NEAR(played(), 1000.0 * c.second, 1.0) << c.first;
    }
    // Level 0 turns it off for the channel.
    channel->set3DDopplerLevel(0.0f);
    EXPECT_EQ(played(), 1000.0);
}
} // namespace

namespace
{
// A 5.1 output: six channels in the order front left, front right, centre,
// low frequency, rear left, rear right.
class SurroundKitTest : public KitTest
{
protected:
    void Configure() override
    {
        system->setDSPBufferSize(256, 4);
        system->setSpeakerMode(FMOD::SPEAKERMODE_5POINT1);
    }
    static float FullGain(FMOD::Channel*, float) { return 1.0f; }
    // The six channels of the last of a few pumped frames.
    std::vector<float> LastFrame()
    {
        const std::vector<float> mixed = Pump(4);
        return std::vector<float>(mixed.end() - 6, mixed.end());
    }
};

// 3-D sources sit between the two speakers around their direction, at
// constant power; 2-D stereo plays into the front pair by its pan, and a
// source of the output's layout plays channel for channel.
TEST_F(SurroundKitTest, SourcesArePlacedAroundTheListener)
{
    int channels = 0;
    system->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    ASSERT_EQ(channels, 6);
    ASSERT_EQ(system->set3DRolloffCallback(&FullGain), FMOD::OK);
    const FMOD::VECTOR forward{0, 0, 1}, up{0, 1, 0}, origin{0, 0, 0};
    ASSERT_EQ(system->set3DListenerAttributes(0, &origin, &origin, &forward, &up), FMOD::OK);
    FMOD::Sound* sound = Raw(std::vector<float>(4800, 1.0f), 1, 48000, FMOD::_3D);
    const float near = 0.38268343f, far = 0.92387953f, half = 0.70710678f;
    struct Case
    {
        const char* where;
        FMOD::VECTOR position;
        std::vector<float> speakers;
    } cases[] = {
        {"ahead", {0, 0, 5}, {0, 0, 1, 0, 0, 0}},
        {"right", {5, 0, 0}, {0, near, 0, 0, 0, far}},
        {"behind", {0, 0, -5}, {0, 0, 0, 0, half, half}},
        {"left", {-5, 0, 0}, {near, 0, 0, 0, far, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.where);
        FMOD::Channel* channel = Play(sound, true);
        channel->set3DAttributes(&c.position, nullptr);
        channel->setPaused(false);
        system->update();
        const std::vector<float> frame = LastFrame();
        for (int o = 0; o < 6; ++o)
            EXPECT_NEAR(frame[size_t(o)], c.speakers[size_t(o)], 1e-5f) << "speaker " << o;
        channel->stop();
    }

    // Half spread: halfway between the direction and every speaker alike.
    FMOD::Channel* channel = Play(sound, true);
    const FMOD::VECTOR ahead{0, 0, 5};
    channel->set3DAttributes(&ahead, nullptr);
    channel->set3DSpread(90.0f);
    channel->setPaused(false);
    system->update();
    const std::vector<float> spread = LastFrame();
    const float even = 1.0f / std::sqrt(5.0f);
    EXPECT_NEAR(spread[2], 0.5f + 0.5f * even, 1e-5f);
    EXPECT_NEAR(spread[4], 0.5f * even, 1e-5f);
    EXPECT_EQ(spread[3], 0.0f) << "no low frequency";
    channel->stop();

    std::vector<float> stereo;
    for (int i = 0; i < 4800; ++i)
        stereo.insert(stereo.end(), {1.0f, 0.5f});
    channel = Play(Raw(stereo, 2, 48000));
    EXPECT_EQ(LastFrame(), (std::vector<float>{1.0f, 0.5f, 0, 0, 0, 0}));
    channel->stop();

    std::vector<float> six;
    for (int i = 0; i < 4800; ++i)
        for (int c = 0; c < 6; ++c)
            six.push_back(float(c + 1) / 8.0f);
    channel = Play(Raw(six, 6, 48000));
    EXPECT_EQ(LastFrame(), (std::vector<float>{0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f}));
    channel->stop();
}
} // namespace
