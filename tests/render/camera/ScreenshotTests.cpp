// Screenshots on the recording device: the read-back, the super-size tiles
// and their interleave, the state put back afterwards, and the messages of
// failed captures and stores. The PNG files are read back with the decoder.
#include "RenderLoopSupport.h"
#include "core/utility/GlobalCallbacks.h"
#include "files/FileSystem.h"
#include "render/textures/Image.h"
#include "render/textures/ImageDecoder.h"
#include "render/textures/Screenshot.h"
#include "render/textures/Texture.h"
#include "render/textures/Texture2D.h"
#include "render/textures/TextureFormat.h"
#include "tests/support/TempFolder.h"
#include <cmath>
#include <fstream>
#include <iterator>

namespace
{
using namespace renderlooptest;

// These tests queue a screenshot with a path and size factor, let the capture consume it, wait for
// the writer thread, and then check the decoded file, the device's read-back count and the
// reported messages. The device's capture callback supplies the frame, so each expected pixel
// follows from a known pattern. Camera renders are counted through a global callback, which tells
// a plain read-back from a tiled one.
int g_CameraRenders = 0;
void CountCameraRender(void*, float, float, float) { ++g_CameraRenders; }

class ScreenshotTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        CreateFileSystem();
        g_CameraRenders = 0;
        GlobalCallbacks::Get().beforeCameraRender.Register(&CountCameraRender);
        // A 4 x 2 window keeps the arithmetic small: factor 1 gives a 4 x 2 image, factor 3 a 12 x
        // 6 one.
        GetRenderManager().SetWindowRect(Rectf(0.0f, 0.0f, 4.0f, 2.0f));
    }
    void TearDown() override
    {
        // The join comes first so that no store is still running when the file system, and later
        // the temporary folder, go away.
        JoinScreenshotThread();
        GlobalCallbacks::Get().beforeCameraRender.Unregister(&CountCameraRender);
        DestroyFileSystem();
        RenderLoopTest::TearDown();
    }
    std::vector<uint8_t> ReadFile(const std::string& path)
    {
        // A file that cannot be opened yields an empty vector, not an error; the failure test
        // relies on this to show that nothing was written.
        std::ifstream file(path, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    // The PNG's pixels as RGBA32, bottom row first (the read-back order).
    std::vector<uint8_t> DecodePNG(const std::vector<uint8_t>& bytes, int& width, int& height)
    {
        PngDecoder decoder;
        decoder.SetMemorySource(bytes.data(), uint32_t(bytes.size()));
        width = decoder.GetWidth();
        height = decoder.GetHeight();
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4);
        decoder.Decode(pixels.data(), width * 4, true, kTexFormatRGBA32);
        EXPECT_FALSE(decoder.HasError());
        return pixels;
    }
    std::string Path(const char* name) { return m_Folder / name; }

    TempFolder m_Folder;
};

TEST_F(ScreenshotTest, APlainCaptureWritesTheFrameAsAnRGBImage)
{
    // Pixel (x, y) reads back as (x, y, 10 + x + y, 77).
    m_LoopDevice->capture = [](int, int, int width, int height, uint8_t* rgba) {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Rows are tightly packed at 4 bytes a pixel: (3, 1) in a frame 4 wide starts at
                // byte 28 and holds 3, 1, 14, 77.
                uint8_t* p = rgba + (y * width + x) * 4;
                p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = uint8_t(10 + x + y), p[3] = 77;
            }
        return true;
    };
    const std::string path = Path("shot.png");
    EXPECT_FALSE(Screenshot::IsPending());
    Screenshot::Request(path, 1);
    EXPECT_TRUE(Screenshot::IsPending());
    Screenshot::CaptureAndSave();
    // Checked before the join: the request is consumed by the capture call itself, not by the end
    // of the store.
    EXPECT_FALSE(Screenshot::IsPending());
    JoinScreenshotThread();
    EXPECT_EQ(m_LoopDevice->captures, 1);
    // Factor 1 reads back the frame as it stands, so no camera may render again.
    EXPECT_EQ(g_CameraRenders, 0);

    const std::vector<uint8_t> bytes = ReadFile(path);
    // Guards the index below. In a PNG the colour type is byte 25: 8 signature bytes, 8 of chunk
    // length and type, 8 of width and height, 1 of bit depth.
    ASSERT_GT(bytes.size(), 26u) << ::testing::PrintToString(Reports());
    EXPECT_EQ(bytes[25], 2) << "colour type RGB: alpha dropped";
    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = DecodePNG(bytes, width, height);
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const uint8_t* p = &pixels[size_t(y * 4 + x) * 4];
            // Alpha was 77 in the frame but decodes as 255, because the file stores no alpha.
            EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{uint8_t(x), uint8_t(y), uint8_t(10 + x + y), 255}))
                << x << "," << y;
        }
    EXPECT_TRUE(Reports().empty());
}

