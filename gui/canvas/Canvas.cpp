/*
 * Keeps the canvases as a tree, turns the items below each one into batched meshes and gets those
 * meshes drawn. Transform and hierarchy messages mostly just set dirty flags and keep the parent
 * links right; the work waits until PrepareBatches, which rebuilds the element list, syncs the
 * changed items and builds the batches, in that order. A canvas is listed either in the shared
 * manager or, when nested without its own sorting, with its parent canvas, and is drawn from
 * there. The free functions at the end are the player-loop steps: each walks a copy of the
 * manager's list and picks canvases by effective render mode. Overlay canvases draw straight to
 * the device, the others queue intermediate renderers.
 */
#include "gui/canvas/Canvas.h"
#include "gui/canvas/CanvasItem.h"
#include "gui/canvas/CanvasManager.h"
#include "core/math/Quaternion.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/DrawUtil.h"
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/MessageIdentifier.h"
#include "scene/RectTransform.h"
#include "scene/TagManager.h"
#include "scene/Transform.h"
#include "scripting/MonoManager.h"
#include "scripting/ScriptingInvocation.h"
#include "serialize/ObjectTransfers.h"
#include "input/ScreenManager.h"
#include <algorithm>
#include <cmath>

namespace UI
{
namespace
{
// Lives from InitializeClass to CleanupClass and is null outside that span, which is why its users
// test it first.
CanvasManager* s_Manager = nullptr;

enum
{
    kSlotRenderWorldCanvases = 15,
    kSlotRenderCameraCanvases = 16,
    kSlotRenderOverlayCanvases = 17,
    kSlotUpdateCanvasRectTransforms = 18,
    kSlotUpdateCameraCanvases = 19,
    kSlotInvokeSendWillRenderCanvases = 20,
};

// Entry i goes into slot kSlotRenderWorldCanvases + i, so the order here must match the enum:
// entry 3, UpdateCanvasRectTransforms, lands in slot 18. A new step has to be added to both, and
// to the loops that count to 6.
const PlayerLoopCallback kSlotFunctions[6] = {&RenderWorldCanvases,         &RenderCameraCanvases,
                                              &RenderOverlayCanvases,       &UpdateCanvasRectTransforms,
                                              &UpdateCameraCanvases,        &InvokeSendWillRenderCanvases};

void TransformChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<Canvas*>(receiver)->OnTransformChanged(int(data.intValue));
}

void HierarchyChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->OnHierarchyChanged();
}

void StandaloneRenderHook(void* camera) { RenderCanvasesForCamera(static_cast<Camera*>(camera)); }

Transform* TransformOf(const Quarn::Component& component)
{
    Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

// The enabled canvas of the game object, or null.
Canvas* EnabledCanvasOn(Quarn::GameObject* gameObject)
{
    if (gameObject == nullptr)
        return nullptr;
    // A canvas that is present but not added to the manager counts as absent, so searches pass
    // through a disabled canvas and its items belong to the next enabled one above.
    Quarn::Component* component = gameObject->QueryComponentByClass(ClassID::Canvas);
    Canvas* canvas = static_cast<Canvas*>(component);
    return canvas != nullptr && canvas->IsAddedToManager() ? canvas : nullptr;
}

// The nearest enabled canvas on the transform's game object or above.
Canvas* NearestCanvas(Transform* transform)
{
    for (Transform* walk = transform; walk != nullptr; walk = walk->GetParent())
        if (Canvas* canvas = EnabledCanvasOn(walk->GetGameObjectPtr()))
            return canvas;
    return nullptr;
}

// Depth first, a game object's own items before those of its children. RebuildElementList relies
// on this order for drawing and for knowing when a subtree has ended. The walk does not stop at
// nested canvases; their items are sorted out later.
void CollectItems(Transform& transform, dynamic_array<CanvasItem*>& out)
{
    if (Quarn::GameObject* gameObject = transform.GetGameObjectPtr())
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            if (::IsDerivedFromClassID(gameObject->GetComponentClassIDAtIndex(i), CanvasItem::kClassID))
                out.push_back(static_cast<CanvasItem*>(&gameObject->GetComponentAtIndex(i)));
    for (int c = 0; c < transform.GetChildrenCount(); ++c)
        CollectItems(transform.GetChild(c), out);
}

// Moves the four corners and takes the box around them, dropping z. A rect at (0, 0) of size 10 by
// 20 turned a quarter turn counterclockwise about z gives x from -20 to 0 and y from 0 to 10,
// hence (-20, 0, 20, 10).
Rectf RectThroughMatrix(const Rectf& rect, const Matrix4x4f& matrix)
{
    const Vector3f corners[4] = {Vector3f(rect.x, rect.y, 0.0f), Vector3f(rect.x + rect.width, rect.y, 0.0f),
                                 Vector3f(rect.x, rect.y + rect.height, 0.0f),
                                 Vector3f(rect.x + rect.width, rect.y + rect.height, 0.0f)};
    AABBMinMax box;
    for (const Vector3f& corner : corners)
        box.Encapsulate(matrix.MultiplyPoint3(corner));
    return Rectf(box.min.x, box.min.y, box.max.x - box.min.x, box.max.y - box.min.y);
}

// Written as a negation so that a box with a NaN in it also counts as empty. A box of a single
// point is not empty.
bool IsEmpty(const AABBMinMax& box) { return !(box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z); }

void GetScreenSize(float& width, float& height)
{
    ScreenManager* screen = GetScreenManagerPtr();
    width = screen != nullptr ? float(screen->GetWidth()) : 0.0f;
    height = screen != nullptr ? float(screen->GetHeight()) : 0.0f;
}

void SetGUIZTestMode(float mode)
{
    static FastPropertyName s_Name;
    if (s_Name.index == 0)
        s_Name.Init("quarn_GUIZTestMode");
    GetGlobalShaderProperties().GetSheet().SetFloat(s_Name, mode);
}

// The listed canvases as they are now: a step may change the list.
CanvasManager::CanvasList SnapshotCanvases()
{
    return s_Manager != nullptr ? s_Manager->GetCanvases() : CanvasManager::CanvasList();
}
} // namespace

