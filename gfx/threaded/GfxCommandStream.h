#pragma once
#include "core/math/Color.h"
#include "core/math/Matrix4x4.h"
#include "core/threads/StreamRingBuffer.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/GfxDeviceTypes.h"
#include <cstddef>
#include <cstdint>
#include <cstring>

// The graphics command stream: device operations carried from the thread that
// renders (GfxDeviceClient) to the device worker thread (GfxDeviceWorker), and
// the bytes of recorded display lists. A command is a 32-bit id followed by
// its payload items; the reader knows each payload from the id. Both ends
// include this file, so every record below is the one definition of its bytes.
//
// Placement: a 32-bit item and a record of 32-bit members start at the
// current position; a 64-bit item or a record holding a pointer or 64-bit
// member starts at the position rounded up to 8 (the skipped word is not
// written). An item that would run past the end of the ring starts at offset
// 0 instead (StreamRingBuffer does this on both sides).
enum GfxCommand : uint32_t
{
    kGfxCmd_InvalidateState = 10001,
    kGfxCmd_SetDeviceIntParam = 10003,
    kGfxCmd_Clear = 10004,
    kGfxCmd_SetUserBackfaceMode = 10005,
    kGfxCmd_SetForceCullMode = 10006,
    kGfxCmd_SetInvertProjectionMatrix = 10007,
    kGfxCmd_BlendBarrier = 10009,
    kGfxCmd_CreateBlendState = 10010,
    kGfxCmd_CreateDepthState = 10011,
    kGfxCmd_CreateStencilState = 10012,
    kGfxCmd_CreateRasterState = 10013,
    kGfxCmd_SetBlendState = 10014,
    kGfxCmd_SetDepthState = 10015,
    kGfxCmd_SetStencilState = 10016,
    kGfxCmd_SetRasterState = 10017,
    kGfxCmd_SetWireframe = 10018,
    kGfxCmd_SetWorldMatrix = 10019,
    kGfxCmd_SetViewMatrix = 10020,
    kGfxCmd_SetProjectionMatrix = 10021,
    kGfxCmd_SetLODFade = 10022,
    kGfxCmd_SetScaleOffsetVector = 10023,
    kGfxCmd_SetInvertFrontFace = 10024,
    kGfxCmd_SetStateFlags = 10025,
    kGfxCmd_SetMaterial = 10026,
    kGfxCmd_SetColor = 10027,
    kGfxCmd_SetViewport = 10028,
    kGfxCmd_SetScissorRect = 10029,
    kGfxCmd_DisableScissor = 10030,
    kGfxCmd_CreateTextureCombiners = 10031,
    kGfxCmd_DeleteTextureCombiners = 10032,
    kGfxCmd_SetTextureCombiners = 10033,
    kGfxCmd_SetTexture = 10034,
    kGfxCmd_SetTextureParams = 10035,
    kGfxCmd_ApplyShaderProperties = 10036,
    kGfxCmd_CreateGpuProgram = 10037,
    kGfxCmd_SetShaders = 10038,
    kGfxCmd_DestroySubProgram = 10039,
    kGfxCmd_CreateConstantBuffer = 10040,
    kGfxCmd_DisableLights = 10041,
    kGfxCmd_SetLight = 10042,
    kGfxCmd_SetAmbient = 10043,
    kGfxCmd_EnableFog = 10044,
    kGfxCmd_DisableFog = 10045,
    kGfxCmd_WaitOnAllVertexWriteJobs = 10046,
    kGfxCmd_WaitOnVertexWriteJob = 10047,
    kGfxCmd_ScheduleVertexWriteJobs = 10048,
    kGfxCmd_BeginDynamicBatching = 10049,
    kGfxCmd_AddBatchStats = 10050,
    kGfxCmd_DynamicBatchMesh = 10051,
    kGfxCmd_DynamicBatchSprites = 10052,
    kGfxCmd_DynamicBatchMeshIndexed = 10053,
    kGfxCmd_EndDynamicBatching = 10054,
    kGfxCmd_AddStaticBatchStats = 10055,
    kGfxCmd_IncrementSetPassCount = 10056,
    kGfxCmd_ReleaseSharedMeshData = 10057,
    kGfxCmd_ReleaseSharedTextureData = 10058,
    kGfxCmd_CreateGPUSkinPoseBuffer = 10059,
    kGfxCmd_DeleteGPUSkinPoseBuffer = 10060,
    kGfxCmd_UpdateSkinPoseBuffer = 10061,
    kGfxCmd_SkinOnGPU = 10062,
    kGfxCmd_CreateRenderColorSurface = 10063,
    kGfxCmd_CreateRenderDepthSurface = 10064,
    kGfxCmd_DestroyRenderSurface = 10065,
    kGfxCmd_DiscardContents = 10066,
    kGfxCmd_SetRenderTargets = 10067,
    kGfxCmd_ResolveColorSurface = 10068,
    kGfxCmd_ResolveDepthIntoTexture = 10069,
    kGfxCmd_ConfigureRenderSurface = 10070,
    kGfxCmd_RegisterNativeTexture = 10071,
    kGfxCmd_UnregisterNativeTexture = 10072,
    kGfxCmd_UploadTexture2D = 10073,
    kGfxCmd_UploadTextureSubData2D = 10074,
    kGfxCmd_UploadTextureCube = 10075,
    kGfxCmd_UploadTexture3D = 10076,
    kGfxCmd_DeleteTexture = 10077,
    kGfxCmd_GetTextureUploadInfo = 10078,
    kGfxCmd_UploadTextureArray = 10079,
    kGfxCmd_BeginFrame = 10080,
    kGfxCmd_EndFrame = 10081,
    kGfxCmd_PresentToDisplay = 10082,
    kGfxCmd_FinishRendering = 10084,
    kGfxCmd_InsertCPUFence = 10085,
    kGfxCmd_ImmediateVertex = 10086,
    kGfxCmd_ImmediateNormal = 10087,
    kGfxCmd_ImmediateColor = 10088,
    kGfxCmd_ImmediateTexCoordAll = 10089,
    kGfxCmd_ImmediateTexCoord = 10090,
    kGfxCmd_ImmediateBegin = 10091,
    kGfxCmd_ImmediateEnd = 10092,
    kGfxCmd_CaptureScreenshot = 10093,
    kGfxCmd_ReadbackImage = 10094,
    kGfxCmd_GrabIntoRenderTexture = 10095,
    kGfxCmd_SetExternalContext = 10096,
    kGfxCmd_ResetFrameStats = 10097,
    kGfxCmd_BeginFrameStats = 10098,
    kGfxCmd_EndFrameStats = 10099,
    kGfxCmd_SaveDrawStats = 10100,
    kGfxCmd_RestoreDrawStats = 10101,
    kGfxCmd_SynchronizeStats = 10102,
    kGfxCmd_SetGlobalDepthBias = 10103,
    kGfxCmd_SetSRGBWrite = 10105,
    kGfxCmd_Quit = 10106,
    kGfxCmd_CreateIndexBuffer = 10107,
    kGfxCmd_UpdateIndexBuffer = 10108,
    kGfxCmd_EndWriteIndices = 10109,
    kGfxCmd_DeleteIndexBuffer = 10110,
    kGfxCmd_CreateVertexBuffer = 10111,
    kGfxCmd_UpdateVertexBuffer = 10112,
    kGfxCmd_EndWriteVertices = 10113,
    kGfxCmd_DeleteVertexBuffer = 10114,
    kGfxCmd_GetVertexDeclaration = 10115,
    kGfxCmd_DrawBuffers = 10116,
    kGfxCmd_DynamicVBOReleaseChunk = 10117,
    kGfxCmd_DynamicVBODrawChunk = 10118,
    kGfxCmd_CallDisplayList = 10119,
    kGfxCmd_EndDisplayList = 10120,
    kGfxCmd_ReleaseThreadOwnership = 10127,
    kGfxCmd_AcquireThreadOwnership = 10128,
    kGfxCmd_InsertPluginEvent = 10138,
    kGfxCmd_SetComputeBufferData = 10139,
    kGfxCmd_GetComputeBufferData = 10140,
    kGfxCmd_CopyComputeBufferCount = 10141,
    kGfxCmd_SetRandomWriteTargetTexture = 10142,
    kGfxCmd_SetRandomWriteTargetBuffer = 10143,
    kGfxCmd_ClearRandomWriteTargets = 10144,
    kGfxCmd_CreateComputeProgram = 10145,
    kGfxCmd_DestroyComputeProgram = 10146,
    kGfxCmd_CreateComputeConstantBuffers = 10147,
    kGfxCmd_DestroyComputeConstantBuffers = 10148,
    kGfxCmd_CreateComputeBuffer = 10149,
    kGfxCmd_DestroyComputeBuffer = 10150,
    kGfxCmd_UpdateComputeResources = 10151,
    kGfxCmd_ComputeReservedHook = 10152,
    kGfxCmd_BindComputeImages = 10153,
    kGfxCmd_DispatchComputeProgram = 10154,
    kGfxCmd_DrawNullGeometry = 10155,
    kGfxCmd_DrawNullGeometryIndirect = 10156,
    kGfxCmd_SetStereoTarget = 10159,
    kGfxCmd_SetStereoParamA = 10160,
    kGfxCmd_SetStereoParamB = 10161,
    kGfxCmd_SetStereoParamC = 10162,
    kGfxCmd_SetTextureName = 10163,
    kGfxCmd_SetRenderSurfaceName = 10164,
    kGfxCmd_SetVertexBufferName = 10165,
    kGfxCmd_SetIndexBufferName = 10166,
    kGfxCmd_SetGpuProgramName = 10167,
    kGfxCmd_SetCameraFlags = 10168,

