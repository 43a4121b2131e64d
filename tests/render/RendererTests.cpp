#include "RenderTestSupport.h"
#include "render/camera/Camera.h"
#include "render/camera/RendererScene.h"
#include "core/threads/JobScheduler.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/camera/CullResults.h"
#include "render/camera/RenderManager.h"
#include <set>
#include "render/mesh/IntermediateRenderer.h"
#include "render/mesh/LineRenderer.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/MeshFilter.h"
#include "render/mesh/MeshRenderer.h"
#include "render/mesh/TrailRenderer.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include "serialize/ObjectImage.h"
#include "serialize/TypeTree.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <tuple>

using namespace rendertest;

namespace
{
// Renderers on game objects with the class hooks (message handlers) in place.
class RendererTest : public RenderComponentTest
{
protected:
    void TearDown() override
    {
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        RenderComponentTest::TearDown();
    }

    Quarn::GameObject& MakeObject(const char* first, const char* second = nullptr)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("g", "Transform", first, second, nullptr);
        m_GameObjects.push_back(&gameObject);
        return gameObject;
    }
    template<class T>
    static T& Get(Quarn::GameObject& gameObject)
    {
        return *static_cast<T*>(gameObject.QueryComponentExactClass(T::kClassID));
    }

    // Eight corners of a box per sub-mesh: sub-mesh i spans (i*10 .. i*10+1,
    // -i .. 1, 0 .. 2).
    Mesh* MakeMeshWithSubMeshes(int count)
    {
        Mesh* mesh = Make<Mesh>();
        std::vector<Vector3f> vertices;
        for (int i = 0; i < count; ++i)
        {
            vertices.push_back(Vector3f(float(i * 10), float(-i), 0.0f));
            vertices.push_back(Vector3f(float(i * 10 + 1), 1.0f, 2.0f));
            vertices.push_back(Vector3f(float(i * 10), 1.0f, 0.0f));
        }
        mesh->SetVertices(vertices.data(), uint32_t(vertices.size()));
        mesh->SetSubMeshCount(count, true);
        for (int i = 0; i < count; ++i)
        {
            const uint32_t triangle[3] = {uint32_t(i * 3), uint32_t(i * 3 + 1), uint32_t(i * 3 + 2)};
            EXPECT_TRUE(mesh->SetTriangles(triangle, 3, i));
        }
        mesh->RecalculateBounds();
        return mesh;
    }

    std::vector<Quarn::GameObject*> m_GameObjects;
};

std::vector<Renderer*> Pending()
{
    dynamic_array<Renderer*> pending(kMemTempAlloc);
    Renderer::GetPendingRenderers(pending);
    return std::vector<Renderer*>(pending.begin(), pending.end());
}

void ExpectBox(const AABB& box, const Vector3f& min, const Vector3f& max)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        EXPECT_FLOAT_EQ(box.GetMin()[axis], min[axis]) << axis;
        EXPECT_FLOAT_EQ(box.GetMax()[axis], max[axis]) << axis;
    }
}

// A renderer wants to be in the scene (the pending list) only while it is
// enabled, renderable and on an active game object; leaving is immediate.
TEST_F(RendererTest, PendingListFollowsEnabledRenderableAndActive)
{
    Quarn::GameObject& gameObject = MakeObject("MeshRenderer");
    MeshRenderer& renderer = Get<MeshRenderer>(gameObject);
    EXPECT_TRUE(renderer.IsPendingUpdate());
    EXPECT_EQ(Pending().front(), &renderer);
    EXPECT_EQ(renderer.GetMaterialCount(), 1);  // a renderer added to a game object gets one slot

    // Disabled it no longer belongs in the scene; enabled again it is queued.
    renderer.SetEnabledFlag(false);
    EXPECT_FALSE(renderer.ShouldBeInScene());
    renderer.SetPendingUpdate(false);
    renderer.SetEnabledFlag(false);
    EXPECT_FALSE(renderer.IsPendingUpdate());
    renderer.SetEnabledFlag(true);
    EXPECT_TRUE(renderer.ShouldBeInScene());
    EXPECT_TRUE(renderer.IsPendingUpdate());

    // Newer renderers go to the front; a renderer is listed once.
    Quarn::GameObject& second = MakeObject("LineRenderer");
    LineRenderer& line = Get<LineRenderer>(second);
    line.SetPendingUpdate(true);
    EXPECT_EQ(Pending(), (std::vector<Renderer*>{&line, &renderer}));

    gameObject.SetActive(false);
    EXPECT_FALSE(renderer.IsPendingUpdate());
    renderer.SetEnabledFlag(true);
    EXPECT_FALSE(renderer.IsPendingUpdate());
    gameObject.SetActive(true);
    EXPECT_TRUE(renderer.IsPendingUpdate());
    EXPECT_FALSE(renderer.IsInScene());
}

