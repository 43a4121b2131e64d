#include "gfx/threaded/GfxDeviceClient.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/Thread.h"
#include "gfx/device/GfxPatchInfo.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDynamicVBO.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "render/shaders/lumaform/StateValue.h"
#include <new>

namespace
{
// The real object behind a client surface handle.
RenderSurfaceHandle RealSurface(RenderSurfaceHandle handle)
{
    return handle.object != nullptr ? static_cast<ThreadedRenderSurface*>(handle.object)->real : RenderSurfaceHandle();
}

ThreadedRenderSurface* SurfaceRecord(RenderSurfaceHandle handle)
{
    return static_cast<ThreadedRenderSurface*>(handle.object);
}

template<class Buffer>
Buffer* RealBuffer(Buffer* proxy)
{
    return proxy != nullptr ? static_cast<ThreadedBuffer<Buffer>*>(proxy)->real : nullptr;
}

uint32_t Bool32(bool value) { return value ? 1u : 0u; }
}

GfxDevice* CreateRealGfxDeviceWithFactory(GfxDeviceRenderer renderer, bool option);

// ---------------------------------------------------------------------------
// Creation and destruction

GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags)
{
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    PrintConsole("GfxDevice: creating device client; threaded=%i\n", threaded ? 1 : 0);
    SetGfxThreadingMode(threaded ? 1 : 2);
    const bool noWorker = (flags & kGfxCreateNoWorker) != 0;
    void* memory = QUARN_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GfxDeviceClient), 32);
    GfxDeviceClient* client = new (memory) GfxDeviceClient(threaded, noWorker);
    if (noWorker)
        return client;
    if (!client->Startup(renderer, flags))
    {
        SetGfxThreadingMode(0);
        client->DeleteDevice();
        return nullptr;
    }
    return client;
}

GfxDeviceClient::GfxDeviceClient(bool threaded, bool noWorker)
    : m_Worker(nullptr), m_RealDevice(nullptr), m_Threaded(threaded), m_Serialize(threaded), m_RecordingDepth(0),
      m_CurrentContext(&m_Contexts[0]), m_BlendStates(LabelledAllocator<std::pair<const GfxBlendState, ThreadedBlendState*>>(kMemGfxDevice)),
      m_DepthStates(LabelledAllocator<std::pair<const GfxDepthState, ThreadedDepthState*>>(kMemGfxDevice)),
      m_StencilStates(LabelledAllocator<std::pair<const GfxStencilState, ThreadedStencilState*>>(kMemGfxDevice)),
      m_RasterStates(LabelledAllocator<std::pair<const GfxRasterState, ThreadedRasterState*>>(kMemGfxDevice)),
      m_MatrixDirty(7), m_ScissorState(-1), m_ActiveColorCount(1), m_CurrentTargetWidth(0), m_CurrentTargetHeight(0),
      m_BackBufferWidth(0), m_BackBufferHeight(0), m_OwnershipCount(0), m_CPUFence(0), m_FrameIndex(0), m_PresentCount(0),
      m_PresentPending(false), m_SRGBWrite(false), m_Wireframe(false), m_SurfaceTracking(true)
{
    m_WorldView.SetIdentity();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    if (threaded)
        StreamRingBufferCreate(*m_Contexts[0].stream, StreamRingBuffer::kModeThreaded, kGfxLiveStreamSize);
    StreamRingBufferCreate(*m_Contexts[1].stream, StreamRingBuffer::kModeGrowing, 0);
    m_Contexts[1].stream->SetGrowStep(kGfxRecordingGrowStep);
    if (!noWorker)
        m_Worker = QuarnNew<GfxDeviceWorker>(kMemGfxThread, int(kGfxDisplayListLevels), m_Contexts[0].stream);

    ThreadedRenderSurface* color = new ThreadedRenderSurface();
    color->samples = 1;
    color->dimension = 2;
    color->colorSurface = true;
    color->backBuffer = true;
    ThreadedRenderSurface* depth = new ThreadedRenderSurface();
    depth->samples = 1;
    depth->dimension = 2;
    depth->colorSurface = false;
    depth->backBuffer = true;
    SetBackBufferColorSurface(RenderSurfaceHandle(color));
    SetBackBufferDepthSurface(RenderSurfaceHandle(depth));
    if (noWorker)
    {
        m_Renderer = kGfxRendererNone;
        m_UsesOpenGLClipSpace = true;
        m_SecondClipFlag = false;
        m_DeviceIntParam = 1;
    }
}

bool GfxDeviceClient::Startup(GfxDeviceRenderer renderer, uint32_t flags)
{
    const bool startThread = m_Threaded && (flags & kGfxCreateWorkerNotStarted) == 0;
    m_RealDevice = m_Worker->Startup(renderer, startThread, (flags & kGfxCreateRealDeviceOption) != 0);
    if (m_RealDevice == nullptr)
        return false;
    m_Renderer = m_RealDevice->GetRenderer();
    m_UsesOpenGLClipSpace = m_RealDevice->UsesOpenGLClipSpace();
    m_TakesPreparedParameters = m_RealDevice->TakesPreparedParameters();
    m_DeviceIntParam = m_RealDevice->GetDeviceIntParam();
    m_FrameIndex = m_RealDevice->GetFrameIndex();
    // The worker has not run a command yet: the real device's back buffer
    // can be read here.
    if (RenderSurfaceBase* backBuffer = m_RealDevice->GetBackBufferColorSurface().object)
    {
        m_BackBufferWidth = backBuffer->width;
        m_BackBufferHeight = backBuffer->height;
    }
    if (m_Worker->HasThread())
    {
        AcquireThreadOwnership();
        ReleaseThreadOwnership();
    }
    return true;
}

GfxDeviceClient::~GfxDeviceClient()
{
    DestroyDynamicVBO();
    DestroyImmediateModeData();
    if (m_Threaded && m_RealDevice != nullptr)
    {
        GfxCommandWriter writer(GetLiveStream(), false);
        writer.WriteCommand(kGfxCmd_Quit);
        writer.Submit();
        // A worker whose thread was never started runs what was written on
        // this thread, so the records handed over in the stream are freed.
        if (!m_Worker->HasThread())
            m_Worker->Run();
        m_Worker->WaitForSignal();
    }
    delete SurfaceRecord(GetBackBufferColorSurface());
    delete SurfaceRecord(GetBackBufferDepthSurface());
    m_DeclarationCache.Clear();
    for (auto& entry : m_BlendStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_DepthStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_StencilStates)
        QuarnDelete(entry.second, kMemGfxThread);
    for (auto& entry : m_RasterStates)
        QuarnDelete(entry.second, kMemGfxThread);
    if (m_Worker != nullptr)
        QuarnDelete(m_Worker, kMemGfxThread);
}

// Forwards a call to the real device when there is one (a void expression).
#define QUARN_FORWARD(call) (m_RealDevice != nullptr ? m_RealDevice->call : void())
// A command without payload when serialising, else the forwarded call.
#define QUARN_COMMAND_OR_FORWARD(command, call) (m_Serialize ? GetWriter().WriteCommand(command) : QUARN_FORWARD(call))

// ---------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldView.SetIdentity();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    m_MatrixDirty = 7;
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_InvalidateState, InvalidateState());
}

void GfxDeviceClient::SetDeviceIntParam(int value)
{
    m_DeviceIntParam = value;
    if (!m_Serialize)
        return QUARN_FORWARD(SetDeviceIntParam(value));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetDeviceIntParam);
    writer.WriteValue<int32_t>(value);
}

