// The sound components: created sources, the emitter's one-shots and ambient
// timer, looping players and the switch, one-shots once per enable, spawn
// sounds ahead of the camera, and the slide sound's ground and air phases.
#include "AudioTestSupport.h"
#include "scriptapi/camera/CameraBindings.h"

namespace servicetest
{
namespace
{
// Gives each test a sound manager that has already had a frame, plus a fresh settings asset that
// tests can change before making a component.
class SoundComponentTest : public GameAudioTest
{
protected:
    void SetUp() override
    {
        GameAudioTest::SetUp();
        m_Manager = NewManager();
        Frame();
        m_Settings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
    }
    // Adds the component to an inactive object, fills in its fields and only then activates it, so
    // its start-up code sees the final values. The configure argument is a plain function pointer:
    // lambdas passed here cannot capture, which is why some tests hand over their sounds in static
    // locals.
    template<class T>
    T* NewSoundComponent(const char* name, void (*configure)(T*, AudioSourceSettings*) = nullptr)
    {
        QE::GameObject* object = NewObject(name, false);
        T* component = object->AddComponent<T>();
        if (configure != nullptr)
            configure(component, m_Settings);
        object->SetActive(true);
        return component;
    }
    // Goes from the script wrapper to the engine's own source, which offers values the tests need,
    // such as the rolloff mode and the number of running one-shots.
    static AudioSource* Engine(QE::AudioSource* source)
    {
        return static_cast<AudioSource*>(static_cast<Object*>(source->m_CachedPtr));
    }
    mrt::ArrayOf<SoundAsset*>* Sounds(std::initializer_list<SoundAsset*> sounds)
    {
        auto* array = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), int64_t(sounds.size()));
        int64_t i = 0;
        for (SoundAsset* s : sounds)
            array->Items()[i++] = s;
        return array;
    }

    GameAudioManager* m_Manager = nullptr;
    AudioSourceSettings* m_Settings = nullptr;
};

void WithSettings(SoundEmitter* e, AudioSourceSettings* s) { e->Settings = s; }

TEST_F(SoundComponentTest, CreatedSourcesAreQuietThreeDimensionalAndFollowTheAsset)
{
    // These values differ from the defaults checked at the end (1, 20 and 100), so a match shows
    // that the source took them from the asset.
    m_Settings->RolloffMode = 0;
    m_Settings->MinDistance = 5.0f;
    m_Settings->MaxDistance = 50.0f;
    SoundEmitter* emitter = NewSoundComponent<SoundEmitter>("emitter", &WithSettings);
    AudioSource* source = Engine(emitter->Source);
    EXPECT_FALSE(source->GetPlayOnAwake());
    EXPECT_FALSE(emitter->Source->get_loop());
    EXPECT_EQ(source->GetRolloffMode(), 0);
    EXPECT_EQ(source->GetMaxDistance(), 50.0f);
    // A pan level of 1 means fully three-dimensional sound.
    EXPECT_EQ(source->GetPanLevelCurve().GetKey(0).value, 1.0f);

    AudioSourceSettings* defaults = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
    EXPECT_EQ(defaults->RolloffMode, 1);
    EXPECT_EQ(defaults->MinDistance, 20.0f);
    EXPECT_EQ(defaults->MaxDistance, 100.0f);
}

TEST_F(SoundComponentTest, EmitterOneShotsDoNotInterruptUnlessAsked)
{
    SoundEmitter* emitter = NewSoundComponent<SoundEmitter>("emitter", &WithSettings);
    SoundAsset* a = NewSound(NewClip(44100, "a"));
    SoundAsset* b = NewSound(NewClip(44100, "b"));
    // No frame runs in this test, so the one-second clip is still playing at each of the calls
    // below.
    emitter->PlayAssetOnce(a);
    EXPECT_TRUE(emitter->Source->get_isPlaying());
    EXPECT_EQ(emitter->Source->get_clip(), a->Clip);
    // Playing: the once-forms do nothing, the interrupting form replaces.
    emitter->PlayRandomOnce(Sounds({b}));
    emitter->PlayAssetOnce(b);
    EXPECT_EQ(emitter->Source->get_clip(), a->Clip);
    // The last argument asks for interruption; with it the running clip is replaced.
    emitter->PlayRandom(Sounds({b}), true);
    EXPECT_EQ(emitter->Source->get_clip(), b->Clip);
    // A one-shot leaves the source's clip alone.
    emitter->PlaySound(a, true);
    EXPECT_EQ(emitter->Source->get_clip(), b->Clip);
    // The one-shot is counted separately and plays beside the clip of the source.
    EXPECT_EQ(Engine(emitter->Source)->GetOneShotCount(), 1);

    // Sound off: nothing starts.
    emitter->Source->Stop();
    m_Manager->set_SoundOn(false);
    emitter->PlayAsset(a, true);
    emitter->PlayRandom(Sounds({a}), true);
    EXPECT_FALSE(emitter->Source->get_isPlaying());
}

