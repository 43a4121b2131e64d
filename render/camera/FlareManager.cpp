// Lens flares: per-camera fades from a visibility test towards each light,
// and the chains of camera-facing quads drawn from the dynamic vertex buffer.
#include "render/camera/FlareManager.h"
#include "render/lighting/RenderSettings.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "core/math/Ray.h"
#include "core/utility/InitializeAndCleanup.h"
#include "core/utility/ModuleInterfaces.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "physics/IRaycast.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/FastPropertyName.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/textures/Texture.h"
#include "scene/ManagerContext.h"
#include "scene/ObjectRegistry.h"
#include "scene/TimeManager.h"
#include <cmath>

namespace
{
// Null before first use and again after clean-up; a later GetFlareManager call would then make a
// new, empty manager.
FlareManager* s_FlareManager = nullptr;

void CleanupFlareManagerCallback(void*) { CleanupFlareManager(); }
// The instance is made on first use and destroyed at engine clean-up.
InitializeAndCleanupRegistration s_FlareManagerRegistration(nullptr, CleanupFlareManagerCallback, 0);

// Position, colour and first texture coordinate.
const uint32_t kFlareVertexChannels = 0x0D;

// Written straight into the vertex chunk, with its size as the stride: 12 bytes of position, 4 of
// colour and 8 of texture coordinates. The field order has to agree with the channels in
// kFlareVertexChannels.
struct FlareVertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(FlareVertex) == 24, "a flare vertex is 24 bytes");

// Converts one sRGB-encoded byte to linear with the piecewise sRGB curve: 128 is about 0.502,
// which becomes about 0.216 and so byte 55. For byte input the last branch is reached by 255 alone
// and gives 1.
uint8_t ToLinearByte(uint8_t value)
{
    const float x = value / 255.0f;
    float linear;
    if (x <= 0.04045f)
        linear = x / 12.92f;
    else if (x < 1.0f)
        linear = std::pow((x + 0.055f) / 1.055f, 2.4f);
    else
        linear = std::pow(x, 2.2f);
    return ColorRGBA32::FromColorRGBAf(ColorRGBAf(linear, 0, 0, 0)).r;
}
} // namespace

// Finds the part of the flare texture that holds image g, shrunk by the insets iu and iv. The v
// values are flipped to 1 - v when DrawFlareElements writes the vertices.
FlareTextureRect GetFlareTextureRect(int layout, int g, float iu, float iv)
{
    if (layout == 0)
    {
        if (g == 0)
            return {iu, 1.0f - iu, iv, 0.5f - iv};
        // Images from 1 on fill two columns, odd ones left and even ones right, in rows a quarter
        // high. Image 4 has r = 1 and covers u 0.5 to 1 and v 0.75 to 1 before the insets.
        const int r = (g - 1) >> 1;
        return {(1 - (g % 2)) * 0.5f + iu, ((g % 2) != 0 ? 1.0f : 2.0f) * 0.5f - iu, 0.25f * r + 0.5f + iv,
                0.25f * (r + 1) + 0.5f - iv};
    }
    if (layout == 1)
    {
        if (g == 0)
            return {0.0f, 1.0f - iu, 0.0f, 0.5f - iv};
        if (g == 1)
            return {0.0f, 0.5f - iu, 0.5f, 0.75f - iv};
        if (g == 2)
            return {0.0f, 0.5f - iu, 0.75f, 1.0f - iv};
        // Images from 3 on are cells of 0.25 by 0.125 in two columns, starting at u 0.5 and v 0.5.
        // Image 6 has r = 1 and covers u 0.75 to 1 and v 0.625 to 0.75.
        const int r = (g - 3) >> 1;
        return {(1 - (g % 2)) * 0.25f + 0.5f + iu, ((g % 2) != 0 ? 1.0f : 2.0f) * 0.25f + 0.5f - iu,
                0.125f * r + 0.5f + iv, 0.125f * (r + 1) + 0.5f - iv};
    }
    // A grid of (L - 1) x (L - 1) cells.
    const int cells = layout - 1;
    // Layout 4 makes a 3 x 3 grid, where image 5 is column 2 of row 1. Layouts 0 and 1 have
    // returned above, so from layout 2 up there is at least one cell to divide by.
    const int k = g % cells, r = g / cells;
    const float c = 1.0f / float(cells);
    return {k * c + iu, (k + 1) * c - iu, r * c + iv, (r + 1) * c - iv};
}

// Encodes a linear intensity with the sRGB curve, so 0.5 becomes about 0.735. Negative input gives
// 0, and above 1 a plain power lets bright flares keep growing: 2 gives about 1.37.
float FlareGammaIntensity(float b)
{
    if (b <= 0.0f)
        return 0.0f;
    if (b <= 0.0031308f)
        return 12.92f * b;
    if (b < 1.0f)
        return 1.055f * std::pow(b, 0.41666f) - 0.055f;
    return std::pow(b, 0.45454547f);
}

