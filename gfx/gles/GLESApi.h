#pragma once
#include "gfx/gles/GLESEntryPoints.h"
#include <cstdint>
#include <string>
#include <vector>

struct DeviceStencilStateGLES;

// Device levels of the OpenGL ES device (GfxDeviceLevel): 1 OpenGL ES 2.0,
// 2 ES 3.0, 3 ES 3.1, 4 and 5 ES 3.1 with tessellation and multisample
// texture storage, 7-15 desktop core-profile levels. A requested level of 5
// or 15 stands for the level the context was created with.
enum
{
    kGfxLevelES2 = 1,
    kGfxLevelES3 = 2,
    kGfxLevelES31 = 3,
    kGfxLevelES31AEP = 4,
    kGfxLevelESLast = 5,
    kGfxLevelCoreFirst = 7,
    kGfxLevelCoreLast = 15,
};
inline bool IsGfxLevelES(int level) { return level >= kGfxLevelES2 && level <= kGfxLevelESLast; }
inline bool IsGfxLevelCore(int level) { return level >= kGfxLevelCoreFirst && level <= kGfxLevelCoreLast; }

// No GL equivalent.
enum : uint32_t { kGLESInvalidValue = 0xBEEFBEEFu };
// GL object names 0 and this both mean no object.
enum : uint32_t { kGLESNoName = 0xFFFFFFFFu };
inline bool IsGLESName(uint32_t name) { return name != 0 && name != kGLESNoName; }

// Buffer binding targets by target index.
enum GLESBufferTarget
{
    kGLESBufferElementArray = 0,
    kGLESBufferArray = 1,
    kGLESBufferCopyWrite = 2,
    kGLESBufferCopyRead = 3,
    kGLESBufferPixelPack = 4,
    kGLESBufferPixelUnpack = 5,
    kGLESBufferDispatchIndirect = 6,
    kGLESBufferDrawIndirect = 7,
    kGLESBufferParameter = 8,
    kGLESBufferQuery = 9,
    kGLESBufferTargetCount = 10,
    kGLESBufferUniform = 10,
    kGLESBufferTransformFeedback = 11,
    kGLESBufferShaderStorage = 12,
    kGLESBufferAtomicCounter = 13,
};

// Capabilities switched with GLESApi::Enable and Disable.
enum GLESCapability
{
    kGLESCapBlend = 0, kGLESCapColorLogicOp, kGLESCapCullFace, kGLESCapDebugOutput, kGLESCapDebugOutputSynchronous,
    kGLESCapDepthClamp, kGLESCapDepthTest, kGLESCapDither, kGLESCapFramebufferSRGB, kGLESCapLineSmooth,
    kGLESCapMultisample, kGLESCapPolygonOffsetFill, kGLESCapPolygonOffsetLine, kGLESCapPolygonOffsetPoint,
    kGLESCapPolygonSmooth, kGLESCapPrimitiveRestart, kGLESCapPrimitiveRestartFixedIndex, kGLESCapRasterizerDiscard,
    kGLESCapSampleAlphaToCoverage, kGLESCapSampleAlphaToOne, kGLESCapSampleCoverage, kGLESCapSampleShading,
    kGLESCapSampleMask, kGLESCapScissorTest, kGLESCapStencilTest, kGLESCapTextureCubeMapSeamless,
    kGLESCapProgramPointSize, kGLESCapAlphaTestQCOM, kGLESCapabilityCount
};

// Kinds of GL objects for labels.
enum GLESObjectKind
{
    kGLESObjectBuffer = 0, kGLESObjectShader, kGLESObjectProgram, kGLESObjectVertexArray, kGLESObjectQuery,
    kGLESObjectProgramPipeline, kGLESObjectTransformFeedback, kGLESObjectSampler, kGLESObjectTexture,
    kGLESObjectRenderbuffer, kGLESObjectFramebuffer, kGLESObjectKindCount
};

// Shader stages: 0 vertex, 1 tessellation control, 2 tessellation evaluation,
// 3 geometry, 4 fragment, 5 compute.
enum GLESShaderStage
{
    kGLESShaderVertex = 0, kGLESShaderTessControl, kGLESShaderTessEvaluation, kGLESShaderGeometry, kGLESShaderFragment,
    kGLESShaderCompute, kGLESShaderStageCount
};

// Vertex attribute kinds: float, normalized, integer.
enum GLESAttributeKind { kGLESAttributeFloat = 0, kGLESAttributeNormalized = 1, kGLESAttributeInteger = 2 };

// Blit masks by index: colour, depth, stencil, colour and depth.
enum GLESBlitMask { kGLESBlitColor = 0, kGLESBlitDepth = 1, kGLESBlitStencil = 2, kGLESBlitColorDepth = 3 };

