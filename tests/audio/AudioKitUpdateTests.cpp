// The audio update and fixed update, the effect host state they keep, the
// scheduled starts, the module's operations and the smoothing function.
#include "audio/AudioCustomFilter.h"
#include "AudioTestSupport.h"
#include "audio/AudioEffectWrapper.h"
#include "audio/AudioModule.h"
#include "audio/mixer/AudioMixer.h"
#include "platform/fmod/FmodTesting.h"
#include "playerservices/PlayerPause.h"
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace audiotest;

namespace
{
// A mixer that notes what the manager asks of it.
struct TraceMixer : AudioMixer
{
    void Update(float deltaTime) override
    {
        trace.push_back("update");
        deltas.push_back(deltaTime);
        if (onUpdate)
            onUpdate();
    }
    void ReleaseKitObjects() override { trace.push_back("release"); }
    void ApplyRouting() override { trace.push_back("routing"); }

    std::vector<std::string> trace;
    std::vector<float> deltas;
    std::function<void()> onUpdate;
};

class AudioKitUpdateTest : public AudioTest
{
protected:
    void TearDown() override
    {
        FMOD::Testing::ClearFailures();
        StorePlayerPauseState(kPlayerRunning);
        AudioTest::TearDown();
    }
    FMOD::Vector ListenerPosition()
    {
        FMOD::Vector position;
        m_Audio->GetFMODSystem()->get3DListenerAttributes(0, &position, nullptr, nullptr, nullptr);
        return position;
    }
    static uint64_t StartClock(FMOD::Channel* channel)
    {
        unsigned high = 0, low = 0;
        channel->getDelay(FMOD::DELAYTYPE_DSPCLOCK_START, &high, &low);
        return (uint64_t(high) << 32) | low;
    }
};

// One update, in order: the mixers advance by the frame's delta (the source
// is still scheduled, the listener not yet placed, the host state not yet
// marked), the scheduled source starts half a second of ticks later, the
// listener is placed, the host state takes the rate and the flags, the kit
// updates and reports the device change it cannot follow, and the reset
// runs in that same update (the mixer releases its kit objects).
TEST_F(AudioKitUpdateTest, TheUpdateRunsItsStepsInOrder)
{
    TraceMixer mixer;
    m_Audio->AddMixer(mixer);
    AudioListener* listener = Make<AudioListener>("AudioListener", "ears");
    listener->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(5, 0, 0));
    AudioSource* source = MakeSource(MakeClip(5.0f));
    source->Play(-0.5);
    AudioEffectHostState& host = GetAudioEffectHostState();
    host.flags = 1u << 5;
    host.sampleRate = 0;
    bool checked = false;
    mixer.onUpdate = [&] {
        if (checked)
            return;
        EXPECT_TRUE(m_Audio->IsSourceScheduled(*source));
        EXPECT_FALSE(m_Audio->IsSourceActive(*source));
        EXPECT_EQ(ListenerPosition().x, 0.0f);
        EXPECT_EQ(host.flags.load(), 1u << 5);
        checked = true;
    };
    const uint64_t now = m_Audio->GetDSPClock();
    Frame(0.25);
    ASSERT_TRUE(checked);
    EXPECT_EQ(mixer.deltas, (std::vector<float>{0.25f}));
    EXPECT_TRUE(m_Audio->IsSourceActive(*source));
    EXPECT_EQ(StartClock(source->GetMainChannel()), now + uint64_t(0.5 * m_Audio->GetSampleRate()));
    EXPECT_EQ(ListenerPosition().x, 5.0f);
    EXPECT_EQ(host.flags.load(), (1u << 5) | 1u);
    EXPECT_EQ(host.sampleRate.load(), uint32_t(m_Audio->GetSampleRate()));

    // The player's pause state sets bit 1; other bits stay.
    StorePlayerPauseState(kPlayerPaused);
    Frame(0.1);
    EXPECT_EQ(host.flags.load(), (1u << 5) | 3u);
    StorePlayerPauseState(kPlayerRunning);
    Frame(0.1);
    EXPECT_EQ(host.flags.load(), (1u << 5) | 1u);

    mixer.onUpdate = nullptr;
    mixer.trace.clear();
    FMOD::Testing::FailCalls("System::setDriver", FMOD::ERR_OUTPUT_INIT, 1);
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    EXPECT_EQ(mixer.trace, (std::vector<std::string>{"update", "release"}));
    EXPECT_FALSE(source->IsPlaying());