ColorRGBA32 GetFlareElementColor(const FlareElement& element, const ColorRGBAf& c, float intensity, bool linear)
{
    const float g = FlareGammaIntensity(intensity);
    const ColorRGBAf& e = element.color;
    ColorRGBAf color;
    // An element tinted by the light fades only when its fade flag is set. One with its own colour
    // is scaled by the intensity whatever that flag says.
    if (element.useLightColor)
    {
        color = ColorRGBAf(e.r * c.r, e.g * c.g, e.b * c.b, e.a * c.a);
        if (element.fade)
            color = ColorRGBAf(color.r * g, color.g * g, color.b * g, color.a * g);
    }
    else
        color = ColorRGBAf(e.r * g, e.g * g, e.b * g, e.a * g);
    ColorRGBA32 bytes = ColorRGBA32::FromColorRGBAf(color);
    // The colour channels are converted after rounding to bytes; alpha is not a colour and stays
    // as it is.
    if (linear)
        bytes = ColorRGBA32(ToLinearByte(bytes.r), ToLinearByte(bytes.g), ToLinearByte(bytes.b), bytes.a);
    return bytes;
}

FlareManager::FlareManager() : m_Flares(kMemRenderer) {}

FlareManager::~FlareManager()
{
    // The material may already be gone with the engine's objects.
    if (Quarn::Material* material = m_FlareMaterial)
        DestroySingleObject(material);
}

// Returns a handle that is an index into m_Flares. Each camera's fade array runs parallel to
// m_Flares, so a new entry also appends a fade to every camera, and a reused slot resets its fades
// so the new flare does not inherit them. A reused slot keeps its former flare data until
// UpdateFlare replaces it.
int FlareManager::AddFlare()
{
    for (size_t i = 0; i < m_Flares.size(); ++i)
        if (!m_Flares[i].inUse)
        {
            m_Flares[i].inUse = true;
            for (auto& camera : m_CameraFades)
                camera.second[i] = 0.0f;
            return int(i);
        }
    FlareEntry entry;
    entry.inUse = true;
    m_Flares.push_back(entry);
    for (auto& camera : m_CameraFades)
        camera.second.push_back(0.0f);
    return int(m_Flares.size() - 1);
}

// RenderFlares reads through the flare pointer later, so the asset has to stay alive until another
// one is set or the handle is removed. For a directional light, position holds a direction.
void FlareManager::UpdateFlare(int handle, const FlareAsset* flare, const Vector3f& position, bool directional,
                               const ColorRGBAf& color, int layers, int ignoreLayers, float strength, float fadeSpeed)
{
    if (handle < 0 || size_t(handle) >= m_Flares.size())
        return;
    FlareEntry& entry = m_Flares[size_t(handle)];
    entry.flare = flare;
    entry.position = position;
    entry.directional = directional;
    entry.color = color;
    entry.layers = layers;
    entry.ignoreLayers = ignoreLayers;
    entry.strength = strength;
    entry.fadeSpeed = fadeSpeed;
}

// The entry is only marked free. Erasing it would shift the later entries and break the handles
// their owners hold.
void FlareManager::RemoveFlare(int handle)
{
    if (handle >= 0 && size_t(handle) < m_Flares.size())
        m_Flares[size_t(handle)].inUse = false;
}

// Also resets a camera that is already known, so its flares fade in from nothing again. Sizing the
// array to m_Flares keeps the two parallel.
void FlareManager::AddCamera(Camera& camera)
{
    auto it = m_CameraFades.find(&camera);
    if (it == m_CameraFades.end())
        it = m_CameraFades.emplace(&camera, dynamic_array<float>(kMemRenderer)).first;
    it->second.resize_initialized(m_Flares.size(), 0.0f);
    for (float& fade : it->second)
        fade = 0.0f;
}

// The map is keyed by the camera's address and does not own it, so a camera has to be removed
// before it is destroyed.
void FlareManager::RemoveCamera(Camera& camera) { m_CameraFades.erase(&camera); }

// Null means the camera was not added, and RenderFlares then draws nothing. The pointer refers
// into the map and ends with RemoveCamera.
const dynamic_array<float>* FlareManager::GetFades(const Camera& camera) const
{
    auto it = m_CameraFades.find(&camera);
    return it != m_CameraFades.end() ? &it->second : nullptr;
}

