#include "net/matchmaking/MatchRecords.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/math/QuarnString.h"
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

namespace QuarnEngine
{
namespace
{
namespace K = MatchKeys;

constexpr const char* kMissingKey = " is missing";
constexpr const char* kNotAnArray = " is not a JSON array";
constexpr const char* kServiceFailed = "The match-making service answered with a failure: ";
constexpr const char* kNotAnObjectValue = "Not a JSON object: ";
constexpr const char* kPasswordSet = "set";
constexpr const char* kPasswordEmpty = "none";


[[noreturn]] void RaiseFormat(const std::string& message)
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "FormatException", message.c_str());
}
[[noreturn]] void RaiseOverflow()
{
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "OverflowException", "Value was either too large or too small.");
}
[[noreturn]] void RaiseInvalidCast(mrt::Object* value)
{
    const std::string message = std::string("Unable to cast object of type '") +
                                (value != nullptr ? value->klass->fullName : "null") + "' to the asked type.";
    mrt::RaiseFromName(mrt::GetCorlib(), "System", "InvalidCastException", message.c_str());
}

mrt::Object* Required(JsonObject* json, const char* key)
{
    if (json == nullptr)
        mrt::RaiseNullReference();
    mrt::Object* value = nullptr;
    if (!json->TryGetValue(mrt::StringNew(key), value))
        RaiseFormat(std::string(key) + kMissingKey);
    return value;
}

// The class library's conversion of an object to a whole number in
// [low, high]: null is 0, Booleans are 0 or 1, floating-point values round
// to the nearest (ties to even), texts parse as decimal numbers.
long double WholeNumber(mrt::Object* value, long double low, long double high)
{
    if (value == nullptr)
        return 0;
    mrt::Class* klass = value->klass;
    long double number = 0;
    if (klass == mrt::GetClass<int64_t>())
        number = *static_cast<int64_t*>(mrt::Unbox(value));
    else if (klass == mrt::GetClass<double>())
    {
        const double d = *static_cast<double*>(mrt::Unbox(value));
        if (std::isnan(d))
            RaiseOverflow();
        number = std::nearbyint(d);
    }
    else if (klass == mrt::GetClass<bool>())
        number = *static_cast<bool*>(mrt::Unbox(value)) ? 1 : 0;
    else if (klass == mrt::GetClass<mrt::String>())
    {
        const std::string text = ScriptingStringToCpp(static_cast<mrt::String*>(value));
        size_t start = text.find_first_not_of(" \t");
        size_t end = text.find_last_not_of(" \t");
        const std::string trimmed = start == std::string::npos ? "" : text.substr(start, end - start + 1);
        bool digits = !trimmed.empty();
        for (size_t i = (trimmed.size() > 1 && (trimmed[0] == '-' || trimmed[0] == '+')) ? 1 : 0;
             digits && i < trimmed.size(); ++i)
            digits = trimmed[i] >= '0' && trimmed[i] <= '9';
        if (!digits || trimmed == "-" || trimmed == "+")
            RaiseFormat("Input string was not in a correct format.");
        errno = 0;
        number = std::strtold(trimmed.c_str(), nullptr);
    }
    else
        RaiseInvalidCast(value);
    if (number < low || number > high)
        RaiseOverflow();
    return number;
}
} // namespace

std::string IdentifierText(uint64_t value, bool invalid)
{
    return invalid ? std::string("Invalid") : std::to_string(value);
}

std::string IdentifierHex(uint64_t value, int bytes)
{
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), "0x%0*llX", bytes * 2, static_cast<unsigned long long>(value));
    return buffer;
}

// --- Reading ---------------------------------------------------------------

mrt::String* MatchReader::ReadString(JsonObject* json, const char* key)
{
    mrt::Object* value = Required(json, key);
    return value != nullptr && value->klass == mrt::GetClass<mrt::String>() ? static_cast<mrt::String*>(value)
                                                                              : nullptr;
}

int32_t MatchReader::ReadInt32(JsonObject* json, const char* key)
{
    return int32_t(WholeNumber(Required(json, key), INT32_MIN, INT32_MAX));
}

int16_t MatchReader::ReadInt16(JsonObject* json, const char* key)
{
    return int16_t(WholeNumber(Required(json, key), INT16_MIN, INT16_MAX));
}