// The filter hands its mesh to a renderer added later, loaded in either
// order; the renderer caches the mesh and follows its bounds.
TEST_F(RendererTest, MeshFilterHandsItsMeshToTheRenderer)
{
    Mesh* mesh = MakeMeshWithSubMeshes(3);
    Quarn::GameObject& gameObject = MakeObject("MeshFilter");
    MeshFilter& filter = Get<MeshFilter>(gameObject);
    filter.SetSharedMeshID(PPtr<Mesh>(mesh));
    std::string error;
    MeshRenderer* renderer =
        static_cast<MeshRenderer*>(AddComponent(gameObject, ClassID::MeshRenderer, nullptr, nullptr, &error));
    ASSERT_NE(renderer, nullptr) << error;
    EXPECT_EQ(renderer->GetSharedMeshID().GetInstanceID(), mesh->GetInstanceID());
    EXPECT_EQ(renderer->GetCachedMesh(), mesh);
    ExpectBox(renderer->GetWorldAABB(), Vector3f(0, -2, 0), Vector3f(21, 1, 2));

    // A stored renderer resolves the reference it holds; the filter's load
    // step hands its own over.
    Mesh* other = MakeMeshWithSubMeshes(1);
    renderer->SetSharedMesh(PPtr<Mesh>());
    filter.SetSharedMeshID(PPtr<Mesh>(other));
    filter.AfterLoad(0);
    EXPECT_EQ(renderer->GetCachedMesh(), other);

    // Mesh edits reach the renderer; a deleted mesh leaves it without one.
    renderer->GetWorldAABB();
    EXPECT_FALSE(renderer->AreBoundsDirty());
    other->RecalculateBounds();
    EXPECT_TRUE(renderer->AreBoundsDirty());
    Destroy(other);
    EXPECT_EQ(renderer->GetCachedMesh(), nullptr);
    ExpectBox(renderer->GetWorldAABB(), Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

TEST_F(RendererTest, MeshRendererBoundsFollowTheSubsetsAndTheMesh)
{
    Mesh* mesh = MakeMeshWithSubMeshes(3);
    Quarn::GameObject& gameObject = MakeObject("MeshFilter", "MeshRenderer");
    MeshFilter& filter = Get<MeshFilter>(gameObject);
    MeshRenderer& renderer = Get<MeshRenderer>(gameObject);
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    gameObject.GetTransformPtr()->SetPosition(Vector3f(100, 0, 0));
    ExpectBox(renderer.GetWorldAABB(), Vector3f(100, -2, 0), Vector3f(121, 1, 2));

    // Two slots drawing sub-meshes 0 and 2: the union of their boxes. With
    // subsets the renderer draws parts of a static batch, whose root is
    // missing here: the hidden identity transform (an engine object).
    renderer.SetMaterialCount(2);
    renderer.SetSubsetIndex(1, 2);
    renderer.SetTransformDirty();
    ExpectBox(renderer.GetWorldAABB(), Vector3f(0, -2, 0), Vector3f(21, 1, 2));
    Transform* identity = Renderer::GetIdentityTransform();
    ASSERT_NE(identity, nullptr);
    EXPECT_EQ(renderer.GetTransformForRendering(), identity);
    EXPECT_EQ(identity->GetGameObjectPtr()->GetHideFlags(), 61);
    EXPECT_TRUE(renderer.GetWorldMatrix().IsIdentity());
    EXPECT_EQ(renderer.GetWorldMatrix().Get(0, 3), 0.0f);

    // A subset index that names no sub-mesh adds nothing (never read past
    // the sub-mesh list).
    renderer.SetSubsetIndex(1, 9);
    renderer.GetWorldAABB();
    ExpectBox(renderer.GetLocalAABB(), Vector3f(0, 0, 0), Vector3f(1, 1, 2));

    // The same mesh again keeps the subsets; another mesh drops them.
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    EXPECT_FALSE(renderer.GetSubsetIndices().empty());
    Mesh* other = MakeMeshWithSubMeshes(1);
    filter.SetSharedMesh(PPtr<Mesh>(other));
    EXPECT_TRUE(renderer.GetSubsetIndices().empty());
}

// Stored data whose subset list is shorter than its material list: the
// slots the list does not reach draw their own sub-mesh, and the bounds read
// no entry past the list.
TEST_F(RendererTest, ShortStoredSubsetListIsNeverReadPast)
{
    Mesh* mesh = MakeMeshWithSubMeshes(2);
    MeshRenderer* renderer = Make<MeshRenderer>();
    ExpectedBytes r;
    PutDefaultRendererHead(r);
    r.Put<int32_t>(2).Ref(0).Ref(0);
    r.Put<int32_t>(1).Put<uint32_t>(0);
    PutDefaultMeshRendererTail(r);
    dynamic_array<uint8_t> image(kMemTempAlloc);
    image.assign(r.bytes.data(), r.bytes.data() + r.bytes.size());
    ReadObjectFromMemory(*renderer, image, 0);
    ASSERT_EQ(renderer->GetMaterialCount(), 2);
    ASSERT_EQ(renderer->GetSubsetIndices().size(), 1u);
    EXPECT_EQ(renderer->GetSubsetIndex(1), 1);
    renderer->SetSharedMesh(PPtr<Mesh>(mesh));
    ExpectBox(renderer->GetWorldAABB(), Vector3f(0, -1, 0), Vector3f(11, 1, 2));
}

// Reading the filter's mesh copies it once; the copy goes to the renderer.
TEST_F(RendererTest, FilterMeshIsCopiedOnce)
{
    Mesh* mesh = MakeMeshWithSubMeshes(1);
    mesh->SetName("slope");
    Quarn::GameObject& gameObject = MakeObject("MeshFilter", "MeshRenderer");
    MeshFilter& filter = Get<MeshFilter>(gameObject);
    filter.SetSharedMesh(PPtr<Mesh>(mesh));
    Mesh* copy = filter.GetInstantiatedMesh();
    ASSERT_NE(copy, nullptr);
    Track(copy);
    EXPECT_NE(copy, mesh);
    EXPECT_STREQ(copy->GetName(), "slope Instance");
    EXPECT_EQ(filter.GetInstantiatedMesh(), copy);
    EXPECT_EQ(filter.GetSharedMeshID().GetInstanceID(), copy->GetInstanceID());
    EXPECT_EQ(Get<MeshRenderer>(gameObject).GetCachedMesh(), copy);
}

// A mesh reference that names an object of another class (damaged data)
// counts as no mesh: the filter makes a fresh empty mesh as it does for a
// null reference, and no wrongly typed pointer escapes.
TEST_F(RendererTest, MeshReferenceToAnotherClassIsNoMesh)
{
    Quarn::GameObject& gameObject = MakeObject("MeshFilter", "MeshRenderer");
    gameObject.SetName("rock");
    const PPtr<Mesh> notAMesh(gameObject.GetInstanceID());
    MeshFilter& filter = Get<MeshFilter>(gameObject);
    MeshRenderer& renderer = Get<MeshRenderer>(gameObject);
    filter.SetSharedMesh(notAMesh);
    renderer.SetAdditionalVertexStreams(notAMesh);
    EXPECT_EQ(renderer.GetCachedMesh(), nullptr);
    EXPECT_EQ(renderer.GetAdditionalVertexStreams(), nullptr);
    Mesh* fresh = filter.GetInstantiatedMesh();
    ASSERT_NE(fresh, nullptr);
    Track(fresh);
    EXPECT_NE(static_cast<Object*>(fresh), static_cast<Object*>(&gameObject));
    EXPECT_TRUE(fresh->IsDerivedFromClassID(ClassID::Mesh));
    EXPECT_EQ(fresh->GetVertexCount(), 0u);
    EXPECT_EQ(filter.GetSharedMeshID().GetInstanceID(), fresh->GetInstanceID());
    EXPECT_EQ(renderer.GetCachedMesh(), fresh);

    // The same for the other stored references: a static-batch root and a
    // material slot that name the game object are no transform and no
    // material (the renderer falls back to identity and to no material).
    renderer.SetSubsetIndex(0, 0);
    renderer.SetStaticBatchRoot(PPtr<Transform>(fresh->GetInstanceID()));
    renderer.SetMaterialCount(1);
    renderer.SetMaterialID(0, gameObject.GetInstanceID());
    EXPECT_EQ(renderer.GetTransformForRendering(), Renderer::GetIdentityTransform());
    const AABB bounds = renderer.GetWorldAABB();
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    EXPECT_EQ(renderer.GetMaterialCount(), 1);
}

TEST_F(RendererTest, LineRendererSettersAndBounds)
{
    Quarn::GameObject& gameObject = MakeObject("LineRenderer");
    LineRenderer& line = Get<LineRenderer>(gameObject);
    EXPECT_TRUE(line.GetUseWorldSpace());
    EXPECT_EQ(line.GetVertexCount(), 2);
    EXPECT_EQ(line.GetParameters().color1, ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(line.IsRenderable());

    // Count, renderable state and the two reported errors.
    const std::vector<std::tuple<int, int, bool, int>> counts = {{1, 1, false, 0}, {2, 2, true, 0}, {-3, 0, false, 1}};
    for (const auto& [count, stored, renderable, errors] : counts)
    {
        scenetest::ClearLog();
        line.SetVertexCount(count);
        EXPECT_EQ(line.GetVertexCount(), stored) << count;
        EXPECT_EQ(line.IsRenderable(), renderable) << count;
        EXPECT_EQ(scenetest::CountLog("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"),
                  errors);
    }
    line.SetVertexCount(3);
    line.SetPosition(0, Vector3f(1, 2, 3));
    line.SetPosition(2, Vector3f(-1, 0, 5));
    scenetest::ClearLog();
    line.SetPosition(3, Vector3f(9, 9, 9));
    line.SetPosition(-1, Vector3f(9, 9, 9));
    EXPECT_EQ(scenetest::CountLog("LineRenderer.SetPosition index out of bounds!"), 2);
    EXPECT_EQ(line.GetVertexCount(), 3);

    // Colours: clamped, times 255, plus 0.5, truncated.
    line.SetColors(ColorRGBAf(0.5f, 1.5f, -1.0f, 0.001f), ColorRGBAf(0.998f, 0.0f, 1.0f, 0.5f));
    EXPECT_EQ(line.GetParameters().color1, ColorRGBA32(128, 255, 0, 0));
    EXPECT_EQ(line.GetParameters().color2, ColorRGBA32(254, 0, 255, 128));

    // World-space points bound the world box as they are; the width is not added.
    line.SetWidth(4.0f, 2.0f);
    gameObject.GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    ExpectBox(line.GetWorldAABB(), Vector3f(-1, 0, 0), Vector3f(1, 2, 5));
    ExpectBox(line.GetLocalAABB(), Vector3f(-11, 0, 0), Vector3f(-9, 2, 5));
    line.SetUseWorldSpace(false);
    line.MarkSceneDataDirty();
    ExpectBox(line.GetWorldAABB(), Vector3f(9, 0, 0), Vector3f(11, 2, 5));
}

TEST_F(RendererTest, TrailRendererSettingsAndMovement)
{
    Quarn::GameObject& gameObject = MakeObject("TrailRenderer");
    TrailRenderer& trail = Get<TrailRenderer>(gameObject);
    EXPECT_FLOAT_EQ(trail.GetTime(), 5.0f);
    EXPECT_FLOAT_EQ(trail.GetMinVertexDistance(), 0.1f);
    EXPECT_FLOAT_EQ(trail.GetStartWidth(), 1.0f);
    EXPECT_EQ(trail.GetColors()[3], ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(trail.GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    trail.SetTime(0.5f);
    trail.SetStartWidth(0.25f);
    EXPECT_FLOAT_EQ(trail.GetTime(), 0.5f);
    EXPECT_FLOAT_EQ(trail.GetStartWidth(), 0.25f);

    // A transform change marks it moved and dirty.
    trail.GetWorldAABB();
    EXPECT_FALSE(trail.IsTransformDirty());
    gameObject.GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
    EXPECT_TRUE(trail.IsTransformDirty());
    EXPECT_TRUE(trail.HasMoved());
    EXPECT_EQ(trail.GetWorldMatrix().Get(0, 3), 0.0f);
    trail.GetWorldAABB();
    EXPECT_EQ(trail.GetWorldMatrix().Get(0, 3), 3.0f);
}

// The stored forms of lines and trails: field order, types and meta flags,
// and every value back through a byte-swapped file.
TEST_F(RendererTest, LineAndTrailStoredForms)
{
    LineRenderer* line = Make<LineRenderer>();
    line->ResetToDefaults();
    TypeTree tree;
    GenerateTypeTreeForObject(*line, tree, 0);
    TypeTreeCursor root(tree);
    EXPECT_STREQ(root.FindChild("m_Positions").Type(), "vector");
    EXPECT_EQ(root.FindChild("m_Positions").MetaFlags() & ~0xC000u, 0x800u);
    EXPECT_STREQ(root.FindChild("m_Positions.Array.data").Type(), "Vector3f");
    EXPECT_STREQ(root.FindChild("m_Parameters").Type(), "LineParameters");
    EXPECT_STREQ(root.FindChild("m_Parameters.m_StartColor").Type(), "ColorRGBA");
    EXPECT_EQ(root.FindChild("m_Parameters.endWidth").MetaFlags() & ~0xC000u, 0x800u);
    EXPECT_STREQ(root.FindChild("m_UseWorldSpace").Type(), "bool");

    TrailRenderer* trail = Make<TrailRenderer>();
    TypeTree trailTree;
    GenerateTypeTreeForObject(*trail, trailTree, 0);
    TypeTreeCursor trailRoot(trailTree);
    EXPECT_STREQ(trailRoot.FindChild("m_Colors").Type(), "Gradient");
    EXPECT_STREQ(trailRoot.FindChild("m_Colors.m_Color[4]").Type(), "ColorRGBA");
    EXPECT_EQ(trailRoot.FindChild("m_MinVertexDistance").MetaFlags() & ~0xC000u, 0u);
    EXPECT_EQ(trailRoot.FindChild("m_StartWidth").MetaFlags() & ~0xC000u, 0x800u);

    for (const auto& [name, options] : SerializedFileVariants())
    {
        SCOPED_TRACE(name);
        LineRenderer* source = Make<LineRenderer>();
        source->ResetToDefaults();
        source->SetVertexCount(3);
        source->SetPosition(2, Vector3f(1, 2, 3));
        source->SetWidth(0.5f, 2.0f);
        source->SetColors(ColorRGBAf(1, 0, 0, 1), ColorRGBAf(0, 0, 1, 0.5f));
        source->SetUseWorldSpace(false);
        TrailRenderer* trailSource = Make<TrailRenderer>();
        trailSource->ResetToDefaults();
        trailSource->SetTime(2.5f);
        trailSource->SetEndWidth(0.125f);

        SerializedFileWriter writer(options);
        writer.AddObject(*source, 1);
        writer.AddObject(*trailSource, 2);
        const std::string path = Path(name + ".assets");
        ASSERT_TRUE(writer.WriteToFile(path.c_str()));
        LineRenderer* loaded = Load<LineRenderer>(path, 1);
        TrailRenderer* loadedTrail = Load<TrailRenderer>(path, 2);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loadedTrail, nullptr);
        ASSERT_EQ(loaded->GetVertexCount(), 3);
        EXPECT_EQ(loaded->GetPositions()[2], Vector3f(1, 2, 3));
        EXPECT_FLOAT_EQ(loaded->GetParameters().startWidth, 0.5f);
        EXPECT_FLOAT_EQ(loaded->GetParameters().endWidth, 2.0f);
        EXPECT_EQ(loaded->GetParameters().color1, ColorRGBA32(255, 0, 0, 255));
        EXPECT_EQ(loaded->GetParameters().color2, ColorRGBA32(0, 0, 255, 128));
        EXPECT_FALSE(loaded->GetUseWorldSpace());
        EXPECT_FLOAT_EQ(loadedTrail->GetTime(), 2.5f);
        EXPECT_FLOAT_EQ(loadedTrail->GetEndWidth(), 0.125f);
        EXPECT_FLOAT_EQ(loadedTrail->GetMinVertexDistance(), 0.1f);
        EXPECT_EQ(loadedTrail->GetColors()[4], ColorRGBA32(255, 255, 255, 0));
    }
}
// What renderers and game objects report while they join and leave the
// scene: the visibility messages (seen by the mesh filter beside the
// renderer) and the renderer's event callbacks.
std::vector<std::string>& SceneEvents()
{
    static std::vector<std::string> s_Events;
    return s_Events;
}

void VisibilityMessageHandler(Object*, int messageIndex, MessageData&)
{
    SceneEvents().push_back(messageIndex == kBecameVisible.messageID ? "OnBecameVisible" : "OnBecameInvisible");
}

void RecordEvent(void*, Object*, int event) { SceneEvents().push_back("event " + std::to_string(event)); }

class RendererSceneTest : public RendererTest
{
protected:
    void RegisterTestHandlers() override
    {
        RegisterMessageCallback(ClassID::MeshFilter, kBecameVisible, &VisibilityMessageHandler, 0);
        RegisterMessageCallback(ClassID::MeshFilter, kBecameInvisible, &VisibilityMessageHandler, 0);
    }
    void SetUp() override
    {
        RendererTest::SetUp();
        SceneEvents().clear();
        m_Scene = &GetRendererScene();
        m_SlotsBefore = m_Scene->GetRendererCount();
    }
    void TearDown() override
    {
        RendererTest::TearDown();
        // Every renderer of the test left the scene when it was destroyed.
        EXPECT_EQ(m_Scene->GetRendererCount(), m_SlotsBefore);
    }

    MeshRenderer& MakeRenderer(Mesh* mesh = nullptr)
    {
        Quarn::GameObject& gameObject = MakeObject("MeshFilter", "MeshRenderer");
        if (mesh != nullptr)
            Get<MeshFilter>(gameObject).SetSharedMesh(PPtr<Mesh>(mesh));
        MeshRenderer& renderer = Get<MeshRenderer>(gameObject);
        renderer.AddEventCallback(&RecordEvent, nullptr);
        return renderer;
    }
    const RendererSceneSlot& SlotOf(Renderer& renderer) { return m_Scene->GetSlot(renderer.GetSceneHandle()); }
    const AABB& BoundsOf(Renderer& renderer) { return m_Scene->GetBounds()[renderer.GetSceneHandle()]; }

    RendererScene* m_Scene = nullptr;
    size_t m_SlotsBefore = 0;
};

// Joining waits for the next renderer update; leaving is immediate, and a
// visible renderer that leaves becomes invisible.
TEST_F(RendererSceneTest, RenderersJoinAtTheNextUpdateAndLeaveAtOnce)
{
    Mesh* mesh = MakeMeshWithSubMeshes(1);
    MeshRenderer& shown = MakeRenderer(mesh);
    MeshRenderer& disabled = MakeRenderer(mesh);
    MeshRenderer& inactive = MakeRenderer(mesh);
    disabled.SetEnabledFlag(false);
    inactive.GetGameObjectPtr()->SetActive(false);
    shown.GetGameObjectPtr()->SetLayer(5);
    EXPECT_FALSE(shown.IsInScene());

    UpdateAllRenderers();
    ASSERT_TRUE(shown.IsInScene());
    EXPECT_FALSE(disabled.IsInScene());
    EXPECT_FALSE(inactive.IsInScene());
    EXPECT_FALSE(shown.IsPendingUpdate());
    EXPECT_EQ(SlotOf(shown).renderer, &shown);
    EXPECT_EQ(SlotOf(shown).layer, 5);
    EXPECT_EQ(SlotOf(shown).staticIndex, -1);
    EXPECT_EQ(SlotOf(shown).lodMask, 0u);
    ExpectBox(BoundsOf(shown), Vector3f(0, 0, 0), Vector3f(1, 1, 2));
    shown.GetGameObjectPtr()->SetLayer(7);
    EXPECT_EQ(SlotOf(shown).layer, 7);

    // Enabling queues; the next update registers.
    disabled.SetEnabledFlag(true);
    EXPECT_FALSE(disabled.IsInScene());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(disabled.IsInScene());

    // Disabling a visible renderer removes it at once with the messages; an
    // invisible one leaves quietly (its event callback still runs).
    shown.RendererBecameVisible();
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"event 0", "OnBecameVisible"}));
    SceneEvents().clear();
    shown.SetEnabledFlag(false);
    EXPECT_FALSE(shown.IsInScene());
    EXPECT_FALSE(shown.IsVisibleInScene());
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"OnBecameInvisible", "event 1", "event 1"}));
    SceneEvents().clear();
    disabled.GetGameObjectPtr()->SetActive(false);
    EXPECT_FALSE(disabled.IsInScene());
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{}));
    disabled.GetGameObjectPtr()->SetActive(true);
    EXPECT_TRUE(disabled.IsPendingUpdate());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_TRUE(disabled.IsInScene());
}

