/*
 * Writes small serialized files in memory, opens them again and checks the listing that
 * DumpSerializedFile makes of them. The dump tool's source is included directly, so its functions
 * are compiled into this test. Most checks look for expected text in the listing, while the fields
 * form is also verified against the file's own bytes through ReadBackListed. The return value of
 * the dump is the number of objects that failed to decode, and warnings are collected separately.
 */
#include "SerializedFileTestSupport.h"
#include "scene/GameObject.h"
#include "tools/serialized-dump/SerializedDump.cpp"
#include <sstream>

using namespace serializetest;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class SerializedDumpTest : public SerializedFileTestBase
{
};

// A written file in both byte orders lists the same fields and values.
TEST_F(SerializedDumpTest, ListsTablesAndFieldsOfAWrittenFile)
{
    // Indexed by the loop's bool: 0 holds the little-endian listing and 1 the big-endian one, kept
    // for the comparison after the loop.
    std::string listings[2];
    for (bool big : {false, true})
    {
        FieldKinds* kinds = MakeFieldKinds();
        Quarn::GameObject* named = Produce<Quarn::GameObject>();
        named->SetName("Dumped");
        // Points at the object added below under path 2, in the same file, which is why the
        // listing must show m_FileID 0 and m_PathID 2.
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
        // Must hold before the reader is dereferenced, so a failed load stops the test here.
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        std::vector<std::string> warnings;
        EXPECT_EQ(DumpSerializedFile(*reader, listings[big], warnings), 0);
        EXPECT_TRUE(warnings.empty());
        const std::string& listing = listings[big];
        SCOPED_TRACE(listing);
        // Each text is searched for on its own, so the order of the entries is not checked.
        // Entries with an inner newline do require adjacent lines, such as m_FileID directly
        // followed by m_PathID. The integer 305419896 is 0x12345678, whose four bytes all differ,
        // so a wrong byte order would show. The external's guid is all zeros because the test
        // never sets it.
        for (const char* line : {"version 15, ", "type trees yes", "engine version \"5.1.3p2\"", "types: 2", "objects: 2",
                                 "  path 1: class 299 unknown class, type 299, ", "  path 2: class 1 GameObject, type 1, ",
                                 "      m_FileID (int) = 0\n      m_PathID (SInt64) = 2\n", "    m_Short (SInt16) = -12345\n",
                                 "    m_Int (int) = 305419896\n", "    m_Long (SInt64) = -1250999896491\n", "    m_Double (double) = -3.5e+100\n",
                                 "    m_Text (string) = \"field kinds\"\n", "        [3] = 2147483647\n", "    m_Name (string) = \"Dumped\"\n",
                                 "externals: 1\n  [1] \"other.assets\", guid 00000000000000000000000000000000, type 0\n"})
            EXPECT_NE(listing.find(line), std::string::npos) << line;
        // Neither a short read nor leftover bytes may be reported: each object's layout has to use
        // up its data exactly.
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
        // Two objects of type 299 and one of type 1, so that both the plural and the singular
        // wording of the warning occur.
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
        // The whole vector is compared, so order counts: type 1 comes before type 299 although its
        // object was added last. There is one warning per type, not per object.
        EXPECT_EQ(warnings, (std::vector<std::string>{"type 1 (GameObject) has no stored layout: 1 object is listed without fields",
                                                      "type 299 (unknown class) has no stored layout: 2 objects are listed without fields"}));
        EXPECT_NE(listing.find("objects: 3"), std::string::npos) << listing;
        // The header's numbers are read as big-endian in both passes, because the header keeps
        // that order whatever the option says. The metadata size is at byte 0 and the data offset
        // at byte 12.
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
    // Stops the test if there is no warning, since the next line indexes the first one.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("the data ends before its stored layout"), std::string::npos) << warnings[0];
}

namespace
{
// The number a fields line names, read back from the file's bytes by its
// offset, width and type ("UInt32BE" big-endian, "SInt16" signed), as the
// listing prints it; a text's bytes as they are.
std::string ReadBackListed(const Bytes& bytes, size_t at, size_t width, const std::string& type)
{
    // Compares by subtraction so that a huge offset or width cannot wrap round in a sum; the first
    // test keeps the subtraction from going below zero. With 100 bytes, offset 98 and width 4,
    // only 2 bytes remain and the answer is "(past the end)".
    if (at > bytes.size() || bytes.size() - at < width)
        return "(past the end)";
    if (type == "text")
        return std::string(reinterpret_cast<const char*>(bytes.data()) + at, width);
    // The length test comes first because size() - 2 would wrap for a shorter name.
    const bool big = type.size() > 2 && type.compare(type.size() - 2, 2, "BE") == 0;
    uint64_t value = 0;
    // Assembles the number by shifts, so the result does not depend on the host's byte order.
    // Bytes 01 02 give 0x0102 = 258 when big-endian and 0x0201 = 513 when little-endian. A width
    // of at most 8 fits the 64-bit value.
    for (size_t i = 0; i < width; ++i)
        value |= uint64_t(bytes[at + i]) << (8 * (big ? width - 1 - i : i));
    if (type == "bool")
        return value != 0 ? "true" : "false";
    // The prefix test also accepts names with the "BE" ending, such as "SInt16BE".
    const bool isSigned = type == "int" || type.rfind("SInt", 0) == 0;
    if (!isSigned)
        return std::to_string(value);
    // Sign extension for widths 1 to 8: the value's top bit is moved to bit 63, and the signed
    // shift back copies it down. For width 2 the shift is 48, and 0xCFC7 becomes -12345 instead of
    // 53191.
    const int shift = int(64 - 8 * width);
    return std::to_string(int64_t(value << shift) >> shift);
}
} // namespace

// The fields form lists the header's and the metadata's numbers before the
// objects' data, each at the offset that holds it (read back there, it is
// the listed value), in both byte orders: the header's sizes, the type
// table with every node of each type tree, each object table entry under
// its own object and class, and the external's hash, type and path.
TEST_F(SerializedDumpTest, TheFieldsFormListsTheMetadataAtItsOffsets)
{
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        Quarn::GameObject* named = Produce<Quarn::GameObject>();
        named->SetName("Dumped");
        SerializedFileWriterOptions options;
        options.bigEndian = big;
        SerializedFileWriter writer(options);
        writer.AddObject(*MakeFieldKinds(), 1);
        writer.AddObject(*named, 2);
        FileIdentifier other;
        other.pathName = "other.assets";
        other.type = 3;
        // Only this word of the guid is set. 0x01020304 is 16909060 in decimal, the text expected
        // for guid[1] below, and its four different bytes would reveal a wrong order.
        other.guid[1] = 0x01020304;
        writer.AddExternal(other);
        Bytes bytes(kMemTempAlloc);
        ASSERT_TRUE(writer.WriteToMemory(bytes));
        ReaderPtr reader = Open(bytes);
        ASSERT_EQ(m_LastResult, kSerializedFileLoadSuccess);
        std::string listing;
        std::vector<std::string> warnings;
        EXPECT_EQ(DumpSerializedFile(*reader, listing, warnings, DumpForm::Fields), 0);

        // The metadata follows the header directly, so its end is the header's size plus the
        // metadata size stored at byte 0.
        const size_t metadataEnd = kSerializedFileHeaderSize + ReadBigU32(bytes, 0);
        std::map<std::string, std::vector<std::string>> byPath;  // each metadata path's object, class and value
        size_t metadataLines = 0;
        bool dataSeen = false;
        std::istringstream lines(listing);
        for (std::string line; std::getline(lines, line);)
        {
            std::vector<std::string> columns;
            std::istringstream split(line);
            // A line is split at tabs into offset, width, role, type, object, class, path and
            // value. getline yields nothing after a final tab, so a line with an empty value would
            // give seven columns and fail the check below.
            for (std::string column; std::getline(split, column, '\t');)
                columns.push_back(column);
            ASSERT_EQ(columns.size(), 8u) << line;
            // rfind with position 0 is a starts-with test; paths with neither prefix belong to
            // object data.
            const bool metadata = columns[6].rfind("header.", 0) == 0 || columns[6].rfind("metadata.", 0) == 0;
            if (!metadata)
            {
                // Once a data line has been seen, any later metadata line breaks the expected
                // order and is reported below.
                dataSeen = true;
                continue;
            }
            ++metadataLines;
            EXPECT_FALSE(dataSeen) << "listed after the data: " << line;
            const size_t at = std::stoul(columns[0]);
            const size_t width = std::stoul(columns[1]);
            // The end may equal metadataEnd, as the last metadata number can finish exactly there.
            EXPECT_LE(at + width, metadataEnd) << line;
            // The listed value must match what the bytes at the listed offset and width decode to,
            // so a wrong offset shows up even when the value itself is right.
            EXPECT_EQ(ReadBackListed(bytes, at, width, columns[3]), columns[7]) << line;
            if (columns[3] != "text")
            {
                // Header numbers wider than one byte must be marked "BE" in both passes, metadata
                // numbers only in the big-endian pass. One-byte numbers have no byte order and
                // must not carry the mark; texts are left out altogether.
                EXPECT_EQ(columns[3].find("BE") != std::string::npos,
                          columns[6].rfind("header.", 0) == 0 ? width > 1 : big && width > 1)
                    << line;
            }
            // The columns are reordered to object, class, value and role, the order of the
            // expected rows. A path listed twice would keep only its last line.
            byPath[columns[6]] = {columns[4], columns[5], columns[7], columns[2]};
        }
        SCOPED_TRACE(listing);
        using Row = std::vector<std::string>;
        // The type table and the object table are ordered differently here: types[0] is class 1,
        // while objects[0] is the class 299 object with path 1. Numbers that depend on the layout
        // are taken from the reader or the bytes, so only the ones this test chose are written
        // out.
        const std::vector<std::pair<std::string, Row>> expected = {
            {"header.metadataSize", {"metadata", "SerializedFile", std::to_string(ReadBigU32(bytes, 0)), "length"}},
            {"header.fileSize", {"metadata", "SerializedFile", std::to_string(bytes.size()), "length"}},
            {"header.version", {"metadata", "SerializedFile", "15", "value"}},
            {"header.dataOffset", {"metadata", "SerializedFile", std::to_string(reader->GetDataOffset()), "value"}},
            {"header.endianess", {"metadata", "SerializedFile", big ? "1" : "0", "value"}},
            {"metadata.types", {"metadata", "SerializedFile", "2", "count"}},
            {"metadata.types[0].typeTree.nodeCount",
             {"metadata", "GameObject", std::to_string(reader->FindType(1)->typeTree->Nodes().size()), "count"}},
            {"metadata.types[0].typeTree.nodes[0].level", {"metadata", "GameObject", "0", "value"}},
            {"metadata.types[0].typeTree.nodes[0].byteSize",
             {"metadata", "GameObject", std::to_string(reader->FindType(1)->typeTree->Nodes()[0].m_ByteSize), "value"}},
            {"metadata.objects", {"metadata", "SerializedFile", "2", "count"}},
            {"metadata.objects[0].pathID", {"1", "unknown class", "1", "value"}},
            {"metadata.objects[1].pathID", {"2", "GameObject", "2", "value"}},
            {"metadata.objects[1].classID", {"2", "GameObject", "1", "value"}},
            {"metadata.objects[1].byteSize", {"2", "GameObject", std::to_string(reader->GetObjects()[1].byteSize), "length"}},
            {"metadata.externals", {"metadata", "SerializedFile", "1", "count"}},
            {"metadata.externals[0].guid[1]", {"metadata", "SerializedFile", "16909060", "value"}},
            {"metadata.externals[0].type", {"metadata", "SerializedFile", "3", "value"}},
            {"metadata.externals[0].pathName", {"metadata", "SerializedFile", "other.assets", "value"}},
        };
        for (const auto& [path, row] : expected)
        {
            const auto found = byPath.find(path);
            // Ends the test on a missing path, because the iterator is dereferenced next.
            ASSERT_NE(found, byPath.end()) << path;
            EXPECT_EQ(found->second, row) << path;
        }
        // Every node of both trees has its eight numbers listed.
        const size_t nodes = reader->FindType(1)->typeTree->Nodes().size() + reader->FindType(299)->typeTree->Nodes().size();
        // Counts distinct paths, not lines, so a node number listed twice cannot stand in for a
        // missing one. The "nodeCount" paths do not contain ".nodes[" and are not counted.
        size_t nodeLines = 0;
        for (const auto& entry : byPath)
            nodeLines += entry.first.find(".nodes[") != std::string::npos ? 1 : 0;
        EXPECT_EQ(nodeLines, nodes * 8);
        // The header, type, object and external entries come on top of the node lines, so the
        // total has to be larger.
        EXPECT_GT(metadataLines, nodeLines);
    }
}
