/*
 * Sorts the lights that reach an object into a main light, pixel lights, vertex lights and
 * spherical harmonics, then turns the result into shader constants, keywords and texture bindings.
 * The builders append variable-sized records to a byte buffer shared by many objects, and the
 * setup functions later read such records and write to the device and the keyword set. The records
 * hold pointers into the active light list, so that list must stay unchanged until they have been
 * used. Forward and vertex-lit drawing have separate builders and setup functions, while the
 * lightmap setup works from the renderer's lightmap indices alone.
 */
#include "render/lighting/ObjectLighting.h"
#include "render/lighting/LightmapSettings.h"
#include "render/textures/Texture.h"
#include "core/math/ColorSpace.h"
#include "core/math/SphericalHarmonicsL2.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/CullResults.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/textures/Texture.h"
#include <algorithm>
#include <cmath>
#include <cstring>

int LookupBuiltinVector(const char* name) { return BuiltinVectorHandle(name).GetIndex(); }

namespace
{
// The range test comes before the shift because shifting a 32-bit value by a negative amount or by
// 32 and more is undefined. A layer outside 0 to 31 is in no mask.
bool LayerInMask(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && ((mask >> layer) & 1u) != 0; }
} // namespace

// Works on a copy: the 27 floats go into a probe, the light is added there, and the sum is written
// back over the caller's array. Contributions therefore accumulate, and the caller must have
// filled the array first.
void AddLightToSH(const RenderNode& node, const ActiveLight& active, float sh[27], float weight)
{
    const Light& light = *active.light;
    Vector3f direction;
    ColorRGBAf color = light.m_RenderingColor;
    if (light.m_Type == kLightDirectional)
        direction = -light.GetForward();
    else
    {
        const Vector3f toLight = light.m_WorldPosition - node.worldAABB.m_Center;
        const float sqrDistance = SqrMagnitude(toLight);
        const float length = std::sqrt(sqrDistance);
        // A light at the centre of the bounds has no direction, and dividing by its length would
        // give infinities or NaN, so the direction becomes zero.
        direction = length < 1e-5f ? Vector3f(0, 0, 0) : toLight / length;
        // Objects larger than their distance to the light take the falloff at
        // their own size, and the light spreads over more than its range.
        const float extent = SqrMagnitude(node.worldAABB.m_Extent);
        // Both values are squared. With extents (3, 0, 4) the squared extent is 25, so a light 4
        // units away (16) is evaluated as if at 5 units.
        float attenuation = CalculateLightFalloff(light, std::max(sqrDistance, extent));
        const float sqrRange = light.m_Range * light.m_Range;
        // Continuing that example, a range of 4 gives 16 against 25, and the attenuation is scaled
        // by 0.64. The divisor is greater than a square here, so it is never zero.
        if (extent > sqrRange)
            attenuation *= sqrRange / extent;
        color = ColorRGBAf(color.r * attenuation, color.g * attenuation, color.b * attenuation, color.a * attenuation);
    }
    SphericalHarmonicsL2 probe;
    std::copy(sh, sh + 27, probe.sh);
    // The weight scales only the colour channels and leaves alpha alone. A cross-fade passes the
    // part that the pixel light gives up, such as 0.75 for a fade of 0.25.
    probe.AddDirectionalLight(direction, ColorRGBAf(color.r * weight, color.g * weight, color.b * weight, color.a));
    std::copy(probe.sh, probe.sh + 27, sh);
}

namespace
{
// The share of entry i of the fade between its neighbours' importances, when
// their gap is below the important-light bias; -1 without a fade.
float CrossFade(const ObjectLightPair* list, int i)
{
    // Reads the entries on both sides, so i must be at least 1 and at most the list length minus
    // 2; the callers test this. Importances of 500, 300 and 100 give 200 / 400.001, a fade of
    // about 0.5.
    const float gap = list[i - 1].importance - list[i + 1].importance;
    // Written as a negated comparison so that a NaN gap, as from two infinite importances, also
    // counts as no fade.
    if (!(gap < 1000.0f))
        return -1.0f;
    // The small addend keeps the divisor above zero when both neighbours are equal; the fade is
    // then 0.
    return std::clamp((list[i].importance - list[i + 1].importance) / (gap + 0.001f), 0.0f, 1.0f);
}
} // namespace

