// Halos: the records of the scene's lights and their one-strip drawing.
#include "render/lighting/HaloManager.h"
#include "core/math/ColorSpace.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/Material.h"
#include "render/shaders/ScriptMapper.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "scene/ManagerContext.h"
#include <cmath>


namespace
{
// Created by the first successful GetHaloMaterial call and shared by later draws.
Quarn::Material* s_HaloMaterial = nullptr;

uint8_t ToLinearByte(uint8_t value)
{
    return uint8_t(ColorRGBA32::FromColorRGBAf(ColorRGBAf(GammaToLinearSpace(value / 255.0f), 0, 0, 0)).r);
}
} // namespace

HaloManager::HaloManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : LevelGameManager(label, mode), m_Halos(kMemRenderer), m_Registered(false)
{
}

int HaloManager::AddHalo()
{
    Halo halo;
    // Handles rise through the array, so the last one is the largest. After 1, 2, 3, deleting 2
    // makes the next handle 4, but deleting 3 makes it 3 again; callers must therefore drop a
    // handle once it is deleted.
    halo.handle = m_Halos.empty() ? 1 : m_Halos.back().handle + 1;
    m_Halos.push_back(halo);
    return halo.handle;
}

void HaloManager::UpdateHalo(int handle, const ColorRGBA32& color, int layerMask, const Vector3f& position, float size)
{
    // An unknown handle changes nothing.
    for (Halo& halo : m_Halos)
        if (halo.handle == handle)
        {
            halo.color = color;
            halo.layerMask = layerMask;
            halo.position = position;
            halo.size = size;
            return;
        }
}

void HaloManager::DeleteHalo(int handle)
{
    for (size_t i = 0; i < m_Halos.size(); ++i)
        if (m_Halos[i].handle == handle)
        {
            // The remaining halos must stay in handle order for AddHalo. Moving the last one into
            // the gap of 1, 2, 3 would leave 3, 2, and handle 3 would be given out twice.
            m_Halos.erase(m_Halos.begin() + i);
            return;
        }
}

// Writes camera-space vertices for the halos that pass the tests and answers how many halos that
// was. The output needs room for every halo considered, up to kMaxHalos.
int BuildHaloVertices(const Halo* halos, int count, const Matrix4x4f& worldToCamera, uint32_t cullingMask,
                      bool linear, HaloVertex* out)
{
    if (count > HaloManager::kMaxHalos)
        count = HaloManager::kMaxHalos;
    int drawn = 0;
    for (int i = 0; i < count; ++i)
    {
        const Halo& halo = halos[i];
        const Vector3f p = worldToCamera.MultiplyPoint3(halo.position);
        const float size = halo.size;
        // The camera looks along negative z, so this drops halos behind it or nearer than their
        // own size: with size 2, z = -1.5 is skipped.
        if (p.z > -size || (uint32_t(halo.layerMask) & cullingMask) == 0)
            continue;
        ColorRGBA32 color = halo.color;
        if (p.z > -2.0f * size)
        {
            // Fades from full colour at twice the size to nearly nothing at
            // the size.
            const int n = int(std::floor(-255.0f * (p.z / size + 1.0f) + 0.5f));
            // n runs from 0 at the size to 255 at twice the size, where c * 256 >> 8 gives c back.
            // For size 2 and z = -3, n is 128 and a channel of 200 becomes 100. Size 0 never gets
            // here, since z would have to be both at most 0 and above 0.
            auto fade = [n](uint8_t c) { return uint8_t((int(c) * (n + 1)) >> 8); };
            color = ColorRGBA32(fade(color.r), fade(color.g), fade(color.b), fade(color.a));
        }
        // Converted after the fade, so the fade works on the gamma values; alpha is left as it is.
        if (linear)
            color = ColorRGBA32(ToLinearByte(color.r), ToLinearByte(color.g), ToLinearByte(color.b), color.a);

        const float x = p.x, y = p.y, z = p.z;
        // The centre sits a third of the size nearer to the camera than the rim, making a shallow
        // pyramid. As z is at most -size, it still lies in front of the camera.
        const HaloVertex center = {Vector3f(x, y, z + 0.333f * size), color, Vector2f(0.5f, 0.5f)};
        const HaloVertex rim[8] = {
            {Vector3f(x - size, y, z), color, Vector2f(0, 0.5f)},
            {Vector3f(x - size, y - size, z), color, Vector2f(0, 0)},
            {Vector3f(x, y - size, z), color, Vector2f(0.5f, 0)},
            {Vector3f(x + size, y - size, z), color, Vector2f(1, 0)},
            {Vector3f(x + size, y, z), color, Vector2f(1, 0.5f)},
            {Vector3f(x + size, y + size, z), color, Vector2f(1, 1)},
            {Vector3f(x, y + size, z), color, Vector2f(0.5f, 1)},
            {Vector3f(x - size, y + size, z), color, Vector2f(0, 1)},
        };
        // Placed by the number drawn, not by i, so skipped halos leave no gaps in the strip.
        HaloVertex* v = out + size_t(drawn) * HaloManager::kVerticesPerHalo;
        // Centre, then centre and each rim point around and back to the left
        // one, then a doubled centre: the doubled centres at both ends join
        // the halos with degenerate triangles.
        int k = 0;
        v[k++] = center;
        // Nine steps over eight rim points, the last returning to point 0 to close the fan. Each
        // real triangle is a rim point, the centre and the next rim point. With the centres around
        // the loop this makes 1 + 18 + 2 = 21 vertices, which kVerticesPerHalo has to match.
        for (int j = 0; j < 9; ++j)
        {
            v[k++] = center;
            v[k++] = rim[j % 8];
        }
        v[k++] = center;
        v[k++] = center;
        ++drawn;
    }
    return drawn;
}

