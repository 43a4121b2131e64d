/*
 * Keeps the slots of the scene's renderers and turns culling results into visibility
 * notifications. Direct additions and removals change the slot arrays at once; while the culling
 * counter is above 0 they go into two queues, which EndCameraRender empties, removals first.
 * Bounds changes are collected as dirty handles and recomputed together by UpdateDirtyBounds. The
 * after-culling callback marks what a camera saw and reports renderers that came into view.
 * EndFrame then reports those that went out of view, shifts the visibility bits for the next frame
 * and destroys the one-frame renderers.
 */
#include "render/camera/RendererScene.h"
#include "core/log/LogOutput.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/camera/CullResults.h"
#include "core/utility/InitializeAndCleanup.h"
#include "render/mesh/Renderer.h"
#include <algorithm>

namespace
{
LazyStaticObject<RendererScene> s_Scene(kMemRenderer, "Renderer", "RendererScene", kLazyCreateAtInitialize);

// Visibility bits of a slot.
enum
{
    // A slot's byte goes from 0 to 1 when a camera sees it and to 5 once that is reported; the
    // frame's end turns 5 into 2. Seen again it is 3, which reports nothing; unseen it is still 2
    // at the next frame's end, which reports it invisible and leaves 0.
    kSeenThisFrame = 1,
    kSeenLastFrame = 2,
    kBecameVisibleReported = 4,
};
} // namespace

RendererScene& GetRendererScene() { return *s_Scene.GetOrCreate(); }
RendererScene* GetRendererScenePtr() { return s_Scene.Get(); }

RendererScene::RendererScene()
    : m_IntermediateRenderers(kMemDynamicArray)
    , m_PendingAdditions(kMemDynamicArray)
    , m_PendingRemovals(kMemDynamicArray)
    , m_Slots(kMemDynamicArray)
    , m_Bounds(kMemDynamicArray)
    , m_Visibility(kMemDynamicArray)
    , m_DirtyBounds(kMemDynamicArray)
{
    GlobalCallbacks::Get().afterCulling.Register(&RendererScene::AfterCullingCallback);
}

RendererScene::~RendererScene()
{
    GlobalCallbacks::Get().afterCulling.Unregister(&RendererScene::AfterCullingCallback);
    ClearIntermediateRenderers();
    // Renderers still registered no longer have an entry.
    for (RendererSceneSlot& slot : m_Slots)
        if (slot.renderer != nullptr && !slot.removalPending)
            static_cast<Renderer*>(slot.renderer)->SetSceneHandle(-1);
}

int RendererScene::AddRenderer(Renderer& renderer)
{
    if (IsCulling())
    {
        // Asking twice during culling queues the renderer once, so it is updated once when the
        // queue is emptied.
        if (!IsPendingAddition(renderer))
            m_PendingAdditions.push_back(&renderer);
        return -1;
    }
    // A renderer still waiting from an earlier culling pass gets its slot here, so its queue entry
    // must go or EndCameraRender would process it again.
    CancelPendingAddition(renderer);
    const AABB& bounds = renderer.GetWorldAABB();
    return AddSlot(&renderer, renderer.GetLayer(), bounds);
}

void RendererScene::CancelPendingAddition(Renderer& renderer)
{
    if (m_PendingAdditions.empty())
        return;
    m_PendingAdditions.erase(std::remove(m_PendingAdditions.begin(), m_PendingAdditions.end(), &renderer),
                             m_PendingAdditions.end());
}

bool RendererScene::IsPendingAddition(const Renderer& renderer) const
{
    return std::find(m_PendingAdditions.begin(), m_PendingAdditions.end(), &renderer) != m_PendingAdditions.end();
}

int RendererScene::AddSlot(BaseRenderer* renderer, int layer, const AABB& bounds)
{
    const int handle = int(m_Slots.size());
    RendererSceneSlot slot;
    slot.renderer = renderer;
    slot.layer = layer;
    m_Slots.push_back(slot);
    m_Bounds.push_back(bounds);
    m_Visibility.push_back(0);
    return handle;
}

