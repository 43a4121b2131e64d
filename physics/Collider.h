#pragma once
#include "core/math/AABB.h"
#include "core/memory/DynamicArray.h"
#include "scene/Component.h"

class Rigidbody;

// Base of the collision shapes. Each concrete collider owns one shape of the
// simulation, attached to the rigid body on its game object; this base reacts
// to the engine messages that concern every collider and offers the bounds
// accessor the scripting API reads. No concrete collider is registered.
class Collider : public Quarn::Component
{
    QUARN_DECLARE_OBJECT(Collider, Quarn::Component)
public:
    Collider(MemLabelIdentifier label, ObjectCreationMode mode) : Quarn::Component(label, mode) {}

    // Class hooks run by the class registry: the handlers of "OnLayersChanged",
    // "ForceRecreateCollider" and "OnTransformChanged".
    static void InitializeClass();
    static void CleanupClass() {}

    // The world-space bounding box of the collider's shape.
    virtual AABB GetBounds() const = 0;
    // Builds the shape again on the body (null: a static shape).
    virtual void CreateShape(Rigidbody* body) = 0;
    // The transform moved, turned or scaled (the change-mask bits).
    virtual void TransformChanged(int changeMask) = 0;
    // The game object's layer changed: the shape's filter data follows it.
    virtual void LayersChanged() = 0;

    bool GetEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    // A trigger reports touches and takes no contact response.
    bool IsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }

    // The rigid body of the game object, or null.
    Rigidbody* FindBody() const;
    // With the game object active and the collider enabled, the shape is
    // created again on that body.
    void ReattachToBody(Rigidbody* body);
    // "ForceRecreateCollider": the same with the body found on the game object.
    void OnForceRecreate();

    // Whether this collider must not collide with the other: a binary search
    // of the ignore list, which is kept sorted ascending by address.
    bool IsIgnoring(const Collider* other) const;
    // Adds the other collider to the ignore list (or takes it out).
    void SetIgnoring(Collider* other, bool ignore);

private:
    bool m_Enabled = true;
    bool m_IsTrigger = false;
    dynamic_array<Collider*> m_IgnoredColliders{kMemPhysics};
};