    kGfxCmd_First = 10001,
    kGfxCmd_Last = 10168,
};

// Sizes of the streams and their data blocks.
enum : size_t
{
    kGfxLiveStreamSize = 8 * 1024 * 1024,
    kGfxRecordingGrowStep = 8192,
    kGfxStreamingChunkSize = 4096,
    kGfxStreamingAlignment = 4,
};

// The fixed tables both ends use for counted lists.
enum
{
    kGfxMaxComputeEntries = 16,
    kGfxMaxDrawStreams = 8,
    kGfxDisplayListLevels = 4,
};

class ImageReference;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;
class GpuProgram;
class GpuProgramParameters;

// --- Records of the payloads ---

// 10004.
struct GfxCmdClear
{
    uint32_t clearFlags;
    ColorRGBAf color;
    float depth;
    int32_t stencil;
};
static_assert(sizeof(GfxCmdClear) == 28, "clear record");

// 10025: two flag bytes, two zero bytes, then the third argument.
struct GfxCmdStateFlags
{
    uint8_t lighting;
    uint8_t separateSpecular;
    uint8_t zero[2];
    int32_t colorMaterial;
};
static_assert(sizeof(GfxCmdStateFlags) == 8, "state flags record");

// 10034.
struct GfxCmdSetTexture
{
    int32_t stage;
    int32_t unit;
    int32_t samplerUnit;
    int32_t pad;
    TextureID texture;
    int32_t dimension;
    float mipBias;
};
static_assert(sizeof(GfxCmdSetTexture) == 32 && offsetof(GfxCmdSetTexture, texture) == 16, "texture record");

