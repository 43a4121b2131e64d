/*
 * Runs a boost from charge to expiry. SetCharge previews Next through SetProgress, SetLevel makes
 * a stage Current, and Activate applies its limits, velocity kick and timer. FixedUpdate then
 * counts the timer down, fades the stage by the time left and puts the base limits back. Update
 * only turns the holder that carries the effects. SetBody has to come before SetLevel, because
 * Activate raises a null reference without a body and works from the limit SetBody recorded.
 */
#include "game/gameplay/player/Boost.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/gameplay/skier/Skier.h"
#include "game/services/GameAudioManager.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Object;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;

// Leaves particles already in the air to live out, so a fading stage thins out instead of
// vanishing as it does with SwitchAndClear.
void SetEmitting(QuarnEngine::ParticleEmitter* emitter, bool on)
{
    if (Exists(emitter))
        emitter->set_emit(on);
}

// Switches the emitter and empties it.
void SwitchAndClear(QuarnEngine::ParticleEmitter* emitter, bool on)
{
    if (!Exists(emitter))
        return;
    emitter->set_emit(on);
    emitter->ClearParticles();
}

void SetTrailActive(LineTrail* trail, bool active)
{
    if (Exists(trail))
        trail->get_gameObject()->SetActive(active);
}

BoostStage* NewStage()
{
    auto* stage = static_cast<BoostStage*>(mrt::ObjectNew(mrt::GetClass<BoostStage>()));
    stage->Constructor();
    return stage;
}
} // namespace

// ---------------------------------------------------------------------------
// BoostStage

void BoostStage::Constructor()
{
    Enabled = true;
    Duration = 3.0f;
    LimitBonus = 5.0f;
    SpeedShare = 0.65f;
}

void BoostStage::Setup(Boost* owner, QuarnEngine::Transform* holder)
{
    // A disabled stage never gets an emitter, trail or audio source, which is why the other
    // methods check each of them before use.
    if (!Enabled)
        return;
    Emitter = GameUtils::SpawnChild(EmitterPrefab, holder);
    Trail = GameUtils::SpawnChild(TrailPrefab, holder);
    // The audio source is looked up on the trail's object, so a stage without a trail also plays
    // no sound.
    if (!Exists(Trail))
        return;
    QuarnEngine::Transform* transform = Trail->get_transform();
    transform->set_localPosition(transform->get_localPosition() + owner->VisualOffset);
    StageAudio = Trail->GetComponent<QuarnEngine::AudioSource>();
}

// The hard stop used by Reset: particles are cleared at once, where Update(0) lets them live out.
// Switching the trail's object off also silences the audio source that sits on it.
void BoostStage::Stop()
{
    if (!Enabled)
        return;
    IsPlaying = false;
    SwitchAndClear(Emitter, false);
    SetTrailActive(Trail, false);
}

// Below 1 an idle stage ignores the value: 0.4 shows nothing at first, but after a 1.0 has started
// the stage, 0.4 dims it. Each call with 1 or more runs Start again, sound included.
void BoostStage::SetProgress(float x)
{
    if (x >= 1.0f)
        Start();
    else if (IsPlaying)
        Update(x);
}

void BoostStage::Start()
{
    SetEmitting(Emitter, true);
    SetTrailActive(Trail, true);
    QuarnEngine::AudioClip* clip = SoundAsset::ClipOf(Sound);
    if (GameAudioManager::IsSoundOn() && Exists(StageAudio) && Exists(clip))
    {
        StageAudio->set_loop(false);
        StageAudio->PlayOneShot(clip);
        StageAudio->set_loop(true);
    }
    // An earlier fade may have left the trail thin and the volume low, so both go back to full
    // here.
    Update(1.0f);
    IsPlaying = true;
}

