// The packet fuzz entry over fixed inputs (also the fuzzer's seeds): each
// message the dispatch knows, from each kind of sender, whole and damaged.
#include "NetworkPacketFuzzEntry.h"
#include "NetworkTestSupport.h"
#include "platform/raknet/LightweightDatabaseClient.h"
#include "tests/support/FuzzSeeds.h"
#include "tests/support/net/TestMasterServer.h"
#include <gtest/gtest.h>
#include <limits>

namespace
{
using namespace nettest;

// Takes ints so that values above 127 can be listed without a narrowing error; each is cut to one
// char, so 129 is stored as the byte 0x81.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

// Every input is first collected and only run at the end, so all of them meet the same setup, the
// registered views included. No result is compared: past the connection, the test shows that the
// inputs run through without a crash or a hang.
TEST_F(NetworkManagerTest, PacketFuzzRegressionFixedInputsRunClean)
{
    NetworkManager* server = MakeServer();
    NetworkManager* client = MakeManager();
    ASSERT_TRUE(ConnectClient(client, server));
    // Takes in the reports that the damaged packets cause.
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
    // Selectors 0 to 7 cover bits 0 to 2 of byte 0, two targets times four senders, and leave bit
    // 3 clear, so each packet goes through ProcessPacket.
    for (int selector = 0; selector < 8; ++selector)
        for (const std::string& packet : packets)
            AppendWithDamagedCopies(inputs, packet, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(selector)));
    // A selector with no payload, which reaches the branch for null packet data. The count is
    // given because a "\0" literal would make an empty string.
    inputs.push_back(std::string(1, '\0'));
    // The state readers: delta and plain form over old states and values.
    const std::vector<std::string> readers = {
        Bytes({1, 4, 1, 0, 0, 0, 2, 0x80, 0, 0, 0, 7, 0xFF}),
        Bytes({1, 0, 4, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
        Bytes({0, 0, 6, 6, 0x40, 0x01, 0xA0, 0, 0, 1, 0xE0, 0, 0, 0, 0, 0, 0, 0}),
        Bytes({0, 0, 7, 7, 7, 1, 2, 3, 4, 5, 6, 7, 8}),
        Bytes({1, 12, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 6, 0x80}),
    };
    for (const std::string& reader : readers)
        AppendWithDamagedCopies(inputs, reader, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(8)));
    // Host lists and the master server's other replies.
    {
        RakNet::DatabaseTable table;
        table.columns = {{"a", 0}, {"b", 1}, {"c", 2}};
        RakNet::DatabaseTable::Row row;
        row.rowID = 1;
        row.cells.resize(3);
        // Each cell takes the type of its column. Cells 1 and 2 then get the text or binary value
        // that goes with it, while cell 0 keeps its default value.
        for (int c = 0; c < 3; ++c)
        {
            row.cells[c].present = true;
            row.cells[c].empty = false;
            row.cells[c].type = table.columns[c].type;
        }
        row.cells[1].text = "x";
        row.cells[2].binary = {1, 2, 3};
        table.rows.push_back(row);
        RakNet::BitStream encoded;
        RakNet::EncodeDatabaseTable(table, encoded);
        const std::string hostList(reinterpret_cast<const char*>(encoded.GetData()), encoded.GetNumberOfBytesUsed());
        // 8 | 16 = 24 selects the master server path, which runs both the list decoder and
        // ProcessPacket over the same bytes.
        const std::string prefix(1, static_cast<char>(8 | 16));
        // The bare list lines up for the decoder, which starts right after byte 0. The next call
        // puts one type byte in front, because ProcessPacket takes the first byte as the message
        // type.
        AppendWithDamagedCopies(inputs, hostList, 1, 2, 0, 0x5A, prefix);
        AppendWithDamagedCopies(inputs, std::string(1, '\x4E') + hostList, 1, 2, 0, 0x5A, prefix);
        // A host list whose numbers no int holds: a port of NaN, a player
        // count past the range, beside a whole row.
        RakNet::DatabaseTable hostTable = TestMasterServer::HostTable();
        hostTable.rows.push_back(TestMasterServer::HostRow(1, "Whole", std::vector<unsigned char>(16, '1'), 25000, "g1"));
        hostTable.rows.push_back(TestMasterServer::HostRow(2, "NaN port", std::vector<unsigned char>(16, '1'),
                                                           std::numeric_limits<double>::quiet_NaN(), "g2"));
        hostTable.rows.push_back(TestMasterServer::HostRow(3, "Wide", std::vector<unsigned char>(16, '1'), 25001, "g3"));
        // Changed in the finished row, as the arguments given to HostRow do not include this
        // count; 1e12 is far above the int maximum of 2147483647.
        hostTable.rows.back().cells[6].number = 1e12;
        RakNet::BitStream hostEncoded;
        RakNet::EncodeDatabaseTable(hostTable, hostEncoded);
        const std::string numbers(reinterpret_cast<const char*>(hostEncoded.GetData()), hostEncoded.GetNumberOfBytesUsed());
        // Added whole, without damaged copies, so the odd numbers themselves reach the conversion.
        inputs.push_back(prefix + numbers);
        inputs.push_back(prefix + std::string(1, '\x4E') + numbers);
        // The first 202 reply has 0, 0, 0, 3 ahead of three characters; the second has 0x7FFFFFFF
        // ahead of one, a length far beyond the data.
        for (const std::string& reply : {Bytes({200, 0, 0, 0, 9}), Bytes({202, 0, 0, 0, 3, 'a', 'b', 'c'}),
                                         Bytes({202, 0x7F, 0xFF, 0xFF, 0xFF, 'a'}), Bytes({79}), Bytes({80}),
                                         Bytes({15}), Bytes({16}), Bytes({19}), Bytes({22}), Bytes({17})})
            AppendWithDamagedCopies(inputs, reply, 1, 2, 0, 0x5A, prefix);
    }
    // Call arguments by parameter kind: every scalar kind, a message info,
    // an array of ints, and a string.
    {
        RakNet::BitStream data;
        // A single bit comes first, so the values after it do not start on byte boundaries;
        // GetNumberOfBytesUsed rounds the total up to whole bytes.
        data.WriteBit(true);
        data.Write<int32_t>(5);
        data.Write(1.5f);
        data.Write<int32_t>(2);
        NetworkViewID::Scene(1, 3).Write(data);
        // Three floats for a vector, then four for the rotation 0, 0, 0, 1.
        for (float f : {1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f})
            data.Write(f);
        // The element count 2, followed by the elements 7 and 8.
        data.Write<int32_t>(2);
        data.Write<int32_t>(7);
        data.Write<int32_t>(8);
        data.WriteString("gate");
        // The leading 10 is the parameter count, and ten picks follow. The pick 0x19 has 1 in bits
        // 4 and 5, which selects an element size of 4.
        const std::string kinds = Bytes({10, 0, 1, 2, 4, 5, 6, 7, 8, 0x19, 3});
        const std::string call(reinterpret_cast<const char*>(data.GetData()), data.GetNumberOfBytesUsed());
        AppendWithDamagedCopies(inputs, kinds + call, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(8 | 32)));
    }
    // The internal calls with their payloads (an instantiate of an unknown
    // prefab with view IDs, a destroy, batch requests and receipts).
    {
        // Wraps a payload as a call packet. The 1 after the type announces the 8-byte timestamp
        // that follows it.
        const auto rpc = [](const char* name, const RakNet::BitStream& data)
        {
            RakNet::BitStream call;
            call.Write<uint8_t>(RakNet::ID_RPC);
            call.Write<uint8_t>(1);
            call.Write<uint64_t>(1000);
            call.WriteString(name, 255);
            // The payload's length goes out in bits. An empty payload, as in the batch request,
            // writes 0 and no bytes.
            call.Write<uint32_t>(data.GetNumberOfBitsUsed());
            if (data.GetNumberOfBitsUsed() > 0)
                call.WriteBytes(data.GetData(), data.GetNumberOfBytesUsed());
            return std::string(reinterpret_cast<const char*>(call.GetData()), call.GetNumberOfBytesUsed());
        };
        RakNet::BitStream instantiate;
        NetworkAssetGUID asset;
        NetworkManager::WriteInstantiateCall(instantiate, 0, asset, 255, Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1),
                                             {NetworkViewID::Allocated(1), NetworkViewID::Allocated(20000)});
        RakNet::BitStream destroy;
        NetworkViewID::Allocated(1).Write(destroy);
        RakNet::BitStream batch;
        batch.Write<uint32_t>(5);
        // Selectors 0 and 1 send each call between the connected pair: to the server from its
        // client, and to the client from its server.
        for (int selector = 0; selector < 2; ++selector)
            for (const std::string& packet :
                 {rpc("__RPCNetworkInstantiate", instantiate), rpc("__RPCNetworkDestroy", destroy),
                  rpc("__RPCRequestViewIDBatch", RakNet::BitStream()), rpc("__RPCReceiveViewIDBatch", batch)})
                AppendWithDamagedCopies(inputs, packet, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(selector)));
    }
    // State messages and removal requests for a registered view.
    NetworkView views[2];
    // Both ends register the same allocated ID, one in each synchronization mode, before the first
    // input runs.
    views[0].stateSynchronization = 1;
    views[1].stateSynchronization = 2;
    server->AddNetworkView(views[0]);
    client->AddNetworkView(views[1]);
    server->AssignViewID(views[0], NetworkViewID::Allocated(1));
    client->AssignViewID(views[1], NetworkViewID::Allocated(1));
    for (int selector = 0; selector < 2; ++selector)
        for (const std::string& packet : {Bytes({128, 0x40, 0x01, 0x80}), Bytes({127, 0x40, 0x01, 0xFF, 0xFF}),
                                          Bytes({27, 0, 0, 0, 0, 0, 0, 0, 9, 128, 0x40, 0x01}),
                                          Bytes({130, 0, 0, 0, 1, 0x40, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}),
                                          Bytes({130, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})})
            AppendWithDamagedCopies(inputs, packet, 1, 3, 0, 0x5A, std::string(1, static_cast<char>(selector)));
    // Comes before the loop, so a crash on one input does not keep the seeds from being handed
    // over.
    WriteFuzzSeeds("network_packet", inputs);
    for (const std::string& input : inputs)
        NetworkPacketFuzzRun(*server, *client, reinterpret_cast<const uint8_t*>(input.data()), input.size());
    // Works off what the inputs set in motion while the views are still registered.
    PumpFor(50);
    // The views live on this stack frame while the managers last until TearDown, so they are taken
    // out before the test returns.
    server->RemoveNetworkView(views[0]);
    client->RemoveNetworkView(views[1]);
}
} // namespace
