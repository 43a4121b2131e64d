#pragma once
// The scripting API's match-making client: a component whose operations
// post a request form to the match-making service and hand the typed
// response to a callback, once, when the reply has arrived; and the
// identifiers every request carries. The service's address and its fixed
// extra header come from the device profile's service settings
// ("services.matchmaking.base_address", "services.matchmaking.header" as
// "Name: value"); with no address set, every request ends in an error and
// its callback gets a default response.
#include "net/matchmaking/MatchRecords.h"
#include "platform/runtime/MrtAction.h"
#include "platform/runtime/MrtCoroutine.h"
#include "platform/runtime/MrtUri.h"
#include "scriptapi/engine/EngineClasses.h"
#include <map>

namespace QuarnEngine
{
struct WWW;

// 64 bytes, all zero when made; its byte text is their Base64 text.
struct MatchAccessToken : mrt::Object
{
    mrt::ArrayOf<uint8_t>* array;

    static MatchAccessToken* New();
    mrt::String* GetByteString();
};
using MatchAccessTokens = mrt::corlib::Dictionary<mrt::String*, MatchAccessToken*>;

struct MatchUtilityStatics
{
    int32_t sourceIdComponent;
    AppID programAppId;
    // Keyed by the network ID's decimal text; nothing in this system adds
    // entries.
    MatchAccessTokens* accessTokens;
};

struct MatchUtility : mrt::Object
{
    static MatchUtilityStatics& Statics();
    static void StaticConstructor();

    // The string hash of the device identifier followed by the decimal
    // source-ID component, sign-extended.
    static SourceID GetSourceID();
    static void SetAppID(AppID id) { Statics().programAppId = id; }
    static AppID GetAppID() { return Statics().programAppId; }
    // The token stored for the network, or a new all-zero one (not stored).
    static MatchAccessToken* GetAccessTokenForNetwork(NetworkID network);
};

struct MatchResponseCallbackDefinition : mrt::MulticastDelegate
{
};
template<class T>
struct MatchResponseCallback : mrt::MulticastDelegate
{
    void Invoke(T* response)
    {
        void* args[1] = {response};
        mrt::InvokeDelegate(this, args);
    }
};

struct MatchMaker : MonoBehaviour
{
    mrt::corlib::Uri* baseUri;

    // The base address from the service settings; the program app ID from
    // the player preferences.
    void Constructor();
    mrt::corlib::Uri* get_baseUri() { return baseUri; }
    void set_baseUri(mrt::corlib::Uri* value) { baseUri = value; }
    void SetProgramAppID(AppID id) { MatchUtility::SetAppID(id); }

    Coroutine* CreateMatch(mrt::String* name, uint32_t size, bool listFlag, mrt::String* password,
                           MatchResponseCallback<MatchCreateResponse>* callback);
    Coroutine* CreateMatchRequest(MatchCreateRequest* request, MatchResponseCallback<MatchCreateResponse>* callback);
    Coroutine* JoinMatch(NetworkID network, mrt::String* password, MatchResponseCallback<MatchJoinResponse>* callback);
    Coroutine* JoinMatchRequest(MatchJoinRequest* request, MatchResponseCallback<MatchJoinResponse>* callback);
    Coroutine* DestroyMatch(NetworkID network, MatchResponseCallback<MatchBasicResponse>* callback);
    Coroutine* DestroyMatchRequest(MatchDestroyRequest* request, MatchResponseCallback<MatchBasicResponse>* callback);
    Coroutine* DropConnection(NetworkID network, NodeID node, MatchResponseCallback<MatchBasicResponse>* callback);
    Coroutine* DropConnectionRequest(MatchDropConnectionRequest* request,
                                     MatchResponseCallback<MatchBasicResponse>* callback);
    Coroutine* ListMatches(int32_t first, int32_t second, mrt::String* nameFilter,
                           MatchResponseCallback<MatchListResponse>* callback);
    Coroutine* ListMatchesRequest(MatchListRequest* request, MatchResponseCallback<MatchListResponse>* callback);

    // Waits for the reply, reads it into a new T and calls back once.
    template<class T>
    static mrt::Coroutine ProcessMatchResponse(WWW* request, MatchResponseCallback<T>* callback);
};

// The service's fixed texts: the request paths, the preferences key of the
// program app ID.
namespace MatchTexts
{
inline constexpr const char* kCreatePath = "/match/create";
inline constexpr const char* kJoinPath = "/match/join";
inline constexpr const char* kDestroyPath = "/match/destroy";
inline constexpr const char* kDropPath = "/match/drop";
inline constexpr const char* kListPath = "/match/list";
inline constexpr const char* kAppIdPreference = "matchmaking_app_id";
} // namespace MatchTexts
} // namespace QuarnEngine
