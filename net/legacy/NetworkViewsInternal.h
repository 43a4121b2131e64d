#pragma once
// What the network manager's view files share (NetworkViews.cpp,
// NetworkViewState.cpp, NetworkRPCBuffer.cpp, NetworkViewIDBatches.cpp,
// NetworkInstantiate.cpp): the names of the internal calls, the manager of a
// peer for the calls the peer runs, and the view messages' log lines.
#include "net/legacy/NetworkManager.h"

namespace netviews
{
// Messages that always show, whatever the manager's log level.
void ViewReportAlways(const Object* context, const char* format, ...) __attribute__((format(printf, 2, 3)));
void ViewLogAlways(const char* format, ...) __attribute__((format(printf, 1, 2)));

const char* const kRPCNetworkInstantiate = "__RPCNetworkInstantiate";
const char* const kRPCReceiveViewIDBatch = "__RPCReceiveViewIDBatch";
const char* const kRPCRequestViewIDBatch = "__RPCRequestViewIDBatch";
const char* const kRPCNetworkDestroy = "__RPCNetworkDestroy";

// The manager of a peer, for the calls the peer runs; null when it has none.
NetworkManager* ManagerOf(const RakNet::RakPeerInterface* peer);
} // namespace netviews
