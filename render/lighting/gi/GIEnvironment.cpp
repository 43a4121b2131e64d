/*
 * Turns the scene's ambient settings into a hash that identifies the environment and into a float
 * cube map of its light. ComputeRenderSettingsEnvironmentHash and CaptureEnvironmentWithResult
 * choose between the same three cases, a skybox with a material, three ambient colours, or one
 * flat colour, and must stay in step so that the hash covers what the capture uses. The skybox
 * case renders six faces on the device and reads them back; the others are computed on the CPU.
 * The output is six faces in a row, each resolution x resolution texels of four floats.
 */
#include "render/lighting/gi/GIEnvironment.h"
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/memory/DynamicArray.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderTexture.h"
#include "render/lighting/Light.h"
#include "render/lighting/RenderSettings.h"
#include "render/lighting/Skybox.h"
#include "render/lighting/gi/GIKeys.h"
#include "render/lighting/gi/GILights.h"
#include "render/shaders/Material.h"
#include "render/textures/Image.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include <algorithm>
#include <cstring>

// Indexed by cube face, giving the material pass that draws it: face 0 uses pass 2 and face 4 uses
// pass 0. It applies just to skyboxes with six passes.
const int kGIEnvironmentFacePass[6] = {2, 3, 4, 5, 0, 1};

namespace
{
ColorRGBAf GIScaleColor(const ColorRGBAf& c, float s) { return ColorRGBAf(c.r * s, c.g * s, c.b * s, c.a * s); }

int32_t GIEnvironmentLinearFlag() { return GetActiveColorSpace() == 1 ? 1 : 0; }

// The last link of each non-empty environment hash, whichever case made it.
void GIEnvironmentSeal(uint64_t& h1, uint64_t& h2)
{
    const int32_t seal = kGIHashSeal;
    GIHashChain(&seal, sizeof seal, h1, h2);
}

// Hashes the products, not colour and scale apart, so settings with equal results share a hash:
// channels of 0.5 at scale 2 match channels of 1 at scale 1.
void GIHashScaledColor(const ColorRGBAf& color, float scale, uint64_t& h1, uint64_t& h2)
{
    const float values[4] = {color.r * scale, color.g * scale, color.b * scale, color.a * scale};
    GIHashChain(values, sizeof values, h1, h2);
}

Hash128 GIPropertyEntryHash(const FastPropertyName& name, const void* bytes, size_t count, const void* more = nullptr,
                            size_t moreCount = 0)
{
    uint64_t h1 = 0, h2 = 0;
    const char* text = name.GetName();
    // A null name is hashed as zero bytes. The name goes in first, so that equal values under
    // different names give different entries.
    GIHashChain(text, text != nullptr ? std::strlen(text) : 0, h1, h2);
    GIHashChain(bytes, count, h1, h2);
    if (more != nullptr)
        GIHashChain(more, moreCount, h1, h2);
    return Hash128(h1, h2);
}

// Fills every texel of the six faces with one linear colour.
void FillEnvironment(float* buffer, int resolution, const float texel[4])
{
    // Widened to size_t before multiplying. A resolution of 16 gives 6 x 256 = 1536 texels, or
    // 6144 floats.
    const size_t count = size_t(6) * size_t(resolution) * size_t(resolution);
    for (size_t i = 0; i < count; ++i)
        std::memcpy(buffer + i * 4, texel, 4 * sizeof(float));
}

// Renders the sky into a temporary target once per face and converts each face into the buffer.
// Unavailable means that there is no device or render texture support at all; failed means that
// the device or the target could not be used this time.
GICaptureResult CaptureSkybox(int resolution, float* buffer, const RenderSettings& settings, Quarn::Material& sky)
{
    if (!RenderTexture::IsEnabled() || !IsGfxDevice())
        return kGICaptureUnavailable;
    GfxDevice& device = GetGfxDevice();
    // A frame is opened only when none is running, and each exit below closes it only if it was
    // opened here, so a caller's own frame goes on.
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    if (!device.IsValidState())
    {
        if (beganFrame)
            device.EndFrame();
        return kGICaptureFailed;
    }
    // Half floats read back as floats where the device renders them, else bytes.
    const int kHalfFormat = 2;
    // The render target and readback formats are chosen together: half floats are read into
    // 16-byte texels, bytes into 4-byte ones. pixelBytes and ConvertEnvironmentFace depend on this
    // pairing.
    const bool half = GetGraphicsCaps().supportsRenderTextureFormat[kHalfFormat];
    const int colorFormat = half ? kHalfFormat : 0;
    const int imageFormat = half ? kTexFormatARGBFloat : kTexFormatARGB32;
    RenderBufferManager* buffers = GetRenderBufferManagerPtr();
    RenderTexture* target = buffers != nullptr
                                ? buffers->GetTempBuffer(resolution, resolution, 1, colorFormat, 0, 0, 1)
                                : nullptr;
    if (target == nullptr)
    {
        if (beganFrame)
            device.EndFrame();
        return kGICaptureFailed;
    }

    RenderStateSnapshot state;
    // Saved before the target, matrices and light parameters change, so that the caller's camera
    // state can be put back.
    Camera::SaveRenderState(state);
    RenderTexture::SetActive(target, 0, -1);
    device.SetUserBackfaceMode(true);
    Matrix4x4f projection;
    // A 90 degree view with aspect 1 covers exactly one side of a cube, so six of them meet at the
    // edges without gaps or overlap.
    projection.SetPerspective(90.0f, 1.0f, 0.1f, 10.0f);
    device.SetProjectionMatrix(projection);
    const Vector3f sun = GetGISunDirection(settings);
    int index = -1;
    // The w of 0 marks a direction, not a position. The light colour below is set to black, so the
    // sky shader gets the sun's direction without its colour.
    if (FindBuiltinVectorParam("_WorldSpaceLightPos0", &index))
        device.GetBuiltinParamValues().SetVectorParam(index, Vector4f(sun.x, sun.y, sun.z, 0.0f));
    if (FindBuiltinVectorParam("_LightColor0", &index))
        device.GetBuiltinParamValues().SetVectorParam(index, Vector4f(0, 0, 0, 0));

    const int pixelBytes = imageFormat == kTexFormatARGBFloat ? 16 : 4;
    dynamic_array<uint8_t> pixels(size_t(resolution) * size_t(resolution) * size_t(pixelBytes), kMemTempAlloc);
    ImageReference image(resolution, resolution, resolution * pixelBytes, imageFormat, pixels.data());
    const bool sixSided = sky.GetPassCount() == 6;
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int face = 0; face < 6; ++face)
    {
        Matrix4x4f view;
        view.SetBasisRows(kCubeFaceAxes[face][0], kCubeFaceAxes[face][1],
                          kCubeFaceAxes[face][2]);
        device.SetViewMatrix(view);
        device.SetWorldMatrix(identity);
        device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 0), 1.0f, 0);
        if (sixSided)
            RenderSkyboxSixSided(sky, kGIEnvironmentFacePass[face]);
        else
            RenderSkyboxSphere(sky);
        // Cleared for each face, so that a readback which writes nothing gives black instead of
        // repeating the previous face.
        std::fill(pixels.begin(), pixels.end(), uint8_t(0));
        device.ReadbackImage(image, 0, 0, resolution, resolution, 0, 0);
        // The ambient intensity is applied here, to the finished pixels; the sky itself is drawn
        // without it.
        ConvertEnvironmentFace(buffer, settings.m_AmbientIntensity, image, face);
    }

    device.SetUserBackfaceMode(false);
    // Restored before the target is released, because until then the target may still be the
    // active one.
    Camera::RestoreRenderState(state);
    buffers->ReleaseTempBuffer(target);
    if (beganFrame)
        device.EndFrame();
    return kGICaptureDone;
}
} // namespace

