#include "serialize/SerializedFile.h"
#include "serialize/DataFaults.h"
#include "serialize/StoredValueChecks.h"
#include "core/log/LogOutput.h"
#include "core/memory/MemoryManager.h"
#include "scene/ClassRegistry.h"
#include "scene/Object.h"
#include "serialize/CachedStreamReader.h"
#include "serialize/FileCacherRead.h"
#include "serialize/ObjectImage.h"
#include "serialize/ObjectTransfers.h"
#include <algorithm>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>

const char* const kSerializedFileEngineVersion = "5.1.3p2";
const char* const kSerializedFileBuildRevision = "2";

namespace
{
enum
{
    kExternalBlockSize = 1024,
    kMonoBehaviourClassID = 114,
    kBuiltinScriptPathID = 12000,
};

uint32_t BigEndianU32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

// The smallest stored size of one object entry, script reference and external
// reference of a version: a stored count must fit in what is left.
size_t MinObjectEntrySize(int version) { return version >= 15 ? 25 : (version == 14 ? 24 : 20); }
size_t MinScriptReferenceSize(int version) { return version >= 14 ? 12 : 8; }
size_t MinExternalSize(int version) { return version >= 6 ? 22 : (version == 5 ? 21 : 1); }
} // namespace

void ReadMetadataString(std::string& text, const uint8_t*& cursor, const uint8_t* end)
{
    const uint8_t* zero = cursor < end ? static_cast<const uint8_t*>(std::memchr(cursor, 0, size_t(end - cursor))) : nullptr;
    const uint8_t* stop = zero != nullptr ? zero : (cursor < end ? end : cursor);
    text.assign(reinterpret_cast<const char*>(cursor), size_t(stop - cursor));
    // One past the zero byte; a string cut by the end of the block leaves the
    // cursor at the end (nothing can be read past it).
    cursor = zero != nullptr ? zero + 1 : stop;
}

// The metadata block in the file's byte order: every read checks that the
// field lies inside the block.
template<bool kSwap>
class SerializedMetadataParser
{
public:
    SerializedMetadataParser(SerializedFileReader& reader, int version, const uint8_t* metadata, uint32_t size)
        : m_File(reader), m_Version(version), m_Begin(metadata), m_Cursor(metadata), m_End(metadata + size) {}

    bool Parse(uint32_t dataOffset, uint32_t objectBound);

private:
    size_t Left() const { return size_t(m_End - m_Cursor); }

    // Records why the file is refused (the first reason stands) and answers false.
    bool Fail(const std::string& reason)
    {
        if (m_File.m_Refusal.empty())
            m_File.m_Refusal = reason;
        return false;
    }
    bool Cut() { return Fail(std::string("the metadata ends inside the ") + m_Part); }

    template<class T>
    bool Read(T& value)
    {
        if (Left() < sizeof(T))
            return Cut();
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if constexpr (kSwap)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadHash(uint32_t (&words)[4])
    {
        for (uint32_t& word : words)
            if (!Read(word))
                return false;
        return true;
    }
    // Aligns to 4 counted from the start of the metadata block.
    bool Align4()
    {
        const size_t padding = (4 - size_t(m_Cursor - m_Begin) % 4) % 4;
        if (Left() < padding)
            return Cut();
        m_Cursor += padding;
        return true;
    }
    // A stored count: not negative, and count entries of at least entrySize
    // bytes fit in what is left.
    bool ReadCount(int32_t& count, size_t entrySize)
    {
        if (!Read(count))
            return false;
        if (count < 0)
            return Fail(std::string("the ") + m_Part + " gives a negative count (" + std::to_string(count) + ")");
        if (size_t(count) > Left() / entrySize)
            return Fail(std::string("the ") + m_Part + " gives a count of " + std::to_string(count) + ", more than the " +
                        std::to_string(Left()) + " metadata bytes left can hold");
        return true;
    }
    bool ReadPathID(int64_t& pathID)
    {
        if (m_Version >= 14)
            return Align4() && Read(pathID);
        int32_t narrow = 0;
        if (!Read(narrow))
            return false;
        pathID = narrow;
        return true;
    }
    void ReadString(std::string& text) { ReadMetadataString(text, m_Cursor, m_End); }

    bool ReadTypeTable();
    bool ReadSerializedTypeEntry(SerializedType& type, bool hasTypeTree, int32_t typeID);
    bool ReadObjects(uint32_t dataOffset, uint32_t objectBound);
    bool CheckEngineVersion();

    SerializedFileReader& m_File;
    int m_Version;
    const uint8_t* m_Begin;
    // The part of the metadata being read, for the refusal's reason.
    const char* m_Part = "target platform";
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
};

template<bool kSwap>
bool SerializedMetadataParser<kSwap>::Parse(uint32_t dataOffset, uint32_t objectBound)
{
    if (m_Version >= 7)
        ReadString(m_File.m_EngineVersion);
    if (m_Version >= 8)
    {
        if (!Read(m_File.m_TargetPlatform))
            return false;
        if (m_File.m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            ReportError(LogModeError, 886,
                        "The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
                        "Please make sure to build AssetBundles using the build target platform that it is used by.\n"
                        "File's Build target is: %d\n",
                        int(m_File.m_TargetPlatform));
            return Fail("it was made for another build target (" + std::to_string(m_File.m_TargetPlatform) + ", this one is " +
                        std::to_string(int(kSerializedFileTargetPlatform)) + ")");
        }
    }
    m_Part = "type table";
    if (!ReadTypeTable())
        return false;
    if (m_Version >= 7 && m_Version <= 13)
    {
        int32_t skipped = 0;
        if (!Read(skipped))
            return false;
    }
    m_Part = "object table";
    if (!ReadObjects(dataOffset, objectBound))
        return false;
    if (!CheckEngineVersion())
        return false;

    m_Part = "script reference table";
    if (m_Version >= 11)
    {
        int32_t count = 0;
        if (!ReadCount(count, MinScriptReferenceSize(m_Version)))
            return false;
        m_File.m_ScriptReferences.resize(size_t(count));
        for (LocalSerializedObjectIdentifier& script : m_File.m_ScriptReferences)
            if (!Read(script.localSerializedFileIndex) || !ReadPathID(script.localIdentifierInFile))
                return false;
    }

    m_Part = "external reference table";
    int32_t externalCount = 0;
    if (!ReadCount(externalCount, MinExternalSize(m_Version)))
        return false;
    for (int32_t i = 0; i < externalCount; ++i)
    {
        FileIdentifier identifier;
        if (m_Version >= 6)
        {
            std::string skipped;
            ReadString(skipped);
        }
        if (m_Version >= 5 && (!ReadHash(identifier.guid) || !Read(identifier.type)))
            return false;
        ReadString(identifier.pathName);
        m_File.AddExternalRef(identifier);
    }
    if (m_Version >= 5)
        ReadString(m_File.m_UserInformation);
    return true;
}

template<bool kSwap>
bool SerializedMetadataParser<kSwap>::ReadTypeTable()
{
    if (m_Version >= 13)
    {
        int32_t count = 0;
        if (!Read(m_File.m_HasTypeTrees))
            return false;
        // Type ID and old type hash at least.
        if (!ReadCount(count, 20))
            return false;
        for (int32_t i = 0; i < count; ++i)
        {
            int32_t typeID = 0;
            if (!Read(typeID))
                return false;
            if (!ReadSerializedTypeEntry(m_File.GetOrCreateType(typeID), m_File.m_HasTypeTrees != 0, typeID))
                return false;
        }
        return true;
    }

    int32_t count = 0;
    if (!ReadCount(count, 4))
        return false;
    m_File.m_HasTypeTrees = count > 0 ? 1 : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t classID = 0;
        if (!Read(classID))
            return false;
        std::unique_ptr<TypeTree> tree(new TypeTree());
        std::string reason;
        if (!ReadTypeTree(*tree, m_Cursor, m_End, m_Version, kSwap, &reason))
            return Fail("the type tree of type " + std::to_string(classID) + " is damaged: " + reason);
        m_File.GetOrCreateType(classID).typeTree = std::move(tree);
    }
    return true;
}

