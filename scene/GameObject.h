#pragma once
#include "scene/EditorExtension.h"

// A scene object: the holder of a transform and further components.
// Registered with its class ID and base class. Its fields, serialized form
// and class hooks come with the game-object model.
namespace Quarn
{
class GameObject : public EditorExtension
{
    QUARN_DECLARE_OBJECT(GameObject, EditorExtension)
public:
    GameObject(MemLabelIdentifier label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // Class hooks run by the class registry.
    static void InitializeClass() {}
    static void CleanupClass() {}
};
} // namespace Quarn
