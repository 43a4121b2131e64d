// Stereo rendering through a stereo device installed by the test: whether a
// camera renders in stereo, which eyes it renders, the one-frame renderers
// kept between eyes, and the camera restored afterwards.
#include "RenderLoopSupport.h"
#include "core/utility/ModuleInterfaces.h"
#include "render/mesh/IntermediateRenderer.h"

namespace
{
using namespace renderlooptest;

// Writes the calls it receives into a list, so a test can compare the whole sequence of a stereo
// frame with one expected list.
class TestStereoDevice : public IStereoDevice
{
public:
    void SetPaused(bool) override {}
    bool GetStereoEnabled() override { return enabled; }
    void BeginCamera(Camera&) override { calls.push_back("begin"); }
    void GetCullingMatrices(Camera&, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        calls.push_back("cull");
        view.SetTranslate(Vector3f(0, 0, -1));
        projection.SetOrtho(-1, 1, -1, 1, 0.1f, 100);
    }
    void SetEye(Camera& camera, int eye) override
    {
        // The viewport is changed on purpose: eye 0 gets the left half and eye 1 starts at x =
        // 0.5. The test can then see whether the camera gets its own rectangle back.
        calls.push_back("eye " + std::to_string(eye));
        // An eye may draw into part of the target.
        camera.SetNormalizedViewportRect(Rectf(0.5f * float(eye), 0, 0.5f, 1));
    }
    void GetEyeMatrices(Camera&, int eye, Matrix4x4f& view, Matrix4x4f& projection) override
    {
        view.SetTranslate(Vector3f(eye == 0 ? 0.03f : -0.03f, 0, 0));
        projection.SetPerspective(60, 1, 0.3f, 1000);
    }
    void EndEye(Camera& camera, int eye) override
    {
        // The number of one-frame renderers is read at the moment the eye ends, which shows
        // whether they are still kept for another eye.
        calls.push_back("end " + std::to_string(eye) + " one-frame " +
                        std::to_string(camera.GetIntermediateRenderers().size()));
    }
    void EndEyes(int value) override { calls.push_back("end eyes " + std::to_string(value)); }
    void FinishCamera(Camera&) override { calls.push_back("finish"); }

    bool enabled = true;
    std::vector<std::string> calls;
};

class StereoTest : public RenderLoopTest
{
protected:
    void TearDown() override
    {
        SetStereoDeviceInterface(nullptr);
        RenderLoopTest::TearDown();
    }
};

TEST_F(StereoTest, TheCameraFollowsTheStereoDevice)
{
    Camera& camera = MakeCamera();
    EXPECT_FALSE(camera.GetStereoEnabled());
    TestStereoDevice stereo;
    SetStereoDeviceInterface(&stereo);
    EXPECT_TRUE(camera.GetStereoEnabled());
    // The device is asked again on each query, so turning it off takes effect without installing
    // it anew.
    stereo.enabled = false;
    EXPECT_FALSE(camera.GetStereoEnabled());
}

TEST_F(StereoTest, EyesByTargetAndMirrorModeWithTheCameraRestored)
{
    Camera& camera = MakeCamera();
    GetRenderManager().SetCurrentCamera(&camera);
    const Rectf viewport(0.1f, 0.2f, 0.5f, 0.6f);
    camera.SetNormalizedViewportRect(viewport);
    // These values are taken before the first stereo frame and compared after every case, so a
    // change left behind by one case also fails the later ones.
    const float aspect = camera.GetAspect();
    const Matrix4x4f worldToCamera = camera.GetWorldToCameraMatrix();
    const Matrix4x4f projection = camera.GetProjectionMatrix();
    TestStereoDevice stereo;
    SetStereoDeviceInterface(&stereo);

    struct Case
    {
        // Value 1 renders eye 0, 2 renders eye 1 and 3 renders both.
        int targetEye;
        bool mirror;
        std::vector<std::string> calls;
    };
    // The one-frame count is 1 only when another eye follows, as after eye 0 in the first case.
    // Mirror mode cuts target 3 down to eye 0, so that eye is also the last one and the count is
    // already 0.
    const Case cases[] = {
        {3, false, {"begin", "cull", "eye 0", "end 0 one-frame 1", "eye 1", "end 1 one-frame 0", "end eyes 0", "finish"}},
        {2, false, {"begin", "cull", "eye 1", "end 1 one-frame 0", "end eyes 0", "finish"}},
        {1, false, {"begin", "cull", "eye 0", "end 0 one-frame 0", "end eyes 0", "finish"}},
        {3, true, {"begin", "cull", "eye 0", "end 0 one-frame 0", "end eyes 0", "finish"}},
    };
    for (const Case& c : cases)
    {
        camera.SetTargetEye(c.targetEye);
        camera.SetStereoMirrorMode(c.mirror);
        stereo.calls.clear();
        const AABB local(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        Matrix4x4f at;
        at.SetTranslate(Vector3f(0, 0, 5));
        // A new one-frame renderer is added for each case, because the render before it has
        // emptied the list.
        ASSERT_NE(AddMeshIntermediateRenderer(at, nullptr, 0, local, PPtr<Quarn::Material>(), 0, 0, false, 0, &camera),
                  nullptr);
        camera.RenderStereo(0);
        EXPECT_EQ(stereo.calls, c.calls) << c.targetEye << c.mirror;
        EXPECT_EQ(camera.GetIntermediateRenderers().size(), 0u);
        EXPECT_FALSE(camera.IsRenderingStereo());
        EXPECT_EQ(camera.GetNormalizedViewportRect().x, viewport.x);
        EXPECT_EQ(camera.GetNormalizedViewportRect().width, viewport.width);
        EXPECT_EQ(camera.GetAspect(), aspect);
        // Equal matrices alone would not show this: the eye projection must not stay behind as an
        // explicit one, or the camera would stop deriving its projection from its own settings.
        EXPECT_TRUE(camera.IsProjectionImplicit());
        for (int i = 0; i < 16; ++i)
        {
            EXPECT_EQ(camera.GetWorldToCameraMatrix()[i], worldToCamera[i]) << i;
            EXPECT_EQ(camera.GetProjectionMatrix()[i], projection[i]) << i;
        }
    }
}
} // namespace
