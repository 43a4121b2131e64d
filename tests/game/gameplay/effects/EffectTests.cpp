// Effect controllers switching emitters, trail and loop sound together, the
// one-shot sounds and the sound switch; the two trail-width drivers; and the
// camera shake by distance.
#include "EffectTestSupport.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/effects/EffectController.h"
#include "game/gameplay/effects/ShakeTrigger.h"
#include "particles/ParticleEmitter.h"
#include "render/mesh/LineRenderer.h"

namespace
{
using namespace effecttest;

// Builds everything the controller refers to before any controller exists, because AddController
// copies these members into it. Each test makes its own controller, so the checks begin from an
// effect that has not been switched on yet.
class EffectControllerTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        m_Manager = AddAudio();
        m_Trail = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f));
        m_Main = AddEmitter("Main");
        m_Tail = AddEmitter("Tail");
        m_Loop = NewSound(NewClip(44100, "loop"));
        m_A = NewSound(NewClip(44100, "a"));
        m_B = NewSound(NewClip(44100, "b"));
    }
    QE::ParticleEmitter* AddEmitter(const char* name)
    {
        Quarn::GameObject& object =
            Track(CreateGameObjectWithComponents(name, "Transform", "EllipsoidParticleEmitter", nullptr));
        // The components sit in the order they were named above, so index 0 is the Transform and
        // index 1 the emitter. Changing that list means changing this index.
        return Wrap<QE::ParticleEmitter>(&object.GetComponentAtIndex(1));
    }
    EffectController* AddController()
    {
        // The callback runs while the object is still inactive, so all references are set by the
        // time the controller is enabled. The audio settings matter most: a controller enabled
        // without them has a null source.
        return AddEffect<EffectController>("Effect", V(0.0f, 0.0f), [this](EffectController* e) {
            e->mainEmitter = m_Main;
            e->tailEmitter = m_Tail;
            e->trail = m_Trail;
            e->audioSettings = QE::ScriptableObject::CreateInstance<AudioSourceSettings>();
            e->loopSound = m_Loop;
            e->soundA = m_A;
            e->soundB = m_B;
        });
    }
    // Asks the engine's emitter rather than the script wrapper, so a switch counts only once it
    // has reached the engine side.
    static bool Emitting(QE::ParticleEmitter* emitter) { return Engine<ParticleEmitter>(emitter)->GetEmit(); }
    // The trail is shown and hidden through its whole game object, so that object's active state
    // is what tells.
    bool TrailShown() { return m_Trail->get_gameObject()->get_activeInHierarchy(); }

    GameAudioManager* m_Manager = nullptr;
    LineTrail* m_Trail = nullptr;
    QE::ParticleEmitter* m_Main = nullptr;
    QE::ParticleEmitter* m_Tail = nullptr;
    SoundAsset* m_Loop = nullptr;
    SoundAsset* m_A = nullptr;
    SoundAsset* m_B = nullptr;
};

TEST_F(EffectControllerTest, EmittersTrailAndLoopSwitchTogetherAndTheTailStopsLater)
{
    EffectController* effect = AddController();
    QE::AudioSource* source = effect->source;
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(effect->get_IsOn()) << "everything starts off";
    EXPECT_FALSE(Emitting(m_Main));
    EXPECT_FALSE(TrailShown());
    EXPECT_FALSE(source->get_isPlaying());

    effect->SetOn(true);
    EXPECT_TRUE(Emitting(m_Main));
    EXPECT_TRUE(Emitting(m_Tail));
    EXPECT_TRUE(TrailShown());
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_clip(), m_Loop->Clip);
    EXPECT_TRUE(source->get_loop());
    // Moves playback off position zero. Otherwise a loop restarted by the second SetOn(true) would
    // look the same as one left running.
    for (int i = 0; i < 10; ++i)
        AudioFrame();
    const int32_t position = source->get_timeSamples();
    EXPECT_GT(position, 0);
    effect->SetOn(true);
    EXPECT_EQ(source->get_timeSamples(), position) << "the loop is started once";

    // Trail and sound scale differently: the width is 0.5 times the default trailScale of 2,
    // giving 1.0, while the volume takes the 0.5 as it is.
    effect->SetIntensity(0.5f);
    EXPECT_FLOAT_EQ(Engine<::LineRenderer>(m_Trail->line)->GetParameters().startWidth, 1.0f);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.5f);

    effect->SetOn(false);
    EXPECT_FALSE(Emitting(m_Main));
    EXPECT_FALSE(TrailShown());
    EXPECT_FALSE(source->get_isPlaying());
    EXPECT_TRUE(Emitting(m_Tail)) << "the tail runs on for tailDelay";
    // Nine frames of 0.1 s make 0.9 s, just short of the default tailDelay of 1 s.
    for (int i = 0; i < 9; ++i)
        Frame(0.1);
    EXPECT_TRUE(Emitting(m_Tail));
    // Switched on and off again within the delay, the tail waits anew.
    effect->SetOn(true);
    // Starts the delay afresh. Counted from the first switch-off, the next nine frames reach 1.8
    // s, so a countdown still running from then would have stopped the tail before the check.
    effect->SetOn(false);
    for (int i = 0; i < 9; ++i)
        Frame(0.1);
    EXPECT_TRUE(Emitting(m_Tail));
    // Two frames bring the second wait to 1.1 s. Stopping at a nominal 1.0 s would leave the
    // result to the rounding of ten added steps of 0.1.
    Frame(0.1);
    Frame(0.1);
    EXPECT_FALSE(Emitting(m_Tail));
}

