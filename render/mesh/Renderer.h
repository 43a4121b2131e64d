#pragma once
#include "core/memory/DynamicArray.h"
#include "core/utility/LinkedList.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "scene/Component.h"
#include "scene/GameObject.h"
#include "scene/PPtr.h"
#include "scene/Transform.h"
#include <cstdint>

// Base of every component that draws: the renderer record attached to a game
// object, with its material list, static-batch subsets and sorting layer.
// Registered with its class ID and base class; an abstract class. A renderer
// joins the renderer scene at the first renderer update after it becomes
// eligible (through the pending-update list) and leaves it at once.
class Renderer : public Quarn::Component, public BaseRenderer
{
    QUARN_DECLARE_OBJECT(Renderer, Quarn::Component)
public:
    Renderer(MemLabelIdentifier label, ObjectCreationMode mode, int rendererType = 0);
    ~Renderer() override;

    // Class hooks run by the class registry: the transform and layer change
    // handlers of every renderer class; the hidden identity transform that
    // static-batched renderers without a root are drawn with (made after
    // the classes are set up, forgotten at clean-up).
    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();
    static Transform* GetIdentityTransform();
    // The animation bindings of material slots and material values, made
    // when the animation module exists (GetIAnimation) and freed again.
    static void RegisterAnimationBindings();
    static void UnregisterAnimationBindings();

    // Unless mode bit 0x1 is set, re-evaluates the scene registration; the
    // sorting layer value (modes with 0x1, 0x4 or 0x8); queues the renderer
    // when its game object is active; recomputes the sorting key.
    void AfterLoad(int loadMode) override;
    // Gives a non-empty subset list one entry per material.
    void CheckConsistency() override;
    // Leaves the pending-update list and the renderer scene.
    void ReleaseBeforeDelete() override;
    // A renderer added to a game object starts with one material slot.
    void ResetUsingContext() override;
    // Out of the scene and the pending-update list.
    void Deactivate(Quarn::DeactivateOperation operation) override;
    // Refreshes the scene entry's wants-OnWillRenderObject flag.
    void OnMessageMaskChanged(uint32_t mask) override;

    // The base component draws nothing; each kind that draws overrides this.
    void Render(int subsetIndex, const ChannelAssigns& channels) override;
    // Visibility: the flag, the event callbacks and the messages
    // "OnBecameVisible" / "OnBecameInvisible" to the game object.
    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    // The game object's layer.
    int GetLayer() const override;

    bool GetEnabled() const { return m_Enabled; }
    // Stores the flag, then re-evaluates the scene registration.
    void SetEnabledFlag(bool enabled);
    bool IsRenderable() const { return m_IsRenderable; }

    // Scene membership ----------------------------------------------------
    // Enabled, renderable, and on a game object that is active in the
    // hierarchy.
    bool ShouldBeInScene() const;
    // Stores renderable; when that changes whether the renderer belongs in
    // the scene, leaves it at once or queues it for the next renderer update.
    void UpdateSceneRegistration(bool renderable);
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    // Told by the renderer scene when the entry moves.
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    // In the scene when it should be (then its entry is refreshed), out of
    // it otherwise.
    virtual void UpdateRenderer();
    // Takes a scene entry unless registered; refused while culling runs.
    virtual void AddToScene();
    // Leaves the renderer scene (nothing while unregistered); a visible
    // renderer then becomes invisible.
    virtual void RemoveFromScene();
    // Walks the pending-update list once, front first: each renderer is
    // unlinked, then updated. A renderer that links itself again during its
    // update lands in front of the walk and waits for the next one.
    static void UpdateAllPendingRenderers();
    // true links the renderer at the front of the pending-update list (once);
    // false unlinks it.
    void SetPendingUpdate(bool pending);
    bool IsPendingUpdate() const { return m_PendingUpdateNode.IsInList(); }
    // The renderers on the pending-update list, front first.
    static void GetPendingRenderers(dynamic_array<Renderer*>& out);

    // Transform and bounds ------------------------------------------------
    void SetTransformDirty();
    // The transform the renderer is drawn with: the static-batch root for a
    // renderer with subsets (null when that root is missing: drawn with the
    // identity), else its game object's transform.
    Transform* GetTransformForRendering() const;
    // World matrix and type when the transform is dirty, local bounds when
    // they are dirty, then the world bounds from both.
    void UpdateTransformInfo() override;
    // Computes m_LocalAABB; the base has nothing to bound.
    virtual void UpdateLocalAABB() {}

    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Quarn::Material> GetMaterial(int index) const override { return m_Materials[size_t(index)]; }
    // Resizes the material list (new slots hold no material) and keeps a
    // subset list in step with it.
    void SetMaterialCount(int count);
    // Stores a material reference; index must be below the material count.
    void SetMaterialID(int index, int instanceID) { m_Materials[index] = PPtr<Quarn::Material>(instanceID); }
    // The renderer's own copy of the slot's material (a copy of the
    // "Standard" material when the slot is missing or empty), stored in the
    // slot (growing the list) when it differs. flags bit 0: no edit-mode
    // warning.
    Quarn::Material* GetAndInstantiateMaterial(int index, int flags);
    const dynamic_array<PPtr<Quarn::Material>>& GetMaterialArray() const { return m_Materials; }

