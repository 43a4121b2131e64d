/*
 * Turns what the player does in the air into combo awards and boosts. FlipReward works from events
 * alone: it counts flips and settles them when the player lands or changes form. BoostCharge adds
 * up frame times in Update and uses events to throw the charge away. Both hook the static Player
 * events while enabled, pick their settings by the player's mount with a default to fall back on,
 * pay through Combo and report through static delegates. The registration at the end matters to
 * both, because Subscribe names the handlers as strings.
 */
#include "game/gameplay/rewards/TrickRewards.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/combo/ComboMeter.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/skier/Skier.h"
#include "platform/runtime/MrtAsync.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Run-time counters and caches carry these flags, which keep them apart from the saved settings of
// the component.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

// Allocation and construction are two steps here. The defaults, such as 50 points per flip, come
// from Constructor(), so a record must not be used between the two calls.
template<class T>
T* NewRecord()
{
    auto* record = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    record->Constructor();
    return record;
}
} // namespace

// ---------------------------------------------------------------------------
// FlipReward

void FlipEntry::Constructor()
{
    Key = mrt::StringNew("");
    // With no texts in the array, each flip count fails the length test in AwardFlips, so the text
    // is built from ManyText.
    Texts = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 0);
    ManyText = mrt::StringNew(GameLiterals::kManyFlipsText);
    PointsPerFlip = 50.0f;
}

FlipRewardStatics& FlipReward::Statics() { return *mrt::StaticFields<FlipRewardStatics>(mrt::GetClass<FlipReward>()); }

void FlipReward::Constructor()
{
    MountEntries = NoEntries<FlipEntry>();
    DefaultEntry = NewRecord<FlipEntry>();
}

// One list serves both directions, so what OnEnable adds is what OnDisable removes. The string
// must equal the name registered for the method at the end of the file, and the number equals the
// handler's parameter count.
void FlipReward::Subscribe(bool on)
{
    PlayerStatics& events = Player::Statics();
    Listen(on, events.FlipDone, this, "OnFlipped", 1);
    Listen(on, events.Landed, this, "OnLanded", 1);
    // A replaced form still cashes in the flips, on behalf of the old form, while a changed form
    // drops them.
    Listen(on, events.FormReplaced, this, "OnTransformed", 2);
    Listen(on, events.FormChanged, this, "OnSwitched", 2);
}

void FlipReward::OnFlipped(Player* player)
{
    // Flips made as a live PlayerSkierTimed are left out of the count.
    if (!IsLive<PlayerSkierTimed>(player))
        ++FlipCount;
}

void FlipReward::OnSwitched(Player*, Player* newForm)
{
    // The handlers are told even when the count was 0. The count is cleared after the call, so it
    // still holds the lost number while they run.
    if (Statics().FlipsLost != nullptr)
        Statics().FlipsLost->Invoke(newForm);
    FlipCount = 0;
}

// Settles the flight. With the default entry, 5 flips give 5 * 50 = 250 points and an increment of
// 5, but a boost of 3.
void FlipReward::AwardFlips(Player* player)
{
    const int32_t n = FlipCount;
    // A landing without flips also ends here, so FlipsLost is raised for plain landings too.
    if (n < 1)
    {
        if (Statics().FlipsLost != nullptr)
            Statics().FlipsLost->Invoke(player);
        FlipCount = 0;
        return;
    }
    // A player without a mount name and a mount without an entry of its own both end up with
    // DefaultEntry.
    FlipEntry* entry = nullptr;
    if (mrt::String* mount = MountNameOf(player))
        entry = FirstByKey(MountEntries, mount);
    if (entry == nullptr)
        entry = DefaultEntry;
    Checked(entry);
    mrt::String* text = nullptr;
    // Texts starts at one flip, so flip n reads index n - 1. With three texts, 3 flips read index
    // 2, and 4 flips use the format with the number and ManyText.
    if (entry->Texts != nullptr && n <= entry->Texts->Length())
        text = entry->Texts->Items()[n - 1];
    else
        text = mrt::StringFormat2(mrt::StringNew(GameLiterals::kFlipsFormat), mrt::Box(mrt::GetClass<int32_t>(), &n),
                                  entry->ManyText);
    // Cleared before the award, the boost and the handlers run. If one of them led back into
    // AwardFlips, the same flips would otherwise be paid twice. The copy in n serves the rest of
    // the method.
    FlipCount = 0;
    Checked(Combo)->Award(text, n, float(n) * entry->PointsPerFlip);
    // The cap applies to the boost alone; the points above and the handlers below get the full
    // count.
    Player::CallBoostUp(Checked(player), std::min(n, 3));
    if (Statics().FlipsRewarded != nullptr)
        Statics().FlipsRewarded->Invoke(player, n);
}

