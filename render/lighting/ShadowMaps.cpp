// Drawing a light's shadow map: the casters its culling found, sorted and
// batched with their shadow-caster passes, into cascades (directional
// lights), six cube faces (point lights) or one perspective view (spot
// lights).
#include "core/math/AABB.h"
#include "core/math/Plane.h"
#include "core/utility/GlobalCallbacks.h"
#include "gfx/device/BoundsGeometry.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderingCommandBuffer.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/CullResults.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/ActiveLights.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowCulling.h"
#include "render/lighting/Shadows.h"
#include "render/mesh/BaseRenderer.h"
#include "render/mesh/LODGroupManager.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// One drawable part of a caster: a material slot with a shadow-caster pass.
struct CasterPart
{
    // The mesh subset this slot draws, taken from GetSubsetIndex and handed on to the batch
    // renderer; it need not equal the slot's own number.
    int subMeshIndex;
    // Index into the shader below, found together with it. It is not valid for the material's own
    // shader when a replacement shader is in force.
    int subShaderIndex;
    // The shader that is really drawn: the camera's replacement shader if it has one, else the
    // material's own.
    Shader* shader;
    Quarn::Material* material;
};

// One renderer that draws into the shadow map. Its parts are the run [firstPart, firstPart +
// partCount) of CasterSet::parts, and GatherCasters keeps no caster whose run is empty.
struct ShadowCaster
{
    RenderNode node;
    // The LOD data the renderer's fade comes from (the LOD group manager's
    // masks and fades of this cull), null outside LOD groups.
    const LODMasks* lodData;
    int firstPart;
    int partCount;
    // Bit i set means the caster is drawn into cascade i. GatherCasters starts it at 1,
    // directional lights may rewrite it once per light, and point lights rewrite bit 0 for each
    // cube face.
    uint32_t cascadeMask;
    // Negative values are told apart from the rest when batches are compared, see SameLodFade. 0
    // stands for a renderer without LOD data.
    float lodFade;
};

// Everything one light draws. Casters refer to parts by index, not by pointer, because both arrays
// grow while they are gathered and growth can move their elements.
struct CasterSet
{
    dynamic_array<ShadowCaster> casters{kMemShadow};
    dynamic_array<CasterPart> parts{kMemShadow};
};

// One slice of the camera's view as a directional light sees it. It stays disabled until
// SetupDirectionalCascades reaches its last step, so a disabled cascade must not be drawn or have
// its matrices used.
struct Cascade
{
    bool enabled = false;
    Vector3f position;
    Matrix4x4f view;
    Matrix4x4f projection;
    // World space to the 0 to 1 range of the cascade's own tile. RenderDirectional adds the tile's
    // place in the whole map afterwards.
    Matrix4x4f worldToShadow;
    // World size of one shadow map texel across the light, used both to snap the position and to
    // scale the normal bias.
    float texelX = 0, texelY = 0;
    // Distances along the light from the cascade's position. They are unrelated to nearDepth and
    // farDepth, which are depths along the camera's view.
    float nearPlane = 0, farPlane = 0;
    float nearDepth = 0, farDepth = 0;
    // Centre and radius around the slice, filled with stable fit only; it stays zero in the other
    // modes.
    Vector4f sphere = Vector4f(0, 0, 0, 0);
};

// The built-in vectors the shadow passes write.
const BuiltinVectorHandle& LightPositionParam()
{
    // Built on the first call rather than at program start, and reused by later calls, so the name
    // is looked up once.
    static const BuiltinVectorHandle handle("_WorldSpaceLightPos0");
    return handle;
}

const BuiltinVectorHandle& LightPositionRangeParam()
{
    static const BuiltinVectorHandle handle("_LightPositionRange");
    return handle;
}

const BuiltinVectorHandle& LightShadowBiasParam()
{
    static const BuiltinVectorHandle handle("quarn_LightShadowBias");
    return handle;
}

FastPropertyName ShadowProjectionParamsName()
{
    static const FastPropertyName name(FastPropertyName::GetOrRegisterIndex("_ShadowProjectionParams"));
    return name;
}

void SetShadowProjectionParams(GlobalShaderProperties& state, float nearPlane, float farPlane)
{
    // The near distance goes in y and the far distance in z. This must be set before the casters
    // are drawn, as it is part of the state their passes are set up with.
    state.GetSheet().SetVector(ShadowProjectionParamsName(), Vector4f(0, nearPlane, farPlane, 0));
}

// A box that never took in a point has infinite limits. One fully infinite side is enough to call
// it empty, and such a box must not reach Centre, since adding opposite infinities gives NaN.
bool IsEmptyBounds(const AABBMinMax& b)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (b.min.x == inf && b.min.y == inf && b.min.z == inf) || (b.max.x == -inf && b.max.y == -inf && b.max.z == -inf);
}

Vector3f Centre(const AABBMinMax& b) { return (b.min + b.max) * 0.5f; }

// The light's axes come from its rotation alone; with no translation in the matrix they are pure
// directions.
void LightAxes(const Light& light, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    Matrix4x4f rotation;
    rotation.SetTR(Vector3f(0, 0, 0), light.m_WorldRotation);
    right = rotation.GetAxisX();
    up = rotation.GetAxisY();
    forward = rotation.GetAxisZ();
}

