/*
 * Builds a strip mesh once at its full size and then rewrites its vertices in place. Create
 * allocates the arrays and leaves the renderer off; after that a round runs Rewind, one AddColumn
 * call per vertex column, and Finish, which pads, uploads and shows the strip. WriteIndex is the
 * state these calls share, and it counts vertices, not columns. The column writer must match
 * ThreeRows, since the triangles are laid out for that number of rows.
 */
#include "game/gameplay/slope/MeshStrip.h"
#include "game/GameLiterals.h"
#include "platform/runtime/MrtRegistry.h"

namespace Game
{
using QuarnEngine::Vector2;
using QuarnEngine::Vector3;

mrt::ArrayOf<int32_t>* StripLayout::Triangles(int32_t columns, bool threeRows)
{
    const int32_t per = threeRows ? 12 : 6;
    // Sized in 64 bits so that a large column count does not overflow the product.
    auto* triangles = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), int64_t(per) * columns);
    int32_t* out = triangles->Items();
    for (int32_t j = 0; j < columns; ++j)
    {
        if (threeRows)
        {
            const int32_t c = 3 * j;
            const int32_t column[12] = {c, c + 3, c + 1, c + 1, c + 3, c + 4, c + 1, c + 4, c + 2, c + 2, c + 4, c + 5};
            std::copy(column, column + 12, out);
        }
        else
        {
            const int32_t c = 2 * j;
            // Two triangles between vertex column j and the next one. For j = 1, c is 2 and the
            // indices are 2, 4, 3 and 3, 4, 5, so a strip of n columns needs n + 1 vertex columns.
            const int32_t column[6] = {c, c + 2, c + 1, c + 1, c + 2, c + 3};
            std::copy(column, column + 6, out);
        }
        out += per;
    }
    return triangles;
}

mrt::ArrayOf<Vector2>* StripLayout::Uvs(int32_t columns, bool threeRows, float tile, float middle)
{
    const int32_t rows = threeRows ? 3 : 2;
    auto* uvs = mrt::ArrayNewOf<Vector2>(mrt::GetClass<Vector2>(), int64_t(rows) * (columns + 1));
    float u = 0.0f;
    float step = 1.0f / tile;
    for (int32_t j = 0; j <= columns; ++j)
    {
        Vector2* column = uvs->Items() + int64_t(rows) * j;
        column[0] = Vector2(u, 1.0f);
        if (threeRows)
            column[1] = Vector2(u, middle);
        column[rows - 1] = Vector2(u, 0.0f);
        u += step;
        // The turn comes after u has passed the limit, so one column lies beyond it. With tile 4
        // the columns get 0, 0.25, 0.5, 0.75, 1, 1.25, 1, 0.75 and so on down to -0.25.
        if (u > 1.0f || u < 0.0f)
            step = -step;
    }
    return uvs;
}

MeshStrip* MeshStrip::Create(QuarnEngine::Transform* parent, mrt::String* name, int32_t columns,
                             QuarnEngine::Material* material, int32_t uTile, bool threeRows)
{
    auto* strip = static_cast<MeshStrip*>(mrt::ObjectNew(mrt::GetClass<MeshStrip>()));
    if (parent == nullptr)
        mrt::RaiseNullReference();
    strip->StripObject = QuarnEngine::GameObject::New(name);
    QuarnEngine::Transform* transform = strip->StripObject->get_transform();
    transform->set_position(parent->get_position());
    transform->set_parent(parent);
    strip->StripMesh = static_cast<QuarnEngine::Mesh*>(mrt::ObjectNew(mrt::GetClass<QuarnEngine::Mesh>()));
    strip->StripMesh->Constructor();
    strip->StripFilter = strip->StripObject->AddComponent<QuarnEngine::MeshFilter>();
    strip->StripFilter->set_mesh(strip->StripMesh);
    strip->StripRenderer = strip->StripObject->AddComponent<QuarnEngine::MeshRenderer>();
    strip->StripRenderer->set_material(material);
    // Stays hidden until Finish has uploaded real columns.
    strip->StripRenderer->set_enabled(false);
    strip->ThreeRows = threeRows;
    const int32_t rows = threeRows ? 3 : 2;
    strip->Vertices = mrt::ArrayNewOf<Vector3>(mrt::GetClass<Vector3>(), int64_t(rows) * (columns + 1));
    strip->Uvs = StripLayout::Uvs(columns, threeRows, float(uTile), 0.5f);
    // The vertices go in before the triangles, whose indices refer to them.
    strip->StripMesh->set_vertices(strip->Vertices);
    strip->StripMesh->set_triangles(StripLayout::Triangles(columns, threeRows));
    strip->StripMesh->set_uv(strip->Uvs);
    return strip;
}

