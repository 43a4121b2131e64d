/*
 * Brings the OpenGL ES device up and down and keeps its cached state in step with GL.
 * CreateGfxDeviceGLES picks a level and runs Init, which loads the entry points, makes the first
 * context record and then resets every cache. Whatever may change GL behind the device, such as a
 * plugin, a context switch or a recovery, ends in ResetDeviceState, mostly through
 * InvalidateState. Frames start and end on the back buffer of the current context record, so
 * SetExternalContext must have run before any framebuffer is asked for.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/device/GenericDynamicVBO.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include "gfx/gles/GfxDeviceGLESInternal.h"
#include <algorithm>

// The OpenGL ES device: creation, initialisation, invalidation, frames and
// contexts. Its states, programs, buffers, draws, render targets and textures
// are each in a GfxDeviceGLES*.cpp of their own.

// ---------------------------------------------------------------------------
// Creation

namespace
{
// A null constant is set before any dynamic initialiser runs, so a source installed during static
// initialisation is not overwritten.
RenderingAPISource g_RenderingAPISource = nullptr;
}

void SetRenderingAPISource(RenderingAPISource source)
{
    g_RenderingAPISource = source;
}

GfxDevice* CreateGfxDeviceGLES(int requestedLevel)
{
    int level = requestedLevel;
    // Only the "best level" request consults the launch choice; an explicit level passes
    // unchanged. If the source returns 3, for example, the level becomes kGfxLevelES3, while 0 or
    // no source keeps kGfxLevelESLast.
    if (level == kGfxLevelESLast)
    {
        switch (g_RenderingAPISource != nullptr ? g_RenderingAPISource() : 0)
        {
            case 2: level = kGfxLevelES2; break;
            case 3: level = kGfxLevelES3; break;
            case 4: level = kGfxLevelES31; break;
            case 5: level = kGfxLevelES31AEP; break;
            default: level = kGfxLevelESLast; break;
        }
    }
    GfxDeviceGLES* device = QuarnNew<GfxDeviceGLES>(kMemGfxDevice);
    if (device == nullptr)
        return nullptr;
    // The second argument is the top of the level's family, not the caller's request. Asking for
    // ES 3 calls Init(kGfxLevelES3, kGfxLevelESLast), and Init then falls back to the first
    // argument when it chooses the renderer.
    if (!device->Init(level, level >= 1 && level <= kGfxLevelESLast ? kGfxLevelESLast : kGfxLevelCoreLast))
    {
        device->DeleteDevice();
        return nullptr;
    }
    return device;
}

GfxDeviceGLES::GfxDeviceGLES()
    : m_Context(nullptr)
    , m_Ambient(0, 0, 0, 0)
    , m_AlphaReference(-1.0f)
    , m_Initialized(false)
{
    m_DeviceProjection.SetIdentity();
    m_Material = GfxMaterialParams{Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1), Vector4f(0, 0, 0, 1), 0.0f};
    // The state keeps a pointer to a member of this same object, so the device has to stay at one
    // address for its whole life.
    m_State.api = &m_Api;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    // Init sets the flag only after the GL entry points were found. A device whose Init failed
    // therefore skips all GL teardown and just drops its record and global pointers.
    if (m_Initialized)
    {
        DestroyImmediateModeData();
        DestroyDynamicVBO();
        m_VertexDeclarations.Clear();
        ReleaseFixedFunctionPrograms();
        ReleaseSkinningPrograms();
        DestroyComputeBuffers();
        m_ConstantBuffers.Clear(&m_Api);
        // The pooled buffers belong to this device's context: they go with it.
        GetBufferManagerGLES().InvalidateAll();
        // Has to come before m_Context is deleted, because deleting the records frees no GL
        // objects.
        m_Context->DeleteAll(m_Api);
        ReleaseGLESBlitter();
        for (uint32_t& sampler : m_State.samplers)
            m_Api.DeleteSampler(sampler);
        FramebufferGLES::ResetBackBufferSurfaces();
    }
    QuarnDelete(m_Context, kMemGfxDevice);
    m_Context = nullptr;
    // The globals are cleared only while they still point into this device, so a pointer
    // registered by another device survives.
    if (GetGLESApi() == &m_Api)
        SetGLESApi(nullptr);
    if (GetDeviceStateGLES() == &m_State)
        SetDeviceStateGLES(nullptr);
}

bool GfxDeviceGLES::Init(int createdLevel, int requestedLevel)
{
    // 1. The shell's GL set-up; without a context there is nothing to render with.
    if (!InitGLESPlatform() || GetCurrentGLESContext() == nullptr)
    {
        ReportError(LogModeError, __LINE__, "OpenGL ES device: the shell has no GL context to render with");
        return false;
    }
    // 2.
    SetDeviceStateGLES(&m_State);
    // 3.
    const int level = IsGfxLevelES(requestedLevel) && requestedLevel != kGfxLevelESLast ? requestedLevel
                      : (requestedLevel >= 7 && requestedLevel <= 14)                  ? requestedLevel
                                                                                       : createdLevel;
    // A level outside these ranges leaves m_Renderer as the base class set it.
    if (level == kGfxLevelES2)
        m_Renderer = kGfxRendererOpenGLES20;
    else if (level >= kGfxLevelES3 && level <= kGfxLevelESLast)
        m_Renderer = kGfxRendererOpenGLES3x;
    else if (IsGfxLevelCore(level))
        m_Renderer = kGfxRendererOpenGLCore;
    // Passes bind their programs with packed values.
    m_TakesPreparedParameters = true;
    // 4.
    m_Context = QuarnNew<GfxContextGLES>(kMemGfxDevice, createdLevel, requestedLevel);
    // 5.
    m_Api.Init(GetCurrentGLESContext(), createdLevel, requestedLevel);
    // Two basic functions stand in for the whole table: if either is null, the lookup failed and
    // no GL call can be made.
    if (m_Api.gl.glGetString == nullptr || m_Api.gl.glClear == nullptr)
    {
        ReportError(LogModeError, __LINE__, "OpenGL ES device: the GL entry points cannot be found in the program");
        return false;
    }
    // From here on the destructor performs the full GL teardown, so this must not move above the
    // entry-point check.
    m_Initialized = true;
    // Programs of the GLSL kind are built by this device from now on.
    GpuProgramFactories factories;
    factories.createGLSL = &CreateGlslGpuProgramGLES;
    SetGpuProgramFactories(factories);
    // 6.
    SetExternalContext(reinterpret_cast<void*>(uintptr_t(1)));
    // 7.
    m_Api.InsertDebugLog("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    // 8.
    PrintConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device\n", IsGfxLevelES(m_Api.GetLevel()) ? " ES " : " ",
                 m_Api.GetVersion() / 10, m_Api.GetVersion() % 10);
    // 9.
    GfxDepthState noDepth;
    m_State.defaultDepthState = m_State.InternDepthState(noDepth);
    // A state that leaves the colour target unchanged, in one of two forms. With
    // blendInsteadOfColorMask all channels stay writable and source factor 0 with destination
    // factor 1 keeps the old colour; otherwise the write mask is simply 0.
    GfxBlendState noColorWrite;
    if (GetGraphicsCaps().gles.blendInsteadOfColorMask)
    {
        noColorWrite.renderTargetWriteMask = 15;
        noColorWrite.srcBlend = 0;
        noColorWrite.dstBlend = 1;
        noColorWrite.srcBlendAlpha = 0;
        noColorWrite.dstBlendAlpha = 1;
    }
    else
    {
        noColorWrite.renderTargetWriteMask = 0;
        noColorWrite.srcBlend = 1;
        noColorWrite.dstBlend = 0;
        noColorWrite.srcBlendAlpha = 1;
        noColorWrite.dstBlendAlpha = 0;
    }
    m_State.noColorWriteBlendState = m_State.InternBlendState(noColorWrite);
    ResetDeviceState(true);
    // -1 means that no random-write slot is in use.
    m_State.highestRandomWrite = -1;
    for (int i = 0; i < DeviceStateGLES::kRandomWriteCount; ++i)
    {
        m_State.randomWriteTextures[i] = TextureID();
        m_State.randomWriteBuffers[i] = ComputeBufferID();
    }
    // Barrier stamps start at 0 and the write counter at 1, so a resource stamped from the counter
    // counts as written after the last barrier, while one with stamp 0 does not.
    std::fill(std::begin(m_State.barrierStamps), std::end(m_State.barrierStamps), 0u);
    m_State.writeCounter = 1;
    m_State.pendingBarriers = 0;
    m_State.allowedBarriers = kBarrierMaskDraw;
    // 10.
    InvalidateState();
    // 11.
    m_UsesOpenGLClipSpace = true;
    m_SecondClipFlag = false;
    m_GlobalDepthBias = 0.0f;
    m_GlobalSlopeDepthBias = 0.0f;
    return true;
}

int GfxDeviceGLES::GetContextDefaultTarget()
{
    return GetFramebuffer().GetDefaultTarget();
}

void GfxDeviceGLES::SetOptionalCapEnabled(bool enabled)
{
    // Line smoothing is not part of core OpenGL ES, so without the polygon-mode capability the
    // call does nothing.
    if (!GetGraphicsCaps().gles.hasPolygonMode)
        return;
    if (enabled)
        m_Api.Enable(kGLESCapLineSmooth);
    else
        m_Api.Disable(kGLESCapLineSmooth);
}

FramebufferGLES& GfxDeviceGLES::GetFramebuffer()
{
    // There is no current record until SetExternalContext has run, which Init does before anything
    // here needs a framebuffer.
    return m_Context->GetCurrent()->framebuffer;
}

void GfxDeviceGLES::ApplyCurrentTarget()
{
    GetFramebuffer().Apply(*this);
}

// ---------------------------------------------------------------------------
// Invalidation

void GfxDeviceGLES::ResetDeviceState(bool resetGL)
{
    DeviceStateGLES& s = m_State;
    for (TextureUnitStateGLES& unit : s.textures)
        unit.Invalidate();
    // The -1 values here and below, like the 255 for colorMaterial, lie outside the normal range,
    // so the first real value set afterwards differs from the cached one.
    s.activeUnit = -1;
    s.usedUnitCount = 0;
    s.currentProgram = nullptr;
    s.currentParameters = nullptr;
    s.parameterValueSize = 0;
    s.lightCount = 0;
    for (int32_t& type : s.lightTypes)
        type = 1;
    s.currentColor = Vector4f(-1, -1, -1, -1);
    s.colorMaterial = 255;
    s.lighting = false;
    s.separateSpecular = false;
    s.vertexColor = true;
    s.invertedFrontFace = false;
    s.alphaTestReference = -1.0f;
    s.stencilReference = -1;
    s.scissorEnabled = false;
    m_AlphaReference = -1.0f;
    // SetExternalContext passes false because it has just reset the GL side itself; other callers
    // need both sides reset together.
    if (resetGL)
        m_Api.ResetState();

    // Null the first time through: Init calls SetExternalContext, and so this method, before it
    // interns the default depth state itself.
    if (s.defaultDepthState == nullptr)
        s.defaultDepthState = s.InternDepthState(GfxDepthState());
    s.depthState = s.defaultDepthState;
    GfxBlendState blend;
    blend.renderTargetWriteMask = 15;
    blend.srcBlend = 1;
    blend.srcBlendAlpha = 1;
    s.blendState = s.InternBlendState(blend);
    GfxStencilState stencil;
    stencil.readMask = 255;
    stencil.writeMask = 255;
    stencil.stencilFuncFront = 8;
    stencil.stencilFuncBack = 8;
    s.stencilState = s.InternStencilState(stencil);
    GfxRasterState raster;
    raster.cullMode = 2;
    s.rasterState = s.InternRasterState(raster);
    // Requested and applied raster state start out equal, so no override is pending after a reset.
    s.requestedRasterState = s.rasterState;
}

// Order matters here. The front face is applied after the reset, which clears the inverted flag
// and returns GL to its defaults, and the framebuffer then forgets its viewport and scissor so
// that they are sent again. The built-in shader values come last and return to neutral ones.
void GfxDeviceGLES::InvalidateState()
{
    // 1.
    GfxDevice::InvalidateState();
    // 2.
    m_State.transformDirty = kTransformAllDirty;
    // 3.
    ResetDeviceState(true);
    // 4.
    ApplyFrontFace();
    // 5.
    GetFramebuffer().ForgetViewportAndScissor();
    // 6.
    const GfxDeviceGLESInternal::FixedFunctionVectors& v = GfxDeviceGLESInternal::GetFixedFunctionVectors();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    // A negative index marks a parameter without a slot, which is skipped.
    auto set = [&values](int index, const Vector4f& value) {
        if (index >= 0)
            values.SetVectorParam(index, value);
    };
    const Vector4f one(1, 1, 1, 1);
    const Vector4f zero(0, 0, 0, 0);
    set(v.emission, one);
    set(v.ambient, one);
    set(v.diffuse, one);
    set(v.specular, one);
    set(v.shininess, one);
    set(v.alphaTestReference, zero);
    set(v.fogColor, zero);
    set(v.fogParams, zero);
    set(v.ffColor, one);
    // (1, 1, 0, 0) is scale 1 and offset 0, so texture coordinates pass through unchanged: u =
    // 0.25 stays 0.25 * 1 + 0.
    for (int i = 0; i < 4; ++i)
    {
        set(v.textureEnvColor[i], zero);
        set(v.textureST[i], Vector4f(1, 1, 0, 0));
    }
}

void GfxDeviceGLES::ReleaseFixedFunctionPrograms()
{
    ReleaseFixedFunctionProgramsGLES(m_Api);
}

void GfxDeviceGLES::CreateConstantBuffer(int name, int size)
{
    m_ConstantBuffers.Create(m_Api, name, size);
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // Plugin code talks to GL directly, so the chosen target must really be bound before it runs,
    // not at the next draw.
    ApplyCurrentTarget();
}

void GfxDeviceGLES::EndPluginEvent()
{
    // The plugin may have changed any GL state, which would make the cache skip calls that are
    // needed.
    InvalidateState();
}

int GfxDeviceGLES::GetDeviceLevel() const
{
    return m_Api.GetLevel();
}

void GfxDeviceGLES::SetInvertProjectionMatrix(bool) {}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Advanced blend modes read the destination. Without the coherent variant, overlapping draws
    // need this barrier between them to see each other's results; with it, GL orders them itself.
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrierKHR != nullptr)
        m_Api.gl.glBlendBarrierKHR();
}

// ---------------------------------------------------------------------------
// Frames and contexts

bool GfxDeviceGLES::IsDeviceReady() const { return true; }

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    FramebufferGLES& framebuffer = GetFramebuffer();
    // Nothing from the previous frame is loaded. The action is written both to the static
    // back-buffer surfaces and to this context's setup, before the back buffer is made the target.
    FramebufferGLES::BackBufferColor().loadAction = RenderSurfaceGLES::kLoadDontCare;
    FramebufferGLES::BackBufferDepth().loadAction = RenderSurfaceGLES::kLoadDontCare;
    RenderTargetSetupGLES& backBuffer = framebuffer.GetBackBufferSetupForUpdate();
    backBuffer.colorLoadAction = RenderSurfaceGLES::kLoadDontCare;
    backBuffer.depthLoadAction = RenderSurfaceGLES::kLoadDontCare;
    framebuffer.SetBackBufferTarget();
}

void GfxDeviceGLES::EndFrame()
{
    // Lets the first texture upload of the next frame do its once-per-frame finish again.
    m_FinishedBeforeUpload = false;
    FramebufferGLES& framebuffer = GetFramebuffer();
    // A frame ended before the shell gave the back buffer its surfaces (an
    // offscreen render while the first level loads) leaves the back buffer
    // alone: binding it would address the default framebuffer, which a
    // surfaceless context does not have, and the contents-not-needed clear
    // of the bind would fail on it as an incomplete framebuffer.
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer && FramebufferGLES::HasBackBufferSurfaces())
    {
        // InvalidateBound works on whatever is bound, so the back buffer is selected and applied
        // first.
        framebuffer.SetBackBufferTarget();
        framebuffer.Apply(*this);
        framebuffer.InvalidateBound(0, true);
    }
    // Also reached when the block above was skipped, so the back buffer is the selected target
    // after every frame.
    framebuffer.SetBackBufferTarget();
    GetBufferManagerGLES().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    PresentGLESFrame();
}

void GfxDeviceGLES::SetDiscardsPixels(bool on)
{
    m_Api.SetDiscardsPixels(on);
}

bool GfxDeviceGLES::IsValidState()
{
    return IsGLESStateValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    // False tells the caller that GL could not be recovered. After a recovery without loss the GL
    // objects still exist and only the cached state is dropped; after a loss they are rebuilt as
    // well.
    if (!RecoverGLESState(&lost))
        return false;
    if (lost)
        RecreateAfterContextLoss();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
    // Blocks until the GPU has completed all earlier commands.
    m_Api.gl.glFinish();
}

void GfxDeviceGLES::AcquireThreadOwnership()
{
    AcquireGLESContext();
}

void GfxDeviceGLES::ReleaseThreadOwnership()
{
    ReleaseGLESContext();
}

void GfxDeviceGLES::SetExternalContext(void* key)
{
    bool created = false;
    // This switches records, not native contexts: the matching context must already be bound,
    // since a new record generates its vertex array in it. Init passes key 1 while no default
    // exists, which makes that first record the default.
    ContextGLES& context = m_Context->MakeCurrent(m_Api, key, &created);
    m_Api.SetContextVertexArray(context.vertexArray);
    m_Api.ResetState();
    // False, because the line above has already reset GL.
    ResetDeviceState(false);
    // The back buffer is the framebuffer the API reports as bound, not an assumed name 0.
    context.framebuffer.SetupBackBuffer(m_Api.GetFramebufferBinding(0));
    SetBackBufferColorSurface(RenderSurfaceHandle(&FramebufferGLES::BackBufferColor()));
    SetBackBufferDepthSurface(RenderSurfaceHandle(&FramebufferGLES::BackBufferDepth()));
}

void GfxDeviceGLES::RecreateAfterContextLoss()
{
    GetBufferManagerGLES().InvalidateAll();
    DestroyDynamicVBO();
    ReloadGraphicsResources(kReloadTextures | kReloadShaders | kReloadRenderTextures);
    ReleaseFixedFunctionPrograms();
    ReleaseSkinningPrograms();
    // The sampler objects went with the lost context: they are made again on use.
    for (uint32_t& sampler : m_State.samplers)
        sampler = 0;
    // Framebuffer names are forgotten, not deleted as in DeleteAll: they died with the old
    // context, and the new one may already use the same numbers for other objects.
    m_Context->ForEach([this](ContextGLES& context) {
        context.framebuffer.ForgetFramebuffers();
        m_Api.BindVertexArray(context.vertexArray);
    });
    InvalidateState();
}

int GfxDeviceGLES::GetDefaultRTFormat() const
{
    return GetGraphicsCaps().gles.defaultRenderTextureFormat;
}

int GfxDeviceGLES::GetDefaultHDRRTFormat() const
{
    // Falls back to the ordinary default format when format 2 is not supported.
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

// OpenGL ES has no core query for video memory, so 0 is reported in place of a size.
uint64_t GfxDeviceGLES::GetTotalVRAM() const { return 0; }
uint32_t GfxDeviceGLES::SetCameraFlags(uint32_t) { return 0; }

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Dynamic usage; both buffers follow the size of each chunk.
    return new GenericDynamicVBO(*this, 1, 0, 0);
}
