#include "CameraTestSupport.h"
#include "TargetDevice.h"
#include "render/camera/RenderTexture.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/serialize/SerializeTestSupport.h"
#include "tests/support/LogCapture.h"
#include <climits>
#include <cstdint>

namespace
{
// The stored fields of a render texture, for loads of values the setters
// refuse.
struct StoredTexture
{
    int m_Width = 256, m_Height = 256, m_AntiAliasing = 1;

    static const char* GetTypeString() { return "RenderTexture"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Width, "m_Width");
        transfer.Transfer(m_Height, "m_Height");
        transfer.Transfer(m_AntiAliasing, "m_AntiAliasing");
    }
};

class RenderTextureTest : public scenetest::SceneTest
{
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        m_Log = std::make_unique<LogCapture>();
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        m_Log.reset();
    }

    RenderTexture* MakeTexture(int width, int height, int depthFormat = RenderTexture::kDepth24)
    {
        return DescribeRenderTexture(Produce<RenderTexture>(), width, height, depthFormat);
    }
    std::vector<std::string> Messages() { return TakeMessages(*m_Log); }
    static TargetDevice::Surface* Surface(RenderSurfaceHandle handle) { return TargetDevice::AsSurface(handle); }

    ScopedTargetDevice m_Device;
    std::unique_ptr<LogCapture> m_Log;
};

typedef std::vector<std::string> Texts;

TEST_F(RenderTextureTest, SettersRefuseACreatedTexture)
{
    RenderTexture* texture = MakeTexture(64, 64);
    texture->SetAntiAliasing(3);
    EXPECT_EQ(Messages(), Texts{"Invalid antiAliasing value (must be 1, 2, 4 or 8)"});
    texture->SetAntiAliasing(2);
    EXPECT_EQ(texture->GetAntiAliasing(), 2);
    texture->SetAntiAliasing(1);
    ASSERT_TRUE(texture->Create());
    EXPECT_TRUE(Messages().empty());

    // The invalid value is reported before anything else.
    texture->SetAntiAliasing(3);
    texture->SetAntiAliasing(2);
    EXPECT_EQ(Messages(), (Texts{"Invalid antiAliasing value (must be 1, 2, 4 or 8)",
                                 "Setting anti-aliasing of already created render texture is not supported!"}));
    // Unchanged values are silent for the setters that compare first ...
    texture->SetAntiAliasing(1);
    texture->SetDimension(RenderTexture::kDimension2D);
    texture->SetMipMap(false);
    texture->SetGenerateMips(true);
    EXPECT_TRUE(Messages().empty());
    // ... and reported for the others.
    texture->SetWidth(64);
    texture->SetHeight(64);
    texture->SetDepthFormat(RenderTexture::kDepth24);
    texture->SetColorFormat(0);
    texture->SetSRGBReadWrite(false);
    texture->SetDimension(RenderTexture::kDimensionCube);
    texture->SetMipMap(true);
    texture->SetGenerateMips(false);
    EXPECT_EQ(Messages(), (Texts{"Can't resize already created RenderTexture", "Can't resize already created RenderTexture",
                                 "Can't change depth format of already created RenderTexture",
                                 "Can't change color format of already created RenderTexture",
                                 "Can't change sRGB mode of already created RenderTexture",
                                 "Setting dimension of already created render texture is not supported!",
                                 "Setting mipmap mode of already render texture is not supported!",
                                 "Can't change mipmap generation of already created RenderTexture"}));
    EXPECT_EQ(texture->GetDataWidth(), 64);

    // Values out of range on a described texture.
    RenderTexture* described = MakeTexture(8, 8);
    described->SetDepthFormat(3);
    described->SetColorFormat(22);
    EXPECT_EQ(Messages(), (Texts{"Invalid DepthBufferFormat!", "Invalid RenderTextureFormat!"}));
    // Manual mip generation with a depth buffer stays automatic.
    described->SetMipMap(true);
    described->SetGenerateMips(false);
    EXPECT_EQ(Messages(), Texts{"Mipmapped RenderTextures with manual mip generation can't have depth buffer"});
    EXPECT_TRUE(described->GetGenerateMips());
    described->SetDepthFormat(RenderTexture::kDepthNone);
    described->SetGenerateMips(false);
    EXPECT_FALSE(described->GetGenerateMips());
}

