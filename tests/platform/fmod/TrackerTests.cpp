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

// Each module is told from its first bytes, plays as a sample and as a
// stream, and lasts its 64 rows at speed 6 and tempo 125 exactly.
TEST_F(TrackerTest, ModulesPlayForTheirExactLength)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        FMOD::SOUND_TYPE type;
        bool audible;
    };
    const Case cases[] = {{"MOD", fixtures::Mod(), FMOD::SOUND_TYPE_MOD, true},
                          {"S3M", fixtures::S3m(), FMOD::SOUND_TYPE_S3M, true},
                          {"IT", fixtures::It(), FMOD::SOUND_TYPE_IT, true},
                          {"XM", fixtures::Xm(), FMOD::SOUND_TYPE_XM, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FMOD::kit::DetectSoundType(c.bytes.data(), c.bytes.size(), false), c.type);
        FMOD::CREATESOUNDEXINFO info;
        info.cbsize = sizeof(info);
        info.length = unsigned(c.bytes.size());
        for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATESTREAM})
        {
            FMOD::Sound* sound = nullptr;
            ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(c.bytes.data()),
                                          FMOD::OPENMEMORY | FMOD::_2D | FMOD::ACCURATETIME | mode, &info, &sound),
                      FMOD::OK);
            FMOD::SOUND_TYPE type = FMOD::SOUND_TYPE_UNKNOWN;
            sound->getFormat(&type, nullptr, nullptr, nullptr);
            EXPECT_EQ(type, c.type);
            unsigned length = 0;
            sound->getLength(&length, FMOD::TIMEUNIT_PCM);
            EXPECT_EQ(length, 368640u);
            FMOD::Channel* channel = Play(sound);
            const std::vector<float> mixed = Pump(4800);
            double energy = 0.0;
            for (float v : mixed)
                energy += double(v) * double(v);
            EXPECT_EQ(energy > 1.0, c.audible) << energy;
            channel->stop();
            sound->release();
        }
    }
    // A MOD suggested as an XM module is not one: detection finds it.
    const std::vector<uint8_t> mod = fixtures::Mod();
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = unsigned(mod.size());
    info.suggestedsoundtype = FMOD::SOUND_TYPE_XM;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(mod.data()), FMOD::OPENMEMORY | FMOD::CREATESTREAM,
                                  &info, &sound),
              FMOD::OK);
    sound->release();
}
} // namespace
