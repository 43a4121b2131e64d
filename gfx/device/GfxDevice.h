#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "core/threads/ThreadID.h"
#include "gfx/device/BuiltinShaderParams.h"
#include "gfx/device/GfxBuffer.h"
#include "gfx/device/GfxDeviceStats.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include "render/shaders/TexEnv.h"
#include <cstddef>
#include <cstdint>

class ChannelAssigns;
class DynamicVBO;
class GpuProgram;
class GpuProgramParameters;
class GPUSkinPoseBuffer;
class HandleTable;
class ImageReference;
class RenderTexture;
class MaterialPropertyBlock;
class SharedMeshData;
class SharedTextureData;
class TextureIdMap;
class VertexDeclaration;
struct GpuProgramCreationOutput;
struct ParsedTextureStage;
struct SpriteRenderData;
struct ImmediateModeData;
struct VertexWriteJobTable;
// Argument records of the compute slots, defined by the back ends that run them.
struct ComputeKernelDescription;
struct ComputeConstantBufferList;
struct ComputeUniformList;
struct ComputeUniform;
struct ComputeConstantBufferData;
struct ComputeResourceBindings;

namespace Lumaform
{
class PropertySheet;
class SubProgram;
struct StateValue;
struct StateVector;
}

// The one graphics device through which the engine renders. Every caller
// reaches it through GetGfxDevice and calls its virtual operations. The order
// of the operations is fixed: the graphics command stream numbers its
// commands by it, and every device implements the same order. The base class
// holds the state every device shares: the built-in shader values, state
// caches, statistics, back-buffer surfaces and the lists of live buffers.
//
// Misuse is reported through the error report and then nothing is done.
class GfxDevice
{
public:
    GfxDevice();
    // Back ends call DestroyDynamicVBO and DestroyImmediateModeData from their
    // own destructors.
    virtual ~GfxDevice();

    // Runs the destructor, then frees the object under the graphics-device
    // label (devices are allocated under it).
    void DeleteDevice();