CanvasManager* GetCanvasManagerPtr() { return s_Manager; }

// ---- Construction and class hooks ---------------------------------------------

Canvas::Canvas(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode),
      m_RenderMode(kWorldSpace),
      m_ProjectionDirty(1),
      m_RegisteredItems(kMemRenderer),
      m_Elements(kMemRenderer),
      m_BatchesDirty(1),
      m_HierarchyDirty(1),
      m_BatchGroups(std::less<uint32_t>(), LabelledAllocator<std::pair<const uint32_t, CanvasBatchGroup>>(kMemRenderer)),
      m_ParentCanvas(nullptr),
      m_SortIndex(-1.0f),
      m_ScaleFactor(1.0f),
      m_ReferencePixelsPerUnit(100.0f),
      m_PixelPerfect(false),
      m_OverridePixelPerfect(false),
      m_ReceivesEvents(true),
      m_PlaneDistance(100.0f),
      m_SortingLayerID(0),
      m_SortingOrder(0),
      m_OverrideSorting(false),
      m_BoundsDirty(1),
      m_SortingLayerValue(0),
      m_ChildCanvases(LabelledAllocator<Canvas*>(kMemRenderer))
{
    m_OverlayProjection.SetIdentity();
    m_WorldToCanvas.SetIdentity();
}

Canvas::~Canvas()
{
    // A canvas that never left its lists (deleted without release) leaves
    // nothing pointing at it.
    ClearElements();
    if (s_Manager != nullptr)
        s_Manager->RemoveCanvas(this);
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->RemoveChildCanvas(this);
    // A child may already point at another canvas, so only links that still lead here are cut.
    for (Canvas* child : m_ChildCanvases)
        if (child->m_ParentCanvas == this)
            child->m_ParentCanvas = nullptr;
}

void Canvas::InitializeClass()
{
    RegisterMessageCallback(ClassID::Canvas, kTransformChanged, &TransformChangedHandler, 100000);
    RegisterMessageCallback(ClassID::Canvas, kOnCanvasHierarchyChanged, &HierarchyChangedHandler, 0);
    // Tested first, so that a second call keeps the existing manager and the canvases listed in
    // it.
    if (s_Manager == nullptr)
        s_Manager = QuarnNew<CanvasManager>(kMemRenderer);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    for (int i = 0; i < 6; ++i)
        loop.slots[kSlotRenderWorldCanvases + i] = kSlotFunctions[i];
    GlobalCallbacks::Get().cameraRenderSetup.Register(&StandaloneRenderHook);
}

void Canvas::CleanupClass()
{
    if (s_Manager != nullptr)
    {
        QuarnDelete(s_Manager, kMemRenderer);
        s_Manager = nullptr;
    }
    GlobalCallbacks::Get().cameraRenderSetup.Unregister(&StandaloneRenderHook);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // A slot that someone else has filled since is left alone.
    for (int i = 0; i < 6; ++i)
        if (loop.slots[kSlotRenderWorldCanvases + i] == kSlotFunctions[i])
            loop.slots[kSlotRenderWorldCanvases + i] = nullptr;
}

void Canvas::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    m_HierarchyDirty = 1;
    m_BatchesDirty = 1;
    // The rect is brought up to date before the message goes out, so that receivers below already
    // find the new size.
    if (GetEnabled() && loadMode == 0)
    {
        UpdateCanvasRectTransform(true);
        if (Transform* transform = TransformOf(*this))
        {
            MessageData data;
            transform->DeliverMessageToHierarchy(kOnRectTransformDimensionsChange, data);
        }
    }
    // 0xD tests bits 0, 2 and 3, so load modes 0 and 2 do not refresh the layer value here.
    if (loadMode & 0xD)
        UpdateSortingLayerValue();
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    // The size in UpdateCanvasRectTransform is divided by this factor, so zero and negative values
    // must not get through.
    m_ScaleFactor = std::max(m_ScaleFactor, 0.001f);
    // Loading can change m_OverrideSorting without going through SetOverrideSorting. This restores
    // the rule that a nested canvas is in the manager's list exactly when it overrides sorting,
    // and otherwise among its parent's children.
    if (m_ParentCanvas != nullptr && s_Manager != nullptr)
    {
        const bool inManager = s_Manager->Contains(this);
        if (m_OverrideSorting && !inManager)
        {
            m_ParentCanvas->RemoveChildCanvas(this);
            s_Manager->AddCanvas(this);
        }
        else if (!m_OverrideSorting && inManager)
        {
            s_Manager->RemoveCanvas(this);
            m_ParentCanvas->AddChildCanvas(this);
        }
    }
    // Overlay canvases are drawn at once in list order, so the list itself has to be sorted. In
    // the other modes the sorting key travels with each renderer.
    if (s_Manager != nullptr && GetEffectiveRenderMode() == kScreenSpaceOverlay)
        s_Manager->SortCanvases();
    Quarn::GameObject* gameObject = GetGameObjectPtr();
    if (gameObject != nullptr && AsRectTransform(gameObject->GetTransformPtr()) == nullptr)
        AddComponent(*gameObject, ClassID::RectTransform, nullptr, nullptr, nullptr);
}

