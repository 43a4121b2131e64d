/*
 * Renders a frame through Metal by recording targets, states, matrices and constants first and
 * turning them into encoder calls late. BindRenderTargets stores a setup without opening a pass;
 * the pass begins in Clear, where clears become load actions, or in EnsureRenderPass before a
 * draw. m_PassState ties this together: 0 means targets set but no pass, 1 an open pass, 2 an
 * ended one. Constants go through a ring of buffers: SetShadersThreadable lays out a section,
 * BeforeDrawCall adds the per-object matrices, binds it and copies it forward for the next draw.
 * The frame counter and the last completed frame decide when a ring buffer may be reused.
 */
#include "gfx/metal/GfxDeviceMetal.h"
#include "gfx/metal/MetalClasses.h"
#include "core/device/ApplicationQueries.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GenericDynamicVBO.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/metal/GpuProgramMetal.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "core/math/Matrix3x3.h"
#include "platform/ios/Device.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/RenderManager.h"
#include "render/shaders/Shader.h"
#include "gfx/metal/PlatformHooksMetal.h"
#include <algorithm>

namespace
{
// The function number is the table index, so 4 gives LessEqual. Both 0 and 8 mean Always, and so
// does a number outside the table, which makes an unknown value pass the test rather than read
// past the array.
mtl::CompareFunction ToMetalCompare(int func)
{
    static const mtl::CompareFunction kTable[9] = {
        mtl::CompareFunctionAlways, mtl::CompareFunctionNever, mtl::CompareFunctionLess,
        mtl::CompareFunctionEqual, mtl::CompareFunctionLessEqual, mtl::CompareFunctionGreater,
        mtl::CompareFunctionNotEqual, mtl::CompareFunctionGreaterEqual, mtl::CompareFunctionAlways};
    return func >= 0 && func <= 8 ? kTable[func] : mtl::CompareFunctionAlways;
}

// The number is cast straight to the Metal enumeration, so the state's operation values must keep
// the same numbering. Anything outside 0 to 7 becomes Keep, which leaves the stencil value alone.
mtl::StencilOperation ToMetalStencilOp(int op)
{
    return op >= 0 && op <= 7 ? mtl::StencilOperation(op) : mtl::StencilOperationKeep;
}

// An unchecked downcast: each surface that reaches this device has to be a RenderSurfaceMetal.
RenderSurfaceMetal* AsMetal(RenderSurfaceBase* surface) { return static_cast<RenderSurfaceMetal*>(surface); }
} // namespace

// ---------------------------------------------------------------- set-up

bool RenderTargetSetupMetal::SameTargets(const RenderTargetSetupMetal& o) const
{
    // All slots are compared, also those past colorCount, so unused slots have to be null in both
    // setups. Load and store actions are not part of the comparison: they alone do not make a new
    // set of targets.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (color[i] != o.color[i])
            return false;
    return depth == o.depth && colorCount == o.colorCount && mipLevel == o.mipLevel && cubemapFace == o.cubemapFace &&
           flags == o.flags;
}

GfxDevice* GfxDeviceMetal::Create()
{
    int width = 0, height = 0;
    GetMetalMainDisplaySize(&width, &height);
    mtl::Device* device = static_cast<mtl::Device*>(::GetMetalDevice());
    PrintConsole("Init: screen size %ix%i\n", width, height);
    // The window rectangle is set before the device is tested, so the render manager learns the
    // display size even when creation then fails and null is returned.
    if (RenderManager* manager = GetRenderManagerPtr())
    {
        Rectf rect;
        rect.width = float(width);
        rect.height = float(height);
        manager->SetWindowRect(rect);
    }
    if (device == nullptr)
        return nullptr;
    // The caps are filled before the device object is built, so code that runs in the constructor
    // can already read them.
    InitCaps(GetGraphicsCaps(), device);
    return QuarnNew<GfxDeviceMetal>(kMemGfxDevice, device);
}

void GfxDeviceMetal::InitCaps(GraphicsCaps& caps, mtl::Device* device)
{
    PrintConsole("Initializing Metal device caps\n");
    caps.rendererString = device->name();
    caps.vendorString = "Apple";
    caps.versionString = "Metal";
    caps.fullVersionString = "Metal";
    caps.driverVersionString = "Metal";
    caps.shaderCapsLevel = 30;
    // The physical memory in MB rounded up to a power of two, a quarter of it.
    uint32_t memory = 1;
    const int32_t physical = GetPhysicalMemoryMB();
    // With 1000 MB the loop stops at 1024 and the result below is 256. The comparison is signed,
    // so a zero or negative size ends the loop at once with 1, and the integer division then gives
    // 0.
    while (int64_t(memory) < physical)
        memory <<= 1;
    caps.videoMemoryMB = float(memory / 4);
    caps.maxAnisoLevel = 16;
    caps.maxCombinedTextureUnits = caps.maxTextureUnitsAlt = caps.maxTexUnits = 16;
    caps.maxLights = 8;
    caps.maxTextureSize = caps.maxCubeMapSize = caps.maxRenderTextureSize = 4096;
    caps.maxMRTs = 4;
    caps.hasAnisoFilter = caps.hasMipLevelBias = caps.hasMipMaxLevel = caps.hasMultiSampleRT = true;
    caps.has3DTextures = caps.hasDepthTextures = caps.hasNativeShadowMaps = caps.hasNativeShadowMapsAlt = true;
    caps.hasPackedDepthStencil = caps.hasPackedDepthStencilAlt = caps.hasHalfFloatVertices = true;
    caps.npotTextures = caps.npotRenderTextures = 2;
    caps.hasBlendMinMax = caps.hasBlendAdvanced = true;
    caps.hasTimerQuery = false;
    caps.hasRenderTextures = true;
    // The deferred paths' depth textures can be bound as the camera's.
    caps.canSampleDepthTexture = true;
    caps.skipDistanceGrouping = true;
    // Both ends of a range are included: setFormats(14, 20) marks seven formats.
    auto setFormats = [&](int first, int last) {
        for (int f = first; f <= last; ++f)
            caps.supportsTextureFormat[f] = true;
    };
    setFormats(14, 20);
    setFormats(30, 33);
    setFormats(41, 47);
    caps.supportsTextureFormat[9] = false;
    // These numbers index the render texture formats, a separate table from the texture formats
    // above; 7, 9 and 10 are left out and keep the value they had.
    for (int f : {0, 1, 2, 3, 4, 5, 6, 8, 11, 12, 13, 14, 15, 16, 17, 18, 19})
        caps.supportsRenderTextureFormat[f] = true;
    caps.isGLES2 = false;
    caps.isDesktopGL = false;
}

