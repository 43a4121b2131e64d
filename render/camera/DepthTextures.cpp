// Drawing the scene into a camera's depth texture (shadow-caster passes) and
// depth-normals texture (a replacement shader chosen by tag).
#include "render/camera/DepthTextures.h"
#include "render/lighting/Shadows.h"
#include "render/lighting/Light.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/ScriptMapper.h"
#include "render/lighting/ObjectLighting.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include <algorithm>
#include <cstring>

namespace
{
uint32_t FloatBits(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

float ViewDepth(const Matrix4x4f& worldToCamera, const RenderNode& node)
{
    const Vector3f c = node.worldAABB.m_Center;
    return worldToCamera.Get(2, 0) * c.x + worldToCamera.Get(2, 1) * c.y + worldToCamera.Get(2, 2) * c.z +
           worldToCamera.Get(2, 3);
}

const Matrix4x4f* CurrentWorldToCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    return camera != nullptr ? &camera->GetWorldToCameraMatrix() : nullptr;
}

int32_t PropertyBlockHash(const BaseRenderer* renderer)
{
    const MaterialPropertyBlock* block = renderer != nullptr ? renderer->GetCustomProperties() : nullptr;
    return block != nullptr ? int32_t(block->GetHash()) : 0;
}

// Level-of-detail fades compared as the draw-state keys compare them.
bool SameFade(float a, float b)
{
    DrawStateKey x, y;
    x.lodFade = a;
    y.lodFade = b;
    return x == y;
}
} // namespace

uint32_t MakeDepthDrawSortKey(int subShaderIndex, int rendererOrderKey, float depth, int materialInstanceID)
{
    return (uint32_t(subShaderIndex & 0x1F) << 27) | (uint32_t(rendererOrderKey & 0xFF) << 19) |
           (((FloatBits(depth) >> 22) & 0x3FF) << 9) | (((uint32_t(materialInstanceID) >> 1) & 0x1F) << 4);
}