// 10035.
struct GfxCmdSetTextureParams
{
    TextureID texture;
    int32_t dimension;
    int32_t filterMode;
    int32_t wrapMode;
    int32_t anisoLevel;
    uint8_t hasMipMaps;
    uint8_t pad[3];
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdSetTextureParams) == 32 && offsetof(GfxCmdSetTextureParams, colorSpace) == 28,
              "texture parameter record");

// 10037: the worker stores the new program in *reply, then signals.
struct GfxCmdCreateGpuProgram
{
    const char* source;
    struct GpuProgramCreationOutput* output;
    GpuProgram** reply;
};
static_assert(sizeof(GfxCmdCreateGpuProgram) == 24, "program creation record");

// 10038: the six stages' programs, parameter sets and value-buffer sizes.
struct GfxCmdSetShaders
{
    GpuProgram* programs[6];
    const GpuProgramParameters* params[6];
    int32_t valueSizes[6];
};
static_assert(sizeof(GfxCmdSetShaders) == 120 && offsetof(GfxCmdSetShaders, valueSizes) == 96, "shader record");

// 10049.
struct GfxCmdBeginDynamicBatching
{
    ChannelAssigns channels;
    uint32_t availableChannels;
    int32_t stride;
    int32_t pad0;
    VertexDeclaration* declaration;
    int64_t maxVertices;
    int64_t maxIndices;
    int32_t topology;
    int32_t pad1;
};
static_assert(sizeof(GfxCmdBeginDynamicBatching) == 80 && offsetof(GfxCmdBeginDynamicBatching, declaration) == 48 &&
                  offsetof(GfxCmdBeginDynamicBatching, topology) == 72,
              "dynamic batching record");

