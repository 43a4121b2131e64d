#pragma once
#include "core/memory/DynamicArray.h"
#include "serialize/TypeTree.h"
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CacheReaderBase;
class CachedStreamReader;
class FileCacherRead;
class Object;
class SingleBlockCacheReader;
class ResourceImage;

// The format versions a serialized file can have: 2 to 15 are read (1 is
// refused); the header is 20 big-endian bytes; from version 9 the metadata
// follows the header, before that it is the last bytes of the file.
enum
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileNewestVersion = 15,
    // The platform number a file must be made for.
    kSerializedFileTargetPlatform = 9,
    // Block size of the byte source of every reader the persistent manager opens.
    kSerializedFileCacheBlockSize = 7168,
};

// The engine version stamped into (and expected of) files without type trees,
// and the build revision that follows a line feed in such a stamp.
extern const char* const kSerializedFileEngineVersion; // "5.1.3p2"
extern const char* const kSerializedFileBuildRevision; // "2"

// Results of SerializedFileReader::InitializeRead.
enum
{
    kSerializedFileLoadSuccess = 0,
    kSerializedFileLoadVersionTooNew = 1,
    kSerializedFileLoadError = -1,
};

// Another file a serialized file refers to: its path name, GUID as four
// words and type. Versions without a GUID leave it zero and the type 0.
struct FileIdentifier
{
    std::string pathName;
    uint32_t guid[4] = {0, 0, 0, 0};
    int32_t type = 0;
};

// A reference as a file stores it: file ID (0 the same file, n the n-th
// external) and the path ID in that file.
struct LocalSerializedObjectIdentifier
{
    int32_t localSerializedFileIndex = 0;
    int64_t localIdentifierInFile = 0;
};

// One object of the object table.
struct SerializedObjectEntry
{
    int64_t pathID = 0;
    uint32_t byteStart = 0; // the stored byte start plus the data offset
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    int16_t scriptTypeIndex = -1;
    uint8_t stripped = 0;
};

// One entry of the type table.
struct SerializedType
{
    uint32_t scriptID[4] = {0, 0, 0, 0};
    uint32_t oldTypeHash[4] = {0, 0, 0, 0};
    std::unique_ptr<TypeTree> typeTree; // may be absent
    // -1 not compared yet, 0 same layout as the running class, 1 different.
    int32_t compareState = -1;
    // Set once an object of the type was found whose data does not hold the
    // stored layout (reported once per type).
    bool layoutFaultReported = false;
};

// The resource images of a file: the slots of the companion files whose
// names end in "resG", "res" and "resS". Owned by the reader they are given
// to, which deletes them (they are made with new, in the resource label).
struct ResourceImageGroup
{
    enum { kResG = 0, kRes = 1, kResS = 2, kCount = 3 };
    ResourceImage* images[kCount] = {nullptr, nullptr, nullptr};
};

// One open serialized file: the header and the whole metadata are read when
// it is opened; objects are read one at a time on request into objects the
// caller produced. Knows nothing of instance IDs or other files. Has no lock
// of its own: the persistent manager's mutex is held around every use.
class SerializedFileReader
{
public:
    SerializedFileReader();
    SerializedFileReader(const SerializedFileReader&) = delete;
    // Readers live in the serialization label.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);
    SerializedFileReader& operator=(const SerializedFileReader&) = delete;

    // Opens the file at path (through the file system) starting at baseOffset;
    // length -1 asks the byte source for its size. Takes ownership of the
    // group's images. Answers kSerializedFileLoadSuccess, ...VersionTooNew or
    // ...Error; the caller releases the reader when it is not success.
    int InitializeRead(const char* path, const ResourceImageGroup& group, size_t cacheBlockSize, uint32_t flags,
                       uint32_t baseOffset, int64_t length);
    // Asked before InitializeRead: the open starts holding the whole file
    // (StartHoldingWholeFile) as soon as the metadata has been read, so that
    // the bytes arrive while the metadata is parsed.
    void StartHoldingWholeFileWhenOpened() { m_HoldWholeFileWhenOpened = true; }

    // Reference counting: created with 1; Release destroys at 0.
    void Retain() { m_RefCount.fetch_add(1); }
    void Release();