// m_LastCompletedFrame is a reference into the shared atomic, so the shared pointer must be
// declared before it in the class: members are initialised in order of declaration. The atomic is
// shared because completion handlers hold it too and may run after this object is gone.
GfxDeviceMetal::GfxDeviceMetal(mtl::Device* device)
    : m_Device(device),
      m_LastCompletedFrameShared(std::make_shared<std::atomic<int>>(0)),
      m_LastCompletedFrame(*m_LastCompletedFrameShared)
{
    // The Metal classes are looked up by name once and passed to MakeDescriptor wherever a
    // descriptor is built. Without a bundle every entry is null.
    const mtl::Bundle* bundle = static_cast<const mtl::Bundle*>(::GetMetalBundle());
    for (int i = 0; i < kMetalClassCount; ++i)
        m_Classes[i] = bundle != nullptr ? bundle->classNamed(kMetalClassNames[i]) : nullptr;

    // The back buffer is described by two records that belong to the device. Their handles are
    // made once and stay the same; SetBackBufferSurfaces later replaces the contents, so until
    // then the size is 0.
    for (RenderSurfaceMetal* s : {&m_BackBufferColorSurface, &m_BackBufferDepthSurface})
    {
        s->textureID = TextureID();
        s->width = s->height = 0;
        s->samples = 1;
        s->backBuffer = true;
    }
    m_BackBufferColorSurface.colorSurface = true;
    m_BackBufferDepthSurface.colorSurface = false;
    m_BackBufferColor = RenderSurfaceHandle(&m_BackBufferColorSurface);
    m_BackBufferDepth = RenderSurfaceHandle(&m_BackBufferDepthSurface);

    m_Ring.Init(m_Device.get(), m_FrameCounter.load(), m_LastCompletedFrame.load());
    // Marks all cached state as unknown, so that the first draw sends everything to its encoder.
    InvalidateState();
    ResetFrameStats();

    m_Renderer = kGfxRendererMetal;
    m_TakesPreparedParameters = true;
    m_UsesOpenGLClipSpace = false;
    m_GlobalDepthBias = m_GlobalSlopeDepthBias = 0.0f;
    m_UserBackfaceMode = false;
    m_DeviceIntParam = -1;
    m_InvertFrontFace = false;
    m_Wireframe = false;
    m_LastBackBufferFrame = -1;
    // Identity matrices give the first multiplications defined input even if a draw comes before
    // any matrix has been set.
    m_World.SetIdentity();
    m_Projection.SetIdentity();
    m_WorldView.SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatView).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj).SetIdentity();
    m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj).SetIdentity();

    // "metal_vs" and "metal_fs" programs are built by this device from now on.
    GpuProgramFactories factories;
    factories.createMetal = [](const char* text) -> GpuProgram* { return QuarnNew<GpuProgramMetal>(kMemShader, text); };
    SetGpuProgramFactories(factories);

    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    m_DefaultAttributeBuffer = CreateMetalBuffer(m_Device.get(), ones, sizeof(ones));
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    DestroyDynamicVBO();
    DestroyImmediateModeData();
    // The encoder is released before the command buffer it writes into.
    m_Encoder.reset();
    m_CommandBuffer.reset();
    m_Ring.Reset();
    // Command buffers still completing are released on the layer's completion
    // thread: they finish before the device (and the engine's heaps) go.
    if (m_Queue)
        m_Queue->DrainCompletions();
}

// ---------------------------------------------------------------- the constant buffer ring

void ConstantBufferRing::Init(mtl::Device* device, int frame, int lastCompletedFrame)
{
    // StartFrame runs this each frame, so a frame begins in the next slot of the ring at offset 0
    // instead of behind the data of the frame before.
    NextBuffer(device, frame, lastCompletedFrame);
    std::fill(std::begin(m_StageOffsets), std::end(m_StageOffsets), 0);
    m_SectionSize = 0;
}

// Moves to the next slot and reuses its buffer only when the GPU has finished the frame stamped on
// it. With stamp 7 and last completed frame 6 the difference is 1 and a new buffer is made; once
// frame 7 completes it is 0 and the old one is used again. A slot met twice in one frame also gets
// a new buffer, since that frame cannot have completed yet.
void ConstantBufferRing::NextBuffer(mtl::Device* device, int frame, int lastCompletedFrame)
{
    m_Index = (m_Index + 1) % kSlotCount;
    if (!m_Buffers[m_Index] || m_Stamps[m_Index] - lastCompletedFrame > 0)
    {
        mtl::Ref<mtl::Buffer> fresh = CreateMetalBuffer(device, nullptr, kBufferSize);
        if (fresh)
        {
            char label[32];
            std::snprintf(label, sizeof(label), "ConstBuffer_%i", frame);
            fresh->label = label;
        }
        // A failed allocation empties the slot. m_Contents is then null, and Commit tests it
        // before copying.
        m_Buffers[m_Index] = fresh;
    }
    m_Stamps[m_Index] = frame;
    m_Contents = m_Buffers[m_Index] ? static_cast<uint8_t*>(m_Buffers[m_Index]->contents()) : nullptr;
    // The offset restarts but m_SectionSize is kept: EndSection and Commit call this for a section
    // whose size is already known and now lies at the start of the new buffer.
    m_SectionOffset = 0;
}

// Starts a new section behind the last one rather than on top of it, because draws already encoded
// still read the older constants when the GPU gets to them.
void ConstantBufferRing::BeginSection()
{
    m_SectionOffset += m_SectionSize;
    m_SectionSize = 0;
    std::fill(std::begin(m_StageOffsets), std::end(m_StageOffsets), 0);
}

// Offsets are relative to the section, so they stay valid when the section moves. A vertex block
// of 912 bytes and a fragment block of 80 give offsets 0 and 912 and a section of 992 bytes.
void ConstantBufferRing::AddStage(int stage, size_t bytes)
{
    m_StageOffsets[stage] = m_SectionSize;
    m_SectionSize += bytes;
}

// Call it after the last AddStage and before any constant is written, as it may switch to another
// buffer and nothing is copied over here. The size is rounded up to 64 bytes, 992 to 1024 for
// example, which keeps each section offset a multiple of 64.
void ConstantBufferRing::EndSection(mtl::Device* device, int frame, int lastCompletedFrame)
{
    m_SectionSize = (m_SectionSize + 63) & ~size_t(63);
    if (m_SectionOffset + m_SectionSize > kBufferSize)
        NextBuffer(device, frame, lastCompletedFrame);
}

// Buffer index 0 is the one the generated shader functions read their constants from. Any stage
// other than the vertex stage is bound as the fragment stage.
void ConstantBufferRing::BindStage(int stage, mtl::RenderCommandEncoder* encoder) const
{
    mtl::Buffer* buffer = m_Buffers[m_Index].get();
    const size_t offset = m_SectionOffset + m_StageOffsets[stage];
    if (stage == kShaderVertex)
        encoder->setVertexBuffer(buffer, offset, 0);
    else
        encoder->setFragmentBuffer(buffer, offset, 0);
}

// Runs after a draw's constants are bound. The section is copied to the next place and becomes the
// current one, so the next draw can change single values while the bound copy stays as it was. A
// 1024-byte section at offset 0 continues at 1024; one at 523264 ends exactly at the end of the
// 512 KB buffer, so its copy goes to offset 0 of the next buffer.
void ConstantBufferRing::Commit(mtl::Device* device, int frame, int lastCompletedFrame)
{
    if (m_SectionSize == 0 || m_Contents == nullptr)
        return;
    // The old buffer stays alive until the section is copied forward.
    mtl::Ref<mtl::Buffer> previous = m_Buffers[m_Index];
    // Taken before the offset and m_Contents change, since both may refer to another place after
    // the next lines.
    const uint8_t* source = m_Contents + m_SectionOffset;
    m_SectionOffset += m_SectionSize;
    if (m_SectionOffset + m_SectionSize > kBufferSize)
        NextBuffer(device, frame, lastCompletedFrame);
    if (m_Contents != nullptr)
        std::memmove(m_Contents + m_SectionOffset, source, m_SectionSize);
}

// The stamps and the index stay. They do no harm later, because NextBuffer first tests whether the
// slot has a buffer at all.
void ConstantBufferRing::Reset()
{
    for (auto& b : m_Buffers)
        b.reset();
    m_Contents = nullptr;
}

// ---------------------------------------------------------------- frames

void GfxDeviceMetal::EnsureCommandBuffer()
{
    // The queue is asked for on each call and the last one kept when the display has none at the
    // moment. The command buffer is made once and then used until EndFrameCommandBuffer hands it
    // out.
    if (mtl::CommandQueue* queue = static_cast<mtl::CommandQueue*>(GetMainDisplayCommandQueue()))
        m_Queue = queue;
    if (!m_CommandBuffer && m_Queue)
        m_CommandBuffer = m_Queue->commandBuffer();
}

void GfxDeviceMetal::SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // The fields before the textures and the two texture references; the
    // records stay the device's own back-buffer records.
    auto copy = [](RenderSurfaceMetal& to, const RenderSurfaceBase* from, bool isColor) {
        // A null surface leaves the record as it was, with the textures of the earlier call.
        if (from == nullptr)
            return;
        const RenderSurfaceMetal& f = *static_cast<const RenderSurfaceMetal*>(from);
        // Copying into the record instead of pointing at the new surface keeps m_BackBufferColor,
        // m_BackBufferDepth and the pointers in m_Setup valid.
        static_cast<RenderSurfaceBase&>(to) = f;
        to.flags = f.flags;
        to.loadFlag = f.loadFlag;
        to.storeFlag = f.storeFlag;
        to.texture = f.texture;
        to.secondTexture = f.secondTexture;
        // Set after the copies, so the role of the record does not depend on what the source
        // surface says.
        to.backBuffer = true;
        to.colorSurface = isColor;
    };
    copy(m_BackBufferColorSurface, color, true);
    copy(m_BackBufferDepthSurface, depth, false);
}

