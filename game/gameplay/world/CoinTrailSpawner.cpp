/*
 * Keeps a bounded trail of coins ahead of the current player. Awake checks the stored numbers and
 * creates the empty slots, and Update then passes the player's position to Refill each frame.
 * Refill first removes the coins left behind, packing the live ones at the front of Slots, then
 * places new ones. NextX and CurrentHeight persist between frames, so a trail that stopped for
 * lack of slots, horizon or ground goes on from there.
 */
#include "game/gameplay/world/CoinTrailSpawner.h"
#include "game/GameLiterals.h"
#include "game/ManagedChecks.h"
#include "game/StoredFieldChecks.h"
#include "game/gameplay/player/Player.h"
#include "game/gameplay/slope/Slope.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
namespace QE = QuarnEngine;
using QE::Mathf;
using QE::Vector3;

void CoinTrailSpawner::Constructor()
{
    Capacity = 20;
    DespawnDistance = 50.0f;
    Lead = 20.0f;
    Horizon = 50.0f;
    ShortGapChance = 0.5f;
    ShortGap = 3.0f;
    MinJump = 5.0f;
    MaxJump = 15.0f;
    MinRise = -10.0f;
    MaxRise = 10.0f;
    HoverHeight = 3.0f;
    Slots = NewList<Coin>();
}

void CoinTrailSpawner::Awake()
{
    // The level's numbers place and count the coins: one beyond any scene is
    // damage and takes the default.
    CheckStoredInt(this, "Capacity", Capacity, 0, kMaxCapacity, 20);
    struct Distance
    {
        float CoinTrailSpawner::*field;
        const char* name;
        float fallback;
    };
    // The member pointers let one loop check all these fields. Each fallback repeats the
    // constructor's value, so the two have to be changed together.
    static const Distance kDistances[] = {
        {&CoinTrailSpawner::DespawnDistance, "DespawnDistance", 50.0f}, {&CoinTrailSpawner::Lead, "Lead", 20.0f},
        {&CoinTrailSpawner::Horizon, "Horizon", 50.0f},                 {&CoinTrailSpawner::ShortGap, "ShortGap", 3.0f},
        {&CoinTrailSpawner::MinJump, "MinJump", 5.0f},                  {&CoinTrailSpawner::MaxJump, "MaxJump", 15.0f},
        {&CoinTrailSpawner::MinRise, "MinRise", -10.0f},                {&CoinTrailSpawner::MaxRise, "MaxRise", 10.0f},
        {&CoinTrailSpawner::HoverHeight, "HoverHeight", 3.0f}};
    for (const Distance& d : kDistances)
        CheckStoredFloat(this, d.name, this->*d.field, kMaxStoredCoordinate, d.fallback);
    // The null entries give the list its length, because Refill writes by index and does not grow
    // it. A Capacity of 0 leaves no slots, and no coins are placed.
    for (int32_t i = 0; i < Capacity; ++i)
        ListAdd<Coin>(Slots, nullptr);
}

void CoinTrailSpawner::Update()
{
    Player* player = Player::get_Current();
    if (QE::Object::op_Implicit(player))
        Refill(player->get_transform()->get_position());
}

