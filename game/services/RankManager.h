#pragma once
// The scene singleton that holds the player's rank. The rank gates items and
// goals; turning claimed goals into the rank comes with the rank screens.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct RankManager;
struct RankManagerStatics
{
    RankManager* Instance;
};

struct RankManager : QuarnEngine::MonoBehaviour
{
    int32_t Rank;

    static RankManagerStatics& Statics();
    static RankManager* get_Instance() { return Statics().Instance; }
    // The rank manager's rank; the manager must exist.
    static int32_t CurrentRank();
    void Constructor() { Rank = 1; }
    void Awake() { Statics().Instance = this; }
    int32_t get_Rank() { return Rank; }
};
} // namespace Game