// The canvas first joins the manager's list like a root. The hierarchy message then leads to
// UpdateParentCanvas, which finds the real parent and moves the canvas to that parent's children
// if it does not sort on its own.
void Canvas::JoinUpdateManagers()
{
    if (s_Manager != nullptr)
        s_Manager->AddCanvas(this);
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->DeliverMessageToHierarchy(kOnCanvasHierarchyChanged, data);
    }
    // Comes after the message, because the matrix depends on the root and the root is known only
    // once the parent is.
    UpdateWorldToCanvasMatrix();
    m_HierarchyDirty = 1;
    m_BatchesDirty = 1;
    if (m_ParentCanvas != nullptr)
    {
        // The parent's element list needs a placeholder for this canvas, so it is rebuilt too.
        m_ParentCanvas->m_HierarchyDirty = 1;
        m_ParentCanvas->m_BatchesDirty = 1;
    }
}

void Canvas::LeaveUpdateManagers()
{
    // Must run while m_ParentCanvas is still set, since that pointer tells which list the canvas
    // is in and which parent has to drop it.
    LeaveList();
    if (s_Manager != nullptr)
        s_Manager->RemoveCanvas(this);
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->DeliverMessageToHierarchy(kOnCanvasHierarchyChanged, data);
    }
    m_ParentCanvas = nullptr;
    // Nested canvases that did not hear the message (not enabled) still
    // forget this one.
    const CanvasVector children(m_ChildCanvases);
    // Walks a copy, because UpdateParentCanvas makes the child leave its old parent's list, which
    // erases from m_ChildCanvases in the middle of the loop.
    for (Canvas* child : children)
        if (child->m_ParentCanvas == this)
        {
            if (child->IsAddedToManager())
                child->UpdateParentCanvas();
            else
                child->m_ParentCanvas = nullptr;
        }
    m_ChildCanvases.clear();
    ClearElements();
    SetBoundsDirtyUpwards();
}

// ---- Modes and the hierarchy -----------------------------------------------------

Canvas& Canvas::GetRootCanvas()
{
    Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return *canvas;
}

Camera* Canvas::GetCamera() const { return m_Camera.DereferenceChecked(); }

// Nested canvases take the mode of their root, whatever their own m_RenderMode says. A root set to
// camera mode without a camera is treated as an overlay, so callers that get kScreenSpaceCamera
// can expect the root to have one.
int Canvas::GetEffectiveRenderMode() const
{
    const Canvas* root = this;
    while (root->m_ParentCanvas != nullptr)
        root = root->m_ParentCanvas;
    if (root->m_RenderMode == kScreenSpaceCamera && root->GetCamera() == nullptr)
        return kScreenSpaceOverlay;
    return root->m_RenderMode;
}

Canvas* Canvas::FindParentCanvas() const
{
    Transform* transform = TransformOf(*this);
    // The search starts at the parent transform; starting at its own, an enabled canvas would find
    // itself.
    return transform != nullptr ? NearestCanvas(transform->GetParent()) : nullptr;
}

// LeaveList and JoinList choose the list from the current parent and override flag. A change to
// either has to sit between the two calls: leave with the old values, assign, join with the new
// ones. Otherwise the canvas stays behind in a list it no longer belongs to.
void Canvas::LeaveList()
{
    if (IsInManagerList())
    {
        if (s_Manager != nullptr)
            s_Manager->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveChildCanvas(this);
}

void Canvas::JoinList()
{
    if (IsInManagerList())
    {
        if (s_Manager != nullptr)
            s_Manager->AddCanvas(this);
    }
    else
        m_ParentCanvas->AddChildCanvas(this);
}

void Canvas::AddChildCanvas(Canvas* child)
{
    // Adding a child twice has no effect on the list, so it is neither placed nor drawn twice.
    if (std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), child) == m_ChildCanvases.end())
        m_ChildCanvases.push_back(child);
    m_HierarchyDirty = 1;
}

void Canvas::RemoveChildCanvas(Canvas* child)
{
    m_ChildCanvases.erase(std::remove(m_ChildCanvases.begin(), m_ChildCanvases.end(), child), m_ChildCanvases.end());
    m_HierarchyDirty = 1;
}

void Canvas::UpdateParentCanvas()
{
    Canvas* parent = FindParentCanvas();
    // The message can arrive when nothing changed for this canvas; without this return each one
    // would force a full rebuild.
    if (parent == m_ParentCanvas)
        return;
    // Marks the old chain of parents while the link still exists. The new chain is marked through
    // the new parent, as the boxes of both change.
    SetBoundsDirtyUpwards();
    if (parent != nullptr)
        parent->SetBoundsDirtyUpwards();
    LeaveList();
    m_ParentCanvas = parent;
    JoinList();
    // The root changed: canvas space changed with it, so every item syncs again.
    UpdateWorldToCanvasMatrix();
    m_HierarchyDirty = 1;
    m_BatchesDirty = 1;
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    if (overrideSorting == m_OverrideSorting)
        return;
    // Without a parent, or while not added, the flag does not decide which list the canvas is in,
    // so storing it is enough.
    if (!IsAddedToManager() || m_ParentCanvas == nullptr)
    {
        m_OverrideSorting = overrideSorting;
        return;
    }
    LeaveList();
    m_OverrideSorting = overrideSorting;
    JoinList();
    // The parent either gains or loses a placeholder for this canvas.
    m_ParentCanvas->m_HierarchyDirty = 1;
    m_HierarchyDirty = 1;
}

// A parent's box encloses those of its children, so a dirty canvas must have dirty parents all the
// way up. GetCanvasBounds would otherwise return a stale box from higher in the tree.
void Canvas::SetBoundsDirtyUpwards()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_BoundsDirty = 1;
}