// The process-wide translation from the engine's enumerations to GL values
// (146 entries; kGLESInvalidValue where GL has no equivalent).
namespace GLESEnums
{
uint32_t CompareFunction(int function);   // 0 Disabled (GL_ALWAYS) .. 8 Always
uint32_t StencilOperation(int operation);  // 0..7
uint32_t BlendFactor(int factor);          // 0..10
uint32_t BlendOperation(int operation);    // 0..35
uint32_t ShaderStage(int stage);           // GLESShaderStage
uint32_t Topology(int topology);           // GfxPrimitiveType
uint32_t MinFilter(bool mipmaps, int filterMode);
uint32_t MagFilter(int filterMode);
uint32_t Capability(int capability);       // GLESCapability
uint32_t BarrierBit(int index);            // 0..12
uint32_t WrapMode(int mode);               // 0..1
uint32_t BlitMask(int index);              // GLESBlitMask
// Codes of a packed vertex attribute format.
uint32_t VertexTypeCode(int dataType);     // 0..4
uint32_t AttributeKindCode(int kind);      // 0..2
uint32_t ComponentCountCode(int count);    // 0..4
}

// The per-context translation of values that depend on the capabilities.
struct GLESTranslation
{
    enum
    {
        kDrawFramebuffer = 0, kReadFramebuffer = 1,
        kTextureTarget = 2,       // by texture dimension 2, 3, 4: index kTextureTarget + dimension - 2
        kVertexType = 5,          // by vertex data type 0-4
        kBufferTarget = 10,       // by buffer target index 0-13
        kObjectKind = 24,         // by label object kind 0-10
        kCount = 35
    };
    uint32_t values[kCount] = {};

    // Fills the table for the capability record's current values.
    void Init(int level);
    uint32_t TextureTarget(int dimension) const
    {
        return dimension >= 2 && dimension <= 4 ? values[kTextureTarget + dimension - 2] : kGLESInvalidValue;
    }
    uint32_t BufferTarget(int target) const { return values[kBufferTarget + target]; }
    uint32_t VertexType(int type) const { return values[kVertexType + type]; }
};

// One cached vertex attribute set-up; a set-up equal to the cached one is
// not sent again.
struct GLESVertexAttribute
{
    uint64_t offset = 0;
    int32_t stride = 0;
    uint32_t buffer = kGLESNoName;
    uint8_t format = 0xFF;   // kind bits 0-1, component count - 1 bits 2-3, type code bits 4-6

    bool operator==(const GLESVertexAttribute& o) const
    {
        return offset == o.offset && stride == o.stride && buffer == o.buffer && format == o.format;
    }
};

// The layer between the OpenGL ES device and the GL driver: the entry-point
// table, the cache of the GL state it has sent (every wrapper skips a call
// that would not change anything while the cache is valid), the translation
// tables, shader and program checks, the framebuffer completeness check and
// the debug-output hookup. One is embedded in the device; every GL call of
// the device goes through it. It belongs to the thread that owns the context
// and takes no locks.
class GLESApi
{
public:
    enum { kMaxVertexAttributes = 11, kMaxTextureUnits = 32, kMaxUniformBuffers = 64, kMaxTransformFeedbackBuffers = 4,
           kMaxShaderStorageBuffers = 24, kMaxAtomicCounterBuffers = 8 };

    GLESApi();

    // Once per context set-up: entry points, version, capabilities (detection
    // fills the process-wide record) and the texture-format probes.
    void Init(const void* shellContext, int createdLevel, int requestedLevel);
    // Fills the entry-point table for a level; a later successful lookup of
    // a slot replaces an earlier one. Core names come from the program's own
    // symbols; extension names only when the extension is advertised.
    void LoadEntryPoints(int level);
    // Puts the GL context into the known default state and makes the cache
    // valid again. Run when a context becomes current and by InvalidateState.
    void ResetState();

    // The entry points. Public so that a test can put counting stand-ins in.
    GLESEntryPoints gl;

    int GetCreatedLevel() const { return m_CreatedLevel; }
    int GetRequestedLevel() const { return m_RequestedLevel; }
    // The effective level: the created level when the requested one is 5 or 15.
    int GetLevel() const;
    // major * 10 + minor.
    int GetVersion() const { return m_Version; }
    const void* GetShellContext() const { return m_ShellContext; }
    const GLESTranslation& GetTranslation() const { return *m_TranslationPointer; }
    bool IsCacheValid() const { return m_CacheValid; }
    int GetUploadTarget() const { return m_UploadTarget; }

    // Extensions are matched by their whole name. The "no-extensions" switch
    // makes every test false.
    bool HasExtension(const char* name) const;
    std::string GetExtensionString() const;
    // 0 vendor, 1 renderer, 2 version, 3 extensions.
    const char* GetString(int index) const;
    void QueryVersion();