void BoostStage::Update(float x)
{
    if (x > 0.0f)
    {
        if (Exists(Trail) && Exists(TrailPrefab))
        {
            // Width follows an ease-out curve and alpha a straight line: x = 0.5 gives 0.75 of the
            // width and an alpha of 0.65. The width is taken from the prefab, not the spawned
            // trail, so repeated calls do not shrink it further.
            const float rest = 1.0f - x;
            Trail->SetWidth((1.0f - rest * rest) * TrailPrefab->startWidth);
            Trail->SetStartColor(QuarnEngine::Color(1.0f, 1.0f, 1.0f, Mathf::Lerp(0.3f, 1.0f, x)));
        }
        if (Exists(StageAudio))
            StageAudio->set_volume(x);
        return;
    }
    // Clearing IsPlaying below makes SetProgress ignore values under 1 until the next Start.
    SetEmitting(Emitter, false);
    SetTrailActive(Trail, false);
    if (Exists(StageAudio))
        StageAudio->Stop();
    IsPlaying = false;
}

// ---------------------------------------------------------------------------
// Boost

void Boost::Constructor()
{
    Stage1 = NewStage();
    Stage2 = NewStage();
    Stage3 = NewStage();
    Stage4 = NewStage();
    LowCharge = 0.33f;
    HighCharge = 0.66f;
    TurnRate = 4.0f;
    Direction = Vector3(1.0f, 0.0f, 0.0f);
}

// The engine calls Awake before OnEnable, so the emitters and stage effects exist by the time
// Reset silences them.
void Boost::Awake()
{
    QuarnEngine::GameObject* holder = QuarnEngine::GameObject::New(mrt::StringNew(GameLiterals::kBoostHolderName));
    Holder = holder->get_transform();
    // The parent is set first so that the offset and rotation below are relative to the boost's
    // own transform.
    Holder->set_parent(get_transform());
    Holder->set_localPosition(HolderOffset);
    Holder->set_localRotation(Quaternion::get_identity());
    LowEmitter = GameUtils::SpawnChild(LowChargeEmitterPrefab, Holder);
    HighEmitter = GameUtils::SpawnChild(HighChargeEmitterPrefab, Holder);
    for (BoostStage* stage : {Stage1, Stage2, Stage3, Stage4})
    {
        if (stage == nullptr)
            mrt::RaiseNullReference();
        stage->Setup(this, Holder);
    }
}

void Boost::Reset()
{
    level = 0;
    Current = nullptr;
    Next = Stage1;
    Timer = 0.0f;
    Steering = false;
    engaged = false;
    Direction = Vector3(1.0f, 0.0f, 0.0f);
    Charge = 0.0f;
    SwitchAndClear(LowEmitter, false);
    SwitchAndClear(HighEmitter, false);
    for (BoostStage* stage : {Stage1, Stage2, Stage3, Stage4})
        if (stage != nullptr)
            stage->Stop();
    // A boost cut short by a disable would otherwise leave the raised limits in place. Restore
    // raises a null reference when a skier is set but no body is.
    if (Exists(skier))
        Restore();
}

void Boost::SetBody(MotionBody* value)
{
    body = value;
    if (value == nullptr)
        mrt::RaiseNullReference();
    // The limit is recorded once, so the body must be handed over while no boost has raised it.
    // Later outside changes to maxSpeed are overwritten by Activate and Restore.
    BaseLimit = value->maxSpeed;
}

void Boost::SetSkier(Skier* value)
{
    skier = value;
    if (value == nullptr)
        mrt::RaiseNullReference();
    SkierBase1 = value->cruiseSpeed;
    SkierBase2 = value->minSlideSpeed;
}

// Adds to the recorded bases, not to the current values, so renewing a boost does not stack: base
// 10 with bonus 2 stays 12 however often it is applied, and bonus 0 restores 10.
void Boost::ApplySkierBonus(float bonus)
{
    if (!Exists(skier))
        return;
    skier->cruiseSpeed = SkierBase1 + bonus;
    skier->minSlideSpeed = SkierBase2 + bonus;
}