void Canvas::UpdateSortingLayerValue()
{
    const TagManager* tags = static_cast<const TagManager*>(GetManagerPtrFromTable(kTagManagerSlot));
    m_SortingLayerValue = int16_t(tags != nullptr ? tags->SortingLayerUniqueIDToValue(uint32_t(m_SortingLayerID)) : 0);
}

// Canvas space is the local space of the root, and nested canvases use it too. That lets meshes
// from the whole tree share one matrix when they are drawn and have their boxes merged without
// conversion.
void Canvas::UpdateWorldToCanvasMatrix()
{
    Transform* transform = TransformOf(GetRootCanvas());
    if (transform != nullptr)
        m_WorldToCanvas = transform->GetWorldToLocalMatrix();
    else
        m_WorldToCanvas.SetIdentity();
}

// ---- Messages -------------------------------------------------------------------

void Canvas::OnTransformChanged(int mask)
{
    if (!IsAddedToManager())
        return;
    // The parent link is settled first, because the matrix computed further down is taken from the
    // root.
    if (mask & Transform::kParentChanged)
        UpdateParentCanvas();
    if (mask & 0x80)
    {
        // The children changed: the element lists below are rebuilt.
        m_HierarchyDirty = 1;
        if (m_ParentCanvas != nullptr)
            m_ParentCanvas->m_HierarchyDirty = 1;
    }
    UpdateWorldToCanvasMatrix();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->m_BatchesDirty = 1;
}

void Canvas::OnHierarchyChanged()
{
    if (!IsAddedToManager())
        return;
    UpdateParentCanvas();
}

// ---- Rect transform driving --------------------------------------------------------

void Canvas::UpdateCanvasRectTransform(bool placeInFrontOfCamera)
{
    // Only a root in one of the two screen modes has its rect driven; a nested or world-space
    // canvas passes straight to the recursion at the end. With placeInFrontOfCamera false a camera
    // canvas gets its size and scale but keeps its position.
    const int mode = GetEffectiveRenderMode();
    Transform* transform = TransformOf(*this);
    RectTransform* rect = AsRectTransform(transform);
    if (m_ParentCanvas == nullptr && rect != nullptr && (mode == kScreenSpaceOverlay || mode == kScreenSpaceCamera))
    {
        rect->SetDrivenByObject(this);
        rect->SetDrivenProperties(-1);
        rect->SetAnchorMin(Vector2f(0.0f, 0.0f));
        rect->SetAnchorMax(Vector2f(0.0f, 0.0f));
        rect->SetPivot(Vector2f(0.5f, 0.5f));

        Camera* camera = mode == kScreenSpaceCamera ? GetCamera() : nullptr;
        float width, height;
        if (camera != nullptr)
        {
            const Rectf pixels = camera->GetScreenViewportRect();
            width = pixels.width;
            height = pixels.height;
        }
        else
            GetScreenSize(width, height);
        // Size and scale cancel out on screen. For an overlay of 1920 by 1080 pixels with a scale
        // factor of 2, the canvas is 960 by 540 units and its local scale 2, so it still covers
        // the full screen while its content appears twice as large.
        rect->SetSizeDelta(Vector2f(width / m_ScaleFactor, height / m_ScaleFactor));

        float scale = m_ScaleFactor;
        if (camera != nullptr)
        {
            // The height in world units that the camera sees at the plane distance. Orthographic
            // size 5 gives 10; a field of view of 60 degrees at distance 100 gives 200 * tan(30
            // degrees), about 115.5.
            const float size = camera->GetOrthographic()
                                   ? 2.0f * camera->GetOrthographicSize()
                                   : 2.0f * m_PlaneDistance * std::tan(camera->GetFov() * 0.5f * (3.1415927f / 180.0f));
            // World units per pixel: 10 units over 1080 pixels is about 0.00926, and a scale
            // factor of 2 makes the final scale about 0.0185. A height of zero or NaN falls back
            // to 1, so that neither infinity nor NaN reaches the transform.
            const float perPixel = (height != 0.0f && !std::isnan(height)) ? size / height : 1.0f;
            scale = perPixel * m_ScaleFactor;
        }
        int changes = 0;
        const Vector3f& current = transform->GetLocalScale();
        // Exact comparison is enough: the same inputs give the same scale, and an unchanged canvas
        // then causes no notification each frame.
        if (current.x != scale || current.y != scale || current.z != scale)
        {
            transform->SetLocalScale(Vector3f(scale, scale, scale));
            changes |= Transform::kScaleChanged;
        }
        if (camera == nullptr)
        {
            // With the pivot in the middle, the centre of the screen puts the canvas over 0 to
            // width and 0 to height, the range that GetOverlayProjection maps.
            rect->SetAnchoredPosition(Vector2f(width * 0.5f, height * 0.5f));
            const Quaternionf identity(0.0f, 0.0f, 0.0f, 1.0f);
            if (!(transform->GetRotation() == identity))
            {
                transform->SetRotationWithoutNotification(identity);
                changes |= Transform::kRotationChanged;
            }
        }
        else if (placeInFrontOfCamera)
            PlaceInFrontOfCamera();
        if (changes != 0)
            transform->NotifyTransformChanged(changes);
    }
    const CanvasVector children(m_ChildCanvases);
    for (Canvas* child : children)
        child->UpdateCanvasRectTransform(placeInFrontOfCamera);
}

