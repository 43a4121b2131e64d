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
#include "files/FileSystem.h"
#include "scene/ObjectRegistry.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scripting/MonoScript.h"
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFileWriter.h"
#include "tests/support/SoundFile.h"
#include "tests/support/TempFolder.h"
#include <atomic>
#include <cmath>
#include <cstring>
#include <utility>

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

// A destroyed listener gives its filters up: a source of the object takes
// them afterwards without the warning of a filter claimed by a listener.
TEST_F(AudioFilterTest, ADestroyedListenerLeavesItsFiltersToTheSource)
{
    Quarn::GameObject& ears = NewGameObject("ears");
    AudioListener* listener = AddComponent<AudioListener>(ears, "AudioListener");
    ASSERT_NE(listener, nullptr);
    MonoBehaviour* halver = AddScript(ears, mrt::GetClass<Halver>());
    FMOD::DSP* dsp = halver->GetAudioCustomFilterDSP();
    ASSERT_NE(dsp, nullptr);
    ASSERT_EQ(FilterOf(dsp)->m_OwnerListener, listener);
    DestroyObjectWithChecks(listener, false);
    EXPECT_EQ(FilterOf(dsp)->m_OwnerListener, nullptr);

    AudioSource* source = AddComponent<AudioSource>(ears, "AudioSource");
    source->SetClip(PPtr<AudioClip>(MakeClip(1.0f)));
    scenetest::ClearLog();
    source->Play(0.0);
    EXPECT_TRUE(scenetest::TakeLog().empty());
    EXPECT_EQ(HeadOf(source->GetWetGroup()), dsp);
    EXPECT_EQ(FilterOf(dsp)->m_OwnerSource, source);
}

