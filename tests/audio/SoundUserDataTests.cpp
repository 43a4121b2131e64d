/*
 * Checks that a sound user-data record gives its owner back to a reader naming the same type and
 * null to a reader naming another. Two stand-alone owner structs are tied to the channel and sound
 * type strings by template specializations, and the tag comparison rests on those strings. The
 * test first works on a bare record, then passes its address through a real kit channel and reads
 * it back from the untyped pointer.
 */
#include "audio/SoundUserDataGeneric.h"
#include "core/utility/Hashing.h"
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodTesting.h"
#include <cstring>
#include <gtest/gtest.h>

namespace
{
struct ChannelOwner
{
    int id = 0;
};
struct SoundOwner
{
    int id = 0;
};
} // namespace

// The specializations stand at global scope, where the class lives, and before the test, because a
// specialization must be declared before the first use that would instantiate it.
template<>
const char* SoundUserDataGeneric::GetUserDataString<ChannelOwner>()
{
    return kSoundChannelInstanceUserDataString;
}
template<>
const char* SoundUserDataGeneric::GetUserDataString<SoundOwner>()
{
    return kSoundHandleInstanceUserDataString;
}

namespace
{
// The tags are the CRC-32 of the type strings; a reader expecting the other
// type, or given no record, finds no owner; the record travels as a kit
// channel's user data.
TEST(SoundUserDataGeneric, TagsNameTheOwnerType)
{
    // Pins the length that the CRC below is fed, so the terminating zero stays out of the tag.
    EXPECT_EQ(std::strlen(kSoundChannelInstanceUserDataString), 87u);
    EXPECT_EQ(SoundUserDataGeneric::GetTypeTag<ChannelOwner>(),
              CRCDone(CRCFeed(CRCBegin(), kSoundChannelInstanceUserDataString, 87)));
    EXPECT_NE(SoundUserDataGeneric::GetTypeTag<ChannelOwner>(), SoundUserDataGeneric::GetTypeTag<SoundOwner>());
    // 0xCBF43926 is the standard CRC-32 check value for these nine digits, so it tests the
    // algorithm independently of the type strings.
    EXPECT_EQ(SoundUserDataGeneric::TagOf("123456789"), 0xCBF43926u);

    ChannelOwner channelOwner;
    SoundUserDataGeneric record;
    record.SetOwner(&channelOwner);
    EXPECT_EQ(record.GetOwner<ChannelOwner>(), &channelOwner);
    EXPECT_EQ(record.GetOwner<SoundOwner>(), nullptr);
    EXPECT_EQ(SoundUserDataGeneric::OwnerOf<ChannelOwner>(nullptr), nullptr);

    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD::System_Create(&system), FMOD::OK);
    ASSERT_EQ(system->init(4, 0, nullptr), FMOD::OK);
    FMOD::Channel* channel = nullptr;
    const int16_t samples[100] = {};
    // Raw samples carry no header, so the length, channels, rate and format must come from here:
    // 100 samples of 2 bytes give 200 bytes, one second at 100 Hz.
    FMOD::CREATESOUNDEXINFO exinfo;
    exinfo.cbsize = int(sizeof(exinfo));
    exinfo.length = sizeof(samples);
    exinfo.numchannels = 1;
    exinfo.defaultfrequency = 100;
    exinfo.format = FMOD::SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(samples), FMOD::OPENMEMORY | FMOD::OPENRAW, &exinfo, &sound),
              FMOD::OK);
    // Started paused, so the channel cannot play to its end before its user data is read.
    ASSERT_EQ(system->playSound(FMOD::CHANNEL_FREE, sound, true, &channel), FMOD::OK);
    // The kit keeps just the pointer, so the record must outlive its use by the channel.
    ASSERT_EQ(channel->setUserData(&record), FMOD::OK);
    void* data = nullptr;
    ASSERT_EQ(channel->getUserData(&data), FMOD::OK);
    EXPECT_EQ(SoundUserDataGeneric::OwnerOf<ChannelOwner>(data), &channelOwner);
    EXPECT_EQ(SoundUserDataGeneric::OwnerOf<SoundOwner>(data), nullptr);
    system->release();
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
}
} // namespace
