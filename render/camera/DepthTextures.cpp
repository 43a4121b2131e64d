// Drawing the scene into a camera's depth texture (shadow-caster passes) and
// depth-normals texture (a replacement shader chosen by tag).
#include "render/camera/DepthTextures.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderManager.h"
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
            Quarn::Material* material = renderer->GetMaterial(i).Dereference();
            if (material == nullptr || material->GetActualRenderQueue() > 2500)
                continue;
            Shader* materialShader = material->GetShader();
            const int subShader = Shader::GetSubShaderIndexForReplacement(
                materialShader, replacement, replacementTag,
                replacementTag >= 0 ? material->GetTag(replacementTag) : -1);
            if (subShader < 0)
                continue;
            Shader* drawn = replacement != nullptr ? replacement : materialShader;
            int passIndex = -1;
            if (drawn == nullptr || drawn->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
            DepthDrawItem item;
            item.sortKey = MakeDepthDrawSortKey(subShader, renderer->GetStaticBatchIndex(), depth,
                                                material->GetInstanceID());
            item.subShaderIndex = subShader;
            item.material = material;
            item.node = &node;
            item.shader = drawn;
            item.materialIndex = i;
            item.sortingKey = renderer->GetSortingKey();
            item.distanceSortingOrder = 0;
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(),
              [](const DepthDrawItem& a, const DepthDrawItem& b) { return a.sortKey < b.sortKey; });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(*worldToCamera);
    static const int shadowBias = LookupBuiltinVector("quarn_LightShadowBias");
    if (shadowBias >= 0)
        device.GetBuiltinParamValues().SetVectorParam(shadowBias, Vector4f(0, 0, 0, 0));
    // The shadow keywords of the depth pass are those of a directional light
    // with hard shadows; until shadow keywords are selected by light type,
    // the pass draws with the shadows-off keyword.
    ResetShadowKeywords(parameters);

    BatchRenderer batch(&parameters);
    bool havePrevious = false;
    float previousFade = 0.0f;
    const Quarn::Material* previousMaterial = nullptr;
    const Shader* previousShader = nullptr;
    int previousSubShader = -1;
    int32_t previousHash = 0;
    const ChannelAssigns* channels = nullptr;
    for (const DepthDrawItem& item : items)
    {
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

void RenderReplacementFromNodes(const RenderNode* nodes, size_t nodeCount, Shader* replacement, const char* tagName,
                                GlobalShaderProperties& parameters)
{
    const Matrix4x4f* worldToCamera = CurrentWorldToCamera();
    if (worldToCamera == nullptr || replacement == nullptr || replacement->GetParsedForm() == nullptr)
        return;
    const int tag = tagName != nullptr && tagName[0] != '\0' ? ShaderTagNameToID(tagName) : -1;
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
            Quarn::Material* material = renderer->GetMaterial(i).Dereference();
            if (material == nullptr)
                material = Quarn::Material::GetDefaultMaterial();
            if (material == nullptr)
                continue;
            const int subShader = Shader::GetSubShaderIndexForReplacement(
                material->GetShader(), replacement, tag, tag >= 0 ? material->GetTag(tag) : -1);
            if (subShader < 0)
                continue;
            DepthDrawItem item;
            item.sortKey = MakeDepthDrawSortKey(subShader, renderer->GetStaticBatchIndex(), depth,
                                                material->GetInstanceID());
            item.subShaderIndex = subShader;
            item.material = material;
            item.node = &node;
            item.shader = replacement;
            item.materialIndex = i;
            item.sortingKey = renderer->GetSortingKey();
            item.distanceSortingOrder = renderer->GetCustomSortingOrder();
            items.push_back(item);
        }
    }
    std::sort(items.begin(), items.end(), [](const DepthDrawItem& a, const DepthDrawItem& b) {
        if (a.sortingKey != b.sortingKey)
            return a.sortingKey < b.sortingKey;
        if (a.sortKey != b.sortKey)
            return a.sortKey < b.sortKey;
        return a.distanceSortingOrder > b.distanceSortingOrder;
    });

    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(*worldToCamera);
    for (const DepthDrawItem& item : items)
    {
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
