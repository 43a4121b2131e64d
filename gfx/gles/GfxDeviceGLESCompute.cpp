/*
 * Runs compute work on the OpenGL ES device and works out which memory barriers it needs. Each
 * write to a tracked buffer or texture leaves a stamp taken from a shared counter in m_State, and
 * each kind of barrier has the stamp of its last issue. Bind calls compare the two and only mark a
 * barrier as pending, so resources have to be bound before the dispatch or draw whose flush issues
 * it. Uploads, readbacks and counter copies issue theirs at once through BarrierIfWritten.
 * Programs are compiled from source and then reflected into lists of uniforms, buffers, textures
 * and images, which tell the caller where to bind.
 */
#include "gfx/gles/GfxDeviceGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GpuProgramParameters.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/DataBufferGLES.h"
#include "gfx/gles/ProgramUniformsGLES.h"
#include "gfx/gles/TextureFormatsGLES.h"
#include "gfx/gles/TexturesGLES.h"
#include "render/camera/RenderTexture.h"
#include "render/shaders/FastPropertyName.h"
#include <algorithm>
#include <cstring>

// Compute on the OpenGL ES device: compute buffers and programs, kernel
// resources, dispatches and procedural draws, and the tracking of GPU writes
// that decides which memory barriers a later use needs.

namespace
{
const int kRandomWriteLimit = DeviceStateGLES::kRandomWriteCount;

ComputeProgramGLES* AsProgram(ComputeProgramHandle handle) { return static_cast<ComputeProgramGLES*>(handle.object); }
}  // namespace

// ---------------------------------------------------------------------------
// Barriers

void GfxDeviceGLES::BarrierIfWritten(uint64_t writeStamp, int index)
{
    // A barrier stamp equal to or above the write stamp means a barrier of this kind already
    // followed the write. With a barrier stamp of 7, a write stamped 7 returns here, while one
    // stamped 8 goes on to issue a barrier.
    if (m_State.barrierStamps[index] >= writeStamp)
        return;
    const uint32_t bit = GLESEnums::BarrierBit(index);
    if (m_Api.gl.glMemoryBarrier != nullptr)
        m_Api.gl.glMemoryBarrier(bit);
    // The barrier takes the current count and the counter then moves on, so that later writes are
    // newer than it. At 10 the barrier gets 10 and the next upload is stamped 11. This is done
    // even when the entry point is null, which keeps the stamps consistent.
    m_State.barrierStamps[index] = m_State.writeCounter++;
    m_State.pendingBarriers &= ~bit;
}

// Issues the pending barriers that the coming command can need, in a single GL call. Kinds outside
// allowedBarriers stay pending for a later flush. When there is nothing to issue it returns before
// touching the mask, so a caller that narrowed or widened the mask has to put it back itself.
void GfxDeviceGLES::FlushMemoryBarriers()
{
    const uint32_t issued = m_State.pendingBarriers & m_State.allowedBarriers;
    if (issued == 0)
        return;
    if (m_Api.gl.glMemoryBarrier != nullptr)
        m_Api.gl.glMemoryBarrier(issued);
    for (int index = 0; index < DeviceStateGLES::kBarrierCount; ++index)
    {
        const uint32_t bit = GLESEnums::BarrierBit(index);
        if ((issued & bit) != 0)
        {
            m_State.barrierStamps[index] = m_State.writeCounter;
            m_State.pendingBarriers &= ~bit;
        }
    }
    // Advancing once, after the loop, gives the kinds issued together one stamp. Bind calls stamp
    // their writes with the counter plus one before this flush runs. With the counter at 10, the
    // barriers get 10 and the write about to happen already has 11, so it still counts as newer
    // than them.
    ++m_State.writeCounter;
    m_State.allowedBarriers = kBarrierMaskDraw;
}

uint64_t GfxDeviceGLES::GetTextureWriteStamp(TextureID texture) const
{
    const TextureRecordGLES* record = FindTextureRecordGLES(texture);
    // An unknown texture reports 0, which can't be newer than a barrier, so it asks for none.
    return record != nullptr ? record->writeStamp : 0;
}

