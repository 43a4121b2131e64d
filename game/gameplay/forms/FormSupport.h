#pragma once
// What the forms' switches share: the kick out of a form and the pose it
// gives, and whether a form may still act.
#include "game/gameplay/player/Player.h"

namespace Game::FormSupport
{
inline constexpr uint16_t kNewVirtual =
    mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
inline constexpr uint16_t kOverride = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig;
inline constexpr uint16_t kCallbackOverride = mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodHideBySig;
inline constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
inline constexpr uint16_t kCtor = mrt::kMethodPublic | mrt::kMethodSpecialName;
inline constexpr uint16_t kState = mrt::kFieldPrivate | mrt::kFieldNotSerialized;

// The kick along the transform's right and up axes.
inline QuarnEngine::Vector3 Kick(QuarnEngine::Transform* transform, float right, float up)
{
    return transform->get_right() * right + transform->get_up() * up;
}
// Facing forward with the right axis along the kick.
inline QuarnEngine::Quaternion AlongKick(QuarnEngine::Vector3 kick)
{
    const QuarnEngine::Vector3 k = QuarnEngine::Vector3::Normalize(kick);
    return QuarnEngine::Quaternion::LookRotation(QuarnEngine::Vector3(0.0f, 0.0f, 1.0f),
                                                 QuarnEngine::Vector3(-k.y, k.x, 0.0f));
}
// A form switches only while its component is enabled on an active object
// and it has not left already.
inline bool CanSwitch(Player* player)
{
    return !player->IsRemoved() && player->get_enabled() && player->get_gameObject()->get_activeInHierarchy();
}
// A counted tap: the rise of the input to exactly 1.
inline bool TapRise(int32_t value, bool& held)
{
    if (value != 1)
    {
        held = false;
        return false;
    }
    if (held)
        return false;
    held = true;
    return true;
}
} // namespace Game::FormSupport
