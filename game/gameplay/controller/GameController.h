#pragma once
// The run's controller as far as the ground needs it: its state number and
// the question whether the title screen is showing. The rest of the
// controller comes with the game flow.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/EngineClasses.h"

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
    };

    // Run-time state.
    int32_t State;

    static GameControllerStatics& Statics();
    static GameController* get_Instance() { return Statics().Instance; }
    void Awake();
    int32_t get_State() const { return State; }
    // The title screen and everything before it.
    bool get_IsAtTitle() const { return State < kStateMenu; }
};
} // namespace Game
