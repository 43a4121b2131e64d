/*
 * Takes a web bundle as it downloads and passes its body to a file stream that stores it in memory
 * or in the disk cache. The downloading side copies bytes into pooled chunks and queues them; the
 * decompressor's own thread takes them off, parses the header from the first and feeds the rest
 * on. Update, run under the global lock, compares the bytes produced with the header's level table
 * and publishes how many levels are available. A wake count lets either side wait for the other.
 * Owners hold references, and the last Release joins the thread.
 */
#include "files/WebStreamDecompressor.h"
#include "core/memory/MemoryMacros.h"
#include "files/FileStream.h"
#include <chrono>
#include <cstring>

namespace
{
const size_t kChunkSize = 131072;     // 128 KB download chunks
// Bounds the memory a slow consumer can tie up: 9 * 131072 = 1179648 bytes for a stream.
const int kMaximumChunksInFlight = 9; // per stream
const size_t kMaximumPooledChunks = 4;

// The global lock: the list of decompressors, reference counts, the
// per-frame update and the creation and destruction of file streams.
Mutex& GlobalLock()
{
    // A local static is built on first use, so the lock is ready whatever the order of static
    // initialisation. It has to allow nested locking: ProcessChunk holds it while CreateFileStream
    // takes it again.
    static Mutex lock;
    return lock;
}

WebStreamDecompressor* g_FirstListed = nullptr;

// Free chunk buffers kept for reuse across streams.
struct CacheDownloadBuffer
{
    Mutex lock;
    uint8_t* buffers[kMaximumPooledChunks];
    size_t count = 0;
};
CacheDownloadBuffer g_DownloadBuffers;

// Reads a big-endian u32 at the cursor when its bytes are there.
bool ReadU32(const uint8_t*& at, const uint8_t* end, uint32_t& value)
{
    if (end - at < 4)
        return false;
    value = (uint32_t(at[0]) << 24) | (uint32_t(at[1]) << 16) | (uint32_t(at[2]) << 8) | uint32_t(at[3]);
    at += 4;
    return true;
}

bool ReadCString(const uint8_t*& at, const uint8_t* end, std::string& text)
{
    const void* terminator = at < end ? memchr(at, 0, size_t(end - at)) : nullptr;
    if (terminator == nullptr)
        return false;
    const uint8_t* stop = static_cast<const uint8_t*>(terminator);
    text.assign(reinterpret_cast<const char*>(at), size_t(stop - at));
    at = stop + 1;
    return true;
}

// True when the bytes could still become one of the two signatures.
bool CouldBeSignature(const uint8_t* begin, const uint8_t* end)
{
    static const char* const kSignatures[] = {"QuarnWeb", "QuarnRaw"};
    const size_t length = size_t(end - begin);
    // Input shorter than a signature matches by prefix: "Quarn" fits both, and empty input passes
    // too, so the parser asks for more.
    for (const char* signature : kSignatures)
        if (length <= strlen(signature) && memcmp(begin, signature, length) == 0)
            return true;
    return false;
}
} // namespace

