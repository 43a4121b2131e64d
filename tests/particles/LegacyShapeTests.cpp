// The ellipsoid and mesh placements, the seeded generators and the stored
// forms of the legacy particle classes.
#include "LegacyParticleTestSupport.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/GlobalCallbacks.h"
#include "render/mesh/Mesh.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/ObjectImage.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/TypeTree.h"
#include "serialize/DataFaults.h"
#include "tests/support/FileDataRead.h"
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

using namespace particletest;

namespace
{
class LegacyShapeTest : public LegacyParticleTest
{
protected:
    EllipsoidParticleEmitter* MakeEllipsoid()
    {
        EllipsoidParticleEmitter* emitter = Get<EllipsoidParticleEmitter>(MakeEffect("EllipsoidParticleEmitter", false));
        emitter->m_MinEmission = emitter->m_MaxEmission = 0.0f;
        return emitter;
    }
    MeshParticleEmitter* MakeMeshEmitter(Mesh* mesh)
    {
        MeshParticleEmitter* emitter = Get<MeshParticleEmitter>(MakeEffect("MeshParticleEmitter", false));
        emitter->m_MinEmission = emitter->m_MaxEmission = 0.0f;
        emitter->m_Mesh = PPtr<Mesh>(mesh);
        return emitter;
    }
    // Four vertices of a unit square in the x-y plane with the indices.
    Mesh* MakeMesh(const std::vector<uint16_t>& indices, int topology)
    {
        Mesh* mesh = CreateMeshFromCode(kMemBaseObject, 4);
        Track(mesh);
        mesh->SetVertices(Square().data(), 4);
        mesh->SetTriangles(indices.data(), uint32_t(indices.size()), 0, topology);
        return mesh;
    }
    static std::vector<Vector3f> Square() { return {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}; }
    static int VertexAt(const Vector3f& p)
    {
        const std::vector<Vector3f> square = Square();
        for (size_t i = 0; i < square.size(); ++i)
            if (p == square[i])
                return int(i);
        return -1;
    }
};

TEST_F(LegacyShapeTest, EllipsoidPlacementFillsTheShellBetweenTheRangeAndTheSurface)
{
    struct Case
    {
        Vector3f radii;
        float minRange;
        float lowest, highest;  // of the normalised radius (x/a)² + (y/b)² + (z/c)²
    };
    const std::vector<Case> cases = {{{2, 1, 1}, 1.0f, 0.9999f, 1.0001f}, {{2, 1, 1}, 0.0f, 0.0f, 1.0001f}};
    for (const Case& c : cases)
    {
        EllipsoidParticleEmitter* emitter = MakeEllipsoid();
        emitter->m_Ellipsoid = c.radii;
        emitter->m_MinEmitterRange = c.minRange;
        emitter->EmitFromScript(200);
        for (const LegacyParticle& p : emitter->GetParticles())
        {
            const Vector3f q(p.position.x / c.radii.x, p.position.y / c.radii.y, p.position.z / c.radii.z);
            const float r = SqrMagnitude(q);
            EXPECT_GE(r, c.lowest) << c.minRange;
            EXPECT_LE(r, c.highest) << c.minRange;
        }
        // The box holds every particle.
        const EmitterFrameInfo& info = emitter->GetFrameInfo();
        EXPECT_GE(info.bounds.min.x, -2.0001f);
        EXPECT_LE(info.bounds.max.x, 2.0001f);
    }

    // A zero radius flattens the shape; a zero ellipsoid gives no offset and
    // no tangent directions; tangent z flies straight out.
    EllipsoidParticleEmitter* flat = MakeEllipsoid();
    flat->m_Ellipsoid = Vector3f(1, 0, 1);
    flat->EmitFromScript(50);
    for (const LegacyParticle& p : flat->GetParticles())
        EXPECT_EQ(p.position.y, 0.0f);

    EllipsoidParticleEmitter* point = MakeEllipsoid();
    point->m_Ellipsoid = Vector3f(0, 0, 0);
    point->m_TangentVelocity = Vector3f(3, 4, 5);
    point->EmitFromScript(5);
    for (const LegacyParticle& p : point->GetParticles())
    {
        EXPECT_EQ(p.position, Vector3f(0, 0, 0));
        EXPECT_EQ(p.velocity, Vector3f(0, 0, 0));
    }

    EllipsoidParticleEmitter* outward = MakeEllipsoid();
    outward->m_TangentVelocity = Vector3f(0, 0, 2);
    outward->EmitFromScript(50);
    for (const LegacyParticle& p : outward->GetParticles())
    {
        if (Magnitude(p.position) < 1e-3f)
            continue;
        EXPECT_NEAR(Magnitude(p.velocity), 2.0f, 1e-4f);
        EXPECT_NEAR(Dot(Normalize(p.velocity), Normalize(p.position)), 1.0f, 1e-4f);
    }
}

TEST_F(LegacyShapeTest, SystematicMeshEmissionWalksTheVerticesAcrossEmissions)
{
    MeshParticleEmitter* emitter = MakeMeshEmitter(MakeMesh({0, 1, 2, 0, 2, 3}, kPrimitiveTriangles));
    emitter->m_Systematic = true;
    emitter->m_InterpolateTriangles = true;  // the walk takes precedence
    emitter->EmitFromScript(6);
    std::vector<int> vertices;
    for (const LegacyParticle& p : emitter->GetParticles())
        vertices.push_back(VertexAt(p.position));
    EXPECT_EQ(vertices, (std::vector<int>{0, 1, 2, 3, 0, 1}));
    EXPECT_EQ(emitter->GetVertexCursor(), 2);
    emitter->EmitFromScript(1);
    EXPECT_EQ(VertexAt(emitter->GetParticles()[6].position), 2);

    // A scaled transform stretches the mesh positions.
    emitter->ClearParticles();
    emitter->GetGameObject().GetTransformPtr()->SetLocalScale(Vector3f(2, 3, 1));
    emitter->EmitFromScript(3);
    EXPECT_EQ(emitter->GetParticles()[0].position, Vector3f(0, 3, 0)); // vertex 3
    EXPECT_EQ(emitter->GetParticles()[1].position, Vector3f(0, 0, 0));
    EXPECT_EQ(emitter->GetParticles()[2].position, Vector3f(2, 0, 0));
}

TEST_F(LegacyShapeTest, MeshPlacementsAndMeshesWithoutUsableTriangles)
{
    // Interpolated points lie on the chosen triangle.
    MeshParticleEmitter* surface = MakeMeshEmitter(MakeMesh({0, 1, 3}, kPrimitiveTriangles));
    surface->m_InterpolateTriangles = true;
    surface->EmitFromScript(100);
    for (const LegacyParticle& p : surface->GetParticles())
    {
        EXPECT_GE(p.position.x, -1e-6f);
        EXPECT_GE(p.position.y, -1e-6f);
        EXPECT_LE(p.position.x + p.position.y, 1.0f + 1e-5f);
    }

    // A strip whose first triangles are degenerate never yields a particle on
    // them: only triangle (1, 2, 3) remains.
    MeshParticleEmitter* strip = MakeMeshEmitter(MakeMesh({0, 0, 1, 1, 2, 3}, kPrimitiveTriangleStrip));
    strip->m_InterpolateTriangles = true;
    strip->EmitFromScript(100);
    for (const LegacyParticle& p : strip->GetParticles())
        EXPECT_GE(p.position.x + p.position.y, 1.0f - 1e-5f) << "on triangle (1, 2, 3)";

    // No usable triangle: an all-degenerate strip, a strip of two indices and
    // a triangle naming a vertex the mesh does not have all fall back to
    // vertex placement, and the search ends.
    Mesh* beyond = MakeMesh({0, 1, 2}, kPrimitiveTriangles);
    beyond->GetSubMeshIndices16(0)[2] = 9;
    const std::vector<std::pair<std::string, Mesh*>> meshes = {
        {"degenerate strip", MakeMesh({0, 0, 1, 1, 2, 2}, kPrimitiveTriangleStrip)},
        {"short strip", MakeMesh({0, 1}, kPrimitiveTriangleStrip)},
        {"index beyond the vertices", beyond}};
    for (const auto& [name, mesh] : meshes)
    {
        MeshParticleEmitter* emitter = MakeMeshEmitter(mesh);
        emitter->m_InterpolateTriangles = true;
        emitter->EmitFromScript(20);
        ASSERT_EQ(emitter->GetParticleCount(), 20) << name;
        for (const LegacyParticle& p : emitter->GetParticles())
        {
            EXPECT_NE(VertexAt(p.position), -1) << name;
            EXPECT_GT(p.energy, 0.0f) << name;
        }
    }

    // Without a mesh, or with a reference to an object that is no mesh,
    // particles start at the emitter.
    for (bool other : {false, true})
    {
        MeshParticleEmitter* none = MakeMeshEmitter(nullptr);
        if (other)
            none->m_Mesh = PPtr<Mesh>(none->GetGameObject().GetInstanceID());
        none->GetGameObject().GetTransformPtr()->SetPosition(Vector3f(7, 0, 0));
        none->EmitFromScript(3);
        for (const LegacyParticle& p : none->GetParticles())
            EXPECT_EQ(p.position, Vector3f(7, 0, 0)) << other;
    }
}

TEST_F(LegacyShapeTest, GeneratorsStartFromTheirSeedsAndRestartAfterEverySceneLoad)
{
    // The first outputs of seeds 2, 3, 4 and 5, the same in every run.
    EXPECT_EQ(GetLegacyAnimatorRandom().Get(), 1186273981u);
    EXPECT_EQ(GetLegacyEllipsoidRandom().Get(), 2976518176u);
    EXPECT_EQ(GetLegacyMeshRandom().Get(), 471800340u);
    EXPECT_EQ(GetLegacyEmitterRandom().Get(), 2262068647u);
    EXPECT_EQ(GetLegacyEmitterRandom().Get(), 3082244601u);
    // The legacy float takes the low 23 bits: both ends are possible.
    EXPECT_EQ(float(0x7FFFFF) * XorshiftRandom::kLegacyFloatScale, 1.0f);

    // The class hooks put the resets on the scene-load list; an emitter's
    // start positions repeat after every load.
    EllipsoidParticleEmitter::InitializeClass();
    ParticleEmitter::InitializeClass();
    ParticleAnimator::InitializeClass();
    MeshParticleEmitter::InitializeClass();
    EllipsoidParticleEmitter* emitter = MakeEllipsoid();
    std::vector<std::vector<float>> runs;
    for (int load = 0; load < 2; ++load)
    {
        GlobalCallbacks::Get().didUnloadScene.Invoke();
        emitter->ClearParticles();
        emitter->EmitFromScript(4);
        std::vector<float> xs;
        for (const LegacyParticle& p : emitter->GetParticles())
            xs.push_back(p.position.x);
        runs.push_back(xs);
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_EQ(GetLegacyEmitterRandom().GetState().x, 5u);
    ParticleEmitter::CleanupClass();
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    GetLegacyEmitterRandom().Get();
    GlobalCallbacks::Get().didUnloadScene.Invoke();
    EXPECT_NE(GetLegacyEmitterRandom().GetState().x, 5u) << "the clean-up took the reset off the list";
    EllipsoidParticleEmitter::CleanupClass();
    ParticleAnimator::CleanupClass();
    MeshParticleEmitter::CleanupClass();
}

// The direct children of a stored layout: name and type.
std::vector<std::pair<std::string, std::string>> TopFields(Object& object)
{
    TypeTree tree;
    GenerateTypeTreeForObject(object, tree, 0);
    std::vector<std::pair<std::string, std::string>> fields;
    for (TypeTreeCursor c = TypeTreeCursor(tree).FirstChild(); c.IsValid(); c = c.Next())
        fields.emplace_back(c.Name(), c.Type());
    return fields;
}

TEST_F(LegacyShapeTest, StoredFormsInOrderRoundTripAndVersionOneVelocityScale)
{
    MeshParticleEmitter* mesh = MakeMeshEmitter(nullptr);
    typedef std::vector<std::pair<std::string, std::string>> Fields;
    const Fields base = {{"m_GameObject", "PPtr<GameObject>"}, {"m_Enabled", "bool"}, {"m_Emit", "bool"},
                         {"minSize", "float"}, {"maxSize", "float"}, {"minEnergy", "float"}, {"maxEnergy", "float"},
                         {"minEmission", "float"}, {"maxEmission", "float"}, {"worldVelocity", "Vector3f"},
                         {"localVelocity", "Vector3f"}, {"rndVelocity", "Vector3f"}, {"emitterVelocityScale", "float"},
                         {"tangentVelocity", "Vector3f"}, {"angularVelocity", "float"}, {"rndAngularVelocity", "float"},
                         {"rndRotation", "bool"}, {"Simulate in Worldspace?", "bool"}, {"m_OneShot", "bool"}};
    Fields meshFields = base;
    meshFields.insert(meshFields.end(), {{"m_InterpolateTriangles", "bool"}, {"m_Systematic", "bool"},
                                         {"m_MinNormalVelocity", "float"}, {"m_MaxNormalVelocity", "float"},
                                         {"m_Mesh", "PPtr<Mesh>"}});
    EXPECT_EQ(TopFields(*mesh), meshFields);
    EllipsoidParticleEmitter* ellipsoid = MakeEllipsoid();
    Fields ellipsoidFields = base;
    ellipsoidFields.insert(ellipsoidFields.end(), {{"m_Ellipsoid", "Vector3f"}, {"m_MinEmitterRange", "float"}});
    EXPECT_EQ(TopFields(*ellipsoid), ellipsoidFields);
    ParticleAnimator* animator = Get<ParticleAnimator>(MakeEffect("EllipsoidParticleEmitter", true));
    const Fields animatorFields = {{"m_GameObject", "PPtr<GameObject>"}, {"Does Animate Color?", "bool"},
                                   {"colorAnimation[0]", "ColorRGBA"}, {"colorAnimation[1]", "ColorRGBA"},
                                   {"colorAnimation[2]", "ColorRGBA"}, {"colorAnimation[3]", "ColorRGBA"},
                                   {"colorAnimation[4]", "ColorRGBA"}, {"worldRotationAxis", "Vector3f"},
                                   {"localRotationAxis", "Vector3f"}, {"sizeGrow", "float"}, {"rndForce", "Vector3f"},
                                   {"force", "Vector3f"}, {"damping", "float"}, {"stopSimulation", "bool"},
                                   {"autodestruct", "bool"}};
    EXPECT_EQ(TopFields(*animator), animatorFields);

    // Where the alignment falls: after the two leading bools, not after the
    // base's three trailing ones; the mesh's two bools align all five, the
    // ellipsoid aligns before its own fields.
    dynamic_array<uint8_t> image(kMemTempAlloc);
    WriteObjectToMemory(*mesh, image, 0);
    EXPECT_EQ(image.size(), size_t(12 + 4 + 6 * 4 + 3 * 12 + 4 + 12 + 8 + 3 + 2 + 3 + 8 + 12));
    WriteObjectToMemory(*ellipsoid, image, 0);
    EXPECT_EQ(image.size(), size_t(12 + 4 + 6 * 4 + 3 * 12 + 4 + 12 + 8 + 3 + 1 + 12 + 4));

    // Round trip, and the version-1 scale read through the stored tree.
    ellipsoid->m_EmitterVelocityScale = 2.0f;
    ellipsoid->m_Ellipsoid = Vector3f(1, 2, 3);
    ellipsoid->m_OneShot = true;
    WriteObjectToMemory(*ellipsoid, image, 0);
    const std::vector<std::pair<int, float>> versions = {{2, 2.0f}, {1, 0.05f}};
    for (const auto& [version, scale] : versions)
    {
        TypeTree tree;
        GenerateTypeTreeForObject(*ellipsoid, tree, 0);
        tree.Nodes()[0].m_Version = uint16_t(version);
        EllipsoidParticleEmitter* read = MakeEllipsoid();
        MemoryCacheReader source(image);
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(tree), 0, int64_t(image.size()), 0, kMemTempAlloc);
        transfer.GetCachedReader().Init(&source, 0, image.size());
        read->VirtualTransferSafeRead(transfer);
        EXPECT_FLOAT_EQ(read->m_EmitterVelocityScale, scale) << version;
        EXPECT_EQ(read->m_Ellipsoid, Vector3f(1, 2, 3));
        EXPECT_TRUE(read->m_OneShot);
    }
    // The plain reader keeps the value as stored.
    EllipsoidParticleEmitter* plain = MakeEllipsoid();
    ReadObjectFromMemory(*plain, image, 0);
    EXPECT_EQ(plain->m_EmitterVelocityScale, 2.0f);
}
// A data file's emitter whose velocities, angular velocities, velocity scale
// or ellipsoid lie past any scene is damage: the field is named with the
// file, and reads as none (the ellipsoid and scale as their defaults); values
// at the bound are kept.
TEST_F(LegacyShapeTest, AStoredEmitterMotionPastAnySceneIsNamedAndReadsAsItsDefault)
{
    // After the game object, the two flags (aligned) and the six sizes,
    // lifetimes and rates: the velocities, the scale, the tangent velocity,
    // the angular velocities, three flags (aligned), the ellipsoid, the range.
    const size_t kWorld = 12 + 4 + 24, kRnd = kWorld + 24, kScale = kWorld + 36, kTangent = kWorld + 40;
    const size_t kAngular = kWorld + 52, kEllipsoid = kWorld + 64, kRange = kWorld + 76;
    struct Case
    {
        size_t offset;
        float value;
        const char* field;  // null: kept
    };
    const Case cases[] = {
        {kWorld + 4, 1e8f, "worldVelocity"},
        {kRnd, -1e7f, "rndVelocity"},
        {kTangent + 8, std::nanf(""), "tangentVelocity"},
        {kScale, 1e8f, "emitterVelocityScale"},
        {kAngular, -1e8f, "angularVelocity"},
        {kEllipsoid, 1e8f, "m_Ellipsoid"},
        {kRange, 1e8f, "m_MinEmitterRange"},
        {kWorld + 4, kMaxStoredParticleMotion, nullptr},
        {kAngular, -kMaxStoredParticleMotion, nullptr},
        {kEllipsoid, kMaxStoredParticleMotion, nullptr},
    };
    EllipsoidParticleEmitter* written = MakeEllipsoid();
    dynamic_array<uint8_t> pristine(kMemTempAlloc);
    WriteObjectToMemory(*written, pristine, 0);
    ASSERT_EQ(pristine.size(), kRange + 4);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.offset) + " " + std::to_string(c.value));
        dynamic_array<uint8_t> image(pristine);
        std::memcpy(image.data() + c.offset, &c.value, 4);
        ResetDataFaults();
        EllipsoidParticleEmitter* read = MakeEllipsoid();
        testsupport::ReadObjectAsFileData(*read, image, 0, "sharedassets1.assets");
        float got = 0.0f;
        dynamic_array<uint8_t> again(kMemTempAlloc);
        WriteObjectToMemory(*read, again, 0);
        std::memcpy(&got, again.data() + c.offset, 4);
        if (c.field == nullptr)
        {
            EXPECT_EQ(GetDataFaultCount(), 0u);
            EXPECT_EQ(got, c.value);
            continue;
        }
        EXPECT_EQ(GetDataFaultCount(), 1u);
        EXPECT_EQ(GetFirstDataFault().rfind("the file 'sharedassets1.assets' has in object 0, field " + std::string(c.field) +
                                                ", ",
                                            0),
                  0u)
            << GetFirstDataFault();
        float fallback = 0.0f;
        std::memcpy(&fallback, pristine.data() + c.offset, 4);
        EXPECT_EQ(got, fallback);
    }
    ResetDataFaults();
}
} // namespace
