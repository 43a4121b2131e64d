#pragma once
// Two labels of the run's interface: the run distance as a whole number,
// whose panel hides when a hold time started at enabling runs out, and the
// frame rate in a GUI text (a fixed text while the game is paused).
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct MenuPanel;
struct ShadowText;

struct RunScoreLabel : QuarnEngine::MonoBehaviour
{
    // Settings.
    ShadowText* label;
    MenuPanel* panel;
    float holdTime;

    // Run-time state.
    int32_t lastValue;
    float timer;

    void Constructor() { lastValue = -1; }
    void ResetTimer() { timer = holdTime; }
    void OnEnable() { ResetTimer(); }
    void Update();
};

struct FrameRateLabel : QuarnEngine::MonoBehaviour
{
    // Frame rates of 100 and more leave the text as it is.
    void Update();
};
} // namespace Game
