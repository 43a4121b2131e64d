#include "KitTestSupport.h"
#include <atomic>
#include <map>
#include <string>
#include <cmath>
#include <thread>

namespace
{
using kittest::KitTest;

std::vector<float> StereoRamp(int frames)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
    {
        samples.push_back(float(i % 97) / 97.0f - 0.5f);
        samples.push_back(float(i % 31) / 62.0f);
    }
    return samples;
}

// Two channels of a stereo sound in a group of volume 0.5 under a group of
// volume 0.5: every output sample is twice the sound's, a quarter as loud,
// and the clock counts exactly the frames pumped.
TEST_F(KitTest, GroupTreeMixesSampleForSampleAtEqualRates)
{
    const std::vector<float> samples = StereoRamp(1000);
    FMOD::Sound* sound = Raw(samples, 2, 48000);
    FMOD::ChannelGroup *outer = nullptr, *inner = nullptr;
    ASSERT_EQ(system->createChannelGroup("outer", &outer), FMOD::OK);
    ASSERT_EQ(system->createChannelGroup("inner", &inner), FMOD::OK);
    ASSERT_EQ(outer->addGroup(inner), FMOD::OK);
    outer->setVolume(0.5f);
    inner->setVolume(0.5f);
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(Play(sound, true)->setChannelGroup(inner), FMOD::OK);
    FMOD::Channel* channel = nullptr;
    for (int i = 0; i < 2; ++i)
    {
        ASSERT_EQ(inner->getChannel(i, &channel), FMOD::OK);
        channel->setPaused(false);
    }
    const std::vector<float> mixed = Pump(1200);
    ASSERT_EQ(mixed.size(), 2400u);
    for (size_t i = 0; i < samples.size(); ++i)
        ASSERT_EQ(mixed[i], samples[i] * 2.0f * 0.25f) << "sample " << i;
    for (size_t i = samples.size(); i < mixed.size(); ++i)
        ASSERT_EQ(mixed[i], 0.0f);
    EXPECT_EQ(Clock(), 1200u);
    EXPECT_EQ(FMOD::Testing::GetDSPClock(system), 1200u);
    // A group never goes under itself or below its own descendant.
    EXPECT_EQ(inner->addGroup(outer), FMOD::ERR_INVALID_PARAM);
    EXPECT_EQ(inner->addGroup(inner), FMOD::ERR_INVALID_PARAM);
}