void FlareManager::UpdateFlareVisibility(Camera& camera, float deltaTime)
{
    auto it = m_CameraFades.find(&camera);
    if (it == m_CameraFades.end())
        return;
    dynamic_array<float>& fades = it->second;
    const Vector3f cameraPosition = camera.GetPosition();
    IRaycast* raycast = GetIRaycast();
    for (size_t i = 0; i < m_Flares.size() && i < fades.size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (!entry.inUse)
            continue;
        float& f = fades[i];
        // A fade speed of 3 and a frame of 0.1 seconds give a step of 0.3: a visible flare rises
        // from 0 to 0.3, while a hidden one falls at half that rate, from 1 to 0.85.
        const float step = entry.fadeSpeed * deltaTime;
        const Vector3f viewport =
            camera.WorldToViewportPoint(entry.directional ? cameraPosition + entry.position : entry.position);
        bool visible = false;
        // A directional light has no distance, so the far plane hides only positional ones.
        if (entry.directional || viewport.z < camera.GetFar())
        {
            visible = viewport.x > 0.0f && viewport.x < 1.0f && viewport.y > 0.0f && viewport.y < 1.0f;
            // Without a physics module, being on screen is enough to count as visible.
            if (visible && raycast != nullptr)
            {
                Vector3f direction;
                float distance;
                if (entry.directional)
                {
                    // The light lies against its direction, so the ray runs backwards along it,
                    // with a fixed length in place of a distance.
                    direction = -entry.position;
                    distance = 10000.0f;
                }
                else
                {
                    direction = entry.position - cameraPosition;
                    distance = Magnitude(direction);
                }
                const float length = Magnitude(direction);
                // A light exactly at the camera has no direction to normalise; the ray is skipped
                // and the flare stays visible.
                if (length > 0.0f)
                {
                    RaycastHit hit;
                    // The ray tests the layers not in ignoreLayers. A value of 4 sets bit 2, so
                    // objects on layer 2 do not hide the flare.
                    visible = !raycast->Raycast(Ray(cameraPosition, direction / length), distance,
                                                ~uint32_t(entry.ignoreLayers), hit);
                }
            }
        }
        const float target = visible ? 1.0f : 0.0f;
        if (target > f)
            f = std::min(1.0f, f + step);
        else if (target < f)
            f = std::max(0.0f, f - step * 0.5f);
    }
}

