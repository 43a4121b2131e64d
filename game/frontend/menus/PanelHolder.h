#pragma once
// Data only: the sliding panel of the prefab that carries it, so that a
// screen that instantiates the prefab can show and hide that panel.
#include "game/frontend/menus/MenuPanel.h"

namespace Game
{
struct PanelHolder : QuarnEngine::MonoBehaviour
{
    MenuPanel* Panel;
};
} // namespace Game
