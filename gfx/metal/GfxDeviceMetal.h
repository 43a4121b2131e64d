#pragma once
#include "gfx/device/GfxDevice.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/VertexDeclarationCache.h"
#include "gfx/fixedfunction/FixedFunctionKey.h"
#include "gfx/metal/BufferMetal.h"
#include "platform/metal/Metal.h"
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

struct GraphicsCaps;
class GpuProgramMetal;

// A render target as the Metal device sees it: the textures a pass draws into.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    enum
    {
        kFlagMipmapped = 2,
        kFlagSRGB = 4,
        kFlagNoStorage = 0x40,
        kFlagAutoMipmaps = 0x80,
    };
    uint32_t flags = 0;
    uint8_t loadFlag = 0;   // 2: the contents need not be loaded
    uint8_t storeFlag = 0;  // 1: the contents need not be stored
    bool backBuffer = false; // the shell's surfaces; the device never destroys them
    mtl::Ref<mtl::Texture> texture;
    // A multisampled colour surface's resolve texture; a depth surface's stencil texture.
    mtl::Ref<mtl::Texture> secondTexture;
};

// Byte-wise ordering of plain records, for the state caches.
template <class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

// The ring of four shared buffers that hold the per-draw constants. A slot
// whose buffer the GPU may still read (stamped with a frame that has not
// completed) gets a new buffer instead of being overwritten.
class ConstantBufferRing
{
public:
    enum { kSlotCount = 4, kBufferSize = 524288 };
    void Init(mtl::Device* device, int frame, int lastCompletedFrame);
    void NextBuffer(mtl::Device* device, int frame, int lastCompletedFrame);
    void Reset();
    // A section holds one block per stage; the next section starts after it.
    void BeginSection();
    void AddStage(int stage, size_t bytes);
    // Rounds the section to 64 bytes; one that does not fit moves to the next slot.
    void EndSection(mtl::Device* device, int frame, int lastCompletedFrame);
    void BindStage(int stage, mtl::RenderCommandEncoder* encoder) const;
    // The section is done: the next one starts as a copy of it.
    void Commit(mtl::Device* device, int frame, int lastCompletedFrame);
    uint8_t* StageConstants(int stage) const
    {
        return m_Contents != nullptr ? m_Contents + m_SectionOffset + m_StageOffsets[stage] : nullptr;
    }
    size_t SectionSize() const { return m_SectionSize; }
    mtl::Buffer* CurrentBuffer() const { return m_Buffers[m_Index].get(); }
    int CurrentIndex() const { return m_Index; }
    int SlotStamp(int slot) const { return m_Stamps[slot]; }
    size_t SectionOffset() const { return m_SectionOffset; }

private:
    mtl::Ref<mtl::Buffer> m_Buffers[kSlotCount];
    int m_Stamps[kSlotCount] = {0, 0, 0, 0};
    int m_Index = kSlotCount - 1;
    uint8_t* m_Contents = nullptr;
    size_t m_SectionOffset = 0;
    size_t m_SectionSize = 0;
    size_t m_StageOffsets[kShaderTypeCount] = {};
};

// A vertex declaration: a copy of the layout of the mesh's channels.
class VertexDeclarationMetal : public VertexDeclaration
{
public:
    explicit VertexDeclarationMetal(const VertexChannelsLayout& layout) : layout(layout) {}
    VertexChannelsLayout layout;
};

class VertexDeclarationCacheMetal : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheMetal() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};

// Everything a pipeline state is made from; zero-filled and compared byte-wise.
struct PipelineStateKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const DeviceBlendState* blendState;
    ChannelAssigns channels;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    int32_t sampleCount;
    uint8_t depthWrite;
    uint8_t hasStencil;
    uint8_t fixedFunctionInputs;
    uint8_t needsDefaultAttribute;
};

// The fixed-function texture combiners of a pass: the stage descriptions.
struct TextureCombinersMetal
{
    int stageCount;
    const ParsedTextureStage* stages;
};

