/*
 * Builds the cube and sphere geometry of the sky on first use, keeps it in two device buffers and
 * draws it around the camera with matrices of its own. RenderSkybox is the way in: it swaps the
 * device matrices, sends the sun through SetupSkyboxLight, picks cube or sphere by the material's
 * pass count and puts the matrices back. Both drawing paths fetch their buffer, set a material
 * pass and end in DrawVertices. The buffers and the sphere's vertex count are file globals that
 * ReleaseSkyboxBuffers clears together, after which the next draw builds them again.
 */
#include "render/lighting/Skybox.h"
#include "core/math/Matrix4x4.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/BatchRenderer.h"
#include "render/camera/Camera.h"
#include "render/lighting/Light.h"
#include "render/lighting/ReflectionProbes.h"
#include "render/lighting/RenderSettings.h"
#include "render/mesh/VertexData.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderTags.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/Pass.h"
#include "render/shaders/lumaform/RuntimeShader.h"
#include "render/shaders/lumaform/SubShader.h"
#include "gfx/device/BuiltinShaderParams.h"
#include <cmath>
#include <cstring>

namespace
{
// GetFaceDeclaration repeats this layout by hand: position at byte 0, colour at 12, texture
// coordinate at 16, so 12 + 4 + 8 = 24 bytes. A field added or moved here has to change there as
// well.
struct FaceVertex
{
    float position[3];
    uint8_t color[4];
    float texCoord[2];
};
static_assert(sizeof(FaceVertex) == 24, "24-byte face vertex");

// Matches FaceVertex up to byte 16 but carries a three-component texture coordinate, so 12 + 4 +
// 12 = 28 bytes. GetSphereDeclaration repeats these offsets.
struct SphereVertex
{
    float position[3];
    uint8_t color[4];
    float texCoord[3];
};
static_assert(sizeof(SphereVertex) == 28, "28-byte sphere vertex");

// Corners of each face: top-left, top-right, bottom-right, bottom-left.
const float kFaceCorners[6][4][3] = {
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}},
    {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}},
    {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
};
// Indexed by the same corner number as kFaceCorners, so the two tables must keep one corner order.
const float kCornerUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};

VertexBuffer* g_FaceBuffer = nullptr;
VertexBuffer* g_SphereBuffer = nullptr;
// Stays zero until GetSkySphereBuffer has made the buffer; DrawVertices draws nothing for a count
// of zero.
int g_SphereVertexCount = 0;

void BuildFaceVertices(FaceVertex (&out)[36])
{
    // The two triangles of a face share the diagonal from corner 0 to corner 2. For face 2 and i =
    // 4 the target is out[16] and the corner is 2: position (1, -1, -1) with texture coordinate
    // (1, 0).
    static const int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            FaceVertex& v = out[face * 6 + i];
            const int corner = kOrder[i];
            std::memcpy(v.position, kFaceCorners[face][corner], sizeof(v.position));
            std::memset(v.color, 0xFF, sizeof(v.color));
            v.texCoord[0] = kCornerUV[corner][0];
            v.texCoord[1] = kCornerUV[corner][1];
        }
}

// Normalising pushes the halfway point back onto the unit sphere: (0, 1, 0) and (1, 0, 0) give
// (0.5, 0.5, 0) and then about (0.707, 0.707, 0). Opposite points would sum to zero and have no
// direction, so the two ends must not face each other across the sphere.
Vector3f Midpoint(const Vector3f& a, const Vector3f& b) { return Normalize((a + b) * 0.5f); }

struct Triangle
{
    Vector3f v[3];
};

// Replaces each triangle by four, three at the corners and one in the middle, with the winding of
// the original. Triangles that share an edge compute the same midpoint for it, because the sum
// does not depend on the order of the ends, so no gap opens between them.
void Subdivide(dynamic_array<Triangle>& triangles)
{
    dynamic_array<Triangle> out(kMemRenderer);
    out.reserve(triangles.size() * 4);
    for (const Triangle& t : triangles)
    {
        const Vector3f ab = Midpoint(t.v[0], t.v[1]);
        const Vector3f bc = Midpoint(t.v[1], t.v[2]);
        const Vector3f ca = Midpoint(t.v[2], t.v[0]);
        out.push_back(Triangle{{t.v[0], ab, ca}});
        out.push_back(Triangle{{ab, t.v[1], bc}});
        out.push_back(Triangle{{ca, bc, t.v[2]}});
        out.push_back(Triangle{{ab, bc, ca}});
    }
    triangles.swap(out);
}

