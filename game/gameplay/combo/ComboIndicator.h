#pragma once
// A HUD indicator of the combo meter: a shadowed label that shows the
// meter's multiplier when asked to refresh.
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
struct ComboMeter;
struct ShadowText;

struct ComboIndicator : QuarnEngine::MonoBehaviour
{
    ShadowText* Label;
    // Run-time: the meter that created it.
    ComboMeter* Owner;

    void set_Owner(ComboMeter* owner) { Owner = owner; }
    // The label shows the owner's multiplier ("x" and the number).
    void Refresh();
};
} // namespace Game
