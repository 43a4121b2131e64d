// The sound manager: records of opened sounds, their load states, sharing,
// the clone ring, waiting channels, disposal and freeing, and the two fatal
// guards (the main-thread check and the loop watchdog).
#include "SoundLayerSupport.h"
#include "core/log/LogOutput.h"
#include "core/utility/GlobalCallbacks.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/StoredValueChecks.h"
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include <sys/stat.h>

using namespace audiotest;

namespace
{
// In a death test's child: the log and the console go to standard error,
// where the test reads them.
void LogToStandardError()
{
    SetLogMessageCallback([](const char* message, const char*, LogType) { std::fprintf(stderr, "%s\n", message); }, true);
    SetConsoleOutputHook([](int, const char* format, va_list args) { return std::vfprintf(stderr, format, args); });
}

class SoundManagerTest : public SoundLayerTest
{
protected:
    const FMOD::MODE kSample = FMOD::SOFTWARE | FMOD::_3D | FMOD::LOOP_NORMAL | FMOD::CREATESAMPLE;
};

// A non-blocking open becomes loaded by polls: a sound without sub-sounds in
// one (the container is the sound), our container with two sub-sounds in two
// (container, then the chosen sub-sound). The resources are ranges of one
// file behind some leading bytes. A blocking open is loaded when it returns.
TEST_F(SoundManagerTest, OpensLoadByPollsThroughResourceRanges)
{
    const std::vector<StreamedResource> ranges =
        WriteDataFile("ranges.bin", {MakeToneWav(22050, 2205), MakeSoundBank({8000, 16000}, 800)}, 100);
    ASSERT_EQ(ranges[0].m_Offset, 100u);

    SoundHandle wav = Sounds().GetHandle(ranges[0], 0, kSample | FMOD::NONBLOCKING, 0, PPtr<SampleClip>(), false);
    ASSERT_FALSE(wav.IsNull());
    EXPECT_EQ(wav.GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    EXPECT_EQ(wav.GetLengthMS(), 0.0f) << "nothing to measure before it is loaded";
    EXPECT_EQ(Sounds().GetLoadingSoundCount(), 1);
    WaitForKit(wav);
    wav->UpdateLoadState();
    EXPECT_EQ(wav.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(wav->GetFMODContainer(), nullptr);
    EXPECT_NE(wav->GetFMODSound(), nullptr);
    EXPECT_EQ(wav.GetLengthPCM(), 2205u);
    EXPECT_EQ(wav.GetLengthMS(), 100.0f);
    EXPECT_EQ(wav.GetFrequency(), 22050.0f);

    SoundHandle bank = Sounds().GetHandle(ranges[1], 1, kSample | FMOD::NONBLOCKING, 0, PPtr<SampleClip>(), false);
    WaitForKit(bank);
    bank->UpdateLoadState();
    EXPECT_EQ(bank.GetLoadState(), SoundHandle::kLoadStateLoadingSubSound);
    bank->UpdateLoadState();
    EXPECT_EQ(bank.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(bank->GetFMODContainer(), nullptr);
    EXPECT_EQ(bank.GetFrequency(), 16000.0f) << "sub-sound 1";

    // The update moves loaded records out of the loading list.
    Frame(0.0);
    EXPECT_EQ(Sounds().GetLoadingSoundCount(), 0);

    SoundHandle blocking = Sounds().GetHandle(ranges[1], 0, kSample, 0, PPtr<SampleClip>(), false);
    EXPECT_EQ(blocking.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(blocking.GetFrequency(), 8000.0f);
}

// The first open suggests our container type; an unsupported-format answer
// opens again without the suggestion. A resource that cannot be opened gives
// the null handle and the message.
TEST_F(SoundManagerTest, AnUnsupportedFormatRetriesAndAFailedOpenGivesNothing)
{
    const StreamedResource tone = ToneResource("retry.wav", 44100, 441);
    FMOD::Testing::FailCalls("System::createSound", FMOD::ERR_FORMAT, 1);
    SoundHandle retried = Sounds().GetHandle(tone, 0, kSample, 0, PPtr<SampleClip>(), false);
    EXPECT_EQ(retried.GetLoadState(), SoundHandle::kLoadStateLoaded);

    scenetest::ClearLog();
    StreamedResource missing = tone;
    missing.m_Source = "ClipSounds/missing.wav";
    EXPECT_TRUE(Sounds().GetHandle(missing, 0, kSample, 0, PPtr<SampleClip>(), false).IsNull());
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message,
              "Error: Cannot create FMOD::Sound instance for resource ClipSounds/missing.wav, (The file was not found.)");
    EXPECT_EQ(Sounds().GetSoundCount(), 1);
}

// A resource file that gives no sound is damaged data: a file too short for
// the range the clip names, or a FIFO in its place (refused at once, never
// waited on). Each is named once, with the kit's reason, and noted as damage
// that says what is wrong with it; later opens of the same file fail quietly.
TEST_F(SoundManagerTest, AResourceFileThatGivesNoSoundIsNamedOnceAndNotedAsDamage)
{
    StreamedResource cut = ToneResource("cut.wav", 44100, 441);
    const uint64_t size = cut.m_Size;
    cut.m_Size += 1000;
    const std::string fifoName = std::string(kClipSoundFolder) + "/fifo.wav";
    const std::filesystem::path fifoPath = std::filesystem::path(EnsureClipDataFolder()) / fifoName;
    std::filesystem::remove(fifoPath);
    ASSERT_EQ(mkfifo(fifoPath.c_str(), 0644), 0);
    StreamedResource fifo;
    fifo.m_Source = fifoName;
    fifo.m_Size = 4096;
    struct Case
    {
        StreamedResource resource;
        std::string fault;
    };
    const std::vector<Case> cases = {
        {cut, "the file '" + cut.m_Source + "' is too short for the sound it should hold (" + std::to_string(size) +
                  " bytes, the sound ends at byte " + std::to_string(cut.m_Size) + ")"},
        {fifo, "the file '" + fifoName + "' cannot be read as sound: a FIFO, not a file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resource.m_Source);
        ResetDataFaults();
        scenetest::ClearLog();
        for (int attempt = 0; attempt < 3; ++attempt)
            EXPECT_TRUE(Sounds().GetHandle(c.resource, 0, kSample, 0, PPtr<SampleClip>(), false).IsNull());
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message.rfind("Error: Cannot create FMOD::Sound instance for resource " + c.resource.m_Source, 0),
                  0u)
            << log[0].message;
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), c.fault);
    }
    ResetDataFaults();
    std::filesystem::remove(fifoPath);
}

// A clip of a data file whose stored range names no sound of its resource
// file (an offset moved off the sound's first byte) is named with its file,
// object and field, beside the resource file.
TEST_F(SoundManagerTest, AClipWhoseRangeNamesNoSoundIsNamedWithItsField)
{
    StreamedResource moved = ToneResource("moved.wav", 44100, 441);
    moved.m_Offset += 1;
    moved.m_Size -= 1;
    AudioClip* clip = ToneClip(0.5f);
    const std::vector<uint8_t> bytes(16, 0);
    SingleBlockCacheReader source(bytes.data(), bytes.size(), "sharedassets1.assets", true);
    RememberStoredPlace(clip->GetInstanceID(), &source);
    ResetDataFaults();
    scenetest::ClearLog();
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_TRUE(Sounds().GetHandle(moved, 0, kSample, 0, PPtr<SampleClip>(clip), false).IsNull());
    EXPECT_EQ(GetDataFaultCount(), 2u);
    EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field m_Resource, its m_Offset " +
                                            std::to_string(moved.m_Offset) + " and m_Size " + std::to_string(moved.m_Size) +
                                            " name no sound of the file '" + moved.m_Source + "' (",
                                        0),
              0u)
        << GetFirstDataFault();
    scenetest::ClearLog();
    ResetDataFaults();
    ForgetStoredPlace(clip->GetInstanceID());
}

