/*
 * Turns game events into banner messages. Each kind subscribes in OnEnable, drops the same
 * subscription in OnDisable, tests its own condition in the handler and ends in Hint::Complete,
 * which hands the messages to the hint manager, stores a new rest and has the instance removed.
 * The rest counter lives in the player preferences under the object's name, so an instance and its
 * template share it only while their names are equal. The class tables at the end register the
 * handlers under the names that the subscriptions use.
 */
#include "game/services/Hint.h"
#include "game/SaturatingSum.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedList.h"
#include "game/ManagedText.h"
#include "game/ObjectChecks.h"
#include "game/frontend/menus/NoticeQueue.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/rewards/TrickRewards.h"
#include "game/gameplay/world/ViewSpawner.h"
#include "game/services/GameAudioManager.h"
#include "game/services/HintManager.h"
#include "game/services/ItemManager.h"
#include "game/services/RankManager.h"
#include "game/services/SaveStream.h"
#include "game/services/StoredPreferences.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/device/PlayerPrefs.h"
#include <algorithm>
#include <cstdint>

namespace Game
{
namespace QE = QuarnEngine;
namespace L = GameLiterals;

namespace
{
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

bool IsGrounded(Player* player)
{
    if (!Exists(player))
        return false;
    MotionBody* body = player->get_MotionBody();
    return Exists(body) && body->get_IsGrounded();
}
} // namespace

// --- Hint ---

void Hint::Constructor()
{
    // With these defaults a shown hint rests for 2 to 10 closed runs and is offered up to and
    // including rank 15.
    CooldownMin = 2;
    CooldownMax = 10;
    MaxRank = 15;
}

int32_t Hint::GetStoredValue()
{
    // A counter keeps dropping below 0 after every closed run (no lower
    // bound); the most it holds is the longest rest this hint stores.
    return StoredPreferenceInt(ToUtf8(get_name()), INT32_MIN, std::max(CooldownMin, CooldownMax), 0);
}

bool Hint::IsAvailable()
{
    if (GetStoredValue() > 0)
        return false;
    if (MaxRank < 0)
        return true;
    // The limit itself still passes: with MaxRank 15, rank 15 is offered the hint and rank 16 is
    // not.
    return MaxRank >= RankManager::CurrentRank();
}

void Hint::Complete()
{
    if (Completed)
        return;
    ViewSpawner* spawner = ViewSpawner::get_Instance();
    // Returns with Completed still false, so this call uses nothing up and a later event can
    // complete the hint.
    if (Exists(spawner) && spawner->get_IsActive())
        return;
    Completed = true;
    HintManager* manager = HintManager::get_Instance();
    // Without messages or without a manager nothing is shown, yet the rest still starts and the
    // instance still goes.
    for (int64_t i = 0; Messages != nullptr && i < int64_t(Messages->Length()); ++i)
        if (Exists(manager))
            manager->ShowMessage(Messages->Items()[i]);
    // Written before the removal, since the counter is stored under this object's name and has to
    // be in place when the next Refresh reads it through the template.
    StartCooldown();
    if (Exists(manager))
        manager->Dismiss(this);
    else
        QE::Object::Destroy(get_gameObject());
}

// The integer Range leaves out its upper end, hence the + 1: with 2 and 10 it draws from 2 up to,
// but not including, 11. A drawn 3 falls to 2, 1 and 0 over three closed runs, and the third of
// them can offer the hint again.
void Hint::StartCooldown()
{
    // Both ends included.
    QE::PlayerPrefs::SetInt(get_name(), QE::Random::Range(CooldownMin, CooldownMax + 1));
}

// Negative values are harmless here, as they count as rested. The saturating sum keeps the lowest
// integer where it is instead of wrapping it round to a huge positive rest.
void Hint::CountDown() { QE::PlayerPrefs::SetInt(get_name(), SaturatingAdd(GetStoredValue(), -1)); }

void Hint::ClearCooldown() { QE::PlayerPrefs::SetInt(get_name(), 0); }

// --- WornItemsHint ---

void WornItemsHint::Constructor()
{
    Hint::Constructor();
    ItemNames = NewList<mrt::String>();
    RequiredCount = 1;
}

void WornItemsHint::OnEnable()
{
    // Two ways lead to a check: a listed item is picked up, or a new form arrives that may already
    // wear enough. OnDisable has to name the same events, handlers and parameter counts to undo
    // this.
    Listen(true, Player::Statics().GearPickedUp, this, "OnGearPickedUp", 2);
    Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
}

void WornItemsHint::OnDisable()
{
    Listen(false, Player::Statics().GearPickedUp, this, "OnGearPickedUp", 2);
    Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2);
}