// Resampled: a sine of period 64 played at twice its rate has period 32,
// within the cubic resampler's error.
TEST_F(KitTest, PitchTwoHalvesThePeriod)
{
    std::vector<float> sine;
    for (int i = 0; i < 4800; ++i)
        sine.push_back(float(std::sin(2.0 * M_PI * i / 64.0)));
    FMOD::Channel* channel = Play(Raw(sine, 1, 48000), true);
    ASSERT_EQ(channel->setFrequency(96000.0f), FMOD::OK);
    channel->setPaused(false);
    const std::vector<float> mixed = Pump(2000);
    for (int i = 0; i < 2000; ++i)
        ASSERT_NEAR(mixed[size_t(i) * 2], std::sin(2.0 * M_PI * i / 32.0), 0.02) << "frame " << i;
    // The sound's 4800 frames last 2400 output frames at that rate.
    Pump(500);
    system->update();
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
    // Absurd rates, up and backwards, keep a looping channel inside its sound.
    for (float frequency : {1e12f, -1e12f})
    {
        FMOD::Channel* looping = Play(Raw(sine, 1, 48000), true);
        looping->setMode(FMOD::LOOP_NORMAL);
        ASSERT_EQ(looping->setFrequency(frequency), FMOD::OK);
        looping->setPaused(false);
        for (float sample : Pump(300))
            ASSERT_TRUE(std::isfinite(sample));
        unsigned position = 0;
        ASSERT_EQ(looping->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
        EXPECT_LT(position, 4800u);
        ASSERT_EQ(looping->isPlaying(&playing), FMOD::OK);
        EXPECT_TRUE(playing);
        looping->stop();
    }
}

std::vector<float> Ones(int frames) { return std::vector<float>(size_t(frames), 1.0f); }

// Start and end delays act on their exact frame, across block edges.
TEST_F(KitTest, DelaysStartAndEndOnTheirFrame)
{
    FMOD::Channel* channel = Play(Raw(Ones(10000), 1, 48000), true);
    ASSERT_EQ(channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 300), FMOD::OK);
    ASSERT_EQ(channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_END, 0, 777), FMOD::OK);
    unsigned hi = 1, lo = 1;
    ASSERT_EQ(channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_END, &hi, &lo), FMOD::OK);
    EXPECT_EQ(hi, 0u);
    EXPECT_EQ(lo, 777u);
    channel->setPaused(false);
    // A second channel pauses at its pause clock and keeps its place.
    FMOD::Channel* pausing = Play(Raw(std::vector<float>(10000, 0.5f), 1, 48000));
    ASSERT_EQ(pausing->setDelay(FMOD::DELAYTYPE_DSPCLOCK_PAUSE, 0, 555), FMOD::OK);
    const std::vector<float> mixed = Pump(1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(mixed[size_t(i) * 2], (i >= 300 && i < 777 ? 1.0f : 0.0f) + (i < 555 ? 0.5f : 0.0f)) << "frame " << i;
    bool paused = false;
    unsigned position = 0;
    ASSERT_EQ(pausing->getPaused(&paused), FMOD::OK);
    EXPECT_TRUE(paused);
    ASSERT_EQ(pausing->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_EQ(position, 555u);
    // A delay type outside 0 to 3 is refused and changes nothing.
    EXPECT_EQ(channel->setDelay(FMOD::DELAYTYPE(4), 0, 5), FMOD::ERR_INVALID_PARAM);
    system->update();
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
}

// A channel started paused, set up and unpaused plays from its first frame
// at the first frame after the unpause.
TEST_F(KitTest, PausedStartHasNoSampleBeforeTheUnpauseAndNoGapAfter)
{
    std::vector<float> ramp;
    for (int i = 0; i < 2000; ++i)
        ramp.push_back(float(i + 1));
    FMOD::Channel* channel = Play(Raw(ramp, 1, 48000), true);
    for (float sample : Pump(300))
        ASSERT_EQ(sample, 0.0f);
    channel->setVolume(0.5f);
    channel->setPan(0.0f);
    channel->setPaused(false);
    const std::vector<float> mixed = Pump(600);
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(mixed[size_t(i) * 2], float(i + 1) * 0.5f) << "frame " << i;
    unsigned position = 0;
    ASSERT_EQ(channel->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_EQ(position, 600u);
}

struct Capture
{
    static std::atomic<int> calls, wrongThread, wrongShape;
    static FMOD::System* system;
    static FMOD::RESULT Read(FMOD::DSP_STATE*, float* in, float* out, unsigned length, int inChannels, int outChannels)
    {
        calls++;
        if (!FMOD::Testing::OnMixerThread(system))
            wrongThread++;
        if (inChannels != outChannels || std::memcmp(in, out, length * unsigned(inChannels) * sizeof(float)) != 0)
            wrongShape++;
        for (unsigned i = 0; i < length * unsigned(inChannels); ++i)
            out[i] = in[i] * 2.0f;
        return FMOD::OK;
    }
    static FMOD::RESULT Generate(FMOD::DSP_STATE*, float*, float* out, unsigned length, int channels, int)
    {
        for (unsigned i = 0; i < length * unsigned(channels); ++i)
            out[i] = 0.25f;
        return FMOD::OK;
    }
};
std::atomic<int> Capture::calls{0}, Capture::wrongThread{0}, Capture::wrongShape{0};
FMOD::System* Capture::system = nullptr;

// Units of a group's chain: the read callback runs on the mixer thread with
// equal channel counts and the input already in the output; bypass and
// remove take the unit out of the signal; addDSP puts a unit at the head.
TEST_F(KitTest, GroupChainsRunTheirUnits)
{
    Capture::system = system;
    FMOD::DSP_DESCRIPTION description;
    std::strcpy(description.name, "double");
    description.read = &Capture::Read;
    FMOD::DSP *doubler = nullptr, *head = nullptr;
    ASSERT_EQ(system->createDSP(&description, &doubler), FMOD::OK);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &group), FMOD::OK);
    ASSERT_EQ(group->addDSP(doubler, nullptr), FMOD::OK);
    ASSERT_EQ(Play(Raw(Ones(48000), 1, 48000))->setChannelGroup(group), FMOD::OK);
    EXPECT_EQ(Pump(256)[0], 2.0f);
    EXPECT_GT(Capture::calls.load(), 0);
    EXPECT_EQ(Capture::wrongThread.load(), 0);
    EXPECT_EQ(Capture::wrongShape.load(), 0);

    doubler->setBypass(true);
    EXPECT_EQ(Pump(256)[0], 1.0f);
    doubler->setBypass(false);
    // A second unit at the head processes after the first: 1 x 2 x 2.
    FMOD::DSP* again = nullptr;
    ASSERT_EQ(system->createDSP(&description, &again), FMOD::OK);
    ASSERT_EQ(group->addDSP(again, nullptr), FMOD::OK);
    ASSERT_EQ(group->getDSPHead(&head), FMOD::OK);
    EXPECT_EQ(head, again);
    FMOD::DSP* below = nullptr;
    ASSERT_EQ(again->getInput(0, &below, nullptr), FMOD::OK);
    EXPECT_EQ(below, doubler);
    EXPECT_EQ(Pump(256)[0], 4.0f);
    ASSERT_EQ(again->remove(), FMOD::OK);
    EXPECT_EQ(Pump(256)[0], 2.0f);
    ASSERT_EQ(doubler->remove(), FMOD::OK);
    EXPECT_EQ(Pump(256)[0], 1.0f);
    // Group volumes multiply down the tree to the master group.
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    master->setVolume(0.5f);
    group->setVolume(0.5f);
    EXPECT_EQ(Pump(256)[0], 0.25f);
    EXPECT_EQ(again->release(), FMOD::OK);
    EXPECT_EQ(doubler->release(), FMOD::OK);
}

