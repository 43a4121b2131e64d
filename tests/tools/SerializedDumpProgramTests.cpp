// serialized-dump over small hand-made files: what it says of a file it
// cannot read (the reader's own reason, or what stands in the file's place),
// and the status of a valid file without type trees; and its fields form
// over files of the default data.
#include "tests/support/RunProgram.h"
#include "tests/support/TempFolder.h"
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{
// A version 15 file in either byte order, without type trees: one type
// (GameObject) and the objects at the path IDs given, each of 4 bytes.
struct HandMadeFile
{
    bool big = false;
    std::vector<int64_t> pathIDs = {1, 2};

    std::string metadata;
    void U8(uint8_t v) { metadata.push_back(char(v)); }
    void Word(uint64_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            metadata.push_back(char(v >> (8 * (big ? bytes - 1 - i : i))));
    }
    void Align() { metadata.append((4 - (metadata.size() % 4)) % 4, '\0'); }

    std::string Bytes()
    {
        metadata.clear();
        metadata += std::string("5.1.3p2", 8);
        Word(9, 4);       // target platform
        U8(0);            // no type trees
        Word(1, 4);       // one type: GameObject, no hash
        Word(1, 4);
        metadata.append(16, '\0');
        Word(pathIDs.size(), 4);
        for (size_t i = 0; i < pathIDs.size(); ++i)
        {
            Align();
            Word(uint64_t(pathIDs[i]), 8);
            Word(uint32_t(4 * i), 4); // byte start
            Word(4, 4);               // byte size
            Word(1, 4);               // type ID
            Word(1, 2);               // class ID
            Word(0xFFFF, 2);          // no script
            U8(0);                    // not stripped
        }
        Word(0, 4); // script references
        Word(0, 4); // externals
        U8(0);      // user information
        const uint32_t dataOffset = uint32_t(20 + metadata.size() + 15) & ~15u;
        const uint32_t fileSize = dataOffset + uint32_t(4 * pathIDs.size());
        std::string header;
        for (uint32_t v : {uint32_t(metadata.size()), fileSize, 15u, dataOffset})
            for (int i = 3; i >= 0; --i)
                header.push_back(char(v >> (8 * i)));
        header += std::string(1, big ? '\1' : '\0') + std::string(3, '\0');
        std::string file = header + metadata;
        file.resize(dataOffset, '\0');
        file.append(4 * pathIDs.size(), '\x11');
        return file;
    }
};

void PutBig32(std::string& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char(v >> (8 * (3 - i)));
}

ProgramRun Dump(const std::string& path)
{
    return RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " + ShellQuote(path));
}
} // namespace

// A valid file without type trees, in both byte orders: listed whole, its
// objects without fields (one warning per type), the header's sizes with
// the rest of the header, and status 0.
TEST(SerializedDumpProgram, AValidFileWithoutTypeTreesEndsWithStatusZero)
{
    TempFolder folder;
    for (bool big : {false, true})
    {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        HandMadeFile made;
        made.big = big;
        const std::string bytes = made.Bytes();
        const std::string path = folder / "plain.assets";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        const ProgramRun run = Dump(path);
        EXPECT_EQ(run.status, 0) << run.output;
        const std::string sizes = "metadata size " + std::to_string(made.metadata.size()) + ", file size " +
                                  std::to_string(bytes.size()) + ", data offset " + std::to_string(bytes.size() - 8) + "\n";
        for (const std::string& line : {std::string(big ? "big-endian" : "little-endian"), sizes, std::string("objects: 2"),
                                        std::string("serialized-dump: warning: type 1 (GameObject) has no stored layout: "
                                                    "2 objects are listed without fields")})
            EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << run.output;
    }
}

