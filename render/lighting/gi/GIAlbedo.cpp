/*
 * Turns a list of renderers into a lightmap-space image of their albedo (mode 0) or emission (mode
 * 1). Both entry points take one path: the Meta passes are drawn into a temporary target, read
 * back, reordered to R, G, B, A, and then either dilated and downsampled or copied out as they
 * are. Alpha carries coverage all the way: the target is cleared to 0, and dilation later treats
 * alpha 0 as a texel to fill. The drawing steps work through shared device state and global shader
 * properties, so they need a graphics device, while the dilation and downsampling steps work on
 * plain byte buffers.
 */
#include "render/lighting/gi/GIAlbedo.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/DynamicArray.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/LightmapSettings.h"
#include "render/lighting/gi/GIChartMap.h"
#include "render/mesh/MeshRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "render/textures/Image.h"
#include "render/textures/TextureFormat.h"
#include "scene/ObjectRegistry.h"
#include <algorithm>
#include <cstring>
#include <utility>

namespace
{
// Registered once during static initialisation, so the indices are ready before the first draw;
// the two control vectors are looked up at each call instead.
const FastPropertyName kOneOverOutputBoost(FastPropertyName::GetOrRegisterIndex("quarn_OneOverOutputBoost"));
const FastPropertyName kMaxOutputValue(FastPropertyName::GetOrRegisterIndex("quarn_MaxOutputValue"));
const FastPropertyName kUseLinearSpace(FastPropertyName::GetOrRegisterIndex("quarn_UseLinearSpace"));

// Four 8-bit channels in A, R, G, B order, as the read-back gives them.
const int kReadbackFormat = kTexFormatARGB32;

// Without GI settings the boost is 1, which leaves the reciprocal sent to the shader neutral.
float GetAlbedoBoost()
{
    const GISettings* settings = GetGISettings();
    return settings != nullptr ? settings->m_AlbedoBoost : 1.0f;
}
} // namespace

// Null materials, missing shaders and shaders without a parsed form all give -1, so callers can
// pass an empty material slot straight in.
int FindMetaPass(const Quarn::Material* material)
{
    const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr || shader->GetParsedForm() == nullptr)
        return -1;
    const Lumaform::SubShader& subShader = shader->GetParsedForm()->GetActiveSubShader();
    // Searched from the end, so the last of several Meta passes wins.
    for (int i = subShader.GetTotalPassCount() - 1; i >= 0; --i)
        if (subShader.GetPass(i)->GetLightMode() == kPassMeta)
            return i;
    return -1;
}

bool PassesGIEmissionFilter(int renderFlags, uint32_t lightmapFlags)
{
    // Flag 4 is tested first because it overrides the other two: lightmap flags 5 give no emission
    // even when real-time emission is asked for.
    if ((lightmapFlags & 4u) != 0)
        return false;
    if ((renderFlags & kGIRenderRealtimeEmission) != 0 && (lightmapFlags & 1u) != 0)
        return true;
    // Each kind needs its own render flag. Lightmap flags 2 with render flags 2 give false; with
    // render flags 6 they give true.
    return (renderFlags & kGIRenderBakedEmission) != 0 && (lightmapFlags & 2u) != 0;
}

// The values go into the global property sheet and stay there after the draw, so they must be set
// again before each draw whose mode may differ.
void SetGIMetaPassProperties(int mode)
{
    Lumaform::PropertySheet& sheet = GetGlobalShaderProperties().GetSheet();
    sheet.SetVector(FastPropertyName(FastPropertyName::GetOrRegisterIndex("quarn_MetaVertexControl")),
                    Vector4f(0, 1, 0, 0));
    // X selects albedo and Y emission; exactly one of them is 1.
    sheet.SetVector(FastPropertyName(FastPropertyName::GetOrRegisterIndex("quarn_MetaFragmentControl")),
                    mode == 0 ? Vector4f(1, 0, 0, 0) : Vector4f(0, 1, 0, 0));
    // Sent as a reciprocal: a boost of 2 becomes 0.5.
    sheet.SetFloat(kOneOverOutputBoost, 1.0f / GetAlbedoBoost());
    sheet.SetFloat(kMaxOutputValue, 0.97f);
    sheet.SetFloat(kUseLinearSpace, GetActiveColorSpace() == 1 ? 1.0f : 0.0f);
}

