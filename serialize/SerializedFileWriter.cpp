/*
 * Collects live objects under chosen path IDs and lays them out as one serialized file: header,
 * metadata, padding, object data. Objects, script types and externals are added first; a write
 * then checks the options, serializes the objects in ascending path ID order and builds the
 * metadata from the resulting offsets and sizes. While objects are serialized, a remap hook turns
 * instance IDs into file ID and path ID pairs through the maps the add calls filled. Objects are
 * held by pointer, so they must outlive the write.
 */
#include "serialize/SerializedFileWriter.h"
#include "serialize/StoredByteWriter.h"
#include "core/log/LogOutput.h"
#include "files/FileSystem.h"
#include "scene/Object.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/ObjectImage.h"
#include "serialize/ObjectTransfers.h"
#include <cerrno>
#include <cstring>
#include <limits>
#include <string>

namespace
{
// The metadata block in the file's byte order; alignment is counted from
// the first byte of the block.
struct MetadataWriter : StoredByteWriter
{
    void AppendHash(const uint32_t (&words)[4])
    {
        for (uint32_t word : words)
            Append(word);
    }
    void AppendString(const std::string& text) { StoredByteWriter::AppendString(text.c_str()); }
    // Counts from the start of the block because the block has its buffer to itself. The 20-byte
    // header is a multiple of 4, so positions in the file come out aligned too. A size of 41 gets
    // three zero bytes, 44 gets none.
    void Align4()
    {
        while (out.size() % 4 != 0)
            out.push_back(0);
    }
    // From version 14 a path ID takes eight bytes at a 4-byte boundary; before that it takes four,
    // with no padding. CheckWritable has already refused objects whose path ID the narrowing would
    // change.
    void AppendPathID(int64_t pathID, int version)
    {
        if (version >= 14)
        {
            Align4();
            Append(pathID);
        }
        else
            Append(int32_t(pathID));
    }
};

// Writes in place at the given address, which needs four bytes of room. The header words use this
// whatever byte order the metadata and objects have.
void AppendBigEndianU32(uint8_t* at, uint32_t value)
{
    at[0] = uint8_t(value >> 24);
    at[1] = uint8_t(value >> 16);
    at[2] = uint8_t(value >> 8);
    at[3] = uint8_t(value);
}

// Integer division drops the remainder: 21 to a multiple of 16 gives 32, while 32 stays 32. The
// multiple must not be zero.
size_t RoundUp(size_t value, size_t multiple) { return (value + multiple - 1) / multiple * multiple; }

bool SameFile(const FileIdentifier& a, const FileIdentifier& b)
{
    return a.pathName == b.pathName && a.type == b.type && std::memcmp(a.guid, b.guid, sizeof(a.guid)) == 0;
}
} // namespace

SerializedFileWriter::SerializedFileWriter(const SerializedFileWriterOptions& options) : m_Options(options) {}

// Path ID 0 is refused because a stored reference of file 0, path 0 is the null reference. An
// object with instance ID 0 is accepted but not entered in the lookup map, so references cannot be
// resolved to it.
bool SerializedFileWriter::AddObject(Object& object, int64_t pathID)
{
    if (pathID == 0 || m_Objects.count(pathID) != 0 || m_PathIDOfInstance.count(object.GetInstanceID()) != 0)
    {
        ReportError(LogModeError, __LINE__, "Serialized file writer: path ID %lld or its object was added before (or is 0).",
                    static_cast<long long>(pathID));
        return false;
    }
    ObjectToWrite& entry = m_Objects[pathID];
    entry.object = &object;
    entry.typeID = object.GetClassID();
    if (object.GetInstanceID() != 0)
        m_PathIDOfInstance[object.GetInstanceID()] = pathID;
    return true;
}

// Needs AddObject for the path ID first, and replaces the class ID that call stored as the type
// ID. The file index in script follows the numbering of AddExternal, with 0 for this file.
bool SerializedFileWriter::SetScriptType(int64_t pathID, int32_t typeID, const uint32_t (&scriptID)[4],
                                         const LocalSerializedObjectIdentifier& script)
{
    std::map<int64_t, ObjectToWrite>::iterator it = m_Objects.find(pathID);
    if (it == m_Objects.end() || !IsScriptTypeID(typeID))
    {
        ReportError(LogModeError, __LINE__, "Serialized file writer: no object at path ID %lld or type ID %d is not a script type.",
                    static_cast<long long>(pathID), int(typeID));
        return false;
    }
    it->second.typeID = typeID;
    it->second.hasScript = true;
    std::memcpy(it->second.scriptID, scriptID, sizeof(it->second.scriptID));
    it->second.script = script;
    return true;
}

// File IDs start at 1 because 0 means the file itself. Adding A, B and A again answers 1, 2 and 1.
// The IDs are positions in the written externals table, so entries must not be reordered or
// removed.
int SerializedFileWriter::AddExternal(const FileIdentifier& file)
{
    for (size_t i = 0; i < m_Externals.size(); ++i)
        if (SameFile(m_Externals[i], file))
            return int(i + 1);
    m_Externals.push_back(file);
    return int(m_Externals.size());
}

