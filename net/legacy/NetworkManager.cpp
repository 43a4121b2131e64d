/*
 * Runs one network session, as server or as client, over a single RakNet peer. InitializeServer or
 * one of the connect methods starts the peer; UpdateNetworking then drains received packets
 * through ProcessPacket and sends view state at the send rate. A client joins in two steps: its
 * accepted connection leads to an initialization request, and the reply gives it a player ID and
 * batches of view IDs. The proxy, NAT facilitator and connection tester share the same peer, so
 * handlers tell them from players by sender address. Disconnect resets the session, while
 * QuitNetworking also resets helper addresses and proxy settings.
 */
#include "net/legacy/NetworkManager.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "net/MasterServerInterface.h"
#include "net/ServiceSettings.h"
#include "scene/GameObject.h"
#include "scene/ManagerContext.h"
#include "scene/TimeManager.h"
#include <arpa/inet.h>
#include <cstdarg>
#include <ctime>

using RakNet::BitStream;
using RakNet::Packet;
using RakNet::SystemAddress;

namespace
{
// A system address as the manager's defaults hold it: IP 0 and a port.
SystemAddress DefaultAddress(unsigned short port)
{
    // With IP 0 the address matches no real host, yet the port is already usable once an IP is
    // filled in.
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = port;
    return address;
}

// Hands finished text to the log. Callers decide beforehand whether a message passes the debug
// level; an absent context object is logged as instance ID 0.
void Report(int mode, const std::string& text, const Object* context)
{
    LogOutput(text.c_str(), 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0, 0);
}

// The attribute lets the compiler check arguments against the format. It sits on a separate
// declaration because GCC rejects it in this position on a function definition.
void ReportAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ReportAlways(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Report(LogModeError, text, nullptr);
}

// Same path as ReportAlways, but in plain log mode. Both skip the debug level that NetworkReport
// applies, so their text appears even at level 0.
void LogAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void LogAlways(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    Report(LogModeLog, text, nullptr);
}

// The identifier a packet is dispatched by: its first byte, or byte 9 after
// a timestamp when the packet is long enough.
unsigned char PacketIdentifier(const Packet& packet)
{
    // Reads the first byte unconditionally, so the packet must hold at least one byte;
    // ProcessPacket checks that before calling. A timestamp takes one identifier byte and eight
    // time bytes, which puts the real identifier at index 9 and needs a length of 10.
    unsigned char id = packet.data[0];
    if (id == RakNet::ID_TIMESTAMP && packet.length >= 10)
        id = packet.data[9];
    return id;
}

// Contains no format arguments and is passed through "%s" by the connect paths that share it.
const char* const kFailedToConnectText = "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.";
} // namespace

// The peer has to exist before the final Disconnect call, which shuts it down and uses it to clear
// security and the incoming password. That call puts a new manager into the same state as one
// whose session has ended.
NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_FacilitatorAddress(DefaultAddress(kDefaultFacilitatorPort)),
      m_TesterAddress(DefaultAddress(kDefaultTesterPort)), m_ProxyAddress(DefaultAddress(kDefaultProxyPort))
{
    // The clocks are stored as callables. This one counts whole seconds and times the wait for NAT
    // targets; the finer one below paces state sending.
    m_WallClock = [] { return static_cast<int64_t>(std::time(nullptr)); };
    m_Realtime = []
    {
        // Without a time manager in the table, the static clock keeps send pacing working.
        if (Object* time = GetManagerPtrFromTable(kTimeManagerSlot))
            return static_cast<TimeManager*>(time)->GetRealtimeSinceStartup();
        return TimeManager::GetRealtimeClock();
    };
    m_PreviousMasterServerAddress = DefaultAddress(0);
    m_PreviousFacilitatorAddress = DefaultAddress(0);
    m_Peer = RakNet::RakPeer::GetInstance();
    m_Peer->SetOccasionalPing(true);
    // A close or shut-down that could not deliver every message says so.
    m_Peer->SetReportSink([](const std::string& line) { ReportAlways("%s", line.c_str()); });
    RegisterInternalCalls();
    Disconnect(0, true);
}

