#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/device/GenericDynamicVBO.h"
#include "core/log/LogOutput.h"
#include "core/math/Matrix3x3.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/StringUtility.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/DrawBufferGLES.h"
#include "gfx/gles/FixedFunctionGLES.h"
#include "gfx/gles/FixedFunctionProgramGLES.h"
#include "gfx/gles/FramebufferGLES.h"
#include "gfx/gles/GlslGpuProgramGLES.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/textures/Image.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "gfx/gles/PlatformHooksGLES.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// The fixed-function record of texture combiners: the stage count and the
// caller's stage descriptions.
struct TextureCombinersGLES
{
    int stageCount;
    const ParsedTextureStage* stages;
};

bool IsOpaque(const GfxBlendState& s)
{
    return s.srcBlend == 1 && s.dstBlend == 0 && s.srcBlendAlpha == 1 && s.dstBlendAlpha == 0;
}

// Indices of the fixed-function built-in vectors the device resets.
struct FixedFunctionVectors
{
    int emission, ambient, diffuse, specular, shininess, alphaTestReference, fogColor, fogParams, ffColor;
    int textureEnvColor[4];
    int textureST[4];
    int lightColor[8];
};

const FixedFunctionVectors& GetFixedFunctionVectors()
{
    static const FixedFunctionVectors vectors = [] {
        FixedFunctionVectors v;
        auto find = [](const char* name) {
            int index = -1;
            FindBuiltinVectorParam(name, &index);
            return index;
        };
        v.emission = find("_glesFrontMaterial.emission");
        v.ambient = find("_glesFrontMaterial.ambient");
        v.diffuse = find("_glesFrontMaterial.diffuse");
        v.specular = find("_glesFrontMaterial.specular");
        v.shininess = find("_glesFrontMaterial.shininess");
        v.alphaTestReference = find("_glesAlphaTestReference");
        v.fogColor = find("_glesFogColor");
        v.fogParams = find("_glesFogParams");
        v.ffColor = find("_glesFFColor");
        for (int i = 0; i < 4; ++i)
        {
            v.textureEnvColor[i] = find(FormatString("_glesTextureEnvColor%d", i).c_str());
            v.textureST[i] = find(FormatString("_glesTextureST%d", i).c_str());
        }
        for (int i = 0; i < 8; ++i)
            v.lightColor[i] = find(FormatString("_glesLightColor%d", i).c_str());
        return v;
    }();
    return vectors;
}

VertexBufferGLES* AsGLES(VertexBuffer* buffer) { return static_cast<VertexBufferGLES*>(buffer); }
IndexBufferGLES* AsGLES(IndexBuffer* buffer) { return static_cast<IndexBufferGLES*>(buffer); }
}  // namespace

// ---------------------------------------------------------------------------
// Creation

namespace
{
RenderingAPISource g_RenderingAPISource = nullptr;
}

void SetRenderingAPISource(RenderingAPISource source)
{
    g_RenderingAPISource = source;
}

GfxDevice* CreateGfxDeviceGLES(int requestedLevel)
{
    int level = requestedLevel;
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
    m_State.api = &m_Api;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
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
        m_Context->DeleteAll(m_Api);
        ReleaseGLESBlitter();
        for (uint32_t& sampler : m_State.samplers)
            m_Api.DeleteSampler(sampler);
        FramebufferGLES::ResetBackBufferSurfaces();
    }
    QuarnDelete(m_Context, kMemGfxDevice);
    m_Context = nullptr;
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
    if (m_Api.gl.glGetString == nullptr || m_Api.gl.glClear == nullptr)
    {
        ReportError(LogModeError, __LINE__, "OpenGL ES device: the GL entry points cannot be found in the program");
        return false;
    }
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
    m_State.highestRandomWrite = -1;
    for (int i = 0; i < DeviceStateGLES::kRandomWriteCount; ++i)
    {
        m_State.randomWriteTextures[i] = TextureID();
        m_State.randomWriteBuffers[i] = ComputeBufferID();
    }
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
    if (!GetGraphicsCaps().gles.hasPolygonMode)
        return;
    if (enabled)
        m_Api.Enable(kGLESCapLineSmooth);
    else
        m_Api.Disable(kGLESCapLineSmooth);
}

FramebufferGLES& GfxDeviceGLES::GetFramebuffer()
{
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
    if (resetGL)
        m_Api.ResetState();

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
    s.requestedRasterState = s.rasterState;
}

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
    const FixedFunctionVectors& v = GetFixedFunctionVectors();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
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
    ApplyCurrentTarget();
}

void GfxDeviceGLES::EndPluginEvent()
{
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
    if (caps.hasBlendAdvanced && !caps.hasBlendAdvancedCoherent && m_Api.gl.glBlendBarrierKHR != nullptr)
        m_Api.gl.glBlendBarrierKHR();
}

// ---------------------------------------------------------------------------
// Render states

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state) { return m_State.InternBlendState(state); }
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state) { return m_State.InternDepthState(state); }
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state) { return m_State.InternStencilState(state); }
const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state) { return m_State.InternRasterState(state); }

// The compare function Greater of blend and depth records.
const uint8_t kBlendAlphaTestGreater = 5;

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    const DeviceBlendStateGLES* record = static_cast<const DeviceBlendStateGLES*>(state);
    if (record == nullptr)
        return;
    DeviceStateGLES& s = m_State;
    // 1.
    const RenderSurfaceGLES* firstColor = GetFramebuffer().GetCurrentSetup().color[0];
    if (firstColor != nullptr && !firstColor->HasStorage())
    {
        GfxBlendState description = record->sourceState;
        description.renderTargetWriteMask = 0;
        record = s.InternBlendState(description);
    }
    else if (record->sourceState.renderTargetWriteMask == 0 && s.noColorWriteBlendState != nullptr)
    {
        if (record->sourceState.alphaTest == 0)
            record = s.noColorWriteBlendState;
        else
        {
            GfxBlendState description = s.noColorWriteBlendState->sourceState;
            description.alphaTest = record->sourceState.alphaTest;
            record = s.InternBlendState(description);
        }
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    // 2.
    if (caps.gles.dropTinyGreaterAlphaTest && record->sourceState.alphaTest == kBlendAlphaTestGreater && alphaRef <= 0.01f)
    {
        GfxBlendState description = record->sourceState;
        description.alphaTest = 0;
        record = s.InternBlendState(description);
    }
    // 3.
    const DeviceBlendStateGLES* old = s.blendState;
    if (record == old && alphaRef == s.alphaTestReference)
        return;
    GLESApi& api = m_Api;
    // 4.
    if (record != old)
    {
        const GfxBlendState& n = record->sourceState;
        const uint32_t mask = n.renderTargetWriteMask;
        if (old == nullptr || old->sourceState.renderTargetWriteMask != mask)
            api.gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        const bool oldOpaque = old == nullptr || IsOpaque(old->sourceState);
        if (IsOpaque(n))
        {
            if (!oldOpaque)
                api.Disable(kGLESCapBlend);
        }
        else
        {
            if (oldOpaque)
                api.Enable(kGLESCapBlend);
            const bool sameFactors = !oldOpaque && old->srcFactor == record->srcFactor && old->dstFactor == record->dstFactor &&
                                     old->srcFactorAlpha == record->srcFactorAlpha && old->dstFactorAlpha == record->dstFactorAlpha;
            if (!sameFactors)
                api.gl.glBlendFuncSeparate(record->srcFactor, record->dstFactor, record->srcFactorAlpha, record->dstFactorAlpha);
            if (oldOpaque || old->colorEquation != record->colorEquation || old->alphaEquation != record->alphaEquation)
            {
                if ((record->features & DeviceBlendStateGLES::kFeatureAdvanced) != 0)
                {
                    if (caps.hasBlendAdvanced)
                        api.gl.glBlendEquation(record->colorEquation);
                }
                else if ((record->features & DeviceBlendStateGLES::kFeatureMinMax) != 0 && !caps.hasBlendMinMax)
                {
                }
                else
                    api.gl.glBlendEquationSeparate(record->colorEquation, record->alphaEquation);
            }
        }
    }
    // 5.
    if (caps.gles.hasQcomAlphaTest && api.gl.glAlphaFuncQCOM != nullptr &&
        (old == nullptr || old->sourceState.alphaTest != record->sourceState.alphaTest || alphaRef != s.alphaTestReference))
    {
        if (record->sourceState.alphaTest != 0)
        {
            api.gl.glAlphaFuncQCOM(record->alphaFunction, alphaRef);
            api.Enable(kGLESCapAlphaTestQCOM);
        }
        else
            api.Disable(kGLESCapAlphaTestQCOM);
    }
    // 6.
    s.blendState = record;
    s.alphaTestReference = alphaRef;
    m_AlphaReference = alphaRef;
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthStateGLES* record)
{
    DeviceStateGLES& s = m_State;
    const DeviceDepthStateGLES* old = s.depthState;
    if (record == old)
        return;
    const GfxDepthState& n = record->sourceState;
    const int oldFunction = old != nullptr ? old->sourceState.depthFunc : -1;
    if (n.depthFunc != oldFunction)
    {
        if (n.depthFunc != 0)
        {
            if (oldFunction <= 0)
                m_Api.Enable(kGLESCapDepthTest);
            m_Api.gl.glDepthFunc(record->glFunction);
        }
        else
            m_Api.Disable(kGLESCapDepthTest);
    }
    if (old == nullptr || old->sourceState.depthWrite != n.depthWrite)
        m_Api.gl.glDepthMask(n.depthWrite != 0 ? GL_TRUE : GL_FALSE);
    s.depthState = record;
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    const DeviceDepthStateGLES* record = static_cast<const DeviceDepthStateGLES*>(state);
    if (record == nullptr)
        return;
    const RenderSurfaceGLES* depth = GetFramebuffer().GetCurrentSetup().depth;
    if (depth != nullptr && !depth->HasStorage())
        record = m_State.defaultDepthState;
    ApplyDepthState(record);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* record = static_cast<const DeviceStencilStateGLES*>(state);
    if (record == nullptr || (record == m_State.stencilState && stencilRef == m_State.stencilReference))
        return;
    m_Api.ApplyStencilState(record, stencilRef);
    m_State.stencilState = record;
    m_State.stencilReference = stencilRef;
}

