#pragma once
// Flat meshes the game builds itself: a disc (a fan or separate wedges), a
// ring with its texture running around it, and a quad cut into nine cells
// whose corner cells keep their size. Each textures itself from a pixel
// rectangle of its renderer's main texture.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"
#include "scriptapi/math/Rect.h"

namespace Game
{
// A pixel rectangle (y from the top) mapped onto a texture of w x h pixels.
struct TextureSpan
{
    float u0, u1, vBottom, vTop;
};
TextureSpan MapTextureRect(QuarnEngine::Rect rect, float width, float height);

struct DiscMesh : QuarnEngine::MonoBehaviour
{
    float Radius;
    QuarnEngine::Rect UvRect;
    int32_t Mode;
    float UvAngleScale;
    int32_t Segments;

    QuarnEngine::MeshFilter* OwnFilter;
    QuarnEngine::MeshRenderer* OwnRenderer;
    QuarnEngine::Mesh* OwnMesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* Vertices;
    mrt::ArrayOf<QuarnEngine::Vector2>* Uvs;
    mrt::ArrayOf<int32_t>* Triangles;

    void Constructor();
    void Start() { Build(); }
    // Rebuilds the mesh (editor refresh).
    void Refresh() { Build(); }
    void Build();
};

struct RingMesh : QuarnEngine::MonoBehaviour
{
    float InnerRadius;
    float OuterRadius;
    float UvRepeats;
    bool PingPong;
    QuarnEngine::Rect UvRect;
    int32_t Segments;
    bool BuildAtRuntime;

    QuarnEngine::MeshFilter* OwnFilter;
    QuarnEngine::MeshRenderer* OwnRenderer;
    QuarnEngine::Mesh* OwnMesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* Vertices;
    mrt::ArrayOf<QuarnEngine::Vector2>* Uvs;
    mrt::ArrayOf<int32_t>* Indices;

    void Constructor();
    void Start();
    void Refresh() { Build(); }
    void Build();
};

struct NineSliceQuad : QuarnEngine::MonoBehaviour
{
    QuarnEngine::Rect UvRect;
    QuarnEngine::Vector2 Size;
    QuarnEngine::Vector2 Border;
    QuarnEngine::Vector2 TextureSize;

    QuarnEngine::MeshFilter* OwnFilter;
    QuarnEngine::MeshRenderer* OwnRenderer;
    QuarnEngine::Mesh* OwnMesh;
    mrt::ArrayOf<QuarnEngine::Vector3>* Vertices;
    mrt::ArrayOf<QuarnEngine::Vector2>* Uvs;
    mrt::ArrayOf<int32_t>* Triangles;

    void Constructor();
    void Start() { Build(); }
    void Refresh() { Build(); }
    QuarnEngine::Mesh* get_Mesh() { return OwnMesh; }
    void Build();
    // Recomputes the texture coordinates from a pixel rectangle.
    void SetUv(QuarnEngine::Rect rect);
};
} // namespace Game
