/*
 * Keeps the enabled GUI elements as a set of instance IDs, draws them for a camera from low to
 * high local z, and finds the one under a screen point. Joins and leaves wait in a pending list
 * that RenderElements applies before it draws, so a hit test sees the set as the last render left
 * it. Both passes turn the IDs into objects afresh and skip those that no longer name an element.
 * Until InitializeClass has created the set, drawing does nothing and hit tests answer null.
 */
#include "gui/GUILayer.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/MemoryPool.h"
#include "gfx/device/GfxDevice.h"
#include "gui/GUIElement.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Nodes of the element set come from a pool of 32 KiB bubbles.
const int kElementNodeBubbleSize = 32 * 1024;

GUIElementSet* s_ElementSet = nullptr;

// The element of an instance ID (the registry may load it), or null when the
// ID no longer names a GUI element.
GUIElement* ResolveElement(int32_t instanceID)
{
    Object* object = PPtr<Object>(instanceID).Dereference();
    if (object == nullptr || !object->IsDerivedFromClassID(ClassID::GUIElement))
        return nullptr;
    return static_cast<GUIElement*>(object);
}

// The game object's layer bit in the mask; an element without a game object
// is never in it.
bool IsInMask(const GUIElement& element, uint32_t mask)
{
    const Quarn::GameObject* gameObject = element.GetGameObjectPtr();
    // Layer 5 tests bit 0x20. The bound on the layer comes first because shifting a 32-bit value
    // by 32 or more is undefined.
    return gameObject != nullptr && gameObject->GetLayer() < 32 && (mask & (1u << gameObject->GetLayer())) != 0;
}

float LocalZ(const GUIElement& element)
{
    const Quarn::GameObject* gameObject = element.GetGameObjectPtr();
    const Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    // This is the z relative to the parent, so moving a parent in depth does not reorder its
    // children. Without a transform the element counts as z 0.
    return transform != nullptr ? transform->GetLocalPosition().z : 0.0f;
}

// The drawing order key: a NaN z sorts first, so that the order stays a
// strict weak ordering whatever the positions hold.
float SortKey(const GUIElement& element)
{
    const float z = LocalZ(element);
    return std::isnan(z) ? -std::numeric_limits<float>::infinity() : z;
}
} // namespace

void* AllocateGUIElementNode(MemoryPool** pool, size_t size, bool single)
{
    // The first single-object request fixes the block size for the pool's whole life; a larger
    // later request falls through to the memory manager.
    if (single && *pool == nullptr)
        *pool = QuarnNew<MemoryPool>(kMemPoolAlloc, true, "GUIElementSet", int(size), kElementNodeBubbleSize, kMemPoolAlloc);
    void* p = single && size <= size_t((*pool)->GetBlockSize())
                  ? (*pool)->Allocate(size)
                  : AllocateWithLabel(size, 16, kMemPoolAlloc, 0, "", __LINE__);
    // The set cannot go on without its node; the failure is reported already.
    if (p == nullptr)
        std::abort();
    return p;
}

void FreeGUIElementNode(MemoryPool** pool, void* p, size_t size, bool single)
{
    // Must choose the same branch as the allocation did. That works because the container passes
    // back the same size and count, and the pool's block size does not change in between.
    if (single && *pool != nullptr && size <= size_t((*pool)->GetBlockSize()))
        (*pool)->Deallocate(p);
    else
        FreeWithLabel(p, kMemPoolAlloc);
}

// The allocator keeps the address of m_NodePool, not its value, so the pool can be created later.
// The slot must therefore be declared before m_Elements, and the set cannot be copied.
GUIElementSet::GUIElementSet()
    : m_Elements(std::less<int32_t>(), GUIElementNodeAllocator<int32_t>(&m_NodePool)),
      m_Pending(LabelledAllocator<Change>(kMemManager))
{
}

GUIElementSet::~GUIElementSet()
{
    // The nodes go back to the pool before the pool itself goes.
    m_Elements.clear();
    if (m_NodePool != nullptr)
        QuarnDelete(m_NodePool, kMemPoolAlloc);
    m_NodePool = nullptr;
}

void GUIElementSet::ApplyPendingChanges()
{
    // Order matters: a remove and then an add of ID 7 leaves 7 in the set, while the reverse order
    // would drop it.
    for (const Change& change : m_Pending)
    {
        if (change.add)
            m_Elements.insert(change.instanceID);
        else
            m_Elements.erase(change.instanceID);
    }
    m_Pending.clear();
}

GUIElementSet* GetGUIElementSetPtr() { return s_ElementSet; }