uint64_t MatchReader::ReadUInt64(JsonObject* json, const char* key)
{
    mrt::Object* value = Required(json, key);
    // Whole numbers the reader gave as Int64 convert exactly.
    if (value != nullptr && value->klass == mrt::GetClass<int64_t>())
    {
        const int64_t v = *static_cast<int64_t*>(mrt::Unbox(value));
        if (v < 0)
            RaiseOverflow();
        return uint64_t(v);
    }
    return uint64_t(WholeNumber(value, 0, 18446744073709551615.0L));
}

bool MatchReader::ReadBool(JsonObject* json, const char* key)
{
    mrt::Object* value = Required(json, key);
    if (value == nullptr)
        return false;
    mrt::Class* klass = value->klass;
    if (klass == mrt::GetClass<bool>())
        return *static_cast<bool*>(mrt::Unbox(value));
    if (klass == mrt::GetClass<int64_t>())
        return *static_cast<int64_t*>(mrt::Unbox(value)) != 0;
    if (klass == mrt::GetClass<double>())
        return *static_cast<double*>(mrt::Unbox(value)) != 0.0;
    if (klass == mrt::GetClass<mrt::String>())
    {
        std::string text = ScriptingStringToCpp(static_cast<mrt::String*>(value));
        const size_t start = text.find_first_not_of(" \t");
        const size_t end = text.find_last_not_of(" \t");
        text = start == std::string::npos ? "" : text.substr(start, end - start + 1);
        if (strcasecmp(text.c_str(), "true") == 0)
            return true;
        if (strcasecmp(text.c_str(), "false") == 0)
            return false;
        RaiseFormat("String was not recognized as a valid Boolean.");
    }
    RaiseInvalidCast(value);
}

JsonArray* MatchReader::ReadArray(JsonObject* json, const char* key)
{
    mrt::Object* value = Required(json, key);
    if (value == nullptr || value->klass != mrt::GetClass<JsonArray>())
        RaiseFormat(std::string(key) + kNotAnArray);
    return static_cast<JsonArray*>(value);
}

bool MatchReader::IsObject(mrt::Object* value) { return value != nullptr && value->klass == mrt::GetClass<JsonObject>(); }

JsonObject* MatchReader::AsObject(mrt::Object* value)
{
    if (!IsObject(value))
        RaiseInvalidCast(value);
    return static_cast<JsonObject*>(value);
}

namespace
{
template<class T>
T* NewRecord()
{
    T* record = static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
    if constexpr (requires { record->Constructor(); })
        record->Constructor();
    return record;
}

// A list of T read from the JSON array under the key, one per element.
template<class T>
mrt::corlib::List<T*>* ReadList(JsonObject* json, const char* key)
{
    JsonArray* array = MatchReader::ReadArray(json, key);
    auto* list = static_cast<mrt::corlib::List<T*>*>(mrt::ObjectNew(mrt::GetClass<mrt::corlib::List<T*>>()));
    list->Constructor();
    for (int32_t i = 0; i < array->size; ++i)
    {
        JsonObject* element = MatchReader::AsObject(array->items->Items()[i]);
        T* item = NewRecord<T>();
        item->Parse(element);
        if (list->size == int32_t(list->items->Length()))
        {
            auto* grown = mrt::ArrayNewOf<T*>(mrt::GetClass<T>(), list->size == 0 ? 4 : 2 * int64_t(list->size));
            for (int32_t k = 0; k < list->size; ++k)
                grown->Items()[k] = list->items->Items()[k];
            list->items = grown;
        }
        list->items->Items()[list->size++] = item;
        ++list->version;
    }
    return list;
}

[[noreturn]] void RaiseNotAnObject(mrt::Object* value)
{
    // The value's text as the formatter writes it (its virtual ToString).
    mrt::String* text = value != nullptr ? mrt::StringFormat1(mrt::StringNew("{0}"), value) : nullptr;
    RaiseFormat(kNotAnObjectValue + ScriptingStringToCpp(text));
}

const char* TypeText(mrt::Object* record) { return record->klass->fullName; }
const char* PasswordWord(mrt::String* password)
{
    return password == nullptr || password->length == 0 ? kPasswordEmpty : kPasswordSet;
}
int32_t CountOf(MatchAttributes* map) { return map != nullptr ? map->get_Count() : 0; }
mrt::String* Hex(uint64_t value, int bytes) { return MatchString(IdentifierHex(value, bytes)); }

// The create and join responses share their fields, parse and text form.
template<class R>
void ParseConnection(R* response, mrt::Object* value)
{
    response->MatchResponse::Parse(value);
    if (!MatchReader::IsObject(value))
        RaiseNotAnObject(value);
    JsonObject* json = static_cast<JsonObject*>(value);
    response->address = MatchReader::ReadString(json, K::kAddress);
    response->port = MatchReader::ReadInt32(json, K::kPort);
    response->networkId = NetworkID(MatchReader::ReadUInt64(json, K::kNetwork));
    response->accessToken = MatchReader::ReadString(json, K::kToken);
    response->nodeId = NodeID(uint16_t(MatchReader::ReadInt16(json, K::kNode)));
    response->responseFlag = MatchReader::ReadBool(json, K::kFlag);
}

template<class R>
mrt::String* ConnectionText(R* response)
{
    return FormatValues("{0},address:{1},port:{2},networkId:{3},nodeId:{4},flag:{5}", response->MatchResponse::ToString(),
                        response->address, response->port, Hex(uint64_t(response->networkId), 8),
                        Hex(uint64_t(response->nodeId), 2), response->responseFlag);
}
} // namespace