namespace
{
bool Listed(mrt::corlib::List<mrt::String*>* names, mrt::String* name)
{
    for (int32_t i = 0; i < ListCount(names); ++i)
        if (TextEquals(ListAt(names, i), name))
            return true;
    return false;
}
} // namespace

void WornItemsHint::OnGearPickedUp(Player* player, GearItem* item)
{
    if (Exists(item) && Listed(ItemNames, item->id))
        Check(player);
}

void WornItemsHint::OnFormReplaced(Player*, Player* newForm) { Check(newForm); }

void WornItemsHint::Check(Player* form)
{
    if (!Exists(form))
        return;
    // An empty PlayerName lets any form through.
    if (!TextIsNullOrEmpty(PlayerName) && !TextEquals(form->get_Name(), PlayerName))
        return;
    // Counts slots, not distinct names: the same listed item in two slots counts twice. With
    // RequiredCount 2, two worn items out of three listed ones are enough.
    int32_t worn = 0;
    mrt::ArrayOf<GearSlot*>* slots = form->get_GearSlots();
    for (int64_t i = 0; slots != nullptr && i < int64_t(slots->Length()); ++i)
    {
        GearSlot* slot = slots->Items()[i];
        GearItem* item = Exists(slot) ? slot->get_Instance() : nullptr;
        if (Exists(item) && Listed(ItemNames, item->id))
            ++worn;
    }
    if (worn >= RequiredCount)
        Complete();
}

// --- ComboHint ---

void ComboHint::Constructor()
{
    Hint::Constructor();
    MinCombo = 1;
}
void ComboHint::OnEnable() { Listen(true, ComboMeter::Statics().ComboScored, this, "OnComboScored", 2); }
void ComboHint::OnDisable() { Listen(false, ComboMeter::Statics().ComboScored, this, "OnComboScored", 2); }
void ComboHint::OnComboScored(Player*, int32_t size)
{
    if (size >= MinCombo)
        Complete();
}

// --- FollowerCountHint ---

void FollowerCountHint::Constructor()
{
    Hint::Constructor();
    PlayerName = mrt::StringNew(L::kHintFollowerFormName);
    MaxFollowers = 1;
}
void FollowerCountHint::OnEnable() { Listen(true, Player::Statics().Mounted, this, "OnFormTaken", 1); }
void FollowerCountHint::OnDisable() { Listen(false, Player::Statics().Mounted, this, "OnFormTaken", 1); }
void FollowerCountHint::OnFormTaken(Player* player)
{
    if (!Exists(player) || !TextEquals(player->get_Name(), PlayerName))
        return;
    const int32_t followers = ListCount(player->get_Passengers());
    // Both ends pass: with 1 and 3, a form with 1 or 3 passengers completes the hint and one with
    // 4 does not. A minimum above the maximum can never be met.
    if (MinFollowers <= followers && followers <= MaxFollowers)
        Complete();
}

// --- VariantHint ---

void VariantHint::OnEnable() { Listen(true, Player::Statics().Wiped, this, "OnSwitchedToVariant", 2); }
void VariantHint::OnDisable() { Listen(false, Player::Statics().Wiped, this, "OnSwitchedToVariant", 2); }
void VariantHint::OnSwitchedToVariant(Player*, Player*) { Complete(); }

// --- LevelUpHint ---

void LevelUpHint::OnEnable() { Listen(true, BoostCharge::Statics().LevelReached, this, "OnLevelRaised", 2); }
void LevelUpHint::OnDisable() { Listen(false, BoostCharge::Statics().LevelReached, this, "OnLevelRaised", 2); }
void LevelUpHint::OnLevelRaised(Player*, int32_t level)
{
    // The limit is included: with MinLevel 2, a reported level of 2 or 3 completes the hint and 1
    // does not.
    if (level >= MinLevel)
        Complete();
}