// ---------------------------------------------------------------------------
// BoostCharge

void ChargeLevel::Constructor()
{
    // Compared with a sum of frame times, so the unit is seconds.
    Time = 3.0f;
    Text = mrt::StringNew(GameLiterals::kChargeRewardText);
    Points = 200.0f;
}

void ChargeEntry::Constructor()
{
    Key = mrt::StringNew("");
    // An entry without levels gives no rewards: Update leaves at its tier check because no index
    // is in range.
    Levels = NoEntries<ChargeLevel>();
}

BoostChargeStatics& BoostCharge::Statics() { return *mrt::StaticFields<BoostChargeStatics>(mrt::GetClass<BoostCharge>()); }

void BoostCharge::Constructor()
{
    Entries = NoEntries<ChargeEntry>();
    DefaultEntry = NewRecord<ChargeEntry>();
    Grace = 0.25f;
}

// These handlers all lead to ResetCharge. OnTransformed and OnSkierJumped test a condition first,
// and OnBumped also engages the boost.
void BoostCharge::Subscribe(bool on)
{
    PlayerStatics& events = Player::Statics();
    Listen(on, events.Landed, this, "OnLanded", 1);
    Listen(on, events.FormChanged, this, "OnSwitched", 2);
    Listen(on, events.MountedAction, this, "OnDismounted", 2);
    Listen(on, events.FormReplaced, this, "OnTransformed", 2);
    Listen(on, events.CrashIgnored, this, "OnBumped", 1);
    Listen(on, Skier::Statics().AnyJumped, this, "OnSkierJumped", 1);
}