    // --- State wrappers ---
    void Enable(int capability);
    void Disable(int capability);
    bool IsEnabled(int capability) const { return (m_EnabledCaps >> capability) & 1u; }
    // While on, no draw or clear fills a pixel: the context discards every
    // primitive before rasterisation, whatever the device's own use of that
    // capability (the skinning pass), which IsEnabled still reports. A
    // context of level 2, which has no such discard, is sent no draw and no
    // clear meanwhile.
    void SetDiscardsPixels(bool on);
    bool DiscardsPixels() const { return m_DiscardsPixels; }
    // Whether draws are left out while pixels are discarded (a context
    // without a rasteriser discard).
    bool DrawsAreSkipped() const;
    void UseProgram(uint32_t program, bool hasTessellation);
    uint32_t GetCurrentProgram() const { return m_CurrentProgram; }
    bool CurrentProgramHasTessellation() const { return m_ProgramHasTessellation; }
    // 0 draw, 1 read; returns whether a call was made.
    bool BindFramebuffer(int binding, uint32_t name);
    uint32_t GetFramebufferBinding(int binding) const { return m_FramebufferBindings[binding]; }
    void BindBuffer(int target, uint32_t name);
    uint32_t GetBufferBinding(int target) const { return m_BufferBindings[target]; }
    void BindUploadBuffer(uint32_t name) { BindBuffer(m_UploadTarget, name); }
    void BindElementBuffer(uint32_t name);
    void BindDrawIndirectBuffer(uint32_t name) { BindBuffer(kGLESBufferDrawIndirect, name); }
    void BindUniformBuffer(int point, uint32_t name);
    void BindTransformFeedbackBuffer(int point, uint32_t name);
    void BindShaderStorageBuffer(int point, uint32_t name);
    void BindAtomicCounterBuffer(int point, uint32_t name);
    uint32_t GetUniformBufferBinding(int point) const { return m_UniformBuffers[point]; }
    void BindVertexArray(uint32_t name);
    uint32_t GetContextVertexArray() const { return m_ContextVertexArray; }
    void SetContextVertexArray(uint32_t name) { m_ContextVertexArray = name; }
    void EnableVertexAttribute(int attribute, uint32_t buffer, int kind, int components, int dataType, int stride,
                               uint64_t offset);
    void DisableVertexAttribute(int attribute);
    uint32_t GetEnabledAttributes() const { return m_EnabledAttributes; }
    void SetPatchVertices(int count);
    void ApplyStencilState(const DeviceStencilStateGLES* state, int reference);
    // 0 off, 1 front, 2 back; other values do nothing.
    void SetCullMode(int mode);
    int GetCullMode() const { return m_CullMode; }
    void SetPolygonMode(bool lines);
    void ActiveTexture(int unit);
    int GetActiveTextureUnit() const { return m_ActiveTexture; }
    // Binds a texture of a dimension (2, 3, 4) on a unit.
    void BindTexture(int unit, uint32_t name, int dimension);
    uint32_t GetBoundTexture(int unit) const { return m_Textures[unit]; }
    void BindSampler(int unit, uint32_t sampler);

    // --- Textures and samplers ---
    uint32_t CreateTexture(int dimension);
    // Unbinds the name from every unit that holds it (the active unit stays
    // the same), deletes it and sets it to kGLESNoName. 0 and kGLESNoName
    // are ignored.
    void DeleteTexture(uint32_t& texture);
    // Wrap, filters and anisotropy of the texture bound on the active unit
    // (filter 0 point, 1 bilinear, 2 trilinear; wrap 0 repeat, 1 clamp).
    void TextureSampling(uint32_t texture, int dimension, int filter, int wrap, int anisotropy, bool hasMipmaps);
    uint32_t CreateSampler(int filter, int wrap, int anisotropy);
    void DeleteSampler(uint32_t& sampler);
    // Builds the mip chain of the texture, binding it on the active unit for
    // the call and restoring the unit's binding after.
    void GenerateMipmaps(uint32_t texture, int dimension);