// --- TriggerHint ---

void TriggerHint::Constructor()
{
    Hint::Constructor();
    TriggerName = mrt::StringNew(L::kHintTriggerName);
    Chance = 0.25f;
    IgnoreSpecialForms = true;
    SkipCount = 1;
}
void TriggerHint::OnEnable()
{
    // The count belongs to one enabled period; disabling and enabling the hint brings the skipped
    // contacts back.
    Contacts = 0;
    Listen(true, Player::Statics().ObjectTouched, this, "OnInteracted", 3);
}
void TriggerHint::OnDisable() { Listen(false, Player::Statics().ObjectTouched, this, "OnInteracted", 3); }
void TriggerHint::OnInteracted(Player*, Player* registered, ContactObject* trigger)
{
    if (!Exists(trigger) || !TextEquals(trigger->Name, TriggerName))
        return;
    // Leaves before the counter moves, so contacts in these forms use up none of the skipped ones.
    if (IgnoreSpecialForms && (IsLive<PlayerSkierBellyslide>(registered) || IsLive<PlayerSkierMounted>(registered) ||
                               IsLive<PlayerSkierTimed>(registered)))
        return;
    // Holds the number of counted contacts ahead of this one. With SkipCount 1 the first contact
    // sees 0 and only counts; from the second on a random value is drawn, and with Chance 0.25 a
    // draw of 0.25 or more completes the hint, about three times in four. A larger Chance
    // therefore makes the hint rarer.
    const int32_t before = Contacts++;
    if (before >= SkipCount && QE::Random::get_value() >= Chance)
        Complete();
}

// --- SoundOffHint ---

void SoundOffHint::Constructor()
{
    Hint::Constructor();
    Delay = 2.0f;
}

namespace
{
// Builds a new delegate on each call, so adding and removing use different objects with the same
// target and method; removal relies on these two matching, not on identity. OnStateChanged is
// looked up by name and parameter count, so it has to stay registered in the class table below.
GameStateChangedHandler* StateHandler(SoundOffHint* hint)
{
    return static_cast<GameStateChangedHandler*>(mrt::DelegateNew(
        mrt::GetClass<GameStateChangedHandler>(), hint, RequiredMethod(mrt::GetClass<SoundOffHint>(), "OnStateChanged", 1)));
}
} // namespace

void SoundOffHint::OnEnable()
{
    if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->add_StateChanged(StateHandler(this));
}

void SoundOffHint::OnDisable()
{
    if (GameController* controller = GameController::get_Instance(); Exists(controller))
        controller->remove_StateChanged(StateHandler(this));
}

void SoundOffHint::OnStateChanged(int32_t state)
{
    mrt::String* method = mrt::StringNew(L::kHintSoundOffMethod);
    if (state == GameController::kStateLeave)
    {
        // Takes back a completion still waiting from the run start, so that the message cannot
        // appear after the run was closed.
        CancelInvoke(method);
        return;
    }
    if (state != GameController::kStateRunStart)
        return;
    // No RequiredItem means no item condition; with one set, a missing item manager counts as not
    // selected.
    if (Exists(RequiredItem))
    {
        ItemManager* items = ItemManager::get_Instance();
        if (!Exists(items) || !items->IsItemSelected(RequiredItem))
            return;
    }
    if (OnlyWhenSilent)
    {
        GameAudioManager* audio = GameAudioManager::get_Instance();
        // Either sound or music being on is enough to stop the hint, while a missing audio manager
        // counts as silent.
        if (Exists(audio) && (audio->get_SoundOn() || audio->get_MusicOn()))
            return;
    }
    // The conditions are tested at the run start only and not again when the delay ends. If the
    // view spawner is active at that moment, Complete does nothing and the hint waits for another
    // run start.
    Invoke(method, Delay);
}

// --- FormHint ---

