// The persistent manager's loading: producing objects from their files, reading
// them on the main thread or on a loading thread (a file whole into a
// preallocated ID range), and integrating what was loaded on the main thread.
#include "serialize/PersistentManager.h"
#include "serialize/SerializedFile.h"
#include "serialize/StoredValueChecks.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/LoadedLinks.h"
#include <cstring>
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/SafeReadVisitor.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoScript.h"
#include <algorithm>
#include <climits>
#include <string>

// ---------------------------------------------------------------------------
// LoadProgress

void LoadProgress::ItemProcessed()
{
    processedItems = std::min(processedItems + 1.0f, totalItems);
    if (progress != nullptr)
        progress->store(totalItems > 0.0f ? processedItems * scale / totalItems : 1.0f, std::memory_order_relaxed);
}

namespace
{
// The objects the calling loading thread has produced while it reads one file
// whole into a preallocated ID range (instance ID = base + 2 x local ID), by
// local ID, and the loading map's removal count when the read began.
// References between objects of that file resolve here, without the manager's
// locks and lookups per reference, as long as nothing has left the loading
// map since (then every object here is still the loading map's object for its
// ID, and not yet in the instance-ID map).
struct FileBeingRead
{
    FileBeingRead(int rangeBase, int index) : base(uint32_t(rangeBase)), fileIndex(index), objects(kMemSerialization) {}

    // The local ID of an instance ID of the range, or -1.
    int64_t LocalID(int instanceID) const
    {
        const uint32_t offset = uint32_t(instanceID) - base;
        return (offset & 1) == 0 && size_t(offset >> 1) < objects.size() ? int64_t(offset >> 1) : -1;
    }

    Object* Find(int instanceID) const
    {
        const uint32_t offset = uint32_t(instanceID) - base;
        const size_t index = size_t(offset >> 1);
        return (offset & 1) == 0 && index < objects.size() ? objects[index] : nullptr;
    }
    void Record(int instanceID, Object* object)
    {
        const uint32_t offset = uint32_t(instanceID) - base;
        const size_t index = size_t(offset >> 1);
        if ((offset & 1) == 0 && index < objects.size())
            objects[index] = object;
    }

    // Whether the instance ID has neither a loading-map entry nor a
    // registered object: none of the range's IDs was registered when the
    // read began (unregistered), the table holds no object for it, and no
    // entry has left the loading map since (every entry this read made for
    // the range is then in the table, and nothing of the range went into
    // the instance-ID map).
    bool IsUnproduced(int instanceID, uint32_t currentRemovals) const
    {
        const uint32_t offset = uint32_t(instanceID) - base;
        const size_t index = size_t(offset >> 1);
        return unregistered && currentRemovals == removals && (offset & 1) == 0 && index < objects.size() &&
               objects[index] == nullptr;
    }

