/*
 * Sends match-making requests to a web service as posted forms and hands the parsed replies to
 * callbacks. Each public call packs its arguments into a request object; the matching Request
 * method turns that into a form, and Send posts it and starts ProcessMatchResponse as a coroutine
 * on the component. The coroutine waits for the reply, parses it and invokes the callback, also
 * when the request failed. The app ID, the source ID component and the access tokens are static
 * state of MatchUtility, shared by all MatchMaker components. The end of the code registers the
 * classes with the managed runtime.
 */
#include "net/matchmaking/MatchMaker.h"
#include "net/ServiceSettings.h"
#include "platform/runtime/MrtFormat.h"
#include "platform/runtime/MrtRegistry.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/device/PlayerPrefs.h"
#include "scriptapi/device/SystemInfo.h"
#include "scriptapi/net/WWW.h"
#include <cerrno>
#include <cstdlib>
#include <string>

namespace QuarnEngine
{
namespace
{
namespace K = MatchKeys;

constexpr const char* kAppIdNotSet = "Match-making: no program app ID is stored in the player preferences";
constexpr const char* kNoBaseAddress =
    "Match-making: no service address is set (services.matchmaking.base_address); the request is not sent";
constexpr const char* kBadHeader = "Match-making: the header setting is not \"Name: value\": ";
constexpr const char* kCreateLog = "Match-making: create request to ";
constexpr const char* kJoinLog = "Match-making: join request to ";
constexpr const char* kDestroyLog = "Match-making: destroy request to ";
constexpr const char* kDropLog = "Match-making: drop-connection request to ";
constexpr const char* kListLog = "Match-making: list request to ";
constexpr const char* kReplyRead = "Match-making: reply read: ";
constexpr const char* kReplyNotAnObject = "Match-making: the reply is not a JSON object: ";
constexpr const char* kRequestFailed = "Match-making: the request failed: ";
constexpr const char* kFailedReply = "Match-making: the reply of the failed request: ";
constexpr const char* kReadError = "Match-making: the reply could not be read whole: ";


void LogInfo(const std::string& text) { Debug::Log(MatchString(text)); }
void LogError(const std::string& text) { Debug::LogError(MatchString(text)); }

// Three bytes become four characters of six bits each. Bytes missing from the last group count as
// zero bits, and their characters become '='. The single byte 0xFF gives the indexes 63 and 48, so
// the text is "/w==".
std::string Base64(const uint8_t* data, size_t size)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < size; i += 3)
    {
        const uint32_t a = data[i];
        const uint32_t b = i + 1 < size ? data[i + 1] : 0;
        const uint32_t c = i + 2 < size ? data[i + 2] : 0;
        const uint32_t triple = (a << 16) | (b << 8) | c;
        out += kAlphabet[(triple >> 18) & 63];
        out += kAlphabet[(triple >> 12) & 63];
        out += i + 1 < size ? kAlphabet[(triple >> 6) & 63] : '=';
        out += i + 2 < size ? kAlphabet[triple & 63] : '=';
    }
    return out;
}

void AddField(WWWForm* form, const char* key, const std::string& value) { form->AddField(mrt::StringNew(key), MatchString(value)); }
// A null string, such as a password that was not given, is sent as a field without text, so the
// field is present in the form either way.
void AddField(WWWForm* form, const char* key, mrt::String* value)
{
    form->AddField(mrt::StringNew(key), value != nullptr ? value : mrt::StringNew(""));
}
// The spelling is that of .NET's Boolean.ToString, with a capital first letter.
const char* BoolText(bool value) { return value ? "True" : "False"; }

// The fields every request starts with: project, source, app (and the list
// flag of a list request), the access token, the domain.
WWWForm* NewForm(bool isList, bool listFlag, const std::string& token)
{
    // Create, join and list requests pass "0" as the token, while destroy and drop-connection
    // requests pass the token of their network. listFlag is ignored unless isList is set.
    auto* form = static_cast<WWWForm*>(mrt::ObjectNew(mrt::GetClass<WWWForm>()));
    form->Constructor();
    AddField(form, K::kProject, Application::get_cloudProjectId());
    AddField(form, K::kSource, IdentifierText(MatchUtility::GetSourceID()));
    AddField(form, K::kApp, IdentifierText(MatchUtility::GetAppID()));
    if (isList)
        AddField(form, K::kListFlag, BoolText(listFlag));
    AddField(form, K::kToken, token);
    AddField(form, K::kDomain, "0");
    return form;
}

