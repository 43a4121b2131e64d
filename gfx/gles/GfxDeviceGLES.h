#pragma once
#include "gfx/device/GfxDevice.h"
#include "gfx/gles/ComputeGLES.h"
#include "gfx/gles/ConstantBufferListGLES.h"
#include "gfx/gles/DeviceStateGLES.h"
#include "gfx/gles/GLESApi.h"
#include "gfx/gles/GfxContextGLES.h"
#include "gfx/gles/VertexDeclarationGLES.h"
#include <map>

class FramebufferGLES;
struct RenderSurfaceGLES;

// Creates the OpenGL ES device at the requested level (5: the best level of
// the API the shell chose), or null.
GfxDevice* CreateGfxDeviceGLES(int requestedLevel);
// The shell tells which rendering API it chose at launch (0 none, 2 OpenGL
// ES 2, 3 OpenGL ES 3, 4 Metal) through this source, installed at static
// initialisation. Without a source no API counts as chosen.
typedef int (*RenderingAPISource)();
void SetRenderingAPISource(RenderingAPISource source);

// The graphics device that renders through OpenGL ES. All its operations run
// on the thread that owns the GL context. Every GL call goes through the
// state cache of its GLESApi; render states are interned so that applying
// one sends only the GL calls whose values changed.
class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;

    // Own operations.
    // Creates the first context record and sets the device up; false when
    // the shell has no GL context to give.
    virtual bool Init(int createdLevel, int requestedLevel);
    virtual int GetContextDefaultTarget();
    virtual void SetOptionalCapEnabled(bool enabled);

    GLESApi& GetApi() { return m_Api; }
    ConstantBufferListGLES& GetConstantBuffers() { return m_ConstantBuffers; }
    // Deletes every cached fixed-function shader and program (at device
    // destruction and after a lost context).
    void ReleaseFixedFunctionPrograms();
    DeviceStateGLES& GetState() { return m_State; }
    GfxContextGLES* GetContext() { return m_Context; }
    // The render-target state of the current context.
    FramebufferGLES& GetFramebuffer();
    // Clears the chosen buffers of the bound target with write-all states,
    // which stay current afterwards.
    void ClearWithState(bool color, bool depth, bool stencil, const ColorRGBAf& clearColor, float clearDepth, int clearStencil);
    // Chooses and binds the current target of the current context now.
    void ApplyCurrentTarget();
    // Binds a GL texture of a dimension on a unit with a sampler kind (0-3,
    // 4 none); nothing is sent for a unit that already holds the texture.
    void BindTextureGLES(uint32_t texture, int dimension, int unit, int samplerKind);

    // --- State objects and fixed-function state ---
    void InvalidateState() override;
    void CreateConstantBuffer(int name, int size) override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetDeviceLevel() const override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void BlendBarrier() override;
    const DeviceBlendState* CreateBlendState(const GfxBlendState& state) override;
    const DeviceDepthState* CreateDepthState(const GfxDepthState& state) override;
    const DeviceStencilState* CreateStencilState(const GfxStencilState& state) override;
    const DeviceRasterState* CreateRasterState(const GfxRasterState& state) override;
    void SetBlendState(const DeviceBlendState* state, float alphaRef) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetWireframe(bool wire) override;
    bool GetWireframe() const override;
    void SetUserBackfaceMode(bool enable) override;
    void SetForceCullMode(int cullMode) override;
    void SetSRGBWrite(bool enable) override;
    bool GetSRGBWrite() override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;
    void SetInvertFrontFace(bool invert) override;
    void SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const GfxMaterialParams& material) override;
    void SetColor(const ColorRGBAf& color) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override;
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override;
    RectInt GetScissorRect() const override;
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
    bool IsShaderActive(ShaderType stage) const override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void DestroySubProgram(Lumaform::SubProgram* subProgram) override;
    void DisableLights(int firstLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const ColorRGBAf& ambient) override;

    // --- Buffers ---
    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteIndices(IndexBuffer* buffer, size_t bytesWritten) override;
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteVertices(VertexBuffer* buffer, size_t bytesWritten) override;
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    size_t GetVertexDeclarationCount() const { return m_VertexDeclarations.GetCount(); }

    // --- Render targets and textures ---
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth, int dimension,
                                                 int colorFormat, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override;
    void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int c) override;
    void UploadTexture2D(TextureID texture, int dimension, const uint8_t* data, size_t dataSize, int width, int height, int format,
                         int mipCount, uint32_t uploadFlags, int usageMode, int colorSpace) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t dataSize, int mipLevel, int x, int y, int width,
                                int height, int format, int colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int faceDataSize, int size, int format,
                           int mipCount, uint32_t uploadFlags, int colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int width, int height, int depth, int format,
                         int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    uint32_t GetNativeTextureID(TextureID texture) override;
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override;

    // --- Frames, read-back, contexts ---
    bool IsDeviceReady() const override;
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    void SetDiscardsPixels(bool on) override;
    bool IsValidState() override;
    // OpenGL ES presents right after drawing.
    bool HandleInvalidState() override;
    void FinishRendering() override;
    void AcquireThreadOwnership() override;
    void ReleaseThreadOwnership() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int width, int height) override;
    void BeforeDrawCall() override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override;
    void SetExternalContext(void* context) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;

    // --- Back-end access ---
    void RecreateAfterContextLoss() override;
    int GetDefaultRTFormat() const override;
    int GetDefaultHDRRTFormat() const override;
    uint64_t GetTotalVRAM() const override;
    uint32_t SetCameraFlags(uint32_t flags) override;
    DynamicVBO* CreateDynamicVBO() override;

    // --- Compute and GPU skinning ---
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t codeSize) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void ResolveComputeProgramResources(ComputeProgramHandle program, ComputeKernelDescription& kernel,
                                        ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                        bool update) override;
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers) override;
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void UpdateComputeConstantBuffers(ComputeProgramHandle program, const ComputeUniform& uniform, const void* data,
                                      size_t size) override;
    void UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                const ComputeConstantBufferData& data) override;
    void BindComputeImages(const ComputeResourceBindings& bindings) override;
    void DispatchComputeProgram(ComputeProgramHandle program, int groupsX, int groupsY, int groupsZ) override;
    void DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount) override;
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset) override;
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override;
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int boneCount) override;
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poses,
                   VertexBuffer* destination, int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override;

    // GPU write tracking: issues the barrier of an index at once when the
    // resource was written after the index's last barrier.
    void BarrierIfWritten(uint64_t writeStamp, int index);
    // Issues the pending barriers that the coming operation may observe (one
    // glMemoryBarrier), then allows the draw mask again.
    void FlushMemoryBarriers();
    // Binds a render texture as image on a unit for reading and writing.
    void BindRandomWriteTexture(TextureID texture, int unit);
    void BindStorageBuffer(ComputeBufferID buffer, int binding, int counterPoint, bool resetCounter, bool markUsed, bool written);
    // The record of a compute buffer ID, or null.
    ComputeBufferGLES* FindComputeBuffer(ComputeBufferID buffer);
    // The write stamp of a texture ID (0 without record).
    uint64_t GetTextureWriteStamp(TextureID texture) const;
    // Deletes the shared skinning fragment shader and every cached skinning
    // program (at device destruction and after a lost context).
    void ReleaseSkinningPrograms();

    // --- Threadable device ---
    bool IsThreadableReady(int stageValue) override;
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings, const Vector4f* texelParams,
                                       const Vector4f* colors) override;
    void SetShadersThreadable(GpuProgram* const programs[kShaderTypeCount], const GpuProgramParameters* const params[kShaderTypeCount],
                              const uint8_t* const values[kShaderTypeCount]) override;

