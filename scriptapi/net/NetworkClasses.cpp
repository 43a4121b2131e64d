/*
 * Carries a script's network serialization calls to the engine's StatePacker and registers the
 * managed networking types. A managed BitStream method goes through its internal call to an icall
 * function, which fetches the packer from m_Ptr, converts the value to the engine's type, lets the
 * packer work on it and copies the result back. The same path serves reading and writing, so
 * values travel by reference. NewManagedBitStream must attach a packer before a script uses the
 * stream, and DetachManagedBitStream ends that access.
 */
#include "scriptapi/net/NetworkClasses.h"
#include "net/legacy/NetworkManager.h"
#include "net/legacy/StatePacker.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scripting/ScriptingExceptions.h"

namespace QE = QuarnEngine;

namespace
{
// The packer of a bit stream whose serialise call is still running.
StatePacker& PackerOrRaise(QE::BitStream* self)
{
    // Covers both a null stream and one already detached, for instance when a script has kept it
    // in a field after its callback returned.
    if (self == nullptr || self->m_Ptr == nullptr)
        RaiseNullReferenceException("The BitStream is only valid during OnSerializeNetworkView");
    // m_Ptr is untyped, so this cast relies on NewManagedBitStream having stored a StatePacker
    // there.
    return *static_cast<StatePacker*>(self->m_Ptr);
}

::NetworkViewID ViewIDToEngine(const QE::NetworkViewID& value)
{
    // The casts keep the bit pattern: -1 becomes 4294967295 and ViewIDToManaged turns it back into
    // -1. The order a, b, c has to follow the engine's level prefix, ID and kind.
    return ::NetworkViewID{static_cast<uint32_t>(value.a), static_cast<uint32_t>(value.b), static_cast<uint32_t>(value.c)};
}

QE::NetworkViewID ViewIDToManaged(const ::NetworkViewID& value)
{
    return QE::NetworkViewID{static_cast<int32_t>(value.levelPrefix), static_cast<int32_t>(value.id),
                             static_cast<int32_t>(value.kind)};
}

// The default tolerance of the script-facing float, vector and rotation forms.
const float kDefaultMaxDelta = 0.00001f;
} // namespace

namespace icall
{
int32_t BitStream_get_isReading(QE::BitStream* self) { return ScriptingBool(PackerOrRaise(self).IsReading()); }
int32_t BitStream_get_isWriting(QE::BitStream* self) { return ScriptingBool(PackerOrRaise(self).IsWriting()); }

void BitStream_Serializeb(QE::BitStream* self, int32_t* value)
{
    StatePacker& packer = PackerOrRaise(self);
    // The packer takes a bool by reference, so the integer is narrowed first and written back as
    // exactly 0 or 1. A 5 that the packer leaves alone comes back as 1.
    bool flag = *value != 0;
    packer.Serialize(flag);
    *value = flag ? 1 : 0;
}

void BitStream_Serializei(QE::BitStream* self, int32_t* value) { PackerOrRaise(self).Serialize(*value); }

void BitStream_Serializef(QE::BitStream* self, float* value, float maxDelta)
{
    PackerOrRaise(self).Serialize(*value, maxDelta);
}

void BitStream_SerializeV(QE::BitStream* self, QE::Vector3* value, float maxDelta)
{
    StatePacker& packer = PackerOrRaise(self);
    // The packer works on an engine-typed copy. The copy back runs in both directions, because it
    // is what delivers a received value to the script.
    Vector3f engine(value->x, value->y, value->z);
    packer.Serialize(engine, maxDelta);
    *value = QE::Vector3(engine.x, engine.y, engine.z);
}

void BitStream_SerializeQ(QE::BitStream* self, QE::Quaternion* value, float maxDelta)
{
    StatePacker& packer = PackerOrRaise(self);
    Quaternionf engine(value->x, value->y, value->z, value->w);
    packer.Serialize(engine, maxDelta);
    value->x = engine.x;
    value->y = engine.y;
    value->z = engine.z;
    value->w = engine.w;
}

void BitStream_SerializeN(QE::BitStream* self, QE::NetworkViewID* value)
{
    StatePacker& packer = PackerOrRaise(self);
    ::NetworkViewID engine = ViewIDToEngine(*value);
    packer.Serialize(engine);
    *value = ViewIDToManaged(engine);
}

int32_t NetworkViewID_isMine(const QE::NetworkViewID* value)
{
    // Without a network manager no view counts as owned, and the answer is false.
    NetworkManager* manager = GetNetworkManagerPtr();
    return ScriptingBool(manager != nullptr && manager->IsMine(ViewIDToEngine(*value)));
}
} // namespace icall

