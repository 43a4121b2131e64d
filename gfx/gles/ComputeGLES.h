#pragma once
#include "gfx/device/GfxDeviceTypes.h"
#include "gfx/device/LabelledAllocator.h"
#include <cstddef>
#include <cstdint>

class DataBufferGLES;

// Argument records of the device's compute slots as the OpenGL ES device
// reads and fills them.

// One kernel uniform: base type 0 float, 1 signed integer, other unsigned
// integer; rows and columns 1-4 (a vector has one column).
struct ComputeUniform
{
    int32_t nameID = -1;
    int32_t baseType = 0;
    int32_t location = -1;
    int32_t arraySize = 1;
    int32_t rows = 1;
    int32_t columns = 1;
};

struct ComputeUniformList
{
    LabelledVector<ComputeUniform> uniforms{LabelledAllocator<ComputeUniform>(kMemGfxDevice)};
};

// A kernel's constant buffer by name, with its byte size and members.
struct ComputeConstantBuffer
{
    int32_t nameID = -1;
    int32_t size = 0;
    LabelledVector<ComputeUniform> members{LabelledAllocator<ComputeUniform>(kMemGfxDevice)};
};

struct ComputeConstantBufferList
{
    LabelledVector<ComputeConstantBuffer> buffers{LabelledAllocator<ComputeConstantBuffer>(kMemGfxDevice)};
};

// What a kernel reads and writes, by name, where the program declares it.
struct ComputeKernelDescription
{
    struct NamedBinding
    {
        int32_t nameID = -1;
        int32_t binding = 0;
    };
    struct Texture
    {
        int32_t nameID = -1;
        int32_t unit = 0;
        int32_t samplerUnit = -1;
    };
    // The second word of a buffer's parallel entry is its binding point.
    struct BufferExtra
    {
        int32_t kind = 4;
        int32_t binding = 0;
    };
    LabelledVector<NamedBinding> constantBufferBindings{LabelledAllocator<NamedBinding>(kMemGfxDevice)};
    LabelledVector<Texture> textures{LabelledAllocator<Texture>(kMemGfxDevice)};
    LabelledVector<NamedBinding> buffers{LabelledAllocator<NamedBinding>(kMemGfxDevice)};
    LabelledVector<BufferExtra> bufferExtras{LabelledAllocator<BufferExtra>(kMemGfxDevice)};
    LabelledVector<NamedBinding> images{LabelledAllocator<NamedBinding>(kMemGfxDevice)};
};

// The CPU side of a kernel's constant buffers for slot 194: per buffer its
// bytes at an offset of the data, their size and its binding point (negative:
// not bound).
struct ComputeConstantBufferData
{
    const uint8_t* data = nullptr;
    const uint32_t* sizes = nullptr;
    const uint32_t* offsets = nullptr;
    const int32_t* bindPoints = nullptr;
};

// Everything a dispatch binds (slot 195).
struct ComputeResourceBindings
{
    struct Texture
    {
        TextureID texture;
        int32_t dimension = 2;
        int32_t unit = 0;
        int32_t samplerKind = 4;
    };
    struct Buffer
    {
        ComputeBufferID buffer;
        int32_t binding = 0;
        int32_t counterPoint = -1;
    };
    // A negative binding marks an image on unit (binding with the top bit
    // cleared), else a storage buffer.
    struct RandomWrite
    {
        TextureID texture;
        ComputeBufferID buffer;
        int32_t binding = 0;
        int32_t counterPoint = -1;
    };
    const Texture* textures = nullptr;
    int textureCount = 0;
    const Buffer* buffers = nullptr;
    int bufferCount = 0;
    const RandomWrite* randomWrites = nullptr;
    int randomWriteCount = 0;
};

// A compute buffer of the OpenGL ES device.
struct ComputeBufferGLES
{
    DataBufferGLES* data = nullptr;
    DataBufferGLES* counter = nullptr;   // append and counter buffers (flags bit 1 or 2)
    uint64_t stride = 0;
    uint64_t count = 0;
    uint32_t flags = 0;                  // bit 0: can hold indirect draw arguments
    uint64_t writeStamp = 0;
};

// A compute program: the GL program name, kGLESNoName when its link failed.
struct ComputeProgramGLES
{
    uint32_t program = 0;
};

// GL memory-barrier masks of the operations that read GPU-written data.
enum : uint32_t
{
    kBarrierMaskDraw = 0x3C2Fu,
    kBarrierMaskDispatch = 0x382Cu,
    kBarrierMaskIndirectDraw = 0x3C6Fu,
};

// Indices of the device's barrier stamps.
enum
{
    kBarrierVertexAttributes = 0, kBarrierElementArray, kBarrierUniform, kBarrierTextureFetch, kBarrierImageAccess,
    kBarrierCommand, kBarrierPixelBuffer, kBarrierTextureUpdate, kBarrierBufferUpdate, kBarrierFramebuffer,
    kBarrierTransformFeedback, kBarrierAtomicCounter, kBarrierShaderStorage,
};
