// The persistent manager: its life cycle, its files and the identifiers of the
// objects in them. Producing, reading and integrating objects is in
// PersistentManagerLoading.cpp.
#include "serialize/PersistentManager.h"
#include "serialize/StoredValueChecks.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "files/LocalFileSystem.h"
#include "scene/ClassIDs.h"
#include "scene/ClassRegistry.h"
#include "scene/LoadedLinks.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/DataFaults.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/SafeReadVisitor.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/MonoScript.h"
#include <algorithm>
#include <climits>
#include <filesystem>
#include <string>

const char* const kDefaultResourcesPath = "library/quarn default resources";
const char* const kDefaultEditorResourcesPath = "library/quarn editor resources";

namespace
{
PersistentManager* s_PersistentManager = nullptr;

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    // Sorts m_PathRemap. Insertion and both searches must share this order, or the binary searches
    // miss entries.
    return StrICmp(a.c_str(), b.c_str()) < 0;
}
} // namespace

// ---------------------------------------------------------------------------
// Life cycle

PersistentManager::PersistentManager()
    : m_LoadingMap(QuarnNew<InstanceIDMap<LoadingEntry>>(kMemSerialization)), m_LoadingMapRemovals(0), m_ActiveFileIndex(-1),
      m_WritingFileIndex(-1)
{
    // Filled up to three quarters before it grows: a scene's loading map
    // then takes half the buckets (and fresh pages) it would at one half.
    m_LoadingMap->max_load_factor(0.75f);
    RegisterBuiltinTypeConverters();
}

// The two mutexes are taken one after the other, not nested: the files and the remapper are torn
// down under the first, the loading map under the second.
PersistentManager::~PersistentManager()
{
    {
        Mutex::AutoLock lock(m_Mutex);
        // The derived destructor has already cleared the path table, so closing an entry must not
        // ask for a path name. The missing-file records carry their own copies of the names for
        // this reason.
        for (size_t i = 0; i < m_Files.size(); ++i)
            CloseEntry(int(i), true);
        m_Files.clear();
        m_Remapper = Remapper();
        ClearTypeConverters();
    }
    {
        Mutex::AutoLock lock(m_IntegrationMutex);
        // Objects produced for loading and never integrated are not in the
        // instance-ID map: they are deleted here, not leaked.
        for (InstanceIDMap<LoadingEntry>::iterator it = m_LoadingMap->begin(); it != m_LoadingMap->end(); ++it)
            if (it->second.GetObject() != nullptr)
                DeleteObjectInternal(it->second.GetObject());
        QuarnDelete(m_LoadingMap, kMemSerialization);
        m_LoadingMap = nullptr;
    }
}

PersistentManager* GetPersistentManager()
{
    return s_PersistentManager;
}

void CreatePersistentManager()
{
    // Files are read through the asynchronous read manager; clean-up shuts
    // it down again.
    CreateAsyncReadManager();
    if (s_PersistentManager == nullptr)
        s_PersistentManager = QuarnNew<PathNamePersistentManager>(kMemSerialization);
}

void CleanupPersistentManager()
{
    PersistentManager* manager = s_PersistentManager;
    // The global is cleared before the delete, so code run by the destructor gets null from
    // GetPersistentManager instead of a half-destroyed manager.
    s_PersistentManager = nullptr;
    QuarnDelete(manager, kMemSerialization);
    // Goes last, because the files that the manager has just closed are read through it.
    DestroyAsyncReadManager();
}

// Grows the three per-file tables together, so that one file index is valid in all of them.
// Growing may move the elements: a reference or pointer to an entry must be fetched again after
// any call that can insert a path.
void PersistentManager::AddStreamEntry()
{
    m_Files.emplace_back();
    m_LocalToGlobal.emplace_back();
    m_GlobalToLocal.emplace_back();
}

// ---------------------------------------------------------------------------
// Files

