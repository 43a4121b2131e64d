/*
 * Builds files of format versions 6, 8, 10 and 12 byte by byte and checks how the reader opens
 * them. Each test fills a ByteBuilder with metadata in one byte order, and OldLayout or NewLayout
 * puts the header and object data around it. The fixture's Open then writes the result to a fresh
 * file and keeps the outcome in m_LastResult. The order and width of the Put calls are the format
 * under test, so a changed cast or a moved call shifts every later field.
 */
#include "SerializedFileTestSupport.h"

using namespace serializetest;

namespace
{
// Metadata or object bytes in one byte order.
struct ByteBuilder
{
    // Set this before the first Put: bytes already appended are not converted.
    bool big = false;
    std::vector<uint8_t> bytes;

    // The stored width is that of T, so callers cast each value: Put(uint16_t(4)) adds two bytes,
    // a plain 4 would add four.
    template<class T>
    ByteBuilder& Put(T value)
    {
        if (big)
            PutBig(bytes, value);
        else
            PutLittle(bytes, value);
        return *this;
    }
    ByteBuilder& Text(const std::string& text)
    {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
        return *this;
    }
    // Copied unchanged, so the bytes must already be in this builder's order.
    ByteBuilder& Raw(const Bytes& raw)
    {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
};

// The four header numbers are big-endian whatever the metadata's order is; only the byte at 16
// tells that order. Bytes 17 to 19 stay zero.
void PutHeader(Bytes& file, uint32_t metadataSize, uint32_t fileSize, uint32_t version, uint32_t dataOffset, uint8_t endianess)
{
    file.resize_initialized(20, 0);
    PutBigU32(file, 0, metadataSize);
    PutBigU32(file, 4, fileSize);
    PutBigU32(file, 8, version);
    PutBigU32(file, 12, dataOffset);
    file[16] = endianess;
}

// Versions 8 and earlier: header, objects from offset 20, then the metadata
// (its first byte the endianness byte) at the end.
Bytes OldLayout(uint32_t version, const ByteBuilder& metadata, const std::vector<uint8_t>& data)
{
    Bytes file(kMemTempAlloc);
    // The endianness byte counts as metadata. With 4 data bytes the metadata starts at 20 + 4 =
    // 24, which is also the file size less this size.
    const uint32_t metadataSize = uint32_t(metadata.bytes.size()) + 1;
    PutHeader(file, metadataSize, uint32_t(20 + data.size() + metadataSize), version, 0, 0);
    file.insert(file.end(), data.data(), data.data() + data.size());
    file.push_back(metadata.big ? 1 : 0);
    file.insert(file.end(), metadata.bytes.data(), metadata.bytes.data() + metadata.bytes.size());
    return file;
}

// Versions 9 and later: header, metadata, objects from a 16-aligned offset.
Bytes NewLayout(uint32_t version, const ByteBuilder& metadata, const std::vector<uint8_t>& data)
{
    Bytes file(kMemTempAlloc);
    // Rounds the end of the metadata up to 16: 50 bytes end at 70 and give 80, while 44 bytes end
    // at 64 and stay there.
    const uint32_t dataOffset = uint32_t((20 + metadata.bytes.size() + 15) / 16 * 16);
    PutHeader(file, uint32_t(metadata.bytes.size()), uint32_t(dataOffset + data.size()), version, dataOffset, metadata.big ? 1 : 0);
    file.insert(file.end(), metadata.bytes.data(), metadata.bytes.data() + metadata.bytes.size());
    // Fills the gap up to dataOffset with zeros, so the data lands exactly where the header says.
    file.resize_initialized(dataOffset, 0);
    file.insert(file.end(), data.data(), data.data() + data.size());
    return file;
}

// A script behaviour's stored layout: a reference, a flag aligned to 4,
// then the script reference.
TypeTree ScriptTree(int32_t enabledSize, const char* scriptName)
{
    TypeTree tree;
    tree.SetTypeName(0, "MonoBehaviour");
    tree.SetFieldName(0, "Base");
    const int owner = tree.AddChildNode(0);
    tree.SetTypeName(owner, "PPtr<GameObject>");
    tree.SetFieldName(owner, "m_GameObject");
    tree.Nodes()[owner].m_ByteSize = 12;
    const int enabled = tree.AddChildNode(0);
    tree.SetTypeName(enabled, "UInt8");
    tree.SetFieldName(enabled, "m_Enabled");
    tree.Nodes()[enabled].m_ByteSize = enabledSize;
    // The alignment pads the one-byte flag to 4, which puts the script reference at 12 + 4 = 16 in
    // the object's bytes.
    tree.Nodes()[enabled].m_MetaFlag = kMetaAlignBytes;
    const int script = tree.AddChildNode(0);
    tree.SetTypeName(script, "PPtr<MonoScript>");
    tree.SetFieldName(script, scriptName);
    tree.Nodes()[script].m_ByteSize = 12;
    return tree;
}
} // namespace

class SerializedFileOldVersionTest : public SerializedFileTestBase
{
};

// Version 8 in both byte orders: metadata at the end behind its endianness
// byte, byte starts from the start of the file, the skipped field after the
// type table, externals with GUID and type.
TEST_F(SerializedFileOldVersionTest, Version8KeepsItsMetadataAtTheEnd)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big);
        ByteBuilder m;
        m.big = big;
        // Engine version, target platform, an empty type table, then the field that is skipped.
        m.Text("5.1.3p2").Put(int32_t(9)).Put(int32_t(0)).Put(int32_t(-1));
        // One object: path ID 3, start 20, size 4, class 4. The closing 0xABCD must not turn up as
        // a script index; the entry is expected to hold -1.
        m.Put(int32_t(1)).Put(int32_t(3)).Put(uint32_t(20)).Put(uint32_t(4)).Put(int32_t(4)).Put(uint16_t(4)).Put(uint16_t(0xABCD));
        m.Put(int32_t(1)).Text("skipped").Put(uint32_t(1)).Put(uint32_t(2)).Put(uint32_t(3)).Put(uint32_t(4)).Put(int32_t(3)).Text("other.assets");
        m.Text("user");
        const Bytes file = OldLayout(8, m, {1, 2, 3, 4});
        ReaderPtr reader = Open(file);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        EXPECT_EQ(reader->IsBigEndian(), big);
        EXPECT_FALSE(reader->HasTypeTrees());
        ASSERT_EQ(reader->GetObjects().size(), 1u);
        const SerializedObjectEntry& entry = reader->GetObjects()[0];
        EXPECT_EQ(entry.pathID, 3);
        EXPECT_EQ(entry.byteStart, 20u);
        EXPECT_EQ(entry.byteSize, 4u);
        EXPECT_EQ(entry.classID, 4);
        EXPECT_EQ(entry.scriptTypeIndex, -1);
        ASSERT_EQ(reader->GetExternalRefCount(), 1u);
        EXPECT_EQ(reader->GetExternalRef(0).pathName, "other.assets");
        EXPECT_EQ(reader->GetExternalRef(0).guid[3], 4u);
        EXPECT_EQ(reader->GetExternalRef(0).type, 3);
        EXPECT_EQ(reader->GetUserInformation(), "user");

        // The object must end before the metadata.
        Bytes late = file;
        // Finds the stored byte start: the metadata after its endianness byte begins at size -
        // m.bytes.size(), the version text takes 8 bytes with its zero, and five 4-byte numbers
        // follow, the last being the path ID.
        const size_t startAt = late.size() - m.bytes.size() + 8 + 4 * 5;
        // Moves the start from 20 to 21, so the 4-byte object ends at 25, one past the metadata's
        // start at 24. The helper writes little-endian, hence the reversed constant for the
        // big-endian file.
        PutLittleU32(late, startAt, big ? 0x15000000u : 0x15u);
        ReaderPtr refused = Open(late);
        EXPECT_EQ(m_LastResult, kSerializedFileLoadError);
    }
}