    uint32_t base;
    int fileIndex;
    uint32_t removals = 0;
    bool unregistered = false;
    dynamic_array<Object*> objects;
};

// Starts fetching the buckets a look-up of the key probes first: the map
// probes its own bucket, then 1 and 3 buckets further, which lie on the
// same cache line or the next ones, and a map filled up to three quarters
// often needs them.
template<class Buckets>
void PrefetchFirstProbes(const Buckets& buckets, int key)
{
    if (buckets.count == 0)
        return;
    const size_t mask = buckets.count - 1;
    const size_t first = InstanceIDHash()(key) & mask;
    PrefetchMemory(buckets.table + first);
    PrefetchMemory(buckets.table + ((first + 1) & mask));
    PrefetchMemory(buckets.table + ((first + 3) & mask));
}

// Whether no registered object has an instance ID in [first, last]. The
// walk reads every bucket in a row, which costs about what looking up a
// sixteenth as many IDs one by one does: a map of more buckets is not
// walked, and the answer is then false.
bool NoObjectRegisteredInRange(int first, int last, size_t rangeCount)
{
    ObjectCreationLock objectLock;
    InstanceIDToObjectMap* map = GetInstanceIDToObjectMap();
    if (map == nullptr || map->empty())
        return true;
    if (map->bucket_count() > rangeCount * 16 + 4096)
        return false;
    for (InstanceIDToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
        if (it->first >= first && it->first <= last)
            return false;
    return true;
}
constinit thread_local FileBeingRead* t_FileBeingRead = nullptr;

// Marks the calling thread as reading a file whole for the scope.
class FileBeingReadScope
{
public:
    explicit FileBeingReadScope(FileBeingRead* file) : m_Outer(t_FileBeingRead) { t_FileBeingRead = file; }
    ~FileBeingReadScope() { t_FileBeingRead = m_Outer; }
    FileBeingReadScope(const FileBeingReadScope&) = delete;
    FileBeingReadScope& operator=(const FileBeingReadScope&) = delete;

private:
    FileBeingRead* m_Outer;
};
}

int PersistentManager::LocalFileAndPathIDToInstanceID(int fileID, int64_t pathID)
{
    // A thread reading a file whole holds the manager mutex throughout.
    if (t_FileBeingRead != nullptr)
        return LocalFileAndPathIDToInstanceIDInFile(m_ActiveFileIndex, fileID, pathID);
    Mutex::AutoLock lock(m_Mutex);
    return LocalFileAndPathIDToInstanceIDInFile(m_ActiveFileIndex, fileID, pathID);
}

int PersistentManager::LocalFileAndPathIDToInstanceIDOfClass(int fileID, int64_t pathID, int classID, const char* field)
{
    // A thread reading a file whole holds the manager mutex throughout.
    if (t_FileBeingRead != nullptr)
        return CheckedInstanceIDInActiveFile(fileID, pathID, classID, field);
    Mutex::AutoLock lock(m_Mutex);
    return CheckedInstanceIDInActiveFile(fileID, pathID, classID, field);
}

int PersistentManager::CheckedInstanceIDInActiveFile(int fileID, int64_t pathID, int classID, const char* field)
{
    const int fileIndex = m_ActiveFileIndex;
    if (pathID == 0 || fileIndex < 0 || size_t(fileIndex) >= m_Files.size())
        return 0;
    int global = fileIndex;
    if (fileID != 0)
    {
        global = FindFileIDMapValue(m_LocalToGlobal[size_t(fileIndex)], fileID, -1);
        // A file ID among the externals without a file index names a file
        // that is not read, said once as the file opened.
        if (global == -1)
        {
            const SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
            if (reader != nullptr && (fileID < 0 || size_t(fileID) > reader->GetExternalRefCount()))
                ReportDamagedReference(fileIndex, field,
                                       "the file ID " + std::to_string(fileID) + ", past its " +
                                           std::to_string(reader->GetExternalRefCount()) + " external files");
            return 0;
        }
    }
    // The target's class is known without loading it while its file is open
    // (the file being read always is); a reference into a file not yet open
    // is checked when it opens.
    const FileEntry& target = m_Files[size_t(global)];
    if (target.reader != nullptr)
    {
        const std::string fault = CheckReferenceTarget(fileIndex, global, pathID, classID);
        if (!fault.empty())
        {
            ReportDamagedReference(fileIndex, field, fault);
            return 0;
        }
    }
    else if (!NameMissingFileAt(fileIndex, global, pathID, field))
    {
        std::vector<PendingReference>& pending = m_PendingReferences[global];
        const SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
        if (pending.size() < kMaxPendingReferences && reader != nullptr)
        {
            const char* name = field != nullptr && field[0] != '\0' ? field : "(unnamed)";
            const std::string* stored = &*m_PendingFieldNames.insert(name).first;
            pending.push_back(PendingReference{pathID, reader->GetObjectBeingRead(), stored, classID, fileIndex});
        }
    }
    return m_Remapper.SerializedObjectIdentifierToInstanceID(global, pathID);
}

std::string PersistentManager::CheckReferenceTarget(int fileIndex, int global, int64_t pathID, int classID)
{
    const FileEntry& target = m_Files[size_t(global)];
    if (target.reader == nullptr || IsDestroyed(target, pathID))
        return std::string();
    // Where the object was looked for, for the report only: made only for
    // a reference that names no such object (every reference read is
    // checked here).
    const auto object = [&] {
        return "object " + std::to_string(pathID) + (global == fileIndex ? std::string() : " in '" + GetPathName(global) + "'");
    };
    const SerializedObjectEntry* entry = target.reader->FindEntry(pathID);
    if (entry == nullptr)
        return object() + ", which is not there";
    if (classID != ClassID::Object && !IsDerivedFromClassID(entry->classID, classID))
        return object() + " (" + ClassNameOfID(entry->classID) + "), not a " + ClassNameOfID(classID);
    return std::string();
}

void PersistentManager::CheckPendingReferences(int fileIndex)
{
    const auto found = m_PendingReferences.find(fileIndex);
    if (found == m_PendingReferences.end())
        return;
    std::vector<PendingReference> pending;
    pending.swap(found->second);
    m_PendingReferences.erase(found);
    for (const PendingReference& reference : pending)
    {
        // The referring file may have been closed since; its name stays.
        const std::string fault = CheckReferenceTarget(reference.fileIndex, fileIndex, reference.pathID, reference.classID);
        if (!fault.empty())
            ReportDamagedReferenceOf(reference.fileIndex, reference.object, reference.field->c_str(), fault);
    }
}

bool PersistentManager::NameMissingFileAt(int fileIndex, int global, int64_t pathID, const char* field)
{
    if (m_MissingFiles.empty())
        return false;
    const auto found = m_MissingFiles.find(std::make_pair(fileIndex, global));
    if (found == m_MissingFiles.end())
        return false;
    if (!found->second.named)
    {
        found->second.named = true;
        ReportDamagedReference(fileIndex, field,
                               "object " + std::to_string(pathID) + " in the missing file '" + found->second.name + "'",
                               "it reads as null, as every reference into that file does");
    }
    return true;
}

void PersistentManager::ReportDamagedReference(int fileIndex, const char* field, const std::string& what,
                                               const char* outcome)
{
    const SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
    const int64_t object = reader != nullptr ? reader->GetObjectBeingRead() : 0;
    ReportDamagedReferenceOf(fileIndex, object, field, what, ShownFieldBeingRead(reader, field), outcome);
}

std::string PersistentManager::ShownFieldBeingRead(const SerializedFileReader* reader, const char* field)
{
    // Where the object's stored layout is known, a field inside a list or a
    // nested object is named with its whole path and the last counts read
    // before it: an element read past a list's true count (a count made
    // larger or smaller) holds bytes of what follows, and a damaged value
    // among them is the first sign of the count.
    std::string path;
    std::string sizes;
    const std::string name = field != nullptr ? field : "";
    if (reader == nullptr || name.empty() || !StoredFieldJustRead(*reader, &path, &sizes))
        return std::string();
    for (const char* part : {".m_PathID", ".m_FileID"})
        if (path.size() > std::strlen(part) && path.compare(path.size() - std::strlen(part), std::string::npos, part) == 0)
            path.resize(path.size() - std::strlen(part));
    // The field the reader names is the path's last part, or the list that
    // holds it (a list of references, a list of pairs named as the list).
    const auto endsWithField = [&name](const std::string& tail) {
        return tail == name || (tail.size() > name.size() && tail[tail.size() - name.size() - 1] == '.' &&
                                tail.compare(tail.size() - name.size(), std::string::npos, name) == 0);
    };
    bool named = path != name && endsWithField(path);
    if (!named)
    {
        const size_t list = path.rfind(".Array[");
        const size_t after = list == std::string::npos ? std::string::npos : path.find(']', list);
        named = after != std::string::npos &&
                (after + 1 == path.size() || path.find('.', after + 2) == std::string::npos) &&
                endsWithField(path.substr(0, list));
    }
    if (!named)
        return std::string();
    return sizes.empty() ? path : path + " (read after " + sizes + ")";
}

void PersistentManager::ReportDamagedReferenceOf(int fileIndex, int64_t objectID, const char* field,
                                                 const std::string& what, const std::string& shownField,
                                                 const char* outcome)
{
    const std::string path = GetPathName(fileIndex);
    const long long object = static_cast<long long>(objectID);
    const char* name = field != nullptr && field[0] != '\0' ? field : "(unnamed)";
    // A field is named once, whatever else its damage breaks later (a list
    // of components repaired once loaded).
    if (!FirstReportOfStoredObject(path, object, name))
        return;
    const std::string fault = "has a reference in object " + std::to_string(object) + ", field " +
                              (shownField.empty() ? std::string(name) : shownField) + ", to " + what + ": " +
                              (outcome != nullptr ? outcome : "it reads as null");
    // Each is noted; the first few are listed (a damaged table may hold many).
    const int kListed = 10;
    const int reported = m_DamagedReferenceReports.fetch_add(1);
    if (reported < kListed)
        ReportError(LogModeError, 0, "The file '%s' %s", path.c_str(), fault.c_str());
    else if (reported == kListed)
        ReportError(LogModeError, 0, "Further damaged references are not listed");
    NoteDataFault(path.c_str(), fault.c_str());
}

bool PersistentManager::GetObjectBeingRead(std::string& path, int64_t& object, const char* field, std::string* shownField)
{
    Mutex::AutoLock lock(m_Mutex);
    const int fileIndex = m_ActiveFileIndex;
    if (fileIndex < 0 || size_t(fileIndex) >= m_Files.size())
        return false;
    path = GetPathName(fileIndex);
    const SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
    object = reader != nullptr ? reader->GetObjectBeingRead() : 0;
    if (shownField != nullptr)
        *shownField = object != 0 ? ShownFieldBeingRead(reader, field) : std::string();
    return true;
}

// ---------------------------------------------------------------------------
// Producing and reading

Object* PersistentManager::ProduceObjectFromFile(SerializedFileReader& reader, int fileIndex, int64_t localID, int instanceID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemLabelIdentifier label = kMemBaseObject;
    if (!reader.GetProduceData(localID, classID, script, label))
        return nullptr;
    Object* object = ProduceObject(classID, instanceID, label, kCreateObjectFromNonMainThread);
    if (object == nullptr)
    {
        ReportError(LogModeError, 1241, "Could not produce class with ID %d", classID);
        return nullptr;
    }
    if (script.localIdentifierInFile != 0 && IsDerivedFromClassID(classID, ClassID::MonoBehaviour))
    {
        const int scriptID =
            LocalFileAndPathIDToInstanceIDInFile(fileIndex, script.localSerializedFileIndex, script.localIdentifierInFile);
        Object* candidate = nullptr;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(scriptID);
            if (found != m_LoadingMap->end())
                candidate = found->second.GetObject();
        }
        if (candidate == nullptr || !candidate->IsDerivedFromClassID(ClassID::MonoScript))
        {
            ObjectCreationLock objectLock;
            candidate = FindObjectInInstanceIDMap(scriptID);
        }
        MonoScript* monoScript = candidate != nullptr && candidate->IsDerivedFromClassID(ClassID::MonoScript)
                                     ? static_cast<MonoScript*>(candidate)
                                     : nullptr;
        MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(object);
        behaviour->SetScriptInstanceID(scriptID);
        MonoBehaviour::CreateScriptInstance(*behaviour, nullptr, nullptr, monoScript);
    }
    return object;
}

