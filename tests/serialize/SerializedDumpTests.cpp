#include "SerializedFileTestSupport.h"
#include "scene/GameObject.h"
#include "tools/serialized-dump/SerializedDump.cpp"

using namespace serializetest;

class SerializedDumpTest : public SerializedFileTestBase
{
};

// A written file in both byte orders lists the same fields and values.
TEST_F(SerializedDumpTest, ListsTablesAndFieldsOfAWrittenFile)
{
    std::string listings[2];
    for (bool big : {false, true})
    {
        FieldKinds* kinds = MakeFieldKinds();
        Quarn::GameObject* named = Produce<Quarn::GameObject>();
        named->SetName("Dumped");
        kinds->m_Own = PPtr<Object>(named);
        SerializedFileWriterOptions options;
        options.bigEndian = big;
        SerializedFileWriter writer(options);
        writer.AddObject(*kinds, 1);
        writer.AddObject(*named, 2);
        FileIdentifier other;
        other.pathName = "other.assets";
        writer.AddExternal(other);
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        std::vector<std::string> warnings;
        EXPECT_EQ(DumpSerializedFile(*reader, listings[big], warnings), 0);
        EXPECT_TRUE(warnings.empty());
        const std::string& listing = listings[big];
        SCOPED_TRACE(listing);
        for (const char* line : {"version 15, ", "type trees yes", "engine version \"5.1.3p2\"", "types: 2", "objects: 2",
                                 "  path 1: class 299 unknown class, type 299, ", "  path 2: class 1 GameObject, type 1, ",
                                 "      m_FileID (int) = 0\n      m_PathID (SInt64) = 2\n", "    m_Short (SInt16) = -12345\n",
                                 "    m_Int (int) = 305419896\n", "    m_Long (SInt64) = -1250999896491\n", "    m_Double (double) = -3.5e+100\n",
                                 "    m_Text (string) = \"field kinds\"\n", "        [3] = 2147483647\n", "    m_Name (string) = \"Dumped\"\n",
                                 "externals: 1\n  [1] \"other.assets\", guid 00000000000000000000000000000000, type 0\n"})
            EXPECT_NE(listing.find(line), std::string::npos) << line;
        EXPECT_EQ(listing.find("(the data ends"), std::string::npos);
        EXPECT_EQ(listing.find("bytes after the stored layout"), std::string::npos);
    }
    EXPECT_NE(listings[0].find("little-endian"), std::string::npos);
    EXPECT_NE(listings[1].find("big-endian"), std::string::npos);
}

// A file without type trees is valid, in either byte order: its objects are
// listed without fields, each type is named in a warning, and no object
// counts as failed to decode. The header's sizes are listed with the rest.
TEST_F(SerializedDumpTest, ObjectsWithoutAStoredLayoutAreWarnedAboutButDoNotFailTheFile)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        SerializedFileWriterOptions options;
        options.typeTrees = false;
        options.bigEndian = big;
        SerializedFileWriter writer(options);
        writer.AddObject(*MakeFieldKinds(), 1);
        writer.AddObject(*MakeFieldKinds(), 2);
        writer.AddObject(*Produce<Quarn::GameObject>(), 3);
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        std::string listing;
        std::vector<std::string> warnings;
        EXPECT_EQ(DumpSerializedFile(*reader, listing, warnings), 0);
        EXPECT_EQ(warnings, (std::vector<std::string>{"type 1 (GameObject) has no stored layout: 1 object is listed without fields",
                                                      "type 299 (unknown class) has no stored layout: 2 objects are listed without fields"}));
        EXPECT_NE(listing.find("objects: 3"), std::string::npos) << listing;
        const std::string sizes = "metadata size " + std::to_string(ReadBigU32(bytes, 0)) + ", file size " +
                                  std::to_string(bytes.size()) + ", data offset " + std::to_string(ReadBigU32(bytes, 12)) + "\n";
        EXPECT_NE(listing.find(sizes), std::string::npos) << sizes << listing;
    }
}

// An object whose data ends before its stored layout does fail the listing.
TEST_F(SerializedDumpTest, AnObjectWhoseDataEndsBeforeItsLayoutIsCounted)
{
    SerializedFileWriter writer(SerializedFileWriterOptions{});
    writer.AddObject(*MakeFieldKinds(), 1);
    Bytes bytes(kMemTempAlloc);
    ASSERT_TRUE(writer.WriteToMemory(bytes));
    ReaderPtr reader = Open(bytes);
    ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
    // The object's stored size, cut to 8 bytes, in the reader's table.
    const_cast<SerializedObjectEntry&>(reader->GetObjects()[0]).byteSize = 8;
    std::string listing;
    std::vector<std::string> warnings;
    EXPECT_EQ(DumpSerializedFile(*reader, listing, warnings), 1);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the data ends before its stored layout"), std::string::npos) << warnings[0];
}
