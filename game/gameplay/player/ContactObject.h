#pragma once
// An object of the slope that a player touches: the player's form decides
// what the touch means; the object then spawns its effect, removes itself as
// its removal setting says and shows its follow-up object.
#include "scriptapi/core/CoreClasses.h"

namespace Game
{
struct Player;

// What happens to a contact object after a touch.
enum ContactRemoval : int32_t
{
    kContactRemovalKeep = 0,
    kContactRemovalDeactivate = 1,
    kContactRemovalDespawn = 2,
};

struct ContactObject : QuarnEngine::MonoBehaviour
{
    mrt::String* Name;
    QuarnEngine::GameObject* Effect;
    // Read by the player forms: the hit amount of a touch, and its value.
    float ContactSpeed;
    int32_t Removal;
    int32_t ContactValue;
    QuarnEngine::GameObject* ShowOnContact;

    void Constructor();
    void Awake();
    void OnContact(Player* player);
};
} // namespace Game