    bool HasObject(int64_t pathID) const { return FindEntry(pathID) != nullptr; }
    // The class ID of an object the file holds (only for such a path ID).
    int GetClassIDOfObject(int64_t pathID) const;
    // Path IDs of all objects whose class has a factory, in table order.
    void GetProducibleObjects(std::vector<int64_t>& pathIDs) const;
    // False when the path ID is absent. The script reference is {-1, 0}
    // when the object has none.
    bool GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
                        MemLabelIdentifier& label) const;

    SerializedType& GetOrCreateType(int32_t typeID);
    const SerializedType* FindType(int32_t typeID) const;
    // Appends an external reference; its file ID is the new count.
    void AddExternalRef(const FileIdentifier& identifier);

    // Read-only views of the metadata.
    const char* GetPathName() const { return m_Path.c_str(); }
    int GetVersion() const { return m_Version; }
    int GetEndianess() const { return m_Endianess; }
    bool IsBigEndian() const { return m_Endianess != 0; }
    bool HasTypeTrees() const { return m_HasTypeTrees != 0; }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetBaseOffset() const { return m_BaseOffset; }
    const std::string& GetEngineVersion() const { return m_EngineVersion; }
    const std::string& GetUserInformation() const { return m_UserInformation; }
    // The header's sizes, as far as they were read: the metadata size, the
    // file size and the data offset (0 for versions before 9).
    uint32_t GetMetadataSize() const { return m_MetadataSize; }
    uint32_t GetFileSize() const { return m_FileSize; }
    uint32_t GetDataOffset() const { return m_DataOffset; }
    // Why InitializeRead refused the file, printable (empty after a success):
    // the reader refuses whole files, this says which check failed.
    const std::string& GetRefusalReason() const { return m_Refusal; }
    const std::vector<SerializedObjectEntry>& GetObjects() const { return m_Objects; }
    const std::map<int32_t, SerializedType>& GetTypes() const { return m_Types; }
    const std::vector<LocalSerializedObjectIdentifier>& GetScriptReferences() const { return m_ScriptReferences; }
    size_t GetExternalRefCount() const;
    const FileIdentifier& GetExternalRef(size_t index) const;
    const SerializedObjectEntry* FindEntry(int64_t pathID) const;
    // The path ID of the object being read from this file at the moment
    // (by ReadSerializedObject), 0 when none.
    int64_t GetObjectBeingRead() const { return m_ObjectBeingRead; }
    void SetObjectBeingRead(int64_t pathID) { m_ObjectBeingRead = pathID; }
    // Where the object being read lies and how far its read has come, so
    // that damage found in the read can name the stored field it is in
    // (StoredPathBeingRead). Set by ReadSerializedObject for its read.
    struct ObjectReadPlace
    {
        const TypeTree* tree = nullptr;
        CacheReaderBase* source = nullptr;
        size_t position = 0;
        size_t size = 0;
        const CachedStreamReader* cursor = nullptr;
    };
    const ObjectReadPlace& GetObjectReadPlace() const { return m_ObjectReadPlace; }
    void SetObjectReadPlace(const ObjectReadPlace& place) { m_ObjectReadPlace = place; }
    CacheReaderBase* GetCacheReader() const { return m_Source; }

    // Reads the file's bytes in one request and serves every read from them
    // until ReleaseWholeFile: for reading many of the file's objects in a
    // row, which otherwise asks the read thread for one block after another.
    // Answers whether the bytes are held; a file inside another one (a base
    // offset), one above kMaxWholeFileBytes or one that does not read whole
    // stays on block reads. No object may be mid-read when either is called.
    enum : uint32_t { kMaxWholeFileBytes = 64u << 20 };
    bool HoldWholeFile();
    void ReleaseWholeFile();
    // HoldWholeFile in two halves: the first asks for the bytes and returns
    // at once (false when the file stays on block reads), the second waits
    // for them; reads in between still go to the blocks. ReleaseWholeFile
    // (and closing the file) waits for a read that was started.
    bool StartHoldingWholeFile();
    bool FinishHoldingWholeFile();
    bool IsHoldingWholeFile() const { return m_WholeFileSource != nullptr; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImages; }

    // Set for files opened from a stream; such files are never closed as unused.
    bool IsOpenedFromStream() const { return m_OpenedFromStream != 0; }
    void SetOpenedFromStream(bool value) { m_OpenedFromStream = value ? 1 : 0; }

    // Post-read steps of every open (public for the format's tests).
    bool ExtractScriptReferences();
    void PatchLegacyClassIDs();

