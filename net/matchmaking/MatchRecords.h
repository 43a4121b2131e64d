#pragma once
// The records of the match-making client: what each request holds, how a
// JSON reply (already parsed by SimpleJson into dictionaries, JSON arrays
// and scalars) is read into a typed response, and each record's text form
// for log lines. A password is never shown, only whether one is set.
#include "platform/runtime/MrtCorlib.h"
#include "platform/runtime/MrtDictionary.h"
#include "scriptapi/json/SimpleJson.h"
#include "scripting/ScriptingRuntime.h"
#include <cstdint>
#include <string>

namespace QuarnEngine
{
inline constexpr const char* kMatchNamespace = "QuarnEngine.Networking.Match";
// A managed string of UTF-8 text.
inline mrt::String* MatchString(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

// The identifiers: 64-bit network, source and app IDs and the 16-bit node
// ID; each has one named member, Invalid.
enum class NetworkID : uint64_t
{
    Invalid = UINT64_MAX,
};
enum class SourceID : uint64_t
{
    Invalid = UINT64_MAX,
};
enum class AppID : uint64_t
{
    Invalid = UINT64_MAX,
};
enum class NodeID : uint16_t
{
    Invalid = 0,
};

// The default text of an identifier (request forms): the member name of a
// named value, else the unsigned decimal value.
std::string IdentifierText(uint64_t value, bool invalid);
template<class E>
std::string IdentifierText(E id)
{
    return IdentifierText(uint64_t(id), id == E::Invalid);
}
// The identifier format of the records' text forms: 0x and hexadecimal
// digits, two per byte of the identifier.
std::string IdentifierHex(uint64_t value, int bytes);

using MatchAttributes = mrt::corlib::Dictionary<mrt::String*, int64_t>;

// --- Requests --------------------------------------------------------------

struct MatchRequest : mrt::Object
{
    int32_t version;
    SourceID sourceId;
    AppID appId;
    int32_t domain;

    void Constructor() { version = 2; }
    mrt::String* ToString();
};

struct MatchCreateRequest : MatchRequest
{
    mrt::String* name;
    uint32_t size;
    bool listFlag;
    mrt::String* password;
    MatchAttributes* attributes;

    mrt::String* ToString();
};

struct MatchJoinRequest : MatchRequest
{
    NetworkID networkId;
    mrt::String* password;

    mrt::String* ToString();
};

struct MatchDestroyRequest : MatchRequest
{
    NetworkID networkId;

    mrt::String* ToString();
};

struct MatchDropConnectionRequest : MatchRequest
{
    NetworkID networkId;
    NodeID nodeId;

    mrt::String* ToString();
};

struct MatchListRequest : MatchRequest
{
    int32_t listArg2;
    int32_t listArg1;
    mrt::String* nameFilter;
    bool listFlag;
    MatchAttributes* equalityFilter;
    MatchAttributes* rangeFilter;

    mrt::String* ToString();
};

// --- Responses -------------------------------------------------------------

// The reading operations of every response's parse. Each raises
// FormatException "<key> is missing" when the key is absent; numbers
// convert as the class library converts objects (null gives 0, a value out
// of range raises OverflowException, a value of another kind
// InvalidCastException).
struct MatchReader
{
    static mrt::String* ReadString(JsonObject* json, const char* key);
    static int32_t ReadInt32(JsonObject* json, const char* key);
    static int16_t ReadInt16(JsonObject* json, const char* key);
    static uint64_t ReadUInt64(JsonObject* json, const char* key);
    static bool ReadBool(JsonObject* json, const char* key);
    // The JSON array under the key (FormatException when it is none).
    static JsonArray* ReadArray(JsonObject* json, const char* key);
    // The value as a JSON object (InvalidCastException when it is not one).
    static JsonObject* AsObject(mrt::Object* value);
    static bool IsObject(mrt::Object* value);
};

struct MatchResponse : mrt::Object
{
    bool success;
    mrt::String* detail;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};

struct MatchBasicResponse : MatchResponse
{
};

struct MatchCreateResponse : MatchResponse
{
    mrt::String* address;
    int32_t port;
    NetworkID networkId;
    mrt::String* accessToken;
    NodeID nodeId;
    bool responseFlag;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};

// The join response has the create response's shape.
struct MatchJoinResponse : MatchResponse
{
    mrt::String* address;
    int32_t port;
    NetworkID networkId;
    mrt::String* accessToken;
    NodeID nodeId;
    bool responseFlag;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};

struct MatchDirectConnection : mrt::Object
{
    NodeID nodeId;
    mrt::String* addressA;
    mrt::String* addressB;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};
using MatchDirectConnectionList = mrt::corlib::List<MatchDirectConnection*>;

struct MatchDescription : mrt::Object
{
    NetworkID networkId;
    mrt::String* name;
    int32_t number1;
    int32_t number2;
    int32_t number3;
    bool flag;
    MatchAttributes* attributes;
    NodeID hostNodeId;
    MatchDirectConnectionList* directConnections;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};
using MatchDescriptionList = mrt::corlib::List<MatchDescription*>;

struct MatchListResponse : MatchResponse
{
    MatchDescriptionList* matches;

    void Parse(mrt::Object* value);
    mrt::String* ToString();
};

// The JSON keys and form keys the client and the service share.
namespace MatchKeys
{
inline constexpr const char* kSuccess = "success";
inline constexpr const char* kDetail = "detail";
inline constexpr const char* kAddress = "address";
inline constexpr const char* kPort = "port";
inline constexpr const char* kNetwork = "network";
inline constexpr const char* kToken = "token";
inline constexpr const char* kNode = "node";
inline constexpr const char* kFlag = "flag";
inline constexpr const char* kMatches = "matches";
inline constexpr const char* kName = "name";
inline constexpr const char* kFirstNumber = "first";
inline constexpr const char* kSecondNumber = "second";
inline constexpr const char* kDescriptionFlag = "private";
inline constexpr const char* kConnections = "connections";
inline constexpr const char* kAddressA = "address_a";
inline constexpr const char* kAddressB = "address_b";
// Form keys of the requests only.
inline constexpr const char* kProject = "project";
inline constexpr const char* kSource = "source";
inline constexpr const char* kApp = "app";
inline constexpr const char* kListFlag = "list_flag";
inline constexpr const char* kDomain = "domain";
inline constexpr const char* kSize = "size";
inline constexpr const char* kAdvertise = "advertise";
inline constexpr const char* kPassword = "password";
inline constexpr const char* kListFirst = "list_first";
inline constexpr const char* kListSecond = "list_second";
inline constexpr const char* kFilter = "filter";
} // namespace MatchKeys
} // namespace QuarnEngine
