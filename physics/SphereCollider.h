#pragma once
#include "physics/Collider.h"

// What cloth needs of a sphere collider: its radius and centre in the
// transform's space. No sphere collider class is registered in this build;
// concrete classes make the shape.
class SphereCollider : public Collider
{
public:
    SphereCollider(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode) {}
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0, 0, 0);
};