// --- Text forms --------------------------------------------------------------

mrt::String* MatchRequest::ToString()
{
    return FormatValues("[{0}]-SourceID:{1},AppID:{2},domain:{3}", MatchString(TypeText(this)), Hex(uint64_t(sourceId), 8),
                        Hex(uint64_t(appId), 8), domain);
}

mrt::String* MatchCreateRequest::ToString()
{
    return FormatValues("[{0}]-name:{1},size:{2},listed:{3},password:{4},attributes:{5}", MatchRequest::ToString(), name,
                        size, listFlag, mrt::StringNew(PasswordWord(password)), CountOf(attributes));
}

mrt::String* MatchJoinRequest::ToString()
{
    return FormatValues("[{0}]-networkId:{1},password:{2}", MatchRequest::ToString(), Hex(uint64_t(networkId), 8),
                        mrt::StringNew(PasswordWord(password)));
}

mrt::String* MatchDestroyRequest::ToString()
{
    return FormatValues("[{0}]-networkId:{1}", MatchRequest::ToString(), Hex(uint64_t(networkId), 8));
}

mrt::String* MatchDropConnectionRequest::ToString()
{
    return FormatValues("[{0}]-networkId:{1},nodeId:{2}", MatchRequest::ToString(), Hex(uint64_t(networkId), 8),
                        Hex(uint64_t(nodeId), 2));
}

mrt::String* MatchListRequest::ToString()
{
    return FormatValues("[{0}]-first:{1},second:{2},filter:{3},equalityFilters:{4},rangeFilters:{5}",
                        MatchRequest::ToString(), listArg2, listArg1, nameFilter, CountOf(equalityFilter),
                        CountOf(rangeFilter));
}

mrt::String* MatchResponse::ToString()
{
    return FormatValues("[{0}]-success:{1}-detail:{2}", MatchString(TypeText(this)), success, detail);
}

mrt::String* MatchCreateResponse::ToString() { return ConnectionText(this); }
mrt::String* MatchJoinResponse::ToString() { return ConnectionText(this); }

mrt::String* MatchListResponse::ToString()
{
    return FormatValues("[{0}]-matches:{1}", MatchResponse::ToString(), matches != nullptr ? matches->size : 0);
}

mrt::String* MatchDescription::ToString()
{
    return FormatValues("[{0}]-networkId:{1},name:{2},first:{3},second:{4},third:{5},flag:{6},attributes:{7},"
                        "connections:{8}",
                        MatchString(TypeText(this)), Hex(uint64_t(networkId), 8), name, number1, number2, number3, flag,
                        CountOf(attributes), directConnections != nullptr ? directConnections->size : 0);
}

mrt::String* MatchDirectConnection::ToString()
{
    return FormatValues("[{0}]-nodeId:{1},addressA:{2},addressB:{3}", MatchString(TypeText(this)), Hex(uint64_t(nodeId), 2),
                        addressA, addressB);
}

