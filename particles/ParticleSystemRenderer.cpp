#include "particles/ParticleSystemRenderer.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicBatching.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystem.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshCollisionData.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/mesh/VertexData.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/Transform.h"
#include "serialize/SafeReadVisitor.h"
#include <algorithm>
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

QUARN_IMPLEMENT_OBJECT_TRANSFERS(ParticleSystemRenderer)

namespace
{
const float kDegToRad = 0.017453292f;

void RendererMeshDeletedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<ParticleSystemRenderer*>(receiver)->OnMeshDeleted(data.GetPointer<Mesh>());
}

bool HasOwnRenderer(const ParticleSystem& system)
{
    const Quarn::GameObject* gameObject = system.GetGameObjectPtr();
    return gameObject != nullptr && gameObject->QueryComponentByClass(ClassID::ParticleSystemRenderer) != nullptr;
}

ParticleSystem* FindSystem(const Quarn::Component& component)
{
    Quarn::GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<ParticleSystem*>(gameObject->QueryComponentByClass(ClassID::ParticleSystem)) : nullptr;
}

// Visits the system, then its descendants that have a system and no renderer
// of their own; a child without a system ends the descent there.
template<class Visit>
void WalkSystems(ParticleSystem& system, bool top, Visit& visit)
{
    if (!top && HasOwnRenderer(system))
        return;
    visit(system, top);
    Quarn::GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransformPtr() : nullptr;
    if (transform == nullptr)
        return;
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
    {
        Quarn::GameObject* child = transform->GetChild(i).GetGameObjectPtr();
        if (child == nullptr)
            continue;
        if (ParticleSystem* childSystem = static_cast<ParticleSystem*>(child->QueryComponentByClass(ClassID::ParticleSystem)))
            WalkSystems(*childSystem, false, visit);
    }
}

Matrix4x4f SystemMatrixNoScale(const ParticleSystem& system)
{
    Matrix4x4f m;
    m.SetIdentity();
    if (const Quarn::GameObject* gameObject = system.GetGameObjectPtr())
        if (const Transform* transform = gameObject->GetTransformPtr())
            m = transform->GetLocalToWorldMatrixNoScale();
    return m;
}

Vector3f RotateByAbs(const Matrix4x4f& m, const Vector3f& e)
{
    return Vector3f(std::fabs(m.Get(0, 0)) * e.x + std::fabs(m.Get(0, 1)) * e.y + std::fabs(m.Get(0, 2)) * e.z,
                    std::fabs(m.Get(1, 0)) * e.x + std::fabs(m.Get(1, 1)) * e.y + std::fabs(m.Get(1, 2)) * e.z,
                    std::fabs(m.Get(2, 0)) * e.x + std::fabs(m.Get(2, 1)) * e.y + std::fabs(m.Get(2, 2)) * e.z);
}

// Truncation toward zero that saturates at the int32 range (NaN: 0).
int32_t SaturatingKey(float value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0f)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f)
        return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// The texture rectangle of sheet frame f.
struct SheetRect
{
    float uL, uR, vB, vT;
};
SheetRect FrameRect(const ParticleRenderParams& params, uint32_t f)
{
    const uint32_t tilesX = uint32_t(std::max(params.tilesX, 1));
    const float column = float(f % tilesX), row = float(f / tilesX);
    SheetRect r;
    r.uL = column * params.tileWidth;
    r.uR = r.uL + params.tileWidth;
    r.vB = (1.0f - params.tileHeight) - row * params.tileHeight;
    r.vT = r.vB + params.tileHeight;
    return r;
}

// The four corners' texture coordinates and tangents of particle i.
void SheetCorners(const ParticleRenderParams& params, const ParticleRenderData& data, size_t i, Vector2f uv[4], Vector4f tangent[4])
{
    SheetRect now{0, 1, 0, 1}, next{0, 1, 0, 1};
    float blend = 0.0f;
    if (params.hasSheetPositions && data.frames != nullptr)
    {
        const float x = params.frameCount * data.frames[i];
        const uint32_t frame = x > 0.0f ? (x < 4294967040.0f ? uint32_t(x) : 4294967040u) : 0u;
        blend = x - float(frame);
        now = FrameRect(params, frame);
        next = FrameRect(params, frame + 1);
    }
    uv[0] = Vector2f(now.uL, now.vT);
    uv[1] = Vector2f(now.uR, now.vT);
    uv[2] = Vector2f(now.uR, now.vB);
    uv[3] = Vector2f(now.uL, now.vB);
    tangent[0] = Vector4f(next.uL, next.vT, blend, 0);
    tangent[1] = Vector4f(next.uR, next.vT, blend, 0);
    tangent[2] = Vector4f(next.uR, next.vB, blend, 0);
    tangent[3] = Vector4f(next.uL, next.vB, blend, 0);
}

float DrawnHalfSize(const ParticleRenderParams& params, float z, float size)
{
    const float maximum = params.sizeBase + params.sizeSlope * z;
    if (maximum >= 0.0f && maximum < size)
        size = maximum;
    return size * 0.5f;
}