Object* PersistentManager::CreateObjectForThreadedLoad(SerializedFileReader& reader, int fileIndex, int64_t localID,
                                                      int instanceID, bool startLoading)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
    if (found != m_LoadingMap->end())
    {
        if (startLoading && !found->second.loadStarted)
        {
            found->second.loadStarted = 1;
            --m_UnstartedLoadingEntries;
        }
        return found->second.GetObject();
    }
    // An object of the batch handed over ahead of it has left the loading
    // map; a second entry of the file for the same ID (a damaged object
    // table) must not produce another object under that ID.
    {
        ObjectCreationLock objectLock;
        if (FindObjectInInstanceIDMap(instanceID) != nullptr)
            return nullptr;
    }
    Object* object = ProduceObjectFromFile(reader, fileIndex, localID, instanceID);
    if (object == nullptr)
        return nullptr;
    EnterLoadingEntry(instanceID, object, startLoading);
    return object;
}

Object* PersistentManager::ProduceUnproducedObject(SerializedFileReader& reader, int fileIndex, int64_t localID,
                                                   int instanceID, bool startLoading)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    Object* object = ProduceObjectFromFile(reader, fileIndex, localID, instanceID);
    if (object != nullptr)
        EnterLoadingEntry(instanceID, object, startLoading);
    return object;
}

