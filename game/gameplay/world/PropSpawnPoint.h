#pragma once
// A spawn point on a prefab: when it is enabled during a run it asks the main
// placer for one prop out of a weighted set of rules at its own pose, and
// wakes the spawned prop's moving body and skier rig. The rules are drawn
// from a bag that holds each rule as often as its weight, shuffled again at
// every enable.
#include "game/gameplay/slope/PlacementRule.h"

namespace Game
{
struct WeightedRule : mrt::Object
{
    PlacementRule* Rule;
    int32_t Weight;

    void Constructor() { Weight = 1; }
};
using WeightedRuleList = mrt::corlib::List<WeightedRule*>;

struct PropSpawnPoint : QuarnEngine::MonoBehaviour
{
    // Settings: the rules, and the placer tests to skip (all by default).
    mrt::ArrayOf<WeightedRule*>* Rules;
    int32_t SkipFlags;

    // Run-time state: built on first use and kept.
    WeightedRuleList* Bag;

    void Constructor() { SkipFlags = -1; }
    void OnEnable();
};
} // namespace Game