void WriteParticle(ParticleQuadVertex* out, const Vector3f corners[4], const Vector3f directions[4], const Matrix4x4f& inverseView,
                   const ParticleRenderParams& params, ColorRGBA32 color, const Vector2f uv[4], const Vector4f tangent[4])
{
    for (int k = 0; k < 4; ++k)
    {
        ParticleQuadVertex& v = out[k];
        v.position = corners[k];
        v.normal = inverseView.MultiplyVector3(directions[k] * params.normalBend) + params.normalBase;
        v.color = color;
        v.uv = uv[k];
        v.tangent = tangent[k];
    }
}

MeshVertexFormat* QuadVertexFormat()
{
    // Looked up per draw: the format manager is made again with the device.
    return GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kParticleQuadVertexChannels);
}

void DrawQuadChunk(GfxDevice& device, DynamicVBO& vbo, const ChannelAssigns& channels, const Matrix4x4f& savedView)
{
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity);
    MeshVertexFormat* format = QuadVertexFormat();
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.GetSourceMap(), nullptr) : nullptr);
    device.SetViewMatrix(savedView);
}
} // namespace

// ---- Quads -------------------------------------------------------------------

void GenerateQuads(const ParticleRenderParams& params, const ParticleSystemRenderer& renderer, const Matrix4x4f& C,
                   const Matrix4x4f& inverseView, const ParticleBuffer& buffer, const ParticleRenderData& data, ParticleQuadVertex* out,
                   size_t first, size_t count, int renderMode)
{
    if (renderMode < ParticleSystemRenderer::kRenderBillboard || renderMode > ParticleSystemRenderer::kRenderVerticalBillboard)
        return;
    for (size_t n = 0; n < count; ++n)
    {
        const size_t i = first + n;
        const Vector3f P = C.MultiplyPoint3(buffer.position[i]);
        const float size = data.sizes[i];
        const float h = DrawnHalfSize(params, P.z, size);
        Vector3f corners[4], directions[4];
        if (renderMode == ParticleSystemRenderer::kRenderBillboard)
        {
            const float sn = std::sin(buffer.rotation[i]), cs = std::cos(buffer.rotation[i]);
            const float D = h * (sn - cs), E = h * (sn + cs);
            corners[0] = P + Vector3f(D, E, 0);
            corners[1] = P + Vector3f(E, -D, 0);
            corners[2] = P - Vector3f(D, E, 0);
            corners[3] = P - Vector3f(E, -D, 0);
            directions[0] = Vector3f(sn - cs, sn + cs, 0);
            directions[1] = Vector3f(sn + cs, cs - sn, 0);
            directions[2] = -directions[0];
            directions[3] = -directions[1];
        }
        else if (renderMode == ParticleSystemRenderer::kRenderStretched)
        {
            const Vector3f v = C.MultiplyVector3(buffer.velocity[i] + buffer.animatedVelocity[i]) -
                               params.cameraVelocity * renderer.m_CameraVelocityScale;
            const float speed2 = SqrMagnitude(v);
            Vector3f T = P;
            float dx = 1.0f, dy = 0.0f;
            if (speed2 > 1e-5f)
            {
                const float a = renderer.m_VelocityScale + renderer.m_LengthScale * size / std::sqrt(speed2);
                T = P - v * a;
                const Vector3f side = Cross(T, P);
                const float length = std::sqrt(side.x * side.x + side.y * side.y);
                dx = length > 0.0f ? side.x / length : 0.0f;
                dy = length > 0.0f ? side.y / length : 0.0f;
            }
            const Vector3f S(h * dx, h * dy, 0);
            corners[0] = P + S;
            corners[1] = T + S;
            corners[2] = T - S;
            corners[3] = P - S;
            directions[0] = directions[1] = Vector3f(dx, dy, 0);
            directions[2] = directions[3] = Vector3f(-dx, -dy, 0);
        }
        else
        {
            const float phi = buffer.rotation[i] + 0.7853982f;
            const float c = std::cos(phi), s = std::sin(phi);
            const Vector3f a = params.quadRight * c + params.quadUp * s;
            const Vector3f b = params.quadUp * c - params.quadRight * s;
            corners[0] = P + a * h;
            corners[1] = P + b * h;
            corners[2] = P - a * h;
            corners[3] = P - b * h;
            directions[0] = a;
            directions[1] = b;
            directions[2] = -a;
            directions[3] = -b;
        }
        Vector2f uv[4];
        Vector4f tangent[4];
        SheetCorners(params, data, i, uv, tangent);
        WriteParticle(out + n * 4, corners, directions, inverseView, params, data.colors[i], uv, tangent);
    }
}

// ---- Sorting -----------------------------------------------------------------