    // --- State objects, frame state and fixed-function state ---
    virtual void InvalidateState();
    virtual void BeginPluginEvent();
    virtual void EndPluginEvent();
    virtual int GetDeviceLevel() const;
    virtual void SetDeviceIntParam(int value);
    virtual void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool invert);
    virtual void BlendBarrier();
    virtual const DeviceBlendState* CreateBlendState(const GfxBlendState& state) = 0;
    virtual const DeviceDepthState* CreateDepthState(const GfxDepthState& state) = 0;
    virtual const DeviceStencilState* CreateStencilState(const GfxStencilState& state) = 0;
    virtual const DeviceRasterState* CreateRasterState(const GfxRasterState& state) = 0;
    virtual void RecordSetBlendState(const DeviceBlendState* state, const Lumaform::StateValue& alphaRef,
                                     const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet);
    virtual void SetBlendState(const DeviceBlendState* state, float alphaRef) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetStencilReference(int stencilRef);
    virtual void SetWireframe(bool wire) = 0;
    virtual bool GetWireframe() const = 0;
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetForceCullMode(int cullMode) = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetViewMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual const Matrix4x4f& GetWorldViewMatrix() const = 0;
    virtual const Matrix4x4f& GetWorldMatrix() const = 0;
    virtual const Matrix4x4f& GetViewMatrix() const = 0;
    virtual const Matrix4x4f& GetProjectionMatrix() const = 0;
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const = 0;
    virtual void SetLODFade(float fade);
    virtual void SetScaleOffsetVector(const Vector4f& scaleOffset);
    virtual void SetInvertFrontFace(bool invert) = 0;
    virtual void SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial);
    virtual void RecordSetMaterial(const Lumaform::StateVector& ambient, const Lumaform::StateVector& diffuse,
                                   const Lumaform::StateVector& specular, const Lumaform::StateVector& emission,
                                   const Lumaform::StateValue& shininess, const Lumaform::PropertySheet* materialSheet,
                                   const Lumaform::PropertySheet* globalSheet);
    virtual void SetMaterial(const GfxMaterialParams& material);
    virtual void RecordSetColor(const Lumaform::StateVector& color, const Lumaform::PropertySheet* materialSheet,
                                const Lumaform::PropertySheet* globalSheet);
    virtual void SetColor(const ColorRGBAf& color);
    virtual void RecordEnableFog(int fogMode, const Lumaform::StateVector& color, const Lumaform::StateValue& start,
                                 const Lumaform::StateValue& end, const Lumaform::StateValue& density,
                                 const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet);
    virtual void EnableFog(const GfxFogParams& fog);
    virtual void DisableFog();
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;
    virtual TextureCombinersHandle CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                          const Lumaform::PropertySheet* sheet, bool hasVertexColorOrLighting,
                                                          bool hasSeparateSpecular) = 0;
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                                     const Lumaform::PropertySheet* globalSheet);
    virtual void SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) = 0;
    virtual void SetTextureParams(TextureID texture, int dimension, int filterMode, int wrapMode, int anisoLevel,
                                  bool hasMipMaps, int colorSpace) = 0;
    virtual void ApplyShaderProperties(const MaterialPropertyBlock& properties) = 0;
    virtual GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output);
    virtual void SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                                      const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet) = 0;
    virtual bool IsShaderActive(ShaderType stage) const = 0;
    virtual void DestroySubProgram(Lumaform::SubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void CreateConstantBuffer(int name, int size);
    virtual void DisableLights(int firstLight) = 0;
    virtual void SetLight(int light, const GfxVertexLight& data) = 0;
    virtual void SetAmbient(const ColorRGBAf& ambient) = 0;

    // --- Buffers, drawing, batching and statistics ---
    virtual IndexBuffer* CreateIndexBuffer();
    virtual void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags);
    virtual void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size);
    virtual void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten);
    virtual void DeleteIndexBuffer(IndexBuffer* buffer);
    virtual VertexBuffer* CreateVertexBuffer();
    virtual void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags);
    virtual void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size);
    virtual void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten);
    virtual void DeleteVertexBuffer(VertexBuffer* buffer);
    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout);
    virtual void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                             const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                             const ChannelAssigns& channels);
    virtual void DrawCustomIndexed(const uint16_t* indices, int indexCount, const VertexStreamSource* streams, int streamCount,
                                   int firstVertex, int vertexCount, VertexDeclaration* declaration, const ChannelAssigns& channels);
    virtual void ScheduleVertexWriteJobs(VertexWriteJobFunction function, const VertexWriteJobRecord* jobs, int jobCount);
    virtual void WaitOnVertexWriteJob(uint32_t jobHandle);
    virtual void WaitOnAllVertexWriteJobs();
    virtual void AddBatchStats(int primitives, int vertices, int subMeshes);
    virtual void BeginDynamicBatching(const ChannelAssigns& shaderChannels, uint32_t availableChannels, int stride,
                                      VertexDeclaration* declaration, int maxVertices, int maxIndices, GfxPrimitiveType topology);
    virtual void DynamicBatchMesh(const Matrix4x4f& matrix, const SharedMeshData& vertexData, int firstVertex, int vertexCount,
                                  const uint16_t* indices, int indexCount, uint32_t transformType);
    virtual void EndDynamicBatching(uint32_t transformType);
    virtual void DynamicBatchSprites(const SpriteRenderData* const* sprites, int spriteCount, const uint32_t* values, int valueCount);
    virtual void DynamicBatchMeshIndexed(const Matrix4x4f& matrix, const void* vertices, int vertexCount,
                                         const uint16_t* indices, int indexCount, uint32_t color);
    virtual void AddStaticBatchStats(int primitives, int vertices, int subMeshes);
    virtual void IncrementSetPassCount();
    virtual void ReleaseSharedMeshData(SharedMeshData* data);
    virtual void ReleaseSharedTextureData(SharedTextureData* data);
    virtual GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer();
    virtual void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer);
    virtual void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount);
    virtual void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poses,
                           VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush);

    // --- Render targets and textures ---
    virtual RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                         int dimension, int colorFormat, uint32_t createFlags) = 0;
    virtual RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples,
                                                         int dimension, int depthFormat, uint32_t createFlags) = 0;
    virtual void DestroyRenderSurface(RenderSurfaceHandle& surface) = 0;
    virtual void SetRenderTargets(const RenderTargetSetup& setup) = 0;
    virtual void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) = 0;
    virtual void DiscardContents(RenderSurfaceHandle& surface) = 0;
    virtual void ClearActiveSurfaceFlags();
    virtual void ClearSurfaceFlags(RenderSurfaceHandle surface);
    virtual void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth);
    virtual RenderSurfaceHandle GetActiveRenderColorSurface(int index) const = 0;
    virtual RenderSurfaceHandle GetActiveRenderDepthSurface() const = 0;
    virtual int GetActiveRenderTargetCount() const = 0;
    virtual RenderSurfaceHandle GetBackBufferColorSurface();
    virtual RenderSurfaceHandle GetBackBufferDepthSurface();
    virtual void SetBackBufferColorSurface(RenderSurfaceHandle surface);
    virtual void SetBackBufferDepthSurface(RenderSurfaceHandle surface);
    virtual bool IsRenderTargetSizeSupported(int width, int height) const;
    virtual void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int c) = 0;
    virtual TextureID CreateTextureID();
    virtual void FreeTextureID(TextureID texture);
    virtual void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture);
    virtual void UnregisterNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height,
                                 int format, int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y,
                                        int width, int height, int format, int colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size,
                                   int format, int mipCount, uint32_t uploadFlags, int colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth,
                                 int format, int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void GetTextureUploadInfo(int width, int height, int depth, int format, int mipCount, int flags,
                                      int* outA, int* outB);
    virtual void UploadTextureArray(TextureID texture, int width, int height, int depth, const uint8_t* data, size_t dataSize,
                                    int format);

    // --- Frames, fences, immediate mode, read-back and statistics ---
    virtual bool IsDeviceReady() const = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentToDisplay(const void* presentDescription);
    // While on, draws and clears fill no pixel: for frames whose picture no
    // one reads. A device that cannot leave them out fills them as ever.
    virtual void SetDiscardsPixels(bool on);
    virtual bool IsValidState() = 0;
    virtual bool HandleInvalidState();
    virtual void ResetDeviceResources();
    virtual void FinishRendering() = 0;
    virtual uint32_t InsertCPUFence();
    virtual uint32_t GetNextCPUFence();
    virtual void WaitOnCPUFence(uint32_t fence);
    virtual void AcquireThreadOwnership();
    virtual void ReleaseThreadOwnership();
    virtual void ImmediateShape(int kind, float x, float y, float z, float size);
    virtual void ImmediateVertex(float x, float y, float z);
    virtual void ImmediateNormal(float x, float y, float z);
    virtual void ImmediateColor(float r, float g, float b, float a);
    virtual void ImmediateTexCoordAll(float x, float y, float z);
    virtual void ImmediateTexCoord(int unit, float x, float y, float z);
    virtual void ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels);
    virtual void ImmediateEnd();
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    virtual void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) = 0;
    virtual void BeforeDrawCall() = 0;
    virtual void AfterDrawCall();
    virtual void SetExternalContext(void* context);
    virtual void ResetFrameStats();
    virtual void BeginFrameStats();
    virtual void EndFrameStats();
    virtual void SaveDrawStats();
    virtual void RestoreDrawStats();
    virtual void SynchronizeStats();
    virtual void SetGlobalDepthBias(float depthBias, float slopeDepthBias);
    virtual void SetTextureName(TextureID texture, const char* name);
    virtual void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name);
    virtual void SetVertexBufferName(VertexBuffer* buffer, const char* name);
    virtual void SetIndexBufferName(IndexBuffer* buffer, const char* name);
    virtual void SetGpuProgramName(GpuProgram* program, const char* name);
    virtual int GetCurrentTargetWidth() const;
    virtual int GetCurrentTargetHeight() const;
    virtual void ReservedHookA();
    virtual void ReservedHookB();
    virtual void CalculateDeviceProjectionMatrix(Matrix4x4f& matrix, bool usesOpenGLClipSpace, bool invertY) const;

    // --- Back-end access, plugins, compute and stereo ---
    virtual void RecreateAfterContextLoss() = 0;
    virtual int GetDefaultRTFormat() const;
    virtual int GetDefaultHDRRTFormat() const;
    virtual void* GetNativeGfxDevice();
    virtual void* GetNativeTexturePointer(TextureID texture);
    virtual uint32_t GetNativeTextureID(TextureID texture);
    virtual void InsertPluginEvent(int eventID);
    virtual ComputeBufferID CreateComputeBufferID();
    virtual void FreeComputeBufferID(ComputeBufferID buffer);
    virtual void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size);
    virtual void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size);
    virtual void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset);
    virtual void SetRandomWriteTargetTexture(int index, TextureID texture);
    virtual void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer);
    virtual void ClearRandomWriteTargets();
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize);
    virtual void DestroyComputeProgram(ComputeProgramHandle& program);
    virtual void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                                ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                                bool update);
    virtual void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers);
    virtual void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers);
    virtual void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags);
    virtual void DestroyComputeBuffer(ComputeBufferID buffer);
    virtual void UpdateComputeConstantBuffers(ComputeProgramHandle program, const ComputeUniform& uniform,
                                              const void* data, size_t size);
    virtual void UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                        const ComputeConstantBufferData& data);
    virtual void BindComputeImages(const ComputeResourceBindings& bindings);
    virtual void ComputeReservedHook(ComputeProgramHandle program);
    virtual void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ);
    virtual void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount);
    virtual void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset);
    virtual void SetStereoTarget(int target);
    virtual void SetStereoParamA(int value);
    virtual void SetStereoParamB(int value);
    virtual void SetStereoParamC(int value);
    virtual bool IsThreadSafe() const;
    virtual uint32_t GetFrameIndex() const;
    virtual uint64_t GetTotalVRAM() const;
    virtual uint32_t SetCameraFlags(uint32_t flags);
    virtual DynamicVBO* CreateDynamicVBO() = 0;

    // --- Base operations (not slots) ---

    // After a lost context: makes the graphics resources again, in the order
    // bit 2 (4: every texture is unloaded and uploaded again with its
    // settings), bit 1 (2: every shader is parsed again and every material
    // marked for rebuilding), bit 0 (1: the back buffer becomes the active
    // target and every render texture is released, to be made again on its
    // next use). Then the device-resource callback lists run.
    enum ReloadFlags { kReloadRenderTextures = 1, kReloadShaders = 2, kReloadTextures = 4 };
    void ReloadGraphicsResources(uint32_t flags);

    // Writes a vertex light's colour, view-space position, spot direction and
    // attenuation into the built-in vectors of light index 0-7 (read through
    // the built-in view matrix). Every SetLight calls it first.
    void SetLightShaderParams(int index, const GfxVertexLight& light);

    // The device's DynamicVBO, created through CreateDynamicVBO on first use.
    DynamicVBO& GetDynamicVBO();
    void DestroyDynamicVBO();
    // Deletes the scratch custom index buffer and chunk vertex buffers through
    // the device's own delete slots. Back ends call it from their destructors.
    void DestroyImmediateModeData();
    // A chunk vertex buffer (index 0 or 1) with at least max(vertexCount, 2)
    // vertices of 8 bytes of constant data (buffer 0: 00 00 00 00 FF FF FF FF,
    // buffer 1: FF 00 00 00 00 00 FF 00), for vertex channels a mesh lacks.
    // Created on first use; it only grows, to powers of two of vertices.
    // Another index gives no buffer.
    VertexStreamSource GetChunkVertexBuffer(int index, int vertexCount);
    // The pool vertex-write job handles come from: callers allocate a handle
    // per job record before ScheduleVertexWriteJobs.
    HandleTable& GetVertexWriteJobHandles();
    // Waits for the job of one entry of the job table and ends its vertex
    // writes, whether or not this device's handle table holds a handle for
    // it (the threaded client hands out the handles and the real device runs
    // the jobs).
    void WaitOnVertexWriteJobEntry(uint32_t index);

    // Buffer lists: link a buffer at the front of its list (unlinking it first
    // when it is linked elsewhere) or unlink it. Back ends call them from
    // their create and delete slots.
    void RegisterIndexBuffer(IndexBuffer* buffer);
    void RegisterVertexBuffer(VertexBuffer* buffer);
    void UnregisterIndexBuffer(IndexBuffer* buffer);
    void UnregisterVertexBuffer(VertexBuffer* buffer);
    const GfxBufferListNode& GetIndexBufferList() const { return *m_IndexBufferList; }
    const GfxBufferListNode& GetVertexBufferList() const { return *m_VertexBufferList; }

    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    // Whether the device records a display list: pass state is then handed
    // over unresolved (the Record* setters) and resolved on playback.
    bool IsRecording() const { return m_IsRecording; }
    // Whether pass set-up binds programs with their values already packed
    // (SetShadersThreadable) rather than through SetShadersMainThread.
    bool TakesPreparedParameters() const { return m_TakesPreparedParameters; }
    bool UsesOpenGLClipSpace() const { return m_UsesOpenGLClipSpace; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    bool GetUserBackfaceMode() const { return m_UserBackfaceMode; }
    int GetForceCullMode() const { return m_ForceCullMode; }
    float GetGlobalDepthBias() const { return m_GlobalDepthBias; }
    float GetGlobalSlopeDepthBias() const { return m_GlobalSlopeDepthBias; }
    int GetStencilReference() const { return m_StencilRef; }
    int GetDeviceIntParam() const { return m_DeviceIntParam; }
    const GfxFogParams& GetFogParams() const { return m_FogParams; }
    int GetRenderTargetWord() const { return m_RenderTargetWord; }
    void SetRenderTargetWord(int word) { m_RenderTargetWord = word; }
    RenderTexture* GetActiveRenderTexture() const { return m_ActiveRenderTexture; }
    void SetActiveRenderTexture(RenderTexture* texture) { m_ActiveRenderTexture = texture; }
    // Bytes of every render texture whose surfaces exist. Kept in 64 bits: a
    // few large multisampled textures pass 4 GB; the 32-bit query saturates.
    int64_t GetRenderTextureMemory() const { return m_RenderTextureMemory; }
    int32_t GetRenderTextureMemory32() const;
    void AddRenderTextureMemory(int64_t bytes) { m_RenderTextureMemory += bytes; }
    // Bytes of texture data uploaded through this device and not deleted,
    // in 64 bits beside the render-texture figure. Each upload of a texture
    // replaces its previous figure; deleting it removes it.
    int64_t GetTextureMemory() const { return m_TextureMemory; }
    void SetTextureMemory(TextureID texture, int64_t bytes);
    void ForgetTextureMemory(TextureID texture);
    // Copies of the current target into a render texture.
    int GetGrabCount() const { return m_GrabCount; }
    void IncrementGrabCount() { ++m_GrabCount; }
    // Whether textures use the OpenGL orientation (row 0 at the bottom):
    // every device but Metal.
    bool UsesOpenGLTextureCoords() const { return m_Renderer != kGfxRendererMetal; }

    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParamValues; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParamValues; }
    Lumaform::TexEnv& GetBuiltinTexEnv(int index) { return m_BuiltinTexEnvs[index]; }

    // Between the back end's BeginFrame and EndFrame.
    bool IsInsideFrame() const { return m_InsideFrame; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetFrameStats() const { return m_Stats; }
    const GfxDeviceStats& GetSavedFrameStats() const { return m_SavedStats; }

    // Record of the program bound to one stage, filled by the back ends.
    struct ProgramRecord
    {
        int32_t id = -1;
        int16_t a = 0;
        int16_t b = 0;
        int32_t c = 0;
    };
    const ProgramRecord* GetStageProgramRecord(ShaderType stage) const { return m_StagePrograms[stage]; }

protected:
    // Set by the back end at initialisation.
    GfxDeviceRenderer m_Renderer;
    bool m_TakesPreparedParameters;
    bool m_UsesOpenGLClipSpace;
    bool m_SecondClipFlag;

    BuiltinShaderParamValues m_BuiltinParamValues;
    Lumaform::TexEnv m_BuiltinTexEnvs[kBuiltinTextureCount];
    GfxFogParams m_FogParams;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_StateFlags[3];
    RenderTexture* m_ActiveRenderTexture;
    int m_RenderTargetWord;
    int64_t m_RenderTextureMemory = 0;
    int64_t m_TextureMemory = 0;
    LabelledMap<int32_t, int64_t> m_TextureBytes{LabelledAllocator<std::pair<const int32_t, int64_t>>(kMemGfxDevice)};
    int m_GrabCount = 0;
    bool m_IsRecording = false;

    IndexBuffer* m_CustomIndexBuffer;
    VertexBuffer* m_ChunkVertexBuffers[2];

    const ProgramRecord* m_StagePrograms[kShaderTypeCount];
    ProgramRecord m_ProgramRecords[7];

    float m_GlobalDepthBias;
    float m_GlobalSlopeDepthBias;
    int m_StencilRef;
    bool m_InvertProjectionMatrix;
    bool m_UserBackfaceMode;
    int m_ForceCullMode;
    int m_DeviceIntParam;
    int m_ExtraIntParam;

    RenderSurfaceHandle m_BackBufferColor;
    RenderSurfaceHandle m_BackBufferDepth;

    DynamicVBO* m_DynamicVBO;
    // Set by the back ends' BeginFrame, cleared by their EndFrame.
    bool m_InsideFrame = false;

private:
    void CreateGeometryData();
    void DestroyGeometryData();
    void DestroyImmediateBuffers();
    void MapImmediateStorage();
    void DrawImmediate();
    void AppendImmediateVertex();
    // The immediate-mode current vertex back to its defaults: white, normal
    // and texture coordinates 0.
    void ResetImmediateVertex();

    GfxBufferListNode* m_IndexBufferList;
    GfxBufferListNode* m_VertexBufferList;
    // Immediate-mode state and the vertex-write job table, made by the
    // constructor.
    ImmediateModeData* m_ImmediateMode = nullptr;
    VertexWriteJobTable* m_VertexWriteJobs = nullptr;

    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;
};

