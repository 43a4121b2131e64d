/*
 * Runs the analytics client: one session object per process, held by a strong handle, that turns
 * engine callbacks and script calls into JSON events for a cloud service. AnalyticsEntry checks
 * the preconditions, gets the session through GetOrCreate and calls StartSession, which loads the
 * store and configuration, asks for a newer configuration and begins or continues a session.
 * Events leave through QueueEvent and CloudServiceBinding, which answers false when it has no
 * service. The store keeps the user, session, counters and rate window between runs, and a change
 * to it reaches the file only through Save. m_State gates the calls: events need a begun session,
 * Pause must precede Resume, and Stop ends both handler and dispatcher.
 */
#include "scriptapi/analytics/AnalyticsSession.h"
#include "net/ServiceSettings.h"
#include "platform/runtime/MrtRegistry.h"
#include "scripting/ScriptingRuntime.h"
#include "scriptapi/EngineImage.h"
#include "scriptapi/app/Application.h"
#include "scriptapi/core/CoreClasses.h"
#include "scene/GameObject.h"
#include "scene/GameObjectUtility.h"
#include "scripting/MonoBehaviour.h"
#include "scriptapi/frame/BindingFrame.h"
#include "scriptapi/app/Debug.h"
#include "scriptapi/device/SystemInfo.h"
#include "scriptapi/json/SimpleJson.h"
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>

namespace QuarnEngine
{
namespace Analytics
{
namespace QCS = Cloud::Service;

namespace
{
// The client's literals.
const char* const kSdkVersionPrefix = "qa:";
// Upper case on purpose: IsDevelopmentDevice raises the install mode to upper case before
// comparing.
const char* const kDevelopmentInstallModes[] = {"DEVELOPERBUILD", "DEVELOPMENT"};
// Length of the custom event window in CheckRateLimit, in the same milliseconds as AnalyticsNow.
const int64_t kHourMilliseconds = 3600000;

// Store keys.
const char* const kUserIdKey = "userid";
// These names are the keys inside the saved file, so renaming one makes values stored by earlier
// runs unreachable.
const char* const kSessionIdKey = "sessionid";
const char* const kLastActivityKey = "last_activity";
const char* const kPlayTimeKey = "playtime";
const char* const kInteractionsKey = "interactions";
const char* const kRateStartKey = "rate_start";
const char* const kRateCountKey = "rate_count";
const char* const kEntityTagKey = "config_etag";
const char* const kIdentityKey = "identity";
const char* const kIdentityFlagKey = "identity_flag";
const char* const kTrackedAppVersion = "tracked_app_version";
const char* const kTrackedOs = "tracked_os";
const char* const kTrackedSdk = "tracked_sdk";
const char* const kTrackedDebug = "tracked_debug";

int64_t LocalWallClock()
{
    // Local wall-clock time: the seconds since 1970 of the local calendar
    // date and time, as the service expects.
    const auto now = std::chrono::system_clock::now();
    const int64_t ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::time_t(ms / 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC, hence the factor: two hours east adds 7200 * 1000 =
    // 7200000 ms.
    return (ms + int64_t(local.tm_gmtoff) * 1000);
}
// Every time reading of the client goes through this pointer, so replacing it moves event times,
// play time, expiry and the rate window together.
AnalyticsClockFunction* g_Clock = &LocalWallClock;

// Null becomes empty text, so a caller cannot tell the two apart; RestoreFile checks for null
// before it converts.
std::string Utf8(mrt::String* text) { return text != nullptr ? ScriptingStringToCpp(text) : std::string(); }
mrt::String* S(const std::string& text) { return mrt::StringNewLen(text.data(), text.size()); }

JsonObject* NewObject()
{
    auto* object = static_cast<JsonObject*>(mrt::ObjectNew(mrt::GetClass<JsonObject>()));
    object->Constructor();
    return object;
}
void Put(JsonObject* object, const char* key, mrt::Object* value) { object->set_Item(mrt::StringNew(key), value); }
void PutText(JsonObject* object, const char* key, const std::string& value) { Put(object, key, S(value)); }
void PutInteger(JsonObject* object, const char* key, int64_t value)
{
    Put(object, key, mrt::Box(mrt::GetClass<int64_t>(), &value));
}
void PutBoolean(JsonObject* object, const char* key, bool value)
{
    Put(object, key, mrt::Box(mrt::GetClass<bool>(), &value));
}
// Fills the list's storage directly. The storage is made with exactly the needed length, and size
// must grow with each stored item because readers of such lists loop up to size, not to the
// storage length.
JsonArray* NewTextArray(const std::vector<std::string>& items)
{
    JsonArray* array = JsonArray::New();
    array->items = mrt::ArrayNewOf<mrt::Object*>(mrt::GetClass<mrt::Object>(), int64_t(items.size()));
    for (const std::string& item : items)
        array->items->Items()[array->size++] = S(item);
    array->version++;
    return array;
}

// The 13 value kinds a custom event's parameter may hold, besides null.
bool IsAllowedParameter(mrt::Object* value)
{
    mrt::Class* k = value->klass;
    return k == mrt::GetClass<mrt::String>() || k == mrt::GetClass<bool>() || k == mrt::GetClass<char16_t>() ||
           k == mrt::GetClass<int8_t>() || k == mrt::GetClass<uint8_t>() || k == mrt::GetClass<int16_t>() ||
           k == mrt::GetClass<uint16_t>() || k == mrt::GetClass<int32_t>() || k == mrt::GetClass<uint32_t>() ||
           k == mrt::GetClass<int64_t>() || k == mrt::GetClass<uint64_t>() || k == mrt::GetClass<float>() ||
           k == mrt::GetClass<double>();
}

// The value's text through its virtual ToString.
mrt::String* TextOf(mrt::Object* value)
{
    // Looked up once on the base class and kept; the virtual call then picks the override of the
    // value's own class.
    static const mrt::MethodInfo* toString = mrt::ClassFindMethod(mrt::GetClass<mrt::Object>(), "ToString", 0, 1);
    return mrt::CallVirtual<mrt::String*>(toString, value);
}

// The strong handle on the single client object.
ScriptingGCHandle& InstanceHandle()
{
    // Zero means that no client object exists. The handle keeps the session alive, and with it the
    // store, configuration and binding it refers to.
    static ScriptingGCHandle s_Instance = 0;
    return s_Instance;
}
} // namespace

// Null brings back the local wall clock, so g_Clock can be called without a check.
void SetAnalyticsClock(AnalyticsClockFunction* clock) { g_Clock = clock != nullptr ? clock : &LocalWallClock; }
int64_t AnalyticsNow() { return g_Clock(); }

// --- binding ---

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(CloudServiceBinding, m_Service) == 16);
#pragma GCC diagnostic pop

// The service may be null. Each forwarding method then answers false, which lets a session run
// through its steps without a service behind it.
CloudServiceBinding* CloudServiceBinding::New(QCS::CloudService* service)
{
    auto* binding = static_cast<CloudServiceBinding*>(mrt::ObjectNew(mrt::GetClass<CloudServiceBinding>()));
    binding->m_Service = service;
    return binding;
}
MRT_CLASS(CloudServiceBinding, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "CloudServiceBinding")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_Service", &CloudServiceBinding::m_Service, mrt::kFieldPrivate);
}

bool CloudServiceBinding::Initialize(const std::string& projectId)
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->Initialize(S(projectId));
}
bool CloudServiceBinding::StartEventHandler(const std::string& sessionInfo, int32_t eventsPerBlock, int32_t closeTimeout)
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->StartEventHandler(S(sessionInfo), eventsPerBlock, closeTimeout);
}
bool CloudServiceBinding::PauseEventHandler(bool flush)
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->PauseEventHandler(flush);
}
bool CloudServiceBinding::StopEventHandler()
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->StopEventHandler();
}
namespace
{
// Copies the names and values into a managed dictionary, the form in which both the dispatcher and
// the download take their headers.
HeaderDictionary* NewHeaders(const std::map<std::string, std::string>& headers)
{
    auto* dictionary = static_cast<HeaderDictionary*>(mrt::ObjectNew(mrt::GetClass<HeaderDictionary>()));
    dictionary->Constructor();
    for (const auto& [name, value] : headers)
        dictionary->set_Item(S(name), S(value));
    return dictionary;
}
} // namespace
// Translates the client's configuration into the service's own object. Values are taken at the
// time of the call, so a later change to the configuration does not reach the dispatcher until it
// is started again.
bool CloudServiceBinding::StartEventDispatcher(const AnalyticsConfig& config,
                                               const std::map<std::string, std::string>& headers)
{
    QCS::CloudService* s = m_Service;
    if (s == nullptr)
        return false;
    auto* serviceConfig = static_cast<QCS::CloudServiceConfig*>(mrt::ObjectNew(mrt::GetClass<QCS::CloudServiceConfig>()));
    serviceConfig->set_intSetting(config.eventsPerRequest);
    // Tells the service the JSON names for the session header and the event list through the two
    // text settings.
    serviceConfig->set_firstTextSetting(mrt::StringNew(AnalyticsSession::kSessionHeaderKey));
    serviceConfig->set_secondTextSetting(mrt::StringNew(AnalyticsSession::kEventsKey));
    serviceConfig->set_eventsEndPoint(S(config.EventsURL()));
    const std::vector<int32_t> retryDelays = config.RetryDelays();
    // The service gets an array of its own rather than the one in the configuration; without
    // delays it is empty, not null.
    auto* delays = mrt::ArrayNewOf<int32_t>(mrt::GetClass<int32_t>(), int64_t(retryDelays.size()));
    std::copy(retryDelays.begin(), retryDelays.end(), delays->Items());
    serviceConfig->set_retryIntervals(delays);
    return s->StartEventDispatcher(serviceConfig, NewHeaders(headers));
}
bool CloudServiceBinding::StopEventDispatcher()
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->StopEventDispatcher();
}
bool CloudServiceBinding::QueueEvent(const std::string& eventData, int32_t flags)
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->QueueEvent(S(eventData), QCS::CloudEventFlags(flags));
}
bool CloudServiceBinding::SaveFileFromServer(const std::string& fileName, const std::string& url,
                                             const std::map<std::string, std::string>& headers, mrt::Object* callback)
{
    QCS::CloudService* s = m_Service;
    // The service is given the callback object together with a method name. That name must stay
    // equal to the one AnalyticsSession registers for OnRemoteConfigDownloaded.
    return s != nullptr && s->SaveFileFromServer(S(fileName), S(url), NewHeaders(headers), callback,
                                                 mrt::StringNew("OnRemoteConfigDownloaded"));
}
bool CloudServiceBinding::SaveFile(const std::string& fileName, const std::string& data)
{
    QCS::CloudService* s = m_Service;
    return s != nullptr && s->SaveFile(S(fileName), S(data));
}
// Keeps "no file" apart from "empty file": a null result answers false and leaves data untouched,
// while empty text answers true.
bool CloudServiceBinding::RestoreFile(const std::string& fileName, std::string* data)
{
    QCS::CloudService* s = m_Service;
    if (s == nullptr)
        return false;
    mrt::String* text = s->RestoreFile(S(fileName));
    if (text == nullptr)
        return false;
    *data = Utf8(text);
    return true;
}

