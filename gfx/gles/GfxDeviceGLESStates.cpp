/*
 * Turns engine render states, matrices, lights and rectangles into GL calls or stored values,
 * sending GL only what differs from the last applied state. Create functions intern a description
 * into a record. Set functions may swap that record for an adjusted one, compare it with the one
 * held in m_State, issue the differing calls and store it as the new baseline. Transform,
 * material, fog and light setters make no direct GL calls here; they fill members and built-in
 * shader parameters. Set the projection before the view, and the view before the world matrix,
 * because SetViewMatrix reads the first and resets the last.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/FramebufferGLES.h"
#include <algorithm>

// The OpenGL ES device's render states, transforms, fixed-function input,
// viewport and scissor.

namespace
{
// Source factor 1 and destination factor 0, for color and alpha alike, replace the target's
// contents, so SetBlendState turns GL blending off for such a state.
bool IsOpaque(const GfxBlendState& s)
{
    return s.srcBlend == 1 && s.dstBlend == 0 && s.srcBlendAlpha == 1 && s.dstBlendAlpha == 0;
}
}  // namespace

// ---------------------------------------------------------------------------
// Render states

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const GfxBlendState& state) { return m_State.InternBlendState(state); }
const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const GfxDepthState& state) { return m_State.InternDepthState(state); }
const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const GfxStencilState& state) { return m_State.InternStencilState(state); }
const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const GfxRasterState& state) { return m_State.InternRasterState(state); }

// The compare function Greater of blend and depth records.
const uint8_t kBlendAlphaTestGreater = 5;

// Adjusts the requested record first and compares it afterwards, so the cache holds what GL really
// received and not what the caller asked for. A null state is ignored.
void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // The cast is unchecked, so the pointer must come from this device's CreateBlendState.
    const DeviceBlendStateGLES* record = static_cast<const DeviceBlendStateGLES*>(state);
    if (record == nullptr)
        return;
    DeviceStateGLES& s = m_State;
    // 1.
    const RenderSurfaceGLES* firstColor = GetFramebuffer().GetCurrentSetup().color[0];
    // A color surface without storage must receive no color writes, so the same state is interned
    // again with write mask 0. A null surface keeps the requested mask.
    if (firstColor != nullptr && !firstColor->HasStorage())
    {
        GfxBlendState description = record->sourceState;
        description.renderTargetWriteMask = 0;
        record = s.InternBlendState(description);
    }
    else if (record->sourceState.renderTargetWriteMask == 0 && s.noColorWriteBlendState != nullptr)
    {
        // With color writes off the blend factors have no visible effect, so such states share one
        // record and switching between them costs no GL calls. The alpha test must survive,
        // because it discards fragments and so still decides what reaches depth and stencil.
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
        // On devices with this cap, a Greater test with a reference up to and including 0.01 is
        // dropped: 0.005 turns the test off, 0.02 keeps it.
        GfxBlendState description = record->sourceState;
        description.alphaTest = 0;
        record = s.InternBlendState(description);
    }
    // 3.
    const DeviceBlendStateGLES* old = s.blendState;
    // The reference is compared too, since the same record with a new alphaRef still has to update
    // the alpha test in step 5.
    if (record == old && alphaRef == s.alphaTestReference)
        return;
    GLESApi& api = m_Api;
    // 4.
    if (record != old)
    {
        const GfxBlendState& n = record->sourceState;
        const uint32_t mask = n.renderTargetWriteMask;
        // Mask bits run from red at 8 down to alpha at 1, so 14 writes red, green and blue but
        // leaves alpha alone.
        if (old == nullptr || old->sourceState.renderTargetWriteMask != mask)
            api.gl.glColorMask((mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        // With no earlier record blending counts as off, which is GL's initial state. The first
        // opaque state therefore sends no Disable.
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
            // Factors are compared only if the previous state blended. Opaque states never send
            // theirs, so after one of them the factors and the equation are sent again.
            const bool sameFactors = !oldOpaque && old->srcFactor == record->srcFactor && old->dstFactor == record->dstFactor &&
                                     old->srcFactorAlpha == record->srcFactorAlpha && old->dstFactorAlpha == record->dstFactorAlpha;
            if (!sameFactors)
                api.gl.glBlendFuncSeparate(record->srcFactor, record->dstFactor, record->srcFactorAlpha, record->dstFactorAlpha);
            if (oldOpaque || old->colorEquation != record->colorEquation || old->alphaEquation != record->alphaEquation)
            {
                // Advanced equations go through glBlendEquation because the separate call does not
                // accept them. If the device lacks the advanced or min/max equations, no equation
                // call is made.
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
        // Alpha test 0 means off. Otherwise the function and reference are set before the test is
        // enabled.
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
    // Updated last, because the comparisons above need the previous reference.
    s.alphaTestReference = alphaRef;
    m_AlphaReference = alphaRef;
}

// Sends the depth test and the depth write mask separately, each only on change. The record must
// not be null.
void GfxDeviceGLES::ApplyDepthState(const DeviceDepthStateGLES* record)
{
    DeviceStateGLES& s = m_State;
    const DeviceDepthStateGLES* old = s.depthState;
    if (record == old)
        return;
    const GfxDepthState& n = record->sourceState;
    // -1 stands for no earlier state and matches no real function, so the first call always sends
    // the test state.
    const int oldFunction = old != nullptr ? old->sourceState.depthFunc : -1;
    if (n.depthFunc != oldFunction)
    {
        if (n.depthFunc != 0)
        {
            // Enable is needed only when coming from unknown (-1) or off (0). Going from 0 to 4
            // enables the test and sets the function; going from 4 to 2 sets only the function.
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
    // A depth surface that exists but has no storage gets the default depth state instead of the
    // requested one. With no depth surface the request goes through unchanged.
    const RenderSurfaceGLES* depth = GetFramebuffer().GetCurrentSetup().depth;
    if (depth != nullptr && !depth->HasStorage())
        record = m_State.defaultDepthState;
    ApplyDepthState(record);
}

// The reference value is not part of the record, so the call is skipped only when both match the
// cached pair.
void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const DeviceStencilStateGLES* record = static_cast<const DeviceStencilStateGLES*>(state);
    if (record == nullptr || (record == m_State.stencilState && stencilRef == m_State.stencilReference))
        return;
    m_Api.ApplyStencilState(record, stencilRef);
    m_State.stencilState = record;
    m_State.stencilReference = stencilRef;
}

// Builds the effective state from the request, the global depth bias and the forced cull mode,
// then sends the differences. SetForceCullMode runs it again when the override changes.
void GfxDeviceGLES::ApplyRasterState(const DeviceRasterStateGLES* record)
{
    DeviceStateGLES& s = m_State;
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
    {
        // The global bias is added to the state's own: a depthBias of 1 with a global 2 gives 3.
        // The description is a copy, so the caller's record stays as it was.
        GfxRasterState description = record->sourceState;
        description.depthBias += m_GlobalDepthBias;
        description.slopeScaledDepthBias += m_GlobalSlopeDepthBias;
        record = s.InternRasterState(description);
    }
    // -1 means no override. Any other value replaces the record's cull mode after the bias has
    // been added, so both adjustments combine.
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
        // glPolygonOffset takes the slope factor first and the constant units second. The offset
        // is enabled if either is nonzero.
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
    // Kept apart from rasterState, where ApplyRasterState stores its adjusted result. Rebuilding
    // from that result would add the global bias a second time.
    m_State.requestedRasterState = record;
    ApplyRasterState(record);
}

// OpenGL ES has no glPolygonMode, so wireframe requests are ignored and the getter reports false.
void GfxDeviceGLES::SetWireframe(bool) {}
bool GfxDeviceGLES::GetWireframe() const { return false; }
// Requests are dropped here too, and the getter returns false whatever was asked.
void GfxDeviceGLES::SetSRGBWrite(bool) {}
bool GfxDeviceGLES::GetSRGBWrite() { return false; }

// Two flips cancel out: clockwise faces are the front when both flags are equal, counterclockwise
// ones when exactly one is set. Both setters below must call this after changing their flag.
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
    // If no raster state has been set yet there is nothing to apply, and the stored mode takes
    // effect with the next SetRasterState.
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

// Computes projection times view from the projection stored at this moment. SetProjectionMatrix
// does not refresh that product, so a new projection reaches it only through another call here.
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_BuiltinParamValues.SetMatrixParam(kShaderMatView, matrix);
    Matrix4x4f viewProjection;
    MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatProj), &matrix, &viewProjection);
    m_BuiltinParamValues.SetMatrixParam(kShaderMatViewProj, viewProjection);
    // A new view resets the world matrix to identity, so an object's world matrix must be set
    // after the view.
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

// Recomputes view times world only if either changed since the last call, so repeated reads cost
// nothing. The reference points at the cached matrix, whose contents change when a later call
// recomputes it.
const Matrix4x4f& GfxDeviceGLES::GetWorldViewMatrix() const
{
    // The cast lets a const getter refresh its cache and dirty bits.
    DeviceStateGLES& s = const_cast<DeviceStateGLES&>(m_State);
    if ((s.transformDirty & (kTransformWorldDirty | kTransformViewDirty)) != 0)
    {
        MultiplyMatrices4x4(&m_BuiltinParamValues.GetMatrixParam(kShaderMatView), &s.worldMatrix, &s.worldViewMatrix);
        // Clears only the two bits handled here; the projection bit stays set.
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
    // Mode 0 marks fog as off. Only mode and density are reset; the other fog values remain.
    m_FogParams.mode = 0;
    m_FogParams.density = 0.0f;
}

// Sets the number of active lights and blanks the slots from there on. SetLight does not change
// the count, so it is set here.
void GfxDeviceGLES::DisableLights(int firstLight)
{
    // Limited by both the device cap and the array size. A negative firstLight ends up as 0, which
    // blanks every slot.
    m_State.lightCount = std::min(firstLight, std::min(GetGraphicsCaps().maxLights, int(DeviceStateGLES::kMaxLights)));
    if (m_State.lightCount < 0)
        m_State.lightCount = 0;
    // Runs to the array size and not to the device cap, so slots beyond the cap are blanked too.
    // Adding i to the first id relies on the light parameters having consecutive ids.
    for (int i = m_State.lightCount; i < DeviceStateGLES::kMaxLights; ++i)
    {
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
        m_BuiltinParamValues.SetVectorParam(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
    }
}

void GfxDeviceGLES::SetLight(int light, const GfxVertexLight& data)
{
    // An index outside the lightTypes array is ignored.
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

// The test is enabled only on the first call after being off, but the rectangle is forwarded every
// time.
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
    // The rectangle is kept, so GetScissorRect still returns the last one while the test is off.
    m_State.scissorEnabled = false;
}

bool GfxDeviceGLES::IsScissorEnabled() const { return m_State.scissorEnabled; }
RectInt GfxDeviceGLES::GetScissorRect() const { return m_State.scissor; }

