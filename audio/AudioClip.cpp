#include "audio/AudioClip.h"
#include "audio/AudioManager.h"
#include "platform/fmod/Fmod.h"

// Stored form after the NamedObject part ("m_Name"), for every back end:
// "m_LoadType", "m_Channels", "m_Frequency", "m_BitsPerSample" (ints),
// "m_Length" (float), "m_IsTrackerFormat" (bool, align), "m_SubsoundIndex"
// (int), "m_PreloadAudioData", "m_LoadInBackground", "m_Legacy3D" (bools,
// align), "m_Resource" (StreamedResource), "m_CompressionFormat" (int). No
// meta flags, no version.
QUARN_IMPLEMENT_OBJECT_TRANSFERS(AudioClip)

uint32_t AudioClip::GetSampleCount() const
{
    const float samples = m_Length * float(m_Frequency);
    // Lengths that do not fit (negative, NaN, past 32 bits) count no samples.
    if (!(samples >= 0.0f) || samples >= 4294967296.0f)
        return 0;
    return uint32_t(samples);
}

FMOD::Channel* AudioClip::CreateChannel(bool paused, uint64_t startClock)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    FMOD::Channel* channel = nullptr;
    const double length = m_Length >= 0.0f ? double(m_Length) : 0.0;
    const float frequency = m_Frequency > 0 ? float(m_Frequency) : 0.0f;
    if (manager->GetFMODSystem()->playSilence(length, frequency, nullptr, paused, &channel) != FMOD::OK)
        return nullptr;
    if (startClock != 0)
        CheckKitResult(channel->setDelay(FMOD::DELAYTYPE_DSPCLOCK_START, uint32_t(startClock >> 32), uint32_t(startClock)),
                       "Runtime/Audio/AudioClip", __LINE__,
                       "channel->setDelay (FMOD_DELAYTYPE_DSPCLOCK_START, Quarn_HiWord(startTime), "
                       "Quarn_LoWord(startTime))");
    return channel;
}
