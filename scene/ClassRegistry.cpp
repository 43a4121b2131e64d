/*
 * Holds the table of engine classes and answers look-ups by ID, name and ancestry, creates objects
 * through the class factories and collects live objects by class. The containers have to exist
 * before RegisterEngineClass stores anything; BuildClassRegistry then runs the register hooks and
 * turns the base links of the records into a bit matrix. The ordered maps are the complete source,
 * while the array by ID and the hash index are faster copies kept in step with them. The hook
 * array has its own lifetime: RegisterClassCallbacks creates it on demand and RunClassCleanups
 * frees it, apart from the other containers.
 */
#include "scene/ClassRegistry.h"
#include "scene/ObjectClassIndex.h"
#include "core/log/LogOutput.h"
#include "core/memory/LabelledAllocator.h"
#include "core/memory/MemoryManager.h"
#include "core/utility/StringUtility.h"
#include "scene/ObjectRegistry.h"
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>

namespace
{
// Orders names by their characters. The default order of const char* compares addresses, so an
// equal name held in another buffer would not be found.
struct CStringLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};

// Five hooks per class ID, in order: register, a reserved slot that stays
// null, initialise, post-initialise, clean-up.
struct ClassCallbacks
{
    ClassCallback registerClass;
    ClassCallback reserved;
    ClassCallback initialize;
    ClassCallback postInitialize;
    ClassCallback cleanup;
};

typedef std::map<int, ClassRecord*, std::less<int>, LabelledAllocator<std::pair<const int, ClassRecord*>>>
    ClassRecordMap;
// The keys are the pointers passed at registration, not copies of the text, so a name has to stay
// alive and unchanged as long as the map does.
typedef std::map<const char*, int, CStringLess, LabelledAllocator<std::pair<const char* const, int>>> ClassNameMap;
typedef std::vector<uint32_t, LabelledAllocator<uint32_t>> BitArray;
typedef std::vector<ClassCallbacks, LabelledAllocator<ClassCallbacks>> CallbackArray;

const int kClassCount = kLargestRegisteredClassIDBound;
// 303 x 303 = 91809 bits, one row of 303 for each class ID.
const int kMatrixBits = kClassCount * kClassCount;

ClassRecordMap* s_Records = nullptr;
// The records of the IDs below the class-ID bound by ID, next to the map that
// owns them: the look-up on every object creation and component check reads
// one entry instead of walking the ordered map. Null where the map has no
// record, and all null outside the containers' lifetime.
const ClassRecord* s_RecordsByID[kClassCount] = {};
ClassNameMap* s_Names = nullptr;
// The names of the class-name map by hash, next to the map: open addressing
// with linear probing in a table kept at most half full, so that ClassIDOfName
// hashes the name and compares it with one or two others instead of one per
// level of the ordered map. Should more names come than it takes, the map
// answers alone.
struct ClassNameSlot
{
    const char* name;
    int classID;
};
// Has to be a power of two: the hash and the probe step wrap with a mask of size - 1 instead of a
// division.
const size_t kClassNameSlots = 1024;
ClassNameSlot s_ClassNameIndex[kClassNameSlots] = {};
size_t s_ClassNameIndexCount = 0;
// Once set it stays set until ClearClassNameIndex, because the index then lacks at least one name
// and a miss in it proves nothing.
bool s_ClassNameIndexFull = false;

size_t ClassNameHash(const char* name)
{
    // Shift-and-add steps (h x 33 + c): names are short, and each step costs
    // two cycles instead of a multiplication's four.
    uint32_t h = 5381;
    // Bytes are read as unsigned, so the slot does not depend on whether char is signed.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c != 0; ++c)
        h = ((h << 5) + h) + *c;
    // The fold mixes higher bits into the ten that pick the slot. For "A", h is 5381 x 33 + 65 =
    // 177638; its low ten bits are 486, h >> 10 is 173, and 486 ^ 173 gives slot 331.
    return (h ^ (h >> 10)) & (kClassNameSlots - 1);
}