void Canvas::PlaceInFrontOfCamera()
{
    if (m_ParentCanvas != nullptr || GetEffectiveRenderMode() != kScreenSpaceCamera)
        return;
    Camera* camera = GetCamera();
    Transform* transform = TransformOf(*this);
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    // If the camera is the canvas's own transform or lies below it, moving the canvas would move
    // the camera as well, and the canvas would run further away with each call.
    if (transform == nullptr || cameraTransform == nullptr || cameraTransform->IsChildOrSameTransform(transform))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    // The offset is turned by a matrix with unit scale, so a scaled camera does not stretch the
    // distance. An unrotated camera at (0, 0, -10) with plane distance 100 puts the canvas at (0,
    // 0, 90).
    Matrix4x4f turn;
    turn.SetTRS(Vector3f(0.0f, 0.0f, 0.0f), rotation, Vector3f(1.0f, 1.0f, 1.0f));
    const Vector3f position = cameraTransform->GetPosition() + turn.MultiplyVector3(Vector3f(0.0f, 0.0f, m_PlaneDistance));
    int changes = 0;
    // Position and rotation are set silently and reported together at the end, so a resting camera
    // causes no messages and a moving one causes a single notification.
    if (!(transform->GetPosition() == position))
    {
        transform->SetPositionWithoutNotification(position);
        changes |= Transform::kPositionChanged;
    }
    if (!(transform->GetRotation() == rotation))
    {
        transform->SetRotationWithoutNotification(rotation);
        changes |= Transform::kRotationChanged;
    }
    if (changes != 0)
        transform->NotifyTransformChanged(changes);
}

// ---- Element list -------------------------------------------------------------------

void Canvas::ClearElements()
{
    FreeBatchGroups();
    // An item another canvas took over since stays with that canvas.
    for (CanvasItem* item : m_RegisteredItems)
        if (item != nullptr && item->m_Canvas == this)
            item->Detach();
    m_RegisteredItems.clear();
    m_Elements.clear();
}

// The slots are set to null and not erased, because m_RegisteredItems runs parallel to m_Elements
// and later indices must not shift. The loop goes on after a hit, since an item with a closing
// element is listed twice.
void Canvas::ForgetItem(CanvasItem* item)
{
    for (CanvasItem*& registered : m_RegisteredItems)
        if (registered == item)
            registered = nullptr;
    if (s_Manager != nullptr)
        s_Manager->RemoveDirtyItem(this, item);
    m_HierarchyDirty = 1;
    m_BatchesDirty = 1;
}

void Canvas::FreeBatchGroups()
{
    for (CanvasBatchGroupMap::iterator it = m_BatchGroups.begin(); it != m_BatchGroups.end(); ++it)
        it->second.Free();
    m_BatchGroups.clear();
}

void Canvas::AddPlaceholder(Canvas& child)
{
    CanvasElement element;
    Transform* transform = TransformOf(child);
    Matrix4x4f localToWorld;
    if (transform != nullptr)
        localToWorld = transform->GetLocalToWorldMatrix();
    else
        localToWorld.SetIdentity();
    // Takes the child's local coordinates to this canvas's space by way of the world, so the rect
    // below can be compared with those of ordinary elements.
    MultiplyMatrices4x4(&m_WorldToCanvas, &localToWorld, &element.matrix);
    if (RectTransform* rect = AsRectTransform(transform))
        element.rect = RectThroughMatrix(rect->GetRect(), element.matrix);
    element.nestedCanvas = 1;
    m_Elements.push_back(element);
    // The null keeps both arrays the same length; a placeholder has no item of its own.
    m_RegisteredItems.push_back(nullptr);
}

// Lays the items out in drawing order. If A has a closing element and holds B and a nested canvas
// N with items, the list becomes A, B, the placeholder of N, then A's closing element, and N gets
// sort index 0. Item numbers and child order are worked out from that list afterwards.
void Canvas::RebuildElementList()
{
    dynamic_array<CanvasItem*> items(kMemTempAlloc);
    if (Transform* transform = TransformOf(*this))
        CollectItems(*transform, items);

    ClearElements();
    // -1 means not placed yet. A child without items keeps it, as does one reached only after this
    // loop until its first item turns up.
    for (Canvas* child : m_ChildCanvases)
        child->m_SortIndex = -1.0f;

    // A stack of the items whose closing element is still due; the innermost is on top.
    dynamic_array<CanvasItem*> open(kMemTempAlloc);
    auto close = [this](CanvasItem* item) {
        // Stored as the array and an index, not as a pointer to the element, since a later
        // push_back may move the elements in memory.
        item->m_ClosingElements = &m_Elements;
        item->m_ClosingIndex = int32_t(m_Elements.size());
        m_Elements.push_back(CanvasElement());
        m_RegisteredItems.push_back(item);
    };
    int nextSortIndex = 0;
    for (CanvasItem* item : items)
    {
        Transform* itemTransform = TransformOf(*item);
        // An item outside the subtree of the top entry ends that subtree. Closing from the top
        // down nests the closing elements properly, and one item can end several subtrees at once.
        while (!open.empty() &&
               (itemTransform == nullptr || !itemTransform->IsChildOrSameTransform(TransformOf(*open.back()))))
        {
            close(open.back());
            open.pop_back();
        }
        Canvas* owner = NearestCanvas(itemTransform);
        if (owner == this)
        {
            item->Detach();
            item->m_Canvas = this;
            item->m_MainElements = &m_Elements;
            item->m_MainIndex = int32_t(m_Elements.size());
            m_Elements.push_back(CanvasElement());
            m_RegisteredItems.push_back(item);
            item->SetDirty(kCanvasItemDirtyAll);
            if (item->m_HasClosingElement)
                open.push_back(item);
            continue;
        }
        // An item of a nested canvas: that canvas's place among this one's.
        Canvas* child = owner;
        // Climbs to the direct child of this canvas. For an item two canvases down, it is the
        // canvas in between that gets the placeholder here; the inner one is placed when that
        // canvas rebuilds.
        while (child != nullptr && child->m_ParentCanvas != this)
            child = child->m_ParentCanvas;
        // Passes over further items of a child that already has its place, and children that
        // override sorting: those are in the manager's list and not in m_ChildCanvases.
        if (child == nullptr || child->m_SortIndex >= 0.0f ||
            std::find(m_ChildCanvases.begin(), m_ChildCanvases.end(), child) == m_ChildCanvases.end())
            continue;
        AddPlaceholder(*child);
        child->m_SortIndex = float(nextSortIndex++);
    }
    while (!open.empty())
    {
        close(open.back());
        open.pop_back();
    }

    // Needs the sort indices given above, so it cannot run earlier.
    SortChildCanvases();

    // Draw order counts through a whole sorting group, so numbering starts again from the nearest
    // canvas above that overrides sorting, or from the root, and not just from this canvas.
    Canvas* start = this;
    while (!start->m_OverrideSorting && start->m_ParentCanvas != nullptr)
        start = start->m_ParentCanvas;
    int counter = 0;
    NumberItemsForDrawing(*start, counter);

    m_HierarchyDirty = 0;
    m_BatchesDirty = 1;
}

