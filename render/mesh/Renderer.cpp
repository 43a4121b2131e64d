#include "render/mesh/Renderer.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/RendererScene.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "scene/GameObjectUtility.h"
#include "scene/ManagerContext.h"
#include "scene/MessageHandler.h"
#include "scene/TagManager.h"
#include <algorithm>

namespace
{
// Renderers that want their scene entry brought up to date at the next
// renderer update; new ones go to the front.
List<Renderer>& PendingUpdates()
{
    static List<Renderer> s_PendingUpdates;
    return s_PendingUpdates;
}

void TransformChangedHandler(Object* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->SetTransformDirty();
}

void LayersChangedHandler(Object* receiver, int, MessageData&)
{
    Renderer* renderer = static_cast<Renderer*>(receiver);
    if (renderer->IsInScene())
        GetRendererScene().GetSlot(renderer->GetSceneHandle()).layer = renderer->GetLayer();
}

// The handled-message bit of "OnWillRenderObject".
const uint32_t kHandlesWillRenderObject = 0x10;
// Engine-made objects carry these hide flags.
const int kHideFlagsEngineObject = 61;
// The transform static-batched renderers without a root are drawn with.
Transform* s_IdentityTransform = nullptr;
int s_IdentityObjectID = 0;
} // namespace

const AABB& BaseRenderer::GetWorldAABB()
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
    return m_WorldAABB;
}

BaseRenderer::~BaseRenderer() = default;

BaseRenderer::BaseRenderer(int rendererType)
    : m_LightmapTilingOffset(1.0f, 1.0f, 0.0f, 0.0f)
    , m_LightmapTilingOffsetDynamic(1.0f, 1.0f, 0.0f, 0.0f)
    , m_LightmapIndex(0xFFFF)
    , m_LightmapIndexDynamic(0xFFFF)
    , m_RendererType(uint8_t(rendererType))
    , m_CastShadows(1)
    , m_ReceiveShadows(true)
    , m_VisibleInScene(false)
    , m_ReflectionProbeUsage(0)
    , m_TransformDirty(true)
    , m_BoundsDirty(true)
    , m_TransformType(0)
    , m_SortingKey(0x80008000u)
    , m_LightProbeUsage(0)
    , m_LightProbeCellIndex(-1)
{
    m_WorldMatrix.SetIdentity();
}

Renderer::Renderer(MemLabelIdentifier label, ObjectCreationMode mode, int rendererType)
    : Quarn::Component(label, mode)
    , BaseRenderer(rendererType)
    , m_Materials(label)
    , m_SubsetIndices(label)
    , m_PendingUpdateNode(this)
{
    m_ReflectionProbeUsage = 1;
    m_LightProbeUsage = 1;
}

Renderer::~Renderer()
{
    m_PendingUpdateNode.RemoveFromList();
    // A renderer destroyed without its release step leaves no entry naming it.
    if (IsInScene())
        if (RendererScene* scene = GetRendererScenePtr())
            scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (m_CustomProperties != nullptr)
        QuarnDelete(m_CustomProperties, GetMemoryLabel());
    m_CustomProperties = nullptr;
}

void Renderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::Renderer, kTransformChanged, &TransformChangedHandler, 100000);
    RegisterMessageCallback(ClassID::Renderer, kLayersChanged, &LayersChangedHandler, 0);
    RegisterAnimationBindings();
}

void Renderer::PostInitializeClass()
{
    if (s_IdentityTransform != nullptr)
        return;
    Quarn::GameObject& gameObject =
        CreateGameObjectWithHideFlags("", false, kHideFlagsEngineObject, "Transform", static_cast<const char*>(nullptr));
    s_IdentityTransform = gameObject.GetTransformPtr();
    s_IdentityObjectID = gameObject.GetInstanceID();
}

void Renderer::CleanupClass()
{
    // The hidden object goes with the class, unless the engine's clean-up
    // destroyed it already.
    if (s_IdentityTransform != nullptr)
        if (Object* object = FindObjectInInstanceIDMap(s_IdentityObjectID))
            DestroyGameObjectHierarchy(*static_cast<Quarn::GameObject*>(object));
    s_IdentityTransform = nullptr;
    s_IdentityObjectID = 0;
    UnregisterAnimationBindings();
}

Transform* Renderer::GetIdentityTransform() { return s_IdentityTransform; }

void Renderer::ReleaseBeforeDelete()
{
    Super::ReleaseBeforeDelete();
    m_PendingUpdateNode.RemoveFromList();
    RemoveFromScene();
}

void Renderer::OnMessageMaskChanged(uint32_t mask)
{
    Super::OnMessageMaskChanged(mask);
    if (IsInScene())
        UpdateWantsWillRenderObject();
}

