// The packet fuzz entry over fixed inputs (also the fuzzer's seeds): each
// message the dispatch knows, from each kind of sender, whole and damaged.
#include "NetworkPacketFuzzEntry.h"
#include "NetworkTestSupport.h"
#include "tests/support/FuzzSeeds.h"
#include <gtest/gtest.h>

namespace
{
using namespace nettest;

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

TEST_F(NetworkManagerTest, PacketFuzzRegressionFixedInputsRunClean)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    LogCapture quiet;
    const std::vector<std::string> packets = {
        Bytes({129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1}),
        Bytes({129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 50, 0x7F, 0xFF, 0xFF, 0xFF}),
        Bytes({131, 0, 0, 0, 1}),
        Bytes({135, 0x80, 0xFF, 0xFF, 0xFE, 0x30, 0x39, 131, 0, 0, 0, 1}),
        Bytes({135, 0x80, 0xFF, 0xFF, 0xFE, 0x30, 0x39, 11, 0, 0, 1, 'x', 0, 0, 0, 0}),
        Bytes({135, 0x80, 0xFF, 0xFF, 0xFE, 0x30, 0x39, 19}),
        Bytes({136, 0, 0, 0, 1, 0x9C, 0x41}),
        Bytes({69, 0, 0, 0, 0, 0, 0, 0, 5}),
        Bytes({71, 0, 0, 0, 0, 0, 0, 0, 6}),
        Bytes({73, 0x80}),
        Bytes({74, 1}),
        Bytes({28, 0, 0, 0, 0, 0, 0, 0, 1}),
        Bytes({27, 0, 0, 0, 0, 0, 0, 0, 1, 129, 0, 0}),
        Bytes({11, 1, 0, 0, 0, 0, 0, 0, 0, 9, 0, 2, 'n', 'o', 0, 0, 0, 0}),
        Bytes({14}), Bytes({15}), Bytes({16}), Bytes({17}), Bytes({18}), Bytes({21}), Bytes({22}), Bytes({23}),
        Bytes({26}), Bytes({127, 1}), Bytes({130, 0, 0, 0, 1}), Bytes({20}), Bytes({19}),
    };
    std::vector<std::string> inputs;
    for (int selector = 0; selector < 8; ++selector)
        for (const std::string& packet : packets)
            AppendWithDamagedCopies(inputs, packet, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(selector)));
    inputs.push_back(std::string(1, '\0'));
    WriteFuzzSeeds("network_packet", inputs);
    for (const std::string& input : inputs)
        NetworkPacketFuzzRun(*server, *client, reinterpret_cast<const uint8_t*>(input.data()), input.size());
    PumpFor(50);
}
} // namespace
