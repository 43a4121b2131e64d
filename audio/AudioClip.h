#pragma once
#include "audio/SampleClip.h"
#include "audio/sound/SoundChannel.h"
#include "core/memory/DynamicArray.h"
#include "serialize/StoredValueChecks.h"

class WWW;

// The record of a clip made from a web request: the audio type (the kit's
// sound types), the request it reads, and how its sound is made from it.
struct AudioClipStreamData
{
    int audioType = 0;
    int soundFormat = 0;
    dynamic_array<uint8_t> queue{kMemAudioData};
    WWW* request = nullptr;
    bool externalData = false;
    bool stream = false;
    bool compressed = false;
};

// One piece of sound: its length, rate and format, where its data lies, and
// the kit sound opened from it through the sound manager (chosen from its
// load type, compression format and tracker flag). Sources ask it for
// channels. A clip made from a web request reads the downloaded bytes.
class AudioClip : public SampleClip
{
    QUARN_DECLARE_OBJECT(AudioClip, SampleClip)
public:
    AudioClip(MemLabelIdentifier label, ObjectCreationMode mode) : SampleClip(label, mode) {}
    ~AudioClip() override;

    static void InitializeClass() {}
    static void CleanupClass() {}

    // Releases the sound, lets go of the web request, leaves the list of
    // clips loaded at run time.
    void ReleaseBeforeDelete() override;
    // Opens the sound unless bit 0x20 of the mode is set.
    void AfterLoad(int loadMode) override;

    // Length in sample frames: (uint32)(length x frequency) in single
    // precision; for a web clip the kit sound's length.
    uint32_t GetSampleCount() const;
    float GetLengthSeconds() const;
    uint32_t GetFrequency() const;
    int GetCompressionFormat() const { return m_CompressionFormat; }

    // Loads the data of a clip that does not preload; false when it preloads
    // or was loaded on demand already.
    bool LoadAudioData();
    // Unloads data loaded on demand.
    bool UnloadAudioData();
    // A channel of the clip, paused or not, starting at the DSP clock when
    // startTime is not 0; null with audio disabled or when nothing could be
    // opened or played.
    SoundChannel CreateChannel(bool paused, uint64_t startTime);
    // Replaces the sound: true when m_Sound refers to a record afterwards.
    bool CreateSound();
    // Opens m_Resource through the sound manager in the mode the clip's
    // settings ask for.
    void OpenResource();
    void ReloadFromDisk();

    // Web requests: the record of a clip made from one (null otherwise).
    AudioClipStreamData* GetStreamData() const { return m_StreamData; }
    bool AttachWebRequest(WWW* request, bool stream, bool compressed, int audioType);

    // The 13 stored fields (see the .cpp).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    friend AudioClip* CreateAudioClipFromWebRequest(WWW*, bool, bool, int);
    SoundHandle CreateWebSound();
    void DetachWebRequest();

    AudioClipStreamData* m_StreamData = nullptr;
};

// The kit's user file callbacks of web clips: open answers the estimated
// total (received / progress), reads return what has arrived.
namespace audioclipweb
{
FMOD::FILE_OPENCALLBACK OpenCallback();
FMOD::FILE_CLOSECALLBACK CloseCallback();
FMOD::FILE_READCALLBACK ReadCallback();
FMOD::FILE_SEEKCALLBACK SeekCallback();
} // namespace audioclipweb

// A clip whose sound reads the request's bytes, or null (the message names
// why): the audio module's CreateClipFromWebRequest.
AudioClip* CreateAudioClipFromWebRequest(WWW* request, bool stream, bool compressed, int audioType);

// The largest sample rate and length (seconds, a day) a stored clip holds.
constexpr int kMaxStoredSampleRate = 768000;
constexpr float kMaxStoredClipLength = 86400.0f;

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_LoadType, "m_LoadType");
    // Decode on load, compressed in memory, streamed; another stored value
    // would leave the clip without a sound: it reads as decode on load.
    CheckStoredEnumeration(transfer, m_LoadType, "m_LoadType", 0, 2, 0);
    transfer.Transfer(m_Channels, "m_Channels");
    transfer.Transfer(m_Frequency, "m_Frequency");
    transfer.Transfer(m_BitsPerSample, "m_BitsPerSample");
    transfer.Transfer(m_Length, "m_Length");
    // A sample rate of none (or past any device's) and a length that is no
    // time set how long the clip's voices play: each is damage and reads
    // as a usable value (the sound's own, once it opens).
    CheckStoredEnumeration(transfer, m_Frequency, "m_Frequency", 1, kMaxStoredSampleRate, 44100);
    if (transfer.IsReading() && !(m_Length >= 0.0f && m_Length <= kMaxStoredClipLength))
    {
        ReportDamagedStoredValue(transfer, "m_Length", DescribeDamagedFloat(m_Length, 0.0f));
        m_Length = 0.0f;
    }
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
