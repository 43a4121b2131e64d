#pragma once
#include "core/math/Color.h"
#include "core/math/Vector4.h"
#include <cstdint>

// Value types and handles that cross the graphics device interface.

// Which real device is running.
enum GfxDeviceRenderer
{
    kGfxRendererNone = 0,
    kGfxRendererNull = 4,       // a device that renders nothing
    kGfxRendererOpenGLES20 = 8,
    kGfxRendererOpenGLES3x = 11,
    kGfxRendererMetal = 16,
    kGfxRendererOpenGLCore = 17,
};

// True for the OpenGL devices (8, 11 and 17): bit (renderer - 8) of 521.
inline bool IsOpenGLGfxDeviceRenderer(int renderer)
{
    return renderer >= 8 && renderer <= 17 && ((521u >> (renderer - 8)) & 1u) != 0;
}

// Names a texture towards the device. New numbers come from CreateTextureID and
// are never reused; 0 means no texture.
struct TextureID
{
    int64_t m_ID = 0;

    TextureID() = default;
    constexpr explicit TextureID(int32_t id) : m_ID(id) {}
    int32_t GetID() const { return static_cast<int32_t>(m_ID); }
    bool IsValid() const { return GetID() != 0; }
    bool operator==(const TextureID& o) const { return GetID() == o.GetID(); }
    bool operator!=(const TextureID& o) const { return GetID() != o.GetID(); }
};
static_assert(sizeof(TextureID) == 8, "a texture id is one 64-bit word");

// Names a compute buffer; the same scheme as TextureID with its own counter.
struct ComputeBufferID
{
    int64_t m_ID = 0;

    ComputeBufferID() = default;
    constexpr explicit ComputeBufferID(int32_t id) : m_ID(id) {}
    int32_t GetID() const { return static_cast<int32_t>(m_ID); }
    bool IsValid() const { return GetID() != 0; }
    bool operator==(const ComputeBufferID& o) const { return GetID() == o.GetID(); }
    bool operator!=(const ComputeBufferID& o) const { return GetID() != o.GetID(); }
};
static_assert(sizeof(ComputeBufferID) == 8, "a compute buffer id is one 64-bit word");

// Program stage index of the per-stage operations.
enum ShaderType
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
    // A program that implements the vertex and fragment stages together.
    kShaderVertexFragment = 6,
};

enum GfxPrimitiveType
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives that count vertices or indices make, for the statistics.
int GetPrimitiveCount(int count, GfxPrimitiveType topology);

enum GfxClearFlags
{
    kGfxClearColor = 1,
    kGfxClearDepth = 2,
    kGfxClearStencil = 4,
    kGfxClearAll = 7,
};

// Viewport and scissor rectangles.
struct RectInt
{
    int32_t x = 0, y = 0, width = 0, height = 0;

    RectInt() = default;
    constexpr RectInt(int32_t inX, int32_t inY, int32_t inWidth, int32_t inHeight)
        : x(inX), y(inY), width(inWidth), height(inHeight) {}
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// Render state descriptions. The device turns each into a cached device state
// and hands back a pointer that stays valid for the device's life.
struct GfxBlendState
{
    uint32_t renderTargetWriteMask = 0;  // bit 3 red, 2 green, 1 blue, 0 alpha
    uint8_t srcBlend = 0;
    uint8_t dstBlend = 0;
    uint8_t srcBlendAlpha = 0;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0;
    uint8_t blendOpAlpha = 0;
    uint8_t alphaTest = 0;  // compare function; 0 = no alpha test
    uint8_t alphaToMask = 0; // 1: alpha to coverage (the Metal device ignores it)
};
static_assert(sizeof(GfxBlendState) == 12, "a blend description is 12 bytes");

struct GfxDepthState
{
    uint8_t depthWrite = 0;
    uint8_t depthFunc = 0;
};

struct GfxStencilState
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 0;
    uint8_t writeMask = 0;
    uint8_t stencilFuncFront = 0;
    uint8_t stencilPassOpFront = 0;
    uint8_t stencilFailOpFront = 0;
    uint8_t stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 0;
    uint8_t stencilPassOpBack = 0;
    uint8_t stencilFailOpBack = 0;
    uint8_t stencilZFailOpBack = 0;
};

struct GfxRasterState
{
    int32_t cullMode = 0;
    float depthBias = 0.0f;
    float slopeScaledDepthBias = 0.0f;
};

// Cached device states; each begins with the description it was made from.
// The device owns them and keeps one per distinct description.
struct DeviceBlendState { GfxBlendState sourceState; };
struct DeviceDepthState { GfxDepthState sourceState; };
struct DeviceStencilState { GfxStencilState sourceState; };
struct DeviceRasterState { GfxRasterState sourceState; };