void GfxDeviceClient::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreCleared, (clearFlags & kGfxClearColor) != 0,
                             (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (!m_Serialize)
        return QUARN_FORWARD(Clear(clearFlags, color, depth, stencil));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_Clear);
    writer.WriteRecord(GfxCmdClear{clearFlags, color, depth, stencil});
    writer.Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (!m_Serialize)
        return QUARN_FORWARD(SetInvertProjectionMatrix(invert));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
    writer.WriteValue<uint32_t>(Bool32(invert));
}

void GfxDeviceClient::BlendBarrier()
{
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_BlendBarrier, BlendBarrier());
}

// The four state caches: one record per distinct description.
#define QUARN_CREATE_STATE(Map, Record, Description, Command, Create)                                \
    auto found = Map.find(state);                                                                    \
    if (found != Map.end())                                                                          \
        return &found->second->description;                                                          \
    Record* record = QuarnNew<Record>(kMemGfxThread);                                                \
    record->description.sourceState = state;                                                         \
    record->real = nullptr;                                                                          \
    Map.emplace(state, record);                                                                      \
    if (m_Serialize)                                                                                 \
    {                                                                                                \
        GfxCommandWriter writer = GetWriter();                                                       \
        writer.WriteCommand(Command);                                                                \
        writer.WriteValue<Record*>(record);                                                          \
        writer.Submit();                                                                             \
    }                                                                                                \
    else if (m_RealDevice != nullptr)                                                                \
    {                                                                                                \
        record->real = m_RealDevice->Create(state);                                                  \
    }                                                                                                \
    return &record->description;

const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    QUARN_CREATE_STATE(m_BlendStates, ThreadedBlendState, DeviceBlendState, kGfxCmd_CreateBlendState, CreateBlendState)
}
const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    QUARN_CREATE_STATE(m_DepthStates, ThreadedDepthState, DeviceDepthState, kGfxCmd_CreateDepthState, CreateDepthState)
}
const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    QUARN_CREATE_STATE(m_StencilStates, ThreadedStencilState, DeviceStencilState, kGfxCmd_CreateStencilState, CreateStencilState)
}
const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    QUARN_CREATE_STATE(m_RasterStates, ThreadedRasterState, DeviceRasterState, kGfxCmd_CreateRasterState, CreateRasterState)
}
#undef QUARN_CREATE_STATE

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                          const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetBlendState);
    writer.WriteValue<const DeviceBlendState*>(state);
    float* value = static_cast<float*>(writer.GetStream().GetWriteDataPointer(sizeof(float), 4));
    if (value != nullptr)
        ResolveFloatForRecording(m_CurrentContext->patches, alphaRef, value, writer.GetStream().GetBuffer(), materialSheet,
                                 globalSheet);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const ThreadedBlendState* record = reinterpret_cast<const ThreadedBlendState*>(state);
    if (!m_Serialize)
        return QUARN_FORWARD(SetBlendState(GetRealObject(record), alphaRef));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetBlendState);
    writer.WriteValue<const ThreadedBlendState*>(record);
    writer.WriteValue<float>(alphaRef);
}

void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ThreadedRasterState* record = reinterpret_cast<const ThreadedRasterState*>(state);
    if (!m_Serialize)
        return QUARN_FORWARD(SetRasterState(GetRealObject(record)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRasterState);
    writer.WriteValue<const ThreadedRasterState*>(record);
}

void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const ThreadedDepthState* record = reinterpret_cast<const ThreadedDepthState*>(state);
    if (!m_Serialize)
        return QUARN_FORWARD(SetDepthState(GetRealObject(record)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetDepthState);
    writer.WriteValue<const ThreadedDepthState*>(record);
}

void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const ThreadedStencilState* record = reinterpret_cast<const ThreadedStencilState*>(state);
    if (!m_Serialize)
        return QUARN_FORWARD(SetStencilState(GetRealObject(record), stencilRef));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetStencilState);
    writer.WriteValue<const ThreadedStencilState*>(record);
    writer.WriteValue<int32_t>(stencilRef);
}

void GfxDeviceClient::SetStencilReference(int stencilRef)
{
    m_StencilRef = stencilRef;
    m_CurrentContext->stencilRef = stencilRef;
}

void GfxDeviceClient::SetWireframe(bool wire)
{
    m_Wireframe = wire;
    if (!m_Serialize)
        return QUARN_FORWARD(SetWireframe(wire));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetWireframe);
    writer.WriteValue<uint32_t>(Bool32(wire));
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (!m_Serialize)
        return QUARN_FORWARD(SetUserBackfaceMode(enable));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetUserBackfaceMode);
    writer.WriteValue<uint32_t>(Bool32(enable));
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    m_ForceCullMode = cullMode;
    if (!m_Serialize)
        return QUARN_FORWARD(SetForceCullMode(cullMode));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetForceCullMode);
    writer.WriteValue<int32_t>(cullMode);
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    if (!m_Serialize)
        return QUARN_FORWARD(SetSRGBWrite(enable));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetSRGBWrite);
    writer.WriteValue<uint32_t>(Bool32(enable));
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    m_MatrixDirty |= 1;
    if (!m_Serialize)
        return QUARN_FORWARD(SetWorldMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetWorldMatrix);
    writer.WriteRecord(matrix);
}

void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_World.SetIdentity();
    m_MatrixDirty |= 3;
    MultiplyMatrices4x4(&m_DeviceProjection, &m_View, &m_ViewProjection);
    if (!m_Serialize)
        return QUARN_FORWARD(SetViewMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetViewMatrix);
    writer.WriteRecord(matrix);
}

void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_DeviceProjection = matrix;
    m_MatrixDirty |= 4;
    // The adjustment reads only the real device's fixed settings.
    if (m_RealDevice != nullptr)
        m_RealDevice->CalculateDeviceProjectionMatrix(m_DeviceProjection, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
    if (!m_Serialize)
        return QUARN_FORWARD(SetProjectionMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetProjectionMatrix);
    writer.WriteRecord(matrix);
}

const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if ((m_MatrixDirty & 3) != 0)
    {
        MultiplyMatrices4x4(&m_View, &m_World, &m_WorldView);
        m_MatrixDirty &= ~3u;
    }
    return m_WorldView;
}

void GfxDeviceClient::SetLODFade(float fade)
{
    GfxDevice::SetLODFade(fade);
    if (!m_Serialize)
        return QUARN_FORWARD(SetLODFade(fade));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetLODFade);
    writer.WriteValue<float>(fade);
}

void GfxDeviceClient::SetScaleOffsetVector(const Vector4f& scaleOffset)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetScaleOffsetVector(scaleOffset));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetScaleOffsetVector);
    writer.WriteRecord(scaleOffset);
}

void GfxDeviceClient::SetInvertFrontFace(bool invert)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetInvertFrontFace(invert));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetInvertFrontFace);
    // The whole word is written: byte 0 the flag, zeros after it.
    writer.WriteValue<uint32_t>(Bool32(invert));
}

void GfxDeviceClient::SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStateFlags(lighting, separateSpecular, colorMaterial));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetStateFlags);
    writer.WriteRecord(GfxCmdStateFlags{uint8_t(lighting), uint8_t(separateSpecular), {0, 0}, colorMaterial});
}

