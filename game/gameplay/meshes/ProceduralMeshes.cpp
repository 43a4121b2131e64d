/*
 * Generates flat meshes in code: a disc, a ring and a quad cut into nine cells. Each Build puts a
 * new mesh on the object's filter, computes vertices and triangles, and then maps a pixel
 * rectangle of the renderer's main texture to UVs. Vertices are uploaded before triangles and UVs,
 * because indices must refer to existing vertices and the UV array must match them in length. Disc
 * and ring share the strip and circle helpers, and all three share the texture mapping.
 */
#include "game/gameplay/meshes/ProceduralMeshes.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/engine/RenderingBindings.h"
#include "scriptapi/math/Mathf.h"

namespace Game
{
using QuarnEngine::Mathf;
using QuarnEngine::Rect;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
constexpr float kTwoPi = 6.2831855f;

// The main texture of the renderer's shared material; a missing renderer,
// material or texture is the runtime's null-reference error.
QuarnEngine::Texture* MainTexture(QuarnEngine::Renderer* renderer)
{
    if (!QuarnEngine::Object::op_Implicit(renderer))
        mrt::RaiseNullReference();
    QuarnEngine::Material* material = renderer->get_sharedMaterial();
    if (!QuarnEngine::Object::op_Implicit(material))
        mrt::RaiseNullReference();
    QuarnEngine::Texture* texture = material->get_mainTexture();
    if (!QuarnEngine::Object::op_Implicit(texture))
        mrt::RaiseNullReference();
    return texture;
}

// The filter and renderer of the component's object and a new mesh on the filter.
template<class T>
void TakeNewMesh(T* self)
{
    self->OwnFilter = self->template GetComponent<QuarnEngine::MeshFilter>();
    self->OwnRenderer = self->template GetComponent<QuarnEngine::MeshRenderer>();
    self->OwnMesh = static_cast<QuarnEngine::Mesh*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Mesh>()));
    // ObjectNew is followed by an explicit constructor call; the mesh must be constructed before
    // it is given to the filter.
    self->OwnMesh->Constructor();
    // Only the filter is required here. A missing renderer shows up later, when the texture is
    // needed.
    if (!QuarnEngine::Object::op_Implicit(self->OwnFilter))
        mrt::RaiseNullReference();
    self->OwnFilter->set_mesh(self->OwnMesh);
}

// A zero width or height becomes the texture's full size.
void FillEmptyRect(Rect& rect, QuarnEngine::Texture* texture)
{
    // The rectangle is changed in place. Callers that pass their UvRect field therefore keep the
    // filled-in size for later builds, even if the texture changes.
    if (rect.m_Width == 0.0f)
        rect.m_Width = float(texture->get_width());
    if (rect.m_Height == 0.0f)
        rect.m_Height = float(texture->get_height());
}

mrt::ArrayOf<Vector3>* NewVectors(int64_t count) { return mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), count); }
mrt::ArrayOf<Vector2>* NewUvs(int64_t count) { return mrt::ArrayNewOf<Vector2>(mrt::GetClass<Vector2>(), count); }
mrt::ArrayOf<int32_t>* NewIndices(int64_t count) { return mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), count); }

// The circle lies in the plane y = 0. Angle 0 points along +z and growing angles turn towards +x.
Vector3 OnCircle(float radius, float angle) { return Vector3(radius * Mathf::Sin(angle), 0.0f, radius * Mathf::Cos(angle)); }

// Triangles of a strip of pairs: two per segment, (k, k+1, k+2) and
// (k+2, k+1, k+3) with k = 2j.
mrt::ArrayOf<int32_t>* PairTriangles(int32_t segments)
{
    // The caller must supply 2 * segments + 2 vertices. One segment gives 0, 1, 2, 2, 1, 3; the
    // swapped order in the second triangle keeps both facing the same way.
    mrt::ArrayOf<int32_t>* triangles = NewIndices(6 * int64_t(segments));
    for (int32_t j = 0; j < segments; ++j)
    {
        const int32_t k = 2 * j;
        const int32_t t[6] = {k, k + 1, k + 2, k + 2, k + 1, k + 3};
        std::copy(t, t + 6, triangles->Items() + 6 * j);
    }
    return triangles;
}
} // namespace