template<bool kSwap>
bool SerializedMetadataParser<kSwap>::ReadSerializedTypeEntry(SerializedType& type, bool hasTypeTree, int32_t typeID)
{
    if (IsScriptTypeID(typeID) && !ReadHash(type.scriptID))
        return false;
    if (!ReadHash(type.oldTypeHash))
        return false;
    if (!hasTypeTree)
        return true;
    std::unique_ptr<TypeTree> tree(new TypeTree());
    std::string reason;
    if (!ReadTypeTree(*tree, m_Cursor, m_End, m_Version, kSwap, &reason))
        return Fail("the type tree of type " + std::to_string(typeID) + " is damaged: " + reason);
    type.typeTree = std::move(tree);
    type.compareState = -1;
    return true;
}

template<bool kSwap>
bool SerializedMetadataParser<kSwap>::ReadObjects(uint32_t dataOffset, uint32_t objectBound)
{
    int32_t count = 0;
    if (!ReadCount(count, MinObjectEntrySize(m_Version)))
        return false;
    m_File.m_Objects.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        SerializedObjectEntry entry;
        uint32_t byteStart = 0;
        uint16_t classID = 0;
        if (!ReadPathID(entry.pathID) || !Read(byteStart) || !Read(entry.byteSize) || !Read(entry.typeID) || !Read(classID))
            return false;
        entry.classID = int16_t(classID);
        if (m_Version <= 10)
        {
            uint16_t ignored = 0;
            if (!Read(ignored))
                return false;
            entry.scriptTypeIndex = -1;
        }
        else if (!Read(entry.scriptTypeIndex))
            return false;
        if (m_Version >= 15 && !Read(entry.stripped))
            return false;

        // D + S + N must neither wrap in 32 bits nor pass the bound.
        const uint64_t start = uint64_t(dataOffset) + byteStart;
        const uint64_t end = start + entry.byteSize;
        if (end > std::numeric_limits<uint32_t>::max() || end > objectBound)
            return Fail("the bytes of object " + std::to_string(entry.pathID) + " (" + std::to_string(start) + " to " +
                        std::to_string(end) + ") pass the end of the objects' bytes (" + std::to_string(objectBound) + ")");
        // Objects are found by binary search on the path ID: a table out of
        // order (or with a path ID twice) would hide objects without a word.
        if (!m_File.m_Objects.empty() && entry.pathID <= m_File.m_Objects.back().pathID)
            return Fail(entry.pathID == m_File.m_Objects.back().pathID
                            ? "path ID " + std::to_string(entry.pathID) + " is in the object table twice"
                            : "the object table is out of order: path ID " + std::to_string(entry.pathID) + " follows " +
                                  std::to_string(m_File.m_Objects.back().pathID));
        entry.byteStart = uint32_t(start);
        m_File.m_Objects.push_back(entry);
    }
    m_File.NoteWhetherObjectsAreDense();
    return true;
}

template<bool kSwap>
bool SerializedMetadataParser<kSwap>::CheckEngineVersion()
{
    if (m_File.m_Objects.empty() || m_File.m_HasTypeTrees != 0 || (m_File.m_Flags & kTransferBuiltinResources) != 0)
        return true;
    const std::string& stamp = m_File.m_EngineVersion;
    const size_t lineFeed = stamp.find('\n');
    const bool matches = lineFeed != std::string::npos ? stamp.compare(lineFeed + 1, std::string::npos, kSerializedFileBuildRevision) == 0
                                                       : stamp == kSerializedFileEngineVersion;
    if (matches)
        return true;
    ReportError(LogModeError, 1028, "Invalid serialized file version. File: \"%s\". Expected version: 5.1.3p2. Actual version: %s.",
                m_File.m_Path.c_str(), stamp.c_str());
    return Fail("it has no type trees and was written by another engine version");
}

bool ReadSerializedMetadataNative(SerializedFileReader& reader, int version, uint32_t dataOffset, const uint8_t* metadata,
                                  uint32_t size, uint32_t objectBound)
{
    return SerializedMetadataParser<false>(reader, version, metadata, size).Parse(dataOffset, objectBound);
}

bool ReadSerializedMetadataSwapped(SerializedFileReader& reader, int version, uint32_t dataOffset, const uint8_t* metadata,
                                   uint32_t size, uint32_t objectBound)
{
    return SerializedMetadataParser<true>(reader, version, metadata, size).Parse(dataOffset, objectBound);
}