private:
    ~SerializedFileReader();
    friend bool ReadSerializedMetadataNative(SerializedFileReader&, int, uint32_t, const uint8_t*, uint32_t, uint32_t);
    friend bool ReadSerializedMetadataSwapped(SerializedFileReader&, int, uint32_t, const uint8_t*, uint32_t, uint32_t);
    template<bool kSwap>
    friend class SerializedMetadataParser;
    int ReadSerializedFileHeader(int64_t length);
    // Keeps the reason (the first one stands) and answers kSerializedFileLoadError.
    int Refuse(const std::string& reason);
    // Every script reference names this file or an entry of the externals table.
    bool CheckScriptReferenceFiles() const;
    // The script reference at the entry's index; null for -1 or an index
    // outside the table.
    const LocalSerializedObjectIdentifier* ScriptReferenceOf(const SerializedObjectEntry& entry) const;
    // Records whether the object table's path IDs rise by one from entry to
    // entry, which lets FindEntry index the table instead of searching it.
    void NoteWhetherObjectsAreDense();

    std::string m_Path;
    uint32_t m_BaseOffset = 0;
    uint32_t m_StreamLength = 0;
    // The block source of the file, and the source reads go to: the block
    // source, or the held bytes while the file is held whole.
    std::unique_ptr<FileCacherRead> m_FileSource;
    CacheReaderBase* m_Source = nullptr;
    dynamic_array<uint8_t> m_WholeFile;
    bool m_HoldWholeFileWhenOpened = false;
    std::unique_ptr<SingleBlockCacheReader> m_WholeFileSource;
    uint8_t m_Endianess = 0;
    uint32_t m_Flags = 0;
    uint8_t m_HasTypeTrees = 0;
    int32_t m_TargetPlatform = -2;
    int m_Version = 0;
    MemLabelIdentifier m_ObjectLabel;
    std::string m_EngineVersion;
    std::string m_UserInformation;
    std::string m_Refusal;
    int64_t m_ObjectBeingRead = 0;
    ObjectReadPlace m_ObjectReadPlace;
    uint32_t m_MetadataSize = 0;
    uint32_t m_FileSize = 0;
    uint32_t m_DataOffset = 0;
    std::vector<SerializedObjectEntry> m_Objects;
    bool m_ObjectsAreDense = false;
    std::map<int32_t, SerializedType> m_Types;
    std::vector<LocalSerializedObjectIdentifier> m_ScriptReferences;
    std::vector<std::vector<FileIdentifier>> m_ExternalBlocks; // blocks of 1024
    size_t m_ExternalCount = 0;
    ResourceImageGroup m_ResourceImages;
    uint8_t m_OpenedFromStream = 0;
    std::atomic<int32_t> m_RefCount{1};
};

// Parses the metadata block of a file (native or reversed byte order) into
// the reader; objectBound is where object bytes must end.
bool ReadSerializedMetadataNative(SerializedFileReader& reader, int version, uint32_t dataOffset,
                                  const uint8_t* metadata, uint32_t size, uint32_t objectBound);
bool ReadSerializedMetadataSwapped(SerializedFileReader& reader, int version, uint32_t dataOffset,
                                   const uint8_t* metadata, uint32_t size, uint32_t objectBound);
// Copies bytes up to the zero byte or the end and moves the cursor one byte
// past that point.
void ReadMetadataString(std::string& text, const uint8_t*& cursor, const uint8_t* end);
inline bool IsScriptTypeID(int32_t typeID) { return typeID < 0; }

// Reads one object into an already produced object of the entry's class.
// readMode 1 is the mode of every file read (hierarchy links resolve through
// the persistent manager). Out: the stored tree of the object's type (may be
// null) and whether the safe read was taken. An absent path ID reads nothing.
void ReadSerializedObject(SerializedFileReader& reader, int64_t pathID, int readMode, bool persistent,
                          const TypeTree*& storedTree, bool& treeDiffers, Object& object);
// A transient object of the entry's class, read from the file as the first
// read mode reads it; null when none can be produced. The caller destroys it
// (DestroySingleObject). Damaged values it holds are left to the load to
// name (serialize/StoredValueChecks.h).
Object* ProduceAndReadObject(SerializedFileReader& reader, int64_t pathID);
// The stored field whose last byte the read of the reader's object being read
// has just taken, as a dump of the fields writes its path
// ("ExtraRewards.Array[1].Prefab.m_PathID"), with the last counts and lengths
// read before it ("Rewards.Array = 2, ExtraRewards.Array = 2"). False without
// a stored layout or an object mid-read.
bool StoredFieldJustRead(const SerializedFileReader& reader, std::string* path, std::string* sizes);
void ReportSerializedLayoutMismatch(int classID, int expectedSize, int bytesRead);
