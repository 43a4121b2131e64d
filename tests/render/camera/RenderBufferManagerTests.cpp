// The pool of temporary render textures: naming, reuse by description, sizes
// relative to the current camera, refusals, ageing and clean-up.
#include "TargetDevice.h"
#include "CameraTestSupport.h"
#include "core/math/ColorSpace.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/camera/ShadowMapCache.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/LogCapture.h"
#include <memory>

namespace
{
int LinearColorSpace() { return 1; }

class RenderBufferManagerTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        StartCameraClasses();
        CreateRenderBufferManager();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        GetRenderBufferManager().Cleanup();
        DestroyRenderBufferManager();
        for (Quarn::GameObject* gameObject : m_GameObjects)
            DestroyObjectWithChecks(gameObject, true);
        DestroyRenderManager();
        SetActiveColorSpaceSource(nullptr);
        SceneTest::TearDown();
        m_Log.reset();
    }

    // A current camera rendering into a texture of the size.
    Camera& MakeCurrentCamera(int width, int height)
    {
        Quarn::GameObject& gameObject = CreateGameObjectWithComponents("cam", "Transform", "Camera", nullptr);
        m_GameObjects.push_back(&gameObject);
        Camera& camera = *static_cast<Camera*>(&gameObject.GetComponentAtIndex(1));
        camera.SetTargetTexture(DescribeRenderTexture(Produce<RenderTexture>(), width, height));
        GetRenderManager().SetCurrentCamera(&camera);
        return camera;
    }
    static RenderTexture* Get(int width, int height, int depth = 0, int format = 0, uint32_t flags = 0, int rw = 1,
                              int aa = 1)
    {
        return GetRenderBufferManager().GetTempBuffer(width, height, depth, format, flags, rw, aa);
    }
    static void Release(RenderTexture* texture) { GetRenderBufferManager().ReleaseTempBuffer(texture); }
    static bool Exists(int instanceID) { return FindObjectInInstanceIDMap(instanceID) != nullptr; }

    ScopedTargetDevice m_Device;
    std::vector<Quarn::GameObject*> m_GameObjects;
    std::unique_ptr<LogCapture> m_Log;
};

const char kNotTempBuffer[] = "Attempting to release RenderTexture that were not gotten as a temp buffer";

// Textures are named by the creation counter and size; one given back is
// handed out again in the same frame without a new texture, and of several
// matching free textures the one given back first goes out first.
TEST_F(RenderBufferManagerTest, NamesAndReuseInOrderOfReturn)
{
    RenderTexture* first = Get(256, 256);
    RenderTexture* second = Get(256, 256);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_STREQ(first->GetName(), "TempBuffer 1 256x256");
    EXPECT_STREQ(second->GetName(), "TempBuffer 2 256x256");
    EXPECT_EQ(first->GetHideFlags(), 61);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 2);

    Release(second);
    Release(first);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 2);
    EXPECT_EQ(Get(256, 256), second);
    EXPECT_EQ(Get(256, 256), first);
    RenderTexture* third = Get(256, 256);
    EXPECT_STREQ(third->GetName(), "TempBuffer 3 256x256");
    EXPECT_TRUE(m_Log->reports.empty());
}

// A free texture is reused only for the same size, depth format,
// anti-aliasing, sRGB mode, dimension and depth-surface flag.
TEST_F(RenderBufferManagerTest, FreeTextureMatchesOnlyItsDescription)
{
    SetActiveColorSpaceSource(&LinearColorSpace);
    struct Case
    {
        const char* what;
        int width, height, depth, aa, rw;
        uint32_t flags;
    };
    const Case cases[] = {
        {"other height", 512, 256, 0, 1, 1, 0},
        {"other depth format", 512, 512, 2, 1, 1, 0},
        {"other anti-aliasing", 512, 512, 0, 2, 1, 0},
        {"sRGB", 512, 512, 0, 1, 2, 0},
        {"cube map", 512, 512, 0, 1, 1, RenderBufferManager::kFlagCubeMap},
        {"depth-surface flag", 512, 512, 0, 1, 1, RenderBufferManager::kFlagDepthSurface},
    };
    for (const Case& c : cases)
    {
        RenderTexture* free = Get(512, 512, 0, 0, 0, 1, 1);
        ASSERT_NE(free, nullptr);
        Release(free);
        RenderTexture* other = Get(c.width, c.height, c.depth, 0, c.flags, c.rw, c.aa);
        ASSERT_NE(other, nullptr) << c.what;
        EXPECT_NE(other, free) << c.what;
        // The free one still matches its own description.
        EXPECT_EQ(Get(512, 512, 0, 0, 0, 1, 1), free) << c.what;
        Release(other);
        Release(free);
        GetRenderBufferManager().GarbageCollect(0);
    }
    // Mode 0 follows the (linear) colour space, so it matches mode 2.
    RenderTexture* srgb = Get(64, 64, 0, 0, 0, 2, 1);
    EXPECT_TRUE(srgb->GetSRGBReadWrite());
    Release(srgb);
    EXPECT_EQ(Get(64, 64, 0, 0, 0, 0, 1), srgb);
}