void Canvas::SortChildCanvases()
{
    // Overlay canvases ignore sorting layers. Otherwise layer comes first, then sorting order,
    // then the place among the items; children without a place go last, and the stable sort leaves
    // those in their former order.
    const bool byLayer = GetEffectiveRenderMode() != kScreenSpaceOverlay;
    std::stable_sort(m_ChildCanvases.begin(), m_ChildCanvases.end(), [byLayer](const Canvas* a, const Canvas* b) {
        if (byLayer && a->m_SortingLayerValue != b->m_SortingLayerValue)
            return a->m_SortingLayerValue < b->m_SortingLayerValue;
        if (a->m_SortingOrder != b->m_SortingOrder)
            return a->m_SortingOrder < b->m_SortingOrder;
        const bool placedA = a->m_SortIndex >= 0.0f;
        const bool placedB = b->m_SortIndex >= 0.0f;
        if (placedA != placedB)
            return placedA;
        return a->m_SortIndex < b->m_SortIndex;
    });
}

void Canvas::NumberItemsForDrawing(Canvas& canvas, int& counter)
{
    int placeholder = 0;
    dynamic_array<uint8_t> visited(kMemTempAlloc);
    visited.resize_initialized(canvas.m_ChildCanvases.size(), 0);
    for (size_t i = 0; i < canvas.m_Elements.size(); ++i)
    {
        if (canvas.m_Elements[i].nestedCanvas != 0)
        {
            // The placeholder of the child placed k-th carries its sort index k.
            for (size_t c = 0; c < canvas.m_ChildCanvases.size(); ++c)
                if (!visited[c] && canvas.m_ChildCanvases[c]->m_SortIndex == float(placeholder))
                {
                    visited[c] = 1;
                    NumberItemsForDrawing(*canvas.m_ChildCanvases[c], counter);
                    break;
                }
            ++placeholder;
            continue;
        }
        CanvasItem* item = i < canvas.m_RegisteredItems.size() ? canvas.m_RegisteredItems[i] : nullptr;
        // The index test lets only the main element count. A closing element refers to the same
        // item and would otherwise overwrite its number with a later one.
        if (item != nullptr && item->m_MainIndex == int32_t(i) && item->m_Canvas == &canvas)
            item->m_DrawOrder = counter++;
    }
    // Children that got no placeholder are numbered after everything else.
    for (size_t c = 0; c < canvas.m_ChildCanvases.size(); ++c)
        if (!visited[c])
            NumberItemsForDrawing(*canvas.m_ChildCanvases[c], counter);
}

// ---- Batches -----------------------------------------------------------------------

float Canvas::GetInheritedAlpha() const
{
    const Transform* start = TransformOf(*this);
    const Transform* stop = m_ParentCanvas != nullptr ? TransformOf(*m_ParentCanvas) : nullptr;
    const float factor = m_ParentCanvas != nullptr ? m_ParentCanvas->GetInheritedAlpha() : 1.0f;
    // The parent canvas's result is handed in as the factor and its transform as the point to
    // stop, so the chain above it is not walked a second time. The UI:: is needed, because the
    // member of the same name hides the free function.
    return UI::GetInheritedAlpha(start, stop, factor);
}

bool Canvas::PrepareBatches()
{
    const float alpha = GetInheritedAlpha();
    // The order matters: a rebuild marks its items fully dirty, the sync then fills their
    // elements, and only after that can batches be built from them.
    if (m_HierarchyDirty)
        RebuildElementList();
    if (s_Manager != nullptr)
        s_Manager->SyncDirtyItems(this);
    if (m_BatchesDirty)
    {
        // With an alpha of zero the element count is passed as 0, so a fully transparent canvas
        // builds from no elements.
        BuildBatches(m_Elements.data(), alpha > 0.0f ? m_Elements.size() : 0, m_BatchGroups, alpha);
        m_BatchesDirty = 0;
        // The boxes come from the batch meshes, which have just been replaced.
        SetBoundsDirtyUpwards();
    }
    uint64_t vertices = 0;
    for (CanvasBatchGroupMap::const_iterator it = m_BatchGroups.begin(); it != m_BatchGroups.end(); ++it)
        if (it->second.mesh != nullptr)
            vertices += it->second.mesh->GetVertexCount();
    return vertices > 0;
}

