// Comma-separated table files: the header skip, trimming, "+" lists, typed
// reads with their error logs, writing, and numbers in the invariant form
// under a locale whose decimal separator is a comma.
#include "ServicesTestSupport.h"
#include "game/gameplay/common/GameUtils.h"
#include "game/services/CsvReader.h"
#include "game/services/CsvWriter.h"
#include <clocale>
#include <filesystem>
#include <sys/stat.h>
#include <utility>
#include <vector>
#include <fstream>
#include <sstream>

using namespace servicetest;

namespace Game
{
// Faster is 5 but stands third, so a lookup that answered the position instead of the value would
// show. Fast is also the start of Faster, so only whole names may match.
enum class Speed : int32_t
{
    Slow = 1,
    Fast = 2,
    Faster = 5,
};
template<>
struct EnumMembers<Speed>
{
    static constexpr std::pair<const char*, Speed> kMembers[] = {
        {"Slow", Speed::Slow}, {"Fast", Speed::Fast}, {"Faster", Speed::Faster}};
};
} // namespace Game

namespace
{
class CsvTest : public ServicesTest
{
protected:
    std::string Write(const std::string& name, const std::string& text)
    {
        const std::string path = m_Files / name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before a reader opens it. Binary mode keeps the line ends exactly as given.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    static std::string Contents(const std::string& path)
    {
        // A file that cannot be opened gives an empty text here, the same as an empty file.
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    static std::vector<std::string> Strings(mrt::ArrayOf<mrt::String*>* array)
    {
        std::vector<std::string> items;
        for (int64_t i = 0; i < array->Length(); ++i)
            items.push_back(U(array->Items()[i]));
        return items;
    }
    // Taking the log also empties it, so each call answers only what was logged since the last
    // one.
    static std::vector<std::string> Messages()
    {
        std::vector<std::string> messages;
        for (const scenetest::LogEntry& entry : scenetest::TakeLog())
            messages.push_back(entry.message);
        return messages;
    }

    TempFolder m_Files;
};

TEST_F(CsvTest, TheHeaderIsSkippedAndFieldsAreTrimmedAndTyped)
{
    // A header with no record after it leaves nothing to read, so the first ReadLine already
    // answers false.
    CsvReader* empty = CsvReader::New(S(Write("empty.csv", "name,score\n")), false);
    EXPECT_FALSE(empty->ReadLine());

    // The three records end in "\n" while the header ends in "\r\n", and the last record has no
    // line end. The first field mixes spaces and quotes at both ends: all of them are stripped, so
    // the doubled quote is not turned into a literal one.
    CsvReader* reader = CsvReader::New(
        S(Write("table.csv", "text,int,float,list\r\n  \" abc\"\"  ,12, 1.5 ,a+b+c\n,  -3,+2e3,\nlast,7,.5,x")), false);
    ASSERT_TRUE(reader->ReadLine());
    // LineNumber counts records from 0 without the header, whereas the log messages call this same
    // record 1.
    EXPECT_EQ(reader->LineNumber, 0);
    EXPECT_EQ(U(reader->ReadString()), "abc");
    EXPECT_EQ(reader->ReadInt(), 12);
    EXPECT_EQ(reader->ReadFloat(), 1.5f);
    EXPECT_EQ(Strings(reader->ReadList()), (std::vector<std::string>{"a", "b", "c"}));

    ASSERT_TRUE(reader->ReadLine());
    EXPECT_EQ(U(reader->ReadString()), "");
    EXPECT_EQ(reader->ReadInt(), -3);
    // A leading plus and an exponent are both accepted: +2e3 reads as 2000.
    EXPECT_EQ(reader->ReadFloat(), 2000.0f);
    EXPECT_EQ(reader->ReadList()->Length(), 0) << "an empty list field is an empty array";

    ASSERT_TRUE(reader->ReadLine()) << "the last line needs no line end";
    EXPECT_EQ(U(reader->ReadString()), "last");
    // The fields 7, .5 and x were never read; moving on drops them without a message.
    EXPECT_FALSE(reader->ReadLine());
    EXPECT_TRUE(Messages().empty());
    reader->Dispose();
    // A second Dispose must do no harm, and a disposed reader answers that there are no more
    // records.
    reader->Dispose();
    EXPECT_FALSE(reader->ReadLine());
}

TEST_F(CsvTest, MissingAndMalformedFieldsGiveDefaultsAndLogUnlessQuiet)
{
    const std::string path = Write("bad.csv", "h\nx,abc,2\nfirst\n");
    for (bool quiet : {false, true})
    {
        SCOPED_TRACE(quiet);
        scenetest::ClearLog();
        CsvReader* reader = CsvReader::New(S(path), quiet);
        ASSERT_TRUE(reader->ReadLine());
        EXPECT_EQ(U(reader->ReadString()), "x");
        EXPECT_EQ(reader->ReadInt(), 0) << "not a number";
        // The failed read of "abc" still used up its field, so this read gets the third field and
        // not "abc" again.
        EXPECT_EQ(reader->ReadFloat(), 2.0f);
        EXPECT_EQ(U(reader->ReadString()), "") << "past the last field";
        EXPECT_EQ(reader->ReadInt(), 0);
        EXPECT_EQ(reader->ReadList()->Length(), 0);
        ASSERT_TRUE(reader->ReadLine());
        EXPECT_EQ(reader->ReadFloat(), 0.0f);
        EXPECT_EQ(reader->ReadFloat(), 0.0f);
        // Record 1 has three fields, so the three reads past its end all name field 4: the
        // position stops there instead of counting on to 5 and 6. In record 2, "first" uses up
        // field 1 and the next read finds no field 2.
        const std::vector<std::string> expected =
            quiet ? std::vector<std::string>{}
                  : std::vector<std::string>{"CSV record 1, field 2 is not a number: abc", "CSV record 1 has no field 4",
                                             "CSV record 1 has no field 4", "CSV record 1 has no field 4",
                                             "CSV record 2, field 1 is not a number: first", "CSV record 2 has no field 2"};
        EXPECT_EQ(Messages(), expected);
    }
}

TEST_F(CsvTest, EnumerationFieldsIgnoreCaseAndFallBackToTheDefault)
{
    // The record has five fields, so the sixth read runs past its end. Where a name should match,
    // the default passed in differs from the expected value, so falling back cannot pass for a
    // match.
    CsvReader* reader = CsvReader::New(S(Write("enum.csv", "kind\nFAST,faster,,nope,slow")), false);
    ASSERT_TRUE(reader->ReadLine());
    EXPECT_EQ(GameUtils::ReadEnum(reader, Speed::Slow), Speed::Fast);
    EXPECT_EQ(GameUtils::ReadEnum(reader, Speed::Slow), Speed::Faster);
    EXPECT_EQ(GameUtils::ReadEnum(reader, Speed::Fast), Speed::Fast) << "empty field";
    EXPECT_EQ(GameUtils::ReadEnum(reader, Speed::Faster), Speed::Faster) << "unknown name";
    // The reader's own ReadEnum goes on from the same position as the GameUtils calls, so it gets
    // the fifth field, "slow".
    EXPECT_EQ(reader->ReadEnum(Speed::Fast), Speed::Slow);
    EXPECT_EQ(reader->ReadEnum(Speed::Fast), Speed::Fast) << "past the end";
}

TEST_F(CsvTest, WritingTheHeaderAndRecords)
{
    const std::string path = m_Files / "out.csv";
    auto* names = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 2);
    names->Items()[0] = S("name");
    names->Items()[1] = S("score");
    CsvWriter* writer = CsvWriter::New(S(path), names);
    writer->WriteString(S("x"));
    writer->WriteInt(5);
    writer->EndLine();
    // The writer is still open here, so EndLine itself must have brought the finished record to
    // the file.
    EXPECT_EQ(Contents(path), "name,score\nx,5\n");

    auto* items = mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 3);
    items->Items()[0] = S("a");
    items->Items()[1] = S("b");
    items->Items()[2] = S("c");
    writer->WriteList(items);
    // An empty list still takes up a field, which shows as the two commas in a row in
    // "a+b+c,,0.1".
    writer->WriteList(mrt::ArrayNewOf<mrt::String*>(mrt::GetClass<mrt::String>(), 0));
    writer->WriteFloat(0.1f);
    writer->EndLine();
    // This record gets no EndLine: Dispose must still write it out, and adds no line end of its
    // own.
    writer->WriteString(S("open"));
    writer->Dispose();
    EXPECT_EQ(Contents(path), "name,score\nx,5\na+b+c,,0.1\nopen");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CsvTest, NumbersStayInvariantUnderACommaLocale)
{
    // The text is copied at once because a later setlocale call may overwrite the storage that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    bool comma = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_ALL, name) != nullptr)
        {
            comma = true;
            break;
        }
    // A setlocale call that fails changes nothing, so skipping here leaves the locale as it was.
    if (!comma)
        GTEST_SKIP() << "no locale with a decimal comma";
    const std::string path = m_Files / "numbers.csv";
    // Without column names the writer still puts out an empty header line. The reader skips that
    // line as the header, so the first record is not lost.
    CsvWriter* writer = CsvWriter::New(S(path), nullptr);
    writer->WriteFloat(1.5f);
    writer->WriteFloat(-2.25e-7f);
    writer->WriteInt(-40);
    writer->EndLine();
    CsvReader* reader = CsvReader::New(S(path), false);
    ASSERT_TRUE(reader->ReadLine());
    EXPECT_EQ(reader->ReadFloat(), 1.5f);
    EXPECT_EQ(reader->ReadFloat(), -2.25e-7f);
    EXPECT_EQ(reader->ReadInt(), -40);
    std::setlocale(LC_ALL, previous.c_str());
    // With a decimal comma 1.5 would become "1,5" and split into two fields. The exponent is
    // written with a capital E and at least two digits, so -2.25e-7 becomes -2.25E-07.
    EXPECT_EQ(Contents(path), "\n1.5,-2.25E-07,-40\n");
    EXPECT_TRUE(Messages().empty());
}

TEST_F(CsvTest, FilesThatCannotBeOpenedAreLogged)
{
    CsvReader* reader = CsvReader::New(S(m_Files / "missing.csv"), false);
    EXPECT_FALSE(reader->ReadLine());
    std::vector<std::string> log = Messages();
    ASSERT_EQ(log.size(), 1u);
    // rfind from position 0 is a starts-with test; the reason that follows is left open here.
    EXPECT_EQ(log[0].rfind("CSV file not read: " + m_Files / "missing.csv" + " because ", 0), 0u) << log[0];
    CsvReader::New(S(m_Files / "missing.csv"), true);
    EXPECT_TRUE(Messages().empty()) << "quiet";
    // What is no regular file is refused at once for what it is (a folder
    // read as an empty table; a FIFO with no writer held a blocking open for
    // ever; a device read without end).
    ASSERT_EQ(mkfifo((m_Files / "fifo.csv").c_str(), 0644), 0);
    // The link is followed before the kind is judged: the expected reason speaks of a device, not
    // of a link.
    std::filesystem::create_symlink("/dev/zero", m_Files / "zero.csv");
    std::filesystem::create_directory(m_Files / "folder.csv");
    for (const auto& [name, reason] : std::vector<std::pair<std::string, std::string>>{
             {"folder.csv", "a directory, not a file"},
             {"fifo.csv", "a FIFO, not a file"},
             {"zero.csv", "a device, not a file"}})
    {
        EXPECT_FALSE(CsvReader::New(S(m_Files / name), false)->ReadLine());
        log = Messages();
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0], "CSV file not read: " + m_Files / name + " because " + reason);
    }

    const std::string blocked = m_Files / "no-such-folder/out.csv";
    // The missing parent folder is not created. The writer can still be used after the failure,
    // and its three calls together leave a single message.
    CsvWriter* writer = CsvWriter::New(S(blocked), nullptr);
    writer->WriteString(S("x"));
    writer->EndLine();
    writer->Dispose();
    log = Messages();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("CSV file not written: " + blocked + " because ", 0), 0u) << log[0];
    EXPECT_FALSE(std::ifstream(blocked).good());
}
} // namespace
