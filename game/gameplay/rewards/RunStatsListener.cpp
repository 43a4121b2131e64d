/*
 * Turns the game's events and a per-frame ground check into saved statistics, written through Add
 * to AppManager under a key and a text, usually a form, item or collider name. Start subscribes
 * the handlers. Events that replace the current form lead to CreditDistance, which charges the
 * stretch just covered to the form in CurrentForm and then makes the new form current. Update
 * separately tracks flights with its own form and positions, so ground and air segments do not
 * share state. The run-start state must come first, because it resets the counters, baselines and
 * segment positions that the leave state later compares and credits.
 */
#include "game/gameplay/rewards/RunStatsListener.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/ManagedText.h"
#include "game/gameplay/controller/GameController.h"
#include "game/gameplay/forms/PlayerForms.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/rewards/RewardEntry.h"
#include "game/gameplay/rewards/RewardRules.h"
#include "game/gameplay/rewards/TrickRewards.h"
#include "game/gameplay/slope/SlopeCollider.h"
#include "game/gameplay/world/Coin.h"
#include "game/gameplay/world/SwingBarrier.h"
#include "game/services/AppManager.h"
#include "game/services/SaveStream.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/math/Mathf.h"
#include <algorithm>
#include <string>

namespace Game
{
namespace QE = QuarnEngine;
namespace
{
// Flags shared by the constructors and the get_Baseline getter.
constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
// Marks run-time state as private and not serialized, so it is rebuilt in play instead of being
// stored with the component.
constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

mrt::String* S(const char* text) { return mrt::StringNew(text); }
mrt::String* NameOf(Player* form) { return Player::CallGetFormId(Checked(form)); }
void Add(const char* key, mrt::String* text, int32_t amount) { AppManager::AddStat(S(key), text, amount); }
// A distance along x in whole units; a form that moved back counts 0.
int32_t Units(float from, float to) { return std::max(0, QE::Mathf::FloorToInt(to - from)); }
// The launch form is recognised by its type, not by its form id.
bool IsLaunchForm(Player* form) { return IsLive<PlayerSkierTimed>(form); }
} // namespace

// Key and Text start as empty strings rather than null, so an entry that was never filled in still
// passes strings to the lookups.
void TrackedStat::Constructor()
{
    Key = S("");
    Text = S("");
}

int32_t TrackedStat::GetValue()
{
    return UseBestRun ? AppManager::GetStatRunBest(Key, Text) : AppManager::GetStatMaxSingle(Key, Text);
}

// Stores the present record so that a later GetValue can be compared with it. Both reads go
// through GetValue, so they use the same kind of record.
int32_t TrackedStat::UpdateBaseline()
{
    Baseline = GetValue();
    return Baseline;
}

// An empty array instead of null lets the loops at the run's start and end run zero times when
// nothing is tracked.
void RunStatsListener::Constructor()
{
    TrackedStats = mrt::ArrayNewOf<TrackedStat*>(mrt::GetClass<TrackedStat>(), 0);
}

// Handlers are given by name and parameter count, and the names match those registered in
// MRT_CLASS below. Renaming a handler or changing its parameters means changing both places.
void RunStatsListener::Start()
{
    GameController* controller = Checked(GameController::get_Instance());
    Listen(true, controller->StateChanged, this, "OnGameStateChanged", 1);
    Listen(true, controller->PlayerSpawned, this, "OnPlayerSpawned", 1);
    Listen(true, controller->RunFinished, this, "OnPlayerFinished", 1);
    PlayerStatics& events = Player::Statics();
    Listen(true, events.FormReplaced, this, "OnPlayerTransformed", 2);
    Listen(true, events.MountedAction, this, "OnDismounted", 2);
    Listen(true, events.GearPickedUp, this, "OnPickedUp", 2);
    Listen(true, events.FormChanged, this, "OnPlayerSwitched", 2);
    Listen(true, events.ColliderBroken, this, "OnColliderHit", 2);
    Listen(true, events.ObjectTouched, this, "OnObjectContact", 3);
    Listen(true, events.Wiped, this, "OnFellBack", 2);
    Listen(true, PlayerSkierBellyslide::Statics().StoodUp, this, "OnFormEnded", 2);
    Listen(true, PlayerPiledrive::Statics().PoppedOut, this, "OnFormEnded", 2);
    // This event carries one form, so it goes straight to CreditDistance. The two events above
    // carry two forms and pass through OnFormEnded, which drops the first.
    Listen(true, PlayerSkierTimed::Statics().TimedEnded, this, "CreditDistance", 1);
    Listen(true, FlipReward::Statics().FlipsRewarded, this, "OnFlipsRewarded", 2);
    Listen(true, CoinStreak::Statics().StreakCompleted, this, "OnStreakCompleted", 2);
    Listen(true, BoostCharge::Statics().LevelReached, this, "OnBoostLevelReached", 2);
    Listen(true, BounceRewardWithEvent::Statics().BounceRewarded, this, "OnBounceRewarded", 2);
    Listen(true, NearMissReward::Statics().NearMiss, this, "OnNearMiss", 1);
    Listen(true, SwingBarrier::Statics().Triggered, this, "OnBarrierTriggered", 2);
}

void RunStatsListener::OnGameStateChanged(int32_t state)
{
    // The baselines are read after the run statistics are reset. CurrentForm is cleared, so the
    // next form seen is recorded without a credit unless a spawn event sets it first.
    if (state == GameController::kStateRunStart)
    {
        AppManager::ResetRunStats();
        Checked(TrackedStats);
        for (int64_t i = 0; i < TrackedStats->Length(); ++i)
            Checked(TrackedStats->Items()[i])->UpdateBaseline();
        CurrentForm = nullptr;
        SegmentStart = LaunchStart = Checked(GameController::get_Instance())->get_SpawnPosition();
        TransformChain = 0;
        AirborneForm = nullptr;
        IsAirborne = false;
        TakeoffPosition = LastAirPosition = QE::Vector3::get_zero();
    }
    else if (state == GameController::kStateLeave)
    {
        // Passing the current form as its own successor credits the stretch up to where it stands
        // now. After a finish CurrentForm is null and this is skipped.
        if (QE::Object::op_Implicit(CurrentForm))
            CreditDistance(CurrentForm);
        QE::Debug::Log(S(GameLiterals::kRunStatsHeader));
        Checked(TrackedStats);
        for (int64_t i = 0; i < TrackedStats->Length(); ++i)
        {
            TrackedStat* stat = Checked(TrackedStats->Items()[i]);
            const int32_t value = stat->GetValue();
            // A statistic must beat its baseline to be logged: with a baseline of 120, a value of
            // 120 is skipped and 121 is logged. A missing label leaves the name blank but does not
            // suppress the line.
            if (value <= stat->get_Baseline())
                continue;
            const std::string label = QE::Object::op_Implicit(stat->Label) ? ToUtf8(stat->Label->get_name()) : "";
            const std::string line = GameLiterals::kRunStatsPrefix + label + GameLiterals::kRunStatsSeparator +
                                     std::to_string(value) + GameLiterals::kRunStatsBaselineSeparator +
                                     std::to_string(stat->get_Baseline()) + GameLiterals::kRunStatsSuffix;
            QE::Debug::Log(S(line.c_str()));
        }
    }
}

// The new form's position closes the old form's segment. With SegmentStart.x at 100 and a new form
// of another id at 150.7, the old form gets 50 units and the next segment starts at 150.7. A
// second event for the same change then adds 0 if the form has not moved.
void RunStatsListener::CreditDistance(Player* newForm)
{
    const QE::Vector3 p = Checked(newForm)->get_transform()->get_position();
    if (CurrentForm == nullptr)
    {
        // A form change before the run's player was spawned: the new form is
        // recorded without a credit.
        CurrentForm = newForm;
        SegmentStart = p;
        if (IsLaunchForm(newForm))
            LaunchStart = p;
        return;
    }
    mrt::String* currentName = NameOf(CurrentForm);
    Add(GameLiterals::kFormDistanceKey, currentName, Units(SegmentStart.x, p.x));
    if (!TextEquals(NameOf(newForm), currentName))
        SegmentStart = p;
    const bool newLaunch = IsLaunchForm(newForm);
    const bool currentLaunch = IsLaunchForm(CurrentForm);
    // Entering the launch form marks a start and leaving it credits the distance since then, under
    // the launch form's name. A change between two launch forms does neither, so the stretch runs
    // on.
    if (newLaunch && !currentLaunch)
        LaunchStart = p;
    else if (!newLaunch && currentLaunch)
        Add(GameLiterals::kLaunchDistanceKey, currentName, Units(LaunchStart.x, p.x));
    // Must stay last: the name and launch tests above need the form being left.
    CurrentForm = newForm;
}

// Replaces CurrentForm without crediting a previous one. A player without a mount name is not
// counted as entered, but still becomes the current form.
void RunStatsListener::OnPlayerSpawned(Player* player)
{
    if (mrt::String* mount = MountNameOf(player))
        Add(GameLiterals::kFormEnteredKey, mount, 1);
    CurrentForm = Checked(player);
    SegmentStart = player->get_transform()->get_position();
}

void RunStatsListener::OnPlayerFinished(Player*)
{
    if (CurrentForm == nullptr)
        return;
    // The run score serves as the end x position here, in place of the form's transform. A segment
    // begun at 200 with a score of 512.9 credits 312 units.
    const float s = Checked(GameController::get_Instance())->get_RunScore();
    mrt::String* name = NameOf(CurrentForm);
    Add(GameLiterals::kFormDistanceKey, name, Units(SegmentStart.x, s));
    // No form change follows to close a launch stretch, so it is credited here.
    if (IsLaunchForm(CurrentForm))
        Add(GameLiterals::kLaunchDistanceKey, name, Units(LaunchStart.x, s));
    CurrentForm = nullptr;
}

void RunStatsListener::OnPlayerTransformed(Player* oldForm, Player* newForm)
{
    mrt::String* newName = NameOf(newForm);
    mrt::String* oldName = NameOf(oldForm);
    Add(GameLiterals::kFormEnteredKey, newName, 1);
    if (TextEquals(oldName, S(GameLiterals::kDefaultFormName)))
        TransformChain = 0;
    else
    {
        // Counts successive transformations into the same id. A to B gives 1, B to B gives 2, B to
        // C gives 1 again. The chain length itself is the amount added, so the largest single
        // amount under a change is its longest chain. Leaving the default form resets the chain
        // and records no change.
        TransformChain = TextEquals(oldName, newName) ? TransformChain + 1 : 1;
        const std::string change = ToUtf8(oldName) + GameLiterals::kFormChangeSeparator + ToUtf8(newName);
        Add(GameLiterals::kFormChangeKey, S(change.c_str()), TransformChain);
    }
    CreditDistance(newForm);
}

// A dismount breaks the chain, so a following same-id transformation counts as 1 again.
void RunStatsListener::OnDismounted(Player*, Player*) { TransformChain = 0; }

void RunStatsListener::OnPickedUp(Player*, GearItem* item) { Add(GameLiterals::kPickupKey, Checked(item)->id, 1); }

void RunStatsListener::OnPlayerSwitched(Player*, Player* newForm)
{
    // The distance belongs to the form being left, so it is credited whichever form follows; the
    // piledrive count is an extra.
    CreditDistance(newForm);
    if (IsLive<PlayerPiledrive>(newForm))
        Add(GameLiterals::kPiledriveKey, S(""), 1);
}

void RunStatsListener::OnColliderHit(Player*, ContactInfo contact)
{
    Add(GameLiterals::kColliderHitKey, Checked(contact.Collider)->colliderId, 1);
}

void RunStatsListener::OnObjectContact(Player*, Player*, ContactObject* object)
{
    Add(GameLiterals::kObjectContactKey, Checked(object)->Name, 1);
}

// Counted by the form the player fell back to, not by the one that was lost.
void RunStatsListener::OnFellBack(Player*, Player* replacement)
{
    // A replacement that is no mounted form has no mount name to count.
    if (mrt::String* mount = MountNameOf(replacement))
        Add(GameLiterals::kFallbackKey, mount, 1);
}

// The ended form is ignored because CreditDistance charges whatever CurrentForm holds.
void RunStatsListener::OnFormEnded(Player*, Player* next) { CreditDistance(next); }

// The amount is the number of flips, so a triple adds 3 rather than one reward.
void RunStatsListener::OnFlipsRewarded(Player* player, int32_t flips)
{
    Add(GameLiterals::kFlipRewardKey, NameOf(player), flips);
}

void RunStatsListener::OnStreakCompleted(Player*, Coin* coin) { Add(GameLiterals::kStreakRewardKey, Checked(coin)->Name, 1); }

// The level is not recorded; each level reached adds 1 for the player's form.
void RunStatsListener::OnBoostLevelReached(Player* player, int32_t) { Add(GameLiterals::kBoostLevelKey, NameOf(player), 1); }

void RunStatsListener::OnBounceRewarded(Player*, SlopeCollider* collider)
{
    Add(GameLiterals::kBounceRewardKey, Checked(collider)->colliderId, 1);
}

void RunStatsListener::OnNearMiss(Player* player) { Add(GameLiterals::kNearMissKey, NameOf(player), 1); }

void RunStatsListener::OnBarrierTriggered(Player* player, SwingBarrier*)
{
    // Barriers triggered before the run score reaches 10 are not counted; exactly 10 counts.
    if (Checked(GameController::get_Instance())->get_RunScore() >= 10.0f)
        Add(GameLiterals::kBarrierKey, NameOf(player), 1);
}

void RunStatsListener::Update()
{
    Player* player = Player::get_Current();
    if (!QE::Object::op_Implicit(player))
    {
        // With no current player the flight is closed at its last recorded position.
        if (IsAirborne)
            EndAirSegment();
        return;
    }
    const bool grounded = Checked(Player::CallGetBody(player))->get_IsGrounded();
    if (!QE::Object::op_Implicit(AirborneForm))
    {
        if (!grounded)
            StartAirSegment(player);
        return;
    }
    // Forms are compared by id, so a different player object with the same id continues the
    // flight.
    if (TextEquals(NameOf(AirborneForm), NameOf(player)))
    {
        if (IsAirborne)
        {
            // On the landing frame LastAirPosition is left alone, so the flight is measured to the
            // last frame seen in the air.
            if (grounded)
                EndAirSegment();
            else
                LastAirPosition = player->get_transform()->get_position();
        }
        else if (!grounded)
            StartAirSegment(player);
        return;
    }
    // A change of form in mid-air splits the flight. If the old form took off at 40 and was last
    // seen at 72.5, it gets 32 units, and the new form starts from its own position.
    if (IsAirborne)
        EndAirSegment();
    if (!grounded)
        StartAirSegment(player);
}

// Both positions start equal, so a flight that ends on the next frame has length 0.
void RunStatsListener::StartAirSegment(Player* player)
{
    IsAirborne = true;
    TakeoffPosition = LastAirPosition = player->get_transform()->get_position();
    AirborneForm = player;
}

void RunStatsListener::EndAirSegment()
{
    IsAirborne = false;
    const int32_t d = QE::Mathf::FloorToInt(LastAirPosition.x - TakeoffPosition.x);
    // Flights under one whole unit, or backwards, are dropped: 10.2 to 10.9 floors to 0, while
    // 10.2 to 14.1 records 3. The name is read before AirborneForm is cleared.
    if (d >= 1)
        Add(GameLiterals::kAirDistanceKey, NameOf(AirborneForm), d);
    AirborneForm = nullptr;
}

MRT_CLASS(TrackedStat, mrt::Object, GameLiterals::kImage, "", "TrackedStat")
{
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Key", &TrackedStat::Key);
    c.Field("Text", &TrackedStat::Text);
    c.Field("UseBestRun", &TrackedStat::UseBestRun);
    c.Field("Label", &TrackedStat::Label);
    c.Field("Baseline", &TrackedStat::Baseline);
    c.Method<&TrackedStat::Constructor>(".ctor", kCtor);
    c.Method<&TrackedStat::GetValue>("GetValue");
    c.Method<&TrackedStat::get_Baseline>("get_Baseline", kCtor);
    c.Method<&TrackedStat::UpdateBaseline>("UpdateBaseline");
}

// TrackedStats is registered without the kState flags because it is configuration; the fields
// after it are run-time state. The method names below are the ones Start subscribes with.
MRT_CLASS(RunStatsListener, QE::MonoBehaviour, GameLiterals::kImage, "", "RunStatsListener")
{
    c.Field("TrackedStats", &RunStatsListener::TrackedStats);
    c.Field("CurrentForm", &RunStatsListener::CurrentForm, kState);
    c.Field("SegmentStart", &RunStatsListener::SegmentStart, kState);
    c.Field("LaunchStart", &RunStatsListener::LaunchStart, kState);
    c.Field("TransformChain", &RunStatsListener::TransformChain, kState);
    c.Field("AirborneForm", &RunStatsListener::AirborneForm, kState);
    c.Field("IsAirborne", &RunStatsListener::IsAirborne, kState);
    c.Field("TakeoffPosition", &RunStatsListener::TakeoffPosition, kState);
    c.Field("LastAirPosition", &RunStatsListener::LastAirPosition, kState);
    c.Method<&RunStatsListener::Constructor>(".ctor", kCtor);
    c.Method<&RunStatsListener::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::Update>("Update", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::CreditDistance>("CreditDistance", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnGameStateChanged>("OnGameStateChanged", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnPlayerSpawned>("OnPlayerSpawned", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnPlayerFinished>("OnPlayerFinished", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnPlayerTransformed>("OnPlayerTransformed", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnDismounted>("OnDismounted", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnPickedUp>("OnPickedUp", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnPlayerSwitched>("OnPlayerSwitched", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnColliderHit>("OnColliderHit", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnObjectContact>("OnObjectContact", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnFellBack>("OnFellBack", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnFormEnded>("OnFormEnded", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnFlipsRewarded>("OnFlipsRewarded", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnStreakCompleted>("OnStreakCompleted", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnBoostLevelReached>("OnBoostLevelReached", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnBounceRewarded>("OnBounceRewarded", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnNearMiss>("OnNearMiss", mrt::kMethodPrivate);
    c.Method<&RunStatsListener::OnBarrierTriggered>("OnBarrierTriggered", mrt::kMethodPrivate);
}
} // namespace Game