// Writes top, middle and bottom; the middle lies halfway between a and b, moved in z by
// depthOffset. The array must still have room for three vertices.
void MeshStrip::AddColumn3(Vector3 a, Vector3 b, float depthOffset)
{
    Vertices->At(WriteIndex) = a;
    Vertices->At(WriteIndex + 1) = (a + b) / 2.0f + Vector3(0.0f, 0.0f, depthOffset);
    Vertices->At(WriteIndex + 2) = b;
    WriteIndex += 3;
}

void MeshStrip::AddColumn2(Vector3 a, Vector3 b)
{
    Vertices->At(WriteIndex) = a;
    Vertices->At(WriteIndex + 1) = b;
    WriteIndex += 2;
}

void MeshStrip::Finish()
{
    // Without a written column there is nothing to repeat: the unwritten
    // vertices keep what they hold.
    if (WriteIndex >= 2)
    {
        const Vector3 a = Vertices->At(WriteIndex - 2);
        const Vector3 b = Vertices->At(WriteIndex - 1);
        const int32_t rows = ThreeRows ? 3 : 2;
        // The Add calls move WriteIndex on, which ends the loop. A two-row strip of 4 columns has
        // 10 vertices; with 6 written, two more columns go in at 6 and 8, and their triangles have
        // no area. WriteIndex then stands at the end, so the next round must start with Rewind.
        while (int64_t(WriteIndex) + rows <= Vertices->Length())
        {
            if (ThreeRows)
                AddColumn3(a, b, 0.0f);
            else
                AddColumn2(a, b);
        }
    }
    StripMesh->set_vertices(Vertices);
    StripMesh->set_uv(Uvs);
    // The bounds must follow the new vertices, or the strip would be culled by where it was
    // before.
    StripMesh->RecalculateBounds();
    StripRenderer->set_enabled(true);
}

// Switches the renderer off and keeps the mesh; without a live renderer it does nothing.
void MeshStrip::Hide()
{
    if (QuarnEngine::Object::op_Implicit(StripRenderer))
        StripRenderer->set_enabled(false);
}

MRT_CLASS(MeshStrip, mrt::Object, GameLiterals::kImage, "", "MeshStrip")
{
    c.Field("StripObject", &MeshStrip::StripObject);
    c.Field("StripMesh", &MeshStrip::StripMesh);
    c.Field("StripFilter", &MeshStrip::StripFilter);
    c.Field("StripRenderer", &MeshStrip::StripRenderer);
    c.Field("Vertices", &MeshStrip::Vertices);
    c.Field("Uvs", &MeshStrip::Uvs);
    c.Field("ThreeRows", &MeshStrip::ThreeRows);
    c.Field("WriteIndex", &MeshStrip::WriteIndex);
    c.Method<&MeshStrip::Create>("Create");
    c.Method<&MeshStrip::Rewind>("Rewind");
    c.Method<&MeshStrip::AddColumn3>("AddColumn3");
    c.Method<&MeshStrip::AddColumn2>("AddColumn2");
    c.Method<&MeshStrip::Finish>("Finish");
    c.Method<&MeshStrip::Hide>("Hide");
}
} // namespace Game
