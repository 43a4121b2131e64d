#pragma once
// The data of a network view that the network manager works with. The view
// component that owns it registers it with the manager; the manager sends
// the observed component's state from the owner to the other systems.
#include "net/legacy/NetworkViewID.h"
#include "platform/raknet/RakNetTypes.h"
#include "scene/PPtr.h"
#include <cstdint>
#include <vector>

class Object;
namespace Quarn
{
class GameObject;
}

struct NetworkView;

// The view component's class ID, and the view data of such a component, as
// the view's own code gives it (null until it is set).
const int kNetworkViewClassID = 148;
typedef NetworkView* (*NetworkViewAccessor)(Object& component);
void SetNetworkViewAccessor(NetworkViewAccessor accessor);
NetworkView* GetNetworkViewOf(Object& component);

struct NetworkView
{
    enum StateSynchronization : int32_t
    {
        kSyncOff = 0,
        kSyncReliableDeltaCompressed = 1,
        kSyncUnreliable = 2,
    };

    NetworkViewID viewID;
    PPtr<Object> observed;
    // This peer's own address for views it owns; on a server the owning
    // player's address for the others; zero on a client otherwise.
    RakNet::SystemAddress owner;
    uint32_t group = 0;
    int32_t stateSynchronization = kSyncOff;
    // The state last sent or received: the delta base in mode 1.
    std::vector<char> lastState;
    // By player init index.
    std::vector<bool> initialStateSent;
    std::vector<bool> scope;
    bool initialStateReceived = false;
    // The game object of the view component (destroyed by a network destroy).
    Quarn::GameObject* gameObject = nullptr;
    // The view component, the context of its messages.
    const Object* component = nullptr;

    // An index beyond the bit set is added in scope.
    bool IsInScope(int initIndex)
    {
        if (initIndex < 0)
            return false;
        if (static_cast<size_t>(initIndex) >= scope.size())
            scope.resize(static_cast<size_t>(initIndex) + 1, true);
        return scope[static_cast<size_t>(initIndex)];
    }
    // Answers whether the bit set had to grow.
    bool SetScope(int initIndex, bool inScope)
    {
        if (initIndex < 0)
            return false;
        const bool grew = static_cast<size_t>(initIndex) >= scope.size();
        if (grew)
            scope.resize(static_cast<size_t>(initIndex) + 1, true);
        scope[static_cast<size_t>(initIndex)] = inScope;
        return grew;
    }
    // Answers whether the bit already existed.
    bool SetInitialStateSent(int initIndex, bool sent)
    {
        if (initIndex < 0)
            return false;
        const bool existed = static_cast<size_t>(initIndex) < initialStateSent.size();
        if (!existed)
            initialStateSent.resize(static_cast<size_t>(initIndex) + 1, false);
        initialStateSent[static_cast<size_t>(initIndex)] = sent;
        return existed;
    }
    bool WasInitialStateSent(int initIndex) const
    {
        return initIndex >= 0 && static_cast<size_t>(initIndex) < initialStateSent.size() &&
               initialStateSent[static_cast<size_t>(initIndex)];
    }
};
