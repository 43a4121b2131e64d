#pragma once
// Counts a run into the saved statistics: how far each form travelled on the
// ground and in the air and under the launch form, which forms were entered
// and in what chains, what was picked up, hit and touched, and which trick
// rewards were earned. It subscribes once, when it starts. At the start of a
// run it notes its tracked statistics; when the run is left it logs each one
// that improved.
#include "game/gameplay/slope/ContactInfo.h"
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;
struct GearItem;
struct ContactObject;
struct Coin;
struct SlopeCollider;
struct SwingBarrier;

struct TrackedStat : mrt::Object
{
    mrt::String* Key;
    // Empty: the key's own record.
    mrt::String* Text;
    // The record's best run sum, else its largest single amount.
    bool UseBestRun;
    // Its name names the statistic in the log.
    QuarnEngine::Object* Label;
    int32_t Baseline;

    void Constructor();
    int32_t GetValue();
    int32_t get_Baseline() { return Baseline; }
    int32_t UpdateBaseline();
};

struct RunStatsListener : QuarnEngine::MonoBehaviour
{
    mrt::ArrayOf<TrackedStat*>* TrackedStats;

    // Run-time state, cleared when a run starts.
    Player* CurrentForm;
    QuarnEngine::Vector3 SegmentStart;
    QuarnEngine::Vector3 LaunchStart;
    int32_t TransformChain;
    Player* AirborneForm;
    bool IsAirborne;
    QuarnEngine::Vector3 TakeoffPosition;
    QuarnEngine::Vector3 LastAirPosition;

    void Constructor();
    void Start();
    void Update();
    // Credits the distance of the form being left (never below 0) and starts
    // a new segment when the form's id changes; keeps the launch form's own
    // distance.
    void CreditDistance(Player* newForm);

    void OnGameStateChanged(int32_t state);
    void OnPlayerSpawned(Player* player);
    // Credits the form up to the run's distance; the form is then forgotten,
    // so leaving the run does not credit it again.
    void OnPlayerFinished(Player* player);
    void OnPlayerTransformed(Player* oldForm, Player* newForm);
    void OnDismounted(Player* mounted, Player* newForm);
    void OnPickedUp(Player* player, GearItem* item);
    void OnPlayerSwitched(Player* oldForm, Player* newForm);
    void OnColliderHit(Player* player, ContactInfo contact);
    void OnObjectContact(Player* player, Player* registered, ContactObject* object);
    void OnFellBack(Player* oldForm, Player* replacement);
    void OnFormEnded(Player* ended, Player* next);
    void OnFlipsRewarded(Player* player, int32_t flips);
    void OnStreakCompleted(Player* player, Coin* coin);
    void OnBoostLevelReached(Player* player, int32_t level);
    void OnBounceRewarded(Player* player, SlopeCollider* collider);
    void OnNearMiss(Player* player);
    void OnBarrierTriggered(Player* player, SwingBarrier* barrier);

private:
    void StartAirSegment(Player* player);
    void EndAirSegment();
};
} // namespace Game