// The lookup falls back to a new token and never gives null, so the result can be used without a
// check.
std::string TokenOf(NetworkID network)
{
    return ScriptingStringToCpp(MatchUtility::GetAccessTokenForNetwork(network)->GetByteString());
}

template<class R>
R* NewRequest()
{
    R* request = static_cast<R*>(mrt::ObjectNew(mrt::GetClass<R>()));
    request->Constructor();
    return request;
}

// Unlike NewRequest this runs no constructor; the fields hold what the allocation leaves until
// Parse fills them.
template<class T>
T* NewResponse()
{
    return static_cast<T*>(mrt::ObjectNew(mrt::GetClass<T>()));
}

// Posts the form to the path under the base address with the service's
// extra header, and starts the response coroutine on the component. With no
// base address the request is a failed one that never left.
template<class T>
Coroutine* Send(MatchMaker* self, const char* path, const char* logText, WWWForm* form,
                MatchResponseCallback<T>* callback)
{
    auto* request = static_cast<WWW*>(mrt::ObjectNew(mrt::GetClass<WWW>()));
    // Without an address the form goes unused, but the coroutine is still started below. The
    // caller gets a Coroutine as usual, and the outcome takes the same path as that of any other
    // request.
    if (self->baseUri == nullptr)
    {
        LogError(kNoBaseAddress);
        request->Constructor(mrt::StringNew(""));
    }
    else
    {
        // The path is resolved against the base address by the rules for relative URIs, so whether
        // the base ends in a slash can change the result.
        mrt::corlib::Uri* uri = mrt::corlib::Uri::NewRelative(self->baseUri, mrt::StringNew(path));
        LogInfo(logText + ScriptingStringToCpp(uri->get_AbsoluteUri()));
        // The extra header goes into the form's own headers, because the server needs those to
        // decode the posted data.
        HeaderDictionary* headers = form->get_headers();
        const std::string header = GetServiceSettings().matchMakingHeader;
        if (!header.empty())
        {
            const size_t colon = header.find(':');
            // A setting with no colon or with nothing before it is logged and left out; the
            // request still goes out without the extra header.
            if (colon == std::string::npos || colon == 0)
                LogError(kBadHeader + header);
            else
            {
                // The split is at the first colon, so the value may hold more of them: "X-Mode:
                // a:b" gives the name "X-Mode" and the value "a:b". Only spaces are skipped after
                // the colon, and if nothing else follows, the value is empty.
                const size_t value = header.find_first_not_of(' ', colon + 1);
                headers->set_Item(MatchString(header.substr(0, colon)),
                                  MatchString(value == std::string::npos ? std::string() : header.substr(value)));
            }
        }
        request->InitWWW(uri->get_AbsoluteUri(), form->get_data(), WWW::FlattenedHeadersFrom(headers));
    }
    return self->StartCoroutine(
        reinterpret_cast<mrt::corlib::IEnumerator*>(MatchMaker::ProcessMatchResponse<T>(request, callback).Get()));
}

// The classes of the class library's exceptions that reading a reply may
// raise and that the coroutine catches: a format error, a number out of
// range and a value of the wrong kind.
bool IsReadError(mrt::Exception* exception)
{
    // The test is for assignability, so exceptions derived from these three classes count as read
    // errors too.
    for (const char* name : {"FormatException", "OverflowException", "InvalidCastException"})
        if (mrt::ClassIsAssignableFrom(mrt::ClassFromName(mrt::GetCorlib(), "System", name), exception->klass))
            return true;
    return false;
}
} // namespace

// --- The utility --------------------------------------------------------------

MatchAccessToken* MatchAccessToken::New()
{
    auto* token = static_cast<MatchAccessToken*>(mrt::ObjectNew(mrt::GetClass<MatchAccessToken>()));
    // The token is 64 bytes long. That is 21 groups of three and one byte over, so GetByteString
    // returns 88 characters, the last two of them "==".
    token->array = mrt::ArrayNewOf<uint8_t>(mrt::GetClass<uint8_t>(), 64);
    return token;
}

