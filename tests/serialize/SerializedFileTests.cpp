#include "SerializedFileTestSupport.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "serialize/DataFaults.h"
#include <cmath>

using namespace serializetest;

namespace serializetest
{
QUARN_IMPLEMENT_OBJECT_TRANSFERS(FieldKinds)
}

namespace
{
bool SameVector(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The stored reference at offset of an object's bytes, in the file's order.
std::pair<int32_t, int64_t> StoredReference(const Bytes& file, size_t at, bool bigEndian)
{
    int32_t fileID = 0;
    int64_t pathID = 0;
    std::memcpy(&fileID, file.data() + at, 4);
    std::memcpy(&pathID, file.data() + at + 4, 8);
    if (bigEndian)
    {
        SwapEndianBytes(fileID);
        SwapEndianBytes(pathID);
    }
    return {fileID, pathID};
}

// One written v15 little-endian file without type trees holding one
// FieldKinds object: the offsets of its metadata fields.
enum
{
    kAtMetadataSize = 0,
    kAtFileSize = 4,
    kAtVersion = 8,
    kAtDataOffset = 12,
    kAtEndianess = 16,
    kAtEngineVersion = 20,
    kAtTargetPlatform = 28,
    kAtObjectCount = 57,
    kAtByteStart = 72,
    kAtByteSize = 76,
    kAtScriptIndex = 86,
    kAtExternalCount = 93,
};
} // namespace

class SerializedFileTest : public SerializedFileTestBase
{
protected:
    Quarn::GameObject* MakeGameObject(const char* name, Quarn::GameObject* parent)
    {
        Quarn::GameObject* gameObject = Produce<Quarn::GameObject>();
        gameObject->SetName(name);
        Transform* transform = Produce<Transform>();
        transform->ResetToDefaults();
        gameObject->AttachComponent(*transform);
        if (parent != nullptr)
            transform->SetParent(parent->GetTransformPtr());
        return gameObject;
    }