// 10051: the transform, the 96-byte vertex data description copied, the
// vertex range, the caller's indices and the transform type.
struct GfxCmdDynamicBatchMesh
{
    Matrix4x4f matrix;
    uint8_t vertexData[96];
    int32_t firstVertex;
    int32_t vertexCount;
    const uint16_t* indices;
    int32_t indexCount;
    uint32_t transformType;
};
static_assert(sizeof(GfxCmdDynamicBatchMesh) == 184 && offsetof(GfxCmdDynamicBatchMesh, indices) == 168,
              "batched mesh record");

// 10053.
struct GfxCmdDynamicBatchMeshIndexed
{
    Matrix4x4f matrix;
    const void* vertices;
    int32_t vertexCount;
    int32_t pad;
    const uint16_t* indices;
    int32_t indexCount;
    uint32_t color;
};
static_assert(sizeof(GfxCmdDynamicBatchMeshIndexed) == 96 && offsetof(GfxCmdDynamicBatchMeshIndexed, indices) == 80,
              "batched indexed mesh record");

// 10062 (the argument order of SkinOnGPU).
struct GfxCmdSkinOnGPU
{
    VertexStreamSource source;
    VertexBuffer* influences;
    void* poses;
    VertexBuffer* destination;
    int32_t vertexCount;
    int32_t bonesPerVertex;
    uint32_t channelMask;
    uint8_t flush;
    uint8_t pad[3];
};
static_assert(sizeof(VertexStreamSource) == 16, "a stream record is 16 bytes");
static_assert(sizeof(GfxCmdSkinOnGPU) == 56 && offsetof(GfxCmdSkinOnGPU, vertexCount) == 40, "skinning record");

// 10063.
struct GfxCmdCreateColorSurface
{
    TextureID texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t depth;
    int32_t dimension;
    int32_t colorFormat;
    uint32_t createFlags;
    int32_t pad;
};
static_assert(sizeof(GfxCmdCreateColorSurface) == 40, "colour surface record");

// 10064.
struct GfxCmdCreateDepthSurface
{
    TextureID texture;
    int32_t width;
    int32_t height;
    int32_t samples;
    int32_t dimension;
    int32_t depthFormat;
    uint32_t createFlags;
};
static_assert(sizeof(GfxCmdCreateDepthSurface) == 32, "depth surface record");

// 10067 carries a RenderTargetSetup whose surfaces are client records.
static_assert(sizeof(RenderTargetSetup) == 112 && offsetof(RenderTargetSetup, colorCount) == 72,
              "render target setup record");

// 10073; bit 0 of uploadFlags passes the image by reference.
struct GfxCmdUploadTexture2D
{
    TextureID texture;
    int32_t dimension;
    int32_t dataSize;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t mipCount;
    uint32_t uploadFlags;
    int32_t usageMode;
    int32_t colorSpace;
    int32_t pad;
};
static_assert(sizeof(GfxCmdUploadTexture2D) == 48 && offsetof(GfxCmdUploadTexture2D, uploadFlags) == 32,
              "2D texture upload record");

// 10074; the image is always copied.
struct GfxCmdUploadTextureSubData2D
{
    TextureID texture;
    int32_t dataSize;
    int32_t mipLevel;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t format;
    int32_t colorSpace;
};
static_assert(sizeof(GfxCmdUploadTextureSubData2D) == 40, "texture sub-image record");

// 10108 and 10112; the data block follows when dataFollows is 1, by
// reference when bit 0 of the update flags is set.
struct GfxCmdUpdateBuffer
{
    void* buffer;
    int32_t usage;
    int32_t mode;
    uint64_t size;
    uint32_t flags;
    uint32_t dataFollows;
};
static_assert(sizeof(GfxCmdUpdateBuffer) == 32 && offsetof(GfxCmdUpdateBuffer, dataFollows) == 28, "buffer update record");