    // Routing again walks the active sources, then the mixers.
    source->Play(0.0);
    Frame(0.1);
    mixer.trace.clear();
    source->GetDryGroup()->setVolume(0.5f);
    m_Audio->GetChannelGroup_NoFX_IgnoreVolume()->addGroup(source->GetWetGroup());
    m_Audio->ReapplySourceRouting();
    FMOD::ChannelGroup* parent = nullptr;
    source->GetWetGroup()->getParentGroup(&parent);
    EXPECT_EQ(parent, m_Audio->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(mixer.trace, (std::vector<std::string>{"routing"}));

    // The fixed update places a listener that rides a rigid body (the frame
    // update leaves it), and leaves the mixers alone.
    Quarn::GameObject& body = CreateGameObjectWithComponents("body", "Transform", "Rigidbody", nullptr);
    AudioListener* rider = Make<AudioListener>("AudioListener", "rider");
    rider->GetGameObject().GetTransformPtr()->SetParent(body.GetTransformPtr());
    Frame(0.1);
    EXPECT_EQ(rider->GetVelocityUpdateMode(), 1);
    mixer.trace.clear();
    body.GetTransformPtr()->SetPosition(Vector3f(-7, 0, 0));
    Frame(0.1);
    EXPECT_EQ(ListenerPosition().x, 5.0f);
    m_Audio->FixedUpdate();
    EXPECT_FLOAT_EQ(ListenerPosition().x, rider->GetGameObject().GetTransformPtr()->GetPosition().x);
    EXPECT_FLOAT_EQ(ListenerPosition().x, -7.0f);
    EXPECT_EQ(mixer.trace, (std::vector<std::string>{"update"})) << "only the frame's";
    m_Audio->RemoveMixer(mixer);
}

// A source scheduled with no delay while audio is paused starts at once on
// the active list, with no start clock, and paused.
TEST_F(AudioKitUpdateTest, AnUndelayedScheduleStillTakesThePause)
{
    AudioSource* source = MakeSource(MakeClip(2.0f));
    m_Audio->SetListenerPause(true);
    source->Play(0.0);
    Frame(0.1);
    EXPECT_TRUE(m_Audio->IsSourceActive(*source));
    EXPECT_EQ(StartClock(source->GetMainChannel()), 0u);
    bool paused = false;
    source->GetMainChannel()->getPaused(&paused);
    EXPECT_TRUE(paused);
    m_Audio->SetListenerPause(false);
    source->GetMainChannel()->getPaused(&paused);
    EXPECT_FALSE(paused);
}

// The module's operations by name: the pauses reach the manager, the five
// video-texture hooks do nothing, the audio types follow the extension
// table, the bypass reaches the unit, and the load step is the manager's.
// Clips from web requests and script filters are not there yet: null.
TEST_F(AudioKitUpdateTest, TheModulesOperationsReachTheManager)
{
    AudioModuleCallbacks::Start();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    audio->SetListenerPaused(true);
    EXPECT_TRUE(m_Audio->IsPaused(false));
    EXPECT_FALSE(m_Audio->IsPaused(true));
    audio->SetListenerPaused(false);
    audio->SetPlayerPaused(true);
    EXPECT_TRUE(m_Audio->IsPaused(true));
    audio->SetPlayerPaused(false);

    AudioSource* source = MakeSource(MakeClip(2.0f));
    source->Play(0.0);
    scenetest::ClearLog();
    audio->VideoTexturesAtQuit();
    audio->VideoTexturesAfterScripts();
    audio->VideoTexturesBeforeLevelChange();
    audio->VideoTexturesHook7();
    audio->VideoTexturesHook8();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    const std::vector<std::pair<const char*, bool>> types = {
        {"wav", true}, {"WAV", true}, {"mp3", true}, {"mp2", true}, {"it", true},  {"xm", true},
        {"s3m", true}, {"mod", true}, {"ogg", false}, {"aac", false}, {"", false}, {"wave", false}};
    for (const auto& [extension, supported] : types)
        EXPECT_EQ(audio->IsAudioTypeSupported(extension), supported) << extension;
    EXPECT_EQ(GetAudioTypeFromExtension("Mp3"), 13);
    EXPECT_EQ(GetAudioTypeFromExtension("ogg"), 14);

    EXPECT_EQ(audio->CreateClipFromWebRequest(nullptr, false, false, 20), nullptr);
    // A new filter comes with a bypassed unit of its own; deleting it
    // releases the unit.
    AudioCustomFilter* filter = audio->NewCustomFilter(nullptr);
    ASSERT_NE(filter, nullptr);
    FMOD::DSP* filterUnit = audio->GetFilterDSP(filter);
    ASSERT_NE(filterUnit, nullptr);
    EXPECT_EQ(audio->GetOrCreateFilterDSP(filter), filterUnit);
    bool filterBypass = false;
    filterUnit->getBypass(&filterBypass);
    EXPECT_TRUE(filterBypass);
    audio->DeleteCustomFilter(filter);
    EXPECT_EQ(audio->GetOrCreateFilterDSP(nullptr), nullptr);
    EXPECT_EQ(audio->GetFilterDSP(nullptr), nullptr);
    audio->DeleteCustomFilter(nullptr);

    FMOD::DSP* unit = nullptr;
    ASSERT_EQ(m_Audio->GetFMODSystem()->createDSPByType(FMOD::DSP_TYPE_MIXER, &unit), FMOD::OK);
    audio->SetDSPBypass(unit, true);
    bool bypass = false;
    unit->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    audio->SetDSPBypass(nullptr, true);
    unit->release();

    m_Audio->m_SampleRate = 32000;
    audio->ManagerAfterLoad(0);
    EXPECT_EQ(m_Audio->GetSampleRate(), 32000);
    AudioModuleCallbacks::Stop();
    EXPECT_EQ(GetIAudio(), nullptr);
}

// The smoothing factor follows 1 - (1 - a)^(1/b) as closely as its cubic
// logarithm and quadratic power allow (about 0.013 at worst, where b is small),
// and is 1 for b <= 0.
TEST(AudioSmoothing, FollowsTheExactFormula)
{
    for (float a = 0.0f; a < 1.0f; a += 0.001f)
        for (float b : {0.05f, 0.1f, 0.25f, 0.5f, 1.0f, 1.7f, 3.0f, 10.0f, 100.0f})
        {
            const double error = std::fabs(AudioSmoothingFactor(a, b) - (1.0 - std::pow(1.0 - a, 1.0 / b)));
            EXPECT_LT(error, b >= 1.0f ? 5e-3 : 1.3e-2) << a << " " << b;
        }
    EXPECT_EQ(AudioSmoothingFactor(0.3f, 0.0f), 1.0f);
    EXPECT_EQ(AudioSmoothingFactor(0.3f, -2.0f), 1.0f);
    EXPECT_NEAR(AudioSmoothingFactor(1.0f, 2.0f), 1.0f, 1e-6);
}
} // namespace