// The eight corners of the camera frustum between the fractions a and b of
// its near-to-far depth: four at a, then four at b, in the frustum corner
// order.
void SubFrustumCorners(const Matrix4x4f& clipToWorld, float a, float b, Vector3f out[8])
{
    Vector3f whole[8];
    GetFrustumCorners(clipToWorld, whole);
    // The fractions are linear in depth. With near 0 and far 100, fractions 0.1 and 0.25 give the
    // corners at depths 10 and 25.
    LerpFrustumCorners(whole, out, a, b);
}

// The smallest sphere around the slice, through two opposite corners of its
// near side and two opposite corners of its far side. It depends only on the
// slice's shape, not on the way the camera turns, so the cascade keeps its
// size from frame to frame.
Vector4f SliceSphere(const Vector3f corners[8])
{
    const Vector3f points[4] = {corners[0], corners[2], corners[4], corners[6]};
    Vector3f centre;
    float radius = 0.0f;
    CalculateBoundingSphere(points, centre, radius);
    return Vector4f(centre.x, centre.y, centre.z, radius);
}

const LODMasks* LodDataOf(const CullingParameters& parameters, const RendererSceneSlot& slot)
{
    // Slots outside LOD groups have a zero mask. The index is also checked against the culling's
    // own LOD array, so a slot whose manager has no entry there counts as having no LOD data.
    if (slot.lodMask == 0 || parameters.lodData == nullptr || slot.lodManagerIndex >= parameters.lodDataCount)
        return nullptr;
    return &parameters.lodData[slot.lodManagerIndex];
}

float LodFadeOf(const CullingParameters& parameters, const RendererSceneSlot& slot)
{
    if (slot.lodMask == 0 || parameters.lodData == nullptr || slot.lodManagerIndex >= parameters.lodDataCount)
        return 0.0f;
    const LODMasks& lod = parameters.lodData[slot.lodManagerIndex];
    // A manager may have no fades at all, or fewer than the group's index asks for; both give 0,
    // the same value as a renderer outside LOD groups.
    if (lod.fades == nullptr || slot.lodGroupIndex >= lod.count)
        return 0.0f;
    return lod.fades[slot.lodGroupIndex];
}

// Step 7: the casters of the light with their caster passes; directional
// lights also gather the bounds of those inside the camera's planes.
void GatherCasters(const ShadowCullData& data, const ShadowCasterCullingRecord& record, bool directional,
                   CasterSet& set, AABBMinMax& casterBounds)
{
    const CullingParameters& parameters = *record.parameters;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        const RendererList& renderers = parameters.renderers[list];
        for (int i = 0; i < record.casterCounts[list]; ++i)
        {
            const int index = record.casters[list][i];
            // The indices were found by jobs and refer to this renderer list. One outside the
            // list, or a slot without a renderer, is passed over.
            if (index < 0 || index >= renderers.count)
                continue;
            const RendererSceneSlot& slot = renderers.slots[index];
            BaseRenderer* renderer = slot.renderer;
            if (renderer == nullptr)
                continue;
            const AABB& bounds = renderers.bounds[index];
            // Only directional lights need the bounds, because their depth range is fitted to
            // them. Casters outside the camera's planes are still drawn, but they do not widen the
            // fit.
            const bool extends = directional && AABB::IsInsideFrustum(bounds, data.cameraCullingPlanes);
            // Remembered before the slots are walked, so that the parts added for this renderer
            // form one unbroken run.
            const int first = int(set.parts.size());
            for (int m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                Quarn::Material* material = renderer->GetMaterial(m).Dereference();
                if (material == nullptr)
                    material = Quarn::Material::GetDefaultMaterial();
                if (material == nullptr)
                    continue;
                Shader* shader = material->GetShader();
                Shader* replacement = const_cast<Shader*>(data.replacementShader);
                const int tag = data.replacementTagID;
                // The material's tag value is fetched only if a replacement tag is named. A
                // negative result means the replacement has nothing for this material, and the
                // slot then casts no shadow.
                const int subShader = Shader::GetSubShaderIndexForReplacement(shader, replacement, tag,
                                                                              tag >= 0 ? material->GetTag(tag) : -1);
                if (subShader < 0)
                    continue;
                Shader* drawn = replacement != nullptr ? replacement : shader;
                int passIndex = -1;
                // Asked of the shader that will be drawn, not of the material's own, so a
                // replacement without a shadow-caster pass removes the slot.
                if (drawn == nullptr || drawn->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                    continue;
                set.parts.push_back(CasterPart{renderer->GetSubsetIndex(m), subShader, drawn, material});
            }
            const int count = int(set.parts.size()) - first;
            if (count == 0)
                continue;
            ShadowCaster caster;
            caster.node.worldMatrix = renderer->GetWorldMatrix();
            caster.node.worldAABB = bounds;
            caster.node.localAABB = renderer->GetLocalAABB();
            caster.node.transformType = renderer->GetTransformType();
            caster.node.renderer = renderer;
            caster.lodFade = LodFadeOf(parameters, slot);
            caster.lodData = LodDataOf(parameters, slot);
            caster.node.lodFade = caster.lodFade;
            caster.firstPart = first;
            caster.partCount = count;
            // Bit 0 alone suits spot lights and a single close-fit cascade, for which the mask is
            // not recalculated.
            caster.cascadeMask = 1;
            set.casters.push_back(caster);
            if (extends)
            {
                casterBounds.Encapsulate(bounds.GetMin());
                casterBounds.Encapsulate(bounds.GetMax());
            }
        }
    }
}