void Boost::SetCharge(float x)
{
    if (Next != nullptr)
        Next->SetProgress(x);
    // The emitters switch only when the charge crosses a threshold, since switching on every call
    // would keep emptying them. With LowCharge 0.33, going from 0.2 to 0.5 switches on, 0.5 to 0.6
    // does nothing, and 0.6 to 0.1 switches off.
    if (Charge <= LowCharge && LowCharge < x)
        SwitchAndClear(LowEmitter, true);
    else if (x <= LowCharge && LowCharge < Charge)
        SwitchAndClear(LowEmitter, false);
    if (Charge <= HighCharge && HighCharge < x)
        SwitchAndClear(HighEmitter, true);
    else if (x <= HighCharge && HighCharge < Charge)
        SwitchAndClear(HighEmitter, false);
    // Stored last, because the crossing tests above compare the old charge with the new one.
    Charge = x;
}

BoostStage* Boost::GetStage(int32_t value)
{
    BoostStage* stage = nullptr;
    switch (value)
    {
    case 1: stage = Stage1; break;
    case 2: stage = Stage2; break;
    case 3: stage = Stage3; break;
    case 4: stage = Stage4; break;
    default: return nullptr;
    }
    return stage != nullptr && stage->Enabled ? stage : nullptr;
}

bool Boost::HasLevel(int32_t value) { return (level == value && engaged) || GetStage(value) != nullptr; }

// Null is allowed: Next is null from level 3 on, and Current is null while no level is active.
void Boost::FadeOut(BoostStage* stage)
{
    if (stage != nullptr && stage->IsPlaying)
        stage->Update(0.0f);
}

// From level 1, a request for 1 gives level 2 and a request for 3 goes straight to 3. From level
// 3, lower requests only renew it, so level 4 needs an explicit 4. If the wanted stage is missing
// or disabled, the running one is renewed instead.
bool Boost::SetLevel(int32_t value)
{
    const int32_t current = level;
    if (current == 4)
    {
        Activate();
        return true;
    }
    int32_t request = value;
    if (current >= value)
        request = current < 3 ? current + 1 : current;
    if (request != current)
    {
        BoostStage* stage = GetStage(request);
        if (stage != nullptr)
        {
            // The old stage must fade before Current is replaced, or nothing would be left to end
            // its effects.
            FadeOut(Current);
            level = request;
            Current = stage;
            Activate();
            // The charge preview ends with stage 3, so stage 4 is never previewed.
            Next = request < 3 ? GetStage(request + 1) : nullptr;
            return true;
        }
        if (Current == nullptr)
            return false;
    }
    Activate();
    return true;
}

void Boost::Activate()
{
    if (Current == nullptr || body == nullptr)
        mrt::RaiseNullReference();
    SwitchAndClear(LowEmitter, false);
    SwitchAndClear(HighEmitter, false);
    // With the charge recorded as full while both emitters are off, they stay dark until the
    // charge falls to their threshold and rises past it again.
    Charge = 1.0f;
    Current->Start();
    Timer = Current->Duration;
    // Holds the timer at its full duration until FixedUpdate finds ground or Engage is called.
    engaged = false;
    const float limit = BaseLimit + Current->LimitBonus;
    body->maxSpeed = limit;
    ApplySkierBonus(Current->SkierBonus);

    // With the default stage settings and a base limit of 20, the limit becomes 25 and the kick
    // 16.25.
    const float kick = limit * Current->SpeedShare;
    const float e = Mathf::get_Epsilon();
    Vector3& velocity = body->velocity;
    if (body->get_IsGrounded())
    {
        const Vector3 n = body->get_GroundContact().Normal;
        // The surface normal turned a quarter clockwise, pointing towards +x on upward-facing
        // ground: normal (0.6, 0.8) gives (0.8, -0.6), down the slope. Any speed into or off the
        // ground is dropped when the kick applies.
        const Vector3 t(n.y, -n.x, 0.0f);
        if (Vector3::Dot(velocity, t) < kick)
            velocity = t * kick;
    }
    else if (velocity.x >= -e)
    {
        if (velocity.get_magnitude() < kick)
            velocity = Vector3::Normalize(velocity) * kick;
    }
    else
    {
        // Moving backwards in the air, the body is pushed along its own facing by the missing part
        // only: 4 along it with a kick of 16.25 adds 12.25 and keeps the sideways part. If it also
        // faces backwards, the whole velocity is replaced.
        const Vector3 right = body->get_transform()->get_right();
        if (right.x >= -e)
        {
            const float along = Vector3::Dot(velocity, right);
            if (along < kick)
                velocity = velocity + right * (kick - along);
        }
        else
            velocity = Vector3(kick, 0.0f, 0.0f);
    }
}