// The box around this canvas's meshes and those of its children, cached until
// SetBoundsDirtyUpwards marks it. Child boxes merge directly, since the whole tree works in the
// root's space.
AABBMinMax Canvas::GetCanvasBounds()
{
    if (m_BoundsDirty)
    {
        m_Bounds.SetEmpty();
        for (CanvasBatchGroupMap::const_iterator it = m_BatchGroups.begin(); it != m_BatchGroups.end(); ++it)
        {
            const Mesh* mesh = it->second.mesh;
            if (mesh == nullptr || mesh->GetVertexCount() == 0)
                continue;
            m_Bounds.Encapsulate(mesh->GetLocalAABB().GetMin());
            m_Bounds.Encapsulate(mesh->GetLocalAABB().GetMax());
        }
        for (Canvas* child : m_ChildCanvases)
        {
            const AABBMinMax box = child->GetCanvasBounds();
            // An empty box has its corners the wrong way round; adding them would blow the result
            // up instead of leaving it unchanged.
            if (!IsEmpty(box))
            {
                m_Bounds.Encapsulate(box.min);
                m_Bounds.Encapsulate(box.max);
            }
        }
        m_BoundsDirty = 0;
    }
    return m_Bounds;
}

uint32_t Canvas::MakeSortingKey(int sortingLayerValue, int sortingOrder)
{
    // Layer in the high half, order in the low half, both shifted so that unsigned comparison
    // keeps the signed order. Layer 0 with order 0 gives 0x80008000; layer -1 with order 5 gives
    // 0x7FFF8005 and sorts before it. The order must lie within -32768 to 32767, or its bits run
    // into the layer.
    return ((uint32_t(sortingLayerValue) << 16) ^ 0x80000000u) | uint32_t(sortingOrder + 0x8000);
}

uint32_t Canvas::GetSortingKey() const
{
    // A nested canvas without its own sorting shares the key of the canvas it is sorted with;
    // within one key the draw counter separates the batches.
    const Canvas* canvas = this;
    while (!canvas->m_OverrideSorting && canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return MakeSortingKey(canvas->m_SortingLayerValue, canvas->m_SortingOrder);
}

// Visits the batches group by group in ascending key order. A batch marked notGeometry stands for
// a nested canvas: the k-th such mark calls child with the k-th entry of m_ChildCanvases, so the
// list must be in the order SortChildCanvases left it. Marks beyond the end of the list are
// ignored.
template<class Function, class ChildFunction>
void Canvas::WalkBatches(Function function, ChildFunction child)
{
    size_t nextChild = 0;
    for (CanvasBatchGroupMap::iterator it = m_BatchGroups.begin(); it != m_BatchGroups.end(); ++it)
    {
        CanvasBatchGroup& group = it->second;
        for (int b = 0; b < group.GetBatchCount(); ++b)
        {
            if (group.notGeometry[b] != 0)
            {
                if (nextChild < m_ChildCanvases.size())
                    child(*m_ChildCanvases[nextChild++]);
            }
            else
                function(group, b);
        }
    }
}

void Canvas::AddBatchRenderers(Camera* camera, uint16_t& drawCounter, bool updateRectTransform)
{
    // A null camera is allowed and is what RenderWorldCanvases passes; only a camera that is given
    // and disabled stops the work.
    if (camera != nullptr && !camera->GetEnabled())
        return;
    if (updateRectTransform)
        UpdateCanvasRectTransform(false);
    PrepareBatches();
    if (m_BatchGroups.empty() && m_ChildCanvases.empty())
        return;
    bool allEmpty = true;
    for (CanvasBatchGroupMap::const_iterator it = m_BatchGroups.begin(); it != m_BatchGroups.end(); ++it)
        allEmpty = allEmpty && it->second.GetBatchCount() == 0;
    // Without batches there are no placeholder marks either, so WalkBatches would not reach the
    // nested canvases. They are called directly instead.
    if (allEmpty)
    {
        const CanvasVector children(m_ChildCanvases);
        for (Canvas* child : children)
            child->AddBatchRenderers(camera, drawCounter, false);
        return;
    }

    Canvas& root = GetRootCanvas();
    Transform* rootTransform = TransformOf(root);
    Matrix4x4f matrix;
    // The root's matrix, even for a nested canvas, because the meshes are built in the root's
    // space.
    if (rootTransform != nullptr)
        matrix = rootTransform->GetLocalToWorldMatrix();
    else
        matrix.SetIdentity();
    const AABBMinMax box = root.GetCanvasBounds();
    const AABB bounds = IsEmpty(box) ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
                                     : AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f);
    const int layer = GetGameObjectPtr() != nullptr ? int(GetGameObjectPtr()->GetLayer()) : 0;
    const uint32_t key = GetSortingKey();
    WalkBatches(
        [&](CanvasBatchGroup& group, int b) {
            // Shared by reference with nested canvases and the caller's other canvases, so the
            // numbers rise in drawing order across them. The first batch of a step gets 1.
            ++drawCounter;
            MeshIntermediateRendererWithDistanceSortingOrder* renderer = AddMeshIntermediateRenderer(
                matrix, group.mesh, drawCounter, bounds, PPtr<Quarn::Material>(group.materialIDs[b]), layer, 0, false,
                b, camera);
            if (renderer == nullptr)
                return;
            if (MaterialPropertyBlock* block = group.propertyBlocks[b])
            {
                renderer->GetProperties() = *block;
                renderer->UseOwnProperties();
            }
            renderer->SetSortingKey(key);
        },
        [&](Canvas& child) { child.AddBatchRenderers(camera, drawCounter, false); });
}