void* SerializedFileReader::operator new(size_t size)
{
    return QUARN_MALLOC(kMemSerialization, size);
}

void SerializedFileReader::operator delete(void* pointer)
{
    QUARN_FREE(kMemSerialization, pointer);
}

SerializedFileReader::SerializedFileReader() : m_WholeFile(kMemFile), m_ObjectLabel(kMemBaseObject) {}

SerializedFileReader::~SerializedFileReader()
{
    ReleaseWholeFile();
    m_Source = nullptr;
    m_FileSource.reset();
    m_Types.clear();
    m_Objects.clear();
    m_ScriptReferences.clear();
    m_ExternalBlocks.clear();
    for (ResourceImage*& image : m_ResourceImages.images)
    {
        delete image;
        image = nullptr;
    }
}

void SerializedFileReader::Release()
{
    if (m_RefCount.fetch_sub(1) == 1)
        delete this;
}

int SerializedFileReader::InitializeRead(const char* path, const ResourceImageGroup& group, size_t cacheBlockSize, uint32_t flags,
                                         uint32_t baseOffset, int64_t length)
{
    m_Path = path != nullptr ? path : "";
    m_Refusal.clear();
    m_BaseOffset = baseOffset;
    m_Flags = flags | kTransferReadFromFile;
    m_ResourceImages = group;
    ReleaseWholeFile();
    m_FileSource.reset(new FileCacherRead(m_Path.c_str(), cacheBlockSize));
    m_Source = m_FileSource.get();
    // The stream never reaches past what the source holds.
    const uint64_t available = m_Source->GetFileLength();
    const uint64_t requested = length < 0 ? available : std::min<uint64_t>(uint64_t(length), available);
    m_StreamLength = uint32_t(std::min<uint64_t>(requested, std::numeric_limits<uint32_t>::max()));
    return ReadSerializedFileHeader(m_StreamLength);
}

bool SerializedFileReader::HoldWholeFile()
{
    return StartHoldingWholeFile() && FinishHoldingWholeFile();
}

bool SerializedFileReader::StartHoldingWholeFile()
{
    if (m_WholeFileSource != nullptr || (m_FileSource != nullptr && m_FileSource->IsBackgroundReadStarted()))
        return true;
    if (m_FileSource == nullptr || m_BaseOffset != 0 || m_StreamLength == 0 || m_StreamLength > kMaxWholeFileBytes)
        return false;
    if (!m_WholeFile.resize_uninitialized(m_StreamLength) ||
        !m_FileSource->StartBackgroundRead(m_WholeFile.data(), 0, m_StreamLength))
    {
        m_WholeFile.clear_dealloc();
        return false;
    }
    return true;
}

bool SerializedFileReader::FinishHoldingWholeFile()
{
    if (m_WholeFileSource != nullptr)
        return true;
    if (m_FileSource == nullptr || !m_FileSource->IsBackgroundReadStarted())
        return false;
    if (!m_FileSource->FinishBackgroundRead())
    {
        m_WholeFile.clear_dealloc();
        return false;
    }
    m_WholeFileSource.reset(new SingleBlockCacheReader(m_WholeFile.data(), m_WholeFile.size(), m_FileSource->GetPathName(),
                                                      m_FileSource->ReadsAFile()));
    m_Source = m_WholeFileSource.get();
    return true;
}

void SerializedFileReader::ReleaseWholeFile()
{
    // A read still running writes into the buffer: it ends before the buffer goes.
    if (m_FileSource != nullptr && m_FileSource->IsBackgroundReadStarted())
    {
        m_FileSource->FinishBackgroundRead();
        m_WholeFile.clear_dealloc();
    }
    if (m_WholeFileSource == nullptr)
        return;
    m_Source = m_FileSource.get();
    m_WholeFileSource.reset();
    m_WholeFile.clear_dealloc();
}

int SerializedFileReader::Refuse(const std::string& reason)
{
    if (m_Refusal.empty())
        m_Refusal = reason;
    return kSerializedFileLoadError;
}