// ---------------------------------------------------------------------------
// Compute buffers

ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID buffer)
{
    auto it = m_ComputeBuffers.find(buffer.GetID());
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    if (!GetGraphicsCaps().hasCompute || !id.IsValid())
        return;
    // The product is formed in 64 bits because the size is passed on as an int and has to be
    // checked against that limit first. 1000 elements of 16 bytes give 16000 and pass, while 2^28
    // elements of 16 bytes give 2^32 and are refused. A zero count or stride is refused too.
    const uint64_t bytes = uint64_t(count) * uint64_t(stride);
    if (bytes == 0 || bytes > uint64_t(INT32_MAX))
    {
        ReportError(LogModeError, __LINE__, "ComputeBuffer: %zu elements of %zu bytes cannot be made", count, stride);
        return;
    }
    // The id may already own a record. Its buffers have to be released before the map entry is
    // overwritten, or nothing would point to them any more. A call refused above leaves the old
    // record untouched.
    DestroyComputeBuffer(id);
    BufferManagerGLES& manager = GetBufferManagerGLES();
    ComputeBufferGLES* record = QuarnNew<ComputeBufferGLES>(kMemGfxDevice);
    record->data = manager.AcquireBuffer(int(bytes), kDataBufferCompute);
    record->data->EnsureSize(int(bytes));
    // GL does not define what new storage contains, so the buffer is cleared for shaders that read
    // an element before writing it.
    if (void* mapped = record->data->Map(0, int(bytes), GL_MAP_WRITE_BIT))
    {
        memset(mapped, 0, size_t(bytes));
        record->data->Unmap();
    }
    // Either of the bits 2 and 4 gives the record a second buffer of four bytes, which holds its
    // counter and starts at zero. The other methods test this pointer for null to see whether
    // there is a counter to bind or copy.
    if ((flags & 6u) != 0)
    {
        const uint32_t zero = 0;
        record->counter = manager.AcquireBuffer(4, kDataBufferComputeCounter);
        record->counter->Upload(0, 4, &zero);
    }
    record->stride = stride;
    record->count = count;
    record->flags = flags;
    m_ComputeBuffers[id.GetID()] = record;
}

// Releases both data buffers while the record still holds their pointers, then frees the record
// and drops the map entry. An unknown id is ignored, which lets CreateComputeBuffer call this
// without looking first.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id.GetID());
    if (it == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES* record = it->second;
    if (record->data != nullptr)
        record->data->Release();
    if (record->counter != nullptr)
        record->counter->Release();
    QuarnDelete(record, kMemGfxDevice);
    m_ComputeBuffers.erase(it);
}

void GfxDeviceGLES::DestroyComputeBuffers()
{
    // Each call erases the entry it was given, so the loop starts again from begin() and never
    // holds an iterator across the erase.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(ComputeBufferID(m_ComputeBuffers.begin()->first));
}

void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0 || size > size_t(INT32_MAX))
        return;
    // Data the GPU may still be using is not overwritten. A buffer that is in use, or too small,
    // is released and another one takes its place in the record. Its GL name can differ, so
    // bindings made earlier don't follow the change.
    if (record->data->IsInUse() || record->data->GetSize() < int(size))
    {
        record->data->Release();
        record->data = GetBufferManagerGLES().AcquireBuffer(int(size), kDataBufferCompute);
    }
    else
    {
        // Only a buffer that is kept can have earlier shader writes to wait for. The replacement
        // above needs no barrier for the old buffer's writes.
        BarrierIfWritten(record->writeStamp, kBarrierBufferUpdate);
    }
    record->data->Upload(0, int(size), data);
    // The upload itself counts as a write. It takes the current count, which is above the stamp of
    // a barrier issued just before, so later users of the buffer see it as newer.
    record->writeStamp = m_State.writeCounter;
    if (m_State.barrierStamps[kBarrierBufferUpdate] < record->writeStamp)
        m_State.pendingBarriers |= GLESEnums::BarrierBit(kBarrierBufferUpdate);
}

void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // Mapping past the end of the buffer would fail, so an oversized request is reported and the
    // destination stays unchanged. After this test the size also fits the int that Map takes.
    if (size > size_t(record->data->GetSize()))
    {
        ReportError(LogModeError, __LINE__, "ComputeBuffer: reading %zu bytes from a buffer of %d bytes", size,
                    record->data->GetSize());
        return;
    }
    // Shader writes become visible to a mapping only after a buffer update barrier, so it has to
    // be issued before Map.
    BarrierIfWritten(record->writeStamp, kBarrierBufferUpdate);
    const void* mapped = record->data->Map(0, int(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
        return;
    memcpy(destination, mapped, size);
    record->data->Unmap();
}

void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    ComputeBufferGLES* from = FindComputeBuffer(source);
    ComputeBufferGLES* to = FindComputeBuffer(destination);
    if (from == nullptr || to == nullptr || from->counter == nullptr)
        return;
    // The sum is made in 64 bits so that a large offset can't wrap. In 32 bits, 0xFFFFFFFC plus 4
    // would give 0 and pass the test.
    if (uint64_t(destinationOffset) + 4 > uint64_t(to->data->GetSize()))
    {
        ReportError(LogModeError, __LINE__, "ComputeBuffer: the count does not fit at offset %u", destinationOffset);
        return;
    }
    // Both the counter and the target may have been written by a shader. When the first call
    // issues a barrier it also raises the shared stamp, so the second call issues another only if
    // the target's write is newer still.
    BarrierIfWritten(from->writeStamp, kBarrierBufferUpdate);
    BarrierIfWritten(to->writeStamp, kBarrierBufferUpdate);
    to->data->CopySubData(*from->counter, 0, int(destinationOffset), 4);
}

