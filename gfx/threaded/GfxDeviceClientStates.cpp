/*
 * Sets render state on the client side and passes it on in one of two ways: straight to the real
 * device when m_Serialize is false, or as a command id and arguments in the stream that
 * GfxDeviceWorker::Execute decodes. Arguments must be written in the order and width in which the
 * worker reads them. Many setters first store the value in the client, so its copy is current
 * before the worker has run the command. State objects are cached records whose real half is
 * filled in separately. The Record methods write the same commands as their plain counterparts,
 * with values resolved from property sheets.
 */
#include "gfx/threaded/GfxDeviceClient.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxPatchInfo.h"
#include "gfx/threaded/GfxDeviceClientInternal.h"

// The device client's render states, transforms, fixed-function input,
// viewport, scissor and lights.

// ---------------------------------------------------------------------------
// State

void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    // The client's own matrices go back to identity here, without waiting for the worker to reset
    // the real device.
    m_WorldView.SetIdentity();
    m_World.SetIdentity();
    m_View.SetIdentity();
    m_Projection.SetIdentity();
    m_DeviceProjection.SetIdentity();
    m_ViewProjection.SetIdentity();
    // 7 is all three dirty bits together: 1 for world, 2 for view and 4 for projection, as the
    // matrix setters below use them. The next GetWorldViewMatrix therefore multiplies again, which
    // gives identity until a matrix is set.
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
    // Runs before the m_Serialize test, so the bound surfaces are marked as cleared on both paths.
    // Depth and stencil share one flag: a clear with just the stencil bit passes false for color
    // and true for depth.
    if (m_SurfaceTracking)
        SetBoundRestoreState(ThreadedRenderSurface::kRestoreCleared, (clearFlags & kGfxClearColor) != 0,
                             (clearFlags & (kGfxClearDepth | kGfxClearStencil)) != 0);
    if (!m_Serialize)
        return QUARN_FORWARD(Clear(clearFlags, color, depth, stencil));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_Clear);
    // All four arguments travel as one record, which the worker reads back as a GfxCmdClear and
    // uses in place.
    writer.WriteRecord(GfxCmdClear{clearFlags, color, depth, stencil});
    writer.Submit();
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool invert)
{
    // An unchanged value returns before anything is forwarded or written, so repeated calls cost
    // no stream space.
    if (invert == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(invert);
    if (!m_Serialize)
        return QUARN_FORWARD(SetInvertProjectionMatrix(invert));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetInvertProjectionMatrix);
    writer.WriteValue<uint32_t>(GfxDeviceClientInternal::Bool32(invert));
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

// Looks the description up by value. A hit returns the pointer handed out before, so two calls
// with equal states give one record and at most one create command. A miss allocates a record with
// a null real object, caches it, and then either writes its address for the worker or creates the
// real object at once. The caller gets the address of the description inside the record, and
// SetBlendState casts that address back to the record, so description has to stay at the start of
// ThreadedBlendState.
const DeviceBlendState* GfxDeviceClient::CreateBlendState(const GfxBlendState& state)
{
    QUARN_CREATE_STATE(m_BlendStates, ThreadedBlendState, DeviceBlendState, kGfxCmd_CreateBlendState, CreateBlendState)
}
// The returned pointer can be used at once although the real object may not exist yet: the create
// command precedes any later SetDepthState in the stream, so the worker has filled in the real
// object by the time it needs it. The stream carries the record's address, so the record must
// outlive the commands that name it.
const DeviceDepthState* GfxDeviceClient::CreateDepthState(const GfxDepthState& state)
{
    QUARN_CREATE_STATE(m_DepthStates, ThreadedDepthState, DeviceDepthState, kGfxCmd_CreateDepthState, CreateDepthState)
}
// The reference value is not an argument here but travels with SetStencilState, so one record can
// serve draws that use different reference values.
const DeviceStencilState* GfxDeviceClient::CreateStencilState(const GfxStencilState& state)
{
    QUARN_CREATE_STATE(m_StencilStates, ThreadedStencilState, DeviceStencilState, kGfxCmd_CreateStencilState, CreateStencilState)
}
// On the direct path with no real device, the record is cached all the same and its real object
// stays null.
const DeviceRasterState* GfxDeviceClient::CreateRasterState(const GfxRasterState& state)
{
    QUARN_CREATE_STATE(m_RasterStates, ThreadedRasterState, DeviceRasterState, kGfxCmd_CreateRasterState, CreateRasterState)
}
#undef QUARN_CREATE_STATE

// Writes the same command and layout as SetBlendState, a record pointer followed by a four-byte
// float, so the worker handles both alike. The difference is that alphaRef is a state value looked
// up through the two sheets. There is no m_Serialize test: the method writes to the stream
// unconditionally.
void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                          const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet)
{
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetBlendState);
    // The description pointer has the same address as its ThreadedBlendState, which is the type
    // the worker reads here.
    writer.WriteValue<const DeviceBlendState*>(state);
    // Reserves the float inside the stream so that it can be resolved in place. The buffer's start
    // goes along with it, because the patch information has to refer to a place in the buffer.
    float* value = static_cast<float*>(writer.GetStream().GetWriteDataPointer(sizeof(float), 4));
    if (value != nullptr)
        ResolveFloatForRecording(m_CurrentContext->patches, alphaRef, value, writer.GetStream().GetBuffer(), materialSheet,
                                 globalSheet);
}

