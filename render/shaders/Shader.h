#pragma once
#include "scripting/TextAsset.h"

// A shader asset: its source text and parsed passes.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the shader subsystem.
class Shader : public TextAsset
{
    QUARN_DECLARE_OBJECT(Shader, TextAsset)
public:
    Shader(MemLabelIdentifier label, ObjectCreationMode mode) : TextAsset(label, mode) {}

    // Releases the shaders whose unloading was deferred to the end of the
    // frame. No unload is deferred yet, so there is nothing to release.
    static void UnloadPendingShaders() {}
};
