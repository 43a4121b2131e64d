/*
 * Wraps GL buffers and recycles them so that writers need not touch storage the GPU may still be
 * reading. A writer acquires a buffer, fills it by Upload, Map or CopySubData, and marks each GPU
 * read with RecordRender; Release then gives it back. The manager's frame counter is the clock for
 * all stamps, so recycling works only if AdvanceFrame runs once per frame. A released buffer
 * passes from the pending list to a free list, and from there either to a new owner or to Destroy.
 */
#include "gfx/gles/DataBufferGLES.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/gles/GLESApi.h"
#include <algorithm>

namespace
{
// A buffer read by the GPU within this many frames is still in use.
constexpr uint32_t kFramesInFlight = 4;

// Guards the indexing of m_Free, which has one list per usage class.
bool ValidUsage(int usage) { return usage >= 0 && usage < kDataBufferUsageCount; }
}  // namespace

uint32_t GetDataBufferGLUsage(int usage)
{
    switch (usage)
    {
        case kDataBufferStaticVertex: return GL_STATIC_DRAW;
        case kDataBufferDynamicVertex: return GL_DYNAMIC_DRAW;
        case kDataBufferStreamOutVertex: return GL_STATIC_COPY;
        case kDataBufferStaticIndex: return GL_STATIC_DRAW;
        case kDataBufferDynamicIndex: return GL_DYNAMIC_DRAW;
        case kDataBufferUnused: return GL_STATIC_DRAW;
        case kDataBufferUniform:
        case kDataBufferCompute:
        case kDataBufferComputeCounter: return GL_DYNAMIC_DRAW;
        default:
            PrintConsole("ERROR: Invalid DataBufferGLES usage: %d", usage);
            return GL_DYNAMIC_DRAW;
    }
}

// ---------------------------------------------------------------------------
// DataBufferGLES

DataBufferGLES::DataBufferGLES(BufferManagerGLES& manager, int size, int usage)
    : m_Manager(&manager)
    , m_GLName(0)
    , m_Size(size)
    , m_Usage(usage)
    , m_GLUsage(GetDataBufferGLUsage(usage))
    , m_HasStorage(false)
    , m_ReadOnlyMap(false)
    , m_AllocationStamp(0)
    , m_UpdateStamp(0)
    , m_RenderStamp(0)
{
}

void DataBufferGLES::EnsureSize(int size)
{
    // Growing respecifies the storage without data, so the old contents are lost. A buffer that is
    // already large enough keeps both its contents and its size.
    if (!m_HasStorage || m_Size < size)
        RecreateWithData(size, nullptr);
}

void DataBufferGLES::RecreateWithData(int size, const void* data)
{
    GLESApi* api = GetGLESApi();
    if (api == nullptr)
        return;
    // The GL name is made on the first specification and kept from then on; later ones replace the
    // storage under the same name.
    if (m_GLName == 0)
        m_GLName = api->CreateBuffer(size_t(std::max(size, 0)), data, m_GLUsage);
    else
        api->BufferData(m_GLName, size_t(std::max(size, 0)), data, m_GLUsage);
    m_Size = size;
    m_AllocationStamp = int32_t(m_Manager->GetFrameCounter());
    m_HasStorage = true;
}

void DataBufferGLES::Upload(int offset, int length, const void* data)
{
    // The sum is taken in 64 bits so that a large offset plus length cannot wrap around and pass
    // the check.
    if (offset < 0 || length < 0 || int64_t(offset) + length > m_Size)
    {
        ReportError(LogModeError, __LINE__, "DataBufferGLES: upload of %d bytes at %d is outside the buffer of %d bytes",
                    length, offset, m_Size);
        return;
    }
    if (!m_HasStorage)
    {
        // A first upload that covers the whole buffer creates storage and contents in one GL call.
        // A partial one first needs storage of the full size, since BufferSubData can only write
        // into existing storage.
        if (offset == 0 && length == m_Size)
        {
            RecreateWithData(m_Size, data);
            return;
        }
        RecreateWithData(m_Size, nullptr);
    }
    if (data == nullptr)
        return;
    if (GLESApi* api = GetGLESApi())
        api->BufferSubData(m_GLName, size_t(offset), size_t(length), data);
    m_UpdateStamp = int32_t(m_Manager->GetFrameCounter());
}