// Each fault of a file is named by its own reason, after the path and "not a
// serialized file"; what is not a file is said for what it is. Status 1.
TEST(SerializedDumpProgram, AFileThatCannotBeReadIsRefusedWithItsReason)
{
    TempFolder folder;
    const std::string good = HandMadeFile().Bytes();
    struct Case
    {
        const char* name;
        std::function<std::string()> bytes;
        std::string says;
    };
    auto damaged = [&](const std::function<void(std::string&)>& damage) {
        return [=] {
            std::string bytes = good;
            damage(bytes);
            return bytes;
        };
    };
    const uint32_t fileSize = uint32_t(good.size());
    // The offset of the object count: right after the type table.
    const size_t count = 20 + 8 + 4 + 1 + 4 + 4 + 16;
    const std::vector<Case> cases = {
        {"a truncated header", damaged([](std::string& b) { b.resize(12); }),
         "it is shorter than a serialized file header (12 bytes, the header has 20)"},
        {"a cut file", damaged([](std::string& b) { b.resize(b.size() - 1); }),
         "its header gives a file size of " + std::to_string(fileSize) + " bytes, more than the " +
             std::to_string(fileSize - 1) + " there are"},
        {"metadata past the end", damaged([=](std::string& b) { PutBig32(b, 0, fileSize); }),
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a metadata size of " +
             std::to_string(fileSize) + ": the metadata passes its end"},
        {"a data offset past the end", damaged([=](std::string& b) { PutBig32(b, 12, fileSize + 1); }),
         "its header gives a file size of " + std::to_string(fileSize) + " bytes and a data offset of " +
             std::to_string(fileSize + 1) + ", past its end"},
        {"a byte order mark of 7", damaged([](std::string& b) { b[16] = 7; }), "its byte order mark is 7"},
        {"a huge object count", damaged([=](std::string& b) { b[count + 3] = 0x40; }),
         "the object table gives a count of 1073741826, more than the "},
        {"a negative object count", damaged([=](std::string& b) { b[count + 3] = char(0x80); }),
         "the object table gives a negative count (-2147483646)"},
        {"a type tree flag on a table without trees", damaged([](std::string& b) { b[20 + 8 + 4] = 1; }),
         "the type tree of type 1 is damaged: "},
        {"an unsorted object table",
         [] {
             HandMadeFile made;
             made.pathIDs = {355, 4194304355, 356};
             return made.Bytes();
         },
         "the object table is out of order: path ID 356 follows 4194304355"},
        {"a path ID twice",
         [] {
             HandMadeFile made;
             made.pathIDs = {3, 3};
             return made.Bytes();
         },
         "path ID 3 is in the object table twice"},
        {"another target", damaged([](std::string& b) { b[20 + 8] = 5; }),
         "it was made for another build target (5, this one is 9)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "damaged.assets";
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes();
        const ProgramRun run = Dump(path);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("serialized-dump: " + path + ": not a serialized file: " + c.says), std::string::npos)
            << run.output;
    }

    // What stands where a file should be.
    ASSERT_EQ(mkdir((folder / "a folder").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder / "a fifo").c_str(), 0644), 0);
    for (const auto& [name, says] : std::vector<std::pair<std::string, std::string>>{
             {"a folder", "is a directory, not a file"}, {"a fifo", "is a FIFO, not a file"}, {"nothing", "does not exist"}})
    {
        SCOPED_TRACE(name);
        const ProgramRun run =
            RunProgram("timeout 30 " + ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " + ShellQuote(folder / name));
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find("serialized-dump: " + (folder / name) + " " + says + "\n"), std::string::npos) << run.output;
    }
}

// Under valgrind the program's heaps stay on the system allocator, which
// valgrind watches: a run over a valid file (its read thread ends, and with
// it the thread's cache of small blocks) reports no error.
TEST(SerializedDumpProgram, RunsCleanUnderValgrind)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer build does not run under valgrind";
#endif
    if (RunProgram("command -v valgrind").status != 0)
        GTEST_SKIP() << "valgrind is not installed";
    TempFolder folder;
    const std::string path = folder / "plain.assets";
    std::ofstream(path, std::ios::binary) << HandMadeFile().Bytes();
    const ProgramRun run = RunProgram("valgrind -q --error-exitcode=99 " + ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " " +
                                      ShellQuote(path));
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Invalid free"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("objects: 2"), std::string::npos) << run.output;
}

