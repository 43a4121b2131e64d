/*
 * Turns sets of surfaces into GL framebuffer objects, caches them and binds them late. SetTarget
 * records the chosen setup and finds or builds its framebuffer; Apply later binds it, sends
 * viewport and scissor and handles the load actions. The state therefore tracks two setups, the
 * current one that was chosen and the bound one that was last applied, and store actions work on
 * the bound one. The back-buffer records are globals shared by all FramebufferGLES objects, while
 * the cache and the sent rectangles belong to one object. Cache keys hold raw surface pointers,
 * which is why ForgetSurface removes the entries of a surface.
 */
#include "gfx/gles/FramebufferGLES.h"
#include "core/memory/MemoryLabels.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/log/LogOutput.h"
#include <algorithm>
#include <string>
#include <tuple>

namespace
{
RenderSurfaceGLES MakeBackBufferSurface(bool color)
{
    RenderSurfaceGLES surface;
    surface.colorSurface = color;
    surface.backBuffer = true;
    surface.samples = 1;
    return surface;
}

// Back-buffer setups hold the addresses of these two records. Assigning new contents in place
// therefore changes neither the setups nor their cache key, which compares pointers.
RenderSurfaceGLES gBackBufferColor = MakeBackBufferSurface(true);
RenderSurfaceGLES gBackBufferDepth = MakeBackBufferSurface(false);

// Covers the unsized format name and the two sized packed ones. For any other format
// CreateFramebuffer gives the stencil attachment the name 0.
bool IsDepthStencilFormat(uint32_t format)
{
    return format == GL_DEPTH_STENCIL || format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8;
}
}  // namespace

// Also compares the load actions, which RenderTargetSetupLess leaves out. Two setups that differ
// only in a load action are thus a change for SetTarget but share one cached framebuffer. Colour
// slots past colorCount are compared too, so unused slots should stay null.
bool RenderTargetSetupGLES::operator==(const RenderTargetSetupGLES& o) const
{
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (color[i] != o.color[i])
            return false;
    return depth == o.depth && colorCount == o.colorCount && mipLevel == o.mipLevel && cubeFace == o.cubeFace &&
           colorLoadAction == o.colorLoadAction && depthLoadAction == o.depthLoadAction;
}