void PersistentManager::SetFileIDMapValue(FileIDMap& map, int key, int value)
{
    // INT_MIN is the smallest possible second value, so the search lands on the key's entry
    // whatever its value is. With (1,4) and (3,7) stored, key 3 finds (3,7), and key 2 stops in
    // front of it, where the insertion keeps the order.
    FileIDMap::iterator it = std::lower_bound(map.begin(), map.end(), std::make_pair(key, INT_MIN));
    if (it != map.end() && it->first == key)
        it->second = value;
    else
        map.insert(it, std::make_pair(key, value));
}

// The callers pass -1 as the missing value, since 0 is a real answer: the file itself.
int PersistentManager::FindFileIDMapValue(const FileIDMap& map, int key, int missing)
{
    FileIDMap::const_iterator it = std::lower_bound(map.begin(), map.end(), std::make_pair(key, INT_MIN));
    return it != map.end() && it->first == key ? it->second : missing;
}

// An entry must match the whole path, ignoring case, to win; prefixes are not considered. Other
// paths go to ResolvePathString. No lock is taken here, although SetPathRemap changes the table
// under m_Mutex.
std::string PersistentManager::RemapPathName(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>>::const_iterator it = std::lower_bound(
        m_PathRemap.begin(), m_PathRemap.end(), path,
        [](const std::pair<std::string, std::string>& entry, const std::string& key) { return LessIgnoringCase(entry.first, key); });
    if (it != m_PathRemap.end() && StrICmp(it->first.c_str(), path.c_str()) == 0)
        return it->second;
    return ResolvePathString(path);
}

void PersistentManager::SetPathRemap(const char* from, const char* to)
{
    Mutex::AutoLock lock(m_Mutex);
    const std::string key = from;
    std::vector<std::pair<std::string, std::string>>::iterator it = std::lower_bound(
        m_PathRemap.begin(), m_PathRemap.end(), key,
        [](const std::pair<std::string, std::string>& entry, const std::string& k) { return LessIgnoringCase(entry.first, k); });
    const bool present = it != m_PathRemap.end() && StrICmp(it->first.c_str(), from) == 0;
    // A null or empty target removes the entry. An existing entry is not overwritten: to give a
    // path another target, remove its entry first.
    if (to != nullptr && to[0] != '\0')
    {
        if (!present)
            m_PathRemap.insert(it, std::make_pair(key, std::string(to)));
    }
    else if (present)
        m_PathRemap.erase(it);
}

namespace
{
// Whether a file's external names a file outside the recorded Data folder:
// an absolute path that does not lie in it, or a path that climbs out of it
// with "..". Names of other file systems ("archive:/...") and the remapped
// built-in names are not local paths and pass.
bool NamesAFileOutsideTheDataFolder(const std::string& name, const std::string& dataFolder)
{
    // With no recorded folder there is nothing to measure against, so the name passes.
    if (dataFolder.empty() || name.empty())
        return false;
    const std::filesystem::path stored(name);
    const std::filesystem::path folder = std::filesystem::path(dataFolder).lexically_normal();
    // Works on the text of the paths, without touching the disk. With the folder /game/Data,
    // "level1" becomes /game/Data/level1 and lies at "level1"; "../x" becomes /game/x and lies at
    // "../x"; "/etc/x" lies at "../../etc/x". "archive:/a" does not start with a slash, so it is
    // placed below the folder and passes.
    const std::filesystem::path resolved = (name[0] == '/' ? stored : folder / stored).lexically_normal();
    const std::filesystem::path inside = resolved.lexically_relative(folder);
    // lexically_relative answers an empty path when it can form no relation, for example between
    // an absolute and a relative path; that counts as outside.
    return inside.empty() || *inside.begin() == "..";
}
} // namespace