// Repeats the teardown of ReleaseBeforeDelete for a manager that did not go through it. After
// ReleaseBeforeDelete the peer pointer is null and the queue is empty, so nothing is released
// twice.
NetworkManager::~NetworkManager()
{
    JoinPingThread();
    // These pings were not started, so the queue still holds the reference taken in QueuePing and
    // has to give it back here.
    for (PingRecord* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
    // The tester was built with a reference to this manager, so it goes while the peer still
    // exists.
    m_Tester.reset();
    if (m_Peer != nullptr)
    {
        UnregisterInternalCalls();
        // The punchthrough plugin is a member of this manager and not owned by the peer, so it is
        // detached before the peer is destroyed.
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        RakNet::RakPeer::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
}

// Waits for a running ping, then drops the peer, the queued pings and the view lists before the
// base class does its own release. Setting the peer pointer to null is what tells the destructor
// that this part is done.
void NetworkManager::ReleaseBeforeDelete()
{
    JoinPingThread();
    m_Tester.reset();
    if (m_Peer != nullptr)
    {
        UnregisterInternalCalls();
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        RakNet::RakPeer::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    for (PingRecord* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
    m_SyncedViews.clear();
    m_UnsyncedViews.clear();
    m_AllViews.clear();
    GlobalGameManager::ReleaseBeforeDelete();
}

// Builds the reverse lookup from prefab instance ID to asset GUID, which is derived from the
// forward map and must be rebuilt whenever that map changes. If two assets name the same prefab,
// the later one in map order wins.
void NetworkManager::AfterLoad(int loadMode)
{
    GlobalGameManager::AfterLoad(loadMode);
    m_PrefabToAsset.clear();
    for (const auto& [asset, prefab] : m_AssetToPrefab)
        m_PrefabToAsset[prefab.GetInstanceID()] = asset;
}

void NetworkManager::SetAssetToPrefab(const std::map<NetworkAssetGUID, PPtr<Quarn::GameObject>>& map)
{
    m_AssetToPrefab = map;
    // Reuses the load step to refresh the reverse map, which also runs the base class's load step
    // again.
    AfterLoad(0);
}

QUARN_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager)

// Logging.

void NetworkManager::NetworkReport(int minimumLevel, LogMode mode, const Object* context, const char* format,
                                   va_list args) const
{
    // Errors need level 0, info level 1 and log level 2. At debug level 1, errors and info pass,
    // while log messages fail because 1 < 2. Testing before formatting means a suppressed message
    // costs no string work.
    if (m_DebugLevel < minimumLevel)
        return;
    Report(mode, FormatStringV(format, args), context);
}

// Starts and ends the argument list itself; NetworkReport consumes it at most once, so no copy of
// the list is needed. NetworkInfo and NetworkLog work the same way with higher levels.
void NetworkManager::NetworkError(const Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    NetworkReport(0, LogModeError, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkInfo(const Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    NetworkReport(1, LogModeLog, context, format, args);
    va_end(args);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...) const
{
    va_list args;
    va_start(args, format);
    NetworkReport(2, LogModeLog, context, format, args);
    va_end(args);
}

// Runs script handlers before returning, and those handlers may call back into this manager.
// Callers therefore put their state in order first and do not rely on old references into the
// player list afterwards.
void NetworkManager::SendScriptEvent(const MessageIdentifier& message, int argument)
{
    MessageData data = MessageData::Int(argument);
    Quarn::SendMessageToAllActiveGameObjects(message, data);
}

void NetworkManager::SendScriptEvent(const MessageIdentifier& message)
{
    MessageData none;
    Quarn::SendMessageToAllActiveGameObjects(message, none);
}

// Players.

int NetworkManager::FindPlayerIndex(const SystemAddress& address) const
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].address == address)
            return static_cast<int>(i);
    return -1;
}

// The pointer leads into m_Players, so adding or removing a player can invalidate it. Use it at
// once rather than keeping it across a script event.
NetworkPlayerRecord* NetworkManager::FindPlayer(const SystemAddress& address)
{
    const int index = FindPlayerIndex(address);
    return index >= 0 ? &m_Players[static_cast<size_t>(index)] : nullptr;
}

bool NetworkManager::MayPlayerReceiveGroup(const SystemAddress& address, int group)
{
    NetworkPlayerRecord* player = FindPlayer(address);
    if (player == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected",
                    address.ToString().c_str());
        return false;
    }
    // The range test has to come before the shift, since shifting a 32-bit value by 32 or more is
    // undefined. With sendGroups at 9, bits 0 and 3 are set: group 3 tests 1 << 3 = 8 and passes,
    // group 1 tests 2 and fails.
    return group >= 0 && group < 32 && (player->sendGroups & (1u << group)) != 0;
}

// An unknown player ID gives the unassigned address, so callers have to compare against it before
// sending.
SystemAddress NetworkManager::GetPlayerAddress(int playerID) const
{
    for (const NetworkPlayerRecord& player : m_Players)
        if (player.playerID == playerID)
            return player.address;
    return RakNet::UNASSIGNED_SYSTEM_ADDRESS;
}

unsigned short NetworkManager::GetExternalPort() const
{
    // Port 0 stands for "no active peer", including the time after the peer has been released.
    return m_Peer != nullptr && m_Peer->IsActive() ? m_Peer->GetInternalID().port : 0;
}

bool NetworkManager::IsPasswordProtected() const
{
    return m_Peer != nullptr && !m_Peer->GetIncomingPassword().empty();
}

void NetworkManager::SetIncomingPassword(const std::string& password)
{
    m_Peer->SetIncomingPassword(password.data(), static_cast<int>(password.size()));
}

// Gives out the lowest free slot, which indexes the per-player flags held by the views. Slots are
// reused, unlike player IDs: with 0, 1 and 2 taken, a departure from 1 makes the next player
// receive 1, and the one after that extends the list with 3.
int NetworkManager::TakeInitIndex()
{
    for (size_t i = 0; i < m_UsedInitIndices.size(); ++i)
        if (!m_UsedInitIndices[i])
        {
            m_UsedInitIndices[i] = true;
            return static_cast<int>(i);
        }
    m_UsedInitIndices.push_back(true);
    return static_cast<int>(m_UsedInitIndices.size() - 1);
}

bool NetworkManager::SendToPeer(const BitStream& stream, const SystemAddress& target, RakNet::PacketReliability reliability)
{
    // Messages sent through here share ordering channel 0, so those with an ordered reliability
    // keep their order relative to each other. The final false sends to the target alone instead
    // of broadcasting.
    return m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, reliability, 0, target, false);
}

// Starting and stopping.

int NetworkManager::InitializeServer(int connections, unsigned short port, bool useNat)
{
    // Zero and negative limits are raised to one connection.
    if (connections < 1)
        connections = 1;
    // A NAT facilitator or proxy occupies a connection too, so an extra slot keeps it from taking
    // a player's place: 8 connections with NAT start the peer with 9. On failure the session
    // fields below stay untouched.
    if (!m_Peer->Startup(static_cast<unsigned int>(connections) + (m_UseProxy || useNat ? 1 : 0), 30, port))
    {
        NetworkError(nullptr, "Failed to initialize network interface. Is the listen port already in use?");
        return -1;
    }
    // The server is player 0, and clients are numbered upwards from 1. These fields are set before
    // contacting the helpers because later packet handling chooses its branch by peer type.
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_PlayerLimit = connections;
    m_SendingEnabledGroups = 0xFFFFFFFFu;
    // View IDs are handed out in batches of 50. HandleClientInitRequest uses this batch size to
    // work out how many batches a new client gets.
    m_ViewIDAllocator.Initialize(50, m_MinimumAllocatableViewIDs, 0, 0);
    if (useNat)
    {
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        m_UseNat = true;
        // Trouble reaching the facilitator is logged but does not stop the server, which still
        // accepts direct connections. A successful connect only sends the request; the answer
        // arrives later in HandleConnectionAccepted.
        if (ResolveDefaultHost(m_FacilitatorAddress, GetServiceSettings().masterServerHost,
                               "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server."))
        {
            const std::string host = m_FacilitatorAddress.ToString(false);
            if (!m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, "", 0, m_ConnectAttempts, m_ConnectIntervalMs))
                ReportAlways("Failed to connect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        }
    }
    // The proxy is treated the same way: the function still returns 0 when it cannot be reached.
    // Once connected, HandleConnectionAccepted asks it for a relay port.
    if (m_UseProxy &&
        ResolveDefaultHost(m_ProxyAddress, GetServiceSettings().proxyHost,
                           "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."))
    {
        const std::string host = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(host.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size()), m_ConnectAttempts, m_ConnectIntervalMs))
            ReportAlways("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
    }
    NetworkInfo(nullptr, "Running as server. Player ID is 0.");
    return 0;
}

