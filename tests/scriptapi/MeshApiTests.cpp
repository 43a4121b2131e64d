#include "CoreApiTestSupport.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/TrailRenderer.h"
#include "render/shaders/Material.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scriptapi/engine/MeshBindings.h"
#include <string>
#include <vector>

namespace QE = QuarnEngine;
using sat::Raised;

namespace
{
class MeshApiTest : public sat::CoreApiTest
{
protected:
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        Quarn::Material::CleanupClass();
        CoreApiTest::TearDown();
    }

    QE::Mesh* NewMesh()
    {
        QE::Mesh* mesh = static_cast<QE::Mesh*>(mrt::ObjectNew(mrt::GetClass<QE::Mesh>()));
        mesh->Constructor();
        Track(Engine<Mesh>(mesh));
        return mesh;
    }
    template<class T, class W>
    static T* Engine(W* wrapper)
    {
        return static_cast<T*>(static_cast<Object*>(wrapper->m_CachedPtr));
    }
    template<class W>
    W* AddTo(const char* component, const char* second = nullptr)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("g", "Transform", component, second, nullptr);
        m_GameObjects.push_back(&gameObject);
        return WrapperOf<W>(&gameObject.GetComponentAtIndex(1));   // the first one named
    }
    template<class T>
    static mrt::ArrayOf<T>* Array(const std::vector<T>& values)
    {
        mrt::ArrayOf<T>* array = mrt::ArrayNewOf<T>(mrt::GetClass<T>(), int64_t(values.size()));
        for (size_t i = 0; i < values.size(); ++i)
            array->Items()[i] = values[i];
        return array;
    }
    // Material objects the renderer made (tracked so TearDown frees them).
    void TrackMaterial(QE::Material* material)
    {
        if (material != nullptr)
            Track(Engine<Object>(material));
    }

    std::vector<Quarn::GameObject*> m_GameObjects;
};

