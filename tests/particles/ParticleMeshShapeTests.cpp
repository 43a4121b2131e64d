// The shape module's mesh: its data, its sampling and its life with the mesh.
#include "ParticleSystemTestSupport.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshCollisionData.h"
#include <gtest/gtest.h>
#include <cmath>
#include <vector>

using namespace particletest;

namespace
{
const ColorRGBA32 kRed(255, 0, 0, 255), kGreen(0, 255, 0, 255), kBlue(0, 0, 255, 255), kHalfWhite(255, 255, 255, 128);

// Builds small meshes with known corners, hands them to a system's shape module and starts
// particles directly through the modules, without stepping the system. Positions, velocities and
// colours can then be checked against values worked out by hand.
class ParticleMeshShapeTest : public ParticleSystemTest
{
protected:
    // A right triangle (0,0,0), (2,0,0), (0,2,0) facing +z with red, green
    // and blue corners, and a fourth vertex off to the side.
    Mesh* MakeMesh(const std::vector<uint16_t>& indices, int topology = kPrimitiveTriangles, bool colors = true,
                   std::vector<Vector3f> positions = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}})
    {
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        dynamic_array<Vector3f> vertices(kMemTempAlloc), normals(kMemTempAlloc);
        dynamic_array<ColorRGBA32> colours(kMemTempAlloc);
        // The empty arrays stand for vertex channels the mesh does not get.
        dynamic_array<Vector2f> none2(kMemTempAlloc);
        dynamic_array<Vector4f> none4(kMemTempAlloc);
        // The four colours repeat for longer position lists, so the fifth vertex is red again.
        const ColorRGBA32 corner[4] = {kRed, kGreen, kBlue, kHalfWhite};
        for (size_t i = 0; i < positions.size(); ++i)
        {
            vertices.push_back(positions[i]);
            normals.push_back(Vector3f(0, 0, 1));
            if (colors)
                colours.push_back(corner[i % 4]);
        }
        mesh->SetVertexArrays(vertices, none2, none2, none4, normals, colours);
        // A mesh without indices is left with no triangles at all, which the empty mesh case
        // relies on.
        if (!indices.empty())
        {
            // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
            // returning void.
            EXPECT_TRUE(mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, topology));
        }
        return mesh;
    }

    ParticleSystem& MeshSystem(Mesh* mesh, int placement)
    {
        // The lambda captures by reference, so it has to run before MakeSystem returns.
        return MakeSystem([&](ParticleSystem& s) {
            Quiet(s);
            s.GetShapeModule().type = ShapeModule::kShapeMesh;
            s.GetShapeModule().placementMode = placement;
            s.GetShapeModule().m_Mesh = PPtr<Mesh>(mesh);
            // Four different channel values, so that a swapped or unmultiplied channel shows up in
            // the results.
            s.GetInitialModule().startColor.maxColor = ColorRGBA32(100, 150, 200, 250);
        });
    }

    // n particles started by the initial and shape modules in the identity frame.
    static ParticleBuffer Start(ParticleSystem& system, size_t n)
    {
        ParticleBuffer buffer;
        // The modules fill existing entries, so the buffer gets its n particles first.
        buffer.array_resize(n);
        Matrix4x4f identity;
        identity.SetIdentity();
        // The order matters: the initial module sets the start colour and the shape module then
        // multiplies the mesh colour into it and sets the place. Swapped, the start values would
        // overwrite the mesh's.
        system.GetInitialModule().InitializeParticles(system.GetState(), buffer, identity, 0, 0.0f);
        system.GetShapeModule().Start(system.GetState(), system.GetRunState(), buffer, identity, 0);
        return buffer;
    }
    static bool AllAtOrigin(const ParticleBuffer& buffer)
    {
        // The comparison is exact, as a shape that places nothing leaves the position untouched.
        // An empty buffer also counts as being at the origin.
        for (size_t i = 0; i < buffer.array_size(); ++i)
            if (!(buffer.position[i] == Vector3f(0, 0, 0)))
                return false;
        return true;
    }
};