// Runs in four steps: drop unusable entries, give each remaining light a role, cross-fade the last
// pixel and vertex lights, then append the header and pointers. The roles depend on the order of
// the list, which must run from the most important light down.
void BuildObjectLightSet(dynamic_array<uint8_t, 8>& buffer, const ObjectLightPair* lights, int count,
                         const ActiveLights& activeLights, const RenderNode& node,
                         const ObjectLightSetContext& context)
{
    const bool vertexLit = (context.flags & ObjectLightSetContext::kVertexLit) != 0;
    const bool lightmapped = (context.flags & ObjectLightSetContext::kLightmapped) != 0;
    // A renderer lit by the light probes takes their SH in place of the
    // ambient, on every path; lightmapped renderers never are.
    float probeSH[27];
    // The array is filled in only for a probe-lit renderer, so every later read of it is guarded
    // by this flag.
    const bool probeLit = GetRendererProbeSH(node, probeSH);

    // Off-screen lights only serve vertex-lit drawing; entries naming no
    // active light are left out. Only such a filtered list is copied.
    const bool dropOffScreen = !vertexLit && node.hasOffScreenLights;
    // This first pass only looks for an entry to drop and stops at the first one, so a list with
    // nothing to drop is used in place.
    bool needsCopy = false;
    // A null list or a negative count is treated as an empty list; the object still gets a header,
    // and possibly a main light.
    const int listCount = lights != nullptr ? std::max(count, 0) : 0;
    for (int i = 0; i < listCount && !needsCopy; ++i)
    {
        const int32_t index = lights[i].lightIndex;
        needsCopy = index < 0 || size_t(index) >= activeLights.lights.size() ||
                    (dropOffScreen && activeLights.lights[size_t(index)].offScreen);
    }
    // Declared at function level because the list pointer may refer to its storage until the end
    // of the function.
    dynamic_array<ObjectLightPair> filtered(kMemTempAlloc);
    const ObjectLightPair* list = lights;
    int usable = listCount;
    if (needsCopy)
    {
        filtered.reserve(size_t(listCount));
        for (int i = 0; i < listCount; ++i)
        {
            const int32_t index = lights[i].lightIndex;
            if (index < 0 || size_t(index) >= activeLights.lights.size())
                continue;
            if (dropOffScreen && activeLights.lights[size_t(index)].offScreen)
                continue;
            // Copying in order keeps the importance order, so the cross-fades compare neighbours
            // that are really used.
            filtered.push_back(lights[i]);
        }
        list = filtered.data();
        usable = int(filtered.size());
    }
    // Indexes without a check, since by now every entry in the list has passed the index test.
    auto lightAt = [&](int i) { return &activeLights.lights[size_t(list[i].lightIndex)]; };

    ObjectLightSet header;
    std::fill(header.sh, header.sh + 27, 0.0f);
    header.mainLight = nullptr;
    header.pixelLightCount = 0;
    header.vertexLightCount = 0;
    // A fade of 1 means full strength and stays in place when no cross-fade applies.
    header.lastPixelLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;

    // Every pixel light comes from the list: a buffer of its size.
    const ActiveLight* pixelStorage[16];
    dynamic_array<const ActiveLight*> pixelOverflow(kMemTempAlloc);
    // The pixel budget cannot size this buffer, because important lights ignore it; the list
    // length is the real bound. Up to 16 entries stay on the stack, and 17 or more use the
    // temporary array.
    if (usable > 16)
        pixelOverflow.resize_uninitialized(size_t(usable));
    const ActiveLight** pixelLights = usable > 16 ? pixelOverflow.data() : pixelStorage;
    int pixelCount = 0;
    // Eight slots serve the vertex-lit path; the forward path fills at most four.
    const ActiveLight* vertex[8];
    int vertexCount = 0;
    if (vertexLit)
    {
        const int n = std::min(std::min(usable, 8), int(GetGraphicsCaps().maxLights));
        for (int i = 0; i < n; ++i)
            vertex[vertexCount++] = lightAt(i);
        if (probeLit)
            std::copy(probeSH, probeSH + 27, header.sh);
    }
    else
    {
        const int layer = node.renderer != nullptr ? node.renderer->GetLayer() : 0;
        // Only the first active light can be the scene's main light. It is tested against the
        // object here directly, so it need not appear in the object's own list.
        const ActiveLight* first = activeLights.lights.empty() ? nullptr : &activeLights.lights[0];
        if (activeLights.hasMainLight && first != nullptr && LayerInMask(first->cullingMask, layer) &&
            !first->hasCookie && !(probeLit && first->lightmapState == 1))
            header.mainLight = first;
        // For a probe-lit renderer the coefficients stay zero for now; lights fold into them
        // during the walk and the probe's values are added at the end.
        if (!probeLit)
            std::copy(context.ambientSH, context.ambientSH + 27, header.sh);
        const bool noAdditive = (context.flags & ObjectLightSetContext::kNoAdditivePasses) != 0;
        int fadeEntry = -1;
        for (int i = 0; i < usable; ++i)
        {
            const ActiveLight* light = lightAt(i);
            const int mode = light->renderMode;
            const bool bakedHere = lightmapped && light->lightmapState == 0;
            if (light == first && header.mainLight != nullptr && !bakedHere)
                continue;
            // Without a scene main light, the first suitable directional light in the list takes
            // the role, which is the most important one. Later directional lights compete for
            // pixel slots or go into the SH.
            if (header.mainLight == nullptr && light->type == kLightDirectional &&
                mode != kLightRenderModeNotImportant && !bakedHere && !light->hasCookie)
            {
                header.mainLight = light;
                continue;
            }
            bool isPixel;
            // Important lights ignore the budget but still use it up. With a budget of 2 and the
            // list important, important, automatic, the third light finds two pixel lights and is
            // not made one.
            if (mode == kLightRenderModeImportant)
                isPixel = !noAdditive;
            else if (mode == kLightRenderModeNotImportant)
                isPixel = false;
            else
                isPixel = pixelCount < context.pixelLightBudget && !noAdditive;
            // A light that is not a pixel light is dropped on a lightmapped object. Otherwise
            // directional lights go to the SH, because the vertex light constants carry positions,
            // and so does any light after the fourth vertex light.
            if (isPixel)
            {
                pixelLights[pixelCount++] = light;
                // Remembers the list position, not the pixel slot, because the fade is computed
                // from neighbours in the list. An important light that fills the budget starts no
                // fade.
                if (pixelCount == context.pixelLightBudget && mode != kLightRenderModeImportant)
                    fadeEntry = i;
            }
            else if (lightmapped)
                continue;
            else if (light->type == kLightDirectional || vertexCount >= 4)
                AddLightToSH(node, *light, header.sh, 1.0f);
            else
                vertex[vertexCount++] = light;
        }

        // The last pixel light fades out into a vertex light (or the SH) as
        // it nears the next light's importance.
        int fadeIndex = pixelCount + vertexCount - 1;
        // The fade needs a neighbour on each side, so the first and last entries of the list keep
        // full strength.
        if (fadeEntry >= 1 && fadeEntry < usable - 1)
        {
            const float fade = CrossFade(list, fadeEntry);
            if (fade >= 0.0f)
            {
                header.lastPixelLightFade = fade;
                const ActiveLight* light = lightAt(fadeEntry);
                if (!lightmapped)
                {
                    if (light->type == kLightDirectional)
                        AddLightToSH(node, *light, header.sh, 1.0f - fade);
                    else
                    {
                        // With four vertex lights already present, the insertion pushes the last
                        // one out, so the last light kept lies one list entry earlier.
                        if (vertexCount == 4)
                            --fadeIndex;
                        const int moved = std::min(vertexCount, 3);
                        // Shifts from the back so that no pointer is overwritten before it has
                        // been moved.
                        for (int v = moved; v > 0; --v)
                            vertex[v] = vertex[v - 1];
                        // The faded light must sit in slot 0, since SetupForwardBaseLights scales
                        // that slot by one minus the pixel light's fade.
                        vertex[0] = light;
                        vertexCount = moved + 1;
                    }
                }
            }
        }
        // The last vertex light fades the same way towards the next one.
        if (vertexCount >= 1 && fadeIndex >= 1 && fadeIndex < usable - 1)
        {
            const float fade = CrossFade(list, fadeIndex);
            if (fade >= 0.0f)
                header.lastVertexLightFade = fade;
        }
        // Added rather than copied, because the coefficients may already hold lights folded in
        // above.
        if (probeLit)
            for (int k = 0; k < 27; ++k)
                header.sh[k] += probeSH[k];
    }
    header.pixelLightCount = pixelCount;
    header.vertexLightCount = vertexCount;

    const size_t offset = buffer.size();
    // With 8-byte pointers, two pixel and three vertex lights take 136 + 40 = 176 bytes.
    const size_t bytes = sizeof(ObjectLightSet) + sizeof(const ActiveLight*) * size_t(pixelCount + vertexCount);
    buffer.resize_uninitialized(offset + bytes);
    // Taken after the resize, which may move the storage. For the same reason, callers should keep
    // offsets to earlier records instead of pointers while still appending.
    uint8_t* out = buffer.data() + offset;
    memcpy(out, &header, sizeof(header));
    const ActiveLight** outLights = reinterpret_cast<const ActiveLight**>(out + sizeof(header));
    // Pixel lights go first because GetVertexLight finds its entries by skipping pixelLightCount
    // pointers.
    std::copy(pixelLights, pixelLights + pixelCount, outLights);
    std::copy(vertex, vertex + vertexCount, outLights + pixelCount);
}