TEST_F(RenderTextureTest, AfterLoadRepairsTheDescription)
{
    struct Case
    {
        int width, height, antiAliasing, dimension;
        int expectedWidth, expectedHeight, expectedAntiAliasing;
    };
    const Case cases[] = {
        {0, 5, 0, RenderTexture::kDimension2D, 1, 5, 1},
        {-3, 0, 16, RenderTexture::kDimension2D, 1, 1, 8},
        {128, 64, 4, RenderTexture::kDimensionCube, 128, 128, 4},
    };
    for (const Case& c : cases)
    {
        RenderTexture* texture = Produce<RenderTexture>();
        texture->SetDimension(c.dimension);
        StoredTexture stored;
        stored.m_Width = c.width;
        stored.m_Height = c.height;
        stored.m_AntiAliasing = c.antiAliasing;
        serializetest::SafeReadValue(*texture, serializetest::GenerateTree(stored), serializetest::WriteValue(stored));
        texture->AfterLoad(0);
        EXPECT_EQ(texture->GetDataWidth(), c.expectedWidth) << c.width;
        EXPECT_EQ(texture->GetDataHeight(), c.expectedHeight) << c.height;
        EXPECT_EQ(texture->GetAntiAliasing(), c.expectedAntiAliasing) << c.antiAliasing;
    }
    // A non-power-of-two size clamps a repeating texture.
    RenderTexture* npot = MakeTexture(100, 64);
    EXPECT_EQ(npot->GetSettings().m_WrapMode, 1);
    EXPECT_FLOAT_EQ(npot->GetTexelSizeX(), 0.01f);
}

