/*
 * Checks the kit's silent and WAV-writing outputs, its forced call failures and its driver list,
 * with the test in charge of time. A test picks an output and a clock through the Host_ functions,
 * creates and inits a system, then moves VirtualTime and calls update, or pumps a fixed number of
 * frames. The WAV tests release the system before they read the file back, except the one whose
 * child process ends without a release. Output and clock belong to no single system, so a test
 * that leaves them changed can affect the next one.
 */
#include "KitTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/SoundFile.h"
#include "tests/support/TempFolder.h"
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
using kittest::KitTest;
using kittest::VirtualTime;

// The no-sound output's clock follows the handed clock in whole frames:
// equal handed times give equal clocks, and channels play that time.
TEST_F(KitTest, NoSoundClockFollowsTheHandedClock)
{
    FMOD::Channel* channel = Play(Raw(std::vector<float>(48000, 1.0f), 1, 48000));
    // The clock is the handed time multiplied by 48000 with the fraction dropped: 0.25 gives
    // 12000, and 0.5000104 gives 24000.4992, so 24000. The repeated 0.25 covers an update in which
    // no time has passed.
    const double times[] = {0.0, 0.25, 0.25, 0.5000104, 1.0};
    const uint64_t clocks[] = {0, 12000, 12000, 24000, 48000};
    for (size_t i = 0; i < 5; ++i)
    {
        VirtualTime() = times[i];
        ASSERT_EQ(system->update(), FMOD::OK);
        EXPECT_EQ(Clock(), clocks[i]) << times[i];
    }
    // The sound's second has played: its channel ended at that update.
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD::ERR_INVALID_HANDLE);
    // A clock that goes back moves nothing.
    VirtualTime() = 0.5;
    system->update();
    EXPECT_EQ(Clock(), 48000u);
}

// With no clock handed the output follows the monotonic clock.
TEST(KitOutput, NoSoundClockFollowsRealTimeWithoutAHandedClock)
{
    FMOD::Host_SetClock(nullptr, nullptr);
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
    FMOD::System* system = nullptr;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    uint64_t clock = 0;
    // 480 frames are 10 ms at 48 kHz. The five-second bound makes a clock that stands still fail
    // the check below instead of hanging the test.
    while (clock < 480 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        system->update();
        clock = FMOD::Testing::GetDSPClock(system);
    }
    // Elapsed time starts before the system exists and is read after the last clock value, so it
    // covers at least the time the output can have counted. The clock may therefore not exceed it
    // by more than the one frame allowed for rounding.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(clock, 480u);
    EXPECT_LE(double(clock), elapsed * 48000.0 + 1.0);
    system->release();
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into the header.
std::vector<uint8_t> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
// Reads a little-endian 32-bit value; the caller must make sure that at + 3 is inside the vector.
// Bytes 00 53 07 00 give 0x00075300, which is 480000. Widening to uint32_t before the shift keeps
// a high top byte out of the sign bit of an int.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// The WAV writer mixes the frames of the handed time at each update into a
// RIFF file of 16-bit PCM at the mixer's rate and channel count, which
// libsndfile reads; the same run writes the same bytes.
TEST(KitOutput, WavWriterWritesTheHandedTime)
{
    TempFolder folder;
    const std::string path = folder / "kit-out.wav";
    std::vector<std::vector<uint8_t>> files;
    // Both runs write to the same path, and the bytes are copied out after each, so the second run
    // also has to replace the first one's file completely.
    for (int run = 0; run < 2; ++run)
    {
        // The time goes back to zero before the system is created. Otherwise the second run would
        // start at the 1.5 seconds where the first one stopped, and the two files could not be
        // compared.
        VirtualTime() = 0.0;
        FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
        ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
        ASSERT_EQ(system->setSoftwareFormat(44100, FMOD::SOUND_FORMAT_PCMFLOAT, 2, 8, FMOD::RESAMPLER_CUBIC), FMOD::OK);
        int drivers = 0;
        system->getNumDrivers(&drivers);
        EXPECT_EQ(drivers, 1);
        ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
        std::vector<float> tone;
        // One second of a sawtooth that climbs from 0 to 0.99 in steps of 0.01 every 100 frames,
        // so a sample's value tells its place in the cycle.
        for (int i = 0; i < 22050; ++i)
            tone.push_back(float(i % 100) / 100.0f);
        FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(tone.size() * sizeof(float), 1, 22050);
        FMOD::Sound* sound = nullptr;
        // The sound lasts one second and the run one and a half, so it has to loop to fill the
        // file.
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(tone.data()),
                                      FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::LOOP_NORMAL | FMOD::_2D, &info, &sound),
                  FMOD::OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
        // Each step of 1/60 s is 735 frames at 44100 Hz, and 90 steps make 66150 frames, the count
        // expected from the file below.
        for (int frame = 1; frame <= 90; ++frame)
        {
            VirtualTime() = frame / 60.0;
            ASSERT_EQ(system->update(), FMOD::OK);
        }
        // The file is read only after the release, which closes it and so settles the sizes in its
        // header.
        system->release();
        files.push_back(ReadAll(path));
    }
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    FMOD::Host_SetClock(nullptr, nullptr);
    const std::vector<uint8_t>& wav = files[0];
    // The header checks below index up to byte 43, so a shorter file has to stop the test here.
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[20] | wav[21] << 8, 1) << "integer PCM, the format every reader takes";
    // The word at byte 40 is the size of the sample data that follows the 44-byte header, so the
    // two together must give the file's length, with nothing missing and nothing trailing.
    EXPECT_EQ(wav.size(), 44u + size_t(Word(wav, 40)));
    EXPECT_EQ(files[0], files[1]);
    const SoundFile read = ReadSoundFile(path);
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    EXPECT_EQ(read.rate, 44100);
    EXPECT_EQ(read.channels, 2);
    // The count is in frames, while read.samples is interleaved: with two channels, the left
    // sample of frame 2 is at index 4.
    EXPECT_EQ(read.frames, int64_t(1.5 * 44100));
    // Half-rate samples at the output's rate: frame 2 is the sound's frame 1.
    EXPECT_NEAR(read.samples[2 * 2], 0.01f, 1.0f / 32768);
    std::remove(path.c_str());
}

