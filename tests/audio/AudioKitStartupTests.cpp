// The kit's start on the audio manager's load: the settings, the checked
// start-up calls with their messages and fallbacks, the group tree and the
// master unit.
#include "AudioTestSupport.h"
#include "audio/AudioEffectWrapper.h"
#include "core/utility/CommandLine.h"
#include "files/FileAccessor.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "platform/fmod/FmodTesting.h"
#include "scene/GlobalManagerLoading.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/TempFolder.h"
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using namespace audiotest;

namespace
{
std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    if (group == nullptr || group->getName(name, sizeof(name)) != FMOD::OK)
        return "";
    return name;
}

std::string ParentName(FMOD::ChannelGroup* group, FMOD::ChannelGroup* master)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent == master ? "master" : GroupName(parent);
}

class AudioKitStartupTest : public AudioTest
{
protected:
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        AudioTest::TearDown();
    }

    // A new manager in slot 3, set up by the function, loaded.
    AudioManager* Start(const std::function<void(AudioManager&)>& configure = {})
    {
        AudioManager* manager = Produce<AudioManager>();
        if (configure)
            configure(*manager);
        SetManagerInTable(kAudioManagerSlot, manager);
        manager->AfterLoad(0);
        return manager;
    }
};

// A "mainData" written with the file writer: loading it starts the kit with
// the settings clamped into their ranges, the group tree under the master,
// the master unit at the master's head counting the mixed blocks, the volume
// on the two UseVol groups and the 3-D settings; nothing is logged.
class AudioMainDataTest : public scenetest::ManagerTest
{
protected:
    void SetUp() override
    {
        ManagerTest::SetUp();
        Quarn::GameObject::InitializeClass();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        if (AudioManager* loaded = GetAudioManagerPtr())
            DestroySingleObject(loaded);
        CleanupPersistentManager();
        ClearManagerTable();
        DestroyFileSystem();
        ManagerTest::TearDown();
    }
};

TEST_F(AudioMainDataTest, MainDataStartsTheKitWithClampedSettings)
{
    TempFolder folder;
    {
        AudioManager* written = Produce<AudioManager>();
        written->m_Volume = 1.5f;
        written->m_RealVoiceCount = 300;
        written->m_VirtualVoiceCount = 0;
        written->m_SampleRate = 200000;
        written->m_RolloffScale = 2.0f;
        written->m_DopplerFactor = 3.0f;
        SerializedFileWriter writer;
        writer.AddObject(*written, 1);
        ASSERT_TRUE(writer.WriteToFile((folder / "mainData").c_str()));
        Destroy(written);
    }
    ClearManagerTable();
    scenetest::ClearLog();
    ASSERT_EQ(PlayerLoadGlobalManagers((folder / "mainData").c_str()), "");
    // The first scene's integration runs the managers' load step.
    AfterLoadQueue queue(kMemTempAlloc);
    GetPersistentManager()->MoveLoadedObjectsToQueue(queue);
    queue.InsertInstanceIDs();
    RegisterLoadedManagers(queue);
    AudioManager* loaded = GetAudioManagerPtr();
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(loaded->GetInstanceID(), 0) << "read from the file";
    EXPECT_EQ(std::make_tuple(loaded->m_Volume, loaded->m_RealVoiceCount, loaded->m_VirtualVoiceCount,
                              loaded->m_SampleRate),
              std::make_tuple(1.0f, 255, 1, 96000));
    FMOD::System* system = loaded->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    const int* active = loaded->GetActiveSettings();
    EXPECT_EQ(std::vector<int>(active, active + 5), (std::vector<int>{2, 96000, 0, 1, 255}));
    EXPECT_EQ(loaded->GetSampleRate(), 96000);
    EXPECT_EQ(loaded->GetListenerVolume(), 1.0f);

    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    EXPECT_EQ(GroupName(loaded->GetChannelGroup_FX_IgnoreVolume()), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(loaded->GetChannelGroup_FX_UseVolume()), "FX_UseVol");
    EXPECT_EQ(GroupName(loaded->GetChannelGroup_NoFX_IgnoreVolume()), "NoFX_IgnoreVol");
    EXPECT_EQ(GroupName(loaded->GetChannelGroup_NoFX_UseVolume()), "NoFX_UseVol");
    EXPECT_EQ(ParentName(loaded->GetChannelGroup_FX_IgnoreVolume(), master), "master");
    EXPECT_EQ(ParentName(loaded->GetChannelGroup_FX_UseVolume(), master), "FX_IgnoreVol");
    EXPECT_EQ(ParentName(loaded->GetChannelGroup_NoFX_IgnoreVolume(), master), "master");
    EXPECT_EQ(ParentName(loaded->GetChannelGroup_NoFX_UseVolume(), master), "NoFX_IgnoreVol");
    for (FMOD::ChannelGroup* group : {loaded->GetChannelGroup_FX_UseVolume(), loaded->GetChannelGroup_NoFX_UseVolume()})
    {
        float volume = 0.0f;
        group->getVolume(&volume);
        EXPECT_EQ(volume, 1.0f);
    }
    float doppler = 0.0f, distance = 0.0f, rolloff = 0.0f;
    system->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(std::make_tuple(doppler, distance, rolloff), std::make_tuple(3.0f, 1.0f, 2.0f));

    FMOD::DSP* head = nullptr;
    master->getDSPHead(&head);
    char name[32] = {};
    head->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    AudioEffectHostState& host = GetAudioEffectHostState();
    EXPECT_EQ(host.sampleRate.load(), 96000u);
    unsigned block = 0;
    system->getDSPBufferSize(&block, nullptr);
    const uint64_t before = host.dspTick.load();
    ASSERT_EQ(FMOD::Testing::Pump(system, block * 3, nullptr), FMOD::OK);
    EXPECT_EQ(host.dspTick.load(), before + 3 * block);
    // The render settings made from code look for the default spot cookie,
    // which this test's resource file does not hold. The stored settings
    // past their ranges are damage of the file, each named once.
    const std::string file = "The file '" + (folder / "mainData") + "' has in object 1, field ";
    std::vector<std::string> named;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
        if (entry.message != "The resource Soft.psd could not be loaded from the resource file!")
            named.push_back(entry.message);
    EXPECT_EQ(named, (std::vector<std::string>{
                         file + "m_Volume, the value 1.5, which is none of its values 0 to 1: it reads as 1",
                         file + "m_SampleRate, the value 200000, which is none of its values 0 to 96000: it reads as 96000",
                         file + "m_VirtualVoiceCount, the value 0, which is none of its values 1 to 4095: it reads as 1",
                         file + "m_RealVoiceCount, the value 300, which is none of its values 1 to 255: it reads as 255",
                     }));
}