// A WAVE header whose format size, channels, sample rate or bits per sample
// no sound has is damaged data: the resource file is named once with the
// header's field, its value and range, and noted as damage; the sound is
// not opened. Values at the bounds open.
TEST_F(SoundManagerTest, AWaveHeaderWithAFieldNoSoundHasIsNamedWithTheField)
{
    struct Case
    {
        size_t offset;  // in the WAVE file
        size_t size;
        uint32_t value;
        const char* fault;  // null: opens
    };
    const size_t kFormatSize = 16, kChannels = 22, kSampleRate = 24, kBits = 34;
    const Case cases[] = {
        {kFormatSize, 4, 0, "fmt size 0 (an even number of bytes from 16 to 64)"},
        {kFormatSize, 4, 0xFFFFFFFFu, "fmt size 4294967295 (an even number of bytes from 16 to 64)"},
        {kFormatSize, 4, 17, "fmt size 17 (an even number of bytes from 16 to 64)"},
        {kChannels, 2, 0, "channels 0 (1 to 8)"},
        {kChannels, 2, 9, "channels 9 (1 to 8)"},
        {kSampleRate, 4, 1, "sample rate 1 (8000 to 192000 Hz)"},
        {kSampleRate, 4, 7999, "sample rate 7999 (8000 to 192000 Hz)"},
        {kSampleRate, 4, 192001, "sample rate 192001 (8000 to 192000 Hz)"},
        {kBits, 2, 0, "bits per sample 0 (4, 8, 16, 24, 32 or 64)"},
        {kBits, 2, 12, "bits per sample 12 (4, 8, 16, 24, 32 or 64)"},
        {kSampleRate, 4, 8000, nullptr},
        {kSampleRate, 4, 192000, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fault != nullptr ? c.fault : "opens");
        std::vector<uint8_t> wav = MakeToneWav(44100, 441);
        for (size_t i = 0; i < c.size; ++i)
            wav[c.offset + i] = uint8_t(c.value >> (8 * i));
        const std::string name = "header" + std::to_string(&c - cases) + ".wav";
        const StreamedResource resource = WriteDataFile(name, {wav}, 100)[0];
        ResetDataFaults();
        scenetest::ClearLog();
        if (c.fault == nullptr)
        {
            EXPECT_FALSE(Sounds().GetHandle(resource, 0, kSample, 0, PPtr<SampleClip>(), false).IsNull());
            EXPECT_EQ(GetDataFaultCount(), 0u);
            continue;
        }
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_TRUE(Sounds().GetHandle(resource, 0, kSample, 0, PPtr<SampleClip>(), false).IsNull());
        const std::string what = "has a damaged WAVE header in the sound at byte 100: " + std::string(c.fault);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message,
                  "Error: Cannot create FMOD::Sound instance for resource " + resource.m_Source + ", (the file " + what + ")");
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault(), "the file '" + resource.m_Source + "' " + what);
    }
    ResetDataFaults();
}