void PersistentManager::EnterLoadingEntry(int instanceID, Object* object, bool startLoading)
{
    LoadingEntry& entry = (*m_LoadingMap)[instanceID];
    entry.SetObject(object);
    entry.loadStarted = startLoading ? 1 : 0;
    if (!startLoading)
        ++m_UnstartedLoadingEntries;
}

void PersistentManager::ReadObjectInto(SerializedFileReader& reader, int fileIndex, int64_t localID, Object& object,
                                       bool persistent, const TypeTree*& tree, bool& differs)
{
    const int previous = m_ActiveFileIndex;
    m_ActiveFileIndex = fileIndex;
    PersistentManagerReadScope mapped;
    ReadSerializedObject(reader, localID, 1, persistent, tree, differs, object);
    m_ActiveFileIndex = previous;
}

void PersistentManager::MarkObjectLoadedOnWorker(int instanceID)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
    if (found == m_LoadingMap->end())
        return;
    found->second.GetObject()->AfterLoadOnWorker();
    found->second.completed = 1;
}

Object* PersistentManager::LoadObjectInternal(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
        if (found != m_LoadingMap->end() && found->second.loadStarted)
            return found->second.GetObject();
    }
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = FindReaderHolding(instanceID, identifier);
    if (reader == nullptr)
        return nullptr;
    Object* object = CreateObjectForThreadedLoad(*reader, identifier.serializedFileIndex,
                                                      identifier.localIdentifierInFile, instanceID, true);
    if (object == nullptr)
        return nullptr;
    const TypeTree* tree = nullptr;
    bool differs = false;
    ReadObjectInto(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true, tree, differs);
    MarkObjectLoadedOnWorker(instanceID);
    return object;
}

void PersistentManager::LoadRemainingPreallocatedObjects()
{
    std::vector<int> pending;
    for (;;)
    {
        pending.clear();
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            // Every entry started: nothing to look for in the whole map.
            if (m_UnstartedLoadingEntries == 0)
                return;
            pending.reserve(100);
            for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
                if (!it->second.loadStarted)
                    pending.push_back(it->first);
        }
        if (pending.empty())
            return;
        for (int instanceID : pending)
        {
            // An object whose read is refused (its file closed or the object
            // destroyed meanwhile) would stay unstarted forever: mark it
            // started so the loop ends; it integrates unread.
            if (LoadObjectInternal(instanceID) == nullptr)
            {
                Mutex::AutoLock integrationLock(m_IntegrationMutex);
                InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
                if (found != m_LoadingMap->end() && !found->second.loadStarted)
                {
                    found->second.loadStarted = 1;
                    --m_UnstartedLoadingEntries;
                }
            }
        }
    }
}

