/*
 * Runs one input through three readers in turn: a bit stream read field by field, the table reply
 * decoder and a live peer's datagram handling. The peer is made on first use and kept for the
 * whole process, so its state carries over from one input to the next. For that reason the
 * sender's connection is checked before each datagram, and the packets are drained after it. A
 * broken rule ends the process.
 */
#include "RakNetDatagramFuzzEntry.h"
#include "platform/raknet/BitStream.h"
#include "platform/raknet/LightweightDatabaseClient.h"
#include "platform/raknet/NatPunchthroughClient.h"
#include "platform/raknet/RakPeer.h"
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace RakNet;

// Calls abort directly because an assert would vanish in a build with NDEBUG.
void FuzzRequire(bool condition)
{
    if (!condition)
        std::abort();
}

void ReadCall(RPCParameters* parameters)
{
    // The size comes in bits and is rounded up to whole bytes: 13 bits give (13 + 7) / 8 = 2.
    BitStream in(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    std::string text;
    in.ReadString(text);
}

// A started peer whose datagrams go nowhere, with a plug-in attached and
// one call registered.
RakPeerInterface& FuzzPeer()
{
    // The static's initialiser runs once, so later calls get the same peer.
    static RakPeerInterface* peer = []
    {
        RakPeerInterface* made = RakPeer::GetInstance();
        made->Startup(4, 30, 0, "127.0.0.1");
        // Answering true drops the datagram, so replies to made-up senders never leave the
        // process.
        made->SetOutgoingDropHook([](const unsigned char*, size_t) { return true; });
        made->RegisterAsRemoteProcedureCall("Call", &ReadCall);
        // Static because the peer goes on using the plug-in after this function has returned.
        static NatPunchthroughClient nat;
        made->AttachPlugin(&nat);
        return made;
    }();
    return *peer;
}

SystemAddress FuzzSender()
{
    SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = 9;
    return address;
}

// Makes sure the sender has a connection.
void EnsureFuzzConnection()
{
    uint32_t token = 0;
    if (FuzzPeer().GetConnectionToken(FuzzSender(), token))
        return;
    // An earlier input may have closed the connection, so the handshake request is played in again
    // whenever no token is found.
    const unsigned char request[] = {0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 1, 0};
    FuzzPeer().ProcessDatagram(request, sizeof(request), FuzzSender());
}

void ReadEveryKind(const uint8_t* data, size_t size)
{
    BitStream in(data, static_cast<unsigned int>(size));
    for (int round = 0; round < 64 && in.GetNumberOfUnreadBits() > 0; ++round)
    {
        const unsigned int before = in.GetReadOffset();
        bool bit = false;
        uint32_t narrow = 0;
        uint64_t wide = 0;
        SystemAddress address;
        std::string text;
        in.ReadBit(bit);
        // The width runs from 1 to 32 bits and starts over at round 32, which also shifts the
        // later fields to other bit offsets.
        in.ReadNarrow(narrow, 1 + round % 32);
        in.ReadAddress(address);
        in.ReadString(text);
        in.Read(wide);
        // Reads may fail, but the offset must neither go back nor pass the end.
        FuzzRequire(in.GetReadOffset() >= before && in.GetReadOffset() <= in.GetNumberOfBitsUsed());
        if (in.GetReadOffset() == before)
            in.IgnoreBits(1);
    }
}
} // namespace

int RakNetDatagramFuzzOne(const uint8_t* data, size_t size)
{
    ReadEveryKind(data, size);
    // The table client's reply decoder reads the same bytes.
    {
        BitStream in(data, static_cast<unsigned int>(size));
        DatabaseTable table;
        if (DecodeDatabaseTable(in, table))
            for (const DatabaseTable::Row& row : table.rows)
                FuzzRequire(row.cells.size() == table.columns.size());
    }
    EnsureFuzzConnection();
    // A copy, because the input is const and the token may have to be written into it.
    std::vector<unsigned char> datagram(data, data + size);
    // Only a zero token is replaced, most significant byte first; other values go through
    // unchanged and exercise the token check.
    if (size >= 5 && data[0] == 0xA2 && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[4] == 0)
    {
        uint32_t token = 0;
        FuzzPeer().GetConnectionToken(FuzzSender(), token);
        for (int i = 0; i < 4; ++i)
            datagram[1 + i] = static_cast<unsigned char>(token >> (24 - 8 * i));
    }
    FuzzPeer().ProcessDatagram(datagram.data(), datagram.size(), FuzzSender());
    // Emptying the queue keeps one input's packets from showing up under the next; true also lets
    // registered calls run.
    while (Packet* packet = FuzzPeer().Receive(true))
    {
        FuzzRequire(packet->data != nullptr && packet->bitSize == packet->length * 8);
        FuzzPeer().DeallocatePacket(packet);
    }
    return 0;
}
