// The network views' state: serializing what a view observes (a script, a
// transform, a rigidbody or an animation) with the state packer, sending it
// to each player in scope as message 127 or its delta as 128, and reading
// the state received.
#include "animation/Animation.h"
#include "animation/AnimationStateNetworkProvider.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/NetworkViewsInternal.h"
#include "net/legacy/StatePacker.h"
#include "physics/IPhysics.h"
#include "physics/Rigidbody.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scripting/MonoBehaviour.h"
#include "scripting/ScriptingObjectServices.h"
#include <algorithm>
#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;
using namespace netviews;

namespace
{
// Animation states travel as enabled, weight and time; up to 165 records
// live on the stack.
const int kViewStackStates = 165;
} // namespace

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
        // Without a physics module the zeroed state still goes through the packer, so the message
        // keeps the same fields.
        if (physics != nullptr && packer.IsWriting())
            physics->GetRigidbodyState(body, state);
        packer.Serialize(state.position, 0.00001f);
        packer.Serialize(state.rotation, 0.0001f);
        packer.Serialize(state.velocity, 0.00001f);
        packer.Serialize(state.angularVelocity, 0.00001f);
        // The state is applied in one step after all four values were read. If the packer reports
        // a failure, the body stays as it was.
        if (physics != nullptr && packer.IsReading() && packer.IsOk())
            physics->SetRigidbodyState(body, state);
        return;
    }
    if (observed->IsDerivedFromClassID(Transform::kClassID))
    {
        Transform& transform = static_cast<Transform&>(*observed);
        // The current values are loaded when reading too, so that the variables hold the
        // transform's own state before the packer touches them.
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
        // The count comes from the local animation and is not part of the message. Sender and
        // receiver must have the same number of states, or the fields of one state would be read
        // as those of another. No provider, or a count of zero or less, packs nothing.
        const int count = provider != nullptr ? std::max(0, provider->GetStateCount(animation)) : 0;
        if (count == 0)
            return;
        AnimationStateNetworkRecord stackRecords[kViewStackStates];
        std::vector<AnimationStateNetworkRecord> heapRecords;
        AnimationStateNetworkRecord* records = stackRecords;
        // 165 states still use the stack array; 166 move to the heap.
        if (count > kViewStackStates)
        {
            heapRecords.resize(static_cast<size_t>(count));
            records = heapRecords.data();
        }
        // The current states are the values kept for what a message leaves out.
        provider->WriteStates(animation, records, count);
        for (int i = 0; i < count; ++i)
        {
            // The flag goes through a local bool, so that the packer handles it as a bool and the
            // record gets back exactly 0 or 1.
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
    // The same unsupported type is reported differently by direction: the receiver can only note
    // the packet, while the sender is told to pack the state from a script.
    if (packer.IsReading())
        ViewReportAlways(view.component, "Network View synchronization error. Received packet but the observed class is not supported as a synchronization type");
    else
        NetworkError(view.component, "Network View synchronization of  %s is not supported. Pack the state manually from a script.",
                     observed->GetClassName());
}

// Sends a finished message directly, or wraps it for the proxy when the player is relayed. The
// wrapper holds the relay ID, the player's address and then the unchanged message, and it keeps
// the requested reliability.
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

// Sends one view's state to the players it concerns. They are sorted into those that already had
// an initial state and those that did not, and each group shares one packed message. With
// broadcast set, the server leaves out the given address; otherwise it serves only that address.
void NetworkManager::SendState(NetworkView& view, const SystemAddress& address, bool broadcast)
{
    // The two lists below point into this copy. Packing can run script code, and the pointers stay
    // valid even if m_Players changes meanwhile.
    const std::vector<NetworkPlayerRecord> players = m_Players;
    std::vector<const NetworkPlayerRecord*> updates;
    std::vector<const NetworkPlayerRecord*> initials;
    for (const NetworkPlayerRecord& player : players)
    {
        if (m_PeerType == kServer)
        {
            // Groups share 32 bits, so group 33 is tested with the same bit as group 1.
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
            // The mark is set while sorting, so the next pass puts this player among the updates.
            // The message is logged only if the bit already existed.
            if (view.SetInitialStateSent(player.initIndex, true))
                NetworkInfo(view.component, "Initial state being sent to index %d", player.initIndex);
            initials.push_back(&player);
        }
    }
    const bool delta = view.stateSynchronization == NetworkView::kSyncReliableDeltaCompressed;
    const auto writeMessage = [&](unsigned char id, BitStream& stream, std::vector<char>& newState)
    {
        // A client behind the proxy puts one extra ID in front. After it come the timestamp ID, a
        // 64-bit time, the message ID, the view ID and the state, in the order in which
        // ReceiveState reads them.
        if (m_PeerType == kClient && m_UseProxy)
            stream.Write<uint8_t>(kProxyStateFromClient);
        stream.Write<uint8_t>(RakNet::ID_TIMESTAMP);
        stream.Write<uint64_t>(RakNet::GetTime());
        stream.Write<uint8_t>(id);
        view.viewID.Write(stream);
        if (delta)
        {
            // An initial state is packed against an empty base and so doesn't depend on anything
            // the receiver holds. An update is packed against the state last stored, in a copy
            // that stays put while a script runs.
            const std::vector<char> old = id == kStateUpdate ? view.lastState : std::vector<char>();
            StatePacker packer(stream, &newState, old.data(), static_cast<int>(old.size()), false);
            SerializeObserved(view, packer, -1.0, -1);
            return packer.HasChanged();
        }
        StatePacker packer(stream, false);
        SerializeObserved(view, packer, -1.0, -1);
        return packer.HasChanged();
    };
    // A delta only makes sense on top of the one before it, so none may be lost or overtaken.
    // Without deltas a lost message is made up for by a later one, and sequencing drops those that
    // arrive late.
    const RakNet::PacketReliability updateReliability =
        delta ? RakNet::RELIABLE_ORDERED : RakNet::UNRELIABLE_SEQUENCED;
    if (!updates.empty())
    {
        BitStream stream;
        std::vector<char> newState;
        // An unchanged state sends nothing to players that already have one, and the base is then
        // left alone here.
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
            // The base moves on to what was just packed, matching what the receivers store after
            // reading it.
            if (delta)
                view.lastState = newState;
        }
    }
    if (!initials.empty())
    {
        BitStream stream;
        std::vector<char> newState;
        // The answer is ignored on purpose: an initial state goes out even if nothing changed,
        // because a receiver in delta mode refuses updates until it has had one.
        writeMessage(kStateInitial, stream, newState);
        for (const NetworkPlayerRecord* player : initials)
        {
            if (player->relayed)
                NetworkLog(view.component, "Sending initial state relay message through proxy, destination is %s",
                           player->address.ToString().c_str());
            else
                NetworkLog(view.component, "Sending generic initial state update, broadcast %s, view ID '%s'\n",
                           broadcast ? "on" : "off", view.viewID.ToString().c_str());
            // Initial states are sent reliably in the unreliable mode too, since a player normally
            // gets just one per view.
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
        // A client sends only the views it owns, to the server. The server sends every view that
        // has an ID, including those owned by clients, to all but the owner; this is how one
        // client's state reaches the others.
        if (m_PeerType == kClient)
        {
            if (IsMine(view->viewID))
                SendState(*view, m_ServerAddress, false);
        }
        else if (m_PeerType == kServer)
            SendState(*view, view->owner, true);
    }
}

// Reads one state message and applies it to the observed component. All tests on the sender, group
// and ownership come before the view is changed, so a refused message leaves its delta base
// intact.
void NetworkManager::ReceiveState(BitStream& stream, const SystemAddress& sender)
{
    uint8_t id = 0;
    uint64_t time = 0;
    bool timed = false;
    if (!stream.Read(id))
        return;
    // The timestamp is optional. When it is present, the real message ID follows the 64-bit time.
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
    // A sender that is not in the player list is turned away here together with a disabled group,
    // so the code below can rely on a player record.
    if (player == nullptr || (player->receiveGroups & (1u << (view->group & 31))) == 0)
    {
        NetworkInfo(view->component, "Received state update for view '%s' and ignored it because the channel %d is disabled.\n",
                    viewID.ToString().c_str(), static_cast<int>(view->group));
        return;
    }
    // A client takes state only from the server side and never for a view of its own, which would
    // overwrite the state it is in charge of. The server goes by view->owner, which AssignViewID
    // sets from the view ID.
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
        // An initial state was packed against an empty base, so the old one must be dropped before
        // the packer reads the message.
        view->initialStateReceived = true;
        view->lastState.clear();
    }
    else if (delta && !view->initialStateReceived)
    {
        NetworkError(view->component, "Received state update for view ID %s but no initial state has ever been sent. Ignoring message.\n",
                     viewID.ToString().c_str());
        return;
    }
    // Milliseconds become seconds, 2500 giving 2.5; -1.0 marks a message that carried no time.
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
    // In delta mode the state just read is the base for the next update. In the other modes no
    // base is kept.
    view->lastState = delta ? newState : std::vector<char>();
}