// An equal request finds a shareable record again; without the flag, with
// another mode or with forceNew a new record is opened.
TEST_F(SoundManagerTest, OnlyShareableRecordsAreHandedOutAgain)
{
    const StreamedResource tone = ToneResource("share.wav", 44100, 441);
    SoundHandle shared = Sounds().GetHandle(tone, 0, kSample, kSoundFlagShareable, PPtr<SampleClip>(), false);
    EXPECT_EQ(Sounds().GetHandle(tone, 0, kSample, kSoundFlagShareable, PPtr<SampleClip>(), false).GetTarget(),
              shared.GetTarget());
    EXPECT_NE(Sounds().GetHandle(tone, 0, kSample, kSoundFlagShareable, PPtr<SampleClip>(), true).GetTarget(),
              shared.GetTarget());
    EXPECT_NE(Sounds().GetHandle(tone, 0, kSample | FMOD::CREATESTREAM, kSoundFlagShareable, PPtr<SampleClip>(), false)
                  .GetTarget(),
              shared.GetTarget());
    const StreamedResource other = ToneResource("own.wav", 44100, 441);
    SoundHandle own = Sounds().GetHandle(other, 0, kSample, 0, PPtr<SampleClip>(), false);
    EXPECT_NE(Sounds().GetHandle(other, 0, kSample, 0, PPtr<SampleClip>(), false).GetTarget(), own.GetTarget());
}