namespace
{
// What an item is made from: a visible node or a render object.
struct DepthItemSource
{
    const RenderNode* node;
    int materialIndex;
    float depth;
    int rendererOrderKey;
    uint32_t sortingKey;
    uint16_t distanceSortingOrder;
};

// An item of the depth pass when the material draws into it: opaque, a
// subshader for the replacement (if any) and a shadow-caster pass in it.
bool MakeDepthItem(const DepthItemSource& source, Shader* replacement, int replacementTag, DepthDrawItem& item)
{
    Quarn::Material* material = source.node->renderer->GetMaterial(source.materialIndex).Dereference();
    if (material == nullptr || material->GetActualRenderQueue() > 2500)
        return false;
    Shader* materialShader = material->GetShader();
    const int subShader = Shader::GetSubShaderIndexForReplacement(
        materialShader, replacement, replacementTag, replacementTag >= 0 ? material->GetTag(replacementTag) : -1);
    if (subShader < 0)
        return false;
    Shader* drawn = replacement != nullptr ? replacement : materialShader;
    int passIndex = -1;
    if (drawn == nullptr || drawn->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
        return false;
    item.sortKey = MakeDepthDrawSortKey(subShader, source.rendererOrderKey, source.depth, material->GetInstanceID());
    item.subShaderIndex = subShader;
    item.material = material;
    item.node = source.node;
    item.shader = drawn;
    item.materialIndex = source.materialIndex;
    item.sortingKey = source.sortingKey;
    item.distanceSortingOrder = 0;
    return true;
}

// An item of a replacement pass when the replacement shader has a subshader
// for the material's tag value; an empty slot draws the default material.
bool MakeReplacementItem(const DepthItemSource& source, Shader* replacement, int tag, DepthDrawItem& item)
{
    Quarn::Material* material = source.node->renderer->GetMaterial(source.materialIndex).Dereference();
    if (material == nullptr)
        material = Quarn::Material::GetDefaultMaterial();
    if (material == nullptr)
        return false;
    const int subShader = Shader::GetSubShaderIndexForReplacement(material->GetShader(), replacement, tag,
                                                                  tag >= 0 ? material->GetTag(tag) : -1);
    if (subShader < 0)
        return false;
    item.sortKey = MakeDepthDrawSortKey(subShader, source.rendererOrderKey, source.depth, material->GetInstanceID());
    item.subShaderIndex = subShader;
    item.material = material;
    item.node = source.node;
    item.shader = replacement;
    item.materialIndex = source.materialIndex;
    item.sortingKey = source.sortingKey;
    item.distanceSortingOrder = source.distanceSortingOrder;
    return true;
}

// Items equal in every key keep their list order, so that the drawing does
// not depend on the sort's stability.
void SortDepthItems(dynamic_array<DepthDrawItem>& items, dynamic_array<uint32_t>& order)
{
    order.resize_uninitialized(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&items](uint32_t a, uint32_t b) {
        if (items[a].sortKey != items[b].sortKey)
            return items[a].sortKey < items[b].sortKey;
        return a < b;
    });
}

void SortReplacementItems(dynamic_array<DepthDrawItem>& items, dynamic_array<uint32_t>& order)
{
    order.resize_uninitialized(items.size());
    for (size_t i = 0; i < items.size(); ++i)
        order[i] = uint32_t(i);
    std::sort(order.begin(), order.end(), [&items](uint32_t ia, uint32_t ib) {
        const DepthDrawItem& a = items[ia];
        const DepthDrawItem& b = items[ib];
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        if (a.distanceSortingOrder != b.distanceSortingOrder)
            return a.distanceSortingOrder > b.distanceSortingOrder;
        return ia < ib;
    });
}

void DrawDepthItems(dynamic_array<DepthDrawItem>& items, const Matrix4x4f& worldToCamera,
                    GlobalShaderProperties& parameters)
{
    dynamic_array<uint32_t> order(kMemTempAlloc);
    SortDepthItems(items, order);

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    static const int shadowBias = LookupBuiltinVector("quarn_LightShadowBias");
    if (shadowBias >= 0)
        device.GetBuiltinParamValues().SetVectorParam(shadowBias, Vector4f(0, 0, 0, 0));
    // The shadow keywords of the depth pass are those of a directional light
    // with hard shadows.
    SetShadowKeywords(parameters, kLightDirectional, 1, false, false);

    BatchRenderer batch(&parameters);
    bool havePrevious = false;
    float previousFade = 0.0f;
    const Quarn::Material* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    int previousSubShader = -1;
    int32_t previousHash = 0;
    const ChannelAssigns* channels = nullptr;
    for (uint32_t index : order)
    {
        const DepthDrawItem& item = items[index];
        BaseRenderer* renderer = item.node->renderer;
        const int32_t hash = PropertyBlockHash(renderer);
        if (!havePrevious || !SameFade(previousFade, item.node->lodFade) || previousMaterial != item.material ||
            previousShader != item.shader || previousSubShader != item.subShaderIndex || previousHash != hash)
        {
            batch.Flush();
            havePrevious = true;
            previousFade = item.node->lodFade;
            previousMaterial = item.material;
            previousShader = item.shader;
            previousSubShader = item.subShaderIndex;
            previousHash = hash;
            SetupObjectLODFade(device, parameters, item.node->lodFade);
            channels = item.material->SetShadowCasterPassWithShader(item.shader, parameters, item.subShaderIndex);
        }
        if (channels != nullptr)
            batch.Add(renderer, *item.node, renderer->GetSubsetIndex(item.materialIndex), channels);
    }
    batch.Flush();
}

void DrawReplacementItems(dynamic_array<DepthDrawItem>& items, Shader* replacement, const Matrix4x4f& worldToCamera,
                          GlobalShaderProperties& parameters)
{
    dynamic_array<uint32_t> order(kMemTempAlloc);
    SortReplacementItems(items, order);

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(worldToCamera);
    for (uint32_t index : order)
    {
        const DepthDrawItem& item = items[index];
        SetupObjectLODFade(device, parameters, item.node->lodFade);
        const int passCount = replacement->GetParsedForm()->GetSubShader(item.subShaderIndex).GetValidPassCount();
        for (int pass = 0; pass < passCount; ++pass)
        {
            const ChannelAssigns* channels =
                item.material->SetPassWithShader(pass, replacement, parameters, item.subShaderIndex);
            if (channels == nullptr)
                continue;
            ApplyWorldMatrixAndType(device, item.node->worldMatrix, item.node->transformType);
            item.node->renderer->Render(item.node->renderer->GetSubsetIndex(item.materialIndex), *channels);
        }
    }
}

int ReplacementTagID(const char* tagName)
{
    return tagName != nullptr && tagName[0] != '\0' ? ShaderTagNameToID(tagName) : -1;
}

DepthItemSource SourceOf(const RenderNode& node, int materialIndex, float depth)
{
    const BaseRenderer& renderer = *node.renderer;
    return DepthItemSource{&node,
                           materialIndex,
                           depth,
                           renderer.GetStaticBatchIndex(),
                           renderer.GetSortingKey(),
                           renderer.GetCustomSortingOrder()};
}

DepthItemSource SourceOf(const RenderObject& object)
{
    return DepthItemSource{object.node,          object.materialIndex, object.sortDistance, object.rendererOrderKey,
                           object.sortingKey,    object.distanceSortingOrder};
}
} // namespace

void RenderDepthTextureFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, int replacementTag,
                                 GlobalShaderProperties& parameters)
{
    const Matrix4x4f* worldToCamera = CurrentWorldToCamera();
    if (worldToCamera == nullptr)
        return;
    dynamic_array<DepthDrawItem> items(kMemTempAlloc);
    items.reserve(nodeCount / 2);
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const RenderNode& node = nodes[n];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr || renderer->GetCastShadows() == 3)
            continue;
        const float depth = ViewDepth(*worldToCamera, node);
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            DepthDrawItem item;
            if (MakeDepthItem(SourceOf(node, i, depth), replacement, replacementTag, item))
                items.push_back(item);
        }
    }
    DrawDepthItems(items, *worldToCamera, parameters);
}

