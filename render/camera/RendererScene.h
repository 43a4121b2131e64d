#pragma once
#include "core/math/AABB.h"
#include "core/memory/DynamicArray.h"
#include "render/camera/RendererSceneSlot.h"
#include "render/mesh/IntermediateRenderer.h"

class Renderer;
struct CullingOutput;

// The registry of every renderer the cameras may draw. Each registered
// renderer owns one slot, addressed by the scene handle the renderer keeps;
// slots, world bounds and visibility bytes are parallel arrays kept dense by
// moving the last slot into a removed one. While culling reads the arrays
// (the culling counter is above 0) additions are refused and removals wait
// for the end of the camera's render.
class RendererScene
{
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // The renderer's world bounds and layer in a new slot: its handle. While
    // culling runs the renderer is queued instead (-1): it is registered
    // when the camera step ends, unless it leaves the scene before.
    int AddRenderer(Renderer& renderer);
    // Drops a queued addition of the renderer.
    void CancelPendingAddition(Renderer& renderer);
    bool IsPendingAddition(const Renderer& renderer) const;
    // Appends a slot (static index -1, LOD fields 0, flags clear), its bounds
    // and a visibility byte 0; the handle is the old slot count.
    int AddSlot(BaseRenderer* renderer, int layer, const AABB& bounds);
    // Removes a slot (deferred while culling runs): the last slot moves into
    // its place and its renderer learns the new handle. A handle out of range
    // reports "Invalid SceneHandle". The removed slot's renderer, or null.
    BaseRenderer* RemoveRenderer(int handle);

    // Puts the slot on the dirty-bounds list (once).
    void SetBoundsDirty(int handle);
    // Recomputes the bounds of every slot on the dirty-bounds list that is
    // still flagged and empties the list.
    void UpdateDirtyBounds();
    // Drops every slot whose renderer is null.
    void RemoveEmptySlots();
    void Refresh();
    // Refreshes when asked to (nothing here asks).
    void BeginCameraRender();
    // Applies the removals made while culling ran, highest handle first, then
    // registers the renderers that asked to join meanwhile.
    void EndCameraRender();
    // Raises (true) or lowers (false) the culling counter.
    void SetCulling(bool culling) { m_CullingCounter += culling ? 1 : -1; }
    bool IsCulling() const { return m_CullingCounter > 0; }

    // After each camera's renderer culling (the after-culling callback): the
    // visible slots of the scene lists are marked seen this frame; a slot
    // seen now and not last frame, not yet reported, gets its renderer's
    // became-visible notification once.
    void NotifyBecameVisible(const CullingOutput& output);
    // Once per frame: the became-invisible notification for every slot seen
    // last frame and not this one; this frame's sightings become last
    // frame's.
    void NotifyBecameInvisible();
    // Destroys the scene's one-frame renderers.
    void ClearIntermediateRenderers() { m_IntermediateRenderers.Clear(0); }
    IntermediateRenderers& GetIntermediateRenderers() { return m_IntermediateRenderers; }

    size_t GetRendererCount() const { return m_Slots.size(); }
    RendererSceneSlot& GetSlot(int handle) { return m_Slots[size_t(handle)]; }
    const RendererSceneSlot* GetSlots() const { return m_Slots.data(); }
    const AABB* GetBounds() const { return m_Bounds.data(); }
    void SetSlotBounds(int handle, const AABB& bounds) { m_Bounds[size_t(handle)] = bounds; }
    const uint8_t* GetVisibility() const { return m_Visibility.data(); }
    uint8_t* GetVisibility() { return m_Visibility.data(); }
    size_t GetDirtyCount() const { return m_DirtyBounds.size(); }

    // The frame's two passes over the scene: the pending bounds refresh
    // before the frame, and the visibility and one-frame renderer clean-up
    // at its end. Nothing before the scene exists.
    static void ProcessPendingUpdates();
    static void EndFrame();

private:
    static void AfterCullingCallback(const void* cullingParameters, void* cullingOutput);
    void ApplyPendingRemovals();

    IntermediateRenderers m_IntermediateRenderers;
    dynamic_array<Renderer*> m_PendingAdditions;
    dynamic_array<int32_t> m_PendingRemovals;
    dynamic_array<RendererSceneSlot> m_Slots;
    dynamic_array<AABB> m_Bounds;
    dynamic_array<uint8_t> m_Visibility;
    dynamic_array<int32_t> m_DirtyBounds;
    int32_t m_CullingCounter = 0;
    bool m_RefreshRequested = false;
};

// The one scene, created at engine start-up (null before).
RendererScene& GetRendererScene();
RendererScene* GetRendererScenePtr();
