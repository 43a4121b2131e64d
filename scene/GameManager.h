#pragma once
#include "scene/Object.h"

// Base of the global and per-scene managers held in the manager table. A
// manager leaves its table slot when it is destroyed.
class GameManager : public Object
{
    QUARN_DECLARE_OBJECT(GameManager, Object)
public:
    GameManager(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}

    // Clears every table slot that holds this manager.
    void ReleaseBeforeDelete() override;

    // Called when the player quits and once per frame by the player loop; the
    // player calls them only on the network managers, which override them.
    virtual void OnPlayerQuit() {}
    virtual void NetworkFrameUpdate() {}
};
