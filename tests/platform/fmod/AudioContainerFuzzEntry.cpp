/*
 * Hands one byte buffer to the sound-bank parser, then opens it from memory twice, as samples and
 * as a stream, on a system made and released within the same call. Whatever opens goes to PlayAll,
 * which plays the sub-sounds one after another. Refused opens and plays are skipped, so bad input
 * ends in 0 as well.
 */
#include "AudioContainerFuzzEntry.h"
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodSoundBank.h"
#include "platform/fmod/FmodTesting.h"
#include <vector>

namespace
{
// A kit of its own for each input, so that nothing outlives it.
FMOD::System* Kit()
{
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
    FMOD::System* made = nullptr;
    FMOD::System_Create(&made);
    made->setDSPBufferSize(64, 2);
    made->init(4, 0, nullptr);
    // The output choice is set without naming a system, so it is put back here for whatever is
    // created later.
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    return made;
}

void PlayAll(FMOD::System* system, FMOD::Sound* bank)
{
    int count = 0;
    bank->getNumSubSounds(&count);
    // Plays at most four sub-sounds, however many the header claims.
    for (int i = 0; i < count && i < 4; ++i)
    {
        FMOD::Sound* sub = nullptr;
        if (bank->getSubSound(i, &sub) != FMOD::OK)
            continue;
        unsigned length = 0;
        sub->getLength(&length, FMOD::TIMEUNIT_MS);
        FMOD::Channel* channel = nullptr;
        if (system->playSound(FMOD::CHANNEL_FREE, sub, false, &channel) != FMOD::OK)
            continue;
        channel->setFrequency(70000.0f);
        channel->setMode(FMOD::LOOP_NORMAL);
        FMOD::Testing::Pump(system, 200, nullptr);
        channel->stop();
    }
}
} // namespace

int AudioContainerFuzzOne(const uint8_t* data, size_t size)
{
    std::vector<FMOD::SoundBankEntry> entries;
    FMOD::ParseSoundBank(data, size, &entries);
    // The parser has already seen the empty input; just opening and playing are left out for it.
    if (size == 0)
        return 0;
    FMOD::System* system = Kit();
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = size;
    for (FMOD::MODE mode : {FMOD::CREATESAMPLE, FMOD::CREATESTREAM})
    {
        FMOD::Sound* bank = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data), FMOD::OPENMEMORY | mode, &info, &bank) != FMOD::OK)
            continue;
        PlayAll(system, bank);
        bank->release();
    }
    system->release();
    return 0;
}