void ComputeSortKeys(ParticleSortPair* pairs, const Vector3f& viewAxis, const ParticleBuffer& buffer, int sortMode)
{
    const size_t n = buffer.array_size();
    for (size_t i = 0; i < n; ++i)
    {
        float key = 0.0f;
        if (sortMode == ParticleSystemRenderer::kSortByDepth)
            key = Dot(viewAxis, buffer.position[i]) * 40000.0f;
        else if (sortMode == ParticleSystemRenderer::kSortOldestOnTop)
            key = (buffer.startLifetime[i] - buffer.lifetime[i]) * 40000.0f;
        else if (sortMode == ParticleSystemRenderer::kSortYoungestOnTop)
            key = (buffer.startLifetime[i] - buffer.lifetime[i]) * -40000.0f;
        pairs[i] = ParticleSortPair{uint32_t(i), SaturatingKey(key)};
    }
}

void SortParticles(const Matrix4x4f& matrix, ParticleBuffer& buffer, int sortMode, ParticleRenderData* data, bool permuteData)
{
    const size_t n = buffer.array_size();
    if (n < 2)
        return;
    std::vector<ParticleSortPair> pairs(n);
    ComputeSortKeys(pairs.data(), Vector3f(matrix.Get(2, 0), matrix.Get(2, 1), matrix.Get(2, 2)), buffer, sortMode);
    std::sort(pairs.begin(), pairs.end(), [](const ParticleSortPair& a, const ParticleSortPair& b) { return a.key < b.key; });
    // target[j]: where particle j goes.
    std::vector<uint32_t> target(n);
    for (size_t i = 0; i < n; ++i)
        target[pairs[i].index] = uint32_t(i);
    for (size_t i = 0; i < n; ++i)
    {
        while (target[i] != i)
        {
            const size_t t = target[i];
            std::swap(target[i], target[t]);
            buffer.element_swap(i, t);
            if (permuteData && data != nullptr)
                data->element_swap(i, t);
        }
    }
}

// ---- Mesh particles ----------------------------------------------------------

namespace
{
const float kZeroSource[4] = {0, 0, 0, 0};
const uint32_t kWhiteSource = 0xFFFFFFFFu;

// What one cached mesh gives each particle drawn with it.
struct MeshParticleSource
{
    ChannelIterator position, normal, tangent, color, uv[4];
    uint8_t uvWidth[4];
    int32_t vertexCount, indexCount;
    const uint16_t* indices;
};

// The channel of vertex 0 with its stride when the mesh stores it in the
// format with at least minWidth components; an empty reader otherwise.
ChannelIterator GetMeshChannelReader(const Mesh& mesh, int channel, int format, int minWidth)
{
    const VertexData& vertices = mesh.GetVertexData();
    const ChannelInfo& info = vertices.GetChannel(channel);
    if (!vertices.HasChannel(channel) || info.format != format || info.dimension < minWidth)
        return ChannelIterator{nullptr, 0};
    return vertices.MakeChannelIterator(channel, 0);
}
ChannelIterator OrConstant(ChannelIterator reader, const void* constant)
{
    return reader.pointer != nullptr ? reader : ChannelIterator{static_cast<uint8_t*>(const_cast<void*>(constant)), 0};
}

template<class T>
T ReadAt(const ChannelIterator& reader, int32_t vertex)
{
    T value;
    std::memcpy(&value, reader.pointer + size_t(reader.stride) * size_t(vertex), sizeof(T));
    return value;
}

// Writes every vertex of the source's mesh for one particle at out.
void WriteMeshVertices(const MeshParticleSource& source, ColorRGBA32 particleColor, const ChannelInfo* layout, uint32_t stride,
                       int texCoordCount, const ChannelFormat* table, const Matrix4x4f& particle, const Matrix4x4f& unscaled,
                       bool withNormal, bool withTangent, uint8_t*& out)
{
    for (int32_t v = 0; v < source.vertexCount; ++v)
    {
        const Vector3f position = particle.MultiplyPoint3(ReadAt<Vector3f>(source.position, v));
        std::memcpy(out + layout[kShaderChannelVertex].offset, &position, sizeof(position));
        if (withNormal)
        {
            const Vector3f normal = unscaled.MultiplyVector3(ReadAt<Vector3f>(source.normal, v));
            std::memcpy(out + layout[kShaderChannelNormal].offset, &normal, sizeof(normal));
        }
        const ColorRGBA32 mesh = ReadAt<ColorRGBA32>(source.color, v);
        const ColorRGBA32 color(uint8_t((uint32_t(particleColor.r) * (uint32_t(mesh.r) + 1)) >> 8),
                                uint8_t((uint32_t(particleColor.g) * (uint32_t(mesh.g) + 1)) >> 8),
                                uint8_t((uint32_t(particleColor.b) * (uint32_t(mesh.b) + 1)) >> 8),
                                uint8_t((uint32_t(particleColor.a) * (uint32_t(mesh.a) + 1)) >> 8));
        std::memcpy(out + layout[kShaderChannelColor].offset, &color, sizeof(color));
        for (int k = 0; k < texCoordCount; ++k)
        {
            float uv[4] = {0, 0, 0, 0};
            const ChannelIterator& reader = source.uv[k];
            if (source.uvWidth[k] > 0 && reader.stride != 0)
                std::memcpy(uv, reader.pointer + size_t(reader.stride) * size_t(v), sizeof(float) * source.uvWidth[k]);
            std::memcpy(out + layout[kShaderChannelTexCoord0 + k].offset, uv, sizeof(float) * table[kShaderChannelTexCoord0 + k].dimension);
        }
        if (withTangent)
        {
            const Vector4f t = ReadAt<Vector4f>(source.tangent, v);
            const Vector3f turned = unscaled.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            const Vector4f tangent(turned.x, turned.y, turned.z, t.w);
            std::memcpy(out + layout[kShaderChannelTangent].offset, &tangent, sizeof(tangent));
        }
        out += stride;
    }
}

// The mesh a particle is drawn with: its random value split evenly among
// the meshes, a value on a boundary going to the lower one.
int ChooseMesh(uint32_t seed, int meshCount)
{
    const float r = ParticleRandom(seed, kParticleRandomMeshChoice);
    for (int l = 0; l < meshCount; ++l)
        if (float(l) / float(meshCount) <= r && r <= float(l + 1) / float(meshCount))
            return l;
    return 0;
}
} // namespace

