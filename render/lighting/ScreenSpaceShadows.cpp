// Collecting a directional light's shadows into a screen-space texture.
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/Light.h"
#include "render/lighting/Shadows.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/ObjectRegistry.h"

namespace
{
// Made on first use and kept for the life of the program; held by instance
// ID, so that a material destroyed with every object (as at clean-up) is
// made anew rather than used after it is gone.
int s_CollectorMaterialID = 0;

// Resolves the stored ID on each call and builds the material when nothing comes back, either
// because the ID is still 0 or because the object is gone. Without a script mapper a null shader
// is passed on to CreateMaterial. A null result leaves the ID at 0, so the next call tries again.
Quarn::Material* GetCollectorMaterial()
{
    Quarn::Material* material =
        s_CollectorMaterialID != 0 ? PPtr<Quarn::Material>(s_CollectorMaterialID).Dereference() : nullptr;
    if (material == nullptr)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-PrePassCollectShadows") : nullptr;
        material = Quarn::Material::CreateMaterial(shader, 61);
        s_CollectorMaterialID = material != nullptr ? material->GetInstanceID() : 0;
    }
    return material;
}
} // namespace

// Resolves the ID itself instead of calling GetCollectorMaterial, which would create a material
// just to destroy it. Clearing the ID makes the next collection build a new one.
void CleanupScreenSpaceShadows()
{
    Quarn::Material* material =
        s_CollectorMaterialID != 0 ? PPtr<Quarn::Material>(s_CollectorMaterialID).Dereference() : nullptr;
    if (material != nullptr)
        DestroySingleObject(material);
    s_CollectorMaterialID = 0;
}

int ChooseScreenShadowCollectorSubShader(const Shader& collector, int shadowType)
{
    // Subshader 0 is the fallback: it is used unless the type is 2, soft shadows are enabled and
    // the shader level is at least 30.
    if (shadowType != 2 || !GetSoftShadowsEnabled() || GetGraphicsCaps().shaderCapsLevel < 30)
        return 0;
    const int found =
        collector.FindSubShaderWithTagValue(ShaderTagNameToID("ShadowmapFilter"), ShaderTagNameToID("PCF_5x5"));
    // A negative search result must not reach SetPass as an index, so anything below 1 becomes 0.
    return found >= 1 ? found : 0;
}

// The returned texture comes from the temporary buffer pool and is not released here. Without a
// material the quad is skipped, but the texture is still cleared and returned, and the command
// buffers of both events still run. When the camera is not in stereo, shadowMap goes back to the
// pool before the texture is returned, so the caller must not use it afterwards.
RenderTexture* CollectScreenSpaceShadows(const Camera& camera, const Light& light, RenderTexture* shadowMap,
                                         int shadowType, GlobalShaderProperties& state)
{
    Quarn::Material* material = GetCollectorMaterial();
    SetShadowKeywords(state, kLightDirectional, shadowType, false, false);

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* screen = pool.GetTempBuffer(-1, -1, RenderTexture::kDepthNone, 0, 0, RenderBufferManager::kRWDefault, 1);
    if (screen == nullptr)
        return nullptr;
    screen->SetName("Screenspace ShadowMap");
    GfxDevice& device = GetGfxDevice();
    RenderTexture::SetActive(screen, 0, -1);
    device.Clear(kGfxClearColor, ColorRGBAf(1, 0, 1, 0), 1.0f, 0);
    LoadFullScreenOrthoMatrix(false, device, -1.0f, 100.0f);
    static const FastPropertyName shadowMapName(FastPropertyName::GetOrRegisterIndex("_ShadowMapTexture"));
    Light& events = const_cast<Light&>(light);
    // Set before SetPass, which applies the material's properties for the quad.
    if (material != nullptr)
        material->SetTexture(shadowMapName, shadowMap);
    ExecuteCommandBuffersForEvent(events.GetCommandBuffers(), 2, state);

    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    const int subShader = shader != nullptr ? ChooseScreenShadowCollectorSubShader(*shader, shadowType) : 0;
    const ChannelAssigns* channels = material != nullptr ? material->SetPass(0, state, subShader) : nullptr;
    if (channels != nullptr)
    {
        // Each corner carries the view ray to the far plane in the camera's
        // own axes (x right, y up, z forward), from which the collector
        // rebuilds the pixel's position with the depth texture.
        const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
        const float far = camera.GetProjectionFar();
        static const float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        device.ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& corner : kCorners)
        {
            const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far));
            Vector3f view = worldToCamera.MultiplyPoint3(world);
            // Camera space looks down negative z, so a corner 1000 units ahead arrives as z =
            // -1000 and is passed on as +1000.
            view.z = -view.z;
            device.ImmediateTexCoord(0, corner[0], corner[1], 0.0f);
            device.ImmediateNormal(view.x, view.y, view.z);
            device.ImmediateVertex(corner[0], corner[1], 0.1f);
        }
        device.ImmediateEnd();
    }
    if (!camera.GetStereoEnabled())
        pool.ReleaseTempBuffer(shadowMap);
    // Replaces the keywords set for the collector pass, so it has to come after the quad and
    // before the event 3 buffers.
    SetShadowKeywords(state, kLightDirectional, shadowType, true, GetSoftShadowsEnabled());
    ExecuteCommandBuffersForEvent(events.GetCommandBuffers(), 3, state);
    return screen;
}