void* DataBufferGLES::Map(int offset, int length, uint32_t access)
{
    if (!m_HasStorage)
        RecreateWithData(m_Size, nullptr);
    GLESApi* api = GetGLESApi();
    if (api == nullptr || offset < 0 || length < 0 || int64_t(offset) + length > m_Size)
        return nullptr;
    // Remembered for Unmap, which has no access bits of its own: a mapping that only read must not
    // count as an update.
    m_ReadOnlyMap = (access & GL_MAP_READ_BIT) != 0 && (access & GL_MAP_WRITE_BIT) == 0;
    return api->MapBufferRange(m_GLName, size_t(offset), size_t(length), access);
}

void DataBufferGLES::FlushMapped(int offset, int length)
{
    GLESApi* api = GetGLESApi();
    // Without map-range support there is no explicit flush to make, so the call is dropped.
    if (api == nullptr || !GetGraphicsCaps().gles.hasMapBufferRange)
        return;
    api->FlushMappedBufferRange(m_GLName, size_t(offset), size_t(length));
}

bool DataBufferGLES::Unmap()
{
    GLESApi* api = GetGLESApi();
    const bool result = api != nullptr && api->UnmapBuffer(m_GLName);
    if (!m_ReadOnlyMap)
        m_UpdateStamp = int32_t(m_Manager->GetFrameCounter());
    return result;
}

void DataBufferGLES::CopySubData(const DataBufferGLES& source, int sourceOffset, int destinationOffset, int length)
{
    if (!m_HasStorage)
        RecreateWithData(m_Size, nullptr);
    if (GLESApi* api = GetGLESApi())
        api->CopyBufferSubData(source.m_GLName, m_GLName, size_t(sourceOffset), size_t(destinationOffset), size_t(length));
    m_UpdateStamp = int32_t(m_Manager->GetFrameCounter());
}

void DataBufferGLES::RecordUpdate()
{
    m_UpdateStamp = int32_t(m_Manager->GetFrameCounter());
}

void DataBufferGLES::RecordRender()
{
    m_RenderStamp = int32_t(m_Manager->GetFrameCounter());
}

bool DataBufferGLES::IsInUse() const
{
    // A buffer rendered in frame 10 is in use through frame 13 (13 - 10 = 3) and free in frame 14.
    // The unsigned subtraction stays correct when the counter wraps. A buffer never rendered has
    // stamp 0 and therefore counts as in use during frames 0 to 3.
    return m_Manager->GetFrameCounter() - uint32_t(m_RenderStamp) < kFramesInFlight;
}

void DataBufferGLES::Release()
{
    m_Manager->ReleaseBuffer(this);
}

void DataBufferGLES::Destroy()
{
    // Without an API layer (no device any more) the GL object went with its context.
    if (m_GLName != 0)
    {
        if (GLESApi* api = GetGLESApi())
            api->DeleteBuffer(m_GLName);
    }
    // The object is gone after this line, so callers take it out of their lists first or no longer
    // follow the pointer.
    QuarnDelete(this, kMemGfxDevice);
}

// ---------------------------------------------------------------------------
// BufferManagerGLES

BufferManagerGLES::BufferManagerGLES()
    : m_FrameCounter(0)
    , m_Pending(LabelledAllocator<DataBufferGLES*>(kMemDynamicArray))
    , m_Free{FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice)),
             FreeList(std::less<int>(), LabelledAllocator<std::pair<const int, DataBufferGLES*>>(kMemGfxDevice))}
    , m_KeptNodes(kMemGfxDevice, kMaxKeptNodes)
{
}

void BufferManagerGLES::InsertFree(DataBufferGLES* buffer)
{
    // The key is the size at this moment. A buffer must not be resized while it is in a free list,
    // or its position would no longer match its size.
    m_KeptNodes.Insert(m_Free[buffer->m_Usage], buffer->m_Size, buffer);
}