void SetupForwardBaseLights(const ObjectLightSet& lights, GlobalShaderProperties& state)
{
    GfxDevice& device = GetGfxDevice();
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    static const BuiltinVectorHandle posX("quarn_4LightPosX0");
    static const BuiltinVectorHandle posY("quarn_4LightPosY0");
    static const BuiltinVectorHandle posZ("quarn_4LightPosZ0");
    static const BuiltinVectorHandle atten("quarn_4LightAtten0");
    static const BuiltinVectorHandle colors[4] = {BuiltinVectorHandle("quarn_LightColor0"),
                                                  BuiltinVectorHandle("quarn_LightColor1"),
                                                  BuiltinVectorHandle("quarn_LightColor2"),
                                                  BuiltinVectorHandle("quarn_LightColor3")};
    static const BuiltinVectorHandle lightColor0("_LightColor0");
    static const BuiltinVectorHandle lightPos0("_WorldSpaceLightPos0");

    // A set built for vertex-lit drawing can hold eight vertex lights, but the shader constants
    // have room for four.
    const int vertexCount = std::min(int(lights.vertexLightCount), 4);
    if (vertexCount > 0)
    {
        // The positions are stored by axis, with one vector holding the x of all four lights.
        // Unused slots keep a black colour, so they add no light.
        float x[4] = {0, 0, 0, 0}, y[4] = {0, 0, 0, 0}, z[4] = {0, 0, 0, 0}, a[4] = {1, 1, 1, 1};
        Vector4f color[4] = {Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0)};
        for (int i = 0; i < vertexCount; ++i)
        {
            const Light& light = *lights.GetVertexLight(i)->light;
            float fade = 1.0f;
            if (i == 0 && lights.lastPixelLightFade != 1.0f)
                fade = 1.0f - lights.lastPixelLightFade;
            else if (i == vertexCount - 1)
                fade = lights.lastVertexLightFade;
            x[i] = light.m_WorldPosition.x;
            y[i] = light.m_WorldPosition.y;
            z[i] = light.m_WorldPosition.z;
            a[i] = GetQuadraticAttenuation(light.m_Range);
            const ColorRGBAf& c = light.m_RenderingColor;
            color[i] = Vector4f(c.r * fade, c.g * fade, c.b * fade, c.a * fade);
        }
        posX.Set(values, Vector4f(x[0], x[1], x[2], x[3]));
        posY.Set(values, Vector4f(y[0], y[1], y[2], y[3]));
        posZ.Set(values, Vector4f(z[0], z[1], z[2], z[3]));
        atten.Set(values, Vector4f(a[0], a[1], a[2], a[3]));
        for (int i = 0; i < 4; ++i)
            colors[i].Set(values, color[i]);
        state.keywords.Enable(kKeywordVertexLightOn);
    }
    else
        state.keywords.Disable(kKeywordVertexLightOn);

    // Only the colour is cleared here; the direction, light matrix, keyword and texture stay as an
    // earlier call left them.
    if (lights.mainLight == nullptr || lights.mainLight->light == nullptr)
    {
        lightColor0.Set(values, Vector4f(0, 0, 0, 0));
        return;
    }
    // The main light is always drawn as a directional light.
    const Light& light = *lights.mainLight->light;
    const Vector3f forward = light.GetForward();
    // The negated forward vector points towards the light, and w = 0 marks it as a direction
    // instead of a position.
    lightPos0.Set(values, Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    int matrix = -1;
    if (FindBuiltinMatrixParam("_LightMatrix0", &matrix))
        CalculateLightMatrix(light, light.m_WorldToLight, values.GetWritableMatrixParam(matrix));
    SetLightKeyword(light, state);
    SetupLightColorAndTexture(light, 1.0f, state);
}

