/*
 * Turns one byte string into work for the network code's packet readers. Byte 0 routes it: with
 * bit 3 clear, the rest becomes a packet for the server's or the client's ProcessPacket; with bit
 * 3 set, it goes to the master server decoder, the call argument reader or the state readers
 * alone. The two managers keep whatever earlier inputs did to them, so the outcome of an input can
 * depend on those before it. The single-input entry builds that connected pair on its first call
 * and updates both managers after each input.
 */
#include "NetworkPacketFuzzEntry.h"
#include "net/MasterServerInterface.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/RPCArguments.h"
#include "net/legacy/StatePacker.h"
#include "scene/ClassRegistry.h"
#include "scene/ObjectRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "tests/support/FuzzProcess.h"
#include <algorithm>
#include <vector>

namespace
{
RakNet::SystemAddress FuzzLoopback(unsigned short port)
{
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}
// The state readers on their own: byte 0 picks delta or plain form and the
// length of the old state taken from the input; each following byte picks
// the kind of the next value read until the stream runs out.
void RunStateReaders(const uint8_t* data, size_t size)
{
    if (size < 2)
        return;
    const bool delta = (data[0] & 1) != 0;
    // Clamped to what follows the two header bytes, so old state and stream never overlap: with
    // size 10 and data[1] = 4, four bytes are old state and 10 - 2 - 4 = 4 remain for the stream.
    const size_t oldSize = std::min<size_t>(data[1], size - 2);
    const char* old = reinterpret_cast<const char*>(data + 2);
    const size_t rest = size - 2 - oldSize;
    // The same bytes serve as kind picks and as the stream's content. Picking by index consumes
    // nothing from the stream, and kindCount is capped at rest so that kinds[i] stays inside the
    // input.
    const uint8_t* kinds = data + 2 + oldSize;
    const size_t kindCount = std::min<size_t>(rest, 16);
    RakNet::BitStream stream(kinds, static_cast<unsigned int>(rest));
    std::vector<char> next;
    // A null next-state vector selects the plain form; the final true makes the packer read rather
    // than write.
    StatePacker packer(stream, delta ? &next : nullptr, old, static_cast<int>(oldSize), true);
    for (size_t i = 0; i < kindCount && packer.IsOk(); ++i)
    {
        switch (kinds[i] % 8)
        {
        case 0: { bool v = false; packer.Serialize(v); break; }
        case 1: { uint8_t v = 0; packer.Serialize(v); break; }
        case 2: { int32_t v = 0; packer.Serialize(v); break; }
        case 3: { float v = 0; packer.Serialize(v, 0.01f); break; }
        case 4: { Vector3f v(0, 0, 0); packer.Serialize(v, 0.00001f); break; }
        case 5: { Quaternionf v(0, 0, 0, 1); packer.Serialize(v, 0.0001f); break; }
        case 6: { NetworkViewID v; packer.Serialize(v); break; }
        // The modulo keeps the length within 0 to 16, the size of bytes: a kind byte of 135 asks
        // for 16 bytes, 255 for none.
        default: { char bytes[16]; packer.SerializeBytes(bytes, kinds[i] % 17); break; }
        }
    }
    // The whole input, header bytes included, is read once more as a run of view IDs; the loop
    // ends when a read fails.
    NetworkViewID id;
    RakNet::BitStream ids(data, static_cast<unsigned int>(size));
    while (id.Read(ids))
        (void)id.ToString();
}

// The call argument reader on its own: byte 0 gives the parameter count (up
// to 10), then one byte per parameter picks its kind (and an array's element
// size); the rest is the call's data.
void RunArgumentReader(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    // Limited to the bytes after the count, which keeps data[1 + i] in range and size - 1 - count
    // from wrapping below zero.
    const size_t count = std::min<size_t>(data[0] % 11, size - 1);
    static const int kElementSizes[] = {1, 4, 12, 16};
    std::vector<RPCParameter> parameters(count);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t pick = data[1 + i];
        // Modulo kUnsupported + 1 keeps the cast within 0 to kUnsupported, that value included.
        parameters[i].kind = static_cast<RPCParameterKind>(pick % (static_cast<int>(RPCParameterKind::kUnsupported) + 1));
        // Bits 4 and 5 index the size table, independently of the kind: a pick of 0x20 gives index
        // 2, so 12 bytes.
        parameters[i].elementSize = kElementSizes[(pick >> 4) & 3];
    }
    RakNet::BitStream stream(data + 1 + count, static_cast<unsigned int>(size - 1 - count));
    std::vector<RPCArgument> arguments;
    ReadRPCArguments(stream, parameters, arguments);
}
} // namespace