TEST_F(ScreenshotTest, SuperSizeRendersEveryTileAndPutsTheStateBack)
{
    Camera& camera = MakeCamera();
    camera.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    Texture2D* mipmapped = Produce<Texture2D>();
    ASSERT_TRUE(mipmapped->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    mipmapped->GetSettings().m_MipBias = 0.25f;
    // The counterpart without mipmaps: its bias must stay untouched during the tiles as well as
    // after them.
    Texture2D* plain = Produce<Texture2D>();
    ASSERT_TRUE(plain->InitTexture(4, 4, kTexFormatRGBA32, 0));
    plain->GetSettings().m_MipBias = 0.5f;
    // Limits that differ from the 16 and 16 expected during capture, so a missing restore shows
    // up.
    Texture::SetAnisoLimits(2, 8);
    const Matrix4x4f projection = camera.GetProjectionMatrix();

    // Tile t (in capture order) reads back as (t, x, y); during the tiles the
    // mip biases, anisotropy limits and projections are the capture's.
    int tile = 0;
    std::vector<float> offsetsX;
    bool stateDuringCapture = true;
    m_LoopDevice->capture = [&](int, int, int width, int height, uint8_t* rgba) {
        int minimum = 0, maximum = 0;
        Texture::GetAnisoLimits(minimum, maximum);
        // The results are accumulated, so one bad tile keeps the flag false. For factor 3 the
        // expected bias is 0.25 - 1 - log2(3), about -2.335.
        stateDuringCapture = stateDuringCapture && minimum == 16 && maximum == 16 &&
                             std::fabs(mipmapped->GetMipBias() - (0.25f - 1.0f - std::log2(3.0f))) < 1e-5f &&
                             plain->GetMipBias() == 0.5f;
        offsetsX.push_back(camera.GetProjectionMatrix().Get(0, 2) - projection.Get(0, 2));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                uint8_t* p = rgba + (y * width + x) * 4;
                p[0] = uint8_t(tile), p[1] = uint8_t(x), p[2] = uint8_t(y), p[3] = 255;
            }
        ++tile;
        return true;
    };
    const std::string path = Path("big.png");
    Screenshot::Request(path, 3);
    Screenshot::CaptureAndSave();
    JoinScreenshotThread();
    EXPECT_EQ(g_CameraRenders, 9);
    EXPECT_EQ(tile, 9);
    EXPECT_TRUE(stateDuringCapture);
    // Perspective: column c shifts x by (c / 3 - 0.5) / (width / 2).
    ASSERT_EQ(offsetsX.size(), 9u);
    const float halfWidth = camera.GetScreenViewportRect().width / 2.0f;
    // Columns advance fastest, so entries 0 and 2 are the first row's outer columns. With a
    // viewport 4 wide the shifts are -0.25 and about 0.083.
    EXPECT_NEAR(offsetsX[0], (0.0f - 0.5f) / halfWidth, 1e-6f);
    EXPECT_NEAR(offsetsX[2], (2.0f / 3.0f - 0.5f) / halfWidth, 1e-6f);

    int width = 0, height = 0;
    const std::vector<uint8_t> pixels = DecodePNG(ReadFile(path), width, height);
    ASSERT_EQ(width, 12);
    ASSERT_EQ(height, 6);
    // Result pixel (4, 5): tile column 1, tile row 2 (captured 7th), tile pixel (1, 1).
    const uint8_t* p = &pixels[size_t(5 * 12 + 4) * 4];
    // Tiles interleave by pixel: x = 4 is 1 * 3 + 1 and y = 5 is 1 * 3 + 2, so the tile index is 2
    // * 3 + 1 = 7. Alpha is left out of the comparison.
    EXPECT_EQ(std::vector<uint8_t>(p, p + 3), (std::vector<uint8_t>{7, 1, 1}));

    // Everything is as before.
    EXPECT_EQ(mipmapped->GetMipBias(), 0.25f);
    EXPECT_EQ(plain->GetMipBias(), 0.5f);
    int minimum = 0, maximum = 0;
    Texture::GetAnisoLimits(minimum, maximum);
    EXPECT_EQ(minimum, 2);
    EXPECT_EQ(maximum, 8);
    EXPECT_EQ(camera.GetNormalizedViewportRect().width, 1.0f);
    // Equal matrix values alone would not prove the restore; the camera must also be back to
    // deriving its projection rather than holding an explicit one.
    EXPECT_TRUE(camera.IsProjectionImplicit());
    EXPECT_EQ(camera.GetProjectionMatrix().Get(0, 2), projection.Get(0, 2));
    // The limits are static and outlive this test, so later tests must not inherit 2 and 8.
    Texture::SetAnisoLimits(1, 16);
}