// Returns the slot holding the name or, if it is absent, the first free slot on its probe path,
// where it would be stored. The loop ends because at least half of the slots stay free, and a free
// slot proves absence because names are never removed one by one. The name must not be null.
ClassNameSlot* FindClassNameSlot(const char* name)
{
    for (size_t i = ClassNameHash(name);; i = (i + 1) & (kClassNameSlots - 1))
        if (s_ClassNameIndex[i].name == nullptr || std::strcmp(s_ClassNameIndex[i].name, name) == 0)
            return &s_ClassNameIndex[i];
}

void IndexClassName(const char* name, int classID)
{
    if (s_ClassNameIndexFull)
        return;
    ClassNameSlot* slot = FindClassNameSlot(name);
    // A name already present only gets the new class ID, as in the map, and does not count towards
    // the limit.
    if (slot->name == nullptr)
    {
        // The 512th name still fits (2 x 512 = 1024); the 513th would make 1026, so it is left out
        // and the index is given up.
        if (2 * (s_ClassNameIndexCount + 1) > kClassNameSlots)
        {
            s_ClassNameIndexFull = true;
            return;
        }
        slot->name = name;
        ++s_ClassNameIndexCount;
    }
    slot->classID = classID;
}

void ClearClassNameIndex()
{
    // The slots hold borrowed name pointers, so they are emptied together with the map rather than
    // kept for the next registration round.
    std::fill(std::begin(s_ClassNameIndex), std::end(s_ClassNameIndex), ClassNameSlot{nullptr, 0});
    s_ClassNameIndexCount = 0;
    s_ClassNameIndexFull = false;
}

BitArray* s_RegisteredClasses = nullptr;
BitArray* s_DerivationMatrix = nullptr;
// Created on the first callback registration; freed by RunClassCleanups.
CallbackArray* s_Callbacks = nullptr;

bool TestBit(const BitArray& bits, int index)
{
    // Index 40 is bit 8 of word 1. The index is not checked, so the caller has to keep it inside
    // the array.
    return ((bits[size_t(index) >> 5] >> (index & 31)) & 1) != 0;
}

void AssignBit(BitArray& bits, int index, bool value)
{
    const uint32_t mask = uint32_t(1) << (index & 31);
    if (value)
        bits[size_t(index) >> 5] |= mask;
    else
        bits[size_t(index) >> 5] &= ~mask;
}

// Runs the selected hook in ascending class ID, not in order of inheritance: TimeManager (5) comes
// before its base GlobalGameManager (6). An entry that a hook adds at a higher ID still runs in
// this pass; one at a lower ID is missed.
template<class Select>
void RunCallbacks(Select select)
{
    if (s_Callbacks == nullptr)
        return;
    // A hook may register further classes and grow the array: index afresh.
    for (size_t classID = 0; classID < s_Callbacks->size(); ++classID)
    {
        ClassCallback callback = select((*s_Callbacks)[classID]);
        if (callback != nullptr)
            callback();
    }
}
} // namespace

// Points into the storage of s_DerivationMatrix and is null until BuildClassRegistry has filled
// it. The array must not be resized while this pointer is in use.
const uint32_t* gClassDerivationMatrix = nullptr;

// Existing containers are overwritten without being freed, so each call needs a
// DestroyClassRegistryContainers before the next one.
void CreateClassRegistryContainers()
{
    s_Names = QuarnNew<ClassNameMap>(kMemBaseObject, CStringLess(),
                                     LabelledAllocator<std::pair<const char* const, int>>(kMemBaseObject));
    s_Records = QuarnNew<ClassRecordMap>(kMemBaseObject, std::less<int>(),
                                         LabelledAllocator<std::pair<const int, ClassRecord*>>(kMemBaseObject));
    s_RegisteredClasses = QuarnNew<BitArray>(kMemBaseObject, LabelledAllocator<uint32_t>(kMemBaseObject));
    s_DerivationMatrix = QuarnNew<BitArray>(kMemBaseObject, LabelledAllocator<uint32_t>(kMemBaseObject));
}