TEST_F(SoundComponentTest, AmbientSoundsComeWithGapsBetweenTheDelays)
{
    // This emitter has no ambient sounds and serves as the control: its source must stay quiet
    // through the whole run.
    SoundEmitter* silent = NewSoundComponent<SoundEmitter>("silent", &WithSettings);
    SoundEmitter* emitter = NewSoundComponent<SoundEmitter>("ambient", [](SoundEmitter* e, AudioSourceSettings* s) {
        e->Settings = s;
        auto* sounds = mrt::ArrayNewOf<SoundAsset*>(mrt::GetClass<SoundAsset>(), 1);
        auto* asset = QE::ScriptableObject::CreateInstance<SoundAsset>();
        sounds->Items()[0] = asset;
        e->AmbientSounds = sounds;
    });
    // The clip is shorter than the smallest gap of 3 s, so one ambient sound has ended well before
    // the next is due.
    emitter->AmbientSounds->Items()[0]->Clip = NewClip(4410); // 0.1 s
    EXPECT_GE(emitter->AmbientTimer, 3.0f);
    EXPECT_LE(emitter->AmbientTimer, 10.0f);

    std::vector<double> plays;
    double now = 0.0;
    // 600 frames of 0.1 s make 60 s. With gaps of at most 10.1 s, the fifth sound comes by 50.5 s
    // at the latest, hence the minimum of five below.
    for (int frame = 0; frame < 600; ++frame)
    {
        const float before = emitter->AmbientTimer;
        Frame(0.1);
        now += 0.1;
        // The timer counts down, so a higher value after a frame means that it ran out and a new
        // delay was drawn in that frame.
        if (emitter->AmbientTimer > before)
            plays.push_back(now);
        EXPECT_FALSE(silent->Source->get_isPlaying());
    }
    ASSERT_GE(plays.size(), 5u);
    for (size_t i = 1; i < plays.size(); ++i)
    {
        EXPECT_GE(plays[i] - plays[i - 1], 3.0 - 1e-6);
        // The timer is looked at once a frame, so a drawn delay of 10 s can stretch by one frame
        // to 10.1 s. The 1e-6 covers the rounding in the summed time.
        EXPECT_LE(plays[i] - plays[i - 1], 10.1 + 1e-6);
    }
}

TEST_F(SoundComponentTest, LoopingPlayerIsNotRestartedAndComesBackWithTheSwitch)
{
    static SoundAsset* s_Sound;
    // Assigned apart from the declaration, because the initialiser of a static local runs only
    // once, while each run of the test needs a new sound.
    s_Sound = NewSound(NewClip(44100));
    SoundPlayer* player = NewSoundComponent<SoundPlayer>("loop", [](SoundPlayer* p, AudioSourceSettings* s) {
        p->Settings = s;
        p->Loop = true;
        p->Volume = 0.5f;
        p->Sound = s_Sound;
    });
    QE::AudioSource* source = player->get_Source();
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_volume(), 0.5f);
    // Moves the position away from 0, so a restart by the next Play call would show.
    Run(0.5);
    const int32_t position = source->get_timeSamples();
    EXPECT_GT(position, 0);
    player->Play();
    EXPECT_EQ(source->get_timeSamples(), position);

    m_Manager->set_SoundOn(false);
    EXPECT_FALSE(source->get_isPlaying());
    m_Manager->set_SoundOn(true);
    EXPECT_TRUE(source->get_isPlaying());
    // Coming back with the switch starts the loop from its beginning; the position is not kept.
    EXPECT_EQ(source->get_timeSamples(), 0);

    // Disabled, it no longer follows the switch.
    player->set_enabled(false);
    // Disabling does not stop the source either, so it plays on even with the sound off.
    m_Manager->set_SoundOn(false);
    EXPECT_TRUE(source->get_isPlaying());
}