// Mixed samples beyond full scale are stored at full scale, not wrapped.
TEST_F(KitTest, WavWriterStoresLoudSamplesAtFullScale)
{
    TempFolder folder;
    const std::string path = folder / "kit-loud.wav";
    // The fixture has already made a system with its own output, so that one is released and a new
    // one is made after the WAV writer is chosen. It goes into the same member because the
    // fixture's helpers work on that system.
    system->release();
    ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
    ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    // 480 frames at 1.5 followed by 480 at -1.5, so both ends of the range are exceeded in one
    // file.
    std::vector<float> loud(960, 1.5f);
    std::fill(loud.begin() + 480, loud.end(), -1.5f);
    Play(Raw(loud, 1, 48000));
    ASSERT_EQ(FMOD::Testing::Pump(system, 960, nullptr), FMOD::OK);
    system->release();
    // The released system must not stay in the fixture's member, where later code could use it.
    system = nullptr;
    const SoundFile read = ReadSoundFile(path);
    ASSERT_TRUE(read.opened) << read.error;
    ASSERT_EQ(read.samples.size(), 960u * 2u);
    // Index 100 is the left sample of frame 50, in the loud positive half, and index 1500 is that
    // of frame 750, in the negative half. The two limits differ because 16-bit samples run from
    // -32768 to 32767: the top reads back as 32767/32768, the bottom as exactly -1.
    EXPECT_FLOAT_EQ(read.samples[100], 32767.0f / 32768.0f);
    EXPECT_FLOAT_EQ(read.samples[1500], -1.0f);
    std::remove(path.c_str());
}