TEST_F(ParticleMeshShapeTest, VertexEdgeAndTrianglePlacementWithColours)
{
    const ColorRGBA32 start(100, 150, 200, 250);
    // Vertices: each particle takes one vertex's place, normal and colour.
    {
        // The triangle names vertices 0 to 2 only; vertex 3 can be found just by choosing among
        // the vertices themselves.
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2}), ShapeModule::kMeshPlacementVertex);
        // With even picks, the chance that 64 particles miss a given vertex is 0.75 to the power
        // 64, about one in a hundred million.
        const ParticleBuffer p = Start(system, 64);
        const Vector3f places[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}};
        const ColorRGBA32 colours[4] = {kRed, kGreen, kBlue, kHalfWhite};
        bool seen[4] = {};
        for (size_t i = 0; i < 64; ++i)
        {
            int v = 0;
            // Vertex placement copies positions unchanged, so an exact search works. v ends at 4
            // when nothing matches, and the assertion then stops the test before colours[4] would
            // be read.
            while (v < 4 && !(p.position[i] == places[v]))
                ++v;
            ASSERT_LT(v, 4) << i;
            seen[v] = true;
            EXPECT_EQ(p.color[i], MultiplyColorBytes(start, colours[v]));
            // The start speed of 1 along the vertex normal gives this velocity.
            EXPECT_EQ(p.velocity[i], Vector3f(0, 0, 1));
        }
        EXPECT_TRUE(seen[0] && seen[1] && seen[2] && seen[3]); // all vertices, not only the triangles'
    }
    // Inside the triangle: the colour follows the place.
    {
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2}), ShapeModule::kMeshPlacementTriangle);
        const ParticleBuffer p = Start(system, 64);
        for (size_t i = 0; i < 64; ++i)
        {
            const Vector3f& q = p.position[i];
            EXPECT_GE(q.x, -1e-5f);
            EXPECT_GE(q.y, -1e-5f);
            // The long side of the triangle is the line x + y = 2.
            EXPECT_LE(q.x + q.y, 2.0f + 1e-5f);
            EXPECT_EQ(q.z, 0.0f);
            // Barycentric weights read off the place, as the second corner is at x = 2 and the
            // third at y = 2. At (0.5, 1, 0) they are b2 = 0.25, b3 = 0.5 and b1 = 0.25, a sampled
            // colour of about (64, 64, 128). Multiplied with the start colour that gives roughly
            // (25, 38, 100).
            const float b2 = q.x / 2.0f, b3 = q.y / 2.0f, b1 = 1.0f - b2 - b3;
            const ColorRGBA32 sampled = ColorRGBA32::FromColorRGBAf(ColorRGBAf(b1, b2, b3, 1.0f));
            const ColorRGBA32 expected = MultiplyColorBytes(start, sampled);
            // One step of difference is allowed, since the module may round its interpolated bytes
            // differently.
            EXPECT_NEAR(p.color[i].r, expected.r, 1);
            EXPECT_NEAR(p.color[i].g, expected.g, 1);
            EXPECT_NEAR(p.color[i].b, expected.b, 1);
        }
    }
    // On the edges from the first and the second corner to the third, never
    // on the edge between the first two.
    {
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2}), ShapeModule::kMeshPlacementEdge);
        const ParticleBuffer p = Start(system, 200);
        int firstToThird = 0, secondToThird = 0;
        for (size_t i = 0; i < 200; ++i)
        {
            const Vector3f& q = p.position[i];
            // x = 0 is the edge from first to third corner and x + y = 2 the one from second to
            // third. The third corner (0, 2) lies on both and is counted for the first.
            if (std::fabs(q.x) < 1e-5f)
                ++firstToThird;
            else if (std::fabs(q.x + q.y - 2.0f) < 1e-4f)
                ++secondToThird;
            else
                ADD_FAILURE() << "off the two edges: " << q.x << ", " << q.y;
            // The two end points of the first edge are left out, as each also belongs to one of
            // the other edges. A point such as (1, 0, 0) fails.
            EXPECT_FALSE(q.y < 1e-6f && q.x > 1e-3f && q.x < 2.0f - 1e-3f) << "on the first edge";
        }
        EXPECT_GT(firstToThird, 0);
        EXPECT_GT(secondToThird, 0);
    }
    // Without a colour channel the colours stay as they were.
    {
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2}, kPrimitiveTriangles, false), ShapeModule::kMeshPlacementTriangle);
        const ParticleBuffer p = Start(system, 16);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(p.color[i], start);
    }
}