bool RenderTargetSetupGLES::Uses(const RenderSurfaceGLES* surface) const
{
    // Without this test a null surface would match every setup that has no depth surface.
    if (surface == nullptr)
        return false;
    if (depth == surface)
        return true;
    for (int i = 0; i < colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (color[i] == surface)
            return true;
    return false;
}

// Defines which setups share a framebuffer, so each field that changes the attachments must take
// part. With the same surfaces, mip 0 face 1 sorts before mip 1 face 0.
bool RenderTargetSetupLess::operator()(const RenderTargetSetupGLES& a, const RenderTargetSetupGLES& b) const
{
    if (a.colorCount != b.colorCount)
        return a.colorCount < b.colorCount;
    // std::less gives a total order even for pointers to unrelated objects, which the built-in <
    // does not promise.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (a.color[i] != b.color[i])
            return std::less<const RenderSurfaceGLES*>()(a.color[i], b.color[i]);
    if (a.depth != b.depth)
        return std::less<const RenderSurfaceGLES*>()(a.depth, b.depth);
    return std::tie(a.mipLevel, a.cubeFace) < std::tie(b.mipLevel, b.cubeFace);
}

RenderSurfaceGLES& FramebufferGLES::BackBufferColor() { return gBackBufferColor; }
RenderSurfaceGLES& FramebufferGLES::BackBufferDepth() { return gBackBufferDepth; }

bool FramebufferGLES::HasBackBufferSurfaces() { return gBackBufferColor.width > 0 && gBackBufferColor.height > 0; }

void FramebufferGLES::ResetBackBufferSurfaces()
{
    gBackBufferColor = MakeBackBufferSurface(true);
    gBackBufferDepth = MakeBackBufferSurface(false);
}

FramebufferGLES::FramebufferGLES(ContextGLES* context, GLESApi* api)
    : m_Cache(RenderTargetSetupLess(), LabelledAllocator<std::pair<const RenderTargetSetupGLES, CacheEntry>>(kMemGfxDevice))
    , m_DefaultTarget(0)
    , m_BoundFramebuffer(0)
    , m_ViewportKnown(false)
    , m_ScissorKnown(false)
    , m_CurrentFramebuffer(0)
    , m_Applied(false)
    , m_Context(context)
    , m_Api(api)
{
    // Both setups start as the back buffer under the name 0. The cache has no entry for it yet:
    // SetupBackBuffer or SetBackBuffer must enter one, or GetFramebuffer would build a new object
    // for that setup.
    m_BackBufferSetup.color[0] = &gBackBufferColor;
    m_BackBufferSetup.depth = &gBackBufferDepth;
    m_BackBufferSetup.colorCount = 1;
    m_BoundSetup = m_BackBufferSetup;
    m_CurrentSetup = m_BackBufferSetup;
}

FramebufferGLES::~FramebufferGLES() = default;

void FramebufferGLES::SetupBackBuffer(uint32_t defaultFramebuffer)
{
    RenderTargetSetupGLES setup;
    setup.color[0] = &gBackBufferColor;
    setup.depth = &gBackBufferDepth;
    setup.colorCount = 1;
    m_BackBufferSetup = setup;
    CacheEntry& entry = m_Cache[setup];
    // An object built earlier for this setup would be lost once its name is overwritten, so it is
    // deleted here, unless it is the very framebuffer being entered.
    if (entry.owned && entry.name != defaultFramebuffer)
        m_Api->DeleteFramebuffer(entry.name);
    entry.name = defaultFramebuffer;
    // Not owned: ForgetSurface and DeleteFramebuffers drop such an entry without deleting the GL
    // object.
    entry.owned = false;
    m_BoundSetup = setup;
    m_CurrentSetup = setup;
    m_BoundFramebuffer = defaultFramebuffer;
    m_CurrentFramebuffer = defaultFramebuffer;
    m_RequestedViewport = RectInt(0, 0, gBackBufferColor.width, gBackBufferColor.height);
    m_RequestedScissor = m_RequestedViewport;
    // The rectangles GL holds are not known at this point, so both count as unsent; with m_Applied
    // false the next Apply binds and sends everything.
    ForgetViewportAndScissor();
    m_Applied = false;
}

void FramebufferGLES::RegisterFramebuffer(const RenderTargetSetupGLES& setup, uint32_t framebuffer)
{
    CacheEntry& entry = m_Cache[setup];
    if (entry.owned && entry.name != framebuffer)
        m_Api->DeleteFramebuffer(entry.name);
    entry.name = framebuffer;
    entry.owned = false;
    // Neither setup sorts before the other, which is how the map defines equal keys. Testing with
    // operator== would miss a current setup that differs only in its load actions and would leave
    // m_CurrentFramebuffer with the old name.
    if (RenderTargetSetupLess()(setup, m_CurrentSetup) == false && RenderTargetSetupLess()(m_CurrentSetup, setup) == false)
        m_CurrentFramebuffer = framebuffer;
}

void FramebufferGLES::SetBackBuffer(const RenderSurfaceGLES* color, const RenderSurfaceGLES* depth, uint32_t framebuffer)
{
    // A null argument leaves that back-buffer record as it was.
    if (color != nullptr)
    {
        gBackBufferColor = *color;
        gBackBufferColor.backBuffer = true;
        gBackBufferColor.colorSurface = true;
        // The record is a copy of the caller's surface, so it must not claim the storage as well.
        gBackBufferColor.ownsStorage = false;
    }
    if (depth != nullptr)
    {
        gBackBufferDepth = *depth;
        gBackBufferDepth.backBuffer = true;
        gBackBufferDepth.colorSurface = false;
        gBackBufferDepth.ownsStorage = false;
    }
    RenderTargetSetupGLES setup;
    setup.color[0] = &gBackBufferColor;
    setup.depth = &gBackBufferDepth;
    setup.colorCount = 1;
    m_BackBufferSetup = setup;
    RegisterFramebuffer(setup, framebuffer);
}

uint32_t FramebufferGLES::GetFramebuffer(const RenderTargetSetupGLES& setup)
{
    auto it = m_Cache.find(setup);
    if (it != m_Cache.end())
        return it->second.name;
    const uint32_t name = CreateFramebuffer(setup);
    CacheEntry& entry = m_Cache[setup];
    entry.name = name;
    // Marks the object as made here, so that it is deleted when its entry is dropped.
    entry.owned = true;
    return name;
}

// Builds the object by binding it, attaching each surface that has storage and binding the
// previous framebuffer again. A texture is preferred over a renderbuffer when a surface has both.
uint32_t FramebufferGLES::CreateFramebuffer(const RenderTargetSetupGLES& setup)
{
    GLESApi& api = *m_Api;
    const GraphicsCaps& caps = GetGraphicsCaps();
    // SetTarget can get here while the old target is still bound, and m_BoundFramebuffer has to
    // keep matching GL, so the binding is restored at the end.
    const uint32_t previous = api.GetFramebufferBinding(0);
    GLuint name = 0;
    api.gl.glGenFramebuffers(1, &name);
    api.BindFramebuffer(0, name);
    const GLenum target = api.GetTranslation().values[GLESTranslation::kDrawFramebuffer];
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        const RenderSurfaceGLES* surface = setup.color[i];
        // A slot without storage stays unattached; Apply gives the same slot GL_NONE as its draw
        // buffer.
        if (surface == nullptr || !surface->HasStorage())
            continue;
        const GLenum attachment = GLenum(GL_COLOR_ATTACHMENT0 + i);
        const uint32_t texture = GetSurfaceTextureGLES(*surface);
        if (IsGLESName(texture) && surface->glFormat != 0)
        {
            // Without the capability, level 0 is attached whatever was asked: mipLevel 2 reports
            // the warning and renders into level 0.
            int level = 0;
            if (caps.gles.renderToMipLevels)
                level = setup.mipLevel;
            else if (setup.mipLevel != 0)
                ReportError(LogModeWarning, __LINE__,
                            "Warning: Rendering to mipmap levels other than zero is not supported on this device");
            if (surface->dimension == 4)
            {
                // The GL face targets are consecutive, so face 3 becomes
                // GL_TEXTURE_CUBE_MAP_NEGATIVE_Y. The default cubeFace of -1 is clamped to 0, the
                // positive X face.
                const int face = std::clamp(int(setup.cubeFace), 0, 5);
                api.gl.glFramebufferTexture2D(target, attachment, GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), texture, level);
            }
            else if (surface->dimension == 2 && surface->samples >= 2 && caps.gles.hasMultisampledRenderToTexture &&
                     api.gl.glFramebufferTexture2DMultisampleEXT != nullptr)
                api.gl.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, texture, level, surface->samples);
            else
                api.gl.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, texture, level);
        }
        else if (IsGLESName(surface->renderbuffer))
            api.gl.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->renderbuffer);
        else if (IsGfxLevelCore(api.GetLevel()) && api.gl.glDrawBuffer != nullptr)
            api.gl.glDrawBuffer(GL_NONE);
    }
    if (const RenderSurfaceGLES* depth = setup.depth; depth != nullptr && depth->HasStorage())
    {
        // A packed format holds depth and stencil in one object, which is then attached at both
        // points.
        const bool depthStencil = caps.hasPackedDepthStencil && IsDepthStencilFormat(depth->glFormat);
        const uint32_t texture = GetSurfaceTextureGLES(*depth);
        if (IsGLESName(texture))
        {
            api.gl.glFramebufferTexture2D(target, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
            // Name 0 leaves the stencil point empty, so a depth-only texture is never attached as
            // stencil.
            api.gl.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                          depthStencil && caps.hasDepthStencilTextures ? texture : 0, 0);
        }
        else if (IsGLESName(depth->renderbuffer))
        {
            api.gl.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->renderbuffer);
            // The same rule as for textures: the renderbuffer serves as stencil only when its
            // format is packed.
            api.gl.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil ? depth->renderbuffer : 0);
        }
    }
    if (caps.gles.hasDebugLabel)
        LabelFramebuffer(name, setup);
    // An incomplete framebuffer renders nothing: it is reported (and still
    // cached, so that the report comes once per set of surfaces).
    api.CheckFramebufferStatus(name, 1);
    api.BindFramebuffer(0, previous);
    return name;
}