// Gives the direction from the scene towards the sun, the reverse of the way its light travels.
// The owner's transform turns -Z into world space; without a transform the light's own forward
// vector is negated, and without a sun the result is plain -Z.
Vector3f GetGISunDirection(const RenderSettings& settings)
{
    const Light* sun = settings.GetSun();
    if (sun == nullptr)
        return Vector3f(0, 0, -1);
    const Quarn::GameObject* owner = sun->GetGameObjectPtr();
    if (const Transform* transform = owner != nullptr ? owner->QueryComponent<Transform>() : nullptr)
        return transform->TransformDirection(Vector3f(0, 0, -1));
    return -sun->GetForward();
}

// Hashes the saved properties one by one, sorts those hashes and chains them, so that the order in
// which the sheet stores its properties does not matter. The lightmap flags and shader keywords
// follow. A null material gives the default hash.
Hash128 ComputeMaterialHash(const Quarn::Material* material)
{
    if (material == nullptr)
        return Hash128();
    const Quarn::QuarnPropertySheet& sheet = material->GetSavedProperties();
    dynamic_array<Hash128> entries(kMemTempAlloc);
    for (const auto& texEnv : sheet.m_TexEnvs)
    {
        // Copied into plain arrays so that exactly these floats are hashed. A texture property
        // counts through its name, scale and offset.
        const float scale[2] = {texEnv.second.m_Scale.x, texEnv.second.m_Scale.y};
        const float offset[2] = {texEnv.second.m_Offset.x, texEnv.second.m_Offset.y};
        entries.push_back(GIPropertyEntryHash(texEnv.first, scale, sizeof scale, offset, sizeof offset));
    }
    for (const auto& value : sheet.m_Floats)
        entries.push_back(GIPropertyEntryHash(value.first, &value.second, sizeof(float)));
    for (const auto& color : sheet.m_Colors)
    {
        const float values[4] = {color.second.r, color.second.g, color.second.b, color.second.a};
        entries.push_back(GIPropertyEntryHash(color.first, values, sizeof values));
    }
    // Without the sort, two sheets with the same properties in another order would hash
    // differently.
    std::sort(entries.begin(), entries.end(), GIKeyCompare());
    uint64_t h1 = 0, h2 = 0;
    GIHashChain(entries.data(), entries.size() * sizeof(Hash128), h1, h2);
    const int32_t flags = int32_t(material->GetLightmapFlags());
    GIHashChain(&flags, sizeof flags, h1, h2);
    const std::string& keywords = material->GetShaderKeywords();
    GIHashChain(keywords.data(), keywords.size(), h1, h2);
    return Hash128(h1, h2);
}