// --- session info ---

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AnalyticsSessionInfo, m_AppId) == 16 && offsetof(AnalyticsSessionInfo, m_UserId) == 24 &&
              offsetof(AnalyticsSessionInfo, m_SessionId) == 32 && offsetof(AnalyticsSessionInfo, m_Platform) == 40 &&
              offsetof(AnalyticsSessionInfo, m_SdkVersion) == 48);
#pragma GCC diagnostic pop

AnalyticsSessionInfo* AnalyticsSessionInfo::New(const std::string& appId, const std::string& userId, int64_t sessionId,
                                                const std::string& platform, const std::string& sdkVersion)
{
    auto* info = static_cast<AnalyticsSessionInfo*>(mrt::ObjectNew(mrt::GetClass<AnalyticsSessionInfo>()));
    info->m_AppId = S(appId);
    info->m_UserId = S(userId);
    info->m_SessionId = sessionId;
    info->m_Platform = S(platform);
    info->m_SdkVersion = S(sdkVersion);
    return info;
}

// Builds the header in a fresh object on each call. BeginSession passes the text to
// StartEventHandler and keeps a copy for GetSessionHeader.
std::string AnalyticsSessionInfo::ToJson() const
{
    JsonObject* header = NewObject();
    Put(header, "appid", m_AppId);
    Put(header, "userid", m_UserId);
    PutInteger(header, "sessionid", m_SessionId);
    Put(header, "platform", m_Platform);
    Put(header, "sdk_ver", m_SdkVersion);
    std::string text;
    SimpleJson::TrySerializeObject(header, &text);
    return text;
}

MRT_CLASS(AnalyticsSessionInfo, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsSessionInfo")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_AppId", &AnalyticsSessionInfo::m_AppId, mrt::kFieldPrivate);
    c.Field("m_UserId", &AnalyticsSessionInfo::m_UserId, mrt::kFieldPrivate);
    c.Field("m_SessionId", &AnalyticsSessionInfo::m_SessionId, mrt::kFieldPrivate);
    c.Field("m_Platform", &AnalyticsSessionInfo::m_Platform, mrt::kFieldPrivate);
    c.Field("m_SdkVersion", &AnalyticsSessionInfo::m_SdkVersion, mrt::kFieldPrivate);
}

// --- platform ---

AnalyticsPlatform* AnalyticsPlatform::New()
{
    return static_cast<AnalyticsPlatform*>(mrt::ObjectNew(mrt::GetClass<AnalyticsPlatform>()));
}