    Bytes WriteOneObject(const SerializedFileWriterOptions& options)
    {
        FieldKinds* object = MakeFieldKinds();
        SerializedFileWriter writer(options);
        writer.AddObject(*object, 1);
        Bytes bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        return bytes;
    }
    // A file of count objects at path IDs 1 to count, object i holding i and a
    // text of i % textPeriod letters; with lastLonger, the last one is stored
    // under the transform's class with more data than that class's layout.
    Bytes WriteNumberedObjects(int count, int textPeriod, bool lastLonger)
    {
        SerializedFileWriter writer(PlainV15());
        for (int i = 0; i < count; ++i)
        {
            FieldKinds* object = MakeFieldKinds();
            object->m_Int = i;
            object->m_Text = std::string(size_t(i % textPeriod), char('a' + i % 26));
            if (lastLonger)
            {
                object->m_ClassID = i == count - 1 ? int(Transform::kClassID) : int(kFieldKindsClassID);
                object->m_WriteExtra = i == count - 1;
            }
            writer.AddObject(*object, i + 1);
        }
        Bytes bytes(kMemTempAlloc);
        EXPECT_TRUE(writer.WriteToMemory(bytes));
        return bytes;
    }
    static SerializedFileWriterOptions PlainV15()
    {
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        return options;
    }
};

// Every version 9 to 15, both byte orders, with and without type trees: a
// small hierarchy and an object of many field kinds come back field by field,
// through the streamed (or swapped) read, with references stored in the
// file's terms.
TEST_F(SerializedFileTest, WrittenFilesReadBackInEveryVersionAndByteOrder)
{
    Quarn::GameObject* root = MakeGameObject("Root", nullptr);
    Quarn::GameObject* child = MakeGameObject("Child", root);
    root->SetLayer(5);
    Transform& childTransform = *child->GetTransformPtr();
    childTransform.SetLocalPosition(Vector3f(1.5f, -2.0f, 3.25f));
    childTransform.SetLocalScale(Vector3f(2.0f, 0.5f, 1.0f));
    FieldKinds* kinds = MakeFieldKinds();
    FieldKinds* elsewhere = MakeFieldKinds();
    FieldKinds* stray = MakeFieldKinds();
    kinds->m_Own = PPtr<Object>(root);
    kinds->m_External = PPtr<Object>(elsewhere);
    kinds->m_Stray = PPtr<Object>(stray);
    FileIdentifier shared;
    shared.pathName = "sharedassets0.assets";
    shared.guid[0] = 1, shared.guid[1] = 2, shared.guid[2] = 3, shared.guid[3] = 4;
    shared.type = 2;

    for (int version = 9; version <= 15; ++version)
        for (bool bigEndian : {false, true})
            for (bool typeTrees : {false, true})
            {
                SCOPED_TRACE(::testing::Message() << "version " << version << " big-endian " << bigEndian << " type trees " << typeTrees);
                SerializedFileWriterOptions options;
                options.version = version;
                options.bigEndian = bigEndian;
                options.typeTrees = typeTrees;
                options.userInformation = "made by a test";
                SerializedFileWriter writer(options);
                // Added out of order: written sorted by path ID.
                ASSERT_TRUE(writer.AddObject(*root, 5));
                ASSERT_TRUE(writer.AddObject(*kinds, 1));
                ASSERT_TRUE(writer.AddObject(*child, 7));
                ASSERT_TRUE(writer.AddObject(*root->GetTransformPtr(), 2));
                ASSERT_TRUE(writer.AddObject(childTransform, 3));
                EXPECT_EQ(writer.AddExternalObject(elsewhere->GetInstanceID(), shared, 77), 1);
                Bytes file(kMemTempAlloc);
                ASSERT_TRUE(writer.WriteToMemory(file));

                ReaderPtr reader = Open(file);
                ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
                EXPECT_EQ(reader->GetVersion(), version);
                EXPECT_EQ(reader->IsBigEndian(), bigEndian);
                EXPECT_EQ(reader->HasTypeTrees(), typeTrees);
                EXPECT_EQ(reader->GetTargetPlatform(), 9);
                EXPECT_EQ(reader->GetEngineVersion(), "5.1.3p2");
                EXPECT_EQ(reader->GetUserInformation(), "made by a test");
                ASSERT_EQ(reader->GetExternalRefCount(), 1u);
                EXPECT_EQ(reader->GetExternalRef(0).pathName, "sharedassets0.assets");
                EXPECT_EQ(reader->GetExternalRef(0).guid[2], 3u);
                EXPECT_EQ(reader->GetExternalRef(0).type, 2);

                const uint32_t dataOffset = ReadBigU32(file, kAtDataOffset);
                EXPECT_EQ(dataOffset % 16, 0u);
                std::vector<int64_t> order;
                for (const SerializedObjectEntry& entry : reader->GetObjects())
                {
                    order.push_back(entry.pathID);
                    EXPECT_EQ((entry.byteStart - dataOffset) % 8, 0u);
                }
                EXPECT_EQ(order, (std::vector<int64_t>{1, 2, 3, 5, 7}));
                EXPECT_EQ(reader->GetClassIDOfObject(5), Quarn::GameObject::kClassID);
                EXPECT_EQ(reader->GetClassIDOfObject(3), Transform::kClassID);
                EXPECT_EQ(reader->GetClassIDOfObject(1), kFieldKindsClassID);
                std::vector<int64_t> producible;
                reader->GetProducibleObjects(producible);
                EXPECT_EQ(producible, (std::vector<int64_t>{2, 3, 5, 7}));

                // References: own object (0, path), external (1, path), anything else null.
                const SerializedObjectEntry& kindsEntry = *reader->FindEntry(1);
                EXPECT_EQ(StoredReference(file, kindsEntry.byteStart, bigEndian), (std::pair<int32_t, int64_t>{0, 5}));
                EXPECT_EQ(StoredReference(file, kindsEntry.byteStart + 12, bigEndian), (std::pair<int32_t, int64_t>{1, 77}));
                EXPECT_EQ(StoredReference(file, kindsEntry.byteStart + 24, bigEndian), (std::pair<int32_t, int64_t>{0, 0}));

                // Every object into a produced object.
                std::map<int64_t, Object*> read;
                for (int64_t pathID : order)
                {
                    int classID = 0;
                    LocalSerializedObjectIdentifier script;
                    MemLabelIdentifier label = 0;
                    ASSERT_TRUE(reader->GetProduceData(pathID, classID, script, label));
                    EXPECT_EQ(script.localSerializedFileIndex, -1);
                    Object* object = classID == kFieldKindsClassID ? MakeFieldKinds() : ProduceObject(classID, 0, label, kCreateObjectDefault);
                    ASSERT_NE(object, nullptr);
                    if (classID != kFieldKindsClassID)
                        Track(object);
                    const TypeTree* stored = nullptr;
                    bool differs = true;
                    ReadSerializedObject(*reader, pathID, 0, true, stored, differs, *object);
                    EXPECT_FALSE(differs);
                    EXPECT_EQ(stored != nullptr, typeTrees);
                    EXPECT_TRUE(object->IsPersistent());
                    read[pathID] = object;
                }
                // Read one by one outside the persistent manager, the
                // hierarchy links resolve to nothing and are dropped with
                // their reports (a file's list of components it cannot
                // hold is named as the file's damage too); nothing else is
                // reported.
                for (const scenetest::LogEntry& entry : scenetest::TakeLog())
                    EXPECT_TRUE(entry.message == "Failed to load component (Transform)! Removing it!" ||
                                entry.message == "CheckConsistency: Transform child can't be loaded" ||
                                entry.message == "Further damaged values are not listed" ||
                                entry.message.find(", field m_Component, links its object cannot hold (Failed to load "
                                                   "component (Transform)! Removing it!)") != std::string::npos)
                        << entry.message;
                EXPECT_STREQ(read[5]->GetName(), "Root");
                EXPECT_EQ(static_cast<Quarn::GameObject*>(read[5])->GetLayer(), 5u);
                EXPECT_STREQ(read[7]->GetName(), "Child");
                const Transform* readTransform = static_cast<Transform*>(read[3]);
                EXPECT_TRUE(SameVector(readTransform->GetLocalPosition(), Vector3f(1.5f, -2.0f, 3.25f)));
                EXPECT_TRUE(SameVector(readTransform->GetLocalScale(), Vector3f(2.0f, 0.5f, 1.0f)));
                EXPECT_TRUE(static_cast<FieldKinds*>(read[1])->SameFields(*kinds));
                for (std::pair<const int64_t, Object*>& entry : read)
                    if (entry.second->GetClassID() != kFieldKindsClassID)
                    {
                        Destroy(entry.second);
                    }
            }
}

// The header and metadata rules, each broken in a written file: the open
// result and the message it reports.
TEST_F(SerializedFileTest, ObjectLookupsFindExactlyTheStoredPathIDs)
{
    // Consecutive path IDs (looked up by offset) and gapped ones (searched)
    // answer alike: every stored ID is found as itself, nothing else is.
    const std::vector<std::vector<int64_t>> tables = {{1}, {3, 4, 5, 6}, {1, 2, 3, 5, 7}, {-3, -2, -1}, {-2, -1, 1}, {4, 6}};
    for (const std::vector<int64_t>& table : tables)
    {
        SCOPED_TRACE(::testing::PrintToString(table));
        SerializedFileWriter writer(SerializedFileWriterOptions{});
        for (int64_t pathID : table)
            ASSERT_TRUE(writer.AddObject(*MakeFieldKinds(), pathID));
        Bytes file(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(file));
        ReaderPtr reader = Open(file);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        for (int64_t pathID = -4; pathID <= 9; ++pathID)
        {
            const bool stored = std::find(table.begin(), table.end(), pathID) != table.end();
            const SerializedObjectEntry* entry = reader->FindEntry(pathID);
            EXPECT_EQ(entry != nullptr, stored) << pathID;
            if (entry != nullptr)
            {
                EXPECT_EQ(entry->pathID, pathID);
            }
            EXPECT_EQ(reader->GetClassIDOfObject(pathID), stored ? kFieldKindsClassID : -1) << pathID;
        }
        EXPECT_EQ(reader->FindEntry(INT64_MAX), nullptr);
        EXPECT_EQ(reader->FindEntry(INT64_MIN), nullptr);
    }
}

// Objects are found by binary search on the path ID, so the object table must
// hold its path IDs in strictly ascending order, in every version (32-bit path
// IDs up to 13, 64-bit from 14): a table out of order, or with a path ID twice,
// is refused with its reason; one with gaps is read.
TEST_F(SerializedFileTest, AnObjectTableOutOfOrderIsRefused)
{
    struct Case
    {
        const char* name;
        size_t entry;       // the entry whose path ID is changed
        int64_t pathID;     // its new path ID (the table holds 1, 2, 3)
        const char* reason; // empty: read
    };
    const std::vector<Case> cases = {
        {"a high path ID in the middle", 1, 4194304355, "the object table is out of order: path ID 3 follows 4194304355"},
        {"a first path ID above the next", 0, 5, "the object table is out of order: path ID 2 follows 5"},
        {"a path ID twice", 1, 1, "path ID 1 is in the object table twice"},
        {"a path ID twice at the end", 2, 2, "path ID 2 is in the object table twice"},
        {"gaps", 1, 2, ""},
        {"gaps, still ascending", 2, 9, ""},
    };
    for (int version : {9, 13, 14, 15})
    {
        SerializedFileWriterOptions options;
        options.version = version;
        options.typeTrees = false;
        SerializedFileWriter writer(options);
        for (int64_t pathID = 1; pathID <= 3; ++pathID)
            ASSERT_TRUE(writer.AddObject(*MakeFieldKinds(), pathID));
        Bytes good(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(good));
        // Where each entry's path ID lies: right in front of its stored byte
        // start and size.
        std::vector<size_t> at;
        const size_t width = version >= 14 ? 8 : 4;
        {
            ReaderPtr reader = Open(good);
            ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
            for (const SerializedObjectEntry& entry : reader->GetObjects())
            {
                Bytes pattern(kMemTempAlloc);
                pattern.resize_initialized(width + 8, 0);
                std::memcpy(pattern.data(), &entry.pathID, width);
                const uint32_t start = entry.byteStart - ReadBigU32(good, kAtDataOffset);
                std::memcpy(pattern.data() + width, &start, 4);
                std::memcpy(pattern.data() + width + 4, &entry.byteSize, 4);
                const uint8_t* found = std::search(good.begin(), good.end(), pattern.begin(), pattern.end());
                ASSERT_NE(found, good.end());
                at.push_back(size_t(found - good.begin()));
            }
        }
        ASSERT_EQ(at.size(), 3u);
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + ", version " + std::to_string(version));
            if (width == 4 && c.pathID > INT32_MAX)
                continue;
            Bytes damaged = good;
            std::memcpy(damaged.data() + at[c.entry], &c.pathID, width);
            ReaderPtr reader = Open(damaged);
            EXPECT_EQ(m_LastResult, c.reason[0] == 0 ? kSerializedFileLoadSuccess : kSerializedFileLoadError);
            EXPECT_EQ(m_LastRefusal, c.reason);
            if (reader == nullptr)
                continue;
            for (const SerializedObjectEntry& entry : reader->GetObjects())
            {
                EXPECT_EQ(reader->FindEntry(entry.pathID), &entry) << entry.pathID;
            }
        }
    }
}