// A run that ends without closing the kit (killed) leaves a file whose
// header counts every whole second mixed: a reader gets those seconds back.
TEST(KitOutput, AWavCutShortReadsBackEverySecondWritten)
{
    TempFolder folder;
    const std::string path = folder / "kit-cut.wav";
    const int rate = 48000;
    // A separate process is needed because the run has to end with the kit still open, which the
    // test's own process cannot do and go on.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The kit's threads start in the child; it ends without closing.
        VirtualTime() = 0.0;
        FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str());
        FMOD::System* system = nullptr;
        // The child reports through its exit code, 3 for the system and 4 for the sound, since a
        // failed assertion there would return into the test runner and run it a second time. _exit
        // also skips destructors, so the child's copy of the folder object does not clean up the
        // file the parent is going to read.
        if (FMOD::System_Create(&system) != FMOD::OK || system->init(8, 0, nullptr) != FMOD::OK)
            _exit(3);
        // Three seconds of sound outlast the 2.5 seconds mixed, so silence after the sound's end
        // cannot get into the comparison. The ramp repeats every 1000 frames and stays below 0.5,
        // well clear of full scale.
        std::vector<float> ramp(size_t(rate) * 3);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = float(i % 1000) / 2000.0f;
        FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(ramp.size() * sizeof(float), 1, rate);
        FMOD::Sound* sound = nullptr;
        FMOD::Channel* channel = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(ramp.data()),
                                FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::CREATESAMPLE | FMOD::_2D, &info,
                                &sound) != FMOD::OK ||
            system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel) != FMOD::OK)
            _exit(4);
        // Each step mixes 800 frames at 48 kHz, so 120,000 frames in total.
        for (int frame = 1; frame <= 150; ++frame)  // 2.5 s
        {
            VirtualTime() = frame / 60.0;
            system->update();
        }
        // No release comes before this, so nothing gets the chance to correct the header at the
        // end; what the parent reads is what the updates left on disk.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is tested first. A child
    // killed by a signal fails here too.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const SoundFile read = ReadSoundFile(path);
    ASSERT_TRUE(read.opened) << read.error;
    EXPECT_EQ(read.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // Two whole seconds, 96,000 frames, must be readable. The last half second may be missing, but
    // the header may not promise more than the 120,000 frames that were mixed.
    EXPECT_GE(read.frames, int64_t(2 * rate));
    EXPECT_LE(read.frames, int64_t(5 * rate / 2));
    ASSERT_EQ(read.samples.size(), size_t(read.frames) * 2u);
    int64_t wrong = 0;
    // Compares the left sample of each frame with the ramp: frame 1500 must read as 500/2000, or
    // 0.25, within two 16-bit steps. Mismatches are counted, so a shifted file gives one failure
    // and not thousands.
    for (int64_t i = 0; i < read.frames; ++i)
        wrong += std::fabs(read.samples[size_t(i) * 2] - float(i % 1000) / 2000.0f) > 2.0f / 32768 ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    std::remove(path.c_str());
}

// The WAV writer takes any speaker layout (its driver reports 7.1): in 5.1
// its file has six channels, a 2-D mono sound in the front pair only.
TEST(KitOutput, WavWriterWritesTheSpeakerModesChannels)
{
    TempFolder folder;
    const std::string path = folder / "kit-surround.wav";
    VirtualTime() = 0.0;
    FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
    ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    // Starts at a value other than the expected one, so the check below also proves that the call
    // filled it in.
    FMOD::SPEAKERMODE driverMode = FMOD::SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr, &driverMode), FMOD::OK);
    EXPECT_EQ(driverMode, FMOD::SPEAKERMODE_7POINT1);
    // The speaker mode is set before init, and the file's channel count has to follow it instead
    // of the driver's 7.1.
    ASSERT_EQ(system->setSpeakerMode(FMOD::SPEAKERMODE_5POINT1), FMOD::OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    std::vector<float> tone(4800, 0.25f);
    FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(tone.size() * sizeof(float), 1, 48000);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(tone.data()),
                                  FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::_2D, &info, &sound),
              FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    // Only 100 of the sound's 4800 frames are mixed, so it is still playing at the frame looked at
    // below.
    ASSERT_EQ(FMOD::Testing::Pump(system, 100, nullptr), FMOD::OK);
    system->release();
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    FMOD::Host_SetClock(nullptr, nullptr);
    const SoundFile read = ReadSoundFile(path);
    ASSERT_TRUE(read.opened) << read.error;
    ASSERT_EQ(read.channels, 6);
    ASSERT_EQ(read.samples.size(), 100u * 6u);
    // Takes the six samples of frame 50, indexes 300 to 305. 0.25 is exactly 8192/32768, so it
    // survives the 16-bit file unchanged and needs no tolerance.
    EXPECT_EQ(std::vector<float>(read.samples.begin() + 50 * 6, read.samples.begin() + 51 * 6),
              (std::vector<float>{0.25f, 0.25f, 0, 0, 0, 0}));
    std::remove(path.c_str());
}