// Sizes below 1 are taken from the current camera; refused requests give
// none without a message.
TEST_F(RenderBufferManagerTest, RelativeSizesAndRefusals)
{
    EXPECT_EQ(Get(-1, -1), nullptr); // no camera
    EXPECT_EQ(Get(128, 64, 0, 0, RenderBufferManager::kFlagCubeMap), nullptr);
    EXPECT_EQ(Get(96, 96, 0, 0, RenderBufferManager::kFlagCubeMap), nullptr);
    EXPECT_EQ(Get(128, 128, 0, 0, 0, 1, 3), nullptr);
    RenderTexture* cube = Get(128, 128, 0, 0, RenderBufferManager::kFlagCubeMap);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->GetDimension(), RenderTexture::kDimensionCube);

    MakeCurrentCamera(1136, 640);
    EXPECT_EQ(Get(-1, -1, 0, 0, RenderBufferManager::kFlagCubeMap), nullptr);
    RenderTexture* half = Get(-2, -2);
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetDataWidth(), 568);
    EXPECT_EQ(half->GetDataHeight(), 320);
    RenderTexture* full = Get(0, 300);
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->GetDataWidth(), 1136);
    EXPECT_EQ(full->GetDataHeight(), 640);
    EXPECT_TRUE(m_Log->reports.empty());
}

// A free texture survives 15 per-frame collections and goes with the
// sixteenth; a scene load's collection with age 0 takes every free one.
TEST_F(RenderBufferManagerTest, FreeTexturesAgeOut)
{
    RenderTexture* texture = Get(32, 32);
    const int id = texture->GetInstanceID();
    RenderTexture* taken = Get(32, 32);
    Release(texture);
    for (int frame = 0; frame < 15; ++frame)
        GetRenderBufferManager().GarbageCollect(15);
    EXPECT_TRUE(Exists(id));
    GetRenderBufferManager().GarbageCollect(15);
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);

    // Taken textures are not aged.
    Release(taken);
    GetRenderBufferManager().GarbageCollect(0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);

    // A texture destroyed behind the pool's back is skipped.
    RenderTexture* gone = Get(16, 16);
    Release(gone);
    DestroySingleObject(gone);
    RenderTexture* fresh = Get(16, 16);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
}

// Giving a texture back twice, or one the pool never handed out, reports and
// changes nothing; none is ignored. Clean-up destroys taken and free ones.
TEST_F(RenderBufferManagerTest, ReleaseErrorsAndCleanup)
{
    RenderTexture* texture = Get(8, 8);
    Release(nullptr);
    Release(texture);
    EXPECT_TRUE(m_Log->reports.empty());
    Release(texture);
    ASSERT_EQ(m_Log->reports.size(), 1u);
    EXPECT_EQ(m_Log->reports[0].message, kNotTempBuffer);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);

    RenderTexture* taken = Get(4, 4);
    const int takenID = taken->GetInstanceID();
    const int freeID = texture->GetInstanceID();
    GetRenderBufferManager().Cleanup();
    EXPECT_FALSE(Exists(takenID));
    EXPECT_FALSE(Exists(freeID));
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), 0);
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 0);
}

// Reuse resets the sampler settings and, when asked, marks the previous
// contents as not needed; a camera's shadow-map cache gives its maps back.
TEST_F(RenderBufferManagerTest, ReuseResetsSettingsAndHonoursContentsFlag)
{
    RenderTexture* texture = Get(64, 64, 2);
    ASSERT_TRUE(texture->Create());
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_FilterMode = 2;
    settings.m_Aniso = 5;
    settings.m_MipBias = 1.5f;
    settings.m_WrapMode = 0;
    Release(texture);
    EXPECT_EQ(Get(64, 64, 2), texture);
    EXPECT_EQ(settings.m_FilterMode, 1);
    EXPECT_EQ(settings.m_Aniso, 0);
    EXPECT_EQ(settings.m_MipBias, 0.0f);
    EXPECT_EQ(settings.m_WrapMode, 1);
    EXPECT_EQ(texture->GetColorSurfaceHandle().object->loadAction, 0);

    Release(texture);
    EXPECT_EQ(Get(64, 64, 2, 0, RenderBufferManager::kFlagContentsNotNeeded), texture);
    EXPECT_EQ(texture->GetColorSurfaceHandle().object->loadAction, 2);
    EXPECT_EQ(texture->GetDepthSurfaceHandle().object->loadAction, 2);

    Camera& camera = MakeCurrentCamera(64, 64);
    camera.GetShadowMapCache().Insert(3, ShadowMapData{texture});
    camera.GetShadowMapCache().ReleaseTempBufferMap();
    EXPECT_TRUE(camera.GetShadowMapCache().IsEmpty());
    EXPECT_EQ(GetRenderBufferManager().GetFreeCount(), 1);
    EXPECT_TRUE(m_Log->reports.empty());
}
} // namespace