// The render-target configuration of the Metal device: the engine's setup
// plus the per-target load and store flags taken from the bound surfaces.
struct RenderTargetSetupMetal
{
    RenderSurfaceMetal* color[kMaxSupportedRenderTargets] = {};
    RenderSurfaceMetal* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    uint32_t flags = 0;
    int32_t zero = 0;
    uint8_t colorLoad[kMaxSupportedRenderTargets] = {};
    uint8_t colorStore[kMaxSupportedRenderTargets] = {};
    uint8_t depthLoad = 0;
    uint8_t depthStore = 0;
    // The leading fields identify a configuration.
    bool SameTargets(const RenderTargetSetupMetal& o) const;
};

class GfxDeviceMetal;

// What the shell needs to copy the engine's offscreen rendering into the
// drawable: the blit functions, a full-screen quad and the pipeline made for
// the pixel format of the surface it draws into.
struct FinalBlitState
{
    mtl::Ref<mtl::Function> vertexFunction;
    mtl::Ref<mtl::Function> fragmentFunction;
    mtl::Ref<mtl::Buffer> quadVertices;
    mtl::Ref<mtl::Buffer> quadIndices;
    mtl::Ref<mtl::RenderPipelineState> pipeline;
    mtl::Ref<mtl::VertexDescriptor> vertexDescriptor;
    // The texture of the surface the pipeline was made for (held, so a
    // surface released by the shell never leaves a dangling target).
    mtl::Ref<mtl::Texture> targetTexture;

    // Compiles the blit functions on first use and makes (or reuses, for the
    // same pixel format) the pipeline for the target; true when the vertex
    // function exists.
    static bool Prepare(FinalBlitState& state, GfxDeviceMetal& device, const RenderSurfaceMetal* target);
    // Draws the texture of the id over the whole target in a pass of its own
    // on the current command buffer; the device's pass state is unchanged.
    static void Blit(FinalBlitState& state, GfxDeviceMetal& device, TextureID texture);
    // The one instance the shell uses.
    static FinalBlitState& Get();
};

// The Metal device.
class GfxDeviceMetal : public GfxThreadableDevice
{
    friend struct FinalBlitState;
public:
    // Creates and initialises the Metal device, or null when the shell has no Metal device.
    static GfxDevice* Create();
    static void InitCaps(GraphicsCaps& caps, mtl::Device* device);

    explicit GfxDeviceMetal(mtl::Device* device);
    ~GfxDeviceMetal() override;