int SerializedFileReader::ReadSerializedFileHeader(int64_t length)
{
    const uint64_t base = m_BaseOffset;
    const uint64_t streamLength = uint64_t(std::max<int64_t>(length, 0));
    if (streamLength < kSerializedFileHeaderSize || base + kSerializedFileHeaderSize > streamLength)
        return Refuse(base == 0 ? "it is shorter than a serialized file header (" + std::to_string(streamLength) + " bytes, the header has 20)"
                                : "the base offset " + std::to_string(base) + " leaves no room for a serialized file header in its " +
                                      std::to_string(streamLength) + " bytes");

    uint8_t header[kSerializedFileHeaderSize];
    m_Source->DirectRead(header, size_t(base), sizeof(header));
    const uint32_t metadataSize = BigEndianU32(header);
    const uint32_t fileSize = BigEndianU32(header + 4);
    const uint32_t version = BigEndianU32(header + 8);
    uint32_t dataOffset = BigEndianU32(header + 12);
    m_MetadataSize = metadataSize;
    m_FileSize = fileSize;

    if (metadataSize == 0xFFFFFFFFu)
        return Refuse("its header gives no metadata size (0xFFFFFFFF)");
    if (version == 1)
        return Refuse("its format version 1 is not read");
    if (version > kSerializedFileNewestVersion)
    {
        m_Refusal = "its format version " + std::to_string(version) + " is newer than this reader knows (at most " +
                    std::to_string(int(kSerializedFileNewestVersion)) + ")";
        return kSerializedFileLoadVersionTooNew;
    }
    m_Version = int(version);
    const std::string sizes = "its header gives a file size of " + std::to_string(fileSize) + " bytes";

    uint64_t metadataStart = 0;
    uint32_t metadataLength = 0;
    uint32_t objectBound = 0;
    if (version >= 9)
    {
        // The metadata lies between the header and the end of the file.
        if (base + fileSize > streamLength)
            return Refuse(sizes + ", more than the " + std::to_string(streamLength - base) + " there are");
        if (dataOffset > fileSize)
            return Refuse(sizes + " and a data offset of " + std::to_string(dataOffset) + ", past its end");
        if (uint64_t(kSerializedFileHeaderSize) + metadataSize > fileSize)
            return Refuse(sizes + " and a metadata size of " + std::to_string(metadataSize) + ": the metadata passes its end");
        m_DataOffset = dataOffset;
        m_Endianess = header[16];
        metadataStart = base + kSerializedFileHeaderSize;
        metadataLength = metadataSize;
        objectBound = fileSize;
    }
    else
    {
        if (metadataSize == 0)
            return Refuse("its header gives a metadata size of 0");
        if (base + fileSize > streamLength)
            return Refuse(sizes + ", more than the " + std::to_string(streamLength - base) + " there are");
        if (metadataSize > fileSize)
            return Refuse(sizes + " and a metadata size of " + std::to_string(metadataSize) + ", larger than the file");
        uint8_t endianess = 0;
        m_Source->DirectRead(&endianess, size_t(base + fileSize - metadataSize), 1);
        m_Endianess = endianess;
        metadataStart = base + fileSize - metadataSize + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        objectBound = fileSize - metadataSize;
    }
    if (m_Endianess > 1)
        return Refuse("its byte order mark is " + std::to_string(int(m_Endianess)) + " (0 or 1 are the orders)");

    dynamic_array<uint8_t> metadata(kMemSerialization);
    metadata.resize_uninitialized(metadataLength);
    if (metadataLength != 0)
        m_Source->DirectRead(metadata.data(), size_t(metadataStart), metadataLength);
    if (m_HoldWholeFileWhenOpened)
        StartHoldingWholeFile();
    const bool read = m_Endianess == 0
                          ? ReadSerializedMetadataNative(*this, m_Version, dataOffset, metadata.data(), metadataLength, objectBound)
                          : ReadSerializedMetadataSwapped(*this, m_Version, dataOffset, metadata.data(), metadataLength, objectBound);
    if (!read)
        return Refuse("its metadata is damaged");
    // The objects' bytes follow the header and the metadata: a data offset
    // inside them would read the metadata's bytes as objects.
    if (version >= 9 && !m_Objects.empty() && uint64_t(dataOffset) < uint64_t(kSerializedFileHeaderSize) + metadataSize)
        return Refuse(sizes + " and a data offset of " + std::to_string(dataOffset) + ", inside its header and metadata (" +
                      std::to_string(uint64_t(kSerializedFileHeaderSize) + metadataSize) + " bytes)");
    if (m_Version <= 10 && !ExtractScriptReferences())
        return Refuse("the script of a script object cannot be found in its stored layout");
    if (!CheckScriptReferenceFiles())
        return Refuse("a script reference names a file that is not among its externals");
    PatchLegacyClassIDs();
    return kSerializedFileLoadSuccess;
}

bool SerializedFileReader::CheckScriptReferenceFiles() const
{
    for (const LocalSerializedObjectIdentifier& script : m_ScriptReferences)
        if (script.localSerializedFileIndex < 0 || size_t(script.localSerializedFileIndex) > m_ExternalCount)
            return false;
    return true;
}

bool SerializedFileReader::ExtractScriptReferences()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        if (entry.classID != kMonoBehaviourClassID)
            continue;
        const SerializedType* type = FindType(entry.typeID);
        if (type == nullptr || type->typeTree == nullptr)
        {
            ReportError(LogModeError, 1321, "Script extraction failure");
            return false;
        }
        int64_t offset = 0;
        bool found = false;
        for (TypeTreeCursor child = TypeTreeCursor(*type->typeTree).FirstChild(); child.IsValid(); child = child.Next())
        {
            if (child.ByteSize() == -1)
                break;
            if (std::strcmp(child.Name(), "m_Script") == 0)
            {
                // The reference must lie inside the object's bytes.
                if (offset < 0 || uint64_t(offset) + 8 > entry.byteSize)
                    break;
                uint8_t bytes[8];
                m_Source->DirectRead(bytes, size_t(uint64_t(m_BaseOffset) + entry.byteStart + uint64_t(offset)), sizeof(bytes));
                int32_t fileID = 0;
                int32_t pathID = 0;
                std::memcpy(&fileID, bytes, 4);
                std::memcpy(&pathID, bytes + 4, 4);
                if (m_Endianess != 0)
                {
                    SwapEndianBytes(fileID);
                    SwapEndianBytes(pathID);
                }
                size_t index = 0;
                while (index < m_ScriptReferences.size() && !(m_ScriptReferences[index].localSerializedFileIndex == fileID &&
                                                              m_ScriptReferences[index].localIdentifierInFile == pathID))
                    ++index;
                if (index > size_t(std::numeric_limits<int16_t>::max()))
                    break;
                if (index == m_ScriptReferences.size())
                    m_ScriptReferences.push_back(LocalSerializedObjectIdentifier{fileID, pathID});
                entry.scriptTypeIndex = int16_t(index);
                found = true;
                break;
            }
            offset += child.ByteSize();
            if ((child.MetaFlags() & kMetaAlignBytes) != 0)
                offset = (offset + 3) & ~int64_t(3);
        }
        if (!found)
        {
            ReportError(LogModeError, 1329, "Script extraction failure");
            return false;
        }
    }
    return true;
}

const LocalSerializedObjectIdentifier* SerializedFileReader::ScriptReferenceOf(const SerializedObjectEntry& entry) const
{
    if (entry.scriptTypeIndex < 0 || size_t(entry.scriptTypeIndex) >= m_ScriptReferences.size())
        return nullptr;
    return &m_ScriptReferences[size_t(entry.scriptTypeIndex)];
}

void SerializedFileReader::PatchLegacyClassIDs()
{
    for (SerializedObjectEntry& entry : m_Objects)
    {
        switch (entry.classID)
        {
        case kMonoBehaviourClassID:
        {
            const LocalSerializedObjectIdentifier* script = ScriptReferenceOf(entry);
            if (script == nullptr || script->localSerializedFileIndex <= 0 || size_t(script->localSerializedFileIndex) > m_ExternalCount)
                break;
            const FileIdentifier& external = GetExternalRef(size_t(script->localSerializedFileIndex - 1));
            const bool builtinGuid = external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0;
            if (script->localIdentifierInFile == kBuiltinScriptPathID &&
                (builtinGuid || external.pathName == "library/quarn default resources"))
            {
                entry.classID = 218;
                entry.scriptTypeIndex = -1;
            }
            break;
        }
        case 241: entry.classID = 240; break;
        case 243: entry.classID = 273; break;
        case 245: entry.classID = 272; break;
        case 1012: entry.classID = 1011; break;
        default: break;
        }
    }
}