void DestroyClassRegistryContainers()
{
    // Cleared first, so that the global does not point at the matrix after its storage is freed
    // below.
    gClassDerivationMatrix = nullptr;
    QuarnDelete(s_Names, kMemBaseObject);
    s_Names = nullptr;
    ClearClassNameIndex();
    if (s_Records != nullptr)
    {
        // The map holds plain pointers and would not free the records itself.
        for (ClassRecordMap::iterator it = s_Records->begin(); it != s_Records->end(); ++it)
            QuarnDelete(it->second, kMemBaseObject);
    }
    QuarnDelete(s_Records, kMemBaseObject);
    s_Records = nullptr;
    std::fill(std::begin(s_RecordsByID), std::end(s_RecordsByID), nullptr);
    QuarnDelete(s_RegisteredClasses, kMemBaseObject);
    s_RegisteredClasses = nullptr;
    QuarnDelete(s_DerivationMatrix, kMemBaseObject);
    s_DerivationMatrix = nullptr;
}

void RegisterClassCallbacks(int classID, ClassCallback registerClass, ClassCallback initialize,
                            ClassCallback postInitialize, ClassCallback cleanup)
{
    if (classID < 0)
        return;
    if (s_Callbacks == nullptr)
        s_Callbacks = QuarnNew<CallbackArray>(kMemBaseObject, LabelledAllocator<ClassCallbacks>(kMemBaseObject));
    // The array is indexed by class ID and only grows. Registering 142 first makes 143 entries,
    // the others all null; registering 18 afterwards needs no resize.
    if (s_Callbacks->size() < size_t(classID) + 1)
        s_Callbacks->resize(size_t(classID) + 1, ClassCallbacks{nullptr, nullptr, nullptr, nullptr, nullptr});

    ClassCallbacks& entry = (*s_Callbacks)[size_t(classID)];
    // An entry counts as taken only if one of its hooks is set, so a class registered with five
    // null hooks is not noticed here.
    if (entry.registerClass != nullptr || entry.reserved != nullptr || entry.initialize != nullptr ||
        entry.postInitialize != nullptr || entry.cleanup != nullptr)
    {
        char message[512];
        std::snprintf(message, sizeof(message), "ClassID: %d is already registered. ClassID's have to be unique",
                      classID);
        LogOutput(message, 0, "", __LINE__, LogModeCriticalError, 0, 0);
    }
    // If the log call above returns, the later registration replaces all the hooks of the earlier
    // one.
    entry = ClassCallbacks{registerClass, nullptr, initialize, postInitialize, cleanup};
}

void RegisterEngineClass(int classID, int baseClassID, const char* name, int size, ObjectFactory factory,
                         bool isAbstract)
{
    // The first registration of an ID wins and repeating it is harmless, so several derived
    // classes may each ask for the same base.
    if (s_Records == nullptr || s_Records->find(classID) != s_Records->end())
        return;
    ClassRecord* record = QuarnNew<ClassRecord>(kMemBaseObject);
    // The base link is resolved once, here, and never repaired: a base has to be registered before
    // its derived classes, or the chain ends at this record. Register hooks run by ascending ID,
    // which does not ensure that order by itself.
    ClassRecordMap::const_iterator base = s_Records->find(baseClassID);
    record->base = base != s_Records->end() ? base->second : nullptr;
    record->factory = factory;
    record->classID = classID;
    record->className = name;
    record->size = size;
    record->isAbstract = isAbstract;
    (*s_Records)[classID] = record;
    (*s_Names)[record->className] = classID;
    IndexClassName(record->className, classID);
    // The unsigned comparison covers both bounds, since a negative ID becomes a very large number.
    // IDs outside the array are kept in the map only.
    if (unsigned(classID) < unsigned(kClassCount))
        s_RecordsByID[classID] = record;
}

