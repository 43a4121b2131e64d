/*
 * Provides the behaviour devices share: defaults for optional operations, cached state, buffer
 * lists, memory figures and the pointers through which callers find the current and the real
 * device. InitializeGfxDevice turns the API choice into a renderer and creation flags, obtains a
 * device from the factory or the client, and publishes it. Drawing helpers such as the DynamicVBO
 * and the chunk vertex buffers are made on first use through virtual calls into the back end. They
 * must be released from the back end's own destructor, because its overrides are out of reach once
 * the base destructor runs.
 */
#include "gfx/device/GfxDevice.h"
#include "core/device/ApplicationQueries.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/CommandLine.h"
#include "core/utility/GlobalCallbacks.h"
#include "core/utility/InitializeAndCleanup.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/RenderPlugins.h"
#include "gfx/device/TextureIdMap.h"
#include "gfx/gles/GfxDeviceGLES.h"
#include "gfx/metal/GfxDeviceMetal.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "render/mesh/SharedMeshData.h"
#include "render/textures/SharedTextureData.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// Null until SetGfxDevice runs, and null again when creation failed. The getters dereference it
// unchecked, so callers that may run without a device ask IsGfxDevice first.
GfxDevice* gGfxDevice = nullptr;
GfxDevice* gRealGfxDevice = nullptr;
ThreadID gRealGfxDeviceThread;
int gGfxThreadingMode = 0;
// Nothing in this system overrides the threading choice.
const int kGfxThreadingOverride = 0;
// Null means that CreateClientGfxDevice uses CreateRealGfxDevice.
RealGfxDeviceFactory gRealGfxDeviceFactory = nullptr;

// Texture and compute buffer ids are never reused within the process.
std::atomic<int32_t> gTextureIdCounter{10};
std::atomic<int32_t> gComputeBufferIdCounter{0};

LazyStaticObject<TextureIdMap> gTextureIdMap(kMemGfxDevice, "GfxDevice", "TextureIdMap", kLazyCreateOnFirstUse);

// Shared by the stages that have no program. Its id is -1, the default of ProgramRecord.
const GfxDevice::ProgramRecord kEmptyProgramRecord;

// Stands in when a device hands out no DynamicVBO: never gives a chunk.
class NullDynamicVBO : public DynamicVBO
{
public:
    // Clears whichever output pointers were passed, so a caller that looks at them instead of the
    // result also sees that there is nothing to write to.
    bool GetChunk(uint32_t, uint32_t, uint32_t, GfxPrimitiveType, void** outVertices, uint16_t** outIndices) override
    {
        if (outVertices != nullptr)
            *outVertices = nullptr;
        if (outIndices != nullptr)
            *outIndices = nullptr;
        return false;
    }
    void ReleaseChunk(uint32_t, uint32_t) override {}
    void DrawChunk(const ChannelAssigns&, VertexDeclaration*) override {}
};
// Static storage: it must never be stored in m_DynamicVBO, which DestroyDynamicVBO deletes.
NullDynamicVBO gNullDynamicVBO;

// Shared answer of the base Record setters. A device that sets m_IsRecording has to override them,
// since the versions here only report and drop the state.
void ReportRecordingNotSupported()
{
    ReportError(LogModeError, __LINE__, "GfxDevice does not support recording");
}
}  // namespace

// ---------------------------------------------------------------------------
// Construction and destruction

GfxDevice::GfxDevice()
    : m_Renderer(kGfxRendererNone)
    , m_TakesPreparedParameters(false)
    , m_UsesOpenGLClipSpace(false)
    , m_SecondClipFlag(false)
    , m_ActiveRenderTexture(nullptr)
    , m_RenderTargetWord(-1)
    , m_CustomIndexBuffer(nullptr)
    , m_ChunkVertexBuffers{nullptr, nullptr}
    , m_GlobalDepthBias(0.0f)
    , m_GlobalSlopeDepthBias(0.0f)
    , m_StencilRef(0)
    , m_InvertProjectionMatrix(false)
    , m_UserBackfaceMode(false)
    , m_ForceCullMode(-1)
    , m_DeviceIntParam(0)
    , m_ExtraIntParam(0)
    , m_DynamicVBO(nullptr)
{
    for (bool& flag : m_StateFlags)
        flag = false;
    // Pointing at a real record instead of null lets GetStageProgramRecord be read before a
    // program is bound.
    for (const ProgramRecord*& record : m_StagePrograms)
        record = &kEmptyProgramRecord;
    // Each sentinel must form a closed ring before the first registration, because InsertAfter
    // writes through position.m_Next without a null check.
    m_IndexBufferList = QuarnNew<GfxBufferListNode>(kMemGfxDevice);
    m_IndexBufferList->MakeSentinel();
    m_VertexBufferList = QuarnNew<GfxBufferListNode>(kMemGfxDevice);
    m_VertexBufferList->MakeSentinel();
    CreateGeometryData();
}

// Takes off the node after the sentinel until the sentinel points to itself again. The buffers are
// not deleted, only detached; their links become null, so their own destructors later find nothing
// to unlink.
static void UnlinkAll(GfxBufferListNode* sentinel)
{
    // Buffers still registered must not point at a freed sentinel.
    while (sentinel->GetNext() != sentinel)
        sentinel->GetNext()->RemoveFromList();
}

