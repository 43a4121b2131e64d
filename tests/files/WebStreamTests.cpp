/*
 * Tests web streams from header to finished files. A test builds a stream from a list of files,
 * feeds it to a decompressor whole or in pieces, lets the worker thread finish, and compares the
 * written files with the originals. Without a URL the files go to memory and vanish with the
 * stream; with one they go to the disk cache and stay. The fixture holds a reference to each
 * decompressor it makes, and results are read after an update call, which brings the worker's
 * progress to the calling thread.
 */
#include "FileSystemFixture.h"
#include "WebStreamWriter.h"
#include "core/threads/Thread.h"
#include "core/utility/PathNameUtility.h"
#include "core/utility/StringUtility.h"
#include "files/CacheManager.h"
#include "files/FileStream.h"
#include "files/WebStreamDecompressor.h"
#include <functional>
#include <map>

using namespace webstreamtest;

namespace
{
// Held constant, so the last-use time stored with a cached bundle can be compared exactly.
int64_t g_Now = 1700000000;
int64_t FakeClock() { return g_Now; }

// One directory line written as given, with no check that offset and size make sense. Offsets
// count from the start of the content, directory included.
struct RawEntry
{
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// Content with a hand-made directory: files may overlap or run past the end.
std::string HandMadeContent(const std::vector<RawEntry>& entries, size_t totalSize)
{
    // The layout is a count, then for each entry its name with a closing NUL, the offset and the
    // size. A single entry "../evil" takes 4 + 8 + 4 + 4 = 20 bytes, so data at offset 40 lies
    // clear of the directory.
    std::string content;
    PutU32(content, uint32_t(entries.size()));
    for (const RawEntry& entry : entries)
    {
        content += entry.name;
        content += '\0';
        PutU32(content, entry.offset);
        PutU32(content, entry.size);
    }
    // Filled up to the wanted size, but never shortened, so a long directory is not cut off.
    content.resize(std::max(content.size(), totalSize), 'x');
    return content;
}

// Covers the sizes and names that take different paths: a file longer than a 256 KB window, one in
// nested folders, an empty one, and one that begins in the middle of a window.
std::vector<StreamFile> LargeFiles()
{
    return {{"CAB-main", MakeBytes(300000, 1)},
            {"sub/dir/a.txt", "hello"},
            {"empty", ""},
            {"b.bin", MakeBytes(70000, 2)}};
}
} // namespace

// Owns the decompressors made through Make and sets the clock the cache reads.
class WebStreamTest : public FileSystemTest
{
protected:
    void SetUp() override
    {
        FileSystemTest::SetUp();
        SetCacheClock(&FakeClock);
    }
    void TearDown() override
    {
        // Streams are released while the cache manager is still up, because one that was
        // downloading into the cache may still hold a folder there.
        for (WebStreamDecompressor* decompressor : m_Made)
            decompressor->Release();
        m_Made.clear();
        GetCacheManager().Shutdown();
        SetCacheClock(nullptr);
        FileSystemTest::TearDown();
    }

    // An empty URL asks for a memory stream, any other for the disk cache, and a CRC of 0 for no
    // check. The fixture keeps one reference, released in TearDown. A test that releases the
    // stream itself must take it out of m_Made first, or it would be released twice.
    WebStreamDecompressor* Make(const std::string& url = "", uint32_t crc = 0, Hash128 version = Hash128())
    {
        WebStreamDecompressor* decompressor =
            QuarnNew<WebStreamDecompressor>(kMemFile, url, version.hashData.u64[0], version.hashData.u64[1], crc);
        decompressor->Retain();
        m_Made.push_back(decompressor);
        return decompressor;
    }

    // Whole stream: in one call, or in random pieces with the last marked complete.
    static void Feed(WebStreamDecompressor* decompressor, const std::string& bytes, bool oneCall, uint32_t seed = 7)
    {
        if (oneCall)
        {
            decompressor->FeedData(bytes.data(), bytes.size(), true);
        }
        else
        {
            // The split depends on the seed alone, so a failing run can be repeated with the same
            // pieces.
            const std::vector<std::string> pieces = RandomSplit(bytes, seed, 40000);
            for (size_t i = 0; i < pieces.size(); ++i)
                decompressor->FeedData(pieces[i].data(), pieces[i].size(), i + 1 == pieces.size());
        }
        // Waits for the worker and takes over its result, so the caller can check errors and files
        // right away.
        decompressor->StopThreadAndUpdate();
    }

