#pragma once
// The title menu's version label: at start it shows a fixed prefix and the
// application's version, or nothing at all when no version is known.
#include "game/frontend/menus/ShadowText.h"

namespace Game
{
struct VersionLabel : QuarnEngine::MonoBehaviour
{
    ShadowText* Label;

    void Start();
};
} // namespace Game