std::string AnalyticsPlatform::AppVersion() { return Utf8(Application::get_version()); }
std::string AnalyticsPlatform::BundleIdentifier() { return Utf8(Application::get_bundleIdentifier()); }
// These lower-case texts go out as "install_mode" and are also compared, after raising them, in
// IsDevelopmentDevice. A mode outside the four gives empty text, which SendDeviceInfo leaves out.
std::string AnalyticsPlatform::InstallModeText()
{
    switch (Application::get_installMode())
    {
        case ApplicationInstallMode::DeveloperBuild: return "developerbuild";
        case ApplicationInstallMode::Development: return "development";
        case ApplicationInstallMode::Adhoc: return "adhoc";
        case ApplicationInstallMode::Enterprise: return "enterprise";
        default: return std::string();
    }
}
bool AnalyticsPlatform::IsWebPlayer() { return Application::get_isWebPlayer(); }
bool AnalyticsPlatform::IsEditor() { return Application::get_isEditor(); }
bool AnalyticsPlatform::IsDebugBuild() { return Debug::get_isDebugBuild(); }
int32_t AnalyticsPlatform::LevelCount() { return Application::get_levelCount(); }
int32_t AnalyticsPlatform::LoadedLevel() { return Application::get_loadedLevel(); }
std::string AnalyticsPlatform::LoadedLevelName() { return Utf8(Application::get_loadedLevelName()); }
namespace
{
// Any negative value means no override, so code 0 can still be forced.
int32_t g_PlatformCodeOverride = -1;
} // namespace
int32_t AnalyticsPlatform::PlatformCode()
{
    return g_PlatformCodeOverride >= 0 ? g_PlatformCodeOverride : int32_t(Application::get_platform());
}
void AnalyticsPlatform::SetPlatformCodeOverride(int32_t code) { g_PlatformCodeOverride = code < 0 ? -1 : code; }
// A deny list: a code that does not appear in it passes, including one added to the engine later.
bool AnalyticsPlatform::IsSupportedPlatform(int32_t code)
{
    const int32_t unsupported[] = {3, 5, 9, 10, 17, 24, 25, 26, 27};
    for (int32_t each : unsupported)
        if (code == each)
            return false;
    return true;
}
// Only code 8 has a name; other codes go as decimal text, so 11 becomes "11". The platform lists
// of the configuration are matched against this text.
std::string AnalyticsPlatform::PlatformName() { return PlatformCode() == 8 ? "IPhonePlayer" : std::to_string(PlatformCode()); }
std::string AnalyticsPlatform::EngineVersion() { return Utf8(Application::get_quarnVersion()); }
std::string AnalyticsPlatform::DeviceModel() { return Utf8(SystemInfo::get_deviceModel()); }
std::string AnalyticsPlatform::DeviceUniqueIdentifier() { return Utf8(SystemInfo::get_deviceUniqueIdentifier()); }
std::string AnalyticsPlatform::OperatingSystem() { return Utf8(SystemInfo::get_operatingSystem()); }
std::string AnalyticsPlatform::ProcessorType() { return Utf8(SystemInfo::get_processorType()); }
int32_t AnalyticsPlatform::SystemMemorySize() { return SystemInfo::get_systemMemorySize(); }
int64_t AnalyticsPlatform::RandomSessionId()
{
    static std::mt19937_64 s_Random{std::random_device{}()};
    // Clearing the top bit keeps the number from turning negative when it is converted to int64_t.
    return int64_t(s_Random() & 0x7FFFFFFFFFFFFFFFull);
}

// --- store ---

const char* const AnalyticsStore::kFileName = "values";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// The managed field registration and this offset describe the same layout, so a member placed
// before m_Values stops the build.
static_assert(offsetof(AnalyticsStore, m_Values) == 16);
#pragma GCC diagnostic pop

AnalyticsStore* AnalyticsStore::New()
{
    auto* store = static_cast<AnalyticsStore*>(mrt::ObjectNew(mrt::GetClass<AnalyticsStore>()));
    store->m_Values = NewObject();
    return store;
}

MRT_CLASS(AnalyticsStore, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsStore")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_Values", &AnalyticsStore::m_Values, mrt::kFieldPrivate);
}

// Replaces the whole content, even when the text is empty or unreadable, so nothing of an earlier
// load remains. Text, booleans and numbers are taken over; null, arrays and nested objects are
// dropped.
void AnalyticsStore::LoadText(const std::string& text)
{
    m_Values = NewObject();
    if (text.empty())
        return;
    mrt::Object* root = nullptr;
    if (!SimpleJson::TryDeserializeObjectUtf8(text.data(), text.size(), &root) || root == nullptr ||
        root->klass != mrt::GetClass<JsonObject>())
        return;
    auto* object = static_cast<JsonObject*>(root);
    for (int32_t i = 0; i < object->get_Count(); ++i)
    {
        mrt::Object* value = object->ValueAt(i);
        if (value == nullptr)
            continue;
        if (value->klass == mrt::GetClass<mrt::String>() || value->klass == mrt::GetClass<bool>())
            m_Values->set_Item(object->KeyAt(i), value);
        else if (value->klass == mrt::GetClass<int64_t>() || value->klass == mrt::GetClass<double>())
        {
            // Numbers are brought to int64_t on the way in, so 12.9 is kept as 12. GetInteger can
            // then do with just the boolean and int64_t kinds.
            int64_t number = JsonInteger(value, 0);
            m_Values->set_Item(object->KeyAt(i), mrt::Box(mrt::GetClass<int64_t>(), &number));
        }
    }
}

std::string AnalyticsStore::SaveText() const
{
    std::string text;
    SimpleJson::TrySerializeObject(m_Values, &text);
    return text;
}

void AnalyticsStore::Load(CloudServiceBinding& binding)
{
    std::string text;
    // A failed restore leaves an empty store, as on a first run, and StartSession then makes a new
    // user id.
    if (binding.RestoreFile(kFileName, &text))
        LoadText(text);
    else
        m_Values = NewObject();
}

void AnalyticsStore::Save(CloudServiceBinding& binding) const { binding.SaveFile(kFileName, SaveText()); }

namespace
{
// Makes a missing key and a missing dictionary look the same to the getters: both give null.
mrt::Object* StoredValue(EventData* values, const std::string& key)
{
    mrt::Object* value = nullptr;
    if (values == nullptr || !values->TryGetValue(S(key), value))
        return nullptr;
    return value;
}
} // namespace

// Tells a missing key from one that holds empty text, 0 or false, which the getters alone cannot
// do.
bool AnalyticsStore::Has(const std::string& key) const { return m_Values != nullptr && m_Values->ContainsKey(S(key)); }
std::string AnalyticsStore::GetText(const std::string& key) const
{
    mrt::Object* value = StoredValue(m_Values, key);
    return value != nullptr && value->klass == mrt::GetClass<mrt::String>() ? Utf8(static_cast<mrt::String*>(value))
                                                                           : std::string();
}
int64_t AnalyticsStore::GetInteger(const std::string& key, int64_t fallback) const
{
    mrt::Object* value = StoredValue(m_Values, key);
    if (value == nullptr)
        return fallback;
    // Flags written by SetBoolean are read back through here as 1 or 0; text falls through to the
    // fallback.
    if (value->klass == mrt::GetClass<bool>())
        return JsonBool(value, false) ? 1 : 0;
    if (value->klass == mrt::GetClass<int64_t>())
        return JsonInteger(value, fallback);
    return fallback;
}
void AnalyticsStore::SetText(const std::string& key, const std::string& value) { m_Values->set_Item(S(key), S(value)); }
void AnalyticsStore::SetInteger(const std::string& key, int64_t value)
{
    m_Values->set_Item(S(key), mrt::Box(mrt::GetClass<int64_t>(), &value));
}
void AnalyticsStore::SetBoolean(const std::string& key, bool value)
{
    m_Values->set_Item(S(key), mrt::Box(mrt::GetClass<bool>(), &value));
}

// --- session ---