Quarn::Material* GetHaloMaterial()
{
    if (s_HaloMaterial != nullptr)
        return s_HaloMaterial;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/Internal-Halo") : nullptr;
    // A failed lookup is not remembered, so the next call tries again.
    if (shader == nullptr)
        return nullptr;
    s_HaloMaterial = Quarn::Material::CreateMaterial(shader, 61);
    return s_HaloMaterial;
}

// Only drops the pointer and destroys nothing; the next GetHaloMaterial makes a new material. It
// has to be called when the material is destroyed elsewhere, or the old pointer would still be
// handed out.
void ForgetHaloMaterial() { s_HaloMaterial = nullptr; }

void HaloManager::Render(const CullResults& cullResults, GlobalShaderProperties& properties)
{
    if (m_Halos.empty() || cullResults.replacementShader != nullptr)
        return;
    Quarn::Material* material = GetHaloMaterial();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (material == nullptr || camera == nullptr)
        return;
    // The limit applies before culling, so it is the first kMaxHalos in handle order that are
    // considered, visible or not.
    const int considered = int(m_Halos.size()) < kMaxHalos ? int(m_Halos.size()) : int(kMaxHalos);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Sized for the case that no halo is culled, because culling happens while the vertices are
    // written.
    if (!vbo.GetChunk(sizeof(HaloVertex), uint32_t(considered) * kVerticesPerHalo, 0, kPrimitiveTriangleStrip,
                      &vertices, &indices))
        return;
    const int drawn = BuildHaloVertices(m_Halos.data(), considered, camera->GetWorldToCameraMatrix(),
                                        camera->GetCullingMask(), GetActiveColorSpace() == 1,
                                        static_cast<HaloVertex*>(vertices));
    // Comes before the early return so that the chunk is given back even when nothing was drawn;
    // only the vertices written are counted.
    vbo.ReleaseChunk(uint32_t(drawn) * kVerticesPerHalo, 0);
    if (drawn == 0)
        return;

    // The vertices are already in camera space, so the view must be the identity or they would be
    // transformed twice. Both matrices are put back at the end, also when the pass cannot be set.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    Shader* shader = material->GetShader();
    const int subShader = shader != nullptr && shader->GetParsedForm() != nullptr
                              ? shader->GetParsedForm()->GetActiveSubShaderIndex()
                              : 0;
    if (const ChannelAssigns* channels = material->SetPassWithShader(0, shader, properties, subShader))
    {
        // Looked up per draw: the format manager is made again with the
        // device, and a kept format would outlive it.
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(0x0D);
        vbo.DrawChunk(*channels,
                      format != nullptr ? format->GetVertexDeclaration(channels->GetSourceMap(), nullptr) : nullptr);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

void HaloManager::RenderRenderable(const CullResults& cullResults) { Render(cullResults, GetGlobalShaderProperties()); }

void HaloManager::AfterLoad(int loadMode)
{
    LevelGameManager::AfterLoad(loadMode);
    // The flag keeps a repeated load from adding the manager twice. Without a render manager it
    // stays false, and a later load tries again.
    if (!m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
        {
            manager->AddRenderable(this, kRenderQueue);
            m_Registered = true;
        }
}

void HaloManager::ReleaseBeforeDelete()
{
    // The render manager was given this object's pointer, so it has to be taken out before the
    // object goes away.
    if (m_Registered)
        if (RenderManager* manager = GetRenderManagerPtr())
            manager->RemoveRenderable(this);
    m_Registered = false;
    LevelGameManager::ReleaseBeforeDelete();
}

// The cast is unchecked and relies on the slot holding a HaloManager; a null entry stays null.
HaloManager* GetHaloManager() { return static_cast<HaloManager*>(GetManagerPtrFromTable(kHaloManagerSlot)); }
