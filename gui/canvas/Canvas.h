#pragma once
#include "core/math/AABB.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/LabelledAllocator.h"
#include "gui/canvas/CanvasBatching.h"
#include "scene/Behaviour.h"
#include "scene/PPtr.h"
#include <vector>
#include "serialize/StoredValueChecks.h"

class Camera;
class Transform;

// The root of a retained-mode user interface: a game object with a
// RectTransform whose descendants carry canvas items and nested canvases.
// The canvas gathers its items in hierarchy order, batches their quads into
// meshes and draws them in one of three render modes. Root canvases (and
// nested ones that sort on their own) live in the canvas manager's list;
// other nested canvases draw at their placeholder inside their parent.
// Main thread only.
namespace UI
{
class CanvasItem;

class Canvas : public Behaviour
{
    QUARN_DECLARE_OBJECT(Canvas, Behaviour)
public:
    // Render modes.
    enum
    {
        kScreenSpaceOverlay = 0,
        kScreenSpaceCamera = 1,
        kWorldSpace = 2,
    };

    typedef std::vector<Canvas*, LabelledAllocator<Canvas*>> CanvasVector;

    Canvas(MemLabelIdentifier label, ObjectCreationMode mode);
    ~Canvas() override;

    // Class hooks: module start and end (message handlers, the manager, the
    // player-loop slots and the standalone-render hook).
    static void InitializeClass();
    static void CleanupClass();

    // Behaviour's; marks everything dirty; a canvas loaded enabled in mode 0
    // drives its rect transform and tells the hierarchy its size changed;
    // load modes with bits 0, 2 or 3 look the sorting layer value up.
    void AfterLoad(int loadMode) override;
    // Scale factor at least 0.001, the nested canvas in the list its
    // m_OverrideSorting asks for, overlay lists sorted, a RectTransform added
    // when the game object has none.
    void CheckConsistency() override;
    void JoinUpdateManagers() override;
    void LeaveUpdateManagers() override;

    // ---- Modes and the hierarchy -------------------------------------------
    // The root's mode; a root in camera mode without a camera counts as overlay.
    int GetEffectiveRenderMode() const;
    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetRootCanvas();
    const CanvasVector& GetChildCanvases() const { return m_ChildCanvases; }
    // The camera of camera mode (null when the reference resolves to nothing).
    Camera* GetCamera() const;
    // Whether the canvas sorts in the manager's list rather than in its parent's.
    bool IsInManagerList() const { return m_ParentCanvas == nullptr || m_OverrideSorting; }

    // ---- Rect transform driving ----------------------------------------------
    // Root canvases in overlay or camera mode: anchors, pivot, size, scale and
    // (overlay) position and rotation follow the screen or the camera; camera
    // placement only when asked. Then the same for every child canvas.
    void UpdateCanvasRectTransform(bool placeInFrontOfCamera);
    // Root canvases of effective mode 1 move in front of their camera, unless
    // the canvas's transform is an ancestor of the camera's.
    void PlaceInFrontOfCamera();

    // ---- Batching and drawing ------------------------------------------------
    // Rebuilds what is dirty; true when any batch group holds vertices.
    bool PrepareBatches();
    // Hands the batches (and those of the nested canvases at their places) to
    // the camera's intermediate renderers, or to the global list without a
    // camera; nothing for a disabled camera.
    void AddBatchRenderers(Camera* camera, uint16_t& drawCounter, bool updateRectTransform);
    // Draws the batches directly with the overlay projection.
    void RenderOverlay();
    // The sorting key of the canvas's batches drawn as renderers.
    uint32_t GetSortingKey() const;
    // ((v << 16) XOR 0x80000000) OR (o + 0x8000).
    static uint32_t MakeSortingKey(int sortingLayerValue, int sortingOrder);
    // The union of the batch meshes' bounds and the child canvases' bounds.
    AABBMinMax GetCanvasBounds();
    float GetInheritedAlpha() const;

    // ---- Messages --------------------------------------------------------------
    void OnTransformChanged(int mask);
    void OnHierarchyChanged();

