/*
 * Turns a stored request into a PNG file of the window. Request records a path and a size factor,
 * and CaptureAndSave later consumes them, reading the window's pixels once or, for a factor of 2
 * or more, rendering the scene repeatedly with sub-pixel shifts and interleaving the results. The
 * finished image goes to a writer thread, which encodes and stores it while the caller carries on.
 * One request and one thread object are held at a time, so a newer request replaces a waiting one.
 */
#include "render/textures/Screenshot.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "core/utility/PlayerLoopCallbacks.h"
#include "gfx/device/GfxDevice.h"
#include "gui/GUIManager.h"
#include "render/camera/Camera.h"
#include "render/camera/RenderManager.h"
#include "render/textures/Image.h"
#include "render/textures/PNGEncoder.h"
#include "render/textures/Texture.h"
#include "render/textures/TextureFormat.h"
#include "scene/ClassIDs.h"
#include "scene/Object.h"
#include "scene/ClassRegistry.h"
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
// The player-loop slot of the UI module's step after the cameras render.
enum { kAfterCamerasPlayerLoopSlot = 17 };

// The request is kept without a lock: the writer thread does not touch it, as its job carries a
// copy of the path.
bool g_Pending = false;
std::string g_PendingPath;
int g_PendingSuperSize = 0;
Thread g_WriterThread;

// Allocated by CaptureAndSave and owned by the writer thread once started, which deletes the image
// and then the job.
struct WriterJob
{
    std::string path;
    Image* image;
};

void Report(const char* message) { LogOutput(message, 0, "", __LINE__, LogModeError, 0, 0); }

void ClearRequest()
{
    g_Pending = false;
    g_PendingPath.clear();
    g_PendingSuperSize = 0;
}

// Cameras are remembered by instance ID and looked up again on each use, so one that disappears
// while the tiles render is skipped.
struct SavedCamera
{
    int instanceID;
    Rectf viewport;
    bool implicitProjection;
    Matrix4x4f projection;
};

struct SavedTexture
{
    int instanceID;
    float mipBias;
};

void CollectCameras(std::vector<SavedCamera>& out)
{
    const RenderManager* manager = GetRenderManagerPtr();
    if (manager == nullptr)
        return;
    for (const RenderManager::CameraList* list : {&manager->GetOffscreenCameras(), &manager->GetOnscreenCameras()})
        for (const PPtr<Camera>& reference : *list)
            if (Camera* camera = reference.Dereference())
                out.push_back(SavedCamera{camera->GetInstanceID(), camera->GetNormalizedViewportRect(),
                                          camera->IsProjectionImplicit(), camera->GetProjectionMatrix()});
}

// Every texture's mip bias lowered by 1 + log2(n) for 2-D textures with mip
// maps, the settings applied again.
void SaveAndBiasTextures(std::vector<SavedTexture>& out, int factor)
{
    dynamic_array<int> ids(kMemTempAlloc);
    CollectInstanceIDsOfClass(ClassID::Texture, &ids, false);
    // Rendering n times larger calls for mip levels log2(n) finer, and the added 1 sharpens by one
    // level more: a factor of 2 gives 2, a factor of 4 gives 3.
    const float bias = 1.0f + std::log2(float(factor));
    for (int id : ids)
    {
        Texture* texture = static_cast<Texture*>(FindObjectInInstanceIDMap(id));
        if (texture == nullptr)
            continue;
        // The bias is recorded before it is lowered, so RestoreTextures can write back the exact
        // value instead of adding the difference again.
        out.push_back(SavedTexture{id, texture->GetSettings().m_MipBias});
        if (texture->HasMipMap() && texture->GetDimension() == 2)
            texture->GetSettings().m_MipBias -= bias;
        texture->ApplySettings();
    }
}

void RestoreTextures(const std::vector<SavedTexture>& saved)
{
    for (const SavedTexture& entry : saved)
        if (Texture* texture = static_cast<Texture*>(FindObjectInInstanceIDMap(entry.instanceID)))
        {
            texture->GetSettings().m_MipBias = entry.mipBias;
            texture->ApplySettings();
        }
}