void Renderer::Render(int subsetIndex, const ChannelAssigns& channels)
{
    (void)subsetIndex;
    (void)channels;
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEventCallbacks(0);
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        gameObject->DeliverMessage(kBecameVisible);
}

void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        gameObject->DeliverMessage(kBecameInvisible);
    InvokeEventCallbacks(1);
}

int Renderer::GetLayer() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
}

void Renderer::ResetUsingContext()
{
    Super::ResetUsingContext();
    SetMaterialCount(1);
}

void Renderer::Deactivate(Quarn::DeactivateOperation operation)
{
    Super::Deactivate(operation);
    RemoveFromScene();
    m_PendingUpdateNode.RemoveFromList();
}

void Renderer::SetEnabledFlag(bool enabled)
{
    m_Enabled = enabled;
    UpdateSceneRegistration(m_IsRenderable);
}

bool Renderer::ShouldBeInScene() const
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    return m_Enabled && m_IsRenderable && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

void Renderer::UpdateSceneRegistration(bool renderable)
{
    m_IsRenderable = renderable;
    const bool eligible = ShouldBeInScene();
    // One that asked to join while culling ran no longer does.
    if (!eligible)
        if (RendererScene* scene = GetRendererScenePtr())
            scene->CancelPendingAddition(*this);
    if (eligible == IsInScene())
        return;
    if (!eligible)
    {
        RemoveFromScene();
        m_PendingUpdateNode.RemoveFromList();
        InvokeEventCallbacks(1);
    }
    else
    {
        SetPendingUpdate(true);
    }
}

void Renderer::RemoveFromScene()
{
    RendererScene* scene = GetRendererScenePtr();
    // A renderer that asked to join while culling ran no longer does.
    if (scene != nullptr)
        scene->CancelPendingAddition(*this);
    if (!IsInScene())
        return;
    const bool wasVisible = m_VisibleInScene;
    if (scene != nullptr)
        scene->RemoveRenderer(m_SceneHandle);
    m_SceneHandle = -1;
    if (wasVisible)
        RendererBecameInvisible();
}

void Renderer::AddToScene()
{
    if (!IsInScene())
        m_SceneHandle = GetRendererScene().AddRenderer(*this);
}

void Renderer::UpdateRenderer()
{
    if (ShouldBeInScene())
    {
        AddToScene();
        UpdateSceneData();
    }
    else
        RemoveFromScene();
}

void Renderer::UpdateSceneData()
{
    if (!IsInScene())
        return;
    RendererScene& scene = GetRendererScene();
    scene.SetSlotBounds(m_SceneHandle, GetWorldAABB());
    RendererSceneSlot& slot = scene.GetSlot(m_SceneHandle);
    slot.boundsDirty = 0;
    UpdateWantsWillRenderObject();
    slot.layer = GetLayer();
    UpdateSceneLODData();
}

void Renderer::UpdateWantsWillRenderObject()
{
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    const bool wants = gameObject != nullptr && (gameObject->GetSupportedMessages() & kHandlesWillRenderObject) != 0;
    GetRendererScene().GetSlot(m_SceneHandle).wantsWillRenderObject = wants ? 1 : 0;
}

void Renderer::UpdateSceneLODData()
{
    RendererSceneSlot& slot = GetRendererScene().GetSlot(m_SceneHandle);
    slot.lodManagerIndex = 0;
    slot.lodGroupIndex = 0;
    slot.lodMask = 0;
}

void UpdateAllRenderers()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->SyncJobs();
    Renderer::UpdateAllPendingRenderers();
}

void Renderer::UpdateAllPendingRenderers()
{
    List<Renderer>& list = PendingUpdates();
    // The end of this walk is where the list ends now: renderers linked
    // again during their own update go to the front and wait for the next
    // walk.
    ListNode<Renderer>* node = list.Begin();
    while (node != list.End())
    {
        ListNode<Renderer>* next = node->GetNext();
        Renderer* renderer = node->GetOwner();
        node->RemoveFromList();
        renderer->UpdateRenderer();
        node = next;
    }
}

void Renderer::MarkSceneDataDirty()
{
    m_BoundsDirty = true;
    if (IsInScene())
        GetRendererScene().SetBoundsDirty(m_SceneHandle);
}

void Renderer::ReleaseCustomProperties()
{
    if (m_CustomProperties != nullptr)
        QuarnDelete(m_CustomProperties, GetMemoryLabel());
    m_CustomProperties = nullptr;
}

MaterialPropertyBlock& Renderer::GetOrCreateCustomProperties()
{
    if (m_CustomProperties == nullptr)
        m_CustomProperties = QuarnNew<MaterialPropertyBlock>(GetMemoryLabel(), GetMemoryLabel());
    return *m_CustomProperties;
}