// Starts a direct or proxied connection and returns before it is established. Return 0 means the
// request went out, -2 a proxy problem and -3 a peer or connect failure. The client stays in the
// disconnected state until HandleClientInit accepts the server's reply.
int NetworkManager::Connect(const std::string& host, unsigned short port, const std::string& password)
{
    // A punchthrough plugin left from an earlier session is removed, because this path does not
    // use the facilitator.
    if (m_UseNat)
    {
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        m_UseNat = false;
    }
    // Local port 0 lets the system choose one. An already active peer is reused as it is.
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 30, 0))
    {
        ReportAlways("%s", kFailedToConnectText);
        return -3;
    }
    if (m_UseProxy)
    {
        if (!ResolveDefaultHost(m_ProxyAddress, GetServiceSettings().proxyHost,
                                "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server."))
            return -2;
        const std::string proxyHost = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxyHost.c_str(), m_ProxyAddress.port, m_ProxyPassword.data(),
                             static_cast<int>(m_ProxyPassword.size()), m_ConnectAttempts, m_ConnectIntervalMs))
        {
            ReportAlways("Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        // With a proxy the game server is not contacted directly. Its address and password are
        // kept here so that HandleConnectionAccepted can put them into the message to the proxy.
        SystemAddress server;
        if (server.SetBinaryAddress(host.c_str()))
            server.port = port;
        m_ServerAddress = server;
        if (!password.empty())
            m_ServerPassword = password;
    }
    else
    {
        if (!m_Peer->Connect(host.c_str(), port, password.data(), static_cast<int>(password.size()), m_ConnectAttempts,
                             m_ConnectIntervalMs))
        {
            ReportAlways("%s", kFailedToConnectText);
            return -3;
        }
        // In the direct case m_ServerAddress is left for HandleConnectionAccepted, which takes it
        // from the sender once the host name has led to a real address.
        m_ServerPassword = password;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

// Reaches a server by its GUID. The chain is facilitator connection, punchthrough request, success
// packet, then a normal connect to the opened address in HandleNatResult. The later stages read
// the target and password from members, so both are stored before anything is sent.
int NetworkManager::ConnectThroughNat(RakNet::RakNetGUID target, const std::string& password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 30, 0))
        return -3;
    if (!ResolveDefaultHost(m_FacilitatorAddress, GetServiceSettings().masterServerHost,
                            "Cannot resolve facilitator address, make sure you are connected to the internet before connecting to a server."))
        return -3;
    m_NatTargetGUID = target;
    m_ServerPassword = password;
    // The flag mirrors whether the plugin is attached and prevents attaching it twice.
    if (!m_UseNat)
    {
        m_Peer->AttachPlugin(&m_NatPunchthrough);
        m_UseNat = true;
    }
    const std::string host = m_FacilitatorAddress.ToString(false);
    // An existing facilitator connection produces no new accepted packet, so the punchthrough has
    // to start here. Otherwise HandleConnectionAccepted starts it when the facilitator answers.
    if (m_Peer->IsConnected(m_FacilitatorAddress))
    {
        NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", target.ToString().c_str(),
                    m_FacilitatorAddress.ToString().c_str());
        m_NatPunchthrough.OpenNAT(target, m_FacilitatorAddress);
        return 0;
    }
    if (!m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, "", 0, m_ConnectAttempts, m_ConnectIntervalMs))
    {
        ReportAlways("%s", kFailedToConnectText);
        return -3;
    }
    return 0;
}

// Pings a target's addresses and lets HandlePong connect to the first one that answers. The return
// value 0 only says that the wait has begun; UpdateNetworking ends it with a failure event if no
// answer comes.
int NetworkManager::ConnectToInternalAddresses(RakNet::RakNetGUID target, const std::vector<std::string>& addresses,
                                               unsigned short port, const std::string& password)
{
    if (!m_Peer->IsActive() && !m_Peer->Startup(2, 30, 0))
        return -3;
    m_NatTargetGUID = target;
    m_ServerPassword = password;
    m_NatPinged.clear();
    m_NatTargetPort = port;
    for (const std::string& text : addresses)
    {
        SystemAddress address;
        // Text that does not parse as an address is skipped, and an address joins the list only if
        // its ping was sent. The list may end up empty, in which case the wait simply times out.
        if (!address.SetBinaryAddress(text.c_str()))
            continue;
        address.port = port;
        if (m_Peer->Ping(text.c_str(), port))
            m_NatPinged.push_back(address);
    }
    m_WaitingForNatTarget = true;
    m_NatWaitStart = m_WallClock();
    return 0;
}

// Ends the session and prepares the same peer for another. A negative block time counts as 0.
// Outside events reach scripts only if the manager was a server or client, so repeating the call
// on a disconnected manager raises no second event.
void NetworkManager::Disconnect(int blockTimeMs, bool resetPassword)
{
    // The host row goes while the game peer is still connected to the master
    // server. The interface registers through the manager of the global slot:
    // another manager's disconnection leaves it alone.
    Object* master = GetManagerPtrFromTable(kMasterServerInterfaceSlot);
    if (master != nullptr && GetNetworkManagerPtr() == this)
    {
        MasterServerInterface* masterServer = static_cast<MasterServerInterface*>(master);
        masterServer->UnregisterHost();
        masterServer->DisconnectFromMasterServer();
    }
    m_Peer->Shutdown(blockTimeMs > 0 ? static_cast<unsigned int>(blockTimeMs) : 0, 0, RakNet::LOW_PRIORITY);
    // The event goes out after the shutdown but before the fields below are reset, so handlers can
    // still read the player list and player ID of the ending session.
    if (m_PeerType == kServer || m_PeerType == kClient)
        SendScriptEvent(kDisconnectedFromServer, RakNet::ID_DISCONNECTION_NOTIFICATION);
    if (resetPassword)
    {
        m_Peer->DisableSecurity();
        m_Peer->SetIncomingPassword("", 0);
    }
    // Views outlive the session. Stale initial-state flags would make a later player in the same
    // slot look as if it had already received a view's first state.
    for (NetworkView* view : m_AllViews)
    {
        view->initialStateSent.clear();
        view->owner = SystemAddress();
    }
    m_Players.clear();
    m_PeerType = kDisconnected;
    // A queue left paused would keep UpdateNetworking from receiving anything in the next session,
    // including the reply that completes a connection.
    m_MessageQueueRunning = true;
    m_SendingEnabledGroups = 0;
    m_ServerAddress = RakNet::UNASSIGNED_SYSTEM_ADDRESS;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    // Numbering restarts, so the first client of the next server session is player 1 again.
    m_HighestPlayerID = 0;
    // A time before the start makes the first state pass due at once: at 15 sends per second the
    // next pass is due after -1 + 0.067 = -0.933 seconds.
    m_LastSendTime = -1.0;
    m_WaitingForNatTarget = false;
    m_NatPinged.clear();
    // Closes the door on an initialization reply from the old session that might still be read
    // later.
    m_AwaitingClientInit = false;
    m_UsedInitIndices.clear();
}

