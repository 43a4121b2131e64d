#include "net/MasterServerInterface.h"
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "net/ServiceSettings.h"
#include "net/legacy/NetworkHelpers.h"
#include "net/legacy/NetworkManager.h"
#include "scene/MessageIdentifier.h"
#include <chrono>
#include <cstdarg>
#include <cstring>

using RakNet::BitStream;
using RakNet::DatabaseCell;
using RakNet::SystemAddress;

namespace
{
void MasterReport(int mode, const char* format, va_list args)
{
    const std::string text = FormatStringV(format, args);
    LogOutput(text.c_str(), 0, "", 0, mode, 0, 0);
}
void MasterError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MasterError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MasterReport(LogModeError, format, args);
    va_end(args);
}
void MasterLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void MasterLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    MasterReport(LogModeLog, format, args);
    va_end(args);
}
// The manager's debug level decides the informational and traced messages.
int DebugLevel()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    return manager != nullptr ? manager->GetDebugLevel() : 0;
}
void MasterInfo(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void MasterInfo(int level, const char* format, ...)
{
    if (DebugLevel() < level)
        return;
    va_list args;
    va_start(args, format);
    MasterReport(LogModeLog, format, args);
    va_end(args);
}

SystemAddress DefaultMasterAddress()
{
    SystemAddress address;
    address.binaryAddress = 0;
    address.port = MasterServerInterface::kDefaultPort;
    return address;
}

DatabaseCell NumericCell(const char* name, double value)
{
    DatabaseCell cell;
    cell.columnName = name;
    cell.type = RakNet::DATABASE_NUMERIC;
    cell.empty = false;
    cell.number = value;
    return cell;
}
DatabaseCell StringCell(const char* name, const std::string& value)
{
    DatabaseCell cell;
    cell.columnName = name;
    cell.type = RakNet::DATABASE_STRING;
    cell.empty = false;
    cell.text = value;
    return cell;
}

const char* const kCellNames[MasterServerInterface::kRowCellCount] = {
    "NAT", "Game name", "Connected players", "Player limit", "Password protected", "IP address", "Port", "Comment"};

// A number from the wire as an int: false for NaN, an infinity or a value
// outside the int range, whose conversion would be undefined.
bool WholeNumber(double value, int* out)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return false;
    *out = static_cast<int>(value);
    return true;
}
} // namespace

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_MasterServerAddress(DefaultMasterAddress())
{
    m_WallClock = []
    {
        return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    };
    m_InternalAddresses = [] { return GetInternalAddresses(); };
    m_Peer = RakNet::RakPeer::GetInstance();
    // A shut-down that could not deliver every message says so.
    m_Peer->SetReportSink([](const std::string& line) { MasterError("%s", line.c_str()); });
    m_HostClient = std::make_unique<RakNet::LightweightDatabaseClient>();
    m_QueryClient.SetProtocolVersion(m_Version[0], m_Version[1], m_Version[2]);
    m_HostClient->SetProtocolVersion(m_Version[0], m_Version[1], m_Version[2]);
    m_LastActivityTime = m_WallClock();
}

MasterServerInterface::~MasterServerInterface()
{
    ReleasePeers();
}

void MasterServerInterface::ReleaseBeforeDelete()
{
    ReleasePeers();
    GlobalGameManager::ReleaseBeforeDelete();
}

void MasterServerInterface::ReleasePeers()
{
    if (m_Peer != nullptr)
    {
        m_Peer->Shutdown(0);
        m_Peer->DetachPlugin(&m_QueryClient);
        RakNet::RakPeer::DestroyInstance(m_Peer);
        m_Peer = nullptr;
    }
    if (m_HostClient)
        if (NetworkManager* manager = GetNetworkManagerPtr())
            if (manager->GetPeer() != nullptr)
                manager->GetPeer()->DetachPlugin(m_HostClient.get());
}

bool MasterServerInterface::ResolveAddress()
{
    return ResolveDefaultHost(m_MasterServerAddress, GetServiceSettings().masterServerHost,
                              "Cannot resolve master server address, you must be connected to the internet before using it or set the address to something accessible to you.");
}

bool MasterServerInterface::EnsureGamePeerConnected()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr || !ResolveAddress())
        return false;
    RakNet::RakPeerInterface* peer = manager->GetPeer();
    if (peer->IsConnected(m_MasterServerAddress) && peer->IsActive())
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0, manager->ConnectAttempts(),
                       manager->ConnectIntervalMs()))
    {
        MasterError("Internal error while attempting to connect to master server\n");
        NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, -5);
        return false;
    }
    MasterInfo(1, "Attempting to connect to master server at %s:%d", host.c_str(), m_MasterServerAddress.port);
    m_Connecting = true;
    return false;
}