// playDSP makes a unit a channel's source: a custom generator and the
// built-in oscillator.
TEST_F(KitTest, PlayDspPlaysAGenerator)
{
    FMOD::DSP_DESCRIPTION description;
    description.read = &Capture::Generate;
    FMOD::DSP* generator = nullptr;
    ASSERT_EQ(system->createDSP(&description, &generator), FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playDSP(FMOD::CHANNEL_FREE, generator, false, &channel), FMOD::OK);
    std::vector<float> mixed = Pump(512);
    EXPECT_EQ(mixed[0], 0.25f);
    EXPECT_EQ(mixed[1023], 0.25f);
    channel->setVolume(0.5f);
    EXPECT_EQ(Pump(16)[3], 0.125f);
    ASSERT_EQ(channel->stop(), FMOD::OK);
    EXPECT_EQ(Pump(16)[0], 0.0f);

    FMOD::DSP* oscillator = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::DSP_TYPE_OSCILLATOR, &oscillator), FMOD::OK);
    ASSERT_EQ(oscillator->setParameter(0, 480.0f), FMOD::OK);
    ASSERT_EQ(system->playDSP(FMOD::CHANNEL_FREE, oscillator, false, &channel), FMOD::OK);
    mixed = Pump(100);
    for (int i = 0; i < 100; ++i)
        ASSERT_NEAR(mixed[size_t(i) * 2], std::sin(2.0 * M_PI * i / 100.0), 1e-4);
    EXPECT_EQ(system->createDSPByType(FMOD::DSP_TYPE(7), &oscillator), FMOD::ERR_UNSUPPORTED);
    generator->release();
}

struct Racing
{
    static std::atomic<bool> inRead;
    static std::atomic<int> releasedDuringRead, reads;
    static FMOD::RESULT Read(FMOD::DSP_STATE*, float*, float*, unsigned, int, int)
    {
        inRead = true;
        reads++;
        std::atomic<int> spin{0};
        while (spin.fetch_add(1, std::memory_order_relaxed) < 2000)
        {
        }
        inRead = false;
        return FMOD::OK;
    }
    static FMOD::RESULT Release(FMOD::DSP_STATE*)
    {
        if (inRead)
            releasedDuringRead++;
        return FMOD::OK;
    }
};
std::atomic<bool> Racing::inRead{false};
std::atomic<int> Racing::releasedDuringRead{0}, Racing::reads{0};