void GUILayer::InitializeClass()
{
    if (s_ElementSet == nullptr)
        s_ElementSet = QuarnNew<GUIElementSet>(kMemManager);
}

void GUILayer::CleanupClass()
{
    if (s_ElementSet != nullptr)
        QuarnDelete(s_ElementSet, kMemManager);
    // The null tells elements that join or leave after clean-up that there is nothing to record
    // into.
    s_ElementSet = nullptr;
}

void GUILayer::Render(Camera& camera) { RenderElements(camera.GetCullingMask(), camera.GetScreenViewportRect()); }

void GUILayer::RenderElements(uint32_t cullingMask, const Rectf& cameraPixelRect)
{
    GUIElementSet* set = s_ElementSet;
    if (set == nullptr)
        return;
    // Has to come before the empty test, or the first elements ever added would stay pending and
    // never be drawn.
    set->ApplyPendingChanges();
    if (set->GetElements().empty())
        return;

    typedef std::pair<float, GUIElement*> Entry;
    std::vector<Entry, LabelledAllocator<Entry>> elements{LabelledAllocator<Entry>(kMemManager)};
    elements.reserve(set->GetElements().size());
    // The key is read once per element, so the sort compares fixed values even if resolving an ID
    // loads objects.
    for (int32_t instanceID : set->GetElements())
        if (GUIElement* element = ResolveElement(instanceID))
            elements.emplace_back(SortKey(*element), element);
    // Higher z is drawn later and so lands on top. Elements with equal keys have no guaranteed
    // order among themselves, since std::sort is not stable.
    std::sort(elements.begin(), elements.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });

    // Without a device the elements are still asked to draw; only the wireframe handling is
    // skipped.
    GfxDevice* device = IsGfxDevice() ? &GetGfxDevice() : nullptr;
    const bool wireframe = device != nullptr && device->GetWireframe();
    if (device != nullptr)
        device->SetWireframe(false);
    for (const Entry& entry : elements)
        if (IsInMask(*entry.second, cullingMask))
            entry.second->DrawInCamera(cameraPixelRect);
    if (device != nullptr)
        device->SetWireframe(wireframe);
}

GUIElement* GUILayer::HitTestElements(const Vector2f& screenPosition, uint32_t cullingMask,
                                      const Rectf& cameraPixelRect, const Vector2f& windowSize)
{
    GUIElementSet* set = s_ElementSet;
    if (set == nullptr)
        return nullptr;
    // Position as a fraction of the camera rectangle: with x 100 and width 200, a point at 150
    // gives 0.25, which becomes 200 in a window 800 wide.
    const float vx = (screenPosition.x - cameraPixelRect.x) / cameraPixelRect.width;
    const float vy = (screenPosition.y - cameraPixelRect.y) / cameraPixelRect.height;
    // Written so that NaN (an empty camera rectangle) is outside too.
    if (!(vx >= 0.0f && vx < 1.0f && vy >= 0.0f && vy < 1.0f))
        return nullptr;
    const float px = windowSize.x * vx;
    const float py = windowSize.y * vy;
    // Layer 2 ("Ignore Raycast") never hits.
    const uint32_t mask = cullingMask & ~(1u << 2);

    GUIElement* best = nullptr;
    float bestZ = -std::numeric_limits<float>::infinity();
    for (int32_t instanceID : set->GetElements())
    {
        GUIElement* element = ResolveElement(instanceID);
        if (element == nullptr || !IsInMask(*element, mask))
            continue;
        const Rectf r = element->ScreenRectInCamera(cameraPixelRect);
        // Left and top edges count as inside, right and bottom edges do not, so elements that
        // share an edge are not both hit there.
        if (!(px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height))
            continue;
        const float z = LocalZ(*element);
        // The strict comparison lets the first of several equal z values win, which is the lowest
        // instance ID because the set is in ascending order. An element with a NaN z never wins,
        // although it is still drawn.
        if (z > bestZ)
        {
            best = element;
            bestZ = z;
        }
    }
    return best;
}

GUIElement* GUILayer::HitTest(const Vector2f& screenPosition)
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    // Looks for the camera on this layer's own game object and by exact class, which is what makes
    // the cast valid.
    Camera* camera = gameObject != nullptr ? static_cast<Camera*>(gameObject->QueryComponentExactClass(ClassID::Camera))
                                           : nullptr;
    RenderManager* renderManager = GetRenderManagerPtr();
    if (camera == nullptr || renderManager == nullptr)
        return nullptr;
    const Rectf& window = renderManager->GetWindowRect();
    return HitTestElements(screenPosition, camera->GetCullingMask(), camera->GetScreenViewportRect(),
                           Vector2f(window.width, window.height));
}
