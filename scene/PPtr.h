#pragma once
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"
#include <cstdint>
#include <string>

// A typed reference from one engine object to another: the target's instance
// ID, 0 for null. It names objects that are not loaded yet and survives the
// target's unloading. Dereferencing finds the object in the instance-ID map or
// has the persistent manager load it; the result is not class-checked (callers
// that must be sure test the class bits).
template<class T>
class PPtr
{
public:
    PPtr() : m_InstanceID(0) {}
    explicit PPtr(int instanceID) : m_InstanceID(instanceID) {}
    PPtr(const T* object) : m_InstanceID(object != nullptr ? object->GetInstanceID() : 0) {}

    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int instanceID) { m_InstanceID = instanceID; }

    // True when the ID is 0. A non-null reference can still dereference to
    // null (target destroyed, or its file not loadable).
    bool IsNull() const { return m_InstanceID == 0; }

    // ID 0 gives null without touching the map. Otherwise the map (no lock,
    // main thread), else a load of a positive ID by the persistent manager.
    T* Dereference() const
    {
        if (m_InstanceID == 0)
            return nullptr;
        Object* object = FindObjectInInstanceIDMap(m_InstanceID);
        if (object == nullptr)
            object = LoadPersistentObject(m_InstanceID);
        return static_cast<T*>(object);
    }

    // Dereference that checks the class: a stored reference may name an
    // object of another class (a damaged or hand-edited file), which gives
    // null here instead of a wrongly typed pointer.
    T* DereferenceChecked() const
    {
        Object* object = PPtr<Object>(m_InstanceID).Dereference();
        return object != nullptr && object->IsDerivedFromClassID(T::kClassID) ? static_cast<T*>(object) : nullptr;
    }

    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }
    operator T*() const { return Dereference(); }

    // The type name of a reference in type trees, for example "PPtr<Transform>".
    static std::string GetTypeString() { return std::string("PPtr<") + T::GetClassStringStatic() + ">"; }

    bool operator==(const PPtr& other) const { return m_InstanceID == other.m_InstanceID; }
    bool operator!=(const PPtr& other) const { return m_InstanceID != other.m_InstanceID; }

private:
    int m_InstanceID;
};

// Transfer flag: the data belongs to a serialized file, so references are
// stored as (file ID, path ID) of the persistent manager.
enum { kTransferSerializedFile = 0x1 };

// The stored form of one reference: m_FileID (int32) directly followed by
// m_PathID (int64), 12 bytes without padding. In a serialized file m_FileID is
// 0 for the same file or an index into its external files and m_PathID the
// target's local ID. Without the serialized-file flag m_FileID carries the
// instance ID itself and m_PathID is 0 (ignored on reading).
#pragma pack(push, 4)
struct SerializedPPtr
{
    int32_t m_FileID;
    int64_t m_PathID;
};
#pragma pack(pop)
static_assert(sizeof(SerializedPPtr) == 12, "m_FileID and m_PathID follow each other without padding");

// The stored form of an instance ID under the given transfer flags.
SerializedPPtr InstanceIDToSerializedPPtr(int instanceID, uint32_t transferFlags);

// A per-thread remap for writing a serialized file outside the persistent
// manager: while one is installed on a thread, InstanceIDToSerializedPPtr
// with the serialized-file flag asks it (and not the persistent manager) for
// the stored form of every non-null reference. The serialized file writer
// installs its own for the time it writes objects.
struct SerializedFileWriteRemap
{
    SerializedPPtr (*remap)(const void* userData, int instanceID);
    const void* userData;
};
// Installs a remap on the calling thread (null removes it); answers the previous one.
const SerializedFileWriteRemap* SetSerializedFileWriteRemap(const SerializedFileWriteRemap* remap);
// The instance ID of a stored form (registering a (file, path) pair with the
// persistent manager without loading the target).
int SerializedPPtrToInstanceID(const SerializedPPtr& stored, uint32_t transferFlags);
// The same for a reference to objects of the class (and its subclasses) read
// from a file in the field named: a reference the file cannot satisfy (a file
// ID past its external files, an object the file does not hold, an object of
// another class) reads as null, and the persistent manager reports it once,
// naming the file, the object read and the field, as damaged data.
int SerializedPPtrToInstanceIDOfClass(const SerializedPPtr& stored, uint32_t transferFlags, int classID, const char* field);

// The class ID a reference's target must derive from.
template<class P>
struct PPtrTargetClassID;
template<class T>
struct PPtrTargetClassID<PPtr<T>>
{
    static constexpr int value = T::kClassID;
};

// Reference remapping: a functor sees each reference's instance ID with the
// meta flags of its field and answers the ID to keep.
class GenerateIDFunctor
{
public:
    virtual int GenerateInstanceID(int instanceID, uint32_t metaFlags) = 0;
    virtual ~GenerateIDFunctor() {}
};

// Runs the functor on the reference; with write-back the answer replaces the ID.
template<class T>
void RemapPPtr(PPtr<T>& reference, GenerateIDFunctor& functor, uint32_t metaFlags, bool writeBack)
{
    const int newID = functor.GenerateInstanceID(reference.GetInstanceID(), metaFlags);
    if (writeBack)
        reference.SetInstanceID(newID);
}