// Jobs are waited for first, so that none is still writing while the data below is torn down.
// DestroyDynamicVBO usually finds null here because the back end has already called it. The lists
// are emptied before their sentinels are deleted.
GfxDevice::~GfxDevice()
{
    WaitOnAllVertexWriteJobs();
    DestroyDynamicVBO();
    DestroyGeometryData();
    UnlinkAll(m_IndexBufferList);
    UnlinkAll(m_VertexBufferList);
    QuarnDelete(m_IndexBufferList, kMemGfxDevice);
    QuarnDelete(m_VertexBufferList, kMemGfxDevice);
}

// The destructor is virtual, so this explicit call starts with the most derived class. The memory
// goes back only afterwards, under the label it was allocated with, and nothing may touch the
// object once this returns.
void GfxDevice::DeleteDevice()
{
    this->~GfxDevice();
    FreeWithLabel(this, kMemGfxDevice);
}

// ---------------------------------------------------------------------------
// State objects, frame state and fixed-function state

void GfxDevice::InvalidateState()
{
    // Only these cached values return to their defaults. The stencil reference, the depth bias and
    // the built-in shader values are left as they are.
    m_UserBackfaceMode = false;
    m_ForceCullMode = -1;
    m_FogParams = GfxFogParams();
    ResetImmediateVertex();
}

// Both ends of a plugin event drop the cached state, so nothing cached before the event, or set
// during it, is relied on afterwards.
void GfxDevice::BeginPluginEvent() { InvalidateState(); }
void GfxDevice::EndPluginEvent() { InvalidateState(); }
int GfxDevice::GetDeviceLevel() const { return 0; }
void GfxDevice::SetDeviceIntParam(int value) { m_DeviceIntParam = value; }

void GfxDevice::SetInvertProjectionMatrix(bool invert)
{
    // The early return is required, because the code below toggles signs rather than setting them.
    // With element (1, 1) at 1.5, the first call with true gives -1.5; a second one without this
    // test would bring back 1.5 while the flag still said inverted.
    if (invert == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = invert;
    // Shaders can read the orientation from this x component, so it has to change together with
    // the matrix.
    m_BuiltinParamValues.GetWritableVectorParam(kShaderVecProjectionParams).x = invert ? -1.0f : 1.0f;
    Matrix4x4f& projection = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatProj);
    projection.Get(1, 1) = -projection.Get(1, 1);
    projection.Get(1, 3) = -projection.Get(1, 3);
}

void GfxDevice::BlendBarrier() {}

void GfxDevice::RecordSetBlendState(const DeviceBlendState*, const Lumaform::StateValue&, const Lumaform::PropertySheet*,
                                    const Lumaform::PropertySheet*)
{
    ReportRecordingNotSupported();
}

void GfxDevice::SetStencilReference(int stencilRef) { m_StencilRef = stencilRef; }

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    // Only the bit of value 4 matters here: a transformType of 5 inverts the front face, 3 does
    // not. The call is made in both cases, so an inversion left by the previous object is cleared.
    SetInvertFrontFace((transformType & 4u) != 0);
}

void GfxDevice::SetLODFade(float fade)
{
    // Rounds the fade down to sixteenths and caps it at 15, so the second component stays below 1.
    // A fade of 0.3 gives 4.8, then 4, then 0.25; a fade of 1.0 gives 16, capped to 15, then
    // 0.9375. The first component keeps the exact fade. There is no lower clamp, so callers pass
    // values from 0 upwards.
    float steps = std::floor(fade * 16.0f);
    if (steps > 15.0f)
        steps = 15.0f;
    m_BuiltinParamValues.SetVectorParam(kShaderVecLODFade, Vector4f(fade, steps / 16.0f, 0.0f, 0.0f));
}

void GfxDevice::SetScaleOffsetVector(const Vector4f& scaleOffset)
{
    // The same transform is stored twice, as a vector and as a matrix, and both must be updated
    // together. The scale goes on the diagonal and the offset in column 3: with (0.5, 0.5, 0.25,
    // 0) a coordinate u of 1 becomes 1 * 0.5 + 0.25 = 0.75.
    m_BuiltinParamValues.SetVectorParam(kShaderVecLightmapST, scaleOffset);
    Matrix4x4f& matrix = m_BuiltinParamValues.GetWritableMatrixParam(kShaderMatLightmapMatrix);
    matrix.SetIdentity();
    matrix.Get(0, 0) = scaleOffset.x;
    matrix.Get(1, 1) = scaleOffset.y;
    matrix.Get(0, 3) = scaleOffset.z;
    matrix.Get(1, 3) = scaleOffset.w;
}

void GfxDevice::SetStateFlags(bool, bool, int) {}

void GfxDevice::RecordSetMaterial(const Lumaform::StateVector&, const Lumaform::StateVector&, const Lumaform::StateVector&,
                                  const Lumaform::StateVector&, const Lumaform::StateValue&, const Lumaform::PropertySheet*,
                                  const Lumaform::PropertySheet*)
{
    ReportRecordingNotSupported();
}

