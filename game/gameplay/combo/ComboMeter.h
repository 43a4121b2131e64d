#pragma once
// The run's score multiplier as far as the controller reads and resets it:
// the scene's one meter, its multiplier and the cap the current rank gives.
// Awards, the reward rules and the HUD indicators come with the run's
// counting.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ComboMeter;
struct ComboMeterStatics
{
    ComboMeter* Instance;
};

struct ComboMeter : QuarnEngine::MonoBehaviour
{
    int32_t Multiplier;
    int32_t MaxMultiplier;

    static ComboMeterStatics& Statics();
    static ComboMeter* get_Instance() { return Statics().Instance; }
    void Constructor() { MaxMultiplier = 1; }
    void Awake() { Statics().Instance = this; }
    void Start() { RefreshFromRank(); }
    int32_t get_Multiplier() { return Multiplier; }
    int32_t get_MaxMultiplier() { return MaxMultiplier; }
    // The multiplier starts again from 0 under the current rank's cap (the
    // value of its reward tier); the rank manager and its tier must exist.
    void RefreshFromRank();
};
} // namespace Game
