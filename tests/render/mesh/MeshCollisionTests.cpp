/*
 * Checks the conversion of triangle strips to lists, then follows a mesh's collision data through
 * its life. A recording physics module logs each bake and release, and the test compares that log
 * with the flags set and the setters called. AfterLoadOnWorker bakes, setters mark the result
 * dirty, and destroying the mesh releases it.
 */
#include "MeshTestSupport.h"

using namespace meshtest;

namespace
{
TEST(StripConversion, SkipsDegenerateTrianglesAndKeepsWinding)
{
    struct Case { std::vector<uint16_t> strip; std::vector<uint16_t> triangles; };
    // Every second triangle swaps its first two indices to keep its winding: 1, 2, 3 becomes 2, 1,
    // 3. Degenerate windows are dropped but still count as positions, so 2, 3, 4 at position 3 is
    // swapped.
    const Case cases[] = {
        {{}, {}},
        {{0, 1}, {}},
        {{0, 1, 2}, {0, 1, 2}},
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> out(c.strip.size() * 3 + 1, 0xFFFF);
        const int written = StripToTriangleList(c.strip.data(), int(c.strip.size()), out.data());
        out.resize(size_t(written));
        EXPECT_EQ(out, c.triangles);
        EXPECT_EQ(CountStripTriangles(c.strip.data(), int(c.strip.size())) * 3, written);
    }
}

TEST_F(MeshTest, CollisionDataIsBakedMarkedAndReleasedThroughThePhysicsModule)
{
    Mesh* plain = MakeMesh(Line(3), {0, 1, 2});
    plain->AfterLoadOnWorker(); // no physics module: nothing happens
    RecordingPhysics physics;
    SetIPhysics(&physics);
    plain->AfterLoadOnWorker(); // no usage flags: no bake
    plain->SetVertices(Line(3).data(), 3);
    EXPECT_FALSE(plain->GetCollisionData().IsDirty()); // nothing baked, nothing to mark
    EXPECT_TRUE(Events().empty());

    Mesh* mesh = MakeMesh(Line(3), {0, 1, 2});
    mesh->SetMeshUsageFlags(kMeshUsageTriangleCollision);
    mesh->AfterLoadOnWorker();
    mesh->SetMeshUsageFlags(kMeshUsageTriangleCollision | kMeshUsageConvexCollision);
    mesh->AfterLoadOnWorker(); // only the missing convex mesh is baked
    EXPECT_EQ(Events(), (std::vector<std::string>{"bake triangle identity 0", "bake convex identity 0"}));
    EXPECT_FALSE(mesh->GetCollisionData().IsDirty());
    mesh->SetUv(0, std::vector<float>(6, 0.0f).data(), 3);
    EXPECT_FALSE(mesh->GetCollisionData().IsDirty()); // texture coordinates do not matter to physics
    // The same three vertices in reverse order are enough to make the baked data stale.
    mesh->SetTriangles(std::vector<uint32_t>{2, 1, 0}.data(), 3, 0);
    EXPECT_TRUE(mesh->GetCollisionData().IsDirty());

    Events().clear();
    Destroy(mesh);
    EXPECT_EQ(Events(), (std::vector<std::string>{"release triangle", "release convex"}));
}
} // namespace
