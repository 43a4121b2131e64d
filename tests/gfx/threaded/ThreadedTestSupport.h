/*
 * Puts a recording device behind GfxDeviceClient, so that tests can see which calls and data come
 * out at the far end of the client. The fixture registers Factory, CreateClientGfxDevice then
 * builds its client on a ThreadedTestDevice, and Device() reaches that device through the current
 * client. The device keeps some calls as counters or copied fields and turns others into lines of
 * text in the inherited call list. Handles and objects it made itself are recognised by address or
 * by dynamic_cast, which shows whether the client swapped its own records for real ones. With a
 * worker running, a test must wait for the client to finish before it reads most of this state.
 */
#pragma once
#include "tests/gfx/device/GfxTestHelpers.h"
#include "gfx/threaded/GfxCommandStream.h"
#include "gfx/threaded/GfxDeviceClient.h"
#include "gfx/threaded/GfxDeviceWorker.h"
#include "gfx/threaded/ThreadedDisplayList.h"
#include "gfx/fixedfunction/TextureCombinerInputs.h"
#include "gfx/gles/ComputeGLES.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/TexEnv.h"
#include "render/shaders/lumaform/ParsedShader.h"
#include <string>
#include <atomic>
#include <cstring>
#include <vector>

// The recording device with what the threaded tests watch: uploads, targets,
// presents and ownership hand-overs.
class ThreadedTestDevice : public RecordingGfxDevice
{
public:
    // Registers two member surfaces as the back buffer. They live inside the device, so their
    // handles must not be given to DestroyRenderSurface, which deletes its object.
    ThreadedTestDevice() : RecordingGfxDevice(kGfxRendererOpenGLES3x)
    {
        recordBuffers = true;
        m_BackColor.width = 320;
        m_BackColor.height = 200;
        m_BackDepth.colorSurface = false;
        SetBackBufferColorSurface(RenderSurfaceHandle(&m_BackColor));
        SetBackBufferDepthSurface(RenderSurfaceHandle(&m_BackDepth));
    }