    // ---- State for the batching steps -----------------------------------------
    void SetHierarchyDirty() { m_HierarchyDirty = 1; }
    void SetBatchesDirty() { m_BatchesDirty = 1; }
    // Marks the bounds dirty here and on every canvas above.
    void SetBoundsDirtyUpwards();
    bool IsHierarchyDirty() const { return m_HierarchyDirty != 0; }
    bool AreBatchesDirty() const { return m_BatchesDirty != 0; }
    bool AreBoundsDirty() const { return m_BoundsDirty != 0; }
    const dynamic_array<CanvasElement>& GetElements() const { return m_Elements; }
    dynamic_array<CanvasElement>& GetElementsForItems() { return m_Elements; }
    const dynamic_array<CanvasItem*>& GetRegisteredItems() const { return m_RegisteredItems; }
    const CanvasBatchGroupMap& GetBatchGroups() const { return m_BatchGroups; }
    const Matrix4x4f& GetWorldToCanvasMatrix() const { return m_WorldToCanvas; }
    float GetSortIndex() const { return m_SortIndex; }
    // An item that goes away drops out of the element list and the dirty set.
    void ForgetItem(CanvasItem* item);
    // Frees the batch groups and detaches every registered item.
    void ClearElements();

    // ---- Fields ----------------------------------------------------------------
    int GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int mode) { m_RenderMode = mode; }
    void SetCameraReference(PPtr<Camera> camera) { m_Camera = camera; }
    PPtr<Camera> GetCameraReference() const { return m_Camera; }
    float GetScaleFactor() const { return m_ScaleFactor; }
    void SetScaleFactor(float factor) { m_ScaleFactor = factor; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    void SetPlaneDistance(float distance) { m_PlaneDistance = distance; }
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = int16_t(order); }
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    int GetSortingLayerValue() const { return m_SortingLayerValue; }
    // Looks the layer's order value up in the tag manager (0 without one).
    void UpdateSortingLayerValue();
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    // Stores the flag and moves a nested canvas between its parent and the
    // manager to match.
    void SetOverrideSorting(bool overrideSorting);
    // Stored and transferred only.
    bool GetPixelPerfect() const { return m_PixelPerfect; }
    void SetPixelPerfect(bool value) { m_PixelPerfect = value; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    void SetReceivesEvents(bool value) { m_ReceivesEvents = value; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    void SetOverridePixelPerfect(bool value) { m_OverridePixelPerfect = value; }
    float GetReferencePixelsPerUnit() const { return m_ReferencePixelsPerUnit; }

    // Version 2: mode, camera (remapped with flags 2048), plane distance,
    // four flags, alignment, sorting layer and order.
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    // The nearest enabled canvas on an ancestor game object.
    Canvas* FindParentCanvas() const;
    // Finds the parent again and moves between the lists when it changed.
    void UpdateParentCanvas();
    // Leaves the parent's child vector, or the manager's list.
    void LeaveList();
    // Joins the parent's child vector, or the manager's list.
    void JoinList();
    void AddChildCanvas(Canvas* child);
    void RemoveChildCanvas(Canvas* child);
    void SortChildCanvases();
    // The element list from the items below (see the .cpp).
    void RebuildElementList();
    void NumberItemsForDrawing(Canvas& canvas, int& counter);
    void AddPlaceholder(Canvas& child);
    void FreeBatchGroups();
    void UpdateWorldToCanvasMatrix();
    const Matrix4x4f& GetOverlayProjection();
    // Walks groups and batches: nested-canvas batches hand over to the next
    // child canvas; others go to the function with the group and batch index.
    template<class Function, class ChildFunction>
    void WalkBatches(Function function, ChildFunction child);

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    uint8_t m_ProjectionDirty;
    Matrix4x4f m_OverlayProjection;
    Matrix4x4f m_WorldToCanvas;
    dynamic_array<CanvasItem*> m_RegisteredItems;
    dynamic_array<CanvasElement> m_Elements;
    uint8_t m_BatchesDirty;
    uint8_t m_HierarchyDirty;
    CanvasBatchGroupMap m_BatchGroups;
    Canvas* m_ParentCanvas;
    float m_SortIndex;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    bool m_OverrideSorting;
    AABBMinMax m_Bounds;
    uint8_t m_BoundsDirty;
    int16_t m_SortingLayerValue;
    CanvasVector m_ChildCanvases;
};

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    // Screen-space overlay, screen-space camera, world space.
    CheckStoredEnumeration(transfer, m_RenderMode, "m_RenderMode", 0, 2, int32_t(2));
    transfer.Transfer(m_Camera, "m_Camera", 2048);
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
}

// The slot functions of the canvas module.
void RenderWorldCanvases();
void RenderCameraCanvases();
void RenderOverlayCanvases();
void UpdateCanvasRectTransforms();
void UpdateCameraCanvases();
void InvokeSendWillRenderCanvases();
// Run by a camera rendered outside the frame's camera loop.
void RenderCanvasesForCamera(Camera* camera);
} // namespace UI
