#pragma once
// The points total of the player (the coin balance) in a sliding panel, and
// the gain label that flies from the player's place on screen to the end of
// the total when points come in. The total's text changes only when the
// balance does; the panel hides once the gain label and the panel's hold
// time are over.
#include "game/frontend/menus/ShadowText.h"

namespace Game
{
struct MenuPanel;

struct PointsCounter : QuarnEngine::MonoBehaviour
{
    // Settings.
    ShadowText* totalLabel;
    ShadowText* gainLabel;
    MenuPanel* panel;
    float panelHoldTime;
    float gainHoldTime;
    float gainTweenTime;
    QuarnEngine::Vector3 gainOffset;

    // Run-time state.
    int32_t lastTotal;
    float panelTimer;
    float gainTimer;

    void Constructor();
    // Shows the fixed prefix and the value on the gain label and flies it
    // from the player's screen place to the end of the total; nothing
    // without a label, a player or a camera follower.
    void ShowGain(int32_t value);
    void HideGain();
    void Update();

    // Where the gain label's flight ends, in the total's parent space: the
    // total's local position plus the offset, moved right by the width of
    // the balance's digits.
    QuarnEngine::Vector3 GainEndPoint();

private:
    QuarnEngine::Vector3 GainStartPoint();
};
} // namespace Game
