// The archive and response header fuzz entry over fixed inputs (also the
// fuzzer's seeds): archived blocks and header texts, whole and damaged.
#include "CloudArchiveFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
// Puts the size of the events in front as two bytes, low byte first: 300 bytes of events give 0x2c
// 0x01. Only sizes up to 65535 fit this form.
std::string Archived(const std::string& events, const std::string& session)
{
    std::string input;
    input += char(events.size() & 0xff);
    input += char(events.size() >> 8);
    return input + events + session;
}
} // namespace

TEST(CloudArchiveFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    AppendWithDamagedCopies(inputs, Archived("{\"a\":1}\n(2){\"b\":2}\n(0)(x)\n(5)\n\n", "{\"sid\":1}"), 2, 3, 0, 0x0a);
    AppendWithDamagedCopies(inputs, Archived("(4294967295)x\n(4294967296)y\n()\n(12\ntail", ""), 2, 5, 0, 0x29);
    AppendWithDamagedCopies(inputs,
                            "HTTP/1.1 404 Not Found\ncontent-type: text/plain\nETag: \"abc\"\nX: a: b\n\nnocolon\n", 0,
                            4, 0, 0x20);
    inputs.push_back("500 Internal Server Error");
    // The length bytes say 3, so "e" is three line feeds and "s" is empty.
    inputs.push_back(std::string("\x03\x00\n\n\n", 5));
    // Announces 65535 bytes with none behind it, which reaches the cut of the length.
    inputs.push_back(std::string("\xff\xff", 2));
    inputs.push_back(std::string());
    // Comes ahead of the runs, because a property that fails there aborts the process.
    WriteFuzzSeeds("cloud_archive", inputs);
    for (const std::string& input : inputs)
        EXPECT_EQ(CloudArchiveFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size()), 0);
}
