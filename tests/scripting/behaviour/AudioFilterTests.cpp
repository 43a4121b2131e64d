// Script behaviours with "OnAudioFilterRead" as audio filters: their units,
// their buffers and their read callbacks on the kit's mixer thread, and the
// audio source and listener that take them into the mix.
#include "BehaviourTestSupport.h"
#include "audio/AudioClip.h"
#include "audio/AudioCustomFilter.h"
#include "audio/AudioListener.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/AudioSource.h"
#include "platform/fmod/FmodTesting.h"
#include "platform/runtime/Mrt.h"
#include "platform/runtime/MrtRegistry.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingRuntime.h"
#include "tests/audio/ClipSoundData.h"
#include <atomic>
#include <cmath>

namespace QE = QuarnEngine;

namespace audiofilter
{
std::atomic<int> g_Calls{0};
std::atomic<int> g_OffMixerThread{0};
std::atomic<int> g_Unattached{0};
std::atomic<int> g_LastLength{0};
std::atomic<int> g_LastChannels{0};
FMOD::System* g_System = nullptr;

void Note(mrt::ArrayOf<float>* data, int32_t channels)
{
    ++g_Calls;
    if (g_System != nullptr && !FMOD::Testing::OnMixerThread(g_System))
        ++g_OffMixerThread;
    if (ScriptingThreadCurrent() == nullptr)
        ++g_Unattached;
    g_LastLength = data != nullptr ? data->Length() : -1;
    g_LastChannels = channels;
}

struct Halver : QE::MonoBehaviour
{
    void OnAudioFilterRead(mrt::ArrayOf<float>* data, int32_t channels)
    {
        Note(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Items()[i] *= 0.5f;
    }
};
// Writes a constant level: a generator when nothing comes in.
struct Generator : QE::MonoBehaviour
{
    void OnAudioFilterRead(mrt::ArrayOf<float>* data, int32_t channels)
    {
        Note(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Items()[i] = 0.25f;
    }
};
struct Thrower : QE::MonoBehaviour
{
    void OnAudioFilterRead(mrt::ArrayOf<float>* data, int32_t channels)
    {
        Note(data, channels);
        for (int32_t i = 0; i < data->Length(); ++i)
            data->Items()[i] = 0.0f;
        mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidOperationException", "filter failed");
    }
};
struct NoFilter : QE::MonoBehaviour
{
    void Update() {}
};
MRT_CLASS(Halver, QE::MonoBehaviour, "Game.dll", "AudioFilterTests", "Halver")
{
    c.Method<&Halver::OnAudioFilterRead>("OnAudioFilterRead");
}
MRT_CLASS(Generator, QE::MonoBehaviour, "Game.dll", "AudioFilterTests", "Generator")
{
    c.Method<&Generator::OnAudioFilterRead>("OnAudioFilterRead");
}
MRT_CLASS(Thrower, QE::MonoBehaviour, "Game.dll", "AudioFilterTests", "Thrower")
{
    c.Method<&Thrower::OnAudioFilterRead>("OnAudioFilterRead");
}
MRT_CLASS(NoFilter, QE::MonoBehaviour, "Game.dll", "AudioFilterTests", "NoFilter") { c.Method<&NoFilter::Update>("Update"); }
} // namespace audiofilter

namespace
{
using namespace audiofilter;

class AudioFilterTest : public bt::BehaviourTest
{
protected:
    void SetUp() override
    {
        BehaviourTest::SetUp();
        AudioModuleCallbacks::Start();
        m_Audio = Produce<AudioManager>();
        m_Audio->m_DSPBufferSize = 1024;
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
        g_System = m_Audio->GetFMODSystem();
        g_Calls = 0;
        g_OffMixerThread = 0;
        g_Unattached = 0;
        scenetest::ClearLog();
    }
    void TearDown() override
    {
        BehaviourTest::TearDown();
        AudioModuleCallbacks::Stop();
        g_System = nullptr;
    }
    // Mixes frames and answers the energy of what came out.
    double Mix(unsigned frames)
    {
        std::vector<float> mixed;
        EXPECT_EQ(FMOD::Testing::Pump(m_Audio->GetFMODSystem(), frames, &mixed), FMOD::OK);
        double energy = 0.0;
        for (float sample : mixed)
            energy += double(sample) * double(sample);
        return energy;
    }
    void AudioFrame(double seconds)
    {
        RunFrame(seconds);
        m_Audio->Update();
    }
    AudioClip* MakeClip(float length)
    {
        AudioClip* clip = Produce<AudioClip>();
        clip->m_Length = length;
        clip->m_Frequency = 44100;
        audiotest::GiveClipSoundData(*clip);
        return clip;
    }
    template<class T>
    static T* AddComponent(Quarn::GameObject& gameObject, const char* className)
    {
        std::string error;
        Quarn::Component* component = AddComponentByName(gameObject, className, &error);
        EXPECT_EQ(error, "");
        return static_cast<T*>(component);
    }
    static bool Bypassed(FMOD::DSP* dsp)
    {
        bool bypass = false;
        EXPECT_EQ(dsp->getBypass(&bypass), FMOD::OK);
        return bypass;
    }
    static AudioCustomFilter* FilterOf(FMOD::DSP* dsp)
    {
        void* userData = nullptr;
        dsp->getUserData(&userData);
        return static_cast<AudioCustomFilter*>(userData);
    }
    static FMOD::DSP* HeadOf(FMOD::ChannelGroup* group)
    {
        FMOD::DSP* head = nullptr;
        group->getDSPHead(&head);
        return head;
    }