void FramebufferGLES::LabelFramebuffer(uint32_t framebuffer, const RenderTargetSetupGLES& setup)
{
    // The framebuffer takes the label its attachments share.
    std::string shared;
    // Tells the first label from later ones. Labels A, A give A; A, B clear the result, and
    // nothing can fill it again because only the first surface assigns it.
    bool first = true;
    auto take = [&](const RenderSurfaceGLES* surface) {
        const uint32_t texture = GetSurfaceTextureGLES(*surface);
        std::string label;
        if (IsGLESName(texture))
            label = m_Api->GetObjectLabel(kGLESObjectTexture, texture, 128);
        else if (IsGLESName(surface->renderbuffer))
            label = m_Api->GetObjectLabel(kGLESObjectRenderbuffer, surface->renderbuffer, 128);
        if (first)
            shared = label;
        else if (label != shared)
            shared.clear();
        first = false;
    };
    for (int i = 0; i < setup.colorCount && i < kMaxSupportedRenderTargets; ++i)
        if (setup.color[i] != nullptr && setup.color[i]->HasStorage())
            take(setup.color[i]);
    if (setup.depth != nullptr)
        take(setup.depth);
    if (!shared.empty())
        m_Api->ObjectLabel(kGLESObjectFramebuffer, framebuffer, shared.c_str());
}

