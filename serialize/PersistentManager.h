#pragma once
#include "core/memory/DynamicArray.h"
#include "core/threads/Mutex.h"
#include "scene/ObjectRegistry.h"
#include "serialize/SerializedFile.h"
#include <atomic>
#include <cstring>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

class AfterLoadQueue;
class Object;
class TypeTree;

// A reference as a serialized file stores it: file ID (0 the same file, n the
// n-th external file) and the target's local ID in that file.
struct LocalFileAndPathID
{
    int32_t fileID;
    int64_t pathID;
};

// The place of an object in the files of the running player: file index and
// local identifier in that file. Orders by file index, then local ID.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator<(const SerializedObjectIdentifier& other) const
    {
        if (serializedFileIndex != other.serializedFileIndex)
            return serializedFileIndex < other.serializedFileIndex;
        return localIdentifierInFile < other.localIdentifierInFile;
    }
    bool operator==(const SerializedObjectIdentifier& other) const
    {
        return serializedFileIndex == other.serializedFileIndex && localIdentifierInFile == other.localIdentifierInFile;
    }
};

// The two-way map between places in files and instance IDs. File objects get
// positive even IDs, handed out in order (2, 4, ...), and keep them until the
// mapping is removed. While a preallocated range is open, every identifier of
// its file maps arithmetically (base + 2 x local ID) and enters no map.
class Remapper
{
public:
    int SerializedObjectIdentifierToInstanceID(int fileIndex, int64_t localID);
    bool InstanceIDToSerializedObjectIdentifier(int instanceID, SerializedObjectIdentifier& identifier) const;
    // The same, else the place in a file read whole into a preallocated
    // range (closed since) that the ID lies in: where the object of that ID
    // was read from, though its file no longer maps it.
    bool InstanceIDToIdentifierReadFrom(int instanceID, SerializedObjectIdentifier& identifier) const;
    // Removes every mapping of the file; the removed IDs in map order.
    void RemoveFile(int fileIndex, std::vector<int>* removedIDs = nullptr);
    void Remove(int instanceID);
    bool IsMapped(int instanceID) const { return m_InstanceIDToIdentifier.count(instanceID) != 0; }
    // Instance IDs of every mapping of the file, in map order.
    void GetInstanceIDsOfFile(int fileIndex, std::vector<int>& instanceIDs) const;

    int GetHighestMappedInstanceID() const { return m_HighestMappedInstanceID; }
    void SetHighestMappedInstanceID(int value) { m_HighestMappedInstanceID = value; }

    // Opens the range for a file so that local IDs up to largestLocalID map
    // arithmetically; answers false (and opens nothing) when base + 2 x
    // largestLocalID does not fit in a positive 32-bit ID.
    bool OpenPreallocatedRange(int fileIndex, int64_t largestLocalID);
    void ClosePreallocatedRange();
    bool HasPreallocatedRange() const { return m_PreallocatedFileIndex != -1; }
    int GetPreallocatedBase() const { return m_PreallocatedBase; }

private:
    std::map<SerializedObjectIdentifier, int> m_IdentifierToInstanceID;
    std::map<int, SerializedObjectIdentifier> m_InstanceIDToIdentifier;
    // The preallocated ranges closed so far, in order of their IDs (each
    // range starts past the IDs handed out before it): one entry per file
    // read whole, so that its objects' places cost nothing per object.
    struct ClosedRange
    {
        int base;
        int end;
        int fileIndex;
    };
    std::vector<ClosedRange> m_ClosedRanges;
    int m_HighestMappedInstanceID = 0;
    int m_PreallocatedBase = 0;
    int m_PreallocatedEnd = 0;
    int m_PreallocatedFileIndex = -1;
};

