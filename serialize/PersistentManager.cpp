#include "serialize/PersistentManager.h"
#include "core/memory/MemoryManager.h"
#include "scene/Object.h"
#include "scene/ObjectRegistry.h"

namespace
{
PersistentManager* s_PersistentManager = nullptr;
}

PersistentManager::PersistentManager() : m_ActiveFileIndex(-1) {}

PersistentManager::~PersistentManager() {}

LocalFileAndPathID PersistentManager::InstanceIDToLocalFileAndPathID(int instanceID)
{
    (void)instanceID;
    Mutex::AutoLock lock(m_Mutex);
    // No instance ID is mapped to a place in a file.
    return LocalFileAndPathID{0, 0};
}

int PersistentManager::LocalFileAndPathIDToInstanceID(int fileID, int64_t pathID)
{
    (void)fileID;
    Mutex::AutoLock lock(m_Mutex);
    (void)pathID;
    // A reference is resolved against the file being read; no file is known,
    // so no pair names an object.
    return 0;
}

Object* PersistentManager::LoadObjectByInstanceID(int instanceID)
{
    (void)instanceID;
    Mutex::AutoLock lock(m_Mutex);
    // No file holds an object for the ID: the load yields null silently.
    return nullptr;
}

Object* PersistentManager::GetObjectOnWorker(int instanceID)
{
    Mutex::AutoLock lock(m_Mutex);
    ObjectCreationLock objectLock;
    return FindObjectInInstanceIDMap(instanceID);
}

bool PersistentManager::CanLoadObject(int instanceID)
{
    (void)instanceID;
    Mutex::AutoLock lock(m_Mutex);
    return false;
}

void PersistentManager::DetachObjectFromFile(int instanceID, bool markDestroyed)
{
    (void)markDestroyed;
    Object* object = nullptr;
    {
        ObjectCreationLock objectLock;
        object = FindObjectInInstanceIDMap(instanceID);
    }
    if (object != nullptr && !object->IsPersistent())
        return;

    Mutex::AutoLock lock(m_Mutex);
    // The ID has no mapping to drop and no file to record it in.
    if (object != nullptr)
        object->SetPersistentFlag(false);
}

PersistentManager* GetPersistentManager()
{
    return s_PersistentManager;
}

void CreatePersistentManager()
{
    if (s_PersistentManager == nullptr)
        s_PersistentManager = QuarnNew<PersistentManager>(kMemSerialization);
}

void CleanupPersistentManager()
{
    QuarnDelete(s_PersistentManager, kMemSerialization);
    s_PersistentManager = nullptr;
}