void GfxDeviceClient::RecordSetMaterial(const Lumaform::StateVector& ambient, const Lumaform::StateVector& diffuse,
                                       const Lumaform::StateVector& specular, const Lumaform::StateVector& emission,
                                       const Lumaform::StateValue& shininess, const Lumaform::PropertySheet* materialSheet,
                                       const Lumaform::PropertySheet* globalSheet)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetMaterial);
    GfxMaterialParams* material =
        static_cast<GfxMaterialParams*>(writer.GetStream().GetWriteDataPointer(sizeof(GfxMaterialParams), 4));
    if (material == nullptr)
        return;
    const void* base = writer.GetStream().GetBuffer();
    GfxPatchInfo& patches = m_CurrentContext->patches;
    ResolveVectorForRecording(patches, ambient, &material->ambient, base, materialSheet, globalSheet);
    ResolveVectorForRecording(patches, diffuse, &material->diffuse, base, materialSheet, globalSheet);
    ResolveVectorForRecording(patches, specular, &material->specular, base, materialSheet, globalSheet);
    ResolveVectorForRecording(patches, emission, &material->emission, base, materialSheet, globalSheet);
    ResolveFloatForRecording(patches, shininess, &material->shininess, base, materialSheet, globalSheet);
}

void GfxDeviceClient::SetMaterial(const GfxMaterialParams& material)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetMaterial(material));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetMaterial);
    writer.WriteRecord(material);
}

void GfxDeviceClient::RecordSetColor(const Lumaform::StateVector& color, const Lumaform::PropertySheet* materialSheet,
                                    const Lumaform::PropertySheet* globalSheet)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetColor);
    Vector4f* value = static_cast<Vector4f*>(writer.GetStream().GetWriteDataPointer(sizeof(Vector4f), 4));
    if (value != nullptr)
        ResolveVectorForRecording(m_CurrentContext->patches, color, value, writer.GetStream().GetBuffer(), materialSheet,
                                  globalSheet);
}

void GfxDeviceClient::SetColor(const ColorRGBAf& color)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetColor(color));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetColor);
    writer.WriteRecord(color);
}

void GfxDeviceClient::RecordEnableFog(int fogMode, const Lumaform::StateVector& color, const Lumaform::StateValue& start,
                                     const Lumaform::StateValue& end, const Lumaform::StateValue& density,
                                     const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_EnableFog);
    GfxFogParams* fog = static_cast<GfxFogParams*>(writer.GetStream().GetWriteDataPointer(sizeof(GfxFogParams), 4));
    if (fog == nullptr)
        return;
    const uint8_t* base = static_cast<const uint8_t*>(writer.GetStream().GetBuffer());
    GfxPatchInfo& patches = m_CurrentContext->patches;
    fog->mode = fogMode;
    ResolveVectorForRecording(patches, color, &fog->color, base, materialSheet, globalSheet);
    ResolveFloatForRecording(patches, start, &fog->start, base, materialSheet, globalSheet);
    ResolveFloatForRecording(patches, end, &fog->end, base, materialSheet, globalSheet);
    ResolveFloatForRecording(patches, density, &fog->density, base, materialSheet, globalSheet);
    m_FogParams = *fog;
    if (m_RecordingDepth != 0)
        m_CurrentContext->fogPosition = int32_t(reinterpret_cast<const uint8_t*>(fog) - base);
}

void GfxDeviceClient::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
    if (!m_Serialize)
        return QUARN_FORWARD(EnableFog(fog));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_EnableFog);
    const GfxFogParams* written = writer.WriteRecord(fog);
    if (m_RecordingDepth != 0 && written != nullptr)
        m_CurrentContext->fogPosition =
            int32_t(reinterpret_cast<const uint8_t*>(written) - static_cast<const uint8_t*>(writer.GetStream().GetBuffer()));
}

void GfxDeviceClient::DisableFog()
{
    m_FogParams.mode = 0;
    if (m_RecordingDepth != 0)
        m_CurrentContext->fogPosition = -2;
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_DisableFog, DisableFog());
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    if (!m_Serialize)
        return QUARN_FORWARD(SetViewport(rect));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetViewport);
    writer.WriteRecord(rect);
}

void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    m_ScissorRect = rect;
    m_ScissorState = 1;
    if (!m_Serialize)
        return QUARN_FORWARD(SetScissorRect(rect));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetScissorRect);
    writer.WriteRecord(rect);
}

void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_DisableScissor, DisableScissor());
}

TextureCombinersHandle GfxDeviceClient::CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                               const Lumaform::PropertySheet* sheet,
                                                               bool hasVertexColorOrLighting, bool hasSeparateSpecular)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (stageCount < 0 || stageCount > caps.maxTexUnits || (stageCount > 0 && stages == nullptr))
        return TextureCombinersHandle();
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    const Lumaform::PropertySheet* global = GetGlobalShaderProperties().sheet;
    for (int i = 0; i < stageCount; ++i)
    {
        // The second 32-bit field of a stage is its colour combiner.
        if (threadable != nullptr && !threadable->IsThreadableReady(int(stages[i].colorCombiner)))
            return TextureCombinersHandle();
        Lumaform::WhereFound where;
        const Lumaform::TexEnv* env = Lumaform::PropertySheet::FindTexEnvAnyDimension(sheet, global, stages[i].texture, where);
        if (env != nullptr && env->textureDimension == Lumaform::kTexDim3D && !caps.has3DTextures)
            return TextureCombinersHandle();
    }
    ThreadedTextureCombiners* record = NewThreadedTextureCombiners(stages, stageCount);
    if (m_Serialize)
    {
        MarkNotReusable();
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateTextureCombiners);
        writer.WriteValue<ThreadedTextureCombiners*>(record);
        writer.WriteRecord(GfxCmdCreateTextureCombiners{stageCount, uint8_t(hasVertexColorOrLighting ? 1 : 0),
                                                        uint8_t(hasSeparateSpecular ? 1 : 0), {0, 0}});
    }
    else if (m_RealDevice != nullptr)
    {
        record->real = m_RealDevice->CreateTextureCombiners(stageCount, record->stages, sheet, hasVertexColorOrLighting,
                                                            hasSeparateSpecular);
    }
    return TextureCombinersHandle(record);
}

void GfxDeviceClient::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    ThreadedTextureCombiners* record = static_cast<ThreadedTextureCombiners*>(combiners.object);
    combiners.Reset();
    if (record == nullptr)
        return;
    if (m_Serialize)
    {
        // The worker deletes the real set and frees the record.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteTextureCombiners);
        writer.WriteValue<ThreadedTextureCombiners*>(record);
        return;
    }
    if (m_RealDevice != nullptr && record->real.IsValid())
        m_RealDevice->DeleteTextureCombiners(record->real);
    DeleteThreadedTextureCombiners(record);
}

