#pragma once
// The simple travel rule of the objects that run along the slope without a
// moving body (the pursuing front and its debris): they move along their
// right axis, and above the ground their direction bends down by a vertical
// speed per second, while on it they lie along the surface.
#include "scriptapi/math/Quaternion.h"
#include "scriptapi/math/Vector3.h"

namespace Game
{
namespace SlopeTravel
{
// Looking along world forward with the right axis along the velocity raised
// by bend × dt: the up axis is normalise(cross(normalise(v'), back)).
inline QuarnEngine::Quaternion Bent(QuarnEngine::Vector3 velocity, float bend, float dt)
{
    using QuarnEngine::Vector3;
    const Vector3 bent(velocity.x, velocity.y + bend * dt, velocity.z);
    const Vector3 up = Vector3::Normalize(Vector3::Cross(Vector3::Normalize(bent), Vector3::get_back()));
    return QuarnEngine::Quaternion::LookRotation(Vector3::get_forward(), up);
}
// Looking along world forward with the surface normal as up.
inline QuarnEngine::Quaternion OnSurface(QuarnEngine::Vector3 normal)
{
    return QuarnEngine::Quaternion::LookRotation(QuarnEngine::Vector3::get_forward(), normal);
}
} // namespace SlopeTravel
} // namespace Game