void GfxDeviceGLES::ApplyRasterState(const DeviceRasterStateGLES* record)
{
    DeviceStateGLES& s = m_State;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        GfxRasterState description = record->sourceState;
        description.depthBias += m_GlobalDepthBias;
        description.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        record = s.InternRasterState(description);
    }
    if (m_ForceCullMode != -1)
    {
        GfxRasterState description = record->sourceState;
        description.cullMode = m_ForceCullMode;
        record = s.InternRasterState(description);
    }
    const DeviceRasterStateGLES* old = s.rasterState;
    if (record == old)
        return;
    s.rasterState = record;
    const GfxRasterState& n = record->sourceState;
    if (old == nullptr || old->sourceState.cullMode != n.cullMode)
        m_Api.SetCullMode(n.cullMode);
    if (old == nullptr || old->sourceState.depthBias != n.depthBias || old->sourceState.slopeScaledDepthBias != n.slopeScaledDepthBias)
    {
        m_Api.gl.glPolygonOffset(n.slopeScaledDepthBias, n.depthBias);
        if (n.depthBias != 0.0f || n.slopeScaledDepthBias != 0.0f)
            m_Api.Enable(kGLESCapPolygonOffsetFill);
        else
            m_Api.Disable(kGLESCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    const DeviceRasterStateGLES* record = state != nullptr ? static_cast<const DeviceRasterStateGLES*>(state) : m_State.rasterState;
    if (record == nullptr)
        return;
    m_State.requestedRasterState = record;
    ApplyRasterState(record);
}

void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const { return false; }
void GfxDeviceGLES::SetSRGBWrite(bool) {}
bool GfxDeviceGLES::GetSRGBWrite() { return false; }

void GfxDeviceGLES::ApplyFrontFace()
{
    m_Api.gl.glFrontFace(m_UserBackfaceMode == m_State.invertedFrontFace ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetUserBackfaceMode(bool enable)
{
    if (m_UserBackfaceMode == enable)
        return;
    m_UserBackfaceMode = enable;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetInvertFrontFace(bool invert)
{
    if (m_State.invertedFrontFace == invert)
        return;
    m_State.invertedFrontFace = invert;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetForceCullMode(int cullMode)
{
    if (m_ForceCullMode == cullMode)
        return;
    m_ForceCullMode = cullMode;
    // The forced mode replaces the cull mode of the state last asked for.
    const DeviceRasterStateGLES* requested = m_State.requestedRasterState != nullptr ? m_State.requestedRasterState : m_State.rasterState;
    if (requested != nullptr)
        ApplyRasterState(requested);
}

// ---------------------------------------------------------------------------
// Transforms

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_State.worldMatrix = matrix;
    m_State.transformDirty |= kTransformWorldDirty;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &matrix, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, viewProjection);
    m_State.worldMatrix.SetIdentity();
    m_State.transformDirty |= kTransformWorldDirty | kTransformViewDirty;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_DeviceProjection = matrix;
    m_State.projectionMatrix = matrix;
    m_BuiltinParamValues.SetMatrixParam(kShaderMatProj, matrix);
    m_State.transformDirty |= kTransformProjectionDirty;
}

const Matrix4x4f& GfxDeviceGLES::GetWorldViewMatrix() const
{
    DeviceStateGLES& s = const_cast<DeviceStateGLES&>(m_State);
    if ((s.transformDirty & (kTransformWorldDirty | kTransformViewDirty)) != 0)
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &s.worldMatrix, &s.worldViewMatrix);
        s.transformDirty &= ~uint32_t(kTransformWorldDirty | kTransformViewDirty);
    }
    return s.worldViewMatrix;
}

const Matrix4x4f& GfxDeviceGLES::GetWorldMatrix() const { return m_State.worldMatrix; }
const Matrix4x4f& GfxDeviceGLES::GetViewMatrix() const { return m_BuiltinParamValues.GetMatrixParam(kShaderMatView); }
const Matrix4x4f& GfxDeviceGLES::GetProjectionMatrix() const { return m_State.projectionMatrix; }
const Matrix4x4f& GfxDeviceGLES::GetDeviceProjectionMatrix() const { return m_DeviceProjection; }

// ---------------------------------------------------------------------------
// Fixed-function input

void GfxDeviceGLES::SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial)
{
    m_State.lighting = lighting;
    m_State.separateSpecular = separateSpecular;
    m_State.colorMaterial = uint8_t(colorMaterial);
}

void GfxDeviceGLES::SetMaterial(const GfxMaterialParams& material)
{
    m_Material = material;
    m_Material.ambient.w = 1.0f;
    m_Material.specular.w = 1.0f;
    m_Material.emission.w = 1.0f;
    m_Material.shininess = std::clamp(material.shininess, 0.0f, 1.0f) * 128.0f;
}

void GfxDeviceGLES::SetColor(const ColorRGBAf& color)
{
    m_State.currentColor = Vector4f(color.r, color.g, color.b, color.a);
    ImmediateColor(color.r, color.g, color.b, color.a);
}

void GfxDeviceGLES::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES::DisableFog()
{
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}

void GfxDeviceGLES::DisableLights(int firstLight)
{
    m_State.lightCount = std::min(firstLight, std::min(GetGraphicsCaps().maxLights, int(DeviceStateGLES::kMaxLights)));
    if (m_State.lightCount < 0)
        m_State.lightCount = 0;
    for (int i = m_State.lightCount; i < DeviceStateGLES::kMaxLights; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    if (light < 0 || light >= DeviceStateGLES::kMaxLights)
        return;
    m_State.lightTypes[light] = data.type;
    SetLightShaderParams(light, data);
}

void GfxDeviceGLES::SetAmbient(const ColorRGBAf& ambient)
{
    m_Ambient = ambient;
    // Lit programs read it as glstate_lightmodel_ambient.
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightModelAmbient, Vector4f(ambient.r, ambient.g, ambient.b, ambient.a));
}

// ---------------------------------------------------------------------------
// Viewport and scissor

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_State.viewport = rect;
    GetFramebuffer().SetViewport(rect);
}