TEST_F(MeshApiTest, MeshMadeFromCodeIsEditedThroughItsMembers)
{
    QE::Mesh* mesh = NewMesh();
    Mesh* engine = Engine<Mesh>(mesh);
    ASSERT_NE(engine, nullptr);
    EXPECT_TRUE(engine->GetIsReadable());

    mesh->set_vertices(Array<QE::Vector3>({{0, 0, 0}, {2, 0, -1}, {2, 3, 0}, {-1, 3, 4}}));
    mesh->set_uv(Array<QE::Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    mesh->set_triangles(Array<int32_t>({0, 1, 2, 0, 2, 3}));
    mesh->RecalculateBounds();
    const QE::Bounds bounds = mesh->get_bounds();
    EXPECT_FLOAT_EQ(bounds.m_Center.x, 0.5f);
    EXPECT_FLOAT_EQ(bounds.m_Center.y, 1.5f);
    EXPECT_FLOAT_EQ(bounds.m_Center.z, 1.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.x, 1.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.y, 1.5f);
    EXPECT_FLOAT_EQ(bounds.m_Extents.z, 2.5f);

    // vertices hands out a copy.
    mrt::ArrayOf<QE::Vector3>* vertices = mesh->get_vertices();
    ASSERT_EQ(vertices->Length(), 4);
    EXPECT_FLOAT_EQ(vertices->Items()[3].z, 4.0f);
    vertices->Items()[3].z = 9.0f;
    EXPECT_FLOAT_EQ(mesh->get_vertices()->Items()[3].z, 4.0f);

    // A uv array of another length is refused and the old values stay; an
    // empty one removes channel 0.
    const uint32_t uvBit = 1u << kShaderChannelTexCoord0;
    scenetest::ClearLog();
    mesh->set_uv(Array<QE::Vector2>({{5, 5}}));
    EXPECT_EQ(scenetest::CountLog(
                  "Mesh.uv is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array."),
              1);
    std::vector<float> uv(8);
    engine->GetUv(0, uv.data(), 2);
    EXPECT_EQ(uv, (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
    EXPECT_NE(engine->GetAvailableChannels() & uvBit, 0u);
    mesh->set_uv(Array<QE::Vector2>({}));
    EXPECT_EQ(engine->GetAvailableChannels() & uvBit, 0u);

    // triangles leaves one sub-mesh; SetTriangles keeps the count.
    engine->SetSubMeshCount(3, true);
    mesh->SetTriangles(Array<int32_t>({1, 2, 3}), 2);
    EXPECT_EQ(engine->GetSubMeshCount(), 3);
    // Faulty indices change nothing: the sub-meshes and their indices stay.
    scenetest::ClearLog();
    mesh->set_triangles(Array<int32_t>({0, 1, 9}));
    mesh->set_triangles(Array<int32_t>({0, 1}));
    EXPECT_EQ(scenetest::CountLog("Failed setting triangles. Some indices are referencing out of bounds vertices. "
                                  "IndexCount: 3, VertexCount: 4"),
              1);
    EXPECT_EQ(scenetest::CountLog(
                  "Failed setting triangles. The number of supplied triangle indices must be a multiple of 3."),
              1);
    EXPECT_EQ(engine->GetSubMeshCount(), 3);
    EXPECT_EQ(engine->GetSubMeshRecord(2).indexCount, 3u);
    mesh->set_triangles(Array<int32_t>({0, 1, 2}));
    EXPECT_EQ(engine->GetSubMeshCount(), 1);
    EXPECT_EQ(engine->GetSubMeshRecord(0).indexCount, 3u);
}

TEST_F(MeshApiTest, UnreadableMeshRefusesEveryEdit)
{
    QE::Mesh* mesh = NewMesh();
    Mesh* engine = Engine<Mesh>(mesh);
    mesh->set_vertices(Array<QE::Vector3>({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}));
    engine->SetName("rock");
    engine->SetIsReadable(false);
    scenetest::ClearLog();
    EXPECT_EQ(mesh->get_vertices()->Length(), 0);
    mesh->set_vertices(Array<QE::Vector3>({}));
    mesh->set_uv(nullptr);
    mesh->RecalculateBounds();
    mesh->set_triangles(Array<int32_t>({0, 1, 2}));
    mesh->SetTriangles(Array<int32_t>({0, 1, 2}), 0);
    const std::vector<std::pair<std::string, int>> errors = {
        {"Not allowed to access vertices on mesh 'rock'", 2},  {"Not allowed to access uv on mesh 'rock'", 1},
        {"Not allowed to call RecalculateBounds() on mesh 'rock'", 1},
        {"Not allowed to access triangles on mesh 'rock'", 1}, {"Not allowed to call SetTriangles() on mesh 'rock'", 1}};
    for (const auto& [message, count] : errors)
        EXPECT_EQ(scenetest::CountLog(message), count) << message;
    EXPECT_EQ(engine->GetVertexCount(), 3u);

    // A wrapper whose mesh is gone raises before any check.
    Destroy(engine);
    EXPECT_EQ(Raised([&] { mesh->RecalculateBounds(); }).first, "NullReferenceException");
}

TEST_F(MeshApiTest, FilterMeshIsTheFiltersOwnCopy)
{
    QE::MeshFilter* filter = AddTo<QE::MeshFilter>("MeshFilter", "MeshRenderer");
    QE::Mesh* shared = NewMesh();
    shared->set_vertices(Array<QE::Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    filter->set_mesh(shared);
    ::MeshFilter* engineFilter = Engine<::MeshFilter>(filter);
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(engineFilter->GetGameObject().QueryComponentExactClass(ClassID::MeshRenderer));
    EXPECT_EQ(renderer->GetCachedMesh(), Engine<Mesh>(shared));

    QE::Mesh* copy = filter->get_mesh();
    ASSERT_NE(copy, nullptr);
    Track(Engine<Mesh>(copy));
    EXPECT_NE(copy, shared);
    EXPECT_EQ(filter->get_mesh(), copy);
    EXPECT_EQ(renderer->GetCachedMesh(), Engine<Mesh>(copy));
    filter->set_mesh(nullptr);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
}

TEST_F(MeshApiTest, RendererMaterialsAreInstancedPerRenderer)
{
    QE::Renderer* renderer = AddTo<QE::Renderer>("MeshRenderer");
    ::Renderer* engine = Engine<::Renderer>(renderer);
    engine->SetMaterialCount(0);

    // No slots: no shared material; reading material makes one slot with a
    // copy of the "Standard" material owned by the renderer, on that
    // material's shader (the error shader when no "Standard" shader exists).
    EXPECT_EQ(renderer->get_sharedMaterial(), nullptr);
    QE::Material* instance = renderer->get_material();
    ASSERT_NE(instance, nullptr);
    TrackMaterial(instance);
    Track(Quarn::Material::GetStandardMaterial());
    EXPECT_EQ(engine->GetMaterialCount(), 1);
    EXPECT_EQ(Engine<Quarn::Material>(instance)->GetInstantiatedForRenderer(), engine->GetInstanceID());
    EXPECT_EQ(Engine<Quarn::Material>(instance)->GetShaderPPtr().GetInstanceID(),
              Quarn::Material::GetStandardMaterial()->GetShaderPPtr().GetInstanceID());
    EXPECT_STREQ(Engine<Quarn::Material>(instance)->GetName(),
                 (std::string(Quarn::Material::GetStandardMaterial()->GetName()) + " (Instance)").c_str());
    EXPECT_EQ(renderer->get_material(), instance);
    EXPECT_EQ(renderer->get_sharedMaterial(), instance);
    EXPECT_EQ(renderer->get_materials()->Items()[0], instance);

    // material on three slots replaces slot 0 only.
    Quarn::Material* a = Produce<Quarn::Material>();
    Quarn::Material* b = Produce<Quarn::Material>();
    engine->SetMaterialCount(3);
    engine->SetMaterialID(1, a->GetInstanceID());
    engine->SetMaterialID(2, b->GetInstanceID());
    renderer->set_material(WrapperOf<QE::Material>(b));
    EXPECT_EQ(engine->GetMaterial(0).GetInstanceID(), b->GetInstanceID());
    EXPECT_EQ(engine->GetMaterial(1).GetInstanceID(), a->GetInstanceID());
    EXPECT_EQ(engine->GetMaterialCount(), 3);
    mrt::ArrayOf<QE::Material*>* shared = renderer->get_sharedMaterials();
    ASSERT_EQ(shared->Length(), 3);
    EXPECT_EQ(Engine<Quarn::Material>(shared->Items()[1]), a);

    // null on an empty renderer leaves one entry with instance ID 0.
    engine->SetMaterialCount(0);
    renderer->set_material(nullptr);
    ASSERT_EQ(engine->GetMaterialCount(), 1);
    EXPECT_EQ(engine->GetMaterial(0).GetInstanceID(), 0);
    EXPECT_EQ(renderer->get_sharedMaterials()->Items()[0], nullptr);

    renderer->set_enabled(false);
    EXPECT_FALSE(engine->GetEnabled());
}

TEST_F(MeshApiTest, LineAndTrailMembers)
{
    QE::LineRenderer* line = AddTo<QE::LineRenderer>("LineRenderer");
    ::LineRenderer* engine = Engine<::LineRenderer>(line);
    scenetest::ClearLog();
    line->SetVertexCount(-3);
    EXPECT_EQ(scenetest::CountLog("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"), 1);
    EXPECT_EQ(engine->GetVertexCount(), 0);
    line->SetVertexCount(1);
    EXPECT_FALSE(engine->IsRenderable());
    line->SetVertexCount(2);
    EXPECT_TRUE(engine->IsRenderable());
    line->SetPosition(1, QE::Vector3(4, 5, 6));
    EXPECT_EQ(engine->GetPositions()[1], Vector3f(4, 5, 6));
    line->SetPosition(2, QE::Vector3(7, 7, 7));
    EXPECT_EQ(scenetest::CountLog("LineRenderer.SetPosition index out of bounds!"), 1);
    line->SetWidth(0.5f, 0.25f);
    EXPECT_FLOAT_EQ(engine->GetParameters().endWidth, 0.25f);
    line->SetColors(QE::Color(0.2f, 0.0f, 1.0f, 1.0f), QE::Color(0.0f, 0.5f, 0.0f, 0.0f));
    EXPECT_EQ(engine->GetParameters().color1, ColorRGBA32(51, 0, 255, 255));
    EXPECT_EQ(engine->GetParameters().color2, ColorRGBA32(0, 128, 0, 0));

    QE::TrailRenderer* trail = AddTo<QE::TrailRenderer>("TrailRenderer");
    EXPECT_FLOAT_EQ(trail->get_time(), 5.0f);
    trail->set_time(0.75f);
    trail->set_startWidth(0.3f);
    EXPECT_FLOAT_EQ(trail->get_time(), 0.75f);
    EXPECT_FLOAT_EQ(trail->get_startWidth(), 0.3f);
    EXPECT_FLOAT_EQ(Engine<::TrailRenderer>(trail)->GetTime(), 0.75f);
}
} // namespace
