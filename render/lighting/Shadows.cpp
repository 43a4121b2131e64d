/*
 * Pure calculations and small state updates around a shadow map rather than any drawing. For one
 * light, a size comes from its screen footprint, a format and filter mode from the device
 * capabilities, and the memory budget then shrinks that size, since the estimate needs the format.
 * Separate helpers build the cascade splits, the point-face and spot matrices and the caster sort
 * keys. The last stage writes receiver data to two places: built-in shader parameters on the
 * device, and the keyword set in the global shader state. Quality level and capabilities are read
 * afresh on each call, so results follow a change of either.
 */
#include "render/lighting/Shadows.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "core/math/AABB.h"
#include "core/math/Plane.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/QualitySettings.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/Light.h"
#include "render/lighting/ShadowCulling.h"
#include "render/shaders/ShaderKeywords.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include <algorithm>
#include <cmath>

namespace
{
// The values double as indices into caps.supportsRenderTextureFormat, so they must keep matching
// that table.
enum
{
    kShadowFormatRGBA = 0,
    kShadowFormatDepth = 1,
    kShadowFormatNative = 3,
    kShadowFormatRGFloat = 12,
    kShadowFormatRFloat = 14,
    kShadowFormatRHalf = 15,
};

// Rounds up by smearing the highest set bit of value - 1 into all lower bits, then adding 1.
// Values of 1 or less give 1.
int NextPowerOfTwo(int value)
{
    if (value <= 1)
        return 1;
    // Subtracting first keeps exact powers unchanged: 1024 becomes 1023, then 1024 again, while
    // 1025 becomes 1024, smears to 2047 and gives 2048.
    uint32_t v = uint32_t(value) - 1;
    v |= v >> 1;
    v |= v >> 2;
    v |= v >> 4;
    v |= v >> 8;
    v |= v >> 16;
    // Above 2^30 the smear fills all 31 bits and adding 1 would overflow int, so the result is
    // held at 2^30.
    return v >= 0x7FFFFFFFu ? 0x40000000 : int(v + 1);
}

int ShiftedSize(int size, int shift)
{
    if (shift <= 0)
        return size;
    // Shifting a 32-bit int by 32 or more is undefined, so large shifts yield 0; callers then
    // raise that to their minimum size.
    return shift >= 31 ? 0 : size >> shift;
}

int BuiltinMatrix(const char* name)
{
    int index = -1;
    return FindBuiltinMatrixParam(name, &index) ? index : -1;
}

// The length that a unit step along the input x axis has after the matrix, used as a measure of
// its scale. The translation in column 3 plays no part.
float FirstColumnLength(const Matrix4x4f& m)
{
    return std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
}
} // namespace

const QualitySetting& GetShadowQuality()
{
    // A static object, so the returned reference stays valid after the call when there are no
    // settings.
    static const QualitySetting kDefaults;
    const QualitySettings* settings = GetQualitySettingsPtr();
    return settings != nullptr ? settings->GetCurrent() : kDefaults;
}

void CalculateCascadeSplits(int count, float distances[5], float fractions[5], float nearPlane, float shadowDistance)
{
    count = std::clamp(count, 1, int(kMaxShadowCascades));
    const QualitySetting& quality = GetShadowQuality();
    distances[0] = nearPlane;
    distances[count] = shadowDistance;
    fractions[0] = 0.0f;
    fractions[count] = 1.0f;
    if (count == 2)
        fractions[1] = quality.shadowCascade2Split;
    else if (count == 4)
    {
        fractions[1] = quality.shadowCascade4Split.x;
        fractions[2] = quality.shadowCascade4Split.y;
        fractions[3] = quality.shadowCascade4Split.z;
    }
    // Interpolates from the near plane, not from zero: near 1, shadow distance 101 and fraction
    // 0.25 put the split at 26.
    if (count == 2 || count == 4)
        for (int i = 1; i < count; ++i)
            distances[i] = nearPlane + (shadowDistance - nearPlane) * fractions[i];
    // Entries past the last cascade stay just beyond it, so that shaders
    // comparing against them never select a cascade that does not exist.
    for (int i = count + 1; i <= 4; ++i)
    {
        distances[i] = distances[i - 1] * 1.01f;
        fractions[i] = fractions[i - 1] * 1.01f;
    }
}

