#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "core/utility/Hash128.h"
#include "files/File.h"
#include <atomic>
#include <cstdint>
#include <lzma.h>
#include <string>
#include <vector>

// Normalises a file name taken from downloaded data ('\' counts as '/',
// repeated '/' collapse, "." and ".." resolve). False when the result is
// empty, absolute or still climbs out with "..": such a name would reach
// outside the folder the files are written into.
bool NormalizeStreamFileName(const std::string& name, std::string& out);

// Receives the body of a downloaded web stream in pieces (on the
// decompression thread) and writes the files its directory lists, as their
// bytes arrive, into a folder under "mem:/" or into the disk cache.
//
// Content layout: a big-endian u32 file count, per file a NUL-terminated
// name, a u32 offset and a u32 size, then the files' bytes at their offsets.
// Directories whose ranges overlap or run past the content are refused;
// files are written in offset order, whatever the directory order, so each
// file is written exactly once.
class FileStream
{
public:
    enum StreamKind
    {
        kCompressedMemory = 0,
        kCompressedDiskCache = 1,
        kUncompressedMemory = 2,
        kUncompressedDiskCache = 3,
    };

    struct Entry
    {
        std::string name;
        // Empty until the file is completely written, then folder + "/" + name.
        std::string writtenPath;
        uint64_t end;
        uint64_t start;
    };

    FileStream();
    // Removes the folder and its files unless it was committed to the cache.
    virtual ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    virtual void FeedData(const void* data, size_t length) = 0;
    // Checks the CRC and commits the folder; errors land in the message.
    virtual void Finish();
    virtual void Stop();
    virtual int GetStreamKind() const = 0;
    virtual uint64_t GetExpectedSize() const = 0;
    virtual uint64_t GetProducedSize() const = 0;

    const std::string& GetError() const { return m_Error; }
    void SetExpectedCRC(uint32_t crc) { m_ExpectedCRC = crc; }
    uint32_t GetExpectedCRC() const { return m_ExpectedCRC; }
    // A copy of the directory entries, safe from any thread.
    std::vector<Entry> GetEntries();
    const std::string& GetFolder() const { return m_Folder; }

    // base + a name from the first entry ("CAB-", "BuildPlayer-",
    // "CustomAssetBundle-"), else base + "QuarnWebStream-<n>": the first that
    // does not exist and can be created as a directory; empty when none can.
    std::string MakeStreamFolderName(const std::string& base);

protected:
    enum DirectoryResult
    {
        kDirectoryComplete,
        kDirectoryIncomplete,
        kDirectoryInvalid,
    };

    // Reads the directory from the content collected so far; files must end
    // within contentLimit.
    DirectoryResult ReadDirectory(const uint8_t* data, size_t size, uint64_t contentLimit);
    void AddFile(const std::string& name, uint64_t start, uint64_t end);

    void StartCRC();
    void UpdateCRC(const void* data, size_t length);
    bool CheckCRC();

    // Hands a window of content at the given content offset to the writer:
    // collects the directory first, then writes the files that meet it.
    void WriteWindow(const uint8_t* data, uint64_t length, uint64_t windowStart);

    virtual bool CreateCacheLocation() = 0;
    virtual bool CommitCache() = 0;
    // Called before a file is opened for writing.
    virtual bool CreateMemoryFile(const std::string& path, uint64_t size);
    // The content size the directory's files must fit in (UINT64_MAX: unknown).
    virtual uint64_t GetContentLimit() const = 0;
    // Called when Finish succeeded.
    virtual void OnFinished() {}

    // The two kinds of storage.
    bool CreateMemoryLocation();
    bool CreateDiskCacheLocation(const std::string& url, const Hash128& version, uint64_t expectedSize);
    bool CommitDiskCache(const std::string& url, const Hash128& version);

    bool m_Stopped;
    std::string m_Error;

private:
    struct EntryState
    {
        bool done;
    };

    void WriteEntries(const uint8_t* window, uint64_t length, uint64_t windowStart);
    bool OpenEntry(size_t index);
    void CloseOpenFile();
    void HoldFolderLock(const std::string& lockPath);
    void ReleaseFolderLock();

    std::vector<Entry> m_Entries;
    std::vector<EntryState> m_States;
    // Entry indices by start offset.
    std::vector<size_t> m_Order;
    Mutex m_Mutex;
    uint32_t m_ExpectedCRC;
    uint32_t m_CRC;