void GfxDevice::SetMaterial(const GfxMaterialParams&) {}

void GfxDevice::RecordSetColor(const Lumaform::StateVector&, const Lumaform::PropertySheet*, const Lumaform::PropertySheet*)
{
    ReportRecordingNotSupported();
}

void GfxDevice::SetColor(const ColorRGBAf&) {}

void GfxDevice::RecordEnableFog(int, const Lumaform::StateVector&, const Lumaform::StateValue&, const Lumaform::StateValue&,
                                const Lumaform::StateValue&, const Lumaform::PropertySheet*, const Lumaform::PropertySheet*)
{
    ReportRecordingNotSupported();
}

void GfxDevice::EnableFog(const GfxFogParams&) {}
void GfxDevice::DisableFog() {}
void GfxDevice::SetTextureCombiners(TextureCombinersHandle, const Lumaform::PropertySheet*, const Lumaform::PropertySheet*) {}

GpuProgram* GfxDevice::CreateGpuProgram(const char* source, GpuProgramCreationOutput& output)
{
    return GpuProgram::CreateFromSource(source, output);
}

// Counterpart of CreateGpuProgram; null is accepted because delete ignores it. A back end that
// creates its programs in another way has to override both.
void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::CreateConstantBuffer(int, int) {}

// ---------------------------------------------------------------------------
// Buffers, drawing, batching and statistics

IndexBuffer* GfxDevice::CreateIndexBuffer() { return nullptr; }
// The buffer defaults do no work, and the create and begin-write operations answer null. Code that
// runs on any device therefore has to check those results before it writes or draws.
void GfxDevice::UpdateIndexBuffer(IndexBuffer*, int, int, size_t, const void*, uint32_t) {}
void* GfxDevice::BeginWriteIndices(IndexBuffer*, size_t, size_t) { return nullptr; }
void GfxDevice::EndWriteIndices(IndexBuffer*, size_t) {}
void GfxDevice::DeleteIndexBuffer(IndexBuffer*) {}
VertexBuffer* GfxDevice::CreateVertexBuffer() { return nullptr; }
void GfxDevice::UpdateVertexBuffer(VertexBuffer*, int, int, size_t, const void*, uint32_t) {}
void* GfxDevice::BeginWriteVertices(VertexBuffer*, size_t, size_t) { return nullptr; }
void GfxDevice::EndWriteVertices(VertexBuffer*, size_t) {}
void GfxDevice::DeleteVertexBuffer(VertexBuffer*) {}
VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsLayout&) { return nullptr; }
void GfxDevice::DrawBuffers(IndexBuffer*, const VertexStreamSource*, int, const DrawBuffersRange*, int, VertexDeclaration*,
                            const ChannelAssigns&)
{
}

void GfxDevice::AddBatchStats(int primitives, int vertices, int subMeshes)
{
    m_Stats.AddBatchStats(primitives, vertices, subMeshes);
}

void GfxDevice::AddStaticBatchStats(int primitives, int vertices, int subMeshes)
{
    m_Stats.AddStaticBatchStats(primitives, vertices, subMeshes);
}

void GfxDevice::IncrementSetPassCount()
{
    m_Stats.IncrementSetPassCount();
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    // Null is ignored, so callers can release without testing for it first.
    if (data != nullptr)
        data->Release(kMemVertexData);
}

void GfxDevice::ReleaseSharedTextureData(SharedTextureData* data)
{
    if (data != nullptr)
        data->Release(kMemTexture);
}

GPUSkinPoseBuffer* GfxDevice::CreateGPUSkinPoseBuffer() { return nullptr; }
void GfxDevice::DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) {}
void GfxDevice::UpdateSkinPoseBuffer(GPUSkinPoseBuffer*, const Matrix4x4f*, int) {}
void GfxDevice::SkinOnGPU(const VertexStreamSource&, VertexBuffer*, GPUSkinPoseBuffer*, VertexBuffer*, int, int, uint32_t, bool) {}

// ---------------------------------------------------------------------------
// Render targets and textures

void GfxDevice::ClearActiveSurfaceFlags() {}
void GfxDevice::ClearSurfaceFlags(RenderSurfaceHandle) {}
void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}
int32_t GfxDevice::GetRenderTextureMemory32() const
{
    // Saturates instead of wrapping: 5368709120 bytes (5 GB) is answered as 2147483647, and a
    // negative total as 0.
    return int32_t(std::clamp<int64_t>(m_RenderTextureMemory, 0, INT32_MAX));
}

void GfxDevice::SetTextureMemory(TextureID texture, int64_t bytes)
{
    if (!texture.IsValid())
        return;
    // The subscript creates an entry of 0 for a new texture, so the first upload adds its full
    // size. A later one adds only the difference: 4096 bytes followed by 1024 changes the total by
    // -3072. This keeps m_TextureMemory equal to the sum of the map's entries. The total must be
    // adjusted before the entry is overwritten.
    int64_t& entry = m_TextureBytes[texture.GetID()];
    m_TextureMemory += bytes - entry;
    entry = bytes;
}