void GetCascadeLayout(int cascadeCount, int& columns, int& rows)
{
    columns = cascadeCount >= 2 ? 2 : 1;
    rows = cascadeCount >= 4 ? 2 : 1;
}

int CalculateShadowMapSize(int lightType, float screenWidth, float screenHeight, float rectWidthPixels,
                           float rectHeightPixels, int resolutionShift, const GraphicsCaps& caps)
{
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    if (lightType == kLightDirectional)
    {
        const int screen = int(std::max(screenWidth, screenHeight));
        // The shift comes before the cap, so the first step of a lower resolution may change
        // nothing. For a 1920 wide screen, 7296 rounds up to 8192; shifts 0 and 1 both end at 4096
        // with big memory, and shift 2 gives 2048.
        const int size = ShiftedSize(NextPowerOfTwo(int(float(screen) * 3.8f)), resolutionShift);
        if (size < 32)
            return 32;
        return std::min({size, bigMemory ? 4096 : 2048, caps.maxRenderTextureSize});
    }
    if (lightType == kLightSpot)
    {
        // Twice the larger side of the rectangle is rounded up: 300 x 200 pixels gives 600, hence
        // 1024 before the shift.
        const int size = ShiftedSize(NextPowerOfTwo(int(2.0f * std::max(rectWidthPixels, rectHeightPixels))),
                                     resolutionShift);
        if (size < 16)
            return 16;
        return std::min({size, bigMemory ? 2048 : 1024, caps.maxRenderTextureSize});
    }
    if (lightType == kLightPoint)
    {
        const int size =
            ShiftedSize(NextPowerOfTwo(int(std::max(rectWidthPixels, rectHeightPixels))), resolutionShift);
        if (size < 16)
            return 16;
        return std::min({size, bigMemory ? 1024 : 512, caps.maxCubeMapSize});
    }
    return 128;
}

int ChooseShadowMapFormat(int lightType, const GraphicsCaps& caps)
{
    if (lightType != kLightPoint)
        return caps.hasNativeShadowMaps ? kShadowFormatNative : kShadowFormatDepth;
    if (!caps.hasRenderToCubemap)
        return -1;
    // With this flag there is no fallback to the float formats; without RGBA support the light
    // gets no map.
    if (caps.pointLightShadowsNeedRGBA)
        return caps.supportsRenderTextureFormat[kShadowFormatRGBA] ? kShadowFormatRGBA : -1;
    for (int format : {int(kShadowFormatRFloat), int(kShadowFormatRGFloat), int(kShadowFormatRHalf)})
        if (caps.supportsRenderTextureFormat[format])
            return format;
    return -1;
}

int ChooseShadowMapFilterMode(int format, bool softShadows, const GraphicsCaps& caps)
{
    // Tested first, so for native maps it takes precedence over the no-filter flag below.
    if (format == kShadowFormatNative && caps.alwaysFilterNativeShadowMaps)
        return 1;
    if ((caps.hasScreenSpaceShadowCollection || softShadows) && !caps.noFilterNativeShadowMaps)
        return 1;
    return 0;
}

int64_t EstimateShadowMapBytes(int width, int height, int format, bool cube)
{
    // Clamping each side stops two negative sizes from multiplying into a positive area, and the
    // 64-bit product cannot overflow.
    const int64_t pixels = int64_t(std::max(width, 0)) * int64_t(std::max(height, 0));
    const bool depthOnly = format == kShadowFormatDepth || format == kShadowFormatNative;
    int64_t colorBytes = depthOnly ? 0 : int64_t(RenderTexture::GetColorFormatBytes(format)) * pixels;
    // Only colour is counted six times; the 4 bytes of depth per pixel are counted once. A 512
    // cube with 4-byte colour comes to 6 MiB + 1 MiB = 7 MiB.
    if (cube)
        colorBytes *= 6;
    return colorBytes + 4 * pixels;
}

