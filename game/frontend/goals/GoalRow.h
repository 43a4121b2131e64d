#pragma once
// One row of the goals panel: the goal's text, a check mark when it is
// complete, a badge the first time it is shown, and the icon renderer. The
// row keeps the goal's name to find the goal again after the list changed.
#include "game/frontend/menus/ShadowText.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
struct Goal;

struct GoalRow : QuarnEngine::MonoBehaviour
{
    // Settings.
    ShadowText* label;
    QuarnEngine::Vector3 labelPlain;
    QuarnEngine::Vector3 labelWithIcon;
    QuarnEngine::GameObject* checkMark;
    QuarnEngine::GameObject* newBadge;
    QuarnEngine::Renderer* iconRenderer;

    // Run-time state.
    Goal* goal;
    mrt::String* goalName;

    void Constructor();
    // Shows the goal. Goals carry no icon: the icon renderer's shared
    // texture is released and the renderer switched off, and the label sits
    // at its place without icon.
    void SetGoal(Goal* value);
    Goal* get_Goal() { return goal; }
    mrt::String* get_GoalName() { return goalName; }
    void OnDestroy();
};
} // namespace Game
