#pragma once
// Two gate lines the current player must cross moving forward: the entry
// line while airborne (on the same side of a slope section as the gate, when
// asked), which arms the gate, then the exit line before landing, which
// announces the pass. A landing in between disarms it.
#include "game/gameplay/player/PlayerEvents.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/physics/PhysicsBindings.h"

namespace Game
{
struct GateTrigger;
// (the player, the gate, whether the player was under a section when armed)
using GatePassedHandler = PlayerDelegate<30, Player*, GateTrigger*, bool>;

struct GateTriggerStatics
{
    GatePassedHandler* Passed;
};

struct GateTrigger : QuarnEngine::MonoBehaviour
{
    mrt::String* Name;
    bool CheckSectionSide;
    QuarnEngine::Vector3 EntryA;
    QuarnEngine::Vector3 EntryB;
    QuarnEngine::Vector3 ExitA;
    QuarnEngine::Vector3 ExitB;

    // Run-time state.
    QuarnEngine::Vector3 EntryAWorld;
    QuarnEngine::Vector3 EntryBWorld;
    QuarnEngine::Vector3 ExitAWorld;
    QuarnEngine::Vector3 ExitBWorld;
    QuarnEngine::Vector3 PreviousPosition;
    bool IsArmed;
    bool ArmedUnderSection;

    static GateTriggerStatics& Statics();
    void Constructor();
    void Awake();
    void Update();
    // Arming listens for the player's landing; disarming stops listening.
    void Arm(bool underSection);
    void Disarm();
    void OnLanded(Player*) { Disarm(); }
    void OnDrawGizmos();
};

// A collider volume that lifts the bodies staying in it: fully at the base of
// its centre line, less towards its top and sides.
struct LiftZone : QuarnEngine::MonoBehaviour
{
    float Strength;
    float Height;
    float HalfWidth;

    void Constructor();
    // The height and half width come from the collider's bounds; without a
    // collider the stored values stay.
    void Awake();
    void OnTriggerStay(QuarnEngine::Collider* other);
    // The lift factor of an offset from the zone's base centre.
    float LiftFactor(QuarnEngine::Vector3 offset) const;
};
} // namespace Game