// Has to run while the bound setup's framebuffer is still the one bound in GL, since the
// invalidation applies to the current binding.
void FramebufferGLES::RunStoreActions()
{
    uint32_t colorMask = 0;
    bool depth = false;
    for (int i = 0; i < m_BoundSetup.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceGLES* surface = m_BoundSetup.color[i];
        if (surface != nullptr && surface->storeAction == RenderSurfaceGLES::kStoreInvalidate)
        {
            // One bit per colour slot: slots 0 and 1 give a mask of 3.
            colorMask |= 1u << i;
            // The request is used up here, so leaving the target again does not invalidate
            // contents that were not given up anew. This happens even when the context cannot
            // invalidate and InvalidateBound returns early.
            surface->storeAction = RenderSurfaceGLES::kStoreKeep;
        }
    }
    if (m_BoundSetup.depth != nullptr && m_BoundSetup.depth->storeAction == RenderSurfaceGLES::kStoreInvalidate)
    {
        depth = true;
        m_BoundSetup.depth->storeAction = RenderSurfaceGLES::kStoreKeep;
    }
    InvalidateBound(colorMask, depth);
}

bool FramebufferGLES::SetTarget(const RenderTargetSetupGLES& setup)
{
    // Load actions count in this comparison, so the same surfaces with another load action go
    // through the whole change.
    if (setup == m_CurrentSetup)
        return false;

    // 1. Contents of the target being left that are not wanted any more.
    RunStoreActions();

    // 2.
    m_CurrentSetup = setup;
    // Apply does its work only while this is false; until then GL still has the old target bound.
    m_Applied = false;
    // A depth-only setup takes its size from the depth surface; with neither surface the
    // rectangles are empty.
    const RenderSurfaceGLES* first = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const int width = first != nullptr ? first->width : 0;
    const int height = first != nullptr ? first->height : 0;
    m_RequestedViewport = RectInt(0, 0, width, height);
    m_RequestedScissor = m_RequestedViewport;

    // 3.
    m_CurrentFramebuffer = GetFramebuffer(setup);
    return true;
}

// Sends a rectangle only when it differs from the last one sent or that one is unknown. Viewport
// and scissor are context state in GL, not framebuffer state, so the sent values stay valid across
// a change of framebuffer.
void FramebufferGLES::SendViewportAndScissor()
{
    GLESApi& api = *m_Api;
    if (!m_ViewportKnown || !(m_SentViewport == m_RequestedViewport))
    {
        api.gl.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width, m_RequestedViewport.height);
        m_SentViewport = m_RequestedViewport;
        m_ViewportKnown = true;
    }
    if (!m_ScissorKnown || !(m_SentScissor == m_RequestedScissor))
    {
        api.gl.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width, m_RequestedScissor.height);
        m_SentScissor = m_RequestedScissor;
        m_ScissorKnown = true;
    }
}