void RenderMeshParticles(const ParticleSystemRenderer& renderer, const ParticleBuffer& buffer, const ParticleRenderData& data,
                         const Matrix4x4f& L, const Matrix4x4f& savedView, const ChannelAssigns& channels, size_t count)
{
    MeshParticleSource sources[ParticleSystemRenderer::kMaxMeshes];
    ChannelFormat table[kShaderChannelCount] = {{kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4},
                                                {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2},
                                                {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};
    const uint32_t reads = channels.GetSourceMap();
    int meshCount = 0, texCoordCount = 0;
    for (int j = 0; j < ParticleSystemRenderer::kMaxMeshes; ++j)
    {
        const Mesh* mesh = renderer.GetCachedMesh(j);
        const dynamic_array<uint16_t>& triangles = renderer.GetCachedTriangles(j);
        if (mesh == nullptr || triangles.empty() || mesh->GetVertexData().GetDataPtr() == nullptr || mesh->GetVertexCount() == 0)
            break;
        MeshParticleSource& source = sources[j];
        source.position = GetMeshChannelReader(*mesh, kShaderChannelVertex, kChannelFormatFloat, 3);
        if (source.position.pointer == nullptr)
            break;
        source.normal = OrConstant(GetMeshChannelReader(*mesh, kShaderChannelNormal, kChannelFormatFloat, 3), kZeroSource);
        source.tangent = OrConstant(GetMeshChannelReader(*mesh, kShaderChannelTangent, kChannelFormatFloat, 4), kZeroSource);
        source.color = OrConstant(GetMeshChannelReader(*mesh, kShaderChannelColor, kChannelFormatColor, 4), &kWhiteSource);
        const VertexData& vertices = mesh->GetVertexData();
        for (int k = 0; k < 4; ++k)
        {
            const int channel = kShaderChannelTexCoord0 + k;
            const int width = vertices.HasChannel(channel) ? vertices.GetChannel(channel).dimension : 0;
            source.uvWidth[k] = 0;
            source.uv[k] = ChannelIterator{reinterpret_cast<uint8_t*>(const_cast<float*>(kZeroSource)), 0};
            if (width > 0 && (reads & (1u << channel)) != 0)
            {
                // A channel stored in another format reads as zeros.
                const ChannelIterator reader = GetMeshChannelReader(*mesh, channel, kChannelFormatFloat, 1);
                if (reader.pointer != nullptr)
                {
                    source.uv[k] = reader;
                    source.uvWidth[k] = uint8_t(std::min(width, 4));
                }
                table[channel].dimension = std::max<uint8_t>(table[channel].dimension, uint8_t(std::min(width, 4)));
                texCoordCount = k + 1;
            }
        }
        source.vertexCount = int32_t(mesh->GetVertexCount());
        source.indexCount = int32_t(triangles.size());
        source.indices = triangles.data();
        meshCount = j + 1;
    }
    if (meshCount == 0)
        return;

    const bool withTangent = (reads & (1u << kShaderChannelTangent)) != 0;
    const bool withNormal = withTangent || (reads & (1u << kShaderChannelNormal)) != 0;
    uint32_t mask = (1u << kShaderChannelVertex) | (1u << kShaderChannelColor);
    if (withNormal)
        mask |= 1u << kShaderChannelNormal;
    if (withTangent)
        mask |= 1u << kShaderChannelTangent;
    for (int k = 0; k < texCoordCount; ++k)
        mask |= 1u << (kShaderChannelTexCoord0 + k);
    VertexLayoutKey layout;
    const uint32_t stride = BuildChannelOffsets(mask, table, layout.channels);

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    std::vector<int> chosen(count);
    for (size_t i = 0; i < count; ++i)
        chosen[i] = ChooseMesh(buffer.randomSeed[i], meshCount);
    for (size_t first = 0; first < count;)
    {
        // 16-bit indices: a batch ends before its vertices would pass 65535.
        size_t end = first;
        uint32_t vertexTotal = 0, indexTotal = 0;
        while (end < count)
        {
            const MeshParticleSource& source = sources[chosen[end]];
            if (end > first && (vertexTotal + uint32_t(source.vertexCount) > 65536u || indexTotal >= 32000u))
                break;
            vertexTotal += uint32_t(source.vertexCount);
            indexTotal += uint32_t(source.indexCount);
            ++end;
        }
        void* vertexChunk = nullptr;
        uint16_t* indexChunk = nullptr;
        if (!vbo.GetChunk(stride, vertexTotal, indexTotal, kPrimitiveTriangles, &vertexChunk, &indexChunk))
            return;
        uint8_t* out = static_cast<uint8_t*>(vertexChunk);
        uint32_t base = 0;
        uint16_t* indexOut = indexChunk;
        for (size_t i = first; i < end; ++i)
        {
            Vector3f axis = buffer.hasRotationAxes ? buffer.rotationAxis[i] : Vector3f(0, 1, 0);
            const float length = Magnitude(axis);
            axis = length > 1e-5f ? axis / length : Vector3f(0, 1, 0);
            const float half = buffer.rotation[i] * 0.5f;
            const float sh = std::sin(half);
            Matrix4x4f unscaled;
            unscaled.SetTR(buffer.position[i], Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half)));
            Matrix4x4f particle = unscaled;
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    particle.Get(row, column) *= data.sizes[i];
            const MeshParticleSource& source = sources[chosen[i]];
            WriteMeshVertices(source, data.colors[i], layout.channels, stride, texCoordCount, table, particle, unscaled, withNormal,
                              withTangent, out);
            for (int32_t t = 0; t < source.indexCount; ++t)
                *indexOut++ = uint16_t(source.indices[t] + base);
            base += uint32_t(source.vertexCount);
        }
        vbo.ReleaseChunk(vertexTotal, indexTotal);
        device.SetViewMatrix(savedView);
        device.SetWorldMatrix(L);
        MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormat(layout);
        vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(mask, nullptr) : nullptr);
        first = end;
    }
}

