/*
 * Replays well-formed and damaged inputs through the fuzz entry, then pins down the exact answers
 * of the request-head parser and the PNG header reader. The replay relies on the entry's own
 * checks, which abort the test process when broken; the other two tests call the readers directly,
 * because the fuzz entry returns 0 whether an input was accepted or refused.
 */
#include "ServiceInputsFuzzEntry.h"
#include "platform/plugins/LoopbackHttpServer.h"
#include "platform/plugins/gamekit/GameKit.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// The length is passed along because inputs hold NUL bytes, the selector 0 among them.
int FuzzOne(const std::string& input)
{
    return ServiceInputsFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

// Requests as clients send them, a match table and an advertising
// configuration as they are written, a photo's PNG header; with damaged
// copies (bytes changed, cuts), every reader answers without fault.
TEST(ServiceInputsFuzzRegression, WrittenAndDamagedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs,
                            "POST /match/create HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                            "application/x-www-form-urlencoded\r\nContent-Length: 29\r\n\r\nname=Race&size=4&listed=true",
                            0, 9, 0, '\x01', std::string(1, '\0'));
    // Selector 4 has its low two bits clear, so this request goes to the HTTP reader just as
    // selector 0 does.
    AppendWithDamagedCopies(inputs, "GET /files/config.json HTTP/1.1\r\nIf-None-Match: \"00\"\r\n\r\n", 0, 7, 0, '\x01',
                            std::string(1, '\4'));
    AppendWithDamagedCopies(inputs, "1000\tRace\t4\t1\t\t1,2\n1001\tSolo\t2\t0\tsecret\t1\n", 0, 3, 0, '\x01',
                            std::string(1, '\1'));
    AppendWithDamagedCopies(inputs, "# advertising\napp_id = 51e0\napp_signature=9f3c # signed\n", 0, 5, 0, '\x01',
                            std::string(1, '\2'));
    // The explicit length keeps the NULs: 8 signature bytes, 4 of chunk length, 4 of type, 13 of
    // data and 4 of checksum make 33.
    const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0\0\0\0\0", 33);
    AppendWithDamagedCopies(inputs, png, 0, 1, 0, '\x80', std::string(1, '\3'));
    WriteFuzzSeeds("services", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(FuzzOne(input), 0);
}

// The server refuses heads it cannot take: no target, a body length that is
// not a number or is past its bound.
TEST(ServiceInputsFuzzRegression, TheServerRefusesHeadsItCannotTake)
{
    struct Case
    {
        // The head stands without its closing blank line, the form in which the fuzz entry also
        // passes it.
        const char* head;
        bool accepted;
        size_t length;
    };
    // 67108865 is one byte past 64 MiB, and the twenty-digit length does not fit in 64 bits. The
    // last two cases have an empty method and, between two spaces, an empty target.
    const Case cases[] = {
        {"GET / HTTP/1.1", true, 0},
        {"POST /events HTTP/1.1\r\nContent-Length: 12", true, 12},
        {"POST /events HTTP/1.1\r\nContent-Length: twelve", false, 0},
        {"POST /events HTTP/1.1\r\nContent-Length: 99999999999999999999", false, 0},
        {"POST /events HTTP/1.1\r\nContent-Length: 67108865", false, 0},
        {"POST /events HTTP/1.1\r\nContent-Length: -1", false, 0},
        {"GARBAGE", false, 0},
        {" / HTTP/1.1", false, 0},
        {"GET  HTTP/1.1", false, 0},
    };
    for (const Case& c : cases)
    {
        LoopbackHttpServer::Request request;
        // Set anew for each case, so a length accepted earlier cannot show up in a refused one,
        // where 0 is expected.
        size_t length = 0;
        EXPECT_EQ(LoopbackHttpServer::ParseRequestHead(c.head, &request, &length), c.accepted) << c.head;
        EXPECT_EQ(length, c.length) << c.head;
    }
}

// A photo's size comes from a whole header chunk only.
TEST(ServiceInputsFuzzRegression, APhotoSizeNeedsAWholeHeaderChunk)
{
    const std::string good("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x40\0\0\0\x20\x08\x06\0\0\0\0\0\0\0", 33);
    auto size = [](const std::string& bytes, uint32_t* width, uint32_t* height) {
        return gk::ReadPNGHeader(std::vector<uint8_t>(bytes.begin(), bytes.end()), width, height);
    };
    uint32_t width = 0, height = 0;
    ASSERT_TRUE(size(good, &width, &height));
    // The big-endian bytes 00 00 00 40 give 64, and 00 00 00 20 give 32.
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 32u);
    // The chunk type lies at offset 12, the width at 16 and the height at 20. Each copy breaks one
    // of them, and the height of 0xFFFFFFFF is above the format's limit of 0x7FFFFFFF.
    std::string otherChunk = good;
    otherChunk.replace(12, 4, "IDAT");
    std::string zeroWidth = good;
    zeroWidth.replace(16, 4, std::string(4, '\0'));
    std::string hugeHeight = good;
    hugeHeight.replace(20, 4, "\xff\xff\xff\xff");
    // The cut at 24 keeps both dimensions but loses the rest of the chunk, which is enough for a
    // refusal.
    for (const std::string& bad : {otherChunk, zeroWidth, hugeHeight, good.substr(0, 24)})
        EXPECT_FALSE(size(bad, &width, &height));
}
} // namespace