const char* const AnalyticsSession::kRemoteConfigFileName = "config";
const char* const AnalyticsSession::kSessionHeaderKey = "header";
const char* const AnalyticsSession::kEventsKey = "events";

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// Checks every field against its fixed place. m_Supported at 108 is followed by padding, because
// the pointer m_SessionHeader needs an address divisible by 8 and so lands on 112.
static_assert(offsetof(AnalyticsSession, m_Config) == 16 && offsetof(AnalyticsSession, m_Store) == 24 &&
              offsetof(AnalyticsSession, m_Platform) == 32 && offsetof(AnalyticsSession, m_Binding) == 40 &&
              offsetof(AnalyticsSession, m_SessionInfo) == 48 && offsetof(AnalyticsSession, m_UserId) == 56 &&
              offsetof(AnalyticsSession, m_AppId) == 64 && offsetof(AnalyticsSession, m_LastActivity) == 72 &&
              offsetof(AnalyticsSession, m_LastPlayTimeUpdate) == 80 && offsetof(AnalyticsSession, m_PlayTime) == 88 &&
              offsetof(AnalyticsSession, m_InteractionCount) == 96 && offsetof(AnalyticsSession, m_State) == 104 &&
              offsetof(AnalyticsSession, m_Supported) == 108 && offsetof(AnalyticsSession, m_SessionHeader) == 112 &&
              offsetof(AnalyticsSession, m_LogHandler) == 120);
#pragma GCC diagnostic pop

// Makes a stopped session whose helper objects and texts are all set, so later methods need no
// null checks for them. m_SessionInfo stays unset until BeginSession.
AnalyticsSession* AnalyticsSession::New(bool supported)
{
    auto* session = static_cast<AnalyticsSession*>(mrt::ObjectNew(mrt::GetClass<AnalyticsSession>()));
    session->m_Supported = supported;
    session->m_State = kStopped;
    session->m_Store = AnalyticsStore::New();
    session->m_Platform = AnalyticsPlatform::New();
    // A binding without a service stands in until StartSession brings the real one; its calls
    // answer false.
    session->m_Binding = CloudServiceBinding::New(nullptr);
    session->m_UserId = S(std::string());
    session->m_AppId = S(std::string());
    session->m_SessionHeader = S(std::string());
    session->ResetConfig();
    // An unsupported session is a stub: it listens to no log messages, and its public calls answer
    // UnsupportedPlatform from m_Supported.
    if (!supported)
        return session;
    static const mrt::MethodInfo* method =
        mrt::ClassFindMethod(mrt::GetClass<AnalyticsSession>(), "OnLogMessageReceived", 3, 1);
    // The method is found by name and parameter count, so it has to stay registered in the class
    // table with its three parameters. The delegate is kept in a field because DestroyInstance
    // must remove this same one.
    session->m_LogHandler = static_cast<Application::LogCallback*>(
        mrt::DelegateNew(mrt::GetClass<Application::LogCallback>(), session, method));
    Application::add_logMessageReceived(session->m_LogHandler);
    return session;
}

void AnalyticsSession::ResetConfig() { m_Config = AnalyticsConfig::New(); }

// Zero until a first session has begun; afterwards it keeps the last id, also while paused or
// stopped.
int64_t AnalyticsSession::GetSessionId() const { return m_SessionInfo != nullptr ? m_SessionInfo->m_SessionId : 0; }
std::string AnalyticsSession::GetUserId() const { return Utf8(m_UserId); }
std::string AnalyticsSession::GetSessionHeader() const { return Utf8(m_SessionHeader); }

void AnalyticsSession::OnLogMessageReceived(mrt::String*, mrt::String*, LogType type)
{
    // An exception may be the last thing a run reports, so the play time up to it is counted and
    // saved right away. A paused session is left alone because its time was settled in Pause.
    if (type == LogType::Exception && m_State == kStarted && m_Config->enabled)
        UpdatePlayTime();
}

// Only looks up and does not create, so callbacks that arrive before the first start or after
// DestroyInstance get null and do nothing.
AnalyticsSession* AnalyticsSession::Instance()
{
    const ScriptingGCHandle handle = InstanceHandle();
    return handle != 0 ? reinterpret_cast<AnalyticsSession*>(ScriptingGCHandleGetTarget(handle)) : nullptr;
}
AnalyticsSession& AnalyticsSession::GetOrCreate()
{
    if (InstanceHandle() == 0)
    {
        const bool supported = AnalyticsPlatform::IsSupportedPlatform(AnalyticsPlatform::PlatformCode());
        AnalyticsSession* session = New(supported);
        // The handle is stored before the tracker is made, because the tracker's callbacks reach
        // the session through Instance.
        InstanceHandle() = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(session));
        if (supported)
            AnalyticsInputTracker::Create();
    }
    return *Instance();
}

// --- input tracker ---

void AnalyticsInputTracker::Update()
{
    AnalyticsSession* session = AnalyticsSession::Instance();
    if (session == nullptr)
        return;
    // With the mouse, the press of button 0 counts; otherwise the first touch counts only in phase
    // 0. A held button or finger thus does not add an interaction on each frame.
    if (m_MouseMode)
    {
        if (Input::GetMouseButtonDown(0))
            session->OnUserInteraction();
    }
    else if (Input::get_touchCount() > 0 && Input::GetTouch(0).m_Phase == 0)
        session->OnUserInteraction();
}

void AnalyticsInputTracker::OnLevelWasLoaded(int32_t level)
{
    if (AnalyticsSession* session = AnalyticsSession::Instance())
        session->OnLevelLoaded(level);
}

void AnalyticsInputTracker::OnApplicationPause(bool paused)
{
    AnalyticsSession* session = AnalyticsSession::Instance();
    if (session == nullptr)
        return;
    // A pause and its end come through the same callback. The session's own state checks make a
    // repeated pause, or an end without a pause, do nothing.
    if (paused)
        session->Pause();
    else
        session->Resume();
}

void AnalyticsInputTracker::OnApplicationQuit()
{
    // Stop settles the play time through Pause first, so quitting without an earlier pause does
    // not lose it.
    if (AnalyticsSession* session = AnalyticsSession::Instance())
        session->Stop();
}

// Makes the hidden object that feeds engine callbacks to the session. Null means the component or
// its script instance could not be made; GetOrCreate goes on without it, and level, pause and
// touch callbacks then do not arrive.
AnalyticsInputTracker* AnalyticsInputTracker::Create()
{
    Quarn::GameObject& gameObject = CreateGameObjectWithTransform("QuarnAnalyticsTracker");
    gameObject.SetHideFlags(61);
    std::string error;
    Quarn::Component* component =
        AddComponentWithScriptClass(gameObject, ClassID::MonoBehaviour, mrt::GetClass<AnalyticsInputTracker>(), error);
    if (component == nullptr)
        return nullptr;
    // The object has to outlive level changes, since it reports them through OnLevelWasLoaded.
    QuarnEngine::Object::DontDestroyOnLoad(WrapperOf<QuarnEngine::Object>(&gameObject));
    component->SetHideFlags(3);
    auto* tracker = reinterpret_cast<AnalyticsInputTracker*>(static_cast<::MonoBehaviour*>(component)->GetInstance());
    // Chosen once at creation: mouse in the web player and the editor, touch elsewhere.
    if (tracker != nullptr)
        tracker->m_MouseMode = AnalyticsPlatform::IsWebPlayer() || AnalyticsPlatform::IsEditor();
    return tracker;
}