// Goes further than Disconnect: helper addresses, NAT, tester, proxy settings and the view ID
// minimum return to their defaults too. The 100 ms block time gives the shutdown a chance to
// deliver its last messages.
void NetworkManager::QuitNetworking()
{
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    if (m_UseNat)
    {
        m_Peer->DetachPlugin(&m_NatPunchthrough);
        m_UseNat = false;
    }
    m_FacilitatorAddress = DefaultAddress(kDefaultFacilitatorPort);
    m_TesterAddress = DefaultAddress(kDefaultTesterPort);
    m_Tester.reset();
    m_TesterStatus = -1;
    m_PlayerLimit = 0;
    // May block until the ping in progress has finished; queued pings stay in the queue.
    JoinPingThread();
    m_ProxyAddress = DefaultAddress(kDefaultProxyPort);
    m_UseProxy = false;
    m_ProxyPassword.clear();
}

void NetworkManager::ChangeFacilitator(const SystemAddress& address)
{
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, RakNet::LOW_PRIORITY);
    // HandleDisconnection needs the old address: on a server it ignores the old facilitator's
    // departure instead of searching the player list for it.
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    // The new facilitator is contacted here only while the peer reports the old one as connected.
    // Otherwise the address is just stored for the next connect that needs it.
    if (m_Peer->IsConnected(m_PreviousFacilitatorAddress))
    {
        const std::string host = address.ToString(false);
        if (!m_Peer->Connect(host.c_str(), address.port, "", 0, m_ConnectAttempts, m_ConnectIntervalMs))
            ReportAlways("Internal problem connecting to new facilitator address");
    }
}

// The frame.

void NetworkManager::UpdateNetworking()
{
    m_Packet = nullptr;
    if (m_MessageQueueRunning)
        m_Packet = m_Peer->Receive(false);

    // The clock has whole seconds and the comparison is strict: a wait begun at 100 is still open
    // at 105 and ends at 106. The pinged list is cleared with it, so a late pong cannot start a
    // connection after scripts were told of the failure.
    if (m_WaitingForNatTarget && m_WallClock() - m_NatWaitStart > 5)
    {
        m_WaitingForNatTarget = false;
        m_NatPinged.clear();
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        SendScriptEvent(kFailedToConnect, -5);
    }

    if (m_Tester)
        m_TesterStatus = m_Tester->Update();

    // One ping runs at a time. The shared flag is absent before the first ping and false after a
    // finished one, and both let the next start.
    if (!m_PingQueue.empty() && !(m_PingRunning && m_PingRunning->load()))
        StartPingThread();

    while (m_Packet != nullptr)
    {
        ProcessPacket(m_Packet);
        m_Peer->DeallocatePacket(m_Packet);
        // The running flag is read again for each packet because a script handler may pause the
        // queue. Packets not yet received then stay in the peer until the queue runs again.
        m_Packet = m_MessageQueueRunning ? m_Peer->Receive(false) : nullptr;
    }

    if (m_Peer->IsActive())
    {
        const double now = m_Realtime();
        // At 20 sends per second, passes lie more than 0.05 seconds apart. Nothing is sent without
        // players, and the time is then left alone, so the first pass after a player joins need
        // not wait.
        if (now > m_LastSendTime + 1.0 / m_Sendrate && !m_Players.empty())
        {
            SendStatePass();
            m_LastSendTime = now;
        }
        RakNet::RakSleep(0);
    }
}

// Checks whether a message comes from the system entitled to send it, before a handler acts on it.
// Identifiers outside the two groups tested here are accepted, and their handlers compare the
// sender where it matters.
bool NetworkManager::AcceptedSender(const Packet& packet, unsigned char id)
{
    const SystemAddress& sender = packet.systemAddress;
    bool accepted = true;
    if (id == RakNet::ID_RPC || (id >= kStateUpdate && id <= kProxyServerInit))
    {
        // A server takes game messages from any sender except the two proxy messages, which must
        // come from the proxy in use. A client takes them from its server side alone. Client
        // initialization is let through because HandleClientInit makes a stricter check of its
        // own.
        if (m_PeerType == kServer)
        {
            if (id == kProxyFromClient || id == kProxyServerInit)
                accepted = m_UseProxy && sender == m_ProxyAddress;
        }
        else if (id != kClientInit)
            accepted = sender == ServerSide();
    }
    else if (id == RakNet::ID_NAT_TARGET_NOT_CONNECTED || id == RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST ||
             id == RakNet::ID_NAT_PUNCHTHROUGH_FAILED)
        accepted = m_UseNat && sender == m_FacilitatorAddress;
    if (!accepted)
        NetworkInfo(nullptr, "Ignored message %d from %s, which is not the system it is expected from", id,
                    sender.ToString().c_str());
    return accepted;
}

