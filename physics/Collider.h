#pragma once
#include "core/math/AABB.h"
#include "core/memory/DynamicArray.h"
#include "platform/physx/PxShape.h"
#include "scene/Component.h"

class Rigidbody;

// Base of the collision shapes. Each concrete collider owns one shape of the
// simulation, attached to the rigid body found on its game object or its
// parents (or to a static actor of its own); the shape's user data points at
// the collider. This base reacts to the engine messages that concern every
// collider and offers what the bodies and the filtering need of a collider.
// No concrete collider is registered.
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
    // The game object's layer changed: words 0, 1 and 3 of both filter data
    // of the shape take the layer and this collider's address (word 2 and the
    // pair flags of word 0 stay). Nothing without a shape.
    virtual void OnLayersChanged();
    // Lets go of the shape (its actor is being released or replaced).
    virtual void DetachShape();
    // The body's collision settings changed: a shape of a body that detects
    // no collisions takes part in no simulated pair (triggers still report).
    virtual void RefreshShapeSettings();

    bool GetEnabled() const { return m_Enabled; }
    // Enabling on an active game object creates the shape; disabling lets go
    // of it.
    void SetEnabled(bool enabled);
    // A trigger reports touches and takes no contact response.
    bool IsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger) { m_IsTrigger = trigger; }

    // The shape, or null.
    physx::PxShape* GetShape() const { return m_Shape; }
    // The body the shape is attached to: the user data of its dynamic actor.
    Rigidbody* GetAttachedRigidbody() const;

    // The rigid body of the game object or of its nearest parent, or null.
    Rigidbody* FindBody() const;
    // With the game object active and the collider enabled, the shape is
    // created again on that body.
    void ReattachToBody(Rigidbody* body);
    // "ForceRecreateCollider": the same with the body found by FindBody.
    void OnForceRecreate();
    // The attached body distributes its mass again.
    void UpdateBodyMass();

    // Whether this collider must not collide with the other: a binary search
    // of the ignore list, which is kept sorted ascending by address.
    bool IsIgnoring(const Collider* other) const;
    // Adds the other collider to the ignore list (or takes it out).
    void SetIgnoring(Collider* other, bool ignore);

    // Lets go of the shape before the collider is deleted.
    void ReleaseBeforeDelete() override;

protected:
    // For concrete classes: the shape they made (user data set here) and the
    // filter data it starts with (layer, pair flags of the body, address).
    void AdoptShape(physx::PxShape* shape, Rigidbody* body);

private:
    bool m_Enabled = true;
    bool m_IsTrigger = false;
    physx::PxShape* m_Shape = nullptr;
    dynamic_array<Collider*> m_IgnoredColliders{kMemPhysics};
};