TEST_F(SerializedFileTest, FilesBreakingARuleAreRefused)
{
    const Bytes good = WriteOneObject(PlainV15());
    ASSERT_EQ(ReadBigU32(good, kAtVersion), 15u);
    ASSERT_EQ(good[kAtTargetPlatform], 9);
    ASSERT_EQ(good[kAtObjectCount], 1);
    ASSERT_EQ(good[kAtExternalCount], 0);
    ASSERT_EQ(ReadLittle<uint32_t>(good, kAtByteStart), 0u);
    {
        ReaderPtr reader = Open(good);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    }
    const uint32_t fileSize = ReadBigU32(good, kAtFileSize);
    const std::string versionMessage = "Invalid serialized file version. File: \"";

    struct Case
    {
        const char* name;
        std::function<void(Bytes&)> damage;
        int result;
        std::string message;
        uint32_t flags;
        std::string reason; // the start of the reader's reason (empty for a success)
    };
    const std::vector<Case> cases = {
        {"shorter than a header", [](Bytes& b) { b.resize_uninitialized(19); }, -1, "", 0,
         "it is shorter than a serialized file header (19 bytes, the header has 20)"},
        {"metadata size all ones", [](Bytes& b) { PutBigU32(b, kAtMetadataSize, 0xFFFFFFFFu); }, -1, "", 0,
         "its header gives no metadata size (0xFFFFFFFF)"},
        {"version 1", [](Bytes& b) { PutBigU32(b, kAtVersion, 1); }, -1, "", 0, "its format version 1 is not read"},
        {"version 16", [](Bytes& b) { PutBigU32(b, kAtVersion, 16); }, 1, "", 0,
         "its format version 16 is newer than this reader knows (at most 15)"},
        {"file size past the stream", [=](Bytes& b) { PutBigU32(b, kAtFileSize, fileSize + 1); }, -1, "", 0,
         "its header gives a file size of " + std::to_string(fileSize + 1) + " bytes, more than the " +
             std::to_string(fileSize) + " there are"},
        {"data offset past the file", [=](Bytes& b) { PutBigU32(b, kAtDataOffset, fileSize + 1); }, -1, "", 0,
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a data offset of " +
             std::to_string(fileSize + 1) + ", past its end"},
        {"data offset at the start", [](Bytes& b) { PutBigU32(b, kAtDataOffset, 0); }, -1, "", 0,
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a data offset of 0, inside its header and "
         "metadata (" + std::to_string(kSerializedFileHeaderSize + ReadBigU32(good, kAtMetadataSize)) + " bytes)"},
        {"data offset one short of the metadata's end", [=](Bytes& b) {
             PutBigU32(b, kAtDataOffset, kSerializedFileHeaderSize + ReadBigU32(b, kAtMetadataSize) - 1); }, -1, "", 0,
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a data offset of " +
             std::to_string(kSerializedFileHeaderSize + ReadBigU32(good, kAtMetadataSize) - 1) + ", inside"},
        {"metadata past the file", [=](Bytes& b) { PutBigU32(b, kAtMetadataSize, fileSize); }, -1, "", 0,
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a metadata size of " +
             std::to_string(fileSize) + ": the metadata passes its end"},
        {"endianness 2", [](Bytes& b) { b[kAtEndianess] = 2; }, -1, "", 0,
         "its byte order mark is 2 (0 or 1 are the orders)"},
        {"another target", [](Bytes& b) { b[kAtTargetPlatform] = 5; }, -1,
         "The file can not be loaded because it was created for another build target that is not compatible with this platform.\n"
         "Please make sure to build AssetBundles using the build target platform that it is used by.\nFile's Build target is: 5\n",
         0, "it was made for another build target (5, this one is 9)"},
        {"object past the file", [=](Bytes& b) { PutLittleU32(b, kAtByteStart, fileSize); }, -1, "", 0,
         "the bytes of object 1 ("},
        {"object size wraps", [](Bytes& b) { PutLittleU32(b, kAtByteSize, 0xFFFFFFF0u); }, -1, "", 0,
         "the bytes of object 1 ("},
        {"object count past the metadata", [](Bytes& b) { PutLittleU32(b, kAtObjectCount, 0x7FFFFFFF); }, -1, "", 0,
         "the object table gives a count of 2147483647, more than the "},
        {"negative object count", [](Bytes& b) { PutLittleU32(b, kAtObjectCount, 0xFFFFFFFFu); }, -1, "", 0,
         "the object table gives a negative count (-1)"},
        {"external count past the metadata", [](Bytes& b) { PutLittleU32(b, kAtExternalCount, 100000); }, -1, "", 0,
         "the external reference table gives a count of 100000, more than the "},
        {"metadata cut short", [](Bytes& b) { PutBigU32(b, kAtMetadataSize, 60); }, -1, "", 0,
         "the object table gives a count of 1, more than the 19 metadata bytes left can hold"},
        {"metadata cut inside the type table", [](Bytes& b) { PutBigU32(b, kAtMetadataSize, 15); }, -1, "", 0,
         "the metadata ends inside the type table"},
        {"another engine version", [](Bytes& b) { b[kAtEngineVersion + 6] = '3'; }, -1, versionMessage, 0,
         "it has no type trees and was written by another engine version"},
        {"another engine version, built-in resources", [](Bytes& b) { b[kAtEngineVersion + 6] = '3'; }, 0, "", 0x1000000,
         ""},
        {"text, line feed, the build revision", [](Bytes& b) { std::memcpy(&b[kAtEngineVersion], "abcde\n2", 7); }, 0, "", 0,
         ""},
        {"text, line feed, another revision", [](Bytes& b) { std::memcpy(&b[kAtEngineVersion], "abcde\n3", 7); }, -1,
         versionMessage, 0, "it has no type trees and was written by another engine version"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes damaged = good;
        c.damage(damaged);
        scenetest::ClearLog();
        ReaderPtr reader = Open(damaged, c.flags);
        EXPECT_EQ(m_LastResult, c.result);
        EXPECT_EQ(m_LastRefusal.compare(0, c.reason.size(), c.reason), 0) << m_LastRefusal;
        EXPECT_EQ(m_LastRefusal.empty(), c.reason.empty()) << m_LastRefusal;
        const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
        if (c.message.empty())
            EXPECT_TRUE(log.empty());
        else
        {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0].message.compare(0, c.message.size(), c.message), 0) << log[0].message;
        }
    }

    // The whole engine version message, and type trees accepting any stamp.
    Bytes stamped = good;
    std::memcpy(&stamped[kAtEngineVersion], "4.0.0f1", 7);
    scenetest::ClearLog();
    ReaderPtr refused = Open(stamped);
    EXPECT_EQ(scenetest::CountLog("Invalid serialized file version. File: \"" + m_LastPath +
                                  "\". Expected version: 5.1.3p2. Actual version: 4.0.0f1."),
              1);
    SerializedFileWriterOptions withTrees;
    withTrees.engineVersion = "4.0.0f1";
    ReaderPtr accepted = Open(WriteOneObject(withTrees));
    EXPECT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    // No objects: no engine version check.
    SerializedFileWriterOptions empty = PlainV15();
    empty.engineVersion = "4.0.0f1";
    SerializedFileWriter emptyWriter(empty);
    Bytes emptyFile(kMemTempAlloc);
    ASSERT_TRUE(emptyWriter.WriteToMemory(emptyFile));
    ReaderPtr noObjects = Open(emptyFile);
    EXPECT_EQ(m_LastResult, kSerializedFileLoadSuccess);
}

