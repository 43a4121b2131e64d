/*
 * Keeps the ordered canvas list and, per canvas, the set of items waiting to be synced.
 * AddDirtyItem fills a set, SyncDirtyItems drains it by having each ready item write its elements,
 * and RemoveDirtyItem or RemoveCanvas drops entries early. Both containers hold plain pointers and
 * delete nothing, so canvases and items must be removed before they die.
 */
#include "gui/canvas/CanvasManager.h"
#include "gui/canvas/Canvas.h"
#include "gui/canvas/CanvasItem.h"
#include "scene/GameObject.h"
#include <algorithm>

namespace UI
{
CanvasManager::CanvasManager()
    : m_Canvases(LabelledAllocator<Canvas*>(kMemRenderer)),
      m_DirtyItems(std::less<Canvas*>(), LabelledAllocator<std::pair<Canvas* const, ItemSet>>(kMemRenderer))
{
}

bool CanvasManager::Contains(const Canvas* canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), canvas) != m_Canvases.end();
}

void CanvasManager::AddCanvas(Canvas* canvas)
{
    if (canvas == nullptr || Contains(canvas))
        return;
    if (canvas->GetEffectiveRenderMode() != Canvas::kScreenSpaceOverlay)
    {
        m_Canvases.push_back(canvas);
        return;
    }
    CanvasList::iterator it = m_Canvases.begin();
    // Passing equal orders puts the new canvas behind its equals: among overlays of orders 0, 1,
    // 1, 3, another 1 lands just before the 3.
    while (it != m_Canvases.end() && (*it)->GetSortingOrder() <= canvas->GetSortingOrder())
        ++it;
    m_Canvases.insert(it, canvas);
}

void CanvasManager::RemoveCanvas(Canvas* canvas)
{
    CanvasList::iterator it = std::find(m_Canvases.begin(), m_Canvases.end(), canvas);
    if (it != m_Canvases.end())
        m_Canvases.erase(it);
    m_DirtyItems.erase(canvas);
}

void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), [](const Canvas* a, const Canvas* b) {
        const int modeA = a->GetEffectiveRenderMode();
        const int modeB = b->GetEffectiveRenderMode();
        if (modeA != modeB)
            return modeA < modeB;
        // Farther canvases come first, so a plane distance of 100 sorts before one of 10.
        if (modeA == Canvas::kScreenSpaceCamera)
            return a->GetPlaneDistance() > b->GetPlaneDistance();
        if (modeA == Canvas::kScreenSpaceOverlay)
            return a->GetSortingOrder() < b->GetSortingOrder();
        // False both ways means equal, and the stable sort then keeps the present order.
        return false;
    });
}

void CanvasManager::AddDirtyItem(Canvas* canvas, CanvasItem* item)
{
    if (canvas == nullptr || item == nullptr)
        return;
    m_DirtyItems[canvas].insert(item);
}

void CanvasManager::RemoveDirtyItem(Canvas* canvas, CanvasItem* item)
{
    // Uses find, as operator[] would create an empty set for an unknown canvas.
    DirtyMap::iterator it = m_DirtyItems.find(canvas);
    if (it != m_DirtyItems.end())
        it->second.erase(item);
}

const CanvasManager::ItemSet* CanvasManager::GetDirtyItems(const Canvas* canvas) const
{
    DirtyMap::const_iterator it = m_DirtyItems.find(const_cast<Canvas*>(canvas));
    // Null means the canvas has no entry; a set that was emptied is still returned.
    return it != m_DirtyItems.end() ? &it->second : nullptr;
}

void CanvasManager::SyncDirtyItems(Canvas* canvas)
{
    DirtyMap::iterator found = m_DirtyItems.find(canvas);
    if (found == m_DirtyItems.end())
        return;
    ItemSet& items = found->second;
    for (ItemSet::iterator it = items.begin(); it != items.end();)
    {
        CanvasItem* item = *it;
        const bool hasElement = item->m_Canvas != nullptr && (item->m_MainIndex >= 0 || item->m_ClosingIndex >= 0);
        // Nothing to apply or nowhere to write it: the item leaves the set, but any bits it has
        // are kept.
        if (item->m_DirtyBits == 0 || !hasElement)
        {
            it = items.erase(it);
            continue;
        }
        Quarn::GameObject* gameObject = item->GetGameObjectPtr();
        const bool active = gameObject != nullptr && gameObject->IsActiveInHierarchy();
        if (!active && (item->m_DirtyBits & kCanvasItemUpdateWhileInactive) == 0)
        {
            // An inactive item stays queued with its bits, so the changes are applied by a sync
            // after it becomes active.
            ++it;
            continue;
        }
        item->SyncToElements();
        // Cleared after the sync, which reads the bits. This also drops
        // kCanvasItemUpdateWhileInactive, so that bit has to be set again for the next inactive
        // update.
        item->m_DirtyBits = 0;
        it = items.erase(it);
    }
}
} // namespace UI