Hash128 ComputeSkyboxEnvironmentHash(const RenderSettings& settings)
{
    const Vector3f sun = GetGISunDirection(settings);
    const Hash128 material = ComputeMaterialHash(settings.GetSkyboxMaterial());
    // Whole numbers instead of raw floats, so directions that quantize alike share a hash.
    const int32_t direction[3] = {QuantizeGIValue(sun.x), QuantizeGIValue(sun.y), QuantizeGIValue(sun.z)};
    uint64_t b1 = 0, b2 = 0;
    GIHashChain(direction, sizeof direction, b1, b2);
    const uint64_t b[2] = {b1, b2};
    // The chain goes on from the material's hash, then takes the direction's hash as 16 bytes, the
    // intensity, the colour space flag and the seal. Each step feeds the next, so the order is
    // part of the result.
    uint64_t h1 = material.hashData.u64[0], h2 = material.hashData.u64[1];
    GIHashChain(b, sizeof b, h1, h2);
    GIHashChain(&settings.m_AmbientIntensity, sizeof(float), h1, h2);
    const int32_t linear = GIEnvironmentLinearFlag();
    GIHashChain(&linear, sizeof linear, h1, h2);
    GIEnvironmentSeal(h1, h2);
    return Hash128(h1, h2);
}

// Returns the default hash when there is no environment light to speak of: no settings, an
// intensity of zero or less, or a flat colour that scales to black.
Hash128 ComputeRenderSettingsEnvironmentHash()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (settings == nullptr)
        return Hash128();
    const float intensity = settings->m_AmbientIntensity;
    if (intensity <= 0.0f)
        return Hash128();
    // Skybox mode without a material does not stop here; it falls through to the flat sky colour,
    // as it does in the capture.
    if (settings->m_AmbientMode == kAmbientSkybox && settings->GetSkyboxMaterial() != nullptr)
        return ComputeSkyboxEnvironmentHash(*settings);
    uint64_t h1 = 0, h2 = 0;
    if (settings->m_AmbientMode == kAmbientTrilight)
    {
        GIHashScaledColor(settings->m_AmbientSkyColor, intensity, h1, h2);
        GIHashScaledColor(settings->m_AmbientEquatorColor, intensity, h1, h2);
        GIHashScaledColor(settings->m_AmbientGroundColor, intensity, h1, h2);
        const int32_t linear = GIEnvironmentLinearFlag();
        GIHashChain(&linear, sizeof linear, h1, h2);
        GIEnvironmentSeal(h1, h2);
        return Hash128(h1, h2);
    }
    const ColorRGBAf& sky = settings->m_AmbientSkyColor;
    // Alpha is left out of the test, so a sky colour of (0, 0, 0, 1) still counts as black.
    if (sky.r * intensity == 0.0f && sky.g * intensity == 0.0f && sky.b * intensity == 0.0f)
        return Hash128();
    // The colour space flag is not added for a flat colour; the flat branch of the capture does
    // not test the colour space either.
    GIHashScaledColor(sky, intensity, h1, h2);
    GIEnvironmentSeal(h1, h2);
    return Hash128(h1, h2);
}