// The fields form lists each number of a file with type trees where it is:
// the bytes at each line's offset read back as the line's value, in the
// line's type, and arrays' counts and strings' lengths are among them. Given
// twice, the option is refused.
TEST(SerializedDumpProgram, FieldsListEachNumberWhereItIs)
{
    TempFolder folder;
    const ProgramRun made = RunProgram(ShellQuote(QUARN_MAKE_DATA_PROGRAM) + " " + ShellQuote(folder / "Data"));
    ASSERT_EQ(made.status, 0) << made.output;
    for (const char* name : {"level0", "quarn default resources"})
    {
        SCOPED_TRACE(name);
        const std::string path = folder / (std::string("Data/") + name);
        const ProgramRun run = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " --fields " + ShellQuote(path));
        ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::map<std::string, int> kinds;
        size_t lines = 0;
        size_t metadataLines = 0;
        std::istringstream listing(run.output);
        for (std::string line; std::getline(listing, line);)
        {
            if (line.rfind("serialized-dump: ", 0) == 0)
                continue;
            std::vector<std::string> columns;
            std::istringstream words(line);
            for (std::string column; std::getline(words, column, '\t');)
                columns.push_back(column);
            ASSERT_EQ(columns.size(), 8u) << line;
            const size_t offset = std::stoull(columns[0]);
            const size_t size = std::stoull(columns[1]);
            const std::string& type = columns[3];
            ASSERT_LE(offset + size, bytes.size()) << line;
            // The header's numbers are big-endian (their type says so); the
            // metadata's texts are their bytes.
            const bool big = type.size() > 2 && type.compare(type.size() - 2, 2, "BE") == 0;
            if (type == "text")
            {
                EXPECT_EQ(columns[7], bytes.substr(offset, size)) << line;
                continue;
            }
            uint64_t raw = 0;
            for (size_t i = 0; i < size; ++i)
                raw |= uint64_t(uint8_t(bytes[offset + i])) << (8 * (big ? size - 1 - i : i));
            char text[64];
            if (type == "float" && size == 4)
            {
                float f;
                const uint32_t word = uint32_t(raw);
                std::memcpy(&f, &word, 4);
                std::snprintf(text, sizeof(text), "%g", double(f));
            }
            else if (type == "bool")
                std::snprintf(text, sizeof(text), "%s", raw != 0 ? "true" : "false");
            else if (type == "int" || type == "SInt32")
                std::snprintf(text, sizeof(text), "%d", int(int32_t(uint32_t(raw))));
            else if (type == "SInt8")
                std::snprintf(text, sizeof(text), "%d", int(int8_t(raw)));
            else if (type == "SInt16")
                std::snprintf(text, sizeof(text), "%d", int(int16_t(raw)));
            else if (type == "SInt64")
                std::snprintf(text, sizeof(text), "%lld", (long long)(int64_t(raw)));
            else if (type == "double")
                continue;
            else
                std::snprintf(text, sizeof(text), "%llu", (unsigned long long)raw);
            EXPECT_EQ(columns[7], text) << line;
            ++kinds[columns[2]];
            ++lines;
            metadataLines += columns[6].rfind("metadata.", 0) == 0 ? 1 : 0;
        }
        EXPECT_GT(lines, 100u);
        EXPECT_GT(kinds["value"], 0);
        EXPECT_GT(kinds["count"], 0);
        EXPECT_GT(kinds["length"], 0);
        EXPECT_GT(metadataLines, 100u);
    }
    const ProgramRun twice = RunProgram(ShellQuote(QUARN_SERIALIZED_DUMP_PROGRAM) + " --fields --fields " +
                                        ShellQuote(folder / "Data/level0"));
    EXPECT_EQ(twice.status, 2) << twice.output;
    EXPECT_NE(twice.output.find("--fields is given twice"), std::string::npos) << twice.output;
}