// Fills the two tables that translate between the file IDs stored in one file and the manager's
// file indices. File ID 0 is the file itself and n is its external n - 1. If file 5 has the
// externals 2 and 9, its local table holds 0->5, 1->2, 2->9 and its global table the reverse. The
// entry's reader must be set before the call.
void PersistentManager::BuildFileIDMaps(int fileIndex)
{
    SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
    const size_t count = reader->GetExternalRefCount();
    const std::string dataFolder = RecordedDataFolder();
    for (size_t n = 1; n <= count; ++n)
    {
        const FileIdentifier& external = reader->GetExternalRef(n - 1);
        // The player reads its data from its Data folder only: a file
        // elsewhere is never opened (it could be any file of the machine, a
        // FIFO that blocks the read). Its file ID maps to no file, so every
        // reference into it reads as null; say so once.
        if (NamesAFileOutsideTheDataFolder(external.pathName, dataFolder))
        {
            ReportError(LogModeError, 0,
                        "The file '%s' refers to the file '%s' outside the Data folder: it is not read, and its references into it are null",
                        GetPathName(fileIndex).c_str(), external.pathName.c_str());
            NoteDataFault(GetPathName(fileIndex).c_str(),
                          ("refers to the file '" + external.pathName + "' outside the Data folder").c_str());
            // Skipping leaves a gap in the table and does not renumber: if external 1 is skipped,
            // the next one is still file ID 2, as the stored references expect.
            continue;
        }
        // An external with an empty name is not counted as missing. One that is missing still gets
        // an index and table entries below, so references into it keep a place that can be named.
        const bool missing = !external.pathName.empty() && !FileExists(RemapPathName(external.pathName));
        const int global = InsertFileIdentifier(external, true);
        // Every reference into a file that is not there reads as null: the
        // first one read names the file with the object and field that
        // lack it.
        if (missing)
            m_MissingFiles.emplace(std::make_pair(fileIndex, global),
                                   MissingFile{GetPathName(fileIndex), external.pathName, false});
        // Inserting may have grown the tables.
        SetFileIDMapValue(m_LocalToGlobal[size_t(fileIndex)], int(n), global);
        SetFileIDMapValue(m_GlobalToLocal[size_t(fileIndex)], global, int(n));
    }
    // Written after the loop, so that if an external names this same file, its own index still
    // maps back to file ID 0.
    SetFileIDMapValue(m_LocalToGlobal[size_t(fileIndex)], 0, fileIndex);
    SetFileIDMapValue(m_GlobalToLocal[size_t(fileIndex)], fileIndex, 0);
}

// Runs as a file closes and reports the missing externals whose record is not yet marked as named.
// Setting the mark keeps a later close from saying it again.
void PersistentManager::NameUnreferencedMissingFiles(int fileIndex)
{
    for (auto& [files, missing] : m_MissingFiles)
    {
        if (files.first != fileIndex || missing.named)
            continue;
        missing.named = true;
        ReportError(LogModeError, 0, "The file '%s' refers to the missing file '%s': its references into it are null",
                    missing.referring.c_str(), missing.name.c_str());
        NoteDataFault(missing.referring.c_str(), ("refers to the missing file '" + missing.name + "'").c_str());
    }
}

void PersistentManager::ReportObjectsOfNoClass(int fileIndex)
{
    // An object whose class ID names no class the engine can make is never
    // loaded (no load lists it, a reference to it reads as null): its entry
    // is damaged. Said once for each such class ID, as the file opens.
    const SerializedFileReader* reader = m_Files[size_t(fileIndex)].reader;
    // Class IDs already reported. Ten objects of one unknown class ID give a single message, which
    // names the first of them.
    std::vector<int> reported;
    for (const SerializedObjectEntry& entry : reader->GetObjects())
    {
        const ClassRecord* record = LookupClassInfo(entry.classID);
        // An object passes when its class has a record with a factory and is not abstract.
        if (record != nullptr && record->factory != nullptr && !record->isAbstract)
            continue;
        if (std::find(reported.begin(), reported.end(), entry.classID) != reported.end())
            continue;
        reported.push_back(entry.classID);
        const std::string what = "object " + std::to_string(static_cast<long long>(entry.pathID)) + " of the class ID " +
                                 std::to_string(entry.classID) +
                                 (record == nullptr ? std::string(", which names no class of the engine")
                                                    : std::string(", the abstract class ") + record->className) +
                                 ": it is not loaded";
        ReportError(LogModeError, 0, "The file '%s' has %s", GetPathName(fileIndex).c_str(), what.c_str());
        NoteDataFault(GetPathName(fileIndex).c_str(), ("has " + what).c_str());
    }
}