TEST_F(RenderTextureTest, CreationFollowsTheDeviceLimits)
{
    m_Device->maxSize = 2048;
    GetGraphicsCaps().maxRenderTextureSize = 2048;

    // A power-of-two size shrinks until the device takes it (stored).
    RenderTexture* big = MakeTexture(4096, 4096);
    ASSERT_TRUE(big->Create());
    EXPECT_EQ(big->GetDataWidth(), 2048);
    EXPECT_EQ(Surface(big->GetColorSurfaceHandle())->width, 2048);
    // Any other size is refused.
    RenderTexture* odd = MakeTexture(3000, 3000);
    EXPECT_FALSE(odd->Create());
    EXPECT_EQ(Messages(), Texts{"RenderTexture.Create failed: requested size is too large."});
    EXPECT_FALSE(odd->IsCreated());
    // A device that refuses even 4 x 4 ends the halving (it would not end).
    m_Device->maxSize = 2;
    EXPECT_FALSE(MakeTexture(64, 64)->Create());
    EXPECT_EQ(Messages(), Texts{"RenderTexture.Create failed: maxRenderTextureSize is too small"});
    m_Device->maxSize = 2048;
    RenderTexture* cube = MakeTexture(100, 100);
    cube->SetDimension(RenderTexture::kDimensionCube);
    EXPECT_FALSE(cube->Create());
    EXPECT_EQ(Messages(), Texts{"RenderTexture.Create failed: cube maps must be power of two and width must match height"});

    // The sample count the formats take: 8 asked, 4 supported; without
    // multisampling 1. A multisampled texture renders into a surface without
    // texture and resolves into one that carries the texture.
    struct Case
    {
        bool multisampling;
        int expectedSamples;
    };
    for (const Case& c : {Case{true, 4}, Case{false, 1}})
    {
        GetGraphicsCaps().hasMultiSampleRT = c.multisampling;
        RenderTexture* texture = MakeTexture(64, 64);
        texture->SetAntiAliasing(8);
        ASSERT_TRUE(texture->Create());
        EXPECT_EQ(Surface(texture->GetColorSurfaceHandle())->samples, c.expectedSamples);
        EXPECT_EQ(texture->GetResolvedColorSurfaceHandle().IsValid(), c.expectedSamples > 1);
        if (c.expectedSamples > 1)
        {
            EXPECT_FALSE(Surface(texture->GetColorSurfaceHandle())->textureID.IsValid());
            EXPECT_EQ(Surface(texture->GetResolvedColorSurfaceHandle())->textureID, texture->GetTextureID());
            EXPECT_EQ(Surface(texture->GetResolvedColorSurfaceHandle())->createFlags & 0x200u, 0x200u);
        }
    }

    // A depth colour format with native depth textures and no depth buffer
    // gets a 16-bit one; its colour surface is never sampled.
    GetGraphicsCaps().hasDepthTextures = true;
    RenderTexture* depth = MakeTexture(32, 32, RenderTexture::kDepthNone);
    depth->SetColorFormat(RenderTexture::kFormatDepth);
    ASSERT_TRUE(depth->Create());
    EXPECT_EQ(Messages(), Texts{"RenderTexture.Create: Depth|ShadowMap RenderTexture requested without a depth buffer. "
                                "Changing to a 16 bit depth buffer."});
    EXPECT_EQ(depth->GetDepthFormat(), RenderTexture::kDepth16);
    EXPECT_EQ(Surface(depth->GetColorSurfaceHandle())->createFlags & 0x40u, 0x40u);
    EXPECT_EQ(Surface(depth->GetDepthSurfaceHandle())->textureID, depth->GetTextureID());

    // A device that makes no surface: the texture stays described.
    m_Device->refuseSurfaces = true;
    RenderTexture* refused = MakeTexture(16, 16);
    EXPECT_FALSE(refused->Create());
    EXPECT_EQ(Messages(), Texts{"RenderTexture.Create failed"});
    m_Device->refuseSurfaces = false;

    // Render textures switched off: creation fails silently.
    RenderTexture::SetEnabled(false);
    EXPECT_FALSE(MakeTexture(16, 16)->Create());
    RenderTexture::SetEnabled(true);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(RenderTextureTest, MemorySizeIsCountedIn64Bits)
{
    RenderTexture* texture = MakeTexture(256, 256);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 524288);
    texture->SetAntiAliasing(4);
    EXPECT_EQ(texture->GetRuntimeMemorySize(), 2097152);
    ASSERT_TRUE(texture->Create());
    EXPECT_EQ(m_Device->GetRenderTextureMemory(), 2097152);

    // 8 samples of 4096 x 4096 with 16 colour and 4 depth bytes pass 4 GB;
    // the 32-bit total saturates instead of wrapping.
    for (uint32_t& counts : GetGraphicsCaps().renderTextureSampleCounts)
        counts |= 1u << 8;
    RenderTexture* huge = MakeTexture(4096, 4096);
    huge->SetColorFormat(11);
    huge->SetAntiAliasing(8);
    EXPECT_EQ(huge->GetRuntimeMemorySize(), int64_t(8) * 4096 * 4096 * 20);
    ASSERT_TRUE(huge->Create());
    EXPECT_EQ(m_Device->GetRenderTextureMemory(), 2097152 + int64_t(8) * 4096 * 4096 * 20);
    EXPECT_EQ(m_Device->GetRenderTextureMemory32(), INT32_MAX);
    // Sizes from data that no memory could hold saturate.
    RenderTexture* absurd = MakeTexture(1 << 30, 1 << 30);
    absurd->SetColorFormat(11);
    absurd->SetAntiAliasing(8);
    EXPECT_EQ(absurd->GetRuntimeMemorySize(), INT64_MAX);
    huge->Release();
    texture->Release();
    EXPECT_EQ(m_Device->GetRenderTextureMemory(), 0);
    EXPECT_TRUE(TargetDevice::AsSurface(texture->GetColorSurfaceHandle()) == nullptr);
}

TEST_F(RenderTextureTest, BindingTheBackBufferOrATexture)
{
    // None binds the back buffer at mip 0 without a projection flip.
    EXPECT_TRUE(RenderTexture::SetActive(nullptr, 3));
    EXPECT_EQ(m_Device->Bound().color[0], m_Device->GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->Bound().mipLevel, 0);
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
    EXPECT_EQ(m_Device->GetViewport(), RectInt(0, 0, 640, 480));

    // A mip-mapped 512 x 256 texture: the viewport of the mip; the level is
    // clamped to the chain.
    RenderTexture* mipmapped = MakeTexture(512, 256);
    mipmapped->SetMipMap(true);
    struct Case
    {
        int requested, bound;
        RectInt viewport;
    };
    for (const Case& c : {Case{2, 2, RectInt(0, 0, 128, 64)}, Case{12, 9, RectInt(0, 0, 1, 0)}, Case{-1, 0, RectInt(0, 0, 512, 256)}})
    {
        EXPECT_TRUE(RenderTexture::SetActive(mipmapped, c.requested));
        EXPECT_EQ(m_Device->Bound().mipLevel, c.bound) << c.requested;
        EXPECT_EQ(m_Device->GetViewport(), c.viewport) << c.requested;
    }
    EXPECT_EQ(RenderTexture::GetActive(), mipmapped);
    EXPECT_FALSE(m_Device->GetInvertProjectionMatrix());
    // Without mip maps the level is 0.
    RenderTexture* plain = MakeTexture(64, 64);
    RenderTexture::SetActive(plain, 3);
    EXPECT_EQ(m_Device->Bound().mipLevel, 0);
    // A volume texture cannot be bound.
    RenderTexture* volume = MakeTexture(8, 8);
    volume->SetDimension(RenderTexture::kDimension3D);
    EXPECT_FALSE(RenderTexture::BindRenderTargets(volume, m_Device->Bound(), 0));
    EXPECT_EQ(RenderTexture::GetActive(), plain);

    // Releasing the active texture reports it and leaves none active.
    plain->Release();
    EXPECT_EQ(Messages(), Texts{"Releasing render texture that is set to be RenderTexture.active!"});
    EXPECT_EQ(RenderTexture::GetActive(), nullptr);
}