// Dispatches one packet by identifier. The packet is borrowed: UpdateNetworking returns it to the
// peer right after this call, so handlers must copy whatever they want to keep.
void NetworkManager::ProcessPacket(Packet* packet)
{
    // An empty packet carries no identifier.
    if (packet == nullptr || packet->length == 0 || packet->data == nullptr)
        return;
    const unsigned char id = PacketIdentifier(*packet);
    // Packets from the master server go to its interface.
    if (Object* master = GetManagerPtrFromTable(kMasterServerInterfaceSlot))
    {
        MasterServerInterface* masterServer = static_cast<MasterServerInterface*>(master);
        // This comes before the sender check because the master server is neither the game server
        // nor the proxy, and the check below could turn its messages away.
        if (packet->systemAddress == masterServer->GetMasterServerAddress())
        {
            masterServer->ProcessPacket(*packet);
            return;
        }
    }
    if (!AcceptedSender(*packet, id))
        return;
    const SystemAddress& sender = packet->systemAddress;
    const std::string from = sender.ToString();
    switch (id)
    {
    case RakNet::ID_UNCONNECTED_PING: break;
    case RakNet::ID_RPC:
        if (const char* error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(packet->data),
                                                        static_cast<int>(packet->length), sender))
            NetworkError(nullptr, "%s", error);
        break;
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED: HandleConnectionAccepted(*packet); break;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        ReportAlways("The connection request to %s failed. Are you sure the server can be connected to?", from.c_str());
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_ALREADY_CONNECTED:
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the network connection is disconnected too quickly for the remote system to receive the disconnect notification, for example when using Network.Disconnect(0).",
                     from.c_str());
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_NEW_INCOMING_CONNECTION:
        // The tester connects back as part of its test, so its connection counts as a result
        // rather than as a player. This has to precede the server test, since a test can run
        // without a server session.
        if (sender == m_TesterAddress && m_Tester)
        {
            m_Tester->ReportIncomingConnection();
            m_TesterStatus = m_Tester->GetStatus();
        }
        else if (m_PeerType != kServer)
        {
            // A peer that is not a server has no use for incoming players and closes the
            // connection at once. On a server the connection alone creates no player record; that
            // happens when the initialization request arrives.
            m_Peer->CloseConnection(sender, true);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        else
            NetworkInfo(nullptr, "New connection established (%s)", from.c_str());
        break;
    case RakNet::ID_NO_FREE_INCOMING_CONNECTIONS:
        ReportAlways("The system we attempted to connect to is not accepting new connections.");
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
    case RakNet::ID_CONNECTION_LOST: HandleDisconnection(*packet, id); break;
    case RakNet::ID_RSA_PUBLIC_KEY_MISMATCH:
        ReportAlways("We preset an RSA public key which does not match what the system we connected to is using.");
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_CONNECTION_BANNED:
        ReportAlways("We are banned from the system we attempted to connect to.");
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_INVALID_PASSWORD:
        // Proxy and server each have their own password, so the text says which one was refused.
        // The script event is the same for both.
        if (sender == m_ProxyAddress)
            ReportAlways("The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            ReportAlways("The remote system is using a password and has refused our connection because we did not set the correct password.");
        SendScriptEvent(kFailedToConnect, id);
        break;
    case RakNet::ID_MODIFIED_PACKET: ReportAlways("A packet has been tampered with in transit."); break;
    case RakNet::ID_UNCONNECTED_PONG: HandlePong(*packet); break;
    case RakNet::ID_NAT_TARGET_NOT_CONNECTED:
    case RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST:
    case RakNet::ID_NAT_PUNCHTHROUGH_FAILED:
    case RakNet::ID_NAT_PUNCHTHROUGH_SUCCEEDED: HandleNatResult(*packet, id); break;
    case kStateUpdate:
    case kStateInitial:
    {
        // ReceiveState gets the stream from the identifier onwards, whereas the handlers below
        // start after it.
        BitStream stream(packet->data, packet->length);
        ReceiveState(stream, sender);
        break;
    }
    case kClientInit: HandleClientInit(*packet); break;
    case kRemoveRPCs:
    {
        BitStream stream(packet->data, packet->length);
        stream.IgnoreBytes(1);
        HandleRemoveRPCs(stream, sender);
        break;
    }
    case kRequestClientInit:
    {
        if (m_PeerType != kServer)
        {
            NetworkError(nullptr, "Unhandled message %d from %s", id, from.c_str());
            break;
        }
        BitStream stream(packet->data, packet->length);
        stream.IgnoreBytes(1);
        // A null relayed address marks a direct client, which is registered under its own sender
        // address and GUID.
        HandleClientInitRequest(stream, sender, nullptr, packet->guid.ToString());
        break;
    }
    case kProxyFromClient: HandleRelayedMessage(*packet); break;
    case kProxyServerInit: HandleProxyServerInit(*packet); break;
    default: NetworkError(nullptr, "Unhandled message %d from %s", id, from.c_str()); break;
    }
}

// Sorts accepted connections by who answered. Helpers are handled first and return early; what
// remains is a client whose server or proxy has accepted, and that client now asks for its
// initialization.
void NetworkManager::HandleConnectionAccepted(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    const std::string from = sender.ToString();
    // A client connects to the facilitator for one purpose, to reach the target stored by
    // ConnectThroughNat, so the punchthrough starts immediately.
    if (sender == m_FacilitatorAddress && m_UseNat && m_PeerType != kServer)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", from.c_str());
        NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTargetGUID.ToString().c_str(),
                    from.c_str());
        m_NatPunchthrough.OpenNAT(m_NatTargetGUID, m_FacilitatorAddress);
        return;
    }
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", from.c_str());
        return;
    }
    if (sender == m_ProxyAddress && m_PeerType == kServer)
    {
        if (!m_UseProxy)
        {
            ReportAlways("Connected to proxy server but proxy support not enabled.");
            return;
        }
        // Asks the proxy to open a relay. The number 1 after the identifier is the protocol
        // version, and HandleProxyServerInit receives the answer.
        BitStream init;
        init.Write<uint8_t>(kProxyServerInit);
        init.Write<int32_t>(1);
        if (!SendToPeer(init, m_ProxyAddress))
            ReportAlways("Failed to send server init to proxy server.");
        else
            NetworkInfo(nullptr, "Sending init req. to proxy server at %s", from.c_str());
        return;
    }
    if (m_PeerType == kServer)
    {
        // A server connects out only to its helpers.
        NetworkInfo(nullptr, "Connected to %s\n", from.c_str());
        return;
    }
    bool sent = false;
    if (m_UseProxy)
    {
        if (sender != m_ProxyAddress)
        {
            NetworkInfo(nullptr, "Ignored message %d from %s, which is not the system it is expected from",
                        RakNet::ID_CONNECTION_REQUEST_ACCEPTED, from.c_str());
            return;
        }
        // The server's address travels in the message because the proxy, not this client, talks to
        // the server. One bit says whether a password follows; its 64-bit length comes before its
        // bytes, and nothing is written for an empty one.
        BitStream init;
        init.Write<uint8_t>(kProxyClientInit);
        init.Write<int32_t>(1);
        init.WriteAddress(m_ServerAddress);
        init.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            // The proxy's protocol carries the server password in clear.
            init.Write<uint64_t>(m_ServerPassword.size());
            init.WriteBytes(m_ServerPassword.data(), static_cast<unsigned int>(m_ServerPassword.size()));
        }
        init.WriteBit(m_UseNat);
        init.Write<int32_t>(1);
        sent = SendToPeer(init, m_ProxyAddress);
        NetworkLog(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // Connect was given a host name at most, so the real address becomes known here. It has to
        // be stored before the reply arrives, because replies are accepted by comparing senders.
        m_ServerAddress = sender;
        BitStream request;
        request.Write<uint8_t>(kRequestClientInit);
        request.Write<int32_t>(1);
        sent = SendToPeer(request, sender);
    }
    // The waiting flag is set only after a successful send. Without it HandleClientInit ignores a
    // reply, so an unrequested one cannot change the session.
    if (!sent)
        ReportAlways("Failed to send client init to server.");
    else
        m_AwaitingClientInit = true;
    NetworkInfo(nullptr, "Connected to %s\n", from.c_str());
}

