#include "AudioTestSupport.h"
#include "audio/AudioModule.h"
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

using namespace audiotest;

namespace
{
class AudioPlaybackTest : public AudioTest
{
};

// A channel plays for the clip's length on the audio clock, which moves with
// the frames' unscaled time; a looping main channel plays until stopped and a
// one-shot of the same clip ends after one length all the same.
TEST_F(AudioPlaybackTest, ChannelsEndOnTheAudioClock)
{
    AudioClip* clip = MakeClip(1.0f);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(m_Audio->IsSourceScheduled(*source));
    EXPECT_EQ(clip->m_PlayCount.load(), 1);
    Frame(0.5);
    EXPECT_TRUE(m_Audio->IsSourceActive(*source));
    EXPECT_FALSE(m_Audio->IsSourceScheduled(*source));
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetTimeSamples(), 22050u);
    Frame(0.5);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetMainChannel(), nullptr);

    // Pitch 2 plays the second in half the time.
    source->SetPitch(2.0f);
    source->Play(0.0);
    Frame(0.25);
    EXPECT_TRUE(source->IsPlaying());
    Frame(0.25);
    EXPECT_FALSE(source->IsPlaying());

    source->SetPitch(1.0f);
    source->SetLoop(true);
    source->Play(0.0);
    source->PlayOneShot(*clip, 0.5f);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    for (int i = 0; i < 6; ++i)
        Frame(0.5);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(Parameters(source->GetMainChannel()).loop);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(m_Audio->IsSourceActive(*source));
}

// Playing again restarts the main channel; the one-shots play on. A delay
// below 0 starts the channel that many seconds after the next update.
TEST_F(AudioPlaybackTest, PlayRestartsTheMainChannelAndDelaysOnTheClock)
{
    AudioClip* music = MakeClip(4.0f);
    AudioClip* blip = MakeClip(2.0f);
    AudioSource* source = MakeSource(music);
    source->Play(0.0);
    source->PlayOneShot(*blip, 1.0f);
    Frame(0.5);
    FMOD::Channel* first = source->GetMainChannel();
    source->Play(0.0);
    EXPECT_NE(source->GetMainChannel(), first);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_EQ(source->GetTimeSamples(), 0u);
    Frame(1.0);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    Frame(0.5);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_TRUE(source->IsPlaying());

    AudioSource* late = MakeSource(MakeClip(1.0f));
    late->Play(-1.0);
    Frame(0.5);
    EXPECT_TRUE(late->IsPlaying());
    EXPECT_EQ(late->GetTimeSamples(), 0u);
    Frame(1.0);
    EXPECT_EQ(late->GetTimeSamples(), 22050u);
    Frame(0.4);
    EXPECT_TRUE(late->IsPlaying());
    Frame(0.2);
    EXPECT_FALSE(late->IsPlaying());
}

// A disabled or inactive source refuses to play with the warning; a clip set
// to the one already held stops nothing, another clip stops everything.
TEST_F(AudioPlaybackTest, DisabledSourcesRefuseAndSameClipKeepsPlaying)
{
    AudioClip* clip = MakeClip(3.0f);
    AudioSource* source = MakeSource(clip);
    source->SetEnabled(false);
    scenetest::ClearLog();
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 2u);
    for (const scenetest::LogEntry& entry : log)
    {
        EXPECT_EQ(entry.message, "Can not play a disabled audio source");
        EXPECT_EQ(entry.instanceID, source->GetInstanceID());
    }
    EXPECT_FALSE(source->IsPlaying());

    source->SetEnabled(true);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    FMOD::Channel* main = source->GetMainChannel();
    source->SetClip(PPtr<AudioClip>(clip));
    EXPECT_EQ(source->GetMainChannel(), main);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    source->SetClip(PPtr<AudioClip>(MakeClip(1.0f)));
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetOneShotCount(), 0);

    // Leaving the managers stops everything and releases the groups.
    source->Play(0.0);
    EXPECT_NE(source->GetDryGroup(), nullptr);
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