int NetworkPacketFuzzRun(NetworkManager& server, NetworkManager& client, const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    // Once bit 3 is set, bits 0 to 2 have no effect. A byte 0 of 8 runs the state readers, 8 + 32
    // = 40 the argument reader and 8 + 16 = 24 the master server path; bit 4 wins when bit 5 is
    // set too.
    if ((data[0] & 8) != 0)
    {
        // Bit 4: the master server's replies (a host list decoded on its
        // own, then the packet handed to an interface); else bit 5: the call
        // argument reader; else the state readers.
        if ((data[0] & 16) != 0)
        {
            RakNet::BitStream stream(data + 1, static_cast<unsigned int>(size - 1));
            std::vector<HostData> hosts;
            MasterServerInterface::DecodeHostList(stream, "fuzz", hosts);
            // The list decoder above also takes an empty payload, but bytes[0] below needs at
            // least one byte.
            if (size > 1)
            {
                MasterServerInterface* master = static_cast<MasterServerInterface*>(
                    ProduceObject(MasterServerInterface::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
                std::vector<unsigned char> bytes(data + 1, data + size);
                RakNet::Packet packet;
                packet.systemAddress = master->GetMasterServerAddress();
                packet.length = static_cast<unsigned int>(bytes.size());
                packet.bitSize = packet.length * 8;
                packet.data = bytes.data();
                // Redirects and reconnections stay off the network: the
                // master server's address is where nothing listens.
                master->SetMasterServerAddress(FuzzLoopback(9));
                // Read again after the change, so that the packet's sender matches the address the
                // interface now holds.
                packet.systemAddress = master->GetMasterServerAddress();
                if (bytes[0] != RakNet::ID_CONNECTION_REQUEST_ACCEPTED && bytes[0] != MasterServerInterface::kRedirect &&
                    bytes[0] != RakNet::ID_CONNECTION_LOST)
                    master->ProcessPacket(packet);
                DestroySingleObject(master);
            }
        }
        else if ((data[0] & 32) != 0)
            RunArgumentReader(data + 1, size - 1);
        else
            RunStateReaders(data + 1, size - 1);
        return 0;
    }
    NetworkManager& target = (data[0] & 1) == 0 ? server : client;
    RakNet::SystemAddress sender;
    // Byte 0 = 5 (binary 101) targets the client, and (5 >> 1) & 3 = 2 makes the proxy port the
    // sender.
    switch ((data[0] >> 1) & 3)
    {
    case 0:
        // The connected peer is the manager that is not the target.
        sender = &target == &server ? client.GetPeer()->GetInternalID() : server.GetPeer()->GetInternalID();
        break;
    case 1: sender = FuzzLoopback(NetworkManager::kDefaultFacilitatorPort); break;
    case 2: sender = FuzzLoopback(NetworkManager::kDefaultProxyPort); break;
    default: sender = FuzzLoopback(9); break;
    }
    // The packet only points into this copy, so the vector has to outlive ProcessPacket.
    std::vector<unsigned char> bytes(data + 1, data + size);
    RakNet::Packet packet;
    packet.systemAddress = sender;
    packet.guid = RakNet::RakNetGUID(12345);
    packet.length = static_cast<unsigned int>(bytes.size());
    packet.bitSize = packet.length * 8;
    // An input of byte 0 alone gives a packet of length 0 with null data.
    packet.data = bytes.empty() ? nullptr : bytes.data();
    target.ProcessPacket(&packet);
    return 0;
}

int NetworkPacketFuzzOne(const uint8_t* data, size_t size)
{
    static NetworkManager* server = nullptr;
    static NetworkManager* client = nullptr;
    if (server == nullptr)
    {
        InitializeFuzzReadingProcess();
        Quarn::GameObject::InitializeClass();
        CreateMessageDispatchTable();
        BuildMessageDispatchTables();
        server = static_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        client = static_cast<NetworkManager*>(ProduceObject(NetworkManager::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        // The server has to be initialized before the client connects, since Connect reads the
        // port from the server's peer.
        server->InitializeServer(4, 0);
        client->SetConnectAttempts(10, 100);
        client->Connect("127.0.0.1", server->GetPeer()->GetInternalID().port);
        // Views without an observed object take the state messages as far
        // as their headers and checks.
        static NetworkView views[4];
        const NetworkViewID ids[2] = {NetworkViewID::Allocated(1), NetworkViewID::Scene(0, 1)};
        // Views 0 and 1 go to the server, 2 and 3 to the client. Mode and ID both follow i % 2, so
        // each end holds the same pair: mode 1 with the allocated ID and mode 2 with the scene ID.
        for (int i = 0; i < 4; ++i)
        {
            NetworkManager* manager = i < 2 ? server : client;
            views[i].stateSynchronization = 1 + i % 2;
            manager->AddNetworkView(views[i]);
            manager->AssignViewID(views[i], ids[i % 2]);
        }
        // The wait is bounded at five seconds; the input runs whether or not the client has
        // connected by then.
        const RakNet::Time end = RakNet::GetTime() + 5000;
        while (!client->IsClient() && RakNet::GetTime() < end)
        {
            server->UpdateNetworking();
            client->UpdateNetworking();
            RakNet::RakSleep(2);
        }
    }
    NetworkPacketFuzzRun(*server, *client, data, size);
    // Lets both managers handle what the packet set off before the next input arrives.
    server->UpdateNetworking();
    client->UpdateNetworking();
    return 0;
}