TEST_F(EffectControllerTest, TheLoopFollowsTheSoundSwitchOnlyWhileTheEffectIsOn)
{
    EffectController* effect = AddController();
    QE::AudioSource* source = effect->source;
    m_Manager->set_SoundOn(true);
    EXPECT_FALSE(source->get_isPlaying()) << "the effect is off";

    m_Manager->set_SoundOn(false);
    // Switched on while muted, the effect stays silent but remembers that it is on: the loop
    // starts at the later set_SoundOn(true) without another SetOn.
    effect->SetOn(true);
    EXPECT_FALSE(source->get_isPlaying());
    // A one-shot asked for while muted is dropped.
    effect->PlaySoundA();
    EXPECT_EQ(Engine<AudioSource>(source)->GetOneShotCount(), 0);
    m_Manager->set_SoundOn(true);
    EXPECT_TRUE(source->get_isPlaying());
    EXPECT_EQ(source->get_clip(), m_Loop->Clip);
    m_Manager->set_SoundOn(false);
    EXPECT_FALSE(source->get_isPlaying());

    // Disabled, the effect no longer follows the switch.
    m_Manager->set_SoundOn(true);
    effect->get_gameObject()->SetActive(false);
    // Off and on again, so that the switch really changes while the object is inactive. The loop
    // must not come back with it.
    m_Manager->set_SoundOn(false);
    m_Manager->set_SoundOn(true);
    EXPECT_FALSE(source->get_isPlaying());
}

TEST_F(EffectControllerTest, OneShotsKeepTheLoopFlagAndSoundBWaitsItsInterval)
{
    EffectController* effect = AddController();
    effect->SetOn(true);
    effect->PlaySoundA();
    EXPECT_EQ(Engine<AudioSource>(effect->source)->GetOneShotCount(), 1);
    EXPECT_TRUE(effect->source->get_loop()) << "loop on again after the one-shot";

    std::vector<float> plays;
    // Asks for the sound on each of 150 frames of 0.02 s, 3 s in all. Only a changed lastSoundTime
    // marks a request that was let through.
    for (int i = 0; i < 150; ++i)
    {
        const float before = effect->lastSoundTime;
        effect->PlaySoundB();
        if (effect->lastSoundTime != before)
            plays.push_back(effect->lastSoundTime);
        Frame(0.02);
    }
    // Without enough recorded plays the loop below would have little or nothing to compare and
    // would pass. Gaps of about 0.52 s leave room for more than four in 3 s.
    ASSERT_GE(plays.size(), 4u);
    for (size_t i = 1; i < plays.size(); ++i)
    {
        // A play needs more than the default 0.5 s since the last one. That is exactly 25 frames,
        // so the gap is 25 frames if rounding lands just above, otherwise 26, or 0.52 s.
        EXPECT_GT(plays[i] - plays[i - 1], 0.5f);
        EXPECT_LE(plays[i] - plays[i - 1], 0.52f + 1e-4f);
    }
}