    // Each file of the stream is complete with the right bytes.
    void ExpectFiles(WebStreamDecompressor* decompressor, const std::vector<StreamFile>& files)
    {
        ASSERT_NE(decompressor->GetFileStream(), nullptr);
        // Keyed by name, so a name listed twice would make the map smaller than the file list and
        // fail the size check.
        std::map<std::string, std::string> written;
        for (const FileStream::Entry& entry : decompressor->GetFileStream()->GetEntries())
            written[entry.name] = entry.writtenPath;
        ASSERT_EQ(written.size(), files.size());
        for (const StreamFile& file : files)
        {
            // A name the stream does not have yields an empty path here and fails with the file's
            // name. The contents are compared as a plain condition, so a mismatch does not print
            // hundreds of kilobytes.
            ASSERT_FALSE(written[file.name].empty()) << file.name;
            EXPECT_TRUE(Get(written[file.name]) == file.data) << file.name;
        }
    }

    static bool WaitUntil(const std::function<bool()>& condition)
    {
        // Gives up after 20 seconds, so a stalled worker fails the test and does not hang it. The
        // condition is tried before the clock, and one that already holds returns at once.
        const double deadline = GetTimeSinceStartup() + 20.0;
        while (!condition())
        {
            if (GetTimeSinceStartup() > deadline)
                return false;
            Thread::Sleep(0.001);
        }
        return true;
    }

