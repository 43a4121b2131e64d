#include "CoreApiTestSupport.h"
#include "audio/AudioClip.h"
#include "tests/audio/ClipSoundData.h"
#include "audio/AudioManager.h"
#include "audio/AudioSource.h"
#include "files/BuiltinResources.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/audio/AudioBindings.h"
#include "scriptapi/text/TextMeshBindings.h"
#include "text/Font.h"
#include "text/GUIText.h"
#include "text/TextMesh.h"
#include "platform/fmod/FmodTesting.h"
#include <limits>
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using sat::Raised;

namespace
{
class AudioTextApiTest : public sat::CoreApiTest
{
protected:
    void SetUp() override
    {
        CoreApiTest::SetUp();
        m_Audio = Produce<AudioManager>();
        SetManagerInTable(kAudioManagerSlot, m_Audio);
        m_Audio->AfterLoad(0);
    }
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        GetBuiltinResourceTable().RegisterBuiltinResources(nullptr);
        TextMesh::CleanupClass();
        CoreApiTest::TearDown();
    }
    // The named component of a new game object (components it requires are
    // added with it).
    template<class W>
    W* AddTo(const char* component, int classID)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("g", "Transform", component, nullptr);
        m_GameObjects.push_back(&gameObject);
        return WrapperOf<W>(gameObject.QueryComponentExactClass(classID));
    }
    template<class T, class W>
    static T* Engine(W* wrapper)
    {
        return static_cast<T*>(static_cast<Object*>(wrapper->m_CachedPtr));
    }
    QE::AudioClip* Clip(float length)
    {
        AudioClip* clip = Produce<AudioClip>();
        clip->m_Length = length;
        clip->m_Frequency = 44100;
        audiotest::GiveClipSoundData(*clip);
        return WrapperOf<QE::AudioClip>(clip);
    }
    void Frame(double dt)
    {
        AdvanceFrame(*m_Time, dt);
        m_Audio->Update();
    }

    AudioManager* m_Audio = nullptr;
    std::vector<Quarn::GameObject*> m_GameObjects;
};