// A frame either counts as idle or adds to the charge. A charging frame then updates the charge
// fraction or, once the level's time is full, completes the level for the current boost tier.
void BoostCharge::Update()
{
    Player* p = Player::get_Current();
    const float frameTime = QE::Time::get_deltaTime();
    const bool live = QE::Object::op_Implicit(p);
    if (!live || !Player::CallGetCanChargeBoost(p))
    {
        // A short break keeps the charge. With Grace 0.25 and frames of 0.1 s, IdleTime goes 0.1,
        // 0.2, 0.3 and the charge is dropped in the third frame. After that this test fails, so
        // the clearing runs once per idle period.
        if (IdleTime < Grace)
        {
            IdleTime += frameTime;
            if (IdleTime >= Grace)
            {
                ChargeTime = 0.0f;
                // Without a live player the stored time is still cleared, but there is no object
                // to pass the 0 to.
                if (live)
                    Player::CallSetBoostCharge(p, 0.0f);
            }
        }
        return;
    }
    ChargeTime += frameTime;
    IdleTime = 0.0f;
    // The entry is looked up when the player object changes, not in each frame. CurrentEntry
    // therefore belongs to TrackedPlayer, and the two must be set together.
    if (!QE::Object::CompareObjects(p, TrackedPlayer))
    {
        TrackedPlayer = p;
        ChargeEntry* entry = nullptr;
        if (mrt::String* mount = MountNameOf(p))
            entry = FirstByKey(Entries, mount);
        CurrentEntry = entry != nullptr ? entry : DefaultEntry;
    }
    mrt::ArrayOf<ChargeLevel*>* levels = Checked(Checked(CurrentEntry)->Levels);
    const int32_t k = Player::CallGetBoostTier(p);
    // Level k describes the rise from tier k to k + 1, so a tier past the end of the array, or a
    // next tier the player may not reach, has nothing to charge.
    if (k < 0 || k >= levels->Length() || !Player::CallCanBoostTo(p, k + 1))
        return;
    ChargeLevel* level = Checked(levels->Items()[k]);
    // Half of a 3 s level, 1.5 s, sets the charge to 0.5. A level whose Time is 0 does not enter
    // this branch, so the division is not reached with it.
    if (ChargeTime < level->Time)
    {
        Player::CallSetBoostCharge(p, QE::Mathf::Clamp01(ChargeTime / level->Time));
        return;
    }
    if (level->Points > 0.0f)
        Checked(Combo)->Award(level->Text, 1, level->Points);
    if (!Checked(TrackedPlayer)->Celebrate())
        return;
    // Subtracting instead of zeroing carries the surplus over: 3.02 s against a 3 s level leaves
    // 0.02 s for the next one.
    ChargeTime -= level->Time;
    if (Statics().LevelReached != nullptr)
        Statics().LevelReached->Invoke(p, k);
}

// Setting IdleTime to Grace marks the idle period as already over, so Update does not clear the
// charge a second time. The next charging frame sets it back to 0.
void BoostCharge::ResetCharge(Player* player)
{
    IdleTime = Grace;
    ChargeTime = 0.0f;
    Player::CallSetBoostCharge(Checked(player), 0.0f);
}

void BoostCharge::OnTransformed(Player* oldForm, Player* newForm)
{
    // A new object with the same name keeps the charge. Update then sees a different player object
    // and looks up its entry again.
    if (!TextEquals(Checked(oldForm)->get_Name(), Checked(newForm)->get_Name()))
        ResetCharge(newForm);
}

void BoostCharge::OnBumped(Player* player)
{
    // The reset comes first: it passes the player through Checked before the plain call below, and
    // the old charge is gone when the boost engages.
    ResetCharge(player);
    player->EngageBoost();
}

void BoostCharge::OnSkierJumped(Skier* rig)
{
    Player* current = Player::get_Current();
    // The event is raised for skiers in general, so the rig is compared with the current player's
    // own. The IsLive test must stay in front, since the cast relies on it.
    if (IsLive<PlayerSkier>(current) && static_cast<PlayerSkier*>(current)->get_Skier() == rig)
        ResetCharge(current);
}

// ---------------------------------------------------------------------------
// Registration

MRT_CLASS(FlipsRewardedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "FlipsRewardedHandler")
{
    c.Method<&FlipsRewardedHandler::Invoke>("Invoke", kNewVirtual);
    // The signature repeats the parameters of the delegate's alias in the header; change both
    // together.
    mrt::RegisterAsyncInvoke<void(Player*, int32_t)>(c);
}
MRT_CLASS(FlipsLostHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "FlipsLostHandler")
{
    c.Method<&FlipsLostHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*)>(c);
}
MRT_CLASS(BoostLevelReachedHandler, mrt::MulticastDelegate, GameLiterals::kImage, "", "BoostLevelReachedHandler")
{
    c.Method<&BoostLevelReachedHandler::Invoke>("Invoke", kNewVirtual);
    mrt::RegisterAsyncInvoke<void(Player*, int32_t)>(c);
}

MRT_CLASS(FlipEntry, mrt::Object, GameLiterals::kImage, "", "FlipEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &FlipEntry::Key);
    c.Field("Texts", &FlipEntry::Texts);
    c.Field("ManyText", &FlipEntry::ManyText);
    c.Field("PointsPerFlip", &FlipEntry::PointsPerFlip);
    c.Method<&FlipEntry::Constructor>(".ctor", kCtor);
}