void PersistentManager::PrepareObjectsForWorker(int* instanceIDs, int count)
{
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        std::vector<int> loading;
        loading.reserve(m_LoadingMap->size());
        for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
            loading.push_back(it->first);
        std::sort(loading.begin(), loading.end());
        for (int i = 0; i < count; ++i)
            if (std::binary_search(loading.begin(), loading.end(), instanceIDs[i]))
                instanceIDs[i] = 0;
    }
    ObjectCreationLock objectLock;
    FilterUnloadedInstanceIDs(instanceIDs, count);
}

void PersistentManager::LoadObjectsOnWorker(const int* instanceIDs, int count, LoadProgress& progress)
{
    if (count <= 0)
        return;
    Mutex::AutoLock lock(m_Mutex);
    std::vector<int> ids(instanceIDs, instanceIDs + count);
    PrepareObjectsForWorker(ids.data(), count);
    for (int instanceID : ids)
    {
        progress.ItemProcessed();
        if (instanceID == 0)
            continue;
        SerializedObjectIdentifier identifier;
        SerializedFileReader* reader = FindReaderHolding(instanceID, identifier);
        if (reader == nullptr)
            continue;
        Object* object = CreateObjectForThreadedLoad(*reader, identifier.serializedFileIndex,
                                                          identifier.localIdentifierInFile, instanceID, true);
        if (object == nullptr)
            continue;
        const TypeTree* tree = nullptr;
        bool differs = false;
        ReadObjectInto(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true, tree, differs);
        MarkObjectLoadedOnWorker(instanceID);
        if (progress.callback != nullptr)
            progress.callback(object, progress.userData);
    }
    LoadRemainingPreallocatedObjects();
}