// DSP::release while the mixer thread mixes waits for a read in progress:
// the release callback never runs during a read.
TEST_F(KitTest, ReleaseWaitsForARunningReadCallback)
{
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    Play(Raw(Ones(48000), 1, 48000))->setMode(FMOD::LOOP_NORMAL);
    std::atomic<bool> stop{false};
    std::thread pumping([&] {
        while (!stop)
            FMOD::Testing::Pump(system, 256, nullptr);
    });
    FMOD::DSP_DESCRIPTION description;
    description.read = &Racing::Read;
    description.release = &Racing::Release;
    for (int i = 0; i < 200; ++i)
    {
        FMOD::DSP* unit = nullptr;
        ASSERT_EQ(system->createDSP(&description, &unit), FMOD::OK);
        ASSERT_EQ(master->addDSP(unit, nullptr), FMOD::OK);
        // Release once the unit has run, most often while it runs again.
        const int before = Racing::reads.load();
        for (int wait = 0; wait < 100000 && Racing::reads.load() == before; ++wait)
            std::this_thread::yield();
        ASSERT_EQ(unit->release(), FMOD::OK);
    }
    stop = true;
    pumping.join();
    EXPECT_GT(Racing::reads.load(), 0);
    EXPECT_EQ(Racing::releasedDuringRead.load(), 0);
}
} // namespace

namespace
{
// A side input's output is mixed, at its connection's level, into the input
// of the unit it feeds; disconnecting drops it.
TEST_F(KitTest, SideInputsMixIntoTheirUnit)
{
    Capture::system = system;
    FMOD::DSP_DESCRIPTION doubling, generating;
    doubling.read = &Capture::Read;
    generating.read = &Capture::Generate;
    FMOD::DSP *doubler = nullptr, *generator = nullptr;
    ASSERT_EQ(system->createDSP(&doubling, &doubler), FMOD::OK);
    ASSERT_EQ(system->createDSP(&generating, &generator), FMOD::OK);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(doubler, nullptr), FMOD::OK);
    Play(Raw(Ones(48000), 1, 48000));
    FMOD::DSPConnection* connection = nullptr;
    ASSERT_EQ(doubler->addInput(generator, &connection), FMOD::OK);
    EXPECT_EQ(doubler->addInput(doubler, nullptr), FMOD::ERR_DSP_CONNECTION);
    EXPECT_EQ(Pump(16)[0], (1.0f + 0.25f) * 2.0f);
    ASSERT_EQ(connection->setMix(2.0f), FMOD::OK);
    EXPECT_EQ(Pump(16)[0], (1.0f + 0.5f) * 2.0f);
    FMOD::DSP* output = nullptr;
    ASSERT_EQ(generator->getOutput(0, &output, nullptr), FMOD::OK);
    EXPECT_EQ(output, doubler);
    ASSERT_EQ(generator->disconnectAll(false, true), FMOD::OK);
    EXPECT_EQ(Pump(16)[0], 2.0f);
    doubler->release();
    generator->release();
}