// Answers a file's entry, opening the file on first need. Callers must test the reader: it stays
// null when the index has no path, the file does not exist or the load fails, and the next call
// then tries again. The index must be in range. The reference lasts until the next insertion of a
// path.
PersistentManager::FileEntry& PersistentManager::GetSerializedFileEntry(int fileIndex)
{
    FileEntry* entry = &m_Files[size_t(fileIndex)];
    if (entry->reader != nullptr)
        return *entry;
    const std::string path = GetPathName(fileIndex);
    if (path.empty())
        return *entry;
    const std::string resolved = RemapPathName(path);
    // loadResult is set by an actual read, so a file that does not exist leaves it as it was.
    if (!FileExists(resolved))
        return *entry;

    uint32_t flags = 0;
    // Compares the name the file was asked for, not the resolved one: a remapped built-in file may
    // lie under quite another path.
    if (StrICmp(path.c_str(), kDefaultResourcesPath) == 0 || StrICmp(path.c_str(), kDefaultEditorResourcesPath) == 0)
        flags = kTransferBuiltinResources;

    ResourceImageGroup group;
    // An extension's position is its slot in the group, so the order matters. Each image is
    // optional; for "data/level0" the first one looked for is "data/level0.resG".
    static const char* const kExtensions[ResourceImageGroup::kCount] = {"resG", "res", "resS"};
    for (int slot = 0; slot < ResourceImageGroup::kCount; ++slot)
    {
        const std::string imagePath = resolved + "." + kExtensions[slot];
        if (FileExists(imagePath))
            group.images[slot] = new ResourceImage(imagePath.c_str(), slot == ResourceImageGroup::kResS);
    }
    SerializedFileReader* reader = new SerializedFileReader();
    // Has to be asked before InitializeRead, which does the opening.
    if (m_WholeReadAtOpen == fileIndex)
        reader->StartHoldingWholeFileWhenOpened();
    const int result = reader->InitializeRead(resolved.c_str(), group, kSerializedFileCacheBlockSize, flags, 0, -1);
    entry = &m_Files[size_t(fileIndex)];
    entry->loadResult = result;
    if (result != kSerializedFileLoadSuccess)
    {
        // A reader that failed is released and not stored, so a non-null reader in an entry means
        // a successful load.
        reader->Release();
        return *entry;
    }
    // Stored before the calls below, because they fetch the reader from m_Files by index.
    entry->reader = reader;
    BuildFileIDMaps(fileIndex);
    ReportObjectsOfNoClass(fileIndex);
    CheckPendingReferences(fileIndex);
    // Looked up afresh: BuildFileIDMaps inserts the externals' paths, which may have moved the
    // entries since the pointer was taken.
    return m_Files[size_t(fileIndex)];
}

// Opens the file if needed and has its reader hold the whole of it. m_WholeReadAtOpen tells
// GetSerializedFileEntry which file to ask this for during the open, and returns to -1 at once so
// that later opens are not affected. A file that was already open skips that path, so the reader
// is asked again at the end.
void PersistentManager::StartReadingWholeFile(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (index == -1)
        return;
    m_WholeReadAtOpen = index;
    SerializedFileReader* reader = GetSerializedFileEntry(index).reader;
    m_WholeReadAtOpen = -1;
    if (reader != nullptr)
        reader->StartHoldingWholeFile();
}

// May open the file, and takes no lock itself. The manager keeps its hold on the reader: the
// pointer must not outlive the entry's closing, where CloseEntry releases it.
SerializedFileReader* PersistentManager::GetSerializedFileAtPath(const char* path)
{
    const int index = InsertPathName(path, true);
    if (index == -1)
        return nullptr;
    return GetSerializedFileEntry(index).reader;
}

bool PersistentManager::IsFileLoaded(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    // Passing false keeps a mere question from adding the path to the table; an unknown path
    // answers false.
    const int index = InsertPathName(path, false);
    return index != -1 && m_Files[size_t(index)].reader != nullptr;
}

