#pragma once
// Draws the loaded particle renderers of a fuzz input into a recording
// device for a current camera: their stored settings drive the quads, the
// meshes, the sheets and the bounds. A device and a render manager are made
// for the call when none exist, and removed afterwards. Answers the number
// of chunks drawn (counted only on a device made here).
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "particles/ParticleRenderer.h"
#include "particles/ParticleSystemRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/mesh/Renderer.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <vector>

inline int DrawLoadedParticleRenderers(const std::vector<int>& instanceIDs)
{
    RecordingGfxDevice* device = nullptr;
    if (!IsGfxDevice())
    {
        device = RecordingGfxDevice::Create();
        SetGfxDevice(device);
    }
    const bool ownManager = GetRenderManagerPtr() == nullptr;
    if (ownManager)
        CreateRenderManager();
    GetRenderManager().SetWindowRect(Rectf{0, 0, 64, 48});
    Camera* camera = static_cast<Camera*>(ProduceObject(ClassID::Camera, 0, kMemBaseObject, kCreateObjectDefault));
    Matrix4x4f view;
    view.SetIdentity();
    view.Get(2, 3) = -10.0f;
    camera->SetWorldToCameraMatrix(view);
    GetRenderManager().SetCurrentCamera(camera);
    GetGfxDevice().SetViewMatrix(view);
    ChannelAssigns channels;
    for (int channel : {0, 1, 2, 3, 4, 7})
        channels.Bind(channel, channel);

    Renderer::UpdateAllPendingRenderers();
    std::vector<BatchInstance> batch;
    for (int instanceID : instanceIDs)
    {
        Object* object = FindObjectInInstanceIDMap(instanceID);
        if (object == nullptr || !object->IsDerivedFromClassID(ClassID::Renderer))
            continue;
        Renderer& renderer = *static_cast<Renderer*>(object);
        if (object->GetClassID() == ClassID::ParticleRenderer || object->GetClassID() == ClassID::ParticleSystemRenderer)
        {
            renderer.MarkSceneDataDirty();
            renderer.GetWorldAABB();
            renderer.Render(0, channels);
        }
        if (object->GetClassID() == ClassID::ParticleSystemRenderer && renderer.CanDynamicBatch())
        {
            BatchInstance entry;
            entry.renderer = &renderer;
            batch.push_back(entry);
        }
    }
    if (!batch.empty())
        ParticleSystemRenderer::RenderBatch(batch.data(), int(batch.size()), channels);

    int draws = 0;
    if (device != nullptr && device->lastDynamicVBO != nullptr)
        for (const std::string& call : device->lastDynamicVBO->calls)
            draws += call == "DrawChunk" ? 1 : 0;
    GetRenderManager().SetCurrentCamera(nullptr);
    DestroySingleObject(camera);
    if (ownManager)
        DestroyRenderManager();
    if (device != nullptr)
    {
        DestroyMeshVertexFormatManager();
        SetGfxDevice(nullptr);
        device->DeleteDevice();
    }
    return draws;
}
