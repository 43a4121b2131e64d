/*
 * Lets calling code drive a graphics device that may belong to another thread. Two flags steer a
 * call: with m_Serialize set, commands are usually written through GetWriter into the stream of
 * m_CurrentContext, otherwise the call goes to m_RealDevice if there is one; m_Threaded tells
 * whether a worker thread runs the stream. The inline getters answer from mirrored members, so
 * reading that state needs no round trip to the worker. m_Contexts[0] holds the live stream, which
 * synchronous commands use even while a recording is open. A client is constructed first and then
 * brought up with Startup.
 */
#pragma once
#include "gfx/device/GfxDevice.h"
#include "gfx/device/LabelledAllocator.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/ThreadedDisplayList.h"
#include "gfx/threaded/ThreadedResources.h"
#include <array>
#include <cstdint>

// Pointers to the worker are enough for this header, so it is only declared here; code that calls
// into the worker needs its full definition.
class GfxDeviceWorker;

// Creation flags of the device client beyond those of GfxCreateDeviceFlags.
constexpr uint32_t kGfxCreateRealDeviceOption = 1u << 1;   // passed on to the real device's creation
constexpr uint32_t kGfxCreateNoWorker = 1u << 3;           // neither worker nor real device
constexpr uint32_t kGfxCreateWorkerNotStarted = 1u << 4;   // threaded, but the worker thread is not started

// The threaded front end of the graphics device. It is used like a real
// device; for every operation it either forwards the call to the real device,
// writes it as a command into the graphics command stream for the worker
// thread, or answers from state it mirrors. Between BeginRecording and
// EndRecording it writes commands into a side buffer that becomes a
// ThreadedDisplayList.
//
// Configurations: threaded (the worker thread owns the real device and the
// client writes commands), non-threaded with a worker (calls go straight to
// the real device; only recordings go through the stream), and without worker
// or real device, where whatever would reach them does nothing, waits return
// at once, the frame index stays 0 and calling a display list does nothing.
class GfxDeviceClient : public GfxDevice
{
public:
    // Takes only the two mode switches. The renderer and the creation flags arrive with Startup,
    // whose bool result can report a failed creation, which a constructor has no return value for.
    GfxDeviceClient(bool threaded, bool noWorker);
    ~GfxDeviceClient() override;

