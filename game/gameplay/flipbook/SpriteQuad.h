#pragma once
// A flat textured quad cut out of a texture atlas: a unit quad mesh whose
// texture coordinates show one pixel rectangle (y from the top) of its
// material's main texture, or a ready mesh shown instead.
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/math/Rect.h"

namespace Game
{
struct SpriteQuadStatics
{
    // The quad's corners and triangles, made once and shared by every quad.
    mrt::ArrayOf<QuarnEngine::Vector3>* SharedVertices;
    mrt::ArrayOf<int32_t>* SharedTriangles;
};

struct SpriteQuad : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Rect UvRect;
    QuarnEngine::Mesh* PresetMesh;

    // Run-time state.
    QuarnEngine::MeshFilter* QuadFilter;
    QuarnEngine::MeshRenderer* QuadRenderer;
    QuarnEngine::Mesh* QuadMesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* Vertices;
    mrt::ArrayOf<int32_t>* Triangles;
    mrt::ArrayOf<QuarnEngine::Vector2>* Uvs;
    float TextureWidth;
    float TextureHeight;

    static SpriteQuadStatics& Statics();

    void Awake();
    // Makes the quad mesh and shows UvRect on it; with a preset mesh nothing
    // is built.
    void Build();
    // The editor's refresh: the preset mesh is dropped and the quad built.
    void Rebuild();
    // Shows the pixel rectangle; a zero width or height means the texture's.
    // Without a texture size the coordinates stay as they are.
    void SetUvRect(QuarnEngine::Rect rect);
    // Writes the four corners: 0 = (u0, vt), 1 = (u0, vb), 2 = (u1, vt),
    // 3 = (u1, vb). Overridable.
    void WriteUvs(mrt::ArrayOf<QuarnEngine::Vector2>* uvs, float u0, float u1, float vb, float vt);
    static void CallWriteUvs(SpriteQuad* quad, mrt::ArrayOf<QuarnEngine::Vector2>* uvs, float u0, float u1, float vb,
                             float vt);
    QuarnEngine::MeshFilter* GetFilter();
    float get_TextureWidth() const { return TextureWidth; }
    float get_TextureHeight() const { return TextureHeight; }
};
} // namespace Game