MRT_CLASS(AnalyticsInputTracker, MonoBehaviour, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsInputTracker")
{
    // The callbacks are registered under these exact names; a method renamed in C++ alone keeps
    // its managed name.
    c.Field("m_MouseMode", &AnalyticsInputTracker::m_MouseMode, mrt::kFieldPrivate);
    c.Method<&AnalyticsInputTracker::Update>("Update", kManagedPrivate);
    c.Method<&AnalyticsInputTracker::OnLevelWasLoaded>("OnLevelWasLoaded", kManagedPrivate);
    c.Method<&AnalyticsInputTracker::OnApplicationPause>("OnApplicationPause", kManagedPrivate);
    c.Method<&AnalyticsInputTracker::OnApplicationQuit>("OnApplicationQuit", kManagedPrivate);
}
void AnalyticsSession::DestroyInstance()
{
    AnalyticsSession* session = Instance();
    if (session == nullptr)
        return;
    // The log delegate points at the session, so it is removed before the handle is freed;
    // otherwise log messages would still reach a session that is no longer the client object.
    if (session->m_LogHandler != nullptr)
    {
        Application::remove_logMessageReceived(session->m_LogHandler);
        session->m_LogHandler = nullptr;
    }
    ScriptingGCHandleFree(InstanceHandle());
    // Back to zero so that the next GetOrCreate makes a new session instead of using a freed
    // handle.
    InstanceHandle() = 0;
}

MRT_CLASS(AnalyticsPlatform, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsPlatform")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
}

MRT_CLASS(AnalyticsSession, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsSession")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_Config", &AnalyticsSession::m_Config, mrt::kFieldPrivate);
    c.Field("m_Store", &AnalyticsSession::m_Store, mrt::kFieldPrivate);
    c.Field("m_Platform", &AnalyticsSession::m_Platform, mrt::kFieldPrivate);
    c.Field("m_Binding", &AnalyticsSession::m_Binding, mrt::kFieldPrivate);
    c.Field("m_SessionInfo", &AnalyticsSession::m_SessionInfo, mrt::kFieldPrivate);
    c.Field("m_UserId", &AnalyticsSession::m_UserId, mrt::kFieldPrivate);
    c.Field("m_AppId", &AnalyticsSession::m_AppId, mrt::kFieldPrivate);
    c.Field("m_LastActivity", &AnalyticsSession::m_LastActivity, mrt::kFieldPrivate);
    c.Field("m_LastPlayTimeUpdate", &AnalyticsSession::m_LastPlayTimeUpdate, mrt::kFieldPrivate);
    c.Field("m_PlayTime", &AnalyticsSession::m_PlayTime, mrt::kFieldPrivate);
    c.Field("m_InteractionCount", &AnalyticsSession::m_InteractionCount, mrt::kFieldPrivate);
    c.Field("m_State", &AnalyticsSession::m_State, mrt::kFieldPrivate);
    c.Field("m_Supported", &AnalyticsSession::m_Supported, mrt::kFieldPrivate);
    c.Field("m_SessionHeader", &AnalyticsSession::m_SessionHeader, mrt::kFieldPrivate);
    c.Field("m_LogHandler", &AnalyticsSession::m_LogHandler, mrt::kFieldPrivate);
    // Both methods are reached by name, one through the download callback and the other through
    // the lookup in New, so these strings are part of their contract.
    c.Method<&AnalyticsSession::OnRemoteConfigDownloaded>("OnRemoteConfigDownloaded");
    c.Method<&AnalyticsSession::OnLogMessageReceived>("OnLogMessageReceived", kManagedPrivate);
}

namespace
{
// Builds a random id in the UUID version 4 form: the third group starts with 4 and the fourth with
// 8, 9, a or b. Low bits 0xabc of the first number give the group "4abc". The text has 36
// characters and fits the buffer with its end mark.
std::string NewGuidText()
{
    static std::mt19937_64 s_Random{std::random_device{}()};
    const uint64_t a = s_Random(), b = s_Random();
    char text[40];
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%012llx", unsigned(a >> 32), unsigned((a >> 16) & 0xFFFF),
                  unsigned((a & 0x0FFF) | 0x4000), unsigned(((b >> 48) & 0x3FFF) | 0x8000),
                  static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFull));
    return text;
}

std::string SdkVersionText() { return kSdkVersionPrefix + AnalyticsPlatform::EngineVersion(); }
} // namespace

// Order matters throughout. The binding must be set and initialized before the store can be read,
// the store gives the user id that the configuration request sends, and the configuration decides
// the limits and whether a session begins. A call on a running session answers Ok and changes
// nothing.
AnalyticsResult AnalyticsSession::StartSession(const std::string& appId, CloudServiceBinding* binding)
{
    if (!m_Supported)
        return AnalyticsResult::UnsupportedPlatform;
    if (appId.empty())
        return AnalyticsResult::InvalidData;
    if (m_State == kStarted)
        return AnalyticsResult::Ok;
    // Null is replaced by a binding without a service, so m_Binding can be dereferenced
    // everywhere.
    m_Binding = binding != nullptr ? binding : CloudServiceBinding::New(nullptr);
    m_AppId = S(appId);
    m_Binding->Initialize(appId);
    m_Store->Load(*m_Binding);
    std::string userId = m_Store->GetText(kUserIdKey);
    // First run, or a store that could not be read. The id is saved at once so that the next run
    // finds the same one.
    if (userId.empty())
    {
        userId = NewGuidText();
        m_Store->SetText(kUserIdKey, userId);
        m_Store->Save(*m_Binding);
    }
    m_UserId = S(userId);
    // Starts again from the defaults, so values from an earlier start in this process do not shine
    // through where the stored text has no key.
    ResetConfig();
    std::string stored;
    // The copy saved by an earlier download applies at once, so the session need not wait for the
    // network.
    if (m_Binding->RestoreFile(kRemoteConfigFileName, &stored))
        m_Config->ApplyJson(stored, AnalyticsPlatform::PlatformName());
    FetchRemoteConfig();
    // Measured after the configuration was applied, since that may change the limit. The length is
    // in bytes: with the default of 100, an id of 100 bytes passes and one of 101 does not.
    if (int64_t(appId.size()) > m_Config->maxAppIdLength)
        return AnalyticsResult::SizeLimitReached;
    // Set even when analytics is disabled, so later calls answer AnalyticsDisabled rather than
    // NotInitialized.
    m_State = kStarted;
    if (!m_Config->enabled)
        return AnalyticsResult::Ok;
    m_LastActivity = m_Store->GetInteger(kLastActivityKey, 0);
    // A last activity of 0 means that none was stored, which counts as new without consulting the
    // timeout.
    BeginSession(m_LastActivity == 0 || IsSessionExpired());
    // The level already loaded at start is reported by hand. This must follow BeginSession, which
    // opens the event handler that takes the event.
    OnLevelLoaded(AnalyticsPlatform::LoadedLevel());
    return AnalyticsResult::Ok;
}

bool AnalyticsSession::IsSessionExpired() const
{
    // Strictly longer than the timeout: with 1800000 ms, a gap of exactly 1800000 still continues
    // the session and 1800001 ends it. The gap is widened to 64 bits, so days of absence do not
    // overflow.
    return int64_t(m_Config->sessionTimeoutMilliseconds) < AnalyticsNow() - m_LastActivity;
}