void FlareManager::RenderFlares()
{
    Quarn::Material* material = m_FlareMaterial;
    if (material == nullptr)
    {
        // Searched again while the shader is missing.
        ScriptMapper* mapper = GetScriptMapperPtr();
        if (Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Flare") : nullptr)
        {
            material = Quarn::Material::CreateMaterial(shader, 61);
            // If creation failed, ID 0 is stored and the next call tries again.
            m_FlareMaterial = PPtr<Quarn::Material>(material != nullptr ? material->GetInstanceID() : 0);
        }
    }
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (shader == nullptr || camera == nullptr)
        return;
    const float nearClip = camera->GetNear();

    const TimeManager* time = static_cast<const TimeManager*>(GetManagerPtrFromTable(kTimeManagerSlot));
    // The fades advance as part of drawing, so each call for a camera moves them by one delta
    // time. Without a time manager the step is a full second.
    UpdateFlareVisibility(*camera, time != nullptr ? time->GetDeltaTime() : 1.0f);
    const dynamic_array<float>* fades = GetFades(*camera);
    if (fades == nullptr)
        return;

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    // The flare vertices are computed in camera space, so the view must not transform them again.
    device.SetViewMatrix(identity);
    const Matrix4x4f& worldToCamera = camera->GetWorldToCameraMatrix();
    GlobalShaderProperties& state = GetGlobalShaderProperties();
    const int subShader = shader->GetParsedForm() != nullptr ? shader->GetParsedForm()->GetActiveSubShaderIndex() : 0;
    FastPropertyName textureName;
    textureName.Init("_FlareTexture");
    Texture* lastTexture = nullptr;
    const ChannelAssigns* channels = nullptr;
    for (size_t i = 0; i < m_Flares.size() && i < fades->size(); ++i)
    {
        const FlareEntry& entry = m_Flares[i];
        if (!entry.inUse || (*fades)[i] <= 0.0f || entry.flare == nullptr)
            continue;
        // A direction has no translation to apply. It is turned towards the light and placed at
        // twice the near distance, 0.6 for a near plane of 0.3 and a unit direction, so the quads
        // are not cut by the near plane.
        const Vector3f p = entry.directional ? -worldToCamera.MultiplyVector3(entry.position * (2.0f * nearClip))
                                             : worldToCamera.MultiplyPoint3(entry.position);
        // DrawFlareElements caches the texture insets in the asset, which needs write access.
        FlareAsset& flare = const_cast<FlareAsset&>(*entry.flare);
        Texture* texture = flare.texture;
        if (texture == nullptr)
            continue;
        // Neighbouring flares with the same texture share one pass. The texture goes into the
        // global sheet before the pass is set, so that the pass picks it up. If the pass yields no
        // channels, flares are skipped until the texture changes.
        if (texture != lastTexture)
        {
            state.GetSheet().SetTexture(textureName, texture);
            channels = material->SetPassWithShader(0, shader, state, subShader);
            lastTexture = texture;
        }
        if (channels != nullptr)
            DrawFlareElements(flare, entry, p, (*fades)[i] * entry.strength, *channels);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// Builds one quad per element and draws them all in one call. p is the light's position in camera
// space, and b is its fade times its strength.
void FlareManager::DrawFlareElements(FlareAsset& flare, const FlareEntry& entry, const Vector3f& p, float b,
                                     const ChannelAssigns& channels)
{
    // Negative insets mean they are not worked out yet. Half a texel, 1/512 for a texture 256
    // wide, keeps filtering from mixing in the neighbouring image. The values stay cached until
    // they are made negative again.
    if (flare.insetU < 0.0f || flare.insetV < 0.0f)
    {
        Texture* texture = flare.texture;
        flare.insetU = texture != nullptr ? texture->GetTexelSizeX() * 0.5f : 0.0f;
        flare.insetV = texture != nullptr ? texture->GetTexelSizeY() * 0.5f : 0.0f;
    }
    if (flare.elements.empty())
        return;
    // Unit direction from the view axis to the light, used by rotating elements. Close to the axis
    // the length is nearly 0, so the x axis stands in and no division takes place.
    Vector3f d(1, 0, 0);
    const float lengthSquared = p.x * p.x + p.y * p.y;
    if (lengthSquared > 1e-5f)
    {
        const float length = std::sqrt(lengthSquared);
        d = Vector3f(p.x / length, p.y / length, 0);
    }
    // A flare that uses fog is dimmed by the scene's fog at its depth.
    if (flare.useFog)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            b *= 1.0f - settings->CalcFogFactor(p.z);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(flare.elements.size()) * 4;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(sizeof(FlareVertex), vertexCount, 0, kPrimitiveQuads, &vertices, &indices))
        return;
    FlareVertex* out = static_cast<FlareVertex*>(vertices);
    const bool linear = GetActiveColorSpace() == 1;
    for (const FlareElement& element : flare.elements)
    {
        const FlareTextureRect rect = GetFlareTextureRect(flare.textureLayout, element.imageIndex, flare.insetU,
                                                          flare.insetV);
        // The half size grows with depth, which cancels the perspective shrinking: size 10 gives
        // 0.1 times p.z at any distance.
        float h = element.size * p.z * 0.01f;
        if (element.zoom)
            h *= b;
        float hx = h, hy = h;
        // Points one diagonal of the quad along d. The half diagonal of an unrotated quad is h
        // times about 1.414, so the factor 1.4 keeps both kinds nearly the same size.
        if (element.rotate)
        {
            hx = h * 1.4f * d.x;
            hy = h * 1.4f * d.y;
        }
        // Elements lie on the line from the light through the view axis: position 0 is at the
        // light, 1 on the axis and larger values beyond it. With p.x = 4, position 0.5 gives 2 and
        // position 1.5 gives -2.
        const float cx = (1.0f - element.position) * p.x, cy = (1.0f - element.position) * p.y;
        const ColorRGBA32 color = GetFlareElementColor(element, entry.color, b, linear);
        // Each corner's offset is the one before it turned by 90 degrees, so the quad stays a
        // square around cx, cy for any hx and hy.
        out[0] = {Vector3f(cx - hx, cy - hy, p.z), color, rect.uRight, 1.0f - rect.vLow};
        out[1] = {Vector3f(cx + hy, cy - hx, p.z), color, rect.uLeft, 1.0f - rect.vLow};
        out[2] = {Vector3f(cx + hx, cy + hy, p.z), color, rect.uLeft, 1.0f - rect.vHigh};
        out[3] = {Vector3f(cx - hy, cy + hx, p.z), color, rect.uRight, 1.0f - rect.vHigh};
        out += 4;
    }
    vbo.ReleaseChunk(vertexCount, 0);
    // Looked up per draw: the format manager is made again with the device.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kFlareVertexChannels);
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.GetSourceMap(), nullptr) : nullptr);
}

FlareManager& GetFlareManager()
{
    if (s_FlareManager == nullptr)
        s_FlareManager = QuarnNew<FlareManager>(kMemRenderer);
    return *s_FlareManager;
}

// Clearing the pointer makes a second call do nothing.
void CleanupFlareManager()
{
    if (s_FlareManager != nullptr)
        QuarnDelete(s_FlareManager, kMemRenderer);
    s_FlareManager = nullptr;
}