// Opens the bytes at streamPath under the name given by path, so later lookups of that name find
// this reader. It refuses a name that already has a reader, and no resource images are attached.
bool PersistentManager::LoadFileStream(const char* path, const char* streamPath, uint32_t flags, uint32_t baseOffset,
                                       int64_t length)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (m_Files[size_t(index)].reader != nullptr)
    {
        ReportError(LogModeError, 2013, "Tryng to load a stream which is already loaded.");
        return false;
    }
    if (!FileExists(streamPath))
        return false;
    SerializedFileReader* reader = new SerializedFileReader();
    const int result = reader->InitializeRead(streamPath, ResourceImageGroup(), kSerializedFileCacheBlockSize, flags,
                                              baseOffset, length);
    m_Files[size_t(index)].loadResult = result;
    if (result != kSerializedFileLoadSuccess)
    {
        reader->Release();
        return false;
    }
    // The mark keeps UnloadUnusedFiles from closing this reader. Reopening goes by the entry's
    // path name, which need not exist on disk here.
    reader->SetOpenedFromStream(true);
    m_Files[size_t(index)].reader = reader;
    BuildFileIDMaps(index);
    ReportObjectsOfNoClass(index);
    CheckPendingReferences(index);
    // Taken inside m_Mutex, the same order as in UnloadFile; keep it so, or two threads could
    // block each other. HasMemoryFile takes this mutex alone, so it does not wait for a load in
    // progress.
    Mutex::AutoLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.insert(path);
    return true;
}

bool PersistentManager::HasMemoryFile(const char* path)
{
    Mutex::AutoLock lock(m_MemoryFileMutex);
    return m_MemoryFiles.count(path) != 0;
}

// Closes a file but keeps its index and path, so that GetSerializedFileEntry can open it again and
// rebuild the ID tables cleared here. The remapper's instance IDs are not touched. Destroyed marks
// outlive the closing unless freeDestroyed is set, and then still hide their objects after a
// reopening.
void PersistentManager::CloseEntry(int fileIndex, bool freeDestroyed)
{
    FileEntry& entry = m_Files[size_t(fileIndex)];
    if (entry.reader != nullptr)
    {
        NameUnreferencedMissingFiles(fileIndex);
        entry.reader->Release();
        entry.reader = nullptr;
    }
    if (freeDestroyed && entry.destroyed != nullptr)
    {
        QuarnDelete(entry.destroyed, kMemSerialization);
        entry.destroyed = nullptr;
    }
    m_LocalToGlobal[size_t(fileIndex)].clear();
    m_GlobalToLocal[size_t(fileIndex)].clear();
}

void PersistentManager::UnloadFile(const char* path, bool dropDestroyedMarks)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index == -1)
        return;
    // The destroyed marks are dropped only along with an open reader; for a file already closed
    // the argument has no effect.
    if (m_Files[size_t(index)].reader != nullptr)
        CloseEntry(index, dropDestroyedMarks);
    Mutex::AutoLock memoryLock(m_MemoryFileMutex);
    m_MemoryFiles.erase(path);
}

void PersistentManager::UnloadUnusedFiles()
{
    Mutex::AutoLock lock(m_Mutex);
    int closed = 0;
    int kept = 0;
    for (size_t i = 0; i < m_Files.size(); ++i)
    {
        FileEntry& entry = m_Files[i];
        if (entry.reader == nullptr)
            continue;
        // Files with destroyed marks stay open because closing them here would free the marks, and
        // the destroyed objects would be listed as loadable again.
        if (entry.reader->IsOpenedFromStream() || (entry.destroyed != nullptr && !entry.destroyed->empty()))
        {
            ++kept;
            continue;
        }
        CloseEntry(int(i), true);
        ++closed;
    }
    PrintConsole("Unloading %d Unused Serialized files (Serialized files now loaded: %d)\n", closed, kept);
}