void GfxDeviceClient::SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                          const Lumaform::PropertySheet* globalSheet)
{
    const ThreadedTextureCombiners* record = static_cast<const ThreadedTextureCombiners*>(combiners.object);
    if (record == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(SetTextureCombiners(record->real, materialSheet, globalSheet));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureCombiners);
    writer.WriteValue<const ThreadedTextureCombiners*>(record);
    const int count = GetStreamedCombinerCount(*record);
    if (count == 0)
    {
        writer.Submit();
        return;
    }
    StreamRingBuffer& stream = writer.GetStream();
    uint8_t* block = static_cast<uint8_t*>(stream.GetWriteDataPointer(size_t(count) * 2 * kGfxTextureBindingSize, 16));
    Vector4f* colors = static_cast<Vector4f*>(stream.GetWriteDataPointer(size_t(count) * sizeof(Vector4f), 4));
    if (block == nullptr || colors == nullptr)
        return;
    memset(block, 0, size_t(count) * 2 * kGfxTextureBindingSize);
    Vector4f* texelParams = reinterpret_cast<Vector4f*>(block + size_t(count) * kGfxTextureBindingSize);
    if (m_RecordingDepth != 0)
    {
        // Bindings and colours that may change before the list is called are
        // patched; a binding that cannot be patched makes the list single-use.
        const void* base = stream.GetBuffer();
        GfxPatchInfo& patches = m_CurrentContext->patches;
        for (int i = 0; i < count; ++i)
        {
            const ParsedTextureStage& stage = record->stages[i];
            texelParams[i] = Vector4f(1, 1, 0, 0);
            if (!ResolveTexEnvForRecording(patches, stage.texture.index, Lumaform::kTexDimAny, block + i * kGfxTextureBindingSize,
                                           &texelParams[i], base, materialSheet, globalSheet))
                MarkNotReusable();
            ResolveVectorForRecording(patches, stage.constantColor, &colors[i], base, materialSheet, globalSheet);
        }
    }
    else
    {
        TextureCombinerInputs inputs;
        ResolveTextureCombinerInputs(record->stages, count, materialSheet, globalSheet, inputs);
        static_assert(sizeof(Lumaform::TextureBinding) == kGfxTextureBindingSize, "a texture binding fills its 16 bytes");
        for (int i = 0; i < count; ++i)
        {
            memcpy(block + i * kGfxTextureBindingSize, &inputs.bindings[i], sizeof(Lumaform::TextureBinding));
            texelParams[i] = inputs.scaleOffsets[i];
            colors[i] = inputs.colors[i];
        }
    }
    writer.Submit();
}

void GfxDeviceClient::SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetTexture(stage, unit, samplerUnit, texture, dimension, mipBias));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTexture);
    writer.WriteRecord(GfxCmdSetTexture{int32_t(stage), unit, samplerUnit, 0, texture, dimension, mipBias});
}

void GfxDeviceClient::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                       bool hasMipMaps, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(SetTextureParams(texture, dimension, filterMode, wrapMode, anisoLevel, hasMipMaps, colorSpace));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureParams);
    writer.WriteRecord(GfxCmdSetTextureParams{texture, dimension, filterMode, wrapMode, anisoLevel, uint8_t(hasMipMaps), {0, 0, 0},
                                              colorSpace});
    writer.Submit();
}

void GfxDeviceClient::ApplyShaderProperties(const MaterialPropertyBlock& properties)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ApplyShaderProperties(properties));
    const auto& records = properties.GetProperties();
    const auto& values = properties.GetValues();
    static_assert(sizeof(MaterialPropertyBlock::Property) == 16, "a property record is 16 bytes");
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ApplyShaderProperties);
    writer.WriteRecord(GfxCmdShaderProperties{uint32_t(records.size()), uint32_t(values.size())});
    StreamRingBuffer& stream = writer.GetStream();
    if (void* at = stream.GetWriteDataPointer(records.size() * sizeof(MaterialPropertyBlock::Property), 4); at && !records.empty())
        memcpy(at, records.data(), records.size() * sizeof(MaterialPropertyBlock::Property));
    if (void* at = stream.GetWriteDataPointer(values.size() * sizeof(uint32_t), 4); at && !values.empty())
        memcpy(at, values.data(), values.size() * sizeof(uint32_t));
}

GpuProgram* GfxDeviceClient::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    if (!m_Threaded)
        return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(source, output) : nullptr;
    // Always through the live stream, also while recording; the source and
    // the output stay the caller's until the reply.
    GpuProgram* program = nullptr;
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_CreateGpuProgram);
    writer.WriteRecord(GfxCmdCreateGpuProgram{source, &output, &program});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return program;
}

void GfxDeviceClient::SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                                           const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    DisplayListContext& context = *m_CurrentContext;
    GfxCmdSetShaders record = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        context.stageActive[stage] = false;
        if (programs[stage] == nullptr)
            continue;
        GpuProgramParameters& params = programs[stage]->GetParams();
        params.MakeReadyIfDirty();
        record.programs[stage] = programs[stage]->GetGpuProgram();
        record.params[stage] = &params;
        record.valueSizes[stage] = std::max(params.GetValuesSize(), 0);
    }
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        const GpuProgram* program = record.programs[stage];
        if (program == nullptr)
            continue;
        const int implemented = program->GetImplementedStage();
        if (implemented == stage)
            context.stageActive[stage] = true;
        else if (implemented == kShaderVertexFragment)
            context.stageActive[kShaderVertex] = context.stageActive[kShaderFragment] = true;
    }
    context.shadersSet = true;

    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_SetShaders);
        writer.WriteRecord(record);
        const bool recording = m_RecordingDepth != 0;
        for (int stage = 0; stage < kShaderTypeCount; ++stage)
        {
            if (record.valueSizes[stage] <= 0)
                continue;
            uint8_t* values = static_cast<uint8_t*>(writer.GetStream().GetWriteDataPointer(size_t(record.valueSizes[stage]), 4));
            if (values == nullptr)
                continue;
            bool notReusable = false;
            programs[stage]->GetParams().PrepareValues(materialSheet, globalSheet, values,
                                                      recording ? static_cast<const uint8_t*>(writer.GetStream().GetBuffer()) : nullptr,
                                                      recording ? &context.patches : nullptr, recording ? &notReusable : nullptr);
            if (notReusable)
                MarkNotReusable();
        }
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    GfxThreadableDevice* threadable = dynamic_cast<GfxThreadableDevice*>(m_RealDevice);
    if (threadable == nullptr)
        return m_RealDevice->SetShadersMainThread(programs, materialSheet, globalSheet);
    // Each stage's values in a block of its own, freed once bound.
    uint8_t* values[kShaderTypeCount] = {};
    for (int stage = 0; stage < kShaderTypeCount; ++stage)
    {
        if (programs[stage] == nullptr)
            continue;
        values[stage] = static_cast<uint8_t*>(
            QUARN_MALLOC_ALIGNED(kMemGfxThread, std::max<size_t>(size_t(record.valueSizes[stage]), 16), 16));
        programs[stage]->GetParams().PrepareValues(materialSheet, globalSheet, values[stage]);
    }
    const uint8_t* const* constValues = values;
    threadable->SetShadersThreadable(record.programs, record.params, constValues);
    for (uint8_t* block : values)
        if (block != nullptr)
            QUARN_FREE(kMemGfxThread, block);
}

bool GfxDeviceClient::IsShaderActive(ShaderType stage) const
{
    return stage >= 0 && stage < kShaderTypeCount && m_CurrentContext->stageActive[stage];
}

void GfxDeviceClient::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DestroySubProgram(subProgram));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DestroySubProgram);
    writer.WriteValue<Lumaform::SubProgram*>(subProgram);
}

void GfxDeviceClient::DisableLights(int firstLight)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DisableLights(firstLight));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DisableLights);
    writer.WriteValue<int32_t>(firstLight);
}

void GfxDeviceClient::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light > 7)
        return;
    SetLightShaderParams(light, data);
    if (!m_Serialize)
        return QUARN_FORWARD(SetLight(light, data));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetLight);
    writer.WriteValue<int32_t>(light);
    writer.WriteRecord(data);
}

