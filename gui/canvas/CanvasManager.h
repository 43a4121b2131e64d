#pragma once
#include "core/memory/LabelledAllocator.h"
#include <map>
#include <set>
#include <vector>

// The root canvases in drawing order and the items of each canvas whose dirty
// bits wait to be applied. One instance while the canvas module runs.
namespace UI
{
class Canvas;
class CanvasItem;

class CanvasManager
{
public:
    typedef std::vector<Canvas*, LabelledAllocator<Canvas*>> CanvasList;
    typedef std::set<CanvasItem*, std::less<CanvasItem*>, LabelledAllocator<CanvasItem*>> ItemSet;

    CanvasManager();

    // Camera and world canvases are appended; an overlay canvas goes before
    // the first canvas of a greater sorting order. A listed canvas is not
    // added twice.
    void AddCanvas(Canvas* canvas);
    // Drops the canvas from the list and forgets its dirty items.
    void RemoveCanvas(Canvas* canvas);
    // A stable sort by effective mode, then overlay canvases by ascending
    // sorting order and camera canvases by descending plane distance; world
    // canvases keep their order.
    void SortCanvases();
    const CanvasList& GetCanvases() const { return m_Canvases; }
    bool Contains(const Canvas* canvas) const;

    void AddDirtyItem(Canvas* canvas, CanvasItem* item);
    // Drops one item from the canvas's set.
    void RemoveDirtyItem(Canvas* canvas, CanvasItem* item);
    // Applies the dirty items of the canvas and empties its set. Items without
    // bits, without an element, or inactive without the update-while-inactive
    // bit keep their bits and stay in the set.
    void SyncDirtyItems(Canvas* canvas);
    const ItemSet* GetDirtyItems(const Canvas* canvas) const;

private:
    typedef std::map<Canvas*, ItemSet, std::less<Canvas*>, LabelledAllocator<std::pair<Canvas* const, ItemSet>>> DirtyMap;
    CanvasList m_Canvases;
    DirtyMap m_DirtyItems;
};

// The manager, null outside the canvas module's lifetime.
CanvasManager* GetCanvasManagerPtr();
} // namespace UI