// A device that can run on the device worker thread. The worker uses the four
// operations it adds; shaders reach it only in prepared form.
class GfxThreadableDevice : public GfxDevice
{
public:
    // Reports that the threadable device takes shaders only through
    // SetShadersThreadable, and binds nothing.
    void SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount],
                              const Lumaform::PropertySheet* materialSheet, const Lumaform::PropertySheet* globalSheet) override;

    virtual void OnWorkerThreadStarted();
    virtual bool IsThreadableReady(int stageValue) = 0;
    virtual void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings,
                                               const Vector4f* texelParams, const Vector4f* colors) = 0;
    virtual void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount],
                                      const GpuProgramParameters* const params[kShaderTypeCount],
                                      const uint8_t* const values[kShaderTypeCount]) = 0;
};

// --- Access to the current device ---
bool IsGfxDevice();
GfxDevice& GetGfxDevice();
GfxDevice& GetUncheckedGfxDevice();
void SetGfxDevice(GfxDevice* device);
// The real device when one is set (the threaded client's worker side), else
// the current device.
GfxDevice& GetRealGfxDevice();
GfxDevice& GetUncheckedRealGfxDevice();
// Stores the real device and records the calling thread as the device thread.
void SetRealGfxDevice(GfxDevice* device);
void SetRealGfxDeviceThread(ThreadID thread);
ThreadID GetRealGfxDeviceThread();
// When a real device is set: destroys it and clears it.
void DestroyRealGfxDevice();
void SetGfxThreadingMode(int mode);
int GetGfxThreadingMode();

