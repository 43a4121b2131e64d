#include "render/camera/RenderManager.h"
#include "render/lighting/ReflectionProbes.h"
#include "core/memory/MemoryMacros.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/RendererScene.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scripting/MonoBehaviour.h"
#include <algorithm>

namespace
{
RenderManager* gRenderManager = nullptr;
}

RenderManager::RenderManager()
    : m_OnscreenCameras(CameraList::allocator_type(kMemRenderer))
    , m_OffscreenCameras(CameraList::allocator_type(kMemRenderer))
    , m_CamerasToAdd(CameraList::allocator_type(kMemRenderer))
    , m_CamerasToRemove(CameraList::allocator_type(kMemRenderer))
    , m_WalkedCameras(CameraList::allocator_type(kMemRenderer))
    , m_WindowRect(0.0f, 0.0f, 128.0f, 128.0f)
    , m_Renderables(Renderables::key_compare(), Renderables::allocator_type(kMemRenderer))
{
    m_CurrentViewport.width = 128;
    m_CurrentViewport.height = 128;
}

Camera* RenderManager::GetCurrentCamera() const { return m_CurrentCamera.Dereference(); }
void RenderManager::SetCurrentCamera(Camera* camera) { m_CurrentCamera = PPtr<Camera>(camera); }

void RenderManager::EraseAll(CameraList& list, int instanceID)
{
    list.erase(std::remove_if(list.begin(), list.end(),
                              [instanceID](const PPtr<Camera>& entry) { return entry.GetInstanceID() == instanceID; }),
               list.end());
}

void RenderManager::InsertByDepth(CameraList& list, Camera* camera)
{
    const float depth = camera->GetDepth();
    CameraList::iterator it = list.begin();
    for (; it != list.end(); ++it)
    {
        // Entries that no longer resolve are passed over.
        Camera* other = it->Dereference();
        if (other != nullptr && other->GetDepth() > depth)
            break;
    }
    list.insert(it, PPtr<Camera>(camera));
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int id = camera->GetInstanceID();
    if (m_InsideRenderLoop)
    {
        EraseAll(m_CamerasToRemove, id);
        m_CamerasToAdd.push_back(PPtr<Camera>(camera));
        return;
    }
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    EraseAll(m_OnscreenCameras, id);
    EraseAll(m_OffscreenCameras, id);
    InsertByDepth(camera->GetTargetTexture() != nullptr ? m_OffscreenCameras : m_OnscreenCameras, camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera != nullptr)
        RemoveCameraByID(camera->GetInstanceID());
}

void RenderManager::RemoveCameraByID(int id)
{
    EraseAll(m_CamerasToAdd, id);
    EraseAll(m_CamerasToRemove, id);
    if (m_InsideRenderLoop)
        m_CamerasToRemove.push_back(PPtr<Camera>(id));
    else
    {
        EraseAll(m_OnscreenCameras, id);
        EraseAll(m_OffscreenCameras, id);
    }
    // The current camera passes to the first on-screen camera; while the
    // removal is queued the camera itself may still head that list, and is
    // passed over.
    if (m_CurrentCamera.GetInstanceID() == id)
    {
        m_CurrentCamera = PPtr<Camera>();
        for (const PPtr<Camera>& entry : m_OnscreenCameras)
            if (entry.GetInstanceID() != id)
            {
                m_CurrentCamera = entry;
                break;
            }
    }
}

void RenderManager::ApplyPendingCameraChanges()
{
    // Applying a change never queues another (the render flag is clear), but
    // the queues are taken first so the walk does not see its own edits.
    // Removals go by instance ID: a camera destroyed since it was queued no
    // longer resolves and must leave the lists all the same.
    CameraList removals(m_CamerasToRemove);
    m_CamerasToRemove.clear();
    for (const PPtr<Camera>& entry : removals)
        RemoveCameraByID(entry.GetInstanceID());
    CameraList additions(m_CamerasToAdd);
    m_CamerasToAdd.clear();
    for (const PPtr<Camera>& entry : additions)
        if (Camera* camera = entry.Dereference())
            AddCamera(camera);
}

void RenderManager::SetWindowRect(const Rectf& rect)
{
    m_WindowRect = rect;
    // A copy: a camera told about the change may not edit the list we walk.
    const CameraList cameras(m_OnscreenCameras);
    for (const PPtr<Camera>& entry : cameras)
        if (Camera* camera = entry.Dereference())
            camera->WindowSizeHasChanged();
}

