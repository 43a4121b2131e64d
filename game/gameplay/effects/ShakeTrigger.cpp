/*
 * Shakes the following camera when the object is enabled, more weakly the farther away it is, and
 * unless it is repeatable deactivates the object at once, so that the next activation fires it
 * again.
 */
#include "game/gameplay/effects/ShakeTrigger.h"
#include "game/GameLiterals.h"
#include "game/gameplay/chase/CameraFollow.h"
#include "game/gameplay/controller/GameController.h"
#include "platform/runtime/MrtRegistry.h"
#include <cmath>

namespace Game
{
namespace QE = QuarnEngine;

void ShakeTrigger::Constructor()
{
    strength = 1.0f;
    shakeTime = 1.0f;
    range = 10.0f;
}

void ShakeTrigger::Trigger()
{
    CameraFollow* follower = CameraFollow::get_Instance();
    GameController* controller = GameController::get_Instance();
    // Without a camera follower or a controller, or in a state below the title, the trigger is
    // dropped and not kept for later.
    if (!QE::Object::op_Implicit(follower) || !QE::Object::op_Implicit(controller) ||
        controller->get_State() < GameController::kStateTitle)
        return;
    const QE::Vector3 a = follower->get_transform()->get_position();
    const QE::Vector3 b = get_transform()->get_position();
    // Depth is left out, so the camera's distance in z does not weaken the shake. Offsets of 3 and
    // 4 give 5, which at range 10 means half strength.
    const float distance = std::hypot(a.x - b.x, a.y - b.y);
    // This also covers a range of 0, which returns here and never reaches the division.
    if (distance >= range)
        return;
    follower->AddShake(shakeTime, strength * (1.0f - distance / range));
}

void ShakeTrigger::OnEnable()
{
    Trigger();
    if (!repeatable)
        get_gameObject()->SetActive(false);
}

MRT_CLASS(ShakeTrigger, QE::MonoBehaviour, GameLiterals::kImage, "", "ShakeTrigger")
{
    c.Field("strength", &ShakeTrigger::strength);
    c.Field("shakeTime", &ShakeTrigger::shakeTime);
    c.Field("range", &ShakeTrigger::range);
    c.Field("repeatable", &ShakeTrigger::repeatable);
    c.Method<&ShakeTrigger::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&ShakeTrigger::Trigger>("Trigger");
    c.Method<&ShakeTrigger::OnEnable>("OnEnable");
}
} // namespace Game
