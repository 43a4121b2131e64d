#pragma once
// The master-server lists of legacy networking: a running server registers
// itself as one row of the table named after its game type (over the game's
// own peer, so that the master server sees the game's address), and the
// host list is the reply to a query of that table (over this interface's
// own peer).
#include "platform/raknet/LightweightDatabaseClient.h"
#include "platform/raknet/RakPeer.h"
#include "scene/GlobalGameManager.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One registered host of a host list.
struct HostData
{
    int useNat = 0;
    std::string gameType;
    std::string gameName;
    int connectedPlayers = 0;
    int playerLimit = 0;
    std::vector<std::string> IP;
    int port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(MasterServerInterface, GlobalGameManager)
public:
    // Identifiers of the master server's own messages.
    enum : unsigned char
    {
        kIdentifier = 200,
        kRedirect = 201,
        kMessage = 202,
    };
    static constexpr unsigned short kDefaultPort = 23466;
    static constexpr int kRowCellCount = 8;

    MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode);
    ~MasterServerInterface() override;

    void ReleaseBeforeDelete() override;
    bool IgnoreInGarbageTracking() const override { return true; }
    void OnPlayerQuit() override { QuitNetworking(); }
    void NetworkFrameUpdate() override { UpdateNetworking(); }

    static void InitializeClass() {}
    static void CleanupClass() {}

    void RegisterHost(const std::string& gameType, const std::string& gameName, const std::string& comment);
    void SendHostUpdate();
    void UnregisterHost();
    void QueryHostList(const std::string& gameType);
    void DisconnectFromMasterServer();
    void UpdateNetworking();
    void QuitNetworking();
    // A packet from the master server, from this interface's peer or handed
    // on by the network manager.
    void ProcessPacket(RakNet::Packet& packet);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    int GetHostIdentifier() const { return m_HostIdentifier; }
    bool IsRegistered() const { return m_Registered; }
    bool IsConnecting() const { return m_Connecting; }
    bool IsQueryPending() const { return m_QueryPending; }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    int GetUpdateRate() const { return m_UpdateRate; }
    void SetUpdateRate(int seconds) { m_UpdateRate = seconds; }
    bool GetDedicatedServer() const { return m_Dedicated; }
    void SetDedicatedServer(bool dedicated) { m_Dedicated = dedicated; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    const std::vector<RakNet::DatabaseCell>& GetRowCells() const { return m_RowCells; }

    // Seams: the wall clock (seconds), and the device's internal addresses.
    void SetWallClock(std::function<double()> clock) { m_WallClock = std::move(clock); }
    void SetInternalAddressSource(std::function<std::vector<std::string>()> source)
    {
        m_InternalAddresses = std::move(source);
    }

    // Decodes a host list reply (after its identifier) into hosts of the
    // game type; answers whether the table decoded.
    static bool DecodeHostList(RakNet::BitStream& stream, const std::string& gameType, std::vector<HostData>& hosts);

private:
    bool ResolveAddress();
    // True when the game peer is connected to the master server; otherwise
    // a connection is started (or its failure reported).
    bool EnsureGamePeerConnected();
    // Answers whether any cell changed.
    bool RebuildRowCells();
    void HandleHostList(RakNet::BitStream& stream);
    void HandleRedirect(RakNet::BitStream& stream);
    void ShutdownPeer(unsigned int blockMs);
    // Frees the own peer and detaches the host client from the game peer.
    void ReleasePeers();

    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    std::unique_ptr<RakNet::LightweightDatabaseClient> m_HostClient;
    bool m_Connecting = false;
    bool m_QueryPending = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    int m_HostIdentifier = -1;
    bool m_Registered = false;
    double m_LastUpdateTime = -1000.0;
    RakNet::SystemAddress m_MasterServerAddress;
    unsigned char m_Version[3] = {2, 0, 0};
    int m_UpdateRate = 10;
    std::vector<RakNet::DatabaseCell> m_RowCells;
    bool m_Dedicated = false;
    double m_LastActivityTime = 0.0;

    std::function<double()> m_WallClock;
    std::function<std::vector<std::string>()> m_InternalAddresses;
};
