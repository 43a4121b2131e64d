#pragma once
// The kit's UDP peer. Start opens one non-blocking IPv4 socket and a
// network thread that services it at least every 30 ms: handshakes,
// acknowledgements, retransmission, keep-alives and time-outs; delivered
// messages and the kit's notifications wait in a queue for Receive.
//
// Transport (ours): every datagram starts with a kind byte. Handshake
// requests and replies carry the 64-bit GUIDs, the client's nonce and, in
// the accepting reply, the connection's random token; every data datagram
// carries that token, and one without a live connection's token is dropped.
// Messages travel as frames: reliable ordered, reliable or unreliable
// sequenced on one of 32 channels, split into parts of at most 1,200 bytes
// and reassembled (within a bounded number of bytes per connection; each
// side names in its handshake the largest message it reassembles, and a
// larger one is refused at send). Reliable datagrams go out through a send
// window, so a burst is paced by the acknowledgements, and a frame the
// receiver cannot take is never acknowledged. Acknowledgements and the
// close also tell how far each ordered channel was handed to the user (the
// close also which reliable numbers were taken), so that a connection's
// end counts just the messages the other side did not hand out.
// Datagrams of other kinds go to the attached plug-ins and the raw
// intercept, else they are dropped.
#include "platform/raknet/BitStream.h"
#include "platform/raknet/RakNetTypes.h"
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace RakNet
{
class RakPeerInterface;

// What a plug-in answers for a received packet.
enum PluginReceiveResult
{
    RR_STOP_PROCESSING_AND_DEALLOCATE = 0,
    RR_CONTINUE_PROCESSING = 1,
};

// A plug-in: sees every packet before the peer's user, may consume raw
// datagrams (on the network thread) and is updated from Receive.
class PluginInterface2
{
public:
    virtual ~PluginInterface2() = default;
    virtual void OnAttach() {}
    virtual void OnDetach() {}
    virtual void Update() {}
    virtual PluginReceiveResult OnReceive(Packet*) { return RR_CONTINUE_PROCESSING; }
    // A datagram of no transport kind, on the network thread with the
    // peer's lock held; true takes it.
    virtual bool OnRawDatagram(const unsigned char*, size_t, const SystemAddress&) { return false; }
    RakPeerInterface* GetRakPeerInterface() const { return m_Peer; }
    void SetRakPeerInterface(RakPeerInterface* peer) { m_Peer = peer; }

private:
    RakPeerInterface* m_Peer = nullptr;
};

// What a registered remote procedure call's handler gets.
struct RPCParameters
{
    const unsigned char* input = nullptr;
    unsigned int numberOfBitsOfData = 0;
    SystemAddress sender;
    Time remoteTimestamp = 0;
    const char* functionName = "";
    RakPeerInterface* recipient = nullptr;
};
typedef void (*RPCFunction)(RPCParameters*);

// The limits of the transport: attempts and time-outs are parameters, so
// tests can run them short.
struct ConnectionParameters
{
    unsigned int timeoutMs = 10000;       // silence beyond it loses the connection
    unsigned int keepAliveMs = 500;       // a keep-alive when nothing was sent for this long
    unsigned int retransmitMs = 100;      // a reliable frame unacknowledged this long goes again
    unsigned int maximumRetransmits = 40; // beyond it the connection is lost
    size_t maximumReassemblyBytes = 4u << 20; // split messages in progress, per connection
};

class RakPeerInterface
{
public:
    static const unsigned int kMaximumPasswordLength = 255;
    static const unsigned int kMaximumPayload = 1200;
    static const unsigned int kChannelCount = 32;
    static const unsigned int kMaximumRpcString = 4096;
    // Reliable datagrams in flight per connection, counted from the oldest
    // unacknowledged one.
    static const unsigned int kSendWindow = 512;

    RakPeerInterface();
    ~RakPeerInterface();
    RakPeerInterface(const RakPeerInterface&) = delete;
    RakPeerInterface& operator=(const RakPeerInterface&) = delete;

    // Opens the socket on 127.0.0.1-or-any at port (0: any) and starts the
    // network thread. False when already active or the socket fails.
    bool Startup(unsigned int maximumPeers, int threadSleepMs, unsigned short port, const char* bindAddress = nullptr);
    // With blockMs > 0 what is queued or unacknowledged gets up to blockMs
    // to be delivered and every connection that got all of it is told (one
    // that did not loses the connection, and the report sink hears of it);
    // with 0 every connection ends at once, and the report sink hears of
    // each that had messages not delivered; then the thread and the socket
    // end, connections and queued packets are dropped.
    void Shutdown(unsigned int blockMs, unsigned char orderingChannel = 0, PacketPriority priority = LOW_PRIORITY);
    bool IsActive() const;

    // Starts a connection attempt; false for a bad host, a password too
    // long, an inactive peer or an attempt to that system already running.
    // To a system already connected, 16 is queued. To a system whose
    // connection is still closing, the attempt starts once the close is done.
    // Its request goes out only when a slot is free for the connection
    // (slots are kept for the attempts already asking, and incoming
    // connections do not take those): while a closing connection or another
    // attempt may give one up it waits, else it ends with 18 and nothing is
    // sent.
    bool Connect(const char* host, unsigned short port, const char* password, int passwordLength,
                 unsigned int attempts = 12, unsigned int intervalMs = 500);
    // Closes the connection to target (and drops an attempt to it). With
    // notification, every reliable message sent to it before is delivered
    // first, then the close goes; that takes at most the connection
    // time-out. When that runs out (or the connection is lost) with messages
    // not delivered, no close frames go: the other side gets 20, and the
    // report sink is told how many messages were not delivered. The other
    // side gets 19 only when everything it sent arrived too; else it gets
    // 20 and its report sink hears how many of its messages did not. Without
    // notification the connection ends at once, the report sink hears of
    // what was not delivered and the other side loses it by its time-out.
    // From the call on, the connection is closed for this peer's user: it is
    // not connected, not counted or listed and takes no sends; what it still
    // receives until the close is done is handed out; the closing side gets
    // no packet of its end.
    //
    // Whatever ends a connection with messages sent on it that the other
    // side did not hand to its user (a loss, a close of either side, a
    // shut-down), the report sink hears how many: those not acknowledged,
    // and on an ordered channel those the other side did not say it handed
    // out.
    void CloseConnection(const SystemAddress& target, bool sendNotification, unsigned char channel = 0,
                         PacketPriority priority = LOW_PRIORITY);
    bool IsConnected(const SystemAddress& address) const;
    // Connections not closing; one that is closing keeps its slot until it
    // ends.
    unsigned short NumberOfConnections() const;
    unsigned short GetMaximumNumberOfPeers() const;
    // Every connected system, in slot order.
    std::vector<SystemAddress> GetConnectionList() const;
    RakNetGUID GetGuidFromSystemAddress(const SystemAddress& address) const;
    SystemAddress GetSystemAddressFromGuid(const RakNetGUID& guid) const;

    // At most 255 bytes are kept.
    void SetIncomingPassword(const char* password, int length);
    std::string GetIncomingPassword() const;
    void DisableSecurity() {}
    void SetOccasionalPing(bool on) { m_OccasionalPing = on; }
    bool GetOccasionalPing() const { return m_OccasionalPing; }
    // 127.0.0.1 (or the bound address) at the socket's port; unassigned
    // while inactive.
    SystemAddress GetInternalID() const;
    const RakNetGUID& GetMyGUID() const { return m_Guid; }

    void AttachPlugin(PluginInterface2* plugin);
    void DetachPlugin(PluginInterface2* plugin);

    // Sends a message; false when inactive, empty, to no connected system or
    // longer than a target accepts (then GetLastSendError tells why and
    // nothing is sent). Broadcast sends to every connection except target.
    bool Send(const BitStream* stream, PacketPriority priority, PacketReliability reliability, char channel,
              const SystemAddress& target, bool broadcast);
    bool Send(const char* data, int length, PacketPriority priority, PacketReliability reliability, char channel,
              const SystemAddress& target, bool broadcast);

    std::string GetLastSendError() const;
    // The largest message this peer reassembles, named in its handshakes
    // (the whole split parts that its reassembly budget holds).
    size_t GetMaximumMessageLength() const;

    // The next packet, after the plug-ins; null when none. With runCalls,
    // remote procedure call packets are run here and not handed out.
    Packet* Receive(bool runCalls = true);
    void DeallocatePacket(Packet* packet);

    // Remote procedure calls by name.
    void RegisterAsRemoteProcedureCall(const char* name, RPCFunction function);
    void UnregisterAsRemoteProcedureCall(const char* name);
    // Sends the call (bits of data); a non-zero relayByte puts that byte
    // and relayTarget in front, for a relay that forwards it. With a
    // timestamp the receiver's handler gets it as the sender's time.
    bool RPC(const char* name, const char* data, unsigned int bitLength, PacketPriority priority,
             PacketReliability reliability, char channel, const SystemAddress& target, bool broadcast,
             const Time* timestamp, unsigned char relayByte = 0,
             const SystemAddress& relayTarget = UNASSIGNED_SYSTEM_ADDRESS);
    // Runs the call a packet carries (starting with 11); answers null or an
    // error text (valid until the next call).
    const char* HandleRPCPacket(const char* data, int length, const SystemAddress& sender);

    // An unconnected ping; the answer arrives as 28 followed by the time
    // the ping was sent.
    bool Ping(const char* host, unsigned short port, bool onlyReplyOnAcceptingConnections = false);
    // A datagram straight from the peer's socket (the plug-ins' and the
    // testers' paths), and an intercept for datagrams of no transport kind.
    bool SendRaw(const unsigned char* data, size_t length, const SystemAddress& target);
    void SetRawIntercept(std::function<bool(const unsigned char*, size_t, const SystemAddress&)> intercept);

    // Where the peer's lines for its user go (a connection that ended with
    // messages not delivered): called from Receive and Shutdown, on their
    // thread.
    void SetReportSink(std::function<void(const std::string&)> sink);

    void SetConnectionParameters(const ConnectionParameters& parameters);
    ConnectionParameters GetConnectionParameters() const;

    // Test seams: a hook that may drop outgoing datagrams (true drops), a
    // packet put into the receive queue as if it came from sender, the
    // datagram reader fed directly, and a connection's token (also while it
    // closes).
    void SetOutgoingDropHook(std::function<bool(const unsigned char*, size_t)> hook);
    void InjectPacket(const unsigned char* data, size_t length, const SystemAddress& sender,
                      RakNetGUID guid = UNASSIGNED_RAKNET_GUID);
    void ProcessDatagram(const unsigned char* data, size_t length, const SystemAddress& from);
    bool GetConnectionToken(const SystemAddress& address, uint32_t& token) const;
    size_t QueuedPacketCount() const;
    // The widest any connection's send window was since Startup: the
    // reliable numbers from the oldest unacknowledged one to the newest
    // sent, at most kSendWindow (then the window was full).
    unsigned int GetWidestSendWindow() const;

    // Runs a datagram into the reader as the network thread would; used by
    // the fuzz entry without a socket.
    struct Impl;

private:
    std::unique_ptr<Impl> m_Impl;
    RakNetGUID m_Guid;
    std::atomic<bool> m_OccasionalPing{false};
};

// The kit's factory pair.
struct RakPeer
{
    static RakPeerInterface* GetInstance() { return new RakPeerInterface(); }
    static void DestroyInstance(RakPeerInterface* peer) { delete peer; }
};
} // namespace RakNet