// Reads the fields in file order and answers need-more-data for input that ends early, so the same
// bytes may be offered again with more behind them. The header can be partly filled unless the
// result is kWebStreamParsed.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end)
{
    header.parsed = false;
    const uint8_t* at = begin;
    std::string signature;
    if (!ReadCString(at, end, signature))
        return CouldBeSignature(begin, end) ? kWebStreamNeedMoreData : kWebStreamInvalid;
    if (signature == "QuarnWeb")
        header.compressed = true;
    else if (signature == "QuarnRaw")
        header.compressed = false;
    else
        return kWebStreamInvalid;
    uint32_t levelCount = 0;
    if (!ReadU32(at, end, header.streamVersion) || !ReadCString(at, end, header.firstVersion) ||
        !ReadCString(at, end, header.secondVersion) || !ReadU32(at, end, header.reserved) ||
        !ReadU32(at, end, header.headerSize) || !ReadU32(at, end, header.levelsNeededToStart) ||
        !ReadU32(at, end, levelCount))
        return kWebStreamNeedMoreData;
    if (header.levelsNeededToStart > levelCount)
        return kWebStreamInvalid;
    // The table must be present before it is allocated, so its size is bounded by the input. The
    // product is taken in 64 bits: 536870912 levels * 8 would wrap to 0 in 32.
    if (uint64_t(end - at) < uint64_t(levelCount) * 8)
        return kWebStreamNeedMoreData;
    header.levels.resize(levelCount);
    for (std::pair<uint32_t, uint32_t>& level : header.levels)
    {
        ReadU32(at, end, level.first);
        ReadU32(at, end, level.second);
    }
    header.completeFileSize = 0;
    if (header.streamVersion >= 2 && !ReadU32(at, end, header.completeFileSize))
        return kWebStreamNeedMoreData;
    uint32_t trailing = 0;
    if (header.streamVersion >= 3 && !ReadU32(at, end, trailing))
        return kWebStreamNeedMoreData;
    // The body cannot begin inside the header, nor end before it begins.
    if (uint64_t(header.headerSize) < uint64_t(at - begin) ||
        (header.streamVersion >= 2 && header.completeFileSize < header.headerSize))
        return kWebStreamInvalid;
    if (uint64_t(header.headerSize) > uint64_t(end - begin))
        return kWebStreamNeedMoreData;
    header.parsed = true;
    return kWebStreamParsed;
}

WebStreamDecompressor::WebStreamDecompressor(const std::string& cacheURL, uint64_t cacheVersionLow,
                                             uint64_t cacheVersionHigh, uint32_t expectedCRC)
    : m_Previous(nullptr), m_Next(nullptr), m_Listed(false), m_ChunksInFlight(0), m_CacheURL(cacheURL),
      m_CacheVersion(cacheVersionLow, cacheVersionHigh), m_LevelsAvailable(0), m_ReferenceCount(0),
      m_BytesProcessed(0), m_AssetBundleInstanceID(0), m_ExpectedCRC(expectedCRC), m_Ready(false),
      m_HeaderParsed(false), m_Quit(false), m_StandDown(false), m_DownloadComplete(false), m_Finished(false),
      m_ErrorFlag(false), m_AnyDataFed(false), m_FileStream(nullptr), m_WakeCount(0)
{
    m_Thread.SetName("WebStreamDecompression");
    // The thread starts after the initialisers have run, because it reads these members at once.
    m_Thread.Run(&WebStreamDecompressor::ThreadEntry, this);
    Mutex::AutoLock lock(GlobalLock());
    Link();
}

WebStreamDecompressor::~WebStreamDecompressor()
{
    // Quit is set before the wake, so the woken thread sees it. The join comes before the file
    // stream and the chunks are freed, as the thread uses both.
    m_Quit.store(true);
    Wake();
    m_Thread.WaitForExit(true);
    {
        Mutex::AutoLock lock(GlobalLock());
        Unlink();
        QuarnDelete(m_FileStream, kMemFile);
        m_FileStream = nullptr;
    }
    Mutex::AutoLock lock(m_ChunkLock);
    for (const Chunk& chunk : m_Chunks)
        ReleaseDownloadChunk(chunk.buffer);
    m_Chunks.clear();
}

void WebStreamDecompressor::Retain()
{
    Mutex::AutoLock lock(GlobalLock());
    ++m_ReferenceCount;
}

void WebStreamDecompressor::Release()
{
    {
        Mutex::AutoLock lock(GlobalLock());
        if (--m_ReferenceCount > 0)
            return;
        // Taken off the list while the lock is held, so the per-frame walk cannot reach an object
        // about to be destroyed.
        Unlink();
    }
    // Destroyed outside the global lock: joining the thread while holding it
    // would wait for a thread that may be waiting for that very lock.
    QuarnDelete(this, kMemFile);
}

