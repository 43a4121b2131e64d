#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
namespace Quarn
{
class GameObject;
}

// One fuzz input: the bytes of a scene file, loaded through the persistent
// manager as a level is (one contiguous block of fresh instance IDs), then
// integrated and awoken, told that the application got the focus, and
// destroyed game objects first. Answers 0.
int SceneFuzzOne(const uint8_t* data, size_t size);
// The same without the process set-up, for callers that made the file
// system, the class registry, the message tables and the persistent
// manager themselves; in two steps: load, integrate and awake (answers the
// instance IDs of the file's objects, none when the file is refused), then
// the message, the destruction and the unloading of the file.
void SceneFuzzLoad(const uint8_t* data, size_t size);
std::vector<int> SceneFuzzLoadAndAwake(const uint8_t* data, size_t size);
void SceneFuzzMessageAndDestroy(const std::vector<int>& instanceIDs);
// Process set-up: memory, logging silenced, file system with the memory
// handler, the class registry, the message tables, the persistent manager.
void SceneFuzzInitialize();
// A small scene written by the engine: a root game object and its child,
// each with a transform and a script behaviour, in the given byte order and
// with or without type trees (path IDs 1 to 6: game object, transform,
// behaviour of the root, then of the child).
std::vector<uint8_t> SceneFuzzWriteScene(bool bigEndian, bool typeTrees);
// Writes the objects into one scene file (path IDs 1, 2, ... in list order)
// and destroys them.
std::vector<uint8_t> SceneFuzzWriteObjects(const std::vector<Object*>& objects, bool bigEndian, bool typeTrees);

// Collects the objects of a scene to write: each made object joins the list
// in the order made.
struct SceneFuzzObjects
{
    std::vector<Object*> made;
    Object* Make(int classID);
    // A game object with a transform of default values.
    Quarn::GameObject* MakeGameObject(const char* name);
};
