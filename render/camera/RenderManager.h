#pragma once
#include "core/math/Rect.h"

// The render manager: the cameras of the scene and the window rectangle they
// render into. It exists between its creation at engine start-up and its
// destruction at clean-up. (Only the window rectangle is kept so far; the
// camera lists come with the camera subsystem.)
class RenderManager
{
public:
    // Stores the window rectangle. The cameras told about the change come with
    // the camera subsystem; there are none yet.
    void SetWindowRect(const Rectf& rect);
    const Rectf& GetWindowRect() const { return m_WindowRect; }

    // Render the cameras that draw into textures, then the on-screen
    // cameras. No camera is listed yet, so neither draws anything.
    void RenderOffscreenCameras() {}
    void RenderCameras(int flags) { (void)flags; }

private:
    Rectf m_WindowRect;
};

// The render manager; GetRenderManagerPtr answers null before it is created.
RenderManager& GetRenderManager();
RenderManager* GetRenderManagerPtr();
void CreateRenderManager();
void DestroyRenderManager();
