// Tracker modules: detection and playing, with the length the song plays.
#include "AudioFixtures.h"
#include "KitTestSupport.h"
#include "platform/fmod/FmodDecode.h"
#include <cmath>

namespace
{
class TrackerTest : public kittest::KitTest
{
};

TEST_F(TrackerTest, ModPlaysForItsExactLength)
{
    const std::vector<uint8_t> mod = fixtures::Mod();
    EXPECT_EQ(FMOD::kit::DetectSoundType(mod.data(), mod.size(), false), FMOD::SOUND_TYPE_MOD);
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = unsigned(mod.size());
    for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATESTREAM})
    {
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(mod.data()),
                                      FMOD::OPENMEMORY | FMOD::_2D | FMOD::ACCURATETIME | mode, &info, &sound),
                  FMOD::OK);
        FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN;
        sound->getFormat(&type, nullptr, nullptr, nullptr);
        EXPECT_EQ(type, FMOD::SOUND_TYPE_MOD);
        unsigned length = 0;
        sound->getLength(&length, FMOD::TIMEUNIT_PCM);
        EXPECT_EQ(length, 368640u);
        FMOD::Channel* channel = Play(sound);
        const std::vector<float> mixed = Pump(4800);
        double energy = 0.0;
        for (float v : mixed)
            energy += double(v) * double(v);
        EXPECT_GT(energy, 1.0);
        channel->stop();
        sound->release();
    }
    // A MOD suggested as an XM module is not one: detection finds it.
    info.suggestedsoundtype = FMOD::SOUND_TYPE_XM;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(mod.data()), FMOD::OPENMEMORY | FMOD::CREATESTREAM,
                                  &info, &sound),
              FMOD::OK);
    sound->release();
}
} // namespace
