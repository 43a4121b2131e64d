// Clips opening their data: the kit mode and sound flags from the clip's
// settings, loading and unloading at run time, the start delay of a channel,
// and a clip heard in the WAV output at its scheduled frame.
#include "SoundLayerSupport.h"
#include "files/FileSystem.h"
#include "tests/support/SoundFile.h"
#include <cmath>
#include <cstring>

using namespace audiotest;

namespace
{
class AudioClipSoundTest : public SoundLayerTest
{
};

TEST_F(AudioClipSoundTest, TheOpenModeFollowsTheClipSettings)
{
    const FMOD::MODE kBase = FMOD::SOFTWARE | FMOD::_3D | FMOD::LOOP_NORMAL;
    const FMOD::MODE kHardwareBase = FMOD::HARDWARE | FMOD::_3D | FMOD::LOOP_NORMAL;
    struct Case
    {
        const char* name;
        int channels, loadType, compression;
        bool tracker, background;
        FMOD::MODE mode;
        uint32_t flags;
        bool trackerError;
    } cases[] = {
        {"six channels compressed: a stream", 6, 1, 1, false, false, FMOD::CREATESTREAM | kBase, 2, false},
        {"six channels uncompressed: a compressed sample", 6, 1, 0, false, false, FMOD::CREATECOMPRESSEDSAMPLE | kBase, 0, false},
        {"decoded when loaded", 1, 0, 1, false, false, FMOD::CREATESAMPLE | kBase, 0, false},
        {"streamed", 1, 2, 1, false, false, FMOD::CREATESTREAM | kBase, 2, false},
        {"format 4 decodes in hardware", 1, 0, 4, false, false, FMOD::CREATESAMPLE | kHardwareBase, 0, false},
        {"format 5 decodes in hardware", 2, 1, 5, false, false, FMOD::CREATECOMPRESSEDSAMPLE | kHardwareBase, 0, false},
        {"tracker, compressed", 1, 1, 0, true, false, FMOD::ACCURATETIME | FMOD::CREATECOMPRESSEDSAMPLE | kBase, 2, false},
        {"tracker in the background blocks", 1, 1, 0, true, true, FMOD::ACCURATETIME | FMOD::CREATECOMPRESSEDSAMPLE | kBase, 2, true},
        {"background", 1, 0, 0, false, true, FMOD::NONBLOCKING | FMOD::CREATESAMPLE | kBase, 0, false},
    };
    for (const Case& c : cases)
    {
        AudioClip* clip = ToneClip(0.1f, c.loadType, c.background);
        clip->m_Channels = c.channels;
        clip->m_CompressionFormat = c.compression;
        clip->m_IsTrackerFormat = c.tracker;
        scenetest::ClearLog();
        ASSERT_TRUE(clip->CreateSound()) << c.name;
        EXPECT_EQ(clip->m_Sound->GetMode(), c.mode) << c.name;
        EXPECT_EQ(clip->m_Sound->GetFlags(), c.flags) << c.name;
        EXPECT_EQ(scenetest::CountLog("At present background loading of tracked music files is not supported and "
                                      "will therefore block the system. Consider changing the load type of the "
                                      "AudioClip such that it is loaded when the scene is initialized."),
                  c.trackerError ? 1 : 0)
            << c.name;
        if ((c.mode & FMOD::NONBLOCKING) != 0)
        {
            EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoadingContainer) << c.name;
            WaitForKit(clip->m_Sound);
            Frame(0.0);
        }
        EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded) << c.name;
    }
}

// Sample counts come from the stored length and rate.
TEST_F(AudioClipSoundTest, SampleCountsComeFromLengthAndRate)
{
    AudioClip* clip = MakeClip(1.5f);
    EXPECT_EQ(clip->GetSampleCount(), 66150u);
    clip->m_Frequency = 0;
    EXPECT_EQ(clip->GetSampleCount(), 0u);
}

