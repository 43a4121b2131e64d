#pragma once
// The managed Application class: scene loading, quitting, the application's
// folders, build and platform queries, the frame rate and loading priority,
// reachability, URL opening and the lists of script log handlers, with the
// internal calls behind them. One list gives both the full managed names the
// wrappers resolve and the registrations of the natives. Entries: native,
// full name.
#include "core/log/LogOutput.h"
#include "scriptapi/app/AsyncOperation.h"
#include "scriptapi/frame/BindingFrame.h"
#include <cstdint>

namespace QuarnEngine
{
// The kind of a log entry as scripts see it.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};

// The priority of the background loading thread (selects its time budget).
enum class ThreadPriority : int32_t
{
    Low = 0,
    BelowNormal = 1,
    Normal = 2,
    AboveNormal = 3,
    High = 4,
};

enum class NetworkReachability : int32_t
{
    NotReachable = 0,
    ReachableViaCarrierDataNetwork = 1,
    ReachableViaLocalAreaNetwork = 2,
};

// The platform this player reports.
enum class RuntimePlatform : int32_t
{
    IPhonePlayer = 8,
};

enum class ApplicationInstallMode : int32_t
{
    Store = 0,
    DeveloperBuild = 1,
    Development = 2,
    Adhoc = 3,
    Enterprise = 4,
};

struct Application : mrt::Object
{
    // A log handler: (condition, stack trace, type); an ordinary multicast
    // delegate (combined and invoked in the order of subscription).
    struct LogCallback : mrt::MulticastDelegate
    {
        // Runs every entry in order; a handler's exception ends the call and
        // travels on to the caller.
        void Invoke(mrt::String* condition, mrt::String* stackTrace, LogType type);
    };

    static void Quit();
    static int32_t get_loadedLevel();
    static mrt::String* get_loadedLevelName();
    static void LoadLevel(mrt::String* name);
    static AsyncOperation* LoadLevelAsync(mrt::String* name);
    static AsyncOperation* LoadLevelAsync(mrt::String* monoLevelName, int32_t index, bool additive,
                                          bool mustCompleteNextFrame);
    static int32_t get_levelCount();
    static bool get_isPlaying();
    static bool get_isEditor();
    static bool get_isWebPlayer();
    static RuntimePlatform get_platform();
    static bool IsHumanControllingUs();
    static mrt::String* get_dataPath();
    static mrt::String* get_streamingAssetsPath();
    static mrt::String* get_persistentDataPath();
    static mrt::String* get_temporaryCachePath();
    static mrt::String* get_quarnVersion();
    static mrt::String* get_version();
    static mrt::String* get_bundleIdentifier();
    static ApplicationInstallMode get_installMode();
    static mrt::String* get_cloudProjectId();
    static void OpenURL(mrt::String* url);
    static void set_targetFrameRate(int32_t value);
    static void set_backgroundLoadingPriority(ThreadPriority value);
    static NetworkReachability get_internetReachability();
    static bool get_submitAnalytics();

    // Log handlers: the main-thread list gets the entries of the main thread,
    // the any-thread list those of every thread (on the logging thread).
    static void add_logMessageReceived(LogCallback* value);
    static void remove_logMessageReceived(LogCallback* value);
    static void add_logMessageReceivedThreaded(LogCallback* value);
    static void remove_logMessageReceivedThreaded(LogCallback* value);
    static void RegisterLogCallback(LogCallback* handler);
    static void RegisterLogCallback(LogCallback* handler, bool threaded);
    static void SetLogCallbackDefined(bool defined, bool threaded);
    // Called by the engine for every log entry it forwards.
    static void CallLogCallback(mrt::String* condition, mrt::String* stackTrace, LogType type,
                                bool invokedOnMainThread);
};

// The static state of Application: three delegate references, null at start.
struct ApplicationStatics
{
    Application::LogCallback* s_LogCallbackHandler;         // main-thread handlers
    Application::LogCallback* s_LogCallbackHandlerThreaded; // any-thread handlers
    Application::LogCallback* s_RegisterLogCallbackDeprecated;
};
} // namespace QuarnEngine

