#pragma once
// The content's report of the run's HUD widgets (see HudReport.cpp).
#include "scriptapi/engine/EngineClasses.h"

namespace Content
{
struct HudReport : QuarnEngine::MonoBehaviour
{
    bool warningShown;
    bool warningInDanger;
    int32_t multiplierShown;
    int32_t pointsShown;
    bool bestLabelReported;
    int32_t frames;

    void Constructor() { pointsShown = -1; }
    void Update();
};
} // namespace Content