void FramebufferGLES::Apply(GfxDeviceGLES& device)
{
    // Nothing was chosen since the last Apply, so repeated calls before draws cost just this test.
    if (m_Applied)
        return;
    GLESApi& api = *m_Api;
    const GraphicsCaps& caps = GetGraphicsCaps();

    // Kept before m_BoundSetup is overwritten, because the mipmap step at the end needs the first
    // colour surface of the target being left.
    RenderSurfaceGLES* left = m_BoundSetup.color[0];
    m_BoundSetup = m_CurrentSetup;
    m_BoundFramebuffer = m_CurrentFramebuffer;
    const bool changed = api.BindFramebuffer(0, m_CurrentFramebuffer);
    // Draw buffers are stored in the framebuffer object, so they are set when the binding changes.
    // Framebuffer 0 has no GL_COLOR_ATTACHMENT points and is skipped.
    if (changed && caps.gles.hasDrawBuffers && m_CurrentFramebuffer != 0 && api.gl.glDrawBuffers != nullptr)
    {
        GLenum buffers[kMaxSupportedRenderTargets];
        // At least one entry is written, so a depth-only setup gets a single GL_NONE.
        const int count = std::max(1, std::min(int(m_CurrentSetup.colorCount), int(kMaxSupportedRenderTargets)));
        for (int i = 0; i < count; ++i)
        {
            const RenderSurfaceGLES* surface = m_CurrentSetup.color[i];
            buffers[i] = surface != nullptr && surface->HasStorage() ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GLenum(GL_NONE);
        }
        api.gl.glDrawBuffers(count, buffers);
    }
    // Comes before the clear below, because the scissor box limits what glClear touches while the
    // scissor test is on.
    SendViewportAndScissor();

    if (changed)
    {
        RenderSurfaceGLES* color = m_CurrentSetup.color[0];
        RenderSurfaceGLES* depth = m_CurrentSetup.depth;
        // Every bound colour surface whose contents are not needed; each
        // is handled once, on the bind that asked for it. The clear reaches
        // all bound colour surfaces, so it is used only when the first is the
        // only one.
        const int colorCount = std::max(1, std::min(int(m_CurrentSetup.colorCount), int(kMaxSupportedRenderTargets)));
        // With two colours of which only the second is don't-care, the mask is 2: that surface can
        // be invalidated, but no colour clear follows because bit 0 is not set.
        uint32_t dontCareMask = 0;
        for (int i = 0; i < colorCount; ++i)
        {
            RenderSurfaceGLES* surface = m_CurrentSetup.color[i];
            if (surface != nullptr && surface->loadAction == RenderSurfaceGLES::kLoadDontCare)
                dontCareMask |= 1u << i;
        }
        const bool colorDontCare = (dontCareMask & 1u) != 0;
        const bool depthDontCare = depth != nullptr && depth->loadAction == RenderSurfaceGLES::kLoadDontCare;
        if (dontCareMask != 0 || depthDontCare)
        {
            // Invalidating and clearing depend on separate capabilities; when a device sets both,
            // the clear comes second so that its values are what remains.
            if (caps.gles.invalidateDontCareAttachments)
                InvalidateBound(dontCareMask, depthDontCare);
            if (caps.gles.clearDontCareAttachments)
            {
                // colorDontCare is set only for a surface that is not null, so color can be
                // dereferenced here.
                const bool clearColor = colorDontCare && colorCount == 1 && color->HasStorage();
                const bool clearDepth = depthDontCare && depth->HasStorage();
                if (clearColor || clearDepth)
                    device.ClearWithState(clearColor, clearDepth, clearDepth, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            }
            // Don't-care holds for one bind. Back at keep, a later bind of the same surface
            // preserves what has been drawn into it since.
            for (int i = 0; i < colorCount; ++i)
                if (m_CurrentSetup.color[i] != nullptr)
                    m_CurrentSetup.color[i]->loadAction = RenderSurfaceGLES::kLoadKeep;
            if (depth != nullptr)
                depth->loadAction = RenderSurfaceGLES::kLoadKeep;
        }
        // The texture target being left builds its mip chain now.
        const uint32_t both = RenderSurfaceGLES::kMipmapped | RenderSurfaceGLES::kAutoMipmaps;
        // Both flags must be set, and the surface must have a texture. This runs after the new
        // framebuffer is bound, once rendering to the old target has ended.
        if (left != nullptr && (left->flags & both) == both && IsGLESName(GetSurfaceTextureGLES(*left)))
            api.GenerateMipmaps(GetSurfaceTextureGLES(*left), left->dimension);
    }
    m_Applied = true;
}

// Before Apply the rectangle is just recorded, so several calls end in a single glViewport. Once
// the target is applied, a changed rectangle goes to GL at once.
void FramebufferGLES::SetViewport(const RectInt& rect)
{
    m_RequestedViewport = rect;
    if (m_Applied && (!m_ViewportKnown || !(m_SentViewport == rect)))
    {
        m_Api->gl.glViewport(rect.x, rect.y, rect.width, rect.height);
        m_SentViewport = rect;
        m_ViewportKnown = true;
    }
}

// Follows the same rule as SetViewport, with its own sent value and known flag, so either
// rectangle can be resent without the other.
void FramebufferGLES::SetScissor(const RectInt& rect)
{
    m_RequestedScissor = rect;
    if (m_Applied && (!m_ScissorKnown || !(m_SentScissor == rect)))
    {
        m_Api->gl.glScissor(rect.x, rect.y, rect.width, rect.height);
        m_SentScissor = rect;
        m_ScissorKnown = true;
    }
}

// With the flags cleared, the next send goes out even if the rectangle equals the last one sent.
void FramebufferGLES::ForgetViewportAndScissor()
{
    m_ViewportKnown = false;
    m_ScissorKnown = false;
}

void FramebufferGLES::InvalidateBound(uint32_t colorMask, bool depth)
{
    // An empty request returns here, so callers can pass their mask unchecked.
    if (!GetGraphicsCaps().gles.hasInvalidateFramebuffer || (colorMask == 0 && !depth))
        return;
    // The default framebuffer names its buffers GL_COLOR, GL_DEPTH and GL_STENCIL, while
    // framebuffer objects use attachment points; the wrong set would be a GL error.
    const bool defaultFramebuffer = m_Api->GetFramebufferBinding(0) == 0;
    // Room for each colour slot plus depth and stencil. On a framebuffer object, mask 3 with depth
    // fills four entries: colours 0 and 1, depth, stencil.
    uint32_t attachments[kMaxSupportedRenderTargets + 2];
    int count = 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        if ((colorMask & (1u << i)) != 0)
            attachments[count++] = defaultFramebuffer ? (i == 0 ? uint32_t(GL_COLOR) : 0u) : uint32_t(GL_COLOR_ATTACHMENT0 + i);
        // The default framebuffer has one colour entry, so higher mask bits are ignored for it.
        if (defaultFramebuffer && i == 0)
            break;
    }
    if (depth)
    {
        attachments[count++] = defaultFramebuffer ? uint32_t(GL_DEPTH) : uint32_t(GL_DEPTH_ATTACHMENT);
        attachments[count++] = defaultFramebuffer ? uint32_t(GL_STENCIL) : uint32_t(GL_STENCIL_ATTACHMENT);
    }
    m_Api->InvalidateFramebuffer(count, attachments);
}