// ---------------------------------------------------------------------------
// Random-write targets

namespace
{
// A slot holds a texture or a buffer, never both; an index past the last
// slot is reported and nothing is stored.
void SetRandomWriteTarget(DeviceStateGLES& state, int index, TextureID texture, ComputeBufferID buffer)
{
    if (index < 0 || index >= kRandomWriteLimit)
    {
        ReportError(LogModeWarning, __LINE__, "Random write target index out of bounds");
        return;
    }
    // The highest slot set so far bounds the loops that bind and clear the targets, so they don't
    // have to visit every slot.
    state.highestRandomWrite = std::max(state.highestRandomWrite, index);
    state.randomWriteTextures[index] = texture;
    state.randomWriteBuffers[index] = buffer;
}
}  // namespace

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // The empty buffer id evicts a buffer that held the slot before. The buffer variant does the
    // same with an empty texture id.
    SetRandomWriteTarget(m_State, index, texture, ComputeBufferID());
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    SetRandomWriteTarget(m_State, index, TextureID(), buffer);
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_State.highestRandomWrite && i < kRandomWriteLimit; ++i)
    {
        m_State.randomWriteTextures[i] = TextureID();
        m_State.randomWriteBuffers[i] = ComputeBufferID();
    }
    // With -1 the loops over the targets run zero times until a slot is set again.
    m_State.highestRandomWrite = -1;
}

void GfxDeviceGLES::BindRandomWriteTexture(TextureID texture, int unit)
{
    if (!texture.IsValid())
        return;
    Texture* object = Texture::FindTextureByID(texture);
    const RenderTexture* renderTexture =
        object != nullptr && object->IsDerivedFromClassID(RenderTexture::kClassID) ? static_cast<RenderTexture*>(object) : nullptr;
    // Only a render texture yields a format here. Another kind of texture, or an id that finds no
    // object, keeps -1 and ends in the warning below. The range test also has to come before the
    // format indexes the capability table.
    const int format = renderTexture != nullptr ? renderTexture->GetColorFormat() : -1;
    TextureRecordGLES* record = FindTextureRecordGLES(texture);
    if (record == nullptr || format < 0 || format >= kRenderTextureFormatCount ||
        !GetGraphicsCaps().supportsRandomWriteFormat[format])
    {
        ReportError(LogModeWarning, __LINE__, "Bad render texture format for random writes: Not supported as GL image unit format.");
        return;
    }
    // This looks at the previous write, so it has to run before the stamp is replaced below. The
    // barrier is only marked, and the next flush that allows image access issues it.
    if (record->writeStamp > m_State.barrierStamps[kBarrierImageAccess])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(kBarrierImageAccess);
    // The shader's write happens after the coming flush, which stamps its barriers with the
    // present counter. Adding one keeps this write newer than those barriers, so the next reader
    // asks for a new one.
    record->writeStamp = m_State.writeCounter + 1;
    // Level 0 is bound with the layered flag on, so a shader can reach all layers of an array,
    // cube or 3D texture. The access is read and write whatever the shader does with it.
    m_Api.gl.glBindImageTexture(GLuint(unit), record->name, 0, GL_TRUE, 0, GL_READ_WRITE, GetRenderTextureInternalFormat(format));
}

void GfxDeviceGLES::BindStorageBuffer(ComputeBufferID id, int binding, int counterPoint, bool resetCounter, bool markUsed,
                                      bool written)
{
    if (!id.IsValid())
        return;
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr)
        return;
    m_Api.BindShaderStorageBuffer(binding, record->data->GetGLName());
    if (markUsed)
        record->data->RecordRender();
    // The stamp tested here is that of an earlier write, so the test has to precede the new stamp
    // below. Reads need the barrier as much as writes do, which is why it doesn't depend on the
    // written flag.
    if (record->writeStamp > m_State.barrierStamps[kBarrierShaderStorage])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(kBarrierShaderStorage);
    // A buffer with flag bit 1 also marks the command barrier when it has a newer write, because
    // commands that read their arguments from a buffer are not covered by the storage barrier.
    if ((record->flags & 1u) != 0 && record->writeStamp > m_State.barrierStamps[kBarrierCommand])
        m_State.pendingBarriers |= GLESEnums::BarrierBit(kBarrierCommand);
    if (written)
    {
        // As with images, the write is dated one past the counter because it takes place after the
        // flush that precedes the command.
        record->writeStamp = m_State.writeCounter + 1;
        record->data->RecordUpdate();
    }
    if (record->counter != nullptr && counterPoint >= 0)
    {
        // The reset has to be done before the draw or dispatch uses the counter.
        // BindRandomWriteTargets asks for it, so those counters restart at zero each time it runs,
        // while BindComputeImages keeps the count from earlier dispatches.
        if (resetCounter)
        {
            const uint32_t zero = 0;
            record->counter->Upload(0, 4, &zero);
        }
        m_Api.BindAtomicCounterBuffer(counterPoint, record->counter->GetGLName());
    }
}

