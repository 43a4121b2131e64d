// The forward render loop over 5,000 render objects on the recording device
// (no GL work): DoRenderLoop builds the render objects of 5,000 visible
// nodes, expands them into pass entries, sorts them in the opaque order and
// draws them (pass set-ups, per-object parameters, the renderers' draw
// calls, which do nothing), against std::sort of 5,000 64-bit pass entries
// in the same run, and the opaque-order sort of those entries alone. Compare
// items_per_second (objects, or entries, per second).
#include "bench/BenchEngine.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/camera/Camera.h"
#include "render/camera/CullResults.h"
#include "render/camera/ForwardRenderLoop.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/mesh/BaseRenderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/Shader.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/ShaderTags.h"
#include "scene/GameObjectUtility.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <benchmark/benchmark.h>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
// Runs the forward loop over a scene that is put together by hand, then sorts the same kind of
// entries alone to show what share sorting has. Fixture sets up the engine, a recording device, a
// camera, a shader and the visible nodes, and renders once to obtain the render objects. The sort
// benchmarks use a copy of those objects and a shuffled list of entries that index into it. All
// three benchmarks share one Fixture, so they must leave its entries and objects unchanged.
const int kObjectCount = 5000;
const int kMaterialCount = 8;

class BenchRenderer : public BaseRenderer
{
public:
    // The fields are filled by hand because UpdateTransformInfo does nothing here. They are equal
    // for all renderers, so the sorting key cannot decide the order between two of them.
    BenchRenderer() : BaseRenderer(kRendererMesh)
    {
        m_WorldMatrix.SetIdentity();
        m_TransformType = 0;
        m_LightmapIndex = 0xFFFF;
        m_LightmapIndexDynamic = 0xFFFF;
        m_CastShadows = 1;
        m_ReceiveShadows = true;
        m_ReflectionProbeUsage = 0;
        m_SortingKey = 0x80008000u;
        m_LightProbeUsage = 0;
        m_LightProbeCellIndex = -1;
    }
    void Render(int, const ChannelAssigns&) override {}
    int GetLayer() const override { return 0; }
    // One material with a single-pass shader keeps the work at one forward base pass per object.
    int GetMaterialCount() const override { return 1; }
    PPtr<Quarn::Material> GetMaterial(int) const override { return material; }
    void UpdateTransformInfo() override {}
    PPtr<Quarn::Material> material;
};

struct Fixture
{
    RecordingGfxDevice* device = nullptr;
    Camera* camera = nullptr;
    std::vector<std::unique_ptr<BenchRenderer>> renderers;
    CullResults results;
    std::vector<ForwardPassEntry> entries;
    std::vector<RenderObject> objects;