// Must be called while the surface record is still alive: SetTarget runs the store actions of the
// bound setup, which may read and write that surface.
bool FramebufferGLES::ForgetSurface(RenderSurfaceGLES* surface)
{
    for (auto it = m_Cache.begin(); it != m_Cache.end();)
    {
        if (it->first.Uses(surface))
        {
            if (it->second.owned)
            {
                uint32_t name = it->second.name;
                m_Api->DeleteFramebuffer(name);
            }
            // erase returns the next entry, which keeps the iterator valid while entries are
            // removed.
            it = m_Cache.erase(it);
        }
        else
            ++it;
    }
    const bool inCurrent = m_CurrentSetup.Uses(surface);
    if (inCurrent)
    {
        // The empty setup matters when the back buffer itself uses the surface: SetTarget would
        // otherwise see no change and keep the framebuffer name whose entry was just erased.
        m_CurrentSetup = RenderTargetSetupGLES();   // forces the change
        SetTarget(m_BackBufferSetup);
    }
    else if (m_BoundSetup.Uses(surface))
    {
        // Another setup is already chosen but GL was still on the one being forgotten. Deleting a
        // bound framebuffer makes GL fall back to framebuffer 0, so the chosen one is bound right
        // away and both rectangles are sent again.
        m_BoundSetup = m_CurrentSetup;
        m_BoundFramebuffer = m_CurrentFramebuffer;
        m_Api->BindFramebuffer(0, m_CurrentFramebuffer);
        ForgetViewportAndScissor();
        SendViewportAndScissor();
    }
    return inCurrent;
}

// Entries with a framebuffer owned elsewhere are dropped but not deleted. The back-buffer entry
// goes too, unlike in ForgetFramebuffers, so it has to be entered again before that setup is
// looked up.
void FramebufferGLES::DeleteFramebuffers()
{
    for (auto& entry : m_Cache)
    {
        if (entry.second.owned)
        {
            uint32_t name = entry.second.name;
            m_Api->DeleteFramebuffer(name);
        }
    }
    m_Cache.clear();
}

void FramebufferGLES::ForgetFramebuffers()
{
    // The back buffer is the context's default framebuffer, not one of ours.
    const auto backBuffer = m_Cache.find(m_BackBufferSetup);
    // Copied by value because clear() destroys the element the iterator points to. If there was no
    // entry, the default one has name 0 and is not owned.
    const CacheEntry entry = backBuffer != m_Cache.end() ? backBuffer->second : CacheEntry();
    m_Cache.clear();
    m_Cache[m_BackBufferSetup] = entry;
}