TEST_F(AudioPlaybackTest, PitchRulesAndClampingSetters)
{
    AudioClip* clip = MakeClip(10.0f);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->SetPitch(1.5f);
    const std::vector<std::pair<float, std::string>> rejected = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
    };
    for (const auto& [value, message] : rejected)
    {
        scenetest::ClearLog();
        source->SetPitch(value);
        EXPECT_EQ(scenetest::CountLog(message), 1) << value;
        EXPECT_EQ(source->GetPitch(), 1.5f);
        EXPECT_EQ(Parameters(source->GetMainChannel()).pitch, 1.5f);
    }
    // Negative pitch: refused for compressed clips not decoded on load.
    clip->m_CompressionFormat = 1;
    clip->m_LoadType = 1;
    scenetest::ClearLog();
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), 1.5f);
    EXPECT_EQ(scenetest::TakeLog().size(), 1u);
    clip->m_CompressionFormat = 0;
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f);
    EXPECT_EQ(Parameters(source->GetMainChannel()).pitch, -1.0f);
    source->SetPitch(5.0f); // no bound at run time
    EXPECT_EQ(source->GetPitch(), 5.0f);

    source->SetVolume(1.5f);
    source->SetPriority(300);
    source->SetDopplerLevel(7.0f);
    source->SetPan(-2.0f);
    source->SetMinDistance(-1.0f);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    EXPECT_EQ(source->GetPriority(), 256);
    EXPECT_EQ(source->GetDopplerLevel(), 5.0f);
    EXPECT_EQ(source->GetPan(), -1.0f);
    EXPECT_EQ(source->GetMinDistance(), 0.0f);
    source->SetMinDistance(10.0f);
    source->SetMaxDistance(5.0f);
    EXPECT_EQ(source->GetMaxDistance(), 10.0f);
    source->SetMinDistance(20.0f);
    EXPECT_EQ(source->GetMinDistance(), 20.0f);
    EXPECT_EQ(source->GetMaxDistance(), 10.0f);
    const ChannelParameters p = Parameters(source->GetMainChannel());
    EXPECT_EQ(p.volume, 1.0f);
    EXPECT_EQ(p.priority, 256);
    EXPECT_EQ(p.pan, -1.0f);
    EXPECT_EQ(p.minDistance, 20.0f);
    EXPECT_EQ(p.maxDistance, 10.0f);

    // A one-shot plays at its scale of the source volume, never looping.
    source->SetVolume(0.5f);
    source->SetLoop(true);
    source->PlayOneShot(*clip, 0.5f);
    source->SetVolume(0.8f);
    EXPECT_TRUE(Parameters(source->GetMainChannel()).loop);
    source->Stop(false);
    EXPECT_EQ(source->GetOneShotCount(), 1);
}

// The listener volume lands on the two UseVol groups; sources route through
// their dry and wet groups into the group their flags choose.
TEST_F(AudioPlaybackTest, ListenerVolumeAndGroupRouting)
{
    m_Audio->SetListenerVolume(0.5f);
    EXPECT_EQ(m_Audio->GetListenerVolume(), 0.5f);
    const std::vector<std::pair<FMOD::ChannelGroup*, float>> volumes = {
        {m_Audio->GetChannelGroup_FX_UseVolume(), 0.5f},
        {m_Audio->GetChannelGroup_NoFX_UseVolume(), 0.5f},
        {m_Audio->GetChannelGroup_FX_IgnoreVolume(), 1.0f},
        {m_Audio->GetChannelGroup_NoFX_IgnoreVolume(), 1.0f}};
    for (const auto& [group, volume] : volumes)
    {
        float stored = -1.0f;
        group->getVolume(&stored);
        EXPECT_EQ(stored, volume);
    }

    AudioSource* source = MakeSource(MakeClip(1.0f));
    const std::vector<std::tuple<bool, bool, FMOD::ChannelGroup*>> routes = {
        {false, false, m_Audio->GetChannelGroup_FX_UseVolume()},
        {false, true, m_Audio->GetChannelGroup_FX_IgnoreVolume()},
        {true, false, m_Audio->GetChannelGroup_NoFX_UseVolume()},
        {true, true, m_Audio->GetChannelGroup_NoFX_IgnoreVolume()}};
    for (const auto& [bypassListener, ignoreVolume, target] : routes)
    {
        source->SetBypassListenerEffects(bypassListener);
        source->SetIgnoreListenerVolume(ignoreVolume);
        source->Play(0.0);
        FMOD::ChannelGroup* parent = nullptr;
        FMOD::ChannelGroup* channelGroup = nullptr;
        source->GetMainChannel()->getChannelGroup(&channelGroup);
        EXPECT_EQ(channelGroup, source->GetDryGroup());
        source->GetDryGroup()->getParentGroup(&parent);
        EXPECT_EQ(parent, source->GetWetGroup());
        source->GetWetGroup()->getParentGroup(&parent);
        EXPECT_EQ(parent, target);
    }
    source->SetBypassEffects(true);
    source->Play(0.0);
    FMOD::ChannelGroup* parent = nullptr;
    source->GetDryGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Audio->GetChannelGroup_NoFX_IgnoreVolume());
}