// A streamed clip played while its first channel plays opens a second record
// in the clip's clone ring and the clip's handle names the newest; unloading
// the clip disposes both, every handle reaches nothing and the channels stop.
TEST_F(SoundManagerTest, StreamsPlayedAgainCloneAndUnloadingDisposesTheRing)
{
    AudioClip* clip = ToneClip(1.0f, 2);
    clip->m_PreloadAudioData = false;
    ASSERT_TRUE(clip->LoadAudioData());
    SoundHandle first = clip->m_Sound;
    ASSERT_EQ(first.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(first->GetFlags(), uint32_t(kSoundFlagInstancePerChannel));
    SoundChannel one = clip->CreateChannel(false, 0);
    SoundChannel two = clip->CreateChannel(false, 0);
    ASSERT_FALSE(one.IsNull());
    ASSERT_FALSE(two.IsNull());
    EXPECT_NE(clip->m_Sound.GetTarget(), first.GetTarget());
    EXPECT_EQ(first->GetNextClone(), clip->m_Sound.GetTarget());
    EXPECT_EQ(clip->m_Sound->GetNextClone(), first.GetTarget());
    EXPECT_NE(one->GetFMODChannel(), nullptr);
    EXPECT_NE(two->GetFMODChannel(), nullptr);

    SoundHandle second = clip->m_Sound;
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
    EXPECT_TRUE(one.IsNull()) << "stopped: the end destroyed the record";
    EXPECT_TRUE(two.IsNull());
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 2);
    Frame(0.0);
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0);
    EXPECT_FALSE(Sounds().IsModifiedClip(clip));
}

// Channels asked for while the sound opens wait; in the frame the open ends
// they start in request order, and one stopped while waiting never starts.
// When every waiting channel was stopped the sound is disposed instead.
TEST_F(SoundManagerTest, WaitingChannelsStartInOrderWhenTheLoadEnds)
{
    AudioClip* clip = ToneClip(1.0f, 0, true);
    clip->CreateSound();
    ASSERT_EQ(clip->m_Sound.GetLoadState(), SoundHandle::kLoadStateLoadingContainer);
    SoundChannel first = clip->CreateChannel(true, 0);
    SoundChannel stopped = clip->CreateChannel(true, 0);
    SoundChannel third = clip->CreateChannel(true, 0);
    EXPECT_EQ(clip->m_Sound->GetPendingChannelCount(), 3);
    bool playing = true;
    EXPECT_EQ(first.isPlaying(&playing), FMOD::OK);
    EXPECT_FALSE(playing);
    stopped->Stop();
    EXPECT_FALSE(stopped.IsNull()) << "a waiting record ends when the load does";
    WaitForKit(clip->m_Sound);
    Frame(0.0);
    EXPECT_TRUE(stopped.IsNull());
    ASSERT_FALSE(first.IsNull());
    ASSERT_FALSE(third.IsNull());
    ASSERT_NE(first->GetFMODChannel(), nullptr);
    ASSERT_NE(third->GetFMODChannel(), nullptr);
    int firstIndex = 0, thirdIndex = 0;
    first->GetFMODChannel()->getIndex(&firstIndex);
    third->GetFMODChannel()->getIndex(&thirdIndex);
    EXPECT_LT(firstIndex, thirdIndex);
    EXPECT_EQ(Sounds().GetSoundCount(), 1);

    AudioClip* abandoned = ToneClip(0.5f, 0, true);
    abandoned->CreateSound();
    SoundChannel waiting = abandoned->CreateChannel(true, 0);
    waiting->Stop();
    WaitForKit(abandoned->m_Sound);
    Frame(0.0);
    EXPECT_TRUE(waiting.IsNull());
    EXPECT_TRUE(abandoned->m_Sound.IsNull()) << "disposed, then freed by the same update";
    EXPECT_EQ(Sounds().GetSoundCount(), 1);
}

