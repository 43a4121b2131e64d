#pragma once

class GfxDevice;

// The skinned renderers' frame pass. The skinned renderer component itself
// is not built yet; without one there is no active skinned renderer.
class SkinnedMeshRenderer
{
public:
    // Schedules the skinning of all active skinned renderers, waiting for
    // it when `wait` is set. There are none, so nothing is scheduled.
    static void UpdateAllSkinning(bool wait, GfxDevice* device)
    {
        (void)wait;
        (void)device;
    }
};
