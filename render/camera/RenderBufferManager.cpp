/*
 * Lends out render textures and takes them back for reuse, tracking each by instance ID: in
 * m_Taken while it is lent, in a linked free list once it is returned. GetTempBuffer first settles
 * formats and size, then searches the free list from its head, and creates a texture only when
 * none matches. GarbageCollect advances the counter that stamps the list entries, so ages are
 * measured in calls to it.
 */
#include "render/camera/RenderBufferManager.h"
#include "core/log/LogOutput.h"
#include "core/math/ColorSpace.h"
#include "core/memory/MemoryMacros.h"
#include "core/memory/DynamicArray.h"
#include "core/memory/MemoryPool.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include <cstdio>

namespace
{
RenderBufferManager* g_RenderBufferManager = nullptr;

// Hidden and never saved.
const int kHideFlagsTempBuffer = 61;

// 64 & 63 is 0 and passes, while 96 & 95 is 64 and fails. Zero would pass the bit test too, hence
// the check for a positive value.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// A size taken from the camera's size in that direction: the whole size for
// a request n >= 0, the size divided by n for -n.
int RelativeSize(int requested, int cameraSize)
{
    // With a camera 1920 wide, 0 gives 1920, -2 gives 960 and -3 gives 640.
    return requested >= 0 ? cameraSize : cameraSize / -requested;
}

RenderTexture* FindTexture(int instanceID)
{
    Object* object = FindObjectInInstanceIDMap(instanceID);
    // The cast gives null both for a missing object and for one of another type, so callers need a
    // single test.
    return dynamic_cast<RenderTexture*>(object);
}
} // namespace

RenderBufferManager* GetRenderBufferManagerPtr() { return g_RenderBufferManager; }
// Dereferences without a check, so it is valid only between CreateRenderBufferManager and
// DestroyRenderBufferManager; elsewhere use the pointer form.
RenderBufferManager& GetRenderBufferManager() { return *g_RenderBufferManager; }

void CreateRenderBufferManager()
{
    if (g_RenderBufferManager == nullptr)
        g_RenderBufferManager = QuarnNew<RenderBufferManager>(kMemRenderer);
}

void DestroyRenderBufferManager()
{
    QuarnDelete(g_RenderBufferManager, kMemRenderer);
    g_RenderBufferManager = nullptr;
}

RenderBufferManager::RenderBufferManager()
    : m_FreeHead(nullptr)
    , m_FreeTail(nullptr)
    , m_FreeCount(0)
    , m_EntryPool(nullptr)
    , m_Taken(std::less<int>(), LabelledAllocator<int>(kMemRenderer))
    , m_NameCounter(0)
    , m_FrameCounter(0)
{
}

RenderBufferManager::~RenderBufferManager()
{
    // The textures are destroyed by Cleanup; only the entries go here.
    while (m_FreeHead != nullptr)
        RemoveFree(m_FreeHead);
    QuarnDelete(m_EntryPool, kMemPoolAlloc);
}

void RenderBufferManager::AppendFree(int instanceID)
{
    if (m_EntryPool == nullptr)
        m_EntryPool = QuarnNew<MemoryPool>(kMemPoolAlloc, false, "mempoolalloc", int(sizeof(FreeEntry)), 32768,
                                           kMemPoolAlloc, 16);
    FreeEntry* entry = static_cast<FreeEntry*>(m_EntryPool->Allocate());
    if (entry == nullptr)
        return;
    entry->previous = m_FreeTail;
    entry->next = nullptr;
    entry->frame = m_FrameCounter;
    entry->instanceID = instanceID;
    if (m_FreeTail != nullptr)
        m_FreeTail->next = entry;
    else
        m_FreeHead = entry;
    m_FreeTail = entry;
    ++m_FreeCount;
}

void RenderBufferManager::RemoveFree(FreeEntry* entry)
{
    if (entry->previous != nullptr)
        entry->previous->next = entry->next;
    else
        m_FreeHead = entry->next;
    if (entry->next != nullptr)
        entry->next->previous = entry->previous;
    else
        m_FreeTail = entry->previous;
    --m_FreeCount;
    // The entry's memory goes back to the block pool here, so callers must read its next pointer
    // and instance ID before calling.
    m_EntryPool->Deallocate(entry);
}