void GfxDevice::ForgetTextureMemory(TextureID texture)
{
    // Uses find rather than the subscript, so an unknown id leaves no empty entry behind.
    // Forgetting the same texture twice subtracts its size only once.
    const auto it = m_TextureBytes.find(texture.GetID());
    if (it == m_TextureBytes.end())
        return;
    m_TextureMemory -= it->second;
    m_TextureBytes.erase(it);
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface() { return m_BackBufferColor; }
RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface() { return m_BackBufferDepth; }
void GfxDevice::SetBackBufferColorSurface(RenderSurfaceHandle surface) { m_BackBufferColor = surface; }
void GfxDevice::SetBackBufferDepthSurface(RenderSurfaceHandle surface) { m_BackBufferDepth = surface; }

bool GfxDevice::IsRenderTargetSizeSupported(int width, int height) const
{
    // The limit is inclusive, and both sides must keep within it.
    const int maxSize = GetGraphicsCaps().maxRenderTextureSize;
    return width <= maxSize && height <= maxSize;
}

TextureID GfxDevice::CreateTextureID()
{
    // fetch_add returns the value before the addition, so with the counter starting at 10 the
    // first id is 11 and the next 12. The atomic step gives threads that ask at the same time
    // different ids.
    return TextureID(gTextureIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1);
}

// Nothing to give back, since ids come from a counter that only moves forward.
void GfxDevice::FreeTextureID(TextureID) {}

void GfxDevice::RegisterNativeTexture(TextureID texture, intptr_t nativeTexture)
{
    // Registering an id again overwrites its value. When the map hands back no slot, the
    // registration is dropped without a report.
    if (uint64_t* value = GetTextureIdMap().InsertOrFind(texture.GetID()))
        *value = static_cast<uint64_t>(nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    GetTextureIdMap().Remove(texture.GetID());
}

void GfxDevice::GetTextureUploadInfo(int, int, int, int, int, int, int* outA, int* outB)
{
    // Either output may be null when the caller does not want it.
    if (outA != nullptr)
        *outA = 1;
    if (outB != nullptr)
        *outB = 1;
}

void GfxDevice::UploadTextureArray(TextureID, int, int, int, const uint8_t*, size_t, int) {}

// ---------------------------------------------------------------------------
// Frames, fences, immediate mode, read-back and statistics

void GfxDevice::PresentToDisplay(const void*) { PresentFrame(); }
void GfxDevice::SetDiscardsPixels(bool) {}
bool GfxDevice::HandleInvalidState() { return true; }
void GfxDevice::ResetDeviceResources() {}
// The three fence defaults belong together: every fence is 0 and waiting returns at once. A device
// that queues its work has to replace all of them.
uint32_t GfxDevice::InsertCPUFence() { return 0; }
uint32_t GfxDevice::GetNextCPUFence() { return 0; }
void GfxDevice::WaitOnCPUFence(uint32_t) {}
void GfxDevice::AcquireThreadOwnership() {}
void GfxDevice::ReleaseThreadOwnership() {}

void GfxDevice::AfterDrawCall() {}
void GfxDevice::SetExternalContext(void*) {}

void GfxDevice::ResetFrameStats() { m_Stats.ResetDrawStats(); }
// Begin and end read the same clock, so the two times can be compared.
void GfxDevice::BeginFrameStats() { m_Stats.BeginFrameStats(GetGfxStatsTime()); }
void GfxDevice::EndFrameStats() { m_Stats.EndFrameStats(GetGfxStatsTime()); }
// Lets a caller keep some draws out of the statistics: save, draw, then restore. There is a single
// saved copy, so a second save overwrites the first and the pairs cannot be nested.
void GfxDevice::SaveDrawStats() { m_SavedStats.CopyDrawStatsFrom(m_Stats); }
void GfxDevice::RestoreDrawStats() { m_Stats.CopyDrawStatsFrom(m_SavedStats); }
void GfxDevice::SynchronizeStats() {}

void GfxDevice::SetGlobalDepthBias(float depthBias, float slopeDepthBias)
{
    // Only stores the two values. A back end reads them when it applies its raster state.
    m_GlobalDepthBias = depthBias;
    m_GlobalSlopeDepthBias = slopeDepthBias;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}
void GfxDevice::SetRenderSurfaceName(RenderSurfaceHandle, const char*) {}
void GfxDevice::SetVertexBufferName(VertexBuffer*, const char*) {}
void GfxDevice::SetIndexBufferName(IndexBuffer*, const char*) {}
void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}
int GfxDevice::GetCurrentTargetWidth() const { return 0; }
int GfxDevice::GetCurrentTargetHeight() const { return 0; }
void GfxDevice::ReservedHookA() {}
void GfxDevice::ReservedHookB() {}

void GfxDevice::CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const
{
    // The matrix already suits OpenGL clip space, so it is returned unchanged and invertY has no
    // effect in that case.
    if (usesOpenGLClipSpace)
        return;
    if (invertY)
    {
        // Negating the whole of row 1 changes the sign of clip-space y for every point. The depth
        // step that follows replaces z with (z + w) / 2: a point at z = -w lands on 0 and one at z
        // = w stays at w. Row 3 is only read, so w is kept.
        for (int column = 0; column < 4; ++column)
            matrix.Get(1, column) = -matrix.Get(1, column);
    }
    // Depth range -1..1 becomes 0..1.
    for (int column = 0; column < 4; ++column)
        matrix.Get(2, column) = 0.5f * matrix.Get(2, column) + 0.5f * matrix.Get(3, column);
}

// ---------------------------------------------------------------------------
// Back-end access, plugins, compute and stereo

int GfxDevice::GetDefaultRTFormat() const { return 0; }
int GfxDevice::GetDefaultHDRRTFormat() const { return 2; }
void* GfxDevice::GetNativeGfxDevice() { return nullptr; }
void* GfxDevice::GetNativeTexturePointer(TextureID) { return nullptr; }

uint32_t GfxDevice::GetNativeTextureID(TextureID texture)
{
    // An unregistered texture gives 0, as does a registered value of 0. Only the low 32 bits are
    // returned, which suits integer texture names; a 64-bit pointer would be cut short.
    const uint64_t* value = GetTextureIdMap().Find(texture.GetID());
    return value != nullptr ? static_cast<uint32_t>(*value) : 0;
}

// The leading :: selects the free function. Without it the name would resolve to this method,
// which would call itself without end.
void GfxDevice::InsertPluginEvent(int eventID) { ::InsertPluginEvent(eventID); }

ComputeBufferID GfxDevice::CreateComputeBufferID()
{
    // The counter starts at 0, so the first id handed out is 1.
    return ComputeBufferID(gComputeBufferIdCounter.fetch_add(1, std::memory_order_seq_cst) + 1);
}

void GfxDevice::FreeComputeBufferID(ComputeBufferID) {}
void GfxDevice::SetComputeBufferData(ComputeBufferID, const void*, size_t) {}
// Like the other compute defaults, this leaves its output untouched: the destination keeps
// whatever the caller had in it.
void GfxDevice::GetComputeBufferData(ComputeBufferID, void*, size_t) {}
void GfxDevice::CopyComputeBufferCount(ComputeBufferID, ComputeBufferID, uint32_t) {}
void GfxDevice::SetRandomWriteTargetTexture(int, TextureID) {}
void GfxDevice::SetRandomWriteTargetBuffer(int, ComputeBufferID) {}
void GfxDevice::ClearRandomWriteTargets() {}
ComputeProgramHandle GfxDevice::CreateComputeProgram(const uint8_t*, size_t) { return ComputeProgramHandle(); }
void GfxDevice::DestroyComputeProgram(ComputeProgramHandle&) {}
void GfxDevice::ResolveComputeProgramResources(ComputeProgramHandle, ComputeKernelDescription&, ComputeConstantBufferList&,
                                               ComputeUniformList&, bool)
{
}
void GfxDevice::CreateComputeConstantBuffers(int, const uint32_t*, ConstantBufferHandle*) {}
void GfxDevice::DestroyComputeConstantBuffers(int, ConstantBufferHandle*) {}
void GfxDevice::CreateComputeBuffer(ComputeBufferID, size_t, size_t, uint32_t) {}
void GfxDevice::DestroyComputeBuffer(ComputeBufferID) {}
void GfxDevice::UpdateComputeConstantBuffers(ComputeProgramHandle, const ComputeUniform&, const void*, size_t) {}
void GfxDevice::UpdateComputeResources(int, const ConstantBufferHandle*, uint32_t, const ComputeConstantBufferData&) {}
void GfxDevice::BindComputeImages(const ComputeResourceBindings&) {}
void GfxDevice::ComputeReservedHook(ComputeProgramHandle) {}
void GfxDevice::DispatchComputeProgram(ComputeProgramHandle, int, int, int) {}
void GfxDevice::DrawNullGeometry(GfxPrimitiveType, int, int) {}
void GfxDevice::DrawNullGeometryIndirect(GfxPrimitiveType, ComputeBufferID, uint32_t) {}
void GfxDevice::SetStereoTarget(int) {}
// No stereo device interface is installed on this platform.
void GfxDevice::SetStereoParamA(int) {}
void GfxDevice::SetStereoParamB(int) {}
void GfxDevice::SetStereoParamC(int) {}
bool GfxDevice::IsThreadSafe() const { return true; }
uint32_t GfxDevice::GetFrameIndex() const { return 0; }
uint64_t GfxDevice::GetTotalVRAM() const { return 0; }
uint32_t GfxDevice::SetCameraFlags(uint32_t) { return 0; }

// ---------------------------------------------------------------------------
// Base operations

void GfxDevice::SetLightShaderParams(int index, const GfxVertexLight& light)
{
    // The index is added to the constants of light 0 below, so a value outside 0 to 7 would
    // overwrite unrelated built-in vectors.
    if (index < 0 || index >= 8)
        return;
    BuiltinShaderParamValues& values = m_BuiltinParamValues;
    // The light is transformed with the view matrix as it is at this moment, so the view has to be
    // set before the lights. After a view change the lights must be set again.
    const Matrix4x4f& view = values.GetMatrixParam(kShaderMatView);

    values.SetVectorParam(kShaderVecLightColor0 + index, light.color);

    const Vector3f position(light.position.x, light.position.y, light.position.z);
    if (light.type == kGfxLightDirectional)
    {
        // A direction takes only the rotation and scale of the view, not its translation. It is
        // stored negated, pointing towards the light, and w = 0 tells it apart from a position.
        const Vector3f direction = view.MultiplyVector3(position);
        values.SetVectorParam(kShaderVecLightPosition0 + index, Vector4f(-direction.x, -direction.y, -direction.z, 0.0f));
    }
    else
    {
        // The input w of 1 lets the view's translation apply. The output w is then forced to 1,
        // which marks the vector as a position.
        Vector4f viewPosition = view.MultiplyVector4(Vector4f(position.x, position.y, position.z, 1.0f));
        viewPosition.w = 1.0f;
        values.SetVectorParam(kShaderVecLightPosition0 + index, viewPosition);
    }

    // Squared so that it can be compared with a squared distance without a square root.
    const float rangeSquared = light.range * light.range;
    // An angle of 0 or less means the light is not a spot light.
    if (light.spotAngle > 0.0f)
    {
        const Vector3f spot = view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y, light.spotDirection.z));
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(-spot.x, -spot.y, -spot.z, 0.0f));
        // Converts the full cone angle from degrees to radians: 90 becomes about 1.571.
        const float angle = light.spotAngle / 360.0f * 2.0f * 3.14159265358979323846f;
        const float cosQuarter = std::cos(angle / 4.0f);
        const float cosHalf = std::cos(angle / 2.0f);
        // Scale for which (c - cosHalf) * falloff rises from 0 at the cone's edge to 1 at half
        // that angle off the axis. For a 90 degree cone, cosQuarter is cos 22.5 = 0.9239 and
        // cosHalf is cos 45 = 0.7071, giving 1 / 0.2168, about 4.61. For very small angles both
        // cosines can round to the same value, and the test then avoids a division by zero.
        const float falloff = cosQuarter == cosHalf ? 1.0f : 1.0f / (cosQuarter - cosHalf);
        values.SetVectorParam(kShaderVecLightAtten0 + index, Vector4f(cosHalf, falloff, light.quadAtten, rangeSquared));
    }
    else
    {
        // Values that switch the cone off: no cosine is below the -1 stored in x, so no direction
        // falls outside. They must be written each time, or a spot light previously set at this
        // index would leave its cone behind.
        values.SetVectorParam(kShaderVecSpotDirection0 + index, Vector4f(0.0f, 0.0f, 1.0f, 0.0f));
        values.SetVectorParam(kShaderVecLightAtten0 + index, Vector4f(-1.0f, 1.0f, light.quadAtten, rangeSquared));
    }
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        // A failed creation is not remembered. The member stays null, so the next call tries again
        // and reports again if that fails too.
        m_DynamicVBO = CreateDynamicVBO();
        if (m_DynamicVBO == nullptr)
        {
            ReportError(LogModeError, __LINE__, "GfxDevice could not create its DynamicVBO");
            // Callers always receive a usable reference. On this one GetChunk returns false, so
            // they only have to handle a refused chunk.
            return gNullDynamicVBO;
        }
    }
    return *m_DynamicVBO;
}