TEST_F(EffectTest, TrailIntensityShowsAndHidesItsTrail)
{
    LineTrail* trail = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f));
    TrailIntensity* driver = AddEffect<TrailIntensity>("Driver", V(0.0f, 0.0f), [trail](TrailIntensity* t) {
        t->trail = trail;
        t->widthScale = 3.0f;
    });
    // Hidden beforehand, so that SetIntensity itself has to show the trail. The width is then 0.5
    // times the widthScale of 3, giving 1.5.
    trail->get_gameObject()->SetActive(false);
    driver->SetIntensity(0.5f);
    EXPECT_TRUE(trail->get_gameObject()->get_activeInHierarchy());
    EXPECT_FLOAT_EQ(trail->get_StartWidth(), 1.5f);
    driver->SetIntensity(0.0f);
    EXPECT_FALSE(trail->get_gameObject()->get_activeInHierarchy());
    EXPECT_FALSE(driver->shown);
    driver->SetIntensity(0.25f);
    // The trail is a separate object and is not parented to the driver here, so it goes inactive
    // only because the driver hides it when disabled.
    driver->get_gameObject()->SetActive(false);
    EXPECT_FALSE(trail->get_gameObject()->get_activeInHierarchy()) << "hidden with its driver";
}

TEST_F(EffectTest, TrailFlashRisesAtOnceAndSwitchesOffAtOneHundredth)
{
    LineTrail* trail = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f));
    trail->get_gameObject()->SetActive(false);
    TrailFlash* flash = AddEffect<TrailFlash>("Flash", V(0.0f, 0.0f), [trail](TrailFlash* f) { f->trail = trail; });
    flash->Flash(1.0f);
    // At the decay rate of 2 per second this frame would cover only 0.5. Reaching 1.0 shows that
    // the rate does not limit a rise.
    Frame(0.25);
    EXPECT_FLOAT_EQ(flash->level, 1.0f);
    EXPECT_TRUE(trail->get_gameObject()->get_activeInHierarchy());
    EXPECT_FLOAT_EQ(trail->get_StartWidth(), 1.0f);

    // Decaying at 2 per second toward 0 it passes 0.01 after 0.495 s.
    flash->Flash(0.0f);
    Frame(0.25);
    EXPECT_NEAR(flash->level, 0.5f, 1e-4f);
    EXPECT_NEAR(trail->get_StartWidth(), 0.5f, 1e-4f);
    // Takes off another 0.48, leaving 0.02, still above the threshold, so the trail stays visible.
    Frame(0.24);
    EXPECT_NEAR(flash->level, 0.02f, 1e-4f);
    EXPECT_TRUE(trail->get_gameObject()->get_activeInHierarchy());
    // Takes off 0.015, which alone would leave 0.005. Being under 0.01, the level snaps to exactly
    // 0, hence the exact comparison.
    Frame(0.0075);
    EXPECT_EQ(flash->level, 0.0f);
    EXPECT_EQ(flash->target, 0.0f);
    EXPECT_FALSE(trail->get_gameObject()->get_activeInHierarchy());

    flash->Flash(0.6f);
    Frame();
    EXPECT_TRUE(trail->get_gameObject()->get_activeInHierarchy());
    // The reset takes effect within the call, with no frame in between, whereas Flash above is
    // followed by a frame before its result is checked.
    flash->ResetFlash();
    EXPECT_EQ(flash->level, 0.0f);
    EXPECT_FALSE(trail->get_gameObject()->get_activeInHierarchy());
}