// A file inside a larger stream (base offset), a script type index outside
// the script table (no script) and a script reference to a file the
// externals table does not have (refused).
TEST_F(SerializedFileTest, BaseOffsetsScriptIndicesAndScriptFiles)
{
    const Bytes file = WriteOneObject(PlainV15());
    Bytes stream(kMemTempAlloc);
    stream.resize_initialized(100, 0xEE);
    stream.insert(stream.end(), file.begin(), file.end());
    stream.resize_initialized(stream.size() + 30, 0xEE);
    {
        ReaderPtr reader = Open(stream, 0, 100);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        FieldKinds* object = MakeFieldKinds();
        object->m_Int = 0;
        const TypeTree* stored = nullptr;
        bool differs = false;
        ReadSerializedObject(*reader, 1, 0, false, stored, differs, *object);
        EXPECT_TRUE(object->SameFields(*MakeFieldKinds()));
        EXPECT_TRUE(scenetest::TakeLog().empty());
        // The same stream cut inside the file.
        ReaderPtr cut = Open(stream, 0, 100, int64_t(file.size()) + 99);
        EXPECT_EQ(m_LastResult, kSerializedFileLoadError);
    }

    Bytes badIndex = file;
    PutLittleU16(badIndex, kAtScriptIndex, 7);
    {
        ReaderPtr reader = Open(badIndex);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        int classID = 0;
        LocalSerializedObjectIdentifier script{5, 5};
        MemLabelIdentifier label = 0;
        ASSERT_TRUE(reader->GetProduceData(1, classID, script, label));
        EXPECT_EQ(script.localSerializedFileIndex, -1);
        EXPECT_EQ(script.localIdentifierInFile, 0);
        EXPECT_FALSE(reader->GetProduceData(2, classID, script, label));
    }

    const uint32_t scriptID[4] = {9, 9, 9, 9};
    for (int fileID : {0, 1, 2, -2})
    {
        SCOPED_TRACE(fileID);
        FieldKinds* object = MakeFieldKinds();
        SerializedFileWriter writer;
        writer.AddObject(*object, 1);
        FileIdentifier other;
        other.pathName = "other.assets";
        writer.AddExternal(other);
        ASSERT_TRUE(writer.SetScriptType(1, -1, scriptID, LocalSerializedObjectIdentifier{fileID, 40}));
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        EXPECT_EQ(m_LastResult, fileID == 0 || fileID == 1 ? kSerializedFileLoadSuccess : kSerializedFileLoadError);
    }
}

