#pragma once
#include <cstdint>

class BaseRenderer;

// One renderer's entry in the renderer scene (and in the lists of one-frame
// renderers): what culling reads without touching the renderer.
struct RendererSceneSlot
{
    BaseRenderer* renderer = nullptr; // null for an emptied slot
    int32_t layer = 0;
    int32_t staticIndex = -1;         // position in static occlusion data (none)
    uint16_t lodManagerIndex = 0;     // which LOD group manager's masks apply
    uint16_t lodGroupIndex = 0;
    uint32_t lodMask = 0;             // LOD levels listing the renderer; 0 = no group
    uint8_t wantsWillRenderObject = 0;
    uint8_t boundsDirty = 0;          // on the scene's dirty-bounds list
    uint8_t removalPending = 0;       // removed while culling ran
};