// Writes one face of linear RGBA floats from an image in A, R, G, B order. The image width sets
// the face size, so it must equal the buffer's resolution. An image without data or in another
// format leaves the buffer unchanged.
void ConvertEnvironmentFace(float* buffer, float scale, const ImageReference& image, int face)
{
    const int format = image.GetFormat();
    if (buffer == nullptr || !image.HasData() || (format != kTexFormatARGB32 && format != kTexFormatARGBFloat))
        return;
    const int n = image.GetWidth();
    // The scale is treated as a gamma value too and is made linear before it multiplies the linear
    // colour.
    const float k = GammaToLinear(scale);
    const bool linear = GetActiveColorSpace() == 1;
    // Faces lie one after another: with n = 4, face 2 starts at float 2 x 4 x 4 x 4 = 128.
    float* out = buffer + size_t(face) * size_t(n) * size_t(n) * 4;
    // The second bound keeps an image taller than it is wide from running into the next face.
    for (int row = 0; row < image.GetHeight() && row < n; ++row)
    {
        const uint8_t* texels = image.GetRowPtr(row);
        for (int x = 0; x < n; ++x, out += 4)
        {
            float r, g, b;
            if (format == kTexFormatARGBFloat)
            {
                float argb[4];
                std::memcpy(argb, texels + size_t(x) * 16, sizeof argb);
                // Float pixels are already linear when the project renders in linear space and
                // need decoding only otherwise. Index 0 is alpha, which is skipped.
                r = linear ? argb[1] : GammaToLinear(argb[1]);
                g = linear ? argb[2] : GammaToLinear(argb[2]);
                b = linear ? argb[3] : GammaToLinear(argb[3]);
            }
            else
            {
                const uint8_t* argb = texels + size_t(x) * 4;
                // The factor is 1/255, so byte 255 becomes 1.0. Byte pixels are decoded in either
                // colour space.
                r = GammaToLinear(argb[1] * 0.003921569f);
                g = GammaToLinear(argb[2] * 0.003921569f);
                b = GammaToLinear(argb[3] * 0.003921569f);
            }
            out[0] = k * r;
            out[1] = k * g;
            out[2] = k * b;
            out[3] = 1.0f;
        }
    }
}

// The buffer must hold 6 x resolution x resolution x 4 floats, which is 6144 for a resolution of
// 16. Intensity is not tested here, so zero gives a black environment and not a failure.
GICaptureResult CaptureEnvironmentWithResult(int resolution, float* buffer)
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (buffer == nullptr || settings == nullptr || resolution <= 0)
        return kGICaptureFailed;
    const float intensity = settings->m_AmbientIntensity;
    Quarn::Material* sky = settings->GetSkyboxMaterial();
    if (settings->m_AmbientMode == kAmbientSkybox && sky != nullptr)
        return CaptureSkybox(resolution, buffer, *settings, *sky);
    if (settings->m_AmbientMode == kAmbientTrilight)
    {
        const ColorRGBAf equator = GIScaleColor(settings->m_AmbientEquatorColor, intensity);
        // Face 2 takes the sky colour, face 3 the ground colour and the four sides the equator
        // colour.
        const ColorRGBAf faces[6] = {equator, equator, GIScaleColor(settings->m_AmbientSkyColor, intensity),
                                     GIScaleColor(settings->m_AmbientGroundColor, intensity), equator, equator};
        const size_t texels = size_t(resolution) * size_t(resolution);
        dynamic_array<ColorRGBA32> pixels(texels, kMemTempAlloc);
        for (int face = 0; face < 6; ++face)
        {
            // Stored as A, R, G, B bytes.
            const ColorRGBA32 c = ColorRGBA32::FromColorRGBAf(faces[face]);
            // The constructor's slots are filled out of order on purpose: alpha goes first in
            // memory, to match the ARGB32 layout that ConvertEnvironmentFace reads.
            const ColorRGBA32 argb(c.a, c.r, c.g, c.b);
            std::fill(pixels.begin(), pixels.end(), argb);
            const ImageReference image(resolution, resolution, resolution * 4, kTexFormatARGB32, pixels.data());
            // Scale 1, because the intensity is already in the face colours and would otherwise
            // count twice.
            ConvertEnvironmentFace(buffer, 1.0f, image, face);
        }
        return kGICaptureDone;
    }
    // Reached by the flat mode and by skybox mode without a material. The colour is scaled first
    // and made linear after, and it stays in floats without passing through bytes.
    const ColorRGBAf c = GIScaleColor(settings->m_AmbientSkyColor, intensity);
    const float texel[4] = {GammaToLinear(c.r), GammaToLinear(c.g), GammaToLinear(c.b), c.a};
    FillEnvironment(buffer, resolution, texel);
    return kGICaptureDone;
}