// ---- The component -----------------------------------------------------------

ParticleSystemRenderer::ParticleSystemRenderer(MemLabelIdentifier label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererParticleSystem)
    , m_MeshNodes{ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this), ListNode<Object>(this)}
    , m_Triangles{dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles), dynamic_array<uint16_t>(kMemParticles),
                  dynamic_array<uint16_t>(kMemParticles)}
{
    UpdateSceneRegistration(false);
}

ParticleSystemRenderer::~ParticleSystemRenderer()
{
    for (ListNode<Object>& node : m_MeshNodes)
        node.RemoveFromList();
}

void ParticleSystemRenderer::InitializeClass()
{
    RegisterMessageCallback(ClassID::ParticleSystemRenderer, kDidDeleteMesh, &RendererMeshDeletedHandler, ClassID::Mesh);
}

void ParticleSystemRenderer::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_RenderMode = kRenderBillboard;
    m_SortMode = kSortNone;
    m_MaxParticleSize = 0.5f;
    m_CameraVelocityScale = 0.0f;
    m_VelocityScale = 0.0f;
    m_LengthScale = 2.0f;
    m_SortingFudge = 0.0f;
    m_NormalDirection = 1.0f;
    for (PPtr<Mesh>& mesh : m_Mesh)
        mesh = PPtr<Mesh>();
    m_LocalBounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void ParticleSystemRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    m_MaxParticleSize = m_MaxParticleSize > 0.0f ? m_MaxParticleSize : 0.0f;
    // NaN stays NaN through clamp: make it 0 first.
    m_NormalDirection = m_NormalDirection == m_NormalDirection ? std::clamp(m_NormalDirection, 0.0f, 1.0f) : 0.0f;
}

void ParticleSystemRenderer::AfterLoad(int loadMode)
{
    Super::AfterLoad(loadMode);
    UpdateCachedMeshes();
}

void ParticleSystemRenderer::ReleaseBeforeDelete()
{
    for (ListNode<Object>& node : m_MeshNodes)
        node.RemoveFromList();
    Super::ReleaseBeforeDelete();
}

void ParticleSystemRenderer::UpdateCachedMeshes()
{
    int k = 0;
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        m_CachedMeshes[j] = nullptr;
        m_MeshNodes[j].RemoveFromList();
    }
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        // A stored reference may name an object of another class: no mesh then.
        Mesh* mesh = m_Mesh[j].DereferenceChecked();
        if (mesh == nullptr)
            continue;
        if (mesh->GetSubMeshCount() != 1)
        {
            m_Triangles[j].clear();
            continue;
        }
        const SubMesh& subMesh = mesh->GetSubMeshRecord(0);
        dynamic_array<uint16_t>& triangles = m_Triangles[k];
        triangles.clear();
        const uint16_t* indices = mesh->GetSubMeshIndices16(0);
        const int indexCount = indices != nullptr ? int(subMesh.indexCount) : 0;
        if (subMesh.topology == kPrimitiveTriangles)
            triangles.assign(indices, indices + (indexCount / 3) * 3);
        else if (subMesh.topology == kPrimitiveTriangleStrip && indexCount >= 3)
        {
            triangles.resize_uninitialized(size_t(indexCount - 2) * 3);
            triangles.resize_uninitialized(size_t(StripToTriangleList(indices, indexCount, triangles.data())));
        }
        // Triangles naming a vertex the mesh does not have are left out: the
        // indices are drawn from a chunk plus a base.
        const uint32_t vertexCount = mesh->GetVertexCount();
        size_t kept = 0;
        for (size_t t = 0; t + 2 < triangles.size(); t += 3)
        {
            if (triangles[t] >= vertexCount || triangles[t + 1] >= vertexCount || triangles[t + 2] >= vertexCount)
                continue;
            triangles[kept++] = triangles[t];
            triangles[kept++] = triangles[t + 1];
            triangles[kept++] = triangles[t + 2];
        }
        triangles.resize_uninitialized(kept);
        m_CachedMeshes[k] = mesh;
        mesh->AddObjectUser(m_MeshNodes[k]);
        ++k;
    }
}