void SerializedFileReader::NoteWhetherObjectsAreDense()
{
    m_ObjectsAreDense = false;
    for (size_t i = 1; i < m_Objects.size(); ++i)
        if (m_Objects[i - 1].pathID == INT64_MAX || m_Objects[i].pathID != m_Objects[i - 1].pathID + 1)
            return;
    m_ObjectsAreDense = !m_Objects.empty();
}

const SerializedObjectEntry* SerializedFileReader::FindEntry(int64_t pathID) const
{
    // A table of consecutive path IDs (what the writer makes) holds each path
    // ID at its offset from the first: the search below would find the same.
    if (m_ObjectsAreDense)
    {
        const uint64_t index = uint64_t(pathID) - uint64_t(m_Objects.front().pathID);
        return index < m_Objects.size() ? &m_Objects[size_t(index)] : nullptr;
    }
    std::vector<SerializedObjectEntry>::const_iterator it =
        std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                         [](const SerializedObjectEntry& entry, int64_t id) { return entry.pathID < id; });
    return it != m_Objects.end() && it->pathID == pathID ? &*it : nullptr;
}

int SerializedFileReader::GetClassIDOfObject(int64_t pathID) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    return entry != nullptr ? entry->classID : -1;
}

void SerializedFileReader::GetProducibleObjects(std::vector<int64_t>& pathIDs) const
{
    pathIDs.reserve(pathIDs.size() + m_Objects.size());
    // A file holds objects of few classes: the answers of the registry are
    // kept in a small table by class ID (slot = low bits) while the loop runs.
    struct Known
    {
        int classID;
        bool producible;
    };
    Known known[16];
    for (Known& slot : known)
        slot = Known{INT_MIN, false};
    for (const SerializedObjectEntry& entry : m_Objects)
    {
        Known& slot = known[uint32_t(entry.classID) & 15u];
        if (slot.classID != entry.classID)
        {
            const ClassRecord* record = LookupClassInfo(entry.classID);
            slot = Known{entry.classID, record != nullptr && record->factory != nullptr};
        }
        if (slot.producible)
            pathIDs.push_back(entry.pathID);
    }
}

bool SerializedFileReader::GetProduceData(int64_t pathID, int& classID, LocalSerializedObjectIdentifier& script,
                                          MemLabelIdentifier& label) const
{
    const SerializedObjectEntry* entry = FindEntry(pathID);
    if (entry == nullptr)
        return false;
    classID = entry->classID;
    const LocalSerializedObjectIdentifier* reference = ScriptReferenceOf(*entry);
    script = reference != nullptr ? *reference : LocalSerializedObjectIdentifier{-1, 0};
    label = m_ObjectLabel;
    return true;
}

SerializedType& SerializedFileReader::GetOrCreateType(int32_t typeID)
{
    return m_Types[typeID];
}

const SerializedType* SerializedFileReader::FindType(int32_t typeID) const
{
    std::map<int32_t, SerializedType>::const_iterator it = m_Types.find(typeID);
    return it != m_Types.end() ? &it->second : nullptr;
}

void SerializedFileReader::AddExternalRef(const FileIdentifier& identifier)
{
    if (m_ExternalCount % kExternalBlockSize == 0)
    {
        m_ExternalBlocks.emplace_back();
        m_ExternalBlocks.back().reserve(kExternalBlockSize);
    }
    m_ExternalBlocks.back().push_back(identifier);
    ++m_ExternalCount;
}

size_t SerializedFileReader::GetExternalRefCount() const
{
    return m_ExternalCount;
}

const FileIdentifier& SerializedFileReader::GetExternalRef(size_t index) const
{
    static const FileIdentifier kNone;
    if (index >= m_ExternalCount)
        return kNone;
    return m_ExternalBlocks[index / kExternalBlockSize][index % kExternalBlockSize];
}

void ReportSerializedLayoutMismatch(int classID, int expectedSize, int bytesRead)
{
    if (classID == kMonoBehaviourClassID)
        ReportError(LogModeError, 1652,
                    "A script behaviour has a different serialization layout when loading. (Read %d bytes but expected %d bytes)\n"
                    "Did you #ifdef QUARN_EDITOR a section of your serialized properties in any of your scripts?",
                    bytesRead, expectedSize);
    else
        ReportError(LogModeError, 1656, "Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)",
                    ClassNameOfID(classID), bytesRead, expectedSize);
}

namespace
{
// An object of a file whose read does not take exactly its bytes: reported
// as its class reports it, and the file is noted as damaged (the object's
// fields are not what its bytes hold), once a read with reports on.
// Where a read of one object's bytes went wrong, found by walking the stored
// tree over them the way the read did: the number at which the walk could not
// go on (a count or length past the bytes left, a value past the end), or,
// when the walk took the bytes it had, the last counts and lengths it read
// (a read that ends short or long of an object's bytes follows a count or a
// length that is not the stored one). Paths are written as a dump of the
// fields writes them ("a.b.Array[2].c", "a.Array" for a list's count).
class StoredFieldLocator
{
public:
    StoredFieldLocator(const uint8_t* data, size_t size, size_t absoluteStart, bool swap)
        : m_Data(data), m_Size(size), m_Start(absoluteStart), m_Swap(swap) {}