RectInt GfxDeviceGLES::GetViewport() const { return m_State.viewport; }

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    if (!m_State.scissorEnabled)
    {
        m_Api.Enable(kGLESCapScissorTest);
        m_State.scissorEnabled = true;
    }
    m_State.scissor = rect;
    GetFramebuffer().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (!m_State.scissorEnabled)
        return;
    m_Api.Disable(kGLESCapScissorTest);
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled() const { return m_State.scissorEnabled; }
RectInt GfxDeviceGLES::GetScissorRect() const { return m_State.scissor; }

// ---------------------------------------------------------------------------
// Combiners, textures and programs

TextureCombinersHandle GfxDeviceGLES::CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                             const Lumaform::PropertySheet*, bool, bool)
{
    if (stageCount < 0 || stageCount + 3 >= GetGraphicsCaps().maxTexUnits)
        return TextureCombinersHandle();
    TextureCombinersGLES* combiners = QuarnNew<TextureCombinersGLES>(kMemGfxDevice);
    combiners->stageCount = stageCount;
    combiners->stages = stages;
    return TextureCombinersHandle(combiners);
}

void GfxDeviceGLES::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    QuarnDelete(static_cast<TextureCombinersGLES*>(combiners.object), kMemGfxDevice);
    combiners.Reset();
}

void GfxDeviceGLES::SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                        const Lumaform::PropertySheet* globalSheet)
{
    if (const TextureCombinersGLES* record = static_cast<const TextureCombinersGLES*>(combiners.object))
        SetTextureCombinersFromSheets(*this, combiners, record->stages, record->stageCount, materialSheet, globalSheet);
}

void GfxDeviceGLES::BindTextureGLES(uint32_t texture, int dimension, int unit, int samplerKind)
{
    if (unit < 0 || unit >= DeviceStateGLES::kTextureUnitCount)
        return;
    DeviceStateGLES& s = m_State;
    // 1.
    if (s.activeUnit != unit)
    {
        m_Api.ActiveTexture(unit);
        s.activeUnit = unit;
    }
    TextureUnitStateGLES& record = s.textures[unit];
    // 2. Sampler objects are used only with compute.
    if (samplerKind != record.samplerKind && GetGraphicsCaps().hasCompute)
    {
        uint32_t sampler = 0;
        if (samplerKind >= 0 && samplerKind <= 3)
        {
            uint32_t& cached = s.samplers[samplerKind];
            if (!IsGLESName(cached))
                cached = m_Api.CreateSampler(samplerKind & 1, (samplerKind & 2) != 0 ? 0 : 1, 0);
            sampler = cached;
        }
        m_Api.BindSampler(unit, sampler);
        record.samplerKind = samplerKind;
    }
    // 3.
    if (unit >= s.usedUnitCount)
        s.usedUnitCount = unit + 1;
    else if (record.textureID == int32_t(texture))
        return;
    // 4.
    m_Api.BindTexture(unit, texture, dimension);
    record.textureID = int32_t(texture);
    record.dimension = dimension;
}

void GfxDeviceGLES::SetTexture(ShaderType, int unit, int, TextureID texture, int dimension, float)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record != nullptr && record->writeStamp > m_State.barrierStamps[3])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(3);
    BindTextureGLES(record != nullptr ? record->name : 0, dimension, unit, 4);
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                     bool hasMipMaps, int)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    if (record->name == 0)
        record->name = m_Api.CreateTexture(dimension);
    BindTextureGLES(record->name, dimension, 0, 4);
    // Without mipmaps there is nothing to filter between.
    const int filter = filterMode == 2 && !hasMipMaps ? 1 : filterMode;
    m_Api.TextureSampling(record->name, dimension, filter, wrapMode, anisoLevel, hasMipMaps);
}

void GfxDeviceGLES::ApplyShaderProperties(const MaterialPropertyBlock& block)
{
    const GpuProgramParameters* params = m_State.currentParameters;
    GlslGpuProgramGLES* program = dynamic_cast<GlslGpuProgramGLES*>(m_State.currentProgram);
    if (params == nullptr || program == nullptr || block.IsEmpty())
        return;
    const dynamic_array<uint32_t>& words = block.GetValues();
    for (const MaterialPropertyBlock::Property& property : block.GetProperties())
    {
        // A record whose words lie outside the block's values (a damaged
        // stream copy) is skipped rather than read past them.
        const size_t count = size_t(property.rows) * size_t(property.columns) * std::max<uint32_t>(property.arraySize, 1u);
        if (size_t(property.offset) + std::max<size_t>(count, 1) > words.size())
            continue;
        const uint32_t* at = words.data() + property.offset;
        if (property.texDim != 0)
        {
            const GpuProgramParameters::TextureParameter* texture = params->FindTextureParam(property.nameIndex, property.texDim);
            if (texture == nullptr)
                continue;
            int32_t id = 0;
            std::memcpy(&id, at, sizeof(id));
            SetTexture(kShaderFragment, texture->textureUnit, texture->samplerUnit, TextureID(id), property.texDim,
                       std::numeric_limits<float>::infinity());
            continue;
        }
        int constantBuffer = -1;
        const GpuProgramParameters::ValueParameter* value = params->FindValueParam(property.nameIndex, &constantBuffer);
        if (value == nullptr || value->rows != property.rows || (property.rows != 1 && property.rows != 4))
            continue;
        const float* floats = reinterpret_cast<const float*>(at);
        if (constantBuffer >= 0)
        {
            // A value of a uniform block is written into the block's copy,
            // which the next draw uploads.
            const GpuProgramParameters::ConstantBuffer& buffer = params->GetConstantBuffers()[constantBuffer];
            const int index = m_ConstantBuffers.Find(buffer.nameID, buffer.size, -1);
            const size_t bytes = property.rows == 4 ? 64 : size_t(std::clamp<int>(value->columns, 1, 4)) * 4;
            if (index >= 0 && value->index >= 0 && size_t(value->index) + bytes <= size_t(buffer.size))
                m_ConstantBuffers.SetData(index, size_t(value->index), floats, bytes);
            continue;
        }
        if (property.rows == 4)
        {
            m_Api.gl.glUniformMatrix4fv(value->index, 1, GL_FALSE, floats);
            continue;
        }
        float vector[4] = {0, 0, 0, 0};
        std::memcpy(vector, floats, std::min<size_t>(property.columns, 4) * sizeof(float));
        UniformCacheGLES& cache = program->GetUniformCache();
        switch (value->columns)
        {
        case 1: cache.Set1(value->dataType, value->index, vector); break;
        case 2: cache.Set2(value->dataType, value->index, vector); break;
        case 3: cache.Set3(value->dataType, value->index, vector); break;
        default: cache.Set4(value->dataType, value->index, vector); break;
        }
    }
}

bool GfxDeviceGLES::IsShaderActive(ShaderType stage) const
{
    const GlslGpuProgramGLES* program = static_cast<const GlslGpuProgramGLES*>(m_State.currentProgram);
    return program != nullptr && program->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    if (program == nullptr)
        return;
    if (m_State.currentProgram == program)
    {
        m_State.currentProgram = nullptr;
        m_State.currentParameters = nullptr;
        m_State.parameterValueSize = 0;
    }
    if (GlslGpuProgramGLES* glsl = dynamic_cast<GlslGpuProgramGLES*>(program))
        QuarnDelete(glsl, kMemShader);
    else
        GfxThreadableDevice::DestroyGpuProgram(program);
}

void GfxDeviceGLES::DestroySubProgram(Lumaform::SubProgram* subProgram)
{
    if (subProgram != nullptr)
        QuarnDelete(subProgram, kMemShader);
}