// An effect's wet and dry paths: its chain connection's mix scales what it
// hands down the chain, and the unit above it can take the effect's own
// input as a second input (the output of that block, not a second run).
// A group's mixer gain multiplies with its volume.
TEST_F(KitTest, ChainConnectionsCarryWetAndDryLevels)
{
    Capture::system = system;
    FMOD::DSP_DESCRIPTION doubling;
    doubling.read = &Capture::Read;
    FMOD::DSP* effect = nullptr;
    ASSERT_EQ(system->createDSP(&doubling, &effect), FMOD::OK);
    FMOD::ChannelGroup *group = nullptr, *master = nullptr;
    ASSERT_EQ(system->createChannelGroup("fx", &group), FMOD::OK);
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(group->addDSP(effect, nullptr), FMOD::OK);
    ASSERT_EQ(Play(Raw(Ones(48000), 1, 48000))->setChannelGroup(group), FMOD::OK);
    FMOD::DSP *input = nullptr, *output = nullptr;
    FMOD::DSPConnection* wet = nullptr;
    ASSERT_EQ(effect->getInput(0, &input, nullptr), FMOD::OK);
    ASSERT_EQ(effect->getOutput(0, &output, &wet), FMOD::OK);
    ASSERT_NE(wet, nullptr);
    FMOD::DSP* masterUnit = nullptr;
    ASSERT_EQ(master->getDSPHead(&masterUnit), FMOD::OK);
    EXPECT_EQ(output, masterUnit);
    ASSERT_EQ(wet->setMix(0.25f), FMOD::OK);
    EXPECT_EQ(Pump(256)[0], 2.0f * 0.25f);
    ASSERT_EQ(group->setMixerGain(0.5f), FMOD::OK);
    group->setVolume(0.5f);
    EXPECT_EQ(Pump(256)[0], 2.0f * 0.25f * 0.25f);
    float gain = 0.0f;
    ASSERT_EQ(group->getMixerGain(&gain), FMOD::OK);
    EXPECT_EQ(gain, 0.5f);
    EXPECT_EQ(group->setMixerGain(-1.0f), FMOD::ERR_INVALID_PARAM);
    group->setMixerGain(1.0f);
    group->setVolume(1.0f);
    FMOD::DSPConnection* dry = nullptr;
    ASSERT_EQ(output->addInput(input, &dry), FMOD::OK);
    ASSERT_EQ(dry->setMix(0.5f), FMOD::OK);
    const int calls = Capture::calls.load();
    EXPECT_EQ(Pump(256)[0], 2.0f * 0.25f + 1.0f * 0.5f);
    EXPECT_EQ(Capture::calls.load(), calls + 1) << "the effect runs once a block";
    ASSERT_EQ(wet->setMix(0.0f), FMOD::OK);
    EXPECT_EQ(Pump(256)[0], 0.5f);

    EXPECT_EQ(effect->release(), FMOD::OK);
}
} // namespace

namespace
{
// A group's unit can feed or be fed by side connections; releasing the group
// (or the system) takes those connections with it, so the other unit lists
// no input of a freed unit and nothing is left allocated.
TEST_F(KitTest, ReleasingAGroupEndsTheSideConnectionsOfItsUnit)
{
    FMOD::DSP_DESCRIPTION plain;
    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(system->createDSP(&plain, &unit), FMOD::OK);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("side", &group), FMOD::OK);
    FMOD::DSP* head = nullptr;
    ASSERT_EQ(group->getDSPHead(&head), FMOD::OK);
    ASSERT_EQ(unit->addInput(head, nullptr), FMOD::OK);
    ASSERT_EQ(head->addInput(unit, nullptr), FMOD::ERR_DSP_CONNECTION) << "a loop between the two";
    ASSERT_EQ(group->release(), FMOD::OK);
    FMOD::DSP* input = nullptr;
    EXPECT_EQ(unit->getInput(0, &input, nullptr), FMOD::ERR_INVALID_PARAM);

    // A connection into a group's unit still standing at shutdown goes with
    // the system (the address sanitizer's leak check sees it otherwise).
    ASSERT_EQ(system->createChannelGroup("fed", &group), FMOD::OK);
    ASSERT_EQ(group->getDSPHead(&head), FMOD::OK);
    ASSERT_EQ(head->addInput(unit, nullptr), FMOD::OK);
    unit->release();
    ASSERT_EQ(system->createDSP(&plain, &unit), FMOD::OK);
    ASSERT_EQ(head->addInput(unit, nullptr), FMOD::OK);
}
} // namespace