    AudioManager* m_Audio = nullptr;
};

// A unit is made only for a script with the callback on an active object; it
// starts bypassed, plays while the behaviour is enabled and active, and is
// bypassed again when it is disabled.
TEST_F(AudioFilterTest, UnitsFollowTheirBehaviours)
{
    Quarn::GameObject& go = NewGameObject("filtered");
    MonoBehaviour* plain = AddScript(go, mrt::GetClass<NoFilter>());
    EXPECT_EQ(plain->GetOrCreateAudioCustomFilter(), nullptr);
    EXPECT_EQ(plain->GetAudioCustomFilter(), nullptr);

    MonoBehaviour* halver = AddScript(go, mrt::GetClass<Halver>());
    FMOD::DSP* dsp = halver->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_FALSE(Bypassed(dsp));
    EXPECT_EQ(FilterOf(dsp), halver->GetAudioCustomFilter());
    halver->SetEnabled(false);
    EXPECT_TRUE(Bypassed(dsp));
    EXPECT_FALSE(halver->GetAudioCustomFilter()->IsBehaviourActive());
    halver->SetEnabled(true);
    EXPECT_FALSE(Bypassed(dsp));

    // A new unit, asked for directly, starts bypassed.
    Quarn::GameObject& other = NewGameObject("other");
    MonoBehaviour* second = AddScript(other, mrt::GetClass<Halver>());
    second->SetEnabled(false);
    AudioCustomFilter* filter = second->GetAudioCustomFilter();
    filter->Cleanup();
    EXPECT_EQ(second->GetAudioCustomFilterDSP(), nullptr);
    FMOD::DSP* fresh = second->GetOrCreateAudioCustomFilter();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(Bypassed(fresh));

    // An inactive object makes none.
    Quarn::GameObject& asleep = NewGameObject("asleep");
    asleep.SetActive(false);
    MonoBehaviour* sleeper = AddScript(asleep, mrt::GetClass<Halver>());
    EXPECT_EQ(sleeper->GetOrCreateAudioCustomFilter(), nullptr);
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// A halving script on the source's object halves what the source plays
// (a quarter of the energy), on the mixer thread, attached to the runtime.
TEST_F(AudioFilterTest, ScriptFilterHalvesTheSourceOnTheMixerThread)
{
    Quarn::GameObject& go = NewGameObject("player");
    AudioSource* source = AddComponent<AudioSource>(go, "AudioSource");
    ASSERT_NE(source, nullptr);
    source->SetClip(PPtr<AudioClip>(MakeClip(4.0f)));
    source->SetSpatialBlend(0.0f);
    MonoBehaviour* halver = AddScript(go, mrt::GetClass<Halver>());
    halver->SetEnabled(false);
    source->Play(0.0);
    AudioFrame(0.1);
    const double plain = Mix(2048);
    EXPECT_EQ(g_Calls.load(), 0);

    halver->SetEnabled(true);
    FMOD::DSP* dsp = halver->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(HeadOf(source->GetWetGroup()), dsp);
    EXPECT_EQ(FilterOf(dsp)->m_OwnerSource, source);
    const double halved = Mix(2048);
    ASSERT_GT(plain, 0.0);
    EXPECT_NEAR(halved / plain, 0.25, 0.01);
    EXPECT_GT(g_Calls.load(), 0);
    EXPECT_EQ(g_OffMixerThread.load(), 0);
    EXPECT_EQ(g_Unattached.load(), 0);
    EXPECT_EQ(g_LastChannels.load(), 2);
    EXPECT_EQ(g_LastLength.load(), 1024 * 2);

    // Cleanup of a unit a source plays through stops the source first.
    halver->GetAudioCustomFilter()->Cleanup();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(halver->GetAudioCustomFilterDSP(), nullptr);

    // Destroying the behaviour deletes its filter and unit (the source it
    // served stops); the next play is unfiltered.
    source->Play(0.0);
    AudioFrame(0.1);
    ASSERT_NE(halver->GetAudioCustomFilterDSP(), nullptr);
    DestroyObjectWithChecks(halver, false);
    EXPECT_FALSE(source->IsPlaying());
    source->Play(0.0);
    AudioFrame(0.1);
    EXPECT_NEAR(Mix(2048) / plain, 1.0, 0.01);
}

// The buffer is sized for the largest block and kept for blocks of that
// size; any other size gets a fresh array that starts with its values.
TEST_F(AudioFilterTest, FilterBufferIsReusedOnlyForItsOwnSize)
{
    Quarn::GameObject& go = NewGameObject("g");
    AddScript(go, mrt::GetClass<Halver>());
    ScriptBufferManager* buffers = m_Audio->GetExistingScriptBufferManager();
    ASSERT_NE(buffers, nullptr);
    unsigned length = 0;
    int count = 0, outputs = 0, inputs = 0;
    m_Audio->GetFMODSystem()->getDSPBufferSize(&length, &count);
    m_Audio->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputs, &inputs, nullptr, nullptr);
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(buffers->m_FilterLength, int32_t(length) * std::max(outputs, inputs));
    ScriptingArrayPtr kept = buffers->m_FilterArray;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(ScriptingArrayGetLength(kept), uint32_t(buffers->m_FilterLength));
    static_cast<float*>(ScriptingArrayElementAddress(kept, 0, 4))[0] = 3.0f;
    Mutex::AutoLock lock(buffers->m_FilterMutex);
    EXPECT_EQ(buffers->GetFilterArray(uint32_t(buffers->m_FilterLength)), kept);
    ScriptingArrayPtr small = buffers->GetFilterArray(2048);
    ScriptingArrayPtr again = buffers->GetFilterArray(2048);
    EXPECT_NE(small, kept);
    EXPECT_NE(again, small);
    EXPECT_EQ(ScriptingArrayGetLength(small), 2048u);
    EXPECT_EQ(static_cast<float*>(ScriptingArrayElementAddress(small, 0, 4))[0], 3.0f);
    EXPECT_EQ(buffers->m_FilterArray, kept);
}

// A script that throws leaves the block as the kit gave it and is logged
// once per block; a disabled behaviour's callback returns at once.
TEST_F(AudioFilterTest, ThrowingAndDisabledScriptsLeaveTheBlock)
{
    Quarn::GameObject& go = NewGameObject("g");
    MonoBehaviour* thrower = AddScript(go, mrt::GetClass<Thrower>());
    FMOD::DSP* dsp = thrower->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    FMOD::DSP_STATE state;
    state.instance = dsp;
    std::vector<float> in(512 * 2, 0.5f), out(in);
    const auto failures = [] {
        int count = 0;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            count += entry.message.find("filter failed") != std::string::npos ? 1 : 0;
        return count;
    };
    scenetest::ClearLog();
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, in.data(), out.data(), 512, 2, 2), FMOD::OK);
    const int perBlock = failures();
    EXPECT_GE(perBlock, 1);
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, in.data(), out.data(), 512, 2, 2), FMOD::OK);
    EXPECT_EQ(failures(), perBlock);
    EXPECT_EQ(g_Calls.load(), 2);
    EXPECT_EQ(out, in);

    thrower->SetEnabled(false);
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, in.data(), out.data(), 512, 2, 2), FMOD::OK);
    EXPECT_EQ(g_Calls.load(), 2);

    // A halver writes no more samples than the output holds.
    Quarn::GameObject& mono = NewGameObject("mono");
    MonoBehaviour* halver = AddScript(mono, mrt::GetClass<Halver>());
    FMOD::DSP_STATE halving;
    halving.instance = halver->GetAudioCustomFilterDSP();
    std::vector<float> wide(256 * 2, 0.5f), narrow(256 + 1, 1.0f);
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&halving, wide.data(), narrow.data(), 256, 2, 1), FMOD::OK);
    EXPECT_EQ(narrow[0], 0.25f);
    EXPECT_EQ(narrow[255], 0.25f);
    EXPECT_EQ(narrow[256], 1.0f);
}