TEST_F(AudioTextApiTest, SourcesPlayStopAndReportThroughTheirMembers)
{
    QE::AudioSource* source = AddTo<QE::AudioSource>("AudioSource", ClassID::AudioSource);
    AudioSource* engine = Engine<AudioSource>(source);
    QE::AudioClip* clip = Clip(1.5f);
    EXPECT_FLOAT_EQ(clip->get_length(), 1.5f);
    EXPECT_EQ(clip->get_samples(), 66150);
    source->set_clip(clip);
    EXPECT_EQ(source->get_clip(), clip);

    // Rejected pitch values keep the old pitch, each with its warning.
    source->set_pitch(0.5f);
    const std::vector<std::pair<float, const char*>> rejected = {
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"}};
    for (const auto& [value, message] : rejected)
    {
        scenetest::ClearLog();
        source->set_pitch(value);
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].message, message);
        EXPECT_EQ(log[0].instanceID, engine->GetInstanceID());
        EXPECT_EQ(source->get_pitch(), 0.5f);
    }
    source->set_pitch(1.0f);

    // Plays until the clip's length has elapsed on the audio clock.
    scenetest::ClearLog();
    source->Play();
    EXPECT_TRUE(scenetest::TakeLog().empty());
    EXPECT_TRUE(source->get_isPlaying());
    Frame(1.0);
    EXPECT_TRUE(source->get_isPlaying());
    Frame(0.5);
    EXPECT_FALSE(source->get_isPlaying());

    // Playing twice restarts the main channel; one-shots keep playing, and
    // never loop. The same clip again stops nothing.
    source->set_loop(true);
    EXPECT_TRUE(source->get_loop());
    source->Play();
    source->PlayOneShot(Clip(1.0f));
    FMOD::Channel* first = engine->GetMainChannel();
    Frame(0.5);
    source->Play();
    EXPECT_NE(engine->GetMainChannel(), first);
    EXPECT_EQ(engine->GetOneShotCount(), 1);
    source->set_clip(clip);
    EXPECT_EQ(engine->GetOneShotCount(), 1);
    Frame(0.6);
    EXPECT_EQ(engine->GetOneShotCount(), 0);
    Frame(3.0);
    EXPECT_TRUE(source->get_isPlaying());
    source->Stop();
    EXPECT_FALSE(source->get_isPlaying());
    source->set_loop(false);

    // Play(44100) warns once and starts one second late.
    scenetest::ClearLog();
    source->Play(44100);
    EXPECT_EQ(scenetest::CountLog("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1);
    Frame(1.0);
    EXPECT_EQ(source->get_timeSamples(), 0);
    Frame(0.5);
    EXPECT_EQ(source->get_timeSamples(), 22050);
    source->set_time(1.0f);
    EXPECT_EQ(source->get_timeSamples(), 44100);
    source->set_timeSamples(100);
    EXPECT_EQ(source->get_timeSamples(), 100);
    source->Stop();

    // A null clip or one whose engine object is gone plays nothing, silently.
    QE::AudioClip* gone = Clip(1.0f);
    Object* goneEngine = Engine<Object>(gone);
    Forget(goneEngine);
    DestroySingleObject(goneEngine);
    scenetest::ClearLog();
    source->PlayOneShot(nullptr);
    source->PlayOneShot(gone);
    EXPECT_EQ(engine->GetOneShotCount(), 0);
    EXPECT_TRUE(scenetest::TakeLog().empty());

    // Settings.
    source->set_volume(2.0f);
    EXPECT_EQ(source->get_volume(), 1.0f);
    source->set_minDistance(3.0f);
    source->set_maxDistance(2.0f);
    EXPECT_EQ(engine->GetMaxDistance(), 3.0f);
    source->set_rolloffMode(QE::AudioRolloffMode::Custom);
    EXPECT_EQ(engine->GetRolloffMode(), 2);
    source->set_spatialBlend(0.5f);
    EXPECT_EQ(engine->GetPanLevelCurve().GetKey(0).value, 0.5f);
    source->set_playOnAwake(false);
    EXPECT_FALSE(engine->GetPlayOnAwake());

    // A disabled source refuses to play.
    engine->SetEnabled(false);
    scenetest::ClearLog();
    source->Play();
    EXPECT_EQ(scenetest::CountLog("Can not play a disabled audio source"), 1);
    EXPECT_FALSE(source->get_isPlaying());

    // The listener volume is the manager's.
    QE::AudioListener::set_volume(0.25f);
    EXPECT_EQ(m_Audio->GetListenerVolume(), 0.25f);

    // No subscriber: nothing happens.
    QE::AudioSettings::InvokeOnAudioConfigurationChanged(true);

    // A dead source raises before any check.
    Object* dead = Engine<Object>(source);
    m_GameObjects.clear();
    DestroyObjectWithChecks(&static_cast<AudioSource*>(dead)->GetGameObject(), true);
    EXPECT_EQ(Raised([&] { source->Play(); }).first, "NullReferenceException");
    EXPECT_EQ(Raised([&] { source->set_pitch(1.0f); }).first, "NullReferenceException");
}

TEST_F(AudioTextApiTest, TextMeshMembersRoundTrip)
{
    QE::TextMesh* text = AddTo<QE::TextMesh>("TextMesh", ClassID::TextMesh);
    text->set_text(sat::Str("Best: 1:02.5"));
    EXPECT_EQ(sat::Text(text->get_text()), "Best: 1:02.5");
    text->set_alignment(QE::TextAlignment::Right);
    text->set_anchor(QE::TextAnchor::MiddleCenter);
    text->set_characterSize(0.5f);
    text->set_lineSpacing(1.5f);
    text->set_tabSize(2.0f);
    EXPECT_EQ(text->get_alignment(), QE::TextAlignment::Right);
    EXPECT_EQ(text->get_anchor(), QE::TextAnchor::MiddleCenter);
    EXPECT_EQ(text->get_characterSize(), 0.5f);
    EXPECT_EQ(text->get_lineSpacing(), 1.5f);
    EXPECT_EQ(text->get_tabSize(), 2.0f);
    TextMesh* engine = Engine<TextMesh>(text);
    const int rebuilds = engine->GetRebuildCount();
    text->set_text(sat::Str("Best: 1:02.5"));
    EXPECT_EQ(engine->GetRebuildCount(), rebuilds);

    // Without a font of its own: the built-in "Arial.ttf", the same object
    // every time.
    Font* arial = Produce<Font>();
    static int s_FontID;
    s_FontID = arial->GetInstanceID();
    GetBuiltinResourceTable().RegisterBuiltinResources(
        [](const std::string&, int64_t localID) { return localID == 10102 ? s_FontID : 0; });
    QE::Font* font = text->get_font();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->m_CachedPtr, static_cast<void*>(arial));
    EXPECT_EQ(text->get_font(), font);
    Font* own = Produce<Font>();
    text->set_font(WrapperOf<QE::Font>(own));
    EXPECT_EQ(engine->GetFontReference().GetInstanceID(), own->GetInstanceID());
    text->set_font(nullptr);
    EXPECT_EQ(engine->GetFontReference().GetInstanceID(), 0);
    EXPECT_EQ(text->get_font(), font);

    QE::GUIText* label = AddTo<QE::GUIText>("GUIText", ClassID::GUIText);
    label->set_text(sat::Str("paused"));
    EXPECT_EQ(Engine<GUIText>(label)->GetText(), "paused");
}
} // namespace

namespace
{
// The camera record marshals its name as a native string and its flags
// unchanged, both ways; bit 0 marks a front-facing camera.
TEST_F(AudioTextApiTest, WebCamDeviceMarshalsNameAndFlags)
{
    QE::WebCamDevice device{sat::Str("Front Camera"), 3};
    EXPECT_TRUE(device.get_isFrontFacing());
    QE::WebCamDeviceNative native = QE::WebCamDeviceToNative(device);
    EXPECT_STREQ(native.name, "Front Camera");
    EXPECT_EQ(native.flags, 3);
    native.flags = 2;
    const QE::WebCamDevice back = QE::WebCamDeviceFromNative(native);
    EXPECT_EQ(sat::Text(back.m_Name), "Front Camera");
    EXPECT_FALSE(QE::WebCamDevice(back).get_isFrontFacing());
    QE::FreeWebCamDeviceNative(native);
    QE::WebCamDevice unnamed{nullptr, 0};
    QE::WebCamDeviceNative none = QE::WebCamDeviceToNative(unnamed);
    EXPECT_EQ(none.name, nullptr);
    EXPECT_EQ(QE::WebCamDeviceFromNative(none).m_Name, nullptr);
}
} // namespace