// 10109 and 10113; the written bytes follow as a copied block.
struct GfxCmdEndWriteBuffer
{
    void* buffer;
    uint64_t offset;
    uint64_t size;
};
static_assert(sizeof(GfxCmdEndWriteBuffer) == 24, "mapped write record");

// 10116: then the stream records (8-aligned) and the ranges.
struct GfxCmdDrawBuffers
{
    IndexBuffer* indexBuffer;
    int32_t streamCount;
    int32_t rangeCount;
    VertexDeclaration* declaration;
    ChannelAssigns channels;
    int32_t pad;
};
static_assert(sizeof(GfxCmdDrawBuffers) == 64 && offsetof(GfxCmdDrawBuffers, channels) == 24, "draw record");

// 10117: then the vertex bytes and (when indicesWritten is not 0) the index
// bytes, each as streaming data.
struct GfxCmdDynamicVBOChunk
{
    uint32_t stride;
    uint32_t verticesWritten;
    uint32_t indicesWritten;
    uint32_t topology;
};
static_assert(sizeof(GfxCmdDynamicVBOChunk) == 16, "chunk record");

// 10118.
struct GfxCmdDynamicVBODraw
{
    ChannelAssigns channels;
    int32_t pad;
    VertexDeclaration* declaration;
};
static_assert(sizeof(GfxCmdDynamicVBODraw) == 48 && offsetof(GfxCmdDynamicVBODraw, declaration) == 40, "chunk draw record");

// 10082: then the 36-byte present record when hasRecord is 1.
struct GfxCmdPresent
{
    uint8_t signal;
    uint8_t hasRecord;
    uint8_t zero[2];
    uint32_t presentCount;
};
static_assert(sizeof(GfxCmdPresent) == 8, "present word");
enum { kGfxPresentRecordSize = 36 };

// 10093: the reply byte is 0 until the worker answers.
struct GfxCmdCaptureScreenshot
{
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    uint8_t* destination;
    uint8_t* reply;
};
static_assert(sizeof(GfxCmdCaptureScreenshot) == 32, "screenshot record");

// 10031: the stage count and the slot's two flags after the record pointer.
struct GfxCmdCreateTextureCombiners
{
    int32_t stageCount;
    uint8_t hasVertexColorOrLighting;
    uint8_t hasSeparateSpecular;
    uint8_t zero[2];
};
static_assert(sizeof(GfxCmdCreateTextureCombiners) == 8, "combiner creation word");

// 10033: the per-combiner block at a multiple of 16 (a 16-byte texture
// binding per combiner, then a 16-byte texel parameter record per combiner),
// then the constant colours. At most this many combiners are carried.
enum { kGfxMaxStreamedCombiners = 4, kGfxTextureBindingSize = 16 };

// 10036: the flattened property block's two counts; the 16-byte property
// records and the 32-bit value words follow.
struct GfxCmdShaderProperties
{
    uint32_t propertyCount;
    uint32_t valueCount;
};
static_assert(sizeof(GfxCmdShaderProperties) == 8, "property block counts");

// 10048: one job record as the caller gave it (its vertex buffer a client
// proxy).
static_assert(sizeof(VertexWriteJobRecord) == 32 && offsetof(VertexWriteJobRecord, buffer) == 16, "vertex-write job record");

// 10069.
struct GfxCmdResolveDepth
{
    void* color;
    void* depth;
};
static_assert(sizeof(GfxCmdResolveDepth) == 16, "depth resolve record");

// 10070: the third value of the slot is not carried.
struct GfxCmdConfigureSurface
{
    void* surface;
    int32_t a;
    int32_t b;
};
static_assert(sizeof(GfxCmdConfigureSurface) == 16, "surface configuration record");

// 10071.
struct GfxCmdRegisterNativeTexture
{
    TextureID texture;
    uint64_t nativeTexture;
    uint8_t zero;
    uint8_t pad[7];
};
static_assert(sizeof(GfxCmdRegisterNativeTexture) == 24, "native texture record");