// Splits the triangles near the horizon once more: the two edges from the
// vertex opposite the flattest edge are halved, which makes the apex
// triangle and a quadrilateral cut along its shorter diagonal. The vertex
// order of every piece keeps the winding of the original.
void RefineHorizon(dynamic_array<Triangle>& triangles, float threshold)
{
    dynamic_array<Triangle> out(kMemRenderer);
    // A triangle yields one piece or three, so this is the most that can be needed.
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
    {
        // One vertex further from the horizon than the threshold is enough to keep the triangle
        // whole. It is split when all three lie within the threshold, the limit included.
        const float maxY = std::max(std::fabs(t.v[0].y), std::max(std::fabs(t.v[1].y), std::fabs(t.v[2].y)));
        if (maxY > threshold)
        {
            out.push_back(t);
            continue;
        }
        // Edge i runs from vertex i + 1 to vertex i + 2; vertex i is its apex.
        int apex = 0;
        // With heights 0, 0 and 0.2 the edges 0, 1 and 2 differ by 0.2, 0.2 and 0, so edge 2 is
        // the flattest and vertex 2 becomes the apex. On a tie the lower index stays.
        float smallest = std::fabs(t.v[1].y - t.v[2].y);
        for (int i = 1; i < 3; ++i)
        {
            const float d = std::fabs(t.v[(i + 1) % 3].y - t.v[(i + 2) % 3].y);
            if (d < smallest)
            {
                smallest = d;
                apex = i;
            }
        }
        // Reading the vertices in a cycle from the apex only rotates the triangle, which is why
        // the pieces below can keep its winding.
        const Vector3f a = t.v[apex];
        const Vector3f b = t.v[(apex + 1) % 3];
        const Vector3f c = t.v[(apex + 2) % 3];
        const Vector3f mb = Midpoint(a, b);
        const Vector3f mc = Midpoint(a, c);
        out.push_back(Triangle{{a, mb, mc}});
        // The quadrilateral mb, b, c, mc.
        if (SqrMagnitude(mb - c) <= SqrMagnitude(b - mc))
        {
            out.push_back(Triangle{{mb, b, c}});
            out.push_back(Triangle{{mb, c, mc}});
        }
        else
        {
            out.push_back(Triangle{{mb, b, mc}});
            out.push_back(Triangle{{b, c, mc}});
        }
    }
    triangles.swap(out);
}

VertexDeclaration* GetFaceDeclaration(GfxDevice& device)
{
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 2};
    return device.GetVertexDeclaration(layout);
}

VertexDeclaration* GetSphereDeclaration(GfxDevice& device)
{
    VertexChannelsLayout layout = {};
    layout.channels[kShaderChannelVertex] = {0, 0, kChannelFormatFloat, 3};
    layout.channels[kShaderChannelColor] = {0, 12, kChannelFormatColor, 4};
    layout.channels[kShaderChannelTexCoord0] = {0, 16, kChannelFormatFloat, 3};
    return device.GetVertexDeclaration(layout);
}

void DrawVertices(GfxDevice& device, VertexBuffer* buffer, uint32_t stride, VertexDeclaration* declaration,
                  int firstVertex, int vertexCount, const ChannelAssigns& channels)
{
    // Covers a buffer that could not be created: the draw is dropped without an error, so callers
    // pass the buffer on untested.
    if (buffer == nullptr || vertexCount <= 0)
        return;
    VertexStreamSource stream;
    stream.buffer = buffer;
    stream.stride = stride;
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.firstVertex = uint32_t(firstVertex);
    range.vertexCount = uint32_t(vertexCount);
    device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, channels);
}

// The infinite-far form of a projection: m22 just above -1 so that depth
// stays inside the range, the far plane at infinity.
void MakeFarPlaneInfinite(Matrix4x4f& projection, float nearPlane)
{
    // The bits are copied to get the exact float, about -0.999999. A point on the near plane n
    // then has z = 0.999999n - 1.999999n = -n and w = n, a depth of -1, while a point infinitely
    // far away ends at about 0.999999, still below 1.
    uint32_t bits = 0xBF7FFFEFu;
    float m22;
    std::memcpy(&m22, &bits, sizeof(m22));
    projection.Get(2, 2) = m22;
    projection.Get(2, 3) = -1.999999f * nearPlane;
    projection.Get(3, 2) = -1.0f;
}
} // namespace

VertexBuffer* GetSkyboxFaceBuffer()
{
    if (g_FaceBuffer != nullptr || !IsGfxDevice())
        return g_FaceBuffer;
    GfxDevice& device = GetGfxDevice();
    FaceVertex vertices[36];
    BuildFaceVertices(vertices);
    g_FaceBuffer = device.CreateVertexBuffer();
    // When creation fails the global stays null, so the next call tries again.
    if (g_FaceBuffer != nullptr)
    {
        device.UpdateVertexBuffer(g_FaceBuffer, 0, 0, sizeof(vertices), vertices, 0);
        device.SetVertexBufferName(g_FaceBuffer, "SkyboxFaces");
    }
    return g_FaceBuffer;
}