    std::string m_Folder;
    std::string m_FinalFolder;
    long m_OpenIndex;
    File m_OutFile;
    File m_LockFile;
    int m_LockDescriptor;
    uint64_t m_BytesWritten;
    dynamic_array<uint8_t> m_DirectoryBuffer;
    bool m_DirectoryRead;
    bool m_Committed;
};

// Body: an LZMA stream in the LZMA-alone layout (5 property bytes, 8-byte
// little-endian uncompressed size of which the low 32 bits count, data).
class CompressedFileStream : public FileStream
{
public:
    CompressedFileStream();
    ~CompressedFileStream() override;

    void FeedData(const void* data, size_t length) override;
    void Finish() override;
    void Stop() override;
    uint64_t GetExpectedSize() const override { return m_UncompressedSize; }
    uint64_t GetProducedSize() const override { return m_Produced.load(); }

protected:
    uint64_t GetContentLimit() const override { return m_UncompressedSize; }
    void OnFinished() override { FreeDecoder(); }
    void WriteDecompressed(size_t length);

private:
    bool InitDecoder();
    void Decompress(const uint8_t* data, size_t length);
    void FreeDecoder();

    bool m_DecoderInitialized;
    lzma_stream m_Decoder;
    uint8_t m_Header[13];
    size_t m_HeaderBytes;
    uint64_t m_UncompressedSize;
    std::atomic<uint64_t> m_Produced;
    uint8_t* m_Output;
};

class CompressedFileStreamMemory : public CompressedFileStream
{
public:
    int GetStreamKind() const override { return kCompressedMemory; }

protected:
    bool CreateCacheLocation() override { return CreateMemoryLocation(); }
    bool CommitCache() override { return true; }
};

class CompressedFileStreamDiskCache : public CompressedFileStreamMemory
{
public:
    CompressedFileStreamDiskCache(const std::string& url, const Hash128& version) : m_CacheURL(url), m_CacheVersion(version) {}
    int GetStreamKind() const override { return kCompressedDiskCache; }

protected:
    bool CreateCacheLocation() override
    {
        return CreateDiskCacheLocation(m_CacheURL, m_CacheVersion, GetExpectedSize());
    }
    bool CommitCache() override { return CommitDiskCache(m_CacheURL, m_CacheVersion); }

private:
    std::string m_CacheURL;
    Hash128 m_CacheVersion;
};

// Body: the content itself.
class UncompressedFileStream : public FileStream
{
public:
    // The expected size is unknown until set.
    static constexpr uint64_t kUnknownSize = ~uint64_t(0);

    UncompressedFileStream();
    void FeedData(const void* data, size_t length) override;
    int GetStreamKind() const override { return kUncompressedMemory; }
    uint64_t GetExpectedSize() const override { return m_ExpectedSize; }
    uint64_t GetProducedSize() const override { return m_Processed.load(); }
    void SetExpectedSize(uint64_t size) { m_ExpectedSize = size; }
    bool HasExpectedSize() const { return m_ExpectedSize != kUnknownSize; }

protected:
    uint64_t GetContentLimit() const override { return m_ExpectedSize; }
    bool CreateCacheLocation() override { return CreateMemoryLocation(); }
    bool CommitCache() override { return true; }
    bool CreateMemoryFile(const std::string& path, uint64_t size) override;

private:
    uint64_t m_ExpectedSize;
    std::atomic<uint64_t> m_Processed;
};

class UncompressedFileStreamDiskCache : public UncompressedFileStream
{
public:
    UncompressedFileStreamDiskCache(const std::string& url, const Hash128& version) : m_CacheURL(url), m_CacheVersion(version) {}
    int GetStreamKind() const override { return kUncompressedDiskCache; }

protected:
    bool CreateCacheLocation() override
    {
        return CreateDiskCacheLocation(m_CacheURL, m_CacheVersion, GetExpectedSize());
    }
    bool CommitCache() override { return CommitDiskCache(m_CacheURL, m_CacheVersion); }
    bool CreateMemoryFile(const std::string&, uint64_t) override { return true; }

private:
    std::string m_CacheURL;
    Hash128 m_CacheVersion;
};

// The LZMA dictionary of the common 8 MB size comes from one buffer that is
// allocated once and kept; this frees it (process shutdown).
void ReleaseSharedLzmaDictionary();
