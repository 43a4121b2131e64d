// Network instantiation and destruction: writing and reading an instantiate
// call, cloning the prefab with its views' IDs, and the internal calls that
// instantiate and destroy across the network.
#include "net/legacy/NetworkManager.h"
#include "net/legacy/NetworkViewsInternal.h"
#include "net/legacy/StatePacker.h"
#include "scene/CloneObject.h"
#include "scene/GameObject.h"
#include "scene/Transform.h"
#include "scripting/ScriptingObjectServices.h"
#include <utility>
#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;
using namespace netviews;

namespace
{
// An instantiate call as read from its data.
struct InstantiateCall
{
    int32_t group = 0;
    NetworkAssetGUID asset;
    // 255 stands for the prefab's game object itself; a lower value is the index of the component
    // to clone.
    uint8_t componentIndex = 255;
    Vector3f position{0, 0, 0};
    Quaternionf rotation{0, 0, 0, 1};
    // In the order in which CollectViews visits the clone's views; the pairing is by position
    // alone.
    std::vector<NetworkViewID> ids;
};

// Reads the fields in the order WriteInstantiateCall writes them, so a change to one needs the
// same change in the other. On false the call may be partly filled.
bool ReadInstantiateCall(BitStream& data, InstantiateCall& call)
{
    StatePacker packer(data, true);
    packer.Serialize(call.group);
    for (uint32_t& word : call.asset.guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        // The packer reads a signed value; the cast restores the same 32 bits, so -1 becomes
        // 0xFFFFFFFF again.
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
    // Reserved only after the check above: a count of 100 with 800 unread bits is refused, as it
    // would need at least 1600.
    call.ids.resize(static_cast<size_t>(count));
    for (NetworkViewID& id : call.ids)
        packer.Serialize(id);
    // Tested again because an ID may take more than the minimum, so the data can still run out
    // inside the list.
    return packer.IsOk();
}

// Walks depth first: an object's own views in component order, then each child's subtree in turn.
// This order decides which view gets which ID, so changing it would pair IDs with different views.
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

// Instantiate and destroy.

void NetworkManager::WriteInstantiateCall(BitStream& data, int32_t group, const NetworkAssetGUID& asset,
                                          uint8_t componentIndex, const Vector3f& position, const Quaternionf& rotation,
                                          const std::vector<NetworkViewID>& ids)
{
    // The group stays first, because RPCNetworkInstantiate reads it alone to decide whether the
    // call is wanted.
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
    // The count precedes the IDs so that the reader can check it against the remaining data before
    // making room.
    data.Write<int32_t>(static_cast<int32_t>(ids.size()));
    for (const NetworkViewID& id : ids)
        id.Write(data);
}

// Expects the stream at the start of the call. Returns null, after reporting the reason, for
// malformed data, an unknown asset, a missing prefab or a bad component index; a failed clone
// returns null without a message.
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
    // The table holds a reference that may no longer lead to an object, so finding the asset isn't
    // enough.
    Quarn::GameObject* prefab = found->second.Dereference();
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    if (call.componentIndex != 255)
    {
        // With 3 components the indices 0 to 2 pass and 3 is refused.
        if (call.componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(call.componentIndex);
    }
    // Carries the record of the cloned objects from the cloning step to FinishClonedObjects, so
    // both must get the same table.
    TempRemapTable remap{LabelledAllocator<std::pair<int, int>>(kMemTempAlloc)};
    Object* clone = InstantiateObjectAt(*source, call.position, call.rotation, remap);
    if (clone == nullptr)
        return nullptr;
    // The clone is of the same kind as its source, either a game object or a component; for a
    // component the root is the object that holds it.
    Quarn::GameObject* root = clone->IsDerivedFromClassID(Quarn::GameObject::kClassID)
                                  ? static_cast<Quarn::GameObject*>(clone)
                                  : static_cast<Quarn::Component*>(clone)->GetGameObjectPtr();
    Transform* transform = root != nullptr ? root->GetTransformPtr() : nullptr;
    if (transform != nullptr)
    {
        // A cloned component may sit below the top of the hierarchy, so the search for views
        // starts at the topmost parent to include them all.
        Transform* top = transform;
        while (top->GetParent() != nullptr)
            top = top->GetParent();
        std::vector<NetworkView*> views;
        CollectViews(*top, views);
        size_t next = 0;
        for (NetworkView* view : views)
        {
            // Views beyond the supplied IDs are left as they are: with 3 views and 2 IDs the third
            // is neither added nor assigned here.
            if (next == call.ids.size())
                break;
            AddNetworkView(*view);
            AssignViewID(*view, call.ids[next++]);
        }
        // A mismatch is reported, but the clone is kept and the call carries on.
        if (views.size() != call.ids.size())
            NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    }
    // Comes after the assignment, so the views already have their network IDs when the clones are
    // finished, and before the callback, which then meets finished objects.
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
    // Rounds the bits up to whole bytes: 9 bits take 2 bytes.
    BitStream data(parameters->input, (parameters->numberOfBitsOfData + 7) / 8);
    int32_t group = 0;
    if (!data.Read(group))
        return;
    const NetworkPlayerRecord* player = manager->FindPlayer(parameters->sender);
    // The mask has one bit for each of 32 groups, and the group is reduced to its low five bits to
    // keep the shift in range: group 33 tests bit 1. A sender without a player record is ignored
    // in the same way.
    if (player == nullptr || (player->receiveGroups & (1u << (static_cast<uint32_t>(group) & 31))) == 0)
    {
        manager->NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    // A client may instantiate only with view IDs of its own batches.
    if (manager->m_PeerType == kServer)
    {
        // Reading the group moved the pointer. The whole call is parsed here just for the
        // ownership check; Instantiate parses it again, so nothing is created before each ID has
        // passed.
        data.ResetReadPointer();
        InstantiateCall call;
        const bool read = ReadInstantiateCall(data, call);
        // Runs before the result of the read is looked at, so a broken call that holds a foreign
        // ID is reported as an ownership error.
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
    // Instantiate consumed the data, so the stream is rewound before it is passed on. The relay
    // doesn't depend on whether the local instantiation succeeded.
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
        // A negative ID means that the sender is not a known player. It is refused outright, so it
        // can't match an owner lookup that also yields a negative number.
        if (senderID < 0 || manager->FindOwner(id) != senderID)
        {
            manager->NetworkError(nullptr, "Network.Destroy from %s for view ID %s, which it does not own, was ignored.",
                                  parameters->sender.ToString().c_str(), id.ToString().c_str());
            return;
        }
    }
    // Remains 0 when the view isn't found here, and the server then forwards the call under group
    // 0.
    uint32_t group = 0;
    if (NetworkView* view = manager->FindView(id))
    {
        // Read before the object is destroyed, since the view belongs to that object and shouldn't
        // be used afterwards.
        group = view->group;
        if (view->gameObject != nullptr)
            DestroyObjectFromScripting(view->gameObject->GetInstanceID(), 0.0f);
    }
    else
        manager->NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.",
                              id.ToString().c_str());
    // The server forwards the call even when it couldn't find the view itself, so the others still
    // get the request.
    if (manager->m_PeerType == kServer)
    {
        // Reading the ID moved the pointer; the forwarded call has to start with the ID again.
        data.ResetReadPointer();
        manager->SendRPCToAll(kRPCNetworkDestroy, data, parameters->sender, nullptr, group);
    }
}
