#pragma once
#include "core/math/Rect.h"
#include "core/math/Vector2.h"
#include "core/memory/LabelledAllocator.h"
#include "scene/Behaviour.h"
#include <cstdint>
#include <set>
#include <vector>

class Camera;
class GUIElement;
class MemoryPool;

// Node storage of the element set: a single object of up to the pool's block
// size comes from the pool (created on first use in the slot), anything else
// from the memory manager. Never null: a container cannot go on without it.
void* AllocateGUIElementNode(MemoryPool** pool, size_t size, bool single);
void FreeGUIElementNode(MemoryPool** pool, void* p, size_t size, bool single);

// A standard-library allocator whose single-object requests come from one
// fixed-size node pool (block size fixed by the first request), so that the
// nodes of a node-based container share 32 KiB bubbles; other requests go to
// the memory manager under the pool's label.
template<class T>
class GUIElementNodeAllocator
{
public:
    typedef T value_type;

    template<class U>
    struct rebind
    {
        typedef GUIElementNodeAllocator<U> other;
    };

    explicit GUIElementNodeAllocator(MemoryPool** pool) : m_Pool(pool) {}
    template<class U>
    GUIElementNodeAllocator(const GUIElementNodeAllocator<U>& other) : m_Pool(other.GetPoolSlot()) {}

    T* allocate(size_t count) { return static_cast<T*>(AllocateGUIElementNode(m_Pool, count * sizeof(T), count == 1)); }
    void deallocate(T* p, size_t count) { FreeGUIElementNode(m_Pool, p, count * sizeof(T), count == 1); }

    MemoryPool** GetPoolSlot() const { return m_Pool; }
    template<class U>
    bool operator==(const GUIElementNodeAllocator<U>& other) const { return m_Pool == other.GetPoolSlot(); }
    template<class U>
    bool operator!=(const GUIElementNodeAllocator<U>& other) const { return m_Pool != other.GetPoolSlot(); }

private:
    MemoryPool** m_Pool;
};

// The GUI elements that GUI layers draw and hit-test: the instance IDs of the
// enabled elements on active game objects, in ascending ID order. Elements
// record their adds and removes as pending changes; a GUI layer applies them
// (in call order) when it renders. Main thread only.
class GUIElementSet
{
public:
    typedef std::set<int32_t, std::less<int32_t>, GUIElementNodeAllocator<int32_t>> Elements;
    struct Change
    {
        bool add;
        int32_t instanceID;
    };
    typedef std::vector<Change, LabelledAllocator<Change>> Changes;

    GUIElementSet();
    ~GUIElementSet();
    GUIElementSet(const GUIElementSet&) = delete;
    GUIElementSet& operator=(const GUIElementSet&) = delete;

    void RecordAdd(int32_t instanceID) { m_Pending.push_back(Change{true, instanceID}); }
    void RecordRemove(int32_t instanceID) { m_Pending.push_back(Change{false, instanceID}); }
    // Inserts (adds of a present ID do nothing) and erases (removes of an
    // absent ID do nothing) in call order, then clears the pending list.
    void ApplyPendingChanges();

    const Elements& GetElements() const { return m_Elements; }
    const Changes& GetPending() const { return m_Pending; }

private:
    MemoryPool* m_NodePool = nullptr;
    Elements m_Elements;
    Changes m_Pending;
};

// The set, between the GUILayer class's initialise and clean-up hooks; null
// outside them.
GUIElementSet* GetGUIElementSetPtr();

// Lets a camera draw the screen-space GUI elements on top of its picture and
// answers which element lies under a screen point.
class GUILayer : public Behaviour
{
    QUARN_DECLARE_OBJECT(GUILayer, Behaviour)
public:
    // A new GUI layer is enabled.
    GUILayer(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode) { SetEnabledFieldRaw(true); }

    // Class hooks run by the class registry: create / destroy the element set.
    static void InitializeClass();
    static void CleanupClass();

    // Draws the elements for the camera: its culling mask and pixel rectangle.
    // The camera's render calls it after the scene and its image effects.
    void Render(Camera& camera);
    // Applies the pending changes of the element set, then draws, in
    // ascending local z, every element whose layer is in the camera's culling
    // mask into the camera's pixel rectangle, with the device's wireframe mode
    // off. The camera's render calls it after the scene and its image effects.
    static void RenderElements(uint32_t cullingMask, const Rectf& cameraPixelRect);

    // The element under the screen point for the camera on this layer's game
    // object, with the render manager's window size; null without either.
    GUIElement* HitTest(const Vector2f& screenPosition);
    // The element under the screen point for the camera's culling mask and
    // pixel rectangle, with the point scaled to the window size. Pending
    // changes of the element set are not applied.
    static GUIElement* HitTestElements(const Vector2f& screenPosition, uint32_t cullingMask,
                                       const Rectf& cameraPixelRect, const Vector2f& windowSize);
};
