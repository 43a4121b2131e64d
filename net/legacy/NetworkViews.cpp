// The network manager's network views: registration, view IDs, the state
// messages 127 and 128 with their packer, the remote procedure call relay,
// the call buffer with its removal (130), and the view ID batch calls.
#include "animation/Animation.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "core/log/LogOutput.h"
#include "core/utility/ModuleInterfaces.h"
#include "core/utility/StringUtility.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/StatePacker.h"
#include "physics/IPhysics.h"
#include "physics/Rigidbody.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scripting/ScriptingObjectServices.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include <algorithm>
#include <cstdarg>
#include <map>
#include <mutex>

using RakNet::BitStream;
using RakNet::SystemAddress;

namespace
{
void ViewReportAlways(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ViewReportAlways(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    LogOutput(text.c_str(), 0, "", 0, LogModeError, context != nullptr ? context->GetInstanceID() : 0, 0);
}

void ViewLogAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ViewLogAlways(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    LogOutput(text.c_str(), 0, "", 0, LogModeLog, 0, 0);
}

const char* const kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const char* const kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kRPCNetworkDestroy = "__RPCNetworkDestroy";

// The manager of a peer, for the calls the peer runs.
std::mutex g_PeersMutex;
std::map<const RakNet::RakPeerInterface*, NetworkManager*>& Peers()
{
    static std::map<const RakNet::RakPeerInterface*, NetworkManager*> peers;
    return peers;
}
NetworkManager* ManagerOf(const RakNet::RakPeerInterface* peer)
{
    std::lock_guard<std::mutex> lock(g_PeersMutex);
    auto found = Peers().find(peer);
    return found == Peers().end() ? nullptr : found->second;
}

void EraseRegisteredView(std::vector<NetworkView*>& views, NetworkView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}

// Animation states travel as enabled, weight and time; up to 165 records
// live on the stack.
const int kViewStackStates = 165;
} // namespace

NetworkViewAccessor g_NetworkViewAccessor = nullptr;

void SetNetworkViewAccessor(NetworkViewAccessor accessor)
{
    g_NetworkViewAccessor = accessor;
}

NetworkView* GetNetworkViewOf(Object& component)
{
    return g_NetworkViewAccessor != nullptr && component.GetClassID() == kNetworkViewClassID
               ? g_NetworkViewAccessor(component)
               : nullptr;
}

namespace
{
// An instantiate call as read from its data.
struct InstantiateCall
{
    int32_t group = 0;
    NetworkAssetGUID asset;
    uint8_t componentIndex = 255;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    std::vector<NetworkViewID> ids;
};

bool ReadInstantiateCall(BitStream& data, InstantiateCall& call)
{
    StatePacker packer(data, true);
    packer.Serialize(call.group);
    for (uint32_t& word : call.asset.guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(call.componentIndex);
    packer.Serialize(call.position, 0.0f);
    packer.Serialize(call.rotation, 0.0f);
    int32_t count = 0;
    packer.Serialize(count);
    // Each view ID takes at least 16 bits: the count is bounded by the data.
    if (!packer.IsOk() || count < 0 || static_cast<uint64_t>(count) * 16 > data.GetNumberOfUnreadBits())
        return false;
    call.ids.resize(static_cast<size_t>(count));
    for (NetworkViewID& id : call.ids)
        packer.Serialize(id);
    return packer.IsOk();
}

void CollectViews(Transform& transform, std::vector<NetworkView*>& views)
{
    Quarn::GameObject* object = transform.GetGameObjectPtr();
    if (object != nullptr)
        for (int i = 0; i < object->GetComponentCount(); ++i)
            if (NetworkView* view = GetNetworkViewOf(object->GetComponentAtIndex(i)))
                views.push_back(view);
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
        CollectViews(transform.GetChild(i), views);
}
} // namespace

void NetworkManager::RegisterInternalCalls()
{
    {
        std::lock_guard<std::mutex> lock(g_PeersMutex);
        Peers()[m_Peer] = this;
    }
    m_Peer->RegisterAsRemoteProcedureCall(kRPCRequestViewIDBatch, &NetworkManager::RPCRequestViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCReceiveViewIDBatch, &NetworkManager::RPCReceiveViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkInstantiate, &NetworkManager::RPCNetworkInstantiate);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkDestroy, &NetworkManager::RPCNetworkDestroy);
}

void NetworkManager::UnregisterInternalCalls()
{
    if (m_Peer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_PeersMutex);
    Peers().erase(m_Peer);
}

// Views.

void NetworkManager::AddNetworkView(NetworkView& view)
{
    if (std::find(m_AllViews.begin(), m_AllViews.end(), &view) != m_AllViews.end())
        return;
    m_AllViews.push_back(&view);
    if (view.stateSynchronization != NetworkView::kSyncOff)
        m_SyncedViews.push_back(&view);
    else
        m_UnsyncedViews.push_back(&view);
}

void NetworkManager::RemoveNetworkView(NetworkView& view)
{
    EraseRegisteredView(m_AllViews, &view);
    EraseRegisteredView(m_SyncedViews, &view);
    EraseRegisteredView(m_UnsyncedViews, &view);
}

void NetworkManager::SetStateSynchronization(NetworkView& view, int mode)
{
    const bool registered = std::find(m_AllViews.begin(), m_AllViews.end(), &view) != m_AllViews.end();
    if (registered)
        RemoveNetworkView(view);
    view.stateSynchronization = mode;
    if (registered)
        AddNetworkView(view);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    for (NetworkView* view : m_SyncedViews)
        if (view->viewID == id)
            return view;
    for (NetworkView* view : m_UnsyncedViews)
        if (view->viewID == id)
            return view;
    return nullptr;
}

NetworkView* NetworkManager::FindViewOfComponent(const Object& component) const
{
    for (NetworkView* view : m_AllViews)
        if (view->component == &component)
            return view;
    return nullptr;
}

void NetworkManager::AssignViewID(NetworkView& view, const NetworkViewID& id)
{
    NetworkLog(view.component, "Assigning a view ID: old view ID '%s', new view ID '%s'\n", view.viewID.ToString().c_str(),
               id.ToString().c_str());
    if (IsMine(id))
        view.owner = m_Peer->GetInternalID();
    else if (m_PeerType == kServer)
        view.owner = GetPlayerAddress(FindOwner(id));
    else
        view.owner = SystemAddress();
    view.scope.resize(m_UsedInitIndices.size(), true);
    view.viewID = id;
}

NetworkViewID NetworkManager::AllocateViewID()
{
    if (m_PeerType == kServer && m_ViewIDAllocator.GetAvailableCount() == 0)
        m_ViewIDAllocator.AddOwnBatch(m_ViewIDAllocator.AllocateBatch(m_PlayerID));
    const uint32_t id = m_ViewIDAllocator.TakeID();
    if (m_PeerType == kClient)
        RequestViewIDBatches();
    if (id == 0 && m_ViewIDAllocator.GetAvailableCount() == 0)
    {
        NetworkError(nullptr, "No more view IDs are available; more have been requested from the server.");
        return NetworkViewID();
    }
    return NetworkViewID::Allocated(id);
}

void NetworkManager::RequestViewIDBatches()
{
    if (m_PeerType != kClient)
        return;
    const int batches = m_ViewIDAllocator.RequestBatches();
    for (int i = 0; i < batches; ++i)
        if (!m_Peer->RPC(kRPCRequestViewIDBatch, nullptr, 0, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                         m_ServerAddress, false, nullptr))
            NetworkError(nullptr, "Failed to request view ID batch from the server.");
}

void NetworkManager::SetScope(NetworkView& view, int initIndex, bool inScope)
{
    const bool grew = view.SetScope(initIndex, inScope);
    NetworkInfo(view.component, grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                initIndex, inScope ? "in" : "out of", view.viewID.ToString().c_str());
}

int NetworkManager::GetPlayerIDOf(const SystemAddress& address) const
{
    const int index = FindPlayerIndex(address);
    return index >= 0 ? m_Players[static_cast<size_t>(index)].playerID : -1;
}

// State.

void NetworkManager::SerializeObserved(NetworkView& view, StatePacker& packer, double timestamp, int sender)
{
    Object* observed = view.observed.Dereference();
    if (observed == nullptr)
    {
        if (packer.IsReading())
            ViewLogAlways("Receiving state for an object whose network view exists but the observed object no longer exists");
        return;
    }
    if (observed->IsDerivedFromClassID(Rigidbody::kClassID))
    {
        IPhysics* physics = GetIPhysics();
        Rigidbody& body = static_cast<Rigidbody&>(*observed);
        RigidbodyState state{};
        if (physics != nullptr && packer.IsWriting())
            physics->GetRigidbodyState(body, state);
        packer.Serialize(state.position, 0.00001f);
        packer.Serialize(state.rotation, 0.0001f);
        packer.Serialize(state.velocity, 0.00001f);
        packer.Serialize(state.angularVelocity, 0.00001f);
        if (physics != nullptr && packer.IsReading() && packer.IsOk())
            physics->SetRigidbodyState(body, state);
        return;
    }
    if (observed->IsDerivedFromClassID(Transform::kClassID))
    {
        Transform& transform = static_cast<Transform&>(*observed);
        Vector3f position = transform.GetLocalPosition();
        Quaternionf rotation = transform.GetLocalRotation();
        Vector3f scale = transform.GetLocalScale();
        packer.Serialize(position, 0.00001f);
        packer.Serialize(rotation, 0.0001f);
        packer.Serialize(scale, 0.00001f);
        if (packer.IsReading() && packer.IsOk())
            transform.SetLocalPositionRotationScale(position, rotation, scale);
        return;
    }
    if (observed->IsDerivedFromClassID(Animation::kClassID))
    {
        Animation& animation = static_cast<Animation&>(*observed);
        IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider();
        const int count = provider != nullptr ? std::max(0, provider->GetStateCount(animation)) : 0;
        if (count == 0)
            return;
        AnimationStateNetworkRecord stackRecords[kViewStackStates];
        std::vector<AnimationStateNetworkRecord> heapRecords;
        AnimationStateNetworkRecord* records = stackRecords;
        if (count > kViewStackStates)
        {
            heapRecords.resize(static_cast<size_t>(count));
            records = heapRecords.data();
        }
        // The current states are the values kept for what a message leaves out.
        provider->WriteStates(animation, records, count);
        for (int i = 0; i < count; ++i)
        {
            bool enabled = records[i].enabled != 0;
            packer.Serialize(enabled);
            packer.Serialize(records[i].weight, 0.01f);
            packer.Serialize(records[i].time, 0.01f);
            records[i].enabled = enabled ? 1 : 0;
        }
        if (packer.IsReading() && packer.IsOk())
            provider->ReadStates(animation, records, count);
        return;
    }
    if (observed->IsDerivedFromClassID(MonoBehaviour::kClassID))
    {
        SerializeScript(view, static_cast<MonoBehaviour&>(*observed), packer, timestamp, sender);
        return;
    }
    if (packer.IsReading())
        ViewReportAlways(view.component, "Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
    else
        NetworkError(view.component, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                     observed->GetClassName());
}

bool NetworkManager::SendToPlayer(const BitStream& stream, const NetworkPlayerRecord& player,
                                  RakNet::PacketReliability reliability)
{
    if (!player.relayed)
        return m_Peer->Send(&stream, RakNet::HIGH_PRIORITY, reliability, 0, player.address, false);
    BitStream wrapped;
    wrapped.Write<uint8_t>(kProxyToClient);
    wrapped.WriteAddress(player.address);
    wrapped.WriteStream(stream);
    return m_Peer->Send(&wrapped, RakNet::HIGH_PRIORITY, reliability, 0, m_ProxyAddress, false);
}

void NetworkManager::SendState(NetworkView& view, const SystemAddress& address, bool broadcast)
{
    const std::vector<NetworkPlayerRecord> players = m_Players;
    std::vector<const NetworkPlayerRecord*> updates;
    std::vector<const NetworkPlayerRecord*> initials;
    for (const NetworkPlayerRecord& player : players)
    {
        if (m_PeerType == kServer)
        {
            if ((player.sendGroups & (1u << (view.group & 31))) == 0)
                continue;
            if (broadcast ? player.address == address : player.address != address)
                continue;
        }
        if (!view.IsInScope(player.initIndex))
            continue;
        if (view.WasInitialStateSent(player.initIndex))
            updates.push_back(&player);
        else
        {
            if (view.SetInitialStateSent(player.initIndex, true))
                NetworkInfo(view.component, "Initial state being sent to index %d", player.initIndex);
            initials.push_back(&player);
        }
    }
    const bool delta = view.stateSynchronization == NetworkView::kSyncReliableDeltaCompressed;
    const auto writeMessage = [&](unsigned char id, BitStream& stream, std::vector<char>& newState)
    {
        if (m_PeerType == kClient && m_UseProxy)
            stream.Write<uint8_t>(kProxyStateFromClient);
        stream.Write<uint8_t>(RakNet::ID_TIMESTAMP);
        stream.Write<uint64_t>(RakNet::GetTime());
        stream.Write<uint8_t>(id);
        view.viewID.Write(stream);
        if (delta)
        {
            const std::vector<char> old = id == kStateUpdate ? view.lastState : std::vector<char>();
            StatePacker packer(stream, &newState, old.data(), static_cast<int>(old.size()), false);
            SerializeObserved(view, packer, -1.0, -1);
            return packer.HasChanged();
        }
        StatePacker packer(stream, false);
        SerializeObserved(view, packer, -1.0, -1);
        return packer.HasChanged();
    };
    const RakNet::PacketReliability updateReliability =
        delta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
    if (!updates.empty())
    {
        BitStream stream;
        std::vector<char> newState;
        if (writeMessage(kStateUpdate, stream, newState))
        {
            for (const NetworkPlayerRecord* player : updates)
            {
                if (player->relayed)
                    NetworkLog(view.component, "Sending state update relay message through proxy, destination is %s",
                               player->address.ToString().c_str());
                else
                    NetworkLog(view.component, "Sending generic state update, broadcast %s, view ID '%s'\n",
                               broadcast ? "on" : "off", view.viewID.ToString().c_str());
                if (!SendToPlayer(stream, *player, updateReliability))
                    NetworkError(view.component, player->relayed ? "Failed to send relayed state update" : "Failed to send state update");
            }
            if (delta)
                view.lastState = newState;
        }
    }
    if (!initials.empty())
    {
        BitStream stream;
        std::vector<char> newState;
        writeMessage(kStateInitial, stream, newState);
        for (const NetworkPlayerRecord* player : initials)
        {
            if (player->relayed)
                NetworkLog(view.component, "Sending initial state relay message through proxy, destination is %s",
                           player->address.ToString().c_str());
            else
                NetworkLog(view.component, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                           broadcast ? "on" : "off", view.viewID.ToString().c_str());
            if (!SendToPlayer(stream, *player, RakNet::RELIABLE_ORDERED))
                NetworkError(view.component, player->relayed ? "Failed to send relayed initial update" : "Failed to send initial update");
        }
        if (delta)
            view.lastState = newState;
    }
}

void NetworkManager::SendStatePass()
{
    const std::vector<NetworkView*> views = m_SyncedViews;
    for (NetworkView* view : views)
    {
        if (view->viewID.IsUnassigned())
            continue;
        if (m_PeerType == kClient)
        {
            if (IsMine(view->viewID))
                SendState(*view, m_ServerAddress, false);
        }
        else if (m_PeerType == kServer)
            SendState(*view, view->owner, true);
    }
}

void NetworkManager::ReceiveState(BitStream& stream, const SystemAddress& sender)
{
    uint8_t id = 0;
    uint64_t time = 0;
    bool timed = false;
    if (!stream.Read(id))
        return;
    if (id == RakNet::ID_TIMESTAMP)
    {
        timed = true;
        if (!stream.Read(time) || !stream.Read(id))
            return;
    }
    if (id != kStateUpdate && id != kStateInitial)
        return;
    NetworkViewID viewID;
    if (!viewID.Read(stream))
    {
        NetworkError(nullptr, "Malformed state update from %s", sender.ToString().c_str());
        return;
    }
    const NetworkPlayerRecord* player = FindPlayer(sender);
    const int senderID = player != nullptr ? player->playerID : -1;
    NetworkView* view = FindView(viewID);
    if (view == nullptr)
    {
        ViewReportAlways(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", viewID.ToString().c_str());
        NetworkError(nullptr, "Received state update for view id' %s' but the NetworkView doesn't exist",
                     viewID.ToString().c_str());
        return;
    }
    if (player == nullptr || (player->receiveGroups & (1u << (view->group & 31))) == 0)
    {
        NetworkInfo(view->component, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), static_cast<int>(view->group));
        return;
    }
    if (m_PeerType == kClient)
    {
        if (IsMine(viewID))
        {
            NetworkError(view->component, "State update for an object this players owns has been received. Packet was ignored.");
            return;
        }
        if (sender != ServerSide())
        {
            NetworkError(view->component, "State update was received from someone else than the server. Packet was ignored. Sender was %s",
                         sender.ToString().c_str());
            return;
        }
    }
    else if (m_PeerType == kServer && sender != view->owner)
    {
        // Only a view's owner may change its state.
        NetworkError(view->component, "State update for view ID %s from %s, which does not own it. Packet was ignored.",
                     viewID.ToString().c_str(), sender.ToString().c_str());
        return;
    }
    const bool delta = view->stateSynchronization == NetworkView::kSyncReliableDeltaCompressed;
    if (id == kStateInitial)
    {
        view->initialStateReceived = true;
        view->lastState.clear();
    }
    else if (delta && !view->initialStateReceived)
    {
        NetworkError(view->component, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     viewID.ToString().c_str());
        return;
    }
    const double timestamp = timed ? static_cast<double>(time) / 1000.0 : -1.0;
    std::vector<char> newState;
    if (delta)
    {
        const std::vector<char> old = view->lastState;
        StatePacker packer(stream, &newState, old.data(), static_cast<int>(old.size()), true);
        SerializeObserved(*view, packer, timestamp, senderID);
    }
    else
    {
        StatePacker packer(stream, true);
        SerializeObserved(*view, packer, timestamp, senderID);
    }
    NetworkLog(view->component, "Received state update for view ID %s\n", viewID.ToString().c_str());
    view->lastState = delta ? newState : std::vector<char>();
}

// Remote procedure calls.

void NetworkManager::RelayRPC(const char* name, int mode, const NetworkViewID& viewID, uint32_t group,
                              RakNet::Time timestamp, const SystemAddress& sender, const BitStream& data)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    if ((mode & 3) == 1 || (mode & 3) == 2)
        SendRPCToAll(name, data, sender, &timestamp, group);
    if ((mode & 4) != 0)
        AddRPCToBuffer(name, GetPlayerIDOf(sender), viewID, group, data);
}

void NetworkManager::SendRPCToAll(const char* name, const BitStream& data, const SystemAddress& excluded,
                                  const RakNet::Time* timestamp, uint32_t group)
{
    const std::vector<NetworkPlayerRecord> players = m_Players;
    for (const NetworkPlayerRecord& player : players)
    {
        if (player.address == excluded || (player.sendGroups & (1u << (group & 31))) == 0 || player.removing)
            continue;
        const char* bytes = reinterpret_cast<const char*>(data.GetData());
        if (player.relayed)
        {
            if (!m_Peer->RPC(name, bytes, data.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             m_ProxyAddress, false, timestamp, kProxyToClient, player.address))
                NetworkError(nullptr, "Couldn't send RPC function '%s' through proxy\n", name);
        }
        else if (!m_Peer->RPC(name, bytes, data.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED,
                              0, player.address, false, timestamp))
            NetworkError(nullptr, "Couldn't send RPC function '%s'\n", name);
    }
}

void NetworkManager::AddRPCToBuffer(const char* name, int playerID, const NetworkViewID& viewID, uint32_t group,
                                    const BitStream& data)
{
    RPCBufferEntry entry;
    entry.name = name;
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // Whole bytes of the call, keeping its bit length.
    if (data.GetNumberOfBitsUsed() > 0)
        entry.data.WriteBits(data.GetData(), data.GetNumberOfBitsUsed());
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

void NetworkManager::SendBufferedRPCs(const NetworkPlayerRecord& player)
{
    const RakNet::Time now = RakNet::GetTime();
    for (const RPCBufferEntry& entry : m_RPCBuffer)
    {
        const char* bytes = reinterpret_cast<const char*>(entry.data.GetData());
        const unsigned int bits = entry.data.GetNumberOfBitsUsed();
        if (player.relayed)
        {
            if (!m_Peer->RPC(entry.name.c_str(), bytes, bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             m_ProxyAddress, false, &now, kProxyToClient, player.address))
                ViewReportAlways(nullptr, "Couldn't send buffered RPCs to proxied client");
        }
        else if (!m_Peer->RPC(entry.name.c_str(), bytes, bits, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                              player.address, false, &now))
            ViewReportAlways(nullptr, "Couldn't send buffered RPCs to client");
    }
}

void NetworkManager::RemoveRPCs(int playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        BitStream request;
        request.Write<uint8_t>(kRemoveRPCs);
        request.Write<int32_t>(playerID);
        viewID.Write(request);
        request.Write<uint32_t>(groupMask);
        if (SendToPeer(request, m_ServerAddress))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    int removed = 0;
    for (auto entry = m_RPCBuffer.begin(); entry != m_RPCBuffer.end();)
    {
        if ((groupMask & (1u << (entry->group & 31))) != 0 && (viewID.IsUnassigned() || entry->viewID == viewID) &&
            (playerID == -1 || entry->playerID == playerID))
        {
            NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", entry->name.c_str(),
                        entry->viewID.ToString().c_str(), entry->playerID, static_cast<int>(entry->group));
            entry = m_RPCBuffer.erase(entry);
            ++removed;
        }
        else
            ++entry;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(BitStream& stream, const SystemAddress& sender)
{
    if (m_PeerType != kServer)
        return;
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    if (!stream.Read(playerID) || !viewID.Read(stream) || !stream.Read(groupMask))
    {
        NetworkError(nullptr, "Malformed remove RPCs request from %s", sender.ToString().c_str());
        return;
    }
    // A client may remove only its own calls.
    const int senderID = GetPlayerIDOf(sender);
    if (senderID < 0 || playerID != senderID)
    {
        NetworkError(nullptr, "Ignored remove RPCs request from %s for player %d, which is not its own", sender.ToString().c_str(),
                     playerID);
        return;
    }
    RemoveRPCs(playerID, viewID, groupMask);
}

// View ID batches.

void NetworkManager::RPCRequestViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr || manager->m_PeerType != kServer)
        return;
    const NetworkPlayerRecord* player = manager->FindPlayer(parameters->sender);
    if (player == nullptr)
    {
        manager->NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = manager->m_ViewIDAllocator.AllocateBatch(player->playerID);
    BitStream reply;
    reply.Write<uint32_t>(batch);
    if (manager->m_Peer->RPC(kRPCReceiveViewIDBatch, reinterpret_cast<const char*>(reply.GetData()),
                             reply.GetNumberOfBitsUsed(), RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                             parameters->sender, false, nullptr))
        manager->NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", static_cast<int>(batch),
                            static_cast<int>(manager->m_ViewIDAllocator.GetBatchSize()), player->playerID);
    else
        manager->NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::RPCReceiveViewIDBatch(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr)
        return;
    uint32_t batch = 0;
    bool read = false;
    if (parameters->input != nullptr && parameters->numberOfBitsOfData >= 32)
    {
        BitStream stream(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
        read = stream.Read(batch);
    }
    if (manager->m_PeerType != kClient || parameters->sender != manager->ServerSide() || !read)
    {
        manager->NetworkError(nullptr, "Failed receiving RPC batch index");
        return;
    }
    manager->m_ViewIDAllocator.AddBatch(batch);
    manager->m_ViewIDAllocator.BatchReceived();
}

// Instantiate and destroy.

void NetworkManager::WriteInstantiateCall(BitStream& data, int32_t group, const NetworkAssetGUID& asset,
                                          uint8_t componentIndex, const Vector3f& position, const Quaternionf& rotation,
                                          const std::vector<NetworkViewID>& ids)
{
    data.Write<int32_t>(group);
    for (uint32_t word : asset.guid.data)
        data.Write<uint32_t>(word);
    data.Write<uint8_t>(componentIndex);
    data.Write(position.x);
    data.Write(position.y);
    data.Write(position.z);
    data.Write(rotation.x);
    data.Write(rotation.y);
    data.Write(rotation.z);
    data.Write(rotation.w);
    data.Write<int32_t>(static_cast<int32_t>(ids.size()));
    for (const NetworkViewID& id : ids)
        id.Write(data);
}

Quarn::GameObject* NetworkManager::Instantiate(BitStream& data, RakNet::Time timestamp, const SystemAddress& sender)
{
    InstantiateCall call;
    if (!ReadInstantiateCall(data, call))
    {
        NetworkError(nullptr, "Malformed Network.Instantiate call");
        return nullptr;
    }
    auto found = m_AssetToPrefab.find(call.asset);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    Quarn::GameObject* prefab = found->second.Dereference();
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (call.componentIndex != 255)
    {
        if (call.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(call.componentIndex);
    }
    TempRemapTable remap{LabelledAllocator<std::pair<int, int>>(kMemTempAlloc)};
    Object* clone = InstantiateObjectAt(*source, call.position, call.rotation, remap);
    if (clone == nullptr)
        return nullptr;
    Quarn::GameObject* root = clone->IsDerivedFromClassID(Quarn::GameObject::kClassID)
                                  ? static_cast<Quarn::GameObject*>(clone)
                                  : static_cast<Quarn::Component*>(clone)->GetGameObjectPtr();
    Transform* transform = root != nullptr ? root->GetTransformPtr() : nullptr;
    if (transform != nullptr)
    {
        Transform* top = transform;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        std::vector<NetworkView*> views;
        CollectViews(*top, views);
        size_t next = 0;
        for (NetworkView* view : views)
        {
            if (next == call.ids.size())
                break;
            AddNetworkView(*view);
            AssignViewID(*view, call.ids[next++]);
        }
        if (views.size() != call.ids.size())
            NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    FinishClonedObjects(remap);
    if (transform != nullptr)
    {
        Transform* top = transform;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        CallNetworkInstantiate(*top, timestamp, sender);
    }
    return root;
}

void NetworkManager::RPCNetworkInstantiate(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr || parameters->input == nullptr)
        return;
    BitStream data(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    int32_t group = 0;
    if (!data.Read(group))
        return;
    const NetworkPlayerRecord* player = manager->FindPlayer(parameters->sender);
    if (player == nullptr || (player->receiveGroups & (1u << (static_cast<uint32_t>(group) & 31))) == 0)
    {
        manager->NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A client may instantiate only with view IDs of its own batches.
    if (manager->m_PeerType == kServer)
    {
        data.ResetReadPointer();
        InstantiateCall call;
        const bool read = ReadInstantiateCall(data, call);
        for (const NetworkViewID& id : call.ids)
            if (manager->FindOwner(id) != player->playerID)
            {
                manager->NetworkError(nullptr, "Network.Instantiate from player %d with view ID %s, which it does not own, was ignored.",
                                      player->playerID, id.ToString().c_str());
                return;
            }
        if (!read)
        {
            manager->NetworkError(nullptr, "Malformed Network.Instantiate call");
            return;
        }
    }
    data.ResetReadPointer();
    manager->Instantiate(data, parameters->remoteTimestamp, parameters->sender);
    data.ResetReadPointer();
    manager->RelayRPC(kRPCNetworkInstantiate, 6, NetworkViewID(), static_cast<uint32_t>(group), parameters->remoteTimestamp,
                      parameters->sender, data);
}

void NetworkManager::RPCNetworkDestroy(RakNet::RPCParameters* parameters)
{
    NetworkManager* manager = ManagerOf(parameters->recipient);
    if (manager == nullptr || parameters->input == nullptr)
        return;
    BitStream data(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    NetworkViewID id;
    if (!id.Read(data))
    {
        manager->NetworkError(nullptr, "Malformed Network.Destroy call");
        return;
    }
    manager->NetworkLog(nullptr, "Network destroying view ID '%s'", id.ToString().c_str());
    if (manager->m_PeerType == kServer)
    {
        // A client may destroy only its own views.
        const int senderID = manager->GetPlayerIDOf(parameters->sender);
        if (senderID < 0 || manager->FindOwner(id) != senderID)
        {
            manager->NetworkError(nullptr, "Network.Destroy from %s for view ID %s, which it does not own, was ignored.",
                                  parameters->sender.ToString().c_str(), id.ToString().c_str());
            return;
        }
    }
    uint32_t group = 0;
    if (NetworkView* view = manager->FindView(id))
    {
        group = view->group;
        if (view->gameObject != nullptr)
            DestroyObjectFromScripting(view->gameObject->GetInstanceID(), 0.0f);
    }
    else
        manager->NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                              id.ToString().c_str());
    if (manager->m_PeerType == kServer)
    {
        data.ResetReadPointer();
        manager->SendRPCToAll(kRPCNetworkDestroy, data, parameters->sender, nullptr, group);
    }
}
