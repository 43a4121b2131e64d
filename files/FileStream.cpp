/*
 * Unpacks a web stream whose content starts with a directory of files, and writes the listed files
 * into a folder in memory or in the disk cache. FeedData takes the input, undoing LZMA in
 * CompressedFileStream, and passes consecutive windows to WriteWindow. That collects the directory
 * first, then creates the folder and lets WriteEntries cut the windows into files. Finish follows
 * the last data: it checks the CRC and then commits. An error text in m_Error keeps Finish from
 * committing, and an uncommitted stream deletes its folder when destroyed.
 */
#include "files/FileStream.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryMacros.h"
#include "core/utility/Hashing.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "files/CacheManager.h"
#include "files/FileSystem.h"
#include "files/FileUtilities.h"
#include "files/MemoryFileSystem.h"
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <unistd.h>

namespace
{
const size_t kWindowSize = 262144;               // 256 KB content window
const size_t kSharedDictionarySize = 8388608;    // the common 8 MB dictionary
const uint32_t kMaximumDictionarySize = 64u << 20;
const size_t kLzmaHeaderSize = 13;
const char kDirectoryError[] = "Invalid Quarn Web File (Can't read Directory).";

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // The bytes 00 00 01 02 give 258. Each byte is widened before its shift, so the top one cannot
    // run into a sign bit.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The shared dictionary buffer and the allocator liblzma uses.
Mutex g_DictionaryLock;
void* g_SharedDictionary = nullptr;
// Marks the shared block as lent out. It changes under g_DictionaryLock, and
// ReleaseSharedLzmaDictionary frees the block only while it is false.
bool g_SharedDictionaryInUse = false;

void* LzmaAllocate(void*, size_t count, size_t size)
{
    // Tests by division whether count * size would overflow, before the product is formed.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    const size_t total = count * size;
    // Just a request of exactly the dictionary size can get the shared block. A second decoder
    // running at the same time finds it in use and falls through to a block of its own, as does a
    // request whose shared allocation failed.
    if (total == kSharedDictionarySize)
    {
        Mutex::AutoLock lock(g_DictionaryLock);
        if (!g_SharedDictionaryInUse)
        {
            if (g_SharedDictionary == nullptr)
                g_SharedDictionary = AllocateWithLabel(kSharedDictionarySize, 16, kMemFile,
                                                       kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
            if (g_SharedDictionary != nullptr)
            {
                g_SharedDictionaryInUse = true;
                return g_SharedDictionary;
            }
        }
    }
    // A request for zero bytes is raised to one, so a null result means out of memory.
    return AllocateWithLabel(total == 0 ? 1 : total, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void LzmaFree(void*, void* address)
{
    if (address == nullptr)
        return;
    {
        Mutex::AutoLock lock(g_DictionaryLock);
        // The shared block is recognised by address and merely marked free, ready for the next
        // decoder. Another block of the same size has a different address and is freed below.
        if (address == g_SharedDictionary)
        {
            g_SharedDictionaryInUse = false;
            return;
        }
    }
    FreeWithLabel(address, kMemFile);
}

const lzma_allocator g_LzmaAllocator = {&LzmaAllocate, &LzmaFree, nullptr};
} // namespace

void ReleaseSharedLzmaDictionary()
{
    Mutex::AutoLock lock(g_DictionaryLock);
    if (g_SharedDictionary != nullptr && !g_SharedDictionaryInUse)
    {
        FreeWithLabel(g_SharedDictionary, kMemFile);
        g_SharedDictionary = nullptr;
    }
}

bool NormalizeStreamFileName(const std::string& name, std::string& out)
{
    std::string text = name;
    // Backslashes are turned first so that the checks below see one separator: "\x" becomes "/x"
    // and is refused as absolute.
    std::replace(text.begin(), text.end(), '\\', '/');
    if (!text.empty() && text[0] == '/')
        return false;
    out = NormalizePathName(text, false);
    // Tested again because the normalised text, not the original, is what gets appended to the
    // stream's folder.
    if (out.empty() || out[0] == '/')
        return false;
    for (const std::string& piece : SplitPathComponents(out.c_str(), out.size(), '/'))
        if (piece == "..")
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// FileStream

FileStream::FileStream()
    : m_Stopped(false), m_ExpectedCRC(0), m_CRC(0), m_OpenIndex(-1), m_LockDescriptor(-1), m_BytesWritten(0),
      m_DirectoryBuffer(kMemFile), m_DirectoryRead(false), m_Committed(false)
{
    m_DirectoryBuffer.reserve(1024);
}

FileStream::~FileStream()
{
    // The file and the locks are let go before anything in the folder is deleted.
    CloseOpenFile();
    ReleaseFolderLock();
    m_LockFile.Close();
    // CommitDiskCache sets m_Committed once the folder has moved into place. From then on the
    // files belong to the cache and outlive this object.
    if (m_Committed || m_Folder.empty() || !DirectoryExists(m_Folder))
        return;
    DeleteFileOrDirectory(AppendPathName(m_Folder, "__lock"), false);
    for (const Entry& entry : m_Entries)
        if (!entry.writtenPath.empty())
            DeleteFileOrDirectory(entry.writtenPath, false);
    DeleteFileOrDirectory(m_Folder, true);
}

std::vector<FileStream::Entry> FileStream::GetEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Entries;
}

void FileStream::Finish()
{
    if (m_Stopped || !m_Error.empty())
        return;
    if (!m_DirectoryRead)
    {
        // The content ended before its directory did.
        m_Error = kDirectoryError;
        return;
    }
    // The order keeps bad data out of the cache: a CRC mismatch returns before CommitCache runs.
    if (!CheckCRC() || !CommitCache())
        return;
    OnFinished();
}

void FileStream::Stop()
{
    m_Stopped = true;
}

bool FileStream::CreateMemoryFile(const std::string&, uint64_t)
{
    // OpenEntry asks this before it opens a file, and a false answer fails that entry.
    return true;
}

void FileStream::AddFile(const std::string& name, uint64_t start, uint64_t end)
{
    // The initialiser takes end before start. The written path stays empty until the file has been
    // closed successfully.
    m_Entries.push_back(Entry{name, std::string(), end, start});
}

// Parses a big-endian file count, then for each file a zero-terminated name, a 32-bit offset and a
// 32-bit length. Offsets count from the start of the content, directory included. It starts over
// on each call, so an incomplete answer just means calling again with more bytes. One file named
// "a" makes a directory of 4 + 2 + 8 = 14 bytes.
FileStream::DirectoryResult FileStream::ReadDirectory(const uint8_t* data, size_t size, uint64_t contentLimit)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Entries.clear();
    m_States.clear();
    m_Order.clear();
    if (size < 4)
        return kDirectoryIncomplete;
    const uint32_t count = ReadBigEndian32(data);
    // Each entry takes at least 9 bytes of content.
    if (uint64_t(count) * 9 > contentLimit)
    {
        m_Error = kDirectoryError;
        return kDirectoryInvalid;
    }
    size_t at = 4;
    std::set<std::string> names;
    for (uint32_t i = 0; i < count; ++i)
    {
        const void* terminator = at < size ? memchr(data + at, 0, size - at) : nullptr;
        if (terminator == nullptr)
            return kDirectoryIncomplete;
        const size_t nameEnd = size_t(static_cast<const uint8_t*>(terminator) - data);
        const std::string rawName(reinterpret_cast<const char*>(data + at), nameEnd - at);
        at = nameEnd + 1;
        // The terminator was found inside the data, so at is at most size and the subtraction
        // cannot wrap.
        if (size - at < 8)
            return kDirectoryIncomplete;
        const uint64_t offset = ReadBigEndian32(data + at);
        const uint64_t length = ReadBigEndian32(data + at + 4);
        at += 8;
        std::string name;
        // Offset and length were widened to 64 bits, so their sum cannot wrap. Names are compared
        // after normalising, so two spellings that normalise alike count as duplicates.
        if (!NormalizeStreamFileName(rawName, name) || offset + length > contentLimit || !names.insert(name).second)
        {
            m_Entries.clear();
            m_Error = kDirectoryError;
            return kDirectoryInvalid;
        }
        AddFile(name, offset, offset + length);
    }
    // Files are written in offset order; overlapping ranges are refused.
    m_Order.resize(m_Entries.size());
    for (size_t i = 0; i < m_Order.size(); ++i)
        m_Order[i] = i;
    std::stable_sort(m_Order.begin(), m_Order.end(), [this](size_t a, size_t b) {
        if (m_Entries[a].start != m_Entries[b].start)
            return m_Entries[a].start < m_Entries[b].start;
        // The tie-break puts an empty file before a longer one at the same offset. [20,20) then
        // [20,30) passes the overlap test below; the reverse order would fail it.
        return m_Entries[a].end < m_Entries[b].end;
    });
    uint64_t reached = 0;
    for (size_t index : m_Order)
    {
        // Touching ranges are fine: after [14,20) a file may start at 20, but one starting at 18
        // is refused.
        if (m_Entries[index].start < reached)
        {
            m_Entries.clear();
            m_Order.clear();
            m_Error = kDirectoryError;
            return kDirectoryInvalid;
        }
        reached = std::max(reached, m_Entries[index].end);
    }
    // States run parallel to m_Entries; the indices in m_Order serve for both.
    m_States.assign(m_Entries.size(), EntryState{false});
    return kDirectoryComplete;
}

std::string FileStream::MakeStreamFolderName(const std::string& base)
{
    auto take = [](const std::string& candidate) {
        FileEntry entry(candidate);
        // A candidate counts only if it did not exist and could be created here, so the stream
        // never shares a folder that was already there.
        return !entry.Exists() && entry.CreateAsDirectory();
    };
    if (!m_Entries.empty())
    {
        // The first entry in directory order decides, not the one with the lowest offset. With
        // base "mem:/" and a first file "CAB-1" the folder is "mem:/CAB-1"; with other names the
        // first try is "mem:/QuarnWebStream-1".
        const std::string component = GetLastPathNameComponent(m_Entries[0].name);
        if (component.find("CAB-") != std::string::npos || component.find("BuildPlayer-") != std::string::npos ||
            component.find("CustomAssetBundle-") != std::string::npos)
        {
            const std::string candidate = base + component;
            if (take(candidate))
                return candidate;
        }
    }
    for (int i = 1; i <= 9999; ++i)
    {
        const std::string candidate = base + "QuarnWebStream-" + IntToString(i);
        if (take(candidate))
            return candidate;
    }
    // An empty name tells the caller that no folder could be made.
    return std::string();
}

void FileStream::StartCRC()
{
    // An expected CRC of 0 means none was given, which turns off all three CRC steps.
    if (m_ExpectedCRC != 0)
        m_CRC = CRCBegin();
}

void FileStream::UpdateCRC(const void* data, size_t length)
{
    if (m_ExpectedCRC != 0)
        m_CRC = CRCFeed(m_CRC, data, length);
}

bool FileStream::CheckCRC()
{
    if (m_ExpectedCRC == 0)
        return true;
    const uint32_t calculated = CRCDone(m_CRC);
    if (calculated == m_ExpectedCRC)
        return true;
    m_Error = FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                           m_ExpectedCRC, calculated);
    return false;
}

void FileStream::WriteWindow(const uint8_t* data, uint64_t length, uint64_t windowStart)
{
    // Until the directory is complete, windowStart is not used and the bytes are simply appended,
    // so windows must arrive in order and without gaps.
    if (m_DirectoryRead)
    {
        WriteEntries(data, length, windowStart);
        return;
    }
    if (!m_Error.empty())
        return;
    // The directory is collected from content offset 0 until it is complete.
    const size_t before = m_DirectoryBuffer.size();
    m_DirectoryBuffer.insert(m_DirectoryBuffer.end(), data, data + length);
    if (m_DirectoryBuffer.size() != before + length)
    {
        m_Error = kDirectoryError;
        return;
    }
    // An incomplete directory waits for the next window. An invalid one has set m_Error, which
    // stops the collecting above.
    if (ReadDirectory(m_DirectoryBuffer.data(), m_DirectoryBuffer.size(), GetContentLimit()) != kDirectoryComplete)
        return;
    m_DirectoryRead = true;
    dynamic_array<uint8_t> collected(kMemFile);
    // The swap empties the member buffer and keeps the bytes alive in a local for the WriteEntries
    // call below.
    collected.swap(m_DirectoryBuffer);
    if (!CreateCacheLocation())
        return;
    SetFileFlags(m_Folder, 3, 3);
    const std::string lockPath = AppendPathName(m_Folder, "__lock");
    m_LockFile.Open(lockPath.c_str(), kFileWrite, 0);
    // Comes after m_LockFile.Open because HoldFolderLock opens "__lock" without creating it.
    HoldFolderLock(lockPath);
    StartCRC();
    // Everything collected so far is content from offset 0.
    WriteEntries(collected.data(), collected.size(), 0);
}

// Copies the part of each file that lies in the window [windowStart, windowStart + length). Its
// bytes also feed the CRC, which therefore covers file contents in offset order and not the
// directory.
void FileStream::WriteEntries(const uint8_t* window, uint64_t length, uint64_t windowStart)
{
    const uint64_t windowEnd = windowStart + length;
    for (size_t index : m_Order)
    {
        if (m_States[index].done)
            continue;
        const Entry& entry = m_Entries[index];
        // A start equal to the window's end does not break the loop, so an empty file at the very
        // end of the content is still created.
        if (entry.start > windowEnd)
            break; // the rest lie beyond the window
        const uint64_t fileSize = entry.end - entry.start;
        if (fileSize > 0 && (entry.start >= windowEnd || entry.end <= windowStart))
            continue;
        // Ranges are disjoint and visited by offset, so a file still open
        // here is this one: it began in an earlier window.
        if (m_OpenIndex != long(index))
        {
            // There is one output file, so no other entry can be opened until it is closed.
            if (m_OpenIndex >= 0)
                continue;
            if (!OpenEntry(index))
            {
                m_States[index].done = true;
                continue;
            }
        }
        // Take a file [100,400) and windows of 256 bytes. In the first, offsetInFile is 0,
        // offsetInWindow is 100 and count is min(300, 156) = 156. In the second, starting at 256,
        // they are 156 and 0, and count is min(144, 256) = 144, which completes the 300 bytes and
        // closes the file.
        const uint64_t offsetInFile = windowStart > entry.start ? windowStart - entry.start : 0;
        const uint64_t offsetInWindow = entry.start > windowStart ? entry.start - windowStart : 0;
        const uint64_t count = std::min(fileSize - offsetInFile, length - offsetInWindow);
        if (count > 0 && !m_OutFile.Write(window + offsetInWindow, count))
        {
            m_Error = "Couldn't write to the cache file!";
            CloseOpenFile();
            m_States[index].done = true;
            continue;
        }
        m_BytesWritten += count;
        UpdateCRC(window + offsetInWindow, size_t(count));
        if (offsetInFile + count >= fileSize)
        {
            const bool closed = m_OutFile.Close();
            m_OpenIndex = -1;
            m_States[index].done = true;
            if (!closed)
            {
                m_Error = "Couldn't write to the cache file!";
                continue;
            }
            // GetEntries copies the list under this lock, so a reader sees the path either empty
            // or whole, and only for a file that closed without error.
            Mutex::AutoLock lock(m_Mutex);
            m_Entries[index].writtenPath = m_Folder + "/" + entry.name;
        }
    }
}

bool FileStream::OpenEntry(size_t index)
{
    const Entry& entry = m_Entries[index];
    const std::string path = m_Folder + "/" + entry.name;
    const std::string parent = DeleteLastPathNameComponent(path);
    // Entry names may contain folders, such as "data/x", whose parents must exist before the file
    // can be opened.
    if (parent != m_Folder)
        CreateDirectoryRecursive(parent);
    if (!CreateMemoryFile(path, entry.end - entry.start))
    {
        m_Error = "Couldn't create cache file in memory!";
        return false;
    }
    // A new file in the stream's own folder: a name that comes twice, or
    // anything put at it (a link out of the cache), is refused, never
    // written through or over.
    if (!m_OutFile.Open(path.c_str(), kFileWrite, kFileOpenNewFile))
    {
        m_Error = "Couldn't open the cache file!";
        return false;
    }
    // Set only after a successful open, so CloseOpenFile does not act on a file that never opened.
    m_OpenIndex = long(index);
    return true;
}

void FileStream::HoldFolderLock(const std::string& lockPath)
{
    // An open "__lock" alone is invisible to the file system's lock test
    // (an advisory lock probe); holding the advisory lock on it keeps the
    // folder from being cleaned up or evicted, also by another process.
    // Paths of mounted handlers ("mem:/") are no local files: nothing to do.
    ReleaseFolderLock();
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would keep
    // the lock held after it is closed here.
    const int descriptor = open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
    if (descriptor < 0)
        return;
    // LOCK_NB makes this return at once if someone else holds the lock. The stream then goes on
    // without one.
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0)
    {
        close(descriptor);
        return;
    }
    m_LockDescriptor = descriptor;
}