    // --- Shell entry points, in frame order ---
    void StartFrame(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    mtl::CommandBuffer* GetCurrentCommandBuffer() const { return m_CommandBuffer.get(); }
    mtl::Ref<mtl::CommandBuffer> EndFrameCommandBuffer();
    void SetActiveRenderTargets(const RenderTargetSetupMetal& setup);
    // Binds a setup of surfaces, copying (and clearing) their load and store flags.
    void BindRenderTargets(const RenderTargetSetup& setup);

    // The device's back-buffer records take the fields and textures of the pair.
    void SetBackBufferSurfaces(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    // A surface about to be freed is no longer bound.
    void ForgetSurface(const RenderSurfaceMetal* surface);
    mtl::Device* GetMetalDevice() const { return m_Device.get(); }
    int GetFrameCounter() const { return m_FrameCounter.load(); }
    int GetLastCompletedFrame() const { return m_LastCompletedFrame.load(); }
    int GetPassState() const { return m_PassState; }
    mtl::RenderCommandEncoder* GetEncoder() const { return m_Encoder.get(); }
    const RenderTargetSetupMetal& GetActiveSetup() const { return m_Setup; }
    const ConstantBufferRing& GetConstantBufferRing() const { return m_Ring; }
    bool IsRasterDirty() const { return m_RasterDirty; }
    bool IsDepthStencilDirty() const { return m_DepthStencilDirty; }
    const Vector4f& GetAlphaTestReference() const { return m_AlphaTestReference; }
    void ClearDirtyFlags() { m_RasterDirty = m_DepthStencilDirty = false; }
    // Draw-time application of raster and depth-stencil state on the open encoder.
    void ApplyRasterState();
    void ApplyDepthStencilState();
    struct DepthStencilKey
    {
        const DeviceDepthState* depth;
        const DeviceStencilState* stencil;
        uint8_t invertProjection;
    };
    mtl::DepthStencilState* GetDepthStencilState(const DepthStencilKey& key);
    // Opens a pass when none is open.
    void EnsureRenderPass();
    void EndCurrentEncoder();

    // --- Constants, programs, pipelines and draws ---
    // The block of a stage in the current constant section, or null.
    uint8_t* GetStageConstants(int stage) const { return m_Ring.StageConstants(stage); }
    GpuProgramMetal* GetStageProgram(int stage) const { return m_Programs[stage]; }
    // One entry of a property block: a matrix (rows 4), a vector with its
    // component count, or a texture (dimension not 0; values[0] the texture id).
    struct PropertyEntry
    {
        int32_t nameID;
        int rows;
        int columns;
        int textureDimension;
        const float* values;
    };
    void ApplyPropertyEntries(const PropertyEntry* entries, int count);
    // Writes a vector value converted to the data type (count components) or a matrix.
    void WriteVectorConstant(int stage, int dataType, int offset, const Vector4f& value, int count);
    void WriteMatrixConstant(int stage, int dataType, int offset, const float* values);
    mtl::RenderPipelineState* GetPipelineState(const PipelineStateKey& key);
    size_t GetPipelineCount() const { return m_Pipelines.size(); }
    FixedFunctionKey BuildFixedFunctionKey(const ChannelAssigns& channels) const;
    const GfxMaterialParams& GetMaterial() const { return m_Material; }
    int GetFixedFunctionStageCount() const { return m_FFStageCount; }
    // The process-wide caches of generated programs.
    static size_t GetFixedFunctionProgramCount();

    // --- GfxDevice ---
    void InvalidateState() override;
    void Clear(uint32_t clearFlags, const ColorRGBAf& color, float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool invert) override;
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
    void SetSRGBWrite(bool) override {}
    bool GetSRGBWrite() override { return false; }
    void SetInvertFrontFace(bool invert) override;
    void SetGlobalDepthBias(float depthBias, float slopeDepthBias) override;

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    const Matrix4x4f& GetWorldViewMatrix() const override;
    const Matrix4x4f& GetWorldMatrix() const override;
    const Matrix4x4f& GetViewMatrix() const override;
    const Matrix4x4f& GetProjectionMatrix() const override;
    const Matrix4x4f& GetDeviceProjectionMatrix() const override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return false; }
    RectInt GetScissorRect() const override { return m_Scissor; }

    void SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial) override;
    void SetMaterial(const GfxMaterialParams& material) override;
    void SetColor(const ColorRGBAf& color) override;
    void EnableFog(const GfxFogParams& fog) override;
    void DisableFog() override;
    TextureCombinersHandle CreateTextureCombiners(int stageCount, const ParsedTextureStage* stages,
                                                  const Lumaform::PropertySheet*, bool, bool) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* materialSheet,
                             const Lumaform::PropertySheet* globalSheet) override;
    void SetTexture(ShaderType stage, int unit, int samplerUnit, TextureID texture, int dimension, float mipBias) override;
    void SetTextureParams(TextureID, int, int, int, int, bool, int) override;
    void ApplyShaderProperties(const MaterialPropertyBlock& properties) override;
    bool IsShaderActive(ShaderType stage) const override;
    void DestroySubProgram(Lumaform::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void DisableLights(int firstLight) override;
    void SetLight(int light, const GfxVertexLight& data) override;
    void SetAmbient(const ColorRGBAf& ambient) override;

    IndexBuffer* CreateIndexBuffer() override;
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteIndices(IndexBuffer*, size_t) override {}
    void DeleteIndexBuffer(IndexBuffer* buffer) override;
    VertexBuffer* CreateVertexBuffer() override;
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t flags) override;
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override;
    void EndWriteVertices(VertexBuffer*, size_t) override {}
    void DeleteVertexBuffer(VertexBuffer* buffer) override;
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override;
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override;
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns& channels) override;

    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int samples, int depth,
                                                 int dimension, int colorFormat, uint32_t createFlags) override;
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int samples, int dimension,
                                                 int depthFormat, uint32_t createFlags) override;
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override;
    void SetRenderTargets(const RenderTargetSetup& setup) override;
    void ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination) override;
    void SetRenderSurfaceName(RenderSurfaceHandle surface, const char* name) override;
    void DiscardContents(RenderSurfaceHandle& surface) override;
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) const override;
    RenderSurfaceHandle GetActiveRenderDepthSurface() const override;
    int GetActiveRenderTargetCount() const override { return m_Setup.colorCount; }
    void ConfigureRenderSurface(RenderSurfaceHandle, int, int, int) override {}
    void UploadTexture2D(TextureID, int, const uint8_t*, size_t, int, int, int, int, uint32_t, int, int) override;
    void UploadTextureSubData2D(TextureID, const uint8_t*, size_t, int, int, int, int, int, int, int) override;
    void UploadTextureCube(TextureID, const uint8_t*, size_t, int, int, int, int, uint32_t, int) override;
    void UploadTexture3D(TextureID, const uint8_t*, size_t, int, int, int, int, int, uint32_t) override;
    void DeleteTexture(TextureID) override;
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture) override;
    void UnregisterNativeTexture(TextureID texture) override;
    void* GetNativeTexturePointer(TextureID texture) override;
    void SetTextureName(TextureID texture, const char* name) override;

    bool IsDeviceReady() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    // Each frame is presented right after it was drawn.
    bool IsValidState() override { return true; }
    // Waits until every committed command buffer has completed and its
    // completion handlers have run.
    void FinishRendering() override
    {
        if (m_Queue)
            m_Queue->DrainCompletions();
    }
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int, int, int, int) override;
    void BeforeDrawCall() override;
    int GetCurrentTargetWidth() const override;
    int GetCurrentTargetHeight() const override;

    void RecreateAfterContextLoss() override {}
    void* GetNativeGfxDevice() override { return m_Device.get(); }
    uint64_t GetTotalVRAM() const override { return 0; }
    uint32_t SetCameraFlags(uint32_t) override { return 0; }
    DynamicVBO* CreateDynamicVBO() override;

    bool IsThreadableReady(int) override { return true; }
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* textureBindings,
                                       const Vector4f* texelParams, const Vector4f* colors) override;
    void SetShadersThreadable(GpuProgram* const[kShaderTypeCount], const GpuProgramParameters* const[kShaderTypeCount],
                              const uint8_t* const[kShaderTypeCount]) override;

    // The texture registered under an id, or null.
    mtl::Texture* GetTexture(TextureID texture) const;
    // Registers a texture under an id (replacing the texture of an existing record).
    void SetNativeTextureImpl(TextureID id, mtl::Texture* texture, bool native);
    void RemoveNativeTexture(TextureID id);
    // The shared sampler of an 8-byte sampler key.
    mtl::SamplerState* GetSamplerState(uint64_t key);
    size_t GetSamplerCount() const { return m_Samplers.size(); }
    TextureID GetBoundTexture(ShaderType stage, int unit) const { return m_BoundTextures[stage][unit]; }

    // Tests: the host's emulated system version decides the stencil-face rule.
    static bool StencilFacesFollowProjection();

