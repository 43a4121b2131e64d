#pragma once
// The engine's analytics client: it starts once after start-up, keeps a user
// identity and a play session, gathers application and device information,
// takes the game's custom events within the limits of its configuration
// (which it fetches from the analytics service) and hands every event as one
// line of JSON to the native cloud service. Main thread only.
#include "scriptapi/analytics/AnalyticsClient.h"
#include "scriptapi/analytics/AnalyticsConfig.h"
#include "scriptapi/analytics/CloudService.h"
#include "scriptapi/engine/EngineClasses.h"
#include "scripting/ScriptingTypes.h"
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace QuarnEngine
{
namespace Analytics
{
// The client's one clock: local wall-clock milliseconds since 1970 (the
// service compares the client's times with each other only). Tests set
// their own; null restores it.
typedef int64_t AnalyticsClockFunction();
void SetAnalyticsClock(AnalyticsClockFunction* clock);
int64_t AnalyticsNow();

// The client's hold on the managed CloudService object: every operation
// forwards to the service's call of the same name, and does nothing and
// answers the default when there is no service. A runtime object, so that
// the collector sees the service through it.
struct CloudServiceBinding : mrt::Object
{
    Cloud::Service::CloudService* m_Service; // +16

    static CloudServiceBinding* New(Cloud::Service::CloudService* service);

    bool Initialize(const std::string& projectId);
    bool StartEventHandler(const std::string& sessionInfo, int32_t eventsPerBlock, int32_t closeTimeout);
    bool PauseEventHandler(bool flush);
    bool StopEventHandler();
    bool StartEventDispatcher(const AnalyticsConfig& config, const std::map<std::string, std::string>& headers);
    bool StopEventDispatcher();
    bool QueueEvent(const std::string& eventData, int32_t flags);
    // The callback object's "OnRemoteConfigDownloaded" gets the result.
    bool SaveFileFromServer(const std::string& fileName, const std::string& url,
                            const std::map<std::string, std::string>& headers, mrt::Object* callback);
    bool SaveFile(const std::string& fileName, const std::string& data);
    bool RestoreFile(const std::string& fileName, std::string* data);
};

// The device and application values, read afresh when asked: a runtime
// object without state, the session's information provider.
struct AnalyticsPlatform : mrt::Object
{
    static AnalyticsPlatform* New();

    static std::string AppVersion();
    static std::string BundleIdentifier();
    static std::string InstallModeText();
    static bool IsWebPlayer();
    static bool IsEditor();
    static bool IsDebugBuild();
    static int32_t LevelCount();
    static int32_t LoadedLevel();
    static std::string LoadedLevelName();
    static int32_t PlatformCode();
    // Tests stand in another platform's code; a negative code restores the
    // application's.
    static void SetPlatformCodeOverride(int32_t code);
    // Whether the client runs on the platform of that code; elsewhere the
    // session is a stub answering UnsupportedPlatform.
    static bool IsSupportedPlatform(int32_t code);
    static std::string PlatformName();
    static std::string EngineVersion();
    static std::string DeviceModel();
    static std::string DeviceUniqueIdentifier();
    static std::string OperatingSystem();
    static std::string ProcessorType();
    static int32_t SystemMemorySize();
    // A random positive 64-bit number.
    static int64_t RandomSessionId();
};

// Values kept between runs in one service file, as a JSON object: texts,
// whole numbers and Booleans under their keys, in the order first set. A
// runtime object whose dictionary the collector sees.
struct AnalyticsStore : mrt::Object
{
    EventData* m_Values; // +16

    static AnalyticsStore* New();

    // Replaces the values with those of the text (strings, numbers,
    // Booleans of a JSON object); anything else empties the store.
    void LoadText(const std::string& text);
    std::string SaveText() const;
    void Load(CloudServiceBinding& binding);
    void Save(CloudServiceBinding& binding) const;

    bool Has(const std::string& key) const;
    // The text under the key; empty for a missing key or another kind.
    std::string GetText(const std::string& key) const;
    // The whole number (a Boolean as 0 or 1) under the key, else the fallback.
    int64_t GetInteger(const std::string& key, int64_t fallback) const;
    void SetText(const std::string& key, const std::string& value);
    void SetInteger(const std::string& key, int64_t value);
    void SetBoolean(const std::string& key, bool value);
    size_t Size() const { return m_Values != nullptr ? size_t(m_Values->get_Count()) : 0; }

    static const char* const kFileName;
};

// The session header: who sends, in which play session, on which platform
// and client version. Its JSON text goes with every batch of the session.
struct AnalyticsSessionInfo : mrt::Object
{
    mrt::String* m_AppId;      // +16
    mrt::String* m_UserId;     // +24
    int64_t m_SessionId;       // +32
    mrt::String* m_Platform;   // +40
    mrt::String* m_SdkVersion; // +48

    static AnalyticsSessionInfo* New(const std::string& appId, const std::string& userId, int64_t sessionId,
                                     const std::string& platform, const std::string& sdkVersion);
    // The five values as one JSON object.
    std::string ToJson() const;
};

// One event of the client: its values (the type and the time first) and
// the flags it is queued with.
struct AnalyticsEvent : mrt::Object
{
    EventData* m_Values; // +16
    int32_t m_Flags;     // +24

    // An event of the type, stamped with the client's time.
    static AnalyticsEvent* New(const char* type, int32_t flags);
    // Adds the members' values after its own, in their order.
    void Add(EventData* members);
    // The values as one line of JSON; false when they have none.
    bool ToJson(std::string* text) const;
};

// The single client object. A runtime object: the collector sees its
// configuration, store, binding and session header through its fields, the
// configuration download reports to its OnRemoteConfigDownloaded and the
// application's log messages reach its OnLogMessageReceived. A strong
// handle keeps it while it is the client object.
struct AnalyticsSession : mrt::Object
{
    enum State
    {
        kStopped = 0,
        kStarted = 1,
        kPaused = 2,
    };

    AnalyticsConfig* m_Config;                // +16
    AnalyticsStore* m_Store;                  // +24
    AnalyticsPlatform* m_Platform;            // +32
    CloudServiceBinding* m_Binding;           // +40 a binding without a service until started
    AnalyticsSessionInfo* m_SessionInfo;      // +48 null before the first session
    mrt::String* m_UserId;                    // +56
    mrt::String* m_AppId;                     // +64
    int64_t m_LastActivity;                   // +72
    int64_t m_LastPlayTimeUpdate;             // +80
    int64_t m_PlayTime;                       // +88
    int64_t m_InteractionCount;               // +96
    int32_t m_State;                          // +104
    bool m_Supported;                         // +108
    mrt::String* m_SessionHeader;             // +112
    Application::LogCallback* m_LogHandler;   // +120 null for a stub

    // A supported session adds its handler to the application's main-thread
    // log messages; a stub (unsupported platform) answers UnsupportedPlatform
    // to every operation with a result and does nothing else.
    static AnalyticsSession* New(bool supported);

    // Keeps the binding (null: one without a service).
    AnalyticsResult StartSession(const std::string& appId, CloudServiceBinding* binding);
    AnalyticsResult CustomEvent(const std::string& name, EventData* parameters);
    AnalyticsResult SetUserIdentity(const std::string& text, bool flag);
    void Pause();
    void Resume();
    void Stop();
    void OnUserInteraction() { ++m_InteractionCount; }
    void OnLevelLoaded(int32_t levelIndex);
    // The configuration download's callback (the handler delivers it on the
    // main thread).
    void OnRemoteConfigDownloaded(mrt::String* fileName, mrt::String* entityTag, bool saved, int32_t status);

    bool CheckRateLimit(int32_t limit);
    bool IsSessionExpired() const;
    bool IsDevelopmentDevice() const;

    // The log handler: an exception reported while the session runs brings
    // the play time up to date and saves the store, so that a run ended by
    // it keeps what it played.
    void OnLogMessageReceived(mrt::String* condition, mrt::String* stackTrace, LogType type);

    bool IsSupported() const { return m_Supported; }
    int GetState() const { return m_State; }
    int64_t GetSessionId() const;
    int64_t GetPlayTime() const { return m_PlayTime; }
    const AnalyticsConfig& GetConfig() const { return *m_Config; }
    const AnalyticsStore& GetStore() const { return *m_Store; }
    std::string GetUserId() const;
    std::string GetSessionHeader() const;
    // The current session's header (null before the first session).
    AnalyticsSessionInfo* GetSessionInfo() const { return m_SessionInfo; }

    static const char* const kRemoteConfigFileName;
    static const char* const kSessionHeaderKey;
    static const char* const kEventsKey;

    // The single client object (null until the first start).
    static AnalyticsSession* Instance();
    // Makes it when missing.
    static AnalyticsSession& GetOrCreate();
    // Forgets it (tests): its log handler is removed and the collector may
    // take it.
    static void DestroyInstance();

private:
    // Makes the defaults the configuration.
    void ResetConfig();
    void BeginSession(bool isNew);
    void SendDeviceInfo();
    void UpdatePlayTime();
    void AddPlayTime(int64_t seconds);
    void SaveCounters();
    void FetchRemoteConfig();
    void StartDispatcher();
    // type, timestamp, then the given members; handed to QueueEvent.
    void QueueEvent(const char* type, int32_t flags, mrt::Object* members);
};

// Reports the player's touches or clicks, level loads, pauses and the quit
// to the session; it lives on a hidden game object kept across scene loads.
struct AnalyticsInputTracker : MonoBehaviour
{
    bool m_MouseMode; // +32 clicks count instead of touches
    void Update();
    void OnLevelWasLoaded(int32_t level);
    void OnApplicationPause(bool paused);
    void OnApplicationQuit();

    // The hidden game object with the tracker (hide flags 61, the tracker's
    // 3); null when it cannot be made.
    static AnalyticsInputTracker* Create();
};

// Run once after start-up: with analytics submission on, a human
// controlling, and an events endpoint in the service settings, starts the
// session with the project id over the analytics cloud service.
AnalyticsResult AnalyticsEntry();
} // namespace Analytics
} // namespace QuarnEngine