// Says whether two casters may share one LOD fade in a batch. Fades from 0 up are compared in
// sixteenths: 0.50 and 0.55 both give step 8 and match, while 0.57 gives step 9 and does not.
// Negative fades must be practically equal, and never match one that is not negative.
bool SameLodFade(float a, float b)
{
    if (a < 0.0f || b < 0.0f)
        return (a < 0.0f) == (b < 0.0f) && std::fabs(a - b) <= 1e-6f;
    return int(a * 16.0f) == int(b * 16.0f);
}

// Draws the casters whose mask has the given bit, with the projection, view and viewport the
// caller has already set. It first makes one sort item per part, sorts them, then walks them and
// starts a new batch where the state has to change. View and world matrices are put back at the
// end; the projection is left to the caller.
void RenderShadowCasters(int cascade, const ShadowCullData& data, CasterSet& set, GlobalShaderProperties& state,
                         const Vector4f& bias)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();

    dynamic_array<ShadowCasterSortItem> items(kMemTempAlloc);
    for (int c = 0; c < int(set.casters.size()); ++c)
    {
        const ShadowCaster& caster = set.casters[c];
        if ((caster.cascadeMask & (1u << cascade)) == 0)
            continue;
        const Vector3f centre = caster.node.worldAABB.m_Center;
        const Vector4f clip = data.shadowViewProjection.MultiplyVector4(Vector4f(centre.x, centre.y, centre.z, 1.0f));
        // Depth is measured from the camera's shadow view, not from the light, and serves only for
        // sorting. A centre with w near zero has no usable depth and gets 0, which avoids a
        // division by almost nothing.
        const float depth = std::fabs(clip.w) > 1e-7f ? clip.z / clip.w : 0.0f;
        BaseRenderer* renderer = caster.node.renderer;
        const bool twoSided = renderer->GetCastShadows() == 2;
        for (int p = 0; p < caster.partCount; ++p)
        {
            Quarn::Material* material = set.parts[caster.firstPart + p].material;
            // The hash needs the sheet; a dirty one is brought up to date.
            if (material->GetPropertiesIfBuilt() == nullptr)
                material->GetProperties();
            else if (material->AreHashesDirty())
                material->UpdateHashes();
            // The items hold indices into the set, so the set must not change until the loop below
            // has finished.
            items.push_back(ShadowCasterSortItem{
                MakeShadowCasterSortKey(twoSided, material->GetShadowCasterHash(), renderer->GetMeshBatchID(), depth), c,
                caster.firstPart + p});
        }
    }
    SortShadowCasterItems(items.data(), int(items.size()));
    // Counts parts, before any batching, so the number does not tell how many draw calls follow.
    device.GetFrameStats().AddShadowCasterStats(int(items.size()));

    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetupObjectLODFade(device, state, 0.0f);
    const BuiltinVectorHandle& biasParam = LightShadowBiasParam();
    BatchRenderer batch(&state);
    bool havePrevious = false;
    uint32_t previousHigh = 0;
    const LODMasks* previousLod = nullptr;
    float previousFade = 0.0f;
    const ChannelAssigns* channels = nullptr;
    for (const ShadowCasterSortItem& item : items)
    {
        ShadowCaster& caster = set.casters[item.casterIndex];
        const CasterPart& part = set.parts[item.partIndex];
        BaseRenderer* renderer = caster.node.renderer;
        // The upper half of the key stands for the state that items must share to be batched. What
        // differs only in the lower half does not break a batch.
        const uint32_t high = uint32_t(uint64_t(item.key) >> 32);
        const LODMasks* lod = caster.lodData;
        // The LOD data is compared as well as the fade, so equal fades from different LOD managers
        // still start a new batch. A shader that disables batching at this fade starts one for
        // each of its parts, even between identical neighbours.
        const bool sameBatch = havePrevious && high == previousHigh && lod == previousLod &&
                               SameLodFade(previousFade, caster.lodFade) &&
                               !(part.shader != nullptr && part.shader->GetDisableBatching(caster.lodFade));
        if (!sameBatch)
        {
            // Comes before every state change below: what was collected so far belongs to the
            // previous pass, bias, cull mode and fade, and would otherwise be drawn with the new
            // ones.
            batch.Flush();
            havePrevious = true;
            previousHigh = high;
            previousLod = lod;
            previousFade = caster.lodFade;
            SetupObjectLODFade(device, state, caster.lodFade);
            // Two-sided casters force cull mode 0; the others use -1, the value that is also put
            // back at the end of the function.
            device.SetForceCullMode(renderer->GetCastShadows() == 2 ? 0 : -1);
            const int type = renderer->GetRendererType();
            const bool noNormalBias = type >= kRendererLegacyParticle && type <= kRendererParticleSystem;
            // For renderer types in the particle range the pass is set up with z, the normal bias,
            // at zero. The full bias goes back right after, so the reduced one does not carry over
            // to later passes.
            biasParam.Set(device.GetBuiltinParamValues(), noNormalBias ? Vector4f(bias.x, bias.y, 0.0f, bias.w) : bias);
            channels = part.material->SetShadowCasterPassWithShader(part.shader, state, part.subShaderIndex);
            biasParam.Set(device.GetBuiltinParamValues(), bias);
        }
        // No channels means the pass could not be set up for this batch, and its parts are
        // skipped. The value is kept for the whole batch, so parts that join later are skipped
        // too.
        if (channels != nullptr)
            batch.Add(renderer, caster.node, part.subMeshIndex, channels);
    }
    batch.Flush();
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(-1);
}