TEST_F(RenderTextureTest, ResolvesDiscardsAndGrabs)
{
    RenderTexture* multisampled = MakeTexture(64, 64);
    multisampled->SetAntiAliasing(4);
    RenderTexture* other = MakeTexture(64, 64);
    RenderTexture::SetActive(multisampled);
    EXPECT_EQ(m_Device->resolves, 0);
    // The same first colour surface again: no resolve.
    RenderTexture::SetActive(multisampled);
    EXPECT_EQ(m_Device->resolves, 0);
    // Leaving it resolves it once.
    RenderTexture::SetActive(other);
    EXPECT_EQ(m_Device->resolves, 1);
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Device->resolves, 1);

    // A discard gives load action 2 to exactly one binding.
    RenderTexture::DiscardContents(other, true, true);
    RenderTexture::SetActive(other);
    EXPECT_EQ(m_Device->Bound().colorLoadAction[0], 2);
    EXPECT_EQ(m_Device->Bound().depthLoadAction, 2);
    RenderTexture::SetActive(nullptr);
    RenderTexture::SetActive(other);
    EXPECT_EQ(m_Device->Bound().colorLoadAction[0], 0);
    EXPECT_EQ(m_Device->Bound().depthLoadAction, 0);
    // The bind flags ask for it too.
    RenderTexture::SetActive(other, 0, -1, RenderTexture::kFlagDontRestoreColor);
    EXPECT_EQ(m_Device->Bound().colorLoadAction[0], 2);
    EXPECT_EQ(m_Device->Bound().depthLoadAction, 0);

    // A grab is cut to the texture.
    RenderTexture::GrabPixels(other, -10, 5, 100, 20);
    EXPECT_EQ(m_Device->grab, RectInt(0, 5, 64, 20));
    EXPECT_EQ(m_Device->grabbed, other->GetColorSurfaceHandle());
    RenderTexture::GrabPixels(multisampled, 0, 0, 8, 8);
    EXPECT_EQ(m_Device->grabbed, multisampled->GetResolvedColorSurfaceHandle());
    EXPECT_EQ(m_Device->GetGrabCount(), 2);
}

TEST_F(RenderTextureTest, TextureOrientationOfTheDevice)
{
    RenderTexture* texture = MakeTexture(64, 32);
    // OpenGL ES keeps the texel size and never flips.
    RenderTexture::CorrectVerticalTexelSize(texture, false);
    EXPECT_FLOAT_EQ(texture->GetTexelSizeY(), 1.0f / 32.0f);
    {
        // Metal flips the projection into textures and signs the texel height.
        ScopedTargetDevice metal(kGfxRendererMetal);
        RenderTexture* flipped = MakeTexture(64, 32);
        RenderTexture::SetActive(flipped);
        EXPECT_TRUE(metal->GetInvertProjectionMatrix());
        RenderTexture::SetActive(nullptr);
        EXPECT_FALSE(metal->GetInvertProjectionMatrix());
        RenderTexture::CorrectVerticalTexelSize(flipped, false);
        EXPECT_FLOAT_EQ(flipped->GetTexelSizeY(), -1.0f / 32.0f);
        RenderTexture::CorrectVerticalTexelSize(flipped, true);
        EXPECT_FLOAT_EQ(flipped->GetTexelSizeY(), 1.0f / 32.0f);
        flipped->Release();
        SetGfxDevice(&*m_Device);
    }
    SetGfxDevice(&*m_Device);
}
} // namespace