    // --- Buffers (edited through the upload binding point) ---
    uint32_t CreateBuffer(size_t size, const void* data, uint32_t usage);
    void BufferData(uint32_t buffer, size_t size, const void* data, uint32_t usage);
    void BufferSubData(uint32_t buffer, size_t offset, size_t size, const void* data);
    void* MapBufferRange(uint32_t buffer, size_t offset, size_t length, uint32_t access);
    bool UnmapBuffer(uint32_t buffer);
    void FlushMappedBufferRange(uint32_t buffer, size_t offset, size_t length);
    void CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset, size_t destinationOffset,
                           size_t size);
    // Unbinds the name from every cached binding that holds it, deletes it and
    // sets it to kGLESNoName. 0 and kGLESNoName are ignored.
    void DeleteBuffer(uint32_t& buffer);

    // --- Shaders and programs ---
    uint32_t CompileShader(int stage, const char* source);
    bool CheckShader(uint32_t& shader);
    bool CheckProgram(uint32_t& program);
    // Attaches each nonzero name in stage order; not linked.
    uint32_t CreateProgram(const uint32_t shaders[kGLESShaderStageCount - 1]);
    uint32_t CreateComputeProgram(uint32_t shader);
    void DeleteShader(uint32_t& shader);
    void DeleteProgram(uint32_t& program);

    // --- Framebuffers ---
    // Whether the framebuffer is complete; the previous draw binding is kept.
    // With bit 0 of report set, an incomplete framebuffer is reported as an
    // error with its status and attachments.
    bool CheckFramebufferStatus(uint32_t framebuffer, int report);
    // The text of that report (the status name line and one line per attachment).
    std::string DescribeFramebufferFailure(uint32_t framebuffer, uint32_t status);
    static const char* GetFramebufferStatusName(uint32_t status);
    void DeleteFramebuffer(uint32_t& framebuffer);
    uint32_t CreateRenderbuffer(int samples, uint32_t internalFormat, int width, int height);
    void DeleteRenderbuffer(uint32_t& renderbuffer);
    void BlitFramebuffer(uint32_t source, uint32_t destination, int width, int height, int maskIndex);
    void ResolveFramebuffer(uint32_t source, uint32_t destination, int width, int height, int maskIndex);
    struct FramebufferBits
    {
        int red = 0, green = 0, blue = 0, alpha = 0, depth = 0, stencil = 0, samples = 0, sampleBuffers = 0;
        int coverageBuffers = 0, coverageSamples = 0;
    };
    FramebufferBits QueryFramebufferBits();
    // Invalidates attachments of the framebuffer bound for drawing (no call for an empty list).
    void InvalidateFramebuffer(int count, const uint32_t* attachments);

    // --- Draws ---
    void DrawArrays(int topology, int first, int count, int instances);
    void DrawElements(int topology, size_t byteOffset, int count, int baseVertex, int instances);
    void DrawTransformFeedback(int topology, int count);
    void DrawArraysIndirect(int topology, size_t byteOffset);
    void Clear(uint32_t mask, const float color[4], int stencil, float depth);

    // --- Debug output and labels ---
    void SetupDebugOutput();
    void InsertDebugLog(const char* text);
    void ObjectLabel(int kind, uint32_t name, const char* text);
    std::string GetObjectLabel(int kind, uint32_t name, int bufferSize);

private:
    template<class F> bool LoadCore(F& slot, const char* name);
    template<class F> bool LoadExtension(F& slot, const char* name, bool advertised);
    void ReadExtensions(int level);
    void BindBufferBase(int target, uint32_t* cache, int point, uint32_t name);

    // --- the GL-level state cache ---
    const GLESTranslation* m_TranslationPointer;
    uint32_t m_CurrentProgram;
    bool m_ProgramHasTessellation;
    uint32_t m_FramebufferBindings[2];
    uint32_t m_BufferBindings[kGLESBufferTargetCount];
    uint32_t m_UniformBuffers[kMaxUniformBuffers];
    uint32_t m_TransformFeedbackBuffers[kMaxTransformFeedbackBuffers];
    uint32_t m_ShaderStorageBuffers[kMaxShaderStorageBuffers];
    uint32_t m_AtomicCounterBuffers[kMaxAtomicCounterBuffers];
    uint32_t m_VertexArray;
    GLESVertexAttribute m_Attributes[kMaxVertexAttributes];
    uint32_t m_ContextVertexArray;
    uint32_t m_EnabledAttributes;
    int m_CullMode;
    int m_PatchVertices;
    const DeviceStencilStateGLES* m_StencilState;
    int m_StencilReference;
    uint64_t m_EnabledCaps;
    int m_PolygonMode;
    int m_ActiveTexture;
    uint32_t m_Textures[kMaxTextureUnits];
    int m_TextureTargets[kMaxTextureUnits];
    uint32_t m_Samplers[kMaxTextureUnits];
    int m_CreatedLevel;
    int m_RequestedLevel;
    int m_Version;
    const void* m_ShellContext;
    int m_UploadTarget;
    bool m_HasDirectStateAccessExtension;
    bool m_UseDirectStateAccess;
    bool m_CacheValid;
    bool m_DiscardsPixels = false;
    GLESTranslation m_Translation;

    // Extension names of the context, split at blanks.
    std::vector<std::string> m_Extensions;
    bool m_NoExtensions;
};

// The API layer of the device being used; null before the first device
// initialises and after it is destroyed.
GLESApi* GetGLESApi();
void SetGLESApi(GLESApi* api);