void ClearShadowMap(GfxDevice& device)
{
    // Depth 1 and white stand for nothing in the way, so texels that no caster covers give no
    // shadow.
    device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
}

// The share of the shadow distance at which the corner rays of the view leave the stable-fit
// sphere. Beyond that depth the corners lie outside the sphere, so cascades need not reach
// further. It is 1, the whole distance, in the other modes or when the projection cannot be
// inverted.
float ShadowRangeFactor(const Camera& camera, float nearPlane, float farPlane)
{
    if (GetShadowQuality().shadowProjection != 1)
        return 1.0f;
    Matrix4x4f projection = camera.GetProjectionMatrix();
    Matrix4x4f inverse;
    if (!projection.Invert(inverse))
        return 1.0f;
    // The far corner of the view in camera space; its distance divided by the far distance tells
    // how much longer the corner ray is than the view axis.
    const Vector4f p = inverse.MultiplyVector4(Vector4f(1, 1, 1, 1));
    const Vector3f point = std::fabs(p.w) > 1e-7f ? Vector3f(p.x / p.w, p.y / p.w, p.z / p.w) : Vector3f(0, 0, 0);
    (void)nearPlane;
    const float k = (Magnitude(point) / farPlane) * (Magnitude(point) / farPlane);
    if (k <= 0.0f)
        return 1.0f;
    const float s = GetShadowSphereShiftFactor(camera);
    // The larger root of k x^2 - 2 s x + s^2 = (1 - s)^2, where the corner ray meets the sphere,
    // in units of the shadow distance. For a square 90 degree view s is 0.2 and k is 3, so x =
    // (0.2 + sqrt(1.84)) / 3, about 0.52: with a shadow distance of 100 the cascades end at depth
    // 52.
    return (s + std::sqrt(s * s + (1 - s) * (1 - s) * k - s * s * k)) / k;
}

