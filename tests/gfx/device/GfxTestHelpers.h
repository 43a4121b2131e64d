/*
 * Lets tests run device code without a GPU and inspect what it asked for. A test opens a
 * ScopedRecordingDevice, which becomes the current device; the code under test then calls it, and
 * the test reads back the call log, the recorded draws, the counters and the buffer bytes. Public
 * switches on the device choose between recording, failing and base behaviour, so they have to be
 * set before the code under test runs. Buffers and vertex declarations are real objects only while
 * recordBuffers is on. The scope classes put the global device and capabilities back when they
 * end.
 */
#pragma once
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/threads/ThreadID.h"
#include "gfx/device/ChannelAssigns.h"
#include "gfx/device/DynamicVBO.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GpuProgram.h"
#include "gfx/device/NullGfxDevice.h"
#include "render/shaders/lumaform/ShaderProgram.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VertexDeclarationCache.h"
#include "render/mesh/SharedMeshData.h"
#include "tests/support/LogCapture.h"
#include <gtest/gtest.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// A DynamicVBO that hands out chunks from its own memory and records the calls.
class RecordingDynamicVBO : public DynamicVBO
{
public:
    // The request is logged before the outcome is decided, so refused requests show up in calls
    // too. The returned pointers lead into the vectors below and hold until the next granted chunk
    // refills them.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType topology,
                  void** outVertices, uint16_t** outIndices) override
    {
        calls.push_back("GetChunk " + std::to_string(stride) + " " + std::to_string(maxVertices) + " " +
                        std::to_string(maxIndices) + " " + std::to_string(topology));
        // A refusal leaves both output pointers untouched.
        if (failRequests)
            return false;
        // The fill pattern makes vertices the caller did not write recognisable. Stride 12 with 4
        // vertices gives 48 bytes of 0xAB.
        vertices.assign(size_t(stride) * maxVertices, 0xAB);
        // Without indices the caller gets a null index pointer rather than the address of an empty
        // vector.
        indices.assign(maxIndices, 0xABAB);
        *outVertices = vertices.data();
        *outIndices = maxIndices != 0 ? indices.data() : nullptr;
        return true;
    }
    // Only the counts are logged. The written data stays in vertices and indices, where a test can
    // still read it.
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override
    {
        calls.push_back("ReleaseChunk " + std::to_string(verticesWritten) + " " + std::to_string(indicesWritten));
    }
    void DrawChunk(const ChannelAssigns&, VertexDeclaration*) override { calls.push_back("DrawChunk"); }

    // While set, GetChunk returns false, which exercises the caller's path for a missing chunk.
    bool failRequests = false;
    std::vector<std::string> calls;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
};

// Device buffers of the recording device: their bytes live in CPU memory.
template<class B>
class RecordingBuffer : public B
{
public:
    // Not virtual: the device casts to the recording type to reach it. The base fields are set
    // along with the bytes, so size, usage and mode read through the base agree with the last
    // upload.
    void Update(int usage, int mode, size_t size, const void* data)
    {
        this->m_Usage = usage;
        this->m_Mode = mode;
        this->m_BufferSize = size;
        // Null data only sizes the buffer. Growing from 8 to 16 bytes without data keeps the first
        // 8 and zeroes the rest.
        bytes.resize(size);
        if (data != nullptr && size != 0)
            memcpy(bytes.data(), data, size);
    }
    // The buffer stays the same object with the same bytes; a renewal shows up in renewCount
    // alone.
    GfxBuffer* RenewStorage() override
    {
        ++renewCount;
        return this;
    }
    std::vector<uint8_t> bytes;
    std::string name;
    int renewCount = 0;
};
typedef RecordingBuffer<VertexBuffer> RecordingVertexBuffer;
typedef RecordingBuffer<IndexBuffer> RecordingIndexBuffer;

// A declaration that remembers its layout.
class RecordingVertexDeclaration : public VertexDeclaration
{
public:
    // The layout is held by value, so it outlives the caller's argument.
    explicit RecordingVertexDeclaration(const VertexChannelsLayout& l) : layout(l) {}
    VertexChannelsLayout layout;
};