void DrawGIMetaPass(int flags, const std::vector<GIRendererRecord>& records, int mode)
{
    // Asked for at each draw: the material system makes it once and forgets
    // it at its clean-up, so a pointer kept here would outlive it.
    Quarn::Material* defaultMaterial = Quarn::Material::CreateWithStandardShader();
    const int defaultPass = FindMetaPass(defaultMaterial);
    SetGIMetaPassProperties(mode);
    GfxDevice& device = GetGfxDevice();
    GlobalShaderProperties& globals = GetGlobalShaderProperties();
    std::vector<std::pair<Quarn::Material*, int>> drawList;
    for (const GIRendererRecord& record : records)
    {
        // One list is reused for all records, so it must be emptied before any of the skips below.
        drawList.clear();
        // Records hold instance IDs rather than pointers, so a renderer destroyed since the record
        // was made is not found here and is skipped. The class check is what makes the cast below
        // valid.
        Object* object = FindObjectInInstanceIDMap(record.renderer);
        if (object == nullptr || !object->IsDerivedFromClassID(MeshRenderer::kClassID))
            continue;
        const MeshRenderer& renderer = *static_cast<const MeshRenderer*>(object);
        for (int i = 0; i < renderer.GetMaterialCount(); ++i)
            drawList.emplace_back(renderer.GetMaterial(i).DereferenceChecked(), renderer.GetSubsetIndex(i));
        Mesh* mesh = renderer.GetCachedMesh();
        if (drawList.empty() || mesh == nullptr)
            continue;
        // The record's scale and offset place this renderer's charts in the system's image. The
        // same value goes to the static and, where the built-in exists, the dynamic parameter, so
        // a Meta pass reading either one lands in the same place.
        device.GetBuiltinParamValues().SetVectorParam(kShaderVecLightmapST, record.scaleOffset);
        int dynamicIndex = -1;
        if (FindBuiltinVectorParam("quarn_DynamicLightmapST", &dynamicIndex))
            device.GetBuiltinParamValues().SetVectorParam(dynamicIndex, record.scaleOffset);
        for (const auto& entry : drawList)
        {
            Quarn::Material* material = entry.first;
            int pass = FindMetaPass(material);
            if (pass < 0)
            {
                // The material and its pass index are replaced together, because a pass index
                // means something only within its own shader.
                material = defaultMaterial;
                pass = defaultPass;
            }
            if (material == nullptr || pass < 0)
            {
                PrintConsole("GI: material does not have Meta pass, and could not find default material. Object "
                             "will not be affecting GI.\n");
                continue;
            }
            // The filter sees the material that will really be drawn, so after a fallback the
            // default material's flags decide, not those of the renderer's own material.
            if (mode == 1 && !PassesGIEmissionFilter(flags, material->GetLightmapFlags()))
                continue;
            Shader* shader = material->GetShader();
            const ChannelAssigns* channels =
                shader != nullptr ? material->SetPass(pass, globals, shader->GetActiveSubShaderIndex()) : nullptr;
            if (channels == nullptr)
                continue;
            DrawUtil::DrawMeshRaw(*channels, *mesh, entry.second, renderer.GetInstanceID(),
                                  renderer.GetAdditionalVertexStreams());
        }
    }
}