void Boost::Restore()
{
    if (body == nullptr)
        mrt::RaiseNullReference();
    body->maxSpeed = BaseLimit;
    ApplySkierBonus(0.0f);
}

// Looks at the charge emitters only; a playing stage's emitter does not count.
bool Boost::IsEmitting()
{
    return (Exists(LowEmitter) && LowEmitter->get_emit()) || (Exists(HighEmitter) && HighEmitter->get_emit());
}

void Boost::FixedUpdate()
{
    if (Timer <= 0.0f)
        return;
    if (!engaged)
    {
        if (body == nullptr)
            mrt::RaiseNullReference();
        // Time in the air does not use up the boost, unless Engage has already set the flag.
        if (!body->get_IsGrounded())
            return;
        FadeOut(Next);
        engaged = true;
    }
    Timer -= QuarnEngine::Time::get_fixedDeltaTime();
    if (Timer > 0.0f)
    {
        // The timer is already below the duration here, so the ratio stays under 1 and the stage
        // fades instead of starting again: 1.5 of 3 seconds left gives 0.5.
        Current->SetProgress(Timer / Current->Duration);
        return;
    }
    Timer = 0.0f;
    Restore();
    FadeOut(Next);
    // Has to run before Current is cleared. The engaged flag stays set after expiry, until the
    // next Activate or Reset.
    FadeOut(Current);
    level = 0;
    Current = nullptr;
    Next = Stage1;
}