void GfxDeviceGLES::SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings,
                                                  const Vector4f* texelParams, const Vector4f* colors)
{
    const TextureCombinersGLES* record = static_cast<const TextureCombinersGLES*>(combiners.object);
    if (record == nullptr)
        return;
    const Lumaform::TextureBinding* bindings = static_cast<const Lumaform::TextureBinding*>(textureBindings);
    const int stages = std::clamp(std::min(record->stageCount, GetGraphicsCaps().maxTexUnits), 0,
                                  int(DeviceStateGLES::kTextureUnitCount));
    m_State.usedUnitCount = stages;
    m_State.lightmapMask = 0;
    for (int i = 0; i < stages; ++i)
    {
        const ParsedTextureStage& stage = record->stages[i];
        if (bindings != nullptr)
            SetTexture(kShaderFragment, i, i, TextureID(int32_t(bindings[i].textureID)), bindings[i].dimension & 0xF,
                       bindings[i].mipBias);
        if (stage.usesLightmapMatrix)
            m_State.lightmapMask |= 1u << i;
        TextureUnitStateGLES& unit = m_State.textures[i];
        unit.color = colors != nullptr ? colors[i] : Vector4f(0, 0, 0, 0);
        unit.scaleOffset = texelParams != nullptr ? texelParams[i] : Vector4f(1, 1, 0, 0);
        unit.colorCombiner = stage.colorCombiner;
        unit.alphaCombiner = stage.alphaCombiner;
    }
    m_State.currentProgram = nullptr;
    m_State.currentParameters = nullptr;
    m_State.parameterValueSize = 0;
    m_Api.ActiveTexture(0);
    m_State.activeUnit = 0;
}

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                         const GpuProgramParameters* const params[kShaderTypeCount],
                                         const uint8_t* const values[kShaderTypeCount])
{
    GlslGpuProgramGLES* program = dynamic_cast<GlslGpuProgramGLES*>(programs[kShaderVertex]);
    if (program == nullptr || params[kShaderVertex] == nullptr)
    {
        // No GLSL program: the next draws take the fixed-function path.
        m_State.currentProgram = nullptr;
        m_State.currentParameters = nullptr;
        m_State.parameterValueSize = 0;
        return;
    }
    const GpuProgramParameters& parameters = *params[kShaderVertex];
    m_State.currentProgram = program;
    m_State.currentParameters = &parameters;
    // The values are kept so the program can be applied again without the caller's block.
    const size_t size = size_t(std::max(parameters.GetValuesSize(), 0));
    if (m_ParameterValues.size() < size)
        m_ParameterValues.resize(size);
    if (size > 0 && values[kShaderVertex] != nullptr)
        memcpy(m_ParameterValues.data(), values[kShaderVertex], size);
    m_State.parameterValueSize = size;
    program->ApplyGpuProgram(parameters, values[kShaderVertex] != nullptr ? m_ParameterValues.data() : nullptr);
}

bool GfxDeviceGLES::IsThreadableReady(int) { return true; }

// ---------------------------------------------------------------------------
// Buffers

IndexBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    IndexBufferGLES* buffer = QuarnNew<IndexBufferGLES>(kMemGfxDevice);
    RegisterIndexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer != nullptr)
        AsGLES(buffer)->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? AsGLES(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        AsGLES(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterIndexBuffer(buffer);
    QuarnDelete(AsGLES(buffer), kMemGfxDevice);
}

VertexBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    VertexBufferGLES* buffer = QuarnNew<VertexBufferGLES>(kMemGfxDevice);
    RegisterVertexBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t)
{
    if (buffer != nullptr)
        AsGLES(buffer)->Update(usage, mode, size, data);
}