// A file held whole reads every object as its block reads do, also objects
// that cross the blocks and one whose stored data is longer than its layout
// (reported the same); the held bytes serve reads after the file on disk is
// zeroed. A file inside a stream, or one cut short after opening, is not held.
TEST_F(SerializedFileTest, AFileHeldWholeReadsLikeItsBlocks)
{
    const int kCount = 300;
    Bytes bytes = WriteNumberedObjects(kCount, 97, true);
    ASSERT_GT(bytes.size(), size_t(3 * kSerializedFileCacheBlockSize));
    const std::string mismatch = "Mismatched serialization in the builtin class 'Transform'. (Read ";

    ReaderPtr reader = Open(bytes);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    auto readAll = [&](std::vector<FieldKinds*>& out) {
        for (int i = 0; i < kCount; ++i)
        {
            FieldKinds* object = MakeFieldKinds();
            object->m_ClassID = i == kCount - 1 ? int(Transform::kClassID) : int(kFieldKindsClassID);
            object->m_Int = -1;
            const TypeTree* stored = nullptr;
            bool differs = false;
            ReadSerializedObject(*reader, i + 1, 0, false, stored, differs, *object);
            out.push_back(object);
        }
    };
    auto messages = [] {
        std::vector<std::string> out;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            out.push_back(entry.message);
        return out;
    };
    std::vector<FieldKinds*> byBlocks;
    readAll(byBlocks);
    const std::vector<std::string> blockLog = messages();
    // The class's line, and the line beside it naming the file and object.
    ASSERT_EQ(blockLog.size(), 2u);
    EXPECT_EQ(blockLog[0].rfind(mismatch, 0), 0u);
    EXPECT_EQ(blockLog[1].rfind("The file '" + m_LastPath + "' has object " + std::to_string(kCount) +
                                    " (Transform) whose data does not follow its class's layout: read ",
                                0),
              0u)
        << blockLog[1];
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(byBlocks[size_t(i)]->m_Int, i);

    ASSERT_TRUE(reader->HoldWholeFile());
    EXPECT_TRUE(reader->IsHoldingWholeFile());
    EXPECT_TRUE(reader->HoldWholeFile());
    const std::vector<uint8_t> zeros(bytes.size(), 0);
    WriteBufferToFile(zeros.data(), zeros.size(), m_LastPath);
    std::vector<FieldKinds*> held;
    readAll(held);
    EXPECT_EQ(messages(), blockLog);
    for (int i = 0; i < kCount; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(held[size_t(i)]->m_Int, i);
        EXPECT_TRUE(held[size_t(i)]->SameFields(*byBlocks[size_t(i)]));
    }
    reader->ReleaseWholeFile();
    EXPECT_FALSE(reader->IsHoldingWholeFile());

    // The file inside a stream, and a file gone before it is held.
    Bytes stream(kMemTempAlloc);
    stream.resize_initialized(64, 0xEE);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    ReaderPtr inStream = Open(stream, 0, 64);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    EXPECT_FALSE(inStream->HoldWholeFile());
    ReaderPtr cut = Open(bytes);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    std::filesystem::resize_file(m_LastPath, bytes.size() / 2);
    EXPECT_FALSE(cut->HoldWholeFile());
    EXPECT_FALSE(cut->IsHoldingWholeFile());
    scenetest::TakeLog();
}