// Paused time is measured on the DSP clock: an absolute start afterwards
// lies that much later; sources stand still while paused.
TEST_F(AudioPlaybackTest, PausesAccumulateOnTheDSPClock)
{
    AudioSource* source = MakeSource(MakeClip(1.0f));
    Frame(0.5);
    source->Play(0.0);
    m_Audio->SetPlayerPause(true);
    // Still playing: paused by the manager, not stopped.
    EXPECT_TRUE(source->IsPlaying());
    Frame(2.0);
    m_Audio->SetPlayerPause(false);
    EXPECT_EQ(m_Audio->GetAccumulatedPauseDSPClocks(), 2u * uint64_t(m_Audio->GetSampleRate()));
    EXPECT_EQ(source->GetTimeSamples(), 0u);
    EXPECT_TRUE(source->IsPlaying());

    // The listener pause spares sources that ignore it.
    AudioSource* menu = MakeSource(MakeClip(1.0f));
    menu->SetIgnoreListenerPause(true);
    menu->Play(0.0);
    m_Audio->SetListenerPause(true);
    Frame(0.5);
    EXPECT_EQ(menu->GetTimeSamples(), 22050u);
    EXPECT_EQ(source->GetTimeSamples(), 0u);
    m_Audio->SetListenerPause(false);

    // Absolute time 3.0 s on the pause-free timeline (the clock stands at 3.0 s,
    // 2.5 s of it paused): the source starts 2.5 s from now.
    AudioSource* scheduled = MakeSource(MakeClip(1.0f));
    scheduled->Play(3.0);
    Frame(2.0);
    EXPECT_EQ(scheduled->GetTimeSamples(), 0u);
    Frame(1.0);
    EXPECT_EQ(scheduled->GetTimeSamples(), 22050u);
}

// With audio disabled no kit starts and nothing plays.
TEST_F(AudioPlaybackTest, DisabledAudioHasNoKit)
{
    AudioManager* off = Produce<AudioManager>();
    off->m_DisableAudio = true;
    SetManagerInTable(kAudioManagerSlot, off);
    scenetest::ClearLog();
    off->AfterLoad(0);
    EXPECT_EQ(off->GetFMODSystem(), nullptr);
    AudioClip* clip = MakeClip(1.0f);
    EXPECT_TRUE(clip->CreateChannel(false, 0).IsNull());
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    EXPECT_FALSE(source->IsPlaying());
    off->Update();
    off->SetPlayerPause(true);
    EXPECT_EQ(off->GetDSPClock(), 0u);
    // No audio error: audio is off, not failing.
    EXPECT_TRUE(scenetest::TakeLog().empty());
    SetManagerInTable(kAudioManagerSlot, m_Audio);
}

TEST_F(AudioPlaybackTest, ListenersFollowTheirTransforms)
{
    AudioListener* first = Make<AudioListener>("AudioListener", "ears");
    AudioListener* second = Make<AudioListener>("AudioListener", "ears2");
    EXPECT_EQ(m_Audio->GetAudioListener(), second);
    second->SetEnabled(false);
    EXPECT_EQ(m_Audio->GetAudioListener(), first);

    // Enabled at (10, 0, 0), moved to (10.5, 0, 0) over a 0.25 s frame.
    Transform* transform = first->GetGameObject().GetTransformPtr();
    first->SetEnabled(false);
    transform->SetPosition(Vector3f(10, 0, 0));
    first->SetEnabled(true);
    transform->SetPosition(Vector3f(10.5f, 0, 0));
    transform->SetRotation(Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f)); // 90 degrees about y
    Frame(0.25);
    EXPECT_EQ(first->GetVelocityUpdateMode(), 2);
    FMOD::Vector position, velocity, forward, up;
    m_Audio->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_FLOAT_EQ(position.x, 10.5f);
    EXPECT_FLOAT_EQ(velocity.x, 2.0f);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.z, 0.0f, 1e-5f);
    EXPECT_NEAR(up.y, 1.0f, 1e-5f);

    // A rigid body on an ancestor moves the update into the fixed step.
    Quarn::GameObject& parent = CreateGameObjectWithComponents("body", "Transform", "Rigidbody", nullptr);
    AudioListener* riding = Make<AudioListener>("AudioListener", "rider");
    riding->GetGameObject().GetTransformPtr()->SetParent(parent.GetTransformPtr());
    Frame(0.1);
    EXPECT_EQ(riding->GetVelocityUpdateMode(), 1);
}