// Fixed-function fog; the mode -1 stands for a value not yet known.
struct GfxFogParams
{
    int32_t mode = -1;
    Vector4f color = Vector4f(-1.0f, -1.0f, -1.0f, -1.0f);
    float start = -1.0f;
    float end = -1.0f;
    float density = -1.0f;
};

enum { kGfxLightDirectional = 1 };

// A fixed-function vertex light.
struct GfxVertexLight
{
    Vector4f position = Vector4f(0, 0, 0, 0);   // a directional light's direction
    Vector4f spotDirection = Vector4f(0, 0, 0, 0);
    Vector4f color = Vector4f(0, 0, 0, 0);
    float range = 0.0f;
    float quadAtten = 0.0f;
    float spotAngle = 0.0f;   // degrees; 0 or less: not a spot light
    int32_t type = 0;
};

// Fixed-function material: 17 floats in this order.
struct GfxMaterialParams
{
    Vector4f ambient;
    Vector4f diffuse;
    Vector4f specular;
    Vector4f emission;
    float shininess;
};
static_assert(sizeof(GfxMaterialParams) == 17 * sizeof(float), "17 floats");

class VertexBuffer;
class IndexBuffer;

// One vertex stream of a draw.
struct VertexStreamSource
{
    VertexBuffer* buffer = nullptr;
    uint32_t stride = 0;
};

// One range of a draw, seven 32-bit fields.
struct DrawBuffersRange
{
    int32_t topology = kPrimitiveTriangles;
    uint32_t firstIndexByte = 0;
    uint32_t indexCount = 0;
    uint32_t baseVertex = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t instanceCount = 0;
};
static_assert(sizeof(DrawBuffersRange) == 28, "seven 32-bit fields");

// Vertex channels (ShaderChannel) and their component formats.
enum ShaderChannel
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
    kShaderChannelCount = 8,
};

// Where one vertex channel lives; dimension 0 means the channel is absent.
struct ChannelInfo
{
    uint8_t stream = 0;
    uint8_t offset = 0;
    uint8_t format = 0;
    uint8_t dimension = 0;
};

// The key of a vertex declaration: four bytes per channel.
struct VertexChannelsLayout
{
    ChannelInfo channels[kShaderChannelCount];
};
static_assert(sizeof(VertexChannelsLayout) == 32, "32-byte layout key");

// A render surface as the device creates it (slots 97 and 98).
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;        // slices
    int32_t samples = 1;
    int32_t format = 0;
    bool colorSurface = true;
    bool shouldRestore = false;  // contents must be restored before drawing
    // Pending load and store actions (load 2: the previous contents are not
    // needed). Building a render-target setup takes them into the setup and
    // resets them, so each applies to exactly one binding.
    uint8_t loadAction = 0;
    uint8_t storeAction = 0;
};

struct RenderSurfaceHandle
{
    RenderSurfaceBase* object = nullptr;

    RenderSurfaceHandle() = default;
    explicit RenderSurfaceHandle(RenderSurfaceBase* surface) : object(surface) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
    bool operator==(const RenderSurfaceHandle& o) const { return object == o.object; }
};

enum { kMaxSupportedRenderTargets = 8 };

// A missing colour surface means the back-buffer colour surface, a missing
// depth surface the back-buffer depth surface.
struct RenderTargetSetup
{
    RenderSurfaceHandle color[kMaxSupportedRenderTargets];
    RenderSurfaceHandle depth;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubemapFace = -1;
    uint32_t flags = 0;   // bit 0 / 1: colour / depth contents need not be kept; bit 3 from the caller
    uint8_t colorLoadAction[kMaxSupportedRenderTargets] = {};
    uint8_t colorStoreAction[kMaxSupportedRenderTargets] = {};
    uint8_t depthLoadAction = 0;
    uint8_t depthStoreAction = 0;
};

// An opaque fixed-function combiner set; null when it cannot be built.
struct TextureCombinersHandle
{
    void* object = nullptr;

    TextureCombinersHandle() = default;
    explicit TextureCombinersHandle(void* o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
};

// An opaque compute program; null when it cannot be built.
struct ComputeProgramHandle
{
    void* object = nullptr;

    ComputeProgramHandle() = default;
    explicit ComputeProgramHandle(void* o) : object(o) {}
    bool IsValid() const { return object != nullptr; }
    void Reset() { object = nullptr; }
};

// An opaque compute constant buffer.
struct ConstantBufferHandle
{
    void* object = nullptr;
};

// One element of the caller's array of vertex-write jobs.
struct VertexWriteJobRecord
{
    uint32_t jobHandle = 0;
    void* userData = nullptr;   // its first field receives the mapped pointer
    VertexBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t size = 0;
};
typedef void (*VertexWriteJobFunction)(void* userData);