// Classes registered after this call are found by LookupClassInfo at once, but the bits of
// IsClassIDRegistered and the matrix lack them until it runs again.
void BuildClassRegistry()
{
    RunCallbacks([](const ClassCallbacks& entry) { return entry.registerClass; });
    if (s_Records == nullptr)
        return;

    // Rounded up to whole words: (91809 + 31) / 32 = 2870 words of 32 bits.
    s_DerivationMatrix->resize((size_t(kMatrixBits) + 31) / 32, 0);
    s_RegisteredClasses->resize((size_t(kClassCount) + 31) / 32, 0);

    for (int classID = 0; classID < kClassCount; ++classID)
    {
        ClassRecordMap::const_iterator it = s_Records->find(classID);
        const bool registered = it != s_Records->end();
        AssignBit(*s_RegisteredClasses, classID, registered);
        if (!registered)
            continue;
        // Row of the class: bit (base + class x 303) for every registered base.
        for (ClassRecordMap::const_iterator candidate = s_Records->begin(); candidate != s_Records->end(); ++candidate)
        {
            const int baseID = candidate->first;
            // An ID outside the range would land in another row: base 303 in the row of class 4 is
            // bit 1515, which belongs to class 5 and base 0.
            if (baseID < 0 || baseID >= kClassCount)
                continue;
            bool derives = false;
            // The walk starts at the class itself, so a class counts as derived from itself. With
            // the chain Transform 4, Component 2, EditorExtension 18, Object 0, row 4 starts at
            // bit 1212 and gets bits 1216, 1214, 1230 and 1212.
            for (const ClassRecord* r = it->second; r != nullptr; r = r->base)
            {
                if (r == candidate->second)
                {
                    derives = true;
                    break;
                }
            }
            AssignBit(*s_DerivationMatrix, baseID + classID * kClassCount, derives);
        }
    }
    // Published last, when every row is complete.
    gClassDerivationMatrix = s_DerivationMatrix->data();
}

void RunClassInitializers()
{
    RunCallbacks([](const ClassCallbacks& entry) { return entry.initialize; });
}

void RunClassPostInitializers()
{
    RunCallbacks([](const ClassCallbacks& entry) { return entry.postInitialize; });
}

// Clean-up hooks also run in ascending ID, not in the reverse of initialisation. Records and names
// stay, so look-ups still answer until DestroyClassRegistryContainers; new callbacks would start a
// fresh array.
void RunClassCleanups()
{
    RunCallbacks([](const ClassCallbacks& entry) { return entry.cleanup; });
    QuarnDelete(s_Callbacks, kMemBaseObject);
    s_Callbacks = nullptr;
}

const ClassRecord* LookupClassInfo(int classID)
{
    // IDs from 0 to 302 are answered by the array alone, where null means unregistered; -1 or 303
    // falls through to the map.
    if (unsigned(classID) < unsigned(kClassCount))
        return s_RecordsByID[classID];
    if (s_Records == nullptr)
        return nullptr;
    ClassRecordMap::const_iterator it = s_Records->find(classID);
    return it != s_Records->end() ? it->second : nullptr;
}

const char* ClassNameOfID(int classID)
{
    const ClassRecord* record = LookupClassInfo(classID);
    // An unknown ID gives an empty string, never null, so the result can be printed directly.
    return record != nullptr ? record->className : "";
}

// Returns -1 for an unknown name, because 0 is a valid ID, that of Object.
int ClassIDOfName(const char* name)
{
    if (s_Names == nullptr || name == nullptr)
        return -1;
    if (!s_ClassNameIndexFull)
    {
        const ClassNameSlot* slot = FindClassNameSlot(name);
        return slot->name != nullptr ? slot->classID : -1;
    }
    ClassNameMap::const_iterator it = s_Names->find(name);
    return it != s_Names->end() ? it->second : -1;
}

// The result 0 is ambiguous: it stands for the base Object, for a class without a base and for an
// unknown ID.
int BaseClassIDOf(int classID)
{
    const ClassRecord* record = LookupClassInfo(classID);
    return record != nullptr && record->base != nullptr ? record->base->classID : 0;
}

bool IsClassIDRegistered(int classID)
{
    // The bit array exists but is empty between the creation of the containers and
    // BuildClassRegistry; without the empty test, TestBit would read past its end.
    if (s_RegisteredClasses == nullptr || s_RegisteredClasses->empty() || classID < 0 || classID >= kClassCount)
        return false;
    return TestBit(*s_RegisteredClasses, classID);
}

void ListDerivedClasses(int baseClassID, std::vector<int>& classIDs, bool onlyConcrete)
{
    if (s_Records == nullptr)
        return;
    // Appends in ascending class ID and keeps what the vector already held.
    for (ClassRecordMap::const_iterator it = s_Records->begin(); it != s_Records->end(); ++it)
    {
        if (!IsDerivedFromClassID(it->first, baseClassID))
            continue;
        if (onlyConcrete && it->second->isAbstract)
            continue;
        classIDs.push_back(it->first);
    }
}