bool WebStreamDecompressor::IsListed(const WebStreamDecompressor* decompressor)
{
    Mutex::AutoLock lock(GlobalLock());
    return decompressor->m_Listed;
}

void WebStreamDecompressor::Link()
{
    if (m_Listed)
        return;
    m_Previous = nullptr;
    m_Next = g_FirstListed;
    if (g_FirstListed != nullptr)
        g_FirstListed->m_Previous = this;
    g_FirstListed = this;
    m_Listed = true;
}

void WebStreamDecompressor::Unlink()
{
    if (!m_Listed)
        return;
    if (m_Previous != nullptr)
        m_Previous->m_Next = m_Next;
    else
        g_FirstListed = m_Next;
    if (m_Next != nullptr)
        m_Next->m_Previous = m_Previous;
    m_Previous = m_Next = nullptr;
    m_Listed = false;
}

// Callers read the count before they look at the shared state and pass it to WaitForWake. A wake
// in between changes the count, so the wait ends at once instead of missing it.
uint64_t WebStreamDecompressor::WakeGeneration()
{
    std::lock_guard<std::mutex> lock(m_WakeLock);
    return m_WakeCount;
}

void WebStreamDecompressor::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_WakeLock);
        ++m_WakeCount;
    }
    m_WakeSignal.notify_all();
}

void WebStreamDecompressor::WaitForWake(uint64_t seen)
{
    // At most 50 ms; any new data, released chunk or quit wakes earlier.
    std::unique_lock<std::mutex> lock(m_WakeLock);
    m_WakeSignal.wait_for(lock, std::chrono::milliseconds(50), [&] { return m_WakeCount != seen; });
}