// Opens the event handler for a new or continued session. A new one zeroes the counters and draws
// an id; a continued one takes both from the store. Either way the activity time is set to now at
// the end, so callers must test for expiry before calling.
void AnalyticsSession::BeginSession(bool isNew)
{
    int64_t sessionId;
    if (isNew)
    {
        m_PlayTime = 0;
        m_InteractionCount = 0;
        // The zeros are written before the new id, so the old session's totals are not left in the
        // store beside it.
        SaveCounters();
        sessionId = AnalyticsPlatform::RandomSessionId();
        m_Store->SetInteger(kSessionIdKey, sessionId);
        m_Store->Save(*m_Binding);
    }
    else
    {
        m_PlayTime = m_Store->GetInteger(kPlayTimeKey, 0);
        m_InteractionCount = m_Store->GetInteger(kInteractionsKey, 0);
        sessionId = m_Store->GetInteger(kSessionIdKey, 0);
        // The store can hold an activity time without a usable id; 0 is taken as missing and
        // replaced.
        if (sessionId == 0)
        {
            sessionId = AnalyticsPlatform::RandomSessionId();
            m_Store->SetInteger(kSessionIdKey, sessionId);
            m_Store->Save(*m_Binding);
        }
    }
    AnalyticsSessionInfo* info =
        AnalyticsSessionInfo::New(Utf8(m_AppId), Utf8(m_UserId), sessionId, AnalyticsPlatform::PlatformName(), SdkVersionText());
    m_SessionInfo = info;
    const std::string header = info->ToJson();
    m_SessionHeader = S(header);
    // Must come before the events below. The block size and close timeout are handed over here, so
    // a configuration downloaded later affects them only at the next BeginSession.
    m_Binding->StartEventHandler(header, m_Config->eventsPerBlock, m_Config->closeTimeoutSeconds);
    if (isNew)
        QueueEvent("appStart", 1, nullptr);
    SendDeviceInfo();
    m_LastActivity = AnalyticsNow();
    m_Store->SetInteger(kLastActivityKey, m_LastActivity);
    m_Store->SetInteger(kSessionIdKey, sessionId);
    m_Store->Save(*m_Binding);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(AnalyticsEvent, m_Values) == 16 && offsetof(AnalyticsEvent, m_Flags) == 24);
#pragma GCC diagnostic pop

// The time is taken when the event is made, not when it is sent, so events that wait in the queue
// keep their own time.
AnalyticsEvent* AnalyticsEvent::New(const char* type, int32_t flags)
{
    auto* event = static_cast<AnalyticsEvent*>(mrt::ObjectNew(mrt::GetClass<AnalyticsEvent>()));
    event->m_Values = NewObject();
    event->m_Flags = flags;
    PutText(event->m_Values, "type", type);
    PutInteger(event->m_Values, "t", AnalyticsNow());
    return event;
}

// Stores each member at the top level, where a key "type" or "t" would replace the one set in New.
// Script parameters are therefore nested under "params" by CustomEvent.
void AnalyticsEvent::Add(EventData* members)
{
    if (members == nullptr)
        return;
    for (int32_t i = 0; i < members->get_Count(); ++i)
        m_Values->set_Item(members->KeyAt(i), members->ValueAt(i));
}

bool AnalyticsEvent::ToJson(std::string* text) const
{
    return m_Values != nullptr && SimpleJson::TrySerializeObject(m_Values, text);
}

MRT_CLASS(AnalyticsEvent, mrt::Object, kQuarnEngineImage, "QuarnEngine.Analytics", "AnalyticsEvent")
{
    c.TypeFlags(mrt::kTypeAttrNotPublic | mrt::kTypeAttrSealed);
    c.Field("m_Values", &AnalyticsEvent::m_Values, mrt::kFieldPrivate);
    c.Field("m_Flags", &AnalyticsEvent::m_Flags, mrt::kFieldPrivate);
}

// Wraps the members into an event and passes its JSON on. It checks neither state nor limits,
// which is the callers' task; an event that cannot be serialized is dropped. A null members
// argument gives an event with just its type and time.
void AnalyticsSession::QueueEvent(const char* type, int32_t flags, mrt::Object* members)
{
    AnalyticsEvent* event = AnalyticsEvent::New(type, flags);
    event->Add(static_cast<EventData*>(members));
    std::string text;
    if (event->ToJson(&text))
        m_Binding->QueueEvent(text, event->m_Flags);
}

// Sends the device description only when one of four tracked values differs from what was last
// sent, and names the differing ones under "changed". On a first run all four are missing, so all
// four are listed.
void AnalyticsSession::SendDeviceInfo()
{
    const std::string appVersion = AnalyticsPlatform::AppVersion();
    const std::string os = AnalyticsPlatform::OperatingSystem();
    const std::string sdk = SdkVersionText();
    const bool debug = AnalyticsPlatform::IsDebugBuild();
    std::vector<std::string> changed;
    // Has is asked separately because GetText answers empty text for a missing key; a device with
    // an empty value would otherwise look unchanged on its first run.
    if (!m_Store->Has(kTrackedAppVersion) || m_Store->GetText(kTrackedAppVersion) != appVersion)
        changed.push_back("app_ver");
    if (!m_Store->Has(kTrackedOs) || m_Store->GetText(kTrackedOs) != os)
        changed.push_back("os_ver");
    if (!m_Store->Has(kTrackedSdk) || m_Store->GetText(kTrackedSdk) != sdk)
        changed.push_back("sdk_ver");
    // The same holds here: a missing flag reads as 0, which equals a build without debugging.
    if (!m_Store->Has(kTrackedDebug) || (m_Store->GetInteger(kTrackedDebug, 0) != 0) != debug)
        changed.push_back("debug_build");
    if (changed.empty())
        return;
    JsonObject* info = NewObject();
    PutText(info, "platform", AnalyticsPlatform::PlatformName());
    const std::pair<const char*, std::string> texts[] = {
        {"model", AnalyticsPlatform::DeviceModel()},
        {"device_id", AnalyticsPlatform::DeviceUniqueIdentifier()},
        {"processor", AnalyticsPlatform::ProcessorType()},
        {"system_memory", std::to_string(AnalyticsPlatform::SystemMemorySize())},
        {"engine_ver", AnalyticsPlatform::EngineVersion()},
        {"app_ver", appVersion},
        {"bundle_id", AnalyticsPlatform::BundleIdentifier()},
        {"install_mode", AnalyticsPlatform::InstallModeText()},
    };
    // Values that the platform cannot supply come as empty text and are left out instead of being
    // sent blank.
    for (const auto& [key, value] : texts)
        if (!value.empty())
            PutText(info, key, value);
    PutBoolean(info, "debug_build", debug);
    PutText(info, "os_ver", os);
    // An identity set in an earlier run is repeated with the device description, with its flag
    // read back as a boolean.
    if (m_Store->Has(kIdentityKey))
    {
        PutText(info, "identity", m_Store->GetText(kIdentityKey));
        PutBoolean(info, "identity_flag", m_Store->GetInteger(kIdentityFlagKey, 0) != 0);
    }
    Put(info, "changed", NewTextArray(changed));
    QueueEvent("deviceInfo", 2, info);
    // Recorded after the event was queued, so the next BeginSession compares against what this
    // event carried.
    m_Store->SetText(kTrackedAppVersion, appVersion);
    m_Store->SetText(kTrackedOs, os);
    m_Store->SetText(kTrackedSdk, sdk);
    m_Store->SetBoolean(kTrackedDebug, debug);
    m_Store->Save(*m_Binding);
}