// Relies on the light keywords being consecutive values. The light's own keyword must lie in that
// range, or later calls would not clear it.
void SetLightKeyword(const Light& light, GlobalShaderProperties& state)
{
    for (int keyword = kKeywordSpot; keyword <= kKeywordPointCookie; ++keyword)
        state.keywords.Disable(keyword);
    state.keywords.Enable(light.m_LightKeyword);
}

void ResetShadowKeywords(GlobalShaderProperties& state)
{
    for (int keyword = kKeywordShadowsOff; keyword <= kKeywordShadowsSingleCascade; ++keyword)
        state.keywords.Disable(keyword);
    state.keywords.Enable(kKeywordShadowsOff);
}

namespace
{
// An invalid identifier is still assigned, with no texture dimension, so the slot does not keep
// the lightmap of the object drawn before. A name that is no built-in texture, or a missing
// device, leaves everything unchanged.
void BindLightmapTexture(const char* name, TextureID id)
{
    int slot = -1;
    if (!FindBuiltinTexture(name, &slot) || !IsGfxDevice() || slot < 0 || slot >= kBuiltinTextureCount)
        return;
    // The entry holds identifiers: a texture object that is known binds with
    // its dimension, any other identifier as a 2D texture.
    if (Texture* texture = id.IsValid() ? Texture::FindTextureByID(id) : nullptr)
        SetBuiltinTextureSlot(slot, texture, -1, -1);
    else
        GetGfxDevice().GetBuiltinTexEnv(slot).AssignTexture(id, id.IsValid() ? Lumaform::kTexDim2D : Lumaform::kTexDimNone,
                                                             nullptr, nullptr);
}
} // namespace

