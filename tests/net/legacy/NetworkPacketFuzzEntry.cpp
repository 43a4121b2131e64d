#include "NetworkPacketFuzzEntry.h"
#include "net/legacy/NetworkManager.h"
#include "scene/ClassRegistry.h"
#include "scene/GameObject.h"
#include "scene/MessageHandler.h"
#include "tests/support/FuzzProcess.h"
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
} // namespace

int NetworkPacketFuzzRun(NetworkManager& server, NetworkManager& client, const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    NetworkManager& target = (data[0] & 1) == 0 ? server : client;
    RakNet::SystemAddress sender;
    switch ((data[0] >> 1) & 3)
    {
    case 0:
        sender = &target == &server ? client.GetPeer()->GetInternalID() : server.GetPeer()->GetInternalID();
        break;
    case 1: sender = FuzzLoopback(NetworkManager::kDefaultFacilitatorPort); break;
    case 2: sender = FuzzLoopback(NetworkManager::kDefaultProxyPort); break;
    default: sender = FuzzLoopback(9); break;
    }
    std::vector<unsigned char> bytes(data + 1, data + size);
    RakNet::Packet packet;
    packet.systemAddress = sender;
    packet.guid = RakNet::RakNetGUID(12345);
    packet.length = static_cast<unsigned int>(bytes.size());
    packet.bitSize = packet.length * 8;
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
        server->InitializeServer(4, 0);
        client->SetConnectAttempts(10, 100);
        client->Connect("127.0.0.1", server->GetPeer()->GetInternalID().port);
        const RakNet::Time end = RakNet::GetTime() + 5000;
        while (!client->IsClient() && RakNet::GetTime() < end)
        {
            server->UpdateNetworking();
            client->UpdateNetworking();
            RakNet::RakSleep(2);
        }
    }
    NetworkPacketFuzzRun(*server, *client, data, size);
    server->UpdateNetworking();
    client->UpdateNetworking();
    return 0;
}