// What batch loads report their progress to. One step: done = min(done + 1,
// total); the output (when set) becomes done x scale / total, or 1 when the
// total is 0. The callback (when set) follows every object read.
struct LoadProgress
{
    typedef void (*ObjectCallback)(Object* object, void* userData);
    // Read by another thread while the load runs.
    std::atomic<float>* progress = nullptr;
    float scale = 1.0f;
    float totalItems = 0.0f;
    float processedItems = 0.0f;
    void* userData = nullptr;
    ObjectCallback callback = nullptr;

    void ItemProcessed();
};

// The owner of all serialized files of the running player: file indices and
// open readers, the map between instance IDs and places in files, and the
// loading of objects from those files (on the main thread for one object, on
// the loading thread for batches) and their hand-over to the engine.
//
// Locks, all recursive, taken in this order: the manager mutex (files, maps,
// every read), the integration mutex (the loading map), the object registry's
// mutex; the memory-file mutex is innermost.
class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // --- Files and path names (implemented by the concrete manager).
    virtual int InsertFileIdentifier(const FileIdentifier& identifier, bool create) = 0;
    virtual int InsertPathName(const char* path, bool create) = 0;
    virtual std::string GetPathName(int fileIndex) = 0;
    virtual FileIdentifier GetFileIdentifier(int fileIndex) = 0;

    // The manager mutex.
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // The reader of a file, opening it when needed; null when it does not
    // open. Callers hold the manager mutex.
    SerializedFileReader* GetSerializedFileAtPath(const char* path);
    bool IsFileLoaded(const char* path);
    // Registers a serialized file that lies inside another file (a stream,
    // a bundle, an archive) under a plain path.
    bool LoadFileStream(const char* path, const char* streamPath, uint32_t flags, uint32_t baseOffset, int64_t length);
    bool HasMemoryFile(const char* path);
    void UnloadFile(const char* path, bool dropDestroyedMarks = true);
    void UnloadUnusedFiles();
    void SetPathRemap(const char* from, const char* to);
    // The resolved path a file is opened from.
    std::string RemapPathName(const std::string& path);
    // Opens the file (when it is not open) and starts reading its bytes whole
    // in the background, for a load that will read nearly all its objects;
    // LoadWholeFileOnWorker takes them, or lets them go when it reads too
    // few of the file's objects.
    void StartReadingWholeFile(const char* path);
    // The message for a file that exists but failed to open, else empty.
    std::string ReportLoadError(const char* path);

    void GetObjectsInFile(const char* path, std::vector<int64_t>& localIDs, std::vector<int>* classIDs = nullptr);
    void GetLoadableObjectsInFile(const char* path, std::vector<int64_t>& localIDs);
    void GetInstanceIDsOfFile(const char* path, std::set<int>& instanceIDs);
    int GetStoredClassID(int instanceID);
    int GetStoredClassIDAtPath(const char* path, int64_t localID);
    bool CanLoadObject(int instanceID);
    SerializedFileReader* GetStreamContainingObject(int fileIndex, int64_t localID);

    // --- Identifiers.
    bool InstanceIDToFileAndPathID(int instanceID, SerializedObjectIdentifier& identifier);
    // Where the object of the ID was read from: its mapping, else its place
    // in the scene file read whole into the ID range that holds it.
    bool InstanceIDToFileAndPathIDReadFrom(int instanceID, SerializedObjectIdentifier& identifier);
    int InstanceIDForPathAndLocalID(const char* path, int64_t localID);
    // Reading direction of references: against the file being read, or a given file.
    int LocalFileAndPathIDToInstanceID(int fileID, int64_t pathID);
    int LocalFileAndPathIDToInstanceIDInFile(int fileIndex, int fileID, int64_t pathID);
    // The reading direction for a reference of the object being read, in
    // the field named, to an object of the class: a file ID past the file's
    // external files, an object the target file does not hold, or one of
    // another class gives 0 and is reported (the file, the object read, the
    // field) and noted as damaged data. Targets in files not open yet are
    // not looked at here (the dereference checks them).
    int LocalFileAndPathIDToInstanceIDOfClass(int fileID, int64_t pathID, int classID, const char* field);
    // The file being read (its path as reports name it) and the path ID of
    // the object being read from it; false when no file is being read.
    // With shownField, also how a report names the field just read (see
    // ShownFieldBeingRead).
    bool GetObjectBeingRead(std::string& path, int64_t& object, const char* field = nullptr,
                            std::string* shownField = nullptr);
    // Writing direction against the file being written; (0, 0) for an ID
    // without mapping or when no file is being written.
    LocalFileAndPathID InstanceIDToLocalFileAndPathID(int instanceID);
    int GlobalToLocalFileIndex(int writingFileIndex, int fileIndex);
    void ReserveLowInstanceIDs();
    bool RemoveInstanceIDsOfFile(const char* path);
    // When the object is in memory and not persistent, nothing happens.
    // Otherwise, under the manager mutex, the mapping is dropped (recorded
    // as destroyed in its file when asked) and an object in memory loses its
    // persistent flag.
    void DetachObjectFromFile(int instanceID, bool markDestroyed);
    void MarkObjectDestroyedInFile(int instanceID);

    // --- Loading (main thread).
    Object* LoadObjectByInstanceID(int instanceID);
    // Called with the integration mutex held; always returns with it released.
    // The object's links are repaired (scene/LoadedLinks.h) before its AfterLoad.
    Object* IntegrateOneLoadedObject(int instanceID);
    void IntegratePendingLoadedObjects();
    void IntegrateLoadedObjects();
    void MoveLoadedObjectsToQueue(AfterLoadQueue& queue);
    void MoveLoadedObjectsToQueueByID(const int* instanceIDs, int count, AfterLoadQueue& queue);
    bool ReloadFromDisk(Object* object);

    // --- Loading (loading thread, or any thread holding the manager mutex).
    void LoadObjectsOnWorker(const int* instanceIDs, int count, LoadProgress& progress);
    // count -1 loads every loadable object of the file (localIDs and the out
    // IDs are then filled here). Answers 0 done, 1 file unknown or unreadable.
    int LoadWholeFileOnWorker(const char* path, std::vector<int64_t>& localIDs, std::vector<int>& instanceIDs,
                              int count, bool preallocate, LoadProgress& progress);
    Object* GetObjectOnWorker(int instanceID);
    // Reads one object into the loading map (not integrated); the object of
    // an entry already being read as it is. Null when it cannot be loaded.
    Object* LoadObjectInternal(int instanceID);
    void CollectObjectsBeingLoaded(std::vector<int>& instanceIDs);
    Object* GetObjectBeingLoaded(int instanceID);

    // The integration mutex (the time-sliced integration try-locks it).
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }
    bool HasObjectsBeingLoaded();

    // The file whose object is being read at this moment, -1 when none.
    int GetActiveFileIndex() const { return m_ActiveFileIndex; }
    // The file being written, -1 when none (the player writes no files).
    void SetWritingFileIndex(int fileIndex) { m_WritingFileIndex = fileIndex; }
    Remapper& GetRemapper() { return m_Remapper; }