namespace audioconfig
{
// What the scripts' configuration handler heard, and how deep it goes on
// changing the configuration from inside its notification.
std::vector<std::string> g_Heard;
int g_ChangeDepth = 0;

struct ConfigurationListener : mrt::Object
{
    static void Changed(bool deviceWasChanged)
    {
        g_Heard.push_back(deviceWasChanged ? "device" : "settings");
        if (g_ChangeDepth-- > 0)
        {
            // A new configuration: another rate, then the manager's load step.
            AudioManager& manager = GetAudioManager();
            manager.m_SampleRate = manager.m_SampleRate == 22050 ? 32000 : 22050;
            manager.AfterLoad(0);
        }
    }
};
MRT_CLASS(ConfigurationListener, mrt::Object, "Tests.dll", "AudioTests", "ConfigurationListener")
{
    c.Method<&ConfigurationListener::Changed>("Changed");
}
} // namespace audioconfig

namespace
{
class AudioConfigurationTest : public AudioTextApiTest
{
protected:
    void SetUp() override
    {
        AudioTextApiTest::SetUp();
        audioconfig::g_Heard.clear();
        audioconfig::g_ChangeDepth = 0;
        const mrt::MethodInfo* method =
            mrt::ClassFindMethod(mrt::GetClass<audioconfig::ConfigurationListener>(), "Changed", 1, 0);
        m_Handler = static_cast<QE::AudioConfigurationChangeCallback*>(
            mrt::DelegateNew(mrt::GetClass<QE::AudioConfigurationChangeCallback>(), nullptr, method));
        QE::AudioSettings::add_OnAudioConfigurationChanged(m_Handler);
    }
    void TearDown() override
    {
        QE::AudioSettings::remove_OnAudioConfigurationChanged(m_Handler);
        FMOD::Testing::ClearFailures();
        AudioTextApiTest::TearDown();
    }
    QE::AudioConfigurationChangeCallback* m_Handler = nullptr;
};

// A reset for changed settings tells scripts once, with false, before the
// load step returns.
TEST_F(AudioConfigurationTest, ResetsAndDeviceChangesNotifyScriptsOnce)
{
    m_Audio->m_SampleRate = 22050;
    m_Audio->AfterLoad(0);
    EXPECT_EQ(audioconfig::g_Heard, (std::vector<std::string>{"settings"}));
    Frame(0.1);
    EXPECT_EQ(audioconfig::g_Heard.size(), 1u);

    // A device change the kit follows: one notification with true at the
    // update, no reset.
    audioconfig::g_Heard.clear();
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    EXPECT_EQ(audioconfig::g_Heard, (std::vector<std::string>{"device"}));
    Frame(0.1);
    EXPECT_EQ(audioconfig::g_Heard.size(), 1u);

    // One it cannot follow: the reset in that update, then one notification,
    // still with true.
    audioconfig::g_Heard.clear();
    scenetest::ClearLog();
    FMOD::Testing::FailCalls("System::setDriver", FMOD::ERR_OUTPUT_INIT, 1);
    FMOD::Testing::RaiseDeviceListChanged(m_Audio->GetFMODSystem());
    Frame(0.1);
    EXPECT_EQ(audioconfig::g_Heard, (std::vector<std::string>{"device"}));
    EXPECT_EQ(scenetest::TakeLog().size(), 1u) << "the warning";
}

// A handler that changes the configuration inside its notification hears
// two nested notifications; the third level is refused with the error.
TEST_F(AudioConfigurationTest, NestedNotificationsStopAfterTwoLevels)
{
    audioconfig::g_ChangeDepth = 5;
    scenetest::ClearLog();
    m_Audio->m_SampleRate = 22050;
    m_Audio->AfterLoad(0);
    EXPECT_EQ(audioconfig::g_Heard, (std::vector<std::string>{"settings", "settings"}));
    EXPECT_EQ(scenetest::CountLog("It appears that OnAudioConfigurationChanged is being called recursively and "
                                  "therefore the calls have been aborted after two recursions. Use the "
                                  "deviceWasChanged argument to only call AudioSettings.SetConfiguration in response "
                                  "to device changes."),
              1);
    // The depth unwinds: the next change is heard again.
    audioconfig::g_Heard.clear();
    audioconfig::g_ChangeDepth = 0;
    m_Audio->m_SampleRate = 44100;
    m_Audio->AfterLoad(0);
    EXPECT_EQ(audioconfig::g_Heard, (std::vector<std::string>{"settings"}));
    EXPECT_NE(m_Audio->GetFMODSystem(), nullptr);
}
} // namespace