class RecordingDeclarationCache : public VertexDeclarationCache
{
public:
    // Has to happen here: once the base destructor runs, virtual calls no longer reach the
    // DestroyVertexDeclaration of this class.
    ~RecordingDeclarationCache() override { Clear(); }

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return new RecordingVertexDeclaration(layout);
    }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

// One DrawBuffers call.
struct RecordedDraw
{
    // The buffer and declaration pointers are borrowed and may dangle once their owner deletes
    // them. Streams and ranges are copies, so they survive the caller's arrays.
    IndexBuffer* indexBuffer;
    std::vector<VertexStreamSource> streams;
    std::vector<DrawBuffersRange> ranges;
    VertexDeclaration* declaration;
};

// Sets capability flags for a test's scope and restores them afterwards.
class ScopedGraphicsCaps
{
public:
    // Copies the whole capability record, so a test may change any number of fields. Nested scopes
    // unwind in reverse order, each putting back what it found.
    ScopedGraphicsCaps() : m_Saved(GetGraphicsCaps()) {}
    ~ScopedGraphicsCaps() { GetGraphicsCaps() = m_Saved; }
    // Writes go to the live global record, not to the saved copy.
    GraphicsCaps* operator->() { return &GetGraphicsCaps(); }

private:
    GraphicsCaps m_Saved;
};