protected:
    // Appends an empty file entry and file-ID maps for a new file index.
    void AddStreamEntry();

private:
    struct FileEntry
    {
        SerializedFileReader* reader = nullptr;
        dynamic_array<int64_t>* destroyed = nullptr;
        int loadResult = 0;
    };
    typedef std::vector<std::pair<int, int>> FileIDMap; // sorted by key
    // What the loading map keeps of an object being loaded: the object, and
    // whether its read has started and is complete. Ten bytes on a 4-byte
    // alignment, so that an entry with its key fills 16 bytes: the loading
    // map of a large file touches half the pages and its look-ups find four
    // entries in a cache line. The address is kept as its bytes.
    struct LoadingEntry
    {
        Object* GetObject() const
        {
            Object* object = nullptr;
            std::memcpy(&object, objectBytes, sizeof(object));
            return object;
        }
        void SetObject(Object* object) { std::memcpy(objectBytes, &object, sizeof(object)); }

        unsigned char objectBytes[sizeof(Object*)] = {};
        uint8_t completed = 0;
        uint8_t loadStarted = 0;
    };
    static_assert(alignof(LoadingEntry) == 1 && sizeof(LoadingEntry) == sizeof(Object*) + 2,
                  "a loading entry packs next to its key");

    FileEntry& GetSerializedFileEntry(int fileIndex);
    // Reports a reference of the file that reads as null: what it names.
    // LocalFileAndPathIDToInstanceIDOfClass against the active file, the
    // manager mutex held.
    int CheckedInstanceIDInActiveFile(int fileID, int64_t pathID, int classID, const char* field);
    // outcome says what comes of it ("it reads as null" when not given).
    void ReportDamagedReference(int fileIndex, const char* field, const std::string& what, const char* outcome = nullptr);
    // The whole path of the field named `field` that the reader's object
    // being read has just read, with the counts read before it, when it lies
    // inside a list or a nested object; empty otherwise (the name says it).
    static std::string ShownFieldBeingRead(const SerializedFileReader* reader, const char* field);
    // shownField, when given, names the field in the line (its whole path);
    // a field is named once by its name.
    void ReportDamagedReferenceOf(int fileIndex, int64_t object, const char* field, const std::string& what,
                                  const std::string& shownField = std::string(), const char* outcome = nullptr);
    // A file's external that names no file is named with the first
    // reference read into it (the object and field that lack it), once for
    // the referring file; NameMissingFileAt answers whether the target is
    // such a file. A file closed or read whole without a reference into it
    // is named alone (NameUnreferencedMissingFiles).
    bool NameMissingFileAt(int fileIndex, int global, int64_t pathID, const char* field);
    void NameUnreferencedMissingFiles(int fileIndex);
    // What the target of a reference into another file must be, or the
    // reason it cannot be: empty when the file holds such an object.
    std::string CheckReferenceTarget(int fileIndex, int global, int64_t pathID, int classID);
    // Checks the references into a file that were read while it was not open,
    // once it opens.
    void CheckPendingReferences(int fileIndex);
    void CloseEntry(int fileIndex, bool freeDestroyed);
    void BuildFileIDMaps(int fileIndex);
    // Names the objects of the file whose class ID no class of the engine
    // can make (each such class ID once): damage of the file.
    void ReportObjectsOfNoClass(int fileIndex);
    static void SetFileIDMapValue(FileIDMap& map, int key, int value);
    static int FindFileIDMapValue(const FileIDMap& map, int key, int missing);
    bool IsDestroyed(const FileEntry& entry, int64_t localID) const;
    // The reader of the file that holds the mapped object (opening the file),
    // null when the ID is unmapped, the file does not open or the object is
    // not there or destroyed.
    SerializedFileReader* FindReaderHolding(int instanceID, SerializedObjectIdentifier& identifier);

    Object* ProduceObjectFromFile(SerializedFileReader& reader, int fileIndex, int64_t localID, int instanceID);
    // The object of the instance ID's loading-map entry, producing it (and
    // entering it) when new; null when it cannot be produced.
    Object* CreateObjectForThreadedLoad(SerializedFileReader& reader, int fileIndex, int64_t localID,
                                              int instanceID, bool startLoading);
    // The same for an ID known to have neither a loading-map entry nor a
    // registered object, which skips looking for both.
    Object* ProduceUnproducedObject(SerializedFileReader& reader, int fileIndex, int64_t localID, int instanceID,
                                    bool startLoading);
    // Enters a produced object in the loading map; with the integration mutex held.
    void EnterLoadingEntry(int instanceID, Object* object, bool startLoading);
    void ReadObjectInto(SerializedFileReader& reader, int fileIndex, int64_t localID, Object& object,
                        bool persistent, const TypeTree*& tree, bool& differs);
    void MarkObjectLoadedOnWorker(int instanceID);
    void LoadRemainingPreallocatedObjects();
    // GetObjectOnWorker under the manager's locks; beingLoaded tells that the
    // answer is (or was made as) a loading-map object.
    Object* GetObjectOnWorkerLocked(int instanceID, bool& beingLoaded);
    // MoveLoadedObjectsToQueueByID for IDs that form a dense range, with the
    // integration mutex held; false (having moved nothing) for other IDs.
    bool MoveDenseIDsToQueue(const int* instanceIDs, int count, AfterLoadQueue& queue);
    void PrepareObjectsForWorker(int* instanceIDs, int count);

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    Mutex m_MemoryFileMutex;
    std::vector<FileEntry> m_Files;
    std::vector<FileIDMap> m_LocalToGlobal;
    std::vector<FileIDMap> m_GlobalToLocal;
    Remapper m_Remapper;
    std::vector<std::pair<std::string, std::string>> m_PathRemap; // sorted, case-insensitive keys
    std::set<std::string> m_MemoryFiles;
    InstanceIDMap<LoadingEntry>* m_LoadingMap;
    // Counts entries taken out of the loading map (by integration); changed
    // under the integration mutex. While it stays the same, an object the
    // loading thread produced is still the loading map's object for its ID.
    std::atomic<uint32_t> m_LoadingMapRemovals;
    // Loading-map entries whose read has not started (objects produced
    // ahead of their turn); guarded by the integration mutex.
    size_t m_UnstartedLoadingEntries = 0;
    int m_ActiveFileIndex;
    // Damaged references reported so far (the first few are listed).
    std::atomic<int> m_DamagedReferenceReports{0};
    // A reference read into a file that was not open: checked when it opens.
    struct PendingReference
    {
        int64_t pathID;
        int64_t object;      // the referring object's path ID
        const std::string* field;
        int classID;
        int fileIndex;       // the referring file
    };
    // Keyed by the file index of the target; guarded by the manager mutex.
    // Each target keeps at most kMaxPendingReferences: further references
    // into it are left to read as what they name, as before.
    static constexpr size_t kMaxPendingReferences = 1 << 16;
    std::map<int, std::vector<PendingReference>> m_PendingReferences;
    // The externals that name no file, by (referring file, target file
    // index): the referring file's path (kept: a file may be closed as the
    // manager goes, when its path can no longer be asked for), the name it
    // gives the missing file, and whether it has been named. Guarded by the
    // manager mutex.
    struct MissingFile
    {
        std::string referring;
        std::string name;
        bool named = false;
    };
    std::map<std::pair<int, int>, MissingFile> m_MissingFiles;
    std::set<std::string> m_PendingFieldNames;
    int m_WritingFileIndex;
    // The file index whose open starts reading the whole file, -1 when none.
    int m_WholeReadAtOpen = -1;
};

// The only concrete manager: files are known by path name; two paths that
// differ only in ASCII letter case share one file index.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager() {}
    ~PathNamePersistentManager() override;

    int InsertFileIdentifier(const FileIdentifier& identifier, bool create) override;
    int InsertPathName(const char* path, bool create) override;
    std::string GetPathName(int fileIndex) override;
    FileIdentifier GetFileIdentifier(int fileIndex) override;

private:
    std::map<std::string, int> m_PathToIndex; // lower-cased paths
    std::vector<std::string> m_Paths;         // as first registered
};

// The singleton: null before CreatePersistentManager and after clean-up.
PersistentManager* GetPersistentManager();
void CreatePersistentManager();
void CleanupPersistentManager();

// The path names of the two built-in resource files (transfer flag 0x1000000).
extern const char* const kDefaultResourcesPath;        // "library/quarn default resources"
extern const char* const kDefaultEditorResourcesPath;  // "library/quarn editor resources"