void* GfxDeviceGLES::BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? AsGLES(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        AsGLES(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnregisterVertexBuffer(buffer);
    QuarnDelete(AsGLES(buffer), kMemGfxDevice);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelsLayout& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

void GfxDeviceGLES::SetVertexBufferName(VertexBuffer* buffer, const char* name)
{
    DataBufferGLES* data = buffer != nullptr ? AsGLES(buffer)->GetDataBuffer() : nullptr;
    if (data != nullptr && data->GetGLName() != 0)
        m_Api.ObjectLabel(kGLESObjectBuffer, data->GetGLName(), name);
}

void GfxDeviceGLES::SetIndexBufferName(IndexBuffer* buffer, const char* name)
{
    DataBufferGLES* data = buffer != nullptr ? AsGLES(buffer)->GetDataBuffer() : nullptr;
    if (data != nullptr && data->GetGLName() != 0)
        m_Api.ObjectLabel(kGLESObjectBuffer, data->GetGLName(), name);
}

// ---------------------------------------------------------------------------
// Clearing

void GfxDeviceGLES::ClearWithState(bool color, bool depth, bool stencil, const ColorRGBAf& clearColor, float clearDepth,
                                   int clearStencil)
{
    DeviceStateGLES& s = m_State;
    uint32_t mask = 0;
    if (color)
    {
        GfxBlendState description = s.blendState->sourceState;
        description.renderTargetWriteMask = 15;
        SetBlendState(s.InternBlendState(description), s.alphaTestReference);
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCaps().gles.hasCoverageSample)
            mask |= 0x8000u;
    }
    if (depth)
    {
        GfxDepthState description = s.depthState->sourceState;
        description.depthWrite = 1;
        ApplyDepthState(s.InternDepthState(description));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        GfxStencilState description = s.stencilState->sourceState;
        description.writeMask = 255;
        SetStencilState(s.InternStencilState(description), s.stencilReference);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    if (mask == 0)
        return;
    const float rgba[4] = {clearColor.r, clearColor.g, clearColor.b, clearColor.a};
    m_Api.Clear(mask, rgba, clearStencil, clearDepth);
}

void GfxDeviceGLES::Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil)
{
    FramebufferGLES& framebuffer = GetFramebuffer();
    const RenderTargetSetupGLES& setup = framebuffer.GetCurrentSetup();
    RenderSurfaceGLES* colorSurface = setup.color[0];
    RenderSurfaceGLES* depthSurface = setup.depth;
    // 1. A clear of the whole target replaces the clear on first use.
    const RectInt& viewport = framebuffer.GetViewport();
    if (GetGraphicsCaps().gles.clearDontCareAttachments && colorSurface != nullptr && viewport.x == 0 && viewport.y == 0 &&
        viewport.width == colorSurface->width && viewport.height == colorSurface->height)
    {
        colorSurface->loadAction = RenderSurfaceGLES::kLoadKeep;
        if (depthSurface != nullptr)
            depthSurface->loadAction = RenderSurfaceGLES::kLoadKeep;
    }
    // 2.
    framebuffer.Apply(*this);
    // 3.
    const bool clearColor = (clearFlags & kGfxClearColor) != 0 && colorSurface != nullptr && colorSurface->HasStorage();
    const bool depthStorage = depthSurface != nullptr && depthSurface->HasStorage();
    const bool clearDepth = (clearFlags & kGfxClearDepth) != 0 && depthStorage;
    const uint32_t format = depthStorage ? depthSurface->glFormat : 0;
    const bool clearStencil = (clearFlags & kGfxClearStencil) != 0 && depthStorage &&
                              (depthSurface->backBuffer || format == GL_DEPTH_STENCIL || format == 0x84FA ||
                               format == GL_DEPTH24_STENCIL8 || format == GL_DEPTH32F_STENCIL8);
    // 4.
    ClearWithState(clearColor, clearDepth, clearStencil, color, depth, stencil);
}

// ---------------------------------------------------------------------------
// Render targets

void GfxDeviceGLES::AllocateSurfaceStorage(RenderSurfaceGLES& surface, TextureID texture)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A multisampled surface renders into a renderbuffer that is resolved into
    // the texture, unless GL can render to the texture multisampled.
    const bool wantsRenderbuffer = !texture.IsValid() || (surface.samples > 1 && !caps.gles.hasMultisampledRenderToTexture);
    TextureRecordGLES* record = nullptr;
    if (!wantsRenderbuffer)
    {
        record = GetOrCreateTextureRecordGLES(texture);
        if (record != nullptr && record->name == 0)
            record->name = m_Api.CreateTexture(surface.dimension);
    }
    surface.ownsStorage = true;
    if (record == nullptr || !IsGLESName(record->name))
    {
        surface.renderbuffer = m_Api.CreateRenderbuffer(surface.samples, surface.glFormat, surface.width, surface.height);
        return;
    }
    SetTexture(kShaderFragment, 0, 0, texture, surface.dimension, 0.0f);
    // The outside texture provider of the shell has no hook here: storage is
    // always made by the device.
    AllocateRenderSurfaceTexture(surface.dimension, surface.glFormat, surface.width, surface.height, surface.depth,
                                 (surface.flags & RenderSurfaceGLES::kMipmapped) != 0,
                                 caps.gles.hasMultisampledRenderToTexture ? 1 : surface.samples);
    if (surface.dimension == 2)
        m_Api.TextureSampling(record->name, 2, 1, 1, 0, false);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                            int dimension, int colorFormat, uint32_t createFlags)
{
    RenderSurfaceGLES* surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    surface->colorSurface = true;
    surface->width = width;
    surface->height = height;
    if ((createFlags & RenderSurfaceGLES::kNoStorage) != 0)
    {
        surface->flags = RenderSurfaceGLES::kNoStorage;
        return RenderSurfaceHandle(surface);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t glFormat = GetRenderTextureInternalFormat(colorFormat);
    if ((createFlags & RenderSurfaceGLES::kSRGB) != 0 && caps.gles.hasSRGB)
        glFormat = caps.gles.srgbAlphaInternalFormat;
    if (glFormat == 0)
    {
        QuarnDelete(surface, kMemGfxDevice);
        ReportError(LogModeError, __LINE__, "OpenGL ES device: render-texture format %d has no colour storage", colorFormat);
        return RenderSurfaceHandle();
    }
    surface->textureID = texture;
    surface->depth = std::max(depth, 1);
    surface->samples = std::clamp(samples, 1, std::max(1, caps.gles.maxSamples));
    surface->flags = createFlags;
    surface->format = colorFormat;
    surface->dimension = dimension;
    surface->glFormat = glFormat;
    AllocateSurfaceStorage(*surface, texture);
    return RenderSurfaceHandle(surface);
}

RenderSurfaceHandle GfxDeviceGLES::CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                            int depthFormat, uint32_t createFlags)
{
    RenderSurfaceGLES* surface = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    surface->colorSurface = false;
    surface->width = width;
    surface->height = height;
    if ((createFlags & RenderSurfaceGLES::kNoStorage) != 0 || depthFormat == 0)
    {
        surface->flags = RenderSurfaceGLES::kNoStorage;
        return RenderSurfaceHandle(surface);
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    uint32_t glFormat = caps.gles.hasDepthNonlinear ? 0x8E2Cu : uint32_t(GL_DEPTH_COMPONENT16);
    if (depthFormat == 2)
    {
        if (caps.hasPackedDepthStencil)
            glFormat = GL_DEPTH24_STENCIL8;
        else if (caps.gles.hasDepth24)
            glFormat = GL_DEPTH_COMPONENT24;
    }
    surface->textureID = texture;
    surface->samples = std::clamp(samples, 1, std::max(1, caps.gles.maxSamples));
    surface->flags = createFlags;
    surface->format = depthFormat;
    surface->dimension = dimension;
    surface->glFormat = glFormat;
    AllocateSurfaceStorage(*surface, texture);
    // A shadow map compares against the stored depth when sampled.
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (!IsGLESName(surface->renderbuffer) && record != nullptr && IsGLESName(record->name) &&
        (createFlags & RenderSurfaceGLES::kDepthCompare) != 0 && (surface->samples <= 1 || caps.gles.hasTextureMultisample))
    {
        const GLenum target = m_Api.GetTranslation().TextureTarget(dimension);
        m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        m_Api.gl.glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return RenderSurfaceHandle(surface);
}

void GfxDeviceGLES::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (surface == nullptr)
        return;
    bool wasCurrent = false;
    if (m_Context != nullptr)
        m_Context->ForEach([&](ContextGLES& context) { wasCurrent |= context.framebuffer.ForgetSurface(surface); });
    if (wasCurrent)
        ReportError(LogModeError, __LINE__, "RenderTexture warning: Destroying active render texture. Switching to main context.");
    handle.Reset();
    // The two back-buffer records are the device's own and stay.
    if (surface == &FramebufferGLES::BackBufferColor() || surface == &FramebufferGLES::BackBufferDepth())
        return;
    if (surface->ownsStorage)
    {
        if (surface->textureID.IsValid() && !IsGLESName(surface->renderbuffer))
            DeleteTexture(surface->textureID);
        m_Api.DeleteRenderbuffer(surface->renderbuffer);
    }
    else
        UnregisterNativeTexture(surface->textureID);   // the shell's texture stays
    QuarnDelete(surface, kMemGfxDevice);
}

void GfxDeviceGLES::SetRenderTargets(const RenderTargetSetup& setup)
{
    RenderTargetSetupGLES target;
    target.colorCount = std::clamp(setup.colorCount, 0, int(kMaxSupportedRenderTargets));
    for (int i = 0; i < target.colorCount; ++i)
    {
        RenderSurfaceGLES* color = static_cast<RenderSurfaceGLES*>(setup.color[i].object);
        target.color[i] = color != nullptr ? color : &FramebufferGLES::BackBufferColor();
        // Actions the caller took off the surface into the setup apply to
        // this binding: the surface keeps them until the framebuffer is bound.
        if (setup.colorLoadAction[i] != 0)
            target.color[i]->loadAction = setup.colorLoadAction[i];
        if (setup.colorStoreAction[i] != 0)
            target.color[i]->storeAction = setup.colorStoreAction[i];
    }
    RenderSurfaceGLES* depth = static_cast<RenderSurfaceGLES*>(setup.depth.object);
    target.depth = depth != nullptr ? depth : &FramebufferGLES::BackBufferDepth();
    if (setup.depthLoadAction != 0)
        target.depth->loadAction = setup.depthLoadAction;
    if (setup.depthStoreAction != 0)
        target.depth->storeAction = setup.depthStoreAction;
    target.mipLevel = setup.mipLevel;
    target.cubeFace = setup.cubemapFace;
    FramebufferGLES& framebuffer = GetFramebuffer();
    if (!framebuffer.SetTarget(target))
        return;
    ++m_Stats.GetDrawStats().renderTargetChanges;
    if (GetGraphicsCaps().gles.applyRenderTargetsImmediately)
        framebuffer.Apply(*this);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderSurfaceGLES* from = static_cast<RenderSurfaceGLES*>(source.object);
    RenderSurfaceGLES* to = static_cast<RenderSurfaceGLES*>(destination.object);
    if (from == nullptr || to == nullptr || !from->colorSurface || !to->colorSurface)
    {
        ReportError(LogModeWarning, __LINE__, "RenderTexture: Resolving non-color surfaces.");
        return;
    }
    if (!IsGLESName(from->renderbuffer) || !IsGLESName(GetSurfaceTextureGLES(*to)))
    {
        ReportError(LogModeWarning, __LINE__, "RenderTexture: Resolving NULL buffers.");
        return;
    }
    BarrierIfWritten(GetTextureWriteStamp(to->textureID), kBarrierFramebuffer);
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (!gles.hasFramebufferBlit && !gles.hasAppleMultisample)
        return;
    RenderSurfaceGLES* boundDepth = framebuffer.GetBoundSetup().depth;
    if (boundDepth != nullptr && boundDepth->storeAction == RenderSurfaceGLES::kStoreInvalidate)
        framebuffer.InvalidateBound(0, true);
    RenderTargetSetupGLES alone;
    alone.color[0] = to;
    alone.colorCount = 1;
    const uint32_t resolved = framebuffer.GetFramebuffer(alone);
    m_Api.ResolveFramebuffer(m_Api.GetFramebufferBinding(0), resolved, to->width, to->height, kGLESBlitColor);
    framebuffer.RunStoreActions();
}

void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle depth)
{
    RenderSurfaceGLES* to = static_cast<RenderSurfaceGLES*>(depth.object);
    if (to != nullptr)
        BarrierIfWritten(GetTextureWriteStamp(to->textureID), kBarrierFramebuffer);
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    if (to == nullptr || !GetGraphicsCaps().gles.hasFramebufferBlit)
        return;
    RenderTargetSetupGLES alone;
    alone.depth = to;
    const uint32_t resolved = framebuffer.GetFramebuffer(alone);
    // The blit restores the bindings of the current target.
    m_Api.ResolveFramebuffer(m_Api.GetFramebufferBinding(0), resolved, to->width, to->height, kGLESBlitDepth);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& handle)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(handle.object);
    if (surface == nullptr)
        return;
    const RenderTargetSetupGLES& setup = GetFramebuffer().GetCurrentSetup();
    bool active = false;
    if (surface->colorSurface)
    {
        for (int i = 0; i < setup.colorCount; ++i)
            active |= setup.color[i] == surface;
    }
    else
        active = setup.depth == surface;
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    surface->storeAction = active && gles.hasInvalidateFramebuffer ? RenderSurfaceGLES::kStoreInvalidate : RenderSurfaceGLES::kStoreKeep;
    surface->loadAction = gles.invalidateDontCareAttachments || gles.clearDontCareAttachments ? RenderSurfaceGLES::kLoadDontCare
                                                                                              : RenderSurfaceGLES::kLoadKeep;
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    const RenderTargetSetupGLES& setup = const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup();
    if (index < 0 || index >= setup.colorCount)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(setup.color[index]);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup().depth);
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return const_cast<GfxDeviceGLES*>(this)->GetFramebuffer().GetCurrentSetup().colorCount;
}

