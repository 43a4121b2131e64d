/*
 * Runs a barrier that swings when a skier rig comes near or a player enters its trigger. Both
 * paths lead to Activate, which plays sounds, spawns the effect and starts the swing; Update then
 * turns SwingPart until the time is up. State goes from idle to swinging to done, and OnEnable
 * brings it back to idle. A player's entry can also boost the player, or count as a hit that
 * breaks the barrier, and ends by raising the shared Triggered event.
 */
#include "game/gameplay/world/SwingBarrier.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/skier/Skier.h"
#include "game/gameplay/slope/GeometryUtils.h"
#include "game/gameplay/world/Breakable.h"
#include "game/services/GameAudioManager.h"
#include "game/services/InstanceUtils.h"
#include "game/services/SoundAsset.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
// A new virtual opens its own slot, while the two override sets below reuse the slot of the base
// method.
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCallbackOverride = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;

void PlayOnce(QE::AudioSource* source, SoundAsset* sound)
{
    // Looping is switched off first so that a source configured to loop does not carry that
    // setting into these single sounds.
    Checked(source)->set_loop(false);
    source->PlayOneShot(SoundAsset::ClipOf(sound));
}
} // namespace

SwingBarrierStatics& SwingBarrier::Statics()
{
    // The fields belong to the runtime class, so the barriers share one Triggered event rather
    // than having one each.
    return *mrt::StaticFields<SwingBarrierStatics>(mrt::GetClass<SwingBarrier>());
}

void SwingBarrier::Constructor()
{
    // The overrides here replace the base methods, so each calls its base version itself, ahead of
    // its own work.
    PlayerProximityTrigger::Constructor();
    Name = mrt::StringNew(GameLiterals::kSwingBarrierName);
    StartAngle = -45.0f;
    SwingTime = 0.5f;
    ExtraSounds = NewList<SoundAsset>();
    ExtraSoundChance = 0.25f;
}

void SwingBarrier::Awake()
{
    PlayerProximityTrigger::Awake();
    Source = Checked(SourceSettings)->CreateSource(get_gameObject());
    // A random first index varies which extra sound a barrier starts with; after that they play in
    // list order.
    NextExtraSound = QE::Random::Range(0, ListCount(ExtraSounds));
}

void SwingBarrier::OnEnable()
{
    PlayerProximityTrigger::OnEnable();
    State = kSwingIdle;
    SwingTimer = 0.0f;
    // The rest pose is an angle of its own; the part takes up the swing angles only from the first
    // swinging update.
    Checked(SwingPart)->set_localEulerAngles(QE::Vector3(0.0f, 180.0f, 0.0f));
}

void SwingBarrier::Update()
{
    PlayerProximityTrigger::Update();
    // Rigs are looked for only while idle, so one that lingers in reach cannot start the swing
    // again. A player's entry can, in any state.
    if (State == kSwingIdle)
    {
        const QE::Vector3 position = get_transform()->get_position();
        SkierList* rigs = Skier::get_All();
        for (int32_t i = 0; i < ListCount(rigs); ++i)
        {
            Skier* rig = ListAt(rigs, i);
            MotionBody* body = Checked(rig)->get_Body();
            if (!QE::Object::op_Implicit(body) || !body->get_enabled())
                continue;
            const QE::Vector3 at = rig->get_transform()->get_position();
            if (WithinReach(position, at, Radius, body->get_Radius()) && IsInExtendedView(at))
            {
                Activate();
                break;
            }
        }
    }
    else if (State == kSwingSwinging)
    {
        SwingTimer += QE::Time::get_deltaTime();
        // Preset to the end angle so that a frame overshooting the swing time still finishes
        // exactly there.
        float angle = EndAngle;
        if (SwingTimer > SwingTime)
            State = kSwingDone;
        else
            angle = QE::Mathf::Lerp(StartAngle, EndAngle, QE::Mathf::Clamp01(SwingTimer / SwingTime));
        // From -45 to 90 over 0.5 s, a timer of 0.25 gives half the way, 22.5 degrees.
        Checked(SwingPart)->set_localEulerAngles(QE::Vector3(0.0f, angle, 0.0f));
    }
}