void ParticleSystemRenderer::OnMeshDeleted(Mesh* mesh)
{
    for (int j = 0; j < kMaxMeshes; ++j)
    {
        if (mesh != nullptr && m_CachedMeshes[j] == mesh)
        {
            m_CachedMeshes[j] = nullptr;
            m_MeshNodes[j].RemoveFromList();
        }
    }
}

void ParticleSystemRenderer::RendererBecameVisible()
{
    Super::RendererBecameVisible();
    if (ParticleSystem* system = FindSystem(*this))
        system->Uncull();
}

void ParticleSystemRenderer::RendererBecameInvisible()
{
    Super::RendererBecameInvisible();
    if (ParticleSystem* system = FindSystem(*this))
        system->BecomeInvisible();
}

void ParticleSystemRenderer::UpdateRenderer()
{
    if (FindSystem(*this) != nullptr)
    {
        UpdateSceneRegistration(true);
        MarkSceneDataDirty();
    }
    else
        SetPendingUpdate(false);
    Super::UpdateRenderer();
}

void ParticleSystemRenderer::UpdateTransformInfo()
{
    Transform* transform = GetTransformForRendering();
    if (m_TransformDirty)
        UpdateWorldMatrix(transform);
    if (!m_BoundsDirty)
        return;
    m_LocalAABB = m_LocalBounds;
    Matrix4x4f m;
    m.SetIdentity();
    if (transform != nullptr)
        m = transform->GetLocalToWorldMatrixNoScale();
    m_WorldAABB = AABB(m.MultiplyPoint3(m_LocalBounds.m_Center), RotateByAbs(m, m_LocalBounds.m_Extent));
}

void ParticleSystemRenderer::SetLocalBounds(const AABB& bounds)
{
    m_LocalBounds = bounds;
    SetPendingUpdate(true);
}

void ParticleSystemRenderer::TakeParticleBounds(ParticleSystem& system)
{
    Matrix4x4f worldToRenderer;
    worldToRenderer.SetIdentity();
    if (Quarn::GameObject* gameObject = GetGameObjectPtr())
        if (Transform* transform = gameObject->GetTransformPtr())
            worldToRenderer = transform->GetWorldToLocalMatrixNoScale();
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f lo(inf, inf, inf), hi(-inf, -inf, -inf);
    auto merge = [&](ParticleSystem& s, bool top) {
        const ParticleSystemRunState& rs = s.GetRunState();
        Vector3f c = (rs.boundsMin + rs.boundsMax) * 0.5f;
        Vector3f e = (rs.boundsMax - rs.boundsMin) * 0.5f;
        // A world-space system's box comes into the renderer's frame; a
        // local-space one is already relative to its own transform.
        if (!s.GetState().moveWithTransform)
        {
            c = worldToRenderer.MultiplyPoint3(c);
            e = RotateByAbs(worldToRenderer, e);
        }
        const Vector3f a = c - e, b = c + e;
        if (top)
        {
            lo = a;
            hi = b;
            return;
        }
        lo = Vector3f(std::min(lo.x, a.x), std::min(lo.y, a.y), std::min(lo.z, a.z));
        hi = Vector3f(std::max(hi.x, b.x), std::max(hi.y, b.y), std::max(hi.z, b.z));
    };
    WalkSystems(system, true, merge);
    SetLocalBounds(AABB((lo + hi) * 0.5f, (hi - lo) * 0.5f));
}

size_t ParticleSystemRenderer::CountParticlesRecursive(ParticleSystem& system, bool top)
{
    size_t count = 0;
    auto add = [&](ParticleSystem& s, bool) { count += size_t(s.GetParticleCount()); };
    WalkSystems(system, top, add);
    return count;
}

// ---- Drawing -----------------------------------------------------------------

void ParticleSystemRenderer::Render(int, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    ParticleSystem* system = FindSystem(*this);
    if (system == nullptr)
        return;
    const size_t count = CountParticlesRecursive(*system, true);
    if (count > 0)
        RenderParticles(*system, channels, nullptr, count);
}