// A renderer that links itself again while it is updated lands in front of
// the walk and is updated by the next one.
struct RelinkingRenderer : MeshRenderer
{
    using MeshRenderer::MeshRenderer;
    void UpdateRenderer() override
    {
        ++updates;
        SetPendingUpdate(true);
        MeshRenderer::UpdateRenderer();
    }
    int updates = 0;
};

TEST_F(RendererSceneTest, RelinkDuringTheWalkWaitsForTheNextWalk)
{
    RelinkingRenderer relinking(kMemRenderer, kCreateObjectDefault);
    MeshRenderer& other = MakeRenderer();
    relinking.SetPendingUpdate(true);
    other.SetPendingUpdate(true); // in front of the relinking one
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(relinking.updates, 1);
    EXPECT_TRUE(relinking.IsPendingUpdate());
    EXPECT_TRUE(other.IsInScene());
    Renderer::UpdateAllPendingRenderers();
    EXPECT_EQ(relinking.updates, 2);
    relinking.SetPendingUpdate(false);
}

// While culling reads the scene, registration is refused and removal waits
// for the end of the camera's render.
TEST_F(RendererSceneTest, LockedSceneRefusesRegistrationAndDefersRemoval)
{
    MeshRenderer& first = MakeRenderer();
    MeshRenderer& second = MakeRenderer();
    m_Scene->SetCulling(true);
    Renderer::UpdateAllPendingRenderers();
    EXPECT_FALSE(first.IsInScene());
    EXPECT_FALSE(first.IsPendingUpdate());
    m_Scene->SetCulling(false);
    // The walk goes front first: first (in front) takes the lower handle.
    second.SetPendingUpdate(true);
    first.SetEnabledFlag(false);
    first.SetEnabledFlag(true);
    Renderer::UpdateAllPendingRenderers();
    ASSERT_TRUE(first.IsInScene());
    ASSERT_TRUE(second.IsInScene());

    // The first leaves while culling runs: its slot stays, marked, until the
    // camera's render ends; then the last slot moves into its place.
    const int firstHandle = first.GetSceneHandle();
    const size_t count = m_Scene->GetRendererCount();
    m_Scene->SetCulling(true);
    first.SetEnabledFlag(false);
    EXPECT_FALSE(first.IsInScene());
    EXPECT_EQ(m_Scene->GetRendererCount(), count);
    EXPECT_EQ(m_Scene->GetSlot(firstHandle).removalPending, 1);
    m_Scene->SetCulling(false);
    m_Scene->EndCameraRender();
    EXPECT_EQ(m_Scene->GetRendererCount(), count - 1);
    EXPECT_EQ(second.GetSceneHandle(), firstHandle);
    EXPECT_EQ(SlotOf(second).renderer, &second);

    scenetest::ClearLog();
    EXPECT_EQ(m_Scene->RemoveRenderer(-1), nullptr);
    EXPECT_EQ(m_Scene->RemoveRenderer(int(m_Scene->GetRendererCount())), nullptr);
    EXPECT_EQ(scenetest::CountLog("Invalid SceneHandle"), 2);
}