void GfxDeviceMetal::StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The counter goes up before anything else, so the ring buffers and completion handlers of
    // this frame carry the new number.
    m_FrameCounter.fetch_add(1, std::memory_order_seq_cst);
    EnsureCommandBuffer();
    SetBackBufferSurfaces(color, depth);
    // Set after SetBackBufferSurfaces, which overwrites the flag, and before BindRenderTargets,
    // which takes it over. BeginRenderPass treats only 2 as don't-care, so with 1 the old contents
    // are loaded unless the pass begins with a clear.
    m_BackBufferColorSurface.loadFlag = 1;
    m_BackBufferDepthSurface.loadFlag = 1;
    RenderTargetSetup setup;
    setup.color[0] = m_BackBufferColor;
    setup.depth = m_BackBufferDepth;
    setup.colorCount = 1;
    setup.mipLevel = 0;
    // No cubemap face; BeginRenderPass clamps -1 to slice 0.
    setup.cubemapFace = -1;
    setup.flags = 0;
    BindRenderTargets(setup);
    m_Ring.Init(m_Device.get(), m_FrameCounter.load(), m_LastCompletedFrame.load());
}

// Hands the frame's command buffer to the caller, who still has to commit it; null when the frame
// never made one. The member is emptied, so the next EnsureCommandBuffer starts a new buffer.
mtl::Ref<mtl::CommandBuffer> GfxDeviceMetal::EndFrameCommandBuffer()
{
    mtl::Ref<mtl::CommandBuffer> buffer = std::move(m_CommandBuffer);
    m_CommandBuffer.reset();
    if (buffer)
    {
        // The frame number is captured by value, because the counter has usually moved on when the
        // GPU finishes. The handler has to be added before the commit and holds the shared atomic
        // instead of this device. The value it stores is what lets NextBuffer reuse buffers.
        const int frame = m_FrameCounter.load();
        std::shared_ptr<std::atomic<int>> last = m_LastCompletedFrameShared;
        buffer->addCompletedHandler([frame, last](mtl::CommandBuffer*) { last->store(frame); });
    }
    return buffer;
}

void GfxDeviceMetal::BeginFrame()
{
    // Several BeginFrame calls within one frame set up the back buffer once; the others just mark
    // the frame as open and make sure of a command buffer.
    if (m_LastBackBufferFrame != m_FrameCounter.load())
    {
        StartFrameRendering();
        SetBackBufferSurfaces(GetMainDisplayColorSurface(), GetMainDisplayDepthSurface());
        // The counter is read again here, not kept from the test above, because StartFrame raises
        // it.
        m_LastBackBufferFrame = m_FrameCounter.load();
    }
    m_InsideFrame = true;
    EnsureCommandBuffer();
}

// Neither the pass nor the command buffer ends here. PresentFrame closes the pass.
void GfxDeviceMetal::EndFrame() { m_InsideFrame = false; }

void GfxDeviceMetal::PresentFrame()
{
    // The encoder must be ended before the frame is presented, since Metal does not accept the
    // commit of a command buffer with an open encoder.
    EndCurrentEncoder();
    // Even without a pass the next frame's binding of the back buffer must
    // count as a change.
    m_PassState = 2;
    m_Setup.color[0] = nullptr;
    m_Setup.depth = nullptr;
    PresentMetalFrame();
    InvalidateState();
}

// ---------------------------------------------------------------- targets and passes

void GfxDeviceMetal::BindRenderTargets(const RenderTargetSetup& setup)
{
    // Translates the general setup into Metal surfaces. An invalid handle stands for the back
    // buffer, both for colour and for depth.
    RenderTargetSetupMetal s;
    s.colorCount = std::clamp<int32_t>(setup.colorCount, 0, kMaxSupportedRenderTargets);
    for (int i = 0; i < s.colorCount; ++i)
    {
        RenderSurfaceMetal* c = AsMetal(setup.color[i].IsValid() ? setup.color[i].object : m_BackBufferColor.object);
        s.color[i] = c;
        // Load and store flags are one-shot: they move into the setup and are reset on the
        // surface, so a discard asked for once does not apply to later passes on the same surface.
        s.colorLoad[i] = c->loadFlag;
        s.colorStore[i] = c->storeFlag;
        c->loadFlag = c->storeFlag = 0;
    }
    RenderSurfaceMetal* d = AsMetal(setup.depth.IsValid() ? setup.depth.object : m_BackBufferDepth.object);
    s.depth = d;
    s.depthLoad = d->loadFlag;
    s.depthStore = d->storeFlag;
    d->loadFlag = d->storeFlag = 0;
    s.mipLevel = setup.mipLevel;
    s.cubemapFace = setup.cubemapFace;
    s.flags = setup.flags;
    if (s.SameTargets(m_Setup))
        return;
    ++m_Stats.GetDrawStats().renderTargetChanges;
    // A new target means a new encoder, and an encoder starts with Metal's default state, so
    // nothing sent to the old one may count as still set.
    InvalidateState();
    SetActiveRenderTargets(s);
}

void GfxDeviceMetal::SetRenderTargets(const RenderTargetSetup& setup) { BindRenderTargets(setup); }

void GfxDeviceMetal::SetActiveRenderTargets(const RenderTargetSetupMetal& setup)
{
    // Has to come before m_Setup is replaced: ending the pass reads the old colour target to build
    // its mipmaps and then clears the target pointers.
    EndCurrentEncoder();
    m_Setup = setup;
    // 0 tells Clear that no pass has begun on these targets, so it can still clear through the
    // load actions.
    m_PassState = 0;
    // The size of the bound mip level: a width of 1024 at level 2 gives 256. Viewport and scissor
    // go back to the whole target on each change of targets.
    const int w = m_Setup.color[0] ? m_Setup.color[0]->width >> m_Setup.mipLevel : 0;
    const int h = m_Setup.color[0] ? m_Setup.color[0]->height >> m_Setup.mipLevel : 0;
    m_AppliedViewport = m_AppliedScissor = RectInt(0, 0, w, h);
}