// Clears the whole keyword range, then enables exactly one keyword from each of three groups:
// directional mode, baked lightmap and real-time lightmap. The range must stay consecutive for
// this to hold.
void SetupRendererLightmaps(const LightmapSettings* settings, uint16_t staticIndex, uint16_t dynamicIndex,
                            GlobalShaderProperties& state)
{
    ShaderKeywordSet& keywords = state.keywords;
    for (int keyword = kKeywordLightmapOff; keyword <= kKeywordDynamicLightmapOn; ++keyword)
        keywords.Disable(keyword);
    // Both indices are unsigned: 0xFFFE and 0xFFFF mean no lightmap.
    const bool hasStatic = staticIndex < 0xFFFE;
    const bool hasDynamic = dynamicIndex < 0xFFFE;
    const int mode = settings != nullptr ? settings->GetLightmapsMode() : 0;
    int directional = kKeywordDirLightmapOff;
    if (hasStatic || hasDynamic)
        directional = mode == 2 ? kKeywordDirLightmapSeparate : mode == 1 ? kKeywordDirLightmapCombined
                                                                          : kKeywordDirLightmapOff;
    keywords.Enable(directional);
    keywords.Enable(hasStatic ? kKeywordLightmapOn : kKeywordLightmapOff);
    keywords.Enable(hasDynamic ? kKeywordDynamicLightmapOn : kKeywordDynamicLightmapOff);
    if (hasStatic)
    {
        // Static because the entry is held by reference. Without settings, an object with a
        // lightmap index gets the zero identifiers bound.
        static const LightmapEntry kEmpty = {TextureID(0), TextureID(0)};
        const LightmapEntry& entry = settings != nullptr ? settings->GetLightmapEntry(staticIndex) : kEmpty;
        BindLightmapTexture("quarn_Lightmap", entry.lightmap);
        BindLightmapTexture("quarn_LightmapInd", entry.indirectLightmap);
    }
    if (hasDynamic)
    {
        static const DynamicLightmapEntry kEmpty = {TextureID(0), TextureID(0), TextureID(0)};
        const DynamicLightmapEntry& entry =
            settings != nullptr ? settings->GetDynamicLightmapEntry(dynamicIndex) : kEmpty;
        BindLightmapTexture("quarn_DynamicLightmap", entry.lightmap);
        // Directionality is bound in both directional modes, the normal texture only in the
        // separate one. In other modes these slots keep what they held.
        if (mode == 1 || mode == 2)
            BindLightmapTexture("quarn_DynamicDirectionality", entry.directionality);
        if (mode == 2)
            BindLightmapTexture("quarn_DynamicNormal", entry.normal);
    }
}