// Registers a new player on the server and answers with its IDs. The reply goes to the sender,
// which for a relayed client is the proxy; the player record then holds the client's own address,
// and the reply starts with that address so the proxy knows whom it is for.
void NetworkManager::HandleClientInitRequest(BitStream& stream, const SystemAddress& sender,
                                             const SystemAddress* relayedAddress, const std::string& guidText)
{
    const SystemAddress playerAddress = relayedAddress != nullptr ? *relayedAddress : sender;
    // A system that already has a player record does not get a second one.
    if (FindPlayerIndex(playerAddress) >= 0)
    {
        NetworkInfo(nullptr, "Ignored repeated initialization request from %s", playerAddress.ToString().c_str());
        return;
    }
    int32_t version = 0;
    stream.Read(version);
    // Player IDs rise throughout the session and are not reused, so a late reference to a departed
    // player does not point to a new one.
    const int playerID = ++m_HighestPlayerID;
    NetworkLog(nullptr, "Network protocol version %d connected", version);

    NetworkPlayerRecord player;
    player.playerID = playerID;
    player.initIndex = TakeInitIndex();
    player.guid = guidText;
    BitStream reply;
    if (relayedAddress != nullptr)
    {
        player.address = *relayedAddress;
        player.relayed = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", relayedAddress->ToString().c_str());
        reply.Write<uint8_t>(kProxyToClient);
        reply.WriteAddress(*relayedAddress);
    }
    else
        player.address = sender;
    m_Players.push_back(player);

    const uint32_t batchSize = m_ViewIDAllocator.GetBatchSize();
    // Rounds up so that the batches cover the minimum: with 100 IDs and a batch size of 50 this
    // gives 99 / 50 + 1 = 2, with 101 it gives 100 / 50 + 1 = 3. A batch size of 0 would divide by
    // zero, so one batch is used instead.
    const int batchCount = batchSize == 0 ? 1 : (m_MinimumAllocatableViewIDs - 1) / static_cast<int>(batchSize) + 1;
    // HandleClientInit reads these fields in this order: version, server ID, player ID, batch
    // size, batch count and the first ID of each batch. A change here needs the same change there.
    reply.Write<uint8_t>(kClientInit);
    reply.Write<int32_t>(1);
    reply.Write<int32_t>(m_PlayerID);
    reply.Write<int32_t>(playerID);
    reply.Write<int32_t>(static_cast<int32_t>(batchSize));
    reply.Write<int32_t>(batchCount);
    for (int i = 0; i < batchCount; ++i)
        reply.Write<int32_t>(static_cast<int32_t>(m_ViewIDAllocator.AllocateBatch(playerID)));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", batchCount, static_cast<int>(batchSize), playerID);
    if (SendToPeer(reply, sender))
        NetworkInfo(nullptr, "Sent initalization to player %d", playerID);
    else
        ReportAlways("Failed to send initialization message to new client");
    // The new player has had no view's initial state and sees every view.
    for (NetworkView* view : m_AllViews)
    {
        // The slot may have belonged to a departed player, whose flags would otherwise be
        // inherited.
        view->SetInitialStateSent(player.initIndex, false);
        view->SetScope(player.initIndex, true);
    }
    // Buffered RPCs follow the initialization reply, and scripts hear of the player last, when its
    // record, slot and view flags are complete.
    SendBufferedRPCs(player);
    SendScriptEvent(kPlayerConnected, playerID);
}