// Tries to open the file if it is not open, then words the stored result. Results other than the
// two failures named below, success among them, give an empty string.
std::string PersistentManager::ReportLoadError(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    const int result = index == -1 ? kSerializedFileLoadError : GetSerializedFileEntry(index).loadResult;
    // snprintf cuts the text to 1023 characters and the terminator, so a very long path shortens
    // the message.
    char buffer[1024];
    if (result == kSerializedFileLoadVersionTooNew)
        snprintf(buffer, sizeof(buffer),
                 "Failed to load '%s' because its serialized file version is higher than what this version of Quarn supports.",
                 path);
    else if (result == kSerializedFileLoadError)
        snprintf(buffer, sizeof(buffer), "Unknown error occurred while loading '%s'.", path);
    else
        return std::string();
    return buffer;
}

// Goes from the instance ID to a file index and local ID, then to the reader, which may open the
// file. Null means no mapping, no readable file, no such object in it, or an object marked
// destroyed. Takes no lock; the callers here hold m_Mutex.
SerializedFileReader* PersistentManager::FindReaderHolding(int instanceID, SerializedObjectIdentifier& identifier)
{
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return nullptr;
    return GetStreamContainingObject(identifier.serializedFileIndex, identifier.localIdentifierInFile);
}

// No list means no marks. The list is in order of destruction and may hold repeats, hence the
// linear search.
bool PersistentManager::IsDestroyed(const FileEntry& entry, int64_t localID) const
{
    return entry.destroyed != nullptr &&
           std::find(entry.destroyed->begin(), entry.destroyed->end(), localID) != entry.destroyed->end();
}

// Refuses indices out of range, so a caller may pass on the -1 of a failed path lookup unchecked.
SerializedFileReader* PersistentManager::GetStreamContainingObject(int fileIndex, int64_t localID)
{
    if (fileIndex < 0 || size_t(fileIndex) >= m_Files.size())
        return nullptr;
    FileEntry& entry = GetSerializedFileEntry(fileIndex);
    if (entry.reader == nullptr || !entry.reader->HasObject(localID) || IsDestroyed(entry, localID))
        return nullptr;
    return entry.reader;
}

// Appends to the caller's lists without clearing them. Entries of localIDs and classIDs line up by
// position if both lists had the same length at the start.
void PersistentManager::GetObjectsInFile(const char* path, std::vector<int64_t>& localIDs, std::vector<int>* classIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    if (index == -1)
        return;
    FileEntry& entry = GetSerializedFileEntry(index);
    if (entry.reader == nullptr)
        return;
    std::vector<int64_t> producible;
    entry.reader->GetProducibleObjects(producible);
    localIDs.reserve(localIDs.size() + producible.size());
    if (classIDs != nullptr)
        classIDs->reserve(classIDs->size() + producible.size());
    for (int64_t localID : producible)
    {
        // Destroyed marks live in the entry and not in the reader, so the reader still lists these
        // objects.
        if (IsDestroyed(entry, localID))
            continue;
        localIDs.push_back(localID);
        if (classIDs != nullptr)
            classIDs->push_back(entry.reader->GetClassIDOfObject(localID));
    }
}

void PersistentManager::GetLoadableObjectsInFile(const char* path, std::vector<int64_t>& localIDs)
{
    GetObjectsInFile(path, localIDs, nullptr);
}

void PersistentManager::GetInstanceIDsOfFile(const char* path, std::set<int>& instanceIDs)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index == -1)
        return;
    std::vector<int> mapped;
    m_Remapper.GetInstanceIDsOfFile(index, mapped);
    // Held over the whole loop and taken inside m_Mutex. An ID that is mapped but has no object in
    // the instance-ID map is left out.
    ObjectCreationLock objectLock;
    for (int instanceID : mapped)
        if (FindObjectInInstanceIDMap(instanceID) != nullptr)
            instanceIDs.insert(instanceID);
}

// Answers from the file's own table, so the object need not be loaded, though its file may be
// opened. -1 covers every failure, including an object marked destroyed.
int PersistentManager::GetStoredClassID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = FindReaderHolding(instanceID, identifier);
    return reader != nullptr ? reader->GetClassIDOfObject(identifier.localIdentifierInFile) : -1;
}

