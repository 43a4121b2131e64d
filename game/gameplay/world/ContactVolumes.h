#pragma once
// The shapes of the contact objects a player touches. A circle touches the
// first registered player within its radius plus the body radius; a box
// tests the current player against its half size every frame and hands it
// to its reaction: a plain touch, a crash, or a bounce that falls back to a
// touch when the form does not bounce.
#include "game/gameplay/player/ContactObject.h"
#include "scriptapi/math/Vector2.h"

namespace Game
{
struct ContactCircle : ContactObject
{
    float Radius;

    void Constructor();
    void Update();
    void OnDrawGizmos();
};

struct ContactBox : ContactObject
{
    QuarnEngine::Vector2 Size;
    QuarnEngine::Vector2 HalfSize;

    void Constructor();
    void Awake();
    void Update();
    void OnDrawGizmos();
    // The current player is inside the box (the edges count).
    void OnPlayerInside(Player* player);
    static void CallOnPlayerInside(ContactBox* box, Player* player);
};

struct CrashBox : ContactBox
{
    void Constructor() { ContactBox::Constructor(); }
    void OnPlayerInside(Player* player);
};

struct BounceBox : ContactBox
{
    void Constructor() { ContactBox::Constructor(); }
    void OnPlayerInside(Player* player);
};
} // namespace Game
