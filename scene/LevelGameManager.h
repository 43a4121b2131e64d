#pragma once
#include "scene/GameManager.h"

// Base of the managers that belong to the loaded scene.
class LevelGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT(LevelGameManager, GameManager)
public:
    LevelGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    // The class name.
    const char* GetName() const override;

    // Asked when level managers are collected with the query flag.
    virtual bool ShouldBeDestroyedOnLevelLoad() const { return true; }
};