// Every call the engine checks can be made to fail with a chosen result.
TEST_F(KitTest, CallsFailOnDemand)
{
    // These objects are shared by the calls below, and the variables after them receive the calls'
    // results.
    FMOD::Sound* sound = Raw(std::vector<float>(100, 0.5f), 1, 48000);
    FMOD::Channel* channel = Play(sound, true);
    FMOD::ChannelGroup* group = nullptr;
    system->createChannelGroup("g", &group);
    FMOD::DSP* dsp = nullptr;
    system->createDSPByType(FMOD::DSP_TYPE_MIXER, &dsp);
    FMOD::System* other = nullptr;
    FMOD::Sound* made = nullptr;
    FMOD::Channel* played = nullptr;
    FMOD::ChannelGroup* madeGroup = nullptr;
    void* data = nullptr;
    bool flag = false;
    float value = 0.0f;
    unsigned u = 0;
    int count = 0;
    FMOD::VECTOR v;
    FMOD::REVERB_CHANNELPROPERTIES reverb;
    const std::vector<float> pcm(16, 0.0f);
    FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(pcm.size() * 4, 1, 48000);
    // Pairs the name FailCall knows with a lambda that makes that call. The order counts: the
    // lambdas capture by reference, and later entries use what earlier ones produced, as
    // Channel::stop uses the channel from System::playSound and ChannelGroup::addGroup the group
    // from System::createChannelGroup. If such an object is missing, the entry returns OK, which
    // fails the first expectation instead of going through a null pointer.
    const std::vector<std::pair<const char*, std::function<FMOD::RESULT()>>> calls = {
        {"System_Create", [&] { return FMOD::System_Create(&other); }},
        {"Memory_Initialize", [&] { return FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0); }},
        {"Debug_SetLevel", [&] { return FMOD::Debug_SetLevel(0); }},
        {"System::getNumDrivers", [&] { return system->getNumDrivers(&count); }},
        {"System::setDriver", [&] { return system->setDriver(0); }},
        {"System::getDriverCaps", [&] { return system->getDriverCaps(0, nullptr, nullptr, nullptr); }},
        {"System::setOutput", [&] { return system->setOutput(FMOD::OUTPUTTYPE_NOSOUND); }},
        {"System::setSpeakerMode", [&] { return system->setSpeakerMode(FMOD::SPEAKERMODE_STEREO); }},
        {"System::getDSPBufferSize", [&] { return system->getDSPBufferSize(&u, &count); }},
        {"System::setDSPBufferSize", [&] { return system->setDSPBufferSize(1024, 4); }},
        {"System::getSoftwareFormat", [&] { return system->getSoftwareFormat(&count, nullptr, nullptr, nullptr, nullptr, nullptr); }},
        {"System::setSoftwareFormat", [&] { return system->setSoftwareFormat(48000, FMOD::SOUND_FORMAT_PCMFLOAT, 0, 8, FMOD::RESAMPLER_CUBIC); }},
        {"System::setSoftwareChannels", [&] { return system->setSoftwareChannels(4); }},
        {"System::setStreamBufferSize", [&] { return system->setStreamBufferSize(64000, FMOD::TIMEUNIT_RAWBYTES); }},
        {"System::setFileSystem", [&] { return system->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1); }},
        {"System::setCallback", [&] { return system->setCallback(nullptr); }},
        {"System::set3DRolloffCallback", [&] { return system->set3DRolloffCallback(nullptr); }},
        {"System::init", [&] { return system->init(8, 0, nullptr); }},
        {"System::update", [&] { return system->update(); }},
        {"System::getDSPClock", [&] { return system->getDSPClock(&u, &u); }},
        {"System::getMasterChannelGroup", [&] { return system->getMasterChannelGroup(&madeGroup); }},
        {"System::createChannelGroup", [&] { return system->createChannelGroup("x", &madeGroup); }},
        {"System::set3DSettings", [&] { return system->set3DSettings(1.0f, 1.0f, 1.0f); }},
        {"System::set3DListenerAttributes", [&] { return system->set3DListenerAttributes(0, &v, &v, nullptr, nullptr); }},
        {"System::createSound", [&] { return system->createSound(reinterpret_cast<const char*>(pcm.data()), FMOD::OPENMEMORY | FMOD::OPENRAW, &info, &made); }},
        {"System::playSound", [&] { return system->playSound(FMOD::CHANNEL_FREE, sound, true, &played); }},
        {"System::playDSP", [&] { return system->playDSP(FMOD::CHANNEL_FREE, dsp, true, &played); }},
        {"System::createDSP", [&] { FMOD::DSP_DESCRIPTION d; return system->createDSP(&d, &dsp); }},
        {"System::createDSPByType", [&] { return system->createDSPByType(FMOD::DSP_TYPE_MIXER, &dsp); }},
        {"Sound::getLength", [&] { return sound->getLength(&u, FMOD::TIMEUNIT_PCM); }},
        {"Sound::getDefaults", [&] { return sound->getDefaults(&value, nullptr, nullptr, nullptr); }},
        {"Sound::setMode", [&] { return sound->setMode(FMOD::LOOP_OFF); }},
        {"Sound::getMode", [&] { FMOD::MODE m; return sound->getMode(&m); }},
        {"Sound::setLoopPoints", [&] { return sound->setLoopPoints(0, FMOD::TIMEUNIT_PCM, 10, FMOD::TIMEUNIT_PCM); }},
        {"Sound::getNumSubSounds", [&] { return sound->getNumSubSounds(&count); }},
        {"Sound::getSubSound", [&] { return sound->getSubSound(0, &made); }},
        {"Sound::getOpenState", [&] { FMOD::OPENSTATE s; return sound->getOpenState(&s, nullptr, nullptr, nullptr); }},
        {"Sound::setUserData", [&] { return sound->setUserData(nullptr); }},
        {"Sound::release", [&] {
             // Works on a sound of its own, since releasing the shared one would leave the playing
             // channel and other entries without it. Creating it succeeds even in the forced
             // round, because only Sound::release is set to fail then.
             FMOD::Sound* s = nullptr;
             system->createSound(reinterpret_cast<const char*>(pcm.data()), FMOD::OPENMEMORY | FMOD::OPENRAW, &info, &s);
             return s->release();
         }},
        {"Channel::setUserData", [&] { return channel->setUserData(nullptr); }},
        {"Channel::getUserData", [&] { return channel->getUserData(&data); }},
        {"Channel::setCallback", [&] { return channel->setCallback(nullptr); }},
        {"Channel::getFrequency", [&] { return channel->getFrequency(&value); }},
        {"Channel::setFrequency", [&] { return channel->setFrequency(48000.0f); }},
        {"Channel::setVolume", [&] { return channel->setVolume(1.0f); }},
        {"Channel::setPaused", [&] { return channel->setPaused(true); }},
        {"Channel::setMute", [&] { return channel->setMute(false); }},
        {"Channel::setMode", [&] { return channel->setMode(FMOD::LOOP_OFF); }},
        {"Channel::setPosition", [&] { return channel->setPosition(0, FMOD::TIMEUNIT_PCM); }},
        {"Channel::getPosition", [&] { return channel->getPosition(&u, FMOD::TIMEUNIT_PCM); }},
        {"Channel::setChannelGroup", [&] { return channel->setChannelGroup(group); }},
        {"Channel::setPriority", [&] { return channel->setPriority(1); }},
        {"Channel::setReverbProperties", [&] { return channel->setReverbProperties(&reverb); }},
        {"Channel::getReverbProperties", [&] { return channel->getReverbProperties(&reverb); }},
        {"Channel::setDelay", [&] { return channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, 0, 0); }},
        {"Channel::setPan", [&] { return channel->setPan(0.0f); }},
        {"Channel::set3DAttributes", [&] { return channel->set3DAttributes(&v, &v); }},
        {"Channel::set3DConeOrientation", [&] { return channel->set3DConeOrientation(&v); }},
        {"Channel::set3DConeSettings", [&] { return channel->set3DConeSettings(360.0f, 360.0f, 1.0f); }},
        {"Channel::set3DDopplerLevel", [&] { return channel->set3DDopplerLevel(1.0f); }},
        {"Channel::set3DMinMaxDistance", [&] { return channel->set3DMinMaxDistance(1.0f, 2.0f); }},
        {"Channel::set3DPanLevel", [&] { return channel->set3DPanLevel(1.0f); }},
        {"Channel::set3DSpread", [&] { return channel->set3DSpread(0.0f); }},
        {"Channel::isPlaying", [&] { return channel->isPlaying(&flag); }},
        {"Channel::stop", [&] { return played != nullptr ? played->stop() : FMOD::OK; }},
        {"ChannelGroup::setVolume", [&] { return group->setVolume(1.0f); }},
        {"ChannelGroup::addGroup", [&] { return madeGroup != nullptr ? group->addGroup(madeGroup) : FMOD::OK; }},
        {"ChannelGroup::getParentGroup", [&] { return group->getParentGroup(&madeGroup); }},
        {"ChannelGroup::addDSP", [&] { return group->addDSP(dsp, nullptr); }},
        {"ChannelGroup::getDSPHead", [&] { return group->getDSPHead(&dsp); }},
        {"ChannelGroup::release", [&] {
             // A group made just for this call, so the shared group stays valid.
             FMOD::ChannelGroup* g = nullptr;
             system->createChannelGroup("r", &g);
             return g->release();
         }},
        {"DSP::getUserData", [&] { return dsp->getUserData(&data); }},
        {"DSP::setBypass", [&] { return dsp->setBypass(false); }},
        {"DSP::getBypass", [&] { return dsp->getBypass(&flag); }},
        {"DSP::remove", [&] { return dsp->remove(); }},
        {"DSP::getOutput", [&] { FMOD::DSP* d; return dsp->getOutput(0, &d, nullptr); }},
        {"DSP::getInput", [&] { FMOD::DSP* d; return dsp->getInput(0, &d, nullptr); }},
        {"DSP::getNumInputs", [&] { return dsp->getNumInputs(&count); }},
        {"DSP::getInfo", [&] { char name[32]; return dsp->getInfo(name, nullptr, nullptr, nullptr, nullptr); }},
        {"DSP::disconnectAll", [&] { return dsp->disconnectAll(false, true); }},
        {"DSP::addInput", [&] {
             // A fresh unit is the input here, because dsp itself cannot serve as both ends of the
             // connection.
             FMOD::DSP* a = nullptr;
             system->createDSPByType(FMOD::DSP_TYPE_MIXER, &a);
             return dsp->addInput(a, nullptr);
         }},
        {"DSP::release", [&] {
             // A throwaway unit again: dsp is used by the entries before this one in both of their
             // rounds.
             FMOD::DSP* a = nullptr;
             system->createDSPByType(FMOD::DSP_TYPE_MIXER, &a);
             return a->release();
         }},
    };
    const FMOD::RESULT chosen = FMOD::ERR_INTERNAL;
    // Each call runs twice: once with the failure set, when it must return exactly the chosen
    // result, and once after OK has removed it, when it must not. The second round does not ask
    // for success, because some calls may refuse for a reason of their own in this state; it only
    // proves that the forced result is gone.
    for (const auto& call : calls)
    {
        FMOD::Testing::FailCall(call.first, chosen);
        EXPECT_EQ(call.second(), chosen) << call.first;
        FMOD::Testing::FailCall(call.first, FMOD::OK);
        EXPECT_NE(call.second(), chosen) << call.first;
    }
    // Filled by the System_Create entry's unforced round, so it is a second system that the
    // fixture knows nothing about and that has to be released here.
    if (other != nullptr)
        other->release();
}
} // namespace