// Opens the pass for m_Setup. The clear flags choose which attachments are cleared. When no
// command buffer, descriptor or encoder can be had it returns without touching m_PassState, so a
// later draw tries again.
void GfxDeviceMetal::BeginRenderPass(uint32_t clearFlags, const ColorRGBAf& color, int stencil, float depth)
{
    EnsureCommandBuffer();
    if (!m_CommandBuffer)
        return;
    // For a target that is no cubemap the face is -1 and slice 0 is used; face 3 gives slice 3.
    const int slice = std::clamp(m_Setup.cubemapFace, 0, 5);
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        MakeDescriptor<mtl::RenderPassDescriptor>(m_Classes, kClassRenderPassDescriptor);
    if (!pass)
        return;
    for (int i = 0; i < m_Setup.colorCount; ++i)
    {
        RenderSurfaceMetal* s = m_Setup.color[i];
        if (s == nullptr || !s->texture)
            continue;
        mtl::Ref<mtl::RenderPassColorAttachmentDescriptor> a =
            MakeDescriptor<mtl::RenderPassColorAttachmentDescriptor>(m_Classes, kClassRenderPassColorAttachmentDescriptor);
        a->texture = s->texture;
        a->slice = slice;
        a->level = m_Setup.mipLevel;
        a->clearColor = {color.r, color.g, color.b, color.a};
        // A clear wins over a discard: with the clear bit set the stored load flag does not
        // matter. Otherwise 2 means the old contents may be dropped, and any other value loads
        // them.
        a->loadAction = (clearFlags & kGfxClearColor) ? mtl::LoadActionClear
                        : m_Setup.colorLoad[i] == 2   ? mtl::LoadActionDontCare
                                                      : mtl::LoadActionLoad;
        // A store flag of 1 drops the result, even for a multisampled surface, which is then not
        // resolved. Otherwise a multisampled surface is resolved into its second texture, and a
        // surface with one sample is stored directly.
        if (m_Setup.colorStore[i] == 1)
            a->storeAction = mtl::StoreActionDontCare;
        else if (s->samples <= 1)
            a->storeAction = mtl::StoreActionStore;
        else
        {
            a->storeAction = mtl::StoreActionMultisampleResolve;
            a->resolveTexture = s->secondTexture;
        }
        pass->colorAttachments[i] = a;
    }
    RenderSurfaceMetal* d = m_Setup.depth;
    const mtl::LoadAction depthLoad = m_Setup.depthLoad == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad;
    // Multisampled depth is not stored, whatever the store flag says; there is no resolve for it
    // here.
    const mtl::StoreAction depthStore =
        (m_Setup.depthStore == 1 || (d != nullptr && d->samples >= 2)) ? mtl::StoreActionDontCare : mtl::StoreActionStore;
    if (d != nullptr && d->texture)
    {
        pass->depthAttachment =
            MakeDescriptor<mtl::RenderPassDepthAttachmentDescriptor>(m_Classes, kClassRenderPassDepthAttachmentDescriptor);
        pass->depthAttachment->texture = d->texture;
        pass->depthAttachment->slice = slice;
        pass->depthAttachment->clearDepth = depth;
        pass->depthAttachment->loadAction = (clearFlags & kGfxClearDepth) ? mtl::LoadActionClear : depthLoad;
        pass->depthAttachment->storeAction = depthStore;
    }
    // On a depth surface the second texture is the stencil texture, while on a colour surface it
    // is the resolve target. Stencil has its own clear bit but shares the load and store choice of
    // depth.
    if (d != nullptr && d->secondTexture)
    {
        pass->stencilAttachment = MakeDescriptor<mtl::RenderPassStencilAttachmentDescriptor>(
            m_Classes, kClassRenderPassStencilAttachmentDescriptor);
        pass->stencilAttachment->texture = d->secondTexture;
        pass->stencilAttachment->slice = slice;
        pass->stencilAttachment->clearStencil = uint32_t(stencil);
        pass->stencilAttachment->loadAction = (clearFlags & kGfxClearStencil) ? mtl::LoadActionClear : depthLoad;
        pass->stencilAttachment->storeAction = depthStore;
    }
    m_Encoder = m_CommandBuffer->renderCommandEncoderWithDescriptor(pass.get());
    if (!m_Encoder)
        return;
    // Set once the encoder exists, as the Apply functions and EnsureRenderPass take 1 to mean that
    // state can be sent.
    m_PassState = 1;
    // Viewport and scissor belong to the encoder, so values set while no pass was open are sent
    // now.
    m_Encoder->setViewport({double(m_AppliedViewport.x), double(m_AppliedViewport.y), double(m_AppliedViewport.width),
                            double(m_AppliedViewport.height), 0.0, 1.0});
    m_Encoder->setScissorRect(
        {m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height});
}

void GfxDeviceMetal::EnsureRenderPass()
{
    // Without clear flags the colour, stencil and depth passed here have no effect; the
    // attachments use their stored load actions.
    if (m_PassState != 1 && !HasNoTarget())
        BeginRenderPass(0, ColorRGBAf(0, 0, 0, 0), 0, 1.0f);
}

void GfxDeviceMetal::EndCurrentEncoder()
{
    if (m_PassState != 1)
        return;
    // A command buffer allows one open encoder at a time, so the render encoder must end before
    // the blit encoder for the mipmaps is created.
    if (m_Encoder)
        m_Encoder->endEncoding();
    m_Encoder.reset();
    // Mipmaps are built for the first colour target alone, and only when the surface has both the
    // mipmapped and the automatic flag.
    RenderSurfaceMetal* target = m_Setup.color[0];
    if (target != nullptr && target->texture && (target->flags & RenderSurfaceMetal::kFlagMipmapped) &&
        (target->flags & RenderSurfaceMetal::kFlagAutoMipmaps) && m_CommandBuffer)
    {
        if (mtl::Ref<mtl::BlitCommandEncoder> blit = m_CommandBuffer->blitCommandEncoder())
        {
            blit->generateMipmapsForTexture(target->texture.get());
            blit->endEncoding();
        }
    }
    // The targets are forgotten along with the pass. Binding the same surfaces again then counts
    // as a change and begins with fresh load actions.
    m_PassState = 2;
    m_Setup.color[0] = nullptr;
    m_Setup.depth = nullptr;
}

void GfxDeviceMetal::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (HasNoTarget())
        return;
    if (m_PassState == 0)
    {
        // The cheap path: the first clear after a change of targets becomes the load action of the
        // new pass. The argument order differs here, with stencil before depth.
        BeginRenderPass(clearFlags, color, stencil, depth);
        return;
    }
    // Once a pass has begun its load actions are settled: the clear is a
    // full-target quad of the built-in clear shader, drawn like any draw.
    ClearWithShader(clearFlags, color, depth, stencil, GetClearShader());
}

void GfxDeviceMetal::BeforeDrawCall()
{
    // Brings the cached world-view matrix up to date once. The matrices below are built from this
    // reference, for both stages.
    const Matrix4x4f& mv = GetWorldViewMatrix();
    EnsureRenderPass();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgramParameters* params = m_Params[stage];
        if (m_Programs[stage] == nullptr)
            continue;
        uint8_t* block = m_Ring.StageConstants(stage);
        if (params != nullptr && block != nullptr && !m_SectionTooLarge)
            for (int i = 0; i < kBuiltinPerObjectMatrixCount; ++i)
            {
                // A negative location means the program does not use this matrix, so it is neither
                // computed nor written.
                const int offset = params->GetBuiltinMatrixSlot(i).location;
                if (offset < 0)
                    continue;
                Matrix4x4f m;
                switch (i)
                {
                case kShaderInstanceMatMVP:
                    // Uses the device projection, already adjusted for clip space and inversion,
                    // not the matrix given to SetProjectionMatrix.
                    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &mv, &m);
                    break;
                case kShaderInstanceMatMV: m = mv; break;
                case kShaderInstanceMatM: m = m_World; break;
                case kShaderInstanceMatInvM: m_World.InvertAffine(m); break;
                case kShaderInstanceMatTransMV: m = mv; m.Transpose(); break;
                case kShaderInstanceMatInvTransMV: mv.InvertAffine(m); m.Transpose(); break;
                default:
                {
                    // The remaining slot gets the matrix for normals: the inverse transpose of the
                    // upper 3x3 part of world-view, which keeps normals perpendicular under uneven
                    // scaling. It is widened with identity values because a slot takes 16 floats,
                    // the 64 bytes copied below.
                    Matrix3x3f n;
                    n.FromMatrix4x4(mv);
                    n.InvertTranspose();
                    m.SetIdentity();
                    for (int r = 0; r < 3; ++r)
                        for (int c = 0; c < 3; ++c)
                            m.Get(r, c) = n.Get(r, c);
                    break;
                }
                }
                std::memcpy(block + offset, m.GetPtr(), 64);
            }
        if (m_Encoder)
            m_Ring.BindStage(stage, m_Encoder.get());
    }
    // Must follow the binding of all stages. Commit moves the section offset, so calling it inside
    // the loop would bind the next stage to the copy rather than the section its constants were
    // written to.
    m_Ring.Commit(m_Device.get(), m_FrameCounter.load(), m_LastCompletedFrame.load());
}

// Both sizes are those of the top level, even when a lower mip level is bound, and 0 without a
// colour target.
int GfxDeviceMetal::GetCurrentTargetWidth() const { return m_Setup.color[0] ? m_Setup.color[0]->width : 0; }
int GfxDeviceMetal::GetCurrentTargetHeight() const { return m_Setup.color[0] ? m_Setup.color[0]->height : 0; }

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? RenderSurfaceHandle(m_Setup.color[index])
                                                            : RenderSurfaceHandle();
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface() const { return RenderSurfaceHandle(m_Setup.depth); }