int PersistentManager::GetStoredClassIDAtPath(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, true);
    SerializedFileReader* reader = GetStreamContainingObject(index, localID);
    return reader != nullptr ? reader->GetClassIDOfObject(localID) : -1;
}

// Judges by the stored class ID without making the object. It may open the file to do so.
bool PersistentManager::CanLoadObject(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    SerializedFileReader* reader = FindReaderHolding(instanceID, identifier);
    if (reader == nullptr)
        return false;
    const ClassRecord* record = LookupClassInfo(reader->GetClassIDOfObject(identifier.localIdentifierInFile));
    return record != nullptr && !record->isAbstract;
}

// ---------------------------------------------------------------------------
// Identifiers

bool PersistentManager::InstanceIDToFileAndPathID(int instanceID, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier);
}

bool PersistentManager::InstanceIDToFileAndPathIDReadFrom(int instanceID, SerializedObjectIdentifier& identifier)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Remapper.InstanceIDToIdentifierReadFrom(instanceID, identifier);
}

int PersistentManager::InstanceIDForPathAndLocalID(const char* path, int64_t localID)
{
    Mutex::AutoLock lock(m_Mutex);
    // Gives the path an index if it has none. The file is neither opened nor checked for
    // existence.
    const int index = InsertPathName(path, true);
    return m_Remapper.SerializedObjectIdentifierToInstanceID(index, localID);
}

// Translates a reference as stored in a file into an instance ID, where 0 is the null reference. A
// path ID of 0 is null, and a file ID of 0 means the file itself. If file 5 has file 2 as its
// first external, the pair (1, 77) stored in it is object 77 of file 2.
int PersistentManager::LocalFileAndPathIDToInstanceIDInFile(int fileIndex, int fileID, int64_t pathID)
{
    if (pathID == 0 || fileIndex < 0 || size_t(fileIndex) >= m_Files.size())
        return 0;
    int global = fileIndex;
    if (fileID != 0)
    {
        // A file ID without an entry reads as null: an external that BuildFileIDMaps skipped, or
        // any external once CloseEntry has cleared the table.
        global = FindFileIDMapValue(m_LocalToGlobal[size_t(fileIndex)], fileID, -1);
        if (global == -1)
            return 0;
    }
    return m_Remapper.SerializedObjectIdentifierToInstanceID(global, pathID);
}

// Answers -1 both for a writing index out of range and for a file that is not yet an external of
// the written one. InstanceIDToLocalFileAndPathID takes the latter as its cue to add it.
int PersistentManager::GlobalToLocalFileIndex(int writingFileIndex, int fileIndex)
{
    if (writingFileIndex < 0 || size_t(writingFileIndex) >= m_Files.size())
        return -1;
    return FindFileIDMapValue(m_GlobalToLocal[size_t(writingFileIndex)], fileIndex, -1);
}