namespace QuarnEngine
{
bool NetworkViewID::get_isMine() const { return QUARN_ICALL(NetworkViewID_isMine)(this) != 0; }

// The temporary std::string lives until the end of the full expression, so the pointer from
// c_str() stays valid throughout the StringNew call.
mrt::String* NetworkViewID::ToString() const { return mrt::StringNew(ViewIDToEngine(*this).ToString().c_str()); }

bool BitStream::get_isReading() { return QUARN_ICALL(BitStream_get_isReading)(this) != 0; }
bool BitStream::get_isWriting() { return QUARN_ICALL(BitStream_get_isWriting)(this) != 0; }

void BitStream::SerializeBool(bool& value)
{
    // The native reads and writes a full 32-bit integer, so it gets a local one; handing it the
    // address of the bool would overrun that storage.
    int32_t flag = value ? 1 : 0;
    QUARN_ICALL(BitStream_Serializeb)(this, &flag);
    value = flag != 0;
}

void BitStream::SerializeInt(int32_t& value) { QUARN_ICALL(BitStream_Serializei)(this, &value); }
// The short forms differ from the Delta forms just in supplying the default tolerance.
void BitStream::SerializeFloat(float& value) { SerializeFloatDelta(value, kDefaultMaxDelta); }
void BitStream::SerializeFloatDelta(float& value, float maxDelta) { QUARN_ICALL(BitStream_Serializef)(this, &value, maxDelta); }
void BitStream::SerializeVector3(Vector3& value) { SerializeVector3Delta(value, kDefaultMaxDelta); }
void BitStream::SerializeVector3Delta(Vector3& value, float maxDelta)
{
    QUARN_ICALL(BitStream_SerializeV)(this, &value, maxDelta);
}
void BitStream::SerializeQuaternion(Quaternion& value) { SerializeQuaternionDelta(value, kDefaultMaxDelta); }
void BitStream::SerializeQuaternionDelta(Quaternion& value, float maxDelta)
{
    QUARN_ICALL(BitStream_SerializeQ)(this, &value, maxDelta);
}
// A player travels as its plain index through the integer native, so on the stream it is the same
// as a call to SerializeInt.
void BitStream::SerializePlayer(NetworkPlayer& value) { QUARN_ICALL(BitStream_Serializei)(this, &value.index); }
void BitStream::SerializeViewID(NetworkViewID& value) { QUARN_ICALL(BitStream_SerializeN)(this, &value); }

using mrt::kFieldPrivate;

MRT_VALUETYPE(NetworkPlayer, kQuarnEngineImage, "QuarnEngine", "NetworkPlayer")
{
    c.Field("index", &NetworkPlayer::index, kFieldPrivate);
    c.Method<&NetworkPlayer::get_index>("get_index", kManagedSpecial);
}

MRT_VALUETYPE(NetworkViewID, kQuarnEngineImage, "QuarnEngine", "NetworkViewID")
{
    c.Field("a", &NetworkViewID::a, kFieldPrivate);
    c.Field("b", &NetworkViewID::b, kFieldPrivate);
    c.Field("c", &NetworkViewID::c, kFieldPrivate);
    c.Method<&NetworkViewID::get_isMine>("get_isMine", kManagedSpecial);
    c.Method<static_cast<mrt::String* (NetworkViewID::*)() const>(&NetworkViewID::ToString)>("ToString", kManagedOverride);
}

MRT_VALUETYPE(NetworkMessageInfo, kQuarnEngineImage, "QuarnEngine", "NetworkMessageInfo")
{
    c.Field("m_TimeStamp", &NetworkMessageInfo::m_TimeStamp, kFieldPrivate);
    c.Field("m_Sender", &NetworkMessageInfo::m_Sender, kFieldPrivate);
    c.Field("m_ViewID", &NetworkMessageInfo::m_ViewID, kFieldPrivate);
    c.Method<&NetworkMessageInfo::get_timestamp>("get_timestamp", kManagedSpecial);
    c.Method<&NetworkMessageInfo::get_sender>("get_sender", kManagedSpecial);
    c.Method<&NetworkMessageInfo::get_networkView>("get_networkView", kManagedSpecial);
}

MRT_CLASS(BitStream, mrt::Object, kQuarnEngineImage, "QuarnEngine", "BitStream")
{
    c.Field("m_Ptr", &BitStream::m_Ptr, kFieldPrivate);
    c.Method<&BitStream::get_isReading>("get_isReading", kManagedSpecial);
    c.Method<&BitStream::get_isWriting>("get_isWriting", kManagedSpecial);
    // The ten C++ methods share one managed name and are told apart by their parameter types. In
    // C++ they have distinct names, so no casts are needed to pick one.
    c.Method<&BitStream::SerializeBool>("Serialize");
    c.Method<&BitStream::SerializeInt>("Serialize");
    c.Method<&BitStream::SerializeFloat>("Serialize");
    c.Method<&BitStream::SerializeFloatDelta>("Serialize");
    c.Method<&BitStream::SerializeVector3>("Serialize");
    c.Method<&BitStream::SerializeVector3Delta>("Serialize");
    c.Method<&BitStream::SerializeQuaternion>("Serialize");
    c.Method<&BitStream::SerializeQuaternionDelta>("Serialize");
    c.Method<&BitStream::SerializePlayer>("Serialize");
    c.Method<&BitStream::SerializeViewID>("Serialize");
}
} // namespace QuarnEngine

QE::BitStream* NewManagedBitStream(StatePacker& packer)
{
    // The stream borrows the packer and does not own it, so the packer has to outlive the stream's
    // use until it is detached. A failed allocation is returned as null.
    auto* stream = static_cast<QE::BitStream*>(mrt::ObjectNew(mrt::GetClass<QE::BitStream>()));
    if (stream != nullptr)
        stream->m_Ptr = &packer;
    return stream;
}

void DetachManagedBitStream(QE::BitStream* stream)
{
    // Clearing the pointer makes PackerOrRaise reject later calls instead of reaching a packer
    // that may be gone. Null is accepted because NewManagedBitStream can return it.
    if (stream != nullptr)
        stream->m_Ptr = nullptr;
}

// The list macro in the header applies the registration to its entries, so a new native has to be
// added there to be registered.
void RegisterNetworkInternalCalls() { QUARN_NETWORK_INTERNAL_CALLS(QUARN_ICALL_REGISTER) }
