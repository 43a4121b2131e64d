#pragma once
// Fills the ground of one slope with props and obstacles: an x cursor walks
// ahead of the view and at each x tries scheduled placements, then the free
// rules (angle, spacing, live count, templates, clearances). Placed objects
// come from the object pool and return to it once outside a window around
// the view. The main placer also places single objects for templates,
// sections and spawners under the same bookkeeping.
#include "game/gameplay/common/ObjectPool.h"
#include "game/gameplay/slope/PlacementRule.h"

namespace Game
{
struct Slope;
struct SlopeLocation;

// Placement flags.
enum PlacementFlags : int32_t
{
    kPlaceIgnoreMinX = 1,
    kPlaceIgnoreAngle = 2,
    kPlaceIgnoreMaxLive = 4,
    kPlaceIgnoreSpacing = 8,
};

// What a placer knows of one rule.
struct RuleState : mrt::Object
{
    PlacementRule* Rule;
    int32_t Gap;
    int32_t LastX;
    PooledRef* LastSpawned;
    bool InCluster;
    PrefabPoolList* Pools;
};
using RuleStateList = mrt::corlib::List<RuleState*>;

struct ScheduledPlacement : mrt::Object
{
    PlacementRule* Rule;
    int32_t Flags;
    int32_t X;
};
using ScheduledPlacementList = mrt::corlib::List<ScheduledPlacement*>;

// A fixed placement setting: a rule placed at x with flags.
struct FixedPlacement : mrt::Object
{
    PlacementRule* Rule;
    int32_t Flags;
    int32_t X;
};

struct Clearance : mrt::Object
{
    QuarnEngine::Vector3 From;
    QuarnEngine::Vector3 To;
};
using ClearanceList = mrt::corlib::List<Clearance*>;

struct SlopeObjectPlacerStatics
{
    struct SlopeObjectPlacer* Main;
    mrt::ArrayOf<struct SlopeObjectPlacer*>* Placers;
};

struct SlopeObjectPlacer : QuarnEngine::MonoBehaviour
{
    enum : int32_t { kNotStarted = -32768 };
    // The most units a level file may have the cursor walk ahead of the
    // view, lag behind it, start before it or skip where nothing is placed
    // (ten times the game's own): the cursor's sums stay far from overflow.
    static constexpr int32_t kMaxUnits = 1000;

    // Settings.
    int32_t SlopeIndex;
    bool IsMain;
    int32_t LagLimit;
    int32_t GizmoRange;
    int32_t AheadUnits;
    int32_t EmptyStep;
    int32_t StartLead;
    mrt::ArrayOf<PlacementRule*>* RuleList;
    mrt::ArrayOf<FixedPlacement*>* FixedPlacements;

    // Run-time state.
    QuarnEngine::Transform* Container;
    mrt::corlib::List<PlacementRule*>* Rules;
    InstanceMap* States; // rule -> RuleState
    RuleStateList* StateList;
    int32_t LastEnd;
    int32_t Cursor;
    ScheduledPlacementList* Scheduled;
    ClearanceList* Clearances;

    static SlopeObjectPlacerStatics& Statics();
    static void StaticConstructor();
    static SlopeObjectPlacer* get_Main() { return Statics().Main; }
    // The placer of a slot; an index error outside 0..3.
    static SlopeObjectPlacer* Get(int32_t slot);

    void Constructor();
    void Awake();
    // The level's slopes have woken: a SlopeIndex naming a slot no slope
    // fills reads as a filled one (Slope::StoredSlope), and the placer takes
    // the placer slot of that one instead.
    void Start();
    void OnEnable();
    void OnDisable();
    void Update();
    void Restart();

    QuarnEngine::GameObject* TryPlaceAt(PlacementRule* rule, int32_t flags, QuarnEngine::Vector3 position,
                                        QuarnEngine::Quaternion rotation);
    void AddClearance(QuarnEngine::Vector3 from, QuarnEngine::Vector3 to);
    void Schedule(PlacementRule* rule, int32_t flags, int32_t x);
    RuleState* EnsureState(PlacementRule* rule);
    static int32_t CountLive(RuleState* state);
    QuarnEngine::GameObject* TryPlaceRule(PlacementRule* rule, Slope* slope, int32_t limit, int32_t flags,
                                          SlopeLocation* location, float height, QuarnEngine::Vector3 normal, float angle);
    void PlaceAhead(Slope* slope, int32_t rear, int32_t forward);
    void DespawnOutOfRange(int32_t rear, int32_t forward);

    // The signed surface angle of a normal in degrees: negative when the
    // normal leans back (against +x).
    static float SignedAngle(QuarnEngine::Vector3 normal);

private:
    // Registers the placer in the slot of its SlopeIndex (the main placer in
    // slot 0).
    void TakeSlot(SlopeObjectPlacerStatics& statics);
    QuarnEngine::GameObject* SpawnFor(RuleState* state, QuarnEngine::Vector3 position, QuarnEngine::Quaternion rotation);
};
} // namespace Game