void GfxDeviceGLES::BindRandomWriteTargets()
{
    if (!GetGraphicsCaps().hasCompute)
        return;
    for (int i = 0; i <= m_State.highestRandomWrite && i < kRandomWriteLimit; ++i)
    {
        if (m_State.randomWriteTextures[i].IsValid())
        {
            BindRandomWriteTexture(m_State.randomWriteTextures[i], i);
            continue;
        }
        if (!m_State.randomWriteBuffers[i].IsValid())
            continue;
        // The counter point the current program declares for that binding.
        int counterPoint = -1;
        // Without current parameters, or when no entry matches, the point stays -1 and
        // BindStorageBuffer leaves the counter alone. If several entries share the binding, the
        // last one wins.
        if (const GpuProgramParameters* params = m_State.currentParameters)
            for (const GpuProgramParameters::BufferParameter& buffer : params->GetBufferParams())
                if (buffer.nameID != -1 && buffer.bindIndex == i)
                    counterPoint = buffer.value;
        BindStorageBuffer(m_State.randomWriteBuffers[i], i, counterPoint, true, false, true);
    }
}

// ---------------------------------------------------------------------------
// Programs

ComputeProgramHandle GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t codeSize)
{
    if (!GetGraphicsCaps().hasCompute || code == nullptr || codeSize == 0)
        return ComputeProgramHandle();
    // The code need not end in a zero byte. The length stops at the first zero or at codeSize,
    // whichever comes first, and the string adds the terminator that c_str() needs.
    const std::string source(reinterpret_cast<const char*>(code), strnlen(reinterpret_cast<const char*>(code), codeSize));
    uint32_t shader = m_Api.CompileShader(kGLESShaderCompute, source.c_str());
    if (!m_Api.CheckShader(shader))
    {
        m_Api.DeleteShader(shader);
        return ComputeProgramHandle();
    }
    ComputeProgramGLES* record = QuarnNew<ComputeProgramGLES>(kMemGfxDevice);
    record->program = m_Api.CreateComputeProgram(shader);
    // The program keeps the compiled stage; the shader object is not needed.
    m_Api.DeleteShader(shader);
    // A failed link is reported, but the handle is still returned and has to be destroyed like any
    // other. Methods that use the program check its name again.
    if (!m_Api.CheckProgram(record->program))
        ReportError(LogModeError, __LINE__, "ERROR: Unable to link compute shader!");
    return ComputeProgramHandle(record);
}

void GfxDeviceGLES::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramGLES* record = AsProgram(handle);
    if (record == nullptr)
        return;
    m_Api.DeleteProgram(record->program);
    QuarnDelete(record, kMemGfxDevice);
    // The caller's handle is emptied so that it can't reach the freed record. A second call with
    // it finds null and returns.
    handle.Reset();
}

namespace
{
ComputeUniform MakeKernelUniform(const GpuProgramParameters::ValueParameter& param)
{
    ComputeUniform uniform;
    uniform.nameID = param.nameID;
    // The result selects the GL call in UpdateComputeConstantBuffers: 0 takes the float calls, 1
    // the signed integer calls and 2 the unsigned ones. Data type 5 is the only one that maps to
    // 2.
    uniform.baseType = param.dataType == 0 ? 0 : param.dataType == 5 ? 2 : 1;
    uniform.location = param.index;
    uniform.arraySize = std::max<int32_t>(param.arraySize, 1);
    if (param.isMatrix != 0)
    {
        uniform.rows = param.rows;
        uniform.columns = param.columns;
    }
    else
    {
        // A vector is stored as a single column, with its component count in rows. A vector of
        // three with array size 0 becomes 3 rows, 1 column and 1 element, so three values are
        // expected when it is set.
        uniform.rows = std::max<int>(param.columns, 1);
        uniform.columns = 1;
    }
    return uniform;
}

// The storage blocks and the images a compute program declares, with their
// binding points and units.
template<class Visit>
void VisitStorageBlocks(const GLESEntryPoints& gl, uint32_t program, Visit visit)
{
    // These queries come with OpenGL ES 3.1. Without them nothing is visited and the caller's
    // buffer list stays empty.
    if (gl.glGetProgramInterfaceiv == nullptr || gl.glGetProgramResourceiv == nullptr)
        return;
    GLint count = 0;
    gl.glGetProgramInterfaceiv(program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[128] = {};
        gl.glGetProgramResourceName(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), sizeof(name), nullptr, name);
        const GLenum property = GL_BUFFER_BINDING;
        GLint binding = 0;
        gl.glGetProgramResourceiv(program, GL_SHADER_STORAGE_BLOCK, GLuint(i), 1, &property, 1, nullptr, &binding);
        visit(FastPropertyName::GetOrRegisterIndex(name), binding);
    }
}