// Unturned, a listener hands the kit its +Z as forward and its +Y as up;
// enabled at (10, 0, 0) and moved to (11, 0, 0) in a 0.5 s frame it moves at
// (2, 0, 0). The update step, once settled, stays when a rigid body comes
// later.
TEST_F(AudioPlaybackTest, ListenerAxesVelocityAndALateRigidBody)
{
    // A 0.5 s frame stays 0.5 s (the default cap is a third of a second).
    m_Time->SetMaximumTimestep(1.0f);
    AudioListener* listener = Make<AudioListener>("AudioListener", "ears");
    Transform* transform = listener->GetGameObject().GetTransformPtr();
    listener->SetEnabled(false);
    transform->SetPosition(Vector3f(10, 0, 0));
    listener->SetEnabled(true);
    transform->SetPosition(Vector3f(11, 0, 0));
    Frame(0.5);
    FMOD::Vector position, velocity, forward, up;
    m_Audio->GetFMODSystem()->get3DListenerAttributes(0, &position, &velocity, &forward, &up);
    EXPECT_FLOAT_EQ(position.x, 11.0f);
    EXPECT_FLOAT_EQ(velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(velocity.y, 0.0f);
    EXPECT_FLOAT_EQ(velocity.z, 0.0f);
    EXPECT_EQ((std::vector<float>{forward.x, forward.y, forward.z}), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ((std::vector<float>{up.x, up.y, up.z}), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(listener->GetVelocityUpdateMode(), 2);

    std::string error;
    ASSERT_NE(AddComponentByName(listener->GetGameObject(), "Rigidbody", &error), nullptr) << error;
    Frame(0.1);
    EXPECT_EQ(listener->GetVelocityUpdateMode(), 2);
}

// The module hands the pause and the updates to the manager.
TEST_F(AudioPlaybackTest, ModuleRegistersItsInterface)
{
    ASSERT_EQ(GetIAudio(), nullptr);
    AudioModuleCallbacks::Start();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    AudioSource* source = MakeSource(MakeClip(1.0f));
    source->Play(0.0);
    audio->SetPlayerPaused(true);
    EXPECT_TRUE(m_Audio->IsPaused(true));
    audio->SetPlayerPaused(false);
    AdvanceFrame(*m_Time, 0.5);
    audio->Update();
    EXPECT_EQ(source->GetTimeSamples(), 22050u);
    audio->VideoTexturesAtQuit();
    audio->VideoTexturesAfterScripts();
    audio->VideoTexturesBeforeLevelChange();
    EXPECT_TRUE(source->IsPlaying());
    AudioModuleCallbacks::Stop();
    EXPECT_EQ(GetIAudio(), nullptr);
}
} // namespace

namespace
{
// The manager counts the kit channels started and ended over the run; the
// quit line reports both.
TEST_F(AudioPlaybackTest, ChannelsStartedAndEndedAreCounted)
{
    AudioClip* clip = MakeClip(1.0f);
    AudioSource* source = MakeSource(clip);
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    Frame(0.25);
    EXPECT_EQ(m_Audio->GetChannelsStarted(), 2u);
    EXPECT_EQ(m_Audio->GetChannelsEnded(), 0u);
    source->Play(0.0);
    Frame(0.25);
    EXPECT_EQ(m_Audio->GetChannelsStarted(), 3u);
    EXPECT_EQ(m_Audio->GetChannelsEnded(), 1u);
    for (int i = 0; i < 5; ++i)
        Frame(0.25);
    EXPECT_EQ(m_Audio->GetChannelsEnded(), 3u);
    TakeConsole();
    m_Audio->LogChannelCounts();
    EXPECT_EQ(TakeConsole(), std::vector<std::string>{"Audio: 3 channels started, 3 ended\n"});
}
} // namespace

namespace
{
// A clip that does not preload is loaded by the play (and by a one-shot):
// without that its channel would open nothing.
TEST_F(AudioPlaybackTest, PlayLoadsAClipThatDoesNotPreload)
{
    AudioClip* music = MakeClip(1.0f);
    music->m_PreloadAudioData = false;
    AudioSource* source = MakeSource(music);
    source->Play(0.0);
    EXPECT_TRUE(music->m_LoadedOnDemand);
    EXPECT_TRUE(source->IsPlaying());

    AudioClip* blip = MakeClip(1.0f);
    blip->m_PreloadAudioData = false;
    source->PlayOneShot(*blip, 1.0f);
    EXPECT_TRUE(blip->m_LoadedOnDemand);
    EXPECT_EQ(source->GetOneShotCount(), 1);
}
} // namespace