// Removal keeps the slots dense: the last slot moves into the removed one
// and its renderer learns the new handle; removing the last slot only
// shrinks; removals while culling runs wait for the end of the camera step,
// highest handle first. When the last slot is empty the removed slot is
// cleared rather than left naming the removed renderer.
TEST_F(RendererSceneTest, RemovalMovesTheLastSlotIntoTheRemovedOne)
{
    ASSERT_EQ(m_SlotsBefore, 0u);
    MeshRenderer& a = MakeRenderer();
    MeshRenderer& b = MakeRenderer();
    MeshRenderer& c = MakeRenderer();
    UpdateAllRenderers();
    const std::vector<int> handles{a.GetSceneHandle(), b.GetSceneHandle(), c.GetSceneHandle()};
    ASSERT_EQ(std::set<int>(handles.begin(), handles.end()), (std::set<int>{0, 1, 2}));
    MeshRenderer* byHandle[3];
    for (MeshRenderer* r : {&a, &b, &c})
        byHandle[r->GetSceneHandle()] = r;

    byHandle[0]->SetEnabledFlag(false);
    EXPECT_EQ(m_Scene->GetRendererCount(), 2u);
    EXPECT_EQ(byHandle[2]->GetSceneHandle(), 0);
    EXPECT_EQ(SlotOf(*byHandle[2]).renderer, byHandle[2]);
    byHandle[1]->SetEnabledFlag(false); // the last slot
    EXPECT_EQ(m_Scene->GetRendererCount(), 1u);
    EXPECT_EQ(byHandle[2]->GetSceneHandle(), 0);

    // Four slots; handles 1 and 2 leave while culling runs.
    MeshRenderer& d = MakeRenderer();
    MeshRenderer& e = MakeRenderer();
    MeshRenderer& f = MakeRenderer();
    UpdateAllRenderers();
    ASSERT_EQ(m_Scene->GetRendererCount(), 4u);
    MeshRenderer* four[4];
    for (MeshRenderer* r : {byHandle[2], &d, &e, &f})
        four[r->GetSceneHandle()] = r;
    m_Scene->SetCulling(true);
    four[1]->SetEnabledFlag(false);
    four[2]->SetEnabledFlag(false);
    EXPECT_EQ(m_Scene->GetRendererCount(), 4u);
    m_Scene->SetCulling(false);
    m_Scene->EndCameraRender();
    EXPECT_EQ(m_Scene->GetRendererCount(), 2u);
    EXPECT_EQ(four[3]->GetSceneHandle(), 1);
    EXPECT_EQ(m_Scene->GetSlot(1).renderer, four[3]);
    EXPECT_EQ(four[0]->GetSceneHandle(), 0);

    // An empty last slot is dropped; the removed slot becomes the empty one.
    m_Scene->AddSlot(nullptr, 0, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    four[0]->SetEnabledFlag(false);
    EXPECT_EQ(m_Scene->GetRendererCount(), 2u);
    EXPECT_EQ(m_Scene->GetSlot(0).renderer, nullptr);
    EXPECT_EQ(m_Scene->GetSlot(1).renderer, four[3]);
    m_Scene->RemoveEmptySlots();
    EXPECT_EQ(m_Scene->GetRendererCount(), 1u);
    EXPECT_EQ(four[3]->GetSceneHandle(), 0);
}

// Became-visible is reported once per appearance, however many cameras see
// the renderer; became-invisible at the end of the first frame it is unseen.
TEST_F(RendererSceneTest, VisibilityIsReportedOncePerAppearance)
{
    MeshRenderer& renderer = MakeRenderer();
    UpdateAllRenderers();
    SceneEvents().clear();
    int index = renderer.GetSceneHandle();
    CullingOutput seen;
    seen.lists[kRendererListDynamic].indices = &index;
    seen.lists[kRendererListDynamic].count = 1;
    const CullingOutput unseen;

    // Frame 1: two cameras see it.
    m_Scene->NotifyBecameVisible(seen);
    m_Scene->NotifyBecameVisible(seen);
    RendererScene::EndFrame();
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"event 0", "OnBecameVisible"}));
    SceneEvents().clear();
    // Frame 2: seen again, nothing new; frame 3: unseen, invisible at its end.
    m_Scene->NotifyBecameVisible(seen);
    RendererScene::EndFrame();
    EXPECT_TRUE(SceneEvents().empty());
    m_Scene->NotifyBecameVisible(unseen);
    EXPECT_TRUE(SceneEvents().empty());
    RendererScene::EndFrame();
    EXPECT_EQ(SceneEvents(), (std::vector<std::string>{"OnBecameInvisible", "event 1"}));
    SceneEvents().clear();
    RendererScene::EndFrame();
    EXPECT_TRUE(SceneEvents().empty());
}

