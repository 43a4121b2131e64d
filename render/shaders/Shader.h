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
};