void BuildSkySphereDirections(dynamic_array<Vector3f>& out)
{
    const Vector3f up(0, 1, 0), down(0, -1, 0), px(1, 0, 0), nx(-1, 0, 0), pz(0, 0, 1), nz(0, 0, -1);
    dynamic_array<Triangle> triangles(kMemRenderer);
    const Triangle octahedron[8] = {
        {{up, nz, px}}, {{up, px, pz}}, {{up, pz, nx}}, {{up, nx, nz}},
        {{down, px, nz}}, {{down, pz, px}}, {{down, nx, pz}}, {{down, nz, nx}},
    };
    for (const Triangle& t : octahedron)
        triangles.push_back(t);
    // The triangle count grows from 8 to 32, 128 and 512.
    for (int round = 0; round < 3; ++round)
        Subdivide(triangles);
    // The second call works on the output of the first, so triangles within 0.25 of the horizon
    // are split by both calls and those between 0.25 and 0.5 by the first alone.
    RefineHorizon(triangles, 0.5f);
    RefineHorizon(triangles, 0.25f);
    out.clear();
    out.reserve(triangles.size() * 3);
    for (const Triangle& t : triangles)
        for (const Vector3f& v : t.v)
            out.push_back(v);
}

VertexBuffer* GetSkySphereBuffer()
{
    if (g_SphereBuffer != nullptr || !IsGfxDevice())
        return g_SphereBuffer;
    GfxDevice& device = GetGfxDevice();
    dynamic_array<Vector3f> directions(kMemRenderer);
    BuildSkySphereDirections(directions);
    dynamic_array<SphereVertex> vertices(kMemRenderer);
    // The storage starts uninitialised, so the loop below has to write all 28 bytes of each
    // vertex.
    vertices.resize_uninitialized(directions.size());
    for (size_t i = 0; i < directions.size(); ++i)
    {
        SphereVertex& v = vertices[i];
        const Vector3f& d = directions[i];
        v.position[0] = v.texCoord[0] = d.x;
        v.position[1] = v.texCoord[1] = d.y;
        v.position[2] = v.texCoord[2] = d.z;
        std::memset(v.color, 0xFF, sizeof(v.color));
    }
    g_SphereBuffer = device.CreateVertexBuffer();
    if (g_SphereBuffer != nullptr)
    {
        device.UpdateVertexBuffer(g_SphereBuffer, 0, 0, vertices.size() * sizeof(SphereVertex), vertices.data(),
                                  0);
        device.SetVertexBufferName(g_SphereBuffer, "SkySphere");
        // Set together with a live buffer, so a count above zero means that there is something to
        // draw.
        g_SphereVertexCount = int(vertices.size());
    }
    return g_SphereBuffer;
}

int GetSkySphereVertexCount() { return g_SphereVertexCount; }

void ReleaseSkyboxBuffers()
{
    if (!IsGfxDevice())
    {
        // Without a device the buffers are gone with it.
        g_FaceBuffer = g_SphereBuffer = nullptr;
        g_SphereVertexCount = 0;
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (g_FaceBuffer != nullptr)
        device.DeleteVertexBuffer(g_FaceBuffer);
    if (g_SphereBuffer != nullptr)
        device.DeleteVertexBuffer(g_SphereBuffer);
    // Clearing the globals makes a second call harmless and lets the getters build the buffers
    // again.
    g_FaceBuffer = g_SphereBuffer = nullptr;
    g_SphereVertexCount = 0;
}

void ReleaseLightingDeviceResources() { ReleaseSkyboxBuffers(); }

void SetupSkyboxLight(GfxDevice& device)
{
    Light* sun = nullptr;
    if (RenderSettings* settings = GetRenderSettingsPtr())
        sun = settings->GetSun();
    Vector3f direction(0, 0, -1);
    ColorRGBAf color(0, 0, 0, 0);
    if (sun != nullptr)
    {
        // Negated, so the vector points towards the light instead of along its rays; the w of 0
        // sent below goes with a direction, not a position. The direction is sent during a probe
        // render too, where just the colour stays zero.
        direction = -sun->GetForward();
        if (!IsRenderingReflectionProbe())
            color = sun->m_RenderingColor;
    }
    static const BuiltinVectorHandle lightColor("_LightColor0");
    static const BuiltinVectorHandle lightPosition("_WorldSpaceLightPos0");
    lightColor.Set(device.GetBuiltinParamValues(), Vector4f(color.r, color.g, color.b, color.a));
    lightPosition.Set(device.GetBuiltinParamValues(), Vector4f(direction.x, direction.y, direction.z, 0.0f));
    device.DisableLights(0);
    // No ambient for the sky: zero SH as the per-object values.
    BatchRenderer batch;
    // Nothing reads sh by name, but it is built on the batch and has to exist before the pending
    // properties are applied.
    ObjectSHCache sh(batch);
    batch.ApplyPendingProperties();
}

namespace
{
bool IsPassDrawable(const Lumaform::Pass& pass) { return pass.GetType() == Lumaform::Pass::kNormal; }
} // namespace

void RenderSkyboxSixSided(Quarn::Material& material, int face)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetParsedForm() == nullptr)
        return;
    const Lumaform::SubShader& subShader = shader->GetParsedForm()->GetActiveSubShader();
    // Tests the index before GetPass uses it, so a sub-shader with fewer passes than faces leaves
    // the remaining faces undrawn.
    if (face < 0 || face >= subShader.GetTotalPassCount() || !IsPassDrawable(*subShader.GetPass(face)))
        return;
    GfxDevice& device = GetGfxDevice();
    // The pass is set first because this call returns the channel assignments that the draw needs.
    const ChannelAssigns* channels =
        material.SetPassWithShader(face, shader, GetGlobalShaderProperties(), shader->GetActiveSubShaderIndex());
    if (channels == nullptr)
        return;
    // Face 3, for example, draws the six vertices 18 to 23.
    DrawVertices(device, GetSkyboxFaceBuffer(), sizeof(FaceVertex), GetFaceDeclaration(device), face * 6, 6,
                 *channels);
}

