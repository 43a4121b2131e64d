#pragma once
#include "scene/GameManager.h"

// Base of the managers that live for the whole run (read from "mainData").
class GlobalGameManager : public GameManager
{
    QUARN_DECLARE_OBJECT(GlobalGameManager, GameManager)
public:
    GlobalGameManager(MemLabelIdentifier label, ObjectCreationMode mode) : GameManager(label, mode) {}

    // The class name.
    const char* GetName() const override;
};