// A disposed record refuses to play until the update frees it.
TEST_F(SoundManagerTest, ADisposedRecordRefusesToPlay)
{
    AudioClip* clip = ToneClip(0.5f);
    clip->CreateSound();
    Sounds().DisposeSound(clip->m_Sound.GetTarget());
    scenetest::ClearLog();
    EXPECT_TRUE(clip->CreateChannel(false, 0).IsNull());
    EXPECT_EQ(scenetest::CountLog("Error: Trying to play disposed sound!\n"), 1);
    EXPECT_EQ(Sounds().GetChannelCount(), 0);
}

// With every virtual voice in use a start is refused with the warning and a
// null channel; no channel record is left behind.
TEST_F(SoundManagerTest, NoFreeVoiceGivesANullChannelAndNoRecord)
{
    m_Audio->m_VirtualVoiceCount = 2;
    m_Audio->AfterLoad(0);
    AudioClip* clip = ToneClip(1.0f);
    SoundChannel a = clip->CreateChannel(true, 0);
    SoundChannel b = clip->CreateChannel(true, 0);
    ASSERT_FALSE(b.IsNull());
    EXPECT_EQ(Sounds().GetChannelCount(), 2);
    scenetest::ClearLog();
    EXPECT_TRUE(clip->CreateChannel(true, 0).IsNull());
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Ran out of virtual channels. Sound will not be played.");
    EXPECT_EQ(log[0].mode, LogModeWarning);
    EXPECT_EQ(log[0].instanceID, clip->GetInstanceID());
    EXPECT_EQ(Sounds().GetChannelCount(), 2);
    EXPECT_EQ(clip->m_Sound->GetChannelCount(), 2);
}

// The last handle of a loaded sound with no channel disposes the record; the
// next update frees it. A channel keeps the record until its end, which then
// disposes it.
TEST_F(SoundManagerTest, TheLastReferenceDisposesAndTheUpdateFrees)
{
    const StreamedResource tone = ToneResource("last.wav", 44100, 4410);
    SoundHandle handle = Sounds().GetHandle(tone, 0, kSample, 0, PPtr<SampleClip>(), false);
    SoundHandle copy = handle;
    copy.Release();
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0);
    handle.Release();
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 1);
    Frame(0.0);
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0);
    EXPECT_EQ(Sounds().GetSoundCount(), 0);

    handle = Sounds().GetHandle(tone, 0, kSample, 0, PPtr<SampleClip>(), false);
    SoundChannel channel = handle.CreateChannel(false);
    channel.SetLoop(false);
    handle.Release();
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0) << "the channel still refers to it";
    Frame(0.2);
    EXPECT_TRUE(channel.IsNull());
    EXPECT_EQ(Sounds().GetSoundCount(), 0);
    Frame(0.0);
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0);
}

// A record disposed while its open still runs stays polled until the open
// ends and is then freed; shutting down waits for it without the watchdog.
TEST_F(SoundManagerTest, ARecordDisposedWhileOpeningIsFreedOnceItsOpenEnds)
{
    AudioClip* clip = ToneClip(1.0f, 0, true);
    clip->m_PreloadAudioData = false;
    ASSERT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(Sounds().GetLoadingSoundCount(), 1);
    scenetest::ClearLog();
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(scenetest::CountLog("Dynamically unloading a sound that hasn't finished loading yet. If you see this "
                                  "message a lot, some scripts may be doing too many dynamic load/unload operations "
                                  "which will negatively affect performance."),
              1);
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 1);
    Sounds().FlushDisposedSounds();
    EXPECT_EQ(Sounds().GetDisposedSoundCount(), 0);
}