// --- Parse -----------------------------------------------------------------

void MatchResponse::Parse(mrt::Object* value)
{
    if (!MatchReader::IsObject(value))
        return;
    JsonObject* json = static_cast<JsonObject*>(value);
    success = MatchReader::ReadBool(json, K::kSuccess);
    detail = MatchReader::ReadString(json, K::kDetail);
    if (!success)
        RaiseFormat(kServiceFailed + ScriptingStringToCpp(detail));
}

void MatchCreateResponse::Parse(mrt::Object* value) { ParseConnection(this, value); }
void MatchJoinResponse::Parse(mrt::Object* value) { ParseConnection(this, value); }

void MatchListResponse::Parse(mrt::Object* value)
{
    MatchResponse::Parse(value);
    if (!MatchReader::IsObject(value))
        RaiseNotAnObject(value);
    matches = ReadList<MatchDescription>(static_cast<JsonObject*>(value), K::kMatches);
}

void MatchDescription::Parse(mrt::Object* value)
{
    if (!MatchReader::IsObject(value))
        RaiseNotAnObject(value);
    JsonObject* json = static_cast<JsonObject*>(value);
    networkId = NetworkID(MatchReader::ReadUInt64(json, K::kNetwork));
    name = MatchReader::ReadString(json, K::kName);
    number2 = MatchReader::ReadInt32(json, K::kFirstNumber);
    number3 = MatchReader::ReadInt32(json, K::kSecondNumber);
    flag = MatchReader::ReadBool(json, K::kDescriptionFlag);
    directConnections = ReadList<MatchDirectConnection>(json, K::kConnections);
}

void MatchDirectConnection::Parse(mrt::Object* value)
{
    if (!MatchReader::IsObject(value))
        RaiseNotAnObject(value);
    JsonObject* json = static_cast<JsonObject*>(value);
    nodeId = NodeID(uint16_t(MatchReader::ReadInt16(json, K::kNode)));
    addressA = MatchReader::ReadString(json, K::kAddressA);
    addressB = MatchReader::ReadString(json, K::kAddressB);
}

// --- Registration ------------------------------------------------------------

MRT_ENUM(NetworkID, kQuarnEngineImage, "QuarnEngine.Networking.Types", "NetworkID") {}
MRT_ENUM(SourceID, kQuarnEngineImage, "QuarnEngine.Networking.Types", "SourceID") {}
MRT_ENUM(AppID, kQuarnEngineImage, "QuarnEngine.Networking.Types", "AppID") {}
MRT_ENUM(NodeID, kQuarnEngineImage, "QuarnEngine.Networking.Types", "NodeID") {}

MRT_DICTIONARY_INSTANCE(MatchAttributes)

