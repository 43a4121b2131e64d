#pragma once
#include "scene/GlobalGameManager.h"

// Maps shader names to shaders and keeps shaders loaded.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the shader subsystem.
class ScriptMapper : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(ScriptMapper, GlobalGameManager)
public:
    ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}
};