// A renderer that asks to join while culling runs is queued and joins when
// the camera step ends (learning its handle); leaving before then cancels.
TEST_F(RendererSceneTest, AdditionsDuringCullingJoinAtTheEndOfTheCameraStep)
{
    MeshRenderer& late = MakeRenderer();
    MeshRenderer& cancelled = MakeRenderer();
    m_Scene->SetCulling(true);
    UpdateAllRenderers();
    EXPECT_FALSE(late.IsInScene());
    EXPECT_TRUE(m_Scene->IsPendingAddition(late));
    cancelled.SetEnabledFlag(false);
    EXPECT_FALSE(m_Scene->IsPendingAddition(cancelled));
    m_Scene->SetCulling(false);
    m_Scene->EndCameraRender();
    ASSERT_TRUE(late.IsInScene());
    EXPECT_EQ(SlotOf(late).renderer, &late);
    EXPECT_FALSE(cancelled.IsInScene());
    EXPECT_FALSE(m_Scene->IsPendingAddition(late));
}

namespace particlesync
{
struct CountingParticles : IParticleSystem
{
    int syncs = 0;
    void SyncJobs() override { ++syncs; }
};
} // namespace particlesync

// The frame's renderer update: the particle module finishes its jobs first
// when it is registered, then the queued renderers join.
TEST_F(RendererSceneTest, UpdateAllRenderersSyncsParticlesThenUpdatesTheQueue)
{
    MeshRenderer& renderer = MakeRenderer();
    particlesync::CountingParticles particles;
    UpdateAllRenderers();
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_EQ(particles.syncs, 0);
    SetIParticleSystem(&particles);
    renderer.SetEnabledFlag(false);
    renderer.SetEnabledFlag(true);
    UpdateAllRenderers();
    SetIParticleSystem(nullptr);
    EXPECT_EQ(particles.syncs, 1);
    EXPECT_TRUE(renderer.IsInScene());
}

