/*
 * Turns a polyline into a triangle strip that faces the current camera, and draws it. DrawLineBand
 * takes a chunk of the device's dynamic vertex buffer, stores the chunk pointer, the box and the
 * camera's view matrix in the caller's LineParameters, and lets BuildLineStrip fill the chunk. The
 * output pointers are set only for that build and are nulled before the chunk is released. The
 * vertices are in view space, so the draw has to use the camera-to-world matrix as its world
 * matrix.
 */
#include "render/mesh/LineBuilder.h"
#include "core/math/ColorBlend.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/MeshVertexFormat.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include <cmath>

ColorRGBA32 GradientLookup(const ColorRGBA32* colors, uint32_t position)
{
    // Position 0x00018000 gives key 1 and fraction 0x80, about halfway between colours 1 and 2.
    const uint32_t key = position >> 16;
    // Positions past the last key would read beyond the five colours.
    if (key >= 4)
        return colors[4];
    const uint32_t f = (position >> 8) & 0xFFu;
    return ColorRGBA32::FromUInt32(BlendColorWords(colors[key].GetUInt32(), colors[key + 1].GetUInt32(), f));
}

namespace
{
// Uses only the upper three rows and no divide by w, so the matrix must be affine, as a view
// matrix is.
Vector3f ToView(const Matrix4x4f& m, const Vector3f& p)
{
    return Vector3f(m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3),
                    m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3),
                    m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3));
}

ColorRGBA32 BlendEndColors(const ColorRGBA32& start, const ColorRGBA32& end, float t)
{
    const float s = 1.0f - t;
    const float scale = 1.0f / 255.0f;
    return ColorRGBA32::FromColorRGBAf(ColorRGBAf(float(start.r) * scale * s + float(end.r) * scale * t,
                                                  float(start.g) * scale * s + float(end.g) * scale * t,
                                                  float(start.b) * scale * s + float(end.b) * scale * t,
                                                  float(start.a) * scale * s + float(end.a) * scale * t));
}
} // namespace

void BuildLineStrip(const LineParameters& parameters, const Vector3f* points, int count)
{
    LineVertex* out = static_cast<LineVertex*>(parameters.outVertices);
    const Matrix4x4f& view = parameters.viewMatrix;
    // With a count of 1 this would be 0 and t would be 0 / 0, hence the precondition of two
    // points.
    const float last = float(count - 1);
    Vector3f q = ToView(view, points[0]);
    Vector3f direction(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < count; ++i)
    {
        const float t = float(i) / last;
        // The last point keeps the direction of the segment before it.
        Vector3f next = q;
        if (i < count - 1)
        {
            next = ToView(view, points[i + 1]);
            direction = q - next;
        }
        // The x and y parts of q x direction: across the segment as seen
        // from the camera. Zero when the segment has no length or points at
        // the camera; the band is then zero wide there.
        const float sx = q.y * direction.z - q.z * direction.y;
        const float sy = q.z * direction.x - q.x * direction.z;
        const float lengthSquared = sx * sx + sy * sy;
        // Example: q = (0, 0, -10) and next = (1, 0, -10) give direction (-1, 0, 0), sx = 0, sy =
        // 10 and k = 0.1. A width of 1 then moves the two vertices by 0.5 down and up, whatever
        // the depth.
        const float k = lengthSquared != 0.0f ? 1.0f / std::sqrt(lengthSquared) : 0.0f;
        const float halfWidth = (parameters.startWidth * (1.0f - t) + parameters.endWidth * t) * 0.5f;
        const float ox = halfWidth * sx * k;
        const float oy = halfWidth * sy * k;

        // 262143 is 4 x 65536 - 1, so t = 1 gives key 3 with fraction 255 and the lookup stays
        // within the five colours.
        const ColorRGBA32 color = parameters.gradient != nullptr
                                      ? GradientLookup(parameters.gradient, uint32_t(t * 262143.0f))
                                      : BlendEndColors(parameters.color1, parameters.color2, t);
        // Two vertices per point, in the same side order each time, so that neighbouring pairs
        // join into the strip's triangles.
        LineVertex& a = out[2 * i];
        a.position = Vector3f(q.x - ox, q.y - oy, q.z);
        a.color = color;
        a.uv = Vector2f(t, 1.0f);
        LineVertex& b = out[2 * i + 1];
        b.position = Vector3f(q.x + ox, q.y + oy, q.z);
        b.color = color;
        b.uv = Vector2f(t, 0.0f);
        if (parameters.outBounds != nullptr)
            parameters.outBounds->Encapsulate(points[i]);
        // The next point is already in view space, so each point is transformed once.
        q = next;
    }
}

LineWorkPoints::LineWorkPoints(size_t count) : m_Points(m_Stack)
{
    if (count > size_t(kStackPoints))
        m_Points = static_cast<Vector3f*>(QUARN_MALLOC_ALIGNED(kMemTempAlloc, count * sizeof(Vector3f), 16));
}

LineWorkPoints::~LineWorkPoints()
{
    // m_Points differs from m_Stack only after the constructor allocated, so the stack array is
    // not passed to the free.
    if (IsOnHeap())
        QUARN_FREE(kMemTempAlloc, m_Points);
}

bool DrawLineBand(LineParameters& parameters, const Vector3f* points, int count, const ChannelAssigns& channels,
                  const MaterialPropertyBlock* customProperties, AABBMinMax& outBounds)
{
    RenderManager* manager = GetRenderManagerPtr();
    Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const uint32_t vertexCount = uint32_t(count) * 2;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // No indices are requested: the strip is drawn in vertex order.
    if (!vbo.GetChunk(sizeof(LineVertex), vertexCount, 0, kPrimitiveTriangleStrip, &vertices, &indices))
        return false;
    parameters.outVertices = vertices;
    parameters.outBounds = &outBounds;
    parameters.viewMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points, count);
    // The chunk and the caller's box do not belong to the record, so no pointer to them is left in
    // it.
    parameters.outVertices = nullptr;
    parameters.outBounds = nullptr;
    vbo.ReleaseChunk(vertexCount, 0);

    // Undoes the view transform baked into the vertices; the object's own matrix plays no part
    // here.
    device.SetWorldMatrix(camera->GetCameraToWorldMatrix());
    if (customProperties != nullptr)
        device.ApplyShaderProperties(*customProperties);
    // Looked up per draw: the format manager is made again when the device
    // is, and a cached format would outlive it.
    MeshVertexFormat* format = GetMeshVertexFormatManager().GetMeshVertexFormatForChannels(kLineVertexChannels);
    vbo.DrawChunk(channels, format != nullptr ? format->GetVertexDeclaration(channels.GetSourceMap(), nullptr) : nullptr);
    return true;
}
