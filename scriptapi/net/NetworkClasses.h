#pragma once
// The scripting API's networking records: QuarnEngine.NetworkPlayer (a player
// ID), QuarnEngine.NetworkViewID (level prefix, ID and kind, as the engine's
// view IDs hold them), QuarnEngine.NetworkMessageInfo (timestamp, sender and
// view of a message) and QuarnEngine.BitStream, which a script's
// OnSerializeNetworkView packs its state through. A bit stream holds the
// engine's state packer only while that call runs; afterwards every
// operation raises NullReferenceException.
#include "platform/runtime/Mrt.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/math/Quaternion.h"
#include "scriptapi/math/Vector3.h"
#include <cstddef>
#include <cstdint>

class StatePacker;

namespace QuarnEngine
{
struct NetworkPlayer
{
    int32_t index;

    int32_t get_index() const { return index; }
};
static_assert(sizeof(NetworkPlayer) == 4);

// The engine's view ID field for field: arrays of view IDs travel as these
// 12 bytes.
struct NetworkViewID
{
    int32_t a; // level prefix
    int32_t b; // ID
    int32_t c; // kind: 1 scene ID, 0 allocated ID

    bool get_isMine() const;
    mrt::String* ToString() const;
};
static_assert(sizeof(NetworkViewID) == 12);

struct NetworkMessageInfo
{
    double m_TimeStamp;
    NetworkPlayer m_Sender;
    NetworkViewID m_ViewID;

    double get_timestamp() const { return m_TimeStamp; }
    NetworkPlayer get_sender() const { return m_Sender; }
    NetworkViewID get_networkView() const { return m_ViewID; }
};
static_assert(sizeof(NetworkMessageInfo) == 24);
static_assert(offsetof(NetworkMessageInfo, m_Sender) == 8);
static_assert(offsetof(NetworkMessageInfo, m_ViewID) == 12);

struct BitStream : mrt::Object
{
    void* m_Ptr; // +16 the engine's state packer while the serialise call runs

    bool get_isReading();
    bool get_isWriting();
    void SerializeBool(bool& value);
    void SerializeInt(int32_t& value);
    void SerializeFloat(float& value);
    void SerializeFloatDelta(float& value, float maxDelta);
    void SerializeVector3(Vector3& value);
    void SerializeVector3Delta(Vector3& value, float maxDelta);
    void SerializeQuaternion(Quaternion& value);
    void SerializeQuaternionDelta(Quaternion& value, float maxDelta);
    void SerializePlayer(NetworkPlayer& value);
    void SerializeViewID(NetworkViewID& value);
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(BitStream, m_Ptr) == 16, "the packer's address is the first instance field");
#pragma GCC diagnostic pop
} // namespace QuarnEngine

#define QUARN_NETWORK_INTERNAL_CALLS(X)                                                                                \
    X(BitStream_get_isReading, "QuarnEngine.BitStream::get_isReading()")                                               \
    X(BitStream_get_isWriting, "QuarnEngine.BitStream::get_isWriting()")                                               \
    X(BitStream_Serializeb, "QuarnEngine.BitStream::Serializeb(System.Int32&)")                                        \
    X(BitStream_Serializei, "QuarnEngine.BitStream::Serializei(System.Int32&)")                                        \
    X(BitStream_Serializef, "QuarnEngine.BitStream::Serializef(System.Single&,System.Single)")                         \
    X(BitStream_SerializeV,                                                                                            \
      "QuarnEngine.BitStream::INTERNAL_CALL_SerializeV(QuarnEngine.BitStream,QuarnEngine.Vector3&,System.Single)")     \
    X(BitStream_SerializeQ,                                                                                            \
      "QuarnEngine.BitStream::INTERNAL_CALL_SerializeQ(QuarnEngine.BitStream,QuarnEngine.Quaternion&,System.Single)")  \
    X(BitStream_SerializeN,                                                                                            \
      "QuarnEngine.BitStream::INTERNAL_CALL_SerializeN(QuarnEngine.BitStream,QuarnEngine.NetworkViewID&)")             \
    X(NetworkViewID_isMine, "QuarnEngine.NetworkViewID::INTERNAL_CALL_Internal_IsMine(QuarnEngine.NetworkViewID&)")

namespace icall
{
int32_t BitStream_get_isReading(QuarnEngine::BitStream* self);
int32_t BitStream_get_isWriting(QuarnEngine::BitStream* self);
void BitStream_Serializeb(QuarnEngine::BitStream* self, int32_t* value);
void BitStream_Serializei(QuarnEngine::BitStream* self, int32_t* value);
void BitStream_Serializef(QuarnEngine::BitStream* self, float* value, float maxDelta);
void BitStream_SerializeV(QuarnEngine::BitStream* self, QuarnEngine::Vector3* value, float maxDelta);
void BitStream_SerializeQ(QuarnEngine::BitStream* self, QuarnEngine::Quaternion* value, float maxDelta);
void BitStream_SerializeN(QuarnEngine::BitStream* self, QuarnEngine::NetworkViewID* value);
int32_t NetworkViewID_isMine(const QuarnEngine::NetworkViewID* value);
} // namespace icall

QUARN_NETWORK_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// A new managed bit stream over the packer; detach it when the call is over.
QuarnEngine::BitStream* NewManagedBitStream(StatePacker& packer);
void DetachManagedBitStream(QuarnEngine::BitStream* stream);

void RegisterNetworkInternalCalls();