namespace
{
// Counts device-list notices. The count is static because the callback is a plain function pointer
// with no object behind it.
struct DeviceList
{
    static int calls;
    static FMOD::RESULT Changed(FMOD::System*, FMOD::SYSTEM_CALLBACKTYPE type, void*, void*)
    {
        // Other kinds of system callback pass through uncounted and are answered with OK as well.
        calls += type == FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED ? 1 : 0;
        return FMOD::OK;
    }
};
int DeviceList::calls = 0;

// The test interface sets the driver count and raises a device-list change,
// which reaches the system callback inside the next update; a closed system
// starts again.
TEST_F(KitTest, DriversAndDeviceListChanges)
{
    int drivers = -1;
    FMOD::Testing::SetDriverCount(system, 0);
    ASSERT_EQ(system->getNumDrivers(&drivers), FMOD::OK);
    EXPECT_EQ(drivers, 0);
    FMOD::Testing::SetDriverCount(system, 3);
    system->getNumDrivers(&drivers);
    EXPECT_EQ(drivers, 3);
    // Drivers are numbered from zero, so with three of them 2 is the last valid one and 3 is
    // refused.
    EXPECT_EQ(system->setDriver(2), FMOD::OK);
    EXPECT_EQ(system->setDriver(3), FMOD::ERR_INVALID_PARAM);
    // The static count outlives a test, so it is cleared before the callback is set.
    DeviceList::calls = 0;
    ASSERT_EQ(system->setCallback(&DeviceList::Changed), FMOD::OK);
    // Raising the change only notes it: the count stays 0 until update delivers it, and the second
    // update shows that one change is told once.
    FMOD::Testing::RaiseDeviceListChanged(system);
    EXPECT_EQ(DeviceList::calls, 0);
    system->update();
    EXPECT_EQ(DeviceList::calls, 1);
    system->update();
    EXPECT_EQ(DeviceList::calls, 1);

    // Closing keeps the system object. Until the next init, update answers that it is
    // uninitialized.
    ASSERT_EQ(system->close(), FMOD::OK);
    EXPECT_EQ(system->update(), FMOD::ERR_UNINITIALIZED);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    FMOD::ChannelGroup* master = nullptr;
    ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD::OK);
    // After the second init the mixer has to play again and its clock has to start from zero, so
    // four pumped frames leave it at exactly 4.
    Play(Raw(std::vector<float>(100, 0.5f), 1, 48000));
    EXPECT_EQ(Pump(4)[0], 0.5f);
    EXPECT_EQ(Clock(), 4u);
}
} // namespace