void ParticleSystemRenderer::RenderParticles(ParticleSystem& system, const ChannelAssigns& channels, ParticleQuadVertex* target,
                                             size_t count)
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f V = device.GetViewMatrix();
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;

    const bool gathered = count > size_t(system.GetParticleCount());
    ParticleBuffer gatheredBuffer;
    ParticleBuffer& own = system.GetParticles();
    Matrix4x4f L;
    L.SetIdentity();
    if (!gathered && system.GetState().moveWithTransform)
        L = SystemMatrixNoScale(system);

    dynamic_array<ColorRGBA32> colors(kMemParticles);
    dynamic_array<float> sizes(kMemParticles);
    colors.resize_uninitialized(count);
    sizes.resize_uninitialized(count);
    ParticleRenderData data;
    data.colors = colors.data();
    data.sizes = sizes.data();
    data.capacity = count;

    const bool meshMode = m_RenderMode == kRenderMesh;
    if (meshMode)
    {
        auto addAxes = [](ParticleSystem& s, bool) {
            s.GetParticles().AddRotationAxes();
            s.GetStagingParticles().AddRotationAxes();
        };
        WalkSystems(system, true, addAxes);
    }
    ParticleBuffer* buffer = &own;
    if (gathered)
    {
        buffer = &gatheredBuffer;
        if (meshMode)
            gatheredBuffer.AddRotationAxes();
        gatheredBuffer.array_resize(count);
        size_t offset = 0;
        auto gather = [&](ParticleSystem& s, bool) {
            const ParticleBuffer& source = s.GetParticles();
            const size_t n = source.array_size();
            if (n == 0 || n > count - offset)
                return;
            ParticleBuffer::CopyRange(gatheredBuffer, source, offset, meshMode, false);
            if (s.GetState().moveWithTransform)
            {
                const Matrix4x4f m = SystemMatrixNoScale(s);
                for (size_t i = offset; i < offset + n; ++i)
                {
                    gatheredBuffer.position[i] = m.MultiplyPoint3(gatheredBuffer.position[i]);
                    gatheredBuffer.velocity[i] = m.MultiplyVector3(gatheredBuffer.velocity[i]);
                    gatheredBuffer.animatedVelocity[i] = m.MultiplyVector3(gatheredBuffer.animatedVelocity[i]);
                    if (meshMode)
                        gatheredBuffer.rotationAxis[i] = m.MultiplyVector3(gatheredBuffer.rotationAxis[i]);
                }
            }
            s.PrepareRenderData(gatheredBuffer, data, offset, offset + n);
            offset += n;
        };
        WalkSystems(system, true, gather);
        if (m_SortMode != kSortNone)
            SortParticles(V, gatheredBuffer, m_SortMode, &data, true);
    }
    else
    {
        if (m_SortMode != kSortNone)
        {
            Matrix4x4f VL;
            MultiplyMatrices4x4(&V, &L, &VL);
            SortParticles(VL, own, m_SortMode, nullptr, false);
        }
        system.PrepareRenderData(own, data, 0, count);
    }

    ParticleRenderParams params;
    params.viewMatrix = V;
    params.renderer = this;
    if (camera != nullptr)
    {
        params.cameraVelocity = V.MultiplyVector3(camera->GetVelocity());
        const float width = camera->GetViewportWorldWidth();
        if (camera->GetOrthographic())
        {
            params.sizeBase = width * m_MaxParticleSize;
            params.sizeSlope = 0.0f;
        }
        else
        {
            params.sizeBase = 0.0f;
            params.sizeSlope = -(width * m_MaxParticleSize) / camera->GetFar();
        }
    }
    for (int j = 0; j < kMaxMeshes && m_CachedMeshes[j] != nullptr; ++j)
    {
        params.meshIndices[j] = m_Triangles[j].data();
        params.meshIndexCounts[j] = int32_t(m_Triangles[j].size());
    }
    system.GetUVModuleFrameSettings(params.tilesX, params.tilesY);
    params.tilesX = std::max(params.tilesX, 1);
    params.tilesY = std::max(params.tilesY, 1);
    params.frameCount = float(params.tilesX) * float(params.tilesY);
    params.tileWidth = 1.0f / float(params.tilesX);
    params.tileHeight = 1.0f / float(params.tilesY);
    params.hasSheetPositions = data.frames != nullptr;

    // The axes of the oriented quads.
    Vector3f right(-1, 0, 0), up(0, 0, 1);
    if (m_RenderMode == kRenderVerticalBillboard)
    {
        up = Vector3f(0, 1, 0);
        const Vector3f z = V.MultiplyVector3(Vector3f(0, 0, 1));
        const Vector3f r = Cross(Vector3f(0, 1, 0), z);
        const float length = Magnitude(r);
        right = length > 1e-5f ? r / length : Vector3f(0, 0, 0);
    }
    params.quadRight = V.MultiplyVector3(right);
    params.quadUp = V.MultiplyVector3(up);

    Matrix4x4f inverseView;
    if (!V.InvertAffine(inverseView))
        inverseView.SetIdentity();
    const float theta = m_NormalDirection * 90.0f * kDegToRad;
    const float k = m_RenderMode == kRenderBillboard ? 0.70710677f : 1.0f;
    params.normalBend = k * std::cos(theta);
    if (m_RenderMode == kRenderHorizontalBillboard || m_RenderMode == kRenderVerticalBillboard)
    {
        const Vector3f n = Cross(params.quadRight, params.quadUp);
        const float length = Magnitude(n);
        params.normalBase = (length > 1e-5f ? n / length : Vector3f(0, 0, 0)) * std::sin(theta);
    }
    else
        params.normalBase = inverseView.MultiplyVector3(Vector3f(0, 0, 1)) * std::sin(theta);

    Matrix4x4f C;
    MultiplyMatrices4x4(&V, &L, &C);

    if (m_RenderMode == kRenderMesh)
    {
        // Mesh particles are never batched into quad chunks; a chunk handed
        // here anyway gets quads without area rather than stale bytes.
        if (target != nullptr)
            std::memset(static_cast<void*>(target), 0, count * 4 * sizeof(ParticleQuadVertex));
        else
            RenderMeshParticles(*this, *buffer, data, L, V, channels, count);
        return;
    }

    if (target != nullptr)
    {
        GenerateQuads(params, *this, C, inverseView, *buffer, data, target, 0, count, m_RenderMode);
        return;
    }
    DynamicVBO& vbo = device.GetDynamicVBO();
    for (size_t first = 0; first < count; first += kMaxParticlesPerChunk)
    {
        const size_t n = std::min<size_t>(kMaxParticlesPerChunk, count - first);
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo.GetChunk(sizeof(ParticleQuadVertex), uint32_t(n * 4), 0, kPrimitiveQuads, &vertices, &indices))
            return;
        GenerateQuads(params, *this, C, inverseView, *buffer, data, static_cast<ParticleQuadVertex*>(vertices), first, n, m_RenderMode);
        vbo.ReleaseChunk(uint32_t(n * 4), 0);
        DrawQuadChunk(device, vbo, channels, V);
    }
}