// Objects destroyed one by one, the game object first (as a file's objects
// unload): the playing source's release touches only the filters it holds,
// never the freed object's component list, and hands them back, so the
// filter's later cleanup names no freed source. A filter destroyed first
// leaves the source's list, so the source's release names no freed filter.
TEST_F(AudioFilterTest, ReleasedSourcesLetGoOfTheirFilters)
{
    for (bool filterFirst : {false, true})
    {
        SCOPED_TRACE(filterFirst);
        Quarn::GameObject& go = NewGameObject("skier");
        AudioSource* source = AddComponent<AudioSource>(go, "AudioSource");
        source->SetClip(PPtr<AudioClip>(MakeClip(2.0f)));
        source->SetLoop(true);
        MonoBehaviour* halver = AddScript(go, mrt::GetClass<Halver>());
        source->Play(0.0);
        AudioFrame(0.1);
        AudioCustomFilter* filter = halver->GetAudioCustomFilter();
        ASSERT_NE(filter, nullptr);
        ASSERT_EQ(filter->m_OwnerSource, source);
        EXPECT_EQ(source->GetHeldFilters(), std::vector<AudioCustomFilter*>{filter});
        FMOD::DSP* dsp = filter->GetDSP();
        EXPECT_EQ(HeadOf(source->GetWetGroup()), dsp);
        if (filterFirst)
        {
            go.RemoveComponentAtIndex(go.GetComponentIndex(halver));
            DestroySingleObject(halver);
            EXPECT_TRUE(source->GetHeldFilters().empty());
        }
        // Only the source outlives its game object here: the other
        // components leave the object first.
        std::vector<Object*> others;
        while (go.GetComponentCount() > 1)
        {
            const int index = go.GetComponentIndex(source) == 0 ? 1 : 0;
            others.push_back(&go.GetComponentAtIndex(index));
            go.RemoveComponentAtIndex(index);
        }
        DestroySingleObject(&go);
        DestroySingleObject(source);
        if (!filterFirst)
        {
            EXPECT_EQ(filter->m_OwnerSource, nullptr);
            EXPECT_NE(HeadOf(m_Audio->GetChannelGroup_FX_UseVolume()), dsp);
        }
        for (Object* component : others)
            DestroySingleObject(component);
        Mix(1024);
    }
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

// Sources read from a scene file that the file writer wrote, their filter
// scripts generating a constant level, measured in the WAV output the kit
// writes as it is pumped.
class AudioSceneFileTest : public AudioFilterTest
{
protected:
    void SetUp() override
    {
        m_Wav = m_Folder / "out.wav";
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_WAVWRITER, m_Wav.c_str());
        AudioFilterTest::SetUp();
        CreateFileSystem();
        CreatePersistentManager();
    }
    void TearDown() override
    {
        CleanupPersistentManager();
        for (bool gameObjects : {true, false})
            for (int id : m_Loaded)
                if (Object* object = FindObjectInInstanceIDMap(id))
                {
                    if (gameObjects && object->IsDerivedFromClassID(ClassID::GameObject))
                        DestroyObjectWithChecks(object, false);
                    else if (!gameObjects)
                        DestroySingleObject(object);
                }
        DestroyFileSystem();
        AudioFilterTest::TearDown();
        FMOD::Host_SetOutput(FMOD::OUTPUTTYPE_DEVICE, nullptr);
    }
    // Writes the listener, a source that follows the listener volume and one
    // that ignores it, each source with a generator script, and reads them
    // back as a scene load does.
    void WriteAndLoadScene()
    {
        MonoScript* script = MonoScript::CreateForClass(mrt::GetClass<Generator>());
        ASSERT_NE(script, nullptr);
        SerializedFileWriter writer;
        int64_t localID = 1;
        ASSERT_TRUE(writer.AddObject(*script, localID++));
        std::vector<Quarn::GameObject*> made;
        for (const char* name : {"ears", "tone", "loud"})
        {
            Quarn::GameObject& go = NewGameObject(name);
            made.push_back(&go);
            if (std::strcmp(name, "ears") == 0)
                AddComponent<AudioListener>(go, "AudioListener");
            else
            {
                AudioSource* source = AddComponent<AudioSource>(go, "AudioSource");
                source->SetPlayOnAwake(false);
                source->SetSpatialBlend(0.0f);
                AddScript(go, mrt::GetClass<Generator>())->SetScript(script->GetInstanceID(), nullptr);
            }
            ASSERT_TRUE(writer.AddObject(go, localID++));
            for (int i = 0; i < go.GetComponentCount(); ++i)
                ASSERT_TRUE(writer.AddObject(go.GetComponentAtIndex(i), localID++));
        }
        const std::string path = m_Folder / "scene";
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        for (Quarn::GameObject* go : made)
            DestroyNow(*go);
        DestroySingleObject(script);
        m_Loaded = bt::LoadSceneFile(path);
        ASSERT_EQ(m_Loaded.size(), size_t(localID - 1));
        for (int id : m_Loaded)
            if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::AudioSource)
                (std::strcmp(object->GetName(), "loud") == 0 ? m_Loud : m_Tone) =
                    static_cast<AudioSource*>(object);
        ASSERT_NE(m_Tone, nullptr);
        ASSERT_NE(m_Loud, nullptr);
        // Not part of the stored form: set as a script sets it.
        m_Loud->SetIgnoreListenerVolume(true);
    }
    uint64_t Clock() { return FMOD::Testing::GetDSPClock(m_Audio->GetFMODSystem()); }
    // The WAV file's samples (interleaved, full scale 1), once the kit has
    // closed it.
    std::vector<float> ReadWav(int& channels)
    {
        m_Audio->CloseFMOD();
        SoundFile file = ReadSoundFile(m_Wav);
        channels = file.channels;
        return std::move(file.samples);
    }
    // The mean absolute sample of frames [begin, end).
    static double Level(const std::vector<float>& samples, int channels, uint64_t begin, uint64_t end)
    {
        double sum = 0.0;
        size_t count = 0;
        for (size_t i = size_t(begin) * size_t(channels); i < size_t(end) * size_t(channels) && i < samples.size(); ++i, ++count)
            sum += std::fabs(double(samples[i]));
        return count != 0 ? sum / double(count) : -1.0;
    }

    TempFolder m_Folder;
    std::string m_Wav;
    std::vector<int> m_Loaded;
    AudioSource* m_Tone = nullptr;
    AudioSource* m_Loud = nullptr;
};