void GfxDeviceClient::SetAmbient(const ColorRGBAf& ambient)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetAmbient(ambient));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetAmbient);
    writer.WriteRecord(ambient);
}

void GfxDeviceClient::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    GfxDevice::SetGlobalDepthBias(depthBias, slopeDepthBias);
    if (!m_Serialize)
        return QUARN_FORWARD(SetGlobalDepthBias(depthBias, slopeDepthBias));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetGlobalDepthBias);
    writer.WriteValue<float>(depthBias);
    writer.WriteValue<float>(slopeDepthBias);
}

uint32_t GfxDeviceClient::SetCameraFlags(uint32_t flags)
{
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->SetCameraFlags(flags) : 0;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetCameraFlags);
    writer.WriteValue<uint32_t>(flags);
    writer.Submit();
    return 0;
}

// ---------------------------------------------------------------------------
// Buffers and draws

IndexBuffer* GfxDeviceClient::CreateIndexBuffer()
{
    ThreadedIndexBuffer* proxy = QuarnNew<ThreadedIndexBuffer>(kMemGfxThread);
    RegisterIndexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateIndexBuffer);
        writer.WriteValue<ThreadedIndexBuffer*>(proxy);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        proxy->real = m_RealDevice->CreateIndexBuffer();
    }
    return proxy;
}

VertexBuffer* GfxDeviceClient::CreateVertexBuffer()
{
    ThreadedVertexBuffer* proxy = QuarnNew<ThreadedVertexBuffer>(kMemGfxThread);
    RegisterVertexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateVertexBuffer);
        writer.WriteValue<ThreadedVertexBuffer*>(proxy);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        proxy->real = m_RealDevice->CreateVertexBuffer();
    }
    return proxy;
}

namespace
{
// 10108 / 10112: the record, then the data block when data is given. A block
// passed by reference (bit 0 of the flags) stays the caller's memory until the
// worker has run the command.
void WriteBufferUpdate(GfxCommandWriter writer, GfxCommand command, void* proxy, int usage, int mode, size_t size,
                       const void* data, uint32_t flags)
{
    writer.WriteCommand(command);
    writer.WriteRecord(GfxCmdUpdateBuffer{proxy, usage, mode, uint64_t(size), flags, data != nullptr ? 1u : 0u});
    if (data != nullptr)
        writer.WriteBufferData(data, size, (flags & 1u) != 0);
}

// BeginWriteIndices / BeginWriteVertices while serialising: client memory the
// size of the write (offset and size 0: the whole buffer).
template<class Buffer>
void* StageWrite(ThreadedBuffer<Buffer>* proxy, size_t offset, size_t size)
{
    if (offset == 0 && size == 0)
        size = proxy->GetBufferSize();
    proxy->stagingData = static_cast<uint8_t*>(QUARN_MALLOC_ALIGNED(kMemGfxThread, size != 0 ? size : 1, 32));
    proxy->stagingOffset = offset;
    proxy->stagingSize = size;
    return proxy->stagingData;
}

// EndWriteIndices / EndWriteVertices while serialising: the written bytes go
// into the stream copied; the staging is freed in every case.
template<class Buffer>
void EndStagedWrite(GfxCommandWriter writer, GfxCommand command, ThreadedBuffer<Buffer>* proxy, size_t bytesWritten)
{
    if (bytesWritten != 0 && proxy->stagingData != nullptr)
    {
        writer.WriteCommand(command);
        writer.WriteRecord(GfxCmdEndWriteBuffer{proxy, uint64_t(proxy->stagingOffset), uint64_t(bytesWritten)});
        writer.WriteBufferData(proxy->stagingData, bytesWritten, false);
    }
    if (proxy->stagingData != nullptr)
        QUARN_FREE(kMemGfxThread, proxy->stagingData);
    proxy->stagingData = nullptr;
    proxy->stagingOffset = 0;
    proxy->stagingSize = 0;
}
}

void GfxDeviceClient::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    proxy->SetDescription(usage, mode, size);
    if (!m_Serialize)
        return QUARN_FORWARD(UpdateIndexBuffer(proxy->real, usage, mode, size, data, flags));
    WriteBufferUpdate(GetWriter(), kGfxCmd_UpdateIndexBuffer, proxy, usage, mode, size, data, flags);
}

void GfxDeviceClient::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    proxy->SetDescription(usage, mode, size);
    if (!m_Serialize)
        return QUARN_FORWARD(UpdateVertexBuffer(proxy->real, usage, mode, size, data, flags));
    WriteBufferUpdate(GetWriter(), kGfxCmd_UpdateVertexBuffer, proxy, usage, mode, size, data, flags);
}

void* GfxDeviceClient::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return nullptr;
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginWriteIndices(proxy->real, offset, size) : nullptr;
    return StageWrite(proxy, offset, size);
}

void GfxDeviceClient::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(EndWriteIndices(proxy->real, bytesWritten));
    EndStagedWrite(GetWriter(), kGfxCmd_EndWriteIndices, proxy, bytesWritten);
}

void* GfxDeviceClient::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return nullptr;
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginWriteVertices(proxy->real, offset, size) : nullptr;
    return StageWrite(proxy, offset, size);
}

void GfxDeviceClient::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    if (!m_Serialize)
        return QUARN_FORWARD(EndWriteVertices(proxy->real, bytesWritten));
    EndStagedWrite(GetWriter(), kGfxCmd_EndWriteVertices, proxy, bytesWritten);
}

void GfxDeviceClient::DeleteIndexBuffer(IndexBuffer* buffer)
{
    ThreadedIndexBuffer* proxy = static_cast<ThreadedIndexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    UnregisterIndexBuffer(proxy);
    if (m_Serialize)
    {
        // The worker deletes the real buffer and frees the proxy.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteIndexBuffer);
        writer.WriteValue<ThreadedIndexBuffer*>(proxy);
        writer.Submit();
        return;
    }
    QUARN_FORWARD(DeleteIndexBuffer(proxy->real));
    QuarnDelete(proxy, kMemGfxThread);
}

void GfxDeviceClient::DeleteVertexBuffer(VertexBuffer* buffer)
{
    ThreadedVertexBuffer* proxy = static_cast<ThreadedVertexBuffer*>(buffer);
    if (proxy == nullptr)
        return;
    UnregisterVertexBuffer(proxy);
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DeleteVertexBuffer);
        writer.WriteValue<ThreadedVertexBuffer*>(proxy);
        writer.Submit();
        return;
    }
    QUARN_FORWARD(DeleteVertexBuffer(proxy->real));
    QuarnDelete(proxy, kMemGfxThread);
}

VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(m_DeclarationCache.GetVertexDeclaration(layout));
    if (record == nullptr || record->created)
        return record;
    if (m_Threaded)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_GetVertexDeclaration);
        writer.WriteValue<ThreadedVertexDeclaration*>(record);
        writer.WriteRecord(layout);
        writer.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        record->real = m_RealDevice->GetVertexDeclaration(layout);
    }
    record->created = true;
    return record;
}

