#include "serialize/StoredValueChecks.h"
#include "core/log/LogOutput.h"
#include "serialize/CacheReaderBase.h"
#include "serialize/DataFaults.h"
#include "serialize/PersistentManager.h"
#include "core/threads/Mutex.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include <atomic>
#include <cstdio>
#include <string>
#include <set>
#include <unordered_map>
#include <vector>

namespace
{
std::atomic<int> s_Reported{0};
thread_local int t_ReportsOff = 0;
thread_local int t_PersistentManagerReads = 0;
thread_local int t_ListElement = -1;

// The shown path of a list's element with the element's index in place of
// the one the reader last read ("Items.Array[3]" for element 0 of 4 is
// "Items.Array[0]"); what the path reads after is kept.
std::string WithListElement(std::string shown, const char* field, int element)
{
    const size_t after = shown.find(" (read after ");
    const size_t end = after == std::string::npos ? shown.size() : after;
    const size_t open = shown.rfind(".Array[", end);
    const size_t close = open == std::string::npos ? std::string::npos : shown.find(']', open);
    if (open == std::string::npos || close == std::string::npos || close > end)
        return std::string(field) + ".Array[" + std::to_string(element) + "]" + shown.substr(end);
    return shown.substr(0, open + 7) + std::to_string(element) + shown.substr(close);
}

// The places kept for objects whose place the persistent manager does not
// map (read from bytes of a file it did not read, or no longer mapped by
// their file): each file's path once, and the file and path ID of each
// object by its instance ID. The manager's own reads keep nothing here.
struct StoredPlaces
{
    Mutex mutex;
    std::vector<std::string> paths;
    std::unordered_map<int, std::pair<size_t, int64_t>> places;
    // The fields of stored objects that their checks found damaged, by file,
    // object and field: the clones of one stored object check the values it
    // gave them, and name them once.
    std::set<std::string> reportedFields;
};
// Never destroyed: objects that go during the process's exit forget their
// places after static destructors have run.
StoredPlaces& Places()
{
    static StoredPlaces* places = new StoredPlaces;
    return *places;
}
} // namespace

void ResetStoredValueReports()
{
    s_Reported = 0;
    StoredPlaces& stored = Places();
    Mutex::AutoLock lock(stored.mutex);
    stored.reportedFields.clear();
}

bool StoredValueReportsAreOn() { return t_ReportsOff == 0; }

StoredValueReportsOff::StoredValueReportsOff() { ++t_ReportsOff; }
StoredValueReportsOff::~StoredValueReportsOff() { --t_ReportsOff; }

StoredListElementScope::StoredListElementScope(int element) : m_Before(t_ListElement) { t_ListElement = element; }
StoredListElementScope::~StoredListElementScope() { t_ListElement = m_Before; }

PersistentManagerReadScope::PersistentManagerReadScope() { ++t_PersistentManagerReads; }
PersistentManagerReadScope::~PersistentManagerReadScope() { --t_PersistentManagerReads; }

namespace
{
// Names a damaged value of the object (its path ID) in the file, and notes
// the file as damaged.
void ReportDamagedValueInFile(const std::string& path, int64_t object, const char* name, const std::string& what, bool say)
{
    const std::string fault = "has in object " + std::to_string(static_cast<long long>(object)) + ", field " + name + ", " + what;
    if (say)
    {
        // Each is noted; the first few are listed (a damaged table may hold many).
        const int kListed = 10;
        const int reported = s_Reported.fetch_add(1);
        if (reported < kListed)
            ReportError(LogModeError, 0, "The file '%s' %s", path.c_str(), fault.c_str());
        else if (reported == kListed)
            ReportError(LogModeError, 0, "Further damaged values are not listed");
    }
    NoteDataFault(path.c_str(), fault.c_str());
}
} // namespace