int PersistentManager::LoadWholeFileOnWorker(const char* path, std::vector<int64_t>& localIDs, std::vector<int>& instanceIDs,
                                             int count, bool preallocate, LoadProgress& progress)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (index == -1)
        return 1;
    SerializedFileReader* reader = GetSerializedFileEntry(index).reader;
    if (reader == nullptr)
        return 1;
    if (count == -1)
    {
        localIDs.clear();
        GetLoadableObjectsInFile(path, localIDs);
        count = int(localIDs.size());
        progress.totalItems += float(count);
        instanceIDs.assign(size_t(count), 0);
    }
    else
    {
        count = std::min<int>(count, int(std::min(localIDs.size(), instanceIDs.size())));
    }

    // Reading at least half of the file's objects reads nearly all of its
    // bytes: they come in one request instead of block by block. The read
    // runs on the file-read thread while the IDs and the loading map are
    // prepared here.
    const bool wanted = size_t(count) * 2 >= reader->GetObjects().size() && reader->StartHoldingWholeFile();
    if (!wanted)
        reader->ReleaseWholeFile();

    int64_t largest = 0, smallest = 0;
    for (int i = 0; i < count; ++i)
    {
        largest = std::max(largest, localIDs[size_t(i)]);
        smallest = std::min(smallest, localIDs[size_t(i)]);
    }
    // The arithmetic range is only used when its IDs fit (a negative local
    // ID would land below the range, on IDs that are not the file's);
    // otherwise every object is mapped one by one and keeps its identifier.
    const bool ranged = preallocate && smallest >= 0 && m_Remapper.OpenPreallocatedRange(index, largest);
    if (ranged)
    {
        const int base = m_Remapper.GetPreallocatedBase();
        for (int i = 0; i < count; ++i)
            instanceIDs[size_t(i)] = int(uint32_t(base) + 2u * uint32_t(localIDs[size_t(i)]));
    }
    else
    {
        for (int i = 0; i < count; ++i)
            instanceIDs[size_t(i)] = m_Remapper.SerializedObjectIdentifierToInstanceID(index, localIDs[size_t(i)]);
        PrepareObjectsForWorker(instanceIDs.data(), count);
    }

    // Room for every object of the file up front, so that the loading map
    // does not grow (and copy itself) object by object.
    InstanceIDMap<LoadingEntry>::Buckets buckets;
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        m_LoadingMap->resize(m_LoadingMap->size() + size_t(count));
        buckets = m_LoadingMap->GetBuckets();
    }
    // A dense range gets the table of the file's objects (a sparse one, whose
    // table would be mostly empty, reads through the locked lookups).
    FileBeingRead file(ranged ? m_Remapper.GetPreallocatedBase() : 0, index);
    const bool tabled = ranged && largest < int64_t(count) * 4 + 1024 && file.objects.resize_initialized(size_t(largest) + 1, nullptr);
    file.removals = m_LoadingMapRemovals.load(std::memory_order_acquire);
    file.unregistered = tabled && NoObjectRegisteredInRange(m_Remapper.GetPreallocatedBase(),
                                                            int(uint32_t(m_Remapper.GetPreallocatedBase()) + 2u * uint32_t(largest)),
                                                            size_t(largest) + 1);
    FileBeingReadScope fileScope(tabled ? &file : nullptr);

    // A failed whole read leaves the file on block reads.
    const bool held = wanted && reader->FinishHoldingWholeFile();

    const int previous = m_ActiveFileIndex;
    m_ActiveFileIndex = index;
    // An object read is marked loaded under the same hold of the integration
    // mutex that produces the next one: one lock per object instead of two.
    struct ReadObject
    {
        int instanceID = 0;
        Object* object = nullptr;
    };
    ReadObject read;
    const auto markRead = [&]() {
        if (read.object == nullptr)
            return;
        MarkObjectLoadedOnWorker(read.instanceID);
        if (progress.callback != nullptr)
            progress.callback(read.object, progress.userData);
        read = ReadObject();
    };
    const int kAhead = 4;
    for (int i = 0; i < count; ++i)
    {
        if (i + kAhead < count)
            PrefetchFirstProbes(buckets, instanceIDs[size_t(i + kAhead)]);
        progress.ItemProcessed();
        const int instanceID = instanceIDs[size_t(i)];
        if (instanceID == 0)
            continue;
        Object* object = nullptr;
        {
            Mutex::AutoLock integrationLock(m_IntegrationMutex);
            markRead();
            object = tabled && file.IsUnproduced(instanceID, m_LoadingMapRemovals.load(std::memory_order_acquire))
                         ? ProduceUnproducedObject(*reader, index, localIDs[size_t(i)], instanceID, true)
                         : CreateObjectForThreadedLoad(*reader, index, localIDs[size_t(i)], instanceID, true);
        }
        if (object == nullptr)
            continue;
        if (tabled)
            file.Record(instanceID, object);
        read.instanceID = instanceID;
        read.object = object;
        const TypeTree* tree = nullptr;
        bool differs = false;
        // The object maps to this file, or lies in its range (whose place is
        // kept once it closes): its read keeps no place of its own.
        PersistentManagerReadScope mapped;
        ReadSerializedObject(*reader, localIDs[size_t(i)], 1, !ranged, tree, differs, *object);
    }
    {
        Mutex::AutoLock integrationLock(m_IntegrationMutex);
        markRead();
    }
    m_ActiveFileIndex = previous;
    // Read whole: an external that none of its objects referred into is
    // named alone.
    NameUnreferencedMissingFiles(index);
    LoadRemainingPreallocatedObjects();
    if (held)
        reader->ReleaseWholeFile();
    if (ranged)
        m_Remapper.ClosePreallocatedRange();
    return 0;
}

Object* PersistentManager::GetObjectOnWorker(int instanceID)
{
    FileBeingRead* file = t_FileBeingRead;
    if (file != nullptr && file->removals == m_LoadingMapRemovals.load(std::memory_order_acquire))
    {
        if (Object* object = file->Find(instanceID))
            return object;
        // An object of the file not produced yet (a reference ahead of it):
        // produced here, as the locked lookup below would, without asking the
        // instance-ID map and the remapper first (IDs of the range are new).
        // This thread holds the manager mutex while it reads the file.
        const int64_t localID = file->LocalID(instanceID);
        if (localID >= 0)
            if (SerializedFileReader* reader = GetStreamContainingObject(file->fileIndex, localID))
                if (Object* object = file->IsUnproduced(instanceID, m_LoadingMapRemovals.load(std::memory_order_acquire))
                                         ? ProduceUnproducedObject(*reader, file->fileIndex, localID, instanceID, false)
                                         : CreateObjectForThreadedLoad(*reader, file->fileIndex, localID, instanceID, false))
                {
                    file->Record(instanceID, object);
                    return object;
                }
    }
    bool beingLoaded = false;
    Object* object = GetObjectOnWorkerLocked(instanceID, beingLoaded);
    // Only loading-map objects are kept, never ones of the instance-ID map.
    if (file != nullptr && beingLoaded && object != nullptr &&
        file->removals == m_LoadingMapRemovals.load(std::memory_order_acquire))
        file->Record(instanceID, object);
    return object;
}