// The master unit's process passes its block through unchanged and adds the
// block's length to the host tick; its definition has only that callback.
TEST_F(AudioKitStartupTest, TheMasterUnitPassesBlocksThroughAndCountsThem)
{
    const AudioEffectDefinition& definition = AudioManager::GetMasterDSPDefinition();
    EXPECT_EQ(definition.structSize, 136u);
    EXPECT_EQ(definition.parameterStructSize, 64u);
    EXPECT_STREQ(definition.name, "MasterDSP");
    EXPECT_EQ(definition.parameterCount, 0u);
    EXPECT_TRUE(definition.create == nullptr && definition.release == nullptr && definition.reset == nullptr &&
                definition.setPosition == nullptr && definition.setFloatParameter == nullptr &&
                definition.getFloatParameter == nullptr && definition.process != nullptr);
    AudioEffectHostState host;
    host.dspTick = 100;
    AudioEffectState state = {};
    state.effectData = &host;
    const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.0f, -1.0f, 0.75f};
    std::vector<float> output(6, 9.0f);
    EXPECT_EQ(definition.process(&state, const_cast<float*>(input.data()), output.data(), 3, 2, 2), 0);
    EXPECT_EQ(output, input);
    EXPECT_EQ(host.dspTick.load(), 103u);
}

