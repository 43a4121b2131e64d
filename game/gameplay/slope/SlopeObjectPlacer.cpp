/*
 * Turns the camera view into a range of whole x units on each Update, sends objects outside a
 * wider range back to the pool, then walks Cursor forward and asks TryPlaceRule what fits there.
 * The rules share Cursor and LastEnd, the end of the last object or clearance the walk has passed,
 * while a RuleState holds the gap, cluster and pools of one rule. TryPlaceAt serves callers that
 * choose their own point, and reports static objects to the walk as clearances. Awake makes the
 * container for spawned objects, so it has to run before the first placement. OnDisable resets the
 * walk and OnEnable fills rules and schedule again.
 */
#include "game/gameplay/slope/SlopeObjectPlacer.h"
#include "game/GameLiterals.h"
#include "game/ManagedList.h"
#include "game/ObjectChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/camera/CameraBindings.h"
#include "scriptapi/math/Mathf.h"
#include <climits>
#include <string>

namespace Game
{
using QuarnEngine::GameObject;
using QuarnEngine::Mathf;
using QuarnEngine::Quaternion;
using QuarnEngine::Vector3;

namespace
{
// Raises the runtime's null reference error for a missing rule, so the caller stops before it
// reads a field through a null pointer.
PlacementRule* CheckedRule(PlacementRule* rule)
{
    if (rule == nullptr)
        mrt::RaiseNullReference();
    return rule;
}
} // namespace

// Asks for the class constructor before handing out the fields, so that Placers is allocated
// whichever caller comes first.
SlopeObjectPlacerStatics& SlopeObjectPlacer::Statics()
{
    mrt::Class* klass = mrt::GetClass<SlopeObjectPlacer>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SlopeObjectPlacerStatics>(klass);
}

void SlopeObjectPlacer::StaticConstructor()
{
    // The fields are fetched directly, because Statics() would ask for the class constructor that
    // is running here.
    SlopeObjectPlacerStatics* statics = mrt::StaticFields<SlopeObjectPlacerStatics>(mrt::GetClass<SlopeObjectPlacer>());
    statics->Main = nullptr;
    statics->Placers = mrt::ArrayNewOf<SlopeObjectPlacer*>(mrt::GetClass<SlopeObjectPlacer>(), 4);
}

SlopeObjectPlacer* SlopeObjectPlacer::Get(int32_t slot)
{
    return Statics().Placers->At(slot);
}

// Vector3::Angle has no sign, so the x part of the normal supplies it. A normal of (0.5, 0.866, 0)
// gives 30, ground falling towards +x; (-0.5, 0.866, 0) gives -30, ground rising towards +x.
// TryPlaceRule compares MinAngle and MaxAngle with this value.
float SlopeObjectPlacer::SignedAngle(Vector3 normal)
{
    const float angle = Vector3::Angle(Vector3::get_up(), normal);
    return Vector3::Dot(normal, Vector3(1.0f, 0.0f, 0.0f)) < 0.0f ? -angle : angle;
}

void SlopeObjectPlacer::Constructor()
{
    LagLimit = 100;
    GizmoRange = 200;
    AheadUnits = 100;
    EmptyStep = 1;
    StartLead = 5;
    // The lists and the map have to exist before OnEnable, Schedule or AddClearance run, since
    // those add to them without a null check.
    Rules = NewList<PlacementRule>();
    States = InstanceMap::New();
    StateList = NewList<RuleState>();
    Cursor = kNotStarted;
    Scheduled = NewList<ScheduledPlacement>();
    Clearances = NewList<Clearance>();
}

void SlopeObjectPlacer::Awake()
{
    SlopeObjectPlacerStatics& statics = Statics();
    // The placer takes the slot of its slope's index; whether a slope fills
    // it is known once the slopes have woken (Start asks).
    Slope::CheckStoredSlotIndex(this, "SlopeIndex", SlopeIndex);
    // TakeSlot uses SlopeIndex to index Placers, so the check above has to come first.
    TakeSlot(statics);
    // The cursor moves on by EmptyStep where nothing is placed: at least one
    // unit, or the walk ahead never ends.
    CheckStoredInt(this, "LagLimit", LagLimit, 0, kMaxUnits, 100);
    CheckStoredInt(this, "AheadUnits", AheadUnits, 0, kMaxUnits, 100);
    CheckStoredInt(this, "EmptyStep", EmptyStep, 1, kMaxUnits, 1);
    // StartLead may be negative, unlike the other distances. The walk starts at rear - StartLead:
    // with rear at 20, a lead of 5 starts it at 15 and a lead of -5 at 25.
    CheckStoredInt(this, "StartLead", StartLead, -kMaxUnits, kMaxUnits, 5);
    const std::string format = std::string("{0}") + GameLiterals::kPlacerContainerSuffix;
    GameObject* container = GameObject::New(mrt::StringFormat1(mrt::StringNew(format.c_str()), get_name()));
    // The container hangs beside the placer, under the same parent, so the placer's own transform
    // does not carry the placed objects along.
    container->get_transform()->set_parent(get_transform()->get_parent());
    Container = container->get_transform();
}

// A nonzero index claims its slot whatever IsMain says. Index 0 claims slot 0 and Main only with
// IsMain set; without it the placer is not registered, and neither Get nor get_Main finds it.
void SlopeObjectPlacer::TakeSlot(SlopeObjectPlacerStatics& statics)
{
    if (SlopeIndex != 0)
    {
        SlopeObjectPlacer*& slot = statics.Placers->At(SlopeIndex);
        // A slot held by another live placer is reported but still taken over, so the last placer
        // to come wins.
        if (Exists(slot) && slot != this)
            QuarnEngine::Debug::LogError(mrt::StringNew((GameLiterals::kPlacerSlotTaken + std::to_string(SlopeIndex)).c_str()));
        slot = this;
    }
    else if (IsMain)
    {
        statics.Main = this;
        statics.Placers->At(0) = this;
    }
}

void SlopeObjectPlacer::Start()
{
    // StoredSlope may change SlopeIndex, so the old value is kept to notice that and to find the
    // slot taken in Awake.
    const int32_t stored = SlopeIndex;
    Slope::StoredSlope(this, "SlopeIndex", SlopeIndex);
    if (SlopeIndex == stored)
        return;
    SlopeObjectPlacerStatics& statics = Statics();
    // The old slot is cleared only while it still holds this placer, as another one may have taken
    // it over since Awake.
    if (statics.Placers->At(stored) == this)
        statics.Placers->At(stored) = nullptr;
    TakeSlot(statics);
}

void SlopeObjectPlacer::OnEnable()
{
    // Without an object pool nothing is scheduled and Rules stays as it was.
    if (!Exists(ObjectPool::get_Instance()))
        return;
    // OnDisable empties Scheduled, so the fixed placements are queued again on every enabling.
    if (FixedPlacements != nullptr)
        for (int64_t i = 0; i < FixedPlacements->Length(); ++i)
        {
            FixedPlacement* entry = FixedPlacements->Items()[i];
            if (entry == nullptr)
                mrt::RaiseNullReference();
            Schedule(entry->Rule, entry->Flags, entry->X);
        }
    // Rules is emptied first, or a second enabling would list its rules twice. EnsureState creates
    // the missing states now, so that DespawnOutOfRange and OnDisable, which walk StateList, reach
    // the pools of these rules.
    ListClear(Rules);
    if (RuleList != nullptr)
        for (int64_t i = 0; i < RuleList->Length(); ++i)
        {
            ListAdd(Rules, RuleList->Items()[i]);
            EnsureState(RuleList->Items()[i]);
        }
}

// Gives the placed objects back and returns the walk to its unstarted state. The RuleState objects
// stay in States and StateList for the next enabling; only their spacing and cluster data are
// reset.
void SlopeObjectPlacer::OnDisable()
{
    for (int32_t s = 0; s < ListCount(StateList); ++s)
    {
        RuleState* state = ListAt(StateList, s);
        ObjectPool* objectPool = ObjectPool::get_Instance();
        for (int32_t p = 0; p < ListCount(state->Pools); ++p)
        {
            PrefabPool* pool = ListAt(state->Pools, p);
            // Despawning needs the object pool, but Recycle also runs when that no longer exists.
            if (Exists(objectPool))
                objectPool->DespawnRecorded(pool);
            pool->Recycle();
        }
        state->Gap = 0;
        // kNotStarted lies so far back that ordinary gaps count as kept: at x 40 the distance is
        // 40 + 32768 = 32808.
        state->LastX = kNotStarted;
        state->LastSpawned = nullptr;
        state->InCluster = false;
    }
    LastEnd = 0;
    Cursor = kNotStarted;
    ListClear(Scheduled);
    ListClear(Clearances);
}

// Switching off and on runs OnDisable and then OnEnable. Placements that other code queued through
// Schedule are lost with it; only FixedPlacements are queued again.
void SlopeObjectPlacer::Restart()
{
    set_enabled(false);
    set_enabled(true);
}

void SlopeObjectPlacer::Update()
{
    Slope* slope = Slope::StoredSlope(this, "SlopeIndex", SlopeIndex);
    if (!Exists(slope))
        return;
    QuarnEngine::Camera* camera = QuarnEngine::Camera::get_main();
    if (camera == nullptr)
        mrt::RaiseNullReference();
    // ViewportToWorldPoint takes the distance from the camera as z, so the view edges are measured
    // at the depth of the slope.
    const float dz = Mathf::Abs(slope->get_transform()->get_position().z - camera->get_transform()->get_position().z);
    // Rounding goes outwards so that the range covers the whole view: edges at 12.7 and 48.2
    // become 12 and 49.
    const int32_t rear = Mathf::FloorToInt(camera->ViewportToWorldPoint(Vector3(0.0f, 0.0f, dz)).x);
    const int32_t forward = Mathf::CeilToInt(camera->ViewportToWorldPoint(Vector3(1.0f, 0.0f, dz)).x);
    // Despawning comes first, so that the objects it returns no longer count against MaxLive when
    // PlaceAhead runs.
    DespawnOutOfRange(rear, forward);
    PlaceAhead(slope, rear, forward);
}

// Keeps the objects of a rule between rear - DespawnBehind and forward + DespawnAhead. With the
// default 50 and 400, a view from 100 to 160 keeps x 50 to 560.
void SlopeObjectPlacer::DespawnOutOfRange(int32_t rear, int32_t forward)
{
    for (int32_t s = 0; s < ListCount(StateList); ++s)
    {
        RuleState* state = ListAt(StateList, s);
        PlacementRule* rule = CheckedRule(state->Rule);
        const float lo = float(rear - rule->DespawnBehind);
        // The walk may have placed objects up to Cursor, so the window reaches at least that far.
        // Otherwise a rule with a DespawnAhead smaller than AheadUnits would lose objects just
        // placed.
        const float hi = float(Mathf::Max(Cursor, forward + rule->DespawnAhead));
        for (int32_t p = 0; p < ListCount(state->Pools); ++p)
        {
            PrefabPool* pool = ListAt(state->Pools, p);
            GameObjectList* spawned = pool->get_Spawned();
            // The loop runs backwards so that an instance leaving the list during Despawn does not
            // shift the entries still to be visited.
            for (int32_t k = ListCount(spawned) - 1; k >= 0; --k)
            {
                GameObject* instance = ListAt(spawned, k);
                const float x = instance->get_transform()->get_position().x;
                if (x < lo || x > hi)
                    ObjectPool::Despawn(instance);
            }
        }
    }
}

// Walks Cursor up to forward + AheadUnits. A pass through the loop either jumps over a clearance,
// jumps to a scheduled x, places one object or moves on by EmptyStep, so height, normal and
// location are read afresh for the new x.
void SlopeObjectPlacer::PlaceAhead(Slope* slope, int32_t rear, int32_t forward)
{
    // The first run after enabling starts just behind the view. LastX and Gap are set so that no
    // rule has to wait out a gap from an earlier walk.
    if (Cursor == kNotStarted)
    {
        LastEnd = Cursor = rear - StartLead;
        for (int32_t s = 0; s < ListCount(StateList); ++s)
        {
            ListAt(StateList, s)->LastX = LastEnd;
            ListAt(StateList, s)->Gap = 0;
        }
    }
    // A cursor left far behind skips ground the view has passed: at 0, with rear at 500 and
    // LagLimit 100, it moves to 400.
    Cursor = Mathf::Max(Cursor, rear - LagLimit);
    while (Cursor < forward + AheadUnits)
    {
        float height = 0.0f;
        Vector3 normal;
        // Where the slope has no surface yet, the walk stops with Cursor unchanged, and the next
        // Update tries the same x again.
        if (!slope->TryGetSurfaceHeightAndNormal(float(Cursor), height, normal))
            return;
        const float angle = SignedAngle(normal);
        SlopeLocation* location = slope->GetLocationAt(float(Cursor));

        // The nearest x ahead that a free rule must not reach past, lowered by clearances and
        // scheduled entries. INT_MAX means nothing is in the way.
        int32_t limit = INT_MAX;
        bool blocked = false;
        for (int32_t c = 0; c < ListCount(Clearances);)
        {
            Clearance* clearance = ListAt(Clearances, c);
            // A clearance is used up once the cursor reaches its start. Removal moves the next
            // entry to index c, so c only advances for clearances that stay.
            if (clearance->From.x <= float(Cursor))
            {
                ListRemoveAt(Clearances, c);
                // A clearance with both ends under a section is dropped without effect. Otherwise
                // the walk jumps past it: from 40 to 46.3 with the cursor at 41, LastEnd and
                // Cursor become at least 47.
                if (!slope->IsUnderSection(clearance->From.x, clearance->From.y) ||
                    !slope->IsUnderSection(clearance->To.x, clearance->To.y))
                {
                    LastEnd = Mathf::Max(LastEnd, Mathf::CeilToInt(clearance->To.x));
                    Cursor = Mathf::Max(Cursor, LastEnd);
                    blocked = true;
                }
                continue;
            }
            limit = Mathf::Min(limit, Mathf::FloorToInt(clearance->From.x));
            ++c;
        }
        // The surface data read above belongs to the old x, so the pass starts over. A clearance
        // was removed to get here, so this cannot repeat forever.
        if (blocked)
            continue;

        bool placed = false;
        ScheduledPlacement* pending = nullptr;
        for (int32_t k = 0; k < ListCount(Scheduled); ++k)
        {
            ScheduledPlacement* entry = ListAt(Scheduled, k);
            const int32_t spaceBefore = CheckedRule(entry->Rule)->SpaceBefore;
            // An entry that is due is tried without a limit, so clearances and other entries ahead
            // do not hold it back. If it is refused it stays queued and is tried again at later
            // cursor positions.
            if (entry->X <= Cursor)
            {
                if (TryPlaceRule(entry->Rule, slope, INT_MAX, entry->Flags, location, height, normal, angle) != nullptr)
                {
                    ListRemoveAt(Scheduled, k);
                    placed = true;
                    break;
                }
            }
            else if (entry->X - spaceBefore <= Cursor)
            {
                // The cursor is within the space this entry needs before it. For X 100 and
                // SpaceBefore 5, that is x 95 to 99.
                if (pending == nullptr || entry->X < pending->X)
                    pending = entry;
            }
            else
                limit = Mathf::Min(limit, entry->X - spaceBefore);
        }
        // Jumping straight to the entry keeps free rules out of its space. A due entry placed in
        // this pass has already moved Cursor, so the jump is left out then.
        if (pending != nullptr && !placed)
        {
            Cursor = pending->X;
            continue;
        }
        // The first rule that places ends the search, so the order in Rules is the order of
        // priority.
        if (!placed)
            for (int32_t r = 0; r < ListCount(Rules); ++r)
                if (TryPlaceRule(ListAt(Rules, r), slope, limit, 0, location, height, normal, angle) != nullptr)
                {
                    placed = true;
                    break;
                }
        if (!placed)
            Cursor += EmptyStep;
    }
}

// Tries one rule at Cursor and returns null if a check refuses it. Success moves LastEnd and
// Cursor, which is why PlaceAhead adds no EmptyStep afterwards.
GameObject* SlopeObjectPlacer::TryPlaceRule(PlacementRule* rule, Slope* slope, int32_t limit, int32_t flags,
                                            SlopeLocation* location, float height, Vector3 normal, float angle)
{
    CheckedRule(rule);
    const int32_t c = Cursor;
    RuleState* state = EnsureState(rule);
    if ((angle < rule->MinAngle || angle > rule->MaxAngle) && (flags & kPlaceIgnoreAngle) == 0)
        return nullptr;
    if (c < rule->MinX && (flags & kPlaceIgnoreMinX) == 0)
        return nullptr;
    // This space is kept from the previous object or clearance, whichever rule it came from, and
    // no flag lifts it.
    if (c - LastEnd < rule->SpaceBefore)
        return nullptr;
    // The sum is done in 64 bits because INT_MAX minus a negative cursor, such as -5, does not fit
    // in 32.
    if (int64_t(limit) - c < rule->Length)
        return nullptr;
    const int32_t d = c - state->LastX;
    if (state->InCluster)
    {
        // Inside a cluster the next object must follow directly. With Length 2 and SpaceBefore 1,
        // an object at 50 allows one at 53; at 54 the distance is 4, the cluster ends, and Gap
        // counts from the next try on.
        if (d > rule->SpaceBefore + rule->Length)
        {
            state->InCluster = false;
            return nullptr;
        }
    }
    else if (d < state->Gap)
        return nullptr;
    if ((flags & kPlaceIgnoreMaxLive) == 0 && CountLive(state) >= rule->MaxLive)
        return nullptr;
    if (rule->ExcludedTemplates != nullptr && rule->ExcludedTemplates->Length() != 0)
    {
        // Without a location under the cursor the templates ahead are
        // unknown: the rule does not place.
        if (location == nullptr || location->HasTemplateAhead(rule->ExcludedTemplates, c, rule->ExclusionLength))
            return nullptr;
    }
    // Refuses an object whose start and end differ in being inside a section, so that it does not
    // stand across an edge.
    if (rule->AvoidSectionEdges && slope->IsInSection(c) != slope->IsInSection(c + rule->Length))
        return nullptr;

    const Vector3 position(float(c), height + rule->HeightOffset + QuarnEngine::Random::get_value() * rule->HeightJitter,
                           slope->get_transform()->get_position().z);
    const Quaternion rotation =
        rule->AlignToSurface ? Quaternion::LookRotation(Vector3(0.0f, 0.0f, 1.0f), normal) : Quaternion::get_identity();
    // The bookkeeping below runs only after a successful spawn, so a failed one uses up neither
    // space nor gap.
    GameObject* placed = SpawnFor(state, position, rotation);
    if (placed == nullptr)
        return nullptr;
    state->LastX = c;
    state->LastSpawned = PooledRef::New(placed);
    LastEnd = c + rule->Length;
    // With Length 3, SpaceBefore 2 and EmptyStep 1, an object at 50 sets LastEnd to 53. Cursor
    // goes to 55 if the cluster goes on and to 54 if not.
    if (rule->Clustered && QuarnEngine::Random::get_value() <= rule->ClusterChance)
    {
        state->InCluster = true;
        Cursor = LastEnd + rule->SpaceBefore;
    }
    else
    {
        state->InCluster = false;
        Cursor = LastEnd + EmptyStep;
    }
    // The gap is measured from start to start: a draw of 27 after an object at 50 holds this rule
    // back until 77. It is drawn for clusters too and applies once they end.
    state->Gap = Mathf::RoundToInt(QuarnEngine::Random::Range(rule->MinGap, rule->MaxGap));
    return placed;
}

// Places at a point given by the caller and leaves Cursor and LastEnd alone. The angle is not
// checked here; SlopeSection::PlaceScenery tests it before calling.
GameObject* SlopeObjectPlacer::TryPlaceAt(PlacementRule* rule, int32_t flags, Vector3 position, Quaternion rotation)
{
    CheckedRule(rule);
    RuleState* state = EnsureState(rule);
    if ((flags & kPlaceIgnoreMaxLive) == 0 && CountLive(state) >= rule->MaxLive)
        return nullptr;
    if ((flags & kPlaceIgnoreMinX) == 0 && float(rule->MinX) > position.x)
        return nullptr;
    const int32_t x = Mathf::RoundToInt(position.x);
    // LastX is shared with the walk, and the difference is signed. With LastX 120 and MinGap 20, x
    // 139 is refused, 140 passes, and a point further back such as 110 is refused too.
    if ((flags & kPlaceIgnoreSpacing) == 0 && float(x - state->LastX) < rule->MinGap)
        return nullptr;
    if (rule->ExcludedTemplates != nullptr && rule->ExcludedTemplates->Length() != 0)
    {
        Slope* ground = Slope::GetSlope(0);
        SlopeLocation* location = Exists(ground) ? ground->GetLocationAt(float(x)) : nullptr;
        if (location != nullptr && location->HasTemplateAhead(rule->ExcludedTemplates, Cursor, rule->ExclusionLength))
            return nullptr;
    }
    GameObject* placed = SpawnFor(state, position, rotation);
    if (placed == nullptr)
        return nullptr;
    // A static object keeps the walk away from its ground: at x 60 with SpaceBefore 2 and Length
    // 3, the clearance runs from 58 to 63.
    if (placed->get_isStatic() && rule->SpaceBefore + rule->Length > 0)
        AddClearance(position - Vector3(float(rule->SpaceBefore), 0.0f, 0.0f), position + Vector3(float(rule->Length), 0.0f, 0.0f));
    state->LastX = x;
    state->LastSpawned = PooledRef::New(placed);
    return placed;
}

// Draws one entry of Prefabs at random, so a prefab listed twice comes up twice as often. A rule
// without prefabs gives null, which callers treat as a refusal.
GameObject* SlopeObjectPlacer::SpawnFor(RuleState* state, Vector3 position, Quaternion rotation)
{
    PlacementRule* rule = state->Rule;
    if (rule->Prefabs == nullptr || rule->Prefabs->Length() == 0)
        return nullptr;
    GameObject* prefab = rule->Prefabs->Items()[QuarnEngine::Random::Range(0, int32_t(rule->Prefabs->Length()))];
    GameObject* placed = ObjectPool::Spawn(prefab, position, rotation);
    if (placed != nullptr)
        placed->get_transform()->set_parent(Container);
    return placed;
}

void SlopeObjectPlacer::AddClearance(Vector3 from, Vector3 to)
{
    // A range the walk has already passed is not stored: for an end at 46.3, a LastEnd of 46 drops
    // it and 45 keeps it.
    if (LastEnd >= Mathf::FloorToInt(to.x))
        return;
    auto* clearance = static_cast<Clearance*>(mrt::ObjectNew(mrt::GetClass<Clearance>()));
    clearance->From = from;
    clearance->To = to;
    ListAdd(Clearances, clearance);
}

// Keeps Scheduled sorted by X, with equal values in the order they were queued. EnsureState runs
// first and raises on a null rule before anything is added.
void SlopeObjectPlacer::Schedule(PlacementRule* rule, int32_t flags, int32_t x)
{
    EnsureState(rule);
    auto* entry = static_cast<ScheduledPlacement*>(mrt::ObjectNew(mrt::GetClass<ScheduledPlacement>()));
    entry->Rule = rule;
    entry->Flags = flags;
    entry->X = x;
    int32_t at = 0;
    while (at < ListCount(Scheduled) && ListAt(Scheduled, at)->X <= x)
        ++at;
    ListAdd(Scheduled, entry);
    // The array is fetched after ListAdd, which may have replaced it while growing. Queuing 20
    // into 10, 20, 30 appends it and then rotates it from the end to index 2, before the 30.
    ScheduledPlacement** items = Scheduled->items->Items();
    std::rotate(items + at, items + ListCount(Scheduled) - 1, items + ListCount(Scheduled));
}

// Finds the state of a rule or creates it once. States serves the lookup and StateList the loops,
// so a new state has to go into both.
RuleState* SlopeObjectPlacer::EnsureState(PlacementRule* rule)
{
    CheckedRule(rule);
    mrt::Object* found = nullptr;
    if (States->TryGetValue(rule, found))
        return static_cast<RuleState*>(found);
    auto* state = static_cast<RuleState*>(mrt::ObjectNew(mrt::GetClass<RuleState>()));
    state->Rule = rule;
    state->LastX = kNotStarted;
    state->Pools = NewList<PrefabPool>();
    if (rule->Prefabs != nullptr)
        for (int64_t i = 0; i < rule->Prefabs->Length(); ++i)
            if (PrefabPool* pool = ObjectPool::GetPool(rule->Prefabs->Items()[i]))
                ListAdd(state->Pools, pool);
    States->set_Item(rule, state);
    ListAdd(StateList, state);
    return state;
}

// Counts what the pools have spawned, not what this rule placed, so a pool that two rules share
// counts towards MaxLive of both.
int32_t SlopeObjectPlacer::CountLive(RuleState* state)
{
    if (state == nullptr)
        mrt::RaiseNullReference();
    int32_t live = 0;
    for (int32_t p = 0; p < ListCount(state->Pools); ++p)
        live += ListAt(state->Pools, p)->get_SpawnedCount();
    return live;
}

// The default angles, 30 to 90, accept only ground that falls towards +x by at least 30 degrees.
// Level and rising ground need a smaller MinAngle.
void PlacementRule::Constructor()
{
    MaxLive = 10;
    SpaceBefore = 1;
    Length = 1;
    MinGap = 20.0f;
    MaxGap = 40.0f;
    ClusterChance = 0.5f;
    MinAngle = 30.0f;
    MaxAngle = 90.0f;
    AlignToSurface = true;
    DespawnBehind = 50;
    DespawnAhead = 400;
}

MRT_CLASS(PlacementRule, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PlacementRule")
{
    c.Field("Prefabs", &PlacementRule::Prefabs, mrt::kFieldPublic, kNeeded);
    c.Field("MaxLive", &PlacementRule::MaxLive);
    c.Field("MinX", &PlacementRule::MinX);
    c.Field("ExcludedTemplates", &PlacementRule::ExcludedTemplates);
    c.Field("ExclusionLength", &PlacementRule::ExclusionLength);
    c.Field("SpaceBefore", &PlacementRule::SpaceBefore);
    c.Field("Length", &PlacementRule::Length);
    c.Field("MinGap", &PlacementRule::MinGap);
    c.Field("MaxGap", &PlacementRule::MaxGap);
    c.Field("Clustered", &PlacementRule::Clustered);
    c.Field("ClusterChance", &PlacementRule::ClusterChance);
    c.Field("MinAngle", &PlacementRule::MinAngle);
    c.Field("MaxAngle", &PlacementRule::MaxAngle);
    c.Field("AlignToSurface", &PlacementRule::AlignToSurface);
    c.Field("HeightOffset", &PlacementRule::HeightOffset);
    c.Field("HeightJitter", &PlacementRule::HeightJitter);
    c.Field("AvoidSectionEdges", &PlacementRule::AvoidSectionEdges);
    c.Field("DespawnBehind", &PlacementRule::DespawnBehind);
    c.Field("DespawnAhead", &PlacementRule::DespawnAhead);
    c.Field("GoalFlags", &PlacementRule::GoalFlags);
    c.Method<&PlacementRule::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
}
MRT_LIST_INSTANCE(Game::PlacementRule*)
MRT_LIST_INSTANCE(Game::RuleState*)
MRT_LIST_INSTANCE(Game::ScheduledPlacement*)
MRT_LIST_INSTANCE(Game::Clearance*)

MRT_CLASS(RuleState, mrt::Object, GameLiterals::kImage, "", "RuleState")
{
    c.Field("Rule", &RuleState::Rule);
    c.Field("Gap", &RuleState::Gap);
    c.Field("LastX", &RuleState::LastX);
    c.Field("LastSpawned", &RuleState::LastSpawned);
    c.Field("InCluster", &RuleState::InCluster);
    c.Field("Pools", &RuleState::Pools);
}

// Gets no serializable flag, unlike FixedPlacement: Schedule makes these at run time, copying the
// same three values.
MRT_CLASS(ScheduledPlacement, mrt::Object, GameLiterals::kImage, "", "ScheduledPlacement")
{
    c.Field("Rule", &ScheduledPlacement::Rule);
    c.Field("Flags", &ScheduledPlacement::Flags);
    c.Field("X", &ScheduledPlacement::X);
}

MRT_CLASS(FixedPlacement, mrt::Object, GameLiterals::kImage, "", "FixedPlacement")
{
    // A setting of the placers and the worlds: stored with them.
    c.TypeFlags(mrt::kTypeAttrPublic | mrt::kTypeAttrSerializable);
    c.Field("Rule", &FixedPlacement::Rule, mrt::kFieldPublic, kNeeded);
    c.Field("Flags", &FixedPlacement::Flags);
    c.Field("X", &FixedPlacement::X);
}

MRT_CLASS(Clearance, mrt::Object, GameLiterals::kImage, "", "Clearance")
{
    c.Field("From", &Clearance::From);
    c.Field("To", &Clearance::To);
}

MRT_CLASS(SlopeObjectPlacer, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SlopeObjectPlacer")
{
    c.Field("SlopeIndex", &SlopeObjectPlacer::SlopeIndex);
    c.Field("IsMain", &SlopeObjectPlacer::IsMain);
    c.Field("LagLimit", &SlopeObjectPlacer::LagLimit);
    c.Field("GizmoRange", &SlopeObjectPlacer::GizmoRange);
    c.Field("AheadUnits", &SlopeObjectPlacer::AheadUnits);
    c.Field("EmptyStep", &SlopeObjectPlacer::EmptyStep);
    c.Field("StartLead", &SlopeObjectPlacer::StartLead);
    c.Field("RuleList", &SlopeObjectPlacer::RuleList, mrt::kFieldPublic, kNeeded);
    c.Field("FixedPlacements", &SlopeObjectPlacer::FixedPlacements);
    // Marks the state that the constructor, Awake, OnEnable and the walk build up, which is not
    // stored with the settings above.
    constexpr uint16_t kRunTime = mrt::kFieldPublic | mrt::kFieldNotSerialized;
    c.Field("Container", &SlopeObjectPlacer::Container, kRunTime);
    c.Field("Rules", &SlopeObjectPlacer::Rules, kRunTime);
    c.Field("States", &SlopeObjectPlacer::States, kRunTime);
    c.Field("StateList", &SlopeObjectPlacer::StateList, kRunTime);
    c.Field("LastEnd", &SlopeObjectPlacer::LastEnd, kRunTime);
    c.Field("Cursor", &SlopeObjectPlacer::Cursor, kRunTime);
    c.Field("Scheduled", &SlopeObjectPlacer::Scheduled, kRunTime);
    c.Field("Clearances", &SlopeObjectPlacer::Clearances, kRunTime);
    c.StaticField("Main", &SlopeObjectPlacerStatics::Main, mrt::kFieldPublic);
    c.StaticField("Placers", &SlopeObjectPlacerStatics::Placers, mrt::kFieldPrivate);
    // Registered so that RunClassConstructor in Statics() has this constructor to run.
    c.StaticConstructor<&SlopeObjectPlacer::StaticConstructor>();
    c.Method<&SlopeObjectPlacer::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&SlopeObjectPlacer::Get>("Get");
    // The engine calls Awake, Start, OnEnable, OnDisable and Update by these names, so the strings
    // have to stay as they are.
    c.Method<&SlopeObjectPlacer::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&SlopeObjectPlacer::Start>("Start", mrt::kMethodPrivate);
    c.Method<&SlopeObjectPlacer::OnEnable>("OnEnable", mrt::kMethodPrivate);
    c.Method<&SlopeObjectPlacer::OnDisable>("OnDisable", mrt::kMethodPrivate);
    c.Method<&SlopeObjectPlacer::Update>("Update", mrt::kMethodPrivate);
    c.Method<&SlopeObjectPlacer::Restart>("Restart");
    c.Method<&SlopeObjectPlacer::TryPlaceAt>("TryPlaceAt");
    c.Method<&SlopeObjectPlacer::AddClearance>("AddClearance");
    c.Method<&SlopeObjectPlacer::Schedule>("Schedule");
    c.Method<&SlopeObjectPlacer::EnsureState>("EnsureState");
    c.Method<&SlopeObjectPlacer::CountLive>("CountLive");
    c.Method<&SlopeObjectPlacer::TryPlaceRule>("TryPlaceRule");
    c.Method<&SlopeObjectPlacer::PlaceAhead>("PlaceAhead");
    c.Method<&SlopeObjectPlacer::DespawnOutOfRange>("DespawnOutOfRange");
}
} // namespace Game