void GfxDeviceClient::SetBlendState(const DeviceBlendState* state, float alphaRef)
{
    // Undoes what CreateBlendState returned: the description's address is the record's address.
    // The pointer must come from that method, not from the real device.
    const ThreadedBlendState* record = reinterpret_cast<const ThreadedBlendState*>(state);
    // Just the direct path looks up the real object on this thread. The serialized path sends the
    // record, since its real object may still be waiting for the worker to run the create command.
    if (!m_Serialize)
        return QUARN_FORWARD(SetBlendState(GetRealObject(record), alphaRef));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetBlendState);
    writer.WriteValue<const ThreadedBlendState*>(record);
    writer.WriteValue<float>(alphaRef);
}

// Takes a pointer from CreateRasterState and treats it as SetBlendState does its own: the real
// object when forwarding, the record when serializing.
void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const ThreadedRasterState* record = reinterpret_cast<const ThreadedRasterState*>(state);
    if (!m_Serialize)
        return QUARN_FORWARD(SetRasterState(GetRealObject(record)));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetRasterState);
    writer.WriteValue<const ThreadedRasterState*>(record);
}

// The state must come from CreateDepthState, because the cast below reads it as a
// ThreadedDepthState.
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
    // The reference follows the record pointer as a separate 32-bit value, and the worker reads
    // the two in this order.
    writer.WriteValue<int32_t>(stencilRef);
}

// Sends no command and does not reach the real device. The value is kept in the client and in the
// current context.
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
    // Flags are written as a full 32-bit word, because the worker's ReadBool consumes four bytes.
    // Writing a one-byte bool would shift each later read in the stream.
    writer.WriteValue<uint32_t>(GfxDeviceClientInternal::Bool32(wire));
}

void GfxDeviceClient::SetUserBackfaceMode(bool enable)
{
    m_UserBackfaceMode = enable;
    if (!m_Serialize)
        return QUARN_FORWARD(SetUserBackfaceMode(enable));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetUserBackfaceMode);
    writer.WriteValue<uint32_t>(GfxDeviceClientInternal::Bool32(enable));
}

void GfxDeviceClient::SetForceCullMode(int cullMode)
{
    // Stored ahead of the branch, so the client's copy is current on both paths.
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
    writer.WriteValue<uint32_t>(GfxDeviceClientInternal::Bool32(enable));
}

void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // Bit 1 tells GetWorldViewMatrix that its cached product is out of date. The product is not
    // computed here, so several world changes in a row cost one multiplication at most.
    m_MatrixDirty |= 1;
    if (!m_Serialize)
        return QUARN_FORWARD(SetWorldMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetWorldMatrix);
    writer.WriteRecord(matrix);
}

// Setting the view also resets the client's world matrix to identity, so callers have to set the
// view first and the world matrix after it. In the other order the world matrix is lost.
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_View = matrix;
    m_World.SetIdentity();
    // 3 is the world bit and the view bit together, since both matrices have just changed.
    m_MatrixDirty |= 3;
    // Uses the device projection held at this moment, so a projection meant to be part of this
    // product has to be set before the view.
    MultiplyMatrices4x4(&m_DeviceProjection, &m_View, &m_ViewProjection);
    if (!m_Serialize)
        return QUARN_FORWARD(SetViewMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetViewMatrix);
    writer.WriteRecord(matrix);
}

