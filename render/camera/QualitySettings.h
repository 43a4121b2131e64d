#pragma once
#include "scene/GlobalGameManager.h"

// The quality levels and the current one.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the camera subsystem.
class QualitySettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(QualitySettings, GlobalGameManager)
public:
    QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
