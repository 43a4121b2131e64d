#pragma once
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"
#include "core/utility/Hash128.h"
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class FileStream;

// The parsed header of a downloaded web stream (all integers big-endian):
// signature "QuarnWeb" (LZMA body) or "QuarnRaw" (plain body), stream version,
// two version strings, a reserved word, the header size (offset of the body),
// the levels needed to start, the levels' (compressed end, uncompressed end)
// pairs, the complete file size (version 2 and later) and, from version 3 on,
// one more word.
struct WebStreamHeader
{
    uint32_t streamVersion = 0;
    std::string firstVersion;
    std::string secondVersion;
    uint32_t reserved = 0;
    uint32_t headerSize = 0;
    uint32_t completeFileSize = 0;
    uint32_t levelsNeededToStart = 0;
    std::vector<std::pair<uint32_t, uint32_t>> levels;
    bool parsed = false;
    bool compressed = false;
};

enum WebStreamParseResult
{
    kWebStreamParsed = 0,
    kWebStreamNeedMoreData = 1,
    kWebStreamInvalid = 2,
};

// Parses the header from the bytes downloaded so far.
int ParseWebStreamHeader(WebStreamHeader& header, const uint8_t* begin, const uint8_t* end);

// A downloaded web stream. The bytes are fed as they arrive; the
// "WebStreamDecompression" thread decompresses them into a file stream that
// writes the contained files under "mem:/" or into the disk cache. The main
// thread's per-frame update counts the levels whose data is complete.
// Reference counted: the creator retains it once.
class WebStreamDecompressor
{
public:
    // An empty cache URL writes the files into memory.
    WebStreamDecompressor(const std::string& cacheURL, uint64_t cacheVersionLow, uint64_t cacheVersionHigh,
                          uint32_t expectedCRC);
    // Asks the thread to quit and joins it; frees the stream and the chunks.
    ~WebStreamDecompressor();
    WebStreamDecompressor(const WebStreamDecompressor&) = delete;
    WebStreamDecompressor& operator=(const WebStreamDecompressor&) = delete;

    void Retain();
    // Destroys the decompressor with its last reference.
    void Release();

    // Called with each arrival of bytes (only the new bytes).
    void FeedData(const void* data, size_t length, bool downloadComplete);
    // Main thread, once per frame: levels available and ready.
    void Update();
    // Waits until the thread has ended by itself, then updates.
    void StopThreadAndUpdate();
    bool IsDone() const;
    void SetThreadPriority(int priority) { m_Thread.SetPriority(priority); }

    bool HasError() const { return m_ErrorFlag.load(); }
    // Valid once HasError is true.
    const std::string& GetError() const { return m_Error; }
    bool IsReady() const { return m_Ready.load(); }
    bool IsFinished() const { return m_Finished.load(); }
    int GetLevelsAvailable() const { return m_LevelsAvailable.load(); }
    const WebStreamHeader& GetHeader() const { return m_Header; }
    // Whether the thread has read the stream's header (GetHeader is valid).
    bool IsHeaderParsed() const { return m_HeaderParsed.load(); }
    // The file stream; null until the header was parsed.
    FileStream* GetFileStream();
    // Whether the files go into the disk cache. Cleared when the cache could
    // not take them and they went to memory instead; read it once the stream
    // is done.
    bool HasCacheURL() const { return !m_CacheURL.empty(); }
    int GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID; }
    void SetAssetBundleInstanceID(int instanceID) { m_AssetBundleInstanceID = instanceID; }

    // The global list of decompressors that still have levels to report.
    static bool IsListed(const WebStreamDecompressor* decompressor);

private:
    struct Chunk
    {
        uint8_t* buffer;
        size_t fill;
    };

    friend void UpdateAllWebStreamDecompressors();
    friend void ShutdownWebStreamDecompressors();

    static void* ThreadEntry(void* self);
    void DecompressionThread();
    bool ProcessChunk(const uint8_t* data, size_t length);
    bool SkipHeader(const uint8_t* data, size_t length, size_t* headerSize);
    void CreateFileStream();
    void FinishStream();
    bool CheckFileLength();
    void SetError(const std::string& message);

    uint8_t* AcquireDownloadChunk();
    void ReleaseDownloadChunk(uint8_t* buffer);
    uint64_t WakeGeneration();
    void Wake();
    void WaitForWake(uint64_t seen);

    void Link();
    void Unlink();

    // Global list links (under the global lock).
    WebStreamDecompressor* m_Previous;
    WebStreamDecompressor* m_Next;
    bool m_Listed;

    std::atomic<int> m_ChunksInFlight;
    std::string m_CacheURL;
    Hash128 m_CacheVersion;
    std::atomic<int> m_LevelsAvailable;
    int m_ReferenceCount;
    uint64_t m_BytesProcessed;
    int m_AssetBundleInstanceID;
    uint32_t m_ExpectedCRC;

    std::atomic<bool> m_Ready;
    std::atomic<bool> m_HeaderParsed;
    std::atomic<bool> m_Quit;
    std::atomic<bool> m_StandDown;
    std::atomic<bool> m_DownloadComplete;
    std::atomic<bool> m_Finished;
    std::atomic<bool> m_ErrorFlag;
    bool m_AnyDataFed;
    std::string m_Error;

    WebStreamHeader m_Header;
    Thread m_Thread;
    FileStream* m_FileStream;

    Mutex m_ChunkLock;
    std::deque<Chunk> m_Chunks;

    std::mutex m_WakeLock;
    std::condition_variable m_WakeSignal;
    uint64_t m_WakeCount;
};

// Player loop, once per frame: updates every listed decompressor.
void UpdateAllWebStreamDecompressors();
// Process shutdown: every listed decompressor's thread is told to quit and
// joined, the list is emptied and the kept buffers are freed.
void ShutdownWebStreamDecompressors();
