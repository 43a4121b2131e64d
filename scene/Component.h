#pragma once
#include "scene/EditorExtension.h"

// Base of everything attached to a game object.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the game-object model.
namespace Quarn
{
class Component : public EditorExtension
{
    QUARN_DECLARE_OBJECT(Component, EditorExtension)
public:
    Component(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}
};
} // namespace Quarn