TEST_F(ParticleMeshShapeTest, TriangleListsStripsAndMeshesThatPlaceNothing)
{
    // Zero-area triangles still emit, always on the list's first triangle.
    {
        // Each triangle's corners lie on one line, so both areas are 0. The triangles differ in z,
        // 0 against 7, which tells afterwards which one a particle came from.
        const std::vector<Vector3f> flat = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 0, 7}, {0, 1, 7}, {0, 2, 7}};
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2, 3, 4, 5}, kPrimitiveTriangles, true, flat), ShapeModule::kMeshPlacementTriangle);
        const ShapeModule& shape = system.GetShapeModule();
        ASSERT_EQ(shape.GetMeshTriangles().size(), 2u);
        EXPECT_EQ(shape.GetMeshTotalArea(), 0.0f);
        // Read from the module's list, because two equal areas do not settle which triangle is
        // sorted first.
        const float z = flat[shape.GetMeshTriangles()[0].indices[0]].z;
        const ParticleBuffer p = Start(system, 16);
        for (size_t i = 0; i < 16; ++i)
            EXPECT_EQ(p.position[i].z, z);
    }
    // Triangles sorted by area, largest first; the total is their sum.
    {
        // The areas are ½·1·1 = 0.5 and ½·3·3 = 4.5. The small triangle comes first in the index
        // list, so the sort has to swap them. These values are exact in floats and can be compared
        // with ==.
        const std::vector<Vector3f> two = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {3, 0, 0}, {0, 3, 0}};
        ParticleSystem& system = MeshSystem(MakeMesh({0, 1, 2, 3, 4, 5}, kPrimitiveTriangles, true, two), ShapeModule::kMeshPlacementTriangle);
        const ShapeModule& shape = system.GetShapeModule();
        ASSERT_EQ(shape.GetMeshTriangles().size(), 2u);
        EXPECT_EQ(shape.GetMeshTriangles()[0].area, 4.5f);
        EXPECT_EQ(shape.GetMeshTriangles()[1].area, 0.5f);
        EXPECT_EQ(shape.GetMeshTotalArea(), 5.0f);
    }
    // A strip is expanded without its degenerate triangles.
    {
        // Six indices give four windows: (0, 0, 1) and (2, 3, 3) repeat a vertex and drop out,
        // while (0, 1, 2) and (1, 2, 3) remain, two triangles in all.
        const std::vector<uint16_t> strip = {0, 0, 1, 2, 3, 3};
        ParticleSystem& system = MeshSystem(MakeMesh(strip, kPrimitiveTriangleStrip), ShapeModule::kMeshPlacementTriangle);
        const ShapeModule& shape = system.GetShapeModule();
        EXPECT_EQ(int(shape.GetMeshTriangles().size()), CountStripTriangles(strip.data(), int(strip.size())));
        // Without this, the loop below would pass on an empty list.
        EXPECT_FALSE(shape.GetMeshTriangles().empty());
        for (const ShapeMeshTriangle& t : shape.GetMeshTriangles())
            EXPECT_TRUE(t.indices[0] != t.indices[1] && t.indices[1] != t.indices[2] && t.indices[0] != t.indices[2]);
        EXPECT_FALSE(AllAtOrigin(Start(system, 8)));
    }
    // Lines, an empty mesh, no mesh: nothing is placed.
    {
        ParticleSystem& lines = MeshSystem(MakeMesh({0, 1, 1, 2}, kPrimitiveLines), ShapeModule::kMeshPlacementVertex);
        // The shape module does not keep a mesh it cannot place particles on, so even vertex
        // placement, which needs no triangles, leaves the particles where they were.
        EXPECT_EQ(lines.GetShapeModule().GetMeshPtr(), nullptr);
        EXPECT_TRUE(AllAtOrigin(Start(lines, 8)));
        ParticleSystem& empty = MeshSystem(MakeMesh({}, kPrimitiveTriangles, true, {}), ShapeModule::kMeshPlacementTriangle);
        EXPECT_TRUE(AllAtOrigin(Start(empty, 8)));
        ParticleSystem& none = MeshSystem(nullptr, ShapeModule::kMeshPlacementVertex);
        EXPECT_TRUE(AllAtOrigin(Start(none, 8)));
        // Both corners start at 1 so that the zero box must really be written.
        Vector3f lo(1, 1, 1), hi(1, 1, 1);
        none.GetShapeModule().CalculateBounds(lo, hi, Vector3f(1, 1, 1), 0.0f, 0.0f);
        EXPECT_EQ(lo, Vector3f(0, 0, 0));
        EXPECT_EQ(hi, Vector3f(0, 0, 0));
    }
    // A triangle naming a vertex the mesh no longer has is left out.
    {
        Mesh* mesh = MakeMesh({0, 1, 2, 0, 2, 3});
        dynamic_array<Vector3f> three(kMemTempAlloc);
        three.push_back(Vector3f(0, 0, 0));
        three.push_back(Vector3f(2, 0, 0));
        three.push_back(Vector3f(0, 2, 0));
        dynamic_array<Vector2f> none2(kMemTempAlloc);
        dynamic_array<Vector4f> none4(kMemTempAlloc);
        dynamic_array<Vector3f> noNormals(kMemTempAlloc);
        dynamic_array<ColorRGBA32> noColours(kMemTempAlloc);
        // The vertices shrink from four to three while the index list stays, so the triangle (0,
        // 2, 3) now names a vertex that is gone.
        mesh->SetVertexArrays(three, none2, none2, none4, noNormals, noColours);
        ParticleSystem& system = MeshSystem(mesh, ShapeModule::kMeshPlacementTriangle);
        ASSERT_EQ(system.GetShapeModule().GetMeshTriangles().size(), 1u);
        // The triangle that is left must be the first one, (0, 1, 2).
        EXPECT_EQ(system.GetShapeModule().GetMeshTriangles()[0].indices[2], 2);
        EXPECT_EQ(system.GetShapeModule().GetMeshVertices().size(), 3u);
        const ParticleBuffer p = Start(system, 16);
        // The remaining triangle ends at x + y = 2; a place taken from the old fourth vertex at
        // (5, 5, 5) would lie beyond it.
        for (size_t i = 0; i < 16; ++i)
            EXPECT_LE(p.position[i].x + p.position[i].y, 2.0f + 1e-5f);
    }
}

