#include "FileSystemFixture.h"
#include "WebStreamFuzzEntry.h"
#include "WebStreamWriter.h"
#include <cstdio>
#include <cstdlib>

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
    std::vector<std::string> inputs = {"", std::string(1, '\0'), std::string("\x03QuarnWeb\0", 10),
                                       std::string("\x00QuarnRaw\0\0\0\0\x02", 14)};
    for (const std::string& stream : streams)
    {
        for (char selector : {char(0), char(1), char(0x20)})
            inputs.push_back(selector + stream);
        // Damaged copies: bytes flipped in turn, and truncations.
        for (size_t i = 0; i < stream.size(); i += 1 + i / 8)
        {
            std::string damaged = stream;
            damaged[i] = char(damaged[i] ^ 0x5A);
            inputs.push_back(char(i & 0xFF) + damaged);
            inputs.push_back(char(0) + stream.substr(0, i));
        }
    }
    for (const std::string& input : inputs)
        EXPECT_EQ(WebStreamFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
    EXPECT_TRUE(Memory().IsEmpty()) << "every stream took its files with it";

    // Seeds for the fuzzer: QUARN_FUZZ_SEED_DIR=<dir> writes the good inputs.
    if (const char* dir = std::getenv("QUARN_FUZZ_SEED_DIR"))
        for (size_t i = 0; i < streams.size(); ++i)
            if (FILE* file = std::fopen((std::string(dir) + "/webstream" + std::to_string(i)).c_str(), "wb"))
            {
                const std::string input = char(0) + streams[i];
                std::fwrite(input.data(), 1, input.size(), file);
                std::fclose(file);
            }
}