int SerializedFileWriter::AddExternalObject(int instanceID, const FileIdentifier& file, int64_t pathID)
{
    const int fileID = AddExternal(file);
    m_ExternalObjects[instanceID] = ExternalObject{fileID, pathID};
    return fileID;
}

// Called through the write hook, with the writer passed as an untyped pointer. Objects of this
// file win over external ones with the same instance ID. An ID in neither map is stored as the
// null reference, without a report.
SerializedPPtr SerializedFileWriter::RemapReference(const void* writer, int instanceID)
{
    const SerializedFileWriter& self = *static_cast<const SerializedFileWriter*>(writer);
    SerializedPPtr stored;
    stored.m_FileID = 0;
    stored.m_PathID = 0;
    std::unordered_map<int, int64_t>::const_iterator own = self.m_PathIDOfInstance.find(instanceID);
    if (own != self.m_PathIDOfInstance.end())
    {
        stored.m_PathID = own->second;
        return stored;
    }
    std::unordered_map<int, ExternalObject>::const_iterator external = self.m_ExternalObjects.find(instanceID);
    if (external != self.m_ExternalObjects.end())
    {
        stored.m_FileID = external->second.fileID;
        stored.m_PathID = external->second.pathID;
    }
    return stored;
}

bool SerializedFileWriter::CheckWritable() const
{
    const int version = m_Options.version;
    // Before version 9 the metadata lies at the end of the file, a layout WriteToMemory does not
    // produce.
    if (version < 9 || version > kSerializedFileNewestVersion)
    {
        ReportError(LogModeError, __LINE__, "Serialized file writer: version %d cannot be written (9 to 15 can).", version);
        return false;
    }
    for (const std::pair<const int64_t, ObjectToWrite>& entry : m_Objects)
    {
        // These versions store 32-bit path IDs: 2147483648 would come out as -2147483648 and name
        // another object.
        if (version <= 13 && (entry.first < std::numeric_limits<int32_t>::min() || entry.first > std::numeric_limits<int32_t>::max()))
        {
            ReportError(LogModeError, __LINE__, "Serialized file writer: path ID %lld does not fit in version %d.",
                        static_cast<long long>(entry.first), version);
            return false;
        }
        // Before version 11 a script object's script is found through its
        // type tree in its own bytes.
        if (entry.second.hasScript && version <= 10 && !m_Options.typeTrees)
        {
            ReportError(LogModeError, __LINE__, "Serialized file writer: script objects need type trees in version %d.", version);
            return false;
        }
    }
    return true;
}