void GfxDeviceClient::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                  const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                  const ChannelAssigns& channels)
{
    if (streamCount < 0 || streamCount > kGfxMaxDrawStreams || rangeCount < 0)
    {
        ReportError(LogModeError, __LINE__, "DrawBuffers: %d vertex streams and %d ranges; at most %d streams are supported",
                    streamCount, rangeCount, int(kGfxMaxDrawStreams));
        return;
    }
    ThreadedVertexDeclaration* record = static_cast<ThreadedVertexDeclaration*>(declaration);
    if (!m_Threaded)
    {
        if (m_RealDevice == nullptr)
            return;
        VertexStreamSource real[kGfxMaxDrawStreams];
        for (int i = 0; i < streamCount; ++i)
        {
            real[i] = streams[i];
            real[i].buffer = RealBuffer(streams[i].buffer);
        }
        m_RealDevice->DrawBuffers(RealBuffer(indexBuffer), real, streamCount, ranges, rangeCount, GetRealObject(record), channels);
        return;
    }
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreDrawn, true, true);
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DrawBuffers);
    writer.WriteRecord(GfxCmdDrawBuffers{indexBuffer, streamCount, rangeCount, declaration, channels, 0});
    for (int i = 0; i < streamCount; ++i)
        writer.WriteRecord(streams[i]);
    void* at = writer.GetStream().GetWriteDataPointer(sizeof(DrawBuffersRange) * size_t(rangeCount), 4);
    if (at != nullptr && rangeCount != 0)
        memcpy(at, ranges, sizeof(DrawBuffersRange) * size_t(rangeCount));
    writer.Submit();
}

void GfxDeviceClient::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DrawNullGeometry(topology, vertexCount, instanceCount));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DrawNullGeometry);
    writer.WriteValue<int32_t>(topology);
    writer.WriteValue<int32_t>(vertexCount);
    writer.WriteValue<int32_t>(instanceCount);
}

void GfxDeviceClient::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetVertexBufferName(RealBuffer(buffer), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetVertexBufferName);
    writer.WriteName(reinterpret_cast<uint64_t>(buffer), name);
}

void GfxDeviceClient::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetIndexBufferName(RealBuffer(buffer), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetIndexBufferName);
    writer.WriteName(reinterpret_cast<uint64_t>(buffer), name);
}

// ---------------------------------------------------------------------------
// Render targets and textures

RenderSurfaceHandle GfxDeviceClient::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                              int dimension, int colorFormat, uint32_t createFlags)
{
    ThreadedRenderSurface* record = new ThreadedRenderSurface();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->createFlags = createFlags;
    record->dimension = dimension;
    record->colorSurface = true;
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateRenderColorSurface);
        writer.WriteValue<ThreadedRenderSurface*>(record);
        writer.WriteRecord(GfxCmdCreateColorSurface{texture, width, height, samples, depth, dimension, colorFormat, createFlags, 0});
    }
    else if (m_RealDevice != nullptr)
    {
        record->real =
            m_RealDevice->CreateRenderColorSurface(texture, width, height, samples, depth, dimension, colorFormat, createFlags);
    }
    return RenderSurfaceHandle(record);
}

RenderSurfaceHandle GfxDeviceClient::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                              int dimension, int depthFormat, uint32_t createFlags)
{
    ThreadedRenderSurface* record = new ThreadedRenderSurface();
    record->textureID = texture;
    record->width = width;
    record->height = height;
    record->samples = samples;
    record->createFlags = createFlags;
    record->dimension = dimension;
    record->depthFormat = depthFormat;
    record->colorSurface = false;
    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_CreateRenderDepthSurface);
        writer.WriteValue<ThreadedRenderSurface*>(record);
        writer.WriteRecord(GfxCmdCreateDepthSurface{texture, width, height, samples, dimension, depthFormat, createFlags});
    }
    else if (m_RealDevice != nullptr)
    {
        record->real = m_RealDevice->CreateRenderDepthSurface(texture, width, height, samples, dimension, depthFormat, createFlags);
    }
    return RenderSurfaceHandle(record);
}

void GfxDeviceClient::DestroyRenderSurface(RenderSurfaceHandle& surface)
{
    ThreadedRenderSurface* record = SurfaceRecord(surface);
    surface.Reset();
    if (record == nullptr)
        return;
    for (RenderSurfaceHandle& bound : m_ActiveColor)
        if (bound.object == record)
            bound.Reset();
    if (m_ActiveDepth.object == record)
        m_ActiveDepth.Reset();
    if (m_Serialize)
    {
        // The worker destroys the real surface and deletes the record.
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_DestroyRenderSurface);
        writer.WriteValue<ThreadedRenderSurface*>(record);
        return;
    }
    QUARN_FORWARD(DestroyRenderSurface(record->real));
    delete record;
}

void GfxDeviceClient::SetBoundRestoreState(int32_t state, bool color, bool depth)
{
    if (color)
        for (int i = 0; i < m_ActiveColorCount && i < kMaxSupportedRenderTargets; ++i)
            if (ThreadedRenderSurface* record = SurfaceRecord(m_ActiveColor[i]))
                record->restoreState = state;
    if (depth)
        if (ThreadedRenderSurface* record = SurfaceRecord(m_ActiveDepth))
            record->restoreState = state;
}

void GfxDeviceClient::SetRenderTargets(const RenderTargetSetup& setup)
{
    const int colorCount = std::clamp<int>(setup.colorCount, 0, kMaxSupportedRenderTargets);
    if (m_SurfaceTracking)
    {
        for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        {
            ThreadedRenderSurface* previous = SurfaceRecord(m_ActiveColor[i]);
            const bool boundAgain = i < colorCount && setup.color[i].object == previous;
            if (previous != nullptr && !boundAgain && previous->restoreState != ThreadedRenderSurface::kRestoreNothing)
                previous->restoreState = ThreadedRenderSurface::kRestoreLeftWithContents;
        }
        ThreadedRenderSurface* previousDepth = SurfaceRecord(m_ActiveDepth);
        if (previousDepth != nullptr && setup.depth.object != previousDepth &&
            previousDepth->restoreState != ThreadedRenderSurface::kRestoreNothing)
            previousDepth->restoreState = ThreadedRenderSurface::kRestoreLeftWithContents;
    }
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < colorCount ? setup.color[i] : RenderSurfaceHandle();
    m_ActiveDepth = setup.depth;
    m_ActiveColorCount = colorCount;
    SetRenderTargetWord(setup.cubemapFace);

    const ThreadedRenderSurface* first = SurfaceRecord(m_ActiveColor[0]);
    if (first == nullptr || first->backBuffer)
    {
        m_CurrentTargetWidth = m_BackBufferWidth;
        m_CurrentTargetHeight = m_BackBufferHeight;
    }
    else
    {
        m_CurrentTargetWidth = first->width;
        m_CurrentTargetHeight = first->height;
        const ThreadedRenderSurface* depth = SurfaceRecord(m_ActiveDepth);
        if (depth != nullptr && (depth->width != first->width || depth->height != first->height))
            ReportError(LogModeError, 1989, "Dimensions of color surface does not match dimensions of depth surface");
    }

    if (m_Serialize)
    {
        GfxCommandWriter writer = GetWriter();
        writer.WriteCommand(kGfxCmd_SetRenderTargets);
        writer.WriteRecord(setup);
        writer.Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    RenderTargetSetup real = setup;
    for (int i = 0; i < colorCount; ++i)
    {
        real.color[i] = RealSurface(setup.color[i]);
        if (!real.color[i].IsValid())
            real.color[i] = m_RealDevice->GetBackBufferColorSurface();
    }
    real.depth = RealSurface(setup.depth);
    if (!real.depth.IsValid())
        real.depth = m_RealDevice->GetBackBufferDepthSurface();
    m_RealDevice->SetRenderTargets(real);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ResolveColorSurface(RealSurface(source), RealSurface(destination)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ResolveColorSurface);
    writer.WriteValue<RenderSurfaceBase*>(source.object);
    writer.WriteValue<RenderSurfaceBase*>(destination.object);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& surface)
{
    ThreadedRenderSurface* record = SurfaceRecord(surface);
    if (record == nullptr)
        return;
    record->restoreState = ThreadedRenderSurface::kRestoreNothing;
    if (!m_Serialize)
        return QUARN_FORWARD(DiscardContents(record->real));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DiscardContents);
    writer.WriteValue<ThreadedRenderSurface*>(record);
}