// Holding a file whole in two halves: objects read between the start and the
// finish come from the blocks, the same; a started hold let go before it
// finished leaves the file on its blocks; a file that cannot be held does
// not start.
TEST_F(SerializedFileTest, AWholeFileHoldInTwoHalves)
{
    const int kCount = 200;
    Bytes bytes = WriteNumberedObjects(kCount, 89, false);
    ASSERT_GT(bytes.size(), size_t(2 * kSerializedFileCacheBlockSize));
    const auto readInt = [this](SerializedFileReader& reader, int64_t pathID) {
        FieldKinds* object = MakeFieldKinds();
        object->m_Int = -1;
        const TypeTree* stored = nullptr;
        bool differs = false;
        ReadSerializedObject(reader, pathID, 0, false, stored, differs, *object);
        return object->m_Int;
    };

    ReaderPtr reader = Open(bytes);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    ASSERT_TRUE(reader->StartHoldingWholeFile());
    EXPECT_TRUE(reader->StartHoldingWholeFile());
    EXPECT_FALSE(reader->IsHoldingWholeFile());
    for (int64_t pathID : {int64_t(kCount), int64_t(1), int64_t(kCount / 2)})
        EXPECT_EQ(readInt(*reader, pathID), int(pathID - 1));
    ASSERT_TRUE(reader->FinishHoldingWholeFile());
    EXPECT_TRUE(reader->IsHoldingWholeFile());
    EXPECT_TRUE(reader->FinishHoldingWholeFile());
    EXPECT_EQ(readInt(*reader, 7), 6);
    reader->ReleaseWholeFile();

    ASSERT_TRUE(reader->StartHoldingWholeFile());
    reader->ReleaseWholeFile();
    EXPECT_FALSE(reader->FinishHoldingWholeFile());
    EXPECT_FALSE(reader->IsHoldingWholeFile());
    EXPECT_EQ(readInt(*reader, kCount), kCount - 1);

    Bytes stream(kMemTempAlloc);
    stream.resize_initialized(64, 0xEE);
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    ReaderPtr inStream = Open(stream, 0, 64);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    EXPECT_FALSE(inStream->StartHoldingWholeFile());
    EXPECT_FALSE(inStream->FinishHoldingWholeFile());
    EXPECT_TRUE(scenetest::TakeLog().empty());
}

