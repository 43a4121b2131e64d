/*
 * Plays back a byte stream of rendering commands. Execute walks the stream, checks that each
 * command's payload and property data lie inside it, and passes it to ExecuteCommand, which reads
 * fields at fixed offsets and drives the device, the materials or the global property sheet.
 * Temporary textures taken by one command go into the buffer's own list, where ResolveRenderTarget
 * finds them by name for later commands. They stay there after Execute returns, until a release
 * command or ReleaseTemporaryRenderTextures gives them back. Camera lists hold counted references
 * to buffers, and ExecuteCommandBuffersForEvent runs one event's list.
 */
#include "gfx/device/RenderingCommandBuffer.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryLabels.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GfxDevice.h"
#include "render/camera/Camera.h"
#include "render/camera/CameraUtil.h"
#include "render/camera/DrawUtil.h"
#include "render/camera/ImageFilters.h"
#include "render/camera/RenderBufferManager.h"
#include "render/camera/RenderLoop.h"
#include "render/camera/RenderManager.h"
#include "render/camera/RenderTexture.h"
#include "render/mesh/Mesh.h"
#include "render/mesh/Renderer.h"
#include "render/shaders/Material.h"
#include "render/shaders/MaterialPropertyBlock.h"
#include "render/shaders/lumaform/GlobalShaderProperties.h"
#include "render/shaders/lumaform/PassState.h"
#include "render/shaders/lumaform/PropertySheet.h"
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace
{
enum
{
    kCommandKindCount = 14,
    // One past the last kind, so a message that shows 14 as the previous command means the very
    // first command failed.
    kNoPreviousCommand = 14,
    kCommandDrawRenderer = 0,
    kCommandDrawMesh = 1,
    kCommandDrawProcedural = 2,
    kCommandDrawProceduralIndirect = 3,
    kCommandSetRenderTarget = 4,
    kCommandSetRenderTargetMulti = 5,
    kCommandBlit = 6,
    kCommandClear = 7,
    kCommandGetTemporary = 8,
    kCommandReleaseTemporary = 9,
    kCommandSetGlobalFloat = 10,
    kCommandSetGlobalVector = 11,
    kCommandSetGlobalMatrix = 12,
    kCommandSetGlobalTexture = 13,
    // Distance between property records in the stream. ExecuteCommand copies the records straight
    // into an array of MaterialPropertyBlock::Property, which relies on that type having exactly
    // this size.
    kPropertyRecordBytes = 16,
};

// Payload bytes after the kind word, indexed by kind and without the property data that may follow
// a draw. ExecuteCommand does no bounds checks of its own, so an entry must cover the highest
// offset its case reads: a global matrix takes 4 bytes of name and 64 of matrix, hence 68.
const uint32_t kPayloadSizes[kCommandKindCount] = {12, 84, 92, 104, 12, 112, 32, 28, 32, 4, 8, 20, 68, 16};

// Little-endian fields at any alignment.
template<class T>
T Read(const uint8_t* p)
{
    T value;
    // The bytes are taken in host order without swapping, so the little-endian stream needs a
    // little-endian machine.
    memcpy(&value, p, sizeof(T));
    return value;
}
int32_t ReadInt(const uint8_t* p) { return Read<int32_t>(p); }
float ReadFloat(const uint8_t* p) { return Read<float>(p); }
int16_t ReadShort(const uint8_t* p) { return Read<int16_t>(p); }
Matrix4x4f ReadMatrix(const uint8_t* p)
{
    Matrix4x4f matrix;
    memcpy(matrix.m_Data, p, 64);
    return matrix;
}

// Declared apart from the definition because GCC rejects a trailing attribute on a definition. It
// makes the compiler check the arguments against the format as for printf.
void ReportOnce(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ReportOnce(int mode, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, and the result is still terminated.
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    LogOutputOnce(message, mode, 0);
}

// Null without a render manager, so callers handle that case just like a missing camera.
Camera* GetCurrentCamera()
{
    RenderManager* manager = GetRenderManagerPtr();
    return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
}

// Indexed directly by command kind, which works because the four draw commands are kinds 0 to 3 in
// this order.
const char* const kPassMessages[4] = {
    "RenderingCommandBuffer: invalid pass index %i in DrawRenderer",
    "RenderingCommandBuffer: invalid pass index %i in DrawMesh",
    "RenderingCommandBuffer: invalid pass index %i in DrawProcedural",
    "RenderingCommandBuffer: invalid pass index %i in DrawProceduralIndirect",
};

// The passes a draw command runs: all of them for -1, else the one pass when
// it exists (reported otherwise).
bool GetPassRange(int kind, int pass, int passCount, int& first, int& last)
{
    if (pass == -1)
    {
        first = 0;
        // A material with no passes gives the range 0 to -1, so the caller's loop runs zero times
        // and nothing is reported.
        last = passCount - 1;
        return true;
    }
    if (pass < 0 || pass >= passCount)
    {
        ReportOnce(LogModeScriptError, kPassMessages[kind], pass);
        return false;
    }
    first = last = pass;
    return true;
}
} // namespace

RenderingCommandBuffer::RenderingCommandBuffer()
    : m_Commands(kMemRenderer), m_TemporaryTextures(kMemDynamicArray), m_Name(kMemRenderer), m_RefCount(1)
{
}

void RenderingCommandBuffer::SetName(const char* name)
{
    // A null name is stored as a lone terminator, just like an empty one, and the copy below is
    // skipped because memcpy must not get a null source.
    const size_t length = name != nullptr ? strlen(name) : 0;
    m_Name.resize_uninitialized(length + 1);
    if (length != 0)
        memcpy(m_Name.data(), name, length);
    m_Name[length] = 0;
}

bool RenderingCommandBuffer::ResolveRenderTarget(int kind, int temporaryName, const char* operation,
                                                 RenderTexture*& texture)
{
    // A built-in kind takes precedence, and the temporary name is then ignored. Any other kind
    // falls through to the name lookup.
    if (kind >= 1 && kind <= 14)
    {
        Camera* camera = GetCurrentCamera();
        RenderTexture* found = nullptr;
        if (camera != nullptr)
        {
            // The active texture counts only while a camera is current. Without one, kind 1 yields
            // null and still succeeds.
            if (kind == 1)
                found = RenderTexture::GetActive();
            else if (kind == 2)
                found = camera->GetTargetTexture();
            else
                found = camera->GetRenderLoop().GetBuiltinTarget(kind);
        }
        // Written before the check, so a built-in texture that fails to resolve leaves null and
        // not the caller's candidate.
        texture = found;
        if (kind <= 2 || found != nullptr)
            return true;
        ReportOnce(LogModeWarning, "CommandBuffer: built-in render texture type %i not found while executing %s (%s)", kind,
                   GetName(), operation);
        return false;
    }
    if (temporaryName == -1)
        return true;
    // The first entry with the name decides: if its texture is null, the search ends and the
    // lookup fails.
    for (const TemporaryTexture& entry : m_TemporaryTextures)
    {
        if (entry.name != temporaryName)
            continue;
        if (entry.texture != nullptr)
        {
            texture = entry.texture;
            return true;
        }
        break;
    }
    texture = nullptr;
    ReportOnce(LogModeWarning, "CommandBuffer: temporary render texture %s not found while executing %s (%s)",
               FastPropertyName(temporaryName).GetName(), GetName(), operation);
    return false;
}

void RenderingCommandBuffer::Execute(GlobalShaderProperties& state)
{
    const size_t size = m_Commands.size();
    if (size == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    // Nothing below uses this by name: its destructor puts the matrices back when the function
    // ends, after the render targets.
    DeviceMVPMatricesState savedMatrices(device);
    RenderTexture* savedActive = RenderTexture::GetActive();
    // Clamped so that the loop below cannot write past savedColors.
    const int savedCount = std::min(device.GetActiveRenderTargetCount(), int(kMaxSupportedRenderTargets));
    RenderSurfaceHandle savedColors[kMaxSupportedRenderTargets];
    for (int i = 0; i < savedCount; ++i)
        savedColors[i] = device.GetActiveRenderColorSurface(i);
    const RenderSurfaceHandle savedDepth = device.GetActiveRenderDepthSurface();
    const int savedFace = device.GetRenderTargetWord();
    // While a buffer runs, passes set their stencil state with its reference.
    const bool savedOwnStencil = Lumaform::PassesOwnStencil;
    // At the end the flag goes back to its saved value and not to false, so a caller that had
    // already set it keeps it.
    Lumaform::PassesOwnStencil = true;

    bool targetsChanged = false;
    int previous = kNoPreviousCommand;
    // Pointer and size are taken once, so the command list must not be changed while the buffer
    // runs.
    const uint8_t* bytes = m_Commands.data();
    // Positions are 64-bit so that sums with counts read from the stream cannot wrap: 4294967295
    // records of 16 bytes overflow 32 bits but not 64.
    uint64_t position = 0;
    while (position < size)
    {
        // Payload sizes are all multiples of four now, so this moves nothing. With a size of 30, a
        // command whose payload starts at 4 would end at 34 and the next one would start at 36.
        position = (position + 3) & ~uint64_t(3);
        // One to three leftover bytes at the end land here too, so the list must end exactly where
        // its last command ends.
        if (position + 4 > size)
        {
            ReportOnce(LogModeScriptError, "Truncated RenderingCommandBuffer command (previous command: %d) in %s", previous,
                       GetName());
            break;
        }
        const int32_t kind = ReadInt(bytes + position);
        position += 4;
        // The unsigned cast lets one comparison catch negative kinds as well: -1 becomes
        // 4294967295. The length of an unknown command is not known either, so there is no way to
        // step over it and the loop stops.
        if (uint32_t(kind) >= kCommandKindCount)
        {
            ReportOnce(LogModeScriptError, "Unknown RenderingCommandBuffer command: %d (previous command: %d) in %s", kind,
                       previous, GetName());
            break;
        }
        uint64_t payload = position;
        // This payload holds an eight-byte field and starts on an eight-byte offset, so whoever
        // writes the stream must insert the same padding. With the kind word at 8, the payload
        // would start at 12 and moves to 16; with the kind word at 4, it starts at 8 and stays.
        if (kind == kCommandDrawProceduralIndirect)
            payload = (payload + 7) & ~uint64_t(7);
        uint64_t end = payload + kPayloadSizes[kind];
        bool malformed = end > size;
        const uint8_t* records = nullptr;
        const uint8_t* values = nullptr;
        uint32_t recordCount = 0;
        uint32_t valueCount = 0;
        // The counts are read only after the fixed payload is known to fit, since they lie inside
        // it.
        if (!malformed && kind >= kCommandDrawMesh && kind <= kCommandDrawProceduralIndirect)
        {
            // Offset of the record count for kinds 1 to 3, with the count of value words in the
            // four bytes after it. Mesh draws thus have them at 76 and 80.
            static const uint32_t kCountOffsets[3] = {76, 84, 92};
            const uint32_t r = uint32_t(ReadInt(bytes + payload + kCountOffsets[kind - 1]));
            const uint32_t v = uint32_t(ReadInt(bytes + payload + kCountOffsets[kind - 1] + 4));
            // If either count is zero, no property data is expected at all, and the next command
            // follows the payload directly even when the other count is not zero.
            if (r != 0 && v != 0)
            {
                const uint64_t start = (end + 3) & ~uint64_t(3);
                // Records come first, then the value words. With start at 88, two records and five
                // words, the values begin at 120 and the command stops at 140.
                const uint64_t stop = start + uint64_t(r) * kPropertyRecordBytes + uint64_t(v) * 4;
                malformed = stop > size;
                if (!malformed)
                {
                    records = bytes + start;
                    values = records + uint64_t(r) * kPropertyRecordBytes;
                    recordCount = r;
                    valueCount = v;
                    end = stop;
                    // Every record's values must lie inside the value words.
                    for (uint32_t i = 0; i < r && !malformed; ++i)
                    {
                        MaterialPropertyBlock::Property record;
                        memcpy(&record, records + i * kPropertyRecordBytes, sizeof(record));
                        // For example, offset 4 with 4 rows, 1 column and array size 1 ends at
                        // word 8, so the command needs at least eight value words.
                        const uint64_t words = uint64_t(record.rows) * record.columns * record.arraySize;
                        malformed = uint64_t(record.offset) + words > v;
                    }
                }
            }
        }
        if (!malformed && kind == kCommandSetRenderTargetMulti)
        {
            const int32_t colors = ReadInt(bytes + payload);
            // ExecuteCommand uses this count as a loop bound and as an index into a fixed array,
            // so it has to be checked before the command runs.
            malformed = colors < 1 || colors > kMaxSupportedRenderTargets;
        }
        if (malformed)
        {
            ReportOnce(LogModeScriptError, "Malformed RenderingCommandBuffer command: %d (previous command: %d) in %s", kind,
                       previous, GetName());
            break;
        }
        position = end;
        ExecuteCommand(kind, bytes + payload, records, recordCount, values, valueCount, state, targetsChanged);
        previous = kind;
    }

    // A break out of the loop leads here as well, so a stream that stops halfway still gives the
    // caller its targets back.
    if (targetsChanged)
        RenderTexture::SetActiveSurfaces(savedCount, savedColors, savedDepth, savedActive, 0, savedFace, 0);
    Lumaform::PassesOwnStencil = savedOwnStencil;
}

// Runs one command whose extent Execute has already checked. A command that lacks an object it
// needs returns without effect, and the next one still runs. The targetsChanged flag is only ever
// set here, never cleared, so it adds up over the whole buffer.
void RenderingCommandBuffer::ExecuteCommand(int kind, const uint8_t* payload, const uint8_t* records,
                                            uint32_t recordCount, const uint8_t* values, uint32_t valueCount,
                                            GlobalShaderProperties& state, bool& targetsChanged)
{
    GfxDevice& device = GetGfxDevice();
    switch (kind)
    {
        case kCommandDrawRenderer:
        {
            Renderer* renderer = PPtr<Renderer>(ReadInt(payload)).DereferenceChecked();
            Quarn::Material* material = PPtr<Quarn::Material>(ReadInt(payload + 4)).DereferenceChecked();
            if (renderer == nullptr || material == nullptr || material->GetShader() == nullptr)
                return;
            int first, last;
            if (!GetPassRange(kind, ReadShort(payload + 10), material->GetPassCount(), first, last))
                return;
            // Brings the matrix and bounds up to date when the transform changed.
            if (renderer->IsTransformDirty() || renderer->AreBoundsDirty())
                renderer->GetWorldAABB();
            // Has to follow the refresh above, or a moved renderer would be drawn with its old
            // matrix.
            device.SetWorldMatrixAndType(renderer->GetWorldMatrix(), uint32_t(renderer->GetTransformType()));
            const int subset = renderer->GetSubsetIndex(ReadShort(payload + 8));
            for (int pass = first; pass <= last; ++pass)
                if (const ChannelAssigns* channels = material->SetPass(pass, state, 0))
                    renderer->Render(subset, *channels);
            return;
        }
        case kCommandDrawMesh:
        case kCommandDrawProcedural:
        case kCommandDrawProceduralIndirect:
        {
            // Mesh draws store the mesh reference at 64, right after the matrix, which pushes the
            // material to 68. The procedural kinds have no mesh, so their material is at 64.
            const int materialOffset = kind == kCommandDrawMesh ? 68 : 64;
            Quarn::Material* material = PPtr<Quarn::Material>(ReadInt(payload + materialOffset)).DereferenceChecked();
            Mesh* mesh = kind == kCommandDrawMesh ? PPtr<Mesh>(ReadInt(payload + 64)).DereferenceChecked() : nullptr;
            if (material == nullptr || (kind == kCommandDrawMesh && mesh == nullptr))
                return;
            // Mesh draws pack the subset and the pass as two 16-bit values at 72 and 74, while the
            // procedural kinds give the pass a full word at 68.
            const int pass = kind == kCommandDrawMesh ? ReadShort(payload + 74) : ReadInt(payload + 68);
            int first, last;
            if (!GetPassRange(kind, pass, material->GetPassCount(), first, last))
                return;
            // The records are copied into properly typed storage, but the value words are used in
            // place, so the block depends on the command bytes staying put until the draws are
            // done. With no records both pointers are null and the copy is skipped.
            dynamic_array<MaterialPropertyBlock::Property> properties(kMemTempAlloc);
            properties.resize_uninitialized(recordCount);
            if (recordCount != 0)
                memcpy(properties.data(), records, size_t(recordCount) * kPropertyRecordBytes);
            MaterialPropertyBlock block(properties.data(), recordCount, reinterpret_cast<const uint32_t*>(values),
                                        valueCount);
            device.SetWorldMatrixAndType(ReadMatrix(payload), 1);
            for (int p = first; p <= last; ++p)
            {
                const ChannelAssigns* channels = material->SetPass(p, state, 0);
                if (channels == nullptr)
                    continue;
                // Repeated for each pass and placed after SetPass, so that the block's values
                // apply to the pass just set.
                device.ApplyShaderProperties(block);
                if (kind == kCommandDrawMesh)
                    DrawUtil::DrawMeshRaw(*channels, *mesh, ReadShort(payload + 72), 0, nullptr);
                else if (kind == kCommandDrawProcedural)
                    Graphics::DrawProcedural(GfxPrimitiveType(ReadInt(payload + 72)), ReadInt(payload + 76),
                                             ReadInt(payload + 80));
                else
                {
                    // The field is eight bytes wide, but only its low 32 bits make up the buffer
                    // ID.
                    uint64_t arguments;
                    memcpy(&arguments, payload + 80, 8);
                    Graphics::DrawProceduralIndirect(GfxPrimitiveType(ReadInt(payload + 72)),
                                                     ComputeBufferID(uint32_t(arguments)), uint32_t(ReadInt(payload + 88)));
                }
            }
            return;
        }
        case kCommandSetRenderTarget:
        {
            RenderTexture* texture = PPtr<RenderTexture>(ReadInt(payload)).DereferenceChecked();
            // A reference that finds nothing, with no built-in kind and the name -1, still
            // succeeds with a null texture.
            if (!ResolveRenderTarget(ReadInt(payload + 4), ReadInt(payload + 8), "SetRenderTarget", texture))
                return;
            RenderTexture::SetActive(texture, 0, -1, 0);
            targetsChanged = true;
            return;
        }
        case kCommandSetRenderTargetMulti:
        {
            const int count = ReadInt(payload);
            RenderSurfaceHandle colors[kMaxSupportedRenderTargets];
            RenderTexture* firstTexture = nullptr;
            bool resolved = true;
            for (int i = 0; i < count; ++i)
            {
                // Each color slot is spread over three groups of eight words, starting at 4, 36
                // and 68. Slot 2 thus reads its reference at 12, its kind at 44 and its temporary
                // name at 76.
                RenderTexture* texture = PPtr<RenderTexture>(ReadInt(payload + 4 + 4 * i)).DereferenceChecked();
                // The &= does not short-circuit, so every slot is resolved and each failure gets
                // its own report before the command gives up.
                resolved &= ResolveRenderTarget(ReadInt(payload + 36 + 4 * i), ReadInt(payload + 68 + 4 * i),
                                                "SetRenderTarget color buffer", texture);
                RenderTexture* usable = RenderTexture::GetCreatedTarget(texture);
                // A slot without a usable created texture gets the back buffer's surface. Depth
                // below works the same way.
                colors[i] = usable != nullptr ? usable->GetColorSurfaceHandle() : device.GetBackBufferColorSurface();
                if (i == 0)
                    firstTexture = texture;
            }
            RenderTexture* depthTexture = PPtr<RenderTexture>(ReadInt(payload + 100)).DereferenceChecked();
            resolved &= ResolveRenderTarget(ReadInt(payload + 104), ReadInt(payload + 108), "SetRenderTarget depth buffer",
                                            depthTexture);
            RenderTexture* usableDepth = RenderTexture::GetCreatedTarget(depthTexture);
            const RenderSurfaceHandle depth =
                usableDepth != nullptr ? usableDepth->GetDepthSurfaceHandle() : device.GetBackBufferDepthSurface();
            // All or nothing: one unresolved slot leaves the current targets as they were.
            if (!resolved)
                return;
            RenderTexture::SetActiveSurfaces(count, colors, depth, firstTexture, 0, -1, 0);
            targetsChanged = true;
            return;
        }
        case kCommandBlit:
        {
            // Starts as null and not from the reference at offset 0, which may be a texture that
            // is not a render texture. Kinds 1 and 2 can also succeed with null, and then that
            // reference is used as well.
            RenderTexture* source = nullptr;
            if (!ResolveRenderTarget(ReadInt(payload + 4), ReadInt(payload + 8), "Blit source", source))
                return;
            RenderTexture* destination = PPtr<RenderTexture>(ReadInt(payload + 12)).DereferenceChecked();
            if (!ResolveRenderTarget(ReadInt(payload + 16), ReadInt(payload + 20), "Blit destination", destination))
                return;
            // Without a built-in or temporary source the referenced texture
            // (of any kind) is the source.
            Texture* sourceTexture = source;
            if (sourceTexture == nullptr)
                sourceTexture = PPtr<Texture>(ReadInt(payload)).DereferenceChecked();
            Quarn::Material* material = PPtr<Quarn::Material>(ReadInt(payload + 24)).DereferenceChecked();
            if (material != nullptr)
                Graphics::Blit(sourceTexture, destination, material, ReadShort(payload + 28), true, -1);
            else if (Quarn::Material* copy = GetBlitCopyMaterial())
                Graphics::Blit(sourceTexture, destination, copy, -1, true, -1);
            // Set even if no blit took place, which only means that Execute sets the saved targets
            // again at the end.
            targetsChanged = true;
            return;
        }
        case kCommandClear:
        {
            const ColorRGBAf color(ReadFloat(payload), ReadFloat(payload + 4), ReadFloat(payload + 8), ReadFloat(payload + 12));
            // Works on whatever targets are active at this point, so an earlier target command
            // decides what gets cleared.
            device.Clear(uint32_t(ReadInt(payload + 16)), color, ReadFloat(payload + 20), ReadInt(payload + 24));
            return;
        }
        case kCommandGetTemporary:
        {
            // The stored depth is in bits; the pool takes a depth format.
            const int depthBits = ReadInt(payload + 16);
            // Bit counts are rounded up to the next format, with 24 as the ceiling: 1 to 16 give
            // kDepth16, while 17, 24 and 32 all give kDepth24.
            const int depthFormat = depthBits <= 0    ? RenderTexture::kDepthNone
                                    : depthBits <= 16 ? RenderTexture::kDepth16
                                                      : RenderTexture::kDepth24;
            RenderBufferManager* pool = GetRenderBufferManagerPtr();
            RenderTexture* texture =
                pool != nullptr ? pool->GetTempBuffer(ReadInt(payload + 4), ReadInt(payload + 8), depthFormat,
                                                      ReadInt(payload + 12), 0, ReadInt(payload + 24), ReadInt(payload + 28))
                                : nullptr;
            // A request the pool cannot serve (no pool, a relative size
            // without a camera, an unsupported sample count) sets nothing and
            // adds no entry; later commands naming it report it as not found.
            if (texture == nullptr)
            {
                ReportOnce(LogModeWarning,
                           "CommandBuffer: temporary render texture %s could not be created while executing %s",
                           FastPropertyName(ReadInt(payload)).GetName(), GetName());
                return;
            }
            texture->SetFilterMode(ReadInt(payload + 20));
            // The same number serves as the shader property and as the key of the list entry, so
            // shaders and later commands find the texture under one name.
            state.GetSheet().SetTexture(FastPropertyName(ReadInt(payload)), texture);
            m_TemporaryTextures.push_back({ReadInt(payload), texture});
            return;
        }
        case kCommandReleaseTemporary:
        {
            const int name = ReadInt(payload);
            for (size_t i = 0; i < m_TemporaryTextures.size(); ++i)
            {
                if (m_TemporaryTextures[i].name != name)
                    continue;
                // The entry is dropped from the list even when there is no pool to take the
                // texture.
                if (RenderBufferManager* pool = GetRenderBufferManagerPtr())
                    pool->ReleaseTempBuffer(m_TemporaryTextures[i].texture);
                // The last entry fills the gap, which avoids shifting but does not keep the order:
                // releasing A from A, B, C leaves C, B. Only one entry is removed per command.
                m_TemporaryTextures[i] = m_TemporaryTextures.back();
                m_TemporaryTextures.pop_back();
                return;
            }
            // A name that is not in the list is ignored without a report.
            return;
        }
        case kCommandSetGlobalFloat:
            // Execute does not save or restore the property sheet, so global values set by a
            // buffer remain in the caller's state after it ends.
            state.GetSheet().SetFloat(FastPropertyName(ReadInt(payload)), ReadFloat(payload + 4));
            return;
        case kCommandSetGlobalVector:
            state.GetSheet().SetVector(FastPropertyName(ReadInt(payload)),
                                       Vector4f(ReadFloat(payload + 4), ReadFloat(payload + 8), ReadFloat(payload + 12),
                                                ReadFloat(payload + 16)));
            return;
        case kCommandSetGlobalMatrix:
            state.GetSheet().SetMatrix(FastPropertyName(ReadInt(payload)), ReadMatrix(payload + 4));
            return;
        case kCommandSetGlobalTexture:
        {
            RenderTexture* texture = PPtr<RenderTexture>(ReadInt(payload + 4)).DereferenceChecked();
            // On failure the property keeps its earlier value.
            if (ResolveRenderTarget(ReadInt(payload + 8), ReadInt(payload + 12), "SetGlobalTexture", texture))
                state.GetSheet().SetTexture(FastPropertyName(ReadInt(payload)), texture);
            return;
        }
    }
}

RenderingCommandBuffer* RenderingCommandBuffer::Create()
{
    // Raw storage plus placement new, matched by the explicit destructor call and FreeWithLabel in
    // Release. Both sides must use the same memory label, and a plain delete must not be used. A
    // failed allocation gives null.
    void* storage = QUARN_MALLOC_ALIGNED(kMemRenderer, sizeof(RenderingCommandBuffer), alignof(RenderingCommandBuffer));
    return storage != nullptr ? new (storage) RenderingCommandBuffer() : nullptr;
}

void RenderingCommandBuffer::Release()
{
    // The subtraction returns the count before it, so 1 means this was the last reference.
    // Acquire-release ordering makes other threads' earlier writes to the buffer visible before it
    // is destroyed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        this->~RenderingCommandBuffer();
        FreeWithLabel(this, kMemRenderer);
    }
}

void RenderingCommandBuffer::ReleaseTemporaryRenderTextures()
{
    if (m_TemporaryTextures.empty())
        return;
    // Without a pool the entries are simply discarded below, and a second call then returns at
    // once.
    if (RenderBufferManager* buffers = GetRenderBufferManagerPtr())
        for (const TemporaryTexture& entry : m_TemporaryTextures)
            buffers->ReleaseTempBuffer(entry.texture);
    m_TemporaryTextures.clear_dealloc();
}

CameraCommandBufferLists::CameraCommandBufferLists()
{
    // The elements of the array member are default-constructed, so their label can only be set
    // afterwards.
    for (dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
        list.set_memory_label(kMemDynamicArray);
}

// The event must be from 0 to 22, since it is used as an index without a check. Releasing may
// destroy the buffers, so the pointers are invalid from then until the list is cleared.
void CameraCommandBufferLists::RemoveEvent(int event)
{
    dynamic_array<RenderingCommandBuffer*>& list = m_Lists[event];
    for (RenderingCommandBuffer* buffer : list)
        buffer->Release();
    list.clear_dealloc();
}

void CameraCommandBufferLists::RemoveAll()
{
    for (int event = 0; event < kCameraEventCount; ++event)
        RemoveEvent(event);
}

void CameraCommandBufferLists::ReleaseTemporaryRenderTextures()
{
    for (dynamic_array<RenderingCommandBuffer*>& list : m_Lists)
        for (RenderingCommandBuffer* buffer : list)
            buffer->ReleaseTemporaryRenderTextures();
}

void ExecuteCommandBuffersForEvent(CameraCommandBufferLists& lists, int event, GlobalShaderProperties& state)
{
    // An event outside the range is ignored without a report, and GetList below relies on this
    // check.
    if (event < 0 || event >= CameraCommandBufferLists::kCameraEventCount)
        return;
    dynamic_array<RenderingCommandBuffer*>& list = lists.GetList(event);
    for (size_t i = 0; i < list.size(); ++i)
        list[i]->Execute(state);
}
