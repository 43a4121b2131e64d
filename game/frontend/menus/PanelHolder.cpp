#include "game/frontend/menus/PanelHolder.h"
#include "game/GameLiterals.h"

namespace Game
{
MRT_CLASS(PanelHolder, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "PanelHolder")
{
    c.Field("Panel", &PanelHolder::Panel);
}
} // namespace Game