// Turns a rectangle in pixels, measured from the top left, into UVs, whose v axis grows upwards;
// hence the 1 - y. For a 256 x 128 texture, the rectangle x 64, y 32, width 128, height 64 gives u
// from 0.25 to 0.75, vTop 0.75 and vBottom 0.25. Width and height must not be zero.
TextureSpan MapTextureRect(Rect rect, float width, float height)
{
    TextureSpan span;
    span.u0 = rect.m_X / width;
    span.u1 = span.u0 + rect.m_Width / width;
    span.vTop = 1.0f - rect.m_Y / height;
    span.vBottom = span.vTop - rect.m_Height / height;
    return span;
}

// ---------------------------------------------------------------------------
// Disc

void DiscMesh::Constructor()
{
    Radius = 1.0f;
    UvAngleScale = 1.0f;
    Segments = 64;
}

// Mode 0 lays the texture flat across the disc, and mode 1 wraps it around the centre. Any other
// mode, or a segment count of zero or less, leaves the new mesh empty.
void DiscMesh::Build()
{
    TakeNewMesh(this);
    const int32_t n = Segments;
    if (n <= 0)
        return;
    if (Mode == 0)
    {
        // A fan: vertex 0 is the centre and vertices 1 to n are the rim, with vertex k + 1 at k /
        // n of a full turn.
        Vertices = NewVectors(n + 1);
        Triangles = NewIndices(3 * int64_t(n));
        Vertices->At(0) = Vector3(0.0f, 0.0f, 0.0f);
        Vertices->At(1) = Vector3(0.0f, 0.0f, Radius);
        for (int32_t k = 1; k < n; ++k)
            Vertices->At(k + 1) = OnCircle(Radius, float(k) * kTwoPi / float(n));
        for (int32_t k = 0; k < n - 1; ++k)
        {
            Triangles->At(3 * k) = 0;
            Triangles->At(3 * k + 1) = k + 1;
            Triangles->At(3 * k + 2) = k + 2;
        }
        // The last triangle returns to vertex 1 to close the circle. With n = 4 the fan is 0 1 2,
        // 0 2 3, 0 3 4 and then 0 4 1.
        Triangles->At(3 * (n - 1)) = 0;
        Triangles->At(3 * (n - 1) + 1) = n;
        Triangles->At(3 * (n - 1) + 2) = 1;
        OwnMesh->set_vertices(Vertices);
        OwnMesh->set_triangles(Triangles);

        QuarnEngine::Texture* texture = MainTexture(OwnRenderer);
        FillEmptyRect(UvRect, texture);
        const TextureSpan s = MapTextureRect(UvRect, float(texture->get_width()), float(texture->get_height()));
        // Centre and half extents of the UV rectangle. The rim follows the ellipse inscribed in
        // it, so the rectangle's corners are not shown. With u and v both from 0.25 to 0.75, the
        // centre maps to (0.5, 0.5) and vertex 1 to (0.5, 0.75).
        const float cu = (s.u0 + s.u1) / 2.0f, cv = (s.vBottom + s.vTop) / 2.0f;
        const float gu = (s.u1 - s.u0) / 2.0f, gv = (s.vTop - s.vBottom) / 2.0f;
        Uvs = NewUvs(n + 1);
        Uvs->At(0) = Vector2(cu, cv);
        Uvs->At(1) = Vector2(cu, cv + gv);
        for (int32_t k = 1; k < n; ++k)
        {
            const float a = float(k) * kTwoPi / float(n);
            Uvs->At(k + 1) = Vector2(cu + gu * Mathf::Sin(a), cv + gv * Mathf::Cos(a));
        }
        OwnMesh->set_uv(Uvs);
    }
    else if (Mode == 1)
    {
        // There are n + 1 pairs of centre and rim. The last pair repeats the first position but
        // needs its own vertices, since its u differs; the centre is repeated for the same reason.
        Vertices = NewVectors(2 * int64_t(n) + 2);
        for (int32_t j = 0; j <= n; ++j)
        {
            Vertices->At(2 * j) = Vector3(0.0f, 0.0f, 0.0f);
            // The remainder makes the closing pair use angle 0 exactly, so rounding cannot leave a
            // gap at the seam.
            Vertices->At(2 * j + 1) = OnCircle(Radius, float(j % n) * kTwoPi / float(n));
        }
        // The first triangle of each pair has two corners at the centre and so covers no area; the
        // second one forms the visible wedge.
        Triangles = PairTriangles(n);
        OwnMesh->set_vertices(Vertices);
        OwnMesh->set_triangles(Triangles);

        QuarnEngine::Texture* texture = MainTexture(OwnRenderer);
        FillEmptyRect(UvRect, texture);
        const float h = float(texture->get_height());
        Uvs = NewUvs(2 * int64_t(n) + 2);
        for (int32_t j = 0; j <= n; ++j)
        {
            // u is the angle divided by UvAngleScale: a scale of 1 runs from 0 to about 6.28 over
            // the full turn, and a scale of about 6.28 covers the texture width once.
            const float u = float(j) * kTwoPi / (UvAngleScale * float(n));
            // Here v is taken straight from the pixel rows without the flip of MapTextureRect: the
            // rectangle's y goes to the centre and y plus height to the rim. Its x and width do
            // not affect the result.
            Uvs->At(2 * j) = Vector2(u, UvRect.m_Y / h);
            Uvs->At(2 * j + 1) = Vector2(u, (UvRect.m_Y + UvRect.m_Height) / h);
        }
        OwnMesh->set_uv(Uvs);
    }
}

