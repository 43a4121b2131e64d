#pragma once
// Shows one of two objects: the main one only when the gate's item is
// selected, the gate stands at a positive x and a random draw allows it;
// otherwise the alternative (when there is one). It draws again whenever a
// selection changes.
#include "game/services/Item.h"

namespace Game
{
struct ItemGate : QuarnEngine::MonoBehaviour
{
    Game::Item* Item;
    float Chance;
    QuarnEngine::GameObject* Shown;
    QuarnEngine::GameObject* Alternative;

    void Constructor() { Chance = 0.5f; }
    void OnEnable();
    void OnDisable();
    void OnItemChanged(Game::Item* item);
    void Refresh();
};
} // namespace Game
