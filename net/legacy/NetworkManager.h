#pragma once
#include <cstdarg>
// The global manager of legacy multiplayer networking: one kit peer as a
// server or a client, the table of connected players, the per-frame packet
// loop and its dispatch, the state send pass, and the helpers that let
// systems behind address translators meet (NAT punch-through through a
// facilitator, a relaying proxy, a connection tester and ICMP pings).
// Everything runs on the main thread except the kit's network thread and
// the ping thread, which shares only its ping record.
#include "core/log/LogOutput.h"
#include "core/math/Quaternion.h"
#include "core/math/Vector3.h"
#include "core/utility/GUID.h"
#include "net/legacy/NetworkHelpers.h"
#include "net/legacy/NetworkView.h"
#include "net/legacy/NetworkViewIDAllocator.h"
#include "platform/raknet/NatPunchthroughClient.h"
#include "platform/raknet/RakPeer.h"
#include "scene/GameObject.h"
#include "scene/GlobalGameManager.h"
#include "scene/MessageIdentifier.h"
#include "scene/PPtr.h"
#include "scripting/ScriptingTypes.h"
#include "serialize/ObjectTransfers.h"
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class ConnectionTester;
class MonoBehaviour;
class StatePacker;
class Transform;
struct RPCParameter;

// A call kept for players who join later, in arrival order.
struct RPCBufferEntry
{
    std::string name;
    NetworkViewID viewID;
    int playerID = -1;
    uint32_t group = 0;
    RakNet::BitStream data;
};

// A prefab's asset GUID as stored: four words compared in order.
struct NetworkAssetGUID
{
    GUID guid{{0, 0, 0, 0}};

    static const char* GetTypeString() { return "GUID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(guid.data[0], "data[0]");
        transfer.Transfer(guid.data[1], "data[1]");
        transfer.Transfer(guid.data[2], "data[2]");
        transfer.Transfer(guid.data[3], "data[3]");
    }
    bool operator<(const NetworkAssetGUID& other) const
    {
        for (int i = 0; i < 4; ++i)
            if (guid.data[i] != other.guid.data[i])
                return guid.data[i] < other.guid.data[i];
        return false;
    }
    bool operator==(const NetworkAssetGUID& other) const { return !(*this < other) && !(other < *this); }
};

// One connected system, kept in connection order.
struct NetworkPlayerRecord
{
    int playerID = -1;
    int initIndex = 0;
    RakNet::SystemAddress address;
    uint32_t receiveGroups = 0xFFFFFFFFu;
    uint32_t sendGroups = 0xFFFFFFFFu;
    bool removing = false;
    bool relayed = false;
    std::string guid;
};

class NetworkManager : public GlobalGameManager
{
    QUARN_DECLARE_OBJECT(NetworkManager, GlobalGameManager)
public:
    enum PeerType
    {
        kDisconnected = 0,
        kServer = 1,
        kClient = 2,
    };
    // Engine message identifiers.
    enum : unsigned char
    {
        kStateUpdate = 127,
        kStateInitial = 128,
        kClientInit = 129,
        kRemoveRPCs = 130,
        kRequestClientInit = 131,
        kProxyClientInit = 132,
        kProxyStateFromClient = 133,
        kProxyToClient = 134,
        kProxyFromClient = 135,
        kProxyServerInit = 136,
    };
    static const unsigned short kDefaultFacilitatorPort = 50005;
    static const unsigned short kDefaultTesterPort = 10737;
    static const unsigned short kDefaultProxyPort = 10746;

    NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode);
    ~NetworkManager() override;

    void ReleaseBeforeDelete() override;
    void AfterLoad(int loadMode) override;
    bool IgnoreInGarbageTracking() const override { return true; }
    void OnPlayerQuit() override { QuitNetworking(); }
    void NetworkFrameUpdate() override { UpdateNetworking(); }

    static void InitializeClass() {}
    static void CleanupClass() {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    QUARN_DECLARE_OBJECT_TRANSFERS

    void QuitNetworking();
    void UpdateNetworking();
    void Disconnect(int blockTimeMs, bool resetPassword = true);

    // The operations a scripting API would call.
    // Starts serving: the peer with the connection count and port, player
    // ID 0, every group enabled; with the proxy on, connects to the proxy.
    // Answers 0, or -1 when the peer does not start.
    int InitializeServer(int connections, unsigned short port, bool useNat = false);
    // Connects as a client, directly or through the proxy: 0, -2 (proxy
    // connect failed) or -3 (connect failed).
    int Connect(const std::string& host, unsigned short port, const std::string& password = std::string());
    // Punch-through to the server of a GUID through the facilitator.
    int ConnectThroughNat(RakNet::RakNetGUID target, const std::string& password = std::string());
    // Pings each internal address of a NAT target and connects to the first
    // that answers; -5 is reported when none does within 5 seconds.
    int ConnectToInternalAddresses(RakNet::RakNetGUID target, const std::vector<std::string>& addresses,
                                   unsigned short port, const std::string& password = std::string());
    void SetDebugLevel(int level) { m_DebugLevel = level; }
    int GetDebugLevel() const { return m_DebugLevel; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    float GetSendRate() const { return m_Sendrate; }
    void SetIncomingPassword(const std::string& password);
    void SetMessageQueueRunning(bool running) { m_MessageQueueRunning = running; }
    bool GetMessageQueueRunning() const { return m_MessageQueueRunning; }
    void SetFacilitatorAddress(const RakNet::SystemAddress& address) { m_FacilitatorAddress = address; }
    const RakNet::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetConnectionTesterAddress(const RakNet::SystemAddress& address) { m_TesterAddress = address; }
    void SetProxyAddress(const RakNet::SystemAddress& address) { m_ProxyAddress = address; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    void SetProxyPassword(const std::string& password) { m_ProxyPassword = password; }
    // Creates the tester when none exists and starts a test (mode 1: NAT
    // type; others: reachability); answers the last status.
    int TestConnection(int mode);
    // Queues a ping of the address; the caller holds one reference.
    PingRecord* QueuePing(const std::string& address);
    void ChangeFacilitator(const RakNet::SystemAddress& address);
    void SetPreviousMasterServerAddress(const RakNet::SystemAddress& address) { m_PreviousMasterServerAddress = address; }

    bool IsServer() const { return m_PeerType == kServer; }
    bool IsClient() const { return m_PeerType == kClient; }
    int GetPeerType() const { return m_PeerType; }
    int GetPlayerCount() const { return static_cast<int>(m_Players.size()); }
    int GetPlayerID() const { return m_PlayerID; }
    int GetPlayerLimit() const { return m_PlayerLimit; }
    bool GetUseNat() const { return m_UseNat; }
    RakNet::RakPeerInterface* GetPeer() const { return m_Peer; }
    const std::vector<NetworkPlayerRecord>& GetPlayers() const { return m_Players; }
    int FindPlayerIndex(const RakNet::SystemAddress& address) const;
    NetworkPlayerRecord* FindPlayer(const RakNet::SystemAddress& address);
    bool MayPlayerReceiveGroup(const RakNet::SystemAddress& address, int group);
    RakNet::SystemAddress GetPlayerAddress(int playerID) const;
    unsigned short GetExternalPort() const;
    bool IsPasswordProtected() const;
    const RakNet::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    int GetTesterStatus() const { return m_TesterStatus; }
    ConnectionTester* GetConnectionTester() const { return m_Tester.get(); }
    unsigned short GetRelayPort() const { return m_RelayPort; }
    double GetLastSendTime() const { return m_LastSendTime; }
    const NetworkViewIDAllocator& GetViewIDAllocator() const { return m_ViewIDAllocator; }
    const std::map<NetworkAssetGUID, PPtr<Quarn::GameObject>>& GetAssetToPrefab() const { return m_AssetToPrefab; }
    void SetAssetToPrefab(const std::map<NetworkAssetGUID, PPtr<Quarn::GameObject>>& map);
    const std::map<int, NetworkAssetGUID>& GetPrefabToAsset() const { return m_PrefabToAsset; }

    // Logging by level (error always at level 0 and above, informational
    // from 1, full traces from 2).
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    // Reports the message when the debug level is at least the minimum.
    void NetworkReport(int minimumLevel, LogMode mode, const Object* context, const char* format, va_list args) const;
    // Script events to every active game object.
    static void SendScriptEvent(const MessageIdentifier& message, int argument);
    static void SendScriptEvent(const MessageIdentifier& message);

    // Seams: the wall clock (seconds) and real time since start-up, and
    // the connection attempts used for servers (12 x 500 ms by default).
    void SetWallClock(std::function<int64_t()> clock) { m_WallClock = std::move(clock); }
    void SetRealtimeClock(std::function<double()> clock) { m_Realtime = std::move(clock); }
    void SetConnectAttempts(unsigned int attempts, unsigned int intervalMs)
    {
        m_ConnectAttempts = attempts;
        m_ConnectIntervalMs = intervalMs;
    }
    int64_t WallClock() const { return m_WallClock(); }
    unsigned int ConnectAttempts() const { return m_ConnectAttempts; }
    unsigned int ConnectIntervalMs() const { return m_ConnectIntervalMs; }
    // Dispatches one packet as the packet loop does (the fuzz entry's way in).
    void ProcessPacket(RakNet::Packet* packet);

    // Network views. A view stays registered until removed; its mode
    // decides whether the send pass visits it.
    void AddNetworkView(NetworkView& view);
    void RemoveNetworkView(NetworkView& view);
    void SetStateSynchronization(NetworkView& view, int mode);
    // The synchronised views first, then the others; null when absent.
    NetworkView* FindView(const NetworkViewID& id) const;
    // The view registered for a view component, or null.
    NetworkView* FindViewOfComponent(const Object& component) const;
    void AssignViewID(NetworkView& view, const NetworkViewID& id);
    // The next ID of this system's batches (unassigned when none is left);
    // a client asks the server for more when it runs low.
    NetworkViewID AllocateViewID();
    int FindOwner(const NetworkViewID& id) const { return m_ViewIDAllocator.FindOwner(id.id, id.kind); }
    bool IsMine(const NetworkViewID& id) const { return FindOwner(id) == m_PlayerID; }
    void SetScope(NetworkView& view, int initIndex, bool inScope);
    // Sends the view's state to the players that should get it: 128 to
    // those that never had it, 127 (when something changed) to the others.
    void SendState(NetworkView& view, const RakNet::SystemAddress& address, bool broadcast);
    // Reads a state message (127 or 128, maybe behind a timestamp).
    void ReceiveState(RakNet::BitStream& stream, const RakNet::SystemAddress& sender);
    // Writes or reads the observed component's state.
    void SerializeObserved(NetworkView& view, StatePacker& packer, double timestamp, int sender);

    // Remote procedure calls: relay by mode (low bits 1 and 2 pass the call
    // on, bit 2 buffers it), the buffer and its removal.
    void RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group, RakNet::Time timestamp,
                  const RakNet::SystemAddress& sender, const RakNet::BitStream& data);
    void SendRPCToAll(const char* name, const RakNet::BitStream& data, const RakNet::SystemAddress& excluded,
                      const RakNet::Time* timestamp, uint32_t group);
    void AddRPCToBuffer(const char* name, int playerID, const NetworkViewID& viewID, uint32_t group,
                        const RakNet::BitStream& data);
    void SendBufferedRPCs(const NetworkPlayerRecord& player);
    // As a client: asks the server (130). Otherwise removes matching calls:
    // group bit in the mask, the view ID (zero: any), the player (-1: any).
    void RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask);
    const std::vector<RPCBufferEntry>& GetRPCBuffer() const { return m_RPCBuffer; }
    int GetPlayerIDOf(const RakNet::SystemAddress& address) const;
    // Asks the server for view ID batches until the minimum is in reach.
    void RequestViewIDBatches();

    // Network instantiation: the call's data (group, prefab GUID, component
    // index, position, rotation, view IDs); the prefab is cloned and its
    // views take the IDs in hierarchy order. Answers the root game object.
    static void WriteInstantiateCall(RakNet::BitStream& data, int32_t group, const NetworkAssetGUID& asset,
                                     uint8_t componentIndex, const Vector3f& position, const Quaternionf& rotation,
                                     const std::vector<NetworkViewID>& ids);
    // The scripts of the clone with OnNetworkInstantiate get the sender's
    // timestamp (ms) and player in their message info.
    Quarn::GameObject* Instantiate(RakNet::BitStream& data, RakNet::Time timestamp = 0,
                                   const RakNet::SystemAddress& sender = RakNet::SystemAddress());

    // Invokes the script method with its arguments read from the stream by
    // its parameter types (a message info parameter reads nothing and gets
    // the timestamp in ms / 1000, the sender's player ID and the view ID);
    // an enumerator result runs as a coroutine. False when a parameter does
    // not match, a read fails or the method raised.
    bool InvokeRPCMethod(MonoBehaviour& behaviour, ScriptingMethodPtr method, RakNet::BitStream& stream,
                         RakNet::Time timestamp, const RakNet::SystemAddress& sender, const NetworkViewID& viewID);
    // The stream form of each parameter; false at the first one without.
    static bool GetRPCParameters(ScriptingMethodPtr method, std::vector<RPCParameter>& parameters);

private:
    void HandleConnectionAccepted(RakNet::Packet& packet);
    void HandleClientInitRequest(RakNet::BitStream& stream, const RakNet::SystemAddress& sender,
                                 const RakNet::SystemAddress* relayedAddress, const std::string& guidText);
    void HandleClientInit(RakNet::Packet& packet);
    void HandleDisconnection(RakNet::Packet& packet, unsigned char id);
    void HandleNatResult(RakNet::Packet& packet, unsigned char id);
    void HandleRelayedMessage(RakNet::Packet& packet);
    void HandleProxyServerInit(RakNet::Packet& packet);
    void HandlePong(RakNet::Packet& packet);
    void RemovePlayer(const RakNet::SystemAddress& address, bool proxied);
    int TakeInitIndex();
    bool SendToPeer(const RakNet::BitStream& stream, const RakNet::SystemAddress& target,
                    RakNet::PacketReliability reliability = RakNet::RELIABLE_ORDERED);
    // The system the engine messages of a client must come from.
    const RakNet::SystemAddress& ServerSide() const { return m_UseProxy ? m_ProxyAddress : m_ServerAddress; }
    bool AcceptedSender(const RakNet::Packet& packet, unsigned char id);
    void HandleRemoveRPCs(RakNet::BitStream& stream, const RakNet::SystemAddress& sender);
    void SendStatePass();
    void RegisterInternalCalls();
    void UnregisterInternalCalls();
    static void RPCRequestViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters);
    static void RPCNetworkInstantiate(RakNet::RPCParameters* parameters);
    static void RPCNetworkDestroy(RakNet::RPCParameters* parameters);
    // Wraps for the proxy when the player is behind it.
    bool SendToPlayer(const RakNet::BitStream& stream, const NetworkPlayerRecord& player,
                      RakNet::PacketReliability reliability);
    // A script view: OnSerializeNetworkView with a bit stream over the packer.
    void SerializeScript(NetworkView& view, MonoBehaviour& behaviour, StatePacker& packer, double timestamp, int sender);
    void CallNetworkInstantiate(Transform& root, RakNet::Time timestamp, const RakNet::SystemAddress& sender);
    void StartPingThread();
    void JoinPingThread();

    bool m_MessageQueueRunning = true;
    float m_Sendrate = 15.0f;
    double m_LastSendTime = -1.0;
    int m_PeerType = kDisconnected;
    int m_PlayerID = -1;
    int m_HighestPlayerID = 0;
    int m_MinimumAllocatableViewIDs = 100;
    RakNet::RakPeerInterface* m_Peer = nullptr;
    RakNet::Packet* m_Packet = nullptr;
    RakNet::BitStream m_Scratch;
    RakNet::SystemAddress m_ServerAddress;
    std::string m_ServerPassword;
    RakNet::RakNetGUID m_NatTargetGUID;
    // Network views, registered by the view components.
    std::vector<NetworkView*> m_SyncedViews;
    std::vector<NetworkView*> m_UnsyncedViews;
    std::vector<NetworkView*> m_AllViews;
    std::vector<RPCBufferEntry> m_RPCBuffer;
    std::vector<NetworkPlayerRecord> m_Players;
    int m_DebugLevel = 0;
    NetworkViewIDAllocator m_ViewIDAllocator;
    uint32_t m_SendingEnabledGroups = 0;
    bool m_UseNat = false;
    RakNet::NatPunchthroughClient m_NatPunchthrough;
    RakNet::SystemAddress m_FacilitatorAddress;
    bool m_WaitingForNatTarget = false;
    int64_t m_NatWaitStart = 0;
    std::vector<RakNet::SystemAddress> m_NatPinged;
    unsigned short m_NatTargetPort = 0;
    bool m_AwaitingClientInit = false;
    RakNet::SystemAddress m_PreviousMasterServerAddress;
    RakNet::SystemAddress m_PreviousFacilitatorAddress;
    std::vector<bool> m_UsedInitIndices;
    std::unique_ptr<ConnectionTester> m_Tester;
    int m_TesterStatus = -1;
    RakNet::SystemAddress m_TesterAddress;
    int m_PlayerLimit = 0;
    std::thread m_PingThread;
    std::shared_ptr<std::atomic<bool>> m_PingRunning;
    std::deque<PingRecord*> m_PingQueue;
    RakNet::SystemAddress m_ProxyAddress;
    bool m_UseProxy = false;
    std::string m_ProxyPassword;
    unsigned short m_RelayPort = 0;
    std::map<NetworkAssetGUID, PPtr<Quarn::GameObject>> m_AssetToPrefab;
    std::map<int, NetworkAssetGUID> m_PrefabToAsset;

    std::function<int64_t()> m_WallClock;
    std::function<double()> m_Realtime;
    unsigned int m_ConnectAttempts = 12;
    unsigned int m_ConnectIntervalMs = 500;
};

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    transfer.Transfer(m_AssetToPrefab, "m_AssetToPrefab");
}

// The manager in slot 13, or null.
NetworkManager* GetNetworkManagerPtr();