    // --- Mirrored state and forwarded or written operations ---
    void InvalidateState() override;
    void SetDeviceIntParam(int value) override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    // The four state creators hand out pointers that stand for the client's own state objects,
    // held in the maps below and keyed by description. Pass them back to this client's setters,
    // not straight to the real device.
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    // The Record variants (blend state, material, colour, fog) take state values together with the
    // property sheets they may refer to, while the plain setters take finished numbers. That keeps
    // a recorded command able to depend on properties when its list is called.
    void RecordSetBlendState(const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                             const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilReference(int stencilRef) override;
    void SetWireframe(bool wire) override;
    // Answers from the mirror, so it reports what was last set through this client, even if the
    // worker has not yet run the matching command.
    bool GetWireframe() const override { return m_Wireframe; }
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    // The matrix getters with a body here return a reference to the mirror itself, not a copy. A
    // caller that needs the old matrix after the next change, for example to restore it, must copy
    // it first.
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_DeviceProjection; }
    void SetLODFade(float fade) override;
    void SetScaleOffsetVector(const Vector4f& scaleOffset) override;
    void SetInvertFrontFace(bool invert) override;
    void SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial) override;
    void RecordSetMaterial(const Lumaform::StateVector& ambient, const Lumaform::StateVector& diffuse,
                           const Lumaform::StateVector& specular, const Lumaform::StateVector& emission,
                           const Lumaform::StateValue& shininess, const Lumaform::PropertySheet* materialSheet,
                           const Lumaform::PropertySheet* globalSheet) override;
    void SetMaterial(const GfxMaterialParams& material) override;
    void RecordSetColor(const Lumaform::StateVector& color, const Lumaform::PropertySheet* materialSheet,
                        const Lumaform::PropertySheet* globalSheet) override;
    void SetColor(const ColorRGBAf& color) override;
    void RecordEnableFog(int fogMode, const Lumaform::StateVector& color, const Lumaform::StateValue& start,
                         const Lumaform::StateValue& end, const Lumaform::StateValue& density,
                         const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // Only the value 1 counts as enabled. The state is an integer, so 0 and any other value read
    // as not enabled.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    TextureCombinersHandle CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                  const Lumaform::PropertySheet* sheet, bool hasVertexColorOrLighting,
                                                  bool hasSeparateSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                             const Lumaform::PropertySheet* globalSheet) override;
    void SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel, bool hasMipMaps,
                          int colorSpace) override;
    void ApplyShaderProperties(const MaterialPropertyBlock& properties) override;
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output) override;
    void SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                              const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumaform::SubProgram* subProgram) override;
    void DisableLights(int firstLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const ColorRGBAf& ambient) override;

    // --- Buffers and draws ---
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    // Each begin needs its matching end before the next begin on the same buffer, because the
    // proxy has room for one staging block. The returned pointer is null for a null buffer, and it
    // must not be used after the end call, which frees the staging while serialising.
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten) override;
    // A null buffer is ignored. After this call the caller must treat the proxy as gone: it is
    // freed here at once, or later by the worker when commands are serialised.
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    // The declaration comes from m_DeclarationCache, so the caller does not free it. Its real
    // counterpart may still be pending on the worker when the pointer is returned, which is
    // harmless for use in later commands because the stream keeps their order.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    // Rejects the whole draw with an error when streamCount is negative or above
    // kGfxMaxDrawStreams, or when rangeCount is negative; no part of such a draw reaches the
    // device.
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;

    // --- Render targets and textures ---
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth, int dimension,
                                                 int colorFormat, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t createFlags) override;
    // The handle is taken by reference, so the call can change the caller's own handle. Further
    // copies of the handle held elsewhere cannot be updated and must be dropped by their holders.
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    void ClearActiveSurfaceFlags() override;
    void ClearSurfaceFlags(RenderSurfaceHandle surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override { return m_ActiveDepth; }
    int GetActiveRenderTargetCount() const override { return m_ActiveColorCount; }
    void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int c) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    int GetCurrentTargetWidth() const override { return m_CurrentTargetWidth; }
    int GetCurrentTargetHeight() const override { return m_CurrentTargetHeight; }
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                         int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                         int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;

    // --- Frames, fences, ownership, immediate mode, statistics ---
    bool IsDeviceReady() const override;
    void BeginFrame() override;
    void EndFrame() override;
    // Presenting a frame is the display variant without a description, so both entry points share
    // one path and a change to presenting belongs in PresentToDisplay.
    void PresentFrame() override { PresentToDisplay(nullptr); }
    void PresentToDisplay(const void* presentDescription) override;
    bool IsValidState() override;
    void FinishRendering() override;
    // The number returned here is what a caller keeps and later gives to WaitOnCPUFence. Where
    // there is no worker to wait for, the wait returns at once.
    uint32_t InsertCPUFence() override;
    uint32_t GetNextCPUFence() override;
    void WaitOnCPUFence(uint32_t fence) override;
    // Acquire and release belong together in pairs. The balance is kept as a number in
    // m_OwnershipCount, so a missing release leaves it raised for the calls that follow.
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels) override;
    void ImmediateEnd() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    void EndFrameStats() override;
    void SaveDrawStats() override;
    void RestoreDrawStats() override;
    void SynchronizeStats() override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;
    void RecreateAfterContextLoss() override;
    // Reads the client's own counter, so it needs no answer from the worker.
    uint32_t GetFrameIndex() const override { return m_FrameIndex; }
    uint32_t SetCameraFlags(uint32_t flags) override;
    DynamicVBO* CreateDynamicVBO() override;

    // --- Buffers, batching, skinning and vertex-write jobs (threaded flag) ---
    void ScheduleVertexWriteJobs(VertexWriteJobFunction function, const VertexWriteJobRecord* jobs, int jobCount) override;
    void WaitOnVertexWriteJob(uint32_t jobHandle) override;
    void WaitOnAllVertexWriteJobs() override;
    void AddBatchStats(int primitives, int vertices, int subMeshes) override;
    void BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t availableChannels, int stride,
                              VertexDeclaration* declaration, int maxVertices, int maxIndices, GfxPrimitiveType topology) override;
    void DynamicBatchMesh(const Matrix4x4f& matrix, const SharedMeshData& vertexData, int firstVertex, int vertexCount,
                          const uint16_t* indices, int indexCount, uint32_t transformType) override;
    void EndDynamicBatching(uint32_t transformType) override;
    void DynamicBatchSprites(const SpriteRenderData* const* sprites, int spriteCount, const uint32_t* values, int valueCount) override;
    void DynamicBatchMeshIndexed(const Matrix4x4f& matrix, const void* vertices, int vertexCount, const uint16_t* indices,
                                 int indexCount, uint32_t color) override;
    void AddStaticBatchStats(int primitives, int vertices, int subMeshes) override;
    void IncrementSetPassCount() override;
    void ReleaseSharedMeshData(SharedMeshData* data) override;
    void ReleaseSharedTextureData(SharedTextureData* data) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override;
    void CreateConstantBuffer(int name, int size) override;
    // The real device destroys the program, with the device handed to the
    // calling thread when threaded (so every command naming it has run).
    void DestroyGpuProgram(GpuProgram* program) override;

    // --- Textures and surfaces beyond the common ones ---
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void GetTextureUploadInfo(int width, int height, int depth, int format, int mipCount, int flags, int* outA,
                              int* outB) override;
    void UploadTextureArray(TextureID texture, int width, int height, int depth, const uint8_t* data, size_t dataSize,
                            int format) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;

    // --- Device loss, native objects, plugins, stereo ---
    bool HandleInvalidState() override;
    void ResetDeviceResources() override;
    void* GetNativeGfxDevice() override;
    void* GetNativeTexturePointer(TextureID texture) override;
    uint32_t GetNativeTextureID(TextureID texture) override;
    void InsertPluginEvent(int eventID) override;
    void SetExternalContext(void* context) override;
    void SetStereoTarget(int target) override;
    void SetStereoParamA(int value) override;
    void SetStereoParamB(int value) override;
    void SetStereoParamC(int value) override;

    // --- Compute ---
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                const ComputeConstantBufferData& data) override;
    void BindComputeImages(const ComputeResourceBindings& bindings) override;
    void ComputeReservedHook(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset) override;

    // --- Recording ---
    // Commands go into the recording buffer until EndRecording. Recordings do
    // not nest.
    bool BeginRecording();
    // Ends the recording, runs the new list once with the properties and
    // stores it; false and null when the recording holds a command that cannot
    // be replayed later.
    bool EndRecording(GfxDisplayList** outList, const Lumaform::PropertySheet* properties);

    // Mirror updates after a display-list call.
    void ClearFogMirror() { m_FogParams.mode = 0; }
    // Changes the mirror only and sends nothing to a device, because the display list has already
    // set the fog there. The whole parameter block is replaced here, whereas ClearFogMirror resets
    // just the mode and leaves the remaining fields of the inherited m_FogParams at their last
    // values; read the mode before trusting the others.
    void SetFogMirror(const GfxFogParams& fog) { m_FogParams = fog; }
    // An array parameter is passed as a plain pointer, so the compiler does not check its length:
    // the caller must supply kShaderTypeCount entries, one for each shader stage.
    void SetActiveStageFlags(const bool active[kShaderTypeCount]);

    // What the display lists and the dynamic VBO need.
    bool IsSerializing() const { return m_Serialize; }
    // Not the same question as IsSerializing: a client without a worker thread still serialises
    // while a recording is open, and then IsThreaded is false while IsSerializing is true.
    bool IsThreaded() const { return m_Threaded; }
    // Builds a fresh writer on whichever context is current at this moment, along with whether a
    // recording is open. Do not keep a writer across BeginRecording or EndRecording: it would go
    // on writing to the earlier stream with the earlier recording setting.
    GfxCommandWriter GetWriter() { return GfxCommandWriter(*m_CurrentContext->stream, m_RecordingDepth != 0); }
    // May be null, namely in the configuration without a worker.
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    // May be null as well. On a threaded client the worker thread owns this device, so another
    // thread may call it directly only while ownership has been handed over.
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    // Follows the recording state: the context returned during a recording is the side one, so a
    // reference kept past EndRecording no longer names the current context.
    DisplayListContext& GetCurrentContext() { return *m_CurrentContext; }
    // Bypasses m_CurrentContext on purpose of order: context 0 is the live stream whether or not a
    // recording is open, so commands written here do not land in a display list.
    StreamRingBuffer& GetLiveStream() { return *m_Contexts[0].stream; }

    // Restore-state bookkeeping of bound surfaces (on by default).
    void SetSurfaceTracking(bool on) { m_SurfaceTracking = on; }

    // Creation steps after construction (used by CreateClientGfxDevice).
    bool Startup(GfxDeviceRenderer renderer, uint32_t flags);