// ---------------------------------------------------------------------------
// Ring

void RingMesh::Constructor()
{
    InnerRadius = 0.5f;
    OuterRadius = 1.0f;
    UvRepeats = 1.0f;
    Segments = 64;
    BuildAtRuntime = true;
}

void RingMesh::Start()
{
    // While playing, the ring is built only if BuildAtRuntime is set; outside play it is always
    // built.
    if (BuildAtRuntime || !QuarnEngine::Application::get_isPlaying())
        Build();
}

void RingMesh::Build()
{
    TakeNewMesh(this);
    const int32_t n = Segments;
    if (n <= 0)
        return;
    // Inner and outer points alternate, and as in the disc's strip the first pair is repeated at
    // the end to carry the final u.
    Vertices = NewVectors(2 * int64_t(n) + 2);
    for (int32_t j = 0; j <= n; ++j)
    {
        const float a = float(j % n) * kTwoPi / float(n);
        Vertices->At(2 * j) = OnCircle(InnerRadius, a);
        Vertices->At(2 * j + 1) = OnCircle(OuterRadius, a);
    }
    // The pairs form a strip; it is handed over as its triangle list.
    Indices = PairTriangles(n);
    OwnMesh->set_vertices(Vertices);
    OwnMesh->SetTriangles(Indices, 0);

    QuarnEngine::Texture* texture = MainTexture(OwnRenderer);
    const float width = float(texture->get_width());
    const float height = float(texture->get_height());
    // Works on a copy, so the sizes resolved below do not overwrite the UvRect field.
    Rect rect = UvRect;
    // A size has three readings: 0 is the whole texture, above 0 up to 1 is a fraction of it, and
    // anything larger is pixels. On a texture 256 wide, 0.5 becomes 128 and 1 becomes 256, not a
    // single pixel. The x and y offsets are in pixels throughout.
    if (rect.m_Width == 0.0f)
        rect.m_Width = width;
    else if (rect.m_Width > 0.0f && rect.m_Width <= 1.0f)
        rect.m_Width *= width;
    if (rect.m_Height == 0.0f)
        rect.m_Height = height;
    else if (rect.m_Height > 0.0f && rect.m_Height <= 1.0f)
        rect.m_Height *= height;
    const TextureSpan s = MapTextureRect(rect, width, height);

    // The u step per segment when it follows the outer circumference: the span times the arc
    // length of one segment. It is used as it stands when UvRepeats is zero or negative.
    const float arc = (s.u1 - s.u0) * kTwoPi * OuterRadius / float(n);
    float step = arc;
    // Larger values stretch the texture. Around the ring, 0.5 runs through the span twice and 1
    // exactly once. Above 1 the circumference counts as well: with an outer radius of 1, a value
    // of 2 gives about 3.14 spans.
    if (UvRepeats > 1.0f)
        step = arc / UvRepeats;
    else if (UvRepeats > 0.0f)
        step = (s.u1 - s.u0) / (float(n) * UvRepeats);
    Uvs = NewUvs(2 * int64_t(n) + 2);
    float u = s.u0;
    for (int32_t j = 0; j <= n; ++j)
    {
        Uvs->At(2 * j) = Vector2(u, s.vBottom);
        Uvs->At(2 * j + 1) = Vector2(u, s.vTop);
        u += step;
        // Going past an end reflects u back inside and reverses the direction. From 0 to 1 with a
        // step of 0.4, u goes 0, 0.4, 0.8, then 1.2 becomes 0.8, then 0.4. One reflection is
        // enough as long as a step is no longer than the span. Without PingPong, u just keeps
        // growing past the span.
        if (PingPong)
        {
            if (u > s.u1)
            {
                step = -step;
                u = 2.0f * s.u1 - u;
            }
            else if (u < s.u0)
            {
                step = -step;
                u = 2.0f * s.u0 - u;
            }
        }
    }
    OwnMesh->set_uv(Uvs);
    OwnMesh->RecalculateBounds();
}