// Every checked start-up call that fails logs its message followed by the
// kit's text, keeps both as the last error and leaves no kit.
TEST_F(AudioKitStartupTest, FailedStartupCallsLogTheirMessageAndLeaveNoKit)
{
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"System_Create", "FMOD failed to initialize ... "},
        {"System::getNumDrivers", "FMOD failed to get number of drivers ... "},
        {"System::setOutput", "FMOD failed to initialize nosound device ... "},
        {"System::getDriverCaps", "FMOD failed to get driver capabilities ... "},
        {"System::setSpeakerMode", "FMOD failed to set speaker mode ... "},
        {"System::getDSPBufferSize", "FMOD failed to get DSP Buffer size ... "},
        {"System::setDSPBufferSize", "FMOD failed to set DSP Buffer size ... "},
        {"System::getSoftwareFormat", "FMOD failed to get driver capabilities ... "},
        {"System::setSoftwareFormat", "FMOD failed to get driver capabilities ... "},
        {"System::init", "FMOD failed to initialize ... "},
        {"System::setStreamBufferSize", "FMOD failed to initialize ... "},
        {"System::setCallback", "FMOD failed to setup system callbacks ... "},
        {"System::set3DRolloffCallback", "FMOD failed to setup channel callbacks ... "},
        {"System::getMasterChannelGroup", "FMOD failed to setup channel groups ... "},
        {"System::createChannelGroup", "FMOD failed to setup channel groups ... "},
        {"ChannelGroup::addGroup", "FMOD failed to setup channel groups ... "},
    };
    const std::string text = "An internal error of the kit.";
    for (const auto& [call, message] : cases)
    {
        SCOPED_TRACE(call);
        FMOD::Testing::FailCall(call, FMOD::ERR_INTERNAL);
        scenetest::ClearLog();
        AudioManager* manager = Start([](AudioManager& m) { m.m_DSPBufferSize = 1024; });
        FMOD::Testing::ClearFailures();
        EXPECT_EQ(manager->GetFMODSystem(), nullptr);
        EXPECT_EQ(manager->GetLastErrorString(), text);
        EXPECT_EQ(manager->GetLastErrorCode(), FMOD::ERR_INTERNAL);
        EXPECT_EQ(scenetest::CountLog(message + text), 1);
        // Without a kit the manager's calls take the path without one.
        manager->Update();
        manager->FixedUpdate();
        manager->SetPlayerPause(true);
        manager->SetListenerVolume(0.5f);
        EXPECT_EQ(manager->GetDSPClock(), 0u);
        AudioSource* source = MakeSource(MakeClip(1.0f));
        source->Play(0.0);
        EXPECT_FALSE(source->IsPlaying());
        // A later load starts the kit.
        manager->AfterLoad(0);
        EXPECT_NE(manager->GetFMODSystem(), nullptr);
        Destroy(manager);
    }
}

// The fallbacks: a refused speaker mode warns and takes stereo, a refused
// software format is retried at the kit's rate, an init the profiler breaks
// starts without it, any other failed init starts on the no-sound output.
TEST_F(AudioKitStartupTest, StartupFallsBackWhereTheKitRefuses)
{
    scenetest::ClearLog();
    FMOD::Testing::FailCalls("System::setSpeakerMode", FMOD::ERR_INVALID_PARAM, 1);
    AudioManager* stereo = Start([](AudioManager& m) { m.m_DefaultSpeakerMode = 1; });
    ASSERT_NE(stereo->GetFMODSystem(), nullptr);
    FMOD::SPEAKERMODE mode = FMOD::SPEAKERMODE_RAW;
    stereo->GetFMODSystem()->getSpeakerMode(&mode);
    EXPECT_EQ(mode, FMOD::SPEAKERMODE_STEREO);
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message,
              "FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
    EXPECT_EQ(log[0].mode & LogModeWarning, LogModeWarning);

    // The kit takes no rate below 8000 Hz: the kit's own rate is used.
    AudioManager* slow = Start([](AudioManager& m) { m.m_SampleRate = 4000; });
    ASSERT_NE(slow->GetFMODSystem(), nullptr);
    EXPECT_EQ(slow->GetSampleRate(), m_Audio->GetSampleRate());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Our kit has no profiler port: the flag answers 51 and is dropped.
    const char* const arguments[] = {"quarn-player", "-fmodprofiler"};
    ParseCommandLineSwitches(2, arguments);
    AudioManager* profiled = Start();
    ParseCommandLineSwitches(0, nullptr);
    ASSERT_NE(profiled->GetFMODSystem(), nullptr);
    EXPECT_FALSE(profiled->IsProfilerEnabled());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    FMOD::Testing::FailCalls("System::init", FMOD::ERR_OUTPUT_INIT, 1);
    AudioManager* null = Start();
    ASSERT_NE(null->GetFMODSystem(), nullptr);
    FMOD::OUTPUTTYPE output = FMOD::OUTPUTTYPE_DEVICE;
    null->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD::OUTPUTTYPE_NOSOUND);
    log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].message, "FMOD failed to initialize the output device, attempting to initialize the null output.");
    EXPECT_EQ(log[0].mode & LogModeError, LogModeError);
}

