/*
 * Builds a one-unit textured quad and maps a pixel rectangle of its texture onto it. Awake calls
 * Build, which finds the filter and renderer, reads the texture size, attaches a new mesh and
 * fills it. Corner positions and triangles are shared by the quads, while each quad has its own
 * texture coordinates. Later changes go through SetUvRect, which needs the size and the coordinate
 * array from Build and does nothing without them. A preset mesh takes the place of the built one
 * until Rebuild drops it.
 */
#include "game/gameplay/flipbook/SpriteQuad.h"
#include "game/GameLiterals.h"
#include "game/ObjectChecks.h"
#include "game/gameplay/meshes/ProceduralMeshes.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/engine/RenderingBindings.h"

namespace Game
{
using QuarnEngine::Rect;
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

namespace
{
constexpr uint16_t kEngineCallback =
    mrt::kMethodFamily | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kNewVirtual = mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodNewSlot | mrt::kMethodHideBySig;
constexpr uint16_t kState = mrt::kFieldPublic | mrt::kFieldNotSerialized;
} // namespace

SpriteQuadStatics& SpriteQuad::Statics()
{
    mrt::Class* klass = mrt::GetClass<SpriteQuad>();
    // The class constructor has to run before the static fields are used.
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<SpriteQuadStatics>(klass);
}

void SpriteQuad::Awake()
{
    if (!Exists(QuadMesh))
        Build();
}

QuarnEngine::MeshFilter* SpriteQuad::GetFilter()
{
    // Looked up again when the cached filter no longer exists, so callers should use this method
    // and still check the result.
    if (!Exists(QuadFilter))
        QuadFilter = GetComponent<QuarnEngine::MeshFilter>();
    return QuadFilter;
}

void SpriteQuad::Build()
{
    GetFilter();
    QuadRenderer = GetComponent<QuarnEngine::MeshRenderer>();
    // QuadMesh and Uvs then stay null if no quad was built before, so SetUvRect returns early and
    // leaves the preset mesh untouched.
    if (Exists(PresetMesh))
        return;
    QuadMesh = static_cast<QuarnEngine::Mesh*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Mesh>()));
    QuadMesh->Constructor();
    QuadMesh->set_name(mrt::StringNew(GameLiterals::kSpriteQuadMeshName));
    // The filter is required, because the mesh could not be shown without it. The renderer is
    // optional and only supplies the texture size.
    if (!Exists(QuadFilter))
        mrt::RaiseNullReference();
    QuadFilter->set_mesh(QuadMesh);
    if (Exists(QuadRenderer))
    {
        QuarnEngine::Material* material = QuadRenderer->get_sharedMaterial();
        QuarnEngine::Texture* texture = Exists(material) ? material->get_mainTexture() : nullptr;
        if (Exists(texture))
        {
            TextureWidth = float(texture->get_width());
            TextureHeight = float(texture->get_height());
        }
    }
    SpriteQuadStatics& shared = Statics();
    // The first quad built fills both arrays and later ones reuse them, so writing into Vertices
    // or Triangles of one quad would change the data of the others.
    if (shared.SharedVertices == nullptr)
    {
        shared.SharedVertices = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), 4);
        // The order is top left, bottom left, top right, bottom right. WriteUvs and the triangle
        // list depend on it.
        const Vector3 corners[4] = {Vector3(-0.5f, 0.5f, 0.0f), Vector3(-0.5f, -0.5f, 0.0f), Vector3(0.5f, 0.5f, 0.0f),
                                    Vector3(0.5f, -0.5f, 0.0f)};
        std::copy(corners, corners + 4, shared.SharedVertices->Items());
        shared.SharedTriangles = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), 6);
        // Both triangles run clockwise seen with x to the right and y up, and they share the
        // diagonal from corner 1 to corner 2.
        const int32_t triangles[6] = {0, 2, 1, 1, 2, 3};
        std::copy(triangles, triangles + 6, shared.SharedTriangles->Items());
    }
    Vertices = shared.SharedVertices;
    Triangles = shared.SharedTriangles;
    Uvs = mrt::ArrayNewOf<Vector2>(mrt::GetClass<Vector2>(), 4);
    QuadMesh->set_vertices(Vertices);
    QuadMesh->set_triangles(Triangles);
    // Comes after the texture size is read and Uvs is allocated, since SetUvRect returns early
    // without either.
    SetUvRect(UvRect);
    // Also covers the case where SetUvRect returned early: the mesh still gets an array of four
    // coordinates.
    QuadMesh->set_uv(Uvs);
    QuadMesh->RecalculateBounds();
}

