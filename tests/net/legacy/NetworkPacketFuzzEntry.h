#pragma once
#include <cstddef>
#include <cstdint>

class NetworkManager;

// One fuzz input: byte 0 picks the manager (bit 0: the server or its
// connected client) and the sender (bits 1-2: the connected peer, the
// facilitator, the proxy or a stranger); the rest is a packet dispatched as
// the packet loop does. Answers 0.
int NetworkPacketFuzzRun(NetworkManager& server, NetworkManager& client, const uint8_t* data, size_t size);
// The fuzzer's own process: the engine set up, a server and a client
// connected on loopback, then the run above.
int NetworkPacketFuzzOne(const uint8_t* data, size_t size);