mrt::String* MatchAccessToken::GetByteString()
{
    return MatchString(Base64(array->Items(), size_t(array->Length())));
}

// The class constructor is run before the fields are handed out, since it creates the accessTokens
// dictionary that GetAccessTokenForNetwork uses without a null check.
MatchUtilityStatics& MatchUtility::Statics()
{
    mrt::Class* klass = mrt::GetClass<MatchUtility>();
    mrt::RunClassConstructor(klass);
    return *mrt::StaticFields<MatchUtilityStatics>(klass);
}

void MatchUtility::StaticConstructor()
{
    // The fields are fetched directly and not through Statics, which would ask for the very class
    // constructor that is running now.
    MatchUtilityStatics& s = *mrt::StaticFields<MatchUtilityStatics>(mrt::GetClass<MatchUtility>());
    s.sourceIdComponent = 0;
    s.programAppId = AppID::Invalid;
    s.accessTokens = static_cast<MatchAccessTokens*>(mrt::ObjectNew(mrt::GetClass<MatchAccessTokens>()));
    s.accessTokens->Constructor();
}

// The ID is a hash of the device identifier followed by the component number, so a device "abc"
// with component 0 hashes the text "abc0". Changing the component gives the same device another
// text to hash.
SourceID MatchUtility::GetSourceID()
{
    const std::string text = ScriptingStringToCpp(SystemInfo::get_deviceUniqueIdentifier()) + std::to_string(Statics().sourceIdComponent);
    mrt::String* managed = MatchString(text);
    const int32_t hash = mrt::StringHashCode(managed->chars, managed->length);
    // The 32-bit hash is sign-extended before it becomes unsigned: a hash of -2 turns into
    // 18446744073709551614, not 4294967294. Dropping the inner cast to int64_t would not change
    // this, but going through uint32_t would.
    return SourceID(uint64_t(int64_t(hash)));
}

MatchAccessToken* MatchUtility::GetAccessTokenForNetwork(NetworkID network)
{
    MatchAccessToken* token = nullptr;
    // The key is the network ID as decimal text, 42 as "42", so code that stores tokens has to use
    // the same form. A null entry counts as missing.
    if (Statics().accessTokens->TryGetValue(MatchString(std::to_string(uint64_t(network))), token) && token != nullptr)
        return token;
    // The new token is not stored, so two calls for an unknown network return two separate
    // objects.
    return MatchAccessToken::New();
}

// --- The component -------------------------------------------------------------

void MatchMaker::Constructor()
{
    const std::string address = GetServiceSettings().matchMakingBaseAddress;
    // An empty setting leaves baseUri null, which Send takes as the sign not to post anything.
    baseUri = address.empty() ? nullptr : mrt::corlib::Uri::New(MatchString(address));
    mrt::String* stored = PlayerPrefs::GetString(mrt::StringNew(MatchTexts::kAppIdPreference));
    const std::string text = ScriptingStringToCpp(stored);
    char* end = nullptr;
    // strtoull sets errno when a number is out of range but never clears it, so an old error would
    // otherwise reject a good ID.
    errno = 0;
    // strtoull accepts a minus sign and negates the result, which would turn "-1" into
    // 18446744073709551615, so such text is kept away from it.
    const unsigned long long value = text.empty() || text[0] == '-' ? 0 : std::strtoull(text.c_str(), &end, 10);
    // The stored text must be digits from end to end. strtoull alone would also take " 12" and
    // "+12", which the last condition rejects. 18446744073709551616 is one too large for 64 bits
    // and fails through errno. In these cases the app ID is left as it was and a line is logged.
    if (!text.empty() && text[0] != '-' && end != nullptr && *end == '\0' && errno == 0 &&
        text.find_first_not_of("0123456789") == std::string::npos)
        SetProgramAppID(AppID(uint64_t(value)));
    else
        LogInfo(kAppIdNotSet);
}