// Shifts each camera by a fraction of a pixel, so that every tile samples the scene at different
// points within the same pixels.
void OffsetCameras(const std::vector<SavedCamera>& cameras, int column, int row, int factor)
{
    for (const SavedCamera& saved : cameras)
    {
        Camera* camera = PPtr<Camera>(saved.instanceID).Dereference();
        if (camera == nullptr)
            continue;
        Matrix4x4f projection = saved.projection;
        if (saved.implicitProjection)
        {
            // The previous tile left its shifted matrix set on the camera. Resetting first yields
            // the unshifted projection, so shifts do not add up from tile to tile.
            camera->ResetProjectionMatrix();
            projection = camera->GetProjectionMatrix();
        }
        const Rectf rect = camera->GetScreenViewportRect();
        const double width = std::max(double(rect.width), 1.0), height = std::max(double(rect.height), 1.0);
        // Clip space spans 2 units across the viewport, so a pixel is 2 / width. At width 800 and
        // factor 2, column 0 gives -0.5 / 400 = -0.00125 and column 1 gives 0.
        const float dx = float((double(column) / factor - 0.5) / (width / 2.0));
        const float dy = float((double(row) / factor - 0.5) / (height / 2.0));
        // Both branches move the picture by -dx and -dy. Orthographic w is 1, so the translation
        // column is reduced; in perspective the third column is multiplied by z and then divided
        // by w = -z, which flips the sign.
        if (camera->GetOrthographic())
        {
            projection.Get(0, 3) -= dx;
            projection.Get(1, 3) -= dy;
        }
        else
        {
            projection.Get(0, 2) += dx;
            projection.Get(1, 2) += dy;
        }
        camera->SetProjectionMatrix(projection);
    }
}

void RestoreCameras(const std::vector<SavedCamera>& cameras)
{
    for (const SavedCamera& saved : cameras)
        if (Camera* camera = PPtr<Camera>(saved.instanceID).Dereference())
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            // A camera with a projection of its own gets it back.
            if (saved.implicitProjection)
                camera->ResetProjectionMatrix();
            else
                camera->SetProjectionMatrix(saved.projection);
        }
}

// Renders n x n tiles, each showing the whole window rather than a part of it, and returns an
// image the caller must delete, or null when memory runs out.
Image* CaptureSuperSized(int x, int y, int w, int h, int n)
{
    Image* result = QuarnNew<Image>(kMemTexture, w * n, h * n, int(kTexFormatRGBA32));
    if (!result->HasData())
    {
        QuarnDelete(result, kMemTexture);
        return nullptr;
    }
    // Both images are allocated before any camera, texture or anisotropy limit is changed, so the
    // early returns have nothing to restore.
    Image tile(w, h, kTexFormatRGBA32);
    if (!tile.HasData())
    {
        QuarnDelete(result, kMemTexture);
        return nullptr;
    }
    std::vector<SavedCamera> cameras;
    CollectCameras(cameras);
    std::vector<SavedTexture> textures;
    SaveAndBiasTextures(textures, n);
    int anisoMin = 1, anisoMax = 1;
    Texture::GetAnisoLimits(anisoMin, anisoMax);
    Texture::SetAnisoLimits(16, 16);

    GfxDevice& device = GetGfxDevice();
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
        {
            OffsetCameras(cameras, column, row, n);
            if (RenderManager* manager = GetRenderManagerPtr())
                manager->RenderCameras(0);
            if (GUIManager* gui = GetGUIManagerPtr())
                gui->Repaint();
            if (PlayerLoopCallback afterCameras = GetPlayerLoopCallbacks().slots[kAfterCamerasPlayerLoopSlot])
                afterCameras();
            // A failed tile read leaves what the tile held.
            device.CaptureScreenshot(x, y, w, h, tile.GetImageData());
            for (int j = 0; j < h; ++j)
            {
                const uint8_t* source = tile.GetRowPtr(j);
                // Tile pixels land n apart in the result. With n = 2, pixel (3, 5) of the tile at
                // column 0, row 1 goes to (6, 11); the other three tiles fill its neighbours.
                uint8_t* destination = result->GetRowPtr(j * n + row);
                for (int i = 0; i < w; ++i)
                    memcpy(destination + size_t(i * n + column) * 4, source + size_t(i) * 4, 4);
            }
        }

    Texture::SetAnisoLimits(anisoMin, anisoMax);
    RestoreTextures(textures);
    RestoreCameras(cameras);
    return result;
}
} // namespace