void Renderer::SetPendingUpdate(bool pending)
{
    if (!pending)
        m_PendingUpdateNode.RemoveFromList();
    else if (!m_PendingUpdateNode.IsInList())
        m_PendingUpdateNode.InsertBefore(*PendingUpdates().Begin());
}

void Renderer::GetPendingRenderers(dynamic_array<Renderer*>& out)
{
    List<Renderer>& list = PendingUpdates();
    for (ListNode<Renderer>* node = list.Begin(); node != list.End(); node = node->GetNext())
        out.push_back(node->GetOwner());
}

void Renderer::SetTransformDirty()
{
    m_TransformDirty = true;
    MarkSceneDataDirty();
}

Transform* Renderer::GetTransformForRendering() const
{
    if (!m_SubsetIndices.empty())
    {
        Transform* root = m_StaticBatchRoot.DereferenceChecked();
        return root != nullptr ? root : s_IdentityTransform;
    }
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
}

void Renderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (m_BoundsDirty)
        UpdateLocalAABB();
    TransformAABB(m_LocalAABB, m_WorldMatrix, m_WorldAABB);
}

void Renderer::UpdateWorldMatrix(Transform* transform)
{
    if (transform != nullptr)
    {
        m_TransformType = transform->ComputeLocalToWorldMatrix(m_WorldMatrix);
        return;
    }
    m_WorldMatrix.SetIdentity();
    m_TransformType = 0;
}

Quarn::Material* Renderer::GetAndInstantiateMaterial(int index, int flags)
{
    Quarn::Material* shared = index >= 0 && index < GetMaterialCount() ? m_Materials[size_t(index)].DereferenceChecked() : nullptr;
    Quarn::Material* instance = Quarn::Material::GetInstantiatedMaterial(shared, this, flags);
    if (instance != nullptr && instance != shared)
    {
        SetMaterialCount(std::max(GetMaterialCount(), index + 1));
        SetMaterialID(index, instance->GetInstanceID());
    }
    return instance;
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(Renderer)

uint32_t Renderer::ComputeSortingKey(int16_t layerValue, int16_t order)
{
    const uint32_t high = (uint32_t(uint16_t(layerValue)) << 16) ^ 0x80000000u;
    const uint32_t low = uint16_t(int32_t(order) + 0x8000);
    return high | low;
}

void Renderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    if ((loadMode & 0x1) == 0)
        UpdateSceneRegistration(m_IsRenderable);
    if ((loadMode & (0x1 | 0x4 | 0x8)) != 0)
    {
        int value = 0;
        Object* manager = GetManagerTable().managers[kTagManagerSlot];
        if (m_SortingLayerID != 0 && manager != nullptr && manager->IsDerivedFromClassID(ClassID::TagManager))
            value = static_cast<TagManager*>(manager)->SortingLayerUniqueIDToValue(uint32_t(m_SortingLayerID));
        m_SortingLayerValue = int16_t(value);
    }
    const Quarn::GameObject* gameObject = GetGameObjectPtr();
    SetPendingUpdate(gameObject != nullptr && gameObject->IsActiveInHierarchy());
    m_SortingKey = ComputeSortingKey(m_SortingLayerValue, m_SortingOrder);
}

void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    FixSubsetIndexCount();
}

void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count));
    FixSubsetIndexCount();
    MarkSceneDataDirty();
}

void Renderer::FixSubsetIndexCount()
{
    if (m_SubsetIndices.empty() || m_SubsetIndices.size() == m_Materials.size())
        return;
    const size_t old = m_SubsetIndices.size();
    m_SubsetIndices.resize_initialized(m_Materials.size());
    for (size_t i = old; i < m_SubsetIndices.size(); ++i)
        m_SubsetIndices[i] = uint32_t(i);
    MarkSceneDataDirty();
}

void Renderer::SetSubsetIndex(int index, int subMesh)
{
    if (m_SubsetIndices.empty())
    {
        m_SubsetIndices.resize_initialized(m_Materials.size());
        for (size_t i = 0; i < m_SubsetIndices.size(); ++i)
            m_SubsetIndices[i] = uint32_t(i);
    }
    if (index >= 0 && size_t(index) < m_SubsetIndices.size())
        m_SubsetIndices[size_t(index)] = uint32_t(subMesh);
    MarkSceneDataDirty();
}

void Renderer::ClearSubsetIndices()
{
    m_SubsetIndices.clear_dealloc();
    MarkSceneDataDirty();
}

void Renderer::SetLightmapIndex(int value, int which)
{
    uint16_t stored = 0xFFFF;
    if (value >= 0 && value <= 0xFFFF)
        stored = uint16_t(value);
    else if (value != -1)
        ReportError(LogModeError, __LINE__, "Lightmap index must be less than %d", 65535);
    (which == 0 ? m_LightmapIndex : m_LightmapIndexDynamic) = stored;
}