namespace willrender
{
MeshRenderer* g_ToEnable = nullptr;
void EnableOther(Object*, int, MessageData&)
{
    // What a script's standalone render does from "OnWillRenderObject":
    // the renderer update runs while the camera culls.
    if (g_ToEnable != nullptr)
    {
        g_ToEnable->SetEnabledFlag(true);
        UpdateAllRenderers();
    }
}
} // namespace willrender

class WillRenderObjectTest : public RendererSceneTest
{
protected:
    void RegisterTestHandlers() override
    {
        RendererSceneTest::RegisterTestHandlers();
        RegisterMessageCallback(ClassID::MeshFilter, kOnWillRenderObject, &willrender::EnableOther, 0);
    }
};

// A renderer enabled from "OnWillRenderObject" during a camera's cull joins
// the scene when the camera step ends.
TEST_F(WillRenderObjectTest, RendererEnabledFromOnWillRenderObjectJoinsAtTheStepEnd)
{
    CreateJobScheduler(0);
    CreateRenderManager();
    Quarn::GameObject& cameraObject = MakeObject("Camera");
    Camera& camera = Get<Camera>(cameraObject);
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    cameraObject.QueryComponent<Transform>()->SetPosition(Vector3f(0.5f, 0.5f, -10.0f));

    MeshRenderer& watched = MakeRenderer(MakeMeshWithSubMeshes(1));
    MeshRenderer& other = MakeRenderer(MakeMeshWithSubMeshes(1));
    other.SetEnabledFlag(false);
    UpdateAllRenderers();
    m_Scene->GetSlot(watched.GetSceneHandle()).wantsWillRenderObject = 1;
    willrender::g_ToEnable = &other;
    {
        CullResults results;
        camera.Cull(results);
        EXPECT_TRUE(results.isCulled);
        ASSERT_EQ(results.willRenderObjects.size(), 1u);
        EXPECT_FALSE(other.IsInScene());
        EXPECT_TRUE(m_Scene->IsPendingAddition(other));
    }
    willrender::g_ToEnable = nullptr;
    m_Scene->EndCameraRender();
    EXPECT_TRUE(other.IsInScene());
    DestroyRenderManager();
    DestroyJobScheduler();
}