bool ApplyShadowMapMemoryBudget(int& width, int& height, int format, bool cube, float videoMemoryMB,
                                int64_t usedDeviceBytes)
{
    // Kilobytes, in 64 bits: the device's totals pass 2 GiB on large scenes.
    const int64_t budget = int64_t(double(int64_t(videoMemoryMB * 1024.0f) - usedDeviceBytes / 1024) * 0.3);
    // With 128 MB of video memory and 96 MB in use, the budget is 9830 KB. A 2048 square depth map
    // needs 16384 KB and is halved to 1024, which needs 4096 KB and stays. When the device is over
    // its memory the budget is negative and no size can satisfy it.
    while (EstimateShadowMapBytes(width, height, format, cube) / 1024 >= budget)
    {
        // Taken before halving, this ends the loop even under a zero or negative budget. A side
        // below 10 halves to 4 or less, so leaving this way makes the function return false.
        const bool tiny = width < 10 || height < 10;
        width /= 2;
        height /= 2;
        if (tiny)
            break;
    }
    return width >= 5 && height >= 5;
}

bool AreShadowsSupported(bool requireDistance)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The depth format is required here for every light type, including point lights, whose maps
    // use a colour format.
    if (!caps.hasRenderTextures || !caps.hasDepthTextures || !caps.supportsRenderTextureFormat[kShadowFormatDepth] ||
        caps.shaderCapsLevel < 20)
        return false;
    const QualitySetting& quality = GetShadowQuality();
    if (quality.shadows == 0)
        return false;
    return !requireDistance || quality.shadowDistance > 0.0f;
}

// Does not repeat the device tests of AreShadowsSupported, so true here does not by itself mean
// that a map can be made.
bool GetSoftShadowsEnabled()
{
    if (GetGraphicsCaps().softShadowsUnusable)
        return false;
    const QualitySetting& quality = GetShadowQuality();
    return quality.shadows > 1 && quality.shadowDistance > 0.0f;
}

void SetShadowKeywords(GlobalShaderProperties& state, int lightType, int shadowType, bool screenSpace,
                       bool softAllowed)
{
    ShaderKeywordSet& keywords = state.keywords;
    keywords.Disable(kKeywordShadowsOff);
    keywords.Disable(kKeywordShadowsSoft);
    keywords.Disable(kKeywordShadowsNative);
    // Set before the mode keywords are cleared below; it survives because that list leaves the
    // soft keyword out.
    if (shadowType == 2 && softAllowed)
        keywords.Enable(kKeywordShadowsSoft);

    if (lightType == kLightDirectional && shadowType != 0 && GetShadowQuality().shadowProjection == 1)
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);

    // Clears what an earlier light may have left, so that just one of the screen, cube and depth
    // keywords is on afterwards. This must precede the enables below.
    for (int keyword : {int(kKeywordShadowsOff), int(kKeywordShadowsDepth), int(kKeywordShadowsScreen),
                        int(kKeywordShadowsCube), int(kKeywordShadowsNative)})
        keywords.Disable(keyword);
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Screen space takes precedence over the light type, which is only consulted when it is off.
    if (screenSpace)
    {
        keywords.Enable(kKeywordShadowsScreen);
        // Without a collection pass the receiver samples the cascaded map
        // itself and compares natively.
        if (caps.hasNativeShadowMaps && !caps.hasScreenSpaceShadowCollection)
            keywords.Enable(kKeywordShadowsNative);
    }
    else if (lightType == kLightPoint)
        keywords.Enable(kKeywordShadowsCube);
    else
    {
        keywords.Enable(kKeywordShadowsDepth);
        if (caps.hasNativeShadowMaps)
            keywords.Enable(kKeywordShadowsNative);
    }
}

