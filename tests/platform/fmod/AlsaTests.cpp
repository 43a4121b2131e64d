// The sound card through ALSA. No card is assumed: the device tests use
// ALSA's "null" device, and a machine without a card gives no driver.
#include "KitTestSupport.h"
#include "platform/fmod/FmodAlsa.h"
#include <chrono>
#include <thread>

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
} // namespace