// A source without a clip plays its object's filter unit: a generating
// script is heard. Without a filter nothing plays and nothing is logged.
TEST_F(AudioFilterTest, SourceWithoutClipPlaysItsFilter)
{
    Quarn::GameObject& silent = NewGameObject("silent");
    AudioSource* nothing = AddComponent<AudioSource>(silent, "AudioSource");
    scenetest::ClearLog();
    nothing->Play(0.0);
    EXPECT_NE(nothing->GetDryGroup(), nullptr);
    EXPECT_NE(nothing->GetWetGroup(), nullptr);
    EXPECT_FALSE(nothing->IsPlaying());
    EXPECT_TRUE(scenetest::TakeLog().empty());

    Quarn::GameObject& go = NewGameObject("tone");
    AudioSource* source = AddComponent<AudioSource>(go, "AudioSource");
    source->SetSpatialBlend(0.0f);
    MonoBehaviour* generator = AddScript(go, mrt::GetClass<Generator>());
    source->Play(0.0);
    AudioFrame(0.1);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->GetPlayingDSP(), generator->GetAudioCustomFilterDSP());
    EXPECT_EQ(FilterOf(source->GetPlayingDSP())->m_OwnerSource, source);
    EXPECT_GT(Mix(1024), 0.0);
    EXPECT_GT(g_Calls.load(), 0);
    source->Stop(true);
    EXPECT_EQ(source->GetPlayingDSP(), nullptr);
    EXPECT_EQ(FilterOf(generator->GetAudioCustomFilterDSP())->m_OwnerSource, nullptr);
    EXPECT_FALSE(source->IsPlaying());
}