bool IsImageType(GLenum type)
{
    switch (type)
    {
    case GL_IMAGE_2D: case GL_IMAGE_3D: case GL_IMAGE_CUBE: case GL_IMAGE_2D_ARRAY:
    case GL_INT_IMAGE_2D: case GL_INT_IMAGE_3D: case GL_INT_IMAGE_CUBE: case GL_INT_IMAGE_2D_ARRAY:
    case GL_UNSIGNED_INT_IMAGE_2D: case GL_UNSIGNED_INT_IMAGE_3D: case GL_UNSIGNED_INT_IMAGE_CUBE:
    case GL_UNSIGNED_INT_IMAGE_2D_ARRAY:
        return true;
    default:
        return false;
    }
}

template<class Visit>
void VisitImages(const GLESEntryPoints& gl, uint32_t program, Visit visit)
{
    GLint count = 0;
    gl.glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[128] = {};
        GLint size = 0;
        GLenum type = 0;
        gl.glGetActiveUniform(program, GLuint(i), sizeof(name), nullptr, &size, &type, name);
        // Samplers and plain values are skipped here, since DiscoverProgramUniforms deals with
        // those.
        if (!IsImageType(type))
            continue;
        GLint unit = 0;
        // The value of an image uniform is the number of its image unit, so reading the uniform
        // back gives the binding.
        gl.glGetUniformiv(program, gl.glGetUniformLocation(program, name), &unit);
        visit(FastPropertyName::GetOrRegisterIndex(name), unit);
    }
}
}  // namespace