void SetupLightmapDecodeValues(const LightmapSettings* settings)
{
    if (!IsGfxDevice())
        return;
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    static const BuiltinVectorHandle lightmapHDR("quarn_Lightmap_HDR");
    static const BuiltinVectorHandle dynamicHDR("quarn_DynamicLightmap_HDR");
    lightmapHDR.Set(values,
                    settings != nullptr ? settings->GetLightmapDecodeValues() : GetTextureDecodeValues(0, false, 1.0f));
    // Does not depend on the settings, so passing null changes only the baked lightmap's values.
    dynamicHDR.Set(values, Vector4f(5.0f, GetActiveColorSpace() == 1 ? 1.0f : 0.45454547f, 0.0f, 0.0f));
}

void ApplyWorldMatrixAndType(GfxDevice& device, const Matrix4x4f& matrix, int transformType)
{
    device.SetWorldMatrixAndType(matrix, uint32_t(transformType));
}

// Takes the first entries as they come, off-screen lights included, without the filtering that
// BuildObjectLightSet does. Each lightIndex used must therefore name an active light.
void BuildVertexLitLightList(dynamic_array<uint8_t, 8>& buffer, const ObjectLightPair* lights, int count,
                             const ActiveLights& activeLights, const RenderNode& node)
{
    (void)node;
    int limit = GetGraphicsCaps().maxLights;
    if (limit > 8)
        limit = 8;
    int n = lights != nullptr && count > 0 ? count : 0;
    // A count of 12 on a device with 8 slots is cut to 8; a negative slot count gives an empty
    // list.
    if (n > limit)
        n = limit < 0 ? 0 : limit;
    const size_t offset = buffer.size();
    // If the buffer cannot grow, the function returns before writing, and no record is added for
    // this object.
    if (!buffer.resize_uninitialized(offset + sizeof(VertexLitLightList) + sizeof(const ActiveLight*) * size_t(n)))
        return;
    VertexLitLightList* list = reinterpret_cast<VertexLitLightList*>(buffer.data() + offset);
    list->count = n;
    list->padding = 0;
    const ActiveLight** out = reinterpret_cast<const ActiveLight**>(list + 1);
    for (int i = 0; i < n; ++i)
        out[i] = &activeLights.lights[size_t(lights[i].lightIndex)];
}

void SetupVertexLights(GfxDevice& device, int count, const ActiveLight* const* lights)
{
    const int n = std::max(0, std::min(count, int(GetGraphicsCaps().maxLights)));
    for (int i = 0; i < n; ++i)
        SetupFixedFunctionLight(device, *lights[i]->light, i, lights[i]->fade);
    // Turning off the slots from n on keeps lights of the previously drawn object from reaching
    // this one; with n = 0 every slot is turned off.
    device.DisableLights(n);
}

void SetupVertexLights(GfxDevice& device, const VertexLitLightList& lights)
{
    SetupVertexLights(device, lights.count, lights.GetLights());
}