void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& surface)
{
    // The flag is read by the next BindRenderTargets for this surface, which turns it into a
    // don't-care load. A pass already set up keeps the action it has.
    if (surface.IsValid())
        AsMetal(surface.object)->loadFlag = 2;
}

void GfxDeviceMetal::ApplyViewport()
{
    // The rectangle is recorded even without a pass, and BeginRenderPass sends it when the next
    // one opens.
    m_AppliedViewport = m_Viewport;
    if (m_PassState == 1 && m_Encoder)
        m_Encoder->setViewport({double(m_Viewport.x), double(m_Viewport.y), double(m_Viewport.width),
                                double(m_Viewport.height), 0.0, 1.0});
}

void GfxDeviceMetal::ApplyScissorRect()
{
    if (m_PassState == 1 && m_Encoder)
        m_Encoder->setScissorRect(
            {m_AppliedScissor.x, m_AppliedScissor.y, m_AppliedScissor.width, m_AppliedScissor.height});
}

void GfxDeviceMetal::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    ApplyViewport();
}

void GfxDeviceMetal::SetScissorRect(const RectInt& rect)
{
    // m_Scissor keeps the rectangle that was asked for and m_AppliedScissor the one in force.
    // DisableScissor and a change of targets replace the second and leave the first.
    m_Scissor = rect;
    m_AppliedScissor = rect;
    ApplyScissorRect();
}

void GfxDeviceMetal::DisableScissor()
{
    // Metal has no switch for the scissor test, so turning it off means a rectangle that covers
    // the whole bound mip level.
    const int mip = m_Setup.mipLevel;
    m_AppliedScissor = RectInt(0, 0, m_Setup.color[0] ? m_Setup.color[0]->width >> mip : 0,
                               m_Setup.color[0] ? m_Setup.color[0]->height >> mip : 0);
    ApplyScissorRect();
}

// ---------------------------------------------------------------- render states

void GfxDeviceMetal::InvalidateState()
{
    // Forgets what the encoder was told, not what the caller asked for: the state pointers stay
    // and the dirty flags cause them to be sent again. Null buffers and offsets of -1 match no
    // real binding, so the next stream bindings count as changes.
    m_RasterDirty = m_DepthStencilDirty = m_TexturesDirty = true;
    m_StencilRef = -1;
    for (int s = 0; s < 4; ++s)
        m_StreamBuffers[s] = nullptr, m_StreamOffsets[s] = -1;
    m_LastPipeline = nullptr;
    m_FFStageCount = 0;
    std::memset(static_cast<void*>(m_FFStages), 0, sizeof(m_FFStages));
}

// Gives equal descriptions the same object, so the setters can detect a change by comparing
// pointers. The device keeps these pointers, so the map has to leave its entries in place when
// others are added.
template <class Map, class Desc>
static auto* FindOrInsert(Map& map, const Desc& d)
{
    auto it = map.find(d);
    if (it == map.end())
    {
        typename Map::mapped_type state;
        state.sourceState = d;
        it = map.emplace(d, state).first;
    }
    return &it->second;
}

const DeviceBlendState* GfxDeviceMetal::CreateBlendState(const GfxBlendState& s) { return FindOrInsert(m_BlendStates, s); }
const DeviceDepthState* GfxDeviceMetal::CreateDepthState(const GfxDepthState& s) { return FindOrInsert(m_DepthStates, s); }
const DeviceStencilState* GfxDeviceMetal::CreateStencilState(const GfxStencilState& s)
{
    return FindOrInsert(m_StencilStates, s);
}
const DeviceRasterState* GfxDeviceMetal::CreateRasterState(const GfxRasterState& s)
{
    return FindOrInsert(m_RasterStates, s);
}

void GfxDeviceMetal::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    m_BlendState = state;
    // One reference value fills all four components. The shader parameter is written only if a
    // built-in vector of that name exists.
    m_AlphaTestReference = Vector4f(alphaRef, alphaRef, alphaRef, alphaRef);
    int index = 0;
    if (FindBuiltinVectorParam("_glesAlphaTestReference", &index))
        m_BuiltinParamValues.SetVectorParam(index, m_AlphaTestReference);
}

void GfxDeviceMetal::SetRasterState(const DeviceRasterState* state)
{
    if (state != m_RasterState)
        m_RasterState = state, m_RasterDirty = true;
}

void GfxDeviceMetal::SetDepthState(const DeviceDepthState* state)
{
    if (state != m_DepthState)
        m_DepthState = state, m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // The reference counts as part of the change, since ApplyDepthStencilState sends it together
    // with the state object.
    if (state != m_StencilState || stencilRef != m_StencilRef)
        m_StencilState = state, m_StencilRef = stencilRef, m_DepthStencilDirty = true;
}

void GfxDeviceMetal::SetUserBackfaceMode(bool enable)
{
    if (enable != m_UserBackfaceMode)
        m_UserBackfaceMode = enable, m_RasterDirty = true;
}

void GfxDeviceMetal::SetForceCullMode(int mode)
{
    // -1 means no override; ApplyRasterState then takes the cull mode of the raster state.
    if (mode != m_ForceCullMode)
        m_ForceCullMode = mode, m_RasterDirty = true;
}

void GfxDeviceMetal::SetInvertFrontFace(bool invert)
{
    if (invert != m_InvertFrontFace)
        m_InvertFrontFace = invert, m_RasterDirty = true;
}

void GfxDeviceMetal::SetWireframe(bool wire)
{
    if (wire != m_Wireframe)
        m_Wireframe = wire, m_RasterDirty = true;
}

bool GfxDeviceMetal::GetWireframe() const { return m_Wireframe; }

void GfxDeviceMetal::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
    // Marked dirty without a comparison, because the global bias is added to that of the raster
    // state each time the state is applied.
    m_RasterDirty = true;
}

void GfxDeviceMetal::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    // Inverting the projection mirrors the image vertically, which turns the winding of triangles,
    // and it is also part of the depth-stencil key. Both states must therefore be applied again.
    m_RasterDirty = m_DepthStencilDirty = true;
}

void GfxDeviceMetal::ApplyRasterState()
{
    // The dirty flag stays set when there is no encoder or state yet, so the work is done at a
    // later call.
    if (!m_Encoder || m_RasterState == nullptr)
        return;
    m_RasterDirty = false;
    const GfxRasterState& r = m_RasterState->sourceState;
    const int cull = m_ForceCullMode != -1 ? m_ForceCullMode : r.cullMode;
    m_Encoder->setCullMode(cull == 1 ? mtl::CullModeFront : cull == 2 ? mtl::CullModeBack : mtl::CullModeNone);
    // Each of the three switches (inverted front face, user backface mode, inverted projection)
    // turns the winding once. None or two of them leave it clockwise, one or all three make it
    // counter-clockwise. Without culling it stays clockwise.
    mtl::Winding winding = mtl::WindingClockwise;
    if (cull != 0 && ((m_InvertFrontFace == m_UserBackfaceMode) == m_InvertProjectionMatrix))
        winding = mtl::WindingCounterClockwise;
    m_Encoder->setFrontFacingWinding(winding);
    // The state's own bias and the global one add up; the last argument, 0, means no clamp.
    m_Encoder->setDepthBias(float(r.depthBias) + m_GlobalDepthBias, r.slopeScaledDepthBias + m_GlobalSlopeDepthBias, 0.0f);
    m_Encoder->setTriangleFillMode(m_Wireframe ? mtl::TriangleFillModeLines : mtl::TriangleFillModeFill);
}

void GfxDeviceMetal::ApplyDepthStencilState()
{
    if (!m_Encoder)
        return;
    m_DepthStencilDirty = false;
    DepthStencilKey key;
    // Clears padding bytes as well, so two keys with equal fields are also equal byte by byte.
    std::memset(&key, 0, sizeof(key));
    key.depth = m_DepthState;
    key.stencil = m_StencilState;
    key.invertProjection = m_InvertProjectionMatrix ? 1 : 0;
    if (mtl::DepthStencilState* state = GetDepthStencilState(key))
        m_Encoder->setDepthStencilState(state);
    // The reference is set on the encoder and is not part of the key, so draws that differ in it
    // alone share one state object.
    m_Encoder->setStencilReferenceValue(uint32_t(m_StencilRef));
}

