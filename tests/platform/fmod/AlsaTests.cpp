// The sound card through ALSA. No card is assumed: the device tests use
// ALSA's "null" device, and a machine without a card gives no driver.
#include "KitTestSupport.h"
#include "platform/fmod/FmodAlsa.h"
#include "tests/support/TempFolder.h"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
class AlsaKit : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kittest::VirtualTime() = 0.0;
        FMOD::Host_SetClock(&kittest::ReadVirtualTime, nullptr);
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
        ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    }
    void TearDown() override
    {
        if (system != nullptr)
            system->release();
        FMOD::Host_SetClock(nullptr, nullptr);
    }
    static FMOD::RESULT Changed(FMOD::System*, FMOD::SYSTEM_CALLBACKTYPE type, void*, void*)
    {
        if (type == FMOD::SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
            ++changes;
        return FMOD::OK;
    }
    FMOD::System* system = nullptr;
    static int changes;
};
int AlsaKit::changes = 0;

TEST_F(AlsaKit, NullDeviceStartsPlaysAndStopsWithItsWriterThread)
{
    const std::vector<std::string> names = {"null"};
    FMOD::Testing::SetAlsaDevices(system, &names);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), FMOD::OK);
    ASSERT_EQ(count, 1);
    FMOD::SPEAKERMODE mode = FMOD::SPEAKERMODE_RAW;
    ASSERT_EQ(system->getDriverCaps(0, nullptr, nullptr, &mode), FMOD::OK);
    EXPECT_EQ(mode, FMOD::SPEAKERMODE_7POINT1);  // the null device takes any channel count
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    EXPECT_TRUE(FMOD::Testing::WriterRunning(system));
    std::vector<float> tone(48000, 0.5f);
    FMOD::CREATESOUNDEXINFO info = kittest::RawFloat(tone.size() * sizeof(float), 1, 48000);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(tone.data()),
                                  FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::CREATESAMPLE, &info, &sound),
              FMOD::OK);
    FMOD::Channel* channel = nullptr;
    ASSERT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, false, &channel), FMOD::OK);
    // The writer moves the clock in real time, with no pumping.
    unsigned hi = 0, lo = 0;
    for (int i = 0; i < 400 && lo < 2048; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->getDSPClock(&hi, &lo);
    }
    EXPECT_GE(lo, 2048u);
    unsigned position = 0;
    ASSERT_EQ(channel->getPosition(&position, FMOD::TIMEUNIT_PCM), FMOD::OK);
    EXPECT_GT(position, 0u);
    EXPECT_EQ(channel->stop(), FMOD::OK);
    sound->release();
    ASSERT_EQ(system->close(), FMOD::OK);
    EXPECT_FALSE(FMOD::Testing::WriterRunning(system));
}

TEST_F(AlsaKit, NoDeviceGivesNoDriverAndTheInitFails)
{
    const std::vector<std::string> names = {"no-such-device"};
    FMOD::Testing::SetAlsaDevices(system, &names);
    int count = -1;
    ASSERT_EQ(system->getNumDrivers(&count), FMOD::OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(system->init(8, 0, nullptr), FMOD::ERR_OUTPUT_INIT);
    // The owner's fallback: the no-sound output.
    ASSERT_EQ(system->setOutput(FMOD::OUTPUTTYPE_NOSOUND), FMOD::OK);
    EXPECT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    EXPECT_FALSE(FMOD::Testing::WriterRunning(system));
    // This machine's own cards, whatever they are, count as the devices that open.
    const std::vector<FMOD::kit::AlsaDevice> cards = FMOD::kit::ListAlsaDevices(nullptr);
    for (const FMOD::kit::AlsaDevice& card : cards)
        EXPECT_GE(card.channels, 1);
}

TEST_F(AlsaKit, AChangedDeviceListRaisesTheCallbackOnce)
{
    std::vector<std::string> names = {"null"};
    FMOD::Testing::SetAlsaDevices(system, &names);
    ASSERT_EQ(system->setOutput(FMOD::OUTPUTTYPE_NOSOUND), FMOD::OK);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    ASSERT_EQ(system->setCallback(&Changed), FMOD::OK);
    changes = 0;
    system->update();
    kittest::VirtualTime() = 1.5;
    system->update();
    EXPECT_EQ(changes, 0);
    // The list changes: one callback at the next look, none after.
    names.push_back("no-such-device");
    names.insert(names.begin(), "null");
    FMOD::Testing::SetAlsaDevices(system, &names);
    kittest::VirtualTime() = 2.0;
    system->update();
    EXPECT_EQ(changes, 0);  // not looked at again within the second
    kittest::VirtualTime() = 2.6;
    system->update();
    EXPECT_EQ(changes, 1);
    kittest::VirtualTime() = 4.0;
    system->update();
    kittest::VirtualTime() = 5.5;
    system->update();
    EXPECT_EQ(changes, 1);
}

// An ALSA configuration of the test's own in place of the machine's, for the
// life of the object: its `default` and "null" are ALSA's null device; "held" is a
// device that always answers busy (held by another program).
class OwnAlsaConfiguration
{
public:
    OwnAlsaConfiguration()
    {
        const char* before = std::getenv("ALSA_CONFIG_PATH");
        hadBefore = before != nullptr;
        previous = before != nullptr ? before : "";
        Write("");
        setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
    }
    ~OwnAlsaConfiguration()
    {
        if (hadBefore)
            setenv("ALSA_CONFIG_PATH", previous.c_str(), 1);
        else
            unsetenv("ALSA_CONFIG_PATH");
    }
    // The configuration with these definitions added. ALSA reads a changed
    // file again at its next open; it tells by the file's identity and time
    // stamp, so the new text goes into a new file put in the old one's place.
    void Write(const std::string& more)
    {
        {
            std::ofstream out(path + ".new", std::ios::trunc);
            out << "pcm_type.quarnbusy { lib \"" << QUARN_BUSY_PCM_PLUGIN << "\" }\n"
                << "pcm.!default { type null }\n"
                << "pcm.null { type null }\n"
                << "pcm.held { type quarnbusy }\n"
                << more;
        }
        std::rename((path + ".new").c_str(), path.c_str());
    }

    TempFolder folder;
    std::string path = folder / "asound.conf";

private:
    bool hadBefore = false;
    std::string previous;
};

std::vector<std::string> Names(const std::vector<FMOD::kit::AlsaDevice>& devices)
{
    std::vector<std::string> names;
    for (const FMOD::kit::AlsaDevice& device : devices)
        names.push_back(device.name);
    return names;
}

std::vector<std::string>& Said()
{
    static std::vector<std::string> lines;
    return lines;
}
void Say(void*, const char* line) { Said().push_back(line); }

// The cards are looked for after ALSA's `default` device, which reaches a
// sound server where there is one; a busy device is listed, a missing one
// is not.
TEST(AlsaDevices, DefaultComesFirstAndABusyDeviceStaysListed)
{
    OwnAlsaConfiguration alsa;
    const std::vector<std::string> found = Names(FMOD::kit::ListAlsaDevices(nullptr));
    ASSERT_FALSE(found.empty());
    EXPECT_EQ(found[0], "default");
    const std::vector<std::string> candidates = {"held", "no-such-device", "null"};
    EXPECT_EQ(Names(FMOD::kit::ListAlsaDevices(&candidates)), (std::vector<std::string>{"held", "null"}));
    // A busy device keeps the channel count it was known with.
    const std::vector<FMOD::kit::AlsaDevice> known = {{"held", 6}};
    const std::vector<FMOD::kit::AlsaDevice> again = FMOD::kit::ListAlsaDevices(&candidates, {}, known);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again[0].channels, 6);
}