void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgramHandle handle, ComputeKernelDescription& kernel,
                                                   ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                                   bool update)
{
    ComputeProgramGLES* record = AsProgram(handle);
    if (record == nullptr || !IsGLESName(record->program))
        return;
    // A first resolve builds the lists from nothing. An update keeps the kernel's textures,
    // buffers and images and changes only their binding points, so the entries that remain keep
    // their order.
    if (!update)
    {
        uniforms.uniforms.clear();
        constantBuffers.buffers.clear();
        kernel.textures.clear();
        kernel.buffers.clear();
        kernel.bufferExtras.clear();
        kernel.images.clear();
    }
    // These bindings are rebuilt in both modes, because they are collected again from the program
    // below.
    kernel.constantBufferBindings.clear();
    m_Api.UseProgram(record->program, false);

    GpuProgramParameters reflected;
    DiscoverProgramUniforms(record->program, reflected, nullptr, true);
    // 1.
    for (const GpuProgramParameters::ValueParameter& param : reflected.GetValueParams())
        if (param.columns != 0 || param.isMatrix != 0)
            uniforms.uniforms.push_back(MakeKernelUniform(param));
    // 2.
    for (const GpuProgramParameters::ConstantBuffer& buffer : reflected.GetConstantBuffers())
    {
        auto found = std::find_if(constantBuffers.buffers.begin(), constantBuffers.buffers.end(),
                                  [&buffer](const ComputeConstantBuffer& entry) { return entry.nameID == buffer.nameID; });
        // The constant buffer list is searched by name so that a block is described once, even if
        // an earlier resolve added it. Its bind point belongs to the kernel and is recorded
        // whether or not the block was new.
        if (found == constantBuffers.buffers.end())
        {
            ComputeConstantBuffer entry;
            entry.nameID = buffer.nameID;
            entry.size = buffer.size;
            for (const GpuProgramParameters::ValueParameter& member : buffer.valueParams)
                if (member.columns != 0 || member.isMatrix != 0)
                    entry.members.push_back(MakeKernelUniform(member));
            constantBuffers.buffers.push_back(std::move(entry));
        }
        kernel.constantBufferBindings.push_back({buffer.nameID, buffer.bindIndex});
    }
    // 3.
    for (const GpuProgramParameters::TextureParameter& texture : reflected.GetTextureParams())
    {
        if (!update)
        {
            kernel.textures.push_back({texture.nameID, texture.textureUnit, texture.samplerUnit});
            continue;
        }
        auto found = std::find_if(kernel.textures.begin(), kernel.textures.end(),
                                  [&texture](const ComputeKernelDescription::Texture& entry) { return entry.nameID == texture.nameID; });
        if (found != kernel.textures.end())
        {
            found->unit = texture.textureUnit;
            // A negative sampler unit means that the reflection has none to offer, so the one
            // already stored is kept.
            if (texture.samplerUnit >= 0)
                found->samplerUnit = texture.samplerUnit;
            continue;
        }
        // A name that is missing from the texture list may be stored as an image instead, so the
        // image of that name takes the unit.
        for (ComputeKernelDescription::NamedBinding& image : kernel.images)
            if (image.nameID == texture.nameID)
                image.binding = texture.textureUnit;
    }
    // 4.
    if (!update)
    {
        VisitStorageBlocks(m_Api.gl, record->program, [&kernel](int nameID, int binding) {
            kernel.buffers.push_back({nameID, binding});
            // Each buffer gets an entry at the same index in bufferExtras. The update path relies
            // on this pairing when it erases or rebinds.
            kernel.bufferExtras.push_back({4, 0});
        });
    }
    else
    {
        LabelledVector<ComputeKernelDescription::NamedBinding> reflectedBuffers{
            LabelledAllocator<ComputeKernelDescription::NamedBinding>(kMemTempAlloc)};
        VisitStorageBlocks(m_Api.gl, record->program,
                           [&reflectedBuffers](int nameID, int binding) { reflectedBuffers.push_back({nameID, binding}); });
        // The loop runs from the back because it erases as it goes. Removing entry 2 of 5 shifts
        // only entries 3 and 4, which were already handled.
        for (size_t i = kernel.buffers.size(); i-- > 0;)
        {
            auto match = std::find_if(reflectedBuffers.begin(), reflectedBuffers.end(),
                                      [&](const ComputeKernelDescription::NamedBinding& b) { return b.nameID == kernel.buffers[i].nameID; });
            // A buffer that this program no longer declares has no binding point, so it is dropped
            // from both lists at the same index.
            if (match == reflectedBuffers.end())
            {
                kernel.buffers.erase(kernel.buffers.begin() + ptrdiff_t(i));
                if (i < kernel.bufferExtras.size())
                    kernel.bufferExtras.erase(kernel.bufferExtras.begin() + ptrdiff_t(i));
                continue;
            }
            // Only the low 16 bits hold the binding point, and the high 16 bits are carried over.
            // A stored 0x00020003 with a new binding of 5 becomes 0x00020005. The extras entry
            // takes the plain 5.
            kernel.buffers[i].binding = int32_t((uint32_t(kernel.buffers[i].binding) & 0xFFFF0000u) | (uint32_t(match->binding) & 0xFFFFu));
            if (i < kernel.bufferExtras.size())
                kernel.bufferExtras[i].binding = match->binding;
        }
    }
    // 5.
    VisitImages(m_Api.gl, record->program, [&kernel, update](int nameID, int unit) {
        if (!update)
        {
            kernel.images.push_back({nameID, unit});
            return;
        }
        for (ComputeKernelDescription::NamedBinding& image : kernel.images)
            if (image.nameID == nameID)
                image.binding = unit;
    });
}