bool GfxDeviceMetal::StencilFacesFollowProjection()
{
    // True on systems before 8.1, where GetDepthStencilState has to swap the two faces under an
    // inverted projection. Without a current device it is false.
    const ios::Device* device = ios::Device::Current();
    return device != nullptr && !device->SystemVersionAtLeast("8.1");
}

mtl::DepthStencilState* GfxDeviceMetal::GetDepthStencilState(const DepthStencilKey& key)
{
    // State objects are costly to create, so each combination of depth state, stencil state and
    // projection inversion is built once and then found here.
    auto it = m_DepthStencilStates.find(key);
    if (it != m_DepthStencilStates.end())
        return it->second.get();
    auto face = [&](bool front) -> mtl::Ref<mtl::StencilDescriptor> {
        if (key.stencil == nullptr)
            return nullptr;
        const GfxStencilState& s = key.stencil->sourceState;
        const uint8_t func = front ? s.stencilFuncFront : s.stencilFuncBack;
        // Function 0 means the face has no stencil test, which Metal expresses by a missing
        // descriptor. It must not reach ToMetalCompare, where 0 would become Always and the pass
        // operation would still run.
        if (func == 0)
            return nullptr;
        mtl::Ref<mtl::StencilDescriptor> d = MakeDescriptor<mtl::StencilDescriptor>(m_Classes, kClassStencilDescriptor);
        if (!d)
            return nullptr;
        d->stencilCompareFunction = ToMetalCompare(func);
        d->stencilFailureOperation = ToMetalStencilOp(front ? s.stencilFailOpFront : s.stencilFailOpBack);
        d->depthFailureOperation = ToMetalStencilOp(front ? s.stencilZFailOpFront : s.stencilZFailOpBack);
        d->depthStencilPassOperation = ToMetalStencilOp(front ? s.stencilPassOpFront : s.stencilPassOpBack);
        // Both faces share the masks; the function and the operations are chosen per face.
        d->readMask = s.readMask;
        d->writeMask = s.writeMask;
        return d;
    };
    mtl::Ref<mtl::StencilDescriptor> front = face(true), back = face(false);
    mtl::Ref<mtl::DepthStencilDescriptor> d =
        MakeDescriptor<mtl::DepthStencilDescriptor>(m_Classes, kClassDepthStencilDescriptor);
    if (!d)
        return nullptr;
    if (key.depth != nullptr)
    {
        // Read as a signed byte, so a stored 255 becomes -1 and falls to Always in ToMetalCompare.
        d->depthCompareFunction = ToMetalCompare(int8_t(key.depth->sourceState.depthFunc));
        d->depthWriteEnabled = key.depth->sourceState.depthWrite != 0;
    }
    if (StencilFacesFollowProjection() && key.invertProjection)
        std::swap(front, back);
    d->frontFaceStencil = front;
    d->backFaceStencil = back;
    char label[32];
    // The number is the cache size before the insertion, so the first state is #0.
    std::snprintf(label, sizeof(label), "DepthState_#%i", int(m_DepthStencilStates.size()));
    d->label = label;
    mtl::Ref<mtl::DepthStencilState> state = m_Device->newDepthStencilStateWithDescriptor(d.get());
    if (!state)
    {
        ReportError(LogModeError, __LINE__, "Metal: could not create depth-stencil state %s", label);
        // A failure is not put in the cache, so the next request for this key tries again.
        return nullptr;
    }
    return m_DepthStencilStates.emplace(key, state).first->second.get();
}

// ---------------------------------------------------------------- transforms

void GfxDeviceMetal::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The product with the view matrix is not computed here; the dirty bit leaves that to
    // GetWorldViewMatrix, so several changes between draws cost one multiplication.
    m_World = matrix;
    m_TransformDirty |= 1;
}

void GfxDeviceMetal::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_TransformDirty |= 3;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    // Built from the projection stored at this moment, and SetProjectionMatrix does not update it.
    // The projection therefore has to be set before the view.
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &matrix,
                        &m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatViewProj));
    // A new view resets the world matrix, so callers set the world matrix after the view, not
    // before.
    m_World.SetIdentity();
}

void GfxDeviceMetal::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    // Two versions are kept: the caller's matrix, returned by GetProjectionMatrix, and a device
    // version adjusted to the clip space and a possible inversion, which the shaders get.
    m_Projection = matrix;
    Matrix4x4f& device = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    device = matrix;
    CalculateDeviceProjectionMatrix(device, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
}

const Matrix4x4f& GfxDeviceMetal::GetWorldViewMatrix() const
{
    if (m_TransformDirty & 3)
    {
        // The method is const for callers but refreshes its cache, hence the cast. The returned
        // reference shows new contents after the next recomputation.
        auto* self = const_cast<GfxDeviceMetal*>(this);
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &m_World, &self->m_WorldView);
        self->m_TransformDirty &= ~3u;
    }
    return m_WorldView;
}
const Matrix4x4f& GfxDeviceMetal::GetWorldMatrix() const { return m_World; }
const Matrix4x4f& GfxDeviceMetal::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const Matrix4x4f& GfxDeviceMetal::GetProjectionMatrix() const { return m_Projection; }
const Matrix4x4f& GfxDeviceMetal::GetDeviceProjectionMatrix() const
{
    return m_BuiltinParamValues.GetMatrixParam(kShaderMatProj);
}

// ---------------------------------------------------------------- shaders and constants

void GfxDeviceMetal::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                          const GpuProgramParameters* const params[kShaderTypeCount],
                                          const uint8_t* const values[kShaderTypeCount])
{
    EnsureRenderPass();
    // The order matters: open the section, add each stage's size, let BindConstantSection settle
    // where it lies, and write values last. Values written earlier could end up in a buffer that
    // EndSection then leaves.
    m_Ring.BeginSection();
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        m_Programs[stage] = static_cast<GpuProgramMetal*>(programs[stage]);
        m_Params[stage] = params[stage];
        // Only the first constant buffer of a stage has a place in the section; a stage without
        // one adds nothing.
        if (m_Programs[stage] != nullptr && m_Params[stage] != nullptr && !m_Params[stage]->GetConstantBuffers().empty())
            m_Ring.AddStage(stage, size_t(m_Params[stage]->GetConstantBuffers()[0].size));
    }
    BindConstantSection();
    if (m_SectionTooLarge)
        return;
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] != nullptr && m_Params[stage] != nullptr)
            m_Programs[stage]->ApplyGpuProgram(*m_Params[stage], values[stage]);
}

void GfxDeviceMetal::BindConstantSection()
{
    // The ring's buffers hold 512 KB: a larger section cannot be placed, and
    // the draws that would read it are skipped.
    m_SectionTooLarge = m_Ring.SectionSize() > ConstantBufferRing::kBufferSize;
    if (m_SectionTooLarge)
    {
        ReportError(LogModeError, __LINE__, "Metal: a constant section of %u bytes does not fit the constant buffer",
                    unsigned(m_Ring.SectionSize()));
        // Drops the oversized section. Its size has moved the offset past the end of the buffer,
        // so the next EndSection finds no room and starts a new buffer at offset 0, and until then
        // Commit has nothing to copy.
        m_Ring.BeginSection();
        return;
    }
    m_Ring.EndSection(m_Device.get(), m_FrameCounter.load(), m_LastCompletedFrame.load());
}

bool GfxDeviceMetal::IsShaderActive(ShaderType stage) const
{
    // kShaderNone and numbers past the last stage are refused before the array is read.
    return stage > kShaderNone && stage < kShaderTypeCount && m_Programs[stage] != nullptr;
}

void GfxDeviceMetal::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    if (subProgram != nullptr)
        QuarnDelete(subProgram, kMemShader);
}

void GfxDeviceMetal::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    // The program may still be bound. Its stages are cleared before it is deleted, so
    // BeforeDrawCall skips them instead of using a dangling pointer, and the parameters go with
    // it.
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
        if (m_Programs[stage] == program)
            m_Programs[stage] = nullptr, m_Params[stage] = nullptr;
    // A program of another class is left to the base class to destroy.
    if (GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program))
        QuarnDelete(metal, kMemShader);
    else
        GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceMetal::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program))
        metal->SetLabel(name);
}