private:
    void EnsureCommandBuffer();
    void BeginRenderPass(uint32_t clearFlags, const ColorRGBAf& color, int stencil, float depth);
    void ApplyViewport();
    void ApplyScissorRect();
    bool BindTextureAndSampler(ShaderType stage, int unit, int samplerUnit, TextureID texture);
    void UploadTextureImpl(TextureID id, int kind, int format, const uint8_t* data, size_t dataSize, size_t sliceSize,
                           int width, int height, int depth, int mipCount, int colorSpace);
    RenderSurfaceMetal* CreateSurfaceRecord(bool color, TextureID texture, int width, int height, int samples,
                                            uint32_t flags);
    mtl::Ref<mtl::TextureDescriptor> CreateSurfaceTexture(RenderSurfaceMetal& surface, int dimension,
                                                          mtl::PixelFormat format);
    void ClearLoadFlagsForReadback();
    // Ends the pass, commits and waits for the frame so far, and reads the
    // rectangle (y from the bottom); false when nothing could be read.
    bool ReadbackSurface(RenderSurfaceMetal* surface, int x, int y, int width, int height, std::vector<uint8_t>& pixels,
                         int* format);
    void ContinueFrameAfterReadback();
    // Binds the fixed-function programs of the current state and fills their
    // constants; false when a program is missing.
    bool PrepareFixedFunction(const ChannelAssigns& channels);
    void BuildPipelineKey(PipelineStateKey& key, const VertexDeclarationMetal* declaration,
                          const VertexStreamSource* streams, int streamCount, const ChannelAssigns& channels) const;
    void BindConstantSection();
    // True while colour target 0 is missing (between a present and the next frame's targets).
    bool HasNoTarget() const { return m_Setup.color[0] == nullptr; }

    mtl::Ref<mtl::Device> m_Device;
    mtl::Ref<mtl::CommandQueue> m_Queue;
    mtl::Ref<mtl::CommandBuffer> m_CommandBuffer;
    mtl::Ref<mtl::RenderCommandEncoder> m_Encoder;
    std::atomic<int> m_FrameCounter{0};
    // Written by the completion handler on the layer's thread.
    std::shared_ptr<std::atomic<int>> m_LastCompletedFrameShared;
    std::atomic<int>& m_LastCompletedFrame;
    const mtl::Class* m_Classes[14] = {};

    RenderTargetSetupMetal m_Setup;
    int m_PassState = 0;
    RectInt m_Viewport, m_Scissor;             // as last given to the setters
    RectInt m_AppliedViewport, m_AppliedScissor; // as applied to the encoder
    int m_LastBackBufferFrame = -1;
    RenderSurfaceMetal m_BackBufferColorSurface;
    RenderSurfaceMetal m_BackBufferDepthSurface;

    ConstantBufferRing m_Ring;
    Matrix4x4f m_World, m_Projection, m_WorldView, m_DeviceProjection;
    uint32_t m_TransformDirty = 0; // bit 0 model, bit 1 view
    GpuProgramMetal* m_Programs[kShaderTypeCount] = {};
    const GpuProgramParameters* m_Params[kShaderTypeCount] = {};
    bool m_SectionTooLarge = false;

    VertexDeclarationCacheMetal m_Declarations;
    std::map<PipelineStateKey, mtl::Ref<mtl::RenderPipelineState>, BytewiseLess<PipelineStateKey>> m_Pipelines;
    mtl::RenderPipelineState* m_LastPipeline = nullptr;
    mtl::Buffer* m_StreamBuffers[4] = {};
    int64_t m_StreamOffsets[4] = {-1, -1, -1, -1};

    // Fixed-function state.
    GfxMaterialParams m_Material{};
    bool m_Lighting = false, m_SeparateSpecular = false, m_VertexColor = false;
    int m_ColorMaterial = 0;
    int m_LightCount = 0;
    int m_LightTypes[8] = {};
    struct FixedFunctionStage
    {
        Vector4f color, scaleOffset;
        uint32_t colorCombiner, alphaCombiner;
        uint8_t dimension, usesLightmap;
    };
    FixedFunctionStage m_FFStages[4] = {};
    int m_FFStageCount = 0;

    std::map<GfxBlendState, DeviceBlendState, BytewiseLess<GfxBlendState>> m_BlendStates;
    std::map<GfxDepthState, DeviceDepthState, BytewiseLess<GfxDepthState>> m_DepthStates;
    std::map<GfxStencilState, DeviceStencilState, BytewiseLess<GfxStencilState>> m_StencilStates;
    std::map<GfxRasterState, DeviceRasterState, BytewiseLess<GfxRasterState>> m_RasterStates;
    std::map<DepthStencilKey, mtl::Ref<mtl::DepthStencilState>, BytewiseLess<DepthStencilKey>> m_DepthStencilStates;
    const DeviceBlendState* m_BlendState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    bool m_RasterDirty = true;
    bool m_DepthStencilDirty = true;
    bool m_TexturesDirty = true;
    bool m_InvertFrontFace = false;
    bool m_Wireframe = false;
    TextureID m_BoundTextures[kShaderTypeCount][32] = {};
    std::map<uint64_t, mtl::Ref<mtl::SamplerState>> m_Samplers;
    mtl::Ref<mtl::Buffer> m_DefaultAttributeBuffer;
    std::vector<PropertyEntry> m_PropertyEntries; // scratch of ApplyShaderProperties
    // The value of the built-in "_glesAlphaTestReference" in all four components.
    Vector4f m_AlphaTestReference = Vector4f(0, 0, 0, 0);
};
