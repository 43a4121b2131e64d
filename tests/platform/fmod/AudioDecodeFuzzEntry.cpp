/*
 * Takes the first byte of the input as a set of options and the rest as a sound file. The bytes go
 * through type detection and the MPEG start search, then are opened as a stream, as a sample where
 * allowed, and as raw PCM. Each sound that opens is handed to PlayDecoded, which seeks, reverses
 * and loops it, and is released before the next one. The system lives for one call, and refused
 * opens are skipped.
 */
#include "AudioDecodeFuzzEntry.h"
#include "platform/fmod/Fmod.h"
#include "platform/fmod/FmodDecode.h"
#include "platform/fmod/FmodTesting.h"

namespace
{
FMOD::System* DecodeKit()
{
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_NOSOUND, nullptr);
    FMOD::System* made = nullptr;
    FMOD::System_Create(&made);
    made->setDSPBufferSize(64, 2);
    made->init(4, 0, nullptr);
    FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    return made;
}

void PlayDecoded(FMOD::System* system, FMOD::Sound* sound)
{
    unsigned length = 0;
    sound->getLength(&length, FMOD::TIMEUNIT_PCM);
    int count = 0;
    sound->getNumSubSounds(&count);
    FMOD::Sound* playable = sound;
    // A sound with sub-sounds is played through its first one; the length used below is still that
    // of the outer sound.
    if (count > 0 && sound->getSubSound(0, &playable) != FMOD::OK)
        return;
    FMOD::Channel* channel = nullptr;
    if (system->playSound(FMOD::CHANNEL_FREE, playable, false, &channel) != FMOD::OK)
        return;
    FMOD::Testing::Pump(system, 300, nullptr);
    channel->setPosition(length / 2, FMOD::TIMEUNIT_PCM);
    FMOD::Testing::Pump(system, 200, nullptr);
    // Backwards, then bouncing in a loop over the first half: streams fill
    // their rings from the back then.
    float frequency = 0.0f;
    // Read before the sign is flipped, since the same value restores forward play further down.
    channel->getFrequency(&frequency);
    channel->setFrequency(-frequency);
    FMOD::Testing::Pump(system, 200, nullptr);
    // The loop runs from a quarter to half of the length: 250 to 500 for 1000 PCM frames. Very
    // short sounds round down, so both points can be 0.
    playable->setLoopPoints(length / 4, FMOD::TIMEUNIT_PCM, length / 2, FMOD::TIMEUNIT_PCM);
    channel->setMode(FMOD::LOOP_BIDI);
    FMOD::Testing::Pump(system, 200, nullptr);
    channel->setFrequency(frequency);
    FMOD::Testing::Pump(system, 200, nullptr);
    channel->stop();
}
} // namespace

int AudioDecodeFuzzOne(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Bit 0 turns on the MPEG search, bits 1 to 3 pick the suggested type, bit 4 sets the tag and
    // timing flags, and bit 5 leaves out the sample pass. The raw pass reuses the upper bits. With
    // 0x11 the search and bit 4 flags are on and the suggested type is index 0, unknown.
    const uint8_t selector = data[0];
    ++data;
    --size;
    FMOD::kit::DetectSoundType(data, size, (selector & 1) != 0);
    FMOD::kit::FindMpegStart(data, size, true);
    // Detection and the start search have run on the empty rest by now; opening is skipped for it.
    if (size == 0)
        return 0;
    static const FMOD::SOUND_TYPE kTypes[] = {FMOD::SOUND_TYPE_UNKNOWN, FMOD::SOUND_TYPE_WAV, FMOD::SOUND_TYPE_MPEG,
                                              FMOD::SOUND_TYPE_MOD,     FMOD::SOUND_TYPE_XM,  FMOD::SOUND_TYPE_S3M,
                                              FMOD::SOUND_TYPE_IT,      FMOD::SOUND_TYPE_FSB};
    FMOD::System* system = DecodeKit();
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.length = unsigned(size);
    info.suggestedsoundtype = kTypes[(selector >> 1) & 7];
    const FMOD::MODE flags = ((selector & 1) != 0 ? FMOD::MODE(FMOD::MPEGSEARCH) : 0u) |
                             ((selector & 0x10) != 0 ? FMOD::MODE(FMOD::IGNORETAGS | FMOD::ACCURATETIME) : 0u);
    // Samples of a tracker module may play for minutes: the stream plays a few blocks of anything.
    const FMOD::SOUND_TYPE detected = FMOD::kit::DetectSoundType(data, size, false);
    const bool tracker = detected == FMOD::SOUND_TYPE_IT || detected == FMOD::SOUND_TYPE_MOD ||
                         detected == FMOD::SOUND_TYPE_S3M || detected == FMOD::SOUND_TYPE_XM ||
                         info.suggestedsoundtype == FMOD::SOUND_TYPE_MOD;
    for (FMOD::MODE mode : {FMOD::CREATESTREAM, FMOD::CREATESAMPLE})
    {
        if (mode == FMOD::CREATESAMPLE && (tracker || (selector & 0x20) != 0))
            continue;
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(data), FMOD::OPENMEMORY | FMOD::_2D | mode | flags, &info,
                                &sound) != FMOD::OK)
            continue;
        PlayDecoded(system, sound);
        sound->release();
    }
    // The same bytes as raw PCM of a shape the selector gives.
    FMOD::CREATESOUNDEXINFO raw = info;
    // The top two bits give 1 to 4 channels.
    raw.numchannels = 1 + (selector >> 6);
    raw.defaultfrequency = 22050;
    // The remainder keeps the format value within 1 to 5: selector 0x11 gives 1 % 5 + 1 = 2.
    raw.format = FMOD::SOUND_FORMAT((selector >> 4) % 5 + 1);
    FMOD::Sound* sound = nullptr;
    if (system->createSound(reinterpret_cast<const char*>(data), FMOD::OPENMEMORY | FMOD::OPENRAW | FMOD::_2D, &raw,
                            &sound) == FMOD::OK)
    {
        PlayDecoded(system, sound);
        sound->release();
    }
    system->release();
    return 0;
}