    void Walk(const TypeTreeCursor& root)
    {
        for (TypeTreeCursor child = root.FirstChild(); child.IsValid() && !m_Stopped; child = child.Next())
            Node(child, child.Name());
    }
    bool Stopped() const { return m_Stopped; }
    const std::string& StoppedAt() const { return m_StoppedAt; }
    size_t Walked() const { return m_Position; }
    // "a.Array = 3, b = 12": the last counts and lengths read, oldest first,
    // but for the last ones left out.
    std::string LastSizes(size_t leftOut = 0) const
    {
        std::string text;
        const size_t count = m_SizeCount - std::min(m_SizeCount, leftOut);
        const size_t kept = std::min(m_SizeCount, kKeptSizes);
        for (size_t i = 0; i + leftOut < kept; ++i)
        {
            const size_t index = (count - (kept - leftOut) + i) % kKeptSizes;
            text += (text.empty() ? "" : ", ") + m_Sizes[index];
        }
        return text;
    }
    // Whether the walk stopped at a count or length it kept.
    bool StoppedAtASize() const { return m_StoppedAtSize; }
    // Makes the walk stop at the field whose bytes hold the offset (from the
    // start of the walked bytes); LastSizes then gives the counts and lengths
    // read before it.
    void FindFieldAt(size_t offset)
    {
        m_HasTarget = true;
        m_Target = offset;
    }
    bool FoundField() const { return m_Found; }
    const std::string& FoundPath() const { return m_FoundPath; }

private:
    static constexpr size_t kKeptSizes = 4;

    void Stop(const std::string& path, const std::string& what)
    {
        m_Stopped = true;
        m_StoppedAt = path + what;
    }
    // Whether the next bytes hold the offset looked for: the field is kept
    // and the walk ends.
    bool Holds(size_t bytes, const std::string& path)
    {
        if (!m_HasTarget || m_Found || m_Target < m_Position || m_Target - m_Position >= bytes)
            return false;
        m_Found = true;
        m_FoundPath = path;
        m_Stopped = true;
        return true;
    }
    bool ReadInt(int32_t& value, const std::string& path)
    {
        if (Holds(4, path))
            return false;
        if (m_Size - m_Position < 4)
        {
            Stop(path, "");
            return false;
        }
        uint32_t raw;
        std::memcpy(&raw, m_Data + m_Position, 4);
        if (m_Swap)
            SwapEndianBytes(raw);
        value = int32_t(raw);
        m_Position += 4;
        return true;
    }
    void KeepSize(const std::string& path, int32_t value)
    {
        m_Sizes[m_SizeCount % kKeptSizes] = path + " = " + std::to_string(value);
        ++m_SizeCount;
    }
    void Skip(uint64_t bytes, const std::string& path)
    {
        if (Holds(size_t(std::min<uint64_t>(bytes, m_Size - m_Position)), path))
            return;
        if (bytes > m_Size - m_Position)
        {
            m_Position = m_Size;
            Stop(path, "");
        }
        else
            m_Position += size_t(bytes);
    }
    void Align()
    {
        const size_t absolute = m_Start + m_Position;
        m_Position = std::min(m_Size, m_Position + (4 - absolute % 4) % 4);
    }
    static bool FixedSize(const TypeTreeCursor& node)
    {
        return node.ByteSize() > 0 && (node.MetaFlags() & (kMetaAlignBytes | kMetaAnyChildUsesAlignBytes)) == 0;
    }

