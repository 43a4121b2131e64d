#pragma once
#include "core/threads/Mutex.h"
#include <cstdint>

class Object;

// A reference as a serialized file stores it: file ID (0 the same file, n the
// n-th external file) and the target's local ID in that file.
struct LocalFileAndPathID
{
    int32_t fileID;
    int64_t pathID;
};

// The owner of all serialized files of the running player and of the two-way
// map between instance IDs and places in files.
//
// Only the state of a manager without files exists so far: no file is known,
// no instance ID is mapped to a place in a file, and no file is being read.
// Every operation below answers exactly what such a manager answers; files,
// the identifier map and loading join it with the serialization subsystem.
class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();
    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The manager mutex (recursive).
    void Lock() { m_Mutex.Lock(); }
    void Unlock() { m_Mutex.Unlock(); }

    // Writing direction of references: (0, 0) for an ID without a mapping.
    LocalFileAndPathID InstanceIDToLocalFileAndPathID(int instanceID);
    // Reading direction against the file being read: path ID 0, or no file
    // being read, gives 0.
    int LocalFileAndPathIDToInstanceID(int fileID, int64_t pathID);

    // Loading on demand (main thread): null when no file holds the ID.
    Object* LoadObjectByInstanceID(int instanceID);
    // The object for a caller on the loading thread: the instance-ID map's
    // object (looked up under the object lock); nothing is being loaded.
    Object* GetObjectOnWorker(int instanceID);
    // True when the ID is mapped to a loadable place in an open file.
    bool CanLoadObject(int instanceID);

    // When the object is in memory and not persistent, nothing happens.
    // Otherwise, under the manager mutex, the mapping (if any) is dropped,
    // recorded as destroyed in its file when asked, and an object in memory
    // loses its persistent flag.
    void DetachObjectFromFile(int instanceID, bool markDestroyed);

    // The file whose object is being read at this moment, -1 when none.
    int GetActiveFileIndex() const { return m_ActiveFileIndex; }

private:
    Mutex m_Mutex;
    int m_ActiveFileIndex;
};

// The singleton: null before CreatePersistentManager and after clean-up.
PersistentManager* GetPersistentManager();
void CreatePersistentManager();
void CleanupPersistentManager();
