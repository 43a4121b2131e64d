#pragma once
// The title menu object of the game controller: the title panel, whether the
// start gate stands on the slope, the slope's reveal effect, and the end of
// its intro, which the controller waits for before the title screen starts.
// The intro lasts a set time (none by default); when it is over the slope's
// reveal gets its go.
#include "game/frontend/menus/MenuPanel.h"
#include "game/frontend/menus/RevealEffect.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct TitleObject : QuarnEngine::MonoBehaviour
{
    // Settings.
    MenuPanel* panel;
    float introTime;
    RevealEffect* slopeEffect;
    // Run-time state.
    bool gatePlaced;
    bool introFinished;
    float introElapsed;

    MenuPanel* get_Panel() { return panel; }
    bool get_GatePlaced() { return gatePlaced; }
    void set_GatePlaced(bool value) { gatePlaced = value; }
    bool get_IntroFinished() { return introFinished; }
    // Counts the intro's time; finished once it has passed.
    void Update();
    void ResetSlopeEffect();
    void ReplaySlopeEffect();
    // Stops the slope's reveal where it stands (its routines, fade and fill
    // renderers and emitters), as a prompt that took over the title does
    // when it gives the title back.
    void StopEffects();
};
} // namespace Game
