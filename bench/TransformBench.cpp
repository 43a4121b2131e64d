// World-position queries and SetLocalPosition on a 10,000-transform hierarchy,
// flat (every transform a child of one root) and 8 deep (1,250 chains of 8),
// next to a plain loop that multiplies the same local matrices along the same
// parent chains. Compare items_per_second (transforms per second).
// WorldPositionsAll times both in one run: the world positions of all 10,000
// transforms through GetPosition, then the plain loop over the same chains;
// vs_plain is the plain loop's time over GetPosition's (above 1: faster).
#include "core/log/LogOutput.h"
#include "core/math/Matrix4x4.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "shell/player/RegisterAllClasses.h"
#include "bench/BenchEngine.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdarg>
#include <vector>

namespace
{
const int kTransformCount = 10000;
const int kDepth = 8;

// One built tree in two forms. In the flat case locals and parents have one entry more than
// transforms: the shared root, at index 0.
struct Hierarchy
{
    std::vector<Transform*> transforms;
    // The same data as plain arrays: local matrices and parent indices (-1 for a root).
    std::vector<Matrix4x4f> locals;
    // Values are indices into locals and parents themselves, not into transforms, which leaves out
    // the flat root.
    std::vector<int> parents;
};

void StartEngine()
{
    StartBenchEngine();
}

// Makes an active game object with one transform whose local values depend only on index, so each
// run builds the same data.
Transform* MakeTransform(Transform* parent, int index)
{
    Quarn::GameObject* go = static_cast<Quarn::GameObject*>(
        ProduceObject(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    Transform* transform =
        static_cast<Transform*>(ProduceObject(ClassID::Transform, 0, kMemBaseObject, kCreateObjectDefault));
    transform->ResetToDefaults();
    go->AttachComponent(*transform);
    // The parent is set before the local values, so these end up as given below whatever
    // reparenting does to them.
    if (parent != nullptr)
        transform->SetParent(parent);
    // f runs from 0 to 0.96 and repeats every 97 transforms; every fifth index gets a scale of
    // 1.2. The quaternion is normalized because its raw components do not have unit length.
    const float f = float(index % 97) * 0.01f;
    transform->SetLocalPositionRotationScale(Vector3f(f, 1.0f - f, 0.5f), Normalize(Quaternionf(f, 0.2f, -f, 1.0f)),
                                             index % 5 == 0 ? Vector3f(1.2f, 1.2f, 1.2f) : Vector3f(1, 1, 1));
    go->Activate();
    return transform;
}

Hierarchy BuildHierarchy(int depth)
{
    StartEngine();
    Hierarchy h;
    // Only the flat tree has this extra root. It takes index 0, and the counted transforms take 1
    // to 10000.
    Transform* root = depth == 1 ? MakeTransform(nullptr, 0) : nullptr;
    Transform* chainParent = nullptr;
    for (int i = 0; i < kTransformCount; ++i)
    {
        // With depth 8, i = 0 starts a chain, 1 to 7 each hang under the transform made just
        // before, and i = 8 starts the next chain.
        Transform* parent = depth == 1 ? root : (i % depth == 0 ? nullptr : chainParent);
        Transform* t = MakeTransform(parent, i + 1);
        chainParent = t;
        h.transforms.push_back(t);
    }
    // The root goes in front so that the parent search below can find it; h.transforms stays at
    // exactly kTransformCount entries.
    std::vector<Transform*> all = h.transforms;
    if (root != nullptr)
        all.insert(all.begin(), root);
    for (Transform* t : all)
    {
        Matrix4x4f m;
        // Read back from the transform, so the plain loop multiplies the values the engine holds.
        m.SetTRS(t->GetLocalPosition(), t->GetLocalRotation(), t->GetLocalScale());
        h.locals.push_back(m);
        int parentIndex = -1;
        // A transform without a parent skips the search and keeps -1. Flat children match at index
        // 0 at once; in the deep tree the scan runs up to the transform's predecessor, a quadratic
        // cost paid once during setup.
        for (size_t j = 0; j < all.size() && t->GetParent() != nullptr; ++j)
            if (all[j] == t->GetParent())
            {
                parentIndex = int(j);
                break;
            }
        h.parents.push_back(parentIndex);
    }
    return h;
}

// Built on first use and then shared by the benchmarks of this process, so changes made by one of
// them are seen by those that run later.
Hierarchy& Flat()
{
    static Hierarchy h = BuildHierarchy(1);
    return h;
}

Hierarchy& Deep()
{
    static Hierarchy h = BuildHierarchy(kDepth);
    return h;
}

Hierarchy& Pick(int which)
{
    return which == 0 ? Flat() : Deep();
}

void BM_GetPosition(benchmark::State& state)
{
    Hierarchy& h = Pick(int(state.range(0)));
    for (auto _ : state)
    {
        for (Transform* t : h.transforms)
        {
            Vector3f p = t->GetPosition();
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransformCount);
}

void BM_LocalToWorldMatrixCached(benchmark::State& state)
{
    Hierarchy& h = Pick(int(state.range(0)));
    for (auto _ : state)
    {
        for (Transform* t : h.transforms)
        {
            Matrix4x4f m;
            t->ComputeLocalToWorldMatrix(m);
            benchmark::DoNotOptimize(m);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransformCount);
}

// Every transform moved, then its world position read: each move invalidates
// and announces down the subtree.
void BM_SetLocalPosition(benchmark::State& state)
{
    Hierarchy& h = Pick(int(state.range(0)));
    float offset = 0.0f;
    for (auto _ : state)
    {
        // z alternates between 0.75 and 0.5, so within a run each pass writes a value different
        // from the pass before.
        offset = offset == 0.0f ? 0.25f : 0.0f;
        for (Transform* t : h.transforms)
        {
            Vector3f p = t->GetLocalPosition();
            p.z = 0.5f + offset;
            t->SetLocalPosition(p);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransformCount);
}

// Baseline: the world matrix of every transform by multiplying its chain's
// local matrices (parent first), then its position taken from the result.
void BM_PlainMatrixChain(benchmark::State& state)
{
    Hierarchy& h = Pick(int(state.range(0)));
    // Skips the flat root: 10001 - 10000 = 1 there, 0 in the deep tree. Both loops then cover the
    // same 10000 transforms.
    const size_t first = h.locals.size() - kTransformCount;
    for (auto _ : state)
    {
        for (size_t i = first; i < h.locals.size(); ++i)
        {
            Matrix4x4f world = h.locals[i];
            // Climbs to the root, putting each parent's matrix on the left. A flat child needs one
            // multiplication; in a chain of 8 the last transform needs seven, and the average is
            // 3.5.
            for (int parent = h.parents[i]; parent >= 0; parent = h.parents[parent])
            {
                Matrix4x4f product;
                MultiplyMatrices3x4(h.locals[parent], world, product);
                world = product;
            }
            Vector3f p = world.GetPosition();
            benchmark::DoNotOptimize(p);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransformCount);
}
double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Each iteration runs both loops, so the framework's own time and items_per_second cover the two
// together. The separate figures come from the clock readings and are reported as counters.
void BM_WorldPositionsAll(benchmark::State& state)
{
    Hierarchy& h = Pick(int(state.range(0)));
    const size_t first = h.locals.size() - kTransformCount;
    double engineSeconds = 0, plainSeconds = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        for (Transform* t : h.transforms)
        {
            Vector3f p = t->GetPosition();
            benchmark::DoNotOptimize(p);
        }
        // One reading ends the engine's part and starts the plain part, so no time falls between
        // them.
        const auto t1 = std::chrono::steady_clock::now();
        for (size_t i = first; i < h.locals.size(); ++i)
        {
            Matrix4x4f world = h.locals[i];
            for (int parent = h.parents[i]; parent >= 0; parent = h.parents[parent])
            {
                Matrix4x4f product;
                MultiplyMatrices3x4(h.locals[parent], world, product);
                world = product;
            }
            Vector3f p = world.GetPosition();
            benchmark::DoNotOptimize(p);
        }
        engineSeconds += Seconds(t1 - t0);
        plainSeconds += Seconds(std::chrono::steady_clock::now() - t1);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kTransformCount);
    // Counters are nanoseconds per transform: 0.02 s over 100 iterations is 0.02 * 1e9 / 1000000 =
    // 20. The checks for zero avoid a division by zero.
    const double n = double(state.iterations()) * kTransformCount;
    state.counters["engine_ns"] = benchmark::Counter(n > 0 ? engineSeconds * 1e9 / n : 0);
    state.counters["plain_ns"] = benchmark::Counter(n > 0 ? plainSeconds * 1e9 / n : 0);
    state.counters["vs_plain"] = benchmark::Counter(engineSeconds > 0 ? plainSeconds / engineSeconds : 0);
}
} // namespace

BENCHMARK(BM_WorldPositionsAll)->Arg(0)->Arg(1);
// Argument 0: flat; 1: 8 deep.
BENCHMARK(BM_PlainMatrixChain)->Arg(0)->Arg(1);
BENCHMARK(BM_GetPosition)->Arg(0)->Arg(1);
BENCHMARK(BM_LocalToWorldMatrixCached)->Arg(0)->Arg(1);
// Registered last because it changes the shared transforms: z may stay at 0.75 while the matrices
// in locals keep 0.5, and a comparison run afterwards would use different positions on each side.
BENCHMARK(BM_SetLocalPosition)->Arg(0)->Arg(1);
BENCHMARK_MAIN();