void FileStream::ReleaseFolderLock()
{
    // Closing the descriptor drops the advisory lock with it, so no unlock call is needed.
    if (m_LockDescriptor >= 0)
        close(m_LockDescriptor);
    m_LockDescriptor = -1;
}

void FileStream::CloseOpenFile()
{
    if (m_OpenIndex >= 0)
        m_OutFile.Close();
    m_OpenIndex = -1;
}

bool FileStream::CreateMemoryLocation()
{
    FileSystem* fileSystem = GetFileSystem();
    // Mounting comes first because a FileEntry picks its handler from the path when it is built,
    // and the folder search below builds entries for "mem:/" paths.
    if (fileSystem != nullptr)
        fileSystem->MountMemoryFileSystem();
    m_Folder = fileSystem != nullptr ? MakeStreamFolderName("mem:/") : std::string();
    if (m_Folder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    return true;
}

// Files are written to a temporary folder and reach m_FinalFolder only in CommitDiskCache. An
// older copy in the final folder is removed here, before the download is written.
bool FileStream::CreateDiskCacheLocation(const std::string& url, const Hash128& version, uint64_t expectedSize)
{
    Cache* cache = GetCacheManager().GetCurrentCache();
    m_FinalFolder = cache != nullptr ? cache->GetFolderPath(Cache::GetBundleKey(url, version), false) : std::string();
    if (m_FinalFolder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    if (DirectoryExists(m_FinalFolder) && !DeleteFileOrDirectory(m_FinalFolder, true))
    {
        m_Error = "Couldn't remove existing cached file.";
        return false;
    }
    m_Folder = cache->MakeTempFolder();
    if (m_Folder.empty())
    {
        m_Error = "Couldn't create cache directory!";
        return false;
    }
    // An unknown size counts as 0 bytes needed, so no room is made for it in advance.
    const uint64_t needed = expectedSize == UncompressedFileStream::kUnknownSize ? 0 : expectedSize;
    if (cache->GetFreeSpace() < needed && !cache->MakeRoom(needed))
    {
        m_Error = "Not enough space in cache to write file.";
        return false;
    }
    return true;
}

bool FileStream::CommitDiskCache(const std::string& url, const Hash128&)
{
    Cache* cache = GetCacheManager().GetCurrentCache();
    if (cache == nullptr || cache->GetFolderPath("", true).empty())
    {
        m_Error = "Couldn't write cache header file.";
        return false;
    }
    std::vector<std::string> names;
    for (const Entry& entry : m_Entries)
        names.push_back(entry.name);
    // The info is written while the folder is still temporary, so it moves into place together
    // with the files.
    const uint64_t infoSize = WriteBundleInfo(m_Folder, names, GetCacheTime());
    if (infoSize == 0)
    {
        m_Error = "Couldn't write cache header file.";
        return false;
    }
    m_BytesWritten += infoSize;
    // Both holds on "__lock" end and the file is deleted before the move; otherwise it would
    // travel into the finished cache folder.
    ReleaseFolderLock();
    m_LockFile.Close();
    DeleteFileOrDirectory(AppendPathName(m_Folder, "__lock"), false);
    if (!MoveCacheFolder(m_Folder, m_FinalFolder))
    {
        // m_Committed is still false here, so the destructor removes the temporary folder.
        m_Error = "Couldn't move cache data into place.";
        return false;
    }
    m_Committed = true;
    {
        Mutex::AutoLock lock(m_Mutex);
        for (Entry& entry : m_Entries)
        {
            entry.writtenPath = m_FinalFolder + "/" + entry.name;
            SetFileFlags(entry.writtenPath, kFileFlagDontBackup, kFileFlagDontBackup);
        }
    }
    m_Folder = m_FinalFolder;
    PrintConsole("%s cached to %s\n", url.c_str(), m_FinalFolder.c_str());
    // The recorded size is the file bytes plus the info: files of 1000 and 500 bytes with 60 bytes
    // of info give 1560.
    cache->AddEntry(m_FinalFolder, m_BytesWritten);
    return true;
}

// ---------------------------------------------------------------------------
// CompressedFileStream

CompressedFileStream::CompressedFileStream()
    : m_DecoderInitialized(false), m_Decoder(LZMA_STREAM_INIT), m_HeaderBytes(0), m_UncompressedSize(0), m_Produced(0),
      m_Output(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    FreeDecoder();
}

void CompressedFileStream::FeedData(const void* data, size_t length)
{
    if (m_Stopped || !m_Error.empty() || length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    if (!m_DecoderInitialized)
    {
        // The LZMA-alone header may arrive in pieces.
        const size_t take = std::min(kLzmaHeaderSize - m_HeaderBytes, length);
        memcpy(m_Header + m_HeaderBytes, input, take);
        m_HeaderBytes += take;
        input += take;
        length -= take;
        if (m_HeaderBytes < kLzmaHeaderSize || !InitDecoder())
            return;
    }
    Decompress(input, length);
}

bool CompressedFileStream::InitDecoder()
{
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    lzma_ret result = lzma_properties_decode(&filters[0], &g_LzmaAllocator, m_Header, 5);
    if (result == LZMA_OK)
    {
        lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
        // The size is read little-endian from four header bytes: 00 00 01 00 gives 65536.
        m_UncompressedSize = uint64_t(m_Header[5]) | (uint64_t(m_Header[6]) << 8) | (uint64_t(m_Header[7]) << 16) |
                             (uint64_t(m_Header[8]) << 24);
        // No match reaches further back than the content's own size; the
        // dictionary never needs to be larger than that.
        uint64_t dictionary = std::min<uint64_t>(options->dict_size, kMaximumDictionarySize);
        // A header asking for 8 MiB with 1 MiB of content gets a 1 MiB dictionary; content of 300
        // bytes gets the library's minimum.
        if (m_UncompressedSize < dictionary)
            dictionary = std::max<uint64_t>(m_UncompressedSize, LZMA_DICT_SIZE_MIN);
        options->dict_size = uint32_t(dictionary);
        // The extended LZMA1 filter lets the raw decoder be told the content size, and the flag
        // accepts an end marker although that size is known.
        filters[0].id = LZMA_FILTER_LZMA1EXT;
        options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
        lzma_set_ext_size(*options, m_UncompressedSize);
        m_Decoder.allocator = &g_LzmaAllocator;
        result = lzma_raw_decoder(&m_Decoder, filters);
        // The options were allocated through g_LzmaAllocator by the properties decoder, so they go
        // back through its free function.
        LzmaFree(nullptr, options);
    }
    if (result != LZMA_OK)
    {
        m_Error = FormatString("Invalid Quarn Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                               int(result), m_Header[0], m_Header[1], m_Header[2], m_Header[3], m_Header[4]);
        m_UncompressedSize = 0;
        return false;
    }
    m_Output = static_cast<uint8_t*>(QUARN_MALLOC(kMemFile, kWindowSize));
    m_DecoderInitialized = true;
    return true;
}

// Runs until the decoder yields nothing more, not until the input is used up: with the input
// consumed it may still hold output that did not fit the window.
void CompressedFileStream::Decompress(const uint8_t* data, size_t length)
{
    while (!m_Stopped)
    {
        const uint64_t remaining = m_UncompressedSize - m_Produced.load();
        if (remaining == 0)
            return;
        // The cap stops output at the declared size. With enough input, 600000 bytes come out as
        // windows of 262144, 262144 and 75712.
        const size_t room = size_t(std::min<uint64_t>(kWindowSize, remaining));
        m_Decoder.next_in = data;
        m_Decoder.avail_in = length;
        m_Decoder.next_out = m_Output;
        m_Decoder.avail_out = room;
        const lzma_ret result = lzma_code(&m_Decoder, LZMA_RUN);
        const size_t consumed = length - m_Decoder.avail_in;
        const size_t produced = room - m_Decoder.avail_out;
        // LZMA_BUF_ERROR means that no progress was possible, which is normal when the input has
        // run out. The loop then ends on produced == 0 and the next FeedData continues.
        if (result != LZMA_OK && result != LZMA_STREAM_END && result != LZMA_BUF_ERROR)
        {
            m_Error = "Invalid Quarn Web File (Decompression Failure).";
            return;
        }
        if (produced == 0)
            return;
        WriteDecompressed(produced);
        data += consumed;
        length -= consumed;
    }
}

void CompressedFileStream::WriteDecompressed(size_t length)
{
    // The count before this window is its content offset, so m_Produced is raised only after the
    // write.
    WriteWindow(m_Output, length, m_Produced.load());
    m_Produced.fetch_add(length);
}

void CompressedFileStream::Finish()
{
    // Stop clears m_DecoderInitialized through FreeDecoder, so m_Stopped is tested first to keep a
    // stopped stream from reporting a short header.
    if (!m_Stopped && m_Error.empty() && !m_DecoderInitialized)
    {
        m_Error = FormatString("Invalid Quarn Web File (LZMA header to short, got %d, needed %d).", int(m_HeaderBytes),
                               int(kLzmaHeaderSize));
        return;
    }
    FileStream::Finish();
}

void CompressedFileStream::Stop()
{
    FileStream::Stop();
    FreeDecoder();
}

// May run twice, from Stop and again from the destructor: the flag and pointer are cleared, so the
// second run does nothing.
void CompressedFileStream::FreeDecoder()
{
    if (m_DecoderInitialized)
        lzma_end(&m_Decoder);
    m_DecoderInitialized = false;
    if (m_Output != nullptr)
        QUARN_FREE(kMemFile, m_Output);
    m_Output = nullptr;
}

// ---------------------------------------------------------------------------
// UncompressedFileStream

UncompressedFileStream::UncompressedFileStream() : m_ExpectedSize(kUnknownSize), m_Processed(0)
{
}

void UncompressedFileStream::FeedData(const void* data, size_t length)
{
    if (m_Stopped)
        return;
    const uint64_t processed = m_Processed.load();
    // Tested once per call, before any of its bytes are written. A count equal to the expected
    // size still passes.
    if (HasExpectedSize() && processed > m_ExpectedSize)
    {
        ReportError(LogModeError, 88, "Processing more than expected, %llu < %llu", (unsigned long long)processed,
                    (unsigned long long)m_ExpectedSize);
        return;
    }
    const uint8_t* input = static_cast<const uint8_t*>(data);
    while (length > 0)
    {
        // Larger input is cut into windows of at most 262144 bytes, each passed on with the offset
        // reached so far.
        const size_t piece = std::min(length, kWindowSize);
        WriteWindow(input, piece, m_Processed.load());
        m_Processed.fetch_add(piece);
        input += piece;
        length -= piece;
    }
}

bool UncompressedFileStream::CreateMemoryFile(const std::string& path, uint64_t)
{
    FileEntry entry(path);
    return entry.CreateAsFile();
}