// ---------------------------------------------------------------------------
// Nine-slice quad

void NineSliceQuad::Constructor()
{
    Size = Vector2(1.0f, 1.0f);
    Border = Vector2(0.2f, 0.2f);
}

void NineSliceQuad::Build()
{
    TakeNewMesh(this);
    // The texture is looked up only if a size has to be filled in, so a missing material raises an
    // error here only in that case.
    if (UvRect.m_Width == 0.0f || UvRect.m_Height == 0.0f)
        FillEmptyRect(UvRect, MainTexture(OwnRenderer));
    const float ax = Size.x / 2.0f, ay = Size.y / 2.0f;
    const float bx = Border.x, by = Border.y;
    // Grid lines from left to right, and below from top to bottom. Size 1 with border 0.2 gives
    // -0.5, -0.3, 0.3, 0.5. A border wider than half the size would make the inner lines cross.
    const float xs[4] = {-ax, bx - ax, ax - bx, ax};
    const float ys[4] = {ay, ay - by, by - ay, -ay};
    Vertices = NewVectors(16);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            Vertices->At(4 * r + c) = Vector3(xs[c], ys[r], 0.0f);
    // Nine cells of two triangles with three indices each.
    Triangles = NewIndices(54);
    int32_t* out = Triangles->Items();
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j)
        {
            // b is the cell's top-left vertex in the grid of four per row, so b + 4 lies directly
            // below it. The first cell gives 0, 1, 4, 4, 1, 5.
            const int32_t b = 4 * i + j;
            const int32_t t[6] = {b, b + 1, b + 4, b + 4, b + 1, b + 5};
            // std::copy returns the position after the last index written, which is where the next
            // cell continues.
            out = std::copy(t, t + 6, out);
        }
    Uvs = NewUvs(16);
    OwnMesh->set_vertices(Vertices);
    OwnMesh->set_triangles(Triangles);
    // Must follow the vertex upload, because it fills Uvs with one entry per vertex and sends them
    // to the mesh.
    SetUv(UvRect);
}

// Can be called again later to show another part of the texture without rebuilding the geometry.
// The rectangle is not stored, so a new Build returns to UvRect. Without a mesh, renderer or
// material it does nothing.
void NineSliceQuad::SetUv(Rect rect)
{
    if (!QuarnEngine::Object::op_Implicit(OwnMesh) || !QuarnEngine::Object::op_Implicit(OwnRenderer))
        return;
    QuarnEngine::Material* material = OwnRenderer->get_sharedMaterial();
    if (!QuarnEngine::Object::op_Implicit(material))
        return;
    // The size is read from the texture once and then kept, so a size set beforehand takes
    // precedence and a later texture change does not alter it.
    if (TextureSize.x == 0.0f && TextureSize.y == 0.0f)
    {
        QuarnEngine::Texture* texture = MainTexture(OwnRenderer);
        TextureSize = Vector2(float(texture->get_width()), float(texture->get_height()));
    }
    const TextureSpan s = MapTextureRect(rect, TextureSize.x, TextureSize.y);
    const float um = (s.u0 + s.u1) / 2.0f, vm = (s.vTop + s.vBottom) / 2.0f;
    // Both inner lines share the middle of the rectangle. Each corner cell thus shows a quarter of
    // the texture, while the cells between stretch its middle column or row, so corners keep their
    // look when Size changes.
    const float us[4] = {s.u0, um, um, s.u1};
    const float vs[4] = {s.vTop, vm, vm, s.vBottom};
    if (Uvs == nullptr)
        Uvs = NewUvs(16);
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            Uvs->At(4 * r + c) = Vector2(us[c], vs[r]);
    OwnMesh->set_uv(Uvs);
}