// A filter script added to the object of a playing source joins the head of
// its wet group at once.
TEST_F(AudioFilterTest, FilterAddedToAPlayingSourceJoinsItsWetGroup)
{
    Quarn::GameObject& go = NewGameObject("player");
    AudioSource* source = AddComponent<AudioSource>(go, "AudioSource");
    source->SetClip(PPtr<AudioClip>(MakeClip(2.0f)));
    source->Play(0.0);
    AudioFrame(0.1);
    MonoBehaviour* halver = AddScript(go, mrt::GetClass<Halver>());
    FMOD::DSP* dsp = halver->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(HeadOf(source->GetWetGroup()), dsp);
    EXPECT_FALSE(Bypassed(dsp));
    EXPECT_TRUE(source->IsPlaying());
}

// The listener takes the filters of its object into "FX_IgnoreVol", also one
// added later; a filter the source took first stays with the source.
TEST_F(AudioFilterTest, ListenerTakesFiltersUnlessTheSourceWasFirst)
{
    Quarn::GameObject& ears = NewGameObject("ears");
    AudioListener* listener = AddComponent<AudioListener>(ears, "AudioListener");
    ASSERT_NE(listener, nullptr);
    MonoBehaviour* halver = AddScript(ears, mrt::GetClass<Halver>());
    FMOD::DSP* dsp = halver->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(HeadOf(m_Audio->GetChannelGroup_FX_IgnoreVolume()), dsp);
    EXPECT_EQ(FilterOf(dsp)->m_OwnerListener, listener);

    // The listener was first: the source warns and leaves it.
    AudioSource* source = AddComponent<AudioSource>(ears, "AudioSource");
    source->SetClip(PPtr<AudioClip>(MakeClip(1.0f)));
    scenetest::ClearLog();
    source->Play(0.0);
    EXPECT_EQ(HeadOf(m_Audio->GetChannelGroup_FX_IgnoreVolume()), dsp);
    std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].instanceID, source->GetInstanceID());
    EXPECT_EQ(log[0].message.rfind("GameObject has both an AudioSource and an AudioListener attached.", 0), 0u);

    // The source was first: the listener warns and leaves it.
    Quarn::GameObject& both = NewGameObject("both");
    AudioSource* first = AddComponent<AudioSource>(both, "AudioSource");
    first->SetClip(PPtr<AudioClip>(MakeClip(1.0f)));
    first->SetLoop(true);
    MonoBehaviour* taken = AddScript(both, mrt::GetClass<Halver>());
    first->Play(0.0);
    FMOD::DSP* takenDSP = taken->GetAudioCustomFilterDSP();
    EXPECT_EQ(HeadOf(first->GetWetGroup()), takenDSP);
    scenetest::ClearLog();
    AudioListener* late = AddComponent<AudioListener>(both, "AudioListener");
    log = scenetest::TakeLog();
    ASSERT_FALSE(log.empty());
    for (const scenetest::LogEntry& entry : log)
        EXPECT_EQ(entry.instanceID, late->GetInstanceID()) << entry.message;
    EXPECT_EQ(HeadOf(first->GetWetGroup()), takenDSP);
    EXPECT_EQ(FilterOf(takenDSP)->m_OwnerListener, nullptr);
}