void FormHint::Constructor()
{
    Hint::Constructor();
    FormName = mrt::StringNew(L::kHintFormName);
}
void FormHint::OnEnable() { Listen(true, Player::Statics().FormReplaced, this, "OnFormReplaced", 2); }
void FormHint::OnDisable() { Listen(false, Player::Statics().FormReplaced, this, "OnFormReplaced", 2); }
void FormHint::OnFormReplaced(Player* oldForm, Player* newForm)
{
    if (!Exists(newForm) || !TextEquals(newForm->get_Name(), FormName))
        return;
    // Being on the ground in either form is enough, and a form without a body counts as airborne.
    // With both flags set nothing can pass; with neither set the ground does not matter.
    const bool grounded = IsGrounded(oldForm) || IsGrounded(newForm);
    if ((RequireGrounded && !grounded) || (RequireAirborne && grounded))
        return;
    Complete();
}

// --- SnowballHint ---

void SnowballHint::Constructor()
{
    Hint::Constructor();
    FormName = mrt::StringNew(L::kHintSnowballName);
}
void SnowballHint::OnEnable() { Listen(true, PlayerSnowball::Statics().Unrolled, this, "OnBroken", 2); }
void SnowballHint::OnDisable() { Listen(false, PlayerSnowball::Statics().Unrolled, this, "OnBroken", 2); }
void SnowballHint::OnBroken(Player* snowball, Player*)
{
    if (Exists(snowball) && TextEquals(snowball->get_Name(), FormName))
        Complete();
}

// --- BellyslideHint ---

void BellyslideHint::OnEnable() { Listen(true, Player::Statics().FormChanged, this, "OnFormSwitched", 2); }
void BellyslideHint::OnDisable() { Listen(false, Player::Statics().FormChanged, this, "OnFormSwitched", 2); }
void BellyslideHint::OnFormSwitched(Player*, Player* newForm)
{
    if (IsLive<PlayerSkierBellyslide>(newForm))
        Complete();
}

// --- MountHint ---

void MountHint::Constructor()
{
    Hint::Constructor();
    MountName = mrt::StringNew(L::kHintFormName);
}
void MountHint::OnEnable() { Listen(true, PlayerSkierMounted::Statics().LastJump, this, "OnCountdownEnded", 1); }
void MountHint::OnDisable() { Listen(false, PlayerSkierMounted::Statics().LastJump, this, "OnCountdownEnded", 1); }
void MountHint::OnCountdownEnded(Player* mounted)
{
    mrt::String* name = MountNameOf(mounted);
    // MountNameOf can give no name; the null test keeps such a ride from matching a MountName that
    // is itself null.
    if (name != nullptr && TextEquals(name, MountName))
        Complete();
}

MRT_CLASS(Hint, QE::MonoBehaviour, GameLiterals::kImage, "", "Hint")
{
    c.Field("Messages", &Hint::Messages);
    c.Field("CooldownMin", &Hint::CooldownMin);
    c.Field("CooldownMax", &Hint::CooldownMax);
    c.Field("MaxRank", &Hint::MaxRank);
    c.Field("Completed", &Hint::Completed, kState);
    c.Method<&Hint::Constructor>(".ctor", kCtor);
    c.Method<&Hint::IsAvailable>("IsAvailable");
    c.Method<&Hint::Complete>("Complete");
    c.Method<&Hint::StartCooldown>("StartCooldown");
    c.Method<&Hint::CountDown>("CountDown");
    c.Method<&Hint::ClearCooldown>("ClearCooldown");
}