TEST_F(ParticleMeshShapeTest, TheMeshIsFollowedWhileItChangesAndForgottenWhenDeleted)
{
    Mesh* mesh = MakeMesh({0, 1, 2});
    ParticleSystem& system = MeshSystem(mesh, ShapeModule::kMeshPlacementTriangle);
    ShapeModule& shape = system.GetShapeModule();
    Vector3f lo, hi;
    shape.CalculateBounds(lo, hi, Vector3f(1, 1, 1), 0.0f, 0.0f);
    EXPECT_EQ(lo, Vector3f(0, 0, 0));
    EXPECT_EQ(hi, Vector3f(2, 2, 0));

    // New triangles: the data is rebuilt and the bounds follow sub-mesh 0.
    const std::vector<uint16_t> other = {1, 3, 2};
    // Nothing is called on the shape module in between, so the change must reach it from the mesh.
    ASSERT_TRUE(mesh->SetTriangles(other.data(), 3, 0, kPrimitiveTriangles));
    ASSERT_EQ(shape.GetMeshTriangles().size(), 1u);
    EXPECT_EQ(shape.GetMeshTriangles()[0].indices[1], 3);
    shape.CalculateBounds(lo, hi, Vector3f(1, 1, 1), 0.0f, 0.0f);
    // The triangle now spans (2, 0, 0), (5, 5, 5) and (0, 2, 0). The lower corner stays at 0 in
    // each axis, while the upper one grows from (2, 2, 0) to (5, 5, 5).
    EXPECT_EQ(lo, Vector3f(0, 0, 0));
    EXPECT_EQ(hi, Vector3f(5, 5, 5));

    // Deleted: no longer read, nothing placed, the zero box.
    Destroy(mesh);
    // The module has to let go of the mesh by itself on deletion, or the start and the bounds
    // below would read freed memory.
    EXPECT_EQ(shape.GetMeshPtr(), nullptr);
    EXPECT_TRUE(AllAtOrigin(Start(system, 8)));
    shape.CalculateBounds(lo, hi, Vector3f(1, 1, 1), 0.0f, 0.0f);
    // The box from the deleted mesh reached to 5, so a cached result would be noticed here.
    EXPECT_EQ(hi, Vector3f(0, 0, 0));
}
} // namespace