// The cascades of a directional light and their matrices.
void SetupDirectionalCascades(ShadowCullData& data, const Light& light, const AABBMinMax& casterBounds,
                              const AABBMinMax& receiverBounds, int tileWidth, int tileHeight, Cascade cascades[4])
{
    const Camera& camera = *data.camera;
    const float nearPlane = data.projectionNear;
    const float farPlane = data.projectionFar;
    const float D = data.shadowDistance;
    const int projectionMode = GetShadowQuality().shadowProjection;
    Vector3f right, up, forward;
    LightAxes(light, right, up, forward);
    const Vector3f casterCentre = Centre(casterBounds);
    const float r = Magnitude(casterBounds.max - casterBounds.min) * 0.5f;
    // An origin behind the casters as the light looks. Positions and depths below are measured
    // from here; its exact place does not matter, because the depth range is centred again through
    // c.
    const Vector3f start = casterCentre - forward * (r * 1.2f);
    AABBMinMax all = casterBounds;
    all.Encapsulate(receiverBounds.min);
    all.Encapsulate(receiverBounds.max);
    Vector3f allCorners[8];
    all.GetCorners(allCorners);
    float depthMin = std::numeric_limits<float>::infinity(), depthMax = -depthMin;
    for (const Vector3f& corner : allCorners)
    {
        const float d = Dot(corner - start, forward);
        depthMin = std::min(depthMin, d);
        depthMax = std::max(depthMax, d);
    }
    const float c = (depthMin + depthMax) * 0.5f;
    // Held above zero so that a flat scene still gets different near and far planes.
    const float h = std::max((depthMax - depthMin) * 0.5f, 1e-4f);
    const float f = ShadowRangeFactor(camera, nearPlane, farPlane);
    // The end of the shadows as a fraction of the camera's near-to-far depth. With near 0.3, far
    // 1000 and D x f = 52 it is 51.7 / 999.7, about 0.052. At zero or below, the shadows end
    // before the near plane and every cascade stays disabled.
    const float z = (D * f - nearPlane) / (farPlane - nearPlane);

    for (int i = 0; i < data.cascadeCount; ++i)
    {
        Cascade& cascade = cascades[i];
        cascade = Cascade();
        if (z <= 1e-5f)
            continue;
        // The split fractions divide the shadowed part only, so they are scaled by z. In the
        // example above, fractions 0.25 and 0.5 give a slice from depth 0.3 + 51.7 x 0.25 = 13.2
        // to 26.2.
        const float a = z * data.splitFractions[i];
        const float b = z * data.splitFractions[i + 1];
        cascade.nearDepth = nearPlane + (farPlane - nearPlane) * a;
        cascade.farDepth = nearPlane + (farPlane - nearPlane) * b;
        Vector3f corners[8];
        SubFrustumCorners(data.clipToWorld, a, b, corners);

        float boxCentreX = 0, boxCentreY = 0, extentX = 0, extentY = 0;
        if (projectionMode == 1)
        {
            const Vector4f sphere = SliceSphere(corners);
            cascade.sphere = sphere;
            const Vector3f sc(sphere.x, sphere.y, sphere.z);
            const float centreDepth = Dot(sc - data.cameraPosition, data.viewDirection);
            // The sphere reaches deeper than the slice it encloses, and the map covers all of it.
            // The far depth is moved out to match, so that the caster masks keep what falls there,
            // but not past the shadow distance.
            cascade.farDepth = std::min(D, std::fabs(centreDepth) + sphere.w);
            boxCentreX = Dot(sc - start, right);
            boxCentreY = Dot(sc - start, up);
            extentX = extentY = 2.0f * sphere.w;
        }
        else
        {
            // Close fit: the slice clipped by the receivers and extruded
            // towards the light until it leaves them; the map covers what
            // is left. Any other mode covers the slice's eight corners.
            LabelledVector<Vector3f> points{LabelledAllocator<Vector3f>(kMemTempAlloc)};
            if (projectionMode == 0)
                CalculateExtrudedFrustumPoints(corners, forward, receiverBounds, points);
            else
                points.assign(corners, corners + 8);
            if (points.empty())
            {
                // Nothing of the receivers lies in this slice. The cascade gets harmless matrices
                // and stays disabled; RenderDirectional later lends it another cascade's matrix.
                cascade.view.SetIdentity();
                cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
                continue;
            }
            float minX = std::numeric_limits<float>::infinity(), maxX = -minX, minY = minX, maxY = -minX;
            for (const Vector3f& point : points)
            {
                const float x = Dot(point - start, right), y = Dot(point - start, up);
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
            boxCentreX = (minX + maxX) * 0.5f;
            boxCentreY = (minY + maxY) * 0.5f;
            extentX = maxX - minX;
            extentY = maxY - minY;
            // Written as a negated test so that a NaN extent ends here too, before the divisions
            // and the projection that need a positive size.
            if (!(extentX > 0.0f && extentY > 0.0f))
            {
                // What is left is a line or a point: nothing to cover.
                cascade.view.SetIdentity();
                cascade.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
                continue;
            }
        }
        if (data.cascadeCount > 1)
        {
            // Several cascades share one map, so each covers about ten texels more than its slice,
            // five on each side, to keep filtering near the edge from reaching into the next tile.
            // An extent of 100 on a 1024 texel tile grows to about 100.98.
            extentX += extentX / float(tileWidth) * 10.0f;
            extentY += extentY / float(tileHeight) * 10.0f;
        }
        cascade.texelX = extentX / float(tileWidth);
        cascade.texelY = extentY / float(tileHeight);

        Vector3f position = start + right * boxCentreX + up * boxCentreY + forward * c;
        // Whole texels across the light, so that the map does not swim as
        // the camera moves.
        const double px = double(Dot(position, right)), py = double(Dot(position, up));
        // Takes off the remainder of the position along the axis. With texels of 0.25 a position
        // of 10.37 becomes 10.25 and stays there until the camera has moved a whole texel. This
        // holds still only while the texel size does, which stable fit provides.
        position = position - right * float(std::fmod(px, double(cascade.texelX)));
        position = position - up * float(std::fmod(py, double(cascade.texelY)));
        // Backs off from the middle of the depth range. With h = 50 the view starts 55 before the
        // middle, so the scene lies between 5 and 105, inside the planes at 5 and 110 set below.
        // Changing one of the three factors means changing the others.
        position = position - forward * (h * 1.1f);
        cascade.position = position;
        cascade.nearPlane = 0.1f * h;
        cascade.farPlane = 2.2f * h;
        cascade.projection.SetOrtho(-extentX * 0.5f, extentX * 0.5f, -extentY * 0.5f, extentY * 0.5f,
                                    cascade.nearPlane, cascade.farPlane);
        Matrix4x4f basis;
        // The view looks down its negative z axis, hence the reversed forward axis.
        basis.SetPositionAndAxes(position, right, up, -forward);
        basis.Invert(cascade.view);
        Matrix4x4f biasMatrix, viewProjection;
        GetShadowBiasMatrix(biasMatrix);
        MultiplyMatrices4x4(&cascade.projection, &cascade.view, &viewProjection);
        MultiplyMatrices4x4(&biasMatrix, &viewProjection, &cascade.worldToShadow);
        cascade.enabled = true;
        // Reached by enabled cascades only; the others keep the infinite negative radius that
        // RenderShadowMaps wrote.
        data.splitSpheres[i] = cascade.sphere;
    }
}

// Clears the bit of each cascade that a caster cannot throw a shadow into. It may only clear a bit
// when that is certain, as a caster wrongly removed loses its shadow, while one kept too many only
// costs drawing time.
void CalculateCascadeCasterMasks(const ShadowCullData& data, const Light& light, const Cascade cascades[4],
                                 CasterSet& set)
{
    const int projectionMode = GetShadowQuality().shadowProjection;
    // One close-fit cascade has nothing to sort out: the light's own culling has already chosen
    // the casters, and their masks are 1 from GatherCasters.
    if (projectionMode == 0 && data.cascadeCount == 1)
        return;
    Vector3f right, up, forward;
    LightAxes(light, right, up, forward);
    Plane planes[4][kMaxShadowCasterCullingPlanes];
    int planeCounts[4] = {};
    for (int i = 0; i < data.cascadeCount; ++i)
    {
        if (!cascades[i].enabled || data.cascadeCount < 2)
            continue;
        Plane frustum[6];
        std::copy(data.shadowCullingPlanes, data.shadowCullingPlanes + 6, frustum);
        // Pushes the near plane forward and pulls the far plane back to the slice. A slice from
        // 13.2 to 26.2 with near 0.3 and shadow distance 100 lowers the two distances by 12.9 and
        // 73.8.
        frustum[4].distance -= cascades[i].nearDepth - data.projectionNear;
        frustum[5].distance += cascades[i].farDepth - data.shadowDistance;
        // The four side planes are the same for all cascades and are left out. The near plane of
        // the first cascade and the far plane of the last are left out as well, since only the
        // borders between cascades tell them apart.
        uint32_t skip = 0xF;
        if (i == 0)
            skip |= 1u << 4;
        if (i == data.cascadeCount - 1)
            skip |= 1u << 5;
        planeCounts[i] = CalculateShadowCasterCullingPlanes(
            data.camera->GetOrthographic(), frustum, data.clipToWorld, data.cameraPosition, kLightDirectional, forward,
            planes[i], skip, cascades[i].nearDepth / data.projectionNear, cascades[i].farDepth / data.projectionFar);
    }
    // One bit per cascade: four cascades give 15.
    const uint32_t all = (1u << data.cascadeCount) - 1u;
    for (ShadowCaster& caster : set.casters)
    {
        caster.cascadeMask = all;
        const AABB& bounds = caster.node.worldAABB;
        for (int i = 0; i < data.cascadeCount; ++i)
        {
            if (!cascades[i].enabled)
                continue;
            if (projectionMode == 1)
            {
                const Vector3f sc(cascades[i].sphere.x, cascades[i].sphere.y, cascades[i].sphere.z);
                const Vector3f d = bounds.m_Center - sc;
                const float dx = Dot(d, right), dy = Dot(d, up);
                // Compares distances across the light only. A caster far up towards the light can
                // still shadow the slice, so its distance along the light must not rule it out.
                // The box counts as a sphere around its centre: with box radius 2 and slice radius
                // 10 it is dropped beyond 12.
                if (std::sqrt(dx * dx + dy * dy) > Magnitude(bounds.m_Extent) + cascades[i].sphere.w)
                    caster.cascadeMask &= ~(1u << i);
            }
            // No planes means no test, not a failed one; the caster then stays in the cascade.
            if (data.cascadeCount > 1 && planeCounts[i] > 0 && !AABB::IsInsidePlanes(bounds, planes[i], planeCounts[i]))
                caster.cascadeMask &= ~(1u << i);
        }
    }
}

// Draws the cascades into tiles of one map. The map is cleared once, before the first tile.
// Answers false when no cascade could be set up; the matrices are then unusable and the caller
// gives the map back.
bool RenderDirectional(ShadowCullData& data, const Light& light, RenderTexture* map, CasterSet& set,
                       const AABBMinMax& casterBounds, const AABBMinMax& receiverBounds, GlobalShaderProperties& state,
                       Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f forward = light.GetForward();
    LightPositionParam().Set(device.GetBuiltinParamValues(), Vector4f(forward.x, forward.y, forward.z, 0.0f));
    RenderTexture::SetActive(map);
    ClearShadowMap(device);
    ExecuteCommandBuffersForEvent(const_cast<Light&>(light).GetCommandBuffers(), 0, state);

    int columns = 1, rows = 1;
    GetCascadeLayout(data.cascadeCount, columns, rows);
    const int tileWidth = map->GetDataWidth() / columns;
    const int tileHeight = map->GetDataHeight() / rows;
    Cascade cascades[4];
    SetupDirectionalCascades(data, light, casterBounds, receiverBounds, tileWidth, tileHeight, cascades);
    CalculateCascadeCasterMasks(data, light, cascades, set);

    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool softBias = light.m_ShadowType == 2 && caps.shaderCapsLevel >= 30 &&
                          caps.hasScreenSpaceShadowCollection && GetSoftShadowsEnabled();
    // Soft shadows sample over a wider area and need a larger offset along the normal: a normal
    // bias of 0.4 becomes 1.0.
    const float normalBias = light.m_ShadowNormalBias * (softBias ? 2.5f : 1.0f);
    int firstEnabled = -1;
    for (int i = 0; i < data.cascadeCount; ++i)
    {
        Cascade& cascade = cascades[i];
        if (!cascade.enabled)
        {
            outMatrices[i].SetIdentity();
            continue;
        }
        if (firstEnabled < 0)
            firstEnabled = i;
        device.SetProjectionMatrix(cascade.projection);
        device.SetViewMatrix(cascade.view);
        // Read back after the projection was set, because the depth bias has to be scaled by the
        // depth term the device really uses, not by the one in the cascade.
        const Matrix4x4f& p = device.GetDeviceProjectionMatrix();
        // z is a world distance: the normal bias in units of the larger texel side, so cascades
        // that cover more ground with the same texels are offset further.
        const Vector4f bias(-light.m_ShadowBias * p.Get(2, 2), 1.0f,
                            normalBias * std::max(cascade.texelX, cascade.texelY), 0.0f);
        LightShadowBiasParam().Set(device.GetBuiltinParamValues(), bias);
        SetShadowProjectionParams(state, cascade.nearPlane, cascade.farPlane);
        const int column = i % columns, row = i / columns;
        // Shrinks the 0 to 1 range to the tile and moves it there. In a layout of 2 by 2, cascade
        // 3 sits in column 1 and row 1, so x = 0.4 becomes 0.4 x 0.5 + 0.5 = 0.7.
        Matrix4x4f tile;
        tile.SetIdentity();
        tile.Get(0, 0) = 1.0f / float(columns);
        tile.Get(1, 1) = 1.0f / float(rows);
        tile.Get(0, 3) = float(column) / float(columns);
        tile.Get(1, 3) = float(row) / float(rows);
        MultiplyMatrices4x4(&tile, &cascade.worldToShadow, &outMatrices[i]);
        RectInt viewport{column * tileWidth, row * tileHeight, tileWidth, tileHeight};
        // A lone cascade leaves a border of one texel that keeps its cleared depth, so lookups
        // held at the edge of the map find no shadow instead of stretching the outermost caster.
        if (data.cascadeCount == 1)
            viewport = RectInt{1, 1, tileWidth - 2, tileHeight - 2};
        device.SetViewport(viewport);
        RenderShadowCasters(i, data, set, state, bias);
    }
    if (firstEnabled < 0)
        return false;
    // Needs its own loop, because the first enabled cascade may come after a disabled one. All
    // matrices are then valid, whichever cascade a lookup picks.
    for (int i = 0; i < data.cascadeCount; ++i)
        if (!cascades[i].enabled)
            outMatrices[i] = outMatrices[firstEnabled];
    return true;
}

// Draws the six cube faces one after the other, each with its own clear and its own choice of
// casters. No shadow matrix is produced, so the first output matrix of RenderShadowMaps is left as
// the caller passed it.
void RenderPoint(const ShadowCullData& data, const Light& light, RenderTexture* map, CasterSet& set,
                 GlobalShaderProperties& state)
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f& position = light.m_WorldPosition;
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    // w holds one over the range, with which a pass can turn a distance from the light into a 0 to
    // 1 value: with range 20, a distance of 5 gives 0.25.
    LightPositionRangeParam().Set(values, Vector4f(position.x, position.y, position.z, 1.0f / light.m_Range));
    LightPositionParam().Set(values, Vector4f(position.x, position.y, position.z, 1.0f));
    Matrix4x4f projection;
    CalculatePointLightFaceProjection(light.m_Range, projection);
    LightShadowBiasParam().Set(values, Vector4f(light.m_ShadowBias, 0, 0, 0));
    for (int face = 0; face < 6; ++face)
    {
        RenderTexture::SetActive(map, 0, face);
        ClearShadowMap(device);
        // The light's commands run once per map, not once per face, so they see the first face
        // active.
        if (face == 0)
            ExecuteCommandBuffersForEvent(const_cast<Light&>(light).GetCommandBuffers(), 0, state);
        Matrix4x4f view, viewProjection;
        CalculatePointLightFaceView(face, position, view);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix(view);
        SetShadowProjectionParams(state, GetPointLightShadowNear(light.m_Range), GetPointLightShadowFar(light.m_Range));
        MultiplyMatrices4x4(&projection, &view, &viewProjection);
        // Every face reuses bit 0 of the mask, overwriting the answer for the face before, and is
        // therefore drawn as cascade 0. A caster across an edge of the cube is drawn in several
        // faces.
        for (ShadowCaster& caster : set.casters)
            caster.cascadeMask = IsCasterInPointLightFace(viewProjection, caster.node.worldAABB) ? 1u : 0u;
        RenderShadowCasters(0, data, set, state, Vector4f(light.m_ShadowBias, 0, 0, 0));
    }
}