// 10075 and 10076: the slot's six values in order; the image is passed by
// reference when bit 0 of the upload options is set (the fifth value of
// 10075, the sixth of 10076).
struct GfxCmdUploadTextureVolume
{
    TextureID texture;
    int32_t dataSize;
    int32_t values[6];
    int32_t pad;
};
static_assert(sizeof(GfxCmdUploadTextureVolume) == 40 && offsetof(GfxCmdUploadTextureVolume, values) == 12,
              "cube and volume upload record");

// 10078: the reply is two 32-bit values, both 1 until the worker answers.
struct GfxCmdGetTextureUploadInfo
{
    int64_t width;
    int32_t values[5];
    int32_t pad;
    int32_t* reply;
};
static_assert(sizeof(GfxCmdGetTextureUploadInfo) == 40 && offsetof(GfxCmdGetTextureUploadInfo, reply) == 32,
              "upload information record");

// 10079: the image follows, copied, when its size is not 0.
struct GfxCmdUploadTextureArray
{
    TextureID texture;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t dataSize;
    int32_t format;
    int32_t pad;
};
static_assert(sizeof(GfxCmdUploadTextureArray) == 32, "texture array record");

// 10094: the reply byte is 0 until the worker answers.
struct GfxCmdReadbackImage
{
    ImageReference* image;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t destX;
    int32_t destY;
    uint8_t* reply;
};
static_assert(sizeof(GfxCmdReadbackImage) == 40 && offsetof(GfxCmdReadbackImage, reply) == 32, "read-back record");

// 10095.
struct GfxCmdGrabIntoRenderTexture
{
    void* color;
    void* depth;
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
static_assert(sizeof(GfxCmdGrabIntoRenderTexture) == 32, "grab record");

// 10140.
struct GfxCmdGetComputeBufferData
{
    ComputeBufferID buffer;
    uint64_t size;
    void* destination;
};
static_assert(sizeof(GfxCmdGetComputeBufferData) == 24, "compute read-back record");

// 10163-10167: the header of a name; the name bytes follow.
struct GfxCmdNameHeader
{
    uint64_t object;
    uint32_t length;
    uint32_t pad;
};
static_assert(sizeof(GfxCmdNameHeader) == 16, "name header");

// --- Writing ---

// The writer's side of one stream. recording: the stream is the growing
// buffer of a display-list recording, which never streams a block.
class GfxCommandWriter
{
public:
    GfxCommandWriter(StreamRingBuffer& stream, bool recording) : m_Stream(stream), m_Recording(recording) {}

    StreamRingBuffer& GetStream() { return m_Stream; }

    void WriteCommand(GfxCommand id) { m_Stream.WriteValueType<uint32_t>(id); }
    template<class T>
    void WriteValue(const T& value)
    {
        m_Stream.WriteValueType<T>(value);
    }
    // A record by its placement rule: 8-aligned when it holds a pointer or a
    // 64-bit member. Returns where it was written (null when it could not be).
    template<class T>
    T* WriteRecord(const T& record)
    {
        static_assert(sizeof(T) % 4 == 0, "records are whole words");
        void* at = m_Stream.GetWriteDataPointer(sizeof(T), alignof(T) >= 8 ? 8 : 4);
        if (at != nullptr)
            memcpy(at, &record, sizeof(T));
        return static_cast<T*>(at);
    }
    void Submit() { m_Stream.WriteSubmitData(); }

    // A data block after its record: by reference (the caller keeps the
    // memory unchanged until the worker has run the command), streamed in
    // chunks when larger than half the live ring, else copied inline.
    void WriteBufferData(const void* data, size_t size, bool byReference);
    // The total size, then chunks of at most 4,096 bytes, each followed by
    // the marker 1234 and published at once.
    void WriteStreamingData(const void* data, size_t size);
    // A name: the 16-byte header (object, length with the terminating zero),
    // then the characters and the zero, padded to whole words.
    void WriteName(uint64_t object, const char* name);

private:
    StreamRingBuffer& m_Stream;
    bool m_Recording;
};

// --- Reading ---

// Reads the record of type T by the writer's placement rule; it points into
// the stream and stays valid until the reader's next release.
template<class T>
inline const T* ReadGfxRecord(StreamRingBuffer& stream)
{
    return static_cast<const T*>(stream.GetReadDataPointer(sizeof(T), alignof(T) >= 8 ? 8 : 4));
}