// Turns a connecting peer into a client. The reply is validated before any session field changes,
// so a malformed one leaves the peer disconnected and still waiting.
void NetworkManager::HandleClientInit(Packet& packet)
{
    const SystemAddress& sender = packet.systemAddress;
    // Only the server (or the proxy) this client is connecting to hands out
    // player IDs and view ID batches, and only once.
    if (m_PeerType != kDisconnected || !m_AwaitingClientInit || sender != ServerSide())
    {
        NetworkInfo(nullptr, "Ignored client initialization from %s, which is not the server this client is connecting to",
                    sender.ToString().c_str());
        return;
    }
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    int32_t version = 0, serverID = 0, playerID = 0, batchSize = 0, batchCount = 0;
    // The batch count comes from the network, so it is checked against the data left: 2 batches
    // need 64 unread bits. The 64-bit product cannot overflow for a large count, and the checks
    // run left to right, so each value is tested only after it was read.
    if (!stream.Read(version) || !stream.Read(serverID) || !stream.Read(playerID) || !stream.Read(batchSize) ||
        !stream.Read(batchCount) || batchSize < 0 || batchCount < 0 ||
        static_cast<uint64_t>(batchCount) * 32u > stream.GetNumberOfUnreadBits())
    {
        NetworkError(nullptr, "Malformed client initialization from %s", sender.ToString().c_str());
        return;
    }
    // Cleared first, so a second reply fails the check above.
    m_AwaitingClientInit = false;
    m_PlayerID = playerID;
    m_ViewIDAllocator.Initialize(static_cast<uint32_t>(batchSize), m_MinimumAllocatableViewIDs, serverID, playerID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        int32_t batch = 0;
        stream.Read(batch);
        m_ViewIDAllocator.AddBatch(static_cast<uint32_t>(batch));
    }
    // The server is the client's one player record and takes slot 0. Through a proxy the recorded
    // address is the proxy's, since packets for the server go there.
    NetworkPlayerRecord server;
    server.playerID = serverID;
    server.initIndex = 0;
    server.address = sender;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendingEnabledGroups = 0xFFFFFFFFu;
    // Replaces the real server address that Connect stored for the proxy message. From here on the
    // system to compare senders with is the proxy.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Peer type, player ID and view IDs are in place before scripts hear of the connection, so a
    // handler can use the network at once.
    SendScriptEvent(kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", playerID);
}

// Tells scripts about a departure while the record still exists, then frees the slot and erases
// the record. An unknown address is reported and changes nothing.
void NetworkManager::RemovePlayer(const SystemAddress& address, bool proxied)
{
    const int index = FindPlayerIndex(address);
    if (index < 0)
    {
        ReportAlways("A client which was not in the connected player list disconnected. ???");
        return;
    }
    NetworkPlayerRecord& player = m_Players[static_cast<size_t>(index)];
    if (proxied)
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s", player.playerID,
                    address.ToString().c_str());
    else
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", player.playerID,
                    address.ToString().c_str());
    player.removing = true;
    // Both numbers are copied because the event below may change m_Players and leave the reference
    // dangling.
    const int playerID = player.playerID;
    const int initIndex = player.initIndex;
    SendScriptEvent(kPlayerDisconnected, playerID);
    // A handler that called Disconnect has emptied the slot list, which is why the index is
    // checked again.
    if (initIndex >= 0 && static_cast<size_t>(initIndex) < m_UsedInitIndices.size())
        m_UsedInitIndices[static_cast<size_t>(initIndex)] = false;
    // The earlier index may no longer fit after the event, so the record is looked up afresh and
    // erased only if it is still there.
    const int now = FindPlayerIndex(address);
    if (now >= 0)
        m_Players.erase(m_Players.begin() + now);
}

// Works out whose connection ended, with helpers first, because the last step on a server treats
// the sender as a player and would report an unknown one.
void NetworkManager::HandleDisconnection(Packet& packet, unsigned char id)
{
    const SystemAddress& sender = packet.systemAddress;
    if (m_PeerType == kServer && (sender == m_PreviousMasterServerAddress || sender == m_PreviousFacilitatorAddress))
        return;
    if (sender == m_TesterAddress)
        return;
    // A server keeps its facilitator connection for as long as it runs, so new clients can still
    // punch through, and therefore reconnects after a loss.
    if (sender == m_FacilitatorAddress && m_PeerType == kServer)
    {
        const std::string host = sender.ToString(false);
        if (m_Peer->Connect(host.c_str(), sender.port, "", 0, m_ConnectAttempts, m_ConnectIntervalMs))
            LogAlways("Connection lost to NAT facilitator, reconnecting.\n");
        else
            ReportAlways("Failed to reconnect to NAT facilitator at %s\n", sender.ToString().c_str());
        return;
    }
    if (sender == m_ProxyAddress && m_UseProxy)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", sender.ToString().c_str());
        // For a client the proxy is its path to the server, so losing it ends the session. A
        // server only logs the loss here.
        if (m_PeerType == kClient)
        {
            SendScriptEvent(kDisconnectedFromServer, id);
            m_PeerType = kDisconnected;
            m_Players.clear();
        }
        return;
    }
    if (m_PeerType == kClient)
    {
        // A client may also be connected to a helper; its departure must not end the game session.
        if (sender != m_ServerAddress)
            return;
        LogAlways("The server has disconnected from the client. Most likely the server has shut down.");
        SendScriptEvent(kDisconnectedFromServer, id);
        m_PeerType = kDisconnected;
        m_Players.clear();
        return;
    }
    if (m_PeerType == kServer)
        RemovePlayer(sender, false);
}

