#pragma once
#include "scene/Object.h"

// Base of game objects, components and named assets. Adds no fields.
class EditorExtension : public Object
{
    QUARN_DECLARE_OBJECT(EditorExtension, Object)
public:
    EditorExtension(MemLabelIdentifier label, ObjectCreationMode mode) : Object(label, mode) {}
    ~EditorExtension() override {}
};