bool RenderGIMetaPass(int mode, int width, int height, const std::vector<GIRendererRecord>& records, int flags,
                      ImageReference& image)
{
    // The image must already be allocated at exactly this size and in the read-back format, since
    // the channel reordering below assumes four bytes per texel.
    if (width <= 0 || height <= 0 || image.GetImageData() == nullptr || image.GetWidth() != width ||
        image.GetHeight() != height || image.GetFormat() != kReadbackFormat)
        return false;
    GfxDevice& device = GetGfxDevice();
    // A frame is begun only when none is open, and every exit after this point ends only a frame
    // begun here, so a caller's own frame stays open.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    RenderTexture* target = buffers != nullptr ? buffers->GetTempBuffer(width, height, 0, 0, 0, mode == 1 ? 1 : 0, 1)
                                               : nullptr;
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return false;
    }
    RenderTexture::SetActive(target, 0, -1);
    // Alpha 0 marks every texel as uncovered until a draw writes to it; dilation depends on this.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
    // Saved before the replacements below and put back after the read-back, so later drawing sees
    // the caller's matrices.
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    const Matrix4x4f projection = device.GetProjectionMatrix();
    Matrix4x4f ortho;
    // The unit square fills the whole target: in a target 256 wide, x = 0.25 falls on column 64.
    // With view and world set to identity, positions output in lightmap space are not moved any
    // further.
    ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    device.SetProjectionMatrix(ortho);
    device.SetInvertProjectionMatrix(false);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);

    DrawGIMetaPass(flags, records, mode);
    const bool srgb = device.GetSRGBWrite();
    device.SetSRGBWrite(true);
    DrawGIMetaPass(flags, records, mode);
    device.SetSRGBWrite(srgb);

    // Has to happen before the target is released, while it still holds this image.
    const bool readBack = device.ReadbackImage(image, 0, 0, width, height, 0, 0);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    // A, R, G, B to R, G, B, A.
    for (int y = 0; y < height; ++y)
    {
        uint8_t* texel = image.GetRowPtr(y);
        for (int x = 0; x < width; ++x, texel += 4)
        {
            // Alpha is kept aside because the first move overwrites it: bytes 255, 10, 20, 30
            // become 10, 20, 30, 255. Coverage then sits at index 3, where the dilation reads it.
            const uint8_t a = texel[0];
            texel[0] = texel[1];
            texel[1] = texel[2];
            texel[2] = texel[3];
            texel[3] = a;
        }
    }
    RenderTexture::SetActive(nullptr, 0, -1);
    return readBack;
}

namespace
{
// The output must hold width x height x 4 bytes when copied directly, or the downsampled size when
// post-processed. The pass counts and the chart map have no effect without post-processing.
bool RenderAndPostProcess(int mode, int width, int height, const std::vector<GIRendererRecord>& records,
                          uint8_t* output, int downsamplePasses, int dilationPasses, int flags, bool postProcess,
                          const GIChartMap* chartMap)
{
    Image image(width, height, kReadbackFormat);
    if (!RenderGIMetaPass(mode, width, height, records, flags, image))
        return false;
    if (postProcess)
        return PostProcessGIImage(image.GetImageData(), width, height, downsamplePasses, dilationPasses, output,
                                  chartMap);
    // Copying row by row packs the output at width x 4 bytes per row, whatever the image's own row
    // spacing.
    for (int y = 0; y < height; ++y)
        std::memcpy(output + size_t(y) * size_t(width) * 4, image.GetRowPtr(y), size_t(width) * 4);
    return true;
}
} // namespace

bool RenderGIAlbedo(int width, int height, const std::vector<GIRendererRecord>& records, uint8_t* output,
                    int downsamplePasses, int dilationPasses, int flags, bool postProcess, const GIChartMap* chartMap)
{
    // The null renderer counts as no device here, because it draws nothing that could be read
    // back.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() == kGfxRendererNull)
    {
        LogOutput("Error: Global Illumination requires a graphics device to render albedo.", 0, "", __LINE__,
                  LogModeError, 0, 0);
        return false;
    }
    return RenderAndPostProcess(0, width, height, records, output, downsamplePasses, dilationPasses, flags,
                                postProcess, chartMap);
}

bool RenderGIEmission(int width, int height, const std::vector<GIRendererRecord>& records, uint8_t* output,
                      int downsamplePasses, int dilationPasses, int flags, bool postProcess, const GIChartMap* chartMap)
{
    if (!IsGfxDevice())
        return false;
    return RenderAndPostProcess(1, width, height, records, output, downsamplePasses, dilationPasses, flags,
                                postProcess, chartMap);
}