MRT_CLASS(FlipReward, QE::MonoBehaviour, GameLiterals::kImage, "", "FlipReward")
{
    c.Field("Combo", &FlipReward::Combo, mrt::kFieldPublic, kNeeded);
    c.Field("MountEntries", &FlipReward::MountEntries);
    c.Field("DefaultEntry", &FlipReward::DefaultEntry);
    // Left out of the saved settings, as a count belongs to one flight.
    c.Field("FlipCount", &FlipReward::FlipCount, kState);
    c.StaticField("FlipsRewarded", &FlipRewardStatics::FlipsRewarded);
    c.StaticField("FlipsLost", &FlipRewardStatics::FlipsLost);
    c.Method<&FlipReward::Constructor>(".ctor", kCtor);
    c.Method<&FlipReward::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&FlipReward::OnDisable>("OnDisable", mrt::kMethodPrivate);
    // Subscribe refers to this name and the three below as strings, so a rename here has to be
    // made there as well.
    c.Method<&FlipReward::OnFlipped>("OnFlipped", mrt::kMethodPrivate);
    c.Method<&FlipReward::OnLanded>("OnLanded", mrt::kMethodPrivate);
    c.Method<&FlipReward::OnTransformed>("OnTransformed", mrt::kMethodPrivate);
    c.Method<&FlipReward::OnSwitched>("OnSwitched", mrt::kMethodPrivate);
    c.Method<&FlipReward::AwardFlips>("AwardFlips");
}

MRT_CLASS(ChargeLevel, mrt::Object, GameLiterals::kImage, "", "ChargeLevel")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Time", &ChargeLevel::Time);
    c.Field("Text", &ChargeLevel::Text);
    c.Field("Points", &ChargeLevel::Points);
    c.Method<&ChargeLevel::Constructor>(".ctor", kCtor);
}

MRT_CLASS(ChargeEntry, mrt::Object, GameLiterals::kImage, "", "ChargeEntry")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &ChargeEntry::Key);
    c.Field("Levels", &ChargeEntry::Levels);
    c.Method<&ChargeEntry::Constructor>(".ctor", kCtor);
}

MRT_CLASS(BoostCharge, QE::MonoBehaviour, GameLiterals::kImage, "", "BoostCharge")
{
    c.Field("Combo", &BoostCharge::Combo, mrt::kFieldPublic, kNeeded);
    c.Field("Entries", &BoostCharge::Entries);
    c.Field("DefaultEntry", &BoostCharge::DefaultEntry);
    c.Field("Grace", &BoostCharge::Grace);
    c.Field("ChargeTime", &BoostCharge::ChargeTime, kState);
    c.Field("IdleTime", &BoostCharge::IdleTime, kState);
    c.Field("CurrentEntry", &BoostCharge::CurrentEntry, kState);
    c.Field("TrackedPlayer", &BoostCharge::TrackedPlayer, kState);
    c.StaticField("LevelReached", &BoostChargeStatics::LevelReached);
    c.Method<&BoostCharge::Constructor>(".ctor", kCtor);
    c.Method<&BoostCharge::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&BoostCharge::Update>("Update", mrt::kMethodPrivate);
    c.Method<&BoostCharge::ResetCharge>("ResetCharge");
    // The handler names from here down are the strings used in BoostCharge::Subscribe.
    c.Method<&BoostCharge::OnLanded>("OnLanded", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnSwitched>("OnSwitched", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnDismounted>("OnDismounted", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnTransformed>("OnTransformed", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnBumped>("OnBumped", mrt::kMethodPrivate);
    c.Method<&BoostCharge::OnSkierJumped>("OnSkierJumped", mrt::kMethodPrivate);
}
} // namespace Game