void ReportDamagedStoredValue(const CacheReaderBase* source, const char* field, const std::string& what, bool say)
{
    if (t_ReportsOff > 0)
        return;
    const char* name = field != nullptr && field[0] != '\0' ? field : "(unnamed)";
    if (source == nullptr || !source->ReadsAFile())
    {
        if (say)
            ReportError(LogModeError, 0, "A value read in field %s is damaged: %s", name, what.c_str());
        return;
    }
    // The persistent manager knows the file and the object it is reading
    // on this thread; bytes of a file read without it are named by path.
    std::string path = source->GetPathName();
    int64_t object = 0;
    std::string shown;
    if (PersistentManager* manager = GetPersistentManager())
        manager->GetObjectBeingRead(path, object, name, &shown);
    if (t_ListElement >= 0)
        shown = WithListElement(shown, name, t_ListElement);
    // A field is named once: a later check of the value it was read as (the
    // object's own, once loaded) says nothing more.
    if (FirstReportOfStoredObject(path, object, name))
        ReportDamagedValueInFile(path, object, shown.empty() ? name : shown.c_str(), what, say);
}

void ReportDamagedStoredBool(const CacheReaderBase* source, const char* field, unsigned stored)
{
    ReportDamagedStoredValue(source, field,
                             "a bool stored as " + std::to_string(stored) + ", which is neither 0 nor 1: it reads as its default");
}

namespace
{
// The place kept for the object, else the one the persistent manager read
// it from.
bool FindOwnStoredPlace(int instanceID, std::string* path, int64_t* object)
{
    {
        StoredPlaces& stored = Places();
        Mutex::AutoLock lock(stored.mutex);
        if (auto at = stored.places.find(instanceID); at != stored.places.end())
        {
            *path = stored.paths[at->second.first];
            *object = at->second.second;
            return true;
        }
    }
    PersistentManager* manager = GetPersistentManager();
    SerializedObjectIdentifier place;
    if (manager == nullptr || !manager->InstanceIDToFileAndPathIDReadFrom(instanceID, place) || place.serializedFileIndex < 0)
        return false;
    *path = manager->GetPathName(place.serializedFileIndex);
    *object = place.localIdentifierInFile;
    return !path->empty();
}
} // namespace

bool FindStoredPlace(int instanceID, std::string* path, int64_t* object)
{
    if (instanceID == 0)
        return false;
    if (FindOwnStoredPlace(instanceID, path, object))
        return true;
    // A copy holds its original's values: they are named by its place.
    int original = 0;
    {
        ObjectCreationLock lock;
        if (const Object* found = FindObjectInInstanceIDMap(instanceID))
            original = found->GetOriginalInstanceID();
    }
    return original != 0 && original != instanceID && FindOwnStoredPlace(original, path, object);
}

void ReportDamagedObjectValue(int instanceID, const char* field, const std::string& what)
{
    const char* name = field != nullptr && field[0] != '\0' ? field : "(unnamed)";
    std::string path;
    int64_t object = 0;
    if (FindStoredPlace(instanceID, &path, &object))
    {
        if (FirstReportOfStoredObject(path, object, name))
            ReportDamagedValueInFile(path, object, name, what, true);
    }
    else
        ReportError(LogModeError, 0, "A value read in field %s is damaged: %s", name, what.c_str());
}

bool ReportDamagedValueOfStoredObject(int instanceID, const char* field, const std::string& what)
{
    std::string path;
    int64_t object = 0;
    if (!FindStoredPlace(instanceID, &path, &object))
        return false;
    ReportDamagedObjectValue(instanceID, field, what);
    return true;
}

void KeepStoredPlace(int instanceID, const std::string& path, int64_t object, Object* live)
{
    if (instanceID == 0)
        return;
    StoredPlaces& stored = Places();
    Mutex::AutoLock lock(stored.mutex);
    size_t index = 0;
    while (index < stored.paths.size() && stored.paths[index] != path)
        ++index;
    if (index == stored.paths.size())
        stored.paths.push_back(path);
    stored.places[instanceID] = {index, object};
    if (live != nullptr)
        live->MarkStoredPlaceEntry();
}

namespace
{
// The place of an object read from the source, outside the persistent
// manager's reads: named as the persistent manager names the file it reads
// (when it reads one on this thread), as the values checked in the read
// are, else by the source's path; the path ID given, else the object the
// manager reads.
void RememberPlaceRead(int instanceID, Object* live, const CacheReaderBase* source, const int64_t* pathID)
{
    if (t_ReportsOff > 0 || t_PersistentManagerReads > 0 || instanceID == 0 || source == nullptr || !source->ReadsAFile())
        return;
    std::string path = source->GetPathName();
    int64_t object = 0;
    if (PersistentManager* manager = GetPersistentManager())
        manager->GetObjectBeingRead(path, object);
    KeepStoredPlace(instanceID, path, pathID != nullptr ? *pathID : object, live);
}
} // namespace

