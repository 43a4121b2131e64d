#pragma once
#include "core/math/Matrix4x4.h"
#include "physics/Collider.h"

// What the capsule operations need of a capsule collider: radius, height,
// axis (0 x, 1 y, 2 z) and centre in the transform's space. No capsule
// collider class is registered in this build; concrete classes make the
// shape.
class CapsuleCollider : public Collider
{
public:
    CapsuleCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}

    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }
    void SetDirection(int direction) { m_Direction = direction; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

    // Stores the height when it differs; a shape takes the capsule's new
    // half height and the attached body updates its mass.
    void SetHeight(float height);
    // The kit capsule of the collider at the transform's world scale.
    physx::PxCapsuleGeometry ComputeCapsuleGeometry() const;
    // The world pose of the capsule (unit scale), its kit x axis turned onto
    // the collider's axis.
    Matrix4x4f CapsuleWorldMatrix() const;

private:
    float m_Radius = 0.5f;
    float m_Height = 2.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f(0, 0, 0);
};