void RenderDepthTextureFromObjects(const RenderObject* objects, size_t objectCount, Shader* replacement,
                                   int replacementTag, GlobalShaderProperties& parameters)
{
    const Matrix4x4f* worldToCamera = CurrentWorldToCamera();
    if (worldToCamera == nullptr)
        return;
    dynamic_array<DepthDrawItem> items(kMemTempAlloc);
    items.reserve(objectCount / 2);
    for (size_t i = 0; i < objectCount; ++i)
    {
        const RenderObject& object = objects[i];
        if (object.node == nullptr || object.node->renderer == nullptr || object.node->renderer->GetCastShadows() == 3)
            continue;
        DepthDrawItem item;
        if (MakeDepthItem(SourceOf(object), replacement, replacementTag, item))
            items.push_back(item);
    }
    DrawDepthItems(items, *worldToCamera, parameters);
}

void RenderReplacementFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, const char* tagName,
                                GlobalShaderProperties& parameters)
{
    const Matrix4x4f* worldToCamera = CurrentWorldToCamera();
    if (worldToCamera == nullptr || replacement == nullptr || replacement->GetParsedForm() == nullptr)
        return;
    const int tag = ReplacementTagID(tagName);
    dynamic_array<DepthDrawItem> items(kMemTempAlloc);
    items.reserve(nodeCount / 4);
    for (size_t n = 0; n < nodeCount; ++n)
    {
        const RenderNode& node = nodes[n];
        BaseRenderer* renderer = node.renderer;
        if (renderer == nullptr)
            continue;
        const float depth = ViewDepth(*worldToCamera, node);
        const int count = renderer->GetMaterialCount();
        for (int i = 0; i < count; ++i)
        {
            DepthDrawItem item;
            if (MakeReplacementItem(SourceOf(node, i, depth), replacement, tag, item))
                items.push_back(item);
        }
    }
    DrawReplacementItems(items, replacement, *worldToCamera, parameters);
}

void RenderReplacementFromObjects(const RenderObject* objects, size_t objectCount, Shader* replacement,
                                  const char* tagName, GlobalShaderProperties& parameters)
{
    const Matrix4x4f* worldToCamera = CurrentWorldToCamera();
    if (worldToCamera == nullptr || replacement == nullptr || replacement->GetParsedForm() == nullptr)
        return;
    const int tag = ReplacementTagID(tagName);
    dynamic_array<DepthDrawItem> items(kMemTempAlloc);
    items.reserve(objectCount / 4);
    for (size_t i = 0; i < objectCount; ++i)
    {
        const RenderObject& object = objects[i];
        if (object.node == nullptr || object.node->renderer == nullptr)
            continue;
        DepthDrawItem item;
        if (MakeReplacementItem(SourceOf(object), replacement, tag, item))
            items.push_back(item);
    }
    DrawReplacementItems(items, replacement, *worldToCamera, parameters);
}

void RenderDepthTexturesAfterDeferred(Camera& camera, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                      const RenderObject* objects, size_t objectCount, Shader* replacement,
                                      int replacementTag, bool bindWhole, bool skipDepth, uint32_t cameraSetupFlags,
                                      GlobalShaderProperties& parameters)
{
    if (depthTexture == nullptr || objectCount == 0)
        return;
    // The depth surface of the camera's current target; an invalid handle
    // binds the back buffer's.
    RenderTexture* target = camera.GetCurrentTargetTexture();
    const RenderSurfaceHandle targetDepth = target != nullptr ? target->GetDepthSurfaceHandle() : RenderSurfaceHandle();
    if (GetGraphicsCaps().hasDepthTextures && !skipDepth && (camera.GetDepthTextureMode() & 1) != 0)
    {
        if (bindWhole)
            RenderTexture::SetActive(depthTexture);
        else
        {
            const RenderSurfaceHandle color = depthTexture->GetColorSurfaceHandle();
            RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthTexture, 0, -1, 0);
        }
        RenderDepthTextureFromObjects(objects, objectCount, replacement, replacementTag, parameters);
        camera.SetupMatrices(parameters, camera.GetRenderMatrices(), cameraSetupFlags);
    }
    if (depthNormalsTexture != nullptr && (camera.GetDepthTextureMode() & 2) != 0)
    {
        ScriptMapper* mapper = GetScriptMapperPtr();
        Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Camera-DepthNormalTexture") : nullptr;
        if (shader == nullptr || !shader->IsSupported())
            return;
        const RenderSurfaceHandle color = depthNormalsTexture->GetColorSurfaceHandle();
        RenderTexture::SetActiveSurfaces(1, &color, targetDepth, depthNormalsTexture, 0, -1, 0);
        RenderReplacementFromObjects(objects, objectCount, shader, "RenderType", parameters);
        camera.SetupMatrices(parameters, camera.GetRenderMatrices(), cameraSetupFlags);
    }
}
