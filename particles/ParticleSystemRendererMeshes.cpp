// The mesh path of the particle system renderer: each particle drawn as one
// of the renderer's meshes, its vertices written with the particle's
// transform and colour.
#include "particles/ParticleSystemRenderer.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "particles/ParticleBuffer.h"
#include "particles/ParticleRandom.h"
#include "particles/ParticleSystem.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/mesh/VertexData.h"
#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace
{
// Wide enough for the largest constant read, the four floats of a tangent. Read with a stride of
// 0, so every vertex gets the same bytes.
const float kZeroSource[4] = {0, 0, 0, 0};
const uint32_t kWhiteSource = 0xFFFFFFFFu;

// What one cached mesh gives each particle drawn with it.
struct MeshParticleSource
{
    // Readers that point into the mesh's own vertex data or at the constants above. Nothing is
    // owned, so a source is good only while the mesh data stays unchanged, here for one call.
    ChannelIterator position, normal, tangent, color, uv[4];
    // Floats to copy per texture coordinate. 0 means the mesh supplies none and zeros are written
    // instead.
    uint8_t uvWidth[4];
    int32_t vertexCount, indexCount;
    // Borrowed from the renderer's cached triangles, counted from the mesh's own vertex 0.
    const uint16_t* indices;
};

// The channel of vertex 0 with its stride when the mesh stores it in the
// format with at least minWidth components; an empty reader otherwise.
ChannelIterator GetMeshChannelReader(const Mesh& mesh, int channel, int format, int minWidth)
{
    const VertexData& vertices = mesh.GetVertexData();
    const ChannelInfo& info = vertices.GetChannel(channel);
    // The format has to match exactly because callers copy the raw bytes into a fixed type without
    // converting them. A wider channel is accepted and its extra components are ignored.
    if (!vertices.HasChannel(channel) || info.format != format || info.dimension < minWidth)
        return ChannelIterator{nullptr, 0};
    return vertices.MakeChannelIterator(channel, 0);
}
// Replaces a missing channel with a constant at stride 0, so the vertex loop can read normals,
// tangents and colours without a test per vertex. The const_cast only fits the iterator's pointer
// type; the constant is never written through it.
ChannelIterator OrConstant(ChannelIterator reader, const void* constant)
{
    return reader.pointer != nullptr ? reader : ChannelIterator{static_cast<uint8_t*>(const_cast<void*>(constant)), 0};
}

// Copies through memcpy, so the interleaved source needs no particular alignment for T. The
// reader's pointer must not be null.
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
        // Only positions go through the matrix with the particle's size. Normals and tangents use
        // the unscaled one, so their length does not change with size.
        const Vector3f position = particle.MultiplyPoint3(ReadAt<Vector3f>(source.position, v));
        std::memcpy(out + layout[kShaderChannelVertex].offset, &position, sizeof(position));
        if (withNormal)
        {
            const Vector3f normal = unscaled.MultiplyVector3(ReadAt<Vector3f>(source.normal, v));
            std::memcpy(out + layout[kShaderChannelNormal].offset, &normal, sizeof(normal));
        }
        const ColorRGBA32 mesh = ReadAt<ColorRGBA32>(source.color, v);
        // Adding 1 to the mesh colour makes 255 an exact identity after the shift: 200 * 256 >> 8
        // is 200. A mesh value of 127 gives 200 * 128 >> 8 = 100, and 0 gives 0.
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
            // The layout's width is the widest among the meshes, so a narrower mesh is padded from
            // the zeroed array. With a 2-wide mesh beside a 4-wide one, the first writes x, y, 0,
            // 0.
            std::memcpy(out + layout[kShaderChannelTexCoord0 + k].offset, uv, sizeof(float) * table[kShaderChannelTexCoord0 + k].dimension);
        }
        if (withTangent)
        {
            const Vector4f t = ReadAt<Vector4f>(source.tangent, v);
            const Vector3f turned = unscaled.MultiplyVector3(Vector3f(t.x, t.y, t.z));
            // w is carried over as stored, since the rotation applies to the direction alone.
            const Vector4f tangent(turned.x, turned.y, turned.z, t.w);
            std::memcpy(out + layout[kShaderChannelTangent].offset, &tangent, sizeof(tangent));
        }
        // out is the caller's pointer, so the next particle continues right behind this one's last
        // vertex.
        out += stride;
    }
}

// The mesh a particle is drawn with: its random value split evenly among
// the meshes, a value on a boundary going to the lower one.
int ChooseMesh(uint32_t seed, int meshCount)
{
    const float r = ParticleRandom(seed, kParticleRandomMeshChoice);
    // With 4 meshes, 0.6 falls in [0.5, 0.75] and picks mesh 2, while 0.25 matches both 0 and 1
    // and the first test wins. A value outside [0, 1] falls through to mesh 0.
    for (int l = 0; l < meshCount; ++l)
        if (float(l) / float(meshCount) <= r && r <= float(l + 1) / float(meshCount))
            return l;
    return 0;
}
} // namespace