TEST_F(SoundComponentTest, RandomOneShotPlaysOncePerEnable)
{
    static mrt::ArrayOf<SoundAsset*>* s_Sounds;
    s_Sounds = Sounds({NewSound(NewClip(44100))});
    RandomOneShot* shot = NewSoundComponent<RandomOneShot>("shot", [](RandomOneShot* r, AudioSourceSettings* s) {
        r->Settings = s;
        r->Sounds = s_Sounds;
    });
    AudioSource* source = Engine(shot->Source);
    // The second frame shows that the one-shot is not repeated while the component stays enabled.
    Frame();
    Frame();
    EXPECT_EQ(source->GetOneShotCount(), 1);
    // The source stops with its object; enabled again, one more one-shot.
    shot->get_gameObject()->SetActive(false);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    shot->get_gameObject()->SetActive(true);
    Frame();
    Frame();
    EXPECT_EQ(source->GetOneShotCount(), 1);

    // Sound off at that moment: not played later either.
    m_Manager->set_SoundOn(false);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    // Enabling gives one chance to play. Here it passes while the sound is off, so switching the
    // sound on afterwards brings nothing back.
    shot->get_gameObject()->SetActive(false);
    shot->get_gameObject()->SetActive(true);
    Frame();
    m_Manager->set_SoundOn(true);
    Frame();
    EXPECT_EQ(source->GetOneShotCount(), 0);

    // Without settings it warns with its path and uses its object's source.
    scenetest::ClearLog();
    QE::GameObject* bare = NewObject("bare", false);
    // The object is given its own source before the component, which is what RandomOneShot falls
    // back on when it has no settings.
    bare->AddComponent<QE::AudioSource>();
    bare->AddComponent<RandomOneShot>();
    bare->SetActive(true);
    EXPECT_TRUE(HasMessageStartingWith(Messages(), std::string(GameLiterals::kRandomOneShotNoSettings) + "bare"));
}

TEST_F(SoundComponentTest, ARandomOneShotWithoutAnySourceSaysSoOnceAndStaysSilent)
{
    static mrt::ArrayOf<SoundAsset*>* s_Sounds;
    s_Sounds = Sounds({NewSound(NewClip(44100))});
    scenetest::ClearLog();
    // The settings are deliberately ignored and the object has no source of its own, so Source
    // stays null.
    RandomOneShot* shot = NewSoundComponent<RandomOneShot>("mute", [](RandomOneShot* r, AudioSourceSettings*) {
        r->Sounds = s_Sounds;
    });
    EXPECT_EQ(shot->Source, nullptr);
    for (int i = 0; i < 5; ++i)
        Frame();
    // The switch, the disabling and the enabling each run code that would use the source, so each
    // has to cope with a null one.
    m_Manager->set_SoundOn(false);
    m_Manager->set_SoundOn(true);
    shot->get_gameObject()->SetActive(false);
    shot->get_gameObject()->SetActive(true);
    Frame();
    int errors = 0;
    for (const scenetest::LogEntry& entry : scenetest::TakeLog())
    {
        EXPECT_EQ(entry.message.find("Exception"), std::string::npos) << entry.message;
        // Compared as a whole text and counted: although the component is enabled twice, the error
        // may appear only once.
        if (entry.message == std::string(GameLiterals::kRandomOneShotNoSource) + "mute")
            ++errors;
    }
    EXPECT_EQ(errors, 1);
}