#define QUARN_APPLICATION_INTERNAL_CALLS(X)                                                                            \
    X(Application_Quit, "QuarnEngine.Application::Quit()")                                                             \
    X(Application_get_loadedLevel, "QuarnEngine.Application::get_loadedLevel()")                                       \
    X(Application_get_loadedLevelName, "QuarnEngine.Application::get_loadedLevelName()")                               \
    X(Application_LoadLevelAsync,                                                                                      \
      "QuarnEngine.Application::LoadLevelAsync(System.String,System.Int32,System.Boolean,System.Boolean)")             \
    X(Application_get_levelCount, "QuarnEngine.Application::get_levelCount()")                                         \
    X(Application_get_isPlaying, "QuarnEngine.Application::get_isPlaying()")                                           \
    X(Application_get_isEditor, "QuarnEngine.Application::get_isEditor()")                                             \
    X(Application_get_isWebPlayer, "QuarnEngine.Application::get_isWebPlayer()")                                       \
    X(Application_get_platform, "QuarnEngine.Application::get_platform()")                                             \
    X(Application_IsHumanControllingUs, "QuarnEngine.Application::IsHumanControllingUs()")                             \
    X(Application_get_dataPath, "QuarnEngine.Application::get_dataPath()")                                             \
    X(Application_get_streamingAssetsPath, "QuarnEngine.Application::get_streamingAssetsPath()")                       \
    X(Application_get_persistentDataPath, "QuarnEngine.Application::get_persistentDataPath()")                         \
    X(Application_get_temporaryCachePath, "QuarnEngine.Application::get_temporaryCachePath()")                        \
    X(Application_get_quarnVersion, "QuarnEngine.Application::get_quarnVersion()")                                     \
    X(Application_get_version, "QuarnEngine.Application::get_version()")                                              \
    X(Application_get_bundleIdentifier, "QuarnEngine.Application::get_bundleIdentifier()")                             \
    X(Application_get_installMode, "QuarnEngine.Application::get_installMode()")                                       \
    X(Application_get_cloudProjectId, "QuarnEngine.Application::get_cloudProjectId()")                                 \
    X(Application_OpenURL, "QuarnEngine.Application::OpenURL(System.String)")                                          \
    X(Application_set_targetFrameRate, "QuarnEngine.Application::set_targetFrameRate(System.Int32)")                   \
    X(Application_SetLogCallbackDefined,                                                                               \
      "QuarnEngine.Application::SetLogCallbackDefined(System.Boolean,System.Boolean)")                                 \
    X(Application_set_backgroundLoadingPriority,                                                                       \
      "QuarnEngine.Application::set_backgroundLoadingPriority(QuarnEngine.ThreadPriority)")                            \
    X(Application_get_internetReachability, "QuarnEngine.Application::get_internetReachability()")                     \
    X(Application_get_submitAnalytics, "QuarnEngine.Application::get_submitAnalytics()")

namespace icall
{
void Application_Quit();
int32_t Application_get_loadedLevel();
mrt::String* Application_get_loadedLevelName();
QuarnEngine::AsyncOperation* Application_LoadLevelAsync(mrt::String* monoLevelName, int32_t index, int32_t additive,
                                                        int32_t mustCompleteNextFrame);
int32_t Application_get_levelCount();
int32_t Application_get_isPlaying();
int32_t Application_get_isEditor();
int32_t Application_get_isWebPlayer();
int32_t Application_get_platform();
int32_t Application_IsHumanControllingUs();
mrt::String* Application_get_dataPath();
mrt::String* Application_get_streamingAssetsPath();
mrt::String* Application_get_persistentDataPath();
mrt::String* Application_get_temporaryCachePath();
mrt::String* Application_get_quarnVersion();
mrt::String* Application_get_version();
mrt::String* Application_get_bundleIdentifier();
int32_t Application_get_installMode();
mrt::String* Application_get_cloudProjectId();
void Application_OpenURL(mrt::String* url);
void Application_set_targetFrameRate(int32_t value);
void Application_SetLogCallbackDefined(int32_t defined, int32_t threaded);
void Application_set_backgroundLoadingPriority(int32_t value);
int32_t Application_get_internetReachability();
int32_t Application_get_submitAnalytics();
} // namespace icall

QUARN_APPLICATION_INTERNAL_CALLS(QUARN_ICALL_DECLARE_SLOT)

// The engine's log callback while scripts have log handlers: hands every entry
// to Application.CallLogCallback. Does nothing before the scripting manager
// and the runtime's domain exist.
void ForwardLogEntryToScripts(const char* message, const char* stackTrace, LogType type);

// Registers every native of the list.
void RegisterApplicationInternalCalls();