void GfxDeviceGLES::ConfigureRenderSurface(RenderSurfaceHandle, int, int, int) {}

// ---------------------------------------------------------------------------
// Textures

uint32_t GfxDeviceGLES::PrepareTextureUpload(TextureID texture, int dimension)
{
    TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture);
    if (record == nullptr)
        return 0;
    if (record->name == 0)
        record->name = m_Api.CreateTexture(dimension);
    if (GetGraphicsCaps().gles.finishBeforeTextureUpload && IsGLESName(record->name) && !m_FinishedBeforeUpload)
    {
        m_Api.gl.glFinish();
        m_FinishedBeforeUpload = true;
    }
    if (record->writeStamp > m_State.barrierStamps[7])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(7);
    return record->name;
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                                    int format, int mipCount, uint32_t, int, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, dimension);
    UploadTextureGLES(*this, name, dimension, format, data, dataSize, dataSize, width, height, 1, mipCount, colorSpace);
}

void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                           int width, int height, int format, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, 2);
    UploadTextureSubData2DGLES(*this, name, mipLevel, x, y, width, height, format, data, dataSize, colorSpace);
}

void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                                      int format, int mipCount, uint32_t, int colorSpace)
{
    const uint32_t name = PrepareTextureUpload(texture, 4);
    UploadTextureGLES(*this, name, 4, format, data, dataSize, size_t(std::max(faceDataSize, 0)), size, size, 1, mipCount,
                      colorSpace);
}

void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                                    int format, int mipCount, uint32_t)
{
    const uint32_t name = PrepareTextureUpload(texture, 3);
    UploadTextureGLES(*this, name, 3, format, data, dataSize, dataSize, width, height, depth, mipCount, 0);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr)
        return;
    uint32_t name = record->name;
    const int units = std::min(int(DeviceStateGLES::kTextureUnitCount), GetGraphicsCaps().maxTexUnits);
    for (int unit = 0; unit < units; ++unit)
    {
        TextureUnitStateGLES& state = m_State.textures[unit];
        if (state.textureID == int32_t(name))
        {
            state.textureID = -1;
            state.dimension = 0;
        }
    }
    RemoveTextureRecordGLES(texture);
    m_Api.DeleteTexture(name);
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    if (TextureRecordGLES* record = GetOrCreateTextureRecordGLES(texture))
        record->name = uint32_t(nativeTexture);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    // The GL texture belongs to whoever registered it.
    RemoveTextureRecordGLES(texture);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record != nullptr && IsGLESName(record->name) && name != nullptr)
        m_Api.ObjectLabel(kGLESObjectTexture, record->name, name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name)
{
    const RenderSurfaceGLES* record = static_cast<const RenderSurfaceGLES*>(surface.object);
    if (record == nullptr || !record->HasStorage() || name == nullptr)
        return;
    if (const uint32_t texture = GetSurfaceTextureGLES(*record))
        m_Api.ObjectLabel(kGLESObjectTexture, texture, name);
    else if (record->renderbuffer != 0)
        m_Api.ObjectLabel(kGLESObjectRenderbuffer, record->renderbuffer, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    const GlslGpuProgramGLES* glsl = dynamic_cast<const GlslGpuProgramGLES*>(program);
    if (glsl != nullptr && glsl->GetGLProgram() != 0 && name != nullptr)
        m_Api.ObjectLabel(kGLESObjectProgram, glsl->GetGLProgram(), name);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    return reinterpret_cast<void*>(uintptr_t(record != nullptr ? record->name : 0));
}

uint32_t GfxDeviceGLES::GetNativeTextureID(TextureID texture)
{
    return uint32_t(reinterpret_cast<uintptr_t>(GetNativeTexturePointer(texture)));
}

// ---------------------------------------------------------------------------
// Read-back and grabs

namespace
{
// The size of the first colour surface of a setup (its depth surface without one).
void GetTargetSize(const RenderTargetSetupGLES& setup, int& width, int& height)
{
    const RenderSurfaceGLES* surface = setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    width = surface != nullptr ? surface->width : 0;
    height = surface != nullptr ? surface->height : 0;
}

bool RectangleFits(int x, int y, int width, int height, int limitWidth, int limitHeight)
{
    return width > 0 && height > 0 && x >= 0 && y >= 0 && int64_t(x) + width <= limitWidth && int64_t(y) + height <= limitHeight;
}
}  // namespace

RenderSurfaceGLES* GfxDeviceGLES::BindCurrentTargetForReading()
{
    const uint32_t draw = m_Api.GetFramebufferBinding(0);
    m_Api.BindFramebuffer(1, draw);
    RenderSurfaceGLES* color = GetFramebuffer().GetCurrentSetup().color[0];
    if (color == nullptr)
        return nullptr;
    int samples = color->samples;
    if (color->backBuffer)
    {
        GLint glSamples = 0;
        m_Api.gl.glGetIntegerv(GL_SAMPLES, &glSamples);
        samples = glSamples;
    }
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    if (samples <= 1 || (!gles.hasFramebufferBlit && !gles.hasAppleMultisample))
        return nullptr;
    // A single-sampled copy of the whole target to read from.
    RenderSurfaceGLES* temporary = QuarnNew<RenderSurfaceGLES>(kMemGfxDevice);
    temporary->colorSurface = true;
    temporary->width = color->width;
    temporary->height = color->height;
    temporary->glFormat = color->glFormat != 0 ? color->glFormat : uint32_t(GL_RGBA8);
    temporary->renderbuffer = m_Api.CreateRenderbuffer(1, temporary->glFormat, temporary->width, temporary->height);
    temporary->ownsStorage = true;
    RenderTargetSetupGLES alone;
    alone.color[0] = temporary;
    alone.colorCount = 1;
    const uint32_t resolved = GetFramebuffer().GetFramebuffer(alone);
    m_Api.ResolveFramebuffer(draw, resolved, temporary->width, temporary->height, kGLESBlitColor);
    m_Api.BindFramebuffer(1, resolved);
    return temporary;
}

bool GfxDeviceGLES::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // Only a rectangle inside the target being read is read.
    int targetWidth = 0, targetHeight = 0;
    GetTargetSize(GetFramebuffer().GetBoundSetup(), targetWidth, targetHeight);
    if (rgba32 == nullptr || !RectangleFits(x, y, width, height, targetWidth, targetHeight))
        return false;
    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    m_Api.BindFramebuffer(1, m_Api.GetFramebufferBinding(0));
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba32);
    m_Api.BindFramebuffer(1, previousRead);
    return true;
}