Object* PersistentManager::GetObjectOnWorkerLocked(int instanceID, bool& beingLoaded)
{
    Mutex::AutoLock lock(m_Mutex);
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    {
        ObjectCreationLock objectLock;
        if (Object* object = FindObjectInInstanceIDMap(instanceID))
            return object;
    }
    beingLoaded = true;
    InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
    if (found != m_LoadingMap->end())
        return found->second.GetObject();
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = FindReaderHolding(instanceID, identifier);
    if (reader == nullptr)
        return nullptr;
    return CreateObjectForThreadedLoad(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile,
                                       instanceID, false);
}

Object* PersistentManager::GetObjectBeingLoaded(int instanceID)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
    return found != m_LoadingMap->end() ? found->second.GetObject() : nullptr;
}

void PersistentManager::CollectObjectsBeingLoaded(std::vector<int>& instanceIDs)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    // An emptied map still walks all its buckets: nothing to walk for.
    if (m_LoadingMap->empty())
        return;
    for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
        instanceIDs.push_back(it->first);
}

bool PersistentManager::HasObjectsBeingLoaded()
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    return !m_LoadingMap->empty();
}

// ---------------------------------------------------------------------------
// Integration (main thread)

Object* PersistentManager::IntegrateOneLoadedObject(int instanceID)
{
    InstanceIDMap<LoadingEntry>::iterator found = m_LoadingMap->find(instanceID);
    if (found == m_LoadingMap->end() || !found->second.completed)
    {
        m_IntegrationMutex.Unlock();
        return nullptr;
    }
    Object* object = found->second.GetObject();
    m_LoadingMapRemovals.fetch_add(1, std::memory_order_acq_rel);
    if (!found->second.loadStarted)
        --m_UnstartedLoadingEntries;
    m_LoadingMap->erase(found);
    // Handed over ahead of its batch, the object misses the batch's link
    // repair: it gets its own, so that a component its game object does not
    // list keeps no owner that may be destroyed without it.
    RepairLinksOfLoadedObject(*object);
    object->InsertIntoIDMap();
    m_IntegrationMutex.Unlock();
    object->AfterLoad(3);
    return object;
}

void PersistentManager::MoveLoadedObjectsToQueue(AfterLoadQueue& queue)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    queue.Reserve(m_LoadingMap->size());
    for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
        if (it->second.GetObject() != nullptr)
            queue.Add(*it->second.GetObject());
    if (!m_LoadingMap->empty())
        m_LoadingMapRemovals.fetch_add(1, std::memory_order_acq_rel);
    m_LoadingMap->clear();
    m_UnstartedLoadingEntries = 0;
}

void PersistentManager::MoveLoadedObjectsToQueueByID(const int* instanceIDs, int count, AfterLoadQueue& queue)
{
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    queue.Reserve(size_t(std::max(count, 0)));
    // Entries are about to leave the map: the removal count changes once,
    // before any of them goes (under the mutex, which every step that
    // relies on the count holds or checks again).
    if (count > 0 && !m_LoadingMap->empty())
        m_LoadingMapRemovals.fetch_add(1, std::memory_order_acq_rel);
    if (MoveDenseIDsToQueue(instanceIDs, count, queue))
        return;
    // In chunks: the buckets of the next chunk and the objects of this one
    // are fetched ahead, so that the misses on both overlap.
    const int kChunk = 16;
    const InstanceIDMap<LoadingEntry>::Buckets buckets = m_LoadingMap->GetBuckets();
    for (int i = 0; i < std::min(count, kChunk); ++i)
        PrefetchFirstProbes(buckets, instanceIDs[i]);
    for (int start = 0; start < count; start += kChunk)
    {
        const int end = std::min(count, start + kChunk);
        for (int i = end; i < std::min(count, end + kChunk); ++i)
            PrefetchFirstProbes(buckets, instanceIDs[i]);
        // The entries found are kept for the second pass: an erasure leaves
        // every other entry where it is (and marks its own bucket's key as
        // erased, which a repeated ID of the chunk sees).
        InstanceIDMap<LoadingEntry>::iterator chunk[kChunk];
        for (int i = start; i < end; ++i)
        {
            chunk[i - start] = m_LoadingMap->find(instanceIDs[i]);
            if (chunk[i - start] != m_LoadingMap->end())
                PrefetchMemory(chunk[i - start]->second.GetObject());
        }
        for (int i = start; i < end; ++i)
        {
            InstanceIDMap<LoadingEntry>::iterator found = chunk[i - start];
            if (found == m_LoadingMap->end() || found->first != instanceIDs[i])
                continue;
            if (found->second.GetObject() != nullptr)
                queue.Add(*found->second.GetObject());
            if (!found->second.loadStarted)
                --m_UnstartedLoadingEntries;
            m_LoadingMap->erase(found);
        }
    }
}