MRT_CLASS(MatchRequest, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchRequest")
{
    c.Field("version", &MatchRequest::version);
    c.Field("sourceId", &MatchRequest::sourceId);
    c.Field("appId", &MatchRequest::appId);
    c.Field("domain", &MatchRequest::domain);
    c.Method<&MatchRequest::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MatchRequest::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchCreateRequest, MatchRequest, kQuarnEngineImage, kMatchNamespace, "MatchCreateRequest")
{
    c.Field("name", &MatchCreateRequest::name);
    c.Field("size", &MatchCreateRequest::size);
    c.Field("listFlag", &MatchCreateRequest::listFlag);
    c.Field("password", &MatchCreateRequest::password);
    c.Field("attributes", &MatchCreateRequest::attributes);
    c.Method<&MatchCreateRequest::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchJoinRequest, MatchRequest, kQuarnEngineImage, kMatchNamespace, "MatchJoinRequest")
{
    c.Field("networkId", &MatchJoinRequest::networkId);
    c.Field("password", &MatchJoinRequest::password);
    c.Method<&MatchJoinRequest::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchDestroyRequest, MatchRequest, kQuarnEngineImage, kMatchNamespace, "MatchDestroyRequest")
{
    c.Field("networkId", &MatchDestroyRequest::networkId);
    c.Method<&MatchDestroyRequest::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchDropConnectionRequest, MatchRequest, kQuarnEngineImage, kMatchNamespace, "MatchDropConnectionRequest")
{
    c.Field("networkId", &MatchDropConnectionRequest::networkId);
    c.Field("nodeId", &MatchDropConnectionRequest::nodeId);
    c.Method<&MatchDropConnectionRequest::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchListRequest, MatchRequest, kQuarnEngineImage, kMatchNamespace, "MatchListRequest")
{
    c.Field("listArg2", &MatchListRequest::listArg2);
    c.Field("listArg1", &MatchListRequest::listArg1);
    c.Field("nameFilter", &MatchListRequest::nameFilter);
    c.Field("listFlag", &MatchListRequest::listFlag);
    c.Field("equalityFilter", &MatchListRequest::equalityFilter);
    c.Field("rangeFilter", &MatchListRequest::rangeFilter);
    c.Method<&MatchListRequest::ToString>("ToString", kManagedOverride);
}

MRT_CLASS(MatchResponse, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchResponse")
{
    c.Field("success", &MatchResponse::success);
    c.Field("detail", &MatchResponse::detail);
    c.Method<&MatchResponse::Parse>("Parse", mrt::kMethodPublic | mrt::kMethodVirtual | mrt::kMethodHideBySig);
    c.Method<&MatchResponse::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchBasicResponse, MatchResponse, kQuarnEngineImage, kMatchNamespace, "MatchBasicResponse") {}
MRT_CLASS(MatchCreateResponse, MatchResponse, kQuarnEngineImage, kMatchNamespace, "MatchCreateResponse")
{
    c.Field("address", &MatchCreateResponse::address);
    c.Field("port", &MatchCreateResponse::port);
    c.Field("networkId", &MatchCreateResponse::networkId);
    c.Field("accessToken", &MatchCreateResponse::accessToken);
    c.Field("nodeId", &MatchCreateResponse::nodeId);
    c.Field("responseFlag", &MatchCreateResponse::responseFlag);
    c.Method<&MatchCreateResponse::Parse>("Parse", kManagedOverride);
    c.Method<&MatchCreateResponse::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchJoinResponse, MatchResponse, kQuarnEngineImage, kMatchNamespace, "MatchJoinResponse")
{
    c.Field("address", &MatchJoinResponse::address);
    c.Field("port", &MatchJoinResponse::port);
    c.Field("networkId", &MatchJoinResponse::networkId);
    c.Field("accessToken", &MatchJoinResponse::accessToken);
    c.Field("nodeId", &MatchJoinResponse::nodeId);
    c.Field("responseFlag", &MatchJoinResponse::responseFlag);
    c.Method<&MatchJoinResponse::Parse>("Parse", kManagedOverride);
    c.Method<&MatchJoinResponse::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchListResponse, MatchResponse, kQuarnEngineImage, kMatchNamespace, "MatchListResponse")
{
    c.Field("matches", &MatchListResponse::matches);
    c.Method<&MatchListResponse::Parse>("Parse", kManagedOverride);
    c.Method<&MatchListResponse::ToString>("ToString", kManagedOverride);
}
MRT_CLASS(MatchDescription, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchDescription")
{
    c.Field("networkId", &MatchDescription::networkId);
    c.Field("name", &MatchDescription::name);
    c.Field("number1", &MatchDescription::number1);
    c.Field("number2", &MatchDescription::number2);
    c.Field("number3", &MatchDescription::number3);
    c.Field("flag", &MatchDescription::flag);
    c.Field("attributes", &MatchDescription::attributes);
    c.Field("hostNodeId", &MatchDescription::hostNodeId);
    c.Field("directConnections", &MatchDescription::directConnections);
    c.Method<&MatchDescription::Parse>("Parse", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&MatchDescription::ToString>("ToString", kManagedOverride);
}
MRT_LIST_INSTANCE(QuarnEngine::MatchDescription*)
MRT_CLASS(MatchDirectConnection, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchDirectConnection")
{
    c.Field("nodeId", &MatchDirectConnection::nodeId);
    c.Field("addressA", &MatchDirectConnection::addressA);
    c.Field("addressB", &MatchDirectConnection::addressB);
    c.Method<&MatchDirectConnection::Parse>("Parse", mrt::kMethodPublic | mrt::kMethodHideBySig);
    c.Method<&MatchDirectConnection::ToString>("ToString", kManagedOverride);
}
MRT_LIST_INSTANCE(QuarnEngine::MatchDirectConnection*)
} // namespace QuarnEngine