// Combines the pixel projection with the root's matrix, so a point in canvas space goes straight
// to clip space and RenderOverlay can leave view and world at identity. On a 1920 by 1080 screen
// with scale factor 2, canvas point (480, 0) is scaled to 960, moved by (960, 540) and ends at
// pixel (1920, 540), the middle of the right edge.
const Matrix4x4f& Canvas::GetOverlayProjection()
{
    // Recomputed at every use: the screen and the root may have changed.
    if (m_ProjectionDirty)
    {
        float width, height;
        GetScreenSize(width, height);
        Matrix4x4f ortho;
        ortho.SetOrtho(0.0f, width, 0.0f, height, -1000.0f, 1000.0f);
        Transform* rootTransform = TransformOf(GetRootCanvas());
        Matrix4x4f rootMatrix;
        if (rootTransform != nullptr)
            rootMatrix = rootTransform->GetLocalToWorldMatrix();
        else
            rootMatrix.SetIdentity();
        MultiplyMatrices4x4(&ortho, &rootMatrix, &m_OverlayProjection);
    }
    return m_OverlayProjection;
}

void Canvas::RenderOverlay()
{
    PrepareBatches();
    // Batches are prepared even without a graphics device; only the drawing is skipped.
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    WalkBatches(
        [&](CanvasBatchGroup& group, int b) {
            Quarn::Material* material = PPtr<Quarn::Material>(group.materialIDs[b]).DereferenceChecked();
            if (material == nullptr || group.mesh == nullptr || group.mesh->GetVertexCount() == 0)
                return;
            Matrix4x4f identity;
            identity.SetIdentity();
            device.SetProjectionMatrix(GetOverlayProjection());
            device.SetViewMatrix(identity);
            device.SetWorldMatrix(identity);
            Shader* shader = material->GetShader();
            const int subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
            const int passes = material->GetPassCount();
            for (int pass = 0; pass < passes; ++pass)
            {
                const ChannelAssigns* channels = material->SetPass(pass, GetGlobalShaderProperties(), subShader);
                if (channels == nullptr)
                    continue;
                // Applied after SetPass, so that the values of this batch win over those of the
                // material.
                if (const MaterialPropertyBlock* block = group.propertyBlocks[b])
                    device.ApplyShaderProperties(*block);
                DrawUtil::DrawMeshRaw(*channels, *group.mesh, b, 0, nullptr);
            }
        },
        [&](Canvas& child) { child.RenderOverlay(); });
}

// ---- Player-loop steps ---------------------------------------------------------------

void UpdateCanvasRectTransforms()
{
    // False leaves the position alone; camera canvases are placed by UpdateCameraCanvases, a step
    // of its own.
    for (Canvas* canvas : SnapshotCanvases())
        canvas->UpdateCanvasRectTransform(false);
}

void UpdateCameraCanvases()
{
    for (Canvas* canvas : SnapshotCanvases())
        if (canvas->GetEffectiveRenderMode() == Canvas::kScreenSpaceCamera)
            canvas->PlaceInFrontOfCamera();
}

void InvokeSendWillRenderCanvases()
{
    // Without the script manager or the method, the step quietly does nothing. The script method
    // is called once per step, not once per canvas.
    if (GetMonoManager() == nullptr)
        return;
    ScriptingMethodPtr method = FindScriptMethod("QuarnEngine.dll", "QuarnEngine", "Canvas", "SendWillRenderCanvases");
    if (method.IsNull())
        return;
    ScriptingInvocation invocation(method);
    invocation.Invoke();
}

void RenderWorldCanvases()
{
    if (s_Manager == nullptr)
        return;
    // The value is global and outlives the step, so each render step sets its own before it draws.
    SetGUIZTestMode(4.0f);
    uint16_t counter = 0;
    for (Canvas* canvas : SnapshotCanvases())
        if (canvas->GetEffectiveRenderMode() == Canvas::kWorldSpace)
            canvas->AddBatchRenderers(nullptr, counter, false);
}

void RenderCameraCanvases()
{
    if (s_Manager == nullptr)
        return;
    SetGUIZTestMode(4.0f);
    uint16_t counter = 0;
    // A nested canvas that overrides sorting is in this list as well, and its camera is that of
    // its root, so the root is asked.
    for (Canvas* canvas : SnapshotCanvases())
        if (canvas->GetEffectiveRenderMode() == Canvas::kScreenSpaceCamera)
            if (Camera* camera = canvas->GetRootCanvas().GetCamera())
                canvas->AddBatchRenderers(camera, counter, false);
}

void RenderOverlayCanvases()
{
    if (s_Manager == nullptr || !IsGfxDevice())
        return;
    float width, height;
    GetScreenSize(width, height);
    // Overlays cover the full screen, whatever viewport was set before.
    ApplyViewportRect(GetGfxDevice(), Rectf(0.0f, 0.0f, width, height));
    SetGUIZTestMode(8.0f);
    // Drawing happens right here in list order, so later canvases cover earlier ones.
    for (Canvas* canvas : SnapshotCanvases())
        if (canvas->GetEffectiveRenderMode() == Canvas::kScreenSpaceOverlay)
            canvas->RenderOverlay();
}

void RenderCanvasesForCamera(Camera* camera)
{
    if (s_Manager == nullptr || camera == nullptr)
        return;
    SetGUIZTestMode(4.0f);
    uint16_t counter = 0;
    for (Canvas* canvas : SnapshotCanvases())
    {
        // World-space canvases are queued for whichever camera is passed, camera canvases only for
        // the camera of their root, and overlays not at all.
        const int mode = canvas->GetEffectiveRenderMode();
        if (mode == Canvas::kWorldSpace ||
            (mode == Canvas::kScreenSpaceCamera && canvas->GetRootCanvas().GetCamera() == camera))
            canvas->AddBatchRenderers(camera, counter, false);
    }
}
} // namespace UI

QUARN_IMPLEMENT_OBJECT_TRANSFERS(UI::Canvas)