// Sets up a follower and a controller in the title state, the two things a trigger needs before it
// shakes anything. The follower's statics outlive a test, so they are cleared both before and
// after.
class ShakeTriggerTest : public EffectTest
{
protected:
    void SetUp() override
    {
        EffectTest::SetUp();
        // Must come before the follower is created, as creating it fills in the static Instance;
        // clearing afterwards would leave the triggers without a follower.
        CameraFollow::Statics() = CameraFollowStatics{};
        m_Follower = AddEffect<CameraFollow>("Camera", V(0.0f, 0.0f));
        // The camera stays put: only the follower's shake bookkeeping is
        // under test here, not its placing of the camera.
        m_Follower->set_enabled(false);
        m_Controller = AddEffect<GameController>("Controller", V(0.0f, 0.0f));
        m_Controller->State = GameController::kStateTitle;
    }
    void TearDown() override
    {
        CameraFollow::Statics() = CameraFollowStatics{};
        EffectTest::TearDown();
    }
    // Clears what an earlier trigger left in the shared follower. Otherwise the amplitude of 2
    // from one row would hold off the weaker shake of the next.
    void Calm()
    {
        m_Follower->shakeTime = 0.0f;
        m_Follower->shakeDuration = 1.0f;
        m_Follower->shakeAmplitude = 0.0f;
    }
    // The trigger fires as it is enabled inside AddEffect, so the follower already carries the
    // shake on return and no frame is needed. The range keeps its default of 10.
    ShakeTrigger* Shake(Vector3 at, float shakeTime = 1.0f)
    {
        return AddEffect<ShakeTrigger>("Shake", at, [shakeTime](ShakeTrigger* s) {
            s->strength = 2.0f;
            s->shakeTime = shakeTime;
        });
    }

    CameraFollow* m_Follower = nullptr;
    GameController* m_Controller = nullptr;
};

TEST_F(ShakeTriggerTest, StrengthFallsWithTheDistanceInThePlane)
{
    ASSERT_EQ(CameraFollow::get_Instance(), m_Follower);
    struct Row
    {
        Vector3 at;
        float amplitude;
    };
    // Strength falls linearly from 2 to 0 over the range of 10. Depth is ignored, so z = 7 still
    // gives 2; (3, 4) is 5 away and gives 1; the edge gives 0, and 12 away also gives 0 rather
    // than a negative value.
    for (const Row& row : {Row{V(0.0f, 0.0f, 7.0f), 2.0f}, Row{V(3.0f, 4.0f), 1.0f}, Row{V(0.0f, 10.0f), 0.0f},
                           Row{V(0.0f, -12.0f), 0.0f}})
    {
        SCOPED_TRACE(testing::Message() << row.at.x << " " << row.at.y << " " << row.at.z);
        Calm();
        ShakeTrigger* trigger = Shake(row.at);
        EXPECT_NEAR(m_Follower->shakeAmplitude, row.amplitude, 1e-5f);
        // A trigger out of range leaves the time at the 0 set by Calm, yet it still deactivates
        // its object, as the next check shows.
        EXPECT_EQ(m_Follower->shakeTime, row.amplitude > 0.0f ? 1.0f : 0.0f);
        EXPECT_FALSE(trigger->get_gameObject()->get_activeInHierarchy()) << "not repeatable";
    }
}