// A kit reset gives every filter a unit again with the bypass flag it had.
TEST_F(AudioFilterTest, KitResetRestoresEachUnitsBypass)
{
    Quarn::GameObject& go = NewGameObject("g");
    AddComponent<AudioListener>(go, "AudioListener");
    MonoBehaviour* on = AddScript(go, mrt::GetClass<Halver>());
    MonoBehaviour* off = AddScript(go, mrt::GetClass<Halver>());
    off->SetEnabled(false);
    m_Audio->ResetFMOD();
    FMOD::DSP* onDSP = on->GetAudioCustomFilterDSP();
    FMOD::DSP* offDSP = off->GetAudioCustomFilterDSP();
    ASSERT_NE(onDSP, nullptr);
    ASSERT_NE(offDSP, nullptr);
    EXPECT_FALSE(Bypassed(onDSP));
    EXPECT_TRUE(Bypassed(offDSP));
    EXPECT_TRUE(on->GetAudioCustomFilter()->IsBehaviourActive());
    EXPECT_EQ(HeadOf(m_Audio->GetChannelGroup_FX_IgnoreVolume()) != nullptr, true);
}

// With audio disabled there is no unit and no buffer.
TEST_F(AudioFilterTest, DisabledAudioMakesNoUnitAndNoBuffer)
{
    AudioManager* silent = Produce<AudioManager>();
    silent->m_DisableAudio = true;
    SetManagerInTable(kAudioManagerSlot, silent);
    silent->AfterLoad(0);
    Quarn::GameObject& go = NewGameObject("g");
    MonoBehaviour* halver = AddScript(go, mrt::GetClass<Halver>());
    ASSERT_NE(halver->GetAudioCustomFilter(), nullptr);
    EXPECT_EQ(halver->GetOrCreateAudioCustomFilter(), nullptr);
    EXPECT_EQ(silent->GetExistingScriptBufferManager(), nullptr);
    DestroyNow(go);
    SetManagerInTable(kAudioManagerSlot, m_Audio);
}
} // namespace
