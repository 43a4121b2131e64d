/*
 * Stands in for a real graphics device in tests of render targets: it draws nothing and turns each
 * request into data a test can read. Surfaces are heap records owned by the device, and the
 * handles given out are plain pointers to them, so a record stays readable after it is destroyed.
 * Binding replaces one stored setup, from which the active surfaces and the current target size
 * are answered. ScopedTargetDevice installs such a device together with generous capabilities, and
 * on leaving scope removes it, deletes it and puts the old capabilities back.
 */
#pragma once
#include "gfx/device/GraphicsCaps.h"
#include "tests/gfx/device/GfxTestHelpers.h"
#include <memory>

// A recording device that makes render surfaces as plain records, keeps the
// bound setup and counts resolves, discards and grabs. It has a 640 x 480
// back buffer and a render-target size limit.
class TargetDevice : public RecordingGfxDevice
{
public:
    struct Surface : RenderSurfaceBase
    {
        uint32_t createFlags = 0;
        // Set instead of freeing the record, so a test can check the destruction through a pointer
        // it kept.
        bool destroyed = false;
    };

    explicit TargetDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x) : RecordingGfxDevice(renderer)
    {
        // The back buffer is made of ordinary records and bound at once, so a fresh device already
        // reports a 640 x 480 target before any call to SetRenderTargets.
        m_BackBufferColor = RenderSurfaceHandle(NewSurface(true, 640, 480, 1, 0));
        m_BackBufferDepth = RenderSurfaceHandle(NewSurface(false, 640, 480, 1, 0));
        m_Bound.color[0] = m_BackBufferColor;
        m_Bound.colorCount = 1;
        m_Bound.depth = m_BackBufferDepth;
    }
    static TargetDevice* Create(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
    {
        // The device comes from the labelled allocator and is released through DeleteDevice, as
        // the destructor of ScopedTargetDevice does. It must not live on the stack there.
        return QuarnNew<TargetDevice>(kMemGfxDevice, renderer);
    }

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int, int,
                                                 int format, uint32_t flags) override
    {
        return MakeSurface(true, texture, width, height, samples, format, flags);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int,
                                                 int format, uint32_t flags) override
    {
        return MakeSurface(false, texture, width, height, samples, format, flags);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The caller's handle is reset after the record is marked, so a second call with the same
        // handle changes nothing. Other copies of the handle still point to the record.
        if (surface.object != nullptr)
            static_cast<Surface*>(surface.object)->destroyed = true;
        surface.Reset();
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override
    {
        // The whole setup is replaced, so slots the new setup leaves empty become empty here too.
        // The copy in the list keeps the order of binds for the test.
        m_Bound = setup;
        setups.push_back(setup);
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override { return m_Bound.color[index]; }
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_Bound.depth; }
    void ResolveColorSurface(RenderSurfaceHandle, RenderSurfaceHandle) override { ++resolves; }
    void DiscardContents(RenderSurfaceHandle& surface) override
    {
        // The discard leaves its trace in the surface itself as load action 2. An empty handle is
        // ignored.
        if (surface.object != nullptr)
            surface.object->loadAction = 2;
    }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle, int x, int y, int width,
                               int height) override
    {
        // Only the last grab is kept; a later one overwrites both the target and the rectangle.
        grabbed = color;
        grab = RectInt(x, y, width, height);
    }
    int GetCurrentTargetHeight() const override
    {
        // The size comes from the first colour slot. A setup with nothing in that slot, such as
        // depth only, reports 0.
        return m_Bound.color[0].object != nullptr ? m_Bound.color[0].object->height : 0;
    }
    bool IsRenderTargetSizeSupported(int width, int height) const override
    {
        // The limit is inclusive and applies to each side: 4096 x 4096 passes with the default,
        // 4097 x 1 does not.
        return width <= maxSize && height <= maxSize;
    }

    Surface* NewSurface(bool color, int width, int height, int samples, uint32_t flags)
    {
        // Each record has its own allocation, so the pointers inside handles stay valid when the
        // vector grows.
        m_Surfaces.push_back(std::make_unique<Surface>());
        Surface* surface = m_Surfaces.back().get();
        surface->colorSurface = color;
        surface->width = width;
        surface->height = height;
        surface->samples = samples;
        surface->createFlags = flags;
        return surface;
    }
    RenderSurfaceHandle MakeSurface(bool color, TextureID texture, int width, int height, int samples, int format,
                                    uint32_t flags)
    {
        // A refusal happens before a record is made and returns an empty handle, which lets a test
        // follow the failure path of its caller.
        if (refuseSurfaces)
            return RenderSurfaceHandle();
        Surface* surface = NewSurface(color, width, height, samples, flags);
        surface->textureID = texture;
        surface->format = format;
        return RenderSurfaceHandle(surface);
    }
    // The cast is valid only for handles that came from this device. An empty handle gives null.
    static Surface* AsSurface(RenderSurfaceHandle handle) { return static_cast<Surface*>(handle.object); }

    const RenderTargetSetup& Bound() const { return m_Bound; }

    // Immediate-mode primitives as drawn: topology, colour, texture
    // coordinates and vertices in order.
    struct ImmediateDraw
    {
        GfxPrimitiveType topology;
        ColorRGBAf color;
        std::vector<Vector3f> texCoords;
        std::vector<Vector3f> vertices;
    };
    std::vector<ImmediateDraw> immediateDraws;
    void ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns*) override
    {
        // Opens a new record. The colour, texture coordinate and vertex calls write to the last
        // record, so they need an ImmediateBegin before them.
        immediateDraws.push_back(ImmediateDraw{topology, ColorRGBAf(), {}, {}});
    }
    // A record has a single colour, so the last call before the next ImmediateBegin wins.
    void ImmediateColor(float r, float g, float b, float a) override { immediateDraws.back().color = ColorRGBAf(r, g, b, a); }
    void ImmediateTexCoordAll(float x, float y, float z) override { immediateDraws.back().texCoords.emplace_back(x, y, z); }
    void ImmediateVertex(float x, float y, float z) override { immediateDraws.back().vertices.emplace_back(x, y, z); }
    void ImmediateEnd() override {}

    // Procedural draws and the recording setters of pass state.
    void DrawNullGeometry(GfxPrimitiveType, int vertexCount, int instanceCount) override
    {
        // Six vertices in two instances are logged as "DrawNullGeometry 6 2". The topology is not
        // logged.
        calls.push_back("DrawNullGeometry " + std::to_string(vertexCount) + " " + std::to_string(instanceCount));
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t offset) override
    {
        calls.push_back("DrawNullGeometryIndirect " + std::to_string(offset));
    }
    // Sets the recording flag of the base class directly, without starting a real recording. The
    // recording setters below log their name only and drop their arguments.
    void SetRecording(bool recording) { m_IsRecording = recording; }
    void RecordSetBlendState(const DeviceBlendState*, const Lumaform::StateValue&, const Lumaform::PropertySheet*,
                             const Lumaform::PropertySheet*) override
    {
        calls.push_back("RecordSetBlendState");
    }
    void RecordSetMaterial(const Lumaform::StateVector&, const Lumaform::StateVector&, const Lumaform::StateVector&,
                           const Lumaform::StateVector&, const Lumaform::StateValue&, const Lumaform::PropertySheet*,
                           const Lumaform::PropertySheet*) override
    {
        calls.push_back("RecordSetMaterial");
    }
    void RecordSetColor(const Lumaform::StateVector&, const Lumaform::PropertySheet*, const Lumaform::PropertySheet*) override
    {
        calls.push_back("RecordSetColor");
    }
    void RecordEnableFog(int, const Lumaform::StateVector&, const Lumaform::StateValue&, const Lumaform::StateValue&,
                         const Lumaform::StateValue&, const Lumaform::PropertySheet*, const Lumaform::PropertySheet*) override
    {
        calls.push_back("RecordEnableFog");
    }
    int GetCurrentTargetWidth() const override
    {
        return m_Bound.color[0].object != nullptr ? m_Bound.color[0].object->width : 0;
    }

    int maxSize = 4096;
    bool refuseSurfaces = false;
    int resolves = 0;
    RenderSurfaceHandle grabbed;
    RectInt grab;
    // Holds the setups passed to SetRenderTargets. The initial back buffer binding is written by
    // the constructor and does not appear here.
    std::vector<RenderTargetSetup> setups;

