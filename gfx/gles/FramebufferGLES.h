#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include "gfx/gles/RenderSurfaceGLES.h"
#include <cstdint>

class GLESApi;
class GfxDeviceGLES;
struct ContextGLES;

// A set of surfaces rendered into together: the key of the framebuffer cache.
struct RenderTargetSetupGLES
{
    RenderSurfaceGLES* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceGLES* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    uint8_t colorLoadAction = 0;
    uint8_t depthLoadAction = 0;

    bool operator==(const RenderTargetSetupGLES& o) const;
    bool operator!=(const RenderTargetSetupGLES& o) const { return !(*this == o); }
    bool Uses(const RenderSurfaceGLES* surface) const;
};

// Orders setups by colour count, each colour, depth, mip level, cube face.
struct RenderTargetSetupLess
{
    bool operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const;
};

// The render-target state of one GL context: framebuffer objects built from
// surface sets (cached, since they cannot be shared between contexts), the
// setup chosen and the one bound, and the viewport and scissor last sent.
// Choosing a setup costs no GL call; it is bound by the next Apply.
class FramebufferGLES
{
public:
    FramebufferGLES(ContextGLES* context, GLESApi* api);
    ~FramebufferGLES();

    // The two surfaces standing for every context's default framebuffer.
    static RenderSurfaceGLES& BackBufferColor();
    static RenderSurfaceGLES& BackBufferDepth();
    // Gives both their initial values again (their GL objects went with the
    // device's contexts).
    static void ResetBackBufferSurfaces();
    // True once the shell has given the back buffer its surfaces (they have a
    // size). Before that the back buffer stands for a default framebuffer
    // that may not exist: a surfaceless or window-less context has none.
    static bool HasBackBufferSurfaces();

    // Makes the back-buffer setup the framebuffer of the given name (the one
    // bound when the context was set up) and the current and bound setup.
    void SetupBackBuffer(uint32_t defaultFramebuffer);
    // The framebuffer of a setup, built and cached on first use.
    uint32_t GetFramebuffer(const RenderTargetSetupGLES& setup);
    // Enters a setup with a framebuffer the caller owns.
    void RegisterFramebuffer(const RenderTargetSetupGLES& setup, uint32_t framebuffer);
    // Copies the surfaces into the two back-buffer records, rebuilds the
    // back-buffer setup and enters it with the name. The current and bound
    // setups stay as they are.
    void SetBackBuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth, uint32_t framebuffer);
    // Chooses a setup (SetRenderTargets): store actions of the setup being
    // left run, the requested viewport and scissor become the first colour's
    // size. False when the setup is the current one byte for byte.
    bool SetTarget(const RenderTargetSetupGLES& setup);
    void SetBackBufferTarget() { SetTarget(m_BackBufferSetup); }
    // Binds the current setup, sends viewport and scissor when they changed and
    // runs the load actions of a newly bound target.
    void Apply(GfxDeviceGLES& device);
    bool IsApplied() const { return m_Applied; }

    void SetViewport(const RectInt& rect);
    void SetScissor(const RectInt& rect);
    const RectInt& GetViewport() const { return m_RequestedViewport; }
    const RectInt& GetScissor() const { return m_RequestedScissor; }
    // Viewport and scissor are sent again by the next Apply.
    void ForgetViewportAndScissor();

    // Invalidates the contents of the bound setup's surfaces whose store
    // action asks for it and resets those store actions.
    void RunStoreActions();
    // Invalidates the colour surfaces (by index bits) and depth with stencil
    // of the bound framebuffer, when the context can invalidate.
    void InvalidateBound(uint32_t colorMask, bool depth);

    // Removes every cached framebuffer using the surface (deleting those the
    // state made); the current setup falls back to the back buffer when it
    // used the surface. True when the surface was in the current setup.
    bool ForgetSurface(RenderSurfaceGLES* surface);
    // Deletes the framebuffers this state made and empties the cache.
    void DeleteFramebuffers();
    // Empties the cache without deleting anything (the context was lost).
    void ForgetFramebuffers();

    const RenderTargetSetupGLES& GetCurrentSetup() const { return m_CurrentSetup; }
    const RenderTargetSetupGLES& GetBoundSetup() const { return m_BoundSetup; }
    const RenderTargetSetupGLES& GetBackBufferSetup() const { return m_BackBufferSetup; }
    RenderTargetSetupGLES& GetBackBufferSetupForUpdate() { return m_BackBufferSetup; }
    uint32_t GetCurrentFramebuffer() const { return m_CurrentFramebuffer; }
    size_t GetCachedCount() const { return m_Cache.size(); }
    int GetDefaultTarget() const { return m_DefaultTarget; }

private:
    struct CacheEntry
    {
        uint32_t name = 0;
        bool owned = false;
    };
    uint32_t CreateFramebuffer(const RenderTargetSetupGLES& setup);
    void LabelFramebuffer(uint32_t framebuffer, const RenderTargetSetupGLES& setup);
    void SendViewportAndScissor();

    LabelledMap<RenderTargetSetupGLES, CacheEntry, RenderTargetSetupLess> m_Cache;
    int m_DefaultTarget;
    RenderTargetSetupGLES m_BackBufferSetup;
    RenderTargetSetupGLES m_BoundSetup;
    uint32_t m_BoundFramebuffer;
    RectInt m_SentViewport;
    RectInt m_SentScissor;
    bool m_ViewportKnown;
    bool m_ScissorKnown;
    RenderTargetSetupGLES m_CurrentSetup;
    uint32_t m_CurrentFramebuffer;
    RectInt m_RequestedViewport;
    RectInt m_RequestedScissor;
    bool m_Applied;
    ContextGLES* m_Context;
    GLESApi* m_Api;
};