// Keeps two projections: m_Projection as the caller gave it, and m_DeviceProjection, which the
// real device adjusts in place. The inversion flag is read during this call, so
// SetInvertProjectionMatrix has to come first to take part in the adjustment.
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    m_DeviceProjection = matrix;
    // Bit 4 lies outside the mask that GetWorldViewMatrix tests, so a new projection does not make
    // it multiply again.
    m_MatrixDirty |= 4;
    // The adjustment reads only the real device's fixed settings.
    if (m_RealDevice != nullptr)
        m_RealDevice->CalculateDeviceProjectionMatrix(m_DeviceProjection, m_UsesOpenGLClipSpace, m_InvertProjectionMatrix);
    if (!m_Serialize)
        return QUARN_FORWARD(SetProjectionMatrix(matrix));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetProjectionMatrix);
    // The caller's unadjusted matrix is sent, not m_DeviceProjection.
    writer.WriteRecord(matrix);
}

// Computes the product on demand and caches it, which is why a const method writes members. The
// reference is to that cached member, so its contents change when a later call recomputes it; copy
// the matrix to keep it.
const Matrix4x4f& GfxDeviceClient::GetWorldViewMatrix() const
{
    if ((m_MatrixDirty & 3) != 0)
    {
        MultiplyMatrices4x4(&m_View, &m_World, &m_WorldView);
        // Clears just the world and view bits. From 7, for example, 4 remains, so the projection
        // bit survives.
        m_MatrixDirty &= ~3u;
    }
    return m_WorldView;
}

void GfxDeviceClient::SetLODFade(float fade)
{
    // The base class is given the value as well, before the branch, so this happens on both paths.
    GfxDevice::SetLODFade(fade);
    if (!m_Serialize)
        return QUARN_FORWARD(SetLODFade(fade));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetLODFade);
    writer.WriteValue<float>(fade);
}

// The client stores no copy of this vector; it goes straight to the device or the stream.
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
    writer.WriteValue<uint32_t>(GfxDeviceClientInternal::Bool32(invert));
}

void GfxDeviceClient::SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial)
{
    if (!m_Serialize)
        return QUARN_FORWARD(SetStateFlags(lighting, separateSpecular, colorMaterial));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetStateFlags);
    // The two flags take one byte each and the two bytes after them are zeroed explicitly, so the
    // record holds no undefined bytes. With lighting on and separate specular off the first four
    // bytes are 1, 0, 0, 0, followed by colorMaterial.
    writer.WriteRecord(GfxCmdStateFlags{uint8_t(lighting), uint8_t(separateSpecular), {0, 0}, colorMaterial});
}

// Builds the payload of a SetMaterial command directly in the stream: space for one
// GfxMaterialParams is reserved, then four vectors and one float are resolved into its fields. The
// worker cannot tell the result from what SetMaterial writes.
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
    // Fetched after the space was reserved, so that base and material refer to the same buffer.
    // The distance between them is what locates a field in the recorded bytes.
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

// Reserves a Vector4f where SetColor writes a ColorRGBAf. The worker reads both as ColorRGBAf, so
// the two types must keep the same layout of four floats.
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

// Resolves the fog parameters in the stream and then keeps two things: a copy in m_FogParams and,
// while recording, where the block lies in the buffer. The mode is a plain number and is stored
// without a sheet lookup.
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
    // Copied after the resolve calls, because the block's fields have no values before them.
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
    // WriteRecord returns where the copy was placed, and the offset must be taken from that
    // address, not from the caller's fog. With a null result the context's position is left as it
    // was.
    const GfxFogParams* written = writer.WriteRecord(fog);
    if (m_RecordingDepth != 0 && written != nullptr)
        m_CurrentContext->fogPosition =
            int32_t(reinterpret_cast<const uint8_t*>(written) - static_cast<const uint8_t*>(writer.GetStream().GetBuffer()));
}

// Sets the mode in the client's copy to 0 and leaves its other fog values untouched.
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
    // The state is 1 while a scissor rectangle is set and 0 after DisableScissor, which leaves
    // m_ScissorRect unchanged.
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
    // Indices 0 to 7 are accepted. Others are dropped silently, before the shader parameters or
    // the stream are touched.
    if (light < 0 || light > 7)
        return;
    // Done on the client for both paths, ahead of the command, so the shader parameters do not
    // depend on the worker's progress.
    SetLightShaderParams(light, data);
    if (!m_Serialize)
        return QUARN_FORWARD(SetLight(light, data));
    GfxCommandWriter writer = GetWriter();
    writer.WriteCommand(kGfxCmd_SetLight);
    // The index comes before the record, and the worker reads them in that order.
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
    // Two loose floats, not a record: the worker takes the first as the bias and the second as the
    // slope bias.
    writer.WriteValue<float>(depthBias);
    writer.WriteValue<float>(slopeDepthBias);
}

// Gives a meaningful result on the direct path alone, where it returns the real device's answer,
// or 0 without a device. When serializing it does not wait for the worker and returns 0, so
// callers must not treat that as the previous flags.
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