// The device watch does not open the device the writer has open: a device
// that would not open again (here: gone from the configuration) stays in
// the list while it plays, and no change is reported.
TEST_F(AlsaKit, TheWatchKeepsTheDeviceInUseWithoutOpeningIt)
{
    OwnAlsaConfiguration alsa;
    alsa.Write("pcm.playing { type null }\n");
    const std::vector<std::string> names = {"playing", "null"};
    FMOD::Testing::SetAlsaDevices(system, &names);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    ASSERT_EQ(system->setCallback(&Changed), FMOD::OK);
    changes = 0;
    alsa.Write("");
    EXPECT_EQ(FMOD::kit::ListAlsaDevices(&names).size(), 1u) << "the device does not open now";
    for (double t : {1.5, 3.0, 4.5})
    {
        kittest::VirtualTime() = t;
        system->update();
    }
    EXPECT_EQ(changes, 0);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), FMOD::OK);
    EXPECT_EQ(count, 2);
    EXPECT_TRUE(FMOD::Testing::WriterRunning(system));
}

// Choosing another driver while the card plays moves the output onto that
// device (the device in use is left as it is), and the kit says which
// device plays, once for each.
TEST_F(AlsaKit, SetDriverMovesTheRunningOutputOntoTheChosenDevice)
{
    OwnAlsaConfiguration alsa;
    alsa.Write("pcm.first { type null }\npcm.second { type null }\n");
    FMOD::Host_SetLog(&Say, nullptr);
    Said().clear();
    const std::vector<std::string> names = {"first", "second"};
    FMOD::Testing::SetAlsaDevices(system, &names);
    system->setDSPBufferSize(256, 4);
    ASSERT_EQ(system->init(8, 0, nullptr), FMOD::OK);
    EXPECT_EQ(system->setDriver(0), FMOD::OK);  // the device in use: nothing moves
    ASSERT_EQ(system->setDriver(1), FMOD::OK);
    EXPECT_TRUE(FMOD::Testing::WriterRunning(system));
    int driver = -1;
    system->getDriver(&driver);
    EXPECT_EQ(driver, 1);
    // The writer keeps the clock moving on the new device.
    unsigned hi = 0, lo = 0, before = 0;
    system->getDSPClock(&hi, &before);
    for (int i = 0; i < 400 && lo < before + 2048; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->getDSPClock(&hi, &lo);
    }
    EXPECT_GE(lo, before + 2048);
    FMOD::Host_SetLog(nullptr, nullptr);
    EXPECT_EQ(Said(), (std::vector<std::string>{"Audio output: playing on the sound device \"first\" (2 channels at 48000 Hz)",
                                                "Audio output: playing on the sound device \"second\" (2 channels at 48000 Hz)"}));
}
} // namespace