    // The sub-mesh drawn by a material slot: the slot itself without a subset
    // list, or for a slot the list does not reach (stored data whose list is
    // shorter than the material list).
    int GetSubsetIndex(int index) const override
    {
        return index < 0 || size_t(index) >= m_SubsetIndices.size() ? index : int(m_SubsetIndices[size_t(index)]);
    }
    void SetSubsetIndex(int index, int subMesh);
    void ClearSubsetIndices();
    const dynamic_array<uint32_t>& GetSubsetIndices() const { return m_SubsetIndices; }

    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // -1 stores none (0xFFFF); 0 .. 0xFFFF are stored as given; anything
    // else stores none and reports "Lightmap index must be less than 65535".
    // which: 0 static, 1 dynamic.
    void SetLightmapIndex(int value, int which);
    // The static or dynamic index, -1 for none.
    int GetLightmapIndex(int which) const
    {
        const uint16_t raw = GetLightmapIndexRaw(which);
        return raw == 0xFFFF ? -1 : int(raw);
    }

    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingLayerID(int id) { m_SortingLayerID = id; }
    int GetSortingOrder() const { return m_SortingOrder; }
    void SetSortingOrder(int order) { m_SortingOrder = int16_t(order); }
    int GetSortingLayerValue() const { return m_SortingLayerValue; }
    // ((layer value as u16) << 16 XOR 0x80000000) | (order + 0x8000): compared
    // unsigned, keys order by layer value, then by order.
    static uint32_t ComputeSortingKey(int16_t layerValue, int16_t order);

    // Marks the bounds for recomputation and queues the scene entry for a
    // bounds refresh (once).
    void MarkSceneDataDirty();
    // The per-renderer property block, made empty on first use.
    MaterialPropertyBlock& GetOrCreateCustomProperties();
    // Frees the per-renderer property block: the materials' values apply again.
    void ReleaseCustomProperties();

    // The stored form shared by every renderer class: the Component part,
    // then the renderer fields (subclasses append theirs).
    QUARN_DECLARE_OBJECT_TRANSFERS
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    void FixSubsetIndexCount();
    // Bounds, layer, wants-OnWillRenderObject and LOD fields into the entry.
    void UpdateSceneData();
    // No renderer is listed by a LOD group (no LOD group component exists):
    // the entry's LOD fields are 0.
    void UpdateSceneLODData();
    void UpdateWantsWillRenderObject();
    // The world matrix and transform type of the transform (the identity
    // without one).
    void UpdateWorldMatrix(Transform* transform);

    int32_t m_SceneHandle = -1;
    dynamic_array<PPtr<Quarn::Material>> m_Materials;
    dynamic_array<uint32_t> m_SubsetIndices;
    PPtr<Transform> m_StaticBatchRoot;
    ListNode<Renderer> m_PendingUpdateNode;
    bool m_Enabled = true;
    bool m_IsRenderable = true;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingOrder = 0;
    int16_t m_SortingLayerValue = 0;
};

template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Enabled, "m_Enabled", 0x1);
    transfer.Align();
    transfer.Transfer(m_CastShadows, "m_CastShadows");
    transfer.Transfer(m_ReceiveShadows, "m_ReceiveShadows");
    transfer.Align();
    transfer.Transfer(m_LightmapIndex, "m_LightmapIndex", 0x800001);
    transfer.Transfer(m_LightmapIndexDynamic, "m_LightmapIndexDynamic", 0x800001);
    transfer.Transfer(m_LightmapTilingOffset, "m_LightmapTilingOffset", 0x800001 | 0x200000);
    transfer.Transfer(m_LightmapTilingOffsetDynamic, "m_LightmapTilingOffsetDynamic", 0x800001 | 0x200000);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Transfer(m_SubsetIndices, "m_SubsetIndices", 0x1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 0x1);
    // Only "sample at the anchor" (1) is stored as true; the stored bool
    // reads back as 0 or 1, and the reference remap folds it the same way.
    bool useLightProbes = m_LightProbeUsage == 1;
    transfer.Transfer(useLightProbes, "m_UseLightProbes");
    if ((transfer.IsReading() && transfer.DidReadLastField()) || transfer.IsRemapping())
        m_LightProbeUsage = useLightProbes ? 1 : 0;
    transfer.Align();
    transfer.Transfer(m_ReflectionProbeUsage, "m_ReflectionProbeUsage");
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", 0x1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 0x1);
    transfer.Align();
}

// The frame's renderer update: the particle module finishes its pending
// jobs (when it is registered), then the renderers waiting on the
// pending-update list join (or leave) the renderer scene.
void UpdateAllRenderers();