// The sounds and the effect depend on the state before this activation, so the state has to be
// changed after them. Called in mid-swing, it plays neither the first nor the again sound but
// restarts the swing from StartAngle.
void SwingBarrier::Activate()
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (QE::Object::op_Implicit(audio) && audio->get_SoundOn())
    {
        if (State == kSwingDone)
            PlayOnce(Source, AgainSound);
        else if (State == kSwingIdle)
            PlayOnce(Source, FirstSound);
        // No extra sound to play when none is listed.
        const int32_t extras = ListCount(ExtraSounds);
        // The extra sound comes on top of the one above, at the default chance in about one
        // activation of four.
        if (QE::Random::get_value() <= ExtraSoundChance && extras > 0)
        {
            // Brings the stored index into the current list's range, even if the list has shrunk
            // or the index is negative: with 3 sounds 5 becomes 2 and -1 becomes 2.
            NextExtraSound = ((NextExtraSound % extras) + extras) % extras;
            PlayOnce(Source, ListAt(ExtraSounds, NextExtraSound));
            NextExtraSound = (NextExtraSound + 1) % extras;
        }
    }
    // The state returns to idle only in OnEnable, so the effect appears once per enabling.
    if (State == kSwingIdle)
        InstanceUtils::InstantiateUnder(Effect, get_transform(), false, true);
    State = kSwingSwinging;
    SwingTimer = 0.0f;
}

// Activates the barrier first, then applies the boost, then the knock, and raises the event last,
// so listeners run after the player and the barrier have been dealt with.
void SwingBarrier::OnPlayerEnter(Player* player, float)
{
    Activate();
    if (BoostPlayer && !IsLive<PlayerSkierBellyslide>(player))
        Player::CallBoostUp(player, 2);
    // Only a player on a listed mount is knocked. The search ends at the first match, so a name
    // listed twice still causes one hit and one break.
    if (mrt::String* mount = MountNameOf(player); mount != nullptr && KnockMounts != nullptr)
        for (int64_t i = 0; i < KnockMounts->Length(); ++i)
            if (TextEquals(KnockMounts->Items()[i], mount))
            {
                Player::CallHitBarrier(player, false);
                Checked(Breakable)->Break();
                break;
            }
    // Raised for an entry whether or not it led to a boost or a knock.
    Player::Raise(Statics().Triggered, player, player, this);
}

MRT_CLASS(BarrierTriggeredHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BarrierTriggeredHandler")
{
    c.Method<&BarrierTriggeredHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, SwingBarrier*)>(c);
}

MRT_ENUM(SwingState, GameLiterals::kImage, "", "SwingState") {}

MRT_CLASS(SwingBarrier, PlayerProximityTrigger, GameLiterals::kImage, "", "SwingBarrier")
{
    // Working state set up by Awake, OnEnable and Activate, kept out of the serialized settings.
    constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("Name", &SwingBarrier::Name);
    c.Field("SwingPart", &SwingBarrier::SwingPart);
    c.Field("StartAngle", &SwingBarrier::StartAngle);
    c.Field("EndAngle", &SwingBarrier::EndAngle);
    c.Field("SwingTime", &SwingBarrier::SwingTime);
    c.Field("SourceSettings", &SwingBarrier::SourceSettings);
    c.Field("FirstSound", &SwingBarrier::FirstSound);
    c.Field("AgainSound", &SwingBarrier::AgainSound);
    c.Field("ExtraSounds", &SwingBarrier::ExtraSounds);
    c.Field("ExtraSoundChance", &SwingBarrier::ExtraSoundChance);
    c.Field("Effect", &SwingBarrier::Effect);
    c.Field("BoostPlayer", &SwingBarrier::BoostPlayer);
    c.Field("KnockMounts", &SwingBarrier::KnockMounts);
    c.Field("Breakable", &SwingBarrier::Breakable);
    c.Field("Source", &SwingBarrier::Source, kState);
    c.Field("State", &SwingBarrier::State, kState);
    c.Field("SwingTimer", &SwingBarrier::SwingTimer, kState);
    c.Field("NextExtraSound", &SwingBarrier::NextExtraSound, kState);
    c.StaticField("Triggered", &SwingBarrierStatics::Triggered);
    c.Method<&SwingBarrier::Constructor>(".ctor", kCtor);
    c.Method<&SwingBarrier::Awake>("Awake", kCallbackOverride);
    c.Method<&SwingBarrier::OnEnable>("OnEnable", kCallbackOverride);
    c.Method<&SwingBarrier::Update>("Update", kCallbackOverride);
    c.Method<&SwingBarrier::Activate>("Activate");
    c.Method<&SwingBarrier::OnPlayerEnter>("OnPlayerEnter", kOverride);
}
} // namespace Game