namespace
{
// The host's account of the WAV output: its result and reason.
std::pair<int, std::string> WavResult()
{
    // The zeroed buffer makes the reason an empty string when the call writes nothing into it.
    char reason[512] = {};
    const int result = FMOD::Host_GetWavOutputResult(reason, int(sizeof(reason)));
    return {result, reason};
}
} // namespace

// The host learns what became of the WAV file: none opened yet, one still
// open, one closed whole. A write that fails (here a file that outgrows what
// the system allows, as a disk that fills up does) is told once with the
// file and the reason, and the file stops at the frames that reached it
// whole, with a header that says so; the mix goes on.
TEST(KitOutput, AWavWriteThatFailsIsToldAndTheFileHoldsWhatItsHeaderSays)
{
    // The file goes with its folder, and the kit's output and clock are put
    // back, however the test ends.
    TempFolder folder;
    const std::string path = folder / "kit-full.wav";
    // A failed ASSERT returns from the test at once, so the settings are restored in a destructor.
    // It is declared after the folder and therefore runs first, so the output is switched away
    // before the folder goes.
    struct Restore
    {
        ~Restore()
        {
            FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
            FMOD::Host_SetClock(nullptr, nullptr);
        }
    } restore;
    // The time stays at zero for the whole test. The frames come from Pump alone, which is what
    // lets the sizes below be exact.
    VirtualTime() = 0.0;
    FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
    // The good round comes first, so the failing round starts with a complete 480,044-byte file at
    // the same path and has to leave a shorter one.
    for (const bool full : {false, true})
    {
        SCOPED_TRACE(full ? "the disk fills up" : "the file is written whole");
        ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
        // Choosing the output again clears the previous result: in the second round this is no
        // longer the OK of the first.
        EXPECT_EQ(WavResult().first, int(FMOD::ERR_NOTREADY));
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
        ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
        EXPECT_EQ(WavResult(), std::make_pair(int(FMOD::ERR_NOTREADY), std::string("the audio output still has the file open")));
        {
            // Two and a half seconds of stereo at 48 kHz: 480,000 bytes; the
            // limit lets a little over one second in.
            FileSizeLimit limit(full ? 200000 : RLIM_INFINITY);
            // The limit covers the release as well, since closing the file may still write to it.
            // It ends with this block, before the file is read back.
            ASSERT_TRUE(limit.IsSet());
            // Five half seconds of 96,000 bytes each. With the header, two of them make 192,044
            // bytes, which fits under the limit, and three make 288,044, which does not; Pump must
            // return OK all the same.
            for (int frame = 0; frame < 5; ++frame)
                ASSERT_EQ(FMOD::Testing::Pump(system, 24000, nullptr), FMOD::OK);
            system->release();
        }
        const std::vector<uint8_t> wav = ReadAll(path);
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.size(), 44u + size_t(Word(wav, 40))) << "the header says what the file holds";
        // The RIFF size leaves out the first eight bytes, the tag and the size itself: a whole
        // file of 480,044 bytes says 480,036.
        EXPECT_EQ(Word(wav, 4), uint32_t(wav.size() - 8));
        const auto [result, reason] = WavResult();
        if (full)
        {
            EXPECT_EQ(result, int(FMOD::ERR_FILE_BAD));
            // The end of the message is the system's own text for the error EFBIG.
            EXPECT_EQ(reason, "cannot write the WAV file " + path + ": File too large");
            // The frames up to the last time the file went to disk, a little
            // over the first second; none of what did not fit.
            EXPECT_GE(wav.size(), 44u + 48000u * 4u);
            EXPECT_LE(wav.size(), 200000u);
        }
        else
        {
            EXPECT_EQ(result, int(FMOD::OK)) << reason;
            EXPECT_EQ(reason, "");
            EXPECT_EQ(wav.size(), 44u + 120000u * 4u);
        }
    }
}

// The WAV file is the one at the path: a symbolic link there is never
// written through (the player hands over a copy it made itself).
TEST(KitOutput, AWavPathThatIsALinkIsNotWrittenThrough)
{
    TempFolder folder;
    const std::string target = folder / "elsewhere.txt";
    const std::string path = folder / "kit-link.wav";
    {
        // The target gets known content before the link is made, so a write through the link would
        // show.
        std::FILE* file = std::fopen(target.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("kept", file);
        std::fclose(file);
    }
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    struct Restore
    {
        ~Restore() { FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr); }
    } restore;
    ASSERT_EQ(FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, path.c_str()), FMOD::OK);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    // The result is not checked here: the test leaves open whether init refuses, and asks for the
    // reason after the release.
    system->init(8, 0, nullptr);
    system->release();
    const auto [result, reason] = WavResult();
    EXPECT_NE(result, int(FMOD::OK));
    // Searching backwards from position 0 can only match at the start, so this tests the prefix;
    // the system's text after it is left open.
    EXPECT_EQ(reason.rfind("cannot write the WAV file " + path + ": ", 0), 0u) << reason;
    // The real proof: the link's target still holds what it held before.
    const std::vector<uint8_t> kept = ReadAll(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "kept");
}