void SetWorldToShadowMatrices(const Matrix4x4f matrices[kMaxShadowCascades], const ShadowCullData& data,
                              GlobalShaderProperties& state)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    static const char* const kMatrixNames[] = {"_World2Shadow1", "_World2Shadow2", "_World2Shadow3"};
    // Matrix 0 is not uploaded here, but it must still be valid because the cascade scales are
    // relative to it.
    for (int i = 1; i < kMaxShadowCascades; ++i)
    {
        const int index = BuiltinMatrix(kMatrixNames[i - 1]);
        // A name that is not a built-in matrix gives -1 and is skipped.
        if (index >= 0)
            values.SetMatrixParam(index, matrices[i]);
    }
    const float* d = data.splitDistances;
    static const BuiltinVectorHandle splitsNear("_LightSplitsNear");
    static const BuiltinVectorHandle splitsFar("_LightSplitsFar");
    // Cascade i spans d[i] to d[i + 1], so near and far are the same array offset by one, and all
    // five entries must be filled whatever the cascade count.
    splitsNear.Set(values, Vector4f(d[0], d[1], d[2], d[3]));
    splitsFar.Set(values, Vector4f(d[1], d[2], d[3], d[4]));
    static const BuiltinVectorHandle splitSpheres[4] = {
        BuiltinVectorHandle("quarn_ShadowSplitSpheres0"), BuiltinVectorHandle("quarn_ShadowSplitSpheres1"),
        BuiltinVectorHandle("quarn_ShadowSplitSpheres2"), BuiltinVectorHandle("quarn_ShadowSplitSpheres3")};
    float sqRadii[4];
    for (int i = 0; i < 4; ++i)
    {
        splitSpheres[i].Set(values, data.splitSpheres[i]);
        // The w component is taken as the sphere's radius and must not already be squared.
        sqRadii[i] = data.splitSpheres[i].w * data.splitSpheres[i].w;
    }
    static const BuiltinVectorHandle splitSqRadii("quarn_ShadowSplitSqRadii");
    splitSqRadii.Set(values, Vector4f(sqRadii[0], sqRadii[1], sqRadii[2], sqRadii[3]));
    // The small term keeps the divisions below finite when a matrix has a zero first column.
    const float first = FirstColumnLength(matrices[0]) + 1e-6f;
    float scales[4] = {1.0f, 0, 0, 0};
    for (int k = 1; k < 4; ++k)
        scales[k] = first / (FirstColumnLength(matrices[k]) + 1e-6f);
    static const BuiltinVectorHandle cascadeScales("quarn_ShadowCascadeScales");
    cascadeScales.Set(values, Vector4f(scales[0], scales[1], scales[2], scales[3]));
    if (data.cascadeCount < 2)
        state.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        state.keywords.Disable(kKeywordShadowsSingleCascade);
}

