/*
 * Writes scene bytes to a memory file, loads it through the persistent manager, awakes the
 * objects, messages them and destroys them again. SceneFuzzOne adds the one-time process set-up;
 * SceneFuzzLoad chains the two steps, which pass instance IDs between them rather than pointers.
 * The file and its objects must be gone before the next input, because each input reuses the same
 * path and manager. The remaining functions build small scenes and serialize them into such bytes.
 */
#include "SceneFuzzEntry.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadID.h"
#include "core/utility/InitializeAndCleanup.h"
#include "files/AsyncReadManager.h"
#include "files/FileSystem.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scene/MessageHandler.h"
#include "scene/ObjectRegistry.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "serialize/AfterLoadQueue.h"
#include "serialize/PersistentManager.h"
#include "serialize/SafeReadVisitor.h"
#include "serialize/SerializedFileWriter.h"
#include "shell/player/RegisterAllClasses.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <cstdarg>
#include <string>

namespace
{
const char* const kScenePath = "mem:/fuzz/level.assets";
// The highest instance ID a load handed out since the manager was made.
int s_HighestInstanceID = 0;

Object* Make(int classID)
{
    return ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
}
} // namespace

void SceneFuzzInitialize()
{
    static bool initialized = false;
    if (initialized)
        return;
    // SceneFuzzOne comes through here for each input, so the flag keeps the class and message
    // tables from being built again.
    initialized = true;
    InitializeFuzzReadingProcess();
    Quarn::GameObject::InitializeClass();
    CreateMessageDispatchTable();
    MonoBehaviour::InitializeClass();
    BuildMessageDispatchTables();
    if (GetPersistentManager() == nullptr)
        CreatePersistentManager();
}

int SceneFuzzOne(const uint8_t* data, size_t size)
{
    SceneFuzzInitialize();
    SceneFuzzLoad(data, size);
    return 0;
}

void SceneFuzzLoad(const uint8_t* data, size_t size)
{
    SceneFuzzMessageAndDestroy(SceneFuzzLoadAndAwake(data, size));
}

std::vector<int> SceneFuzzLoadAndAwake(const uint8_t* data, size_t size)
{
    std::vector<int64_t> localIDs;
    std::vector<int> instanceIDs;
    GetFileSystem()->MountMemoryFileSystem();
    CreateDirectoryRecursive("mem:/fuzz");
    if (!WriteBufferToFile(data, size, kScenePath))
        return instanceIDs;
    PersistentManager& manager = *GetPersistentManager();
    LoadProgress progress;
    // A nonzero result empties the list, but the queue below still runs, so objects that were read
    // before the failure are integrated.
    if (manager.LoadWholeFileOnWorker(kScenePath, localIDs, instanceIDs, -1, true, progress) != 0)
        instanceIDs.clear();
    for (int instanceID : instanceIDs)
        s_HighestInstanceID = std::max(s_HighestInstanceID, instanceID);
    // Whatever was read is integrated, as a level load does.
    AfterLoadQueue queue(kMemTempAlloc);
    manager.MoveLoadedObjectsToQueue(queue);
    // The IDs go into the map before the AfterLoad calls, so that objects can be found by ID while
    // those run.
    queue.InsertInstanceIDs();
    queue.RunAfterLoadSortedByID();
    return instanceIDs;
}

void SceneFuzzMessageAndDestroy(const std::vector<int>& instanceIDs)
{
    MessageData focus = MessageData::Bool(true);
    Quarn::SendMessageToAllActiveGameObjects(kApplicationFocus, focus);
    // Game objects first (their components go with them), then whatever is
    // left.
    for (bool gameObjects : {true, false})
        for (int instanceID : instanceIDs)
        {
            Object* object = FindObjectInInstanceIDMap(instanceID);
            if (object != nullptr && object->IsDerivedFromClassID(ClassID::GameObject) == gameObjects)
                DestroyObjectWithChecks(object, false);
        }
    GetPersistentManager()->UnloadFile(kScenePath);
    // A damaged file can claim most of the instance-ID space for its range;
    // a fresh manager lets the next inputs load again.
    if (s_HighestInstanceID > (1 << 30))
    {
        CleanupPersistentManager();
        CreatePersistentManager();
        s_HighestInstanceID = 0;
    }
}

std::vector<uint8_t> SceneFuzzWriteScene(bool bigEndian, bool typeTrees)
{
    std::vector<Object*> made;
    Transform* parent = nullptr;
    for (const char* name : {"Root", "Child"})
    {
        Quarn::GameObject* gameObject = static_cast<Quarn::GameObject*>(Make(ClassID::GameObject));
        gameObject->SetName(name);
        Transform* transform = static_cast<Transform*>(Make(ClassID::Transform));
        transform->ResetToDefaults();
        gameObject->AppendComponent(*transform);
        gameObject->AppendComponent(*static_cast<Quarn::Component*>(Make(ClassID::MonoBehaviour)));
        // Root has no parent; its transform then becomes the parent of Child's.
        if (parent != nullptr)
            transform->SetParent(parent);
        parent = transform;
        made.push_back(gameObject);
        made.push_back(transform);
        // The transform was appended first and has index 0, so the behaviour is at index 1. The
        // order of these three pushes fixes the path IDs.
        made.push_back(&gameObject->GetComponentAtIndex(1));
    }
    return SceneFuzzWriteObjects(made, bigEndian, typeTrees);
}

std::vector<uint8_t> SceneFuzzWriteObjects(const std::vector<Object*>& objects, bool bigEndian, bool typeTrees)
{
    SerializedFileWriterOptions options;
    options.bigEndian = bigEndian;
    options.typeTrees = typeTrees;
    SerializedFileWriter writer(options);
    for (size_t i = 0; i < objects.size(); ++i)
        writer.AddObject(*objects[i], int64_t(i + 1));
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.WriteToMemory(bytes);
    // The objects may go once their bytes are written; the caller's pointers dangle from here on.
    for (Object* object : objects)
        DestroySingleObject(object);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

Object* SceneFuzzObjects::Make(int classID)
{
    Object* object = ProduceObject(classID, 0, kMemBaseObject, kCreateObjectDefault);
    // The list holds plain pointers and frees nothing; passing it to SceneFuzzWriteObjects
    // destroys the objects.
    made.push_back(object);
    return object;
}

Quarn::GameObject* SceneFuzzObjects::MakeGameObject(const char* name)
{
    // Both objects are made through Make, so the game object and its transform get consecutive
    // path IDs when the list is written.
    Quarn::GameObject* go = static_cast<Quarn::GameObject*>(Make(ClassID::GameObject));
    go->SetName(name);
    Transform* transform = static_cast<Transform*>(Make(ClassID::Transform));
    transform->ResetToDefaults();
    go->AppendComponent(*transform);
    return go;
}