Object* ProduceObject(int classID, int instanceID, MemLabelIdentifier label, ObjectCreationMode mode)
{
    const ClassRecord* record = LookupClassInfo(classID);
    // A class without a factory yields null just like an unknown ID. The abstract flag is not
    // consulted here.
    if (record == nullptr || record->factory == nullptr)
        return nullptr;
    Object* object = record->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    // A non-zero ID is taken as given, and only the two default modes enter the object into the ID
    // map here. Zero asks for a new ID.
    if (instanceID != 0)
    {
        object->SetInstanceID(instanceID);
        // The class bits have to be written before the object enters the map, because
        // CollectFromInstanceIDMap reads the class of the mapped objects from them.
        object->WriteClassIDBits();
        if (mode == kCreateObjectDefault)
            object->InsertIntoIDMap();
        else if (mode == kCreateObjectDefaultNoLock)
            object->InsertIntoIDMapNoLock();
    }
    else if (mode == kCreateObjectDefaultNoLock)
    {
        object->SetClassIDAndInsert(AllocateRunTimeInstanceID());
    }
    else
    {
        object->AssignNewInstanceID();
    }
    return object;
}

namespace
{
// An unsorted collection walks the map (and gives the map's order); a sorted
// one, or a count, takes the objects of the class from the class index, which
// keeps them by instance ID.
template<class Output, class Take>
int CollectFromInstanceIDMap(int baseClassID, Output* output, Take take)
{
    // Counts matches even without an output; take turns an object into the element to store,
    // either the pointer or its instance ID.
    int found = 0;
    ForEachObjectInInstanceIDMap([&](Object* object) {
        if (!IsDerivedFromClassID(object->GetClassIDFromBits(), baseClassID))
            return;
        ++found;
        if (output != nullptr)
            output->push_back(take(object));
    });
    return found;
}

template<class Output>
int CollectObjectsFromIndex(int baseClassID, Output* objects, bool sortByInstanceID)
{
    if (objects == nullptr)
        return CollectIndexedObjectsOfClass(baseClassID, nullptr, nullptr);
    if (!sortByInstanceID)
        return CollectFromInstanceIDMap(baseClassID, objects, [](Object* o) { return o; });
    // Has to be read before the append, as afterwards old and new elements can no longer be told
    // apart.
    const bool wasEmpty = objects->empty();
    // The index fills a dynamic_array, while Output may also be a std::vector, so the objects pass
    // through a temporary array.
    dynamic_array<Object*> found(kMemTempAlloc);
    const int count = CollectIndexedObjectsOfClass(baseClassID, nullptr, &found);
    for (Object* object : found)
        objects->push_back(object);
    // What the output held before is sorted in with them.
    if (!wasEmpty && count > 0)
        std::sort(objects->begin(), objects->end(),
                  [](const Object* a, const Object* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    // Counts only the objects found now. If the output held IDs 9 and 4 and the index adds 5 and
    // 7, the order becomes 4, 5, 7, 9 and the result is 2. With nothing found, the old content is
    // not sorted.
    return count;
}
} // namespace

int CollectObjectsOfClass(int baseClassID, dynamic_array<Object*>* objects, bool sortByInstanceID)
{
    return CollectObjectsFromIndex(baseClassID, objects, sortByInstanceID);
}

int CollectObjectsOfClassVector(int baseClassID, std::vector<Object*>* objects, bool sortByInstanceID)
{
    return CollectObjectsFromIndex(baseClassID, objects, sortByInstanceID);
}

int CollectInstanceIDsOfClass(int baseClassID, dynamic_array<int>* instanceIDs, bool sortByInstanceID)
{
    if (instanceIDs == nullptr)
        return CollectIndexedObjectsOfClass(baseClassID, nullptr, nullptr);
    if (!sortByInstanceID)
        return CollectFromInstanceIDMap(baseClassID, instanceIDs, [](Object* o) { return o->GetInstanceID(); });
    const bool wasEmpty = instanceIDs->empty();
    // The index writes the IDs straight into the caller's array, so no temporary is needed here.
    const int count = CollectIndexedObjectsOfClass(baseClassID, instanceIDs, nullptr);
    // What the output held before is sorted in with them.
    if (!wasEmpty && count > 0)
        std::sort(instanceIDs->begin(), instanceIDs->end());
    return count;
}