// Blocks while 9 chunks are in flight, which holds the download back to the speed of the
// decompression. Null means quit, an error or no memory.
uint8_t* WebStreamDecompressor::AcquireDownloadChunk()
{
    for (;;)
    {
        const uint64_t seen = WakeGeneration();
        // The slot is claimed first and then tested: with 8 taken the result is 9 and passes; with
        // 9 it is 10 and is given back.
        if (m_ChunksInFlight.fetch_add(1) + 1 <= kMaximumChunksInFlight)
            break;
        m_ChunksInFlight.fetch_sub(1);
        if (m_ErrorFlag.load() || m_Quit.load())
            return nullptr;
        WaitForWake(seen);
    }
    {
        Mutex::AutoLock lock(g_DownloadBuffers.lock);
        if (g_DownloadBuffers.count > 0)
            return g_DownloadBuffers.buffers[--g_DownloadBuffers.count];
    }
    uint8_t* buffer = static_cast<uint8_t*>(
        AllocateWithLabel(kChunkSize, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
    if (buffer == nullptr)
        m_ChunksInFlight.fetch_sub(1);
    return buffer;
}

void WebStreamDecompressor::ReleaseDownloadChunk(uint8_t* buffer)
{
    m_ChunksInFlight.fetch_sub(1);
    {
        Mutex::AutoLock lock(g_DownloadBuffers.lock);
        if (g_DownloadBuffers.count < kMaximumPooledChunks)
        {
            g_DownloadBuffers.buffers[g_DownloadBuffers.count++] = buffer;
            buffer = nullptr;
        }
    }
    if (buffer != nullptr)
        FreeWithLabel(buffer, kMemFile);
    Wake();
}

// Copies the input into chunks, topping up the last queued one first. A partly filled chunk stays
// queued until more data or the end of the download. Copying stops when no chunk can be had.
void WebStreamDecompressor::FeedData(const void* data, size_t length, bool downloadComplete)
{
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // The whole file in one call: processed here at once. The thread stands
    // down first, so the stream is finished exactly once.
    if (downloadComplete && !m_AnyDataFed)
    {
        WebStreamHeader header;
        if (ParseWebStreamHeader(header, input, input + length) == kWebStreamParsed && !header.compressed)
        {
            m_AnyDataFed = true;
            m_StandDown.store(true);
            Wake();
            // The thread has to be gone before ProcessChunk runs here, since both would touch the
            // header and the file stream without a lock.
            m_Thread.WaitForExit(false);
            m_DownloadComplete.store(true);
            if (ProcessChunk(input, length) && !CheckFileLength())
                FinishStream();
            return;
        }
    }
    m_AnyDataFed = m_AnyDataFed || length > 0;
    size_t left = length;
    while (left > 0)
    {
        Chunk chunk{nullptr, 0};
        {
            Mutex::AutoLock lock(m_ChunkLock);
            if (!m_Chunks.empty() && m_Chunks.back().fill < kChunkSize)
            {
                // Taken off the queue while it is filled, so the thread cannot pop it half
                // written; the copy then needs no lock.
                chunk = m_Chunks.back();
                m_Chunks.pop_back();
            }
        }
        if (chunk.buffer == nullptr)
        {
            chunk.buffer = AcquireDownloadChunk();
            if (chunk.buffer == nullptr)
                break;
        }
        const size_t count = std::min(kChunkSize - chunk.fill, left);
        memcpy(chunk.buffer + chunk.fill, input, count);
        chunk.fill += count;
        input += count;
        left -= count;
        {
            Mutex::AutoLock lock(m_ChunkLock);
            m_Chunks.push_back(chunk);
        }
        Wake();
    }
    if (downloadComplete)
    {
        m_DownloadComplete.store(true);
        Wake();
    }
}

void* WebStreamDecompressor::ThreadEntry(void* self)
{
    static_cast<WebStreamDecompressor*>(self)->DecompressionThread();
    return nullptr;
}

void WebStreamDecompressor::DecompressionThread()
{
    while (!m_Quit.load() && !m_StandDown.load())
    {
        const uint64_t seen = WakeGeneration();
        // Read before the queue is examined. Were it read afterwards, a last chunk queued in
        // between could be missed and the stream finished too early.
        const bool complete = m_DownloadComplete.load();
        for (;;)
        {
            Chunk chunk{nullptr, 0};
            bool empty = false;
            {
                Mutex::AutoLock lock(m_ChunkLock);
                // A partly filled chunk is left for FeedData to top up until the download is
                // complete. The first chunk carries at most 131072 bytes, and the header has to
                // fit in it.
                if (!m_Chunks.empty() && (m_Chunks.front().fill == kChunkSize || complete))
                {
                    chunk = m_Chunks.front();
                    m_Chunks.pop_front();
                }
                empty = m_Chunks.empty();
            }
            if (chunk.buffer != nullptr)
            {
                const bool processed = ProcessChunk(chunk.buffer, chunk.fill);
                ReleaseDownloadChunk(chunk.buffer);
                if (!processed)
                    return;
                if (m_Quit.load())
                    break;
                continue;
            }
            if (empty && complete)
            {
                if (!CheckFileLength())
                    FinishStream();
                return;
            }
            break;
        }
        if (m_Quit.load())
            break;
        WaitForWake(seen);
    }
    // Reached on quit or stand-down; only a quit stops the file stream, as after a stand-down
    // FeedData goes on to use it.
    if (m_Quit.load() && m_FileStream != nullptr)
        m_FileStream->Stop();
}

bool WebStreamDecompressor::SkipHeader(const uint8_t* data, size_t length, size_t* headerSize)
{
    if (ParseWebStreamHeader(m_Header, data, data + length) != kWebStreamParsed)
        return false;
    *headerSize = m_Header.headerSize;
    m_HeaderParsed.store(true);
    return true;
}

void WebStreamDecompressor::SetError(const std::string& message)
{
    // The text is written before the flag, so a thread that sees the flag finds the whole message.
    m_Error = message;
    m_ErrorFlag.store(true);
}

// Handles the next piece of the file, in order. The first piece also has the header cut off and
// creates the file stream. False means that an error was set and no more pieces should follow.
bool WebStreamDecompressor::ProcessChunk(const uint8_t* data, size_t length)
{
    size_t skip = 0;
    if (!m_HeaderParsed.load() && !SkipHeader(data, length, &skip))
    {
        SetError("Invalid Quarn Web File (Can't parse header).");
        m_Quit.store(true);
        m_BytesProcessed += length;
        return false;
    }
    bool created = false;
    if (m_FileStream == nullptr)
    {
        CreateFileStream();
        created = true;
    }
    m_FileStream->FeedData(data + skip, length - skip);
    if (!m_FileStream->GetError().empty())
    {
        bool recovered = false;
        // Only the piece that created the stream can be replayed, as earlier ones are no longer
        // held. An empty m_CacheURL makes CreateFileStream choose the memory kind.
        if (created && !m_CacheURL.empty())
        {
            // The disk cache could not take the stream: keep it in memory.
            m_FileStream->Stop();
            {
                Mutex::AutoLock lock(GlobalLock());
                QuarnDelete(m_FileStream, kMemFile);
                m_FileStream = nullptr;
                m_CacheURL.clear();
                CreateFileStream();
            }
            m_FileStream->FeedData(data + skip, length - skip);
            recovered = m_FileStream->GetError().empty();
        }
        if (!recovered)
        {
            SetError(m_FileStream->GetError());
            m_FileStream->Stop();
            return false;
        }
    }
    m_BytesProcessed += length;
    return true;
}

void WebStreamDecompressor::CreateFileStream()
{
    Mutex::AutoLock lock(GlobalLock());
    if (!m_HeaderParsed.load())
        return;
    const bool cached = !m_CacheURL.empty();
    FileStream* stream = nullptr;
    if (m_Header.compressed)
    {
        if (cached)
            stream = QuarnNew<CompressedFileStreamDiskCache>(kMemFile, m_CacheURL, m_CacheVersion);
        else
            stream = QuarnNew<CompressedFileStreamMemory>(kMemFile);
    }
    else
    {
        // The header check keeps the size subtraction below from going under 0; a complete size of
        // 1000 with a 60-byte header expects 940.
        UncompressedFileStream* uncompressed =
            cached ? QuarnNew<UncompressedFileStreamDiskCache>(kMemFile, m_CacheURL, m_CacheVersion)
                   : QuarnNew<UncompressedFileStream>(kMemFile);
        // Streams of version 1 carry no complete file size: the length is
        // then what the download delivers.
        if (m_Header.streamVersion >= 2)
            uncompressed->SetExpectedSize(uint64_t(m_Header.completeFileSize) - m_Header.headerSize);
        stream = uncompressed;
    }
    stream->SetExpectedCRC(m_ExpectedCRC);
    m_FileStream = stream;
}

void WebStreamDecompressor::FinishStream()
{
    if (m_FileStream != nullptr)
    {
        m_FileStream->Finish();
        if (!m_FileStream->GetError().empty())
            SetError(m_FileStream->GetError());
    }
    m_Finished.store(true);
}

// Answers true when the length is wrong, after setting the error and stopping the stream. A
// download that ended without any bytes has no file stream and counts as wrong.
bool WebStreamDecompressor::CheckFileLength()
{
    if (m_ErrorFlag.load())
        return false;
    bool bad = m_FileStream == nullptr;
    if (!bad)
    {
        UncompressedFileStream* uncompressed = nullptr;
        const int kind = m_FileStream->GetStreamKind();
        if (kind == FileStream::kUncompressedMemory || kind == FileStream::kUncompressedDiskCache)
            uncompressed = static_cast<UncompressedFileStream*>(m_FileStream);
        if (uncompressed != nullptr && !uncompressed->HasExpectedSize())
        {
            // Without a stated size every listed file must have arrived.
            uncompressed->SetExpectedSize(uncompressed->GetProducedSize());
            for (const FileStream::Entry& entry : uncompressed->GetEntries())
                bad = bad || entry.end > uncompressed->GetProducedSize();
        }
        bad = bad || m_FileStream->GetExpectedSize() != m_FileStream->GetProducedSize();
    }
    if (!bad)
        return false;
    SetError("Bad file length.");
    m_Finished.store(true);
    if (m_FileStream != nullptr)
        m_FileStream->Stop();
    return true;
}

void WebStreamDecompressor::Update()
{
    Mutex::AutoLock lock(GlobalLock());
    if (m_ErrorFlag.load() || m_FileStream == nullptr)
        return;
    const uint64_t produced = m_FileStream->GetProducedSize();
    // Counts on from where the last call stopped. With second values of 100, 250 and 400 and 260
    // bytes produced, two levels are available.
    int count = m_LevelsAvailable.load();
    while (size_t(count) < m_Header.levels.size() && m_Header.levels[count].second <= produced)
        ++count;
    const bool added = count != m_LevelsAvailable.load();
    // Covers a header that needs 0 levels, where ready must be set although no level was added.
    const bool startsEmpty = !m_Ready.load() && uint32_t(count) >= m_Header.levelsNeededToStart;
    if (!added && !startsEmpty)
        return;
    const int kind = m_FileStream->GetStreamKind();
    const bool diskCache = kind == FileStream::kCompressedDiskCache || kind == FileStream::kUncompressedDiskCache;
    // A disk-cached stream publishes nothing until it is finished; the levels are counted again on
    // a later call.
    if (diskCache && !m_Finished.load())
        return;
    m_LevelsAvailable.store(count);
    m_Ready.store(uint32_t(count) >= m_Header.levelsNeededToStart);
    // With the whole table available there is nothing left to update, so the per-frame walk drops
    // it.
    if (size_t(count) == m_Header.levels.size())
        Unlink();
}

FileStream* WebStreamDecompressor::GetFileStream()
{
    Mutex::AutoLock lock(GlobalLock());
    return m_FileStream;
}

void WebStreamDecompressor::StopThreadAndUpdate()
{
    m_Thread.WaitForExit(false);
    Update();
}

bool WebStreamDecompressor::IsDone() const
{
    if (m_ErrorFlag.load())
        return true;
    // With an expected CRC, ready levels are not enough: the sum is known only at the end of the
    // data.
    if (m_ExpectedCRC != 0 && !m_Finished.load())
        return false;
    return m_Ready.load();
}

void UpdateAllWebStreamDecompressors()
{
    Mutex::AutoLock lock(GlobalLock());
    for (WebStreamDecompressor* decompressor = g_FirstListed; decompressor != nullptr;)
    {
        // Saved first, because Update may unlink the decompressor and clear its m_Next.
        WebStreamDecompressor* next = decompressor->m_Next;
        decompressor->Update();
        decompressor = next;
    }
}

// Quit is given to the listed decompressors before the first join, so they wind down side by side.
// The objects themselves are not destroyed, and a later Unlink on them does nothing.
void ShutdownWebStreamDecompressors()
{
    std::vector<WebStreamDecompressor*> listed;
    {
        Mutex::AutoLock lock(GlobalLock());
        for (WebStreamDecompressor* decompressor = g_FirstListed; decompressor != nullptr;
             decompressor = decompressor->m_Next)
        {
            decompressor->m_Quit.store(true);
            decompressor->Wake();
            listed.push_back(decompressor);
        }
        while (g_FirstListed != nullptr)
            g_FirstListed->Unlink();
    }
    // Joined outside the global lock, which a thread may need in CreateFileStream before it can
    // leave.
    for (WebStreamDecompressor* decompressor : listed)
        decompressor->m_Thread.WaitForExit(true);
    {
        // Emptied after the joins, as a leaving thread may still return a chunk to the pool.
        Mutex::AutoLock lock(g_DownloadBuffers.lock);
        while (g_DownloadBuffers.count > 0)
            FreeWithLabel(g_DownloadBuffers.buffers[--g_DownloadBuffers.count], kMemFile);
    }
    ReleaseSharedLzmaDictionary();
}
