/*
 * Turns the collider's radius, height, axis and centre into a PhysX capsule. The transform's scale
 * goes into the geometry and its position and rotation into the matrix, so the two results belong
 * together and the scale must not be applied again.
 */
#include "physics/CapsuleCollider.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>

void CapsuleCollider::SetHeight(float height)
{
    if (height == m_Height)
        return;
    m_Height = height;
    physx::PxShape* shape = GetShape();
    if (shape == nullptr)
        return;
    // The current geometry is read first so that the shape keeps its radius and only the half
    // height changes. The read fails when the shape is not a capsule.
    physx::PxCapsuleGeometry geometry;
    if (!shape->getCapsuleGeometry(geometry))
        return;
    geometry.halfHeight = ComputeCapsuleGeometry().halfHeight;
    shape->setCapsuleGeometry(geometry);
    UpdateBodyMass();
}

physx::PxCapsuleGeometry CapsuleCollider::ComputeCapsuleGeometry() const
{
    Vector3f scale(1, 1, 1);
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
        scale = GetGameObject().GetTransformPtr()->GetWorldScaleLossy();
    const int axis = m_Direction >= 0 && m_Direction <= 2 ? m_Direction : 1;
    const float radius = m_Radius * std::max(std::fabs(scale[(axis + 1) % 3]), std::fabs(scale[(axis + 2) % 3]));
    // The collider's height includes both caps, PhysX's does not. Radius 0.5 and height 2 at scale
    // 1 leave 2 - 1 = 1, a half height of 0.5. A height below two radii goes negative here and is
    // raised to the small minimum.
    const float height = std::max(std::fabs(m_Height * scale[axis]), 1e-5f) - 2.0f * radius;
    return physx::PxCapsuleGeometry(std::max(radius, 1e-5f), std::max(height, 1e-5f) / 2.0f);
}

Matrix4x4f CapsuleCollider::CapsuleWorldMatrix() const
{
    Vector3f position = m_Center;
    Quaternionf rotation(0, 0, 0, 1);
    if (GetGameObjectPtr() != nullptr && GetGameObject().GetTransformPtr() != nullptr)
    {
        const Transform& transform = *GetGameObject().GetTransformPtr();
        position = transform.TransformPoint(m_Center);
        rotation = transform.GetRotation();
    }
    // Sine and cosine of 45 degrees, which make a quarter turn. The turns take x to -y and x to
    // -z; the sign does not matter because a capsule is the same from both ends.
    const float s = 0.70710677f;
    if (m_Direction == 1)
        rotation = rotation * Quaternionf(0, 0, -s, s);
    else if (m_Direction == 2)
        rotation = rotation * Quaternionf(0, s, 0, s);
    Matrix4x4f matrix;
    matrix.SetTRS(position, rotation, Vector3f(1, 1, 1));
    return matrix;
}
