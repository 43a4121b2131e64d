#pragma once
// A long strip mesh of two or three vertex rows, written column by column
// and shown once complete; and the strip layout (triangles and mirrored u
// coordinates) it shares with the slope's terrain chunks.
#include "platform/runtime/MrtCorlib.h"
#include "scriptapi/core/CoreClasses.h"
#include "scriptapi/engine/MeshBindings.h"

namespace Game
{
namespace StripLayout
{
// Triangle indices of a strip with `columns` columns: 6 per column over two
// rows, 12 per column over three.
mrt::ArrayOf<int32_t>* Triangles(int32_t columns, bool threeRows);
// u of every vertex column: 0, then a step of 1 / tile per column that
// mirrors back whenever u passes 1 or 0. v of the rows top to bottom: 1,
// middle (three rows only), 0.
mrt::ArrayOf<QuarnEngine::Vector2>* Uvs(int32_t columns, bool threeRows, float tile, float middle);
} // namespace StripLayout

struct MeshStrip : mrt::Object
{
    QuarnEngine::GameObject* StripObject;
    QuarnEngine::Mesh* StripMesh;
    QuarnEngine::MeshFilter* StripFilter;
    QuarnEngine::MeshRenderer* StripRenderer;
    mrt::ArrayOf<QuarnEngine::Vector3>* Vertices;
    mrt::ArrayOf<QuarnEngine::Vector2>* Uvs;
    bool ThreeRows;
    int32_t WriteIndex;

    // A strip of `columns` columns on a new child object of `parent` at the
    // parent's position, with its renderer disabled.
    static MeshStrip* Create(QuarnEngine::Transform* parent, mrt::String* name, int32_t columns,
                             QuarnEngine::Material* material, int32_t uTile, bool threeRows);

    void Rewind() { WriteIndex = 0; }
    void AddColumn3(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b, float depthOffset);
    void AddColumn2(QuarnEngine::Vector3 a, QuarnEngine::Vector3 b);
    // Repeats the last column to the end, uploads vertices and uv and shows
    // the strip.
    void Finish();
    void Hide();
};
} // namespace Game
