#pragma once
#include "scene/GlobalGameManager.h"

// The build's scene list and version facts.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the build settings.
class BuildSettings : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(BuildSettings, GlobalGameManager)
public:
    BuildSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