bool MasterServerInterface::RebuildRowCells()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::vector<std::string> addresses = m_InternalAddresses();
    std::vector<unsigned char> addressBytes;
    for (size_t i = 0; i < addresses.size() && i < 10; ++i)
    {
        unsigned char slot[16] = {};
        std::memcpy(slot, addresses[i].data(), std::min<size_t>(addresses[i].size(), 15));
        addressBytes.insert(addressBytes.end(), slot, slot + 16);
    }
    if (addressBytes.empty())
        MasterError("Could not retrieve internal IP address. Host registration failed.");

    const int extra = m_Dedicated ? 0 : 1;
    std::vector<DatabaseCell> cells;
    cells.push_back(NumericCell(kCellNames[0], manager != nullptr && manager->GetUseNat() ? 1 : 0));
    cells.push_back(StringCell(kCellNames[1], m_GameName));
    cells.push_back(NumericCell(kCellNames[2], (manager != nullptr ? manager->GetPlayerCount() : 0) + extra));
    cells.push_back(NumericCell(kCellNames[3], (manager != nullptr ? manager->GetPlayerLimit() : 0) + extra));
    cells.push_back(NumericCell(kCellNames[4], manager != nullptr && manager->IsPasswordProtected() ? 1 : 0));
    DatabaseCell address;
    address.columnName = kCellNames[5];
    address.type = RakNet::DATABASE_BINARY;
    address.empty = addressBytes.empty();
    address.binary = addressBytes;
    cells.push_back(address);
    cells.push_back(NumericCell(kCellNames[6], manager != nullptr ? manager->GetExternalPort() : 0));
    cells.push_back(StringCell(kCellNames[7], m_Comment));

    if (m_RowCells.size() == cells.size() && !m_RowCells[5].binary.empty())
    {
        bool same = true;
        for (size_t i = 0; i < cells.size() && same; ++i)
            same = m_RowCells[i].number == cells[i].number && m_RowCells[i].text == cells[i].text &&
                   m_RowCells[i].binary == cells[i].binary;
        if (same)
            return false;
    }
    m_RowCells = cells;
    return true;
}