TEST_F(SoundComponentTest, SpawnSoundsPlayOnlyAheadOfTheCamera)
{
    QE::GameObject* view = NewObject("Main Camera");
    view->AddComponent<QE::Camera>();
    static_cast<Quarn::GameObject*>(view->m_CachedPtr)->SetTag(5);
    view->get_transform()->set_position(QE::Vector3(10.0f, 0.0f, -10.0f));

    // The camera stands at x = 10 and only x changes between the cases. Equal x counts as not
    // ahead, so 10 stays silent and 11 is heard.
    const std::pair<float, bool> cases[] = {{9.0f, false}, {10.0f, false}, {11.0f, true}};
    for (const auto& [x, heard] : cases)
    {
        QE::GameObject* object = NewObject("spawned", false);
        object->get_transform()->set_position(QE::Vector3(x, 0.0f, 0.0f));
        QE::AudioSource* source = object->AddComponent<QE::AudioSource>();
        source->set_clip(NewClip(44100));
        // Turned off so that only SpawnSound can have started the source.
        source->set_playOnAwake(false);
        object->AddComponent<SpawnSound>();
        object->SetActive(true);
        EXPECT_EQ(source->get_isPlaying(), heard) << x;
        if (heard)
        {
            m_Manager->set_SoundOn(false);
            EXPECT_FALSE(source->get_isPlaying());
            // Switched on again, so the setting does not carry over to whatever follows.
            m_Manager->set_SoundOn(true);
        }
    }
}

TEST_F(SoundComponentTest, SlideSoundBendsInTheAirAndResumesTheGroundLoop)
{
    static SoundAsset* s_Ground;
    static SoundAsset* s_Air;
    s_Ground = NewSound(NewClip(44100, "ground"));
    s_Air = NewSound(NewClip(44100, "air"));
    SlideSound* slide = NewSoundComponent<SlideSound>("slide", [](SlideSound* s, AudioSourceSettings* settings) {
        s->Settings = settings;
        s->GroundSound = s_Ground;
        s->AirSound = s_Air;
    });
    // Driven step by step: the frame's own step asks the body.
    slide->set_enabled(false);
    // Start is called by hand because the component is disabled and no frame has run for it.
    slide->Start();
    QE::AudioSource* source = slide->Source;
    EXPECT_TRUE(source->get_loop());
    EXPECT_EQ(source->get_clip(), s_Ground->Clip);
    slide->Step(true, 0.02f);
    EXPECT_EQ(source->get_pitch(), 1.0f);

    // Half a second in the air: halfway between the start values and the
    // short-air values.
    slide->Step(false, 0.5f);
    // From a start pitch of 1.0, being at 1.25 halfway means that the pitch is heading for 1.5.
    EXPECT_NEAR(source->get_pitch(), 1.25f, 1e-5f);
    EXPECT_NEAR(source->get_volume(), 0.775f, 1e-5f);

    // Past the threshold the air sound takes over; its pitch follows the height.
    source->set_timeSamples(5000);
    slide->get_transform()->set_position(QE::Vector3(0.0f, 5.0f, 0.0f));
    // Air time adds up over the steps: 0.5 + 0.6 = 1.1 s, which passes the threshold.
    slide->Step(false, 0.6f);
    EXPECT_EQ(source->get_clip(), s_Air->Clip);
    EXPECT_EQ(slide->GroundPosition, 5000);
    EXPECT_NEAR(source->get_pitch(), 0.75f, 1e-5f);
    slide->get_transform()->set_position(QE::Vector3(0.0f, 100.0f, 0.0f));
    slide->Step(false, 0.02f);
    EXPECT_NEAR(source->get_pitch(), 1.25f, 1e-5f);
    slide->get_transform()->set_position(QE::Vector3(0.0f, 55.0f, 0.0f));
    slide->Step(false, 0.02f);
    // Height 55 gives the middle of 0.75 and 1.25. A straight line from height 5 to 100 would give
    // about 1.013, so low heights are held at the lowest pitch until the range begins.
    EXPECT_NEAR(source->get_pitch(), 1.0f, 1e-5f);

    // Landing: the ground loop continues where it was left.
    slide->Step(true, 0.02f);
    EXPECT_EQ(source->get_clip(), s_Ground->Clip);
    EXPECT_EQ(source->get_timeSamples(), 5000);
    EXPECT_EQ(slide->AirTime, 0.0f);

    // Sound off: stopped.
    m_Manager->set_SoundOn(false);
    // A grounded step normally keeps the loop going; with the sound off it must not start it
    // again.
    slide->Step(true, 0.02f);
    EXPECT_FALSE(source->get_isPlaying());
}
} // namespace
} // namespace servicetest
