#pragma once
// One file of the Data folder as the builder fills it: the objects under
// their local IDs, the script types of the script components and scriptable
// objects (with a script object of each class in the file), and the game
// objects that are stored active. Objects are built inactive, so that no
// script of the content wakes while it is written; only the stored flag says
// active.
#include "scene/GameObject.h"
#include "serialize/SerializedFileWriter.h"
#include <map>
#include <string>
#include <vector>

class MonoBehaviour;
class MonoScript;

// Says on the error output that the builder could not write the file, with
// the system's reason when the failed call left one (error, an errno value;
// 0 when none).
void SayCouldNotWrite(const std::string& path, int error);

struct FileContents
{
    FileIdentifier identifier;
    std::vector<Object*> objects;
    std::vector<int64_t> localIDs;  // of objects, in the same order
    SerializedFileWriter writer;
    int64_t next = 1;
    // Game objects written active, and their scripts by class.
    std::vector<Quarn::GameObject*> active;
    std::map<std::string, std::pair<MonoScript*, int64_t>> scripts;
    std::map<std::string, int32_t> scriptTypes;
    std::vector<FileContents*> referenced;

    explicit FileContents(const char* pathName) { identifier.pathName = pathName; }

    // The object's local ID in this file: the one given, or the next free.
    int64_t Add(Object* object, int64_t localID = 0);
    // A game object with its components and children, depth first; stored
    // active when the object is self-active in the builder's record.
    void AddHierarchy(Quarn::GameObject& root);
    // A script component or scriptable object (at the local ID given, or
    // the next free): its script type and the script object of its class in
    // this file.
    void AddScripted(MonoBehaviour& behaviour, int64_t localID = 0);

    // The script object of the behaviour's class in this file (made and
    // added on first use) and its local ID.
    std::pair<MonoScript*, int64_t>& ScriptFor(MonoBehaviour& behaviour);
    void AddScriptsOf(Quarn::GameObject& root);
    void AddObjectsOf(Quarn::GameObject& root);

    // References from this file to an object of another file.
    void ReferTo(const FileContents& other, const Object& object, int64_t localID);
    // Every object of the other file may be referred to from this one.
    void ReferToAll(const FileContents& other);

    int64_t LocalIDOf(const Object& object) const;

    // Writes the file with the stored active flags, then puts the flags back.
    bool Write(const std::string& path);
    void Destroy();
};

// Marks a game object of the content to be stored active.
void MarkActive(Quarn::GameObject& object);
// Stores the object inactive again (switching it off while building does not).
void MarkInactive(Quarn::GameObject& object);
bool IsMarkedActive(const Quarn::GameObject& object);