// Works in three stages: it collects readers for the usable meshes, builds one vertex layout that
// fits all of them, then fills and draws chunk after chunk. Particles with different meshes share
// a chunk, which is why the layout has to be common. Vertices are written in simulation space and
// L takes them to the world. The buffer and data must hold at least count particles.
void RenderMeshParticles(const ParticleSystemRenderer& renderer, const ParticleBuffer& buffer, const ParticleRenderData& data,
                         const Matrix4x4f& L, const Matrix4x4f& savedView, const ChannelAssigns& channels, size_t count)
{
    MeshParticleSource sources[ParticleSystemRenderer::kMaxMeshes];
    // Indexed by shader channel. The widths of 2 for texture coordinates are minimums that the
    // mesh loop may raise up to 4.
    ChannelFormat table[kShaderChannelCount] = {{kChannelFormatFloat, 3}, {kChannelFormatFloat, 3}, {kChannelFormatColor, 4},
                                                {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2}, {kChannelFormatFloat, 2},
                                                {kChannelFormatFloat, 2}, {kChannelFormatFloat, 4}};
    const uint32_t reads = channels.GetSourceMap();
    int meshCount = 0, texCoordCount = 0;
    for (int j = 0; j < ParticleSystemRenderer::kMaxMeshes; ++j)
    {
        const Mesh* mesh = renderer.GetCachedMesh(j);
        const dynamic_array<uint16_t>& triangles = renderer.GetCachedTriangles(j);
        // Stops at the first unusable slot instead of skipping it, so sources 0 to meshCount - 1
        // are always filled. This relies on the cache being packed to the front.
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
                // Counts up to the highest coordinate in use, so a gap is still laid out: a mesh
                // with only the second coordinate gives 2, and the first is written as zeros.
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
    // Tangents bring normals with them, even if the shader reads only the tangent.
    const bool withNormal = withTangent || (reads & (1u << kShaderChannelNormal)) != 0;
    // Position and colour are always in the layout because WriteMeshVertices writes them
    // unconditionally.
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
    // Chosen once up front, because the sizing loop and the writing loop must agree on each
    // particle's mesh for the chunk to fit exactly.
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
            // The first particle is always taken, so each pass advances. The index limit is tested
            // before adding, so a batch may overshoot it by one mesh: with 24 vertices and 36
            // indices each, 889 particles give 32004 indices and end the batch.
            if (end > first && (vertexTotal + uint32_t(source.vertexCount) > 65536u || indexTotal >= 32000u))
                break;
            vertexTotal += uint32_t(source.vertexCount);
            indexTotal += uint32_t(source.indexCount);
            ++end;
        }
        void* vertexChunk = nullptr;
        uint16_t* indexChunk = nullptr;
        // Without a chunk the remaining particles are not drawn; batches before this one already
        // were.
        if (!vbo.GetChunk(stride, vertexTotal, indexTotal, kPrimitiveTriangles, &vertexChunk, &indexChunk))
            return;
        uint8_t* out = static_cast<uint8_t*>(vertexChunk);
        uint32_t base = 0;
        uint16_t* indexOut = indexChunk;
        for (size_t i = first; i < end; ++i)
        {
            Vector3f axis = buffer.hasRotationAxes ? buffer.rotationAxis[i] : Vector3f(0, 1, 0);
            const float length = Magnitude(axis);
            // A near-zero axis cannot be normalized, so it falls back to the y axis.
            axis = length > 1e-5f ? axis / length : Vector3f(0, 1, 0);
            // A quaternion takes the sine and cosine of half the angle, with the rotation in
            // radians.
            const float half = buffer.rotation[i] * 0.5f;
            const float sh = std::sin(half);
            Matrix4x4f unscaled;
            unscaled.SetTR(buffer.position[i], Quaternionf(axis.x * sh, axis.y * sh, axis.z * sh, std::cos(half)));
            Matrix4x4f particle = unscaled;
            // Scales the 3x3 part only. The translation stays, so the mesh grows around the
            // particle's position.
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    particle.Get(row, column) *= data.sizes[i];
            const MeshParticleSource& source = sources[chosen[i]];
            WriteMeshVertices(source, data.colors[i], layout.channels, stride, texCoordCount, table, particle, unscaled, withNormal,
                              withTangent, out);
            // Shifts the mesh's indices past the vertices already in the chunk: after one
            // 24-vertex particle, index 5 becomes 29.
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