bool GfxDeviceGLES::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    // The rectangle must lie inside the target and, at the destination
    // position, inside the image.
    int targetWidth = 0, targetHeight = 0;
    GetTargetSize(framebuffer.GetCurrentSetup(), targetWidth, targetHeight);
    if (!image.HasData() || !RectangleFits(x, y, width, height, targetWidth, targetHeight) ||
        !RectangleFits(destX, destY, width, height, image.GetWidth(), image.GetHeight()))
        return false;

    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    RenderSurfaceGLES* color = framebuffer.GetCurrentSetup().color[0];
    if (color != nullptr && color->glFormat == 0)
        color->glFormat = GL_RGBA8;
    RenderSurfaceGLES* temporary = BindCurrentTargetForReading();
    auto finish = [&](bool result) {
        m_Api.BindFramebuffer(1, previousRead);
        if (temporary != nullptr)
        {
            RenderSurfaceHandle handle(temporary);
            DestroyRenderSurface(handle);
        }
        return result;
    };
    m_Api.gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);

    const int format = image.GetFormat();
    int pixelSize = 0;
    GLenum ownFormat = 0, ownType = 0;
    switch (format)
    {
        case 1: pixelSize = 1; ownFormat = GL_ALPHA; ownType = GL_UNSIGNED_BYTE; break;
        case 3: pixelSize = 3; ownFormat = GL_RGB; ownType = GL_UNSIGNED_BYTE; break;
        case 4: pixelSize = 4; ownFormat = GL_RGBA; ownType = GL_UNSIGNED_BYTE; break;
        case 5: pixelSize = 4; break;
        case 6: case 20: pixelSize = 16; ownFormat = GL_RGBA; ownType = GL_FLOAT; break;
        case 7: pixelSize = 2; ownFormat = GL_RGB; ownType = GL_UNSIGNED_SHORT_5_6_5; break;
        case 17: pixelSize = 8; ownFormat = GL_RGBA; ownType = GL_HALF_FLOAT; break;
        default: return finish(false);
    }
    GLint preferredFormat = 0, preferredType = 0;
    m_Api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &preferredFormat);
    m_Api.gl.glGetIntegerv(GL_IMPLEMENTATION_COLOR_READ_TYPE, &preferredType);
    uint8_t* destination = image.GetRowPtr(destY) + size_t(destX) * pixelSize;
    // A direct read writes whole rows of the image: its rows must be exactly
    // the read's rows.
    const bool wholeRows = image.GetWidth() == width && image.GetRowBytes() == width * pixelSize;
    const bool direct = ownFormat != 0 && ((GLenum(preferredFormat) == ownFormat && GLenum(preferredType) == ownType && wholeRows) ||
                                           (GLenum(preferredType) == GL_FLOAT && format == 20 && wholeRows) ||
                                           (GLenum(preferredType) == GL_FLOAT && IsGfxLevelCore(m_Api.GetLevel()) &&
                                            format == 17 && wholeRows));
    if (direct)
    {
        m_Api.gl.glReadPixels(x, y, width, height, ownFormat, ownType, destination);
        return finish(true);
    }
    // A floating-point target can only be read as floats (bytes are refused
    // for it); a float image is read as floats where the implementation
    // prefers them.
    const uint32_t targetType = color != nullptr ? GetGLESPixelType(color->glFormat) : 0;
    const bool floatTarget = targetType == GL_FLOAT || targetType == GL_HALF_FLOAT || targetType == 0x8D61u;
    const bool floats = floatTarget || (GLenum(preferredType) == GL_FLOAT && (format == 6 || format == 17 || format == 20));
    const int readFormat = floats ? 20 : 4;
    const int readRow = int(GetRowBytesFromWidthAndFormat(width, readFormat));
    uint8_t* pixels = static_cast<uint8_t*>(QUARN_MALLOC(kMemTempAlloc, size_t(readRow) * height));
    if (pixels == nullptr)
        return finish(false);
    m_Api.gl.glReadPixels(x, y, width, height, GL_RGBA, floats ? GL_FLOAT : GL_UNSIGNED_BYTE, pixels);
    const ImageReference read(width, height, readRow, readFormat, pixels);
    ImageReference::BlitImageRect(image, destX, destY, read);
    QUARN_FREE(kMemTempAlloc, pixels);
    return finish(true);
}

void GfxDeviceGLES::GrabIntoRenderTexture(RenderSurfaceHandle colorHandle, RenderSurfaceHandle, int x, int y, int width, int height)
{
    RenderSurfaceGLES* destination = static_cast<RenderSurfaceGLES*>(colorHandle.object);
    if (destination == nullptr || destination->backBuffer)
        return;
    FramebufferGLES& framebuffer = GetFramebuffer();
    framebuffer.Apply(*this);
    const uint32_t texture = GetSurfaceTextureGLES(*destination);
    if (!IsGLESName(texture))
        return;
    const uint32_t previousRead = m_Api.GetFramebufferBinding(1);
    const uint32_t draw = m_Api.GetFramebufferBinding(0);
    const RenderSurfaceGLES* target = framebuffer.GetCurrentSetup().color[0];
    int samples = target != nullptr ? target->samples : 1;
    if (target != nullptr && target->backBuffer)
    {
        GLint glSamples = 0;
        m_Api.gl.glGetIntegerv(GL_SAMPLES, &glSamples);
        samples = glSamples;
    }
    const GraphicsCapsGLES& gles = GetGraphicsCaps().gles;
    const bool canResolve = gles.hasFramebufferBlit || gles.hasAppleMultisample;
    if (samples > 1 && canResolve && target != nullptr && x == 0 && y == 0 && width == target->width &&
        height == target->height)
    {
        // The whole target: resolved straight into the destination.
        BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierFramebuffer);
        RenderTargetSetupGLES alone;
        alone.color[0] = destination;
        alone.colorCount = 1;
        m_Api.ResolveFramebuffer(draw, framebuffer.GetFramebuffer(alone), width, height, kGLESBlitColor);
        return;
    }
    if (samples > 1 && canResolve)
        BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierFramebuffer);
    RenderSurfaceGLES* temporary = BindCurrentTargetForReading();
    BindTextureGLES(texture, 2, 0, 4);
    BarrierIfWritten(GetTextureWriteStamp(destination->textureID), kBarrierTextureUpdate);
    m_Api.gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
    m_Api.BindFramebuffer(1, previousRead);
    if (temporary != nullptr)
    {
        RenderSurfaceHandle handle(temporary);
        DestroyRenderSurface(handle);
        m_Api.BindFramebuffer(0, draw);
    }
}

// ---------------------------------------------------------------------------
// Frames and contexts

bool GfxDeviceGLES::IsDeviceReady() const { return true; }

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    FramebufferGLES& framebuffer = GetFramebuffer();
    FramebufferGLES::BackBufferColor().loadAction = RenderSurfaceGLES::kLoadDontCare;
    FramebufferGLES::BackBufferDepth().loadAction = RenderSurfaceGLES::kLoadDontCare;
    RenderTargetSetupGLES& backBuffer = framebuffer.GetBackBufferSetupForUpdate();
    backBuffer.colorLoadAction = RenderSurfaceGLES::kLoadDontCare;
    backBuffer.depthLoadAction = RenderSurfaceGLES::kLoadDontCare;
    framebuffer.SetBackBufferTarget();
}

void GfxDeviceGLES::EndFrame()
{
    m_FinishedBeforeUpload = false;
    FramebufferGLES& framebuffer = GetFramebuffer();
    // A frame ended before the shell gave the back buffer its surfaces (an
    // offscreen render while the first level loads) leaves the back buffer
    // alone: binding it would address the default framebuffer, which a
    // surfaceless context does not have, and the contents-not-needed clear
    // of the bind would fail on it as an incomplete framebuffer.
    if (GetGraphicsCaps().gles.hasInvalidateFramebuffer && FramebufferGLES::HasBackBufferSurfaces())
    {
        framebuffer.SetBackBufferTarget();
        framebuffer.Apply(*this);
        framebuffer.InvalidateBound(0, true);
    }
    framebuffer.SetBackBufferTarget();
    GetBufferManagerGLES().AdvanceFrame();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    PresentGLESFrame();
}

bool GfxDeviceGLES::IsValidState()
{
    return IsGLESStateValid();
}

bool GfxDeviceGLES::HandleInvalidState()
{
    bool lost = false;
    if (!RecoverGLESState(&lost))
        return false;
    if (lost)
        RecreateAfterContextLoss();
    InvalidateState();
    return true;
}