void GfxDevice::DestroyDynamicVBO()
{
    // Clearing the pointer makes a second call harmless and lets GetDynamicVBO create a new one
    // later. References obtained earlier are no longer valid.
    delete m_DynamicVBO;
    m_DynamicVBO = nullptr;
}

// The deletions below go through virtual operations whose base versions do nothing. Called from
// the base destructor, this would leave the buffers undeleted, which is why back ends call it from
// theirs.
void GfxDevice::DestroyImmediateModeData()
{
    // Jobs may still write into mapped scratch storage.
    WaitOnAllVertexWriteJobs();
    DestroyImmediateBuffers();
    if (m_CustomIndexBuffer != nullptr)
    {
        DeleteIndexBuffer(m_CustomIndexBuffer);
        m_CustomIndexBuffer = nullptr;
    }
    // Iterates by reference so that the null reaches the member itself, and GetChunkVertexBuffer
    // then creates the buffer afresh.
    for (VertexBuffer*& buffer : m_ChunkVertexBuffers)
    {
        if (buffer != nullptr)
        {
            DeleteVertexBuffer(buffer);
            buffer = nullptr;
        }
    }
}

// Every failure returns a source without a buffer, so callers check that field before they bind
// it.
VertexStreamSource GfxDevice::GetChunkVertexBuffer(int index, int vertexCount)
{
    static const uint8_t kPatterns[2][8] = {
        {0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
        {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00},
    };
    enum { kStride = 8 };
    VertexStreamSource source;
    if (index < 0 || index > 1)
        return source;
    VertexBuffer*& buffer = m_ChunkVertexBuffers[index];
    if (buffer == nullptr)
        buffer = CreateVertexBuffer();
    if (buffer == nullptr)
        return source;
    // The maximum is taken while the count is still signed, so a negative count becomes 2 instead
    // of a huge size_t.
    const size_t needed = static_cast<size_t>(std::max(vertexCount, 2));
    // Storage that is already large enough is reused without writing, since its contents do not
    // depend on the request.
    if (buffer->GetBufferSize() < kStride * needed)
    {
        // Doubling keeps refills rare. A request for 100 vertices needs 800 bytes and allocates
        // 128 vertices, 1024 bytes; a later one for 120 needs 960 and fits. A count of 0 gives 2
        // vertices, 16 bytes.
        size_t vertices = 1;
        while (vertices < needed)
            vertices *= 2;
        uint8_t* data = static_cast<uint8_t*>(QUARN_MALLOC(kMemTempAlloc, kStride * vertices));
        // The device buffer stays in its member although this call fails, so the next request can
        // fill it.
        if (data == nullptr)
            return source;
        for (size_t v = 0; v < vertices; ++v)
            memcpy(data + kStride * v, kPatterns[index], kStride);
        // The temporary data is freed on the next line, so a back end must have taken it over by
        // the time this returns. It must also record the new buffer size, or the size test above
        // would refill the buffer on every call.
        UpdateVertexBuffer(buffer, 0, 1, kStride * vertices, data, 0);
        QUARN_FREE(kMemTempAlloc, data);
    }
    source.buffer = buffer;
    source.stride = kStride;
    return source;
}

void GfxDevice::RegisterIndexBuffer(IndexBuffer* buffer)
{
    if (buffer == nullptr || static_cast<GfxBufferListNode*>(buffer) == m_IndexBufferList)
        return;
    // Inserting after the sentinel puts the buffer at the front. Registering a buffer twice only
    // moves it there and never links it twice.
    buffer->InsertAfter(*m_IndexBufferList);
}

void GfxDevice::RegisterVertexBuffer(VertexBuffer* buffer)
{
    if (buffer == nullptr || static_cast<GfxBufferListNode*>(buffer) == m_VertexBufferList)
        return;
    buffer->InsertAfter(*m_VertexBufferList);
}

void GfxDevice::UnregisterIndexBuffer(IndexBuffer* buffer)
{
    // Removal works through the node's own neighbours, so a buffer that was never registered, or
    // was already removed, is left alone.
    if (buffer != nullptr)
        buffer->RemoveFromList();
}

void GfxDevice::UnregisterVertexBuffer(VertexBuffer* buffer)
{
    if (buffer != nullptr)
        buffer->RemoveFromList();
}

// ---------------------------------------------------------------------------
// The threadable device

void GfxThreadableDevice::SetShadersMainThread(Lumaform::SubProgram* const[kShaderTypeCount], const Lumaform::PropertySheet*,
                                               const Lumaform::PropertySheet*)
{
    ReportError(LogModeError, __LINE__, "Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxThreadableDevice::OnWorkerThreadStarted() {}

// ---------------------------------------------------------------------------
// Device access

bool IsGfxDevice() { return gGfxDevice != nullptr; }
GfxDevice& GetGfxDevice() { return *gGfxDevice; }
GfxDevice& GetUncheckedGfxDevice() { return *gGfxDevice; }
void SetGfxDevice(GfxDevice* device) { gGfxDevice = device; }
// InitializeGfxDevice itself publishes only the current device, so without a separate real one
// this answers the same device as GetGfxDevice.
GfxDevice& GetRealGfxDevice() { return gRealGfxDevice != nullptr ? *gRealGfxDevice : *gGfxDevice; }
GfxDevice& GetUncheckedRealGfxDevice() { return GetRealGfxDevice(); }

void SetRealGfxDevice(GfxDevice* device)
{
    gRealGfxDevice = device;
    // The thread is recorded even when device is null. A device set up on behalf of another thread
    // needs SetRealGfxDeviceThread afterwards.
    gRealGfxDeviceThread = GetCurrentThreadID();
}

void SetRealGfxDeviceThread(ThreadID thread) { gRealGfxDeviceThread = thread; }
ThreadID GetRealGfxDeviceThread() { return gRealGfxDeviceThread; }

void DestroyRealGfxDevice()
{
    if (gRealGfxDevice == nullptr)
        return;
    GfxDevice* device = gRealGfxDevice;
    // Cleared before the deletion, so code running inside the destructor does not get the dying
    // device from GetRealGfxDevice. The current device pointer is not changed here.
    gRealGfxDevice = nullptr;
    device->DeleteDevice();
}

void SetGfxThreadingMode(int mode) { gGfxThreadingMode = mode; }
int GetGfxThreadingMode() { return gGfxThreadingMode; }

TextureIdMap& GetTextureIdMap()
{
    return *gTextureIdMap.GetOrCreate();
}

// ---------------------------------------------------------------------------
// Device creation

GfxDeviceRenderer GetRendererForRenderingAPIChoice(int renderingAPIChoice)
{
    switch (renderingAPIChoice)
    {
        case 2: return kGfxRendererOpenGLES20;
        case 3: return kGfxRendererOpenGLES3x;
        case 4: return kGfxRendererMetal;
        default: return kGfxRendererNull;
    }
}

bool ShouldUseThreadedGfxDevice(int threadingOverride, int processorCount, bool interactiveSession)
{
    // Override 1 wins over everything, even on a single processor. With override 0, four
    // processors in an interactive session give true and one processor gives false; override 2
    // always gives false.
    return threadingOverride == 1 || (processorCount > 1 && interactiveSession && threadingOverride != 2);
}

// The renderer's range is tested before the shift, because shifting a 32-bit value by 32 or more,
// or by a negative count, is undefined.
uint32_t GetGfxDeviceCreationFlags(GfxDeviceRenderer renderer, bool threaded, int threadingOverride)
{
    const uint32_t threadedFlag = threaded ? uint32_t(kGfxCreateThreaded) : 0u;
    // Renderers 0, 1, 2, 6, 12, 13, 14 and 18 create the real device directly
    // only without an override; all others (among them 4, 8, 11 and 16) always.
    const bool honoursOverride = renderer >= 0 && renderer < 32 && ((0x47047u >> renderer) & 1u) != 0;
    // Threaded with override 1, renderer 6 gets only the threaded bit, 1, and so goes through the
    // client. Renderer 16 in the same case gets 1 + 4 = 5 and is created directly. With override 0
    // both get 5.
    if (honoursOverride)
        return threadedFlag | (threadingOverride == 0 ? uint32_t(kGfxCreateRealDevice) : 0u);
    return threadedFlag | uint32_t(kGfxCreateRealDevice);
}

void SetRealGfxDeviceFactory(RealGfxDeviceFactory factory)
{
    gRealGfxDeviceFactory = factory;
}

GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool)
{
    switch (renderer)
    {
        case kGfxRendererOpenGLES20:
        case kGfxRendererOpenGLES3x:
        case kGfxRendererOpenGLCore:
            return CreateGfxDeviceGLES(5);
        case kGfxRendererMetal:
            return GfxDeviceMetal::Create();
        // The null renderer ends up here too, so InitializeGfxDevice returns false for it unless a
        // replacement factory supplies a device.
        default:
            return nullptr;
    }
}

GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, uint32_t flags)
{
    // The real-device bit takes precedence: with flags of 5 the threaded bit has no effect. The
    // factory is looked up at each creation, so a replacement must be installed before
    // InitializeGfxDevice is called.
    if ((flags & kGfxCreateRealDevice) != 0)
    {
        RealGfxDeviceFactory factory = gRealGfxDeviceFactory != nullptr ? gRealGfxDeviceFactory : &CreateRealGfxDevice;
        return factory(renderer, false);
    }
    return CreateGfxDeviceClient(renderer, flags);
}

RealGfxDeviceFactory GetRealGfxDeviceFactory()
{
    return gRealGfxDeviceFactory;
}

bool InitializeGfxDevice(int renderingAPIChoice)
{
    // These callbacks run before the new device is published, so they cannot rely on GetGfxDevice
    // returning it.
    GlobalCallbacks::Get().beforeGfxDeviceCreation.Invoke();

    const int threadingOverride = kGfxThreadingOverride;
    const bool threaded = ShouldUseThreadedGfxDevice(threadingOverride, GetProcessorCount(), IsInteractiveSession());
    const GfxDeviceRenderer renderer = GetRendererForRenderingAPIChoice(renderingAPIChoice);
    const uint32_t flags = GetGfxDeviceCreationFlags(renderer, threaded, threadingOverride);

    GfxDevice* device = CreateClientGfxDevice(renderer, flags);
    // A null result is published as well, which makes IsGfxDevice answer false after a failed
    // creation.
    SetGfxDevice(device);
    AdjustGraphicsCaps(GetGraphicsCaps());
    // The result is ignored; the call makes the map now, on this thread, instead of at the first
    // texture registration.
    GetTextureIdMap();
    return device != nullptr;
}

DynamicVBO* CreateWarmupTriangle()
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    if (device.GetRenderer() == kGfxRendererNull)
        return nullptr;
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (!vbo.GetChunk(60, 3, 0, kPrimitiveTriangleStrip, &vertices, &indices) || vertices == nullptr)
        return nullptr;
    // Clears the 180 bytes of the chunk, whose contents are otherwise undefined. With all three
    // vertices identical, the triangle has no area.
    memset(vertices, 0, 3 * 60);
    vbo.ReleaseChunk(3, 0);
    // The device keeps ownership: callers must not delete the result, and it is valid only until
    // DestroyDynamicVBO.
    return &vbo;
}

// Counts whole primitives only, because integer division drops an unfinished one: 7 vertices make
// 2 triangles. In a strip each vertex after the first two adds a triangle, so 5 give 3; the tests
// keep short strips at 0 instead of going negative.
int GetPrimitiveCount(int count, GfxPrimitiveType topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return count / 3;
        case kPrimitiveTriangleStrip: return count > 2 ? count - 2 : 0;
        case kPrimitiveQuads: return count / 4;
        case kPrimitiveLines: return count / 2;
        case kPrimitiveLineStrip: return count > 1 ? count - 1 : 0;
        case kPrimitivePoints: return count;
    }
    // Reached only for a value outside the listed topologies.
    return 0;
}