void CoinTrailSpawner::Refill(Vector3 p)
{
    // Limited by the list as well as the setting, so a Capacity raised after Awake cannot index
    // past the slots.
    const int32_t slots = Mathf::Min(Capacity, ListCount(Slots));
    ActiveCount = Mathf::Min(ActiveCount, slots);
    Coin** items = Slots->items->Items();
    // The index moves on only past a coin that is kept, because a removal puts a coin not yet
    // looked at into the same slot.
    for (int32_t i = 0; i < ActiveCount;)
    {
        Coin* coin = items[i];
        const bool alive = QE::Object::op_Implicit(coin);
        // Only x counts. With a distance of 50 and the player at x = 200, a coin at 150 stays and
        // one at 149 goes.
        if (alive && p.x - coin->get_transform()->get_position().x <= DespawnDistance)
        {
            ++i;
            continue;
        }
        // A coin already destroyed elsewhere only gives up its slot.
        if (alive)
            QE::Object::Destroy(coin->get_gameObject());
        // The last live coin moves into the slot and is looked at next.
        items[i] = items[--ActiveCount];
        // Drops the stale reference behind the live range. Removing the first of three coins moves
        // the third into slot 0, clears slot 2 and leaves a count of 2.
        items[ActiveCount] = nullptr;
    }

    // The cursor never moves back and never falls inside the lead. With Lead 20 and the player at
    // 100, a NextX of 90 becomes 120 while 140 stays.
    NextX = Mathf::Max(NextX, p.x + Lead);
    const float lo = p.y + MinRise;
    const float hi = p.y + MaxRise;
    Slope* slope = Slope::StoredSlope(this, "SlopeIndex", SlopeIndex);
    // Coins go only where the trail is still short of the horizon.
    while (ActiveCount < slots && NextX - p.x < Horizon)
    {
        // The horizon is tested before this advance, so a coin can land beyond it: with the player
        // at 0 and Horizon 50, a cursor at 49 and a jump of 15 give a coin at 64. Only a jump
        // draws a new height, so without a slope the coins of a run stay level.
        if (QE::Random::get_value() > ShortGapChance)
        {
            NextX += QE::Random::Range(MinJump, MaxJump);
            CurrentHeight = Mathf::Clamp(CurrentHeight + QE::Random::Range(MinRise, MaxRise), lo, hi);
        }
        else
            NextX += ShortGap;
        if (QE::Object::op_Implicit(slope))
        {
            float height = 0.0f;
            // No ground there yet: the trail waits, its x advance kept.
            if (!slope->TryGetSurfaceHeight(NextX, height))
                return;
            // Replaces the height drawn above: where there is a slope, the ground alone decides
            // and the rise limits have no effect.
            CurrentHeight = height + HoverHeight;
        }
        QE::Object* clone = QE::Object::Instantiate(CoinPrefab, Vector3(NextX, CurrentHeight, 0.0f),
                                                    QE::Quaternion::get_identity());
        // Goes directly behind the last live coin, which keeps the live slots contiguous as the
        // removal loop expects.
        items[ActiveCount++] = static_cast<Coin*>(mrt::IsInstance(clone, mrt::GetClass<Coin>()));
    }
}

MRT_CLASS(CoinTrailSpawner, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "CoinTrailSpawner")
{
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("CoinPrefab", &CoinTrailSpawner::CoinPrefab, mrt::kFieldPublic, kNeeded);
    c.Field("Capacity", &CoinTrailSpawner::Capacity);
    c.Field("DespawnDistance", &CoinTrailSpawner::DespawnDistance);
    c.Field("Lead", &CoinTrailSpawner::Lead);
    c.Field("Horizon", &CoinTrailSpawner::Horizon);
    c.Field("ShortGapChance", &CoinTrailSpawner::ShortGapChance);
    c.Field("ShortGap", &CoinTrailSpawner::ShortGap);
    c.Field("MinJump", &CoinTrailSpawner::MinJump);
    c.Field("MaxJump", &CoinTrailSpawner::MaxJump);
    c.Field("MinRise", &CoinTrailSpawner::MinRise);
    c.Field("MaxRise", &CoinTrailSpawner::MaxRise);
    c.Field("SlopeIndex", &CoinTrailSpawner::SlopeIndex);
    c.Field("HoverHeight", &CoinTrailSpawner::HoverHeight);
    c.Field("Slots", &CoinTrailSpawner::Slots, kRunTime);
    c.Field("ActiveCount", &CoinTrailSpawner::ActiveCount, kRunTime);
    c.Field("NextX", &CoinTrailSpawner::NextX, kRunTime);
    c.Field("CurrentHeight", &CoinTrailSpawner::CurrentHeight, kRunTime);
    c.Method<&CoinTrailSpawner::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&CoinTrailSpawner::Awake>("Awake", mrt::kMethodPrivate);
    c.Method<&CoinTrailSpawner::Update>("Update", mrt::kMethodPrivate);
    c.Method<&CoinTrailSpawner::Refill>("Refill");
}
} // namespace Game