void Boost::Update()
{
    // A boost no form has attached yet has nothing to steer.
    if (body == nullptr)
        return;
    const Vector3 heading = Vector3::Normalize(body->velocity);
    if (body->get_IsGrounded() || !IsEmitting())
    {
        Direction = heading;
        Steering = false;
    }
    else
    {
        // The first charging frame in the air snaps to the heading; later ones close a share of
        // the gap, 0.08 at TurnRate 4 and a 0.02 second frame.
        Direction = Steering ? Vector3::Lerp(Direction, heading, TurnRate * QuarnEngine::Time::get_deltaTime()) : heading;
        Steering = true;
    }
    const Vector3 forward(0.0f, 0.0f, 1.0f);
    // Turns the holder about z alone so that its x axis follows Direction: (1, 0, 0) gives an up
    // vector of (0, 1, 0), which is no rotation. It is set in world space, so the body's own tilt
    // does not add to it.
    Holder->set_rotation(Quaternion::LookRotation(forward, Vector3::Normalize(Vector3::Cross(forward, Direction))));
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(BoostStage, mrt::Object, GameLiterals::kImage, "", "BoostStage")
{
    constexpr uint16_t kState = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Enabled", &BoostStage::Enabled);
    c.Field("Duration", &BoostStage::Duration);
    c.Field("LimitBonus", &BoostStage::LimitBonus);
    c.Field("SpeedShare", &BoostStage::SpeedShare);
    c.Field("SkierBonus", &BoostStage::SkierBonus);
    c.Field("EmitterPrefab", &BoostStage::EmitterPrefab);
    c.Field("TrailPrefab", &BoostStage::TrailPrefab);
    c.Field("Sound", &BoostStage::Sound);
    c.Field("Emitter", &BoostStage::Emitter, kState);
    c.Field("Trail", &BoostStage::Trail, kState);
    c.Field("StageAudio", &BoostStage::StageAudio, kState);
    c.Field("IsPlaying", &BoostStage::IsPlaying, kState);
    c.Method<&BoostStage::Constructor>(".ctor", kCtor);
    c.Method<&BoostStage::Setup>("Setup");
    c.Method<&BoostStage::Stop>("Stop");
    c.Method<&BoostStage::SetProgress>("SetProgress");
    c.Method<&BoostStage::Start>("Start");
    c.Method<&BoostStage::Update>("Update");
}

MRT_CLASS(Boost, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "Boost")
{
    // Run-time fields are kept out of the saved data; Awake, Reset and the setters fill them.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("HolderOffset", &Boost::HolderOffset);
    c.Field("VisualOffset", &Boost::VisualOffset);
    c.Field("Stage1", &Boost::Stage1);
    c.Field("Stage2", &Boost::Stage2);
    c.Field("Stage3", &Boost::Stage3);
    c.Field("Stage4", &Boost::Stage4);
    c.Field("LowCharge", &Boost::LowCharge);
    c.Field("LowChargeEmitterPrefab", &Boost::LowChargeEmitterPrefab);
    c.Field("HighCharge", &Boost::HighCharge);
    c.Field("HighChargeEmitterPrefab", &Boost::HighChargeEmitterPrefab);
    c.Field("TurnRate", &Boost::TurnRate);
    c.Field("Skier", &Boost::skier, kState);
    c.Field("Body", &Boost::body, kState);
    c.Field("Holder", &Boost::Holder, kState);
    c.Field("BaseLimit", &Boost::BaseLimit, kState);
    c.Field("SkierBase1", &Boost::SkierBase1, kState);
    c.Field("SkierBase2", &Boost::SkierBase2, kState);
    c.Field("LowEmitter", &Boost::LowEmitter, kState);
    c.Field("HighEmitter", &Boost::HighEmitter, kState);
    c.Field("Level", &Boost::level, kState);
    c.Field("Current", &Boost::Current, kState);
    c.Field("Next", &Boost::Next, kState);
    c.Field("Timer", &Boost::Timer, kState);
    c.Field("Steering", &Boost::Steering, kState);
    c.Field("Engaged", &Boost::engaged, kState);
    c.Field("Direction", &Boost::Direction, kState);
    c.Field("Charge", &Boost::Charge, kState);
    c.Method<&Boost::Constructor>(".ctor", kCtor);
    c.Method<&Boost::Awake>("Awake", kEngineCallback);
    c.Method<&Boost::OnEnable>("OnEnable", kEngineCallback);
    c.Method<&Boost::FixedUpdate>("FixedUpdate", kEngineCallback);
    c.Method<&Boost::Update>("Update", kEngineCallback);
    c.Method<&Boost::SetBody>("SetBody");
    c.Method<&Boost::SetSkier>("SetSkier");
    c.Method<&Boost::SetCharge>("SetCharge");
    c.Method<&Boost::SetLevel>("SetLevel");
    c.Method<&Boost::HasLevel>("HasLevel");
    c.Method<&Boost::GetStage>("GetStage");
    c.Method<&Boost::Engage>("Engage");
    c.Method<&Boost::get_Skier>("get_Skier");
    c.Method<&Boost::get_Body>("get_Body");
    c.Method<&Boost::IsActive>("get_IsActive");
    c.Method<&Boost::IsEmitting>("get_IsEmitting");
    c.Method<&Boost::get_Engaged>("get_Engaged");
    c.Method<&Boost::get_Level>("get_Level");
}
} // namespace Game
