// Closing and starting the kit again: on changed settings, and when the
// output device changes in a way the kit cannot follow.
#include "AudioTestSupport.h"
#include "files/FileSystem.h"
#include "platform/fmod/FmodTesting.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
class AudioKitResetTest : public AudioTest
{
protected:
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        AudioTest::TearDown();
    }
};

// Changing the sample rate and loading the manager again closes the kit and
// starts it again on the same system object at the new rate; clips stored in
// files are read again, playing sources stop, and sources play again on the
// new kit. Nothing is logged.
TEST_F(AudioKitResetTest, ChangedSettingsRestartTheKitAndReloadClips)
{
    CreateFileSystem();
    CreatePersistentManager();
    TempFolder folder;
    const std::string path = folder / "clips.assets";
    {
        AudioClip* written = MakeClip(2.0f);
        written->SetName("stored");
        SerializedFileWriter writer;
        writer.AddObject(*written, 1);
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        Destroy(written);
    }
    AudioClip* stored = static_cast<AudioClip*>(
        PPtr<Object>(GetPersistentManager()->InstanceIDForPathAndLocalID(path.c_str(), 1)).Dereference());
    ASSERT_NE(stored, nullptr);
    stored->m_Length = 5.0f;
    AudioClip* runtime = MakeClip(3.0f);
    runtime->m_Length = 4.0f;
    AudioSource* source = MakeSource(stored);
    source->Play(0.0);
    Frame(0.1);
    ASSERT_TRUE(source->IsPlaying());

    FMOD::System* system = m_Audio->GetFMODSystem();
    scenetest::ClearLog();
    m_Audio->m_SampleRate = 22050;
    m_Audio->AfterLoad(0);
    EXPECT_EQ(m_Audio->GetFMODSystem(), system);
    EXPECT_EQ(m_Audio->GetSampleRate(), 22050);
    EXPECT_EQ(m_Audio->GetActiveSettings()[1], 22050);
    EXPECT_NE(m_Audio->GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_EQ(stored->m_Length, 2.0f) << "read again from its file";
    EXPECT_EQ(runtime->m_Length, 4.0f) << "a clip made at run time has no file";
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Loading again with the same settings restarts nothing.
    source->Play(0.0);
    Frame(0.1);
    EXPECT_TRUE(source->IsPlaying());
    m_Audio->AfterLoad(0);
    EXPECT_TRUE(source->IsPlaying());
    FMOD::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Audio->GetChannelGroup_FX_UseVolume());

    source->Stop(true);
    CleanupPersistentManager();
    DestroySingleObject(stored);
    // The sound manager frees the released sound (and closes its file) at
    // the next update, before the file system goes.
    Frame(0.0);
    DestroyFileSystem();
}

// A device change the kit follows (it selects the new default driver) leaves
// the kit running; one it cannot follow warns with the kit's text and resets
// the kit in the same update, after the kit's own update reported it.
TEST_F(AudioKitResetTest, DeviceChangesResetOnlyWhenTheKitCannotFollow)
{
    AudioSource* source = MakeSource(MakeClip(10.0f));
    source->Play(0.0);
    Frame(0.1);
    ASSERT_TRUE(source->IsPlaying());
    scenetest::ClearLog();
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FALSE(m_Audio->IsResetRequested());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    FMOD::Testing::FailCall("System::setDriver", FMOD::ERR_OUTPUT_INIT);
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    FMOD::Testing::ClearFailures();
    EXPECT_FALSE(m_Audio->IsResetRequested());
    EXPECT_FALSE(source->IsPlaying()) << "the kit was reset";
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "Default audio device was changed, but the audio system failed to initialize it "
                              "(The output could not be started.). Attempting to reset sound system.");
    EXPECT_EQ(log[0].mode & LogModeWarning, LogModeWarning);
    source->Play(0.0);
    Frame(0.1);
    EXPECT_TRUE(source->IsPlaying());

    // Without a driver the change asks nothing of the kit.
    FMOD::Testing::SetDriverCount(m_Audio->GetFMODSystem(), 0);
    FMOD::Testing::FailCall("System::setDriver", FMOD::ERR_OUTPUT_INIT);
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(scenetest::TakeLog().empty());
}
} // namespace