// The arguments are only collected here; CreateMatchRequest does the checking and sending, so both
// ways in produce the same form.
Coroutine* MatchMaker::CreateMatch(mrt::String* name, uint32_t size, bool listFlag, mrt::String* password,
                                   MatchResponseCallback<MatchCreateResponse>* callback)
{
    MatchCreateRequest* request = NewRequest<MatchCreateRequest>();
    request->name = name;
    request->size = size;
    request->listFlag = listFlag;
    request->password = password;
    return CreateMatchRequest(request, callback);
}

Coroutine* MatchMaker::CreateMatchRequest(MatchCreateRequest* r, MatchResponseCallback<MatchCreateResponse>* callback)
{
    // The check comes before any form is built, so a null request raises in the caller and not
    // later in the coroutine.
    if (r == nullptr)
        mrt::RaiseNullReference();
    WWWForm* form = NewForm(false, false, "0");
    AddField(form, K::kName, r->name);
    AddField(form, K::kSize, std::to_string(r->size));
    // The request's listFlag travels here as the advertise field. It is not the flag of NewForm,
    // which is switched off by its first argument.
    AddField(form, K::kAdvertise, BoolText(r->listFlag));
    AddField(form, K::kPassword, r->password);
    return Send(this, MatchTexts::kCreatePath, kCreateLog, form, callback);
}

Coroutine* MatchMaker::JoinMatch(NetworkID network, mrt::String* password,
                                 MatchResponseCallback<MatchJoinResponse>* callback)
{
    MatchJoinRequest* request = NewRequest<MatchJoinRequest>();
    request->networkId = network;
    request->password = password;
    return JoinMatchRequest(request, callback);
}

Coroutine* MatchMaker::JoinMatchRequest(MatchJoinRequest* r, MatchResponseCallback<MatchJoinResponse>* callback)
{
    if (r == nullptr)
        mrt::RaiseNullReference();
    WWWForm* form = NewForm(false, false, "0");
    // The network is named by its ID in a field, but no token of it is looked up: the token field
    // stays "0".
    AddField(form, K::kNetwork, IdentifierText(r->networkId));
    AddField(form, K::kPassword, r->password);
    return Send(this, MatchTexts::kJoinPath, kJoinLog, form, callback);
}

Coroutine* MatchMaker::DestroyMatch(NetworkID network, MatchResponseCallback<MatchBasicResponse>* callback)
{
    MatchDestroyRequest* request = NewRequest<MatchDestroyRequest>();
    request->networkId = network;
    return DestroyMatchRequest(request, callback);
}

Coroutine* MatchMaker::DestroyMatchRequest(MatchDestroyRequest* r, MatchResponseCallback<MatchBasicResponse>* callback)
{
    if (r == nullptr)
        mrt::RaiseNullReference();
    // The token stored for this network goes out in encoded form. If none is stored, a new one is
    // sent and the request is still made.
    WWWForm* form = NewForm(false, false, TokenOf(r->networkId));
    AddField(form, K::kNetwork, IdentifierText(r->networkId));
    return Send(this, MatchTexts::kDestroyPath, kDestroyLog, form, callback);
}

Coroutine* MatchMaker::DropConnection(NetworkID network, NodeID node, MatchResponseCallback<MatchBasicResponse>* callback)
{
    MatchDropConnectionRequest* request = NewRequest<MatchDropConnectionRequest>();
    request->networkId = network;
    request->nodeId = node;
    return DropConnectionRequest(request, callback);
}

Coroutine* MatchMaker::DropConnectionRequest(MatchDropConnectionRequest* r,
                                             MatchResponseCallback<MatchBasicResponse>* callback)
{
    if (r == nullptr)
        mrt::RaiseNullReference();
    // Token and network field come from the same networkId, so they cannot name different
    // networks; the node field then says which connection is meant.
    WWWForm* form = NewForm(false, false, TokenOf(r->networkId));
    AddField(form, K::kNetwork, IdentifierText(r->networkId));
    AddField(form, K::kNode, IdentifierText(r->nodeId));
    return Send(this, MatchTexts::kDropPath, kDropLog, form, callback);
}