// Reading objects: the streamed read and its size check, the safe read for
// script types and differing layouts, built-in resource hide flags and the
// class IDs renamed on opening.
TEST_F(SerializedFileTest, ObjectReadsTakeTheRightBackEnd)
{
    const uint32_t scriptID[4] = {1, 2, 3, 4};
    for (bool typeTrees : {false, true})
    {
        SCOPED_TRACE(typeTrees);
        // A script type in a file with type trees: always the safe read.
        FieldKinds* scripted = MakeFieldKinds();
        scripted->m_Text = "scripted";
        FieldKinds* plain = MakeFieldKinds();
        SerializedFileWriterOptions options;
        options.typeTrees = typeTrees;
        SerializedFileWriter writer(options);
        writer.AddObject(*scripted, 1);
        writer.AddObject(*plain, 2);
        ASSERT_TRUE(writer.SetScriptType(1, -4, scriptID, LocalSerializedObjectIdentifier{0, 3}));
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        const SerializedType* type = reader->FindType(-4);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(type->scriptID[3], 4u);
        FieldKinds* target = MakeFieldKinds();
        const TypeTree* stored = nullptr;
        bool differs = false;
        ReadSerializedObject(*reader, 1, 0, false, stored, differs, *target);
        EXPECT_EQ(differs, typeTrees);
        EXPECT_EQ(target->m_Text, "scripted");
        EXPECT_EQ(reader->FindType(-4)->compareState, -1);
        ReadSerializedObject(*reader, 2, 0, false, stored, differs, *target);
        EXPECT_FALSE(differs);
        EXPECT_EQ(reader->FindType(kFieldKindsClassID)->compareState, typeTrees ? 0 : -1);
        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label = 0;
        reader->GetProduceData(1, classID, script, label);
        EXPECT_EQ(script.localSerializedFileIndex, 0);
        EXPECT_EQ(script.localIdentifierInFile, 3);
        EXPECT_TRUE(scenetest::TakeLog().empty());

        // Stored data 4 bytes longer than the running layout reads: the
        // streamed read reports it, the safe read against the stored tree
        // does not.
        for (int posedClass : {114, int(Transform::kClassID)})
        {
            FieldKinds* longer = MakeFieldKinds();
            longer->m_ClassID = posedClass;
            longer->m_WriteExtra = true;
            SerializedFileWriter longWriter(options);
            longWriter.AddObject(*longer, 1);
            Bytes longBytes(kMemTempAlloc);
            ASSERT_TRUE(longWriter.WriteToMemory(longBytes));
            ReaderPtr longReader = Open(longBytes);
            ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
            FieldKinds* shorter = MakeFieldKinds();
            shorter->m_ClassID = posedClass;
            ResetDataFaults();
            ReadSerializedObject(*longReader, 1, 0, false, stored, differs, *shorter);
            EXPECT_TRUE(shorter->SameFields(*longer));
            const uint32_t size = longReader->FindEntry(1)->byteSize;
            const std::string expected =
                posedClass == 114
                    ? "A script behaviour has a different serialization layout when loading. (Read " + std::to_string(size - 4) +
                          " bytes but expected " + std::to_string(size) +
                          " bytes)\nDid you #ifdef QUARN_EDITOR a section of your serialized properties in any of your scripts?"
                    : "Mismatched serialization in the builtin class 'Transform'. (Read " + std::to_string(size - 4) +
                          " bytes but expected " + std::to_string(size) + " bytes)";
            EXPECT_EQ(scenetest::CountLog(expected), typeTrees ? 0 : 1);
            EXPECT_TRUE(scenetest::TakeLog().empty() || !typeTrees);
            // What the streamed read took is not what the object's bytes
            // hold: the file is damaged, so that a run on it ends saying so.
            EXPECT_EQ(GetDataFaultCount(), typeTrees ? 0u : 1u);
            if (!typeTrees)
                EXPECT_NE(GetFirstDataFault().find(" has object 1 (" + std::string(posedClass == 114 ? "MonoBehaviour" : "Transform") +
                                                   ") whose data does not follow its class's layout: read " +
                                                   std::to_string(size - 4) + " bytes of " + std::to_string(size)),
                          std::string::npos)
                    << GetFirstDataFault();
        }
    }

    // Built-in resources: every object read gets all six hide flags.
    ReaderPtr builtin = Open(WriteOneObject(PlainV15()), 0x1000000);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    FieldKinds* hidden = MakeFieldKinds();
    const TypeTree* stored = nullptr;
    bool differs = false;
    ReadSerializedObject(*builtin, 1, 0, false, stored, differs, *hidden);
    EXPECT_EQ(hidden->GetHideFlags(), 0x3F);
    // An absent path ID reads nothing and leaves the out tree alone.
    const TypeTree sentinel;
    stored = &sentinel;
    differs = true;
    ReadSerializedObject(*builtin, 99, 0, false, stored, differs, *hidden);
    EXPECT_EQ(stored, &sentinel);
    EXPECT_FALSE(differs);

    // Class IDs renamed on opening, and script objects of the built-in
    // script file becoming their own class.
    struct Rename
    {
        int stored;
        int opened;
        FileIdentifier external;
        int64_t scriptPathID;
    };
    FileIdentifier byName;
    byName.pathName = "library/quarn default resources";
    FileIdentifier byGuid;
    byGuid.pathName = "elsewhere";
    byGuid.guid[2] = 14;
    FileIdentifier otherName;
    otherName.pathName = "Library/quarn default resources";
    const std::vector<Rename> renames = {
        {241, 240, {}, 0}, {243, 273, {}, 0}, {245, 272, {}, 0}, {1012, 1011, {}, 0}, {242, 242, {}, 0},
        {114, 218, byName, 12000}, {114, 218, byGuid, 12000}, {114, 114, byName, 12001}, {114, 114, otherName, 12000},
    };
    for (const Rename& r : renames)
    {
        SCOPED_TRACE(r.stored);
        FieldKinds* object = MakeFieldKinds();
        object->m_ClassID = r.stored;
        SerializedFileWriter writer(PlainV15());
        writer.AddObject(*object, 1);
        if (r.scriptPathID != 0)
            writer.SetScriptType(1, -1, scriptID, LocalSerializedObjectIdentifier{writer.AddExternal(r.external), r.scriptPathID});
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        EXPECT_EQ(reader->GetClassIDOfObject(1), r.opened);
        int classID = 0;
        LocalSerializedObjectIdentifier script;
        MemLabelIdentifier label = 0;
        reader->GetProduceData(1, classID, script, label);
        EXPECT_EQ(script.localSerializedFileIndex, r.opened == 114 ? 1 : -1);
    }
}