// The listener volume halves a source in the groups that follow it and
// leaves one that ignores it; the script's Play(44100) starts the source one
// second of the mixer's rate after the call.
TEST_F(AudioSceneFileTest, ListenerVolumeAndTheScriptsDelayInTheFile)
{
    WriteAndLoadScene();
    ASSERT_NE(m_Tone, nullptr);
    int rate = 0;
    m_Audio->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_GT(rate, 0);
    const unsigned kBlock = 4096;
    struct Segment
    {
        uint64_t begin, end;
    };
    auto pump = [&]() {
        m_Audio->Update();
        const uint64_t begin = Clock() + 1024; // past the block the change lands in
        EXPECT_EQ(FMOD::Testing::Pump(m_Audio->GetFMODSystem(), kBlock, nullptr), FMOD::OK);
        return Segment{begin, Clock()};
    };
    m_Tone->Play(0.0);
    const Segment full = pump();
    m_Audio->SetListenerVolume(0.5f);
    const Segment halved = pump();
    m_Tone->Stop(true);
    m_Loud->Play(0.0);
    const Segment ignoring = pump();
    m_Loud->Stop(true);
    m_Audio->SetListenerVolume(1.0f);
    pump();

    scenetest::ClearLog();
    const uint64_t called = Clock();
    icall::AudioSource_Play(WrapperOf<QE::AudioSource>(m_Tone), 44100);
    EXPECT_EQ(scenetest::CountLog("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1);
    m_Audio->Update();
    for (unsigned pumped = 0; pumped < unsigned(rate) * 3 / 2; pumped += kBlock)
        FMOD::Testing::Pump(m_Audio->GetFMODSystem(), kBlock, nullptr);

    int channels = 0;
    const std::vector<float> samples = ReadWav(channels);
    ASSERT_GT(channels, 0);
    const double level = Level(samples, channels, full.begin, full.end);
    EXPECT_GT(level, 0.05);
    EXPECT_NEAR(Level(samples, channels, halved.begin, halved.end) / level, 0.5, 1e-3);
    EXPECT_NEAR(Level(samples, channels, ignoring.begin, ignoring.end) / level, 1.0, 1e-3);
    // Silent until one second after the call, then the tone.
    uint64_t first = called;
    while (size_t(first) * size_t(channels) < samples.size() && std::fabs(samples[size_t(first) * size_t(channels)]) < 1e-4f)
        ++first;
    EXPECT_GE(first, called + uint64_t(rate));
    EXPECT_LE(first, called + uint64_t(rate) + 4);
}

// A source and its clip written with the file writer: read back, the clip
// is heard in the file from the frame its play scheduled, for a relative
// delay and for an absolute time on the mixer clock.
TEST_F(AudioSceneFileTest, ScheduledPlaysStartOnTheirFrameInTheFile)
{
    AudioClip* clip = MakeClip(1.0f);
    Quarn::GameObject& go = NewGameObject("player");
    AudioSource* written = AddComponent<AudioSource>(go, "AudioSource");
    written->SetPlayOnAwake(false);
    written->SetSpatialBlend(0.0f);
    written->SetClip(PPtr<AudioClip>(clip));
    SerializedFileWriter writer;
    ASSERT_TRUE(writer.AddObject(*clip, 1));
    ASSERT_TRUE(writer.AddObject(go, 2));
    for (int i = 0; i < go.GetComponentCount(); ++i)
        ASSERT_TRUE(writer.AddObject(go.GetComponentAtIndex(i), 3 + i));
    const std::string path = m_Folder / "played";
    ASSERT_TRUE(writer.WriteToFile(path.c_str()));
    DestroyNow(go);
    Destroy(clip);
    m_Loaded = bt::LoadSceneFile(path);
    AudioSource* source = nullptr;
    for (int id : m_Loaded)
        if (Object* object = FindObjectInInstanceIDMap(id); object != nullptr && object->GetClassID() == ClassID::AudioSource)
            source = static_cast<AudioSource*>(object);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->GetClip(), nullptr);
    int rate = 0;
    m_Audio->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_GT(rate, 0);
    auto pumpSeconds = [&](double seconds) {
        for (unsigned pumped = 0; pumped < unsigned(double(rate) * seconds); pumped += 1024)
            FMOD::Testing::Pump(m_Audio->GetFMODSystem(), 1024, nullptr);
    };

    const uint64_t relativeCall = Clock();
    source->Play(-0.25);
    m_Audio->Update();
    pumpSeconds(0.5);
    source->Stop(true);
    m_Audio->Update();
    pumpSeconds(0.1);
    // Half a second ahead of the clock, as an absolute time.
    const uint64_t absoluteStart = Clock() + uint64_t(rate / 2);
    source->Play(double(absoluteStart) / double(rate));
    m_Audio->Update();
    pumpSeconds(0.75);

    int channels = 0;
    const std::vector<float> samples = ReadWav(channels);
    ASSERT_GT(channels, 0);
    auto firstHeard = [&](uint64_t from) {
        uint64_t frame = from;
        while (size_t(frame) * size_t(channels) < samples.size() && std::fabs(samples[size_t(frame) * size_t(channels)]) < 1e-4f)
            ++frame;
        return frame;
    };
    const uint64_t relative = firstHeard(relativeCall);
    EXPECT_GE(relative, relativeCall + uint64_t(rate / 4));
    EXPECT_LE(relative, relativeCall + uint64_t(rate / 4) + 4);
    const uint64_t absolute = firstHeard(absoluteStart - uint64_t(rate / 4));
    EXPECT_GE(absolute, absoluteStart);
    EXPECT_LE(absolute, absoluteStart + 4);
}
} // namespace
