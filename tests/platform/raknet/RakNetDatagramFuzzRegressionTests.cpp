// The datagram fuzz entry over fixed inputs (also the fuzzer's seeds): each
// kind of datagram and frame, and damaged copies of them.
#include "RakNetDatagramFuzzEntry.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}
} // namespace

TEST(RakNetDatagramFuzzRegression, FixedInputsRunClean)
{
    std::vector<std::string> inputs;
    // Data with the live token: an ordered message, a sequenced one, a call.
    AppendWithDamagedCopies(inputs, Bytes({0xA2, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x80, 0x81}), 5, 1, 0, 0x41);
    AppendWithDamagedCopies(inputs, Bytes({0xA2, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0, 3, 0, 0, 1, 0x90}), 5, 1, 0, 0x10);
    inputs.push_back(Bytes({0xA2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 0, 7, 0, 0, 21, 11, 1, 0, 0, 0, 0, 0, 0, 0, 5, 0, 4,
                            'C', 'a', 'l', 'l', 0, 0, 0, 8, 0x41}));
    // Parts of a split message, one announcing far too many parts.
    AppendWithDamagedCopies(inputs, Bytes({0xA2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 1, 1, 0, 7, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0x80, 1}), 5, 1, 0, 0x7F);
    inputs.push_back(Bytes({0xA2, 0, 0, 0, 0, 1, 2, 0, 0, 0, 2, 1, 0, 8, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 1, 0x80}));
    // Acknowledgements, keep-alive, close; a wrong token.
    AppendWithDamagedCopies(inputs, Bytes({0xA2, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1, 3}), 5, 1, 0, 0xFF);
    inputs.push_back(Bytes({0xA2, 0, 0, 0, 0, 4}));
    inputs.push_back(Bytes({0xA2, 9, 9, 9, 9, 1, 0, 0, 0, 0, 1, 0x80}));
    // Handshake, ping and pong, raw punch and NAT type datagrams.
    AppendWithDamagedCopies(inputs, Bytes({0xA0, 9, 8, 7, 6, 5, 4, 3, 2, 0, 0, 0, 2, 3, 'a', 'b', 'c'}), 1, 1, 0, 0x01);
    inputs.push_back(Bytes({0xA1, 14, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0, 0, 0, 9}));
    inputs.push_back(Bytes({0xA3, 0, 0, 0, 0, 0, 0, 1, 0}));
    inputs.push_back(Bytes({0xA4, 0, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8}));
    inputs.push_back(Bytes({0xB1, 1, 2, 3, 4, 5, 6, 7, 8, 1}));
    inputs.push_back(Bytes({0xB6, 3}));
    // A table reply: one string column, one row with its cell.
    AppendWithDamagedCopies(inputs, Bytes({0, 0, 0, 1, 0, 1, 'a', 1, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 0,
                                           0x00, 0x00, 0xB0}), 0, 2, 0, 0x04);
    inputs.push_back(std::string());
    WriteFuzzSeeds("raknet_datagram", inputs);
    for (const std::string& input : inputs)
        RakNetDatagramFuzzOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}