// The process-wide map from texture id to device texture record or native
// texture, made on first use.
TextureIdMap& GetTextureIdMap();

// --- Device creation ---
enum GfxCreateDeviceFlags
{
    kGfxCreateThreaded = 1 << 0,
    kGfxCreateRealDevice = 1 << 2,
};

// The renderer for the shell's rendering API choice: 2 OpenGL ES 2, 3 OpenGL
// ES 3, 4 Metal; anything else the device that renders nothing (4).
GfxDeviceRenderer GetRendererForRenderingAPIChoice(int renderingAPIChoice);
// Whether the client would be threaded: override 1 (threaded), or more than
// one processor in an interactive session without override 2.
bool ShouldUseThreadedGfxDevice(int threadingOverride, int processorCount, bool interactiveSession);
// The creation flags: bit 0 threaded, bit 2 create the real device directly.
uint32_t GetGfxDeviceCreationFlags(GfxDeviceRenderer renderer, bool threaded, int threadingOverride);

// Creates the graphics device for the shell's rendering API choice and
// publishes it (also when creation failed): runs callback list 8 first, then
// adjusts the capability record and makes the texture id map. False when no
// device was created. On this platform the flags always ask for the real
// device, which runs on the calling (main) thread.
bool InitializeGfxDevice(int renderingAPIChoice);

// The real device of a renderer: the OpenGL ES device (requested level 5) for
// 8, 11 and 17, the Metal device for 16, null otherwise.
GfxDevice* CreateRealGfxDevice(GfxDeviceRenderer renderer, bool unused);
// With kGfxCreateRealDevice, the real device itself; else the device client
// (gfx/threaded), threaded with kGfxCreateThreaded; null on failure.
GfxDevice* CreateClientGfxDevice(GfxDeviceRenderer renderer, uint32_t flags);

// Replaces the real-device factory InitializeGfxDevice uses (null restores
// CreateRealGfxDevice); tests put a recording device in its place.
typedef GfxDevice* (*RealGfxDeviceFactory)(GfxDeviceRenderer renderer, bool unused);
void SetRealGfxDeviceFactory(RealGfxDeviceFactory factory);

// Draws nothing by itself: requests a 3-vertex triangle-strip chunk of stride
// 60 from the device's DynamicVBO, fills it with zeros and releases it, so a
// pass can be drawn with it to make the driver compile the pass's programs.
// Null on the device that renders nothing or when the request fails.
DynamicVBO* CreateWarmupTriangle();