bool PersistentManager::MoveDenseIDsToQueue(const int* instanceIDs, int count, AfterLoadQueue& queue)
{
    // A scene's IDs are base + 2 x local ID over a dense range: each ID's
    // first place in the list is found by its offset from the smallest ID,
    // and the map is walked once, bucket after bucket, instead of looked up
    // at random once per ID. A map much larger than the list, or IDs that
    // are not such a range, go through the look-ups.
    if (count <= 0 || m_LoadingMap->bucket_count() > size_t(count) * 4 + 1024)
        return false;
    int smallest = INT_MAX;
    int largest = INT_MIN;
    for (int i = 0; i < count; ++i)
    {
        smallest = std::min(smallest, instanceIDs[i]);
        largest = std::max(largest, instanceIDs[i]);
    }
    const uint64_t span = (uint64_t(int64_t(largest) - int64_t(smallest)) >> 1) + 1;
    if (span > uint64_t(count) * 4 + 1024)
        return false;
    dynamic_array<int> places(kMemTempAlloc);
    if (!places.resize_initialized(size_t(span), -1))
        return false;
    for (int i = 0; i < count; ++i)
    {
        const uint32_t offset = uint32_t(instanceIDs[i]) - uint32_t(smallest);
        if ((offset & 1) != 0)
            return false;
        int& place = places[size_t(offset >> 1)];
        if (place == -1)
            place = i;
    }
    dynamic_array<Object*> moved(kMemTempAlloc);
    if (!moved.resize_initialized(size_t(count), nullptr))
        return false;
    for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
    {
        const uint32_t offset = uint32_t(it->first) - uint32_t(smallest);
        if ((offset & 1) != 0 || size_t(offset >> 1) >= places.size() || places[size_t(offset >> 1)] == -1)
            continue;
        moved[size_t(places[size_t(offset >> 1)])] = it->second.GetObject();
        if (!it->second.loadStarted)
            --m_UnstartedLoadingEntries;
        m_LoadingMap->erase(it);
    }
    // Queuing reads each object (its class), and little else: they are
    // fetched far enough ahead for a miss to memory to be over in time.
    const size_t kAhead = 32;
    for (size_t i = 0; i < moved.size(); ++i)
    {
        if (i + kAhead < moved.size() && moved[i + kAhead] != nullptr)
            PrefetchMemory(moved[i + kAhead]);
        if (moved[i] != nullptr)
            queue.Add(*moved[i]);
    }
    return true;
}

void PersistentManager::IntegrateLoadedObjects()
{
    AfterLoadQueue queue(kMemTempAlloc);
    MoveLoadedObjectsToQueue(queue);
    queue.InsertInstanceIDs();
    queue.RunAfterLoadSortedByID();
}

void PersistentManager::IntegratePendingLoadedObjects()
{
    // Reading the remaining objects takes the manager mutex: it is taken
    // first, as everywhere, so that this cannot deadlock with a batch.
    Mutex::AutoLock lock(m_Mutex);
    Mutex::AutoLock integrationLock(m_IntegrationMutex);
    while (!m_LoadingMap->empty())
    {
        LoadRemainingPreallocatedObjects();
        IntegrateLoadedObjects();
    }
}

Object* PersistentManager::LoadObjectByInstanceID(int instanceID)
{
    m_IntegrationMutex.Lock();
    if (Object* object = IntegrateOneLoadedObject(instanceID))
        return object;

    Mutex::AutoLock lock(m_Mutex);
    if (m_ActiveFileIndex != -1)
    {
        ReportError(LogModeError, 1096,
                    "Recursive Serialization is not supported. You can't dereference a PPtr while loading. (Constructors "
                    "of C# classes may not load objects either eg. EditorGUIUtility.TextContent should be moved to "
                    "OnEnable. See stacktrace.)");
        return nullptr;
    }
    Object* object = LoadObjectInternal(instanceID);
    if (object != nullptr)
        IntegratePendingLoadedObjects();
    return object;
}

bool PersistentManager::ReloadFromDisk(Object* object)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (object == nullptr || !m_Remapper.InstanceIDToSerializedObjectIdentifier(object->GetInstanceID(), identifier))
    {
        ReportError(LogModeError, 1011, "Trying to reload asset from disk that is not stored on disk");
        return false;
    }
    SerializedFileReader* reader = GetStreamContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
    if (reader == nullptr)
    {
        ReportError(LogModeError, 1018, "Trying to reload asset but can't find object on disk");
        return false;
    }
    const TypeTree* tree = nullptr;
    bool differs = false;
    ReadObjectInto(*reader, identifier.serializedFileIndex, identifier.localIdentifierInFile, *object, true, tree, differs);
    object->AfterLoadOnWorker();
    object->AfterLoad(3);
    IntegratePendingLoadedObjects();
    return true;
}
