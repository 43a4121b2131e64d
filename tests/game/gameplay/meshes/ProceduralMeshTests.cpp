// The flat meshes the game builds itself: disc fan and wedges, the ring's
// triangle list and its texture running around (and back), and the
// nine-slice quad's fixed borders, each textured from a pixel rectangle of
// its renderer's main texture.
#include "game/gameplay/meshes/ProceduralMeshes.h"
#include "render/mesh/Mesh.h"
#include "tests/game/gameplay/TexturedObjectSupport.h"
#include "tests/game/gameplay/slope/SlopeTestSupport.h"

using namespace slopetest;

namespace
{
class ProceduralMeshTest : public gameplaytest::TexturedObjectTest<SlopeTest>
{
protected:
    // An object with a filter and a renderer whose material shows a
    // 200 x 100 texture, holding the component T configured before it starts.
    template<class T>
    T* Make(const std::function<void(T*)>& configure, bool textured = true)
    {
        T* component = Script<T>(NewTexturedObject("Shape", 200, 100, textured));
        if (configure)
            configure(component);
        return component;
    }
    static ::Mesh& Native(QE::Mesh* mesh) { return *static_cast<::Mesh*>(mesh->m_CachedPtr); }
    static std::vector<int32_t> Items(mrt::ArrayOf<int32_t>* array)
    {
        return std::vector<int32_t>(array->Items(), array->Items() + array->Length());
    }
};

TEST_F(ProceduralMeshTest, FourSegmentDiscFanAndWedges)
{
    DiscMesh* disc = Make<DiscMesh>([](DiscMesh* d) {
        d->Segments = 4;
        d->Radius = 2.0f;
        d->UvRect = QE::Rect(0.0f, 0.0f, 100.0f, 0.0f);
    });
    disc->Build();
    ASSERT_EQ(disc->Vertices->Length(), 5);
    const Vector3 expected[5] = {V(0, 0), V(0, 0, 2), V(2, 0), V(0, 0, -2), V(-2, 0)};
    for (int i = 0; i < 5; ++i)
        ExpectNear(disc->Vertices->At(i), expected[i], 1e-5f);
    EXPECT_EQ(Items(disc->Triangles), (std::vector<int32_t>{0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 1}));
    EXPECT_EQ(disc->UvRect.m_Height, 100.0f) << "a zero height takes the texture's";
    // The left half of the texture: centre (0.25, 0.5), top of the rim at v 1.
    EXPECT_NEAR(disc->Uvs->At(0).x, 0.25f, 1e-6f);
    EXPECT_NEAR(disc->Uvs->At(1).y, 1.0f, 1e-6f);
    EXPECT_NEAR(disc->Uvs->At(2).x, 0.5f, 1e-6f);
    EXPECT_EQ(Native(disc->OwnMesh).GetVertexCount(), 5u);

    disc->Mode = 1;
    disc->Build();
    ASSERT_EQ(disc->Vertices->Length(), 10);
    ExpectNear(disc->Vertices->At(9), disc->Vertices->At(1), 0.0f);
    EXPECT_EQ(disc->Triangles->Length(), 24);
    EXPECT_EQ(Items(disc->Triangles).back(), 9);
    // u = angle / UvAngleScale: pair 4 is a full turn.
    EXPECT_NEAR(disc->Uvs->At(8).x, 6.2831855f, 1e-5f);
    EXPECT_NEAR(disc->Uvs->At(1).y, 1.0f, 1e-6f) << "rim v = (y + h) / H";
}

TEST_F(ProceduralMeshTest, RingIsATriangleListWithPingPongU)
{
    RingMesh* ring = Make<RingMesh>([](RingMesh* r) {
        r->Segments = 64;
        r->PingPong = true;
        r->UvRepeats = 0.5f;
        r->UvRect = QE::Rect(50.0f, 0.0f, 0.5f, 0.0f); // x 50 px, half the width
    });
    Frame();
    ASSERT_NE(ring->OwnMesh, nullptr) << "built when it started";
    ASSERT_EQ(ring->Vertices->Length(), 130);
    ASSERT_EQ(ring->Indices->Length(), 6 * 64);
    EXPECT_EQ(Items(ring->Indices).at(6), 2);
    EXPECT_EQ((std::vector<int32_t>(ring->Indices->Items(), ring->Indices->Items() + 6)),
              (std::vector<int32_t>{0, 1, 2, 2, 1, 3}));
    ExpectNear(ring->Vertices->At(0), V(0, 0, 0.5f), 1e-6f);
    ExpectNear(ring->Vertices->At(1), V(0, 0, 1.0f), 1e-6f);
    ExpectNear(ring->Vertices->At(128), ring->Vertices->At(0), 0.0f);
    // u0 = 0.25, u1 = 0.75: out to u1 over half the ring and back.
    EXPECT_NEAR(ring->Uvs->At(0).x, 0.25f, 1e-5f);
    EXPECT_NEAR(ring->Uvs->At(2 * 32).x, 0.75f, 1e-4f);
    EXPECT_NEAR(ring->Uvs->At(2 * 64).x, 0.25f, 1e-4f);
    EXPECT_EQ(ring->Uvs->At(1).y, 1.0f);
    EXPECT_EQ(ring->Uvs->At(0).y, 0.0f);
    EXPECT_EQ(Native(ring->OwnMesh).GetSubMeshRecord(0).indexCount, 384u);
}

TEST_F(ProceduralMeshTest, NineSliceKeepsItsBorders)
{
    NineSliceQuad* quad = Make<NineSliceQuad>({});
    Frame();
    ASSERT_EQ(quad->get_Mesh(), quad->OwnMesh);
    const float xs[4] = {-0.5f, -0.3f, 0.3f, 0.5f};
    for (int c = 0; c < 4; ++c)
    {
        EXPECT_NEAR(quad->Vertices->At(c).x, xs[c], 1e-6f);
        EXPECT_NEAR(quad->Vertices->At(4 * c).y, -xs[c], 1e-6f);
    }
    EXPECT_EQ(quad->Triangles->Length(), 54);
    EXPECT_EQ((std::vector<int32_t>(quad->Triangles->Items() + 48, quad->Triangles->Items() + 54)),
              (std::vector<int32_t>{10, 11, 14, 14, 11, 15}));
    EXPECT_EQ(quad->UvRect.m_Width, 200.0f);
    EXPECT_EQ(quad->TextureSize.x, 200.0f);
    EXPECT_NEAR(quad->Uvs->At(5).x, 0.5f, 1e-6f);
    EXPECT_NEAR(quad->Uvs->At(15).y, 0.0f, 1e-6f);
    quad->SetUv(QE::Rect(0.0f, 50.0f, 100.0f, 50.0f));
    EXPECT_NEAR(quad->Uvs->At(0).y, 0.5f, 1e-6f);
    EXPECT_NEAR(quad->Uvs->At(3).x, 0.5f, 1e-6f);
}

TEST_F(ProceduralMeshTest, WithoutAMainTextureTheUvPartIsANullReference)
{
    NineSliceQuad* quad = Make<NineSliceQuad>([](NineSliceQuad* q) { q->UvRect = QE::Rect(0, 0, 10, 10); }, false);
    quad->Build();
    ASSERT_NE(quad->OwnMesh, nullptr);
    EXPECT_EQ(quad->Vertices->Length(), 16) << "the geometry needs no texture";
    quad->SetUv(QE::Rect(0, 0, 5, 5)); // no material: nothing to do
    RingMesh* ring = Make<RingMesh>({}, false);
    EXPECT_THROW(ring->Build(), mrt::ManagedException);
}
} // namespace