void GfxDeviceMetal::WriteVectorConstant(int stage, int dataType, int offset, const Vector4f& value, int count)
{
    if (uint8_t* block = m_Ring.StageConstants(stage))
        WriteConstantValue(block + offset, dataType, &value.x, count);
}

void GfxDeviceMetal::WriteMatrixConstant(int stage, int dataType, int offset, const float* values)
{
    // Type 0 is kept and each other type is written as 3, with 16 values in either case.
    if (uint8_t* block = m_Ring.StageConstants(stage))
        WriteConstantValue(block + offset, dataType == 0 ? 0 : 3, values, 16);
}

void GfxDeviceMetal::ApplyPropertyEntries(const PropertyEntry* entries, int count)
{
    // Both stages are searched for each entry, since one property may be used by the vertex and
    // the fragment program at once.
    for (int stage = kShaderVertex; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgramParameters* params = m_Params[stage];
        if (m_Programs[stage] == nullptr || params == nullptr)
            continue;
        for (int i = 0; i < count; ++i)
        {
            const PropertyEntry& e = entries[i];
            if (e.textureDimension != 0)
            {
                if (const GpuProgramParameters::TextureParameter* t = params->FindTextureParam(e.nameID, e.textureDimension))
                {
                    int32_t id = 0;
                    // For a texture the value words hold the integer bits of its ID. They are
                    // copied as bytes, because converting the float would give a different number.
                    std::memcpy(&id, e.values, sizeof(id));
                    SetTexture(ShaderType(stage), t->textureUnit, t->samplerUnit, TextureID(id), e.textureDimension, 0.0f);
                }
                continue;
            }
            int buffer = -1;
            const GpuProgramParameters::ValueParameter* p = params->FindValueParam(e.nameID, &buffer);
            // Values outside constant buffer 0 are skipped, as the ring holds no other buffer for
            // a stage.
            if (p == nullptr || buffer != 0)
                continue;
            if (e.rows == 4)
                WriteMatrixConstant(stage, p->dataType, p->index, e.values);
            else
            {
                // Four rows were handled above as a matrix. Here four columns make a full vector,
                // and any other count uses the first value with zeros behind it. How many
                // components are written depends on the program's parameter, not on the entry.
                const Vector4f value = e.columns == 4 ? Vector4f(e.values[0], e.values[1], e.values[2], e.values[3])
                                                      : Vector4f(e.values[0], 0, 0, 0);
                WriteVectorConstant(stage, p->dataType, p->index, value, p->columns);
            }
        }
    }
}

void GfxDeviceMetal::ApplyShaderProperties(const MaterialPropertyBlock& block)
{
    const dynamic_array<MaterialPropertyBlock::Property>& properties = block.GetProperties();
    const dynamic_array<uint32_t>& values = block.GetValues();
    // Reused between calls: property blocks are applied per draw.
    std::vector<PropertyEntry>& entries = m_PropertyEntries;
    // Empties the list but keeps its memory, so later calls need no new allocation unless they
    // have more properties.
    entries.clear();
    for (const MaterialPropertyBlock::Property& p : properties)
    {
        // A record whose words lie outside the block's values (a damaged
        // stream copy) is skipped rather than read past the values.
        const size_t words = size_t(p.rows) * size_t(p.columns) * std::max<uint32_t>(p.arraySize, 1u);
        // An array size of 0 counts as 1. A 4 by 4 property needs 16 words: at offset 8 in a block
        // of 20 values it would end at 24 and is skipped.
        if (size_t(p.offset) + words > values.size())
            continue;
        // The entry points into the block's own values, so the list is valid only while the block
        // is unchanged and is used up within this call.
        entries.push_back(PropertyEntry{p.nameIndex, p.rows, p.columns, p.texDim,
                                        reinterpret_cast<const float*>(values.data() + p.offset)});
    }
    ApplyPropertyEntries(entries.data(), int(entries.size()));
}

DynamicVBO* GfxDeviceMetal::CreateDynamicVBO()
{
    // Dynamic usage with fixed capacities: 4 MB of vertices and 64 KB of
    // indices, grown to the next power of two only when a chunk needs more.
    return new GenericDynamicVBO(*this, 2, 0x400000, 0x10000);
}

// ---------------------------------------------------------------- vertex and index buffers

IndexBuffer* GfxDeviceMetal::CreateIndexBuffer()
{
    IndexBufferMetal* buffer = QuarnNew<IndexBufferMetal>(kMemGfxDevice);
    // Each buffer created here is registered with the base class and taken off again in
    // DeleteIndexBuffer; the vertex buffers work the same way.
    RegisterIndexBuffer(buffer);
    return buffer;
}

VertexBuffer* GfxDeviceMetal::CreateVertexBuffer()
{
    VertexBufferMetal* buffer = QuarnNew<VertexBufferMetal>(kMemGfxDevice);
    RegisterVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceMetal::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    static_cast<IndexBufferMetal*>(buffer)->Update(m_Device.get(), usage, mode, data, size);
    // An update without data just sets up the buffer and is not counted as an upload. Counters 2
    // and 3 hold the number and bytes for index buffers, 0 and 1 those for vertex buffers.
    if (data != nullptr)
        m_Stats.GetDrawStats().bufferUploads[2] += 1, m_Stats.GetDrawStats().bufferUploads[3] += int32_t(size);
}

void GfxDeviceMetal::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer == nullptr)
        return;
    static_cast<VertexBufferMetal*>(buffer)->Update(m_Device.get(), usage, mode, data, size);
    if (data != nullptr)
        m_Stats.GetDrawStats().bufferUploads[0] += 1, m_Stats.GetDrawStats().bufferUploads[1] += int32_t(size);
}

void* GfxDeviceMetal::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    m_Stats.GetDrawStats().bufferUploads[2] += 1;
    // Counts the size of the whole buffer, not of the range being written, and does so before the
    // range is checked.
    m_Stats.GetDrawStats().bufferUploads[3] += int32_t(buffer->GetBufferSize());
    // The frame number goes along with the requested range. A null result means the range was
    // refused; the caller gets null too and must not write.
    void* p = static_cast<IndexBufferMetal*>(buffer)->BeginWrite(m_FrameCounter.load(), offset, size);
    if (p == nullptr)
        ReportError(LogModeError, __LINE__, "Illegal offset/size in BeginWriteIndices()");
    return p;
}

void* GfxDeviceMetal::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    m_Stats.GetDrawStats().bufferUploads[0] += 1;
    m_Stats.GetDrawStats().bufferUploads[1] += int32_t(buffer->GetBufferSize());
    void* p = static_cast<VertexBufferMetal*>(buffer)->BeginWrite(m_FrameCounter.load(), offset, size);
    if (p == nullptr)
        ReportError(LogModeError, __LINE__, "Illegal offset/size in BeginWriteVertices()");
    return p;
}

void GfxDeviceMetal::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Taken off the device's list while the object still exists, so the list does not keep a
    // pointer to freed memory.
    UnregisterIndexBuffer(buffer);
    QuarnDelete(static_cast<IndexBufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterVertexBuffer(buffer);
    QuarnDelete(static_cast<VertexBufferMetal*>(buffer), kMemGfxDevice);
}

void GfxDeviceMetal::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    // The name goes to the Metal buffer in use now. If there is none yet the name is dropped, not
    // remembered.
    if (buffer != nullptr)
        if (mtl::Buffer* b = static_cast<VertexBufferMetal*>(buffer)->GetCurrentBuffer())
            b->label = name != nullptr ? name : "";
}

void GfxDeviceMetal::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (buffer != nullptr)
        if (mtl::Buffer* b = static_cast<IndexBufferMetal*>(buffer)->GetCurrentBuffer())
            b->label = name != nullptr ? name : "";
}

// ---------------------------------------------------------------- final blit