    // Holds one reference for each stream. Tests that drop a stream early use pop_back, which is
    // right just for the one made last.
    std::vector<WebStreamDecompressor*> m_Made;
};

TEST(WebStreamHeader, ParsesVersionsAndRefusesWhatIsNoStream)
{
    const std::string content = BuildContent({{"a", "abc"}});
    for (uint32_t version = 1; version <= 3; ++version)
    {
        StreamOptions options;
        options.version = version;
        options.levelEnds = {2, uint32_t(content.size())};
        const std::string stream = BuildWebStream(content, options);
        // Points into the string's buffer, so the string has to stay alive and unchanged while it
        // is parsed.
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(stream.data());
        WebStreamHeader header;
        ASSERT_EQ(ParseWebStreamHeader(header, begin, begin + stream.size()), kWebStreamParsed) << version;
        EXPECT_TRUE(header.parsed);
        EXPECT_FALSE(header.compressed);
        EXPECT_EQ(header.streamVersion, version);
        EXPECT_EQ(header.secondVersion, "5.1.3p2");
        EXPECT_EQ(header.levels.size(), 2u);
        EXPECT_EQ(header.levels[1].second, content.size());
        // Version 1 does not carry the complete size, and the field stays 0.
        EXPECT_EQ(header.completeFileSize, version >= 2 ? stream.size() : 0u);
        // The content follows the header directly, so the header size is also the offset of the
        // body.
        EXPECT_EQ(header.headerSize, stream.size() - content.size());
        // Every cut inside the header asks for more bytes.
        for (size_t cut = 0; cut < header.headerSize; ++cut)
            EXPECT_EQ(ParseWebStreamHeader(header, begin, begin + cut), kWebStreamNeedMoreData) << version << " " << cut;
    }

    // One byte of a good header changed.
    struct Case
    {
        const char* what;
        size_t at;
        char value;
        int expected;
    };
    StreamOptions options;
    const std::string good = BuildWebStream(content, options);
    // Adds up the fields in front: 9 bytes of signature with its NUL, 4 of version, strings of 6
    // and 8 bytes, and two numbers of 4, the second being the header size. The sum is 35, so 34 is
    // the last byte of the header size and 38 the last byte of the levels needed.
    const size_t levelsNeededAt = 9 + 4 + 6 + 8 + 4 + 4;
    const Case cases[] = {
        {"other signature", 5, 'X', kWebStreamInvalid},
        {"levels needed above count", levelsNeededAt + 3, 2, kWebStreamInvalid},
        {"header size inside the fields", levelsNeededAt - 1, 4, kWebStreamInvalid},
        {"compressed signature", 5, 'W', kWebStreamParsed},
    };
    for (const Case& c : cases)
    {
        std::string stream = good;
        stream[c.at] = c.value;
        // Changing one letter would give "QuarnWaw", so this row swaps all three to get the
        // compressed signature. The body stays plain, which does not matter as the header alone is
        // parsed.
        if (c.value == 'W')
            stream.replace(5, 3, "Web");
        const uint8_t* begin = reinterpret_cast<const uint8_t*>(stream.data());
        WebStreamHeader header;
        EXPECT_EQ(ParseWebStreamHeader(header, begin, begin + stream.size()), c.expected) << c.what;
    }
    const std::string text = "HTTP/1.1 404 Not Found\r\n";
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(text.data());
    WebStreamHeader header;
    // Text that starts like no signature is refused at once, instead of waiting for more bytes.
    EXPECT_EQ(ParseWebStreamHeader(header, begin, begin + text.size()), kWebStreamInvalid);
    EXPECT_EQ(ParseWebStreamHeader(header, begin, begin + 3), kWebStreamInvalid) << "no signature starts so";
}

// Versions 1 to 3, plain and LZMA bodies, whole and in random pieces: every
// file arrives under "mem:/" with its bytes, every level becomes available.
TEST_F(WebStreamTest, StreamsWriteTheirFilesIntoMemory)
{
    const std::vector<StreamFile> files = LargeFiles();
    const std::string content = BuildContent(files);
    for (bool compressed : {false, true})
        for (uint32_t version = 1; version <= 3; ++version)
            for (bool oneCall : {true, false})
            {
                SCOPED_TRACE(testing::Message() << "compressed " << compressed << " version " << version << " one call "
                                                << oneCall);
                StreamOptions options;
                options.compressed = compressed;
                options.version = version;
                options.levelsNeeded = 2;
                // The first level ends halfway through the content, the second at its end, so both
                // count as available just when everything has been written.
                options.levelEnds = {uint32_t(content.size() / 2), uint32_t(content.size())};
                WebStreamDecompressor* decompressor = Make();
                // The version serves as the seed, so each version is cut into different pieces.
                Feed(decompressor, BuildWebStream(content, options), oneCall, version);
                ASSERT_FALSE(decompressor->HasError()) << decompressor->GetError();
                EXPECT_TRUE(decompressor->IsFinished());
                EXPECT_TRUE(decompressor->IsDone());
                EXPECT_TRUE(decompressor->IsReady());
                EXPECT_EQ(decompressor->GetLevelsAvailable(), 2);
                // A finished stream has left the list of those that still need updates.
                EXPECT_FALSE(WebStreamDecompressor::IsListed(decompressor));
                EXPECT_EQ(decompressor->GetFileStream()->GetStreamKind(),
                          compressed ? FileStream::kCompressedMemory : FileStream::kUncompressedMemory);
                EXPECT_EQ(decompressor->GetFileStream()->GetFolder().rfind("mem:/", 0), 0u);
                ExpectFiles(decompressor, files);
                // Taken off the fixture's list because this test releases the stream itself, to
                // see its folder disappear.
                m_Made.pop_back();
                // Copied before the release, as the file stream that knows the folder goes away
                // with the decompressor.
                const std::string folder = decompressor->GetFileStream()->GetFolder();
                decompressor->Release();
                EXPECT_FALSE(DirectoryExists(folder)) << "the stream's files go with it";
            }
}

TEST_F(WebStreamTest, SecondStreamOfTheSameNameGetsItsOwnFolder)
{
    const std::vector<StreamFile> files = {{"CAB-1234", "data"}};
    const std::string stream = BuildWebStream(BuildContent(files), StreamOptions());
    WebStreamDecompressor* first = Make();
    WebStreamDecompressor* second = Make();
    Feed(first, stream, true);
    Feed(second, stream, true);
    // The folder is named after the first file in the stream. The first stream is still alive and
    // occupies that name, so the second falls back to a numbered one.
    EXPECT_EQ(first->GetFileStream()->GetFolder(), "mem:/CAB-1234");
    EXPECT_EQ(second->GetFileStream()->GetFolder(), "mem:/QuarnWebStream-1");
    ExpectFiles(second, files);
}

// A directory not in offset order, with files spanning the 256 KB windows.
TEST_F(WebStreamTest, DirectoryOutOfOffsetOrderWritesEveryFileOnce)
{
    // The data lies in the order a to e. "a" crosses the window boundary at 262144 and "c", which
    // starts shortly after 300000, crosses the one at 524288, so both have to be written in parts.
    const std::vector<StreamFile> files = {{"a", MakeBytes(300000, 3)},
                                           {"b", "small"},
                                           {"c", MakeBytes(280000, 4)},
                                           {"d", MakeBytes(5, 5)},
                                           {"e", MakeBytes(140000, 6)}};
    // Each listing gives the order of the directory lines: {4, 3, 2, 1, 0} names "e" first
    // although its data comes last.
    const std::vector<std::vector<size_t>> listings = {{4, 3, 2, 1, 0}, {1, 3, 0, 4, 2}, {2, 0, 4, 1, 3}};
    for (const std::vector<size_t>& listing : listings)
        for (bool compressed : {false, true})
        {
            StreamOptions options;
            options.compressed = compressed;
            // One CRC serves all three listings, since it is taken over the files and not over the
            // directory.
            WebStreamDecompressor* decompressor = Make("", ContentCRC(files));
            Feed(decompressor, BuildWebStream(BuildContent(files, listing), options), false, uint32_t(listing[0]));
            ASSERT_FALSE(decompressor->HasError()) << decompressor->GetError();
            ExpectFiles(decompressor, files);
            const std::vector<FileStream::Entry> entries = decompressor->GetFileStream()->GetEntries();
            for (size_t i = 0; i < listing.size(); ++i)
                EXPECT_EQ(entries[i].name, files[listing[i]].name) << "entries keep directory order";
        }
}

// Names that would leave the folder and directories that cannot be
// written are refused.
TEST_F(WebStreamTest, UnsafeOrInconsistentDirectoriesAreRefused)
{
    // Each row has one fault, judged against a content of 100 bytes whose directory ends before
    // offset 40. "./." leaves no name once normalised. In the overlap row "first" covers 60 to 80
    // and "second" starts at 70. In the last row 0xFFFFFFF0 + 0x20 is 0x10 in 32 bits, so a check
    // on the wrapped end alone would let it through.
    const std::vector<std::vector<RawEntry>> directories = {
        {{"../evil", 40, 4}},
        {{"/etc/evil", 40, 4}},
        {{"", 40, 4}},
        {{"a/../../evil", 40, 4}},
        {{"..\\evil", 40, 4}},
        {{"./.", 40, 4}},
        {{"same", 60, 4}, {"same", 70, 4}},
        {{"first", 60, 20}, {"second", 70, 4}},  // overlapping ranges
        {{"inner", 60, 20}, {"zero", 65, 0}},    // an empty file inside another
        {{"beyond", 60, 200}},                   // past the content
        {{"wrapping", 0xFFFFFFF0u, 0x20}},       // range wraps in 32 bits
    };
    for (size_t i = 0; i < directories.size(); ++i)
    {
        SCOPED_TRACE(i);
        WebStreamDecompressor* decompressor = Make();
        // Alternates between one call and random pieces, so both ways of reading the directory
        // meet bad entries.
        Feed(decompressor, BuildWebStream(HandMadeContent(directories[i], 100), StreamOptions()), i % 2 == 0);
        EXPECT_TRUE(decompressor->HasError());
        EXPECT_EQ(decompressor->GetError(), "Invalid Quarn Web File (Can't read Directory).");
        // A failed stream counts as done too, so code that waits for IsDone must check for an
        // error afterwards.
        EXPECT_TRUE(decompressor->IsDone());
        EXPECT_EQ(decompressor->GetLevelsAvailable(), 0);
    }
    // Names that normalise to a plain relative path are fine.
    WebStreamDecompressor* decompressor = Make();
    // The doubled slash and "." drop out and ".." cancels "y", which leaves "x/z".
    Feed(decompressor, BuildWebStream(HandMadeContent({{"x//./y/../z", 60, 4}}, 100), StreamOptions()), true);
    ASSERT_FALSE(decompressor->HasError()) << decompressor->GetError();
    EXPECT_EQ(decompressor->GetFileStream()->GetEntries()[0].name, "x/z");
}

TEST_F(WebStreamTest, ReportsBrokenStreams)
{
    const std::vector<StreamFile> files = LargeFiles();
    const std::string content = BuildContent(files);
    struct Case
    {
        const char* what;
        bool compressed;
        uint32_t version;
        uint32_t crc;
        size_t cut; // bytes dropped from the end
        std::string expected;
    };
    const uint32_t crc = ContentCRC(files);
    // An empty expected text means the stream must succeed. The mismatch message prints both sums
    // as lower-case hex without a prefix, so 0xABCD appears as "abcd".
    const Case cases[] = {
        {"right CRC", false, 2, crc, 0, ""},
        {"right CRC, LZMA", true, 3, crc, 0, ""},
        {"wrong CRC", false, 2, 0x1234, 0, "CRC Mismatch. Provided 1234, calculated " + FormatString("%x", crc) +
                                               " from downloaded data. Will not load AssetBundle"},
        {"wrong CRC, LZMA", true, 2, 0xABCD, 0, "CRC Mismatch. Provided abcd, calculated " + FormatString("%x", crc) +
                                                    " from downloaded data. Will not load AssetBundle"},
        {"short download", false, 2, 0, 1000, "Bad file length."},
        {"short download, version 1", false, 1, 0, 1000, "Bad file length."},
        {"short download, LZMA", true, 2, 0, 1000, "Bad file length."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StreamOptions options;
        options.compressed = c.compressed;
        options.version = c.version;
        std::string stream = BuildWebStream(content, options);
        // Shortens the body and leaves the header intact, so the header parses and the loss is
        // noticed at the end.
        stream.resize(stream.size() - c.cut);
        for (bool oneCall : {true, false})
        {
            WebStreamDecompressor* decompressor = Make("", c.crc);
            Feed(decompressor, stream, oneCall);
            EXPECT_EQ(decompressor->GetError(), c.expected);
            EXPECT_EQ(decompressor->HasError(), !c.expected.empty());
            EXPECT_TRUE(decompressor->IsDone());
        }
    }

    // A header that is not complete in the first chunk.
    StreamOptions options;
    // 30 bytes end inside the fixed fields of the header. As the piece is marked complete, asking
    // for more data is no longer an option and becomes an error.
    const std::string stream = BuildWebStream(content, options).substr(0, 30);
    WebStreamDecompressor* decompressor = Make();
    Feed(decompressor, stream, true);
    EXPECT_EQ(decompressor->GetError(), "Invalid Quarn Web File (Can't parse header).");
    // The kind of file stream depends on the header, so none is created until that has been
    // parsed.
    EXPECT_EQ(decompressor->GetFileStream(), nullptr);

    // LZMA property bytes that no decoder accepts.
    options.compressed = true;
    std::string badProperties = BuildWebStream(content, options);
    WebStreamHeader header;
    const uint8_t* begin = reinterpret_cast<const uint8_t*>(badProperties.data());
    ASSERT_EQ(ParseWebStreamHeader(header, begin, begin + badProperties.size()), kWebStreamParsed);
    // The first byte of the body packs three LZMA settings and must be below 9 * 5 * 5 = 225; 0xFF
    // is above that.
    badProperties[header.headerSize] = char(0xFF);
    decompressor = Make();
    Feed(decompressor, badProperties, false);
    // Just the beginning is compared, because the decoder's error number follows.
    EXPECT_EQ(decompressor->GetError().rfind("Invalid Quarn Web File (Couldn't Decode LZMA Header, Error ", 0), 0u)
        << decompressor->GetError();
}

// Levels become available as their data is written; a memory stream is
// ready (and, without a CRC, done) while still downloading, a disk-cached
// one only once finished.
TEST_F(WebStreamTest, LevelsBecomeAvailableAsDataArrives)
{
    const std::vector<StreamFile> files = {{"level0", MakeBytes(200000, 7)},
                                           {"level1", MakeBytes(200000, 8)},
                                           {"level2", MakeBytes(400000, 9)}};
    const std::string content = BuildContent(files);
    // Counted back from the end, as the directory sits in front of the data: 600000 bytes follow
    // "level0" and 400000 follow "level1".
    const uint32_t end1 = uint32_t(content.size() - 600000);
    const uint32_t end2 = uint32_t(content.size() - 400000);
    GetCacheManager().Setup(Path("cache"));
    WaitForBundleCacheThread();
    struct Case
    {
        std::string url;
        uint32_t crc;
        bool readyEarly;
        bool doneEarly;
    };
    // With a CRC the memory stream is usable early but not done, since the sum can be judged just
    // after the last byte. The cached stream is neither until it has finished.
    const Case cases[] = {
        {"", 0, true, true},
        {"", ContentCRC(files), true, false},
        {"http://host/bundle.bundle", 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url + (c.crc ? " with CRC" : ""));
        StreamOptions options;
        options.levelsNeeded = 1;
        options.levelEnds = {end1, end2, uint32_t(content.size())};
        const std::string stream = BuildWebStream(content, options);
        const size_t headerSize = stream.size() - content.size();
        // Enough that whole chunks cover the second level.
        const size_t early = headerSize + end2 + 131072;
        WebStreamDecompressor* decompressor = Make(c.url, c.crc);
        decompressor->FeedData(stream.data(), early, false);
        // The worker runs on its own time, and the file stream stays null until it has parsed the
        // header, so both are polled.
        ASSERT_TRUE(WaitUntil([&] {
            FileStream* fileStream = decompressor->GetFileStream();
            return fileStream != nullptr && fileStream->GetProducedSize() >= end2;
        }));
        // Brings the worker's progress over before the levels are read.
        decompressor->Update();
        // Two of the three levels are written by now. The cached stream reports none of them yet.
        EXPECT_EQ(decompressor->GetLevelsAvailable(), c.readyEarly ? 2 : 0);
        EXPECT_EQ(decompressor->IsReady(), c.readyEarly);
        EXPECT_EQ(decompressor->IsDone(), c.doneEarly);
        EXPECT_TRUE(WebStreamDecompressor::IsListed(decompressor));
        // The download folder being written holds its lock.
        if (!c.url.empty())
        {
            EXPECT_TRUE(IsFileLocked(decompressor->GetFileStream()->GetFolder()));
        }
        // Sends the rest from where the first call stopped and marks the end, after which all
        // three cases must agree.
        decompressor->FeedData(stream.data() + early, stream.size() - early, true);
        decompressor->StopThreadAndUpdate();
        EXPECT_FALSE(decompressor->HasError()) << decompressor->GetError();
        EXPECT_EQ(decompressor->GetLevelsAvailable(), 3);
        EXPECT_TRUE(decompressor->IsDone());
        EXPECT_FALSE(WebStreamDecompressor::IsListed(decompressor));
    }
}

// A cached download lands in <root>/Shared/<key> with its "__info"; the
// folder stays when the stream goes.
TEST_F(WebStreamTest, CachedDownloadsAreCommittedToTheDiskCache)
{
    const std::string root = Path("cache");
    GetCacheManager().Setup(root);
    WaitForBundleCacheThread();
    const std::vector<StreamFile> files = LargeFiles();
    const std::string content = BuildContent(files);
    // The sum of the file sizes alone. The indexed size must be larger, as the folder also holds
    // its "__info".
    uint64_t filesSize = 0;
    for (const StreamFile& file : files)
        filesSize += file.data.size();
    const Hash128 version(5, 0);
    for (bool compressed : {false, true})
    {
        SCOPED_TRACE(compressed);
        StreamOptions options;
        options.compressed = compressed;
        // The second URL carries a query string. The expected key is computed from the same full
        // URL and version as the download.
        const std::string url = compressed ? "http://host/b/packed.bundle?token=1" : "http://host/b/plain.bundle";
        WebStreamDecompressor* decompressor = Make(url, ContentCRC(files), version);
        Feed(decompressor, BuildWebStream(content, options), false);
        ASSERT_FALSE(decompressor->HasError()) << decompressor->GetError();
        EXPECT_TRUE(decompressor->IsDone());
        EXPECT_EQ(decompressor->GetFileStream()->GetStreamKind(),
                  compressed ? FileStream::kCompressedDiskCache : FileStream::kUncompressedDiskCache);
        const std::string folder = AppendPathName(AppendPathName(root, "Shared"), Cache::GetBundleKey(url, version));
        ExpectFiles(decompressor, files);
        // Once committed, the paths have to name the final folder, not the one used during the
        // download.
        for (const FileStream::Entry& entry : decompressor->GetFileStream()->GetEntries())
            EXPECT_EQ(entry.writtenPath, folder + "/" + entry.name);
        int64_t lastUse = 0;
        std::vector<std::string> names;
        ASSERT_TRUE(ReadBundleInfo(folder, &lastUse, &names));
        EXPECT_EQ(lastUse, g_Now);
        // The names are kept in directory order, including the empty file and the one in a
        // subfolder.
        EXPECT_EQ(names, (std::vector<std::string>{"CAB-main", "sub/dir/a.txt", "empty", "b.bin"}));
        // The lock is held during the download and must be gone once the bundle is committed.
        EXPECT_FALSE(FileExists(AppendPathName(folder, "__lock")));
        bool indexed = false;
        for (const CacheEntry& entry : GetCacheManager().GetCurrentCache()->GetEntries())
            indexed = indexed || (entry.path == folder && entry.size > filesSize);
        EXPECT_TRUE(indexed);
        m_Made.pop_back();
        decompressor->Release();
        EXPECT_TRUE(DirectoryExists(folder));
    }
    std::set<std::string> leftovers;
    // A commit must leave nothing behind in the folder for unfinished downloads.
    EnumerateFolderPaths(AppendPathName(root, "Temp"), leftovers);
    EXPECT_TRUE(leftovers.empty());
}

// When the disk cache cannot take the download, it is kept in memory.
TEST_F(WebStreamTest, FallsBackToMemoryWhenTheCacheCannotBeWritten)
{
    // A plain file under the cache's name makes it impossible to create the folder there.
    WriteText(Path("blocked"), "a file where the cache folder should be");
    GetCacheManager().Setup(Path("blocked"));
    WaitForBundleCacheThread();
    const std::vector<StreamFile> files = {{"CAB-x", "bytes"}, {"y", MakeBytes(1000, 1)}};
    for (bool compressed : {false, true})
    {
        StreamOptions options;
        options.compressed = compressed;
        WebStreamDecompressor* decompressor = Make("http://host/x.bundle");
        Feed(decompressor, BuildWebStream(BuildContent(files), options), compressed);
        ASSERT_FALSE(decompressor->HasError()) << decompressor->GetError();
        EXPECT_TRUE(decompressor->IsDone());
        // A URL was given, yet the kind is a memory one: the fallback reports no error, and the
        // kind shows where the files went.
        EXPECT_EQ(decompressor->GetFileStream()->GetStreamKind(),
                  compressed ? FileStream::kCompressedMemory : FileStream::kUncompressedMemory);
        ExpectFiles(decompressor, files);
    }
}

// A stream released while its thread still waits for data ends cleanly.
TEST_F(WebStreamTest, ReleaseWhileDownloadingStopsTheThread)
{
    const std::string stream = BuildWebStream(BuildContent(LargeFiles()), StreamOptions());
    WebStreamDecompressor* decompressor = Make();
    // Half of the stream without the end mark leaves the worker waiting for data that never comes.
    decompressor->FeedData(stream.data(), stream.size() / 2, false);
    UpdateAllWebStreamDecompressors();
    m_Made.pop_back();
    // Nothing is asserted after this. A worker that was not woken and stopped would show up as a
    // hang here or in the shutdown call.
    decompressor->Release();
    ShutdownWebStreamDecompressors();
}