namespace
{
// Frames 0..n-1 of a mono ramp whose samples are their frame numbers.
std::vector<float> Counting(int frames)
{
    std::vector<float> samples;
    for (int i = 0; i < frames; ++i)
        samples.push_back(float(i));
    return samples;
}

// The left channel of a pumped stereo mix.
std::vector<float> Left(const std::vector<float>& mixed)
{
    std::vector<float> left;
    for (size_t i = 0; i < mixed.size(); i += 2)
        left.push_back(mixed[i]);
    return left;
}

// A bidirectional loop runs forth to its end and back to its start, each
// point played once at a turn; a loop count ends it after that many turns at
// the end; backwards (negative pitch) it starts its turns at the start; a
// stream cannot run back and says so.
TEST_F(KitTest, BidirectionalLoopsTurnAtTheirPoints)
{
    FMOD::Sound* sound = Raw(Counting(10), 1, 48000);
    ASSERT_EQ(sound->setLoopPoints(2, FMOD::TIMEUNIT_PCM, 5, FMOD::TIMEUNIT_PCM), FMOD::OK);
    ASSERT_EQ(sound->setMode(FMOD::LOOP_BIDI), FMOD::OK);
    FMOD::Channel* channel = Play(sound);
    EXPECT_EQ(Left(Pump(14)), (std::vector<float>{0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3}));
    channel->stop();

    // Two loops: after the second turn at the end it runs down to the sound's start.
    channel = Play(sound, true);
    ASSERT_EQ(channel->setLoopCount(2), FMOD::OK);
    ASSERT_EQ(channel->setPaused(false), FMOD::OK);
    EXPECT_EQ(Left(Pump(20)), (std::vector<float>{0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3, 2, 1, 0, 0, 0, 0}));
    system->update();
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE) << "it ended";

    // Backwards from frame 4: down to the start, up to the end, down again.
    channel = Play(sound, true);
    ASSERT_EQ(channel->setPosition(4, FMOD::TIMEUNIT_PCM), FMOD::OK);
    ASSERT_EQ(channel->setFrequency(-48000.0f), FMOD::OK);
    ASSERT_EQ(channel->setPaused(false), FMOD::OK);
    EXPECT_EQ(Left(Pump(9)), (std::vector<float>{4, 3, 2, 3, 4, 5, 4, 3, 2}));
    channel->stop();

    // A channel switched to the mode loops the same way.
    FMOD::Sound* plain = Raw(Counting(4), 1, 48000);
    channel = Play(plain);
    ASSERT_EQ(channel->setMode(FMOD::LOOP_BIDI), FMOD::OK);
    EXPECT_EQ(Left(Pump(8)), (std::vector<float>{0, 1, 2, 3, 2, 1, 0, 1}));
    FMOD::MODE mode = 0;
    channel->getMode(&mode);
    EXPECT_NE(mode & FMOD::LOOP_BIDI, 0u);
    EXPECT_EQ(channel->setMode(FMOD::LOOP_BIDI | FMOD::LOOP_NORMAL), FMOD::ERR_INVALID_PARAM);
    channel->stop();

    // A stream bounces the same way, its stream thread filling backwards
    // from each end, forwards from each start; at a negative pitch too.
    std::vector<float> samples = Counting(4800);
    FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(samples.size() * sizeof(float), 1, 48000);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()),
                                  FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::CREATESTREAM | FMOD::LOOP_BIDI, &info,
                                  &stream),
              FMOD::OK);
    ASSERT_EQ(stream->setLoopPoints(2, FMOD::TIMEUNIT_PCM, 5, FMOD::TIMEUNIT_PCM), FMOD::OK);
    channel = Play(stream);
    EXPECT_EQ(Left(Pump(14)), (std::vector<float>{0, 1, 2, 3, 4, 5, 4, 3, 2, 3, 4, 5, 4, 3}));
    ASSERT_EQ(channel->setFrequency(-48000.0f), FMOD::OK);
    EXPECT_EQ(Left(Pump(8)), (std::vector<float>{2, 3, 4, 5, 4, 3, 2, 3}))
        << "from the frame it is at, the other way";
    channel->stop();
}
} // namespace