namespace Screenshot
{
void Request(const std::string& path, int superSize)
{
    g_Pending = true;
    g_PendingPath = path;
    g_PendingSuperSize = superSize;
}

bool IsPending() { return g_Pending; }

void CaptureAndSave()
{
    if (!g_Pending)
        return;
    const int n = g_PendingSuperSize;
    Rectf window(0, 0, 0, 0);
    if (const RenderManager* manager = GetRenderManagerPtr())
        window = manager->GetWindowRect();
    const int x = int(window.x), y = int(window.y), w = int(window.width), h = int(window.height);

    Image* image = nullptr;
    if (w > 0 && h > 0 && IsGfxDevice())
    {
        // Factors of 0, 1 or below zero all mean a plain capture, which reads the pixels already
        // rendered.
        if (n < 2)
        {
            image = QuarnNew<Image>(kMemTexture, w, h, int(kTexFormatRGBA32));
            if (!image->HasData() || !GetGfxDevice().CaptureScreenshot(x, y, w, h, image->GetImageData()))
            {
                QuarnDelete(image, kMemTexture);
                image = nullptr;
            }
        }
        else
        {
            // The result (w n x h n pixels of 4 bytes) must fit 32-bit sizes.
            const uint64_t bytes = uint64_t(w) * uint64_t(n) * uint64_t(h) * uint64_t(n) * 4u;
            // At 1920 x 1080 a factor of 16 takes 2123366400 bytes and passes; 17 would take
            // 2397081600, so the image stays null and the failure is reported.
            const uint64_t rowBytes = uint64_t(w) * uint64_t(n) * 4u;
            if (bytes <= uint64_t(INT32_MAX) && rowBytes <= uint64_t(INT32_MAX))
                image = CaptureSuperSized(x, y, w, h, n);
        }
    }

    if (image != nullptr)
    {
        WriterJob* job = QuarnNew<WriterJob>(kMemTexture, WriterJob{g_PendingPath, image});
        // The thread object is reused, so an earlier writer has to finish first: a capture soon
        // after another waits here for that file.
        g_WriterThread.WaitForExit(false);
        g_WriterThread.SetName("Screenshot");
        g_WriterThread.Run(&WriterThreadMain, job, 0, -1);
    }
    else
        Report("Failed to capture screen shot");
    // Runs after a failure too, so a failed capture is not tried again on the next call. The job
    // has copied the path by now.
    ClearRequest();
}

void* WriterThreadMain(void* data)
{
    WriterJob* job = static_cast<WriterJob*>(data);
    Image& image = *job->image;
    // Dropping alpha here makes the file an RGB one and lets ConvertImageToPNG encode these rows
    // directly, without a second converted image.
    image.ReformatIfNeeded(image.GetWidth(), image.GetHeight(), kTexFormatRGB24, 0);
    if (!image.HasData() || !ImageToPNGFile(image, job->path))
        Report("Failed to store screen shot");
    QuarnDelete(job->image, kMemTexture);
    QuarnDelete(job, kMemTexture);
    return nullptr;
}
} // namespace Screenshot

// The thread object is local to this file, so other code waits for an unfinished screenshot
// through this function.
void JoinScreenshotThread() { g_WriterThread.WaitForExit(true); }