// ---------------------------------------------------------------------------
// Kernel constants

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const uint32_t* sizes, ConstantBufferHandle* outBuffers)
{
    if (outBuffers == nullptr)
        return;
    const bool compute = GetGraphicsCaps().hasCompute;
    // Every slot is written, with null when compute or the sizes are missing. The destroy and
    // update calls skip null slots, so the array can be passed to them in either case.
    for (int i = 0; i < count; ++i)
        outBuffers[i].object = compute && sizes != nullptr ? GetBufferManagerGLES().AcquireBuffer(int(sizes[i]), kDataBufferUniform)
                                                           : nullptr;
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ConstantBufferHandle* buffers)
{
    if (buffers == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        if (buffers[i].object != nullptr)
            static_cast<DataBufferGLES*>(buffers[i].object)->Release();
        // The cleared slot makes a repeated destroy harmless, as it is skipped the next time.
        buffers[i].object = nullptr;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(ComputeProgramHandle handle, const ComputeUniform& uniform, const void* data,
                                                 size_t size)
{
    ComputeProgramGLES* record = AsProgram(handle);
    if (record == nullptr || !IsGLESName(record->program) || data == nullptr)
        return;
    // Sizes are compared in elements of four bytes. An array of two 4 by 4 matrices expects 4 * 4
    // * 2 = 32 elements, which is 128 bytes. Too much data only brings a warning, because GL reads
    // no more than the declared count. Too little stops the call, since GL would read past the end
    // of the data.
    const int expected = uniform.rows * uniform.columns * uniform.arraySize;
    const int given = int(size / 4);
    if (given > expected)
        ReportError(LogModeWarning, __LINE__,
                    "ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess data is being discarded.",
                    given, expected);
    else if (given < expected)
    {
        ReportError(LogModeError, __LINE__,
                    "ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                    given, expected);
        return;
    }
    const GLESEntryPoints& gl = m_Api.gl;
    const GLuint program = record->program;
    const GLint location = uniform.location;
    const GLsizei count = uniform.arraySize;
    const int rows = uniform.rows;
    const int columns = uniform.columns;
    if (uniform.baseType == 0)
    {
        const float* values = static_cast<const float*>(data);
        if (columns == 1)
        {
            // The glProgramUniform calls name their program, so the values can be set without
            // making it current.
            switch (rows)
            {
            case 1: gl.glProgramUniform1fv(program, location, count, values); return;
            case 2: gl.glProgramUniform2fv(program, location, count, values); return;
            case 3: gl.glProgramUniform3fv(program, location, count, values); return;
            case 4: gl.glProgramUniform4fv(program, location, count, values); return;
            default: break;
            }
        }
        else if (rows >= 2)
        {
            // The two digits are rows, then columns, while GL names its matrix calls by columns
            // first. A matrix of 3 rows and 2 columns gives 32 and so uses Matrix2x3. GL_FALSE
            // means the data is already in column order.
            switch (rows * 10 + columns)
            {
            case 22: gl.glProgramUniformMatrix2fv(program, location, count, GL_FALSE, values); return;
            case 32: gl.glProgramUniformMatrix2x3fv(program, location, count, GL_FALSE, values); return;
            case 42: gl.glProgramUniformMatrix2x4fv(program, location, count, GL_FALSE, values); return;
            case 23: gl.glProgramUniformMatrix3x2fv(program, location, count, GL_FALSE, values); return;
            case 33: gl.glProgramUniformMatrix3fv(program, location, count, GL_FALSE, values); return;
            case 43: gl.glProgramUniformMatrix3x4fv(program, location, count, GL_FALSE, values); return;
            case 24: gl.glProgramUniformMatrix4x2fv(program, location, count, GL_FALSE, values); return;
            case 34: gl.glProgramUniformMatrix4x3fv(program, location, count, GL_FALSE, values); return;
            case 44: gl.glProgramUniformMatrix4fv(program, location, count, GL_FALSE, values); return;
            default: break;
            }
        }
        // One row of several columns (or a shape out of range) has no call.
        ReportError(LogModeError, __LINE__, "ComputeShader: a float uniform of %i rows and %i columns cannot be set", rows, columns);
        return;
    }
    if (uniform.baseType == 1)
    {
        const GLint* values = static_cast<const GLint*>(data);
        switch (rows)
        {
        case 1: gl.glProgramUniform1iv(program, location, count, values); return;
        case 2: gl.glProgramUniform2iv(program, location, count, values); return;
        case 3: gl.glProgramUniform3iv(program, location, count, values); return;
        case 4: gl.glProgramUniform4iv(program, location, count, values); return;
        default: break;
        }
    }
    else
    {
        const GLuint* values = static_cast<const GLuint*>(data);
        switch (rows)
        {
        case 1: gl.glProgramUniform1uiv(program, location, count, values); return;
        case 2: gl.glProgramUniform2uiv(program, location, count, values); return;
        case 3: gl.glProgramUniform3uiv(program, location, count, values); return;
        case 4: gl.glProgramUniform4uiv(program, location, count, values); return;
        default: break;
        }
    }
    ReportError(LogModeError, __LINE__, "ComputeShader: an integer uniform of %i rows cannot be set", rows);
}

void GfxDeviceGLES::UpdateComputeResources(int count, const ConstantBufferHandle* buffers, uint32_t dirtyMask,
                                           const ComputeConstantBufferData& data)
{
    if (buffers == nullptr || data.bindPoints == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        // A negative bind point marks a buffer that this kernel doesn't use, so it is neither
        // filled nor bound.
        if (data.bindPoints[i] < 0 || buffers[i].object == nullptr)
            continue;
        DataBufferGLES*& buffer = reinterpret_cast<DataBufferGLES*&>(const_cast<ConstantBufferHandle&>(buffers[i]).object);
        // The mask has one bit for each of the first 32 buffers, and i is tested first because a
        // shift by 32 or more is undefined. A mask of 5 uploads buffers 0 and 2, while buffer 1 is
        // only bound again with its old contents.
        if (i < 32 && (dirtyMask >> i) & 1u && data.data != nullptr && data.sizes != nullptr)
        {
            // A buffer still in use is swapped for another of the same size, so that earlier
            // dispatches keep the values they were given. The size is read before the release. The
            // new pointer goes back into the caller's handle through the reference, so later calls
            // and the final destroy find the right buffer.
            if (buffer->IsInUse())
            {
                const int size = buffer->GetSize();
                buffer->Release();
                buffer = GetBufferManagerGLES().AcquireBuffer(size, kDataBufferUniform);
            }
            buffer->Upload(0, int(data.sizes[i]), data.data + (data.offsets != nullptr ? data.offsets[i] : 0));
        }
        m_Api.BindUniformBuffer(data.bindPoints[i], buffer->GetGLName());
    }
}

// ---------------------------------------------------------------------------
// Binding, dispatch and procedural draws

void GfxDeviceGLES::BindComputeImages(const ComputeResourceBindings& bindings)
{
    for (int i = 0; i < bindings.textureCount; ++i)
    {
        const ComputeResourceBindings::Texture& texture = bindings.textures[i];
        if (!texture.texture.IsValid())
            continue;
        const TextureRecordGLES* record = FindTextureRecordGLES(texture.texture);
        // The texture may have been written as an image before, and sampling it then needs a
        // texture fetch barrier. It is only marked here, so DispatchComputeProgram has to come
        // after this method to issue it.
        if (record != nullptr && record->writeStamp > m_State.barrierStamps[kBarrierTextureFetch])
            m_State.pendingBarriers |= GLESEnums::BarrierBit(kBarrierTextureFetch);
        // A texture without a record binds name 0, so that the unit doesn't keep the texture of an
        // earlier kernel.
        BindTextureGLES(record != nullptr ? record->name : 0, texture.dimension, texture.unit, texture.samplerKind);
    }
    for (int i = 0; i < bindings.bufferCount; ++i)
    {
        const ComputeResourceBindings::Buffer& buffer = bindings.buffers[i];
        BindStorageBuffer(buffer.buffer, buffer.binding, buffer.counterPoint, false, true, false);
    }
    for (int i = 0; i < bindings.randomWriteCount; ++i)
    {
        const ComputeResourceBindings::RandomWrite& target = bindings.randomWrites[i];
        // The sign bit tells the two kinds of target apart. A binding of 0x80000003 is negative
        // and binds a texture to image unit 3, while a plain 3 binds a buffer to storage point 3.
        if (target.binding < 0)
            BindRandomWriteTexture(target.texture, int(uint32_t(target.binding) & 0x7FFFFFFFu));
        else
            BindStorageBuffer(target.buffer, target.binding, target.counterPoint, false, false, true);
    }
}

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgramHandle handle, int groupsX, int groupsY, int groupsZ)
{
    ComputeProgramGLES* record = AsProgram(handle);
    // A program whose link failed is not made current.
    if (record == nullptr || !IsGLESName(record->program) || m_Api.gl.glDispatchCompute == nullptr)
        return;
    m_Api.UseProgram(record->program, false);
    // The flush may issue only the kinds a dispatch can need, and the others stay pending for a
    // draw. It has to run after the resources are bound, as binding marks the barriers, and before
    // the dispatch reads them.
    m_State.allowedBarriers = kBarrierMaskDispatch;
    FlushMemoryBarriers();
    // The flush resets the mask only when it issued something, so it is put back here for the case
    // where nothing was pending.
    m_State.allowedBarriers = kBarrierMaskDraw;
    m_Api.gl.glDispatchCompute(GLuint(groupsX), GLuint(groupsY), GLuint(groupsZ));
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID arguments, uint32_t argumentsOffset)
{
    ComputeBufferGLES* record = FindComputeBuffer(arguments);
    if (record == nullptr)
        return;
    // The mask is switched before BeforeDrawCall, so that a flush made in there can include what
    // an indirect draw needs. It is restored straight after, which keeps later draws on the normal
    // mask.
    m_State.allowedBarriers = kBarrierMaskIndirectDraw;
    BeforeDrawCall();
    m_State.allowedBarriers = kBarrierMaskDraw;
    // The arguments are read by the GPU from this buffer, starting at argumentsOffset, so it has
    // to be bound before the draw is issued.
    m_Api.BindDrawIndirectBuffer(record->data->GetGLName());
    m_Api.DrawArraysIndirect(topology, argumentsOffset);
}