private:
    // Resets the device's own record of the context's state (and, with
    // resetGL, the GL context itself) to the defaults.
    void ResetDeviceState(bool resetGL);
    void ApplyFrontFace();
    void ApplyRasterState(const DeviceRasterStateGLES* state);
    void ApplyDepthState(const DeviceDepthStateGLES* state);
    // Sends the built-in per-object matrices the parameters read, by the
    // transform bits that were dirty.
    void ApplyBuiltinMatrices(const GpuProgramParameters& params, uint32_t dirty);
    // The GL texture of an upload slot's ID, created on first use; readies
    // the upload (the once-per-frame finish, the texture-update barrier).
    uint32_t PrepareTextureUpload(TextureID texture, int dimension);
    // Makes the surface's storage: a texture for its texture ID, else a renderbuffer.
    void AllocateSurfaceStorage(RenderSurfaceGLES& surface, TextureID texture);
    // Binds the current draw framebuffer for reading; when the current colour
    // target is multisampled and resolving exists, resolves it first into a
    // temporary single-sampled surface (returned, to be destroyed by the caller).
    RenderSurfaceGLES* BindCurrentTargetForReading();

    // Binds the random-write targets before a draw.
    void BindRandomWriteTargets();
    void DestroyComputeBuffers();

    GfxContextGLES* m_Context;
    GLESApi m_Api;
    std::map<int64_t, ComputeBufferGLES*, std::less<int64_t>, LabelledAllocator<std::pair<const int64_t, ComputeBufferGLES*>>>
        m_ComputeBuffers{std::less<int64_t>(), LabelledAllocator<std::pair<const int64_t, ComputeBufferGLES*>>(kMemGfxDevice)};
    DeviceStateGLES m_State;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    ConstantBufferListGLES m_ConstantBuffers;
    // The fixed-function program of the last preparation; null when its key
    // got none (such draws draw nothing).
    class FixedFunctionProgramGLES* m_FixedFunctionProgram = nullptr;
    // A copy of the value block of the current GLSL program.
    LabelledVector<uint8_t> m_ParameterValues{LabelledAllocator<uint8_t>(kMemGfxDevice)};

    Matrix4x4f m_DeviceProjection;
    GfxMaterialParams m_Material;
    ColorRGBAf m_Ambient;
    float m_AlphaReference;
    bool m_Initialized;
    // Whether glFinish ran before this frame's first texture upload.
    bool m_FinishedBeforeUpload = false;
};