Coroutine* MatchMaker::ListMatches(int32_t first, int32_t second, mrt::String* nameFilter,
                                   MatchResponseCallback<MatchListResponse>* callback)
{
    // listFlag is not among the parameters, so it is sent as the request's constructor left it. To
    // choose it, fill a MatchListRequest and call ListMatchesRequest.
    MatchListRequest* request = NewRequest<MatchListRequest>();
    request->listArg1 = first;
    request->listArg2 = second;
    request->nameFilter = nameFilter;
    return ListMatchesRequest(request, callback);
}

Coroutine* MatchMaker::ListMatchesRequest(MatchListRequest* r, MatchResponseCallback<MatchListResponse>* callback)
{
    if (r == nullptr)
        mrt::RaiseNullReference();
    // This is the one request that sets isList, so its form alone carries the list flag, placed
    // between the app and the token.
    WWWForm* form = NewForm(true, r->listFlag, "0");
    AddField(form, K::kListFirst, std::to_string(r->listArg2));
    AddField(form, K::kListSecond, std::to_string(r->listArg1));
    AddField(form, K::kFilter, r->nameFilter);
    return Send(this, MatchTexts::kListPath, kListLog, form, callback);
}

template<class T>
mrt::Coroutine MatchMaker::ProcessMatchResponse(WWW* request, MatchResponseCallback<T>* callback)
{
    // Hands the request to the engine's coroutine scheduler and goes on once it has finished;
    // error and text are not read before that.
    co_yield request;
    T* response = nullptr;
    mrt::String* error = request->get_error();
    // Both a null and an empty error text count as success.
    if (error == nullptr || error->length == 0)
    {
        mrt::Object* parsed = nullptr;
        // Text that does not parse as a JSON object leaves response null, which the log branch
        // below and the final fallback both rely on.
        if (SimpleJson::TryDeserializeObject(request->get_text(), &parsed))
        {
            // Created outside the try block so that the fields filled before an exception are
            // kept. If the third of five values is malformed, the callback still sees the first
            // two.
            response = NewResponse<T>();
            try
            {
                response->Parse(parsed);
            }
            catch (mrt::ManagedException& raised)
            {
                // A reply read only in part is still delivered: format
                // errors as the service's contract has them, and numbers
                // out of range or values of the wrong kind alike.
                if (!IsReadError(raised.Get()))
                    throw;
                // The exception is logged as ordinary output, and the run continues to the
                // callback. Exceptions that are not read errors are rethrown and end the coroutine
                // before the callback is reached.
                Debug::Log(raised.Get());
            }
        }
        if (response == nullptr)
            LogError(kReplyNotAnObject + ScriptingStringToCpp(request->get_text()));
        else
            LogInfo(kReplyRead + ScriptingStringToCpp(response->ToString()));
    }
    else
    {
        LogError(kRequestFailed + ScriptingStringToCpp(error));
        LogError(kFailedReply + ScriptingStringToCpp(request->get_text()));
    }
    // After a failed request or an unreadable reply the callback gets a fresh, unparsed response,
    // so it never has to test for null and must tell success from failure by the response's
    // contents.
    if (response == nullptr)
        response = NewResponse<T>();
    // The callback is checked only now, after the request has run. A null one does not stop a
    // create or destroy request from being sent; the exception is raised in the coroutine and not
    // in the caller.
    if (callback == nullptr)
        mrt::RaiseNullReference();
    callback->Invoke(response);
}

// The template's body is in this source file, so other files can link only against the instances
// named here. A new response type needs a line here and a callback instance in the registration
// below.
template mrt::Coroutine MatchMaker::ProcessMatchResponse<MatchCreateResponse>(WWW*, MatchResponseCallback<MatchCreateResponse>*);
template mrt::Coroutine MatchMaker::ProcessMatchResponse<MatchJoinResponse>(WWW*, MatchResponseCallback<MatchJoinResponse>*);
template mrt::Coroutine MatchMaker::ProcessMatchResponse<MatchBasicResponse>(WWW*, MatchResponseCallback<MatchBasicResponse>*);
template mrt::Coroutine MatchMaker::ProcessMatchResponse<MatchListResponse>(WWW*, MatchResponseCallback<MatchListResponse>*);

// --- Registration ------------------------------------------------------------