// Checks a script's event and queues it. Nothing is counted or queued until every check on name
// and parameters has passed. Both the started and the paused state accept events.
AnalyticsResult AnalyticsSession::CustomEvent(const std::string& name, EventData* parameters)
{
    if (!m_Supported)
        return AnalyticsResult::UnsupportedPlatform;
    if (m_State != kStarted && m_State != kPaused)
        return AnalyticsResult::NotInitialized;
    if (name.empty())
        return AnalyticsResult::InvalidData;
    // Lengths count UTF-16 units, as the managed texts do.
    if (int64_t(S(name)->length) > m_Config->maxEventNameLength)
        return AnalyticsResult::SizeLimitReached;
    if (!m_Config->enabled)
        return AnalyticsResult::AnalyticsDisabled;
    if (parameters != nullptr)
    {
        if (parameters->get_Count() > m_Config->maxParameters)
            return AnalyticsResult::TooManyItems;
        // Adds up the lengths of keys and values over all parameters, not for each one: "level"
        // with the int32 value 12 counts 5 + 2 = 7 toward the default limit of 500. A null value
        // counts only its key.
        int64_t total = 0;
        for (int32_t i = 0; i < parameters->get_Count(); ++i)
        {
            mrt::String* key = parameters->KeyAt(i);
            total += key != nullptr ? key->length : 0;
            mrt::Object* value = parameters->ValueAt(i);
            if (value == nullptr)
                continue;
            if (!IsAllowedParameter(value))
                return AnalyticsResult::InvalidData;
            mrt::String* text = TextOf(value);
            total += text != nullptr ? text->length : 0;
        }
        if (total > m_Config->maxParameterText)
            return AnalyticsResult::SizeLimitReached;
    }
    // Last of the checks, because it uses up a place in the hour; an event refused above costs
    // nothing.
    if (!CheckRateLimit(m_Config->customEventsPerHour))
        return AnalyticsResult::TooManyRequests;
    JsonObject* members = NewObject();
    PutText(members, "name", name);
    if (parameters != nullptr)
    {
        // Parameters go into a new object, so replacing values by their text does not alter the
        // caller's dictionary.
        JsonObject* copy = NewObject();
        for (int32_t i = 0; i < parameters->get_Count(); ++i)
        {
            mrt::Object* value = parameters->ValueAt(i);
            // Kinds without a JSON form go as their text.
            if (value != nullptr && (value->klass == mrt::GetClass<char16_t>() || value->klass == mrt::GetClass<int8_t>() ||
                                     value->klass == mrt::GetClass<uint8_t>()))
                value = TextOf(value);
            copy->set_Item(parameters->KeyAt(i), value);
        }
        Put(members, "params", copy);
    }
    QueueEvent("custom", 0, members);
    return AnalyticsResult::Ok;
}

// Counts events in a window of one hour that starts with its first event, and takes a place when
// it answers true. With a limit of 100, the event that finds a count of 99 is accepted and stored
// as 100; the next one is refused until the hour is over. A refusal changes nothing in the store.
bool AnalyticsSession::CheckRateLimit(int32_t limit)
{
    const int64_t now = AnalyticsNow();
    // With no stored start, the fallback lies exactly one hour back, so the test below opens a new
    // window at once.
    int64_t start = m_Store->GetInteger(kRateStartKey, now - kHourMilliseconds);
    int64_t count;
    if (now - start >= kHourMilliseconds)
    {
        start = now;
        count = 1;
    }
    else
    {
        count = m_Store->GetInteger(kRateCountKey, 0);
        if (count >= limit)
            return false;
        ++count;
    }
    m_Store->SetInteger(kRateStartKey, start);
    m_Store->SetInteger(kRateCountKey, count);
    return true;
}

AnalyticsResult AnalyticsSession::SetUserIdentity(const std::string& text, bool flag)
{
    if (!m_Supported)
        return AnalyticsResult::UnsupportedPlatform;
    if (m_State != kStarted && m_State != kPaused)
        return AnalyticsResult::NotInitialized;
    if (text.empty())
        return AnalyticsResult::InvalidData;
    if (!m_Config->enabled)
        return AnalyticsResult::AnalyticsDisabled;
    // Repeating the stored identity text is answered with Ok and queues no second event.
    if (m_Store->Has(kIdentityKey) && m_Store->GetText(kIdentityKey) == text)
        return AnalyticsResult::Ok;
    m_Store->SetText(kIdentityKey, text);
    m_Store->SetBoolean(kIdentityFlagKey, flag);
    // Saved before the event is queued, so the identity is on file for later device descriptions
    // whatever becomes of the event.
    m_Store->Save(*m_Binding);
    JsonObject* members = NewObject();
    PutText(members, "identity", text);
    PutBoolean(members, "identity_flag", flag);
    Put(members, "changed", NewTextArray({"identity"}));
    QueueEvent("userIdentity", 2, members);
    return AnalyticsResult::Ok;
}

void AnalyticsSession::SaveCounters()
{
    m_Store->SetInteger(kPlayTimeKey, m_PlayTime);
    m_Store->SetInteger(kInteractionsKey, m_InteractionCount);
    m_Store->Save(*m_Binding);
}

// Adds to the session total and sends the total, not the part just added: 40 seconds followed by
// 20 sends 40 and then 60. The counters are saved before the event goes out. Interactions are
// included only when there are some.
void AnalyticsSession::AddPlayTime(int64_t seconds)
{
    m_PlayTime += seconds;
    SaveCounters();
    JsonObject* members = NewObject();
    if (m_InteractionCount > 0)
        PutInteger(members, "interactions", m_InteractionCount);
    PutInteger(members, "playtime", m_PlayTime);
    QueueEvent("playTime", 0, members);
}

// Counts the time since the last count, or since the last activity when nothing was counted after
// the session began or resumed. A span of 2500 ms adds 2 seconds.
void AnalyticsSession::UpdatePlayTime()
{
    const int64_t now = AnalyticsNow();
    const int64_t from = m_LastPlayTimeUpdate != 0 ? m_LastPlayTimeUpdate : m_LastActivity;
    const int64_t seconds = (now - from) / 1000;
    // Below one full second no event is sent, yet the activity time is still moved on, since the
    // expiry test depends on it.
    if (seconds > 0)
    {
        AddPlayTime(seconds);
        m_LastPlayTimeUpdate = now;
    }
    m_LastActivity = now;
    m_Store->SetInteger(kLastActivityKey, m_LastActivity);
    m_Store->Save(*m_Binding);
    SaveCounters();
}

void AnalyticsSession::Pause()
{
    if (m_State != kStarted)
        return;
    // The state changes first, so a repeated call returns at the check above.
    m_State = kPaused;
    // Must run before the handler is paused, because it queues the closing playTime event. It also
    // stores the time of the pause, from which Resume measures the absence.
    if (m_Config->enabled)
        UpdatePlayTime();
    m_Binding->PauseEventHandler(true);
}