TEST_F(ScreenshotTest, FailuresAreReportedAndConsumeTheRequest)
{
    const std::string failed = "Failed to capture screen shot";
    // The device cannot read the frame back.
    Screenshot::Request(Path("none.png"), 0);
    // Factor 0 takes the plain path here: one read-back attempt and no camera render, as the
    // counts below confirm.
    Screenshot::CaptureAndSave();
    EXPECT_FALSE(Screenshot::IsPending());
    // Reading the reports also empties them, so each later check sees just the messages since the
    // previous one.
    EXPECT_EQ(Reports(), std::vector<std::string>{failed});
    EXPECT_TRUE(ReadFile(Path("none.png")).empty());

    // A super-size image beyond 32-bit sizes is refused before rendering.
    Screenshot::Request(Path("huge.png"), 40000);
    // 4 x 2 times 40000 is 160000 x 80000, or 12.8 billion pixels, already past 32 bits before
    // counting bytes.
    Screenshot::CaptureAndSave();
    EXPECT_FALSE(Screenshot::IsPending());
    EXPECT_EQ(Reports(), std::vector<std::string>{failed});
    EXPECT_EQ(g_CameraRenders, 0);
    // The one capture is the failed read-back above; the refused request added none.
    EXPECT_EQ(m_LoopDevice->captures, 1);

    // An unwritable path fails on the writer thread.
    m_LoopDevice->capture = [](int, int, int, int, uint8_t*) { return true; };
    Screenshot::Request(Path("missing-folder/shot.png"), 1);
    Screenshot::CaptureAndSave();
    EXPECT_FALSE(Screenshot::IsPending());
    // The store error is raised on the writer thread, so the reports may be checked only after the
    // join.
    JoinScreenshotThread();
    EXPECT_EQ(Reports(), std::vector<std::string>{"Failed to store screen shot"});

    // Without a request nothing is read.
    Screenshot::CaptureAndSave();
    // The count stands at two: the failed read-back and the frame whose store failed.
    EXPECT_EQ(m_LoopDevice->captures, 2);
    EXPECT_TRUE(Reports().empty());
}
} // namespace