void NetworkManager::HandleNatResult(Packet& packet, unsigned char id)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    const std::string from = packet.systemAddress.ToString();
    if (id == RakNet::ID_NAT_TARGET_NOT_CONNECTED || id == RakNet::ID_NAT_CONNECTION_TO_TARGET_LOST)
    {
        uint64_t guid = 0;
        // The target's 64-bit GUID follows the identifier in both of these results. It is needed
        // for the text, and a packet too short to hold it raises no event.
        if (!stream.Read(guid))
        {
            NetworkError(nullptr, "Malformed NAT punchthrough result %d from %s", id, from.c_str());
            return;
        }
        const std::string target = RakNet::RakNetGUID(guid).ToString();
        if (id == RakNet::ID_NAT_TARGET_NOT_CONNECTED)
            ReportAlways("NAT target %s not connected to NAT facilitator %s\n", target.c_str(), from.c_str());
        else
            ReportAlways("Connection to target %s lost\n", target.c_str());
        SendScriptEvent(kFailedToConnect, id);
        return;
    }
    if (id == RakNet::ID_NAT_PUNCHTHROUGH_FAILED)
    {
        bool started = false;
        // The bit tells whether this system started the attempt. Only the starter raises the
        // failure event, since the other side was not trying to connect.
        if (!stream.ReadBit(started))
        {
            NetworkError(nullptr, "Malformed NAT punchthrough result %d from %s", id, from.c_str());
            return;
        }
        if (started)
        {
            ReportAlways("Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            SendScriptEvent(kFailedToConnect, id);
        }
        else
            ReportAlways("Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        return;
    }
    // Succeeded: byte 1 tells who started.
    if (packet.length < 2)
    {
        NetworkError(nullptr, "Malformed NAT punchthrough result %d from %s", id, from.c_str());
        return;
    }
    // The starter now connects to the opened address with the password saved by ConnectThroughNat.
    // The other side just logs and waits for that connection.
    if (packet.data[1] == 1)
    {
        // Only the target this system asked for.
        if (!m_UseNat || packet.guid != m_NatTargetGUID)
        {
            NetworkInfo(nullptr, "Ignored message %d from %s, which is not the system it is expected from", id,
                        from.c_str());
            return;
        }
        NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", from.c_str());
        m_ServerAddress = packet.systemAddress;
        const std::string host = packet.systemAddress.ToString(false);
        if (!m_Peer->Connect(host.c_str(), packet.systemAddress.port, m_ServerPassword.data(),
                             static_cast<int>(m_ServerPassword.size()), m_ConnectAttempts, m_ConnectIntervalMs))
            ReportAlways("%s", kFailedToConnectText);
    }
    else
        NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", from.c_str());
}

// Ends the wait begun by ConnectToInternalAddresses: the first pinged address to answer is
// connected to. Pongs outside such a wait are only logged.
void NetworkManager::HandlePong(Packet& packet)
{
    LogAlways("Received pong from %s", packet.systemAddress.ToString().c_str());
    if (!m_WaitingForNatTarget)
        return;
    // Only an address pinged for this wait ends it.
    bool pinged = false;
    for (const SystemAddress& address : m_NatPinged)
        pinged = pinged || address == packet.systemAddress;
    if (!pinged)
        return;
    // Clearing the wait before connecting keeps later pongs from the other addresses from starting
    // a second connection.
    m_WaitingForNatTarget = false;
    m_NatPinged.clear();
    const std::string host = packet.systemAddress.ToString(false);
    if (!m_Peer->Connect(host.c_str(), packet.systemAddress.port, m_ServerPassword.data(),
                         static_cast<int>(m_ServerPassword.size()), m_ConnectAttempts, m_ConnectIntervalMs))
        ReportAlways("%s", kFailedToConnectText);
}

// Unwraps a client message forwarded by the proxy and handles it as if the client had sent it. One
// identifier byte and six address bytes, four for the IP and two for the port, come first, so the
// client's own message starts at byte 7 and a packet needs at least 8 bytes.
void NetworkManager::HandleRelayedMessage(Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    SystemAddress client;
    if (packet.length < 8 || !stream.ReadAddress(client))
    {
        NetworkError(nullptr, "Malformed relayed message from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    unsigned char inner = packet.data[7];
    // The timestamp rule again, shifted by the wrapper: 7 + 9 = 16 is the index of the real
    // identifier, so the packet must be longer than 16 bytes.
    if (inner == RakNet::ID_TIMESTAMP && packet.length > 16)
        inner = packet.data[16];
    switch (inner)
    {
    case kStateUpdate:
    case kStateInitial:
    {
        NetworkLog(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
        // This stream begins at the client's own identifier, the same layout a direct state
        // message has, and the client's address stands in for the packet's sender.
        BitStream inner(packet.data + 7, packet.length - 7);
        ReceiveState(inner, client);
        break;
    }
    case kRequestClientInit:
    {
        stream.IgnoreBytes(1);
        int32_t version = 0;
        stream.Read(version);
        NetworkLog(nullptr, "Proxy version %d", version);
        // HandleClientInitRequest expects a stream placed at the version, so the value is written
        // into a fresh one. The proxy is passed as sender, because the reply must go through it,
        // and the GUID is left empty.
        BitStream rest;
        rest.Write<int32_t>(version);
        HandleClientInitRequest(rest, packet.systemAddress, &client, std::string());
        break;
    }
    case RakNet::ID_RPC:
        if (const char* error = m_Peer->HandleRPCPacket(reinterpret_cast<const char*>(packet.data + 7),
                                                        static_cast<int>(packet.length - 7), client))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        break;
    // The client is connected to the proxy rather than to this peer, so its departure arrives as a
    // relayed message.
    case RakNet::ID_DISCONNECTION_NOTIFICATION: RemovePlayer(client, true); break;
    default: NetworkError(nullptr, "Unhandled relayed message %d from %s", inner, client.ToString().c_str()); break;
    }
}

// Reads the proxy's answer to the server's initialization: a version and a relay port. Port 0
// means no port was available. Scripts tell the outcomes apart by the event argument, -2 for a
// working relay and -1 for a failed one.
void NetworkManager::HandleProxyServerInit(Packet& packet)
{
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    uint32_t version = 0;
    uint16_t port = 0;
    if (!stream.Read(version) || !stream.Read(port))
    {
        NetworkError(nullptr, "Malformed proxy server init reply from %s", packet.systemAddress.ToString().c_str());
        return;
    }
    NetworkLog(nullptr, "Proxy version %d", static_cast<int>(version));
    if (port != 0)
    {
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", port);
        SendScriptEvent(kServerInitialized, -2);
    }
    else
    {
        NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
        SendScriptEvent(kServerInitialized, -1);
    }
}

// The tester and pings.

int NetworkManager::TestConnection(int mode)
{
    if (!m_Tester)
    {
        if (!ResolveDefaultHost(m_TesterAddress, GetServiceSettings().connectionTesterHost,
                                "Cannot resolve connection tester address, you must be connected to the internet before performing this or set the address to something accessible to you."))
            return m_TesterStatus;
        m_Tester = std::make_unique<ConnectionTester>(*this, m_TesterAddress);
    }
    m_Tester->StartTest(mode);
    m_TesterStatus = m_Tester->GetStatus();
    return m_TesterStatus;
}

// Only queues the ping; UpdateNetworking starts it when no other is running. Until then the
// queue's reference keeps the record alive, and teardown releases it if the ping has not started.
PingRecord* NetworkManager::QueuePing(const std::string& address)
{
    PingRecord* record = new PingRecord(address);
    record->Retain(); // the queue's reference
    m_PingQueue.push_back(record);
    return record;
}

// Needs a non-empty queue, which UpdateNetworking checks, because front on an empty one is
// undefined.
void NetworkManager::StartPingThread()
{
    // A finished thread is still joinable, and assigning over a joinable std::thread terminates
    // the program. The previous ping has already cleared its flag by now, so this join is short.
    JoinPingThread();
    PingRecord* record = m_PingQueue.front();
    m_PingQueue.pop_front();
    // Set to true before the thread starts, so the next frame cannot take the ping for finished.
    m_PingRunning = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<std::atomic<bool>> running = m_PingRunning;
    // The thread gets the record and its own share of the flag but not the manager. The queue's
    // reference passes along with the record, which is why it is not released here.
    m_PingThread = std::thread([record, running]
                               {
                                   RunPing(record);
                                   running->store(false);
                               });
}

void NetworkManager::JoinPingThread()
{
    // A thread that was not started or was already joined is skipped, so repeated calls during
    // teardown do no harm.
    if (m_PingThread.joinable())
        m_PingThread.join();
}

// Looks the manager up in the global table and gives null while the slot is empty. Disconnect
// compares the result with itself to decide whether the master server registration is its own to
// remove.
NetworkManager* GetNetworkManagerPtr()
{
    return static_cast<NetworkManager*>(GetManagerPtrFromTable(kNetworkManagerSlot));
}
