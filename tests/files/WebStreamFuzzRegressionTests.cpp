/*
 * Runs both fuzz entry points over fixed inputs as ordinary tests, so damage handling is exercised
 * without a fuzzer. Inputs are built from well-formed streams, then altered and cut, and each must
 * return 0 and leave the memory file system empty. The undamaged inputs are also written out as
 * seeds for the fuzzers.
 */
#include "FileSystemFixture.h"
#include "WebCacheFuzzEntry.h"
#include "WebStreamFuzzEntry.h"
#include "WebStreamWriter.h"
#include "files/CacheManager.h"
#include "tests/support/FuzzSeeds.h"

using namespace webstreamtest;

class WebStreamFuzzRegression : public FileSystemTest
{
};

// The fuzz entry over fixed inputs: good streams of every version and body,
// damaged copies of them, and garbage.
TEST_F(WebStreamFuzzRegression, FixedInputsRunClean)
{
    const std::vector<StreamFile> files = {{"CAB-1", MakeBytes(3000, 1)}, {"d/x", "abc"}, {"e", ""}};
    std::vector<std::string> streams;
    for (bool compressed : {false, true})
        for (uint32_t version = 1; version <= 3; ++version)
        {
            StreamOptions options;
            options.compressed = compressed;
            options.version = version;
            streams.push_back(BuildWebStream(BuildContent(files, {2, 0, 1}), options));
        }
    // Lengths are given explicitly because the strings contain NUL bytes and would otherwise be
    // cut at the first one.
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string("\x03QuarnWeb\0", 10),
                                       std::string("\x00QuarnRaw\0\0\0\0\x02", 14)};
    for (const std::string& stream : streams)
    {
        // 0 feeds the body whole, 1 adds a CRC check, and 0x20 gives pieces of 16 * 13 = 208
        // bytes.
        for (char selector : {char(0), char(1), char(0x20)})
            inputs.push_back(selector + stream);
        // Damaged copies: bytes flipped in turn, and truncations.
        for (size_t i = 0; i < stream.size(); i += 1 + i / 8)
        {
            std::string damaged = stream;
            damaged[i] = char(damaged[i] ^ 0x5A);
            // The position doubles as the selector, so the damaged copies also vary in piece size
            // and CRC check.
            inputs.push_back(char(i & 0xFF) + damaged);
            inputs.push_back(char(0) + stream.substr(0, i));
        }
    }
    for (const std::string& input : inputs)
        EXPECT_EQ(WebStreamFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    EXPECT_TRUE(Memory().IsEmpty()) << "every stream took its files with it";

    std::vector<std::string> seeds;
    for (const std::string& stream : streams)
        seeds.push_back(char(0) + stream);
    WriteFuzzSeeds("webstream", seeds);
}

class WebCacheFuzzRegression : public FileSystemTest
{
protected:
    void TearDown() override
    {
        // The fuzz entry leaves its fixed clock installed, so it is taken out here for the tests
        // that follow.
        GetCacheManager().Shutdown();
        SetCacheClock(nullptr);
        FileSystemTest::TearDown();
    }
};

// The disk-cache fuzz entry over fixed inputs: downloads into memory and the
// cache, whole and in pieces, with and without a CRC, intact, damaged and cut
// short; bundle and root "__info" files, good and malformed.
TEST_F(WebCacheFuzzRegression, FixedInputsRunClean)
{
    const std::vector<StreamFile> files = {{"CAB-1", MakeBytes(700, 3)}, {"CAB-1.resS", "abc"}};
    std::vector<std::string> streams;
    for (bool compressed : {false, true})
        for (uint32_t version : {1u, 2u})
        {
            StreamOptions options;
            options.compressed = compressed;
            options.version = version;
            streams.push_back(BuildWebStream(BuildContent(files), options));
        }
    std::vector<std::string> seeds;
    std::vector<std::string> inputs;
    for (const std::string& stream : streams)
        for (char selector : {char(0), char(1), char(5), char(0x19)})
        {
            seeds.push_back(selector + stream);
            AppendWithDamagedCopies(inputs, stream, 0, 1, 4, 0x21, std::string(1, selector));
        }
    for (const char* info : {"-1\n1700000000\n1\ndata\n", "-1\n1\n1\ndata\n", "-1\nx\n0\n", "-1\n5\n2\na\n../b\n",
                             "-1\n5\n1\n/etc/passwd\n", "-1\n5\n9999999999999999999\n", "1\n5\n1\ndata\n", "-1\n", ""})
        seeds.push_back(std::string(1, '\x02') + info);
    for (const char* info : {"1712960000\n1\n1700000000\n", "-5\n", "99999999999999999999\n", "\n\n", "12x\n"})
        seeds.push_back(std::string(1, '\x03') + info);
    // The first 4 * 4 = 16 seeds are streams that already went into the inputs together with their
    // damaged copies, so just the "__info" seeds are added.
    inputs.insert(inputs.end(), seeds.begin() + long(streams.size() * 4), seeds.end());
    for (const std::string& input : inputs)
        EXPECT_EQ(WebCacheFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    EXPECT_TRUE(Memory().IsEmpty()) << "nothing stays in memory or in the cache";
    WriteFuzzSeeds("webcache", seeds);
}