namespace
{
// One camera's cull and render with fresh cull results; a script's
// "OnPreCull" may disable the camera, which is then culled but not drawn.
void CullAndRenderCamera(Camera& camera)
{
    if (camera.GetEnabled() && camera.GetStereoEnabled())
    {
        camera.RenderStereo(Camera::kRenderFlagSetRenderTarget);
        return;
    }
    CullResults results;
    if (camera.GetEnabled())
        camera.Cull(results);
    if (camera.GetEnabled())
        camera.Render(results, GetGlobalShaderProperties(), Camera::kRenderFlagSetRenderTarget);
}
} // namespace

template <class Step>
void RenderManager::WalkCameras(const CameraList& cameras, Step step)
{
    if (m_WalkingKeptList)
    {
        const CameraList copy(cameras);
        for (const PPtr<Camera>& entry : copy)
            step(entry);
        return;
    }
    m_WalkingKeptList = true;
    m_WalkedCameras.assign(cameras.begin(), cameras.end());
    for (const PPtr<Camera>& entry : m_WalkedCameras)
        step(entry);
    m_WalkedCameras.clear();
    m_WalkingKeptList = false;
}

void RenderManager::RenderOffscreenCameras()
{
    m_InsideRenderLoop = true;
    const RenderViewport savedViewport = m_CurrentViewport;
    WalkCameras(m_OffscreenCameras, [this](const PPtr<Camera>& entry) {
        Camera* camera = entry.Dereference();
        if (camera == nullptr)
            return;
        m_CurrentCamera = entry;
        CullAndRenderCamera(*camera);
    });
    // The probes render after the off-screen cameras, through their own
    // hidden camera.
    if (ReflectionProbes* probes = GetReflectionProbesPtr())
        probes->Update();
    m_CurrentViewport = savedViewport;
    m_InsideRenderLoop = false;
    ApplyPendingCameraChanges();
}

void RenderManager::RenderCameras(int flags)
{
    (void)flags;
    m_InsideRenderLoop = true;
    WalkCameras(m_OnscreenCameras, [this](const PPtr<Camera>& entry) {
        Camera* camera = entry.Dereference();
        if (camera != nullptr && camera->GetTargetDisplay() != 0)
            return;
        RendererScene* scene = GetRendererScenePtr();
        if (scene != nullptr)
            scene->BeginCameraRender();
        m_CurrentCamera = camera != nullptr ? entry : PPtr<Camera>();
        if (camera != nullptr)
            CullAndRenderCamera(*camera);
        if (scene != nullptr)
            scene->EndCameraRender();
    });
    m_InsideRenderLoop = false;
    ApplyPendingCameraChanges();
}

void RenderManager::AddRenderable(Renderable* renderable, int queue)
{
    // A multimap inserts after the entries of an equal key.
    m_Renderables.insert(Renderables::value_type(queue, renderable));
}

void RenderManager::RemoveRenderable(Renderable* renderable)
{
    for (Renderables::iterator it = m_Renderables.begin(); it != m_Renderables.end();)
        it = it->second == renderable ? m_Renderables.erase(it) : std::next(it);
}

void RenderManager::AddOnRenderObject(ListNode<MonoBehaviour>& node)
{
    node.RemoveFromList();
    node.InsertBefore(*m_OnRenderObjects.Begin());
}

void RenderManager::InvokeOnRenderObject()
{
    if (m_OnRenderObjects.IsEmpty())
        return;
    // A marker walks the list just ahead of the behaviour being called, so a
    // behaviour that leaves the list (or removes others) does not break the
    // walk. Markers (of nested walks too) have no owner.
    ListNode<MonoBehaviour> marker(nullptr);
    marker.InsertBefore(*m_OnRenderObjects.Begin());
    while (marker.GetNext() != m_OnRenderObjects.End())
    {
        ListNode<MonoBehaviour>* node = marker.GetNext();
        marker.RemoveFromList();
        marker.InsertBefore(*node->GetNext());
        if (MonoBehaviour* behaviour = node->GetOwner())
            behaviour->RenderObject();
    }
    marker.RemoveFromList();
}

RenderManager& GetRenderManager() { return *gRenderManager; }
RenderManager* GetRenderManagerPtr() { return gRenderManager; }

void CreateRenderManager()
{
    if (gRenderManager == nullptr)
        gRenderManager = QuarnNew<RenderManager>(kMemRenderer);
}

void DestroyRenderManager()
{
    QuarnDelete(gRenderManager, kMemRenderer);
    gRenderManager = nullptr;
}