void CalculatePointLightFaceView(int face, const Vector3f& position, Matrix4x4f& out)
{
    // The rows of each face's rotation, faces +X, -X, +Y, -Y, +Z, -Z.
    static const float kRows[6][3][3] = {
        {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
    };
    face = std::clamp(face, 0, 5);
    const float(*r)[3] = kRows[face];
    Matrix4x4f rotation;
    rotation.SetBasisRows(Vector3f(r[0][0], r[0][1], r[0][2]), Vector3f(r[1][0], r[1][1], r[1][2]),
                          Vector3f(r[2][0], r[2][1], r[2][2]));
    Matrix4x4f translation;
    translation.SetTranslate(Vector3f(-position.x, -position.y, -position.z));
    // The translation applies first, then the rotation. For face +X and a light at (2, 0, 0), the
    // point (5, 0, 0) becomes (3, 0, 0) and then (0, 0, -3): what the face looks at has negative
    // view z. Swapping the factors would move the points by an unrotated offset.
    MultiplyMatrices4x4(&rotation, &translation, &out);
}

// The near plane shrinks with small lights: range 0.5 gives 0.005, while ranges of 1 and more give
// 0.01.
float GetPointLightShadowNear(float range) { return std::min(0.01f, 0.01f * range); }

float GetPointLightShadowFar(float range) { return 1.01f * range; }

void CalculatePointLightFaceProjection(float range, Matrix4x4f& out)
{
    out.SetPerspective(90.0f, 1.0f, GetPointLightShadowNear(range), GetPointLightShadowFar(range));
}

bool IsCasterInPointLightFace(const Matrix4x4f& faceViewProjection, const AABB& bounds)
{
    Plane planes[6];
    ExtractProjectionPlanes(faceViewProjection, planes);
    // Only the four side planes are tested, so a caster beyond the near or far plane is still
    // accepted.
    for (int i = 0; i < 4; ++i)
    {
        const Plane& plane = planes[i];
        const Vector3f& e = bounds.m_Extent;
        // Half the box's width along the plane normal. Extent (1, 2, 3) with normal (0.6, 0, -0.8)
        // reaches 0.6 + 2.4 = 3, so a centre 2 behind the plane is kept and one 4 behind is
        // rejected. Touching boxes are kept, and a box near a frustum corner may pass without
        // entering it.
        const float reach = std::fabs(plane.normal.x) * e.x + std::fabs(plane.normal.y) * e.y +
                            std::fabs(plane.normal.z) * e.z;
        if (plane.GetDistanceToPoint(bounds.m_Center) + reach < 0.0f)
            return false;
    }
    return true;
}

void CalculateSpotLightShadowMatrices(const Light& light, Matrix4x4f& view, Matrix4x4f& projection)
{
    Matrix4x4f worldToLight;
    worldToLight.SetInverseOfTR(light.m_WorldPosition, light.m_WorldRotation);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
    // The flip is applied after the world-to-light transform, so a point at light-space z = 5 gets
    // view z = -5, the same forward direction as the point-light faces.
    MultiplyMatrices4x4(&flip, &worldToLight, &view);
    projection.SetPerspectiveCotan(light.m_CotanHalfSpotAngle, 0.04f * light.m_Range, light.m_Range);
}

float GetSpotLightShadowBias(const Light& light, bool openGLDepthConvention)
{
    // OpenGL clip depth runs from -1 to 1, twice the length of a 0 to 1 range, so an equal bias
    // needs twice the value.
    return openGLDepthConvention ? light.m_ShadowBias * 2.0f : light.m_ShadowBias;
}

void GetShadowBiasMatrix(Matrix4x4f& out)
{
    out.SetIdentity();
    for (int i = 0; i < 3; ++i)
    {
        out.Get(i, i) = 0.5f;
        // The offset sits in the w column, so the matrix works before the perspective divide: x =
        // -2 with w = 4 becomes 1, and 1 / 4 = 0.25 matches -0.5 mapped to 0..1. The last row
        // stays as identity to keep w unchanged.
        out.Get(i, 3) = 0.5f;
    }
}

int64_t MakeShadowCasterSortKey(bool twoSided, uint32_t materialHash, uint32_t meshKey, float depth)
{
    const float clamped = std::clamp(depth, 0.0f, 1.0f);
    // At most 16383, so the depth stays within the 16 bits below the mesh key; 0.5 becomes 8191.
    const uint32_t quantized = uint32_t(clamped * 16383.0f);
    // The top bit becomes the sign of the returned key, so two-sided keys are negative and come
    // first in an ascending signed comparison. Comparing the keys as unsigned would put them last.
    const uint64_t high = (twoSided ? 0x80000000u : 0u) | (materialHash & 0x7FFFFFFFu);
    const uint64_t low = uint64_t(meshKey) * 65536u + quantized;
    return int64_t((high << 32) + low);
}

void SortShadowCasterItems(ShadowCasterSortItem* items, int count)
{
    // A negative count sorts nothing. std::sort is not stable, so items with equal keys may end up
    // in any order among themselves.
    std::sort(items, items + std::max(count, 0),
              [](const ShadowCasterSortItem& a, const ShadowCasterSortItem& b) { return a.key < b.key; });
}