// Version 6 has no engine version: a file with objects and an empty type
// table fails the engine version check, an empty one loads. Version 12 with
// type count 0 has no type trees.
TEST_F(SerializedFileOldVersionTest, EngineVersionCheckOfOldFiles)
{
    for (int objects : {0, 1})
    {
        ByteBuilder m;
        // The metadata opens directly with the type count and the object count, without version
        // text or platform.
        m.Put(int32_t(0)).Put(int32_t(objects));
        if (objects != 0)
            m.Put(int32_t(1)).Put(uint32_t(20)).Put(uint32_t(4)).Put(int32_t(4)).Put(uint16_t(4)).Put(uint16_t(0));
        m.Put(int32_t(0)).Text("");
        scenetest::ClearLog();
        ReaderPtr reader = Open(OldLayout(6, m, {0, 0, 0, 0}));
        EXPECT_EQ(m_LastResult, objects == 0 ? kSerializedFileLoadSuccess : kSerializedFileLoadError);
        // Built after Open, which sets m_LastPath. The actual version is empty in the message, and
        // the line is expected once with an object and not at all without.
        EXPECT_EQ(scenetest::CountLog("Invalid serialized file version. File: \"" + m_LastPath +
                                      "\". Expected version: 5.1.3p2. Actual version: ."),
                  objects);
    }

    ByteBuilder m;
    m.Text("5.1.3p2").Put(int32_t(9)).Put(int32_t(0)).Put(int32_t(0));
    // The start is 0 here, not 20, because from version 9 on it counts from the data offset.
    m.Put(int32_t(1)).Put(int32_t(1)).Put(uint32_t(0)).Put(uint32_t(4)).Put(int32_t(4)).Put(uint16_t(4)).Put(int16_t(-1));
    m.Put(int32_t(0)).Put(int32_t(0)).Text("");
    ReaderPtr reader = Open(NewLayout(12, m, {0, 0, 0, 0}));
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    EXPECT_FALSE(reader->HasTypeTrees());
}