// Changes only mark the entry; its bounds are recomputed once, when the
// scene refreshes its queued entries.
TEST_F(RendererSceneTest, WorldBoundsAreRefreshedLazilyAndQueuedOnce)
{
    Mesh* mesh = MakeMeshWithSubMeshes(1);
    MeshRenderer& renderer = MakeRenderer(mesh);
    Renderer::UpdateAllPendingRenderers();
    ASSERT_TRUE(renderer.IsInScene());
    const size_t dirtyBefore = m_Scene->GetDirtyCount();
    Transform* transform = renderer.GetGameObjectPtr()->GetTransformPtr();
    transform->SetPosition(Vector3f(10, 0, 0));
    transform->SetPosition(Vector3f(20, 0, 0));
    renderer.MarkSceneDataDirty();
    EXPECT_EQ(m_Scene->GetDirtyCount(), dirtyBefore + 1);
    EXPECT_EQ(SlotOf(renderer).boundsDirty, 1);
    EXPECT_TRUE(renderer.IsTransformDirty());
    ExpectBox(BoundsOf(renderer), Vector3f(0, 0, 0), Vector3f(1, 1, 2));

    RendererScene::ProcessPendingUpdates();
    EXPECT_EQ(m_Scene->GetDirtyCount(), 0u);
    EXPECT_EQ(SlotOf(renderer).boundsDirty, 0);
    EXPECT_FALSE(renderer.IsTransformDirty());
    ExpectBox(BoundsOf(renderer), Vector3f(20, 0, 0), Vector3f(21, 1, 2));

    // A deleted mesh leaves the renderer registered with its old bounds; it
    // draws nothing.
    Destroy(mesh);
    EXPECT_TRUE(renderer.IsInScene());
    EXPECT_EQ(m_Scene->GetDirtyCount(), 0u);
    ExpectBox(BoundsOf(renderer), Vector3f(20, 0, 0), Vector3f(21, 1, 2));
    ScopedRecordingDevice device;
    renderer.Render(0, ChannelAssigns());
    EXPECT_TRUE(device->draws.empty());
}

// Render applies the renderer's own properties, then draws the slot's
// sub-mesh with the additional vertex streams; a subset index past the
// sub-meshes draws the last one.
TEST_F(RendererSceneTest, MeshRendererDrawsItsSubMeshWithItsPropertiesAndStreams)
{
    ScopedRecordingDevice device;
    device->recordBuffers = true;
    Mesh* mesh = MakeMeshWithSubMeshes(3);
    Mesh* streams = Make<Mesh>();
    streams->SetVertices(std::vector<Vector3f>(9, Vector3f(0, 0, 0)).data(), 9);
    streams->SetUv(1, std::vector<float>(18, 0.5f).data(), 9);
    // The additional mesh's streams are bound as they were last uploaded.
    MeshDrawBuffers uploaded;
    ASSERT_TRUE(streams->GetDrawBuffers(uploaded, 1u << kShaderChannelVertex, nullptr));
    MeshRenderer& renderer = MakeRenderer(mesh);
    renderer.SetAdditionalVertexStreams(PPtr<Mesh>(streams));
    MaterialPropertyBlock& properties = renderer.GetOrCreateCustomProperties();
    EXPECT_EQ(&renderer.GetOrCreateCustomProperties(), &properties);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);

    const std::vector<std::pair<int, int>> subsets = {{1, 1}, {9, 2}, {-4, 0}};
    for (const auto& [subset, drawn] : subsets)
    {
        device->draws.clear();
        device->appliedProperties.clear();
        renderer.Render(subset, channels);
        ASSERT_EQ(device->draws.size(), 1u) << subset;
        ASSERT_EQ(device->appliedProperties.size(), 1u);
        EXPECT_EQ(device->appliedProperties[0], std::make_pair(static_cast<const MaterialPropertyBlock*>(&properties), size_t(0)));
        const DrawBuffersRange expected = mesh->GetSubMesh(drawn, false);
        EXPECT_EQ(device->draws[0].ranges[0].firstIndexByte, expected.firstIndexByte) << subset;
        EXPECT_EQ(device->draws[0].ranges[0].vertexCount, expected.vertexCount);
        EXPECT_EQ(device->draws[0].streams.size(), 2u) << "the additional mesh's stream follows the mesh's";
    }
    EXPECT_TRUE(renderer.CanDynamicBatch());
    EXPECT_EQ(renderer.GetMeshBatchID(), mesh->GetInternalMeshID());
    EXPECT_EQ(renderer.GetStaticBatchIndex(), 0);
    renderer.SetSubsetIndex(0, 2);
    EXPECT_EQ(renderer.GetStaticBatchIndex(), mesh->GetInstanceID());
    // The meshes' device buffers go before the device.
    Destroy(mesh);
    Destroy(streams);
    DestroyMeshVertexFormatManager();
}