RenderTexture* RenderBufferManager::GetTempBuffer(int width, int height, int depthFormat, int colorFormat,
                                                  uint32_t flags, int readWriteMode, int antiAliasing)
{
    GfxDevice& device = GetGfxDevice();
    const int defaultHDR = device.GetDefaultHDRRTFormat();
    // The two default formats are resolved before the search, because free textures are compared
    // by their actual format.
    if (colorFormat == RenderTexture::kFormatDefaultHDR)
        colorFormat = defaultHDR;
    else if (colorFormat == RenderTexture::kFormatDefault)
        colorFormat = device.GetDefaultRTFormat();

    const bool linearSpace = GetActiveColorSpace() == 1;
    const bool srgbRequested = readWriteMode == kRWSRGB || (readWriteMode == kRWDefault && linearSpace);
    // The default HDR format is never treated as sRGB, even when the caller asks for kRWSRGB.
    const bool srgb = srgbRequested && colorFormat != defaultHDR;
    // What the texture keeps: sRGB reads and writes exist only in linear space.
    const bool storedSRGB = srgb && linearSpace;
    const bool cube = (flags & kFlagCubeMap) != 0;
    const int dimension = cube ? RenderTexture::kDimensionCube : RenderTexture::kDimension2D;

    if (width < 1 || height < 1)
    {
        RenderManager* manager = GetRenderManagerPtr();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (cube || camera == nullptr)
            return nullptr;
        const RenderViewport pixels = RectfToViewport(camera->GetScreenViewportRect());
        // One size below 1 makes both relative: a request of 256 by 0 takes the camera's full
        // width and height, and the 256 is not used.
        width = RelativeSize(width, pixels.width);
        height = RelativeSize(height, pixels.height);
    }
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    const bool depthSurfaceFlag = (flags & kFlagDepthSurface) != 0;

    // Reuse the earliest given-back texture of the same description.
    for (FreeEntry* entry = m_FreeHead; entry != nullptr; entry = entry->next)
    {
        // An entry whose texture is gone is passed over but stays in the list until GarbageCollect
        // or Cleanup removes it.
        RenderTexture* texture = FindTexture(entry->instanceID);
        if (texture == nullptr || texture->GetDepthFormat() != depthFormat ||
            texture->GetColorFormat() != colorFormat || texture->GetDimension() != dimension ||
            texture->GetSRGBReadWrite() != storedSRGB || texture->GetAntiAliasing() != antiAliasing ||
            texture->GetDepthSurfaceFlag() != depthSurfaceFlag || texture->GetDataWidth() != width ||
            texture->GetDataHeight() != height)
            continue;
        // The ID is read before RemoveFree gives up the entry. Removing inside the loop is fine
        // because this branch returns and does not read entry->next again.
        m_Taken.insert(entry->instanceID);
        RemoveFree(entry);
        // Sampler settings are not part of the match, so whatever the last holder set is
        // overwritten before the texture goes out again.
        GLTextureSettings& settings = texture->GetSettings();
        settings.m_FilterMode = 1;
        settings.m_Aniso = 0;
        settings.m_MipBias = 0.0f;
        settings.m_WrapMode = 1;
        texture->ApplySettings();
        const bool contentsNotNeeded = (flags & kFlagContentsNotNeeded) != 0;
        // Set for both values, so a texture lent earlier with the flag does not carry it over to
        // this request.
        texture->SetContentsNotNeeded(contentsNotNeeded);
        if (contentsNotNeeded)
            RenderTexture::DiscardContents(texture, true, true);
        return texture;
    }

    ++m_NameCounter;
    Object* object = ProduceObject(ClassID::RenderTexture, 0, kMemRenderer, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    RenderTexture* texture = static_cast<RenderTexture*>(object);
    // The reset comes before the setters, which it would otherwise undo.
    texture->ResetToDefaults();
    texture->SetHideFlags(kHideFlagsTempBuffer);
    char name[64];
    std::snprintf(name, sizeof(name), "TempBuffer %d %ix%i", m_NameCounter, width, height);
    texture->SetName(name);
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(colorFormat);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(dimension);
    // In gamma space kRWSRGB makes this true while the search compares with false, so reuse relies
    // on the texture reporting what it keeps, not what it was given.
    texture->SetSRGBReadWrite(srgb);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetDepthSurfaceFlag(depthSurfaceFlag);
    texture->AfterLoad(4);
    m_Taken.insert(texture->GetInstanceID());
    return texture;
}

void RenderBufferManager::ReleaseTempBuffer(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const int instanceID = texture->GetInstanceID();
    auto it = m_Taken.find(instanceID);
    // A second release of the same texture ends here, since the first took its ID out of m_Taken.
    // This keeps an ID from entering the free list twice.
    if (it == m_Taken.end())
    {
        LogOutput("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, "", 0, LogModeError,
                  instanceID, 0);
        return;
    }
    m_Taken.erase(it);
    AppendFree(instanceID);
}

void RenderBufferManager::GarbageCollect(int maxAge)
{
    // Advanced before the ages are taken: a texture stamped 10 has age 1 when the counter becomes
    // 11. So maxAge 0 destroys it on this call, and maxAge 1 on the next.
    ++m_FrameCounter;
    for (FreeEntry* entry = m_FreeHead; entry != nullptr;)
    {
        FreeEntry* next = entry->next;
        const int age = m_FrameCounter - entry->frame;
        // A negative age also counts as expired, so an entry stamped ahead of the counter cannot
        // linger.
        if (age > maxAge || age < 0)
        {
            const int instanceID = entry->instanceID;
            RemoveFree(entry);
            if (RenderTexture* texture = FindTexture(instanceID))
                DestroySingleObject(texture);
        }
        entry = next;
    }
}

void RenderBufferManager::Cleanup()
{
    // Copied first: destroying a texture may run code that asks the pool.
    dynamic_array<int> taken(kMemTempAlloc);
    for (int instanceID : m_Taken)
        taken.push_back(instanceID);
    // Emptied before the destruction starts, so a release made meanwhile for one of these textures
    // is rejected instead of putting it on the free list.
    m_Taken.clear();
    for (int instanceID : taken)
        if (RenderTexture* texture = FindTexture(instanceID))
            DestroySingleObject(texture);
    // The head is read afresh on each pass, so entries added while a texture is being destroyed
    // are handled too.
    while (m_FreeHead != nullptr)
    {
        const int instanceID = m_FreeHead->instanceID;
        RemoveFree(m_FreeHead);
        if (RenderTexture* texture = FindTexture(instanceID))
            DestroySingleObject(texture);
    }
}
