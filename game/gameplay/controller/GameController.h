#pragma once
// The run's controller as far as the ground and the player need it: its
// state number, the question whether the title screen is showing, and the
// end of a player's run. The rest of the controller (the state machine's
// enter and leave work among it) comes with the game flow.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"
#include "game/gameplay/player/PlayerEvents.h"

namespace Game
{
struct GameControllerStatics
{
    struct GameController* Instance;
};

struct GameController : QuarnEngine::MonoBehaviour
{
    // The states the controller runs through, from boot (0) to leaving (11).
    enum GameState : int32_t
    {
        kStateBoot = 0,
        kStateTitle = 2,
        kStateMenu = 3,
        kStateRunOver = 7,
    };

    // Settings.
    struct Player* finishFormPrefab;

    // Run-time state.
    int32_t State;
    bool finishFormUsed;
    PlayerHandler* FinishFormSpawned;
    PlayerHandler* RunFinished;

    static GameControllerStatics& Statics();
    static GameController* get_Instance() { return Statics().Instance; }
    void Awake();
    int32_t get_State() const { return State; }
    // The title screen and everything before it.
    bool get_IsAtTitle() const { return State < kStateMenu; }
    void SetState(int32_t state) { State = state; }
    // A player's run ended: the run is over, or (once per run) the player
    // is replaced by the finish form, which ends the run in turn.
    void OnPlayerFinished(Player* player);
};
} // namespace Game