// One perspective view with all the casters found; their masks are still 1, so no further choice
// is made here.
void RenderSpot(const ShadowCullData& data, const Light& light, RenderTexture* map, CasterSet& set,
                GlobalShaderProperties& state, Matrix4x4f outMatrices[4])
{
    GfxDevice& device = GetGfxDevice();
    const Vector3f& position = light.m_WorldPosition;
    LightPositionParam().Set(device.GetBuiltinParamValues(), Vector4f(position.x, position.y, position.z, 1.0f));
    RenderTexture::SetActive(map);
    ClearShadowMap(device);
    ExecuteCommandBuffersForEvent(const_cast<Light&>(light).GetCommandBuffers(), 0, state);
    Matrix4x4f view, projection, viewProjection, biasMatrix;
    CalculateSpotLightShadowMatrices(light, view, projection);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    const Vector4f bias(GetSpotLightShadowBias(light, device.UsesOpenGLClipSpace()), 0, 0, 0);
    LightShadowBiasParam().Set(device.GetBuiltinParamValues(), bias);
    GetShadowBiasMatrix(biasMatrix);
    MultiplyMatrices4x4(&projection, &view, &viewProjection);
    // World space to the whole map, as a spot light has no tiles.
    MultiplyMatrices4x4(&biasMatrix, &viewProjection, &outMatrices[0]);
    // The near distance is 4 percent of the range: a light with range 50 passes 2 and 50.
    SetShadowProjectionParams(state, 0.04f * light.m_Range, light.m_Range);
    RenderShadowCasters(0, data, set, state, bias);
}
} // namespace