// The caller's buffer is first touched after the last check, so a false answer leaves its content
// as it was.
bool SerializedFileWriter::WriteToMemory(dynamic_array<uint8_t>& bytes)
{
    if (!CheckWritable())
        return false;
    const int version = m_Options.version;
    const bool swap = m_Options.bigEndian;
    uint32_t transferFlags = kTransferSerializedFile;
    if (swap)
        transferFlags |= kTransferSwapEndianess;

    // Object data first (it decides the entries), with references remapped
    // into this file's terms.
    struct Written
    {
        int64_t pathID;
        const ObjectToWrite* source;
        // Counted from the start of the data section; readers add the data offset from the header.
        uint32_t start;
        uint32_t size;
        int16_t scriptIndex;
    };
    std::vector<Written> written;
    std::vector<LocalSerializedObjectIdentifier> scripts;
    std::map<int32_t, const ObjectToWrite*> types;
    dynamic_array<uint8_t> data(kMemSerialization);
    {
        const SerializedFileWriteRemap remap{&SerializedFileWriter::RemapReference, this};
        // The hook points at a local of this block, so the previous one must be put back before
        // the block ends.
        const SerializedFileWriteRemap* previous = SetSerializedFileWriteRemap(&remap);
        for (const std::pair<const int64_t, ObjectToWrite>& entry : m_Objects)
        {
            // The data section starts at a multiple of 16, so a multiple of 8 here is also one in
            // the file. After a first object of 13 bytes the second starts at 16, and the recorded
            // size stays 13.
            data.resize_initialized(RoundUp(data.size(), 8), 0);
            const size_t start = data.size();
            dynamic_array<uint8_t> image(kMemSerialization);
            MemoryCacheWriter sink(image);
            StreamWriteVisitor transfer(transferFlags);
            transfer.GetCachedWriter().Init(&sink);
            entry.second.object->VirtualTransferWrite(transfer);
            transfer.GetCachedWriter().End();
            data.insert(data.end(), image.begin(), image.end());

            int16_t scriptIndex = -1;
            if (entry.second.hasScript)
            {
                // Objects with the same script share one entry, and the index is the entry's place
                // in the script table written below.
                size_t index = 0;
                while (index < scripts.size() && !(scripts[index].localSerializedFileIndex == entry.second.script.localSerializedFileIndex &&
                                                   scripts[index].localIdentifierInFile == entry.second.script.localIdentifierInFile))
                    ++index;
                if (index == scripts.size())
                    scripts.push_back(entry.second.script);
                scriptIndex = int16_t(index);
            }
            // Before version 13 types are keyed by class ID, so script objects of one class share
            // an entry. The emplace keeps the first object met, the one with the lowest path ID,
            // to describe the type.
            const int32_t typeID = version >= 13 ? entry.second.typeID : entry.second.object->GetClassID();
            types.emplace(typeID, &entry.second);
            written.push_back(Written{entry.first, &entry.second, uint32_t(start), uint32_t(image.size()), scriptIndex});
        }
        SetSerializedFileWriteRemap(previous);
    }
    // Offsets and sizes were narrowed to 32 bits above; stopping here keeps a truncated one from
    // reaching the object table.
    if (data.size() > std::numeric_limits<uint32_t>::max() / 2)
    {
        ReportError(LogModeError, __LINE__, "Serialized file writer: the objects' data is too large.");
        return false;
    }

    dynamic_array<uint8_t> metadata(kMemSerialization);
    MetadataWriter meta{{metadata, swap}};
    meta.AppendString(m_Options.engineVersion);
    meta.Append(m_Options.targetPlatform);
    if (version >= 13)
    {
        meta.Append(uint8_t(m_Options.typeTrees ? 1 : 0));
        meta.Append(int32_t(types.size()));
    }
    else
        meta.Append(int32_t(m_Options.typeTrees ? types.size() : 0));
    for (const std::pair<const int32_t, const ObjectToWrite*>& type : types)
    {
        // The count written for this case is 0, so no entry may follow it.
        if (version < 13 && !m_Options.typeTrees)
            break;
        meta.Append(type.first);
        if (version >= 13)
        {
            if (IsScriptTypeID(type.first))
                meta.AppendHash(type.second->scriptID);
            const uint32_t hash[4] = {0, 0, 0, 0};
            meta.AppendHash(hash);
        }
        if (m_Options.typeTrees)
        {
            TypeTree tree;
            // Uses the same transfer flags as the object data, so that the tree describes the
            // layout those flags produced.
            GenerateTypeTreeForObject(*type.second->object, tree, transferFlags);
            WriteTypeTree(tree, metadata, version, swap);
        }
    }
    if (version <= 13)
        meta.Append(int32_t(0));
    meta.Append(int32_t(written.size()));
    for (const Written& object : written)
    {
        // In version 15 an entry is 25 bytes, so three zero bytes precede the next one. The last
        // entry gets no padding after it.
        meta.AppendPathID(object.pathID, version);
        meta.Append(object.start);
        meta.Append(object.size);
        meta.Append(version >= 13 ? object.source->typeID : int32_t(object.source->object->GetClassID()));
        meta.Append(uint16_t(object.source->object->GetClassID()));
        if (version <= 10)
            meta.Append(uint16_t(0));
        else
            meta.Append(object.scriptIndex);
        if (version >= 15)
            meta.Append(uint8_t(0));
    }
    if (version >= 11)
    {
        meta.Append(int32_t(scripts.size()));
        for (const LocalSerializedObjectIdentifier& script : scripts)
        {
            meta.Append(script.localSerializedFileIndex);
            meta.AppendPathID(script.localIdentifierInFile, version);
        }
    }
    meta.Append(int32_t(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        meta.AppendString("");
        meta.AppendHash(external.guid);
        meta.Append(external.type);
        meta.AppendString(external.pathName);
    }
    meta.AppendString(m_Options.userInformation);

    // With 100 bytes of metadata, the header brings it to 120 and the data starts at 128.
    const size_t dataOffset = RoundUp(kSerializedFileHeaderSize + metadata.size(), 16);
    const size_t fileSize = dataOffset + data.size();
    if (fileSize > std::numeric_limits<uint32_t>::max())
    {
        ReportError(LogModeError, __LINE__, "Serialized file writer: the file is too large.");
        return false;
    }
    bytes.clear();
    // The zero fill supplies the gap before the data and the header bytes after the byte order
    // flag.
    bytes.resize_initialized(fileSize, 0);
    AppendBigEndianU32(bytes.data(), uint32_t(metadata.size()));
    AppendBigEndianU32(bytes.data() + 4, uint32_t(fileSize));
    AppendBigEndianU32(bytes.data() + 8, uint32_t(version));
    AppendBigEndianU32(bytes.data() + 12, uint32_t(dataOffset));
    bytes[16] = swap ? 1 : 0;
    if (!metadata.empty())
        std::memcpy(bytes.data() + kSerializedFileHeaderSize, metadata.data(), metadata.size());
    if (!data.empty())
        std::memcpy(bytes.data() + dataOffset, data.data(), data.size());
    return true;
}

bool SerializedFileWriter::WriteToFile(const char* path)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (!WriteToMemory(bytes))
        return false;
    // The file is replaced whole: a failed write leaves the previous one.
    std::string reason;
    // Cleared so that a value found after a failure does not stem from an earlier call.
    errno = 0;
    if (!WriteBufferToFile(bytes.data(), bytes.size(), path, &reason))
    {
        // The caller may say the system's reason again: the report keeps it.
        const int error = errno;
        ReportError(LogModeError, __LINE__, "Serialized file writer: could not write '%s': %s.", path, reason.c_str());
        errno = error;
        return false;
    }
    return true;
}