    void UploadTexture2D(TextureID, int, const uint8_t* data, size_t dataSize, int, int, int, int, uint32_t, int, int) override
    {
        // Keeps the address as well as a copy: the address shows whether the caller's memory was
        // passed straight through, while the copy stays readable after that memory is gone.
        uploadData = data;
        uploadBytes.assign(data, data + dataSize);
    }
    void SetRenderTargets(const RenderTargetSetup& setup) override { lastTargets = setup; }
    // The surface is on the heap and belongs to whoever holds the handle, until
    // DestroyRenderSurface is called with it.
    RenderSurfaceHandle CreateRenderColorSurface(TextureID texture, int width, int height, int, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        return RenderSurfaceHandle(surface);
    }
    RenderSurfaceHandle CreateRenderDepthSurface(TextureID texture, int width, int height, int, int, int, uint32_t) override
    {
        RenderSurfaceBase* surface = new RenderSurfaceBase();
        surface->textureID = texture;
        surface->width = width;
        surface->height = height;
        // Set to false because this flag is what marks a surface as depth; the colour version
        // leaves it at its default.
        surface->colorSurface = false;
        return RenderSurfaceHandle(surface);
    }
    void DestroyRenderSurface(RenderSurfaceHandle& surface) override
    {
        // The handle comes by reference and is reset after the delete, so the caller keeps no
        // dangling pointer. An empty handle is counted too.
        ++surfacesDestroyed;
        delete surface.object;
        surface.Reset();
    }
    // This and the next three calls only count and do not log, so they never disturb a test that
    // compares the whole call list.
    void PresentFrame() override { ++presents; }
    void AcquireThreadOwnership() override { ++acquires; }
    void ReleaseThreadOwnership() override { ++releases; }
    void FinishRendering() override { ++finishes; }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange* ranges,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns&) override
    {
        // Streams and ranges are copied because the arrays belong to the caller. The index buffer
        // and the declaration are kept as bare pointers, good for comparing identity.
        draws.push_back(RecordedDraw{indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                                     std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration});
    }

    // --- The operations the slot tests watch: each logs its arguments as
    // the real device received them (a client record in place of a real
    // object shows as "proxy").
    template<class... Values>
    void Log(const char* name, const Values&... values)
    {
        // Each value adds a space and its Text form, so Log("AddBatchStats", 1, 2, 3) gives
        // "AddBatchStats 1 2 3". Without values the line is the bare name. A new argument type
        // needs a Text overload of its own.
        std::string line = name;
        ((line += " " + Text(values)), ...);
        calls.push_back(line);
    }
    static std::string Text(int value) { return std::to_string(value); }
    static std::string Text(uint32_t value) { return std::to_string(value); }
    static std::string Text(size_t value) { return std::to_string(value); }
    // std::to_string prints six decimals, so 2.5 appears as "2.500000" in an expected line.
    static std::string Text(float value) { return std::to_string(value); }
    static std::string Text(const char* value) { return value; }
    static std::string Text(const std::string& value) { return value; }
    // The letter keeps texture and buffer IDs apart: texture 5 is "T5", compute buffer 5 is "B5".
    static std::string Text(TextureID value) { return "T" + std::to_string(value.GetID()); }
    static std::string Text(ComputeBufferID value) { return "B" + std::to_string(value.GetID()); }
    // A real surface made by this device: its width; none: "null".
    static std::string Text(RenderSurfaceHandle surface)
    {
        return surface.object != nullptr ? "w" + std::to_string(surface.object->width) : "null";
    }
    // Compares addresses only; the value of s_Program plays no part. An empty handle shows as
    // "proxy" as well.
    static std::string Text(ComputeProgramHandle program) { return program.object == &s_Program ? "program" : "proxy"; }

    void InsertPluginEvent(int id) override { Log("InsertPluginEvent", id); }
    void SetStereoTarget(int v) override { Log("SetStereoTarget", v); }
    void SetStereoParamA(int v) override { Log("SetStereoParamA", v); }
    void SetStereoParamB(int v) override { Log("SetStereoParamB", v); }
    void SetStereoParamC(int v) override { Log("SetStereoParamC", v); }
    void SetRandomWriteTargetTexture(int index, TextureID texture) override { Log("SetRandomWriteTargetTexture", index, texture); }
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override { Log("SetRandomWriteTargetBuffer", index, buffer); }
    void ClearRandomWriteTargets() override { Log("ClearRandomWriteTargets"); }
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override
    {
        Log("CreateComputeBuffer", buffer, count, stride, flags);
    }
    void DestroyComputeBuffer(ComputeBufferID buffer) override { Log("DestroyComputeBuffer", buffer); }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        Log("CopyComputeBufferCount", source, destination, offset);
    }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        // Logs the size and the first and last byte, enough to notice a cut or shifted copy: the
        // bytes 5, 6, 7 give "3 5 7". An empty upload logs -1 twice and does not touch data, which
        // may then be null.
        Log("SetComputeBufferData", buffer, size, size != 0 ? int(bytes[0]) : -1, size != 0 ? int(bytes[size - 1]) : -1);
    }
    // Fills the destination with the bytes 1, 2, 3, ...
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override
    {
        // The value wraps at a byte, so the 256th byte is 0 and the 257th is 1 again.
        for (size_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(destination)[i] = uint8_t(i + 1);
        Log("GetComputeBufferData", buffer, size);
    }
    void DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t offset) override
    {
        Log("DrawNullGeometryIndirect", int(topology), arguments, offset);
    }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // The code is logged as text of exactly size characters, so a test can pass a readable
        // string as its program, with no terminator needed.
        Log("CreateComputeProgram", std::string(reinterpret_cast<const char*>(code), size));
        return ComputeProgramHandle(&s_Program);
    }
    void DestroyComputeProgram(ComputeProgramHandle& program) override
    {
        // Logged before the reset, while the handle still shows what the device received.
        Log("DestroyComputeProgram", program);
        program.Reset();
    }
    void ComputeReservedHook(ComputeProgramHandle program) override { Log("ComputeReservedHook", program); }
    void DispatchComputeProgram(ComputeProgramHandle program, int x, int y, int z) override
    {
        Log("DispatchComputeProgram", program, x, y, z);
    }
    // Constant buffers are the addresses of entries of this table.
    void CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* out) override
    {
        std::string line;
        for (int i = 0; i < count; ++i)
        {
            // Handles are given out from entry 0 on each call, so two calls return the same
            // addresses. The count may not exceed the 16 entries of the table.
            out[i].object = &s_ConstantBuffers[i];
            line += " " + std::to_string(sizes[i]);
        }
        // substr(1) cuts the space in front of the first entry and needs at least one entry to
        // work on. The other list-building methods rely on the same.
        Log("CreateComputeConstantBuffers", count, line.substr(1));
    }
    // Turns a handle into its place in the table: the address of entry 2 gives "cb2". A handle
    // that is neither null nor in the table was not made by this device and gives "proxy".
    static std::string ConstantBufferText(ConstantBufferHandle buffer)
    {
        for (int i = 0; i < 16; ++i)
            if (buffer.object == &s_ConstantBuffers[i])
                return "cb" + std::to_string(i);
        return buffer.object == nullptr ? "null" : "proxy";
    }
    void DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers) override
    {
        std::string line;
        for (int i = 0; i < count; ++i)
            line += " " + ConstantBufferText(buffers[i]);
        Log("DestroyComputeConstantBuffers", count, line.substr(1));
    }
    void UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                const ComputeConstantBufferData& data) override
    {
        std::string line;
        // Each entry reads buffer/size@offset:bindPoint=first byte. Table entry 0 with size 16,
        // offset 32 and bind point 2, where data.data[32] is 7, gives "cb0/16@32:2=7". The byte
        // proves that the offsets still match the data block that arrived with them.
        for (int i = 0; i < count; ++i)
            line += " " + ConstantBufferText(buffers[i]) + "/" + std::to_string(data.sizes[i]) + "@" +
                    std::to_string(data.offsets[i]) + ":" + std::to_string(data.bindPoints[i]) + "=" +
                    std::to_string(int(data.data[data.offsets[i]]));
        Log("UpdateComputeResources", count, dirtyMask, line.substr(1));
    }
    void BindComputeImages(const ComputeResourceBindings& b) override
    {
        std::string line;
        // Textures come first, then buffers, then random write targets, all in one line. A target
        // names its texture and its buffer joined by "+", as in "T3+B0/1/0". At least one of the
        // three lists must have an entry.
        for (int i = 0; i < b.textureCount; ++i)
            line += " " + Text(b.textures[i].texture) + "/" + std::to_string(b.textures[i].dimension) + "/" +
                    std::to_string(b.textures[i].unit) + "/" + std::to_string(b.textures[i].samplerKind);
        for (int i = 0; i < b.bufferCount; ++i)
            line += " " + Text(b.buffers[i].buffer) + "/" + std::to_string(b.buffers[i].binding) + "/" +
                    std::to_string(b.buffers[i].counterPoint);
        for (int i = 0; i < b.randomWriteCount; ++i)
            line += " " + Text(b.randomWrites[i].texture) + "+" + Text(b.randomWrites[i].buffer) + "/" +
                    std::to_string(b.randomWrites[i].binding) + "/" + std::to_string(b.randomWrites[i].counterPoint);
        Log("BindComputeImages", line.substr(1));
    }
    void RegisterNativeTexture(TextureID texture, intptr_t native) override { Log("RegisterNativeTexture", texture, int(native)); }
    void UnregisterNativeTexture(TextureID texture) override { Log("UnregisterNativeTexture", texture); }
    void ResolveDepthIntoTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth) override
    {
        Log("ResolveDepthIntoTexture", color, depth);
    }
    // The third number has no name here and is not logged, so a test cannot see it.
    void ConfigureRenderSurface(RenderSurfaceHandle surface, int a, int b, int) override { Log("ConfigureRenderSurface", surface, a, b); }
    void GrabIntoRenderTexture(RenderSurfaceHandle color, RenderSurfaceHandle depth, int x, int y, int w, int h) override
    {
        Log("GrabIntoRenderTexture", color, depth, x, y, w, h);
    }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int faceSize, int edge, int format, int mips,
                           uint32_t flags, int colorSpace) override
    {
        // The last byte stands for the whole block: it is right only if data and size both arrived
        // intact. The size must not be 0.
        Log("UploadTextureCube", texture, size, faceSize, edge, format, mips, flags, colorSpace, int(data[size - 1]));
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int w, int h, int d, int format, int mips,
                         uint32_t flags) override
    {
        Log("UploadTexture3D", texture, size, w, h, d, format, mips, flags, int(data[size - 1]));
    }
    void UploadTextureArray(TextureID texture, int w, int h, int d, const uint8_t* data, size_t size, int format) override
    {
        // Null data is allowed and shows as "null"; otherwise the last byte is logged, which needs
        // a size above 0.
        Log("UploadTextureArray", texture, w, h, d, size, format, data != nullptr ? std::to_string(data[size - 1]) : "null");
    }
    // Answers 7 and 9 to any request, so a caller can check that both results came back and were
    // not swapped.
    void GetTextureUploadInfo(int w, int h, int d, int format, int mips, int flags, int* outA, int* outB) override
    {
        Log("GetTextureUploadInfo", w, h, d, format, mips, flags);
        *outA = 7;
        *outB = 9;
    }
    bool ReadbackImage(ImageReference&, int x, int y, int w, int h, int dx, int dy) override
    {
        // Reports success without touching the image, so only the forwarded rectangle and the
        // returned value can be tested.
        Log("ReadbackImage", x, y, w, h, dx, dy);
        return true;
    }
    void SetGpuProgramName(GpuProgram*, const char* name) override { Log("SetGpuProgramName", name); }
    void CreateConstantBuffer(int name, int size) override { Log("CreateConstantBuffer", name, size); }
    void IncrementSetPassCount() override { Log("IncrementSetPassCount"); }
    void AddBatchStats(int a, int b, int c) override { Log("AddBatchStats", a, b, c); }
    void AddStaticBatchStats(int a, int b, int c) override { Log("AddStaticBatchStats", a, b, c); }
    void BeginDynamicBatching(const ChannelAssigns&, uint32_t available, int stride, VertexDeclaration* declaration,
                              int maxVertices, int maxIndices, GfxPrimitiveType topology) override
    {
        // "proxy" means the client's own ThreadedVertexDeclaration got through to the device.
        // Anything else shows as "real", a null pointer included.
        Log("BeginDynamicBatching", available, stride, dynamic_cast<ThreadedVertexDeclaration*>(declaration) ? "proxy" : "real",
            maxVertices, maxIndices, int(topology));
    }
    void DynamicBatchMesh(const Matrix4x4f& matrix, const SharedMeshData&, int first, int count, const uint16_t* indices,
                          int indexCount, uint32_t transformType) override
    {
        // One matrix element and the first index are enough to recognise the mesh; indices must
        // hold at least one entry.
        Log("DynamicBatchMesh", matrix.Get(0, 3), first, count, int(indices[0]), indexCount, transformType);
    }
    void DynamicBatchMeshIndexed(const Matrix4x4f&, const void* vertices, int count, const uint16_t* indices, int indexCount,
                                 uint32_t color) override
    {
        Log("DynamicBatchMeshIndexed", int(*static_cast<const uint8_t*>(vertices)), count, int(indices[0]), indexCount, color);
    }
    void DynamicBatchSprites(const SpriteRenderData* const* sprites, int count, const uint32_t* values, int valueCount) override
    {
        // Looks at the last sprite and the last value, so a list that was cut short shows up. Both
        // counts must be at least 1.
        Log("DynamicBatchSprites", count, sprites[count - 1] != nullptr ? "set" : "null", valueCount, values[valueCount - 1]);
    }
    void EndDynamicBatching(uint32_t transformType) override { Log("EndDynamicBatching", transformType); }
    // Pose buffers of this device are instances of this class.
    struct PoseBuffer : GPUSkinPoseBuffer
    {
        uint32_t GetBoneCapacity() const override { return 0; }
    };
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override
    {
        Log("CreateGPUSkinPoseBuffer");
        return new PoseBuffer();
    }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override
    {
        // The type is checked before the delete, as dynamic_cast needs a live object.
        Log("DeleteGPUSkinPoseBuffer", dynamic_cast<PoseBuffer*>(buffer) != nullptr ? "real" : "proxy");
        delete buffer;
    }
    void UpdateSkinPoseBuffer(GPUSkinPoseBuffer* buffer, const Matrix4x4f* bones, int count) override
    {
        // Logs element (0, 3) of the last bone, so count must be at least 1 and the test should
        // give that bone a value of its own.
        Log("UpdateSkinPoseBuffer", dynamic_cast<PoseBuffer*>(buffer) != nullptr ? "real" : "proxy", count,
            bones[count - 1].Get(0, 3));
    }
    void SkinOnGPU(const VertexStreamSource& source, VertexBuffer* influences, GPUSkinPoseBuffer* poses, VertexBuffer* destination,
                   int vertexCount, int bonesPerVertex, uint32_t channelMask, bool flush) override
    {
        // Both vertex buffers and the skinned destination must be RecordingVertexBuffer objects to
        // show as "real"; a client's record or null shows as "other".
        auto kind = [](const VertexBuffer* buffer) { return dynamic_cast<const RecordingVertexBuffer*>(buffer) != nullptr ? "real" : "other"; };
        Log("SkinOnGPU", kind(source.buffer), source.stride, kind(influences), dynamic_cast<PoseBuffer*>(poses) ? "real" : "other",
            kind(destination), vertexCount, bonesPerVertex, channelMask, flush ? 1 : 0);
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        Log("ReleaseSharedMeshData");
        // Still runs the base implementation after logging, since an override that only logged
        // would skip what GfxDevice does with the data.
        GfxDevice::ReleaseSharedMeshData(data);
    }
    TextureCombinersHandle CreateTextureCombiners(int count, const ParsedTextureStage* stages, const Lumaform::PropertySheet*,
                                                  bool a, bool b) override
    {
        // Reads the first stage, so count must be at least 1.
        Log("CreateTextureCombiners", count, int(stages[0].colorCombiner), a ? 1 : 0, b ? 1 : 0);
        return TextureCombinersHandle(&s_Combiners);
    }
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override
    {
        Log("DeleteTextureCombiners", combiners.object == &s_Combiners ? "real" : "proxy");
        combiners.Reset();
    }
    // Both paths end here: the forwarded one resolves the stage's inputs.
    void SetTextureCombiners(TextureCombinersHandle combiners, const Lumaform::PropertySheet* material,
                             const Lumaform::PropertySheet* global) override
    {
        // A handle that is not this device's own is logged and goes no further, so the test sees
        // the mistake in the call list.
        if (combiners.object != &s_Combiners)
            return Log("SetTextureCombiners proxy");
        // Resolves one stage, taken from combinerStages; a test that comes this way has to set
        // that pointer first.
        SetTextureCombinersFromSheets(*this, combiners, combinerStages, 1, material, global);
    }
    void SetTextureCombinersThreadable(TextureCombinersHandle combiners, const void* bindings, const Vector4f* texelParams,
                                       const Vector4f* colors) override
    {
        // The bindings arrive untyped and are read as Lumaform::TextureBinding. Only the first
        // binding, texel parameter and colour are logged, so each array needs one entry.
        const Lumaform::TextureBinding* binding = static_cast<const Lumaform::TextureBinding*>(bindings);
        Log("SetTextureCombiners", combiners.object == &s_Combiners ? "real" : "proxy", int(binding->textureID),
            texelParams[0].x, colors[0].y);
    }
    void ApplyShaderProperties(const MaterialPropertyBlock& properties) override
    {
        // Looks the property up by name and registers the name if it is new. When the block has no
        // such float the line ends in -1.000000, so a test should not use -1 as its value.
        const float* value = properties.GetFloat(FastPropertyName(FastPropertyName::GetOrRegisterIndex("_SlotTestFloat")));
        Log("ApplyShaderProperties", int(properties.GetProperties().size()), value != nullptr ? *value : -1.0f);
    }
    void DestroySubProgram(Lumaform::SubProgram*) override { Log("DestroySubProgram"); }
    bool IsValidState() override { return valid; }
    // Claims success but leaves valid as it is; a test that wants the device to recover has to set
    // the flag itself.
    bool HandleInvalidState() override
    {
        Log("HandleInvalidState");
        return true;
    }
    void ResetDeviceResources() override { Log("ResetDeviceResources"); }
    // Adds 100 so that the native ID differs from the engine's: texture 5 answers 105, and a
    // caller that returned its own ID would be caught.
    uint32_t GetNativeTextureID(TextureID texture) override { return uint32_t(texture.GetID()) + 100; }
    void SetExternalContext(void*) override { Log("SetExternalContext"); }

    // Answer given by IsValidState; a test clears it to act out a lost device.
    bool valid = true;
    // Not owned; the test keeps the stages alive while combiners are being set.
    const ParsedTextureStage* combinerStages = nullptr;
    // This and the next two serve only as unique addresses for handles. Being static, they are
    // shared by all devices of this class, so handles from two clients look alike.
    static inline int s_Program = 0;
    static inline int s_Combiners = 0;
    static inline int s_ConstantBuffers[16] = {};

    // For comparing addresses only; the memory may be gone once the upload call has returned.
    const uint8_t* uploadData = nullptr;
    std::vector<uint8_t> uploadBytes;
    RenderTargetSetup lastTargets;
    int surfacesDestroyed = 0;
    int presents = 0;
    int finishes = 0;
    // Atomic, unlike the counters above, so a test may read these two while another thread is
    // handing the device over.
    std::atomic<int> acquires{0};
    std::atomic<int> releases{0};
    RenderSurfaceBase m_BackColor;
    RenderSurfaceBase m_BackDepth;
};