void AnalyticsSession::Resume()
{
    if (m_State != kPaused || !m_Config->enabled)
        return;
    // Without this reset, the next count would start at the time before the pause and include the
    // absence. At 0 it starts from m_LastActivity, which BeginSession sets to now.
    m_LastPlayTimeUpdate = 0;
    m_State = kStarted;
    // The argument is evaluated before BeginSession overwrites m_LastActivity: a short pause
    // continues the session with its id and counters, a longer one starts a new session.
    BeginSession(IsSessionExpired());
}

void AnalyticsSession::Stop()
{
    // Pause leaves the state at kPaused, so the check below lets a running session through and
    // turns back only one that was already stopped.
    if (m_State == kStarted)
        Pause();
    if (m_State == kStopped)
        return;
    m_State = kStopped;
    m_Binding->StopEventHandler();
    m_Binding->StopEventDispatcher();
}

// Counts play time up to the level change, then reports the level as a custom event named
// "levelLoaded". It goes straight to QueueEvent, so it neither uses up the hourly allowance nor
// meets the parameter limits.
void AnalyticsSession::OnLevelLoaded(int32_t levelIndex)
{
    if (m_State == kStopped || !m_Config->enabled)
        return;
    if (m_LastActivity != 0)
    {
        const int64_t now = AnalyticsNow();
        // The same starting point as in UpdatePlayTime, but m_LastActivity stays as it is; only
        // the time of the last count moves.
        const int64_t from = m_LastPlayTimeUpdate != 0 ? m_LastPlayTimeUpdate : m_LastActivity;
        const int64_t seconds = (now - from) / 1000;
        if (seconds > 0)
        {
            AddPlayTime(seconds);
            m_LastPlayTimeUpdate = now;
        }
    }
    JsonObject* members = NewObject();
    PutText(members, "name", "levelLoaded");
    JsonObject* params = NewObject();
    PutInteger(params, "index", levelIndex);
    PutInteger(params, "count", AnalyticsPlatform::LevelCount());
    PutText(params, "level", AnalyticsPlatform::LoadedLevelName());
    Put(members, "params", params);
    QueueEvent("custom", 0, members);
}

// Asks for a newer configuration. Whichever way it ends, OnRemoteConfigDownloaded must run,
// because that is where the dispatcher is started.
void AnalyticsSession::FetchRemoteConfig()
{
    const std::string endpoint = GetServiceSettings().analyticsConfigEndpoint;
    // Without a configuration endpoint the fetch ends at once, as a failed
    // one does.
    if (endpoint.empty())
    {
        OnRemoteConfigDownloaded(mrt::StringNew(kRemoteConfigFileName), nullptr, false, 0);
        return;
    }
    std::map<std::string, std::string> headers;
    if (!AnalyticsPlatform::IsWebPlayer() && AnalyticsPlatform::PlatformCode() != 17)
    {
        headers["X-Platform"] = AnalyticsPlatform::PlatformName();
        headers["X-Sdk-Version"] = SdkVersionText();
        headers["X-User-Id"] = Utf8(m_UserId);
        // Sends back the tag of the last answer, with which HTTP lets the server reply that
        // nothing has changed.
        const std::string tag = m_Store->GetText(kEntityTagKey);
        if (!tag.empty())
            headers["If-None-Match"] = tag;
    }
    // The app id follows the endpoint directly, so the setting has to end with its separator: the
    // id "abc" adds "abc/config.json".
    const std::string url = endpoint + Utf8(m_AppId) + "/config.json";
    // A false answer means that no download was begun and no callback will come from it, so the
    // failed result is reported from here.
    if (!m_Binding->SaveFileFromServer(kRemoteConfigFileName, url, headers, this))
        OnRemoteConfigDownloaded(mrt::StringNew(kRemoteConfigFileName), nullptr, false, 0);
}

// Called by the service after a download, or directly by FetchRemoteConfig when there is none. New
// values are laid over the configuration in use, so keys absent from the download keep what the
// stored copy gave them.
void AnalyticsSession::OnRemoteConfigDownloaded(mrt::String* fileNameText, mrt::String* entityTagText, bool saved,
                                                int32_t status)
{
    (void)status;
    // A session that is no longer the client object has nothing to start.
    if (Instance() != this)
        return;
    const std::string fileName = Utf8(fileNameText);
    const std::string entityTag = Utf8(entityTagText);
    if (!entityTag.empty())
    {
        m_Store->SetText(kEntityTagKey, entityTag);
        m_Store->Save(*m_Binding);
    }
    if (saved)
    {
        std::string text;
        if (m_Binding->RestoreFile(fileName, &text))
            m_Config->ApplyJson(text, AnalyticsPlatform::PlatformName());
    }
    // Started last, and after a failure too, so that the dispatcher gets the downloaded endpoint,
    // request size and retry delays when there are any.
    StartDispatcher();
}

void AnalyticsSession::StartDispatcher()
{
    std::map<std::string, std::string> headers;
    const std::string header = GetServiceSettings().analyticsDevelopmentHeader;
    if (IsDevelopmentDevice() && !header.empty())
    {
        // "Name: value" from the settings.
        const size_t colon = header.find(':');
        // Without a colon, find gives npos: the whole setting becomes the name and the value is
        // empty. "X: 1" gives the name "X" and, once leading spaces are removed, the value "1".
        std::string name = header.substr(0, colon);
        std::string value = colon == std::string::npos ? std::string() : header.substr(colon + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        headers[name] = value;
    }
    m_Binding->StartEventDispatcher(*m_Config, headers);
}

bool AnalyticsSession::IsDevelopmentDevice() const
{
    // The editor and debug builds count as development whatever the platform or install mode.
    if (AnalyticsPlatform::IsEditor() || AnalyticsPlatform::IsDebugBuild())
        return true;
    const std::string platform = AnalyticsPlatform::PlatformName();
    if (platform != "IPhonePlayer" && platform != "Android")
        return false;
    std::string mode = AnalyticsPlatform::InstallModeText();
    // The character is taken as unsigned char because toupper is undefined for negative values
    // other than EOF. "developerbuild" becomes "DEVELOPERBUILD" and matches, while "adhoc" matches
    // neither entry.
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    for (const char* text : kDevelopmentInstallModes)
        if (mode == text)
            return true;
    return false;
}

// The way in for the engine. The checks that need no session come first, so a refusal here creates
// neither the session nor its tracker object. Repeated calls reach the same session, and while it
// is running they answer Ok without starting it again.
AnalyticsResult AnalyticsEntry()
{
    const int32_t platform = AnalyticsPlatform::PlatformCode();
    if (AnalyticsPlatform::IsWebPlayer() || platform == 28)
        return AnalyticsResult::UnsupportedPlatform;
    if (!Application::get_submitAnalytics() || !Application::IsHumanControllingUs())
        return AnalyticsResult::AnalyticsDisabled;
    // No events endpoint: the client stays off, as with submission off.
    if (GetServiceSettings().analyticsEventsEndpoint.empty())
        return AnalyticsResult::AnalyticsDisabled;
    // On an unsupported platform the session made here is the stub, which
    // answers UnsupportedPlatform.
    CloudServiceBinding* binding = CloudServiceBinding::New(QCS::CloudService::GetAnalyticsCloudService());
    return AnalyticsSession::GetOrCreate().StartSession(Utf8(Application::get_cloudProjectId()), binding);
}
} // namespace Analytics
} // namespace QuarnEngine