void SpriteQuad::Rebuild()
{
    // Build would stop at a preset mesh, so it is cleared first. A fresh mesh is then made even if
    // one was built before.
    PresetMesh = nullptr;
    Build();
}

void SpriteQuad::SetUvRect(Rect rect)
{
    if (Uvs == nullptr)
        return;
    // A material without a main texture has no size to map pixels with.
    if (!(TextureWidth > 0.0f) || !(TextureHeight > 0.0f))
        return;
    // A size of 0 means the whole texture, so an untouched UvRect shows the full image.
    if (rect.m_Width == 0.0f)
        rect.m_Width = TextureWidth;
    if (rect.m_Height == 0.0f)
        rect.m_Height = TextureHeight;
    const TextureSpan span = MapTextureRect(rect, TextureWidth, TextureHeight);
    CallWriteUvs(this, Uvs, span.u0, span.u1, span.vBottom, span.vTop);
    if (Exists(QuadMesh))
        QuadMesh->set_uv(Uvs);
}

void SpriteQuad::WriteUvs(mrt::ArrayOf<Vector2>* uvs, float u0, float u1, float vb, float vt)
{
    Vector2* corners = uvs->Items();
    // Same corner order as the shared positions; a different order would mirror or twist the
    // image.
    corners[0] = Vector2(u0, vt);
    corners[1] = Vector2(u0, vb);
    corners[2] = Vector2(u1, vt);
    corners[3] = Vector2(u1, vb);
}

void SpriteQuad::CallWriteUvs(SpriteQuad* quad, mrt::ArrayOf<Vector2>* uvs, float u0, float u1, float vb, float vt)
{
    // Looked up once, by name and its 5 parameters. The call goes through the virtual slot, so a
    // derived class that overrides WriteUvs gets its own version called from SetUvRect.
    static const mrt::MethodInfo* s_Method = mrt::ClassFindMethod(mrt::GetClass<SpriteQuad>(), "WriteUvs", 5, 1 | 8);
    mrt::CallVirtual<void>(s_Method, quad, uvs, u0, u1, vb, vt);
}

MRT_CLASS(SpriteQuad, QuarnEngine::MonoBehaviour, GameLiterals::kImage, "", "SpriteQuad")
{
    c.Field("UvRect", &SpriteQuad::UvRect);
    c.Field("PresetMesh", &SpriteQuad::PresetMesh);
    c.Field("QuadFilter", &SpriteQuad::QuadFilter, kState);
    c.Field("QuadRenderer", &SpriteQuad::QuadRenderer, kState);
    c.Field("QuadMesh", &SpriteQuad::QuadMesh, kState);
    c.Field("Vertices", &SpriteQuad::Vertices, kState);
    c.Field("Triangles", &SpriteQuad::Triangles, kState);
    c.Field("Uvs", &SpriteQuad::Uvs, kState);
    c.Field("TextureWidth", &SpriteQuad::TextureWidth, kState);
    c.Field("TextureHeight", &SpriteQuad::TextureHeight, kState);
    c.StaticField("SharedVertices", &SpriteQuadStatics::SharedVertices, mrt::kFieldPrivate);
    c.StaticField("SharedTriangles", &SpriteQuadStatics::SharedTriangles, mrt::kFieldPrivate);
    c.Method<&SpriteQuad::Awake>("Awake", kEngineCallback);
    c.Method<&SpriteQuad::Build>("Build");
    c.Method<&SpriteQuad::Rebuild>("Rebuild");
    c.Method<&SpriteQuad::SetUvRect>("SetUvRect");
    // Opens a new virtual slot, which CallWriteUvs relies on to reach overrides.
    c.Method<&SpriteQuad::WriteUvs>("WriteUvs", kNewVirtual);
    c.Method<&SpriteQuad::GetFilter>("GetFilter");
    c.Method<&SpriteQuad::get_TextureWidth>("get_TextureWidth");
    c.Method<&SpriteQuad::get_TextureHeight>("get_TextureHeight");
}
} // namespace Game
