#pragma once
#include "audio/SampleClip.h"

namespace FMOD
{
class Channel;
}

// One piece of sound: its length, rate and format, and where its data lies.
// Channels of a clip play for the clip's length on the kit's clock (the kit's
// no-sound output plays silence of that length); sound data is not opened.
class AudioClip : public SampleClip
{
    QUARN_DECLARE_OBJECT(AudioClip, SampleClip)
public:
    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : SampleClip(label, mode) {}

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Length in sample frames: (uint32)(length x frequency) in single precision.
    uint32_t GetSampleCount() const;
    float GetLengthSeconds() const { return m_Length; }
    uint32_t GetFrequency() const { return uint32_t(m_Frequency); }
    int GetCompressionFormat() const { return m_CompressionFormat; }

    // A channel of the clip, paused or not, starting at the DSP clock when
    // startClock is not 0; null with audio disabled, without a kit, or when
    // the kit has no channel left.
    FMOD::Channel* CreateChannel(bool paused, uint64_t startClock);

    // The 13 stored fields (see the .cpp).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    transfer.Transfer(m_IsTrackerFormat, "m_IsTrackerFormat");
    transfer.Align();
    transfer.Transfer(m_SubsoundIndex, "m_SubsoundIndex");
    transfer.Transfer(m_PreloadAudioData, "m_PreloadAudioData");
    transfer.Transfer(m_LoadInBackground, "m_LoadInBackground");
    transfer.Transfer(m_Legacy3D, "m_Legacy3D");
    transfer.Align();
    transfer.Transfer(m_Resource, "m_Resource");
    transfer.Transfer(m_CompressionFormat, "m_CompressionFormat");
    transfer.Align();
}