// Answers the drawn map, or null when the light has nothing to draw or no map can be had; null
// means the light is treated as unshadowed. A returned map comes from the pool of temporary
// buffers and is the caller's to give back. The cascade fields of data are rewritten for each
// light, so they must be used before the next call.
RenderTexture* RenderShadowMaps(ShadowCullData& data, const ActiveLight& active, const AABBMinMax& receiverBounds,
                                GlobalShaderProperties& state, Matrix4x4f outMatrices[kMaxShadowCascades])
{
    if (IsEmptyBounds(receiverBounds) || active.light == nullptr || data.camera == nullptr ||
        active.shadowData == nullptr)
        return nullptr;
    const Light& light = *active.light;
    const Camera& camera = *data.camera;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int type = light.m_Type;

    // A higher resolution setting means a smaller shift: setting 3 gives 0, setting 1 gives 2.
    data.resolutionShift = 3 - light.GetShadowResolution();
    if (type == kLightDirectional && !camera.GetOrthographic())
    {
        data.cascadeCount = caps.hasScreenSpaceShadowCollection ? GetShadowQuality().shadowCascades : 1;
        // Only 1, 2 and 4 are possible, and other numbers are rounded down: 3 becomes 2.
        data.cascadeCount = data.cascadeCount >= 4 ? 4 : data.cascadeCount >= 2 ? 2 : 1;
        CalculateCascadeSplits(data.cascadeCount, data.splitDistances, data.splitFractions, data.projectionNear,
                               data.shadowDistance);
    }
    else
    {
        data.cascadeCount = 1;
        CalculateCascadeSplits(1, data.splitDistances, data.splitFractions, data.projectionNear, data.shadowDistance);
    }
    // Reset for every light, since data is reused and not every cascade writes its sphere.
    for (int i = 0; i < 4; ++i)
        data.splitSpheres[i] = Vector4f(0, 0, 0, -std::numeric_limits<float>::infinity());
    for (int i = data.cascadeCount; i < kMaxShadowCascades; ++i)
        outMatrices[i].SetZero();

    // The light's screen rectangle is a fraction of the screen; the map size is chosen from its
    // size in pixels.
    const float rectWidth = active.screenRect.width * data.screenWidth;
    const float rectHeight = active.screenRect.height * data.screenHeight;
    const int size = CalculateShadowMapSize(type, data.screenWidth, data.screenHeight, rectWidth, rectHeight,
                                            data.resolutionShift, caps);
    int width = size;
    // Two cascades need only half the height.
    int height = data.cascadeCount == 2 ? size / 2 : size;
    const int format = ChooseShadowMapFormat(type, caps);
    if (format < 0)
        return nullptr;
    const bool cube = type == kLightPoint;
    GfxDevice& device = GetGfxDevice();
    // Checked before a buffer is taken, so giving up here leaves nothing to release.
    if (!ApplyShadowMapMemoryBudget(width, height, format, cube, caps.videoMemoryMB,
                                    device.GetTextureMemory() + device.GetRenderTextureMemory()))
        return nullptr;

    RenderBufferManager& pool = GetRenderBufferManager();
    // From here on, each way out that answers null must first give the buffer back.
    RenderTexture* map = pool.GetTempBuffer(width, height, RenderTexture::kDepth24, format,
                                            cube ? uint32_t(RenderBufferManager::kFlagCubeMap) : 0u,
                                            RenderBufferManager::kRWDefault, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    map->SetFilterMode(ChooseShadowMapFilterMode(format, light.m_ShadowType == 2, caps));
    map->ApplySettings();
    if (!map->Create())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }

    ShadowCasterCullingRecord& record = *static_cast<ShadowCasterCullingRecord*>(active.shadowData);
    // The caster jobs write the index arrays and counts of the record, so nothing may read them
    // before this wait.
    SyncFence(record.fence);
    // Modules that watch culling (the renderer scene reports renderers that
    // became visible) see the light's casters as a culling result.
    CullingOutput casterOutput;
    for (int list = 0; list < kRendererListCount; ++list)
    {
        // Points at the record's own arrays without copying, so this output is only good while the
        // record is. Capacity equals count because there is no room to add more.
        casterOutput.lists[list].indices = record.casters[list];
        casterOutput.lists[list].count = record.casterCounts[list];
        casterOutput.lists[list].capacity = record.casterCounts[list];
    }
    GlobalCallbacks::Get().afterCulling.Invoke(static_cast<const void*>(record.parameters),
                                               static_cast<void*>(&casterOutput));
    CasterSet set;
    AABBMinMax casterBounds;
    GatherCasters(data, record, type == kLightDirectional, set, casterBounds);
    if (set.casters.empty())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }

    const bool srgb = device.GetSRGBWrite();
    // Depth values stored as colour must not be gamma converted. The old setting has to come back
    // on both ways out below.
    device.SetSRGBWrite(false);
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(type == kLightPoint);
    // With no caster inside the camera's planes, the receivers give the depth range instead. The
    // empty box would put infinities into the light's position.
    if (IsEmptyBounds(casterBounds))
        casterBounds = receiverBounds;
    // Only a directional light can fail to draw; the other two types always count as drawn.
    bool drawn = true;
    {
        // Lives just for this block, so the camera's matrices are back before the light's later
        // commands run. That covers the projection, which RenderShadowCasters does not restore.
        DeviceMVPMatricesState savedMatrices(device);
        if (type == kLightDirectional)
            drawn = RenderDirectional(data, light, map, set, casterBounds, receiverBounds, state, outMatrices);
        else if (type == kLightPoint)
            RenderPoint(data, light, map, set, state);
        else
            RenderSpot(data, light, map, set, state, outMatrices);
    }
    device.SetUserBackfaceMode(backface);
    if (!drawn)
    {
        // No cascade reaches past the near plane: nothing of the view can
        // be shadowed, and no cascade has a matrix to lend the others.
        device.SetSRGBWrite(srgb);
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    // The light's second set of commands runs once the map is complete and still active, with sRGB
    // writes still off.
    ExecuteCommandBuffersForEvent(const_cast<Light&>(light).GetCommandBuffers(), 1, state);
    device.SetSRGBWrite(srgb);
    return map;
}