private:
    // Marks the current context, so a command that cannot be replayed spoils the recording it was
    // written into. EndRecording then has the mark to refuse the list with false and null.
    void MarkNotReusable() { m_CurrentContext->notReusable = true; }
    // Submits the stream of the current context, which is the side buffer during a recording and
    // the live stream otherwise.
    void Submit() { m_CurrentContext->stream->WriteSubmitData(); }
    // True if either flag is set, in contrast to SyncThroughWorker, which needs both. During a
    // recording on a client without a worker thread, m_Threaded is false and m_Serialize is true:
    // this returns true and SyncThroughWorker returns false.
    bool IsThreadedOrSerializing() const { return m_Threaded || m_Serialize; }
    // The two bools choose whether the bound colour surfaces, the bound depth surface or both take
    // the new state. DrawBuffers passes true for both, since a draw may write to either.
    void SetBoundRestoreState(int32_t state, bool color, bool depth);
    // Writes a command of one 32-bit value (when serialising), else nothing.
    void WriteCommandValue(GfxCommand command, int32_t value);
    // The writer of a synchronous command: the live stream, also while a
    // recording is open (a reply cannot wait for a list that has not been
    // called yet).
    GfxCommandWriter SyncWriter() { return GfxCommandWriter(GetLiveStream(), false); }
    // Whether a synchronous call goes to the worker: serialising and threaded.
    // A recording on a client without worker thread runs it on the real device.
    bool SyncThroughWorker() const { return m_Serialize && m_Threaded; }

    // Null without a worker, so it needs a test before use.
    GfxDeviceWorker* m_Worker;
    // Null when there is no real device. The draw and buffer code tests it, directly or through
    // the forwarding macro, before it makes a call.
    GfxDevice* m_RealDevice;
    // Tells whether a worker thread consumes the stream. Code that needs a reply must look at this
    // flag too, because serialising alone does not mean that another thread will answer.
    bool m_Threaded;
    // The main switch between writing a command and calling the real device. It holds on a
    // threaded client, and on others while a recording is open.
    bool m_Serialize;
    // Non-zero while a recording is open. As recordings do not nest, 0 and 1 are the values to
    // expect, and GetWriter only tests for non-zero.
    int32_t m_RecordingDepth;
    // Index 0 is the live stream, which leaves the other entry for the recording buffer. Two are
    // enough because recordings do not nest.
    DisplayListContext m_Contexts[2];
    // Points into m_Contexts of this same object, so a client must not be copied member by member:
    // the copy would write into the streams of the original.
    DisplayListContext* m_CurrentContext;

    // Orders descriptions by their raw bytes so they can serve as map keys. The order has no
    // numeric meaning: on a little-endian machine a first 32-bit field of 256 (bytes 00 01 00 00)
    // sorts before 1 (bytes 01 00 00 00). Padding counts as well, so descriptions must be zeroed
    // before they are filled, or equal states get separate entries. For the same reason 0.0 and
    // -0.0 are different keys.
    template<class Description>
    struct RawLess
    {
        // Two keys are the same entry exactly when memcmp gives 0, since then neither sorts before
        // the other.
        bool operator()(const Description& a, const Description& b) const { return memcmp(&a, &b, sizeof(Description)) < 0; }
    };
    // One map for each kind of state, from the description to the client's object for it.
    // Byte-identical descriptions find the same entry, so the pointers can be compared to see
    // whether two states are equal.
    LabelledMap<GfxBlendState, ThreadedBlendState*, RawLess<GfxBlendState>> m_BlendStates;
    LabelledMap<GfxDepthState, ThreadedDepthState*, RawLess<GfxDepthState>> m_DepthStates;
    LabelledMap<GfxStencilState, ThreadedStencilState*, RawLess<GfxStencilState>> m_StencilStates;
    LabelledMap<GfxRasterState, ThreadedRasterState*, RawLess<GfxRasterState>> m_RasterStates;

    // Mutable together with m_MatrixDirty, so that the const getter GetWorldViewMatrix can bring
    // the product up to date when it is asked for. Such a getter writes to the object, so const
    // does not make it fit for calls from several threads at once.
    mutable Matrix4x4f m_WorldView;
    Matrix4x4f m_World;
    Matrix4x4f m_View;
    Matrix4x4f m_Projection;
    // Kept apart from m_Projection because the two have separate getters and need not be equal;
    // code that compares or restores a projection must stay with one of them.
    Matrix4x4f m_DeviceProjection;
    Matrix4x4f m_ViewProjection;
    // Must be updated whenever a matrix that a derived one depends on changes, or a getter would
    // return a stale product.
    mutable uint32_t m_MatrixDirty;

    RectInt m_Viewport;
    RectInt m_ScissorRect;
    // An integer and not a bool; IsScissorEnabled accepts 1 alone as on.
    int32_t m_ScissorState;

    // Holds handles for up to kMaxSupportedRenderTargets colour targets. m_ActiveColorCount tells
    // how many are in use, so the array must be read together with that count.
    RenderSurfaceHandle m_ActiveColor[kMaxSupportedRenderTargets];
    RenderSurfaceHandle m_ActiveDepth;
    int32_t m_ActiveColorCount;
    // Size of the target bound now, mirrored so that the getters need not ask the surface or the
    // worker. It is kept apart from the back buffer size below, as a bound texture may have other
    // dimensions.
    int32_t m_CurrentTargetWidth;
    int32_t m_CurrentTargetHeight;
    int32_t m_BackBufferWidth;
    int32_t m_BackBufferHeight;

    // A count and not a flag, so that it can show whether acquires and releases balance.
    int32_t m_OwnershipCount;
    uint32_t m_CPUFence;
    // Stays 0 on a client without worker or real device, so code must not wait for it to advance
    // there.
    uint32_t m_FrameIndex;
    uint32_t m_PresentCount;
    bool m_PresentPending;
    bool m_SRGBWrite;
    bool m_Wireframe;
    // Read by DrawBuffers before it marks the bound surfaces as drawn; when false, a draw leaves
    // their restore state as it was.
    bool m_SurfaceTracking;

    // Held by value, so it ends with the client. GetVertexDeclaration sets the created mark on its
    // records, which limits creation on the real side to one request for each record.
    ThreadedVertexDeclarationCache m_DeclarationCache;
};

// Makes the device client (threaded or not) over the real device of the
// renderer; null when the real device cannot be created.
GfxDevice* CreateGfxDeviceClient(GfxDeviceRenderer renderer, uint32_t flags);
// The real device through the factory tests install, else CreateRealGfxDevice.
GfxDevice* CreateRealGfxDeviceWithFactory(GfxDeviceRenderer renderer, bool option);
// The factory installed with SetRealGfxDeviceFactory (null: none).
RealGfxDeviceFactory GetRealGfxDeviceFactory();
