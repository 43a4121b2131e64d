#pragma once
// The content's report behaviour (see ContentReport.cpp).
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct RunReport : QuarnEngine::MonoBehaviour
{
    // Set on the report that sits beside the game controller.
    bool followController;
    bool subscribed;
    bool runEnded;
    bool statisticsShown;
    float distance;
    float score;
    int32_t coins;
    float runTime;
    int32_t updates;
    // Statistic totals when the run started, for what the run added.
    int32_t airAtStart;
    int32_t flipsAtStart;
    int32_t boostsAtStart;

    void Start();
    void Update() { ++updates; }
    void OnApplicationPause(bool paused);
    void OnStateChanged(int32_t state);
};
} // namespace Content
