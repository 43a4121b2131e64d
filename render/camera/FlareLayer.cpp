/*
 * Registers the camera on the layer's own game object with the flare manager, and removes it
 * again; without a game object or camera nothing happens.
 */
#include "render/camera/FlareLayer.h"
#include "render/camera/Camera.h"
#include "render/camera/FlareManager.h"
#include "scene/GameObject.h"

void FlareLayer::JoinUpdateManagers()
{
    if (Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Camera>() : nullptr)
        GetFlareManager().AddCamera(*camera);
}

void FlareLayer::LeaveUpdateManagers()
{
    if (Camera* camera = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Camera>() : nullptr)
        GetFlareManager().RemoveCamera(*camera);
}