// A damaged count or length makes an object's read go past its bytes or end
// short of them: beside the reader's own line, the file, the object and the
// field of its stored layout where the read went wrong are named, in either
// byte order (the streamed and the swapped read), by a line and by the
// file's fault as every damaged object of a file is.
TEST_F(SerializedFileTest, AReadPastOrShortOfAnObjectNamesItsField)
{
    struct Case
    {
        const char* what;
        // The stored number changed: found by the bytes it starts, little
        // and big endian.
        std::vector<uint8_t> little;
        std::vector<uint8_t> big;
        uint32_t value;
        // What the file is named with, after "The file '<path>' ".
        std::string expected;
        // Whether the read went past the object's bytes (the reader says
        // so in its own line too).
        bool readsPast;
        // The count or length changed, when the read went wrong after it.
        std::string alsoNamed;
    };
    const std::vector<Case> cases = {
        {"a count past the data", {4, 0, 0, 0, 1, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 4, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE},
         0x01000000, "has object 1 (Transform) that reads past its data, at field m_Values.Array (a count of 16777216)",
         true, ""},
        {"a length past the data", {11, 0, 0, 0, 'f', 'i', 'e', 'l', 'd'}, {0, 0, 0, 11, 'f', 'i', 'e', 'l', 'd'}, 1000000,
         "has object 1 (Transform) that reads past its data, at field m_Text (a length of 1000000)", true, ""},
        {"a length shortened", {11, 0, 0, 0, 'f', 'i', 'e', 'l', 'd'}, {0, 0, 0, 11, 'f', 'i', 'e', 'l', 'd'}, 3,
         "has object 1 (Transform) that reads past its data, at field m_Values.Array (a count of ", true, "after m_Text = 3"},
        {"a count one less", {3, 0, 0, 0, 1, 0, 0xFF, 0xFF}, {0, 0, 0, 3, 0, 1, 0xFF, 0xFF}, 2,
         "has object 1 (Transform) whose data does not follow its class's layout: read ", false, "m_Shorts.Array = 2"},
    };
    for (bool bigEndian : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (bigEndian ? ", big endian" : ""));
            SerializedFileWriterOptions options;
            options.bigEndian = bigEndian;
            // Stored under an engine class, whose name the lines give.
            FieldKinds* object = MakeFieldKinds();
            object->m_ClassID = int(Transform::kClassID);
            SerializedFileWriter writer(options);
            writer.AddObject(*object, 1);
            Bytes bytes(kMemTempAlloc);
            ASSERT_TRUE(writer.WriteToMemory(bytes));
            const std::vector<uint8_t>& pattern = bigEndian ? c.big : c.little;
            const auto at = std::search(bytes.begin(), bytes.end(), pattern.begin(), pattern.end());
            ASSERT_NE(at, bytes.end());
            const size_t offset = size_t(at - bytes.begin());
            for (int i = 0; i < 4; ++i)
                bytes[offset + size_t(i)] = uint8_t(c.value >> (bigEndian ? 24 - 8 * i : 8 * i));
            ReaderPtr reader = Open(bytes);
            ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
            FieldKinds* target = MakeFieldKinds();
            target->m_ClassID = int(Transform::kClassID);
            const TypeTree* stored = nullptr;
            bool differs = false;
            scenetest::ClearLog();
            ResetDataFaults();
            ReadSerializedObject(*reader, 1, 0, false, stored, differs, *target);
            const std::string readerLine = "The file '" + m_LastPath +
                                           "' is corrupted! Remove it and launch quarn again!\n[Position out of bounds!]";
            const std::string line = "The file '" + m_LastPath + "' " + c.expected;
            std::string named;
            int readerLines = 0;
            for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            {
                if (entry.message.rfind(line, 0) == 0)
                    named = entry.message;
                readerLines += entry.message == readerLine ? 1 : 0;
            }
            EXPECT_FALSE(named.empty()) << line;
            EXPECT_NE(named.find(c.alsoNamed), std::string::npos) << named;
            // The file's fault is the object's, named as its line names it
            // (the first noted is what a run's last line gives).
            const std::string fault = GetFirstDataFault();
            EXPECT_EQ(fault.rfind("the file '" + m_LastPath + "' " + c.expected, 0), 0u) << fault;
            EXPECT_NE(fault.find(c.alsoNamed), std::string::npos) << fault;
            // The reader's own line stays as it was, once.
            EXPECT_EQ(readerLines, c.readsPast ? 1 : 0);
        }
}

// A bool holds 0 or 1: another stored byte is damage, named once in each
// read back end, and the value keeps what it held (the class's default).
TEST_F(SerializedFileTest, StoredBoolBytesOtherThanZeroOrOneAreDamageAndKeepTheValue)
{
    bool sample = true;
    const TypeTree tree = GenerateTree(sample);
    for (uint8_t stored : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(156)})
    {
        SCOPED_TRACE(int(stored));
        const Bytes bytes = MakeBytes({stored});
        bool values[3] = {false, false, false};
        scenetest::ClearLog();
        ReadValue<false>(values[0], bytes);
        ReadValue<true>(values[1], bytes);
        SafeReadValue(values[2], tree, bytes);
        for (bool value : values)
        {
            uint8_t held = 0xFF;
            std::memcpy(&held, &value, 1);
            EXPECT_EQ(held, stored == 1 ? 1 : 0);
        }
        int named = 0;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            named += int(entry.message.find("a bool stored as " + std::to_string(stored)) != std::string::npos);
        EXPECT_EQ(named, stored > 1 ? 3 : 0);
    }
}