// Source and destination must be different buffers; otherwise texels filled earlier in the scan
// would count as covered neighbours and colour would spread more than one texel per pass.
void DilateGIImage(const uint8_t* source, uint8_t* destination, int width, int height, const GIChartMap* chartMap)
{
    // A map of another size would be indexed past its end: without it every
    // covered neighbour counts.
    const int32_t* charts = chartMap != nullptr && chartMap->values != nullptr && chartMap->width == width &&
                                    chartMap->height == height
                                ? chartMap->values
                                : nullptr;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const size_t t = size_t(y) * size_t(width) + size_t(x);
            if (source[t * 4 + 3] != 0)
            {
                std::memcpy(destination + t * 4, source + t * 4, 4);
                continue;
            }
            float alphaSum = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
            int count = 0;
            for (int ny = std::max(0, y - 1); ny <= std::min(height - 1, y + 1); ++ny)
                for (int nx = std::max(0, x - 1); nx <= std::min(width - 1, x + 1); ++nx)
                {
                    const size_t n = size_t(ny) * size_t(width) + size_t(nx);
                    const uint8_t* texel = source + n * 4;
                    // The centre texel is part of the 3 x 3 loop but drops out here, as its alpha
                    // is 0. Comparing charts keeps colour from bleeding between charts that lie
                    // side by side.
                    if (texel[3] == 0 || (charts != nullptr && charts[n] != charts[t]))
                        continue;
                    const float alpha = float(texel[3]) / 255.0f;
                    alphaSum += alpha;
                    r += float(texel[0]) * alpha / 255.0f;
                    g += float(texel[1]) * alpha / 255.0f;
                    b += float(texel[2]) * alpha / 255.0f;
                    ++count;
                }
            // Avoids dividing by zero. The destination texel keeps what it held, which is why the
            // second buffer in PostProcessGIImage starts as zeros.
            if (count == 0)
                continue;
            uint8_t* out = destination + t * 4;
            // Colour is weighted by alpha, and alpha is the plain mean of the covered neighbours.
            // Reds of 200 at alpha 255 and 100 at alpha 51 give (200 + 20) / 1.2 = 183, with alpha
            // 0.6 x 255 = 153.
            out[0] = uint8_t(r / alphaSum * 255.0f);
            out[1] = uint8_t(g / alphaSum * 255.0f);
            out[2] = uint8_t(b / alphaSum * 255.0f);
            out[3] = uint8_t(alphaSum / float(count) * 255.0f);
        }
}

// Working in place is possible because each result is written at or before the block it comes
// from, so no texel is overwritten before it is read. An odd last row or column is dropped: width
// 5 becomes 2.
void DownsampleGIImage(uint8_t* image, int width, int height)
{
    const int outWidth = width / 2, outHeight = height / 2;
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
        {
            const uint8_t* a = image + (size_t(2 * y) * size_t(width) + size_t(2 * x)) * 4;
            const uint8_t* b = a + size_t(width) * 4;
            uint8_t* out = image + (size_t(y) * size_t(outWidth) + size_t(x)) * 4;
            // The sum is taken in unsigned int so four bytes cannot overflow, and the shift rounds
            // down: 10, 20, 30 and 41 give 101 >> 2 = 25. Colour is not weighted by alpha, so
            // uncovered texels pull the average towards their own value.
            for (int c = 0; c < 4; ++c)
                out[c] = uint8_t((unsigned(a[c]) + a[c + 4] + b[c] + b[c + 4]) >> 2);
        }
}

// Dilation comes first for two reasons: the chart map matches only the full-size image, and filled
// border texels keep the background out of the 2 x 2 averages.
bool PostProcessGIImage(const uint8_t* image, int width, int height, int downsamplePasses, int dilationPasses,
                        uint8_t* output, const GIChartMap* chartMap)
{
    if (width <= 0 || height <= 0)
        return false;
    const size_t bytes = size_t(width) * size_t(height) * 4;
    dynamic_array<uint8_t> first(bytes, uint8_t(0), kMemTempAlloc);
    dynamic_array<uint8_t> second(bytes, uint8_t(0), kMemTempAlloc);
    std::memcpy(first.data(), image, bytes);
    for (int i = 0; i < dilationPasses; ++i)
    {
        DilateGIImage(first.data(), second.data(), width, height, chartMap);
        // After the swap the newest image is in first again, so the next pass, the downsampling
        // and the final copy can all read from there, even with no dilation passes.
        std::swap(first, second);
    }
    for (int i = 0; i < downsamplePasses; ++i)
    {
        DownsampleGIImage(first.data(), width, height);
        width /= 2;
        height /= 2;
    }
    // Width and height are the reduced ones by now: a 64 x 32 image after two downsamples writes
    // 16 x 8 x 4 = 512 bytes.
    std::memcpy(output, first.data(), size_t(width) * size_t(height) * 4);
    return true;
}