void GfxDeviceClient::ClearActiveSurfaceFlags()
{
    SetBoundRestoreState(ThreadedRenderSurface::kRestoreNothing, true, true);
}

void GfxDeviceClient::ClearSurfaceFlags(RenderSurfaceHandle surface)
{
    if (ThreadedRenderSurface* record = SurfaceRecord(surface))
        record->restoreState = ThreadedRenderSurface::kRestoreNothing;
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : RenderSurfaceHandle();
}

void GfxDeviceClient::ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int c)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ConfigureRenderSurface(RealSurface(surface), a, b, c));
    // The third value is not carried: the back ends ignore the operation.
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ConfigureRenderSurface);
    writer.WriteRecord(GfxCmdConfigureSurface{surface.object, a, b});
}

void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetRenderSurfaceName(RealSurface(surface), name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRenderSurfaceName);
    writer.WriteName(reinterpret_cast<uint64_t>(surface.object), name);
}

void GfxDeviceClient::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width,
                                      int height, int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTexture2D(texture, dimension, data, dataSize, width, height, format, mipCount, uploadFlags,
                                             usageMode, colorSpace));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTexture2D);
    writer.WriteRecord(GfxCmdUploadTexture2D{texture, dimension, int32_t(dataSize), width, height, format, mipCount, uploadFlags,
                                             usageMode, colorSpace, 0});
    // With bit 0 of the upload flags the image is passed by reference: the
    // caller keeps it unchanged until the worker has uploaded it.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                             int width, int height, int format, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTextureSubData2D(texture, data, dataSize, mipLevel, x, y, width, height, format, colorSpace));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTextureSubData2D);
    writer.WriteRecord(GfxCmdUploadTextureSubData2D{texture, int32_t(dataSize), mipLevel, x, y, width, height, format, colorSpace});
    writer.WriteBufferData(data, dataSize, false);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                                        int format, int mipCount, uint32_t uploadFlags, int colorSpace)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(
            UploadTextureCube(texture, data, dataSize, faceDataSize, size, format, mipCount, uploadFlags, colorSpace));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTextureCube);
    writer.WriteRecord(GfxCmdUploadTextureVolume{texture, int32_t(dataSize), {faceDataSize, size, format, mipCount,
                                                 int32_t(uploadFlags), colorSpace}, 0});
    // With bit 0 of the upload flags the faces are passed by reference: the
    // caller keeps them unchanged until the worker has uploaded them.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                                      int format, int mipCount, uint32_t uploadFlags)
{
    if (!IsThreadedOrSerializing())
        return QUARN_FORWARD(UploadTexture3D(texture, data, dataSize, width, height, depth, format, mipCount, uploadFlags));
    MarkNotReusable();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_UploadTexture3D);
    writer.WriteRecord(GfxCmdUploadTextureVolume{texture, int32_t(dataSize), {width, height, depth, format, mipCount,
                                                 int32_t(uploadFlags)}, 0});
    // With bit 0 of the upload flags the volume is passed by reference: the
    // caller keeps it unchanged until the worker has uploaded it.
    writer.WriteBufferData(data, dataSize, (uploadFlags & 1u) != 0);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    if (!m_Serialize)
        return QUARN_FORWARD(DeleteTexture(texture));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_DeleteTexture);
    writer.WriteValue<TextureID>(texture);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetTextureName(texture, name));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetTextureName);
    writer.WriteName(uint64_t(texture.m_ID), name);
}

// ---------------------------------------------------------------------------
// Frames, fences and ownership

bool GfxDeviceClient::IsDeviceReady() const
{
    if (m_Threaded)
        return true;
    return m_RealDevice != nullptr && m_RealDevice->IsDeviceReady();
}

void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serialize)
    {
        // The worker may fall at most one present behind.
        if (m_PresentPending && m_Worker != nullptr)
        {
            m_Worker->WaitForPresent();
            m_PresentPending = false;
        }
        GetWriter().WriteCommand(kGfxCmd_BeginFrame);
    }
    else
    {
        QUARN_FORWARD(BeginFrame());
    }
    if (m_RealDevice != nullptr)
        m_FrameIndex = m_RealDevice->GetFrameIndex();
}

void GfxDeviceClient::EndFrame()
{
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_EndFrame, EndFrame());
}

void GfxDeviceClient::PresentToDisplay(const void* presentDescription)
{
    SurfaceRecord(GetBackBufferColorSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    SurfaceRecord(GetBackBufferDepthSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    if (!m_Serialize)
    {
        if (presentDescription != nullptr)
            QUARN_FORWARD(PresentToDisplay(presentDescription));
        else
            QUARN_FORWARD(PresentFrame());
        return;
    }
    const bool wasPending = m_PresentPending;
    m_PresentPending = true;
    ++m_PresentCount;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_PresentToDisplay);
    writer.WriteRecord(GfxCmdPresent{uint8_t(wasPending ? 0 : 1), uint8_t(presentDescription != nullptr ? 1 : 0), {0, 0},
                                     m_PresentCount});
    if (presentDescription != nullptr)
    {
        void* at = writer.GetStream().GetWriteDataPointer(kGfxPresentRecordSize, 4);
        if (at != nullptr)
            memcpy(at, presentDescription, kGfxPresentRecordSize);
    }
    writer.Submit();
}

bool GfxDeviceClient::IsValidState()
{
    return m_RealDevice == nullptr || m_RealDevice->IsValidState();
}

void GfxDeviceClient::FinishRendering()
{
    if (!SyncThroughWorker())
        return QUARN_FORWARD(FinishRendering());
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_FinishRendering);
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

uint32_t GfxDeviceClient::InsertCPUFence()
{
    if (!m_Threaded)
        return 0;
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_InsertCPUFence);
    writer.Submit();
    return ++m_CPUFence;
}

uint32_t GfxDeviceClient::GetNextCPUFence()
{
    return m_Threaded ? m_CPUFence + 1 : 0;
}

void GfxDeviceClient::WaitOnCPUFence(uint32_t fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    if (int32_t(fence - m_CPUFence) > 0)
    {
        ReportError(LogModeError, 2359, "CPU fence is invalid or very old!");
        return;
    }
    m_Worker->WaitForCPUFence(fence);
}

void GfxDeviceClient::AcquireThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount++ > 0)
        return;
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_AcquireThreadOwnership);
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    if (m_RealDevice != nullptr)
    {
        m_RealDevice->AcquireThreadOwnership();
        SetRealGfxDeviceThread(Thread::GetCurrentThreadID());
    }
    m_Serialize = false;
}

