#pragma once
#include "core/math/Matrix4x4.h"
#include "core/math/Vector4.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstdint>
#include <cstring>
#include <set>

class GLESApi;
class GpuProgram;
class GpuProgramParameters;

// Device render-state records of the OpenGL ES device: the description
// followed by its translated GL values. Each is interned once per distinct
// description, so two handles are equal exactly when their descriptions are.
struct DeviceBlendStateGLES : DeviceBlendState
{
    enum { kFeatureMinMax = 1, kFeatureAdvanced = 2 };
    uint16_t srcFactor = 0, dstFactor = 0, srcFactorAlpha = 0, dstFactorAlpha = 0;
    uint16_t colorEquation = 0, alphaEquation = 0;
    uint16_t alphaFunction = 0;
    uint16_t features = 0;
};

struct DeviceDepthStateGLES : DeviceDepthState
{
    uint32_t glFunction = 0;
};

struct DeviceStencilStateGLES : DeviceStencilState
{
    uint32_t frontFunction = 0, frontFail = 0, frontDepthFail = 0, frontPass = 0;
    uint32_t backFunction = 0, backFail = 0, backDepthFail = 0, backPass = 0;
};

struct DeviceRasterStateGLES : DeviceRasterState {};

// Orders records by their description, field by field in memory order (so
// padding never takes part) and floats by their bits.
struct GfxStateDescriptionLess
{
    bool operator()(const DeviceBlendStateGLES& a, const DeviceBlendStateGLES& b) const;
    bool operator()(const DeviceDepthStateGLES& a, const DeviceDepthStateGLES& b) const;
    bool operator()(const DeviceStencilStateGLES& a, const DeviceStencilStateGLES& b) const;
    bool operator()(const DeviceRasterStateGLES& a, const DeviceRasterStateGLES& b) const;
};

template<class T>
using GfxStateCacheGLES = std::set<T, GfxStateDescriptionLess, LabelledAllocator<T>>;

// The fixed-function side of one texture unit. "Not known" after a reset.
struct TextureUnitStateGLES
{
    uint32_t colorCombiner = 0xFFFFFFFFu;
    uint32_t alphaCombiner = 0xFFFFFFFFu;
    Vector4f color = Vector4f(0, 0, 0, 0);
    Vector4f scaleOffset = Vector4f(1, 1, 0, 0);
    int32_t textureID = -1;   // the bound GL texture
    int32_t dimension = 0;
    int32_t samplerKind = 4;  // 0-3 the sampler object bound with it, 4 none

    void Invalidate() { *this = TextureUnitStateGLES(); }
};

// Transform dirty bits.
enum
{
    kTransformWorldDirty = 1,
    kTransformViewDirty = 2,
    kTransformProjectionDirty = 4,
    kTransformAllDirty = 7,
};

// The state of the OpenGL ES device that its operations consult and the GL
// layer may touch (the transform bits when the element buffer changes).
struct DeviceStateGLES
{
    enum { kTextureUnitCount = 32, kMaxLights = 8, kRandomWriteCount = 8, kBarrierCount = 13 };

    GLESApi* api = nullptr;
    Matrix4x4f worldMatrix;
    Matrix4x4f projectionMatrix;
    Matrix4x4f worldViewMatrix;
    uint32_t transformDirty = kTransformAllDirty;

    TextureUnitStateGLES textures[kTextureUnitCount];
    int32_t usedUnitCount = 0;
    uint32_t lightmapMask = 0;
    int32_t activeUnit = -1;
    uint32_t samplers[4] = {0, 0, 0, 0};

    GpuProgram* currentProgram = nullptr;
    const GpuProgramParameters* currentParameters = nullptr;
    size_t parameterValueSize = 0;

    int32_t lightTypes[kMaxLights];
    int32_t lightCount = 0;
    Vector4f currentColor = Vector4f(-1, -1, -1, -1);

    const DeviceDepthStateGLES* depthState = nullptr;
    const DeviceStencilStateGLES* stencilState = nullptr;
    const DeviceBlendStateGLES* blendState = nullptr;
    const DeviceRasterStateGLES* rasterState = nullptr;
    // The raster state last given (rasterState adds the global bias and the
    // forced cull mode to it).
    const DeviceRasterStateGLES* requestedRasterState = nullptr;
    GfxStateCacheGLES<DeviceDepthStateGLES> depthCache;
    GfxStateCacheGLES<DeviceStencilStateGLES> stencilCache;
    GfxStateCacheGLES<DeviceBlendStateGLES> blendCache;
    GfxStateCacheGLES<DeviceRasterStateGLES> rasterCache;
    const DeviceDepthStateGLES* defaultDepthState = nullptr;
    const DeviceBlendStateGLES* noColorWriteBlendState = nullptr;

    RectInt viewport;
    RectInt scissor;
    float alphaTestReference = -1.0f;
    int32_t stencilReference = -1;
    uint8_t colorMaterial = 255;
    bool lighting = false;
    bool separateSpecular = false;
    bool vertexColor = true;
    bool invertedFrontFace = false;
    bool scissorEnabled = false;

    int32_t highestRandomWrite = -1;
    TextureID randomWriteTextures[kRandomWriteCount];
    ComputeBufferID randomWriteBuffers[kRandomWriteCount];
    uint64_t barrierStamps[kBarrierCount] = {};
    uint64_t writeCounter = 1;
    uint32_t pendingBarriers = 0;
    uint32_t allowedBarriers = 0;

    DeviceStateGLES();

    // Interns a description: the record of an equal description when there
    // is one, else a new record with the translated GL values.
    const DeviceBlendStateGLES* InternBlendState(const GfxBlendState& description);
    const DeviceDepthStateGLES* InternDepthState(const GfxDepthState& description);
    const DeviceStencilStateGLES* InternStencilState(const GfxStencilState& description);
    const DeviceRasterStateGLES* InternRasterState(const GfxRasterState& description);
};

// The device state of the device being used (null before a device
// initialises); the GL layer marks its transforms dirty through it.
DeviceStateGLES* GetDeviceStateGLES();
void SetDeviceStateGLES(DeviceStateGLES* state);
