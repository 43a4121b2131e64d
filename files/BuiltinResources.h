#pragma once
#include <cstdint>
#include <string>
#include <vector>

class Object;

// The names of the objects in the engine's built-in resource file: each
// (name, class) maps to the object's local ID in that file and the instance
// ID assigned to it, so the object can be loaded on first use.
class BuiltinResourceTable
{
public:
    struct Resource
    {
        const char* name;
        int classID;
        int64_t localID;
        int instanceID;
    };

    // Gives the instance ID of (file path, local ID), creating the mapping
    // when it is new; nothing is loaded.
    typedef int (*InstanceIDForPathAndLocalIDFunction)(const std::string& path, int64_t localID);

    // The built-in file's path ("library/..." in any case names the same file).
    static const char* const kResourceFilePath;

    // Fills the table with the 66 built-in resources, their instance IDs
    // from the function, sorted by name (strcmp) then class ID, and marks
    // every resource available.
    void RegisterBuiltinResources(InstanceIDForPathAndLocalIDFunction instanceIDFor);

    // The object of exactly this (class, name), loading it when needed, when
    // it derives from the class. Otherwise "The resource <name> could not be
    // loaded from the resource file!" is reported and the result is null.
    // Before the table is built only a few names are looked up (and
    // reported); any other gives null silently.
    Object* GetResource(int classID, const char* name);
    template<class T>
    T* GetResource(const char* name) { return static_cast<T*>(GetResource(T::kClassID, name)); }

    // The instance ID of exactly this (class, name), 0 when none; nothing is loaded.
    int FindInstanceID(int classID, const char* name) const;

    // Destroys every loaded resource object and empties the table.
    void UnloadAllResources();

    const std::vector<Resource>& GetResources() const { return m_Resources; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    bool AreAllResourcesAvailable() const { return m_AllResources; }

private:
    const Resource* Find(int classID, const char* name) const;

    std::vector<Resource> m_Resources;
    std::string m_ResourcePath;
    bool m_AllResources = false;
};

// The process's table (created empty at start-up, freed at clean-up).
BuiltinResourceTable& GetBuiltinResourceTable();

// Builds the table against the persistent manager: every entry's (file,
// local ID) gets its instance ID, so its object loads on first use.
void InitializeBuiltinResources();