// Loading at run time is for clips that do not preload, once; unloading is
// for those loaded so. Leaving play mode unloads what was loaded at run time.
TEST_F(AudioClipSoundTest, OnlyClipsThatDoNotPreloadLoadAndUnloadAtRunTime)
{
    AudioClip* preloading = ToneClip(0.1f);
    EXPECT_FALSE(preloading->LoadAudioData());
    scenetest::ClearLog();
    EXPECT_FALSE(preloading->UnloadAudioData());
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Currently only clips that are not pre-loaded can be unloaded via UnloadAudioData().");
    EXPECT_EQ(log[0].instanceID, preloading->GetInstanceID());

    AudioClip* onDemand = ToneClip(0.1f);
    onDemand->m_PreloadAudioData = false;
    EXPECT_TRUE(onDemand->CreateChannel(false, 0).IsNull()) << "nothing is opened before it is loaded";
    EXPECT_FALSE(onDemand->UnloadAudioData());
    EXPECT_TRUE(onDemand->LoadAudioData());
    EXPECT_FALSE(onDemand->LoadAudioData());
    EXPECT_TRUE(Sounds().IsModifiedClip(onDemand));
    EXPECT_EQ(onDemand->GetLoadState(), SoundHandle::kLoadStateLoaded);
    SoundHandle handle = onDemand->m_Sound;
    Sounds().OnExitPlayMode();
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(onDemand->m_LoadedOnDemand);
    EXPECT_FALSE(Sounds().IsModifiedClip(onDemand));
}

// A channel asked for at start time 0 starts when it is unpaused; another
// start time becomes its DSP-clock start.
TEST_F(AudioClipSoundTest, OnlyANonZeroStartTimeDelaysTheChannel)
{
    AudioClip* clip = ToneClip(1.0f);
    for (uint64_t start : {uint64_t(0), (uint64_t(3) << 32) | 5u})
    {
        SoundChannel channel = clip->CreateChannel(true, start);
        ASSERT_NE(channel->GetFMODChannel(), nullptr);
        unsigned hi = 9, lo = 9;
        channel->GetFMODChannel()->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        EXPECT_EQ(hi, unsigned(start >> 32));
        EXPECT_EQ(lo, unsigned(start));
    }
}

// With the WAV output, a clip played on a source half a second into the kit's
// clock is heard from that frame on, and not before.
class AudioClipWavTest : public SoundLayerTest
{
protected:
    void SetUp() override
    {
        m_Wav = m_Folder / "out.wav";
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, m_Wav.c_str());
        SoundLayerTest::SetUp();
    }
    void TearDown() override
    {
        SoundLayerTest::TearDown();
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    }
    TempFolder m_Folder;
    std::string m_Wav;
};

TEST_F(AudioClipWavTest, AClipIsHeardFromItsScheduledFrame)
{
    const int rate = m_Audio->GetSampleRate();
    ASSERT_GT(rate, 0);
    const uint64_t start = m_Audio->GetDSPClock();
    AudioClip* clip = ToneClip(1.0f);
    GiveClipResource(*clip, "loud.wav", MakeToneWav(44100, 44100, 0.5f));
    AudioSource* source = MakeSource(clip);
    source->SetSpatialBlend(0.0f);
    source->Play(-0.5);
    for (int i = 0; i < 10; ++i)
        Frame(0.1);
    m_Audio->CloseFMOD();

    // The output file, read back as 16-bit PCM.
    const SoundFile file = ReadSoundFile(m_Wav);
    ASSERT_TRUE(file.opened) << file.error;
    ASSERT_EQ(file.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    const int channels = file.channels;
    ASSERT_GT(channels, 0);
    const size_t frames = size_t(file.frames);
    size_t first = frames;
    for (size_t f = 0; f < frames && first == frames; ++f)
        for (int c = 0; c < channels; ++c)
            if (std::fabs(file.samples[f * size_t(channels) + size_t(c)]) > 1e-4f)
            {
                first = f;
                break;
            }
    ASSERT_LT(first, frames) << "the clip was heard";
    const size_t scheduled = size_t(start) + size_t(rate / 2);
    EXPECT_GE(first, scheduled);
    EXPECT_LE(first, scheduled + 4);
}
} // namespace
