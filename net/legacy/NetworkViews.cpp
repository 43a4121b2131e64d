// The network manager's network views: registering the manager's internal
// calls with its peer, the view accessor, adding and removing views, their
// state synchronization, finding a view and a view's scope. The state
// messages, the call buffer, view ID batches and instantiation have files of
// their own.
#include "core/log/LogOutput.h"
#include "core/utility/StringUtility.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/NetworkViewsInternal.h"
#include <algorithm>
#include <cstdarg>
#include <map>
#include <mutex>
#include <string>
#include <vector>

using RakNet::BitStream;
using RakNet::SystemAddress;
using namespace netviews;

namespace netviews
{
// The text is built before logging, and the log entry carries the context's instance ID, or 0 when
// the context is null.
void ViewReportAlways(const Object* context, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    LogOutput(text.c_str(), 0, "", 0, LogModeError, context != nullptr ? context->GetInstanceID() : 0, 0);
}

void ViewLogAlways(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = FormatStringV(format, args);
    va_end(args);
    LogOutput(text.c_str(), 0, "", 0, LogModeLog, 0, 0);
}

namespace
{
// The manager of a peer, for the calls the peer runs.
std::mutex g_PeersMutex;
// The function-local static is built on first use, whatever order the statics of other files start
// in. Callers hold g_PeersMutex, since the map has no lock of its own.
std::map<const RakNet::RakPeerInterface*, NetworkManager*>& Peers()
{
    static std::map<const RakNet::RakPeerInterface*, NetworkManager*> peers;
    return peers;
}
} // namespace

NetworkManager* ManagerOf(const RakNet::RakPeerInterface* peer)
{
    std::lock_guard<std::mutex> lock(g_PeersMutex);
    // A lookup with find, not operator[], so that asking about an unknown peer leaves no null
    // entry behind.
    auto found = Peers().find(peer);
    return found == Peers().end() ? nullptr : found->second;
}
} // namespace netviews

namespace
{
// std::remove moves the kept pointers forward in their old order, and erase cuts off the tail. A
// view that is not in the list changes nothing.
void EraseRegisteredView(std::vector<NetworkView*>& views, NetworkView* view)
{
    views.erase(std::remove(views.begin(), views.end(), view), views.end());
}
} // namespace

NetworkViewAccessor g_NetworkViewAccessor = nullptr;

void SetNetworkViewAccessor(NetworkViewAccessor accessor)
{
    g_NetworkViewAccessor = accessor;
}

// The accessor is called only for objects of the network view class; for another class, or while
// no accessor is set, the result is null.
NetworkView* GetNetworkViewOf(Object& component)
{
    return g_NetworkViewAccessor != nullptr && component.GetClassID() == kNetworkViewClassID
               ? g_NetworkViewAccessor(component)
               : nullptr;
}

void NetworkManager::RegisterInternalCalls()
{
    {
        std::lock_guard<std::mutex> lock(g_PeersMutex);
        // The manager is entered before the calls are registered, so that ManagerOf can already
        // find it when the first one runs. The block ends the lock before the peer is called.
        Peers()[m_Peer] = this;
    }
    m_Peer->RegisterAsRemoteProcedureCall(kRPCRequestViewIDBatch, &NetworkManager::RPCRequestViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCReceiveViewIDBatch, &NetworkManager::RPCReceiveViewIDBatch);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkInstantiate, &NetworkManager::RPCNetworkInstantiate);
    m_Peer->RegisterAsRemoteProcedureCall(kRPCNetworkDestroy, &NetworkManager::RPCNetworkDestroy);
}

void NetworkManager::UnregisterInternalCalls()
{
    // The peer pointer is the key of the entry, so this has to run while m_Peer is still the
    // pointer that was registered. Afterwards ManagerOf returns null for it.
    if (m_Peer == nullptr)
        return;
    std::lock_guard<std::mutex> lock(g_PeersMutex);
    Peers().erase(m_Peer);
}

// Views.

void NetworkManager::AddNetworkView(NetworkView& view)
{
    // Adding a registered view again does nothing, so a view has one entry at most.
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
    // The mode decides which list AddNetworkView picks, so a registered view is taken out and
    // added again once the mode is set, which also moves it to the end. An unregistered view only
    // gets the new mode.
    const bool registered = std::find(m_AllViews.begin(), m_AllViews.end(), &view) != m_AllViews.end();
    if (registered)
        RemoveNetworkView(view);
    view.stateSynchronization = mode;
    if (registered)
        AddNetworkView(view);
}

NetworkView* NetworkManager::FindView(const NetworkViewID& id) const
{
    // Both lists are searched because a view is added to just one of them. If a synced and an
    // unsynced view share an ID, the synced one is returned.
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

void NetworkManager::SetScope(NetworkView& view, int initIndex, bool inScope)
{
    const bool grew = view.SetScope(initIndex, inScope);
    NetworkInfo(view.component, grew ? "New scope index %d is now %s scope for %s" : "Scope index %d is now %s scope for %s",
                initIndex, inScope ? "in" : "out of", view.viewID.ToString().c_str());
}

int NetworkManager::GetPlayerIDOf(const SystemAddress& address) const
{
    // A negative index means that no player has this address, and the caller gets -1 as the player
    // ID.
    const int index = FindPlayerIndex(address);
    return index >= 0 ? m_Players[static_cast<size_t>(index)].playerID : -1;
}