BaseRenderer* RendererScene::RemoveRenderer(int handle)
{
    if (handle < 0 || size_t(handle) >= m_Slots.size())
    {
        ReportError(LogModeError, __LINE__, "Invalid SceneHandle");
        return nullptr;
    }
    RendererSceneSlot& slot = m_Slots[size_t(handle)];
    BaseRenderer* removed = slot.renderer;
    if (IsCulling())
    {
        // The slot keeps its renderer pointer and its place until EndCameraRender, so indices held
        // by the running culling stay valid. The removalPending flag keeps the bounds update and
        // the notifications from calling that renderer in the meantime.
        m_PendingRemovals.push_back(handle);
        slot.removalPending = 1;
        return removed;
    }
    // Filling the gap from the end changes one other handle at most: removing 1 of 4 slots moves
    // slot 3 to 1 and leaves 3 slots. Slot order is therefore not kept.
    const size_t last = m_Slots.size() - 1;
    if (size_t(handle) != last && m_Slots[last].renderer != nullptr)
    {
        slot = m_Slots[last];
        m_Bounds[size_t(handle)] = m_Bounds[last];
        m_Visibility[size_t(handle)] = m_Visibility[last] != 0 ? 1 : 0;
        // The moved slot's dirty mark names its old handle: queue the new one.
        if (slot.boundsDirty)
            m_DirtyBounds.push_back(handle);
        static_cast<Renderer*>(slot.renderer)->SetSceneHandle(handle);
    }
    else if (size_t(handle) != last)
    {
        // The last slot is empty and is dropped: the removed slot must not
        // keep naming the removed renderer, so it becomes the empty one.
        slot.renderer = nullptr;
        // With the flag cleared, UpdateDirtyBounds skips a dirty entry that still names this
        // handle. The empty slot stays until RemoveEmptySlots drops it.
        slot.boundsDirty = 0;
        slot.removalPending = 0;
        m_Visibility[size_t(handle)] = 0;
    }
    m_Slots.resize_uninitialized(last);
    m_Bounds.resize_uninitialized(last);
    m_Visibility.resize_uninitialized(last);
    return removed;
}

void RendererScene::SetBoundsDirty(int handle)
{
    // The handle must name an existing slot, as it is not checked here; the -1 that AddRenderer
    // returns for a queued renderer must not be passed.
    RendererSceneSlot& slot = m_Slots[size_t(handle)];
    if (slot.boundsDirty)
        return;
    slot.boundsDirty = 1;
    m_DirtyBounds.push_back(handle);
}

void RendererScene::UpdateDirtyBounds()
{
    for (int32_t handle : m_DirtyBounds)
    {
        // Removals leave their entries in the dirty list, so a handle may now lie past the end or
        // name a slot that another renderer was moved into. The range check handles the first case
        // and the slot's own flag the second.
        if (handle < 0 || size_t(handle) >= m_Slots.size())
            continue;
        RendererSceneSlot& slot = m_Slots[size_t(handle)];
        // A slot whose removal waits may name a renderer that is gone.
        if (!slot.boundsDirty || slot.removalPending)
            continue;
        if (slot.renderer != nullptr)
            m_Bounds[size_t(handle)] = slot.renderer->GetWorldAABB();
        // Clearing the flag makes a second entry for the same handle do nothing and lets
        // SetBoundsDirty queue the slot again.
        slot.boundsDirty = 0;
    }
    m_DirtyBounds.clear();
}

void RendererScene::RemoveEmptySlots()
{
    for (RendererSceneSlot& slot : m_Slots)
        slot.staticIndex = -1;
    // Going downwards, every slot above i has been checked and holds a renderer, so the one moved
    // into a gap needs no second look. With A, empty, B, empty: slot 3 is dropped, B stays, then B
    // moves from 2 to 1.
    size_t i = m_Slots.size();
    while (i-- > 0)
        if (m_Slots[i].renderer == nullptr)
            RemoveRenderer(int(i));
}

void RendererScene::Refresh()
{
    UpdateDirtyBounds();
    RemoveEmptySlots();
}