// One-frame renderers: made in the pool, fixed matrix and bounds, drawn
// from their own sub-mesh, and destroyed when their list is cleared.
TEST_F(RendererSceneTest, OneFrameRenderers)
{
    ScopedRecordingDevice device;
    device->recordBuffers = true;
    Mesh* mesh = MakeMeshWithSubMeshes(3);
    MemoryPool* pool = MeshIntermediateRendererWithDistanceSortingOrder::GetPool();
    ASSERT_NE(pool, nullptr);
    // The camera's own list takes them.
    Camera* camera = Produce<Camera>();
    IntermediateRenderers& list = camera->GetIntermediateRenderers();
    Matrix4x4f matrix;
    matrix.SetTranslate(Vector3f(5, 0, 0));
    const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));

    // Sub-mesh index = count draws sub-mesh 0; layer 40 gives layer 0.
    MeshIntermediateRendererWithDistanceSortingOrder* first =
        AddMeshIntermediateRenderer(matrix, mesh, -2, local, PPtr<Quarn::Material>(7), 40, 0, false, 3, camera);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSubsetIndex(1), 0);
    EXPECT_EQ(first->GetLayer(), 0);
    EXPECT_EQ(first->GetLayerMask(), 1u);
    EXPECT_EQ(first->GetCustomSortingOrder(), 0xFFFEu);
    EXPECT_EQ(first->GetMaterial(3).GetInstanceID(), 7);
    EXPECT_EQ(first->GetRendererType(), kRendererOneFrameMesh);
    EXPECT_TRUE(first->IsVisibleInScene());
    EXPECT_FALSE(first->IsTransformDirty());
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(m_Scene->GetIntermediateRenderers().size(), 0u);
    ExpectBox(list.GetBounds()[0], Vector3f(4, -1, -1), Vector3f(6, 1, 1));

    // Draws its own sub-mesh whatever the loop passes, with its properties.
    {
        first->UseOwnProperties();
        ChannelAssigns channels;
        channels.Bind(kShaderChannelVertex, 0);
        first->Render(2, channels);
        ASSERT_EQ(device->draws.size(), 1u);
        EXPECT_EQ(device->appliedProperties.size(), 1u);
        EXPECT_EQ(device->draws[0].ranges[0].firstIndexByte, mesh->GetSubMesh(0, false).firstIndexByte);
        // A deleted mesh: nothing drawn, nothing to batch.
        first->OnMeshDeleted();
        device->draws.clear();
        first->Render(0, channels);
        EXPECT_TRUE(device->draws.empty());
        EXPECT_FALSE(first->CanDynamicBatch());
    }

    // Clearing 5 from index 3 destroys the last two; their blocks go back
    // to the pool and are handed out again.
    std::vector<void*> blocks;
    for (int i = 0; i < 4; ++i)
        blocks.push_back(AddMeshIntermediateRenderer(matrix, mesh, 0, local, PPtr<Quarn::Material>(), 1, 1, true, 1, camera));
    ASSERT_EQ(list.size(), 5u);
    list.Clear(3);
    EXPECT_EQ(list.size(), 3u);
    void* reused = AddMeshIntermediateRenderer(matrix, mesh, 0, local, PPtr<Quarn::Material>(), 1, 1, true, 1, camera);
    EXPECT_TRUE(reused == blocks[2] || reused == blocks[3]);
    list.Clear(0);
    EXPECT_EQ(list.size(), 0u);

    // Without a camera the renderer goes to the scene's list, cleared at the
    // end of the frame.
    const size_t sceneCount = m_Scene->GetIntermediateRenderers().size();
    AddMeshIntermediateRenderer(matrix, nullptr, 0, local, PPtr<Quarn::Material>(), 1, 1, true, 0, nullptr);
    EXPECT_EQ(m_Scene->GetIntermediateRenderers().size(), sceneCount + 1);
    RendererScene::EndFrame();
    EXPECT_EQ(m_Scene->GetIntermediateRenderers().size(), 0u);
    // The camera's renderers go with the camera.
    AddMeshIntermediateRenderer(matrix, mesh, 0, local, PPtr<Quarn::Material>(), 1, 1, true, 1, camera);
    Destroy(camera);
    Destroy(mesh);
    DestroyMeshVertexFormatManager();
}

// Transform types of a fixed matrix, with the 1e-5 tolerance.
TEST(IntermediateRendererTransformType, ToleranceOfTheScale)
{
    const std::vector<std::tuple<Vector3f, int>> cases = {
        {Vector3f(1, 1, 1), 0},
        {Vector3f(1.000005f, 0.999995f, 1), 0},
        {Vector3f(2, 2, 2), 1},
        {Vector3f(2, 2.00001f, 2), 1},
        {Vector3f(2, 2.0001f, 2), 2},
        {Vector3f(1, 0, 1), 2},
    };
    for (const auto& [scale, type] : cases)
    {
        Matrix4x4f matrix;
        matrix.SetScale(scale);
        EXPECT_EQ(ComputeTransformTypeOfMatrix(matrix, 1e-5f), type) << scale.x << " " << scale.y;
    }
}
} // namespace