namespace
{
// A stream at a negative pitch plays back from the frame it is at, down to
// its first frame, and ends there; a looping one turns from its loop's start
// to its loop's end; a positive pitch again plays forward from where it is.
TEST_F(KitTest, StreamsPlayBackwardsAtANegativePitch)
{
    const std::vector<float> samples = Counting(20000);
    FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(samples.size() * sizeof(float), 1, 48000);
    FMOD::Sound* stream = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples.data()),
                                  FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::CREATESTREAM | FMOD::_2D, &info, &stream),
              FMOD::OK);
    auto range = [](int from, int to) {
        std::vector<float> values;
        for (int v = from; from <= to ? v <= to : v >= to; v += from <= to ? 1 : -1)
            values.push_back(float(v));
        return values;
    };

    FMOD::Channel* channel = Play(stream);
    EXPECT_EQ(Left(Pump(100)), range(0, 99));
    ASSERT_EQ(channel->setFrequency(-48000.0f), FMOD::OK);
    EXPECT_EQ(Left(Pump(51)), range(100, 50));
    unsigned position = 0;
    ASSERT_EQ(channel->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_EQ(position, 49u);
    ASSERT_EQ(channel->setFrequency(48000.0f), FMOD::OK);
    EXPECT_EQ(Left(Pump(3)), range(49, 51));
    ASSERT_EQ(channel->setFrequency(-48000.0f), FMOD::OK);
    std::vector<float> tail = range(52, 0);
    tail.resize(tail.size() + 4, 0.0f);
    EXPECT_EQ(Left(Pump(unsigned(tail.size()))), tail);
    system->update();
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE) << "it ended at its first frame";

    ASSERT_EQ(stream->setLoopPoints(10, FMOD::TIMEUNIT_PCM, 49, FMOD::TIMEUNIT_PCM), FMOD::OK);
    ASSERT_EQ(stream->setMode(FMOD::LOOP_NORMAL), FMOD::OK);
    channel = Play(stream);
    EXPECT_EQ(Left(Pump(30)), range(0, 29));
    ASSERT_EQ(channel->setFrequency(-48000.0f), FMOD::OK);
    std::vector<float> turned = range(30, 10);
    for (float v : range(49, 45))
        turned.push_back(v);
    EXPECT_EQ(Left(Pump(unsigned(turned.size()))), turned);
    channel->stop();
}
} // namespace

namespace
{
double EnergyOf(const std::vector<float>& mixed, size_t firstFrame, size_t endFrame)
{
    double energy = 0.0;
    for (size_t i = firstFrame * 2; i < endFrame * 2 && i < mixed.size(); ++i)
        energy += double(mixed[i]) * double(mixed[i]);
    return energy;
}

std::vector<float> Impulse(int frames)
{
    std::vector<float> samples(size_t(frames), 0.0f);
    samples[0] = 1.0f;
    return samples;
}

// An "SFX Reverb" unit passes its input at the dry level and adds a room
// that rings for its decay time; without room (its default) it only passes
// its input; the levels are millibels and clamp to their ranges.
TEST_F(KitTest, ReverbUnitRingsForItsDecayTime)
{
    FMOD::DSP* reverb = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::DSP_TYPE_SFXREVERB, &reverb), FMOD::OK);
    char name[32] = {};
    reverb->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "SFX Reverb");
    int count = 0;
    reverb->getNumParameters(&count);
    EXPECT_EQ(count, 4);
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    ASSERT_EQ(master->addDSP(reverb, nullptr), FMOD::OK);
    FMOD::Sound* click = Raw(Impulse(48000), 1, 48000);

    auto run = [&](unsigned frames) {
        FMOD::Channel* channel = Play(click);
        std::vector<float> mixed = Pump(frames);
        channel->stop();
        return mixed;
    };
    std::vector<float> plain = run(4000);
    EXPECT_EQ(plain[0], 1.0f);
    EXPECT_EQ(EnergyOf(plain, 1, 4000), 0.0) << "no room: nothing but the input";

    ASSERT_EQ(reverb->setParameter(FMOD::DSP_SFXREVERB_ROOM, 0.0f), FMOD::OK);
    std::map<float, double> tails;
    for (float decay : {0.5f, 3.0f})
    {
        ASSERT_EQ(reverb->setParameter(FMOD::DSP_SFXREVERB_DECAYTIME, decay), FMOD::OK);
        ASSERT_EQ(reverb->reset(), FMOD::OK);  // no tail of the last run
        const std::vector<float> rung = run(48000);
        EXPECT_EQ(rung[0], 1.0f) << "the input passes at the dry level";
        const double early = EnergyOf(rung, 1, 12000), late = EnergyOf(rung, 36000, 48000);
        EXPECT_GT(early, 0.0);
        EXPECT_LT(late, early) << "the room dies away";
        tails[decay] = late;
    }
    EXPECT_GT(tails[3.0f], tails[0.5f] * 100.0) << "a longer decay rings on";

    ASSERT_EQ(reverb->setParameter(FMOD::DSP_SFXREVERB_DRYLEVEL, -20000.0f), FMOD::OK);
    float dry = 0.0f;
    reverb->getParameter(FMOD::DSP_SFXREVERB_DRYLEVEL, &dry, nullptr, 0);
    EXPECT_EQ(dry, -10000.0f);
    reverb->reset();
    EXPECT_EQ(run(10)[0], 0.0f) << "no dry path";
}