void RendererScene::BeginCameraRender()
{
    if (!m_RefreshRequested)
        return;
    m_RefreshRequested = false;
    Refresh();
}

void RendererScene::EndCameraRender()
{
    ApplyPendingRemovals();
    // Renderers that asked to join while culling ran: each joins now if it
    // still belongs in the scene (its update registers and refreshes it).
    while (!m_PendingAdditions.empty() && !IsCulling())
    {
        // The entry leaves the queue before the call, because the update can change the queue
        // through AddRenderer. Taking the first entry each time keeps the order of the requests.
        Renderer* renderer = m_PendingAdditions[0];
        m_PendingAdditions.erase(m_PendingAdditions.begin());
        renderer->UpdateRenderer();
    }
}

void RendererScene::ApplyPendingRemovals()
{
    if (m_PendingRemovals.empty())
        return;
    // Sorting also puts repeated requests for one handle side by side, so the loop can skip them:
    // 2, 5, 5 removes 5 once and then 2. A second removal of 5 could hit a different renderer or
    // an invalid handle.
    std::sort(m_PendingRemovals.begin(), m_PendingRemovals.end());
    // Removal moves the last slot, so the highest handle goes first: a lower
    // pending handle is never the one moved.
    for (size_t i = m_PendingRemovals.size(); i-- > 0;)
    {
        const int handle = m_PendingRemovals[i];
        if (i + 1 < m_PendingRemovals.size() && m_PendingRemovals[i + 1] == handle)
            continue;
        RemoveRenderer(handle);
    }
    m_PendingRemovals.clear_dealloc();
}

void RendererScene::AfterCullingCallback(const void*, void* cullingOutput)
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->NotifyBecameVisible(*static_cast<const CullingOutput*>(cullingOutput));
}

void RendererScene::NotifyBecameVisible(const CullingOutput& output)
{
    // No slot is statically covered: list 1 indices are slot handles.
    for (int list = kRendererListStatic; list <= kRendererListDynamic; ++list)
    {
        const CullingOutputList& visible = output.lists[list];
        for (int i = 0; i < visible.count; ++i)
            if (size_t(visible.indices[i]) < m_Visibility.size())
                m_Visibility[size_t(visible.indices[i])] |= kSeenThisFrame;
    }
    // Scripts told here may remove renderers: the removals wait.
    SetCulling(true);
    // Additions are queued as well while the counter is raised, so the slot count and the indices
    // hold for the whole loop, whatever the notified renderers do.
    for (size_t i = 0; i < m_Slots.size(); ++i)
    {
        // Equality, not a bit test: 3 was also seen last frame, and 5 was already reported for an
        // earlier camera of this frame.
        if (m_Visibility[i] != kSeenThisFrame)
            continue;
        m_Visibility[i] |= kBecameVisibleReported;
        if (m_Slots[i].renderer != nullptr && !m_Slots[i].removalPending)
            m_Slots[i].renderer->RendererBecameVisible();
    }
    SetCulling(false);
}

void RendererScene::NotifyBecameInvisible()
{
    for (size_t i = 0; i < m_Slots.size(); ++i)
        if (m_Visibility[i] == kSeenLastFrame && m_Slots[i].renderer != nullptr && !m_Slots[i].removalPending)
            m_Slots[i].renderer->RendererBecameInvisible();
    // Runs after the notifications, which need the old bits. Only the seen-this-frame bit
    // survives, moved up by one: 5 and 3 become 2, while 2 becomes 0.
    for (uint8_t& visibility : m_Visibility)
        visibility = uint8_t((visibility & kSeenThisFrame) << 1);
}

void RendererScene::ProcessPendingUpdates()
{
    if (RendererScene* scene = GetRendererScenePtr())
        scene->UpdateDirtyBounds();
}

void RendererScene::EndFrame()
{
    if (RendererScene* scene = GetRendererScenePtr())
    {
        scene->NotifyBecameInvisible();
        scene->ClearIntermediateRenderers();
    }
}