void GfxDeviceGLES::FinishRendering()
{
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

void GfxDeviceGLES::BeforeDrawCall()
{
    // 1.
    ApplyCurrentTarget();
    // 2. The bits as they were decide which matrices are sent.
    const uint32_t dirty = m_State.transformDirty;
    GetWorldViewMatrix();

    const FixedFunctionVectors& v = GetFixedFunctionVectors();
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    auto set = [&values](int index, const Vector4f& value) {
        if (index >= 0)
            values.SetVectorParam(index, value);
    };
    auto broadcast = [](float x) { return Vector4f(x, x, x, x); };
    // 3.
    if (m_State.lighting)
    {
        set(v.emission, m_Material.emission);
        set(v.ambient, m_Material.ambient);
        set(v.diffuse, m_Material.diffuse);
        set(v.specular, m_Material.specular);
        set(v.shininess, broadcast(m_Material.shininess));
        const int lights = std::clamp(m_State.lightCount, 0, int(DeviceStateGLES::kMaxLights));
        for (int i = 0; i < lights; ++i)
        {
            const Vector4f& color = values.GetVectorParam(kShaderVecLightColor0 + i);
            set(v.lightColor[i], Vector4f(color.x * 0.5f, color.y * 0.5f, color.z * 0.5f, color.w * 0.5f));
        }
    }
    // 4.
    const GfxFogParams& fog = GetFogParams();
    if (fog.mode > 0)
    {
        const float range = fog.end - fog.start;
        const float scale = fog.mode == 1 && std::fabs(range) > 1.0e-4f ? 1.0f / range : 0.0f;
        set(v.fogColor, fog.color);
        if (fog.mode == 1)
            set(v.fogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, -scale, fog.end * scale));
        else
            set(v.fogParams, Vector4f(fog.density * 1.2011224f, fog.density * 1.442695f, 0.0f, 0.0f));
    }
    // 5.
    set(v.alphaTestReference, broadcast(m_State.alphaTestReference));

    // 6. The fixed-function path.
    const GpuProgramParameters* params = m_State.currentParameters;
    if (m_State.currentProgram == nullptr)
    {
        set(v.ffColor, m_State.currentColor);
        const int stages = std::clamp(m_State.usedUnitCount, 0, 4);
        for (int i = 0; i < stages; ++i)
        {
            set(v.textureEnvColor[i], m_State.textures[i].color);
            set(v.textureST[i], (m_State.lightmapMask >> i) & 1 ? values.GetVectorParam(kShaderVecLightmapST)
                                                                 : m_State.textures[i].scaleOffset);
        }
        FixedFunctionKey key;
        BuildFixedFunctionStateGLES(m_State, fog.mode, key);
        m_FixedFunctionProgram = GetFixedFunctionProgramGLES(m_Api, key, GetGraphicsCaps().gles.glslVersion);
        if (m_FixedFunctionProgram == nullptr)
            return;
        m_ConstantBuffers.ResetBindings();
        m_FixedFunctionProgram->Apply(m_State, m_ConstantBuffers, values);
        params = &m_FixedFunctionProgram->GetParameters();
    }
    if (params == nullptr)
        return;
    // The program's uniform blocks are bound at their binding points.
    for (const GpuProgramParameters::ConstantBuffer& buffer : params->GetConstantBuffers())
        m_ConstantBuffers.Find(buffer.nameID, buffer.size, buffer.bindIndex);
    // 7.
    ApplyBuiltinMatrices(*params, dirty);
    // 8.
    m_ConstantBuffers.Update(m_Api);
    // 9.
    BindRandomWriteTargets();
    // 10.
    FlushMemoryBarriers();
}

void GfxDeviceGLES::ApplyBuiltinMatrices(const GpuProgramParameters& params, uint32_t dirty)
{
    const Matrix4x4f& world = m_State.worldMatrix;
    const Matrix4x4f& worldView = m_State.worldViewMatrix;
    const bool worldOrView = (dirty & (kTransformWorldDirty | kTransformViewDirty)) != 0;
    auto send = [this, &params](int slotIndex, const float* value, bool threeByThree) {
        const BuiltinMatrixParamSlot& slot = params.GetBuiltinMatrixSlot(slotIndex);
        if (slot.location < 0)
            return;
        if (slot.constantBufferWord == 0)
        {
            if (threeByThree)
                m_Api.gl.glUniformMatrix3fv(slot.location, 1, GL_FALSE, value);
            else
                m_Api.gl.glUniformMatrix4fv(slot.location, 1, GL_FALSE, value);
            return;
        }
        const uint32_t word = uint32_t(slot.constantBufferWord);
        const int index = m_ConstantBuffers.Find(int(word & 0xFFFFu), int(word >> 16), -1);
        m_ConstantBuffers.SetData(index, size_t(slot.location), value, threeByThree ? 36 : 64);
    };
    if ((dirty & kTransformAllDirty) != 0)
    {
        Matrix4x4f mvp;
        MultiplyMatrices4x4(&m_State.projectionMatrix, &worldView, &mvp);
        send(kShaderInstanceMatMVP, mvp.m_Data, false);
    }
    if (worldOrView)
    {
        send(kShaderInstanceMatMV, worldView.m_Data, false);
        Matrix4x4f transposed = worldView;
        transposed.Transpose();
        send(kShaderInstanceMatTransMV, transposed.m_Data, false);
        Matrix4x4f inverse;
        worldView.InvertAffine(inverse);
        inverse.Transpose();
        send(kShaderInstanceMatInvTransMV, inverse.m_Data, false);
    }
    if ((dirty & kTransformWorldDirty) != 0)
    {
        send(kShaderInstanceMatM, world.m_Data, false);
        Matrix4x4f inverse;
        world.InvertAffine(inverse);
        send(kShaderInstanceMatInvM, inverse.m_Data, false);
    }
    if (worldOrView)
    {
        Matrix3x3f normal;
        normal.FromMatrix4x4(worldView);
        normal.InvertTranspose();
        send(kShaderInstanceMatNormalMatrix, normal.m_Data, true);
    }
}

void GfxDeviceGLES::DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssigns& channels)
{
    if (declaration == nullptr)
        return;
    // 1.-4.
    uint32_t largest = 0;
    for (int r = 0; r < rangeCount; ++r)
        largest = std::max(largest, ranges[r].vertexCount);
    SetupVertexAttributesGLES(channels, declaration, streams, streamCount, int(largest));
    m_State.vertexColor = channels.GetSourceForTarget(1) == kShaderChannelColor;
    BeforeDrawCall();
    // A fixed-function key whose shaders failed has no program: nothing is
    // drawn with whatever GL still has bound (the failure was logged).
    if (m_State.currentProgram == nullptr && m_FixedFunctionProgram == nullptr)
        return;

    // 5.
    DataBufferGLES* indices = indexBuffer != nullptr ? AsGLES(indexBuffer)->GetDataBuffer() : nullptr;
    GfxDeviceStats::DrawStats& stats = m_Stats.GetDrawStats();
    bool first = true;
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        const int count = int(indexBuffer != nullptr ? range.indexCount : range.vertexCount);
        if (range.topology == kPrimitiveQuads)
        {
            // GL has no quads; sending the value would be an invalid primitive.
            // The range is not drawn, so it is not counted either.
            LogOutputOnce("OpenGL ES device: quad ranges cannot be drawn", LogModeError, 0);
            continue;
        }
        if (indexBuffer != nullptr)
        {
            if (indices == nullptr)
                continue;
            m_Api.BindBuffer(kGLESBufferElementArray, indices->GetGLName());
            m_Api.DrawElements(range.topology, range.firstIndexByte, count, 0, int(range.instanceCount));
        }
        else
            m_Api.DrawArrays(range.topology, int(range.firstVertex), count, int(range.instanceCount));

        int primitives = 0;
        switch (range.topology)
        {
        case kPrimitiveTriangles: primitives = count / 3; break;
        case kPrimitiveTriangleStrip: primitives = std::max(count - 2, 0); break;
        case kPrimitiveLines: primitives = count / 2; break;
        case kPrimitiveLineStrip: primitives = std::max(count - 1, 0); break;
        case kPrimitivePoints: primitives = count; break;
        default: break;
        }
        if (first)
            ++stats.calls;
        first = false;
        ++stats.ranges;
        stats.rangePrimitives += primitives;
        stats.rangePrimitivesAlt += primitives;
        stats.rangeVertices += int32_t(range.vertexCount);
    }
    // 6.
    if (indices != nullptr)
        indices->RecordRender();
    for (int s = 0; s < streamCount; ++s)
        if (streams[s].buffer != nullptr)
            if (DataBufferGLES* data = AsGLES(streams[s].buffer)->GetDataBuffer())
                data->RecordRender();
}

void GfxDeviceGLES::SetExternalContext(void* key)
{
    bool created = false;
    ContextGLES& context = m_Context->MakeCurrent(m_Api, key, &created);
    m_Api.SetContextVertexArray(context.vertexArray);
    m_Api.ResetState();
    ResetDeviceState(false);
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
    return GetGraphicsCaps().supportsRenderTextureFormat[2] ? 2 : GetDefaultRTFormat();
}

uint64_t GfxDeviceGLES::GetTotalVRAM() const { return 0; }
uint32_t GfxDeviceGLES::SetCameraFlags(uint32_t) { return 0; }

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // Dynamic usage; both buffers follow the size of each chunk.
    return new GenericDynamicVBO(*this, 1, 0, 0);
}