TEST_F(ShakeTriggerTest, AWeakerShakeNeverInterruptsAStrongerOne)
{
    Calm();
    ShakeTrigger* strong = Shake(V(0.0f, 0.0f));
    strong->repeatable = true;
    // Half the range away, this shake has strength 1 against a fresh 2. Its longer 3 s do not
    // help: neither amplitude nor duration changes.
    Shake(V(5.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(m_Follower->shakeAmplitude, 2.0f);
    EXPECT_FLOAT_EQ(m_Follower->shakeDuration, 1.0f);
    // With most of the strong shake spent, the weaker one takes over.
    m_Follower->shakeTime = 0.25f;
    // The stored amplitude is still 2, so comparing amplitudes alone would refuse this shake as
    // well. The time left of the running one counts too.
    Shake(V(5.0f, 0.0f), 3.0f);
    EXPECT_FLOAT_EQ(m_Follower->shakeAmplitude, 1.0f);
    EXPECT_FLOAT_EQ(m_Follower->shakeTime, 3.0f);

    // A shake of no duration does not block later ones.
    Calm();
    Shake(V(0.0f, 0.0f), 0.0f);
    Shake(V(5.0f, 0.0f));
    EXPECT_FLOAT_EQ(m_Follower->shakeAmplitude, 1.0f);

    // Before the title screen, or without a follower, nothing shakes.
    Calm();
    m_Controller->State = GameController::kStateBoot;
    strong->Trigger();
    EXPECT_EQ(m_Follower->shakeAmplitude, 0.0f);
    // Back to the title state before the follower is removed, so that the missing Instance is the
    // only thing left to stop the second trigger.
    m_Controller->State = GameController::kStateTitle;
    CameraFollow::Statics().Instance = nullptr;
    strong->Trigger();
    EXPECT_EQ(m_Follower->shakeAmplitude, 0.0f);
}
} // namespace

namespace
{
using namespace effecttest;
using Fields = std::vector<std::pair<std::string, std::string>>;

template<class T>
Fields FieldsOf(T* instance)
{
    // The wrapper's cached pointer leads to its engine object, which is a MonoBehaviour for script
    // components only, so pass nothing else here.
    return ScriptFields(*static_cast<MonoBehaviour*>(instance->m_CachedPtr));
}

// The lists are compared as vectors, so a field renamed, retyped, added or moved fails the test.
// Effects are added without a configure callback, which leaves their values at the defaults.
TEST_F(EffectTest, StoredSettingsInOrderWithTheirDefaults)
{
    const Fields trail = {{"maxPoints", "int"},          {"minSegment", "float"},   {"startWidth", "float"},
                          {"endWidth", "float"},         {"startColor", "ColorRGBA"}, {"endColor", "ColorRGBA"},
                          {"material", "PPtr<$Material>"}};
    LineTrail* line = AddEffect<LineTrail>("Trail", V(0.0f, 0.0f));
    EXPECT_EQ(FieldsOf(line), trail);
    EXPECT_EQ(line->maxPoints, 50);
    EXPECT_EQ(line->minSegment, 0.25f);
    EXPECT_EQ(line->endColor.a, 1.0f);
    // The fading trail stores the plain trail's fields first, in the same order, and adds its own
    // at the end.
    Fields fading = trail;
    fading.emplace_back("lifetime", "float");
    FadingLineTrail* fadingTrail = AddEffect<FadingLineTrail>("Fading", V(0.0f, 0.0f));
    EXPECT_EQ(FieldsOf(fadingTrail), fading);
    EXPECT_EQ(fadingTrail->lifetime, 1.0f);

    EffectController* effect = AddEffect<EffectController>("Effect", V(0.0f, 0.0f));
    // Running state such as source and lastSoundTime is absent from the list: it is not stored
    // with the settings.
    EXPECT_EQ(FieldsOf(effect), (Fields{{"surfaceKind", "int"},
                                        {"mainEmitter", "PPtr<$ParticleEmitter>"},
                                        {"tailEmitter", "PPtr<$ParticleEmitter>"},
                                        {"tailDelay", "float"},
                                        {"trail", "PPtr<$LineTrail>"},
                                        {"trailScale", "float"},
                                        {"audioSettings", "PPtr<$AudioSourceSettings>"},
                                        {"loopSound", "PPtr<$SoundAsset>"},
                                        {"soundA", "PPtr<$SoundAsset>"},
                                        {"soundB", "PPtr<$SoundAsset>"},
                                        {"minSoundInterval", "float"}}));
    EXPECT_EQ(effect->tailDelay, 1.0f);
    EXPECT_EQ(effect->trailScale, 2.0f);
    EXPECT_EQ(effect->minSoundInterval, 0.5f);
    EXPECT_EQ(effect->source, nullptr) << "no settings, no sound";

    TrailFlash* flash = AddEffect<TrailFlash>("Flash", V(0.0f, 0.0f));
    EXPECT_EQ(FieldsOf(flash), (Fields{{"trail", "PPtr<$LineTrail>"}, {"widthScale", "float"}, {"decayRate", "float"}}));
    EXPECT_EQ(flash->decayRate, 2.0f);
    EXPECT_EQ(FieldsOf(AddEffect<TrailIntensity>("Intensity", V(0.0f, 0.0f))),
              (Fields{{"trail", "PPtr<$LineTrail>"}, {"widthScale", "float"}}));
    // This test does not use the shake fixture, and the trigger below fires on being enabled.
    // Clearing the statics makes sure it finds no follower.
    CameraFollow::Statics() = CameraFollowStatics{};
    ShakeTrigger* shake = AddEffect<ShakeTrigger>("Shake", V(0.0f, 0.0f));
    EXPECT_EQ(FieldsOf(shake),
              (Fields{{"strength", "float"}, {"shakeTime", "float"}, {"range", "float"}, {"repeatable", "UInt8"}}));
    EXPECT_EQ(shake->range, 10.0f);
}
} // namespace