void GfxDeviceClient::ReleaseThreadOwnership()
{
    if (!m_Threaded)
        return;
    if (m_OwnershipCount-- >= 2)
        return;
    if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseThreadOwnership();
    m_Serialize = true;
    GfxCommandWriter writer(GetLiveStream(), false);
    writer.WriteCommand(kGfxCmd_ReleaseThreadOwnership);
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
}

// ---------------------------------------------------------------------------
// Immediate mode

void GfxDeviceClient::ImmediateVertex(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateVertex(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateVertex);
    writer.WriteRecord(Vector3f(x, y, z));
    writer.Submit();
}

void GfxDeviceClient::ImmediateNormal(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateNormal(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateNormal);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateColor(float r, float g, float b, float a)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateColor(r, g, b, a));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateColor);
    writer.WriteRecord(ColorRGBAf(r, g, b, a));
}

void GfxDeviceClient::ImmediateTexCoordAll(float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateTexCoordAll(x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateTexCoordAll);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateTexCoord(unit, x, y, z));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateTexCoord);
    writer.WriteValue<int32_t>(unit);
    writer.WriteRecord(Vector3f(x, y, z));
}

void GfxDeviceClient::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels)
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateBegin(topology, channels));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateBegin);
    writer.WriteValue<int32_t>(topology);
    writer.WriteValue<int32_t>(channels != nullptr ? 1 : 0);
    if (channels != nullptr)
        writer.WriteRecord(*channels);
    writer.Submit();
}

void GfxDeviceClient::ImmediateEnd()
{
    if (!m_Serialize)
        return QUARN_FORWARD(ImmediateEnd());
    BeforeDrawCall();
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_ImmediateEnd);
    writer.Submit();
}

bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!SyncThroughWorker())
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    // The worker writes the pixels and the reply before it signals.
    uint8_t reply = 0;
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_CaptureScreenshot);
    writer.WriteRecord(GfxCmdCaptureScreenshot{x, y, width, height, rgba32, &reply});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return reply != 0;
}

bool GfxDeviceClient::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    if (!SyncThroughWorker())
        return m_RealDevice != nullptr && m_RealDevice->ReadbackImage(image, x, y, width, height, destX, destY);
    // The worker fills the caller's image and the reply before it signals.
    uint8_t reply = 0;
    GfxCommandWriter writer = SyncWriter();
    writer.WriteCommand(kGfxCmd_ReadbackImage);
    writer.WriteRecord(GfxCmdReadbackImage{&image, x, y, width, height, destX, destY, &reply});
    writer.Submit();
    if (m_Worker != nullptr)
        m_Worker->WaitForSignal();
    return reply != 0;
}

void GfxDeviceClient::GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width,
                                            int height)
{
    if (!m_Serialize)
        return QUARN_FORWARD(GrabIntoRenderTexture(RealSurface(color), RealSurface(depth), x, y, width, height));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_GrabIntoRenderTexture);
    writer.WriteRecord(GfxCmdGrabIntoRenderTexture{color.object, depth.object, x, y, width, height});
    writer.Submit();
}

void GfxDeviceClient::BeforeDrawCall()
{
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreDrawn, true, true);
}

void GfxDeviceClient::RecreateAfterContextLoss()
{
    // Nothing on the client: a lost device is recovered through
    // HandleInvalidState, which hands the real device to the calling thread.
}

// ---------------------------------------------------------------------------
// Statistics

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_ResetFrameStats, ResetFrameStats());
}

void GfxDeviceClient::BeginFrameStats()
{
    SurfaceRecord(GetBackBufferColorSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    SurfaceRecord(GetBackBufferDepthSurface())->restoreState = ThreadedRenderSurface::kRestoreNothing;
    GfxDevice::BeginFrameStats();
    // The client's frame time leaves out the time it is blocked on a full
    // stream, as the worker's leaves out the time it waits for commands.
    if (m_Serialize)
        GetLiveStream().ResetWriterWaitTotal();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_BeginFrameStats, BeginFrameStats());
}

void GfxDeviceClient::EndFrameStats()
{
    GfxDevice::EndFrameStats();
    if (m_Serialize)
        GetFrameStats().SubtractFrameTime(GetLiveStream().GetWriterWaitTotal());
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_EndFrameStats, EndFrameStats());
}

void GfxDeviceClient::SaveDrawStats()
{
    GfxDevice::SaveDrawStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_SaveDrawStats, SaveDrawStats());
}

void GfxDeviceClient::RestoreDrawStats()
{
    GfxDevice::RestoreDrawStats();
    QUARN_COMMAND_OR_FORWARD(kGfxCmd_RestoreDrawStats, RestoreDrawStats());
}

void GfxDeviceClient::SynchronizeStats()
{
    if (!m_Threaded)
    {
        if (m_RealDevice != nullptr)
            m_Stats.CopyDrawStatsFrom(m_RealDevice->GetFrameStats());
        return;
    }
    if (m_Worker != nullptr)
        m_Worker->GetLastFrameStats(m_Stats);
    GetWriter().WriteCommand(kGfxCmd_SynchronizeStats);
}

// ---------------------------------------------------------------------------
// Dynamic geometry and recording

DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    return QuarnNew<ThreadedDynamicVBO>(kMemGfxDevice, *this);
}

bool GfxDeviceClient::BeginRecording()
{
    if (m_RecordingDepth != 0)
    {
        ReportError(LogModeError, __LINE__, "BeginRecording: a display list is already being recorded");
        return false;
    }
    DisplayListContext& previous = *m_CurrentContext;
    DisplayListContext& recording = m_Contexts[1];
    m_RecordingDepth = 1;
    m_IsRecording = true;
    for (int i = 0; i < kShaderTypeCount; ++i)
        recording.stageActive[i] = previous.stageActive[i];
    recording.shadersSet = false;
    recording.stencilRef = 0;
    m_CurrentContext = &recording;
    m_Serialize = true;
    return true;
}

bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const Lumaform::PropertySheet* properties)
{
    if (m_RecordingDepth == 0)
    {
        ReportError(LogModeError, __LINE__, "EndRecording: no display list is being recorded");
        *outList = nullptr;
        return false;
    }
    DisplayListContext& recording = m_Contexts[1];
    GfxCommandWriter(*recording.stream, true).WriteCommand(kGfxCmd_EndDisplayList);
    void* memory = QUARN_MALLOC_ALIGNED(kMemGfxThread, sizeof(ThreadedDisplayList), alignof(ThreadedDisplayList));
    ThreadedDisplayList* list =
        new (memory) ThreadedDisplayList(*this, recording.stream->GetBuffer(), recording.stream->GetCurrentSize(), recording);
    const bool reusable = !recording.notReusable;
    recording.Reset();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Serialize = m_Threaded;
    m_CurrentContext = &m_Contexts[0];
    // The recorded state takes effect now.
    list->Call(properties);
    if (!reusable)
    {
        list->Release();
        *outList = nullptr;
        return false;
    }
    *outList = list;
    return true;
}

void GfxDeviceClient::SetActiveStageFlags(const bool active[kShaderTypeCount])
{
    for (int i = 0; i < kShaderTypeCount; ++i)
        m_CurrentContext->stageActive[i] = active[i];
}

GfxDevice* CreateRealGfxDeviceWithFactory(GfxDeviceRenderer renderer, bool option)
{
    RealGfxDeviceFactory factory = GetRealGfxDeviceFactory();
    return factory != nullptr ? factory(renderer, option) : CreateRealGfxDevice(renderer, option);
}