// The reverse of LocalFileAndPathIDToInstanceIDInFile, for the file now being written. It can
// change that file's list of externals, and it answers (0, 0), the null reference, when the ID has
// no mapping or no file is being written.
LocalFileAndPathID PersistentManager::InstanceIDToLocalFileAndPathID(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    // Without a file being written there is no table to index.
    if (instanceID == 0 || m_WritingFileIndex < 0 || size_t(m_WritingFileIndex) >= m_Files.size() ||
        !m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return LocalFileAndPathID{0, 0};
    const int writing = m_WritingFileIndex;
    int fileID = GlobalToLocalFileIndex(writing, identifier.serializedFileIndex);
    if (fileID == -1)
    {
        SerializedFileReader* reader = m_Files[size_t(writing)].reader;
        if (reader == nullptr)
            return LocalFileAndPathID{0, 0};
        reader->AddExternalRef(GetFileIdentifier(identifier.serializedFileIndex));
        // The new external is the last one, so the count is its file ID: after two externals, the
        // third gets 3 and is read back as GetExternalRef(2).
        fileID = int(reader->GetExternalRefCount());
        // Both tables learn the new pair, so the next reference to the same file reuses this ID
        // instead of adding a second external.
        SetFileIDMapValue(m_LocalToGlobal[size_t(writing)], fileID, identifier.serializedFileIndex);
        SetFileIDMapValue(m_GlobalToLocal[size_t(writing)], identifier.serializedFileIndex, fileID);
    }
    return LocalFileAndPathID{fileID, identifier.localIdentifierInFile};
}

void PersistentManager::ReserveLowInstanceIDs()
{
    Mutex::AutoLock lock(m_Mutex);
    // The maximum only raises the mark: 400 becomes 10000, while 25000 stays. The :: on the call
    // below picks the free function; without it the method would call itself.
    m_Remapper.SetHighestMappedInstanceID(std::max(m_Remapper.GetHighestMappedInstanceID(), 10000));
    ::ReserveLowInstanceIDs();
}

bool PersistentManager::RemoveInstanceIDsOfFile(const char* path)
{
    Mutex::AutoLock lock(m_Mutex);
    const int index = InsertPathName(path, false);
    if (index == -1)
        return false;
    // Objects of the file that stay (a bundle unloaded without them) keep
    // the place they were read from for their checks.
    std::vector<int> instanceIDs;
    // The IDs and places are gathered before RemoveFile, which drops the mappings they come from.
    m_Remapper.GetInstanceIDsOfFile(index, instanceIDs);
    const std::string pathName = GetPathName(index);
    for (int instanceID : instanceIDs)
    {
        SerializedObjectIdentifier identifier;
        Object* object = nullptr;
        {
            // Held for the lookup alone and released before the place is stored.
            ObjectCreationLock objectLock;
            object = FindObjectInInstanceIDMap(instanceID);
        }
        if (object != nullptr && m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
            KeepStoredPlace(instanceID, pathName, identifier.localIdentifierInFile, object);
    }
    m_Remapper.RemoveFile(index);
    return true;
}

// Hides the object from lookups and listings by noting its local ID in the entry; the file on disk
// is not changed. A file that is not open is not opened for this and gets no mark.
void PersistentManager::MarkObjectDestroyedInFile(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    SerializedObjectIdentifier identifier;
    if (!m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        return;
    FileEntry& entry = m_Files[size_t(identifier.serializedFileIndex)];
    if (entry.reader == nullptr)
        return;
    if (entry.destroyed == nullptr)
        entry.destroyed = QuarnNew<dynamic_array<int64_t>>(kMemSerialization, kMemSerialization);
    entry.destroyed->push_back(identifier.localIdentifierInFile);
}

// Cuts the tie between an instance ID and its file. A live object that is not persistent is left
// alone. An ID with no live object still goes through, so the mapping of an object that is not
// loaded can be removed too.
void PersistentManager::DetachObjectFromFile(int instanceID, bool markDestroyed)
{
    Object* object = nullptr;
    {
        ObjectCreationLock objectLock;
        object = FindObjectInInstanceIDMap(instanceID);
    }
    if (object != nullptr && !object->IsPersistent())
        return;

    Mutex::AutoLock lock(m_Mutex);
    // The mark and the stored place below both look the ID up in the remapper, so they must come
    // before Remove. MarkObjectDestroyedInFile locks m_Mutex again, so the mutex must let the
    // thread that holds it lock it once more.
    if (markDestroyed)
        MarkObjectDestroyedInFile(instanceID);
    // An object that was copied keeps its place past its mapping: its
    // copies' checks name it.
    SerializedObjectIdentifier identifier;
    if (object != nullptr && object->GetOriginalInstanceID() == instanceID &&
        m_Remapper.InstanceIDToSerializedObjectIdentifier(instanceID, identifier))
        KeepStoredPlace(instanceID, GetPathName(identifier.serializedFileIndex), identifier.localIdentifierInFile, nullptr);
    m_Remapper.Remove(instanceID);
    if (object != nullptr)
        object->SetPersistentFlag(false);
}