void ParticleSystemRenderer::RenderMultiple(const RenderNodeRun& run, const ChannelAssigns& channels)
{
    RenderBatch(run.instances, run.count, channels);
}

namespace
{
void DrawBatch(const BatchInstance* entries, int count, size_t total, const ChannelAssigns& channels)
{
    GfxDevice& device = GetGfxDevice();
    ParticleSystemRenderer* firstRenderer = static_cast<ParticleSystemRenderer*>(entries[0].renderer);
    if (MaterialPropertyBlock* properties = firstRenderer->GetCustomProperties())
        device.ApplyShaderProperties(*properties);
    const Matrix4x4f savedView = device.GetViewMatrix();
    DynamicVBO& vbo = device.GetDynamicVBO();
    ParticleQuadVertex* chunk = nullptr;
    if (total <= kMaxParticlesPerChunk)
    {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        if (!vbo.GetChunk(sizeof(ParticleQuadVertex), uint32_t(total * 4), 0, kPrimitiveQuads, &vertices, &indices))
            return;
        chunk = static_cast<ParticleQuadVertex*>(vertices);
    }
    size_t written = 0;
    for (int e = 0; e < count; ++e)
    {
        ParticleSystemRenderer* renderer = static_cast<ParticleSystemRenderer*>(entries[e].renderer);
        ParticleSystem* system = FindSystem(*renderer);
        if (system == nullptr)
            continue;
        size_t n = ParticleSystemRenderer::CountParticlesRecursive(*system, true);
        if (chunk != nullptr)
            n = std::min(n, total - written);
        if (n == 0)
            continue;
        renderer->RenderParticles(*system, channels, chunk != nullptr ? chunk + written * 4 : nullptr, n);
        written += n;
    }
    if (chunk == nullptr)
        return;
    vbo.ReleaseChunk(uint32_t(written * 4), 0);
    DrawQuadChunk(device, vbo, channels, savedView);
    if (count >= 2)
        device.AddStaticBatchStats(int(written * 2), int(written * 4), count);
}
} // namespace

void ParticleSystemRenderer::RenderBatch(const BatchInstance* entries, int count, const ChannelAssigns& channels)
{
    ParticleSystem::SyncJobs();
    int groupStart = 0;
    size_t total = 0;
    for (int e = 0; e < count;)
    {
        ParticleSystem* system = FindSystem(*static_cast<ParticleSystemRenderer*>(entries[e].renderer));
        if (system == nullptr)
        {
            ++e;
            continue;
        }
        const size_t n = CountParticlesRecursive(*system, true);
        if (total + n <= kMaxParticlesPerChunk)
        {
            total += n;
            ++e;
            continue;
        }
        if (total != 0)
        {
            DrawBatch(entries + groupStart, e - groupStart, total, channels);
            groupStart = e;
            total = 0;
            continue;
        }
        // This entry alone is more than one chunk holds: it draws by itself.
        DrawBatch(entries + e, 1, n, channels);
        groupStart = e + 1;
        total = 0;
        ++e;
    }
    if (groupStart < count && total != 0)
        DrawBatch(entries + groupStart, count - groupStart, total, channels);
}