// A channel's reverb properties: its direct level scales what it plays into
// its group, its send level what it sends into the reverb unit it names
// (wherever that unit sits); a send to a unit that is no reverb is refused,
// and a released reverb leaves its channels sending nowhere.
TEST_F(KitTest, ChannelsSendIntoAReverbByTheirProperties)
{
    FMOD::ChannelGroup *source = nullptr, *effects = nullptr;
    ASSERT_EQ(system->createChannelGroup("source", &source), FMOD::OK);
    ASSERT_EQ(system->createChannelGroup("effects", &effects), FMOD::OK);
    FMOD::DSP* reverb = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::DSP_TYPE_SFXREVERB, &reverb), FMOD::OK);
    ASSERT_EQ(reverb->setParameter(FMOD::DSP_SFXREVERB_ROOM, 0.0f), FMOD::OK);
    ASSERT_EQ(effects->addDSP(reverb, nullptr), FMOD::OK);
    FMOD::Sound* click = Raw(Impulse(48000), 1, 48000);

    struct Case
    {
        int direct, room;
        bool direct0, tail;
    };
    for (const Case& c : {Case{0, -10000, true, false}, Case{-10000, 0, false, true}, Case{-2000, 0, true, true},
                          Case{-10000, -10000, false, false}})
    {
        SCOPED_TRACE(std::to_string(c.direct) + " " + std::to_string(c.room));
        reverb->reset();
        FMOD::Channel* channel = Play(click, true);
        channel->setChannelGroup(source);
        FMOD::REVERB_CHANNELPROPERTIES properties;
        properties.Direct = c.direct;
        properties.Room = c.room;
        properties.ConnectionPoint = reverb;
        ASSERT_EQ(channel->setReverbProperties(&properties), FMOD::OK);
        channel->setPaused(false);
        const std::vector<float> mixed = Pump(12000);
        channel->stop();
        if (c.direct0)
            EXPECT_FLOAT_EQ(mixed[0], std::pow(10.0f, float(c.direct) / 2000.0f));
        else
            EXPECT_EQ(mixed[0], 0.0f);
        EXPECT_EQ(EnergyOf(mixed, 1, 12000) > 0.0, c.tail);
    }

    FMOD::Channel* channel = Play(click);
    FMOD::DSP* oscillator = nullptr;
    ASSERT_EQ(system->createDSPByType(FMOD::DSP_TYPE_OSCILLATOR, &oscillator), FMOD::OK);
    FMOD::REVERB_CHANNELPROPERTIES properties;
    properties.ConnectionPoint = oscillator;
    EXPECT_EQ(channel->setReverbProperties(&properties), FMOD::ERR_INVALID_PARAM);
    properties.ConnectionPoint = reverb;
    properties.Room = 5000;
    ASSERT_EQ(channel->setReverbProperties(&properties), FMOD::OK);
    ASSERT_EQ(reverb->release(), FMOD::OK);
    FMOD::REVERB_CHANNELPROPERTIES now;
    ASSERT_EQ(channel->getReverbProperties(&now), FMOD::OK);
    EXPECT_EQ(now.ConnectionPoint, nullptr);
    EXPECT_EQ(now.Room, 1000) << "clamped";
    Pump(256);
    channel->stop();
    oscillator->release();
}
} // namespace