// ---------------------------------------------------------------------------

MRT_CLASS(DiscMesh, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "DiscMesh")
{
    c.Field("Radius", &DiscMesh::Radius);
    c.Field("UvRect", &DiscMesh::UvRect);
    c.Field("Mode", &DiscMesh::Mode);
    c.Field("UvAngleScale", &DiscMesh::UvAngleScale);
    c.Field("Segments", &DiscMesh::Segments);
    // Everything Build produces is marked as not serialized, so it has to be built again instead
    // of being loaded.
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("OwnFilter", &DiscMesh::OwnFilter, kRunTime);
    c.Field("OwnRenderer", &DiscMesh::OwnRenderer, kRunTime);
    c.Field("OwnMesh", &DiscMesh::OwnMesh, kRunTime);
    c.Field("Vertices", &DiscMesh::Vertices, kRunTime);
    c.Field("Uvs", &DiscMesh::Uvs, kRunTime);
    c.Field("Triangles", &DiscMesh::Triangles, kRunTime);
    c.Method<&DiscMesh::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&DiscMesh::Start>("Start", mrt::kMethodPrivate);
    c.Method<&DiscMesh::Refresh>("Refresh");
    c.Method<&DiscMesh::Build>("Build");
}

MRT_CLASS(RingMesh, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "RingMesh")
{
    c.Field("InnerRadius", &RingMesh::InnerRadius);
    c.Field("OuterRadius", &RingMesh::OuterRadius);
    c.Field("UvRepeats", &RingMesh::UvRepeats);
    c.Field("PingPong", &RingMesh::PingPong);
    c.Field("UvRect", &RingMesh::UvRect);
    c.Field("Segments", &RingMesh::Segments);
    c.Field("BuildAtRuntime", &RingMesh::BuildAtRuntime);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("OwnFilter", &RingMesh::OwnFilter, kRunTime);
    c.Field("OwnRenderer", &RingMesh::OwnRenderer, kRunTime);
    c.Field("OwnMesh", &RingMesh::OwnMesh, kRunTime);
    c.Field("Vertices", &RingMesh::Vertices, kRunTime);
    c.Field("Uvs", &RingMesh::Uvs, kRunTime);
    c.Field("Indices", &RingMesh::Indices, kRunTime);
    c.Method<&RingMesh::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&RingMesh::Start>("Start", mrt::kMethodPrivate);
    c.Method<&RingMesh::Refresh>("Refresh");
    c.Method<&RingMesh::Build>("Build");
}

MRT_CLASS(NineSliceQuad, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "NineSliceQuad")
{
    c.Field("UvRect", &NineSliceQuad::UvRect);
    c.Field("Size", &NineSliceQuad::Size);
    c.Field("Border", &NineSliceQuad::Border);
    // Left open to configuration, unlike the fields below, since SetUv reads the texture's size
    // only when both components are zero.
    c.Field("TextureSize", &NineSliceQuad::TextureSize);
    constexpr uint16_t kRunTime = mrt::kFieldPrivate | mrt::kFieldNotSerialized;
    c.Field("OwnFilter", &NineSliceQuad::OwnFilter, kRunTime);
    c.Field("OwnRenderer", &NineSliceQuad::OwnRenderer, kRunTime);
    c.Field("OwnMesh", &NineSliceQuad::OwnMesh, kRunTime);
    c.Field("Vertices", &NineSliceQuad::Vertices, kRunTime);
    c.Field("Uvs", &NineSliceQuad::Uvs, kRunTime);
    c.Field("Triangles", &NineSliceQuad::Triangles, kRunTime);
    c.Method<&NineSliceQuad::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&NineSliceQuad::Start>("Start", mrt::kMethodPrivate);
    c.Method<&NineSliceQuad::Refresh>("Refresh");
    c.Method<&NineSliceQuad::get_Mesh>("get_Mesh");
    c.Method<&NineSliceQuad::Build>("Build");
    c.Method<&NineSliceQuad::SetUv>("SetUv");
}
} // namespace Game