// Version 10: the script references of script objects come from their own
// bytes through the stored layout; the built-in script becomes its own class.
TEST_F(SerializedFileOldVersionTest, Version10ExtractsScriptReferences)
{
    struct Case
    {
        const char* name;
        TypeTree tree;
        // The class the stored layout is filed under. The objects are of class 114, so 115 leaves
        // them without a layout.
        int32_t treeClass;
        int result;
        // Zero means the file opens with an empty log. Any other value asks for one extraction
        // failure line; the number itself is not compared.
        int failureLine;
    };
    const std::vector<Case> cases = {
        {"fixed fields before m_Script", ScriptTree(1, "m_Script"), 114, 0, 0},
        {"variable size before m_Script", ScriptTree(-1, "m_Script"), 114, -1, 1329},
        {"no m_Script", ScriptTree(1, "m_Other"), 114, -1, 1329},
        {"no stored layout for the type", ScriptTree(1, "m_Script"), 115, -1, 1321},
    };
    // Three script objects: the built-in script, and twice one script of this file.
    const std::pair<int32_t, int32_t> scripts[3] = {{1, 12000}, {0, 33}, {0, 33}};
    for (bool big : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(::testing::Message() << c.name << " big-endian " << big);
            ByteBuilder data;
            data.big = big;
            for (const std::pair<int32_t, int32_t>& script : scripts)
            {
                // Matches ScriptTree: a 12-byte owner reference, the flag and three padding bytes,
                // 16 in all. The script reference adds 12, which gives the 28 bytes per object
                // used in the object table.
                data.Put(int32_t(0)).Put(int64_t(0)).Put(uint8_t(1)).Put(uint8_t(0)).Put(uint16_t(0));
                data.Put(script.first).Put(int32_t(script.second)).Put(int32_t(0));
            }
            Bytes tree(kMemTempAlloc);
            // The tree is written in the same version and byte order as the metadata, since Raw
            // copies it as it is.
            WriteTypeTree(c.tree, tree, 10, big);
            ByteBuilder m;
            m.big = big;
            m.Text("5.1.3p2").Put(int32_t(9)).Put(int32_t(1)).Put(c.treeClass).Raw(tree).Put(int32_t(0));
            m.Put(int32_t(3));
            // Path IDs 1 to 3 at starts 0, 28 and 56.
            for (int i = 0; i < 3; ++i)
                m.Put(int32_t(i + 1)).Put(uint32_t(i * 28)).Put(uint32_t(28)).Put(int32_t(114)).Put(uint16_t(114)).Put(uint16_t(0));
            // The only external is the built-in resource file, so file index 1 in the first script
            // reference means this entry.
            m.Put(int32_t(1)).Text("").Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Put(uint32_t(0)).Put(int32_t(0));
            m.Text("library/quarn default resources").Text("");
            scenetest::ClearLog();
            ReaderPtr reader = Open(NewLayout(10, m, data.bytes));
            EXPECT_EQ(m_LastResult, c.result);
            const std::vector<scenetest::LogEntry> log = scenetest::TakeLog();
            // A refused open returns an empty reader, so these cases end before the checks that
            // use it.
            if (c.failureLine != 0)
            {
                ASSERT_EQ(log.size(), 1u);
                EXPECT_EQ(log[0].message, "Script extraction failure");
                continue;
            }
            EXPECT_TRUE(log.empty());
            // Three objects but two references: the second and third name the same script and
            // share one entry.
            ASSERT_EQ(reader->GetScriptReferences().size(), 2u);
            EXPECT_EQ(reader->GetScriptReferences()[0].localIdentifierInFile, 12000);
            // Script 12000 of the built-in file turns object 1 from class 114 into 218; the other
            // two keep 114.
            EXPECT_EQ(reader->GetClassIDOfObject(1), 218);
            for (int64_t pathID : {2, 3})
            {
                EXPECT_EQ(reader->GetClassIDOfObject(pathID), 114);
                int classID = 0;
                LocalSerializedObjectIdentifier script;
                MemLabelIdentifier label = 0;
                ASSERT_TRUE(reader->GetProduceData(pathID, classID, script, label));
                EXPECT_EQ(script.localSerializedFileIndex, 0);
                EXPECT_EQ(script.localIdentifierInFile, 33);
            }
        }
}