    void Node(const TypeTreeCursor& node, const std::string& path)
    {
        if (m_Stopped)
            return;
        if (std::strcmp(node.Type(), "string") == 0 && node.ChildCount() == 1 && node.FirstChild().IsArray())
        {
            int32_t length = 0;
            if (!ReadInt(length, path))
                return;
            KeepSize(path, length);
            if (length < 0 || size_t(length) > m_Size - m_Position)
            {
                Stop(path, " (a length of " + std::to_string(length) + ")");
                m_StoppedAtSize = true;
                return;
            }
            if (Holds(size_t(length), path))
                return;
            m_Position += size_t(length);
            if ((node.FirstChild().MetaFlags() & kMetaAlignBytes) != 0)
                Align();
        }
        else if (node.IsArray())
        {
            const TypeTreeCursor sizeNode = node.FirstChild();
            const TypeTreeCursor element = sizeNode.IsValid() ? sizeNode.Next() : TypeTreeCursor();
            int32_t count = 0;
            if (!element.IsValid() || !ReadInt(count, path))
                return;
            KeepSize(path, count);
            const size_t left = m_Size - m_Position;
            if (count < 0 || size_t(count) > left ||
                (FixedSize(element) && uint64_t(count) * uint64_t(element.ByteSize()) > left))
            {
                Stop(path, " (a count of " + std::to_string(count) + ")");
                m_StoppedAtSize = true;
                return;
            }
            if (FixedSize(element) && element.ChildCount() == 0)
            {
                const size_t bytes = size_t(count) * size_t(element.ByteSize());
                const size_t index =
                    m_HasTarget && m_Target >= m_Position ? (m_Target - m_Position) / size_t(element.ByteSize()) : 0;
                if (!Holds(bytes, path + "[" + std::to_string(index) + "]"))
                    Skip(bytes, path + "[0]");
            }
            else
                for (int32_t i = 0; i < count && !m_Stopped; ++i)
                    Node(element, path + "[" + std::to_string(i) + "]");
        }
        else if (node.ChildCount() == 0)
            Skip(uint64_t(std::max(node.ByteSize(), 0)), path);
        else
            for (TypeTreeCursor child = node.FirstChild(); child.IsValid() && !m_Stopped; child = child.Next())
                Node(child, path + "." + child.Name());
        if (!m_Stopped && (node.MetaFlags() & kMetaAlignBytes) != 0)
            Align();
    }

    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_Start;
    bool m_Swap;
    size_t m_Position = 0;
    bool m_Stopped = false;
    bool m_StoppedAtSize = false;
    std::string m_StoppedAt;
    std::string m_Sizes[kKeptSizes];
    size_t m_SizeCount = 0;
    bool m_HasTarget = false;
    size_t m_Target = 0;
    bool m_Found = false;
    std::string m_FoundPath;
};

// The field of an object's stored layout at which its read went wrong, as a
// phrase ("at field m_Materials.Array (a count of 10113)", "ending after
// m_Scripts.Array = 0, m_AssemblyNames.Array = 0"); empty without a stored
// layout.
// An object's bytes as far as its source holds them (read past the blocks,
// so a read of the object may be in progress). False when none are there.
bool ReadObjectBytes(CacheReaderBase* source, size_t position, size_t size, dynamic_array<uint8_t>& bytes)
{
    if (source == nullptr || position >= source->GetFileLength())
        return false;
    const size_t available = std::min(size, source->GetFileLength() - position);
    if (!bytes.resize_uninitialized(available))
        return false;
    source->DirectRead(bytes.data(), position, available);
    return true;
}

std::string StoredFieldOfReadFault(const SerializedFileReader& reader, const TypeTree* tree, CacheReaderBase* source,
                                   size_t position, size_t size)
{
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (tree == nullptr || tree->Nodes().empty() || !ReadObjectBytes(source, position, size, bytes))
        return std::string();
    StoredFieldLocator locator(bytes.data(), bytes.size(), position, reader.IsBigEndian());
    locator.Walk(TypeTreeCursor(*tree));
    if (locator.Stopped())
    {
        // A count or length shortened makes the read go wrong at a later
        // one: the ones read before are named too.
        const std::string before = locator.LastSizes(locator.StoppedAtASize() ? 1 : 0);
        return "at field " + locator.StoppedAt() + (before.empty() ? "" : ", after " + before);
    }
    const std::string sizes = locator.LastSizes();
    if (sizes.empty())
        return std::string();
    return "with its last counts and lengths read " + sizes;
}

void ReportLayoutMismatchOfFile(SerializedFileReader& reader, int64_t pathID, int classID, size_t expectedSize,
                                size_t bytesRead, const TypeTree* tree, CacheReaderBase* source, size_t position)
{
    ReportSerializedLayoutMismatch(classID, int(expectedSize), int(bytesRead));
    if (!StoredValueReportsAreOn())
        return;
    std::string fault = "has object " + std::to_string(static_cast<long long>(pathID)) + " (" + ClassNameOfID(classID) +
                        ") whose data does not follow its class's layout: read " + std::to_string(bytesRead) + " bytes of " +
                        std::to_string(expectedSize);
    const std::string field = StoredFieldOfReadFault(reader, tree, source, position, expectedSize);
    if (!field.empty())
        fault += ", " + field;
    // The class's report above does not name the file, the object or the
    // field; this line beside it does, whatever fault is noted first.
    const std::string path = ShownPathOfObjectRead(source, pathID);
    ReportError(LogModeError, 0, "The file '%s' %s", path.c_str(), fault.c_str());
    NoteDataFault(path.c_str(), fault.c_str());
}

// An object whose read went past its bytes: the reader has said the file is
// corrupted; this line says which object and field (once for the object),
// and the file's fault is the object's (the reader leaves it to this read).
void ReportObjectReadPastItsData(SerializedFileReader& reader, int64_t pathID, int classID, const TypeTree* tree,
                                 CacheReaderBase* source, size_t position, size_t size)
{
    std::string fault = "has object " + std::to_string(static_cast<long long>(pathID)) + " (" + ClassNameOfID(classID) +
                        ") that reads past its data";
    const std::string path = ShownPathOfObjectRead(source, pathID);
    // Where the object's fields are not named again (its type's layout is
    // known not to fit), the fault is noted without the field.
    if (StoredValueReportsAreOn())
    {
        const std::string field = StoredFieldOfReadFault(reader, tree, source, position, size);
        if (!field.empty())
            fault += ", " + field;
        ReportError(LogModeError, 0, "The file '%s' %s", path.c_str(), fault.c_str());
    }
    if (source != nullptr && source->ReadsAFile())
        NoteDataFault(path.c_str(), fault.c_str());
}

// The cursor of a read of an object of the file: it leaves the file's fault
// for a read out of range to the object's own report.
template<class Transfer>
CachedStreamReader& ObjectCursor(Transfer& transfer, CacheReaderBase* source, size_t position, size_t size)
{
    CachedStreamReader& cursor = transfer.GetCachedReader();
    cursor.Init(source, position, size);
    cursor.LeaveFaultToObjectRead();
    return cursor;
}
} // namespace

bool StoredFieldJustRead(const SerializedFileReader& reader, std::string* path, std::string* sizes)
{
    const SerializedFileReader::ObjectReadPlace& place = reader.GetObjectReadPlace();
    if (place.tree == nullptr || place.tree->Nodes().empty() || place.source == nullptr || place.cursor == nullptr)
        return false;
    const size_t end = place.cursor->GetPosition();
    // The object's bytes, walked up to the field read last, which ends just
    // before the cursor (the counts on the way are checked against all of
    // them, as the read checked them).
    dynamic_array<uint8_t> bytes(kMemSerialization);
    if (end <= place.position || !ReadObjectBytes(place.source, place.position, place.size, bytes) ||
        end - place.position > bytes.size())
        return false;
    StoredFieldLocator locator(bytes.data(), bytes.size(), place.position, reader.IsBigEndian());
    locator.FindFieldAt(end - place.position - 1);
    locator.Walk(TypeTreeCursor(*place.tree));
    if (!locator.FoundField())
        return false;
    *path = locator.FoundPath();
    *sizes = locator.LastSizes();
    return true;
}