// Without a driver (no sound card here) the kit runs on the no-sound output.
// The speaker mode follows the driver's (stereo) unless the project asks for
// mode 7; the active settings keep what the project stored.
TEST_F(AudioKitStartupTest, NoDriverRunsOnNoSoundAndSpeakerModesFollowTheDriver)
{
    FMOD::OUTPUTTYPE output = FMOD::OUTPUTTYPE_DEVICE;
    m_Audio->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, FMOD::OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(m_Audio->GetDriverSpeakerMode(), 2);
    const std::vector<std::pair<int, FMOD::SPEAKERMODE>> modes = {
        {1, FMOD::SPEAKERMODE_MONO}, {2, FMOD::SPEAKERMODE_STEREO}, {5, FMOD::SPEAKERMODE_STEREO},
        {6, FMOD::SPEAKERMODE_STEREO}, {7, FMOD::SPEAKERMODE_PROLOGIC}};
    for (const auto& [wanted, used] : modes)
    {
        AudioManager* manager = Start([wanted = wanted](AudioManager& m) { m.m_DefaultSpeakerMode = wanted; });
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        FMOD::SPEAKERMODE mode = FMOD::SPEAKERMODE_RAW;
        manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, used) << wanted;
        EXPECT_EQ(manager->GetActiveSettings()[0], wanted);
    }
}

// The kit's files are opened inside the data folder only: a clip's source
// that is absolute or climbs out with ".." is not found.
TEST_F(AudioKitStartupTest, KitFilesOpenOnlyInsideTheDataFolder)
{
    CreateFileSystem();
    TempFolder outside;
    TempFolder data;
    SetDataFolder(data.Path());
    std::ofstream(data / "sound.raw", std::ios::binary) << std::string(8, '\x10');
    std::ofstream(outside / "secret.raw", std::ios::binary) << std::string(8, '\x20');
    const std::string escape = "../" + outside.Path().substr(outside.Path().rfind('/') + 1) + "/secret.raw";
    FMOD::System* system = m_Audio->GetFMODSystem();
    FMOD::CREATESOUNDEXINFO info;
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 8000;
    info.format = FMOD::SOUND_FORMAT_PCM8;
    const std::vector<std::pair<std::string, FMOD::RESULT>> names = {
        {"sound.raw", FMOD::OK},
        {data / "sound.raw", FMOD::ERR_FILE_NOTFOUND},
        {outside / "secret.raw", FMOD::ERR_FILE_NOTFOUND},
        {escape, FMOD::ERR_FILE_NOTFOUND},
        {"missing.raw", FMOD::ERR_FILE_NOTFOUND},
    };
    for (const auto& [name, result] : names)
    {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(system->createSound(name.c_str(), FMOD::OPENRAW | FMOD::CREATESAMPLE, &info, &sound), result) << name;
        if (sound != nullptr)
        {
            unsigned length = 0;
            sound->getLength(&length, FMOD::TIMEUNIT_PCM);
            EXPECT_EQ(length, 8u);
            sound->release();
        }
    }
    SetDataFolder("");
    DestroyFileSystem();
}
} // namespace

namespace
{
// A unit named "SFX Reverb" that feeds the master's output is moved onto
// the input below the master's head (the first group under the master);
// other units stay where they are.
TEST_F(AudioKitStartupTest, ReverbUnitsAreReroutedBelowTheMaster)
{
    FMOD::System* system = m_Audio->GetFMODSystem();
    FMOD::ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    FMOD::DSP *head = nullptr, *parent = nullptr, *below = nullptr, *target = nullptr;
    master->getDSPHead(&head);
    head->getOutput(0, &parent, nullptr);
    head->getInput(0, &below, nullptr);
    below->getInput(0, &target, nullptr);
    ASSERT_TRUE(parent != nullptr && target != nullptr);
    FMOD::DSP* units[2] = {};
    const char* names[2] = {"SFX Reverb", "Other"};
    for (int i = 0; i < 2; ++i)
    {
        FMOD::DSP_DESCRIPTION description;
        std::strncpy(description.name, names[i], sizeof(description.name) - 1);
        ASSERT_EQ(system->createDSP(&description, &units[i]), FMOD::OK);
        ASSERT_EQ(parent->addInput(units[i], nullptr), FMOD::OK);
    }
    scenetest::ClearLog();
    m_Audio->RerouteDSPs();
    const std::vector<FMOD::DSP*> outputsOf[2] = {{target}, {parent}};
    for (int i = 0; i < 2; ++i)
    {
        int count = 0;
        units[i]->getNumOutputs(&count);
        ASSERT_EQ(count, 1) << names[i];
        FMOD::DSP* output = nullptr;
        units[i]->getOutput(0, &output, nullptr);
        EXPECT_EQ(output, outputsOf[i][0]) << names[i];
    }
    EXPECT_TRUE(scenetest::TakeLog().empty());
}
} // namespace