namespace
{
// Source of the blit shaders. The single attribute carries the position in xy and the texture
// coordinate in zw, which has to match kFinalBlitQuad and the vertex descriptor in Prepare. The
// two functions are looked up there by name.
const char kFinalBlitSource[] =
    "#include <metal_stdlib>\n"
    "using namespace metal;\n"
    "struct AppData\n"
    "{\n"
    "    float4 in_pos [[attribute(0)]];\n"
    "};\n"
    "struct VProgOutput\n"
    "{\n"
    "    float4 out_pos [[position]];\n"
    "    float2 texcoord;\n"
    "};\n"
    "struct FShaderOutput\n"
    "{\n"
    "    half4 frag_data [[color(0)]];\n"
    "};\n"
    "vertex VProgOutput vprog(AppData input [[stage_in]])\n"
    "{\n"
    "    VProgOutput out = { float4(input.in_pos.xy, 0, 1), input.in_pos.zw };\n"
    "    return out;\n"
    "}\n"
    "constexpr sampler blit_tex_sampler(address::clamp_to_edge, filter::linear);\n"
    "fragment FShaderOutput fshader(VProgOutput input [[stage_in]], texture2d<half> tex [[texture(0)]])\n"
    "{\n"
    "    FShaderOutput out = { tex.sample(blit_tex_sampler, input.texcoord) };\n"
    "    return out;\n"
    "}\n";

// Position in xy and texture coordinate in zw, corners counter-clockwise from the top left.
const float kFinalBlitQuad[16] = {-1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, 1, 1, 0};
// Two triangles that share the diagonal: top left, bottom left, bottom right, then bottom right,
// top right, top left.
const uint16_t kFinalBlitIndices[6] = {0, 1, 2, 2, 3, 0};
} // namespace

FinalBlitState& FinalBlitState::Get()
{
    // Built on first use and shared by the whole process, so its Metal objects live on until the
    // program ends.
    static FinalBlitState state;
    return state;
}

bool FinalBlitState::Prepare(FinalBlitState& state, GfxDeviceMetal& device, const RenderSurfaceMetal* target)
{
    mtl::Device* metal = device.m_Device.get();
    if (metal == nullptr)
        return false;
    // Each part is created only when missing, so a part that failed is tried again on the next
    // call and the rest is kept. Prepare has to run before Blit, which takes the target and the
    // pipeline from the state.
    if (!state.vertexFunction)
    {
        mtl::Ref<mtl::Error> error;
        mtl::Ref<mtl::Library> library = metal->newLibraryWithSource(kFinalBlitSource, &error);
        if (library)
        {
            state.vertexFunction = library->newFunctionWithName("vprog");
            state.fragmentFunction = library->newFunctionWithName("fshader");
        }
    }
    if (!state.quadVertices)
        state.quadVertices = metal->newBufferWithBytes(kFinalBlitQuad, sizeof(kFinalBlitQuad), 0);
    if (!state.quadIndices)
        state.quadIndices = metal->newBufferWithBytes(kFinalBlitIndices, sizeof(kFinalBlitIndices), 0);
    if (!state.vertexDescriptor)
    {
        state.vertexDescriptor = MakeDescriptor<mtl::VertexDescriptor>(device.m_Classes, kClassVertexDescriptor);
        if (state.vertexDescriptor)
        {
            // Matches attribute(0) of the shader: one float4 per vertex, 16 bytes apart, from
            // buffer index 0, where Blit binds the quad.
            mtl::VertexAttributeDescriptor& attribute = *state.vertexDescriptor->attributes[0];
            attribute.format = mtl::VertexFormatFloat4;
            attribute.offset = 0;
            attribute.bufferIndex = 0;
            mtl::VertexBufferLayoutDescriptor& layout = *state.vertexDescriptor->layouts[0];
            layout.stride = 16;
            layout.stepFunction = mtl::VertexStepFunctionPerVertex;
            layout.stepRate = 1;
        }
    }
    mtl::Texture* texture = target != nullptr ? target->texture.get() : nullptr;
    // The pipeline depends on the target's pixel format, not on the texture itself. While the
    // format stays the same, a new texture just replaces the target and no pipeline is built.
    if (state.pipeline && state.targetTexture && texture != nullptr &&
        state.targetTexture->pixelFormat() == texture->pixelFormat())
    {
        state.targetTexture = texture;
        return bool(state.vertexFunction);
    }
    // Dropped before the new one is built, so a failure leaves no pipeline of the wrong format and
    // Blit then draws nothing.
    state.pipeline = nullptr;
    mtl::Ref<mtl::RenderPipelineDescriptor> descriptor =
        MakeDescriptor<mtl::RenderPipelineDescriptor>(device.m_Classes, kClassRenderPipelineDescriptor);
    mtl::Ref<mtl::RenderPipelineColorAttachmentDescriptor> color = MakeDescriptor<mtl::RenderPipelineColorAttachmentDescriptor>(
        device.m_Classes, kClassRenderPipelineColorAttachmentDescriptor);
    if (descriptor && color && texture != nullptr)
    {
        // The pipeline must agree with the pass that Blit opens: no depth, no stencil, one sample.
        descriptor->depthAttachmentPixelFormat = mtl::PixelFormatInvalid;
        descriptor->stencilAttachmentPixelFormat = mtl::PixelFormatInvalid;
        descriptor->sampleCount = 1;
        color->pixelFormat = texture->pixelFormat();
        color->blendingEnabled = false;
        descriptor->colorAttachments[0] = color;
        descriptor->vertexFunction = state.vertexFunction;
        descriptor->fragmentFunction = state.fragmentFunction;
        descriptor->vertexDescriptor = state.vertexDescriptor;
        descriptor->label = "Final Blit";
        mtl::Ref<mtl::Error> error;
        state.pipeline = metal->newRenderPipelineStateWithDescriptor(descriptor.get(), &error);
        if (error)
            PrintConsole("Metal: Error creating pipeline state: %s\n%s\n", error->localizedDescription().c_str(),
                           error->localizedFailureReason().c_str());
    }
    // Stored even when it is null, which makes Blit return early. The next call compares against
    // its format.
    state.targetTexture = texture;
    return bool(state.vertexFunction);
}

void FinalBlitState::Blit(FinalBlitState& state, GfxDeviceMetal& device, TextureID texture)
{
    // An encoder still open has to end first, because the blit uses a pass of its own in the same
    // command buffer.
    if (device.m_Encoder)
    {
        device.m_Encoder->endEncoding();
        device.m_Encoder = nullptr;
    }
    device.EnsureCommandBuffer();
    mtl::Ref<mtl::RenderPassDescriptor> pass =
        MakeDescriptor<mtl::RenderPassDescriptor>(device.m_Classes, kClassRenderPassDescriptor);
    mtl::Ref<mtl::RenderPassColorAttachmentDescriptor> attachment = MakeDescriptor<mtl::RenderPassColorAttachmentDescriptor>(
        device.m_Classes, kClassRenderPassColorAttachmentDescriptor);
    // Nothing to draw with or into: the blit is skipped rather than encoded
    // against missing objects.
    if (!pass || !attachment || !state.targetTexture || !device.m_CommandBuffer)
        return;
    attachment->texture = state.targetTexture;
    // The quad covers the whole target, so loading the old contents would be wasted work.
    attachment->loadAction = mtl::LoadActionDontCare;
    attachment->storeAction = mtl::StoreActionStore;
    pass->colorAttachments[0] = attachment;
    mtl::Ref<mtl::RenderCommandEncoder> encoder = device.m_CommandBuffer->renderCommandEncoderWithDescriptor(pass.get());
    if (!encoder)
        return;
    // Without a pipeline the pass is still opened and ended, but no draw is encoded, since Metal
    // does not allow a draw without one.
    if (state.pipeline)
        encoder->setRenderPipelineState(state.pipeline.get());
    encoder->setCullMode(mtl::CullModeNone);
    encoder->setVertexBuffer(state.quadVertices.get(), 0, 0);
    // Index 0 is where the fragment function expects its texture.
    encoder->setFragmentTexture(device.GetTexture(texture), 0);
    if (state.pipeline && state.quadIndices)
        encoder->drawIndexedPrimitives(mtl::PrimitiveTypeTriangle, 6, mtl::IndexTypeUInt16, state.quadIndices.get(), 0);
    encoder->endEncoding();
}
