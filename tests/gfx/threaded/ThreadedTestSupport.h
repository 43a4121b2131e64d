#pragma once
#include "tests/gfx/device/GfxTestHelpers.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"
#include <atomic>
#include <cstring>
#include <vector>

// The recording device with what the threaded tests watch: uploads, targets,
// presents and ownership hand-overs.
class ThreadedTestDevice : public RecordingGfxDevice
{
public:
    ThreadedTestDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x)
    {
        recordBuffers = true;
        m_BackColor.width = 320;
        m_BackColor.height = 200;
        m_BackDepth.colorSurface = false;
        SetBackBufferColorSurface(RenderSurfaceHandle(&m_BackColor));
        SetBackBufferDepthSurface(RenderSurfaceHandle(&m_BackDepth));
    }

    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int, int) override
    {
        uploadData = data;
        uploadBytes.assign(data, data + dataSize);
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override { lastTargets = setup; }
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        return RenderSurfaceHandle(surface);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        surface->colorSurface = false;
        return RenderSurfaceHandle(surface);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        ++surfacesDestroyed;
        delete surface.object;
        surface.Reset();
    }
    void PresentFrame() override { ++presents; }
    void AcquireThreadOwnership() override { ++acquires; }
    void ReleaseThreadOwnership() override { ++releases; }
    void FinishRendering() override { ++finishes; }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns&) override
    {
        draws.push_back(RecordedDraw{indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                                     std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration});
    }

    const uint8_t* uploadData = nullptr;
    std::vector<uint8_t> uploadBytes;
    RenderTargetSetup lastTargets;
    int surfacesDestroyed = 0;
    int presents = 0;
    int finishes = 0;
    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
};

// Installs the test device as the real device of every client made in the
// fixture's scope and destroys the client at the end.
class ThreadedClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeMemoryLabelIDs();
        SetRealGfxDeviceFactory(&Factory);
    }
    void TearDown() override
    {
        DestroyClient();
        SetRealGfxDeviceFactory(nullptr);
    }

    GfxDeviceClient& MakeClient(uint32_t flags)
    {
        DestroyClient();
        m_Client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags));
        return *m_Client;
    }
    void DestroyClient()
    {
        if (m_Client != nullptr)
            m_Client->DeleteDevice();
        m_Client = nullptr;
    }
    ThreadedTestDevice& Device() { return *static_cast<ThreadedTestDevice*>(m_Client->GetRealDevice()); }

    // Where the client's live stream writes next (without writing).
    size_t WritePosition()
    {
        StreamRingBuffer& stream = m_Client->GetLiveStream();
        return static_cast<uint8_t*>(stream.GetWriteDataPointer(0, 4)) - static_cast<uint8_t*>(stream.GetBuffer());
    }
    template<class T>
    T At(size_t offset)
    {
        T value;
        memcpy(&value, static_cast<uint8_t*>(m_Client->GetLiveStream().GetBuffer()) + offset, sizeof(T));
        return value;
    }

    static GfxDevice* Factory(GfxDeviceRenderer, bool) { return QuarnNew<ThreadedTestDevice>(kMemGfxDevice); }

    GfxDeviceClient* m_Client = nullptr;
};