MRT_CLASS(MatchAccessToken, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchAccessToken")
{
    // The strings are the names under which the runtime knows the members, so renaming a C++
    // member must leave them as they are if managed code is to find it.
    c.Field("array", &MatchAccessToken::array, mrt::kFieldPrivate);
    c.Method<&MatchAccessToken::GetByteString>("GetByteString");
}
MRT_DICTIONARY_INSTANCE(MatchAccessTokens)

MRT_CLASS(MatchUtility, mrt::Object, kQuarnEngineImage, kMatchNamespace, "MatchUtility")
{
    c.StaticField("sourceIdComponent", &MatchUtilityStatics::sourceIdComponent, mrt::kFieldPrivate);
    c.StaticField("programAppId", &MatchUtilityStatics::programAppId, mrt::kFieldPrivate);
    c.StaticField("accessTokens", &MatchUtilityStatics::accessTokens, mrt::kFieldPrivate);
    // Registered as the class's static constructor, which is what RunClassConstructor in Statics
    // sets off.
    c.StaticConstructor<&MatchUtility::StaticConstructor>();
    c.Method<&MatchUtility::GetSourceID>("GetSourceID");
    c.Method<&MatchUtility::SetAppID>("SetAppID");
    c.Method<&MatchUtility::GetAppID>("GetAppID");
    c.Method<&MatchUtility::GetAccessTokenForNetwork>("GetAccessTokenForNetwork");
}

MRT_CLASS(MatchResponseCallbackDefinition, mrt::MulticastDelegate, kQuarnEngineImage, kMatchNamespace,
          "MatchResponseCallback`1")
{
    // The open generic type, without a type argument. The "`1" in its name is .NET's mark for one
    // type parameter, and the instances below refer back to this definition.
    c.GenericDefinition();
}

// Registers the callback type for one response class as a closed instance of the definition above.
// Invoke gets the flags that .NET delegates give theirs: public, virtual, a new slot and hidden by
// signature.
#define QUARN_MATCH_CALLBACK_INSTANCE(T)                                                                               \
    MRT_CLASS(MatchResponseCallback<T>, mrt::MulticastDelegate, kQuarnEngineImage, kMatchNamespace,                     \
              "MatchResponseCallback`1")                                                                               \
    {                                                                                                                  \
        c.GenericInstanceOf<MatchResponseCallbackDefinition, T*>();                                                    \
        c.Method<&MatchResponseCallback<T>::Invoke>("Invoke", mrt::kMethodPublic | mrt::kMethodVirtual |              \
                                                                  mrt::kMethodNewSlot | mrt::kMethodHideBySig);        \
    }
QUARN_MATCH_CALLBACK_INSTANCE(MatchCreateResponse)
QUARN_MATCH_CALLBACK_INSTANCE(MatchJoinResponse)
QUARN_MATCH_CALLBACK_INSTANCE(MatchBasicResponse)
QUARN_MATCH_CALLBACK_INSTANCE(MatchListResponse)

MRT_CLASS(MatchMaker, MonoBehaviour, kQuarnEngineImage, kMatchNamespace, "MatchMaker")
{
    c.Field("baseUri", &MatchMaker::baseUri, mrt::kFieldPrivate);
    // Constructor and property accessors carry the special-name flag, as .NET metadata marks
    // ".ctor" and the get_ and set_ methods.
    c.Method<&MatchMaker::Constructor>(".ctor", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MatchMaker::get_baseUri>("get_baseUri", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MatchMaker::set_baseUri>("set_baseUri", mrt::kMethodPublic | mrt::kMethodSpecialName);
    c.Method<&MatchMaker::SetProgramAppID>("SetProgramAppID");
    // Of the request calls, the forms with separate arguments are registered here; the forms that
    // take a request object are not in this list.
    c.Method<&MatchMaker::CreateMatch>("CreateMatch");
    c.Method<&MatchMaker::JoinMatch>("JoinMatch");
    c.Method<&MatchMaker::DestroyMatch>("DestroyMatch");
    c.Method<&MatchMaker::DropConnection>("DropConnection");
    c.Method<&MatchMaker::ListMatches>("ListMatches");
}
} // namespace QuarnEngine