DataBufferGLES* BufferManagerGLES::AcquireBuffer(int size, int usage)
{
    if (ValidUsage(usage))
    {
        FreeList& list = m_Free[usage];
        auto it = list.lower_bound(size);
        // lower_bound gives the smallest buffer that fits, and the limit keeps a small request
        // from tying up a large one. For a size of 1000, a free buffer of 1500 is taken, while one
        // of 2000 is left and a new buffer is made. A size of 0 never matches.
        if (it != list.end() && int64_t(it->first) < 2 * int64_t(size))
        {
            DataBufferGLES* buffer = it->second;
            m_KeptNodes.Erase(list, it);
            return buffer;
        }
    }
    // The reused buffer above may be larger than asked for and still hold old data; this one has
    // exactly the size but no GL storage until first use.
    return QuarnNew<DataBufferGLES>(kMemGfxDevice, *this, size, usage);
}

void BufferManagerGLES::ReleaseBuffer(DataBufferGLES* buffer)
{
    if (buffer == nullptr)
        return;
    // A usage class without a free list: nothing can reuse the buffer, and
    // GL keeps a deleted buffer alive while the GPU still reads it.
    if (!ValidUsage(buffer->m_Usage))
    {
        buffer->Destroy();
        return;
    }
    // A buffer still in use must wait, because a free list hands out its entries without checking
    // the stamp again.
    if (!buffer->IsInUse())
        InsertFree(buffer);
    else
        m_Pending.push_back(buffer);
}

void BufferManagerGLES::AdvanceFrame()
{
    // The counter moves first, so the pending buffers are judged against the new frame.
    ++m_FrameCounter;
    UpdatePendingBuffers();
    if (m_FrameCounter % 10 == 0)
        PruneFreeBuffers();
}

void BufferManagerGLES::UpdatePendingBuffers()
{
    for (size_t i = 0; i < m_Pending.size();)
    {
        DataBufferGLES* buffer = m_Pending[i];
        if (buffer->IsInUse())
        {
            ++i;
            continue;
        }
        // The last entry fills the gap and i stays where it is, so the moved entry is examined
        // next. The order of the pending list does not matter.
        m_Pending[i] = m_Pending.back();
        m_Pending.pop_back();
        InsertFree(buffer);
    }
}

void BufferManagerGLES::PruneFreeBuffers()
{
    for (FreeList& list : m_Free)
    {
        for (auto it = list.begin(); it != list.end();)
        {
            DataBufferGLES* buffer = it->second;
            const float idleFrames = float(uint32_t(m_FrameCounter - uint32_t(buffer->m_RenderStamp)));
            // Large buffers age out sooner. The weight is about 1 per 6000 bytes, capped at 50: a
            // tiny buffer goes after about 59 idle frames, one of 60000 bytes after about 49, and
            // one of 300000 bytes or more after about 9. Pruning runs every tenth frame, so the
            // actual removal can come a little later.
            const float sizeWeight = std::min(float(buffer->m_Size) * 0.000166666665f, 50.0f);
            if (idleFrames + sizeWeight >= 59.0f)
            {
                // Erase yields the next iterator and must come before Destroy, which frees the
                // object the entry points to.
                it = m_KeptNodes.Erase(list, it);
                buffer->Destroy();
            }
            else
                ++it;
        }
    }
}

void BufferManagerGLES::InvalidateAll()
{
    for (DataBufferGLES* buffer : m_Pending)
        buffer->Destroy();
    m_Pending.clear();
    for (FreeList& list : m_Free)
    {
        // The entries point to freed objects until the clear below; clearing reads only the keys
        // and pointers, not the buffers.
        for (auto& entry : list)
            entry.second->Destroy();
        list.clear();
    }
}

size_t BufferManagerGLES::GetFreeCount(int usage) const
{
    return ValidUsage(usage) ? m_Free[usage].size() : 0;
}

size_t BufferManagerGLES::GetFreeCount() const
{
    size_t count = 0;
    for (const FreeList& list : m_Free)
        count += list.size();
    return count;
}

BufferManagerGLES& GetBufferManagerGLES()
{
    // Holding a pointer instead of an object means that no destructor runs at process exit.
    static BufferManagerGLES* manager = QuarnNew<BufferManagerGLES>(kMemGfxDevice);
    return *manager;
}