// Installs the test device as the real device of every client made in the
// fixture's scope and destroys the client at the end.
class ThreadedClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Done before any client exists, because Factory allocates the device under a memory
        // label.
        InitializeMemoryLabelIDs();
        SetRealGfxDeviceFactory(&Factory);
    }
    void TearDown() override
    {
        // The client goes first, while its factory is still registered; only then is the factory
        // taken out.
        DestroyClient();
        SetRealGfxDeviceFactory(nullptr);
    }

    GfxDeviceClient& MakeClient(uint32_t flags)
    {
        // One client exists at a time: a second call ends the first, and references to the old
        // client or its device are then dead. Lists should be released before that.
        DestroyClient();
        m_Client = static_cast<GfxDeviceClient*>(CreateClientGfxDevice(kGfxRendererOpenGLES3x, flags));
        return *m_Client;
    }
    void DestroyClient()
    {
        // May be called twice. The pointer is cleared afterwards, so a test can destroy its client
        // early and TearDown then finds nothing to do.
        if (m_Client != nullptr)
            m_Client->DeleteDevice();
        m_Client = nullptr;
    }
    // The unchecked cast holds because Factory makes nothing but ThreadedTestDevice. It needs a
    // live client.
    ThreadedTestDevice& Device() { return *static_cast<ThreadedTestDevice*>(m_Client->GetRealDevice()); }

    // Where the client's live stream writes next (without writing).
    size_t WritePosition()
    {
        StreamRingBuffer& stream = m_Client->GetLiveStream();
        // Asks for 0 bytes with alignment 4 and subtracts the buffer start, which gives an offset
        // that At can take. Two equal results around a call mean that it wrote nothing.
        return static_cast<uint8_t*>(stream.GetWriteDataPointer(0, 4)) - static_cast<uint8_t*>(stream.GetBuffer());
    }
    template<class T>
    T At(size_t offset)
    {
        T value;
        // Copying avoids alignment trouble at odd offsets; T has to be a plain type. The offset
        // counts from the buffer start, so the result is meaningful only while those bytes have
        // not been overwritten.
        memcpy(&value, static_cast<uint8_t*>(m_Client->GetLiveStream().GetBuffer()) + offset, sizeof(T));
        return value;
    }

    // Ignores both arguments: the device's constructor fixes the renderer, the same one MakeClient
    // asks for.
    static GfxDevice* Factory(GfxDeviceRenderer, bool) { return QuarnNew<ThreadedTestDevice>(kMemGfxDevice); }

    GfxDeviceClient* m_Client = nullptr;
};