void RenderSkyboxSphere(Quarn::Material& material)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || shader->GetParsedForm() == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Has to come before the draws: this call also fills the count that GetSkySphereVertexCount
    // returns.
    VertexBuffer* buffer = GetSkySphereBuffer();
    const Lumaform::SubShader& subShader = shader->GetParsedForm()->GetActiveSubShader();
    for (int i = 0; i < subShader.GetTotalPassCount(); ++i)
    {
        const Lumaform::Pass& pass = *subShader.GetPass(i);
        const int mode = pass.GetLightMode();
        if ((mode != kPassAlways && mode != kPassVertex && mode != kPassForwardBase) || !IsPassDrawable(pass))
            continue;
        const ChannelAssigns* channels =
            material.SetPassWithShader(i, shader, GetGlobalShaderProperties(), shader->GetActiveSubShaderIndex());
        // A pass that cannot be set is skipped on its own; later passes still draw.
        if (channels == nullptr)
            continue;
        DrawVertices(device, buffer, sizeof(SphereVertex), GetSphereDeclaration(device), 0, GetSkySphereVertexCount(),
                     *channels);
    }
}

void RenderSkybox(Quarn::Material* material, const Camera& camera)
{
    if (material == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Held as copies, because the device's own matrices are overwritten before these are put back.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    Matrix4x4f world;
    const Vector3f position = camera.GetPosition();
    if (camera.GetStereoEnabled())
    {
        // The cube's corners stay inside the far plane of the eye's own
        // projection, which is left alone.
        const float s = camera.GetFar() * 0.99f * 0.57735026f;
        // A cube corner lies sqrt(3) times s from the centre and 0.57735026 is 1 / sqrt(3). A far
        // plane of 1000 gives s of about 571.6 and corners 990 away.
        world.SetScale(Vector3f(s, s, s));
        world.Get(0, 3) = position.x;
        world.Get(1, 3) = position.y;
        world.Get(2, 3) = position.z;
    }
    else
    {
        // A near plane of 0.3 and a far plane of 1000 give n = 0.003 and s = 10000. The sky then
        // lies well beyond the camera's far plane, which works because MakeFarPlaneInfinite below
        // changes the projection.
        const float n = camera.GetNear() * 0.01f;
        const float s = camera.GetFar() * 10.0f;
        world.SetScale(Vector3f(s, s, s));
        world.Get(0, 3) = position.x;
        world.Get(1, 3) = position.y;
        world.Get(2, 3) = position.z;
        Matrix4x4f projection;
        if (camera.GetOrthographic())
            projection.SetIdentity();
        else
            projection = camera.CalculateProjectionMatrixWithNear(n);
        MakeFarPlaneInfinite(projection, n);
        device.SetProjectionMatrix(projection);
    }
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(world);
    SetupSkyboxLight(device);

    // The pass count alone decides; the kind of shader is not looked at.
    bool sixSided = material->GetPassCount() == 6;
    if (sixSided)
        for (int face = 0; face < 6; ++face)
            RenderSkyboxSixSided(*material, face);
    else
        RenderSkyboxSphere(*material);

    // No return stands between the first matrix change and this point. One added there would have
    // to restore the three matrices too, or later draws would use the sky's.
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}