void RememberStoredPlace(int instanceID, const CacheReaderBase* source)
{
    RememberPlaceRead(instanceID, nullptr, source, nullptr);
}

void RememberStoredPlace(Object& object, const CacheReaderBase* source)
{
    RememberPlaceRead(object.GetInstanceID(), &object, source, nullptr);
}

void RememberStoredPlace(Object& object, const CacheReaderBase* source, int64_t pathID)
{
    RememberPlaceRead(object.GetInstanceID(), &object, source, &pathID);
}

std::string ShownPathOfObjectRead(const CacheReaderBase* source, int64_t pathID)
{
    std::string path = source != nullptr ? source->GetPathName() : "";
    std::string mapped;
    int64_t object = 0;
    PersistentManager* manager = GetPersistentManager();
    if (t_PersistentManagerReads > 0 && manager != nullptr && manager->GetObjectBeingRead(mapped, object) && object == pathID)
        path = mapped;
    return path;
}

bool FirstReportOfStoredObject(const std::string& path, int64_t object, const std::string& what)
{
    const std::string key = path + '\n' + std::to_string(static_cast<long long>(object)) + '\n' + what;
    StoredPlaces& stored = Places();
    Mutex::AutoLock lock(stored.mutex);
    return stored.reportedFields.insert(key).second;
}

void NoteCopiedObject(Object& copy, Object& original)
{
    // The first original is named: a copy of a copy holds its values too.
    if (original.GetOriginalInstanceID() == 0)
        original.SetOriginalInstanceID(original.GetInstanceID());
    copy.SetOriginalInstanceID(original.GetOriginalInstanceID());
}

void RememberStoredPlaceOfClone(int cloneInstanceID, int originalInstanceID)
{
    std::string path;
    int64_t object = 0;
    if (cloneInstanceID == 0 || !FindStoredPlace(originalInstanceID, &path, &object))
        return;
    KeepStoredPlace(cloneInstanceID, path, object, nullptr);
}

void ForgetStoredPlace(int instanceID)
{
    StoredPlaces& stored = Places();
    Mutex::AutoLock lock(stored.mutex);
    stored.places.erase(instanceID);
}

std::string DescribeDamagedEnumeration(long long value, long long first, long long last, long long fallback)
{
    return "the value " + std::to_string(value) + ", which is none of its values " + std::to_string(first) + " to " +
           std::to_string(last) + ": it reads as " + std::to_string(fallback);
}

std::string DescribeDamagedFloat(float value, float fallback)
{
    char text[160];
    std::snprintf(text, sizeof(text), "the value %g, which the maths it feeds cannot use: it reads as %g", double(value),
                  double(fallback));
    return text;
}

std::string DescribeDamagedRange(float value, float low, float high, float kept)
{
    char text[200];
    std::snprintf(text, sizeof(text), "the value %g, which is none of its values %g to %g: it reads as %g", double(value),
                  double(low), double(high), double(kept));
    return text;
}

std::string DescribeDamagedVector(const Vector3f& value, const Vector3f& kept)
{
    char text[200];
    std::snprintf(text, sizeof(text), "the value (%g, %g, %g), which the maths it feeds cannot use: it reads as (%g, %g, %g)",
                  double(value.x), double(value.y), double(value.z), double(kept.x), double(kept.y), double(kept.z));
    return text;
}

std::string DescribeDamagedColor(const ColorRGBAf& value, const ColorRGBAf& kept)
{
    char text[240];
    std::snprintf(text, sizeof(text),
                  "the colour (%g, %g, %g, %g), whose components are not finite numbers of at most %g: it reads as "
                  "(%g, %g, %g, %g)",
                  double(value.r), double(value.g), double(value.b), double(value.a), double(kMaxStoredColorComponent),
                  double(kept.r), double(kept.g), double(kept.b), double(kept.a));
    return text;
}

std::string DescribeDamagedRotation(const Quaternionf& value, const Quaternionf& kept)
{
    char text[220];
    std::snprintf(text, sizeof(text), "the rotation (%g, %g, %g, %g), which is not of length 1: it reads as (%g, %g, %g, %g)",
                  double(value.x), double(value.y), double(value.z), double(value.w), double(kept.x), double(kept.y),
                  double(kept.z), double(kept.w));
    return text;
}