void MasterServerInterface::RegisterHost(const std::string& gameType, const std::string& gameName,
                                         const std::string& comment)
{
    if (m_Connecting || m_WallClock() - m_LastUpdateTime < 2.0)
        return;
    if (gameType.empty())
    {
        MasterError("Empty game type given during host registration, aborting");
        NetworkManager::SendScriptEvent(kMasterServerEvent, 0);
        return;
    }
    if (gameName.empty())
    {
        MasterError("Empty game name given during host registration, aborting");
        NetworkManager::SendScriptEvent(kMasterServerEvent, 1);
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || manager->GetPeer() == nullptr || !manager->GetPeer()->IsActive())
    {
        MasterError("It's not possible to register a host until it is running.");
        NetworkManager::SendScriptEvent(kMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment;
    manager->GetPeer()->AttachPlugin(m_HostClient.get());
    if (!EnsureGamePeerConnected())
        return;
    RebuildRowCells();
    m_LastUpdateTime = m_WallClock();
    m_HostClient->UpdateRow(m_GameType, nullptr, m_RowCells, m_MasterServerAddress);
    if (DebugLevel() >= 2)
        MasterLog("Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                  manager->GetUseNat() ? "" : "non-", m_GameName.c_str(), static_cast<int>(m_RowCells[2].number),
                  static_cast<int>(m_RowCells[3].number),
                  m_RowCells[4].number != 0 ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendHostUpdate()
{
    if (!EnsureGamePeerConnected())
        return;
    if (!RebuildRowCells())
        return;
    m_LastUpdateTime = m_WallClock();
    const int32_t rowID = m_HostIdentifier;
    m_HostClient->UpdateRow(m_GameType, m_HostIdentifier != -1 ? &rowID : nullptr, m_RowCells, m_MasterServerAddress);
    if (m_HostIdentifier != -1)
        MasterInfo(1, "Sent host update to master server with identifier %d", m_HostIdentifier);
    else
        MasterInfo(1, "Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager != nullptr && manager->GetPeer() != nullptr && manager->GetPeer()->IsConnected(m_MasterServerAddress))
    {
        m_HostClient->RemoveRow(m_GameType, m_HostIdentifier, m_MasterServerAddress);
        if (manager->IsServer())
            manager->GetPeer()->DetachPlugin(m_HostClient.get());
    }
    m_HostIdentifier = -1;
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::QueryHostList(const std::string& gameType)
{
    m_LastActivityTime = m_WallClock();
    if (m_QueryPending)
        return;
    if (gameType.empty())
    {
        MasterError("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveAddress() || m_Peer == nullptr)
        return;
    if (m_Peer->IsActive() && m_Peer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.QueryTable(m_GameType, m_MasterServerAddress);
        return;
    }
    if (!m_Peer->IsActive() && !m_Peer->Startup(1, 30, 0))
    {
        NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, -2);
        return;
    }
    m_Peer->AttachPlugin(&m_QueryClient);
    NetworkManager* manager = GetNetworkManagerPtr();
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!m_Peer->Connect(host.c_str(), m_MasterServerAddress.port, "", 0,
                         manager != nullptr ? manager->ConnectAttempts() : 12u,
                         manager != nullptr ? manager->ConnectIntervalMs() : 500u))
    {
        if (m_Peer->NumberOfConnections() >= m_Peer->GetMaximumNumberOfPeers())
            MasterError("Internal error while connecting to master server. Too many connected peers.");
        else
        {
            MasterError("Internal error while attempting to connect to master server.");
            NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, -3);
        }
        return;
    }
    m_QueryPending = true;
}

void MasterServerInterface::ShutdownPeer(unsigned int blockMs)
{
    if (m_Peer == nullptr)
        return;
    m_Peer->Shutdown(blockMs, 0, RakNet::LOW_PRIORITY);
    m_Peer->DetachPlugin(&m_QueryClient);
}

void MasterServerInterface::DisconnectFromMasterServer()
{
    ShutdownPeer(200);
}

void MasterServerInterface::UpdateNetworking()
{
    if (m_Peer == nullptr)
        return;
    const double now = m_WallClock();
    if (m_UpdateRate > 0 && m_Registered && now - m_LastUpdateTime > m_UpdateRate && m_GameName.size() >= 2 &&
        !m_Connecting)
        SendHostUpdate();
    if (!m_Peer->IsActive())
        return;
    if (!m_Registered && !m_Connecting && now - m_LastActivityTime > 20.0)
    {
        ShutdownPeer(50);
        return;
    }
    while (RakNet::Packet* packet = m_Peer->Receive(true))
    {
        // Only the master server talks to this peer.
        if (packet->length > 0 && packet->systemAddress == m_MasterServerAddress)
            ProcessPacket(*packet);
        m_Peer->DeallocatePacket(packet);
        if (m_Peer == nullptr || !m_Peer->IsActive())
            break;
    }
}

void MasterServerInterface::ProcessPacket(RakNet::Packet& packet)
{
    if (packet.length == 0 || packet.data == nullptr)
        return;
    const std::string from = packet.systemAddress.ToString();
    BitStream stream(packet.data, packet.length);
    stream.IgnoreBytes(1);
    NetworkManager* manager = GetNetworkManagerPtr();
    const unsigned char id = packet.data[0];
    switch (id)
    {
    case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
        MasterInfo(1, "Connected to master server at %s", from.c_str());
        if (m_Connecting)
        {
            m_Connecting = false;
            m_LastUpdateTime = -1000.0;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            RegisterHost(type, name, comment);
        }
        if (m_QueryPending)
        {
            m_QueryPending = false;
            QueryHostList(m_GameType);
        }
        break;
    case RakNet::ID_CONNECTION_ATTEMPT_FAILED:
        MasterError("Failed to connect to master server at %s", from.c_str());
        NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, 15);
        m_Connecting = false;
        m_Registered = false;
        break;
    case RakNet::ID_ALREADY_CONNECTED:
        MasterError("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, 16);
        m_QueryPending = false;
        break;
    case RakNet::ID_DISCONNECTION_NOTIFICATION:
        MasterInfo(1, "Disconnected from master server");
        NetworkManager::SendScriptEvent(kDisconnectedFromMasterServer, 19);
        m_QueryPending = false;
        break;
    case RakNet::ID_CONNECTION_LOST:
        if (manager != nullptr && manager->IsServer())
        {
            MasterInfo(1, "Lost connection to master server, reconnecting and resending host info");
            m_Connecting = false;
            m_Registered = false;
            SendHostUpdate();
        }
        else
        {
            MasterError("Connection with master server lost");
            NetworkManager::SendScriptEvent(kDisconnectedFromMasterServer, 20);
            m_QueryPending = false;
        }
        break;
    case RakNet::ID_CONNECTION_BANNED:
        MasterError("Temporarily banned from the master server");
        NetworkManager::SendScriptEvent(kFailedToConnectToMasterServer, 22);
        break;
    case RakNet::ID_DATABASE_QUERY_REPLY: HandleHostList(stream); break;
    case RakNet::ID_DATABASE_UNKNOWN_TABLE: MasterError("Unkown game type"); break;
    case RakNet::ID_DATABASE_INCORRECT_PASSWORD: MasterError("Incorrect master server password"); break;
    case kIdentifier:
    {
        uint32_t identifier = 0;
        if (!stream.Read(identifier))
        {
            MasterError("Malformed identifier from master server (%s)", from.c_str());
            break;
        }
        MasterInfo(1, "Received identifier %u from master server", identifier);
        m_HostIdentifier = static_cast<int>(identifier);
        NetworkManager::SendScriptEvent(kMasterServerEvent, 3);
        break;
    }
    case kRedirect: HandleRedirect(stream); break;
    case kMessage:
    {
        int32_t length = 0;
        // The length is bounded by the bytes that remain.
        if (!stream.Read(length) || length < 0 || static_cast<uint64_t>(length) * 8 > stream.GetNumberOfUnreadBits())
        {
            MasterError("Malformed message from master server (%s)", from.c_str());
            break;
        }
        std::string text(static_cast<size_t>(length), '\0');
        if (length >= 1 && stream.ReadBytes(text.data(), static_cast<unsigned int>(length)))
            MasterLog("Message from master server: %s", text.c_str());
        break;
    }
    default: MasterError("Unknown message from master server (%s) %d", from.c_str(), id); break;
    }
}

bool MasterServerInterface::DecodeHostList(BitStream& stream, const std::string& gameType, std::vector<HostData>& hosts)
{
    hosts.clear();
    RakNet::DatabaseTable table;
    if (!RakNet::DecodeDatabaseTable(stream, table))
        return false;
    for (const RakNet::DatabaseTable::Row& row : table.rows)
    {
        const auto cell = [&](size_t index) -> const DatabaseCell*
        {
            return index < row.cells.size() && row.cells[index].present && !row.cells[index].empty ? &row.cells[index]
                                                                                                 : nullptr;
        };
        const DatabaseCell* name = cell(5);
        const DatabaseCell* ip = cell(9);
        const DatabaseCell* port = cell(10);
        const DatabaseCell* guid = cell(12);
        // The numeric cells (an absent one reads 0); a number no int holds
        // makes the row malformed.
        int numbers[11] = {};
        bool whole = true;
        for (size_t index : {4, 6, 7, 8, 10})
            if (const DatabaseCell* numeric = cell(index))
                whole = whole && WholeNumber(numeric->number, &numbers[index]);
        const bool valid = whole && name != nullptr && !name->text.empty() && ip != nullptr && !ip->binary.empty() &&
                           port != nullptr && numbers[10] != 0 && guid != nullptr && !guid->text.empty();
        if (!valid)
        {
            MasterError("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = numbers[4];
        host.gameType = gameType;
        host.gameName = name->text;
        host.connectedPlayers = numbers[6];
        host.playerLimit = numbers[7];
        host.passwordProtected = numbers[8] != 0;
        if (ip->binary.size() % 16 != 0)
            MasterError("Malformed data inside IP information packet. Size was %f", static_cast<double>(ip->binary.size()));
        else
            for (size_t offset = 0; offset < ip->binary.size(); offset += 16)
            {
                const char* slot = reinterpret_cast<const char*>(ip->binary.data() + offset);
                const std::string text(slot, strnlen(slot, 16));
                if (text.empty())
                    break;
                host.IP.push_back(text);
            }
        host.port = numbers[10];
        host.comment = cell(11) != nullptr ? cell(11)->text : std::string();
        host.guid = guid->text;
        hosts.push_back(host);
    }
    return true;
}

void MasterServerInterface::HandleHostList(BitStream& stream)
{
    MasterInfo(1, "Incoming host list query response from master server.");
    DecodeHostList(stream, m_GameType, m_HostList);
    NetworkManager::SendScriptEvent(kMasterServerEvent, 4);
}

void MasterServerInterface::HandleRedirect(BitStream& stream)
{
    SystemAddress master, facilitator;
    if (!stream.ReadAddress(master) || !stream.ReadAddress(facilitator))
    {
        MasterError("Malformed redirect from master server");
        return;
    }
    NetworkManager* manager = GetNetworkManagerPtr();
    const SystemAddress previous = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->ChangeFacilitator(facilitator);
        manager->SetPreviousMasterServerAddress(previous);
    }
    m_MasterServerAddress = master;
    m_Connecting = false;
    m_Registered = false;
    if (manager != nullptr && manager->IsServer())
    {
        manager->GetPeer()->CloseConnection(previous, true);
        MasterInfo(1, "Redirecting master server host updates to %s", master.ToString().c_str());
        MasterInfo(1, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
    }
    else
    {
        MasterInfo(1, "Redirecting master server host list queries to %s", master.ToString().c_str());
        MasterInfo(1, "Changing facilitator location to %s", facilitator.ToString().c_str());
        ShutdownPeer(200);
        m_QueryPending = false;
        QueryHostList(m_GameType);
    }
}

void MasterServerInterface::QuitNetworking()
{
    ShutdownPeer(100);
    m_HostList.clear();
    m_MasterServerAddress = DefaultMasterAddress();
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Connecting = false;
    m_QueryPending = false;
    m_Registered = false;
    m_HostIdentifier = -1;
    m_UpdateRate = 10;
    m_Dedicated = false;
}
