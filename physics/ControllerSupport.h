#pragma once
#include "core/math/Vector3.h"
#include "core/memory/DynamicArray.h"
#include "platform/physx/PxController.h"

class Collider;

// What a character controller's move found: the data of the managed
// controller hit, for the "OnControllerColliderHit" message.
struct ControllerHitRecord
{
    Collider* otherCollider;
    Vector3f point;
    Vector3f normal;
    Vector3f moveDirection;
    float moveLength;
};

// Collects the hits of controller moves whose owner's game object handles
// "OnControllerColliderHit". The component that moves controllers reads and
// empties the array; it is not part of this build.
class ControllerHitReport : public physx::PxUserControllerHitReport
{
public:
    void onShapeHit(const physx::PxControllerShapeHit& hit) override;
    void onControllerHit(const physx::PxControllersHit& hit) override;
    void onObstacleHit(const physx::PxControllerObstacleHit& hit) override;

    dynamic_array<ControllerHitRecord>& GetHits() { return m_Hits; }

private:
    void Record(const physx::PxControllerHit& hit, Collider* other);
    dynamic_array<ControllerHitRecord> m_Hits{kMemPhysics};
};

// Two controllers collide only when their game objects' layers do and the
// filter data of their shapes does not make them ignore each other.
class ControllerFilterCallback : public physx::PxControllerFilterCallback
{
public:
    bool filter(const physx::PxController& a, const physx::PxController& b) override;
};

// The process-wide instances every controller uses.
ControllerHitReport& GetControllerHitReport();
ControllerFilterCallback& GetControllerFilterCallback();
