/*
 * Registers the holder's one field with the runtime, so that it can be found by name.
 */
#include "game/frontend/menus/PanelHolder.h"
#include "game/GameLiterals.h"
#include "game/StoredFieldChecks.h"

namespace Game
{
MRT_CLASS(PanelHolder, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PanelHolder")
{
    c.Field("Panel", &PanelHolder::Panel, mrt::kFieldPublic, kNeeded);
}
} // namespace Game
