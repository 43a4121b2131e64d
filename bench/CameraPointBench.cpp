// World-to-viewport and viewport-to-world conversion of a perspective camera,
// against the bare matrix multiply of a point by the camera's world-to-clip
// matrix in the same run.
#include "BenchEngine.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "scene/GameObjectUtility.h"
#include "scene/Transform.h"
#include <benchmark/benchmark.h>
#include <vector>

namespace
{
// Built on the first call and shared by the three benchmarks. Each calls it before its timed loop,
// so the engine start is never measured.
Camera* MainCamera()
{
    static Camera* camera = nullptr;
    if (camera != nullptr)
        return camera;
    StartBenchEngine();
    // The render manager must exist before the next line fetches it to set the window size, here
    // an aspect of 1136 / 640 = 1.775.
    CreateRenderManager();
    GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 1136.0f, 640.0f));
    // The null ends the variable-length list of component names.
    Quarn::GameObject& view = CreateGameObjectWithComponents("Main Camera", "Transform", "Camera", nullptr);
    view.QueryComponent<Transform>()->SetPosition(Vector3f(30.0f, 8.0f, -20.0f));
    view.Activate();
    camera = static_cast<Camera*>(view.QueryComponentByClass(ClassID::Camera));
    camera->SetOrthographic(false);
    camera->SetFov(60.0f);
    return camera;
}

// Point 100, for example, is (36, -1, 1). The count must stay 256, because the loops wrap their
// index with a mask of 255.
std::vector<Vector3f> Points()
{
    std::vector<Vector3f> points;
    for (int i = 0; i < 256; ++i)
        points.emplace_back(float(i % 64), float(i % 7) - 3.0f, float(i % 3));
    return points;
}

void BM_CameraWorldToViewportPoint(benchmark::State& state)
{
    Camera* camera = MainCamera();
    const std::vector<Vector3f> points = Points();
    size_t i = 0;
    for (auto _ : state)
    {
        // Keeps the otherwise unused result alive, so the call cannot be optimised away.
        benchmark::DoNotOptimize(camera->WorldToViewportPoint(points[i]));
        i = (i + 1) & 255;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CameraWorldToViewportPoint);

void BM_CameraViewportToWorldPoint(benchmark::State& state)
{
    Camera* camera = MainCamera();
    std::vector<Vector3f> points = Points();
    // Remaps the world points to viewport coordinates before timing: x and y fall in 0 to below 1
    // and z in 5 to 7. Point 100 becomes (0.5625, 0.286, 6).
    for (Vector3f& p : points)
        p = Vector3f(p.x / 64.0f, (p.y + 3.0f) / 7.0f, 5.0f + p.z);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(camera->ViewportToWorldPoint(points[i]));
        i = (i + 1) & 255;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_CameraViewportToWorldPoint);

// The projection alone: the point by the world-to-clip matrix, divided by w.
void BM_BareWorldToClipMultiply(benchmark::State& state)
{
    // Fetched once outside the loop, so getting the matrix from the camera is not part of the
    // baseline's time.
    const Matrix4x4f worldToClip = MainCamera()->GetWorldToClipMatrix();
    const std::vector<Vector3f> points = Points();
    size_t i = 0;
    for (auto _ : state)
    {
        const Vector3f& p = points[i];
        const Vector4f clip = worldToClip.MultiplyVector4(Vector4f(p.x, p.y, p.z, 1.0f));
        // Stops at the divided clip coordinates, with no mapping to the viewport's 0 to 1 range.
        benchmark::DoNotOptimize(Vector3f(clip.x / clip.w, clip.y / clip.w, clip.z / clip.w));
        i = (i + 1) & 255;
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_BareWorldToClipMultiply);
} // namespace

BENCHMARK_MAIN();