Object* ProduceAndReadObject(SerializedFileReader& reader, int64_t pathID)
{
    int classID = 0;
    LocalSerializedObjectIdentifier script;
    MemLabelIdentifier label = 0;
    if (!reader.GetProduceData(pathID, classID, script, label))
        return nullptr;
    Object* object = ProduceObject(classID, 0, label, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    const TypeTree* stored = nullptr;
    bool differs = false;
    // The load that follows names the damaged values it finds; this read
    // ahead of it does not say them twice.
    StoredValueReportsOff quiet;
    ReadSerializedObject(reader, pathID, 0, false, stored, differs, *object);
    return object;
}

void ReadSerializedObject(SerializedFileReader& reader, int64_t pathID, int readMode, bool persistent, const TypeTree*& storedTree,
                          bool& treeDiffers, Object& object)
{
    treeDiffers = false;
    const SerializedObjectEntry* entry = reader.FindEntry(pathID);
    if (entry == nullptr)
        return;
    SerializedType& type = reader.GetOrCreateType(entry->typeID);
    if (reader.HasTypeTrees() && type.compareState == -1 && type.typeTree != nullptr && object.GetClassID() == entry->typeID)
    {
        TypeTree generated;
        GenerateTypeTreeForObject(object, generated, reader.GetFlags() | kTransferCompareTypeTreeOnly);
        type.compareState = TypeTreeEquals(generated, *type.typeTree) ? 0 : 1;
    }
    object.SetPersistentFlag(persistent);

    uint32_t flags = reader.GetFlags() | kTransferSerializedFile;
    if (reader.IsBigEndian())
        flags |= kTransferSwapEndianess;
    if (readMode == 1)
        flags |= kTransferThreadedPointerResolve;
    const size_t position = size_t(reader.GetBaseOffset()) + entry->byteStart;
    const size_t size = entry->byteSize;
    CacheReaderBase* source = reader.GetCacheReader();
    // A reference that cannot be read is reported with the object it is in.
    struct ObjectBeingRead
    {
        SerializedFileReader& reader;
        const int64_t outer;
        const SerializedFileReader::ObjectReadPlace outerPlace;
        ObjectBeingRead(SerializedFileReader& r, int64_t pathID)
            : reader(r), outer(r.GetObjectBeingRead()), outerPlace(r.GetObjectReadPlace())
        {
            r.SetObjectBeingRead(pathID);
        }
        ~ObjectBeingRead()
        {
            reader.SetObjectBeingRead(outer);
            reader.SetObjectReadPlace(outerPlace);
        }
        // The read's cursor over the object's bytes, laid out as the stored
        // layout says (none without one).
        void ReadsWith(const TypeTree* tree, CacheReaderBase* source, size_t position, size_t size,
                       const CachedStreamReader& cursor)
        {
            reader.SetObjectReadPlace({tree, source, position, size, &cursor});
        }
    } objectBeingRead(reader, pathID);
    // Checks the object's class makes of what it read, in the read or once
    // the object is loaded, name this file and object whatever the class.
    RememberStoredPlace(object, source, pathID);

    if (type.typeTree != nullptr && type.compareState != 0)
    {
        SafeReadVisitor transfer;
        transfer.Init(TypeTreeCursor(*type.typeTree), int64_t(position), int64_t(size), flags, object.GetMemoryLabel());
        ObjectCursor(transfer, source, position, size);
        objectBeingRead.ReadsWith(type.typeTree.get(), source, position, size, transfer.GetCachedReader());
        object.ResetToDefaults();
        {
            // Once the type's stored layout is known not to fit its data,
            // what its objects read is not named field by field again.
            std::optional<StoredValueReportsOff> quiet;
            if (type.layoutFaultReported)
                quiet.emplace();
            object.VirtualTransferSafeRead(transfer);
        }
        const bool outOfRange = transfer.GetCachedReader().IsOutOfRange();
        const size_t read = transfer.GetCachedReader().End() - position;
        if (outOfRange)
            ReportObjectReadPastItsData(reader, pathID, entry->classID, type.typeTree.get(), source, position, size);
        if (read > size)
            ReportLayoutMismatchOfFile(reader, pathID, entry->classID, size, read, type.typeTree.get(), source, position);
        // Fields are matched by name: a stored layout that the data does not
        // follow (longer than the object's bytes) may match nothing and so
        // read nothing out of range, and one whose counts were damaged may
        // end before the object's bytes do (the fields after a shortened
        // list read the bytes of the list). The layout is walked on its own;
        // the file is damaged when it passes the object's end or ends short
        // of it.
        if (!outOfRange && read <= size && !type.layoutFaultReported)
        {
            SafeReadVisitor layout;
            layout.Init(TypeTreeCursor(*type.typeTree), int64_t(position), int64_t(size), flags, object.GetMemoryLabel());
            ObjectCursor(layout, source, position, size);
            int64_t walked = 0;
            const bool fits = layout.StoredLayoutFits(&walked);
            const bool countOutOfRange = layout.GetCachedReader().IsOutOfRange();
            layout.GetCachedReader().End();
            if (fits && walked < int64_t(size))
                ReportLayoutMismatchOfFile(reader, pathID, entry->classID, size, size_t(walked), type.typeTree.get(), source,
                                           position);
            if (!fits || countOutOfRange)
            {
                type.layoutFaultReported = true;
                // A count that could not fit has had the reader's line too.
                const std::string fault = "has object " + std::to_string(static_cast<long long>(pathID)) + " (" +
                                          ClassNameOfID(entry->classID) + ") whose data ends before its stored layout";
                const std::string path = ShownPathOfObjectRead(source, pathID);
                ReportError(LogModeError, 0, "The file '%s' %s", path.c_str(), fault.c_str());
                NoteDataFault(path.c_str(), fault.c_str());
            }
        }
        treeDiffers = true;
    }
    else if (reader.IsBigEndian())
    {
        SwappedStreamReadVisitor transfer(flags, object.GetMemoryLabel());
        ObjectCursor(transfer, source, position, size);
        objectBeingRead.ReadsWith(type.typeTree.get(), source, position, size, transfer.GetCachedReader());
        object.VirtualTransferSwappedRead(transfer);
        const bool outOfRange = transfer.GetCachedReader().IsOutOfRange();
        const size_t read = transfer.GetCachedReader().End() - position;
        if (outOfRange)
            ReportObjectReadPastItsData(reader, pathID, entry->classID, type.typeTree.get(), source, position, size);
        if (read != size)
            ReportLayoutMismatchOfFile(reader, pathID, entry->classID, size, read, type.typeTree.get(), source, position);
    }
    else
    {
        StreamReadVisitor transfer(flags, object.GetMemoryLabel());
        ObjectCursor(transfer, source, position, size);
        transfer.GetCachedReader().SetResourceImages(reader.GetResourceImageGroup().images);
        objectBeingRead.ReadsWith(type.typeTree.get(), source, position, size, transfer.GetCachedReader());
        object.VirtualTransferRead(transfer);
        const bool outOfRange = transfer.GetCachedReader().IsOutOfRange();
        const size_t read = transfer.GetCachedReader().End() - position;
        if (outOfRange)
            ReportObjectReadPastItsData(reader, pathID, entry->classID, type.typeTree.get(), source, position, size);
        if (read != size)
            ReportLayoutMismatchOfFile(reader, pathID, entry->classID, size, read, type.typeTree.get(), source, position);
    }

    storedTree = type.typeTree.get();
    if ((reader.GetFlags() & kTransferBuiltinResources) != 0)
        object.SetHideFlags(kHideFlagsMask);
}