// The device that renders nothing, recording the calls made to the slots the
// base class leaves to the back ends, so tests can see what the base does.
class RecordingGfxDevice : public NullGfxDevice
{
public:
    // The matrices start as identity so that the getters return defined values before any setter
    // is called.
    explicit RecordingGfxDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x, bool openGLClipSpace = true)
        : NullGfxDevice(renderer)
    {
        m_UsesOpenGLClipSpace = openGLClipSpace;
        m_World.SetIdentity();
        m_View.SetIdentity();
        m_Projection.SetIdentity();
    }

    // Allocates under the kMemGfxDevice label; ScopedRecordingDevice ends such a device with
    // DeleteDevice, not with a plain delete.
    static RecordingGfxDevice* Create(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
    {
        return QuarnNew<RecordingGfxDevice>(kMemGfxDevice, renderer);
    }

    // Entries are in call order, and arguments that matter are part of the text. Draws are not in
    // here; they go to the draws list.
    std::vector<std::string> calls;
    int invalidateCount = 0;
    int dynamicVBOsCreated = 0;
    bool createNoDynamicVBO = false;
    // Borrowed pointer to the latest one handed out; it must not be used after the device has
    // destroyed its dynamic VBO.
    RecordingDynamicVBO* lastDynamicVBO = nullptr;

    // Compares the whole entry, arguments included: "SetStencilReference" does not match a logged
    // "SetStencilReference 3".
    bool Called(const std::string& name) const
    {
        for (const std::string& c : calls)
            if (c == name)
                return true;
        return false;
    }

    void InvalidateState() override
    {
        // Logged before the base runs, so any overridden slot the base calls in turn appears later
        // in the log. The other forwarding overrides keep the same order.
        ++invalidateCount;
        calls.push_back("InvalidateState");
        GfxDevice::InvalidateState();
    }

    // Pure slots.
    void Clear(uint32_t, const ColorRGBAf&, float, int) override { calls.push_back("Clear"); }
    // This and the next two log the bare name, so a test can tell that a state was set but not
    // which one.
    void SetBlendState(const DeviceBlendState*, float) override { calls.push_back("SetBlendState"); }
    void SetRasterState(const DeviceRasterState*) override { calls.push_back("SetRasterState"); }
    void SetDepthState(const DeviceDepthState*) override { calls.push_back("SetDepthState"); }
    void SetStencilState(const DeviceStencilState*, int ref) override { calls.push_back("SetStencilState " + std::to_string(ref)); }
    void SetStencilReference(int ref) override
    {
        calls.push_back("SetStencilReference " + std::to_string(ref));
        GfxDevice::SetStencilReference(ref);
    }
    void EnableFog(const GfxFogParams& fog) override
    {
        calls.push_back("EnableFog " + std::to_string(fog.mode));
        GfxDevice::EnableFog(fog);
    }
    void DisableFog() override
    {
        calls.push_back("DisableFog");
        GfxDevice::DisableFog();
    }
    void SetStateFlags(bool lighting, bool separateSpecular, int colorMaterial) override
    {
        // The three values are joined without separators: lighting on, specular off and colour
        // material 2 give "SetStateFlags 102".
        calls.push_back(std::string("SetStateFlags ") + (lighting ? "1" : "0") + (separateSpecular ? "1" : "0") +
                        std::to_string(colorMaterial));
        GfxDevice::SetStateFlags(lighting, separateSpecular, colorMaterial);
    }
    void SetMaterial(const GfxMaterialParams& material) override
    {
        calls.push_back("SetMaterial");
        GfxDevice::SetMaterial(material);
    }
    void SetColor(const ColorRGBAf& color) override
    {
        calls.push_back("SetColor");
        GfxDevice::SetColor(color);
    }
    // With takesMainThreadShaders the main-thread program binding is recorded;
    // otherwise the threadable base refuses it.
    bool takesMainThreadShaders = false;
    void SetShadersMainThread(Lumaform::SubProgram* const programs[kShaderTypeCount], const Lumaform::PropertySheet* sheet,
                              const Lumaform::PropertySheet* global) override
    {
        if (!takesMainThreadShaders)
        {
            GfxThreadableDevice::SetShadersMainThread(programs, sheet, global);
            return;
        }
        // Each shader type adds " 1" or " 0" in index order, so the entry tells which stages were
        // bound. The property sheets are not recorded.
        std::string call = "SetShadersMainThread";
        for (int i = 0; i < kShaderTypeCount; ++i)
            call += programs[i] != nullptr ? " 1" : " 0";
        calls.push_back(call);
        for (int i = 0; i < kShaderTypeCount; ++i)
            lastPrograms[i] = programs[i];
    }
    // Borrowed pointers from the last recorded binding; a refused binding leaves them as they
    // were.
    Lumaform::SubProgram* lastPrograms[kShaderTypeCount] = {};
    // What CreateTextureCombiners answers: a valid handle unless refused.
    bool refuseTextureCombiners = false;
    // Counts refused requests as well.
    int combinersCreated = 0;
    void SetUserBackfaceMode(bool enable) override { m_UserBackfaceMode = enable; }
    void SetForceCullMode(int mode) override { m_ForceCullMode = mode; }
    void SetWorldMatrix(const Matrix4x4f& m) override { m_World = m; calls.push_back("SetWorldMatrix"); }
    void SetViewMatrix(const Matrix4x4f& m) override
    {
        m_View = m;
        // The view is also mirrored into the built-in shader parameters. The world and projection
        // setters do not do this, so a test that needs those there uses SetBuiltinMatrix.
        m_BuiltinParamValues.SetMatrixParam(kShaderMatView, m);
    }
    void SetProjectionMatrix(const Matrix4x4f& m) override { m_Projection = m; }
    const Matrix4x4f& GetWorldViewMatrix() const override { return m_World; }
    const Matrix4x4f& GetWorldMatrix() const override { return m_World; }
    const Matrix4x4f& GetViewMatrix() const override { return m_View; }
    const Matrix4x4f& GetProjectionMatrix() const override { return m_Projection; }
    // No clip space conversion is applied: the projection comes back as it was set.
    const Matrix4x4f& GetDeviceProjectionMatrix() const override { return m_Projection; }
    void SetInvertFrontFace(bool invert) override { calls.push_back(invert ? "SetInvertFrontFace true" : "SetInvertFrontFace false"); }
    void SetViewport(const RectInt& r) override { m_Viewport = r; }
    RectInt GetViewport() const override { return m_Viewport; }
    TextureCombinersHandle CreateTextureCombiners(int, const ParsedTextureStage*, const Lumaform::PropertySheet*, bool, bool) override
    {
        ++combinersCreated;
        // Its address serves as a non-null handle. Every successful call returns the same one, so
        // combinersCreated is the way to tell how many were made.
        static int s_Combiners;
        return refuseTextureCombiners ? TextureCombinersHandle() : TextureCombinersHandle(&s_Combiners);
    }
    // Records the block and how many draws came before it.
    void ApplyShaderProperties(const MaterialPropertyBlock& properties) override
    {
        // The number is the index of the next draw: a block stored with 2 was applied before
        // draws[2]. The block is kept by address, so its contents may have changed by the time a
        // test looks.
        appliedProperties.emplace_back(&properties, draws.size());
    }
    // Sub-programs are deleted right away (there is no command stream).
    void DestroySubProgram(Lumaform::SubProgram* subProgram) override
    {
        ++subProgramsDestroyed;
        // The label has to match the one the sub-program was allocated with.
        QuarnDelete(subProgram, kMemShader);
    }
    // What program creation answers: the base behaviour, or a test program
    // that reports itself supported or unsupported, or none.
    enum ProgramCreation { kCreateFromSource, kCreateSupported, kCreateUnsupported, kCreateNotBuilt, kCreateNone };
    ProgramCreation programCreation = kCreateFromSource;
    int programsCreated = 0;
    int subProgramsDestroyed = 0;
    GpuProgram* CreateGpuProgram(const char* source, GpuProgramCreationOutput& output) override
    {
        // Counted before the switch, so attempts that yield no program are included.
        ++programsCreated;
        switch (programCreation)
        {
        case kCreateFromSource: return GfxDevice::CreateGpuProgram(source, output);
        case kCreateSupported: return new TestGpuProgram(true);
        case kCreateUnsupported: return new TestGpuProgram(false);
        case kCreateNotBuilt: return new TestGpuProgram(false, -1, true);
        case kCreateNone: break;
        }
        return nullptr;
    }
    // Sets the base status flags directly, without compiling anything. Both flags are stored in
    // the negative sense, so supported = true becomes m_NotSupported = false.
    class TestGpuProgram : public GpuProgram
    {
    public:
        explicit TestGpuProgram(bool supported, int stage = -1, bool notBuilt = false)
        {
            m_NotSupported = !supported;
            m_ImplementedStage = stage;
            m_BuildFailed = notBuilt;
        }
        void ApplyGpuProgram(const GpuProgramParameters&, const uint8_t*) override {}
    };
    void SetLight(int light, const GfxVertexLight& data) override { SetLightShaderParams(light, data); }
    int GetActiveRenderTargetCount() const override { return 1; }
    void BeginFrame() override
    {
        // The base flag is kept in step with the log, so code asking whether a frame is open gets
        // the right answer. PresentFrame leaves it alone.
        m_InsideFrame = true;
        calls.push_back("BeginFrame");
    }
    void EndFrame() override
    {
        m_InsideFrame = false;
        calls.push_back("EndFrame");
    }
    void PresentFrame() override { calls.push_back("PresentFrame"); }
    DynamicVBO* CreateDynamicVBO() override
    {
        // Counted even when null is returned, so a test can see whether the caller tries again
        // after a failure.
        ++dynamicVBOsCreated;
        if (createNoDynamicVBO)
            return nullptr;
        lastDynamicVBO = new RecordingDynamicVBO();
        return lastDynamicVBO;
    }
    void SetShadersThreadable(GpuProgram* const[kShaderTypeCount], const GpuProgramParameters* const[kShaderTypeCount],
                              const uint8_t* const[kShaderTypeCount]) override
    {
        calls.push_back("SetShadersThreadable");
    }

    // Buffers, declarations and draws; with recordBuffers off the base slots
    // (no buffers) answer.
    bool recordBuffers = false;
    // Keeps the shared mesh records handed over until FlushSharedMeshData, as
    // a threaded device does until it has run the queued commands.
    bool deferSharedMeshDataRelease = false;
    // Records still owed a release. They are handed to the base in arrival order by
    // FlushSharedMeshData, at the latest when the device is destroyed.
    std::vector<SharedMeshData*> pendingSharedMeshData;
    std::vector<RecordedDraw> draws;
    std::vector<std::pair<const MaterialPropertyBlock*, size_t>> appliedProperties;
    // Raised on creation and lowered on deletion, so a value above zero at the end of a test means
    // a buffer was left behind. The upload counters only go up.
    int vertexBuffersLive = 0;
    int indexBuffersLive = 0;
    int vertexUploads = 0;
    int indexUploads = 0;
    // Fails the next mappings (BeginWriteVertices / BeginWriteIndices).
    bool failVertexMapping = false;
    bool failIndexMapping = false;

    // Buffers made by the base slot are not counted as live.
    IndexBuffer* CreateIndexBuffer() override
    {
        if (!recordBuffers)
            return GfxDevice::CreateIndexBuffer();
        ++indexBuffersLive;
        return new RecordingIndexBuffer();
    }
    void UpdateIndexBuffer(IndexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t) override
    {
        // Null is accepted and not counted as an upload, since callers may hold no buffer when
        // recordBuffers is off.
        if (buffer == nullptr)
            return;
        ++indexUploads;
        // The cast is unchecked: a non-null buffer must have come from CreateIndexBuffer with
        // recordBuffers on.
        static_cast<RecordingIndexBuffer*>(buffer)->Update(usage, mode, size, data);
    }
    void* BeginWriteIndices(IndexBuffer* buffer, size_t offset, size_t size) override
    {
        RecordingIndexBuffer* b = static_cast<RecordingIndexBuffer*>(buffer);
        // The range must fit the size set by the last update: in a 16 byte buffer, offset 8 with
        // size 8 is granted and size 9 is refused.
        if (b == nullptr || failIndexMapping || offset + size > b->bytes.size())
            return nullptr;
        // Points straight into the stored bytes, so writes land at once. A later update that
        // resizes the buffer can invalidate the pointer.
        return b->bytes.data() + offset;
    }
    // There is nothing to copy back; the byte count is logged so a test can compare it with what
    // was mapped.
    void EndWriteIndices(IndexBuffer*, size_t bytesWritten) override
    {
        calls.push_back("EndWriteIndices " + std::to_string(bytesWritten));
    }
    void DeleteIndexBuffer(IndexBuffer* buffer) override
    {
        // Returning early keeps the live count right when there was no buffer to delete.
        if (buffer == nullptr)
            return;
        --indexBuffersLive;
        delete static_cast<RecordingIndexBuffer*>(buffer);
    }
    VertexBuffer* CreateVertexBuffer() override
    {
        if (!recordBuffers)
            return GfxDevice::CreateVertexBuffer();
        ++vertexBuffersLive;
        return new RecordingVertexBuffer();
    }
    void UpdateVertexBuffer(VertexBuffer* buffer, int usage, int mode, size_t size, const void* data, uint32_t) override
    {
        if (buffer == nullptr)
            return;
        ++vertexUploads;
        static_cast<RecordingVertexBuffer*>(buffer)->Update(usage, mode, size, data);
    }
    void* BeginWriteVertices(VertexBuffer* buffer, size_t offset, size_t size) override
    {
        // Casting null yields null, so the check can follow the cast. Range rule and pointer
        // lifetime are those of BeginWriteIndices.
        RecordingVertexBuffer* b = static_cast<RecordingVertexBuffer*>(buffer);
        if (b == nullptr || failVertexMapping || offset + size > b->bytes.size())
            return nullptr;
        return b->bytes.data() + offset;
    }
    void EndWriteVertices(VertexBuffer*, size_t bytesWritten) override
    {
        calls.push_back("EndWriteVertices " + std::to_string(bytesWritten));
    }
    void DeleteVertexBuffer(VertexBuffer* buffer) override
    {
        if (buffer == nullptr)
            return;
        --vertexBuffersLive;
        delete static_cast<RecordingVertexBuffer*>(buffer);
    }
    void SetVertexBufferName(VertexBuffer* buffer, const char* name) override
    {
        // With recordBuffers off the name is dropped, and the cast to the recording type is not
        // attempted.
        if (recordBuffers && buffer != nullptr)
            static_cast<RecordingVertexBuffer*>(buffer)->name = name;
    }
    void SetIndexBufferName(IndexBuffer* buffer, const char* name) override
    {
        if (recordBuffers && buffer != nullptr)
            static_cast<RecordingIndexBuffer*>(buffer)->name = name;
    }
    VertexDeclaration* GetVertexDeclaration(const VertexChannelsLayout& layout) override
    {
        return recordBuffers ? m_Declarations.GetVertexDeclaration(layout) : GfxDevice::GetVertexDeclaration(layout);
    }
    size_t GetDeclarationCount() const { return m_Declarations.GetCount(); }
    void DrawBuffers(IndexBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                     const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                     const ChannelAssigns&) override
    {
        // Both arrays are copied by count, as the caller's may be temporary. The channel
        // assignment is not recorded.
        draws.push_back(RecordedDraw{indexBuffer, std::vector<VertexStreamSource>(streams, streams + streamCount),
                                     std::vector<DrawBuffersRange>(ranges, ranges + rangeCount), declaration});
    }
    void ReleaseSharedMeshData(SharedMeshData* data) override
    {
        // Null goes to the base even while deferring, so the pending list holds real records only.
        if (deferSharedMeshDataRelease && data != nullptr)
            pendingSharedMeshData.push_back(data);
        else
            GfxDevice::ReleaseSharedMeshData(data);
    }
    void FlushSharedMeshData()
    {
        // Names the base version on purpose: with deferral still on, the override would push each
        // record back into the list being walked.
        for (SharedMeshData* data : pendingSharedMeshData)
            GfxDevice::ReleaseSharedMeshData(data);
        pendingSharedMeshData.clear();
    }
    ~RecordingGfxDevice() override
    {
        // Cleanup happens in this body because virtual calls still reach the overrides here and
        // the members still exist. In the base destructor neither would hold.
        FlushSharedMeshData();
        DestroyDynamicVBO();
        DestroyImmediateModeData();
    }

    // Test access to base state set by back ends.
    void SetRendererForTest(GfxDeviceRenderer renderer) { m_Renderer = renderer; }
    // Writes the parameter table alone: setting kShaderMatView this way leaves GetViewMatrix
    // unchanged.
    void SetBuiltinMatrix(int index, const Matrix4x4f& m) { m_BuiltinParamValues.SetMatrixParam(index, m); }

private:
    // Destroyed after the destructor body has run, so declarations are still there during the
    // cleanup above.
    RecordingDeclarationCache m_Declarations;
    Matrix4x4f m_World, m_View, m_Projection;
    RectInt m_Viewport;
};

// Publishes a recording device as the current device for the test's scope.
class ScopedRecordingDevice
{
public:
    explicit ScopedRecordingDevice(GfxDeviceRenderer renderer = kGfxRendererOpenGLES3x)
    {
        // The memory labels must exist before Create allocates under one of them.
        InitializeMemoryLabelIDs();
        // GetGfxDevice returns a reference, so it is asked for only when a device is present.
        // Otherwise the previous device is remembered as null.
        m_Previous = IsGfxDevice() ? &GetGfxDevice() : nullptr;
        device = RecordingGfxDevice::Create(renderer);
        SetGfxDevice(device);
    }
    ~ScopedRecordingDevice()
    {
        // The old device becomes current first, so the global does not point at the recording
        // device once it is deleted.
        SetGfxDevice(m_Previous);
        device->DeleteDevice();
    }
    RecordingGfxDevice* operator->() { return device; }
    RecordingGfxDevice& operator*() { return *device; }

    // Owned by this scope; pointers taken from it must not be used after the scope ends.
    RecordingGfxDevice* device;

private:
    // Not owned, only put back. It has to outlive this scope, so nested scopes must end in reverse
    // order.
    GfxDevice* m_Previous;
};
