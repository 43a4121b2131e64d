#pragma once

// The scene's list of renderers as the cameras cull it. No renderer is
// entered yet, so both frame passes have nothing to process.
class RendererScene
{
public:
    // Applies the renderers added or removed since the last frame.
    static void ProcessPendingUpdates() {}
    // The end-of-frame pass after rendering.
    static void EndFrame() {}
};