private:
    RenderTargetSetup m_Bound;
    // Owns every surface, the two of the back buffer included, until the device is deleted.
    std::vector<std::unique_ptr<Surface>> m_Surfaces;
};

// Installs a TargetDevice as the current device with render-texture
// capabilities (multisampling up to 4 samples, mip-mapped render textures,
// every format renderable) and restores the capabilities afterwards.
class ScopedTargetDevice
{
public:
    explicit ScopedTargetDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
        : ScopedTargetDevice(TargetDevice::Create(renderer))
    {
    }
    // Takes a device made by the caller (a TargetDevice subclass).
    explicit ScopedTargetDevice(TargetDevice* device) : m_SavedCaps(GetGraphicsCaps()), m_Device(device)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasRenderTextures = true;
        caps.hasRenderToCubemap = true;
        caps.hasMultiSampleRT = true;
        caps.hasMipMappedRenderTextures = true;
        caps.npotRenderTextures = 2;
        caps.maxRenderTextureSize = 4096;
        for (int i = 0; i < kRenderTextureFormatCount; ++i)
        {
            caps.supportsRenderTextureFormat[i] = true;
            // Bit n stands for n samples, so 1, 2 and 4 samples give 2 + 4 + 16 = 22. The depth
            // counts below add bit 8 for 8 samples.
            caps.renderTextureSampleCounts[i] = caps.renderTextureSampleCountsSRGB[i] = (1u << 1) | (1u << 2) | (1u << 4);
        }
        for (uint32_t& counts : caps.depthSampleCounts)
            counts = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 8);
        SetGfxDevice(m_Device);
    }
    ~ScopedTargetDevice()
    {
        // The device is uninstalled before it is deleted, so the global pointer never refers to a
        // deleted device. The capabilities are global too and would otherwise leak into later
        // tests.
        SetGfxDevice(nullptr);
        m_Device->DeleteDevice();
        GetGraphicsCaps() = m_SavedCaps;
    }
    // A copy would delete the same device a second time and restore the capabilities twice.
    ScopedTargetDevice(const ScopedTargetDevice&) = delete;
    ScopedTargetDevice& operator=(const ScopedTargetDevice&) = delete;

    TargetDevice& operator*() { return *m_Device; }
    TargetDevice* operator->() { return m_Device; }

private:
    // Copied in the initializer list, before the constructor body changes the global capabilities.
    GraphicsCaps m_SavedCaps;
    TargetDevice* m_Device;
};