    // The order counts: the device and its capabilities are in place before the classes are
    // initialised, and the classes before the camera, shader and materials are created.
    Fixture()
    {
        StartBenchEngine();
        device = RecordingGfxDevice::Create(kGfxRendererOpenGLES3x);
        // Lets the device report programs as supported, so the placeholder sources "v" and "f" in
        // the shader text need no real compiler.
        device->programCreation = RecordingGfxDevice::kCreateSupported;
        SetGfxDevice(device);
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasFixedFunction = false;
        caps.gles.platformTagCount = 1;
        // Must match the SubProgram name in the shader text below, including the trailing space.
        caps.gles.platformTags[0] = "gles ";
        RunClassInitializers();
        RunClassPostInitializers();
        CreateRenderManager();

        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("Bench Camera", "Transform", "Camera", nullptr);
        // Components are in the order of the names passed above, so index 0 is the Transform and
        // index 1 the Camera.
        camera = static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));

        Shader* shader = static_cast<Shader*>(ProduceObject(Shader::kClassID, 0, kMemShader, kCreateObjectDefault));
        const std::string programs =
            R"(Program "vp" { SubProgram "gles " { "v" } } Program "fp" { SubProgram "gles " { "f" } })";
        // The LightMode tag makes this the forward base pass, the same pass the entries for the
        // sort baselines are made with.
        shader->SetScriptText("Shader \"Bench/Forward\" { SubShader { Pass { Tags { \"LightMode\"=\"ForwardBase\" } " +
                              programs + " } } }");
        std::vector<Quarn::Material*> materials;
        // The materials share one shader, so objects can differ by material but not by shader.
        for (int i = 0; i < kMaterialCount; ++i)
            materials.push_back(Quarn::Material::CreateMaterial(shader, 0));

        // The fixed seed gives the same materials, boxes and shuffle on every run of the same
        // build, which keeps runs comparable.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> spread(-20.0f, 20.0f), depth(1.0f, 200.0f);
        for (int i = 0; i < kObjectCount; ++i)
        {
            renderers.push_back(std::make_unique<BenchRenderer>());
            BenchRenderer& renderer = *renderers.back();
            renderer.material = PPtr<Quarn::Material>(materials[size_t(random() % kMaterialCount)]->GetInstanceID());
            RenderNode node;
            node.worldMatrix.SetIdentity();
            node.worldAABB = AABB(Vector3f(spread(random), spread(random), depth(random)), Vector3f(0.5f, 0.5f, 0.5f));
            node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
            // The node keeps a plain pointer. It stays valid while the vector grows, because the
            // vector holds unique_ptrs and the renderers themselves do not move.
            node.renderer = &renderer;
            results.nodes.push_back(node);
        }
        // No culling job ran; the nodes were added directly, so the results are marked as culled
        // by hand.
        results.isCulled = true;
        GetRenderManager().SetCurrentCamera(camera);

        // One render: the objects and their entries for the sort baselines.
        DoRenderLoop(camera->GetRenderLoop(), Camera::kRenderPathForward, results, nullptr, true);
        const RenderObjectList& built = camera->GetRenderLoop().GetOpaqueObjects();
        // This refers to the render loop's own list, which belongs to the camera and is built by
        // rendering. The copy on the next line keeps the sort baselines independent of later
        // renders.
        objects.assign(built.begin(), built.end());
        // Entry i refers to objects[i], so the two lists must stay in step; shuffling the entries
        // is harmless because the index travels inside the entry.
        for (int i = 0; i < int(objects.size()); ++i)
            entries.push_back(MakeForwardPassEntry(i, 0, kPassForwardBase, true, false));
        // The entries were made in ascending index order, and sorting an ordered list would not
        // show the usual cost.
        std::shuffle(entries.begin(), entries.end(), random);
        // Drops what the set-up render recorded, so the first measured iteration starts with empty
        // lists.
        device->calls.clear();
        device->appliedProperties.clear();
    }
};

Fixture& GetFixture()
{
    static Fixture* fixture = new Fixture();
    return *fixture;
}

void BM_ForwardLoopBuildSortDraw(benchmark::State& state)
{
    Fixture& f = GetFixture();
    for (auto _ : state)
    {
        DoRenderLoop(f.camera->GetRenderLoop(), Camera::kRenderPathForward, f.results, nullptr, true);
        // The recording device appends to these lists on every render. Emptying them stops them
        // from growing with the iteration count, and pausing keeps that housekeeping out of the
        // measured time.
        state.PauseTiming();
        f.device->calls.clear();
        f.device->appliedProperties.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ForwardLoopBuildSortDraw)->Unit(benchmark::kMicrosecond);

void BM_StdSortOfPassEntries(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<uint64_t> work;
    for (auto _ : state)
    {
        // Starts again from the shuffled entries; without this, the second iteration would sort a
        // sorted list. The copy is timed, but equally in both sort benchmarks.
        work.assign(f.entries.begin(), f.entries.end());
        // Compares the packed 64-bit values as plain integers and never looks at an object, which
        // makes it the lower reference for the sort below.
        std::sort(work.begin(), work.end());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.entries.size()));
}
BENCHMARK(BM_StdSortOfPassEntries)->Unit(benchmark::kMicrosecond);

void BM_OpaqueOrderSortOfPassEntries(benchmark::State& state)
{
    Fixture& f = GetFixture();
    std::vector<uint64_t> work;
    // The comparator reads the objects through this pointer, using the index packed in an entry,
    // so it must be given the list the entries were made for.
    const ForwardOpaqueLess less{f.objects.data(), true};
    for (auto _ : state)
    {
        work.assign(f.entries.begin(), f.entries.end());
        std::sort(work.begin(), work.end(), less);
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(f.entries.size()));
}
BENCHMARK(BM_OpaqueOrderSortOfPassEntries)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