// Clips of compression format 7 loop from sample 2112 to 2112 plus their
// length in samples, on the playable sound.
TEST_F(SoundManagerTest, Format7ClipsLoopAfterTheirEncoderDelay)
{
    for (bool background : {false, true})
    {
        AudioClip* clip = ToneClip(0.5f, 0, background);
        clip->m_CompressionFormat = 7;
        GiveClipResource(*clip, "format7.wav", MakeToneWav(44100, 44100));
        clip->CreateSound();
        WaitForKit(clip->m_Sound);
        Frame(0.0);
        ASSERT_EQ(clip->m_Sound.GetLoadState(), SoundHandle::kLoadStateLoaded) << background;
        unsigned start = 0, end = 0;
        clip->m_Sound->GetFMODSound()->getLoopPoints(&start, FMOD::TIMEUNIT_PCM, &end, FMOD::TIMEUNIT_PCM);
        EXPECT_EQ(start, 2112u) << background;
        EXPECT_EQ(end, 2112u + 22050u) << background;
    }
}

// The manager comes and goes with the kit: it listens for the end of play
// mode while it exists, and closing the kit releases every clip's sound with
// it; a clip opens again on its next channel.
TEST_F(SoundManagerTest, TheManagerLivesWithTheKit)
{
    auto registered = [] {
        int count = 0;
        for (int slot = 0; slot < CallbackArray<GlobalCallback>::kSlotCount; ++slot)
            count += GlobalCallbacks::Get().exitPlayMode.GetSlot(slot) == &SoundManager::OnExitPlayModeStatic;
        return count;
    };
    EXPECT_EQ(registered(), 1);
    AudioClip* clip = ToneClip(0.5f);
    SoundChannel channel = clip->CreateChannel(false, 0);
    SoundHandle before = clip->m_Sound;
    ASSERT_FALSE(before.IsNull());
    m_Audio->CloseFMOD();
    EXPECT_EQ(m_Audio->GetSoundManager(), nullptr);
    EXPECT_EQ(registered(), 0);
    EXPECT_TRUE(before.IsNull());
    EXPECT_TRUE(channel.IsNull());
    EXPECT_TRUE(clip->m_Sound.IsNull());
    ASSERT_TRUE(m_Audio->InitFMOD());
    EXPECT_EQ(registered(), 1);
    EXPECT_FALSE(clip->CreateChannel(false, 0).IsNull());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
}

// Another thread entering the sound layer stops the process after the
// message naming the operation.
TEST_F(SoundManagerTest, OtherThreadsStopTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            LogToStandardError();
            std::thread other([&] { Sounds().Update(); });
            other.join();
        },
        "Function void SoundManager::Update\\(\\) may only be called from main thread!");
}

// A loop still running 15 seconds after its operation began prints and logs
// where it was stuck and ends the process with status 1.
TEST_F(SoundManagerTest, TheWatchdogEndsALoopStuckFor15Seconds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AudioClip* clip = ToneClip(1.0f, 0, true);
    clip->CreateSound();
    ASSERT_EQ(Sounds().GetLoadingSoundCount(), 1);
    static double s_Clock = 0.0;
    SoundManager::SetWatchdogClock([] { return s_Clock += 10.0; });
    EXPECT_EXIT(
        {
            LogToStandardError();
            Sounds().Update();
        },
        testing::ExitedWithCode(1), "Stuck in loop at .*SoundManager.cpp line [0-9]+(.|\n)*Stuck in loop at");
}
} // namespace