// The handlers and the engine messages of one hint kind.
#define HINT_EVENTS(Kind, Handler)                                                                                     \
    c.Method<&Kind::OnEnable>("OnEnable", mrt::kMethodPrivate);                                                        \
    c.Method<&Kind::OnDisable>("OnDisable", mrt::kMethodPrivate);                                                      \
    c.Method<&Kind::Handler>(#Handler, mrt::kMethodPrivate)

MRT_CLASS(WornItemsHint, Hint, GameLiterals::kImage, "", "WornItemsHint")
{
    c.Field("ItemNames", &WornItemsHint::ItemNames);
    c.Field("RequiredCount", &WornItemsHint::RequiredCount);
    c.Field("PlayerName", &WornItemsHint::PlayerName);
    c.Method<&WornItemsHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(WornItemsHint, OnGearPickedUp);
    // HINT_EVENTS registers a single handler, so the second one needs its own line for the
    // FormReplaced subscription to find it.
    c.Method<&WornItemsHint::OnFormReplaced>("OnFormReplaced", mrt::kMethodPrivate);
}

MRT_CLASS(ComboHint, Hint, GameLiterals::kImage, "", "ComboHint")
{
    c.Field("MinCombo", &ComboHint::MinCombo);
    c.Method<&ComboHint::Constructor>(".ctor", kCtor);
    // The macro turns the handler's identifier into its registered name, so renaming a handler
    // also means changing the text given to Listen.
    HINT_EVENTS(ComboHint, OnComboScored);
}

MRT_CLASS(FollowerCountHint, Hint, GameLiterals::kImage, "", "FollowerCountHint")
{
    c.Field("PlayerName", &FollowerCountHint::PlayerName);
    c.Field("MinFollowers", &FollowerCountHint::MinFollowers);
    c.Field("MaxFollowers", &FollowerCountHint::MaxFollowers);
    c.Method<&FollowerCountHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(FollowerCountHint, OnFormTaken);
}

MRT_CLASS(VariantHint, Hint, GameLiterals::kImage, "", "VariantHint")
{
    c.Method<&VariantHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(VariantHint, OnSwitchedToVariant);
}

MRT_CLASS(LevelUpHint, Hint, GameLiterals::kImage, "", "LevelUpHint")
{
    c.Method<&LevelUpHint::Constructor>(".ctor", kCtor);
    c.Field("MinLevel", &LevelUpHint::MinLevel);
    HINT_EVENTS(LevelUpHint, OnLevelRaised);
}

MRT_CLASS(TriggerHint, Hint, GameLiterals::kImage, "", "TriggerHint")
{
    c.Field("TriggerName", &TriggerHint::TriggerName);
    c.Field("Chance", &TriggerHint::Chance);
    c.Field("IgnoreSpecialForms", &TriggerHint::IgnoreSpecialForms);
    c.Field("SkipCount", &TriggerHint::SkipCount);
    c.Field("Contacts", &TriggerHint::Contacts, kState);
    c.Method<&TriggerHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(TriggerHint, OnInteracted);
}

MRT_CLASS(SoundOffHint, Hint, GameLiterals::kImage, "", "SoundOffHint")
{
    c.Field("Delay", &SoundOffHint::Delay);
    c.Field("RequiredItem", &SoundOffHint::RequiredItem);
    c.Field("OnlyWhenSilent", &SoundOffHint::OnlyWhenSilent);
    c.Method<&SoundOffHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(SoundOffHint, OnStateChanged);
    // Registered under the same literal that OnStateChanged passes to Invoke and CancelInvoke; the
    // delayed call is found by this name, so they must change together.
    c.Method<&SoundOffHint::CompleteLater>(GameLiterals::kHintSoundOffMethod, mrt::kMethodPrivate);
}

MRT_CLASS(FormHint, Hint, GameLiterals::kImage, "", "FormHint")
{
    c.Field("FormName", &FormHint::FormName);
    c.Field("RequireGrounded", &FormHint::RequireGrounded);
    c.Field("RequireAirborne", &FormHint::RequireAirborne);
    c.Method<&FormHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(FormHint, OnFormReplaced);
}

MRT_CLASS(SnowballHint, Hint, GameLiterals::kImage, "", "SnowballHint")
{
    c.Field("FormName", &SnowballHint::FormName);
    c.Method<&SnowballHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(SnowballHint, OnBroken);
}

MRT_CLASS(BellyslideHint, Hint, GameLiterals::kImage, "", "BellyslideHint")
{
    c.Method<&BellyslideHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(BellyslideHint, OnFormSwitched);
}

MRT_CLASS(MountHint, Hint, GameLiterals::kImage, "", "MountHint")
{
    c.Field("MountName", &MountHint::MountName);
    c.Method<&MountHint::Constructor>(".ctor", kCtor);
    HINT_EVENTS(MountHint, OnCountdownEnded);
}
#undef HINT_EVENTS
} // namespace Game
