#pragma once
#include "scene/GlobalGameManager.h"

// Global audio settings and the sound system.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the audio subsystem.
class AudioManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(AudioManager, GlobalGameManager)
public:
    AudioManager(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
