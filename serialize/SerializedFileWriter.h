#pragma once
#include "core/memory/DynamicArray.h"
#include "scene/PPtr.h"
#include "serialize/SerializedFile.h"
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class Object;

// How a serialized file is written: format version (9 to 15), byte order,
// whether the type table carries type trees, the target platform, the
// engine version stamp and the trailing user information.
struct SerializedFileWriterOptions
{
    int version = kSerializedFileNewestVersion;
    bool bigEndian = false;
    bool typeTrees = true;
    int32_t targetPlatform = kSerializedFileTargetPlatform;
    std::string engineVersion = "5.1.3p2";
    std::string userInformation;
};

// Writes live objects into a serialized file through their streamed-write
// transfers (transfer flag 0x1, plus 0x200 for a big-endian file). Objects
// are added under chosen path IDs in any order and written sorted by path
// ID; each object's data starts on a multiple of 8 and the data offset is a
// multiple of 16; reserved and hash fields are zero. A reference inside a
// written object is stored as (0, path ID) for an object of this file,
// (n, path ID) for an object registered as external (n its 1-based index in
// the externals table) and (0, 0) for anything else. Objects must stay alive
// until the file is written.
class SerializedFileWriter
{
public:
    explicit SerializedFileWriter(const SerializedFileWriterOptions& options = SerializedFileWriterOptions());

    // Adds an object under a path ID; refuses (with a report) path ID 0, a
    // path ID in use and an object added before.
    bool AddObject(Object& object, int64_t pathID);
    // Gives the object at pathID a script type: a negative type ID, its
    // script ID and the reference to its script ((file ID, path ID), file ID
    // 0 this file or an index answered by AddExternal).
    bool SetScriptType(int64_t pathID, int32_t typeID, const uint32_t (&scriptID)[4], const LocalSerializedObjectIdentifier& script);
    // Enters a file in the externals table (once per identifier); answers its
    // file ID (1-based index).
    int AddExternal(const FileIdentifier& file);
    // References to the instance ID are stored as (file ID of file, path ID).
    // Answers the file ID.
    int AddExternalObject(int instanceID, const FileIdentifier& file, int64_t pathID);

    // Writes the whole file into bytes (replacing their contents) or to a
    // path through the file system. False, with a report, when the objects
    // cannot be written in the chosen version.
    bool WriteToMemory(dynamic_array<uint8_t>& bytes);
    bool WriteToFile(const char* path);

    const SerializedFileWriterOptions& GetOptions() const { return m_Options; }
    const std::vector<FileIdentifier>& GetExternals() const { return m_Externals; }

private:
    struct ObjectToWrite
    {
        Object* object = nullptr;
        int32_t typeID = 0;
        bool hasScript = false;
        uint32_t scriptID[4] = {0, 0, 0, 0};
        LocalSerializedObjectIdentifier script;
    };
    struct ExternalObject
    {
        int32_t fileID;
        int64_t pathID;
    };

    static SerializedPPtr RemapReference(const void* writer, int instanceID);
    bool CheckWritable() const;

    SerializedFileWriterOptions m_Options;
    std::map<int64_t, ObjectToWrite> m_Objects;
    std::unordered_map<int, int64_t> m_PathIDOfInstance;
    std::unordered_map<int, ExternalObject> m_ExternalObjects;
    std::vector<FileIdentifier> m_Externals;
};
