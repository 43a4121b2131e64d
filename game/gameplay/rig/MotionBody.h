#pragma once
// The moving body of a character and of the other sliding things of a run.
// The game uses no engine physics here: the body keeps its own velocity,
// integrates it in the fixed step and answers its motion against the contact
// geometry of its slope as a circle of `radius` sweeping the x-y profile. It
// records the last ground and the last wall contact, answers whether it is
// grounded with a grace time, lets other components veto a contact before it
// is answered and tells them after, and smooths the rendered position between
// fixed steps.
#include "game/gameplay/slope/ContactInfo.h"
#include "scriptapi/engine/EngineClasses.h"

namespace Game
{
// Asked before a contact is answered; a multicast filter answers with its
// last target's result.
struct ContactFilterHandler : mrt::MulticastDelegate
{
    bool Invoke(ContactInfo contact);
};
// Told after a contact was answered.
struct ContactHandler : mrt::MulticastDelegate
{
    void Invoke(ContactInfo contact);
};

struct MotionBody : QuarnEngine::MonoBehaviour
{
    // Settings.
    int32_t slopeIndex;
    float radius;
    QuarnEngine::Vector3 velocity;
    float gravity;
    float maxSpeed;
    float bounce;
    float slideBoost;
    float groundStick;
    float drag;
    float groundGraceTime;
    int32_t maxContactsPerStep;
    ContactFilterHandler* ContactFilter;
    ContactHandler* ContactResolved;

    // Run-time state.
    QuarnEngine::Vector3 initialVelocity;
    float radiusSquared;
    ContactInfo currentContact;
    float lastGroundTime;
    ContactInfo groundContact;
    float lastWallTime;
    ContactInfo wallContact;
    QuarnEngine::Vector3 position;
    QuarnEngine::Vector3 previousPosition;
    float lastStepTime;
    // The strongest lift asked for since the last step, applied by the next
    // step's forces as vertical speed per second and then cleared.
    float liftRequest;

    void Constructor();
    float get_Radius() const { return radius; }
    float get_RadiusSquared() const { return radiusSquared; }
    bool get_IsGrounded();
    bool get_IsTouchingWall();
    ContactInfo get_GroundContact() const { return groundContact; }
    ContactInfo get_LastContact() const { return lastGroundTime >= lastWallTime ? groundContact : wallContact; }
    // Adds to the velocity and marks the body airborne until its next ground
    // contact (the ground record itself is kept).
    void AddVelocity(QuarnEngine::Vector3 delta);
    // Keeps the larger of the pending lift and this one.
    void AddLift(float lift);
    // Moves the body and its transform; the interpolation still starts from
    // the previous step's position.
    void SetPosition(QuarnEngine::Vector3 point);
    // Puts the body at the point with nothing to interpolate from.
    void Teleport(float x, float y, float z);

    void ApplyForces();
    void Move();
    void Awake();
    void OnEnable();
    void FixedUpdate();
    void Update();
    void OnDrawGizmos();
};
} // namespace Game
